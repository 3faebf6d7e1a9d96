/*
 * Shows the project's site sheets as a tree. Top-level nodes come from the sheet numbers in
 * QErfass, and child nodes from the erfass rows of the current project. Laden rebuilds the tree
 * with m_laden set, so the selection changes it causes leave QErfass alone. After that, moving to
 * a top-level node moves QErfass to that sheet. Del is caught by the event filter and runs
 * DCInfoGrid1ConfirmDelete. That deletes the sheet's rows in one transaction, reopens QErfass,
 * resets or reloads the capture window if the current sheet went, and rebuilds the tree.
 */
#include "measurement/treeformbaustelle.h"

#include "core/datenmodul.h"
#include "core/erfassregeln.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"
#include "measurement/erfassungformbaustelle.h"
#include "platform/dialogs/dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Set only on top-level nodes; child rows carry no sheet number, and both blattWaehlen and the
// delete skip nodes that have a parent.
constexpr int BlattRolle = Qt::UserRole + 1;  // the sheet number of a sheet node
}

TTreeFormBaustelle::TTreeFormBaustelle(TErfassungFormBaustelle& fenster)
    : QDialog(&fenster), m_fenster(fenster), dm(fenster.datenModul()) {
    setObjectName(QStringLiteral("TreeFormBaustelle"));
    setWindowTitle(QStringLiteral("Ravezuzblatt-Übersicht"));
    resize(640, 440);
    auto* v = new QVBoxLayout(this);
    DCInfoGrid1 = new QTreeWidget(this);
    DCInfoGrid1->setObjectName(QStringLiteral("DCInfoGrid1"));
    DCInfoGrid1->setHeaderLabels({QStringLiteral("Blattnummer"), QStringLiteral("Bezeichnung 1"),
                                  QStringLiteral("Bezeichnung 2")});
    DCInfoGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ZeilenhoeheAnpassen(DCInfoGrid1);
    DCInfoGrid1->header()->setSectionResizeMode(QHeaderView::Interactive);
    DCInfoGrid1->setColumnWidth(0, 200);
    DCInfoGrid1->setColumnWidth(1, 200);
    // The filter sees key presses before the tree handles them.
    DCInfoGrid1->installEventFilter(this);
    v->addWidget(DCInfoGrid1, 1);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    h->addWidget(BtnOK);
    v->addLayout(h);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    // A double click acts like OK and accepts the dialog.
    connect(DCInfoGrid1, &QTreeWidget::itemDoubleClicked, this, [this] { BtnOK->click(); });
    connect(DCInfoGrid1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Changes made while Laden runs are ignored; other selection changes move QErfass inside
        // Ausfuehren.
        if (!m_laden) messung::Ausfuehren([this, item] { blattWaehlen(item); });
    });
}

void TTreeFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    messung::Ausfuehren([this] { Laden(); });
    DCInfoGrid1->setFocus();
}

void TTreeFormBaustelle::Laden() {
    m_laden = true;
    DCInfoGrid1->clear();
    data::QueryDataSet* q = dm->QErfass;
    // QErfass is opened on demand; the sheet nodes come from its rows, not from a query of their
    // own.
    if (!q->isActive()) q->open();
    const QString kommnr = m_fenster.Zustand_.AktKommnr;
    QFont fett = DCInfoGrid1->font();
    fett.setBold(true);
    QHash<QString, QTreeWidgetItem*> blaetter;
    QTreeWidgetItem* aktuell = nullptr;
    const int nr = q->fieldByName(QStringLiteral("blattnr")).index();
    const int b1 = q->fieldByName(QStringLiteral("blattbez1")).index();
    const int b2 = q->fieldByName(QStringLiteral("blattbez2")).index();
    for (int i = 0; i < q->recordCount(); ++i) {
        const QString blattnr = q->valueAt(i, nr).toString();
        // Only the first row of each sheet number makes a node and supplies the shown
        // descriptions: rows with blattnr 1, 1, 2 give two nodes.
        if (blaetter.contains(blattnr)) continue;  // "" and NULL are one sheet
        auto* item = new QTreeWidgetItem(DCInfoGrid1, {blattnr, q->valueAt(i, b1).toString(), q->valueAt(i, b2).toString()});
        item->setData(0, BlattRolle, blattnr);
        for (int c = 0; c < 3; ++c) item->setFont(c, fett);
        blaetter.insert(blattnr, item);
        // The node of the capture window's current sheet is kept so it can be selected once the
        // tree is built.
        if (blattnr == m_fenster.Zustand_.AktBlattnr && !aktuell) aktuell = item;
    }
    QSqlQuery zeilen = dm->Verbindung().exec(
        QStringLiteral("select blattnr, posnr, posbez1 from erfass where kommnr = ? order by blattnr, lfdnr"), {kommnr});
    while (zeilen.next())
        if (QTreeWidgetItem* blatt = blaetter.value(zeilen.value(0).toString())) {
            // The child text joins position number and position text, e.g. posnr 12 and posbez1
            // "A" give "12;A".
            auto* z = new QTreeWidgetItem(blatt, {zeilen.value(1).toString() + QLatin1Char(';') + zeilen.value(2).toString()});
            z->setFirstColumnSpanned(true);
        }
    zeilen.finish();
    // Selected while m_laden is still set, so QErfass does not move.
    if (aktuell) DCInfoGrid1->setCurrentItem(aktuell);
    m_laden = false;
}

