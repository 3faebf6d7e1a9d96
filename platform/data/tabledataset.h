#pragma once
// A table data set: the rows of one table in the order of an index, limited
// by a master link, a range and a filter.
//
// Fields: setTableDef() makes one data field per column in table order (type,
// size and required flag from the description); the data module may then add
// calculated and lookup fields and call setFieldOrder() with its own list and
// spelling, and change sizes, required flags and formats of single fields.
//
// Order: the fields of the current index (setIndexName, or
// setIndexFieldNames), then the key (the AutoInc column, or the fields of the
// first unique index for a table without one). Text sorts bytewise and NULL
// first on both engines. Without an index the key gives the order.
//
// Master link: setMasterSource(source) + setMasterFields("kommnr;lfdnr"): the
// detail shows the rows whose leading index fields equal the master's named
// fields of its current row, and a new detail row gets those values. Changing
// the source, master fields, index, range or filter of an open table re-links
// it at once (the live switch); close(), change, open() is the other way. The
// pending row is posted before anything changes: when that post is refused,
// or the rows cannot be read under the new settings, the table keeps its old
// settings and rows.
//
// Writing: a row posted with the AutoInc column NULL or 0 gets the next number
// (the column is left out of the INSERT and the number read back); rows with
// explicit numbers move the PostgreSQL sequence past them. UPDATE and DELETE
// find the row by the key values it had when it was read. The running number
// of a stored row never changes: an update that would change it is refused
// (an internal error, nothing written).
#include "platform/data/dataset.h"
#include "platform/data/tabledef.h"

namespace data {

class TableDataSet : public DataSet {
    Q_OBJECT
public:
    explicit TableDataSet(QObject* parent = nullptr);

    void setTableDef(const TableDef& def);  // while closed
    const TableDef& tableDef() const { return m_def; }
    const QString& tableName() const { return m_def.name; }

    void setIndexName(const QString& name);  // "" = key order
    const QString& indexName() const { return m_sel.indexName; }
    void setIndexFieldNames(const QString& names);  // "a;b" instead of a named index
    QStringList indexFields() const;  // the fields giving the order now

    void setMasterFields(const QString& names);  // "kommnr;lfdnr"
    QString masterFields() const { return m_sel.masterFields.join(QLatin1Char(';')); }
    // Sets source, index and master fields in one step (one re-link when open).
    void setMasterLink(DataSource* source, const QString& indexName, const QString& masterFields);

    // Rows whose leading index fields lie between start and end (inclusive).
    void setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();

    // A predicate of program text with "?" for the values, which are bound
    // ("blattnr = ? AND uebergeben = ?"); never paste outside input into it.
    void setFilter(const QString& predicate, const QVariantList& values = {});
    const QString& filter() const { return m_sel.filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_sel.filtered; }

    // Moves to the first row whose leading index fields equal the values.
    bool findKey(const QVariantList& values);
    // Moves to the first row whose leading index fields are >= the values
    // (the last row when none is).
    void findNearest(const QVariantList& values);

    // While on, the data set reads no rows at all (it stays open and may
    // take new ones): for detail tables while no master row is chosen.
    void setLoadNothing(bool on);
    bool loadsNothing() const { return m_sel.loadNothing; }

    bool canModify() const override { return !m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

protected:
    void prepareOpen() override;
    QList<Row> loadRows() override;
    bool loadRow(const Row& row, std::optional<Row>* stored) override;
    void writeInsert(Row& row) override;
    void writeUpdate(const Row& original, Row& row, const QBitArray& changed) override;
    void writeDelete(const Row& original) override;
    QList<int> sortSlots() const override { return m_sortSlots; }
    QList<int> keySlots() const override { return m_keySlots; }
    void applyMasterValues(Row& row) override;
    QVariantList currentLinkValues() const override;

private:
    // Changes what chooses the rows: on an open table the pending row is
    // posted first and the rows are read under the new settings (`newOrder`:
    // index or master source changed, the statement is prepared anew); when
    // either fails, the old settings stay with their rows.
    void reselect(const std::function<void()>& change, bool newOrder);
    QList<Row> loadRowsSqlite(const QString& sql, const QVariantList& values);
    // A row of this data set's columns from the values of a result row.
    Row rowOf(QVector<QVariant>&& raw) const;
    QList<Row> loadRowsPostgres(const QString& numberedSql, const QVariantList& values);
    bool filterActive() const { return m_sel.filtered && !m_sel.filter.trimmed().isEmpty(); }
    struct Column {
        QString name;
        FieldType type;
        int slot;
    };
    QString colExpr(const QString& column, FieldType type) const;
    int slotOfColumn(const QString& column);  // declared field or hidden slot
    QVariant toSlotType(int slot, const QVariant& v) const;
    int searchKey(const QVariantList& values, bool* exact);
    void keyWhere(const Row& original, QString* sql, QVariantList* values) const;
    // Runs an UPDATE or DELETE aimed at one stored row; no row hit is an error.
    void execOnRow(const QString& sql, const QVariantList& values);
    void afterWriteExplicitNumber(const QVariant& value);

    TableDef m_def;
    // What chooses the rows (with the master source), kept whole so that a
    // change that fails can be put back.
    struct Selection {
        QString indexName;
        QStringList indexFieldNames;  // explicit list, wins over indexName
        QStringList masterFields;
        QVariantList rangeStart, rangeEnd;
        QString filter;
        QVariantList filterValues;
        bool filtered = false;
        bool loadNothing = false;
    } m_sel;
    bool m_readOnly = false;
    // prepared at open
    QList<Column> m_columns;     // selected, in select order
    QList<int> m_sortSlots;
    QList<int> m_keySlots;
    QStringList m_keyColumns;
    QList<int> m_indexSlots;
    QString m_autoColumn;
    int m_autoSlot = -1;
    QString m_selectSql;
};

// Moves a PostgreSQL identity sequence past the largest number in the column
// (after rows were written with explicit numbers); nothing on SQLite.
void syncAutoIncSequence(Connection& connection, const QString& table, const QString& column);

// Identifiers are created unquoted; a name that is not a plain identifier is
// refused with DbError.
QString checkedIdentifier(const QString& name);

}  // namespace data
