#pragma once
// The free statement of the data view only reads: one statement (a trailing
// ";" allowed) that begins with SELECT or WITH, without parameters, run so
// that the engine refuses every write.
#include <QString>

namespace data {
class QueryDataSet;
}

namespace freiabfrage {

// The German refusal for the statement, or an empty text when it may run.
QString pruefen(const QString& sql);

// Opens the query with the engine refusing writes (PostgreSQL: a read-only
// transaction rolled back after the rows are loaded; SQLite: query_only).
// Throws the engine's error like open().
void lesendOeffnen(data::QueryDataSet& abfrage);

}  // namespace freiabfrage
