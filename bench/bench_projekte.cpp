// Start-up, project switch and project deletion with 20 projects and with
// ten times as many of the same size (500 bill positions, 10 sheets, 20
// rooms, 2,500 measurement positions and 10,000 lines each): time and memory
// with 200 projects should stay within 1.5 times those with 20. The start
// opens the tables as the start-up does and switches the detail tables as
// the main window's start view does; the switch attaches another project.
#include "common/benchfixture.h"

#include "core/datenmodul.h"
#include "core/schema.h"
#include "frame/ravezuzform.h"
#include "platform/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace benchfix;

namespace {

// An SQL expression that left-pads the value to three digits after 'P': 7 gives 'P007', 200 gives
// 'P200'. This is the same form BM_Loeschen types with "P%1" at width 3. Values above 999 keep
// only their last three digits.
QString projektNr(const QString& ausdruck) { return QStringLiteral("'P' || substr('000' || (%1), -3)").arg(ausdruck); }

// The temporary folder is static and shared by both sizes; each size gets its own database name in
// it. The bulk SELECTs read the helper table n that zahlen(count) sets before them, and their
// formulas take i from 1 upward.
data::ServerSettings aufbauen(int projekte) {
    static QTemporaryDir ordner;
    data::ServerSettings s;
    s.databaseName = QStringLiteral("PROJEKTE%1").arg(projekte);
    s.dataDir = ordner.path();
    data::Connection c(s);
    c.open();
    DatenbankSchema(c).CreateDatenbank();
    data::Transaction tx(c);
    c.exec(zahlen(projekte) + QStringLiteral("INSERT INTO projekt (kommnr, bezeichn, lock, pos_oz) SELECT %1, 'Projekt', 0, 0 FROM n")
                                  .arg(projektNr(QStringLiteral("i"))));
    // Positions 1…500 belong to P001 and 501…1000 to P002. Position numbers "0001"…"0500" repeat
    // in every project.
    c.exec(zahlen(projekte * 500) + QStringLiteral("INSERT INTO position (lfdnr, kommnr, losnr, titelnr, posnr, einheit) "
                                                   "SELECT i, %1, '1', '01', substr('0000' || ((i - 1) % 500 + 1), -4), 'm' FROM n")
                                        .arg(projektNr(QStringLiteral("(i - 1) / 500 + 1"))));
    // Ten sheets per project, numbered 1…10, with teilrechnr cycling 0…4.
    c.exec(zahlen(projekte * 10) + QStringLiteral("INSERT INTO blatt (lfdnr, kommnr, blattnr, teilrechnr) "
                                                  "SELECT i, %1, CAST((i - 1) % 10 + 1 AS TEXT), (i - 1) % 5 FROM n")
                                       .arg(projektNr(QStringLiteral("(i - 1) / 10 + 1"))));
    c.exec(zahlen(projekte * 20) + QStringLiteral("INSERT INTO raum (lfdnr, kommnr, raumnr) "
                                                  "SELECT i, %1, CAST((i - 1) % 20 + 1 AS TEXT) FROM n")
                                       .arg(projektNr(QStringLiteral("(i - 1) / 20 + 1"))));
    // Each project gets 2,500 measurement positions pointing only at its own positions, sheets and
    // rooms. For example, i = 2501 gives lfdposnr 500 + 0 + 1 = 501 and lfdblattnr 10 + 0 + 1 =
    // 11, the first of P002.
    c.exec(zahlen(projekte * 2500) +
           QStringLiteral("INSERT INTO aufpos (lfdnr, lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, titelnr, posnr, aufmenge, einheit) "
                          "SELECT i, ((i - 1) / 2500) * 500 + (i - 1) % 500 + 1, ((i - 1) / 2500) * 10 + (i - 1) % 10 + 1, "
                          "((i - 1) / 2500) * 20 + (i - 1) % 20 + 1, %1, '1', '01', "
                          "substr('0000' || ((i - 1) % 500 + 1), -4), 4.5, 'm' FROM n")
               .arg(projektNr(QStringLiteral("(i - 1) / 2500 + 1"))));
    // Ten thousand lines per project over its 2,500 measurement positions, so each gets four
    // lines. gesamt 4.5 equals anzahl 1.5 × laenge 3.
    c.exec(zahlen(projekte * 10000) +
           QStringLiteral("INSERT INTO berech (lfdnr, kommnr, aufmassposnr, lfdznr, anzahl, laenge, vorzeichen, gesamt, einheit) "
                          "SELECT i, %1, ((i - 1) / 10000) * 2500 + (i - 1) % 2500 + 1, (i - 1) / 2500 + 1, 1.5, 3, '+', 4.5, 'm' "
                          "FROM n")
               .arg(projektNr(QStringLiteral("(i - 1) / 10000 + 1"))));
    tx.commit();
    // Runs after the commit, outside the transaction, so the planner statistics see all inserted
    // rows.
    c.exec(QStringLiteral("ANALYZE"));
    return s;
}

// Builds each size at most once and caches its settings. The returned reference stays valid
// because std::map nodes do not move. Callers reach this before their timed loop, so building is
// never timed.
const data::ServerSettings& datenbank(int projekte) {
    static std::map<int, data::ServerSettings> gebaut;
    auto it = gebaut.find(projekte);
    if (it == gebaut.end()) it = gebaut.emplace(projekte, aufbauen(projekte)).first;
    return it->second;
}

// The start: the data module, the tables as the start-up opens them, and
// the start view's switching of the detail tables.
std::unique_ptr<TDatenModul> starten(const data::ServerSettings& s) {
    auto dm = datenModulFuer(s);
    // Called before the data sets open; its return value is not used.
    dm->Verbindung();
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{
             dm->TabProjekt, dm->TabPosition, dm->TabTitel, dm->TabLos, dm->TabPosMenge, dm->TabBerechnung,
             dm->TabBlatt, dm->TabRaum, dm->QRaum, dm->QBlatt, dm->TabRavezuzPos, dm->TabErfass, dm->TabMonteur})
        ds->open();
    // Each detail table is cleared and then linked again, in the same order for positions, sheets,
    // rooms and measurement positions.
    dm->ProjektLoesen();
    dm->Clear_Rel_TabPosition();
    dm->Rel_TabPosition_TabProjekt();
    dm->Clear_Rel_TabBlatt();
    dm->Rel_TabBlatt_TabProjekt();
    dm->Clear_Rel_TabRaum();
    dm->Rel_TabRaum_TabProjekt();
    dm->Clear_Rel_TabRavezuzPos();
    dm->Rel_TabRavezuzPos_TabProjekt();
    return dm;
}

