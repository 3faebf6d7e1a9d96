/*
 * Administers two engines through one interface: Session either checks a local data folder or
 * holds a connection to a PostgreSQL server's maintenance database, and uses it to list, probe and
 * create databases. Dictionary holds one open connection to a single database and lists, adds and
 * drops its tables through the data layer. Every operation returns a result code and records it
 * through fail() or succeed(), which keep the last code, the trimmed engine message and, where
 * there is one, the server's refusal. errorText(code) appends those details only when asked about
 * that same last code. testServer chains connect, databases and probeDatabase on one Session and
 * copies the recorded refusal and write obstacle into its result.
 */
#include "platform/dbadmin/dbadmin.h"

#include "platform/data/ddl.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryFile>

namespace dbadmin {
namespace {

// Detail is added only when `code` is the code recorded last and not Ok, so an older code never
// gets a stale engine message. The order is the base text, then the refusal's explanation, then
// the engine message in parentheses; for example, ConnectFailed with the message "timeout" gives
// the German failure sentence, the explanation, then " (timeout)".
QString withMessage(int code, int lastResult, const QString& lastMessage,
                    const std::optional<data::ConnectFailed>& refusal = std::nullopt) {
    QString text = errorText(code);
    if (code != lastResult || code == Ok) return text;
    if (refusal && !refusal->explanation().isEmpty()) text += QLatin1Char(' ') + refusal->explanation();
    if (!lastMessage.isEmpty()) text += QStringLiteral(" (") + lastMessage + QLatin1Char(')');
    return text;
}

// The refusal behind a failed connection, when the server gave one.
std::optional<data::ConnectFailed> refusalOf(const data::DbError& e) {
    // Taking the address lets dynamic_cast yield null for any other DbError type instead of
    // throwing; a match is copied into the optional.
    if (const auto* r = dynamic_cast<const data::ConnectFailed*>(&e)) return *r;
    return std::nullopt;
}

// Whether the local engine's data folder of `settings` is there (created
// when missing) and this program may make files in it; `obstacle` gets the
// data layer's reason where the file system names one.
bool folderUsable(const data::ServerSettings& settings, std::optional<data::WriteAccess>* obstacle) {
    const QString& folder = settings.dataDir;
    // A blank folder setting fails without setting `obstacle`, so the caller reports
    // DataFolderNotWritable with no explanation.
    if (folder.trimmed().isEmpty()) return false;
    QDir dir(folder);
    // mkpath also makes missing parent folders; when it fails `obstacle` stays empty, matching
    // writeObstacle() being null for a folder that could not be made.
    if (!dir.exists() && !QDir().mkpath(folder)) return false;
    // An existing plain file of that name passes the exists test but is not a folder.
    if (!QFileInfo(folder).isDir()) return false;
    // The folder alone: the database's file is the matter of its opening.
    const data::WriteAccess w = data::localWriteAccess(settings);
    // The data layer's verdict counts only when the path it names is the folder that holds the
    // database file; a refusal about another path falls through to the real write test below.
    if (!w.mayWrite() && w.path == QFileInfo(settings.sqliteFile()).absolutePath()) {
        *obstacle = w;
        return false;
    }
    // Try it: what the file system says is not always what it does (a
    // server's share).
    QTemporaryFile probe(dir.filePath(QStringLiteral(".schreibtest_XXXXXX")));
    // The answer is whether the temporary file could be made; QTemporaryFile removes it when
    // `probe` leaves scope.
    return probe.open();
}

}  // namespace

// Any code outside the enum gets a text naming its number; for example, 999 gives "Unbekannter
// Fehler 999.".
QString errorText(int code) {
    switch (code) {
    case Ok: return QStringLiteral("Kein Fehler.");
    case NotConnected: return QStringLiteral("Keine Verbindung zum Datenbankserver.");
    case ConnectFailed: return QStringLiteral("Die Verbindung zum Datenbankserver ist fehlgeschlagen.");
    case DataFolderNotWritable: return QStringLiteral("Der Datenordner kann nicht angelegt oder nicht beschrieben werden.");
    case ListFailed: return QStringLiteral("Die Datenbanken können nicht aufgelistet werden.");
    case InvalidName: return QStringLiteral("Ungültiger Name. Erlaubt sind Buchstaben, Ziffern und der Unterstrich.");
    case DatabaseExists: return QStringLiteral("Die Datenbank ist bereits vorhanden.");
    case DatabaseMissing: return QStringLiteral("Die Datenbank ist nicht vorhanden.");
    case CreateFailed: return QStringLiteral("Die Datenbank konnte nicht angelegt werden.");
    case DictionaryMissing: return QStringLiteral("Das Dictionary der Datenbank ist nicht vorhanden.");
    case DictionaryNotOpen: return QStringLiteral("Das Dictionary ist nicht geöffnet.");
    case TableExists: return QStringLiteral("Die Tabelle ist bereits vorhanden.");
    case TableMissing: return QStringLiteral("Die Tabelle ist nicht vorhanden.");
    case TableHasRows: return QStringLiteral("Die Tabelle enthält Daten und wird nicht gelöscht.");
    case EngineError: return QStringLiteral("Fehler der Datenbank.");
    case InvalidDataFolder: return QStringLiteral("Der Datenordner ist kein Ordner dieses Rechners.");
    }
    return QStringLiteral("Unbekannter Fehler %1.").arg(code);
}

// Uses the same identifier rule that Dictionary applies to table names.
bool isValidDatabaseName(const QString& name) { return data::isValidIdentifier(name); }

// ---- Session ----

Session::Session() = default;
// Releases the admin connection if one is still held.
Session::~Session() { disconnect(); }

// Every failure also clears the refusal and the write obstacle, so a later failure never carries
// those of an earlier one; callers that need them set them after calling fail().
int Session::fail(int code, const QString& engineMessage) {
    m_lastResult = code;
    // The engine's text as it is: no text the program builds carries the
    // password (the connection's settings go to the client library as
    // values, never into a text it may repeat), so nothing is to be hidden.
    m_lastMessage = engineMessage.trimmed();
    m_refusal.reset();
    m_writeObstacle.reset();
    return code;
}

int Session::refused(const data::DbError& e) {
    fail(ConnectFailed, e.message());
    // Set only after fail(), which resets m_refusal.
    m_refusal = refusalOf(e);
    return ConnectFailed;
}

int Session::succeed() {
    m_lastResult = Ok;
    m_lastMessage.clear();
    m_refusal.reset();
    m_writeObstacle.reset();
    return Ok;
}

// Any earlier connection is dropped first, so a failed connect leaves the session disconnected.
// m_settings is stored before the checks, so databaseSettings() already uses the new settings.
int Session::connect(const data::ServerSettings& settings) {
    disconnect();
    m_settings = settings;
    // The local engine opens no connection here: being connected means only that the data folder
    // passed its checks.
    if (settings.engine() == data::Engine::SQLite) {
        // A Windows path would become a folder of that literal name here.
        data::ServerSettings ordner = settings;
        ordner.databaseName = QStringLiteral("ROVIDOZ");  // the folder alone is checked here
        // A non-empty error from the settings' own check becomes the engine message of
        // InvalidDataFolder.
        if (const QString fehler = ordner.localError(); !fehler.isEmpty()) return fail(InvalidDataFolder, fehler);
        std::optional<data::WriteAccess> hindernis;
        if (!folderUsable(ordner, &hindernis)) {
            fail(DataFolderNotWritable, hindernis ? hindernis->explanation() : QString());
            // Set after fail(), which would otherwise clear it.
            m_writeObstacle = hindernis;
            return DataFolderNotWritable;
        }
        m_connected = true;
        return succeed();
    }
    // The maintenance database lets the session list and create databases without having any of
    // them open.
    data::ServerSettings maintenance = settings;
    maintenance.databaseName = QStringLiteral("postgres");
    auto admin = std::make_unique<data::Connection>(maintenance);
    try {
        admin->open();
    } catch (const data::DbError& e) {
        return refused(e);
    }
    // The connection becomes the session's only after open() succeeds; on a refusal the local
    // pointer takes it away.
    m_admin = std::move(admin);
    m_connected = true;
    return succeed();
}

int Session::disconnect() {
    if (m_admin) {
        m_admin->close();
        m_admin.reset();
    }
    m_connected = false;
    // succeed() resets the last result, so disconnecting also discards any earlier error details.
    return succeed();
}

QString Session::serverName() const {
    // Empty while disconnected; the local folder is given as a cleaned absolute path, so a
    // relative setting is resolved against the working directory.
    if (!m_connected) return QString();
    return m_settings.engine() == data::Engine::SQLite ? QDir::cleanPath(QDir(m_settings.dataDir).absolutePath())
                                                       : m_settings.serverName.trimmed();
}

int Session::databases(QStringList* names) {
    // The list is cleared first, so every failure returns an empty list.
    names->clear();
    if (!m_connected) return fail(NotConnected);
    if (m_settings.engine() == data::Engine::SQLite) {
        const QFileInfoList files = QDir(m_settings.dataDir).entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name);
        // completeBaseName drops only the last suffix, so "a.b.sqlite" is listed as "a.b";
        // QDir::Name keeps the files in name order.
        for (const QFileInfo& f : files) names->append(f.completeBaseName());
        return succeed();
    }
    try {
        // By oid: a database that another session drops during the scan then
        // answers NULL and is left out; by name the whole list would fail.
        QSqlQuery q = m_admin->exec(QStringLiteral(
            "SELECT datname FROM pg_catalog.pg_database "
            "WHERE NOT datistemplate AND datallowconn AND datname <> 'postgres' "
            "AND has_database_privilege(oid, 'CONNECT') ORDER BY datname"));
        while (q.next()) names->append(q.value(0).toString());
    } catch (const data::DbError& e) {
        // Rows read before the error are discarded.
        names->clear();
        return fail(ListFailed, e.message());
    }
    return succeed();
}

