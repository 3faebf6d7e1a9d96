// A second start of the measurement program (settings and database present),
// from process start to the main window shown, against a bare Qt program that
// shows one window: this program started with "--leer".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

namespace {

QTemporaryDir* g_home = nullptr;
QString g_selbst;

QProcessEnvironment umgebung() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("AUFMASS_START_MESSEN"), QStringLiteral("1"));
    return env;
}

void starten(benchmark::State& state, const QString& programm, const QStringList& argumente) {
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(umgebung());
        p.setWorkingDirectory(g_home->path());
        p.start(programm, argumente);
        p.closeWriteChannel();  // the program ends once its input closes
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("Programm endete nicht sauber");
            return;
        }
    }
}

void BM_ZweiterStart(benchmark::State& state) { starten(state, QStringLiteral(AUFMASS_PROGRAMM), {}); }
void BM_LeeresQtProgramm(benchmark::State& state) { starten(state, g_selbst, {QStringLiteral("--leer")}); }

BENCHMARK(BM_ZweiterStart)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LeeresQtProgramm)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--leer")) {
        QApplication app(argc, argv);
        QWidget fenster;
        fenster.show();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    g_selbst = QCoreApplication::applicationFilePath();
    QTemporaryDir home;
    g_home = &home;
    // The first start creates settings and database; it is not measured.
    QProcess erst;
    erst.setProcessEnvironment(umgebung());
    erst.setWorkingDirectory(home.path());
    erst.start(QStringLiteral(AUFMASS_PROGRAMM), {});
    erst.closeWriteChannel();
    erst.waitForFinished(60000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
