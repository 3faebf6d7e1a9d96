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

// Whether a connection may write into its database, and when it may not,
// why: the local engine's answer comes from the file system (the data folder,
// the file and its companion files, the mount they lie on) and the engine
// (a file it opened for reading only, a connection set to read only); the
// server's from its transaction mode (a read-only transaction, a default set
// for the database, the login or the whole server, a standby).
struct WriteAccess {
    enum class Obstacle {
        None,
        FolderNotWritable,   // local: no file can be made in the data folder (path)
        FileNotWritable,     // local: the database file or a companion file of it (path)
        ReadOnlyMount,       // local: path lies on a file system mounted read-only (mountPoint)
        OpenedReadOnly,      // local: the engine opened the file for reading only
        ReadingConnection,   // the connection itself reads only (its own setting or transaction)
        ReadOnlyDefault,     // server: default_transaction_read_only, set where `source` says
        Standby,             // server: a standby, which takes no writes
        NewerFormat,         // local: the file comes from a newer build (fileFormat); opened for reading only
    };
    Obstacle obstacle = Obstacle::None;
    Engine engine = Engine::SQLite;
    QString path;        // local: the folder or file concerned
    bool companion = false;  // local: path is a companion file of the database (-wal, -shm)
    QString mountPoint;  // ReadOnlyMount: where that file system is mounted
    QString user;        // local: the operating system's user of this program; server: the login
    QString owner;       // local: the owner and group of path
    QString group;
    uint mode = 0;       // local: the permission bits of path
    int error = 0;       // local: the file system's errno for writing path
    QString source;      // ReadOnlyDefault: pg_settings.source ("database", "user", "database user", …)
    QString database;    // the database file (local) or name (server)
    QString server;      // server: its name as set
    int fileFormat = 0;  // NewerFormat: the file's format (its user_version)

    bool mayWrite() const { return obstacle == Obstacle::None; }
    // Whether an administrator must change something before the database
    // can be written (rights, a mount, a setting of the server), as the
    // explanation says; else a new connection may be enough.
    bool needsAdministrator() const {
        return obstacle != Obstacle::None && obstacle != Obstacle::OpenedReadOnly &&
               obstacle != Obstacle::ReadingConnection;
    }
    // In German: what cannot be written and why, and what an administrator
    // must do (with the commands or statements where they help). Empty when
    // the connection may write.
    QString explanation() const;
    // The explanation and then `next`: on a line of its own after a command
    // or statement to run, else after a blank.
    QString explanationThen(const QString& next) const;
};

// The local engine's file format that this build writes, kept in the file's
// user_version: 1 since every date-time has its one stored form. A file of a
// higher number comes from a newer build of the program; it is opened for
// reading only and nothing is written into it (WriteAccess::NewerFormat).
constexpr int kLocalFileFormat = 1;

// Whether this program may write the local engine's database of `settings`
// as far as the file system tells, without opening it: the data folder (a
// file must be made beside the database, also for reading), the file and
// its companion files where they exist, the mounts they lie on. The file
// system is asked for this program's effective user; nothing is written. On
// the server engine: always None.
WriteAccess localWriteAccess(const ServerSettings& settings);

// A statement or step that the engine refused because the database cannot be
// written: message() is German (what was not done, then the explanation);
// the engine's own text is kept apart. code() is the engine's.
class WriteRefused : public DbError {
public:
    WriteRefused(const WriteAccess& access, const QString& lead, const QString& engineText = QString(),
                 const QString& code = QString());
    const WriteAccess& access() const { return m_access; }
    // The engine's own text; empty where the program refused before the engine.
    const QString& engineText() const { return m_engineText; }

private:
    WriteAccess m_access;
    QString m_engineText;
};

// Whether the engine refused for a lock that another connection kept past
// the wait (local engine: busy or locked; server: lock_not_available).
bool isBusy(const DbError& e, Engine engine);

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
    // The local engine: a data folder in which this program may make no file
    // is refused (WriteRefused) before the engine is asked, a file that is no
    // database is named in German, and a file of a newer build
    // (kLocalFileFormat) is opened for reading only.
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

    // May this connection write its database? Asked of the file system and
    // the engine (local) or of the server (its transaction mode, a standby).
    // Writes nothing. Within a server transaction that an error has ended,
    // the answer last given (or a read-only transaction) stands.
    WriteAccess writeAccess();

    // Begins a transaction (or a level inside one). With Lock::Layout the
    // outermost level first takes the database's lock for changes of its
    // layout (see Transaction) and waits for it; throws DbError when it
    // cannot be had or when a transaction is already running on the local
    // engine (its lock is taken only at the beginning).
    enum class Lock { None, Layout };
    void begin(Lock lock = Lock::None);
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
    // SQLite: the journal in write-ahead mode, waiting for the file as every
    // write does.
    void journalModeWal();
    // PostgreSQL: the session's time zone is the workstation's.
    void setSessionTimeZone();
    // SQLite, after the engine opened the file: its format read first (a
    // file that is no database is named in German), a newer build's file set
    // to read only, the journal beside the file where the engine may write.
    void prepareLocal();
    // Whether an engine error means that the server connection is gone.
    bool isConnectionLoss(const QSqlError& error);
    [[noreturn]] void lose(const QString& engineText);
    // A statement the engine refused because the database cannot be written
    // becomes WriteRefused with the write question's answer.
    void refuseWrite(const QSqlError& error);

    ServerSettings m_settings;
    QString m_name;
    int m_generation = 0;
    bool m_lost = false;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;  // an inner level was rolled back
    QHash<QString, QSqlQuery> m_cache;  // prepared statements of execCached
    QByteArray m_fileLayer;             // the local engine's file layer, if not its default
    WriteAccess m_lastWriteAccess;      // the write question's last answer
    int m_newerFormat = 0;              // local: the format of a newer build's file, opened for reading only
};

// Commits on commit(), rolls back when left otherwise (also by an exception).
// Nested guards join the outer transaction; when an inner one is rolled back,
// the outer commit() rolls back the whole and throws.
//
// With Connection::Lock::Layout the transaction holds the database's lock
// for changes of its layout until it ends: programs that check the layout
// and change it (creating tables, migrating them) do that one after the
// other, and the one that waited sees what the other made. The local engine:
// the file's write lock from the beginning (BEGIN IMMEDIATE), waited for as
// every write waits; the server: an advisory lock of the database held by
// the transaction, waited for as long as the other holds it.
class Transaction {
public:
    explicit Transaction(Connection& connection, Connection::Lock lock = Connection::Lock::None);
    ~Transaction();
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

}  // namespace data
