/*
 * Builds the SQL statement of each output from fixed select lists, table lists and conditions
 * chosen by the dialog's options, and keeps the four parts in one static Teile that lives for the
 * whole run. zusammensetzen overwrites the parts for the chosen output and then joins them through
 * anweisung. teile and anweisung only read what the last composition left, and zuruecksetzen
 * empties all four parts. Outputs whose initializer carries t.sortierung along get their sort from
 * a later assignment in the same case. The free statement touches no part, so it joins whatever
 * the previous output set.
 */
#include "output/berichtssql.h"

namespace berichtssql {
namespace {

// A function-local static, built on first use and shared by every caller; zuruecksetzen assigns a
// fresh Teile to this same object instead of replacing it.
Teile& aktuell()
{
    static Teile t;
    return t;
}

// Select lists.
const QString kListe1 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, "
    "a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, b.blattnr, b.bezeichnung1 as blattbez, b.datum, "
    "b.teilrechnr, r.raumnr, r.bezeichnung1 as raumbez, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, "
    "c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt");
// Like kListe1 without the room columns (a.lfdraumnr, r.raumnr, raumbez), for the join of
// positions, lines and sheets only.
const QString kListe2 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdblattnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, "
    "a.losnr, a.titelnr, a.posnr, a.posnr_oz, b.blattnr, b.bezeichnung1 as blattbez, b.datum, b.teilrechnr, "
    "c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt");
// Like kListe1 without the sheet columns (a.lfdblattnr and the b.* columns), for the join with
// rooms only.
const QString kListe3 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, "
    "a.losnr, a.titelnr, a.posnr, a.posnr_oz, r.raumnr, r.bezeichnung1 as raumbez, c.aufmassposnr, c.lfdznr, "
    "c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt");
// Neither sheet nor room columns, for the join of positions and lines alone.
const QString kListe4 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, "
    "a.titelnr, a.posnr, a.posnr_oz, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, "
    "c.vorzeichen, c.text, c.zeile, c.gesamt");
// Keeps a.lfdblattnr and a.lfdraumnr and the sheet table's columns but no room table columns, so
// reports over the sheet join still see the room number.
const QString kListe5 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, "
    "a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, b.blattnr, b.bezeichnung1 as blattbez, b.datum, "
    "b.teilrechnr, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, "
    "c.zeile, c.gesamt");
// Keeps both numbers and the room table's columns but no sheet table columns, for the join with
// rooms only.
const QString kListe6 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, "
    "a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, r.raumnr, r.bezeichnung1 as raumbez, c.aufmassposnr, "
    "c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt");
// Keeps both numbers but reads neither the sheet nor the room table.
const QString kListe7 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, "
    "a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, "
    "c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt");
// The kind columns are 0.0 on the other kind: a floating-point literal, so
// that an engine typing the column from its first row never makes it integer.
// The aliases are quoted so that every engine keeps their case.
const QString kListe8 = QStringLiteral(
    "p.lfdnr, p.losnr, p.titelnr, p.posnr, p.posnr_oz, p.zeit1, p.posbez1, p.posbez2,p.einheit,p.mengeges, "
    "m.kennzeichen,m.mengenr,m.menge, case when m.kennzeichen='TR' then p.zeit1 else 0.0 end as \"mTRzeit\", "
    "case when m.kennzeichen='ANG' then p.zeit1 else 0.0 end as \"mANGzeit\", "
    "case when m.kennzeichen='TR' then m.menge else 0.0 end as \"mTRges\", "
    "case when m.kennzeichen='ANG' then m.menge else 0.0 end as \"mANGges\"");
// Only the TR columns; it is used together with kBed6, which already restricts the quantities to
// 'TR'.
const QString kListe9 = QStringLiteral(
    "p.lfdnr, p.losnr, p.titelnr, p.posnr, p.posnr_oz, p.zeit1, p.posbez1 ,p.posbez2, p.einheit, p.mengeges, "
    "m.kennzeichen,m.mengenr,m.menge, case when m.kennzeichen='TR' then p.zeit1 else 0.0 end as \"mTRzeit\", "
    "case when m.kennzeichen='TR' then m.menge else 0.0 end as \"mTRges\"");
// Reads the position table alone, with its three time columns and no measurement lines.
const QString kListe10 = QStringLiteral(
    "p.kommnr, p.losnr, p.titelnr, p.posnr, p.posbez1, p.posbez2, p.einheit, p.mengeges, p.zeit1, p.zeit2, p.zeit3");
// Sheet and position columns without any line columns; it is used with kAufposBlatt, so there is
// one row per position rather than per line.
const QString kListe11 = QStringLiteral(
    "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, "
    "a.einheit, a.losnr, a.titelnr, a.posnr, b.blattnr, b.bezeichnung1 as blattbez, b.datum, b.teilrechnr ");
// Every column of the capture table erfass.
const QString kListe12 = QStringLiteral("* ");

