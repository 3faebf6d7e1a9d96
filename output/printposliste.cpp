/*
 * Lays out the position list over the QPrintMassenzus rows, in portrait or landscape from one
 * constructor. It reuses the frame's page header and measurement line, then moves their items to
 * this list's columns. Rows are grouped by position, sheet and room, each with a heading and a sum
 * footer over gesamt. Landscape adds the sheet and room columns to every line. The constructor
 * builds every band, and optionenAnwenden only enables, disables and rekeys them from the options.
 */
#include "output/printposliste.h"

#include "core/datenmodul.h"
#include "platform/text/numberformat.h"

using report::Align;
using report::Item;

namespace {

const QString kPosition = QStringLiteral("Position");
const QString kBlatt = QStringLiteral("Blatt");
const QString kRaum = QStringLiteral("Raum");

// Position and width of a detail item, matched by its item name. QRDBText20 and zeile both take
// the formula column at 82.0 mm, and an entry whose item the line lacks is skipped.
struct Spalte {
    const char* feld;
    double x, w;
};

// The line's columns; the landscape list adds sheet and room.
const Spalte kZeile[] = {{"lfdznr", 0.5, 9.3},   {"vorzeichen", 10.8, 4.2}, {"anzahl", 15.6, 15.9},
                         {"laenge", 32.0, 15.9}, {"breite", 48.4, 15.9},    {"hoehe", 64.8, 15.9},
                         {"QRDBText20", 82.0, 50.3}, {"zeile", 82.0, 50.3}, {"gesamt", 133.3, 15.9},
                         {"text", 149.8, 36.8}};
// Column titles. The leading or trailing blank keeps a left-aligned title off the left edge and a
// right-aligned one off the right edge.
struct Titel {
    const char* text;
    double x, w;
    Align align = Align::Left;
};
const Titel kTitel[] = {{" Lfd.Nr.", 0.0, 10}, {" VZ", 10.6, 5},       {"Anzahl ", 15.6, 15.9, Align::Right},
                        {"Länge ", 32.0, 15.9, Align::Right}, {"Breite ", 48.4, 15.9, Align::Right},
                        {"Höhe ", 64.8, 15.9, Align::Right},  {" Formel", 82.0, 50}, {"Gesamt ", 133.3, 15.9, Align::Right},
                        {" Bemerkung", 149.8, 36.8}};
// Landscape-only columns from 188.1 mm to 276.8 mm, to the right of the portrait line's last
// column.
const Spalte kQuer[] = {{"blattnr", 188.1, 11.1}, {"blattbez", 199.8, 21.2}, {"datum", 221.5, 15.3},
                        {"teilrechnr", 237.3, 5.3}, {"raumnr", 243.9, 11.1}, {"raumbez", 255.6, 21.2}};
const Titel kQuerTitel[] = {{"Blatt-Nr.", 188.1, 11.1}, {"Blatt", 199.8, 21.2}, {"Datum", 221.5, 15.3},
                            {"TR", 237.3, 5.3, Align::Right}, {"Raum-Nr.", 243.9, 11.1}, {"Raum", 255.6, 21.2}};

}  // namespace

// The portrait list is the same report built with quer false; the plain TPrintPosListeForm is the
// landscape one.
TPrintPosListeHochForm::TPrintPosListeHochForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintPosListeForm(optionen, dm, false) {}

TPrintPosListeForm::TPrintPosListeForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintPosListeForm(optionen, dm, true) {}

