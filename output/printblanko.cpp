/*
 * Builds the blank measurement forms entirely in the constructors. A grid is a list of column
 * widths and captions, and small helpers turn it into thick-ruled boxes, centred captions and
 * signature lines. The forms without data set ignoreRows and draw the whole page, grid rows
 * included, into the page header, so the query's rows are not laid out. The forms with data group
 * the QPrintBlanko rows by sheet. Each group header prints the sheet boxes and the grid heading,
 * and the detail band prints one boxed grid row per position. Only the landscape form with data
 * overrides optionenAnwenden, to decide its page breaks.
 */
#include "output/printblanko.h"

#include "core/datenmodul.h"

#include <array>
#include <vector>

using report::Align;
using report::Item;

namespace {

// The group is added and later looked up in optionenAnwenden under this one name, so both must use
// the same string.
const QString kBlatt = QStringLiteral("Blatt");

// The columns of a grid: width and caption.
struct Spalte {
    double w;
    const char* titel;
};
using Raster = std::vector<Spalte>;

// Portrait grid of ten captioned columns. The widths sum to 189.3 mm with data and 189.6 mm
// without; only the last column differs.
Raster rasterLBH(bool mitDaten) {
    return {{14.3, "Pos.Nr."}, {33.1, "Bezeichnung"}, {6.1, "VZ"},      {16.1, "Stück"},
            {16.1, "Länge"},   {16.1, "Breite"},      {16.1, "Höhe"},    {25.7, "Formel"},
            {16.1, "Gesamt"},  {mitDaten ? 29.6 : 29.9, "Bemerkung"}};
}

// Two captioned columns, then six without a caption: titelZeile draws their boxes but no text. The
// widths total 14.3 + 78.6 + 6 × 16.1 = 189.5 mm.
Raster rasterTabelle() {
    Raster r{{14.3, "Pos.Nr."}, {78.6, "Bezeichnung"}};
    for (int i = 0; i < 6; ++i) r.push_back({16.1, ""});
    return r;
}

constexpr double kPosNrBreite = 16.4;
constexpr double kRaumBreite = 23.8;

// Twelve columns: index 0 is the position number, 1 to 10 are the room columns without captions,
// 11 is the sum. raumZeile boxes [1, 11) and the sheet footers box [1, 12), so these indices must
// stay fixed. The total is 16.4 + 10 × 23.8 + 21.4 = 275.8 mm with data.
Raster rasterRaum(bool mitDaten) {
    Raster r{{kPosNrBreite, "Pos-Nr"}};
    for (int i = 0; i < 10; ++i) r.push_back({kRaumBreite, ""});
    r.push_back({mitDaten ? 21.4 : 21.7, "Summe"});
    return r;
}

// Sums the widths before the column, so column 0 starts at 0 and an index equal to the grid size
// gives the right edge. For rasterLBH column 7 (Formel): 14.3 + 33.1 + 6.1 + 4 × 16.1 = 117.9 mm.
double spalteX(const Raster& r, int spalte) {
    double x = 0;
    for (int i = 0; i < spalte; ++i) x += r[i].w;
    return x;
}

Item text(const QString& t, double x, double y, double w, double size, bool bold = false, Align align = Align::Left) {
    return TPrintBerichtForm::label(t, x, y, w, size, bold, align);
}

// Every box on these forms is drawn with the thick rule.
void kasten(report::Band& b, double x, double y, double w, double h) {
    b.add(TPrintBerichtForm::rahmen(x, y, w, h, kLinieDick));
}

// One row of boxes of the grid, columns [von, bis).
void kastenZeile(report::Band& b, const Raster& r, double y, double h, int von = 0, int bis = -1) {
    // A negative bis, the default, runs to the last column.
    if (bis < 0) bis = int(r.size());
    for (int i = von; i < bis; ++i) kasten(b, spalteX(r, i), y, r[i].w, h);
}

// The heading row: boxes with the captions centred (in the room grid
// "Pos-Nr" left and both captions 9 pt).
void titelZeile(report::Band& b, const Raster& r, double y, double h, bool raumRaster) {
    kastenZeile(b, r, y, h);
    const double size = raumRaster ? 9 : 8;
    for (int i = 0; i < int(r.size()); ++i) {
        const QString t = QString::fromUtf8(r[i].titel);
        if (t.isEmpty()) continue;
        // Only column 0 of the room grid is left-aligned, moved 1 mm in from its box edge and
        // narrowed by 1 mm. Every other caption is centred over its full column width.
        const bool links = raumRaster && i == 0;
        const double x = spalteX(r, i);
        // Centres vertically: the bold line height at this size is taken from the row height and
        // halved.
        const double ty = y + (h - report::lineHeight({size, true, false})) / 2;
        b.add(text(t, links ? x + 1.0 : x, ty, links ? r[i].w - 1.0 : r[i].w, size, true,
                   links ? Align::Left : Align::Center));
    }
}

// The row of the ten room boxes over the room columns, the first with "Raum".
void raumZeile(report::Band& b, const Raster& r, double y, double h, const char* erstesWort) {
    kastenZeile(b, r, y, h, 1, 11);
    // The word sits in the first room box, inset 1 mm at the left and top and 1 mm short of the
    // right edge.
    b.add(text(QString::fromUtf8(erstesWort), kPosNrBreite + 1.0, y + 1.0, kRaumBreite - 2, 9, true));
}

// "Aufgestellt", "Anerkannt" and, where given, "Datum" at the page bottom.
void unterschriften(report::Band& b, double y, bool datum) {
    // The three captions are spaced 61.4 mm apart; the third is left out when datum is false.
    b.add(text(QStringLiteral("Aufgestellt"), 0, y, 40, 8));
    b.add(text(QStringLiteral("Anerkannt"), 61.4, y, 40, 8));
    if (datum) b.add(text(QStringLiteral("Datum"), 122.8, y, 40, 8));
}

// The three boxes of a sheet: number, text and date, each with its caption.
void blattKaesten(report::Band& b, const std::array<double, 3>& breiten) {
    const char* titel[] = {"Blatt Nr.", "Bezeichnung:", "Datum"};
    const char* felder[] = {"blattnr", "blattbez", "datum"};
    double x = 0;
    // The boxes sit side by side from x = 0, each 8.7 mm high from 2.1 mm, with a 7 pt caption
    // above the bold 10 pt field. breiten sets each box's share of the width: on the portrait list
    // 47.4 + 106.1 + 36.0 = 189.5 mm.
    for (int i = 0; i < 3; ++i) {
        kasten(b, x, 2.1, breiten[i], 8.7);
        b.add(text(QString::fromUtf8(titel[i]), x + 1.0, 2.4, breiten[i] - 2, 7));
        b.add(TPrintBerichtForm::feld(QLatin1String(felder[i]), x + 1.0, 5.9, breiten[i] - 2, 10, true));
        x += breiten[i];
    }
}

// The page header of the forms with data: firm, title, the project's number,
// site, name and branch.
void kopfMitDaten(report::Report& rep, double titelX) {
    report::Band& k = rep.pageHeader;
    k.height = 22.0;
    // The firm and project labels are created with no text and are identified only by their names.
    Item firma = text(QString(), 0, 0, 120, 12, true);
    firma.name = QStringLiteral("QRLabelFirma");
    k.add(firma);
    k.add(text(QStringLiteral("Aufmaßblatt"), titelX, 0, 40, 16, true));
    k.add(text(QStringLiteral("Projekt"), 0, 6.9, 18, 8));
    const struct {
        const char* name;
        double x, y, w;
    } projekt[] = {{"QRLabelKommnr", 19.1, 6.9, 41},
                   {"QRLabelBaustelle", 61.4, 6.9, 80},
                   {"QRLabelBezeichn", 19.1, 11.9, 120},
                   {"QRLabelBranche", 19.1, 16.9, 120}};
    for (const auto& p : projekt) {
        Item i = text(QString(), p.x, p.y, p.w, 10);
        i.name = QLatin1String(p.name);
        k.add(i);
    }
}

// The position text: up to two lines, cut after the second.
Item positionsText(double x, double w) {
    // Inset 0.8 mm inside its box. Wrapping stops after two lines.
    Item i = TPrintBerichtForm::feld(QStringLiteral("posbez1"), x + 0.8, 0.8, w - 1.6, 7);
    i.wordWrap = true;
    i.maxLines = 2;
    return i;
}

}  // namespace

