#pragma once
// The position lists over QPrintMassenzus: the lines of a project position
// by position, optionally divided by sheet and room with headings and
// sub-totals. Portrait prints the numbers as they are; landscape hides empty
// numbers, wraps long formulas and shows sheet and room in extra columns.
#include "output/printbericht.h"

class TPrintPosListeForm : public TPrintBerichtForm {
public:
    TPrintPosListeForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    TPrintPosListeForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool quer);
    void optionenAnwenden(report::Report& r) override;
};

class TPrintPosListeHochForm : public TPrintPosListeForm {
public:
    TPrintPosListeHochForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);
};
