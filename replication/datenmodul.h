#pragma once
// The replication program's data module: two connections, the network's and
// the notebook's, each with the tables that are copied. A namespace of its own
// keeps it apart from the measurement program's data module of the same name.
#include "core/inidaten.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/tabledataset.h"

#include <QList>
#include <QObject>
#include <memory>

namespace repl {

class TDatenModul : public QObject {
    Q_OBJECT
public:
    explicit TDatenModul(QObject* parent = nullptr);
    ~TDatenModul() override;

    // One side: its connection, tables and sources.
    struct Seite {
        std::unique_ptr<data::Connection> verbindung;
        data::TableDataSet* Projekt = nullptr;
        data::TableDataSet* Los = nullptr;
        data::TableDataSet* Titel = nullptr;
        data::TableDataSet* Position = nullptr;
        data::TableDataSet* Blatt = nullptr;
        data::TableDataSet* Raum = nullptr;
        data::TableDataSet* Erfass = nullptr;
        data::TableDataSet* Monteur = nullptr;
        data::DataSource* DSProjekt = nullptr;
        data::DataSource* DSLos = nullptr;
        data::DataSource* DSTitel = nullptr;
        data::DataSource* DSPosition = nullptr;
        data::DataSource* DSBlatt = nullptr;
        data::DataSource* DSRaum = nullptr;
        data::DataSource* DSErfass = nullptr;
        data::DataSource* DSMonteur = nullptr;

        // Every table of the side.
        QList<data::TableDataSet*> tabellen;
        // Whether the engine told at the opening that the side can be
        // written; a copy that finds it read-only clears it.
        bool beschreibbar = false;
        // Whether the side has an open connection.
        bool verbunden() const { return verbindung && verbindung->isOpen(); }
        void schliessen();
    };

    Seite& Netz() { return m_netz; }
    Seite& PC() { return m_pc; }

    // The servers of both sides from the settings record: the notebook from
    // [Rovidoz], the network from [Replikation]; both databases "ROVIDOZ".
    static data::ServerSettings NotebookEinstellungen(const TReplIniRecord& r);
    static data::ServerSettings NetzEinstellungen(const TReplIniRecord& r);

    // Closes the side if open, connects it anew and opens its tables (the
    // notebook in the order PROJEKT, LOS, TITEL, BLATT, RAUM, MONTEUR, ERFASS,
    // POSITION; the network in the order PROJEKT, LOS, TITEL, POSITION, BLATT,
    // RAUM, MONTEUR, ERFASS). Never creates a missing database. Throws
    // Stoerung, naming the side and the cause (a missing database or table
    // among them); the tables opened before a failure stay open. A side that
    // cannot be written is opened and shown all the same, and then reported.
    void NotebookOeffnen(const data::ServerSettings& s);
    void NetzOeffnen(const data::ServerSettings& s);
    void Schliessen();

private:
    void seiteAnlegen(Seite& seite, const QString& praefix);
    void oeffnen(Seite& seite, const data::ServerSettings& s, const QList<data::TableDataSet*>& reihenfolge,
                 bool notebook);

    Seite m_netz;
    Seite m_pc;
};

}  // namespace repl
