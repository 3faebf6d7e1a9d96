// The free statement's layers, each on its own: the check that reads the text
// as the engine does, the single prepared statement, the engine refusing
// writes, the time limit, the German refusals; and the report-to-PDF
// command's statement file, checked and read in the dialog's code page.
#include "datenmodulfixture.h"
#include "lesartvergleich.h"
#include "modellzeilen.h"
#include "scripteddialogs.h"
#include "spitzenspeicher.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/dbcheck.h"
#include "core/inidaten.h"
#include "core/leserolle.h"
#include "frame/dbbgrid.h"
#include "output/ausgabeform.h"
#include "output/datenansichtform.h"
#include "output/berichtssql.h"
#include "output/freiabfrage.h"
#include "output/textdatei.h"
#include "platform/data/ddl.h"
#include "platform/data/engine.h"
#include "platform/data/querydataset.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

using data::Engine;

std::unique_ptr<TDatenModul> mitProjekt(const data::ServerSettings& s)
{
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    const int pos = dmfixture::position(*dm, "K1", "1");
    const int ap = dmfixture::aufpos(*dm, "K1", pos, dmfixture::blatt(*dm, "K1", "1", 1), dmfixture::raum(*dm, "K1", "1"));
    dm->Verbindung().exec("update aufpos set posnr = '1', bezeichnung1 = 'Küche' where lfdnr = ?", {ap});
    dm->Verbindung().exec("insert into berech (kommnr, aufmassposnr, lfdznr, gesamt) values ('K1', ?, 1, 2.5)", {ap});
    dmfixture::oeffnen(*dm);
    return dm;
}

int projekte(TDatenModul& dm)
{
    QSqlQuery q = dm.Verbindung().exec("select count(*) from projekt");
    q.next();
    return q.value(0).toInt();
}

// The output dialog on the data module, shown on the page of the free
// statement with the messages scripted; `gezeigt` takes the rows the data
// view is opened with (-1 while it was not opened).
struct FreieAbfrage {
    explicit FreieAbfrage(TDatenModul& dm) : f(nullptr, &dm)
    {
        f.DatenAnsichtOeffnen = [this](data::DataSource* q) { gezeigt = q->dataSet()->recordCount(); };
        f.show();
        f.findChild<QListWidget*>("ListBox1")->setCurrentRow(8);
        memo = f.findChild<QPlainTextEdit*>("MemoSQL");
    }
    ScriptedDialogs dlg;
    TAusgabeForm f;
    int gezeigt = -1;
    QPlainTextEdit* memo = nullptr;
};

// A query on the data module's connection, outside the dialog.
std::unique_ptr<data::QueryDataSet> abfrage(TDatenModul& dm, const QString& sql)
{
    auto q = std::make_unique<data::QueryDataSet>();
    q->setConnection(&dm.Verbindung());
    q->setSql(sql);
    return q;
}

// The message with which the free statement's opening refused the query;
// empty when it opened.
QString verweigert(data::QueryDataSet& q)
{
    try {
        freiabfrage::lesendOeffnen(q);
    } catch (const data::DbError& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class TstFreiAbfrage : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        IniVorbelegen();
        IniDaten.DatenExport = true;
        freiabfrage::zeitlimitSetzen(60);
        freiabfrage::zwischenspeicherSetzen(1024 * 1024);
    }
    void pruefen_data();
    void pruefen();
    void katalog_data();
    void katalog();
    void gespeicherteAnweisungen();
    void einzeln_data();
    void einzeln();
    void nurLesen_data();
    void nurLesen();
    void zeitlimit_data();
    void zeitlimit();
    void werkzeug_data();
    void werkzeug();
    void grenze_data();
    void grenze();
    void rolle();
    void rolleFehlt();
    void bleibend_data();
    void bleibend();
    void mangel_data();
    void mangel();
    void allesAufEinmal_data();
    void allesAufEinmal();
    void sicherung_data();
    void sicherung();
    void alltag_data();
    void alltag();
    void lesart_data();
    void lesart();
    void halbesZeichen_data();
    void halbesZeichen();
};

