/*
 * Shows the measurement positions of TabRavezuzPos as a tree in a dialog. BaumAufbauen walks the
 * positions from first to last. For each one it takes the path of texts that GetFieldList builds
 * from the data module's current rows and hands it, with the row's bookmark, to BaumPfadEinfuegen.
 * It then sorts every level with a German collator. Making a node with valid KnotenDatenRolle data
 * current moves TabRavezuzPos to its bookmark, and double click, activation or Enter on such a
 * node closes the dialog. The tree is rebuilt on every show the program requests.
 */
#include "measurement/explorerform.h"

#include "core/datenmodul.h"
#include "frame/ravezuzform.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"
#include "platform/data/tabledataset.h"
#include "platform/text/numberformat.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Help context handed to HilfeKontextSetzen in the constructor.
constexpr int kHilfeKontext = 1260;

// Gives an empty string when the dataset is null, inactive or empty, or has no field of that name,
// so a path text never fails on a missing table or column.
QString feld(data::DataSet* ds, const char* name) {
    if (!ds || !ds->isActive() || ds->isEmpty()) return QString();
    const data::Field* f = ds->findField(QLatin1String(name));
    return f ? f->asString() : QString();
}

// A measurement position remembered in a leaf: its key and its row.
QVariant lesezeichen(const data::Bookmark& b) {
    // Stored as a map inside a QVariant so it can travel as node data; the overload below reads
    // the same two keys back.
    return QVariantMap{{QStringLiteral("key"), b.key}, {QStringLiteral("row"), b.row}};
}

// An invalid variant (a node without a bookmark) gives nullopt; missing keys fall back to an empty
// key list and row 0 through QVariant's conversions.
std::optional<data::Bookmark> lesezeichen(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    const QVariantMap m = v.toMap();
    return data::Bookmark{m.value(QStringLiteral("key")).toList(), m.value(QStringLiteral("row")).toInt()};
}

// Sorts the nodes under `eltern` (the top level when null) and every level
// below them alphabetically as a German reader expects: case and umlauts do
// not put a text apart from its letters ("abstellraum", "Ärztezimmer", "Zimmer").
void deutschSortieren(QTreeWidget* baum, QTreeWidgetItem* eltern, const QCollator& collator) {
    QList<QTreeWidgetItem*> knoten;
    if (eltern) {
        // takeChildren detaches the nodes so they can be put back in sorted order.
        knoten = eltern->takeChildren();
    } else {
        while (baum->topLevelItemCount() > 0) knoten << baum->takeTopLevelItem(0);
    }
    // The sort is stable, so nodes whose texts compare equal keep the order in which they were
    // inserted.
    std::stable_sort(knoten.begin(), knoten.end(), [&collator](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return collator.compare(a->text(0), b->text(0)) < 0;
    });
    if (eltern) eltern->addChildren(knoten);
    else baum->addTopLevelItems(knoten);
    // Recurses only after reinsertion, so every subtree is sorted too.
    for (QTreeWidgetItem* k : std::as_const(knoten)) deutschSortieren(baum, k, collator);
}

}  // namespace

TExplorerForm::TExplorerForm(QWidget* parent, TDatenModul* dm, int ansicht)
    : QDialog(parent), m_dm(dm ? dm : DatenModul), m_ansicht(ansicht) {
    setObjectName(QStringLiteral("ExplorerForm"));
    setWindowTitle(QStringLiteral("ExplorerForm"));
    TRavezuzForm::HilfeKontextSetzen(this, kHilfeKontext);
    resize(520, 420);

    auto* haupt = new QVBoxLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    ZeilenhoeheAnpassen(TreeView1);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMouseTracking(true);  // hot tracking
    TreeView1->setToolTip(QStringLiteral("Doppelklick oder Enter : springen zur Position "));
    haupt->addWidget(TreeView1, 1);

    auto* leiste = new QHBoxLayout;
    SpeedButtonAuf = LeistenKnopf(this, leiste, "SpeedButtonAuf", QStringLiteral("&Aufklappen"), QString());
    SpeedButtonZu = LeistenKnopf(this, leiste, "SpeedButtonZu", QStringLiteral("&Zuklappen"), QString());
    leiste->addStretch(1);
    SpeedButtonEnde = LeistenKnopf(this, leiste, "SpeedButtonEnde", QStringLiteral("B&eenden"), QStringLiteral("Programm beenden"));
    haupt->addLayout(leiste);

    connect(SpeedButtonAuf, &QToolButton::clicked, TreeView1, &QTreeWidget::expandAll);
    connect(SpeedButtonZu, &QToolButton::clicked, TreeView1, &QTreeWidget::collapseAll);
    connect(SpeedButtonEnde, &QToolButton::clicked, this, &QDialog::close);
    // Only moving the current item reaches gewaehlt and moves the data cursor; closing happens
    // only through springen.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) { gewaehlt(now); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* k, int) { springen(k); });
    connect(TreeView1, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* k, int) { springen(k); });
}

