// The measurement list and the measurement sheets over a project with two
// sheets, two rooms, bill positions, two supplements of different units and
// lines with NULL and 0 factors and a long formula, on both engines: groups
// and sums per option, hidden numbers, header texts, empty reports and PDFs.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "datenmodulfixture.h"
#include "output/berichte.h"
#include "output/berichtssql.h"
#include "output/printravezuz.h"
#include "platform/report/paint.h"
#include "platform/report/preview.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using berichtprojekt::ausfuehren;
using berichtprojekt::baender;

namespace {

// The statement the output dialog composes for the report and options.
QString statement(const QString& klasse, AusgabeOptionen o) {
    // Returns an empty statement when berichte::ausgabeFuer rejects the class. Otherwise it
    // returns the SQL composed from the options. o is a copy, so anything done to it stays in this
    // call.
    if (!berichte::ausgabeFuer(klasse, o)) return {};
    return berichtssql::zusammensetzen(o);
}

// Inserts one berech row of project K1. hoehe is always NULL and vorzeichen always '+'. Binding
// order matches the placeholders: aufpos, nr, anzahl, laenge, breite, text, formel (column zeile),
// gesamt. Callers pass QVariant() where a column should stay NULL.
void zeile(TDatenModul& dm, int aufpos, int nr, const QVariant& anzahl, const QVariant& laenge, const QVariant& breite,
           const QVariant& gesamt, const QString& formel, const QString& text) {
    // aufpos is stored as aufmassposnr and nr as the running line number lfdznr. Numbers must be
    // unique per measurement position, which is why the long tests start theirs at 10.
    dm.Verbindung().exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, laenge, breite, "
                                        "hoehe, vorzeichen, text, zeile, gesamt) values ('K1', ?, ?, ?, ?, ?, NULL, "
                                        "'+', ?, ?, ?)"),
                         {aufpos, nr, anzahl, laenge, breite, text, formel, gesamt});
}

// Longer than the formula column, so the printed line must differ from it by the blank inserted
// before an operator (see softWrap).
const QString kLangeFormel = QStringLiteral("1234,5*1+2,25*3,5+1,75*4,1234-0,5*0,25+17,5*2+3/4");

// The project: sheets 1 and 2, rooms R1 and R2, bill positions P1 and P2,
// supplements (bill position 0) in m2 and Stk.
void projektAnlegen(TDatenModul& dm) {
    dmfixture::projekt(dm, QStringLiteral("K1"));
    // betr_3 is empty on purpose: a three-line subject must print its third line blank.
    dm.Verbindung().exec(QStringLiteral("update projekt set bezeichn = 'Neubau Halle', baustelle = 'Hafenstr. 1', "
                                        "branche = 'Trockenbau', betr_1 = 'Erste Zeile', betr_2 = 'Zweite Zeile', "
                                        "betr_3 = '', betr_4 = 'Vierte' where kommnr = 'K1'"));
    // Two sheets and two rooms give the sheet/room groups expected in summen, for example 2 sheet
    // headings and 3 room headings.
    const int b1 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("1"), 1);
    const int b2 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("2"), QVariant());
    const int r1 = dmfixture::raum(dm, QStringLiteral("K1"), QStringLiteral("R1"));
    const int r2 = dmfixture::raum(dm, QStringLiteral("K1"), QStringLiteral("R2"));
    const int p1 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0101"));
    const int p2 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0102"));
    // a11 and a12 put P1 on sheet 1 in rooms R1 and R2. a2 puts P2 on sheet 2 in room R1.
    const int a11 = dmfixture::aufpos(dm, QStringLiteral("K1"), p1, b1, r1);
    const int a12 = dmfixture::aufpos(dm, QStringLiteral("K1"), p1, b1, r2);
    const int a2 = dmfixture::aufpos(dm, QStringLiteral("K1"), p2, b2, r1);
    // Supplements use bill position 0 with their own units. n1 is in m2 and n2 in Stk, so they sum
    // apart.
    const int n1 = dmfixture::aufpos(dm, QStringLiteral("K1"), 0, b1, r1, QStringLiteral("m2"));
    const int n2 = dmfixture::aufpos(dm, QStringLiteral("K1"), 0, b1, r1, QStringLiteral("Stk"));
    // Every supplement (lfdposnr 0) gets the number "Nachtrag", which sorts before "0101".
    dm.Verbindung().exec(QStringLiteral("update aufpos set posnr = 'Nachtrag' where lfdposnr = 0"));
    // P1's posnr_oz is printed instead of its number when CheckBoxPosOZ is set; see the " 2" row
    // of kopf.
    dm.Verbindung().exec(QStringLiteral("update aufpos set posnr_oz = '01.01' where lfdposnr = ?"), {p1});
    zeile(dm, a11, 1, 2, 3.5, QVariant(), 7, QStringLiteral("2*3,5"), QStringLiteral("Wand"));
    zeile(dm, a11, 2, 0, 5, QVariant(), 0, QStringLiteral("0*5"), QString());
    zeile(dm, a11, 3, QVariant(), QVariant(), QVariant(), 0, QString(), QStringLiteral("nur eine Bemerkung"));
    // P1 in R2 holds the long formula with total 1234,5. P1 therefore sums to 7 + 1234,5 =
    // 1.241,500 m.
    zeile(dm, a12, 1, 1, 1234.5, QVariant(), 1234.5, kLangeFormel, QString());
    // P2's only line has a NULL total; the report must print it as 0,000.
    zeile(dm, a2, 1, 1, QVariant(), QVariant(), QVariant(), QStringLiteral("1"), QString());
    zeile(dm, n1, 1, 1, 10, QVariant(), 10, QStringLiteral("10"), QString());
    zeile(dm, n2, 1, 3, QVariant(), QVariant(), 3, QStringLiteral("3"), QString());
    zeile(dm, n1, 2, 1, 2, QVariant(), 2, QStringLiteral("2"), QString());
}

}  // namespace

