// The free statement's bounds as the user meets them, on both engines: the
// answer comes within the time limit however long one step of the engine
// takes, in the data view and through the report command; one row stays
// within the program's memory; a bound of the local engine's connection and
// one of the server's are told in German, the server's with its own text.
#include "berichtprojekt.h"
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "spitzenspeicher.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "output/ausgabeform.h"
#include "output/freiabfrage.h"
#include "output/textdatei.h"
#include "platform/data/querydataset.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The limit the tests run with, and what the user may wait past it.
constexpr int kLimit = 2;
constexpr int kSpanne = 5;

// Two projects, the project table open as the main window has it.
std::unique_ptr<TDatenModul> zweiProjekte(const data::ServerSettings& s)
{
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    dmfixture::projekt(*dm, "K2");
    dmfixture::oeffnen(*dm);
    return dm;
}

// The output dialog on its page "SQL-Abfrage"; the data view counts the rows
// it would show.
struct Dialog {
    explicit Dialog(TDatenModul& dm) : form(nullptr, &dm)
    {
        form.DatenAnsichtOeffnen = [this](data::DataSource* q) { gezeigt = q->dataSet()->recordCount(); };
        form.show();
        form.findChild<QListWidget*>("ListBox1")->setCurrentRow(8);
    }
    // Types nothing: the statement is put into the memo, then "Datenansicht"
    // is clicked; answers the milliseconds until the dialog is back.
    qint64 zeigen(const QString& sql)
    {
        gezeigt = -1;
        form.findChild<QPlainTextEdit*>("MemoSQL")->setPlainText(sql);
        auto* knopf = form.findChild<QPushButton*>("SpeedButtonDaten");
        QElapsedTimer uhr;
        uhr.start();
        QTest::mouseClick(knopf, Qt::LeftButton, {}, knopf->rect().center());
        return uhr.elapsed();
    }
    TAusgabeForm form;
    int gezeigt = -1;
};

QVariant wert(data::Connection& c, const QString& sql)
{
    QSqlQuery q = c.exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

// A statement of `spalten` columns, each the expression.
QString spaltenweise(const QString& ausdruck, int spalten)
{
    QStringList s;
    for (int i = 1; i <= spalten; ++i) s << QStringLiteral("%1 as s%2").arg(ausdruck).arg(i);
    return "select " + s.join(", ");
}

// berichtpdf --sql with the statement in a file, a test setting of the
// command ("AUFMASS_TEST_…") set for the run: ends with an error and writes
// no PDF; its exit, stderr, time and peak memory.
spitzenspeicher::Lauf werkzeugLauf(const QString& sql, const char* einstellung, qint64 wert)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath("abfrage.TXT");
    spitzenspeicher::Lauf l;
    if (!textDateiSchreiben(datei, {sql}, nullptr)) return l;
    qputenv(einstellung, QByteArray::number(wert));
    l = berichtprojekt::pdfBefehlGemessen(dir.path(), "TPrintRavezuzlisteForm", "K1", {"--sql", datei});
    qunsetenv(einstellung);
    qunsetenv("XDG_CONFIG_HOME");
    qInfo("ended after %lld ms with a peak of %.0f MB", l.ms, l.mb);
    if (QFile::exists(dir.filePath("TPrintRavezuzlisteForm.pdf"))) l.fehler = "a PDF was written";
    return l;
}

// How far the command's peak memory grew past what it holds when its check
// refuses a statement (its libraries, the settings read, the database open).
double werkzeugZuwachs(const spitzenspeicher::Lauf& l)
{
    static const double grundlast = werkzeugLauf("select load_extension('x') as x", "AUFMASS_TEST_ZEITLIMIT", kLimit).mb;
    return l.mb - grundlast;
}

}  // namespace

