#pragma once
// Administration of the database engines: connect to a server, list and
// register databases, test the server, and keep a database's dictionary
// (its list of tables). An empty server name means the local engine (SQLite:
// a database is the file "<name>.sqlite" in the data folder, the file is its
// dictionary); anything else is a PostgreSQL server ("host" or "host:port").
//
// Operations answer with a result code, 0 for success, never with an
// exception; errorText() turns a code into German text. Passwords never
// appear in a text: no text is built with one, and the engine's own texts
// are shown as the engine gave them.
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dbadmin {

enum Result : int {
    Ok = 0,
    NotConnected = 101,
    ConnectFailed = 102,
    DataFolderNotWritable = 103,
    ListFailed = 104,
    InvalidName = 105,
    DatabaseExists = 106,
    DatabaseMissing = 107,
    CreateFailed = 108,
    DictionaryMissing = 109,
    DictionaryNotOpen = 110,
    TableExists = 111,
    TableMissing = 112,
    TableHasRows = 113,
    EngineError = 114,
    InvalidDataFolder = 115,
};

// The German text of a result code.
QString errorText(int code);

// Names of databases: letters, digits and "_", starting with a letter or
// "_", at most 63 characters (also keeps a file name inside its folder).
bool isValidDatabaseName(const QString& name);

// Codes of the server test.
enum ServerStatus : int {
    ServerFound = 0,         // the database named DBName exists
    ServerNoConnection = 1,  // no connection (local: data folder not usable)
    ServerNoDatabases = 2,   // connected, but no database visible to this login
    ServerNotRegistered = 4, // databases exist, but not DBName
};

struct DatabaseInfo {
    QString name;
    QString dataPath;        // local engine: the data folder; server: empty
    QString dictionaryPath;  // the same folder; server: empty
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Local engine: the data folder (settings.dataDir) is created when
    // missing and must be writable. Server: connects to the maintenance
    // database "postgres" with settings' server, user and password.
    int connect(const data::ServerSettings& settings);
    bool isConnected() const { return m_connected; }
    // Ok also when not connected.
    int disconnect();
    // The server connected to (local engine: the data folder).
    QString serverName() const;

    // The databases in name order: local engine the "*.sqlite" files of the
    // data folder, server the non-template databases other than "postgres"
    // that this login may connect to.
    int databases(QStringList* names);
    int databaseInfo(const QString& name, DatabaseInfo* info);
    // Creates a database. Local engine: the file in `path` (the data folder
    // when empty); server: CREATE DATABASE, `path` has no meaning there.
    // DatabaseExists also when another program made it at the same moment.
    int registerDatabase(const QString& name, const QString& path = QString());

    // Settings for a connection to one database of this server.
    data::ServerSettings databaseSettings(const QString& name, const QString& path = QString()) const;

    // Server: whether this login can connect to the database `name` of the
    // server, asked of the server itself by a connection to it (the
    // catalogue alone does not know the server's host rules). Ok,
    // DatabaseMissing when there is none, ConnectFailed (refusal() tells
    // why) when the server refuses it. Local engine: Ok.
    int probeDatabase(const QString& name);

    int lastResult() const { return m_lastResult; }
    // The server's refusal behind the last ConnectFailed; null otherwise.
    const data::ConnectFailed* refusal() const { return m_refusal ? &*m_refusal : nullptr; }
    // Local engine: why the data folder behind the last DataFolderNotWritable
    // does not let this program make a file in it (the data layer's write
    // question); null otherwise and for a folder that could not be made.
    const data::WriteAccess* writeObstacle() const { return m_writeObstacle ? &*m_writeObstacle : nullptr; }
    // errorText(code), followed by the engine's message when code is the
    // last result and the engine gave one; for a refused connection the
    // German explanation comes first.
    QString errorText(int code) const;

private:
    int fail(int code, const QString& engineMessage = QString());
    int refused(const data::DbError& e);
    int succeed();

    data::ServerSettings m_settings;
    std::unique_ptr<data::Connection> m_admin;  // server only
    bool m_connected = false;
    int m_lastResult = Ok;
    QString m_lastMessage;
    std::optional<data::ConnectFailed> m_refusal;
    std::optional<data::WriteAccess> m_writeObstacle;
};

struct ServerTest {
    int status = ServerNoConnection;  // ServerStatus
    int result = Ok;                  // result code of the failing step, else Ok
    int index = 0;                    // 1-based position of DBName in `databases`, 0 when absent
    QStringList databases;
    // Why the server refused the connection (status ServerNoConnection).
    std::optional<data::ConnectFailed> refusal;
    // Local engine: why this program may make no file in the data folder
    // (status ServerNoConnection); no setting can mend that.
    std::optional<data::WriteAccess> writeObstacle;
};

// Connects `session` with `settings` and looks for the database named
// exactly settings.databaseName. The session stays connected when it could
// connect. A server database of that name that this login may not connect
// to (the server refuses it) is ServerNoConnection with the refusal.
ServerTest testServer(Session& session, const data::ServerSettings& settings);

// Whether the database's dictionary exists: local engine, its file; server,
// always.
bool dictionaryPresent(const data::ServerSettings& database);

// The dictionary of one database: its tables.
class Dictionary {
public:
    Dictionary();
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Opens the database (never creates a local database file).
    int open(const data::ServerSettings& database);
    void close();
    bool isOpen() const;

    int tables(QStringList* names);
    // Creates the table with its indexes; TableExists when it is there.
    int addTable(const data::TableDef& table);
    // Drops an empty table; a table holding rows is refused (TableHasRows).
    int dropTable(const QString& name);

    data::Connection* connection() { return m_connection.get(); }
    int lastResult() const { return m_lastResult; }
    const data::ConnectFailed* refusal() const { return m_refusal ? &*m_refusal : nullptr; }
    QString errorText(int code) const;

private:
    int fail(int code, const QString& engineMessage = QString());
    int succeed();

    std::unique_ptr<data::Connection> m_connection;
    int m_lastResult = Ok;
    QString m_lastMessage;
    std::optional<data::ConnectFailed> m_refusal;
};

}  // namespace dbadmin