// vorbereiten or fuellen must run before bericht, because both store into m_dm, which bericht
// reads.
class TestPrintRavezuz : public berichtprojekt::Berichtstest {
    Q_OBJECT

    // A data module with the project, its rows in QPrintMassenzus for the report.
    bool vorbereiten(const data::ServerSettings& s, const QString& klasse, const AusgabeOptionen& o) {
        // Creates a new module for s, opens it and adds the project before loading rows. Each call
        // replaces the previous m_dm.
        m_dm = dmfixture::erzeugen(s);
        dmfixture::oeffnen(*m_dm);
        projektAnlegen(*m_dm);
        return fuellen(klasse, o);
    }

    // Project "K1" current, its rows in QPrintMassenzus for the report.
    bool fuellen(const QString& klasse, const AusgabeOptionen& o) {
        // The table is refreshed so that locate sees the project inserted through the connection.
        // If K1 is not found, the method returns false and the query is left untouched.
        m_dm->TabProjekt->refresh();
        if (!m_dm->TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("K1")})) return false;
        data::QueryDataSet* q = m_dm->QPrintMassenzus;
        // The query is closed before the statement changes, so open runs the new SQL.
        q->close();
        q->setSql(statement(klasse, o));
        q->setParam(QStringLiteral("kommnr"), QStringLiteral("K1"));
        // von and bis are bound only when the composed statement names them. Edit1 and Edit2 then
        // give the sheet range.
        if (q->paramNames().contains(QStringLiteral("von"))) {
            q->setParam(QStringLiteral("von"), o.Edit1);
            q->setParam(QStringLiteral("bis"), o.Edit2);
        }
        q->open();
        return true;
    }

    // Returns an empty Document when the factory has no report for the class. The fixed date keeps
    // the printed date the same on every run.
    report::Document bericht(const QString& klasse, const AusgabeOptionen& o) {
        auto b = berichte::erzeugen(klasse, o, m_dm.get());
        if (!b) return {};
        return b->Vorbereiten(QDate(2024, 5, 17));
    }

