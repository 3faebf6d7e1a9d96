// The data view and its CSV export: the text of every kind of value, the
// file's bytes on both engines read back to the data, whole numbers beyond
// 32 bits, and the export's failures (cancel, missing folder, a character
// the code page lacks).
#include "datenmodulfixture.h"
#include "modellzeilen.h"
#include "scripteddialogs.h"
#include "scriptedfiles.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "core/inidaten.h"
#include "output/ausgabeform.h"
#include "output/csvexport.h"
#include "output/datenansichtform.h"
#include "platform/data/querydataset.h"
#include "platform/text/cp1252.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Splits a CSV file as a spreadsheet program reads it: ";" ends a value,
// quoted values may hold ";", quotes (doubled) and line breaks.
QList<QStringList> lesen(const QByteArray& bytes)
{
    // The bytes are decoded from the code page first, so each non-ASCII byte becomes the letter
    // the export wrote.
    const QString t = text::fromCp1252(bytes);
    QList<QStringList> zeilen;
    QStringList zeile;
    QString wert;
    bool gequotet = false;
    // gequotet is true between an opening quote and its closing quote; inside that span, ';' and
    // line breaks are ordinary text.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (gequotet) {
            // Inside quotes, a doubled quote stands for one literal quote, and i skips the second
            // one; for example, "12"" Rohr" reads as 12" Rohr.
            if (c == '"' && i + 1 < t.size() && t.at(i + 1) == '"') {
                wert += '"';
                ++i;
            } else if (c == '"') {
                gequotet = false;
            } else {
                wert += c;
            }
        } else if (c == '"') {
            // The opening quote itself is not kept, so "a;b" yields the value a;b.
            gequotet = true;
        } else if (c == ';') {
            // Each ';' closes a value. The export ends every line with ';' as well, so a line of n
            // columns gives exactly n values and no empty trailing one.
            zeile << wert;
            wert.clear();
        } else if (c == '\r' && i + 1 < t.size() && t.at(i + 1) == '\n') {
            zeilen << zeile;
            zeile.clear();
            ++i;
        } else {
            wert += c;
        }
    }
    // A last row without CR LF would be dropped together with any pending value; every expected
    // file here ends in CR LF.
    return zeilen;
}

// lfdnr is not given in the inserts below; kErwartet shows the three rows numbered 1 to 3 in
// insertion order.
const QString kSql = QStringLiteral(
    "select lfdnr, blattnr, datum, matbez, wert01, uebergeben, bemerkung from erfass where kommnr = 'K1' order by lfdnr");

// Builds a data module whose erfass table holds three rows covering the formatting cases, and
// leaves QSQLAbfrage open on them, which callers rely on.
std::unique_ptr<TDatenModul> mitErfassung(const data::ServerSettings& s)
{
    auto dm = dmfixture::erzeugen(s);
    const QString ins = "insert into erfass (kommnr, blattnr, datum, matbez, wert01, uebergeben, bemerkung) "
                        "values ('K1', ?, ?, ?, ?, ?, ?)";
    // Row 1 covers text with ';' and quotes, a decimal fraction, true, and a CR LF inside the
    // remark; the text and remark need quoting and the number needs the comma.
    dm->Verbindung().exec(ins, {"1", QDateTime(QDate(2009, 3, 24), QTime(0, 0)), "Größe; \"Zoll\"", 12.5, true,
                                "Zeile 1\r\nZeile 2"});
    // Row 2 covers nulls in blattnr, wert01 and bemerkung, a date with a time, false, and a single
    // non-ASCII letter.
    dm->Verbindung().exec(ins, {QVariant(), QDateTime(QDate(2009, 3, 24), QTime(14, 30)), "Ä", QVariant(), false,
                                QVariant()});
    // Row 3 covers a null date and a null boolean, an empty matbez and a negative fraction.
    dm->Verbindung().exec(ins, {"10", QVariant(), "", -0.125, QVariant(), "ohne"});
    dm->QSQLAbfrage->setSql(kSql);
    dm->QSQLAbfrage->open();
    return dm;
}

// The file is a header line, then one line per row, each value followed by ';' and each line by CR
// LF. A midnight date drops its time, but 14:30 is kept. Decimals use a comma, booleans print as
// Wahr or Falsch, and nulls and empty texts are empty.
const QByteArray kErwartet =
    "lfdnr;blattnr;datum;matbez;wert01;uebergeben;bemerkung;\r\n"
    "1;1;24.03.2009;\"Gr\xF6\xDF" "e; \"\"Zoll\"\"\";12,5;Wahr;\"Zeile 1\r\nZeile 2\";\r\n"
    "2;;24.03.2009 14:30:00;\xC4;;Falsch;;\r\n"
    "3;10;;;-0,125;;ohne;\r\n";

}  // namespace

// Covers value text, the CSV export through the view's button and through the output dialog, large
// whole numbers, byte columns and failed exports.
class TstDatenAnsicht : public QObject {
    Q_OBJECT
private slots:
    void wertText_data();
    void wertText();
    void csvExport_data();
    void csvExport();
    void ohneZeilen_data();
    void ohneZeilen();
    void ganzzahlen_data();
    void ganzzahlen();
    void bytes_data();
    void bytes();
    void fehler_data();
    void fehler();
    void fenster();

private:
    // Shared body of ganzzahlen and bytes; both of their _data functions supply the sql and zeilen
    // columns.
    void zeigenUndExportieren();
};

void TstDatenAnsicht::wertText_data()
{
    QTest::addColumn<QVariant>("wert");
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("text");
    using T = data::FieldType;
    QTest::newRow("null") << QVariant() << int(T::Float) << "";
    QTest::newRow("komma") << QVariant(12.5) << int(T::Float) << "12,5";
    // A float with no fraction prints without decimals, so 3.0 gives "3".
    QTest::newRow("ganzzahlig gleitkomma") << QVariant(3.0) << int(T::Float) << "3";
    // The value keeps 15 significant digits, so 1/3 gives 0, a comma and fifteen threes.
    QTest::newRow("viele stellen") << QVariant(1.0 / 3) << int(T::Float) << "0,333333333333333";
    // Very large values switch to exponent form with a capital E after the comma-decimal mantissa.
    QTest::newRow("sehr gross") << QVariant(1.5e20) << int(T::Float) << "1,5E20";
    // No thousands separators are added, so the digits before the comma stay together.
    QTest::newRow("ohne tausender") << QVariant(1234567.25) << int(T::Float) << "1234567,25";
    QTest::newRow("ganzzahl") << QVariant(-42) << int(T::Integer) << "-42";
    QTest::newRow("wahr") << QVariant(true) << int(T::Boolean) << "Wahr";
    QTest::newRow("falsch") << QVariant(false) << int(T::Boolean) << "Falsch";
    QTest::newRow("datum") << QVariant(QDateTime(QDate(2009, 3, 24), QTime(0, 0))) << int(T::DateTime) << "24.03.2009";
    QTest::newRow("datum zeit") << QVariant(QDateTime(QDate(2009, 3, 24), QTime(14, 30))) << int(T::DateTime)
                                << "24.03.2009 14:30:00";
    QTest::newRow("text") << QVariant("a b") << int(T::String) << "a b";
    QTest::newRow("leerer text") << QVariant("") << int(T::String) << "";
    // Quoting applies only when the text holds ';', '"', CR or LF; "a b" in the row above stays
    // bare.
    QTest::newRow("semikolon") << QVariant("a;b") << int(T::String) << "\"a;b\"";
    QTest::newRow("anfuehrung") << QVariant("12\" Rohr") << int(T::String) << "\"12\"\" Rohr\"";
    QTest::newRow("zeilenumbruch memo") << QVariant("a\nb") << int(T::Memo) << "\"a\nb\"";
    QTest::newRow("wagenruecklauf") << QVariant("a\rb") << int(T::String) << "\"a\rb\"";
}

