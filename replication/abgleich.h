#pragma once
// The two copies of the replication program, without a screen:
// network → notebook takes one project's master data and the fitters to the
// notebook; notebook → network sends the project's site-capture rows that are
// not yet transferred and marks them on the notebook.
//
// Both copies read everything first and write afterwards, so a failure leaves
// the destination as it was. The network → notebook copy recognises the rows
// the notebook has by their running numbers. The notebook → network copy
// recognises its rows by identity: before sending, the notebook records the
// rows of a send under a send number of its own (committed on its own); the
// network transaction that inserts them records that number too. A repeat
// sends a recorded send again under the same number unless the network has
// the number already, in which case its rows are only marked. So pressing
// again after any failure completes the copy with every row there exactly
// once, also when several notebooks send rows of equal content.
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"
#include "replication/stoerung.h"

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
    // Stoerung, naming the side and the cause; nothing is written then.
    Ergebnis NetzNachNotebook(const QString& kommnr);
    // Sends the project's untransferred site-capture rows to the network and
    // marks exactly the sent rows (and those found there already) on the
    // notebook. Throws Stoerung, naming the side and the cause.
    Ergebnis NotebookNachNetz(const QString& kommnr);

    // Refuses (Stoerung) when both connections reach the same database.
    void VerschiedeneDatenbankenPruefen();

    // Called at each step of a copy ("gelesen", "zeile", "vorCommit",
    // "nachCommit", "vorgemerkt", "netzZeile", "vorNetzCommit",
    // "nachNetzCommit", "markieren", "vorNotebookCommit"); tests throw from
    // here to fail a copy at that point.
    std::function<void(const QString& schritt)> Schritt;

    // The master tables copied to the notebook, in their order.
    static const QStringList& Stammtabellen();

private:
    Ergebnis netzNachNotebook(const QString& kommnr);
    Ergebnis notebookNachNetz(const QString& kommnr);
    // Runs a copy; an engine failure becomes a Stoerung of the side worked on.
    Ergebnis melden(Vorgang vorgang, Ergebnis (Abgleich::*kopie)(const QString&), const QString& kommnr);
    // The side whose database the statements that follow use.
    void auf(Datenbank seite) { m_seite = seite; }
    void schritt(const QString& name) const;
    void offenPruefen() const;
    QList<data::ColumnDef> gemeinsameSpalten(const QString& tabelle);
    void versandVormerken(const QString& kommnr, const QList<data::ColumnDef>& spalten);

    data::Connection& m_netz;
    data::Connection& m_pc;
    Datenbank m_seite = Datenbank::Notebook;
};

// The identity of a connection's database: the file of the local engine by
// its device and inode (a hard link is the same file), or the server's system
// identifier with the database name.
QString DatenbankIdentitaet(data::Connection& connection);

// Throws (Stoerung) naming the side that has no open connection, the
// notebook's first; a null pointer is a side without connection.
void VerbindungenPruefen(const data::Connection* netz, const data::Connection* notebook);

// Throws (Stoerung) when the table is missing in the side's database.
void TabellePruefen(data::Connection& connection, const QString& tabelle, bool notebook);

}  // namespace repl
