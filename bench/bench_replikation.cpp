// Speed of the replication: a project of 10,000 bill positions from the
// network to the notebook, and 1,000 site-capture rows back, each against bare
// statements doing the same copy in one transaction (SQLite on both sides).
#include "core/schema.h"
#include "platform/dbadmin/dbadmin.h"
#include "replication/abgleich.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>
#include "platform/data/wallclock.h"

namespace {

constexpr int kPositionen = 10000;
constexpr int kErfass = 1000;
const QString kKomm = QStringLiteral("4711");

// The folder is declared before the connection, so the connection is destroyed first and the
// folder is removed after it.
struct Seite {
    QTemporaryDir ordner;
    std::unique_ptr<data::Connection> c;
};

// Each call makes a new database of the same name in its own temporary folder, registers it
// through a dbadmin session, creates the schema and opens the connection.
std::unique_ptr<Seite> seite() {
    auto s = std::make_unique<Seite>();
    data::ServerSettings e;
    e.databaseName = QStringLiteral("ROVIDOZ");
    e.dataDir = s->ordner.path();
    dbadmin::Session sitzung;
    sitzung.connect(e);
    sitzung.registerDatabase(e.databaseName, e.dataDir);
    s->c = std::make_unique<data::Connection>(e);
    DatenbankSchema(*s->c).CreateDatenbank();
    s->c->open();
    return s;
}

// Discards the query result; lets the string literals below pass as SQL.
void exec(data::Connection& c, const QString& sql, const QVariantList& v = {}) { c.exec(sql, v); }

// The network: one project with 10,000 positions, 20 sheets, 50 rooms, 20 fitters.
Seite& netz() {
    // Built once on the first call, inside one transaction, and shared by every benchmark as the
    // network side.
    static std::unique_ptr<Seite> n = [] {
        auto s = seite();
        data::Connection& c = *s->c;
        c.begin();
        exec(c, "insert into projekt (kommnr, bezeichn, lock, pos_oz) values (?, 'Kunde', 0, ?)", {kKomm, false});
        exec(c, "insert into los (kommnr, losnr) values (?, '1')", {kKomm});
        // Ten titles. Positions use p % 10 + 1, so p = 10 goes to title 1 and p = 1 to title 2,
        // covering all ten.
        for (int t = 1; t <= 10; ++t)
            exec(c, "insert into titel (kommnr, losnr, titelnr) values (?, '1', ?)", {kKomm, QString::number(t)});
        // One timestamp for every position's bearbeitet.
        const QDateTime jetzt = data::wallClockNow();
        // execCached reuses the prepared insert for all 10,000 rows. finish ends each result
        // before the next execution. The six-digit position number makes p = 42 into "000042".
        for (int p = 1; p <= kPositionen; ++p)
            c.execCached("insert into position (kommnr, losnr, titelnr, posnr, posbez1, einheit, preis, bearbeitet) "
                         "values (?, '1', ?, ?, 'Mauerwerk aus Kalksandstein', 'm²', 47.5, ?)",
                         {kKomm, QString::number(p % 10 + 1), QStringLiteral("%1").arg(p, 6, 10, QLatin1Char('0')), jetzt})
                .finish();
        for (int b = 1; b <= 20; ++b) exec(c, "insert into blatt (kommnr, blattnr, teilrechnr) values (?, ?, 1)", {kKomm, QString::number(b)});
        for (int r = 1; r <= 50; ++r) exec(c, "insert into raum (kommnr, raumnr) values (?, ?)", {kKomm, QString::number(r)});
        // Fitters carry no project number, which is why the bare copy reads MONTEUR unfiltered.
        for (int m = 1; m <= 20; ++m) exec(c, "insert into monteur (name) values (?)", {QStringLiteral("Monteur %1").arg(m)});
        c.commit();
        return s;
    }();
    return *n;
}

// Empties every table the copy fills, plus erfass, outside the timing, so each run inserts into
// empty tables.
void notebookLeeren(data::Connection& c) {
    for (const char* t : {"projekt", "los", "titel", "position", "blatt", "raum", "monteur", "erfass"})
        exec(c, QStringLiteral("delete from %1").arg(QLatin1String(t)));
}

void BM_NetzNachNotebook(benchmark::State& state) {
    // The notebook is created once, before the loop; each run builds a new Abgleich on the same
    // two connections.
    auto pc = seite();
    for (auto _ : state) {
        state.PauseTiming();
        notebookLeeren(*pc->c);
        state.ResumeTiming();
        repl::Abgleich(*netz().c, *pc->c).NetzNachNotebook(kKomm);
    }
}
BENCHMARK(BM_NetzNachNotebook)->Unit(benchmark::kMillisecond);

// Bare: every row read and written with all its columns in one transaction.
void BM_NetzNachNotebookBlank(benchmark::State& state) {
    auto pc = seite();
    for (auto _ : state) {
        state.PauseTiming();
        notebookLeeren(*pc->c);
        state.ResumeTiming();
        data::Transaction t(*pc->c);
        for (const char* name : {"PROJEKT", "LOS", "TITEL", "POSITION", "BLATT", "RAUM", "MONTEUR"}) {
            // The same column list feeds the select and the insert, so the read values bind
            // positionally in column order.
            const data::TableDef def = schema::effektiv(QLatin1String(name));
            QStringList spalten, marken;
            for (const data::ColumnDef& col : def.columns) spalten << col.name, marken << QStringLiteral("?");
            // Only MONTEUR is read whole; every other table is filtered by kKomm.
            const bool alle = QLatin1String(name) == QLatin1String("MONTEUR");
            QSqlQuery q = netz().c->exec(QStringLiteral("select %1 from %2%3").arg(spalten.join(','), QLatin1String(name),
                                                                              alle ? QString() : QStringLiteral(" where kommnr = ?")),
                                         alle ? QVariantList{} : QVariantList{kKomm});
            // Built once per table, so execCached can reuse one prepared insert for all its rows.
            const QString ins = QStringLiteral("insert into %1 (%2) values (%3)").arg(QLatin1String(name), spalten.join(','), marken.join(','));
            while (q.next()) {
                QVariantList v;
                for (int i = 0; i < spalten.size(); ++i) v << q.value(i);
                pc->c->execCached(ins, v).finish();
            }
        }
        // One commit for all seven tables.
        t.commit();
    }
}
BENCHMARK(BM_NetzNachNotebookBlank)->Unit(benchmark::kMillisecond);

// The notebook with the project and 1,000 captured rows; the network's
// copies of them are removed and the rows unmarked before every run.
struct Zurueck {
    // The notebook is created in the member initializer, before the constructor body runs.
    std::unique_ptr<Seite> pc = seite();
    Zurueck() {
        // The project is first copied over by the replication itself; then kErfass capture rows
        // are added in one transaction.
        repl::Abgleich(*netz().c, *pc->c).NetzNachNotebook(kKomm);
        data::Connection& c = *pc->c;
        c.begin();
        const QDateTime heute = data::todayMidnight();
        // Each row gets a six-digit position number in the same form as the network's positions: i
        // = 0 gives "000001" and wert01 = 1.25. uebergeben false marks the row as unsent.
        for (int i = 0; i < kErfass; ++i)
            c.execCached("insert into erfass (kommnr, blattnr, datum, lfdposnr, posnr, posbez1, raum01, wert01, uebergeben) "
                         "values (?, '1', ?, ?, ?, 'Mauerwerk', 'R1', ?, ?)",
                         {kKomm, heute, i + 1, QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), 1.25 + i, false})
                .finish();
        c.commit();
    }
    // Deletes every erfass row on the network, not only those of kKomm, and marks all notebook
    // rows unsent, so each run sends all 1,000 again.
    void zuruecksetzen() {
        exec(*netz().c, "delete from erfass");
        exec(*pc->c, "update erfass set uebergeben = ?", {false});
    }
};

