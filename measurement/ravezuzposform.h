#pragma once
// The measurement-position editor "Aufmaßposition": the measurement positions
// that the line editor lists for its current sheet or room (TabRavezuzPos in
// the relation the line editor set). A record editor of the direct kind: new
// records are appended, the confirming "&Löschen" deletes at once, Esc does
// nothing. Every record begun here is a supplement (`lfdposnr` 0); with
// NachtragNeu 1 the window starts one at once with the configured number and
// text. "&Position" opens the position picker.
#include "measurement/datensatzeditor.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDBBGrid;
class TDatenNavigator;

class TRavezuzPosForm : public TDatensatzEditor {
    Q_OBJECT
public:
    explicit TRavezuzPosForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TRavezuzPosForm() override;

    // 1: a new supplement is begun when the window is shown.
    int NachtragNeu = 0;
    // Repaints the line editor's list after the position picker took positions over.
    std::function<void()> ListeNeuZeichnen;
    // Opens the position picker modally (replaceable in tests).
    std::function<void()> PositionWaehlen;

    void SpeedButtonPositionClick();

    QLineEdit* DBEdit4;
    QLineEdit* DBEdit5;
    QLineEdit* DBEdit6;
    QLabel* DBText4;
    QLineEdit* DBEdit7;
    QLineEdit* DBEdit8;
    QLineEdit* DBEdit9;
    QLineEdit* DBEdit10;
    QLineEdit* DBEdit11;
    QPlainTextEdit* DBMemo1;
    TDBBGrid* DBGrid1;
    QPushButton* SpeedButtonPosition;
    TDatenNavigator* DBNavigator1;

protected:
    void neuerSatz() override;
    void gezeigt() override;
};

extern TRavezuzPosForm* RavezuzPosForm;