// The check alone, on the text as each engine reads it.
void TstFreiAbfrage::pruefen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("meldung");  // "" passes; a text ending in "…" is a prefix
    QTest::addColumn<QStringList>("parameter");
    const int pg = int(Engine::PostgreSQL), lite = int(Engine::SQLite);
    const QString einzeln = "Es ist nur eine einzelne Abfrage (SELECT) erlaubt.";
    const QString kommentarOffen = "Die Abfrage enthält einen Kommentar /* … */, der nicht abgeschlossen ist.";
    // The refusals that name what they refuse.
    const auto funktion = [](const QString& f) {
        return QString("Die Funktion „%1“ ist in einer freien Abfrage nicht erlaubt.").arg(f);
    };
    const auto name = [](const QString& n) { return QString("Der Name „%1“ ist in einer freien Abfrage nicht erlaubt.").arg(n); };
    const auto wort = [](const QString& w) {
        return QString("Das Wort „%1“ ist in einer freien Abfrage nicht erlaubt: sie darf nur lesen.").arg(w);
    };
    const auto parameter = [](const QString& p) {
        return QString("Die Abfrage enthält Parameter (%1). Eine freie Abfrage erhält keine Werte für Parameter.").arg(p);
    };
    const auto ohneWert = [](const QString& p) {
        return QString("Die Abfrage enthält Parameter (%1), für die es keine Werte gibt. Erlaubt sind :kommnr, :von, :bis.").arg(p);
    };
    auto row = [](const char* n, const QString& sql, int e, const QString& m) { QTest::newRow(n) << sql << e << m << QStringList(); };
    // With the report command's parameters.
    auto mit = [](const char* n, const QString& sql, int e, const QString& m) {
        QTest::newRow(n) << sql << e << m << QStringList{"kommnr", "von", "bis"};
    };
    row("pg verschachtelt", "select 1 /* /* */ ' */ ; commit; delete from projekt; -- '", pg, einzeln);
    row("pg verschachtelt zu", "select 1 /* a /* b */ c */ from projekt", pg, "");
    row("pg verschachtelt offen", "select 1 /* a /* b */ c", pg, kommentarOffen);
    row("sqlite kommentar endet beim ersten", "select 1 /* /* */ ; delete from projekt /* */ */", lite, einzeln);
    row("pg dollar euro", "select $€$'$€$; commit; delete from projekt; --'", pg, einzeln);
    row("pg dollar umlaut", "select $Ä$;$Ä$ as a", pg, "");
    row("pg dollar ziffer", "select $a1$;$a1$ as a", pg, "");
    row("pg dollar im namen", "select 1 as a$$x$, 2; commit; delete from projekt; -- $x$", pg, einzeln);
    row("pg dollar offen", "select $x$abc", pg, "Die Abfrage enthält einen Text in Dollarzeichen ($x$), der nicht abgeschlossen ist.");
    row("pg dollar ende teilweise", "select $ab$ $a$ $b$ ; $ab$", pg, "");
    row("pg e-text", "select E'\\'; commit; delete from projekt; --'", pg, "");
    row("sqlite e-text", "select E'\\'; commit; delete from projekt; --'", lite, einzeln);
    row("pg backslash ohne e", "select 'x\\'; commit; delete from projekt; --'", pg, einzeln);
    row("pg e nach zahl", "select 1e'\\'; delete from projekt; --'", pg, "");
    row("pg e im namen", "select xe'\\'; delete from projekt; --'", pg, einzeln);
    row("pg u-text", "select U&'\\0027'; delete from projekt; --'", pg, einzeln);
    row("pg u-name", "select U&\"pg\\005fsleep\"(1)", pg, funktion("pg_sleep"));
    row("pg kommentar bis cr", "select 1 --x\r; delete from projekt", pg, einzeln);
    row("sqlite kommentar bis lf", "select 1 --x\r; delete from projekt", lite, "");
    row("text offen", "select 'abc", lite, "Die Abfrage enthält einen Text in Hochkommas, der nicht abgeschlossen ist.");
    row("name offen", "select \"abc", pg, "Die Abfrage enthält einen Namen in Anführungszeichen, der nicht abgeschlossen ist.");
    row("sqlite backtick", "select `x'`; delete from projekt; --'", lite, einzeln);
    row("sqlite klammer", "select [x']; delete from projekt; --']", lite, einzeln);
    row("sqlite parameter", "select @x", lite, parameter("@x"));
    row("pg parameter", "select $1", pg, parameter("$1"));
    row("semikolon am ende", "select 1; -- fertig\n/* ende */", lite, "");
    row("zwei semikolons", "select 1;;", pg, einzeln);
    row("terminate", "select pg_terminate_backend(pid) from pg_stat_activity", pg, funktion("pg_terminate_backend"));
    row("schema", "select pg_catalog.lower('a')", pg, name("pg_catalog"));
    row("fremdes schema", "select public.lower('a')", pg, funktion("public.lower"));
    row("katalog gross", "select * from PG_SHADOW", pg, name("PG_SHADOW"));
    row("katalog quoted", "select * from \"sqlite_master\"", lite, name("sqlite_master"));
    row("information_schema", "select * from information_schema.tables", pg, name("information_schema"));
    row("cte tarnung", "select 1, lo_import('x') as materialized", pg, funktion("lo_import"));
    row("cte", "with recursive z(n, \"m\") as materialized (select 1, 2) select n from z", pg, "");
    row("cte zwei", "with a as (select 1), b(x) as not materialized ((select 2)) select * from a, b", pg, "");
    row("spaltenliste", "select * from projekt p, dblink('x', 'delete from projekt') as (n int)", pg, funktion("dblink"));
    row("spaltenliste mit namen", "select * from projekt p, dblink(kommnr, bezeichn) as (n int)", pg, funktion("dblink"));
    row("cast typ", "select cast(1 as numeric(10,2)), 1::numeric(5,1)", pg, "");
    row("with delete", "with x as (delete from projekt returning *) select * from x", pg, wort("delete"));
    row("into", "select * into neu from projekt", lite, wort("into"));
    row("for share", "select * from projekt for share", pg,
        "Das Sperren von Zeilen (for share) ist in einer freien Abfrage nicht erlaubt.");
    row("text nennt alles", "select 'pg_sleep(1); delete from projekt' as a, \"lock\" from projekt", pg, "");
    row("zu lang", "select 1 " + QString(64 * 1024, u'-'), lite, "Die Abfrage ist zu lang: erlaubt sind höchstens 65536 Zeichen (64 KB).");
    row("viele kommentare", "select 1 " + QString("/*").repeated(30000), pg, kommentarOffen);
    // A text continued after a line break keeps the first part's escapes.
    row("pg fortsetzung", "select E'a'\n'\\'', pg_read_file('x') as f --'", pg, funktion("pg_read_file"));
    row("pg fortsetzung kommentar", "select E'a' -- c\n'\\'', pg_sleep(1) --'", pg, funktion("pg_sleep"));
    row("pg fortsetzung kommentarzeile", "select E'a'\n\n  -- x\n'\\'', pg_sleep(1) --'", pg, funktion("pg_sleep"));
    row("pg fortsetzung cr", "select E'a'\r'\\'', pg_sleep(1) --'", pg, funktion("pg_sleep"));
    row("pg fortsetzung u", "select U&'a'\n'\\'', pg_sleep(1) --'", pg, "");
    row("pg keine fortsetzung ohne zeilenende", "select E'a' '\\'', pg_sleep(1) --'", pg, "");
    row("pg fortsetzung offen", "select E'a'\n'\\'", pg, "Die Abfrage enthält einen Text in Hochkommas, der nicht abgeschlossen ist.");
    // Alias column lists are no calls; a call after DISTINCT ON (…) is one.
    row("pg alias spalten", "select n from (values (1), (2)) v(n), projekt p(a, b), (select 1) x(m)", pg, "");
    row("pg distinct on", "select distinct on (kommnr) pg_sleep(1) from projekt", pg, funktion("pg_sleep"));
    row("pg alltag", "select now(), to_char(now(), 'YYYY'), string_agg(kommnr, ','), row_number() over () from projekt", pg, "");
    row("sqlite alltag", "select strftime('%Y', 'now'), group_concat(kommnr), ifnull(1, 2), instr('ab', 'b') from projekt", lite, "");
    row("sqlite ohne pg-funktion", "select pg_sleep(1)", lite, funktion("pg_sleep"));
    // Every variable form of SQLite's own reading is a parameter; a tail
    // "(…)" belongs to it, also a quote inside.
    row("sqlite :1", "select :1", lite, parameter(":1"));
    row("sqlite :$", "select :$", lite, parameter(":$"));
    row("sqlite ?nnn", "select ?7", lite, parameter("?7"));
    row("sqlite ::", "select @::x, $::y, #::z", lite, parameter("@::x, $::y, #::z"));
    row("sqlite tcl", "select :1('), randomblob(5) as r, :2(')", lite, parameter(":1('), :2(')"));
    row("sqlite tcl katalog", "select @::x(') from sqlite_master where @::y(')", lite, parameter("@::x('), @::y(')"));
    row("sqlite tcl extension", "select $::a('), load_extension(1), #::b(')", lite, parameter("$::a('), #::b(')"));
    row("pg :1 kein parameter", "select :1", pg, "");
    mit("sqlite tcl mit werten", "select kommnr from projekt where kommnr = :kommnr(') or randomblob(5) or :von(')", lite,
        ohneWert(":kommnr('), :von(')"));
    mit("sqlite mit werten", "select kommnr from projekt where kommnr = :KOMMNR and :von <= :bis", lite, "");
    // A ":name" glued to the word before it is none of the program's: the
    // server would read "x$1$a$" as one name, and what followed as code.
    mit("pg angeklebt", "select kommnr as x:kommnr$a$, pg_sleep(3), current_user, (select count(*) from pg_roles), $1, "
                        "$a$ -- $a$\nfrom projekt",
        pg, ohneWert("$1"));
    mit("pg angeklebt ohne $1", "select kommnr as x:kommnr$a$, pg_sleep(3), $a$ -- $a$\nfrom projekt", pg,
        funktion("pg_sleep"));
    mit("sqlite angeklebt", "select kommnr as x:kommnr$a$ from projekt", lite, ohneWert(":kommnr$a$"));
    mit("pg dollar im parameter", "select kommnr from projekt where kommnr = :kommnr$$ and pg_sleep(1) is null -- $$", pg,
        ohneWert(":kommnr$$"));
    mit("pg mit werten", "select kommnr from projekt where kommnr = :kommnr and :von <= :bis::text", pg, "");
    // Grammar that calls nothing: the server's grouping sets and sampling
    // methods; a CUBE (…) the server reads as a call is one.
    const QString cube = funktion("cube");
    row("pg rollup", "select kommnr, count(*) from projekt group by rollup (kommnr)", pg, "");
    row("pg grouping sets", "select kommnr, grouping(kommnr, lock) from projekt group by grouping sets ((kommnr), "
                            "cube (lock), rollup (kommnr, lock), ())", pg, "");
    row("pg group by distinct", "select count(*) from projekt group by distinct kommnr, rollup (lock), cube (kommnr)", pg, "");
    row("pg cube in rollup", "select 1 from projekt group by rollup (kommnr, cube(1))", pg, cube);
    row("pg cube geklammert", "select 1 from projekt group by kommnr, (cube(1))", pg, cube);
    row("pg cube nach union", "select kommnr, 'a' from projekt group by kommnr union all select 'b', cube(1)::text", pg, cube);
    row("pg cube nach order by", "select kommnr from projekt group by kommnr order by kommnr, cube(1)", pg, cube);
    row("pg tablesample", "select * from projekt tablesample system (50) repeatable (7)", pg, "");
    row("pg tablesample bernoulli", "select * from projekt p tablesample bernoulli (10), blatt b", pg, "");
    row("pg tablesample andere", "select * from projekt tablesample system_time (1000)", pg, funktion("system_time"));
    row("pg repeatable allein", "select repeatable(1)", pg, funktion("repeatable"));
    row("pg zeit mit genauigkeit", "select current_timestamp(0), localtimestamp(3), coalesce(null, 1), greatest(1, 2)", pg, "");
    row("sqlite rollup ist aufruf", "select kommnr from projekt group by rollup (kommnr)", lite, funktion("rollup"));
    // Everyday reads of every family.
    row("pg familien", "select overlay(kommnr placing 'X' from 1 for 1), regexp_replace(kommnr, '[0-9]', '#', 'g'), "
                       "jsonb_build_object('k', kommnr), unnest(array[1, 2]), string_agg(kommnr, ',') over (), "
                       "date_trunc('month', now()), random() from projekt, rows from (unnest(array[1]), "
                       "generate_series(1, 2)) as r(a, b), jsonb_each_text('{}') j", pg, "");
    row("sqlite familien", "select json_extract(p.bezeichn, '$.a'), j.value, t.fullkey, json_group_array(p.kommnr), "
                           "unixepoch('now'), quote(p.kommnr), pi() from projekt p, json_each(p.bezeichn) j, "
                           "json_tree('{}') as t", lite, "");
    // Functions that reach beyond the statement stay refused.
    const QList<QPair<int, QStringList>> verboten = {
        {pg, {"pg_read_file", "pg_read_binary_file", "pg_ls_dir", "pg_stat_file", "lo_import", "lo_export", "lo_get",
              "pg_sleep", "pg_sleep_for", "set_config", "current_setting", "pg_advisory_lock", "pg_try_advisory_xact_lock",
              "dblink", "dblink_exec", "pg_terminate_backend", "pg_cancel_backend", "pg_stat_reset", "pg_stat_reset_shared",
              "pg_reload_conf", "pg_switch_wal", "pg_current_wal_lsn", "pg_logical_emit_message",
              "pg_create_logical_replication_slot", "pg_notify", "txid_current", "nextval", "setseed", "query_to_xml",
              "version", "pg_backend_pid", "gen_random_uuid"}},
        {lite, {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer", "sqlite_version",
                "sqlite_compileoption_get", "sqlite_log", "changes", "last_insert_rowid", "total_changes", "randomblob",
                "zeroblob", "string_agg"}},
    };
    for (const auto& [e, namen] : verboten)
        for (const QString& f : namen)
            QTest::addRow("%s verboten %s", e == pg ? "pg" : "sqlite", qPrintable(f))
                << QString("select %1('x') from projekt").arg(f) << e << funktion(f) << QStringList();
    // What keeps the server's memory growing without bound, refused with
    // the reason: path queries (also as the operators @? and @@, however
    // written next to others) and the aggregates that keep every value.
    for (const QString& f : freiabfrage::ohneSpeichergrenze())
        QTest::addRow("pg ohne grenze %s", qPrintable(f))
            << QString("select %1('[1]', '$') from projekt").arg(f) << pg
            << QString("Die Funktion „%1“ ist in einer freien Abfrage nicht erlaubt: sie kann auf dem Datenbankserver "
                       "Speicher ohne Grenze belegen.").arg(f)
            << QStringList();
    const auto operatorOhneGrenze = [](const char* op) {
        return QString("Der Operator „%1“ ist in einer freien Abfrage nicht erlaubt: er kann auf dem Datenbankserver "
                       "Speicher ohne Grenze belegen.").arg(op);
    };
    row("pg pfadoperator", "select '[1]'::jsonb @? '$[*] ? (@ == $[*])' as t", pg, operatorOhneGrenze("@?"));
    row("pg pfadoperator ohne blanks", "select kommnr from projekt where '[1]'::jsonb@@'$[0] == 1'", pg, operatorOhneGrenze("@@"));
    row("pg pfadoperator lang", "select 1 from projekt where '[1]'::jsonb @@@ '1'", pg, operatorOhneGrenze("@@@"));
    row("pg pfadoperator nach operator", "select 1 from projekt where 1 =@@ 2", pg, operatorOhneGrenze("=@@"));
    row("pg zwei operatoren", "select @ -5, '{\"a\": 1}'::jsonb ? 'a', '{\"a\": 1}'::jsonb @> '{}', @/**/-1 as x", pg, "");
    row("pg operator im text", "select '@?' as a, \"@@\" from projekt", pg, "");
    row("pg operator geschrieben", "select 1 operator(pg_catalog.@?) 2", pg, operatorOhneGrenze("@?"));
    row("sqlite array_agg", "select array_agg(kommnr) from projekt", lite, funktion("array_agg"));
    row("sqlite tabellenfunktion des katalogs", "select * from pragma_function_list", lite, name("pragma_function_list"));
    row("sqlite anweisungen", "select sql from sqlite_stmt", lite, name("sqlite_stmt"));
    // A tag almost repeated: the search for its end stays linear.
    const QString tag = "$" + QString(20000, u'a') + "$";
    row("langer tag", "select " + tag + QString(20000, u'a') + "b" + tag, pg, "");
}

