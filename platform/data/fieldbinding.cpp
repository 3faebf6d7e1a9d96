/*
 * Binds data set fields to Qt widgets so that each widget shows the active row's value and writes
 * what the user enters back into that field. FieldBinding holds the shared flow: the first edit
 * puts the data set into edit state and marks input pending, and a focus change, Return, or the
 * data set's update-record handler writes the widget's contents through the subclass's
 * writeInput(). Two flags are shared with every subclass: m_updating stops signals that the
 * binding's own writes set off from coming back as user input or refreshes, and m_pending keeps
 * unwritten input from being overwritten by a refresh. LabelBinding only shows a field's display
 * text.
 */
#include "platform/data/fieldbinding.h"

#include "platform/dialogs/dialogs.h"
#include "platform/text/numberformat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace data {

FieldBinding::FieldBinding(DataSource* source, const QString& fieldName, QWidget* widget)
    : QObject(widget), m_widget(widget), m_source(source), m_fieldName(fieldName) {
    // The filter sees focus changes before the widget does; eventFilter() turns them into commits
    // and refreshes.
    widget->installEventFilter(this);
    // A new data set on the source moves every connection and the update-record handler over to
    // it, then shows its value.
    if (source) connect(source, &DataSource::dataSetChanged, this, [this]() {
            detach();
            attach();
            refresh();
        });
    // No refresh here; each subclass calls its own refresh() at the end of its constructor, once
    // its widget pointer is set.
    attach();
}

FieldBinding::~FieldBinding() { detach(); }

void FieldBinding::attach() {
    m_dataSet = m_source ? m_source->dataSet() : nullptr;
    if (!m_dataSet) return;
    DataSet* ds = m_dataSet;
    const auto show = [this]() {
        if (!m_updating) refresh();
    };
    m_connections << connect(ds, &DataSet::reset, this, show);
    m_connections << connect(ds, &DataSet::currentChanged, this, show);
    // Leaving edit or insert state (post or cancel) drops unwritten input, so the widget then
    // shows the stored value.
    m_connections << connect(ds, &DataSet::stateChanged, this, [this, ds]() {
        if (!ds->isEditing()) m_pending = false;
        if (!m_updating && !m_pending) refresh();
    });
    // Only changes to the active row matter, and never while typed input is waiting to be written.
    m_connections << connect(ds, &DataSet::rowChanged, this, [this, ds](int row) {
        if (row == ds->recNo() && !m_updating && !m_pending) refresh();
    });
    // The data set runs this handler before it stores the row, so text still in the widget is
    // written first.
    m_handlerId = ds->addUpdateRecordHandler([this]() { commit(); });
}

void FieldBinding::detach() {
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    // A handler id of 0 means no handler is registered.
    if (m_dataSet && m_handlerId) m_dataSet->removeUpdateRecordHandler(m_handlerId);
    m_handlerId = 0;
}

// Null while there is no data set, it is closed, or it has no field of this name.
Field* FieldBinding::field() const {
    if (!m_dataSet || !m_dataSet->isActive()) return nullptr;
    return m_dataSet->findField(m_fieldName);
}

// Returns true when the typed input may be kept and later written. Otherwise the widget goes back
// to the field's value.
bool FieldBinding::beginUserInput() {
    Field* f = field();
    if (!f || m_updating) return false;
    if (!f->userEditable()) {
        // A key or link the program sets: what was typed goes again.
        refresh();
        dialogs::beep();
        return false;
    }
    // Without autoEdit, a data set in browse state takes no input. The typed text is replaced by
    // the stored value.
    if (!m_dataSet->isEditing()) {
        if (!m_source->autoEdit()) {
            refresh();
            return false;
        }
        try {
            // edit() emits stateChanged. With m_updating set, that signal does not refresh, so the
            // key the user just typed stays in the widget.
            m_updating = true;
            m_dataSet->edit();
            m_updating = false;
        } catch (const Abort&) {
            m_updating = false;
            refresh();
            return false;
        } catch (const DbError& e) {
            m_updating = false;
            dialogs::error(e.message());
            refresh();
            return false;
        }
    }
    m_pending = true;
    return true;
}

