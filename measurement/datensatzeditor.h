#pragma once
// The record editor that the sheet, room, fitter, measurement-position and
// bill-position windows share: edit fields at the top, a grid of the records
// below them and a button bar one row high that shows only the row of the
// current state.
//
//   browse               PanelBearbeiten  "&Bearbeiten", "&Neu", ... "B&eenden"
//   edit                 PanelSpeichern   "&Speichern", "&Nicht Speichern", "&Löschen"
//   delete confirmation  PanelLoeschen    "&Nicht Löschen", "&Löschen"
//
// Fields: browse disabled and white, edit enabled and white, delete
// confirmation disabled and light red. The grid is disabled while a record is
// edited.
//
// Two kinds:
//   Navigator  (sheets, rooms, fitters) "&Neu" inserts at the current row;
//              the confirming "&Löschen" asks "Datensatz löschen?" (OK/
//              Abbrechen) and leaves the grid disabled until the next save,
//              discard or "&Nicht Löschen"; Esc closes the window.
//   Direkt     (measurement positions, bill positions) "&Neu" appends; the
//              confirming "&Löschen" deletes at once and gives the grid the
//              focus; Esc does nothing.
//
// Every button first runs its operation on the data set and switches the
// controls only when it succeeded: a refused save stays in the edit state
// with the message and keeps what was typed. A move of the current record
// during the delete confirmation (arrow key, click, wheel) ends the
// confirmation: "&Löschen" never deletes another record than the chosen one.
// Closing in the edit state leaves the record pending in the data set.
#include "platform/data/dataset.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

class QAbstractItemView;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TDatenModul;

class TDatensatzEditor : public QDialog {
    Q_OBJECT
public:
    enum class Art { Navigator, Direkt };
    enum class Zustand { Blaettern, Bearbeiten, Loeschen };

    Art art() const { return m_art; }
    Zustand zustand() const { return m_zustand; }
    data::DataSet* dataSet() const;

    // The light red of the delete confirmation (RGB 255, 128, 128).
    static QColor loeschFarbe() { return QColor(255, 128, 128); }

    // --- Handlers of the button bar -------------------------------------------
    void SpeedButtonBearbeitenClick();
    void SpeedButtonNeuClick();
    void SpeedButtonSpeichernClick();
    void SpeedButtonNichtSpeichernClick();
    void SpeedButtonLoeschenClick();
    void SpeedButtonNeinLoeschenClick();
    void SpeedButtonJaLoeschenClick();
    void SpeedButtonBeendenClick();
    void ControlBar1Resize();

    QWidget* ControlBar1;
    QWidget* PanelBearbeiten;
    QWidget* PanelSpeichern;
    QWidget* PanelLoeschen;
    QPushButton* SpeedButtonBearbeiten;
    QPushButton* SpeedButtonNeu;
    QPushButton* SpeedButtonBeenden;
    QPushButton* SpeedButtonSpeichern;
    QPushButton* SpeedButtonNichtSpeichern;
    QPushButton* SpeedButtonLoeschen;
    QPushButton* SpeedButtonNeinLoeschen;
    QPushButton* SpeedButtonJaLoeschen;

protected:
    TDatensatzEditor(Art art, QWidget* parent, TDatenModul* datenModul);

