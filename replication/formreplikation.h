#pragma once
// The replication program's window: the network's and the notebook's projects
// side by side, their master tables and site-capture rows, and the two copies.
#include "replication/abgleich.h"
#include "replication/datenmodul.h"
#include "replication/stoerung.h"

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

class TDBBGrid;
class QGroupBox;

namespace repl {

class TFormReplikation : public QWidget {
    Q_OBJECT
public:
    explicit TFormReplikation(TDatenModul* dm, QWidget* parent = nullptr);

    QPushButton* BtnNetzlogin = nullptr;
    QPushButton* BtnNetzPC = nullptr;
    QPushButton* BtnPCNetz = nullptr;
    QPushButton* BtnEnde = nullptr;
    QListWidget* ListBoxErfass = nullptr;

    void FormShow();
    void BtnNetzloginClick();
    void BtnNetzPCClick();
    void BtnPCNetzClick();
    void BtnEndeClick();

    // Hook for tests: each copy runs through this object.
    std::function<void(Abgleich&)> AbgleichVorbereiten;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QGroupBox* seite(const QString& titel, const QString& praefix, TDatenModul::Seite& s, bool notebook);
    // The copies are enabled while both sides are connected and writable and
    // the network's tables were all opened at the last login.
    void kopienFreigeben();
    // Runs fn and reports its failure; the copies follow the sides' state.
    template <typename Fn>
    void ausfuehren(Fn&& fn);
    // A side whose connection broke is closed: the network until the next
    // login, the notebook until the next start.
    void verloreneSchliessen();
    // One copy from the side `quelle` for its current project; the tables
    // shown are refreshed afterwards, whether it went through or not.
    void kopieren(TDatenModul::Seite& quelle, Abgleich::Ergebnis (Abgleich::*kopie)(const QString&),
                  const std::function<void()>& anzeigen);
    // Reads the side's tables anew; a failure names the side.
    void auffrischen(Datenbank seite, const QList<data::TableDataSet*>& tabellen);

    TDatenModul* m_dm;
    bool m_gezeigt = false;
    bool m_netzOffen = false;
};

}  // namespace repl
