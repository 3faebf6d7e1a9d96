/*
 * Builds TZeilenGrid on top of TDBBGrid. ZellEditoren supplies one named line edit per column. It
 * filters the editor's keys and double clicks back into the grid and writes input into the current
 * record. ZeilenTitel draws header titles cut at the right and shows column messages as tool tips.
 * The grid keeps marks as row keys, taken from the key field. It watches its data set so it can
 * drop the marks when the master row changes, and it tracks whether a row it began is still
 * untouched (m_unberuehrt, m_beginnt). Key and mouse handlers post, insert or append rows, and
 * drop an untouched new row when the user moves away. A click on the current row opens an editor
 * on release, and a double click that meets that editor is still reported as one.
 */
#include "measurement/zeilengrid.h"

#include "measurement/ausfuehren.h"
#include "platform/data/datasetmodel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeaderV2>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

namespace {

// The cell editors: one line edit per column, named by its field; painting is
// left to the grid's striped delegate.
class ZellEditoren : public QStyledItemDelegate {
public:
    // m_maler is the delegate the grid had before this one. Painting goes to it so the stripes and
    // the mark highlighting stay. The grid is the parent and owns this delegate.
    ZellEditoren(TZeilenGrid* grid, QAbstractItemDelegate* maler)
        : QStyledItemDelegate(grid), m_grid(grid), m_maler(maler) {}

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override { m_maler->paint(p, o, i); }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override { return m_maler->sizeHint(o, i); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const data::Field* f = feld(index);
        // No editor is made for cells without a field, for fields that are not data fields, or for
        // columns made read-only. Such cells cannot be edited.
        if (!f || f->kind() != data::FieldKind::Data || m_grid->spalteNurLesen(f->fieldName())) return nullptr;
        const QString name = f->fieldName().toLower();
        auto* edit = new QLineEdit;
        edit->setFrame(false);
        // editorName gives an empty string for fields without a name set through setEditorName.
        edit->setObjectName(m_grid->editorName(name));
        // The length limit applies only to string fields with a positive size. Every type other
        // than string and memo is right-aligned.
        if (f->dataType() == data::FieldType::String && f->size() > 0) edit->setMaxLength(f->size());
        if (f->dataType() != data::FieldType::String && f->dataType() != data::FieldType::Memo)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The delegate filters its own editors. Its eventFilter turns Enter, Up, Down, double
        // clicks and key releases into calls on the grid.
        edit->installEventFilter(const_cast<ZellEditoren*>(this));
        // The lowercased field name in "feld" is how offenerEditor, offenesEditorWidget and
        // OnEditorTaste tell which field an editor belongs to.
        edit->setProperty("feld", name);
        edit->setToolTip(m_grid->spaltenMeldung(index.column()));
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        // OnEditorMenue replaces the standard context menu when it is set. Otherwise the standard
        // menu is shown modally and deleted afterwards.
        QObject::connect(edit, &QLineEdit::customContextMenuRequested, edit, [g = m_grid, edit](const QPoint& pos) {
            if (g->OnEditorMenue) g->OnEditorMenue(edit, pos);
            else if (QMenu* m = edit->createStandardContextMenu()) {
                m->exec(edit->mapToGlobal(pos));
                delete m;
            }
        });
        // For every column except the note column, the line edit itself is the editor widget.
        if (name != m_grid->notizFeld()) {
            edit->setParent(parent);
            return edit;
        }
        // The note: the edit with a button that opens the note window.
        auto* rahmen = new QWidget(parent);
        rahmen->setObjectName(edit->objectName() + QStringLiteral("Rahmen"));
        auto* lay = new QHBoxLayout(rahmen);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        lay->addWidget(edit);
        auto* knopf = new QToolButton(rahmen);
        knopf->setObjectName(edit->objectName() + QStringLiteral("Knopf"));
        knopf->setText(QStringLiteral("…"));
        knopf->setToolTip(QStringLiteral("Für Bemerkung bitte klicken."));
        // The button never takes focus, so clicking it leaves the focus in the line edit.
        knopf->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(knopf);
        // When the view focuses the frame, the focus goes on to the line edit inside it.
        rahmen->setFocusProxy(edit);
        QObject::connect(knopf, &QToolButton::clicked, m_grid, [g = m_grid] {
            if (g->OnNotizKnopf) g->OnNotizKnopf();
        });
        return rahmen;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QLineEdit* edit = zeile(editor);
        const data::Field* f = feld(index);
        // What the user typed stays when the row is written meanwhile.
        if (!edit || !f || edit->isModified()) return;
        // selectAll makes the first typed key replace the shown value. Clearing the modified flag
        // marks the text as the stored one.
        edit->setText(f->textOf(index.data(Qt::EditRole), false));
        edit->setModified(false);
        edit->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QLineEdit* edit = zeile(editor);
        data::Field* f = feld(index);
        data::DataSet* ds = m_grid->dataSet();
        // An editor that was not typed into writes nothing. klickEditorSchliessen relies on this
        // when it commits an untouched editor.
        if (!edit || !f || !ds || !edit->isModified()) return;
        bool geschrieben = false;
        messung::Ausfuehren([&] {
            // The editor is on the current row; the field's own text rules
            // (numbers, sign) take the input.
            if (index.row() != ds->recNo()) {
                // Rows other than the current one go through the model, and its setData result
                // decides whether the input was taken.
                geschrieben = model->setData(index, edit->text());
            } else {
                if (!ds->isEditing()) ds->edit();
                f->setText(edit->text());
                geschrieben = true;
            }
        });
        // After a refusal the modified flag stays set. setEditorData then keeps the typed text
        // instead of reloading the field.
        if (!geschrieben) {
            m_grid->eingabeAbgelehnt();
            return;
        }
        // Clearing the flag lets setEditorData refresh the editor again. editorGeschrieben ends
        // the row's untouched state.
        edit->setModified(false);
        m_grid->editorGeschrieben();
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& o, const QModelIndex&) const override {
        // The editor covers the whole cell rectangle, with no inset.
        editor->setGeometry(o.rect);
    }

