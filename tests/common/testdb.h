#pragma once
// Test databases on both engines. Data-driven tests add the column "engine"
// with the rows "sqlite" and "postgres"; each test then asks for a fresh,
// empty database of its row's engine. PostgreSQL is reached through the
// environment variable AUFMASS_TEST_PG ("user:password@host:port"), which
// scripts/test sets; without it the PostgreSQL rows are skipped.
#include "platform/data/connection.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace testdb {

// QTest::addColumn<QString>("engine") and one row per engine.
void addEngineRows();
// The same rows, each name prefixed (for tables that combine cases and engines).
void addEngineColumn();

// The server settings of a fresh, empty database for the engine, or nothing
// with *reason set: *skip is true when the engine is not configured here
// (the row is skipped), false when it is configured but failed (the row fails).
std::optional<data::ServerSettings> freshDatabase(const QString& engine, QString* reason, bool* skip);

// Date-times that keep their wall clock on every engine and in every zone,
// by name: the engines' day zero, the first and the last second stored, the
// autumn hour that comes twice in Berlin, today's midnight, a summer noon
// and a late evening far ahead.
QList<QPair<QString, QDateTime>> wallClockCases();

// Wall clocks the workstation's zone skips: Berlin's 02:30 on the spring
// night, and midnight in zones that skip it on their spring day.
struct ZoneCase {
    QString name;
    QByteArray zone;  // TZ of the workstation
    QDateTime when;   // the wall clock (see wallclock.h)
};
QList<ZoneCase> skippedWallClocks();
// The columns "engine", "zone" (QByteArray) and "when" (QDateTime) with a
// row per engine and skipped wall clock.
void addSkippedWallClockRows();

// The process's (the workstation's) time zone set to `zone` while it lives,
// Europe/Berlin again afterwards (and the real clock). Checks that the local clock took the zone:
// ok() is false when `skipped` (a wall clock the zone has no local time for)
// is still a valid local time.
class Zeitzone {
public:
    explicit Zeitzone(const QByteArray& zone, const QDateTime& skipped = {});
    ~Zeitzone();
    bool ok() const { return m_ok; }
    // The workstation's clock fixed to that day at `time` (local) while this
    // lives.
    void clockAt(const QDate& day, const QTime& time);
    Zeitzone(const Zeitzone&) = delete;
    Zeitzone& operator=(const Zeitzone&) = delete;

private:
    bool m_ok = true;
    bool m_clock = false;
};

// Settings for the PostgreSQL maintenance database (for administration tests),
// or nothing when AUFMASS_TEST_PG is not set.
std::optional<data::ServerSettings> postgresServer();

// A login of its own on the test server (requires it): `name` made unique
// (umlauts and blanks are welcome), LOGIN or NOLOGIN, with `password`. It is
// dropped when the test program ends, after the fresh databases, which hold
// the rights it was given (a database of another name must be dropped by its
// test first). Throws data::DbError.
QString freshLogin(const QString& name, const QString& password, bool canLogin = true);
// A name as an SQL identifier in double quotes.
QString quotedName(const QString& name);

}  // namespace testdb

// Declares `settingsVar` as the settings of a fresh database of the engine
// `engineName`, skipping the test when that engine is not available here.
#define TESTDB_FRESH_OF(settingsVar, engineName)                                         \
    QString settingsVar##_why;                                                           \
    bool settingsVar##_skip = false;                                                     \
    const auto settingsVar##_opt =                                                       \
        testdb::freshDatabase(engineName, &settingsVar##_why, &settingsVar##_skip);      \
    if (!settingsVar##_opt && settingsVar##_skip) QSKIP(qPrintable(settingsVar##_why));  \
    if (!settingsVar##_opt) QFAIL(qPrintable(settingsVar##_why));                        \
    const data::ServerSettings settingsVar = *settingsVar##_opt

// Declares `settingsVar` as the settings of a fresh database of the current
// row's engine (column "engine"), skipping the row when it is not available.
#define TESTDB_FRESH(settingsVar)  \
    QFETCH(QString, engine);       \
    TESTDB_FRESH_OF(settingsVar, engine)

// The same for a test that applies to the server alone.
#define TESTDB_FRESH_POSTGRES(settingsVar) TESTDB_FRESH_OF(settingsVar, QStringLiteral("postgres"))
