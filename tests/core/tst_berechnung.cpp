// Measurement lines through the data module on both engines: totals as typed,
// stored totals, line numbers, and the measured quantity of the position.
#include "datenmodulfixture.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"

#include <QtTest>

using namespace dmfixture;

namespace {

// A data module and the lfdnr of two measurement positions on the same position, sheet and room:
// one in m, one in cbm.
struct Umgebung {
    std::unique_ptr<TDatenModul> dm;
    int aufposM = 0;
    int aufposCbm = 0;
};

// Project 4711 with sheet 1, room EG, position 0010 and the two measurement positions, then the
// tables opened and linked to the project. Tests that add lines without locating rely on the m
// position being current afterwards; zeileUndMengeZusammen expects its quantity to reach 11.
Umgebung aufbauen(const data::ServerSettings& s) {
    Umgebung u;
    u.dm = erzeugen(s);
    TDatenModul& dm = *u.dm;
    projekt(dm, QStringLiteral("4711"));
    const int b = blatt(dm, QStringLiteral("4711"), QStringLiteral("1"), 0);
    const int r = raum(dm, QStringLiteral("4711"), QStringLiteral("EG"));
    const int p = position(dm, QStringLiteral("4711"), QStringLiteral("0010"));
    u.aufposM = aufpos(dm, QStringLiteral("4711"), p, b, r, QStringLiteral("m"));
    u.aufposCbm = aufpos(dm, QStringLiteral("4711"), p, b, r, QStringLiteral("cbm"));
    oeffnen(dm);
    dm.Rel_TabRavezuzPos_TabProjekt();
    return u;
}

// Read from the database, not the data set, so tests see what was stored; with no such row
// QSqlQuery gives an invalid value and this returns 0.
double aufmengeInDb(TDatenModul& dm, int lfdnr) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select aufmenge from aufpos where lfdnr = ?"), {lfdnr});
    q.next();
    return q.value(0).toDouble();
}

// Appends one line to the current measurement position. Empty count, length or formula stay unset,
// the sign is always set, and post computes the total.
void zeile(TDatenModul& dm, const QString& anzahl, const QString& laenge, const QString& vorzeichen = QStringLiteral("+"),
           const QString& formel = QString()) {
    data::DataSet* t = dm.TabBerechnung;
    t->append();
    if (!anzahl.isEmpty()) t->fieldByName(QStringLiteral("anzahl")).setText(anzahl);
    if (!laenge.isEmpty()) t->fieldByName(QStringLiteral("laenge")).setText(laenge);
    t->fieldByName(QStringLiteral("vorzeichen")).setText(vorzeichen);
    if (!formel.isEmpty()) t->fieldByName(QStringLiteral("zeile")).setText(formel);
    t->post();
}

}  // namespace

