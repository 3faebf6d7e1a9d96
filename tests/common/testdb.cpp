/*
 * Hands out throwaway test databases and holds the process's time zone and clock for tests.
 * freshDatabase gives each SQLite request a new temporary folder and each PostgreSQL request a new
 * database named t_ plus 20 hex digits. freshLogin adds roles, and everything made is recorded in
 * the one process-wide Scratch. The first PostgreSQL database or role registered also registers
 * dropDatabases as a post routine, which drops the databases and then the roles while the
 * application object still exists. Zeitzone sets TZ for its lifetime. A startup function installs
 * an answerer that logs unexpected messages and answers no.
 */
#include "testdb.h"

#include "platform/data/wallclock.h"

#include <ctime>

#include "platform/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUuid>

namespace testdb {
namespace {

// Folders and databases made for this test program, removed when it ends.
struct Scratch {
    // Owns each SQLite folder so it outlives the test that asked for it; QTemporaryDir removes a
    // folder when it is destroyed, here with the static Scratch.
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    QStringList pgDatabases;
    QStringList pgLogins;  // dropped after the databases, which hold their rights
    // Runs while the application object is still there (the SQL drivers are
    // gone once static objects are destroyed).
    static void dropDatabases();
    // Opens the maintenance database with the admin settings, drops every recorded database with
    // FORCE so connections still open do not block it, then the roles, and clears both lists.
    // Without AUFMASS_TEST_PG only the lists are cleared.
    void dropPg() {
        if (pgDatabases.isEmpty() && pgLogins.isEmpty()) return;
        if (auto server = postgresServer()) {
            try {
                data::Connection admin(*server);
                admin.open();
                // Database names go in unquoted: freshDatabase builds them from t_ and hex digits
                // only.
                for (const QString& name : pgDatabases)
                    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
                // Role names are quoted because freshLogin accepts umlauts and blanks in them.
                for (const QString& name : pgLogins) admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quotedName(name)));
            } catch (const data::DbError&) {
                // The throwaway cluster of scripts/test goes away anyway.
            }
        }
        pgDatabases.clear();
        pgLogins.clear();
    }
};

// One Scratch per process, built on first use.
Scratch& scratch() {
    static Scratch s;
    return s;
}

// Static, so it can be passed to qAddPostRoutine, which takes a plain function pointer.
void Scratch::dropDatabases() { scratch().dropPg(); }

}  // namespace

// No test may hang on a message box: a message that no ScriptedDialogs
// expects is logged and answered "Nein".
void unerwarteteMeldungen() {
    dialogs::setAnswerer([](dialogs::Kind, const QString&, const QString& text) {
        qWarning("unexpected message: %s", qPrintable(text));
        return false;
    });
}
// Runs when the application object is made, so every test program gets this answerer without
// calling it itself.
Q_COREAPP_STARTUP_FUNCTION(unerwarteteMeldungen)

void addEngineRows() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// Only the column; callers add rows whose names also carry the case, as the data functions of
// tst_berechnung do.
void addEngineColumn() { QTest::addColumn<QString>("engine"); }

QList<QPair<QString, QDateTime>> wallClockCases() {
    return {
        {QStringLiteral("30.12.1899"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {QStringLiteral("01.01.0001"), QDateTime(QDate(1, 1, 1), QTime(0, 0))},
        {QStringLiteral("31.12.9999 23:59:59"), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))},
        {QStringLiteral("27.10.2024 02:30 (doppelt)"), QDateTime(QDate(2024, 10, 27), QTime(2, 30))},
        {QStringLiteral("heute 00:00"), QDateTime(QDate::currentDate(), QTime(0, 0))},
        {QStringLiteral("01.07.2026 12:00"), QDateTime(QDate(2026, 7, 1), QTime(12, 0))},
        {QStringLiteral("28.12.2088 23:58:58"), QDateTime(QDate(2088, 12, 28), QTime(23, 58, 58))},
    };
}

QList<ZoneCase> skippedWallClocks() {
    return {
        {QStringLiteral("Berlin 31.03.2024 02:30"), "Europe/Berlin", data::wallClock(QDate(2024, 3, 31), QTime(2, 30))},
        {QStringLiteral("Santiago 06.09.2026 00:00"), "America/Santiago", data::wallClock(QDate(2026, 9, 6))},
        {QStringLiteral("Beirut 29.03.2026 00:00"), "Asia/Beirut", data::wallClock(QDate(2026, 3, 29))},
        {QStringLiteral("Havanna 08.03.2026 00:00"), "America/Havana", data::wallClock(QDate(2026, 3, 8))},
    };
}

