/*
 * Presents a DataSet as a Qt table model and keeps a view's current row in step with the data
 * set's cursor. The data set's paired about-to/done signals for inserting, removing and moving
 * rows become the model's matching begin/end calls, with m_rows counted between them. m_fieldIndex
 * maps each column to a field index and is rebuilt by resolveColumns whenever the columns are set
 * or the data set resets. setData() and view clicks move the cursor through gotoRow, and m_syncing
 * keeps syncViewToDataSet's own index changes from feeding back through onViewCurrentChanged.
 */
#include "platform/data/datasetmodel.h"

#include "platform/dialogs/dialogs.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace data {

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), m_dataSet(dataSet) {
    Q_ASSERT(dataSet);
    connect(dataSet, &DataSet::reset, this, &DataSetModel::onReset);
    // m_rows changes only between a begin and its end, so rowCount() gives the old count before
    // the change and the new count after it.
    connect(dataSet, &DataSet::rowAboutToBeInserted, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(dataSet, &DataSet::rowInserted, this, [this](int) {
        ++m_rows;
        endInsertRows();
    });
    connect(dataSet, &DataSet::rowAboutToBeRemoved, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(dataSet, &DataSet::rowRemoved, this, [this](int) {
        --m_rows;
        endRemoveRows();
    });
    connect(dataSet, &DataSet::rowAboutToBeMoved, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); });
    connect(dataSet, &DataSet::rowMoved, this, [this](int, int) { endMoveRows(); });
    connect(dataSet, &DataSet::rowChanged, this, [this](int r) {
        // Out-of-range rows and a model with no columns emit nothing, since index(r, -1) would be
        // invalid.
        if (r >= 0 && r < m_rows && !m_fieldIndex.isEmpty())
            Q_EMIT dataChanged(index(r, 0), index(r, int(m_fieldIndex.size()) - 1));
    });
    connect(dataSet, &DataSet::currentChanged, this, [this](int) { syncViewToDataSet(); });
    // The constructor runs before any view is attached, so it needs no
    // beginResetModel/endResetModel pair.
    resolveColumns();
    m_rows = dataSet->recordCount();
}

void DataSetModel::setColumns(const QStringList& fieldNames, const QStringList& titles) {
    beginResetModel();
    m_columns = fieldNames;
    m_titles = titles;
    resolveColumns();
    endResetModel();
}

void DataSetModel::setReadOnlyColumns(const QList<bool>& readOnly) { m_readOnly = readOnly; }

void DataSetModel::setTitle(int column, const QString& title) {
    if (column < 0) return;
    // The list grows with empty titles, and headerData() replaces an empty title with the field's
    // display label.
    if (m_titles.size() <= column) m_titles.resize(column + 1);
    if (m_titles.at(column) == title) return;
    m_titles[column] = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::resolveColumns() {
    m_fieldIndex.clear();
    if (!m_dataSet) return;
    // Without a column list, every field of the data set is shown in its field order.
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_dataSet->fieldCount(); ++i) m_fieldIndex << i;
        return;
    }
    for (const QString& n : std::as_const(m_columns)) {
        const Field* f = m_dataSet->findField(n);
        // An unknown name keeps its column with -1, so positions stay aligned with m_columns and
        // m_titles; such a column shows nothing and takes no input.
        m_fieldIndex << (f ? f->index() : -1);
    }
}

Field* DataSetModel::fieldOfColumn(int column) const {
    if (!m_dataSet || column < 0 || column >= m_fieldIndex.size()) return nullptr;
    const int fi = m_fieldIndex.at(column);
    // The field count is checked again because the data set's fields may have changed since
    // resolveColumns().
    return fi >= 0 && fi < m_dataSet->fieldCount() ? &m_dataSet->field(fi) : nullptr;
}

int DataSetModel::columnOfField(const QString& name) const {
    for (int c = 0; c < m_fieldIndex.size(); ++c)
        if (const Field* f = fieldOfColumn(c); f && f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

void DataSetModel::onReset() {
    beginResetModel();
    resolveColumns();
    m_rows = m_dataSet ? m_dataSet->recordCount() : 0;
    endResetModel();
    // The reset clears the view's current index, so the row is set again from the data set once
    // the new rows exist.
    syncViewToDataSet();
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fieldIndex.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_dataSet || index.row() >= m_dataSet->recordCount()) return {};
    const Field* f = fieldOfColumn(index.column());
    if (!f) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->textAt(index.row(), f->index(), true);
    case Qt::EditRole:
        return m_dataSet->valueAt(index.row(), f->index());
    case Qt::TextAlignmentRole:
        if (f->dataType() == FieldType::Float || f->dataType() == FieldType::Integer ||
            f->dataType() == FieldType::AutoInc)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < m_titles.size() && !m_titles.at(section).isEmpty()) return m_titles.at(section);
    const Field* f = fieldOfColumn(section);
    return f ? f->displayLabel() : QVariant();
}

