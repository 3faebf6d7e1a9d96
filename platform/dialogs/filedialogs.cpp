#include "platform/dialogs/filedialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace filedialogs {
namespace {

Answerer& current() {
    static Answerer answerer;
    return answerer;
}

QString show(const Request& r) {
    QWidget* parent = QApplication::activeWindow();
    switch (r.kind) {
    case Kind::Save: return QFileDialog::getSaveFileName(parent, r.caption, r.start, r.filter);
    case Kind::Open: return QFileDialog::getOpenFileName(parent, r.caption, r.start, r.filter);
    case Kind::Folder: return QFileDialog::getExistingDirectory(parent, r.caption, r.start);
    }
    return QString();
}

QString ask(const Request& r) { return current() ? current()(r) : show(r); }

}  // namespace

QString saveFileName(const QString& caption, const QString& start, const QString& filter) {
    return ask({Kind::Save, caption, start, filter});
}
QString openFileName(const QString& caption, const QString& start, const QString& filter) {
    return ask({Kind::Open, caption, start, filter});
}
QString folderName(const QString& caption, const QString& start) { return ask({Kind::Folder, caption, start, QString()}); }

Answerer setAnswerer(Answerer answerer) {
    Answerer previous = current();
    current() = std::move(answerer);
    return previous;
}

}  // namespace filedialogs