// ---- Without data --------------------------------------------------------------------

TPrintBlankoListeForm::TPrintBlankoListeForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBlankoListeForm(optionen, dm, false) {}

TPrintBlankoListeForm::TPrintBlankoListeForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool tabelle)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintBlanko)) {
    QuickRep1.title = tabelle ? QStringLiteral("Blankotabelle") : QStringLiteral("Blankoliste");
    // The rows are not laid out: the page header below holds the complete form.
    QuickRep1.ignoreRows = true;
    const Raster r = tabelle ? rasterTabelle() : rasterLBH(false);
    report::Band& k = QuickRep1.pageHeader;
    // The header height must hold the whole grid. For the list, the heading runs from 21.2 to 29.4
    // mm and 26 rows of 8.7 mm end at 29.4 + 226.2 = 255.6 mm, inside 259.3. The table's shorter
    // heading ends its grid at 254.8 mm, inside 258.8.
    k.height = tabelle ? 258.8 : 259.3;
    k.add(text(QStringLiteral("Firma"), 0, 0, 60, 8));
    k.add(text(QStringLiteral("Baustelle"), 0, 6.3, 60, 8));
    k.add(text(QStringLiteral("Aufmaß"), 147.6, 0, 40, 12, true));
    k.add(text(QStringLiteral("Blatt Nr."), 147.6, 8.5, 40, 8));
    k.add(text(QStringLiteral("Datum"), 147.6, 14.8, 40, 8));
    const double kopfZeile = tabelle ? 7.4 : 8.2;
    titelZeile(k, r, 21.2, kopfZeile, false);
    for (int z = 0; z < 26; ++z) kastenZeile(k, r, 21.2 + kopfZeile + z * 8.7, 8.7);

    report::Band& f = QuickRep1.pageFooter;
    f.enabled = true;
    f.height = 10.6;
    if (!tabelle) {
        // The sum boxes under "Formel" and "Gesamt".
        kastenZeile(f, r, 0, 8.7, 7, 9);
        // Summe is centred in the Formel box (column 7). The Gesamt box beside it stays blank for
        // the total written by hand.
        f.add(text(QStringLiteral("Summe"), spalteX(r, 7), 2.2, r[7].w, 8, true, Align::Center));
    }
    // Only the table form gets the Datum caption.
    unterschriften(f, 3.7, tabelle);
}