bool DataSetModel::columnEditable(int column) const {
    const Field* f = fieldOfColumn(column);
    // value() yields false for columns beyond the flags given, so those columns count as editable.
    return f && m_dataSet && m_dataSet->canModify() && f->userEditable() && !m_readOnly.value(column);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columnEditable(index.column())) fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !columnEditable(index.column())) return false;
    Field* f = fieldOfColumn(index.column());
    try {
        // A cell in another row first moves the cursor there, which posts the pending row; if that
        // record is gone, the edit is refused.
        if (index.row() != m_dataSet->recNo() && !gotoRow(index.row())) {
            Q_EMIT editRefused();
            return false;
        }
        if (!m_dataSet->isEditing()) m_dataSet->edit();
        const bool text = f->dataType() == FieldType::String || f->dataType() == FieldType::Memo;
        // A string for a non-text field goes through setText, so "12" typed into an Integer field
        // is parsed by the field; any other value is passed as it is.
        if (value.typeId() == QMetaType::QString && !text) f->setText(value.toString());
        else f->setValue(value);
        return true;
    } catch (const Abort&) {
        Q_EMIT editRefused();
        return false;
    } catch (const DbError& e) {
        dialogs::error(e.message());
        Q_EMIT editRefused();
        return false;
    }
}

bool DataSetModel::gotoRow(int row) {
    // Posting or dropping the pending row may move, reload or remove rows
    // (a rule after the post may refresh the data set): the clicked record is
    // found again by its key after that, not by its old row number.
    const Bookmark target = m_dataSet->bookmarkAt(row);
    // The bookmark is taken before this call because posting or cancelling may renumber the rows.
    m_dataSet->checkBrowseMode();
    if (!target.isValid() || !m_dataSet->bookmarkValid(target)) return false;
    m_dataSet->gotoBookmark(target);
    return true;
}

void DataSetModel::attachView(QAbstractItemView* view) {
    if (view->model() != this) view->setModel(this);
    // The selection model is read after setModel(), so it belongs to this model.
    m_selection = view->selectionModel();
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this, &DataSetModel::onViewCurrentChanged);
    syncViewToDataSet();
}

void DataSetModel::syncViewToDataSet() {
    if (!m_selection || m_syncing || !m_dataSet) return;
    const int r = m_dataSet->recNo();
    if (r < 0 || r >= m_rows) return;
    // Leaving the view alone when it already shows the row avoids clearing its selection.
    if (m_selection->currentIndex().row() == r) return;
    m_syncing = true;
    // An invalid current index has column -1; that becomes 0, and larger values are capped at the
    // last column.
    const int col = std::max(0, m_selection->currentIndex().column());
    m_selection->setCurrentIndex(index(r, std::min(col, std::max(0, columnCount() - 1))),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DataSetModel::onViewCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    // When m_syncing is set, the change came from this model's own setCurrentIndex call.
    if (m_syncing || !m_dataSet || !current.isValid() || !m_dataSet->isActive()) return;
    const int wanted = current.row();
    if (wanted == m_dataSet->recNo()) return;
    try {
        gotoRow(wanted);
    } catch (const Abort&) {
    } catch (const DbError& e) {
        dialogs::error(e.message());
    }
    // After a refused or failed move, this puts the view back on the data set's record.
    syncViewToDataSet();
    // A refused move, or rows that moved under the mouse while the pending
    // row was posted: the view is still in the middle of the click and
    // selects the row under the mouse afterwards. The highlight follows the
    // data set's current record once the click is done.
    if (m_dataSet && m_dataSet->recNo() != wanted)
        QMetaObject::invokeMethod(this, &DataSetModel::selectCurrentRow, Qt::QueuedConnection);
}

void DataSetModel::selectCurrentRow() {
    if (!m_selection || !m_dataSet) return;
    const int r = m_dataSet->recNo();
    if (r < 0 || r >= m_rows) return;
    const QModelIndex cur = m_selection->currentIndex();
    // Unlike syncViewToDataSet, this also checks that the row is selected, since the click may
    // leave the current index right but the selection on another row.
    if (cur.row() == r && m_selection->isRowSelected(r)) return;
    m_syncing = true;
    const int col = std::max(0, cur.column());
    m_selection->setCurrentIndex(index(r, std::min(col, std::max(0, columnCount() - 1))),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

}  // namespace data