TPrintPosListeForm::TPrintPosListeForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool quer)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintMassenzus)) {
    QuickRep1.title = QStringLiteral("Positionsliste");
    QuickRep1.landscape = quer;
    QuickRep1.emptyMode = report::EmptyMode::DetailOnce;
    const double breite = QuickRep1.printableWidth();

    // Page header: the frame's, placed for each paper.
    seitenkopfBauen(QStringLiteral("Positionsliste"), true, false, quer);
    // The frame's header is built with the branch and with its rule in landscape only; in portrait
    // the position heading draws a rule at its top.
    report::Band& kopf = QuickRep1.pageHeader;
    for (Item& i : kopf.items) {
        if (i.field == QLatin1String("kommnr")) {
            // Up to the project's name, which begins nearer here than in the frame.
            i.x = quer ? 19.3 : 16.9;
            // Landscape gives 40.2 − 19.3 = 20.9 mm, portrait 38.1 − 16.9 = 21.2 mm.
            i.w = (quer ? 40.2 : 38.1) - i.x;
        }
        if (i.name == QLatin1String("QRLabelBezeichn")) {
            i.x = quer ? 40.2 : 38.1;
            i.w = quer ? 57.4 : 51.1;
        }
        if (i.name == QLatin1String("QRLabelBranche")) {
            // Portrait keeps the frame's 91.0 mm; landscape moves the branch to 99.5 mm.
            i.x = quer ? 99.5 : 91.0;
            i.w = quer ? 57.4 : 51.1;
        }
        if (quer && (i.name == QLatin1String("QRLabelBaustelle") || i.name == QLatin1String("QRLabelBetreff")))
            i.x = 19.1;
        if (i.name == QLatin1String("QRSysDataSeite") || i.name == QLatin1String("QRSysDataDatum")) {
            // Keeps the width and moves x, so the text ends at the paper's right edge. In
            // landscape both also grow to 10 pt on their own lines at 10.6 and 15.9 mm.
            const double rechts = quer ? 273.3 : 188.7;
            i.x = rechts - i.w;
            if (quer) {
                i.font.size = 10;
                i.y = i.name == QLatin1String("QRSysDataSeite") ? 10.6 : 15.9;
            }
        }
    }

    // Groups from the outside in: position, sheet, room.
    QuickRep1.addGroup(kPosition);
    QuickRep1.addGroup(kBlatt);
    QuickRep1.addGroup(kRaum);
    report::Group& pos = *QuickRep1.group(kPosition);
    report::Group& blatt = *QuickRep1.group(kBlatt);
    report::Group& raum = *QuickRep1.group(kRaum);

    // Position heading, bold, with the column titles as its child band.
    pos.keyFunction = &TPrintBerichtForm::positionsSchluessel;
    report::Band& pk = pos.header;
    pk.height = 5.8;
    pk.add(label(QStringLiteral("Position"), 0, 0.6, 19, 8, true));
    pk.add(feld(QStringLiteral("losnr"), 19.8, 0.6, 7.8, 8, true));
    pk.add(feld(QStringLiteral("titelnr"), 27.8, 0.6, 13, 8, true));
    Item& nr = posNrBauen(pk, 41.0, 20.6);
    nr.y = 0.6;
    nr.font.bold = true;
    pk.add(feld(QStringLiteral("einheit"), 62.4, 0.6, 11.7, 8, true));
    for (Item i : {feld(QStringLiteral("posbez1"), quer ? 76.5 : 74.3, 0.6, quer ? 53.2 : 55.0, 8, true),
                   feld(QStringLiteral("posbez2"), 131.5, 0.6, quer ? 53.2 : 44.4, 8, true)}) {
        // Both texts wrap and let the heading grow. The bottom rule is pinned to the band bottom,
        // so it follows the grown height.
        i.wordWrap = i.grow = true;
        pk.add(i);
    }
    if (!quer) pk.add(linie(0, 0, breite));
    Item unten = linie(0, 0, breite);
    unten.atBandBottom = true;
    pk.add(unten);
    // The titles form a child band, so optionenAnwenden can hide them together with the lines
    // while the heading stays.
    report::Band& titel = pk.addChild(QStringLiteral("ChildBandTitel"), 5.3);
    for (const Titel& t : kTitel) titel.add(label(QString::fromUtf8(t.text), t.x, 1.0, t.w, 7, false, t.align));
    if (quer)
        for (const Titel& t : kQuerTitel) titel.add(label(QString::fromUtf8(t.text), t.x, 1.0, t.w, 7, false, t.align));

    // Sheet heading and room heading, italic.
    blatt.keyField = QStringLiteral("lfdblattnr");
    raum.keyField = QStringLiteral("lfdraumnr");
    const auto kursiv = [](Item i) {
        i.font.italic = true;
        return i;
    };
    report::Band& bk = blatt.header;
    bk.height = 5.3;
    bk.add(kursiv(label(QStringLiteral("Blatt-Nr.:"), 31.0, 0.6, 14)));
    bk.add(kursiv(feld(QStringLiteral("blattnr"), 45.5, 0.6, 11)));
    bk.add(kursiv(feld(QStringLiteral("blattbez"), 57.1, 0.6, quer ? 74.3 : 68.0)));
    bk.add(kursiv(label(QStringLiteral("vom:"), quer ? 134.4 : 128.1, 0.6, 8)));
    bk.add(kursiv(feld(QStringLiteral("datum"), quer ? 143.1 : 136.8, 0.6, 18)));
    // The partial-invoice caption and number are not italic, unlike the rest of the sheet heading.
    bk.add(label(QStringLiteral("Teil-Rechnung:"), quer ? 163.8 : 157.4, 0.6, 21));
    bk.add(feld(QStringLiteral("teilrechnr"), quer ? 184.8 : 178.4, 0.6, quer ? 3.0 : 10.6, 8, false, Align::Right));
    report::Band& rk = raum.header;
    rk.height = 5.3;
    rk.add(kursiv(label(QStringLiteral("Raum-Nr.:"), 56.4, 0.6, 14)));
    rk.add(kursiv(feld(QStringLiteral("raumnr"), 70.9, 0.6, 11)));
    rk.add(kursiv(feld(QStringLiteral("raumbez"), 82.5, 0.6, quer ? 76.5 : 72.2)));

    // The sum footers: "Summe:", the sum and the unit.
    const auto summe = [&](report::Band& b, bool fett, bool oben, bool unten_) {
        b.height = 6.6;
        Item l = label(QStringLiteral("Summe:"), 104.8, 1.0, 22, 8, fett);
        Item s = label(QString(), 128.6, 1.0, 20.6, 8, fett, Align::Right);
        s.kind = Item::Sum;
        s.name = QStringLiteral("Summe");
        s.field = QStringLiteral("gesamt");
        s.mask = text::kMaskMenge;
        Item e = feld(QStringLiteral("einheit"), 150.3, 1.0, 21.7, 8, fett, Align::Right);
        for (Item* i : {&l, &s, &e}) {
            i->font.italic = !fett;
            i->h = 4.0;
            if (i != &l) {
                i->ruleAbove = oben;
                i->ruleBelow = unten_;
            }
            b.add(*i);
        }
    };
    report::Band& rf = raum.footer;
    rf.add(kursiv(label(QStringLiteral("Raum-Nr.:"), 56.4, 1.0, 14)));
    rf.add(kursiv(feld(QStringLiteral("raumnr"), 70.9, 1.0, 11)));
    rf.add(kursiv(feld(QStringLiteral("raumbez"), 82.5, 1.0, 21.2)));
    // Room and sheet sums are ruled only in landscape. The position sum is always ruled below, and
    // above only in landscape.
    summe(rf, false, quer, quer);
    report::Band& bf = blatt.footer;
    bf.add(kursiv(label(QStringLiteral("Blatt-Nr.:"), 31.0, 1.0, 14)));
    bf.add(kursiv(feld(QStringLiteral("blattnr"), 45.5, 1.0, 11)));
    bf.add(kursiv(feld(QStringLiteral("blattbez"), 57.1, 1.0, 21.2)));
    bf.add(kursiv(label(QStringLiteral("vom:"), 79.4, 1.0, 8)));
    bf.add(kursiv(feld(QStringLiteral("datum"), 88.1, 1.0, 16)));
    summe(bf, false, quer, quer);
    pos.footer.enabled = true;
    summe(pos.footer, true, quer, true);

    // The line: every number as it is in portrait, hidden and wrapped in landscape.
    zeileBauen(quer ? Zeilenart::Standard : Zeilenart::OhneRegeln, 4.8);
    report::Band& z = QuickRep1.detail;
    // The frame's line items are found by name and moved to this list's columns.
    for (const Spalte& s : kZeile)
        if (Item* i = z.item(QLatin1String(s.feld))) {
            i->x = s.x;
            i->w = s.w;
        }
    if (quer)
        for (const Spalte& s : kQuer) {
            Item i = feld(QLatin1String(s.feld), s.x, 0, s.w);
            // Of the landscape columns, only the partial-invoice number is right-aligned.
            if (QLatin1String(s.feld) == QLatin1String("teilrechnr")) i.align = Align::Right;
            z.add(i);
        }

    // Held together on a page, along the chain of headings and of footers.
    pk.keepWithNext = titel.keepWithNext = bk.keepWithNext = rk.keepWithNext = true;
    z.keepWithNext = true;
    // The last line is kept only with a following room, sheet or position footer. Each footer is
    // kept only with the footers outside it, so a sum does not start a page alone.
    z.keepWithOnly = QStringList{rf.name, bf.name, pos.footer.name};
    rf.keepWithNext = true;
    rf.keepWithOnly = QStringList{bf.name, pos.footer.name};
    bf.keepWithNext = true;
    bf.keepWithOnly = QStringList{pos.footer.name};
}