class TstAbfrageGrenzen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        IniVorbelegen();
        IniDaten.DatenExport = true;
        freiabfrage::zeitlimitSetzen(kLimit);
    }
    void cleanup() { freiabfrage::zeitlimitSetzen(60); }
    void einSchritt_data();
    void einSchritt();
    void aufgegeben();
    void werkzeug_data();
    void werkzeug();
    void breiteZeile_data();
    void breiteZeile();
    void serverSpeicher_data();
    void serverSpeicher();
    void werkzeugSpeicher_data();
    void werkzeugSpeicher();
    void meldungen_data();
    void meldungen();
    void wertGrenze_data();
    void wertGrenze();
    void zwischendateien_data();
    void zwischendateien();
};

// One step of the engine that takes far longer than the limit: the message
// comes within the limit and a few seconds; the next statement runs.
void TstAbfrageGrenzen::einSchritt_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("zeilen");  // -1: the limit's message, else the rows shown
    testdb::addEngineColumn();
    // One LIKE, GLOB or trim call of many seconds, within the bound on a value.
    QTest::newRow("sqlite like") << "select printf('%.*c', 120000, 'a') like '%' || printf('%.*c', 49990, 'a') || 'b' as x"
                                 << -1 << "sqlite";
    QTest::newRow("sqlite glob je projekt")
        << "select kommnr from projekt where printf('%.*c', 120000, kommnr) glob '*' || printf('%.*c', 40000, kommnr) || 'x'"
        << -1 << "sqlite";
    // (The engine takes at most a twelfth of a value's length as
    // characters to strip.)
    QTest::newRow("sqlite trim")
        << "select length(trim(printf('%.*c', 120000, 'a'), printf('%.*c', 10900, 'b') || 'a')) + "
           "length(rtrim(printf('%.*c', 120000, 'a'), printf('%.*c', 10899, 'b') || 'a')) + "
           "length(ltrim(printf('%.*c', 120000, 'a'), printf('%.*c', 10898, 'b') || 'a')) as n"
        << -1 << "sqlite";
    // Two hundred instr calls in one row: the engine's program runs them
    // one after the other without a jump, where it would ask the clock.
    QStringList instr;
    for (int k = 1; k <= 200; ++k) instr << QStringLiteral("instr(printf('%.*c', 120000, 'a'), printf('%.*c', %1, 'a') || 'b')").arg(60000 + k);
    QTest::newRow("sqlite instr in einer zeile") << "select " + instr.join(" + ") + " as n" << -1 << "sqlite";
    // The server computes the LIKE of each row in one go, without looking
    // at a cancel.
    QTest::newRow("postgres like je projekt")
        << "select kommnr from projekt where lpad('', 2000000, 'a') like '%' || lpad('', 4500, 'a') || kommnr" << -1
        << "postgres";
}

void TstAbfrageGrenzen::einSchritt()
{
    QFETCH(QString, sql);
    QFETCH(int, zeilen);
    TESTDB_FRESH(s);
    auto dm = zweiProjekte(s);
    ScriptedDialogs dlg;
    Dialog d(*dm);
    const qint64 ms = d.zeigen(sql);
    qInfo("answered after %lld ms", ms);
    QVERIFY2(ms < (kLimit + kSpanne) * 1000, qPrintable(QString::number(ms)));
    if (zeilen < 0) {
        QCOMPARE(dlg.texts(), QStringList("Die Abfrage wurde nach 2 Sekunden abgebrochen."));
        QCOMPARE(d.gezeigt, -1);
    } else {
        QCOMPARE(dlg.texts(), QStringList());
        QCOMPARE(d.gezeigt, zeilen);
    }
    dlg.clear();
    QVERIFY(!dm->Verbindung().inTransaction());
    d.zeigen("select kommnr from projekt");
    QCOMPARE(dlg.texts(), QStringList());
    QCOMPARE(d.gezeigt, 2);
}

