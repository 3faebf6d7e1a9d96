/*
 * The site-capture window: it builds a header with project and sheet, a panel for the current
 * row's bill position, a grid of rows with ten value columns, a status line and the command
 * buttons, and binds them to the data module's capture table and project. Each non-spontaneous
 * showing creates the four sub-dialogs, reopens the tables and either begins a row on an empty
 * sheet or loads the header from the current row and filters to its sheet. Zustand_ is the shared
 * state: BlattkopfLaden and PositionMerken fill it from rows, KopfAnzeigen and
 * RaumspaltenBeschriften show it, and PositionEintragen and BlattkopfSchreiben write it back.
 * Leaving first posts or drops the row being typed, then unfilters the table, closes the query and
 * deletes the sub-dialogs.
 */
#include "measurement/erfassungformbaustelle.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/ausfuehren.h"
#include "measurement/blattformbaustelle.h"
#include "measurement/positionformbaustelle.h"
#include "measurement/raumformbaustelle.h"
#include "measurement/treeformbaustelle.h"
#include "platform/data/fieldbinding.h"
#include "platform/dialogs/dialogs.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "platform/data/wallclock.h"

using baustelle::Feld;

namespace {

// A bold value label with an object name; a width of 0 keeps the label's own minimum width.
QLabel* wert(QWidget* parent, const QString& name, int breite = 0) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (breite) l->setMinimumWidth(breite);
    return l;
}

}  // namespace