// Memory growth keyed as "Start20", "Wechsel200" and so on. The benchmarks fill it, and main
// prints it after all runs.
std::map<QString, double>& speicher() {
    static std::map<QString, double> m;
    return m;
}

void BM_Start(benchmark::State& state, int projekte) {
    const data::ServerSettings& s = datenbank(projekte);
    double zuwachs = 0;
    for (auto _ : state) {
        const double vorher = speicherMb();
        auto dm = starten(s);
        // Keeps the largest growth of any run. Tearing the module down is paused, so the next run
        // starts from the freed state.
        zuwachs = std::max(zuwachs, speicherMb() - vorher);
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = zuwachs;
    speicher()[QStringLiteral("Start%1").arg(projekte)] = zuwachs;
}

// Another project attached: its rows only.
void BM_Wechsel(benchmark::State& state, int projekte) {
    // The start happens before the loop and is not timed.
    auto dm = starten(datenbank(projekte));
    int k = 0;
    const double vorher = speicherMb();
    for (auto _ : state) {
        dm->ProjektLoesen();
        // k % 20 keeps the switch among the first 20 rows, so both sizes cycle through the same
        // number of projects; the small database has only 20.
        dm->TabProjekt->setRecNo(k++ % 20);
        dm->ProjektAnbinden();
    }
    // After the last switch, the attached project must show exactly its own 2,500 measurement
    // positions.
    if (dm->TabRavezuzPos->recordCount() != 2500) state.SkipWithError("rows of the project missing");
    state.counters["MB"] = speicherMb() - vorher;
    speicher()[QStringLiteral("Wechsel%1").arg(projekte)] = speicherMb() - vorher;
}

// Looks up a button of the window by its object name.
QAbstractButton* knopf(QWidget& w, const char* name) { return w.findChild<QAbstractButton*>(QLatin1String(name)); }

// A project deleted through the main window (search, open, edit, delete,
// confirm); only the deletion is timed. Each run deletes another project.
void BM_Loeschen(benchmark::State& state, int projekte) {
    // The lambda answers true to every dialog, so the deletion's confirmation goes through without
    // a user.
    dialogs::setAnswerer([](dialogs::Kind, const QString&, const QString&) { return true; });
    auto dm = starten(datenbank(projekte));
    TRavezuzForm w(dm.get());
    w.show();
    // Starts at P001; each run opens and deletes the next project number.
    int k = 1;
    for (auto _ : state) {
        state.PauseTiming();
        knopf(w, "SpeedButtonSuchen")->click();
        w.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(QStringLiteral("P%1").arg(k++, 3, 10, QLatin1Char('0')));
        knopf(w, "SpeedButtonProjektOpen")->click();
        knopf(w, "SpeedButtonBearbeiten")->click();
        knopf(w, "SpeedButtonLoeschen")->click();
        state.ResumeTiming();
        // Only this confirming click falls inside the timing.
        knopf(w, "SpeedButtonJaLoeschen")->click();
    }
    QSqlQuery q = dm->Verbindung().exec(QStringLiteral("select count(*) from projekt"));
    q.next();
    // Each run removes one project. With 20 projects and 5 runs, 15 must remain.
    if (q.value(0).toInt() != projekte - int(state.iterations())) state.SkipWithError("projects not deleted");
}

}  // namespace

