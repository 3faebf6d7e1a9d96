#pragma once
// The sheet editor "Aufmaßblätter": the measurement sheets of the current
// project (TabBlatt in whatever relation it has) with number, two description
// lines, fitter, partial-invoice number and date. A record editor of the
// navigator kind; Esc closes it in any state.
#include "measurement/datensatzeditor.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDBBGrid;

namespace data {
class LookupComboBinding;
}

class TBlattForm : public TDatensatzEditor {
    Q_OBJECT
public:
    explicit TBlattForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TBlattForm() override;

    void SpeedButtonKalenderClick();
    // Shows the date picker modally (replaceable in tests).
    std::function<void()> KalenderOeffnen;

    QLineEdit* DBEdit1;
    QLineEdit* DBEdit3;
    QLineEdit* DBEdit4;
    QComboBox* DBLookupComboBox1;
    QLineEdit* DBEdit2;
    QLineEdit* DBEdit5;
    QPushButton* SpeedButtonKalender;
    TDBBGrid* DBGridBlatt;

protected:
    void gezeigt() override;
    void done(int result) override;

private:
    data::LookupComboBinding* m_monteur;
};

extern TBlattForm* BlattForm;
