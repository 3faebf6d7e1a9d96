/*
 * Describes the four adding procedures and creates the ones the server lacks. stp() puts the
 * integer output parameter lfdnr before the column parameters. stpDefinitionen builds the four
 * definitions once and keeps them, and stpDefinition searches them by name. STPFehlend compares
 * these names with the server's procedure names, and InstallSTP passes each missing definition to
 * installProcedure.
 */
#include "core/installstp.h"


namespace {

using data::FieldType;
using data::ProcedureDef;
using data::ProcedureParam;

// The only helper that sets the last field to true, which marks the output parameter that returns
// the new running number.
ProcedureParam out(const char* name) { return {QLatin1String(name), FieldType::Integer, 0, true}; }
ProcedureParam txt(const char* name, int size) { return {QLatin1String(name), FieldType::String, size, false}; }
ProcedureParam integer(const char* name) { return {QLatin1String(name), FieldType::Integer, 0, false}; }
ProcedureParam dbl(const QString& name) { return {name, FieldType::Float, 0, false}; }

// An adding procedure: its output parameter "lfdnr" first, then the columns.
ProcedureDef stp(const char* name, const char* table, const QList<ProcedureParam>& spalten) {
    ProcedureDef d;
    d.name = QLatin1String(name);
    d.table = QLatin1String(table);
    d.params << out("lfdnr") << spalten;
    return d;
}

ProcedureDef los() {
    return stp("stp_Add_Los", "LOS", {txt("kommnr", 10), txt("losnr", 3), txt("losbez1", 40), txt("losbez2", 40)});
}

ProcedureDef titel() {
    return stp("stp_Add_Titel", "TITEL",
               {txt("kommnr", 10), integer("lfdlosnr"), txt("losnr", 3), txt("titelnr", 10), txt("titelbez1", 40),
                txt("titelbez2", 40)});
}

ProcedureDef position() {
    ProcedureDef d = stp("stp_Add_Position", "POSITION",
                         {txt("kommnr", 10), integer("lfdtitelnr"), txt("losnr", 3), txt("titelnr", 10), txt("posnr", 10),
                          txt("posnr_oz", 20), txt("kennung", 1), txt("posbez1", 40), txt("posbez2", 40),
                          txt("einheit", 5), dbl(QStringLiteral("preis")), dbl(QStringLiteral("mengeges"))});
    // After the twelve named columns come zeit1..3 and then lohnnetto1..3 through sonstnetto1..3,
    // which gives 1 + 12 + 3 + 15 = 31 parameters.
    for (int i = 1; i <= 3; ++i) d.params << dbl(QStringLiteral("zeit%1").arg(i));
    for (const char* teil : {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"})
        for (int i = 1; i <= 3; ++i) d.params << dbl(QLatin1String(teil) + QString::number(i));
    return d;
}

ProcedureDef posmenge() {
    return stp("stp_Add_Posmenge", "POSMENGE",
               {txt("kommnr", 10), integer("lfdposnr"), txt("kennzeichen", 3), integer("mengenr"), dbl(QStringLiteral("menge"))});
}

}  // namespace

const QList<data::ProcedureDef>& stpDefinitionen() {
    // This function-local static is built on the first call, so the returned reference and the
    // pointers from stpDefinition stay valid for the rest of the run.
    static const QList<ProcedureDef> alle{los(), titel(), position(), posmenge()};
    return alle;
}

// Returns nullptr for a name outside the four, compared without regard to case.
const data::ProcedureDef* stpDefinition(const QString& name) {
    for (const ProcedureDef& d : stpDefinitionen())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

QStringList STPFehlend(data::Connection& connection) {
    connection.open();
    QStringList vorhanden = data::procedureNames(connection);
    // The names on both sides are lowered, so "stp_Add_Los" matches a server name like
    // "stp_add_los".
    for (QString& n : vorhanden) n = n.toLower();
    QStringList fehlend;
    for (const char* name : {"stp_Add_Posmenge", "stp_Add_Position", "stp_Add_Titel", "stp_Add_Los"})
        if (!vorhanden.contains(QString::fromLatin1(name).toLower())) fehlend << QLatin1String(name);
    return fehlend;
}

void InstallSTP(data::Connection& connection, const DBCheckProtokoll& protokoll) {
    for (const QString& name : STPFehlend(connection)) {
        if (protokoll) protokoll(QStringLiteral("CREATE PROCEDURE ") + name);
        // STPFehlend yields only names from the four definitions, so stpDefinition finds each one
        // here.
        data::installProcedure(connection, *stpDefinition(name));
    }
}