// The server does not end the statement at the limit: the program gives the
// statement's connection up and tells the limit; its own session and the
// main window's data stay as they were, and the next statement runs on a new
// connection while the server still works on the old one.
void TstAbfrageGrenzen::aufgegeben()
{
    QString warum;
    bool skip = false;
    const auto s = testdb::freshDatabase("postgres", &warum, &skip);
    if (!s && skip) QSKIP(qPrintable(warum));
    QVERIFY2(s, qPrintable(warum));
    auto dm = zweiProjekte(*s);
    data::Connection& c = dm->Verbindung();
    QVERIFY(dm->TabProjekt->locate("kommnr", {"K2"}));
    const QVariant sitzung = wert(c, "select pg_backend_pid()");
    ScriptedDialogs dlg;
    Dialog d(*dm);
    // A constant: the server computes it while it plans the statement.
    const qint64 ms = d.zeigen("select lpad('', 2000000, 'a') like '%' || lpad('', 4500, 'a') || 'b' as x");
    qInfo("answered after %lld ms", ms);
    QVERIFY2(ms < (kLimit + kSpanne) * 1000, qPrintable(QString::number(ms)));
    QCOMPARE(dlg.texts(), QStringList("Die Abfrage wurde nach 2 Sekunden abgebrochen."));
    QCOMPARE(d.gezeigt, -1);
    dlg.clear();

    // The server still works on it, on a session that is not the program's.
    const QString alte = "select pid from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid() "
                         "and state = 'active' and query like '%lpad(%'";
    const QVariant aufgegeben = wert(c, alte);
    QVERIFY(aufgegeben.isValid());
    QVERIFY(aufgegeben != sitzung);
    // The program's session and the main window's data as they were.
    QCOMPARE(wert(c, "select pg_backend_pid()"), sitzung);
    QVERIFY(!c.inTransaction());
    QVERIFY(!c.isLost());
    QCOMPARE(dm->TabProjekt->recordCount(), 2);
    QCOMPARE(dm->TabProjekt->fieldByName("kommnr").asString().trimmed(), QString("K2"));
    // The next statement on a new connection.
    d.zeigen("select kommnr from projekt");
    QCOMPARE(dlg.texts(), QStringList());
    QCOMPARE(d.gezeigt, 2);
    // (The server's work ends when the LIKE does; not left for other tests.)
    QTRY_VERIFY_WITH_TIMEOUT(!wert(c, alte).isValid(), 60000);
}

// berichtpdf --sql: the limit's message within the limit and a few seconds,
// ending with an error and no PDF.
void TstAbfrageGrenzen::werkzeug_data()
{
    QTest::addColumn<QString>("sql");
    testdb::addEngineColumn();
    QTest::newRow("sqlite like") << "select printf('%.*c', 120000, 'a') like '%' || printf('%.*c', 49990, 'a') || 'b' as x"
                                 << "sqlite";
    QTest::newRow("postgres like je projekt")
        << "select kommnr from projekt where kommnr = :kommnr and lpad('', 2000000, 'a') like '%' || lpad('', 4500, 'a') "
           "|| kommnr"
        << "postgres";
}

void TstAbfrageGrenzen::werkzeug()
{
    QFETCH(QString, sql);
    TESTDB_FRESH(s);
    auto dm = zweiProjekte(s);
    const spitzenspeicher::Lauf l = werkzeugLauf(sql, "AUFMASS_TEST_ZEITLIMIT", kLimit);
    // The command's failure, with its message.
    QCOMPARE(l.ende, 1);
    QVERIFY2(l.fehler.contains("berichtpdf: Die Abfrage wurde nach 2 Sekunden abgebrochen."), qPrintable(l.fehler));
    QVERIFY2(l.ms < (kLimit + kSpanne) * 1000, qPrintable(QString::number(l.ms)));
}

