// The striped grid: which rows are striped before and after a scroll, the
// special cell contents and the twice-called drawing handler.
#include "core/tools.h"
#include "frame/dbbgrid.h"
#include "frame/uebersetzung.h"
#include "platform/data/connection.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A data set over rows held in memory: no database needed to paint a grid.
class ListDataSet : public data::DataSet {
public:
    // Takes the number of rows and one memo text that every row shares; an empty memo leaves
    // column 2 blank.
    explicit ListDataSet(int zeilen, const QString& notiz = QString()) : m_zeilen(zeilen), m_notiz(notiz) {
        // A data set wants a connection, though these rows never touch it.
        data::ServerSettings s;
        // The connection lives in the temporary folder, so each data set has its own database
        // files that disappear with it.
        s.databaseName = QStringLiteral("GRID");
        s.dataDir = m_dir.path();
        // The data set only gets a raw pointer through setConnection, so m_verbindung keeps the
        // connection alive as long as the data set.
        m_verbindung = std::make_unique<data::Connection>(s);
        m_verbindung->open();
        setConnection(m_verbindung.get());
        // The fields are added in this order, so the grid's columns 0 to 3 are nr, text, notiz and
        // fertig; the tests below pick column 2 for the memo and column 3 for the check box.
        addDataField(QStringLiteral("nr"), data::FieldType::Integer);
        addDataField(QStringLiteral("text"), data::FieldType::String, 20);
        addDataField(QStringLiteral("notiz"), data::FieldType::Memo);
        addDataField(QStringLiteral("fertig"), data::FieldType::Boolean);
    }

protected:
    // Builds m_zeilen rows; row i gets nr i + 1, the text "Zeile i + 1", the shared memo and
    // fertig true. For example, 3 rows give nr 1, 2 and 3, and 0 rows give an empty list.
    QList<Row> loadRows() override {
        QList<Row> out;
        for (int i = 0; i < m_zeilen; ++i) out << Row{i + 1, QStringLiteral("Zeile %1").arg(i + 1), m_notiz, true};
        return out;
    }

private:
    int m_zeilen;
    QString m_notiz;
    // m_dir is declared before m_verbindung. It is therefore built first, so its path exists for
    // the constructor, and destroyed last, after the connection has closed.
    QTemporaryDir m_dir;
    std::unique_ptr<data::Connection> m_verbindung;
};

}  // namespace

// Each slot with a _data partner runs once per row of that table, and QFETCH reads the row's
// columns by name.
class TestDBBGrid : public QObject {
    Q_OBJECT
private slots:
    void stripeRule_data();
    void stripeRule();
    void stripesAfterScroll_data();
    void stripesAfterScroll();
    void memoLine();
    void pictureAndBytes();
    void handlerTwiceWithoutDefaultDrawing();
    void specialFieldsWithOwnDrawing_data();
    void specialFieldsWithOwnDrawing();
    void columnFieldNames();
    void rowHeader_data();
    void rowHeader();
    void germanButtons();
};

// The rows cover both stripe rules. With the fixed background, the visible position decides:
// positions 0 and 2 are striped, position 1 is not, whatever the record number. Without it, the
// record number decides: records 1 and 5 are striped, record 2 is not, and record 0 counts as no
// record. With EasyRead off, no row is striped.
void TestDBBGrid::stripeRule_data() {
    QTest::addColumn<bool>("easyRead");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("sichtbar");
    QTest::addColumn<int>("satzNr");
    QTest::addColumn<bool>("gestreift");
    QTest::newRow("fest, oberste Zeile") << true << true << 0 << 2 << true;
    QTest::newRow("fest, zweite Zeile") << true << true << 1 << 1 << false;
    QTest::newRow("fest, dritte Zeile") << true << true << 2 << 8 << true;
    QTest::newRow("Satz 1") << true << false << 1 << 1 << true;
    QTest::newRow("Satz 2") << true << false << 0 << 2 << false;
    QTest::newRow("Satz 5") << true << false << 3 << 5 << true;
    QTest::newRow("ohne Satznummer") << true << false << 0 << 0 << false;
    QTest::newRow("EasyRead aus") << false << true << 0 << 1 << false;
}

