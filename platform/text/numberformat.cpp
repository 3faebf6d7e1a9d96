#include "platform/text/numberformat.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace text {
namespace {

// The value's decimal digits (15 significant, rounded correctly) and the
// position of the decimal point relative to them: value = 0.d1d2d3... * 10^point.
struct Decimal {
    bool negative = false;
    QByteArray digits;  // without leading/trailing zeros; empty for 0
    int point = 0;
};

// The double nearest to a decimal form; infinite when it lies beyond the range.
double toDouble(const Decimal& d) {
    if (d.digits.isEmpty()) return 0.0;
    const QByteArray s = "0." + d.digits + 'e' + QByteArray::number(d.point);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.constData(), s.constData() + s.size(), v);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        v = d.point > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return d.negative ? -v : v;
}

// Whether a decimal form reads back as infinity. Only forms of 1E308 and
// more come near the largest double (about 1,8E308).
bool beyondRange(const Decimal& d) {
    if (d.digits.isEmpty() || d.point < 309) return false;
    return d.point > 309 || std::isinf(toDouble(d));
}

// The digits cut off after `keep` digits, no rounding.
void cutTo(Decimal& d, int keep) {
    d.digits.truncate(std::max(keep, 0));
    while (d.digits.endsWith('0')) d.digits.chop(1);
    if (d.digits.isEmpty()) d.point = 0;
}

Decimal toDecimal(double value) {
    Decimal d;
    if (value == 0.0 || !std::isfinite(value)) return d;
    d.negative = value < 0;
    char buf[64];
    // d.dddddddddddddde±XX, independent of the C library's locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const QByteArray s(buf, int(res.ptr - buf));
    const int e = s.indexOf('e');
    QByteArray mant = s.left(e);
    mant.remove(1, 1);  // drop the point
    d.point = s.mid(e + 1).toInt() + 1;
    d.digits = mant;
    // Rounded up beyond the largest double: one unit less in the 15th digit is
    // the value cut off there, which reads back as a finite number.
    if (beyondRange(d)) {
        int i = int(d.digits.size()) - 1;
        while (d.digits.at(i) == '0') d.digits[i--] = '9';
        d.digits[i] = char(d.digits.at(i) - 1);
    }
    while (d.digits.endsWith('0')) d.digits.chop(1);
    return d;
}

// Rounds the decimal form to `decimals` digits after the point (and at most
// `significant` digits), half away from zero. A rounding up that would leave
// the double range cuts off instead, so a finite value stays finite.
void roundTo(Decimal& d, int decimals, int significant = 15) {
    if (d.digits.isEmpty()) return;
    const int keep = std::min(d.point + decimals, significant);  // digits to keep
    if (keep >= d.digits.size()) return;
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits.at(keep) >= '5';
    if (!up) {
        cutTo(d, keep);
        return;
    }
    const Decimal original = d;
    d.digits.truncate(keep);
    int i = keep - 1;
    while (i >= 0 && d.digits.at(i) == '9') {
        d.digits[i] = '0';
        --i;
    }
    if (i < 0) {
        d.digits.prepend('1');
        d.point += 1;
    } else {
        d.digits[i] = char(d.digits.at(i) + 1);
    }
    while (d.digits.endsWith('0')) d.digits.chop(1);
    if (d.digits.isEmpty()) d.point = 0;
    if (beyondRange(d)) {
        d = original;
        cutTo(d, keep);
    }
}

// Digit k of the integer part counted from the point leftwards (0 = units).
char intDigit(const Decimal& d, int k) {
    const int idx = d.point - 1 - k;
    return (idx >= 0 && idx < d.digits.size()) ? d.digits.at(idx) : '0';
}

// Digit k after the point (0 = tenths).
char fracDigit(const Decimal& d, int k) {
    const int idx = d.point + k;
    return (idx >= 0 && idx < d.digits.size()) ? d.digits.at(idx) : '0';
}

}  // namespace

