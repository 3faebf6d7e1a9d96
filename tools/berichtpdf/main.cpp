// berichtpdf: writes a report of the output dialog as a PDF file, from the
// database of the settings file and the options given, for demos and checks.
//
//   berichtpdf <Berichtklasse> <kommnr> <ausgabe.pdf> [Optionen]
//
// The rows come from the statement the output dialog composes for the class
// and the options, or from a statement file (--sql, the SQL text as the
// dialog saves it: Windows code page, with :kommnr and for the sheets :von
// and :bis; checked and run like the dialog's free statement, only reading).
// The options start as the output dialog presets them for the report; the
// project number is found as the program finds it (trailing blanks aside).
// Options: --blatt, --raum (grouping boxes), --sort blatt|raum|position,
// --ohne-zeilen, --vorschub, --kein-vorschub, --kein-datum, --oz, --betreff <text>,
// --von <text>, --bis <text>, --datum <dd.mm.yyyy>, --sql <datei>; for the
// position lists --ueber, --zwsummen; for the partial-invoice overview --ang
// (with offer rows); for the site sheets and blank forms --bereich (the
// range box), --alle-pos, and for the blank forms --mit-daten. The
// partial-invoice overview, the site sheets and the blank forms read their
// own queries.
#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "core/projektregeln.h"
#include "frame/anwendung.h"
#include "output/berichte.h"
#include "output/berichtssql.h"
#include "output/freiabfrage.h"
#include "output/textdatei.h"
#include "platform/report/paint.h"
#include "platform/text/numberformat.h"

#include <QApplication>
#include <QTextStream>
#include <exception>
#include "platform/data/wallclock.h"

