#include "spitzenspeicher.h"

#include <QFile>

#include <sys/resource.h>

namespace spitzenspeicher {

double mb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:")) return zeile.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double kinderMb()
{
    rusage r{};
    return getrusage(RUSAGE_CHILDREN, &r) == 0 ? double(r.ru_maxrss) / 1024.0 : 0;
}

bool zuruecksetzen()
{
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

}  // namespace spitzenspeicher
