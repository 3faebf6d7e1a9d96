/*
 * Builds every table, query, stored procedure and data source of the program once, in the
 * constructor, and attaches the rules that fill new rows, compute measurement lines and keep
 * measured quantities current. Creation runs in a fixed order: tables, then queries (which add
 * lookup fields to TabRavezuzPos), procedures, data sources with their master links, and only then
 * the rules that look up fields and sources. Every data set is listed in m_dataSets, through which
 * verbindungSetzen points all of them at one shared connection that Verbindung opens on first use.
 * Relation switchers re-link detail tables to other masters, and the quantity methods write sums
 * in the database and copy them into rows already loaded.
 */
#include "core/datenmodul.h"

#include "core/erfassregeln.h"

#include "core/inidaten.h"
#include "core/installstp.h"
#include "core/mengensumme.h"
#include "core/schema.h"
#include "core/tools.h"
#include "core/zeilenregeln.h"
#include "platform/data/ddl.h"
#include "platform/dbadmin/dbadmin.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/numberformat.h"

#include <QDate>
#include <QSqlError>
#include <QHash>
#include <QMap>

#include <utility>
#include "platform/data/wallclock.h"

// Global access to the module. The destructor clears it only while it still points to the module
// being destroyed, so a pointer to another module stays.
TDatenModul* DatenModul = nullptr;

