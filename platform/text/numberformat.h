#pragma once
// German number and date texts that never depend on the system's locale.
//
// Masks follow the classic picture format: "0" is a digit that is always
// shown, "#" a digit shown only when significant, "." the decimal point and a
// "," anywhere before it switches on thousands grouping. The output uses the
// German separators: "." between thousands, "," before the decimals.
// Rounding is half away from zero on the value's 15-digit decimal form, so
// 0.125 with two decimals gives "0,13".
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace text {

// The display masks used by the programs.
inline const QString kMaskMenge = QStringLiteral("###,###,##0.000");
inline const QString kMaskEingabe = QStringLiteral("########0.000");
inline const QString kMaskPreis = QStringLiteral("###,###,##0.00");
inline const QString kMaskBetrag = QStringLiteral("#,##0.00");
inline const QString kMaskOptional = QStringLiteral("###,###,###.###");

QString formatFloat(const QString& mask, double value);

// The general form: up to 15 significant digits, decimal comma, exponent form
// ("1,5E20", "1E-7") for very large or very small values. Every finite value
// is written so that parseFloat reads it back (near the largest double the
// 15th digit is cut off rather than rounded up).
QString floatToStr(double value);

// Reads a typed number with the decimal comma; blanks around it are allowed,
// an optional sign and an exponent ("1,5E3"). A "." is no thousands separator
// and makes the text invalid. Empty or invalid text gives nothing.
std::optional<double> parseFloat(const QString& text);
// The same, and also the grouped form that a mask with thousands grouping
// shows ("1.234,500", "-12.345.678"): dots only between groups of three
// digits before the comma.
std::optional<double> parseGroupedFloat(const QString& text);
// Whether a mask switches on thousands grouping.
bool maskGroups(const QString& mask);
// The most decimals a mask shows ("0" and "#" after its point; 0 for a mask
// without a point); -1 for an empty mask, which shows a number in full.
int maskDecimals(const QString& mask);

// Rounds half away from zero to the given decimals on the value's 15-digit
// decimal form (the rule of every stored quantity). With `significant` below
// 15 the value keeps at most that many significant digits as well: the
// rounding happens once, at whichever of the two positions is coarser.
// A finite value stays finite: where rounding up would pass the largest
// double, the digits are cut off instead. Infinity and NaN come back as
// they are.
double roundDecimal(double value, int decimals, int significant = 15);

// "dd.MM.yyyy"
QString formatDate(const QDate& date);
QString formatDateTime(const QDateTime& dateTime);  // "dd.MM.yyyy hh:mm:ss"
QDate parseDate(const QString& text);               // invalid date for bad text

}  // namespace text
