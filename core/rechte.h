#pragma once
// The rights a program step uses in a database on a server, and their check:
// before the step reads or writes anything, the server's catalogue is asked
// for every right the step uses, whatever the login may see of the tables,
// and every one the login lacks is named at once, in German, with the GRANT
// lines that give it. The local engine knows no rights beyond the file's.
// Used by the measurement program's start and by the replication program's
// steps.
#include "platform/data/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rechte {

// What a step does in one database. Tables are named as the program names
// them (upper case); columns a table lacks are no right.
class Bedarf {
public:
    void lesen(const QString& tabelle, const QStringList& spalten) { recht(tabelle, QStringLiteral("SELECT"), spalten); }
    void einfuegen(const QString& tabelle, const QStringList& spalten) { recht(tabelle, QStringLiteral("INSERT"), spalten); }
    void aendern(const QString& tabelle, const QStringList& spalten) { recht(tabelle, QStringLiteral("UPDATE"), spalten); }
    void loeschen(const QString& tabelle) { recht(tabelle, QStringLiteral("DELETE"), {}); }
    // The counter of the table's running number `lfdnr`: the highest number
    // is read (SELECT on lfdnr) and the counter's last value (SELECT or
    // USAGE on the sequence); with `setzen` the counter is moved past the
    // rows as well (UPDATE on it).
    void nummer(const QString& tabelle, bool setzen = true);
    // The table is made where it is missing (CREATE on the schema); its other
    // rights count only where it exists.
    void anlegen(const QString& tabelle) { m_anlegen << tabelle; }

    struct Recht {
        QString tabelle;
        QString recht;        // SELECT, INSERT, UPDATE or DELETE
        QStringList spalten;  // empty for DELETE
    };
    struct Nummer {
        QString tabelle;
        bool setzen;
    };
    const QList<Recht>& rechte() const { return m_rechte; }
    const QList<Nummer>& nummern() const { return m_nummern; }
    const QStringList& neu() const { return m_anlegen; }

private:
    void recht(const QString& tabelle, const QString& recht, const QStringList& spalten);

    QList<Recht> m_rechte;
    QList<Nummer> m_nummern;
    QStringList m_anlegen;
};

// What the login of a connection lacks of a Bedarf in its database.
struct Fehlend {
    QString login;
    QStringList was;  // "Tabelle ERFASS: Einfügen (INSERT)"
    QStringList sql;  // "GRANT INSERT ON TABLE public.erfass TO "…";"
    bool leer() const { return was.isEmpty(); }
};

// Asks the server's catalogue (PostgreSQL; on the local engine nothing is
// missing). Tables that are missing are left to the step, which names them.
// Each table has its line and its GRANT; with `zusammenfassen` the tables
// that lack the same rights share one ("Tabellen A, B: …"). Engine failures
// arrive as data::DbError.
Fehlend fehlend(data::Connection& connection, const Bedarf& bedarf, bool zusammenfassen = false);

// One block of the message: "Dem Benutzer „U“ fehlen in der <datenbank> „D“
// auf dem Server „S“ diese Rechte <wofuer>:", a line "– …" per lack, then
// "Ein Administrator muss sie in dieser Datenbank gewähren:" and the GRANT
// lines. `datenbank` names the kind ("Datenbank", "Netz-Datenbank" …), `s`
// the database and server.
QString meldung(const Fehlend& fehlend, const QString& datenbank, const data::ServerSettings& s, const QString& wofuer);

// The last sentence of a message for a program that checks at its start.
QString neuStarten();

// What the measurement program does in its database: every right its windows
// use on the fifteen tables (reading, adding, changing and deleting rows),
// reading the counter of the positions' running numbers (the ERP import),
// and making the tables that are missing.
Bedarf programmBedarf();

// Throws data::DbError with the German message (one for everything the
// login lacks) when the login of the open connection lacks a right of
// programmBedarf(); nothing is read or written before.
void ProgrammRechtePruefen(data::Connection& connection);

}  // namespace rechte
