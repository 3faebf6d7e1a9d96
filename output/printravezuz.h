#pragma once
// The measurement list and the measurement sheets over QPrintMassenzus:
// the list grouped by sheet, room and position; the sheets by sheet, room
// and position (sorted by sheet or room) or by sheet, position and room
// (sorted by position); each sheet also with the remark on the left.
#include "output/printbericht.h"

class TPrintRavezuzlisteForm : public TPrintBerichtForm {
public:
    TPrintRavezuzlisteForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    void optionenAnwenden(report::Report& r) override;
};

// The sheet grouped by sheet, room and position; with `bemerkungLinks` the
// remark-left variant.
class TPrintRavezuzBlattForm : public TPrintBerichtForm {
public:
    TPrintRavezuzBlattForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    TPrintRavezuzBlattForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool bemerkungLinks);
    void optionenAnwenden(report::Report& r) override;
};

class TPrintRavezuzBlatt_AForm : public TPrintRavezuzBlattForm {
public:
    TPrintRavezuzBlatt_AForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);
};

// The sheet grouped by sheet, position and room, with room sums.
class TPrintRavezuzblatt1Form : public TPrintBerichtForm {
public:
    TPrintRavezuzblatt1Form(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    TPrintRavezuzblatt1Form(const AusgabeOptionen& optionen, TDatenModul* dm, bool bemerkungLinks);
    void optionenAnwenden(report::Report& r) override;
};

class TPrintRavezuzblatt1_AForm : public TPrintRavezuzblatt1Form {
public:
    TPrintRavezuzblatt1_AForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);
};
