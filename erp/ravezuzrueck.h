#pragma once
// The transfer wizard: chooses the offer or partial-invoice quantities of the
// current project, shows them, writes them into the ERP's position file and
// shows the protocol "protokoll.txt".
#include "erp/erpfiles.h"
#include "erp/erprueckgabe.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class TDatenModul;
namespace data {
class DataSetModel;
}

class TRavezuzRueckForm : public QDialog {
    Q_OBJECT
public:
    // dm: the data module of the current project (nullptr: DatenModul).
    explicit TRavezuzRueckForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TRavezuzRueckForm() override;

    // "&Aufmaßblätter": the main window's sheet editor (set by the main window).
    std::function<void()> BlaetterBearbeiten;

    // 0 "Angebotsaufmaß", 1 "Teilrechnungsaufmaß".
    int ItemIndex() const;
    void setItemIndex(int index);  // also runs RadioGroupAuswahlClick
    // The choice of the first page as the transfer reads it.
    erp::RueckAuswahl Auswahl() const;
    // The protocol file in the working directory.
    static QString ProtokollPfad();

    // Handlers.
    void FormShow();
    void FormClose();
    void RadioGroupAuswahlClick();
    void CheckBoxEinzelnClick();
    void SpeedButtonNextClick();
    void SpeedButtonBackClick();
    void ButtonSelectClick();
    void SpeedButtonBlaetterClick();
    void SpeedButtonMengenClick();
    void SpeedButtonRueckClick();
    void Drucken1Click();
    void SpeedButtonEndeClick() { close(); }
    void ControlBar1Resize();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void seite(QWidget* page, const QString& caption);
    void status(const QString& text, bool rot);
    void blaetterPruefen();
    void projektAnzeigen();
    void protokollLaden();
    bool auswahlGueltig();

    QLabel* m_projekt[3] = {};
    QLabel* PanelTop = nullptr;
    QStackedWidget* PageControlWizzard = nullptr;
    QWidget* TabSheetSelect = nullptr;
    QWidget* TabSheetData = nullptr;
    QWidget* TabSheetQuery = nullptr;
    QWidget* TabSheetStart = nullptr;
    QWidget* TabSheetProtokoll = nullptr;
    QGroupBox* RadioGroupAuswahl = nullptr;
    QButtonGroup* m_auswahl = nullptr;
    QLabel* LabelVon = nullptr;
    QLabel* LabelBis = nullptr;
    QLineEdit* EditVon = nullptr;
    QLineEdit* EditBis = nullptr;
    QCheckBox* CheckBoxEinzeln = nullptr;
    QPushButton* SpeedButtonBlaetter = nullptr;
    QPushButton* SpeedButtonMengen = nullptr;
    QTableView* DBGridData = nullptr;
    data::DataSetModel* m_datenModell = nullptr;
    QPlainTextEdit* MemoSQL = nullptr;
    QLabel* LabelKommNr = nullptr;
    QLabel* LabelPosNr = nullptr;
    QLabel* LabelUnterPosNr = nullptr;
    QLabel* LabelLfdPosnr = nullptr;
    QLabel* LabelMengeNr = nullptr;
    QLabel* LabelMenge = nullptr;
    QPushButton* SpeedButtonRueck = nullptr;
    QPlainTextEdit* MemoProtokoll = nullptr;
    QAction* Drucken1 = nullptr;
    QLabel* LabelStatus = nullptr;
    QProgressBar* ProgressBarStatus = nullptr;
    QWidget* ControlBar1 = nullptr;
    QWidget* PanelKnoepfe = nullptr;
    QPushButton* SpeedButtonBack = nullptr;
    QPushButton* SpeedButtonNext = nullptr;
    QPushButton* SpeedButtonEnde = nullptr;

    TDatenModul* m_dm;
    std::unique_ptr<erp::ErpDateien> m_erp;
    bool m_teilrechnungGesehen = false;
};