void addSkippedWallClockRows() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("when");
    // With two engines and four zone cases this gives eight rows, the first named "sqlite Berlin
    // 31.03.2024 02:30".
    for (const QString engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const ZoneCase& z : skippedWallClocks())
            QTest::addRow("%s %s", qPrintable(engine), qPrintable(z.name)) << engine << z.zone << z.when;
}

// tzset makes the C library reread TZ. A local QDateTime is invalid when the zone has no such
// local time, so m_ok stays true only if the skipped wall clock is really missing. An invalid
// `skipped` means no check, and m_ok stays true.
Zeitzone::Zeitzone(const QByteArray& zone, const QDateTime& skipped) {
    qputenv("TZ", zone);
    tzset();
    if (skipped.isValid()) m_ok = !QDateTime(skipped.date(), skipped.time()).isValid();
}

// m_clock tells the destructor to restore the real clock. The lambda builds the local time on each
// call, so it is read in whatever zone is set then.
void Zeitzone::clockAt(const QDate& day, const QTime& time) {
    m_clock = true;
    data::setClock([day, time] { return QDateTime(day, time); });
}

// The zone always goes back to Europe/Berlin, not to the zone found before the constructor.
Zeitzone::~Zeitzone() {
    if (m_clock) data::setClock({});
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

std::optional<data::ServerSettings> postgresServer() {
    const QString env = qEnvironmentVariable("AUFMASS_TEST_PG");
    if (env.isEmpty()) return std::nullopt;
    // user:password@host:port
    const QRegularExpression re(QStringLiteral("^([^:@]*)(?::([^@]*))?@(.+)$"));
    const auto m = re.match(env);
    if (!m.hasMatch()) return std::nullopt;
    data::ServerSettings s;
    s.user = m.captured(1);
    s.password = m.captured(2);
    s.serverName = m.captured(3);
    s.databaseName = QStringLiteral("postgres");
    return s;
}

std::optional<data::ServerSettings> freshDatabase(const QString& engine, QString* reason, bool* skip) {
    *skip = false;
    // The folder is what makes the SQLite database fresh; its name is always ROVIDOZ.
    if (engine == QLatin1String("sqlite")) {
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid()) {
            *reason = QStringLiteral("no temporary folder");
            return std::nullopt;
        }
        data::ServerSettings s;
        s.databaseName = QStringLiteral("ROVIDOZ");
        s.dataDir = dir->path();
        scratch().dirs.push_back(std::move(dir));
        return s;
    }
    auto server = postgresServer();
    if (!server) {
        *reason = QStringLiteral("PostgreSQL not available: AUFMASS_TEST_PG is not set");
        *skip = true;
        return std::nullopt;
    }
    // 22 characters: t_ and the first 20 of the UUID's 32 hex digits.
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    try {
        data::Connection admin(*server);
        admin.open();
        // template0 with UTF8 and C collation keeps encoding and sort order independent of the
        // server's defaults. A failure here returns with *skip false, so the row fails.
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                  "LC_COLLATE 'C' LC_CTYPE 'C'").arg(name));
    } catch (const data::DbError& e) {
        *reason = QStringLiteral("PostgreSQL not reachable: ") + e.message();
        return std::nullopt;
    }
    // Both lists empty means no post routine was registered yet; registering once keeps the drop
    // from running twice.
    if (scratch().pgDatabases.isEmpty() && scratch().pgLogins.isEmpty()) qAddPostRoutine(&Scratch::dropDatabases);
    scratch().pgDatabases << name;
    data::ServerSettings s = *server;
    s.databaseName = name;
    return s;
}

QString quotedName(const QString& name) {
    // Inner double quotes are doubled: Ab"c becomes "Ab""c".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString freshLogin(const QString& name, const QString& password, bool canLogin) {
    // Eight hex digits make the name unique. The server settings are dereferenced without a check,
    // so AUFMASS_TEST_PG must be set.
    const QString login = name + QUuid::createUuid().toString(QUuid::Id128).left(8);
    data::Connection admin(*postgresServer());
    admin.open();
    // Single quotes in the password are doubled so it stays one SQL string literal.
    admin.exec(QStringLiteral("CREATE ROLE %1 %2 PASSWORD '%3'")
                   .arg(quotedName(login), canLogin ? QStringLiteral("LOGIN") : QStringLiteral("NOLOGIN"),
                        QString(password).replace(QLatin1Char('\''), QLatin1String("''"))));
    if (scratch().pgDatabases.isEmpty() && scratch().pgLogins.isEmpty()) qAddPostRoutine(&Scratch::dropDatabases);
    scratch().pgLogins << login;
    return login;
}

}  // namespace testdb