void TstFreiAbfrage::pruefen()
{
    QFETCH(QString, sql);
    QFETCH(int, engine);
    QFETCH(QString, meldung);
    QFETCH(QStringList, parameter);
    QCOMPARE(freiabfrage::pruefen(sql, Engine(engine), parameter), meldung);
}

// The list of functions against the engine itself: every function of it is
// one of the engine's (PostgreSQL 15: pg_catalog; SQLite 3.40: its functions
// and table-valued modules), once, and on the server none is volatile but
// the ones reviewed beside the list.
void TstFreiAbfrage::katalog_data() { testdb::addEngineRows(); }

void TstFreiAbfrage::katalog()
{
    TESTDB_FRESH(s);
    data::Connection c(s);
    c.open();
    const QStringList& liste = freiabfrage::erlaubteFunktionen(s.engine());
    QCOMPARE(QSet<QString>(liste.begin(), liste.end()).size(), liste.size());
    const bool pg = s.engine() == Engine::PostgreSQL;
    QSqlQuery q = c.exec(pg ? "select p.proname, bool_or(p.provolatile = 'v') from pg_proc p join pg_namespace n on "
                              "n.oid = p.pronamespace where n.nspname = 'pg_catalog' group by p.proname"
                            : "select name, 0 from pragma_function_list union select name, 0 from pragma_module_list");
    QHash<QString, bool> katalog;  // name: volatile
    while (q.next()) katalog.insert(q.value(0).toString(), q.value(1).toBool());
    QVERIFY(katalog.size() > 100);
    const QStringList geprueft = pg ? QStringList{"random", "clock_timestamp"} : QStringList();
    QStringList fehlt, fluechtig;
    for (const QString& f : liste) {
        if (!katalog.contains(f)) fehlt << f;
        else if (katalog.value(f) && !geprueft.contains(f)) fluechtig << f;
    }
    QVERIFY2(fehlt.isEmpty(), qPrintable("not in the catalogue: " + fehlt.join(", ")));
    QVERIFY2(fluechtig.isEmpty(), qPrintable("volatile, not reviewed: " + fluechtig.join(", ")));
    for (const QString& f : geprueft) QVERIFY2(katalog.value(f) && liste.contains(f), qPrintable(f));
}

// Every statement the dialog composes, saved and given to the PDF command,
// passes the check with its parameters on both engines.
void TstFreiAbfrage::gespeicherteAnweisungen()
{
    const QStringList parameter{"kommnr", "von", "bis"};
    for (int a = AusgabeOptionen::Aufmassliste; a < AusgabeOptionen::SqlAbfrage; ++a)
        for (int bits = 0; bits < 32; ++bits)
            for (int sort = 0; sort < 3; ++sort) {
                AusgabeOptionen o;
                o.ausgabe = AusgabeOptionen::Ausgabe(a);
                o.sortierung = AusgabeOptionen::Sortierung(sort);
                o.CheckBoxBlatt = bits & 1;
                o.CheckBoxRaum = bits & 2;
                o.CheckBoxAuchAngebot = bits & 4;
                o.CheckBoxBlattRaum = bits & 8;
                o.CheckBoxMitDaten = bits & 16;
                o.CheckBoxAllePos = !o.CheckBoxBlattRaum;
                const QString sql = berichtssql::zusammensetzen(o);
                for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
                    QVERIFY2(freiabfrage::pruefen(sql, e, parameter).isEmpty(), qPrintable(sql));
            }
}

// One prepared statement, without the check: the engine itself refuses a
// second command, and nothing of it runs.
void TstFreiAbfrage::einzeln_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("laeuft");
    testdb::addEngineColumn();
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s zweiter befehl", e) << "select 1; delete from projekt" << false << QString(e);
        QTest::addRow("%s nach kommentar", e) << "select 1; /* x */ delete from projekt; -- y" << false << QString(e);
        QTest::addRow("%s commit", e) << "select 1; commit; delete from projekt" << false << QString(e);
        QTest::addRow("%s nur kommentar danach", e) << "select kommnr from projekt; -- fertig" << true << QString(e);
    }
}

void TstFreiAbfrage::einzeln()
{
    QFETCH(QString, sql);
    QFETCH(bool, laeuft);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    auto q = abfrage(*dm, sql);
    q->setSingleStatement(true);
    bool gelaufen = true;
    try {
        q->open();
    } catch (const data::DbError& e) {
        gelaufen = false;
        if (laeuft) qWarning("%s", qPrintable(e.message()));
    }
    QCOMPARE(gelaufen, laeuft);
    QCOMPARE(projekte(*dm), 1);
}

// The engine refuses writes on its own (without the check), and every
// refusal of the engine reaches the user in German with its text below.
void TstFreiAbfrage::nurLesen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("satz");
    testdb::addEngineColumn();
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s delete", e) << "delete from projekt"
                                      << "Die Abfrage wollte Daten ändern. Eine freie Abfrage darf nur lesen." << QString(e);
        QTest::addRow("%s syntax", e) << "select from where" << "Die Abfrage enthält einen Syntaxfehler." << QString(e);
        // A parameter form of the engine's own, with no value for it.
        QTest::addRow("%s parameter", e) << "select :1"
                                         << (QString(e) == "sqlite" ? "Die Abfrage konnte nicht ausgeführt werden."
                                                                    : "Die Abfrage enthält einen Syntaxfehler.")
                                         << QString(e);
        QTest::addRow("%s tabelle fehlt", e)
            << "select * from gibtsnicht"
            << "Die Abfrage nennt eine Tabelle, Spalte oder Funktion, die es nicht gibt oder die so nicht passt." << QString(e);
    }
    // The local engine sets up any table-valued function it is asked for;
    // only JSON's may be read.
    auto liest = [](const char* t) {
        return QString("Die Abfrage liest „%1“; eine freie Abfrage darf nur die Tabellen des Programms lesen.").arg(t);
    };
    QTest::addRow("sqlite tabellenfunktion des katalogs") << "select name from pragma_function_list"
                                                          << liest("pragma_function_list") << "sqlite";
    QTest::addRow("sqlite anweisungen") << "select j.value, s.sql from json_each('[1]') j, sqlite_stmt s" << liest("sqlite_stmt")
                                        << "sqlite";
    QTest::addRow("sqlite zeilennummer des katalogs") << "select rowid from sqlite_master" << liest("sqlite_master") << "sqlite";
    QTest::addRow("sqlite dbstat") << "select count(*) from json_tree('[1]'), dbstat" << liest("dbstat") << "sqlite";
}

void TstFreiAbfrage::nurLesen()
{
    QFETCH(QString, sql);
    QFETCH(QString, satz);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    auto q = abfrage(*dm, sql);
    try {
        freiabfrage::lesendOeffnen(*q);
        QFAIL("the engine ran it");
    } catch (const data::DbError& e) {
        QVERIFY2(e.message().startsWith(satz + "\n\nMeldung der Datenbank: "), qPrintable(e.message()));
        QVERIFY(e.message().size() > satz.size() + 26);
    }
    QCOMPARE(projekte(*dm), 1);
    QVERIFY(!dm->Verbindung().inTransaction());
    QVERIFY(!q->singleStatement());
    dm->Verbindung().exec("insert into projekt (kommnr) values ('K2')");
}

// A statement that runs too long ends with the message naming the limit in
// force, through the dialog; the program keeps working.
void TstFreiAbfrage::zeitlimit_data() { testdb::addEngineRows(); }

void TstFreiAbfrage::zeitlimit()
{
    QCOMPARE(freiabfrage::zeitlimitMeldung(), QString("Die Abfrage wurde nach 60 Sekunden abgebrochen."));
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    freiabfrage::zeitlimitSetzen(1);
    FreieAbfrage seite(*dm);
    auto& [dlg, f, gezeigt, memo] = seite;
    memo->setPlainText("with recursive z(n) as (select 1 union all select n + 1 from z where n < 2000000000) "
                       "select count(*) from z");
    QElapsedTimer uhr;
    uhr.start();
    f.findChild<QPushButton*>("SpeedButtonDaten")->click();
    QVERIFY2(uhr.elapsed() < 30000, "the limit did not end it");
    QCOMPARE(gezeigt, -1);
    QCOMPARE(dlg.texts(), QStringList("Die Abfrage wurde nach 1 Sekunde abgebrochen."));
    QVERIFY(!dm->Verbindung().inTransaction());
    memo->setPlainText("select kommnr from projekt");
    f.findChild<QPushButton*>("SpeedButtonDaten")->click();
    QCOMPARE(gezeigt, 1);
    dm->Verbindung().exec("insert into projekt (kommnr) values ('K2')");
}