TPrintBlankoTabelleForm::TPrintBlankoTabelleForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBlankoListeForm(optionen, dm, true) {}

TPrintBlankoBlattForm::TPrintBlankoBlattForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintBlanko)) {
    QuickRep1.title = QStringLiteral("Blankoblatt");
    QuickRep1.landscape = true;
    QuickRep1.ignoreRows = true;
    const Raster r = rasterRaum(false);
    report::Band& k = QuickRep1.pageHeader;
    // The landscape header holds the room row at 16.7 mm, the heading at 25.4 mm and 15 grid rows
    // from 34.1 mm. These end at 34.1 + 130.5 = 164.6 mm, within 168.3.
    k.height = 168.3;
    k.add(text(QStringLiteral("Projekt"), 0, 0, 18, 8));
    Item nr = text(QString(), 19.8, 0, 60, 10);
    nr.name = QStringLiteral("QRLabelKommnr");
    k.add(nr);
    k.add(text(QStringLiteral("Aufmaßblatt"), 192.6, 0, 42, 16, true));
    k.add(text(QStringLiteral("Nummer"), 235.5, 2.1, 40, 8));
    k.add(text(QStringLiteral("Datum"), 235.5, 10.6, 40, 8));
    raumZeile(k, r, 16.7, 8.7, "Raum");
    titelZeile(k, r, 25.4, 8.7, true);
    for (int z = 0; z < 15; ++z) kastenZeile(k, r, 25.4 + 8.7 + z * 8.7, 8.7);

    report::Band& f = QuickRep1.pageFooter;
    f.enabled = true;
    f.height = 21.2;
    // Boxes for columns 1 to 11, the room columns and the sum column. Summe is written in the
    // first room box.
    kastenZeile(f, r, 0, 8.7, 1, 12);
    f.add(text(QStringLiteral("Summe"), kPosNrBreite + 1.0, 1.0, kRaumBreite - 2, 9, true));
    unterschriften(f, 14.3, false);
}

// ---- With data ------------------------------------------------------------------------

TPrintBlankoListeDatenForm::TPrintBlankoListeDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBlankoListeDatenForm(optionen, dm, false) {}

