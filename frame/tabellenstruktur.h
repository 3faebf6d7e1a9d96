#pragma once
// The maintenance view for developers: the main tables of the data module in
// plain, read-only grids, and five commands (quantity query, position-quantity
// lookup, transfer query, clearing project locks, rebuilding AUFPOS's indexes).
#include <QDialog>
#include <QStringList>
#include <functional>

class QToolButton;
class TDatenModul;

class TTabellenStruktur : public QDialog {
    Q_OBJECT
public:
    explicit TTabellenStruktur(QWidget* parent = nullptr, TDatenModul* dm = nullptr);

    QToolButton* SpeedButton1;  // Select Menge
    QToolButton* SpeedButton2;  // FindKey
    QToolButton* SpeedButton3;  // Select PosRück
    QToolButton* SpeedButton4;  // Unlock
    QToolButton* SpeedButton5;  // Index Aufpos
    QToolButton* SpeedButtonEnde;

    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();

    // Told the numbers of the projects whose locks "Unlock" cleared.
    std::function<void(const QStringList& kommnrn)> SperrenGeloescht;

    // Closes QPosMenge and gives the main window its unloaded details back,
    // however the view is closed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <typename Fn>
    void ausfuehren(Fn&& fn);

    TDatenModul* m_dm;
    bool m_angebunden = false;  // the project's details attached by this view
};

// The rules behind the commands, without a screen.
namespace wartung {
// Clears the lock of every project from the current row of TabProjekt to the
// end in its current order, in one bound statement; forgets the project
// opened here when it is among them. Returns the numbers of those projects.
QStringList SperrenLoeschen(TDatenModul& dm);
// Drops and creates every index of AUFPOS but its running-number index, in one
// transaction (a missing index is created again).
void AufposIndexNeu(TDatenModul& dm);
// Looks up the POSMENGE row of the current QPosMenge row (TR and its
// partial-invoice number; (0, "TR", 0) when the query is closed) with the
// master link removed, and links TabPosMenge again whatever happens.
bool PositionsmengeSuchen(TDatenModul& dm);
}  // namespace wartung
