// Date-times on both engines with the workstation in Berlin and the server in
// another zone: every path stores and finds the wall clock as typed, also
// one the workstation's zone skips.
#include "datasetfixture.h"
#include "testdb.h"

#include "platform/data/fieldbinding.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"
#include "platform/data/wallclock.h"

#include <QLineEdit>
#include <QtTest>

#include <ctime>

using namespace data;

namespace {

std::unique_ptr<TableDataSet> lines(Connection& c) {
    auto t = std::make_unique<TableDataSet>();
    t->setConnection(&c);
    t->setTableDef(dsfixture::lineDef());
    return t;
}

QString text(Connection& c, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = c.exec(sql, values);
    return q.next() ? q.value(0).toString() : QStringLiteral("<keine Zeile>");
}

QString clockText(const QDateTime& dt) {
    return dt.date().toString(QStringLiteral("dd.MM.yyyy")) + dt.time().toString(QStringLiteral(" HH:mm:ss.zzz"));
}

// The wall clock of each row's datum, in running-number order.
QStringList wallClocks(DataSet& ds) {
    QStringList out;
    const int fi = ds.fieldByName(QStringLiteral("datum")).index();
    for (int r = 0; r < ds.recordCount(); ++r) out << clockText(ds.valueAt(r, fi).toDateTime());
    return out;
}

// A fresh LINE table and a data set on it, inserting a row of position 1.
struct NewLine {
    explicit NewLine(const ServerSettings& s) : c(s) {
        c.open();
        dsfixture::createTable(c, dsfixture::lineDef());
        t = lines(c);
        t->open();
        t->append();
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
    }
    Connection c;
    std::unique_ptr<TableDataSet> t;
};

// The two rows with the wall clock `when` (positions 1 and 2) are found by
// the value on every path: a query's parameter (the Qt path and the single
// statement), a table's range on the column, its filter, its master link, a
// statement's row; each reads `expected`.
void findsOnEveryPath(Connection& c, const QDateTime& when, const QString& expected) {
    const QStringList beide{expected, expected};
    for (const bool single : {false, true}) {
        QueryDataSet q;
        q.setConnection(&c);
        q.setSingleStatement(single);
        q.setSql(QStringLiteral("SELECT aufmassposnr, datum FROM line WHERE datum = :d ORDER BY aufmassposnr"));
        q.setParam(QStringLiteral("d"), when);
        q.open();
        QCOMPARE(wallClocks(q), beide);
    }
    auto bereich = lines(c);
    bereich->setIndexFieldNames(QStringLiteral("datum;lfdnr"));
    bereich->setRange({when}, {when});
    bereich->open();
    QCOMPARE(wallClocks(*bereich), beide);
    auto filter = lines(c);
    filter->setFilter(QStringLiteral("datum = ?"), {when});
    filter->setFiltered(true);
    filter->open();
    QCOMPARE(wallClocks(*filter), beide);
    QueryDataSet master;
    master.setConnection(&c);
    master.setSql(QStringLiteral("SELECT datum FROM line WHERE aufmassposnr = 1"));
    master.open();
    QCOMPARE(wallClocks(master), QStringList({expected}));
    DataSource quelle(&master);
    auto detail = lines(c);
    detail->setIndexFieldNames(QStringLiteral("datum;lfdnr"));
    detail->setMasterSource(&quelle);
    detail->setMasterFields(QStringLiteral("datum"));
    detail->open();
    QCOMPARE(wallClocks(*detail), beide);
    QSqlQuery roh = c.exec(QStringLiteral("SELECT datum FROM line WHERE datum = ? ORDER BY aufmassposnr"), {when});
    QVERIFY(roh.next());
    QCOMPARE(clockText(Field::fromEngine(FieldType::DateTime, roh.value(0)).toDateTime()), expected);
}

// The datum of position `position`'s line as the engine holds it, as text.
QString gespeichert(Connection& c, int position) {
    return text(c, QStringLiteral("SELECT CAST(datum AS varchar(40)) FROM line WHERE aufmassposnr = ?"), {position});
}

// The new line of position 1 posted: the engine holds its datum as `typed`;
// position 2's line written from outside as `typed`; the program reads both
// as `expected` and finds them by `when` on every path.
void hinUndZurueck(NewLine& neu, const QDateTime& when, const QString& typed, const QString& expected) {
    neu.t->post();
    QCOMPARE(gespeichert(neu.c, 1), typed);
    neu.c.exec(QStringLiteral("INSERT INTO line (aufmassposnr, datum) VALUES (2, '%1')").arg(typed));
    neu.t->refresh();
    QCOMPARE(wallClocks(*neu.t), QStringList({expected, expected}));
    findsOnEveryPath(neu.c, when, expected);
}

}  // namespace

