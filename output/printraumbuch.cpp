#include "output/printraumbuch.h"

#include "core/datenmodul.h"

using report::Align;

namespace {

const QString kRaum = QStringLiteral("Raum");
const QString kBlatt = QStringLiteral("Blatt");
const QString kPosition = QStringLiteral("Position");
constexpr double kFormelBreite = 45.8;

}  // namespace

// The framed room heading of both room books: "Raum-Nr.:", number, name, bold.
static void raumRahmenKopf(report::Band& rk, double hoehe, double breite, double bezW) {
    rk.height = hoehe;
    rk.add(TPrintBerichtForm::rahmen(0, 2.6, breite, 6.9));
    rk.add(TPrintBerichtForm::label(QStringLiteral("Raum-Nr.:"), 1.0, 4.2, 14, 8, true));
    rk.add(TPrintBerichtForm::feld(QStringLiteral("raumnr"), 15.9, 4.2, 12.2, 8, true, Align::Right));
    rk.add(TPrintBerichtForm::feld(QStringLiteral("raumbez"), 30.4, 4.2, bezW, 8, true));
}

// ---- Grouped by room, sheet, position -------------------------------------------------

TPrintRaumbuchForm::TPrintRaumbuchForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintMassenzus)) {
    QuickRep1.title = QStringLiteral("Raumbuch");
    QuickRep1.emptyMode = report::EmptyMode::NoPage;
    seitenkopfBauen(QStringLiteral("Raumbuch"));
    const double breite = QuickRep1.printableWidth();

    raumRahmenKopf(QuickRep1.addGroup(kRaum).header, 11.4, breite, 118.0);
    QuickRep1.group(kRaum)->keyField = QStringLiteral("lfdraumnr");

    report::Group& blatt = QuickRep1.addGroup(kBlatt);
    blatt.keyField = QStringLiteral("lfdblattnr");
    blattKopfBauen(blatt.header, 6.6, 99.7, true);

    report::Group& pos = positionsGruppeBauen(58.2, 130.7, 58.2, Zeilenart::Standard);
    pos.repeatOnNewPage = true;
    summenFussBauen(pos.footer, 6.9, QStringLiteral("Summe - Position:"), 101.9, 29.4, 15.6);

    zeileBauen(Zeilenart::Standard, 4.2, 83.3);
    QuickRep1.detail.item(QStringLiteral("QRDBText20"))->w = kFormelBreite;
}

// Sheet heading by "Aufmaßblatt", room heading by "Raum"; each room on a new
// page with "Seitenvorschub"; without lines the position heading is cut.
static void raumbuchOptionen(report::Report& r, const AusgabeOptionen& o) {
    r.group(kBlatt)->header.enabled = o.CheckBoxBlatt;
    r.group(kRaum)->header.enabled = o.CheckBoxRaum;
    r.group(kRaum)->forceNewPage = o.CheckBoxVorschub;
    r.detail.enabled = !o.CheckBoxBerech;
    r.group(kPosition)->header.height = o.CheckBoxBerech ? 5.3 : 10.1;
}

void TPrintRaumbuchForm::optionenAnwenden(report::Report& r) { raumbuchOptionen(r, m_opt); }

// ---- Grouped by room, position, sheet ----------------------------------------------------

TPrintRaumBuch1Form::TPrintRaumBuch1Form(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintMassenzus)) {
    QuickRep1.title.clear();
    QuickRep1.emptyMode = report::EmptyMode::DetailOnce;
    m_druckdatumLesen = false;
    seitenkopfBauen(QStringLiteral("Raumbuch"));
    const double breite = QuickRep1.printableWidth();

    report::Group& raum = QuickRep1.addGroup(kRaum);
    raum.keyField = QStringLiteral("lfdraumnr");
    raumRahmenKopf(raum.header, 13.5, breite, 130.7);

    // Keyed on the bill position (a supplement on its measurement position),
    // so two positions with the same number text never share a sum.
    report::Group& pos = positionsGruppeBauen(53.2, 124.4, 53.2, Zeilenart::Standard);
    summenFussBauen(pos.footer, 6.6, QStringLiteral("Summe - Position:"), 101.9, 29.4, 15.6);

    report::Group& blatt = QuickRep1.addGroup(kBlatt);
    blatt.keyField = QStringLiteral("lfdblattnr");
    blattKopfBauen(blatt.header, 6.3, 101.9, false);
    blatt.footer.enabled = true;
    summenFussBauen(blatt.footer, 6.3, QStringLiteral("Summe - Blatt:"), 101.9, 29.4, 15.6);

    zeileBauen(Zeilenart::Standard, 4.2, 83.3);
    QuickRep1.detail.item(QStringLiteral("QRDBText20"))->w = kFormelBreite;
}

void TPrintRaumBuch1Form::optionenAnwenden(report::Report& r) {
    raumbuchOptionen(r, m_opt);
    // The sheet sum is printed at every change of sheet, whatever the box.
    r.group(kBlatt)->footer.enabled = true;
}
