#pragma once
// Stored procedures that insert one row and answer its running number, with
// the same parameters and result on both engines.
//
// A procedure is described by a ProcedureDef: its name, the table, and its
// parameters in order; the first is the output parameter (":lfdnr", the
// AutoInc column), the others are input parameters named like the columns
// they fill. The row's stamp column ("bearbeitet") gets the current date and
// time.
//
// Installed form: on PostgreSQL a real function
//   CREATE FUNCTION stp_add_los(kommnr varchar, ...) RETURNS integer
// doing the INSERT and returning the new number (its description is kept as
// the function's comment); on SQLite a row of the catalogue table STP_CATALOG
// (name, definition), and the layer runs the INSERT itself and reads the
// number back. Names are kept in lower case and compared without regard to
// case on both engines.
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class Field;

struct ProcedureParam {
    QString name;  // without the colon
    FieldType type = FieldType::String;
    int size = 0;  // characters, for String
    bool output = false;
};

struct ProcedureDef {
    QString name;   // "stp_Add_Los"
    QString table;  // "LOS"
    QList<ProcedureParam> params;  // output parameter first
    QString stampColumn = QStringLiteral("bearbeitet");

    QString toJson() const;
    static std::optional<ProcedureDef> fromJson(const QString& json);
};

// Creates the procedure; DbError when the engine refuses (also when one of
// that name exists).
void installProcedure(Connection& connection, const ProcedureDef& def);
// Names of the installed procedures, lower case, sorted.
QStringList procedureNames(Connection& connection);
bool hasProcedure(Connection& connection, const QString& name);
// The installed description, or nothing when the procedure is unknown.
std::optional<ProcedureDef> procedureDefinition(Connection& connection, const QString& name);

// The stored-procedure component: set the input parameters by name, run
// execProc(), read the output parameter.
class StoredProc : public QObject {
    Q_OBJECT
public:
    explicit StoredProc(QObject* parent = nullptr);
    void setConnection(Connection* connection) {
        m_connection = connection;
        m_loaded.reset();
        m_sql.clear();
    }
    Connection* connection() const { return m_connection; }
    void setProcedureName(const QString& name);
    const QString& procedureName() const { return m_name; }
    // The parameter list as the component declares it (optional: without it
    // the installed description is used).
    void setDefinition(const ProcedureDef& def);
    QStringList paramNames() const;

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { m_values.clear(); }

    // Runs the procedure; the output parameter then holds the new number.
    // DbError when the procedure is missing or the engine refuses.
    void execProc();

private:
    const ProcedureDef& definition();
    Connection* m_connection = nullptr;
    QString m_name;
    std::optional<ProcedureDef> m_declared;
    std::optional<ProcedureDef> m_loaded;
    QHash<QString, QVariant> m_values;  // by lower-case name
    // Built once per loaded definition: the statement text, the input
    // parameters' lower-case names and their value converters.
    QString m_sql;
    QStringList m_inputNames;
    std::vector<std::shared_ptr<Field>> m_converters;
};

}  // namespace data
