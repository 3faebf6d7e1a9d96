// How late the free statement's time limit can be heard, and why.
//
// BM_Schritt/...: one step of the local engine's own functions with the
// largest inputs the free statement's connection allows (a value of
// freiabfrage::kHoechstWert bytes, a LIKE pattern of the engine's 50,000
// bytes): the time the engine spends without asking its progress handler.
// Those whose time grows with the product of their inputs run in the free
// statement in forms that end with the limit (LIKE, GLOB, instr, replace,
// trim with characters) or are asked only before it (json_patch); the others
// are bounded by the value's length. BM_Schritt/zeile_...: one row of as
// many such calls as the statement's program may have, which the engine runs
// without a jump.
//
// BM_Schritt/form_...: the same with the free statement's own forms on the
// handle (sqlitedeadline.h, sqlitevaluebound.h): printf past the bound on a
// value (the engine's own works seconds for it in one step, the form refuses
// at once), the longest single part of a printf that the form asks of the
// engine's own between two looks at the clock, and one member of a JSON group
// at the most a value may take.
//
// BM_Spaet/...: a free statement opened as the data view opens it, with a
// time limit of one second: the time from the limit to the message (counter
// "spaet_ms"), for statements that put many such steps into one row (the
// engine runs a row's steps without a jump, where it would ask the clock),
// and on the server (AUFMASS_TEST_PG) for a LIKE the server computes without
// looking at a cancel.
//
// BM_Zwischendateien/...: a free statement whose temporary files grow
// without end, against the bound of 1 GB: the time until the message, what
// its temporary files held at most ("dateien_mb") and how far the program's
// peak memory grew ("speicher_mb").
#include "common/benchfixture.h"

#include "core/datenmodul.h"
#include "core/schema.h"
#include "output/freiabfrage.h"
#include "platform/data/querydataset.h"
#include "platform/data/sqlitedeadline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace benchfix;

namespace {

// ---- one step of the engine's own functions ---------------------------------------

QString zeichen(char c, int n) { return QString(n, QLatin1Char(c)); }

// The peak memory of this process in MB (Linux).
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:")) return zeile.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// What the local engine's temporary files ("etilqs_…", deleted while open)
// of this process hold now.
qint64 zwischendateienJetzt()
{
    qint64 summe = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo ziel(fds.filePath(fd));
        if (ziel.symLinkTarget().contains(QLatin1String("etilqs_"))) summe += QFileInfo(fds.filePath(fd)).size();
    }
    return summe;
}

// A JSON object of about `bytes` bytes with keys "<vorsilbe>0", "<vorsilbe>1", ...
QString jsonObjekt(const QString& vorsilbe, int bytes)
{
    QString s = QStringLiteral("{");
    for (int i = 0; s.size() < bytes - 16; ++i) s += QStringLiteral("\"%1%2\":%3,").arg(vorsilbe).arg(i).arg(i % 10);
    s.chop(1);
    return s + QLatin1Char('}');
}

struct Schritt {
    QString name;
    QString ausdruck;     // with ?1, ?2, ...; "#" the number of a copy
    QStringList werte;    // bound as texts
    int kopien = 0;       // > 0: the sum of the lengths of as many copies as the program may have, at most this many
    bool formen = false;  // with the free statement's own forms on the handle
    bool fehler = false;  // the step ends with the engine's error (a value too long)
};

