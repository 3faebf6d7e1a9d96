#pragma once
// Field bindings: tie an edit widget to a field of a data source's data set.
//
// The widget shows the field of the current row and follows every move,
// change and state of the data set. When the user types, the data set goes
// into Edit (when the source allows auto edit); the input is written to the
// field when the widget loses focus or is left with Enter, and always before
// the data set posts (so a post never loses typed text). Input that the field
// refuses is shown with dialogs::error when the widget is left; during a post
// the error goes to the caller of post(). A binding belongs to its widget.
// No binding writes into a field the user may not type into
// (Field::userEditable): the widget shows the value again and the platform
// beeps.
//
//   LineEditBinding   QLineEdit; display text, edit text while focused; empty
//                     text gives NULL. Entered by Tab, Shift+Tab, a shortcut or
//                     a command (not by a click) it selects its whole text,
//                     so the first key replaces it. Bound to a field the user
//                     may not type into (Field::userEditable), the edit is
//                     read-only, Tab passes over it and a typed key beeps.
//   DateEditBinding   QLineEdit with the mask "99.99.9999"; "dd.MM.yyyy";
//                     an empty mask gives NULL. Getting the focus (by click
//                     or key) selects the whole text, so typing replaces it;
//                     a click into the focused field places the caret.
//   MemoBinding       QPlainTextEdit; a stored text of blanks only shows
//                     empty (and stays stored until the user types).
//   CheckBoxBinding   QCheckBox; NULL shows unchecked.
//   LookupComboBinding QComboBox listing a list field of a list data set and
//                     storing its key field; a stored key that the list lacks
//                     shows nothing, and only the user's pick is written.
//   LabelBinding      QLabel; read-only, shows the display text of the
//                     current row (also while it is being edited) and
//                     nothing when the data set is closed or empty.
#include "platform/data/dataset.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace data {

class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(DataSource* source, const QString& fieldName, QWidget* widget);
    ~FieldBinding() override;

    DataSource* dataSource() const { return m_source; }
    const QString& fieldName() const { return m_fieldName; }
    // The bound field, nullptr when the data set is missing or closed.
    Field* field() const;
    // Shows the field's value (drops pending input).
    virtual void refresh() = 0;
    // Writes pending input to the field; throws DbError on refused input.
    void commit();
    bool hasPendingInput() const { return m_pending; }

protected:
    virtual void writeInput(Field& field) = 0;
    // Called when the user changed the widget: Edit state, input pending.
    bool beginUserInput();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void commitShowingErrors();
    bool m_pending = false;
    bool m_updating = false;
    QPointer<QWidget> m_widget;

private:
    void attach();
    void detach();
    QPointer<DataSource> m_source;
    QString m_fieldName;
    QPointer<DataSet> m_dataSet;
    int m_handlerId = 0;
    QList<QMetaObject::Connection> m_connections;
};

class LineEditBinding : public FieldBinding {
    Q_OBJECT
public:
    LineEditBinding(QLineEdit* edit, DataSource* source, const QString& fieldName);
    void refresh() override;

protected:
    void writeInput(Field& field) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* m_edit;

private:
    // Makes the edit read-only and passed over by Tab (or gives it back).
    void sperren(bool an);
    bool m_gesperrt = false;
    struct {
        bool nurLesen = false;
        Qt::FocusPolicy fokus = Qt::StrongFocus;
    } m_vorher;
};

class DateEditBinding : public FieldBinding {
    Q_OBJECT
public:
    DateEditBinding(QLineEdit* edit, DataSource* source, const QString& fieldName);
    void refresh() override;

protected:
    void writeInput(Field& field) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* m_edit;
};

class MemoBinding : public FieldBinding {
    Q_OBJECT
public:
    MemoBinding(QPlainTextEdit* edit, DataSource* source, const QString& fieldName);
    void refresh() override;

protected:
    void writeInput(Field& field) override;
    QPlainTextEdit* m_edit;
};

class CheckBoxBinding : public FieldBinding {
    Q_OBJECT
public:
    CheckBoxBinding(QCheckBox* box, DataSource* source, const QString& fieldName);
    void refresh() override;

protected:
    void writeInput(Field& field) override;
    QCheckBox* m_box;
};

class LookupComboBinding : public FieldBinding {
    Q_OBJECT
public:
    LookupComboBinding(QComboBox* combo, DataSource* source, const QString& fieldName, DataSet* listDataSet,
                       const QString& keyField, const QString& listField);
    void refresh() override;
    // Re-reads the list from the list data set.
    void reloadList();

protected:
    void writeInput(Field& field) override;
    QComboBox* m_combo;
    QPointer<DataSet> m_list;
    QString m_keyField;
    QString m_listField;
    QVariantList m_keys;
};

// Read-only: the label follows the field, nothing is ever written.
class LabelBinding : public QObject {
    Q_OBJECT
public:
    LabelBinding(QLabel* label, DataSource* source, const QString& fieldName);
    ~LabelBinding() override;
    void refresh();

private:
    void attach();
    // The label, nullptr once it is gone or being destroyed (the binding is
    // its child and dies in ~QWidget, after ~QLabel has run).
    QLabel* label() const;
    QPointer<QWidget> m_label;
    QPointer<DataSource> m_source;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace data
