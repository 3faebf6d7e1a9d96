#include "replication/stoerung.h"

#include "core/inidaten.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace repl {
namespace {

using Ursache = Stoerung::Ursache;

// What the engine said, on one line: without the data layer's own first line
// of a broken connection and without the client's empty or bare "(SQLSTATE)".
QString datenbankText(const data::DbError& e) {
    QString text = e.message();
    if (dynamic_cast<const data::ConnectionLost*>(&e)) {
        const qsizetype zeile = text.indexOf(QLatin1Char('\n'));
        text = zeile < 0 ? QString() : text.mid(zeile + 1);
    }
    // A refused write says why in German; the engine's text is kept apart.
    if (const auto* verweigert = dynamic_cast<const data::WriteRefused*>(&e)) text = verweigert->engineText();
    static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{0,5}\\)$"));
    QStringList teile;
    for (QString z : text.split(QLatin1Char('\n'))) {
        z = z.simplified().remove(code).trimmed();
        if (!z.isEmpty()) teile << z;
    }
    return teile.join(QLatin1Char(' '));
}

// Why the side's database cannot be written, where the data layer knows it:
// the engine refused a write, or the local engine's file cannot be opened
// for its folder or file (without its journal SQLite cannot even open it).
std::optional<data::WriteAccess> schreibhindernis(const data::DbError& e, const data::ServerSettings& s) {
    if (const auto* verweigert = dynamic_cast<const data::WriteRefused*>(&e)) return verweigert->access();
    if (s.engine() == data::Engine::SQLite && QFileInfo::exists(s.sqliteFile())) {
        const data::WriteAccess w = data::localWriteAccess(s);
        if (!w.mayWrite()) return w;
    }
    return std::nullopt;
}

Ursache ursacheVon(const data::DbError& e, const data::ServerSettings& s) {
    if (dynamic_cast<const data::ConnectionLost*>(&e)) return Ursache::Unterbrochen;
    if (dynamic_cast<const data::WriteRefused*>(&e)) return Ursache::Schreibschutz;
    if (data::isBusy(e, s.engine())) return Ursache::Belegt;
    if (s.engine() == data::Engine::PostgreSQL && e.code() == QLatin1String("42501"))
        return Ursache::Rechte;  // insufficient privilege
    if (schreibhindernis(e, s)) return Ursache::Schreibschutz;
    return Ursache::Sonstige;
}

// How the side becomes usable again: the notebook is opened at the start only.
QString danach(Datenbank seite) {
    return seite == Datenbank::Notebook ? QStringLiteral(" und das Programm neu starten")
                                    : QStringLiteral(" und erneut „Netz - Login“ wählen");
}

// The next step after what an administrator must do, as a sentence of its own.
QString danachSatz(Datenbank seite) {
    return seite == Datenbank::Netz ? QStringLiteral("Danach erneut „Netz - Login“ wählen.")
                                    : QStringLiteral("Danach das Programm neu starten.");
}

// How to go on where nobody else must do anything first.
QString erneutSatz(Datenbank seite) {
    return seite == Datenbank::Netz ? QStringLiteral("Bitte erneut „Netz - Login“ wählen.")
                                    : QStringLiteral("Bitte das Programm neu starten.");
}