// Table lists.
const QString kAlle = QStringLiteral("aufpos a, berech c, blatt b, raum r");
const QString kBlatt = QStringLiteral("aufpos a , berech c , blatt b");
const QString kRaum = QStringLiteral("aufpos a, berech c, raum r");
const QString kPos = QStringLiteral("aufpos a, berech c");
const QString kBlattOhneLuecke = QStringLiteral("aufpos a, berech c, blatt b");
// Positions with their quantities; kBed5 joins them by m.lfdposnr.
const QString kPosMenge = QStringLiteral("position p, posmenge m");
const QString kErfass = QStringLiteral("erfass e ");
const QString kPosition = QStringLiteral("position p");
const QString kAufposBlatt = QStringLiteral("aufpos a, blatt b");

// Fixed conditions.
const QString kKommnrA = QStringLiteral("(a.kommnr = :kommnr) and (a.lfdnr = c.aufmassposnr)");
// The joins are written as conditions, so a position without a matching sheet or room row drops
// out of the result.
const QString kBed1 = kKommnrA + QStringLiteral(" and (a.lfdblattnr = b.lfdnr) and (a.lfdraumnr = r.lfdnr)");
const QString kBed2 = kKommnrA + QStringLiteral(" and (a.lfdblattnr = b.lfdnr)");
const QString kBed3 = kKommnrA + QStringLiteral(" and (a.lfdraumnr = r.lfdnr)");
const QString kBed4 = kKommnrA + QStringLiteral(" ");
// Project on the positions; each quantity row is matched to its position by lfdposnr.
const QString kBed5 = QStringLiteral("(p.kommnr = :kommnr) and (p.lfdnr = m.lfdposnr)");
const QString kBed6 = kBed5 + QStringLiteral(" and (m.kennzeichen = 'TR')");
const QString kBed7 = QStringLiteral("(e.kommnr = :kommnr) ");
const QString kBed8 = QStringLiteral("(p.kommnr = :kommnr)");
// No join to berech, so the rows are positions per sheet, not measurement lines.
const QString kBed9 = QStringLiteral("(a.kommnr = :kommnr) and (a.lfdblattnr = b.lfdnr)");

// A range condition: the fixed part, then the column between :von and :bis.
QString bereich(const QString& fest, const QString& spalte)
{
    // Both ends are inclusive. For example, bereich(kBed2, "b.blattnr") appends " and (b.blattnr
    // >= :von) and (b.blattnr <= :bis) " to the sheet join.
    return fest + QStringLiteral(" and (%1 >= :von) and (%1 <= :bis) ").arg(spalte);
}

}  // namespace

// Reads the parts without composing anything.
const Teile& teile() { return aktuell(); }

QString anweisung()
{
    // The parts are joined in a fixed order; after zuruecksetzen all four are empty, and the text
    // has only the keywords.
    const Teile& t = aktuell();
    return QStringLiteral(" select ") + t.select + QStringLiteral(" from ") + t.tabellen + QStringLiteral(" where ") +
           t.bedingung + QStringLiteral(" order by ") + t.sortierung;
}

// A default Teile leaves all four texts empty.
void zuruecksetzen() { aktuell() = Teile(); }

