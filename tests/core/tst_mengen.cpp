// The quantity summary per partial invoice on both engines: offer and
// partial-invoice sums per bill position, supplements, imported offer rows,
// other projects, repeated runs, one transaction, and the link of the
// position quantities afterwards.
#include "datenmodulfixture.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "platform/data/wallclock.h"

#include <QDate>
#include <QtTest>

using namespace dmfixture;

namespace {

// One POSMENGE row as the test compares it.
struct Menge {
    int lfdnr;
    QString kommnr;
    int lfdposnr;
    QString kennzeichen;
    int mengenr;
    double menge;
    QString bemerkung;
    QDateTime bearbeitet;
};

QString zeileText(const Menge& m) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(m.kommnr)
        .arg(m.lfdposnr)
        .arg(m.kennzeichen)
        .arg(m.mengenr)
        .arg(m.menge, 0, 'f', 3)
        .arg(m.bemerkung);
}

QList<Menge> posmenge(TDatenModul& dm) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral(
        "select lfdnr, kommnr, lfdposnr, kennzeichen, mengenr, menge, bemerkung, bearbeitet from posmenge order by lfdnr"));
    QList<Menge> out;
    while (q.next())
        out << Menge{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toInt(),    q.value(3).toString(),
                     q.value(4).toInt(),    q.value(5).toDouble(), q.value(6).toString(),
                     data::Field::fromEngine(data::FieldType::DateTime, q.value(7)).toDateTime()};
    return out;
}

// The rows as "kommnr|lfdposnr|kennzeichen|mengenr|menge|bemerkung", sorted.
QStringList texte(const QList<Menge>& mengen) {
    QStringList out;
    for (const Menge& m : mengen) out << zeileText(m);
    out.sort();
    return out;
}

int mengeZeile(TDatenModul& dm, const QString& kommnr, int lfdposnr, const QString& kennzeichen, int mengenr,
               double menge, const QString& bemerkung = QString()) {
    dm.Verbindung().exec(QStringLiteral("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge, bearbeitet, "
                                        "bemerkung) values (?, ?, ?, ?, ?, ?, ?)"),
                         {kommnr, lfdposnr, kennzeichen, mengenr, menge, QDateTime(QDate(2001, 2, 3), QTime(0, 0)),
                          bemerkung});
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select max(lfdnr) from posmenge"));
    q.next();
    return q.value(0).toInt();
}

// Project A with its sheets, bill positions and measured quantities; project B
// beside it; project C without measurement positions.
struct Umgebung {
    std::unique_ptr<TDatenModul> dm;
    int p1 = 0, p2 = 0, p3 = 0, pB = 0;
    int angImport = 0;  // the offer row of P1 written by the ERP import
};

Umgebung aufbauen(const data::ServerSettings& s) {
    Umgebung u;
    u.dm = erzeugen(s);
    TDatenModul& dm = *u.dm;
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    projekt(dm, a);
    projekt(dm, b);
    projekt(dm, c);
    const int s0 = blatt(dm, a, QStringLiteral("1"), 0);
    const int sLeer = blatt(dm, a, QStringLiteral("2"), QVariant());
    const int s1a = blatt(dm, a, QStringLiteral("3"), 1);
    const int s1b = blatt(dm, a, QStringLiteral("4"), 1);
    const int s2 = blatt(dm, a, QStringLiteral("5"), 2);
    const int sMinus = blatt(dm, a, QStringLiteral("6"), -1);
    const int sB = blatt(dm, b, QStringLiteral("1"), 1);
    const int r = raum(dm, a, QStringLiteral("EG"));
    u.p1 = position(dm, a, QStringLiteral("0010"));
    u.p2 = position(dm, a, QStringLiteral("0020"));
    u.p3 = position(dm, a, QStringLiteral("0030"));
    u.pB = position(dm, b, QStringLiteral("0010"));

    // P1: offer measurement on a sheet with 0 and on one with none; partial
    // invoice 1 on two sheets.
    aufpos(dm, a, u.p1, s0, r, QStringLiteral("m"), 2.0);
    aufpos(dm, a, u.p1, sLeer, r, QStringLiteral("m"), 5.0);
    aufpos(dm, a, u.p1, s1a, r, QStringLiteral("m"), 3.0);
    aufpos(dm, a, u.p1, s1b, r, QStringLiteral("m"), 4.0);
    // P2: partial invoice 2; a sheet with -1 is written nowhere.
    aufpos(dm, a, u.p2, s2, r, QStringLiteral("m"), 1.5);
    aufpos(dm, a, u.p2, sMinus, r, QStringLiteral("m"), 9.0);
    // P3: measured, no quantity yet.
    aufpos(dm, a, u.p3, s0, r, QStringLiteral("m"), QVariant());
    // Supplements (no bill position) on partial invoice 1.
    aufpos(dm, a, 0, s1a, r, QStringLiteral("m"), 2.25);
    aufpos(dm, a, 0, s1b, r, QStringLiteral("m"), 0.5);
    // Project B.
    aufpos(dm, b, u.pB, sB, r, QStringLiteral("m"), 10.0);

    // Written before: the imported offer, a partial invoice no sheet carries
    // any more, and project B's own sum.
    u.angImport = mengeZeile(dm, a, u.p1, QStringLiteral("ANG"), 0, 100.0, QStringLiteral("Import"));
    mengeZeile(dm, a, u.p2, QStringLiteral("TR"), 5, 11.0);
    mengeZeile(dm, b, u.pB, QStringLiteral("TR"), 1, 42.0);

    oeffnen(dm);
    dm.Rel_TabPosition_TabProjekt();
    return u;
}

