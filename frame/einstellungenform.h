#pragma once
// The settings dialog: most values of the configuration record, page by page,
// saved into ROVIDOZ.INI. Every value is checked before anything is written;
// a refused or failed save leaves the file and the record as they were.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
struct TIniRecord;

class TEinstellungenForm : public QDialog {
    Q_OBJECT
public:
    explicit TEinstellungenForm(QWidget* parent = nullptr);

    QTreeWidget* TreeView1;
    QStackedWidget* PageControl1;
    QToolButton* SpeedButtonSpeichern;
    QToolButton* SpeedButtonEnde;
    QToolButton* SpeedButton4;

    QLineEdit* Edit9;  // FirmaName
    QComboBox* ComboBox1;
    QCheckBox* CheckBoxDruckvorschau;
    QCheckBox* CheckBoxRavezuz;
    QCheckBox* CheckBoxBerechnungszeile;
    QLineEdit* EditProjektBreite;
    QLineEdit* EditProjektHoehe;
    QLineEdit* EditRavezuzBreite;
    QLineEdit* EditRavezuzHoehe;
    QLineEdit* EditRavezuzZeilen;
    QLineEdit* EditBerechBreite;
    QLineEdit* EditBerechHoehe;
    QCheckBox* CheckBoxKopieLoeschen;
    QCheckBox* CheckBoxKopieerhoehen;
    QCheckBox* CheckBoxTeilmengeUeberschreiben;
    QCheckBox* CheckBoxZeitCheck;
    QCheckBox* CheckBoxDatenExport;
    QCheckBox* CheckBoxSatzsperre;
    QCheckBox* CheckBoxPosOZ;
    QSpinBox* EditZeilenNr;
    QSpinBox* EditAnzahl;
    QLineEdit* EditNachtragNummer;
    QLineEdit* EditNachtragText;
    QCheckBox* CheckBoxPosManuell;
    QCheckBox* CheckBoxRavezuzBaustelle;
    QLineEdit* EditBlattnr;
    QCheckBox* cbRaumKopie;
    QCheckBox* cbPositionKopie;
    QLineEdit* Edit1;  // DBVerzeichnis
    QLineEdit* EditUnc;
    QLineEdit* Edit2;  // ProgVerzeichnis
    QLineEdit* Edit3;  // MasterVerzeichnis
    QLineEdit* Edit8;  // MasterDatei
    QLineEdit* Edit4;  // ServerName
    QLineEdit* Edit5;  // DBName
    QLineEdit* Edit6;  // DSName
    QLineEdit* Edit7;  // ServerAdminUser

    void FormShow();
    void TreeView1Change(QTreeWidgetItem* node);
    // True when the record was written into the file.
    bool SpeedButtonSpeichernClick();
    void SpeedButtonEndeClick();
    void SpeedButton4Click();

    // True once a save succeeded while the dialog was open.
    bool gespeichert() const { return m_gespeichert; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The record as the controls give it, or nothing with the message shown.
    bool ausSteuerelementen(TIniRecord& r);

    bool m_gespeichert = false;
};
