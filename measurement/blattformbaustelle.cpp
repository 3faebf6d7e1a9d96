/*
 * Dialog for starting a site sheet or changing the header of the current one, working on the
 * capture window's state Zustand_. On a program-driven show it remembers the current sheet number.
 * It then fills the fields blank for a new sheet or from the state, and sets the two copy boxes
 * from the settings. The position-copy box loads the rows of that remembered sheet into QCopy,
 * where the grid selection picks the rows to copy, and the status bar counts them. On OK, done
 * runs Speichern through messung::Ausfuehren and keeps the dialog open if it fails. On cancel the
 * old number and capture filter come back.
 */
#include "measurement/blattformbaustelle.h"

#include "core/datenmodul.h"
#include "core/erfassregeln.h"
#include "core/inidaten.h"
#include "frame/datumsfeld.h"
#include "frame/dbbgrid.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"
#include "measurement/erfassungformbaustelle.h"
#include "platform/data/datasetmodel.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/inifile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>
#include "platform/data/wallclock.h"

using baustelle::Feld;

namespace {

// Creates a named line edit limited to laenge characters.
QLineEdit* eingabe(QWidget* parent, const QString& name, int laenge) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(laenge);
    return e;
}

// Only this one key is written: nothing else of the settings record reaches the file.
void LetzteBlattNrSpeichern(const QString& nr) {
    // Also set in memory, so the label beside the number shows it the next time the dialog opens.
    IniDaten.LetzteBlattNr = nr;
    // The folder of the settings file is created first, so saving does not fail on a missing
    // directory.
    QDir().mkpath(QFileInfo(IniDateiPfad()).absolutePath());
    text::IniFile ini(IniDateiPfad());
    // Loading first keeps every other key already in the file when it is written back.
    ini.load();
    // A failed set or save only shows a message; nothing is thrown, so the database changes
    // committed before this call stay.
    if (!ini.setValue(QStringLiteral("Control"), QStringLiteral("LetzteBlattNr"), nr) || !ini.save())
        dialogs::error(QStringLiteral("Ini-Datei konnte nicht angelegt werden"));
}

}  // namespace