// A row of long values: the program's peak memory stays small, whether the
// engine makes no such value or the row is refused before it is copied.
void TstAbfrageGrenzen::breiteZeile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("meldung");  // "" : the row is shown
    // Six values of 150 MB as reported: past the bound on a value.
    QTest::newRow("sechs spalten") << spaltenweise("printf('%.*c', 150000000, 'x')", 6) << freiabfrage::wertMeldung();
    // 1,300 remarks of 60,000 umlauts (120 KB) in one row: 312 MB as texts
    // by the engine's lengths, refused by the bound on the result before any
    // is copied.
    QTest::newRow("viele spalten") << spaltenweise("bemerkung", 1300) + " from projekt where kommnr = 'K1'"
                                   << freiabfrage::grenzeMeldung();
}

void TstAbfrageGrenzen::breiteZeile()
{
    QFETCH(QString, sql);
    QFETCH(QString, meldung);
    TESTDB_FRESH_OF(s, QStringLiteral("sqlite"));
    freiabfrage::zeitlimitSetzen(60);
    auto dm = zweiProjekte(s);
    dm->Verbindung().exec("update projekt set bemerkung = ? where kommnr = 'K1'", {QString(60000, QChar(u'ä'))});
    ScriptedDialogs dlg;
    Dialog d(*dm);
    QVERIFY(spitzenspeicher::zuruecksetzen());
    const double vorher = spitzenspeicher::mb();
    d.zeigen(sql);
    const double zuwachs = spitzenspeicher::mb() - vorher;
    qInfo("peak grew by %.0f MB", zuwachs);
    QCOMPARE(dlg.texts().value(0), meldung);
    QCOMPARE(d.gezeigt, meldung.isEmpty() ? 1 : -1);
    // (What the engine holds of the row itself: 1,300 × 120 KB at most.)
    QVERIFY2(zuwachs < 250, qPrintable(QString::number(zuwachs)));
}

// The memory of a statement on the server stays bounded on both sides.
// The server measures each row before it sends it: a row past the bound
// never reaches the program, whose peak stays small, and the bound's message
// comes soon; a long row within the bound is shown. Path queries and the
// aggregates that keep a copy of every value are refused with the reason
// before anything runs; groups are made one after the other and sets
// compared sorted, so that no hash table of them grows in the server's
// memory.
void TstAbfrageGrenzen::serverSpeicher_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("meldung");  // "": the rows are shown
    QTest::addColumn<int>("zeilen");
    QTest::addColumn<int>("programm");     // the most the program's peak may grow, in MB
    QTest::addColumn<int>("server");       // the most the server's processes may hold (0: not asked)
    testdb::addEngineColumn();
    const auto ohneGrenze = [](const QString& was) {
        return was + " ist in einer freien Abfrage nicht erlaubt: " + (was.startsWith("Der") ? "er" : "sie") +
               " kann auf dem Datenbankserver Speicher ohne Grenze belegen.";
    };
    const QString grenze = freiabfrage::grenzeMeldung();
    // One value of 1 GB, as reported (the server holds it a few times
    // over), an aggregate of 300 MB; bytes whose text (hexadecimal, 120 MB)
    // passes the bound though the bytes do not.
    QTest::newRow("ein wert wie gemeldet") << "select repeat('x', 1000000000) as a" << grenze << -1 << 50 << 0 << "postgres";
    QTest::newRow("aggregat") << "select string_agg(repeat('x', 1000), '') as s from generate_series(1, 300000)" << grenze
                              << -1 << 50 << 0 << "postgres";
    QTest::newRow("bytes als text") << "select decode(repeat('00', 60000000), 'hex') as b" << grenze << -1 << 50 << 0
                                    << "postgres";
    // 20 MB of umlauts, as the client library and the program hold them.
    QTest::newRow("langer wert") << "select repeat('ä', 10000000) as a, 1 as b" << "" << 1 << 150 << 0 << "postgres";
    // As reported: one server process grew to 20 GB.
    QTest::newRow("pfad wie gemeldet") << "select count(*) from jsonb_path_query((select jsonb_agg(g) from "
                                          "generate_series(1,100000) g), '$[*] ? (@ == $[*])')"
                                       << ohneGrenze("Die Funktion „jsonb_path_query“") << -1 << 50 << 100 << "postgres";
    QTest::newRow("pfadoperator") << "select to_jsonb(array(select generate_series(1, 100000))) @? '$[*] ? (@ == $[*])' as t"
                                  << ohneGrenze("Der Operator „@?“") << -1 << 50 << 100 << "postgres";
    // 20,000 values of 100 KB: 2 GB kept before one array is made.
    QTest::newRow("array_agg") << "select array_length(array_agg(repeat('x', 100000)), 1) as n from generate_series(1, 20000)"
                               << ohneGrenze("Die Funktion „array_agg“") << -1 << 50 << 100 << "postgres";
    // The same 2 GB in 20 groups: one group of 100 MB at a time.
    QTest::newRow("gruppen") << "select length(string_agg(repeat('x', 100000), ',')) as n from generate_series(1, 20000) g "
                                "group by g % 20"
                             << "" << 20 << 50 << 500 << "postgres";
    QTest::newRow("intersect") << "select count(*) as n from (select g from generate_series(1, 3000000) g intersect "
                                  "select g from generate_series(1, 3000000) g) x"
                               << "" << 1 << 50 << 200 << "postgres";
}

