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

// The presets of the output dialog for its output `o.ausgabe`: the grouping
// boxes it fixes ("Aufmaßblatt" for the sheets, "Raum" for the room books,
// neither for the list and the position list), the sort, "Seitenvorschub"
// (off for the position list), the range box, the blank-form variant, and
// "Pos.Nr. nach OZ" from the current project of `dm` and the settings.
void vorbelegen(AusgabeOptionen& o, TDatenModul* dm);
// The dialog's presets for the report class: its output preset as above,
// then the sort and variant that choose the class; false for a class
// without a report.
bool voreinstellungenFuer(const QString& berichtKlasse, AusgabeOptionen& o, TDatenModul* dm);

}  // namespace berichte

// Shows the report in the preview (registering the program's preview when
// none is registered). A class without a report says
// "Dieser Bericht ist noch nicht vorhanden." and answers false.
bool BerichtZeigen(const QString& berichtKlasse, const AusgabeOptionen& optionen, TDatenModul* dm);