void BM_NotebookNachNetz(benchmark::State& state) {
    // Built before the loop, so the setup is not timed.
    Zurueck z;
    for (auto _ : state) {
        state.PauseTiming();
        z.zuruecksetzen();
        state.ResumeTiming();
        repl::Abgleich(*netz().c, *z.pc->c).NotebookNachNetz(kKomm);
    }
}
BENCHMARK(BM_NotebookNachNetz)->Unit(benchmark::kMillisecond);

// Bare: the unsent rows read, inserted on the network in one transaction,
// then marked on the notebook in one transaction.
void BM_NotebookNachNetzBlank(benchmark::State& state) {
    Zurueck z;
    const data::TableDef def = schema::effektiv(QStringLiteral("ERFASS"));
    QStringList spalten, marken;
    // lfdnr is not inserted. It is read separately, as column 0, to mark the rows afterwards.
    for (const data::ColumnDef& col : def.columns)
        if (col.name != QLatin1String("lfdnr")) spalten << col.name, marken << QStringLiteral("?");
    const QString ins = QStringLiteral("insert into erfass (%1) values (%2)").arg(spalten.join(','), marken.join(','));
    for (auto _ : state) {
        state.PauseTiming();
        z.zuruecksetzen();
        state.ResumeTiming();
        // lfdnr comes first, so insert column i-1 is read as value(i) for i = 1…spalten.size().
        QSqlQuery q = z.pc->c->exec(QStringLiteral("select lfdnr, %1 from erfass where kommnr = ? and uebergeben = ?")
                                        .arg(spalten.join(',')),
                                    {kKomm, false});
        QVariantList nummern;
        // The network transaction is open while the notebook query is still being read.
        data::Transaction t(*netz().c);
        while (q.next()) {
            nummern << q.value(0);
            QVariantList v;
            for (int i = 1; i <= spalten.size(); ++i) v << q.value(i);
            netz().c->execCached(ins, v).finish();
        }
        t.commit();
        // A second transaction on the notebook marks each collected row sent, one update per
        // number.
        data::Transaction m(*z.pc->c);
        // std::as_const keeps the range-for from detaching the QVariantList.
        for (const QVariant& n : std::as_const(nummern))
            z.pc->c->execCached("update erfass set uebergeben = ? where lfdnr = ?", {true, n}).finish();
        m.commit();
    }
}
BENCHMARK(BM_NotebookNachNetzBlank)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object exists before the benchmark library parses the arguments and lives
    // through all runs. The exit code is 0 whatever the timings.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
