#pragma once
// The room picker "Räume zuordnen" and the sheet picker "Aufmaßblätter
// zuordnen": assign a room (sheet) of the project to the current measurement
// position. When shown, the room (sheet) table lists every room (sheet) of
// the project; Enter in the grid, a double click or "&Übernehmen" write its
// running number into the measurement position, save it, re-read the
// measurement positions, repaint the line editor's list and close. Every way
// of closing (Esc, "B&eenden", the close box, an error) links the table back
// to the current measurement position. An empty list assigns nothing.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class TDBBGrid;
class TDatenModul;

namespace data {
class DataSource;
class TableDataSet;
}  // namespace data

class TZuordnungsWahl : public QDialog {
    Q_OBJECT
public:
    ~TZuordnungsWahl() override;

    // Repaints the line editor's list of measurement positions after an assignment.
    std::function<void()> ListeNeuZeichnen;

    // True when the measurement position was assigned (the picker closes).
    bool SpeedButtonUebernehmenClick();
    void SpeedButtonBeendenClick();

    QLineEdit* DBEdit1;
    TDBBGrid* DBGrid1;
    QPushButton* SpeedButtonUebernehmen;
    QPushButton* SpeedButtonBeenden;

    void done(int result) override;

protected:
    enum class Art { Raum, Blatt };
    TZuordnungsWahl(Art art, QWidget* parent, TDatenModul* datenModul);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TDatenModul* dm;

private:
    data::TableDataSet* tabelle() const;
    void zurProjektliste();
    void zurueckbinden();

    Art m_art;
    bool m_projektliste = false;  // the table lists the project's rooms (sheets)
};

class TRaumWahlForm : public TZuordnungsWahl {
    Q_OBJECT
public:
    explicit TRaumWahlForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TRaumWahlForm() override;
};

class TBlattWahlForm : public TZuordnungsWahl {
    Q_OBJECT
public:
    explicit TBlattWahlForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TBlattWahlForm() override;
};

// The pickers while they are open.
extern TRaumWahlForm* RaumWahlForm;
extern TBlattWahlForm* BlattWahlForm;
