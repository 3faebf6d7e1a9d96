/*
 * Keeps the rows of a query in memory as a data set with a current row, an edit buffer and a state
 * (inactive, browse, edit, insert), and links data sets as master and details through DataSource
 * objects. Loading, posting and deleting go through loadRows, writeInsert, writeUpdate and
 * writeDelete, while calcRow fills calculated and lookup fields of each row after it is loaded or
 * changed. A change of position or content on a master is told to every data source of it, and
 * their details reload when their link values differ. Before a master moves or changes,
 * checkBrowseMode posts or cancels pending rows of itself and its details. Hooks run after the
 * signals, and detail failures are rethrown only after the hook has run.
 */
#include "platform/data/dataset.h"

#include <optional>

#include <QSqlError>
#include <algorithm>
#include <climits>
#include <cmath>

namespace data {
namespace {

// One shared null value, so activeValue() can return a reference even when there is no row or
// slot.
const QVariant& nullValue() {
    static const QVariant v;
    return v;
}

// Lists of different length never match; otherwise each pair is compared with sameValue, in order.
bool sameList(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameValue(a.at(i), b.at(i))) return false;
    return true;
}

// Splits "a; b;;c" into "a", "b", "c": empty parts are dropped and each name is trimmed.
QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << n.trimmed();
    return out;
}

// Restores a pointer member when left (also by an exception).
template <typename T>
struct Restore {
    // Sets the member to the new value on construction and puts the old one back on destruction;
    // also used for bool members.
    T& ref;
    T old;
    Restore(T& r, T v) : ref(r), old(r) { ref = v; }
    ~Restore() { ref = old; }
};

}  // namespace

