#pragma once
// File and folder choice of both programs. Windows ask through these functions;
// tests install an answerer that records the request and returns a scripted
// name instead of showing a dialog. An empty result means "cancelled".
#include <QString>
#include <functional>

namespace filedialogs {

enum class Kind { Save, Open, Folder };

struct Request {
    Kind kind;
    QString caption;
    QString start;   // folder or file name the dialog starts with
    QString filter;  // e.g. "SQL-Dateien (*.sql);;Alle Dateien (*.*)"
    QString defaultSuffix;  // appended (with a dot) to a chosen name without one, e.g. "TXT"
};

using Answerer = std::function<QString(const Request& request)>;

// The save dialog asks before an existing file is replaced. A name chosen
// without an extension gets the default suffix, whichever filter is selected.
QString saveFileName(const QString& caption, const QString& start = QString(), const QString& filter = QString(),
                     const QString& defaultSuffix = QString());
QString openFileName(const QString& caption, const QString& start = QString(), const QString& filter = QString(),
                     const QString& defaultSuffix = QString());
QString folderName(const QString& caption, const QString& start = QString());

// Replaces the answerer; an empty function restores the dialogs. Returns the previous one.
Answerer setAnswerer(Answerer answerer);

}  // namespace filedialogs
