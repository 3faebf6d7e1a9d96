// Fuzzes the free statement's check against SQLite's own reading. For every
// input the check reads without an error and SQLite prepares (nothing is
// run), the text the check read must be the text the data set hands the
// engine, every function SQLite calls must be one the check read as a call
// (LIKE, GLOB and the like among its words), every table SQLite reads a name
// the check read, every named parameter of SQLite one the check read, and
// both must see a parameter or neither. A breach stops the run with the input.
//
// Built with clang only, off by default:
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DAUFMASS_FUZZ=ON -DAUFMASS_BENCH=OFF
//   cmake --build build-fuzz -j6 --target fuzz_lesart
//   mkdir -p /tmp/korpus
//   build-fuzz/fuzz/fuzz_lesart /tmp/korpus -dict=fuzz/sql.dict -max_len=160 -max_total_time=900
// (-jobs=N -workers=N for several processes). What it finds is kept as rows
// of the reading table in tests/output/tst_freiabfrage.cpp (lesart).
#include "lesartvergleich.h"
#include "output/freiabfrage.h"
#include "platform/data/sqllexer.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sqlite3* db = datenbank();
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const freiabfrage::Lesart l = freiabfrage::lesen(sql, data::Engine::SQLite);
    if (l.text != data::sql::placeholders(sql, data::Engine::SQLite).text) bruch(sql, QStringLiteral("text"));
    if (!l.fehler.isEmpty()) return 0;
    const lesartvergleich::MotorLesart m = lesartvergleich::sqliteLiest(db, l.text);
    if (!m.genommen) return 0;
    if (const QString a = lesartvergleich::abweichung(l, m); !a.isEmpty()) bruch(sql, a);
    return 0;
}
