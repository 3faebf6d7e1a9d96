/*
 * Builds and runs the window that edits the measurement lines of the current measurement position:
 * a project header, the current sheet and room, the position's fields, single-line fields for the
 * current line and a grid of all its lines, all bound to the data module's sources. Commands run
 * through messung::Ausfuehren, which reports whether they went through. A pending line is saved
 * before the grid loses the focus, on F10, on Esc and on closing, and a refused save keeps the
 * window open. The button bar swaps between an edit row and a delete confirmation row. Notes,
 * renumbering and the triangle calculator are reached through replaceable openers.
 */
#include "measurement/berechnungzeileform.h"

#include "core/datenmodul.h"
#include "core/formel.h"
#include "core/inidaten.h"
#include "core/tools.h"
#include "frame/ravezuzform.h"
#include "measurement/ausfuehren.h"
#include "measurement/berechnungmemoform.h"
#include "measurement/datennavigator.h"
#include "measurement/gridspalten.h"
#include "measurement/kopieberechnung.h"
#include "measurement/umnumform.h"
#include "measurement/zeilenbefehle.h"
#include "measurement/zeilengrid.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/fieldbinding.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// The program's instance; the destructor clears it only when it points at the window being
// destroyed.
TBerechnungZeileForm* BerechnungZeileForm = nullptr;

namespace {

// The line field that holds the formula; its grid column is the one whose title shows the formula
// check.
const QString kZeile = QStringLiteral("zeile");
const QString kFormel = QStringLiteral("Formel");
// Pi is written with a decimal comma, the same form the menu items show.
const QString kPi = QStringLiteral("3,142");

// The in-cell editors of the grid, by field.
const char* const kEditoren[][2] = {
    {"zeile", "editZeile"},   {"vorzeichen", "editVZ"}, {"anzahl", "editAnzahl"}, {"laenge", "editLaenge"},
    {"breite", "editBreite"}, {"hoehe", "editHoehe"},   {"text", "edittext"},     {"einheit", "editEinheit"},
    {"bemerkung", "editBemerkung"},
};

// Content widths of the grid's columns; each column is at least as wide as
// its title (the field name).
int inhaltsBreite(const QString& feld) {
    // A field not listed falls back to 30; for example "anzahl" asks for 70 and "lfdnr" for 44.
    static const QHash<QString, int> breiten = {
        {QStringLiteral("lfdnr"), 44},     {QStringLiteral("anzahl"), 70},     {QStringLiteral("laenge"), 70},
        {QStringLiteral("breite"), 70},    {QStringLiteral("hoehe"), 70},      {QStringLiteral("vorzeichen"), 26},
        {QStringLiteral("text"), 150},     {QStringLiteral("zeile"), 180},     {QStringLiteral("einheit"), 40},
        {QStringLiteral("bemerkung"), 100}, {QStringLiteral("gesamt"), 80},    {QStringLiteral("Summe"), 80},
        {QStringLiteral("kommnr"), 60},    {QStringLiteral("lfdznr"), 44},
    };
    return breiten.value(feld, 30);
}

// True when w is the parent itself or lies anywhere inside it; a null widget is never inside.
bool enthaelt(const QWidget* eltern, const QWidget* w) { return w && (w == eltern || eltern->isAncestorOf(w)); }

// Takes the font by value, so the caller's font stays unchanged.
QFont fett(QFont f) {
    f.setBold(true);
    return f;
}

}  // namespace

// Without a data module argument, the program's data module is used; the panes are stacked from
// top to bottom and only the line grid takes the extra height.
TBerechnungZeileForm::TBerechnungZeileForm(QWidget* parent, TDatenModul* datenModul)
    : QWidget(parent, Qt::Window), dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("BerechnungZeileForm"));
    setWindowTitle(QStringLiteral("Aufmaßzeilen"));
    TRavezuzForm::HilfeKontextSetzen(this, 1250);
    // The program's copy buffer is the default; with nullptr the copy commands are disabled.
    Kopie = KopieBerechnung;
    // The default note window is modal and lives only for the call.
    NotizOeffnen = [this] {
        TBerechnungMemoForm f(this, dm);
        f.exec();
    };
    // The renumbering dialog counts as applied only when the user accepts it.
    UmNumOeffnen = [](TUmNumForm& f) { return f.exec() == QDialog::Accepted; };

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(kopfBauen());
    lay->addWidget(blattRaumBauen());
    lay->addWidget(positionBauen());
    lay->addWidget(zeileBauen());
    // The grid is created here rather than in the layout call so that DBBGridZeile exists before
    // the menus and the command state refer to it.
    gridBauen();
    lay->addWidget(DBBGridZeile, 1);
    lay->addWidget(leisteBauen());
    // The menus and keys come after the button bar, because befehleAktualisieren reads both the
    // actions in m_befehle and the buttons.
    menuesBauen();
    tastenBauen();
    // The window starts with the edit row; the delete row is hidden.
    zeilenUmschalten(false);
    befehleAktualisieren();
    setMinimumSize(737, 524);
    resize(738, 582);
    // Connected last, because fokusGeaendert reads DBBGridZeile and the filters it installs need a
    // fully built window.
    connect(qApp, &QApplication::focusChanged, this, &TBerechnungZeileForm::fokusGeaendert);
}