// Reads the current row of each table, so TabRavezuzPos must stand on the position to describe.
// BaumAufbauen calls it once per row of its walk. With ansicht 1 the second level is the room
// (raumnr) and the leaf names the sheet; otherwise the second level is the sheet (blattnr) and the
// leaf names the room.
QStringList TExplorerForm::GetFieldList() const {
    const TDatenModul& dm = *m_dm;
    data::DataSet* pos = dm.TabRavezuzPos;
    // The sheet (or room) the editor lists, and the room (or sheet) that
    // follows the measurement position.
    data::DataSet* liste = m_ansicht == 1 ? static_cast<data::DataSet*>(dm.TabRaum) : dm.TabBlatt;
    data::DataSet* folgt = m_ansicht == 1 ? static_cast<data::DataSet*>(dm.TabBlatt) : dm.TabRaum;
    const QString nummer = m_ansicht == 1 ? feld(liste, "raumnr") : feld(liste, "blattnr");
    double menge = 0;
    // The quantity stays 0 when the position table is empty or has no aufmenge field.
    if (const data::Field* f = pos->findField(QStringLiteral("aufmenge")); f && !pos->isEmpty()) menge = f->asFloat();
    // Parts of a text are joined with two spaces, and the leaf uses four spaces before the
    // quantity.
    return {feld(pos, "kommnr") + QStringLiteral("  ") + feld(dm.TabProjekt, "Bezeichn") + QStringLiteral("  ") +
                feld(dm.TabProjekt, "Betr_1"),
            nummer + QStringLiteral("  ") + feld(liste, "bezeichnung1"),
            feld(pos, "posnr") + QStringLiteral("  ") + feld(pos, "bezeichnung1"),
            feld(folgt, "bezeichnung1") + QStringLiteral("    ") + text::formatFloat(text::kMaskBetrag, menge) +
                QStringLiteral("  ") + feld(pos, "einheit")};
}

void TExplorerForm::BaumAufbauen() {
    TreeView1->clear();
    // Painting stays off while nodes are added and sorted, and is turned on again before the
    // current item is chosen.
    TreeView1->setUpdatesEnabled(false);
    data::DataSet* pos = m_dm->TabRavezuzPos;
    if (pos->isActive()) {
        // Brings the dataset into browse mode before first() and next() move its cursor.
        pos->checkBrowseMode();
        // The isEmpty test ends the loop at once on an empty table; the walk leaves the cursor at
        // the end of the rows.
        for (pos->first(); !pos->eof() && !pos->isEmpty(); pos->next())
            BaumPfadEinfuegen(TreeView1, GetFieldList(), lesezeichen(pos->bookmark()));
    }
    // Sorted once, after all paths are inserted, using German (Germany) collation rules.
    deutschSortieren(TreeView1, nullptr, QCollator(QLocale(QLocale::German, QLocale::Germany)));
    TreeView1->setUpdatesEnabled(true);
    // The first bill-position node: it carries no bookmark, so nothing moves.
    QTreeWidgetItem* dritter = nullptr;
    // Goes down project → first sheet or room → its first child; if any level is missing, nothing
    // is selected.
    if (QTreeWidgetItem* projekt = TreeView1->topLevelItem(0))
        if (QTreeWidgetItem* blatt = projekt->child(0)) dritter = blatt->child(0);
    if (dritter) {
        // Blocks currentItemChanged so that this selection does not reach gewaehlt.
        const QSignalBlocker still(TreeView1);
        TreeView1->setCurrentItem(dritter);
    }
}

void TExplorerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows from the window system keep the existing tree; only shows the program
    // requests rebuild it.
    if (!event->spontaneous()) BaumAufbauen();
}

// Nodes without valid KnotenDatenRolle data are ignored. For the others the bookmark move runs
// inside messung::Ausfuehren.
void TExplorerForm::gewaehlt(QTreeWidgetItem* knoten) {
    if (!knoten) return;
    const std::optional<data::Bookmark> b = lesezeichen(knoten->data(0, KnotenDatenRolle));
    if (!b) return;
    messung::Ausfuehren([this, &b] { m_dm->TabRavezuzPos->gotoBookmark(*b); });
}

void TExplorerForm::springen(QTreeWidgetItem* knoten) {
    // Closes only from a node carrying data, so Enter or a double click on a grouping node leaves
    // the dialog open.
    if (knoten && knoten->data(0, KnotenDatenRolle).isValid()) close();
}

void TExplorerForm::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are taken here and never reach QDialog's default-button handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        springen(TreeView1->currentItem());
        return;
    }
    QDialog::keyPressEvent(event);  // Esc closes
}