    bool helpEvent(QHelpEvent* ev, QAbstractItemView* view, const QStyleOptionViewItem& o,
                   const QModelIndex& index) override {
        // The message in a column's title belongs to the current row's cell.
        const data::DataSet* ds = m_grid->dataSet();
        const QString meldung = m_grid->spaltenMeldung(index.column());
        // Only the current row's cell in a column that has a message gets the message. Every other
        // cell gets the default tool tip.
        if (ev->type() == QEvent::ToolTip && ds && index.row() == ds->recNo() && !meldung.isEmpty()) {
            QToolTip::showText(ev->globalPos(), meldung, view->viewport(), o.rect);
            return true;
        }
        return QStyledItemDelegate::helpEvent(ev, view, o, index);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        auto* edit = qobject_cast<QLineEdit*>(obj);
        // The note editor sits in its frame: the frame is the editor.
        QWidget* editor = edit && edit->parentWidget() && edit->parentWidget() != m_grid->viewport()
                              ? edit->parentWidget()
                              : edit;
        // A double click the grid claims as the second half of its opening click is swallowed, so
        // the line edit does not select a word.
        if (edit && ev->type() == QEvent::MouseButtonDblClick &&
            m_grid->editorDoppelklick(editor, static_cast<QMouseEvent*>(ev)->timestamp()))
            return true;
        if (edit && ev->type() == QEvent::KeyPress) {
            const int taste = static_cast<QKeyEvent*>(ev)->key();
            // These four keys never reach the line edit. editorVerlassen commits the text and
            // replays the key on the grid.
            if (taste == Qt::Key_Return || taste == Qt::Key_Enter || taste == Qt::Key_Up || taste == Qt::Key_Down) {
                m_grid->editorVerlassen(editor, taste);
                return true;
            }
        }
        // Every key release is reported with the field and the editor's whole text. The event is
        // not consumed.
        if (edit && ev->type() == QEvent::KeyRelease && m_grid->OnEditorTaste) {
            m_grid->OnEditorTaste(edit->property("feld").toString(), edit->text());
        }
        // For the note editor the base filter gets the frame, the widget the view registered as
        // editor. Tab, Escape and losing focus are then handled for the right widget.
        return QStyledItemDelegate::eventFilter(edit ? editor : obj, ev);
    }

private:
    // A column maps to its field through the data-set model. Without that model no column has a
    // field.
    data::Field* feld(const QModelIndex& index) const {
        const data::DataSetModel* m = m_grid->dataSetModel();
        return m ? m->fieldOfColumn(index.column()) : nullptr;
    }
    // Returns the editor itself, or the line edit inside the note frame.
    static QLineEdit* zeile(QWidget* editor) {
        if (auto* e = qobject_cast<QLineEdit*>(editor)) return e;
        return editor ? editor->findChild<QLineEdit*>() : nullptr;
    }

