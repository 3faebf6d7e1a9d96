#pragma once
// The export of a data set into a semicolon-separated text file: a line of
// field names, then one line per row, every value followed by ";", lines
// ended by CR LF, characters in the Windows code page. A value holding ";",
// a double quote or a line break is quoted with its quotes doubled, so that
// spreadsheet programs read it back as one value.
#include "platform/data/field.h"

#include <QString>
#include <QVariant>

namespace data {
class DataSet;
}

namespace csvexport {

// The plain text of a value: empty for NULL, numbers without grouping and
// with the decimal comma (a whole number a double would not show exactly with
// all its digits), dates "dd.mm.yyyy" with the time only when it is not 0,
// "Wahr"/"Falsch", bytes as hexadecimal digits, texts as stored (quoted when
// needed).
QString wertText(const QVariant& wert, data::FieldType typ);

// Writes every row of the data set from the first to the last; afterwards
// the last row is current. False with *fehler set when the file could not be
// written; then an existing file stays as it was.
bool exportieren(data::DataSet& daten, const QString& pfad, QString* fehler);

}  // namespace csvexport
