#pragma once
// The preview of an output's report. The output dialog fills the output's
// query, chooses the report window by its class name and calls the preview
// hook with it; the report windows install the hook that creates the window,
// shows its preview modally and releases it. Until a report exists the hook
// says so.
#include "output/ausgabeoptionen.h"

#include <QString>
#include <functional>

class TDatenModul;

namespace berichtsvorschau {

// Shows the report of the given window class over the data module's filled
// query, with the dialog's options.
using Vorschau = std::function<void(const QString& berichtKlasse, const AusgabeOptionen& optionen, TDatenModul* dm)>;

// The report window class of the chosen output: by the sort for the sheets
// and the room book, by the variant for the position list and, with
// "mit Daten", for the blank forms. Empty for the free statement and for
// blank forms without a chosen variant.
QString berichtKlasse(const AusgabeOptionen& optionen);

// Calls the installed hook; the default one shows
// "Dieser Bericht ist noch nicht vorhanden.".
void zeigen(const QString& berichtKlasse, const AusgabeOptionen& optionen, TDatenModul* dm);

// Replaces the hook; an empty function restores the default. Returns the previous one.
Vorschau setVorschau(Vorschau vorschau);

}  // namespace berichtsvorschau
