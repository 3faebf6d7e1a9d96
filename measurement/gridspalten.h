#pragma once
// Columns of the measurement windows' grids: field, title and width, titles
// in bold, whole rows selected, no editing. The widths hold also after the
// grid's rows are reloaded.
#include <QList>
#include <QString>

class TDBBGrid;

namespace messung {

struct Spalte {
    QString feld;
    QString titel;
    int breite = 64;
};

void SpaltenEinrichten(TDBBGrid* grid, const QList<Spalte>& spalten);

}  // namespace messung
