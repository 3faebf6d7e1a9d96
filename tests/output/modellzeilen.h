#pragma once
// The rows a grid shows, as the tests compare them.
#include <QAbstractItemModel>
#include <QStringList>

namespace modellzeilen {

// Each row's cells as shown, joined by "|".
QStringList zeilen(const QAbstractItemModel& m);

}  // namespace modellzeilen
