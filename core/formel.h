#pragma once
// The formula check of the measurement lines: decides whether a formula text
// is acceptable arithmetic, gives its verdict and, when accepted, its value.
#include <QString>

class TCalcExpress;

// The one evaluator all formula checks share. The main window may hand over
// its own instance with SetCalcExpress1; until then (and after that instance
// is destroyed) a process-wide instance serves.
TCalcExpress& CalcExpress1();
void SetCalcExpress1(TCalcExpress* evaluator);

// Checks Formel character by character and puts one of the verdicts
// "Berechnung OK!", "...nicht abgeschlossener Term!", "...offene Klammer!",
// "...falscher Rechenbefehl!", "Texte bitte bei Bemerkung eingeben." into
// Meldung. Returns the formula's value for an accepted formula, else 0.
// A formula the evaluator cannot read or compute (for example 1/0) gives
// "...falscher Rechenbefehl!" and 0; the result is always a finite number.
double FormelBerechnen(const QString& formel, QString& meldung);
