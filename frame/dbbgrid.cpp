/*
 * Shows a DataSet from a DataSource in a table view and adds editing behaviour on top of
 * QTableView. Each change of the source's data set rebuilds a DataSetModel for it; without a data
 * set an empty model still shows the configured column titles. StreifenDelegate paints stripes and
 * the special fields (bytes, images, memos, booleans) and edits numbers and dates as text.
 * keyPressEvent and moveCursor decide how keys delete, cancel, append or insert rows, start a
 * first row in an empty grid and skip cells that cannot be typed into. Column widths follow the
 * visible rows, and a hidden view waits until it is shown before they are measured.
 */
#include "frame/dbbgrid.h"

#include "platform/data/datasetmodel.h"
#include "platform/dialogs/dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyledItemDelegate>

namespace {

// The grid without data: no rows, the column titles only.
class LeeresModell : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The model is reset so the header asks for the new titles and column count.
    void setTitel(const QStringList& titel) {
        beginResetModel();
        m_titel = titel;
        endResetModel();
    }
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
    // A valid parent gives 0, as for any flat table model.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_titel.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // Only horizontal display titles exist; a section beyond the list of titles gets no title.
        if (role != Qt::DisplayRole || o != Qt::Horizontal || section >= m_titel.size()) return {};
        return m_titel.at(section);
    }

private:
    QStringList m_titel;
};

class StreifenDelegate : public QStyledItemDelegate {
public:
    explicit StreifenDelegate(TDBBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The order below matters: the grid's handler sees the option first, then the stripe colour is
    // chosen, then the content is drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        TDBBGrid& g = *m_grid;

        // 1. the grid's own handler
        if (g.OnDrawColumnCell) g.OnDrawColumnCell(g, *painter, opt, index);

        // 2. the stripe
        const bool markiert = opt.state & QStyle::State_Selected;
        // A background the item brings along is kept as the base colour; otherwise the palette's
        // base colour is used.
        const QColor basis = opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush.color()
                                                                        : opt.palette.color(QPalette::Base);
        const QColor markierung = opt.palette.color(QPalette::Highlight);
        // The 1-based record number only exists with a bound data set; 0 turns the record-based
        // stripes off.
        const int satzNr = g.dataSet() ? index.row() + 1 : 0;
        const QColor farbe = g.hintergrund(g.sichtbareZeile(index.row()), satzNr, markiert, basis, markierung);
        // Selected cells keep the style's highlight instead of the stripe.
        if (!markiert) opt.backgroundBrush = farbe;

        // 3. the content
        if (!g.DefaultDrawing() && g.OnDrawColumnCell) {
            // A custom handler draws the content itself, so the cell is first filled with the
            // stripe colour.
            painter->fillRect(opt.rect, farbe);
            g.OnDrawColumnCell(g, *painter, opt, index);
            // 4. special fields over the content, whoever drew it
            spezial(painter, opt, index, farbe);
            return;
        }
        if (spezial(painter, opt, index, farbe)) return;
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

    // An editor the user has typed into keeps what was typed when its row is
    // written or read again meanwhile (a post, a rule setting a field); it is
    // loaded only while it still shows what was loaded last.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Example: the editor loaded "3,5" and the user typed "4"; a reload of the row leaves "4"
        // there because it no longer equals the stored "3,5".
        const QVariant geladen = editor->property(kGeladen);
        if (geladen.isValid() && wert(editor) != geladen) return;
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (const data::Field* f = alsText(index); f && edit) edit->setText(f->textOf(index.data(Qt::EditRole), false));
        else QStyledItemDelegate::setEditorData(editor, index);
        // Remembers what was loaded, so a later call can tell whether the user has typed since.
        editor->setProperty(kGeladen, wert(editor));
    }

    // Numbers and dates are edited as the text their field gives, with every
    // decimal it stores and the decimal comma, and read back by the field's
    // own text rules: the toolkit's number editors would show two decimals
    // and write the value back rounded to them.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only Float, Integer, AutoInc and DateTime fields get the plain line editor; every other
        // column keeps the default editor.
        const data::Field* f = alsText(index);
        if (!f) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // What the row took is what the editor now holds; a refused input
        // stays the user's.
        if (model->setData(index, wert(editor), Qt::EditRole)) editor->setProperty(kGeladen, wert(editor));
    }

protected:
    // Up, Down, PageUp and PageDown leave the cell, whatever editor is open:
    // the grid writes the input into its row first.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        // The key is replayed to the grid through editorTaste, where the row-leaving branch writes
        // the open editor first; returning true keeps the editor from acting on the key itself.
        if (ev->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(ev);
            const int t = k->key();
            if (k->modifiers() == Qt::NoModifier &&
                (t == Qt::Key_Up || t == Qt::Key_Down || t == Qt::Key_PageUp || t == Qt::Key_PageDown)) {
                m_grid->editorTaste(*k);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

private:
    static constexpr const char* kGeladen = "dbbGeladen";
    // The field of a number or date cell, which is edited as text.
    const data::Field* alsText(const QModelIndex& index) const {
        // Without a bound DataSetModel, or for a column without a field, the cell is not treated
        // as text.
        const data::DataSetModel* m = m_grid->dataSetModel();
        const data::Field* f = m ? m->fieldOfColumn(index.column()) : nullptr;
        if (!f) return nullptr;
        switch (f->dataType()) {
        case data::FieldType::Float:
        case data::FieldType::Integer:
        case data::FieldType::AutoInc:
        case data::FieldType::DateTime:
            return f;
        default:
            return nullptr;
        }
    }
    // Reads the editor's user property (for a QLineEdit its text), so the same comparison works
    // for any kind of editor.
    static QVariant wert(const QWidget* editor) {
        return editor->property(editor->metaObject()->userProperty().name());
    }

    // 4. special fields; true when the cell was drawn here.
    bool spezial(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index, const QColor& farbe) const {
        // Checks run in a fixed order (bytes, image, memo, boolean); the first that matches draws
        // the cell and returns true.
        TDBBGrid& g = *m_grid;
        const data::DataSetModel* m = g.dataSetModel();
        const data::Field* f = m ? m->fieldOfColumn(index.column()) : nullptr;
        if (!f) return false;
        const QVariant wert = index.data(Qt::EditRole);
        const QRect r = opt.rect;
        const QPoint text(r.left() + 2, r.top() + 2);
        auto grund = [&]() { p->fillRect(r, farbe); };
        auto schreiben = [&](const QString& s) {
            p->save();
            p->setFont(opt.font);
            p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            p->drawText(QRect(text, r.bottomRight()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
            p->restore();
        };
        // Bytes are recognised by the value's type, not by the field type.
        if (g.AutoDisp_Bytes() && wert.typeId() == QMetaType::QByteArray) {
            grund();
            schreiben(TDBBGrid::HexText(wert.toByteArray()));
            return true;
        }
        if (g.AutoDisp_Image() && (wert.typeId() == QMetaType::QImage || wert.typeId() == QMetaType::QPixmap)) {
            const QImage bild = wert.typeId() == QMetaType::QImage ? wert.value<QImage>() : wert.value<QPixmap>().toImage();
            grund();
            // Keeps the picture's aspect ratio at the cell's height.
            const int b = TDBBGrid::BildBreite(bild.width(), bild.height(), r.height());
            p->drawImage(QRect(r.left(), r.top(), b, r.height()), bild);
            return true;
        }
        // Memos are recognised by the field type and shown as one shortened line; see MemoZeile.
        if (g.AutoDisp_Memo() && f->dataType() == data::FieldType::Memo) {
            grund();
            schreiben(TDBBGrid::MemoZeile(wert.toString(), QFontMetrics(opt.font), r.width()));
            return true;
        }
        if (g.AutoDisp_Bool() && f->dataType() == data::FieldType::Boolean) {
            grund();
            QStyleOptionButton box;
            box.rect = r.adjusted(1, 1, -1, -1);
            // The check box is no taller than the cell and no larger than the style's indicator,
            // and it is centred in the cell.
            const int seite = qMin(box.rect.height(), opt.widget->style()->pixelMetric(QStyle::PM_IndicatorHeight));
            box.rect = QRect(box.rect.left() + (box.rect.width() - seite) / 2,
                             box.rect.top() + (box.rect.height() - seite) / 2, seite, seite);
            box.state = QStyle::State_Enabled | (wert.toBool() ? QStyle::State_On : QStyle::State_Off);
            opt.widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, opt.widget);
            return true;
        }
        return false;
    }

    TDBBGrid* m_grid;
};

}  // namespace

TZeilenkopf::TZeilenkopf(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // As the table view's own row header: a click selects the row.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// Only the first and last sections are measured, and the larger of the two sizes in each dimension
// is used.
QSize TZeilenkopf::sizeHint() const {
    if (count() == 0) return QHeaderView::sizeHint();
    return sectionSizeFromContents(logicalIndex(0)).expandedTo(sectionSizeFromContents(logicalIndex(count() - 1)));
}

TDBBGrid::TDBBGrid(QWidget* parent) : QTableView(parent) {
    // The custom header and delegate are installed before any model is set.
    setVerticalHeader(new TZeilenkopf(this));
    setItemDelegate(new StreifenDelegate(this));
    m_leer = new LeeresModell(this);
    // The empty model keeps the header visible until a data set is bound.
    setModel(m_leer);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setZeilenanzeiger(false);
    // Rows are the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QFont titel = horizontalHeader()->font();
    titel.setBold(true);
    horizontalHeader()->setFont(titel);
}

TDBBGrid::~TDBBGrid() = default;

void TDBBGrid::setAltColor(const QColor& c) {
    m_altColor = c;
    viewport()->update();
}

void TDBBGrid::setEasyRead(bool on) {
    m_easyRead = on;
    viewport()->update();
}

void TDBBGrid::setFixedBackground(bool on) {
    m_fixed = on;
    viewport()->update();
}

data::DataSet* TDBBGrid::dataSet() const { return m_model ? m_model->dataSet() : nullptr; }

void TDBBGrid::setDataSource(data::DataSource* source) {
    // The previous source's signal is disconnected first, so an old source can no longer rebind
    // this grid.
    if (m_sourceConnection) disconnect(m_sourceConnection);
    m_source = source;
    if (source) m_sourceConnection = connect(source, &data::DataSource::dataSetChanged, this, &TDBBGrid::neuBinden);
    neuBinden();
}

void TDBBGrid::neuBinden() {
    // The old model is deleted only after the view has been given the new model or the empty one.
    data::DataSetModel* alt = m_model;
    m_model = nullptr;
    data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    if (ds) {
        m_model = new data::DataSetModel(ds, this);
        spaltenAnModell();
        m_model->attachView(this);
    } else {
        QStringList titel;
        // A column without a title shows its field name.
        for (const Spalte& s : std::as_const(m_spalten)) titel << (s.titel.isEmpty() ? s.feld : s.titel);
        static_cast<LeeresModell*>(m_leer)->setTitel(titel);
        setModel(m_leer);
    }
    delete alt;
    // Column visibility is reapplied because the model or the empty model has just been swapped
    // in.
    spaltenAnwenden();
    if (m_model) {
        // A reset of the model, such as a fresh read, adapts the widths again when that is turned
        // on.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            if (m_breitenAnpassen) SpaltenbreitenAnpassen(*this);
        });
        // editorUebernehmen detects a refused input by m_abgelehnt changing during commitData.
        connect(m_model, &data::DataSetModel::editRefused, this, &TDBBGrid::eingabeAbgelehnt);
    }
    if (m_breitenAnpassen) SpaltenbreitenAnpassen(*this);
}

void TDBBGrid::setBreitenAnpassen(bool on) {
    m_breitenAnpassen = on;
    if (on) SpaltenbreitenAnpassen(*this);
}

namespace {

// Adapts a hidden view's column widths once it shows.
class BreitenBeimZeigen : public QObject {
public:
    // Owned by the view and found again by this object name, so SpaltenbreitenAnpassen never
    // installs two of them.
    explicit BreitenBeimZeigen(QTableView* view) : QObject(view) {
        setObjectName(QStringLiteral("BreitenBeimZeigen"));
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // A one-shot filter: it removes itself and is deleted after the first Show event.
        if (e->type() == QEvent::Show) {
            auto* view = static_cast<QTableView*>(o);
            view->removeEventFilter(this);
            deleteLater();
            // After the layout has given the view its size.
            QMetaObject::invokeMethod(
                view, [view] { TDBBGrid::SpaltenbreitenAnpassen(*view); }, Qt::QueuedConnection);
        }
        // The Show event always goes on to the view.
        return false;
    }
};

}  // namespace

void TDBBGrid::SpaltenbreitenAnpassen(QTableView& view) {
    QHeaderView* h = view.horizontalHeader();
    // The last section stretches, so the last visible column is left out of the measuring below.
    h->setStretchLastSection(true);
    // A hidden view would measure every row of its list: it waits until it shows.
    if (!view.isVisible()) {
        if (!view.findChild<QObject*>(QStringLiteral("BreitenBeimZeigen"), Qt::FindDirectChildrenOnly))
            new BreitenBeimZeigen(&view);
        return;
    }
    // The rows in view decide the widths: a list of thousands costs no more.
    h->setResizeContentsPrecision(0);
    // Each column is capped at half the viewport, but the cap is never below 60: a 500-pixel
    // viewport caps at 250, so 300 + 8 becomes 250; a 100-pixel viewport caps at 60.
    const int grenze = qMax(60, view.viewport()->width() / 2);
    int letzte = -1;
    for (int c = 0; c < h->count(); ++c)
        if (!view.isColumnHidden(c)) letzte = c;
    for (int c = 0; c < h->count(); ++c) {
        if (view.isColumnHidden(c) || c == letzte) continue;
        view.resizeColumnToContents(c);
        view.setColumnWidth(c, qMin(view.columnWidth(c) + 8, grenze));
    }
}

