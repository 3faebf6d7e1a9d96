#pragma once
// The data view: the rows of one output in a grid, exported into a
// semicolon-separated text file with "Export".
#include <QDialog>

class QPushButton;
class TDBBGrid;
class TDatenModul;

namespace data {
class DataSource;
}

class TDatenAnsichtForm : public QDialog {
    Q_OBJECT
public:
    explicit TDatenAnsichtForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TDatenAnsichtForm() override;

    // The source whose data set the grid shows and "Export" writes.
    void setDataSource(data::DataSource* source);
    TDBBGrid* grid() const { return DBGrid1; }

    // Handlers.
    void SpeedButton1Click();
    void SpeedButtonEndeClick() { accept(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDBBGrid* DBGrid1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButtonEnde = nullptr;
    TDatenModul* m_dm;
};

// The instance while it is open.
extern TDatenAnsichtForm* DatenAnsichtForm;