// Gives a hash text that makes numeric keys of different types equal: Int 5, LongLong 5 and Double
// 5.0 all give "n5", while the string "5" gives "s5". A null key gives an empty text.
QString keyText(const QVariant& v) {
    if (v.isNull()) return QString();
    // Whole numbers (the running numbers of every lookup) give the same text
    // as below without the costly shortest-form conversion of a double.
    constexpr double kGanz = 1e15;
    // The numeric branches start with "n" and all others with "s", so a number and a text with the
    // same digits never share a key.
    switch (v.typeId()) {
    case QMetaType::Int:
        return QStringLiteral("n") + QString::number(*static_cast<const int*>(v.constData()));
    case QMetaType::LongLong: {
        const qlonglong n = *static_cast<const qlonglong*>(v.constData());
        // Values inside ±1e15 are exact as integers; outside, the double form is used, as for a
        // Double of the same size.
        if (n > -kGanz && n < kGanz) return QStringLiteral("n") + QString::number(n);
        return QStringLiteral("n") + QString::number(double(n), 'g', 17);
    }
    case QMetaType::Double: {
        const double d = *static_cast<const double*>(v.constData());
        // -0.0 is kept out of the integer branch, so it gives "n-0" rather than "n0".
        if (d > -kGanz && d < kGanz && d == std::floor(d) && !(d == 0 && std::signbit(d)))
            return QStringLiteral("n") + QString::number(qlonglong(d));
        return QStringLiteral("n") + QString::number(d, 'g', 17);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Bool true gives "n1", the same text as the number 1.
        return QStringLiteral("n") + QString::number(v.toDouble(), 'g', 17);
    default:
        return QStringLiteral("s") + v.toString();
    }
}

namespace {

// A key that keyText() writes as a whole number: the same number, else nothing.
std::optional<qlonglong> wholeKey(const QVariant& v) {
    // The same ±1e15 bound as keyText, so a key is whole here exactly when keyText writes it in
    // integer form.
    constexpr double kGanz = 1e15;
    if (v.isNull()) return std::nullopt;
    switch (v.typeId()) {
    // Int needs no range check: every int lies inside the bound.
    case QMetaType::Int: return *static_cast<const int*>(v.constData());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Example: Double 7.0 gives 7, Double 7.5 and -0.0 give nothing, so they fall back to the
        // text map.
        if (d > -kGanz && d < kGanz && d == std::floor(d) && !(d == 0 && std::signbit(d))) return qlonglong(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

}  // namespace

// Whole numbers are looked up in the integer map and everything else by keyText, matching how
// insert() stores them; a null key is never found.
const QVariant* DataSet::LookupCache::find(const QVariant& key) const {
    if (key.isNull()) return nullptr;
    if (const auto n = wholeKey(key)) {
        const auto it = numbers.constFind(*n);
        return it == numbers.constEnd() ? nullptr : &it.value();
    }
    const auto it = texts.constFind(keyText(key));
    return it == texts.constEnd() ? nullptr : &it.value();
}

// Null keys are not stored. An insert overwrites an existing entry, so keeping the first row is up
// to the caller (rebuildLookup checks find() first).
void DataSet::LookupCache::insert(const QVariant& key, const QVariant& result) {
    if (key.isNull()) return;
    if (const auto n = wholeKey(key)) numbers.insert(*n, result);  // callers keep the first
    else texts.insert(keyText(key), result);
}

// ---------------------------------------------------------------------------

DataSet::DataSet(QObject* parent) : QObject(parent) {}

// Unhooks this data set from both sides of the master/detail links so neither the master source
// nor its own sources keep a pointer to it.
DataSet::~DataSet() {
    m_statements.clear();
    if (m_masterSource) m_masterSource->m_details.removeAll(this);
    for (const auto& src : std::as_const(m_sources))
        if (src) src->m_dataSet = nullptr;
}

// Statements prepared on the old connection are dropped; only allowed while inactive.
void DataSet::setConnection(Connection* connection) {
    checkInactive("setConnection");
    m_connection = connection;
    m_statements.clear();
}

// Throws when the data set is open, with the operation name in the message.
void DataSet::checkInactive(const char* what) const {
    if (isActive())
        throw DbError(QStringLiteral("Operation bei geöffneter Datenmenge nicht möglich (%1).").arg(QLatin1String(what)));
}

void DataSet::checkActive() const {
    if (!isActive()) throw DbError(QStringLiteral("Operation bei geschlossener Datenmenge nicht möglich."));
}

// --- Fields ----------------------------------------------------------------

Field* DataSet::findField(const QString& name) const {
    // Case-insensitive linear search; the first field with a matching name wins.
    for (Field* f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) throw DbError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    return *f;
}

// m_fields holds the order and non-owning pointers, while m_owned keeps the Field alive; the index
// is the field's slot in every row.
Field& DataSet::addDataField(const QString& name, FieldType type, int size, bool required) {
    checkInactive("addDataField");
    auto f = std::make_unique<Field>(this, name, type, size, FieldKind::Data);
    f->m_required = required;
    f->m_index = int(m_fields.size());
    m_fields << f.get();
    m_owned.push_back(std::move(f));
    return *m_fields.last();
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size) {
    checkInactive("addCalculatedField");
    // Calculated fields get no required flag; their value is set by calcRow.
    auto f = std::make_unique<Field>(this, name, type, size, FieldKind::Calculated);
    f->m_index = int(m_fields.size());
    m_fields << f.get();
    m_owned.push_back(std::move(f));
    return *m_fields.last();
}

// The key field is named here and resolved when the lookup cache is built, so it may be added
// after this field.
Field& DataSet::addLookupField(const QString& name, FieldType type, int size, const QString& keyField,
                               DataSet* lookupDataSet, const QString& lookupKeyField,
                               const QString& lookupResultField) {
    checkInactive("addLookupField");
    auto f = std::make_unique<Field>(this, name, type, size, FieldKind::Lookup);
    f->m_index = int(m_fields.size());
    f->m_keyField = keyField;
    f->m_lookupDataSet = lookupDataSet;
    f->m_lookupKeyField = lookupKeyField;
    f->m_lookupResultField = lookupResultField;
    m_fields << f.get();
    m_owned.push_back(std::move(f));
    // Each lookup source is connected only once, however many lookup fields use it.
    if (lookupDataSet) {
        bool known = false;
        for (const auto& s : std::as_const(m_lookupSources)) known = known || s == lookupDataSet;
        if (!known) {
            m_lookupSources << lookupDataSet;
            // Changes while the source is editing are ignored, so typing in the source does not
            // rebuild the caches; its post or cancel sends rowChanged or stateChanged afterwards.
            const auto changed = [this, lookupDataSet]() {
                if (!lookupDataSet->isEditing()) lookupSourceChanged();
            };
            connect(lookupDataSet, &DataSet::reset, this, changed);
            connect(lookupDataSet, &DataSet::rowRemoved, this, changed);
            connect(lookupDataSet, &DataSet::rowChanged, this, changed);
            connect(lookupDataSet, &DataSet::stateChanged, this, changed);
        }
    }
    return *m_fields.last();
}

// Fields named in the list come first in that order and take the list's spelling; repeated names
// are skipped, and fields not named are removed and deleted.
void DataSet::setFieldOrder(const QStringList& names) {
    checkInactive("setFieldOrder");
    QList<Field*> order;
    for (const QString& n : names) {
        Field* f = findField(n.trimmed());
        if (!f) throw DbError(QStringLiteral("Feld '%1' nicht gefunden.").arg(n.trimmed()));
        if (order.contains(f)) continue;
        f->m_name = n.trimmed();
        order << f;
    }
    for (int i = 0; i < order.size(); ++i) {
        order[i]->m_index = i;
        // The cached key slot is cleared because indexes have moved; rebuildLookup resolves it
        // again.
        order[i]->m_keySlot = -1;
    }
    std::vector<std::unique_ptr<Field>> kept;
    for (auto& f : m_owned)
        if (order.contains(f.get())) kept.push_back(std::move(f));
    m_owned = std::move(kept);
    m_fields = order;
}

// Deletes every field; pointers to them held elsewhere become invalid.
void DataSet::removeAllFields() {
    checkInactive("removeAllFields");
    m_fields.clear();
    m_owned.clear();
}

// --- Row access --------------------------------------------------------------

const QVariant& DataSet::activeValue(int slot) const {
    // Chooses the row to read, in this order: the row being calculated, the row being rendered by
    // textAt, the edit buffer, then the current row.
    const Row* row = nullptr;
    if (m_context) row = m_context;
    else if (m_readContext) row = m_readContext;
    else if (isEditing()) row = &m_buf;
    else if (m_cur >= 0 && m_cur < m_rows.size()) row = &m_rows.at(m_cur);
    if (!row || slot < 0 || slot >= row->size()) return nullValue();
    return row->at(slot);
}

QVariant DataSet::valueAt(int row, int fieldIndex) const {
    // Out-of-range rows or fields give an invalid QVariant; the current row being edited is read
    // from the buffer.
    if (row < 0 || row >= m_rows.size()) return {};
    const Row& r = (row == m_cur && isEditing()) ? m_buf : m_rows.at(row);
    return fieldIndex >= 0 && fieldIndex < r.size() ? r.at(fieldIndex) : QVariant();
}

QString DataSet::textAt(int row, int fieldIndex, bool display) const {
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= m_fields.size()) return {};
    const Row& r = (row == m_cur && isEditing()) ? m_buf : m_rows.at(row);
    // While textOf runs, activeValue() answers from this row, so reads of other fields refer to
    // the row being rendered.
    Restore<const Row*> guard(m_readContext, &r);
    const Field* f = m_fields.at(fieldIndex);
    return f->textOf(r.value(fieldIndex), display);
}

void DataSet::setFieldValue(Field* field, const QVariant& value) {
    const int idx = field->m_index;
    // Inside calcRow only calculated and lookup fields may be set, and they go into the row being
    // calculated, not the buffer.
    if (m_calculating) {
        if (field->kind() == FieldKind::Data)
            throw DbError(QStringLiteral("Feld '%1' kann hier nicht geändert werden.").arg(field->fieldName()));
        (*m_context)[idx] = field->convert(value);
        return;
    }
    if (!isEditing()) throw DbError(QStringLiteral("Datenmenge nicht im Bearbeitungs- oder Einfügemodus."));
    // Read-only fields can still be set while a new row is being initialized (onNewRecord).
    if (field->readOnly() && !m_initializing)
        throw DbError(QStringLiteral("Feld '%1' kann nicht geändert werden.").arg(field->fieldName()));
    const QVariant v = field->convert(value);
    m_buf[idx] = v;
    // Only data fields mark the row as modified and changed; their change recalculates the derived
    // fields of the buffer.
    if (field->kind() == FieldKind::Data) {
        m_modified = true;
        if (idx < m_changed.size()) m_changed.setBit(idx);
        calcRow(m_buf);
    }
    if (field->onChange) field->onChange(*field);
    // While a new row is initialized, no signals or detail notices are sent; insertRow sends them
    // once the row is in the list.
    if (m_initializing) return;
    if (signalsOn()) {
        Q_EMIT fieldChanged(field);
        Q_EMIT rowChanged(m_cur);
    }
    notifyDetails();
}

// --- Calculated and lookup fields ------------------------------------------

void DataSet::calcRow(Row& row) {
    // Skips all work when there is no calculated or lookup field and no onCalcFields handler.
    bool any = bool(onCalcFields);
    for (Field* f : std::as_const(m_fields)) any = any || f->kind() != FieldKind::Data;
    if (!any) return;
    // Lookup lists are built when a row first needs them, not with every
    // load: a detail that loads nothing never reads its lookup sources.
    if (m_lookupStale) {
        m_lookupStale = false;
        for (Field* f : std::as_const(m_fields))
            if (f->kind() == FieldKind::Lookup) rebuildLookup(f);
    }
    // Both are restored when the loop ends or throws, so setFieldValue writes into this row only
    // while it is being calculated.
    Restore<Row*> ctx(m_context, &row);
    Restore<bool> calc(m_calculating, true);
    for (Field* f : std::as_const(m_fields)) {
        if (f->kind() == FieldKind::Data) continue;
        // Each derived value is cleared first, so a missing key or result leaves it null rather
        // than holding an earlier value.
        row[f->m_index] = QVariant();
        if (f->kind() == FieldKind::Lookup) {
            int slot = f->m_keySlot;
            // A slot below zero means the cached key slot is unknown, so the key field is searched
            // by name; if it does not exist the lookup stays null.
            if (slot < 0) {
                const Field* key = findField(f->m_keyField);
                if (!key) continue;
                slot = key->m_index;
            }
            if (const QVariant* result = m_lookupCache[f->m_index].find(row.at(slot)))
                row[f->m_index] = f->convert(*result);
        }
    }
    // onCalcFields runs after the lookups, so it can read their values.
    if (onCalcFields) onCalcFields(*this);
}

// Rebuilds one lookup field's cache from all rows of its source; an inactive source or a missing
// key or result field leaves the cache empty, so the lookup reads null.
void DataSet::rebuildLookup(Field* f) {
    const Field* ownKey = findField(f->m_keyField);
    f->m_keySlot = ownKey ? ownKey->m_index : -1;
    LookupCache& cache = m_lookupCache[f->m_index];
    cache = LookupCache();
    DataSet* src = f->m_lookupDataSet;
    if (!src || !src->isActive()) return;
    const Field* key = src->findField(f->m_lookupKeyField);
    const Field* res = src->findField(f->m_lookupResultField);
    if (!key || !res) return;
    for (int r = 0; r < src->recordCount(); ++r) {
        // valueAt reads the source's edit buffer for its current row when it is editing.
        const QVariant k = src->valueAt(r, key->m_index);
        if (k.isNull() || cache.find(k)) continue;  // the first row wins
        cache.insert(k, src->valueAt(r, res->m_index));
    }
}

void DataSet::lookupSourceChanged() {
    // The flag is set even when inactive, so the next calcRow rebuilds every cache before using
    // it.
    m_lookupStale = true;
    if (!isActive()) return;
    // The first calcRow rebuilds the caches because of the flag; rows and buffer are then all
    // recalculated.
    for (int r = 0; r < m_rows.size(); ++r) calcRow(m_rows[r]);
    if (isEditing()) calcRow(m_buf);
    if (signalsOn()) {
        for (int r = 0; r < m_rows.size(); ++r) Q_EMIT rowChanged(r);
    }
}

// Removes the current row from the list only; nothing is written. Example: with three rows and row
// 2 removed the current row becomes 1; removing the last row leaves -1.
void DataSet::removeCurrentRow() {
    const int pos = m_cur;
    if (signalsOn()) Q_EMIT rowAboutToBeRemoved(pos);
    m_rows.removeAt(pos);
    m_cur = std::min(pos, int(m_rows.size()) - 1);
    m_eof = m_bof = m_rows.isEmpty();
    if (signalsOn()) {
        Q_EMIT rowRemoved(pos);
        Q_EMIT currentChanged(m_cur);
    }
}

// Reloads only the current row. When loadRow returns false the whole data set is reloaded instead.
void DataSet::refreshRecord() {
    checkActive();
    checkBrowseMode();
    if (m_cur < 0) return;
    std::optional<Row> stored;
    if (!loadRow(m_rows.at(m_cur), &stored)) {
        refresh();
        return;
    }
    if (beforeRefresh) beforeRefresh(*this);
    // No stored row returned means the row no longer exists and it is dropped from the list.
    if (!stored) {
        removeCurrentRow();
    } else {
        Row r = std::move(*stored);
        // What only this data set holds (lookups, hidden slots) stays.
        for (int i = 0; i < r.size() && i < m_rows.at(m_cur).size(); ++i)
            if (i >= fieldCount() || m_fields.at(i)->kind() != FieldKind::Data) r[i] = m_rows.at(m_cur).at(i);
        // Derived values are recalculated and the row may move to keep the sort order.
        calcRow(r);
        m_rows[m_cur] = std::move(r);
        reposition();
        if (signalsOn()) Q_EMIT rowChanged(m_cur);
    }
    // The afterRefresh hook runs even when a detail failed; the detail's error is thrown
    // afterwards.
    notifyDetailsThen([this] {
        if (afterRefresh) afterRefresh(*this);
    });
}

// --- Open, close, load -------------------------------------------------------

void DataSet::loadAll() {
    // The link values are recorded before loading, so masterChanged can compare them later.
    m_linkValues = currentLinkValues();
    m_linkKnown = true;
    QList<Row> rows;
    try {
        // Lookup caches are rebuilt on the first calcRow of the new rows.
        m_lookupStale = true;
        rows = loadRows();
    } catch (...) {
        // The rows shown are still the old master's: the next move of the
        // master loads them again.
        m_linkKnown = false;
        throw;
    }
    // The rows replace the old ones only after all are loaded and calculated, so a failed load
    // keeps the old rows.
    for (Row& r : rows) calcRow(r);
    m_rows = std::move(rows);
}

void DataSet::setState(DataSetState state) {
    if (m_state == state) return;
    m_state = state;
    if (signalsOn()) Q_EMIT stateChanged();
}

// Does nothing when already open; the state is set after the rows are loaded, so a failed load
// leaves it inactive.
void DataSet::open() {
    if (isActive()) return;
    if (!m_connection) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    if (beforeOpen) beforeOpen(*this);
    resetHiddenSlots();
    prepareOpen();
    loadAll();
    // One changed bit per slot, fields and hidden slots alike.
    m_changed = QBitArray(rowSize());
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_modified = false;
    m_state = DataSetState::Browse;
    if (signalsOn()) {
        Q_EMIT stateChanged();
        Q_EMIT reset();
        Q_EMIT currentChanged(m_cur);
    }
    notifyDetailsThen([this] {
        if (afterOpen) afterOpen(*this);
        // afterScroll runs only when there is a current row.
        if (!m_rows.isEmpty() && afterScroll) afterScroll(*this);
    });
}

// A pending row is posted or cancelled first; if that throws the data set stays open.
void DataSet::close() {
    if (!isActive()) return;
    checkBrowseMode();
    if (beforeClose) beforeClose(*this);
    m_rows.clear();
    m_buf.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_modified = false;
    // Cleared so the next open loads rows whatever the master's values are.
    m_linkKnown = false;
    m_statements.clear();
    m_state = DataSetState::Inactive;
    afterClose_();
    if (signalsOn()) {
        Q_EMIT stateChanged();
        Q_EMIT reset();
        Q_EMIT currentChanged(-1);
    }
    notifyDetailsThen([this] {
        if (afterClose) afterClose(*this);
    });
}

// Reloads all rows and tries to keep the position: by the bookmark's key, else by the old index
// clamped to the new count, e.g. old row 5 with three rows left gives row 2.
void DataSet::refresh() {
    checkActive();
    checkBrowseMode();
    if (beforeRefresh) beforeRefresh(*this);
    const Bookmark bm = bookmark();
    const int old = m_cur;
    loadAll();
    int r = rowOfBookmark(bm);
    if (r < 0) r = std::min(old, int(m_rows.size()) - 1);
    // Covers a data set whose current row was -1 and now has rows.
    if (r < 0 && !m_rows.isEmpty()) r = 0;
    m_cur = r;
    m_eof = m_bof = m_rows.isEmpty();
    if (signalsOn()) {
        Q_EMIT reset();
        Q_EMIT currentChanged(m_cur);
    }
    notifyDetailsThen([this] {
        if (afterRefresh) afterRefresh(*this);
    });
}

// Reloads the rows for a changed link; on failure the undo puts the old link back before the error
// goes on, and the old rows stay.
void DataSet::relinkNow(const std::function<void()>& undo) {
    if (!isActive()) return;
    try {
        checkBrowseMode();
        if (beforeScroll) beforeScroll(*this);
        loadAll();
    } catch (...) {
        if (undo) undo();
        throw;
    }
    showLoaded();
}

// After a reload the first row is current, or none when there are no rows.
void DataSet::showLoaded() {
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (signalsOn()) {
        Q_EMIT reset();
        Q_EMIT currentChanged(m_cur);
    }
    notifyDetailsThen([this] {
        if (afterScroll) afterScroll(*this);
    });
}

// --- Master link -------------------------------------------------------------

void DataSet::setMasterSource(DataSource* source) {
    // Refuses a link to itself; chains through other data sets are not checked.
    if (m_masterSource == source) return;
    if (source && source->dataSet() == this)
        throw DbError(QStringLiteral("Eine Datenmenge kann nicht ihr eigener Master sein."));
    // Inactive, or already inside a link change: only the link is switched, nothing is loaded.
    if (!isActive() || m_inLinkChange) {
        linkTo(source);
        return;
    }
    // The pending row first: refused, the old link stays.
    checkBrowseMode();
    const QPointer<DataSource> old = m_masterSource;
    linkTo(source);
    // Rows that cannot be read under the new master: the old link and its
    // rows stay.
    if (!m_linkKnown || !sameList(currentLinkValues(), m_linkValues)) relinkNow([&] { linkTo(old); });
}

// Keeps both sides of the link in step: this data set is in the details of exactly the source it
// points to.
void DataSet::linkTo(DataSource* source) {
    if (m_masterSource == source) return;
    if (m_masterSource) m_masterSource->m_details.removeAll(this);
    m_masterSource = source;
    if (source) source->m_details << this;
}

// Null also when the master data set exists but is not open.
DataSet* DataSet::masterDataSet() const {
    if (!m_masterSource) return nullptr;
    DataSet* m = m_masterSource->dataSet();
    return m && m->isActive() ? m : nullptr;
}

// Called by the master's source on every notice; it reloads only when the link values differ from
// the ones of the loaded rows.
void DataSet::masterChanged() {
    if (!isActive()) return;
    if (m_linkKnown && sameList(currentLinkValues(), m_linkValues)) return;
    // A pending row that cannot be posted stays as it is, to be mended or
    // dropped (the master has moved on all the same).
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    try {
        loadAll();
    } catch (...) {
        // Rows of a master row they cannot be linked to: none are shown,
        // never the rows of the master row before. The values are known, so
        // that the same master row is not tried again with every notice.
        const std::exception_ptr fehler = std::current_exception();
        // On failure the list is shown empty and the values are marked as known, so the same
        // master row is not retried on each notice.
        m_rows.clear();
        m_linkKnown = true;
        try {
            showLoaded();
        } catch (...) {
            // The first failure is the one to report.
        }
        std::rethrow_exception(fehler);
    }
    showLoaded();
}

// Lets every source's details follow this data set and returns the first error; all details are
// told even when one fails. With controls disabled nothing is told until enableControls.
std::exception_ptr DataSet::tellDetails() {
    if (!signalsOn()) return {};
    std::exception_ptr first;
    // Copied because a detail's handler may add or remove sources while the loop runs.
    const auto sources = m_sources;
    for (const auto& src : sources) {
        if (!src) continue;
        const std::exception_ptr fehler = src->detailsFollow();
        if (!first) first = fehler;
    }
    return first;
}

void DataSet::notifyDetails() {
    if (const std::exception_ptr fehler = tellDetails()) std::rethrow_exception(fehler);
}

// The hook runs even when a detail failed, and the detail's error is thrown after it.
void DataSet::notifyDetailsThen(const std::function<void()>& then) {
    const std::exception_ptr fehler = tellDetails();
    then();
    if (fehler) std::rethrow_exception(fehler);
}

// Posts or cancels the pending rows of every detail, so their rows are settled before this row
// changes or moves.
void DataSet::checkDetails() {
    const auto sources = m_sources;
    for (const auto& src : sources) {
        if (!src) continue;
        const auto details = src->m_details;
        for (const auto& d : details)
            if (d) d->checkBrowseMode();
    }
}

// --- Cursor ------------------------------------------------------------------

void DataSet::finishScroll(int oldRow) {
    if (oldRow != m_cur && signalsOn()) Q_EMIT currentChanged(m_cur);
    notifyDetailsThen([this] {
        if (afterScroll) afterScroll(*this);
    });
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    const int old = m_cur;
    // An empty list gives -1 with both bof and eof set.
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    finishScroll(old);
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    const int old = m_cur;
    // With no rows this gives -1.
    m_cur = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.isEmpty();
    finishScroll(old);
}

// Returns the distance actually moved. Example: five rows, current 3, distance 4: the wanted row 7
// is clamped to 4, eof is set, and 1 is returned.
int DataSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    if (distance == 0) return 0;
    // At eof a forward move, and at bof a backward move, returns 0 without calling beforeScroll.
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof)) return 0;
    if (beforeScroll) beforeScroll(*this);
    const int old = m_cur;
    const int n = int(m_rows.size());
    // Computed in long long, so a distance near INT_MAX cannot overflow.
    const long long want = (long long)old + distance;
    const int target = n == 0 ? -1 : int(std::clamp<long long>(want, 0, n - 1));
    if (distance > 0) {
        m_bof = n == 0;
        m_eof = n == 0 || want > n - 1;
    } else {
        m_eof = n == 0;
        m_bof = n == 0 || want < 0;
    }
    m_cur = target;
    finishScroll(old);
    return target - old;
}

