#pragma once
// The main window "Aufmaß": the project header, the project search, opening a
// project under its lock, editing, new and delete; below it the tabs with the
// current project's positions, sheets, rooms, quantities, site-capture rows
// and measurement positions; the buttons and menus that open every other
// window; the quantity summary, the OZ numbering and the help hook.
//
// Commands: every button and menu item is a QAction found by its objectName
// through befehl(). A command that opens another window does nothing and
// stays disabled until that window's opener is connected with
// fensterVerbinden(); from then on it follows its own enable rule.
//
//   RavezuzForm->fensterVerbinden(QStringLiteral("BlattForm"), [] {
//       TBlattForm f(RavezuzForm);
//       f.exec();
//   });
//
// Window names (the global instance names): ProjektPosForm, BlattForm,
// RaumForm, MonteurForm, CopyFormBaustelle, NachtragFormBaustelle (the
// opener sets ZuordnungsModus 1), ErfassungFormBaustelle, BerechnungForm (the
// opener shows it modeless: maximised when AnsichtRavezuz is set, else
// centred; the window has already checked that the project has a sheet),
// AusgabeForm, RavezuzRueckForm, EinstellungenForm, TabellenStruktur,
// DreieckForm (stand-alone: Tag 1 while shown), SucheQuorbex, PosAbgleichForm.
#include "core/calcexpress.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class TDBBGrid;
class TDatenModul;
class TProjektSperre;
class THilfeHook;
class TBefehlsTabelle;

namespace data {
class Connection;
class DataSetModel;
class FieldBinding;
}  // namespace data

class TRavezuzForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TRavezuzForm(TDatenModul* datenModul, QWidget* parent = nullptr);
    ~TRavezuzForm() override;

    // --- Commands -------------------------------------------------------------
    // The action of a button ("SpeedButtonAusgabe") or menu item ("Ausgabe1",
    // "Stammdaten1" for a whole menu); nullptr for an unknown name.
    QAction* befehl(const QString& objectName) const;
    // Connects the opener of another window; every command that opens it
    // becomes usable. False for an unknown window name.
    bool fensterVerbinden(const QString& fensterName, std::function<void()> oeffnen);
    bool fensterVerbunden(const QString& fensterName) const;
    // Applies the enable rules of every command again (after a settings change).
    void BefehleAktualisieren();
    // Locks cleared by hand elsewhere (the maintenance view): a lock this
    // workstation held among them is no longer its own, so leaving the project
    // later writes nothing over a lock another workstation took meanwhile.
    void SperrenGeloescht(const QStringList& kommnrn);
    static QStringList fensterNamen();

    // The views of the window.
    enum class Ansicht { Start, Suche, Offen, Bearbeiten, Loeschen };
    Ansicht ansicht() const { return m_ansicht; }

    // Sets the lock of a project when it is not set, in one statement; true
    // when this call set it (two workstations never both succeed).
    static bool ProjektSperren(data::Connection& verbindung, const QString& kommnr);

    // Help context of a window (F1 opens it): a property of the top-level widget.
    static void HilfeKontextSetzen(QWidget* fenster, int kontext);
    static int HilfeKontext(const QWidget* widget);

    // Opens the sheet editor (also used by the transfer wizard).
    void DBGridBlattDblClick();

    // The grid pop-up's enable rule for the current tab (run when it opens).
    void PopupMenuGridPopup();
    // The project grid pop-up's enable rule.
    void PopupMenuGrid1Popup();

    // The formula evaluator of the program (formula check).
    TCalcExpress* CalcExpress1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- building ---------------------------------------------------------------
    void aufbauen();
    void kopfAufbauen(QWidget* parent);
    QWidget* linksAufbauen();
    QWidget* tabsAufbauen();
    QWidget* untenAufbauen();
    void menueAufbauen();
    QAction* aktion(const QString& name, const QString& text, const QString& hinweis,
                    const QString& fenster, std::function<void()> handler);
    QPushButton* knopf(QAction* a, QWidget* parent);
    TDBBGrid* tabGrid(const QString& name, QWidget* parent);

    // --- enable rules -------------------------------------------------------------
    void freigeben(QAction* a, bool an);
    void freigeben(const QString& name, bool an) { freigeben(befehl(name), an); }
    void ausfuehren(const std::function<void()>& f);
    void oeffnen(const QString& fensterName);

    // --- project half -------------------------------------------------------------
    // Whether the database may be written, asked before a step that writes;
    // when not, the user is told `vorhaben` and why, and nothing changes.
    bool schreibenErlaubt(const QString& vorhaben);
    void FormShow();
    void SpeedButtonSuchenClick();
    void SpeedButtonSuchenEndeClick();
    void EditProjektnummerChange();
    void EditSuchbegriffChange();
    void SpeedButtonProjektOpenClick();
    void SpeedButtonBearbeitenClick();
    void SpeedButtonSpeichernClick();
    void SpeedButtonNichtSpeichernClick();
    void SpeedButtonNeuClick();
    void SpeedButtonLoeschenClick();
    void SpeedButtonNeinLoeschenClick();
    void SpeedButtonJaLoeschenClick();
    void SpeedButtonQuorbexClick();
    void Sperrelschen1Click();
    void FormClose();

    // The view's button row and header fields, from one table.
    void ansichtZeigen(Ansicht a);
    void PanelBearbeitenEin();
    void PanelBearbeitenAus();
    void PanelSpeichernEin();
    void PanelSpeichernAus();
    void PanelLoeschenEin();
    void PanelLoeschenAus();
    void PanelSuchenEin();
    void PanelSuchenAus();
    void FelderSperren();
    void FelderFreigeben();
    void FelderLoeschAnsicht();
    void felderFaerben(bool aktiv, const QColor& farbe);
    void ProjektAbkoppeln();
    void ProjektAnkoppeln();
    void kopfFarbe(bool suche);
    void suchModus(bool suche);
    void panel5Hoehe(int hoehe);
    void sperreAnzeigen();
    // After a lock write: OffenesProjekt follows the held lock, the project table is re-read.
    void sperreGeschrieben();
    // Releases the lock held here, if any (leaving a project).
    void sperreFreigeben();
    // Takes the project's lock; when another workstation holds it, the list
    // shows that and the user is told.
    bool sperreNehmen(const QString& kommnr);
    void bindungenSchreiben();
    void zurPositionsliste();
    QString aktuelleKommnr() const;

    // --- tab half -------------------------------------------------------------------
    void Bearbeiten1Click();
    void DBGridPositionDblClick();
    void DBGridRaumDblClick();
    void SpeedButtonBaustelleCopyClick();
    void SpeedButtonNachtragClick();
    void SpeedButtonErfassenClick();
    void Baustellenaufmass1Click();
    void Ravezuzerfassen1Click();
    void SpeedButtonMengenClick();
    void TRSummenberechnen1Click();
    void DBCBPosNrClick();
    void PageControl1Change();
    void Hilfe2Click();
    void Info1Click();
    void FormCreate();

    TDatenModul* dm;
    std::unique_ptr<TProjektSperre> m_sperre;
    THilfeHook* m_hilfeHook = nullptr;
    Ansicht m_ansicht = Ansicht::Start;
    bool m_popupAuto = false;
    TBefehlsTabelle* m_befehle;
    QList<data::FieldBinding*> m_bindungen;
    QList<QObject*> m_textBindungen;

    // header
    QFrame* Panel1;
    QList<QLabel*> m_kopfLabels;
    QLineEdit* DBEditProjektnummer;
    QLineEdit* DBEditSuchbegriff;
    QLineEdit* EditProjektnummer;
    QLineEdit* EditSuchbegriff;
    QLabel* LabelLock;
    // left panel
    QWidget* Panel4;
    QList<QPair<QLineEdit*, QString>> m_kopfFelder;  // bound header edits and their fields
    QLabel* DBText1;
    QLabel* DBTextOZ_Maske;
    QCheckBox* DBCBPosNr;
    // tabs
    QTabWidget* PageControl1;
    QWidget* TabSheetPosition;
    QWidget* TabSheetBlatt;
    QWidget* TabSheetRaum;
    QWidget* TabSheetTeilmenge;
    QWidget* TabSheetRavezuzBaustelle;
    QWidget* TabSheetNachtrag;
    QLabel* DBText6;
    QLabel* DBText7;
    TDBBGrid* DBGridPosition;
    TDBBGrid* DBGridBlatt;
    TDBBGrid* DBGridRaum;
    TDBBGrid* DBGridPosition1;
    TDBBGrid* DBGridTeilMenge;
    TDBBGrid* DBBGridBaustelle;
    TDBBGrid* DBBGridNachtrag;
    QList<TDBBGrid*> m_tabGrids;
    // bottom
    QSplitter* m_splitterUnten;
    QWidget* Panel5;
    QTableView* DBGrid1;
    data::DataSetModel* m_projektModell;
    QWidget* ControlBar1;
    QWidget* PanelRavezuz;
    QWidget* PanelBearbeiten;
    QWidget* PanelLoeschen;
    QWidget* PanelSuchen;
    // menus
    QMenu* PopupMenuGrid;
    QMenu* PopupMenuGrid1;
    QMenu* PopupMenuErfass;
};

// The program's main window, set while one exists.
extern TRavezuzForm* RavezuzForm;
