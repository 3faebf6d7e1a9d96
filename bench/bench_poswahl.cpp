// The position picker on a project of 10,000 bill positions (SQLite): opening
// it (the positions read as the line editor links them, the window built and
// shown) against the bare SELECT of the same rows; typing a search of four
// characters, each keystroke moving to the nearest position in the rows
// already loaded, against a bare binary search over the same numbers.
#include "common/benchfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "measurement/poswahlform.h"
#include "platform/data/tabledataset.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace benchfix;

namespace {

// Each of the two open benchmarks checks that the data set or query yields exactly this many rows,
// the number inserted into the one project.
constexpr int kPositionen = 10000;
const QString kKommnr = QStringLiteral("4711");
// Typed one character per keystroke. Both search benchmarks expect to end on "35791": no multiple
// of 7 is "3579" exactly, and 35791 = 7 × 5113 is the smallest one from 35790 upward.
const QString kSuche = QStringLiteral("3579");

// Position number i × 7, zero-padded to five digits: i = 1 gives "00007", i = 10000 gives "70000".
// With equal width, string order equals numeric order. The steps of 7 leave gaps, so a typed
// prefix usually lands on the next number.
QString posnr(int i) { return QStringLiteral("%1").arg(i * 7, 5, 10, QLatin1Char('0')); }

// The temporary directory is declared before the data module. It is therefore built first, so its
// path exists for the setup, and it is destroyed after the module.
struct Umgebung {
    QTemporaryDir dir;
    std::unique_ptr<TDatenModul> dm;

