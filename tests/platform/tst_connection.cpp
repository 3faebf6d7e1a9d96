// The connection: opening on both engines, bound values stay data, engine
// failures arrive as DbError, transactions roll back when left.
#include "datasetfixture.h"
#include "fremderbenutzer.h"
#include "testdb.h"

#include "platform/data/connection.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"

#include <QProcess>
#include <QUuid>

#include <sys/stat.h>
#include <QtTest>

namespace {

// Ends every other session on the database, as a server restart or a lost
// network would (from the point of view of the program).
void cutConnections(const data::ServerSettings& settings) {
    // Works through a separate administrator connection to the PostgreSQL server, so only the
    // test's own sessions are cut; pg_backend_pid() excludes the admin session itself so that it
    // can finish the statement.
    auto server = testdb::postgresServer();
    data::Connection admin(*server);
    admin.open();
    // The database name is bound as a value here because datname is compared as data, unlike the
    // ALTER DATABASE below, which has to splice the name into the text because a database name is
    // an identifier.
    admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                              "WHERE datname = ? AND pid <> pg_backend_pid()"),
               {settings.databaseName});
}

// Lets new sessions in or keeps them out, as a server that is down would.
void allowConnections(const data::ServerSettings& settings, bool allow) {
    // Like cutConnections, this goes through its own administrator session rather than the
    // connection under test.
    auto server = testdb::postgresServer();
    data::Connection admin(*server);
    admin.open();
    // ALLOW_CONNECTIONS false keeps new sessions out, including the test connection's reconnect
    // attempts, until this is called again with true. Sessions that already exist are not ended by
    // it, which is why the caller cuts them first.
    admin.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                   .arg(settings.databaseName, allow ? QStringLiteral("true") : QStringLiteral("false")));
}

// Returns -1 instead of throwing when the count query yields no row, so a comparison with an
// expected count fails visibly instead of reading an invalid value.
int countRows(data::Connection& c) {
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM sheet"));
    return q.next() ? q.value(0).toInt() : -1;
}

// The lines of a message that an administrator runs: those after its first.
QStringList commandLines(const QString& message) { return message.split(QLatin1Char('\n')).mid(1); }

}  // namespace