    TZeilenGrid* m_grid;
    QAbstractItemDelegate* m_maler;
};

// The column titles: a title too long for its column is shown from its start
// and shortened at the end (centred, the toolkit would cut it on both sides);
// a message in a title is its tool tip.
class ZeilenTitel : public QHeaderView {
public:
    explicit ZeilenTitel(TZeilenGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    // The text a section shows in `rect`; true when it had to be shortened,
    // `o` then holds the option to draw it with.
    bool gekuerzt(int spalte, const QRect& rect, QStyleOptionHeaderV2& o) const {
        // The style option is filled as the base class would fill it, then moved to the given
        // rectangle.
        initStyleOption(&o);
        initStyleOptionForIndex(&o, spalte);
        o.rect = rect;
        // platz is the width of the label area inside the section, so it leaves out the style's
        // margins and sort indicator.
        const int platz = style()->subElementRect(QStyle::SE_HeaderLabel, &o, this).width();
        // Example: a title 120 px wide in an 80 px label area is cut at the right to about 80 px
        // and drawn left-aligned.
        if (fontMetrics().horizontalAdvance(o.text) <= platz) return false;
        o.text = fontMetrics().elidedText(o.text, Qt::ElideRight, platz);
        o.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        o.textElideMode = Qt::ElideNone;
        return true;
    }
    QString angezeigt(int spalte) const {
        QStyleOptionHeaderV2 o;
        // The result depends on the section's current width and scroll position. A title that fits
        // comes back whole, as initStyleOptionForIndex set it.
        gekuerzt(spalte, QRect(sectionViewportPosition(spalte), 0, sectionSize(spalte), height()), o);
        return o.text;
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int spalte) const override {
        QStyleOptionHeaderV2 o;
        // Titles that fit, and invalid rectangles, are painted by the base class unchanged.
        if (!rect.isValid() || !gekuerzt(spalte, rect, o)) return QHeaderView::paintSection(p, rect, spalte);
        // The style may change pen and font on the painter, so its state is restored for the next
        // section.
        p->save();
        style()->drawControl(QStyle::CE_Header, &o, p, this);
        p->restore();
    }

    bool viewportEvent(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* he = static_cast<QHelpEvent*>(e);
            // logicalIndexAt returns -1 outside every section, and such a position gets no
            // message.
            const int spalte = logicalIndexAt(he->pos());
            const QString meldung = spalte >= 0 ? m_grid->spaltenMeldung(spalte) : QString();
            if (!meldung.isEmpty()) {
                // The tool tip is bound to the section's rectangle, so it hides when the pointer
                // leaves that column's title.
                QToolTip::showText(he->globalPos(), meldung, viewport(),
                                   QRect(sectionViewportPosition(spalte), 0, sectionSize(spalte), height()));
                return true;
            }
        }
        return QHeaderView::viewportEvent(e);
    }

private:
    TZeilenGrid* m_grid;
};

}  // namespace