void TestDBBGrid::stripeRule() {
    QFETCH(bool, easyRead);
    QFETCH(bool, fixed);
    QFETCH(int, sichtbar);
    QFETCH(int, satzNr);
    QFETCH(bool, gestreift);
    TDBBGrid g;
    g.setEasyRead(easyRead);
    g.setFixedBackground(fixed);
    // The rule itself is checked first, then the colour hintergrund derives from it.
    QCOMPARE(g.gestreift(sichtbar, satzNr), gestreift);
    const QColor basis(Qt::white), markierung(Qt::darkBlue);
    // An unselected row gets AltColor when it is striped and the base colour otherwise.
    QCOMPARE(g.hintergrund(sichtbar, satzNr, false, basis, markierung), gestreift ? g.AltColor() : basis);
    // A selected row always gets the marking colour, striped or not.
    QCOMPARE(g.hintergrund(sichtbar, satzNr, true, basis, markierung), markierung);
}

// After a scroll by one row, record 2 is at the top. The fixed background stripes it because it
// sits at visible position 0; the record rule does not, because its number is even.
void TestDBBGrid::stripesAfterScroll_data() {
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("obenGestreift");  // top visible row after scrolling one row
    QTest::newRow("FixedBackground") << true << true;
    QTest::newRow("ohne FixedBackground") << false << false;
}

void TestDBBGrid::stripesAfterScroll() {
    QFETCH(bool, fixed);
    QFETCH(bool, obenGestreift);
    // 40 rows are more than the 300 by 200 view shows, so the vertical bar can scroll.
    ListDataSet ds(40);
    ds.open();
    data::DataSource quelle(&ds);
    TDBBGrid g;
    // The default stripe colour is checked before a lighter one replaces it; the pixel test below
    // compares against the replacement.
    QCOMPARE(g.AltColor(), QColor(204, 255, 204));
    g.setAltColor(QColor(236, 255, 236));
    g.setFixedBackground(fixed);
    g.setDataSource(&quelle);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Puts the current record at the far end, so the selection colour covers none of the rows
    // sampled below.
    ds.setRecNo(39);  // the selected row out of the way
    // Setting 0 first makes the step to 1 a real change. The view then scrolls by exactly one row,
    // which rowAt(0) confirms.
    g.verticalScrollBar()->setValue(0);
    g.verticalScrollBar()->setValue(1);
    QCOMPARE(g.rowAt(0), 1);

    // The viewport is grabbed in device pixels, so every coordinate below is multiplied by
    // devicePixelRatio.
    const QImage bild = g.viewport()->grab().toImage();
    // Samples 3 pixels inside the right edge of column 0, to read the cell's background.
    const int x = g.columnViewportPosition(0) + g.columnWidth(0) - 3;
    // Maps a model row to the pixel at its vertical middle.
    auto farbe = [&](int modelZeile) {
        return bild.pixelColor(x * bild.devicePixelRatio(),
                               (g.rowViewportPosition(modelZeile) + g.rowHeight(modelZeile) / 2) * bild.devicePixelRatio());
    };
    const QColor streifen(236, 255, 236);
    // Model rows 1, 2 and 3 are visible rows 0, 1 and 2, so their stripes must alternate.
    QCOMPARE(farbe(1) == streifen, obenGestreift);  // top visible row, record 2
    QCOMPARE(farbe(2) == streifen, !obenGestreift);  // second visible row, record 3
    QCOMPARE(farbe(3) == streifen, obenGestreift);
    // After the scroll, model row 1 is the first visible row.
    QCOMPARE(g.sichtbareZeile(1), 0);
}

