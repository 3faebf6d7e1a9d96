/*
 * Reads each top-level row of the model as one string, its cells' display texts joined by "|".
 */
#include "modellzeilen.h"

namespace modellzeilen {

QStringList zeilen(const QAbstractItemModel& m) {
    QStringList alle;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList zeile;
        for (int i = 0; i < m.columnCount(); ++i) zeile << m.index(r, i).data().toString();
        alle << zeile.join('|');
    }
    return alle;
}

}  // namespace modellzeilen
