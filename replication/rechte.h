#pragma once
// The rights a step of the replication program uses in a side's database on
// a server, and their check: before the step reads or writes anything, the
// server's catalogue is asked for every right the step uses, and every one
// the login lacks is named at once, in German, with the GRANT lines that give
// it. The local engine knows no rights beyond the file's, which the opening
// of a side checks.
#include "platform/data/connection.h"
#include "replication/stoerung.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace repl {

// What a step does in one side's database. Tables are named as the program
// names them (upper case); columns a table lacks are no right.
class Bedarf {
public:
    void lesen(const QString& tabelle, const QStringList& spalten) { recht(tabelle, QStringLiteral("SELECT"), spalten); }
    void einfuegen(const QString& tabelle, const QStringList& spalten) { recht(tabelle, QStringLiteral("INSERT"), spalten); }
    void aendern(const QString& tabelle, const QStringList& spalten) { recht(tabelle, QStringLiteral("UPDATE"), spalten); }
    void loeschen(const QString& tabelle) { recht(tabelle, QStringLiteral("DELETE"), {}); }
    // The counter of the table's running number `lfdnr` is moved past its
    // rows: the highest number is read (SELECT on lfdnr), the counter's last
    // value read (SELECT or USAGE on the sequence) and set (UPDATE on it).
    void nummer(const QString& tabelle);
    // The table is made where it is missing (CREATE on the schema); its other
    // rights count only where it exists.
    void anlegen(const QString& tabelle) { m_anlegen << tabelle; }

    struct Recht {
        QString tabelle;
        QString recht;        // SELECT, INSERT, UPDATE or DELETE
        QStringList spalten;  // empty for DELETE
    };
    const QList<Recht>& rechte() const { return m_rechte; }
    const QStringList& nummern() const { return m_nummern; }
    const QStringList& neu() const { return m_anlegen; }

private:
    void recht(const QString& tabelle, const QString& recht, const QStringList& spalten);

    QList<Recht> m_rechte;
    QStringList m_nummern;
    QStringList m_anlegen;
};

// One side of a step and what the step does there.
struct Rechtebedarf {
    data::Connection* verbindung;
    Datenbank seite;
    Bedarf bedarf;
};

// Throws Stoerung (FehlendeRechte) naming, for every side on a server, each
// right of its Bedarf that the login lacks there and the GRANT lines an
// administrator runs in that database; one message for all sides. Nothing is
// read or written by the step before. Tables that are missing are left to the
// step, which names them.
void RechtePruefen(const QList<Rechtebedarf>& seiten, Vorgang vorgang);

// The catalogue as it is, whatever the login may use: whether the table is in
// the database's schema, and its columns (lower case, in their order). On a
// server the schema is the login's current one, "public" where it may use none.
bool TabelleVorhanden(data::Connection& connection, const QString& tabelle);
QStringList Spalten(data::Connection& connection, const QString& tabelle);

}  // namespace repl