double roundDecimal(double value, int decimals, int significant) {
    // Quick form for the usual case (a moderate value, few decimals, not near
    // a tie): the same result as the digit rounding below, without text.
    // x = |value| * 10^decimals lies so far from a half that the 15-digit form
    // rounds the same way; n / 10^decimals is then the correctly rounded
    // double of the rounded decimal number, as strtod gives it.
    static constexpr double kPow10[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (std::isfinite(value) && decimals >= 0 && decimals <= 6 && significant >= 1) {
        const double limit = significant >= 13 ? 1e12 : std::pow(10.0, significant - 1);
        const double x = std::fabs(value) * kPow10[decimals];
        if (x < limit) {
            const double n = std::floor(x);
            const double f = x - n;
            if (std::fabs(f - 0.5) > 1e-14 * x + 1e-12) {
                const double r = (f > 0.5 ? n + 1.0 : n) / kPow10[decimals];
                if (r == 0.0) return 0.0;
                return value < 0 ? -r : r;
            }
        }
    }
    if (!std::isfinite(value)) return value;
    Decimal d = toDecimal(value);
    roundTo(d, decimals, significant);
    return toDouble(d);
}

QString formatFloat(const QString& mask, double value) {
    if (!std::isfinite(value)) return floatToStr(value);
    const int pointPos = mask.indexOf(QLatin1Char('.'));
    const QString intMask = pointPos < 0 ? mask : mask.left(pointPos);
    const QString fracMask = pointPos < 0 ? QString() : mask.mid(pointPos + 1);
    const bool grouping = intMask.contains(QLatin1Char(','));
    int intZeros = 0;  // integer digits always shown: from the first "0" on
    {
        const int firstZero = intMask.indexOf(QLatin1Char('0'));
        if (firstZero >= 0)
            for (int i = firstZero; i < intMask.size(); ++i)
                if (intMask.at(i) == QLatin1Char('0') || intMask.at(i) == QLatin1Char('#')) ++intZeros;
    }
    int fracMax = 0, fracMin = 0;
    for (int i = 0; i < fracMask.size(); ++i) {
        if (fracMask.at(i) == QLatin1Char('0')) fracMin = fracMax + 1;
        if (fracMask.at(i) == QLatin1Char('0') || fracMask.at(i) == QLatin1Char('#')) ++fracMax;
    }

    Decimal d = toDecimal(value);
    roundTo(d, fracMax);

    // Integer part.
    const int intDigits = std::max(d.digits.isEmpty() ? 0 : d.point, intZeros);
    QString out;
    for (int k = intDigits - 1; k >= 0; --k) {
        out += QLatin1Char(intDigit(d, k));
        if (grouping && k > 0 && k % 3 == 0) out += QLatin1Char('.');
    }
    // Decimals: at least fracMin, then as many as are significant.
    int fracShown = fracMin;
    for (int k = fracMax - 1; k >= fracMin; --k)
        if (fracDigit(d, k) != '0') {
            fracShown = k + 1;
            break;
        }
    if (fracShown > 0) {
        out += QLatin1Char(',');
        for (int k = 0; k < fracShown; ++k) out += QLatin1Char(fracDigit(d, k));
    }
    if (d.negative && !d.digits.isEmpty()) out.prepend(QLatin1Char('-'));
    return out;
}

QString floatToStr(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    Decimal d = toDecimal(value);
    if (d.digits.isEmpty()) return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(d.digits);
    if (d.point > 15 || d.point < -4) {
        out += digits.left(1);
        if (digits.size() > 1) out += QLatin1Char(',') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.point - 1);
        return out;
    }
    if (d.point <= 0) {
        out += QStringLiteral("0,") + QString(-d.point, QLatin1Char('0')) + digits;
    } else if (d.point >= digits.size()) {
        out += digits + QString(d.point - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(d.point) + QLatin1Char(',') + digits.mid(d.point);
    }
    return out;
}

std::optional<double> parseFloat(const QString& input) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    const QString t = input.trimmed();
    if (t.isEmpty() || !re.match(t).hasMatch()) return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString formatDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString formatDateTime(const QDateTime& dateTime) {
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

QDate parseDate(const QString& input) {
    return QDate::fromString(input.trimmed(), QStringLiteral("dd.MM.yyyy"));
}

}  // namespace text

namespace text {

std::optional<double> parseGroupedFloat(const QString& text) {
    if (const auto d = parseFloat(text)) return d;
    static const QRegularExpression grouped(QStringLiteral("^\\s*[+-]?\\d{1,3}(\\.\\d{3})+(,\\d*)?\\s*$"));
    if (!grouped.match(text).hasMatch()) return std::nullopt;
    QString t = text;
    t.remove(QLatin1Char('.'));
    return parseFloat(t);
}

int maskDecimals(const QString& mask) {
    if (mask.isEmpty()) return -1;
    const qsizetype punkt = mask.indexOf(QLatin1Char('.'));
    if (punkt < 0) return 0;
    int stellen = 0;
    for (qsizetype i = punkt + 1; i < mask.size(); ++i)
        if (mask.at(i) == QLatin1Char('0') || mask.at(i) == QLatin1Char('#')) ++stellen;
    return stellen;
}

bool maskGroups(const QString& mask) {
    const qsizetype punkt = mask.indexOf(QLatin1Char('.'));
    const qsizetype komma = mask.indexOf(QLatin1Char(','));
    return komma >= 0 && (punkt < 0 || komma < punkt);
}

}  // namespace text