void DataSet::next() { moveBy(1); }
void DataSet::prior() { moveBy(-1); }

void DataSet::setRecNo(int row) {
    checkActive();
    checkBrowseMode();
    // An empty list keeps the position; otherwise the row is clamped to the list.
    if (m_rows.isEmpty()) return;
    gotoRow(std::clamp(row, 0, int(m_rows.size()) - 1));
}

void DataSet::gotoRow(int row) {
    if (beforeScroll) beforeScroll(*this);
    const int old = m_cur;
    m_cur = row;
    // With rows present both flags are cleared.
    m_eof = m_bof = m_rows.isEmpty();
    finishScroll(old);
}

// Searches the stored rows from the top and moves to the first match; the search values are
// converted to each field's type first. Names and values must have the same count.
bool DataSet::locate(const QString& fieldNames, const QVariantList& values, int options) {
    checkActive();
    checkBrowseMode();
    const QStringList names = splitNames(fieldNames);
    if (names.size() != values.size())
        throw DbError(QStringLiteral("Anzahl der Suchwerte passt nicht zu den Feldern."));
    QList<Field*> fs;
    QVariantList want;
    for (int i = 0; i < names.size(); ++i) {
        Field& f = fieldByName(names.at(i));
        fs << &f;
        want << f.convert(values.at(i));
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int i = 0; i < fs.size() && match; ++i) {
            const QVariant& have = m_rows.at(r).at(fs.at(i)->m_index);
            const QVariant& w = want.at(i);
            // Case-insensitive and partial matching apply only to text search values and non-null
            // stored values; everything else compares with sameValue.
            if ((options & (LocateCaseInsensitive | LocatePartialKey)) && w.typeId() == QMetaType::QString &&
                !have.isNull()) {
                const Qt::CaseSensitivity cs =
                    (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                const QString h = have.toString(), ws = w.toString();
                // A partial key matches by prefix: "Mül" finds "Müller".
                match = (options & LocatePartialKey) ? h.startsWith(ws, cs) : h.compare(ws, cs) == 0;
            } else {
                match = sameValue(have, w);
            }
        }
        if (match) {
            gotoRow(r);
            return true;
        }
    }
    return false;
}

