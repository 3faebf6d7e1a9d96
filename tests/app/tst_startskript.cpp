// scripts/run as a new user meets it: it builds every program the README
// names and then starts the measurement program with the arguments given;
// the data folder and log the program writes into the checkout are ignored.
// scripts/bench runs every benchmark program of the build and nothing else.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void schreiben(const QString& pfad, const QString& text) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// The script in a copy of the checkout at d whose setup does nothing and
// whose build only notes what it was asked (in gebaut.txt).
void checkout(const QString& d, const QString& skript) {
    QVERIFY(QDir().mkpath(d + QStringLiteral("/scripts")));
    QVERIFY(QFile::copy(QStringLiteral(AUFMASS_QUELLE "/scripts/") + skript, d + QStringLiteral("/scripts/") + skript));
    schreiben(d + QStringLiteral("/scripts/setup"), QStringLiteral("#!/usr/bin/env bash\n"));
    schreiben(d + QStringLiteral("/scripts/build"),
              QStringLiteral("#!/usr/bin/env bash\necho \"$@\" >> \"%1/gebaut.txt\"\n").arg(d));
}

// Runs the checkout's script as a new user does (no BUILD_DIR); its exit
// code and error output.
std::pair<int, QString> starten(const QString& d, const QString& skript, const QStringList& argumente) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("BUILD_DIR"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{d + QStringLiteral("/scripts/") + skript} + argumente);
    if (!p.waitForFinished(30000)) return {-1, QStringLiteral("not finished")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestStartskript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bautAllesUndStartet() {
        const QString quelle = QStringLiteral(AUFMASS_QUELLE);
        // The programs of the README: the measurement program and each one it gives a build path for.
        QStringList programme{QStringLiteral("aufmass")};
        const QRegularExpression pfad(QStringLiteral("build/[\\w/]+/(\\w+)"));
        for (auto it = pfad.globalMatch(lesen(quelle + QStringLiteral("/README.md"))); it.hasNext();)
            programme << it.next().captured(1);
        programme.removeDuplicates();
        QVERIFY2(programme.size() >= 4, qPrintable(programme.join(' ')));

        // The script in a copy of the checkout whose setup and build only say what they were asked.
        QTemporaryDir dir;
        const QString d = dir.path();
        checkout(d, QStringLiteral("run"));
        schreiben(d + QStringLiteral("/build/app/aufmass"),
                  QStringLiteral("#!/usr/bin/env bash\necho \"$@\" > \"%1/gestartet.txt\"\n").arg(d));
        const auto [code, fehler] = starten(d, QStringLiteral("run"), {QStringLiteral("--eins")});
        QVERIFY2(code == 0, qPrintable(fehler));
        const QStringList gebaut = lesen(d + QStringLiteral("/gebaut.txt")).split(QRegularExpression(QStringLiteral("\\s+")));
        for (const QString& programm : std::as_const(programme))
            QVERIFY2(gebaut.contains(programm), qPrintable(programm + QStringLiteral(" nicht gebaut: ") + gebaut.join(' ')));
        QCOMPARE(lesen(d + QStringLiteral("/gestartet.txt")), QStringLiteral("--eins\n"));
    }

    // A build folder as the build leaves it: each program beside its
    // ..._autogen folder, and a program of an earlier build that the build no
    // longer lists.
    void benchLaeuftJedesProgrammDesBausEinmal() {
        QTemporaryDir dir;
        const QString d = dir.path();
        checkout(d, QStringLiteral("bench"));
        const QString bau = d + QStringLiteral("/build-release/bench/");
        QStringList liste;
        for (const char* name : {"bench_baustelle", "bench_csv", "bench_alt"}) {
            const QString programm = bau + QLatin1String(name);
            schreiben(programm, QStringLiteral("#!/usr/bin/env bash\necho \"%1 $*\" >> \"%2/gelaufen.txt\"\n")
                                    .arg(QLatin1String(name), d));
            if (qstrcmp(name, "bench_alt") == 0) continue;
            QVERIFY(QDir().mkpath(programm + QStringLiteral("_autogen/include")));
            liste << programm;
        }
        schreiben(bau + QStringLiteral("programme.txt"), liste.join('\n') + '\n');

        const auto [code, fehler] = starten(d, QStringLiteral("bench"), {QStringLiteral("--kurz")});
        QVERIFY2(code == 0, qPrintable(fehler));
        QCOMPARE(lesen(d + QStringLiteral("/gebaut.txt")), QStringLiteral("Release --target bench\n"));
        QCOMPARE(lesen(d + QStringLiteral("/gelaufen.txt")), QStringLiteral("bench_baustelle --kurz\nbench_csv --kurz\n"));
    }

    // The build's list names the program of every benchmark source.
    void benchListeDesBaus() {
        QFile liste(QStringLiteral(AUFMASS_BAU "/bench/programme.txt"));
        if (!liste.exists()) QSKIP("benchmarks not configured in this build");
        QVERIFY(liste.open(QIODevice::ReadOnly));
        QStringList programme;
        for (const QString& zeile : QString::fromUtf8(liste.readAll()).split('\n', Qt::SkipEmptyParts))
            programme << QFileInfo(zeile).fileName();
        QStringList quellen = QDir(QStringLiteral(AUFMASS_QUELLE "/bench")).entryList({QStringLiteral("bench_*.cpp")});
        for (QString& q : quellen) q.chop(4);
        programme.sort();
        QCOMPARE(programme, quellen);
    }

    void datenUndProtokollIgnoriert() {
        if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty()) QSKIP("git missing");
        const QString quelle = QStringLiteral(AUFMASS_QUELLE);
        for (const char* datei : {"daten/ROVIDOZ.sqlite", "protokoll.txt"}) {
            QProcess p;
            p.start(QStringLiteral("git"), {QStringLiteral("-C"), quelle, QStringLiteral("check-ignore"), QStringLiteral("-q"),
                                            QString::fromLatin1(datei)});
            QVERIFY(p.waitForFinished(30000));
            if (p.exitCode() == 128) QSKIP("the sources are not a git checkout");
            QVERIFY2(p.exitCode() == 0, datei);
        }
    }
};

QTEST_MAIN(TestStartskript)
#include "tst_startskript.moc"