TZeilenGrid::TZeilenGrid(QWidget* parent) : TDBBGrid(parent) {
    // The grid's previous delegate is handed in before it is replaced, so ZellEditoren can keep
    // painting through it.
    setItemDelegate(new ZellEditoren(this, itemDelegate()));
    auto* titel = new ZeilenTitel(this);
    titel->setFont(horizontalHeader()->font());
    // The font is copied from the old header before the new header takes its place.
    setHorizontalHeader(titel);
    setAltColor(QColor(0xEC, 0xFF, 0xEC));
    setZeilenanzeiger(true);
    // Typed keys open the editor at once; a click on the current row opens it
    // on release (mouseReleaseEvent): the toolkit's own edit on a click waits
    // for a double click, and every key typed in that wait would be lost.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setEinfuegenErlaubt(true);
    // Single cells are selected. Marked rows get their highlight from OnDrawColumnCell, not from
    // the selection.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setMinimumSectionSize(17);
    verticalHeader()->setDefaultSectionSize(17);
    horizontalHeader()->setFixedHeight(17);
    // Marked rows are drawn highlighted; the current row only by its cell.
    OnDrawColumnCell = [](TDBBGrid& g, QPainter&, QStyleOptionViewItem& o, const QModelIndex& i) {
        if (static_cast<TZeilenGrid&>(g).istMarkiert(i.row())) o.state |= QStyle::State_Selected;
        else o.state &= ~QStyle::State_Selected;
    };
    // Every click on a cell is passed on to OnZellKlick when that hook is set.
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (OnZellKlick) OnZellKlick();
    });
}

// Names are stored lowercased, so spalteNurLesen matches field names case-insensitively.
void TZeilenGrid::setSpalteNurLesen(const QString& feld, bool an) {
    if (an) m_nurLesen.insert(feld.toLower());
    else m_nurLesen.remove(feld.toLower());
}

// --- Marks ------------------------------------------------------------------------------

QVariant TZeilenGrid::schluesselVon(int zeile) const {
    // Returns a null value when there is no data set, no key field or the row index is out of
    // range. Otherwise it reads that row's key by index.
    const data::DataSet* ds = dataSet();
    const data::Field* f = ds ? ds->findField(m_schluessel) : nullptr;
    if (!f || zeile < 0 || zeile >= ds->recordCount()) return {};
    return ds->valueAt(zeile, f->index());
}

QVariantList TZeilenGrid::bezug() const {
    // The master row whose rows the grid shows.
    const data::DataSet* ds = dataSet();
    const data::DataSource* q = ds ? ds->masterSource() : nullptr;
    const data::DataSet* herr = q ? q->dataSet() : nullptr;
    // The first element is the master's address, 0 when there is none. Added to it is the master's
    // current bookmark key. Two lists are equal only for the same master at the same position.
    QVariantList out{QVariant::fromValue(quintptr(herr))};
    if (herr && herr->isActive()) out += herr->bookmark().key;
    return out;
}

// A row whose key reads as null is never marked.
bool TZeilenGrid::istMarkiert(int zeile) const {
    if (m_marken.isEmpty()) return false;
    const QVariant k = schluesselVon(zeile);
    if (k.isNull()) return false;
    for (const QVariant& m : m_marken)
        if (data::sameValue(m, k)) return true;
    return false;
}

void TZeilenGrid::markieren(int zeile, bool an) {
    const QVariant k = schluesselVon(zeile);
    // A row not yet stored has no key to be found by.
    if (k.isNull() || (k.toInt() == 0 && dataSet() && dataSet()->state() == data::DataSetState::Insert &&
                       zeile == dataSet()->recNo()))
        return;
    // The master reference is taken when the first mark is set. The reset handler compares against
    // it.
    if (m_marken.isEmpty()) m_markenBezug = bezug();
    // An existing key is removed when an is false and left as it is when an is true, so a key is
    // never held twice. The marking order is kept.
    for (int i = 0; i < m_marken.size(); ++i)
        if (data::sameValue(m_marken.at(i), k)) {
            if (!an) m_marken.removeAt(i);
            viewport()->update();
            return;
        }
    if (an) m_marken << k;
    viewport()->update();
}

void TZeilenGrid::MarkierungenLoeschen() {
    if (m_marken.isEmpty()) return;
    m_marken.clear();
    viewport()->update();
}

