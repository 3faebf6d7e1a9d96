#pragma once
// The free statement of the data view only reads, and only the program's
// data. Several layers, each holding on its own:
// - the check reads the text the way the engine does (comments, quotes and
//   names of that engine) and lets pass one statement that begins with SELECT
//   or WITH, calls only plain functions of a short list, names none of the
//   engine's catalogues and no writing word, and is at most 64 KiB long;
// - the statement goes to the engine as one prepared statement;
// - it runs with the engine refusing every write (PostgreSQL: a read-only
//   transaction rolled back after the rows are loaded; SQLite: query_only)
//   and within a time limit;
// - every refusal, also the engine's, reaches the user in German.
#include "platform/data/connection.h"

#include <QString>
#include <QStringList>

namespace data {
class QueryDataSet;
}

namespace freiabfrage {

// The longest statement taken, in characters; a statement file may have as
// many bytes.
constexpr qsizetype kHoechstLaenge = 64 * 1024;

// The functions a free statement may call (lower case).
const QStringList& erlaubteFunktionen();

// The German refusal for the statement on the engine, or an empty text when
// it may run. Parameters (":name") are refused unless named in `parameter`.
QString pruefen(const QString& sql, data::Engine engine, const QStringList& parameter = {});

// The time limit of a statement in seconds (60 unless set otherwise).
int zeitlimit();
void zeitlimitSetzen(int sekunden);
// „Die Abfrage wurde nach 60 Sekunden abgebrochen.“ for the limit in force.
QString zeitlimitMeldung();

// Opens the query as one prepared statement with the engine refusing writes
// and within the time limit. Throws a DbError with a German message (the
// engine's own text below it) when the engine refuses or the time runs out.
void lesendOeffnen(data::QueryDataSet& abfrage);

}  // namespace freiabfrage