// Like locate but returns the result field of the first matching row without moving; a count
// mismatch gives a null value instead of an error, and the edit buffer counts for the current row.
QVariant DataSet::lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const {
    checkActive();
    const QStringList names = splitNames(keyFields);
    if (names.size() != values.size()) return {};
    QList<const Field*> fs;
    QVariantList want;
    for (int i = 0; i < names.size(); ++i) {
        const Field& f = fieldByName(names.at(i));
        fs << &f;
        want << f.convert(values.at(i));
    }
    const Field& res = fieldByName(resultField);
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int i = 0; i < fs.size() && match; ++i) match = sameValue(valueAt(r, fs.at(i)->m_index), want.at(i));
        if (match) return valueAt(r, res.m_index);
    }
    return {};
}

Bookmark DataSet::bookmark() const { return bookmarkAt(m_cur); }

// The bookmark holds the row index and the key values of that row, or is empty for an inactive
// data set or row out of range.
Bookmark DataSet::bookmarkAt(int row) const {
    Bookmark b;
    if (!isActive() || row < 0 || row >= m_rows.size()) return b;
    b.row = row;
    for (int slot : keySlots()) b.key << m_rows.at(row).at(slot);
    return b;
}

int DataSet::rowOfBookmark(const Bookmark& b) const {
    if (!b.isValid() || !isActive()) return -1;
    const QList<int> keys = keySlots();
    // Without key slots, or with a key of another length, only the index is used, valid while it
    // is inside the list.
    if (keys.isEmpty() || b.key.size() != keys.size()) return b.row < m_rows.size() ? b.row : -1;
    const auto matches = [&](int r) {
        for (int i = 0; i < keys.size(); ++i)
            if (!sameValue(m_rows.at(r).at(keys.at(i)), b.key.at(i))) return false;
        return true;
    };
    // The old index is tried first; otherwise the first row with the same key is taken, wherever
    // the reload put it.
    if (b.row < m_rows.size() && matches(b.row)) return b.row;
    for (int r = 0; r < m_rows.size(); ++r)
        if (matches(r)) return r;
    return -1;
}

