// The banded report engine through the text dump of its pages: groups and
// their resets, sums over hidden rows, page breaks, repeated headers,
// keep-together, growing and oversized bands, reports without rows, and the
// PDF written from the same pages.
#include "platform/report/paint.h"
#include "platform/report/report.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// A field item printing the named column of the current row at x, w wide, left aligned unless told
// otherwise.
Item text(const QString& field, double x, double w = 30, Align align = Align::Left) {
    Item i;
    i.kind = Item::Field;
    i.field = field;
    i.x = x;
    i.w = w;
    i.align = align;
    return i;
}

Item lab(const QString& t, double x = 0, double w = 30) {
    Item i;
    i.kind = Item::Label;
    i.text = t;
    i.x = x;
    i.w = w;
    return i;
}

// A sum over the column, right aligned at x 100 and written with three decimals and thousands
// points, as in "1,500".
Item sum(const QString& field) {
    Item i;
    i.kind = Item::Sum;
    i.field = field;
    i.mask = QStringLiteral("###,###,##0.000");
    i.x = 100;
    i.w = 30;
    i.align = Align::Right;
    return i;
}

// Rows: a (outer key), b (inner key), v (value), u (unit).
MemoryRows rows(const QList<QVariantList>& values) {
    // Columns a, b, v and u; each list gives a row's values in that order.
    MemoryRows r(QStringList{"a", "b", "v", "u"});
    for (const QVariantList& v : values) r.add(v);
    return r;
}

// A group keyed on `feld` with its key in the header and the label
// "Summe<name>" and the sum of v in the footer, 5 mm bands.
Group& summenGruppe(Report& r, const QString& name, const QString& feld) {
    // Groups are added outermost first; the returned reference lets the caller add items
    // afterwards.
    Group& g = r.addGroup(name);
    g.keyField = feld;
    g.header.height = 5;
    g.header.add(text(feld, 0));
    g.footer.enabled = true;
    g.footer.height = 5;
    g.footer.add(lab(QStringLiteral("Summe") + name));
    g.footer.add(sum(QStringLiteral("v")));
    return g;
}

// Two nested groups with headers and sum footers, 5 mm bands.
Report zweiGruppen() {
    // A is added before B, so B breaks inside A; the page header label "Kopf" is the first text of
    // each page.
    Report r;
    r.printDate = QDate(2024, 3, 1);
    r.pageHeader.height = 10;
    r.pageHeader.add(lab(QStringLiteral("Kopf")));
    summenGruppe(r, QStringLiteral("A"), QStringLiteral("a"));
    Group& b = summenGruppe(r, QStringLiteral("B"), QStringLiteral("b"));
    // B's footer also prints u of its group's row next to the sum.
    b.footer.add(text(QStringLiteral("u"), 140));
    r.detail.height = 5;
    r.detail.add(text(QStringLiteral("v"), 0));
    return r;
}

// The band names per page: "1:PageHeader,AHeader,...|2:...".
QString struktur(const Document& d) {
    // Only BandMark ops are read, so the result lists the bands each page placed, pages numbered
    // from 1.
    QStringList seiten;
    for (int p = 0; p < d.pageCount(); ++p) {
        QStringList b;
        for (const Op& o : d.pages[p].ops)
            if (o.kind == Op::BandMark) b << o.text;
        seiten << QString::number(p + 1) + QLatin1Char(':') + b.join(QLatin1Char(','));
    }
    return seiten.join(QLatin1Char('|'));
}

