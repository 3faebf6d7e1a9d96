/*
 * Checks, before a replication step reads or writes, which rights each PostgreSQL side's login
 * lacks, and throws one FehlendeRechte Stoerung holding a block per lacking side, followed by what
 * to choose next.
 */
#include "replication/rechte.h"

namespace repl {
namespace {

// What the step is, as the message names it.
QString wofuer(Vorgang vorgang) {
    switch (vorgang) {
    case Vorgang::NetzNachNotebook:
        return QStringLiteral("für „Netz ---> Notebook“");
    case Vorgang::NotebookNachNetz:
        return QStringLiteral("für „Netz <--- Notebook“");
    default:
        return QStringLiteral("zum Anzeigen der Tabellen");
    }
}

// Start defers to rechte::neuStarten; Login and Anzeigen fall to the default, choosing the login
// again.
QString danach(Vorgang vorgang) {
    switch (vorgang) {
    case Vorgang::NetzNachNotebook:
        return QStringLiteral("Es wurde nichts kopiert. Sobald die Rechte gewährt sind, „Netz ---> Notebook“ erneut "
                              "wählen.");
    case Vorgang::NotebookNachNetz:
        return QStringLiteral("Es wurde nichts übertragen. Sobald die Rechte gewährt sind, „Netz <--- Notebook“ erneut "
                              "wählen.");
    case Vorgang::Start:
        return rechte::neuStarten();
    default:
        return QStringLiteral("Sobald die Rechte gewährt sind, erneut „Netz - Login“ wählen.");
    }
}

}  // namespace

void RechtePruefen(const QList<Rechtebedarf>& seiten, Vorgang vorgang) {
    QStringList bloecke;
    std::optional<Datenbank> betroffen;
    int anzahl = 0;
    for (const Rechtebedarf& s : seiten) {
        // A side with no connection or on the local engine is skipped, so it never adds a block.
        if (!s.verbindung || s.verbindung->engine() != data::Engine::PostgreSQL) continue;
        rechte::Fehlend f;
        try {
            f = rechte::fehlend(*s.verbindung, s.bedarf);
        } catch (const Stoerung&) {
            // A Stoerung from the check passes on unchanged; any other DbError becomes a message
            // naming this side and step.
            throw;
        } catch (const data::DbError& e) {
            throw stoerung(e, s.seite, s.verbindung->settings(), vorgang);
        }
        if (f.leer()) continue;
        bloecke << rechte::meldung(f, datenbankName(s.seite), s.verbindung->settings(), wofuer(vorgang));
        betroffen = s.seite;
        ++anzahl;
    }
    if (bloecke.isEmpty()) return;
    // The side is named only when exactly one side lacked rights; with blocks from both sides
    // anzahl is 2 and seite stays empty.
    throw Stoerung(bloecke.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + danach(vorgang),
                   Stoerung::Ursache::FehlendeRechte, anzahl == 1 ? betroffen : std::nullopt);
}

}  // namespace repl
