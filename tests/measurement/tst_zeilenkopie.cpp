// Renumbering, the copy buffer and the marked delete of measurement lines on
// both engines: the numbers and order they give, lines copied into the same
// or another position, deleted sources skipped, and all-or-nothing writes.
#include "scripteddialogs.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "measurement/kopieberechnung.h"
#include "measurement/umnumform.h"
#include "measurement/zeilengrid.h"
#include "measurement/zeilenkopie.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace zeilenfixture;

namespace {

// Writes "nr:text" lines into a position in the given order; returns text -> lfdnr.
QHash<QString, int> schreiben(TDatenModul& dm, int aufpos, const QStringList& zeilenListe) {
    // Each entry is split at its first colon into line number and text; every line gets the values
    // 2.0 and 3.0, which the buffer shows as 2*3=6, so three lines total the 18.0 checked later.
    QHash<QString, int> nr;
    for (const QString& z : zeilenListe) {
        const QString text = z.section(QLatin1Char(':'), 1);
        // A repeated text would overwrite the earlier lfdnr in the hash, so the tests use distinct
        // texts.
        nr.insert(text, zeile(dm, aufpos, z.section(QLatin1Char(':'), 0, 0).toInt(), 2.0, 3.0, text));
    }
    return nr;
}

void aufPosition(TDatenModul& dm, int aufpos) {
    // A failing QVERIFY here only returns from this helper; refresh then makes the lines written
    // directly visible in TabBerechnung.
    QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufpos}));
    dm.TabBerechnung->refresh();
}