// Each mark, in the order it was marked, is matched against the loaded rows, and only the first
// match is taken. A mark whose row is not loaded gives no bookmark.
QList<data::Bookmark> TZeilenGrid::Markierungen() const {
    QList<data::Bookmark> out;
    const data::DataSet* ds = dataSet();
    if (!ds || !ds->isActive() || m_marken.isEmpty()) return out;
    for (const QVariant& m : m_marken)
        for (int r = 0; r < ds->recordCount(); ++r)
            if (data::sameValue(schluesselVon(r), m)) {
                out << data::Bookmark{QVariantList{m}, r};
                break;
            }
    return out;
}

// Connections are rebuilt only when the data set has changed. Switching to another set, or to
// none, drops every mark.
void TZeilenGrid::datenmengeBeobachten() {
    data::DataSet* ds = dataSet();
    if (ds == m_beobachtet) return;
    for (const auto& c : std::as_const(m_verbindungen)) disconnect(c);
    m_verbindungen.clear();
    m_beobachtet = ds;
    m_marken.clear();
    if (!ds) return;
    // Rows of another master row: the marks go.
    m_verbindungen << connect(ds, &data::DataSet::reset, this, [this] {
        if (!m_marken.isEmpty() && bezug() != m_markenBezug) MarkierungenLoeschen();
    });
    // Any state other than Insert ends the untouched state, for example after a post, a cancel or
    // editing an existing row.
    m_verbindungen << connect(ds, &data::DataSet::stateChanged, this, [this] {
        if (dataSet() && dataSet()->state() != data::DataSetState::Insert) m_unberuehrt = false;
    });
    // Field changes made while neueZeile appends or inserts do not count as the user touching the
    // row.
    m_verbindungen << connect(ds, &data::DataSet::fieldChanged, this, [this](data::Field*) {
        if (!m_beginnt) m_unberuehrt = false;
    });
}

// --- Cells --------------------------------------------------------------------------------

QLineEdit* TZeilenGrid::offenerEditor(const QString& feld) const {
    // Returns nullptr when the field's column is hidden or is not the current cell's column.
    // Otherwise it looks for a visible editor whose "feld" matches.
    const data::DataSetModel* m = dataSetModel();
    if (!m) return nullptr;
    const int spalte = m->columnOfField(feld);
    if (spalte < 0 || isColumnHidden(spalte)) return nullptr;
    const QModelIndex i = currentIndex();
    if (!i.isValid() || i.column() != spalte) return nullptr;
    // The open editor of the current cell.
    for (QLineEdit* e : viewport()->findChildren<QLineEdit*>())
        if (e->property("feld").toString() == feld.toLower() && e->isVisible()) return e;
    return nullptr;
}

QWidget* TZeilenGrid::offenesEditorWidget() const {
    // Outside the editing state there is no open editor. The note editor is returned as its frame,
    // the widget the view knows.
    if (state() != QAbstractItemView::EditingState) return nullptr;
    for (QLineEdit* e : viewport()->findChildren<QLineEdit*>())
        if (e->isVisible() && e->property("feld").isValid())
            return e->parentWidget() == viewport() ? static_cast<QWidget*>(e) : e->parentWidget();
    return nullptr;
}

void TZeilenGrid::setModel(QAbstractItemModel* model) {
    TDBBGrid::setModel(model);
    // A new model may bring a new data set, so the connections and the marks follow it.
    datenmengeBeobachten();
}

void TZeilenGrid::setSpaltenTitel(int spalte, const QString& titel) {
    if (data::DataSetModel* m = dataSetModel()) m->setTitle(spalte, titel);
    // When the column had a message, it is removed and the editors' tool tips are refreshed, which
    // now empties them.
    if (m_meldungen.remove(spalte) > 0) meldungZeigen(spalte);
}

void TZeilenGrid::setSpaltenMeldung(int spalte, const QString& meldung) {
    // The message is written into the model as the column's title. An empty message removes the
    // column's entry.
    if (data::DataSetModel* m = dataSetModel()) m->setTitle(spalte, meldung);
    if (meldung.isEmpty()) m_meldungen.remove(spalte);
    else m_meldungen.insert(spalte, meldung);
    meldungZeigen(spalte);
}

