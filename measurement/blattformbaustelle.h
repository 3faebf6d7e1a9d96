#pragma once
// The site sheet dialog "Rovidoz-Blatt": starts a new site sheet or changes
// the header of the current one, and can carry the room slots and chosen rows
// of the sheet that was current into it. Its OK rewrites the sheet's rows and
// copies the chosen rows in one transaction.
#include <QDialog>

class QCheckBox;
class TDatumsfeld;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TDBBGrid;
class TDatenModul;
class TErfassungFormBaustelle;

class TBlattFormBaustelle : public QDialog {
    Q_OBJECT
public:
    explicit TBlattFormBaustelle(TErfassungFormBaustelle& fenster);

    bool NeuesBlatt = false;
    QString AlteBlattNr;

    // A rename onto a number another sheet of the project has (it would merge them).
    static inline const QString kNummerVergeben =
        QStringLiteral("Die Blattnummer „%1“ ist in diesem Projekt schon vergeben. Bitte eine andere Blattnummer eingeben.");

    void OKBtnClick();
    void cbRaumKopieClick();
    void cbPositionKopieClick();
    void cbAllePositionenClick();
    void StatusAnzeigen();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    // Header rewrite and copy; throws and leaves the database unchanged on failure.
    void Speichern();

    TErfassungFormBaustelle& m_fenster;
    TDatenModul* dm;
    QString m_filterNr;  // the sheet number the capture grid showed when the dialog opened

    QLineEdit* EditBlattNr;
    QLabel* lbLetzteBlattnr;
    TDatumsfeld* EditDatum;
    QLineEdit* EditMonteur;
    QLineEdit* EditBlattBez1;
    QLineEdit* EditBlattBez2;
    QCheckBox* cbRaumKopie;
    QCheckBox* cbPositionKopie;
    QCheckBox* cbAllePositionen;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    TDBBGrid* DBBGrid1;
    QStatusBar* StatusBar1;
};
