#include "testbildschirm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testbildschirm {

void einrichten(int breite, int hoehe) {
    // Only for the headless platform (a test watched on a desktop keeps its screen).
    const QByteArray plattform = qgetenv("QT_QPA_PLATFORM");
    if (!plattform.isEmpty() && plattform != "offscreen") return;
    // The platform reads the file when the application object is made.
    static QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("bildschirm.json"));
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly)) qFatal("screen description not written: %s", qPrintable(datei));
    f.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "Test", "x": 0, "y": 0,
        "width": %1, "height": %2, "logicalDpi": 96}]})")
                .arg(breite)
                .arg(hoehe)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QDir::toNativeSeparators(datei).toLocal8Bit());
}

}  // namespace testbildschirm