// The window registers itself with the data module only after aufbauen has built every widget, so
// the row rules find a complete window.
TErfassungFormBaustelle::TErfassungFormBaustelle(TDatenModul* datenModul, QWidget* parent)
    : QDialog(parent), dm(datenModul) {
    setObjectName(QStringLiteral("ErfassungFormBaustelle"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Rovidoz-Erfassung"));
    TRavezuzForm::HilfeKontextSetzen(this, 3000);
    aufbauen();
    if (dm) dm->ErfassungsFensterSetzen(this);
}

// The registration is cleared only while the data module still points at this window, so another
// window registered since then stays registered.
TErfassungFormBaustelle::~TErfassungFormBaustelle() {
    if (dm && dm->ErfassRegeln().Fenster() == this) dm->ErfassungsFensterSetzen(nullptr);
}

void TErfassungFormBaustelle::aufbauen() {
    resize(1220, 620);
    auto* v = new QVBoxLayout(this);

    // Header: project and sheet.
    auto* kopf = new QFrame(this);
    kopf->setObjectName(QStringLiteral("PanelKopf"));
    kopf->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(kopf);
    auto* titel = new QLabel(QStringLiteral("Baustellen - Erfassung"), kopf);
    QFont tf = titel->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    titel->setFont(tf);
    g->addWidget(titel, 0, 0, 1, 6);
    g->addWidget(new QLabel(QStringLiteral("Projekt:"), kopf), 1, 0);
    g->addWidget(LblKommnr = wert(kopf, QStringLiteral("DBTextKommnr"), 80), 1, 1);
    g->addWidget(LblBetr1 = wert(kopf, QStringLiteral("DBTextBetr1")), 1, 2, 1, 2);
    g->addWidget(LblBetr2 = wert(kopf, QStringLiteral("DBTextBetr2")), 1, 4, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Blatt-Nr.:"), kopf), 2, 0);
    g->addWidget(LblBlattNr = wert(kopf, QStringLiteral("LblBlattNr"), 80), 2, 1);
    g->addWidget(LblBlattBez1 = wert(kopf, QStringLiteral("LblBlattBez1")), 2, 2, 1, 2);
    g->addWidget(LblBlattBez2 = wert(kopf, QStringLiteral("LblBlattBez2")), 2, 4, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("vom: "), kopf), 3, 0);
    g->addWidget(LblBlattDatum = wert(kopf, QStringLiteral("LblBlattDatum"), 80), 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Monteur:"), kopf), 3, 2);
    g->addWidget(LblBlattMonteur = wert(kopf, QStringLiteral("LblBlattMonteur")), 3, 3, 1, 3);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    v->addWidget(kopf);

    // The bill position of the current row.
    auto* pos = new QFrame(this);
    pos->setObjectName(QStringLiteral("PanelPosition"));
    pos->setFrameShape(QFrame::StyledPanel);
    auto* p = new QGridLayout(pos);
    p->addWidget(new QLabel(QStringLiteral("aktuelle Position:"), pos), 0, 0);
    p->addWidget(LblPosnr = wert(pos, QStringLiteral("LblPosnr"), 80), 0, 1);
    p->addWidget(LblEinheit = wert(pos, QStringLiteral("LblEinheit"), 50), 0, 2);
    p->addWidget(LblPosBez1 = wert(pos, QStringLiteral("LblPosBez1")), 0, 3);
    p->addWidget(LblPosbez2 = wert(pos, QStringLiteral("LblPosbez2")), 1, 3);
    p->setColumnStretch(3, 1);
    v->addWidget(pos);

    DBBGrid1 = new TDBBGrid(this);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    DBBGrid1->setAltColor(QColor(230, 255, 230));
    DBBGrid1->setEinfuegenErlaubt(true);
    DBBGrid1->setLoeschenErlaubt(true);
    // The position number comes from the picker or "&Nachtrag (F8)" only: typed,
    // it would no longer match the row's position link.
    QList<TDBBGrid::Spalte> spalten{{QStringLiteral("posnr"), QStringLiteral("Pos.-Nr."), true, true},
                                    {QStringLiteral("posbez1"), QStringLiteral("Bezeichnung")},
                                    {QStringLiteral("einheit"), QStringLiteral("Einh.")}};
    // Ten value columns, one per room slot; DBBGrid1ColEnter reads the slot number from the field
    // name after its first four letters ("wert").
    for (int k = 1; k <= 10; ++k) spalten << TDBBGrid::Spalte{Feld("wert", k), QStringLiteral(" ")};
    spalten << TDBBGrid::Spalte{QStringLiteral("Gesamt"), QStringLiteral("Gesamt")}
            << TDBBGrid::Spalte{QStringLiteral("matbez"), QStringLiteral("Bemerkung")};
    DBBGrid1->setSpalten(spalten);
    // Entering a column refreshes the room labels in the status line for that column.
    connect(DBBGrid1, &TDBBGrid::SpalteBetreten, this, [this] { DBBGrid1ColEnter(); });
    v->addWidget(DBBGrid1, 1);

    // Status line: the row's position texts and the room of the value column.
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Position:"), this));
    auto* posbez1 = wert(this, QStringLiteral("DBText4"));
    auto* posbez2 = wert(this, QStringLiteral("DBText5"));
    status->addWidget(posbez1, 1);
    status->addWidget(posbez2, 1);
    status->addSpacing(20);
    status->addWidget(new QLabel(QStringLiteral("Raum:"), this));
    status->addWidget(DBText6 = wert(this, QStringLiteral("DBText6"), 80));
    status->addWidget(DBText7 = wert(this, QStringLiteral("DBText7")), 1);
    v->addLayout(status);

    // A second, plain grid over the same rows, hidden here; FormShow makes it visible only in the
    // developer version.
    DBGrid1 = new TDBBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEasyRead(false);
    DBGrid1->setVisible(false);
    v->addWidget(DBGrid1, 1);

    auto* knoepfe = new QHBoxLayout;
    // Each button's click runs its command through messung::Ausfuehren, and its function key calls
    // the same member function. A key of 0 registers no key; Escape for "Beenden" is handled in
    // keyPressEvent.
    auto knopf = [this, knoepfe](const QString& name, const QString& text, void (TErfassungFormBaustelle::*f)(),
                                 int taste) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, f] { messung::Ausfuehren([&] { (this->*f)(); }); });
        knoepfe->addWidget(b);
        if (taste) messung::FensterTaste(this, taste, [this, f] { (this->*f)(); });
        return b;
    };
    knopf(QStringLiteral("BtnTree"), QStringLiteral("Blatt&übersicht (F10)"), &TErfassungFormBaustelle::BtnTreeClick,
          Qt::Key_F10);
    knopf(QStringLiteral("BtnBlattBearb"), QStringLiteral("Blatt ändern (F4)"),
          &TErfassungFormBaustelle::BtnBlattBearbClick, Qt::Key_F4);
    knopf(QStringLiteral("BtnBlattNeu"), QStringLiteral("&Blatt neu (F5)"), &TErfassungFormBaustelle::BtnBlattNeuClick,
          Qt::Key_F5);
    knopf(QStringLiteral("BtnPosNeu"), QStringLiteral("&Position (F6)"), &TErfassungFormBaustelle::BtnPosNeuClick,
          Qt::Key_F6);
    knopf(QStringLiteral("BtnRaumNeu"), QStringLiteral("&Raum (F7)"), &TErfassungFormBaustelle::BtnRaumNeuClick,
          Qt::Key_F7);
    knopf(QStringLiteral("BtnNachtragNeu"), QStringLiteral("&Nachtrag (F8)"),
          &TErfassungFormBaustelle::BtnNachtragNeuClick, Qt::Key_F8);
    knoepfe->addStretch(1);
    knopf(QStringLiteral("BtnBeenden"), QStringLiteral("B&eenden (ESC)"), &TErfassungFormBaustelle::BtnBeendenClick, 0);
    v->addLayout(knoepfe);

    // Without a data module the grids and labels stay unbound and no column widths are set.
    if (dm) {
        DBBGrid1->setDataSource(dm->DSErfass);
        DBGrid1->setDataSource(dm->DSErfass);
        // Fifteen widths for the fifteen columns: three position columns, ten value columns,
        // "Gesamt" and "Bemerkung".
        const QList<int> breiten{75, 190, 45, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 80, 160};
        for (int c = 0; c < breiten.size(); ++c) DBBGrid1->setColumnWidth(c, breiten.at(c));
        // The project the rows belong to, also while the sheet shows no row
        // (a new sheet): the rows follow the current project.
        new data::LabelBinding(LblKommnr, dm->DSProjekt, QStringLiteral("kommnr"));
        new data::LabelBinding(LblBetr1, dm->DSProjekt, QStringLiteral("Betr_1"));
        new data::LabelBinding(LblBetr2, dm->DSProjekt, QStringLiteral("Betr_2"));
        new data::LabelBinding(posbez1, dm->DSErfass, QStringLiteral("posbez1"));
        new data::LabelBinding(posbez2, dm->DSErfass, QStringLiteral("posbez2"));
        // The room of the value column follows the row as well.
        connect(dm->TabErfass, &data::DataSet::currentChanged, this, [this] { DBBGrid1ColEnter(); });
        connect(dm->TabErfass, &data::DataSet::reset, this, [this] { DBBGrid1ColEnter(); });
    }
}

