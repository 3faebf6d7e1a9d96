#pragma once
// A table model over a data set for the grids.
//
// Columns come from a column list (field names, optional titles) or, without
// one, from the data set's field order. DisplayRole gives the field's display
// text, EditRole its value; setData() edits through the data set's rules (the
// row becomes current, the data set goes into Edit, the field takes the value
// or, for a text into a non-text field, the text via setText). The row stays
// pending until the cursor moves or the data set posts. Failures are shown
// with dialogs::error and the edit is refused.
//
// attachView() keeps the view's current row and the data set's current row in
// step both ways; a move that the data set refuses (a pending row that cannot
// be posted) shows the message and puts the view back. The row the view moves
// to is found again by its record's key after the pending row was posted, so
// a post that reloads or reorders the rows still lands on the clicked record.
#include "platform/data/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class QAbstractItemView;
class QItemSelectionModel;

namespace data {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    // Field names shown as columns, with optional titles (else the display labels).
    void setColumns(const QStringList& fieldNames, const QStringList& titles = {});
    const QStringList& columns() const { return m_columns; }
    // Columns whose cells are not edited, whatever their fields allow
    // (one flag per column; missing flags mean editable).
    void setReadOnlyColumns(const QList<bool>& readOnly);
    // Changes one column's title in place (no reset: an open cell editor stays).
    void setTitle(int column, const QString& title);
    Field* fieldOfColumn(int column) const;
    int columnOfField(const QString& name) const;  // -1 when not shown
    // Whether the cells of a column take input (as flags() says of them): the
    // data set can be changed, the field takes the user's input
    // (Field::userEditable) and the column is not read-only. setData() takes
    // nothing into another column.
    bool columnEditable(int column) const;

    void attachView(QAbstractItemView* view);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // setData() refused a value: its message was shown, or a rule stopped it.
    void editRefused();

private:
    // Makes the record of `row` current after the pending row was posted;
    // false when that record went away meanwhile.
    bool gotoRow(int row);
    void resolveColumns();
    void onReset();
    void syncViewToDataSet();
    void onViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // Highlights the data set's current row alone when the view shows another.
    void selectCurrentRow();

    QPointer<DataSet> m_dataSet;
    QStringList m_columns;
    QStringList m_titles;
    QList<int> m_fieldIndex;  // field index per column, -1 when unknown
    QList<bool> m_readOnly;   // per column
    int m_rows = 0;
    QPointer<QItemSelectionModel> m_selection;
    bool m_syncing = false;
};

}  // namespace data
