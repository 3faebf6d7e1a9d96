/*
 * Loads and writes the rows of one table described by a TableDef for the DataSet base, on SQLite
 * or PostgreSQL. Selection settings (index, master link, range, filter, load-nothing) change
 * through reselect, which keeps the old settings so it can go back to them. prepareOpen must run
 * before any load: it maps data fields and hidden key or index columns to row slots and fixes the
 * key, the sort order and the base SELECT. loadRows adds link, range and filter terms and uses the
 * engine's own interface where it can. Writes address a stored row by its key, and searchKey
 * relies on the loaded rows being sorted by the index slots.
 */
#include "platform/data/tabledataset.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlError>

#include <memory>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "platform/data/engine.h"
#include "platform/data/sqllexer.h"

namespace data {
namespace {

// Field::fromEngine for a value read from a result row, without copying the
// values that come in the field's own type already (every row of a load
// passes here).
void takeEngineValue(QVariant& slot, FieldType type, QVariant&& raw) {
    // A null or invalid value leaves the slot untouched; in a fresh row from rowOf that slot is an
    // empty QVariant.
    if (raw.isNull() || !raw.isValid()) return;
    const int id = raw.typeId();
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (id == QMetaType::Int) {
            slot = std::move(raw);
            return;
        }
        if (id == QMetaType::LongLong) {
            // A 64-bit value is read straight from the variant's storage and passed to
            // wholeNumber. Any other type goes on to Field::fromEngine below.
            slot = wholeNumber(*static_cast<const qlonglong*>(raw.constData()));
            return;
        }
        break;
    case FieldType::Float:
        if (id == QMetaType::Double) {
            slot = std::move(raw);
            return;
        }
        break;
    case FieldType::String:
    case FieldType::Memo:
        // A null QString is not moved, so Field::fromEngine decides what it becomes.
        if (id == QMetaType::QString && !static_cast<const QString*>(raw.constData())->isNull()) {
            slot = std::move(raw);
            return;
        }
        break;
    default:
        break;
    }
    slot = Field::fromEngine(type, raw);
}

}  // namespace

// Only ASCII letters, digits and underscores pass, with no digit first. 'LOS' and 'stp_add_los'
// pass; '1los' and 'los x' throw DbError. The name comes back unchanged, so it can be spliced into
// SQL text.
QString checkedIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch()) throw DbError(QStringLiteral("Ungültiger Name: '%1'").arg(name));
    return name;
}

// Runs only on PostgreSQL. It sets the column's serial sequence to one more than the larger of the
// table's maximum and the sequence's last value, with is_called false so the next nextval returns
// exactly that. With max 41 and last value 37, the next generated number is 42. Both names are
// checked, spliced into the text and also bound as the pg_get_serial_sequence arguments.
void syncAutoIncSequence(Connection& connection, const QString& table, const QString& column) {
    if (connection.engine() != Engine::PostgreSQL) return;
    const QString t = checkedIdentifier(table);
    const QString c = checkedIdentifier(column).toLower();
    connection.exec(QStringLiteral("SELECT setval(a.s, GREATEST(COALESCE(b.m, 0), "
                                   "COALESCE(pg_sequence_last_value(a.s::regclass), 0)) + 1, false) "
                                   "FROM (SELECT pg_get_serial_sequence(?, ?) AS s) a, "
                                   "(SELECT max(%2) AS m FROM %1) b")
                        .arg(t, c),
                    {t, c});
}

TableDataSet::TableDataSet(QObject* parent) : DataSet(parent) {}

// Allowed only while inactive. It replaces every field with one data field per column. The default
// index is taken only when neither an index name nor index fields have been set.
void TableDataSet::setTableDef(const TableDef& def) {
    checkInactive("setTableDef");
    m_def = def;
    removeAllFields();
    for (const ColumnDef& c : def.columns) addDataField(c.name, c.type, c.size, c.required);
    if (m_sel.indexName.isEmpty() && m_sel.indexFieldNames.isEmpty()) m_sel.indexName = def.defaultIndex;
}