// The capture window is both the parent and the owner of the state this dialog edits, and the data
// module is taken from it.
TBlattFormBaustelle::TBlattFormBaustelle(TErfassungFormBaustelle& fenster)
    : QDialog(&fenster), m_fenster(fenster), dm(fenster.datenModul()) {
    setObjectName(QStringLiteral("BlattFormBaustelle"));
    setWindowTitle(QStringLiteral("Rovidoz-Blatt"));
    resize(980, 420);
    auto* h = new QHBoxLayout;
    auto* links = new QVBoxLayout;
    auto* form = new QFormLayout;
    auto* nrZeile = new QHBoxLayout;
    // 15 characters, the same limit Speichern applies with left(15).
    nrZeile->addWidget(EditBlattNr = eingabe(this, QStringLiteral("EditBlattNr"), 15), 1);
    nrZeile->addWidget(lbLetzteBlattnr = new QLabel(this));
    lbLetzteBlattnr->setObjectName(QStringLiteral("lbLetzteBlattnr"));
    form->addRow(QStringLiteral("Blatt-Nr.:"), nrZeile);
    EditDatum = new TDatumsfeld(this);
    EditDatum->setObjectName(QStringLiteral("EditDatum"));
    form->addRow(QStringLiteral("Datum:"), EditDatum);
    form->addRow(QStringLiteral("Monteur:"), EditMonteur = eingabe(this, QStringLiteral("EditMonteur"), 30));
    form->addRow(QStringLiteral("Bezeichnung"), EditBlattBez1 = eingabe(this, QStringLiteral("EditBlattBez1"), 50));
    form->addRow(QString(), EditBlattBez2 = eingabe(this, QStringLiteral("EditBlattBez2"), 50));
    links->addLayout(form);
    auto box = [this, links](const QString& name, const QString& text) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        links->addWidget(b);
        return b;
    };
    cbRaumKopie = box(QStringLiteral("cbRaumKopie"), QStringLiteral("Räume in das neue Blatt übertragen ?"));
    cbPositionKopie = box(QStringLiteral("cbPositionKopie"), QStringLiteral("Positionen in das neue Blatt übertragen ?"));
    cbAllePositionen = box(QStringLiteral("cbAllePositionen"), QStringLiteral("Alle Positionen markieren ?"));
    // Shown only while position copying is checked (see cbPositionKopieClick).
    cbAllePositionen->setVisible(false);
    links->addStretch(1);
    auto* knoepfe = new QHBoxLayout;
    // OK goes through OKBtnClick, which accepts only when a sheet number is entered.
    const baustelle::OkAbbrechenKnoepfe ok = baustelle::OkAbbrechen(this, knoepfe, [this] { OKBtnClick(); });
    OKBtn = ok.ok;
    CancelBtn = ok.abbrechen;
    links->addLayout(knoepfe);
    h->addLayout(links);

    DBBGrid1 = new TDBBGrid(this);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    DBBGrid1->setAltColor(QColor(230, 255, 230));
    // Read-only with extended selection: the rows selected here are the rows Speichern copies.
    DBBGrid1->setNurLesen(true);
    DBBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBBGrid1->setSpalten({{QStringLiteral("blattnr"), QStringLiteral("Blattnummer")},
                          {QStringLiteral("posnr"), QStringLiteral("Positionsnr.")},
                          {QStringLiteral("posbez1"), QStringLiteral("Bezeichnung1")},
                          {QStringLiteral("posbez2"), QStringLiteral("Bezeichnung2")}});
    // Shows QCopy, which stays closed and empty unless position copying is checked.
    DBBGrid1->setDataSource(dm->DSQCopy);
    // Columns 0 and 1 (numbers) get 95 px, columns 2 and 3 (descriptions) 190 px.
    for (int c = 0; c < 4; ++c) DBBGrid1->setColumnWidth(c, c < 2 ? 95 : 190);
    h->addWidget(DBBGrid1, 1);

    auto* v = new QVBoxLayout(this);
    v->addLayout(h, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // StatusAnzeigen finds this label by its object name, so the name must not change.
    auto* statusText = new QLabel(StatusBar1);
    statusText->setObjectName(QStringLiteral("StatusText"));
    statusText->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(statusText, 1);
    v->addWidget(StatusBar1);

    // Click handling runs only when a box's state changes.
    connect(cbRaumKopie, &QCheckBox::toggled, this, [this] { messung::Ausfuehren([this] { cbRaumKopieClick(); }); });
    // Because only toggled is used, setChecked in FormShow runs a handler only when the stored
    // setting differs from the box's current state.
    connect(cbPositionKopie, &QCheckBox::toggled, this,
            [this] { messung::Ausfuehren([this] { cbPositionKopieClick(); }); });
    connect(cbAllePositionen, &QCheckBox::toggled, this,
            [this] { messung::Ausfuehren([this] { cbAllePositionenClick(); }); });
    // The grid's selection model can be a different object after a model reset, so the connection
    // is made again each time; UniqueConnection avoids a second connection when the model stays
    // the same.
    auto statusFolgen = [this] {
        if (QItemSelectionModel* m = DBBGrid1->selectionModel())
            connect(m, &QItemSelectionModel::selectionChanged, this, &TBlattFormBaustelle::StatusAnzeigen,
                    Qt::UniqueConnection);
    };
    statusFolgen();
    // A reset drops the selection, so the count is shown again as well.
    connect(DBBGrid1->dataSetModel(), &QAbstractItemModel::modelReset, this, [this, statusFolgen] {
        statusFolgen();
        StatusAnzeigen();
    });
    StatusAnzeigen();
}

void TBlattFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, such as restoring a minimized window, do not reset the fields; only
    // a show requested by the program does.
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

void TBlattFormBaustelle::FormShow() {
    TErfassZustand& z = m_fenster.Zustand_;
    // The sheet current at opening; for a new sheet the capture grid is filtered on an empty
    // number, so m_filterNr is empty to match it.
    AlteBlattNr = z.AktBlattnr;
    m_filterNr = NeuesBlatt ? QString() : AlteBlattNr;
    lbLetzteBlattnr->setText(IniDaten.LetzteBlattNr);
    EditBlattNr->setFocus();
    if (NeuesBlatt) {
        // Called directly because setChecked below fires toggled only on a change; it runs while
        // AlteBlattNr still holds the old sheet, so the copy grid offers that sheet's rows.
        cbPositionKopieClick();
        EditBlattNr->clear();
        // Both branches start with today's date, not the date stored in the state.
        EditDatum->setDate(data::today());
        EditMonteur->setText(z.AktMonteur);
        EditBlattBez1->clear();
        EditBlattBez2->clear();
        z.AktBlattnr.clear();
        // The rows without sheet number: the capture grid is empty meanwhile.
        TErfassRegeln::BlattFiltern(*dm->TabErfass, z.AktBlattnr);
    } else {
        EditBlattNr->setText(z.AktBlattnr);
        EditDatum->setDate(data::today());
        EditMonteur->setText(z.AktMonteur);
        EditBlattBez1->setText(z.AktBlattbez1);
        EditBlattBez2->setText(z.AktBlattbez2);
    }
    cbRaumKopie->setChecked(IniDaten.RaumKopie);
    cbPositionKopie->setChecked(IniDaten.PositionsKopie);
    StatusAnzeigen();
}

