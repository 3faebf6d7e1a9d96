#include "platform/data/connection.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include "platform/data/ddl.h"
#include "platform/data/engine.h"

#include <QRegularExpression>
#include <QSqlError>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

namespace data {
namespace {

// The broken connection, then what it means for this call.
ConnectionLost connectionLost(const QString& detail) {
    return ConnectionLost(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.\n") + detail);
}

QString engineText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unbekannter Datenbankfehler");
    return text;
}

// The port after the last ":", when one is given.
std::optional<QString> portText(const QString& serverName) {
    const QString s = serverName.trimmed();
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    return s.mid(colon + 1);
}

// How long the server may take to accept a connection, in seconds.
constexpr int kConnectTimeout = 5;

// How long a statement of the local engine waits for the file's lock, in ms.
constexpr int kBusyTimeout = 5000;

// The key of the advisory lock for changes of a database's layout (advisory
// locks belong to one database); a number of the program's own.
constexpr qint64 kLayoutLock = 0x417566'6d61'7373;  // "Aufmass"

QString inQuotes(const QString& s) { return QStringLiteral("„") + s + QStringLiteral("“"); }

// A name as an SQL identifier, for the statements an administrator is given.
QString sqlName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Asks the server why it refuses a connection with these settings: a
// connection of the client library's own, made with the same parameters as
// the Qt driver's, whose errors are reported as their SQLSTATE alone. The
// reason, and the code where the server gave one.
ConnectFailed::Reason askRefusal(const ServerSettings& s, QString* sqlstate) {
    const QByteArray host = s.host().toUtf8(), port = QByteArray::number(s.port()), user = s.user.toUtf8(),
                     password = s.password.toUtf8(), dbname = s.databaseName.toUtf8(),
                     timeout = QByteArray::number(kConnectTimeout);
    const char* keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                            dbname.constData(), timeout.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectStartParams(keys, values, 0), &PQfinish);
    if (!conn) return ConnectFailed::Reason::Other;
    // Set before the server answers: the server's error then reads "FATAL:  42501".
    PQsetErrorVerbosity(conn.get(), PQERRORS_SQLSTATE);
    QDeadlineTimer deadline(kConnectTimeout * 1000);
    PostgresPollingStatusType state = PQstatus(conn.get()) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd p{PQsocket(conn.get()), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 rest = deadline.remainingTime();
        if (p.fd < 0 || rest <= 0 || ::poll(&p, 1, int(rest)) == 0) return ConnectFailed::Reason::Unreachable;
        state = PQconnectPoll(conn.get());
    }
    if (state == PGRES_POLLING_OK) return ConnectFailed::Reason::Other;  // accepted now: no reason to tell
    // The last "SEVERITY:  CODE" the server sent (the client library's own
    // failures before it carry none).
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5})\\s*$"), QRegularExpression::MultilineOption);
    QString found;
    for (auto it = code.globalMatch(QString::fromUtf8(PQerrorMessage(conn.get()))); it.hasNext();)
        found = it.next().captured(1);
    *sqlstate = found;
    if (found == QLatin1String("42501")) return ConnectFailed::Reason::NoConnectRight;
    if (found == QLatin1String("28P01")) return ConnectFailed::Reason::WrongPassword;
    if (found == QLatin1String("28000")) return ConnectFailed::Reason::LoginNotAllowed;
    if (found == QLatin1String("3D000")) return ConnectFailed::Reason::DatabaseMissing;
    if (!found.isEmpty()) return ConnectFailed::Reason::Other;
    // The server asked for a password that the settings do not hold.
    if (PQconnectionNeedsPassword(conn.get())) return ConnectFailed::Reason::WrongPassword;
    return ConnectFailed::Reason::Unreachable;
}