private Q_SLOTS:

    void summen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<bool>("blatt");
        QTest::addColumn<bool>("raum");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("ohneZeilen");
        QTest::addColumn<QStringList>("positionsSummen");
        QTest::addColumn<QStringList>("raumSummen");
        QTest::addColumn<int>("kopfBlatt");
        QTest::addColumn<int>("kopfRaum");
        // The row lambda names the row "<engine>: <name>" and streams the engine. The columns that
        // follow are klasse, blatt, raum, sort, ohneZeilen, the two sum lists and the two heading
        // counts.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(engine + ": " + name)) << engine; };
            // Sorted by number the supplements ("Nachtrag": 10 + 2 m2, 3 Stk) come before P1 (R1: 7 + 0 + 0,
            // R2: 1234,5); sheet 2 holds P2 with a NULL total.
            row("list, both boxes, by sheet")
                << "TPrintRavezuzlisteForm" << true << true << int(AusgabeOptionen::SortAufmassblatt) << false
                << QStringList{"Summe: 12,000 m2", "Summe: 3,000 Stk", "Summe: 7,000 m", "Summe: 1.234,500 m",
                               "Summe: 0,000 m"}
                << QStringList{} << 2 << 3;
            // Sorted by position with no boxes, P1's rooms merge: 7 + 1234,5 = 1.241,500 m. P2
            // keeps 0,000 m.
            row("list, no boxes, by position: one sum per position across sheets and rooms")
                << "TPrintRavezuzlisteForm" << false << false << int(AusgabeOptionen::SortPosition) << false
                << QStringList{"Summe: 12,000 m2", "Summe: 3,000 Stk", "Summe: 1.241,500 m", "Summe: 0,000 m"}
                << QStringList{} << 0 << 0;
            // CheckBoxBerech removes the lines but not the amounts behind the sums.
            row("list without lines keeps the full sums")
                << "TPrintRavezuzlisteForm" << false << false << int(AusgabeOptionen::SortPosition) << true
                << QStringList{"Summe: 12,000 m2", "Summe: 3,000 Stk", "Summe: 1.241,500 m", "Summe: 0,000 m"}
                << QStringList{} << 0 << 0;
            // With the room box off, P1 still sums once per room (7,000 and 1.234,500), but no
            // RaumHeader is printed.
            row("sheet by sheet, room off: a position once per room, no room headings")
                << "TPrintRavezuzBlattForm" << true << false << int(AusgabeOptionen::SortAufmassblatt) << false
                << QStringList{"Summe: 12,000 m2", "Summe: 3,000 Stk", "Summe: 7,000 m", "Summe: 1.234,500 m",
                               "Summe: 0,000 m"}
                << QStringList{} << 2 << 0;
            row("sheet by sheet, both") << "TPrintRavezuzBlattForm" << true << true << int(AusgabeOptionen::SortRaum)
                                        << false
                                        << QStringList{"Summe: 12,000 m2", "Summe: 3,000 Stk", "Summe: 7,000 m",
                                                       "Summe: 1.234,500 m", "Summe: 0,000 m"}
                                        << QStringList{} << 2 << 3;
            row("remark left, without lines") << "TPrintRavezuzBlatt_AForm" << true << true
                                              << int(AusgabeOptionen::SortAufmassblatt) << true
                                              << QStringList{"Summe: 12,000 m2", "Summe: 3,000 Stk", "Summe: 7,000 m",
                                                             "Summe: 1.234,500 m", "Summe: 0,000 m"}
                                              << QStringList{} << 2 << 3;
            // Room footers come one per position and room: 12 m2 and 3 Stk in R1, P1 in R1 and R2,
            // and P2 in R1, giving 5 footers and 5 headings.
            row("sheet by position with room sums")
                << "TPrintRavezuzblatt1Form" << true << true << int(AusgabeOptionen::SortPosition) << false
                << QStringList{"Summe - Position: 12,000 m2", "Summe - Position: 3,000 Stk",
                               "Summe - Position: 1.241,500 m", "Summe - Position: 0,000 m"}
                << QStringList{"Summe - Raum: 12,000 m2", "Summe - Raum: 3,000 Stk", "Summe - Raum: 7,000 m",
                               "Summe - Raum: 1.234,500 m", "Summe - Raum: 0,000 m"}
                << 2 << 5;
            row("sheet by position, room off: no room headings or sums")
                << "TPrintRavezuzblatt1_AForm" << true << false << int(AusgabeOptionen::SortPosition) << false
                << QStringList{"Summe - Position: 12,000 m2", "Summe - Position: 3,000 Stk",
                               "Summe - Position: 1.241,500 m", "Summe - Position: 0,000 m"}
                << QStringList{} << 2 << 0;
        }
    }
    void summen() {
        QFETCH(QString, klasse);
        QFETCH(bool, blatt);
        QFETCH(bool, raum);
        QFETCH(int, sort);
        QFETCH(bool, ohneZeilen);
        QFETCH(QStringList, positionsSummen);
        QFETCH(QStringList, raumSummen);
        QFETCH(int, kopfBlatt);
        QFETCH(int, kopfRaum);
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.CheckBoxBlatt = blatt;
        o.CheckBoxRaum = raum;
        // sort holds a Sortierung value as an int, because the data table streams it that way.
        o.sortierung = AusgabeOptionen::Sortierung(sort);
        o.CheckBoxBerech = ohneZeilen;
        o.CheckBoxVorschub = false;
        QVERIFY(vorbereiten(s, klasse, o));
        const report::Document d = bericht(klasse, o);
        QCOMPARE(baender(d, QStringLiteral("PositionFooter")), positionsSummen);
        QCOMPARE(baender(d, QStringLiteral("RaumFooter")), raumSummen);
        QCOMPARE(baender(d, QStringLiteral("BlattHeader")).size(), kopfBlatt);
        QCOMPARE(baender(d, QStringLiteral("RaumHeader")).size(), kopfRaum);
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")).isEmpty(), ohneZeilen);
        // Without lines the position heading is cut (sheets) and loses its column titles.
        const QStringList kopf = baender(d, QStringLiteral("PositionHeader"));
        QVERIFY(!kopf.isEmpty());
        // Every class prints a position heading. The column title "Gesamt" is missing only on
        // sheet classes without lines; the list keeps it.
        QCOMPARE(kopf.first().contains(QStringLiteral("Gesamt")), !ohneZeilen || klasse.contains("liste"));
    }

    // Two bill positions with the same number (Los 1 and Los 2) on one sheet,
    // their measurement positions entered alternately: each prints as one
    // group with its own sum, never cut into runs.
    void gleicheNummerAndererLos_data() {
        // The engine column is added through testdb; engines and the four class/sort cases give 8
        // rows.
        testdb::addEngineColumn();
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("sort");
        for (const char* e : {"sqlite", "postgres"}) {
            // The sort values are raw Sortierung numbers, cast the same way as in summen.
            for (const auto& [k, sort] : {std::pair{"TPrintRavezuzlisteForm", 0}, {"TPrintRavezuzlisteForm", 2},
                                          {"TPrintRavezuzBlattForm", 0}, {"TPrintRavezuzblatt1Form", 2}})
                QTest::addRow("%s %s %d", e, k, sort) << QString::fromLatin1(e) << QString::fromLatin1(k) << sort;
        }
    }
    void gleicheNummerAndererLos() {
        QFETCH(QString, klasse);
        QFETCH(int, sort);
        TESTDB_FRESH(s);
        m_dm = dmfixture::erzeugen(s);
        dmfixture::oeffnen(*m_dm);
        TDatenModul& dm = *m_dm;
        dmfixture::projekt(dm, QStringLiteral("K1"));
        const int b1 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("1"), 1);
        const int r1 = dmfixture::raum(dm, QStringLiteral("K1"), QStringLiteral("R1"));
        const int los1 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0101"));
        // The second position has the same number "0101" and is then moved to Los 2.
        const int los2 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0101"));
        dm.Verbindung().exec(QStringLiteral("update position set losnr = '2' where lfdnr = ?"), {los2});
        int nr = 0;
        for (const int pos : {los1, los2, los1, los2}) {
            const int a = dmfixture::aufpos(dm, QStringLiteral("K1"), pos, b1, r1);
            // The aufpos rows carry the position number and Los themselves, so the report can tell
            // both positions apart.
            dm.Verbindung().exec(QStringLiteral("update aufpos set posnr = '0101', losnr = ? where lfdnr = ?"),
                                 {pos == los1 ? QStringLiteral("1") : QStringLiteral("2"), a});
            zeile(dm, a, ++nr, 1, pos == los1 ? 2.0 : 5.0, QVariant(), pos == los1 ? 2.0 : 5.0, QString(), QString());
        }
        AusgabeOptionen o;
        o.CheckBoxBlatt = true;
        o.CheckBoxRaum = true;
        o.sortierung = AusgabeOptionen::Sortierung(sort);
        o.CheckBoxVorschub = false;
        // Only fuellen is called here, because vorbereiten would create the default project as
        // well.
        QVERIFY(fuellen(klasse, o));
        const report::Document d = bericht(klasse, o);
        const QStringList summen = baender(d, QStringLiteral("PositionFooter"));
        // Exactly two footers. Splitting each Los into runs would give four.
        QCOMPARE(summen.size(), 2);
        QVERIFY2(summen.at(0).endsWith(QStringLiteral(" 4,000 m")) && summen.at(1).endsWith(QStringLiteral(" 10,000 m")),
                 qPrintable(summen.join(QStringLiteral(" | "))));
    }

    // The printed numbers of a line: NULL factors blank, 0 printed, total 0
    // blank, a NULL total as zero; the remark runs across a line without count.
    void zeilen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        // erwartet holds the three P1 lines in R1. bemerkungBreit is only tested for being empty;
        // its text is never formatted.
        QTest::addColumn<QStringList>("erwartet");
        QTest::addColumn<QString>("bemerkungBreit");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": standard"))
                << engine << "TPrintRavezuzBlattForm"
                << QStringList{"1 + 2,000 3,500 2*3,5 7,000 Wand", "2 + 0,000 5,000 0*5", "3 + nur eine Bemerkung"}
                << "";
            // In the remark-left layout, the remark follows the line number, and the line without
            // a count shows it before the sign.
            QTest::newRow(qPrintable(engine + ": remark left"))
                << engine << "TPrintRavezuzBlatt_AForm"
                << QStringList{"1 Wand + 2,000 3,500 2*3,5 7,000", "2 + 0,000 5,000 0*5", "3 nur eine Bemerkung +"}
                << "text x=22.4 y=%1 w=158.8";
        }
    }
    void zeilen() {
        QFETCH(QString, klasse);
        QFETCH(QStringList, erwartet);
        QFETCH(QString, bemerkungBreit);
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.CheckBoxRaum = true;
        QVERIFY(vorbereiten(s, klasse, o));
        const report::Document d = bericht(klasse, o);
        // Detail lines in print order: three supplement lines, P1 in R1, P1 in R2, then P2 on
        // sheet 2.
        const QStringList z = baender(d, QStringLiteral("DetailBand1"));
        // The supplements' three lines come first, then P1 in room R1.
        QCOMPARE(z.mid(3, 3), erwartet);
        // Sheet 2's line with a NULL total prints it as zero.
        QCOMPARE(z.last(), klasse.endsWith("_AForm") ? QStringLiteral("1 + 1,000 1 0,000")
                                                     : QStringLiteral("1 + 1,000 1 0,000"));
        if (!bemerkungBreit.isEmpty()) {
            // Only the remark-left layout prints the remark-only line as one wide text of width
            // 158.8, and exactly once.
            QVERIFY(d.dump().contains(QStringLiteral("w=158.8")));
            QCOMPARE(d.dump().count(QStringLiteral("w=158.8")), 1);
        }
        // The long formula gets one blank before an operator, so it wraps.
        const QString lang = z.at(6);
        QVERIFY2(lang.contains(QStringLiteral("1.234,500")), qPrintable(lang));
        QVERIFY(!lang.contains(kLangeFormel));
    }

    void kopf_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("betreff");
        QTest::addColumn<bool>("druckdatum");
        QTest::addColumn<bool>("posOZ");
        QTest::addColumn<QStringList>("betreffZeilen");
        QTest::addColumn<bool>("datumGedruckt");
        QTest::addColumn<QString>("posNr");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(engine + ": " + name)) << engine; };
            // Subject option "3" prints betr_1 to betr_3, with the third line empty. posNr is text
            // the joined position headings must contain.
            row("three subject lines, the third empty")
                << "TPrintRavezuzlisteForm" << "3" << true << false
                << QStringList{"Erste Zeile", "Zweite Zeile", ""} << true << "P1";
            row("seven gives no subject, no date") << "TPrintRavezuzBlattForm" << "7" << false << false << QStringList{}
                                                   << false << "P1";
            // With posOZ set, the heading shows P1's "01.01" from projektAnlegen.
            row("blank before the digit gives none") << "TPrintRavezuzBlattForm" << " 2" << true << true << QStringList{}
                                                     << true << "01.01";
            // This layout prints the date even though the print-date box is off.
            row("date always on the position sheet with remark left")
                << "TPrintRavezuzblatt1_AForm" << "1" << false << false << QStringList{"Erste Zeile"} << true << "P1";
        }
    }
    void kopf() {
        QFETCH(QString, klasse);
        QFETCH(QString, betreff);
        QFETCH(bool, druckdatum);
        QFETCH(bool, posOZ);
        QFETCH(QStringList, betreffZeilen);
        QFETCH(bool, datumGedruckt);
        QFETCH(QString, posNr);
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.EditBetreff = betreff;
        o.CheckBoxDruckdatum = druckdatum;
        o.CheckBoxPosOZ = posOZ;
        o.CheckBoxRaum = true;
        // Class names containing '1' (the blatt1 forms) are sorted by position; the others by
        // sheet.
        o.sortierung = klasse.contains('1') ? AusgabeOptionen::SortPosition : AusgabeOptionen::SortAufmassblatt;
        QVERIFY(vorbereiten(s, klasse, o));
        // The firm name is a global set after loading and before rendering. It must come out as
        // the first text of page 1.
        IniDaten.FirmaName = QStringLiteral("Muster GmbH");
        const report::Document d = bericht(klasse, o);
        const QStringList t = d.texts(0);
        QCOMPARE(t.at(0), QStringLiteral("Muster GmbH"));
        QVERIFY(t.contains(QStringLiteral("K1")));
        QVERIFY(t.contains(QStringLiteral("Neubau Halle")));
        QVERIFY(t.contains(QStringLiteral("Hafenstr. 1")));
        // The branch text appears only in the list's header.
        QCOMPARE(t.contains(QStringLiteral("Trockenbau")), klasse == QLatin1String("TPrintRavezuzlisteForm"));
        QCOMPARE(t.contains(QStringLiteral("gedruckt: 17.05.2024")), datumGedruckt);
        QCOMPARE(t.at(t.indexOf(QStringLiteral("Seite: 1"))), QStringLiteral("Seite: 1"));
        const int b = int(t.indexOf(QStringLiteral("Betreff:")));
        // The subject's lines follow "Betreff:" in the header's ops (empty lines are ops too).
        QStringList zeilen;
        const report::Page& p = d.pages[0];
        bool nachBetreff = false;
        // Walks the page header's ops only, stopping at the first band mark other than PageHeader.
        // Bold texts right of x 26 after "Betreff:" are taken as subject lines.
        for (const report::Op& op : p.ops) {
            if (op.kind == report::Op::BandMark && op.text != QLatin1String("PageHeader")) break;
            if (op.kind != report::Op::Text) continue;
            if (op.text == QLatin1String("Betreff:")) {
                nachBetreff = true;
                continue;
            }
            if (nachBetreff && op.font.bold && op.x > 26) zeilen << op.text;
        }
        QVERIFY(b >= 0);
        // With no subject expected, nothing or a single empty line is accepted.
        if (betreffZeilen.isEmpty())
            QVERIFY(zeilen.isEmpty() || zeilen == QStringList{QString()});
        else
            QCOMPARE(zeilen, betreffZeilen);
        QVERIFY2(baender(d, QStringLiteral("PositionHeader")).join('|').contains(posNr),
                 qPrintable(baender(d, QStringLiteral("PositionHeader")).join('|')));
    }

    void leer_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("seiten");
        QTest::addColumn<QString>("titel");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // The list prints one page with its header and an empty line. The sheet classes print
            // no page at all.
            QTest::newRow(qPrintable(engine + ": list")) << engine << "TPrintRavezuzlisteForm" << 1 << "Ravezuzliste";
            QTest::newRow(qPrintable(engine + ": sheet")) << engine << "TPrintRavezuzBlattForm" << 0 << "Ravezuzblatt";
            QTest::newRow(qPrintable(engine + ": sheet by position")) << engine << "TPrintRavezuzblatt1Form" << 0
                                                                       << "Ravezuzblatt";
            QTest::newRow(qPrintable(engine + ": remark left")) << engine << "TPrintRavezuzBlatt_AForm" << 0
                                                                 << "Ravezuzblatt";
            // The remark-left position sheet prints one page with an empty title.
            QTest::newRow(qPrintable(engine + ": remark left by position"))
                << engine << "TPrintRavezuzblatt1_AForm" << 1 << "";
        }
    }
    void leer() {
        QFETCH(QString, klasse);
        QFETCH(int, seiten);
        QFETCH(QString, titel);
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.Edit1 = QStringLiteral("7");  // a sheet range without sheets
        o.Edit2 = QStringLiteral("8");
        QVERIFY(vorbereiten(s, klasse, o));
        // For the list, all berech rows are deleted as well before the empty result is checked.
        if (klasse == QLatin1String("TPrintRavezuzlisteForm"))
            m_dm->Verbindung().exec(QStringLiteral("delete from berech"));
        // Re-runs the statement so the delete and the range are reflected in recordCount.
        m_dm->QPrintMassenzus->refresh();
        QCOMPARE(m_dm->QPrintMassenzus->recordCount(), 0);
        const report::Document d = bericht(klasse, o);
        QCOMPARE(d.pageCount(), seiten);
        QCOMPARE(d.title, titel);
        if (seiten == 1) {
            // Page header and one line without data: only the NULL total prints, as zero.
            QCOMPARE(baender(d, QStringLiteral("DetailBand1")), QStringList{QStringLiteral("0,000")});
            QVERIFY(baender(d, QStringLiteral("PositionHeader")).isEmpty());
        }
    }

    void seitenvorschub_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("vorschub");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": new page per sheet")) << engine << true;
            QTest::newRow(qPrintable(engine + ": sheets follow")) << engine << false;
        }
    }
    void seitenvorschub() {
        QFETCH(bool, vorschub);
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.CheckBoxVorschub = vorschub;
        o.CheckBoxRaum = true;
        QVERIFY(vorbereiten(s, QStringLiteral("TPrintRavezuzBlattForm"), o));
        const report::Document d = bericht(QStringLiteral("TPrintRavezuzBlattForm"), o);
        // Two sheets: with page feed each gets its own page; without it both fit on one.
        QCOMPARE(d.pageCount(), vorschub ? 2 : 1);
        // The first sheet starts on page 1 right under the page header.
        QVERIFY(d.dump().contains(QStringLiteral("band BlattHeader y=38.3")));
    }

    // A long sheet: the position heading is repeated on the next page in the
    // sheet sorted by sheet, not in the remark-left sheet.
    void wiederholung_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<bool>("wiederholt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": sheet")) << engine << "TPrintRavezuzBlattForm" << true;
            QTest::newRow(qPrintable(engine + ": remark left")) << engine << "TPrintRavezuzBlatt_AForm" << false;
            QTest::newRow(qPrintable(engine + ": list")) << engine << "TPrintRavezuzlisteForm" << false;
        }
    }
    void wiederholung() {
        QFETCH(QString, klasse);
        QFETCH(bool, wiederholt);
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.CheckBoxRaum = true;
        QVERIFY(vorbereiten(s, klasse, o));
        {
            // The smallest lfdnr is a11, P1 in R1 on sheet 1, which already holds 7 m.
            QSqlQuery q = m_dm->Verbindung().exec(QStringLiteral("select min(lfdnr) from aufpos"));
            q.next();
            const int aufpos = q.value(0).toInt();
            // Adds 80 lines of 1 m with numbers 10 to 89, clear of 1 to 3, so the sheet runs past
            // one page.
            for (int i = 10; i < 90; ++i) zeile(*m_dm, aufpos, i, 1, 1, QVariant(), 1, QStringLiteral("1"), QString());
        }
        // The query is refreshed so the report sees the inserted lines.
        m_dm->QPrintMassenzus->refresh();
        const report::Document d = bericht(klasse, o);
        QVERIFY(d.pageCount() >= 2);
        QStringList seite2;
        // Band marks on page 2. Index 1 is the first band after the page header, either a repeated
        // heading or a detail line.
        for (const report::Op& op : d.pages[1].ops)
            if (op.kind == report::Op::BandMark) seite2 << op.text;
        QCOMPARE(seite2.at(1) == QLatin1String("PositionHeader"), wiederholt);
        QCOMPARE(seite2.at(1) == QLatin1String("DetailBand1"), !wiederholt);
        // The position's sum over all its lines: 7 + 80.
        QVERIFY(baender(d, QStringLiteral("PositionFooter")).contains(QStringLiteral("Summe: 87,000 m")));
    }

    // The list holds its bands together at every page end: a heading never
    // ends a page, a sum never begins one. Swept over the lengths that move
    // the break across the headings and the sum.
    void listeHaeltZusammen_data() { testdb::addEngineRows(); }
    void listeHaeltZusammen() {
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.CheckBoxRaum = true;
        QVERIFY(vorbereiten(s, QStringLiteral("TPrintRavezuzlisteForm"), o));
        // Lines go to a11, P1 in R1, so one position grows longer with each pass.
        QSqlQuery q = m_dm->Verbindung().exec(QStringLiteral("select min(lfdnr) from aufpos"));
        q.next();
        const int aufpos = q.value(0).toInt();
        int geprueft = 0;
        // Adds one line per pass. From n = 40 on, it re-renders each time, giving 40 layouts with
        // the page break in different places.
        for (int n = 10; n < 80; ++n) {
            zeile(*m_dm, aufpos, n, 1, 1, QVariant(), 1, QStringLiteral("1"), QString());
            if (n < 40) continue;
            m_dm->QPrintMassenzus->refresh();
            const report::Document d = bericht(QStringLiteral("TPrintRavezuzlisteForm"), o);
            for (int p = 0; p < d.pageCount(); ++p) {
                QStringList b;
                for (const report::Op& op : d.pages[p].ops)
                    if (op.kind == report::Op::BandMark) b << op.text;
                // Every page needs a band besides the page header.
                QVERIFY2(b.size() > 1, qPrintable(QString::number(n)));
                // On every page but the last, the final band must not be a heading.
                if (p + 1 < d.pageCount()) QVERIFY2(!b.last().endsWith(QLatin1String("Header")), qPrintable(b.join(',')));
                // Only pages after the first are checked for starting with a sum.
                if (p > 0) QVERIFY2(b.at(1) != QLatin1String("PositionFooter"), qPrintable(b.join(',')));
            }
            if (d.pageCount() > 1) ++geprueft;
        }
        // More than 10 of the layouts must have had a page break, or the sweep proves nothing.
        QVERIFY(geprueft > 10);
    }

    void softWrap_data() {
        QTest::addColumn<QString>("formel");
        QTest::addColumn<QString>("gedruckt");
        // From the rows: a formula that fits, or one that already has blanks, stays as it is, and
        // so does a run of digits with no operator.
        QTest::newRow("short unchanged") << "2*3,5+1" << "2*3,5+1";
        QTest::newRow("blank every 30 unchanged") << "1234567890123456789012345678+1 1234567890123456789012345678+1"
                                                  << "1234567890123456789012345678+1 1234567890123456789012345678+1";
        // 29 digits, then '+' as the 30th character, which gets a blank in front of it.
        QTest::newRow("33 characters, plus at 30") << "12345678901234567890123456789+123"
                                                   << "12345678901234567890123456789 +123";
        QTest::newRow("35 digits unchanged") << "12345678901234567890123456789012345"
                                             << "12345678901234567890123456789012345";
        // The 40 digits after '*' are not split; the only blank goes before the '*'.
        QTest::newRow("long run after one operator gets one blank")
            << "1*1234567890123456789012345678901234567890" << "1 *1234567890123456789012345678901234567890";
        // Blanks go before the '*' that are the 22nd and 44th characters, one per stretch.
        QTest::newRow("two breaks") << "1234567890*1234567890*1234567890*1234567890*1234567890*1234567890"
                                    << "1234567890*1234567890 *1234567890*1234567890 *1234567890*1234567890";
        QTest::newRow("empty") << "" << "";
    }
    // A static call with no database, so this table has no engine column.
    void softWrap() {
        QFETCH(QString, formel);
        QFETCH(QString, gedruckt);
        QCOMPARE(TPrintBerichtForm::QRDBText20Print(formel), gedruckt);
    }

    // The list and a sheet as PDF: pages, A4, embedded Liberation Sans, texts.
    void pdf_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": list")) << engine << "TPrintRavezuzlisteForm";
            QTest::newRow(qPrintable(engine + ": sheet")) << engine << "TPrintRavezuzblatt1Form";
        }
    }
    void pdf() {
        QFETCH(QString, klasse);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        AusgabeOptionen o;
        o.CheckBoxRaum = true;
        // The sort is chosen as in kopf, so the blatt1 sheet is rendered by position.
        o.sortierung = klasse.contains('1') ? AusgabeOptionen::SortPosition : AusgabeOptionen::SortAufmassblatt;
        QVERIFY(vorbereiten(s, klasse, o));
        const report::Document d = bericht(klasse, o);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.pdf"));
        QString fehler;
        QVERIFY2(report::writePdf(d, file, &fehler), qPrintable(fehler));
        const QString info = ausfuehren(QStringLiteral("pdfinfo"), {file});
        // The pdfinfo page count must equal the report's page count, and the page must be A4
        // portrait.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(d.pageCount()))), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("595 x 842 pts (A4)")));
        const QString fonts = ausfuehren(QStringLiteral("pdffonts"), {file});
        // pdffonts must list the bold font, which shows it is embedded.
        QVERIFY(fonts.contains(QStringLiteral("LiberationSans-Bold")));
        // The "-" argument makes pdftotext write to standard output, which ausfuehren returns.
        const QString txt = ausfuehren(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(txt.contains(QStringLiteral("Summe")));
        QVERIFY(txt.contains(QStringLiteral("1.234,500")));
        QVERIFY(txt.contains(QStringLiteral("Seite: 1")));
        QVERIFY(txt.contains(QStringLiteral("Länge")));
    }

    // The report-to-PDF command over a database named by a settings file.
    void werkzeug_data() { testdb::addEngineRows(); }
    void werkzeug() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        QTemporaryDir dir;
        // Pointing XDG_CONFIG_HOME at the temp folder makes IniSchreiben write there and not into
        // the user's settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cfg"))));
        // The application's settings subfolder must exist before the file is written.
        QDir().mkpath(dir.filePath(QStringLiteral("cfg/Rovidoz")));
        AusgabeOptionen o;
        o.CheckBoxRaum = true;
        QVERIFY(vorbereiten(s, QStringLiteral("TPrintRavezuzBlattForm"), o));
        IniDaten.FirmaName = QStringLiteral("Werkzeug GmbH");
        // The firm name saved here must appear in the PDF, which shows the child process reads the
        // written settings.
        QVERIFY(IniSchreiben());
        const QString pdf = dir.filePath(QStringLiteral("blatt.pdf"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets the same configuration folder explicitly.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("cfg")));
        p.setProcessEnvironment(env);
        // The statement the output dialog composes for the sheet.
        p.start(QStringLiteral(BERICHTPDF), {QStringLiteral("TPrintRavezuzBlattForm"), QStringLiteral("K1"),
                                            pdf, QStringLiteral("--blatt"), QStringLiteral("--raum"), QStringLiteral("--datum"),
                                            QStringLiteral("17.05.2024")});
        // Waits up to 60 seconds. On failure, stderr is shown.
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The tool reports the page count on standard output: two sheets give 2 pages.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("2 Seiten"));
        const QString txt = ausfuehren(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(txt.contains(QStringLiteral("Werkzeug GmbH")));
        QVERIFY(txt.contains(QStringLiteral("gedruckt: 17.05.2024")));
        QVERIFY(txt.contains(QStringLiteral("1.234,500")));
        // An unknown project is refused with a message and no file.
        p.start(QStringLiteral(BERICHTPDF), {QStringLiteral("TPrintRavezuzBlattForm"), QStringLiteral("K9"),
                                            dir.filePath(QStringLiteral("k9.pdf"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Das Projekt \"K9\" gibt es nicht.")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("k9.pdf"))));
        // The variable is removed so later tests read the default configuration location.
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The dialog's hook: the report of the class in the registered preview.
    void berichtZeigen_data() { testdb::addEngineRows(); }
    void berichtZeigen() {
        TESTDB_FRESH(s);
        // A recording preview is registered, so BerichtZeigen hands its document over instead of
        // showing it.
        auto vorschau = std::make_shared<berichtprojekt::Aufzeichnung>();
        report::registerPreviewInterface(vorschau);
        AusgabeOptionen o;
        QVERIFY(vorbereiten(s, QStringLiteral("TPrintRavezuzlisteForm"), o));
        QVERIFY(BerichtZeigen(QStringLiteral("TPrintRavezuzlisteForm"), o, m_dm.get()));
        QVERIFY(vorschau->zuletzt);
        QCOMPARE(vorschau->zuletzt->title, QStringLiteral("Ravezuzliste"));
        QVERIFY(vorschau->zuletzt->texts(0).contains(QStringLiteral("Aufmaßliste")));
        // ScriptedDialogs captures the message boxes, so the unknown-class message can be read
        // back.
        ScriptedDialogs dialoge;
        vorschau->zuletzt.reset();
        QVERIFY(!BerichtZeigen(QStringLiteral("TPrintUnbekanntForm"), o, m_dm.get()));
        QVERIFY(!vorschau->zuletzt);
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Dieser Bericht ist noch nicht vorhanden.")});
        // The recorder is unregistered before the remaining checks.
        report::registerPreviewInterface(nullptr);
        // Each class makes its own report.
        QVERIFY(dynamic_cast<TPrintRavezuzlisteForm*>(berichte::erzeugen(QStringLiteral("TPrintRavezuzlisteForm"), o, m_dm.get()).get()));
        QVERIFY(dynamic_cast<TPrintRavezuzBlatt_AForm*>(berichte::erzeugen(QStringLiteral("TPrintRavezuzBlatt_AForm"), o, m_dm.get()).get()));
        QVERIFY(dynamic_cast<TPrintRavezuzblatt1_AForm*>(berichte::erzeugen(QStringLiteral("TPrintRavezuzblatt1_AForm"), o, m_dm.get()).get()));
        auto blatt = berichte::erzeugen(QStringLiteral("TPrintRavezuzBlattForm"), o, m_dm.get());
        // The plain sheet class must not come back as its remark-left form, and the same holds for
        // blatt1.
        QVERIFY(dynamic_cast<TPrintRavezuzBlattForm*>(blatt.get()) && !dynamic_cast<TPrintRavezuzBlatt_AForm*>(blatt.get()));
        auto blatt1 = berichte::erzeugen(QStringLiteral("TPrintRavezuzblatt1Form"), o, m_dm.get());
        QVERIFY(dynamic_cast<TPrintRavezuzblatt1Form*>(blatt1.get()) && !dynamic_cast<TPrintRavezuzblatt1_AForm*>(blatt1.get()));
    }
};

// Q_OBJECT in a .cpp file needs this moc include.
QTEST_MAIN(TestPrintRavezuz)
#include "tst_printravezuz.moc"