// Until the first showing, and after FormClose has deleted them, the QPointer members give null.
TBlattFormBaustelle* TErfassungFormBaustelle::BlattFormBaustelle() const { return m_blatt; }
TTreeFormBaustelle* TErfassungFormBaustelle::TreeFormBaustelle() const { return m_tree; }
TRaumFormBaustelle* TErfassungFormBaustelle::RaumFormBaustelle() const { return m_raum; }
TPositionFormBaustelle* TErfassungFormBaustelle::PositionFormBaustelle() const { return m_position; }

// False before the first showing and after the sub-dialogs were deleted.
bool TErfassungFormBaustelle::BlattDialogSichtbar() const { return m_blatt && m_blatt->isVisible(); }

// --- Showing and closing ---------------------------------------------------------------

void TErfassungFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, which come from the window system, are skipped, so FormShow runs
    // once for each showing by the program.
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

// Every showing creates new sub-dialogs, and FormClose deletes them. The window is marked active
// first, so the row rules see it active while this method appends or filters rows.
void TErfassungFormBaustelle::FormShow() {
    m_aktiv = true;
    m_position = new TPositionFormBaustelle(*this);
    m_tree = new TTreeFormBaustelle(*this);
    m_blatt = new TBlattFormBaustelle(*this);
    m_raum = new TRaumFormBaustelle(*this);

    data::TableDataSet* t = dm->TabErfass;
    if (!t->isActive()) t->open();
    t->setFiltered(false);
    dm->QErfass->close();
    dm->QErfass->open();  // its rule filters the rows to the first sheet
    // IniDaten.Entwicklerversion decides whether the second grid is visible.
    DBGrid1->setVisible(IniDaten.Entwicklerversion);
    Zustand_.RaeumeLeeren();
    Zustand_.AktKommnr = dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    Zustand_.Kuerzen();
    // On an empty table the sheet dialog runs first, so the row appended afterwards can take its
    // header from the state.
    if (t->isEmpty()) {
        zeigen(*m_blatt);
        DBBGrid1->setFocus();
        t->append();  // the row rules fill it and open the position picker
    } else {
        // The header is loaded before filtering, because the filter uses the sheet number that
        // BlattkopfLaden places in the state.
        BlattkopfLaden();
        TErfassRegeln::BlattFiltern(*t, Zustand_.AktBlattnr);
    }
    KopfAnzeigen();
    RaumspaltenBeschriften();
    DBBGrid1->setFocus();
}