QList<Schritt> schritte()
{
    const int w = freiabfrage::kHoechstWert - 64;
    const QString a = zeichen('a', w);
    QList<Schritt> s;
    s << Schritt{"like", "?1 like ?2", {a, "%" + zeichen('a', 49990) + "b"}};
    s << Schritt{"glob", "?1 glob ?2", {a, "*" + zeichen('a', 49990) + "b"}};
    s << Schritt{"instr", "instr(?1, ?2)", {a, zeichen('a', w / 2) + "b"}};
    s << Schritt{"replace", "length(replace(?1, ?2, 'x'))", {a, zeichen('a', w / 2) + "b"}};
    // (The engine takes at most a twelfth of a value's length as characters to strip.)
    s << Schritt{"trim", "length(trim(?1, ?2))", {zeichen('a', w - 11000), zeichen('b', w / 12 - 20) + "a"}};
    s << Schritt{"json_patch", "length(json_patch(?1, ?2))", {jsonObjekt("a", w / 2), jsonObjekt("b", w / 2)}};
    s << Schritt{"printf", "length(printf('%.*c', ?1, 'x'))", {QString::number(w)}};
    s << Schritt{"hex", "length(hex(?1))", {zeichen('a', w / 2)}};
    s << Schritt{"upper", "length(upper(?1))", {a}};
    s << Schritt{"replace_zeroblob", "length(replace(hex(zeroblob(?1)), '0', 'ab'))", {QString::number(w / 4)}};
    s << Schritt{"json", "length(json(?1))", {jsonObjekt("a", w)}};
    // One row of such steps, as many as the engine's program may have.
    s << Schritt{"zeile_hex", "hex(substr(?1, #))", {zeichen('a', w / 2)}, 2000};
    s << Schritt{"zeile_upper", "upper(substr(?1, #))", {a}, 2000};
    s << Schritt{"zeile_printf", "printf('%.*c', ?1 - #, 'x')", {QString::number(w)}, 2000};
    s << Schritt{"zeile_replace", "replace(substr(?1, #), 'a', 'bb')", {zeichen('a', w / 2)}, 2000};
    s << Schritt{"zeile_json", "json(substr(?1, 1, length(?1) + #))", {jsonObjekt("a", w)}, 2000};
    // printf past the bound, the engine's own and the form; the form's
    // longest parts; one member of a JSON group, escaped to six times its
    // length.
    s << Schritt{"printf_ueber_grenze", "length(printf('%.*c', ?1, 'x'))", {"2147483647"}, 0, false, false};
    s << Schritt{"form_printf_ueber_grenze", "length(printf('%.*c', ?1, 'x'))", {"2147483647"}, 0, true, true};
    s << Schritt{"form_printf_teil_c", "length(printf('%.*c', ?1, 'x'))", {QString::number(w)}, 0, true};
    s << Schritt{"form_printf_teil_g", "length(printf('%.*g', ?1, 1.5))", {QString::number(w)}, 0, true};
    s << Schritt{"form_printf_teil_q", "length(printf('%q', ?1))", {zeichen('\'', w / 2)}, 0, true};
    s << Schritt{"form_json_group_array", "length(json_group_array(?1))", {QString(w / 6, QChar(1))}, 0, true};
    s << Schritt{"form_json_group_object", "length(json_group_object(?1, ?2))", {zeichen('"', w / 4), zeichen('\\', w / 4)},
                 0, true};
    s << Schritt{"zeile_form_printf", "printf('%.*c', ?1 - #, 'x')", {QString::number(w)}, 2000, true};
    return s;
}