void TstAbfrageGrenzen::serverSpeicher()
{
    QFETCH(QString, sql);
    QFETCH(QString, meldung);
    QFETCH(int, zeilen);
    QFETCH(int, programm);
    QFETCH(int, server);
    TESTDB_FRESH(s);
    freiabfrage::zeitlimitSetzen(60);
    auto dm = zweiProjekte(s);
    ScriptedDialogs dlg;
    Dialog d(*dm);
    QVERIFY(spitzenspeicher::zuruecksetzen());
    const double vorher = spitzenspeicher::mb();
    qint64 ms = 0;
    const double serverMb = spitzenspeicher::serverMb(s.databaseName, [&] { ms = d.zeigen(sql); });
    const double zuwachs = spitzenspeicher::mb() - vorher;
    qInfo("peak grew by %.0f MB, the server held up to %.0f MB, answered after %lld ms", zuwachs, serverMb, ms);
    QCOMPARE(dlg.texts().value(0), meldung);
    QCOMPARE(d.gezeigt, zeilen);
    QVERIFY2(zuwachs < programm + spitzenspeicher::kSanitizerMb, qPrintable(QString::number(zuwachs)));
    // (The program's own session to the database counts too.)
    QVERIFY2(serverMb > 0, "no server process of the database seen");
    if (server > 0) QVERIFY2(serverMb < server, qPrintable(QString::number(serverMb)));
    // (The server takes about 4 s to make a text of 1 GB.)
    QVERIFY2(ms < 30000, qPrintable(QString::number(ms)));
}

