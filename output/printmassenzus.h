#pragma once
// The partial-invoice overview over QPrintTeilmengen: per bill position its
// offered quantity, the quantities of its partial invoices (and, with
// "mit Ang.mengen", its offer rows), their sum and the working time they
// represent, with the total time at the end.
#include "output/printbericht.h"

class TPrintMassenzusForm : public TPrintBerichtForm {
public:
    TPrintMassenzusForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    void optionenAnwenden(report::Report& r) override;
};