void DataSet::gotoBookmark(const Bookmark& bookmark) {
    checkActive();
    checkBrowseMode();
    const int r = rowOfBookmark(bookmark);
    // A row that no longer exists throws instead of leaving the position unchanged.
    if (r < 0) throw DbError(QStringLiteral("Datensatz nicht gefunden."));
    gotoRow(r);
}

// --- Editing -------------------------------------------------------------------

void DataSet::checkBrowseMode() {
    if (!isActive()) return;
    checkDetails();
    if (!isEditing()) return;
    updateRecord();
    if (m_modified) post();
    else cancel();
}

// Makes a pending edit count as untouched, so checkBrowseMode cancels it instead of posting.
void DataSet::setUnmodified() {
    if (isEditing()) m_modified = false;
}

void DataSet::edit() {
    checkActive();
    if (isEditing()) return;
    // Editing an empty data set starts a new row instead.
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    checkDetails();
    if (!canModify()) throw DbError(QStringLiteral("Schreibgeschützte Datenmenge kann nicht geändert werden."));
    if (beforeEdit) beforeEdit(*this);
    // The buffer starts as a copy of the current row, with no field marked changed.
    m_buf = m_rows.at(m_cur);
    m_changed = QBitArray(rowSize());
    m_modified = false;
    setState(DataSetState::Edit);
    if (afterEdit) afterEdit(*this);
}

