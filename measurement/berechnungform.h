#pragma once
// "Berechnung": the measurement-line editor. In sheet mode the user picks a
// measurement sheet and sees its measurement positions, in room mode a room
// and its positions; below them the lines of the current position are typed
// in a spreadsheet-like grid. Function keys reach every pane; the title of the
// formula column shows the formula check while the formula is typed.
//
// A permanent window (created at start-up, shown modelessly by the main
// window). It keeps no data of its own: it binds to the data module's sources
// and switches the relations of its tables; closing it in any way links the
// tables to the project again.
//
// Other windows are reached through replaceable openers; a command whose
// opener is not set stays disabled.
#include "measurement/kopieberechnung.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QButtonGroup;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;
class TBerechnungZeileForm;
class TDreieckForm;
class TDBBGrid;
class TDatenModul;
class TUmNumForm;
class TZeilenGrid;

namespace data {
class DataSetModel;
class LabelBinding;
}  // namespace data

class TBerechnungForm : public QWidget {
    Q_OBJECT
public:
    explicit TBerechnungForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TBerechnungForm() override;

    // --- Panes --------------------------------------------------------------
    QWidget* NxOutlookBar1;      // items "Aufmaßblatt" (0) and "Raum" (1); property ItemIndex
    QToolButton* OutlookBlatt;   // "Aufmaßblatt"
    QToolButton* OutlookRaum;    // "Raum"
    QLabel* NxHeaderPanel1;      // caption of the selected item
    QStackedWidget* NxPageControl1;
    TDBBGrid* DBGridBlatt;
    TDBBGrid* DBGridRaum;
    QListView* DBCtrlGrid1;      // the position panel, two rows per position
    TZeilenGrid* DBBGrid1;       // the line grid

    // --- Bottom bar ----------------------------------------------------------
    QWidget* PanelBearbeiten;
    QToolButton* SpeedButtonPosition;
    QToolButton* SpeedButtonSelBlattRaum;
    QToolButton* SpeedButtonBearbeiten;
    QToolButton* SpeedButtonNachtrag;
    QToolButton* SpeedButtonExplorer;
    QToolButton* SpeedButtonBeenden;
    QToolButton* SpeedButton2;  // "F2": focus on the sheet or room list
    QToolButton* SpeedButton3;  // "F3": focus on the position panel
    QToolButton* SpeedButton4;  // "F4": focus on the line grid

    // --- Pop-up menus --------------------------------------------------------
    QMenu* PopupMenuBlatt;
    QMenu* PopupMenuRaum;
    QMenu* PopupMenuPanel;
    QMenu* PopupMenuGrid;
    QMenu* PopupMenuFormel;
    // The command of a pop-up item by objectName ("Kopieren1"), nullptr when unknown.
    QAction* befehl(const QString& objectName) const;

    // --- State ----------------------------------------------------------------
    // 0 sheet mode, 1 room mode (the position explorer reads it).
    int ItemIndex() const { return m_itemIndex; }
    // One of "Einzelmenge", "Tabelle", "Formel", "Gesamtanzeige".
    const QString& Ansicht() const { return m_ansicht; }
    // The column whose title shows the formula check.
    int FormelSpalte() const;
    QString FormelTitel() const;

    // --- Openers of other windows (a command without one is disabled) ---------
    std::function<void()> BlattFormOeffnen;                 // sheet editor (F5)
    std::function<void()> RaumFormOeffnen;                  // room editor (F7)
    std::function<void()> PosWahlOeffnen;                   // position picker (F6)
    std::function<void()> RaumWahlOeffnen;                  // room picker (F9, sheet mode)
    std::function<void()> BlattWahlOeffnen;                 // sheet picker (F9, room mode)
    std::function<void(int nachtragNeu)> RavezuzPosFormOeffnen;  // measurement-position editor
    std::function<void()> ZoomOeffnen;                      // zoom window (default: shown modelessly)
    std::function<void()> ExplorerOeffnen;                  // position explorer (F10)
    std::function<void()> DreieckOeffnen;                   // right-triangle calculator
    std::function<void()> NotizOeffnen;                     // note window (default: modal)
    std::function<bool(TUmNumForm&)> UmNumOeffnen;          // renumbering dialog (default: modal)
    // The copy buffer (default the program's).
    TKopieBerechnung* Kopie = nullptr;
    // The zoom window, made hidden at each showing of this window and released
    // when it closes; nullptr in between.
    TBerechnungZeileForm* Zoom() const;
    TDreieckForm* Dreieck() const;
    // Puts a value at the formula editor's caret, else onto the current
    // line's formula, and shows the formula check (the calculator's target 0).
    void FormelEinfuegen(const QString& wert);
    // Enables the commands whose opener is set.
    void befehleAktualisieren();
    // Shows the window modelessly: maximised, or centred in its stored size
    // (within the screen's available area) and brought to the front.
    void Zeigen();

    // --- Commands ---------------------------------------------------------------
    void ModusWechseln(int itemIndex);  // the outlook bar's selection
    void AnsichtSetzen(const QString& name);
    void SpeedButtonPositionClick();
    void SpeedButtonSelBlattRaumClick();
    void SpeedButtonBearbeitenClick();
    void SpeedButtonNachtragClick();
    void SpeedButtonExplorerClick();
    void SpeedButtonBeendenClick();
    void ZoomClick();
    void ZeilennummernAendernClick();
    void SpeichernClick();  // posts the current line when pending
    void KopierenClick();
    void AnfuegenClick();
    void EinfuegenClick();
    void LoeschenJaClick();
    void PiClick();  // "3,142" at the formula editor's caret, else onto the line's formula
    void NotizClick();
    void FocusListe();   // F2
    void FocusPanel();   // F3
    void FocusGrid();    // F4
    void EscClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void aufbauen();
    QWidget* kopfBauen();
    QWidget* linksBauen();
    QWidget* rechtsBauen();
    QWidget* leisteBauen();
    void menuesBauen();
    void tastenBauen();
    void FormShow();
    void relationenSetzen(int itemIndex);
    void relationenUmschalten(int itemIndex);
    void lookupListenNeu();
    void fokusGeaendert(QWidget* alt, QWidget* neu);
    void gridBetreten();
    void gridVerlassen();
    void formelPruefen(const QString& text);
    void formelMenue(class QLineEdit* editor, const QPoint& pos);
    void oeffnen(const std::function<void()>& oeffner, bool markenLoeschen);
    void zoomZeigen();

    TDatenModul* dm;
    int m_itemIndex = 0;
    int m_betreten = 0;  // times the line grid was entered
    QString m_ansicht = QStringLiteral("Einzelmenge");
    QButtonGroup* m_eingabe = nullptr;
    data::DataSetModel* m_panelModell = nullptr;
    QList<data::LabelBinding*> m_texte;
    QHash<QString, QAction*> m_befehle;
    QPointer<TBerechnungZeileForm> m_zoom;
    QPointer<TDreieckForm> m_dreieck;  // made at each showing, like the zoom window
};

// The instance of the program, made at start-up.
extern TBerechnungForm* BerechnungForm;
