#pragma once
// Small tables for the data set tests and a minimal DDL for them (the
// programs' own schema is made elsewhere).
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"

namespace dsfixture {

// CREATE TABLE and CREATE INDEX for a description on the connection's engine.
void createTable(data::Connection& c, const data::TableDef& def);

// SHEET: lfdnr autoinc, kommnr text(10) required, blattnr text(15), teil integer.
// Indexes Ixlfdnr (lfdnr) unique, IxKommNr (kommnr, blattnr).
data::TableDef sheetDef();
// LINE: lfdnr autoinc, kommnr text(10), aufmassposnr integer required, lfdznr
// integer, anzahl double, text text(5), flag logical, datum timestamp,
// bemerkung memo. Indexes IxlfdNr unique, IxPos (aufmassposnr, lfdznr, lfdnr),
// IxKommNr (kommnr), IxText (text).
data::TableDef lineDef();
// PROJ: kommnr text(10) required, bezeichn text(30), lock integer; no running
// number, IxKommNr (kommnr) unique.
data::TableDef projDef();

}  // namespace dsfixture