// One string per buffer row, the first three cells joined by '|' and missing cells empty, e.g.
// "17|1|2*3***=6 a".
QStringList pufferZeilen(const TKopieBerechnung& k) {
    QStringList out;
    for (int r = 0; r < k.StringGrid1->rowCount(); ++r) {
        QStringList zellen;
        for (int c = 0; c < 3; ++c) zellen << (k.StringGrid1->item(r, c) ? k.StringGrid1->item(r, c)->text() : QString());
        out << zellen.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

class TestZeilenKopie : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and data row, so changes to IniDaten fields in one row do
    // not reach the next.
    void init() { IniVorbelegen(); }

    // Lines are written in the given order, so running numbers and line
    // numbers disagree; the renumbering goes by line number, then running number.
    void umnummerieren_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QStringList>("vorher");
        QTest::addColumn<int>("ab");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("schritt");
        QTest::addColumn<bool>("aufwaerts");
        QTest::addColumn<QStringList>("nachher");
        // Worked rows: "abwärts 10 Schritt 2" orders a, b, c by number and counts down from 10 to
        // give a=10, b=8, c=6; in "gleiche Nummern" b and c both have 2, b was written first so it
        // gets the lower running number and 10, c 20.
        for (const QString& e : kEngines) {
            // Returns a pointer to the new row so the chained << lines fill its columns.
            auto row = [&e](const char* name) { return &reihe(e, name); };
            *row("aufwärts ab der Mitte") << QStringList{"3:c", "1:a", "2:b"} << 2 << 5 << 1 << true
                                          << QStringList{"1:a", "5:b", "6:c"};
            *row("abwärts 10 Schritt 2") << QStringList{"3:c", "1:a", "2:b"} << 1 << 10 << 2 << false
                                         << QStringList{"6:c", "8:b", "10:a"};
            *row("gleiche Nummern") << QStringList{"3:d", "2:b", "1:a", "2:c"} << 2 << 10 << 10 << true
                                    << QStringList{"1:a", "10:b", "20:c", "30:d"};
            *row("Schritt 10") << QStringList{"30:c", "10:a", "20:b"} << 20 << 25 << 10 << true
                               << QStringList{"10:a", "25:b", "35:c"};
            *row("abwärts ab der Mitte") << QStringList{"1:a", "2:b", "3:c"} << 2 << 10 << 1 << false
                                         << QStringList{"1:a", "9:c", "10:b"};
        }
    }
    void umnummerieren() {
        TESTDB_FRESH(settings);
        QFETCH(QStringList, vorher);
        QFETCH(int, ab);
        QFETCH(int, start);
        QFETCH(int, schritt);
        QFETCH(bool, aufwaerts);
        QFETCH(QStringList, nachher);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        schreiben(dm, p.posA, vorher);
        // posB also has a line numbered 2, to show renumbering stays inside posA.
        schreiben(dm, p.posB, {QStringLiteral("2:x")});
        aufPosition(dm, p.posA);
        // The last argument is start, step and direction; the return value counts lines numbered
        // at or above ab.
        const int n = zeilenkopie::Umnummerieren(dm, p.posA, ab, {start, schritt, aufwaerts});
        QCOMPARE(zeilen(dm, p.posA), nachher);
        // The displayed dataset must show the same numbers in the same order as the database.
        QCOMPARE(gezeigt(dm), nachher);
        QCOMPARE(n, int(std::count_if(vorher.begin(), vorher.end(), [ab](const QString& z) { return z.section(':', 0, 0).toInt() >= ab; })));
        QCOMPARE(zeilen(dm, p.posB), QStringList{QStringLiteral("2:x")});
    }

    // The dialog reads the current line and position when "&Starten" is pressed.
    void umNumFormStarten_data() { testdb::addEngineRows(); }
    void umNumFormStarten() {
        TESTDB_FRESH(settings);
        ScriptedDialogs dialoge;
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        schreiben(dm, p.posA, {QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:c")});
        aufPosition(dm, p.posA);
        TUmNumForm f(nullptr, &dm);
        // Upward is the preset; the labels are checked with their trailing space.
        QVERIFY(f.RadioAufwaerts->isChecked());
        QCOMPARE(f.RadioAufwaerts->text(), QStringLiteral("aufwärts "));
        QCOMPARE(f.RadioAbwaerts->text(), QStringLiteral("abwärts "));
        // Start 20, step 5, downward, from the current line b (number 2): b=20, c=15, a stays 1.
        f.SpinEditStartwert->setValue(20);
        f.SpinEditSchrittWeite->setValue(5);
        f.RadioAbwaerts->setChecked(true);
        QVERIFY(dm.TabBerechnung->locate(QStringLiteral("text"), {QStringLiteral("b")}));
        f.BitBtnStart->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(zeilen(dm, p.posA), (QStringList{"1:a", "15:c", "20:b"}));
        // Two lines were renumbered, so the progress bar stops at 2.
        QCOMPARE(f.ProgressBar1->value(), 2);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // An engine failure midway leaves every number as it was.
    void umnummerierenAtomar_data() { testdb::addEngineRows(); }
    void umnummerierenAtomar() {
        TESTDB_FRESH(settings);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        schreiben(dm, p.posA, {QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:c")});
        aufPosition(dm, p.posA);
        // The update of line c is made to fail after a and b were already renumbered.
        fehlerBeiText(dm, QStringLiteral("update"), QStringLiteral("c"));
        QVERIFY_THROWS_EXCEPTION(data::DbError, zeilenkopie::Umnummerieren(dm, p.posA, 1, {10, 10, true}));
        // No transaction may stay open after the failure.
        QVERIFY(!dm.Verbindung().inTransaction());
        QCOMPARE(zeilen(dm, p.posA), (QStringList{"1:a", "2:b", "3:c"}));
        QCOMPARE(gezeigt(dm), (QStringList{"1:a", "2:b", "3:c"}));
    }

    // Marked lines go into the buffer sorted by line number; without marks it is empty.
    void kopieren_data() { testdb::addEngineRows(); }
    void kopieren() {
        TESTDB_FRESH(settings);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        const auto nr = schreiben(dm, p.posA, {QStringLiteral("3:c"), QStringLiteral("1:a"), QStringLiteral("2:b")});
        // A line with an empty first value and a formula; it still gets a buffer row, with total
        // 0.
        const int leer = zeile(dm, p.posA, 4, QVariant(), 1.5, QStringLiteral("leer"), QStringLiteral("2*3"));
        aufPosition(dm, p.posA);
        TZeilenGrid grid;
        grid.setDataSource(dm.DSBerechnung);
        TKopieBerechnung k(nullptr, &dm);
        // A new buffer counts as empty.
        QVERIFY(k.Leer());
        // Marked in the order c, leer, a: listed a, c, leer.
        for (const QString& t : {QStringLiteral("c"), QStringLiteral("leer"), QStringLiteral("a")}) {
            QVERIFY(dm.TabBerechnung->locate(QStringLiteral("text"), {t}));
            // Marks go by record number in the shown dataset.
            grid.markieren(dm.TabBerechnung->recNo(), true);
        }
        k.Kopieren(grid);
        // Each row is running number, line number and the line's text form, sorted by line number
        // 1, 3, 4 whatever the marking order.
        QCOMPARE(pufferZeilen(k), (QStringList{QStringLiteral("%1|1|2*3***=6 a").arg(nr.value("a")),
                                               QStringLiteral("%1|3|2*3***=6 c").arg(nr.value("c")),
                                               QStringLiteral("%1|4|*1,5***2*3=0 leer").arg(leer)}));
        QCOMPARE(k.Referenzen(), (QList<int>{nr.value("a"), nr.value("c"), leer}));
        // Copying clears the marks.
        QCOMPARE(grid.markierungsAnzahl(), 0);
        // A second copy without marks replaces the content with nothing.
        k.Kopieren(grid);
        QVERIFY(k.Leer());
        // The emptied buffer keeps one blank row.
        QCOMPARE(k.StringGrid1->rowCount(), 1);
    }

    // "B&eenden" empties the buffer, the close icon keeps it; "Lösch." empties.
    void schliessen() {
        // Only the buffer is used, so no data module is needed.
        TKopieBerechnung k(nullptr, nullptr);
        auto fuellen = [&k] {
            k.StringGrid1->setRowCount(1);
            k.StringGrid1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("7")));
        };
        fuellen();
        k.show();
        // Closing by window keeps the content; the close button empties it and hides the window.
        k.close();
        QVERIFY(!k.Leer());
        k.show();
        k.BitBtnBeenden->click();
        QVERIFY(k.Leer());
        QVERIFY(!k.isVisible());
        fuellen();
        // The clear button empties too and leaves one blank row.
        k.BitBtnLoeschen->click();
        QVERIFY(k.Leer());
        QCOMPARE(k.StringGrid1->rowCount(), 1);
    }

    // Append: numbered after the last line of the receiving position, unit and
    // total of the receiving position, deleted sources skipped with one message.
    void anfuegen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<QStringList>("puffer");
        QTest::addColumn<int>("schritt");
        QTest::addColumn<QStringList>("nachher");
        QTest::addColumn<double>("aufmenge");
        QTest::addColumn<QString>("meldung");
        // Worked rows: in "andere Position Schritt 10", B holds 5:x, so b and a follow at 15 and
        // 25 and the total is three lines of 6 = 18; in "zwei gelöschte" the same deleted line is
        // buffered twice and counts twice in the message.
        for (const QString& e : kEngines) {
            auto row = [&e](const char* name) { return &reihe(e, name); };
            *row("dieselbe Position") << "A" << QStringList{"a"} << 1 << QStringList{"1:a", "2:b", "3:a"} << 18.0 << "";
            *row("andere Position Schritt 10") << "B" << QStringList{"b", "a"} << 10
                                               << QStringList{"5:x", "15:b", "25:a"} << 18.0 << "";
            *row("leere Position") << "C" << QStringList{"b"} << 1 << QStringList{"1:b"} << 6.0 << "";
            *row("gelöschte Quelle") << "C" << QStringList{"a", "weg", "b"} << 1 << QStringList{"1:a", "2:b"} << 12.0
                                     << "1 kopierte Zeile ist nicht mehr vorhanden und wurde übersprungen.";
            *row("zwei gelöschte") << "C" << QStringList{"weg", "a", "weg"} << 1 << QStringList{"1:a"} << 6.0
                                   << "2 kopierte Zeilen sind nicht mehr vorhanden und wurden übersprungen.";
        }
    }
    void anfuegen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, ziel);
        QFETCH(QStringList, puffer);
        QFETCH(int, schritt);
        QFETCH(QStringList, nachher);
        QFETCH(double, aufmenge);
        QFETCH(QString, meldung);
        ScriptedDialogs dialoge;
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        // The step between appended line numbers.
        IniDaten.ControlZeileNr = schritt;
        auto nr = schreiben(dm, p.posA, {QStringLiteral("1:a"), QStringLiteral("2:b")});
        schreiben(dm, p.posB, {QStringLiteral("5:x")});
        // Line "weg" is buffered below and then deleted through a second connection, so append
        // meets a running number that no longer exists.
        nr.insert(QStringLiteral("weg"), zeile(dm, p.posA, 9, 1.0, 1.0, QStringLiteral("weg")));
        // Another workstation deletes a buffered line.
        {
            // Its own connection, closed at the end of the block, so the delete comes from outside
            // the data module.
            data::Connection andere(settings);
            andere.open();
            andere.exec(QStringLiteral("delete from berech where lfdnr = ?"), {nr.value("weg")});
        }
        const int zielPos = ziel == QLatin1String("A") ? p.posA : ziel == QLatin1String("B") ? p.posB : p.posC;
        aufPosition(dm, zielPos);
        TKopieBerechnung k(nullptr, &dm);
        // Only column 0 (running numbers) is filled; append works from it alone.
        k.StringGrid1->setRowCount(int(puffer.size()));
        for (int r = 0; r < puffer.size(); ++r)
            k.StringGrid1->setItem(r, 0, new QTableWidgetItem(QString::number(nr.value(puffer.at(r)))));
        k.BitBtnAnfuegen->click();
        QCOMPARE(zeilen(dm, zielPos), nachher);
        QCOMPARE(gezeigt(dm), nachher);
        // The total is recomputed both in the database and in the position dataset.
        QCOMPARE(aufmengeInDb(dm, zielPos), aufmenge);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), aufmenge);
        QCOMPARE(dialoge.texts(), meldung.isEmpty() ? QStringList() : QStringList{meldung});
        QVERIFY(!k.Leer());  // kept unless ControlKopieLoeschen
        // The progress bar is reset once append finishes.
        QCOMPARE(k.ProgressBar1->value(), 0);
    }

    // The copy takes the receiving unit and its rounding; the buffer empties
    // itself when ControlKopieLoeschen is set.
    void anfuegenEinheit_data() { testdb::addEngineRows(); }
    void anfuegenEinheit() {
        TESTDB_FRESH(settings);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        IniDaten.ControlKopieLoeschen = true;
        // Values 1.0 and 1.235 give a total of 1.235, which must come through the receiving side
        // unchanged.
        const int q = zeile(dm, p.posA, 1, 1.0, 1.235, QStringLiteral("q"));
        aufPosition(dm, p.posC);
        TKopieBerechnung k(nullptr, &dm);
        // No setRowCount is needed: the empty buffer already has one row.
        k.StringGrid1->setItem(0, 0, new QTableWidgetItem(QString::number(q)));
        k.Anfuegen();
        QSqlQuery r = dm.Verbindung().exec(
            QStringLiteral("select einheit, gesamt, kommnr, vorzeichen from berech where aufmassposnr = ?"), {p.posC});
        QVERIFY(r.next());
        // Unit "cbm", kommnr "4711" and sign "+" are expected on the new line in posC.
        QCOMPARE(r.value(0).toString(), QStringLiteral("cbm"));
        QCOMPARE(r.value(1).toDouble(), 1.235);
        QCOMPARE(r.value(2).toString(), QStringLiteral("4711"));
        QCOMPARE(r.value(3).toString(), QStringLiteral("+"));
        // With ControlKopieLoeschen set, append empties the buffer.
        QVERIFY(k.Leer());
        QCOMPARE(k.StringGrid1->rowCount(), 1);
    }

    // Insert: the dialog is preset with room for the copies; only "&Starten"
    // renumbers and inserts, both in one go.
    void einfuegen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QStringList>("vorher");
        QTest::addColumn<QString>("aktuell");
        QTest::addColumn<int>("schritt");
        QTest::addColumn<bool>("erhoehen");
        QTest::addColumn<bool>("starten");
        QTest::addColumn<int>("startwert");  // preset the dialog shows
        QTest::addColumn<QStringList>("nachher");
        // Buffer a and c, current line b: with step 1 the copies take 2 and 3, and b and c move on
        // from the preset 4; in these rows the preset is the current number plus two copies times
        // the step, 2+2×1=4 and 20+2×10=40.
        for (const QString& e : kEngines) {
            auto row = [&e](const char* name) { return &reihe(e, name); };
            *row("Schritt 1") << QStringList{"1:a", "2:b", "3:c"} << "b" << 1 << true << true << 4
                              << QStringList{"1:a", "2:a", "3:c", "4:b", "5:c"};
            *row("nicht erhöhen") << QStringList{"1:a", "2:b", "3:c"} << "b" << 1 << false << true << 4
                                  << QStringList{"1:a", "2:a", "2:c", "4:b", "5:c"};
            *row("Schritt 10") << QStringList{"10:a", "20:b", "30:c"} << "b" << 10 << true << true << 40
                               << QStringList{"10:a", "20:a", "30:c", "40:b", "50:c"};
            *row("abgebrochen") << QStringList{"1:a", "2:b", "3:c"} << "b" << 1 << true << false << 4
                                << QStringList{"1:a", "2:b", "3:c"};
        }
    }
    void einfuegen() {
        TESTDB_FRESH(settings);
        QFETCH(QStringList, vorher);
        QFETCH(QString, aktuell);
        QFETCH(int, schritt);
        QFETCH(bool, erhoehen);
        QFETCH(bool, starten);
        QFETCH(int, startwert);
        QFETCH(QStringList, nachher);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        IniDaten.ControlZeileNr = schritt;
        IniDaten.ControlKopieErhoehen = erhoehen;
        const auto nr = schreiben(dm, p.posA, vorher);
        aufPosition(dm, p.posA);
        QVERIFY(dm.TabBerechnung->locate(QStringLiteral("text"), {aktuell}));
        TKopieBerechnung k(nullptr, &dm);
        k.StringGrid1->setRowCount(2);
        k.StringGrid1->setItem(0, 0, new QTableWidgetItem(QString::number(nr.value("a"))));
        k.StringGrid1->setItem(1, 0, new QTableWidgetItem(QString::number(nr.value("c"))));
        int gezeigtStart = -1, gezeigtSchritt = -1;
        // This hook stands in for showing the renumbering dialog; it records the presets and
        // answers whether "&Starten" was pressed.
        k.UmNumOeffnen = [&](TUmNumForm& f) {
            gezeigtStart = f.SpinEditStartwert->value();
            gezeigtSchritt = f.SpinEditSchrittWeite->value();
            return starten;
        };
        k.BitBtnEinfuegen->click();
        QCOMPARE(gezeigtStart, startwert);
        QCOMPARE(gezeigtSchritt, schritt);
        QCOMPARE(zeilen(dm, p.posA), nachher);
        QCOMPARE(gezeigt(dm), nachher);
    }

    // An empty buffer asks nothing and changes nothing.
    void leererPuffer_data() { testdb::addEngineRows(); }
    void leererPuffer() {
        TESTDB_FRESH(settings);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        schreiben(dm, p.posA, {QStringLiteral("1:a")});
        aufPosition(dm, p.posA);
        TKopieBerechnung k(nullptr, &dm);
        bool gefragt = false;
        // The flag is set only if the dialog hook is reached.
        k.UmNumOeffnen = [&](TUmNumForm&) { return gefragt = true; };
        k.Einfuegen();
        k.Anfuegen();
        QVERIFY(!gefragt);
        QCOMPARE(zeilen(dm, p.posA), QStringList{QStringLiteral("1:a")});
    }

    // Append and insert stop as a whole when the engine refuses a copy midway.
    void einsetzenAtomar_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("einfuegen");
        for (const QString& e : kEngines) {
            reihe(e, "anfügen") << false;
            reihe(e, "einfügen") << true;
        }
    }
    void einsetzenAtomar() {
        TESTDB_FRESH(settings);
        QFETCH(bool, einfuegen);
        ScriptedDialogs dialoge;
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        const auto nr = schreiben(dm, p.posA, {QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:c")});
        aufPosition(dm, p.posA);
        // The total is computed first, so 18.0 is the baseline that must survive.
        dm.AufmengeBerechnen(p.posA);
        QVERIFY(dm.TabBerechnung->locate(QStringLiteral("text"), {QStringLiteral("b")}));
        // The copy of c fails to insert after the copy of a was written.
        fehlerBeiText(dm, QStringLiteral("insert"), QStringLiteral("c"));
        const QList<int> quellen = {nr.value("a"), nr.value("c")};
        if (einfuegen)
            QVERIFY_THROWS_EXCEPTION(data::DbError, zeilenkopie::Einfuegen(dm, quellen, 2, {4, 1, true}, true, 1));
        else
            QVERIFY_THROWS_EXCEPTION(data::DbError, zeilenkopie::Anfuegen(dm, quellen));
        // After the failure no transaction is left open and lines, display and total are as
        // before.
        QVERIFY(!dm.Verbindung().inTransaction());
        QCOMPARE(zeilen(dm, p.posA), (QStringList{"1:a", "2:b", "3:c"}));
        QCOMPARE(gezeigt(dm), (QStringList{"1:a", "2:b", "3:c"}));
        QCOMPARE(aufmengeInDb(dm, p.posA), 18.0);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), 18.0);
    }

    // Deleting marked lines: all of them, or none when the engine refuses one.
    void loeschen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("fehler");
        QTest::addColumn<QStringList>("nachher");
        QTest::addColumn<double>("aufmenge");
        for (const QString& e : kEngines) {
            // "alle" deletes a and c, leaving b with total 6; in "Fehler" the delete of c fails
            // and a comes back too.
            reihe(e, "alle") << false << QStringList{"2:b"} << 6.0;
            reihe(e, "Fehler") << true << QStringList{"1:a", "2:b", "3:c"} << 18.0;
        }
    }
    void loeschen() {
        TESTDB_FRESH(settings);
        QFETCH(bool, fehler);
        QFETCH(QStringList, nachher);
        QFETCH(double, aufmenge);
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        schreiben(dm, p.posA, {QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:c")});
        aufPosition(dm, p.posA);
        dm.AufmengeBerechnen(p.posA);
        TZeilenGrid grid;
        grid.setDataSource(dm.DSBerechnung);
        // Rows 0 and 2 are a and c, since the shown lines are ordered by number.
        grid.markieren(0, true);
        grid.markieren(2, true);
        if (fehler) fehlerBeiText(dm, QStringLiteral("delete"), QStringLiteral("c"));
        // Each branch checks that it is the one the data row expects.
        try {
            zeilenkopie::Loeschen(dm, grid.Markierungen());
            QVERIFY(!fehler);
        } catch (const data::DbError&) {
            QVERIFY(fehler);
        }
        QVERIFY(!dm.Verbindung().inTransaction());
        QCOMPARE(zeilen(dm, p.posA), nachher);
        QCOMPARE(gezeigt(dm), nachher);
        QCOMPARE(aufmengeInDb(dm, p.posA), aufmenge);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), aufmenge);
    }

    void zahlText_data() {
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("text");
        // Null gives an empty text, whole values have no decimals, and the decimal separator is a
        // comma, negatives included.
        QTest::newRow("leer") << QVariant() << "";
        QTest::newRow("ganz") << QVariant(6.0) << "6";
        QTest::newRow("Komma") << QVariant(1.235) << "1,235";
        QTest::newRow("negativ") << QVariant(-0.5) << "-0,5";
    }
    void zahlText() {
        QFETCH(QVariant, wert);
        QFETCH(QString, text);
        QCOMPARE(zeilenkopie::ZahlText(wert), text);
    }
};

QTEST_MAIN(TestZeilenKopie)
#include "tst_zeilenkopie.moc"
