// The project lock on both engines: taking, releasing only what is held here,
// clearing by hand, and workstations racing for one project with their own
// connections, both attempts started at the same moment.
#include "core/projektsperre.h"
#include "datenmodulfixture.h"
#include "testdb.h"

#include <QtTest>
#include <atomic>
#include <latch>
#include <thread>

namespace {

int sperre(data::Connection& c, const QString& kommnr) {
    QSqlQuery q = c.exec(QStringLiteral("select lock from projekt where kommnr = ?"), {kommnr});
    return q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

class TestProjektSperre : public QObject {
    Q_OBJECT
private slots:
    void takeAndRelease_data();
    void takeAndRelease();
    void releaseOnlyOwnLock_data() { testdb::addEngineRows(); }
    void releaseOnlyOwnLock();
    void blankProject_data() { testdb::addEngineRows(); }
    void blankProject();
    void race_data() { testdb::addEngineRows(); }
    void race();
};

void TestProjektSperre::takeAndRelease_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("vorher");
    QTest::addColumn<bool>("genommen");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s frei", e) << e << QVariant(0) << true;
        QTest::addRow("%s leer", e) << e << QVariant() << true;
        QTest::addRow("%s gesperrt", e) << e << QVariant(1) << false;
    }
}

void TestProjektSperre::takeAndRelease() {
    TESTDB_FRESH(s);
    QFETCH(QVariant, vorher);
    QFETCH(bool, genommen);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, QStringLiteral("1000"));
    dmfixture::projekt(*dm, QStringLiteral("2000"));
    data::Connection& c = dm->Verbindung();
    c.exec(QStringLiteral("update projekt set lock = ? where kommnr = '2000'"), {vorher});
    TProjektSperre sp([&c]() -> data::Connection& { return c; });
    QCOMPARE(sp.nehmen(QStringLiteral("2000")), genommen);
    QCOMPARE(sperre(c, QStringLiteral("2000")), 1);
    QCOMPARE(sp.haelt(QStringLiteral("2000")), genommen);
    QCOMPARE(sp.offen(), genommen ? QStringLiteral("2000") : QString());
    // Taking the held one again succeeds without a write.
    QCOMPARE(sp.nehmen(QStringLiteral("2000")), genommen);
    sp.freigeben();
    // Released only when it was taken here.
    QCOMPARE(sperre(c, QStringLiteral("2000")), genommen ? 0 : 1);
    QVERIFY(!sp.haeltEine());
    QCOMPARE(sperre(c, QStringLiteral("1000")), 0);
    // One lock per workstation: taking another project releases the first.
    QVERIFY(sp.nehmen(QStringLiteral("1000")));
    if (genommen) {
        QVERIFY(sp.nehmen(QStringLiteral("2000")));
        QCOMPARE(sperre(c, QStringLiteral("1000")), 0);
    }
    // By hand: any lock goes, and a held one is forgotten.
    sp.loeschen(QStringLiteral("2000"));
    QCOMPARE(sperre(c, QStringLiteral("2000")), 0);
    sp.loeschen(QStringLiteral("1000"));
    QVERIFY(!sp.haeltEine());
}

// Two workstations: A releases its lock (saving), B takes the project, A's
// later release, close or search must leave B's lock.
void TestProjektSperre::releaseOnlyOwnLock() {
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, QStringLiteral("4711"));
    data::Connection a(s), b(s);
    a.open();
    b.open();
    TProjektSperre platzA([&a]() -> data::Connection& { return a; });
    TProjektSperre platzB([&b]() -> data::Connection& { return b; });
    QVERIFY(platzA.nehmen(QStringLiteral("4711")));
    QVERIFY(!platzB.nehmen(QStringLiteral("4711")));
    platzA.freigeben();
    QVERIFY(platzB.nehmen(QStringLiteral("4711")));
    QVERIFY(!platzA.nehmen(QStringLiteral("4711")));
    platzA.freigeben();
    QCOMPARE(sperre(a, QStringLiteral("4711")), 1);
    QVERIFY(platzB.haelt(QStringLiteral("4711")));
    // A lock that was cleared by hand and taken by another workstation since
    // is not written over either.
    platzB.vergessen();
    b.exec(QStringLiteral("update projekt set lock = 0"));
    QVERIFY(platzA.nehmen(QStringLiteral("4711")));
    platzA.freigeben();
    QCOMPARE(sperre(a, QStringLiteral("4711")), 0);
}

