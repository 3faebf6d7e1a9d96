/*
 * Edits the ten room slots of the current site sheet in a 10×2 table. Each program-triggered show
 * fills the table from the capture window's state (AktRaum, AktRaumbez). The picker, reached by
 * the button, the context action or F2, copies the chosen room into the current row. Accepting
 * runs Speichern inside messung::Ausfuehren: the table goes back into the state, Kuerzen is
 * applied, and every row of the sheet is updated in one transaction. If Ausfuehren reports
 * failure, the dialog stays open.
 */
#include "measurement/raumformbaustelle.h"

#include "core/datenmodul.h"
#include "core/erfassregeln.h"
#include "measurement/ausfuehren.h"
#include "measurement/erfassungformbaustelle.h"
#include "measurement/formraumauswahl.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include "platform/data/wallclock.h"

using baustelle::Feld;

TRaumFormBaustelle::TRaumFormBaustelle(TErfassungFormBaustelle& fenster)
    : QDialog(&fenster), m_fenster(fenster), dm(fenster.datenModul()) {
    setObjectName(QStringLiteral("RaumFormBaustelle"));
    setWindowTitle(QStringLiteral("Räume erfassen"));
    resize(560, 420);
    auto* v = new QVBoxLayout(this);
    // Ten rows, one per value column; FormShow and Speichern map row r to index r of AktRaum and
    // AktRaumbez, so both lists need at least ten entries.
    StringGrid1 = new QTableWidget(10, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Raum-Nr."), QStringLiteral("Raum-Bezeichnung")});
    QStringList zeilen;
    for (int n = 1; n <= 10; ++n) zeilen << QStringLiteral("%1: Raum").arg(n);
    StringGrid1->setVerticalHeaderLabels(zeilen);
    StringGrid1->setColumnWidth(0, 120);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* auswahl = new QAction(QStringLiteral("Raum auswählen"), StringGrid1);
    auswahl->setObjectName(QStringLiteral("Raumauswhlen1"));
    StringGrid1->addAction(auswahl);
    v->addWidget(StringGrid1, 1);
    auto* h = new QHBoxLayout;
    auto* suche = new QPushButton(QStringLiteral("Raumauswahl (F2)"), this);
    suche->setObjectName(QStringLiteral("BtnRaumSuche"));
    suche->setAutoDefault(false);
    h->addWidget(suche);
    baustelle::OkAbbrechen(this, h);
    v->addLayout(h);
    // The button and the menu action run the picker inside messung::Ausfuehren; the F2 shortcut
    // calls it directly.
    auto waehlen = [this] { messung::Ausfuehren([this] { Raumauswhlen1Click(); }); };
    connect(suche, &QPushButton::clicked, this, waehlen);
    connect(auswahl, &QAction::triggered, this, waehlen);
    messung::FensterTaste(this, Qt::Key_F2, [this] { Raumauswhlen1Click(); });
}

void TRaumFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows caused by the program reload the table; spontaneous shows from the window system,
    // such as restoring a minimized window, keep the user's unsaved edits.
    if (!event->spontaneous()) FormShow();
}

void TRaumFormBaustelle::FormShow() {
    const TErfassZustand& z = m_fenster.Zustand_;
    for (int n = 1; n <= 10; ++n) {
        // Each fill creates new items; setItem replaces the ones from an earlier show.
        StringGrid1->setItem(n - 1, 0, new QTableWidgetItem(z.AktRaum.at(n - 1)));
        StringGrid1->setItem(n - 1, 1, new QTableWidgetItem(z.AktRaumbez.at(n - 1)));
    }
    StringGrid1->setCurrentCell(0, 0);
    StringGrid1->setFocus();
}

void TRaumFormBaustelle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Esc asks whether to save: yes goes through accept, hence done and Speichern; no rejects
        // and drops the table edits.
        if (dialogs::question(QStringLiteral("Eingaben speichern ?"))) accept();
        else reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRaumFormBaustelle::Raumauswhlen1Click() {
    TFormRaumauswahl picker(dm, this);
    // The room table is re-linked to the project before the picker opens, because another window
    // may have left it in a different relation.
    dm->Rel_TabRaum_TabProjekt();  // the project's rooms, whatever link another window left
    DialogZeigen(picker);
    // Nothing is copied when the picker closed without taking a room or when there are no rooms;
    // otherwise the current TabRaum record is the chosen one.
    if (!picker.RaumUebernommen || dm->TabRaum->isEmpty()) return;
    // With no current cell, currentRow is -1 and qMax sends the room to the first row.
    const int zeile = qMax(0, StringGrid1->currentRow());
    StringGrid1->setItem(zeile, 0, new QTableWidgetItem(dm->TabRaum->fieldByName(QStringLiteral("raumnr")).asString()));
    StringGrid1->setItem(zeile, 1,
                         new QTableWidgetItem(dm->TabRaum->fieldByName(QStringLiteral("bezeichnung1")).asString()));
}

void TRaumFormBaustelle::done(int result) {
    // Only an accepted close saves, and a failed save returns before QDialog::done, keeping the
    // dialog and its input.
    if (result == QDialog::Accepted && !messung::Ausfuehren([this] { Speichern(); })) return;
    QDialog::done(result);
}

void TRaumFormBaustelle::Speichern() {
    TErfassZustand& z = m_fenster.Zustand_;
    // Full copy of the state, so a failed update can put every field back.
    const TErfassZustand vorher = z;
    auto zelle = [this](int zeile, int spalte) {
        const QTableWidgetItem* i = StringGrid1->item(zeile, spalte);
        // A cell that was never filled has no item and counts as empty.
        return i ? i->text() : QString();
    };
    for (int n = 1; n <= 10; ++n) {
        z.AktRaum[n - 1] = zelle(n - 1, 0);
        z.AktRaumbez[n - 1] = zelle(n - 1, 1);
    }
    z.Kuerzen();
    // Every row of the current sheet, in one statement: the values stay in
    // their columns, now under the new rooms.
    data::TableDataSet* t = dm->TabErfass;
    try {
        t->checkBrowseMode();
        QStringList setzen;
        QVariantList werte;
        for (int k = 1; k <= 10; ++k) {
            // Feld builds the column name of slot k; ten slots give twenty assignments, and the
            // values follow in the same order: twenty slot values, today's date for bearbeitet,
            // kommnr, then the sheet condition's values.
            setzen << Feld("raum", k) + QStringLiteral(" = ?") << Feld("raumbez", k) + QStringLiteral(" = ?");
            werte << z.AktRaum.at(k - 1) << z.AktRaumbez.at(k - 1);
        }
        // The sheet condition's SQL becomes %2, and its values are appended last to match the
        // placeholder order.
        const NummerBedingung b = NummerGleich(QStringLiteral("blattnr"), z.AktBlattnr);
        werte << data::todayMidnight() << z.AktKommnr;
        data::Transaction tx(dm->Verbindung());
        dm->Verbindung().exec(QStringLiteral("update erfass set %1, bearbeitet = ? where kommnr = ? and %2")
                                  .arg(setzen.join(QStringLiteral(", ")), b.sql),
                              werte + b.werte);
        tx.commit();
    } catch (...) {
        // On any failure the state is restored and the table reloaded before the exception is
        // passed on to the caller.
        z = vorher;
        t->refresh();
        throw;
    }
    t->refresh();  // back on the same row, by its key
    // The capture window's column headers are relabelled from the new state only after a
    // successful update.
    m_fenster.RaumspaltenBeschriften();
}
