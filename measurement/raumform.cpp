/*
 * Builds the room editor on the data module's room source: a number header, a description panel
 * and a grid all bound to the same source, then handed to the record-editor base through
 * einrichten. The global RaumForm points at the live instance. Closing the window refreshes the
 * room query, so views that read rooms through it see the edits.
 */
#include "measurement/raumform.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/ausfuehren.h"
#include "measurement/gridspalten.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TRaumForm* RaumForm = nullptr;

TRaumForm::TRaumForm(QWidget* parent, TDatenModul* datenModul) : TDatensatzEditor(Art::Navigator, parent, datenModul) {
    setObjectName(QStringLiteral("RaumForm"));
    setWindowTitle(QStringLiteral("Räume"));
    TRavezuzForm::HilfeKontextSetzen(this, 1120);
    resize(480, 400);
    browseHinweise(QStringLiteral("Bearbeiten und Löschen"), QStringLiteral("Neuanlegen"),
                   QStringLiteral(" Raum-Verwaltung beenden"));
    data::DataSource* q = dm->DSRaum;

    QWidget* kopf = nummernKopf(QStringLiteral("Raumnr."), "DBEdit1", QStringLiteral("raumnr"), q, &DBEdit1);
    inhaltHinzufuegen(kopf);

    inhaltHinzufuegen(bezeichnungsPanel(q, &DBEdit3, &DBEdit4, 1)->parentWidget());

    DBGridRaum = new TDBBGrid(this);
    DBGridRaum->setObjectName(QStringLiteral("DBGridRaum"));
    DBGridRaum->setEasyRead(false);  // a plain grid
    DBGridRaum->setDataSource(q);
    messung::SpaltenEinrichten(DBGridRaum, {{QStringLiteral("raumnr"), QStringLiteral("Raumnr."), 85},
                                            {QStringLiteral("bezeichnung1"), QStringLiteral("Bezeichnung"), 240}});
    inhaltHinzufuegen(DBGridRaum, 1);
    // A double click starts editing only while browsing; in any other state it is ignored, so an
    // edit in progress is not restarted.
    connect(DBGridRaum, &QAbstractItemView::doubleClicked, this, [this] {
        if (zustand() == Zustand::Blaettern) SpeedButtonBearbeitenClick();
    });

    setTabOrder(DBEdit1, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);
    einrichten(q, DBGridRaum, {DBEdit1, DBEdit3, DBEdit4}, DBEdit1);
    RaumForm = this;
}

TRaumForm::~TRaumForm() {
    // The global is cleared only if it still points here, so an instance created later is not
    // unregistered.
    if (RaumForm == this) RaumForm = nullptr;
}

void TRaumForm::done(int result) {
    // The room descriptions of the measurement positions follow the changes.
    messung::Ausfuehren([this] {
        // The refresh runs inside messung::Ausfuehren and only when the query is open; the base
        // done below runs in either case.
        if (dm->QRaum->isActive()) dm->QRaum->refresh();
    });
    TDatensatzEditor::done(result);
}
