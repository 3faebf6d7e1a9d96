// Number masks, the general form and typed numbers, independent of the locale.
#include "platform/text/numberformat.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test runs each private slot as a test function; a slot named X_data fills the table that X
// then reads row by row with QFETCH.
class TestNumberFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every expected text uses a comma for decimals and a point for thousands; the mask fixes how
    // many decimals appear and whether groups are written.
    void masks_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const QString menge = text::kMaskMenge;
        QTest::newRow("menge zero") << menge << 0.0 << "0,000";
        QTest::newRow("menge thousands") << menge << 1234567.5 << "1.234.567,500";
        QTest::newRow("menge negative") << menge << -1234.5 << "-1.234,500";
        // 0.0625 is exact in binary, so this is a true tie at the third decimal; it goes to 0,063,
        // away from zero, and the negative row below mirrors it to -0,063.
        QTest::newRow("menge half up") << menge << 0.0625 << "0,063";
        QTest::newRow("menge half negative") << menge << -0.0625 << "-0,063";
        // A negative value that rounds to zero at three decimals prints as 0,000 with no minus
        // sign.
        QTest::newRow("menge tiny negative is zero") << menge << -0.0001 << "0,000";
        QTest::newRow("eingabe no grouping") << text::kMaskEingabe << 1234567.25 << "1234567,250";
        QTest::newRow("preis half") << text::kMaskPreis << 0.125 << "0,13";
        // The double nearest 1.005 lies slightly below it, yet the expected text is 1,01, so the
        // rounding works on the decimal value rather than the raw binary expansion.
        QTest::newRow("preis 1.005") << text::kMaskPreis << 1.005 << "1,01";
        QTest::newRow("betrag") << text::kMaskBetrag << 1234.5 << "1.234,50";
        // 999.999 rounds up at the second decimal and the carry runs through every digit, adding a
        // new thousands group: 1.000,00.
        QTest::newRow("betrag carry") << text::kMaskBetrag << 999.999 << "1.000,00";
        // Under the optional mask zero prints as nothing, trailing zero decimals are dropped
        // (1234.5 gives 1.234,5, 12.0 gives 12) and no zero is written before the comma (0.25
        // gives ,25).
        QTest::newRow("optional zero") << text::kMaskOptional << 0.0 << "";
        QTest::newRow("optional decimals") << text::kMaskOptional << 1234.5 << "1.234,5";
        QTest::newRow("optional whole") << text::kMaskOptional << 12.0 << "12";
        QTest::newRow("optional fraction") << text::kMaskOptional << 0.25 << ",25";
    }
    void masks() {
        QFETCH(QString, mask);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(text::formatFloat(mask, value), expected);
    }

    // The general form writes no trailing zeros and switches to an E exponent only for very large
    // or very small magnitudes: 1.5e20 and 1e-7 get one, 123456789012345 and 0.0001 stay plain.
    void general_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("decimal") << 2.5 << "2,5";
        QTest::newRow("negative") << -0.15 << "-0,15";
        // In binary 0.1 + 0.2 is 0.30000000000000004; the expected 0,3 shows the general form
        // writes fewer digits than a full round trip needs, so that noise disappears.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0,3";
        QTest::newRow("large") << 123456789012345.0 << "123456789012345";
        QTest::newRow("huge") << 1.5e20 << "1,5E20";
        QTest::newRow("small") << 0.0001 << "0,0001";
        QTest::newRow("tiny") << 1e-7 << "1E-7";
    }
    void general() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(text::floatToStr(value), expected);
    }

    // Input uses the same comma decimal as the output; blanks around the number, a sign, a missing
    // integer part and an E exponent are accepted, anything else gives an empty result.
    void parsing_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "2,5" << true << 2.5;
        QTest::newRow("blanks sign") << " -3,25 " << true << -3.25;
        QTest::newRow("leading comma") << ",5" << true << 0.5;
        QTest::newRow("exponent") << "1,5E3" << true << 1500.0;
        // A point is refused outright, so 1.234 is never read as either 1234 or 1,234.
        QTest::newRow("point refused") << "1.234" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        // The largest value written with 15 significant digits still reads back, while 1,8E308
        // lies above the largest double and is refused instead of becoming infinity.
        QTest::newRow("largest written") << "1,79769313486231E308" << true << 1.79769313486231e308;
        QTest::newRow("beyond the range") << "1,8E308" << false << 0.0;
    }
    void parsing() {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto v = text::parseFloat(input);
        QCOMPARE(v.has_value(), valid);
        if (valid) QCOMPARE(*v, value);
    }

    // The grouped text of a mask with thousands grouping is read back; dots
    // anywhere else stay refused.
    void groupedParsing_data() {
        // Groups after the first need exactly three digits, the first group one to three, and no
        // point may follow the comma.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("as shown") << "1.234,500" << true << 1234.5;
        QTest::newRow("millions") << "-12.345.678,9" << true << -12345678.9;
        QTest::newRow("no decimals") << "2.000" << true << 2000.0;
        QTest::newRow("plain") << "1500,25" << true << 1500.25;
        // 1.23,4 has a two-digit group and 1234.567 a four-digit first group; both are refused, as
        // is a point used as the decimal sign.
        QTest::newRow("short group") << "1.23,4" << false << 0.0;
        QTest::newRow("long first group") << "1234.567" << false << 0.0;
        QTest::newRow("point after comma") << "1,234.5" << false << 0.0;
        QTest::newRow("point as decimal") << "12.5" << false << 0.0;
    }
    void groupedParsing() {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto v = text::parseGroupedFloat(input);
        QCOMPARE(v.has_value(), valid);
        if (valid) QCOMPARE(*v, value);
        // maskGroups tells whether a mask writes thousands points, as kMaskMenge does in
        // masks_data and kMaskEingabe does not; these checks run again for each data row.
        QVERIFY(text::maskGroups(text::kMaskMenge));
        QVERIFY(!text::maskGroups(text::kMaskEingabe));
    }

    // Rounding is half away from zero on the decimal value: 0.0625 gives 0.063, -0.125 gives
    // -0.13, and 2.675 gives 2.68 even though its binary value lies below the tie.
    void rounding() {
        QCOMPARE(text::roundDecimal(0.0625, 3), 0.063);
        QCOMPARE(text::roundDecimal(-0.125, 2), -0.13);
        QCOMPARE(text::roundDecimal(2.675, 2), 2.68);  // 2.67499999... in binary
        QCOMPARE(text::roundDecimal(0.004, 2), 0.0);
        // At most 13 (or 10) significant digits: the coarser position wins.
        QCOMPARE(text::roundDecimal(12345678901234.567, 2, 13), 12345678901230.0);
        // 12345678901234.567 has 14 integer digits, so 13 significant digits round it to tens;
        // 12345678.12345 has 8, leaving 2 decimals under 10 digits, coarser than the 3 asked;
        // 1.2346 leaves 9, so the 3 asked win and it gives 1.235.
        QCOMPARE(text::roundDecimal(12345678.12345, 3, 10), 12345678.12);
        QCOMPARE(text::roundDecimal(1.2346, 3, 10), 1.235);
        // 12 integer digits leave one decimal under 13 significant digits, so .996 rounds at the
        // first decimal and carries up to 1000000000000.
        QCOMPARE(text::roundDecimal(999999999999.996, 2, 13), 1000000000000.0);
    }

    // Rounding near the ends of the double range keeps a finite value finite.
    void roundingAtTheRangeEdge_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("significant");
        QTest::addColumn<double>("expected");
        const double max = std::numeric_limits<double>::max();
        QTest::newRow("1 digit below the largest") << -1.7976931339e308 << 1 << 1 << -1e308;
        QTest::newRow("typed near the largest, 10 digits") << 1.79769313486e308 << 3 << 10 << 1.797693134e308;
        QTest::newRow("largest, 13 digits") << max << 2 << 13 << 1.797693134862e308;
        QTest::newRow("largest negative, 15 digits") << -max << 3 << 15 << -1.79769313486231e308;
        // 9.5E307 rounded up to one digit gives 1E308, still below the largest double, so it
        // carries normally.
        QTest::newRow("rounds up to 1E308") << 9.5e307 << 0 << 1 << 1e308;
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << 3 << 10 << 0.0;
        QTest::newRow("smallest subnormal") << -std::numeric_limits<double>::denorm_min() << 2 << 13 << 0.0;
        QTest::newRow("negative zero") << -0.0 << 2 << 13 << 0.0;
        // Ten integer digits leave three decimals under 13 significant digits; .9996 rounds to
        // 1.000 and carries up to the next power of ten.
        QTest::newRow("up to the next power of ten") << 9999999999.9996 << 3 << 13 << 10000000000.0;
    }
    void roundingAtTheRangeEdge() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, significant);
        QFETCH(double, expected);
        const double r = text::roundDecimal(value, decimals, significant);
        QVERIFY(std::isfinite(r));
        QCOMPARE(r, expected);
    }

    // Every finite value the formatting writes reads back as a finite number
    // close to it: the general form, the edit mask and the display mask
    // (without its thousands points, which the reading refuses).
    void writtenNumbersReadBack_data() {
        QTest::addColumn<double>("value");
        const double max = std::numeric_limits<double>::max();
        const double minNormal = std::numeric_limits<double>::min();
        const double minSub = std::numeric_limits<double>::denorm_min();
        QTest::newRow("largest") << max;
        QTest::newRow("largest negative") << -max;
        QTest::newRow("below the largest") << std::nextafter(max, 0.0);
        // Rounded to 15 significant digits this value gives digits above the largest double;
        // reading the written text back must still give a finite number.
        QTest::newRow("first that rounds beyond") << 1.797693134862315e308;
        QTest::newRow("1E308") << 1e308;
        QTest::newRow("smallest normal") << minNormal;
        QTest::newRow("smallest normal negative") << -minNormal;
        QTest::newRow("largest subnormal") << minNormal - minSub;
        QTest::newRow("smallest subnormal") << minSub;
        QTest::newRow("smallest subnormal negative") << -minSub;
        QTest::newRow("negative zero") << -0.0;
        QTest::newRow("up to 1E23") << 9.9999999999999995e22;
        QTest::newRow("up to 1E15") << 999999999999999.9;
        QTest::newRow("up to 0,001") << 0.00099999999999999999;
        QTest::newRow("up to 1E-5") << 9.99999999999999995e-6;
    }
    void writtenNumbersReadBack() {
        QFETCH(double, value);
        // The relative part allows for digits dropped in writing; adding denorm_min keeps the
        // bound above zero for zero and subnormal values, where the relative part vanishes.
        const double tolerance = std::fabs(value) * 1e-14 + std::numeric_limits<double>::denorm_min();
        auto readBack = [&](const QString& written, double slack) {
            const auto v = text::parseFloat(written);
            QVERIFY2(v.has_value(), qPrintable(written));
            QVERIFY2(std::isfinite(*v), qPrintable(written));
            QVERIFY2(std::fabs(*v - value) <= tolerance + slack, qPrintable(written));
        };
        readBack(text::floatToStr(value), 0.0);
        // The masks round to fixed decimals, so the slack adds half a unit in the last written
        // place: 0.0005 for three decimals, 0.005 for the two of the price mask.
        readBack(text::formatFloat(text::kMaskEingabe, value), 0.0005);
        readBack(text::formatFloat(text::kMaskMenge, value).remove(QLatin1Char('.')), 0.0005);
        readBack(text::formatFloat(text::kMaskPreis, value).remove(QLatin1Char('.')), 0.005);
    }

    // Dates are written and read as day.month.year with two-digit day and month; an ISO date gives
    // an invalid QDate.
    void dates() {
        QCOMPARE(text::formatDate(QDate(2011, 7, 5)), QStringLiteral("05.07.2011"));
        QCOMPARE(text::parseDate(QStringLiteral("15.07.2011")), QDate(2011, 7, 15));
        QVERIFY(!text::parseDate(QStringLiteral("2011-07-15")).isValid());
    }
};

QTEST_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