// berichtpdf --sql keeps its peak memory well under 1 GB: a report takes a
// bounded number of rows and values, told with the numbers, and a row past
// the bound stays on the server; within the bound the report is written,
// also when every row begins a page or a text is one long word.
void TstAbfrageGrenzen::werkzeugSpeicher_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("klasse");
    QTest::addColumn<QStringList>("optionen");
    QTest::addColumn<int>("seiten");  // 0: the bound's message
    QTest::addColumn<int>("mb");      // the most the command's peak may grow past its base
    testdb::addEngineColumn();
    // n = 1 … the given number.
    const auto zeilen = [](int anzahl) {
        return QStringLiteral("with recursive g(n) as (select 1 union all select n + 1 from g where n < %1) ").arg(anzahl);
    };
    const QString liste = "TPrintRavezuzlisteForm";
    // As reported: a million rows of the measurement list.
    QTest::newRow("sqlite wie gemeldet") << zeilen(1000000) + "select n as lfdznr, n as lfdposnr from g" << liste
                                         << QStringList() << 0 << 100 << "sqlite";
    QTest::newRow("postgres wie gemeldet") << "select g as lfdznr, g as lfdposnr from generate_series(1, 1000000) g" << liste
                                           << QStringList() << 0 << 100 << "postgres";
    // One value of 300 MB.
    QTest::newRow("postgres ein wert") << "select 1 as lfdznr, 1 as lfdposnr, repeat('x', 300000000) as text" << liste
                                       << QStringList() << 0 << 100 << "postgres";
    // A sheet on a page of its own for each row.
    QTest::newRow("sqlite seite je zeile")
        << zeilen(2000) + "select n as lfdznr, n as lfdposnr, n as lfdblattnr, n as blattnr, 'Blatt ' || n as blattbez from g"
        << "TPrintRavezuzBlattForm" << QStringList{"--vorschub"} << 2000 << 100 << "sqlite";
    // Texts of 60,000 characters without a blank, wrapped in their column.
    QTest::newRow("sqlite lange woerter")
        << zeilen(20) + "select n as lfdznr, n as lfdposnr, printf('%.*c', 60000, 'x') as text from g" << liste
        << QStringList() << 41 << 100 << "sqlite";
}

void TstAbfrageGrenzen::werkzeugSpeicher()
{
    QFETCH(QString, sql);
    QFETCH(QString, klasse);
    QFETCH(QStringList, optionen);
    QFETCH(int, seiten);
    QFETCH(int, mb);
    TESTDB_FRESH(s);
    QTemporaryDir dir;
    auto dm = zweiProjekte(s);
    const QString datei = dir.filePath("abfrage.TXT");
    QVERIFY(textDateiSchreiben(datei, {sql}, nullptr));
    const spitzenspeicher::Lauf l =
        berichtprojekt::pdfBefehlGemessen(dir.path(), klasse, "K1", QStringList{"--sql", datei} + optionen);
    qunsetenv("XDG_CONFIG_HOME");
    qInfo("ended after %lld ms with a peak of %.0f MB", l.ms, l.mb);
    const QString pdf = dir.filePath(klasse + ".pdf");
    if (seiten == 0) {
        QCOMPARE(l.ende, 1);
        QVERIFY2(l.fehler.contains("berichtpdf: " + freiabfrage::berichtGrenzeMeldung()), qPrintable(l.fehler));
        QVERIFY(!QFile::exists(pdf));
    } else {
        QVERIFY2(l.ende == 0, qPrintable(l.fehler));
        QCOMPARE(berichtprojekt::pdfSeiten(pdf), seiten);
    }
    QVERIFY2(werkzeugZuwachs(l) < mb + spitzenspeicher::kSanitizerMb, qPrintable(QString::number(werkzeugZuwachs(l))));
    QVERIFY2(l.ms < 20000, qPrintable(QString::number(l.ms)));
}

// What the engine refuses because of a bound, told in German: the bounds
// of the local engine's connection, and the server's own with its text.
void TstAbfrageGrenzen::meldungen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("meldung");
    testdb::addEngineColumn();
    QTest::newRow("sqlite wert") << "select length(printf('%.*c', 100000, 'x') || printf('%.*c', 100000, 'x')) as n"
                                 << "Ein einzelner Wert der Abfrage ist zu groß: erlaubt sind höchstens 128 KB je Wert. Die "
                                    "Abfrage wurde abgebrochen."
                                 << "sqlite";
    QTest::newRow("sqlite umfang") << spaltenweise("kommnr || lower(kommnr)", 1000) + " from projekt"
                                   << "Die Abfrage ist für eine freie Abfrage zu umfangreich; bitte sie vereinfachen oder in "
                                      "mehrere Abfragen aufteilen."
                                   << "sqlite";
    QTest::newRow("postgres text zu lang") << "select lpad('', 1100000000, 'x') as x"
                                           << "Die Abfrage überschreitet eine Grenze des Datenbankservers.\n\n"
                                              "Meldung der Datenbank: requested length too large"
                                           << "postgres";
}

