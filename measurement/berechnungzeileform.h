#pragma once
// "Aufmaßzeilen": the zoom window of the measurement-line editor. The current
// measurement position and the current line in large fields above a grid of
// all the position's lines with every field of the line table. Here a line is
// added with an explicit command ("&Neu"), lines are deleted with a two-step
// confirmation, and lines are copied, appended, inserted and renumbered.
//
// The line editor creates the window hidden each time it is shown, shows it
// modelessly and releases it when it closes. Both windows work on the data
// module's sources, so they edit the same current line.
//
// Bottom bar: one of two button rows is visible at a time,
//   browse               PanelBearbeiten  "&Neu", "&Löschen", "&Kopieren",
//                                         "An&fügen", "Ein&fügen", "B&eenden"
//   delete confirmation  PanelLoeschen    "&Nicht Löschen", "&Löschen"
// "An&fügen" answers Alt+F (it comes first in the row); "Ein&fügen" keeps its
// caption and is reached by click or the grid's pop-up: two buttons sharing
// one mnemonic would answer neither.
//
// Function keys are window shortcuts and go no further: F5 sheet and room
// line, F6 position navigator, F7 line panel, F8 line grid, F10 post and grid,
// Esc post, grid and close.
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TDBBGrid;
class TDatenModul;
class TDatenNavigator;
class TKopieBerechnung;
class TUmNumForm;
class TZeilenGrid;

namespace data {
class FieldBinding;
class LabelBinding;
}  // namespace data

class TBerechnungZeileForm : public QWidget {
    Q_OBJECT
public:
    explicit TBerechnungZeileForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TBerechnungZeileForm() override;

    // --- Sheet and room, position, line ----------------------------------------
    QWidget* Panel5;
    TDBBGrid* DBGrid1;  // "Blatt", one line
    TDBBGrid* DBGrid2;  // "Raum", one line
    QWidget* Panel3;
    TDatenNavigator* DBNavigator2;  // positions; clears the marks before each move
    QWidget* Panel2;
    QLineEdit* DBEditlfdnr;  // disabled
    QLineEdit* DBEditVorz;
    QLineEdit* DBEditAnz;
    QLineEdit* DBEditLang;
    QLineEdit* DBEditBreit;
    QLineEdit* DBEditHoch;
    QLineEdit* DBEditFormel;
    QLineEdit* DBEditBem;
    QPlainTextEdit* DBMemo1;
    TDatenNavigator* DBNavigator3;  // lines
    TZeilenGrid* DBBGridZeile;

    // --- Bottom bar --------------------------------------------------------------
    QWidget* ControlBar1;
    QWidget* PanelBearbeiten;
    QToolButton* SpeedButtonNeu;
    QToolButton* SpeedButtonLoeschen;
    QToolButton* SpeedButtonKopieren;
    QToolButton* SpeedButtonAnfuegen;
    QToolButton* SpeedButtonEinfuegen;
    QToolButton* SpeedButtonBeenden;
    QWidget* PanelLoeschen;
    QToolButton* SpeedButtonNichtLoeschen;
    QToolButton* SpeedButtonLoeschenJa;

    // --- Pop-up menus -------------------------------------------------------------
    QMenu* PopupMenuGrid;
    QMenu* PopupMenuZeile;   // of the grid's formula editor editZeile
    QMenu* PopupMenuFormel;  // of the formula field DBEditFormel
    // A pop-up command by objectName ("Ja1"), nullptr when unknown.
    QAction* befehl(const QString& objectName) const;

    // The column whose title shows the formula check, and its title.
    int FormelSpalte() const;
    QString FormelTitel() const;

    // --- Paste targets of the triangle calculator -----------------------------------
    // Into the grid's formula editor editZeile at its caret (replacing a
    // selection); when it is not open, appended to the current line's formula,
    // which stays in edit state. The formula check runs either way.
    void InZeileEinfuegen(const QString& text);
    // Into the formula field DBEditFormel at its caret; the formula check runs.
    void InFormelEinfuegen(const QString& text);

    // --- Openers (replaceable; a command without one is disabled) ---------------------
    // The right-triangle calculator with its paste target: 1 editZeile, 2 DBEditFormel.
    std::function<void(int zielFeld)> DreieckOeffnen;
    std::function<void()> NotizOeffnen;             // note window (default: modal)
    std::function<bool(TUmNumForm&)> UmNumOeffnen;  // renumbering dialog (default: modal), true for "&Starten"
    // The copy buffer (default the program's).
    TKopieBerechnung* Kopie = nullptr;
    void befehleAktualisieren();

    // --- Commands -----------------------------------------------------------------------
    void SpeedButtonNeuClick();
    void SpeedButtonLoeschenClick();       // to the confirmation row
    void SpeedButtonNichtLoeschenClick();  // back to the browse row
    void LoeschenJaClick();                // confirmation "&Löschen" and pop-up "Ja "
    void KopierenClick();
    void AnfuegenClick();
    void EinfuegenClick();
    void ZeilennummernAendernClick();
    void SpeichernClick();  // F10: posts a pending line, focus on the grid
    void BeendenClick();
    void EscClick();
    void FocusBlattRaum();  // F5
    void FocusPosition();   // F6
    void FocusZeile();      // F7
    void FocusGrid();       // F8
    bool loeschZeileSichtbar() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* kopfBauen();
    QWidget* blattRaumBauen();
    QWidget* positionBauen();
    QWidget* zeileBauen();
    void gridBauen();
    QWidget* leisteBauen();
    void menuesBauen();
    void tastenBauen();
    void FormShow();
    void zeilenUmschalten(bool loeschen);
    void leisteAnpassen();
    void fokusGeaendert(QWidget* alt, QWidget* neu);
    void gridVerlassen();
    void formelPruefen(const QString& text);
    QLineEdit* feld(QWidget* eltern, const char* name, const QString& feldName, int breite, bool rechts);

    TDatenModul* dm;
    QList<data::LabelBinding*> m_texte;
    QList<data::FieldBinding*> m_felder;
    QHash<QString, QAction*> m_befehle;
};

// The instance of the line editor's zoom window while it exists.
extern TBerechnungZeileForm* BerechnungZeileForm;
