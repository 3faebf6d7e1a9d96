/*
 * Lays out the landscape site-capture sheet over the data module's QPrintBaustelle rows: a page
 * header, one page group per sheet number, a detail line and the group's signature footer. The
 * named header labels stay empty here. The base's before-print step fills the company and project
 * labels by their names, then calls optionenAnwenden last, which fills the two subject lines. With
 * no rows, only header and footer are printed.
 */
#include "output/printbaustelle.h"

#include "core/datenmodul.h"

using report::Align;
using report::Item;

namespace {

// Room column i starts at kRaumX + (i - 1) * kRaumAbstand: room 1 at 79.9 mm, room 10 at 230.2 mm.
// Room 10 ends at 246.1, just before the total at 246.3, which ends at 262.2 before the remark at
// 263.0.
constexpr double kRaumX = 79.9;     // first room column
constexpr double kRaumAbstand = 16.7;
constexpr double kRaumBreite = 15.9;
constexpr double kGesamtX = 246.3;
constexpr double kBemerkungX = 263.0;

// Two-digit names: nummer("wert", 3) gives "wert03" and nummer("raum", 10) gives "raum10", the
// names the header fields and the sum look values up by.
QString nummer(const char* stamm, int i) {
    return QLatin1String(stamm) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

double raumX(int i) { return kRaumX + (i - 1) * kRaumAbstand; }

}  // namespace

TPrintBaustelleForm::TPrintBaustelleForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintBaustelle)) {
    QuickRep1.title = QStringLiteral("Ravezuzblatt");
    QuickRep1.landscape = true;
    QuickRep1.marginLeft = QuickRep1.marginRight = 5;
    QuickRep1.emptyMode = report::EmptyMode::HeaderFooterOnly;
    // With this false, the print date item is enabled on every output, whatever the print-date
    // option says.
    m_druckdatumLesen = false;

    report::Band& k = QuickRep1.pageHeader;
    k.height = 31.2;
    // Left empty; the base puts the company name into it by this name before printing.
    Item firma = label(QString(), 0, 0, 120, 12, true);
    firma.name = QStringLiteral("QRLabelFirma");
    k.add(firma);
    k.add(label(QStringLiteral("Ravezuzblatt"), 0, 6.3, 60, 10, true));
    k.add(label(QStringLiteral("Projektnr.:"), 0, 11.6, 19, 9));
    const struct {
        const char* name;
        double x, y, w;
    } projekt[] = {{"QRLabelKommnr", 19.3, 11.6, 20.5},  {"QRLabelBezeichn", 40.2, 11.6, 59},
                   {"QRLabelBranche", 99.5, 11.6, 60},   {"QRLabelBaustelle", 19.1, 15.9, 120},
                   {"QRLabelBetr_1", 19.1, 19.8, 0},     {"QRLabelBetr_2", 19.1, 24.1, 0}};
    // A width of 0 marks the two subject lines, which size themselves to their text.
    for (const auto& p : projekt) {
        Item i = label(QString(), p.x, p.y, p.w, 9);
        i.name = QLatin1String(p.name);
        i.autoSize = p.w == 0;
        k.add(i);
    }
    k.add(label(QStringLiteral("Baustelle:"), 0, 15.9, 19, 9));
    k.add(label(QStringLiteral("Betreff:"), 0, 20.6, 19, 9));
    // The caption ends at 253.8 mm, left of the page number, which ends at 273.3 mm like the print
    // date.
    k.add(label(QStringLiteral("Seite: "), 253.8 - 30, 10.6, 30, 10, false, Align::Right));
    Item seite = label(QString(), 256.1, 10.6, 273.3 - 256.1, 10, false, Align::Right);
    seite.kind = Item::PageNumber;
    seite.name = QStringLiteral("QRSysDataSeite");
    k.add(seite);
    Item datum = label(QStringLiteral("gedruckt: "), 273.3 - 50, 15.9, 50, 10, false, Align::Right);
    datum.kind = Item::PrintDate;
    datum.name = QStringLiteral("QRSysDataDatum");
    k.add(datum);

    // One group per sheet number, each on its own page; its header comes
    // again on a following page so that no value stands under no room.
    report::Group& blatt = QuickRep1.addGroup(QStringLiteral("Blatt"));
    blatt.keyField = QStringLiteral("blattnr");
    blatt.forceNewPage = true;
    blatt.repeatOnNewPage = true;
    report::Band& bk = blatt.header;
    bk.height = 21.2;
    bk.add(rahmen(0, 0.8, 205.8, 7.7));
    bk.add(label(QStringLiteral("Blatt-Nr.:"), 2.1, 2.1, 17, 10, true));
    bk.add(feld(QStringLiteral("blattnr"), 19.1, 2.1, 14.5, 10, true));
    bk.add(feld(QStringLiteral("blattbez1"), 33.9, 2.1, 48.3, 10, true));
    bk.add(feld(QStringLiteral("blattbez2"), 82.5, 2.1, 50.3, 10, true));
    bk.add(label(QStringLiteral("erstellt am:"), 133.1, 2.1, 21, 10, true));
    bk.add(feld(QStringLiteral("datum"), 154.3, 2.1, 21, 10, true));
    bk.add(label(QStringLiteral("von:"), 175.4, 2.1, 10, 10, true));
    bk.add(feld(QStringLiteral("monteur"), 186.0, 2.1, 19.5, 10, true));
    bk.add(label(QStringLiteral("Pos.-Nr."), 0, 10.6, 18.5, 8, true));
    bk.add(label(QStringLiteral("Positionsbezeichnung"), 19.3, 10.6, 48.9, 8, true));
    bk.add(label(QStringLiteral("Einh."), 69.1, 10.6, 10.1, 8, true));
    // Each room has its number at 10.6 and its name at 14.8, in the same column as its value in
    // the detail line.
    for (int i = 1; i <= 10; ++i) {
        bk.add(feld(nummer("raum", i), raumX(i), 10.6, kRaumBreite, 8, true, Align::Center));
        bk.add(feld(nummer("raumbez", i), raumX(i), 14.8, kRaumBreite, 8, true, Align::Center));
    }
    bk.add(label(QStringLiteral("Gesamt"), kGesamtX, 10.6, kRaumBreite, 8, true, Align::Center));
    bk.add(label(QStringLiteral("Bemerkung"), kBemerkungX, 10.6, 24, 8, true));

    report::Band& d = QuickRep1.detail;
    d.name = QStringLiteral("DetailBand1");
    d.height = 7.1;
    d.add(feld(QStringLiteral("posnr"), 0, 0.3, 18.5));
    Item bez = feld(QStringLiteral("posbez1"), 19.3, 0.3, 48.9, 7);
    bez.wordWrap = true;
    bez.maxLines = 2;
    d.add(bez);
    d.add(feld(QStringLiteral("einheit"), 69.1, 0.3, 10.1));
    for (int i = 1; i <= 10; ++i) d.add(feld(nummer("wert", i), raumX(i), 0.3, kRaumBreite, 8, false, Align::Center));
    // The sum of the ten values; an empty value counts 0.
    Item summe = label(QString(), kGesamtX, 0.3, kRaumBreite, 8, true, Align::Center);
    summe.kind = Item::Expr;
    summe.name = QStringLiteral("Gesamt");
    summe.function = [](const report::RowRef& z) {
        double s = 0;
        for (int i = 1; i <= 10; ++i) s += z.value(nummer("wert", i)).toDouble();
        return QVariant(s);
    };
    d.add(summe);
    d.add(feld(QStringLiteral("matbez"), kBemerkungX, 0.3, 24));

    report::Band& bf = blatt.footer;
    bf.enabled = true;
    bf.height = 15.9;
    bf.add(label(QStringLiteral("Unterschrift:"), 2.1, 2.1, 30, 10));
    bf.add(label(QStringLiteral("Datum:"), 2.1, 8.5, 30, 10));
    bf.add(label(QStringLiteral("bestätigt:"), 150.3, 2.1, 30, 10));
    bf.add(label(QStringLiteral("Datum:"), 150.3, 8.5, 30, 10));
}

// Runs at the end of the base's before-print step and fills both subject lines from the project
// whatever number of subject lines the options choose, since this header has no QRLabelBetreff for
// the base to fill.
void TPrintBaustelleForm::optionenAnwenden(report::Report& r) {
    const std::pair<const char*, const char*> texte[] = {{"QRLabelBetr_1", "Betr_1"}, {"QRLabelBetr_2", "Betr_2"}};
    for (const auto& [name, feld] : texte)
        if (Item* i = r.pageHeader.item(QLatin1String(name))) i->text = projektText(QLatin1String(feld));
}