// When inactive the change is simply applied. When active, the pending row is posted first and the
// selection and master are saved. The change then runs with m_inLinkChange set, and an order
// change rebuilds the slots through prepareOpen. If any step throws, zurueck restores the saved
// state and the exception goes on; otherwise relinkNow receives zurueck as the way back.
void TableDataSet::reselect(const std::function<void()>& change, bool newOrder) {
    if (!isActive()) {
        change();
        return;
    }
    // The pending row is posted under the old settings; refused, nothing
    // has changed.
    checkBrowseMode();
    const Selection old = m_sel;
    const QPointer<DataSource> oldMaster = masterSource();
    const auto vorbereiten = [&] {
        if (!newOrder) return;
        resetHiddenSlots();
        prepareOpen();
    };
    // The old settings with the rows they gave, which are still loaded.
    const auto zurueck = [&] {
        m_sel = old;
        {
            // The rollback guard resets m_inLinkChange when the block ends, also when
            // setMasterSource throws.
            const QScopedValueRollback<bool> guard(m_inLinkChange, true);
            setMasterSource(oldMaster);
        }
        vorbereiten();
    };
    try {
        {
            const QScopedValueRollback<bool> guard(m_inLinkChange, true);
            change();
        }
        vorbereiten();
    } catch (...) {
        zurueck();
        throw;
    }
    relinkNow(zurueck);
}

void TableDataSet::setIndexName(const QString& name) {
    // The index in use already: a pending row is posted, nothing read again.
    if (name == m_sel.indexName && m_sel.indexFieldNames.isEmpty()) {
        if (isActive()) checkBrowseMode();
        return;
    }
    // Changing the index rebuilds the slots and the sort order, so newOrder is true and
    // prepareOpen runs.
    reselect(
        [&] {
            m_sel.indexName = name;
            m_sel.indexFieldNames.clear();
        },
        true);
}

// Names are separated by ';', trimmed, and empty parts are skipped: 'kommnr; pos;' gives [kommnr,
// pos]. These fields take precedence over an index name in indexFields().
void TableDataSet::setIndexFieldNames(const QString& names) {
    QStringList fields;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) fields << n.trimmed();
    reselect([&] { m_sel.indexFieldNames = fields; }, true);
}

// Explicit fields take precedence over the index name. With neither set, the list is empty, and
// rows are then sorted by the key slots alone. An unknown index name throws.
QStringList TableDataSet::indexFields() const {
    if (!m_sel.indexFieldNames.isEmpty()) return m_sel.indexFieldNames;
    if (m_sel.indexName.isEmpty()) return {};
    const IndexDef* ix = m_def.index(m_sel.indexName);
    if (!ix) throw DbError(QStringLiteral("Index '%1' nicht gefunden.").arg(m_sel.indexName));
    return ix->fields;
}

void TableDataSet::setMasterFields(const QString& names) {
    QStringList fields;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) fields << n.trimmed();
    // While active, the link is checked against the current index slots, because newOrder is false
    // and prepareOpen will not check it again.
    if (isActive() && fields.size() > m_indexSlots.size())
        throw DbError(QStringLiteral("Der Index hat weniger Felder als die Verknüpfung mit dem Master."));
    reselect([&] { m_sel.masterFields = fields; }, false);
}

// Master, index and link fields change inside one reselect. prepareOpen checks the new link
// against the new index, and all three settings go back together if it fails.
void TableDataSet::setMasterLink(DataSource* source, const QString& indexName, const QString& masterFields) {
    QStringList fields;
    for (const QString& n : masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) fields << n.trimmed();
    reselect(
        [&] {
            setMasterSource(source);
            m_sel.indexName = indexName;
            m_sel.indexFieldNames.clear();
            m_sel.masterFields = fields;
        },
        true);
}

// Each bound is compared inclusively with the leading index fields. loadRows cuts a bound longer
// than the index to the index's length, and an empty bound adds no term.
void TableDataSet::setRange(const QVariantList& start, const QVariantList& end) {
    reselect(
        [&] {
            m_sel.rangeStart = start;
            m_sel.rangeEnd = end;
        },
        false);
}