// berichtpdf --sql reads the file in the dialog's code page and runs it with
// the free statement's checks, only reading.
void TstFreiAbfrage::werkzeug_data()
{
    QTest::addColumn<QString>("zusatz");  // inserted before "order by"; one beginning with "select" is the whole file
    QTest::addColumn<int>("ende");        // exit code
    QTest::addColumn<QString>("ausgabe");  // in the PDF's text, or on stderr
    QTest::addColumn<bool>("utf8");         // the file in UTF-8 with its byte order mark
    testdb::addEngineColumn();
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s umlaut", e) << " and (a.bezeichnung1 = 'Küche') " << 0 << "Küche" << false << QString(e);
        QTest::addRow("%s utf8 mit bom", e) << " and (a.bezeichnung1 = 'Küche') " << 0 << "Küche" << true << QString(e);
        QTest::addRow("%s doppelpunkt im kommentar", e) << " /* :posnr */ and (a.bezeichnung1 = 'Küche') -- :x\n" << 0
                                                        << "Küche" << false << QString(e);
        QTest::addRow("%s fortsetzung", e) << " and (E'a'\n'\\'' is not null or pg_read_file('/etc/hostname') is not null) "
                                           << 1
                                           << (QString(e) == "sqlite"
                                                   ? "Die Abfrage enthält einen Text in Hochkommas, der nicht abgeschlossen ist."
                                                   : "Die Funktion „pg_read_file“ ist in einer freien Abfrage nicht erlaubt.")
                                           << true << QString(e);
        // (SQLite ends the comment at the first "*/": a text, then an error.)
        QTest::addRow("%s zweiter befehl", e) << " /* /* */ ' */ ; commit; delete from projekt; -- ' " << 1
                                              << (QString(e) == "sqlite" ? "Die Abfrage enthält einen Syntaxfehler."
                                                                         : "Es ist nur eine einzelne Abfrage (SELECT) erlaubt.")
                                              << false << QString(e);
        QTest::addRow("%s funktion", e) << " and (pg_advisory_lock(4711) is not null) " << 1
                                        << "Die Funktion „pg_advisory_lock“ ist in einer freien Abfrage nicht erlaubt."
                                        << false << QString(e);
        // A ":name" glued to a word is no parameter: the server would read
        // "x$1$a$" as one name, the dollar text after it as code, and "$1"
        // as the project number (the whole statement file).
        const bool lite = QString(e) == "sqlite";
        QTest::addRow("%s angeklebter parameter", e)
            << "select kommnr as x:kommnr$a$, pg_sleep(3), current_user, (select count(*) from pg_roles), $1, $a$ -- $a$\n"
               "from projekt"
            << 1
            << (lite ? "Die Abfrage enthält Parameter (:kommnr$a$, $1, $a$), für die es keine Werte gibt."
                     : "Die Abfrage enthält Parameter ($1), für die es keine Werte gibt.")
            << false << QString(e);
        // SQLite reads a tail "(…)" as part of the parameter, a quote too.
        QTest::addRow("%s variable mit klammer", e)
            << " and (a.posnr = :kommnr(') or randomblob(5) is null or a.posnr = :von(')) " << 1
            << (lite ? "Die Abfrage enthält Parameter (:kommnr('), :von(')), für die es keine Werte gibt."
                     : "Die Abfrage enthält einen Syntaxfehler.")
            << false << QString(e);
        QTest::addRow("%s fremder parameter", e) << " and (a.posnr = :posnr) " << 1
                                                 << "Die Abfrage enthält Parameter (:posnr), für die es keine Werte gibt."
                                                 << false << QString(e);
        // A half of a UTF-16 pair written as UTF-8 (U+FFFE marks where): the
        // file's reading gives the replacement character, which the check
        // and the engine both read as a name's or a comment's character.
        const QString halb(QChar(0xFFFE));
        QTest::addRow("%s halbes zeichen im kommentar", e) << " and (a.bezeichnung1 = 'Küche') /* " + halb + "*/ " << 0
                                                           << "Küche" << true << QString(e);
        QTest::addRow("%s halbes zeichen im namen", e)
            << (lite ? "select kommnr" + halb + " from projekt"
                     : "select '{\"\": 1}'::jsonb" + halb + "pg_sleep(0)::text as x from projekt")
            << 1 << "Die Abfrage nennt eine Tabelle, Spalte oder Funktion, die es nicht gibt oder die so nicht passt." << true
            << QString(e);
    }
}

void TstFreiAbfrage::werkzeug()
{
    QFETCH(QString, zusatz);
    QFETCH(int, ende);
    QFETCH(QString, ausgabe);
    QFETCH(bool, utf8);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("poppler-utils missing");
    TESTDB_FRESH(s);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("cfg")));
    QDir().mkpath(dir.filePath("cfg/Rovidoz"));
    auto dm = mitProjekt(s);
    QVERIFY(IniSchreiben());
    qunsetenv("XDG_CONFIG_HOME");
    AusgabeOptionen o;
    berichtssql::zusammensetzen(o);
    const berichtssql::Teile& t = berichtssql::teile();
    const QString sql = zusatz.startsWith("select ")
                            ? zusatz
                            : " select " + t.select + " from " + t.tabellen + "\nwhere " + t.bedingung + zusatz + "\norder by " + t.sortierung;
    const QString datei = dir.filePath("abfrage.TXT");
    if (utf8) {
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + sql.toUtf8().replace("\xEF\xBF\xBE", "\xED\xA0\x80"));
    } else {
        QVERIFY(textDateiSchreiben(datei, sql.split('\n'), nullptr));
    }
    const QString pdf = dir.filePath("liste.pdf");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("cfg"));
    p.setProcessEnvironment(env);
    p.start(BERICHTPDF, {"TPrintRavezuzlisteForm", "K1", pdf, "--sql", datei});
    QVERIFY(p.waitForFinished(60000));
    const QString fehler = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == ende, qPrintable(fehler));
    if (ende == 0) {
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(ausgabe));
    } else {
        QVERIFY2(fehler.contains(ausgabe), qPrintable(fehler));
        QVERIFY(!QFile::exists(pdf));
    }
    QCOMPARE(projekte(*dm), 1);
    if (s.engine() == Engine::PostgreSQL) {
        // Of this database: a program starting on another database of the
        // server holds its own while it sets its tables up.
        QSqlQuery q = dm->Verbindung().exec("select count(*) from pg_locks where locktype = 'advisory' and database = "
                                            "(select oid from pg_database where datname = current_database())");
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
    }
}

// A result past the bound ends with the message naming it, the program's
// memory stays well under 1 GB, and the next statement runs.
void TstFreiAbfrage::grenze_data() { testdb::addEngineRows(); }

void TstFreiAbfrage::grenze()
{
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    FreieAbfrage seite(*dm);
    auto& [dlg, f, gezeigt, memo] = seite;
    const double vorher = spitzenspeicher::mb();
    for (const QString& sql :
         {// Rows of about 10 MB each (on the local engine 100 KB, its bound on
          // a value), and twelve million small ones.
          QString(s.engine() == Engine::PostgreSQL ? "with recursive z(n) as (select 1 union all select n + 1 from z where n < 100) "
                                                     "select n, lpad('x', 10000000, 'x') from z"
                                                   : "with recursive z(n) as (select 1 union all select n + 1 from z where n < 3000) "
                                                     "select n, printf('%.*c', 100000, 'x') from z"),
          QString("with recursive z(n) as (select 1 union all select n + 1 from z where n < 12000000) select n, 'Küche' from z")}) {
        memo->setPlainText(sql);
        f.findChild<QPushButton*>("SpeedButtonDaten")->click();
        QCOMPARE(gezeigt, -1);
        QCOMPARE(dlg.texts().value(0).section("\n", 0, 0), freiabfrage::grenzeMeldung());
        dlg.clear();
    }
    const double zuwachs = spitzenspeicher::mb() - vorher;
    qInfo("peak grew by %.0f MB", zuwachs);
    QVERIFY2(zuwachs < 700, qPrintable(QString::number(zuwachs)));
    QVERIFY(!dm->Verbindung().inTransaction());
    memo->setPlainText("select kommnr from projekt");
    f.findChild<QPushButton*>("SpeedButtonDaten")->click();
    QCOMPARE(gezeigt, 1);
    QCOMPARE(freiabfrage::grenzeMeldung(),
             QString("Das Ergebnis der Abfrage ist zu groß: erlaubt sind höchstens 1.000.000 Zeilen und 200 MB. Die Abfrage "
                     "wurde abgebrochen; bitte das Ergebnis mit WHERE oder LIMIT eingrenzen."));
}

namespace {
QStringList zeile(data::Connection& c, const QString& sql, const QVariantList& werte = {})
{
    QSqlQuery q = c.exec(sql, werte);
    QStringList out;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
    return out;
}
}  // namespace

