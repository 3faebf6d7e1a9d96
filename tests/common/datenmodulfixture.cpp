/*
 * Builds a data module on a fresh test database and fills it with rows for tests. erzeugen writes
 * the server settings into the global IniDaten record through iniFuer and, for SQLite, registers
 * the database through a dbadmin session. It then has the module create its tables, and oeffnen
 * must run before the datasets are used. The row helpers insert straight through the module's
 * connection with bound values. Most return the table's newest lfdnr through the shared helper
 * neu.
 */
#include "datenmodulfixture.h"

#include "core/inidaten.h"
#include "platform/dbadmin/dbadmin.h"

namespace dmfixture {

void iniFuer(const data::ServerSettings& s) {
    // IniVorbelegen resets the record first, so only the server and database fields set below
    // differ from its defaults.
    IniVorbelegen();
    IniDaten.ServerName = s.serverName;
    IniDaten.ServerAdminUser = s.user;
    IniDaten.ServerAP1 = s.password;
    IniDaten.DBName = s.databaseName;
    IniDaten.DBVerzeichnis = s.dataDir;
}

std::unique_ptr<TDatenModul> erzeugen(const data::ServerSettings& s) {
    iniFuer(s);
    if (s.engine() == data::Engine::SQLite) {
        // A local database is registered (its file made) before it is used.
        dbadmin::Session sitzung;
        sitzung.connect(s);
        sitzung.registerDatabase(s.databaseName, s.dataDir);
    }
    auto dm = std::make_unique<TDatenModul>();
    // This runs after iniFuer, so whatever DatenbankIniSetzen takes from IniDaten already names
    // the test database when CreateDatenbank makes the tables.
    dm->DatenbankIniSetzen();
    dm->CreateDatenbank();
    return dm;
}

void oeffnen(TDatenModul& dm) {
    for (data::DataSet* ds : {static_cast<data::DataSet*>(dm.TabProjekt), static_cast<data::DataSet*>(dm.TabPosition),
                              static_cast<data::DataSet*>(dm.TabTitel), static_cast<data::DataSet*>(dm.TabLos),
                              static_cast<data::DataSet*>(dm.TabPosMenge), static_cast<data::DataSet*>(dm.TabBerechnung),
                              static_cast<data::DataSet*>(dm.TabBlatt), static_cast<data::DataSet*>(dm.TabRaum)}) {
        // Open, close and open again repeats the start-up's sequence, so a test sees each dataset
        // in the state a second open leaves it.
        ds->open();
        ds->close();
        ds->open();
    }
    // The two queries sit between the two groups of tables, keeping the start-up's order.
    dm.QRaum->open();
    dm.QBlatt->open();
    for (data::DataSet* ds : {static_cast<data::DataSet*>(dm.TabRavezuzPos), static_cast<data::DataSet*>(dm.TabErfass),
                              static_cast<data::DataSet*>(dm.TabMonteur)}) {
        ds->open();
        ds->close();
        ds->open();
    }
}

void projekt(TDatenModul& dm, const QString& kommnr, int lock) {
    // The name is "Projekt " plus kommnr (kommnr "4711" gives "Projekt 4711"), and pos_oz is
    // always written as false.
    dm.Verbindung().exec(QStringLiteral("insert into projekt (kommnr, bezeichn, lock, pos_oz) values (?, ?, ?, ?)"),
                         {kommnr, QStringLiteral("Projekt ") + kommnr, lock, false});
}

namespace {
// The new row's number is read back as the table's highest lfdnr after the insert. tabelle goes
// into the SQL text unbound, and every caller here passes a fixed table name.
int neu(TDatenModul& dm, const QString& sql, const QVariantList& werte, const QString& tabelle) {
    dm.Verbindung().exec(sql, werte);
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select max(lfdnr) from ") + tabelle);
    q.next();
    // If the select returns no row, value(0) is an invalid QVariant and toInt yields 0.
    return q.value(0).toInt();
}
}  // namespace

int blatt(TDatenModul& dm, const QString& kommnr, const QString& blattnr, const QVariant& teilrechnr) {
    // teilrechnr is bound as a QVariant, so an invalid QVariant goes into the row as NULL.
    return neu(dm, QStringLiteral("insert into blatt (kommnr, blattnr, bezeichnung1, teilrechnr) values (?, ?, ?, ?)"),
               {kommnr, blattnr, QStringLiteral("Blatt ") + blattnr, teilrechnr}, QStringLiteral("blatt"));
}

int raum(TDatenModul& dm, const QString& kommnr, const QString& raumnr) {
    return neu(dm, QStringLiteral("insert into raum (kommnr, raumnr, bezeichnung1) values (?, ?, ?)"),
               {kommnr, raumnr, QStringLiteral("Raum ") + raumnr}, QStringLiteral("raum"));
}

int position(TDatenModul& dm, const QString& kommnr, const QString& posnr) {
    // Every position goes into losnr "1" and titelnr "01" with unit "m"; only kommnr and posnr
    // vary.
    return neu(dm, QStringLiteral("insert into position (kommnr, losnr, titelnr, posnr, einheit) values (?, ?, ?, ?, ?)"),
               {kommnr, QStringLiteral("1"), QStringLiteral("01"), posnr, QStringLiteral("m")}, QStringLiteral("position"));
}

int aufpos(TDatenModul& dm, const QString& kommnr, int lfdposnr, int lfdblattnr, int lfdraumnr, const QString& einheit,
           const QVariant& aufmenge) {
    // posnr is derived from lfdposnr, so lfdposnr 3 gives "P3". An aufmenge left at its default
    // invalid QVariant is bound as NULL.
    return neu(dm,
               QStringLiteral("insert into aufpos (kommnr, lfdposnr, lfdblattnr, lfdraumnr, posnr, einheit, aufmenge) "
                              "values (?, ?, ?, ?, ?, ?, ?)"),
               {kommnr, lfdposnr, lfdblattnr, lfdraumnr, QStringLiteral("P%1").arg(lfdposnr), einheit, aufmenge},
               QStringLiteral("aufpos"));
}

int zeile(TDatenModul& dm, const QString& kommnr, int aufmassposnr, const Zeile& z) {
    // Empty strings of the Zeile go into the table as NULL rather than ''. A default Zeile
    // therefore stores NULL in text, zeile and vorzeichen, and "m" in einheit.
    const auto text = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    return neu(dm,
               QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, laenge, breite, hoehe, "
                              "vorzeichen, text, zeile, gesamt, einheit) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {kommnr, aufmassposnr, z.lfdznr, z.anzahl, z.laenge, z.breite, z.hoehe, text(z.vorzeichen),
                text(z.text), text(z.zeile), z.gesamt, text(z.einheit)},
               QStringLiteral("berech"));
}

int monteur(TDatenModul& dm, const QString& name, const QString& bemerkung) {
    // The header's default bemerkung is a single space, not an empty string.
    return neu(dm, QStringLiteral("insert into monteur (name, bemerkung) values (?, ?)"), {name, bemerkung},
               QStringLiteral("monteur"));
}

}  // namespace dmfixture
