#pragma once
// The editable grid of measurement lines (line editor, zoom window): a striped
// grid with marks, in-cell editors and the keys of a spreadsheet-like entry.
//
// Marks: rows the user marked with Ctrl+click (toggle), Shift+click or
// Shift+Up/Down (extend); they are kept apart from the current row, so plain
// moves keep them. They are held as the rows' keys and dropped as soon as the
// grid shows the rows of another master row (another measurement position):
// copy and delete only ever see rows the user sees marked.
//
// Cells are edited through one named line edit per column (the note column has
// a button beside it); Enter, Up and Down leave the cell. A click on a cell of
// the current row opens its editor at once, so that every key typed after it
// lands there; a double click still counts as one (also when its second click
// meets the editor the first one opened). Home and End move within the row,
// Ctrl+Home and Ctrl+End to the first and last row. Enter posts the row,
// Insert begins a new row at the current one, Down on the last row appends
// one; a row begun here that the user has not touched is dropped again when
// the grid is left or another row is chosen. Columns can be made read-only.
#include "frame/dbbgrid.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <functional>

class QLineEdit;

class TZeilenGrid : public TDBBGrid {
    Q_OBJECT
public:
    explicit TZeilenGrid(QWidget* parent = nullptr);

    // --- Marks ----------------------------------------------------------------
    // Bookmarks of the marked rows that are loaded, in the order they were marked.
    QList<data::Bookmark> Markierungen() const;
    int markierungsAnzahl() const { return int(Markierungen().size()); }
    bool istMarkiert(int zeile) const;
    void markieren(int zeile, bool an);
    void MarkierungenLoeschen();
    // The field whose value identifies a row (default "lfdnr").
    void setSchluesselFeld(const QString& feld) { m_schluessel = feld; }

    // --- Cells ----------------------------------------------------------------
    // objectName of the in-cell editor of a field ("zeile" -> "editZeile").
    void setEditorName(const QString& feld, const QString& name) { m_editorNamen.insert(feld.toLower(), name); }
    QString editorName(const QString& feld) const { return m_editorNamen.value(feld.toLower()); }
    // The note column gets an editor with a button (OnNotizKnopf).
    void setNotizFeld(const QString& feld) { m_notizFeld = feld.toLower(); }
    const QString& notizFeld() const { return m_notizFeld; }
    void setSpalteNurLesen(const QString& feld, bool an);
    bool spalteNurLesen(const QString& feld) const { return m_nurLesen.contains(feld.toLower()); }
    // The open in-cell editor of a field, nullptr when none is open.
    QLineEdit* offenerEditor(const QString& feld) const;
    // Changes the title of one column without rebuilding the grid; a message
    // shown there goes.
    void setSpaltenTitel(int spalte, const QString& titel);
    QString spaltenTitel(int spalte) const;
    // A message in the title of a column: shown from its start (shortened at
    // the end when it does not fit, as every title), and whole as tool tip of
    // the title, of the column's cell in the current row and of its editor.
    void setSpaltenMeldung(int spalte, const QString& meldung);
    QString spaltenMeldung(int spalte) const { return m_meldungen.value(spalte); }
    // A column's title as the header shows it.
    QString angezeigterTitel(int spalte) const;

    // Posts the current row when it is being edited or inserted.
    void zeileSpeichern();
    // True while the current row is a row this grid began and the user has
    // not touched yet (nothing typed, not even into an open editor).
    bool unberuehrteNeueZeile() const;

    // --- Hooks ----------------------------------------------------------------
    std::function<void(const QString& feld, const QString& text)> OnEditorTaste;  // key released in an editor
    std::function<void(QLineEdit* editor, const QPoint& pos)> OnEditorMenue;      // context menu of an editor
    std::function<void()> OnNotizKnopf;                                             // button of the note editor
    std::function<void()> OnZellKlick;                                              // a cell was clicked

    // Internal, for the cell editors.
    void editorGeschrieben() { m_unberuehrt = false; }
    void editorVerlassen(QWidget* editor, int taste);
    // True when a double click in an open editor is the second half of the
    // click that opened it: the editor is closed and the grid's double click
    // is reported.
    bool editorDoppelklick(QWidget* editor, quint64 zeitpunkt);

    void setModel(QAbstractItemModel* model) override;
    // The columns made read-only here take no input either.
    bool spalteBearbeitbar(int spalte) const override;

protected:
    void zeileBeginnen(bool anhaengen) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void neueZeile(bool anhaengen);
    void meldungZeigen(int spalte);
    // Closes the editor a click opened when nothing was typed into it.
    bool klickEditorSchliessen();
    QWidget* offenesEditorWidget() const;
    void unberuehrteVerwerfen();
    void datenmengeBeobachten();
    QVariant schluesselVon(int zeile) const;
    QVariantList bezug() const;

    QString m_schluessel = QStringLiteral("lfdnr");
    QList<QVariant> m_marken;
    QVariantList m_markenBezug;
    int m_anker = -1;
    QHash<QString, QString> m_editorNamen;
    QString m_notizFeld;
    QSet<QString> m_nurLesen;
    bool m_unberuehrt = false;
    bool m_beginnt = false;
    QHash<int, QString> m_meldungen;
    QPersistentModelIndex m_klickZelle;  // pressed on the current row, editor opens on release
    QPointer<QWidget> m_klickEditor;     // the editor that click opened
    quint64 m_klickZeitpunkt = 0;
    QPointer<data::DataSet> m_beobachtet;
    QList<QMetaObject::Connection> m_verbindungen;
};
