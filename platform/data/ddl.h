#pragma once
// Table definitions as SQL for both engines, and what the engines' own
// catalogues say about a table. Identifiers are written unquoted, so both
// engines compare them without regard to case; they come only from our own
// table descriptions and are checked all the same. Values are always bound.
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace data {

// A plain SQL identifier: a letter or "_", then letters, digits or "_",
// at most 63 characters.
bool isValidIdentifier(const QString& name);

// Any name (a role's, a database's) as a quoted identifier: in double
// quotes, a double quote inside doubled; the letter case stays.
QString quotedIdentifier(const QString& name);

// Index names are unique per table in the programs but per database in the
// engines: the physical name is "<table>_<index>" in lower case.
QString physicalIndexName(const QString& table, const QString& index);

// The column type as the engine is told, e.g. "varchar(10) COLLATE \"C\"".
QString columnTypeSql(Engine engine, const ColumnDef& column);
// "name type [NOT NULL]" for CREATE TABLE and ALTER TABLE ... ADD.
QString columnSql(Engine engine, const ColumnDef& column);

// CREATE TABLE with every column in its order; throws DbError on a bad
// identifier or an unknown field type.
QString createTableSql(Engine engine, const TableDef& table);
QString createIndexSql(const QString& table, const IndexDef& index);
// The table first, then its indexes in their order.
QStringList createStatements(Engine engine, const TableDef& table);
QString dropTableSql(const QString& table);
// Creates the table and then its indexes in their order, all or nothing;
// throws DbError with the engine's message.
void createTable(Connection& connection, const TableDef& table);
QString dropIndexSql(const QString& table, const QString& index);

// One column as the catalogue describes it.
struct CatalogColumn {
    QString name;      // lower case
    QString typeName;  // engine type in lower case: "varchar", "integer", "real",
                       // "double precision", "boolean", "timestamp", "text"
    int size = 0;      // characters of a varchar, else 0
    bool required = false;  // NOT NULL or primary key
    bool autoIncrement = false;
    QString collation;  // PostgreSQL text columns: "C"; empty otherwise
};

// One index as the catalogue describes it (primary keys are not listed).
struct CatalogIndex {
    QString name;  // physical name, lower case
    QStringList fields;  // lower case, key order
    bool unique = false;
};

// The type name that CatalogColumn::typeName gives for a column created from
// this field type (SQLite keeps logical as integer 0/1, so the catalogue
// cannot tell it from integer there).
QString catalogTypeName(Engine engine, FieldType type);

// PostgreSQL: an SQL expression (in brackets) giving the oid of the schema
// that holds the program's tables: the login's current schema, or "public"
// where the login may use no schema of its search path.
QString schemaOidSql();

// From the open connection's catalogue, whatever the login may use of what
// it describes. On PostgreSQL the tables of the schema schemaOidSql() names.
bool tableExists(Connection& connection, const QString& table);
QStringList tableNames(Connection& connection);  // sorted, as stored
QList<CatalogColumn> tableColumns(Connection& connection, const QString& table);  // in order
QList<CatalogIndex> tableIndexes(Connection& connection, const QString& table);    // in creation order
bool tableHasRows(Connection& connection, const QString& table);

}  // namespace data