// The failure of the Qt driver's connection to the server, with its reason.
ConnectFailed refused(const ServerSettings& s, const QString& text, qint64 waited) {
    // The driver waited out the whole time: no server answered.
    if (waited >= kConnectTimeout * 1000 - 100) return ConnectFailed(text, QString(), ConnectFailed::Reason::Unreachable, s);
    QString sqlstate;
    const ConnectFailed::Reason reason = askRefusal(s, &sqlstate);
    return ConnectFailed(text, sqlstate, reason, s);
}

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("aufmass_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

}  // namespace

QString ServerSettings::host() const {
    const QString s = serverName.trimmed();
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? s : s.left(colon);
}

int ServerSettings::port() const {
    const auto text = portText(serverName);
    if (!text) return 5432;
    bool ok = false;
    const int p = text->toInt(&ok);
    return ok && p > 0 && p <= 65535 ? p : 5432;
}

QString ServerSettings::serverNameError() const {
    const auto text = portText(serverName);
    if (!text) return QString();
    bool ok = false;
    const int p = text->toInt(&ok);
    const bool digits = !text->isEmpty() && std::all_of(text->begin(), text->end(), [](QChar c) { return c.isDigit(); });
    if (digits && ok && p > 0 && p <= 65535) return QString();
    return QStringLiteral("Die Einstellung „ServerName“ enthält keine gültige Portnummer: „%1“. "
                          "Erwartet wird „Rechner“ oder „Rechner:Port“ mit einem Port von 1 bis 65535.")
        .arg(serverName.trimmed());
}

QString ServerSettings::sqliteFile() const {
    return QDir(dataDir).filePath(databaseName + QStringLiteral(".sqlite"));
}

QString ServerSettings::localError() const {
    if (engine() != Engine::SQLite) return QString();
    if (!isValidIdentifier(databaseName))
        return QStringLiteral("Ungültiger Datenbankname „%1“ (Einstellung „DBName“). Erlaubt sind Buchstaben, Ziffern "
                              "und der Unterstrich, keine Ziffer am Anfang, höchstens 63 Zeichen.")
            .arg(databaseName);
    static const QRegularExpression laufwerk(QStringLiteral("^[A-Za-z]:"));
    if (dataDir.contains(QLatin1Char('\\')) || laufwerk.match(dataDir.trimmed()).hasMatch())
        return QStringLiteral("Die Einstellung „DBVerzeichnis“ enthält einen Windows-Pfad („%1“). Bitte einen Ordner "
                              "dieses Rechners angeben, zum Beispiel „/home/benutzer/rovidoz/daten“.")
            .arg(dataDir);
    return QString();
}

