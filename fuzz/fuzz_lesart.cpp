// Fuzzes the free statement's check against the engine's own reading:
// SQLite's, or with AUFMASS_FUZZ_PG set (a libpq connection string; the
// login may set debug_print_parse, the database holds tables "projekt" and
// "blatt") PostgreSQL's. For every input the check reads without an error
// and the engine prepares as one statement (nothing is run), the text the
// check read must be the text the data set hands the engine, and the check's
// reading must hold what the engine's holds (lesartvergleich::abweichung:
// functions, tables, parameters); on PostgreSQL the "?" the program numbers
// for the server must be the server's parameters (nummernAbweichung). A
// breach stops the run with the input.
//
// Built with clang only, off by default:
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DAUFMASS_FUZZ=ON -DAUFMASS_BENCH=OFF
//   cmake --build build-fuzz -j6 --target fuzz_lesart
//   mkdir -p /tmp/korpus
//   build-fuzz/fuzz/fuzz_lesart /tmp/korpus -dict=fuzz/sql.dict -max_len=160 -max_total_time=900
//   AUFMASS_FUZZ_PG="host=… port=… dbname=… user=…" build-fuzz/fuzz/fuzz_lesart …  (PostgreSQL)
// (-jobs=N -workers=N for several processes). What it finds is kept as rows
// of the reading table in tests/output/tst_freiabfrage.cpp (lesart).
#include "lesartvergleich.h"
#include "output/freiabfrage.h"
#include "platform/data/sqllexer.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

sqlite3* datenbank()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table projekt (kommnr text, bezeichn text, lock integer);"
                     "create table blatt (lfdnr integer, kommnr text, blattnr integer, datum text);",
                 nullptr, nullptr, nullptr);
    return db;
}

[[noreturn]] void bruch(const QString& sql, const QString& was)
{
    std::fprintf(stderr, "check and engine disagree (%s) on:\n%s\n", qPrintable(was), sql.toUtf8().constData());
    std::abort();
}

PGconn* server()
{
    const char* ziel = std::getenv("AUFMASS_FUZZ_PG");
    if (!ziel) return nullptr;
    PGconn* c = PQconnectdb(ziel);
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
        std::exit(1);
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sqlite3* db = datenbank();
    static PGconn* pg = server();
    const data::Engine engine = pg ? data::Engine::PostgreSQL : data::Engine::SQLite;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const freiabfrage::Lesart l = freiabfrage::lesen(sql, engine);
    if (l.text != data::sql::placeholders(sql, engine).text) bruch(sql, QStringLiteral("text"));
    if (!l.fehler.isEmpty()) return 0;
    // The "?" the program numbers for the server are the server's parameters.
    if (pg && l.parameter.isEmpty())
        if (const QString a = lesartvergleich::nummernAbweichung(pg, l.text); !a.isEmpty()) bruch(sql, a);
    const lesartvergleich::MotorLesart m = pg ? lesartvergleich::postgresLiest(pg, l.text) : lesartvergleich::sqliteLiest(db, l.text);
    if (!m.genommen && !m.parameter) return 0;
    if (const QString a = lesartvergleich::abweichung(l, m); !a.isEmpty()) bruch(sql, a);
    return 0;
}
