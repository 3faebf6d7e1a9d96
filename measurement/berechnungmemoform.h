#pragma once
// "Notizen": the note of the current measurement line in a multi-line field.
// Shown, a line in browse state goes into edit; closed, a line in edit state
// is posted. A line being inserted stays pending (its window posts it).
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TDatenModul;

namespace data {
class MemoBinding;
}

class TBerechnungMemoForm : public QDialog {
    Q_OBJECT
public:
    explicit TBerechnungMemoForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);

    QPlainTextEdit* DBMemo1;
    QPushButton* SpeedButtonBeenden;  // "B&eenden"

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDatenModul* dm;
    data::MemoBinding* m_bindung;
};
