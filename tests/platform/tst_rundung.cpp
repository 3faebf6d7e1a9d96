// Rounding to decimals (the line totals and typed numbers use it): the result
// must equal the rounding of the 15-digit decimal form, half away from zero,
// read back as text, for every value, the quick form included.
#include "platform/text/numberformat.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The rounding written out on the digits: 15 significant digits, cut at
// `decimals` after the point (at most `significant` digits), half away from
// zero, read back with strtod.
double nachText(double value, int decimals, int significant) {
    if (value == 0.0 || !std::isfinite(value)) return value == 0.0 ? 0.0 : value;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string s(buf);
    const size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    int point = std::atoi(s.c_str() + e + 1) + 1;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    const int keep = std::min(point + decimals, significant);
    if (keep < int(digits.size())) {
        if (keep < 0) return 0.0;
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            } else {
                ++digits[size_t(i)];
            }
        }
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    if (digits.empty()) return 0.0;
    const std::string t = std::string(value < 0 ? "-0." : "0.") + digits + "e" + std::to_string(point);
    return std::strtod(t.c_str(), nullptr);
}

bool gleich(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

}  // namespace

class TestRundung : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void festeWerte_data() {
        QTest::addColumn<double>("wert");
        QTest::addColumn<int>("stellen");
        QTest::addColumn<double>("erwartet");
        QTest::newRow("half up 2") << 0.125 << 2 << 0.13;
        QTest::newRow("half negative 3") << -0.0625 << 3 << -0.063;
        QTest::newRow("binary below half") << 2.675 << 2 << 2.68;
        QTest::newRow("binary below half 3") << 1.0005 << 3 << 1.001;
        QTest::newRow("product") << 2.0 * 1.235 << 3 << 2.47;
        QTest::newRow("small to zero") << -0.004 << 2 << 0.0;
        QTest::newRow("small up") << 0.006 << 2 << 0.01;
        QTest::newRow("carry") << 9.9996 << 3 << 10.0;
    }
    void festeWerte() {
        QFETCH(double, wert);
        QFETCH(int, stellen);
        QFETCH(double, erwartet);
        const double r = text::roundDecimal(wert, stellen, 13);
        QCOMPARE(r, erwartet);
        QVERIFY(gleich(r, nachText(wert, stellen, 13)));
    }

    // Many values of the kinds that occur, ties and values near them included.
    void wieDieZiffern_data() {
        QTest::addColumn<int>("signifikant");
        QTest::newRow("13") << 13;
        QTest::newRow("10") << 10;
        QTest::newRow("15") << 15;
    }
    void wieDieZiffern() {
        QFETCH(int, signifikant);
        QRandomGenerator zufall(4711);
        int geprueft = 0;
        auto pruefe = [&](double v) {
            for (int d = 0; d <= 6; ++d) {
                const double a = text::roundDecimal(v, d, signifikant);
                const double b = nachText(v, d, signifikant);
                if (!gleich(a, b))
                    QFAIL(qPrintable(QStringLiteral("%1 mit %2 Stellen: %3 statt %4")
                                         .arg(v, 0, 'g', 17).arg(d).arg(a, 0, 'g', 17).arg(b, 0, 'g', 17)));
                ++geprueft;
            }
        };
        for (int i = 0; i < 6000; ++i) {
            // Measured factors with 3 decimals multiplied, as in a line.
            const double f1 = double(zufall.bounded(1, 100000)) / 1000.0;
            const double f2 = double(zufall.bounded(1, 100000)) / 1000.0;
            const double f3 = double(zufall.bounded(1, 5000)) / 1000.0;
            pruefe(f1 * f2);
            pruefe(-f1 * f2 * f3);
            // Ties at every position and their neighbours.
            const double tie = (double(zufall.bounded(0, 2000000)) + 0.5) / std::pow(10.0, zufall.bounded(0, 7));
            pruefe(tie);
            pruefe(std::nextafter(tie, 0.0));
            pruefe(std::nextafter(tie, 1e300));
            // Any size.
            pruefe(zufall.generateDouble() * std::pow(10.0, zufall.bounded(-8, 16)));
        }
        QVERIFY(geprueft > 0);
    }
};

QTEST_MAIN(TestRundung)
#include "tst_rundung.moc"
