/*
 * Locates the help file next to the executable and opens it through a replaceable opener, which
 * defaults to the desktop's URL handler; a missing file or a failed open becomes an information
 * message as well as a false result.
 */
#include "platform/help/help.h"

#include "platform/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace help {
namespace {

// The context number is ignored, because the desktop handler can only open the whole file.
bool openWithDesktop(const QString& file, int) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

Opener& opener() {
    static Opener o = &openWithDesktop;
    return o;
}

}  // namespace

QString helpFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Rovidoz.chm"));
}

void install() {
    const QString file = helpFile();
    if (!QFileInfo::exists(file)) dialogs::information(QStringLiteral("Hilfedatei nicht gefunden !\r") + file);
}

bool showContext(int context) {
    const QString file = helpFile();
    if (!QFileInfo::exists(file)) {
        dialogs::information(QStringLiteral("Hilfedatei nicht gefunden !\r") + file);
        return false;
    }
    if (opener()(file, context)) return true;
    // No program on this machine opens the file: say so instead of nothing.
    dialogs::information(QStringLiteral("Die Hilfedatei kann nicht geöffnet werden:\r") + file);
    return false;
}

Opener setOpener(Opener o) {
    Opener previous = opener();
    // An empty opener falls back to the desktop handler, so opener() is never null when
    // showContext calls it.
    opener() = o ? o : &openWithDesktop;
    return previous;
}

}  // namespace help