void TableDataSet::cancelRange() {
    reselect(
        [&] {
            m_sel.rangeStart.clear();
            m_sel.rangeEnd.clear();
        },
        false);
}

void TableDataSet::setFilter(const QString& predicate, const QVariantList& values) {
    const auto change = [&] {
        m_sel.filter = predicate;
        m_sel.filterValues = values;
    };
    // Not filtered: the text waits, nothing is read.
    if (!m_sel.filtered) change();
    else reselect(change, false);
}

// Setting the flag it already has does nothing, so no reload happens.
void TableDataSet::setFiltered(bool on) {
    if (m_sel.filtered == on) return;
    reselect([&] { m_sel.filtered = on; }, false);
}

// On PostgreSQL, text columns are compared and sorted with the C collation, so range terms and
// ORDER BY do not depend on the database's locale.
QString TableDataSet::colExpr(const QString& column, FieldType type) const {
    if (connection()->engine() == Engine::PostgreSQL && (type == FieldType::String || type == FieldType::Memo))
        return column + QStringLiteral(" COLLATE \"C\"");
    return column;
}

// Finds a column's row slot in this order: a data field's index, then a hidden column added
// earlier, then a new hidden slot for a table column without a field, such as a key column the
// user did not add. A name not in the table throws DbError.
int TableDataSet::slotOfColumn(const QString& column) {
    if (Field* f = findField(column); f && f->kind() == FieldKind::Data) return f->index();
    for (const Column& c : std::as_const(m_columns))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c.slot;
    const ColumnDef* cd = m_def.column(column);
    if (!cd) throw DbError(QStringLiteral("Feld '%1' nicht gefunden.").arg(column));
    const int slot = addHiddenSlot();
    m_columns << Column{checkedIdentifier(cd->name), cd->type, slot};
    return slot;
}

// Every data field must name a column of the table. The key is the first AutoInc column, else the
// fields of the first unique index. With neither the key stays empty: loadRow then declines and
// keyWhere refuses. The sort slots are the index slots followed by any key slots not already among
// them, so rows with equal index values are ordered by key.
void TableDataSet::prepareOpen() {
    if (m_def.name.isEmpty()) throw DbError(QStringLiteral("Keine Tabelle angegeben."));
    checkedIdentifier(m_def.name);
    m_columns.clear();
    for (Field* f : fields()) {
        if (f->kind() != FieldKind::Data) continue;
        const ColumnDef* cd = m_def.column(f->fieldName());
        if (!cd)
            throw DbError(QStringLiteral("Feld '%1' nicht in Tabelle '%2'.").arg(f->fieldName(), m_def.name));
        m_columns << Column{checkedIdentifier(cd->name), f->dataType(), f->index()};
    }
    // The key: the AutoInc column, else the first unique index.
    m_keyColumns.clear();
    m_autoColumn.clear();
    for (const ColumnDef& c : m_def.columns)
        if (c.type == FieldType::AutoInc) {
            m_autoColumn = c.name;
            m_keyColumns << c.name;
            break;
        }
    if (m_keyColumns.isEmpty())
        for (const IndexDef& ix : m_def.indexes)
            if (ix.unique) {
                m_keyColumns = ix.fields;
                break;
            }
    m_keySlots.clear();
    for (const QString& k : std::as_const(m_keyColumns)) m_keySlots << slotOfColumn(k);
    m_autoSlot = m_autoColumn.isEmpty() ? -1 : slotOfColumn(m_autoColumn);
    m_indexSlots.clear();
    const QStringList ixFields = indexFields();
    for (const QString& n : ixFields) m_indexSlots << slotOfColumn(n);
    if (m_sel.masterFields.size() > ixFields.size())
        throw DbError(QStringLiteral("Der Index hat weniger Felder als die Verknüpfung mit dem Master."));
    m_sortSlots = m_indexSlots;
    for (int s : std::as_const(m_keySlots))
        if (!m_sortSlots.contains(s)) m_sortSlots << s;

    QStringList cols;
    for (const Column& c : std::as_const(m_columns)) cols << c.name;
    // The selected columns follow m_columns, including hidden columns appended by slotOfColumn
    // above, and rowOf relies on this order to place values.
    m_selectSql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_def.name;
}