void TstAbfrageGrenzen::meldungen()
{
    QFETCH(QString, sql);
    QFETCH(QString, meldung);
    TESTDB_FRESH(s);
    auto dm = zweiProjekte(s);
    ScriptedDialogs dlg;
    Dialog d(*dm);
    d.zeigen(sql);
    QCOMPARE(dlg.texts(), QStringList(meldung));
    QCOMPARE(d.gezeigt, -1);
}

// A value the local engine would build past the bound on a value, in the
// data view and through the report command: the message at once, and the
// program's (or the command's) memory stays small. printf with a width or
// precision past the bound was one step of seconds that gave NULL; the JSON
// groups collected their text without bound.
void TstAbfrageGrenzen::wertGrenze_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("werkzeug");  // through berichtpdf --sql, else the data view
    // (3,000 or 6,000 rows of 100 KB: 300 or 600 MB of text for the whole group.)
    auto zeilen = [](int n, const QString& ausdruck) {
        return QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r where i < %1) select %2 from r")
            .arg(n)
            .arg(ausdruck);
    };
    const QList<QPair<const char*, QString>> faelle = {
        {"printf wie gemeldet", "select printf('%.*c', 2147483647, 'a') as x"},
        {"zehn spalten", spaltenweise("printf('%.*c', 2147483647, 'a')", 10)},
        {"printf knapp darueber", "select printf('%.*c', 131072, 'x') is null as n"},
        {"format breite", "select format('%131072d', 1) as x"},
        {"like ueber printf", "select printf('%.*c', 2000000, 'a') like '%' || printf('%.*c', 49990, 'a') || 'b' as x"},
        {"json_group_array", zeilen(3000, "json_group_array(printf('%.*c', 100000, 'x')) as j")},
        {"json_group_object", zeilen(3000, "json_group_object(i, printf('%.*c', 100000, 'x')) as j")},
        {"json_group_array als fenster", zeilen(3000, "length(json_group_array(printf('%.*c', 100000, 'x')) over ()) as n")},
    };
    for (const auto& [name, sql] : faelle) QTest::addRow("ansicht %s", name) << sql << false;
    QTest::addRow("werkzeug printf wie gemeldet") << faelle.at(0).second << true;
    QTest::addRow("werkzeug json_group_array") << zeilen(6000, "json_group_array(printf('%.*c', 100000, 'x')) as j") << true;
}

void TstAbfrageGrenzen::wertGrenze()
{
    QFETCH(QString, sql);
    QFETCH(bool, werkzeug);
    TESTDB_FRESH_OF(s, QStringLiteral("sqlite"));
    auto dm = zweiProjekte(s);
    if (werkzeug) {
        const spitzenspeicher::Lauf l = werkzeugLauf(sql, "AUFMASS_TEST_ZEITLIMIT", kLimit);
        QCOMPARE(l.ende, 1);
        QVERIFY2(l.fehler.contains("berichtpdf: " + freiabfrage::wertMeldung()), qPrintable(l.fehler));
        QVERIFY2(l.ms < 5000, qPrintable(QString::number(l.ms)));
        QVERIFY2(werkzeugZuwachs(l) < 100 + spitzenspeicher::kSanitizerMb, qPrintable(QString::number(werkzeugZuwachs(l))));
        return;
    }
    ScriptedDialogs dlg;
    Dialog d(*dm);
    QVERIFY(spitzenspeicher::zuruecksetzen());
    const double vorher = spitzenspeicher::mb();
    const qint64 ms = d.zeigen(sql);
    const double zuwachs = spitzenspeicher::mb() - vorher;
    qInfo("answered after %lld ms, peak grew by %.0f MB", ms, zuwachs);
    QCOMPARE(dlg.texts(), QStringList(freiabfrage::wertMeldung()));
    QCOMPARE(d.gezeigt, -1);
    QVERIFY2(ms < 1500, qPrintable(QString::number(ms)));
    QVERIFY2(zuwachs < 100 + spitzenspeicher::kSanitizerMb, qPrintable(QString::number(zuwachs)));
}

