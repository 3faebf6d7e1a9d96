#pragma once
// The four stored procedures of the ERP import (each inserts one row, stamps
// `bearbeitet` and answers the new running number) and their installation.
// Built on the stored-procedure layer of platform/data; without it this
// header declares nothing.

#include "core/dbcheck.h"
#include "platform/data/storedproc.h"

#include <QList>

// stp_Add_Los, stp_Add_Titel, stp_Add_Position, stp_Add_Posmenge with their
// parameters in order, the output parameter :lfdnr first.
const QList<data::ProcedureDef>& stpDefinitionen();
const data::ProcedureDef* stpDefinition(const QString& name);

// The four procedures that are missing, in the order of their creation.
QStringList STPFehlend(data::Connection& connection);

// Creates each of the four procedures that is missing, in the order
// stp_Add_Posmenge, stp_Add_Position, stp_Add_Titel, stp_Add_Los. Names are
// compared without regard to case (the server keeps them in lower case), so
// a procedure that exists is never created again. `protokoll` is told
// "CREATE PROCEDURE <name>" before each creation.
void InstallSTP(data::Connection& connection, const DBCheckProtokoll& protokoll = {});