void TestProjektSperre::blankProject() {
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    data::Connection& c = dm->Verbindung();
    c.exec(QStringLiteral("insert into projekt (kommnr, lock) values ('', 0)"));
    TProjektSperre sp([&c]() -> data::Connection& { return c; });
    QVERIFY(sp.nehmen(QString()));
    QCOMPARE(sperre(c, QStringLiteral("")), 1);
    QVERIFY(sp.haeltEine());
    QVERIFY(sp.offen().isEmpty());
    // Saved under its number: the held lock follows it.
    c.exec(QStringLiteral("update projekt set kommnr = '3000' where kommnr = ''"));
    sp.nummerErhalten(QStringLiteral("3000"));
    QVERIFY(sp.haelt(QStringLiteral("3000")));
    sp.nummerErhalten(QStringLiteral("9999"));
    QVERIFY(sp.haelt(QStringLiteral("3000")));
    sp.freigeben();
    QCOMPARE(sperre(c, QStringLiteral("3000")), 0);
}

// Many rounds: two workstations, each on its own connection and thread, try
// to take the same free project at the same moment; exactly one wins.
void TestProjektSperre::race() {
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, QStringLiteral("5000"));
    constexpr int runden = 150;
    std::atomic<int> siege[2] = {0, 0};
    std::atomic<int> fehler = 0;
    std::latch bereit(2);
    std::vector<std::unique_ptr<std::latch>> start, ende;
    for (int r = 0; r < runden; ++r) {
        start.push_back(std::make_unique<std::latch>(2));
        ende.push_back(std::make_unique<std::latch>(3));
    }
    std::vector<int> gewinner(runden * 2, 0);
    auto platz = [&](int nr) {
        try {
            data::Connection c(s);
            c.open();
            TProjektSperre sp([&c]() -> data::Connection& { return c; });
            bereit.count_down();
            for (int r = 0; r < runden; ++r) {
                start[r]->arrive_and_wait();
                const bool ok = sp.nehmen(QStringLiteral("5000"));
                gewinner[r * 2 + nr] = ok;
                if (ok) ++siege[nr];
                ende[r]->arrive_and_wait();
                // Between rounds the winner releases; the main thread checks first.
                sp.freigeben();
            }
        } catch (const data::DbError& e) {
            qWarning("%s", qPrintable(e.message()));
            ++fehler;
            for (int r = 0; r < runden; ++r) {
                start[r]->count_down();
                ende[r]->count_down();
            }
        }
    };
    std::thread t0(platz, 0), t1(platz, 1);
    data::Connection pruefen(s);
    pruefen.open();
    int doppelt = 0, keiner = 0;
    for (int r = 0; r < runden; ++r) {
        ende[r]->arrive_and_wait();
        const int n = gewinner[r * 2] + gewinner[r * 2 + 1];
        if (n > 1) ++doppelt;
        if (n == 0) ++keiner;
    }
    t0.join();
    t1.join();
    QCOMPARE(fehler.load(), 0);
    QCOMPARE(doppelt, 0);
    QCOMPARE(keiner, 0);
    QCOMPARE(siege[0] + siege[1], runden);
    QCOMPARE(sperre(pruefen, QStringLiteral("5000")), 0);
}

QTEST_MAIN(TestProjektSperre)
#include "tst_projektsperre.moc"
