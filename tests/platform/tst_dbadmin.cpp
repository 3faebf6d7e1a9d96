// Engine administration and table DDL: what the catalogue reads back after a
// table is created, the server test's codes on both engines, registration,
// the dictionary's table operations, and no password in any error text.
#include "fremderbenutzer.h"
#include "testdb.h"

#include "platform/data/ddl.h"
#include "platform/dbadmin/dbadmin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace data;

namespace {

// One column of every type; the running number deliberately not first.
TableDef fixtureTable() {
    // Builds the table every catalogue and dictionary test works on: its logical name is upper
    // case, while the raw SQL further down reaches it as probe_t.
    TableDef t;
    t.name = QStringLiteral("PROBE_T");
    // Each entry reads as name, type, size, required, which matches the field order of Expected
    // below. Only the String column has a size, and its 10 is expected back from the catalogue.
    // catalogueReadsBackCreatedTable compares these columns by position against the catalogue, so
    // reordering them changes that test's expectations.
    t.columns = {
        {QStringLiteral("kommnr"), FieldType::String, 10, true},
        {QStringLiteral("lfdnr"), FieldType::AutoInc, 0, true},
        {QStringLiteral("anzahl"), FieldType::Integer, 0, false},
        {QStringLiteral("menge"), FieldType::Float, 0, false},
        {QStringLiteral("fertig"), FieldType::Boolean, 0, false},
        {QStringLiteral("bearbeitet"), FieldType::DateTime, 0, false},
        {QStringLiteral("bemerkung"), FieldType::Memo, 0, false},
    };
    // Each index is name, field list, unique flag. The catalogue test expects them back in this
    // order: the unique one on lfdnr first, then the two-field IxKommNr.
    t.indexes = {
        {QStringLiteral("IxlfdNr"), {QStringLiteral("lfdnr")}, true},
        {QStringLiteral("IxKommNr"), {QStringLiteral("kommnr"), QStringLiteral("anzahl")}, false},
    };
    return t;
}

// Appends 12 hex digits of a random UUID, so roles and databases made on the shared server get
// names that differ from run to run.
QString uniqueName(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A PostgreSQL cluster of our own, for the one case the shared server cannot
// give: a server that holds no database besides "postgres" and the templates.
class PrivateCluster {
public:
    // Takes the last version folder under /usr/lib/postgresql in name order as the tool directory.
    // Every early return leaves m_started false, which makes serverTestNoDatabases skip instead of
    // fail.
    PrivateCluster() {
        QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // No installed server or no temporary folder means no cluster.
        if (bins.isEmpty() || !m_dir.isValid()) return;
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(bins.last());
        if (!QFile::exists(m_bin + QStringLiteral("initdb"))) return;
        // m_root decides whether run() wraps the server tools in runuser for the postgres account.
        m_root = geteuid() == 0;  // initdb refuses root: run the tools as "postgres"
        // initdb reads the superuser password from this file through --pwfile; the trailing
        // newline ends the line it reads.
        QFile pw(m_dir.filePath(QStringLiteral("pw")));
        if (!pw.open(QIODevice::WriteOnly)) return;
        pw.write(m_password.toUtf8() + "\n");
        pw.close();
        // As root, the whole temporary folder goes to postgres, so the tools run as that user can
        // write the data folder and read the password file.
        if (m_root && run(QStringLiteral("/bin/chown"), {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), m_dir.path()}, false) != 0) return;
        // Creates the cluster with superuser admin, password login only, UTF-8 and the C locale; a
        // non-zero exit leaves the cluster unstarted.
        if (runPg(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("admin"),
                                            QStringLiteral("--pwfile=") + pw.fileName(), QStringLiteral("--auth=scram-sha-256"),
                                            QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C")}) != 0)
            return;
        // Up to five starts, each on a random port from 20000 to 39999: data1 % 20000 lies in
        // 0..19999, so data1 = 123456 gives 3456 and port 23456. pg_ctl -w waits for the server,
        // so a port already taken shows as a non-zero exit and the next attempt picks another
        // port. The socket lives in the temporary folder, and fsync is off for speed.
        for (int attempt = 0; attempt < 5 && !m_started; ++attempt) {
            m_port = 20000 + int((QUuid::createUuid().data1 % 20000u));
            m_started = runPg(QStringLiteral("pg_ctl"),
                              {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                               QStringLiteral("-o"),
                               QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2 -c fsync=off")
                                   .arg(m_port)
                                   .arg(m_dir.path()),
                               QStringLiteral("start")}) == 0;
        }
    }
    // Stops only a server that was started, with immediate shutdown. The QTemporaryDir member is
    // destroyed after this body, so the folder goes away once the server is down.
    ~PrivateCluster() {
        if (m_started) runPg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    bool started() const { return m_started; }
    // The port is written after the host as host:port. ROVIDOZ need not exist on the cluster,
    // which is what lets the test see the status for a server without that database.
    ServerSettings settings() const {
        ServerSettings s;
        s.serverName = QStringLiteral("127.0.0.1:%1").arg(m_port);
        s.user = QStringLiteral("admin");
        s.password = m_password;
        s.databaseName = QStringLiteral("ROVIDOZ");
        return s;
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    // Returns the program's exit code, or -1 when it did not finish within 60 s, could not start,
    // or crashed. Only when asPostgres is set and the process runs as root is the program wrapped
    // in runuser -u postgres.
    int run(const QString& program, const QStringList& args, bool asPostgres) {
        QProcess p;
        if (asPostgres && m_root)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
        // waitForFinished also returns false when the process never started, so that case gives -1
        // too.
        if (!p.waitForFinished(60000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Server tools always run through the postgres account when root.
    int runPg(const QString& tool, const QStringList& args) { return run(m_bin + tool, args, true); }

    // Holds data/, the password file, the server log and the Unix socket.
    QTemporaryDir m_dir;
    QString m_bin;
    // A fresh random password per cluster: pw followed by 10 hex digits.
    QString m_password = QStringLiteral("pw") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    bool m_root = false;
    bool m_started = false;
    int m_port = 0;
};

// A fresh database on the test server (which must be set), or nothing with
// *why set.
std::optional<ServerSettings> frischeDatenbank(QString* why) {
    // Only why is passed on to the caller; the skip flag the helper sets is dropped.
    bool skip = false;
    return testdb::freshDatabase(QStringLiteral("postgres"), why, &skip);
}

}  // namespace

// Each test connects to a test database of its own: a fresh one from the TESTDB macros, one from
// frischeDatenbank, or a private cluster. A test that needs PostgreSQL skips when AUFMASS_TEST_PG
// is not set.
class TestDbAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every column comes back in order with the type the engine was told, the
    // indexes with their physical names, fields and unique flag.
    void catalogueReadsBackCreatedTable_data() { testdb::addEngineRows(); }
    void catalogueReadsBackCreatedTable() {
        TESTDB_FRESH(settings);
        Connection c(settings);
        c.open();
        const TableDef def = fixtureTable();
        // On the fresh database the table must be absent, so the checks below see only what
        // createTable made.
        QVERIFY(!tableExists(c, def.name));
        createTable(c, def);
        // Created as PROBE_T, the table is still found under the lower-case name.
        QVERIFY(tableExists(c, QStringLiteral("probe_t")));
        // tableNames may report either letter case, so the name is compared without case.
        QVERIFY(tableNames(c).contains(def.name, Qt::CaseInsensitive));

        // pg picks the engine's own catalogue names: the float is double precision on PostgreSQL
        // and real on SQLite, and the boolean is boolean on PostgreSQL and integer on SQLite.
        const bool pg = engine == QLatin1String("postgres");
        struct Expected {
            const char* name;
            const char* type;
            int size;
            bool required;
            bool autoinc;
        };
        // Same order as fixtureTable's columns; only lfdnr is flagged as auto-increment.
        const QList<Expected> expected = {
            {"kommnr", "varchar", 10, true, false},
            {"lfdnr", "integer", 0, true, true},
            {"anzahl", "integer", 0, false, false},
            {"menge", pg ? "double precision" : "real", 0, false, false},
            {"fertig", pg ? "boolean" : "integer", 0, false, false},
            {"bearbeitet", "timestamp", 0, false, false},
            {"bemerkung", "text", 0, false, false},
        };
        // tableColumns must report the columns in creation order for the index-wise comparison
        // below.
        const QList<CatalogColumn> cols = tableColumns(c, def.name);
        QCOMPARE(cols.size(), expected.size());
        for (int i = 0; i < cols.size(); ++i) {
            QCOMPARE(cols[i].name, QLatin1String(expected[i].name));
            QCOMPARE(cols[i].typeName, QLatin1String(expected[i].type));
            QCOMPARE(cols[i].size, expected[i].size);
            QCOMPARE(cols[i].required, expected[i].required);
            QCOMPARE(cols[i].autoIncrement, expected[i].autoinc);
            // catalogTypeName must give the same name the catalogue reports, so the type mapping
            // and the catalogue reading agree for every FieldType.
            QCOMPARE(cols[i].typeName, catalogTypeName(c.engine(), def.columns[i].type));
        }
        // On PostgreSQL both text columns, kommnr (index 0) and bemerkung (index 6), carry the C
        // collation.
        if (pg) {
            QCOMPARE(cols[0].collation, QStringLiteral("C"));
            QCOMPARE(cols[6].collation, QStringLiteral("C"));
        }

        // Physical index names begin with the lower-cased table name: PROBE_T and IxlfdNr give
        // probe_t_ixlfdnr.
        const QList<CatalogIndex> idx = tableIndexes(c, def.name);
        QCOMPARE(idx.size(), 2);
        QCOMPARE(idx[0].name, QStringLiteral("probe_t_ixlfdnr"));
        QCOMPARE(idx[0].fields, QStringList{QStringLiteral("lfdnr")});
        QVERIFY(idx[0].unique);
        // The second name is taken from physicalIndexName itself rather than a literal.
        QCOMPARE(idx[1].name, physicalIndexName(def.name, QStringLiteral("IxKommNr")));
        QCOMPARE(idx[1].fields, (QStringList{QStringLiteral("kommnr"), QStringLiteral("anzahl")}));
        QVERIFY(!idx[1].unique);

        // Running numbers: left out or NULL -> the engine's next number;
        // an explicit number is accepted.
        c.exec(QStringLiteral("INSERT INTO probe_t (kommnr) VALUES (?)"), {QStringLiteral("A")});
        // An explicit running number of 40 is stored as given.
        c.exec(QStringLiteral("INSERT INTO probe_t (kommnr, lfdnr) VALUES (?, ?)"), {QStringLiteral("B"), 40});
        // Only SQLite is fed an explicit NULL; there it must become the next number after 40, that
        // is 41.
        if (!pg) c.exec(QStringLiteral("INSERT INTO probe_t (kommnr, lfdnr) VALUES (?, NULL)"), {QStringLiteral("C")});
        // Sorted by lfdnr, row A has 1 and row B has 40; on SQLite row C follows with 41.
        QSqlQuery q = c.exec(QStringLiteral("SELECT kommnr, lfdnr FROM probe_t ORDER BY lfdnr"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toInt(), 1);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toInt(), 40);
        if (!pg) {
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toInt(), 41);
        }
        // NOT NULL for required fields.
        QVERIFY_THROWS_EXCEPTION(DbError, c.exec(QStringLiteral("INSERT INTO probe_t (anzahl) VALUES (?)"), {1}));

        // Text sorts bytewise on both engines.
        c.exec(QStringLiteral("DELETE FROM probe_t"));
        // In byte order B (0x42) < _ (0x5F) < a (0x61) < b (0x62) < Ä (UTF-8 0xC3 0x84). A
        // case-blind or language-aware order would put Ä near A or mix the cases.
        for (const char* k : {"b", "Ä", "B", "a", "_"})
            c.exec(QStringLiteral("INSERT INTO probe_t (kommnr) VALUES (?)"), {QString::fromUtf8(k)});
        q = c.exec(QStringLiteral("SELECT kommnr FROM probe_t ORDER BY kommnr"));
        QStringList order;
        while (q.next()) order << q.value(0).toString();
        QCOMPARE(order, (QStringList{"B", "_", "a", "b", QString::fromUtf8("Ä")}));
    }

    // Names that are not plain identifiers are refused with DbError already when the statement is
    // built, before anything reaches an engine.
    void identifiersAreChecked() {
        TableDef bad = fixtureTable();
        bad.name = QStringLiteral("t; DROP TABLE x");
        QVERIFY_THROWS_EXCEPTION(DbError, createTableSql(Engine::SQLite, bad));
        TableDef badColumn = fixtureTable();
        badColumn.columns[0].name = QStringLiteral("a\"b");
        QVERIFY_THROWS_EXCEPTION(DbError, createTableSql(Engine::PostgreSQL, badColumn));
        QVERIFY_THROWS_EXCEPTION(DbError, dropTableSql(QStringLiteral("x--")));
        // Database names become file names locally (ROVIDOZ.sqlite), so path parts, quotes and the
        // empty name are refused.
        QVERIFY(!dbadmin::isValidDatabaseName(QStringLiteral("../ROVIDOZ")));
        QVERIFY(!dbadmin::isValidDatabaseName(QStringLiteral("RO\"VIDOZ")));
        QVERIFY(!dbadmin::isValidDatabaseName(QString()));
        QVERIFY(dbadmin::isValidDatabaseName(QStringLiteral("ROVIDOZ")));
    }

    // The dictionary adds tables, lists them, refuses duplicates and never
    // drops a table that holds rows.
    void dictionaryTables_data() { testdb::addEngineRows(); }
    void dictionaryTables() {
        TESTDB_FRESH(settings);
        // Locally the dictionary is the database file itself: opening a missing one reports
        // DictionaryMissing and must not create the file; only registration through a Session
        // creates it.
        if (settings.engine() == Engine::SQLite) {
            // The local dictionary is the file: not there, nothing to open.
            dbadmin::Dictionary none;
            QCOMPARE(none.open(settings), int(dbadmin::DictionaryMissing));
            QVERIFY(!QFile::exists(settings.sqliteFile()));
            dbadmin::Session s;
            QCOMPARE(s.connect(settings), int(dbadmin::Ok));
            QCOMPARE(s.registerDatabase(settings.databaseName, settings.dataDir), int(dbadmin::Ok));
        }
        // From here on both engines have a dictionary to open.
        QVERIFY(dbadmin::dictionaryPresent(settings));
        dbadmin::Dictionary d;
        QStringList names;
        // Listing before open() reports DictionaryNotOpen.
        QCOMPARE(d.tables(&names), int(dbadmin::DictionaryNotOpen));
        QCOMPARE(d.open(settings), int(dbadmin::Ok));
        QCOMPARE(d.addTable(fixtureTable()), int(dbadmin::Ok));
        // The same table added a second time is refused with TableExists.
        QCOMPARE(d.addTable(fixtureTable()), int(dbadmin::TableExists));
        TableDef leer = fixtureTable();
        leer.name = QStringLiteral("LEER_T");
        // LEER_T without indexes shows that a table needs none to be added.
        leer.indexes.clear();
        QCOMPARE(d.addTable(leer), int(dbadmin::Ok));
        QCOMPARE(d.tables(&names), int(dbadmin::Ok));
        // The fresh database holds only the two tables added here.
        QCOMPARE(names.size(), 2);

        // One row through the dictionary's own connection makes PROBE_T non-empty.
        d.connection()->exec(QStringLiteral("INSERT INTO probe_t (kommnr) VALUES (?)"), {QStringLiteral("X")});
        // A table with rows is refused with TableHasRows and is still there afterwards.
        QCOMPARE(d.dropTable(QStringLiteral("PROBE_T")), int(dbadmin::TableHasRows));
        QVERIFY(tableExists(*d.connection(), QStringLiteral("PROBE_T")));
        QCOMPARE(d.dropTable(QStringLiteral("LEER_T")), int(dbadmin::Ok));
        // The second drop finds no table; a name with a semicolon is refused as InvalidName.
        QCOMPARE(d.dropTable(QStringLiteral("LEER_T")), int(dbadmin::TableMissing));
        QCOMPARE(d.dropTable(QStringLiteral("x;y")), int(dbadmin::InvalidName));
        QCOMPARE(d.tables(&names), int(dbadmin::Ok));
        // Only PROBE_T is left.
        QCOMPARE(names.size(), 1);
        QVERIFY(!d.errorText(dbadmin::TableHasRows).isEmpty());
    }

    // Local engine: 1 data folder unusable, 0 file there, 4 file missing;
    // registration creates the file, a second registration is refused.
    void serverTestLocal() {
        // Codes 0, 1 and 4 from the comment above are the status values ServerFound,
        // ServerNoConnection and ServerNotRegistered.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        ServerSettings s;
        s.databaseName = QStringLiteral("ROVIDOZ");

        // A folder below a file can never be created, not even by root.
        QFile blocker(tmp.filePath(QStringLiteral("datei")));
        // The plain file datei makes datei/daten impossible to create.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        s.dataDir = tmp.filePath(QStringLiteral("datei/daten"));
        dbadmin::Session session;
        // status carries the code and result the detailed reason; the session stays unconnected
        // when the folder fails.
        dbadmin::ServerTest t = dbadmin::testServer(session, s);
        QCOMPARE(t.status, int(dbadmin::ServerNoConnection));
        QCOMPARE(t.result, int(dbadmin::DataFolderNotWritable));
        QVERIFY(!session.isConnected());
        QVERIFY(!t.writeObstacle);  // a folder that cannot be made is a matter of the setting
        // An empty data folder also gives no connection.
        s.dataDir.clear();
        QCOMPARE(dbadmin::testServer(session, s).status, int(dbadmin::ServerNoConnection));

        // A missing folder is created; no file yet: 4 (never 2 locally).
        s.dataDir = tmp.filePath(QStringLiteral("neu/daten"));
        // The missing folder is created, but without a database file the status is
        // ServerNotRegistered.
        t = dbadmin::testServer(session, s);
        QCOMPARE(t.status, int(dbadmin::ServerNotRegistered));
        QVERIFY(QDir(s.dataDir).exists());
        QVERIFY(QDir(s.dataDir).entryList(QDir::Files | QDir::Hidden).isEmpty());  // the write probe is gone

        // Registration creates ROVIDOZ.sqlite in the data folder.
        QCOMPARE(session.registerDatabase(QStringLiteral("ROVIDOZ"), s.dataDir), int(dbadmin::Ok));
        QVERIFY(QFile::exists(QDir(s.dataDir).filePath(QStringLiteral("ROVIDOZ.sqlite"))));
        // A second registration of the same name, or a name with a path part, is refused.
        QCOMPARE(session.registerDatabase(QStringLiteral("ROVIDOZ"), s.dataDir), int(dbadmin::DatabaseExists));
        QCOMPARE(session.registerDatabase(QStringLiteral("../x"), s.dataDir), int(dbadmin::InvalidName));

        // index is the one-based position of databaseName in databases: 1 for the only entry
        // ROVIDOZ.
        t = dbadmin::testServer(session, s);
        QCOMPARE(t.status, int(dbadmin::ServerFound));
        QCOMPARE(t.index, 1);
        QCOMPARE(t.databases, QStringList{QStringLiteral("ROVIDOZ")});
        dbadmin::DatabaseInfo info;
        QCOMPARE(session.databaseInfo(QStringLiteral("ROVIDOZ"), &info), int(dbadmin::Ok));
        // The stored data path is the folder made absolute and cleaned.
        QCOMPARE(info.dataPath, QDir::cleanPath(QDir(s.dataDir).absolutePath()));
        // The lookup is case-exact, so rovidoz is not found.
        QCOMPARE(session.databaseInfo(QStringLiteral("rovidoz"), &info), int(dbadmin::DatabaseMissing));

        // The name is compared exactly.
        s.databaseName = QStringLiteral("Rovidoz");
        QCOMPARE(dbadmin::testServer(session, s).status, int(dbadmin::ServerNotRegistered));

        // A folder in which this program's user may make no file: the data
        // layer's reason, in the result and the text; nothing registered.
        s.databaseName = QStringLiteral("ROVIDOZ");
        QVERIFY(nobodyGeben(tmp.path()));
        // Mode 0555 leaves read and execute but no write for owner, group and others.
        QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0555) == 0);
        {
            // The inner block ends nobody's lifetime before the mode goes back to 0755.
            FremderBenutzer nobody;
            t = dbadmin::testServer(session, s);
            QCOMPARE(t.status, int(dbadmin::ServerNoConnection));
            QCOMPARE(t.result, int(dbadmin::DataFolderNotWritable));
            // The obstacle names FolderNotWritable and the folder's absolute path.
            QVERIFY(t.writeObstacle);
            QCOMPARE(int(t.writeObstacle->obstacle), int(data::WriteAccess::Obstacle::FolderNotWritable));
            QCOMPARE(t.writeObstacle->path, QFileInfo(s.dataDir).absoluteFilePath());
            // The session's text is the fixed sentence followed by the obstacle's explanation in
            // parentheses.
            QCOMPARE(session.errorText(t.result), QStringLiteral("Der Datenordner kann nicht angelegt oder nicht beschrieben "
                                                                 "werden. (") +
                                                      t.writeObstacle->explanation() + QLatin1Char(')'));
        }
        // Write access is restored, so the next test reports no obstacle and the temporary folder
        // can be removed.
        QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0755) == 0);
        // With a writable folder and the file in place, testServer reports no obstacle.
        QVERIFY(dbadmin::testServer(session, s).writeObstacle == std::nullopt);
    }

    // Server: 1 wrong password or port, 0 DBName exists, 4 other databases
    // only; a database this login may not connect to does not count.
    void serverTestPostgres() {
        const auto admin = testdb::postgresServer();
        if (!admin) QSKIP("AUFMASS_TEST_PG is not set");
        QString why;
        // The fresh database gives a name that is surely on the server.
        const auto fresh = frischeDatenbank(&why);
        QVERIFY2(fresh, qPrintable(why));

        dbadmin::Session session;
        ServerSettings s = *admin;
        s.databaseName = fresh->databaseName;
        dbadmin::ServerTest t = dbadmin::testServer(session, s);
        // index is one-based, so at(index - 1) must be the fresh name.
        QCOMPARE(t.status, int(dbadmin::ServerFound));
        QVERIFY(t.index > 0);
        QCOMPARE(t.databases.at(t.index - 1), fresh->databaseName);
        // The list leaves out the system databases postgres and template1.
        QVERIFY(!t.databases.contains(QStringLiteral("postgres")));
        QVERIFY(!t.databases.contains(QStringLiteral("template1")));

        // The upper-cased name does not match, so the status is ServerNotRegistered.
        s.databaseName = fresh->databaseName.toUpper();  // exact name only
        QCOMPARE(dbadmin::testServer(session, s).status, int(dbadmin::ServerNotRegistered));

        // Wrong password: 1, and the password appears in no text.
        ServerSettings wrong = *admin;
        // The wrong password holds a quote, and its distinctive part must not turn up in the error
        // text.
        wrong.password = QStringLiteral("falsch'Geheim4711");
        t = dbadmin::testServer(session, wrong);
        QCOMPARE(t.status, int(dbadmin::ServerNoConnection));
        QCOMPARE(t.result, int(dbadmin::ConnectFailed));
        QVERIFY(!session.isConnected());
        QVERIFY(!session.errorText(t.result).contains(QStringLiteral("Geheim4711")));
        // The session's text begins with the fixed ConnectFailed text.
        QVERIFY(session.errorText(t.result).startsWith(dbadmin::errorText(dbadmin::ConnectFailed)));

        ServerSettings wrongPort = *admin;
        // Port 1 on the same host gives no connection.
        wrongPort.serverName = admin->host() + QStringLiteral(":1");
        QCOMPARE(dbadmin::testServer(session, wrongPort).status, int(dbadmin::ServerNoConnection));

        // A dedicated login without CONNECT on the fresh database does not
        // see it in the list, and the server refuses it the database: no
        // connection (1) with the server's reason, neither 0 nor a database
        // to register (4).
        const QString role = uniqueName(QStringLiteral("r_"));
        const QString rolePw = QStringLiteral("pw") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        Connection adminConn(*admin);
        adminConn.open();
        adminConn.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, rolePw));
        // With CONNECT taken from PUBLIC, the new role has no right to the fresh database.
        adminConn.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(fresh->databaseName));
        ServerSettings limited = *admin;
        limited.user = role;
        limited.password = rolePw;
        limited.databaseName = fresh->databaseName;
        t = dbadmin::testServer(session, limited);
        // The session is closed and the role dropped before the checks, so a failing QCOMPARE,
        // which returns from the test, does not leave the role behind.
        session.disconnect();
        adminConn.exec(QStringLiteral("DROP ROLE %1").arg(role));
        QCOMPARE(t.status, int(dbadmin::ServerNoConnection));
        QCOMPARE(t.result, int(dbadmin::ConnectFailed));
        QVERIFY(t.refusal);
        // The refusal carries the server's reason, NoConnectRight.
        QCOMPARE(t.refusal->reason(), data::ConnectFailed::Reason::NoConnectRight);
        // The list this login reads does not contain the database it may not connect to.
        QVERIFY(!t.databases.contains(fresh->databaseName));
    }

    // The list on a shared server while other sessions create and drop
    // databases: every read succeeds and holds the registered database.
    void listWhileDatabasesAreDropped() {
        const auto admin = testdb::postgresServer();
        if (!admin) QSKIP("AUFMASS_TEST_PG is not set");
        QString why;
        const auto fresh = frischeDatenbank(&why);
        QVERIFY2(fresh, qPrintable(why));

        // Two droppers each create and drop 60 databases, 120 in all, while three readers list the
        // databases until both droppers are done.
        constexpr int droppers = 2, readers = 3, rounds = 60;
        // Readers stop once this count reaches 0.
        std::atomic<int> droppersLeft = droppers;
        std::mutex mutex;
        QStringList faults;
        // Threads report faults through this lambda; the mutex serialises appends to faults.
        const auto note = [&](const QString& fault) {
            std::lock_guard lock(mutex);
            faults << fault;
        };
        std::vector<std::thread> threads;
        for (int i = 0; i < droppers; ++i)
            threads.emplace_back([&]() {
                try {
                    Connection conn(*admin);
                    conn.open();
                    for (int r = 0; r < rounds; ++r) {
                        const QString name = uniqueName(QStringLiteral("weg_"));
                        // template0 is used as the source for each throwaway database.
                        conn.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name));
                        conn.exec(QStringLiteral("DROP DATABASE %1").arg(name));
                    }
                } catch (const DbError& e) {
                    note(e.message());
                }
                // The count goes down after the try block, so a failed dropper still lets the
                // readers end.
                --droppersLeft;
            });
        for (int i = 0; i < readers; ++i)
            threads.emplace_back([&]() {
                dbadmin::Session session;
                // A reader that cannot connect records why and does no reading.
                if (session.connect(*admin) != dbadmin::Ok) {
                    note(session.errorText(session.lastResult()));
                    return;
                }
                QStringList names;
                // Every read must succeed and still contain the registered database while others
                // come and go.
                while (droppersLeft > 0) {
                    if (session.databases(&names) != dbadmin::Ok) note(session.errorText(session.lastResult()));
                    else if (!names.contains(fresh->databaseName)) note(QStringLiteral("fehlt: ") + names.join(u' '));
                }
            });
        // Threads are joined before faults is read.
        for (auto& t : threads) t.join();
        // Reports the number of faults and the first one.
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + QStringLiteral(": ") + faults.value(0)));
    }

    // Registration on the server: a checked name, created with its letter
    // case, then found exactly; the same name again is refused.
    void registerOnServer() {
        const auto admin = testdb::postgresServer();
        if (!admin) QSKIP("AUFMASS_TEST_PG is not set");
        dbadmin::Session session;
        // Before connect() registration reports NotConnected.
        QCOMPARE(session.registerDatabase(QStringLiteral("X")), int(dbadmin::NotConnected));
        QCOMPARE(session.connect(*admin), int(dbadmin::Ok));
        // A name with a quote and an appended clause is refused as InvalidName.
        QCOMPARE(session.registerDatabase(QStringLiteral("a\" TEMPLATE template1 --")), int(dbadmin::InvalidName));
        const QString name = uniqueName(QStringLiteral("Reg_"));
        // The mixed-case Reg_ name must be created with its letter case.
        QCOMPARE(session.registerDatabase(name), int(dbadmin::Ok));
        ServerSettings s = *admin;
        s.databaseName = name;
        dbadmin::ServerTest t = dbadmin::testServer(session, s);
        QCOMPARE(t.status, int(dbadmin::ServerFound));
        // Registering the same name again gives DatabaseExists.
        QCOMPARE(session.registerDatabase(name), int(dbadmin::DatabaseExists));

        // The new database sorts bytewise and takes our tables.
        dbadmin::Dictionary d;
        // databaseSettings(name) gives settings for the new database, which the dictionary opens.
        QCOMPARE(d.open(session.databaseSettings(name)), int(dbadmin::Ok));
        // The new database's collation must be C, for byte-order sorting.
        QSqlQuery q = d.connection()->exec(QStringLiteral("SELECT datcollate FROM pg_database WHERE datname = current_database()"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("C"));
        QCOMPARE(d.addTable(fixtureTable()), int(dbadmin::Ok));
        // Dictionary and session close before the drop below.
        d.close();
        session.disconnect();

        Connection adminConn(*admin);
        adminConn.open();
        // Quoting keeps the mixed case of the name; WITH (FORCE) ends any sessions still on the
        // database.
        adminConn.exec(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name));
    }

    // Code 2 needs a server that holds nothing besides "postgres": a cluster
    // of our own.
    void serverTestNoDatabases() {
        // The test still needs AUFMASS_TEST_PG, although it uses a cluster of its own.
        if (!testdb::postgresServer()) QSKIP("AUFMASS_TEST_PG is not set");
        PrivateCluster cluster;
        if (!cluster.started()) QSKIP("no PostgreSQL cluster of our own can be started here");
        dbadmin::Session session;
        ServerSettings s = cluster.settings();
        dbadmin::ServerTest t = dbadmin::testServer(session, s);
        // The connection works (result Ok), but the cluster holds no user database: status
        // ServerNoDatabases.
        QCOMPARE(t.result, int(dbadmin::Ok));
        QCOMPARE(t.status, int(dbadmin::ServerNoDatabases));
        QVERIFY(t.databases.isEmpty());
        // With only ANDERE registered, ROVIDOZ is still missing: status ServerNotRegistered.
        QCOMPARE(session.registerDatabase(QStringLiteral("ANDERE")), int(dbadmin::Ok));
        QCOMPARE(dbadmin::testServer(session, s).status, int(dbadmin::ServerNotRegistered));
        QCOMPARE(session.registerDatabase(s.databaseName), int(dbadmin::Ok));
        t = dbadmin::testServer(session, s);
        QCOMPARE(t.status, int(dbadmin::ServerFound));
        // Both names are listed, ROVIDOZ second, so index is 2.
        QCOMPARE(t.databases, (QStringList{QStringLiteral("ANDERE"), QStringLiteral("ROVIDOZ")}));
        QCOMPARE(t.index, 2);
        session.disconnect();
    }

    // A password of three letters that is part of the login's name and of
    // the server's text: a refused connection of the session (wrong
    // password) and of a database's dictionary (no CONNECT) reads the
    // server's text whole and the same as with another password; no stars.
    void kurzesPasswort() {
        TESTDB_FRESH_POSTGRES(fresh);
        const auto admin = testdb::postgresServer();
        // A dedicated login whose password is Richtig-1.
        const QString login = testdb::freshLogin(QStringLiteral("user"), QStringLiteral("Richtig-1"));
        Connection adminConn(*admin);
        adminConn.open();
        // Without CONNECT on the fresh database, the dictionary's open is refused even with the
        // right password.
        adminConn.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(fresh.databaseName));

        // The texts with that password, and the server's own.
        auto texte = [&](const QString& passwort, QString* server) {
            ServerSettings s = fresh;
            s.user = login;
            s.password = passwort;
            dbadmin::Session session;
            QStringList out;
            // Connecting with the tried password fails; the session's ConnectFailed text is kept.
            out << (session.connect(s) == dbadmin::ConnectFailed ? session.errorText(dbadmin::ConnectFailed) : QString());
            // A direct connection captures the server's own message.
            try {
                Connection probe(s);
                probe.open();
            } catch (const DbError& e) {
                *server = e.message();
            }
            // The role takes the tried password, so the dictionary's connection passes the
            // password check and is refused only for the missing CONNECT.
            adminConn.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(testdb::quotedName(login), passwort));
            dbadmin::Dictionary dictionary;
            out << (dictionary.open(s) == dbadmin::ConnectFailed ? dictionary.errorText(dbadmin::ConnectFailed) : QString());
            // The login's password goes back to Richtig-1 for the next call.
            adminConn.exec(QStringLiteral("ALTER ROLE %1 PASSWORD 'Richtig-1'").arg(testdb::quotedName(login)));
            return out;
        };
        QString serverSer, serverXyz;
        // ser is part of the login name and of the word server in the server's text; xyz is part
        // of neither. Identical texts for both passwords show that nothing in the text is masked.
        const QStringList mitSer = texte(QStringLiteral("ser"), &serverSer);
        const QStringList mitXyz = texte(QStringLiteral("xyz"), &serverXyz);
        QCOMPARE(mitSer, mitXyz);
        QCOMPARE(serverSer, serverXyz);
        // The server's text contains server, so ser really occurs in it.
        QVERIFY(serverSer.contains(QLatin1String("server")));
        for (const QString& t : mitSer) {
            QVERIFY2(t.startsWith(dbadmin::errorText(dbadmin::ConnectFailed)), qPrintable(t));
            QVERIFY2(!t.contains(QLatin1String("***")), qPrintable(t));
            // The login's name appears inside German quotation marks „“.
            QVERIFY2(t.contains(QStringLiteral("„%1“").arg(login)), qPrintable(t));
        }
        // The session's text carries the server's message whole.
        QVERIFY2(mitSer.first().contains(serverSer), qPrintable(mitSer.first()));
    }
};

// Runs the slots of TestDbAdmin in order.
QTEST_MAIN(TestDbAdmin)
#include "tst_dbadmin.moc"