void DataSet::insert() { insertRow(false); }
void DataSet::append() { insertRow(true); }

// A new row goes in at the current position (row 0 when none is current) or, for append, at the
// end.
void DataSet::insertRow(bool append) {
    checkActive();
    checkBrowseMode();
    if (!canModify()) throw DbError(QStringLiteral("Schreibgeschützte Datenmenge kann nicht geändert werden."));
    if (beforeInsert) beforeInsert(*this);
    if (beforeScroll) beforeScroll(*this);
    const int pos = append ? int(m_rows.size()) : std::max(m_cur, 0);
    Row row(rowSize());
    for (Field* f : std::as_const(m_fields))
        if (f->kind() == FieldKind::Data && !f->defaultExpression().isEmpty()) row[f->m_index] = f->defaultValue();
    // The link fields are filled from the master's current row.
    applyMasterValues(row);
    const int oldCur = m_cur;
    m_buf = row;
    m_changed = QBitArray(rowSize());
    m_state = DataSetState::Insert;
    m_cur = -1;  // the old current row shows its own values until the new row is in the list
    {
        // While initializing, read-only fields can be set and field changes send no signals; a
        // failure in onNewRecord or calcRow restores browse state and the old current row.
        Restore<bool> init(m_initializing, true);
        try {
            if (onNewRecord) onNewRecord(*this);
            calcRow(m_buf);
        } catch (...) {
            m_state = DataSetState::Browse;
            m_buf.clear();
            m_cur = oldCur;
            throw;
        }
    }
    // Values set by onNewRecord do not count as user changes, so an untouched new row is cancelled
    // by checkBrowseMode.
    m_modified = false;
    if (signalsOn()) Q_EMIT rowAboutToBeInserted(pos);
    m_rows.insert(pos, m_buf);
    m_cur = pos;
    m_eof = m_bof = false;
    // Each new row gets a serial number, so insertingRow can tell whether it is still the row
    // being inserted after the signals.
    const quint64 begonnen = ++m_insertSerial;
    if (signalsOn()) {
        Q_EMIT rowInserted(pos);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged(pos);
    }
    notifyDetailsThen([&] {
        // A view that heard of the new row may have written an open cell
        // editor into the row it came from, which drops the untouched new row
        // and makes that stored row current (in Edit). The rules of a new row
        // are not for it: they would fill a stored row with new-row values,
        // its key among them.
        if (!insertingRow(begonnen, pos)) return;
        if (afterInsert) afterInsert(*this);
        if (afterScroll) afterScroll(*this);
    });
}