// The local engine's temporary files of a statement stay within their
// bound (lowered to 16 MB here), in the data view and through the report
// command, with the German message; what the engine holds in memory for
// them stays small. (A recursive query that keeps its rows, a DISTINCT, a
// sort: 300 MB of temporary files each without the bound.)
void TstAbfrageGrenzen::zwischendateien_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("werkzeug");
    const QList<QPair<const char*, QString>> faelle = {
        {"rekursiv behalten", "with recursive r(i, t) as (select 1, 'x' union select i + 1, printf('%.*c', 100, 'x') || i "
                              "from r where i < 3000000) select count(*) as n from r"},
        {"distinct", "with recursive r(i) as (select 1 union all select i + 1 from r where i < 3000000) "
                     "select count(distinct printf('%.*c', 100, 'x') || i) as n from r"},
        {"sortiert", "with recursive r(i) as (select 1 union all select i + 1 from r where i < 3000000) "
                     "select printf('%.*c', 100, 'x') || i as t from r order by 1 desc limit 1 offset 2999990"},
    };
    for (const auto& [name, sql] : faelle) QTest::addRow("ansicht %s", name) << sql << false;
    QTest::addRow("werkzeug %s", faelle.at(0).first) << faelle.at(0).second << true;
}

void TstAbfrageGrenzen::zwischendateien()
{
    QFETCH(QString, sql);
    QFETCH(bool, werkzeug);
    TESTDB_FRESH_OF(s, QStringLiteral("sqlite"));
    constexpr qint64 kBound = 16 * 1024 * 1024;
    const QString meldung = "Die Abfrage braucht zu viel Zwischenspeicher auf diesem Rechner (mehr als 16 MB) und wurde "
                            "abgebrochen; bitte das Ergebnis mit WHERE eingrenzen.";
    freiabfrage::zeitlimitSetzen(60);
    auto dm = zweiProjekte(s);
    if (werkzeug) {
        const spitzenspeicher::Lauf l = werkzeugLauf(sql, "AUFMASS_TEST_ZWISCHENSPEICHER", kBound / 1024);
        QCOMPARE(l.ende, 1);
        QVERIFY2(l.fehler.contains("berichtpdf: " + meldung), qPrintable(l.fehler));
        QVERIFY2(werkzeugZuwachs(l) < 100 + spitzenspeicher::kSanitizerMb, qPrintable(QString::number(werkzeugZuwachs(l))));
        return;
    }
    const auto zurueck = qScopeGuard([] { freiabfrage::zwischenspeicherSetzen(1024 * 1024); });
    freiabfrage::zwischenspeicherSetzen(kBound / 1024);
    ScriptedDialogs dlg;
    Dialog d(*dm);
    QVERIFY(spitzenspeicher::zuruecksetzen());
    const double vorher = spitzenspeicher::mb();
    qint64 ms = 0;
    const qint64 dateien = spitzenspeicher::zwischendateien([&] { ms = d.zeigen(sql); });
    const double zuwachs = spitzenspeicher::mb() - vorher;
    qInfo("answered after %lld ms, temporary files held %.1f MB at most, peak grew by %.0f MB", ms,
          double(dateien) / (1024 * 1024), zuwachs);
    QCOMPARE(dlg.texts(), QStringList(meldung));
    QCOMPARE(d.gezeigt, -1);
    QVERIFY(dateien > 0);
    QVERIFY2(dateien <= kBound, qPrintable(QString::number(dateien)));
    QVERIFY2(zuwachs < 100 + spitzenspeicher::kSanitizerMb, qPrintable(QString::number(zuwachs)));
}

QTEST_MAIN(TstAbfrageGrenzen)
#include "tst_abfragegrenzen.moc"
