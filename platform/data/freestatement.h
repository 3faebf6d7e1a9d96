#pragma once
// A free statement: a text the user wrote, opened so that the engine itself
// keeps it reading and bounded, on a connection of its own (opened for it
// and closed after it, so that the program's own session goes on untouched
// and, on the server, can give that connection up where the server does not
// end the statement at its time limit).
//
// - the server: a read-only transaction under the database's reading role
//   (SET LOCAL ROLE), texts read with standard_conforming_strings on, its
//   temporary files bounded (temp_file_limit), groups and set operations
//   sorted instead of hashed (enable_hashagg off: a hash table of groups
//   grows in memory without bound), the statement read as a cursor's query
//   wrapped so that the server measures each row before it sends it (none
//   larger than half the bound on the result's memory, a text taking twice
//   its bytes in the program); the rollback takes everything back and the
//   session's advisory locks go too;
// - the local engine: query_only set, an authorizer that lets it select,
//   read the database's tables, its own WITH queries and JSON's table-valued
//   functions, and call the functions it is allowed and nothing else; the
//   length of a value and the size of the statement's program limited; the
//   functions whose single step could outrun the time limit replaced by
//   forms that look at the clock and the functions that build one value by
//   forms that keep to its bound (see sqlitedeadline.h); its temporary files
//   bounded by the connection's file layer (see sqlitetempfiles.h);
// - on both: one statement that must be a query, within a time limit, its
//   rows read one at a time up to a bound on their number and size; a text
//   that the engine would not receive as it is (see sql::unencodable) is
//   refused before it reaches the engine.
#include "platform/data/connection.h"
#include "platform/data/dberror.h"

#include <QString>
#include <QStringList>

namespace data {

class QueryDataSet;

// What a free statement may do, and its bounds.
struct FreeStatementBounds {
    QStringList functions;     // the functions it may call (lower case; the local engine's authorizer)
    QString readingRole;       // the server: the role it runs under
    int timeLimitMs = 0;       // its time limit
    qint64 resultRows = 0;     // the rows of its result
    qint64 resultBytes = 0;    // the memory the values of its rows take
    int valueBytes = 0;        // the local engine: the longest text or bytes value
    int programSteps = 0;      // the local engine: the size of the statement's program
    qint64 tempFileKb = 0;     // its temporary files
};

// The guard refused the statement: its message is German, the engine's
// text below it.
class FreeStatementRefused : public DbError {
public:
    using DbError::DbError;
};

// Opens the query (on a connection of its own to the query's database) as a
// free statement within the bounds; the query's own settings (single
// statement, query only, time limit, result bound) are as before afterwards.
// Throws FreeStatementRefused when the guard refused it, else the engine's
// DbError (see freeStatementBound).
void openFreeStatement(QueryDataSet& query, const FreeStatementBounds& bounds);

// Which bound of the free statement ended it, if one did.
enum class FreeStatementBound { None, TimeLimit, Result, Value, Program, TemporaryFiles };
FreeStatementBound freeStatementBound(const DbError& e, Engine engine);

// Whether the name is one of an engine's catalogues or its administration
// (pg_…, sqlite_…, pragma_…, information_schema).
bool isEngineCatalogName(const QString& name);

// „Die Funktion „f“ ist in einer freien Abfrage nicht erlaubt.“
QString freeStatementFunctionRefused(const QString& name);

}  // namespace data