// Gives one value per master field. When the source has no data set, each value is null.
QVariantList TableDataSet::currentLinkValues() const {
    QVariantList out;
    if (!masterSource() || m_sel.masterFields.isEmpty()) return out;
    DataSet* m = masterDataSet();
    for (const QString& name : m_sel.masterFields) out << (m ? m->fieldByName(name).value() : QVariant());
    return out;
}

// Slots below fieldCount belong to fields and use the field's conversion. Hidden slots use their
// column's type. An unknown slot keeps the value as given.
QVariant TableDataSet::toSlotType(int slot, const QVariant& v) const {
    if (slot < fieldCount()) return field(slot).convert(v);
    for (const Column& c : m_columns)
        if (c.slot == slot) return Field::fromEngine(c.type, v);
    return v;
}

// Puts the master values into the leading index slots of a new row. Values beyond the number of
// index slots are ignored.
void TableDataSet::applyMasterValues(Row& row) {
    const QVariantList vals = currentLinkValues();
    for (int i = 0; i < vals.size() && i < m_indexSlots.size(); ++i)
        row[m_indexSlots.at(i)] = toSlotType(m_indexSlots.at(i), vals.at(i));
}

void TableDataSet::setLoadNothing(bool on) {
    if (m_sel.loadNothing == on) return;
    reselect([&] { m_sel.loadNothing = on; }, false);
}

// Adds WHERE terms and bound values in the same order: link equalities, the lower bound, the upper
// bound, then the filter with its own values. On SQLite, index (kommnr, pos) with rangeStart [5,
// 2] adds (kommnr, pos) >= (?, ?) with values 5 and 2. With loadNothing set, no query runs and the
// result is empty.
QList<DataSet::Row> TableDataSet::loadRows() {
    if (m_sel.loadNothing) return {};
    QStringList where;
    QVariantList values;
    const QVariantList link = linkValues();
    const QStringList ixFields = indexFields();
    const auto typeOf = [this](int slot) {
        for (const Column& c : std::as_const(m_columns))
            if (c.slot == slot) return c.type;
        return FieldType::String;
    };
    const auto nameOf = [this](int slot) {
        for (const Column& c : std::as_const(m_columns))
            if (c.slot == slot) return c.name;
        return QString();
    };
    for (int i = 0; i < link.size(); ++i) {
        where << nameOf(m_indexSlots.at(i)) + QStringLiteral(" = ?");
        values << toSlotType(m_indexSlots.at(i), link.at(i));
    }
    const auto rangeTerm = [&](const QVariantList& bound, const char* op) {
        const int n = int(std::min(bound.size(), m_indexSlots.size()));
        if (n == 0) return;
        QStringList lhs, rhs;
        for (int i = 0; i < n; ++i) {
            const int s = m_indexSlots.at(i);
            lhs << colExpr(nameOf(s), typeOf(s));
            rhs << QStringLiteral("?");
            values << toSlotType(s, bound.at(i));
        }
        // A single bound field gives col >= ?. Several fields give a row-value comparison, which
        // orders field by field from the left.
        if (n == 1) where << lhs.first() + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?");
        else
            where << QStringLiteral("(") + lhs.join(QStringLiteral(", ")) + QStringLiteral(") ") + QLatin1String(op) +
                         QStringLiteral(" (") + rhs.join(QStringLiteral(", ")) + QStringLiteral(")");
    };
    rangeTerm(m_sel.rangeStart, ">=");
    rangeTerm(m_sel.rangeEnd, "<=");
    if (filterActive()) {
        where << QStringLiteral("(") + m_sel.filter + QStringLiteral(")");
        values << m_sel.filterValues;
    }
    QString sql = m_selectSql;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_sortSlots.isEmpty()) {
        QStringList order;
        const bool pg = connection()->engine() == Engine::PostgreSQL;
        for (int s : std::as_const(m_sortSlots))
            order << colExpr(nameOf(s), typeOf(s)) + (pg ? QStringLiteral(" ASC NULLS FIRST") : QString());
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    Q_UNUSED(ixFields);

    // SQLite always reads through its C interface. With a filter active, the text includes the
    // caller's predicate, so PostgreSQL reads it through the cached Qt statement instead of libpq
    // with renumbered placeholders.
    if (connection()->engine() == Engine::SQLite) return loadRowsSqlite(sql, values);
    if (!filterActive()) {
        // The statement is this data set's own: its "?" are its values.
        return loadRowsPostgres(sql::numberedPlaceholders(sql), values);
    }
    QSqlQuery& q = cachedStatement(sql);
    bindValues(q, values);
    if (!q.exec()) connection()->fail(q.lastError(), sql);
    QList<Row> rows;
    driverRows(q, [&](QVector<QVariant>&& raw) { rows << rowOf(std::move(raw)); });
    q.finish();
    return rows;
}

