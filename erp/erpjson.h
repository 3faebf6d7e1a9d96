#pragma once
// ERP project and position files to and from a JSON description, for the
// erpfile developer command and the tests.
//
// {"datei": "projekte" | "positionen", "kommnrBreite": 10, "saetze": [ {...}, ... ]}
//
// A record names its fields (see the field lists in erpjson.cpp). Texts are
// JSON strings of ASCII, umlauts, ß, ² and ³ (stored in the DOS code page) or
// {"hex": "..."} for raw bytes; numbers are JSON numbers (stored as 6-byte
// reals) or a string of 12 hex digits for the six raw bytes; "bytes":
// [{"offset": n, "hex": "..."}] overwrites raw bytes last. "kommnrBreite"
// pads project numbers given as strings with blanks (default 10, 0 = as given).
#include <QJsonObject>
#include <QString>

namespace erp {

// Writes the file (replacing it). False with a German message on bad input;
// nothing is written then.
bool ErpDateiSchreiben(const QJsonObject& beschreibung, const QString& pfad, QString* fehler);

// Describes a file so that writing the description gives the same bytes.
bool ErpDateiLesen(const QString& pfad, QJsonObject* beschreibung, QString* fehler);

}  // namespace erp
