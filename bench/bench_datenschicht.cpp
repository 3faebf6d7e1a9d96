// Speed of the data layer under the data module, each against the same
// statements run as bare QSqlQuery calls: moving to another project with every
// detail table re-linked, opening the 1,000 lines of a measurement position,
// posting one line (with the measured quantity of its position).
#include "common/benchfixture.h"

#include "platform/data/dataset.h"

#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace benchfix;

namespace {

// --- Project move ----------------------------------------------------------------

void BM_ProjektWechsel(benchmark::State& state) {
    auto dm = datenModul(1);
    int projekt = 1;
    for (auto _ : state) {
        // Alternates between the two projects, starting with project 2, so every locate is a real
        // move.
        projekt = projekt == 1 ? 2 : 1;
        dm->TabProjekt->locate(QStringLiteral("kommnr"), {kommnr(projekt)});
    }
    // After the loop, projekt is the last project moved to. That project has to show
    // kAufposJeProjekt positions, plus one more when it is project 1.
    if (dm->TabRavezuzPos->recordCount() != kAufposJeProjekt + (projekt == 1 ? 1 : 0))
        state.SkipWithError("measurement positions not loaded");
}
BENCHMARK(BM_ProjektWechsel)->Unit(benchmark::kMillisecond);

void BM_ProjektWechselRoh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    const QStringList k = {QStringLiteral("kommnr")};
    // Every detail statement is prepared once before the timing starts, so the loop measures only
    // binding, running and reading.
    QSqlQuery position = vorbereitet(c, selectSql("POSITION", k, {"kommnr", "posnr", "lfdnr"}));
    QSqlQuery posmenge = vorbereitet(c, selectSql("POSMENGE", {"lfdposnr"}, {"lfdposnr", "kennzeichen", "mengenr", "lfdnr"}));
    QSqlQuery los = vorbereitet(c, selectSql("LOS", k, {"kommnr", "lfdnr"}));
    QSqlQuery titel = vorbereitet(c, selectSql("TITEL", k, {"kommnr", "lfdnr"}));
    QSqlQuery aufpos = vorbereitet(
        c, selectSql("AUFPOS", k, {"kommnr", "lfdblattnr", "losnr", "titelnr", "posnr", "lfdraumnr", "lfdnr"}));
    QSqlQuery berech = vorbereitet(c, selectSql("BERECH", {"aufmassposnr"}, {"aufmassposnr", "lfdznr", "lfdnr"}));
    QSqlQuery blatt = vorbereitet(c, selectSql("BLATT", k, {"kommnr", "blattnr", "lfdnr"}));
    QSqlQuery raum = vorbereitet(c, selectSql("RAUM", k, {"kommnr", "raumnr", "lfdnr"}));
    QSqlQuery gliedC = vorbereitet(c, selectSql("C_Glied", k, {"kommnr", "gliednr", "lfdnr"}));
    QSqlQuery gliedD = vorbereitet(c, selectSql("D_Glied", k, {"kommnr", "gliednr", "lfdnr"}));
    QSqlQuery gliedE = vorbereitet(c, selectSql("E_Glied", k, {"kommnr", "gliednr", "lfdnr"}));
    QSqlQuery erfass = vorbereitet(c, selectSql("ERFASS", k, {"kommnr", "blattnr", "lfdnr"}));
    int projekt = 1;
    int aufposZeilen = 0;
    for (auto _ : state) {
        projekt = projekt == 1 ? 2 : 1;
        const QString nr = kommnr(projekt);
        QVariant erstePosition, erstesAufpos;
        position.bindValue(0, nr);
        ausfuehren(position);
        alleLesen(position, &erstePosition);
        // Bound to the value that alleLesen left in erstePosition, so it has to run after the
        // position query. berech depends on erstesAufpos in the same way.
        posmenge.bindValue(0, erstePosition);
        ausfuehren(posmenge);
        alleLesen(posmenge);
        for (QSqlQuery* q : {&los, &titel}) {
            q->bindValue(0, nr);
            ausfuehren(*q);
            alleLesen(*q);
        }
        aufpos.bindValue(0, nr);
        ausfuehren(aufpos);
        // The measurement position row count is kept for the check after the loop.
        aufposZeilen = alleLesen(aufpos, &erstesAufpos);
        berech.bindValue(0, erstesAufpos);
        ausfuehren(berech);
        alleLesen(berech);
        for (QSqlQuery* q : {&blatt, &raum, &gliedC, &gliedD, &gliedE, &erfass}) {
            q->bindValue(0, nr);
            ausfuehren(*q);
            alleLesen(*q);
        }
    }
    if (aufposZeilen < kAufposJeProjekt) state.SkipWithError("measurement positions not read");
}
BENCHMARK(BM_ProjektWechselRoh)->Unit(benchmark::kMillisecond);

// --- Opening the lines of a measurement position --------------------------------------

