#pragma once
// The date field of the program's windows: shown and typed as "dd.MM.yyyy",
// with a calendar to pick from, a day kept as a day in every zone (a zone may
// skip a day's midnight, UTC skips none).
//
// Tab and Shift+Tab leave it for the next or previous field, as from every
// other field; the day, month and year are reached by typing (a full part or
// a "." goes on to the next one, "03.04.2024" as "03042024") and with the
// arrow keys.
#include <QDateEdit>

class TDatumsfeld : public QDateEdit {
    Q_OBJECT
public:
    explicit TDatumsfeld(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_teilVoll = false;  // the last digit filled a part and went on to the next
};
