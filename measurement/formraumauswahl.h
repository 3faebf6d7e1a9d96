#pragma once
// The room picker "Raum auswählen": the project's rooms; Enter or
// "Übernehmen (Enter)" takes the current one, Esc leaves without.
#include <QDialog>

class TDBBGrid;
class TDatenModul;
extern TDatenModul* DatenModul;

class TFormRaumauswahl : public QDialog {
    Q_OBJECT
public:
    explicit TFormRaumauswahl(TDatenModul* datenModul = DatenModul, QWidget* parent = nullptr);

    bool RaumUebernommen = false;
    TDBBGrid* grid() const { return DBGrid1; }

    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDatenModul* dm;
    TDBBGrid* DBGrid1;
};