int Session::databaseInfo(const QString& name, DatabaseInfo* info) {
    *info = DatabaseInfo();
    QStringList names;
    // A name is found only if databases() lists it, so a server database that this login may not
    // connect to is reported as DatabaseMissing; a listing failure keeps its own recorded code.
    if (const int r = databases(&names); r != Ok) return r;
    if (!names.contains(name)) return fail(DatabaseMissing);
    info->name = name;
    // Server databases keep empty paths.
    if (m_settings.engine() == data::Engine::SQLite) {
        info->dataPath = QDir::cleanPath(QDir(m_settings.dataDir).absolutePath());
        info->dictionaryPath = info->dataPath;
    }
    return succeed();
}

int Session::registerDatabase(const QString& name, const QString& path) {
    if (!m_connected) return fail(NotConnected);
    if (!isValidDatabaseName(name)) return fail(InvalidName);
    // For the local engine a non-empty `path` replaces the data folder, so that folder gets its
    // own validity and write checks before the file is made.
    const data::ServerSettings target = databaseSettings(name, path);
    if (m_settings.engine() == data::Engine::SQLite) {
        if (!target.localError().isEmpty()) return fail(InvalidDataFolder, target.localError());
        std::optional<data::WriteAccess> hindernis;
        if (!folderUsable(target, &hindernis)) {
            fail(DataFolderNotWritable, hindernis ? hindernis->explanation() : QString());
            m_writeObstacle = hindernis;
            return DataFolderNotWritable;
        }
        // An existing file is never opened, so it is never overwritten.
        if (QFileInfo::exists(target.sqliteFile())) return fail(DatabaseExists);
        try {
            data::Connection c(target);  // opening creates the file
            c.open();
            c.close();
        } catch (const data::DbError& e) {
            return fail(CreateFailed, e.message());
        }
        return succeed();
    }
    try {
        // This checks every database on the server rather than the connectable list, so a database
        // hidden from this login still counts as existing.
        QSqlQuery q = m_admin->exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {name});
        if (q.next()) return fail(DatabaseExists);
        // The name is checked above; quoted it keeps its letter case.
        m_admin->exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' "
                                     "LC_COLLATE 'C' LC_CTYPE 'C'").arg(name));
    } catch (const data::DbError& e) {
        // Made by another program meanwhile (two first starts at once): it is there.
        try {
            // The existence check is repeated after a failed CREATE. An error in this second check
            // is swallowed, and the CREATE's own message is reported instead.
            if (m_admin->exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {name}).next())
                return fail(DatabaseExists);
        } catch (const data::DbError&) {
        }
        return fail(CreateFailed, e.message());
    }
    return succeed();
}

