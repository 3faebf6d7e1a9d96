// The local engine's file layer of the free statement's connection: it opens
// the same database file wherever the data folder is, counts only the
// engine's temporary files, refuses a write past the bound as the engine's
// "disk full", and gives back what a closed file held.
#include "platform/data/connection.h"
#include "platform/data/sqlitetempfiles.h"

#include <QDir>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

namespace {

data::ServerSettings ordnerMit(const QString& basis, const QString& ordner)
{
    data::ServerSettings s;
    s.databaseName = QStringLiteral("ROVIDOZ");
    s.dataDir = basis + QLatin1Char('/') + ordner;
    QDir().mkpath(s.dataDir);
    return s;
}

int zahl(data::Connection& c, const QString& sql)
{
    QSqlQuery q = c.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// A sort of about 40 MB of rows.
const QString kSortieren = QStringLiteral(
    "with recursive r(i) as (select 1 union all select i + 1 from r where i < 200000) "
    "select count(*) from (select printf('%.*c', 200, 'x') || i as t from r order by t desc limit -1 offset 1)");

}  // namespace

class TstSqliteTempFiles : public QObject {
    Q_OBJECT
private slots:
    void ordner_data();
    void ordner();
    void grenze();
    void nurZwischendateien();
};

// Characters that mean something in a URI, umlauts and blanks in the data
// folder: the layer opens the file the program's own connection has.
void TstSqliteTempFiles::ordner_data()
{
    QTest::addColumn<QString>("ordner");
    QTest::newRow("umlaute") << QStringLiteral("Dätén Müller");
    QTest::newRow("prozent") << QStringLiteral("100% sicher %41");
    QTest::newRow("raute und frage") << QStringLiteral("a#b?vfs=unix&mode=ro");
    QTest::newRow("plus und gleich") << QStringLiteral("x+y=z;w");
}

void TstSqliteTempFiles::ordner()
{
    QFETCH(QString, ordner);
    QTemporaryDir basis;
    const data::ServerSettings s = ordnerMit(basis.path(), ordner);
    {
        data::Connection eigene(s);
        eigene.open();
        eigene.exec(QStringLiteral("create table t (n integer)"));
        eigene.exec(QStringLiteral("insert into t values (1), (2), (3)"));
    }
    data::Connection schicht(s);
    schicht.setSqliteFileLayer(data::sqliteTempFileLayer());
    schicht.open();
    QCOMPARE(zahl(schicht, QStringLiteral("select count(*) from t")), 3);
    QCOMPARE(zahl(schicht, QStringLiteral("select count(*) from pragma_database_list where file like '%ROVIDOZ%'")), 1);
    schicht.close();
    // No other file beside the database's own.
    for (const QString& datei : QDir(s.dataDir).entryList(QDir::Files))
        QVERIFY2(datei.startsWith(QLatin1String("ROVIDOZ")), qPrintable(datei));
    QCOMPARE(QDir(basis.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList(ordner));
}

// A sort past the bound ends with SQLITE_FULL; what the files held is given
// back when they close; without a bound on the thread, or on a connection
// of the default layer, the same sort runs.
void TstSqliteTempFiles::grenze()
{
    QTemporaryDir basis;
    const data::ServerSettings s = ordnerMit(basis.path(), QStringLiteral("daten"));
    data::Connection schicht(s);
    schicht.setSqliteFileLayer(data::sqliteTempFileLayer());
    schicht.open();
    schicht.exec(QStringLiteral("PRAGMA temp_store = FILE"));
    {
        data::SqliteTempFileBound grenze(4 * 1024 * 1024);
        try {
            zahl(schicht, kSortieren);
            QFAIL("sorted past the bound");
        } catch (const data::DbError& e) {
            QCOMPARE(e.code(), QString::number(13));  // SQLITE_FULL
        }
        QVERIFY(grenze.reached());
        QVERIFY2(grenze.peak() <= 4 * 1024 * 1024, qPrintable(QString::number(grenze.peak())));
        QVERIFY(grenze.peak() > 3 * 1024 * 1024);
        QCOMPARE(grenze.held(), 0);
    }
    {
        data::SqliteTempFileBound grenze(256 * 1024 * 1024);
        QCOMPARE(zahl(schicht, kSortieren), 199999);
        QVERIFY(!grenze.reached());
        QVERIFY(grenze.peak() > 4 * 1024 * 1024);
        QCOMPARE(grenze.held(), 0);
    }
    QCOMPARE(zahl(schicht, kSortieren), 199999);
    data::SqliteTempFileBound grenze(4 * 1024 * 1024);
    data::Connection eigene(s);
    eigene.open();
    eigene.exec(QStringLiteral("PRAGMA temp_store = FILE"));
    QCOMPARE(zahl(eigene, kSortieren), 199999);
    QVERIFY(!grenze.reached());
}

// The database file, its journal and WAL are no temporary files: a write of
// 40 MB into the database passes a bound of 1 MB.
void TstSqliteTempFiles::nurZwischendateien()
{
    QTemporaryDir basis;
    const data::ServerSettings s = ordnerMit(basis.path(), QStringLiteral("daten"));
    data::Connection schicht(s);
    schicht.setSqliteFileLayer(data::sqliteTempFileLayer());
    schicht.open();
    data::SqliteTempFileBound grenze(1024 * 1024);
    schicht.exec(QStringLiteral("create table t (s text)"));
    schicht.exec(QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r where i < 20000) "
                                "insert into t select printf('%.*c', 2000, 'x') from r"));
    QCOMPARE(zahl(schicht, QStringLiteral("select count(*) from t")), 20000);
    QVERIFY(!grenze.reached());
}

QTEST_MAIN(TstSqliteTempFiles)
#include "tst_sqlitetempfiles.moc"