// Returns standard output only; waitForFinished gives up after 30 seconds, and a program that
// cannot start yields an empty string.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gruppen_data() {
        QTest::addColumn<QList<QVariantList>>("werte");
        QTest::addColumn<bool>("aKopf");
        QTest::addColumn<QStringList>("erwartet");  // texts of the page after "Kopf"
        // b stays "y" from the second row to the third, but a changes from 1 to 2, so B closes and
        // opens again: "y" prints twice and SummeB appears three times, while A sums 1.5 + 2 =
        // 3,500 and then 4,000.
        const QList<QVariantList> zwei{{1, "x", 1.5, "m"}, {1, "y", 2, "m2"}, {2, "y", 4, "Stk"}};
        QTest::newRow("outer change reopens inner with the same key")
            << zwei << true
            << QStringList{"1", "x", "1,5", "SummeB", "1,500", "m", "y", "2", "SummeB", "2,000", "m2", "SummeA", "3,500",
                           "2", "y", "4", "SummeB", "4,000", "Stk", "SummeA", "4,000"};
        QTest::newRow("also with the outer header off")
            << zwei << false
            << QStringList{"x", "1,5", "SummeB", "1,500", "m", "y", "2", "SummeB", "2,000", "m2", "SummeA", "3,500",
                           "y", "4", "SummeB", "4,000", "Stk", "SummeA", "4,000"};
        // Both keys lie beyond 2^53 and become the same double; they still form two groups, so
        // keys are compared without going through double.
        QTest::newRow("keys beyond 53 bits are groups of their own")
            << QList<QVariantList>{{qlonglong(9223372036854775806), "x", 1, "m"}, {qlonglong(9223372036854775807), "x", 2, "m"}}
            << true
            << QStringList{"9223372036854775806", "x", "1", "SummeB", "1,000", "m", "SummeA", "1,000",
                           "9223372036854775807", "x", "2", "SummeB", "2,000", "m", "SummeA", "2,000"};
        // Both rows share one NULL-key group whose header prints empty; the NULL value prints
        // empty in its line and adds nothing, leaving 2,000.
        QTest::newRow("NULL key is one group, NULL value adds nothing")
            << QList<QVariantList>{{QVariant(), "x", QVariant(), "m"}, {QVariant(), "x", 2, "m"}} << true
            << QStringList{"", "x", "", "2", "SummeB", "2,000", "m", "SummeA", "2,000"};
    }
    void gruppen() {
        QFETCH(QList<QVariantList>, werte);
        QFETCH(bool, aKopf);
        QFETCH(QStringList, erwartet);
        Report r = zweiGruppen();
        // Turning A's header off drops only its key texts; the group still opens and closes with
        // its footer.
        r.group(QStringLiteral("A"))->header.enabled = aKopf;
        MemoryRows zeilen = rows(werte);
        const Document d = layout(r, zeilen);
        QCOMPARE(d.pageCount(), 1);
        // mid(1) drops "Kopf" from the page header.
        QCOMPARE(d.texts(0).mid(1), erwartet);
    }

    void keyNotSelectedNeverChanges() {
        Report r = zweiGruppen();
        // No row has this column, so B never sees a change: one SummeB over both rows, 1 + 2 =
        // 3,000.
        r.group(QStringLiteral("B"))->keyField = QStringLiteral("fehlt");
        MemoryRows zeilen = rows({{1, "x", 1, "m"}, {1, "y", 2, "m"}});
        const Document d = layout(r, zeilen);
        QCOMPARE(d.texts(0).count(QStringLiteral("SummeB")), 1);
        QVERIFY(d.texts(0).contains(QStringLiteral("3,000")));
    }

    void sumsCountHiddenRows_data() {
        QTest::addColumn<bool>("detail");
        QTest::newRow("lines printed") << true;
        QTest::newRow("lines hidden") << false;
    }
    void sumsCountHiddenRows() {
        QFETCH(bool, detail);
        Report r = zweiGruppen();
        r.detail.enabled = detail;
        Item s = sum(QStringLiteral("v"));
        // afterSum acts on the summary sum only: 1.25 + 2 + 10 = 13.25, halved to 6,625; the group
        // sums stay 3,250 for B and A of the first outer group and 10,000 for the second.
        s.afterSum = [](double v) { return v / 2; };
        r.summary.height = 5;
        r.summary.enabled = true;
        r.summary.add(s);
        MemoryRows zeilen = rows({{1, "x", 1.25, "m"}, {1, "x", 2, "m"}, {2, "x", 10, "m"}});
        const Document d = layout(r, zeilen);
        const QStringList t = d.texts(0);
        // Hiding the detail band removes its "1,25" but not the row from the sums.
        QCOMPARE(t.contains(QStringLiteral("1,25")), detail);
        QCOMPARE(t.count(QStringLiteral("3,250")), 2);  // B and A of the first outer group
        QCOMPARE(t.count(QStringLiteral("10,000")), 2);
        QCOMPARE(t.last(), QStringLiteral("6,625"));    // summary over all rows, halved
    }

    // Page breaks: 297 - 20 mm printable, header 10 mm: 267 mm of bands.
    void seitenumbrueche_data() {
        QTest::addColumn<int>("zeilen");
        QTest::addColumn<bool>("vorschub");
        QTest::addColumn<bool>("wiederholen");
        QTest::addColumn<QString>("erwartet");
        // 2 groups of 1 row each; forced pages: the first group stays on page 1.
        QTest::newRow("force new page, no empty first page")
            << 1 << true << false
            << "1:PageHeader,AHeader,BHeader,Detail,BFooter,AFooter|2:PageHeader,AHeader,BHeader,Detail,BFooter,AFooter";
        QTest::newRow("without force both on one page")
            << 1 << false << false
            << "1:PageHeader,AHeader,BHeader,Detail,BFooter,AFooter,AHeader,BHeader,Detail,BFooter,AFooter";
    }
    void seitenumbrueche() {
        QFETCH(int, zeilen);
        QFETCH(bool, vorschub);
        QFETCH(bool, wiederholen);
        QFETCH(QString, erwartet);
        Report r = zweiGruppen();
        // forceNewPage on A starts each A group after the first on a new page; the first stays on
        // page 1 rather than leaving it empty.
        r.group(QStringLiteral("A"))->forceNewPage = vorschub;
        r.group(QStringLiteral("B"))->repeatOnNewPage = wiederholen;
        MemoryRows m = rows({});
        // zeilen rows per group, v counting from 0.
        for (int g = 1; g <= 2; ++g)
            for (int i = 0; i < zeilen; ++i) m.add({g, "x", i, "m"});
        QCOMPARE(struktur(layout(r, m)), erwartet);
    }

    void repeatedHeaderOnNewPage_data() {
        QTest::addColumn<bool>("wiederholen");
        QTest::newRow("repeated") << true;
        QTest::newRow("not repeated") << false;
    }
    void repeatedHeaderOnNewPage() {
        QFETCH(bool, wiederholen);
        Report r = zweiGruppen();
        r.group(QStringLiteral("B"))->repeatOnNewPage = wiederholen;
        // addChild puts a 3 mm band named "Titel" under B's header, carrying the label "Spalten".
        r.group(QStringLiteral("B"))->header.addChild(QStringLiteral("Titel"), 3).add(lab(QStringLiteral("Spalten")));
        MemoryRows m = rows({});
        for (int i = 0; i < 60; ++i) m.add({1, "x", i, "m"});
        const Document d = layout(r, m);
        QCOMPARE(d.pageCount(), 2);
        // 267 mm: A 5, B 5, title 3, then 50 lines of 5 mm fit (254 mm), the rest on page 2.
        const QStringList s2 = struktur(d).split(QLatin1Char('|'))[1].split(QLatin1Char(','));
        // A repeated B header returns with its child band at the top of page 2, without A's
        // header; otherwise page 2 goes straight on with detail lines.
        QCOMPARE(s2.mid(0, 3), wiederholen ? (QStringList{"2:PageHeader", "BHeader", "Titel"})
                                           : (QStringList{"2:PageHeader", "Detail", "Detail"}));
        QCOMPARE(d.texts(1).count(QStringLiteral("Spalten")), wiederholen ? 1 : 0);
        // 60 rows less the 50 on page 1 leave 10 for page 2.
        QCOMPARE(s2.count(QStringLiteral("Detail")), 10);
        // The page header of page 2 carries the page's first row.
        QCOMPARE(d.texts(1).first(), QStringLiteral("Kopf"));
    }

    // Keep-together at the bottom: a header never stays alone at a page end.
    void keepWithNext_data() {
        QTest::addColumn<bool>("halten");
        QTest::addColumn<QString>("letzteBandSeite1");
        QTest::newRow("kept") << true << "AFooter";
        QTest::newRow("not kept") << false << "AHeader";
    }
    void keepWithNext() {
        QFETCH(bool, halten);
        QFETCH(QString, letzteBandSeite1);
        Report r = zweiGruppen();
        // With keep on, A's header may not end page 1 without B's header, so both move to page 2
        // and page 1 ends with A's footer; without it A's header is page 1's last band.
        r.group(QStringLiteral("A"))->header.keepWithNext = halten;
        r.group(QStringLiteral("B"))->header.keepWithNext = halten;
        r.detail.height = 5;
        MemoryRows m = rows({});
        // Group 1: 48 lines -> 5 + 5 + 240 + 5 + 5 = 260 mm; group 2's header fits at 265, its B header not.
        for (int i = 0; i < 48; ++i) m.add({1, "x", i, "m"});
        m.add({2, "x", 1, "m"});
        const Document d = layout(r, m);
        const QStringList s1 = struktur(d).split(QLatin1Char('|'))[0].split(QLatin1Char(','));
        QCOMPARE(s1.last(), letzteBandSeite1);
        QVERIFY(struktur(d).split(QLatin1Char('|'))[1].startsWith(halten ? "2:PageHeader,AHeader,BHeader" : "2:PageHeader,BHeader"));
    }

    void growingAndOversizedBands() {
        Report r;
        // Page header 10 mm, footer 7 mm: with the 10 mm top margin the bands start at y 20 and
        // the footer sits at 280, leaving 260 mm for bands.
        r.pageHeader.height = 10;
        r.pageFooter.height = 7;
        r.pageFooter.enabled = true;
        r.pageFooter.add(lab(QStringLiteral("Fuss")));
        r.detail.height = 4;
        Item t = text(QStringLiteral("t"), 20, 20);
        // The text at x 20, 20 mm wide, wraps and lets its band grow; the number at x 0 stays one
        // line.
        t.wordWrap = t.grow = true;
        r.detail.add(t);
        r.detail.add(text(QStringLiteral("n"), 0, 10));
        MemoryRows m(QStringList{"n", "t"});
        m.add({1, QStringLiteral("kurz")});
        m.add({2, QStringLiteral("ein langer Text der in mehrere Zeilen umbrechen muss")});
        QString riesig;
        for (int i = 0; i < 200; ++i) riesig += QStringLiteral("Wort%1 ").arg(i);
        // 200 words make a band taller than a whole page.
        m.add({3, riesig});
        m.add({4, QStringLiteral("danach")});
        const Document d = layout(r, m);
        const QString dump = d.dump();
        // Line 2 wraps into several text ops at the item's x, each a line lower.
        const QStringList t2 = d.texts(0).mid(d.texts(0).indexOf(QStringLiteral("1")) + 1);
        // "1" is row 1's number, printed after its text item, so what follows begins with row 2's
        // wrapped lines.
        QVERIFY(t2.at(0).startsWith(QStringLiteral("ein")));
        // Row 2's number follows its text lines, so an index of 3 or more means at least three
        // lines.
        QCOMPARE(t2.indexOf(QStringLiteral("2")) >= 3, true);  // three lines or more before the number
        // The oversized band sits alone on page 2, cut at the footer; nothing hangs.
        QCOMPARE(d.pageCount(), 3);
        QCOMPARE(struktur(d), QStringLiteral("1:PageHeader,Detail,Detail,PageFooter|2:PageHeader,Detail,PageFooter|"
                                             "3:PageHeader,Detail,PageFooter"));
        // The oversized band fills the 260 mm from y 20 to the footer and is cut there.
        QVERIFY(dump.contains(QStringLiteral("band Detail y=20.0 h=260.0")));
        QVERIFY(dump.contains(QStringLiteral("band PageFooter y=280.0 h=7.0")));
        // Row 4 lands on page 3; its text "danach" comes first, then the number "4".
        QCOMPARE(d.texts(2).at(1), QStringLiteral("4"));
    }

    void leereBerichte_data() {
        QTest::addColumn<int>("modus");
        QTest::addColumn<bool>("ohneZeilen");
        QTest::addColumn<int>("zeilen");
        QTest::addColumn<QString>("erwartet");
        // With no rows, NoPage gives no page, DetailOnce one page with a single detail and the
        // summary, HeaderFooterOnly just the page bands; no group band appears in any of them.
        QTest::newRow("no page") << int(EmptyMode::NoPage) << false << 0 << "";
        QTest::newRow("detail once") << int(EmptyMode::DetailOnce) << false << 0 << "1:PageHeader,Detail,Summary,PageFooter";
        QTest::newRow("header and footer") << int(EmptyMode::HeaderFooterOnly) << false << 0 << "1:PageHeader,PageFooter";
        // ignoreRows makes a form: the three rows are not read, and the page shows header and
        // footer even under NoPage.
        QTest::newRow("form without data ignores rows") << int(EmptyMode::NoPage) << true << 3 << "1:PageHeader,PageFooter";
    }
    void leereBerichte() {
        QFETCH(int, modus);
        QFETCH(bool, ohneZeilen);
        QFETCH(int, zeilen);
        QFETCH(QString, erwartet);
        Report r = zweiGruppen();
        r.emptyMode = EmptyMode(modus);
        r.ignoreRows = ohneZeilen;
        r.pageFooter.height = 5;
        r.pageFooter.enabled = r.summary.enabled = true;
        r.summary.height = 5;
        r.summary.add(sum(QStringLiteral("v")));
        // A second, masked v field, so the empty detail shows a plain and a masked value side by
        // side.
        Item masked = text(QStringLiteral("v"), 50);
        masked.mask = QStringLiteral("###,###,##0.000");
        r.detail.add(masked);
        MemoryRows m = rows({});
        for (int i = 0; i < zeilen; ++i) m.add({1, "x", i, "m"});
        const Document d = layout(r, m);
        QCOMPARE(struktur(d), erwartet);
        if (erwartet.contains(QStringLiteral("Detail")))
            // No row: a masked number prints zero, a plain field nothing.
            QCOMPARE(d.texts(0), (QStringList{"Kopf", "", "0,000", "0,000"}));
    }

    // A value computed from the row, and a wrapped text cut after its lines.
    void ausdruckUndZeilengrenze_data() {
        QTest::addColumn<int>("grenze");
        QTest::addColumn<int>("zeilen");
        QTest::newRow("two lines kept") << 2 << 2;
        QTest::newRow("all lines") << 0 << 4;
    }
    void ausdruckUndZeilengrenze() {
        QFETCH(int, grenze);
        QFETCH(int, zeilen);
        Report r;
        r.detail.height = 8.7;
        Item e;
        e.kind = Item::Expr;
        // Computed per row: 2.5 × 3 = 7.5, written under the mask as 7,500.
        e.function = [](const RowRef& z) { return z.value(QStringLiteral("a")).toDouble() * z.value(QStringLiteral("b")).toDouble(); };
        e.mask = QStringLiteral("###,###,##0.000");
        e.x = 100;
        e.w = 20;
        r.detail.add(e);
        Item t = text(QStringLiteral("t"), 0, 8);  // one word a line
        t.wordWrap = true;
        // maxLines 2 keeps two of the four words and the band stays 8.7 mm; with 0 every line
        // prints and grow lets the band take them.
        t.maxLines = grenze;
        t.grow = grenze == 0;
        r.detail.add(t);
        MemoryRows m(QStringList{"a", "b", "t"});
        m.add({2.5, 3, QStringLiteral("eins zwei drei vier")});
        const Document d = layout(r, m);
        // The expression item was added first, so its text leads; the rest are the wrapped lines.
        QCOMPARE(d.texts(0).first(), QStringLiteral("7,500"));
        QCOMPARE(d.texts(0).size() - 1, zeilen);
        // Without a page header the detail starts at the 10 mm top margin; in the grow case only
        // the prefix is checked, as the height follows the lines.
        QVERIFY(d.dump().contains(QStringLiteral("band Detail y=10.0 h=%1").arg(grenze ? QStringLiteral("8.7") : QString())));
    }

    void pageNumberAndDate() {
        Report r;
        r.printDate = QDate(2009, 3, 24);
        r.pageHeader.height = 10;
        // A PageNumber item writes its text and then the page number, and PrintDate its text and
        // then printDate as day.month.year.
        Item s = lab(QStringLiteral("Seite: "), 150, 39);
        s.kind = Item::PageNumber;
        s.align = Align::Right;
        r.pageHeader.add(s);
        Item dt = lab(QStringLiteral("gedruckt: "), 150, 39);
        dt.kind = Item::PrintDate;
        dt.y = 4;
        dt.align = Align::Right;
        r.pageHeader.add(dt);
        // 267 mm below the page header hold two 100 mm bands, so five rows need three pages.
        r.detail.height = 100;
        MemoryRows m(QStringList{"x"});
        for (int i = 0; i < 5; ++i) m.add({i});
        const Document d = layout(r, m);
        QCOMPARE(d.pageCount(), 3);
        QCOMPARE(d.texts(2), (QStringList{"Seite: 3", "gedruckt: 24.03.2009"}));
        // The page number item at x 150 lands at 160, the 10 mm left margin added, and y 10 is the
        // top margin.
        QVERIFY(d.dump().contains(QStringLiteral("text x=160.0 y=10.0 w=39.0 h=")));
    }

    // A single-line text is cut at its item's edge; a number or date is
    // printed whole in a smaller font on the same baseline; nothing reaches
    // past the printable width (190 mm).
    void einpassen_data() {
        QTest::addColumn<int>("art");  // Item::Kind
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("maske");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("w");
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<QString>("text");  // printed; empty: a cut beginning of the value
        QTest::addColumn<bool>("kleiner");
        const QString m = QStringLiteral("###,###,##0.000");
        const QString lang = QStringLiteral("Wärmedämmverbundsystem für Außenwände größer zwölf Meter");
        QTest::newRow("text cut") << int(Item::Field) << QVariant(lang) << QString() << 0.0 << 20.0 << false << QString() << false;
        QTest::newRow("text that fits") << int(Item::Field) << QVariant(QStringLiteral("Küche")) << QString() << 0.0 << 20.0
                                        << false << QStringLiteral("Küche") << false;
        QTest::newRow("label cut") << int(Item::Label) << QVariant(lang) << QString() << 0.0 << 20.0 << false << QString() << false;
        QTest::newRow("masked number shrunk") << int(Item::Field) << QVariant(-999999999.999) << m << 0.0 << 15.0 << false
                                              << QStringLiteral("-999.999.999,999") << true;
        QTest::newRow("masked number that fits") << int(Item::Field) << QVariant(1234.5) << m << 0.0 << 15.0 << false
                                                 << QStringLiteral("1.234,500") << false;
        QTest::newRow("integer shrunk") << int(Item::Field) << QVariant(999999001) << QString() << 0.0 << 5.0 << false
                                        << QStringLiteral("999999001") << true;
        QTest::newRow("real shrunk") << int(Item::Field) << QVariant(999999999.999) << QString() << 0.0 << 8.0 << false
                                     << QStringLiteral("999999999,999") << true;
        QTest::newRow("date shrunk") << int(Item::Field) << QVariant(QDate(2024, 5, 17)) << QString() << 0.0 << 8.0 << false
                                     << QStringLiteral("17.05.2024") << true;
        QTest::newRow("sum shrunk") << int(Item::Sum) << QVariant(999999999.999) << m << 0.0 << 10.0 << false
                                    << QStringLiteral("1.999.999.999,998") << true;
        // Starting at 180, a 30 mm item would end past the 190 mm printable width, so it is cut
        // back: a number shrinks, a text is cut.
        QTest::newRow("text past the printable width") << int(Item::Field) << QVariant(lang) << QString() << 180.0 << 30.0
                                                       << false << QString() << false;
        QTest::newRow("number past the printable width") << int(Item::Field) << QVariant(999999999.999) << m << 175.0
                                                         << 30.0 << false << QStringLiteral("999.999.999,999") << true;
        // autoSize with width 0 lets the width follow the text, stopping at the printable edge.
        QTest::newRow("width following a text, up to the printable width")
            << int(Item::Field) << QVariant(lang) << QString() << 150.0 << 0.0 << true << QString() << false;
    }
    void einpassen() {
        QFETCH(int, art);
        QFETCH(QVariant, wert);
        QFETCH(QString, maske);
        QFETCH(double, x);
        QFETCH(double, w);
        QFETCH(bool, autoSize);
        QFETCH(QString, text);
        QFETCH(bool, kleiner);
        Report r;
        r.detail.height = 10;
        Item i;
        i.kind = Item::Kind(art);
        i.field = QStringLiteral("v");
        // Label rows print this text; Field rows read the value from column v.
        i.text = wert.toString();
        i.mask = maske;
        i.x = x;
        i.w = w;
        i.autoSize = autoSize;
        i.y = 2;
        i.font.size = 9;
        r.detail.add(i);
        // The neighbour sits on the same line at 9 pt, so its baseline marks where the line's
        // baseline is.
        r.detail.add(lab(QStringLiteral("N"), 0, 10)).y = 2;  // a 9 pt neighbour on the same line
        r.detail.items.back().font.size = 9;
        MemoryRows m(QStringList{"v"});
        m.add({wert});
        m.add({wert});
        // A sum shows only in the summary, which gets copies of both items while the detail prints
        // nothing.
        if (art == Item::Sum) {
            r.detail.enabled = false;
            r.summary.enabled = true;
            r.summary.height = 10;
            r.summary.items = r.detail.items;
        }
        const Document d = layout(r, m);
        const Op* op = nullptr;
        const Op* nachbar = nullptr;
        for (const Op& o : d.pages[0].ops)
            if (o.kind == Op::Text) (o.text == QLatin1String("N") ? nachbar : op) = &o;
        QVERIFY(op && nachbar);
        const double rechts = r.marginLeft + r.printableWidth();
        // The op must end within the printable width, measured from the left margin.
        QVERIFY2(op->x + op->w <= rechts + 1e-9, qPrintable(d.dump()));
        // The printed text must fit the op's width in its own, possibly smaller, font.
        QVERIFY2(textWidth(op->font, op->text) <= op->w + 1e-6, qPrintable(d.dump()));
        if (text.isEmpty()) {
            // Cut: the longest beginning of the value that fits.
            const QString v = wert.toString();
            QVERIFY(op->text.size() < v.size());
            QVERIFY(v.startsWith(op->text));
            // One more character would not fit, so the cut keeps the longest fitting beginning.
            QVERIFY(textWidth(op->font, v.left(op->text.size() + 1)) > op->w);
        } else {
            QCOMPARE(op->text, text);
        }
        // The font is below the 9 pt set exactly when the row expects shrinking.
        QCOMPARE(op->font.size < 9, kleiner);
        // The baseline of the line stays.
        QVERIFY(qAbs(op->y + ascent(op->font) - (nachbar->y + ascent(nachbar->font))) < 1e-6);
    }

    void pageNumberFitted() {
        Report r;
        r.pageHeader.height = 10;
        Item s = lab(QStringLiteral("Seite: "), 0, 11);
        s.kind = Item::PageNumber;
        s.align = Align::Right;
        s.font.size = 10;
        r.pageHeader.add(s);
        r.detail.height = 100;
        MemoryRows m(QStringList{"x"});
        for (int i = 0; i < 30; ++i) m.add({i});
        const Document d = layout(r, m);
        // 100 mm bands fit two per page, so 30 rows need 15 pages.
        QCOMPARE(d.pageCount(), 15);
        QCOMPARE(d.texts(0).first(), QStringLiteral("Seite: 1"));
        QCOMPARE(d.texts(14).first(), QStringLiteral("Seite: 15"));
        for (int p : {0, 14}) {
            // The page number text is the page's second op.
            const Op& o = d.pages[p].ops[1];
            QVERIFY(textWidth(o.font, o.text) <= o.w + 1e-6);
        }
        // "Seite: 15" is wider than "Seite: 1", so it needs the smaller font in the same 11 mm.
        QVERIFY(d.pages[14].ops[1].font.size < d.pages[0].ops[1].font.size);
    }

    // On a device that draws the font wider than the reference (a screen),
    // a line still ends where the layout measured it.
    void paintKeepsTheLayoutWidth_data() {
        QTest::addColumn<double>("pxPerMm");
        // The first three scales match a 96 dpi screen at 60, 100 and 140 percent, the last a 600
        // dpi printer.
        QTest::newRow("zoom 60") << 96 / 25.4 * 0.6;
        QTest::newRow("zoom 100") << 96 / 25.4;
        QTest::newRow("zoom 140") << 96 / 25.4 * 1.4;
        QTest::newRow("printer 600 dpi") << 600 / 25.4;
    }
    void paintKeepsTheLayoutWidth() {
        QFETCH(double, pxPerMm);
        Document d;
        Op o;
        o.kind = Op::Text;
        o.x = 10;
        o.y = 10;
        o.font.size = 8;
        o.text = QStringLiteral("-999.999.999,999 Wärmedämmverbundsystem -999.999.999,999");
        // The width leaves 20 mm spare, so no clipping can hide ink past the measured end.
        o.w = textWidth(o.font, o.text) + 20;  // room to the right: nothing is clipped
        o.h = lineHeight(o.font);
        d.pages.resize(1);
        d.pages[0].ops.push_back(o);
        // The image holds the op plus 10 mm; 3780 dots per metre is about 96 dpi.
        QImage bild(int((o.x + o.w + 10) * pxPerMm), int(30 * pxPerMm), QImage::Format_RGB32);
        bild.setDotsPerMeterX(3780);
        bild.setDotsPerMeterY(3780);
        bild.fill(Qt::white);
        QPainter p(&bild);
        paintPage(p, d, 0, pxPerMm);
        p.end();
        int rechts = -1;
        // Keeps the rightmost column with any pixel darker than gray 160, the right edge of the
        // ink.
        for (int x = 0; x < bild.width(); ++x)
            for (int y = 0; y < bild.height(); ++y)
                if (qGray(bild.pixel(x, y)) < 160) rechts = x;
        const double ende = (o.x + textWidth(o.font, o.text)) * pxPerMm;
        // The ink may end at most one pixel past the layout's line end.
        QVERIFY2(rechts <= ende + 1, qPrintable(QStringLiteral("ink to %1 px, the layout's line ends at %2 px").arg(rechts).arg(ende)));
        // A device that draws narrower keeps its own width.
        QVERIFY(rechts >= ende - 0.1 * textWidth(o.font, o.text) * pxPerMm);
    }

    void wrapText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("breite");
        QTest::addColumn<QStringList>("zeilen");
        QTest::newRow("fits") << "a b c" << 50.0 << QStringList{"a b c"};
        // At 9 mm each four-letter word needs its own line, broken at the blanks.
        QTest::newRow("at blanks") << "aaaa bbbb cccc" << 9.0 << QStringList{"aaaa", "bbbb", "cccc"};
        // A word wider than the line is cut between characters; an empty expected list selects the
        // checks below.
        QTest::newRow("long word cut") << "WWWWWWWWWWWW" << 10.0 << QStringList{};
        // CR LF pairs end lines, and a final break gives an empty last line.
        QTest::newRow("line breaks kept") << "eins\r\nzwei\r\n" << 50.0 << QStringList{"eins", "zwei", ""};
        // Empty text gives one empty line, not none.
        QTest::newRow("empty") << "" << 10.0 << QStringList{""};
    }
    void wrapText() {
        QFETCH(QString, text);
        QFETCH(double, breite);
        QFETCH(QStringList, zeilen);
        Font f{8, false, false};
        const QStringList got = report::wrapText(f, text, breite);
        if (zeilen.isEmpty()) {
            // Cut anywhere: nothing lost, several lines, each full but the last.
            QCOMPARE(got.join(QString()), text);
            QVERIFY(got.size() > 1);
            // The first line plus the second's first character no longer fits, so the first line
            // is full.
            QVERIFY(textWidth(f, got[0] + got[1][0]) > breite);
        } else {
            QCOMPARE(got, zeilen);
        }
        for (const QString& z : got) QVERIFY(textWidth(f, z) <= breite + 1e-6);
    }

    void formatValue_data() {
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("maske");
        QTest::addColumn<QString>("text");
        QTest::newRow("mask") << QVariant(1234.5) << "###,###,##0.000" << "1.234,500";
        // A null value under a mask prints zero; without a mask it prints nothing.
        QTest::newRow("null under mask") << QVariant() << "###,###,##0.000" << "0,000";
        QTest::newRow("optional mask") << QVariant(12.5) << "###,###,###.###" << "12,5";
        QTest::newRow("null plain") << QVariant() << "" << "";
        QTest::newRow("integer") << QVariant(7) << "" << "7";
        // A date-time at midnight prints only the date; any other time adds hours, minutes and
        // seconds.
        QTest::newRow("date") << QVariant(QDateTime(QDate(2009, 3, 24), QTime(0, 0))) << "" << "24.03.2009";
        QTest::newRow("date with time") << QVariant(QDateTime(QDate(2009, 3, 24), QTime(14, 30))) << ""
                                        << "24.03.2009 14:30:00";
        QTest::newRow("float") << QVariant(0.25) << "" << "0,25";
        // A server's whole numeric as a Float field keeps it, and bytes.
        QTest::newRow("whole beyond a double") << QVariant(qlonglong(9007199254740993LL)) << "" << "9007199254740993";
        // A number beyond 64 bits, held as a string, comes out unchanged; bytes print as uppercase
        // hex.
        QTest::newRow("whole beyond 64 bits") << QVariant(QStringLiteral("9223372036854775808")) << ""
                                              << "9223372036854775808";
        QTest::newRow("bytes") << QVariant(QByteArray::fromHex("00ff41")) << "" << "00FF41";
    }
    void formatValue() {
        QFETCH(QVariant, wert);
        QFETCH(QString, maske);
        QFETCH(QString, text);
        QCOMPARE(report::formatValue(wert, maske), text);
    }

    // The same pages written as PDF: page count, A4, embedded Liberation
    // Sans, the texts and the right edge of a right-aligned text.
    void pdf_data() {
        QTest::addColumn<bool>("quer");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }
    void pdf() {
        QFETCH(bool, quer);
        // The test runs pdfinfo, pdffonts and pdftotext, but only pdfinfo is looked up; without it
        // the test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) QSKIP("poppler-utils missing");
        Report r;
        r.landscape = quer;
        r.pageHeader.height = 10;
        // Right aligned in 189 mm from x 0, the page number ends at the 10 mm margin plus 189, 199
        // mm from the left edge, in both orientations.
        Item s = lab(QStringLiteral("Seite: "), 0, 189);
        s.kind = Item::PageNumber;
        s.align = Align::Right;
        r.pageHeader.add(s);
        // A 150 mm band leaves room for one row per page, so two rows give two pages.
        r.detail.height = 150;
        Item v = text(QStringLiteral("v"), 0, 40);
        v.mask = QStringLiteral("###,###,##0.000");
        r.detail.add(v);
        MemoryRows m(QStringList{"v"});
        m.add({1234.5});
        m.add({2});
        const Document d = layout(r, m);
        QCOMPARE(d.pageCount(), 2);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("b.pdf"));
        QString fehler;
        QVERIFY2(writePdf(d, file, &fehler), qPrintable(fehler));
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
        // A4 is 595 by 842 points; landscape swaps them.
        QVERIFY2(info.contains(quer ? QStringLiteral("842 x 595 pts (A4)") : QStringLiteral("595 x 842 pts (A4)")),
                 qPrintable(info));
        const QString fonts = run(QStringLiteral("pdffonts"), {file});
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
        QVERIFY(fonts.contains(QStringLiteral(" yes ")));
        const QString txt = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(txt.contains(QStringLiteral("1.234,500")));
        QVERIFY(txt.contains(QStringLiteral("Seite: 2")));
        // "Seite: 1" ends at 10 + 189 mm.
        const QString box = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                              QStringLiteral("1"), QStringLiteral("-l"),
                                                              QStringLiteral("1"), file, QStringLiteral("-")});
        // pdftotext -bbox gives each word with its box in points; this finds the word "1", page
        // 1's number, and reads its right edge.
        const QRegularExpression re(QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>1</word>"));
        const auto mt = re.match(box);
        QVERIFY2(mt.hasMatch(), qPrintable(box));
        // Points become millimetres by 25.4 / 72; the edge must lie within 0.3 mm of 199.
        QVERIFY(qAbs(mt.captured(1).toDouble() * 25.4 / 72 - 199.0) < 0.3);
    }

    void pdfFileNotWritable() {
        Report r;
        r.detail.height = 5;
        MemoryRows m(QStringList{"v"});
        m.add({1});
        QString fehler;
        // A directory that does not exist makes writePdf return false and fill the message.
        QVERIFY(!writePdf(layout(r, m), QStringLiteral("/nonexistent/dir/x.pdf"), &fehler));
        QVERIFY(fehler.contains(QStringLiteral("konnte nicht geschrieben werden")));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
