#pragma once
// The reports of the output dialog by their window class name.
// BerichtZeigen is the preview hook of the dialog: it creates the report for
// the class, lays it out over the data module's filled query with the
// dialog's options and shows it in the print preview.
#include "output/ausgabeoptionen.h"
#include "output/printbericht.h"

#include <QString>
#include <functional>
#include <memory>

class TDatenModul;

namespace berichte {

using Fabrik = std::function<std::unique_ptr<TPrintBerichtForm>(const AusgabeOptionen&, TDatenModul*)>;

// Adds (or replaces) a report class.
void registrieren(const QString& berichtKlasse, Fabrik fabrik);
// The report of the class; nullptr for a class without a report.
std::unique_ptr<TPrintBerichtForm> erzeugen(const QString& berichtKlasse, const AusgabeOptionen& optionen,
                                            TDatenModul* dm);

// Sets the output (and, where the class fixes it, the sort) of the options
// to those that choose this report class; false for a class without a report.
bool ausgabeFuer(const QString& berichtKlasse, AusgabeOptionen& optionen);

}  // namespace berichte

// Shows the report in the preview (registering the program's preview when
// none is registered). A class without a report says
// "Dieser Bericht ist noch nicht vorhanden." and answers false.
bool BerichtZeigen(const QString& berichtKlasse, const AusgabeOptionen& optionen, TDatenModul* dm);