class TestDateTimes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The workstation's zone has summer time; the test cluster runs in UTC.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void wallClock_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QDateTime>("when");
        for (const QString engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const auto& [name, when] : testdb::wallClockCases())
                QTest::addRow("%s %s", qPrintable(engine), qPrintable(name)) << engine << when;
    }
    void wallClock() {
        TESTDB_FRESH(settings);
        QFETCH(QDateTime, when);
        const QString typed = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString expected = clockText(when);
        NewLine neu(settings);
        auto& [c, t] = neu;

        // Written through a data set, seen from outside as typed; written
        // from outside, read by the program; both read back as typed.
        t->fieldByName(QStringLiteral("datum")).setValue(when);
        hinUndZurueck(neu, when, typed, expected);
        if (QTest::currentTestFailed()) return;

        // Another session in another zone reads and writes the same wall clock.
        Connection anders(settings);
        anders.open();
        if (anders.engine() == Engine::PostgreSQL) anders.exec(QStringLiteral("SET TIME ZONE 'Pacific/Kiritimati'"));
        auto dort = lines(anders);
        dort->open();
        QCOMPARE(wallClocks(*dort), QStringList({expected, expected}));
        dort->append();
        dort->fieldByName(QStringLiteral("aufmassposnr")).setValue(3);
        dort->fieldByName(QStringLiteral("datum")).setValue(when);
        dort->post();
        QCOMPARE(gespeichert(c, 3), typed);
    }

    // A wall clock the workstation's zone has no local time for (Berlin's
    // 02:30 on the spring night; midnight where the zone skips it) is read on
    // every path, shown and taken by the date edit, found by a date parameter
    // and written back unchanged, with the workstation in that zone.
    void skippedWallClock_data() { testdb::addSkippedWallClockRows(); }
    void skippedWallClock() {
        TESTDB_FRESH(settings);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, when);
        const QString typed = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString expected = clockText(when);
        NewLine neu(settings);
        auto& [c, t] = neu;
        testdb::Zeitzone zeitzone(zone, when);
        QVERIFY2(zeitzone.ok(), "Die Zeitzone des Prozesses wurde nicht übernommen.");

        // Typed into a data set, seen from outside as typed; written from
        // outside (the Berlin workstation's sheet), read by the program.
        t->fieldByName(QStringLiteral("datum")).setText(when.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        hinUndZurueck(neu, when, typed, expected);
        if (QTest::currentTestFailed()) return;

        // The date edit shows the day and takes it typed again: the day at
        // 00:00 goes to the engine.
        t->first();
        DataSource src(t.get());
        QWidget fenster;
        auto* datum = new QLineEdit(&fenster);
        datum->setObjectName(QStringLiteral("datum"));
        new DateEditBinding(datum, &src, QStringLiteral("datum"));
        fenster.show();
        QCOMPARE(datum->text(), when.toString(QStringLiteral("dd.MM.yyyy")));
        datum->setFocus();
        datum->setCursorPosition(0);
        QTest::keyClicks(datum, when.toString(QStringLiteral("ddMMyyyy")));
        QTest::keyClick(datum, Qt::Key_Return);
        t->post();
        QCOMPARE(gespeichert(c, 1), when.date().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        QCOMPARE(datum->text(), when.toString(QStringLiteral("dd.MM.yyyy")));
        // The row written from outside: unchanged by reading and posting.
        t->last();
        t->edit();
        t->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("Ä"));
        t->post();
        QCOMPARE(gespeichert(c, 2), typed);
    }

    // The server's clock in the session is the workstation's, also where the
    // server does not know the workstation's zone by its name.
    void sessionClock_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("sessionZone");
        QTest::newRow("sqlite") << QStringLiteral("sqlite") << QByteArray("Europe/Berlin") << QString();
        QTest::newRow("postgres") << QStringLiteral("postgres") << QByteArray("Europe/Berlin") << QStringLiteral("Europe/Berlin");
        // The C library takes an unknown zone as UTC; the server refuses its name.
        QTest::newRow("postgres, unbekannte Zone")
            << QStringLiteral("postgres") << QByteArray("Mars/Olympus") << QStringLiteral("<+0000>-00:00");
    }
    void sessionClock() {
        TESTDB_FRESH(settings);
        QFETCH(QByteArray, zone);
        QFETCH(QString, sessionZone);
        if (settings.engine() != Engine::PostgreSQL) QSKIP("Die lokale Datenbank hat keine Zeitzone.");
        qputenv("TZ", zone);
        tzset();
        const auto zurueck = qScopeGuard([] {
            qputenv("TZ", "Europe/Berlin");
            tzset();
        });
        Connection c(settings);
        c.open();
        QCOMPARE(text(c, QStringLiteral("SHOW TimeZone")), sessionZone);
        const QDateTime vorher = QDateTime::currentDateTime();
        const QDateTime server = QDateTime::fromString(text(c, QStringLiteral("SELECT to_char(now(), 'YYYY-MM-DD HH24:MI:SS')")),
                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(qAbs(server.secsTo(vorher)) < 60, qPrintable(server.toString() + QStringLiteral(" / ") + vorher.toString()));
        const QString heute = text(c, QStringLiteral("SELECT CAST(current_date AS varchar(10))"));
        QVERIFY(heute == vorher.date().toString(Qt::ISODate) || heute == QDate::currentDate().toString(Qt::ISODate));
    }
};

QTEST_MAIN(TestDateTimes)
#include "tst_datetimes.moc"
