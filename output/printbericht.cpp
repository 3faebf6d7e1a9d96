/*
 * Serves as the shared base of the print forms: subclasses build their bands and groups from the
 * pieces here, and Vorbereiten lays the report out over the rows. Before printing,
 * QuickRep1BeforePrint fills the named header labels from the project table and the options and
 * switches the position number field. It ends with the subclass's optionenAnwenden. The measure
 * line chosen in zeileBauen is kept in m_zeilenart and steers DetailBand1BeforePrint on each row.
 */
#include "output/printbericht.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "platform/data/tabledataset.h"
#include "platform/text/numberformat.h"

using report::Align;
using report::Item;

TPrintBerichtForm::TPrintBerichtForm(const AusgabeOptionen& optionen, TDatenModul* dm, data::DataSet* zeilen)
    : m_opt(optionen), m_dm(dm ? dm : DatenModul), m_zeilen(zeilen) {
    QuickRep1.beforePrint = [this](report::Report& r) { QuickRep1BeforePrint(r); };
}

report::Document TPrintBerichtForm::Vorbereiten(const QDate& druckdatum) {
    // A missing or closed data set is laid out as no rows, so the report's empty mode decides what
    // appears.
    const report::DataSetRows zeilen(m_zeilen && m_zeilen->isActive() ? m_zeilen : nullptr);
    return Vorbereiten(zeilen, druckdatum);
}

report::Document TPrintBerichtForm::Vorbereiten(const report::RowSource& zeilen, const QDate& druckdatum) {
    QuickRep1.printDate = druckdatum;  // the engine prints today's date for an invalid one
    return report::layout(QuickRep1, zeilen);
}

// Gives a long formula a place to wrap. Once an unbroken run of non-blank characters exceeds 30, a
// blank is put before the last operator seen, at its position shifted by the blanks already
// inserted. Each operator gets at most one blank, and without a newer operator the run just grows.
// Example: 31 characters without blanks and with '*' at index 5. At index 30 the run is 31, so a
// blank goes before '*' and the run restarts as 25.
QString TPrintBerichtForm::QRDBText20Print(const QString& formel) {
    static const QString operatoren = QStringLiteral("*+-/^");
    QString aus;
    int lauf = 0;            // unbroken run of non-blank characters
    int letzterOp = -1;      // position in the formula of the last operator
    int eingefuegt = 0;      // blanks inserted so far
    int opMitBlank = -1;     // the operator that has had its blank
    for (int i = 0; i < formel.size(); ++i) {
        const QChar c = formel[i];
        if (operatoren.contains(c)) letzterOp = i;
        if (c == QLatin1Char(' '))
            lauf = 0;
        else
            ++lauf;
        aus += c;
        if (lauf > 30 && letzterOp >= 0 && opMitBlank != letzterOp) {
            aus.insert(letzterOp + eingefuegt, QLatin1Char(' '));
            ++eingefuegt;
            opMitBlank = letzterOp;
            lauf = i - letzterOp;
        }
    }
    return aus;
}

// ---- Options ---------------------------------------------------------------------

namespace {
// Reads the project table's current record. No data module, no table, a closed or empty table or a
// missing field all give an empty text.
QString projektFeld(TDatenModul* dm, const char* name) {
    if (!dm || !dm->TabProjekt || !dm->TabProjekt->isActive() || dm->TabProjekt->isEmpty()) return {};
    const data::Field* f = dm->TabProjekt->findField(QLatin1String(name));
    return f ? f->asString() : QString();
}
}  // namespace

// Picks one query of the data module through a member pointer, falling back to the global module;
// null when there is neither.
data::DataSet* TPrintBerichtForm::druckAbfrage(TDatenModul* dm, data::QueryDataSet* TDatenModul::*abfrage) {
    TDatenModul* d = dm ? dm : DatenModul;
    return d ? d->*abfrage : nullptr;
}

QString TPrintBerichtForm::projektText(const QString& feldName) const {
    return projektFeld(m_dm, feldName.toLatin1().constData());
}