void TErfassungFormBaustelle::done(int result) {
    // While the window is active it stays open when the row being typed can neither be posted nor
    // dropped, or when FormClose refuses.
    if (m_aktiv && (!ZeileAbschliessen() || !FormClose())) return;
    QDialog::done(result);
}

bool TErfassungFormBaustelle::ZeileAbschliessen() {
    data::TableDataSet& t = *dm->TabErfass;
    // Nothing is being typed: nothing to post.
    if (!t.isActive() || !t.isEditing()) return true;
    try {
        // checkBrowseMode posts the row being typed; a silent abort keeps the row and the window
        // without a message.
        t.checkBrowseMode();
        return true;
    } catch (const data::Abort&) {
        return false;
    } catch (const data::DbError& e) {
        // The default answer is No, which keeps the row and the window; Yes drops the row.
        if (!dialogs::questionDefaultNo(e.message() +
                                        QStringLiteral("\n\nDie Änderungen an dieser Zeile verwerfen und die Erfassung beenden?")))
            return false;
    }
    return messung::Ausfuehren([&t] { t.cancel(); });
}

// The cleanup counts as failed only when it raises an error while the row is still in edit. A
// failure after the row has left edit still closes the window.
bool TErfassungFormBaustelle::FormClose() {
    // Leaving by the close box cleans up as "Beenden" does: the other windows
    // see every row of the project again. A row being typed that cannot be
    // stored keeps the window open, to be mended or given up here.
    if (!messung::Ausfuehren([this] {
            dm->TabErfass->setFiltered(false);
            dm->QErfass->close();
        }) &&
        dm->TabErfass->isEditing())
        return false;
    m_aktiv = false;
    // Deleting through the QPointer members skips any sub-dialog that is already gone.
    for (QDialog* d : {static_cast<QDialog*>(m_tree), static_cast<QDialog*>(m_raum), static_cast<QDialog*>(m_blatt),
                       static_cast<QDialog*>(m_position)})
        delete d;
    return true;
}

void TErfassungFormBaustelle::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape asks; the event is accepted either way, so QDialog never rejects the
    // window on Escape. Escape with modifiers and all other keys go on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (dialogs::question(QStringLiteral("Programm wirklich beenden?"))) messung::Ausfuehren([this] { BtnBeendenClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

// Every sub-dialog goes through the replaceable DialogZeigen member (modal by default).
void TErfassungFormBaustelle::zeigen(QDialog& d) { DialogZeigen(d); }

// --- Operations ---------------------------------------------------------------------------

void TErfassungFormBaustelle::BlattkopfLaden() {
    const data::TableDataSet& t = *dm->TabErfass;
    // With no row and none being typed, the state keeps its previous values.
    if (t.isEmpty() && !t.isEditing()) return;
    auto s = [&t](const QString& f) { return t.fieldByName(f).asString(); };
    TErfassZustand& z = Zustand_;
    z.AktKommnr = dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    z.AktBlattnr = s(QStringLiteral("blattnr"));
    z.AktBlattbez1 = s(QStringLiteral("blattbez1"));
    z.AktBlattbez2 = s(QStringLiteral("blattbez2"));
    z.AktDatum = t.fieldByName(QStringLiteral("datum")).asDateTime();
    z.AktMonteur = s(QStringLiteral("monteur"));
    z.AktLfdposnr = t.fieldByName(QStringLiteral("lfdposnr")).asInteger();
    z.AktPosnr = s(QStringLiteral("posnr"));
    z.AktPosbez1 = s(QStringLiteral("posbez1"));
    z.AktPosbez2 = s(QStringLiteral("posbez2"));
    z.AktEinheit = s(QStringLiteral("einheit"));
    // Room slot k of the row goes into index k - 1, so slots 1 to 10 fill indices 0 to 9.
    for (int k = 1; k <= 10; ++k) {
        z.AktRaum[k - 1] = s(Feld("raum", k));
        z.AktRaumbez[k - 1] = s(Feld("raumbez", k));
    }
    z.Kuerzen();
}