TPrintBlankoListeDatenForm::TPrintBlankoListeDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool tabelle)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintBlanko)) {
    QuickRep1.title = tabelle ? QStringLiteral("Blankotabelle") : QStringLiteral("Blankoliste");
    QuickRep1.emptyMode = report::EmptyMode::HeaderFooterOnly;
    const Raster r = tabelle ? rasterTabelle() : rasterLBH(true);
    // Places the title at 151.9 mm on the portrait page; the landscape form uses 239.2.
    kopfMitDaten(QuickRep1, 151.9);

    // Every sheet on a new page; rows without sheet columns form one group.
    report::Group& blatt = QuickRep1.addGroup(kBlatt);
    blatt.keyField = QStringLiteral("lfdblattnr");
    blatt.forceNewPage = true;
    report::Band& bk = blatt.header;
    bk.height = 21.2;
    // The sheet boxes end at 10.8 mm. The grid heading follows at 11.9 mm and is 6.6 mm high,
    // ending at 18.5 mm within the 21.2 mm band.
    blattKaesten(bk, {47.4, 106.1, 36.0});
    titelZeile(bk, r, 11.9, 6.6, false);

    report::Band& d = QuickRep1.detail;
    d.height = 8.7;
    // Each position is one fully boxed grid row. Only the first two columns are filled; the rest
    // stay empty for entries by hand.
    kastenZeile(d, r, 0, 8.7);
    d.add(TPrintBerichtForm::feld(QStringLiteral("posnr"), 0.8, 0.8, r[0].w - 1.6, 8));
    d.add(positionsText(spalteX(r, 1), r[1].w));

    report::Band& f = QuickRep1.pageFooter;
    f.enabled = true;
    f.height = 12.4;
    unterschriften(f, 3.7, true);
}

TPrintBlankoTabelleDatenForm::TPrintBlankoTabelleDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBlankoListeDatenForm(optionen, dm, true) {}

TPrintBlankoBlattDatenForm::TPrintBlankoBlattDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintBlanko)) {
    QuickRep1.title = QStringLiteral("Blankoblatt");
    QuickRep1.landscape = true;
    QuickRep1.emptyMode = report::EmptyMode::HeaderFooterOnly;
    const Raster r = rasterRaum(true);
    kopfMitDaten(QuickRep1, 239.2);

    // No forceNewPage is set here; optionenAnwenden decides the break from the options.
    report::Group& blatt = QuickRep1.addGroup(kBlatt);
    blatt.keyField = QStringLiteral("lfdblattnr");
    report::Band& bk = blatt.header;
    bk.height = 36.0;
    // The sheet boxes run from 2.1 to 10.8 mm, the room row from 12.4 to 21.1 and the grid heading
    // from 21.2 to 29.9, within 36.0.
    blattKaesten(bk, {47.1, 192.4, 37.3});
    raumZeile(bk, r, 12.4, 8.7, "Raum");
    titelZeile(bk, r, 21.2, 8.7, true);

    report::Band& d = QuickRep1.detail;
    d.height = 8.7;
    kastenZeile(d, r, 0, 8.7);
    d.add(TPrintBerichtForm::feld(QStringLiteral("posnr"), 0.8, 0.8, kPosNrBreite - 1.6, 8));
    // This grid has no text column, so the position text goes into the first room column, 23.8 mm
    // wide.
    d.add(positionsText(kPosNrBreite, kRaumBreite));

    report::Band& f = QuickRep1.pageFooter;
    f.enabled = true;
    f.height = 23.5;
    // The same footer boxes as the form without data, placed 2.1 mm lower.
    kastenZeile(f, r, 2.1, 8.7, 1, 12);
    f.add(text(QStringLiteral("Summe"), kPosNrBreite + 1.0, 3.1, kRaumBreite - 2, 9, true));
    unterschriften(f, 14.3, true);
}

void TPrintBlankoBlattDatenForm::optionenAnwenden(report::Report& r) {
    // A new page per sheet with the range box; never with "alle Positionen".
    bool neueSeite = m_opt.CheckBoxBlattRaum;
    // The range box alone gives a page per sheet. With "alle Positionen" also set, or with the
    // range box off, the sheets run on without breaks.
    if (m_opt.CheckBoxAllePos) neueSeite = false;
    r.group(kBlatt)->forceNewPage = neueSeite;
}