void TPrintPosListeForm::optionenAnwenden(report::Report& r) {
    const AusgabeOptionen& o = m_opt;
    // Without "Aufmaßblatt" the rows are not sorted by sheet, though they
    // may carry it: the sheet must not cut a room into runs with sums each.
    r.group(kBlatt)->keyField = o.CheckBoxBlatt ? QStringLiteral("lfdblattnr") : QString();
    // Headings need both the group's box and Ueber, and sums need both the box and ZwSummen. With
    // Raum off, the room group keeps its key but prints neither band.
    r.group(kBlatt)->header.enabled = o.CheckBoxBlatt && o.CheckBoxUeber;
    r.group(kBlatt)->footer.enabled = o.CheckBoxBlatt && o.CheckBoxZwSummen;
    r.group(kRaum)->header.enabled = o.CheckBoxRaum && o.CheckBoxUeber;
    r.group(kRaum)->footer.enabled = o.CheckBoxRaum && o.CheckBoxZwSummen;
    // With "Seitenvorschub" every position starts a page and its heading is
    // not repeated; without, the heading is repeated on every new page.
    report::Group* pos = r.group(kPosition);
    pos->forceNewPage = o.CheckBoxVorschub;
    pos->repeatOnNewPage = !o.CheckBoxVorschub;
    // With CheckBoxBerech the lines and the column titles are hidden, leaving the headings and the
    // sums.
    r.detail.enabled = !o.CheckBoxBerech;
    pos->header.child->enabled = !o.CheckBoxBerech;
}
