#pragma once
// The two copies of the replication program, without a screen:
// network → notebook takes one project's master data and the fitters to the
// notebook; notebook → network sends the project's site-capture rows that are
// not yet transferred and marks them on the notebook.
//
// Both copies read everything first and write afterwards, so a failure leaves
// the destination as it was; rows already at the destination are recognised,
// so pressing again after any failure completes the copy with every row there
// exactly once.
#include "platform/data/connection.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace repl {

class Abgleich {
public:
    Abgleich(data::Connection& netz, data::Connection& notebook);

    struct Ergebnis {
        int geschrieben = 0;  // rows written to the destination
        int vorhanden = 0;    // rows the destination had already (not written again)
    };

    // Copies PROJEKT, LOS, TITEL, POSITION, BLATT and RAUM of the project and
    // every fitter into the notebook, in one notebook transaction. Throws
    // data::DbError with a German message; nothing is written then.
    Ergebnis NetzNachNotebook(const QString& kommnr);
    // Sends the project's untransferred site-capture rows to the network and
    // marks exactly the sent rows (and those found there already) on the
    // notebook. Throws data::DbError with a German message.
    Ergebnis NotebookNachNetz(const QString& kommnr);

    // Refuses (DbError) when both connections reach the same database.
    void VerschiedeneDatenbankenPruefen();

    // Called at each step of a copy ("gelesen", "zeile", "vorCommit",
    // "nachCommit", "netzZeile", "vorNetzCommit", "nachNetzCommit",
    // "markieren", "vorNotebookCommit"); tests throw from here to fail a copy
    // at that point.
    std::function<void(const QString& schritt)> Schritt;

    // The master tables copied to the notebook, in their order.
    static const QStringList& Stammtabellen();

private:
    void schritt(const QString& name) const;
    void offenPruefen() const;

    data::Connection& m_netz;
    data::Connection& m_pc;
};

// The identity of a connection's database: the canonical file of the local
// engine, or the server's system identifier with the database name.
QString DatenbankIdentitaet(data::Connection& connection);

}  // namespace repl