TBerechnungZeileForm::~TBerechnungZeileForm() {
    // No focus notices reach a half-destroyed window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // A destroyed window must not stay reachable through the global pointer.
    if (BerechnungZeileForm == this) BerechnungZeileForm = nullptr;
}

// --- Layout -------------------------------------------------------------------------------

QWidget* TBerechnungZeileForm::kopfBauen() {
    auto* kopf = new QWidget(this);
    kopf->setObjectName(QStringLiteral("PanelProjekt"));
    kopf->setAutoFillBackground(true);
    QPalette pal = kopf->palette();
    // The project header is white text on a teal band.
    pal.setColor(QPalette::Window, QColor(0x00, 0x80, 0x80));
    pal.setColor(QPalette::WindowText, Qt::white);
    kopf->setPalette(pal);
    auto* h = new QHBoxLayout(kopf);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(12);
    auto* titel = new QLabel(QStringLiteral("Projekt"), kopf);
    titel->setFont(fett(font()));
    h->addWidget(titel);
    for (const char* f : {"kommnr", "Bezeichn", "Baustelle"}) {
        auto* t = new QLabel(kopf);
        t->setObjectName(QStringLiteral("LabelProjekt%1").arg(QLatin1String(f)));
        t->setFont(fett(font()));
        t->setMinimumWidth(70);
        // The project number keeps its natural width, while the name and site share the rest of
        // the row.
        h->addWidget(t, QLatin1String(f) == QLatin1String("kommnr") ? 0 : 1);
        // The bindings are kept in m_texte; the labels only show the project fields and are never
        // edited.
        m_texte << new data::LabelBinding(t, dm->DSProjekt, QLatin1String(f));
    }
    return kopf;
}

QWidget* TBerechnungZeileForm::blattRaumBauen() {
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* h = new QHBoxLayout(Panel5);
    h->setContentsMargins(6, 4, 6, 2);
    // Each call adds a bold caption and a one-cell grid that shows the current record's
    // "bezeichnung1" without a header, scroll bars or selection.
    auto zeile = [this, h](const char* name, const QString& titel, data::DataSource* q) {
        auto* l = new QLabel(titel, Panel5);
        l->setFont(fett(font()));
        h->addWidget(l);
        auto* g = new TDBBGrid(Panel5);
        g->setObjectName(QLatin1String(name));
        messung::SpaltenEinrichten(g, {{QStringLiteral("bezeichnung1"), QString(), 180}});
        g->setDataSource(q);
        g->setSelectionMode(QAbstractItemView::NoSelection);
        g->horizontalHeader()->hide();
        g->setZeilenanzeiger(false);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->verticalHeader()->setDefaultSectionSize(18);
        // The grid is exactly one 18-pixel row by 180 pixels plus its frame on both sides, for
        // example 184 by 22 with a 2-pixel frame.
        g->setFixedSize(180 + 2 * g->frameWidth(), 18 + 2 * g->frameWidth());
        h->addWidget(g);
        h->addSpacing(16);
        return g;
    };
    DBGrid1 = zeile("DBGrid1", QStringLiteral("Blatt"), dm->DSBlatt);
    DBGrid2 = zeile("DBGrid2", QStringLiteral("Raum"), dm->DSRaum);
    h->addStretch();
    return Panel5;
}