void TestDBBGrid::memoLine() {
    const QFont f;
    const QFontMetrics fm(f);
    // Text that fits gets " ..." appended; a CR LF pair becomes two spaces; empty text stays empty
    // without the dots.
    QCOMPARE(TDBBGrid::MemoZeile(QStringLiteral("kurz"), fm, 500), QStringLiteral("kurz ..."));
    QCOMPARE(TDBBGrid::MemoZeile(QStringLiteral("eins\r\nzwei"), fm, 500), QStringLiteral("eins  zwei ..."));
    QCOMPARE(TDBBGrid::MemoZeile(QString(), fm, 500), QString());
    // 200 characters do not fit in 100 pixels. The kept part is cut until it, plus the width of
    // "...", stays below the limit.
    const QString lang = TDBBGrid::MemoZeile(QString(200, QLatin1Char('x')), fm, 100);
    QVERIFY(lang.endsWith(QStringLiteral("...")));
    QVERIFY(fm.horizontalAdvance(lang.chopped(3)) < 100 - fm.horizontalAdvance(QStringLiteral("...")));
    // Too narrow for any character: nothing at all.
    QCOMPARE(TDBBGrid::MemoZeile(QStringLiteral("abc"), fm, 1), QString());
}

void TestDBBGrid::pictureAndBytes() {
    QCOMPARE(TDBBGrid::BildBreite(100, 50, 20), 40);
    // A zero second argument gives a large fixed width instead of a division.
    QCOMPARE(TDBBGrid::BildBreite(100, 0, 20), 2000000);  // no division by zero
    // Each byte becomes two upper-case hex digits, with no separator.
    QCOMPARE(TDBBGrid::HexText(QByteArray::fromHex("0aff10")), QStringLiteral("0AFF10"));
}

void TestDBBGrid::handlerTwiceWithoutDefaultDrawing() {
    ListDataSet ds(3);
    ds.open();
    data::DataSource quelle(&ds);
    TDBBGrid g;
    g.setDataSource(&quelle);
    int aufrufe = 0;
    g.OnDrawColumnCell = [&](TDBBGrid&, QPainter&, QStyleOptionViewItem&, const QModelIndex&) { ++aufrufe; };
    // Paints straight through the delegate with a hand-built option, so no window has to be shown.
    QImage bild(100, 30, QImage::Format_ARGB32);
    QPainter p(&bild);
    QStyleOptionViewItem opt;
    opt.initFrom(&g);
    // Styles and delegates read opt.widget, so it points at the grid.
    opt.widget = &g;
    opt.rect = QRect(0, 0, 100, 30);
    const QModelIndex ix = g.model()->index(1, 1);
    // With default drawing on, the handler runs once per cell.
    g.itemDelegate()->paint(&p, opt, ix);
    QCOMPARE(aufrufe, 1);
    g.setDefaultDrawing(false);
    aufrufe = 0;
    // With default drawing off, the same paint calls the handler twice.
    g.itemDelegate()->paint(&p, opt, ix);
    QCOMPARE(aufrufe, 2);
}

// Memos and check boxes are drawn over the content also when the grid's own
// drawing is off and a handler draws the cells instead.
void TestDBBGrid::specialFieldsWithOwnDrawing_data() {
    // Column 2 is the memo and column 3 the check box; schalter switches AutoDisp_Memo and
    // AutoDisp_Bool together. Only with the switch off and own drawing on does the cell stay
    // empty.
    QTest::addColumn<int>("spalte");
    QTest::addColumn<bool>("defaultDrawing");
    QTest::addColumn<bool>("schalter");
    QTest::addColumn<bool>("gezeichnet");
    QTest::newRow("Memo") << 2 << true << true << true;
    QTest::newRow("Memo, eigene Zeichnung") << 2 << false << true << true;
    QTest::newRow("Memo ausgeschaltet, eigene Zeichnung") << 2 << false << false << false;
    QTest::newRow("Häkchen, eigene Zeichnung") << 3 << false << true << true;
    QTest::newRow("Häkchen ausgeschaltet, eigene Zeichnung") << 3 << false << false << false;
}

