/*
 * Checks a formula text in one pass over character classes and, only when the check accepts it,
 * hands it to the shared evaluator. klasseVon folds the evaluator's character kinds into the
 * check's classes. FormelBerechnen walks the text remembering the classes of the two characters
 * before, the bracket balance and its place inside a number. It then sets the verdict text and
 * evaluates with the instance CalcExpress1 returns.
 */
#include "core/formel.h"

#include "core/calcexpress.h"

#include <QPointer>

#include <cmath>

namespace {

// A function-local static created on first use; being a QPointer it turns null by itself when the
// handed-over evaluator is destroyed, which sends CalcExpress1 back to its own instance.
QPointer<TCalcExpress>& eingesetzterRechner() {
    static QPointer<TCalcExpress> rechner;
    return rechner;
}

enum class Klasse { Anfang, Ziffer, Leer, Komma, Vorzeichen, Operator, Auf, Zu, Buchstabe, Verboten, Sonstiges };

// The check's classes of the characters the evaluator reads alike.
Klasse klasseVon(QChar c) {
    switch (FormelZeichenKlasse(c)) {
    case FormelZeichen::Ziffer: return Klasse::Ziffer;
    case FormelZeichen::Leer: return Klasse::Leer;
    case FormelZeichen::Komma: return Klasse::Komma;
    case FormelZeichen::Plus:
    case FormelZeichen::Minus: return Klasse::Vorzeichen;
    case FormelZeichen::Mal:
    case FormelZeichen::Durch:
    case FormelZeichen::Hoch: return Klasse::Operator;
    case FormelZeichen::Auf: return Klasse::Auf;
    case FormelZeichen::Zu: return Klasse::Zu;
    case FormelZeichen::Buchstabe:
    case FormelZeichen::Umlaut: return Klasse::Buchstabe;
    case FormelZeichen::Unterstrich:
    case FormelZeichen::Verboten: return Klasse::Verboten;
    case FormelZeichen::Sonstiges: break;
    }
    return Klasse::Sonstiges;
}

constexpr int kFalsch = 3;
constexpr int kText = 4;

}  // namespace

// The handed-over evaluator wins while it exists; otherwise a static instance, built on the first
// call that needs it, is given its object name once.
TCalcExpress& CalcExpress1() {
    if (TCalcExpress* eigener = eingesetzterRechner().data())
        return *eigener;
    static TCalcExpress rechner;
    if (rechner.objectName().isEmpty())
        rechner.setObjectName(QStringLiteral("CalcExpress1"));
    return rechner;
}

void SetCalcExpress1(TCalcExpress* evaluator) { eingesetzterRechner() = evaluator; }

