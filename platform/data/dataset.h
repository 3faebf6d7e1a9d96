#pragma once
// Data sets: the rows of a table or a query in memory, one current row, an
// edit buffer and the events that the programs' rules hang on.
//
// The rows of the current master range (or of the query) are loaded by one
// SELECT when the data set opens, re-links or refreshes. Exactly one row is
// current (recNo(), -1 when empty). States: Inactive, Browse, Edit, Insert.
// edit()/insert()/append() fill the edit buffer, post() writes it with one
// statement, cancel() drops it. A pending row with changes is posted before the
// cursor moves, before the master moves, before the data set closes or
// refreshes; a pending row without changes is cancelled.
//
// Event order (pinned by tests/platform/tst_dataset.cpp). "details" are data
// sets whose master source shows this data set; "notify" means the notices to
// models and bindings (withheld while controls are disabled) and the re-link
// of details.
//   open():    beforeOpen, rows loaded (calculated fields per row), notify,
//              afterOpen, afterScroll (only when not empty)
//   close():   pending row posted, beforeClose, notify, afterClose
//   scroll (first/last/next/prior/moveBy/setRecNo/locate/findKey/findNearest/
//              gotoBookmark): details' pending rows posted, own pending row
//              posted, beforeScroll, cursor moved, notify (details re-link),
//              afterScroll
//   insert()/append(): pending rows posted, beforeInsert, beforeScroll, new
//              row begun (state Insert; default expressions; master link
//              fields; onNewRecord; modified flag cleared; calculated
//              fields), notify, afterInsert, afterScroll; when a receiver of
//              the notices cancelled or left the new row, the insert ends
//              there (no afterInsert, no afterScroll)
//   edit():    pending rows posted, beforeEdit, state Edit, notify, afterEdit
//   Field::setValue()/setText(): (onSetText), value stored, modified set,
//              calculated fields, Field::onChange, notify
//   post():    bindings write their pending text, details' pending rows
//              posted, beforePost, required check, the statement, state
//              Browse, row put at its place in the sort order, notify,
//              afterPost
//   cancel():  beforeCancel, buffer dropped (an inserted row removed), state
//              Browse, notify, afterCancel
//   deleteRecord(): (Insert state: cancel()), details' pending rows posted,
//              beforeDelete, beforeScroll, the statement, row removed,
//              notify, afterDelete, afterScroll
//   refresh(): pending row posted, beforeRefresh, rows reloaded, the same row
//              current again (by key; else the same position), notify,
//              afterRefresh
//   re-link after the master moved: pending row posted, beforeScroll, rows
//              loaded, first row current, notify, afterScroll
// A "before" hook that throws (data::Abort for a silent stop, or any other
// exception) ends the operation with the data set unchanged; the exception
// reaches the caller. A failing statement leaves the buffer and state as they
// were, so nothing typed is lost.
//
// Settings that choose the rows (master source; a table's index, master
// fields, range, filter) change only after the pending row was posted: a
// refused post leaves settings, rows and current row as they were, and so
// does a selection whose rows cannot be read. A detail whose rows cannot be
// read for its master's new row shows no rows (never the rows of the master
// row before) until the master moves on; the master's own operation still
// ends with its hooks, and then the detail's failure reaches the caller.
//
// disableControls()/enableControls() nest; in between models and bindings get
// no notices and details do not follow; the last enableControls() sends one
// reset and lets the details re-link once.
#include "platform/data/connection.h"
#include "platform/data/field.h"

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class DataSource;

// Thrown by a hook to stop an operation without a message.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "abort"; }
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A remembered row: its key values (and its position as a hint).
struct Bookmark {
    QVariantList key;
    int row = -1;
    bool isValid() const { return row >= 0; }
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

class DataSet : public QObject {
    Q_OBJECT
public:
    using Row = QVector<QVariant>;
    using Hook = std::function<void(DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }

    // --- Fields -----------------------------------------------------------
    const QList<Field*>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field* findField(const QString& name) const;  // nullptr when unknown
    Field& fieldByName(const QString& name) const;  // DbError "Feld 'x' nicht gefunden."
    Field& field(int index) const { return *m_fields.at(index); }
    // Declare fields (while closed). Data fields name columns of the table or
    // query; calculated fields are filled by onCalcFields.
    Field& addDataField(const QString& name, FieldType type, int size = 0, bool required = false);
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field& addLookupField(const QString& name, FieldType type, int size, const QString& keyField,
                          DataSet* lookupDataSet, const QString& lookupKeyField,
                          const QString& lookupResultField);
    // Puts the fields into this order and spelling (names compared without
    // regard to case); fields not named are dropped. While closed.
    void setFieldOrder(const QStringList& names);
    void removeAllFields();

    // --- State ------------------------------------------------------------
    bool isActive() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool isModified() const { return m_modified; }
    virtual bool canModify() const { return false; }

