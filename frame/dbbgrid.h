#pragma once
// The striped data grid of both programs: a table view over a data source
// that paints every other row in a light colour, shows booleans as check
// boxes, memos as one shortened line, pictures scaled to the row height and
// byte strings as hexadecimal text.
//
// Stripes: with FixedBackground the 1st, 3rd, 5th ... visible rows are striped
// whatever record they show (every scroll repaints the whole grid); without
// it the records 1, 3, 5 ... are. A highlighted cell keeps the highlight.
//
// Cell drawing: OnDrawColumnCell (when set) runs first and may change the
// option (font, colours); then the stripe colour is chosen; then the content
// is drawn by default, or, with DefaultDrawing off, by a second call of
// OnDrawColumnCell instead.
//
// Typing: a key opens the cell's editor. What is typed in an editor goes into
// the row it was typed in before anything moves: Up, Down, PageUp, PageDown
// and Insert first write it there and close the editor (a refusal shows its
// message and then nothing moves, the editor stays open with the input), then
// the row is posted by the move or before a new row begins. A write of the
// row while an editor holds input (a post, a rule) leaves that input alone.
// Esc (with no cell editor open) drops the row being written, also one whose
// post was refused.
// Tab and Shift+Tab pass over the columns that take no input; a key typed on
// such a cell (or where there is no cell) is refused with the platform's beep.
// In an empty grid that may begin rows, typing begins the first row, and the
// key goes into the column that was clicked or current.
#include "platform/data/dataset.h"

#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <functional>

class QFontMetrics;

namespace data {
class DataSetModel;
}

// The row header that numbers a list's rows. Its width is that of the first
// and the last number; the toolkit's own header measures the first and the
// last hundred rows each time the list is read again.
class TZeilenkopf : public QHeaderView {
public:
    explicit TZeilenkopf(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

class TDBBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool AutoDisp_Image READ AutoDisp_Image WRITE setAutoDisp_Image)
    Q_PROPERTY(bool AutoDisp_Memo READ AutoDisp_Memo WRITE setAutoDisp_Memo)
    Q_PROPERTY(bool AutoDisp_Bytes READ AutoDisp_Bytes WRITE setAutoDisp_Bytes)
    Q_PROPERTY(bool AutoDisp_Bool READ AutoDisp_Bool WRITE setAutoDisp_Bool)
    Q_PROPERTY(QColor AltColor READ AltColor WRITE setAltColor)
    Q_PROPERTY(bool EasyRead READ EasyRead WRITE setEasyRead)
    Q_PROPERTY(bool FixedBackground READ FixedBackground WRITE setFixedBackground)
    Q_PROPERTY(bool DefaultDrawing READ DefaultDrawing WRITE setDefaultDrawing)
public:
    // One column: field name, title (empty: the field's label), shown or
    // hidden, and whether its cells are read-only while others are edited.
    struct Spalte {
        QString feld;
        QString titel;
        bool sichtbar = true;
        bool nurLesen = false;
    };

    explicit TDBBGrid(QWidget* parent = nullptr);
    ~TDBBGrid() override;