void TPrintBerichtForm::QuickRep1BeforePrint(report::Report& r) {
    report::Band& kopf = r.pageHeader;
    if (Item* i = kopf.item(QStringLiteral("QRLabelFirma"))) i->text = IniDaten.FirmaName;
    // The number of the current project, never a row of an earlier output.
    if (Item* i = kopf.item(QStringLiteral("QRLabelKommnr"))) i->text = projektFeld(m_dm, "kommnr");
    if (Item* i = kopf.item(QStringLiteral("QRLabelBezeichn"))) i->text = projektFeld(m_dm, "Bezeichn");
    if (Item* i = kopf.item(QStringLiteral("QRLabelBaustelle"))) i->text = projektFeld(m_dm, "Baustelle");
    if (Item* i = kopf.item(QStringLiteral("QRLabelBranche"))) i->text = projektFeld(m_dm, "Branche");
    // Subject: exactly "1" to "5" takes that many of the project's lines.
    QStringList betreff;
    static const QStringList zahlen{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5")};
    // A text other than "1" to "5" (empty, "0", " 3") has index -1, so n is 0 and the subject
    // stays empty; "3" gives Betr_1 to Betr_3 on three lines.
    const int n = int(zahlen.indexOf(m_opt.EditBetreff)) + 1;
    for (int k = 1; k <= n; ++k) betreff << projektFeld(m_dm, QStringLiteral("Betr_%1").arg(k).toLatin1().constData());
    if (Item* i = kopf.item(QStringLiteral("QRLabelBetreff"))) i->text = betreff.join(QStringLiteral("\r\n"));
    // The print date shows unless the form reads the print-date option and that option is off.
    if (Item* i = kopf.item(QStringLiteral("QRSysDataDatum")))
        i->enabled = !m_druckdatumLesen || m_opt.CheckBoxDruckdatum;
    // The position number: formatted by the OZ mask or as typed.
    for (report::Band* b : r.bands())
        for (Item& i : b->items)
            if (i.name == QLatin1String("QRDBTextPosNr"))
                i.field = m_opt.CheckBoxPosOZ ? QStringLiteral("posnr_OZ") : QStringLiteral("posnr");
    // Called last, so a subclass can overwrite or add to the texts set above.
    optionenAnwenden(r);
}

// Runs for every detail row. A null measure is hidden, and a total of zero is hidden while a null
// total stays shown. Both outcomes are set on each row, so a field hidden for one row shows again
// on the next.
void TPrintBerichtForm::DetailBand1BeforePrint(report::Band& band, const report::RowRef& zeile) {
    if (m_zeilenart == Zeilenart::OhneRegeln) return;
    for (const char* name : {"anzahl", "laenge", "breite", "hoehe"})
        if (Item* i = band.item(QLatin1String(name))) i->enabled = !zeile.value(QLatin1String(name)).isNull();
    if (Item* i = band.item(QStringLiteral("gesamt"))) {
        const QVariant g = zeile.value(QStringLiteral("gesamt"));
        i->enabled = g.isNull() || g.toDouble() != 0.0;
    }
    // With the remark on the left and no count, the remark widens to 158.8 mm, from 12.4 to 171.2.
    // That covers the empty measure and formula columns up to the total at 173.0; otherwise it
    // keeps its 36.8 mm column.
    if (m_zeilenart == Zeilenart::BemerkungLinks)
        if (Item* i = band.item(QStringLiteral("text")))
            i->w = zeile.value(QStringLiteral("anzahl")).isNull() ? 158.8 : 36.8;
}

// ---- Pieces ------------------------------------------------------------------------

Item TPrintBerichtForm::label(const QString& text, double x, double y, double w, double size, bool bold, Align align) {
    Item i;
    i.kind = Item::Label;
    i.text = text;
    i.x = x;
    i.y = y;
    i.w = w;
    i.font = {size, bold, false};
    i.align = align;
    return i;
}

Item TPrintBerichtForm::feld(const QString& feldName, double x, double y, double w, double size, bool bold,
                             Align align) {
    // Name and field are both the field name, so band.item("anzahl") in DetailBand1BeforePrint
    // finds the field built here.
    Item i = label(QString(), x, y, w, size, bold, align);
    i.kind = Item::Field;
    i.name = feldName;
    i.field = feldName;
    return i;
}

Item TPrintBerichtForm::linie(double x, double y, double w, double pen) {
    Item i;
    i.kind = Item::HLine;
    i.x = x;
    i.y = y;
    i.w = w;
    i.pen = pen;
    return i;
}

Item TPrintBerichtForm::rahmen(double x, double y, double w, double h, double pen) {
    Item i = linie(x, y, w, pen);
    i.kind = Item::Rect;
    i.h = h;
    return i;
}

void TPrintBerichtForm::seitenkopfBauen(const QString& ueberschrift, bool mitBranche, bool gross, bool mitLinie) {
    report::Band& b = QuickRep1.pageHeader;
    b.height = 28.3;
    const double breite = QuickRep1.printableWidth();
    const double rechts = breite - 1.0;  // right edge of page and date: 189 mm on portrait paper
    const double g = gross ? 10 : 9;
    Item firma = label(QString(), 0, 0, 120, 12, true);
    firma.name = QStringLiteral("QRLabelFirma");
    b.add(firma);
    b.add(label(ueberschrift, 0, 6.3, 120, 10, true)).name = QStringLiteral("QRLabelUeberschrift");
    b.add(label(QStringLiteral("Projektnr.:"), 0, 11.6, 17, g));
    b.add(feld(QStringLiteral("kommnr"), 17.2, 11.6, 22.5, g));
    // With the branch, the description gets 50.5 mm, ending at 90.7 just before the branch at
    // 91.0; without it, 100 mm.
    Item bez = label(QString(), 40.2, 11.6, mitBranche ? 50.5 : 100, g);
    bez.name = QStringLiteral("QRLabelBezeichn");
    b.add(bez);
    if (mitBranche) {
        Item branche = label(QString(), 91.0, 11.6, 51.1, 9);
        branche.name = QStringLiteral("QRLabelBranche");
        b.add(branche);
    }
    Item seite = label(QStringLiteral("Seite: "), rechts - 45, 11.6, 45, g, false, Align::Right);
    seite.kind = Item::PageNumber;
    seite.name = QStringLiteral("QRSysDataSeite");
    b.add(seite);
    b.add(label(QStringLiteral("Baustelle:"), 0, 15.9, 16.5, 9));
    Item bau = label(QString(), 16.9, 15.9, 120, g);
    bau.name = QStringLiteral("QRLabelBaustelle");
    b.add(bau);
    Item datum = label(QStringLiteral("gedruckt: "), rechts - 45, 15.9, 45, 9, false, Align::Right);
    datum.kind = Item::PrintDate;
    datum.name = QStringLiteral("QRSysDataDatum");
    b.add(datum);
    b.add(label(QStringLiteral("Betreff:"), 0, 21.2, 16.5, 9));
    // Wraps and grows so that up to five subject lines, joined in QuickRep1BeforePrint, fit.
    Item betreff = label(QString(), 16.9, 21.2, 110.9, 9, true);
    betreff.name = QStringLiteral("QRLabelBetreff");
    betreff.wordWrap = true;
    betreff.grow = true;
    b.add(betreff);
    if (mitLinie) {
        Item l = linie(0, 0, breite, kLinieDuenn);
        l.atBandBottom = true;
        b.add(l);
    }
}

namespace {
struct Spalte {
    const char* feld;
    const char* titel;
    double x, w;
    Align align;
};

// Returns one of two column sets. With the remark on the left it comes second and the formula sits
// at 121.4; otherwise the remark comes last and formelX places the formula. Fields and titles are
// built from the same list, so they line up.
std::vector<Spalte> spalten(TPrintBerichtForm::Zeilenart art, double formelX) {
    if (art == TPrintBerichtForm::Zeilenart::BemerkungLinks)
        return {{"lfdznr", " Lfd.Nr.", 1.3, 9.3, Align::Right},   {"text", " Bemerkung", 12.4, 36.8, Align::Left},
                {"vorzeichen", " VZ", 50.5, 4.2, Align::Right},   {"anzahl", "Anzahl ", 55.3, 15.9, Align::Right},
                {"laenge", "Länge ", 71.7, 15.9, Align::Right},   {"breite", "Breite ", 88.1, 15.9, Align::Right},
                {"hoehe", "Höhe ", 104.5, 15.9, Align::Right},    {"zeile", " Formel", 121.4, 50.5, Align::Left},
                {"gesamt", "Gesamt ", 173.0, 15.9, Align::Right}};
    return {{"lfdznr", " Lfd.Nr.", 1.3, 9.3, Align::Right},     {"vorzeichen", " VZ", 12.4, 4.2, Align::Right},
            {"anzahl", "Anzahl ", 17.2, 15.9, Align::Right},     {"laenge", "Länge ", 33.6, 15.9, Align::Right},
            {"breite", "Breite ", 50.0, 15.9, Align::Right},     {"hoehe", "Höhe ", 66.4, 15.9, Align::Right},
            {"zeile", " Formel", formelX, 50.5, Align::Left},    {"gesamt", "Gesamt ", 134.9, 15.9, Align::Right},
            {"text", " Bemerkung", 152.1, 36.8, Align::Left}};
}

bool istZahl(const char* feld) {
    const QLatin1String f(feld);
    return f == QLatin1String("anzahl") || f == QLatin1String("laenge") || f == QLatin1String("breite") ||
           f == QLatin1String("hoehe") || f == QLatin1String("gesamt");
}
}  // namespace

// m_zeilenart set here is what DetailBand1BeforePrint later decides by.
void TPrintBerichtForm::zeileBauen(Zeilenart art, double hoehe, double formelX) {
    m_zeilenart = art;
    report::Band& b = QuickRep1.detail;
    b.name = QStringLiteral("DetailBand1");
    b.height = hoehe;
    for (const Spalte& s : spalten(art, formelX)) {
        Item i = feld(QLatin1String(s.feld), s.x, 0, s.w, 8, false, s.align);
        if (istZahl(s.feld)) i.mask = text::kMaskMenge;
        const QLatin1String f(s.feld);
        if (f == QLatin1String("zeile") || f == QLatin1String("text")) {
            i.wordWrap = true;
            i.grow = true;
        }
        // Except for OhneRegeln, the formula passes through QRDBText20Print to get its wrap
        // points.
        if (f == QLatin1String("zeile") && art != Zeilenart::OhneRegeln) {
            i.name = QStringLiteral("QRDBText20");
            i.onPrint = &TPrintBerichtForm::QRDBText20Print;
        }
        b.add(i);
    }
    b.beforePrint = [this](report::Band& band, const report::RowRef& zeile) { DetailBand1BeforePrint(band, zeile); };
}

void TPrintBerichtForm::spaltenTitelBauen(report::Band& band, double y, Zeilenart art, double formelX) {
    for (const Spalte& s : spalten(art, formelX))
        band.add(label(QString::fromUtf8(s.titel), s.x, y, s.w, 7, false, s.align));
}

void TPrintBerichtForm::summenFussBauen(report::Band& band, double hoehe, const QString& text, double labelX,
                                        double labelW, double einheitW) {
    band.height = hoehe;
    const double y = 1.0, h = 4.0;
    Item l = label(text, labelX, y, labelW, 8, true);
    // The sum ends at 150.8 mm, the right edge of the default layout's total column (134.9 +
    // 15.9); the unit follows at 152.1.
    Item summe = label(QString(), 132.3, y, 18.5, 8, true, Align::Right);
    summe.kind = Item::Sum;
    summe.name = QStringLiteral("Summe");
    summe.field = QStringLiteral("gesamt");
    summe.mask = text::kMaskMenge;
    Item einheit = feld(QStringLiteral("einheit"), 152.1, y, einheitW, 8, true, Align::Right);
    // All three get the same height, rules above and below and the thin pen, so they print as one
    // ruled line.
    for (Item* i : {&l, &summe, &einheit}) {
        i->h = h;
        i->ruleAbove = i->ruleBelow = true;
        i->pen = kLinieDuenn;
        band.add(*i);
    }
}

// Builds the group key: "P" with lfdposnr when it is set and not 0, else "A" with aufmassposnr
// (null gives "A0"). The letters keep the two numbers apart, so P5 and A5 form separate groups.
// Rows without an lfdposnr column all share "-", one group.
QVariant TPrintBerichtForm::positionsSchluessel(const report::RowRef& zeile) {
    if (!zeile.has(QStringLiteral("lfdposnr"))) return QStringLiteral("-");
    const QVariant pos = zeile.value(QStringLiteral("lfdposnr"));
    if (!pos.isNull() && pos.toLongLong() != 0) return QStringLiteral("P%1").arg(pos.toLongLong());
    return QStringLiteral("A%1").arg(zeile.value(QStringLiteral("aufmassposnr")).toLongLong());
}

report::Group& TPrintBerichtForm::positionsGruppeBauen(double bez1W, double bez2X, double bez2W, Zeilenart art) {
    report::Group& pos = QuickRep1.addGroup(QStringLiteral("Position"));
    pos.keyFunction = &TPrintBerichtForm::positionsSchluessel;
    pos.footer.enabled = true;
    report::Band& pk = pos.header;
    pk.height = 10.1;
    pk.add(label(QStringLiteral("Position"), 0, 0, 17));
    pk.add(feld(QStringLiteral("losnr"), 17.7, 0, 7.8));
    pk.add(feld(QStringLiteral("titelnr"), 25.7, 0, 12.2));
    // Named QRDBTextPosNr by posNrBauen, so QuickRep1BeforePrint can switch it to posnr_OZ.
    posNrBauen(pk, 38.1, 19.1);
    pk.add(feld(QStringLiteral("einheit"), 58.2, 0, 11.7));
    pk.add(feld(QStringLiteral("posbez1"), 70.1, 0, bez1W));
    pk.add(feld(QStringLiteral("posbez2"), bez2X, 0, bez2W));
    pk.add(linie(0, 4.0, QuickRep1.printableWidth()));
    spaltenTitelBauen(pk, 5.3, art);
    // Returned so the caller can fill the footer enabled above.
    return pos;
}

void TPrintBerichtForm::blattKopfBauen(report::Band& bk, double hoehe, double bezW, bool kursiv, bool nummerFett) {
    bk.height = hoehe;
    // Each item is a copy, so italic is set on it before it is added.
    for (Item i : {label(QStringLiteral("Blatt"), 0, 0, 15, 8, nummerFett),
                   feld(QStringLiteral("blattnr"), 15.9, 0, 14, 8, nummerFett), label(QStringLiteral("vom:"), 30.4, 0, 6.5),
                   feld(QStringLiteral("datum"), 37.0, 0, 15.5), feld(QStringLiteral("blattbez"), 52.9, 0, bezW)}) {
        i.font.italic = kursiv;
        bk.add(i);
    }
    bk.add(label(QStringLiteral("Teilrechnung:"), 160.1, 0, 18.3));
    bk.add(feld(QStringLiteral("teilrechnr"), 178.6, 0, 11));
    bk.add(linie(0, 4.0, QuickRep1.printableWidth()));
}

report::Item& TPrintBerichtForm::posNrBauen(report::Band& band, double x, double w) {
    // Takes the item as it stands in the band, so the name set next lands on the added item.
    Item& i = band.add(feld(QStringLiteral("posnr"), x, 0, w));
    i.name = QStringLiteral("QRDBTextPosNr");
    return i;
}

void TPrintBerichtForm::raumKopfBauen(report::Band& band, double hoehe, double y, double bezW, double linieY) {
    band.height = hoehe;
    for (Item i : {label(QStringLiteral("Raum"), 0, y, 10), feld(QStringLiteral("raumnr"), 10.6, y, 12.2, 8, false, Align::Right),
                   feld(QStringLiteral("raumbez"), 25.1, y, bezW)}) {
        i.font.italic = true;
        band.add(i);
    }
    band.add(linie(0, linieY, QuickRep1.printableWidth()));
}