void TErfassungFormBaustelle::KopfAnzeigen() {
    const TErfassZustand& z = Zustand_;
    LblBlattNr->setText(z.AktBlattnr);
    LblBlattBez1->setText(z.AktBlattbez1);
    LblBlattBez2->setText(z.AktBlattbez2);
    // A missing date leaves the label empty; for example, a valid date is shown as 07.03.2024.
    LblBlattDatum->setText(z.AktDatum.isValid() ? z.AktDatum.date().toString(QStringLiteral("dd.MM.yyyy")) : QString());
    LblBlattMonteur->setText(z.AktMonteur);
    LblPosnr->setText(z.AktPosnr);
    LblPosBez1->setText(z.AktPosbez1);
    LblPosbez2->setText(z.AktPosbez2);
    LblEinheit->setText(z.AktEinheit);
}

void TErfassungFormBaustelle::RaumspaltenBeschriften() {
    // An empty slot gives an empty title (a blank: the grid would show the field name).
    for (int k = 1; k <= 10; ++k) {
        const QString& raum = Zustand_.AktRaum.at(k - 1);
        DBBGrid1->setSpaltenTitel(Feld("wert", k), raum.isEmpty() ? QStringLiteral(" ") : raum);
    }
}

// Takes the current row of the position table. Its "lfdnr" becomes the row's link to the position,
// and an empty table leaves the state unchanged.
void TErfassungFormBaustelle::PositionMerken() {
    const data::TableDataSet& p = *dm->TabPosition;
    if (p.isEmpty()) return;
    Zustand_.AktLfdposnr = p.fieldByName(QStringLiteral("lfdnr")).asInteger();
    Zustand_.AktPosnr = p.fieldByName(QStringLiteral("posnr")).asString();
    Zustand_.AktPosbez1 = p.fieldByName(QStringLiteral("posbez1")).asString();
    Zustand_.AktPosbez2 = p.fieldByName(QStringLiteral("posbez2")).asString();
    Zustand_.AktEinheit = p.fieldByName(QStringLiteral("einheit")).asString();
    Zustand_.Kuerzen();
}

void TErfassungFormBaustelle::PositionEintragen() {
    // The choice is taken before the row is put into edit: on a sheet without
    // rows that begins a new row, and the rules of a new row load the window
    // state from it, which holds no position yet.
    const TErfassZustand wahl = Zustand_;
    data::TableDataSet& t = *dm->TabErfass;
    t.edit();
    t.fieldByName(QStringLiteral("lfdposnr")).setValue(wahl.AktLfdposnr);
    t.fieldByName(QStringLiteral("posnr")).setValue(wahl.AktPosnr);
    t.fieldByName(QStringLiteral("posbez1")).setValue(wahl.AktPosbez1);
    t.fieldByName(QStringLiteral("posbez2")).setValue(wahl.AktPosbez2);
    t.fieldByName(QStringLiteral("einheit")).setValue(wahl.AktEinheit);
    // Every stored position choice stamps the row with today's date at midnight.
    t.fieldByName(QStringLiteral("bearbeitet")).setValue(data::todayMidnight());
    t.post();
    // The state and the header show the row as it was stored.
    BlattkopfLaden();
    KopfAnzeigen();
}

// The bound values follow the placeholders: the five header values and the time stamp, then the
// project number, then the values of the sheet-number condition. An invalid date is written as
// null.
void TErfassungFormBaustelle::BlattkopfSchreiben(const QString& bisherigeNr) {
    // Exactly the rows the grid shows under its present filter, in one statement.
    const NummerBedingung b = NummerGleich(QStringLiteral("blattnr"), bisherigeNr);
    const TErfassZustand& z = Zustand_;
    dm->Verbindung().exec(
        QStringLiteral("update erfass set blattnr = ?, blattbez1 = ?, blattbez2 = ?, datum = ?, monteur = ?, "
                       "bearbeitet = ? where kommnr = ? and %1")
            .arg(b.sql),
        QVariantList{z.AktBlattnr, z.AktBlattbez1, z.AktBlattbez2,
                     z.AktDatum.isValid() ? QVariant(z.AktDatum) : QVariant(), z.AktMonteur,
                     data::todayMidnight(), z.AktKommnr} +
            b.werte);
}

// --- Commands ------------------------------------------------------------------------------

void TErfassungFormBaustelle::BtnPosNeuClick() {
    // Opens the picker only when it is not already showing. The row being typed is not stored
    // first, because the picker writes into that row.
    if (m_position && !m_position->isVisible()) zeigen(*m_position);
    DBBGrid1->setFocus();
}

