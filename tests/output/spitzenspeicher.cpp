/*
 * Measures memory and time on Linux through /proc. It reports this process's peak resident size,
 * which zuruecksetzen resets through clear_refs, and a child program's peak, time, exit code and
 * error output. It also gives the peaks over one step of the engine's temporary files and of the
 * database server's processes. For those two, a side thread polls the figure while the step runs
 * in the caller's thread, and the largest value seen is answered.
 */
#include "spitzenspeicher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace spitzenspeicher {

// The VmHWM line is in kB, so "VmHWM: 204800 kB" gives 200.0. The result is 0 when the file or
// line is missing.
double mb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:")) return zeile.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

bool zuruecksetzen()
{
    QFile f("/proc/self/clear_refs");
    // True only when the file opened and the single byte was written.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

Lauf befehl(const QString& programm, const QStringList& argumente)
{
    Lauf l;
    QTemporaryFile fehler;
    // If the error file or the spawn fails, the untouched Lauf is returned.
    if (!fehler.open()) return l;
    std::vector<QByteArray> teile{QFile::encodeName(programm)};
    for (const QString& a : argumente) teile.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : teile) argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, fehler.handle(), STDERR_FILENO);
    posix_spawn_file_actions_addopen(&aktionen, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer uhr;
    uhr.start();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so programm must be a path. Standard output is discarded,
    // and standard error goes to the temporary file, which is read back after the wait.
    const int rc = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (rc != 0) return l;
    int status = 0;
    rusage verbrauch{};
    // Its own figures: wait4 answers for this child alone.
    while (wait4(pid, &status, 0, &verbrauch) < 0 && errno == EINTR) {
    }
    l.ms = uhr.elapsed();
    // A child ended by a signal has no exit status and gives -1.
    l.ende = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // ru_maxrss is in kB on Linux, so this is in MB.
    l.mb = double(verbrauch.ru_maxrss) / 1024.0;
    fehler.seek(0);
    l.fehler = QString::fromUtf8(fehler.readAll());
    return l;
}

namespace {

// What the engine's temporary files ("etilqs_…", deleted while open) hold
// now.
qint64 zwischendateienJetzt()
{
    qint64 summe = 0;
    const QDir fds("/proc/self/fd");
    // Each descriptor is a link. Its target still names the file after deletion, and stat follows
    // the link to read the size.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString pfad = fds.filePath(fd);
        char ziel[4096];
        const ssize_t n = readlink(QFile::encodeName(pfad).constData(), ziel, sizeof ziel - 1);
        if (n <= 0 || !QByteArray(ziel, int(n)).contains("etilqs_")) continue;
        struct stat st{};
        if (stat(QFile::encodeName(pfad).constData(), &st) == 0) summe += st.st_size;
    }
    return summe;
}

// The most `messen` answered while `schritt` ran, asked every `abstand`
// milliseconds in a thread of its own.
qint64 hoechstwert(const std::function<qint64()>& messen, const std::function<void()>& schritt, int abstand)
{
    std::atomic<bool> fertig{false};
    // Starts from a reading taken before the step, so a step shorter than one interval still has a
    // value.
    std::atomic<qint64> spitze{messen()};
    std::thread messung([&] {
        while (!fertig) {
            spitze = std::max(spitze.load(), messen());
            std::this_thread::sleep_for(std::chrono::milliseconds(abstand));
        }
    });
    schritt();
    // Joined before returning, because the thread captures these locals by reference.
    fertig = true;
    messung.join();
    return spitze;
}

// The memory of its own (not shared with other server processes) that the
// server's processes for the database hold now, in bytes: those whose title
// names it ("postgres: login datenbank host(port) …").
qint64 serverJetzt(const QByteArray& datenbank)
{
    qint64 summe = 0;
    const QDir proc("/proc");
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile titel(proc.filePath(pid + "/cmdline"));
        if (!titel.open(QIODevice::ReadOnly)) continue;
        const QByteArray t = titel.readAll();
        // The blanks around the name keep a database whose name merely contains it from matching.
        if (!t.startsWith("postgres: ") || !t.contains(" " + datenbank + " ")) continue;
        QFile status(proc.filePath(pid + "/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& zeile : status.readAll().split('\n'))
            if (zeile.startsWith("RssAnon:")) summe += zeile.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return summe;
}

}  // namespace

qint64 zwischendateien(const std::function<void()>& schritt) { return hoechstwert(zwischendateienJetzt, schritt, 1); }

double serverMb(const QString& datenbank, const std::function<void()>& schritt)
{
    const QByteArray name = datenbank.toUtf8();
    // Polled every 5 ms; the bytes are divided by 1024·1024 to give MB.
    return double(hoechstwert([&] { return serverJetzt(name); }, schritt, 5)) / (1024.0 * 1024.0);
}

}  // namespace spitzenspeicher