QWidget* TBerechnungZeileForm::positionBauen() {
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* g = new QGridLayout(Panel3);
    g->setContentsMargins(6, 2, 6, 2);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    // Every text in this panel shows a field of the current measurement position.
    data::DataSource* q = dm->DSRavezuzPos;
    auto text = [this, q](const char* feld, bool fettRechts) {
        auto* t = new QLabel(Panel3);
        t->setObjectName(QStringLiteral("DBText%1").arg(QLatin1String(feld)));
        t->setFrameShape(QFrame::StyledPanel);
        t->setMinimumHeight(20);
        if (fettRechts) {
            t->setFont(fett(font()));
            t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        m_texte << new data::LabelBinding(t, q, QLatin1String(feld));
        return t;
    };
    auto titel = [this](const QString& s) { return new QLabel(s, Panel3); };
    const char* kopf[] = {"Los", "Titel", "Position", "Menge", "Einheit"};
    // The titles fill row 0 and the values row 1; the running position number in column 5 has no
    // title and carries its meaning in the tooltip.
    for (int i = 0; i < 5; ++i) g->addWidget(titel(QString::fromUtf8(kopf[i])), 0, i);
    g->addWidget(text("losnr", false), 1, 0);
    g->addWidget(text("titelnr", false), 1, 1);
    g->addWidget(text("posnr", false), 1, 2);
    QLabel* menge = text("angmenge", false);
    menge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(menge, 1, 3);
    g->addWidget(text("einheit", false), 1, 4);
    auto* lfd = text("lfdposnr", false);
    lfd->setToolTip(QStringLiteral("lfd. Nr. der Aufmaßposition"));
    lfd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(lfd, 1, 5);
    // The navigator moves through the measurement positions, and with them through the lines shown
    // below.
    DBNavigator2 = new TDatenNavigator(Panel3);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setHinweis(QStringLiteral("Blättern in den Aufmaßpositionen"));
    DBNavigator2->setDataSource(q);
    // Marks belong to the lines of the position the user sees.
    DBNavigator2->VorBewegung = [this] { DBBGridZeile->MarkierungenLoeschen(); };
    g->addWidget(DBNavigator2, 1, 6, Qt::AlignRight);
    g->addWidget(titel(QStringLiteral("Bezeichnung")), 2, 0, 1, 2);
    g->addWidget(text("bezeichnung1", false), 2, 2, 1, 5);
    g->addWidget(text("bezeichnung2", false), 3, 2, 1, 5);
    auto* gesamt = titel(QStringLiteral("Aufmaß gesamt"));
    gesamt->setFont(fett(font()));
    g->addWidget(gesamt, 4, 0, 1, 2);
    // The total measured quantity sits under the "Menge" column, bold and right-aligned.
    g->addWidget(text("aufmenge", true), 4, 3);
    g->setColumnMinimumWidth(0, 50);
    g->setColumnMinimumWidth(1, 50);
    g->setColumnMinimumWidth(2, 90);
    g->setColumnMinimumWidth(3, 110);
    g->setColumnMinimumWidth(4, 60);
    g->setColumnMinimumWidth(5, 50);
    g->setColumnStretch(6, 1);
    return Panel3;
}

// Makes a line edit bound to a field of the line source; a width of 0 leaves the minimum width
// unset, and the binding is kept in m_felder.
QLineEdit* TBerechnungZeileForm::feld(QWidget* eltern, const char* name, const QString& feldName, int breite, bool rechts) {
    auto* e = new QLineEdit(eltern);
    e->setObjectName(QLatin1String(name));
    if (breite > 0) e->setMinimumWidth(breite);
    if (rechts) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = e->font();
    // The input text is drawn 25 % larger, so an 8-point font becomes 10 points.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    e->setFont(f);
    m_felder << new data::LineEditBinding(e, dm->DSBerechnung, feldName);
    return e;
}

QWidget* TBerechnungZeileForm::zeileBauen() {
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    QPalette pal = Panel2->palette();
    pal.setColor(QPalette::Window, QColor(0xDF, 0xEE, 0xDF));
    Panel2->setPalette(pal);
    auto* g = new QGridLayout(Panel2);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(1);
    auto titel = [this, g](const QString& s, int r, int c, int span = 1) {
        g->addWidget(new QLabel(s, Panel2), r, c, 1, span);
    };
    titel(QStringLiteral("lfdnr"), 0, 0);
    titel(QStringLiteral("Vz"), 0, 1);
    titel(QStringLiteral("Anzahl"), 0, 2);
    titel(QStringLiteral("Länge"), 0, 3);
    titel(QStringLiteral("Breite"), 0, 4);
    titel(QStringLiteral("Höhe"), 0, 5);
    titel(QStringLiteral("Aufmaß Zeile"), 0, 6);
    DBEditlfdnr = feld(Panel2, "DBEditlfdnr", QStringLiteral("lfdnr"), 60, true);
    // The running number is shown but never typed here.
    DBEditlfdnr->setEnabled(false);
    DBEditVorz = feld(Panel2, "DBEditVorz", QStringLiteral("vorzeichen"), 0, false);
    // Room for a single sign character.
    DBEditVorz->setFixedWidth(36);
    // "-" and "+" set the sign wherever the caret stands.
    DBEditVorz->installEventFilter(this);
    DBEditAnz = feld(Panel2, "DBEditAnz", QStringLiteral("anzahl"), 90, true);
    DBEditLang = feld(Panel2, "DBEditLang", QStringLiteral("laenge"), 90, true);
    DBEditBreit = feld(Panel2, "DBEditBreit", QStringLiteral("breite"), 90, true);
    DBEditHoch = feld(Panel2, "DBEditHoch", QStringLiteral("hoehe"), 90, true);
    g->addWidget(DBEditlfdnr, 1, 0);
    g->addWidget(DBEditVorz, 1, 1);
    g->addWidget(DBEditAnz, 1, 2);
    g->addWidget(DBEditLang, 1, 3);
    g->addWidget(DBEditBreit, 1, 4);
    g->addWidget(DBEditHoch, 1, 5);
    auto* summe = new QLabel(Panel2);
    summe->setObjectName(QStringLiteral("DBTextSumme"));
    summe->setFont(fett(DBEditAnz->font()));
    summe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summe->setFrameShape(QFrame::StyledPanel);
    summe->setMinimumWidth(110);
    // The line total is only shown; like the grid's "Summe" column, it cannot be typed.
    m_texte << new data::LabelBinding(summe, dm->DSBerechnung, QStringLiteral("Summe"));
    g->addWidget(summe, 1, 6);

    titel(QStringLiteral("Formel"), 2, 0);
    // The formula field edits the same "zeile" field as the grid's formula column.
    DBEditFormel = feld(Panel2, "DBEditFormel", kZeile, 0, false);
    g->addWidget(DBEditFormel, 2, 1, 1, 6);
    titel(QStringLiteral("Bemerkung"), 3, 0);
    DBEditBem = feld(Panel2, "DBEditBem", QStringLiteral("text"), 0, false);
    g->addWidget(DBEditBem, 3, 1, 1, 6);
    titel(QStringLiteral("Notiz"), 4, 0);
    DBMemo1 = new QPlainTextEdit(Panel2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setFixedHeight(44);
    // Tab leaves the note instead of inserting a tab character.
    DBMemo1->setTabChangesFocus(true);
    m_felder << new data::MemoBinding(DBMemo1, dm->DSBerechnung, QStringLiteral("bemerkung"));
    g->addWidget(DBMemo1, 4, 1, 1, 5);
    // A second navigator moves through the lines of the current position.
    DBNavigator3 = new TDatenNavigator(Panel2);
    DBNavigator3->setObjectName(QStringLiteral("DBNavigator3"));
    DBNavigator3->setHinweis(QStringLiteral("Blättern in den Aufmaßzeilen"));
    DBNavigator3->setDataSource(dm->DSBerechnung);
    g->addWidget(DBNavigator3, 4, 6, Qt::AlignRight | Qt::AlignBottom);
    g->setColumnStretch(6, 1);

    // The formula check follows every key in the formula field.
    DBEditFormel->installEventFilter(this);
    // The formula field gets the Pi and triangle menu whose items target this field (target 2)
    // rather than the grid.
    DBEditFormel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBEditFormel, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuFormel->popup(DBEditFormel->mapToGlobal(pos)); });
    return Panel2;
}