void TZeilenGrid::meldungZeigen(int spalte) {
    const QString meldung = spaltenMeldung(spalte);
    // Each visible editor is matched to its column by the cell under its centre.
    for (QLineEdit* e : viewport()->findChildren<QLineEdit*>())
        if (e->isVisible() && indexAt(e->mapTo(viewport(), e->rect().center())).column() == spalte)
            e->setToolTip(meldung);
}

QString TZeilenGrid::angezeigterTitel(int spalte) const {
    // This relies on the constructor having installed a ZeilenTitel as the horizontal header.
    return static_cast<const ZeilenTitel*>(horizontalHeader())->angezeigt(spalte);
}

QString TZeilenGrid::spaltenTitel(int spalte) const {
    return model() ? model()->headerData(spalte, Qt::Horizontal).toString() : QString();
}

bool TZeilenGrid::unberuehrteNeueZeile() const {
    const data::DataSet* ds = dataSet();
    if (!m_unberuehrt || !ds || ds->state() != data::DataSetState::Insert) return false;
    // Typed into, though not yet written: touched.
    const QWidget* e = offenesEditorWidget();
    const QLineEdit* edit = qobject_cast<const QLineEdit*>(e);
    if (!edit && e) edit = e->findChild<QLineEdit*>();
    // With no open editor, the row is untouched.
    return !edit || !edit->isModified();
}

bool TZeilenGrid::spalteBearbeitbar(int spalte) const {
    const data::DataSetModel* m = dataSetModel();
    const data::Field* f = m ? m->fieldOfColumn(spalte) : nullptr;
    // A column is editable only if the base class allows it and the column was not made read-only
    // here.
    return TDBBGrid::spalteBearbeitbar(spalte) && f && !spalteNurLesen(f->fieldName());
}

void TZeilenGrid::zeileBeginnen(bool anhaengen) { neueZeile(anhaengen); }

void TZeilenGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The note's editor is a frame around the line edit that carries the
    // cell editors' filter; the toolkit takes the filter off the frame only,
    // and the line edit losing the focus would then report to a view that no
    // longer knows the frame.
    if (editor && editor->parentWidget() == viewport())
        for (QLineEdit* e : editor->findChildren<QLineEdit*>()) e->removeEventFilter(itemDelegate());
    // The base class then closes the editor in the usual way.
    TDBBGrid::closeEditor(editor, hint);
}

void TZeilenGrid::unberuehrteVerwerfen() {
    if (unberuehrteNeueZeile()) {
        m_unberuehrt = false;
        // The flag is cleared before cancel, so the discard runs only once.
        dataSet()->cancel();
    }
}

void TZeilenGrid::zeileSpeichern() {
    data::DataSet* ds = dataSet();
    if (!ds) return;
    // What is typed in an open cell counts.
    if (QWidget* e = offenesEditorWidget()) commitData(e);
    if (!ds->isEditing()) return;
    unberuehrteVerwerfen();
    // If the untouched row was cancelled, the set is no longer editing and nothing is posted.
    if (ds->isEditing()) ds->post();
}

void TZeilenGrid::neueZeile(bool anhaengen) {
    data::DataSet* ds = dataSet();
    // Nothing is begun on an inactive, unmodifiable or read-only grid.
    if (!ds || !ds->isActive() || !ds->canModify() || nurLesen()) return;
    if (unberuehrteNeueZeile()) return;  // one empty row at a time
    // m_beginnt is cleared again on every path, including when append or insert throws. The
    // exception is then passed on.
    m_beginnt = true;
    try {
        anhaengen ? ds->append() : ds->insert();
    } catch (...) {
        m_beginnt = false;
        throw;
    }
    m_beginnt = false;
    // A rule may have given the row up again.
    m_unberuehrt = ds->state() == data::DataSetState::Insert;
}

void TZeilenGrid::editorVerlassen(QWidget* editor, int taste) {
    // A refused input keeps the editor open and nothing moves.
    if (!editorUebernehmen(editor)) return;
    // The focus goes back to the grid, and the key is replayed on it. Enter then posts the row,
    // and Up and Down move to another row or append one.
    setFocus(Qt::OtherFocusReason);
    QKeyEvent ev(QEvent::KeyPress, taste, Qt::NoModifier);
    keyPressEvent(&ev);
}