void FieldBinding::commit() {
    if (!m_pending) return;
    Field* f = field();
    if (!f || !m_dataSet->isEditing()) {
        m_pending = false;
        return;
    }
    m_updating = true;
    // If writing fails, the exception goes to the caller and m_pending stays set. The widget keeps
    // the input, and the next commit writes it again.
    try {
        writeInput(*f);
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
    m_pending = false;
    // Shows the stored value in the field's own format. For example, a typed "1,5" comes back
    // formatted by the field's edit text.
    refresh();
}

// Used where no caller could handle an error (focus, Return, clicks). Exceptions other than Abort
// and DbError still propagate.
void FieldBinding::commitShowingErrors() {
    try {
        commit();
    } catch (const Abort&) {
    } catch (const DbError& e) {
        dialogs::error(e.message());
    }
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget) {
        // Leaving the widget writes any pending input. Entering it refreshes so a line edit
        // switches from display text to edit text.
        if (event->type() == QEvent::FocusOut) commitShowingErrors();
        else if (event->type() == QEvent::FocusIn && !m_pending) refresh();
    }
    // The event always reaches the widget as well.
    return QObject::eventFilter(watched, event);
}

// --- Line edit ---------------------------------------------------------------

LineEditBinding::LineEditBinding(QLineEdit* edit, DataSource* source, const QString& fieldName)
    : FieldBinding(source, fieldName, edit), m_edit(edit) {
    // textEdited fires only on user edits, not on the setText() calls in refresh().
    connect(edit, &QLineEdit::textEdited, this, [this]() { beginUserInput(); });
    connect(edit, &QLineEdit::returnPressed, this, [this]() { commitShowingErrors(); });
    refresh();
}

void LineEditBinding::refresh() {
    const Field* f = field();
    // A field the user may not type into is locked but stays visible and readable.
    sperren(f && !f->userEditable());
    m_updating = true;
    // A String field can never hold more than its size, so the edit takes no more characters.
    if (f && f->size() > 0 && f->dataType() == FieldType::String) m_edit->setMaxLength(f->size());
    m_edit->setText(f ? (m_edit->hasFocus() ? f->editText() : f->displayText()) : QString());
    // A text longer than the edit shows its start.
    if (!m_edit->hasFocus()) m_edit->setCursorPosition(0);
    m_updating = false;
    // refresh() discards pending input in every binding.
    m_pending = false;
}

void LineEditBinding::sperren(bool an) {
    // Repeated calls do nothing, so the saved state is never overwritten with the locked state.
    if (an == m_gesperrt) return;
    m_gesperrt = an;
    if (an) {
        m_vorher = {m_edit->isReadOnly(), m_edit->focusPolicy()};
        m_edit->setReadOnly(true);
        // Tab passes over it; a click still reaches its text.
        m_edit->setFocusPolicy(Qt::ClickFocus);
    } else {
        m_edit->setReadOnly(m_vorher.nurLesen);
        m_edit->setFocusPolicy(m_vorher.fokus);
    }
}

bool LineEditBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && m_gesperrt && event->type() == QEvent::KeyPress) {
        // A key typed into a field the program sets is refused audibly.
        const auto* k = static_cast<QKeyEvent*>(event);
        // Only printable characters beep, so navigation keys and shortcuts such as Ctrl+C stay
        // silent.
        if (!k->text().isEmpty() && k->text().at(0).isPrint() &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            dialogs::beep();
    }
    // The base filter runs first because its FocusIn refresh sets the text, which would clear a
    // selection made earlier.
    const bool weiter = FieldBinding::eventFilter(watched, event);
    if (watched == m_edit && event->type() == QEvent::FocusIn) {
        // The line edit itself selects only for Tab and shortcuts; a command
        // that puts the focus here counts the same. A click places the caret.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            m_edit->selectAll();
            break;
        default:
            break;
        }
    }
    return weiter;
}

