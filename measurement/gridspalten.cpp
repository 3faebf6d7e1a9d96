#include "measurement/gridspalten.h"

#include "frame/dbbgrid.h"

#include <QHeaderView>

namespace messung {

namespace {
void breitenSetzen(TDBBGrid* grid, const QList<Spalte>& spalten) {
    // At least as wide as the bold title, so no title is clipped.
    const QFontMetrics fm(grid->horizontalHeader()->font());
    for (int i = 0; i < spalten.size(); ++i)
        grid->setColumnWidth(i, qMax(spalten.at(i).breite, fm.horizontalAdvance(spalten.at(i).titel) + 12));
}
}  // namespace

void BreitenHalten(TDBBGrid* grid, const std::function<QList<Spalte>()>& spalten) {
    QFont f = grid->horizontalHeader()->font();
    f.setBold(true);
    grid->horizontalHeader()->setFont(f);
    breitenSetzen(grid, spalten());
    // A reload of the model rebuilds the sections: the widths again.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionCountChanged, grid,
                     [grid, spalten] { breitenSetzen(grid, spalten()); });
}

void SpaltenEinrichten(TDBBGrid* grid, const QList<Spalte>& spalten) {
    QList<TDBBGrid::Spalte> s;
    for (const Spalte& sp : spalten) s << TDBBGrid::Spalte{sp.feld, sp.titel, true};
    grid->setSpalten(s);
    grid->setNurLesen(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(false);
    BreitenHalten(grid, [spalten] { return spalten; });
}

}  // namespace messung