// Example: "2*3" goes digit (code 0), operator after digit (1), digit (0) and is handed to the
// evaluator; "2*" ends at 1 and returns 0 with the unfinished-term verdict, as an empty text does.
double FormelBerechnen(const QString& formel, QString& meldung) {
    int ergebnis = 1;     // 0 complete, 1 operand missing, 3 wrong character, 4 text
    int klammern = 0;     // open minus closed brackets
    int zahlzustand = 0;  // 0 outside a number, 1 before the comma, 2 after it
    bool ziffer = false;  // a digit since the last sign or operator

    const qsizetype n = formel.size();
    Klasse v = Klasse::Anfang;    // class of the character before
    Klasse vv = Klasse::Anfang;   // and of the one before that
    for (qsizetype i = 0; i < n; ++i) {
        const Klasse c = klasseVon(formel.at(i));
        bool stopp = false;
        // Any wrong character ends the scan at once with code 3; the verdicts below read only the
        // code and the bracket count left then.
        auto falsch = [&] { ergebnis = kFalsch; stopp = true; };

        switch (c) {
        case Klasse::Ziffer:
            if (zahlzustand == 0)
                zahlzustand = 1;
            ziffer = true;
            switch (v) {
            case Klasse::Leer:
                // A number may not follow a number across a single blank.
                if (vv == Klasse::Ziffer)
                    falsch();
                else
                    ergebnis = 0;
                break;
            case Klasse::Zu: falsch(); break;
            case Klasse::Sonstiges: break;
            default: ergebnis = 0; break;
            }
            break;
        case Klasse::Leer:
            // A blank as the very first character is refused only when it is the whole text: " "
            // gives code 3, while " 2" goes on normally.
            if (v == Klasse::Anfang) {
                if (n == 1)
                    falsch();
                else
                    ergebnis = 0;
            } else if (v == Klasse::Ziffer) {
                zahlzustand = 0;
            }
            break;
        case Klasse::Komma:
            // A comma is allowed only straight after a digit and once per number: in "1,5,2" the
            // second comma meets zahlzustand 2 and gives code 3, while after the first, code 1
            // waits for the decimals.
            if (v == Klasse::Ziffer) {
                if (zahlzustand == 2)
                    falsch();
                else {
                    ergebnis = 1;
                    zahlzustand = 2;
                }
            } else if (v != Klasse::Sonstiges) {
                falsch();
            }
            break;
        case Klasse::Vorzeichen:
            ziffer = false;
            switch (v) {
            case Klasse::Ziffer: ergebnis = 1; zahlzustand = 0; break;
            case Klasse::Anfang: case Klasse::Leer: case Klasse::Auf: case Klasse::Zu: ergebnis = 1; break;
            // Two signs or operators in a row, or a sign right after a comma, are wrong: "2+-3"
            // gives code 3.
            case Klasse::Vorzeichen: case Klasse::Operator: case Klasse::Komma: falsch(); break;
            default: break;
            }
            break;
        case Klasse::Operator:
            ziffer = false;
            switch (v) {
            case Klasse::Ziffer: ergebnis = 1; zahlzustand = 0; break;
            case Klasse::Leer: case Klasse::Zu: ergebnis = 1; break;
            case Klasse::Anfang: case Klasse::Vorzeichen: case Klasse::Operator: case Klasse::Komma: case Klasse::Auf:
                falsch();
                break;
            default: break;
            }
            break;
        case Klasse::Auf:
            ++klammern;
            switch (v) {
            case Klasse::Anfang: case Klasse::Vorzeichen: case Klasse::Operator: case Klasse::Auf: ergebnis = 0; break;
            case Klasse::Ziffer: case Klasse::Komma: falsch(); break;
            case Klasse::Leer:
                // After a blank an opening bracket is accepted only when a digit came since the
                // last sign or operator: "2 (" leaves code 1, "+ (" gives code 3.
                if (ziffer)
                    ergebnis = 1;
                else
                    falsch();
                break;
            case Klasse::Zu: ergebnis = 1; stopp = true; break;
            default: break;
            }
            break;
        case Klasse::Zu:
            --klammern;
            switch (v) {
            case Klasse::Anfang: case Klasse::Komma: falsch(); break;
            case Klasse::Ziffer: ergebnis = 0; zahlzustand = 0; break;
            case Klasse::Leer: case Klasse::Zu: ergebnis = 0; break;
            case Klasse::Vorzeichen: case Klasse::Operator: ergebnis = 1; stopp = true; break;
            case Klasse::Auf: ergebnis = 1; break;
            default: break;
            }
            break;
        case Klasse::Buchstabe: ergebnis = kText; stopp = true; break;
        case Klasse::Verboten: falsch(); break;
        default: break;
        }
        if (stopp)
            break;
        vv = v;
        v = c;
    }

    // Set in this order so the later verdicts overwrite the earlier ones: a wrong character or
    // text beats an open bracket, which beats an unfinished term.
    if (ergebnis == 0)
        meldung = QStringLiteral("Berechnung OK!");
    if (ergebnis == 1)
        meldung = QStringLiteral("...nicht abgeschlossener Term!");
    if (klammern != 0)
        meldung = QStringLiteral("...offene Klammer!");
    if (ergebnis == kFalsch)
        meldung = QStringLiteral("...falscher Rechenbefehl!");
    if (ergebnis == kText)
        meldung = QStringLiteral("Texte bitte bei Bemerkung eingeben.");

    // A negative balance, as in "2)", also lands here: the verdict reads open bracket and the
    // result is 0.
    if (ergebnis != 0 || klammern != 0)
        return 0;

    // Accepted texts hold no names; the eleven arguments stay 0.
    static constexpr long double kArgumente[11] = {};
    TCalcExpress& rechner = CalcExpress1();
    rechner.setFormula(formel);
    const CalcErgebnis wert = rechner.Auswerten(std::span<const long double>(kArgumente));
    const double d = static_cast<double>(wert.wert);
    // Even an accepted text can fail in the evaluator or yield an infinite or NaN value; both give
    // 0 with the wrong-command verdict.
    if (!wert.ok() || !std::isfinite(d)) {
        meldung = QStringLiteral("...falscher Rechenbefehl!");
        return 0;
    }
    return d;
}