void LineEditBinding::writeInput(Field& f) {
    const QString t = m_edit->text();
    // Empty text becomes NULL for every field type, including String, where setText("") would
    // store an empty string.
    if (t.isEmpty()) f.clear();
    else f.setText(t);
}

// --- Date --------------------------------------------------------------------

DateEditBinding::DateEditBinding(QLineEdit* edit, DataSource* source, const QString& fieldName)
    : FieldBinding(source, fieldName, edit), m_edit(edit) {
    // Blanks show as '_', and the dots are fixed by the mask.
    edit->setInputMask(QStringLiteral("99.99.9999;_"));
    connect(edit, &QLineEdit::textEdited, this, [this]() { beginUserInput(); });
    connect(edit, &QLineEdit::returnPressed, this, [this]() { commitShowingErrors(); });
    refresh();
}

// Shows only the date part. Nothing from the field's formats is used, and no lock is applied for
// fields the user may not edit.
void DateEditBinding::refresh() {
    const Field* f = field();
    m_updating = true;
    const QDateTime dt = f ? f->asDateTime() : QDateTime();
    m_edit->setText(dt.isValid() ? text::formatDate(dt.date()) : QString());
    m_updating = false;
    m_pending = false;
}

bool DateEditBinding::eventFilter(QObject* watched, QEvent* event) {
    const bool weiter = FieldBinding::eventFilter(watched, event);
    // After the line edit's own focus handling and the click that gave the
    // focus, which would put the caret behind the mask's blanks.
    if (watched == m_edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_edit, [e = m_edit] {
            if (e->hasFocus()) e->selectAll();
        });
    return weiter;
}

void DateEditBinding::writeInput(Field& f) {
    const QString t = m_edit->text();
    QString digits = t;
    // An untouched mask reads "__.__.____" and leaves no digits, so it stores NULL. A half-filled
    // "12.03.____" goes on to parsing and fails there.
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    if (digits.isEmpty()) {
        f.clear();
        return;
    }
    const QDate d = text::parseDate(t);
    if (!d.isValid()) throw DbError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(t));
    // The date is stored as a wall clock at that day, see wallclock.h.
    f.setValue(wallClock(d));
}

// --- Memo --------------------------------------------------------------------

MemoBinding::MemoBinding(QPlainTextEdit* edit, DataSource* source, const QString& fieldName)
    : FieldBinding(source, fieldName, edit), m_edit(edit) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this]() {
        // textChanged fires on setPlainText() too, so the m_updating guard keeps refresh() from
        // counting as user input.
        if (!m_updating) beginUserInput();
    });
    refresh();
}

void MemoBinding::refresh() {
    const Field* f = field();
    m_updating = true;
    QString t = f ? f->asString() : QString();
    // A memo of blanks only (a new row's rule may put one there) shows empty:
    // what the user types then is stored as typed, with no invisible blank
    // before or after it; left untouched, the stored blanks stay.
    if (t.count(QLatin1Char(' ')) == t.size()) t.clear();
    m_edit->setPlainText(t);
    m_updating = false;
    m_pending = false;
}

void MemoBinding::writeInput(Field& f) {
    const QString t = m_edit->toPlainText();
    // An emptied memo whose field is NULL stays NULL. An empty string is stored only over a
    // non-NULL value.
    if (t.isEmpty() && f.isNull()) return;
    f.setValue(t);
}

// --- Check box -------------------------------------------------------------------

CheckBoxBinding::CheckBoxBinding(QCheckBox* box, DataSource* source, const QString& fieldName)
    : FieldBinding(source, fieldName, box), m_box(box) {
    connect(box, &QCheckBox::clicked, this, [this]() {
        // A click writes at once, since a check box gives no later moment such as focus-out with
        // text in it.
        if (beginUserInput()) commitShowingErrors();
    });
    refresh();
}

void CheckBoxBinding::refresh() {
    const Field* f = field();
    m_updating = true;
    m_box->setChecked(f && f->asBoolean());
    m_updating = false;
    m_pending = false;
}

void CheckBoxBinding::writeInput(Field& f) { f.setValue(m_box->isChecked()); }

// --- Lookup combo box ------------------------------------------------------------

