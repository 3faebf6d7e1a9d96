/*
 * Builds the two sides of the replication data module, each a set of read-only table datasets with
 * data sources in which every detail table follows the current PROJEKT row by its kommnr. Opening
 * a side closes it, refuses a database the engine does not have, connects, checks write access and
 * the read rights for every declared column of every table, then checks and opens the tables in
 * the given order. A side found read-only is still opened completely, and its Stoerung is thrown
 * only at the end. Engine errors become an opening Stoerung of that side, and closing runs through
 * the tables in reverse before the connection.
 */
#include "replication/datenmodul.h"

#include "core/schema.h"
#include "platform/dbadmin/dbadmin.h"
#include "replication/abgleich.h"
#include "replication/rechte.h"
#include "replication/stoerung.h"

namespace repl {

namespace {
// The database name both sides' settings use; only server, user, password and directory differ
// between them.
const QString kDatenbank = QStringLiteral("ROVIDOZ");

// The connection to one side's server; the server name is taken trimmed.
data::ServerSettings einstellungen(const QString& server, const QString& benutzer, const QString& kennwort,
                                   const QString& verzeichnis) {
    data::ServerSettings s;
    s.serverName = server.trimmed();
    s.user = benutzer;
    s.password = kennwort;
    s.databaseName = kDatenbank;
    s.dataDir = verzeichnis;
    return s;
}
}  // namespace

// Both sides are built once here; object names join the prefix and the table, e.g. NetzProjekt and
// DSNetzProjekt.
TDatenModul::TDatenModul(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DatenModul"));
    seiteAnlegen(m_netz, QStringLiteral("Netz"));
    seiteAnlegen(m_pc, QStringLiteral("PC"));
}

// Closing here runs while the datasets, which are children of this object, still exist.
TDatenModul::~TDatenModul() { Schliessen(); }

void TDatenModul::seiteAnlegen(Seite& s, const QString& praefix) {
    // Each dataset is owned by the module and gets the effective definition of its table, so its
    // columns are the ones later asked for in the rights check.
    auto tabelle = [&](const QString& name, const QString& tab) {
        auto* t = new data::TableDataSet(this);
        t->setObjectName(praefix + name);
        t->setTableDef(schema::effektiv(tab));
        t->setReadOnly(true);  // the copies write with statements of their own
        return t;
    };
    auto quelle = [&](const QString& name, data::DataSet* ds) {
        auto* q = new data::DataSource(ds, this);
        q->setObjectName(QStringLiteral("DS") + praefix + name);
        return q;
    };
    s.Projekt = tabelle(QStringLiteral("Projekt"), QStringLiteral("PROJEKT"));
    s.Los = tabelle(QStringLiteral("Los"), QStringLiteral("LOS"));
    s.Titel = tabelle(QStringLiteral("Titel"), QStringLiteral("TITEL"));
    s.Position = tabelle(QStringLiteral("Position"), QStringLiteral("POSITION"));
    s.Blatt = tabelle(QStringLiteral("Blatt"), QStringLiteral("BLATT"));
    s.Raum = tabelle(QStringLiteral("Raum"), QStringLiteral("RAUM"));
    s.Erfass = tabelle(QStringLiteral("Erfass"), QStringLiteral("ERFASS"));
    s.Monteur = tabelle(QStringLiteral("Monteur"), QStringLiteral("MONTEUR"));
    s.DSProjekt = quelle(QStringLiteral("Projekt"), s.Projekt);
    s.DSLos = quelle(QStringLiteral("Los"), s.Los);
    s.DSTitel = quelle(QStringLiteral("Titel"), s.Titel);
    s.DSPosition = quelle(QStringLiteral("Position"), s.Position);
    s.DSBlatt = quelle(QStringLiteral("Blatt"), s.Blatt);
    s.DSRaum = quelle(QStringLiteral("Raum"), s.Raum);
    s.DSErfass = quelle(QStringLiteral("Erfass"), s.Erfass);
    s.DSMonteur = quelle(QStringLiteral("Monteur"), s.Monteur);

    // The details link to the current PROJEKT row through their index IxKommNr on the field
    // kommnr, so each shows only the rows of that project.
    s.Projekt->setIndexName(QStringLiteral("IxKommNr"));
    for (data::TableDataSet* t : {s.Los, s.Titel, s.Position, s.Blatt, s.Raum})
        t->setMasterLink(s.DSProjekt, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
    s.Erfass->setMasterLink(s.DSProjekt, QStringLiteral("IxKommnr"), QStringLiteral("kommnr"));
    // Masters come first in this list; schliessen walks it backward so the details close before
    // PROJEKT.
    s.tabellen = {s.Projekt, s.Los, s.Titel, s.Position, s.Blatt, s.Raum, s.Erfass, s.Monteur};
}

// Taken from the local server fields of the record; the network's comes from the Netz fields.
data::ServerSettings TDatenModul::NotebookEinstellungen(const TReplIniRecord& r) {
    return einstellungen(r.ServerName, r.ServerAdminUser, r.ServerAP1, r.DBVerzeichnis);
}

data::ServerSettings TDatenModul::NetzEinstellungen(const TReplIniRecord& r) {
    return einstellungen(r.NetzServerName, r.NetzServerAdminUser, r.NetzServerAP1, r.NetzDBVerzeichnis);
}

void TDatenModul::Seite::schliessen() {
    // The details first: a master that closes has its open details read
    // anew, which a broken connection cannot.
    for (auto t = tabellen.crbegin(); t != tabellen.crend(); ++t) (*t)->close();
    if (verbindung) verbindung->close();
    // After the reset verbunden() is false, which the form reads to disable the copies.
    verbindung.reset();
    // Cleared so a closed side is not writable again until an opening checks it anew.
    beschreibbar = false;
}

void TDatenModul::oeffnen(Seite& seite, const data::ServerSettings& s, const QList<data::TableDataSet*>& reihenfolge,
                          bool notebook) {
    const Datenbank welche = notebook ? Datenbank::Notebook : Datenbank::Netz;
    // A side that is opened again starts from a closed state, so a failed opening leaves no old
    // connection behind.
    seite.schliessen();
    // Opening a local database that is not there would create an empty file.
    if (!dbadmin::dictionaryPresent(s)) throw fehlt(welche, s);
    seite.verbindung = std::make_unique<data::Connection>(s);
    try {
        seite.verbindung->open();
        // Holds a read-only Stoerung so the side can still be opened and shown; any other Stoerung
        // from the check is rethrown at once.
        std::optional<Stoerung> schreibschutz;
        try {
            // The notebook is checked as part of the start, the network as part of the login.
            SchreibschutzPruefen(*seite.verbindung, welche, notebook ? Vorgang::Start : Vorgang::Login);
            seite.beschreibbar = true;
        } catch (const Stoerung& e) {
            if (!e.schreibschutz()) throw;
            schreibschutz = e;
        }
        // Every table gets the new connection before any of them is opened.
        for (data::TableDataSet* t : std::as_const(seite.tabellen)) t->setConnection(seite.verbindung.get());
        // Every table is read with every column it declares: the rights for
        // that are asked for all at once, before the first one is opened.
        Bedarf anzeigen;
        // Collects, per table, the names of all columns its definition declares, e.g. every
        // PROJEKT column under PROJEKT.
        for (data::TableDataSet* t : reihenfolge) {
            QStringList spalten;
            for (const data::ColumnDef& c : t->tableDef().columns) spalten << c.name;
            anzeigen.lesen(t->tableName(), spalten);
        }
        RechtePruefen({{seite.verbindung.get(), welche, anzeigen}}, notebook ? Vorgang::Start : Vorgang::Login);
        // A missing table throws before it is opened; the tables opened before it stay open.
        for (data::TableDataSet* t : reihenfolge) {
            TabellePruefen(*seite.verbindung, t->tableName(), notebook);
            t->open();
        }
        // Thrown only after every table is open, so a read-only side is still shown.
        if (schreibschutz) throw *schreibschutz;
    } catch (const Stoerung&) {
        throw;
    } catch (const data::DbError& e) {
        throw oeffnungsfehler(e, welche, s);
    }
}

void TDatenModul::NotebookOeffnen(const data::ServerSettings& s) {
    Seite& p = m_pc;
    oeffnen(p, s, {p.Projekt, p.Los, p.Titel, p.Blatt, p.Raum, p.Monteur, p.Erfass, p.Position}, true);
}

void TDatenModul::NetzOeffnen(const data::ServerSettings& s) {
    Seite& n = m_netz;
    oeffnen(n, s, {n.Projekt, n.Los, n.Titel, n.Position, n.Blatt, n.Raum, n.Monteur, n.Erfass}, false);
}

// The notebook side is closed first, then the network side.
void TDatenModul::Schliessen() {
    m_pc.schliessen();
    m_netz.schliessen();
}

}  // namespace repl