QString ConnectFailed::explanation(const SettingNames& names) const {
    const QString server = inQuotes(m_settings.serverName.trimmed());
    const QString user = inQuotes(m_settings.user);
    const QString database = inQuotes(m_settings.databaseName);
    // " in der ROVIDOZ.INI", and the settings there, where they are known.
    const QString inFile = names.file.isEmpty() ? QString() : QStringLiteral(" in der ") + names.file;
    auto settings = [&names](const QStringList& keys) {
        QStringList known;
        for (const QString& k : keys)
            if (!k.isEmpty()) known << inQuotes(k);
        if (names.file.isEmpty() || known.isEmpty()) return QString();
        return (known.size() == 1 ? QStringLiteral("Einstellung ") : QStringLiteral("Einstellungen ")) +
               known.join(QStringLiteral(" und "));
    };
    auto inBrackets = [](const QString& s) { return s.isEmpty() ? QString() : QStringLiteral(" (") + s + QLatin1Char(')'); };
    switch (m_reason) {
    case Reason::Unreachable: {
        const QString key = settings({names.server});
        return QStringLiteral("Der Server %1 ist nicht erreichbar. Bitte den Servernamen%2 prüfen (%3„Rechner“ oder "
                              "„Rechner:Port“) und ob der Datenbankserver dort läuft und über das Netz erreichbar ist.")
            .arg(server, inFile, key.isEmpty() ? QString() : key + QStringLiteral("; "));
    }
    case Reason::WrongPassword:
        return QStringLiteral("Der Server %1 hat die Anmeldung %2 abgelehnt: Benutzername oder Passwort stimmen nicht. "
                              "Bitte beide%3 prüfen%4; stimmen sie, muss ein Administrator das Passwort der Anmeldung "
                              "neu setzen:\nALTER ROLE %5 PASSWORD '…';")
            .arg(server, user, inFile, inBrackets(settings({names.user, names.password})), sqlName(m_settings.user));
    case Reason::LoginNotAllowed:
        return QStringLiteral("Der Server %1 lässt die Anmeldung %2 nicht zu. Bitte den Benutzernamen%3 prüfen%4; "
                              "stimmt er, muss ein Administrator die Anmeldung zulassen: die Rolle %2 braucht das Recht "
                              "LOGIN, und die Datei pg_hba.conf des Servers muss Anmeldungen von diesem Rechner erlauben.")
            .arg(server, user, inFile, inBrackets(settings({names.user})));
    case Reason::NoConnectRight:
        return QStringLiteral("Der Anmeldung %1 fehlt das Recht, sich mit der Datenbank %2 zu verbinden. Ein "
                              "Administrator muss es erteilen:\nGRANT CONNECT ON DATABASE %3 TO %4;")
            .arg(user, database, sqlName(m_settings.databaseName), sqlName(m_settings.user));
    case Reason::DatabaseMissing:
        return QStringLiteral("Die Datenbank %1 gibt es auf dem Server %2 nicht. Bitte %3%4 prüfen%5.")
            .arg(database, server,
                 names.database.isEmpty() ? QStringLiteral("den Servernamen") : QStringLiteral("Server- und Datenbanknamen"),
                 inFile, inBrackets(settings({names.server, names.database})));
    case Reason::Other:
        break;
    }
    return QString();
}

Connection::Connection(const ServerSettings& settings) : m_settings(settings), m_name(nextConnectionName()) {}

Connection::~Connection() {
    close();
    if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);
}

void Connection::open() {
    if (isOpen()) return;
    // Checked at every opening: nothing is created from a bad setting.
    const QString fehler = m_settings.settingsError();
    if (!fehler.isEmpty()) throw DbError(fehler);
    // A connection that broke is opened anew, never on top of the old one.
    closeDatabase();
    QSqlDatabase db;
    if (engine() == Engine::SQLite) {
        // The engine makes its companion files beside the database, also to
        // read it: a folder that does not let this user make a file is told
        // before the engine fails on it.
        const WriteAccess ordner = localWriteAccess(m_settings);
        const QFileInfo datei(m_settings.sqliteFile());
        if (!ordner.mayWrite() && ordner.path == datei.absolutePath())
            throw WriteRefused(ordner, QStringLiteral("Die Datenbank „%1“ kann nicht geöffnet werden.").arg(datei.absoluteFilePath()));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        if (m_fileLayer.isEmpty()) {
            db.setDatabaseName(m_settings.sqliteFile());
        } else {
            // As a URI: the path with every character that means something
            // there written as %XX.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            db.setDatabaseName(QStringLiteral("file:") +
                               QString::fromLatin1(QUrl::toPercentEncoding(m_settings.sqliteFile(), "/") + "?vfs=" +
                                                   QUrl::toPercentEncoding(QString::fromLatin1(m_fileLayer))));
        }
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(m_settings.host());
        db.setPort(m_settings.port());
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        db.setDatabaseName(m_settings.databaseName);
        // A network that is gone ends a waiting statement after about 15 s
        // instead of never: keepalive probes and a limit for unanswered data.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;"
                                            "keepalives_interval=2;keepalives_count=3;tcp_user_timeout=15000")
                                 .arg(kConnectTimeout));
    }
    QElapsedTimer waited;
    waited.start();
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        if (m_lost) throw connectionLost(engineText(err));
        if (engine() == Engine::PostgreSQL) throw refused(m_settings, engineText(err), waited.elapsed());
        raise(err);
    }
    db = QSqlDatabase();  // the connection's own handle is taken by name from here on
    ++m_generation;
    m_lost = false;
    if (engine() == Engine::SQLite) {
        try {
            prepareLocal();
            exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeout));
        } catch (const DbError&) {
            closeDatabase();
            throw;
        }
    } else {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
        setSessionTimeZone();
    }
}

