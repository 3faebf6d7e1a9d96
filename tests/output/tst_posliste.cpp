// The position lists over a project with a bill position number in two Lose,
// positions measured on several sheets and rooms, on both engines: headings
// and sub-totals per option, the printed numbers of both variants, page
// breaks per position, the repeated heading, empty lists and the PDF command.
#include "berichtprojekt.h"
#include "output/berichtsvorschau.h"
#include "output/printposliste.h"
#include "testdb.h"

#include <QStandardPaths>
#include <QtTest>

using berichtprojekt::baender;

namespace {

// Builds the options for a position list: quer picks the landscape variant, otherwise portrait.
// The four flags go unchanged into the sheet, room, heading (Ueber) and sub-total boxes. Every
// caller gets CheckBoxVorschub off, so page feed is tested only where seiten sets it again
// afterwards.
AusgabeOptionen posliste(bool quer, bool blatt, bool raum, bool ueber, bool zwSummen) {
    AusgabeOptionen o;
    o.ausgabe = AusgabeOptionen::Positionsliste;
    o.variantePosliste = quer ? AusgabeOptionen::Querformat : AusgabeOptionen::Hochformat;
    o.CheckBoxBlatt = blatt;
    o.CheckBoxRaum = raum;
    o.CheckBoxUeber = ueber;
    o.CheckBoxZwSummen = zwSummen;
    o.CheckBoxVorschub = false;  // the output unchecks it
    return o;
}

// Scans the ops of one page in order and returns the first Text op whose text matches exactly, or
// nullptr if there is none. The pointer points into d.pages[seite].ops, so it is valid only while
// d lives. The caller must pass an existing page index.
const report::Op* textOp(const report::Document& d, int seite, const QString& text) {
    for (const report::Op& o : d.pages[seite].ops)
        if (o.kind == report::Op::Text && o.text == text) return &o;
    return nullptr;
}

}  // namespace