void TstDatenAnsicht::wertText()
{
    QFETCH(QVariant, wert);
    QFETCH(int, typ);
    QFETCH(QString, text);
    // wertText is called directly, without any data set.
    QCOMPARE(csvexport::wertText(wert, data::FieldType(typ)), text);
}

void TstDatenAnsicht::csvExport_data() { testdb::addEngineRows(); }

// Through the view's button: the bytes, the values read back, the message and
// the last row current afterwards.
void TstDatenAnsicht::csvExport()
{
    TESTDB_FRESH(s);
    auto dm = mitErfassung(s);
    QTemporaryDir dir;
    ScriptedDialogs dlg;
    ScriptedFiles files;
    TDatenAnsichtForm f(nullptr, dm.get());
    f.setDataSource(dm->DSQSQLAbfrage);
    f.show();
    // Creating and showing the view makes the global DatenAnsichtForm point to it.
    QCOMPARE(DatenAnsichtForm, &f);
    QCOMPARE(f.grid()->model()->columnCount(), 7);
    QCOMPARE(f.grid()->model()->headerData(3, Qt::Horizontal).toString(), QString("matbez"));
    // The answered name has no extension, yet the file is expected as daten.TXT.
    files.answer(dir.filePath("daten"));
    f.findChild<QPushButton*>("SpeedButton1")->click();
    QCOMPARE(files.requests().size(), 1);
    QCOMPARE(files.requests().at(0).caption, QString("Daten in eine CSV-Datei exportieren"));
    QCOMPARE(files.requests().at(0).filter, QString("CSV-Dateien (*.CSV);;TXT-Dateien (*.TXT)"));
    // The success message is expected with the surrounding spaces exactly as shown.
    QCOMPARE(dlg.texts(), QStringList{"      Export beendet.      "});
    QCOMPARE(dlg.messages().at(0).kind, dialogs::Kind::Information);
    QFile datei(dir.filePath("daten.TXT"));
    QVERIFY(datei.open(QIODevice::ReadOnly));
    const QByteArray bytes = datei.readAll();
    QCOMPARE(bytes, kErwartet);
    // The export walks the data set's own cursor, so afterwards the query stands on its last row,
    // index 2 of three.
    QCOMPARE(dm->QSQLAbfrage->recNo(), 2);

    // Read back: every value of every row.
    const QList<QStringList> zeilen = lesen(bytes);
    // The header line plus three data rows gives 4.
    QCOMPARE(zeilen.size(), 4);
    // The semicolon and the doubled quotes come back exactly as inserted, and so does the CR LF
    // inside the quoted remark.
    QCOMPARE(zeilen.at(1).at(3), QString("Größe; \"Zoll\""));
    QCOMPARE(zeilen.at(1).at(6), QString("Zeile 1\r\nZeile 2"));
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(zeilen.at(r + 1).size(), 7);
        // A null blattnr becomes an empty string through QVariant::toString, which matches the
        // empty field in the file.
        QCOMPARE(zeilen.at(r + 1).at(1), dm->QSQLAbfrage->valueAt(r, 1).toString());
    }
}

void TstDatenAnsicht::ohneZeilen_data() { testdb::addEngineRows(); }

void TstDatenAnsicht::ohneZeilen()
{
    TESTDB_FRESH(s);
    auto dm = mitErfassung(s);
    // This filter matches no row, yet the export still succeeds and writes the header line.
    dm->QSQLAbfrage->setSql("select kommnr, lfdnr from erfass where kommnr = 'X'");
    dm->QSQLAbfrage->open();
    QTemporaryDir dir;
    QString fehler;
    QVERIFY(csvexport::exportieren(*dm->QSQLAbfrage, dir.filePath("leer.CSV"), &fehler));
    QFile datei(dir.filePath("leer.CSV"));
    QVERIFY(datei.open(QIODevice::ReadOnly));
    // The file holds only the column names, each followed by ';', and one CR LF.
    QCOMPARE(datei.readAll(), QByteArray("kommnr;lfdnr;\r\n"));
}

