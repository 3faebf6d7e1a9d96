/*
 * Builds table layouts for the migration tests by copying the current schema::tables() and editing
 * the copy. aeltestesLayout drops columns and one index and shortens MONTEUR.name;
 * migriertesLayout widens gaeb_oz and replaces index field lists. anlegen opens the connection and
 * creates the tables in list order. Table and column names match regardless of case, while index
 * names must match exactly. Every table named here must exist in the schema, since the pointer
 * from finde is dereferenced unchecked.
 */
#include "altschema.h"

#include "core/schema.h"
#include "platform/data/ddl.h"

namespace altschema {
namespace {

// Removes every column whose name equals one listed, ignoring case; names not present change
// nothing.
void ohneSpalten(data::TableDef& t, const QStringList& namen) {
    for (const QString& n : namen)
        t.columns.removeIf([&](const data::ColumnDef& c) { return c.name.compare(n, Qt::CaseInsensitive) == 0; });
}

// The first table with that name, ignoring case, or nullptr.
data::TableDef* finde(QList<data::TableDef>& layout, const QString& name) {
    for (data::TableDef& t : layout)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// Replaces the field list of each index with exactly that name; an unknown name leaves the table
// as it was.
void setzeIndex(data::TableDef& t, const QString& name, const QStringList& felder) {
    for (data::IndexDef& i : t.indexes)
        if (i.name == name) i.fields = felder;
}

}  // namespace

QList<data::TableDef> aeltestesLayout() {
    QList<data::TableDef> layout = schema::tables();
    ohneSpalten(*finde(layout, "PROJEKT"), {"zeitfaktor", "lock", "gaeb_oz", "pos_oz"});
    QStringList kosten{"posnr_oz"};
    // Adds lohnnetto1 to lohnnetto3 and likewise for the other four parts: fifteen cost columns
    // besides posnr_oz.
    for (const char* teil : {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"})
        for (int i = 1; i <= 3; ++i) kosten << QLatin1String(teil) + QString::number(i);
    ohneSpalten(*finde(layout, "POSITION"), kosten);
    ohneSpalten(*finde(layout, "BERECH"), {"lfdznr"});
    data::TableDef& aufpos = *finde(layout, "AUFPOS");
    ohneSpalten(aufpos, {"posnr_oz"});
    aufpos.indexes.removeIf([](const data::IndexDef& i) { return i.name == QLatin1String("IxKommNrlfdposNr"); });
    ohneSpalten(*finde(layout, "BLATT"), {"monteur"});
    for (data::ColumnDef& c : finde(layout, "MONTEUR")->columns)
        if (c.name == QLatin1String("name")) c.size = 10;
    // The shorter index field lists are those of the created layout.
    return layout;
}

QList<data::TableDef> migriertesLayout() {
    QList<data::TableDef> layout = schema::tables();
    for (data::ColumnDef& c : finde(layout, "PROJEKT")->columns)
        if (c.name == QLatin1String("gaeb_oz")) c.size = 30;
    data::TableDef& aufpos = *finde(layout, "AUFPOS");
    setzeIndex(aufpos, "IxKommNrBlatt", {"kommnr", "lfdblattnr", "losnr", "titelnr", "posnr", "lfdraumnr"});
    setzeIndex(aufpos, "IxKommNrRaum", {"kommnr", "lfdraumnr", "losnr", "titelnr", "posnr", "lfdblattnr"});
    setzeIndex(*finde(layout, "BERECH"), "IxRavezuzPosNr", {"aufmassposnr", "lfdznr", "lfdnr"});
    setzeIndex(*finde(layout, "ERFASS"), "IxBlattnr", {"blattnr", "lfdnr"});
    setzeIndex(*finde(layout, "ERFASS"), "IxKoblanr", {"kommnr", "blattnr", "lfdnr"});
    return layout;
}

void anlegen(data::Connection& connection, const QList<data::TableDef>& layout) {
    connection.open();
    for (const data::TableDef& t : layout) data::createTable(connection, t);
}

}  // namespace altschema
