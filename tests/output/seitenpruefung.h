#pragma once
// One check of laid-out report pages over their drawing operations in mm,
// for every report class: no two text runs overlap, every text lies within
// its item, nothing lies outside the printable area, and every number or
// date is printed whole.
#include "platform/report/report.h"

#include <QStringList>

namespace seitenpruefung {

// The faults found, one line each ("Seite 2: ..."); empty when the pages are sound.
QStringList fehler(const report::Document& d);

// The numbers printed in bands whose name contains `band` (masked numbers,
// "1.234,500"), in printing order.
QList<double> zahlenIn(const report::Document& d, const QString& band);

}  // namespace seitenpruefung
