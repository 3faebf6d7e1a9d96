#pragma once
// The layout of the measurement program's database (fifteen tables, as
// created; the migration brings older databases to the effective layout)
// and the creation of every table that is missing.
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"

#include <QList>
#include <QString>
#include <functional>

namespace schema {

// The fifteen tables in creation order: PROJEKT, POSITION, TITEL, LOS,
// POSMENGE, BERECH, AUFPOS, BLATT, RAUM, C_Glied, D_Glied, E_Glied, GRUPPE,
// MONTEUR, ERFASS.
const QList<data::TableDef>& tables();
// A table by name (any letter case), nullptr when unknown.
const data::TableDef* table(const QString& name);
// The layout the program works with: the created layout plus what the
// migration changes (gaeb_oz and MONTEUR.name of 30 characters, the longer
// index field lists and the index IxKommNrlfdposNr).
data::TableDef effektiv(const QString& name);
// Whether the user never types into a column: the running number, the
// project number of every table but PROJEKT (whose number is typed in the
// project header), the numbers that link a row to its position, measurement
// position, sheet, room, lot, title or link table, ERFASS's copy of the
// position number, and the quantities the rules compute (AUFPOS aufmenge,
// BERECH gesamt). The pickers, rules, renumbering, replication and import
// set them.
bool ohneEingabe(const QString& tabelle, const QString& spalte);

}  // namespace schema

// Table creation of the data module. Works on the connection it is given
// (the data module decides which database that is). Existence of a table is
// read from the database's own catalogue; a table that holds rows is never
// dropped.
class DatenbankSchema {
public:
    using Logger = std::function<void(const QString&)>;

    explicit DatenbankSchema(data::Connection& connection);

    // Debug log lines; the caller passes a logger only when `debug` is set
    // (or one that checks it).
    void setDebugSchreiben(Logger logger) { m_log = std::move(logger); }
    // Shown after the message about a missing dictionary (the installation
    // dialog); without it the message alone is shown.
    void setInstallationsDialog(std::function<void()> show) { m_installationsDialog = std::move(show); }
    // Told after each creation, so the data module can set the table's
    // current index (TableDef::defaultIndex).
    void setTabelleErzeugt(std::function<void(const data::TableDef&)> created) { m_created = std::move(created); }

    // Creates every missing table in the fixed order, all in one transaction
    // that holds the lock for changes of the database's layout (a second
    // program doing the same waits and finds them made). When the database's
    // dictionary is missing, says so, calls the installation-dialog hook and
    // creates nothing. A login that lacks a right the program uses gets
    // data::DbError naming every missing right, and nothing is made. Engine
    // failures arrive as data::DbError; nothing of that run stays, and the
    // next run makes every missing table.
    void CreateDatenbank();

    // One creation operation per table. A table that is already there is
    // created anew only when it is empty; one that holds rows is kept.
    void CreateProjekt();
    void CreatePosition();
    void CreateTitel();
    void CreateLos();
    void CreatePosMenge();
    void CreateBerechnung();
    void CreateRavezuzPos();
    void CreateBlatt();
    void CreateRaum();
    void Create_C_Glied();
    void Create_D_Glied();
    void Create_E_Glied();
    void CreateGruppe();
    void CreateMonteur();
    void CreateErfass();

private:
    void log(const QString& line) const;
    // False when the table holds rows and was kept.
    bool createTable(const QString& name);

    data::Connection& m_connection;
    Logger m_log;
    std::function<void()> m_installationsDialog;
    std::function<void(const data::TableDef&)> m_created;
};
