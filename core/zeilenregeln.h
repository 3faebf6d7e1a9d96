#pragma once
// The rules of a measurement line that need no database: the line total, the
// rounding by unit, the normalisation of typed numbers and signs, and the
// number of a new line. The data module's events on the line table call them.
#include <QString>
#include <optional>

namespace zeilen {

// The inputs of a line total; an empty factor is std::nullopt.
struct Faktoren {
    std::optional<double> anzahl;
    std::optional<double> laenge;
    std::optional<double> breite;
    std::optional<double> hoehe;
    QString zeile;        // formula text
    QString vorzeichen;   // "+" or "-"
    QString einheit;      // unit; its first character chooses the rounding
};

// 3 when the unit begins with a blank, "c", "k" or "t" (lower case only), else 2.
int Nachkommastellen(const QString& einheit);

// The unit's rounding: half away from zero, at most 13 significant digits.
double NachEinheitRunden(double wert, const QString& einheit);

// The line total: count × length × width × height × formula value, each only
// when present (no count gives 0), negated for "-", rounded by the unit.
// An invalid formula counts 0. The result is always finite.
double Summe(const Faktoren& f);

// A number typed into a factor or a total: empty text gives an empty field,
// any other text must be a number (decimal comma) and keeps at most 3
// decimals (10 significant digits). Bad text, or a number that is not finite
// after rounding, gives an error message.
struct Zahleingabe {
    bool ok = true;
    std::optional<double> wert;
    QString fehler;
};
Zahleingabe ZahlNormalisieren(const QString& text);

// "+" and "-" stay, anything else becomes "+".
QString VorzeichenNormalisieren(const QString& text);

// The number of a new line: the number of the line that was current when
// `vorige` is below `letzte` (the last number the zoom window stored), else
// `vorige` + `schritt`.
int NeueZeilenNr(int vorige, int letzte, int schritt);

}  // namespace zeilen
