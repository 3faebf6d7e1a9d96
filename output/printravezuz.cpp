/*
 * Builds the measurement list and the measurement sheet reports over QPrintMassenzus by adding
 * groups to QuickRep1 one after another, each later group nested in the one before, and the line
 * band last. Each constructor sets the title and empty mode, builds the page heading, then the
 * groups with their keys and heading bands. The _A classes only call the protected constructor
 * with the remark-left flag set. After construction, each optionenAnwenden override switches
 * headings, page breaks and lines on the built report from m_opt. It looks the groups up by name,
 * so a group renamed in a constructor must be renamed there too.
 */
#include "output/printravezuz.h"

#include "core/datenmodul.h"

namespace {

// Group names, used both to add the groups and to find them again in optionenAnwenden.
const QString kBlatt = QStringLiteral("Blatt");
const QString kRaum = QStringLiteral("Raum");
const QString kPosition = QStringLiteral("Position");

}  // namespace

// ---- Measurement list ----------------------------------------------------------------

TPrintRavezuzlisteForm::TPrintRavezuzlisteForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintMassenzus)) {
    QuickRep1.title = QStringLiteral("Ravezuzliste");
    QuickRep1.emptyMode = report::EmptyMode::DetailOnce;
    seitenkopfBauen(QStringLiteral("Aufmaßliste"), true, true);

    report::Group& blatt = QuickRep1.addGroup(kBlatt);
    blatt.keyField = QStringLiteral("lfdblattnr");
    report::Band& bk = blatt.header;
    blattKopfBauen(bk, 6.1, 96.8, false, true);

    report::Group& raum = QuickRep1.addGroup(kRaum);
    raum.keyField = QStringLiteral("lfdraumnr");
    report::Band& rk = raum.header;
    rk.height = 6.6;
    rk.add(label(QStringLiteral("Raum"), 0, 0, 15, 8, true));
    rk.add(feld(QStringLiteral("raumnr"), 15.9, 0, 36, 8, true));
    rk.add(feld(QStringLiteral("raumbez"), 52.9, 0, 96.8));
    // The rule under the room heading spans the whole printable width.
    rk.add(linie(0, 4.0, QuickRep1.printableWidth()));

    report::Group& pos = QuickRep1.addGroup(kPosition);
    pos.keyFunction = &TPrintBerichtForm::positionsSchluessel;
    report::Band& pk = pos.header;
    pk.height = 10.1;
    pk.add(label(QStringLiteral("Position"), 0, 0, 17));
    pk.add(feld(QStringLiteral("losnr"), 17.7, 0, 7.8));
    pk.add(feld(QStringLiteral("titelnr"), 25.7, 0, 11.7));
    posNrBauen(pk, 37.6, 19.8);
    pk.add(feld(QStringLiteral("einheit"), 58.2, 0, 11.7));
    pk.add(feld(QStringLiteral("posbez1"), 70.1, 0, 53.2));
    pk.add(linie(0, 4.0, QuickRep1.printableWidth()));
    // Column titles start at 5.3 mm, below the rule at 4.0, inside the 10.1 mm band.
    spaltenTitelBauen(pk, 5.3, Zeilenart::Standard, 83.6);
    pos.footer.enabled = true;
    summenFussBauen(pos.footer, 6.3, QStringLiteral("Summe:"), 108.5, 23.0, 21.7);

    zeileBauen(Zeilenart::Standard, 4.2, 83.6);

    // Held together: sheet with room, room with position, position with the
    // first line, each line with the position footer.
    bk.keepWithNext = rk.keepWithNext = pk.keepWithNext = true;
    QuickRep1.detail.keepWithNext = true;
    QuickRep1.detail.keepWithOnly = QStringList{pos.footer.name};
}

// Unlike the sheets, the two heading boxes act independently here, there is no page break option,
// and the position heading keeps its 10.1 mm even without lines.
void TPrintRavezuzlisteForm::optionenAnwenden(report::Report& r) {
    r.group(kBlatt)->header.enabled = m_opt.CheckBoxBlatt;
    r.group(kRaum)->header.enabled = m_opt.CheckBoxRaum;
    r.detail.enabled = !m_opt.CheckBoxBerech;
}

// ---- Sheets, grouped by sheet, room, position ------------------------------------------

namespace {

using F = TPrintBerichtForm;

// The sheet group of the four sheets: a framed bold heading row.
void blattGruppe(report::Report& r) {
    report::Group& blatt = r.addGroup(kBlatt);
    blatt.keyField = QStringLiteral("lfdblattnr");
    report::Band& bk = blatt.header;
    bk.height = 11.4;
    // The frame runs from 2.6 to 9.5 mm; the bold texts at 4.0 sit inside it, in a band of 11.4
    // mm.
    bk.add(F::rahmen(0, 2.6, r.printableWidth(), 6.9));
    bk.add(F::label(QStringLiteral("Blatt-Nr.:"), 1.0, 4.0, 14, 8, true));
    bk.add(F::feld(QStringLiteral("blattnr"), 15.3, 4.0, 16, 8, true));
    bk.add(F::label(QStringLiteral("vom:"), 31.8, 4.0, 8, 8, true));
    bk.add(F::feld(QStringLiteral("datum"), 40.0, 4.0, 20, 8, true));
    bk.add(F::feld(QStringLiteral("blattbez"), 60.9, 4.0, 89.4, 8, true));
    bk.add(F::label(QStringLiteral("Teilrechnung:"), 157.4, 4.0, 21, 8, true));
    bk.add(F::feld(QStringLiteral("teilrechnr"), 178.6, 4.0, 11, 8, true));
}

}  // namespace

