/*
 * Lays out the partial-invoice overview from the QPrintTeilmengen rows, grouped by lfdnr. Each
 * group header shows the position, its offered quantity and the time that quantity stands for. The
 * detail lines show each quantity with its time in minutes and in hours, and the group footer and
 * the summary sum the partial-invoice quantity and time. Numbers not held in a row are items of
 * kind Expr or Sum that carry a function on the row. Items tagged with the Zeit name are enabled
 * or disabled together in optionenAnwenden.
 */
#include "output/printmassenzus.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "platform/text/numberformat.h"

using report::Align;
using report::Item;

namespace {

const QString kPosition = QStringLiteral("Position");
const QString kZeitName = QStringLiteral("Zeit");  // items switched by ControlZeit

// A missing or non-numeric value reads as 0, so it adds nothing to a product or a sum.
double wert(const report::RowRef& z, const char* feld) { return z.value(QLatin1String(feld)).toDouble(); }

// A number computed from the row, right-aligned under a mask.
Item ausdruck(std::function<double(const report::RowRef&)> f, double x, double y, double w, double size, bool bold,
              const QString& mask) {
    // Starts from an empty right-aligned label and turns it into an expression. The stored
    // function wraps the double result in a QVariant so the mask can format it.
    Item i = TPrintBerichtForm::label(QString(), x, y, w, size, bold, Align::Right);
    i.kind = Item::Expr;
    i.mask = mask;
    i.function = [f = std::move(f)](const report::RowRef& z) { return QVariant(f(z)); };
    return i;
}

Item summe(std::function<double(const report::RowRef&)> f, double x, double y, double w, const QString& mask,
           double teiler = 1) {
    Item i = ausdruck(std::move(f), x, y, w, 9, true, mask);
    i.kind = Item::Sum;
    // The divisor is applied once to the finished sum, not to each row. Rows of 30 and 60 minutes
    // sum to 90 and print as 1.5 with teiler 60. A divisor of 1 sets no afterSum.
    if (teiler != 1) i.afterSum = [teiler](double s) { return s / teiler; };
    return i;
}

Item zeit(Item i) {
    // optionenAnwenden matches this shared name, so every item that should follow ControlZeit must
    // pass through here.
    i.name = kZeitName;
    return i;
}

}  // namespace

