// Several workstations on one database at once, each with its own
// connection in its own thread: the measured quantity of a measurement
// position stays the sum of its lines, and concurrent quantity summaries of
// one project leave the table one summary leaves. Many rounds, the invariant
// checked after each.
#include "testdb.h"

#include "core/mengensumme.h"
#include "core/schema.h"
#include "platform/data/ddl.h"
#include "platform/data/tabledataset.h"

#include <QtTest>

#include <atomic>
#include <barrier>
#include <thread>

namespace {

void tabellenAnlegen(data::Connection& c) {
    for (const char* t : {"PROJEKT", "AUFPOS", "BERECH", "BLATT", "POSMENGE"})
        data::createTable(c, schema::effektiv(QLatin1String(t)));
}

int einfuegen(data::Connection& c, const QString& sql, const QVariantList& werte, const QString& tabelle) {
    c.exec(sql, werte);
    QSqlQuery q = c.exec(QStringLiteral("select max(lfdnr) from %1").arg(tabelle));
    q.next();
    return q.value(0).toInt();
}

// Runs `arbeit(nummer, verbindung)` in `anzahl` threads at once, each with a
// connection of its own; returns the first failure's text.
QString gleichzeitig(const data::ServerSettings& s, int anzahl,
                     const std::function<void(int, data::Connection&)>& arbeit) {
    std::barrier start(anzahl);
    std::mutex m;
    QString fehler;
    std::vector<std::thread> threads;
    for (int i = 0; i < anzahl; ++i)
        threads.emplace_back([&, i] {
            try {
                data::Connection c(s);
                c.open();
                start.arrive_and_wait();
                arbeit(i, c);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(m);
                if (fehler.isEmpty()) fehler = QString::fromUtf8(e.what());
            }
        });
    for (auto& t : threads) t.join();
    return fehler;
}

}  // namespace

class TestMehrplatz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lines posted into one measurement position by four workstations at once:
    // aufmenge is the sum of the position's lines after every round.
    void aufmengeBeiGleichzeitigenZeilen_data() { testdb::addEngineRows(); }
    void aufmengeBeiGleichzeitigenZeilen() {
        TESTDB_FRESH(settings);
        data::Connection c(settings);
        c.open();
        tabellenAnlegen(c);
        const int pos = einfuegen(c, QStringLiteral("insert into aufpos (lfdposnr, kommnr, aufmenge) values (1, 'A', 0)"), {},
                                  QStringLiteral("aufpos"));
        const int schreiber = 4, zeilen = 3;
        for (int runde = 0; runde < 12; ++runde) {
            const QString fehler = gleichzeitig(settings, schreiber, [&](int nr, data::Connection& eigene) {
                data::TableDataSet t;
                t.setConnection(&eigene);
                t.setTableDef(schema::effektiv(QStringLiteral("BERECH")));
                t.setMasterLink(nullptr, QStringLiteral("IxRavezuzPosNr"), QString());
                // As the data module does: the quantity in the line's transaction.
                t.onWrite = [pos](data::DataSet& ds, const data::DataSet::Row*, const data::DataSet::Row*) {
                    mengen::AufmengenSchreiben(*ds.connection(), {pos});
                };
                t.setFilter(QStringLiteral("1 = 0"));
                t.setFiltered(true);
                t.open();
                for (int z = 0; z < zeilen; ++z) {
                    t.append();
                    t.fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("A"));
                    t.fieldByName(QStringLiteral("aufmassposnr")).setValue(pos);
                    t.fieldByName(QStringLiteral("lfdznr")).setValue(z + 1);
                    t.fieldByName(QStringLiteral("gesamt")).setValue(1.25 + nr);
                    t.post();
                }
            });
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
            QSqlQuery q = c.exec(QStringLiteral("select a.aufmenge, (select sum(gesamt) from berech b "
                                                "where b.aufmassposnr = a.lfdnr) from aufpos a where a.lfdnr = ?"),
                                 {pos});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toDouble(), q.value(1).toDouble());
            QCOMPARE(q.value(1).toDouble(), (runde + 1) * zeilen * (4 * 1.25 + 0 + 1 + 2 + 3));
        }
    }

    // Three summaries of one project at once give the table one summary gives:
    // one row per combination, the sums of the measurement positions.
    void gleichzeitigeZusammenfassungen_data() { testdb::addEngineRows(); }
    void gleichzeitigeZusammenfassungen() {
        TESTDB_FRESH(settings);
        data::Connection c(settings);
        c.open();
        tabellenAnlegen(c);
        c.exec(QStringLiteral("insert into projekt (kommnr) values ('A')"));
        const int b0 = einfuegen(c, QStringLiteral("insert into blatt (kommnr, blattnr, teilrechnr) values ('A', '1', 0)"),
                                 {}, QStringLiteral("blatt"));
        const int b1 = einfuegen(c, QStringLiteral("insert into blatt (kommnr, blattnr, teilrechnr) values ('A', '2', 1)"),
                                 {}, QStringLiteral("blatt"));
        for (int p = 1; p <= 40; ++p)
            for (int b : {b0, b1})
                c.exec(QStringLiteral("insert into aufpos (lfdposnr, lfdblattnr, kommnr, aufmenge) values (?, ?, 'A', ?)"),
                       {p % 20, b, 0.5 * p});
        const QString stand = QStringLiteral(
            "select lfdposnr, kennzeichen, mengenr, count(*), sum(menge) from posmenge where kommnr = 'A' "
            "group by lfdposnr, kennzeichen, mengenr order by lfdposnr, kennzeichen, mengenr");
        auto lesen = [&c, &stand]() {
            QStringList out;
            QSqlQuery q = c.exec(stand);
            while (q.next())
                out << QStringLiteral("%1 %2 %3 x%4 %5")
                           .arg(q.value(0).toInt())
                           .arg(q.value(1).toString())
                           .arg(q.value(2).toInt())
                           .arg(q.value(3).toInt())
                           .arg(q.value(4).toDouble());
            return out;
        };
        mengen::Zusammenfassen(c, QStringLiteral("A"), QDate::currentDate());
        const QStringList einer = lesen();
        QCOMPARE(einer.size(), 40);  // 20 bill positions, offer and partial invoice 1
        for (int runde = 0; runde < 12; ++runde) {
            c.exec(QStringLiteral("delete from posmenge"));
            const QString fehler = gleichzeitig(settings, 3, [](int, data::Connection& eigene) {
                mengen::Zusammenfassen(eigene, QStringLiteral("A"), QDate::currentDate());
            });
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
            QCOMPARE(lesen(), einer);
        }
    }
};

QTEST_MAIN(TestMehrplatz)
#include "tst_mehrplatz.moc"
