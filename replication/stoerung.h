#pragma once
// The failures the replication program reports, told in German for the site
// manager: which side (notebook or network), the cause, what it means for the
// copy and what to do; the engine's own text at most below it.
#include "platform/data/connection.h"

#include <optional>

namespace repl {

enum class Datenbank { Netz, Notebook };

// What the program was doing when the failure came: it decides what the
// message says about the data and which command to choose again.
enum class Vorgang { Start, Login, NetzNachNotebook, NotebookNachNetz, Anzeigen };

class Stoerung : public data::DbError {
public:
    // Rechte: the engine refused a statement for a missing right;
    // FehlendeRechte: the check before a step found rights missing, and
    // nothing was tried (the step can be chosen again once they are granted).
    enum class Ursache { Schreibschutz, Rechte, FehlendeRechte, Belegt, Unterbrochen, KeineVerbindung, Fehlt, Sonstige };

    explicit Stoerung(const QString& meldung, Ursache ursache = Ursache::Sonstige,
                      std::optional<Datenbank> seite = std::nullopt, const QString& code = QString())
        : data::DbError(meldung, code), m_ursache(ursache), m_seite(seite) {}

    Ursache ursache() const { return m_ursache; }
    // The side the failure concerns; none for a message about both.
    std::optional<Datenbank> seite() const { return m_seite; }
    // Whether the side can no longer be written (read-only, no rights).
    bool schreibschutz() const { return m_ursache == Ursache::Schreibschutz || m_ursache == Ursache::Rechte; }

private:
    Ursache m_ursache;
    std::optional<Datenbank> m_seite;
};

// The message for an engine failure on the side's database (settings `s`)
// during the step. `folge`, when given, replaces what the message says about
// the data and what to do next.
Stoerung stoerung(const data::DbError& e, Datenbank seite, const data::ServerSettings& s, Vorgang vorgang,
                  const QString& folge = QString());

// The message for a side whose database cannot be opened (at the start for
// the notebook, at the login for the network); a failure of no known cause
// counts as no connection.
Stoerung oeffnungsfehler(const data::DbError& e, Datenbank seite, const data::ServerSettings& s);
// The message for a side whose local database file is not there.
Stoerung fehlt(Datenbank seite, const data::ServerSettings& s);

// Throws Stoerung (Schreibschutz) when the data layer's write question
// (data::Connection::writeAccess) finds that the side's open database cannot
// be written: its explanation names what and why, and what an administrator
// must do.
void SchreibschutzPruefen(data::Connection& c, Datenbank seite, Vorgang vorgang);

// "Notebook-Datenbank" or "Netz-Datenbank".
QString datenbankName(Datenbank seite);

// The text in German quotation marks: „…“.
QString inAnfuehrung(const QString& s);

}  // namespace repl
