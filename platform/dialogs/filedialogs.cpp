/*
 * Routes every file and folder question through one function: ask() calls the installed answerer
 * when there is one, otherwise show() builds a Qt file dialog parented to the active window.
 * Whatever name comes back, from the dialog or from the answerer, gets the default suffix when it
 * has no extension, so tests see the same suffix rule as users. The answerer lives in a
 * function-local static that all callers share until setAnswerer replaces it.
 */
#include "platform/dialogs/filedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace filedialogs {
namespace {

// Created on first use and empty until setAnswerer installs a function, so show() is the default.
Answerer& current() {
    static Answerer answerer;
    return answerer;
}

QString show(const Request& r) {
    QWidget* parent = QApplication::activeWindow();
    switch (r.kind) {
    case Kind::Save:
    case Kind::Open: {
        QFileDialog d(parent, r.caption, r.start, r.filter);
        d.setAcceptMode(r.kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(r.kind == Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        d.setDefaultSuffix(r.defaultSuffix);
        // A cancelled dialog, or an accepted one with no selection, yields the empty name that
        // callers read as cancelled.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
        return d.selectedFiles().constFirst();
    }
    case Kind::Folder: return QFileDialog::getExistingDirectory(parent, r.caption, r.start);
    }
    return QString();
}

QString ask(const Request& r) {
    QString name = current() ? current()(r) : show(r);
    // The suffix is added only to a chosen name without one of its own: with defaultSuffix "TXT",
    // "bericht" becomes "bericht.TXT" while "bericht.csv" stays as it is.
    if (!name.isEmpty() && !r.defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + r.defaultSuffix;
    return name;
}

}  // namespace

QString saveFileName(const QString& caption, const QString& start, const QString& filter, const QString& defaultSuffix) {
    return ask({Kind::Save, caption, start, filter, defaultSuffix});
}
QString openFileName(const QString& caption, const QString& start, const QString& filter, const QString& defaultSuffix) {
    return ask({Kind::Open, caption, start, filter, defaultSuffix});
}
QString folderName(const QString& caption, const QString& start) {
    return ask({Kind::Folder, caption, start, QString(), QString()});
}

Answerer setAnswerer(Answerer answerer) {
    Answerer previous = current();
    current() = std::move(answerer);
    return previous;
}

}  // namespace filedialogs
