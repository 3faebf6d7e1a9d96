#pragma once
// The memory the test process has held at its peak (Linux), that of a
// command it runs, what the local engine's temporary files held, and the
// memory of a local PostgreSQL server's processes for one database.
#include <QString>
#include <QStringList>

#include <functional>

namespace spitzenspeicher {

// In a build with AddressSanitizer, what it holds beside the program (freed
// memory kept in quarantine, 256 MB, and its own bookkeeping): added there to
// a bound on memory, which measures the program, not the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kSanitizerMb = 512;
#else
inline constexpr double kSanitizerMb = 0;
#endif

// The peak since the process started or since the last reset, in MB.
double mb();
// Starts the peak anew at what the process holds now; false where the
// system does not allow it.
bool zuruecksetzen();

// A command run to its end with the process's environment: its exit code
// (-1 when it could not start or was killed), what it wrote to stderr, its
// own peak memory in MB and its time in milliseconds.
struct Lauf {
    int ende = -1;
    QString fehler;
    double mb = 0;
    qint64 ms = 0;
};
Lauf befehl(const QString& programm, const QStringList& argumente);

// The most the local engine's temporary files of this process held at one
// time while `schritt` ran, in bytes (sampled every millisecond; the engine
// deletes them when it closes them, so only their open handles show them).
qint64 zwischendateien(const std::function<void()>& schritt);

// The most memory of their own the server's processes for the database
// (a PostgreSQL server on this computer) held at one time while `schritt`
// ran, in MB (sampled every 5 milliseconds).
double serverMb(const QString& datenbank, const std::function<void()>& schritt);

}  // namespace spitzenspeicher