// Whole numbers the engines give beyond 32 bits, up to the ends of 64 bits:
// a free statement typed into the output dialog, the view that its button
// opens and the file that "Export" writes show each exactly, in the
// statement's order.
void TstDatenAnsicht::ganzzahlen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("zeilen");  // the grid's rows, "|" between the cells
    testdb::addEngineColumn();
    // The sorted order of the values the two boundary queries return, reaching both ends of the
    // 32-bit and 64-bit ranges.
    const QStringList grenzen{"-9223372036854775808", "-2147483649", "-2147483648", "2147483647",
                              "2147483648",           "3000000000",  "9223372036854775806", "9223372036854775807"};
    // The values are listed out of order, so "order by n" alone decides the expected order.
    QTest::addRow("sqlite grenzen") << "select n from (select 2147483647 as n union all select 2147483648 "
                                       "union all select -2147483649 union all select 9223372036854775807 "
                                       "union all select -9223372036854775808 union all select 3000000000 "
                                       "union all select 9223372036854775806 union all select -2147483648) order by n"
                                    << grenzen << "sqlite";
    // The minimum is given as a string cast to bigint because the positive literal
    // 9223372036854775808 does not fit in bigint.
    QTest::addRow("postgres grenzen") << "select n from (values (2147483647::bigint), (2147483648), (-2147483649), "
                                         "(9223372036854775807), ('-9223372036854775808'::bigint), (3000000000), "
                                         "(9223372036854775806), (-2147483648)) as v(n) order by n"
                                      << grenzen << "postgres";
    // The one-row results go past 32 bits: 2040-01-01 is 2208988800 seconds after the epoch.
    // count(*) times 3000000000 giving 3000000000 shows projekt has one row, and the -2147483649
    // result shows sum(lock) is 0.
    QTest::addRow("sqlite rechnungen") << "select unixepoch('2040-01-01') as u, 3000000000 as d, "
                                          "cast(3000000000 as numeric) as c, count(*) * 3000000000 as z, "
                                          "sum(lock) - 2147483649 as s from projekt"
                                       << QStringList{"2208988800|3000000000|3000000000|3000000000|-2147483649"}
                                       << "sqlite";
    // The arithmetic works out as 2147483647 + 2147483647 = 4294967294, 2 * 3000000000 =
    // 6000000000, and -4294967294 - 2 = -4294967296.
    QTest::addRow("postgres rechnungen") << "select 3000000000::bigint as b, sum(x) as s, count(*) * 3000000000 as z, "
                                            "count(*) as c, -sum(x) - 2 as m from (values (2147483647), (2147483647)) as v(x)"
                                         << QStringList{"3000000000|4294967294|6000000000|2|-4294967296"}
                                         << "postgres";
    // oid and xid are unsigned 32-bit catalog types, so 3000000000 and 4294967295 must not turn
    // negative, while regproc shows as the function's name.
    QTest::addRow("postgres katalognummern") << "select 3000000000::oid as o, '4294967295'::xid as x, 'int4in'::regproc as r, "
                                                "2147483647::oid as k"
                                             << QStringList{"3000000000|4294967295|int4in|2147483647"} << "postgres";
    // The server's numeric: a whole one with all its digits, also past 64
    // bits, a fraction as before.
    QTest::addRow("postgres numeric summe") << "select sum(x) as s from (values (9223372036854775807::bigint), (1)) v(x)"
                                            << QStringList{"9223372036854775808"} << "postgres";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the expected text keeps the
    // final 3. Also, 12.50 prints as 12,5.
    QTest::addRow("postgres numeric") << "select 9007199254740993::numeric(20,0) as n, -1000000000000000::numeric as m, "
                                         "123456789012345678901234567890::numeric as g, 12.50::numeric(10,2) as b"
                                      << QStringList{"9007199254740993|-1000000000000000|123456789012345678901234567890|12,5"}
                                      << "postgres";
    // In a mixed numeric column, fractions use the comma, whole values keep every digit, and the
    // null sorted last shows as empty.
    QTest::addRow("postgres numeric gemischt")
        << "select x from (values (1.5::numeric), (9007199254740993), (-0.125), (null), (42)) v(x) order by x nulls last"
        << QStringList{"-0,125", "1,5", "42", "9007199254740993", ""} << "postgres";
}