// raw holds the values in m_columns order, and each one is moved into its column's slot. Slots
// without a column stay empty.
DataSet::Row TableDataSet::rowOf(QVector<QVariant>&& raw) const {
    Row r(rowSize());
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const Column& c = m_columns.at(i);
        takeEngineValue(r[c.slot], c.type, std::move(raw[i]));
    }
    return r;
}

// Every row of a load through the engine's own interface: the Qt drivers
// copy each value twice on its way, and the server's driver fetches a
// forward-only result row by row, each in a reply of its own (the project
// list is read whenever the search opens, and grows with the firm). The
// values arrive as the drivers give them.
QList<DataSet::Row> TableDataSet::loadRowsPostgres(const QString& numberedSql, const QVariantList& values) {
    // The result's column count must equal m_columns, because rowOf places values by column
    // position.
    const PostgresResult res = postgresExec(*connection(), numberedSql, values);
    if (PQnfields(res.get()) != int(m_columns.size()))
        throw DbError(QStringLiteral("Die Tabelle liefert andere Spalten als erwartet."));
    QList<Row> rows;
    rows.reserve(PQntuples(res.get()));
    postgresRows(res.get(), [&](QVector<QVariant>&& raw) { rows << rowOf(std::move(raw)); });
    return rows;
}

// SQLite's values: whole numbers, floating point, text, bytes or NULL.
QList<DataSet::Row> TableDataSet::loadRowsSqlite(const QString& sql, const QVariantList& values) {
    // fehler reports the engine's message and code through fail. Once st exists, it finalises the
    // statement on every way out. Parameters are bound from 1, and reading must end with
    // SQLITE_DONE.
    sqlite3* h = driverHandle<sqlite3>(connection()->database(), "sqlite3*");
    const auto fehler = [&](int rc) {
        const QString text = sqliteMessage(h);
        connection()->fail(QSqlError(text, text, QSqlError::StatementError, QString::number(rc)), sql);
    };
    sqlite3_stmt* roh = nullptr;
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &roh, nullptr); rc != SQLITE_OK) fehler(rc);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(roh, &sqlite3_finalize);
    for (int i = 0; i < values.size(); ++i)
        if (const int rc = sqliteBind(roh, i + 1, values.at(i)); rc != SQLITE_OK) fehler(rc);
    QList<Row> rows;
    if (const int rc = sqliteRows(roh, [&](QVector<QVariant>&& raw) { rows << rowOf(std::move(raw)); }); rc != SQLITE_DONE)
        fehler(rc);
    return rows;
}

