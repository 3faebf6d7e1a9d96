#pragma once
// The free statement's check against the engine's own reading of the same
// text: what the engine reads while it prepares a statement (nothing of it
// runs), and where the check read it otherwise. Serves the reading table of
// tst_freiabfrage and the lexer's fuzzing (fuzz/).
#include "output/freiabfrage.h"

#include <QString>
#include <QStringList>

struct sqlite3;
struct pg_conn;

namespace lesartvergleich {

struct MotorLesart {
    bool genommen = false;   // prepared without an error, one statement
    bool parameter = false;  // it reads a parameter
    QStringList namen;       // SQLite: its named parameters as written
    QStringList funktionen;  // the functions it calls (lower case)
    QStringList tabellen;    // the tables it reads (lower case)
};

// SQLite: the authorizer's calls while preparing; anything but selecting,
// reading and calling is denied (some PRAGMAs act while prepared).
MotorLesart sqliteLiest(sqlite3* h, const QString& text);

// PostgreSQL: the parse tree of the statement prepared as the unnamed
// statement (debug_print_parse, sent to the client; the login may set it),
// its functions and relations looked up by their numbers. Casts and the
// functions the grammar calls for SQL syntax (TRIM, AT TIME ZONE) are left
// out.
MotorLesart postgresLiest(pg_conn* pg, const QString& text);

// PostgreSQL: where the "?" the program numbers for the server
// (data::sql::numberedPlaceholders) are not exactly the parameters the
// server reads in the numbered text ("$1" … "$n", each at least once), or an
// empty text. Only where the server takes the numbered text, and for a text
// without parameters of its own.
QString nummernAbweichung(pg_conn* pg, const QString& text);

// Where the check's reading and the engine's differ, or an empty text: every
// function the engine calls is one the check read as a call (those written
// as an operator or keyword, such as LIKE or CURRENT_DATE, among its words;
// "->" and "->>" are operators), every table it reads is a name the check
// read, each named parameter of the engine is one the check read, and both
// see a parameter or neither. Only for a statement the engine took.
QString abweichung(const freiabfrage::Lesart& l, const MotorLesart& m);

}  // namespace lesartvergleich
