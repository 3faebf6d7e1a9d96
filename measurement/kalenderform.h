#pragma once
// The date picker "Kalender" of the sheet editor: a month calendar with week
// numbers. A permanent window, created at start-up without touching the
// database, shown modally by the sheet editor only. Shown, it places itself
// at Ursprung and shows the current sheet's date (today when it has none); a
// double click writes the chosen date into the sheet's `datum` and closes;
// closing it otherwise leaves the date as it was.
#include <QDialog>
#include <QPoint>

class QCalendarWidget;
class TDatenModul;

class TKalenderForm : public QDialog {
    Q_OBJECT
public:
    explicit TKalenderForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TKalenderForm() override;

    // Where the window goes when shown (set by the sheet editor).
    QPoint Ursprung;

    void FormShow();
    void MonthCalendar1DblClick();

    QCalendarWidget* MonthCalendar1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDatenModul* dm;
};

extern TKalenderForm* KalenderForm;
