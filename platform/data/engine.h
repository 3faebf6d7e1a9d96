#pragma once
// The engines' own client interfaces, for what the Qt drivers do not offer:
// PostgreSQL's extended protocol and a whole result at once in values as the
// Qt driver gives them, and the handles behind the drivers.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "platform/data/dberror.h"
#include "platform/data/wallclock.h"

// The engines' own types, declared only: their headers stay with the data
// layer's sources.
struct sqlite3;
struct sqlite3_stmt;
struct pg_result;  // libpq's PGresult

namespace data {

class Connection;

// The engine's own handle behind the Qt driver ("sqlite3*", "pg_conn*").
template <typename T>
T* driverHandle(const QSqlDatabase& db, const char* typeName) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), typeName) != 0)
        throw DbError(QStringLiteral("Der Datenbanktreiber gibt keinen Zugriff auf die Verbindung."));
    T* h = *static_cast<T* const*>(v.constData());
    if (!h) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return h;
}

// Whether a value goes to the engine as NULL, as the Qt drivers decide it:
// also a null text or byte string and a date-time without a date.
bool boundAsNull(const QVariant& v);

// A date-time is its wall clock on every engine: the text both engines store
// and are sent ("2026-07-01 12:00:00", fractions of a second only when there
// are some), never converted between zones.
QString wallClockText(const QDateTime& dt);
// The wall clock (see wallclock.h) of an engine's text ("2026-07-01 12:00:00",
// "...T12:00:00.000", a date alone); invalid when it is none.
QDateTime wallClockOf(const QString& text);

// A value as the Qt drivers are given it: a date-time as its wall-clock text
// (the server's driver would send it converted to UTC), anything else as it
// is.
QVariant driverValue(const QVariant& v);
// Binds the values to the positions of a prepared statement through
// driverValue.
void bindValues(QSqlQuery& q, const QVariantList& values);
// Each row of a statement that has run on the Qt driver, in its values.
void driverRows(QSqlQuery& q, const std::function<void(QVector<QVariant>&&)>& row);

// SQLite's message for the last failure on the handle.
QString sqliteMessage(sqlite3* h);

// A result of the PostgreSQL client library, freed with it.
struct PostgresClear {
    void operator()(pg_result* r) const;
};
using PostgresResult = std::unique_ptr<pg_result, PostgresClear>;

// Runs one statement with $1, $2 ... bound to the values (in PostgreSQL's
// text form) over the connection's PostgreSQL link: rows or a command's
// result. Failures arrive as DbError (SQLSTATE as its code) through the
// connection, which notices a lost link.
//
// The program waits for the server until `answerBy` at most: a server that
// has not answered by then (one that does not look at a cancel while it
// works) is given up with its link (Connection::abandon), and the call throws
// the DbError of a statement ended by its time limit
// (QueryDataSet::kTimeLimitCode).
PostgresResult postgresExec(Connection& connection, const QString& numberedSql, const QVariantList& values,
                            const QDeadlineTimer& answerBy = QDeadlineTimer(QDeadlineTimer::Forever));
// The same, the rows given to `row` one at a time as they arrive (a result of
// one row each; a statement without rows gives one empty result, so that its
// columns are known). When `row` answers false the statement is cancelled
// and the call returns nothing; else it returns the final result.
PostgresResult postgresEachRow(Connection& connection, const QString& numberedSql, const QVariantList& values,
                               const std::function<bool(const pg_result*)>& row,
                               const QDeadlineTimer& answerBy = QDeadlineTimer(QDeadlineTimer::Forever));

// A bound value in PostgreSQL's text form (a date-time its wall clock);
// nothing for NULL.
std::optional<QByteArray> postgresText(const QVariant& v);
// Each row of a result in values as the Qt driver gives them (NULL as a null
// value of the column's type), but a whole numeric exactly: qlonglong, or
// beyond 64 bits its decimal text.
void postgresRows(const pg_result* r, const std::function<void(QVector<QVariant>&&)>& row);
// The Qt type a PostgreSQL type number maps to, as the Qt driver maps it.
int postgresMetaType(unsigned int oid);
// A value in PostgreSQL's text form (DateStyle ISO) as the Qt driver gives it.
QVariant postgresValue(const char* text, int typeId);

// Binds one value (index from 1) as the Qt driver binds it, a date-time as
// its wall-clock text; SQLite's result code.
int sqliteBind(sqlite3_stmt* st, int index1, const QVariant& v);
// Column i of the statement's current row as the Qt driver gives it: whole
// numbers, floating point, text, bytes, or an invalid value for NULL.
QVariant sqliteColumn(sqlite3_stmt* st, int i);
// Steps through a bound statement and gives each row in its values; SQLite's
// result code at the end (SQLITE_DONE when every row was read). `size`, when
// given, hears before each row is copied what its texts and bytes will take
// in memory as values (a text as UTF-16, at most twice its bytes), read from
// the engine's lengths; it may throw to end the reading there.
int sqliteRows(sqlite3_stmt* st, const std::function<void(QVector<QVariant>&&)>& row,
               const std::function<void(qint64)>& size = {});

}  // namespace data
