#pragma once
// A project for the report tests of the room books, position lists, partial
// invoices, blank forms and site sheets: rooms with several sheets, a bill
// position number repeated in two Lose, partial invoices 1 to 3 and an offer
// sheet, supplements of two units, and site-capture rows of a full sheet.
// Beside it what those tests share: their base, the PDF command and a
// preview that records.
#include "core/datenmodul.h"
#include "output/ausgabeoptionen.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "spitzenspeicher.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace berichtprojekt {

// Project "K1" with its rows; the quantity summary has run.
void anlegen(TDatenModul& dm);
// The same project with every text field the reports read filled to its
// full width (German words with umlauts, long words and blanks; the project
// number "K1" too), every real number at +-999.999.999,999, every date and
// time at 28.12.2088 23:58:58; line numbers of nine digits. The quantity
// summary has run again.
void vollbreiteAnlegen(TDatenModul& dm);
// Gives project "K1" and its rows another number; the project stays current.
void kommnrSetzen(TDatenModul& dm, const QString& kommnr);
// The project number of the full-width project.
inline const char* const kVollbreiteKommnr = "K1ÄÖÜßWMWM";
// `anzahl` site-capture rows of sheet `blattnr` (values in room i: row + i/10).
void baustellenZeilen(TDatenModul& dm, const QString& blattnr, int anzahl);

// A data module on the settings with the project current.
std::unique_ptr<TDatenModul> datenModul(const data::ServerSettings& s);
// Composes the output's statement as the dialog does and opens its query
// for the current project.
void fuellen(TDatenModul& dm, const AusgabeOptionen& o);
// Lines numbered von..bis-1 (1 each) added to the first measurement position.
void zeilenAnhaengen(TDatenModul& dm, int von, int bis);
// Fills the output's query and lays out the report the dialog chooses for it.
report::Document erstellen(TDatenModul& dm, const AusgabeOptionen& o);
// Lays the report of the class out with a fixed print date.
report::Document bericht(const QString& klasse, const AusgabeOptionen& o, TDatenModul& dm);

// Writes the output's statement and the settings into `ordner` and runs the
// PDF command on them; answers the PDF's text (pdftotext -layout) and its
// page count in *seiten, or an empty text with the command's error in *fehler.
QString pdfUeberBefehl(const QString& ordner, const QString& klasse, const QStringList& optionen, int* seiten,
                       QString* fehler);
// Runs the PDF command for the project number with the arguments after the
// file (and a print date of 17.05.2024), the settings as above.
QString pdfBefehl(const QString& ordner, const QString& klasse, const QString& kommnr, const QStringList& optionen,
                  int* seiten, QString* fehler);
// The same command run to its end and measured (exit code, stderr, its
// peak memory and time).
spitzenspeicher::Lauf pdfBefehlGemessen(const QString& ordner, const QString& klasse, const QString& kommnr,
                                        const QStringList& optionen);
// The page count pdfinfo reads in a PDF file (-1 when none).
int pdfSeiten(const QString& pdf);
// pdfinfo's "Page size" line of the PDF file written last by pdfUeberBefehl.
QString letztesPdfFormat();

// A preview that keeps the document it was given last instead of showing it.
struct Aufzeichnung : report::PreviewInterface {
    std::shared_ptr<const report::Document> zuletzt;
    QWidget* show(std::shared_ptr<const report::Document> d) override {
        zuletzt = d;
        return nullptr;
    }
    void showModal(std::shared_ptr<const report::Document> d) override { zuletzt = d; }
};

// What the PDF command made of a report, beside the report laid out here.
struct Pdf {
    QString text;           // the PDF's text (pdftotext -layout); empty when the command failed
    QString fehler;         // the command's error output then
    int seiten = 0;         // the PDF's pages
    int berichtSeiten = 0;  // the pages of the same report laid out in this process
    QString format;         // pdfinfo's "Page size"
};

// The base of the report tests that lay one report out a row: the settings
// preset before each row, the row's data module dropped after it.
class Berichtstest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TDatenModul> m_dm;

    // A data module on the settings with the project, and the report the
    // output chooses for the options laid out over it.
    report::Document erstellen(const data::ServerSettings& s, const AusgabeOptionen& o);
    // A data module on the settings with the project and the output's query
    // filled; the PDF command run on that statement with `optionen`, and the
    // report the output chooses laid out here.
    Pdf pdfErstellen(const data::ServerSettings& s, const AusgabeOptionen& o, const QStringList& optionen);

private Q_SLOTS:
    void init();
    void cleanup();
};

// The texts of every band with that name, one string per band.
QStringList baender(const report::Document& d, const QString& name);
// The band names of one page, in order.
QStringList bandFolge(const report::Document& d, int seite);
// The standard output of a program run.
QString ausfuehren(const QString& programm, const QStringList& args);

}  // namespace berichtprojekt