void Connection::journalModeWal() {
    // Switching a new file to its journal needs the file alone. Two programs
    // that open a new database at the same moment meet there, and the engine
    // gives up at once instead of waiting: tried again within the wait every
    // write of the program has.
    QDeadlineTimer frist(kBusyTimeout);
    for (;;) {
        try {
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            return;
        } catch (const DbError& e) {
            bool zahl = false;
            const int code = e.code().toInt(&zahl) & 0xff;  // the extended codes carry it in the low byte
            if (!zahl || code != SQLITE_BUSY || frist.hasExpired()) throw;
        }
        QThread::msleep(5);
    }
}

void Connection::setSessionTimeZone() {
    // The server's now() and current_date as the workstation's clock: its
    // zone by name, or, when the server does not know that name, the offset
    // the workstation has now.
    // A plain SET: set_config is no function every login may call (the
    // free statement's reading role must not). The name holds only the
    // characters of zone names, so it cannot end its text.
    static const QRegularExpression zonenName(QStringLiteral("^[A-Za-z0-9_/+<>:-]+$"));
    auto setzen = [this](const QString& zone) { exec(QStringLiteral("SET TIME ZONE '%1'").arg(zone)); };
    const QString name = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (zonenName.match(name).hasMatch()) {
        try {
            setzen(name);
            return;
        } catch (const ConnectionLost&) {
            throw;
        } catch (const DbError& e) {
            if (e.code() != QLatin1String("22023")) throw;  // invalid_parameter_value: an unknown zone
        }
    }
    // POSIX form: the sign counts west of Greenwich, the name in <> is shown.
    const int east = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = std::abs(east) / 60;
    const QString hh = QStringLiteral("%1").arg(minutes / 60, 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    const QChar ost = east < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const QChar west = east < 0 ? QLatin1Char('+') : QLatin1Char('-');
    setzen(QStringLiteral("<%1%2%3>%4%2:%3").arg(ost, hh, mm, west));
}

void Connection::closeDatabase() {
    m_cache.clear();
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) db.close();
    }
    // The driver goes with the name: statements still held elsewhere stay
    // harmless and never reach a later connection.
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::close() {
    closeDatabase();
    m_newerFormat = 0;
    m_transactionDepth = 0;
    m_rollbackOnly = false;
    m_lost = false;
}

bool Connection::isOpen() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() {
    if (m_lost) {
        // What a broken transaction did is gone: its levels unwind first.
        if (m_transactionDepth > 0)
            throw connectionLost(QStringLiteral("Die begonnenen Änderungen wurden nicht gespeichert."));
        open();
    }
    if (!QSqlDatabase::contains(m_name)) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isConnectionLoss(const QSqlError& error) {
    if (engine() != Engine::PostgreSQL || !QSqlDatabase::contains(m_name)) return false;
    const QString code = error.nativeErrorCode();
    // Connection exceptions, and the server shutting down or restarting.
    // A protocol violation (values that do not match the statement's
    // parameters, say) mostly leaves the connection as it was: it is asked.
    const bool protocol = code == QLatin1String("08P01");
    if (!protocol && (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))) return true;
    if (!protocol && !code.isEmpty()) return false;
    // No SQL state: the client library failed. Whether the connection still
    // answers tells a broken connection from other client failures.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen()) return true;
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT 1"))) return false;
    return probe.lastError().nativeErrorCode().isEmpty();
}

void Connection::abandon() {
    m_lost = true;
    if (m_transactionDepth > 0) m_rollbackOnly = true;
    closeDatabase();
}

void Connection::lose(const QString& text) {
    abandon();
    throw connectionLost(text);
}

