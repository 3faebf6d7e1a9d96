// The transfer of site-capture rows into office measurement on both engines:
// what each row becomes, the rounding by unit, shared sheets and rooms, empty
// numbers, rows that cannot be taken, supplements, the flag claimed once, a
// failure inside a row and a process killed in the middle of a row.
#include "baustellefixture.h"
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "measurement/baustellenuebernahme.h"
#include "measurement/nachtragformbaustelle.h"

#include <QApplication>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace baustellefixture;

namespace {

// p10 and p20 are bill positions of project 100 with units "m" and "cbm". fremd is position "10"
// of project 200.
struct Umgebung {
    std::unique_ptr<TDatenModul> dm;
    int p10 = 0, p20 = 0, fremd = 0;
};

// Both projects exist, so rows can point at another project's position or sheet. All positions are
// in Los "1", title "01".
std::unique_ptr<Umgebung> aufbauen(const data::ServerSettings& s) {
    auto u = std::make_unique<Umgebung>();
    u->dm = dmfixture::erzeugen(s);
    TDatenModul& dm = *u->dm;
    dmfixture::projekt(dm, QStringLiteral("100"));
    dmfixture::projekt(dm, QStringLiteral("200"));
    u->p10 = position(dm, QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("10"));
    u->p20 = position(dm, QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("20"),
                      QStringLiteral("cbm"));
    u->fremd = position(dm, QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("10"));
    return u;
}

// These counters query the database, not the data sets, so they show what a transfer actually
// stored.
int aufpos(TDatenModul& dm) { return anzahl(dm, QStringLiteral("select count(*) from aufpos")); }
int berech(TDatenModul& dm) { return anzahl(dm, QStringLiteral("select count(*) from berech")); }
int blaetter(TDatenModul& dm) { return anzahl(dm, QStringLiteral("select count(*) from blatt")); }
int raeume(TDatenModul& dm) { return anzahl(dm, QStringLiteral("select count(*) from raum")); }
// Reads the flag from the database rather than from TabErfass, and answers false for a missing
// row.
bool markiert(TDatenModul& dm, int lfdnr) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select uebergeben from erfass where lfdnr = ?"), {lfdnr});
    return q.next() && q.value(0).toBool();
}

void zurZeile(TDatenModul& dm, int lfdnr) { QVERIFY(dm.TabErfass->locate(QStringLiteral("lfdnr"), {lfdnr})); }

// Runs in a child process: transfers every row and kills itself inside the
// row given by UEBERNAHME_ZEILE after its second room.
int kindProzess(int argc, char** argv) {
    // Rebuilds the connection settings from the environment written by kindStarten, then opens
    // project 100 and transfers all rows.
    QApplication app(argc, argv);
    data::ServerSettings s;
    s.serverName = qEnvironmentVariable("UEBERNAHME_SERVER");
    s.user = qEnvironmentVariable("UEBERNAHME_USER");
    s.password = qEnvironmentVariable("UEBERNAHME_PW");
    s.databaseName = qEnvironmentVariable("UEBERNAHME_DB");
    s.dataDir = qEnvironmentVariable("UEBERNAHME_DIR");
    dmfixture::iniFuer(s);
    try {
        TDatenModul dm;
        dm.DatenbankIniSetzen();
        dm.Verbindung();
        projektOeffnen(dm, QStringLiteral("100"));
        const int opfer = qEnvironmentVariableIntValue("UEBERNAHME_ZEILE");
        TBaustellenUebernahme u(&dm);
        int raum = 0;
        // Counts the rooms of the victim row. At its second room the process kills itself with
        // SIGKILL, so no handler or destructor runs. An opfer of 0 never kills.
        u.NachRaum = [&](int) {
            if (opfer > 0 && dm.TabErfass->fieldByName(QStringLiteral("lfdnr")).asInteger() == opfer && ++raum == 2)
                ::kill(::getpid(), SIGKILL);
        };
        u.Alle();
    } catch (const data::DbError& e) {
        qWarning("%s", qPrintable(e.message()));
    }
    // Reached only when the kill did not happen. prozessAbgebrochen then fails on the exit status,
    // which is not CrashExit.
    return 3;  // the kill never came
}

