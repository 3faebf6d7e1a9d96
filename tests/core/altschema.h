#pragma once
// Databases in older layouts, for the migration tests.
#include "platform/data/connection.h"
#include "platform/data/tabledef.h"

#include <QList>

namespace altschema {

// The oldest layout the migration knows: PROJEKT without zeitfaktor, lock,
// gaeb_oz and pos_oz; POSITION without the fifteen cost columns and
// posnr_oz; BERECH without lfdznr; AUFPOS without posnr_oz and with eight
// indexes (no IxKommNrlfdposNr); BLATT without monteur; MONTEUR.name of 10
// characters; the indexes IxKommNrBlatt & Co., IxRavezuzPosNr, IxBlattnr and
// IxKoblanr with their old, shorter field lists.
QList<data::TableDef> aeltestesLayout();

// The layout after the migration: the created layout with gaeb_oz of 30
// characters and the rebuilt indexes (columns added by the migration allow
// NULL, and come last).
QList<data::TableDef> migriertesLayout();

// Creates every table of the layout on the open connection.
void anlegen(data::Connection& connection, const QList<data::TableDef>& layout);

}  // namespace altschema
