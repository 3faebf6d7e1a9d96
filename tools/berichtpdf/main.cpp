// berichtpdf: writes a report of the output dialog as a PDF file, from the
// database of the settings file and the options given, for demos and checks.
//
//   berichtpdf <Berichtklasse> <kommnr> <statement.txt> <ausgabe.pdf> [Optionen]
//
// The statement file holds the report's SQL text (as the output dialog saves
// it), with the parameter :kommnr and, for the sheets, :von and :bis.
// Options: --blatt, --raum (grouping boxes), --sort blatt|raum|position,
// --ohne-zeilen, --kein-vorschub, --kein-datum, --oz, --betreff <text>,
// --von <text>, --bis <text>, --datum <dd.mm.yyyy>; for the position lists
// --ueber, --zwsummen; for the blank forms with data --bereich, --alle-pos.
// The partial-invoice overview, the site sheets and the blank forms read
// their own queries.
#include "frame/datenmodul.h"
#include "frame/inidaten.h"
#include "output/berichte.h"
#include "platform/report/paint.h"
#include "platform/text/numberformat.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <exception>

namespace {
int usage() {
    QTextStream(stderr) << "Aufruf: berichtpdf <Berichtklasse> <kommnr> <statement.txt> <ausgabe.pdf>\n"
                           "        [--blatt] [--raum] [--sort blatt|raum|position] [--ohne-zeilen]\n"
                           "        [--kein-vorschub] [--kein-datum] [--oz] [--betreff <text>]\n"
                           "        [--von <text>] [--bis <text>] [--datum <tt.mm.jjjj>]\n"
                           "        [--ueber] [--zwsummen] [--bereich] [--alle-pos]\n";
    return 2;
}

int fail(const QString& text) {
    QTextStream(stderr) << "berichtpdf: " << text << "\n";
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 4) return usage();
    const QString klasse = args.takeFirst(), kommnr = args.takeFirst(), sqlDatei = args.takeFirst(),
                  pdf = args.takeFirst();
    AusgabeOptionen o;
    o.CheckBoxBlatt = false;
    QDate datum = QDate::currentDate();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        auto wert = [&]() { return args.isEmpty() ? QString() : args.takeFirst(); };
        if (a == QLatin1String("--blatt")) o.CheckBoxBlatt = true;
        else if (a == QLatin1String("--raum")) o.CheckBoxRaum = true;
        else if (a == QLatin1String("--ohne-zeilen")) o.CheckBoxBerech = true;
        else if (a == QLatin1String("--kein-vorschub")) o.CheckBoxVorschub = false;
        else if (a == QLatin1String("--kein-datum")) o.CheckBoxDruckdatum = false;
        else if (a == QLatin1String("--oz")) o.CheckBoxPosOZ = true;
        else if (a == QLatin1String("--ueber")) o.CheckBoxUeber = true;
        else if (a == QLatin1String("--zwsummen")) o.CheckBoxZwSummen = true;
        else if (a == QLatin1String("--bereich")) o.CheckBoxBlattRaum = true;
        else if (a == QLatin1String("--alle-pos")) o.CheckBoxAllePos = true;
        else if (a == QLatin1String("--betreff")) o.EditBetreff = wert();
        else if (a == QLatin1String("--von")) o.Edit1 = wert();
        else if (a == QLatin1String("--bis")) o.Edit2 = wert();
        else if (a == QLatin1String("--datum")) datum = text::parseDate(wert());
        else if (a == QLatin1String("--sort")) {
            const QString s = wert();
            o.sortierung = s == QLatin1String("raum")       ? AusgabeOptionen::SortRaum
                           : s == QLatin1String("position") ? AusgabeOptionen::SortPosition
                                                            : AusgabeOptionen::SortAufmassblatt;
        } else
            return usage();
    }
    QFile f(sqlDatei);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(sqlDatei));
    const QString sql = QString::fromUtf8(f.readAll());
    try {
        IniLesen();
        TDatenModul dm;
        DatenModul = &dm;
        dm.DatenbankIniSetzen();
        dm.Verbindung();  // opens the database; the data sets only take the connection
        dm.TabProjekt->open();
        if (!dm.TabProjekt->locate(QStringLiteral("kommnr"), {kommnr}))
            return fail(QStringLiteral("Das Projekt \"%1\" gibt es nicht.").arg(kommnr));
        data::QueryDataSet* q = klasse == QLatin1String("TPrintMassenzusForm")   ? dm.QPrintTeilmengen
                                : klasse == QLatin1String("TPrintBaustelleForm") ? dm.QPrintBaustelle
                                : klasse.startsWith(QLatin1String("TPrintBlanko")) ? dm.QPrintBlanko
                                                                                   : dm.QPrintMassenzus;
        q->close();
        q->setSql(sql);
        q->setParam(QStringLiteral("kommnr"), kommnr);
        if (q->paramNames().contains(QStringLiteral("von"), Qt::CaseInsensitive)) q->setParam(QStringLiteral("von"), o.Edit1);
        if (q->paramNames().contains(QStringLiteral("bis"), Qt::CaseInsensitive)) q->setParam(QStringLiteral("bis"), o.Edit2);
        q->open();
        auto bericht = berichte::erzeugen(klasse, o, &dm);
        if (!bericht) return fail(QStringLiteral("Den Bericht \"%1\" gibt es nicht.").arg(klasse));
        const report::Document doc = bericht->Vorbereiten(datum);
        QString fehler;
        if (!report::writePdf(doc, pdf, &fehler)) return fail(fehler);
        QTextStream(stdout) << doc.pageCount() << " Seiten\n";
        DatenModul = nullptr;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