// Starts this program as a transferring child on the database.
void kindStarten(QProcess& kind, const data::ServerSettings& s, int opfer) {
    // UEBERNAHME_KIND makes main take the child branch. The remaining variables carry the
    // connection settings and the victim row.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("UEBERNAHME_KIND"), QStringLiteral("1"));
    env.insert(QStringLiteral("UEBERNAHME_SERVER"), s.serverName);
    env.insert(QStringLiteral("UEBERNAHME_USER"), s.user);
    env.insert(QStringLiteral("UEBERNAHME_PW"), s.password);
    env.insert(QStringLiteral("UEBERNAHME_DB"), s.databaseName);
    env.insert(QStringLiteral("UEBERNAHME_DIR"), s.dataDir);
    env.insert(QStringLiteral("UEBERNAHME_ZEILE"), QString::number(opfer));
    kind.setProcessEnvironment(env);
    // Starts this same test executable without arguments, which then acts as the child.
    kind.start(QCoreApplication::applicationFilePath(), {});
}

}  // namespace

class TestBaustellenUebernahme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Values in rooms 1, 3 and 7: three measurement positions on the row's
    // sheet, one line each, numbered 1, count = value, total rounded by the
    // row's unit, text = remark, measured quantity = the line total.
    void zeileWirdAufmass_data() {
        // Per unit, the cases expect two decimals for "m²" and "Stk" and three for "cbm", "kg",
        // "t" and " m". For example, 1.2346 cbm gives 1.235, and 3.335 Stk gives 3.34.
        testdb::addEngineColumn();
        QTest::addColumn<QString>("einheit");
        QTest::addColumn<double>("wert");
        QTest::addColumn<double>("gesamt");
        const struct {
            const char* name;
            const char* einheit;
            double wert, gesamt;
        } faelle[] = {{"m² two decimals", "m²", 1.2345, 1.23}, {"cbm three decimals", "cbm", 1.2346, 1.235},
                      {"kg three", "kg", 2.0005, 2.001},        {"t three", "t", 0.1234, 0.123},
                      {"blank three", " m", 7.6666, 7.667},     {"Stk two", "Stk", 3.335, 3.34},
                      {"zero", "m", 0.0, 0.0}};
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const auto& f : faelle)
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QString::fromUtf8(f.name)))
                    << engine << QString::fromUtf8(f.einheit) << f.wert << f.gesamt;
    }
    // Uses position p20, whose unit "cbm" differs from the row's unit, so the checks can tell
    // which unit lands where.
    void zeileWirdAufmass() {
        TESTDB_FRESH(s);
        QFETCH(QString, einheit);
        QFETCH(double, wert);
        QFETCH(double, gesamt);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        Zeile z;
        z.lfdposnr = u->p20;
        z.posnr = QStringLiteral("20");
        z.einheit = einheit;
        z.matbez = QStringLiteral("Wand Nord");
        z.raum = {{1, QStringLiteral("R1")}, {3, QStringLiteral("R3")}, {7, QStringLiteral("R7")}};
        z.wert = {{1, wert}, {3, wert}, {7, wert}};
        const int zeile = erfass(dm, z);
        projektOeffnen(dm, QStringLiteral("100"));
        TBaustellenUebernahme t(u->dm.get());
        ScriptedDialogs d;
        // EinzelnMitKz transfers the current row and sets its flag. Both the database and the
        // in-memory row must show the flag.
        t.EinzelnMitKz();
        QVERIFY(d.texts().isEmpty());
        QVERIFY(markiert(dm, zeile));
        QVERIFY(dm.TabErfass->fieldByName(QStringLiteral("uebergeben")).asBoolean());

        // The one sheet takes its number, text and fitter from the row and has no teilrechnr.
        QCOMPARE(blaetter(dm), 1);
        QSqlQuery b = dm.Verbindung().exec(QStringLiteral("select kommnr, blattnr, bezeichnung1, monteur, teilrechnr from blatt"));
        QVERIFY(b.next());
        QCOMPARE(b.value(0).toString(), QStringLiteral("100"));
        QCOMPARE(b.value(1).toString(), QStringLiteral("B1"));
        QCOMPARE(b.value(2).toString(), QStringLiteral("Blatt B1"));
        QCOMPARE(b.value(3).toString(), QStringLiteral("Huber"));
        QVERIFY(b.value(4).isNull());
        // Joins each measurement position to its room, its line and its sheet. Ordering by room
        // number makes the collected room list comparable.
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral(
            "select r.raumnr, r.bezeichnung1, a.lfdposnr, a.posnr, a.bezeichnung1, a.angmenge, a.einheit, a.aufmenge, "
            "l.lfdznr, l.anzahl, l.gesamt, l.text, l.einheit, a.kommnr, a.losnr, a.titelnr "
            "from aufpos a join raum r on r.lfdnr = a.lfdraumnr join berech l on l.aufmassposnr = a.lfdnr "
            "join blatt b on b.lfdnr = a.lfdblattnr order by r.raumnr"));
        QStringList raumnr;
        while (q.next()) {
            raumnr << q.value(0).toString();
            QCOMPARE(q.value(1).toString(), QStringLiteral("Raum ") + q.value(0).toString());
            QCOMPARE(q.value(2).toInt(), u->p20);
            QCOMPARE(q.value(3).toString(), QStringLiteral("20"));
            QCOMPARE(q.value(4).toString(), QStringLiteral("Text 20"));
            QCOMPARE(q.value(5).toDouble(), 12.5);
            // The measurement position takes the bill position's unit, while the line keeps the
            // row's unit, checked at index 12.
            QCOMPARE(q.value(6).toString(), QStringLiteral("cbm"));  // the position's unit
            QCOMPARE(q.value(8).toInt(), 1);
            QCOMPARE(q.value(9).toDouble(), wert);
            QCOMPARE(q.value(10).toDouble(), gesamt);
            // The measured quantity equals the total of its single line, so it is also rounded.
            QCOMPARE(q.value(7).toDouble(), gesamt);  // the sum of its one line
            QCOMPARE(q.value(11).toString(), QStringLiteral("Wand Nord"));
            QCOMPARE(q.value(12).toString(), einheit);
            QCOMPARE(q.value(13).toString(), QStringLiteral("100"));
            QCOMPARE(q.value(14).toString(), QStringLiteral("1"));
            QCOMPARE(q.value(15).toString(), QStringLiteral("01"));
        }
        QCOMPARE(raumnr, (QStringList{QStringLiteral("R1"), QStringLiteral("R3"), QStringLiteral("R7")}));
        QCOMPARE(berech(dm), 3);
    }

    // Sheets and rooms are found by number within the project: two site
    // sheets with one number share a sheet, two slots with one room share a
    // room, and an empty number finds a sheet or room stored with NULL (and
    // the other way round); another project's sheet of the same number is
    // not used.
    void blattUndRaumGeteilt_data() {
        // A QVariant made from QMetaType(QString) is a typed null and binds as SQL NULL.
        // QString("") binds as an empty string.
        testdb::addEngineColumn();
        QTest::addColumn<QVariant>("gespeichert");
        QTest::addColumn<QVariant>("erfasst");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": same number"))) << engine << QVariant(QStringLiteral("7"))
                                                                               << QVariant(QStringLiteral("7"));
            QTest::newRow(qPrintable(engine + QStringLiteral(": NULL stored, empty captured")))
                << engine << QVariant(QMetaType(QMetaType::QString)) << QVariant(QString(""));
            QTest::newRow(qPrintable(engine + QStringLiteral(": empty stored, NULL captured")))
                << engine << QVariant(QString("")) << QVariant(QMetaType(QMetaType::QString));
        }
    }
    void blattUndRaumGeteilt() {
        TESTDB_FRESH(s);
        QFETCH(QVariant, gespeichert);
        QFETCH(QVariant, erfasst);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        dm.Verbindung().exec(QStringLiteral("insert into blatt (kommnr, blattnr) values (?, ?)"), {QStringLiteral("200"), gespeichert});
        dm.Verbindung().exec(QStringLiteral("insert into blatt (kommnr, blattnr) values (?, ?)"), {QStringLiteral("100"), gespeichert});
        dm.Verbindung().exec(QStringLiteral("insert into raum (kommnr, raumnr) values (?, ?)"), {QStringLiteral("100"), gespeichert});
        // Two rows, each with slots 2 and 5 on one room number. That gives four measurement
        // positions that must all share one sheet and one room.
        for (int i = 0; i < 2; ++i) {
            Zeile z;
            z.blattnr = erfasst;
            z.lfdposnr = u->p10;
            z.raum = {{2, erfasst}, {5, erfasst}};
            z.wert = {{2, 1.0}, {5, 2.0}};
            erfass(dm, z);
        }
        projektOeffnen(dm, QStringLiteral("100"));
        TBaustellenUebernahme t(u->dm.get());
        t.Alle();
        QCOMPARE(blaetter(dm), 2);
        QCOMPARE(raeume(dm), 1);
        QCOMPARE(aufpos(dm), 4);
        QCOMPARE(anzahl(dm, QStringLiteral("select count(distinct lfdblattnr) from aufpos")), 1);
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from aufpos a join blatt b on b.lfdnr = a.lfdblattnr "
                                           "where b.kommnr = '100'")), 4);
    }

    // "Alle" twice adds nothing the second time; "Einzeln (ohne Kz.)" twice
    // duplicates; a row without values gets at most its sheet and, marked, its flag.
    void wiederholung_data() { testdb::addEngineRows(); }
    void wiederholung() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        // The first row has a value in slot 1. The second row, on sheet "B2", has a room but no
        // values.
        Zeile z;
        z.lfdposnr = u->p10;
        z.raum = {{1, QStringLiteral("R1")}};
        z.wert = {{1, 4.0}};
        erfass(dm, z);
        z.blattnr = QStringLiteral("B2");
        z.wert = {};
        const int leer = erfass(dm, z);
        projektOeffnen(dm, QStringLiteral("100"));
        TBaustellenUebernahme t(u->dm.get());
        // The empty row still creates sheet B2 and is marked, which is why the sheet count is 2.
        t.Alle();
        QCOMPARE(aufpos(dm), 1);
        QCOMPARE(blaetter(dm), 2);
        QVERIFY(markiert(dm, leer));
        // Every row is marked now, so a second "Alle" adds nothing.
        t.Alle();
        QCOMPARE(aufpos(dm), 1);
        QCOMPARE(berech(dm), 1);
        dm.TabErfass->first();
        // Each unmarked single transfer of the first row adds one more position and line: 1 + 2 =
        // 3. Sheet B1 is found again, so the sheet count stays at 2.
        t.EinzelnOhneKz();
        t.EinzelnOhneKz();
        QCOMPARE(aufpos(dm), 3);
        QCOMPARE(berech(dm), 3);
        QCOMPARE(blaetter(dm), 2);
    }

    // A row whose flag another workstation set after this one read the rows
    // is not taken again: the flag is claimed in the database.
    void markeImSpeicherVeraltet_data() { testdb::addEngineRows(); }
    void markeImSpeicherVeraltet() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        Zeile z;
        z.lfdposnr = u->p10;
        z.wert = {{1, 1.0}};
        const int zeile = erfass(dm, z);
        projektOeffnen(dm, QStringLiteral("100"));
        {
            // A second connection sets the flag behind the module's back. The braces close it
            // before the transfer runs.
            data::Connection andere(s);
            andere.open();
            andere.exec(QStringLiteral("update erfass set uebergeben = ? where lfdnr = ?"), {true, zeile});
        }
        // The loaded row still shows the old flag, so the transfer must recheck it in the
        // database.
        QVERIFY(!dm.TabErfass->fieldByName(QStringLiteral("uebergeben")).asBoolean());
        TBaustellenUebernahme t(u->dm.get());
        t.EinzelnMitKz();
        t.Alle();
        QCOMPARE(aufpos(dm), 0);
        QCOMPARE(blaetter(dm), 0);
    }

    // Rows whose bill position is missing (another project's, deleted, never
    // chosen, an unassigned supplement taken without marking) leave nothing,
    // stay unmarked and are named in one message; "Alle" goes on after them.
    void positionFehlt_data() { testdb::addEngineRows(); }
    void positionFehlt() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        // Each row has two rooms with values, so a row that is taken yields two measurement
        // positions and two rooms.
        auto zeile = [&](const QString& blatt, int lfdposnr, const QString& posnr) {
            Zeile z;
            z.blattnr = blatt;
            z.lfdposnr = lfdposnr;
            z.posnr = posnr;
            z.raum = {{1, QStringLiteral("R1")}, {2, QStringLiteral("R2")}};
            z.wert = {{1, 1.0}, {2, 2.0}};
            return erfass(dm, z);
        };
        const int fremd = zeile(QStringLiteral("A"), u->fremd, QStringLiteral("10"));
        // 99999 is an lfdnr of no position. 0 means no position was chosen.
        const int geloescht = zeile(QStringLiteral("B"), 99999, QStringLiteral("77"));
        const int ohne = zeile(QStringLiteral("C"), 0, QString());
        const int gut = zeile(QStringLiteral("D"), u->p10, QStringLiteral("10"));
        projektOeffnen(dm, QStringLiteral("100"));
        ScriptedDialogs d;
        TBaustellenUebernahme t(u->dm.get());
        t.Alle();
        // All three failed rows appear together in one message built by FehlendeMeldung, in row
        // order, as "Blatt X, Pos. posnr".
        QCOMPARE(d.texts(), QStringList{TBaustellenUebernahme::FehlendeMeldung(
                                {QStringLiteral("Blatt A, Pos. 10"), QStringLiteral("Blatt B, Pos. 77"),
                                 QStringLiteral("Blatt C, Pos. ")})});
        QCOMPARE(d.texts().first().count(QStringLiteral("Position nicht gefunden, nicht übernommen.")), 3);
        for (int r : {fremd, geloescht, ohne}) QVERIFY(!markiert(dm, r));
        QVERIFY(markiert(dm, gut));
        // Only row D arrives: two positions and rooms R1 and R2 on a single sheet.
        QCOMPARE(aufpos(dm), 2);
        QCOMPARE(blaetter(dm), 1);  // nothing of the failed rows, not even their sheets
        QCOMPARE(raeume(dm), 2);

        // An unassigned supplement taken without marking cannot be placed either.
        Zeile n;
        n.blattnr = QStringLiteral("E");
        n.posnr = QStringLiteral("Nachtrag");
        n.wert = {{1, 1.0}};
        const int nachtrag = erfass(dm, n);
        // The refresh makes the row inserted after opening visible in TabErfass, so zurZeile can
        // locate it.
        dm.TabErfass->refresh();
        zurZeile(dm, nachtrag);
        d.clear();
        t.EinzelnOhneKz();
        QCOMPARE(d.texts(), QStringList{TBaustellenUebernahme::FehlendeMeldung({QStringLiteral("Blatt E, Pos. Nachtrag")})});
        QCOMPARE(aufpos(dm), 2);
    }

    // An unassigned supplement: "Überspringen" leaves it unmarked and
    // untransferred; after "Zuordnen" in the supplement dialog it is
    // transferred under the chosen position.
    void nachtrag_data() { testdb::addEngineRows(); }
    // The row has no position and posnr "Nachtrag", so the transfer calls NachtragZuordnen instead
    // of reporting it missing.
    void nachtrag() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        Zeile z;
        z.posnr = QStringLiteral("Nachtrag");
        z.matbez = QStringLiteral("Zusatz");
        z.raum = {{4, QStringLiteral("R4")}};
        z.wert = {{4, 2.5}};
        const int zeile = erfass(dm, z);
        projektOeffnen(dm, QStringLiteral("100"));
        // Links positions to project 100 before the supplement dialog lists and searches them.
        dm.Rel_TabPosition_TabProjekt();
        TBaustellenUebernahme t(u->dm.get());
        int gefragt = 0;
        bool zuordnen = false;
        // Drives the real dialog: types "2" and presses Button1 to assign or Button2 to skip. The
        // answer to the transfer is whether the dialog was accepted.
        t.NachtragZuordnen = [&] {
            ++gefragt;
            TNachtragFormBaustelle dlg(&dm);
            dlg.show();
            dlg.findChild<QLineEdit*>(QStringLiteral("EditPosition"))->setText(QStringLiteral("2"));  // jumps to "20"
            dlg.findChild<QPushButton*>(zuordnen ? QStringLiteral("Button1") : QStringLiteral("Button2"))->click();
            return dlg.result() == QDialog::Accepted;
        };
        // After skipping, the row stays unmarked and is asked about again on the next run.
        t.Alle();
        QCOMPARE(gefragt, 1);
        QVERIFY(!markiert(dm, zeile));
        QCOMPARE(aufpos(dm), 0);
        zuordnen = true;
        t.Alle();
        QCOMPARE(gefragt, 2);
        QVERIFY(markiert(dm, zeile));
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select a.lfdposnr, l.text, l.gesamt from aufpos a join berech l "
                                                          "on l.aufmassposnr = a.lfdnr"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), u->p20);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Zusatz"));
        QCOMPARE(q.value(2).toDouble(), 2.5);
        // Assigning also rewrites the capture row with the chosen position's lfdposnr, posnr, text
        // and unit.
        QSqlQuery e = dm.Verbindung().exec(QStringLiteral("select lfdposnr, posnr, posbez1, einheit from erfass"));
        QVERIFY(e.next());
        QCOMPARE(e.value(0).toInt(), u->p20);
        QCOMPARE(e.value(1).toString(), QStringLiteral("20"));
        QCOMPARE(e.value(2).toString(), QStringLiteral("Text 20"));
        QCOMPARE(e.value(3).toString(), QStringLiteral("cbm"));
    }

    // A failure after the k-th room of a row leaves nothing of that row (no
    // sheet, room, position, line or flag); the rows before it stay
    // transferred and marked, and the data sets show the database again.
    void fehlerInZeile_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("nachRaum");
        // One case per room of the second row after which the failure is thrown: 1, 2 or 3.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (int k : {1, 2, 3})
                QTest::newRow(qPrintable(engine + QStringLiteral(": after room %1").arg(k))) << engine << k;
    }
    void fehlerInZeile() {
        TESTDB_FRESH(s);
        QFETCH(int, nachRaum);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        Zeile z;
        z.lfdposnr = u->p10;
        z.raum = {{1, QStringLiteral("R1")}};
        z.wert = {{1, 1.0}};
        const int erste = erfass(dm, z);
        z.blattnr = QStringLiteral("B2");
        z.raum = {{1, QStringLiteral("X1")}, {2, QStringLiteral("X2")}, {3, QStringLiteral("X3")}};
        z.wert = {{1, 1.0}, {2, 2.0}, {3, 3.0}};
        const int zweite = erfass(dm, z);
        projektOeffnen(dm, QStringLiteral("100"));
        TBaustellenUebernahme t(u->dm.get());
        int raum = 0;
        // Throws only inside the second row, once its nachRaum-th room is done.
        t.NachRaum = [&](int) {
            if (dm.TabErfass->fieldByName(QStringLiteral("lfdnr")).asInteger() == zweite && ++raum == nachRaum)
                throw data::DbError(QStringLiteral("Verbindung unterbrochen"));
        };
        QVERIFY_THROWS_EXCEPTION(data::DbError, t.Alle());
        QVERIFY(markiert(dm, erste));
        QVERIFY(!markiert(dm, zweite));
        // One position, line, sheet and room each: everything from the first row and nothing from
        // the second, including its rooms X1 to X3.
        QCOMPARE(aufpos(dm), 1);
        QCOMPARE(berech(dm), 1);
        QCOMPARE(blaetter(dm), 1);
        QCOMPARE(raeume(dm), 1);
        QCOMPARE(dm.TabBlatt->recordCount(), 1);
        zurZeile(dm, zweite);
        QVERIFY(!dm.TabErfass->fieldByName(QStringLiteral("uebergeben")).asBoolean());
        // The next run takes the row whole.
        t.NachRaum = nullptr;
        t.Alle();
        QVERIFY(markiert(dm, zweite));
        // 1 + 3 positions, and each measured quantity equals the sum of its lines.
        QCOMPARE(aufpos(dm), 4);
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from aufpos a where aufmenge = (select sum(gesamt) from berech "
                                           "where aufmassposnr = a.lfdnr)")), 4);
    }

    // A process killed in the middle of a row: every row is either wholly
    // transferred and marked or not at all; a second run completes the rest.
    void prozessAbgebrochen_data() { testdb::addEngineRows(); }
    void prozessAbgebrochen() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        QList<int> zeilen;
        for (int i = 0; i < 5; ++i) {
            Zeile z;
            z.blattnr = QStringLiteral("B%1").arg(i);
            z.lfdposnr = u->p10;
            // The third room number differs per row, so room R32 can exist only if row 2 left
            // something behind.
            z.raum = {{1, QStringLiteral("R1")}, {2, QStringLiteral("R2")}, {3, QStringLiteral("R3%1").arg(i)}};
            z.wert = {{1, 1.0}, {2, 2.0}, {3, 3.0}};
            zeilen << erfass(dm, z);
        }
        // The parent's sessions are closed before the child runs. A fresh module is made
        // afterwards to read the result.
        u->dm->SitzungenSchliessen();
        QProcess kind;
        // The victim is the third row, killed after its second room.
        kindStarten(kind, s, zeilen.at(2));
        QVERIFY(kind.waitForFinished(60000));
        const QByteArray fehler = kind.readAllStandardError();
        QVERIFY2(kind.exitStatus() == QProcess::CrashExit, fehler.constData());

        u->dm = std::make_unique<TDatenModul>();
        u->dm->DatenbankIniSetzen();
        TDatenModul& neu = *u->dm;
        neu.Verbindung();
        for (int i = 0; i < zeilen.size(); ++i) {
            const int positionen = anzahl(neu, QStringLiteral("select count(*) from aufpos a join blatt b on b.lfdnr = "
                                                              "a.lfdblattnr where b.blattnr = ?"),
                                          {QStringLiteral("B%1").arg(i)});
            // Rows 0 and 1 are whole, with three positions and a flag. Row 2 left nothing, and
            // rows 3 and 4 were never reached.
            QCOMPARE(positionen, i < 2 ? 3 : 0);
            QCOMPARE(markiert(neu, zeilen.at(i)), i < 2);
        }
        QCOMPARE(anzahl(neu, QStringLiteral("select count(*) from raum where raumnr = 'R32'")), 0);
        projektOeffnen(neu, QStringLiteral("100"));
        TBaustellenUebernahme t(&neu);
        t.Alle();
        // 5 rows × 3 rooms = 15 after the second run.
        QCOMPARE(aufpos(neu), 15);
        QCOMPARE(berech(neu), 15);
        for (int r : zeilen) QVERIFY(markiert(neu, r));
    }

    // Two processes running "Alle" on the same rows at once: every captured
    // value arrives once (a process that meets a busy database stops, a
    // final run takes the rest).
    void zweiProzesse_data() { testdb::addEngineRows(); }
    void zweiProzesse() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        QList<int> zeilen;
        // i / 16 spreads the 40 rows over sheets B0 (rows 0–15), B1 (rows 16–31) and B2 (rows
        // 32–39), so both processes compete for shared sheets and rooms.
        for (int i = 0; i < 40; ++i) {
            Zeile z;
            z.blattnr = QStringLiteral("B%1").arg(i / 16);
            z.lfdposnr = u->p10;
            z.raum = {{1, QStringLiteral("R1")}, {2, QStringLiteral("R2")}};
            z.wert = {{1, 1.0}, {2, 2.0}};
            zeilen << erfass(dm, z);
        }
        QProcess a, b;
        // An opfer of 0: neither child kills itself. Both must end with a normal exit even if they
        // stopped early on a database error.
        kindStarten(a, s, 0);
        kindStarten(b, s, 0);
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitStatus(), QProcess::NormalExit);
        QCOMPARE(b.exitStatus(), QProcess::NormalExit);
        projektOeffnen(dm, QStringLiteral("100"));
        TBaustellenUebernahme t(&dm);
        // The parent's final run takes whatever the children left. The total must be 40 rows × 2
        // slots = 80, with no position lacking its quantity.
        t.Alle();
        for (int r : zeilen) QVERIFY(markiert(dm, r));
        QCOMPARE(aufpos(dm), 80);
        QCOMPARE(berech(dm), 80);
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from aufpos where aufmenge is null")), 0);
    }
};

int main(int argc, char** argv) {
    // The same executable serves as the test runner and as the transfer child started by
    // kindStarten.
    if (qEnvironmentVariableIsSet("UEBERNAHME_KIND")) return kindProzess(argc, argv);
    QApplication app(argc, argv);
    TestBaustellenUebernahme t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_baustellenuebernahme.moc"