int main(int argc, char** argv) {
    // The project count is passed to the benchmark function and appears in the name, for example
    // "BM_Start/20".
    for (int p : {20, 200}) {
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_Start/%1").arg(p)), BM_Start, p)
            ->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_Wechsel/%1").arg(p)), BM_Wechsel, p)
            ->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    // Last: they change the databases.
    for (int p : {20, 200})
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_Loeschen/%1").arg(p)), BM_Loeschen, p)
            ->Unit(benchmark::kMillisecond)->Iterations(5);
    // 200 projects against 20: time within 1.5 times.
    const int rc = hauptprogramm(argc, argv,
                                 {{QStringLiteral("BM_Start/200"), QStringLiteral("BM_Start/20"), 1.5, 0, 1},
                                  {QStringLiteral("BM_Wechsel/200"), QStringLiteral("BM_Wechsel/20"), 1.5, 0, 1},
                                  {QStringLiteral("BM_Loeschen/200"), QStringLiteral("BM_Loeschen/20"), 1.5, 0, 1}},
                                 true);  // own databases
    // The factor is 0 when the growth with 20 projects is not positive, which avoids a division by
    // zero.
    std::printf("\nSpeicherzuwachs (MB)        20 Projekte  200 Projekte  Faktor\n");
    for (const char* was : {"Start", "Wechsel"}) {
        // operator[] inserts 0 for a label no benchmark wrote, such as a filtered-out run, so it
        // prints as 0.
        const double klein = speicher()[QStringLiteral("%1%2").arg(QLatin1String(was)).arg(20)];
        const double gross = speicher()[QStringLiteral("%1%2").arg(QLatin1String(was)).arg(200)];
        std::printf("%-27s %11.1f %13.1f %7.2f\n", was, klein, gross, klein > 0 ? gross / klein : 0.0);
    }
    return rc;
}