void TDBBGrid::setSpalten(const QList<Spalte>& spalten) {
    m_spalten = spalten;
    neuBinden();
}

// The lists are parallel to m_spalten, so model column c is always m_spalten[c], which
// spaltenAnwenden and setSpalteSichtbar rely on.
void TDBBGrid::spaltenAnModell() {
    QStringList felder, titel;
    QList<bool> nurLesen;
    for (const Spalte& s : std::as_const(m_spalten)) {
        felder << s.feld;
        titel << s.titel;
        nurLesen << s.nurLesen;
    }
    m_model->setColumns(felder, titel);
    m_model->setReadOnlyColumns(nurLesen);
}

void TDBBGrid::spaltenAnwenden() {
    for (int c = 0; c < m_spalten.size(); ++c) setColumnHidden(c, !m_spalten.at(c).sichtbar);
}

void TDBBGrid::setSpalteSichtbar(const QString& feld, bool sichtbar) {
    // Names are compared case-insensitively, and every column with that field changes; an unknown
    // field changes nothing except that the widths are adapted again.
    for (int c = 0; c < m_spalten.size(); ++c)
        if (m_spalten.at(c).feld.compare(feld, Qt::CaseInsensitive) == 0) {
            m_spalten[c].sichtbar = sichtbar;
            setColumnHidden(c, !sichtbar);
        }
    if (m_breitenAnpassen) SpaltenbreitenAnpassen(*this);
}

bool TDBBGrid::spalteSichtbar(const QString& feld) const {
    for (int c = 0; c < m_spalten.size(); ++c)
        if (m_spalten.at(c).feld.compare(feld, Qt::CaseInsensitive) == 0) return !isColumnHidden(c);
    return false;
}

// Uses the configured columns if there are any, else every field of the bound data set; without
// either the result is empty.
QStringList TDBBGrid::SpaltenFelder() const {
    QStringList out;
    if (!m_spalten.isEmpty()) {
        for (const Spalte& s : m_spalten) out << s.feld;
        return out;
    }
    if (const data::DataSet* ds = dataSet())
        for (const data::Field* f : ds->fields()) out << f->fieldName();
    return out;
}