void TBlattFormBaustelle::cbRaumKopieClick() {
    // Unchecking empties the room slots of the state; checking again does not bring them back.
    if (!cbRaumKopie->isChecked()) m_fenster.Zustand_.RaeumeLeeren();
    m_fenster.RaumspaltenBeschriften();
}

void TBlattFormBaustelle::cbPositionKopieClick() {
    data::QueryDataSet* q = dm->QCopy;
    cbAllePositionen->setVisible(cbPositionKopie->isChecked());
    // Closed in both cases, so with copying off the grid is empty and Speichern finds no selected
    // rows.
    q->close();
    if (cbPositionKopie->isChecked()) {
        // The rows of the sheet current when the dialog opened; an empty number
        // matches rows stored without one as well.
        q->setSql(AlteBlattNr.isEmpty()
                      ? QStringLiteral("select * from erfass where (kommnr = :kommnr) and (blattnr is null or blattnr = '') "
                                       "order by lfdnr")
                      : QStringLiteral("select * from erfass where (kommnr = :kommnr) and (blattnr = :blattnr) order by lfdnr"));
        q->setParam(QStringLiteral("kommnr"), m_fenster.Zustand_.AktKommnr);
        // The null-or-empty query has no :blattnr, so the parameter is bound only for a non-empty
        // number.
        if (!AlteBlattNr.isEmpty()) q->setParam(QStringLiteral("blattnr"), AlteBlattNr);
        q->open();
    }
    StatusAnzeigen();
}

void TBlattFormBaustelle::cbAllePositionenClick() {
    AlleZeilenMarkieren(DBBGrid1, cbAllePositionen->isChecked());
    StatusAnzeigen();
}

void TBlattFormBaustelle::StatusAnzeigen() {
    // Counts whole selected rows; with no selection model the count is 0.
    const int n = DBBGrid1->selectionModel() ? int(DBBGrid1->selectionModel()->selectedRows().size()) : 0;
    if (auto* l = StatusBar1->findChild<QLabel*>(QStringLiteral("StatusText")))
        l->setText(QString::number(n) + QStringLiteral(" Positionen ausgewählt."));
}

void TBlattFormBaustelle::OKBtnClick() {
    // Only emptiness is checked here; the number clash and the row limit are checked in Speichern
    // after accept.
    if (EditBlattNr->text().isEmpty()) {
        dialogs::information(QStringLiteral("Bitte Blattnummer eingeben!"));
        return;
    }
    // Accepting leads to done(Accepted), where the save happens.
    accept();
}

void TBlattFormBaustelle::done(int result) {
    TErfassZustand& z = m_fenster.Zustand_;
    if (result == QDialog::Accepted) {
        // A failure leaves the database and the dialog as they were.
        if (!messung::Ausfuehren([this] { Speichern(); })) return;
    } else {
        // Restoring the old number and filtering again brings back the rows the capture grid
        // showed before FormShow blanked it for a new sheet.
        z.AktBlattnr = AlteBlattNr;
        messung::Ausfuehren([this, &z] { TErfassRegeln::BlattFiltern(*dm->TabErfass, z.AktBlattnr); });
    }
    // Reached on cancel and after a successful save; a failed save has already returned above.
    QDialog::done(result);
}

