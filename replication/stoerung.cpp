#include "replication/stoerung.h"

#include "core/inidaten.h"
#include "platform/data/engine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <sqlite3.h>
#include <unistd.h>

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
    static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{0,5}\\)$"));
    QStringList teile;
    for (QString z : text.split(QLatin1Char('\n'))) {
        z = z.simplified().remove(code).trimmed();
        if (!z.isEmpty()) teile << z;
    }
    return teile.join(QLatin1Char(' '));
}

// Whether this program may write the local engine's file and make the
// journal beside it.
bool lokalBeschreibbar(const data::ServerSettings& s) {
    const QString datei = s.sqliteFile();
    return ::access(QFile::encodeName(datei).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(QFileInfo(datei).absolutePath()).constData(), W_OK) == 0;
}

Ursache ursacheVon(const data::DbError& e, const data::ServerSettings& s) {
    if (dynamic_cast<const data::ConnectionLost*>(&e)) return Ursache::Unterbrochen;
    const QString& code = e.code();
    if (s.engine() == data::Engine::SQLite) {
        bool ok = false;
        const int primaer = code.toInt(&ok) & 0xff;  // the extended codes carry it in the low byte
        if (ok && primaer == SQLITE_READONLY) return Ursache::Schreibschutz;
        if (ok && (primaer == SQLITE_BUSY || primaer == SQLITE_LOCKED)) return Ursache::Belegt;
        // Without its journal SQLite cannot even open the file.
        if (QFileInfo::exists(s.sqliteFile()) && !lokalBeschreibbar(s)) return Ursache::Schreibschutz;
    } else {
        if (code == QLatin1String("25006")) return Ursache::Schreibschutz;  // read-only transaction
        if (code == QLatin1String("42501")) return Ursache::Rechte;         // insufficient privilege
        if (code == QLatin1String("55P03")) return Ursache::Belegt;         // lock not available
    }
    return Ursache::Sonstige;
}

// How the side becomes usable again: the notebook is opened at the start only.
QString danach(Datenbank seite) {
    return seite == Datenbank::Notebook ? QStringLiteral(" und das Programm neu starten")
                                    : QStringLiteral(" und erneut „Netz - Login“ wählen");
}

QString kern(Ursache u, Datenbank seite, const data::ServerSettings& s) {
    const QString db = datenbankName(seite);
    const bool lokal = s.engine() == data::Engine::SQLite;
    switch (u) {
    case Ursache::Schreibschutz:
        return QStringLiteral("Die %1 kann nicht beschrieben werden (schreibgeschützt)").arg(db);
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
    const bool lokal = s.engine() == data::Engine::SQLite;
    switch (u) {
    case Ursache::Schreibschutz:
        if (lokal)
            return QStringLiteral("Bitte die Schreibrechte der Datei %1 und ihres Ordners prüfen")
                       .arg(inAnfuehrung(s.sqliteFile())) +
                   danach(seite);
        return QStringLiteral("Bitte prüfen lassen, ob die Datenbank %1 auf dem Server %2 beschrieben werden darf,")
                   .arg(inAnfuehrung(s.databaseName), inAnfuehrung(s.serverName.trimmed())) +
               danach(seite);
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

QString meldung(Ursache u, Datenbank seite, const data::ServerSettings& s, Vorgang vorgang, const QString& engineText,
                const QString& folge) {
    QString text = kern(u, seite, s);
    if (!folge.isEmpty()) {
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
    return Stoerung(meldung(u, seite, s, vorgang, datenbankText(e), folge), u, seite, e.code());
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
    text += seite == Datenbank::Netz ? QStringLiteral("Danach erneut „Netz - Login“ wählen.")
                                     : QStringLiteral("Danach das Programm neu starten.");
    if (const QString engine = datenbankText(e); !engine.isEmpty()) text += QStringLiteral("\n\nMeldung der Datenbank: ") + engine;
    return Stoerung(text, Ursache::KeineVerbindung, seite, e.code());
}
}  // namespace

Stoerung oeffnungsfehler(const data::DbError& e, Datenbank seite, const data::ServerSettings& s) {
    if (std::optional<Stoerung> v = abgelehnt(e, seite, s)) return *v;
    Ursache u = ursacheVon(e, s);
    if (u == Ursache::Sonstige) u = Ursache::KeineVerbindung;
    return Stoerung(meldung(u, seite, s, oeffnen(seite), datenbankText(e), QString()), u, seite, e.code());
}

Stoerung fehlt(Datenbank seite, const data::ServerSettings& s) {
    return Stoerung(meldung(Ursache::Fehlt, seite, s, oeffnen(seite), QString(), QString()), Ursache::Fehlt, seite);
}

void SchreibschutzPruefen(data::Connection& c, Datenbank seite, Vorgang vorgang) {
    bool nurLesen = false;
    try {
        if (c.engine() == data::Engine::SQLite) {
            // SQLite opens a file it may not write read-only without a word.
            sqlite3* h = data::driverHandle<sqlite3>(c.database(), "sqlite3*");
            nurLesen = sqlite3_db_readonly(h, "main") == 1 || !lokalBeschreibbar(c.settings());
        } else {
            QSqlQuery q = c.exec(QStringLiteral("SHOW transaction_read_only"));
            nurLesen = q.next() && q.value(0).toString() == QLatin1String("on");
        }
    } catch (const data::DbError& e) {
        throw stoerung(e, seite, c.settings(), vorgang);
    }
    if (nurLesen)
        throw Stoerung(meldung(Ursache::Schreibschutz, seite, c.settings(), vorgang, QString(), QString()),
                       Ursache::Schreibschutz, seite);
}

}  // namespace repl