QString z(const QString& kommnr, int lfdposnr, const char* kennzeichen, int mengenr, double menge,
          const QString& bemerkung = QString()) {
    return zeileText(Menge{0, kommnr, lfdposnr, QLatin1String(kennzeichen), mengenr, menge, bemerkung, {}});
}

}  // namespace

class TestMengen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zusammenfassen_data() { testdb::addEngineRows(); }
    void zusammenfassen() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        const QString a = QStringLiteral("A"), b = QStringLiteral("B");
        QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {a}));
        const QList<Menge> vorher = posmenge(dm);

        dm.Mengen_Zusammenfassen();

        const QList<Menge> nachher = posmenge(dm);
        QStringList erwartet = {
            // Offer: sheets with 0 and with none add up; the imported row is
            // overwritten in place and keeps its remark.
            z(a, u.p1, "ANG", 0, 7.0, QStringLiteral("Import")),
            // Two sheets of partial invoice 1.
            z(a, u.p1, "TR", 1, 7.0),
            z(a, u.p2, "TR", 2, 1.5),
            // A partial invoice no sheet carries any more keeps its last sum.
            z(a, u.p2, "TR", 5, 11.0),
            // An empty quantity is written as 0.
            z(a, u.p3, "ANG", 0, 0.0),
            // Supplements under bill position 0.
            z(a, 0, "TR", 1, 2.75),
            // Another project's row is untouched.
            z(b, u.pB, "TR", 1, 42.0),
        };
        erwartet.sort();
        QCOMPARE(texte(nachher), erwartet);

        // One offer row for P1, still the imported one; rows written carry today.
        int angP1 = 0;
        for (const Menge& m : nachher) {
            if (m.lfdposnr == u.p1 && m.kennzeichen == QLatin1String("ANG")) {
                ++angP1;
                QCOMPARE(m.lfdnr, u.angImport);
            }
            const bool geschrieben = m.kommnr == a && !(m.lfdposnr == u.p2 && m.mengenr == 5);
            QCOMPARE(m.bearbeitet, geschrieben ? data::todayMidnight() : data::wallClock(QDate(2001, 2, 3)));
        }
        QCOMPARE(angP1, 1);
        QCOMPARE(nachher.size(), vorher.size() + 4);

        // A second run gives the same table, row for row.
        dm.Mengen_Zusammenfassen();
        const QList<Menge> zweiter = posmenge(dm);
        QCOMPARE(zweiter.size(), nachher.size());
        for (int i = 0; i < zweiter.size(); ++i) {
            QCOMPARE(zweiter.at(i).lfdnr, nachher.at(i).lfdnr);
            QCOMPARE(zeileText(zweiter.at(i)), zeileText(nachher.at(i)));
        }
    }

    // The summary on a day whose midnight the workstation's zone skips (the
    // clock fixed to that day): every row it writes is stamped that day at
    // 00:00.
    void zusammenfassenOhneMitternacht_data() { testdb::addSkippedWallClockRows(); }
    void zusammenfassenOhneMitternacht() {
        TESTDB_FRESH(settings);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, when);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        testdb::Zeitzone zeitzone(zone, when);
        QVERIFY2(zeitzone.ok(), "Die Zeitzone des Prozesses wurde nicht übernommen.");
        zeitzone.clockAt(when.date(), QTime(8, 15));
        dm.Mengen_Zusammenfassen();
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral(
            "select count(*), min(CAST(bearbeitet AS varchar(40))), max(CAST(bearbeitet AS varchar(40))) from posmenge "
            "where kommnr = 'A' and not (lfdposnr = ? and mengenr = 5)"), {u.p2});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 5);
        const QString tag = when.date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        QCOMPARE(q.value(1).toString(), tag);
        QCOMPARE(q.value(2).toString(), tag);
        q.finish();
        for (const Menge& m : posmenge(dm))
            if (m.kommnr == QLatin1String("A") && m.mengenr != 5) QCOMPARE(m.bearbeitet, data::wallClock(when.date()));
    }

    // Supplements (bill position 0) of two projects keep a row each: every
    // match of quantity rows includes the project. Afterwards the summary's
    // query shows the project that is current, not the one summed last.
    void nachtraegeJeProjekt_data() { testdb::addEngineRows(); }
    void nachtraegeJeProjekt() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        const QString a = QStringLiteral("A"), b = QStringLiteral("B");
        const int sB2 = blatt(dm, b, QStringLiteral("2"), 1);
        aufpos(dm, b, 0, sB2, 0, QStringLiteral("m"), 6.0);
        dm.TabProjekt->refresh();
        for (const QString& k : {a, b, a}) {
            QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {k}));
            dm.Mengen_Zusammenfassen();
        }
        QStringList nachtraege;
        for (const Menge& m : posmenge(dm))
            if (m.lfdposnr == 0) nachtraege << zeileText(m);
        nachtraege.sort();
        QCOMPARE(nachtraege, (QStringList{z(a, 0, "TR", 1, 2.75), z(b, 0, "TR", 1, 6.0)}));

        QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {b}));
        dm.QPosMenge->close();
        dm.QPosMenge->open();
        QStringList gezeigt;
        for (dm.QPosMenge->first(); !dm.QPosMenge->eof(); dm.QPosMenge->next())
            gezeigt << QStringLiteral("%1 %2 %3")
                           .arg(dm.QPosMenge->field(0).asInteger())
                           .arg(dm.QPosMenge->field(1).asFloat())
                           .arg(dm.QPosMenge->field(2).asInteger());
        gezeigt.sort();
        QCOMPARE(gezeigt, (QStringList{QStringLiteral("0 6 1"), QStringLiteral("%1 10 1").arg(u.pB)}));
    }

    // Without measurement positions nothing is written.
    void ohneAufmass_data() { testdb::addEngineRows(); }
    void ohneAufmass() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("C")}));
        const QStringList vorher = texte(posmenge(dm));
        dm.Mengen_Zusammenfassen();
        QCOMPARE(texte(posmenge(dm)), vorher);
    }

    // Afterwards the position quantities follow the current bill position again.
    void verknuepfungDanach_data() { testdb::addEngineRows(); }
    void verknuepfungDanach() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("A")}));
        QVERIFY(dm.TabPosition->locate(QStringLiteral("lfdnr"), {u.p1}));
        // Another link set by a window before the summary.
        dm.TabPosMenge->setMasterLink(nullptr, QStringLiteral("IxKommNr"), QString());
        dm.Mengen_Zusammenfassen();

        QCOMPARE(dm.TabPosMenge->masterSource(), dm.DSPosition);
        QCOMPARE(dm.TabPosMenge->masterFields(), QStringLiteral("lfdnr"));
        QCOMPARE(dm.TabPosMenge->indexName(), QStringLiteral("IxPosNr"));
        auto gezeigt = [&dm]() {
            QStringList out;
            data::DataSet* t = dm.TabPosMenge;
            for (t->first(); !t->eof(); t->next())
                out << QStringLiteral("%1 %2 %3")
                           .arg(t->fieldByName(QStringLiteral("kennzeichen")).asString())
                           .arg(t->fieldByName(QStringLiteral("mengenr")).asInteger())
                           .arg(t->fieldByName(QStringLiteral("menge")).asFloat());
            return out;
        };
        QCOMPARE(gezeigt(), (QStringList{QStringLiteral("ANG 0 7"), QStringLiteral("TR 1 7")}));
        QVERIFY(dm.TabPosition->locate(QStringLiteral("lfdnr"), {u.p2}));
        QCOMPARE(gezeigt(), (QStringList{QStringLiteral("TR 2 1.5"), QStringLiteral("TR 5 11")}));
    }

    // An engine error while writing leaves POSMENGE as it was before the run.
    void eineTransaktion_data() { testdb::addEngineRows(); }
    void eineTransaktion() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        data::Connection& c = dm.Verbindung();
        // The row of P3 is written after the rows of P1 and P2; it fails.
        if (c.engine() == data::Engine::SQLite) {
            c.exec(QStringLiteral("create trigger posmenge_sperre before insert on posmenge "
                                  "when new.lfdposnr = %1 begin select raise(abort, 'gesperrt'); end")
                       .arg(u.p3));
        } else {
            c.exec(QStringLiteral("create function posmenge_sperre() returns trigger language plpgsql as $$ "
                                  "begin if new.lfdposnr = %1 then raise exception 'gesperrt'; end if; "
                                  "return new; end $$")
                       .arg(u.p3));
            c.exec(QStringLiteral("create trigger posmenge_sperre before insert on posmenge "
                                  "for each row execute function posmenge_sperre()"));
        }
        QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("A")}));
        const QStringList vorher = texte(posmenge(dm));
        QVERIFY_THROWS_EXCEPTION(data::DbError, dm.Mengen_Zusammenfassen());
        QVERIFY(!c.inTransaction());
        QCOMPARE(texte(posmenge(dm)), vorher);
    }
};

QTEST_MAIN(TestMengen)
#include "tst_mengen.moc"
