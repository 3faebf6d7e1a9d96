#pragma once
// The statements of the outputs, composed from fixed fragments and the output
// dialog's options. Four texts make a statement: the select list, the table
// list, the condition and the sort. They live for the program's run: each
// composition overwrites those its output sets, so the free statement and a
// reopened dialog find the last ones again.
//
// Every composed statement takes the project as the parameter :kommnr; the
// ranges of sheet, room or position numbers are the parameters :von and :bis
// (texts, compared as texts).
#include "output/ausgabeoptionen.h"

#include <QString>

namespace berichtssql {

struct Teile {
    QString select;
    QString tabellen;
    QString bedingung;
    QString sortierung;
};

// The four texts as they stand now.
const Teile& teile();
// " select " + select list + " from " + table list + " where " + condition + " order by " + sort.
QString anweisung();
// Sets the texts of the chosen output (the free statement sets none) and
// answers the joined statement.
QString zusammensetzen(const AusgabeOptionen& optionen);
// Empties the four texts (start of the program; tests).
void zuruecksetzen();

}  // namespace berichtssql
