// A firm's database over the years: 20 and 2,000 projects of an ordinary
// size (20 sheets, 50 rooms, 100 bill positions, 200 measurement positions
// and 1,000 measurement lines each), on SQLite and, when AUFMASS_TEST_PG
// names a server, on PostgreSQL. Nothing the user sees concerns more than one
// project, so no step may grow with the others:
//
//   start-up of the program itself, until its main window has shown its first
//   view and the event loop is idle (time and peak memory, from outside);
//   opening a project from the search view; switching to another project;
//   closing the line editor; typing a project number into the search.
//
// The SQLite databases are kept in a cache folder between runs
// (AUFMASS_BENCH_CACHE, else the system's temporary folder).
#include "common/benchfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "core/schema.h"
#include "frame/ravezuzform.h"
#include "frame/splashform.h"
#include "measurement/berechnungform.h"
#include "platform/dbadmin/dbadmin.h"
#include "platform/dialogs/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

using namespace benchfix;

namespace {

constexpr int kKlein = 20;
constexpr int kGross = 2000;
// Version of the generated content: a cached database of another one is built anew.
constexpr int kStand = 1;

QString projektNr(int p) { return QStringLiteral("P%1").arg(10000 + p); }

QString cacheOrdner() {
    const QString basis = qEnvironmentVariableIsEmpty("AUFMASS_BENCH_CACHE") ? QDir::tempPath() + QStringLiteral("/aufmass-bench")
                                                                              : qEnvironmentVariable("AUFMASS_BENCH_CACHE");
    QDir().mkpath(basis);
    return basis;
}

// Set-based inserts, one statement per table, in one transaction.
void fuellen(data::Connection& c, int projekte) {
    const bool pg = c.engine() == data::Engine::PostgreSQL;
    const auto n = [pg](int anzahl) {
        return pg ? QStringLiteral("WITH n(i) AS (SELECT generate_series(1, %1)) ").arg(anzahl) : zahlen(anzahl);
    };
    // Project of row i when each project has `je` rows; number within it.
    const auto kommnr = [](int je) { return QStringLiteral("'P' || (10000 + (i - 1) / %1 + 1)").arg(je); };
    data::Transaction tx(c);
    c.exec(n(projekte) + QStringLiteral("INSERT INTO projekt (kommnr, kdnr, bezeichn, ort, zeitfaktor, lock, pos_oz) "
                                        "SELECT 'P' || (10000 + i), 'K' || i, 'Projekt ' || i, 'Musterstadt', 1.0, 0, false FROM n"));
    c.exec(n(projekte) + QStringLiteral("INSERT INTO los (lfdnr, kommnr, losnr, losbez1) SELECT i, %1, '1', 'Los 1' FROM n")
                             .arg(kommnr(1)));
    c.exec(n(projekte) + QStringLiteral("INSERT INTO titel (lfdnr, kommnr, lfdlosnr, losnr, titelnr, titelbez1) "
                                        "SELECT i, %1, i, '1', '01', 'Titel' FROM n")
                             .arg(kommnr(1)));
    c.exec(n(projekte * 100) +
           QStringLiteral("INSERT INTO position (lfdnr, kommnr, lfdtitelnr, losnr, titelnr, posnr, posbez1, einheit, mengeges) "
                          "SELECT i, %1, (i - 1) / 100 + 1, '1', '01', CAST(1000 + (i - 1) % 100 + 1 AS TEXT), "
                          "'Position ' || ((i - 1) % 100 + 1), 'm2', 4.5 FROM n")
               .arg(kommnr(100)));
    c.exec(n(projekte * 20) + QStringLiteral("INSERT INTO blatt (lfdnr, kommnr, blattnr, bezeichnung1, teilrechnr) "
                                             "SELECT i, %1, CAST((i - 1) % 20 + 1 AS TEXT), 'Blatt ' || ((i - 1) % 20 + 1), "
                                             "(i - 1) % 4 FROM n")
                                  .arg(kommnr(20)));
    c.exec(n(projekte * 50) + QStringLiteral("INSERT INTO raum (lfdnr, kommnr, raumnr, bezeichnung1) "
                                             "SELECT i, %1, CAST((i - 1) % 50 + 1 AS TEXT), 'Raum ' || ((i - 1) % 50 + 1) FROM n")
                                  .arg(kommnr(50)));
    c.exec(n(projekte * 200) +
           QStringLiteral("INSERT INTO aufpos (lfdnr, lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, titelnr, posnr, "
                          "bezeichnung1, aufmenge, einheit) "
                          "SELECT i, ((i - 1) / 200) * 100 + (i - 1) % 100 + 1, ((i - 1) / 200) * 20 + (i - 1) % 20 + 1, "
                          "((i - 1) / 200) * 50 + (i - 1) % 50 + 1, %1, '1', '01', CAST(1000 + (i - 1) % 100 + 1 AS TEXT), "
                          "'Position', 22.5, 'm2' FROM n")
               .arg(kommnr(200)));
    c.exec(n(projekte * 1000) +
           QStringLiteral("INSERT INTO berech (lfdnr, kommnr, aufmassposnr, lfdznr, anzahl, laenge, breite, vorzeichen, "
                          "gesamt, einheit) "
                          "SELECT i, %1, ((i - 1) / 1000) * 200 + (i - 1) % 200 + 1, ((i - 1) % 1000) / 200 + 1, 1, 1.5, 3, "
                          "'+', 4.5, 'm2' FROM n")
               .arg(kommnr(1000)));
    if (pg) {
        // The next running numbers follow the generated ones.
        for (const char* t : {"los", "titel", "position", "blatt", "raum", "aufpos", "berech"})
            c.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'lfdnr'), (SELECT max(lfdnr) FROM %1))")
                       .arg(QLatin1String(t)));
    }
    // The marker that the content is whole: the last row in.
    c.exec(QStringLiteral("INSERT INTO monteur (name) VALUES ('Stand %1')").arg(kStand));
    tx.commit();
    c.exec(QStringLiteral("ANALYZE"));
}