    // --- For the windows while they are built ---------------------------------
    // Adds a widget above the button bar.
    void inhaltHinzufuegen(QWidget* w, int stretch = 0);
    // Adds a widget to the browse row, before "B&eenden".
    void browseHinzufuegen(QWidget* w);
    // The browse row's hints.
    void browseHinweise(const QString& bearbeiten, const QString& neu, const QString& beenden);
    // The data source, the grid, the edit set (enabled and coloured by state),
    // the first field and widgets that are only enabled in the edit state.
    void einrichten(data::DataSource* quelle, QAbstractItemView* grid, const QList<QWidget*>& felder,
                    QWidget* erstesFeld, const QList<QWidget*>& nurFreigabe = {});
    // Building blocks: a coloured panel (header), a label, a line edit bound
    // to a field, a read-only text bound to a field.
    QWidget* panel(const char* name, const QColor& farbe = QColor());
    QLabel* beschriftung(QWidget* parent, const QString& text, const QColor& farbe = QColor(), bool fett = false);
    QLineEdit* feld(QWidget* parent, const char* name, data::DataSource* quelle, const QString& feldName,
                    int zeichen = 0);
    QLabel* anzeige(QWidget* parent, const char* name, data::DataSource* quelle, const QString& feldName,
                    const QColor& farbe = QColor(), bool fett = false);
    // The olive header of the sheet and room editors: a number field with its
    // label, and right-aligned "Projekt-Nr." and "lfd.Nr." of the record.
    QWidget* nummernKopf(const QString& beschriftungText, const char* feldName, const QString& nummernFeld,
                         data::DataSource* quelle, QLineEdit** feld);
    // The data panel ("Panel2") of the sheet and room editors: "Bezeichnung"
    // and the two description lines DBEdit3 and DBEdit4 (bezeichnung1 and 2)
    // over `spalten` grid columns. The editor adds further rows to the grid
    // and the panel (the grid's parent widget) to its content.
    QGridLayout* bezeichnungsPanel(data::DataSource* quelle, QLineEdit** zeile1, QLineEdit** zeile2, int spalten);
    // The numbers and texts of a position in a grid: "Los", "Titel",
    // "Position", "Bezeichnung" over the fields (Los, title and position
    // number, two text lines), the OZ number under the position number.
    struct PositionsFelder {
        QLineEdit* los;
        QLineEdit* titel;
        QLineEdit* position;
        QLineEdit* text1;
        QLineEdit* text2;
        QLabel* oz;
    };
    PositionsFelder positionsFelder(QGridLayout* g, QWidget* parent, data::DataSource* quelle,
                                    const QList<const char*>& namen, const QString& textFeld1,
                                    const QString& textFeld2, int textZeichen);
    // Height of the window each time it is shown.
    void setHoeheBeimZeigen(int hoehe) { m_hoehe = hoehe; }
    // The grid takes the focus after the edit row's "&Löschen" and after
    // "&Nicht Löschen" (all but the sheet editor).
    bool GridFokusBeimLoeschen = true;
    // The grid takes the focus when the window is shown.
    bool GridFokusBeimZeigen = false;

    // "&Neu" may begin a record (a window may ask first).
    virtual bool neuErlaubt() { return true; }
    // A record was begun (inserted or appended) by this editor: presets.
    virtual void neuerSatz() {}
    // Before "&Speichern" saves.
    virtual void vorSpeichern() {}
    // The window was shown (after the browse state was set).
    virtual void gezeigt() {}

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Switches the controls; `gridFrei` false keeps the grid disabled.
    void zustandSetzen(Zustand zustand, bool gridFrei = true);
    void gridFokus();

    TDatenModul* dm;

private:
    QPushButton* knopf(QWidget* panel, const char* name, const QString& text, const QString& hinweis);
    void faerben(QWidget* w, const QColor& farbe);
    bool gleicherSatz() const;
    void satzBewegt();

    Art m_art;
    Zustand m_zustand = Zustand::Blaettern;
    QVBoxLayout* m_haupt;
    QHBoxLayout* m_browseZeile;
    int m_browseEnde = 0;  // index of the stretch before "B&eenden"
    int m_hoehe = 400;
    QPointer<data::DataSource> m_quelle;
    QPointer<QAbstractItemView> m_grid;
    QList<QPointer<QWidget>> m_felder;
    QList<QPointer<QWidget>> m_nurFreigabe;
    QPointer<QWidget> m_erstesFeld;
    // The record chosen for deletion.
    data::Bookmark m_loeschSatz;
    data::DataSetState m_loeschStatus = data::DataSetState::Inactive;
    QMetaObject::Connection m_bewegt;
};