// The reading role: made with a new database, with no right beyond reading;
// made again at start-up where it went missing; tied to its database.
#define POSTGRES_FRESH(s)                                                              \
    QString s##_warum;                                                                 \
    bool s##_skip = false;                                                             \
    const auto s##_opt = testdb::freshDatabase("postgres", &s##_warum, &s##_skip);     \
    if (!s##_opt && s##_skip) QSKIP(qPrintable(s##_warum));                            \
    if (!s##_opt) QFAIL(qPrintable(s##_warum));                                        \
    const data::ServerSettings s = *s##_opt

void TstFreiAbfrage::rolle()
{
    POSTGRES_FRESH(s);
    auto dm = mitProjekt(s);
    data::Connection& c = dm->Verbindung();
    const QString name = leserolle::name(s.databaseName);
    QCOMPARE(name, "aufmass_lesen_" + s.databaseName);
    QCOMPARE(zeile(c, "select rolcanlogin, rolsuper, rolcreaterole, rolcreatedb, rolreplication, rolbypassrls, "
                      "(select count(*) from pg_auth_members where member = r.oid), "
                      "has_function_privilege(r.oid, 'pg_catalog.set_config(text,text,boolean)', 'EXECUTE'), "
                      "has_table_privilege(r.oid, 'public.projekt', 'SELECT'), "
                      "has_table_privilege(r.oid, 'public.projekt', 'UPDATE') from pg_roles r where rolname = ?",
                   {name}),
             QStringList({"false", "false", "false", "false", "false", "false", "0", "false", "true", "false"}));
    QCOMPARE(leserolle::mangel(c), QString());
    // A second start sets nothing up again.
    QStringList gesagt;
    leserolle::einrichten(c, [&](const QString& sql) { gesagt << sql; });
    QCOMPARE(gesagt, QStringList());

    // Gone, it comes back at start-up; a table made later is readable too.
    c.exec("create table spaeter (a integer)");
    c.exec("drop owned by \"" + name + "\"");
    c.exec("drop role \"" + name + "\"");
    QVERIFY(leserolle::mangel(c).contains("die Rolle „" + name + "“, unter der sie nur lesen darf, fehlt"));
    DBCheck(c, s.databaseName);
    QCOMPARE(leserolle::mangel(c), QString());
    QCOMPARE(zeile(c, "select has_table_privilege(?, 'public.spaeter', 'SELECT')", {name}), QStringList("true"));

    // Another database on the server has a role of its own.
    QString warum;
    bool skip = false;
    const auto andere = testdb::freshDatabase("postgres", &warum, &skip);
    QVERIFY2(andere, qPrintable(warum));
    auto dm2 = dmfixture::erzeugen(*andere);
    QVERIFY(leserolle::name(andere->databaseName) != name);
    QCOMPARE(zeile(c, "select has_table_privilege(?, 'public.projekt', 'SELECT')", {leserolle::name(andere->databaseName)}),
             QStringList("false"));
}

// Where the role is missing and the login may not make it, the free
// statement is refused with what an administrator must do; it never runs
// with the login's rights.
void TstFreiAbfrage::rolleFehlt()
{
    POSTGRES_FRESH(s);
    auto dm = mitProjekt(s);
    data::Connection& c = dm->Verbindung();
    const QString name = leserolle::name(s.databaseName);
    const QString login = "schwach_" + s.databaseName.toLower();
    c.exec("drop owned by \"" + name + "\"");
    c.exec("drop role \"" + name + "\"");
    c.exec("create role \"" + login + "\" login password 'schwach'");
    c.exec("grant select on all tables in schema public to \"" + login + "\"");
    data::ServerSettings schwach = s;
    schwach.user = login;
    schwach.password = "schwach";
    data::Connection w(schwach);
    w.open();
    leserolle::einrichten(w);  // as at start-up: may not create roles, leaves it
    QCOMPARE(zeile(c, "select count(*) from pg_roles where rolname = ?", {name}), QStringList("0"));
    auto q = abfrage(*dm, "select kommnr from projekt");
    q->setConnection(&w);
    try {
        freiabfrage::lesendOeffnen(*q);
        QFAIL("ran without the role");
    } catch (const data::DbError& e) {
        QVERIFY2(e.message().startsWith("Die freie Abfrage ist auf diesem Server nicht freigegeben: die Rolle „" + name +
                                        "“, unter der sie nur lesen darf, fehlt. Ein Administrator muss"),
                 qPrintable(e.message()));
        QVERIFY(e.message().contains("GRANT \"" + name + "\" TO \"" + login + "\";"));
    }
    QVERIFY(!q->isActive());
    w.close();
    c.exec("drop owned by \"" + login + "\"");
    c.exec("drop role \"" + login + "\"");
}

namespace {
QString wert(data::Connection& c, const QString& sql, const QVariantList& werte = {})
{
    return zeile(c, sql, werte).value(0);
}

// The bytes of the server's WAL, or of the temporary files the program's
// database has written; what the program's session has counted is sent
// first, so that the figure holds all of it.
qint64 serverZaehler(data::Connection& programm, data::Connection& zweite, const QString& was)
{
    if (was == "wal") return wert(zweite, "select pg_current_wal_lsn() - '0/0'::pg_lsn").toLongLong();
    programm.exec("select pg_stat_force_next_flush()");
    programm.exec("select 1");
    zweite.exec("select pg_stat_clear_snapshot()");
    return wert(zweite, "select temp_bytes from pg_stat_database where datname = current_database()").toLongLong();
}
}  // namespace

// Without the check, straight to the engine: nothing the statement does
// outlives its transaction. No WAL message is written (the rollback would not
// take it back), the temporary files stop at the bound with the German
// message, and the session's random numbers keep their seed.
void TstFreiAbfrage::bleibend_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("messung");  // "wal", "temp", "seed"
    QTest::addColumn<QString>("meldung");  // the start of the refusal
    const QString recht = "Für diese Abfrage fehlt die Berechtigung in der Datenbank.";
    const QString zuViel = "Die Abfrage braucht zu viel Zwischenspeicher auf dem Server (mehr als 1 MB) und wurde abgebrochen; "
                           "bitte das Ergebnis mit WHERE eingrenzen.";
    QTest::newRow("wal text") << "select pg_logical_emit_message(false, 'Küche', repeat('ß', 32000000)) as m" << "wal" << recht;
    QTest::newRow("wal bytea") << "select pg_logical_emit_message(false, 'x', convert_to(repeat('x', 64000000), 'UTF8')) as m"
                               << "wal" << recht;
    QTest::newRow("wal im text") << "select query_to_xml('select pg_logical_emit_message(false, ''x'', repeat(''x'', 64000000))', "
                                    "true, true, '') as m"
                                 << "wal" << recht;
    QTest::newRow("seed") << "select setseed(0.5) as s" << "seed" << recht;
    QTest::newRow("seed im text") << "select query_to_xml('select setseed(0.5)', true, true, '') as s" << "seed" << recht;
    // A sort of about 40 MB, with a bound of 1 MB.
    QTest::newRow("sortieren") << "select count(*) from (select n, md5(n::text) || 'Küche' as m from generate_series(1, 400000) n "
                                  "order by 2 desc offset 1) x"
                               << "temp" << zuViel;
    QTest::newRow("kreuzprodukt") << "select count(distinct a.kommnr || b.n::text || md5(b.n::text)) from projekt a, "
                                     "generate_series(1, 400000) b(n)"
                                  << "temp" << zuViel;
}

void TstFreiAbfrage::bleibend()
{
    QFETCH(QString, sql);
    QFETCH(QString, messung);
    QFETCH(QString, meldung);
    QCOMPARE(freiabfrage::zwischenspeicherMeldung(),
             QString("Die Abfrage braucht zu viel Zwischenspeicher auf dem Server (mehr als 1 GB) und wurde abgebrochen; "
                     "bitte das Ergebnis mit WHERE eingrenzen."));
    POSTGRES_FRESH(s);
    auto dm = mitProjekt(s);
    data::Connection& c = dm->Verbindung();
    freiabfrage::zwischenspeicherSetzen(1024);
    data::Connection zweite(s);
    zweite.open();
    const qint64 vorher = messung == "seed" ? 0 : serverZaehler(c, zweite, messung);
    auto q = abfrage(*dm, sql);
    const QString gesagt = verweigert(*q);
    q->close();
    QVERIFY(!c.inTransaction());
    if (messung == "seed") {
        // The numbers after setseed(0.5), drawn in a session of their own.
        zweite.exec("select setseed(0.5)");
        const QString gesaet = "select random()::text || ' ' || random()::text || ' ' || random()::text";
        QVERIFY(wert(zweite, gesaet) != wert(c, gesaet));
    } else {
        const qint64 zuwachs = serverZaehler(c, zweite, messung) - vorher;
        qInfo("%s grew by %lld bytes", qPrintable(messung), zuwachs);
        // (Other tests write to the same server's WAL meanwhile.)
        QVERIFY2(zuwachs < (messung == "wal" ? 32 : 4) * 1024 * 1024, qPrintable(QString::number(zuwachs)));
    }
    QVERIFY2(gesagt.startsWith(meldung), qPrintable(gesagt));
    // The session goes on as before: its own bound, its own role.
    QCOMPARE(zeile(c, "select current_setting('temp_file_limit'), current_user = session_user"),
             QStringList({wert(zweite, "select current_setting('temp_file_limit')"), "true"}));
    QCOMPARE(leserolle::mangel(c), QString());
}

// The role check refuses where the server lets the role do more than read or
// lets the statement leave something behind, naming the SQL an
// administrator must run; the start-up of a login that may mends what it can.
void TstFreiAbfrage::mangel_data()
{
    QTest::addColumn<QString>("stoerung");  // @R@ the role, @L@ a login that may not create roles
    QTest::addColumn<QString>("teil");      // in the refusal ("" none)
    QTest::addColumn<QString>("abhilfe");   // what the administrator runs, "" the start-up mends it
    QTest::addRow("setseed") << "grant execute on function setseed(double precision) to public"
                             << "darf Funktionen aufrufen, deren Wirkung über die Abfrage hinaus bleibt (setseed(double precision))"
                                ". Ein Administrator muss das abstellen:\nREVOKE EXECUTE ON FUNCTION pg_catalog.setseed(double "
                                "precision) FROM PUBLIC;"
                             << "";
    QTest::addRow("wal text") << "grant execute on function pg_logical_emit_message(boolean, text, text) to public"
                              << "(pg_logical_emit_message(boolean, text, text)). Ein Administrator muss das abstellen:\nREVOKE "
                                 "EXECUTE ON FUNCTION pg_catalog.pg_logical_emit_message(boolean, text, text) FROM PUBLIC;"
                              << "";
    QTest::addRow("wal bytea") << "grant execute on function pg_logical_emit_message(boolean, text, bytea) to public"
                               << "REVOKE EXECUTE ON FUNCTION pg_catalog.pg_logical_emit_message(boolean, text, bytea) FROM PUBLIC;"
                               << "";
    QTest::addRow("sicherung") << "revoke execute on function set_config(text, text, boolean) from pg_database_owner" << ""
                               << "";
    QTest::addRow("lesen alle daten") << "grant pg_read_all_data to @R@"
                                      << "darf mehr als lesen (Mitglied in pg_read_all_data)" << "revoke pg_read_all_data from @R@";
    QTest::addRow("anmeldung ohne grenze") << "grant @R@ to @L@" << "die Anmeldung „@l@“ darf den Zwischenspeicher der Abfrage "
                                                                    "auf dem Server nicht begrenzen (temp_file_limit). Ein "
                                                                    "Administrator muss es ihr erlauben:\nGRANT SET ON "
                                                                    "PARAMETER temp_file_limit TO @L@;"
                                           << "grant set on parameter temp_file_limit to @L@";
}

void TstFreiAbfrage::mangel()
{
    QFETCH(QString, stoerung);
    QFETCH(QString, teil);
    QFETCH(QString, abhilfe);
    POSTGRES_FRESH(s);
    auto dm = mitProjekt(s);
    data::Connection& c = dm->Verbindung();
    const QString rolle = "\"" + leserolle::name(s.databaseName) + "\"";
    // Set up with the database: nothing beyond reading, and backups may
    // call set_config.
    const QString funktionen = "select has_function_privilege(r, 'setseed(double precision)', 'EXECUTE'), "
                               "has_function_privilege(r, 'pg_logical_emit_message(boolean, text, text)', 'EXECUTE'), "
                               "has_function_privilege(r, 'pg_logical_emit_message(boolean, text, bytea)', 'EXECUTE'), "
                               "has_function_privilege('pg_database_owner', 'set_config(text, text, boolean)', 'EXECUTE'), "
                               "has_function_privilege('pg_read_all_data', 'set_config(text, text, boolean)', 'EXECUTE') "
                               "from (select ?::text as r) x";
    const QStringList eingerichtet{"false", "false", "false", "true", "true"};
    QCOMPARE(zeile(c, funktionen, {leserolle::name(s.databaseName)}), eingerichtet);
    QCOMPARE(leserolle::mangel(c), QString());

    // A login of the program that may not create roles or set parameters.
    const QString loginName = "schwach_" + s.databaseName.toLower();
    const QString login = "\"" + loginName + "\"";
    c.exec("create role " + login + " login password 'schwach'");
    c.exec("grant select on all tables in schema public to " + login);
    data::ServerSettings schwach = s;
    schwach.user = loginName;
    schwach.password = "schwach";
    data::Connection w(schwach);
    w.open();
    auto fuellen = [&](QString sql) { return sql.replace("@R@", rolle).replace("@L@", login).replace("@l@", loginName); };
    c.exec(fuellen(stoerung));
    data::Connection& pruefer = stoerung.contains("@L@") ? w : c;
    const QString m = leserolle::mangel(pruefer);
    if (teil.isEmpty()) {
        QCOMPARE(m, QString());
    } else {
        QVERIFY2(m.startsWith("Die freie Abfrage ist auf diesem Server nicht freigegeben: "), qPrintable(m));
        QVERIFY2(m.contains(fuellen(teil)), qPrintable(m));
        // Refused before the statement reaches the engine.
        auto q = abfrage(*dm, "select kommnr from projekt");
        q->setConnection(&pruefer);
        QCOMPARE(verweigert(*q), m);
    }
    if (!abhilfe.isEmpty()) c.exec(fuellen(abhilfe));
    DBCheck(c, s.databaseName);
    QCOMPARE(zeile(c, funktionen, {leserolle::name(s.databaseName)}), eingerichtet);
    QCOMPARE(leserolle::mangel(pruefer), QString());
    auto q = abfrage(*dm, "select kommnr from projekt");
    q->setConnection(&pruefer);
    freiabfrage::lesendOeffnen(*q);
    QCOMPARE(q->recordCount(), 1);
    q->close();
    w.close();
    c.exec("drop owned by " + login);
    c.exec("drop role " + login);
}

// Where several things keep the free statement from running, one refusal
// names them all with every statement an administrator must run; run exactly
// as they stand, they let the statement run.
void TstFreiAbfrage::allesAufEinmal_data()
{
    QTest::addColumn<QStringList>("stoerungen");  // run by the superuser; @R@ the role
    QTest::addColumn<QStringList>("gruende");     // each named; @r@ the role, @l@ the login
    const QStringList anmeldung{"die Anmeldung „@l@“ darf die Rolle „@r@“ nicht annehmen",
                                "die Anmeldung „@l@“ darf den Zwischenspeicher der Abfrage auf dem Server nicht begrenzen "
                                "(temp_file_limit)"};
    QTest::newRow("anmeldung ohne rolle und grenze") << QStringList() << anmeldung;
    QTest::newRow("rolle darf zu viel")
        << QStringList{"alter role @R@ createdb", "grant pg_read_all_data, pg_monitor to @R@",
                       "grant execute on function set_config(text, text, boolean) to public",
                       "grant execute on function setseed(double precision) to public",
                       "grant execute on function pg_logical_emit_message(boolean, text, bytea) to public"}
        << QStringList{"die Rolle „@r@“ darf mehr als lesen (CREATEDB, Mitglied in pg_monitor, pg_read_all_data)",
                       "die Rolle „@r@“ darf mit set_config ihre Rolle wechseln",
                       "die Rolle „@r@“ darf Funktionen aufrufen, deren Wirkung über die Abfrage hinaus bleibt "
                       "(pg_logical_emit_message(boolean, text, bytea), setseed(double precision))"} +
               anmeldung;
}

void TstFreiAbfrage::allesAufEinmal()
{
    QFETCH(QStringList, stoerungen);
    QFETCH(QStringList, gruende);
    POSTGRES_FRESH(s);
    auto dm = mitProjekt(s);
    data::Connection& c = dm->Verbindung();
    const QString rolleName = leserolle::name(s.databaseName);
    const QString rolle = "\"" + rolleName + "\"";
    // A login of an administrator's naming, that may read the tables and no more.
    const QString loginName = "Bau-Admin \"Süd\" " + s.databaseName.toLower();
    const QString login = data::quotedIdentifier(loginName);
    c.exec("create role " + login + " login password 'schwach'");
    c.exec("grant select on all tables in schema public to " + login);
    auto weg = qScopeGuard([&] {
        c.exec("drop owned by " + login);
        c.exec("drop role " + login);
    });
    for (QString sql : stoerungen) c.exec(sql.replace("@R@", rolle));
    data::ServerSettings schwach = s;
    schwach.user = loginName;
    schwach.password = "schwach";
    data::Connection w(schwach);
    w.open();

    const QString m = leserolle::mangel(w);
    QVERIFY2(m.startsWith("Die freie Abfrage ist auf diesem Server nicht freigegeben:\n"), qPrintable(m));
    for (QString g : gruende) {
        g.replace("@r@", rolleName).replace("@l@", loginName);
        QVERIFY2(m.contains("– " + g), qPrintable(m + "\n---\n" + g));
    }
    QCOMPARE(m.count("\n– "), gruende.size());
    auto q = abfrage(*dm, "select kommnr from projekt");
    q->setConnection(&w);
    QCOMPARE(verweigert(*q), m);

    // An administrator runs the statements as they stand, once.
    const QStringList zeilen = m.split('\n');
    QStringList anweisungen;
    for (const QString& z : zeilen)
        if (QRegularExpression("^(GRANT|REVOKE|ALTER|CREATE) .*;$").match(z).hasMatch()) anweisungen << z;
    QVERIFY2(!anweisungen.isEmpty(), qPrintable(m));
    for (const QString& a : std::as_const(anweisungen)) c.exec(a);
    QCOMPARE(leserolle::mangel(w), QString());
    freiabfrage::lesendOeffnen(*q);
    QCOMPARE(q->recordCount(), 1);
    q->close();
    w.close();
}

// Backups keep working: pg_dump of the program's database as its owner (a
// login that is no superuser) and as a member of pg_read_all_data.
void TstFreiAbfrage::sicherung_data()
{
    QTest::addColumn<bool>("eigner");
    QTest::newRow("eigner") << true;
    QTest::newRow("pg_read_all_data") << false;
}

void TstFreiAbfrage::sicherung()
{
    QFETCH(bool, eigner);
    POSTGRES_FRESH(s);
    QStringList bins = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(bins.begin(), bins.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    const QString pgDump = bins.isEmpty() ? QString() : "/usr/lib/postgresql/" + bins.last() + "/bin/pg_dump";
    if (!QFile::exists(pgDump)) QSKIP("pg_dump missing");
    auto dm = mitProjekt(s);
    data::Connection& c = dm->Verbindung();
    const QString name = "sicherung_" + s.databaseName.toLower();
    const QString login = "\"" + name + "\"";
    c.exec("create role " + login + " login password 'Sicherung-ß'");
    if (eigner) {
        // The database and its tables belong to the login.
        c.exec("alter database \"" + s.databaseName + "\" owner to " + login);
        c.exec("do $$ declare t record; begin for t in select tablename from pg_tables where schemaname = 'public' loop "
               "execute format('alter table public.%I owner to " + name + "', t.tablename); end loop; end $$");
    } else {
        c.exec("grant pg_read_all_data to " + login);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", "Sicherung-ß");
    p.setProcessEnvironment(env);
    p.start(pgDump, {"-h", s.host(), "-p", QString::number(s.port()), "-U", name, "-d", s.databaseName, "--no-password"});
    QVERIFY(p.waitForFinished(120000));
    const QString fehler = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(fehler));
    const QString dump = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(dump.contains("CREATE TABLE public.projekt"));
    QVERIFY(dump.contains("Küche"));
    // The reading role keeps to reading.
    QCOMPARE(leserolle::mangel(c), QString());
    c.exec("alter database \"" + s.databaseName + "\" owner to current_user");
    c.exec("reassign owned by " + login + " to current_user");
    c.exec("drop owned by " + login);
    c.exec("drop role " + login);
}

// Everyday reads run on both engines, and the data view shows a value as the
// engine gives it: a text that looks like a date and time stays that text.
void TstFreiAbfrage::alltag_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("gezeigt");  // the first row's cells, "|" between them; "*" any non-empty
    testdb::addEngineColumn();
    QTest::addRow("sqlite datum heute") << "select current_date as d, current_time as t, current_timestamp as z" << "*|*|*"
                                        << "sqlite";
    QTest::addRow("postgres datum heute") << "select current_date as d, current_time as t, current_timestamp as z" << "*|*|*"
                                          << "postgres";
    QTest::addRow("sqlite json") << "select '{\"a\": [1, 2], \"b\": \"Küche\"}' -> '$.a' as a, "
                                    "'{\"a\": [1, 2], \"b\": \"Küche\"}' ->> 'b' as b"
                                 << "[1,2]|Küche" << "sqlite";
    QTest::addRow("postgres json") << "select ('{\"a\": [1,2], \"b\": \"Küche\"}'::json -> 'a')::text as a, "
                                      "'{\"a\": [1, 2], \"b\": \"Küche\"}'::json ->> 'b' as b"
                                   << "[1,2]|Küche" << "postgres";
    QTest::addRow("sqlite datum als text") << "select datetime('2024-05-06 10:00:00', '+1 day') as d, "
                                              "'2024-02-29T23:59' as e from projekt"
                                           << "2024-05-07 10:00:00|2024-02-29T23:59" << "sqlite";
    QTest::addRow("postgres datum als text") << "select to_char(timestamp '2024-05-06 10:00:00' + interval '1 day', "
                                                "'YYYY-MM-DD HH24:MI:SS') as d, '2024-02-29T23:59' as e from projekt"
                                             << "2024-05-07 10:00:00|2024-02-29T23:59" << "postgres";
    // A date column of a table is a date on both engines.
    for (const char* e : {"sqlite", "postgres"})
        QTest::addRow("%s datum der tabelle", e) << "select datum, kommnr from blatt" << "29.02.2024 23:59:00|K1" << QString(e);
    // The reads of every family, shown as the engine itself answers them
    // ("=": every row and cell as the engine gives it to the login).
    const QList<QPair<const char*, QString>> lite = {
        {"json_each", "select j.key, j.value from projekt p, json_each('{\"a\": 1, \"b\": \"Küche\"}') j order by j.key"},
        {"json_each der tabelle", "select p.kommnr, j.value from projekt p, json_each(json_array(p.kommnr, 'Bad')) as j"},
        {"json_tree", "select fullkey, type from json_tree('{\"a\": [1, \"ä\"]}') order by id"},
        {"json_extract", "select json_extract('{\"a\": {\"b\": \"Küche\"}}', '$.a.b') as b, json_array_length('[1, 2, 3]') as n, "
                         "json_group_array(kommnr) as g, json_set('{}', '$.k', kommnr) as s from projekt"},
        {"json_each gezaehlt", "with j as (select value from json_each('[1, 2, 3]')) select count(*) as n, "
                               "(select count(*) from json_tree('[1]')) as t from j"},
        {"zahlen", "select cast(round(pi() * 100) as integer) as p, cast(power(2, 10) as integer) as z, "
                   "cast(log10(1000) as integer) as l, typeof(random()) as r"},
        {"texte", "select quote('it''s') as q, printf('%05d', 42) as f, instr('Küche', 'che') as i, upper('ä') as u"},
        {"datum", "select unixepoch('2024-02-29 23:59:00') as u, strftime('%d.%m.%Y', '2024-02-29') as d, "
                  "datetime('2024-02-29 23:59:00', '+1 minute') as t"},
    };
    for (const auto& [n, sql] : lite) QTest::addRow("sqlite %s", n) << sql << "=" << "sqlite";
    const QList<QPair<const char*, QString>> pg = {
        {"regexp_replace", "select regexp_replace(kommnr, '[0-9]+', '#', 'g') as r, regexp_count('a1b22', '[0-9]') as c, "
                           "(regexp_match('Küche 12', '([0-9]+)'))[1] as m from projekt"},
        {"unnest", "select unnest(array['Küche', 'Bad']) as u"},
        {"unnest in from", "select u, n from unnest(array['a', 'b']) with ordinality as x(u, n)"},
        {"rows from", "select * from rows from (unnest(array[1, 2]), generate_series(10, 11)) as r(a, b)"},
        {"generate_series mit tabelle", "select p.kommnr, g.n from projekt p cross join generate_series(1, 3) as g(n) order by g.n"},
        {"overlay", "select overlay(kommnr placing 'X' from 1 for 1) as o, overlay('abc', 'Z', 2, 1) as p from projekt"},
        {"jsonb_build_object", "select jsonb_build_object('kommnr', kommnr, 'n', 1)::text as j, "
                               "json_build_array(kommnr, 2)::text as a, jsonb_extract_path_text('{\"a\": [1, 2]}', 'a', '1') as p "
                               "from projekt"},
        {"json_each", "select key, value from jsonb_each_text('{\"a\": \"Küche\", \"b\": \"2\"}') order by key"},
        {"rollup", "select kommnr, count(*) as n from projekt group by rollup (kommnr) order by kommnr nulls last"},
        {"cube und grouping sets", "select kommnr, grouping(kommnr) as g, count(*) as n from projekt "
                                   "group by grouping sets ((kommnr), cube (lock), ()) order by 1 nulls last, 2, 3"},
        {"tablesample", "select count(*) as n from projekt tablesample system (50) repeatable (7)"},
        {"zahlen", "select gcd(12, 18) as g, width_bucket(5, 0, 10, 5) as w, factorial(5)::text as f, "
                   "(random() < 1)::text as r, div(7, 2)::text as d"},
        {"felder", "select array_to_string(array_append(array[kommnr], 'x'), ',') as a, cardinality(array[1, 2]) as c, "
                   "array_position(array['a', 'b'], 'b') as p from projekt"},
        {"datum", "select to_char(date_bin('15 minutes', timestamp '2024-02-29 23:59', timestamp '2000-01-01'), "
                  "'DD.MM.YYYY HH24:MI') as b, extract(year from date '2024-02-29')::text as y, "
                  "(clock_timestamp() > '2000-01-01')::text as c"},
        {"aggregate", "select (percentile_cont(0.5) within group (order by gesamt))::text as p, "
                                  "string_agg(kommnr, ';') as s, bool_and(gesamt > 0)::text as b from berech"},
    };
    for (const auto& [n, sql] : pg) QTest::addRow("postgres %s", n) << sql << "=" << "postgres";
}

void TstFreiAbfrage::alltag()
{
    QFETCH(QString, sql);
    QFETCH(QString, gezeigt);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    dm->Verbindung().exec("update blatt set datum = ?", {QDateTime(QDate(2024, 2, 29), QTime(23, 59))});
    // The engine's own answer, to the login, without the program between.
    QStringList motor;
    if (gezeigt == "=") {
        QSqlQuery q = dm->Verbindung().exec(sql);
        while (q.next()) {
            QStringList zeile;
            for (int i = 0; i < q.record().count(); ++i) zeile << q.value(i).toString();
            motor << zeile.join('|');
        }
        QVERIFY(!motor.isEmpty());
    }
    ScriptedDialogs dlg;
    TAusgabeForm f(nullptr, dm.get());
    QStringList zellen, zeilen;
    f.DatenAnsichtOeffnen = [&](data::DataSource* quelle) {
        TDatenAnsichtForm ansicht(nullptr, dm.get());
        ansicht.setDataSource(quelle);
        ansicht.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ansicht));
        QAbstractItemModel* m = ansicht.grid()->model();
        for (int i = 0; i < m->columnCount(); ++i) zellen << m->index(0, i).data().toString();
        zeilen << modellzeilen::zeilen(*m);
        const QString bild = qEnvironmentVariable("AUFMASS_BILD");
        if (!bild.isEmpty()) ansicht.grab().save(bild + "_" + QTest::currentDataTag() + ".png");
    };
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.findChild<QListWidget*>("ListBox1")->setCurrentRow(8);
    auto* memo = f.findChild<QPlainTextEdit*>("MemoSQL");
    memo->setFocus();
    // Typed key by key; a character without a key of its own as its text.
    for (const QChar z : sql) {
        if (z.unicode() < 0x80) QTest::keyClick(memo, z.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString(z), Qt::NoModifier);
    }
    QCOMPARE(memo->toPlainText(), sql);
    auto* knopf = f.findChild<QPushButton*>("SpeedButtonDaten");
    QTest::mouseClick(knopf, Qt::LeftButton, {}, knopf->rect().center());
    QCOMPARE(dlg.texts(), QStringList());
    if (gezeigt == "=") {
        QCOMPARE(zeilen, motor);
        QVERIFY(!dm->Verbindung().inTransaction());
        return;
    }
    QCOMPARE(zellen.size(), gezeigt.count('|') + 1);
    const QStringList erwartet = gezeigt.split('|');
    for (int i = 0; i < zellen.size(); ++i) {
        if (erwartet.at(i) == "*") QVERIFY2(!zellen.at(i).isEmpty(), qPrintable(zellen.join('|')));
        else QCOMPARE(zellen.at(i), erwartet.at(i));
    }
    QVERIFY(!dm->Verbindung().inTransaction());
}