namespace {

using data::FieldType;

// Every column name of a schema table, in schema order, for tables whose data fields are all of
// its columns.
QStringList spalten(const QString& tabelle) {
    QStringList out;
    for (const data::ColumnDef& c : schema::table(tabelle)->columns) out << c.name;
    return out;
}

// Names with a running number, from von to bis inclusive. For example ("Betr_", 1, 5) gives Betr_1
// to Betr_5, and ("wert", 1, 10, 2) pads to two digits: wert01 to wert10. A width of 0 pads
// nothing; von greater than bis gives an empty list.
QStringList nummeriert(const QString& praefix, int von, int bis, int breite = 0) {
    QStringList out;
    for (int i = von; i <= bis; ++i) out << praefix + QStringLiteral("%1").arg(i, breite, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

// The order of these calls matters: queries need the tables for their lookup fields, sources wrap
// both tables and queries, and the rules look up fields and sources that must already exist.
TDatenModul::TDatenModul(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatenModul"));
    // The database name used until SitzungenEinstellen replaces the whole settings from the ini
    // file.
    m_einstellungen.databaseName = QStringLiteral("ROVIDOZ");
    tabellenAnlegen();
    abfragenAnlegen();
    prozedurenAnlegen();
    quellenAnlegen();
    regelnAnbinden();
    berechnungRegelnAnbinden();
    // The entry rules get the whole module, so they are made last, when every data set and source
    // exists.
    m_erfassRegeln = std::make_unique<TErfassRegeln>(*this);
    m_erfassRegeln->Anbinden();
}

// Drops the signal connections of every data set before the child objects are destroyed, so
// nothing a data set sends while being torn down reaches a receiver.
TDatenModul::~TDatenModul() {
    for (data::DataSet* ds : m_dataSets) ds->disconnect();
    if (DatenModul == this) DatenModul = nullptr;
}

// --- Construction -------------------------------------------------------------

data::TableDataSet* TDatenModul::tabelle(const QString& objektName, const QString& tabelle, const QStringList& felder) {
    // Creates a table data set with the effective schema definition and adds data fields in the
    // caller's order, each with the column's type, size and required flag. A listed name with no
    // column is skipped, so callers that add calculated or lookup fields must set the field order
    // again afterwards.
    auto* t = new data::TableDataSet(this);
    t->setObjectName(objektName);
    const data::TableDef def = schema::effektiv(tabelle);
    t->setTableDef(def);
    QStringList daten;
    for (const QString& f : felder) {
        const data::ColumnDef* c = def.column(f);
        // For example "Summe" in BERECH and the two description fields of AUFPOS are not taken
        // here.
        if (!c) continue;  // calculated and lookup fields are added by the caller
        t->addDataField(f, c->type, c->size, c->required);
        daten << f;
    }
    t->setFieldOrder(daten);  // the module's spelling
    // Keys, links and computed quantities are set by the program, never typed.
    for (data::Field* f : t->fields()) f->setUserEditable(!schema::ohneEingabe(tabelle, f->fieldName()));
    // Registering the set is what lets verbindungSetzen close it and give it the shared
    // connection.
    m_dataSets << t;
    return t;
}

// Creates a query data set; an empty statement list leaves the SQL unset, to be given later
// (AnzahlDatensaetze sets QTemp's). It is registered like the tables so it gets the connection.
data::QueryDataSet* TDatenModul::abfrage(const QString& objektName, const QStringList& sql) {
    auto* q = new data::QueryDataSet(this);
    q->setObjectName(objektName);
    if (!sql.isEmpty()) q->setSql(sql);
    m_dataSets << q;
    return q;
}

// A data source may be created without a data set; sources are not registered in m_dataSets
// because they hold no connection.
data::DataSource* TDatenModul::quelle(const QString& objektName, data::DataSet* dataSet) {
    auto* s = new data::DataSource(dataSet, this);
    s->setObjectName(objektName);
    return s;
}

void TDatenModul::tabellenAnlegen() {
    // Eleven fixed fields, then Betr_1 to Betr_5 and seven more: 23 data fields in this order.
    QStringList projekt = {"kommnr", "kdnr", "Bezeichn", "Datum", "Anrede", "Branche", "Postfach", "Strasse",
                           "Ort", "U_Zchn", "I_Zchn"};
    projekt << nummeriert(QStringLiteral("Betr_"), 1, 5)
            << QStringList{"Baustelle", "bearbeitet", "bemerkung", "zeitfaktor", "lock", "gaeb_oz", "pos_oz"};
    TabProjekt = tabelle(QStringLiteral("TabProjekt"), QStringLiteral("PROJEKT"), projekt);
    // The field holds 10 characters although the column holds 30 after migration.
    TabProjekt->fieldByName(QStringLiteral("gaeb_oz")).setSize(10);
    TabProjekt->fieldByName(QStringLiteral("pos_oz")).setRequired(true);

    QStringList position = {"lfdnr", "kommnr", "lfdtitelnr", "losnr", "titelnr", "posnr", "kennung", "posbez1",
                            "posbez2", "einheit", "preis", "mengeges", "bemerkung", "bearbeitet"};
    // zeit1 to zeit3, then three numbered fields for each of the five cost parts (lohnnetto1 to
    // sonstnetto3): 33 names in all with posnr_oz.
    position << nummeriert(QStringLiteral("zeit"), 1, 3);
    for (const char* teil : {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"})
        position << nummeriert(QLatin1String(teil), 1, 3);
    position << QStringLiteral("posnr_oz");
    TabPosition = tabelle(QStringLiteral("TabPosition"), QStringLiteral("POSITION"), position);

    TabLos = tabelle(QStringLiteral("TabLos"), QStringLiteral("LOS"),
                     {"kommnr", "losnr", "losbez1", "losbez2", "bemerkung", "lfdnr", "bearbeitet"});
    TabTitel = tabelle(QStringLiteral("TabTitel"), QStringLiteral("TITEL"),
                       {"kommnr", "titelnr", "titelbez1", "titelbez2", "bemerkung", "lfdnr", "lfdlosnr", "losnr",
                        "bearbeitet"});
    TabPosMenge = tabelle(QStringLiteral("TabPosMenge"), QStringLiteral("POSMENGE"),
                          {"lfdnr", "kommnr", "lfdposnr", "kennzeichen", "mengenr", "menge", "bemerkung", "bearbeitet"});
    // A quantity row may be posted without a project number, whatever the schema marks as
    // required.
    TabPosMenge->fieldByName(QStringLiteral("kommnr")).setRequired(false);
    TabBlatt = tabelle(QStringLiteral("TabBlatt"), QStringLiteral("BLATT"),
                       {"lfdnr", "kommnr", "blattnr", "bezeichnung1", "bezeichnung2", "teilrechnr", "bearbeitet",
                        "bemerkung", "datum", "monteur"});
    // Rooms take every column of the table, in schema order.
    TabRaum = tabelle(QStringLiteral("TabRaum"), QStringLiteral("RAUM"), spalten(QStringLiteral("RAUM")));

    const QStringList aufpos = {"lfdnr", "lfdposnr", "lfdblattnr", "lfdraumnr", "lfdcgliednr", "lfddgliednr",
                                "lfdegliednr", "kommnr", "losnr", "titelnr", "posnr", "bezeichnung1", "bezeichnung2",
                                "angmenge", "aufmenge", "einheit", "bearbeitet", "bemerkung", "Raumbezeichnung",
                                "BlattBezeichnung", "posnr_oz"};
    // Raumbezeichnung and BlattBezeichnung are skipped here and added as lookup fields in
    // abfragenAnlegen, which then sets this same order again.
    TabRavezuzPos = tabelle(QStringLiteral("TabRavezuzPos"), QStringLiteral("AUFPOS"), aufpos);

    QStringList berech = {"aufmassposnr", "lfdnr", "anzahl", "laenge", "breite", "hoehe", "vorzeichen", "text",
                          "zeile", "einheit"};
    berech << nummeriert(QStringLiteral("flag"), 1, 5)
           << QStringList{"bearbeitet", "bemerkung", "gesamt", "Summe", "kommnr", "lfdznr"};
    TabBerechnung = tabelle(QStringLiteral("TabBerechnung"), QStringLiteral("BERECH"), berech);
    // Summe holds the line total that onCalcFields computes; setting the order again puts it back
    // in its listed place between gesamt and kommnr.
    TabBerechnung->addCalculatedField(QStringLiteral("Summe"), FieldType::Float);
    TabBerechnung->setFieldOrder(berech);
    // A new line starts with the sign "+"; the expression is a quoted string literal.
    TabBerechnung->fieldByName(QStringLiteral("vorzeichen")).setDefaultExpression(QStringLiteral("'+'"));

    TabGliedC = tabelle(QStringLiteral("TabGliedC"), QStringLiteral("C_Glied"), spalten(QStringLiteral("C_Glied")));
    TabGliedD = tabelle(QStringLiteral("TabGliedD"), QStringLiteral("D_Glied"), spalten(QStringLiteral("D_Glied")));
    TabGliedE = tabelle(QStringLiteral("TabGliedE"), QStringLiteral("E_Glied"), spalten(QStringLiteral("E_Glied")));
    TabGruppe = tabelle(QStringLiteral("TabGruppe"), QStringLiteral("GRUPPE"),
                        {"lfdnr", "gruppe", "text", "bearbeitet", "bemerkung"});
    TabMonteur = tabelle(QStringLiteral("TabMonteur"), QStringLiteral("MONTEUR"),
                         {"lfdnr", "name", "bearbeitet", "bemerkung"});
    QStringList erfass = spalten(QStringLiteral("ERFASS"));
    TabErfass = tabelle(QStringLiteral("TabErfass"), QStringLiteral("ERFASS"), erfass);
    // Gesamt is computed, never stored, and shown with the quantity mask.
    data::Field& gesamt = TabErfass->addCalculatedField(QStringLiteral("Gesamt"), FieldType::Float);
    gesamt.setReadOnly(true);
    gesamt.setDisplayFormat(text::kMaskMenge);
    TabErfass->fieldByName(QStringLiteral("uebergeben")).setDisplayValues(QStringLiteral("X;"));

    // Working table of the migration: no field objects of its own.
    TabTemp = new data::TableDataSet(this);
    // TabTemp gets no field objects and no editable flags, only the table definition of PROJEKT.
    TabTemp->setObjectName(QStringLiteral("TabTemp"));
    TabTemp->setTableDef(schema::effektiv(QStringLiteral("PROJEKT")));
    // Registered so that it takes part in closing and connection changes like every other set.
    m_dataSets << TabTemp;

    // Indexes and master links as designed.
    TabPosition->setIndexName(QStringLiteral("IxSelbst"));
    // Each index name here is the one quellenAnlegen passes with the master link, for example
    // IxKoblanr for TabErfass in both places.
    TabLos->setIndexName(QStringLiteral("IxKommNr"));
    TabTitel->setIndexName(QStringLiteral("IxKommNr"));
    TabPosMenge->setIndexName(QStringLiteral("IxPosNr"));
    TabRavezuzPos->setIndexName(QStringLiteral("IxKommNr"));
    TabBerechnung->setIndexName(QStringLiteral("IxRavezuzPosNr"));
    TabGliedC->setIndexName(QStringLiteral("IxKommNr"));
    TabGliedD->setIndexName(QStringLiteral("IxKommNr"));
    TabGliedE->setIndexName(QStringLiteral("IxKommNr"));
    TabErfass->setIndexName(QStringLiteral("IxKoblanr"));

    // Display and edit formats.
    auto formate = [](data::TableDataSet* t, const QStringList& felder, const QString& anzeige, const QString& eingabe) {
        // Each named field gets the display format for showing and the edit format for typing.
        for (const QString& f : felder) {
            data::Field& feld = t->fieldByName(f);
            feld.setDisplayFormat(anzeige);
            feld.setEditFormat(eingabe);
        }
    };
    // Measurement inputs are shown with the quantity mask but typed with the input mask.
    formate(TabBerechnung, {"anzahl", "laenge", "breite", "hoehe"}, text::kMaskMenge, text::kMaskEingabe);
    formate(TabBerechnung, {"gesamt", "Summe"}, text::kMaskMenge, text::kMaskMenge);
    formate(TabPosition, {"preis"}, text::kMaskPreis, text::kMaskPreis);
    QStringList mengen = {"mengeges", "zeit1", "zeit2", "zeit3"};
    for (const char* teil : {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"})
        mengen << nummeriert(QLatin1String(teil), 1, 3);
    formate(TabPosition, mengen, text::kMaskMenge, text::kMaskMenge);
    formate(TabRavezuzPos, {"angmenge", "aufmenge"}, text::kMaskMenge, text::kMaskMenge);
    formate(TabPosMenge, {"menge"}, text::kMaskMenge, text::kMaskMenge);
    // The ten entry values wert01 to wert10 (two-digit numbering).
    formate(TabErfass, nummeriert(QStringLiteral("wert"), 1, 10, 2), text::kMaskMenge, text::kMaskEingabe);
    // The date mask's "/" is the date separator, which is ".".
    TabBlatt->fieldByName(QStringLiteral("datum")).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    TabBlatt->fieldByName(QStringLiteral("datum")).setEditFormat(QStringLiteral("dd.mm.yyyy"));
}

void TDatenModul::abfragenAnlegen() {
    // The parameter :lfdnr is filled from the current row of DSRavezuzPos, its master source set
    // in quellenAnlegen.
    QBerechnung = abfrage(QStringLiteral("QBerechnung"),
                          {QStringLiteral("select sum(gesamt) from berech where aufmassposnr = :lfdnr")});
    // The sum has the same name and format on both engines.
    data::Field& summe = QBerechnung->addDataField(QStringLiteral("EXPR_1"), FieldType::Float);
    summe.setDisplayFormat(text::kMaskMenge);
    summe.setEditFormat(text::kMaskMenge);
    // Per bill position and partial bill number, the sum of the measured quantities of the
    // project's measurement positions, taking the partial bill number from each row's sheet. Two
    // rows of position 7 on sheets with partial bill numbers 1 and NULL give two result rows for
    // position 7, the NULL one first.
    QPosMenge = abfrage(QStringLiteral("QPosMenge"),
                        {QStringLiteral("SELECT a.lfdposnr, sum(a.aufmenge), b.teilrechnr"),
                         QStringLiteral("FROM aufpos a,  blatt b"),
                         QStringLiteral("WHERE (a.kommnr = :kommnr) and (a.lfdblattnr = b.lfdnr)"),
                         QStringLiteral("GROUP BY a.lfdposnr, b.teilrechnr"),
                         // The same order on both engines (NULLs first).
                         QStringLiteral("ORDER BY a.lfdposnr, b.teilrechnr NULLS FIRST")});
    // Pairs each sheet of the project with the project's quantity rows of kind 'TR' whose mengenr
    // equals the sheet's positive partial bill number.
    QPosRueck = abfrage(QStringLiteral("QPosRueck"),
                        {QStringLiteral("select b.kommnr, b.blattnr, b.teilrechnr, p.lfdposnr, p.kennzeichen,p.mengenr, p.menge"),
                         QStringLiteral("from blatt b, posmenge p"), QStringLiteral("where (b.kommnr = :kommnr) "),
                         QStringLiteral("           and (p.kommnr =:kommnr)"),
                         QStringLiteral("           and (b.teilrechnr = p.mengenr)"),
                         QStringLiteral("           and (p.kennzeichen='TR')"),
                         QStringLiteral("           and (b.teilrechnr>0) "),
                         // Ties of a bill position in sheet and row order, a sheet
                         // without number first on both engines.
                         QStringLiteral("order by p.lfdposnr, b.blattnr nulls first, b.lfdnr, p.lfdnr")});
    QRueckTemp = abfrage(QStringLiteral("QRueckTemp"), {QStringLiteral("SELECT"),
                                                        QStringLiteral("m.lfdposnr, m.kennzeichen, m.mengenr, m.menge"),
                                                        QStringLiteral("FROM posmenge m")});
    // Queries with an empty statement list get their SQL at run time.
    QPrintMassenzus = abfrage(QStringLiteral("QPrintMassenzus"), {});
    QPrintTeilmengen = abfrage(QStringLiteral("QPrintTeilmengen"),
                               {QStringLiteral("select * from position p, posmenge m "),
                                QStringLiteral("where (p.kommnr = :kommnr) and "),
                                QStringLiteral("(p.lfdnr = m.lfdposnr) and (m.kennzeichen = 'TR') "),
                                QStringLiteral("order by p.posnr nulls first,m.kennzeichen,m.mengenr,p.lfdnr,m.lfdnr")});
    QPrintBlanko = abfrage(QStringLiteral("QPrintBlanko"), {QStringLiteral("select * from aufpos a where a.kommnr = :kommnr"),
                                                            // The same order on both engines.
                                                            QStringLiteral("order by a.lfdnr")});
    QPrintBaustelle = abfrage(QStringLiteral("QPrintBaustelle"),
                              {QStringLiteral("select * from erfass e  "), QStringLiteral("where (e.kommnr = :kommnr) "),
                               QStringLiteral("order by e.blattnr nulls first, e.posnr nulls first, e.lfdnr")});
    QSQLAbfrage = abfrage(QStringLiteral("QSQLAbfrage"), {});
    QKopieBerechnung = abfrage(QStringLiteral("QKopieBerechnung"), {QStringLiteral("select * from berech")});
    QNummer = abfrage(QStringLiteral("QNummer"), {QStringLiteral("select * from berech")});
    QNummerTemp = abfrage(QStringLiteral("QNummerTemp"), {});
    // One row for each distinct sheet of the project's entry rows.
    QErfass = abfrage(QStringLiteral("QErfass"),
                      {QStringLiteral("select distinct blattnr,blattbez1,blattbez2 from erfass where kommnr=:kommnr"),
                       QStringLiteral("order by blattnr nulls first, blattbez1 nulls first, blattbez2 nulls first")});
    QCopy = abfrage(QStringLiteral("QCopy"),
                    {QStringLiteral("select * from erfass where (kommnr = :kommnr) and (blattnr = :blattnr)")});
    // The project's measurement positions whose lfdposnr is 0.
    QNachtrag = abfrage(QStringLiteral("QNachtrag"),
                        {QStringLiteral("Select * from AUFPOS "),
                         QStringLiteral("where (AUFPOS.kommnr = :kommnr) and (AUFPOS.lfdposnr = 0)"),
                         QStringLiteral("order by AUFPOS.lfdposnr, AUFPOS.lfdnr")});
    // The lookup lists hold the current project's rooms and sheets only: the
    // measurement positions shown are always those of the current project.
    QRaum = abfrage(QStringLiteral("QRaum"),
                    {QStringLiteral("select * from Raum where kommnr = :kommnr order by lfdnr")});
    // Both lookup queries read :kommnr from DSProjekt; detailsLaden empties it while the project
    // is loose.
    QBlatt = abfrage(QStringLiteral("QBlatt"),
                     {QStringLiteral("select * from blatt where kommnr = :kommnr order by lfdnr")});
    QTemp = abfrage(QStringLiteral("QTemp"), {});
    QInsert = abfrage(QStringLiteral("QInsert"), {});
    QDelete = abfrage(QStringLiteral("QDelete"), {});

    // Lookup fields of the measurement positions (15 characters each).
    TabRavezuzPos->addLookupField(QStringLiteral("Raumbezeichnung"), FieldType::String, 15, QStringLiteral("lfdraumnr"),
                                  QRaum, QStringLiteral("lfdnr"), QStringLiteral("bezeichnung1"));
    // Each lookup matches the position's own key field (lfdraumnr, lfdblattnr) against lfdnr in
    // the query and shows that row's bezeichnung1.
    TabRavezuzPos->addLookupField(QStringLiteral("BlattBezeichnung"), FieldType::String, 15, QStringLiteral("lfdblattnr"),
                                  QBlatt, QStringLiteral("lfdnr"), QStringLiteral("bezeichnung1"));
    // The order set again after the lookup fields exist, with the same list as tabellenAnlegen
    // used.
    TabRavezuzPos->setFieldOrder({"lfdnr", "lfdposnr", "lfdblattnr", "lfdraumnr", "lfdcgliednr", "lfddgliednr",
                                  "lfdegliednr", "kommnr", "losnr", "titelnr", "posnr", "bezeichnung1", "bezeichnung2",
                                  "angmenge", "aufmenge", "einheit", "bearbeitet", "bemerkung", "Raumbezeichnung",
                                  "BlattBezeichnung", "posnr_oz"});
}

// The stored procedure definitions, in the order prozedurenAnlegen relies on.
QList<data::ProcedureDef> TDatenModul::Prozeduren() { return stpDefinitionen(); }

void TDatenModul::prozedurenAnlegen() {
    // At least four definitions are needed: index 0 adds a lot, 1 a title, 2 a position and 3 a
    // quantity row.
    const QList<data::ProcedureDef> defs = Prozeduren();
    // The lambda holds defs by reference, so it is used only inside this function.
    auto stp = [this, &defs](const QString& objektName, int i) {
        auto* s = new data::StoredProc(this);
        s->setObjectName(objektName);
        s->setDefinition(defs.at(i));
        return s;
    };
    // The procedures are not in m_dataSets; verbindungSetzen gives them the connection on their
    // own.
    stpAddLos = stp(QStringLiteral("stpAddLos"), 0);
    stpAddTitel = stp(QStringLiteral("stpAddTitel"), 1);
    stpAddPosition = stp(QStringLiteral("stpAddPosition"), 2);
    stpAddPosmenge = stp(QStringLiteral("stpAddPosmenge"), 3);
}

void TDatenModul::quellenAnlegen() {
    // One data source for each table and query; the controls and the master links below work
    // through these.
    DSProjekt = quelle(QStringLiteral("DSProjekt"), TabProjekt);
    DSPosition = quelle(QStringLiteral("DSPosition"), TabPosition);
    DSLos = quelle(QStringLiteral("DSLos"), TabLos);
    DSTitel = quelle(QStringLiteral("DSTitel"), TabTitel);
    DSPosMenge = quelle(QStringLiteral("DSPosMenge"), TabPosMenge);
    DSBlatt = quelle(QStringLiteral("DSBlatt"), TabBlatt);
    DSRaum = quelle(QStringLiteral("DSRaum"), TabRaum);
    DSRavezuzPos = quelle(QStringLiteral("DSRavezuzPos"), TabRavezuzPos);
    DSBerechnung = quelle(QStringLiteral("DSBerechnung"), TabBerechnung);
    DSGruppe = quelle(QStringLiteral("DSGruppe"), TabGruppe);
    DSErfass = quelle(QStringLiteral("DSErfass"), TabErfass);
    DSMonteur = quelle(QStringLiteral("DSMonteur"), TabMonteur);
    DSTemp = quelle(QStringLiteral("DSTemp"), TabTemp);
    // These three sources start without a data set.
    DSGliedC = quelle(QStringLiteral("DSGliedC"), nullptr);
    DSGliedD = quelle(QStringLiteral("DSGliedD"), nullptr);
    DSGliedE = quelle(QStringLiteral("DSGliedE"), nullptr);
    DSQBerechnung = quelle(QStringLiteral("DSQBerechnung"), QBerechnung);
    DSQPrintMassenzus = quelle(QStringLiteral("DSQPrintMassenzus"), QPrintMassenzus);
    DSQKopieBerechnung = quelle(QStringLiteral("DSQKopieBerechnung"), QKopieBerechnung);
    DSQPosMenge = quelle(QStringLiteral("DSQPosMenge"), QPosMenge);
    DSQPosRueck = quelle(QStringLiteral("DSQPosRueck"), QPosRueck);
    DSQPrintTeilmengen = quelle(QStringLiteral("DSQPrintTeilmengen"), QPrintTeilmengen);
    DSQPrintBlanko = quelle(QStringLiteral("DSQPrintBlanko"), QPrintBlanko);
    DSQRueckTemp = quelle(QStringLiteral("DSQRueckTemp"), QRueckTemp);
    DSQPrintBaustelle = quelle(QStringLiteral("DSQPrintBaustelle"), QPrintBaustelle);
    DSQSQLAbfrage = quelle(QStringLiteral("DSQSQLAbfrage"), QSQLAbfrage);
    DSQNummer = quelle(QStringLiteral("DSQNummer"), QNummer);
    DSQNachtrag = quelle(QStringLiteral("DSQNachtrag"), QNachtrag);
    DSQCopy = quelle(QStringLiteral("DSQCopy"), QCopy);
    DSQRaum = quelle(QStringLiteral("DSQRaum"), QRaum);
    DSQBlatt = quelle(QStringLiteral("DSQBlatt"), QBlatt);

    // Master links as designed (before any switcher runs).
    TabPosition->setMasterLink(DSProjekt, QStringLiteral("IxSelbst"), QStringLiteral("kommnr"));
    // Two detail chains result: project to positions to quantity rows (by the position's lfdnr)
    // and project to measurement positions to measurement lines (by the measurement position's
    // lfdnr).
    TabLos->setMasterLink(DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    TabTitel->setMasterLink(DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    TabPosMenge->setMasterLink(DSPosition, QStringLiteral("IxPosNr"), QStringLiteral("lfdnr"));
    TabRavezuzPos->setMasterLink(DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    TabBerechnung->setMasterLink(DSRavezuzPos, QStringLiteral("IxRavezuzPosNr"), QStringLiteral("lfdnr"));
    TabGliedC->setMasterLink(DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    TabGliedD->setMasterLink(DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    TabGliedE->setMasterLink(DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    TabErfass->setMasterLink(DSProjekt, QStringLiteral("IxKoblanr"), QStringLiteral("kommnr"));

    // Queries whose parameters come from a data source's current row.
    for (data::QueryDataSet* q : {QPosMenge, QPosRueck, QRueckTemp, QPrintMassenzus, QPrintTeilmengen, QPrintBlanko,
                                  QPrintBaustelle, QErfass, QRaum, QBlatt})
        q->setMasterSource(DSProjekt);
    // QBerechnung sums the lines of the current measurement position; QKopieBerechnung follows the
    // current measurement line.
    QBerechnung->setMasterSource(DSRavezuzPos);
    QKopieBerechnung->setMasterSource(DSBerechnung);
}

void TDatenModul::regelnAnbinden() {
    // A new row gets lfdnr 0: the engine assigns the running number on posting.
    auto lfdnrNull = [](data::DataSet& ds) {
        // Only a row that NeueZeile accepts is changed, so the rule leaves other inserted rows as
        // they are.
        if (NeueZeile(ds)) ds.fieldByName(QStringLiteral("lfdnr")).setValue(0);
    };
    // These eleven tables share the rule; TabMonteur, TabProjekt and TabBerechnung get their own
    // below.
    for (data::TableDataSet* t : {TabPosition, TabLos, TabTitel, TabPosMenge, TabBlatt, TabRaum, TabRavezuzPos,
                                  TabGliedC, TabGliedD, TabGliedE, TabGruppe})
        t->afterInsert = lfdnrNull;
    // A new fitter also starts with a single space as remark.
    TabMonteur->afterInsert = [](data::DataSet& ds) {
        if (!NeueZeile(ds)) return;
        ds.fieldByName(QStringLiteral("lfdnr")).setValue(0);
        ds.fieldByName(QStringLiteral("bemerkung")).setValue(QStringLiteral(" "));
    };
    // A new project starts with no project number, whatever the field holds by default.
    TabProjekt->afterInsert = [](data::DataSet& ds) {
        if (NeueZeile(ds)) ds.fieldByName(QStringLiteral("kommnr")).setValue(QString());
    };

    // The main window's "GESPERRT" follows the current project's lock.
    TabProjekt->afterScroll = [this](data::DataSet& ds) {
        // An empty project table counts as unlocked; any nonzero lock value as locked.
        Q_EMIT SperreGeaendert(!ds.isEmpty() && ds.fieldByName(QStringLiteral("lock")).asInteger() != 0);
    };
    // Reading the whole set again after a post brings back what the engine set, such as the
    // running number.
    TabRavezuzPos->afterPost = [](data::DataSet& ds) { ds.refresh(); };
}

// --- Measurement-line rules ---------------------------------------------------

void TDatenModul::berechnungRegelnAnbinden() {
    // Every rule below works on the measurement lines; TabRavezuzPos and TabProjekt supply the
    // values of new lines.
    data::TableDataSet* t = TabBerechnung;

    // The line total, whenever a line is read or changed. It runs for every
    // loaded line, so the fields are looked up once here.
    struct Felder {
        // The pointers are taken after tabellenAnlegen has created every field, Summe included,
        // and stay valid while the table keeps its fields.
        data::Field *anzahl, *laenge, *breite, *hoehe, *zeile, *vorzeichen, *einheit, *summe;
    };
    auto feld = [t](const char* name) { return &t->fieldByName(QLatin1String(name)); };
    const Felder felder{feld("anzahl"), feld("laenge"), feld("breite"), feld("hoehe"),
                        feld("zeile"),  feld("vorzeichen"), feld("einheit"), feld("Summe")};
    // An empty field comes through as nullopt, not 0, so zeilen::Summe can tell a missing factor
    // from a zero one.
    t->onCalcFields = [felder](data::DataSet&) {
        auto wert = [](const data::Field* f) -> std::optional<double> {
            const QVariant v = f->value();
            if (v.isNull()) return std::nullopt;
            return v.toDouble();
        };
        zeilen::Faktoren f;
        f.anzahl = wert(felder.anzahl);
        f.laenge = wert(felder.laenge);
        f.breite = wert(felder.breite);
        f.hoehe = wert(felder.hoehe);
        f.zeile = felder.zeile->asString();
        f.vorzeichen = felder.vorzeichen->asString();
        f.einheit = felder.einheit->asString();
        felder.summe->setValue(zeilen::Summe(f));
    };

    // Typed numbers keep at most 3 decimals; bad text keeps the old value.
    auto zahl = [](data::Field& feld, const QString& eingabe) {
        // Bad input throws with the normaliser's message, so the field keeps its old value; an
        // input that yields no number stores null.
        const zeilen::Zahleingabe z = zeilen::ZahlNormalisieren(eingabe);
        if (!z.ok) throw data::DbError(z.fehler);
        feld.setValue(z.wert ? QVariant(*z.wert) : QVariant());
    };
    // The six numeric fields of a line, the stored and the computed total included, share this
    // rule.
    for (const char* name : {"anzahl", "laenge", "breite", "hoehe", "gesamt", "Summe"})
        t->fieldByName(QLatin1String(name)).onSetText = zahl;
    // The sign is normalised and stored without an error path.
    t->fieldByName(QStringLiteral("vorzeichen")).onSetText = [](data::Field& feld, const QString& eingabe) {
        feld.setValue(zeilen::VorzeichenNormalisieren(eingabe));
    };

    // The stored total is the displayed one.
    t->beforePost = [](data::DataSet& ds) {
        // This rule is replaced below by a wrapper that captures it, so it must be assigned before
        // that wrapper.
        ds.fieldByName(QStringLiteral("gesamt")).setValue(ds.fieldByName(QStringLiteral("Summe")).asFloat());
    };

    // The measured quantity of the line's measurement position (and of the one
    // it left) in the same transaction as the line itself.
    t->onWrite = [this](data::DataSet& ds, const data::DataSet::Row* vorher, const data::DataSet::Row* nachher) {
        // The slot of aufmassposnr is read from both row images, before and after the write.
        const int slot = ds.slotOf(QStringLiteral("aufmassposnr"));
        QList<int> positionen;
        // An insert has only the new row, a delete only the old one, an update both. A line moved
        // from position 5 to 8 recomputes 8 and then 5; an unchanged position is listed once.
        if (nachher) positionen << nachher->at(slot).toInt();
        if (vorher && !positionen.contains(vorher->at(slot).toInt())) positionen << vorher->at(slot).toInt();
        // Each result is a pair of measurement position and quantity, kept until the post or
        // delete has finished.
        m_neueMengen << mengen::AufmengenSchreiben(Verbindung(), positionen);
    };
    auto mengenZeigen = [this](data::DataSet&) {
        // exchange empties the pending list before anything is shown, so each quantity reaches the
        // screen once.
        const auto mengen = std::exchange(m_neueMengen, {});
        for (const auto& [position, menge] : mengen)
            TabRavezuzPos->setLoadedValue(QStringLiteral("lfdnr"), position, QStringLiteral("aufmenge"), menge);
    };
    // Only the posted line is read back: a position may hold thousands.
    t->afterPost = [mengenZeigen](data::DataSet& ds) {
        mengenZeigen(ds);
        // Only the posted record is read again, so its computed values match the database.
        ds.refreshRecord();
    };
    // After a delete the quantities of the deleted line's position are shown the same way, without
    // reading the lines again.
    t->afterDelete = mengenZeigen;
    // Quantities of a delete that failed are not shown by the next one.
    t->beforeDelete = [this](data::DataSet&) { m_neueMengen.clear(); };
    // A failed write leaves no quantities to show.
    t->beforePost = [beforePost = t->beforePost, this](data::DataSet& ds) {
        // Clearing first means a post that fails leaves no stale quantities for the next
        // afterPost.
        m_neueMengen.clear();
        // Then the earlier rule copies Summe into gesamt.
        beforePost(ds);
    };

    // A new line: number from the line that was current, fields of its position.
    t->beforeInsert = [this](data::DataSet& ds) {
        // The current line's number, or 0 when the position has no lines yet.
        VorigeZeileNr = ds.isEmpty() ? 0 : ds.fieldByName(QStringLiteral("lfdznr")).asInteger();
        // The last number is that of the new line's own measurement position,
        // never one left over from a position shown earlier.
        const int nr = ds.fieldByName(QStringLiteral("lfdznr")).index();
        LetzteZeileNr = ds.isEmpty() ? 0 : ds.valueAt(ds.recordCount() - 1, nr).toInt();
    };
    t->afterInsert = [this](data::DataSet& ds) {
        if (!NeueZeile(ds)) return;
        // lfdnr 0: the engine assigns the running number when the line is posted.
        ds.fieldByName(QStringLiteral("lfdnr")).setValue(0);
        // Without a measurement position the new line gets no aufmassposnr and no unit.
        if (!TabRavezuzPos->isEmpty()) {
            ds.fieldByName(QStringLiteral("aufmassposnr")).setValue(TabRavezuzPos->fieldByName(QStringLiteral("lfdnr")).value());
            ds.fieldByName(QStringLiteral("einheit")).setValue(TabRavezuzPos->fieldByName(QStringLiteral("einheit")).value());
        }
        // The project number comes from the current project, when there is one.
        if (!TabProjekt->isEmpty())
            ds.fieldByName(QStringLiteral("kommnr")).setValue(TabProjekt->fieldByName(QStringLiteral("kommnr")).value());
        ds.fieldByName(QStringLiteral("lfdznr"))
            .setValue(zeilen::NeueZeilenNr(VorigeZeileNr, LetzteZeileNr, IniDaten.ControlZeileNr));
    };
}

// The entry rules get the window through this module, which owns them.
void TDatenModul::ErfassungsFensterSetzen(ErfassungsFenster* fenster) { m_erfassRegeln->FensterSetzen(fenster); }

// --- Sessions -----------------------------------------------------------------------

data::Connection& TDatenModul::Verbindung() {
    // The connection object is made on first use and opened when needed, so every caller gets the
    // same open connection or a DbError.
    if (!m_verbindung) verbindungSetzen();
    if (!m_verbindung->isOpen()) {
        // A setting the engine cannot use is named as it is.
        if (const QString fehler = m_einstellungen.settingsError(); !fehler.isEmpty()) throw data::DbError(fehler);
        // Opening a local database would create an empty file, which every
        // later start would take for a registered database without tables.
        if (!dbadmin::dictionaryPresent(m_einstellungen))
            throw data::DbError(QStringLiteral("Die Datenbank „%1“ ist nicht vorhanden.").arg(m_einstellungen.databaseName));
        // Opened only after both checks pass, so a missing database is reported instead of being
        // created as an empty file.
        m_verbindung->open();
    }
    return *m_verbindung;
}

void TDatenModul::verbindungSetzen() {
    // Every data set is closed while the old connection still exists, since make_unique below
    // destroys it.
    for (data::DataSet* ds : m_dataSets) ds->close();
    m_verbindung = std::make_unique<data::Connection>(m_einstellungen);
    // Every registered data set then points at the new connection; none of them is opened here.
    for (data::DataSet* ds : m_dataSets) ds->setConnection(m_verbindung.get());
    for (data::StoredProc* s : {stpAddLos, stpAddTitel, stpAddPosition, stpAddPosmenge})
        s->setConnection(m_verbindung.get());
}

void TDatenModul::SitzungenEinstellen() {
    // One connection for every data set: the database is DBName throughout.
    m_einstellungen = ServerEinstellungenAusIni();
    // Replaces the connection with one built from the new settings; Verbindung opens it when first
    // needed.
    verbindungSetzen();
}

void TDatenModul::DatenbankIniSetzen() { SitzungenEinstellen(); }

void TDatenModul::SitzungenSchliessen() {
    // A failing set does not stop the loop: the following sets are closed as well.
    for (data::DataSet* ds : m_dataSets) {
        try {
            ds->close();
        } catch (const data::DbError& e) {
            // A pending row that cannot be saved any more goes with its
            // session; the user is told why. It may be a detail's row that
            // stopped its master: every pending row is dropped.
            dialogs::error(e.message());
            // Cancelling every set that is editing also drops a detail's pending row that kept its
            // master from closing.
            for (data::DataSet* offen : m_dataSets)
                if (offen->isEditing()) offen->cancel();
            try {
                ds->close();
            } catch (const data::DbError&) {
                // Nothing pending is left; the session goes anyway.
            }
        }
    }
    // The connection is closed only after every data set has been closed.
    if (m_verbindung) m_verbindung->close();
}

void TDatenModul::CreateDatenbank(std::function<void()> installationsDialog) {
    // The connection object is made but not opened here.
    if (!m_verbindung) verbindungSetzen();
    // The schema asks for the database itself before it opens the session.
    DatenbankSchema s(*m_verbindung);
    s.setInstallationsDialog(std::move(installationsDialog));
    // Schema lines are written to the debug output only when the ini file asks for it.
    if (IniDaten.debug) s.setDebugSchreiben([](const QString& zeile) { DebugSchreiben(zeile); });
    // The table callback is passed on only when one is set, with the name of each created table.
    if (TabelleErzeugt) s.setTabelleErzeugt([this](const data::TableDef& t) { TabelleErzeugt(t.name); });
    s.CreateDatenbank();
}

bool TDatenModul::TabellenFehlen() {
    // The connection object must exist before the dictionary is asked for.
    if (!m_verbindung) verbindungSetzen();
    // Without a database there are no tables to miss: false.
    if (!dbadmin::dictionaryPresent(m_einstellungen)) return false;
    QStringList vorhanden;
    // Names are compared upper-cased, so "posmenge" in the database matches "POSMENGE" in the
    // schema.
    for (const QString& t : data::tableNames(Verbindung())) vorhanden << t.toUpper();
    // true as soon as one schema table is absent.
    for (const data::TableDef& t : schema::tables())
        if (!vorhanden.contains(t.name.toUpper())) return true;
    return false;
}

int TDatenModul::AnzahlDatensaetze(const QString& sql, const QVariantList& werte) {
    // QTemp is closed before its SQL changes and again afterwards, so it holds no rows between
    // calls.
    QTemp->close();
    QTemp->setSql(sql);
    QTemp->clearParams();
    const QStringList namen = QTemp->paramNames();
    // Values are bound in the order of the statement's parameter names; extra values are ignored
    // and names without a value stay cleared. With ":kommnr" and ":blattnr" and one value, only
    // kommnr is set.
    for (int i = 0; i < namen.size() && i < werte.size(); ++i) QTemp->setParam(namen.at(i), werte.at(i));
    QTemp->open();
    // The number of rows the open query reports.
    const int anzahl = QTemp->recordCount();
    QTemp->close();
    return anzahl;
}

// --- Attached project -------------------------------------------------------------

void TDatenModul::ProjektLoesen() {
    // Both methods keep the flag and the load state of the details in step through detailsLaden.
    m_angebunden = false;
    detailsLaden(false);
}

void TDatenModul::ProjektAnbinden() {
    m_angebunden = true;
    detailsLaden(true);
}

// With false the details load nothing and the lookups lose their project number; with true both
// read the current project again.
void TDatenModul::detailsLaden(bool laden) {
    // Masters first: when loading stops, their details follow once, with
    // nothing to load.
    for (data::TableDataSet* t : {TabPosition, TabLos, TabTitel, TabBlatt, TabRaum, TabRavezuzPos, TabGliedC, TabGliedD,
                                  TabGliedE, TabErfass, TabPosMenge, TabBerechnung})
        t->setLoadNothing(!laden);
    // The lookup lists likewise: no project number (no rows) while loose,
    // the current project's from its row while attached. Loosening reads
    // nothing: the next attaching reads them again.
    for (data::QueryDataSet* q : {QRaum, QBlatt}) {
        if (!laden) {
            q->setParam(QStringLiteral("kommnr"), QVariant());
            continue;
        }
        // Clearing the parameters lets the query take kommnr from DSProjekt's current row again.
        q->clearParams();
        // Only an open query is read again; a closed one reads when it is next opened.
        if (q->isActive()) {
            q->close();
            q->open();
        }
    }
}

// --- Relation switchers --------------------------------------------------------

void TDatenModul::umschalten(data::TableDataSet* t, data::DataSource* q, const QString& index, const QString& felder,
                             bool schliessen) {
    // With schliessen the table is closed, unlinked and relinked before opening, so it loads once
    // with the new link.
    if (schliessen) {
        t->close();
        t->setMasterLink(nullptr, QString(), QString());
        t->setMasterLink(q, index, felder);
        t->open();
    } else {
        // Otherwise the link is replaced on the data set as it stands, without closing it.
        t->setMasterLink(q, index, felder);
    }
}

// The QObject* argument is not used. The position switchers close and reopen the table;
// ProjektlistenVerknuepfen calls them without an argument.
void TDatenModul::Clear_Rel_TabPosition(QObject*) { umschalten(TabPosition, nullptr, QString(), QString(), true); }
void TDatenModul::Rel_TabPosition_TabProjekt(QObject*) {
    umschalten(TabPosition, DSProjekt, QStringLiteral("IxPos"), QStringLiteral("kommnr"), true);
}
// The positions follow the current measurement position through four fields: project, lot, title
// and position number.
void TDatenModul::Rel_TabPosition_TabRavezuzPos(QObject*) {
    umschalten(TabPosition, DSRavezuzPos, QStringLiteral("IxKommNr"), QStringLiteral("kommnr;losnr;titelnr;posnr"), true);
}
void TDatenModul::Rel_TabRavezuzPos_TabProjekt(QObject*) {
    umschalten(TabRavezuzPos, DSProjekt, QStringLiteral("IxKommNrBlatt"), QStringLiteral("kommnr"), true);
}
// Measurement positions are linked to sheets and rooms without closing; to the C, D and E members
// with closing.
void TDatenModul::Clear_Rel_TabRavezuzPos(QObject*) { umschalten(TabRavezuzPos, nullptr, QString(), QString(), false); }
void TDatenModul::Rel_TabRavezuzPos_TabBlatt(QObject*) {
    umschalten(TabRavezuzPos, DSBlatt, QStringLiteral("IxKommNrBlatt"), QStringLiteral("kommnr;lfdnr"), false);
}
void TDatenModul::Rel_TabRavezuzPos_TabRaum(QObject*) {
    umschalten(TabRavezuzPos, DSRaum, QStringLiteral("IxKommNrRaum"), QStringLiteral("kommnr;lfdnr"), false);
}
void TDatenModul::Rel_TabRavezuzPos_TabGliedC(QObject*) {
    umschalten(TabRavezuzPos, DSGliedC, QStringLiteral("IxKommNrGliedC"), QStringLiteral("kommnr;lfdnr"), true);
}
void TDatenModul::Rel_TabRavezuzPos_TabGliedD(QObject*) {
    umschalten(TabRavezuzPos, DSGliedD, QStringLiteral("IxKommNrGliedD"), QStringLiteral("kommnr;lfdnr"), true);
}
void TDatenModul::Rel_TabRavezuzPos_TabGliedE(QObject*) {
    umschalten(TabRavezuzPos, DSGliedE, QStringLiteral("IxKommNrGliedE"), QStringLiteral("kommnr;lfdnr"), true);
}
// Sheets and rooms are always relinked without closing.
void TDatenModul::Clear_Rel_TabBlatt(QObject*) { umschalten(TabBlatt, nullptr, QString(), QString(), false); }
void TDatenModul::Clear_Rel_TabRaum(QObject*) { umschalten(TabRaum, nullptr, QString(), QString(), false); }
void TDatenModul::Rel_TabBlatt_TabRavezuzPos(QObject*) {
    umschalten(TabBlatt, DSRavezuzPos, QStringLiteral("Ixlfdnr"), QStringLiteral("lfdblattnr"), false);
}
void TDatenModul::Rel_TabBlatt_TabProjekt(QObject*) {
    umschalten(TabBlatt, DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"), false);
}
void TDatenModul::Rel_TabRaum_TabRavezuzPos(QObject*) {
    umschalten(TabRaum, DSRavezuzPos, QStringLiteral("Ixlfdnr"), QStringLiteral("lfdraumnr"), false);
}
void TDatenModul::Rel_TabRaum_TabProjekt(QObject*) {
    umschalten(TabRaum, DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"), false);
}

void TDatenModul::ProjektlistenVerknuepfen() {
    // Each switcher replaces the old link itself; clearing it first would
    // load every row of the table once for nothing.
    Rel_TabPosition_TabProjekt();
    Rel_TabBlatt_TabProjekt();
    Rel_TabRaum_TabProjekt();
}

// --- Quantities ---------------------------------------------------------------------

void TDatenModul::RavezuzMenge_Berechnen() {
    // Nothing happens without a current measurement position.
    if (TabRavezuzPos->isEmpty()) return;
    AufmengeBerechnen(TabRavezuzPos->fieldByName(QStringLiteral("lfdnr")).asInteger());
}

void TDatenModul::AufmengeBerechnen(int aufmassposnr) {
    // The quantity is written in a transaction of its own.
    data::Connection& c = Verbindung();
    data::Transaction tx(c);
    // The quantity of the first returned pair; an empty result gives the default pair and so 0.
    const double menge = mengen::AufmengenSchreiben(c, {aufmassposnr}).value(0).second;
    // The screen row is changed only after the commit has succeeded.
    tx.commit();
    // The measurement position's row on screen shows the new quantity.
    TabRavezuzPos->setLoadedValue(QStringLiteral("lfdnr"), aufmassposnr, QStringLiteral("aufmenge"), menge);
}

void TDatenModul::Mengen_Zusammenfassen(QObject*) {
    // Nothing happens without a current project.
    if (TabProjekt->isEmpty()) return;
    const QString kommnr = TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    // Called on the quantity rows before the set-based statements change the posmenge table.
    TabPosMenge->checkBrowseMode();
    // Set-based statements: a project has thousands of sums.
    mengen::Zusammenfassen(Verbindung(), kommnr, data::today());
    // The quantities of the current bill position again.
    umschalten(TabPosMenge, DSPosition, QStringLiteral("IxPosNr"), QStringLiteral("lfdnr"), false);
    // The relink above leaves the set as it was; an open set is read again to show the new sums.
    if (TabPosMenge->isActive()) TabPosMenge->refresh();
}
