#pragma once
// Columns of the measurement windows' grids: field, title and width, titles
// in bold, whole rows selected, no editing. The widths hold also after the
// grid's rows are reloaded.
#include <QList>
#include <QString>
#include <functional>

class TDBBGrid;

namespace messung {

struct Spalte {
    QString feld;
    QString titel;
    int breite = 64;
};

void SpaltenEinrichten(TDBBGrid* grid, const QList<Spalte>& spalten);

// Titles in bold and the widths of the columns `spalten` gives (each at
// least as wide as its title), now and after every reload of the rows.
void BreitenHalten(TDBBGrid* grid, const std::function<QList<Spalte>()>& spalten);

}  // namespace messung