void TstDatenAnsicht::ganzzahlen() { zeigenUndExportieren(); }

// Bytes of both engines (a server's bytea, the local engine's blobs, also
// among texts) show and export as hexadecimal digits.
void TstDatenAnsicht::bytes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("zeilen");
    testdb::addEngineColumn();
    // Bytes show as uppercase hex digits, and a null bytea and an empty one both give an empty
    // cell.
    QTest::addRow("postgres bytea") << "select decode('00ff41', 'hex') as b, sha512('abc'::bytea) as h, null::bytea as n, "
                                       "''::bytea as l"
                                    << QStringList{"00FF41|DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                                                   "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F||"}
                                    << "postgres";
    QTest::addRow("sqlite blob") << "select x'00ff41' as b, cast('Ä' as blob) as t, x'0000' as z"
                                 << QStringList{"00FF41|C384|0000"} << "sqlite";
    // In a column that mixes blob and text rows, each value keeps its own kind: the text row shows
    // as text and the blobs as hex.
    QTest::addRow("sqlite blob unter texten") << "select v from (select 1 as k, x'00ff' as v union all select 2, 'ab' "
                                                 "union all select 3, x'41') order by k"
                                              << QStringList{"00FF", "ab", "41"} << "sqlite";
}

void TstDatenAnsicht::bytes() { zeigenUndExportieren(); }

// A free statement typed into the output dialog, the view that its button
// opens and the file that "Export" writes: the grid's texts are `zeilen`, the
// file's lines the same.
void TstDatenAnsicht::zeigenUndExportieren()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, zeilen);
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    dmfixture::oeffnen(*dm);
    IniDaten.DatenExport = true;
    QTemporaryDir dir;
    ScriptedDialogs dlg;
    ScriptedFiles files;
    files.answer(dir.filePath("zahlen.CSV"));
    TAusgabeForm f(nullptr, dm.get());
    QStringList gezeigt;
    QString kopf;
    // The dialog's hook is replaced so that the view lives on the stack inside the button click.
    // The hook records the header and the grid rows, then presses Export, which writes to the name
    // answered above.
    f.DatenAnsichtOeffnen = [&](data::DataSource* quelle) {
        TDatenAnsichtForm ansicht(nullptr, dm.get());
        ansicht.setDataSource(quelle);
        ansicht.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ansicht));
        QAbstractItemModel* m = ansicht.grid()->model();
        // kopf gets each column name followed by ';', the same shape as the file's first line.
        for (int i = 0; i < m->columnCount(); ++i) kopf += m->headerData(i, Qt::Horizontal).toString() + ';';
        gezeigt << modellzeilen::zeilen(*m);
        auto* export_ = ansicht.findChild<QPushButton*>("SpeedButton1");
        QTest::mouseClick(export_, Qt::LeftButton, {}, export_->rect().center());
    };
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* liste = f.findChild<QListWidget*>("ListBox1");
    // Row 8 of ListBox1 is chosen before the statement is typed into MemoSQL.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(8)).center());
    QCOMPARE(liste->currentRow(), 8);
    auto* memo = f.findChild<QPlainTextEdit*>("MemoSQL");
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClicks(memo, sql);
    QCOMPARE(memo->toPlainText(), sql);
    auto* knopf = f.findChild<QPushButton*>("SpeedButtonDaten");
    QTest::mouseClick(knopf, Qt::LeftButton, {}, knopf->rect().center());
    QCOMPARE(gezeigt, zeilen);
    QCOMPARE(dlg.texts(), QStringList{"      Export beendet.      "});
    QFile datei(dir.filePath("zahlen.CSV"));
    QVERIFY(datei.open(QIODevice::ReadOnly));
    // The expected file is built from the grid texts: '|' becomes ';' and each line ends in ';' CR
    // LF. toLatin1 is enough because every expected text here is ASCII.
    QByteArray erwartet = kopf.toLatin1() + "\r\n";
    for (const QString& z : zeilen) erwartet += QString(z).replace('|', ';').toLatin1() + ";\r\n";
    QCOMPARE(datei.readAll(), erwartet);
}