    void open();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    void refresh();
    // Reads the current row alone again (by its key) and puts it at its
    // place in the sort order: after a post, instead of reloading every row.
    // A row that is gone is removed; a kind of data set that cannot read one
    // row refreshes as a whole. Fires before/afterRefresh like refresh().
    void refreshRecord();

    // --- Cursor -----------------------------------------------------------
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recNo() const { return m_cur; }
    void setRecNo(int row);
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Moves to the first row whose fields ("a;b") equal the values; false and
    // no move when none does.
    bool locate(const QString& fieldNames, const QVariantList& values, int options = 0);
    // The result field of the first row whose key fields equal the values,
    // without moving; NULL when none.
    QVariant lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const;

    Bookmark bookmark() const;
    // The bookmark of any loaded row (an invalid one for a row out of range).
    Bookmark bookmarkAt(int row) const;
    bool bookmarkValid(const Bookmark& bookmark) const { return rowOfBookmark(bookmark) >= 0; }
    void gotoBookmark(const Bookmark& bookmark);  // DbError when the row is gone

    // --- Editing ----------------------------------------------------------
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a pending row with changes (details first), cancels one without.
    void checkBrowseMode();
    // The pending row as it stands counts as unchanged: left without a
    // further change it is cancelled, not posted. For a rule that fills a new
    // row with what every row starts with; no effect outside Edit and Insert.
    void setUnmodified();

    // --- Controls ---------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- Master link ------------------------------------------------------
    // The data source whose current row this data set follows (table: master
    // fields onto the leading index fields; query: parameters by name). On an
    // open data set the rows follow the new source at once.
    void setMasterSource(DataSource* source);
    DataSource* masterSource() const { return m_masterSource; }

    // --- Hooks (see the event order above) ----------------------------------
    Hook beforeOpen, afterOpen, beforeClose, afterClose;
    Hook beforeInsert, onNewRecord, afterInsert, beforeEdit, afterEdit;
    Hook beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete;
    Hook beforeScroll, afterScroll, beforeRefresh, afterRefresh;
    Hook onCalcFields;
    // Runs right after a row was written (insert, update or delete) in the
    // same transaction as the statement: when it throws, the write is rolled
    // back and the data set stays as it was before post()/deleteRecord().
    // `before` is the row as loaded (nullptr for an insert), `after` the row
    // as written (nullptr for a delete).
    using WriteHook = std::function<void(DataSet&, const Row* before, const Row* after)>;
    WriteHook onWrite;

    // The slot of a field in a Row (for WriteHook).
    int slotOf(const QString& fieldName) const { return fieldByName(fieldName).index(); }

    // Sets a field of the loaded rows whose key field holds `key`, without
    // editing them: for values the engine changed behind the data set (a
    // pending edit of that row keeps its own value). Returns the rows changed.
    int setLoadedValue(const QString& keyField, const QVariant& key, const QString& field, const QVariant& value);

    // --- Row access for models ---------------------------------------------
    // The value of a field in a row (the edit buffer for the current row while
    // editing); the text through the field's formats and onGetText.
    QVariant valueAt(int row, int fieldIndex) const;
    QString textAt(int row, int fieldIndex, bool display) const;

    // Bindings register here to write their pending input before a post
    // (called directly, so their exceptions reach the caller of post()).
    int addUpdateRecordHandler(std::function<void()> handler);
    void removeUpdateRecordHandler(int id);

    // Internal: used by Field.
    const QVariant& activeValue(int slot) const;
    void setFieldValue(Field* field, const QVariant& value);

Q_SIGNALS:
    // Notices for models and bindings (not for the programs' rules).
    void reset();                    // rows or fields changed as a whole
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowAboutToBeMoved(int from, int to);  // to: index after the move
    void rowMoved(int from, int to);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged();
    void fieldChanged(data::Field* field);

protected:
    // --- For the kinds of data set ------------------------------------------
    // Builds fields when none are declared and prepares the statement.
    virtual void prepareOpen() {}
    // The rows of the current selection, data slots filled (fields, then
    // hidden columns); calculated slots are filled by the base.
    virtual QList<Row> loadRows() = 0;
    // The row with the key of `row` as stored now (data slots filled), or
    // nothing when it is gone; false when this kind cannot read one row.
    virtual bool loadRow(const Row& row, std::optional<Row>* stored) {
        Q_UNUSED(row);
        Q_UNUSED(stored);
        return false;
    }
    virtual void writeInsert(Row& row);
    virtual void writeUpdate(const Row& original, Row& row, const QBitArray& changed);
    virtual void writeDelete(const Row& original);
    // Slots that order the rows (empty: the order is left as loaded).
    virtual QList<int> sortSlots() const { return {}; }
    // Slots that identify a row (for bookmarks and refresh).
    virtual QList<int> keySlots() const { return {}; }
    // Fills the master link fields into a new row.
    virtual void applyMasterValues(Row& row) { Q_UNUSED(row); }
    // The values the data set follows from its master.
    virtual QVariantList currentLinkValues() const { return {}; }
    virtual void afterClose_() {}

