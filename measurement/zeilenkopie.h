#pragma once
// The writes behind the copy buffer, the renumbering and the marked delete of
// measurement lines. Each runs in one transaction: all or nothing. After a
// failure the line table and the shown measured quantity are read again from
// the database, and the engine's error goes on to the caller.
//
// Copies are made by the data module's line rules: the receiving measurement
// position, its unit and the project number, the next line number after the
// last line (or the numbers given), the sign normalised and the total computed
// and rounded by the receiving unit; aufmenge is brought up to date once.
#include "platform/data/dataset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class TDatenModul;

namespace zeilenkopie {

// A number in general decimal form with the decimal comma; NULL gives "".
QString ZahlText(const QVariant& wert);
// The buffer's display text of a line: "anzahl*laenge*breite*hoehe*zeile=gesamt text".
QString AnzeigeText(const QVariant& anzahl, const QVariant& laenge, const QVariant& breite, const QVariant& hoehe,
                    const QString& zeile, const QVariant& gesamt, const QString& text);

// How the lines from a number on are numbered anew.
struct Umnummerierung {
    int startwert = 1;
    int schrittweite = 1;
    bool aufwaerts = true;
};

// Gives the lines of measurement position `aufmassposnr` whose number is at
// least `abZeile` new numbers, in line-number order (equal numbers by running
// number). Returns the number of lines renumbered. Refreshes TabBerechnung.
int Umnummerieren(TDatenModul& dm, int aufmassposnr, int abZeile, const Umnummerierung& u,
                  const std::function<void(int)>& fortschritt = {});

struct Ergebnis {
    int eingefuegt = 0;
    int uebersprungen = 0;  // source lines that no longer exist
};

// Appends copies of the lines (running numbers) to the current measurement
// position, numbered after its last line.
Ergebnis Anfuegen(TDatenModul& dm, const QList<int>& quellen, const std::function<void(int)>& fortschritt = {});

// Renumbers the current position's lines from number n on (as `u` says) and
// inserts the copies with the numbers n, n + schritt, ... (`erhoehen`) or all n.
Ergebnis Einfuegen(TDatenModul& dm, const QList<int>& quellen, int n, const Umnummerierung& u, bool erhoehen,
                   int schritt, const std::function<void(int)>& fortschritt = {});

// Deletes the lines of TabBerechnung named by the bookmarks.
void Loeschen(TDatenModul& dm, const QList<data::Bookmark>& zeilen);

// After a failed write: the line table and the current position's aufmenge anew.
void NeuLaden(TDatenModul& dm);

}  // namespace zeilenkopie