// Cancel, a folder that does not exist, a character without a byte: no
// "Export beendet.", an existing file untouched.
void TstDatenAnsicht::fehler_data()
{
    QTest::addColumn<QString>("name");  // relative to a temporary folder; empty: cancelled
    QTest::addColumn<QString>("matbez");
    QTest::addColumn<QString>("meldung");  // part of the error message; empty: no message at all
    testdb::addEngineColumn();
    for (const char* e : {"sqlite", "postgres"}) {
        // An empty name leaves the file dialog unanswered, so the export is cancelled.
        QTest::addRow("%s abbrechen", e) << "" << "x" << "" << QString(e);
        QTest::addRow("%s ordner fehlt", e) << "fehlt/daten.CSV" << "x" << "konnte nicht geschrieben werden" << QString(e);
        // This writes over the existing alt.CSV; the old contents must survive the failed write.
        QTest::addRow("%s omega", e) << "alt.CSV" << "Ω" << "Das Zeichen „Ω“ (U+03A9) kann in der Datei nicht gespeichert werden." << QString(e);
    }
}

void TstDatenAnsicht::fehler()
{
    QFETCH(QString, name);
    QFETCH(QString, matbez);
    QFETCH(QString, meldung);
    TESTDB_FRESH(s);
    auto dm = mitErfassung(s);
    // This changes matbez of the third row, whose blattnr is 10, and refresh makes the open query
    // see the new value.
    dm->Verbindung().exec("update erfass set matbez = ? where blattnr = '10'", {matbez});
    dm->QSQLAbfrage->refresh();
    QTemporaryDir dir;
    const QString alt = dir.filePath("alt.CSV");
    {
        QFile f(alt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("alt\r\n");
    }
    ScriptedDialogs dlg;
    ScriptedFiles files;
    if (!name.isEmpty()) files.answer(dir.filePath(name));
    TDatenAnsichtForm f(nullptr, dm.get());
    f.setDataSource(dm->DSQSQLAbfrage);
    // The export slot is called directly, without clicking the button.
    f.SpeedButton1Click();
    QCOMPARE(files.requests().size(), 1);
    if (meldung.isEmpty()) {
        QCOMPARE(dlg.texts(), QStringList());
    } else {
        QCOMPARE(dlg.messages().size(), 1);
        QCOMPARE(dlg.messages().at(0).kind, dialogs::Kind::Error);
        QVERIFY2(dlg.texts().at(0).contains(meldung), qPrintable(dlg.texts().at(0)));
    }
    // No case may leave a new file or folder behind, so only alt.CSV remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"alt.CSV"});
    QFile a(alt);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("alt\r\n"));
}

// Esc does not close the view; "B&eenden" does.
void TstDatenAnsicht::fenster()
{
    // A default-built data module is enough for checking window behaviour.
    TDatenModul dm;
    TDatenAnsichtForm f(nullptr, &dm);
    QCOMPARE(f.windowTitle(), QString("DatenAnsicht"));
    f.show();
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    f.findChild<QPushButton*>("SpeedButtonEnde")->click();
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TstDatenAnsicht)
#include "tst_datenansicht.moc"