TPrintRavezuzBlattForm::TPrintRavezuzBlattForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintRavezuzBlattForm(optionen, dm, false) {}

TPrintRavezuzBlattForm::TPrintRavezuzBlattForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool links)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintMassenzus)) {
    QuickRep1.title = QStringLiteral("Ravezuzblatt");
    QuickRep1.emptyMode = report::EmptyMode::NoPage;
    seitenkopfBauen(QStringLiteral("Aufmaßblatt"));
    // The same Zeilenart goes to the position group and to the line band, so both are built for
    // the same variant.
    const Zeilenart art = links ? Zeilenart::BemerkungLinks : Zeilenart::Standard;

    blattGruppe(QuickRep1);

    report::Group& raum = QuickRep1.addGroup(kRaum);
    raum.keyField = QStringLiteral("lfdraumnr");
    raumKopfBauen(raum.header, 6.6, 0, links ? 114.8 : 114.6, 4.0);

    // The texts of the bill position: 58.2 mm each, with the remark on the
    // left 53.2 and 61.1 mm.
    report::Group& pos =
        links ? positionsGruppeBauen(53.2, 124.4, 61.1, art) : positionsGruppeBauen(58.2, 130.7, 58.2, art);
    // Repeated at the top of each page its position goes on (not with the remark on the left).
    pos.repeatOnNewPage = !links;
    summenFussBauen(pos.footer, 6.3, QStringLiteral("Summe:"), 108.5, 23.0, 15.6);

    zeileBauen(art, 4.2);
}

// The sheet headings of the sheets: both boxes or neither give both headings.
static void blattRaumKoepfe(report::Report& r, const AusgabeOptionen& o) {
    // Example: Blatt on and Raum off gives beide false, so only the sheet heading prints; both off
    // gives beide true, so both headings print.
    const bool beide = o.CheckBoxBlatt == o.CheckBoxRaum;
    r.group(kBlatt)->header.enabled = beide || o.CheckBoxBlatt;
    r.group(kRaum)->header.enabled = beide || o.CheckBoxRaum;
    // The page break comes at each new sheet, not at each room.
    r.group(kBlatt)->forceNewPage = o.CheckBoxVorschub;
    // Without lines the position heading loses its column titles.
    r.detail.enabled = !o.CheckBoxBerech;
    // Cutting the band to 5.3 mm drops the column titles that start there.
    r.group(kPosition)->header.height = o.CheckBoxBerech ? 5.3 : 10.1;
}

void TPrintRavezuzBlattForm::optionenAnwenden(report::Report& r) { blattRaumKoepfe(r, m_opt); }

TPrintRavezuzBlatt_AForm::TPrintRavezuzBlatt_AForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintRavezuzBlattForm(optionen, dm, true) {}

// ---- Sheets, grouped by sheet, position, room -------------------------------------------

TPrintRavezuzblatt1Form::TPrintRavezuzblatt1Form(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintRavezuzblatt1Form(optionen, dm, false) {}

TPrintRavezuzblatt1Form::TPrintRavezuzblatt1Form(const AusgabeOptionen& optionen, TDatenModul* dm, bool links)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintMassenzus)) {
    // The remark-left variant prints no title, uses the DetailOnce empty mode and does not read
    // the print date.
    QuickRep1.title = links ? QString() : QStringLiteral("Ravezuzblatt");
    QuickRep1.emptyMode = links ? report::EmptyMode::DetailOnce : report::EmptyMode::NoPage;
    m_druckdatumLesen = !links;
    seitenkopfBauen(QStringLiteral("Aufmaßblatt"));
    const Zeilenart art = links ? Zeilenart::BemerkungLinks : Zeilenart::Standard;

    blattGruppe(QuickRep1);
    // The position group comes before the room group here, so rooms nest inside each position;
    // both variants use the same text widths.
    report::Group& pos = positionsGruppeBauen(53.2, 124.4, 61.1, art);
    summenFussBauen(pos.footer, 6.6, QStringLiteral("Summe - Position:"), 103.2, 28.0, 15.6);

    report::Group& raum = QuickRep1.addGroup(kRaum);
    raum.keyField = QStringLiteral("lfdraumnr");
    raumKopfBauen(raum.header, 7.7, 1.3, links ? 114.8 : 108.5, 5.3);
    summenFussBauen(raum.footer, 6.6, QStringLiteral("Summe - Raum:"), 103.2, 28.0, 15.6);

    // The remark-left lines are 5.0 mm high, the standard ones 4.2.
    zeileBauen(art, links ? 5.0 : 4.2);
}

void TPrintRavezuzblatt1Form::optionenAnwenden(report::Report& r) {
    // Must run first: the room footer below copies the room heading state that blattRaumKoepfe has
    // just set, e.g. only Blatt checked turns off both the room heading and the room sums.
    blattRaumKoepfe(r, m_opt);
    // The room sum follows the room heading.
    r.group(kRaum)->footer.enabled = r.group(kRaum)->header.enabled;
}

TPrintRavezuzblatt1_AForm::TPrintRavezuzblatt1_AForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintRavezuzblatt1Form(optionen, dm, true) {}
