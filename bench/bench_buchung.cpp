// Speed of what several workstations and large projects feel, on both
// engines (PostgreSQL when AUFMASS_TEST_PG names a server): one line post
// through the data module at 10 and at 10,000 lines in its measurement
// position against its bare statements, and the quantity summary of a
// project with 10,000 and 100,000 measurement positions against one
// INSERT ... SELECT ... GROUP BY making the same sums.
#include "common/benchfixture.h"

#include "core/datenmodul.h"
#include "core/schema.h"
#include "platform/data/ddl.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <map>
#include "platform/data/engine.h"

using namespace benchfix;

namespace {

// A database of one engine with project "P": five sheets (partial invoices
// 0, none, 1, 2, 3), `aufpos` measurement positions on them (bill positions
// 1 ... 5,000), and two more measurement positions with 10 and 10,000 lines.
struct Bestand {
    // The settings that open this database. klein and gross hold the lfdnr of the two extra
    // measurement positions, the one with 10 lines and the one with 10,000 lines.
    data::ServerSettings s;
    int klein = 0, gross = 0;
};

// A cache keyed by engine name plus position count, for example "sqlite10000". bestand fills it
// lazily, and aufraeumen reads it at shutdown.
std::map<QString, Bestand>& bestaende() {
    static std::map<QString, Bestand> b;
    return b;
}

// One temporary directory holds the files of every local database and lasts until the program
// ends.
QTemporaryDir& ordner() {
    static QTemporaryDir d;
    return d;
}

Bestand aufbauen(const QString& engine, int aufpos) {
    Bestand b;
    if (engine == QLatin1String("sqlite")) {
        // The local file is named after the position count, for example B10000, so the 10,000 and
        // 100,000 databases get separate files in the same directory.
        b.s.databaseName = QStringLiteral("B%1").arg(aufpos);
        b.s.dataDir = ordner().path();
    } else {
        auto server = pgServer();
        b.s = server;
        // The name takes the first 12 hex digits of a new UUID, so runs never reuse a database
        // name. It is created through a connection with the unchanged server settings, from
        // template0 with C collation.
        b.s.databaseName = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        data::Connection admin(server);
        admin.open();
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                       .arg(b.s.databaseName));
    }
    data::Connection c(b.s);
    c.open();  // the local engine's file
    // The schema is created first, outside the transaction that fills the data.
    DatenbankSchema(c).CreateDatenbank();
    // Every insert below runs in this one transaction, which is committed at the end, so the bulk
    // load is written in one go.
    data::Transaction tx(c);
    c.exec(QStringLiteral("insert into projekt (kommnr, bezeichn, lock, pos_oz) values ('P', 'Bank', 0, ?)"), {false});
    c.exec(QStringLiteral("insert into blatt (kommnr, blattnr, teilrechnr) values ('P','1',0), ('P','2',NULL), "
                          "('P','3',1), ('P','4',2), ('P','5',3)"));
    // zahlen(aufpos) supplies the row source n with its counter i. For example, i = 5,003 gives
    // lfdposnr 4, lfdblattnr 4 and aufmenge 5 × 0.5 = 2.5. With 100,000 rows, each bill position
    // appears 20 times.
    c.exec(zahlen(aufpos) + QStringLiteral("insert into aufpos (lfdposnr, lfdblattnr, kommnr, posnr, aufmenge) "
                                           "select 1 + i % 5000, 1 + i % 5, 'P', 'X', (i % 7) * 0.5 from n"));
    for (int zeilen : {10, 10000}) {
        // The lfdposnr is 0 and the posnr is 'Z', which set these two positions apart from the
        // bulk positions.
        c.exec(QStringLiteral("insert into aufpos (lfdposnr, lfdblattnr, kommnr, posnr, aufmenge) values (0, 1, 'P', 'Z', 0)"));
        // The newest lfdnr is read straight after the insert and taken as the key of the new
        // position. This holds here because nothing else writes to the new database during setup.
        QSqlQuery q = c.exec(QStringLiteral("select max(lfdnr) from aufpos"));
        q.next();
        (zeilen == 10 ? b.klein : b.gross) = q.value(0).toInt();
        // Each line points at the new position through aufmassposnr and has gesamt 1.5, so the
        // lines of the small position add up to 15 and those of the large one to 15,000. lfdznr is
        // the counter i.
        c.exec(zahlen(zeilen) + QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, gesamt, vorzeichen) "
                                               "select 'P', %1, i, 1.5, 1.5, '+' from n")
                                    .arg(q.value(0).toInt()));
    }
    tx.commit();
    return b;
}

// Only the first request for a key builds the database. The returned reference stays valid because
// inserting into a std::map does not move the elements already in it.
const Bestand& bestand(const QString& engine, int aufpos) {
    const QString key = engine + QString::number(aufpos);
    auto it = bestaende().find(key);
    if (it == bestaende().end()) it = bestaende().emplace(key, aufbauen(engine, aufpos)).first;
    return it->second;
}

