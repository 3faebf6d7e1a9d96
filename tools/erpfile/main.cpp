// erpfile: writes an ERP project or position file from a JSON description and
// dumps such a file back to JSON.
//
//   erpfile write <description.json> <file.DAT>
//   erpfile dump <file.DAT> [<description.json>]
#include "erp/erpjson.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// Prints both call forms to stderr and returns 2, so callers can tell a wrong call from a failed
// run, which returns 1.
int usage() {
    QTextStream(stderr) << "Aufruf: erpfile write <beschreibung.json> <datei.DAT>\n"
                           "        erpfile dump <datei.DAT> [<beschreibung.json>]\n";
    return 2;
}

int fail(const QString& text) {
    QTextStream(stderr) << "erpfile: " << text << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Dispatch needs both the exact argument count and the first word; any other combination falls
    // through to usage, e.g. "write a.json" with only two arguments.
    if (args.size() == 3 && args[0] == QLatin1String("write")) {
        QFile in(args[1]);
        if (!in.open(QIODevice::ReadOnly)) return fail(args[1] + ": " + in.errorString());
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &pe);
        // A document that parses but has an array or scalar at the top level is also rejected,
        // with its own message.
        if (pe.error != QJsonParseError::NoError || !doc.isObject())
            return fail(args[1] + ": " + (pe.error != QJsonParseError::NoError ? pe.errorString()
                                                                              : QStringLiteral("JSON-Objekt erwartet")));
        QString fehler;
        if (!erp::ErpDateiSchreiben(doc.object(), args[2], &fehler)) return fail(fehler);
        return 0;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == QLatin1String("dump")) {
        QJsonObject o;
        QString fehler;
        if (!erp::ErpDateiLesen(args[1], &o, &fehler)) return fail(fehler);
        const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Indented);
        // With no description path, the JSON goes to standard output through a QFile opened on the
        // stdout handle.
        if (args.size() == 2) {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly)) return fail(out.errorString());
            out.write(json);
            return 0;
        }
        QFile out(args[2]);
        // A short write or a failed flush counts as failure, so a truncated description file is
        // reported rather than left silently.
        if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush())
            return fail(args[2] + ": " + out.errorString());
        return 0;
    }
    return usage();
}