bool vollstaendig(const data::ServerSettings& s) {
    try {
        data::Connection c(s);
        c.open();
        QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM monteur WHERE name = 'Stand %1'").arg(kStand));
        return q.next() && q.value(0).toInt() == 1;
    } catch (const data::DbError&) {
        return false;
    }
}

struct Bestand {
    data::ServerSettings s;
    double aufbauMs = 0;
    bool ausCache = false;
};

// The database of `engine` with `projekte` projects, built once (SQLite: kept on disk).
const Bestand& bestand(const QString& engine, int projekte) {
    static std::map<QString, Bestand> fertig;
    const QString schluessel = engine + QString::number(projekte);
    if (auto it = fertig.find(schluessel); it != fertig.end()) return it->second;
    Bestand b;
    if (engine == QLatin1String("sqlite")) {
        b.s.databaseName = QStringLiteral("FIRMA%1").arg(projekte);
        b.s.dataDir = cacheOrdner();
    } else {
        b.s = pgServer();
        b.s.databaseName = QStringLiteral("bench_firma_%1").arg(projekte);
    }
    if (dbadmin::dictionaryPresent(b.s) && vollstaendig(b.s)) {
        b.ausCache = true;
        // Locks left by a run that was stopped.
        data::Connection c(b.s);
        c.open();
        c.exec(QStringLiteral("UPDATE projekt SET lock = 0 WHERE lock <> 0"));
    } else {
        QElapsedTimer t;
        t.start();
        if (engine == QLatin1String("sqlite")) {
            QFile::remove(b.s.sqliteFile());
        } else {
            data::Connection admin(pgServer());
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(b.s.databaseName));
            admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
                           .arg(b.s.databaseName));
        }
        data::Connection c(b.s);
        c.open();
        DatenbankSchema(c).CreateDatenbank();
        fuellen(c, projekte);
        b.aufbauMs = double(t.elapsed());
    }
    return fertig.emplace(schluessel, b).first->second;
}

QStringList engines() {
    QStringList e{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("AUFMASS_TEST_PG")) e << QStringLiteral("postgres");
    return e;
}

// --- Start-up, from outside --------------------------------------------------------

std::map<QString, double>& spitzen() {
    static std::map<QString, double> m;
    return m;
}

// The figures of each step, one per iteration: wall time and CPU time in ms.
// The summary takes medians: other processes' load shows in single iterations.
struct Reihe {
    std::vector<double> wand, cpu;
};
std::map<QString, Reihe>& reihen() {
    static std::map<QString, Reihe> m;
    return m;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void eintragen(benchmark::State& state, const QString& name, double wandMs, double cpuMs) {
    reihen()[name].wand.push_back(wandMs);
    reihen()[name].cpu.push_back(cpuMs);
    state.SetIterationTime(wandMs / 1000.0);
}

// Times one step of this process.
template <typename F>
void messen(benchmark::State& state, const QString& name, F&& schritt) {
    QElapsedTimer t;
    const double c = cpuMs();
    t.start();
    schritt();
    const double wand = double(t.nsecsElapsed()) / 1e6;
    eintragen(state, name, wand, cpuMs() - c);
}

QString schluessel(const char* was, const QString& engine, int projekte) {
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(was), engine).arg(projekte);
}