QString zusammensetzen(const AusgabeOptionen& o)
{
    Teile& t = aktuell();
    // Sheet and room boxes are read once; the other boxes are read only by the outputs that use
    // them.
    const bool blatt = o.CheckBoxBlatt;
    const bool raum = o.CheckBoxRaum;
    // Lines of one measurement position stay together inside a position
    // group, also for supplements, which share the bill position 0.
    const QString zeilen = QStringLiteral("c.aufmassposnr,c.lfdznr");
    switch (o.ausgabe) {
    case AusgabeOptionen::Aufmassliste:
        // The fourth element carries the old sort along only until the sort switch below assigns
        // one for the chosen sort.
        if (blatt && raum) t = {kListe1, kAlle, kBed1, t.sortierung};
        else if (blatt) t = {kListe2, kBlatt, kBed2, t.sortierung};
        else if (raum) t = {kListe3, kRaum, kBed3, t.sortierung};
        else t = {kListe4, kPos, kBed4, t.sortierung};
        // For example, SortRaum gives "a.lfdraumnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr".
        switch (o.sortierung) {
        // Two bill positions with the same number (another Los or title)
        // never mix into one position group.
        case AusgabeOptionen::SortAufmassblatt: t.sortierung = QStringLiteral("a.lfdblattnr,a.posnr,a.lfdposnr,") + zeilen; break;
        case AusgabeOptionen::SortRaum: t.sortierung = QStringLiteral("a.lfdraumnr,a.posnr,a.lfdposnr,") + zeilen; break;
        case AusgabeOptionen::SortPosition: t.sortierung = QStringLiteral("a.posnr,a.lfdposnr,") + zeilen; break;
        }
        break;
    case AusgabeOptionen::Aufmassblatt:
    case AusgabeOptionen::AufmassblattBemerkungLinks:
        // With the room box set, the full four-table join is used; otherwise the sheet join
        // without rooms is used. In both cases the range applies to b.blattnr.
        if (raum) t = {kListe1, kAlle, bereich(kBed1, QStringLiteral("b.blattnr")), t.sortierung};
        else t = {kListe5, kBlattOhneLuecke, bereich(kBed2, QStringLiteral("b.blattnr")), t.sortierung};
        // The sheet always comes first. SortPosition puts the position before the room, and every
        // other sort puts the room before the position.
        t.sortierung = o.sortierung == AusgabeOptionen::SortPosition
                           ? QStringLiteral("a.lfdblattnr,a.posnr,a.lfdposnr,a.lfdraumnr,") + zeilen
                           : QStringLiteral("a.lfdblattnr,a.lfdraumnr,a.posnr,a.lfdposnr,") + zeilen;
        break;
    case AusgabeOptionen::Raumbuch:
        // With the sheet box set, the full join is used; in both cases the range applies to
        // r.raumnr.
        if (blatt) t = {kListe1, kAlle, bereich(kBed1, QStringLiteral("r.raumnr")), t.sortierung};
        else t = {kListe6, kRaum, bereich(kBed3, QStringLiteral("r.raumnr")), t.sortierung};
        // Without the sheet box the rows still come by sheet, so that the
        // sheet never cuts a position into several groups; two bill positions
        // with the same number never mix into one.
        t.sortierung = o.sortierung == AusgabeOptionen::SortPosition
                           ? QStringLiteral("a.lfdraumnr,a.posnr,a.lfdposnr,a.lfdblattnr,") + zeilen
                           : QStringLiteral("a.lfdraumnr,a.lfdblattnr,a.posnr,a.lfdposnr,") + zeilen;
        break;
    // The position list sets its own sort and ignores o.sortierung. The literal conditions below
    // hold the same terms as kBed2 and kBed3, only in another order.
    case AusgabeOptionen::Positionsliste:
        // Two bill positions with the same number (other Los or title) stay
        // apart, so that sheet and room never cut a position into runs.
        if (blatt && raum)
            t = {kListe1, kAlle, bereich(kBed1, QStringLiteral("a.posnr")),
                 QStringLiteral("a.posnr,a.lfdposnr,a.lfdblattnr,a.lfdraumnr,") + zeilen};
        else if (blatt)
            t = {kListe5, kBlattOhneLuecke,
                 bereich(QStringLiteral("(a.kommnr = :kommnr) and (a.lfdblattnr = b.lfdnr) and (a.lfdnr = c.aufmassposnr)"),
                         QStringLiteral("a.posnr")),
                 QStringLiteral("a.posnr,a.lfdposnr,a.lfdblattnr,") + zeilen};
        else if (raum)
            t = {kListe6, kRaum,
                 bereich(QStringLiteral("(a.kommnr = :kommnr) and (a.lfdraumnr = r.lfdnr) and (a.lfdnr = c.aufmassposnr)"),
                         QStringLiteral("a.posnr")),
                 QStringLiteral("a.posnr,a.lfdposnr,a.lfdraumnr,") + zeilen};
        else
            t = {kListe7, kPos, bereich(kKommnrA, QStringLiteral("a.posnr")), QStringLiteral("a.posnr,a.lfdposnr,") + zeilen};
        break;
    // With "auch Angebot", TR and ANG quantities come through kListe8 and kBed5. Otherwise kListe9
    // and kBed6 keep only TR rows. The sort does not depend on the options.
    case AusgabeOptionen::Teilrechnungsuebersicht:
        // Bill positions with the same number stay apart.
        t = {o.CheckBoxAuchAngebot ? kListe8 : kListe9, kPosMenge, o.CheckBoxAuchAngebot ? kBed5 : kBed6,
             QStringLiteral("p.posnr,p.lfdnr,m.kennzeichen,m.mengenr")};
        break;
    // With CheckBoxBlattRaum the range applies to e.blattnr; without it, the whole project is
    // read.
    case AusgabeOptionen::Baustellenaufmass:
        t = {kListe12, kErfass,
             o.CheckBoxBlattRaum ? bereich(QStringLiteral("(e.kommnr = :kommnr)"), QStringLiteral("e.blattnr")) : kBed7,
             QStringLiteral("e.blattnr, e.posnr ")};
        break;
    // Without "mit Daten", every sheet position of the project is read. With data and all
    // positions, the position table is read alone. With data only, positions are limited to the
    // sheet range.
    case AusgabeOptionen::Aufmasszettel:
        if (!o.CheckBoxMitDaten)
            t = {kListe11, kAufposBlatt, kBed9, QStringLiteral("a.posnr,a.lfdblattnr")};
        else if (o.CheckBoxAllePos)
            t = {kListe10, kPosition, kBed8, QStringLiteral("p.losnr,p.titelnr,p.posnr")};
        else
            t = {kListe11, kAufposBlatt, bereich(kBed9, QStringLiteral("b.blattnr")),
                 QStringLiteral("a.lfdblattnr,a.lfdraumnr,a.posnr")};
        break;
    // Sets no part, so anweisung joins the parts the previous composition left.
    case AusgabeOptionen::SqlAbfrage:
        break;
    }
    // Also answers the joined text for the free statement.
    return anweisung();
}

}  // namespace berichtssql