// Opens the connection the way start-up does, then the project, measurement position and line
// tables, before the data module is handed to a benchmark.
std::unique_ptr<TDatenModul> modul(const Bestand& b) {
    auto dm = datenModulFuer(b.s);
    dm->Verbindung();  // opened as the start-up opens it
    dm->TabProjekt->open();
    dm->TabRavezuzPos->open();
    dm->TabBerechnung->open();
    return dm;
}

// --- one line post ---------------------------------------------------------------

void buchen(benchmark::State& state, const QString& engine, int zeilen) {
    // Both line benchmarks always use the 10,000-position database. Only the size of the position
    // being edited differs between their variants.
    const Bestand& b = bestand(engine, 10000);
    const int pos = zeilen == 10 ? b.klein : b.gross;
    auto dm = modul(b);
    // After locate, the line table must hold exactly that position's lines. If it does not, the
    // run is skipped rather than timing the wrong position.
    if (!dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {pos}) || dm->TabBerechnung->recordCount() != zeilen) {
        state.SkipWithError("measurement position missing");
        return;
    }
    data::DataSet* t = dm->TabBerechnung;
    data::Field& anzahl = t->fieldByName(QStringLiteral("anzahl"));
    int i = 0;
    for (auto _ : state) {
        t->edit();
        // For i = 1, 2, 3 the value is 2.0, 3.0, 1.0, and the cycle repeats. Each post therefore
        // writes a value that differs from the one before it and from the seeded 1.5.
        anzahl.setValue(1.0 + (++i % 3));
        t->post();
    }
}

// The statements a post needs: the line, the position locked, the sum and the
// quantity in one transaction, the line read back.
void buchenRoh(benchmark::State& state, const QString& engine, int zeilen) {
    const Bestand& b = bestand(engine, 10000);
    const int pos = zeilen == 10 ? b.klein : b.gross;
    data::Connection c(b.s);
    c.open();
    // The first line of the position is the one updated in every iteration.
    QSqlQuery erste = c.exec(QStringLiteral("select min(lfdnr) from berech where aufmassposnr = ?"), {pos});
    erste.next();
    const int lfdnr = erste.value(0).toInt();
    const bool pg = c.engine() == data::Engine::PostgreSQL;
    QSqlQuery zeile = vorbereitet(c, QStringLiteral("update berech set anzahl = ?, gesamt = ? where lfdnr = ?"));
    // PostgreSQL locks the position row with select for update. The local engine runs an update
    // that assigns lfdnr to itself, a write that changes nothing.
    QSqlQuery sperre = vorbereitet(c, pg ? QStringLiteral("select 1 from aufpos where lfdnr = ? for update")
                                         : QStringLiteral("update aufpos set lfdnr = lfdnr where lfdnr = ?"));
    QSqlQuery summe = vorbereitet(c, QStringLiteral("select sum(gesamt) from berech where aufmassposnr = ?"));
    QSqlQuery menge = vorbereitet(c, QStringLiteral("update aufpos set aufmenge = ? where lfdnr = ?"));
    QSqlQuery lesen = vorbereitet(c, QStringLiteral("select * from berech where lfdnr = ?"));
    int i = 0;
    for (auto _ : state) {
        // The same 2, 3, 1 cycle as in buchen, so both variants write the same values.
        const double a = 1.0 + (++i % 3);
        c.begin();
        zeile.bindValue(0, a);
        zeile.bindValue(1, a);
        zeile.bindValue(2, lfdnr);
        ausfuehren(zeile);
        sperre.bindValue(0, pos);
        ausfuehren(sperre);
        // finish drops the result set of the lock statement before the next step; the sum
        // statement is finished the same way after its value is read.
        sperre.finish();
        summe.bindValue(0, pos);
        ausfuehren(summe);
        summe.next();
        // The sum is read inside the transaction, so it already includes the line updated just
        // before.
        const double s = summe.value(0).toDouble();
        summe.finish();
        menge.bindValue(0, s);
        menge.bindValue(1, pos);
        ausfuehren(menge);
        c.commit();
        lesen.bindValue(0, lfdnr);
        // The read-back runs after the commit and reads every row, matching the read that a post
        // of the data module is compared against.
        ausfuehren(lesen);
        alleLesen(lesen);
    }
}

// --- quantity summary ------------------------------------------------------------------

void zusammenfassen(benchmark::State& state, const QString& engine, int aufpos) {
    auto dm = modul(bestand(engine, aufpos));
    // Ensures the rows exist before timing, so every timed run rewrites existing rows instead of
    // creating the first ones.
    dm->Mengen_Zusammenfassen();  // the rows exist: every run rewrites them
    for (auto _ : state) dm->Mengen_Zusammenfassen();
}

