/*
 * Provides widget helpers for the windows: finding and adding tree paths by node text, a delegate
 * that sizes rows by their font, tool-button creation, marking all rows of a grid, and placing
 * windows on a screen. FensterPlatzieren and FensterZentrieren both end in platzieren. platzieren
 * clamps the outer frame into the screen's available area through inBereich and converts the
 * result back to a client size.
 */
#include "frame/tools.h"
#include "frame/dbbgrid.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Rows as high as their font needs, whatever font an item has (bold nodes).
class SchrifthoeheDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem o = option;
        // initStyleOption puts the item's own font into o, for example a bold node, in place of
        // the view's font.
        initStyleOption(&o, index);
        s.setHeight(std::max(s.height(), ZeilenhoeheFuer(o.font)));
        return s;
    }
};

}  // namespace

QTreeWidgetItem* KnotenSuchen(QTreeWidget* baum, QTreeWidgetItem* eltern, const QString& text) {
    // A null eltern searches the top level. The search is linear and the first match wins among
    // duplicate texts.
    const int anzahl = eltern ? eltern->childCount() : baum->topLevelItemCount();
    for (int i = 0; i < anzahl; ++i) {
        QTreeWidgetItem* knoten = eltern ? eltern->child(i) : baum->topLevelItem(i);
        if (knoten->text(0) == text)
            return knoten;
    }
    return nullptr;
}

QTreeWidgetItem* BaumPfadEinfuegen(QTreeWidget* baum, const QStringList& pfad, const QVariant& daten) {
    QTreeWidgetItem* eltern = nullptr;
    for (int ebene = 0; ebene < pfad.size(); ++ebene) {
        QTreeWidgetItem* knoten = KnotenSuchen(baum, eltern, pfad.at(ebene));
        if (!knoten) {
            knoten = new QTreeWidgetItem(QStringList{pfad.at(ebene)});
            if (ebene == pfad.size() - 1)
                knoten->setData(0, KnotenDatenRolle, daten);
            // The state index is the level plus one: 1 for a top-level node, 2 for its child.
            knoten->setData(0, ZustandsIndexRolle, ebene + 1);
            if (eltern)
                eltern->addChild(knoten);
            else
                baum->addTopLevelItem(knoten);
        }
        eltern = knoten;
    }
    // For an empty path the loop never runs and null is returned.
    return eltern;
}

QToolButton* LeistenKnopf(QWidget* fenster, QBoxLayout* leiste, const char* name, const QString& text,
                          const QString& hinweis) {
    auto* b = new QToolButton(fenster);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hinweis);
    b->setAutoRaise(true);
    leiste->addWidget(b);
    return b;
}

int AlleZeilenMarkieren(TDBBGrid* grid, bool markieren) {
    QItemSelectionModel* auswahl = grid->selectionModel();
    data::DataSet* ds = grid->dataSet();
    // The selection is cleared first, so a missing or closed data set returns 0 with nothing
    // selected.
    auswahl->clearSelection();
    if (!ds || !ds->isActive()) return 0;
    QList<int> zeilen;
    // Controls are disabled so the grid does not follow each move of the walk. The catch
    // re-enables them before rethrowing, so the grid is not left frozen.
    ds->disableControls();
    try {
        // Each row's recNo is taken as its model row for the selection below.
        for (ds->first(); !ds->eof(); ds->next()) zeilen << ds->recNo();
    } catch (...) {
        ds->enableControls();
        throw;
    }
    ds->enableControls();  // resets the grid: the selection comes after it
    if (markieren) {
        QItemSelection auswahlZeilen;
        const int spalten = grid->model()->columnCount();
        for (int z : std::as_const(zeilen))
            auswahlZeilen.select(grid->model()->index(z, 0), grid->model()->index(z, spalten - 1));
        auswahl->select(auswahlZeilen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return int(zeilen.size());
}

int ZeilenhoeheFuer(const QFont& schrift) {
    const QFontMetrics fm(schrift);
    // The highest marks above capitals and the deepest descenders.
    const QRect oben = fm.tightBoundingRect(QStringLiteral("ÄÖÜÉÈÂÅ"));
    const QRect unten = fm.tightBoundingRect(QStringLiteral("gjpqyÇ"));
    // A negative top means the glyph rises above the baseline. With ascent 12 and top -14, ueber
    // is 2.
    const int ueber = std::max(0, -oben.top() - fm.ascent());
    // QRect::bottom is inclusive, hence the +1. With bottom 3 and descent 3, unter is 1.
    const int unter = std::max(0, unten.bottom() + 1 - fm.descent());
    // Centred: what reaches out on one side needs as much room on the other;
    // one pixel to spare on each side.
    return fm.height() + 2 * std::max(ueber, unter) + 2;
}

void ZeilenhoeheAnpassen(QAbstractItemView* ansicht) { ansicht->setItemDelegate(new SchrifthoeheDelegate(ansicht)); }

namespace {

// Falls back to the primary screen; the result can still be null.
const QScreen* bildschirm(const QWidget* fenster) {
    if (const QScreen* s = fenster->screen()) return s;
    return QGuiApplication::primaryScreen();
}

// Where a window whose outer frame is `rahmen` lies when it is moved, and
// shrunk where it is larger, into the area `verfuegbar`.
QRect inBereich(const QRect& rahmen, const QRect& verfuegbar) {
    // The size is bounded first, so the later moves cannot conflict. A frame of 800×600 at (1500,
    // 100) in a 1920×1040 area has its right edge at 2299, so moveRight puts its left edge at
    // 1120.
    QRect r(rahmen.topLeft(), rahmen.size().boundedTo(verfuegbar.size()));
    if (r.right() > verfuegbar.right()) r.moveRight(verfuegbar.right());
    if (r.bottom() > verfuegbar.bottom()) r.moveBottom(verfuegbar.bottom());
    if (r.left() < verfuegbar.left()) r.moveLeft(verfuegbar.left());
    if (r.top() < verfuegbar.top()) r.moveTop(verfuegbar.top());
    return r;
}

void platzieren(QWidget* fenster, QPoint linksOben, const QScreen* s) {
    // With no screen the window is only moved, not clamped.
    if (!s) {
        fenster->move(linksOben);
        return;
    }
    // The frame's thickness as far as it is known (before the first showing
    // on some desktops it is not).
    const QSize rand = fenster->frameGeometry().size() - fenster->size();
    const QRect r = inBereich(QRect(linksOben, fenster->size() + rand), s->availableGeometry());
    const QSize innen = r.size() - rand;
    // Resizes only when clamping shrank the frame, and never below the minimum size, so a large
    // minimum can still reach past the area.
    if (innen != fenster->size()) fenster->resize(innen.expandedTo(fenster->minimumSize()));
    fenster->move(r.topLeft());
}

}  // namespace

void FensterPlatzieren(QWidget* fenster, QPoint linksOben) {
    // The screen under the target point is preferred, then the window's own screen.
    const QScreen* s = QGuiApplication::screenAt(linksOben);
    platzieren(fenster, linksOben, s ? s : bildschirm(fenster));
}

void FensterZentrieren(QWidget* fenster) {
    const QScreen* s = bildschirm(fenster);
    if (!s) return;
    // Uses the frame geometry, so the outer frame is centred rather than only the client area.
    QRect r = fenster->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    platzieren(fenster, r.topLeft(), s);
}
