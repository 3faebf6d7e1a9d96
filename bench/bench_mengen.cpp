// Speed of the quantity rules: the quantity summary of a project with 10,000
// lines against one INSERT ... SELECT ... GROUP BY making the same sums, and
// 1,000 lines posted one by one through the data module (each with the
// measured quantity of its position) against the same statements run bare.
#include "common/benchfixture.h"

#include "core/schema.h"
#include "platform/data/ddl.h"

#include <QDate>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include "platform/data/engine.h"

using namespace benchfix;

namespace {

constexpr int kZeilen = 1000;

// --- Quantity summary -------------------------------------------------------------

void BM_MengenZusammenfassen(benchmark::State& state) {
    auto dm = datenModul(1);
    dm->Mengen_Zusammenfassen();  // the rows exist: every run rewrites them
    for (auto _ : state) dm->Mengen_Zusammenfassen();
    QSqlQuery q = dm->Verbindung().exec(QStringLiteral("select count(*) from posmenge where kommnr = ?"), {kommnr(1)});
    q.next();
    state.counters["Zeilen"] = q.value(0).toDouble();
}
BENCHMARK(BM_MengenZusammenfassen)->Unit(benchmark::kMillisecond);

// The same sums in one statement, into a table of POSMENGE's layout (emptied
// outside the timing).
void BM_MengenEinStatement(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    data::TableDef ziel = *schema::table(QStringLiteral("POSMENGE"));
    ziel.name = QStringLiteral("POSMENGE_VERGLEICH");
    if (!data::tableExists(c, ziel.name)) data::createTable(c, ziel);
    QSqlQuery leeren = vorbereitet(c, QStringLiteral("delete from posmenge_vergleich"));
    QSqlQuery summen = vorbereitet(
        c, QStringLiteral(
               "INSERT INTO posmenge_vergleich (kommnr, lfdposnr, kennzeichen, mengenr, menge, bearbeitet) "
               "SELECT ?, a.lfdposnr, CASE WHEN COALESCE(b.teilrechnr, 0) = 0 THEN 'ANG' ELSE 'TR' END, "
               "COALESCE(b.teilrechnr, 0), COALESCE(SUM(a.aufmenge), 0), ? "
               "FROM aufpos a, blatt b "
               "WHERE a.kommnr = ? AND a.lfdblattnr = b.lfdnr AND COALESCE(b.teilrechnr, 0) >= 0 "
               "GROUP BY a.lfdposnr, COALESCE(b.teilrechnr, 0)"));
    const QVariant heute = data::driverValue(data::todayMidnight());
    int zeilen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ausfuehren(leeren);
        state.ResumeTiming();
        c.begin();
        summen.bindValue(0, kommnr(1));
        summen.bindValue(1, heute);
        summen.bindValue(2, kommnr(1));
        ausfuehren(summen);
        zeilen = summen.numRowsAffected();
        c.commit();
    }
    state.counters["Zeilen"] = zeilen;
}
BENCHMARK(BM_MengenEinStatement)->Unit(benchmark::kMillisecond);

// --- 1,000 lines posted one by one ----------------------------------------------------

// Empties the measurement position without lines again (outside the timing).
void leerMachen(data::Connection& c) {
    c.exec(QStringLiteral("delete from berech where aufmassposnr = ?"), {aufposLeer()});
    c.exec(QStringLiteral("update aufpos set aufmenge = 0 where lfdnr = ?"), {aufposLeer()});
}

void BM_ZeilenBuchen1000(benchmark::State& state) {
    auto dm = datenModul(1);
    data::DataSet* zeilen = dm->TabBerechnung;
    if (!dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufposLeer()})) {
        state.SkipWithError("measurement position missing");
        return;
    }
    data::Field& anzahl = zeilen->fieldByName(QStringLiteral("anzahl"));
    data::Field& laenge = zeilen->fieldByName(QStringLiteral("laenge"));
    data::Field& text = zeilen->fieldByName(QStringLiteral("text"));
    for (auto _ : state) {
        for (int i = 0; i < kZeilen; ++i) {
            zeilen->append();
            anzahl.setValue(1.0 + i % 3);
            laenge.setValue(2.5);
            text.setValue(QStringLiteral("Wand"));
            zeilen->post();
        }
        state.PauseTiming();
        if (zeilen->recordCount() != kZeilen) state.SkipWithError("lines missing");
        leerMachen(dm->Verbindung());
        zeilen->refresh();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kZeilen);
}
BENCHMARK(BM_ZeilenBuchen1000)->Unit(benchmark::kMillisecond);

// The statements of each post: the insert, the sum and the quantity of the
// measurement position in one transaction, then the lines read again.
void BM_ZeilenBuchen1000Roh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    RohZeilenBuchung roh(c);
    const int pos = aufposLeer();
    for (auto _ : state) {
        for (int i = 0; i < kZeilen; ++i) {
            const double a = 1.0 + i % 3;
            roh.buchen({pos, a, 2.5, QVariant(), QVariant(), QStringLiteral("+"), QStringLiteral("Wand"), QVariant(),
                        QStringLiteral("m"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        QVariant(), a * 2.5, kommnr(1), i + 1});
        }
        state.PauseTiming();
        leerMachen(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kZeilen);
}
BENCHMARK(BM_ZeilenBuchen1000Roh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return hauptprogramm(
        argc, argv,
        {{QStringLiteral("BM_MengenZusammenfassen"), QStringLiteral("BM_MengenEinStatement"), 3.0, 200, 1},
         {QStringLiteral("BM_ZeilenBuchen1000"), QStringLiteral("BM_ZeilenBuchen1000Roh"), 0, 2, kZeilen}});
}
