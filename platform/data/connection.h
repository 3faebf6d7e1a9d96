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
    int port() const;      // 5432 when none is given (or when it is no number)
    // Empty when the server name is usable, else the German reason (a port
    // after ":" that is no number from 1 to 65535).
    QString serverNameError() const;
    // The local engine's file of a database in the data folder.
    QString sqliteFile() const;
    // Empty when the local engine may use the database name and data folder,
    // else the German reason: the name must stay a plain name (no path out
    // of the data folder), the folder must be one of this computer (not a
    // Windows drive path, no backslashes). The server engine: always empty.
    QString localError() const;
    // The one of the two that applies to the engine.
    QString settingsError() const { return engine() == Engine::PostgreSQL ? serverNameError() : localError(); }
};

// Where the user sets what a connection uses, for the messages about a
// refused connection: the settings file and the names of its settings. An
// empty file or name is not mentioned.
struct SettingNames {
    QString file;      // "ROVIDOZ.INI"
    QString server;    // the server name ("host" or "host:port")
    QString user;      // the login
    QString password;  // the password
    QString database;  // the database name; empty where it is fixed
};

// A connection to a server that could not be opened: the server refused it
// or no server answered. The reason is the server's own, its SQLSTATE as the
// client library reports it (code()), never read from the wording of its
// message; message() is the engine's text.
class ConnectFailed : public DbError {
public:
    enum class Reason {
        Unreachable,      // no server answered (name, port, network, server down)
        WrongPassword,    // 28P01, or a password the server asked for and was not given
        LoginNotAllowed,  // 28000: no such login, NOLOGIN, or the server's host rules
        NoConnectRight,   // 42501: no CONNECT on the database
        DatabaseMissing,  // 3D000
        Other,            // anything else; no explanation of its own
    };
    ConnectFailed(const QString& engineText, const QString& sqlstate, Reason reason, const ServerSettings& settings)
        : DbError(engineText, sqlstate), m_reason(reason), m_settings(settings) {
        m_settings.password.clear();
    }
    Reason reason() const { return m_reason; }
    // In German: why the connection was refused, what to check in the
    // settings where their values can be the cause, and what an
    // administrator must do (with the statement where one helps). Empty for
    // Reason::Other.
    QString explanation(const SettingNames& names = {}) const;

private:
    Reason m_reason;
    ServerSettings m_settings;  // without the password
};

class Connection {
public:
    explicit Connection(const ServerSettings& settings);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ServerSettings& settings() const { return m_settings; }
    Engine engine() const { return m_settings.engine(); }

    // Opens the connection; throws DbError with the engine's message, on the
    // server ConnectFailed with the reason the server gave. On the server the
    // session's time zone is the workstation's, so that now() and
    // current_date are its clock's (date-times are wall clocks either way).
    void open();
    void close();
    bool isOpen() const;
    // The local engine: the database file is opened through this registered
    // file layer (VFS) instead of the engine's default, from the next open().
    void setSqliteFileLayer(const QByteArray& name) { m_fileLayer = name; }

    // The open database. After the connection to the server broke, the next
    // call reconnects (ConnectionLost when that fails or a transaction of the
    // broken connection is still being unwound).
    QSqlDatabase database();
    const QString& connectionName() const { return m_name; }
    // Counts the openings: statements prepared under an older number belong
    // to a connection that is gone and are prepared again.
    int generation() const { return m_generation; }
    // Whether the connection broke and was not opened again yet.
    bool isLost() const { return m_lost; }
    // Gives the link up without waiting for the server (one that does not
    // end a statement when asked): closed as a broken one, what it had begun
    // is gone, and the next use opens it anew.
    void abandon();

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
    // The same for a statement on this connection: when the error shows that
    // the connection to the server broke, the connection is closed (to be
    // opened again on next use) and ConnectionLost is thrown.
    [[noreturn]] void fail(const QSqlError& error, const QString& context = QString());

private:
    void closeDatabase();
    // PostgreSQL: the session's time zone is the workstation's.
    void setSessionTimeZone();
    // Whether an engine error means that the server connection is gone.
    bool isConnectionLoss(const QSqlError& error);
    [[noreturn]] void lose(const QString& engineText);

    ServerSettings m_settings;
    QString m_name;
    int m_generation = 0;
    bool m_lost = false;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;  // an inner level was rolled back
    QHash<QString, QSqlQuery> m_cache;  // prepared statements of execCached
    QByteArray m_fileLayer;             // the local engine's file layer, if not its default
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