void TZeilenGrid::keyPressEvent(QKeyEvent* event) {
    // The data set is checked on every key, because the model's set may have changed since
    // setModel.
    datenmengeBeobachten();
    data::DataSet* ds = dataSet();
    const int taste = event->key();
    const bool umschalt = event->modifiers() & Qt::ShiftModifier;
    // An accepted event stops here. The action runs through messung::Ausfuehren.
    auto ausfuehren = [&](const std::function<void()>& f) {
        event->accept();
        messung::Ausfuehren(f);
    };
    if (!ds || !ds->isActive()) return TDBBGrid::keyPressEvent(event);
    if (state() != QAbstractItemView::EditingState) {
        // These keys apply only outside the editing state. While an editor is open, the editor's
        // filter handles them.
        if (taste == Qt::Key_Return || taste == Qt::Key_Enter) return ausfuehren([this] { zeileSpeichern(); });
        if (taste == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) return ausfuehren([this] { neueZeile(false); });
        // Example: with 5 rows and recNo 4, Down appends a sixth row. An empty set appends its
        // first row. Shift+Down never appends.
        if (taste == Qt::Key_Down && !umschalt && (ds->isEmpty() || ds->recNo() == ds->recordCount() - 1))
            return ausfuehren([this] { neueZeile(true); });
        // Home and End stay in the row; with Ctrl they go to the first and last row.
        const bool strg = event->modifiers() & Qt::ControlModifier;
        if (taste == Qt::Key_Up || taste == Qt::Key_Down || taste == Qt::Key_PageUp || taste == Qt::Key_PageDown ||
            (strg && (taste == Qt::Key_Home || taste == Qt::Key_End))) {
            if (unberuehrteNeueZeile()) {
                // The empty row goes; the cursor stays where it comes to rest.
                ausfuehren([this] { unberuehrteVerwerfen(); });
                // Up and Down only discard the empty row, and the cursor stays where the cancel
                // leaves it. Page and Ctrl+Home/End still move afterwards.
                if (taste == Qt::Key_Up || taste == Qt::Key_Down) return;
            }
            if (umschalt && (taste == Qt::Key_Up || taste == Qt::Key_Down)) {
                const int von = ds->recNo();
                TDBBGrid::keyPressEvent(event);
                // The row left and the row reached are both marked, so repeated Shift+Down extends
                // the marks one row at a time.
                markieren(von, true);
                markieren(ds->recNo(), true);
                return;
            }
        }
    }
    TDBBGrid::keyPressEvent(event);
}

void TZeilenGrid::mousePressEvent(QMouseEvent* event) {
    datenmengeBeobachten();
    // A pending click from an earlier press is dropped.
    m_klickZelle = QPersistentModelIndex();
    const QModelIndex i = indexAt(event->position().toPoint());
    data::DataSet* ds = dataSet();
    if (i.isValid() && ds && i.row() != ds->recNo() && unberuehrteNeueZeile()) {
        // The clicked row is found again after the empty row went.
        const QVariant k = schluesselVon(i.row());
        messung::Ausfuehren([this] { unberuehrteVerwerfen(); });
        int r = -1;
        for (int z = 0; z < ds->recordCount() && r < 0; ++z)
            if (data::sameValue(schluesselVon(z), k)) r = z;
        // If the clicked row can no longer be found, the click is dropped. The event never reaches
        // the base class, so it neither selects nor edits.
        if (r < 0) return;
        setCurrentIndex(model()->index(r, i.column()));
        return;
    }
    const Qt::KeyboardModifiers mod = event->modifiers();
    // A plain click on a cell of the current row edits it (on release).
    if (i.isValid() && ds && event->button() == Qt::LeftButton && !(mod & (Qt::ControlModifier | Qt::ShiftModifier)) &&
        i.row() == ds->recNo())
        m_klickZelle = i;
    // The press time lets editorDoppelklick tell whether a later double click belongs to this
    // click.
    m_klickZeitpunkt = event->timestamp();
    if (i.isValid() && event->button() == Qt::LeftButton && (mod & (Qt::ControlModifier | Qt::ShiftModifier))) {
        if (mod & Qt::ShiftModifier) {
            // The range runs from the last clicked row, or else from the current row. Example:
            // anchor 2 and Shift+click on row 5 mark rows 2 to 5. Shift+click never unmarks.
            const int von = m_anker >= 0 ? m_anker : (ds ? ds->recNo() : i.row());
            for (int r = std::min(von, i.row()); r <= std::max(von, i.row()); ++r) markieren(r, true);
        } else {
            markieren(i.row(), !istMarkiert(i.row()));
            m_anker = i.row();
        }
        // Marking clicks still move the current cell, but they are not passed to the base class.
        setCurrentIndex(i);
        event->accept();
        return;
    }
    if (i.isValid()) m_anker = i.row();
    TDBBGrid::mousePressEvent(event);
}

void TZeilenGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The pending click is taken and cleared before the base class runs, so it is used at most
    // once.
    const QPersistentModelIndex zelle = m_klickZelle;
    m_klickZelle = QPersistentModelIndex();
    TDBBGrid::mouseReleaseEvent(event);
    const data::DataSet* ds = dataSet();
    // An editor opens only when the grid is editable, the clicked row is still current, no editor
    // is open, the grid has focus and the release is over the pressed cell.
    if (!zelle.isValid() || nurLesen() || !ds || zelle.row() != ds->recNo() || state() == QAbstractItemView::EditingState ||
        !hasFocus() || indexAt(event->position().toPoint()) != QModelIndex(zelle))
        return;
    setCurrentIndex(zelle);
    // AllEditTriggers forces the edit regardless of the edit triggers set in the constructor. The
    // editor is remembered so a double click can close it again.
    if (edit(zelle, QAbstractItemView::AllEditTriggers, nullptr)) m_klickEditor = offenesEditorWidget();
}

void TZeilenGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    m_klickZelle = QPersistentModelIndex();
    // A double click on the grid closes an editor opened by its first click, as long as nothing
    // was typed into it.
    klickEditorSchliessen();
    TDBBGrid::mouseDoubleClickEvent(event);
}

bool TZeilenGrid::klickEditorSchliessen() {
    QWidget* editor = m_klickEditor;
    m_klickEditor = nullptr;
    const QLineEdit* e = qobject_cast<QLineEdit*>(editor);
    if (!e && editor) e = editor->findChild<QLineEdit*>();
    // Returns false when there is no click editor, when it is hidden or when it was typed into. In
    // all three cases it stays open.
    if (!e || !editor->isVisible() || e->isModified()) return false;
    // Since the editor is unmodified, the commit writes nothing. The focus then returns to the
    // grid.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus(Qt::MouseFocusReason);
    return true;
}

bool TZeilenGrid::editorDoppelklick(QWidget* editor, quint64 zeitpunkt) {
    // Only the editor the first click of this double click opened, untouched.
    if (!editor || editor != m_klickEditor || zeitpunkt < m_klickZeitpunkt ||
        zeitpunkt - m_klickZeitpunkt > quint64(QApplication::doubleClickInterval()))
        return false;
    // The cell is taken from the editor's geometry while the editor still exists.
    const QPersistentModelIndex zelle = indexAt(editor->geometry().center());
    if (!klickEditorSchliessen()) return false;
    // The double click is reported as if the grid had received it.
    if (zelle.isValid()) Q_EMIT doubleClicked(zelle);
    return true;
}

void TZeilenGrid::focusOutEvent(QFocusEvent* event) {
    // A pop-up menu or another window is no leaving; the own editor neither.
    const Qt::FocusReason grund = event->reason();
    QWidget* neu = QApplication::focusWidget();
    // Focus that moves into one of the grid's own children, such as an editor, does not count as
    // leaving.
    const bool eigenerEditor = neu && isAncestorOf(neu);
    if (grund != Qt::PopupFocusReason && grund != Qt::ActiveWindowFocusReason && !eigenerEditor) {
        messung::Ausfuehren([this] { unberuehrteVerwerfen(); });
    }
    TDBBGrid::focusOutEvent(event);
}