// A refused post raises, so the command that calls this method stops before its dialog opens.
void TErfassungFormBaustelle::ZeileSpeichern() {
    // The sheet dialog, the room slots and the sheet overview write, filter
    // and reload the sheet's rows: the row being typed is stored (untouched,
    // given up) before one of them opens; one that cannot be stored stops the
    // command with its message.
    dm->TabErfass->checkBrowseMode();
}

// NeuesBlatt false makes the sheet dialog edit the present sheet. The header is shown again after
// the dialog returns, because it may have changed the state.
void TErfassungFormBaustelle::BtnBlattBearbClick() {
    if (!m_blatt) return;
    ZeileSpeichern();
    m_blatt->NeuesBlatt = false;
    zeigen(*m_blatt);
    KopfAnzeigen();
    DBBGrid1->setFocus();
}

// Same as BtnBlattBearbClick, except that NeuesBlatt true makes the dialog begin a new sheet.
void TErfassungFormBaustelle::BtnBlattNeuClick() {
    if (!m_blatt) return;
    ZeileSpeichern();
    m_blatt->NeuesBlatt = true;
    zeigen(*m_blatt);
    DBBGrid1->setFocus();
    KopfAnzeigen();
}

// The room dialog may rename the room slots, so the row being typed is stored first.
void TErfassungFormBaustelle::BtnRaumNeuClick() {
    ZeileSpeichern();
    if (m_raum) zeigen(*m_raum);
    DBBGrid1->setFocus();
}

void TErfassungFormBaustelle::BtnNachtragNeuClick() {
    data::TableDataSet& t = *dm->TabErfass;
    // A sheet without rows: only the new row is begun (with its position picker).
    if (t.isEmpty() && !t.isEditing()) {
        t.append();
        return;
    }
    // A supplement has no position link: lfdposnr 0 and the position number "Nachtrag", with empty
    // texts and unit. PositionEintragen then stores these into the current row.
    Zustand_.AktLfdposnr = 0;
    Zustand_.AktPosnr = QStringLiteral("Nachtrag");
    Zustand_.AktPosbez1.clear();
    Zustand_.AktPosbez2.clear();
    Zustand_.AktEinheit.clear();
    KopfAnzeigen();
    PositionEintragen();
}

void TErfassungFormBaustelle::BtnTreeClick() {
    ZeileSpeichern();
    data::QueryDataSet* q = dm->QErfass;
    // Always read anew: a sheet made since the window opened counts.
    q->close();
    q->open();
    // Stay on the sheet being captured.
    for (int i = 0; i < q->recordCount(); ++i)
        if (q->valueAt(i, q->fieldByName(QStringLiteral("blattnr")).index()).toString() == Zustand_.AktBlattnr) {
            if (i != q->recNo()) q->setRecNo(i);
            break;
        }
    // For example, with three sheets the overview opens, while with one sheet only the message
    // appears. The query is closed in every case once the overview is done.
    const int blaetter = q->recordCount();
    if (blaetter == 0) dialogs::information(QStringLiteral("Kein Ravezuzblatt vorhanden"));
    else if (blaetter == 1) dialogs::information(QStringLiteral("Kein weiteres Ravezuzblatt vorhanden"));
    else if (m_tree) zeigen(*m_tree);
    q->close();
    // The overview may have switched to another sheet, so the value column titles are set again
    // from the state.
    RaumspaltenBeschriften();
    DBBGrid1->setFocus();
}

void TErfassungFormBaustelle::BtnBeendenClick() {
    // A row that can neither be posted nor dropped keeps the window open. accept() leads to
    // done(), which runs the row check and FormClose once more.
    if (!ZeileAbschliessen()) return;
    dm->TabErfass->setFiltered(false);
    dm->QErfass->close();
    accept();
}

void TErfassungFormBaustelle::DBBGrid1ColEnter() {
    const QString feld = DBBGrid1->aktuellesFeld();
    const data::DataSet& t = *dm->TabErfass;
    QString raum, raumbez;
    // Only value columns of an open table with a row, or with one being typed, show a room. For
    // example, "wert3" gives k = 3 and room slot 3. Any other column, or an empty table, clears
    // both labels.
    if (feld.startsWith(QLatin1String("wert"), Qt::CaseInsensitive) && t.isActive() && (!t.isEmpty() || t.isEditing())) {
        const int k = feld.mid(4).toInt();
        raum = t.fieldByName(Feld("raum", k)).asString();
        raumbez = t.fieldByName(Feld("raumbez", k)).asString();
    }
    DBText6->setText(raum);
    DBText7->setText(raumbez);
}
