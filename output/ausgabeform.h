#pragma once
// The output dialog: the user chooses one of the outputs, sets its options
// and previews its report ("&Ansicht") or looks at its rows in the data view
// ("Datenansicht"). The statement of the output is composed into the memo of
// the page "SQL-Abfrage", from where the output's query takes it; there it
// can be saved, and a free statement typed or loaded for the data view.
#include "output/ausgabeoptionen.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TDatenModul;

namespace data {
class DataSource;
class QueryDataSet;
}

class TAusgabeForm : public QDialog {
    Q_OBJECT
public:
    explicit TAusgabeForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TAusgabeForm() override;

    // The options as the controls show them (hidden controls included).
    AusgabeOptionen Optionen() const;
    // The memo's lines as the query and the file take them (its logical
    // lines, never the wraps of the display).
    QStringList MemoZeilen() const;

    // Opens the data view over the source, modally (tests record the call).
    std::function<void(data::DataSource* quelle)> DatenAnsichtOeffnen;

    // Handlers.
    void FormShow();
    void ListBox1Click();
    void SetVorEinstellungen();
    void SetEinstellungen();
    void SQL_Abfrage();
    void SpeedButtonVorschauClick();
    void SpeedButtonDatenClick();
    void PageControl1Change();
    void CheckBoxMitDatenClick();
    void CheckBoxBlattRaumClick();
    void CheckBoxAllePosClick();
    void SpeedButtonSQLSpeichernClick();
    void SpeedButtonSQLLadenClick();
    void SpeedButtonEndeClick() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void aufbauen();
    void seiteSetzen(QWidget* seite);
    // The output's query with the memo's statement, opened.
    void abfrageFuellen(data::QueryDataSet* abfrage);
    data::QueryDataSet* abfrageDerAusgabe(int ausgabe) const;
    data::DataSource* quelleDerAusgabe(int ausgabe) const;
    int ausgabe() const;
    void betreffSchritt(int schritt);

    TDatenModul* m_dm;
    bool m_gezeigt = false;
    bool m_seiteProgrammatisch = false;

    QGroupBox* GroupBoxListe = nullptr;
    QListWidget* ListBox1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetSel = nullptr;
    QWidget* TabSheetSQL = nullptr;
    QPlainTextEdit* MemoSQL = nullptr;
    QPushButton* SpeedButtonSQLLaden = nullptr;
    QPushButton* SpeedButtonSQLSpeichern = nullptr;
    QPushButton* SpeedButtonVorschau = nullptr;
    QPushButton* SpeedButtonDaten = nullptr;
    QPushButton* SpeedButtonEnde = nullptr;

    QGroupBox* GroupBoxGruppierung = nullptr;
    QCheckBox* CheckBoxBlatt = nullptr;
    QCheckBox* CheckBoxRaum = nullptr;
    QCheckBox* CheckBoxZwSummen = nullptr;
    QCheckBox* CheckBoxUeber = nullptr;
    QGroupBox* RadioGroupSortierung = nullptr;
    QButtonGroup* m_sortierung = nullptr;
    QGroupBox* GroupBoxSettings = nullptr;
    QCheckBox* CheckBoxVorschub = nullptr;
    QCheckBox* CheckBoxBerech = nullptr;
    QCheckBox* CheckBoxMitDaten = nullptr;
    QCheckBox* CheckBoxDruckdatum = nullptr;
    QCheckBox* CheckBoxPosOZ = nullptr;
    QLabel* LabelBetreff = nullptr;
    QLineEdit* EditBetreff = nullptr;
    QWidget* UpDownBetreff = nullptr;
    QGroupBox* GroupBoxAuswahl = nullptr;
    QCheckBox* CheckBoxBlattRaum = nullptr;
    QLabel* LabelVon = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* LabelBis = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBoxAllePos = nullptr;
    QCheckBox* CheckBoxAuchAngebot = nullptr;
    QGroupBox* RadioGroupVariante = nullptr;
    QButtonGroup* m_variante = nullptr;
    QGroupBox* RadioGroupVariantePosliste = nullptr;
    QButtonGroup* m_variantePosliste = nullptr;
};

// The instance while it is open.
extern TAusgabeForm* AusgabeForm;