void TBerechnungZeileForm::gridBauen() {
    // Added to the layout by the constructor between the line fields and the button bar.
    DBBGridZeile = new TZeilenGrid(this);
    DBBGridZeile->setObjectName(QStringLiteral("DBBGridZeile"));
    // No column list: every field of the line table, titled by its name.
    for (const auto& e : kEditoren) DBBGridZeile->setEditorName(QLatin1String(e[0]), QLatin1String(e[1]));
    // The running number is the key the copy buffer and the marks refer to;
    // the total is computed.
    DBBGridZeile->setSpalteNurLesen(QStringLiteral("lfdnr"), true);
    DBBGridZeile->setSpalteNurLesen(QStringLiteral("Summe"), true);
    // The grid offers a note button for the "bemerkung" field, which opens the note window through
    // OnNotizKnopf.
    DBBGridZeile->setNotizFeld(QStringLiteral("bemerkung"));
    DBBGridZeile->setDataSource(dm->DSBerechnung);
    DBBGridZeile->setLoeschenErlaubt(true);
    DBBGridZeile->setContextMenuPolicy(Qt::CustomContextMenu);
    // The widths come from the grid's current fields, each titled by its field name; for example
    // "laenge" is asked to be 70 and an unlisted field 30.
    messung::BreitenHalten(DBBGridZeile, [this] {
        QList<messung::Spalte> spalten;
        for (const QString& feld : DBBGridZeile->SpaltenFelder()) spalten << messung::Spalte{feld, feld, inhaltsBreite(feld)};
        return spalten;
    });
    // Each key typed into the formula cell editor runs the formula check; other cells are ignored.
    DBBGridZeile->OnEditorTaste = [this](const QString& feld, const QString& text) {
        if (feld == kZeile) formelPruefen(text);
    };
    // The formula cell editor gets the Pi and triangle menu that targets the grid (target 1); any
    // other cell editor gets its standard menu, which is deleted once it closes.
    DBBGridZeile->OnEditorMenue = [this](QLineEdit* e, const QPoint& pos) {
        if (e->property("feld").toString() == kZeile) PopupMenuZeile->popup(e->mapToGlobal(pos));
        else if (QMenu* m = e->createStandardContextMenu()) {
            m->exec(e->mapToGlobal(pos));
            delete m;
        }
    };
    // With no note opener set, the button does nothing.
    DBBGridZeile->OnNotizKnopf = [this] {
        messung::Ausfuehren([this] {
            if (NotizOeffnen) NotizOeffnen();
        });
    };
    // A click in a cell puts the plain title "Formel" back on the formula column, replacing a
    // check message shown there.
    DBBGridZeile->OnZellKlick = [this] { DBBGridZeile->setSpaltenTitel(FormelSpalte(), kFormel); };
    // The grid reports menu positions in viewport coordinates, so they are mapped from the
    // viewport.
    connect(DBBGridZeile, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuGrid->popup(DBBGridZeile->viewport()->mapToGlobal(pos)); });
}