void TDBBGrid::setNurLesen(bool on) {
    m_nurLesen = on;
    // Turning off the edit triggers also makes nimmtEingaben false, because it checks for
    // AnyKeyPressed.
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void TDBBGrid::setSpaltenTitel(const QString& feld, const QString& titel) {
    bool geaendert = false;
    for (Spalte& s : m_spalten)
        if (s.feld.compare(feld, Qt::CaseInsensitive) == 0 && s.titel != titel) {
            s.titel = titel;
            geaendert = true;
        }
    // Nothing happens unless some title actually differs.
    if (!geaendert) return;
    if (m_model) {
        // The same columns with other titles: the rows, the cursor and the widths stay.
        const QModelIndex vorher = currentIndex();
        QList<int> breiten;
        for (int c = 0; c < m_spalten.size(); ++c) breiten << columnWidth(c);
        spaltenAnModell();
        spaltenAnwenden();
        for (int c = 0; c < breiten.size(); ++c) setColumnWidth(c, breiten.at(c));
        if (vorher.isValid()) setCurrentIndex(m_model->index(vorher.row(), vorher.column()));
    } else {
        // Without a model, rebinding is how the empty model gets the new titles.
        neuBinden();
    }
}

QString TDBBGrid::spaltenTitel(const QString& feld) const {
    for (const Spalte& s : m_spalten)
        if (s.feld.compare(feld, Qt::CaseInsensitive) == 0) return s.titel;
    return {};
}

QString TDBBGrid::aktuellesFeld() const {
    const QModelIndex i = currentIndex();
    const QStringList felder = SpaltenFelder();
    // An invalid current index, or a column beyond the known fields, gives an empty name.
    return i.isValid() && i.column() < felder.size() ? felder.at(i.column()) : QString();
}

void TDBBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // m_spalte remembers the last column, which ersteZeileTippen uses once the grid is empty.
    if (current.isValid()) m_spalte = current.column();
    // Emitted only when the column changes or when the first cell becomes current, not on every
    // row move.
    if (current.isValid() && (!previous.isValid() || current.column() != previous.column()))
        Q_EMIT SpalteBetreten(aktuellesFeld());
}

void TDBBGrid::mousePressEvent(QMouseEvent* event) {
    // Also a click below the last row (or into an empty grid) chooses the column.
    if (const int spalte = columnAt(event->position().toPoint().x()); spalte >= 0) m_spalte = spalte;
    QTableView::mousePressEvent(event);
}

// Typing is possible only in an editable grid with an active data set that can be modified.
bool TDBBGrid::nimmtEingaben() const {
    const data::DataSet* ds = dataSet();
    return !m_nurLesen && (editTriggers() & QAbstractItemView::AnyKeyPressed) && ds && ds->isActive() &&
           ds->canModify();
}

bool TDBBGrid::spalteBearbeitbar(int spalte) const {
    return nimmtEingaben() && m_model && m_model->columnEditable(spalte);
}

QModelIndex TDBBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex basis = QTableView::moveCursor(action, modifiers);
    // Only Tab and Shift+Tab are redirected; any other move, or a grid that takes no input, keeps
    // the toolkit's target.
    if ((action != MoveNext && action != MovePrevious) || !nimmtEingaben() || !model()) return basis;
    // Tab and Shift+Tab stop only where the user can type.
    const int spalten = horizontalHeader()->count();
    const int schritt = action == MoveNext ? 1 : -1;
    const auto eingabeZelle = [&](int zeile, int abSichtbar) {
        const int c = eingabeSpalte(abSichtbar, schritt);
        return c < 0 ? QModelIndex() : model()->index(zeile, c);
    };
    const QModelIndex jetzt = currentIndex();
    // A row with no cell that can be typed into keeps the toolkit's move.
    if (!jetzt.isValid() || !eingabeZelle(jetzt.row(), schritt > 0 ? 0 : spalten - 1).isValid()) return basis;
    if (const QModelIndex i = eingabeZelle(jetzt.row(), horizontalHeader()->visualIndex(jetzt.column()) + schritt);
        i.isValid())
        return i;
    // Past the row's last (or before its first) such cell: into the next (or
    // previous) row, from the last row to the first as the toolkit goes.
    const int zeilen = model()->rowCount();
    // With 5 rows, Tab past row 4 goes to (4+1+5) % 5 = 0, and Shift+Tab before row 0 goes to
    // (0-1+5) % 5 = 4.
    return eingabeZelle((jetzt.row() + schritt + zeilen) % zeilen, schritt > 0 ? 0 : spalten - 1);
}

int TDBBGrid::eingabeSpalte(int abSichtbar, int schritt) const {
    const QHeaderView* kopf = horizontalHeader();
    // Walks the visual positions from abSichtbar in the direction schritt and returns the logical
    // index of the first visible, editable column; if there is none, or the start is out of range,
    // it returns -1.
    for (int v = abSichtbar; v >= 0 && v < kopf->count(); v += schritt) {
        const int c = kopf->logicalIndex(v);
        if (!isColumnHidden(c) && spalteBearbeitbar(c)) return c;
    }
    return -1;
}