void TBlattFormBaustelle::Speichern() {
    TErfassZustand& z = m_fenster.Zustand_;
    TErfassRegeln& regeln = dm->ErfassRegeln();
    // Cut to 15 characters, the same as the edit's maximum length.
    const QString neu = EditBlattNr->text().left(15);

    // A sheet renamed onto another sheet's number would merge them for good.
    if (!NeuesBlatt && neu != m_filterNr && regeln.ZeilenImBlatt(z.AktKommnr, neu) > 0) {
        // Throwing data::Abort ends the save before the state or the database is touched, and done
        // then leaves the dialog open.
        dialogs::information(kNummerVergeben.arg(neu));
        throw data::Abort();
    }
    // The chosen rows to copy, in the order of the grid.
    QList<int> kopie;
    if (cbPositionKopie->isChecked() && DBBGrid1->selectionModel()) {
        for (const QModelIndex& i : DBBGrid1->selectionModel()->selectedRows()) kopie << i.row();
        // selectedRows follows the order of selection, so the row numbers are sorted ascending.
        std::sort(kopie.begin(), kopie.end());
    }
    if (!kopie.isEmpty()) {
        // Counts the rows of the sheet shown at opening plus, for a different target number, the
        // rows already under it: 30 old rows, 0 under the new number and 4 chosen give 34, which
        // must not exceed kMaxZeilen.
        int zeilen = regeln.ZeilenImBlatt(z.AktKommnr, m_filterNr);
        if (neu != m_filterNr) zeilen += regeln.ZeilenImBlatt(z.AktKommnr, neu);
        if (zeilen + kopie.size() > TErfassRegeln::kMaxZeilen) {
            dialogs::information(TErfassRegeln::kBlattVoll);
            throw data::Abort();
        }
    }

    // Snapshot of the whole state, restored if anything below fails.
    const TErfassZustand vorher = z;
    z.AktBlattnr = neu;
    z.AktDatum = data::wallClock(EditDatum->date());
    z.AktMonteur = EditMonteur->text();
    z.AktBlattbez1 = EditBlattBez1->text();
    z.AktBlattbez2 = EditBlattBez2->text();
    // Kuerzen runs before anything is written, so the header rewrite and the inserts use its
    // result.
    z.Kuerzen();

    data::TableDataSet* t = dm->TabErfass;
    data::Connection& c = dm->Verbindung();
    try {
        t->checkBrowseMode();
        data::Transaction tx(c);
        // Given m_filterNr, the number the grid showed, not the new number already placed in the
        // state.
        m_fenster.BlattkopfSchreiben(m_filterNr);
        // Every copied row gets the same bearbeitet value: today at midnight.
        const QDateTime heute = data::todayMidnight();
        // 8 header columns, then 6 copied position columns, 20 room columns and uebergeben: 35
        // columns and 35 placeholders.
        QStringList spalten{QStringLiteral("kommnr"), QStringLiteral("blattnr"), QStringLiteral("blattbez1"),
                            QStringLiteral("blattbez2"), QStringLiteral("datum"), QStringLiteral("bearbeitet"),
                            QStringLiteral("bemerkung"), QStringLiteral("monteur")};
        const QStringList kopiert{QStringLiteral("lfdposnr"), QStringLiteral("posnr"), QStringLiteral("posbez1"),
                                  QStringLiteral("posbez2"), QStringLiteral("einheit"), QStringLiteral("matbez")};
        QStringList raeume;
        // Ten room fields followed by ten room-description fields, named through Feld.
        for (int k = 1; k <= 10; ++k) raeume << Feld("raum", k);
        for (int k = 1; k <= 10; ++k) raeume << Feld("raumbez", k);
        spalten << kopiert << raeume << QStringLiteral("uebergeben");
        QStringList marken;
        for (int i = 0; i < spalten.size(); ++i) marken << QStringLiteral("?");
        // The running number is left to the engine.
        const QString sql = QStringLiteral("insert into erfass (%1) values (%2)")
                                .arg(spalten.join(QStringLiteral(", ")), marken.join(QStringLiteral(", ")));
        data::QueryDataSet* q = dm->QCopy;
        for (int zeile : std::as_const(kopie)) {
            // Values in the same order as spalten; an invalid date goes in as null, and bemerkung
            // as an empty string.
            QVariantList werte{z.AktKommnr, z.AktBlattnr, z.AktBlattbez1, z.AktBlattbez2,
                               z.AktDatum.isValid() ? QVariant(z.AktDatum) : QVariant(), heute, QString(), z.AktMonteur};
            // The grid row number is used directly as the QCopy record index, so the grid and
            // QCopy must list the rows in the same order.
            for (const QString& f : kopiert + raeume) werte << q->valueAt(zeile, q->fieldByName(f).index());
            // A copied row always starts as not transferred, whatever the source row had.
            werte << false;
            c.execCached(sql, werte).finish();  // prepared once for all rows
        }
        tx.commit();
    } catch (...) {
        // On any failure the state goes back to the snapshot, the capture table is read again, and
        // the exception goes on to done.
        z = vorher;
        t->refresh();
        throw;
    }
    TErfassRegeln::BlattFiltern(*t, z.AktBlattnr);  // reloads the rows
    // Runs only after the commit and the reload, so a settings-file error never undoes the saved
    // sheet.
    LetzteBlattNrSpeichern(z.AktBlattnr);
}