// True only while the state is Insert and both the serial and the position match.
bool DataSet::insertingRow(quint64 serial, int row) const {
    return m_state == DataSetState::Insert && m_insertSerial == serial && m_cur == row;
}

void DataSet::checkRequired() const {
    for (const Field* f : m_fields) {
        // AutoInc fields are skipped, since their value is not entered.
        if (f->kind() != FieldKind::Data || !f->required() || f->dataType() == FieldType::AutoInc) continue;
        if (m_buf.at(f->m_index).isNull())
            throw DbError(QStringLiteral("Feld '%1' muss einen Wert haben.").arg(f->fieldName()));
    }
}

// Editors first write their values, and the details' pending rows are settled; a detail's rule may
// already have posted this row.
void DataSet::post() {
    checkActive();
    if (!isEditing()) return;
    updateRecord();
    checkDetails();
    if (!isEditing()) return;  // a detail's rule may have posted this row
    if (beforePost) beforePost(*this);
    checkRequired();
    Row row = m_buf;
    {
        std::optional<Transaction> tx;
        // With an onWrite handler, the write and the handler's own statements share one
        // transaction; if either throws, the transaction is rolled back and the row stays in the
        // buffer, still being edited.
        if (onWrite && m_connection) tx.emplace(*m_connection);
        const bool inserting = m_state == DataSetState::Insert;
        // A new row is always written; an edited one only when at least one data field changed.
        const bool writing = inserting || m_changed.count(true) > 0;
        if (inserting) writeInsert(row);
        else if (writing) writeUpdate(m_rows.at(m_cur), row, m_changed);
        // onWrite gets the stored row (null for a new row) and the written row.
        if (writing && onWrite) onWrite(*this, inserting ? nullptr : &m_rows.at(m_cur), &row);
        if (tx) tx->commit();
    }
    // The written row may have been altered by writeInsert or writeUpdate, so derived fields are
    // recalculated before it replaces the stored row.
    calcRow(row);
    m_rows[m_cur] = row;
    m_buf.clear();
    m_modified = false;
    setState(DataSetState::Browse);
    reposition();
    if (signalsOn()) Q_EMIT rowChanged(m_cur);
    notifyDetailsThen([this] {
        if (afterPost) afterPost(*this);
    });
}

// Moves the current row to its place by the sort slots, after any rows that compare equal.
// Example: keys 1,3,5,7 with row 0 changed to 6: the search over 3,5,7 gives position 2, and the
// list becomes 3,5,6,7.
void DataSet::reposition() {
    const QList<int> keys = sortSlots();
    if (keys.isEmpty() || m_cur < 0 || m_rows.size() < 2) return;
    const auto less = [&keys](const Row& a, const Row& b) {
        for (int s : keys) {
            const int c = compareValues(a.at(s), b.at(s));
            if (c != 0) return c < 0;
        }
        return false;
    };
    const Row& moving = m_rows.at(m_cur);
    // Target index in the list without the row.
    int lo = 0, hi = int(m_rows.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Indexes of the list without the row are mapped to the real list by skipping the current
        // row.
        const int real = mid < m_cur ? mid : mid + 1;
        if (less(moving, m_rows.at(real))) hi = mid;
        else lo = mid + 1;
    }
    const int to = lo;
    if (to == m_cur) return;
    const int from = m_cur;
    if (signalsOn()) Q_EMIT rowAboutToBeMoved(from, to);
    m_rows.move(from, to);
    m_cur = to;
    if (signalsOn()) {
        Q_EMIT rowMoved(from, to);
        Q_EMIT currentChanged(to);
    }
}

// Drops the buffer; a new row is removed from the list, since insertRow had already placed it
// there.
void DataSet::cancel() {
    checkActive();
    if (!isEditing()) return;
    if (beforeCancel) beforeCancel(*this);
    const bool inserting = m_state == DataSetState::Insert;
    m_buf.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    if (inserting) {
        removeCurrentRow();
    } else if (signalsOn()) {
        Q_EMIT rowChanged(m_cur);
    }
    if (signalsOn()) Q_EMIT stateChanged();
    notifyDetailsThen([this] {
        if (afterCancel) afterCancel(*this);
    });
}

// Cancelling a new row is all that deleting it does, as it was never stored.
void DataSet::deleteRecord() {
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_rows.isEmpty() || m_cur < 0) throw DbError(QStringLiteral("Die Datenmenge ist leer."));
    checkDetails();
    if (!canModify()) throw DbError(QStringLiteral("Schreibgeschützte Datenmenge kann nicht geändert werden."));
    if (beforeDelete) beforeDelete(*this);
    if (beforeScroll) beforeScroll(*this);
    {
        // As in post, the delete and onWrite's statements are committed together or rolled back
        // together.
        std::optional<Transaction> tx;
        if (onWrite && m_connection) tx.emplace(*m_connection);
        writeDelete(m_rows.at(m_cur));
        if (onWrite) onWrite(*this, &m_rows.at(m_cur), nullptr);
        if (tx) tx->commit();
    }
    // An existing row being edited is deleted as stored, and its buffer is dropped.
    const bool wasEditing = isEditing();
    const int pos = m_cur;
    m_buf.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    if (signalsOn()) Q_EMIT rowAboutToBeRemoved(pos);
    m_rows.removeAt(pos);
    m_cur = std::min(pos, int(m_rows.size()) - 1);
    m_bof = m_rows.isEmpty();
    // eof is set when the deleted row was the last one and the current row moved back.
    m_eof = m_rows.isEmpty() || pos >= m_rows.size();
    if (signalsOn()) {
        Q_EMIT rowRemoved(pos);
        if (wasEditing) Q_EMIT stateChanged();
        Q_EMIT currentChanged(m_cur);
    }
    notifyDetailsThen([this] {
        if (afterDelete) afterDelete(*this);
        if (afterScroll) afterScroll(*this);
    });
}

