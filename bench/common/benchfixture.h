#pragma once
// The database of the data-layer benchmarks: a SQLite file in a temporary
// folder, built once per process with bare statements in one transaction.
//
//   20 projects "P01" ... "P20", each with 2 Lose, 10 titles, 500 bill
//   positions, 10 sheets, 20 rooms, 2,500 measurement positions and 10,000
//   measurement lines (200,000 in all). Per project the last measurement
//   position holds 1,000 lines, the others 3 or 4; one more measurement
//   position ("leer") has none. Each bill position is measured on five sheets
//   (partial-invoice numbers 0 or none, 1, 2, 3, 4 or -1); every hundredth
//   measurement position is a supplement (bill position 0).
//
// Also: a data module opened as the start-up opens it, with the detail tables
// linked to the project, and a small main() that prints each data-layer
// figure against its bare-statement twin.
#include "core/datenmodul.h"
#include "platform/data/connection.h"

#include <QList>
#include <QString>
#include <memory>

namespace benchfix {

constexpr int kProjekte = 20;
constexpr int kPositionenJeProjekt = 500;
constexpr int kAufposJeProjekt = 2500;
constexpr int kZeilenJeProjekt = 10000;
constexpr int kZeilenGross = 1000;

struct Datenbank {
    data::ServerSettings settings;
    double aufbauMs = 0;  // time to build it
};

// Built on first use; the folder is removed when the process ends.
const Datenbank& datenbank();

// The PostgreSQL server that AUFMASS_TEST_PG names ("user:password@host:port"),
// on its maintenance database "postgres".
data::ServerSettings pgServer();

// 1 ... n as a recursive row source: "WITH RECURSIVE n(i) AS ... ", to be
// followed by a statement that selects from n.
QString zahlen(int n);

// Resident memory of the process now, in MB.
double speicherMb();

// "P01" ... "P20".
QString kommnr(int projekt);
// The measurement position of a project with 1,000 lines.
int aufposGross(int projekt);
// A measurement position of a project with 3 or 4 lines (the first in sheet order).
int aufposKlein(int projekt);
// The measurement position of project 1 without lines.
int aufposLeer();

// The settings pointed at the database of `s` (its server and login, if
// any) and a data module on it, not yet connected; sets the global
// DatenModul.
std::unique_ptr<TDatenModul> datenModulFuer(const data::ServerSettings& s);

// The settings pointed at the local database `name` in `ordner` and a data
// module on it with every table made; sets the global DatenModul. The
// `anmelden` form registers a new database first (its file made), as the
// start-up does.
std::unique_ptr<TDatenModul> datenModulAuf(const QString& name, const QString& ordner);
std::unique_ptr<TDatenModul> anmeldenUndDatenModul(const QString& name, const QString& ordner);

// A data module on the benchmark database, tables and queries opened as the
// start-up opens them, the detail tables linked to the project as the main
// window links them, the current project `projekt`. Sets the global DatenModul.
std::unique_ptr<TDatenModul> datenModul(int projekt = 1);

// The SELECT that a table data set of the module issues for its current
// settings, rebuilt for the bare comparison: the columns of the table, the
// link fields, the order of the index fields and the key.
QString selectSql(const QString& tabelle, const QStringList& linkFelder, const QStringList& ordnung);

// A statement prepared on a bare connection, and its run (DbError on failure).
QSqlQuery vorbereitet(data::Connection& c, const QString& sql);
void ausfuehren(QSqlQuery& q);

// Reads every value of every row; the number of rows. *erster gets the first
// column of the first row.
int alleLesen(QSqlQuery& q, QVariant* erster = nullptr);

// The bare statements of one line post: the line inserted, the sum of its
// measurement position's lines stored as its quantity (one transaction),
// then the lines read again as the line table does after a post.
struct RohZeilenBuchung {
    explicit RohZeilenBuchung(data::Connection& c);
    // `werte`: aufmassposnr, anzahl, laenge, breite, hoehe, vorzeichen, text,
    // zeile, einheit, flag1…flag5, bearbeitet, bemerkung, gesamt, kommnr,
    // lfdznr. Returns the line's running number.
    QVariant buchen(const QVariantList& werte);
    void mengeNeu(int aufposNr);  // the sum and the quantity, without a transaction
    void lesen(int aufposNr);

    data::Connection& c;
    QSqlQuery einfuegen, summe, menge, zeilen;
};

// A data-layer benchmark and its bare twin, with the targets to print.
struct Vergleich {
    QString schicht;       // benchmark name of the data layer
    QString roh;           // benchmark name of the bare statements
    double faktorZiel;     // data layer at most this many times the bare one (0: none)
    double msZiel;         // per item, in ms (0: none)
    double jeIteration;    // items per iteration (figures per item)
};

// Runs the registered benchmarks (with a QCoreApplication) and prints the
// comparisons afterwards. With `fenster` the benchmarks show windows: a
// QApplication, and the shared database is not built beforehand (those
// benchmarks build their own).
int hauptprogramm(int argc, char** argv, const QList<Vergleich>& vergleiche, bool fenster = false);

}  // namespace benchfix
