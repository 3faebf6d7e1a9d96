#pragma once
// The room editor "Räume": the rooms of the current project (TabRaum in
// whatever relation it has) with number and two description lines. A record
// editor of the navigator kind; a double click on the grid edits the row; Esc
// closes it in any state.
#include "measurement/datensatzeditor.h"

class QLineEdit;
class TDBBGrid;

class TRaumForm : public TDatensatzEditor {
    Q_OBJECT
public:
    explicit TRaumForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TRaumForm() override;

    QLineEdit* DBEdit1;
    QLineEdit* DBEdit3;
    QLineEdit* DBEdit4;
    TDBBGrid* DBGridRaum;

protected:
    void done(int result) override;
};

extern TRaumForm* RaumForm;
