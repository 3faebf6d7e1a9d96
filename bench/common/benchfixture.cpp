/*
 * Builds the shared benchmark database once per process and provides the helpers that the
 * data-layer benchmarks share. datenbank() creates the SQLite file in a temporary folder and fills
 * it through aufbauen, mostly with INSERT ... SELECT statements over the row source that zahlen
 * makes. The datenModul functions point the global settings and DatenModul at such a file and open
 * it as the start-up does. The bare twins use vorbereitet, ausfuehren and alleLesen on a plain
 * connection, and RohZeilenBuchung repeats a line post statement by statement. hauptprogramm runs
 * the registered benchmarks through a reporter that keeps each run's time per iteration, then
 * prints each data-layer figure against its bare twin.
 */
#include "common/benchfixture.h"
#include "common/konsole.h"

#include "core/inidaten.h"
#include "core/schema.h"
#include "platform/dbadmin/dbadmin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace benchfix {

// The seed row SELECT 1 has no condition, so the source yields at least one row even for n below
// 1. For n = 3 it yields 1, 2, 3.
QString zahlen(int n) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

// Reads the second field of /proc/self/statm, the resident page count, and scales it by the page
// size: 25,600 pages of 4,096 bytes give 100 MB. If the file cannot be opened or two fields cannot
// be read, the result is 0.
double speicherMb() {
    long seiten = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &seiten, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

namespace {

// The unit of the bill position q (0-based within its project).
const char* kEinheitAusQ = "CASE q % 5 WHEN 0 THEN 'm' WHEN 1 THEN 'm2' WHEN 2 THEN 'cbm' WHEN 3 THEN 'St' ELSE 'kg' END";

// All keys are derived from the row number i, so one table's row numbers line up with the running
// numbers another table refers to. SQL modulo is written as "% 5" with a space, which QString::arg
// does not take for a placeholder; only %1 to %4 without a space are replaced.
void aufbauen(data::Connection& c) {
    {
        // The schema object lives only in this block, so it is gone before the transaction opens.
        DatenbankSchema schema(c);
        schema.CreateDatenbank();
    }
    data::Transaction tx(c);
    const int nPos = kProjekte * kPositionenJeProjekt;
    const int nAufpos = kProjekte * kAufposJeProjekt;
    const int nZeilen = kProjekte * kZeilenJeProjekt;

    // i = 5 gives kommnr 'P05' (the last two characters of '005') and kdnr 'K0005'.
    c.exec(zahlen(kProjekte) + QStringLiteral(
        "INSERT INTO projekt (kommnr, kdnr, bezeichn, ort, zeitfaktor, lock, pos_oz) "
        "SELECT 'P' || substr('00' || (i), -2), 'K' || substr('0000' || (i), -4), 'Projekt ' || i, 'Musterstadt', 1.0, 0, 0 FROM n"));
    c.exec(zahlen(kProjekte * 2) + QStringLiteral(
        "INSERT INTO los (lfdnr, kommnr, losnr, losbez1) "
        "SELECT i, 'P' || substr('00' || ((i - 1) / 2 + 1), -2), CAST((i - 1) % 2 + 1 AS TEXT), 'Los ' || ((i - 1) % 2 + 1) FROM n"));
    // Ten titles per project, five per Los. i = 13 gives P02, lfdlosnr (12 / 10) * 2 + (12 % 10) /
    // 5 + 1 = 3 (the first Los of P02), losnr '1' and titelnr '03'.
    c.exec(zahlen(kProjekte * 10) + QStringLiteral(
        "INSERT INTO titel (lfdnr, kommnr, lfdlosnr, losnr, titelnr, titelbez1) "
        "SELECT i, 'P' || substr('00' || ((i - 1) / 10 + 1), -2), ((i - 1) / 10) * 2 + ((i - 1) % 10) / 5 + 1, "
        "CAST(((i - 1) % 10) / 5 + 1 AS TEXT), substr('00' || ((i - 1) % 10 + 1), -2), 'Titel' FROM n"));
    // p is the project and q the 0-based position within it, with 50 positions per title and 250
    // per Los. i = 523 gives p = 2, q = 22: lfdtitelnr 11, losnr '1', titelnr '01', posnr '0230',
    // unit 'cbm' and price 32.
    c.exec((zahlen(nPos) + QStringLiteral(
        "INSERT INTO position (lfdnr, kommnr, lfdtitelnr, losnr, titelnr, posnr, kennung, posbez1, posbez2, einheit, "
        "preis, mengeges, zeit1, lohnnetto1, matnetto1) "
        "SELECT i, 'P' || substr('00' || (p), -2), (p - 1) * 10 + q / 50 + 1, CAST(q / 250 + 1 AS TEXT), substr('00' || (q / 50 + 1), -2), "
        "substr('0000' || ((q + 1) * 10), -4), 'N', 'Position ' || (q + 1), 'Langtext der Position', ")
        + QLatin1String(kEinheitAusQ) + QStringLiteral(
        ", 10.0 + q % 50, 100.0, 0.5, 12.5, 30.0 "
        "FROM (SELECT i, (i - 1) / %1 + 1 AS p, (i - 1) % %1 AS q FROM n)")).arg(kPositionenJeProjekt));
    // Sheet index (i - 1) % 10 sets the partial-invoice number: 0, NULL, 1, 1, 2, 2, 3, 3, 4, -1.
    // A bill position's copy c lands on sheet 2c or 2c+1, so each copy sees one of these pairs.
    c.exec(zahlen(kProjekte * 10) + QStringLiteral(
        "INSERT INTO blatt (lfdnr, kommnr, blattnr, bezeichnung1, teilrechnr) "
        "SELECT i, 'P' || substr('00' || ((i - 1) / 10 + 1), -2), substr('000' || ((i - 1) % 10 + 1), -3), 'Blatt ' || ((i - 1) % 10 + 1), "
        "CASE (i - 1) % 10 WHEN 0 THEN 0 WHEN 1 THEN NULL WHEN 2 THEN 1 WHEN 3 THEN 1 WHEN 4 THEN 2 WHEN 5 THEN 2 "
        "WHEN 6 THEN 3 WHEN 7 THEN 3 WHEN 8 THEN 4 ELSE -1 END FROM n"));
    c.exec(zahlen(kProjekte * 20) + QStringLiteral(
        "INSERT INTO raum (lfdnr, kommnr, raumnr, bezeichnung1) "
        "SELECT i, 'P' || substr('00' || ((i - 1) / 20 + 1), -2), substr('000' || ((i - 1) % 20 + 1), -3), 'Raum ' || ((i - 1) % 20 + 1) "
        "FROM n"));
    // Measurement positions: the bill position q of copy c lies on sheet 2c or 2c+1.
    c.exec((zahlen(nAufpos) + QStringLiteral(
        "INSERT INTO aufpos (lfdnr, lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, titelnr, posnr, bezeichnung1, "
        "angmenge, einheit) "
        "SELECT i, CASE WHEN j % 100 = 50 THEN 0 ELSE (p - 1) * %1 + q + 1 END, (p - 1) * 10 + (j / %1) * 2 + q % 2 + 1, "
        "(p - 1) * 20 + j % 20 + 1, 'P' || substr('00' || (p), -2), CAST(q / 250 + 1 AS TEXT), substr('00' || (q / 50 + 1), -2), "
        "substr('0000' || ((q + 1) * 10), -4), 'Aufmass ' || (q + 1), 100.0, ")
        + QLatin1String(kEinheitAusQ) + QStringLiteral(
        " FROM (SELECT i, (i - 1) / %2 + 1 AS p, (i - 1) % %2 AS j, ((i - 1) % %2) % %1 AS q FROM n)"))
            .arg(kPositionenJeProjekt)
            .arg(kAufposJeProjekt));
    // The generated measurement positions end at 50,000. For example, i = 2753 there gave project
    // 2, bill position 753, sheet 11 and room 33. This extra one is number 50,001 on P01, with
    // quantity 0 and no lines.
    c.exec(QStringLiteral("INSERT INTO aufpos (lfdnr, lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, titelnr, posnr, "
                          "bezeichnung1, angmenge, aufmenge, einheit) "
                          "VALUES (?, 1, 1, 1, 'P01', '1', '01', '0010', 'Aufmass leer', 100.0, 0, 'm')"),
           {aufposLeer()});
    // Lines: the first 1,000 of a project on its last measurement position,
    // the rest spread over the others.
    const int klein = kAufposJeProjekt - 1;
    // p is the project and k the 0-based line. The other 9,000 lines are dealt round the first
    // 2,499 positions, so the first 1,503 get four lines and the rest three; k = 3499 gives the
    // first position, lfdznr 2. For i = 20: an 3, la 4.25, br NULL taken as 1, times 3 (text
    // '2*1,5') and -1 (sign '-'), so gesamt is -38.25.
    c.exec(zahlen(nZeilen) + QStringLiteral(
        "INSERT INTO berech (lfdnr, kommnr, aufmassposnr, lfdznr, anzahl, laenge, breite, vorzeichen, text, zeile, "
        "gesamt, einheit) "
        "SELECT i, 'P' || substr('00' || (p), -2), "
        "CASE WHEN k < %3 THEN (p - 1) * %2 + %2 ELSE (p - 1) * %2 + (k - %3) % %4 + 1 END, "
        "CASE WHEN k < %3 THEN k + 1 ELSE (k - %3) / %4 + 1 END, "
        "an, la, br, CASE WHEN i % 20 = 0 THEN '-' ELSE '+' END, 'Wand', CASE WHEN i % 10 = 0 THEN '2*1,5' END, "
        "round(an * la * coalesce(br, 1.0) * CASE WHEN i % 10 = 0 THEN 3.0 ELSE 1.0 END "
        "      * CASE WHEN i % 20 = 0 THEN -1.0 ELSE 1.0 END, 2), 'm' "
        "FROM (SELECT i, (i - 1) / %1 + 1 AS p, (i - 1) % %1 AS k, 1.0 + i % 3 AS an, 1.25 + (i % 7) * 0.5 AS la, "
        "      CASE WHEN i % 4 = 0 THEN NULL ELSE 0.5 + (i % 5) * 0.25 END AS br FROM n)")
               .arg(kZeilenJeProjekt)
               .arg(kAufposJeProjekt)
               .arg(kZeilenGross)
               .arg(klein));
    // The limit to nAufpos leaves the extra position at its 0, where the subquery over no lines
    // would give NULL.
    c.exec(QStringLiteral(
        "UPDATE aufpos SET aufmenge = (SELECT sum(gesamt) FROM berech WHERE aufmassposnr = aufpos.lfdnr) "
        "WHERE lfdnr <= ?"), {nAufpos});
    // ANALYZE runs after the commit, so the planner statistics describe the filled tables.
    tx.commit();
    c.exec(QStringLiteral("ANALYZE"));
}

// The folder lives as long as this object, which the static pointer in datenbank() holds for the
// rest of the process.
struct Gebaut {
    QTemporaryDir dir;
    Datenbank db;
};

}  // namespace

QString kommnr(int projekt) { return QStringLiteral("P%1").arg(projekt, 2, 10, QLatin1Char('0')); }
// Project 2 owns measurement positions 2,501 to 5,000. aufposGross(2) is 5,000, the one with the
// 1,000 lines, and aufposKlein(2) is 2,501.
int aufposGross(int projekt) { return projekt * kAufposJeProjekt; }
int aufposKlein(int projekt) { return (projekt - 1) * kAufposJeProjekt + 1; }
int aufposLeer() { return kProjekte * kAufposJeProjekt + 1; }

// The lambda runs on the first call only, and later calls return the same object. If it throws,
// the static stays uninitialized and the next call tries again. The connection's block ends before
// the timer is read, so opening, building and closing are all counted: 2.4e9 ns gives 2400 ms.
const Datenbank& datenbank() {
    static Gebaut* g = [] {
        auto* neu = new Gebaut;
        if (!neu->dir.isValid()) throw data::DbError(QStringLiteral("Kein temporärer Ordner"));
        neu->db.settings.databaseName = QStringLiteral("ROVIDOZ");
        neu->db.settings.dataDir = neu->dir.path();
        QElapsedTimer t;
        t.start();
        {
            data::Connection c(neu->db.settings);
            c.open();
            aufbauen(c);
        }
        neu->db.aufbauMs = double(t.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "Datenbank aufgebaut in %.0f ms: %s\n", neu->db.aufbauMs,
                     qPrintable(neu->db.settings.sqliteFile()));
        return neu;
    }();
    return g->db;
}

// The last '@' splits the login from the host, so the password may contain '@'. section(':', 1)
// takes everything after the first colon, so the password may also contain ':'. An unset variable
// gives empty user, password and server.
data::ServerSettings pgServer() {
    const QString env = qEnvironmentVariable("AUFMASS_TEST_PG");
    data::ServerSettings s;
    const int at = env.lastIndexOf(QLatin1Char('@'));
    const QString login = env.left(at);
    s.user = login.section(QLatin1Char(':'), 0, 0);
    s.password = login.section(QLatin1Char(':'), 1);
    s.serverName = env.mid(at + 1);
    s.databaseName = QStringLiteral("postgres");
    return s;
}

// IniDaten is filled before the module is made, and DatenModul is set before DatenbankIniSetzen
// runs. The global pointer does not own the module; it is valid only while the returned pointer
// lives.
std::unique_ptr<TDatenModul> datenModulFuer(const data::ServerSettings& s) {
    IniVorbelegen();
    IniDaten.ServerName = s.serverName;
    IniDaten.ServerAdminUser = s.user;
    IniDaten.ServerAP1 = s.password;
    IniDaten.DBName = s.databaseName;
    IniDaten.DBVerzeichnis = s.dataDir;
    auto dm = std::make_unique<TDatenModul>();
    DatenModul = dm.get();
    dm->DatenbankIniSetzen();
    return dm;
}

std::unique_ptr<TDatenModul> datenModulAuf(const QString& name, const QString& ordner) {
    data::ServerSettings s;
    s.databaseName = name;
    s.dataDir = ordner;
    auto dm = datenModulFuer(s);
    dm->CreateDatenbank();
    return dm;
}

// The admin session lives only in this block, so it has ended before the data module connects.
std::unique_ptr<TDatenModul> anmeldenUndDatenModul(const QString& name, const QString& ordner) {
    {
        data::ServerSettings s;
        s.databaseName = name;
        s.dataDir = ordner;
        dbadmin::Session sitzung;
        sitzung.connect(s);
        sitzung.registerDatabase(s.databaseName, s.dataDir);
    }
    return datenModulAuf(name, ordner);
}

// The first call also builds the database through datenbank(). A missing project throws DbError:
// projekt 21 looks for 'P21', which is not there.
std::unique_ptr<TDatenModul> datenModul(int projekt) {
    const Datenbank& db = datenbank();
    // Every table is there: only the connection opens.
    auto dm = datenModulAuf(db.settings.databaseName, db.settings.dataDir);
    // The tables and the two lookup queries, as the start-up opens them.
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{
             dm->TabProjekt, dm->TabPosition, dm->TabLos, dm->TabTitel, dm->TabPosMenge, dm->TabBlatt, dm->TabRaum,
             dm->QRaum, dm->QBlatt, dm->TabRavezuzPos, dm->TabBerechnung, dm->TabGliedC, dm->TabGliedD,
             dm->TabGliedE, dm->TabGruppe, dm->TabMonteur, dm->TabErfass})
        ds->open();
    // The main window links every detail table to the project.
    dm->Rel_TabPosition_TabProjekt();
    dm->Rel_TabRavezuzPos_TabProjekt();
    dm->Rel_TabBlatt_TabProjekt();
    dm->Rel_TabRaum_TabProjekt();
    if (!dm->TabProjekt->locate(QStringLiteral("kommnr"), {kommnr(projekt)}))
        throw data::DbError(QStringLiteral("Projekt fehlt"));
    return dm;
}