LookupComboBinding::LookupComboBinding(QComboBox* combo, DataSource* source, const QString& fieldName,
                                       DataSet* listDataSet, const QString& keyField, const QString& listField)
    : FieldBinding(source, fieldName, combo), m_combo(combo), m_list(listDataSet), m_keyField(keyField),
      m_listField(listField) {
    // Only keys from the list can be chosen, never free text.
    combo->setEditable(false);
    connect(combo, &QComboBox::activated, this, [this]() {
        if (beginUserInput()) commitShowingErrors();
    });
    if (listDataSet) {
        const auto reload = [this]() {
            // A list data set in edit or insert state is not reloaded, so its unsaved row does not
            // appear. The reload runs when that state ends.
            if (m_list && !m_list->isEditing()) {
                reloadList();
                refresh();
            }
        };
        connect(listDataSet, &DataSet::reset, this, reload);
        connect(listDataSet, &DataSet::rowRemoved, this, reload);
        connect(listDataSet, &DataSet::stateChanged, this, reload);
    }
    reloadList();
    refresh();
}

void LookupComboBinding::reloadList() {
    m_updating = true;
    m_combo->clear();
    m_keys.clear();
    if (m_list && m_list->isActive()) {
        const Field* k = m_list->findField(m_keyField);
        const Field* t = m_list->findField(m_listField);
        if (k && t)
            for (int r = 0; r < m_list->recordCount(); ++r) {
                // m_keys stays parallel to the combo items: item i shows row i's list field and
                // stands for row i's key.
                m_keys << m_list->valueAt(r, k->index());
                m_combo->addItem(m_list->textAt(r, t->index(), true));
            }
    }
    // Nothing is selected until refresh() matches the field's value.
    m_combo->setCurrentIndex(-1);
    m_updating = false;
}

void LookupComboBinding::refresh() {
    const Field* f = field();
    int idx = -1;
    if (f && !f->isNull())
        for (int i = 0; i < m_keys.size(); ++i)
            if (sameValue(m_keys.at(i), f->value())) {
                idx = i;
                break;
            }
    m_updating = true;
    m_combo->setCurrentIndex(idx);
    m_updating = false;
    m_pending = false;
}

void LookupComboBinding::writeInput(Field& f) {
    const int i = m_combo->currentIndex();
    // With nothing chosen, the field keeps its value.
    if (i < 0 || i >= m_keys.size()) return;
    f.setValue(m_keys.at(i));
}

// --- Label -------------------------------------------------------------------

LabelBinding::LabelBinding(QLabel* label, DataSource* source, const QString& fieldName)
    : QObject(label), m_label(label), m_source(source), m_fieldName(fieldName) {
    // A label only shows the field, so it keeps no update-record handler or pending state, unlike
    // FieldBinding.
    if (source) connect(source, &DataSource::dataSetChanged, this, [this]() {
            attach();
            refresh();
        });
    attach();
    refresh();
}

LabelBinding::~LabelBinding() {
    if (QLabel* l = label()) l->clear();
}

// The QPointer becomes null once the label is gone, and refresh() then does nothing.
QLabel* LabelBinding::label() const { return qobject_cast<QLabel*>(m_label.data()); }

void LabelBinding::attach() {
    // Connections to a previous data set are dropped before the new one is connected.
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds) return;
    const auto show = [this]() { refresh(); };
    m_connections << connect(ds, &DataSet::reset, this, show) << connect(ds, &DataSet::currentChanged, this, show)
                  << connect(ds, &DataSet::rowChanged, this, show) << connect(ds, &DataSet::stateChanged, this, show)
                  << connect(ds, &DataSet::fieldChanged, this, show);
}

void LabelBinding::refresh() {
    QLabel* l = label();
    if (!l) return;
    DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    const Field* f = ds && ds->isActive() ? ds->findField(m_fieldName) : nullptr;
    // An empty data set shows nothing unless a row is being inserted or edited. That row's value
    // is then shown.
    l->setText(f && (!ds->isEmpty() || ds->isEditing()) ? f->displayText() : QString());
}

}  // namespace data