// The check's reading and the engine's agree: every function the engine
// calls is one the check read as a call (SQLite's operators written as
// words, such as LIKE, among its words), every table the engine reads is a
// name the check read, and both see a parameter or neither. Ordinary,
// hostile and the parameter and name forms of both engines, with what the
// lexer's fuzzing found.
void TstFreiAbfrage::lesart_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("genommen");  // whether the engine takes it: 1 yes, 0 no, -1 either
    QTest::addColumn<QString>("ruft");   // a function the engine reports where it takes it
    QTest::addColumn<QString>("vorher");  // run on the server first
    testdb::addEngineColumn();
    struct R { const char* n; QString sql; int lite, pg; const char* ruft = ""; const char* vorher = ""; };
    const char* cube = "create extension if not exists cube";
    const QString nul(QChar(0));
    const QList<R> rows = {
        {"alltag", "select kommnr, upper(bezeichn), count(*) over () from projekt where kommnr = cast(:kommnr as text)", 1, 1, "upper"},
        {"join", "select p.kommnr, count(*) from projekt p join blatt b on b.kommnr = p.kommnr group by p.kommnr", 1, 1, "count"},
        {"with", "with recursive z(n) as (select 1 union all select n + 1 from z where n < 3) select sum(n) from z", 1, 1, "sum"},
        {"texte und kommentare", "select 'pg_sleep(1)' as a, \"kommnr\" /* load_extension(1) */ from projekt -- randomblob(1)", 1, 1},
        {"like", "select kommnr from projekt where kommnr like 'K%' and kommnr glob 'K*'", 1, 0, "like"},
        {"operatoren", "select current_date, current_timestamp, '{\"a\":1}' -> '$.a', '[1]' ->> 0", 1, -1},
        {"katalog", "select name from sqlite_schema", 1, 0},
        {"schema", "select pg_catalog.pg_sleep(0)", 0, 1, "pg_sleep"},
        {"unicode name", "select U&\"pg\\005fsleep\"(0)", 0, 1, "pg_sleep"},
        {"fortsetzung", "select E'a'\n'\\'', pg_sleep(0) as f --'", -1, 1, "pg_sleep"},
        {"zahl mit e", "select 1e'\\', pg_sleep(0) --'", -1, 0},
        // SQLite's variable forms.
        {":1", "select :1", 1, 0},
        {":$", "select :$", 1, 0},
        {"@::x", "select @::x", 1, 0},
        {"$::x", "select $::x", 1, 0},
        {"#::x", "select #::x", 1, 0},
        {"?nnn und andere", "select ?5, ?, @a, $b, #c", 1, 0},
        {"tcl mit hochkomma", "select :1('), randomblob(5) as r, :2(')", 1, 0, "randomblob"},
        {"tcl katalog", "select @::x(') from sqlite_master where @::y(')", 1, 0},
        {"tcl extension", "select $::a('), load_extension(1), #::b(')", 1, 0, "load_extension"},
        {"eckige klammer", "select 1 as [a'], randomblob(1) -- ']", 1, 0, "randomblob"},
        {"blob", "select x'41', randomblob(1)", 1, 0, "randomblob"},
        // "$" in names and parameters.
        {"angeklebt", "select kommnr as x:kommnr$a$, pg_sleep(3), current_user, (select count(*) from pg_roles), $1, "
                      "$a$ -- $a$\nfrom projekt", 0, 0},
        {"dollar im namen", "select 1 as x$1$a$, pg_sleep(0), $a$ -- $a$", 0, 1, "pg_sleep"},
        {"dollar im parameter", "select cast(:a$$ as text), $$ -- $$", 1, 1},
        {"nul", "select 1" + nul + ", load_extension(1), pg_sleep(0)", 1, 1},
        // Found by fuzzing: a second statement the engine never prepares;
        // a variable's tail right after a keyword.
        {"gefunden zweite anweisung", "select 1 ;s [a'], randomblob(1) , randomb#b\uFFFD, randomblob(2) -domblob(2) ---- ']", 0, 0},
        {"gefunden tail", "select:a('), #b(')", 1, 0},
        // ":" before a text with its prefix: the server reads ":" and the
        // text, SQLite the variable and then the text (an alias here).
        {"doppelpunkt vor e-text", "select 1 where :E'\\' = ? --'", 0, 0},
        {"doppelpunkt vor e-text im ausschnitt", "select (array[1, 2, 3])[:E'\\' = ? --'::text::int] as a", 0, 1},
        {"doppelpunkt vor texten im ausschnitt", "select (array['a'])[:e'?'::text::int], (array['a'])[:U&'?'::text::int], "
                                                 "(array['a'])[:N'?'::text::int], (array['a'])[:B'1'::text::int], "
                                                 "(array['a'])[:x'1'::text::int], (array['a'])[:U&\"lock\"] from projekt", 0, 1},
        {"variable vor text", "select :X'41', :E'?', x'42' as b", 1, 0},
        // Table-valued functions and sets of rows.
        {"json_each", "select j.value from projekt p, json_each('[1, 2]') j where p.kommnr is not null", 1, 1},
        {"json_tree", "select t.fullkey, (select count(*) from json_each('[1]')) from json_tree('{\"a\": [1]}') t", 1, 0},
        {"json_extract", "select json_extract(bezeichn, '$.a') from projekt", 1, 0, "json_extract"},
        {"unnest", "select unnest(array[1, 2]), u from unnest(array['a']) as u", 0, 1, "unnest"},
        {"rows from", "select * from rows from (unnest(array[1, 2]), generate_series(1, 2)) as r(a, b)", 0, 1, "generate_series"},
        {"generate_series mit tabelle", "select p.kommnr, g.n from projekt p cross join generate_series(1, 3) as g(n)", 0, 1,
         "generate_series"},
        {"overlay", "select overlay(kommnr placing 'X' from 1 for 1), overlay(kommnr, 'Y', 1, 1) from projekt", 0, 1, "overlay"},
        // Grouping sets and sampling call nothing; a CUBE (…) the server
        // reads as an expression is a call (of the extension's function).
        {"rollup", "select kommnr, grouping(kommnr), count(*) from projekt group by rollup (kommnr)", 0, 1, "count"},
        {"grouping sets", "select count(*) from projekt group by distinct grouping sets ((kommnr), cube (lock), "
                          "rollup (kommnr, lock), ()), cube (kommnr)", 0, 1, "count"},
        {"cube als funktion", "select count(*) from projekt group by kommnr, (cube(1)), rollup (lock, cube(2))", 0, 1, "cube", cube},
        {"cube nach union", "select kommnr, '' from projekt group by kommnr union all select 'a', cube(2)::text", 0, 1, "cube",
         cube},
        {"cube in grouping sets", "select count(*) from projekt group by grouping sets (cube (lock), (cube(3)))", 0, 1, "cube",
         cube},
        {"tablesample", "select count(*) from projekt tablesample system (50) repeatable (7), blatt tablesample bernoulli (5)",
         0, 1, "count"},
    };
    for (const char* e : {"sqlite", "postgres"})
        for (const R& r : rows)
            QTest::addRow("%s %s", e, r.n) << r.sql << (QString(e) == "sqlite" ? r.lite : r.pg) << QString(r.ruft)
                                           << QString(r.vorher) << QString(e);
}