QString kern(Ursache u, Datenbank seite, const data::ServerSettings& s) {
    const QString db = datenbankName(seite);
    const bool lokal = s.engine() == data::Engine::SQLite;
    switch (u) {
    case Ursache::Schreibschutz:
        return QStringLiteral("Die %1 kann nicht beschrieben werden").arg(db);
    case Ursache::Rechte:
    case Ursache::FehlendeRechte:
        return QStringLiteral("Dem Benutzer %1 fehlen Rechte in der %2").arg(inAnfuehrung(s.user), db);
    case Ursache::Belegt:
        return QStringLiteral("Die %1 ist gerade von einer anderen Replikation oder einem anderen Programm belegt").arg(db);
    case Ursache::Unterbrochen:
        return QStringLiteral("Die Verbindung zur %1 ist unterbrochen").arg(db);
    case Ursache::KeineVerbindung:
        if (lokal) return QStringLiteral("Die %1 %2 kann nicht geöffnet werden").arg(db, inAnfuehrung(s.sqliteFile()));
        return QStringLiteral("Keine Verbindung zur %1 %2 auf dem Server %3 (Server nicht erreichbar, Anmeldung "
                              "abgelehnt oder Datenbank nicht vorhanden)")
            .arg(db, inAnfuehrung(s.databaseName), inAnfuehrung(s.serverName.trimmed()));
    case Ursache::Fehlt:
        return QStringLiteral("Die %1 %2 fehlt").arg(db, inAnfuehrung(lokal ? s.sqliteFile() : s.databaseName));
    case Ursache::Sonstige:
        break;
    }
    return QStringLiteral("Die %1 meldet einen Fehler").arg(db);
}

// What the user can do; empty when nothing particular helps.
QString hinweis(Ursache u, Datenbank seite, const data::ServerSettings& s, Vorgang vorgang) {
    switch (u) {
    case Ursache::Schreibschutz:
        break;  // the data layer's explanation says it
    case Ursache::Rechte:
    case Ursache::FehlendeRechte:
        return QStringLiteral("Bitte die Rechte auf dem Server %1 prüfen lassen").arg(inAnfuehrung(s.serverName.trimmed())) +
               danach(seite);
    case Ursache::Belegt:
        switch (vorgang) {
        case Vorgang::NetzNachNotebook:
            return QStringLiteral("Bitte warten, bis sie frei ist, und „Netz ---> Notebook“ erneut wählen");
        case Vorgang::NotebookNachNetz:
            return QStringLiteral("Bitte warten, bis sie frei ist, und „Netz <--- Notebook“ erneut wählen");
        default:
            return QStringLiteral("Bitte warten, bis sie frei ist,") + danach(seite);
        }
    case Ursache::Unterbrochen:
        return seite == Datenbank::Netz ? QStringLiteral("Bitte „Netz - Login“ wählen, sobald das Netz wieder erreichbar ist")
                                    : QStringLiteral("Bitte das Programm neu starten");
    case Ursache::KeineVerbindung:
    case Ursache::Fehlt:
        return QStringLiteral("Bitte die Einstellungen in der ROVIDOZ.INI prüfen") + danach(seite);
    case Ursache::Sonstige:
        break;
    }
    return QString();
}

// What a failure means for the data of the step.
QString folgeVon(Vorgang vorgang) {
    switch (vorgang) {
    case Vorgang::NetzNachNotebook:
        return QStringLiteral("es wurde nichts kopiert");
    case Vorgang::NotebookNachNetz:
        return QStringLiteral("es wurde nichts übertragen");
    default:
        return QString();
    }
}

// The message; for a side that cannot be written, `hindernis` says why
// (the data layer's answer) and what an administrator must do.
QString meldung(Ursache u, Datenbank seite, const data::ServerSettings& s, Vorgang vorgang, const QString& engineText,
                const QString& folge, const std::optional<data::WriteAccess>& hindernis = std::nullopt) {
    QString text = kern(u, seite, s);
    if (u == Ursache::Schreibschutz && hindernis && !hindernis->mayWrite()) {
        if (!folge.isEmpty()) {
            text += QStringLiteral(". ") + hindernis->explanationThen(folge);
        } else {
            const QString f = folgeVon(vorgang);
            if (!f.isEmpty()) text += QStringLiteral("; ") + f;
            text += QStringLiteral(". ") +
                    hindernis->explanationThen(hindernis->needsAdministrator() ? danachSatz(seite) : erneutSatz(seite));
        }
    } else if (!folge.isEmpty()) {
        text += QStringLiteral(". ") + folge;
    } else {
        const QString f = folgeVon(vorgang);
        if (!f.isEmpty()) text += QStringLiteral("; ") + f;
        text += QLatin1Char('.');
        const QString h = hinweis(u, seite, s, vorgang);
        if (!h.isEmpty()) text += QLatin1Char(' ') + h + QLatin1Char('.');
    }
    if (!engineText.isEmpty()) text += QStringLiteral("\n\nMeldung der Datenbank: ") + engineText;
    return text;
}

}  // namespace

