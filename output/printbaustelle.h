#pragma once
// The site-capture sheets over QPrintBaustelle: per sheet number a page group
// with the sheet's box, its ten rooms as columns, one line per row with its
// ten values and their sum, and the signature lines.
#include "output/printbericht.h"

class TPrintBaustelleForm : public TPrintBerichtForm {
public:
    TPrintBaustelleForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    void optionenAnwenden(report::Report& r) override;
};