void Connection::fail(const QSqlError& error, const QString& context) {
    if (isConnectionLoss(error)) lose(engineText(error));
    refuseWrite(error);
    raise(error, context);
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        // Statements without values run unprepared: PostgreSQL cannot prepare
        // SET, CREATE DATABASE and the like.
        if (!q.exec(sql)) fail(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql)) fail(q.lastError(), sql);
    bindValues(q, values);
    if (!q.exec()) fail(q.lastError(), sql);
    return q;
}

QSqlQuery& Connection::execCached(const QString& sql, const QVariantList& values) {
    QSqlDatabase db = database();  // reconnects first, which empties the cache
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) fail(q.lastError(), sql);
        it = m_cache.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    bindValues(q, values);
    if (!q.exec()) {
        const QSqlError err = q.lastError();
        q.finish();
        fail(err, sql);
    }
    return q;
}

QSqlQuery Connection::execNamed(const QString& sql, const QVariantMap& values) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) fail(q.lastError(), sql);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), driverValue(it.value()));
    if (!q.exec()) fail(q.lastError(), sql);
    return q;
}

void Connection::begin(Lock lock) {
    if (m_transactionDepth > 0) {
        // The local engine's write lock cannot be taken by a transaction
        // that has begun without it; the server's lock can be.
        if (lock == Lock::Layout && engine() == Engine::SQLite)
            throw DbError(QStringLiteral("Interner Fehler: Die Sperre für Änderungen an den Tabellen kann nur zu Beginn "
                                         "einer Transaktion genommen werden."));
        if (lock == Lock::Layout) exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kLayoutLock));
        ++m_transactionDepth;
        return;
    }
    QSqlDatabase db = database();
    if (lock == Lock::Layout && engine() == Engine::SQLite) {
        // Deferred, a transaction that reads first could not wait for the
        // lock when it writes; this one has it before it reads.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) fail(q.lastError(), QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!db.transaction()) {
        const QSqlError err = db.lastError();
        fail(err, QStringLiteral("BEGIN"));
    }
    m_transactionDepth = 1;
    if (lock == Lock::Layout && engine() == Engine::PostgreSQL) {
        try {
            exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kLayoutLock));
        } catch (...) {
            rollback();
            throw;
        }
    }
}

void Connection::commit() {
    if (m_transactionDepth <= 0) return;
    if (--m_transactionDepth > 0) return;
    if (m_lost) {
        // The server never got the commit: nothing of it is saved.
        m_rollbackOnly = false;
        throw connectionLost(QStringLiteral("Die Änderungen wurden nicht gespeichert."));
    }
    QSqlDatabase db = database();
    if (m_rollbackOnly) {
        // An inner part failed: nothing of the whole may stay.
        m_rollbackOnly = false;
        db.rollback();
        throw DbError(QStringLiteral("Die Änderungen wurden nach einem Fehler vollständig zurückgenommen."));
    }
    if (!db.commit()) {
        const QSqlError err = db.lastError();
        if (isConnectionLoss(err)) lose(engineText(err));
        db.rollback();
        refuseWrite(err);
        raise(err, QStringLiteral("COMMIT"));
    }
}

void Connection::rollback() {
    if (m_transactionDepth <= 0) return;
    if (m_transactionDepth > 1) {
        // An inner level cannot undo its part alone: the outer level rolls
        // back everything instead of committing.
        --m_transactionDepth;
        m_rollbackOnly = true;
        return;
    }
    m_transactionDepth = 0;
    m_rollbackOnly = false;
    // A broken connection took its transaction with it.
    if (m_lost) return;
    database().rollback();
}

void Connection::raise(const QSqlError& error, const QString& context) {
    Q_UNUSED(context);
    throw DbError(engineText(error), error.nativeErrorCode());
}

Transaction::Transaction(Connection& connection, Connection::Lock lock) : m_connection(connection) {
    m_connection.begin(lock);
}

Transaction::~Transaction() {
    if (!m_done) m_connection.rollback();
}

void Transaction::commit() {
    m_connection.commit();
    m_done = true;
}

}  // namespace data