QWidget* TBerechnungZeileForm::leisteBauen() {
    // The bar has no layout; its two rows are placed by leisteAnpassen on each resize.
    ControlBar1 = new QWidget(this);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    ControlBar1->setFixedHeight(32);
    ControlBar1->setStyleSheet(QStringLiteral("#ControlBar1 { background: #DFEEDF; }"));
    ControlBar1->installEventFilter(this);
    auto reihe = [this](const char* name) {
        auto* p = new QWidget(ControlBar1);
        p->setObjectName(QLatin1String(name));
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        return p;
    };
    // Each button runs its member function through messung::Ausfuehren, so a failing command is
    // reported instead of escaping the click handler.
    auto knopf = [this](QWidget* reihe, const char* name, const QString& text, const QString& hinweis,
                        void (TBerechnungZeileForm::*f)()) {
        auto* b = new QToolButton(reihe);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hinweis);
        b->setMinimumWidth(96);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        static_cast<QHBoxLayout*>(reihe->layout())->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, f] { messung::Ausfuehren([this, f] { (this->*f)(); }); });
        return b;
    };
    PanelBearbeiten = reihe("PanelBearbeiten");
    SpeedButtonNeu = knopf(PanelBearbeiten, "SpeedButtonNeu", QStringLiteral("&Neu"),
                           QStringLiteral("Neuanlage von Berechnungszeilen"), &TBerechnungZeileForm::SpeedButtonNeuClick);
    SpeedButtonLoeschen = knopf(PanelBearbeiten, "SpeedButtonLoeschen", QStringLiteral("&Löschen"),
                                QStringLiteral("aktuellen Datensatz löschen"), &TBerechnungZeileForm::SpeedButtonLoeschenClick);
    SpeedButtonKopieren =
        knopf(PanelBearbeiten, "SpeedButtonKopieren", QStringLiteral("&Kopieren"),
              QStringLiteral("Kopieren der markierten Datensätze in die Kopierablage."), &TBerechnungZeileForm::KopierenClick);
    SpeedButtonAnfuegen =
        knopf(PanelBearbeiten, "SpeedButtonAnfuegen", QStringLiteral("An&fügen"),
              QStringLiteral("Anfügen der kopierten Positionen an das Ende der Berechnung."), &TBerechnungZeileForm::AnfuegenClick);
    SpeedButtonEinfuegen =
        knopf(PanelBearbeiten, "SpeedButtonEinfuegen", QStringLiteral("Ein&fügen"),
              QStringLiteral("Einfügen der kopierten Positionen hinter die markierte Position."),
              &TBerechnungZeileForm::EinfuegenClick);
    // Alt+F belongs to "An&fügen"; a second button on the same letter would
    // make the toolkit click neither.
    SpeedButtonEinfuegen->setShortcut(QKeySequence());
    // The stretch pushes "Beenden" to the right end of the row.
    static_cast<QHBoxLayout*>(PanelBearbeiten->layout())->addStretch();
    SpeedButtonBeenden = knopf(PanelBearbeiten, "SpeedButtonBeenden", QStringLiteral("B&eenden"),
                               QStringLiteral("Berechnungen beenden"), &TBerechnungZeileForm::BeendenClick);
    // The confirmation row that replaces the edit row while a delete is being confirmed.
    PanelLoeschen = reihe("PanelLoeschen");
    SpeedButtonNichtLoeschen = knopf(PanelLoeschen, "SpeedButtonNichtLoeschen", QStringLiteral("&Nicht Löschen"),
                                     QStringLiteral("Datensatz behalten"), &TBerechnungZeileForm::SpeedButtonNichtLoeschenClick);
    SpeedButtonLoeschenJa = knopf(PanelLoeschen, "SpeedButtonLoeschenJa", QStringLiteral("&Löschen"),
                                  QStringLiteral("aktuellen Datensatz löschen"), &TBerechnungZeileForm::LoeschenJaClick);
    static_cast<QHBoxLayout*>(PanelLoeschen->layout())->addStretch();
    // The confirming delete button is bold dark red, to tell it apart from "Nicht Löschen".
    SpeedButtonLoeschenJa->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold;"));
    return ControlBar1;
}

void TBerechnungZeileForm::menuesBauen() {
    // Each action is registered by its object name in m_befehle for befehl and
    // befehleAktualisieren; with no member function the action gets no handler from here.
    auto aktion = [this](QMenu* menue, const char* name, const QString& text, void (TBerechnungZeileForm::*f)()) {
        QAction* a = menue->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (f) connect(a, &QAction::triggered, this, [this, f] { messung::Ausfuehren([this, f] { (this->*f)(); }); });
        m_befehle.insert(a->objectName(), a);
        return a;
    };
    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    aktion(PopupMenuGrid, "Zeilennummernaendern1", QStringLiteral("Zeilennummern ändern"),
           &TBerechnungZeileForm::ZeilennummernAendernClick);
    PopupMenuGrid->addSeparator();
    aktion(PopupMenuGrid, "Speichern1", QStringLiteral("Speichern     (F10)"), &TBerechnungZeileForm::SpeichernClick);
    aktion(PopupMenuGrid, "Kopieren1", QStringLiteral("Kopieren"), &TBerechnungZeileForm::KopierenClick);
    aktion(PopupMenuGrid, "Anfuegen1", QStringLiteral("Anfügen"), &TBerechnungZeileForm::AnfuegenClick);
    aktion(PopupMenuGrid, "Einfuegen1", QStringLiteral("Einfügen"), &TBerechnungZeileForm::EinfuegenClick);
    QMenu* loeschen = PopupMenuGrid->addMenu(QStringLiteral("Löschen"));
    loeschen->menuAction()->setObjectName(QStringLiteral("Loeschen1"));
    // "Nein" has no handler; choosing it only closes the menu.
    aktion(loeschen, "Nein1", QStringLiteral("Nein"), nullptr);
    aktion(loeschen, "Ja1", QStringLiteral("Ja "), &TBerechnungZeileForm::LoeschenJaClick);

    // Builds a menu with a "Formeln/Konstanten" submenu; the suffix keeps the object names of the
    // two menus apart (for example "Pi1" and "Pi2"), and ziel tells the triangle opener where the
    // result goes.
    auto formelMenue = [this, aktion](const char* name, const char* suffix, const QString& pi, int ziel,
                                      const std::function<void()>& piEinfuegen) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        QMenu* formeln = m->addMenu(QStringLiteral("Formeln/Konstanten"));
        formeln->menuAction()->setObjectName(QStringLiteral("FormelnKonstanten") + QLatin1String(suffix));
        QAction* a = aktion(formeln, qPrintable(QStringLiteral("Pi") + QLatin1String(suffix)), pi, nullptr);
        connect(a, &QAction::triggered, this, [piEinfuegen] { messung::Ausfuehren(piEinfuegen); });
        QAction* d = aktion(formeln, qPrintable(QStringLiteral("RechtwinkligesDreieck") + QLatin1String(suffix)),
                            QStringLiteral("Rechtwinkliges Dreieck"), nullptr);
        connect(d, &QAction::triggered, this, [this, ziel] {
            messung::Ausfuehren([this, ziel] {
                if (DreieckOeffnen) DreieckOeffnen(ziel);
            });
        });
        return m;
    };
    // The grid's cell menu inserts Pi through the grid's cell editor and hands target 1 to the
    // triangle calculator.
    PopupMenuZeile = formelMenue("PopupMenuZeile", "1", QStringLiteral("Die Zahl Pi (3,142)"), 1,
                                 [this] { InZeileEinfuegen(kPi); });
    // The formula field's menu inserts Pi into the field and hands target 2 to the triangle
    // calculator.
    PopupMenuFormel = formelMenue("PopupMenuFormel", "2", QStringLiteral("die Zahl Pi (3,142)"), 2,
                                  [this] { InFormelEinfuegen(kPi); });
}

