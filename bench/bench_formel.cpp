// Speed of the formula check and of the evaluator on a parsed formula.
#include "core/calcexpress.h"
#include "core/formel.h"

#include <benchmark/benchmark.h>

namespace {

// 30 characters, as typed into a measurement line.
const QString kFormel30 = QStringLiteral("(2,5+3,75)*4-12/(1,5+0,5)^2+71");

void BM_FormelBerechnen(benchmark::State& state) {
    const QString& formel = kFormel30;
    QString meldung;
    for (auto _ : state) {
        double wert = FormelBerechnen(formel, meldung);
        benchmark::DoNotOptimize(wert);
    }
    if (meldung != QStringLiteral("Berechnung OK!"))
        state.SkipWithError("formula refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormelBerechnen);

void BM_Auswerten10(benchmark::State& state) {
    // Ten operators.
    TCalcExpress rechner;
    rechner.setFormula(QStringLiteral("2,5*3+4/2-1,5^2+(7-3)*2/4+8"));
    if (!rechner.HatAusdruck()) {
        state.SkipWithError("formula not parsed");
        return;
    }
    for (auto _ : state) {
        CalcErgebnis r = rechner.Auswerten();
        benchmark::DoNotOptimize(r.wert);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Auswerten10);

}  // namespace

BENCHMARK_MAIN();
