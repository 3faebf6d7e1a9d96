#pragma once
// The shared frame of the measurement reports: page, page header with firm
// and project, the options read before the pages are prepared, the printed
// measurement line with its hiding rules, the soft wrap of the formula and
// the sum footers. A report class builds its bands from these pieces in its
// constructor, switches them in its own optionenAnwenden() and is laid out by
// Vorbereiten().
#include "output/ausgabeoptionen.h"
#include "platform/report/report.h"

#include <QDate>
#include <QString>

class TDatenModul;

// Thin and thick rules ("line width 1" and "2") in mm.
inline constexpr double kLinieDuenn = 0.2;
inline constexpr double kLinieDick = 0.4;

namespace data {
class DataSet;
class QueryDataSet;
}

class TPrintBerichtForm {
public:
    // The kinds of the printed measurement line.
    enum class Zeilenart {
        Standard,        // factors left of the formula, remark on the right
        BemerkungLinks,  // remark on the left, widened over a line without count
        OhneRegeln       // as Standard, printed as it is: no hiding, no soft wrap
    };

    TPrintBerichtForm(const AusgabeOptionen& optionen, TDatenModul* dm, data::DataSet* zeilen);
    virtual ~TPrintBerichtForm() = default;
    // The report's hooks refer to this object.
    TPrintBerichtForm(const TPrintBerichtForm&) = delete;
    TPrintBerichtForm& operator=(const TPrintBerichtForm&) = delete;

    report::Report QuickRep1;

    // Lays the report out over its rows; the print date defaults to today.
    report::Document Vorbereiten(const QDate& druckdatum = QDate());
    // The same over rows from elsewhere (tools, benchmarks).
    report::Document Vorbereiten(const report::RowSource& zeilen, const QDate& druckdatum = QDate());

    // The formula as printed: a blank before the last operator once an
    // unbroken run grows beyond 30 characters, so the column can wrap.
    static QString QRDBText20Print(const QString& formel);

    const AusgabeOptionen& optionen() const { return m_opt; }

    // --- Items and bands the report classes build from ------------------------
    static report::Item label(const QString& text, double x, double y, double w, double size = 8, bool bold = false,
                              report::Align align = report::Align::Left);
    static report::Item feld(const QString& feldName, double x, double y, double w, double size = 8,
                             bool bold = false, report::Align align = report::Align::Left);
    static report::Item linie(double x, double y, double w, double pen = kLinieDuenn);
    static report::Item rahmen(double x, double y, double w, double h, double pen = kLinieDuenn);
    // The column titles of a measurement line at y in a band.
    static void spaltenTitelBauen(report::Band& band, double y, Zeilenart art, double formelX = 83.3);
    // The position number field (`QRDBTextPosNr`) at x with width w.
    static report::Item& posNrBauen(report::Band& band, double x, double w);
    // The position group's key: the bill position, for a supplement (bill
    // position 0) its measurement position, so two supplements never share a sum.
    static QVariant positionsSchluessel(const report::RowRef& zeile);

protected:
    // The print query of the data module (the global one when none is given).
    static data::DataSet* druckAbfrage(TDatenModul* dm, data::QueryDataSet* TDatenModul::*abfrage);

    // Header texts and the options of the frame, then optionenAnwenden().
    void QuickRep1BeforePrint(report::Report& r);
    // The report's own switches (groups, page breaks, lines).
    virtual void optionenAnwenden(report::Report& r) { Q_UNUSED(r); }
    // Which numbers of a measurement line are printed.
    void DetailBand1BeforePrint(report::Band& band, const report::RowRef& zeile);

    // --- Pieces for the report classes ------------------------------------
    // The page header: firm, heading, project, page, date, subject.
    // `mitBranche` adds the project's branch at 91.0 mm (measurement list,
    // position lists), `gross` prints page, project number, name and site in
    // 10 pt; `linie` rules the header off.
    void seitenkopfBauen(const QString& ueberschrift, bool mitBranche = false, bool gross = false, bool linie = true);
    // The measurement line as the detail band.
    void zeileBauen(Zeilenart art, double hoehe = 4.2, double formelX = 83.3);
    // A sum footer: label (bold) at labelX, the sum of `gesamt` at 132.3 mm
    // and the unit right-aligned at 152.1 mm, each ruled above and below.
    void summenFussBauen(report::Band& band, double hoehe, const QString& text, double labelX, double labelW,
                         double einheitW);
    // The italic room heading of the sheets: "Raum", the number right-aligned
    // at 10.6 mm, the name at 25.1 mm, ruled at `linieY`.
    void raumKopfBauen(report::Band& band, double hoehe, double y, double bezW, double linieY);
    // The plain sheet heading of the list and room books: "Blatt", number,
    // "vom:", date and text (`kursiv` for these five; `nummerFett` for the
    // word and the number), "Teilrechnung:" with its number, a rule at 4.0 mm.
    void blattKopfBauen(report::Band& band, double hoehe, double bezW, bool kursiv, bool nummerFett = false);
    // The position group of the sheets and room books, keyed on
    // positionsSchluessel, its footer switched on, with the heading (10.1 mm):
    // "Position", Los, title, number, unit, both texts, a rule at 4.0 mm and
    // the column titles at 5.3 mm.
    report::Group& positionsGruppeBauen(double bez1W, double bez2X, double bez2W, Zeilenart art);
    // A text of the current project row (`TabProjekt`); empty without one.
    QString projektText(const QString& feldName) const;

    AusgabeOptionen m_opt;
    TDatenModul* m_dm;
    data::DataSet* m_zeilen;
    Zeilenart m_zeilenart = Zeilenart::Standard;
    bool m_druckdatumLesen = true;  // "Duckdatum" switches the print date
};