void TBerechnungZeileForm::tastenBauen() {
    using messung::FensterTaste;
    // F5 to F8 move the focus from pane to pane, top to bottom.
    FensterTaste(this, Qt::Key_F5, [this] { FocusBlattRaum(); });
    FensterTaste(this, Qt::Key_F6, [this] { FocusPosition(); });
    FensterTaste(this, Qt::Key_F7, [this] { FocusZeile(); });
    FensterTaste(this, Qt::Key_F8, [this] { FocusGrid(); });
    // F10 saves the pending line, the same as the grid menu's "Speichern".
    FensterTaste(this, Qt::Key_F10, [this] { SpeichernClick(); });
    FensterTaste(this, Qt::Key_Escape, [this] { EscClick(); });
}

// Returns nullptr for an object name that no menu action carries.
QAction* TBerechnungZeileForm::befehl(const QString& objectName) const { return m_befehle.value(objectName); }

// The triangle items are enabled only when an opener is set, and the copy items only when a copy
// buffer is set.
void TBerechnungZeileForm::befehleAktualisieren() {
    for (const char* n : {"RechtwinkligesDreieck1", "RechtwinkligesDreieck2"})
        m_befehle.value(QLatin1String(n))->setEnabled(bool(DreieckOeffnen));
    for (const char* n : {"Kopieren1", "Anfuegen1", "Einfuegen1"})
        m_befehle.value(QLatin1String(n))->setEnabled(Kopie != nullptr);
    // Reapplies the row that is currently shown, so its buttons follow the current buffer without
    // switching rows.
    zeilenUmschalten(loeschZeileSichtbar());
}

// --- Button rows ------------------------------------------------------------------------

bool TBerechnungZeileForm::loeschZeileSichtbar() const { return !PanelLoeschen->isHidden(); }

// Only one of the two rows is visible; the buttons of the hidden row are disabled as well, so
// their keyboard accelerators cannot fire.
void TBerechnungZeileForm::zeilenUmschalten(bool loeschen) {
    PanelBearbeiten->setVisible(!loeschen);
    PanelLoeschen->setVisible(loeschen);
    for (QToolButton* b : {SpeedButtonNeu, SpeedButtonLoeschen, SpeedButtonBeenden}) b->setEnabled(!loeschen);
    // The copy buffer's commands need the buffer.
    for (QToolButton* b : {SpeedButtonKopieren, SpeedButtonAnfuegen, SpeedButtonEinfuegen})
        b->setEnabled(!loeschen && Kopie != nullptr);
    SpeedButtonNichtLoeschen->setEnabled(loeschen);
    SpeedButtonLoeschenJa->setEnabled(loeschen);
    // The row that has just become visible is placed at once instead of waiting for the next
    // resize.
    leisteAnpassen();
}

void TBerechnungZeileForm::leisteAnpassen() {
    // The visible row sits at the top of the bar, the bar's width less 15.
    const int b = std::max(0, ControlBar1->width() - 15);
    for (QWidget* p : {PanelBearbeiten, PanelLoeschen})
        if (!p->isHidden()) p->setGeometry(4, 2, b, 28);
}