    // Inserts the project and its positions in one transaction, opens the data sets, and puts
    // TabProjekt on the project before the three Rel_ calls run.
    Umgebung() {
        dm = benchfix::anmeldenUndDatenModul(QStringLiteral("POSWAHL"), dir.path());
        data::Connection& c = dm->Verbindung();
        {
            data::Transaction tx(c);
            c.exec(QStringLiteral("insert into projekt (kommnr, bezeichn, lock, pos_oz) values (?, ?, 0, ?)"),
                   {kKommnr, QStringLiteral("Picker"), false});
            // Prepared once and rebound for each of the 10,000 rows.
            QSqlQuery q = vorbereitet(c, QStringLiteral("insert into position (kommnr, losnr, titelnr, posnr, posnr_oz, "
                                                        "posbez1, posbez2, mengeges, einheit) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 1; i <= kPositionen; ++i) {
                // The title number changes every 500 positions: i = 1…499 gives "01", i = 500
                // gives "02", i = 10000 gives "21". The list order must match the nine insert
                // columns, because binding is by index.
                const QVariantList werte{kKommnr, QStringLiteral("1"), QStringLiteral("%1").arg(i / 500 + 1, 2, 10, QLatin1Char('0')),
                                         posnr(i), QStringLiteral("01.") + posnr(i), QStringLiteral("Position %1").arg(i),
                                         QStringLiteral("Langtext der Position"), i * 1.5, QStringLiteral("m2")};
                for (int k = 0; k < werte.size(); ++k) q.bindValue(k, werte.at(k));
                ausfuehren(q);
            }
            tx.commit();
        }
        // The data sets are opened before locate and the Rel_ calls use them.
        for (data::DataSet* ds : std::initializer_list<data::DataSet*>{dm->TabProjekt, dm->TabPosition, dm->TabBlatt,
                                                                        dm->TabRaum, dm->QRaum, dm->QBlatt,
                                                                        dm->TabRavezuzPos})
            ds->open();
        dm->TabProjekt->locate(QStringLiteral("kommnr"), {kKommnr});
        dm->Rel_TabBlatt_TabProjekt();
        dm->Rel_TabRavezuzPos_TabBlatt();
        dm->Rel_TabPosition_TabProjekt();
    }
};

// A function-local static, built on its first call. Each benchmark calls this before its timed
// loop, so the 10,000-row setup is never timed. The object then lives until program exit.
Umgebung& umgebung() {
    static Umgebung u;
    return u;
}

void BM_PosWahlOeffnen(benchmark::State& state) {
    TDatenModul& dm = *umgebung().dm;
    for (auto _ : state) {
        state.PauseTiming();
        // The relation is cleared untimed, so each timed run links the positions anew instead of
        // finding them already linked.
        dm.Clear_Rel_TabPosition();
        state.ResumeTiming();
        dm.Rel_TabPosition_TabProjekt();
        TPosWahlForm f(nullptr, &dm);
        f.show();
        // Lets the show and any queued events be handled inside the timing.
        QCoreApplication::processEvents();
        if (dm.TabPosition->recordCount() != kPositionen) state.SkipWithError("positions not loaded");
        state.PauseTiming();
        // Only the close is paused. The form is destroyed at the end of the loop body, after
        // ResumeTiming, so its destruction is timed.
        f.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PosWahlOeffnen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PosWahlOeffnenRoh(benchmark::State& state) {
    // A separate connection with the data module's settings, so the bare query does not go through
    // the data module.
    data::Connection c(umgebung().dm->Verbindung().settings());
    c.open();
    QSqlQuery q = vorbereitet(c, selectSql(QStringLiteral("POSITION"), {QStringLiteral("kommnr")},
                                           {QStringLiteral("kommnr"), QStringLiteral("posnr"), QStringLiteral("lfdnr")}));
    for (auto _ : state) {
        q.bindValue(0, kKommnr);
        ausfuehren(q);
        if (alleLesen(q) != kPositionen) state.SkipWithError("positions not read");
    }
}
BENCHMARK(BM_PosWahlOeffnenRoh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The form is built and shown once. Each timed run only types the four characters, each insert
// being one text change.
void BM_PosWahlSuche(benchmark::State& state) {
    TDatenModul& dm = *umgebung().dm;
    dm.Rel_TabPosition_TabProjekt();
    TPosWahlForm f(nullptr, &dm);
    f.show();
    for (auto _ : state) {
        state.PauseTiming();
        f.Edit3->clear();
        state.ResumeTiming();
        for (const QChar ch : kSuche) f.Edit3->insert(QString(ch));  // one keystroke each
    }
    // Reads the current row after the last run; the last keystroke must have moved TabPosition to
    // 35791.
    if (dm.TabPosition->fieldByName(QStringLiteral("posnr")).value().toString() != QStringLiteral("35791"))
        state.SkipWithError("search ended on the wrong position");
    state.SetItemsProcessed(state.iterations() * kSuche.size());
}
BENCHMARK(BM_PosWahlSuche)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PosWahlSucheRoh(benchmark::State& state) {
    // The loaded position numbers, in index order; a binary search per keystroke.
    std::vector<QString> nummern;
    for (int i = 1; i <= kPositionen; ++i) nummern.push_back(posnr(i));
    // lower_bound needs the range sorted under its comparator. For these ASCII digits, QString
    // order and UTF-8 byte order agree.
    std::sort(nummern.begin(), nummern.end());
    int gefunden = -1;
    for (auto _ : state) {
        QString text;
        for (const QChar ch : kSuche) {
            text += ch;
            // Each comparison converts both strings to UTF-8, so that cost is part of the timing.
            auto it = std::lower_bound(nummern.begin(), nummern.end(), text,
                                       [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
            // A prefix above every number, such as "8", gives end(); stepping back lands on
            // "70000". This needs a non-empty vector.
            if (it == nummern.end()) --it;
            gefunden = int(it - nummern.begin());
            benchmark::DoNotOptimize(gefunden);
        }
    }
    if (nummern.at(gefunden) != QStringLiteral("35791")) state.SkipWithError("search ended on the wrong position");
    state.SetItemsProcessed(state.iterations() * kSuche.size());
}
BENCHMARK(BM_PosWahlSucheRoh)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The last value of each entry equals the items each iteration counts: 1 opening, or
    // kSuche.size() = 4 keystrokes.
    return hauptprogramm(argc, argv,
                         {{QStringLiteral("BM_PosWahlOeffnen"), QStringLiteral("BM_PosWahlOeffnenRoh"), 2.0, 100.0, 1},
                          {QStringLiteral("BM_PosWahlSuche"), QStringLiteral("BM_PosWahlSucheRoh"), 0, 5.0, 4}},
                         true);
}
