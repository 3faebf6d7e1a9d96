#pragma once
// The engines' own client interfaces, for what the Qt drivers do not offer:
// PostgreSQL's extended protocol and a whole result at once in values as the
// Qt driver gives them, and the handles behind the drivers.
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <memory>
#include <optional>

#include <libpq-fe.h>

#include "platform/data/dberror.h"

struct sqlite3;
struct sqlite3_stmt;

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
// also a null text or byte string and an invalid date or time.
bool boundAsNull(const QVariant& v);

// SQLite's message for the last failure on the handle.
QString sqliteMessage(sqlite3* h);

using PostgresResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Runs one statement with $1, $2 ... bound to the values (in PostgreSQL's
// text form) over the connection's PostgreSQL link: rows or a command's
// result. Failures arrive as DbError (SQLSTATE as its code) through the
// connection, which notices a lost link.
PostgresResult postgresExec(Connection& connection, const QString& numberedSql, const QVariantList& values);

// A bound value in PostgreSQL's text form; nothing for NULL.
std::optional<QByteArray> postgresText(const QVariant& v);
// The Qt type a PostgreSQL type number maps to, as the Qt driver maps it.
int postgresMetaType(Oid oid);
// A value in PostgreSQL's text form (DateStyle ISO) as the Qt driver gives it.
QVariant postgresValue(const char* text, int typeId);

// Binds one value (index from 1) as the Qt driver binds it; SQLite's result
// code.
int sqliteBind(sqlite3_stmt* st, int index1, const QVariant& v);
// Column i of the statement's current row as the Qt driver gives it: whole
// numbers, floating point, text, bytes, or an invalid value for NULL.
QVariant sqliteColumn(sqlite3_stmt* st, int i);

}  // namespace data
