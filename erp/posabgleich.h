#pragma once
// Position matching: lists the current project's bill-position records of the
// ERP's position file with their take-over state and takes the new ones over.
#include "erp/erpfiles.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TDatenModul;

class TPosAbgleichForm : public QDialog {
    Q_OBJECT
public:
    // dm: the data module whose current project is matched (nullptr: DatenModul).
    explicit TPosAbgleichForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TPosAbgleichForm() override;

    // The current project's number as stored.
    QString Kommnr() const;

    // Handlers.
    void FormActivate();
    void SpeedButtonUebernehmenClick();
    void SpeedButtonEndeClick() { close(); }
    void FormClose();
    void ControlBar1Resize();

    void done(int r) override;

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTableWidget* StringGrid1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* ControlBar1 = nullptr;
    QWidget* PanelKnoepfe = nullptr;
    QPushButton* SpeedButtonUebernehmen = nullptr;
    QPushButton* SpeedButtonEnde = nullptr;

    TDatenModul* m_dm;
    std::unique_ptr<erp::ErpDateien> m_erp;
    bool m_geschlossen = false;
};