QString inAnfuehrung(const QString& s) { return QStringLiteral("„") + s + QStringLiteral("“"); }

QString datenbankName(Datenbank seite) {
    return seite == Datenbank::Notebook ? QStringLiteral("Notebook-Datenbank") : QStringLiteral("Netz-Datenbank");
}

Stoerung stoerung(const data::DbError& e, Datenbank seite, const data::ServerSettings& s, Vorgang vorgang,
                  const QString& folge) {
    const Ursache u = ursacheVon(e, s);
    return Stoerung(meldung(u, seite, s, vorgang, datenbankText(e), folge, schreibhindernis(e, s)), u, seite, e.code());
}

namespace {
Vorgang oeffnen(Datenbank seite) { return seite == Datenbank::Notebook ? Vorgang::Start : Vorgang::Login; }
}  // namespace

namespace {
// A connection the server refused, with the reason it gave: what the
// administrator must do or which settings to check, then how to go on.
std::optional<Stoerung> abgelehnt(const data::DbError& e, Datenbank seite, const data::ServerSettings& s) {
    const auto* verweigert = dynamic_cast<const data::ConnectFailed*>(&e);
    if (!verweigert) return std::nullopt;
    const QString grund = verweigert->explanation(ReplEinstellungsNamen(seite == Datenbank::Netz));
    if (grund.isEmpty()) return std::nullopt;
    QString text = QStringLiteral("Keine Verbindung zur %1 %2 auf dem Server %3. ")
                       .arg(datenbankName(seite), inAnfuehrung(s.databaseName), inAnfuehrung(s.serverName.trimmed())) +
                   grund;
    // After a statement to run the next step stands on a line of its own.
    text += grund.endsWith(QLatin1Char(';')) ? QStringLiteral("\n") : QStringLiteral(" ");
    text += danachSatz(seite);
    if (const QString engine = datenbankText(e); !engine.isEmpty()) text += QStringLiteral("\n\nMeldung der Datenbank: ") + engine;
    return Stoerung(text, Ursache::KeineVerbindung, seite, e.code());
}
}  // namespace

Stoerung oeffnungsfehler(const data::DbError& e, Datenbank seite, const data::ServerSettings& s) {
    if (std::optional<Stoerung> v = abgelehnt(e, seite, s)) return *v;
    Ursache u = ursacheVon(e, s);
    if (u == Ursache::Sonstige) u = Ursache::KeineVerbindung;
    return Stoerung(meldung(u, seite, s, oeffnen(seite), datenbankText(e), QString(), schreibhindernis(e, s)), u, seite,
                    e.code());
}

Stoerung fehlt(Datenbank seite, const data::ServerSettings& s) {
    return Stoerung(meldung(Ursache::Fehlt, seite, s, oeffnen(seite), QString(), QString()), Ursache::Fehlt, seite);
}

void SchreibschutzPruefen(data::Connection& c, Datenbank seite, Vorgang vorgang) {
    data::WriteAccess schreiben;
    try {
        schreiben = c.writeAccess();
    } catch (const data::DbError& e) {
        throw stoerung(e, seite, c.settings(), vorgang);
    }
    if (!schreiben.mayWrite())
        throw Stoerung(meldung(Ursache::Schreibschutz, seite, c.settings(), vorgang, QString(), QString(), schreiben),
                       Ursache::Schreibschutz, seite);
}

}  // namespace repl
