// The project rules without a screen, on both engines: deleting a project
// with all its rows (and nothing of another project), a failed deletion that
// leaves the project whole, and OZ numbering of bill and measurement positions.
#include "core/projektregeln.h"
#include "core/tools.h"
#include "datenmodulfixture.h"
#include "platform/data/tabledataset.h"
#include "testdb.h"

#include <QtTest>

namespace {

// Counts the rows of one table that belong to one project, or gives -1 when the query yields no
// row. The table name goes in as text because only values can be bound.
int anzahl(TDatenModul& dm, const QString& tabelle, const QString& kommnr) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select count(*) from %1 where kommnr = ?").arg(tabelle), {kommnr});
    return q.next() ? q.value(0).toInt() : -1;
}

// Gives project k exactly one row in each table of kTabellen, plus one erfass row. The rows are
// linked: posmenge and aufpos point to the position, aufpos also to the blatt and raum, and berech
// to the aufpos. The tests check every count against 1.
void mitZeilen(TDatenModul& dm, const QString& k) {
    data::Connection& c = dm.Verbindung();
    dmfixture::projekt(dm, k);
    c.exec(QStringLiteral("insert into los (kommnr, losnr) values (?, '1')"), {k});
    c.exec(QStringLiteral("insert into titel (kommnr, losnr, titelnr) values (?, '1', '01')"), {k});
    const int p = dmfixture::position(dm, k, QStringLiteral("0102"));
    c.exec(QStringLiteral("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) values (?, ?, 'ANG', 0, 5)"),
           {k, p});
    const int b = dmfixture::blatt(dm, k, QStringLiteral("1"), 0);
    const int r = dmfixture::raum(dm, k, QStringLiteral("1"));
    const int a = dmfixture::aufpos(dm, k, p, b, r);
    // The measurement position gets the same number as the bill position, so positionenNummerieren
    // has a posnr to format in both tables.
    c.exec(QStringLiteral("update aufpos set posnr = '0102' where lfdnr = ?"), {a});
    c.exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, gesamt) values (?, ?, 1, 2, 2)"), {k, a});
    // erfass is not in kTabellen; the deletion test checks separately that this row outlives its
    // project.
    c.exec(QStringLiteral("insert into erfass (kommnr, blattnr, posnr) values (?, '1', '0102')"), {k});
}

// The tables a project deletion must empty for one project and leave whole for the other; the
// failure case skips raum because it has been dropped.
const char* const kTabellen[] = {"projekt", "los", "titel", "position", "posmenge", "aufpos", "berech", "blatt", "raum"};

}  // namespace

class TestProjektRegeln : public QObject {
    Q_OBJECT
private slots:
    // DatenModul points into a module owned by the test's dm, so it is cleared once that module is
    // gone.
    void cleanup() { DatenModul = nullptr; }

    // Four rows: each engine once with a clean deletion and once with a deletion that fails.
    void projektLoeschen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("scheitert");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s", e) << e << false;
            QTest::addRow("%s Fehler", e) << e << true;
        }
    }
    void projektLoeschen() {
        TESTDB_FRESH(s);
        QFETCH(bool, scheitert);
        auto dm = dmfixture::erzeugen(s);
        DatenModul = dm.get();
        mitZeilen(*dm, QStringLiteral("1000"));
        mitZeilen(*dm, QStringLiteral("2000"));
        // The tables are opened only after both projects have their rows, so TabProjekt can find
        // project 1000.
        dmfixture::oeffnen(*dm);
        // The cursor stands on the project to be deleted; the failure case checks it is still
        // there afterwards.
        QVERIFY(dm->TabProjekt->locate({QStringLiteral("kommnr")}, {QStringLiteral("1000")}));
        if (scheitert) {
            // Closing raum first lets the table be dropped, and the missing table then makes the
            // deletion throw partway through.
            dm->TabRaum->close();
            dm->Verbindung().exec(QStringLiteral("drop table raum"));
            QVERIFY_THROWS_EXCEPTION(data::DbError, TProjektRegeln(*dm).projektLoeschen(QStringLiteral("1000")));
            for (const char* t : kTabellen)
                if (qstrcmp(t, "raum")) QVERIFY2(anzahl(*dm, QLatin1String(t), QStringLiteral("1000")) == 1, t);
            QCOMPARE(dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("1000"));
            return;
        }
        TProjektRegeln(*dm).projektLoeschen(QStringLiteral("1000"));
        for (const char* t : kTabellen) {
            QVERIFY2(anzahl(*dm, QLatin1String(t), QStringLiteral("1000")) == 0, t);
            // Project 2000 keeps exactly its one row per table, so the deletion was limited to
            // kommnr 1000.
            QVERIFY2(anzahl(*dm, QLatin1String(t), QStringLiteral("2000")) == 1, t);
        }
        QCOMPARE(anzahl(*dm, QStringLiteral("erfass"), QStringLiteral("1000")), 1);
        // Only project 2000 is left in the open project table.
        QCOMPARE(dm->TabProjekt->recordCount(), 1);
        dm->SitzungenSchliessen();
    }

    void positionenNummerieren_data() { testdb::addEngineRows(); }
    void positionenNummerieren() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        DatenModul = dm.get();
        mitZeilen(*dm, QStringLiteral("1000"));
        mitZeilen(*dm, QStringLiteral("2000"));
        dmfixture::oeffnen(*dm);
        // The expected number is built by OzFormatieren from the same two arguments, so the test
        // does not depend on the format itself.
        TProjektRegeln(*dm).positionenNummerieren(QStringLiteral("1000"), QStringLiteral("1122"));
        const QString oz = OzFormatieren(QStringLiteral("1122"), QStringLiteral("0102"));
        // A non-empty expected value keeps the comparison from passing against rows that were
        // never written.
        QVERIFY(!oz.isEmpty());
        for (const char* t : {"position", "aufpos"}) {
            // Ordering by kommnr puts project 1000 first and the untouched project 2000 second.
            QSqlQuery q = dm->Verbindung().exec(QStringLiteral("select kommnr, posnr_oz from %1 order by kommnr").arg(QLatin1String(t)));
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toString(), oz);
            QVERIFY(q.next());
            QVERIFY2(q.value(1).toString().isEmpty(), t);  // another project's row untouched
        }
        dm->SitzungenSchliessen();
    }
};

QTEST_MAIN(TestProjektRegeln)
#include "tst_projektregeln.moc"
