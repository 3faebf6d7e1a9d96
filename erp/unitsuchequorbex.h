#pragma once
// The ERP project search: lists the projects of the ERP's project file, finds
// one by number, customer or building site and imports the chosen one into
// the current (blank) project.
#include "erp/erpfiles.h"
#include "erp/erpuebernahme.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDatenModul;

class TSucheQuorbex : public QDialog {
    Q_OBJECT
public:
    // dm: the data module whose current project receives the import
    // (nullptr: the program's DatenModul).
    explicit TSucheQuorbex(QWidget* parent = nullptr, TDatenModul* dm = nullptr);
    ~TSucheQuorbex() override;

    // The project-file key the list was last read by (6, 5 or 7).
    int BrowseKey() const { return m_browseKey; }
    // How the last import ended.
    erp::TQuorbexImport::Ausgang LetzterImport() const { return m_ausgang; }

    // Handlers.
    void FormShow();
    void FormClose();
    void SpeedButtonUebernehmenClick();
    void SpeedButtonEndeClick() { close(); }
    void EditClick(int feld);   // 0 "Projekt", 1 "Kunde", 2 "Baustelle"
    void EditEnter(int feld);
    void EditChange(int feld);

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool auflisten(int key);
    QLineEdit* m_edits[3] = {};
    QTableWidget* StringGrid1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* SpeedButtonUebernehmen = nullptr;
    QPushButton* SpeedButtonEnde = nullptr;

    TDatenModul* m_dm;
    std::unique_ptr<erp::ErpDateien> m_erp;
    int m_browseKey = erp::TFktRecord::KeyKommnr;
    bool m_geschlossen = false;
    bool m_lesenFehlgeschlagen = false;  // the last listing showed a failure
    erp::TQuorbexImport::Ausgang m_ausgang = erp::TQuorbexImport::Ausgang::Nichts;
};