// For selectSql("BERECH", {"aufmassposnr"}, {"aufmassposnr", "lfdznr", "lfdnr"}) the text is every
// BERECH column in schema order, then FROM BERECH WHERE aufmassposnr = ? ORDER BY aufmassposnr,
// lfdznr, lfdnr. Several link fields are joined with AND, and an empty list leaves its clause out.
QString selectSql(const QString& tabelle, const QStringList& linkFelder, const QStringList& ordnung) {
    QStringList spalten;
    for (const data::ColumnDef& c : schema::table(tabelle)->columns) spalten << c.name;
    QString sql = QStringLiteral("SELECT ") + spalten.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabelle;
    QStringList where;
    for (const QString& f : linkFelder) where << f + QStringLiteral(" = ?");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!ordnung.isEmpty()) sql += QStringLiteral(" ORDER BY ") + ordnung.join(QStringLiteral(", "));
    return sql;
}

// Forward-only is set before prepare so that the driver need not keep rows already fetched. A
// failed prepare raises DbError with the statement text.
QSqlQuery vorbereitet(data::Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) data::Connection::raise(q.lastError(), sql);
    return q;
}

void ausfuehren(QSqlQuery& q) {
    if (!q.exec()) data::Connection::raise(q.lastError(), q.lastQuery());
}