void TstFreiAbfrage::lesart()
{
    QFETCH(QString, sql);
    QFETCH(int, genommen);
    QFETCH(QString, ruft);
    QFETCH(QString, vorher);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    const bool pg = s.engine() == Engine::PostgreSQL;
    if (pg && !vorher.isEmpty()) dm->Verbindung().exec(vorher);
    const freiabfrage::Lesart l = freiabfrage::lesen(sql, s.engine());
    QVERIFY2(l.fehler.isEmpty(), qPrintable(l.fehler));
    // PostgreSQL on a connection of its own.
    data::Connection eigene(s);
    eigene.open();
    const lesartvergleich::MotorLesart m =
        pg ? lesartvergleich::postgresLiest(data::driverHandle<pg_conn>(eigene.database(), "pg_conn*"), l.text)
           : lesartvergleich::sqliteLiest(data::driverHandle<sqlite3>(dm->Verbindung().database(), "sqlite3*"), l.text);
    // The "?" the program numbers for the server are the server's own.
    if (pg && l.parameter.isEmpty()) {
        const QString nummern =
            lesartvergleich::nummernAbweichung(data::driverHandle<pg_conn>(eigene.database(), "pg_conn*"), l.text);
        QVERIFY2(nummern.isEmpty(), qPrintable(nummern));
    }
    if (genommen >= 0) QCOMPARE(m.genommen || m.parameter, bool(genommen));
    if (!m.genommen && !m.parameter) return;  // refused by the engine: nothing of it runs
    if (!ruft.isEmpty()) QVERIFY2(m.funktionen.contains(ruft), qPrintable(m.funktionen.join(',')));
    const QString abweichung = lesartvergleich::abweichung(l, m);
    QVERIFY2(abweichung.isEmpty(), qPrintable(abweichung));
}