void TestDBBGrid::specialFieldsWithOwnDrawing() {
    QFETCH(int, spalte);
    QFETCH(bool, defaultDrawing);
    QFETCH(bool, schalter);
    QFETCH(bool, gezeichnet);
    // The memo gets text, so drawing it leaves visible pixels.
    ListDataSet ds(3, QStringLiteral("Hallo Welt"));
    ds.open();
    data::DataSource quelle(&ds);
    TDBBGrid g;
    g.setDataSource(&quelle);
    g.setDefaultDrawing(defaultDrawing);
    g.setAutoDisp_Memo(schalter);
    g.setAutoDisp_Bool(schalter);
    // The handler draws nothing. Any pixel that differs from the background therefore comes from
    // the grid's own memo or check box overlay.
    g.OnDrawColumnCell = [](TDBBGrid&, QPainter&, QStyleOptionViewItem&, const QModelIndex&) {};
    QImage bild(120, 30, QImage::Format_ARGB32);
    // A new ARGB32 image is uninitialised, so it is filled before anything is painted on it.
    bild.fill(Qt::white);
    QPainter p(&bild);
    QStyleOptionViewItem opt;
    opt.initFrom(&g);
    opt.widget = &g;
    opt.rect = QRect(0, 0, 120, 30);
    g.itemDelegate()->paint(&p, opt, g.model()->index(1, spalte));
    // The painter is ended before the pixels are read.
    p.end();
    // Anything but the background: the text or the box.
    const QColor grund = bild.pixelColor(119, 29);
    bool anders = false;
    // Stops at the first pixel that differs from it.
    for (int y = 0; y < 30 && !anders; ++y)
        for (int x = 0; x < 120 && !anders; ++x) anders = bild.pixelColor(x, y) != grund;
    QCOMPARE(anders, gezeichnet);
}

void TestDBBGrid::columnFieldNames() {
    ListDataSet ds(2);
    ds.open();
    data::DataSource quelle(&ds);
    TDBBGrid g;
    g.setDataSource(&quelle);
    // Without a column list: the data set's fields.
    QCOMPARE(g.SpaltenFelder(), (QStringList{"nr", "text", "notiz", "fertig"}));
    // Each entry is field, title and visible. A field may appear twice, and "nr" is hidden by its
    // false flag.
    g.setSpalten({{"text", "Text", true}, {"nr", "Nr.", false}, {"text", "Nochmal", true}});
    QCOMPARE(g.SpaltenFelder(), (QStringList{"text", "nr", "text"}));
    QVERIFY(g.isColumnHidden(1));
    // Of the two "text" columns, SpaltenIndex gives 2, the later one, not 0.
    QCOMPARE(SpaltenIndex(g.SpaltenFelder(), QStringLiteral("text")), 2);
    QCOMPARE(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Text"));
    // Unbound: no rows, the titles stay.
    g.setDataSource(nullptr);
    QCOMPARE(g.model()->rowCount(), 0);
    QCOMPARE(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Nochmal"));
}

// The row numbers' header is as wide as the toolkit's own would be for the
// same rows, and as clickable.
void TestDBBGrid::rowHeader_data() {
    QTest::addColumn<int>("zeilen");
    // The counts span 1, 2, 4 and 6 digits, so the header width changes between rows.
    for (int n : {1, 9, 10, 2000, 100000}) QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestDBBGrid::rowHeader() {
    QFETCH(int, zeilen);
    ListDataSet ds(zeilen);
    ds.open();
    data::DataSource quelle(&ds);
    TDBBGrid g;
    g.setZeilenanzeiger(true);
    g.setDataSource(&quelle);
    g.resize(400, 300);
    g.show();
    // A plain QHeaderView on the same model gives the width the toolkit itself would choose.
    QHeaderView eigen(Qt::Vertical);
    eigen.setModel(g.model());
    QCOMPARE(g.verticalHeader()->sizeHint().width(), eigen.sizeHint().width());
    QVERIFY(g.verticalHeader()->sectionsClickable());
    QVERIFY(g.verticalHeader()->highlightSections());
    // The grid's vertical header is a TZeilenkopf, not a plain QHeaderView.
    QVERIFY(dynamic_cast<TZeilenkopf*>(g.verticalHeader()));
}

void TestDBBGrid::germanButtons() {
    // QTEST_MAIN makes a QApplication here, because the widgets module is used.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY(DeutscheUebersetzungLaden(*app));
    // The loaded translation covers Qt's own "QPlatformTheme" button texts.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

QTEST_MAIN(TestDBBGrid)
#include "tst_dbbgrid.moc"
