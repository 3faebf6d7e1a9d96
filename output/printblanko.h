#pragma once
// The blank measurement forms: grids of empty boxes under the column
// headings of a measurement sheet, for writing measurements by hand on site.
// Without data one page each; with data one group per measurement sheet over
// QPrintBlanko, one row per measurement position with its number and text.
#include "output/printbericht.h"

// "Hoch L/B/H" without data; with `tabelle` the "Hoch Tabelle" grid.
class TPrintBlankoListeForm : public TPrintBerichtForm {
public:
    TPrintBlankoListeForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    TPrintBlankoListeForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool tabelle);
};

class TPrintBlankoTabelleForm : public TPrintBlankoListeForm {
public:
    TPrintBlankoTabelleForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);
};

// "Quer mit Raum" without data, with the current project's number.
class TPrintBlankoBlattForm : public TPrintBerichtForm {
public:
    TPrintBlankoBlattForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);
};

// "Hoch L/B/H" with data; with `tabelle` the "Hoch Tabelle" grid.
class TPrintBlankoListeDatenForm : public TPrintBerichtForm {
public:
    TPrintBlankoListeDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    TPrintBlankoListeDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm, bool tabelle);
};

class TPrintBlankoTabelleDatenForm : public TPrintBlankoListeDatenForm {
public:
    TPrintBlankoTabelleDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);
};

// "Quer mit Raum" with data: a new page per sheet with the range box, none
// with "alle Positionen".
class TPrintBlankoBlattDatenForm : public TPrintBerichtForm {
public:
    TPrintBlankoBlattDatenForm(const AusgabeOptionen& optionen, TDatenModul* dm = nullptr);

protected:
    void optionenAnwenden(report::Report& r) override;
};
