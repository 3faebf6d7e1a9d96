#pragma once
// The free statement of the data view only reads, and only the program's
// data. The engine itself holds the boundary; the check before it explains:
// - the engine: on the server the statement runs under the database's
//   reading role (see core/leserolle.h) in a read-only transaction, as a
//   cursor's query (the server takes nothing else for it); on the local
//   engine under an authorizer that lets it select, read the database's
//   tables and JSON's table-valued functions and call the functions of the
//   list, with query_only set;
// - the check reads the very text the engine receives (the program's
//   parameters already in the engine's form, by the conversion the data set
//   uses), the way the engine reads it (comments, quotes, continued texts,
//   names and every parameter form of that engine), and lets pass one statement
//   that begins with SELECT or WITH, calls only functions of the engine's
//   list, names none of the engine's catalogues and no writing word, and is
//   at most 64 KiB long; its refusal names what it refused;
// - one statement, within a time limit, its rows read one at a time up to a
//   bound on their number and size, and a bound on its temporary files;
//   afterwards the session holds no lock, and nothing the
//   statement did outlives its transaction;
// - it runs on a connection of its own, opened for it and closed after it:
//   on the server the program gives that connection up where the server does
//   not end the statement at the time limit, and the program's own session
//   goes on untouched; on the local engine that connection bounds what one
//   step of the engine can take (a value's length, the size of the
//   statement's program, the text functions that end with the time limit,
//   see platform/data/sqlitedeadline.h), so that the answer comes in time;
// - every refusal, also the engine's, reaches the user in German.
#include "platform/data/connection.h"

#include <QString>
#include <QStringList>

namespace data {
class QueryDataSet;
}

namespace freiabfrage {

// The longest statement taken, in characters; a statement file may have as
// many bytes.
constexpr qsizetype kHoechstLaenge = 64 * 1024;

// The functions a free statement may call on the engine (lower case): the
// engine's read-only families (texts, numbers, dates and times, regular
// expressions, JSON, arrays, sets of rows, aggregates, window functions).
// Words of the grammar written like a call (CAST (…), GROUP BY ROLLUP (…),
// TABLESAMPLE SYSTEM (…) …) are no calls and not among them.
const QStringList& erlaubteFunktionen(data::Engine engine);
// The server's functions left out because their memory on the server has no
// bound: „Die Funktion „f“ ist … nicht erlaubt: sie kann auf dem
// Datenbankserver Speicher ohne Grenze belegen.“ The path operators @? and
// @@ likewise.
const QStringList& ohneSpeichergrenze();

// The bound on a result: rows, and the memory their values take.
constexpr qint64 kHoechstZeilen = 1000000;
constexpr qint64 kHoechstBytes = 200LL * 1024 * 1024;
// „Das Ergebnis der Abfrage ist zu groß: …“ naming the bound.
QString grenzeMeldung();
// A report takes fewer: all its pages are laid out in memory before they are
// written, each row with its bands (at this bound about 200 MB, also when
// every row begins a page) and each text with its wrapped lines.
constexpr qint64 kBerichtZeilen = 20000;
constexpr qint64 kBerichtBytes = 20LL * 1024 * 1024;
// „Das Ergebnis der Abfrage ist für einen Bericht zu groß: …“ naming it.
QString berichtGrenzeMeldung();

// The local engine: the longest value (text or bytes) a statement may make
// or read, and the most steps of the engine's program for it. Together they
// bound the time between two looks at the clock (the steps of one row) and
// the memory of one row.
constexpr int kHoechstWert = 128 * 1024;
constexpr int kHoechstSchritte = 2688;
// „Ein einzelner Wert der Abfrage ist zu groß: …“ and „Die Abfrage ist zu
// umfangreich …“.
QString wertMeldung();
QString umfangMeldung();

// The German refusal for the statement on the engine, or an empty text when
// it may run. The program's parameters (":name") are refused unless named in
// `parameter`, every other parameter form of the engine always. The check
// reads the text the engine receives: after the program's parameters have
// been put in the engine's form, as the data set puts them.
QString pruefen(const QString& sql, data::Engine engine, const QStringList& parameter = {});

// What the check reads in a statement (on the text the engine receives).
struct Lesart {
    QString text;           // the statement as the engine receives it
    QString fehler;         // a comment, text or name left open
    QStringList aufrufe;    // the functions it calls, as written ("s.f" for one of a schema)
    QStringList namen;      // every other word and quoted name outside texts and comments
    QStringList parameter;  // its parameters as written (":name" for the program's)
};
Lesart lesen(const QString& sql, data::Engine engine);

// The time limit of a statement in seconds (60 unless set otherwise).
int zeitlimit();
void zeitlimitSetzen(int sekunden);
// „Die Abfrage wurde nach 60 Sekunden abgebrochen.“ for the limit in force.
QString zeitlimitMeldung();

// The bound on the temporary files of a statement, in kB (1 GB unless set
// otherwise), and „Die Abfrage braucht zu viel Zwischenspeicher auf dem
// Server …“ (on the local engine „… auf diesem Rechner …“) naming it.
qint64 zwischenspeicher();
void zwischenspeicherSetzen(qint64 kilobytes);
QString zwischenspeicherMeldung(data::Engine engine = data::Engine::PostgreSQL);

// Opens the query as one statement with the engine refusing all but reading,
// within the time limit and the bounds (data::openFreeStatement, see
// platform/data/freestatement.h, with this list and these bounds). Throws a DbError with a German message (the
// engine's own text below it) when the engine refuses or the time runs out.
// `fuerBericht`: the rows are for a report, within its bound.
void lesendOeffnen(data::QueryDataSet& abfrage, bool fuerBericht = false);

}  // namespace freiabfrage
