#pragma once
// A connection ("session") to one database. An empty server name selects the
// local engine (SQLite, one file per database in the data folder); anything
// else is a PostgreSQL server given as "host" or "host:port".
#include "platform/data/dberror.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace data {

enum class Engine { SQLite, PostgreSQL };

struct ServerSettings {
    QString serverName;    // empty: local engine
    QString user;          // server login
    QString password;      // plain password, never logged
    QString databaseName;  // "ROVIDOZ" by default
    QString dataDir;       // folder of the local engine's database files

    Engine engine() const { return serverName.trimmed().isEmpty() ? Engine::SQLite : Engine::PostgreSQL; }
    QString host() const;  // server part without the port
    int port() const;      // 5432 when none is given
    // The local engine's file of a database in the data folder.
    QString sqliteFile() const;
};

class Connection {
public:
    explicit Connection(const ServerSettings& settings);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ServerSettings& settings() const { return m_settings; }
    Engine engine() const { return m_settings.engine(); }

    // Opens the connection; throws DbError with the engine's message.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase database() const;
    const QString& connectionName() const { return m_name; }

    // A prepared statement with positional ("?") or named (":name") bound
    // values; throws DbError on failure. The query is positioned before its
    // first row.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    QSqlQuery execNamed(const QString& sql, const QVariantMap& values);
    // The same with positional values, for a statement run many times: it is
    // prepared once and kept while the connection stays open. The reference
    // holds until the next execCached or close; call finish() on it when done.
    QSqlQuery& execCached(const QString& sql, const QVariantList& values);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // Throws DbError built from a failed query or database call.
    [[noreturn]] static void raise(const QSqlError& error, const QString& context = QString());

private:
    ServerSettings m_settings;
    QString m_name;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;  // an inner level was rolled back
    QHash<QString, QSqlQuery> m_cache;  // prepared statements of execCached
};

// Commits on commit(), rolls back when left otherwise (also by an exception).
// Nested guards join the outer transaction; when an inner one is rolled back,
// the outer commit() rolls back the whole and throws.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

}  // namespace data