// Each test slot runs once for every row of its _data slot. TESTDB_FRESH declares the settings
// variable that the test then connects with.
class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundValuesAndErrors_data() { testdb::addEngineRows(); }
    void boundValuesAndErrors() {
        TESTDB_FRESH(settings);
        data::Connection c(settings);
        c.open();
        c.exec(QStringLiteral("CREATE TABLE t (k varchar(40), v integer)"));
        // The value holds a quote, a statement separator and a comment marker. Bound through ?, it
        // must be stored verbatim and the table must survive, which the SELECT on the same table
        // then shows.
        c.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {QStringLiteral("a'; DROP TABLE t; --"), 1});
        QSqlQuery q = c.exec(QStringLiteral("SELECT k FROM t WHERE v = ?"), {1});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("a'; DROP TABLE t; --"));
        // A statement the engine rejects must arrive as data::DbError, not as a QSqlQuery that
        // failed silently.
        QVERIFY_THROWS_EXCEPTION(data::DbError, c.exec(QStringLiteral("SELECT nothing FROM nowhere")));
    }

    void transactionRollsBackWhenLeft_data() { testdb::addEngineRows(); }
    void transactionRollsBackWhenLeft() {
        TESTDB_FRESH(settings);
        data::Connection c(settings);
        c.open();
        c.exec(QStringLiteral("CREATE TABLE t (v integer)"));
        // The second insert names a missing table and throws, so tx leaves scope without commit().
        // Its destruction must then undo the first insert too. The catch only swallows the error
        // so that the count can be checked.
        try {
            data::Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
            c.exec(QStringLiteral("INSERT INTO nowhere (v) VALUES (2)"));
            tx.commit();
        } catch (const data::DbError&) {
        }
        QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(q.next());
        // 0 shows that the first insert was undone together with the failed one.
        QCOMPARE(q.value(0).toInt(), 0);
        {
            // The same connection accepts a new transaction after the rollback. Once committed,
            // its single row is the only one in t.
            data::Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (3)"));
            tx.commit();
        }
        q = c.exec(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        // An inner part that failed takes the whole with it, even when the
        // outer level caught its error and went on.
        {
            // outer and inner share connection c. inner is left by an exception without commit,
            // and that marks the whole transaction as failed even though the error is caught
            // inside.
            data::Transaction outer(c);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (4)"));
            try {
                data::Transaction inner(c);
                c.exec(QStringLiteral("INSERT INTO t (v) VALUES (5)"));
                throw data::DbError(QStringLiteral("inner failure"));
            } catch (const data::DbError&) {
            }
            // commit() refuses; leaving the block then rolls back rows 4 and 5 together.
            QVERIFY_THROWS_EXCEPTION(data::DbError, outer.commit());
        }
        q = c.exec(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(q.next());
        // Still only row 3: neither 4 nor 5 survived.
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // After the server connection broke, each kind of statement fails once
    // with the one German message, nothing uncommitted is reported as saved,
    // and the next action after the server is back reconnects; the data sets
    // prepare their statements again.
    void connectionLossAndReconnect_data() {
        // Only PostgreSQL rows, since ending sessions and closing the database to new ones need a
        // server.
        testdb::addEngineColumn();
        QTest::addColumn<QString>("moment");
        // refresh is a read, post is an insert through the data set, commit is a raw insert in a
        // transaction, and serverStillDown is reconnect attempts while the database refuses new
        // sessions.
        for (const char* moment : {"refresh", "post", "commit", "serverStillDown"})
            QTest::newRow(moment) << QStringLiteral("postgres") << QString::fromLatin1(moment);
    }
    void connectionLossAndReconnect() {
        TESTDB_FRESH(settings);
        QFETCH(QString, moment);
        data::Connection c(settings);
        c.open();
        // Builds SHEET with its IxKommNr index so that the table data set can open on that index.
        dsfixture::createTable(c, dsfixture::sheetDef());
        data::TableDataSet t;
        t.setConnection(&c);
        t.setTableDef(dsfixture::sheetDef());
        t.setIndexName(QStringLiteral("IxKommNr"));
        t.open();
        // P1 is posted before the cut; it is the only row that exists before the broken moment.
        t.append();
        t.fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("P1"));
        t.post();
        // Opening and closing q once makes it prepare its statement on the old session. After the
        // reconnect below it must prepare it again on the new one.
        data::QueryDataSet q;
        q.setConnection(&c);
        q.setSql(QStringLiteral("SELECT kommnr FROM sheet WHERE kommnr = :k"));
        q.setParam(QStringLiteral("k"), QStringLiteral("P1"));
        q.open();
        q.close();

        // From here the server side of c's session is gone, but c has not noticed yet.
        cutConnections(settings);
        // Passes only when action throws data::ConnectionLost with the fixed German first line
        // plus more text. A plain DbError or no exception at all fails the test.
        auto expectLost = [](const std::function<void()>& action) {
            try {
                action();
            } catch (const data::ConnectionLost& e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.\n")),
                         qPrintable(e.message()));
                // The fixed first line with its newline is 53 characters long, so more than 55
                // requires at least three more characters: the engine's own text after it.
                QVERIFY(e.message().size() > 55);  // the engine's text below
                return;
            } catch (const data::DbError& e) {
                QFAIL(qPrintable(QStringLiteral("not reported as a lost connection: ") + e.message()));
            }
            QFAIL("the broken connection went unnoticed");
        };
        if (moment == QLatin1String("refresh")) {
            expectLost([&] { t.refresh(); });
        } else if (moment == QLatin1String("post")) {
            // P2 is typed but its post() fails. The data set must stay in edit state so the user
            // could try again; cancel() then drops the row so it never reaches the server.
            t.append();
            t.fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("P2"));
            expectLost([&] { t.post(); });
            QVERIFY(t.isEditing());  // the typed row is kept for another try
            t.cancel();
        } else if (moment == QLatin1String("commit")) {
            // The Transaction lives inside the lambda, so the exception leaves it uncommitted and
            // P3 must not appear in the final count.
            expectLost([&] {
                data::Transaction tx(c);
                c.exec(QStringLiteral("INSERT INTO sheet (kommnr) VALUES (?)"), {QStringLiteral("P3")});
                tx.commit();
            });
        } else {
            // With the database closed to new sessions, every reconnect attempt fails. Two
            // refreshes in a row check that a repeated failure raises the same ConnectionLost
            // again.
            allowConnections(settings, false);
            expectLost([&] { t.refresh(); });
            expectLost([&] { t.refresh(); });  // still down: the same message, no crash
            // Reopened so that the recovery part below can reconnect.
            allowConnections(settings, true);
        }
        // In every moment the loss leaves c closed. No open() is called below, so the next action
        // must reopen it by itself.
        QVERIFY(!c.isOpen());

        // Back: every kind of statement works again on a new session.
        t.refresh();
        // Only P1: P2 was cancelled, P3 was never committed, and in the other moments nothing new
        // was typed.
        QCOMPARE(t.recordCount(), 1);
        t.append();
        t.fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("P4"));
        t.post();
        // q's statement was prepared on the dead session; reopening must prepare it anew on the
        // new one.
        q.open();
        QCOMPARE(q.recordCount(), 1);
        {
            // A raw insert and a data set edit share one transaction on the reconnected
            // connection, so both paths must use the new session.
            data::Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO sheet (kommnr) VALUES (?)"), {QStringLiteral("P5")});
            t.edit();
            t.fieldByName(QStringLiteral("blattnr")).setValue(QStringLiteral("7"));
            t.post();
            tx.commit();
        }
        QCOMPARE(countRows(c), 3);  // P1, P4, P5: nothing of the broken moment
        // A network that goes away is noticed by the socket, not waited for.
        const QString options = c.database().connectOptions();
        QVERIFY(options.contains(QStringLiteral("keepalives=1")));
        QVERIFY(options.contains(QStringLiteral("tcp_user_timeout=15000")));
    }

    // On the local engine every opening checks the database name and the data
    // folder: no database file outside its folder, no folder named after a
    // Windows path.
    void localNameAndFolderChecked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");  // relative to a scratch folder
        QTest::addColumn<QString>("setting");
        // Every row must be refused: escapes out of the folder, absolute paths, drive letters with
        // either separator, and backslashes. setting is the configuration entry the message must
        // cite.
        QTest::newRow("path out of the folder") << "../../x/ROVIDOZ" << "daten" << "DBName";
        QTest::newRow("absolute path") << "/tmp/ROVIDOZ" << "daten" << "DBName";
        QTest::newRow("drive path") << "ROVIDOZ" << "C:\\ROVIDOZ\\daten" << "DBVerzeichnis";
        QTest::newRow("drive with slashes") << "ROVIDOZ" << "C:/ROVIDOZ/daten" << "DBVerzeichnis";
        QTest::newRow("backslashes") << "ROVIDOZ" << "ROVIDOZ\\daten" << "DBVerzeichnis";
    }
    void localNameAndFolderChecked() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, setting);
        QTemporaryDir scratch;
        const QString vorher = QDir::currentPath();
        // The working directory is moved into the scratch folder, so anything created under a
        // relative name would show up in the entry list check below.
        QDir::setCurrent(scratch.path());
        data::ServerSettings s;
        s.databaseName = name;
        // Windows-looking folders are kept as given, because prefixing them would hide the drive
        // letter or backslash. Other folders go two levels deep, e.g. "daten" becomes
        // scratch/a/b/daten, so "../../x/ROVIDOZ" would resolve to scratch/a/x/ROVIDOZ, still
        // inside scratch, where the check below would find it.
        s.dataDir = folder.startsWith(QLatin1String("C:")) || folder.contains(QLatin1Char('\\'))
                        ? folder
                        : scratch.filePath(QStringLiteral("a/b/") + folder);
        // localError() works from the settings alone, before any connection exists. It must name
        // the offending setting in German quotes.
        QVERIFY(!s.localError().isEmpty());
        QVERIFY2(s.localError().contains(QStringLiteral("„%1“").arg(setting)), qPrintable(s.localError()));
        data::Connection c(s);
        try {
            c.open();
            QFAIL("opened");
        } catch (const data::DbError& e) {
            // open() must refuse with exactly the text localError() gives.
            QCOMPARE(e.message(), s.localError());
        }
        QVERIFY(!c.isOpen());
        // Nothing was created anywhere.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // /tmp lies outside scratch, so the absolute-path row checks there directly for a database
        // file.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/ROVIDOZ.sqlite")) || name != QLatin1String("/tmp/ROVIDOZ"));
        QDir::setCurrent(vorher);
    }

    // The write question on both engines: a database that may be written, a
    // file this program's user may not write, a connection that reads only
    // (SQLite's query_only, a read-only transaction on the server), a server
    // database and a login set to read only. The answer names what and why
    // in German with what an administrator must do; a write is refused with
    // that sentence (never the engine's English) and writes nothing; what
    // the message tells the administrator to run makes the next connection
    // write.
    void writeQuestion_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fall");
        // Both engines get a writable case and a read-only connection case; the file case is
        // SQLite only, and the two server setting cases are PostgreSQL only.
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s beschreibbar", e) << e << "beschreibbar";
            QTest::addRow("%s Verbindung liest nur", e) << e << "verbindungLiest";
        }
        QTest::newRow("sqlite Datei schreibgeschützt") << "sqlite" << "dateiGeschuetzt";
        QTest::newRow("postgres Datenbank liest nur") << "postgres" << "datenbankLiest";
        QTest::newRow("postgres Anmeldung liest nur") << "postgres" << "anmeldungLiest";
    }
    void writeQuestion() {
        QFETCH(QString, fall);
        TESTDB_FRESH(settings);
        // pg chooses between the server and file branches below. s starts as a copy of settings,
        // and only anmeldungLiest changes its login.
        const bool pg = settings.engine() == data::Engine::PostgreSQL;
        data::ServerSettings s = settings;
        {
            // Table and first row are made by the owner before any restriction is set, so the
            // final count is 2 after a successful write and 1 otherwise.
            data::Connection c(settings);
            c.open();
            c.exec(QStringLiteral("CREATE TABLE sheet (nr integer, name varchar(40))"));
            c.exec(QStringLiteral("INSERT INTO sheet VALUES (1, 'Erdgeschoß')"));
        }
        using O = data::WriteAccess::Obstacle;
        O erwartet = O::None;
        QString grund;  // the explanation
        // Computed on both engines but used only in the SQLite branches.
        const QString datei = QFileInfo(settings.sqliteFile()).absoluteFilePath();
        // Engaged only for PostgreSQL; the datenbankLiest and anmeldungLiest cases and the command
        // loop at the end use it.
        std::optional<data::Connection> admin;
        if (pg) {
            admin.emplace(*testdb::postgresServer());
            admin->open();
        }
        const QString server = settings.serverName;
        if (!pg) QVERIFY(nobodyGeben(settings.dataDir));
        if (fall == QLatin1String("dateiGeschuetzt")) {
            // As root the file is expected to stay root's with mode 0644, and the fix is chown.
            // Otherwise it stays the test user's with mode 0444, and the fix is chmod u+rw. The
            // expected explanation is built from the same owner, group and mode.
            QVERIFY(unbeschreibbar(datei));
            erwartet = O::FileNotWritable;
            const QString benutzer = FremderBenutzer::name();
            const QString besitzer = alsRoot() ? QStringLiteral("root") : benutzer;
            const QString gruppe = alsRoot() ? QStringLiteral("root") : QString();
            QStringList befehle;
            if (alsRoot()) befehle << QStringLiteral("chown '%1' '%2'").arg(benutzer, datei);
            else befehle << QStringLiteral("chmod u+rw '%1'").arg(datei);
            grund = QStringLiteral("Die Datenbankdatei „%1“ darf der Benutzer „%2“ nicht beschreiben. Sie gehört dem "
                                   "Benutzer „%3“ und der Gruppe „%4“ und hat die Rechte %5. Ein Administrator muss "
                                   "dem Benutzer „%2“ das Schreibrecht auf die Datei geben, zum Beispiel:\n")
                        .arg(datei, benutzer, besitzer, gruppe.isEmpty() ? QFileInfo(datei).group() : gruppe,
                             alsRoot() ? QStringLiteral("0644 (rw-r--r--)") : QStringLiteral("0444 (r--r--r--)")) +
                    befehle.join(QLatin1Char('\n'));
        } else if (fall == QLatin1String("verbindungLiest")) {
            // On the server the read-only connection is named by the setting
            // transaction_read_only; on SQLite it is named by the file path.
            erwartet = O::ReadingConnection;
            grund = pg ? QStringLiteral("Die Verbindung zur Datenbank „%1“ auf dem Server „%2“ darf nur lesen "
                                        "(transaction_read_only).")
                             .arg(settings.databaseName, server)
                       : QStringLiteral("Die Verbindung zur Datenbank „%1“ ist nur zum Lesen geöffnet.").arg(datei);
        } else if (fall == QLatin1String("datenbankLiest")) {
            // A database default only reaches sessions opened later, so the test connection below
            // is affected but admin is not.
            admin->exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(settings.databaseName));
            erwartet = O::ReadOnlyDefault;
            grund = QStringLiteral("Die Datenbank „%1“ auf dem Server „%2“ ist so eingestellt, dass jede Sitzung nur lesen "
                                   "darf (default_transaction_read_only). Ein Administrator muss das aufheben:\n"
                                   "ALTER DATABASE \"%1\" SET default_transaction_read_only = off;")
                        .arg(settings.databaseName, server);
        } else if (fall == QLatin1String("anmeldungLiest")) {
            // The login name holds an umlaut, a blank and a double quote. Every SQL use of it
            // therefore goes through testdb::quotedName, and the message's ALTER ROLE line must
            // quote it the same way.
            s.user = testdb::freshLogin(QStringLiteral("Polier Süd \""), QStringLiteral("lesen"));
            s.password = QStringLiteral("lesen");
            admin->exec(QStringLiteral("ALTER ROLE %1 SET default_transaction_read_only = on").arg(testdb::quotedName(s.user)));
            data::Connection eigner(settings);
            eigner.open();
            // SELECT and INSERT are granted, so the insert is blocked by the read-only default
            // alone, not by a missing privilege.
            eigner.exec(QStringLiteral("GRANT SELECT, INSERT ON sheet TO %1").arg(testdb::quotedName(s.user)));
            erwartet = O::ReadOnlyDefault;
            grund = QStringLiteral("Die Anmeldung „%1“ ist auf dem Server „%2“ so eingestellt, dass jede Sitzung nur lesen "
                                   "darf (default_transaction_read_only). Ein Administrator muss das aufheben:\n"
                                   "ALTER ROLE %3 SET default_transaction_read_only = off;")
                        .arg(s.user, server, testdb::quotedName(s.user));
        }
        // Guards the table: only the beschreibbar case may expect no obstacle.
        QVERIFY2((erwartet == O::None) == (fall == QLatin1String("beschreibbar")), qPrintable(fall));
        // A checksum of the SQLite file before the attempts, compared after them to show that a
        // refused write changed no byte.
        const QByteArray vorher = pg ? QByteArray() : pruefsumme(datei);

        {
            FremderBenutzer nobody;
            data::Connection c(s);
            c.open();
            if (fall == QLatin1String("verbindungLiest")) {
                if (pg) {
                    // The restriction is set after open(): on PostgreSQL inside an explicit
                    // transaction, on SQLite with query_only for the connection. writeAccess()
                    // therefore has to detect it on a live session.
                    c.begin();
                    c.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
                } else {
                    c.exec(QStringLiteral("PRAGMA query_only = 1"));
                }
            }
            // Asked before any write; obstacle, mayWrite() and explanation() must agree with each
            // other and with the case.
            const data::WriteAccess w = c.writeAccess();
            QCOMPARE(int(w.obstacle), int(erwartet));
            QCOMPARE(w.mayWrite(), erwartet == O::None);
            QCOMPARE(w.explanation(), grund);

            // A write: refused with the sentence, nothing written.
            try {
                // In the writable case the insert succeeds and the catch is skipped. Otherwise
                // WriteRefused must come with the fixed prefix plus the same explanation, while
                // the engine's text is kept apart in engineText() and never appears in message().
                c.exec(QStringLiteral("INSERT INTO sheet VALUES (2, 'Dachgeschoß')"));
                QVERIFY2(erwartet == O::None, "written");
            } catch (const data::WriteRefused& e) {
                QVERIFY2(erwartet != O::None, qPrintable(e.message()));
                QCOMPARE(e.message(), QStringLiteral("Die Änderung wurde nicht gespeichert. ") + grund);
                QCOMPARE(int(e.access().obstacle), int(erwartet));
                QVERIFY2(!e.engineText().isEmpty() && !e.message().contains(e.engineText()), qPrintable(e.engineText()));
            }
            // The PostgreSQL read-only transaction may still be open here; it is rolled back
            // before the connection goes out of scope.
            if (c.inTransaction()) c.rollback();
        }
        if (!pg && erwartet != O::None) QCOMPARE(pruefsumme(datei), vorher);
        {
            data::Connection c(settings);
            c.open();
            // Counted through a new owner connection: 2 rows only if the insert went through.
            QCOMPARE(countRows(c), erwartet == O::None ? 2 : 1);
        }

        // What the message tells the administrator to run lets the next
        // connection write.
        for (const QString& befehl : commandLines(grund)) {
            if (pg) admin->exec(befehl);
            else QCOMPARE(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), befehl}), 0);
        }
        // A new connection with the same settings s, opened after the commands, must write. The
        // verbindungLiest restriction belonged only to the earlier session, so that case writes
        // too.
        FremderBenutzer nobody;
        data::Connection c(s);
        c.open();
        QVERIFY2(c.writeAccess().mayWrite(), qPrintable(c.writeAccess().explanation()));
        c.exec(QStringLiteral("INSERT INTO sheet VALUES (3, 'Keller')"));
    }

    // Local files that the program must not or cannot write: a data folder
    // in which this program's user may make no file (opening is refused
    // before the engine is asked: the engine needs it even to read), a file
    // that is no database, and a file of a newer build (opened, but for
    // reading only, whoever may write it). Each is named in German; nothing
    // is written into the file, byte for byte.
    void localFileRefusals_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("Ordner schreibgeschützt") << "ordnerGeschuetzt";
        QTest::newRow("Textdatei") << "textdatei";
        QTest::newRow("neuere Datei") << "neuereDatei";
    }
    void localFileRefusals() {
        QFETCH(QString, fall);
        QTemporaryDir dir;
        data::ServerSettings s;
        s.databaseName = QStringLiteral("ROVIDOZ");
        // The folder name holds a blank and an umlaut, so messages and shell commands must quote
        // it.
        s.dataDir = dir.filePath(QStringLiteral("Daten Süd"));
        QVERIFY(QDir().mkpath(s.dataDir));
        const QString datei = QFileInfo(s.sqliteFile()).absoluteFilePath();
        if (fall == QLatin1String("textdatei")) {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A plain text file in the database file's place.
            f.write("Projekt;Bezeichnung\r\n4711;Neubau Grundschule Süd\r\n");
        } else {
            data::Connection c(s);
            c.open();
            c.exec(QStringLiteral("CREATE TABLE sheet (nr integer, name varchar(40))"));
            c.exec(QStringLiteral("INSERT INTO sheet VALUES (1, 'Erdgeschoß')"));
            // user_version 7 marks the file as a newer format; the expected message says this
            // build writes format 1.
            if (fall == QLatin1String("neuereDatei")) c.exec(QStringLiteral("PRAGMA user_version = 7"));
        }
        QVERIFY(nobodyGeben(dir.path()));
        // The folder: root's (when root), or without write permission; the
        // file alone might be written.
        const bool ordner = fall == QLatin1String("ordnerGeschuetzt");
        const bool root = alsRoot();
        // As root, chown to uid and gid 0 takes the folder away. Otherwise chmod 0555 leaves read
        // and enter but no new files. The expected message shows the resulting owner and mode:
        // 0755 or 0555.
        if (ordner && root) QVERIFY(::chown(QFile::encodeName(s.dataDir).constData(), 0, 0) == 0);
        else if (ordner) QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0555) == 0);
        // Checksum and file list before opening, compared after the block to show nothing was
        // changed or added.
        const QByteArray vorher = pruefsumme(datei);
        const QStringList dateien = QDir(s.dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        {
            FremderBenutzer nobody;
            data::Connection c(s);
            if (fall == QLatin1String("ordnerGeschuetzt")) {
                const QString benutzer = FremderBenutzer::name();
                const QString besitzer = root ? QStringLiteral("root") : benutzer;
                QStringList befehle;
                if (root) befehle << QStringLiteral("chown '%1' '%2'").arg(benutzer, s.dataDir);
                else befehle << QStringLiteral("chmod u+rwx '%1'").arg(s.dataDir);
                try {
                    // The refusal must come from open() itself, as WriteRefused with
                    // FolderNotWritable, and leave the connection closed.
                    c.open();
                    QFAIL("opened");
                } catch (const data::WriteRefused& e) {
                    QCOMPARE(int(e.access().obstacle), int(data::WriteAccess::Obstacle::FolderNotWritable));
                    QCOMPARE(e.message(),
                             QStringLiteral("Die Datenbank „%1“ kann nicht geöffnet werden. Im Datenordner „%2“ darf der "
                                            "Benutzer „%3“ keine Dateien anlegen. Die Datenbank legt dort neben ihrer Datei "
                                            "eigene Hilfsdateien an, auch zum Lesen. Der Ordner gehört dem Benutzer „%4“ "
                                            "und der Gruppe „%5“ und hat die Rechte %6. Ein Administrator muss dem "
                                            "Benutzer „%3“ das Schreibrecht auf den Ordner geben, zum Beispiel:\n")
                                     .arg(datei, s.dataDir, benutzer, besitzer, QFileInfo(s.dataDir).group(),
                                          root ? QStringLiteral("0755 (rwxr-xr-x)") : QStringLiteral("0555 (r-xr-xr-x)")) +
                                 befehle.join(QLatin1Char('\n')));
                }
                QVERIFY(!c.isOpen());
            } else if (fall == QLatin1String("textdatei")) {
                try {
                    // An unrecognised file is a DbError whose German text states it was not
                    // changed; the checksum below holds it to that.
                    c.open();
                    QFAIL("opened");
                } catch (const data::DbError& e) {
                    QCOMPARE(e.message(),
                             QStringLiteral("Die Datei „%1“ ist keine Datenbank dieses Programms: das Datenbankprogramm "
                                            "erkennt ihren Inhalt nicht (eine Datei anderer Art oder eine beschädigte "
                                            "Datenbank). Das Programm hat sie nicht verändert. Bitte prüfen, ob Datenordner "
                                            "und Datenbankname richtig eingestellt sind; ist die Datei beschädigt, muss sie "
                                            "aus einer Sicherung zurückgeholt werden.")
                                 .arg(datei));
                }
                QVERIFY(!c.isOpen());
            } else {
                // A newer build's file, even for a user who may write it.
                c.open();
                // Opened and readable: the row written before comes back.
                QSqlQuery q = c.exec(QStringLiteral("SELECT name FROM sheet"));
                QVERIFY(q.next());
                QCOMPARE(q.value(0).toString(), QStringLiteral("Erdgeschoß"));
                // Releases the finished query before writeAccess() is asked and the writes follow.
                q = QSqlQuery();
                const data::WriteAccess w = c.writeAccess();
                QCOMPARE(int(w.obstacle), int(data::WriteAccess::Obstacle::NewerFormat));
                const QString grund =
                    QStringLiteral("Die Datenbank „%1“ stammt von einer neueren Version des Programms (Dateiformat 7; "
                                   "diese Version schreibt Format 1). Diese Version liest sie nur und schreibt nichts "
                                   "hinein; zum Arbeiten mit ihr muss ein Administrator die neuere Version des Programms "
                                   "installieren.")
                        .arg(datei);
                QCOMPARE(w.explanation(), grund);
                // Insert, update, setting user_version back to 1, and a new table: each kind of
                // write must be refused with the same sentence.
                for (const char* sql : {"INSERT INTO sheet VALUES (2, 'Dach')", "UPDATE sheet SET nr = 2",
                                        "PRAGMA user_version = 1", "CREATE TABLE neu (k integer)"}) {
                    try {
                        c.exec(QString::fromLatin1(sql));
                        QFAIL(sql);
                    } catch (const data::WriteRefused& e) {
                        QCOMPARE(e.message(), QStringLiteral("Die Änderung wurde nicht gespeichert. ") + grund);
                    }
                }
                // Closed while nobody is still in scope, before the file checks below.
                c.close();
            }
        }
        // Gives write permission back before the checks and so that QTemporaryDir can remove the
        // folder at the end.
        if (ordner && !root) QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0755) == 0);
        // Byte-for-byte equal in every case, including the newer file that was opened and read.
        QCOMPARE(pruefsumme(datei), vorher);
        // No file was added beside it either (a newer build's file keeps
        // the companion files the engine makes to read it).
        QStringList danach = QDir(s.dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Names ending in -wal and -shm are SQLite's write-ahead log and shared memory files, made
        // by opening the newer file. They are dropped from the comparison.
        if (fall == QLatin1String("neuereDatei")) danach.removeIf([](const QString& n) { return n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm")); });
        QCOMPARE(danach, dateien);
        if (fall != QLatin1String("neuereDatei")) return;
        // The newer build's file is still its own: version and rows.
        data::Connection c(s);
        c.open();
        // Read back through a new connection: format 7 and the single row show that none of the
        // four refused writes got through.
        QSqlQuery q = c.exec(QStringLiteral("SELECT (SELECT user_version FROM pragma_user_version), count(*) FROM sheet"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 7);
        QCOMPARE(q.value(1).toInt(), 1);
    }

    // A port that is no number is refused with a message naming the setting.
    void malformedPortRefused_data() {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("port");
        // Without a port, 5432 is taken.
        QTest::newRow("host") << "db.example" << true << 5432;
        QTest::newRow("host:port") << "db.example:6543" << true << 6543;
        QTest::newRow("letters") << "db.example:abc" << false << 0;
        QTest::newRow("empty port") << "db.example:" << false << 0;
        // A leading sign, 0 and 70000 are refused just like letters or an empty port.
        QTest::newRow("sign") << "db.example:+5432" << false << 0;
        QTest::newRow("too large") << "db.example:70000" << false << 0;
        QTest::newRow("zero") << "db.example:0" << false << 0;
    }
    void malformedPortRefused() {
        QFETCH(QString, serverName);
        QFETCH(bool, valid);
        QFETCH(int, port);
        data::ServerSettings s;
        s.serverName = serverName;
        s.databaseName = QStringLiteral("ROVIDOZ");
        // serverNameError() is empty exactly for the valid rows; then port() gives the parsed
        // number and nothing is opened.
        QCOMPARE(s.serverNameError().isEmpty(), valid);
        if (valid) {
            QCOMPARE(s.port(), port);
            return;
        }
        QVERIFY(s.serverNameError().contains(QStringLiteral("„ServerName“")));
        data::Connection c(s);
        try {
            c.open();
            QFAIL("opened with a malformed port");
        } catch (const data::DbError& e) {
            // open() refuses with the very text serverNameError() gives.
            QCOMPARE(e.message(), s.serverNameError());
        }
    }

    // A connection the server refuses says why, as the server's SQLSTATE
    // tells it, and what to do: a login of its own without CONNECT, with a
    // wrong or no password, without LOGIN, an unknown one, a missing
    // database, a database closed to connections, no server at all.
    void refusedConnection_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("explanation");  // %1 server, %2 login, %3 database; empty: none
        using R = data::ConnectFailed::Reason;
        // Each row holds the case, the expected Reason, the SQLSTATE the error must carry (empty
        // where none is expected) and the explanation with placeholders.
        QTest::newRow("ohne CONNECT") << "ohneConnect" << int(R::NoConnectRight) << "42501"
                                      << "Der Anmeldung „%2“ fehlt das Recht, sich mit der Datenbank „%3“ zu verbinden. "
                                         "Ein Administrator muss es erteilen:\nGRANT CONNECT ON DATABASE \"%3\" TO \"%2\";";
        const QString passwort = QStringLiteral(
            "Der Server „%1“ hat die Anmeldung „%2“ abgelehnt: Benutzername oder Passwort stimmen nicht. Bitte beide in der "
            "ROVIDOZ.INI prüfen (Einstellungen „ServerAdminUser“ und „ServerAP1“); stimmen sie, muss ein Administrator das "
            "Passwort der Anmeldung neu setzen:\nALTER ROLE \"%2\" PASSWORD '…';");
        // A wrong password, a missing one and an unknown login share the same reason and text: the
        // explanation does not tell which of the three it was.
        QTest::newRow("falsches Passwort") << "falsch" << int(R::WrongPassword) << "28P01" << passwort;
        QTest::newRow("kein Passwort") << "leer" << int(R::WrongPassword) << "" << passwort;
        QTest::newRow("unbekannte Anmeldung") << "unbekannt" << int(R::WrongPassword) << "28P01" << passwort;
        QTest::newRow("ohne LOGIN") << "nologin" << int(R::LoginNotAllowed) << "28000"
                                    << "Der Server „%1“ lässt die Anmeldung „%2“ nicht zu. Bitte den Benutzernamen in der "
                                       "ROVIDOZ.INI prüfen (Einstellung „ServerAdminUser“); stimmt er, muss ein "
                                       "Administrator die Anmeldung zulassen: die Rolle „%2“ braucht das Recht LOGIN, und "
                                       "die Datei pg_hba.conf des Servers muss Anmeldungen von diesem Rechner erlauben.";
        QTest::newRow("Datenbank fehlt") << "fehlt" << int(R::DatabaseMissing) << "3D000"
                                         << "Die Datenbank „%3“ gibt es auf dem Server „%1“ nicht. Bitte Server- und "
                                            "Datenbanknamen in der ROVIDOZ.INI prüfen (Einstellungen „ServerName“ und "
                                            "„DBName“).";
        // A database closed to connections is Reason::Other with SQLSTATE 55000 and an empty
        // explanation.
        QTest::newRow("Verbindungen gesperrt") << "gesperrt" << int(R::Other) << "55000" << "";
        // Port 1 on the server's host is expected to give Unreachable with no SQLSTATE.
        QTest::newRow("kein Server") << "keinServer" << int(R::Unreachable) << ""
                                     << "Der Server „%1“ ist nicht erreichbar. Bitte den Servernamen in der ROVIDOZ.INI "
                                        "prüfen (Einstellung „ServerName“; „Rechner“ oder „Rechner:Port“) und ob der "
                                        "Datenbankserver dort läuft und über das Netz erreichbar ist.";
    }
    void refusedConnection() {
        QFETCH(QString, fall);
        QFETCH(int, reason);
        QFETCH(QString, code);
        QFETCH(QString, explanation);
        const auto admin = testdb::postgresServer();
        // Without an administrator server the whole test is skipped.
        if (!admin) QSKIP("AUFMASS_TEST_PG is not set");
        QString why;
        bool skip = false;
        const auto fresh = testdb::freshDatabase(QStringLiteral("postgres"), &why, &skip);
        QVERIFY2(fresh, qPrintable(why));
        // A login of its own, named as people are (an umlaut, a blank).
        const QString passwort = QStringLiteral("Geh'eim-") + QUuid::createUuid().toString(QUuid::Id128).left(6);
        const QString login =
            testdb::freshLogin(QStringLiteral("Bauleiter Süd "), passwort, fall != QLatin1String("nologin"));
        data::Connection c(*admin);
        c.open();
        data::ServerSettings s = *fresh;
        s.user = login;
        s.password = passwort;
        // Exactly one change is made per row; c is the administrator session for the server-side
        // ones.
        if (fall == QLatin1String("ohneConnect"))
            c.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(fresh->databaseName));
        if (fall == QLatin1String("falsch")) s.password = QStringLiteral("falsch");
        if (fall == QLatin1String("leer")) s.password.clear();
        if (fall == QLatin1String("unbekannt")) s.user = login + QStringLiteral(" unbekannt");
        if (fall == QLatin1String("fehlt")) s.databaseName = fresh->databaseName + QStringLiteral("_fehlt");
        if (fall == QLatin1String("gesperrt"))
            c.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(fresh->databaseName));
        if (fall == QLatin1String("keinServer")) s.serverName = admin->host() + QStringLiteral(":1");

        data::Connection verbindung(s);
        try {
            verbindung.open();
            QFAIL("the server took the connection");
        } catch (const data::ConnectFailed& e) {
            QCOMPARE(int(e.reason()), reason);
            QCOMPARE(e.code(), code);
            // explanation() takes the INI file and setting names to cite from this, and the
            // expected texts show them in place.
            const data::SettingNames namen{QStringLiteral("ROVIDOZ.INI"), QStringLiteral("ServerName"),
                                           QStringLiteral("ServerAdminUser"), QStringLiteral("ServerAP1"),
                                           QStringLiteral("DBName")};
            // The expected text is filled with the values actually used, so the unknown login and
            // the missing database appear with their suffixes.
            QCOMPARE(e.explanation(namen), QString(explanation)
                                               .replace(QLatin1String("%1"), s.serverName)
                                               .replace(QLatin1String("%2"), s.user)
                                               .replace(QLatin1String("%3"), s.databaseName));
            QVERIFY(!e.message().isEmpty());
            if (!passwort.isEmpty()) {
                // The password must appear neither in the message nor in the explanation.
                QVERIFY(!e.message().contains(passwort));
                QVERIFY(!e.explanation(namen).contains(passwort));
            }
        }
        // A refused connection leaves the object closed.
        QVERIFY(!verbindung.isOpen());
    }
};

// Builds main(), which runs every private slot of TestConnection, each once per data row.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
