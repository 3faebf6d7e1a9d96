/*
 * Transfer window over all capture rows of the current project. Its first program-driven showing
 * clears the sheet, position and room relations of the data module. It then ties sheets to the
 * project and positions to the sheet, and removes the capture table's filter. Closing restores the
 * project list links and ties positions to the project again. m_gezeigt pairs these two steps so
 * each runs once per opening. Clicking a row lists its fields by name and value in a side table.
 * The three buttons forward to TBaustellenUebernahme, which asks for a supplement assignment
 * through NachtragZuordnen.
 */
#include "measurement/copyformbaustelle.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "measurement/ausfuehren.h"
#include "measurement/nachtragformbaustelle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

TCopyFormBaustelle::TCopyFormBaustelle(QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent), Uebernahme(datenModul), dm(datenModul) {
    setObjectName(QStringLiteral("CopyFormBaustelle"));
    setWindowTitle(QStringLiteral("Baustellenblatt übernehmen"));
    setSizeGripEnabled(true);
    resize(1060, 560);
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* erfassung = new QGroupBox(QStringLiteral(" Erfassung "), this);
    auto* ev = new QVBoxLayout(erfassung);
    DBBGrid1 = new TDBBGrid(erfassung);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    DBBGrid1->setAltColor(QColor(236, 255, 236));
    DBBGrid1->setNurLesen(true);
    DBBGrid1->setSpalten({{QStringLiteral("blattnr"), QStringLiteral("Blattnr.")},
                          {QStringLiteral("blattbez1"), QStringLiteral("Blatt.Bez.")},
                          {QStringLiteral("datum"), QStringLiteral("Datum")},
                          {QStringLiteral("posnr"), QStringLiteral("Pos.-Nr.")},
                          {QStringLiteral("posbez1"), QStringLiteral("Pos. Bez.")},
                          {QStringLiteral("uebergeben"), QStringLiteral("U")}});
    DBBGrid1->setDataSource(dm->DSErfass);
    DBBGrid1->setColumnWidth(0, 80);
    DBBGrid1->setColumnWidth(1, 140);
    DBBGrid1->setColumnWidth(2, 90);
    DBBGrid1->setColumnWidth(3, 80);
    DBBGrid1->setColumnWidth(4, 180);
    DBBGrid1->setColumnWidth(5, 30);
    ev->addWidget(DBBGrid1);
    h->addWidget(erfassung, 5);
    auto* einzeln = new QGroupBox(QStringLiteral(" Einzelner Datensatz "), this);
    auto* zv = new QVBoxLayout(einzeln);
    // One row per field from lfdnr to wert10; the transfer flag is not listed.
    StringGrid1 = new QTableWidget(45, 2, einzeln);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Feld"), QStringLiteral("Inhalt")});
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setColumnWidth(0, 100);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    zv->addWidget(StringGrid1);
    h->addWidget(einzeln, 2);
    v->addLayout(h, 1);

    auto* k = new QHBoxLayout;
    // Each button runs its handler inside messung::Ausfuehren; autoDefault is off so Enter does
    // not set off a transfer.
    auto knopf = [this, k](const QString& name, const QString& text, void (TCopyFormBaustelle::*f)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        k->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f] { messung::Ausfuehren([&] { (this->*f)(); }); });
    };
    knopf(QStringLiteral("ButtonEinzeln"), QStringLiteral("Einzeln (ohne Kz.)"), &TCopyFormBaustelle::ButtonEinzelnClick);
    knopf(QStringLiteral("ButtonEinzelKz"), QStringLiteral("Einzeln (mit Kz.)"), &TCopyFormBaustelle::ButtonEinzelKzClick);
    knopf(QStringLiteral("ButtonAlle"), QStringLiteral("Alle (mit Kz.)"), &TCopyFormBaustelle::ButtonAlleClick);
    k->addStretch(1);
    auto* ende = new QPushButton(QStringLiteral("Beenden"), this);
    ende->setObjectName(QStringLiteral("ButtonEnde"));
    ende->setAutoDefault(false);
    k->addWidget(ende);
    v->addLayout(k);
    // Beenden accepts, and done then runs FormClose.
    connect(ende, &QPushButton::clicked, this, &QDialog::accept);
    // The handler reads the current record of TabErfass, not the clicked index, so it relies on
    // the click having moved that record.
    connect(DBBGrid1, &QAbstractItemView::clicked, this, [this] { DBBGrid1CellClick(); });

    // Opens the supplement dialog with ZuordnungsModus 0 through DialogZeigen and reports true
    // only when it is accepted.
    Uebernahme.NachtragZuordnen = [this] {
        TNachtragFormBaustelle d(dm, this);
        d.ZuordnungsModus = 0;
        return DialogZeigen(d) == QDialog::Accepted;
    };
}

void TCopyFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_gezeigt keeps a second program-driven show before closing from building the relations
    // again.
    if (!event->spontaneous() && !m_gezeigt) messung::Ausfuehren([this] { FormShow(); });
}

void TCopyFormBaustelle::FormShow() {
    m_gezeigt = true;
    // All three relations are cleared, but only the sheet and position relations are built again,
    // so TabRaum stays without one while the window is open.
    dm->Clear_Rel_TabBlatt();
    dm->Clear_Rel_TabRavezuzPos();
    dm->Clear_Rel_TabRaum();
    dm->Rel_TabBlatt_TabProjekt();
    dm->Rel_TabRavezuzPos_TabBlatt();
    // Every row of the project, whatever filter the capture window left.
    dm->TabErfass->setFiltered(false);
}

void TCopyFormBaustelle::done(int result) {
    // Only when FormShow ran, so a window closed without ever being shown leaves the relations
    // alone.
    if (m_gezeigt) messung::Ausfuehren([this] { FormClose(); });
    QDialog::done(result);
}

void TCopyFormBaustelle::FormClose() {
    m_gezeigt = false;
    dm->ProjektlistenVerknuepfen();
    // The main window's supplements tab shows the whole project again.
    dm->Clear_Rel_TabRavezuzPos();
    dm->Rel_TabRavezuzPos_TabProjekt();
}

void TCopyFormBaustelle::DBBGrid1CellClick() {
    StringGrid1->clearContents();
    const data::DataSet& t = *dm->TabErfass;
    // With no rows the side table stays empty after clearing.
    if (t.isEmpty()) return;
    // Stops at the smaller of the 45 table rows and the field count, so only the first 45 fields
    // in field order appear.
    for (int i = 0; i < StringGrid1->rowCount() && i < t.fieldCount(); ++i) {
        const data::Field& f = t.field(i);
        StringGrid1->setItem(i, 0, new QTableWidgetItem(f.fieldName()));
        StringGrid1->setItem(i, 1, new QTableWidgetItem(f.asString()));
    }
}

// The three commands forward to TBaustellenUebernahme, which works on the data module passed to
// the constructor.
void TCopyFormBaustelle::ButtonEinzelnClick() { Uebernahme.EinzelnOhneKz(); }
void TCopyFormBaustelle::ButtonEinzelKzClick() { Uebernahme.EinzelnMitKz(); }
void TCopyFormBaustelle::ButtonAlleClick() { Uebernahme.Alle(); }