// Sets a field in every loaded row whose key equals the given key, without writing anything, and
// returns how many rows were changed.
int DataSet::setLoadedValue(const QString& keyField, const QVariant& key, const QString& fieldName, const QVariant& value) {
    const int keySlot = fieldByName(keyField).index();
    Field& field = fieldByName(fieldName);
    const QVariant v = field.convert(value);
    int changed = 0;
    // Running numbers are compared as such (every row is looked at).
    const std::optional<qlonglong> ganz = wholeKey(key);
    // An int key against Int values is compared as plain integers, skipping sameValue for each
    // row.
    const bool intKey = ganz && *ganz >= INT_MIN && *ganz <= INT_MAX;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant& have = m_rows.at(r).at(keySlot);
        if (intKey && have.typeId() == QMetaType::Int) {
            if (*static_cast<const int*>(have.constData()) != *ganz || have.isNull()) continue;
        } else if (!sameValue(have, key)) {
            continue;
        }
        m_rows[r][field.index()] = v;
        // The buffer of the row being edited takes the value only when the user has not changed
        // that field.
        if (r == m_cur && isEditing() && !m_changed.testBit(field.index())) m_buf[field.index()] = v;
        calcRow(m_rows[r]);
        ++changed;
        if (signalsOn()) Q_EMIT rowChanged(r);
    }
    return changed;
}

// Here every write is refused as a read-only data set.
void DataSet::writeInsert(Row&) { throw DbError(QStringLiteral("Schreibgeschützte Datenmenge kann nicht geändert werden.")); }
void DataSet::writeUpdate(const Row&, Row&, const QBitArray&) {
    throw DbError(QStringLiteral("Schreibgeschützte Datenmenge kann nicht geändert werden."));
}
void DataSet::writeDelete(const Row&) { throw DbError(QStringLiteral("Schreibgeschützte Datenmenge kann nicht geändert werden.")); }

// Hidden slots come after the fields: with four fields the first hidden slot is 4, the next 5.
int DataSet::addHiddenSlot() { return int(m_fields.size()) + m_hiddenSlots++; }

QSqlQuery& DataSet::cachedStatement(const QString& sql, bool forwardOnly) {
    // Getting the database first lets a broken connection reconnect, which raises the generation
    // checked below.
    QSqlDatabase db = m_connection->database();  // reconnects after a break
    // Statements of a connection that was opened anew are prepared again.
    if (m_statementsGeneration != m_connection->generation()) {
        m_statements.clear();
        m_statementsGeneration = m_connection->generation();
    }
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) return it.value();
    QSqlQuery q(db);
    // The forward-only setting counts only when the statement is first prepared; later calls
    // return the cached one as it is.
    q.setForwardOnly(forwardOnly);
    // A failed prepare throws, and a lost connection is closed by fail().
    if (!q.prepare(sql)) m_connection->fail(q.lastError(), sql);
    return m_statements.insert(sql, q).value();
}

// Handlers are called by updateRecord before posting; the returned id removes the handler again.
int DataSet::addUpdateRecordHandler(std::function<void()> handler) {
    const int id = m_nextHandlerId++;
    m_updateHandlers.emplace_back(id, std::move(handler));
    return id;
}

void DataSet::removeUpdateRecordHandler(int id) {
    for (auto it = m_updateHandlers.begin(); it != m_updateHandlers.end(); ++it)
        if (it->first == id) {
            m_updateHandlers.erase(it);
            return;
        }
}

void DataSet::updateRecord() {
    // Copied so a handler may add or remove handlers while the list runs.
    const auto handlers = m_updateHandlers;
    for (const auto& h : handlers) h.second();
}

// --- Controls ------------------------------------------------------------------

void DataSet::disableControls() { ++m_disableCount; }

// Calls nest: after two disableControls, one enableControls changes nothing. At zero the views are
// told to show everything anew and the details follow, since notices were held back while
// disabled.
void DataSet::enableControls() {
    if (m_disableCount == 0) return;
    if (--m_disableCount > 0) return;
    Q_EMIT reset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    notifyDetails();
}

// --- DataSource ----------------------------------------------------------------

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent) { setDataSet(dataSet); }

// Clears the master link of every detail, so none keeps a pointer to this source.
DataSource::~DataSource() {
    if (m_dataSet) m_dataSet->m_sources.removeAll(this);
    for (const auto& d : std::as_const(m_details))
        if (d) d->m_masterSource = nullptr;
}

// Details' pending rows are posted first; if one throws, the source still points to the old data
// set.
void DataSource::setDataSet(DataSet* dataSet) {
    if (m_dataSet == dataSet) return;
    const auto details = m_details;
    // The details' pending rows belong to the old master: posted first, and
    // when one is refused the source stays as it is.
    for (const auto& d : details)
        if (d) d->checkBrowseMode();
    if (m_dataSet) m_dataSet->m_sources.removeAll(this);
    m_dataSet = dataSet;
    if (dataSet) dataSet->m_sources << this;
    Q_EMIT dataSetChanged();
    // The details reload for the new data set; the first failure is thrown after all were told.
    if (const std::exception_ptr fehler = detailsFollow()) std::rethrow_exception(fehler);
}

// Every detail is told even when an earlier one throws, and only the first error is returned; the
// list is copied because a detail may unlink itself.
std::exception_ptr DataSource::detailsFollow() {
    std::exception_ptr first;
    const auto details = m_details;
    for (const auto& d : details) {
        if (!d) continue;
        try {
            d->masterChanged();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    return first;
}

}  // namespace data
