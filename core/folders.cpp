/*
 * Maps folder numbers onto Qt's standard locations: the application-data number gives the generic
 * configuration folder, the other known number the first non-empty entry of XDG_CONFIG_DIRS (else
 * /etc/xdg), any other number empty text; the settings paths build on these.
 */
#include "core/folders.h"

#include <QDir>
#include <QStandardPaths>

QString ArbeitsVerzeichnis() { return QDir::currentPath(); }

QString SpezialOrdner(int folder) {
    switch (folder) {
    case CSIDL_APPDATA:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case CSIDL_WINDOWS:
        return WindowsVerzeichnis();
    default:
        return QString();
    }
}

QString RavezuzDatenVerzeichnis() { return SpezialOrdner(CSIDL_APPDATA) + QStringLiteral("/Rovidoz"); }

QString WindowsVerzeichnis() {
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.first();
}

QString UncPfad(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }
