// The statements of the outputs: the exact text per output and option, the
// texts kept between compositions, and every statement run on both engines
// (range texts bound, kind columns typed as floating point, alias case).
#include "datenmodulfixture.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "output/berichtssql.h"
#include "platform/data/querydataset.h"

#include <QtTest>

using O = AusgabeOptionen;

namespace {

// The fragments as the output's documentation gives them (ranges bound).
const QString L1 = "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, b.blattnr, b.bezeichnung1 as blattbez, b.datum, b.teilrechnr, r.raumnr, r.bezeichnung1 as raumbez, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
// L2 drops the room columns, L3 the sheet columns, and L4 both. Each fragment is compared
// character for character with the composed statement, so every blank and comma counts.
const QString L2 = "a.kommnr, a.lfdposnr, a.lfdblattnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, b.blattnr, b.bezeichnung1 as blattbez, b.datum, b.teilrechnr, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
const QString L3 = "a.kommnr, a.lfdposnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, r.raumnr, r.bezeichnung1 as raumbez, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
const QString L4 = "a.kommnr, a.lfdposnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
const QString L5 = "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, b.blattnr, b.bezeichnung1 as blattbez, b.datum, b.teilrechnr, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
const QString L6 = "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, r.raumnr, r.bezeichnung1 as raumbez, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
const QString L7 = "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, a.posnr_oz, c.aufmassposnr, c.lfdznr, c.anzahl, c.laenge, c.breite, c.hoehe, c.vorzeichen, c.text, c.zeile, c.gesamt";
// The four CASE columns split zeit1 and menge by kind, with 0.0 for the other kind; the
// double-quoted aliases keep their mixed case on PostgreSQL. The spacing (such as
// "p.posbez2,p.einheit") is part of the expected text.
const QString L8 = "p.lfdnr, p.losnr, p.titelnr, p.posnr, p.posnr_oz, p.zeit1, p.posbez1, p.posbez2,p.einheit,p.mengeges, m.kennzeichen,m.mengenr,m.menge, case when m.kennzeichen='TR' then p.zeit1 else 0.0 end as \"mTRzeit\", case when m.kennzeichen='ANG' then p.zeit1 else 0.0 end as \"mANGzeit\", case when m.kennzeichen='TR' then m.menge else 0.0 end as \"mTRges\", case when m.kennzeichen='ANG' then m.menge else 0.0 end as \"mANGges\"";
// Only the partial-invoice columns, with the spacing "p.posbez1 ,p.posbez2" as the statement
// produces it.
const QString L9 = "p.lfdnr, p.losnr, p.titelnr, p.posnr, p.posnr_oz, p.zeit1, p.posbez1 ,p.posbez2, p.einheit, p.mengeges, m.kennzeichen,m.mengenr,m.menge, case when m.kennzeichen='TR' then p.zeit1 else 0.0 end as \"mTRzeit\", case when m.kennzeichen='TR' then m.menge else 0.0 end as \"mTRges\"";
// Reads the position table alone: the data form with all positions.
const QString L10 = "p.kommnr, p.losnr, p.titelnr, p.posnr, p.posbez1, p.posbez2, p.einheit, p.mengeges, p.zeit1, p.zeit2, p.zeit3";
const QString L11 = "a.kommnr, a.lfdposnr, a.lfdblattnr, a.lfdraumnr, a.bezeichnung1 as posbez1, a.bezeichnung2 as posbez2, a.einheit, a.losnr, a.titelnr, a.posnr, b.blattnr, b.bezeichnung1 as blattbez, b.datum, b.teilrechnr ";

// C1 joins all four tables, C2 leaves out the room, C3 leaves out the sheet, and C4 joins only
// positions and lines.
const QString C1 = "(a.kommnr = :kommnr) and (a.lfdnr = c.aufmassposnr) and (a.lfdblattnr = b.lfdnr) and (a.lfdraumnr = r.lfdnr)";
const QString C2 = "(a.kommnr = :kommnr) and (a.lfdnr = c.aufmassposnr) and (a.lfdblattnr = b.lfdnr)";
const QString C3 = "(a.kommnr = :kommnr) and (a.lfdnr = c.aufmassposnr) and (a.lfdraumnr = r.lfdnr)";
const QString C4 = "(a.kommnr = :kommnr) and (a.lfdnr = c.aufmassposnr) ";
// R1 and R2 bound the sheet number, R3 and R4 the room number, and R5 to R8 the position number.
// The range reaches the statement only as the placeholders :von and :bis.
const QString R1 = C1 + " and (b.blattnr >= :von) and (b.blattnr <= :bis) ";
const QString R2 = C2 + " and (b.blattnr >= :von) and (b.blattnr <= :bis) ";
const QString R3 = C1 + " and (r.raumnr >= :von) and (r.raumnr <= :bis) ";
const QString R4 = C3 + " and (r.raumnr >= :von) and (r.raumnr <= :bis) ";
const QString R5 = C1 + " and (a.posnr >= :von) and (a.posnr <= :bis) ";
// R6 to R8 list the join conditions in another order than C1 to C3, so they are separate texts and
// not built from them.
const QString R6 = "(a.kommnr = :kommnr) and (a.lfdnr = c.aufmassposnr) and (a.posnr >= :von) and (a.posnr <= :bis) ";
const QString R7 = "(a.kommnr = :kommnr) and (a.lfdblattnr = b.lfdnr) and (a.lfdnr = c.aufmassposnr) and (a.posnr >= :von) and (a.posnr <= :bis) ";
const QString R8 = "(a.kommnr = :kommnr) and (a.lfdraumnr = r.lfdnr) and (a.lfdnr = c.aufmassposnr) and (a.posnr >= :von) and (a.posnr <= :bis) ";
// The site capture filters its own table e and has no joins.
const QString R9 = "(e.kommnr = :kommnr) and (e.blattnr >= :von) and (e.blattnr <= :bis) ";
const QString R10 = "(a.kommnr = :kommnr) and (a.lfdblattnr = b.lfdnr) and (b.blattnr >= :von) and (b.blattnr <= :bis) ";

// Each part is framed by single blanks and a leading blank; with empty parts this gives " select
// from  where  order by ", which freieAbfrageBehaeltTexte expects.
QString stmt(const QString& s, const QString& f, const QString& w, const QString& o)
{
    return " select " + s + " from " + f + " where " + w + " order by " + o;
}

// Missing trailing initializers in a braced Fall are value-initialized, so a short row such as
// {O::Aufmassliste, true, true, B} leaves bereich, alle, angebot and mitDaten false.
struct Fall {
    O::Ausgabe ausgabe;
    bool blatt, raum;
    O::Sortierung sort;
    bool bereich, alle, angebot, mitDaten;
};

// Only the fields the cases vary are set; everything else keeps AusgabeOptionen's defaults.
O optionen(const Fall& f)
{
    O o;
    o.ausgabe = f.ausgabe;
    o.CheckBoxBlatt = f.blatt;
    o.CheckBoxRaum = f.raum;
    o.sortierung = f.sort;
    o.CheckBoxBlattRaum = f.bereich;
    o.CheckBoxAllePos = f.alle;
    o.CheckBoxAuchAngebot = f.angebot;
    o.CheckBoxMitDaten = f.mitDaten;
    return o;
}

// Every combination the dialog can compose, with its statement.
QList<QPair<QString, QPair<Fall, QString>>> faelle()
{
    const auto B = O::SortAufmassblatt, R = O::SortRaum, P = O::SortPosition;
    const QString tAlle = "aufpos a, berech c, blatt b, raum r";
    // tBlatt (with blanks around the commas) and tBlatt2 are different texts, because the list and
    // the sheet outputs write the table list differently.
    const QString tBlatt = "aufpos a , berech c , blatt b";
    const QString tRaum = "aufpos a, berech c, raum r";
    const QString tPos = "aufpos a, berech c";
    const QString tBlatt2 = "aufpos a, berech c, blatt b";
    QList<QPair<QString, QPair<Fall, QString>>> l;
    // Appends the row name with its case and expected statement; the order fixes the indices used
    // elsewhere, so "baustelle alle" is index 21.
    auto add = [&](const char* name, Fall f, QString s) { l.append({name, {f, s}}); };
    // The list: by both boxes, sorted by the sort group.
    add("liste blatt+raum Blatt", {O::Aufmassliste, true, true, B}, stmt(L1, tAlle, C1, "a.lfdblattnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    // The sort by room still orders by a.lfdraumnr, although the room table is not joined.
    add("liste blatt Raum", {O::Aufmassliste, true, false, R}, stmt(L2, tBlatt, C2, "a.lfdraumnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    add("liste raum Position", {O::Aufmassliste, false, true, P}, stmt(L3, tRaum, C3, "a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    // Without either box, the list still sorts by a.lfdblattnr first when the sort is by sheet.
    add("liste keine Blatt", {O::Aufmassliste, false, false, B}, stmt(L4, tPos, C4, "a.lfdblattnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    add("liste keine Position", {O::Aufmassliste, false, false, P}, stmt(L4, tPos, C4, "a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    // The sheets: by the room box.
    add("blatt raum Raum", {O::Aufmassblatt, true, true, R}, stmt(L1, tAlle, R1, "a.lfdblattnr,a.lfdraumnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    add("blatt ohne raum Blatt", {O::Aufmassblatt, true, false, B}, stmt(L5, tBlatt2, R2, "a.lfdblattnr,a.lfdraumnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    // The sort by position moves a.lfdraumnr behind the position columns.
    add("blatt ohne raum Position", {O::Aufmassblatt, true, false, P}, stmt(L5, tBlatt2, R2, "a.lfdblattnr,a.posnr,a.lfdposnr,a.lfdraumnr,c.aufmassposnr,c.lfdznr"));
    add("blatt_A raum Position", {O::AufmassblattBemerkungLinks, true, true, P}, stmt(L1, tAlle, R1, "a.lfdblattnr,a.posnr,a.lfdposnr,a.lfdraumnr,c.aufmassposnr,c.lfdznr"));
    // The room book: by the sheet box; without it the sort by sheet is the sort by room.
    add("raumbuch blatt Blatt", {O::Raumbuch, true, true, B}, stmt(L1, tAlle, R3, "a.lfdraumnr,a.lfdblattnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    add("raumbuch blatt Position", {O::Raumbuch, true, true, P}, stmt(L1, tAlle, R3, "a.lfdraumnr,a.posnr,a.lfdposnr,a.lfdblattnr,c.aufmassposnr,c.lfdznr"));
    // Without the sheet box, sorting by sheet and sorting by room yield the same statement (this
    // row and the next).
    add("raumbuch ohne blatt Blatt", {O::Raumbuch, false, true, B}, stmt(L6, tRaum, R4, "a.lfdraumnr,a.lfdblattnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    add("raumbuch ohne blatt Raum", {O::Raumbuch, false, true, R}, stmt(L6, tRaum, R4, "a.lfdraumnr,a.lfdblattnr,a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    add("raumbuch ohne blatt Position", {O::Raumbuch, false, true, P}, stmt(L6, tRaum, R4, "a.lfdraumnr,a.posnr,a.lfdposnr,a.lfdblattnr,c.aufmassposnr,c.lfdznr"));
    // The position list: by both boxes, its own sorts.
    add("posliste blatt+raum", {O::Positionsliste, true, true, B}, stmt(L1, tAlle, R5, "a.posnr,a.lfdposnr,a.lfdblattnr,a.lfdraumnr,c.aufmassposnr,c.lfdznr"));
    add("posliste blatt", {O::Positionsliste, true, false, R}, stmt(L5, tBlatt2, R7, "a.posnr,a.lfdposnr,a.lfdblattnr,c.aufmassposnr,c.lfdznr"));
    add("posliste raum", {O::Positionsliste, false, true, P}, stmt(L6, tRaum, R8, "a.posnr,a.lfdposnr,a.lfdraumnr,c.aufmassposnr,c.lfdznr"));
    add("posliste keine", {O::Positionsliste, false, false, B}, stmt(L7, tPos, R6, "a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    // The partial-invoice overview, with and without the offer rows.
    add("teilrechnung mit ang", {O::Teilrechnungsuebersicht, true, false, B, false, false, true}, stmt(L8, "position p, posmenge m", "(p.kommnr = :kommnr) and (p.lfdnr = m.lfdposnr)", "p.posnr,p.lfdnr,m.kennzeichen,m.mengenr"));
    // Without offer rows, the filter on 'TR' is added and the ANG columns are dropped.
    add("teilrechnung ohne ang", {O::Teilrechnungsuebersicht, true, false, B}, stmt(L9, "position p, posmenge m", "(p.kommnr = :kommnr) and (p.lfdnr = m.lfdposnr) and (m.kennzeichen = 'TR')", "p.posnr,p.lfdnr,m.kennzeichen,m.mengenr"));
    // The site capture, with and without the sheet range.
    add("baustelle bereich", {O::Baustellenaufmass, true, false, B, true}, stmt("* ", "erfass e ", R9, "e.blattnr, e.posnr "));
    add("baustelle alle", {O::Baustellenaufmass, true, false, B, false, true}, stmt("* ", "erfass e ", "(e.kommnr = :kommnr) ", "e.blattnr, e.posnr "));
    // The blank forms.
    add("zettel ohne daten", {O::Aufmasszettel, true, false, B, true}, stmt(L11, "aufpos a, blatt b", "(a.kommnr = :kommnr) and (a.lfdblattnr = b.lfdnr)", "a.posnr,a.lfdblattnr"));
    // With data and all positions, the form reads the position table and sorts by lot, title and
    // position.
    add("zettel daten alle", {O::Aufmasszettel, true, false, B, false, true, false, true}, stmt(L10, "position p", "(p.kommnr = :kommnr)", "p.losnr,p.titelnr,p.posnr"));
    add("zettel daten bereich", {O::Aufmasszettel, true, false, B, true, false, false, true}, stmt(L11, "aufpos a, blatt b", R10, "a.lfdblattnr,a.lfdraumnr,a.posnr"));
    return l;
}

// The query on the module's connection with the statement composed for the
// options, for project "K1"; not yet opened.
void abfrageSetzen(data::QueryDataSet& q, TDatenModul& dm, const O& o)
{
    // Binds kommnr only; the callers set von and bis.
    q.setConnection(&dm.Verbindung());
    q.setSql(berichtssql::zusammensetzen(o));
    q.setParam("kommnr", "K1");
}

}  // namespace

class TstBerichtsSql : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void freieAbfrageBehaeltTexte();
    void oeffnen_data();
    void oeffnen();
    void bereichGebunden_data();
    void bereichGebunden();
    void teilrechnungGleitkomma_data();
    void teilrechnungGleitkomma();
};

// One row per composed case; the index points back into faelle(), since the case itself is not a
// row column.
void TstBerichtsSql::text_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("erwartet");
    const auto l = faelle();
    for (int i = 0; i < l.size(); ++i) QTest::newRow(qPrintable(l.at(i).first)) << i << l.at(i).second.second;
}

void TstBerichtsSql::text()
{
    QFETCH(int, index);
    QFETCH(QString, erwartet);
    // The composition keeps texts from earlier calls (see freieAbfrageBehaeltTexte), so each row
    // starts from the reset state to stay independent of the row before it.
    berichtssql::zuruecksetzen();
    QCOMPARE(berichtssql::zusammensetzen(optionen(faelle().at(index).second.first)), erwartet);
    // anweisung() returns the statement just composed.
    QCOMPARE(berichtssql::anweisung(), erwartet);
}

void TstBerichtsSql::freieAbfrageBehaeltTexte()
{
    berichtssql::zuruecksetzen();
    O frei;
    frei.ausgabe = O::SqlAbfrage;
    // Right after the reset, the free statement has all four parts empty.
    QCOMPARE(berichtssql::zusammensetzen(frei), QString(" select  from  where  order by "));
    const auto l = faelle();
    // Index 21 is "baustelle alle"; composing it fills the kept parts.
    const QString baustelle = berichtssql::zusammensetzen(optionen(l.at(21).second.first));
    QCOMPARE(baustelle, l.at(21).second.second);
    // A free statement composed afterwards repeats those kept parts unchanged.
    QCOMPARE(berichtssql::zusammensetzen(frei), baustelle);
    // The list keeps the sort of the last composition only until it sets its own.
    O liste;
    // Default options with sort by position: the order clause must be the list's own, not the site
    // capture's "e.blattnr, e.posnr".
    liste.sortierung = O::SortPosition;
    QVERIFY(berichtssql::zusammensetzen(liste).endsWith(" order by a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
}

void TstBerichtsSql::oeffnen_data() { testdb::addEngineRows(); }

// Every composed statement runs on the engine and delivers the columns the
// layouts read.
void TstBerichtsSql::oeffnen()
{
    // One project with a single row in every table, so each statement, whatever it joins, must
    // return exactly one record.
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    const int blatt = dmfixture::blatt(*dm, "K1", "1", 1);
    const int raum = dmfixture::raum(*dm, "K1", "1");
    const int pos = dmfixture::position(*dm, "K1", "1");
    const int ap = dmfixture::aufpos(*dm, "K1", pos, blatt, raum);
    // Position number "1" lies in the text range "0" to "999999999", since "0" <= "1" <=
    // "999999999" as strings.
    dm->Verbindung().exec("update aufpos set posnr = '1' where lfdnr = ?", {ap});
    dm->Verbindung().exec("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, gesamt) values ('K1', ?, 1, 2, 2.5)", {ap});
    dm->Verbindung().exec("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) values ('K1', ?, 'TR', 1, 2.5)", {pos});
    // Only the site-capture rows read the erfass row.
    dm->Verbindung().exec("insert into erfass (kommnr, blattnr, posnr, uebergeben) values ('K1', '1', '1', ?)", {true});

    for (const auto& f : faelle()) {
        data::QueryDataSet q;
        abfrageSetzen(q, *dm, optionen(f.second.first));
        // Both ends are set for every case; only the range statements use them.
        q.setParam("von", "0");
        q.setParam("bis", "999999999");
        // An engine error fails with the case's name instead of aborting the test run.
        try {
            q.open();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(f.first + ": " + e.what()));
        }
        QVERIFY2(q.recordCount() == 1, qPrintable(f.first));
        // A field name is checked only when the statement text contains it, and must match
        // exactly, including case, as the layouts look it up.
        for (const char* name : {"posbez1", "blattbez", "raumbez", "lfdznr", "mTRzeit", "mTRges"})
            if (f.second.second.contains(QString(name)))
                QVERIFY2(q.findField(name) && q.findField(name)->fieldName() == QLatin1String(name), qPrintable(f.first + " " + name));
    }
}

void TstBerichtsSql::bereichGebunden_data()
{
    QTest::addColumn<QString>("von");
    QTest::addColumn<QString>("bis");
    QTest::addColumn<QStringList>("blaetter");
    // The engine column is filled per row, at the end of each row below.
    testdb::addEngineColumn();
    struct R { const char* name; QString von, bis; QStringList blaetter; };
    // Sheet numbers compare as text: "0" to "5" takes "1", "10" and "2", while "9", "A1" and
    // "O'Neil" sort after "5". The texts shaped like SQL must match no sheet, and an empty range
    // matches none of the non-empty numbers.
    const QList<R> rows = {
        {"textbereich", "0", "5", {"1", "10", "2"}},
        {"anfuehrungszeichen", "O'Neil", "O'Neil", {"O'Neil"}},
        {"oder-trick", "' or '1'='1", "' or '1'='1", {}},
        {"oder-trick als bis", "0", "' or '1'='1", {}},
        {"zweite anweisung", "'; delete from blatt; --", "'; delete from blatt; --", {}},
        {"leer", "", "", {}},
    };
    for (const char* engine : {"sqlite", "postgres"})
        for (const R& r : rows)
            QTest::addRow("%s %s", engine, r.name) << r.von << r.bis << r.blaetter << QString(engine);
}

// The range texts are values, never part of the statement.
void TstBerichtsSql::bereichGebunden()
{
    QFETCH(QString, von);
    QFETCH(QString, bis);
    QFETCH(QStringList, blaetter);
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    const int raum = dmfixture::raum(*dm, "K1", "1");
    const int pos = dmfixture::position(*dm, "K1", "1");
    // Six sheets, each with one line; they share the room and the position.
    const QStringList alle = {"1", "2", "9", "10", "A1", "O'Neil"};
    for (const QString& nr : alle) {
        const int ap = dmfixture::aufpos(*dm, "K1", pos, dmfixture::blatt(*dm, "K1", nr, 1), raum);
        dm->Verbindung().exec("insert into berech (kommnr, aufmassposnr, lfdznr, gesamt) values ('K1', ?, 1, 1.0)", {ap});
    }
    O o;
    o.ausgabe = O::Aufmassblatt;
    // A sheet output without the room box composes R2, which bounds b.blattnr.
    o.CheckBoxRaum = false;
    data::QueryDataSet q;
    abfrageSetzen(q, *dm, o);
    q.setParam("von", von);
    q.setParam("bis", bis);
    q.open();
    QStringList gefunden;
    for (int r = 0; r < q.recordCount(); ++r) gefunden << q.valueAt(r, q.fieldByName("blattnr").index()).toString();
    // Sorted so the comparison does not depend on the order of the records.
    gefunden.sort();
    QCOMPARE(gefunden, blaetter);
    // The sheet table still has all six rows, so no range text ran as part of a statement.
    QSqlQuery n = dm->Verbindung().exec("select count(*) from blatt");
    QVERIFY(n.next());
    QCOMPARE(n.value(0).toInt(), alle.size());
}

void TstBerichtsSql::teilrechnungGleitkomma_data() { testdb::addEngineRows(); }

// The overview's kind columns keep their fractions although the first row is
// an offer row with 0.0 there, and read alike on both engines.
void TstBerichtsSql::teilrechnungGleitkomma()
{
    TESTDB_FRESH(s);
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    const int pos = dmfixture::position(*dm, "K1", "1");
    // 0.25 is exact in binary, so the QCOMPARE calls below can compare the doubles directly.
    dm->Verbindung().exec("update position set zeit1 = 0.25 where lfdnr = ?", {pos});
    // ANG sorts before TR by kennzeichen, so the offer row with its 0.0 TR columns comes first.
    for (const auto& [kz, nr, menge] : {std::tuple{"ANG", 0, 10.0}, std::tuple{"TR", 1, 12.5}, std::tuple{"TR", 2, 0.75}})
        dm->Verbindung().exec("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) values ('K1', ?, ?, ?, ?)",
                              {pos, QString(kz), nr, menge});
    O o;
    o.ausgabe = O::Teilrechnungsuebersicht;
    o.CheckBoxAuchAngebot = true;
    data::QueryDataSet q;
    abfrageSetzen(q, *dm, o);
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QStringList namen;
    for (data::Field* f : q.fields()) namen << f->fieldName();
    // L8 has 13 plain columns before the four kind columns, so they start at index 13, in this
    // order and with this case.
    QCOMPARE(namen.mid(13), (QStringList{"mTRzeit", "mANGzeit", "mTRges", "mANGges"}));
    auto wert = [&](int row, const char* feld) { return q.valueAt(row, q.fieldByName(feld).index()).toDouble(); };
    // The offer row carries zeit1 and its quantity in the ANG columns, and the TR rows carry them
    // in the TR columns; 0 elsewhere.
    const QList<std::array<double, 4>> erwartet = {{0, 0.25, 0, 10}, {0.25, 0, 12.5, 0}, {0.25, 0, 0.75, 0}};
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(wert(r, "mTRzeit"), erwartet[r][0]);
        QCOMPARE(wert(r, "mANGzeit"), erwartet[r][1]);
        QCOMPARE(wert(r, "mTRges"), erwartet[r][2]);
        QCOMPARE(wert(r, "mANGges"), erwartet[r][3]);
    }
}

QTEST_MAIN(TstBerichtsSql)
#include "tst_berichtssql.moc"
