#pragma once
// The statements behind the measured quantities, on a connection of their
// own so that several workstations may run them at the same time: the
// measured quantity of a measurement position (the sum of its line totals)
// and the quantity summary of a project into POSMENGE. Both lock the row they
// depend on first, so any interleaving of workstations gives the same result
// as one after the other.
#include "platform/data/connection.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace mengen {

// Locks the row of `table` whose `column` equals `value` until the end of the
// current transaction (the local engine: the whole database for writing).
void ZeileSperren(data::Connection& c, const QString& table, const QString& column, const QVariant& value);

// Sets aufmenge of each measurement position to the sum of its lines' totals,
// inside the caller's transaction; the positions are locked in ascending
// order first. Returns (position, quantity) in the order given.
QList<QPair<int, double>> AufmengenSchreiben(data::Connection& c, const QList<int>& positionen);

// The sums a summary writes, one row per bill position, kind and number:
// lfdposnr, kennzeichen, mengenr, menge. One parameter: the project's number.
QString SummenSql();

// Sums the measured quantities of project `kommnr` per bill position, kind
// and number into POSMENGE: rows of the project found by (lfdposnr,
// kennzeichen, mengenr) get the sum, missing ones are added. Sheets with
// partial-invoice number 0 and with none add up into the "ANG" row; sheets
// below 0 count nowhere. One transaction, serialised per project.
void Zusammenfassen(data::Connection& c, const QString& kommnr, const QDate& heute);

}  // namespace mengen