bool TBerechnungZeileForm::eventFilter(QObject* watched, QEvent* event) {
    // Each resize of the bar places the visible row again.
    if (watched == ControlBar1 && event->type() == QEvent::Resize) leisteAnpassen();
    else if (watched == DBEditFormel && event->type() == QEvent::KeyRelease) formelPruefen(DBEditFormel->text());
    else if (watched == DBEditVorz && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)) {
        // The field holds one character: a sign typed anywhere in it replaces it.
        const QString t = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->text()
                                                            : static_cast<QInputMethodEvent*>(event)->commitString();
        // Selecting all lets the key go on to the editor, where the typed sign replaces the old
        // one.
        if (t == QLatin1String("-") || t == QLatin1String("+")) DBEditVorz->selectAll();
    }
    else if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
             watched != DBEditFormel) {
        // Not wanted by the cell editor (which would drop what was typed):
        // the window's shortcut takes it.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Showing ------------------------------------------------------------------------------

void TBerechnungZeileForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows the program asks for run the set-up; a show that the window system reports, such
    // as restoring from a minimised state, does not.
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

// Runs on each programmatic showing: the commands are refreshed, the edit row comes back, the
// stored window size is applied unless the window is maximised, and the grid takes the focus.
void TBerechnungZeileForm::FormShow() {
    befehleAktualisieren();
    zeilenUmschalten(false);
    ControlBar1->setFixedHeight(32);
    if (!isMaximized()) resize(IniDaten.FensterBerechBreite, IniDaten.FensterBerechHoehe);
    FocusGrid();
}

// --- Focus ----------------------------------------------------------------------------------

void TBerechnungZeileForm::fokusGeaendert(QWidget* alt, QWidget* neu) {
    // Only moves inside this window count: a pop-up menu, a message or the
    // note window taking the focus is no leaving.
    if (!alt || !neu || alt->window() != this || neu->window() != this) return;
    // Esc in a cell editor is the window's Esc, as everywhere else here.
    if (qobject_cast<QLineEdit*>(neu) && DBBGridZeile->viewport()->isAncestorOf(neu)) neu->installEventFilter(this);
    // Entering the grid only resets the formula title, while leaving it saves.
    const bool warImGrid = enthaelt(DBBGridZeile, alt), istImGrid = enthaelt(DBBGridZeile, neu);
    // Entering the grid shows the plain formula title; leaving it saves through Ausfuehren, so a
    // refused save is reported as a message.
    if (istImGrid && !warImGrid) DBBGridZeile->setSpaltenTitel(FormelSpalte(), kFormel);
    else if (warImGrid && !istImGrid) messung::Ausfuehren([this] { gridVerlassen(); });
}

// The pending line is saved first; the marks are dropped and the title is reset only when the save
// did not throw.
void TBerechnungZeileForm::gridVerlassen() {
    DBBGridZeile->zeileSpeichern();
    DBBGridZeile->MarkierungenLoeschen();
    DBBGridZeile->setSpaltenTitel(FormelSpalte(), kFormel);
}

void TBerechnungZeileForm::FocusBlattRaum() { DBGrid1->setFocus(Qt::OtherFocusReason); }

// The buttons are tried in the order first, previous, next, last; on the first position, for
// example, the first two are disabled and "next" gets the focus.
void TBerechnungZeileForm::FocusPosition() {
    // The first button that can move takes the focus.
    for (auto s : {TDatenNavigator::Schritt::Erster, TDatenNavigator::Schritt::Voriger, TDatenNavigator::Schritt::Naechster,
                   TDatenNavigator::Schritt::Letzter})
        if (DBNavigator2->knopf(s)->isEnabled()) {
            DBNavigator2->knopf(s)->setFocus(Qt::OtherFocusReason);
            return;
        }
    // When no button can move, the navigator itself takes the focus.
    DBNavigator2->setFocus(Qt::OtherFocusReason);
}

// F7 starts at the sign field, the first editable field of the line.
void TBerechnungZeileForm::FocusZeile() { DBEditVorz->setFocus(Qt::OtherFocusReason); }

void TBerechnungZeileForm::FocusGrid() { DBBGridZeile->setFocus(Qt::OtherFocusReason); }

// --- Formula ----------------------------------------------------------------------------------

int TBerechnungZeileForm::FormelSpalte() const { return SpaltenIndex(DBBGridZeile->SpaltenFelder(), kZeile); }

// The title of the formula column, which is either the plain title or the last check message.
QString TBerechnungZeileForm::FormelTitel() const { return DBBGridZeile->spaltenTitel(FormelSpalte()); }

// FormelBerechnen fills the message; its result is not used here, and the message becomes the
// formula column's title.
void TBerechnungZeileForm::formelPruefen(const QString& text) {
    QString meldung;
    FormelBerechnen(text, meldung);
    DBBGridZeile->setSpaltenMeldung(FormelSpalte(), meldung);
}

void TBerechnungZeileForm::InZeileEinfuegen(const QString& text) {
    // The check runs only when the grid helper reports a formula into which the text was inserted.
    if (const auto formel = messung::InFormelEinfuegen(*dm, *DBBGridZeile, text)) formelPruefen(*formel);
}

void TBerechnungZeileForm::InFormelEinfuegen(const QString& text) {
    data::DataSet* t = dm->TabBerechnung;
    // Without an active line table or without any measurement position, there is no line to write
    // into, so nothing is inserted.
    if (!t->isActive() || dm->TabRavezuzPos->isEmpty()) return;
    // The field's binding takes the insert as typed input: the line goes
    // into edit state and the text is written with the next post.
    DBEditFormel->insert(text);
    formelPruefen(DBEditFormel->text());
}

// --- Commands ----------------------------------------------------------------------------------

void TBerechnungZeileForm::SpeedButtonNeuClick() {
    // A new line needs a position it can belong to; otherwise the user is told to take one over
    // first.
    data::DataSet* t = dm->TabBerechnung;
    if (!t->isActive() || dm->TabRavezuzPos->isEmpty()) {
        dialogs::information(QStringLiteral("Bitte zuerst mindestens eine Position übernehmen !!!"));
        return;
    }
    // The pending line is saved and the table is back in browse state before the new line is
    // appended.
    DBBGridZeile->zeileSpeichern();
    t->checkBrowseMode();
    const QString nr = QStringLiteral("lfdznr");
    int letzte = 0;
    data::Bookmark b;
    // The first line of an empty table gets number 1, and letzte stays 0, so no renumbering is
    // offered for it.
    if (t->isEmpty()) {
        t->append();
        t->fieldByName(nr).setValue(1);
    } else {
        // The new line is numbered from the line that was current.
        b = t->bookmark();
        // The highest line number is read from the last line and stored in dm->LetzteZeileNr for
        // numbering the new line.
        t->last();
        letzte = t->fieldByName(nr).asInteger();
        dm->LetzteZeileNr = letzte;
        t->gotoBookmark(b);
        t->append();
    }
    try {
        // Posting writes the new, still empty line at once.
        t->post();
    } catch (...) {
        // The empty line the engine refused goes again (nothing was typed
        // into it, and the window has no other way to drop it); the line
        // that was current is current again.
        if (t->state() == data::DataSetState::Insert) t->cancel();
        if (b.isValid() && t->bookmarkValid(b)) t->gotoBookmark(b);
        // The failure is rethrown so that Ausfuehren reports it.
        throw;
    }
    // The focus goes to the line's fields so that the new line can be typed at once.
    FocusZeile();
    const int neu = t->fieldByName(nr).asInteger();
    // A number at or above the old highest line means the line was added at the end; for example,
    // with the old highest at 30, a new number of 15 opens the dialog.
    if (neu >= letzte) return;
    // Begun in the middle: the user may number the following lines anew.
    TUmNumForm f(this, dm);
    // The dialog starts at the new line's number and proposes the step width from the settings.
    f.SpinEditStartwert->setValue(neu);
    f.SpinEditSchrittWeite->setValue(IniDaten.ControlZeileNr);
    // Whether the user applied the renumbering does not change anything here; with no opener set,
    // the dialog is never shown.
    if (UmNumOeffnen) UmNumOeffnen(f);
}

// Deleting first only asks for confirmation by showing the delete row.
void TBerechnungZeileForm::SpeedButtonLoeschenClick() { zeilenUmschalten(true); }

void TBerechnungZeileForm::SpeedButtonNichtLoeschenClick() { zeilenUmschalten(false); }

void TBerechnungZeileForm::LoeschenJaClick() {
    // The edit row comes back before the delete runs, so it stays back even when the delete fails.
    zeilenUmschalten(false);
    messung::ZeilenLoeschen(*dm, *DBBGridZeile);
}

void TBerechnungZeileForm::KopierenClick() {
    if (Kopie) Kopie->Kopieren(*DBBGridZeile);
}

void TBerechnungZeileForm::AnfuegenClick() {
    if (Kopie) Kopie->Anfuegen();
}

void TBerechnungZeileForm::EinfuegenClick() {
    if (!Kopie) return;
    // The buffer gets this window's renumbering opener, so its insert can offer the same dialog.
    Kopie->UmNumOeffnen = UmNumOeffnen;
    Kopie->Einfuegen();
}

// Renumbering uses the same replaceable dialog opener as a new line in the middle.
void TBerechnungZeileForm::ZeilennummernAendernClick() { messung::ZeilennummernAendern(this, *dm, UmNumOeffnen); }

void TBerechnungZeileForm::SpeichernClick() {
    // The grid's pending line is saved, and checkBrowseMode then ends an edit made through the
    // single-line fields.
    DBBGridZeile->zeileSpeichern();
    dm->TabBerechnung->checkBrowseMode();
    FocusGrid();
}

void TBerechnungZeileForm::BeendenClick() { close(); }

// Saving before the focus moves and the window closes; closeEvent saves again and keeps the window
// open if that save fails.
void TBerechnungZeileForm::EscClick() {
    DBBGridZeile->zeileSpeichern();
    FocusGrid();
    close();
}

// --- Closing ----------------------------------------------------------------------------------

void TBerechnungZeileForm::closeEvent(QCloseEvent* event) {
    // A line that cannot be saved keeps the window open with the message.
    const bool ok = messung::Ausfuehren([this] {
        DBBGridZeile->zeileSpeichern();
        // An inactive line table has nothing to post.
        if (dm->TabBerechnung->isActive()) dm->TabBerechnung->checkBrowseMode();
    });
    if (!ok) {
        event->ignore();
        return;
    }
    // The marks are dropped and the edit row is reset only after a successful save, so a window
    // that stays open keeps both.
    DBBGridZeile->MarkierungenLoeschen();
    zeilenUmschalten(false);
    event->accept();
}
