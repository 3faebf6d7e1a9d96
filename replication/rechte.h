#pragma once
// The rights a step of the replication program uses in a side's database on
// a server, checked before the step reads or writes anything (core/rechte.h),
// for both sides in one message. The local engine knows no rights beyond the
// file's, which the opening of a side checks.
#include "core/rechte.h"
#include "platform/data/connection.h"
#include "replication/stoerung.h"

#include <QList>

namespace repl {

using rechte::Bedarf;

// One side of a step and what the step does there.
struct Rechtebedarf {
    data::Connection* verbindung;
    Datenbank seite;
    Bedarf bedarf;
};

// Throws Stoerung (FehlendeRechte) naming, for every side on a server, each
// right of its Bedarf that the login lacks there and the GRANT lines an
// administrator runs in that database; one message for all sides. Nothing is
// read or written by the step before. Tables that are missing are left to the
// step, which names them.
void RechtePruefen(const QList<Rechtebedarf>& seiten, Vorgang vorgang);

}  // namespace repl