// A settings folder whose settings file names the database.
QString einstellungen(const data::ServerSettings& s) {
    static std::map<QString, std::unique_ptr<QTemporaryDir>> ordner;
    auto& d = ordner[s.serverName + QLatin1Char('/') + s.databaseName];
    if (!d) {
        d = std::make_unique<QTemporaryDir>();
        QDir().mkpath(d->filePath(QStringLiteral("config/Rovidoz")));
        QFile ini(d->filePath(QStringLiteral("config/Rovidoz/ROVIDOZ.INI")));
        if (!ini.open(QIODevice::WriteOnly)) return QString();
        ini.write(QStringLiteral("[Rovidoz]\r\nServerName=%1\r\nServerAdminUser=%2\r\nServerAdminPassword=%3\r\n"
                                 "DBName=%4\r\nDBVerzeichnis=%5\r\n")
                      .arg(s.serverName, s.user, s.password, s.databaseName, s.dataDir)
                      .toUtf8());
    }
    return d->path();
}

// The peak resident memory of a running process in MB (its own, since its start).
double spitzeVon(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:")) return zeile.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One start: the time until the program says it is idle, its CPU time and
// its peak memory in MB (read while it waits for its input to close).
bool einStart(const QString& home, double* ms, double* cpu, double* mb) {
    int rohr[2], eingabe[2];
    if (pipe(rohr) != 0) return false;
    if (pipe(eingabe) != 0) return false;
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(rohr[1], 1);
        dup2(eingabe[0], 0);
        for (int fd : {rohr[0], rohr[1], eingabe[0], eingabe[1]}) close(fd);
        if (chdir(home.toLocal8Bit().constData()) != 0) _exit(126);
        setenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("AUFMASS_START_MESSEN", "1", 1);
        execl(AUFMASS_PROGRAMM, AUFMASS_PROGRAMM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(rohr[1]);
    close(eingabe[0]);
    QByteArray gelesen;
    char puffer[256];
    bool bereit = false;
    for (ssize_t k; (k = read(rohr[0], puffer, sizeof puffer)) > 0;) {
        gelesen.append(puffer, k);
        if (!bereit && gelesen.contains("bereit")) {
            *ms = double(t.nsecsElapsed()) / 1e6;
            bereit = true;
            *mb = spitzeVon(pid);
            close(eingabe[1]);
        }
    }
    if (!bereit) close(eingabe[1]);
    close(rohr[0]);
    int status = 0;
    rusage r{};
    wait4(pid, &status, 0, &r);
    *cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    return bereit && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Start(benchmark::State& state, QString engine, int projekte) {
    const QString home = einstellungen(bestand(engine, projekte).s);
    double ms = 0, cpu = 0, mb = 0, spitze = 0;
    einStart(home, &ms, &cpu, &mb);  // the first start rewrites the settings file
    for (auto _ : state) {
        if (!einStart(home, &ms, &cpu, &mb)) {
            state.SkipWithError("Programm kam nicht hoch");
            return;
        }
        eintragen(state, schluessel("Start", engine, projekte), ms, cpu);
        spitze = std::max(spitze, mb);
    }
    state.counters["MB"] = spitze;
    double& bisher = spitzen()[QStringLiteral("Start/%1/%2").arg(engine).arg(projekte)];
    bisher = std::max(bisher, spitze);
}

// --- The main window, in this process ---------------------------------------------

QAbstractButton* knopf(QWidget& w, const char* name) { return w.findChild<QAbstractButton*>(QLatin1String(name)); }

// The program as started: the data module opened as the start-up opens it,
// the main window in its first view, the line editor ready.
struct Programm {
    std::unique_ptr<TDatenModul> dm;
    std::unique_ptr<TRavezuzForm> w;
    std::unique_ptr<TBerechnungForm> b;
    QLineEdit* nummer = nullptr;

    explicit Programm(const data::ServerSettings& s) {
        dialogs::setAnswerer([](dialogs::Kind, const QString&, const QString&) { return true; });
        // The program's own start-up on the settings file that names the database.
        qputenv("XDG_CONFIG_HOME", (einstellungen(s) + QStringLiteral("/config")).toLocal8Bit());
        dm = std::make_unique<TDatenModul>();
        DatenModul = dm.get();
        w = std::make_unique<TRavezuzForm>(dm.get());
        TSplashForm(*dm).Initialisieren();
        b = std::make_unique<TBerechnungForm>(w.get(), dm.get());
        BerechnungForm = b.get();
        w->fensterVerbinden(QStringLiteral("BerechnungForm"), [this] { b->show(); });
        w->show();
        QCoreApplication::processEvents();
        nummer = w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"));
    }
    ~Programm() {
        b->hide();
        BerechnungForm = nullptr;
        b.reset();
        w->close();  // releases the lock of the open project
        w.reset();
    }
    void suchen(int projekt) {
        knopf(*w, "SpeedButtonSuchen")->click();
        nummer->setText(projektNr(projekt));
    }
    void oeffnen() {
        knopf(*w, "SpeedButtonProjektOpen")->click();
        QCoreApplication::processEvents();
    }
    bool offen(int projekt) const {
        return dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString() == projektNr(projekt) &&
               dm->TabRavezuzPos->recordCount() == 200;
    }
};

// Projects spread over the whole list.
int projektNr(int k, int projekte) { return 1 + (k * 7919) % projekte; }

void BM_Oeffnen(benchmark::State& state, QString engine, int projekte) {
    Programm p(bestand(engine, projekte).s);
    int k = 0, zuletzt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        knopf(*p.w, "SpeedButtonSuchenEnde")->click();  // the first view again
        zuletzt = projektNr(k++, projekte);
        p.suchen(zuletzt);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        messen(state, schluessel("Oeffnen", engine, projekte), [&p] { p.oeffnen(); });
    }
    if (!p.offen(zuletzt)) state.SkipWithError("Projekt nicht geöffnet");
}

void BM_Wechsel(benchmark::State& state, QString engine, int projekte) {
    Programm p(bestand(engine, projekte).s);
    int k = 0, zuletzt = projektNr(k++, projekte);
    p.suchen(zuletzt);
    p.oeffnen();
    for (auto _ : state) {
        zuletzt = projektNr(k++, projekte);
        messen(state, schluessel("Wechsel", engine, projekte), [&p, zuletzt] {
            p.suchen(zuletzt);
            p.oeffnen();
        });
    }
    if (!p.offen(zuletzt)) state.SkipWithError("Projekt nicht geöffnet");
}

void BM_ZeileneditorSchliessen(benchmark::State& state, QString engine, int projekte) {
    Programm p(bestand(engine, projekte).s);
    p.suchen(projektNr(3, projekte));
    p.oeffnen();
    for (auto _ : state) {
        state.PauseTiming();
        p.w->befehl(QStringLiteral("Ravezuzerfassen1"))->trigger();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        messen(state, schluessel("ZeileneditorSchliessen", engine, projekte), [&p] {
            p.b->close();
            QCoreApplication::processEvents();
        });
    }
    if (p.b->isVisible() || p.dm->TabRavezuzPos->recordCount() != 200) state.SkipWithError("Zeileneditor nicht geschlossen");
}

// A project number typed key by key into the search; per key.
void BM_Suchtippen(benchmark::State& state, QString engine, int projekte) {
    Programm p(bestand(engine, projekte).s);
    knopf(*p.w, "SpeedButtonSuchen")->click();
    int k = 0, tasten = 0;
    qint64 ns = 0;
    double langsamste = 0;
    QString ziel;
    for (auto _ : state) {
        ziel = projektNr(projektNr(k++, projekte));
        p.nummer->clear();
        for (const QChar ch : ziel) {
            QElapsedTimer t;
            const double c = cpuMs();
            t.start();
            p.nummer->insert(QString(ch));
            QCoreApplication::processEvents();
            const qint64 taste = t.nsecsElapsed();
            reihen()[schluessel("Taste", engine, projekte)].wand.push_back(double(taste) / 1e6);
            reihen()[schluessel("Taste", engine, projekte)].cpu.push_back(cpuMs() - c);
            ns += taste;
            langsamste = std::max(langsamste, double(taste) / 1e6);
            ++tasten;
        }
    }
    // AUFMASS_BILDER names a folder for a picture of the search view.
    if (qEnvironmentVariableIsSet("AUFMASS_BILDER"))
        p.w->grab().save(qEnvironmentVariable("AUFMASS_BILDER") + QStringLiteral("/suche_%1_%2.png").arg(engine).arg(projekte));
    state.counters["ms_je_Taste"] = double(ns) / 1e6 / tasten;
    state.counters["ms_langsamste"] = langsamste;
    if (p.dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString() != ziel) state.SkipWithError("Projekt nicht gefunden");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const QStringList liste = engines();
    for (const QString& e : liste)
        for (int p : {kKlein, kGross}) {
            const Bestand& b = bestand(e, p);
            std::printf("Datenbank %s/%d: %s\n", qPrintable(e), p,
                        b.ausCache ? "aus dem Cache" : qPrintable(QStringLiteral("aufgebaut in %1 s").arg(b.aufbauMs / 1000.0, 0, 'f', 1)));
        }
    std::fflush(stdout);
    auto reg = [](const char* name, auto fn, const QString& e, int p, int iterationen) {
        return benchmark::RegisterBenchmark(qPrintable(QStringLiteral("%1/%2/%3").arg(QLatin1String(name), e).arg(p)), fn, e, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterationen);
    };
    // Three rounds, 20 and 2,000 projects in turn: both sizes meet the same
    // load of the machine, and the medians pool the rounds.
    for (int runde = 0; runde < 3; ++runde)
        for (const QString& e : liste)
            for (int p : {kKlein, kGross}) {
                reg("BM_Start", BM_Start, e, p, 3)->UseManualTime();
                reg("BM_Oeffnen", BM_Oeffnen, e, p, 7)->UseManualTime();
                reg("BM_Wechsel", BM_Wechsel, e, p, 7)->UseManualTime();
                reg("BM_ZeileneditorSchliessen", BM_ZeileneditorSchliessen, e, p, 7)->UseManualTime();
                if (p == kGross && runde == 0) reg("BM_Suchtippen", BM_Suchtippen, e, p, 10);
            }
    benchmark::RunSpecifiedBenchmarks();
    // 2,000 projects against 20, medians: within 1.3 times.
    // The wall time is the target; the CPU time of the program (without the
    // database server) shows whether a miss is the machine's load.
    std::printf("\n%-34s %21s %21s %24s\n", "Median (ms), 2.000 gegen 20", "Wandzeit 20 / 2.000", "CPU 20 / 2.000",
                "Faktor Wand / CPU");
    const auto urteil = [](double f) { return f <= 1.3 ? "ok" : "VERFEHLT"; };
    const auto zeile = [&urteil](const QString& titel, double k, double g, double kc, double gc, const char* einheit) {
        const double f = k > 0 ? g / k : 0, fc = kc > 0 ? gc / kc : 0;
        std::printf("%-34s %8.1f / %8.1f %2s %8.1f / %8.1f %4.2f %-8s / %4.2f %s\n", qPrintable(titel), k, g, einheit, kc, gc, f,
                    urteil(f), fc, urteil(fc));
    };
    for (const QString& e : liste) {
        for (const char* was : {"Start", "Oeffnen", "Wechsel", "ZeileneditorSchliessen"}) {
            const Reihe& k = reihen()[schluessel(was, e, kKlein)];
            const Reihe& g = reihen()[schluessel(was, e, kGross)];
            if (k.wand.empty() || g.wand.empty()) continue;
            zeile(QStringLiteral("%1 %2").arg(QLatin1String(was), e), median(k.wand), median(g.wand), median(k.cpu), median(g.cpu),
                  "ms");
        }
        const double mk = spitzen()[QStringLiteral("Start/%1/%2").arg(e).arg(kKlein)];
        const double mg = spitzen()[QStringLiteral("Start/%1/%2").arg(e).arg(kGross)];
        if (mk > 0)
            std::printf("%-34s %8.1f / %8.1f MB %21s %4.2f %s\n", qPrintable(QStringLiteral("Spitzenspeicher Start %1").arg(e)), mk,
                        mg, "", mg / mk, urteil(mg / mk));
        const Reihe& t = reihen()[schluessel("Taste", e, kGross)];
        if (!t.wand.empty()) {
            const double w = *std::max_element(t.wand.begin(), t.wand.end());
            std::printf("%-34s Median %.1f ms, langsamste %.1f ms (CPU Median %.1f ms); Ziel 20 ms: %s\n",
                        qPrintable(QStringLiteral("Suchtippen %1, 2.000 Projekte").arg(e)), median(t.wand), w, median(t.cpu),
                        median(t.wand) <= 20 ? "ok" : "VERFEHLT");
        }
    }
    benchmark::Shutdown();
    return 0;
}