// The column count is read once before the loop. Each value goes through DoNotOptimize so the
// reads are not optimized away. *erster stays untouched when there is no row.
int alleLesen(QSqlQuery& q, QVariant* erster) {
    const int n = q.record().count();
    int zeilen = 0;
    while (q.next()) {
        if (zeilen == 0 && erster) *erster = q.value(0);
        for (int i = 0; i < n; ++i) {
            QVariant v = q.value(i);
            benchmark::DoNotOptimize(v);
        }
        ++zeilen;
    }
    return zeilen;
}

namespace {

// Console output as usual; the mean real time per iteration of every run kept.
class Sammler : public benchmark::ConsoleReporter {
public:
    explicit Sammler(OutputOptions optionen) : ConsoleReporter(optionen) {}
    QHash<QString, double> msJeIteration;  // the median of repetitions when there are any
    // The console gets the runs first. Successful runs are then stored by function name in ms per
    // iteration. A median, once seen for a name, replaces the plain figure and blocks later plain
    // runs; other aggregates are skipped. Times are in the run's unit: 2,500 µs divided by 1e6 and
    // times 1e3 gives 2.5 ms.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            const QString name = QString::fromStdString(r.run_name.function_name);
            if (!median && m_median.contains(name)) continue;
            if (median) m_median.insert(name);
            const double ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            msJeIteration.insert(name, ms);
        }
    }

