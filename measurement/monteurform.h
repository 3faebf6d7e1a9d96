#pragma once
// The fitter editor: the list of fitters (TabMonteur, all of them, in the
// table's order) with name and remark. A record editor of the navigator kind;
// Esc closes it from any control.
#include "measurement/datensatzeditor.h"

class QLineEdit;
class QPlainTextEdit;
class TDBBGrid;

class TMonteurForm : public TDatensatzEditor {
    Q_OBJECT
public:
    explicit TMonteurForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TMonteurForm() override;

    QLineEdit* DBEditMonteur;
    QPlainTextEdit* DBMemoMonteur;
    TDBBGrid* DBBGridMonteur;
};

extern TMonteurForm* MonteurForm;