    // Hidden columns after the fields: their slots.
    int addHiddenSlot();
    int rowSize() const { return int(m_fields.size()) + m_hiddenSlots; }
    void checkInactive(const char* what) const;
    void checkActive() const;
    // Reloads rows at once (used when the selection changed on an open data
    // set); fires before/afterScroll like a re-link. When the pending row
    // cannot be posted, a before-hook stops or the rows cannot be read, the
    // loaded rows stay and `undo` runs (to put the settings back) before
    // the exception goes on.
    void relinkNow(const std::function<void()>& undo = {});
    // Moves to a row found by the kind of data set (pending rows already
    // posted): beforeScroll, move, notify, afterScroll.
    void gotoRow(int row);
    const QVariantList& linkValues() const { return m_linkValues; }
    void resetHiddenSlots() { m_hiddenSlots = 0; }
    // The master's current data set (nullptr when none or inactive).
    DataSet* masterDataSet() const;
    QHash<QString, QSqlQuery>& statementCache() { return m_statements; }
    QSqlQuery& cachedStatement(const QString& sql, bool forwardOnly = true);

    QList<Row> m_rows;

private:
    friend class DataSource;
    friend class Field;
    void masterChanged();
    // Links to a source without reading rows.
    void linkTo(DataSource* source);
    // The rows just loaded: the first current, notices, afterScroll.
    void showLoaded();
    // Lets every detail follow; the first failure of one is handed back.
    std::exception_ptr tellDetails();
    void notifyDetails();
    // Lets the details follow, then runs `then` (the hooks that end this data
    // set's operation); a detail's failure is thrown after them.
    void notifyDetailsThen(const std::function<void()>& then);
    void insertRow(bool append);
    // Still in Insert on the row the insert numbered `serial` began at `row`.
    bool insertingRow(quint64 serial, int row) const;
    void finishScroll(int oldRow);
    void checkDetails();
    void calcRow(Row& row);
    void rebuildLookup(Field* field);
    void lookupSourceChanged();
    void reposition();
    // Drops the current row from the loaded ones (no statement).
    void removeCurrentRow();
    int rowOfBookmark(const Bookmark& bookmark) const;
    void loadAll();
    bool signalsOn() const { return m_disableCount == 0; }
    void checkRequired() const;
    void setState(DataSetState state);
    void updateRecord();

    Connection* m_connection = nullptr;
    QList<Field*> m_fields;
    std::vector<std::unique_ptr<Field>> m_owned;
    int m_hiddenSlots = 0;
    DataSetState m_state = DataSetState::Inactive;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    Row m_buf;
    QBitArray m_changed;
    bool m_modified = false;
    quint64 m_insertSerial = 0;  // counts the rows begun
    bool m_initializing = false;
    Row* m_context = nullptr;  // row of the calculation or of a drawn row
    mutable const Row* m_readContext = nullptr;
    bool m_calculating = false;
    int m_disableCount = 0;
    bool m_hasCalc = false;
    QPointer<DataSource> m_masterSource;
    QList<QPointer<DataSource>> m_sources;  // sources that show this data set
    QVariantList m_linkValues;
    bool m_linkKnown = false;
protected:
    bool m_inLinkChange = false;  // a kind of data set changes several link settings
private:
    QHash<QString, QSqlQuery> m_statements;
    int m_statementsGeneration = -1;
    std::vector<std::pair<int, std::function<void()>>> m_updateHandlers;
    int m_nextHandlerId = 1;
    // lookup caches: field index -> key -> result; whole-number keys (the
    // running numbers) apart from the others, which go by keyText()
    struct LookupCache {
        QHash<qlonglong, QVariant> numbers;
        QHash<QString, QVariant> texts;
        const QVariant* find(const QVariant& key) const;
        void insert(const QVariant& key, const QVariant& result);
    };
    QHash<int, LookupCache> m_lookupCache;
    bool m_lookupStale = true;  // rebuilt by the next calcRow
    QList<QPointer<DataSet>> m_lookupSources;
};

// Ties data sets together: a master source for details, the source of
// bindings. The data module names them ("DSProjekt") by objectName.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(DataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSource() override;
    DataSet* dataSet() const { return m_dataSet; }
    // The details' pending rows are posted first; when one is refused, the
    // source keeps its data set.
    void setDataSet(DataSet* dataSet);
    // Bindings put the data set into Edit when the user types (default on).
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

Q_SIGNALS:
    void dataSetChanged();

private:
    friend class DataSet;
    // Lets every detail follow the current row; the first failure of one
    // is handed back (each detail that could not follow shows no rows).
    std::exception_ptr detailsFollow();
    QPointer<DataSet> m_dataSet;
    QList<QPointer<DataSet>> m_details;
    bool m_autoEdit = true;
};

// The text of a key for the lookup caches.
QString keyText(const QVariant& value);

}  // namespace data