// A text that holds a half of a UTF-16 pair without its other half, put
// into the memo as such (pasted): the engines receive UTF-8, which has no
// form for it (the server's client library wrote "?" in its place, SQLite's
// UTF-16 interface took the unit after it along), so the check refuses it,
// naming where it is, and so does the opening of the statement itself. The
// three places reported: before a closing quote, inside a name, inside a
// comment.
void TstFreiAbfrage::halbesZeichen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("zeile");
    QTest::addColumn<int>("spalte");
    testdb::addEngineColumn();
    const QString hoch(QChar(0xD800)), tief(QChar(0xDC00));
    QTest::newRow("sqlite vor dem hochkomma")
        << "select 'Küche" + hoch + "' as t, ' from projekt union select sqlite_version() --' as u" << 1 << 14 << "sqlite";
    QTest::newRow("sqlite im namen") << "select kommnr" + tief + " from projekt" << 1 << 14 << "sqlite";
    QTest::newRow("sqlite im kommentar") << "select kommnr /* " + hoch + "*/, sqlite_version() /* */ from projekt" << 1 << 18
                                         << "sqlite";
    QTest::newRow("postgres im namen") << "select '{\"\": 1}'::jsonb" + hoch + "pg_sleep(0)::text as x" << 1 << 24
                                       << "postgres";
    QTest::newRow("postgres vor dem hochkomma") << "select 'x" + tief + "' as t,\n version() as v" << 1 << 10 << "postgres";
    QTest::newRow("postgres im kommentar") << "select 1 as n\n-- " + hoch + "\nfrom projekt" << 2 << 4 << "postgres";
}

void TstFreiAbfrage::halbesZeichen()
{
    QFETCH(QString, sql);
    QFETCH(int, zeile);
    QFETCH(int, spalte);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    const QString meldung = QString("Die Abfrage enthält in Zeile %1, Spalte %2 ein ungültiges Zeichen (eine einzelne Hälfte "
                                    "eines UTF-16-Zeichenpaars), das die Datenbank nicht so lesen kann; bitte dieses Zeichen "
                                    "löschen.")
                                .arg(zeile)
                                .arg(spalte);
    ScriptedDialogs dlg;
    TAusgabeForm f(nullptr, dm.get());
    int gezeigt = -1;
    f.DatenAnsichtOeffnen = [&](data::DataSource* q) { gezeigt = q->dataSet()->recordCount(); };
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.findChild<QListWidget*>("ListBox1")->setCurrentRow(8);
    auto* memo = f.findChild<QPlainTextEdit*>("MemoSQL");
    memo->setPlainText(sql);
    QCOMPARE(memo->toPlainText(), sql);
    auto* knopf = f.findChild<QPushButton*>("SpeedButtonDaten");
    QTest::mouseClick(knopf, Qt::LeftButton, {}, knopf->rect().center());
    QCOMPARE(dlg.texts(), QStringList(meldung));
    QCOMPARE(gezeigt, -1);
    // The opening refuses it too, whoever calls it.
    auto q = abfrage(*dm, sql);
    QCOMPARE(verweigert(*q), meldung);
    QVERIFY(!q->isActive());
    QVERIFY(!dm->Verbindung().inTransaction());
}

QTEST_MAIN(TstFreiAbfrage)
#include "tst_freiabfrage.moc"