class TestBerechnung : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summeGespeichert_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("kubik");
        QTest::addColumn<QString>("anzahl");
        QTest::addColumn<QString>("laenge");
        QTest::addColumn<QString>("vorzeichen");
        QTest::addColumn<QString>("formel");
        QTest::addColumn<double>("gesamt");
        for (const char* engine : {"sqlite", "postgres"}) {
            // Row names are engine then case, e.g. "postgres formula"; the engine is also the
            // row's first value, read by TESTDB_FRESH.
            auto row = [engine](const char* name) { return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(engine, name))); };
            *row("count x length m") << engine << false << "2" << "3" << "+" << "" << 6.0;
            *row("typed 4 decimals cbm") << engine << true << "2" << "1,2346" << "+" << "" << 2.47;
            *row("no count") << engine << false << "" << "5" << "+" << "" << 0.0;
            *row("sign minus") << engine << false << "1" << "2" << "-" << "" << -2.0;
            *row("sign x is plus") << engine << false << "1" << "2" << "x" << "" << 2.0;
            *row("formula") << engine << false << "1" << "" << "+" << "2*3" << 6.0;
            *row("blank formula") << engine << false << "3" << "" << "+" << " " << 0.0;
            *row("bad formula") << engine << false << "3" << "" << "+" << "2*-3" << 0.0;
            *row("half m") << engine << false << "1" << "0,125" << "+" << "" << 0.13;
            *row("half cbm negative") << engine << true << "1" << "0,0625" << "-" << "" << -0.063;
        }
    }
    void summeGespeichert() {
        QFETCH(bool, kubik);
        QFETCH(QString, anzahl);
        QFETCH(QString, laenge);
        QFETCH(QString, vorzeichen);
        QFETCH(QString, formel);
        QFETCH(double, gesamt);
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {kubik ? u.aufposCbm : u.aufposM});
        zeile(dm, anzahl, laenge, vorzeichen, formel);
        // The expected values fix the rounding: 0,125 m gives 0.13, 2 × 1,2346 cbm gives 2.47, and
        // minus 0,0625 cbm gives -0.063.
        QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("gesamt")).asFloat(), gesamt);
        QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("Summe")).asFloat(), gesamt);
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select gesamt, vorzeichen, laenge from berech"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), gesamt);
        // Any sign other than "-" is stored as "+", so the row with "x" stores "+".
        QCOMPARE(q.value(1).toString(), vorzeichen == QLatin1String("-") ? QStringLiteral("-") : QStringLiteral("+"));
        // With a single line, the position's stored quantity equals that line's total.
        QCOMPARE(aufmengeInDb(dm, kubik ? u.aufposCbm : u.aufposM), gesamt);
    }

    void eingaben_data() { testdb::addEngineRows(); }
    void eingaben() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        data::DataSet* t = dm.TabBerechnung;
        t->append();
        data::Field& laenge = t->fieldByName(QStringLiteral("laenge"));
        laenge.setText(QStringLiteral("1,5"));
        // Text that is no number is refused; the field keeps its value.
        QVERIFY_THROWS_EXCEPTION(data::DbError, laenge.setText(QStringLiteral("1,5m")));
        QCOMPARE(laenge.asFloat(), 1.5);
        laenge.setText(QString());
        QVERIFY(laenge.isNull());
        // A value typed into gesamt is replaced by the line total on posting.
        t->fieldByName(QStringLiteral("anzahl")).setText(QStringLiteral("4"));
        t->fieldByName(QStringLiteral("gesamt")).setText(QStringLiteral("99"));
        t->post();
        // With the length cleared, the total is the count alone, 4; the "no count" row shows that
        // a missing count gives 0 instead.
        QCOMPARE(t->fieldByName(QStringLiteral("gesamt")).asFloat(), 4.0);
        // Filled in by the module, not typed: the project 4711 and the m position's unit.
        QCOMPARE(t->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("4711"));
        QCOMPARE(t->fieldByName(QStringLiteral("einheit")).asString(), QStringLiteral("m"));
    }

    // A value typed at the edge of the double range is stored and shown as a
    // finite number that reads back; one beyond the range is refused.
    void randDesZahlbereichs_data() { testdb::addEngineRows(); }
    void randDesZahlbereichs() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        data::DataSet* t = dm.TabBerechnung;
        t->append();
        data::Field& laenge = t->fieldByName(QStringLiteral("laenge"));
        t->fieldByName(QStringLiteral("anzahl")).setText(QStringLiteral("1"));
        // Just below the largest double, so still finite. The next value overflows and must raise
        // DbError with its German message, keeping the earlier value. The count of 1 makes gesamt
        // equal the length.
        laenge.setText(QStringLiteral("1,79769313486E308"));
        try {
            laenge.setText(QStringLiteral("1,8E308"));
            QFAIL("a number beyond the range was taken");
        } catch (const data::DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("'1,8E308' ist kein gültiger Gleitkommawert")), qPrintable(e.message()));
        }
        t->post();
        // QCOMPARE compares doubles with a tolerance, so this ten-digit value matches what was
        // typed.
        const double erwartet = 1.797693134e308;
        QCOMPARE(laenge.asFloat(), erwartet);
        QCOMPARE(t->fieldByName(QStringLiteral("gesamt")).asFloat(), erwartet);
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select laenge, gesamt from berech"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), erwartet);
        QCOMPARE(q.value(1).toDouble(), erwartet);
        QCOMPARE(aufmengeInDb(dm, u.aufposM), erwartet);
        // What the grid shows for editing is taken back unchanged.
        t->edit();
        // The editing text must parse back to the same value, or an unchanged cell would alter the
        // number on leaving it.
        const QString angezeigt = laenge.editText();
        laenge.setText(angezeigt);
        QCOMPARE(laenge.asFloat(), erwartet);
        t->post();
        QCOMPARE(t->fieldByName(QStringLiteral("gesamt")).asFloat(), erwartet);
    }

    void zeilenNummern_data() { testdb::addEngineRows(); }
    void zeilenNummern() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        data::DataSet* t = dm.TabBerechnung;
        auto nummern = [t]() {
            QList<int> out;
            for (t->first(); !t->eof(); t->next()) out << t->fieldByName(QStringLiteral("lfdznr")).asInteger();
            return out;
        };
        // Three lines numbered in order: 1, 2, 3.
        for (int i = 0; i < 3; ++i) zeile(dm, QStringLiteral("1"), QString());
        QCOMPARE(nummern(), (QList<int>{1, 2, 3}));
        // With step 10 and the last line current, the new line gets 3 + 10 = 13.
        IniDaten.ControlZeileNr = 10;
        t->last();
        zeile(dm, QStringLiteral("1"), QString());
        QCOMPARE(nummern(), (QList<int>{1, 2, 3, 13}));
        // With the zoom window's last number stored, a line added while line 2
        // is current takes its number and sorts right after it.
        IniDaten.ControlZeileNr = 1;
        dm.LetzteZeileNr = 13;
        t->locate(QStringLiteral("lfdznr"), {2});
        zeile(dm, QStringLiteral("1"), QString());
        QCOMPARE(nummern(), (QList<int>{1, 2, 2, 3, 13}));
        dm.LetzteZeileNr = 0;
    }

    // The last line number is that of the new line's own position: a number
    // left from another position neither gives 0 nor repeats a number.
    void letzteZeileNrDerEigenenPosition_data() { testdb::addEngineRows(); }
    void letzteZeileNrDerEigenenPosition() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        data::DataSet* t = dm.TabBerechnung;
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u.aufposCbm}));
        dm.LetzteZeileNr = 7;  // as the zoom window left it for another position
        zeile(dm, QStringLiteral("1"), QString());
        // The first line of the cbm position gets 1, not a number after the stale 7.
        QCOMPARE(t->fieldByName(QStringLiteral("lfdznr")).asInteger(), 1);
        dm.LetzteZeileNr = 7;
        zeile(dm, QStringLiteral("1"), QString());
        zeile(dm, QStringLiteral("1"), QString());
        QList<int> nummern;
        for (t->first(); !t->eof(); t->next()) nummern << t->fieldByName(QStringLiteral("lfdznr")).asInteger();
        QCOMPARE(nummern, (QList<int>{1, 2, 3}));
        QCOMPARE(dm.LetzteZeileNr, 2);
    }

    void aufmengeFolgtZeilen_data() { testdb::addEngineRows(); }
    void aufmengeFolgtZeilen() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u.aufposM});
        // 2 × 3 + 1 × 4 = 10.
        zeile(dm, QStringLiteral("2"), QStringLiteral("3"));
        zeile(dm, QStringLiteral("1"), QStringLiteral("4"));
        QCOMPARE(aufmengeInDb(dm, u.aufposM), 10.0);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), 10.0);
        // Edit.
        dm.TabBerechnung->first();
        dm.TabBerechnung->edit();
        // The first line becomes 3 × 3 = 9, so 9 + 4 = 13.
        dm.TabBerechnung->fieldByName(QStringLiteral("anzahl")).setText(QStringLiteral("3"));
        dm.TabBerechnung->post();
        QCOMPARE(aufmengeInDb(dm, u.aufposM), 13.0);
        // Delete: the quantity follows at once.
        dm.TabBerechnung->first();
        // Deleting the 9 leaves only the 1 × 4 line.
        dm.TabBerechnung->deleteRecord();
        QCOMPARE(aufmengeInDb(dm, u.aufposM), 4.0);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), 4.0);
        // The other measurement position is untouched.
        QCOMPARE(aufmengeInDb(dm, u.aufposCbm), 0.0);

        // A line posted while another measurement position is current in the
        // grid still updates the position it belongs to.
        dm.TabBerechnung->first();
        dm.TabBerechnung->edit();
        dm.TabBerechnung->fieldByName(QStringLiteral("anzahl")).setText(QStringLiteral("2"));
        // The edit is not posted here. Still, the check expects the new total 2 × 4 = 8 on the m
        // position after this call.
        dm.Clear_Rel_TabRavezuzPos();
        QCOMPARE(aufmengeInDb(dm, u.aufposM), 8.0);
    }

    void summenAbfrageFolgtPosition_data() { testdb::addEngineRows(); }
    void summenAbfrageFolgtPosition() {
        // The sum query follows the current measurement position: first one
        // without lines (no type from the engine), then one with lines.
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u.aufposM});
        zeile(dm, QStringLiteral("2"), QStringLiteral("3"));
        dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u.aufposCbm});
        dm.QBerechnung->open();
        // The cbm position has no lines, so the sum is null.
        QVERIFY(dm.QBerechnung->field(0).isNull());
        dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u.aufposM});
        // No reopen: the query already follows the position change and gives 2 × 3.
        QCOMPARE(dm.QBerechnung->field(0).asFloat(), 6.0);
        dm.QBerechnung->refresh();
        QCOMPARE(dm.QBerechnung->field(0).asFloat(), 6.0);
    }

    void zeileUndMengeZusammen_data() { testdb::addEngineRows(); }
    void zeileUndMengeZusammen() {
        TESTDB_FRESH(settings);
        Umgebung u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        // No locate: the line goes to the m position, 2 × 3 = 6.
        zeile(dm, QStringLiteral("2"), QStringLiteral("3"));
        // When the quantity cannot be written, the line is not stored either
        // and stays in the editor with what was typed.
        dm.Verbindung().exec(QStringLiteral("alter table aufpos rename to aufpos_weg"));
        dm.TabBerechnung->append();
        dm.TabBerechnung->fieldByName(QStringLiteral("anzahl")).setText(QStringLiteral("5"));
        QVERIFY_THROWS_EXCEPTION(data::DbError, dm.TabBerechnung->post());
        QVERIFY(dm.TabBerechnung->isEditing());
        QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("anzahl")).asFloat(), 5.0);
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select count(*) from berech"));
        q.next();
        QCOMPARE(q.value(0).toInt(), 1);
        // With the table back, the same post succeeds: 6 + 5 = 11.
        dm.Verbindung().exec(QStringLiteral("alter table aufpos_weg rename to aufpos"));
        dm.TabBerechnung->post();
        QCOMPARE(aufmengeInDb(dm, u.aufposM), 11.0);
    }
};

QTEST_MAIN(TestBerechnung)
#include "tst_berechnung.moc"