// Reads one row again by its key and answers false when it cannot: no key, or a range or filter is
// set. Otherwise it answers true. stored receives the row only if it still exists and its leading
// index values still equal the master link.
bool TableDataSet::loadRow(const Row& row, std::optional<Row>* stored) {
    // A range or a filter is checked by the engine only: the whole is read.
    if (m_keySlots.isEmpty() || !m_sel.rangeStart.isEmpty() || !m_sel.rangeEnd.isEmpty() || filterActive())
        return false;
    QString sql = m_selectSql;
    QVariantList values;
    keyWhere(row, &sql, &values);
    QSqlQuery& q = cachedStatement(sql);
    bindValues(q, values);
    if (!q.exec()) connection()->fail(q.lastError(), sql);
    stored->reset();
    std::optional<Row> gelesen;
    driverRows(q, [&](QVector<QVariant>&& raw) { gelesen = rowOf(std::move(raw)); });
    if (gelesen) {
        Row& r = *gelesen;
        // A row that left the master's range is no longer one of these.
        const QVariantList link = linkValues();
        bool belongs = true;
        for (int i = 0; belongs && i < link.size(); ++i)
            belongs = compareValues(r.at(m_indexSlots.at(i)), toSlotType(m_indexSlots.at(i), link.at(i))) == 0;
        if (belongs) *stored = std::move(r);
    }
    q.finish();
    return true;
}

// On PostgreSQL, an explicitly given positive number moves the sequence past it, so later
// generated numbers do not repeat it.
void TableDataSet::afterWriteExplicitNumber(const QVariant& value) {
    if (connection()->engine() == Engine::PostgreSQL && !value.isNull() && value.toLongLong() > 0)
        syncAutoIncSequence(*connection(), m_def.name, m_autoColumn);
}

// The AutoInc column is left out when its value is null or 0, so the engine generates the number.
// PostgreSQL returns it through RETURNING and SQLite through lastInsertId, and it is written back
// into the row. A row with no columns to write uses DEFAULT VALUES.
void TableDataSet::writeInsert(Row& row) {
    QStringList cols, marks;
    QVariantList values;
    bool autoOmitted = false;
    for (const Column& c : std::as_const(m_columns)) {
        const QVariant& v = row.at(c.slot);
        if (c.slot == m_autoSlot && (v.isNull() || v.toLongLong() == 0)) {
            autoOmitted = true;
            continue;
        }
        cols << c.name;
        marks << QStringLiteral("?");
        values << v;
    }
    const bool pg = connection()->engine() == Engine::PostgreSQL;
    QString sql = cols.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_def.name)
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(m_def.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (autoOmitted && pg) sql += QStringLiteral(" RETURNING ") + m_autoColumn;
    QSqlQuery& q = cachedStatement(sql);
    bindValues(q, values);
    if (!q.exec()) connection()->fail(q.lastError(), sql);
    if (autoOmitted) {
        QVariant id;
        if (pg) {
            if (q.next()) id = q.value(0);
        } else {
            id = q.lastInsertId();
        }
        q.finish();
        if (id.isNull()) throw DbError(QStringLiteral("Die laufende Nummer des neuen Datensatzes fehlt."));
        row[m_autoSlot] = wholeNumber(id.toLongLong());
    } else {
        q.finish();
        if (m_autoSlot >= 0) afterWriteExplicitNumber(row.at(m_autoSlot));
    }
}