private:
    QSet<QString> m_median;
};

}  // namespace

// The colour options are read before Initialize removes --benchmark_color from argv, and unknown
// leftover arguments end the program with 1. Building the shared database first keeps its cost out
// of the first benchmark. Per item: schicht 12 ms and roh 4 ms with jeIteration 100 give 0.120 and
// 0.040, factor 3.00, and a factor target of 2.5 prints "2.5 VERFEHLT".
int hauptprogramm(int argc, char** argv, const QList<Vergleich>& vergleiche, bool fenster) {
    std::unique_ptr<QCoreApplication> app(fenster ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    const auto optionen = konsolenOptionen(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        if (!fenster) datenbank();
    } catch (const data::DbError& e) {
        std::fprintf(stderr, "Aufbau fehlgeschlagen: %s\n", qPrintable(e.message()));
        return 1;
    }
    Sammler sammler(optionen);
    benchmark::RunSpecifiedBenchmarks(&sammler);
    std::printf("\n%-34s %12s %12s %8s %10s %10s\n", "Vergleich (je Einheit)", "Schicht ms", "roh ms", "Faktor",
                "Ziel x", "Ziel ms");
    for (const Vergleich& v : vergleiche) {
        // A comparison whose data-layer run is absent is left out. A missing bare twin prints 0
        // for roh and '-' for the factor and the factor target.
        if (!sammler.msJeIteration.contains(v.schicht)) continue;
        const double s = sammler.msJeIteration.value(v.schicht) / v.jeIteration;
        const bool hatRoh = sammler.msJeIteration.contains(v.roh);
        const double r = hatRoh ? sammler.msJeIteration.value(v.roh) / v.jeIteration : 0;
        const QString faktor = hatRoh && r > 0 ? QString::number(s / r, 'f', 2) : QStringLiteral("-");
        const QString zielX = v.faktorZiel <= 0 || !hatRoh || r <= 0
                                  ? QStringLiteral("-")
                                  : QStringLiteral("%1 %2").arg(v.faktorZiel, 0, 'f', 1)
                                        .arg(s / r <= v.faktorZiel ? "ok" : "VERFEHLT");
        const QString zielMs = v.msZiel > 0 ? QStringLiteral("%1 %2").arg(v.msZiel, 0, 'f', 0).arg(s <= v.msZiel ? "ok" : "VERFEHLT")
                                            : QStringLiteral("-");
        std::printf("%-34s %12.3f %12.3f %8s %10s %10s\n", qPrintable(v.schicht), s, r, qPrintable(faktor),
                    qPrintable(zielX), qPrintable(zielMs));
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchfix

namespace benchfix {

// The column list fixes the order of `werte` in buchen: the i-th value binds to the i-th name. All
// four statements are prepared once here and reused on every post.
RohZeilenBuchung::RohZeilenBuchung(data::Connection& verbindung) : c(verbindung) {
    QStringList spalten, marken;
    for (const char* s : {"aufmassposnr", "anzahl", "laenge", "breite", "hoehe", "vorzeichen", "text", "zeile",
                          "einheit", "flag1", "flag2", "flag3", "flag4", "flag5", "bearbeitet", "bemerkung", "gesamt",
                          "kommnr", "lfdznr"}) {
        spalten << QLatin1String(s);
        marken << QStringLiteral("?");
    }
    einfuegen = vorbereitet(c, QStringLiteral("INSERT INTO BERECH (%1) VALUES (%2)")
                                   .arg(spalten.join(QStringLiteral(", ")), marken.join(QStringLiteral(", "))));
    summe = vorbereitet(c, QStringLiteral("select sum(gesamt) from berech where aufmassposnr = ?"));
    menge = vorbereitet(c, QStringLiteral("update aufpos set aufmenge = ? where lfdnr = ?"));
    zeilen = vorbereitet(c, selectSql("BERECH", {"aufmassposnr"}, {"aufmassposnr", "lfdznr", "lfdnr"}));
}

// The first value, the measurement position, drives both the quantity update and the re-read. The
// re-read runs after the commit, outside the transaction.
QVariant RohZeilenBuchung::buchen(const QVariantList& werte) {
    c.begin();
    for (int i = 0; i < werte.size(); ++i) einfuegen.bindValue(i, werte.at(i));
    ausfuehren(einfuegen);
    const QVariant neu = einfuegen.lastInsertId();
    mengeNeu(werte.at(0).toInt());
    c.commit();
    lesen(werte.at(0).toInt());
    return neu;
}

void RohZeilenBuchung::mengeNeu(int aufposNr) {
    summe.bindValue(0, aufposNr);
    ausfuehren(summe);
    const double m = summe.next() ? summe.value(0).toDouble() : 0.0;
    summe.finish();
    menge.bindValue(0, m);
    menge.bindValue(1, aufposNr);
    ausfuehren(menge);
}

void RohZeilenBuchung::lesen(int aufposNr) {
    zeilen.bindValue(0, aufposNr);
    ausfuehren(zeilen);
    alleLesen(zeilen);
}

}  // namespace benchfix
