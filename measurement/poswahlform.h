#pragma once
// The position picker "Positionen übernehmen": takes bill positions of the
// current project over as new measurement positions of the current sheet or
// room (the relations the line editor set). The search field moves the grid
// to the nearest position number at each keystroke, within the rows already
// loaded. Enter in the grid, a double click or "&Übernehmen" take the current
// bill position over; the picker stays open for the next one. Esc closes.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TDBBGrid;
class TDatenModul;

class TPosWahlForm : public QDialog {
    Q_OBJECT
public:
    explicit TPosWahlForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TPosWahlForm() override;

    // Repaints the line editor's list of measurement positions after a take-over.
    std::function<void()> ListeNeuZeichnen;

    // Handlers.
    void Edit3Change();
    // True when a measurement position was stored.
    bool SpeedButtonUebernehmenClick();
    void SpeedButtonBeendenClick();

    QLabel* DBText1;
    QLineEdit* Edit3;
    TDBBGrid* DBBGrid1;
    QPushButton* SpeedButtonUebernehmen;
    QPushButton* SpeedButtonBeenden;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDatenModul* dm;
};

// The picker while it is open.
extern TPosWahlForm* PosWahlForm;