void BM_Schritt(benchmark::State& state, const Schritt& s)
{
    sqlite3* h = nullptr;
    sqlite3_open(":memory:", &h);
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, freiabfrage::kHoechstWert);
    sqlite3_limit(h, SQLITE_LIMIT_VDBE_OP, freiabfrage::kHoechstSchritte);
    if (s.formen) data::sqliteBoundedFunctions(h);
    auto text = [&](int kopien) {
        if (kopien == 0) return ("select " + s.ausdruck).toUtf8();
        QStringList t;
        for (int i = 0; i < kopien; ++i) t << QStringLiteral("length(%1)").arg(QString(s.ausdruck).replace("#", QString::number(i + 2)));
        return ("select " + t.join(QStringLiteral(" + "))).toUtf8();
    };
    // The most copies the program takes.
    int kopien = s.kopien;
    for (int unten = 1; kopien > unten;) {
        sqlite3_stmt* probe = nullptr;
        const int mitte = (unten + kopien + 1) / 2;
        const bool geht = sqlite3_prepare_v2(h, text(mitte).constData(), -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        if (geht) unten = mitte;
        else kopien = mitte - 1;
    }
    const QByteArray sql = text(kopien);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(h));
        sqlite3_close(h);
        return;
    }
    if (kopien > 0) state.counters["kopien"] = kopien;
    QList<QByteArray> texte;
    for (const QString& t : s.werte) texte << t.toUtf8();
    for (int i = 0; i < texte.size(); ++i) sqlite3_bind_text(st, i + 1, texte[i].constData(), int(texte[i].size()), SQLITE_STATIC);
    for (auto _ : state) {
        const int rc = sqlite3_step(st);
        if (s.fehler ? rc != SQLITE_TOOBIG : rc != SQLITE_ROW && rc != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// ---- the message after the limit ----------------------------------------------------

QTemporaryDir& ordner()
{
    static QTemporaryDir d;
    return d;
}

// A database with two projects whose remark is a text as long as a value
// may be.
std::unique_ptr<TDatenModul> modul(const QString& engine)
{
    data::ServerSettings s;
    if (engine == QLatin1String("sqlite")) {
        s.databaseName = QStringLiteral("g") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        s.dataDir = ordner().path();
    } else {
        s = pgServer();
        s.databaseName = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        data::Connection admin(pgServer());
        admin.open();
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                       .arg(s.databaseName));
    }
    {
        data::Connection c(s);
        c.open();  // the local engine's file
        DatenbankSchema(c).CreateDatenbank();
        for (const char* k : {"K1", "K2"})
            c.exec(QStringLiteral("insert into projekt (kommnr, bemerkung, lock) values (?, ?, 0)"),
                   {QString::fromLatin1(k), zeichen('a', freiabfrage::kHoechstWert / 2 - 64)});
    }
    auto dm = datenModulFuer(s);
    dm->Verbindung();
    return dm;
}

// The sum of the lengths of n copies of the expression, one row's steps
// without a jump.
QString summe(const QString& ausdruck, int n)
{
    QStringList s;
    for (int i = 1; i <= n; ++i) s << QStringLiteral("length(%1)").arg(ausdruck);
    return QStringLiteral("select ") + s.join(QStringLiteral(" + ")) + QStringLiteral(" as n");
}

void BM_Spaet(benchmark::State& state, const QString& engine, const QString& sql)
{
    auto dm = modul(engine);
    freiabfrage::zeitlimitSetzen(1);
    data::QueryDataSet q;
    q.setConnection(&dm->Verbindung());
    double spaetest = 0;
    for (auto _ : state) {
        q.close();
        q.setSql(sql);
        QElapsedTimer uhr;
        uhr.start();
        QString meldung;
        try {
            freiabfrage::lesendOeffnen(q);
        } catch (const data::DbError& e) {
            meldung = e.message();
        }
        const double ms = double(uhr.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        if (meldung != freiabfrage::zeitlimitMeldung()) state.SkipWithError(qPrintable("no time limit: " + meldung.left(200)));
        spaetest = qMax(spaetest, ms - 1000);
    }
    state.counters["spaet_ms"] = spaetest;
    q.close();
    freiabfrage::zeitlimitSetzen(60);
    if (engine == QLatin1String("postgres")) {
        const QString name = dm->Verbindung().settings().databaseName;
        dm.reset();
        try {
            data::Connection admin(pgServer());
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (const data::DbError&) {
            // (The server may still work on the statement given up.)
        }
    }
}

void BM_Zwischendateien(benchmark::State& state, const QString& sql)
{
    auto dm = modul(QStringLiteral("sqlite"));
    data::QueryDataSet q;
    q.setConnection(&dm->Verbindung());
    double dateien = 0, speicher = 0;
    for (auto _ : state) {
        q.close();
        q.setSql(sql);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        clear.close();
        const double vorher = peakMb();
        QString meldung;
        std::atomic<bool> fertig{false};
        std::atomic<qint64> spitze{0};
        std::thread messung([&] {
            while (!fertig) {
                spitze = std::max(spitze.load(), zwischendateienJetzt());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        try {
            freiabfrage::lesendOeffnen(q);
        } catch (const data::DbError& e) {
            meldung = e.message();
        }
        fertig = true;
        messung.join();
        dateien = std::max(dateien, double(spitze) / (1024 * 1024));
        speicher = std::max(speicher, peakMb() - vorher);
        if (meldung != freiabfrage::zwischenspeicherMeldung(data::Engine::SQLite))
            state.SkipWithError(qPrintable("no bound: " + meldung.left(200)));
    }
    state.counters["dateien_mb"] = dateien;
    state.counters["speicher_mb"] = speicher;
    q.close();
}

void anmelden()
{
    for (const Schritt& s : schritte())
        benchmark::RegisterBenchmark(qPrintable("BM_Schritt/" + s.name), [s](benchmark::State& st) { BM_Schritt(st, s); })
            ->Unit(benchmark::kMillisecond);
    // Looping without end, one row's steps as many as the connection takes.
    const QString ohneEnde = QStringLiteral("with recursive z(n) as (select 1 union all select n + 1 from z) ");
    const QString jeProjekt = QStringLiteral(" from z cross join projekt");
    const QList<QPair<QString, QString>> lokal = {
        {"like", "select printf('%.*c', 120000, 'a') like '%' || printf('%.*c', 49990, 'a') || 'b' as x"},
        {"glob_je_projekt", ohneEnde + "select n" + jeProjekt + " where bemerkung glob '*' || substr(bemerkung, 1, 40000) || 'x'"},
        {"instr_200", "select " + [] {
             QStringList s;
             for (int k = 1; k <= 200; ++k)
                 s << QStringLiteral("instr(printf('%.*c', 120000, 'a'), printf('%.*c', %1, 'a') || 'b')").arg(60000 + k);
             return s.join(QStringLiteral(" + "));
         }() + " as n"},
        {"hex_600", ohneEnde + summe("hex(bemerkung)", 600) + jeProjekt},
        {"upper_600", ohneEnde + summe("upper(bemerkung)", 600) + jeProjekt},
        {"replace_400", ohneEnde + summe("replace(bemerkung, 'a', 'bb')", 400) + jeProjekt},
        {"printf_400", ohneEnde + summe("printf('%.*c', 130000, n)", 400) + " from z"},
        {"sortieren", ohneEnde + "select n from z order by printf('%.*c', 1000, n) || n"},
        // 14,000 conversions to 131,000 places in one call of the form.
        {"printf_zahlen", ohneEnde + "select length(printf(replace(printf('%.*c', 14000, 'x'), 'x', '%.131000g'), n)) from z"},
        {"json_group_array_fenster", ohneEnde + "select length(json_group_array(printf('%.*c', 60000, n)) over "
                                                "(rows between 1 preceding and current row)) as n from z"},
    };
    for (const auto& [name, sql] : lokal)
        benchmark::RegisterBenchmark(qPrintable("BM_Spaet/sqlite/" + name),
                                     [sql = sql](benchmark::State& st) { BM_Spaet(st, QStringLiteral("sqlite"), sql); })
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    const QList<QPair<QString, QString>> zwischen = {
        {"behalten", "with recursive r(i, t) as (select 1, 'x' union select i + 1, printf('%.*c', 1000, 'x') || i from r) "
                     "select count(*) as n from r"},
        {"sortieren", ohneEnde + "select n from z order by printf('%.*c', 1000, n) || n"},
    };
    for (const auto& [name, sql] : zwischen)
        benchmark::RegisterBenchmark(qPrintable("BM_Zwischendateien/sqlite/" + name),
                                     [sql = sql](benchmark::State& st) { BM_Zwischendateien(st, sql); })
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    if (!qEnvironmentVariableIsEmpty("AUFMASS_TEST_PG")) {
        const QList<QPair<QString, QString>> server = {
            {"like", "select lpad('', 2000000, 'a') like '%' || lpad('', 49990, 'a') || 'b' as x"},
            {"like_je_projekt", "select kommnr from projekt where lpad('', 2000000, 'a') like '%' || lpad('', 5000, 'a') || kommnr"},
        };
        for (const auto& [name, sql] : server)
            benchmark::RegisterBenchmark(qPrintable("BM_Spaet/postgres/" + name),
                                         [sql = sql](benchmark::State& st) { BM_Spaet(st, QStringLiteral("postgres"), sql); })
                ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    anmelden();
    return hauptprogramm(argc, argv, {}, true);
}