void BM_ZeilenOeffnen(benchmark::State& state) {
    auto dm = datenModul(1);
    data::DataSet* aufpos = dm->TabRavezuzPos;
    const QString lfdnr = QStringLiteral("lfdnr");
    for (auto _ : state) {
        // The untimed move to the small position means that each timed locate is a change to the
        // large position and loads its lines again.
        state.PauseTiming();
        aufpos->locate(lfdnr, {aufposKlein(1)});
        state.ResumeTiming();
        aufpos->locate(lfdnr, {aufposGross(1)});
    }
    if (dm->TabBerechnung->recordCount() != kZeilenGross) state.SkipWithError("lines not loaded");
    // Items are iterations × kZeilenGross lines, so the report shows lines per second.
    state.SetItemsProcessed(state.iterations() * kZeilenGross);
}
BENCHMARK(BM_ZeilenOeffnen)->Unit(benchmark::kMillisecond);

void BM_ZeilenOeffnenRoh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    QSqlQuery berech = vorbereitet(c, selectSql("BERECH", {"aufmassposnr"}, {"aufmassposnr", "lfdznr", "lfdnr"}));
    int n = 0;
    for (auto _ : state) {
        berech.bindValue(0, aufposGross(1));
        ausfuehren(berech);
        n = alleLesen(berech);
    }
    if (n != kZeilenGross) state.SkipWithError("lines not read");
    state.SetItemsProcessed(state.iterations() * kZeilenGross);
}
BENCHMARK(BM_ZeilenOeffnenRoh)->Unit(benchmark::kMillisecond);

// --- Posting one line ------------------------------------------------------------------

// One line typed into the current measurement position and posted; removed
// again outside the timing.
void zeileBuchen(benchmark::State& state, int aufposNr) {
    auto dm = datenModul(1);
    data::DataSet* zeilen = dm->TabBerechnung;
    if (!dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufposNr})) {
        state.SkipWithError("measurement position missing");
        return;
    }
    // Each post is followed by an untimed delete, so after the loop the count must be back to this
    // value.
    const int vorher = zeilen->recordCount();
    for (auto _ : state) {
        zeilen->append();
        zeilen->fieldByName(QStringLiteral("anzahl")).setValue(2.0);
        zeilen->fieldByName(QStringLiteral("laenge")).setValue(3.5);
        zeilen->fieldByName(QStringLiteral("breite")).setValue(1.25);
        zeilen->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("Wand Nord"));
        zeilen->post();
        state.PauseTiming();
        zeilen->deleteRecord();
        state.ResumeTiming();
    }
    if (zeilen->recordCount() != vorher) state.SkipWithError("lines left over");
}

void BM_ZeileBuchen(benchmark::State& state) { zeileBuchen(state, aufposKlein(1)); }
BENCHMARK(BM_ZeileBuchen)->Unit(benchmark::kMillisecond);
void BM_ZeileBuchenBei1000(benchmark::State& state) { zeileBuchen(state, aufposGross(1)); }
BENCHMARK(BM_ZeileBuchenBei1000)->Unit(benchmark::kMillisecond);

// The statements of a line post: the insert, the sum, the quantity of the
// measurement position in one transaction, then the lines read again.
void zeileBuchenRoh(benchmark::State& state, int aufposNr) {
    data::Connection c(datenbank().settings);
    c.open();
    RohZeilenBuchung roh(c);
    QSqlQuery loeschen = vorbereitet(c, QStringLiteral("delete from berech where lfdnr = ?"));
    // Each inserted row gets a new line number, the first being 5,001.
    int zeilennr = 5000;
    for (auto _ : state) {
        // 8.75 equals 2.0 × 3.5 × 1.25, the three numbers that come before it in this list. These
        // are the same values that zeileBuchen types in.
        const QVariant neu = roh.buchen({aufposNr, 2.0, 3.5, 1.25, QVariant(), QStringLiteral("+"),
                                         QStringLiteral("Wand Nord"), QVariant(), QStringLiteral("m"), QVariant(),
                                         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 8.75,
                                         kommnr(1), ++zeilennr});
        state.PauseTiming();
        // The delete and the recomputed quantity share one untimed transaction, so every iteration
        // starts with the same lines and the same quantity.
        c.begin();
        loeschen.bindValue(0, neu);
        ausfuehren(loeschen);
        roh.mengeNeu(aufposNr);
        c.commit();
        state.ResumeTiming();
    }
}

void BM_ZeileBuchenRoh(benchmark::State& state) { zeileBuchenRoh(state, aufposKlein(1)); }
BENCHMARK(BM_ZeileBuchenRoh)->Unit(benchmark::kMillisecond);
void BM_ZeileBuchenBei1000Roh(benchmark::State& state) { zeileBuchenRoh(state, aufposGross(1)); }
BENCHMARK(BM_ZeileBuchenBei1000Roh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Each entry pairs a data module benchmark with its bare statement benchmark.
    return hauptprogramm(argc, argv,
                         {{QStringLiteral("BM_ProjektWechsel"), QStringLiteral("BM_ProjektWechselRoh"), 1.5, 100, 1},
                          {QStringLiteral("BM_ZeilenOeffnen"), QStringLiteral("BM_ZeilenOeffnenRoh"), 1.5, 0, 1},
                          {QStringLiteral("BM_ZeileBuchen"), QStringLiteral("BM_ZeileBuchenRoh"), 1.5, 2, 1},
                          {QStringLiteral("BM_ZeileBuchenBei1000"), QStringLiteral("BM_ZeileBuchenBei1000Roh"), 1.5, 2, 1}});
}