    bool AutoDisp_Image() const { return m_image; }
    void setAutoDisp_Image(bool on) { m_image = on; viewport()->update(); }
    bool AutoDisp_Memo() const { return m_memo; }
    void setAutoDisp_Memo(bool on) { m_memo = on; viewport()->update(); }
    bool AutoDisp_Bytes() const { return m_bytes; }
    void setAutoDisp_Bytes(bool on) { m_bytes = on; viewport()->update(); }
    bool AutoDisp_Bool() const { return m_bool; }
    void setAutoDisp_Bool(bool on) { m_bool = on; viewport()->update(); }
    QColor AltColor() const { return m_altColor; }
    void setAltColor(const QColor& c);
    bool EasyRead() const { return m_easyRead; }
    void setEasyRead(bool on);
    bool FixedBackground() const { return m_fixed; }
    void setFixedBackground(bool on);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on) { m_defaultDrawing = on; viewport()->update(); }

    // --- Data ---------------------------------------------------------------
    // Binds the grid to a source (nullptr: unbound and empty, titles kept).
    // The grid follows a change of the source's data set.
    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return m_source; }
    // The bound data set, nullptr when unbound.
    data::DataSet* dataSet() const;
    data::DataSetModel* dataSetModel() const { return m_model; }

    // The column list (without one: every field in the data set's order).
    void setSpalten(const QList<Spalte>& spalten);
    void setSpalteSichtbar(const QString& feld, bool sichtbar);
    bool spalteSichtbar(const QString& feld) const;
    // Field names of the columns in column order, hidden ones included
    // (what SpaltenIndex takes).
    QStringList SpaltenFelder() const;

    // Column widths of a grid: each column as wide as its title and the
    // visible rows need (at most half the grid), the last visible column
    // takes the rest. Also for plain table views.
    static void SpaltenbreitenAnpassen(QTableView& view);
    // The grid fits its columns so whenever its rows are read (off by
    // default: windows with widths of their own keep them).
    void setBreitenAnpassen(bool on);

    // Cells are not edited in the grid.
    void setNurLesen(bool on);
    bool nurLesen() const { return m_nurLesen; }
    // Ctrl+Del deletes the current row after "Datensatz löschen?". Off by
    // default; never switch it on for rows that own dependent rows.
    void setLoeschenErlaubt(bool on) { m_loeschen = on; }
    bool loeschenErlaubt() const { return m_loeschen; }
    // The row indicator at the left.
    void setZeilenanzeiger(bool on);
    // Ins begins a row at the current one, Down on the last row appends one.
    // Off by default.
    void setEinfuegenErlaubt(bool on) { m_einfuegen = on; }
    bool einfuegenErlaubt() const { return m_einfuegen; }
    // The title of the column that shows a field.
    void setSpaltenTitel(const QString& feld, const QString& titel);
    QString spaltenTitel(const QString& feld) const;
    // The field of the current column ("" when none).
    QString aktuellesFeld() const;
    // Whether a column's cells take typed input (the grid, its data set and
    // the column editable; a kind of grid may narrow it).
    virtual bool spalteBearbeitbar(int spalte) const;

    // Internal, for the cell editors.
    // A key that leaves the cell (Up, Down, PageUp, PageDown), pressed in an
    // open editor.
    void editorTaste(const QKeyEvent& event);
    // What an editor held was refused (its message was shown).
    void eingabeAbgelehnt() { ++m_abgelehnt; }

Q_SIGNALS:
    // The current cell moved into another column.
    void SpalteBetreten(const QString& feld);

public:

    // --- Drawing ------------------------------------------------------------
    using DrawColumnCell = std::function<void(TDBBGrid& grid, QPainter& painter, QStyleOptionViewItem& option,
                                              const QModelIndex& index)>;
    DrawColumnCell OnDrawColumnCell;

    // Whether a row is striped: its position among the visible rows (0 for the
    // top one) and its record number (1 based, 0 when none).
    bool gestreift(int sichtbareZeile, int satzNr) const;
    // The background of a cell: the stripe colour, or `basis` (the base
    // grid's choice) for an unstriped row; a highlighted cell stays highlighted.
    QColor hintergrund(int sichtbareZeile, int satzNr, bool markiert, const QColor& basis,
                       const QColor& markierung) const;
    // Position of a model row among the visible rows.
    int sichtbareZeile(int modelZeile) const;

    // The cell contents of the special fields.
    static QString HexText(const QByteArray& bytes);
    // Width of a picture stretched to the cell's height, aspect kept.
    static int BildBreite(int bildBreite, int bildHoehe, int zellHoehe);
    // A memo as one line that fits the cell, "..." appended when not empty.
    static QString MemoZeile(const QString& memo, const QFontMetrics& fm, int zellBreite);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

    // Begins a row: appended (Down past the last row) or at the current one (Insert).
    virtual void zeileBeginnen(bool anhaengen);
    // The grid takes typed input: not read-only, bound to a data set that can be changed.
    bool nimmtEingaben() const;
    // Writes what an open editor holds into its row and closes it; false when
    // the row refused it (the message was shown, the editor stays open).
    bool editorUebernehmen(QWidget* editor);
    // The same for the editor of the current cell; true when none is open.
    bool offenenEditorUebernehmen();

private:
    // The first visible column that takes input, from the visual position
    // `abSichtbar` on in steps of `schritt` (1 or -1); -1 for none.
    int eingabeSpalte(int abSichtbar, int schritt) const;
    // A key typed into the empty grid: the first row is begun and takes it.
    void ersteZeileTippen(QKeyEvent* event);
    void neuBinden();
    void spaltenAnModell();
    void spaltenAnwenden();

    bool m_image = true;
    bool m_memo = true;
    bool m_bytes = true;
    bool m_bool = true;
    QColor m_altColor{204, 255, 204};
    bool m_easyRead = true;
    bool m_fixed = true;
    bool m_defaultDrawing = true;
    bool m_nurLesen = false;
    bool m_loeschen = false;
    bool m_breitenAnpassen = false;
    bool m_einfuegen = false;
    QPointer<data::DataSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    data::DataSetModel* m_model = nullptr;
    QAbstractItemModel* m_leer = nullptr;
    QList<Spalte> m_spalten;
    int m_abgelehnt = 0;  // refused inputs so far
    int m_spalte = -1;    // the column last current or clicked (also in an empty grid)
};