// Builds an AND of key terms from the row as it was loaded. A null key value becomes IS NULL,
// since = ? would match nothing. Key (kommnr, pos) with values (7, null) gives WHERE kommnr = ?
// AND pos IS NULL, with 7 as the only bound value.
void TableDataSet::keyWhere(const Row& original, QString* sql, QVariantList* values) const {
    if (m_keySlots.isEmpty())
        throw DbError(QStringLiteral("Tabelle '%1' hat keinen eindeutigen Schlüssel.").arg(m_def.name));
    QStringList terms;
    for (int i = 0; i < m_keySlots.size(); ++i) {
        const QVariant& v = original.at(m_keySlots.at(i));
        const QString col = m_keyColumns.at(i).toLower();
        if (v.isNull()) {
            terms << col + QStringLiteral(" IS NULL");
        } else {
            terms << col + QStringLiteral(" = ?");
            *values << v;
        }
    }
    *sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void TableDataSet::execOnRow(const QString& sql, const QVariantList& values) {
    QSqlQuery& q = cachedStatement(sql);
    bindValues(q, values);
    if (!q.exec()) connection()->fail(q.lastError(), sql);
    const int n = q.numRowsAffected();
    q.finish();
    // No affected row means nothing matched the key, and this is reported as a row deleted in the
    // meantime.
    if (n == 0) throw DbError(QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen gelöscht."));
}

// Writes only the columns whose bit is set in changed, taking the values from row. When nothing is
// set, no statement runs. A running number set to its own value is skipped without error.
void TableDataSet::writeUpdate(const Row& original, Row& row, const QBitArray& changed) {
    QStringList sets;
    QVariantList values;
    for (const Column& c : std::as_const(m_columns)) {
        if (c.slot >= changed.size() || !changed.testBit(c.slot)) continue;
        if (c.slot == m_autoSlot) {
            // A stored row keeps its running number: rows of other tables,
            // the replication and the ERP refer to it. Whatever asked for
            // another one made a mistake; the row is not written.
            if (compareValues(row.at(c.slot), original.at(c.slot)) == 0) continue;
            throw DbError(QStringLiteral("Interner Fehler: Die laufende Nummer (%1) des gespeicherten Datensatzes %2 "
                                         "in der Tabelle %3 sollte auf %4 geändert werden. Die laufende Nummer eines "
                                         "gespeicherten Datensatzes ändert sich nie; der Datensatz wurde nicht "
                                         "gespeichert.")
                              .arg(c.name, original.at(c.slot).toString(), m_def.name.toUpper(),
                                   row.at(c.slot).isNull() ? QStringLiteral("leer") : row.at(c.slot).toString()));
        }
        sets << c.name + QStringLiteral(" = ?");
        values << row.at(c.slot);
    }
    if (sets.isEmpty()) return;
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(m_def.name, sets.join(QStringLiteral(", ")));
    keyWhere(original, &sql, &values);
    execOnRow(sql, values);
}

void TableDataSet::writeDelete(const Row& original) {
    QString sql = QStringLiteral("DELETE FROM %1").arg(m_def.name);
    QVariantList values;
    keyWhere(original, &sql, &values);
    execOnRow(sql, values);
}

// Binary search for the first loaded row that is not less than the given leading index values;
// exact tells whether that row equals them. Rows with kommnr 3, 5, 5, 8 give: [5] returns 1,
// exact; [6] returns 3, not exact; [9] returns 4, the row count.
int TableDataSet::searchKey(const QVariantList& values, bool* exact) {
    if (values.size() > m_indexSlots.size() || values.isEmpty())
        throw DbError(QStringLiteral("Zu viele oder keine Schlüsselwerte für den Index."));
    QVariantList want;
    for (int i = 0; i < values.size(); ++i) want << toSlotType(m_indexSlots.at(i), values.at(i));
    const auto cmp = [&](int row) {
        for (int i = 0; i < want.size(); ++i) {
            const int c = compareValues(m_rows.at(row).at(m_indexSlots.at(i)), want.at(i));
            if (c != 0) return c;
        }
        return 0;
    };
    int lo = 0, hi = int(m_rows.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (cmp(mid) < 0) lo = mid + 1;
        else hi = mid;
    }
    *exact = lo < m_rows.size() && cmp(lo) == 0;
    return lo;
}

// Moves only on an exact match. Otherwise the current row stays and false is returned.
bool TableDataSet::findKey(const QVariantList& values) {
    checkActive();
    checkBrowseMode();
    bool exact = false;
    const int r = searchKey(values, &exact);
    if (!exact) return false;
    gotoRow(r);
    return true;
}

void TableDataSet::findNearest(const QVariantList& values) {
    checkActive();
    checkBrowseMode();
    if (m_rows.isEmpty()) return;
    bool exact = false;
    int r = searchKey(values, &exact);
    // A position past the end moves to the last row. An empty set leaves the position as it was.
    if (r >= m_rows.size()) r = int(m_rows.size()) - 1;
    gotoRow(r);
}

}  // namespace data