namespace {
int usage() {
    QTextStream(stderr) << "Aufruf: berichtpdf <Berichtklasse> <kommnr> <ausgabe.pdf>\n"
                           "        [--blatt] [--raum] [--sort blatt|raum|position] [--ohne-zeilen]\n"
                           "        [--vorschub] [--kein-vorschub] [--kein-datum] [--oz] [--betreff <text>]\n"
                           "        [--von <text>] [--bis <text>] [--datum <tt.mm.jjjj>] [--sql <datei>]\n"
                           "        [--ueber] [--zwsummen] [--ang] [--bereich] [--alle-pos] [--mit-daten]\n";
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
    if (args.size() < 3) return usage();
    const QString klasse = args.takeFirst(), kommnr = args.takeFirst(), pdf = args.takeFirst();
    QString sqlDatei;
    AusgabeOptionen o;
    berichte::voreinstellungenFuer(klasse, o, nullptr);
    QDate datum = data::today();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        auto wert = [&]() { return args.isEmpty() ? QString() : args.takeFirst(); };
        if (a == QLatin1String("--blatt")) o.CheckBoxBlatt = true;
        else if (a == QLatin1String("--raum")) o.CheckBoxRaum = true;
        else if (a == QLatin1String("--ohne-zeilen")) o.CheckBoxBerech = true;
        else if (a == QLatin1String("--vorschub")) o.CheckBoxVorschub = true;
        else if (a == QLatin1String("--kein-vorschub")) o.CheckBoxVorschub = false;
        else if (a == QLatin1String("--kein-datum")) o.CheckBoxDruckdatum = false;
        else if (a == QLatin1String("--oz")) o.CheckBoxPosOZ = true;
        else if (a == QLatin1String("--ueber")) o.CheckBoxUeber = true;
        else if (a == QLatin1String("--zwsummen")) o.CheckBoxZwSummen = true;
        else if (a == QLatin1String("--ang")) o.CheckBoxAuchAngebot = true;
        // The range box and "alle Positionen" exclude each other, as in the dialog.
        else if (a == QLatin1String("--bereich") || a == QLatin1String("--alle-pos")) {
            o.CheckBoxBlattRaum = a == QLatin1String("--bereich");
            o.CheckBoxAllePos = !o.CheckBoxBlattRaum;
        }
        else if (a == QLatin1String("--mit-daten")) o.CheckBoxMitDaten = true;
        else if (a == QLatin1String("--betreff")) o.EditBetreff = wert();
        else if (a == QLatin1String("--von")) o.Edit1 = wert();
        else if (a == QLatin1String("--bis")) o.Edit2 = wert();
        else if (a == QLatin1String("--datum")) datum = text::parseDate(wert());
        else if (a == QLatin1String("--sql")) sqlDatei = wert();
        else if (a == QLatin1String("--sort")) {
            const QString s = wert();
            o.sortierung = s == QLatin1String("raum")       ? AusgabeOptionen::SortRaum
                           : s == QLatin1String("position") ? AusgabeOptionen::SortPosition
                                                            : AusgabeOptionen::SortAufmassblatt;
        } else
            return usage();
    }
    if (!berichte::ausgabeFuer(klasse, o)) return fail(QStringLiteral("Den Bericht \"%1\" gibt es nicht.").arg(klasse));
    QString sql;
    if (sqlDatei.isEmpty()) {
        sql = berichtssql::zusammensetzen(o);
    } else {
        QString fehler;
        const std::optional<QStringList> zeilen = textDateiLesen(sqlDatei, &fehler, freiabfrage::kHoechstLaenge);
        if (!zeilen || !fehler.isEmpty()) return fail(fehler);
        sql = zeilen->join(QLatin1Char('\n'));
    }
    // For tests: a shorter time limit of the free statement, in seconds (never a longer one).
    if (const int limit = qEnvironmentVariableIntValue("AUFMASS_TEST_ZEITLIMIT"); limit > 0 && limit < freiabfrage::zeitlimit())
        freiabfrage::zeitlimitSetzen(limit);
    // The same for the bound on its temporary files, in kB.
    if (const qint64 kb = qEnvironmentVariableIntValue("AUFMASS_TEST_ZWISCHENSPEICHER");
        kb > 0 && kb < freiabfrage::zwischenspeicher())
        freiabfrage::zwischenspeicherSetzen(kb);
    try {
        IniLesen();
        // The password as the measurement program takes it; the file stays as it is.
        IniPasswortUebernehmen();
        TDatenModul dm;
        DatenModul = &dm;
        dm.DatenbankIniSetzen();
        dm.Verbindung();  // the session, as at start-up; says when the database is missing
        dm.TabProjekt->open();
        const QString gespeichert = TProjektRegeln(dm).nummerGespeichert(kommnr);
        if (gespeichert.isNull() || !dm.TabProjekt->locate(QStringLiteral("kommnr"), {gespeichert}))
            return fail(QStringLiteral("Das Projekt \"%1\" gibt es nicht.").arg(kommnr));
        // "Pos.Nr. nach OZ" as the dialog presets it for this project.
        AusgabeOptionen projektVorgabe = o;
        berichte::vorbelegen(projektVorgabe, &dm);
        o.CheckBoxPosOZ = o.CheckBoxPosOZ || projektVorgabe.CheckBoxPosOZ;
        data::QueryDataSet* q = o.ausgabe == AusgabeOptionen::Teilrechnungsuebersicht ? dm.QPrintTeilmengen
                                : o.ausgabe == AusgabeOptionen::Baustellenaufmass     ? dm.QPrintBaustelle
                                : o.ausgabe == AusgabeOptionen::Aufmasszettel         ? dm.QPrintBlanko
                                                                                      : dm.QPrintMassenzus;
        if (!sqlDatei.isEmpty()) {
            const QString verweigert = freiabfrage::pruefen(
                sql, dm.Verbindung().engine(), {QStringLiteral("kommnr"), QStringLiteral("von"), QStringLiteral("bis")});
            if (!verweigert.isEmpty()) return fail(verweigert);
        }
        q->close();
        q->setSql(sql);
        q->setParam(QStringLiteral("kommnr"), gespeichert);
        if (q->paramNames().contains(QStringLiteral("von"), Qt::CaseInsensitive)) q->setParam(QStringLiteral("von"), o.Edit1);
        if (q->paramNames().contains(QStringLiteral("bis"), Qt::CaseInsensitive)) q->setParam(QStringLiteral("bis"), o.Edit2);
        if (sqlDatei.isEmpty()) q->open();
        else freiabfrage::lesendOeffnen(*q, true);
        auto bericht = berichte::erzeugen(klasse, o, &dm);
        if (!bericht) return fail(QStringLiteral("Den Bericht \"%1\" gibt es nicht.").arg(klasse));
        const report::Document doc = bericht->Vorbereiten(datum);
        QString fehler;
        if (!report::writePdf(doc, pdf, &fehler)) return fail(fehler);
        QTextStream(stdout) << doc.pageCount() << " Seiten\n";
        DatenModul = nullptr;
    } catch (const std::exception& e) {
        return fail(FehlerText(e));
    }
    return 0;
}