// Callers must make sure a data set is bound; it is used here without a check.
void TDBBGrid::zeileBeginnen(bool anhaengen) {
    data::DataSet* ds = dataSet();
    if (anhaengen) ds->append();
    else ds->insert();
}

bool TDBBGrid::editorUebernehmen(QWidget* editor) {
    if (!editor) return true;
    // A guarded pointer is used because committing may destroy the editor.
    const QPointer<QWidget> e = editor;
    const int abgelehnt = m_abgelehnt;
    commitData(editor);
    if (m_abgelehnt != abgelehnt) {
        // Refused: what was typed stays in the editor, to be mended there.
        if (e && e->isVisible()) e->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (e) closeEditor(e, QAbstractItemDelegate::NoHint);
    return true;
}

// With no editor open there is nothing to write, which counts as success.
bool TDBBGrid::offenenEditorUebernehmen() {
    if (state() != QAbstractItemView::EditingState) return true;
    return editorUebernehmen(indexWidget(currentIndex()));
}

void TDBBGrid::editorTaste(const QKeyEvent& event) {
    // A copy of the key, fed to the grid's own keyPressEvent.
    QKeyEvent taste(QEvent::KeyPress, event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                    event.count());
    keyPressEvent(&taste);
}

void TDBBGrid::ersteZeileTippen(QKeyEvent* event) {
    event->accept();
    // The column clicked or current, else the first that takes input.
    int spalte = m_spalte;
    // A remembered column that is out of range or hidden falls back to the first column that takes
    // input, in visual order.
    if (spalte < 0 || spalte >= model()->columnCount() || isColumnHidden(spalte)) spalte = eingabeSpalte(0, 1);
    if (spalte < 0 || !spalteBearbeitbar(spalte)) {
        dialogs::beep();
        return;
    }
    data::DataSet* ds = dataSet();
    try {
        zeileBeginnen(true);
    } catch (const data::Abort&) {
        return;
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return;
    }
    // A rule may have refused the row or given it up again.
    if (ds->state() != data::DataSetState::Insert || ds->recNo() < 0 || ds->recNo() >= model()->rowCount()) return;
    const QModelIndex zelle = model()->index(ds->recNo(), spalte);
    setCurrentIndex(zelle);
    // The typed key event goes to the editor, so the first character lands in the new cell.
    if (!edit(zelle, QAbstractItemView::AnyKeyPressed, event)) dialogs::beep();
}

void TDBBGrid::setZeilenanzeiger(bool on) { verticalHeader()->setVisible(on); }

bool TDBBGrid::gestreift(int sichtbareZeile, int satzNr) const {
    if (!m_easyRead) return false;
    // Fixed stripes fall on screen rows 0, 2, 4 from the top; otherwise they fall on records 1, 3,
    // 5, which are model rows 0, 2, 4.
    if (m_fixed) return sichtbareZeile >= 0 && sichtbareZeile % 2 == 0;
    return satzNr > 0 && satzNr % 2 == 1;
}

QColor TDBBGrid::hintergrund(int sichtbareZeile, int satzNr, bool markiert, const QColor& basis,
                             const QColor& markierung) const {
    if (markiert) return markierung;
    return gestreift(sichtbareZeile, satzNr) ? m_altColor : basis;
}

int TDBBGrid::sichtbareZeile(int modelZeile) const {
    // rowAt(0) is the topmost visible row: with row 10 on top, model row 12 is screen row 2; in an
    // empty view the model row is used as it is.
    const int oben = rowAt(0);
    return oben < 0 ? modelZeile : modelZeile - oben;
}

QString TDBBGrid::HexText(const QByteArray& bytes) { return data::hexText(bytes); }

int TDBBGrid::BildBreite(int bildBreite, int bildHoehe, int zellHoehe) {
    // Example: a 200×100 picture in a 20-pixel cell gives 200 / 100.001 × 20 ≈ 40; the 0.001 keeps
    // a zero height from dividing by zero.
    return qRound(double(bildBreite) / (double(bildHoehe) + 0.001) * zellHoehe);
}

QString TDBBGrid::MemoZeile(const QString& memo, const QFontMetrics& fm, int zellBreite) {
    // Every line followed by a line end, as a list of lines gives it back.
    QStringList zeilen = memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A trailing line end would leave an empty last line, which is dropped: "ab\ncd\n" gives "ab"
    // and "cd".
    if (!zeilen.isEmpty() && zeilen.last().isEmpty()) zeilen.removeLast();
    QString s;
    for (const QString& z : std::as_const(zeilen)) s += z + QStringLiteral("\r\n");
    const int grenze = zellBreite - fm.horizontalAdvance(QStringLiteral("..."));
    // "ab\r\ncd\r\n" loses its last character, is shortened until it fits the width minus the
    // dots, and then becomes "ab  cd " plus "..."; an empty memo stays empty, without dots.
    if (!s.isEmpty()) s.chop(1);
    while (!s.isEmpty() && fm.horizontalAdvance(s) >= grenze) s.chop(1);
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.isEmpty() ? s : s + QStringLiteral("...");
}

void TDBBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Fixed stripes stay on their screen rows: everything is painted anew.
    if (m_easyRead && m_fixed) viewport()->update();
}

void TDBBGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        data::DataSet* ds = dataSet();
        // The keystroke is accepted even when deleting is not allowed, so Ctrl+Del never reaches
        // the base class.
        if (!m_loeschen || m_nurLesen || !ds || !ds->isActive() || ds->isEmpty() || !ds->canModify()) return;
        if (!dialogs::question(QStringLiteral("Datensatz löschen?"))) return;
        try {
            ds->deleteRecord();
        } catch (const data::Abort&) {
        } catch (const data::DbError& e) {
            dialogs::error(e.message());
        }
        return;
    }
    const int taste = event->key();
    // Esc with no cell editor open drops the row being written (a cell
    // editor takes the first Esc itself: it goes back to what was loaded).
    if (taste == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState &&
        nimmtEingaben() && dataSet()->isEditing()) {
        event->accept();
        try {
            dataSet()->cancel();
        } catch (const data::Abort&) {
        } catch (const data::DbError& e) {
            dialogs::error(e.message());
        }
        return;
    }
    if (m_einfuegen && !m_nurLesen && event->modifiers() == Qt::NoModifier &&
        (taste == Qt::Key_Insert || taste == Qt::Key_Down)) {
        data::DataSet* ds = dataSet();
        // Insert works on any row; Down appends a row only from the last row or in an empty data
        // set.
        const bool amEnde = ds && (ds->isEmpty() || ds->recNo() == ds->recordCount() - 1);
        if (ds && ds->isActive() && ds->canModify() && (taste == Qt::Key_Insert || amEnde)) {
            event->accept();
            // What is typed goes into its own row first; then that row is
            // posted (by the data set, before the new row) and the new one begins.
            if (!offenenEditorUebernehmen()) return;
            // A new row that was left untouched is not followed by another.
            if (taste == Qt::Key_Down && ds->state() == data::DataSetState::Insert && !ds->isModified()) return;
            try {
                // Down appends a new row and Insert inserts one at the current record.
                zeileBeginnen(taste == Qt::Key_Down);
            } catch (const data::Abort&) {
            } catch (const data::DbError& e) {
                dialogs::error(e.message());
            }
            return;
        }
    }
    // Moving to another row: what is typed goes into its own row first.
    if ((taste == Qt::Key_Up || taste == Qt::Key_Down || taste == Qt::Key_PageUp || taste == Qt::Key_PageDown) &&
        !offenenEditorUebernehmen()) {
        event->accept();
        return;
    }
    // A typed character outside an editor.
    const QString text = event->text();
    // A printable character typed without Ctrl, Alt or Meta.
    const bool zeichen = !text.isEmpty() && text.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (zeichen && state() != QAbstractItemView::EditingState && nimmtEingaben()) {
        const data::DataSet* ds = dataSet();
        // In an empty grid that allows new rows, the character starts the first row.
        if (ds->isEmpty() && m_einfuegen) return ersteZeileTippen(event);
        const QModelIndex zelle = currentIndex();
        if (!zelle.isValid() || !spalteBearbeitbar(zelle.column())) {
            // Nothing can be typed here: refused audibly, never searched for.
            event->accept();
            dialogs::beep();
            return;
        }
    }
    // Everything else, including a character on an editable cell, gets the table view's default
    // handling, which opens the editor through AnyKeyPressed.
    QTableView::keyPressEvent(event);
}
