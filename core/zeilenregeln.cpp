/*
 * Holds the measurement-line rules that need no database. Summe multiplies the factors that are
 * present by the formula value, applies the sign and hands the product to NachEinheitRunden, which
 * takes its decimals from Nachkommastellen. The number and sign normalisers and the line-number
 * rule stand apart, and no function keeps any state.
 */
#include "core/zeilenregeln.h"

#include "core/formel.h"
#include "platform/data/dberror.h"
#include "platform/text/numberformat.h"

#include <cmath>

namespace zeilen {

int Nachkommastellen(const QString& einheit) {
    if (einheit.isEmpty()) return 2;
    const QChar c = einheit.at(0);
    // Only the first character counts and case matters: "t" and "km" give 3, while "T" and "m2"
    // give 2.
    return (c == QLatin1Char(' ') || c == QLatin1Char('c') || c == QLatin1Char('k') || c == QLatin1Char('t')) ? 3 : 2;
}

double NachEinheitRunden(double wert, const QString& einheit) {
    if (!std::isfinite(wert)) return 0.0;
    return text::roundDecimal(wert, Nachkommastellen(einheit), 13);
}

double Summe(const Faktoren& f) {
    // Starting from the count means a missing count makes every later product start from
    // value_or(0.0); for example, no count and length 4 gives 0 × 4 = 0.
    std::optional<double> summe = f.anzahl;
    for (const std::optional<double>& faktor : {f.laenge, f.breite, f.hoehe})
        if (faktor) summe = summe.value_or(0.0) * *faktor;
    if (!f.zeile.isEmpty()) {
        QString meldung;
        summe = summe.value_or(0.0) * FormelBerechnen(f.zeile, meldung);
    }
    // Example: count 2, length 3.5, sign "-" and unit "m" give 7, then -7, rounded to 2 decimals
    // as -7.
    if (f.vorzeichen == QLatin1String("-")) summe = summe.value_or(0.0) * -1.0;
    return NachEinheitRunden(summe.value_or(0.0), f.einheit);
}

Zahleingabe ZahlNormalisieren(const QString& eingabe) {
    Zahleingabe z;
    // Blank or whitespace-only text is no error: ok stays true and wert stays empty.
    if (eingabe.trimmed().isEmpty()) return z;
    const std::optional<double> wert = text::parseFloat(eingabe);
    const double gerundet = wert ? text::roundDecimal(*wert, 3, 10) : 0.0;
    if (!wert || !std::isfinite(gerundet)) {
        z.ok = false;
        z.fehler = data::notAFloatMessage(eingabe);
        return z;
    }
    z.wert = gerundet;
    return z;
}

QString VorzeichenNormalisieren(const QString& eingabe) {
    return eingabe == QLatin1String("-") ? QStringLiteral("-") : QStringLiteral("+");
}

// Example with step 10: (10, 20) gives 10, and (20, 20) gives 30.
int NeueZeilenNr(int vorige, int letzte, int schritt) { return vorige < letzte ? vorige : vorige + schritt; }

}  // namespace zeilen
