#pragma once
// "Umnummerieren": gives the lines of the current measurement position, from
// the current line's number on, new numbers from a start value in a fixed
// step, upwards or downwards. Used for the pop-up "Zeilennummern ändern"; the
// copy buffer's insert uses it only to ask for the numbers (it renumbers and
// inserts afterwards, in one go).
#include "measurement/zeilenkopie.h"

#include <QDialog>

class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TDatenModul;

class TUmNumForm : public QDialog {
    Q_OBJECT
public:
    explicit TUmNumForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);

    QGroupBox* RadioGroup1;
    QRadioButton* RadioAufwaerts;  // "aufwärts " (selected at creation)
    QRadioButton* RadioAbwaerts;   // "abwärts "
    QSpinBox* SpinEditSchrittWeite;
    QSpinBox* SpinEditStartwert;
    QProgressBar* ProgressBar1;
    QPushButton* BitBtnStart;  // "&Starten"
    QPushButton* BitBtnEnde;   // "Be&enden"

    // 0 = "aufwärts ", 1 = "abwärts ".
    int ItemIndex() const;
    zeilenkopie::Umnummerierung Werte() const;
    // Only ask: "&Starten" closes with OK without renumbering.
    bool NurErfragen = false;

    // Renumbers the current position's lines from the current line's number
    // on (both read now).
    void Umnummerieren();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BitBtnStartClick();
    TDatenModul* dm;
};
