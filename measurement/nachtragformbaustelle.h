#pragma once
// The supplement dialog "Nachträge zuordnen": assigns a bill position of the
// project to a supplement, either the current site row (ZuordnungsModus 0) or
// the current measurement position (1). Enter means "Überspringen".
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDBBGrid;
class TDatenModul;
extern TDatenModul* DatenModul;

class TNachtragFormBaustelle : public QDialog {
    Q_OBJECT
public:
    explicit TNachtragFormBaustelle(TDatenModul* datenModul = DatenModul, QWidget* parent = nullptr);

    int ZuordnungsModus = 0;

    void EditPositionChange();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void Zuordnen();
    void knopfFreigeben();

    TDatenModul* dm;
    QLabel* LblPosnr;
    QLabel* LblPosbez1;
    QLineEdit* EditPosition;
    TDBBGrid* DBBGrid1;
    QPushButton* Button1;
    QPushButton* Button2;
};