TPrintMassenzusForm::TPrintMassenzusForm(const AusgabeOptionen& optionen, TDatenModul* dm)
    : TPrintBerichtForm(optionen, dm, druckAbfrage(dm, &TDatenModul::QPrintTeilmengen)) {
    QuickRep1.title = QStringLiteral("Teilrechnungsübersicht");
    QuickRep1.emptyMode = report::EmptyMode::DetailOnce;
    // This report does not read the print-date option.
    m_druckdatumLesen = false;
    seitenkopfBauen(QStringLiteral("Teilrechnungsübersicht"), false, true);
    // The project number of the current project, not of the rows.
    for (Item& i : QuickRep1.pageHeader.items)
        if (i.field == QLatin1String("kommnr")) {
            // As a label it no longer reads kommnr from each row; it takes the name of the frame's
            // project-number label.
            i.kind = Item::Label;
            i.name = QStringLiteral("QRLabelKommnr");
        }
    const QString menge = text::kMaskMenge;
    const QString optional = text::kMaskOptional;

    report::Group& pos = QuickRep1.addGroup(kPosition);
    pos.keyField = QStringLiteral("lfdnr");
    report::Band& pk = pos.header;
    pk.height = 23.8;
    pk.add(label(QStringLiteral("Los-Nr."), 4.2, 2.6, 14));
    pk.add(label(QStringLiteral("Titel-Nr."), 18.8, 2.6, 14));
    pk.add(label(QStringLiteral("Pos.-Nr."), 33.3, 2.6, 20));
    pk.add(label(QStringLiteral("Ang.Menge"), 54.5, 2.6, 17.2));
    pk.add(label(QStringLiteral("Einheit"), 72.5, 2.6, 14));
    pk.add(label(QStringLiteral("Bezeichnung"), 87.6, 2.6, 40));
    pk.add(feld(QStringLiteral("losnr"), 4.0, 7.4, 14, 10));
    pk.add(feld(QStringLiteral("titelnr"), 18.5, 7.4, 14, 10));
    Item& nr = posNrBauen(pk, 33.1, 20.1);
    nr.y = 7.4;
    nr.font.size = 10;
    Item ang = feld(QStringLiteral("mengeges"), 54.5, 7.4, 17.2, 10, false, Align::Right);
    ang.mask = menge;
    pk.add(ang);
    pk.add(feld(QStringLiteral("einheit"), 72.5, 7.4, 14, 10));
    pk.add(feld(QStringLiteral("posbez1"), 87.3, 7.4, 92.6, 10));
    pk.add(zeit(label(QStringLiteral("Zeit:"), 33.1, 11.9, 8, 10)));
    Item z1 = zeit(feld(QStringLiteral("zeit1"), 41.0, 11.9, 12.2, 10, false, Align::Right));
    z1.mask = menge;
    pk.add(z1);
    // Offered time is the offered quantity times zeit1: mengeges 12 and zeit1 2.5 give 30.
    pk.add(zeit(ausdruck([](const report::RowRef& z) { return wert(z, "mengeges") * wert(z, "zeit1"); }, 54.2, 11.9,
                         17.5, 10, false, menge)));
    pk.add(feld(QStringLiteral("posbez2"), 87.3, 11.9, 92.6, 10));
    pk.add(linie(2.6, 17.2, 179.9 - 2.6));
    pk.add(label(QStringLiteral("Menge-Art"), 19.8, 18.5, 19));
    pk.add(label(QStringLiteral("Menge-Nr."), 39.7, 18.5, 19));
    pk.add(label(QStringLiteral("aufgem. Menge"), 59.5, 18.5, 23.8, 8, false, Align::Right));
    pk.add(label(QStringLiteral("Einheit"), 86.3, 18.5, 20));
    pk.add(zeit(label(QStringLiteral("Zeit [min]"), 108.5, 18.5, 20.1, 8, false, Align::Right)));
    pk.add(zeit(label(QStringLiteral("Zeit [h]"), 129.6, 18.5, 20.1, 8, false, Align::Right)));

    report::Band& d = QuickRep1.detail;
    d.name = QStringLiteral("DetailBand1");
    d.height = 5.3;
    d.add(feld(QStringLiteral("kennzeichen"), 19.8, 0.5, 19, 9));
    d.add(feld(QStringLiteral("mengenr"), 39.7, 0.5, 19, 9));
    Item m = feld(QStringLiteral("menge"), 59.5, 0.5, 23.8, 9, false, Align::Right);
    m.mask = optional;
    d.add(m);
    d.add(feld(QStringLiteral("einheit"), 86.3, 0.5, 20, 9));
    // Minutes per line: menge 6 at zeit1 5 gives 30. The next column divides the same product by
    // 60, giving 0.5 hours.
    d.add(zeit(ausdruck([](const report::RowRef& z) { return wert(z, "menge") * wert(z, "zeit1"); }, 108.5, 0.5, 20.1,
                        9, false, menge)));
    d.add(zeit(ausdruck([](const report::RowRef& z) { return wert(z, "menge") * wert(z, "zeit1") / 60; }, 129.6, 0.5,
                        20.1, 9, false, menge)));

    // Only partial-invoice rows count: the statement gives offer rows 0.
    const auto trZeit = [](const report::RowRef& z) { return wert(z, "mTRges") * wert(z, "mTRzeit"); };
    report::Band& pf = pos.footer;
    pf.enabled = true;
    pf.height = 7.9;
    pf.add(linie(0, 0.3, 179.9));
    pf.add(label(QStringLiteral("Summe TR"), 20.1, 1.8, 20, 9, true));
    // Sums mTRges, the partial-invoice share of each row, under the same optional mask as the
    // detail quantity.
    pf.add(summe([](const report::RowRef& z) { return wert(z, "mTRges"); }, 59.8, 1.8, 23.5, optional));
    pf.add(zeit(summe(trZeit, 108.5, 1.8, 20.1, menge)));
    pf.add(zeit(summe(trZeit, 129.6, 1.8, 20.1, menge, 60)));
    pf.add(linie(0, 7.2, 179.9));

    report::Band& s = QuickRep1.summary;
    s.enabled = true;
    s.height = 9.5;
    s.add(label(QStringLiteral("Gesamtzeit"), 20.1, 2.6, 20, 9, true));
    // The summary's time sums carry no Zeit tag.
    s.add(summe(trZeit, 108.5, 2.6, 20.1, menge));
    s.add(summe(trZeit, 129.6, 2.6, 20.1, menge, 60));
    s.add(linie(0, 8.8, 179.9));

    // The position heading stays with what follows it. keepWithOnly limits the detail line's
    // keeping to the position footer, so a footer does not open a page without the last line above
    // it.
    pk.keepWithNext = true;
    d.keepWithNext = true;
    d.keepWithOnly = QStringList{pf.name};
}

void TPrintMassenzusForm::optionenAnwenden(report::Report& r) {
    // The working time is shown only where it is kept; the summary always.
    for (report::Band* b : {&r.group(kPosition)->header, &r.group(kPosition)->footer, &r.detail})
        for (Item& i : b->items)
            if (i.name == kZeitName) i.enabled = IniDaten.ControlZeit;
}