int Session::probeDatabase(const QString& name) {
    if (!m_connected) return fail(NotConnected);
    // The local engine has nothing that could refuse a login, so every name passes, even one
    // without a file.
    if (m_settings.engine() == data::Engine::SQLite) return succeed();
    try {
        // Every database of the server, also one this login may not connect to.
        if (!m_admin->exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = ?"), {name}).next())
            return fail(DatabaseMissing);
    } catch (const data::DbError& e) {
        return fail(ListFailed, e.message());
    }
    // A separate connection straight to the database lets the server apply its own access rules to
    // this login.
    data::Connection probe(databaseSettings(name));
    try {
        probe.open();
    } catch (const data::DbError& e) {
        return refused(e);
    }
    return succeed();
}

data::ServerSettings Session::databaseSettings(const QString& name, const QString& path) const {
    // Starts from the session's settings so that server, user and password carry over; `path`
    // matters only for the local engine.
    data::ServerSettings s = m_settings;
    s.databaseName = name;
    if (s.engine() == data::Engine::SQLite && !path.isEmpty()) s.dataDir = path;
    return s;
}

QString Session::errorText(int code) const { return withMessage(code, m_lastResult, m_lastMessage, m_refusal); }

// ---- server test ----

ServerTest testServer(Session& session, const data::ServerSettings& settings) {
    ServerTest t;
    t.result = session.connect(settings);
    // The refusal and the write obstacle are copied now, because the next call on the session
    // would reset them.
    if (t.result != Ok) {
        t.status = ServerNoConnection;
        if (session.refusal()) t.refusal = *session.refusal();
        if (session.writeObstacle()) t.writeObstacle = *session.writeObstacle();
        return t;
    }
    const int r = session.databases(&t.databases);
    // indexOf gives -1 for an absent name, so adding 1 yields 0 when absent and a 1-based position
    // otherwise; for example, the second entry gives 2.
    t.index = int(t.databases.indexOf(settings.databaseName)) + 1;  // exact, letter case included
    if (settings.engine() == data::Engine::SQLite) {
        // The local engine knows no "none registered": the file is there or not.
        t.result = r;
        t.status = QFileInfo(settings.sqliteFile()).isFile() ? ServerFound : ServerNotRegistered;
        return t;
    }
    // The list holds only the databases this login may connect to: where
    // DBName is not among them, whether it is there and refuses this login
    // the server itself answers (a listed one needs no second connection).
    if (t.index == 0 && session.probeDatabase(settings.databaseName) == ConnectFailed) {
        t.result = ConnectFailed;
        t.status = ServerNoConnection;
        if (session.refusal()) t.refusal = *session.refusal();
        return t;
    }
    // Because this comes after the probe, an existing DBName that refuses this login is reported
    // as no connection rather than as no databases.
    if (r != Ok || t.databases.isEmpty()) {
        t.result = r;
        t.status = ServerNoDatabases;
        return t;
    }
    t.status = t.index > 0 ? ServerFound : ServerNotRegistered;
    return t;
}

bool dictionaryPresent(const data::ServerSettings& database) {
    // The server engine is treated as always having a dictionary.
    if (database.engine() == data::Engine::PostgreSQL) return true;
    // A local database counts only when its settings pass their own check, the folder is set, and
    // the file exists as a regular file.
    return database.localError().isEmpty() && !database.dataDir.trimmed().isEmpty() &&
           QFileInfo(database.sqliteFile()).isFile();
}

// ---- Dictionary ----

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() { close(); }

// Same bookkeeping as Session's, but without a write obstacle.
int Dictionary::fail(int code, const QString& engineMessage) {
    m_lastResult = code;
    m_lastMessage = engineMessage.trimmed();
    m_refusal.reset();
    return code;
}

int Dictionary::succeed() {
    m_lastResult = Ok;
    m_lastMessage.clear();
    m_refusal.reset();
    return Ok;
}

// Closes first, so a failed open leaves no connection. The name and presence checks come before
// any connection attempt, so opening never creates a missing local file.
int Dictionary::open(const data::ServerSettings& database) {
    close();
    if (!isValidDatabaseName(database.databaseName)) return fail(InvalidName);
    if (!dictionaryPresent(database)) return fail(DictionaryMissing);
    auto c = std::make_unique<data::Connection>(database);
    try {
        c->open();
    } catch (const data::DbError& e) {
        fail(ConnectFailed, e.message());
        // Set after fail(), which resets m_refusal.
        m_refusal = refusalOf(e);
        return ConnectFailed;
    }
    m_connection = std::move(c);
    return succeed();
}

void Dictionary::close() {
    if (m_connection) m_connection->close();
    m_connection.reset();
}

// A connection that is held but that the data layer reports closed counts as not open.
bool Dictionary::isOpen() const { return m_connection && m_connection->isOpen(); }

int Dictionary::tables(QStringList* names) {
    names->clear();
    if (!isOpen()) return fail(DictionaryNotOpen);
    try {
        *names = data::tableNames(*m_connection);
    } catch (const data::DbError& e) {
        return fail(EngineError, e.message());
    }
    return succeed();
}

int Dictionary::addTable(const data::TableDef& table) {
    if (!isOpen()) return fail(DictionaryNotOpen);
    // The name is checked before it reaches the data layer.
    if (!data::isValidIdentifier(table.name)) return fail(InvalidName);
    try {
        // Checking existence first gives TableExists instead of an engine error.
        if (data::tableExists(*m_connection, table.name)) return fail(TableExists);
        data::createTable(*m_connection, table);
    } catch (const data::DbError& e) {
        return fail(EngineError, e.message());
    }
    return succeed();
}

int Dictionary::dropTable(const QString& name) {
    if (!isOpen()) return fail(DictionaryNotOpen);
    if (!data::isValidIdentifier(name)) return fail(InvalidName);
    try {
        if (!data::tableExists(*m_connection, name)) return fail(TableMissing);
        // A table that still holds rows is never dropped.
        if (data::tableHasRows(*m_connection, name)) return fail(TableHasRows);
        m_connection->exec(data::dropTableSql(name));
    } catch (const data::DbError& e) {
        return fail(EngineError, e.message());
    }
    return succeed();
}

QString Dictionary::errorText(int code) const { return withMessage(code, m_lastResult, m_lastMessage, m_refusal); }

}  // namespace dbadmin
