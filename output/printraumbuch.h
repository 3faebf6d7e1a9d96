#pragma once
// The room books over QPrintMassenzus: the measurements room by room,
// grouped by room, sheet and position (sorted by sheet or room) or by room,
// position and sheet with sheet sums (sorted by position).
#include "output/printbericht.h"

class TPrintRaumbuchForm : public TPrintBerichtForm {
public:
    TPrintRaumbuchForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    void optionenAnwenden(report::Report& r) override;
};

class TPrintRaumBuch1Form : public TPrintBerichtForm {
public:
    TPrintRaumBuch1Form(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    void optionenAnwenden(report::Report& r) override;
};
