#include "platform/data/connection.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include "platform/data/ddl.h"
#include "platform/data/engine.h"

#include <QRegularExpression>
#include <QSqlError>

#include <algorithm>
#include <cstdlib>
#include <optional>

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
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_settings.sqliteFile());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(m_settings.host());
        db.setPort(m_settings.port());
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        db.setDatabaseName(m_settings.databaseName);
        // A network that is gone ends a waiting statement after about 15 s
        // instead of never: keepalive probes and a limit for unanswered data.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=5;"
                                            "keepalives_interval=2;keepalives_count=3;tcp_user_timeout=15000"));
    }
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        if (m_lost) throw connectionLost(engineText(err));
        raise(err);
    }
    ++m_generation;
    m_lost = false;
    if (engine() == Engine::SQLite) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    } else {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
        setSessionTimeZone();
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

void Connection::begin() {
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return;
    }
    QSqlDatabase db = database();
    if (!db.transaction()) {
        const QSqlError err = db.lastError();
        fail(err, QStringLiteral("BEGIN"));
    }
    m_transactionDepth = 1;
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

Transaction::Transaction(Connection& connection) : m_connection(connection) { m_connection.begin(); }

Transaction::~Transaction() {
    if (!m_done) m_connection.rollback();
}

void Transaction::commit() {
    m_connection.commit();
    m_done = true;
}

}  // namespace data