// Each _data table starts with an engine column holding "sqlite" or "postgres", and every row runs
// twice, once per engine. The test slots never QFETCH engine; they only use the settings s that
// TESTDB_FRESH(s) declares.
class TestPosliste : public berichtprojekt::Berichtstest {
    Q_OBJECT

private Q_SLOTS:
    // "0101" of Los 1: sheet 1 room 11 (7 + 0 + 0,5), sheet 2 room 11 (5 + 0),
    // sheet 3 room 12 (0,25), sheet 4 room 11 (20); "0101" of Los 2: sheet 1
    // room 11 (12,5 m2); "0102": sheet 1 room 12 (3 Stk).
    void gruppen_data() {
        // Input columns (orientation, the four boxes, ohneZeilen) come first, then the expected
        // band texts and band counts. Rows must stream values in this exact order.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("quer");
        QTest::addColumn<bool>("blatt");
        QTest::addColumn<bool>("raum");
        QTest::addColumn<bool>("ueber");
        QTest::addColumn<bool>("zwSummen");
        QTest::addColumn<bool>("ohneZeilen");
        QTest::addColumn<QStringList>("blattSummen");
        QTest::addColumn<QStringList>("raumSummen");
        QTest::addColumn<int>("blattKoepfe");
        QTest::addColumn<int>("raumKoepfe");
        // The six sheet/room group sums in print order, taken from the data above. For example,
        // the first is sheet 1 room 11 of "0101" Los 1: 7 + 0 + 0,5 = 7,500 m.
        const QStringList teile{"7,500 m", "5,000 m", "0,250 m", "20,000 m", "12,500 m2", "3,000 Stk"};
        // Pairs each sum with the heading at the same index, giving text such as "Blatt-Nr.: 1
        // Blatt 1 vom: Summe: 7,500 m". vorne must hold at least as many entries as werte, or at()
        // leaves the list.
        const auto mit = [](const QStringList& werte, const QStringList& vorne) {
            QStringList out;
            for (int i = 0; i < werte.size(); ++i) out << vorne.at(i) + QStringLiteral(" Summe: ") + werte.at(i);
            return out;
        };
        // Room heading per group, index-aligned with teile. Groups 1, 2, 4 and 5 are room 11;
        // groups 3 and 6 are room 12.
        const QStringList raeume{"Raum-Nr.: 11 Raum 11", "Raum-Nr.: 11 Raum 11", "Raum-Nr.: 12 Raum 12",
                                 "Raum-Nr.: 11 Raum 11", "Raum-Nr.: 11 Raum 11", "Raum-Nr.: 12 Raum 12"};
        // Sheet heading per group, index-aligned with teile. Both the Los 2 position and "0102"
        // lie on sheet 1.
        const QStringList blaetter{"Blatt-Nr.: 1 Blatt 1 vom:", "Blatt-Nr.: 2 Blatt 2 vom:", "Blatt-Nr.: 3 Blatt 3 vom:",
                                   "Blatt-Nr.: 4 Blatt 4 vom:", "Blatt-Nr.: 1 Blatt 1 vom:", "Blatt-Nr.: 1 Blatt 1 vom:"};
        // 2 engines × 2 orientations × 5 rows gives 20 data rows.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (bool quer : {false, true}) {
                // Names the row "<engine>: portrait|landscape, <name>" and streams the first two
                // columns. It returns the QTestData so the caller can continue with blatt, raum,
                // ueber, zwSummen, ohneZeilen, the two sum lists and the two heading counts.
                const auto row = [&](const char* name) -> QTestData& {
                    return QTest::newRow(qPrintable(engine + (quer ? ": landscape, " : ": portrait, ") + name))
                           << engine << quer;
                };
                // With every box set, each of the six sheet/room groups gets its own heading and
                // its own footer.
                row("all boxes") << true << true << true << true << false << mit(teile, blaetter) << mit(teile, raeume)
                                 << 6 << 6;
                // Room sums without room headings: by room within the position.
                row("only room sums") << false << true << false << true << false << QStringList{}
                                      << mit({"32,500 m", "0,250 m", "12,500 m2", "3,000 Stk"},
                                             {"Raum-Nr.: 11 Raum 11", "Raum-Nr.: 12 Raum 12", "Raum-Nr.: 11 Raum 11",
                                              "Raum-Nr.: 12 Raum 12"})
                                      << 0 << 0;
                // Sheet and heading boxes on, room and sub-totals off: six sheet headings, no room
                // headings and no group sums.
                row("sheet headings without sums")
                    << true << false << true << false << false << QStringList{} << QStringList{} << 6 << 0;
                // Neither sheet nor room is chosen, so the heading and sub-total flags alone
                // produce no group bands.
                row("no boxes") << false << false << true << true << false << QStringList{} << QStringList{} << 0 << 0;
                // The same groups as "all boxes", plus CheckBoxBerech: the sums and heading counts
                // must stay unchanged while the lines disappear.
                row("without lines") << true << true << true << true << true << mit(teile, blaetter)
                                     << mit(teile, raeume) << 6 << 6;
            }
    }
    void gruppen() {
        QFETCH(bool, quer);
        QFETCH(bool, blatt);
        QFETCH(bool, raum);
        QFETCH(bool, ueber);
        QFETCH(bool, zwSummen);
        QFETCH(bool, ohneZeilen);
        QFETCH(QStringList, blattSummen);
        QFETCH(QStringList, raumSummen);
        QFETCH(int, blattKoepfe);
        QFETCH(int, raumKoepfe);
        TESTDB_FRESH(s);
        AusgabeOptionen o = posliste(quer, blatt, raum, ueber, zwSummen);
        // CheckBoxBerech is the "without lines" switch. When set, DetailBand1 and ChildBandTitel
        // must be empty, as checked at the end of this test.
        o.CheckBoxBerech = ohneZeilen;
        // Landscape must select TPrintPosListeForm and portrait TPrintPosListeHochForm.
        QCOMPARE(berichtsvorschau::berichtKlasse(o),
                 QLatin1String(quer ? "TPrintPosListeForm" : "TPrintPosListeHochForm"));
        // erstellen renders the report for the fresh database s with these options.
        const report::Document d = erstellen(s, o);
        QCOMPARE(d.landscape, quer);
        QCOMPARE(d.title, QStringLiteral("Positionsliste"));
        // One group per bill position, though "0101" stands in two Lose.
        QCOMPARE(baender(d, QStringLiteral("PositionFooter")),
                 (QStringList{"Summe: 32,750 m", "Summe: 12,500 m2", "Summe: 3,000 Stk"}));
        QCOMPARE(baender(d, QStringLiteral("PositionHeader")),
                 (QStringList{"Position 1 01 0101 m Mauerwerk abbrechen inkl. Entsorgung", "Position 2 01 0101 m2 Putz",
                              "Position 1 01 0102 Stk Tür"}));
        // The exact footer texts depend on the row: full per-group sums, per-room sums, or
        // nothing.
        QCOMPARE(baender(d, QStringLiteral("BlattFooter")), blattSummen);
        QCOMPARE(baender(d, QStringLiteral("RaumFooter")), raumSummen);
        QCOMPARE(baender(d, QStringLiteral("BlattHeader")).size(), blattKoepfe);
        QCOMPARE(baender(d, QStringLiteral("RaumHeader")).size(), raumKoepfe);
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")).isEmpty(), ohneZeilen);
        QCOMPARE(baender(d, QStringLiteral("ChildBandTitel")).isEmpty(), ohneZeilen);
    }

    // The printed line: portrait every number as it is, landscape hidden
    // where empty or 0, with sheet and room columns where selected.
    void zeilen_data() {
        // erwartet holds the first three detail lines of the first position, with line numbers 1,
        // 3 and 5.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("quer");
        QTest::addColumn<bool>("boxen");
        QTest::addColumn<QStringList>("erwartet");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Portrait prints all five numbers, even 0,000.
            QTest::newRow(qPrintable(engine + ": portrait"))
                << engine << false << true
                << QStringList{"1 + 2,000 3,500 0,000 0,000 2*3,5 7,000 Wand",
                               "3 + 0,000 0,000 0,000 0,000 0,000 nur eine Bemerkung",
                               "5 + 1,000 0,500 0,000 0,000 0,5 0,500"};
            // Landscape drops zero or empty numbers and adds the sheet and room columns.
            QTest::newRow(qPrintable(engine + ": landscape"))
                << engine << true << true
                << QStringList{"1 + 2,000 3,500 2*3,5 7,000 Wand 1 Blatt 1 1 11 Raum 11",
                               "3 + nur eine Bemerkung 1 Blatt 1 1 11 Raum 11",
                               "5 + 1,000 0,500 0,5 0,500 1 Blatt 1 1 11 Raum 11"};
            // Landscape with boxen false: the same numbers, but no sheet or room columns.
            QTest::newRow(qPrintable(engine + ": landscape without sheet and room"))
                << engine << true << false
                << QStringList{"1 + 2,000 3,500 2*3,5 7,000 Wand", "3 + nur eine Bemerkung", "5 + 1,000 0,500 0,5 0,500"};
        }
    }
    void zeilen() {
        QFETCH(bool, quer);
        QFETCH(bool, boxen);
        QFETCH(QStringList, erwartet);
        TESTDB_FRESH(s);
        // boxen drives both the sheet and room boxes; heading and sub-totals stay off. mid(0, 3)
        // compares only the first three lines.
        const report::Document d = erstellen(s, posliste(quer, boxen, boxen, false, false));
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")).mid(0, 3), erwartet);
    }

    // The page header of each variant: where page, date, number and branch stand.
    void kopf_data() {
        // Positions are in document units. seiteRechts is the right edge (x + w) of the page text,
        // and kommnrX is the left edge of the project number "K1".
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("quer");
        QTest::addColumn<double>("seiteRechts");
        QTest::addColumn<double>("seiteY");
        QTest::addColumn<double>("groesse");
        QTest::addColumn<double>("kommnrX");
        QTest::addColumn<bool>("linie");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Portrait: page text right edge 198.7, font size 9. Landscape: right edge 283.3, font
            // size 10, and a rule under the header.
            QTest::newRow(qPrintable(engine + ": portrait")) << engine << false << 198.7 << 21.6 << 9.0 << 26.9 << false;
            QTest::newRow(qPrintable(engine + ": landscape")) << engine << true << 283.3 << 20.6 << 10.0 << 29.3 << true;
        }
    }
    void kopf() {
        QFETCH(bool, quer);
        QFETCH(double, seiteRechts);
        QFETCH(double, seiteY);
        QFETCH(double, groesse);
        QFETCH(double, kommnrX);
        QFETCH(bool, linie);
        TESTDB_FRESH(s);
        AusgabeOptionen o = posliste(quer, true, true, false, false);
        // With the print-date box off, the "gedruckt:" text must be missing from page 1.
        o.CheckBoxDruckdatum = false;
        const report::Document d = erstellen(s, o);
        const report::Op* seite = textOp(d, 0, QStringLiteral("Seite: 1"));
        QVERIFY(seite);
        // Both sides are rounded to tenths, so differences below 0,05 pass. For example, 198.66
        // and 198.7 both become 1987.
        QCOMPARE(qRound((seite->x + seite->w) * 10), qRound(seiteRechts * 10));
        QCOMPARE(qRound(seite->y * 10), qRound(seiteY * 10));
        QCOMPARE(seite->font.size, groesse);
        // textOp returns nullptr when "K1" is missing, so this line relies on the project number
        // being on page 1.
        QCOMPARE(qRound(textOp(d, 0, QStringLiteral("K1"))->x * 10), qRound(kommnrX * 10));
        QVERIFY(textOp(d, 0, QStringLiteral("Trockenbau")));
        QVERIFY(!textOp(d, 0, QStringLiteral("gedruckt: 17.05.2024")));
        // A rule under the page header only in landscape.
        bool regel = false;
        // Only ops before the first band mark other than PageHeader belong to the page header. Any
        // Line op among them sets regel.
        for (const report::Op& op : d.pages[0].ops) {
            if (op.kind == report::Op::BandMark && op.text != QLatin1String("PageHeader")) break;
            regel = regel || op.kind == report::Op::Line;
        }
        QCOMPARE(regel, linie);
    }

    // "Seitenvorschub": each position on its own page, the first on page 1,
    // heading not repeated; without it the heading comes again on a new page.
    void seiten_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("vorschub");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": page per position")) << engine << true;
            QTest::newRow(qPrintable(engine + ": repeated heading")) << engine << false;
        }
    }
    void seiten() {
        QFETCH(bool, vorschub);
        TESTDB_FRESH(s);
        // Portrait with every group box off, so the only groups are the positions.
        AusgabeOptionen o = posliste(false, false, false, false, false);
        o.CheckBoxVorschub = vorschub;
        // Builds the data module by hand instead of calling erstellen, so extra lines can be added
        // before fuellen loads the rows and the portrait class renders them.
        m_dm = berichtprojekt::datenModul(s);
        berichtprojekt::zeilenAnhaengen(*m_dm, 10, 80);
        berichtprojekt::fuellen(*m_dm, o);
        const report::Document d = berichtprojekt::bericht(QStringLiteral("TPrintPosListeHochForm"), o, *m_dm);
        // Index 1 is the band after the first mark on page 1, which must be the first position
        // heading. QStringList::value returns an empty string for a short list, so a short list
        // fails the compare rather than crashing.
        QCOMPARE(berichtprojekt::bandFolge(d, 0).value(1), QStringLiteral("PositionHeader"));
        int koepfe = 0, obenOhneKopf = 0;
        // Counts every PositionHeader, and the pages whose second band is not a heading.
        for (int p = 0; p < d.pageCount(); ++p) {
            const QStringList folge = berichtprojekt::bandFolge(d, p);
            koepfe += int(folge.count(QStringLiteral("PositionHeader")));
            if (folge.value(1) != QLatin1String("PositionHeader")) ++obenOhneKopf;
        }
        // Three positions, the first spanning two pages, give 4 pages. Only that first position's
        // second page starts without a heading.
        if (vorschub) {
            // Positions: "0101" (long: two pages), "0101" of Los 2, "0102".
            QCOMPARE(koepfe, 3);
            QCOMPARE(d.pageCount(), 4);
            QCOMPARE(obenOhneKopf, 1);
        } else {
            // Without page feed, each page after the first repeats the heading. With 3 pages, for
            // example, that gives 3 + 3 - 1 = 5 headings.
            QCOMPARE(obenOhneKopf, 0);
            QCOMPARE(koepfe, 3 + d.pageCount() - 1);
        }
        // The added lines raise the first position's sum from 32,750 to 102,750 m in both modes.
        QCOMPARE(baender(d, QStringLiteral("PositionFooter")).first(), QStringLiteral("Summe: 102,750 m"));
    }

    // Without rows one page: the page header and one empty line.
    void leer_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("quer");
        QTest::addColumn<QString>("zeile");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": portrait")) << engine << false << "0,000 0,000 0,000 0,000 0,000";
            QTest::newRow(qPrintable(engine + ": landscape")) << engine << true << "0,000";
        }
    }
    void leer() {
        QFETCH(bool, quer);
        QFETCH(QString, zeile);
        TESTDB_FRESH(s);
        // Every box is on, so even empty output must not produce group headings.
        AusgabeOptionen o = posliste(quer, true, true, true, true);
        // The range 7 to 8 matches none of the project's sheets 1 to 4, so no rows are found.
        o.Edit1 = QStringLiteral("7");
        o.Edit2 = QStringLiteral("8");
        const report::Document d = erstellen(s, o);
        QCOMPARE(d.pageCount(), 1);
        // A single empty detail line: portrait shows its five numbers as 0,000, landscape only the
        // total.
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")), QStringList{zeile});
        QVERIFY(baender(d, QStringLiteral("PositionHeader")).isEmpty());
        QVERIFY(baender(d, QStringLiteral("PositionFooter")).isEmpty());
    }

    void pdf_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("quer");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": portrait")) << engine << false;
            QTest::newRow(qPrintable(engine + ": landscape")) << engine << true;
        }
    }
    void pdf() {
        QFETCH(bool, quer);
        // The test skips when pdftotext is not installed, because the PDF text is read with it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        // The command-line flags mirror the options: --kein-vorschub matches CheckBoxVorschub
        // false, which posliste sets.
        const berichtprojekt::Pdf pdf = pdfErstellen(
            s, posliste(quer, true, true, true, true),
            {QStringLiteral("--blatt"), QStringLiteral("--raum"), QStringLiteral("--ueber"), QStringLiteral("--zwsummen"),
             QStringLiteral("--kein-vorschub")});
        const QString& text = pdf.text;
        QVERIFY2(!text.isEmpty(), qPrintable(pdf.fehler));
        // The PDF must have as many pages as the rendered report.
        QCOMPARE(pdf.seiten, pdf.berichtSeiten);
        // Sizes are in points: A4 is 595 × 842 in portrait, and the sides swap in landscape.
        QCOMPARE(pdf.format, quer ? QStringLiteral("842 x 595 pts (A4)") : QStringLiteral("595 x 842 pts (A4)"));
        QVERIFY(text.contains(QStringLiteral("Positionsliste")));
        QVERIFY(text.contains(QStringLiteral("32,750")));
        QVERIFY(text.contains(QStringLiteral("Teil-Rechnung:")));
        // The room box is on, so room headings must reach the PDF text.
        QCOMPARE(text.contains(QStringLiteral("Raum-Nr.")), true);
    }
};

// Q_OBJECT in a .cpp file needs this moc include for the signal and slot code.
QTEST_MAIN(TestPosliste)
#include "tst_posliste.moc"
