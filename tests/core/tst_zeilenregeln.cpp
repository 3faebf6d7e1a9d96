// Line totals, rounding by unit, typed numbers and line numbers.
#include "core/zeilenregeln.h"

#include <QtTest>
#include <cmath>

using zeilen::Faktoren;

// addColumn and QFETCH store cells in QVariant, which needs std::optional<double> declared as a
// metatype.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// leer is the empty optional and stands for a field left blank; z wraps a number so the rows read
// compactly.
const std::optional<double> leer;
std::optional<double> z(double v) { return v; }
}  // namespace

class TestZeilenregeln : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summe_data() {
        QTest::addColumn<std::optional<double>>("anzahl");
        QTest::addColumn<std::optional<double>>("laenge");
        QTest::addColumn<std::optional<double>>("breite");
        QTest::addColumn<std::optional<double>>("hoehe");
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("vorzeichen");
        QTest::addColumn<QString>("einheit");
        QTest::addColumn<double>("erwartet");
        QTest::newRow("count x length, m") << z(2) << z(3) << leer << leer << "" << "+" << "m" << 6.0;
        QTest::newRow("cbm 3 decimals") << z(2) << z(1.235) << leer << leer << "" << "+" << "cbm" << 2.47;
        QTest::newRow("no count") << leer << z(5) << leer << leer << "" << "+" << "m" << 0.0;
        QTest::newRow("count 0") << z(0) << z(5) << z(2) << leer << "" << "+" << "m" << 0.0;
        QTest::newRow("count only") << z(7) << leer << leer << leer << "" << "+" << "St" << 7.0;
        QTest::newRow("all factors") << z(2) << z(1.5) << z(2) << z(3) << "" << "+" << "m" << 18.0;
        QTest::newRow("negative sign") << z(1) << z(2) << leer << leer << "" << "-" << "m" << -2.0;
        QTest::newRow("formula") << z(1) << leer << leer << leer << "2*3" << "+" << "m" << 6.0;
        QTest::newRow("formula blank counts 0") << z(4) << leer << leer << leer << " " << "+" << "m" << 0.0;
        QTest::newRow("invalid formula counts 0") << z(4) << leer << leer << leer << "2x" << "+" << "m" << 0.0;
        QTest::newRow("formula 1/0 counts 0") << z(4) << leer << leer << leer << "1/0" << "+" << "m" << 0.0;
        QTest::newRow("formula without count") << leer << z(3) << leer << leer << "2" << "+" << "m" << 0.0;
        // Halves go away from zero; the unit chooses 2 or 3 decimals.
        QTest::newRow("half 3 dec blank unit") << z(1) << z(0.0625) << leer << leer << "" << "+" << " m" << 0.063;
        QTest::newRow("half 2 dec m") << z(1) << z(0.125) << leer << leer << "" << "+" << "m" << 0.13;
        QTest::newRow("half negative kg") << z(1) << z(0.0625) << leer << leer << "" << "-" << "kg" << -0.063;
        QTest::newRow("half negative m") << z(1) << z(0.125) << leer << leer << "" << "-" << "m" << -0.13;
        QTest::newRow("t 3 decimals") << z(1) << z(0.0625) << leer << leer << "" << "+" << "t" << 0.063;
        QTest::newRow("Cbm upper 2 decimals") << z(1) << z(0.0625) << leer << leer << "" << "+" << "Cbm" << 0.06;
        QTest::newRow("St 2 decimals") << z(1) << z(0.125) << leer << leer << "" << "+" << "St" << 0.13;
        QTest::newRow("empty unit 2 decimals") << z(1) << z(0.125) << leer << leer << "" << "+" << "" << 0.13;
        // The result keeps 13 significant digits: 12345678901234.5 has 14 integer digits, so the
        // last becomes 0, giving 12345678901230.
        QTest::newRow("13 significant digits") << z(1) << z(12345678901234.5) << leer << leer << "" << "+" << "m"
                                               << 12345678901230.0;
        // 1e300 cubed overflows a double to infinity. The row expects 0, and summe() checks
        // isfinite before comparing, so an overflow must end as 0, not inf.
        QTest::newRow("overflow stays finite") << z(1e300) << z(1e300) << z(1e300) << leer << "" << "+" << "m" << 0.0;
    }
    void summe() {
        QFETCH(std::optional<double>, anzahl);
        QFETCH(std::optional<double>, laenge);
        QFETCH(std::optional<double>, breite);
        QFETCH(std::optional<double>, hoehe);
        QFETCH(QString, zeile);
        QFETCH(QString, vorzeichen);
        QFETCH(QString, einheit);
        QFETCH(double, erwartet);
        // Faktoren is built in the order count, length, width, height, formula, sign, unit, the
        // same order as the data columns.
        const double s = zeilen::Summe(Faktoren{anzahl, laenge, breite, hoehe, zeile, vorzeichen, einheit});
        QVERIFY(std::isfinite(s));
        QCOMPARE(s, erwartet);
    }

    // The decimal separator is a comma and a point is refused. Accepted values are rounded to 3
    // decimals with halves away from zero (1,2346 → 1.235; -0,0005 → -0.001) and to 10 significant
    // digits (12345678,1234 → 12345678.12). Empty text counts as valid and has no value. Refused
    // text gives ok false, no value and an error text that contains the input.
    void zahleingabe_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<std::optional<double>>("wert");
        QTest::newRow("empty") << "" << true << leer;
        QTest::newRow("3 decimals") << "1,2346" << true << z(1.235);
        QTest::newRow("negative half") << "-0,0005" << true << z(-0.001);
        QTest::newRow("10 significant") << "12345678,1234" << true << z(12345678.12);
        QTest::newRow("not a number") << "abc" << false << leer;
        QTest::newRow("point") << "1.5" << false << leer;
        // Near the largest double the 10th digit is cut off instead of rounded
        // up beyond the range; beyond the range the text is refused.
        QTest::newRow("near the largest") << "1,79769313486E308" << true << z(1.797693134e308);
        QTest::newRow("largest negative") << "-1,7976931348623157E308" << true << z(-1.797693134e308);
        QTest::newRow("beyond the range") << "1,8E308" << false << leer;
        // The smallest subnormal is accepted and rounds to 0.0 at 3 decimals.
        QTest::newRow("smallest subnormal") << "4,9406564584124654E-324" << true << z(0.0);
    }
    void zahleingabe() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(std::optional<double>, wert);
        const zeilen::Zahleingabe e = zeilen::ZahlNormalisieren(text);
        QCOMPARE(e.ok, ok);
        QCOMPARE(e.wert, wert);
        if (!ok) QVERIFY(e.fehler.contains(text));
    }

    // Only "-" is kept as it is; "+", any other text and an empty string all become "+".
    void vorzeichen() {
        QCOMPARE(zeilen::VorzeichenNormalisieren(QStringLiteral("-")), QStringLiteral("-"));
        QCOMPARE(zeilen::VorzeichenNormalisieren(QStringLiteral("+")), QStringLiteral("+"));
        QCOMPARE(zeilen::VorzeichenNormalisieren(QStringLiteral("x")), QStringLiteral("+"));
        QCOMPARE(zeilen::VorzeichenNormalisieren(QString()), QStringLiteral("+"));
    }

    // With letzte 0 a line is appended after the previous one: vorige + schritt, so 3 with step 10
    // gives 13 and the first line gets 1. With letzte set and vorige below it, vorige comes back
    // unchanged (3 → 3, 0 → 0). Once vorige reaches letzte, numbering goes on by the step (7 → 8).
    void zeilenNr_data() {
        QTest::addColumn<int>("vorige");
        QTest::addColumn<int>("letzte");
        QTest::addColumn<int>("schritt");
        QTest::addColumn<int>("erwartet");
        QTest::newRow("first line") << 0 << 0 << 1 << 1;
        QTest::newRow("after last, step 1") << 3 << 0 << 1 << 4;
        QTest::newRow("after last, step 10") << 3 << 0 << 10 << 13;
        QTest::newRow("middle line in zoom") << 3 << 7 << 1 << 3;
        QTest::newRow("empty position, letzte 7") << 0 << 7 << 1 << 0;
        QTest::newRow("at letzte") << 7 << 7 << 1 << 8;
    }
    void zeilenNr() {
        QFETCH(int, vorige);
        QFETCH(int, letzte);
        QFETCH(int, schritt);
        QFETCH(int, erwartet);
        QCOMPARE(zeilen::NeueZeilenNr(vorige, letzte, schritt), erwartet);
    }
};

QTEST_MAIN(TestZeilenregeln)
#include "tst_zeilenregeln.moc"