void einStatement(benchmark::State& state, const QString& engine, int aufpos) {
    data::Connection c(bestand(engine, aufpos).s);
    c.open();
    // A copy of the POSMENGE definition under another name, created only if it is missing, so the
    // rows of the data module are never touched.
    data::TableDef ziel = *schema::table(QStringLiteral("POSMENGE"));
    ziel.name = QStringLiteral("POSMENGE_VERGLEICH");
    if (!data::tableExists(c, ziel.name)) data::createTable(c, ziel);
    const bool pg = c.engine() == data::Engine::PostgreSQL;
    QSqlQuery leeren = vorbereitet(c, QStringLiteral("delete from posmenge_vergleich"));
    // Groups by bill position and partial invoice number, with a NULL invoice number counted as 0
    // ('ANG') and the others as 'TR'. Negative numbers are dropped. On the seeded sheets (0, NULL,
    // 1, 2, 3), each bill position gets at most four rows: 0, 1, 2 and 3.
    QSqlQuery summen = vorbereitet(
        c, QStringLiteral("INSERT INTO posmenge_vergleich (kommnr, lfdposnr, kennzeichen, mengenr, menge, bearbeitet) "
                          "SELECT ?, a.lfdposnr, CASE WHEN COALESCE(b.teilrechnr, 0) = 0 THEN 'ANG' ELSE 'TR' END, "
                          "COALESCE(b.teilrechnr, 0), COALESCE(SUM(a.aufmenge), 0), %1 "
                          "FROM aufpos a, blatt b "
                          "WHERE a.kommnr = ? AND a.lfdblattnr = b.lfdnr AND COALESCE(b.teilrechnr, 0) >= 0 "
                          "GROUP BY a.lfdposnr, COALESCE(b.teilrechnr, 0)")
               .arg(pg ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?")));
    // Computed once, outside the loop. It is bound as the bearbeitet value, and PostgreSQL casts
    // it to a timestamp.
    const QVariant heute = data::driverValue(data::todayMidnight());
    for (auto _ : state) {
        // Emptying the comparison table is left out of the timing, so only the summary insert and
        // its commit are measured.
        state.PauseTiming();
        ausfuehren(leeren);
        state.ResumeTiming();
        c.begin();
        // The parameters bind by position: 0 is the kommnr in the select list, 1 is the timestamp
        // in %1, and 2 is the kommnr in the WHERE clause.
        summen.bindValue(0, QStringLiteral("P"));
        summen.bindValue(1, heute);
        summen.bindValue(2, QStringLiteral("P"));
        ausfuehren(summen);
        c.commit();
    }
}

// Filled by anmelden and handed to hauptprogramm, which compares each module benchmark with its
// bare counterpart.
QList<Vergleich> g_vergleiche;

// Runs at application shutdown. It drops only the server databases, opens no admin connection when
// every database is local, and swallows database errors so that exit can go on.
void aufraeumen() {
    try {
        bool server = false;
        for (const auto& [key, b] : bestaende()) server = server || b.s.engine() == data::Engine::PostgreSQL;
        if (!server) return;
        data::Connection admin(pgServer());
        admin.open();
        for (const auto& [key, b] : bestaende())
            if (b.s.engine() == data::Engine::PostgreSQL)
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(b.s.databaseName));
    } catch (const data::DbError&) {
    }
}

void anmelden() {
    QStringList engines{QStringLiteral("sqlite")};
    // The server engine is added only when AUFMASS_TEST_PG is set, so a plain run measures the
    // local engine alone.
    if (!qEnvironmentVariableIsEmpty("AUFMASS_TEST_PG")) engines << QStringLiteral("postgres");
    for (const QString& e : engines) {
        for (int zeilen : {10, 10000}) {
            const QString s = QStringLiteral("BM_Zeile/%1/%2").arg(e).arg(zeilen);
            const QString r = QStringLiteral("BM_ZeileRoh/%1/%2").arg(e).arg(zeilen);
            // e and zeilen are captured by value, because the benchmarks run after these loop
            // variables have gone.
            benchmark::RegisterBenchmark(qPrintable(s), [e, zeilen](benchmark::State& st) { buchen(st, e, zeilen); })
                ->Unit(benchmark::kMillisecond)->MinTime(1.0);
            benchmark::RegisterBenchmark(qPrintable(r), [e, zeilen](benchmark::State& st) { buchenRoh(st, e, zeilen); })
                ->Unit(benchmark::kMillisecond)->MinTime(1.0);
            // Local engine: under 2 ms; server: within twice the bare statements.
            g_vergleiche << Vergleich{s, r, e == QLatin1String("sqlite") ? 0.0 : 2.0, e == QLatin1String("sqlite") ? 2.0 : 0.0, 1};
        }
        for (int aufpos : {10000, 100000}) {
            const QString s = QStringLiteral("BM_Summen/%1/%2").arg(e).arg(aufpos);
            const QString r = QStringLiteral("BM_SummenEinStatement/%1/%2").arg(e).arg(aufpos);
            benchmark::RegisterBenchmark(qPrintable(s), [e, aufpos](benchmark::State& st) { zusammenfassen(st, e, aufpos); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(qPrintable(r), [e, aufpos](benchmark::State& st) { einStatement(st, e, aufpos); })
                ->Unit(benchmark::kMillisecond);
            g_vergleiche << Vergleich{s, r, 3.0, 0, 1};
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks must be registered before hauptprogramm parses the flags and runs them.
    anmelden();
    // The throwaway server databases go while the application still exists.
    qAddPostRoutine(&aufraeumen);
    // Own databases: the shared one is not built.
    return hauptprogramm(argc, argv, g_vergleiche, true);
}
