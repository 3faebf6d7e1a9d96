#pragma once
// The memory the test process has held at its peak (Linux), that of a
// command it runs, and what the local engine's temporary files held.
#include <QString>
#include <QStringList>

#include <functional>

namespace spitzenspeicher {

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

}  // namespace spitzenspeicher
