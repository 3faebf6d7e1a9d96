/*
 * Describes the fifteen tables of the measurement program's database as TableDef values built from
 * small column and index helpers, and looks them up by name in any letter case. It also decides
 * which columns are filled by the program rather than typed, and derives the effective layout from
 * a copy of the created one. DatenbankSchema::CreateDatenbank checks the dictionary, opens the
 * connection and checks the login's rights before it makes anything. It then creates the missing
 * tables in a fixed order inside one transaction that holds the layout lock. Each Create…
 * operation goes through createTable, which takes its definition from schema::table and recreates
 * an existing table only when it is empty.
 */
#include "core/schema.h"

#include "core/leserolle.h"
#include "core/rechte.h"

#include "platform/data/ddl.h"
#include "platform/dbadmin/dbadmin.h"
#include "platform/dialogs/dialogs.h"

namespace schema {
namespace {

using data::ColumnDef;
using data::FieldType;
using data::IndexDef;
using data::TableDef;

// A text column of `size` characters; like every helper here except autoinc, it is optional unless
// `required` is passed.
ColumnDef txt(const QString& name, int size, bool required = false) { return {name, FieldType::String, size, required}; }
ColumnDef integer(const QString& name, bool required = false) { return {name, FieldType::Integer, 0, required}; }
ColumnDef dbl(const QString& name) { return {name, FieldType::Float, 0, false}; }
ColumnDef logical(const QString& name) { return {name, FieldType::Boolean, 0, false}; }
ColumnDef timestamp(const QString& name) { return {name, FieldType::DateTime, 0, false}; }
ColumnDef memo(const QString& name) { return {name, FieldType::Memo, 0, false}; }
// Running-number columns are always required and carry no size.
ColumnDef autoinc(const QString& name) { return {name, FieldType::AutoInc, 0, true}; }

// Indexes are non-unique unless `unique` is passed; only the lfdnr indexes pass it.
IndexDef ix(const QString& name, const QStringList& fields, bool unique = false) { return {name, fields, unique}; }

// name01 ... name10
QList<ColumnDef> ten(const QString& prefix, const std::function<ColumnDef(const QString&)>& make) {
    QList<ColumnDef> out;
    // The number is padded to two digits, so prefix "raum" gives raum01 … raum10 and never raum1.
    for (int i = 1; i <= 10; ++i) out << make(prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return out;
}

// Unlike ten, the number is not padded: prefix "zeit" with count 3 gives zeit1, zeit2, zeit3, all
// optional and without size.
QList<ColumnDef> numbered(const QString& prefix, int count, FieldType type) {
    QList<ColumnDef> out;
    for (int i = 1; i <= count; ++i) out << ColumnDef{prefix + QString::number(i), type, 0, false};
    return out;
}

TableDef projekt() {
    // The fourth member names the default index, which the data module sets as current after
    // creation; it must match one of the indexes added below.
    TableDef t{QStringLiteral("PROJEKT"), {}, {}, QStringLiteral("IxKommNr")};
    t.columns << txt("kommnr", 10, true) << txt("kdnr", 10) << txt("bezeichn", 30) << txt("datum", 10)
              << txt("anrede", 30) << txt("branche", 30) << txt("postfach", 30) << txt("strasse", 30)
              << txt("ort", 30) << txt("u_zchn", 15) << txt("i_zchn", 15);
    // Adds betr_1 … betr_5, each of 50 characters.
    for (int i = 1; i <= 5; ++i) t.columns << txt(QStringLiteral("betr_%1").arg(i), 50);
    t.columns << dbl("zeitfaktor") << txt("baustelle", 20) << integer("lock") << txt("gaeb_oz", 10)
              << logical("pos_oz") << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("IxKommNr", {"kommnr"}, true) << ix("IxBezeichn", {"bezeichn"}) << ix("IxBaustelle", {"baustelle"});
    return t;
}

TableDef position() {
    TableDef t{QStringLiteral("POSITION"), {}, {}, QStringLiteral("IxPos")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << integer("lfdtitelnr") << txt("losnr", 3)
              << txt("titelnr", 10) << txt("posnr", 10) << txt("posnr_oz", 20) << txt("kennung", 1)
              << txt("posbez1", 40) << txt("posbez2", 40) << txt("einheit", 5) << dbl("preis") << dbl("mengeges");
    // Three time columns, followed by three columns for each of the five cost parts (lohnnetto1 …
    // sonstnetto3): eighteen float columns in all.
    t.columns << numbered("zeit", 3, FieldType::Float);
    for (const char* part : {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"})
        t.columns << numbered(QLatin1String(part), 3, FieldType::Float);
    t.columns << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("IxlfdNr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr"}) << ix("IxPos", {"kommnr", "posnr"})
              << ix("IxSelbst", {"kommnr", "losnr", "titelnr", "posnr"});
    return t;
}

TableDef titel() {
    TableDef t{QStringLiteral("TITEL"), {}, {}, QStringLiteral("IxTitel")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << integer("lfdlosnr") << txt("losnr", 3)
              << txt("titelnr", 10) << txt("titelbez1", 40) << txt("titelbez2", 40) << timestamp("bearbeitet")
              << memo("bemerkung");
    t.indexes << ix("IxlfdNr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr"}) << ix("IxTitel", {"kommnr", "titelnr"});
    return t;
}

TableDef los() {
    TableDef t{QStringLiteral("LOS"), {}, {}, QStringLiteral("IxLos")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << txt("losnr", 3) << txt("losbez1", 40)
              << txt("losbez2", 40) << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("IxlfdNr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr"}) << ix("IxLos", {"kommnr", "losnr"});
    return t;
}

TableDef posmenge() {
    TableDef t{QStringLiteral("POSMENGE"), {}, {}, QStringLiteral("IxPosNr")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << integer("lfdposnr", true) << txt("kennzeichen", 3)
              << integer("mengenr") << dbl("menge") << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("IxlfdNr", {"lfdnr"}, true) << ix("IxPosNr", {"lfdposnr", "kennzeichen", "mengenr"})
              << ix("IxKommNr", {"kommnr"});
    return t;
}

TableDef berech() {
    TableDef t{QStringLiteral("BERECH"), {}, {}, QStringLiteral("IxRavezuzPosNr")};
    // Here lfdnr is not the first column, and the default index is the one on aufmassposnr rather
    // than on the running number.
    t.columns << txt("kommnr", 10, true) << integer("aufmassposnr", true) << autoinc("lfdnr") << integer("lfdznr", true)
              << dbl("anzahl") << dbl("laenge") << dbl("breite") << dbl("hoehe") << txt("vorzeichen", 1)
              << txt("text", 50) << txt("zeile", 100) << dbl("gesamt") << txt("einheit", 5);
    // Adds flag1 … flag5 as booleans.
    t.columns << numbered("flag", 5, FieldType::Boolean);
    t.columns << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("IxlfdNr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr"}) << ix("IxRavezuzPosNr", {"aufmassposnr"});
    return t;
}

TableDef aufpos() {
    TableDef t{QStringLiteral("AUFPOS"), {}, {}, QStringLiteral("IxKommNrBlatt")};
    // Unlike most tables, AUFPOS and the later GRUPPE and ERFASS leave kommnr optional.
    t.columns << autoinc("lfdnr") << integer("lfdposnr", true) << integer("lfdblattnr") << integer("lfdraumnr")
              << integer("lfdcgliednr") << integer("lfddgliednr") << integer("lfdegliednr") << txt("kommnr", 10)
              << txt("losnr", 3) << txt("titelnr", 10) << txt("posnr", 10) << txt("posnr_oz", 20)
              << txt("bezeichnung1", 50) << txt("bezeichnung2", 50) << dbl("angmenge") << dbl("aufmenge")
              << txt("einheit", 5) << timestamp("bearbeitet") << memo("bemerkung");
    // The five sorting indexes share the tail losnr, titelnr, posnr and differ only in the sheet,
    // room or link number after kommnr.
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("Ixlfdposnr", {"lfdposnr"})
              << ix("IxKommNrBlatt", {"kommnr", "lfdblattnr", "losnr", "titelnr", "posnr"})
              << ix("IxKommNrRaum", {"kommnr", "lfdraumnr", "losnr", "titelnr", "posnr"})
              << ix("IxKommNrGliedC", {"kommnr", "lfdcgliednr", "losnr", "titelnr", "posnr"})
              << ix("IxKommNrGliedD", {"kommnr", "lfddgliednr", "losnr", "titelnr", "posnr"})
              << ix("IxKommNrGliedE", {"kommnr", "lfdegliednr", "losnr", "titelnr", "posnr"})
              << ix("IxKommNr", {"kommnr"}) << ix("IxKommNrlfdposNr", {"kommnr", "lfdposnr"});
    return t;
}

TableDef blatt() {
    TableDef t{QStringLiteral("BLATT"), {}, {}, QStringLiteral("IxKommNr")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << txt("blattnr", 15) << txt("bezeichnung1", 50)
              << txt("bezeichnung2", 50) << integer("teilrechnr") << timestamp("datum") << txt("monteur", 30)
              << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr", "blattnr"})
              << ix("Ixteilrechnr", {"teilrechnr"});
    return t;
}

TableDef raum() {
    TableDef t{QStringLiteral("RAUM"), {}, {}, QStringLiteral("IxKommNr")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << txt("raumnr", 15) << txt("bezeichnung1", 50)
              << txt("bezeichnung2", 50) << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr", "raumnr"});
    return t;
}

// One layout serves C_Glied, D_Glied and E_Glied; only the table name differs.
TableDef glied(const QString& name) {
    TableDef t{name, {}, {}, QStringLiteral("IxKommNr")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10, true) << txt("gliednr", 15) << txt("bezeichnung1", 50)
              << txt("bezeichnung2", 50) << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr", "gliednr"});
    return t;
}

TableDef gruppe() {
    TableDef t{QStringLiteral("GRUPPE"), {}, {}, QStringLiteral("Ixlfdnr")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10) << txt("gruppe", 30) << txt("text", 30)
              << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("IxKommNr", {"kommnr"});
    return t;
}

TableDef monteur() {
    TableDef t{QStringLiteral("MONTEUR"), {}, {}, QStringLiteral("Ixlfdnr")};
    t.columns << autoinc("lfdnr") << txt("name", 30) << timestamp("bearbeitet") << memo("bemerkung");
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("IxName", {"name"});
    return t;
}

TableDef erfass() {
    TableDef t{QStringLiteral("ERFASS"), {}, {}, QStringLiteral("IxKoblanr")};
    t.columns << autoinc("lfdnr") << txt("kommnr", 10) << txt("blattnr", 15) << txt("blattbez1", 50)
              << txt("blattbez2", 50) << timestamp("datum") << timestamp("bearbeitet") << memo("bemerkung")
              << txt("monteur", 30) << integer("lfdposnr") << txt("posnr", 10) << txt("posbez1", 40)
              << txt("posbez2", 40) << txt("einheit", 5) << txt("matbez", 50);
    // Adds ten room numbers (15 characters), ten room names (50) and ten values (float), numbered
    // 01 to 10.
    t.columns << ten(QStringLiteral("raum"), [](const QString& n) { return txt(n, 15); });
    t.columns << ten(QStringLiteral("raumbez"), [](const QString& n) { return txt(n, 50); });
    t.columns << ten(QStringLiteral("wert"), [](const QString& n) { return dbl(n); });
    t.columns << logical("uebergeben");
    t.indexes << ix("Ixlfdnr", {"lfdnr"}, true) << ix("IxKommnr", {"kommnr"}) << ix("IxBlattnr", {"blattnr"})
              << ix("IxKoblanr", {"kommnr", "blattnr"});
    return t;
}

}  // namespace

// The list is built once, on the first call, and lives until the program ends, so pointers from
// table() stay valid. Its order is the header's order; CreateDatenbank keeps its own creation
// list.
const QList<data::TableDef>& tables() {
    static const QList<data::TableDef> all{projekt(), position(), titel(), los(), posmenge(), berech(), aufpos(),
                                           blatt(), raum(), glied(QStringLiteral("C_Glied")),
                                           glied(QStringLiteral("D_Glied")), glied(QStringLiteral("E_Glied")),
                                           gruppe(), monteur(), erfass()};
    return all;
}

// An unknown table or column gives false. For example, ("BERECH", "gesamt") is not a running
// number, not kommnr and not a link number, so the BERECH rule returns true. POSITION's posnr
// falls through to false.
bool ohneEingabe(const QString& tabelle, const QString& spalte) {
    const TableDef* t = table(tabelle);
    const ColumnDef* c = t ? t->column(spalte) : nullptr;
    if (!c) return false;
    if (c->type == FieldType::AutoInc) return true;
    const QString name = c->name.toLower();
    const QString tab = t->name.toUpper();
    // PROJEKT's project number is typed in the project header; everywhere else kommnr is set by
    // the program.
    if (name == QLatin1String("kommnr")) return tab != QLatin1String("PROJEKT");
    static const QStringList verweise{"lfdposnr",    "aufmassposnr", "lfdblattnr",  "lfdraumnr",  "lfdlosnr",
                                      "lfdtitelnr",  "lfdcgliednr",  "lfddgliednr", "lfdegliednr"};
    if (verweise.contains(name)) return true;
    // For these three tables only the named column is exempt; every other column of theirs that
    // reaches this point is typed.
    if (tab == QLatin1String("ERFASS")) return name == QLatin1String("posnr");
    if (tab == QLatin1String("AUFPOS")) return name == QLatin1String("aufmenge");
    if (tab == QLatin1String("BERECH")) return name == QLatin1String("gesamt");
    return false;
}

// Linear search that returns the first definition whose name matches, ignoring case. The pointer
// refers into the static list from tables().
const data::TableDef* table(const QString& name) {
    for (const data::TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace schema

// ---- table creation ----

DatenbankSchema::DatenbankSchema(data::Connection& connection) : m_connection(connection) {}

void DatenbankSchema::log(const QString& line) const {
    if (m_log) m_log(line);
}

void DatenbankSchema::CreateDatenbank() {
    static const QString ddfFehlt = QStringLiteral("DDF-Dateien nicht vorhanden! Bitte im nachfolgenden Dialog korrigieren!");
    // The destructor writes this log line on every way out of CreateDatenbank: the early return,
    // the normal end, and an exception that unwinds through it.
    struct EndLine {
        const DatenbankSchema* self;
        ~EndLine() { self->log(QStringLiteral("DatenModul 1217 CreateDatenbank: SesRavezuz.Open - false")); }
    } endLine{this};

    // Asked before the session opens: opening a local database creates its file.
    if (!dbadmin::dictionaryPresent(m_connection.settings())) {
        // The message is logged and shown, and then the installation hook is called if one is set;
        // no table is touched.
        log(QStringLiteral("DatenModul 1172 ") + ddfFehlt);
        dialogs::information(ddfFehlt);
        if (m_installationsDialog) m_installationsDialog();
        return;
    }
    // The connection must be open before the rights check, which queries the server's catalogue.
    m_connection.open();
    log(QStringLiteral("DatenModul 1178 DBName ist ok !"));
    // Every right the program uses is named before anything is made.
    rechte::ProgrammRechtePruefen(m_connection);

    using Op = void (DatenbankSchema::*)();
    // Each name must be found by schema::table in any letter case, or createTable throws
    // "Unbekannte Tabelle". This array, not tables(), fixes the creation order.
    static const std::pair<const char*, Op> order[] = {
        {"PROJEKT", &DatenbankSchema::CreateProjekt},     {"POSITION", &DatenbankSchema::CreatePosition},
        {"TITEL", &DatenbankSchema::CreateTitel},         {"LOS", &DatenbankSchema::CreateLos},
        {"POSMENGE", &DatenbankSchema::CreatePosMenge},   {"BERECH", &DatenbankSchema::CreateBerechnung},
        {"AUFPOS", &DatenbankSchema::CreateRavezuzPos},   {"BLATT", &DatenbankSchema::CreateBlatt},
        {"RAUM", &DatenbankSchema::CreateRaum},           {"C_Glied", &DatenbankSchema::Create_C_Glied},
        {"D_Glied", &DatenbankSchema::Create_D_Glied},    {"E_Glied", &DatenbankSchema::Create_E_Glied},
        {"GRUPPE", &DatenbankSchema::CreateGruppe},       {"MONTEUR", &DatenbankSchema::CreateMonteur},
        {"ERFASS", &DatenbankSchema::CreateErfass},
    };
    // A quick check outside any transaction that stops at the first missing table. If every table
    // exists, no lock is taken.
    auto fehlt = [this]() {
        for (const auto& [name, op] : order)
            if (!data::tableExists(m_connection, QLatin1String(name))) return true;
        return false;
    };
    // Two first starts at once make the tables once: all of them in one
    // transaction under the lock for changes of the layout, each missing one
    // checked again there; the start that waited finds them made. A database
    // with every table is only read.
    if (fehlt()) {
        // The layout lock makes a second start wait here. Once it gets the lock, it finds the
        // tables already made.
        data::Transaction tx(m_connection, data::Connection::Lock::Layout);
        for (const auto& [name, op] : order) {
            // Checked again under the lock, because another start may have created the table while
            // this one waited. This also means createTable only ever takes its create-only branch
            // from here.
            if (data::tableExists(m_connection, QLatin1String(name))) continue;
            // Only PROJEKT's creation gets this extra log line.
            if (op == &DatenbankSchema::CreateProjekt) log(QStringLiteral("DatenModul 1181 PROJEKT.MKD nicht vorhanden, wird erzeugt"));
            (this->*op)();
        }
        // Committed only after every missing table has been made; an exception from an operation
        // skips the commit.
        tx.commit();
    }
    // Runs on every successful start, whether or not any table was made, and after the transaction
    // has ended.
    leserolle::einrichten(m_connection);
}

// Throws data::DbError for a name not in the layout. An existing table with rows is left alone and
// gives false without calling the hook. An existing empty table is dropped and recreated in a
// transaction of its own, and a missing one is simply created.
bool DatenbankSchema::createTable(const QString& name) {
    const data::TableDef* def = schema::table(name);
    if (!def) throw data::DbError(QStringLiteral("Unbekannte Tabelle: %1").arg(name));
    m_connection.open();
    if (data::tableExists(m_connection, def->name)) {
        // Rows are never given up for a fresh layout.
        if (data::tableHasRows(m_connection, def->name)) return false;
        data::Transaction tx(m_connection);
        m_connection.exec(data::dropTableSql(def->name));
        data::createTable(m_connection, *def);
        tx.commit();
    } else {
        data::createTable(m_connection, *def);
    }
    // Called for both newly made and recreated tables, with the created definition, not
    // effektiv().
    if (m_created) m_created(*def);
    return true;
}

// The first log line is written whether or not the table is made; the second only when createTable
// returns true.
void DatenbankSchema::CreateProjekt() {
    log(QStringLiteral("Projekt: Felddefinition abgeschlossen."));
    if (createTable(QStringLiteral("PROJEKT"))) log(QStringLiteral("Projekt: Datenbank angelegt"));
}

// These operations ignore whether the table was kept.
void DatenbankSchema::CreatePosition() { createTable(QStringLiteral("POSITION")); }
void DatenbankSchema::CreateTitel() { createTable(QStringLiteral("TITEL")); }
void DatenbankSchema::CreateLos() { createTable(QStringLiteral("LOS")); }
void DatenbankSchema::CreatePosMenge() { createTable(QStringLiteral("POSMENGE")); }
void DatenbankSchema::CreateBerechnung() { createTable(QStringLiteral("BERECH")); }
void DatenbankSchema::CreateRavezuzPos() { createTable(QStringLiteral("AUFPOS")); }
void DatenbankSchema::CreateBlatt() { createTable(QStringLiteral("BLATT")); }
void DatenbankSchema::CreateRaum() { createTable(QStringLiteral("RAUM")); }
void DatenbankSchema::Create_C_Glied() { createTable(QStringLiteral("C_Glied")); }
void DatenbankSchema::Create_D_Glied() { createTable(QStringLiteral("D_Glied")); }
void DatenbankSchema::Create_E_Glied() { createTable(QStringLiteral("E_Glied")); }
void DatenbankSchema::CreateGruppe() { createTable(QStringLiteral("GRUPPE")); }
void DatenbankSchema::CreateMonteur() { createTable(QStringLiteral("MONTEUR")); }
void DatenbankSchema::CreateErfass() { createTable(QStringLiteral("ERFASS")); }

namespace schema {

// Works on a copy of the created definition, so the static list from tables() stays as created.
data::TableDef effektiv(const QString& name) {
    data::TableDef t = *schema::table(name);
    // Replaces the field list of the index with this name (ignoring case) and keeps its
    // uniqueness; an absent index is added as non-unique. AUFPOS's IxKommNrlfdposNr already has
    // these fields, so that call leaves it unchanged.
    auto setIndex = [&t](const QString& index, const QStringList& fields) {
        for (data::IndexDef& i : t.indexes)
            if (i.name.compare(index, Qt::CaseInsensitive) == 0) {
                i.fields = fields;
                return;
            }
        t.indexes << data::IndexDef{index, fields, false};
    };
    // Sets the size of every column with this name, ignoring case; an unknown name changes
    // nothing. PROJEKT gaeb_oz goes from 10 to 30, while MONTEUR name is already 30.
    auto setSize = [&t](const QString& column, int size) {
        for (data::ColumnDef& c : t.columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) c.size = size;
    };
    // Compared in upper case, so any letter case of the argument matches. The three Glied tables,
    // like most others, keep their created layout.
    const QString n = name.toUpper();
    if (n == QLatin1String("PROJEKT")) setSize(QStringLiteral("gaeb_oz"), 30);
    if (n == QLatin1String("MONTEUR")) setSize(QStringLiteral("name"), 30);
    if (n == QLatin1String("AUFPOS")) {
        // Each of the two sorting indexes gains the other's link number at its end: IxKommNrBlatt
        // ends in lfdraumnr, and IxKommNrRaum ends in lfdblattnr.
        setIndex(QStringLiteral("IxKommNrBlatt"), {"kommnr", "lfdblattnr", "losnr", "titelnr", "posnr", "lfdraumnr"});
        setIndex(QStringLiteral("IxKommNrRaum"), {"kommnr", "lfdraumnr", "losnr", "titelnr", "posnr", "lfdblattnr"});
        setIndex(QStringLiteral("IxKommNrlfdposNr"), {"kommnr", "lfdposnr"});
    }
    // aufmassposnr becomes aufmassposnr, lfdznr, lfdnr, so the rows of one measurement position
    // sort by line number.
    if (n == QLatin1String("BERECH")) setIndex(QStringLiteral("IxRavezuzPosNr"), {"aufmassposnr", "lfdznr", "lfdnr"});
    if (n == QLatin1String("ERFASS")) {
        // The running number is appended so that rows with equal sheet numbers keep a fixed order.
        setIndex(QStringLiteral("IxBlattnr"), {"blattnr", "lfdnr"});
        setIndex(QStringLiteral("IxKoblanr"), {"kommnr", "blattnr", "lfdnr"});
    }
    return t;
}

}  // namespace schema
