#include "platform/data/connection.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlError>

namespace data {
namespace {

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
    const QString s = serverName.trimmed();
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return 5432;
    bool ok = false;
    const int p = s.mid(colon + 1).toInt(&ok);
    return ok ? p : 5432;
}

QString ServerSettings::sqliteFile() const {
    return QDir(dataDir).filePath(databaseName + QStringLiteral(".sqlite"));
}

Connection::Connection(const ServerSettings& settings) : m_settings(settings), m_name(nextConnectionName()) {}

Connection::~Connection() {
    close();
    if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);
}

void Connection::open() {
    if (isOpen()) return;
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
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        raise(err);
    }
    if (engine() == Engine::SQLite) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    } else {
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

void Connection::close() {
    m_cache.clear();
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_transactionDepth = 0;
    m_rollbackOnly = false;
}

bool Connection::isOpen() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const {
    if (!QSqlDatabase::contains(m_name)) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return QSqlDatabase::database(m_name, false);
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        // Statements without values run unprepared: PostgreSQL cannot prepare
        // SET, CREATE DATABASE and the like.
        if (!q.exec(sql)) raise(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql)) raise(q.lastError(), sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) raise(q.lastError(), sql);
    return q;
}

QSqlQuery& Connection::execCached(const QString& sql, const QVariantList& values) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.prepare(sql)) raise(q.lastError(), sql);
        it = m_cache.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
    if (!q.exec()) {
        const QSqlError err = q.lastError();
        q.finish();
        raise(err, sql);
    }
    return q;
}

QSqlQuery Connection::execNamed(const QString& sql, const QVariantMap& values) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) raise(q.lastError(), sql);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    if (!q.exec()) raise(q.lastError(), sql);
    return q;
}

void Connection::begin() {
    if (m_transactionDepth++ > 0) return;
    QSqlDatabase db = database();
    if (!db.transaction()) {
        m_transactionDepth = 0;
        raise(db.lastError(), QStringLiteral("BEGIN"));
    }
}

void Connection::commit() {
    if (m_transactionDepth <= 0) return;
    if (--m_transactionDepth > 0) return;
    QSqlDatabase db = database();
    if (m_rollbackOnly) {
        // An inner part failed: nothing of the whole may stay.
        m_rollbackOnly = false;
        db.rollback();
        throw DbError(QStringLiteral("Die Änderungen wurden nach einem Fehler vollständig zurückgenommen."));
    }
    if (!db.commit()) {
        const QSqlError err = db.lastError();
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
    database().rollback();
}

void Connection::raise(const QSqlError& error, const QString& context) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unbekannter Datenbankfehler");
    Q_UNUSED(context);
    throw DbError(text);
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