void TTreeFormBaustelle::blattWaehlen(QTreeWidgetItem* item) {
    // A null item or a row node does not move QErfass.
    if (!item || item->parent()) return;
    const QString blattnr = item->data(0, BlattRolle).toString();
    data::QueryDataSet* q = dm->QErfass;
    const int nr = q->fieldByName(QStringLiteral("blattnr")).index();
    for (int i = 0; i < q->recordCount(); ++i)
        if (q->valueAt(i, nr).toString() == blattnr) {
            if (i != q->recNo()) q->setRecNo(i);  // its rule filters the rows to the sheet
            return;
        }
}

bool TTreeFormBaustelle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DCInfoGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        messung::Ausfuehren([this] { DCInfoGrid1ConfirmDelete(); });
        return true;  // the tree never deletes by itself
    }
    return QDialog::eventFilter(watched, event);
}

void TTreeFormBaustelle::DCInfoGrid1ConfirmDelete() {
    QTreeWidgetItem* item = DCInfoGrid1->currentItem();
    // Only top-level sheet nodes can be deleted; a row node or no selection returns before the
    // question.
    if (!item || item->parent()) return;
    if (!dialogs::question(QStringLiteral("Datensatz löschen ?"))) return;
    const QString blattnr = item->data(0, BlattRolle).toString();
    TErfassZustand& z = m_fenster.Zustand_;
    data::TableDataSet* t = dm->TabErfass;
    t->checkBrowseMode();
    {
        data::Transaction tx(dm->Verbindung());
        const NummerBedingung b = NummerGleich(QStringLiteral("blattnr"), blattnr);
        dm->Verbindung().exec(QStringLiteral("delete from erfass where kommnr = ? and %1").arg(b.sql),
                              QVariantList{z.AktKommnr} + b.werte);
        tx.commit();
    }
    data::QueryDataSet* q = dm->QErfass;
    q->close();
    q->open();  // on the first remaining sheet: its rule filters the rows to it
    if (blattnr == z.AktBlattnr) {
        // The window goes on with the first remaining sheet, or with none.
        if (q->isEmpty()) {
            // With no sheet left, the state returns to its defaults except AktKommnr and
            // AktMonteur, and TabErfass is filtered by an empty sheet number.
            const TErfassZustand alt = z;
            z = TErfassZustand();
            z.AktKommnr = alt.AktKommnr;
            z.AktMonteur = alt.AktMonteur;
            TErfassRegeln::BlattFiltern(*t, QString());
        } else {
            // Otherwise the header of the sheet QErfass now stands on is loaded into the window.
            m_fenster.BlattkopfLaden();
        }
        m_fenster.KopfAnzeigen();
        m_fenster.RaumspaltenBeschriften();
    } else {
        // Back on the sheet being captured.
        const int nr = q->fieldByName(QStringLiteral("blattnr")).index();
        // If the current sheet is not found, QErfass stays on the first sheet.
        for (int i = 0; i < q->recordCount(); ++i)
            if (q->valueAt(i, nr).toString() == z.AktBlattnr) {
                if (i != q->recNo()) q->setRecNo(i);
                break;
            }
    }
    t->refresh();
    // Rebuilds the tree; the deleted sheet's node and its rows disappear.
    Laden();
}
