// The formula evaluator: grammar, precedence, functions, powers and errors.
#include "core/calcexpress.h"

#include <QElapsedTimer>
#include <QtTest>

// Registers the error enum with Qt's meta-type system; QTest::addColumn<CalcFehler> and QFETCH in
// the arithmetic error rows need it to carry the value through the data table.
Q_DECLARE_METATYPE(CalcFehler)

class TestCalcExpress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fresh evaluator is usable at once: it holds the formula "0", already has a parsed tree and
    // evaluates to 0 without any setFormula call.
    void startsWithZero() {
        TCalcExpress c;
        QCOMPARE(c.Formula(), QStringLiteral("0"));
        QVERIFY(c.HatAusdruck());
        QCOMPARE(double(c.Auswerten().wert), 0.0);
    }

    // Each row pairs a formula with its result for values(). Powers group to the left, so "2^3^2"
    // is (2^3)^2 = 8^2 = 64, not 2^9 = 512. A minus glued to a number belongs to the number, so
    // "-2^2" is (-2)^2 = 4. A minus before a bracket negates the whole power, so "-(2)^2" is
    // -(2^2) = -4. The decimal separator is the comma, and the exponent letter may be e or E.
    void values_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("expected");
        QTest::newRow("precedence") << "2+3*4" << 14.0;
        QTest::newRow("brackets") << "(2+3)*4" << 20.0;
        QTest::newRow("power before product") << "2*3^2" << 18.0;
        QTest::newRow("powers to the left") << "2^3^2" << 64.0;
        QTest::newRow("division to the left") << "8/4/2" << 1.0;
        QTest::newRow("subtraction to the left") << "1-2-3" << -4.0;
        QTest::newRow("glued minus binds tightest") << "-2^2" << 4.0;
        QTest::newRow("leading minus on a bracket") << "-(2)^2" << -4.0;
        QTest::newRow("negation covers the product") << "-(2)*3" << -6.0;
        QTest::newRow("negation after bracket") << "2*(-3)" << -6.0;
        QTest::newRow("negation with blank") << "2*(- 3)" << -6.0;
        QTest::newRow("leading plus") << "+2" << 2.0;
        QTest::newRow("negative exponent in brackets") << "2^(-1)" << 0.5;
        QTest::newRow("decimal comma") << "2,5*2" << 5.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("comma and exponent") << "1,5e-1" << 0.15;
        QTest::newRow("upper-case exponent") << "2E2" << 200.0;
        QTest::newRow("leading zeros of a fraction") << "0,05*100" << 5.0;
        QTest::newRow("exponent on a fraction") << "0,0025e3" << 2.5;
        QTest::newRow("many digits") << "12345678901234567890123" << 1.2345678901234567890123e22;
        // Digits beyond the precision are rounded away rather than rejected, so 1 followed by 25
        // decimal places compares equal to 1.0.
        QTest::newRow("many decimals") << "1,0000000000000000000000001" << 1.0;
        QTest::newRow("large exponent") << "3e100/1e100" << 3.0;
        QTest::newRow("blanks") << "  2 +  3 " << 5.0;
        QTest::newRow("zero power of zero") << "0^0" << 1.0;
        QTest::newRow("zero base") << "0^3" << 0.0;
        QTest::newRow("negative base whole exponent") << "(-2)^3" << -8.0;
        QTest::newRow("non-whole exponent") << "4^(0,5)" << 2.0;
        QTest::newRow("negative whole exponent") << "10^(-2)" << 0.01;
        // 2^2147483647 itself overflows (see arithmeticErrors), yet its reciprocal is accepted and
        // yields 0 rather than an overflow error.
        QTest::newRow("reciprocal of an overflow") << "2^(-2147483647)" << 0.0;
        // Both 1e4000 and 1e3999 lie beyond the double range, yet the evaluator does not fail on
        // them and returns their quotient 10.
        QTest::newRow("huge number and back") << "1e4000/1e3999" << 10.0;
        // An underflow below the smallest representable value gives 0, not an error.
        QTest::newRow("tiny number") << "1e-6000" << 0.0;
        QTest::newRow("sin upper case") << "SIN(0)" << 0.0;
        QTest::newRow("cos") << "cos(0)" << 1.0;
        QTest::newRow("tg") << "tg(0)" << 0.0;
        QTest::newRow("ctg") << "ctg(1)" << 1.0 / std::tan(1.0);
        QTest::newRow("abs") << "abs(-3)" << 3.0;
        QTest::newRow("sgn") << "sgn(-3)" << -1.0;
        QTest::newRow("sign") << "sign(0)" << 0.0;
        QTest::newRow("sqrt") << "sqrt(16)" << 4.0;
        QTest::newRow("ln") << "ln(1)" << 0.0;
        QTest::newRow("exp") << "exp(1)" << std::exp(1.0);
        QTest::newRow("arcsin") << "arcsin(1)" << M_PI / 2;
        QTest::newRow("arccos") << "arccos(1)" << 0.0;
        QTest::newRow("arctg") << "arctg(1)" << M_PI / 4;
        QTest::newRow("arcctg") << "arcctg(1)" << M_PI / 4;
        QTest::newRow("sh") << "sh(1)" << std::sinh(1.0);
        QTest::newRow("ch") << "ch(1)" << std::cosh(1.0);
        QTest::newRow("th") << "th(1)" << std::tanh(1.0);
        QTest::newRow("cth") << "cth(1)" << 1.0 / std::tanh(1.0);
        // heaviside and its short name h give 1 at 0 and 0 for a negative argument.
        QTest::newRow("heaviside") << "heaviside(0)" << 1.0;
        QTest::newRow("h negative") << "h(-1)" << 0.0;
        QTest::newRow("function of an expression") << "sqrt(3*3+4*4)" << 5.0;
        QTest::newRow("function power") << "abs(-2)^2" << 4.0;
    }
    // Every row must parse and evaluate without error. QCOMPARE on doubles is a relative fuzzy
    // compare, so a tiny residue such as 1e-17 never matches 0.0. For expected zeros both sides
    // are shifted by 1.0, which turns the check into an absolute tolerance around 0.
    void values() {
        QFETCH(QString, formula);
        QFETCH(double, expected);
        TCalcExpress c;
        c.setFormula(formula);
        QVERIFY2(c.HatAusdruck(), qPrintable(formula));
        const CalcErgebnis r = c.Auswerten();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        if (expected == 0.0)
            QCOMPARE(double(r.wert) + 1.0, 1.0);
        else
            QCOMPARE(double(r.wert), expected);
    }

    // Every row must fail at parse time with CalcFehler::Syntax. After ^, brackets may hold a
    // signed number or a variable but not an expression, hence "2^(1+1)" fails. A sign directly
    // after ^ needs brackets, so "2^-1" fails while "2^(-1)" passes. Blanks are the only white
    // space allowed, the period is no decimal separator, and a bracket may not follow a number or
    // another bracket without an operator.
    void syntaxErrors_data() {
        QTest::addColumn<QString>("formula");
        QTest::newRow("expression as exponent") << "2^(1+1)";
        QTest::newRow("sign after power") << "2^-1";
        QTest::newRow("two numbers") << "2 3";
        QTest::newRow("two numbers two blanks") << "2  3";
        QTest::newRow("bracket not closed") << "(2";
        QTest::newRow("bracket not opened") << "2)";
        QTest::newRow("empty brackets") << "()";
        QTest::newRow("comma without digits") << "2,";
        QTest::newRow("exponent without digits") << "2e";
        QTest::newRow("period is no separator") << "2.5";
        QTest::newRow("number blank bracket") << "2 (3)";
        QTest::newRow("sign blank close") << "(2+ )";
        QTest::newRow("foreign character") << "2=2";
        QTest::newRow("tab") << "2\t+3";
        QTest::newRow("empty") << "";
        QTest::newRow("only blanks") << "  ";
        QTest::newRow("two signs") << "2+-3";
        QTest::newRow("function without bracket") << "sin 2";
        QTest::newRow("bracket after bracket") << "(2)(3)";
        // Characters outside the language stay outside, also those whose lower
        // case is a letter of it.
        QTest::newRow("Kelvin sign") << QStringLiteral("2*\u212A");
        QTest::newRow("capital I with dot") << QStringLiteral("2*\u0130");
        QTest::newRow("fullwidth letter") << QStringLiteral("2*\uFF21");
        QTest::newRow("fullwidth digit") << QStringLiteral("2*\uFF12");
        // 2000 nested brackets are rejected as a syntax error instead of being evaluated, so
        // nesting depth has a limit.
        QTest::newRow("too deep") << QString(2000, QLatin1Char('(')) + "1" + QString(2000, QLatin1Char(')'));
    }
    // A failed parse leaves no tree: HatAusdruck is false, and evaluation reports the syntax error
    // with its fixed English text and the value 0. Setting a valid formula afterwards restores a
    // working tree.
    void syntaxErrors() {
        QFETCH(QString, formula);
        TCalcExpress c;
        c.setFormula(formula);
        QVERIFY(!c.HatAusdruck());
        QCOMPARE(c.ParseFehler(), CalcFehler::Syntax);
        const CalcErgebnis r = c.Auswerten();
        QCOMPARE(r.fehler, CalcFehler::Syntax);
        QCOMPARE(r.text(), QStringLiteral("Error in formula."));
        QCOMPARE(double(r.wert), 0.0);
        // The next good formula gives a tree again.
        c.setFormula(QStringLiteral("1+1"));
        QCOMPARE(double(c.Auswerten().wert), 2.0);
    }

    // Each row names the error kind and the German message that text() returns for it. A zero base
    // with a negative exponent, whole or not, counts as division by zero, and so do ctg(0) and
    // ln(0). 0/0, roots and logarithms of negatives, arcsin outside [-1, 1] and a non-whole power
    // of a negative base are invalid operations.
    void arithmeticErrors_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<CalcFehler>("fehler");
        QTest::addColumn<QString>("text");
        const QString null = QStringLiteral("Gleitkommadivision durch Null");
        const QString ungueltig = QStringLiteral("Ungültige Gleitkommaoperation");
        const QString ueberlauf = QStringLiteral("Gleitkommaüberlauf");
        QTest::newRow("1/0") << "1/0" << CalcFehler::DivisionDurchNull << null;
        QTest::newRow("0^(-1)") << "0^(-1)" << CalcFehler::DivisionDurchNull << null;
        QTest::newRow("0^(-0,5)") << "0^(-0,5)" << CalcFehler::DivisionDurchNull << null;
        QTest::newRow("ctg(0)") << "ctg(0)" << CalcFehler::DivisionDurchNull << null;
        QTest::newRow("ln(0)") << "ln(0)" << CalcFehler::DivisionDurchNull << null;
        QTest::newRow("0/0") << "0/0" << CalcFehler::UngueltigeOperation << ungueltig;
        QTest::newRow("sqrt negative") << "sqrt(-1)" << CalcFehler::UngueltigeOperation << ungueltig;
        QTest::newRow("ln negative") << "ln(-1)" << CalcFehler::UngueltigeOperation << ungueltig;
        QTest::newRow("arcsin beyond 1") << "arcsin(2)" << CalcFehler::UngueltigeOperation << ungueltig;
        QTest::newRow("non-whole power of negative") << "(-8)^(0,5)" << CalcFehler::UngueltigeOperation << ungueltig;
        // A whole exponent at the 32-bit limit and one beyond it ("2^1e12") both end in overflow;
        // arithmeticErrors times these rows.
        QTest::newRow("huge whole power") << "2^2147483647" << CalcFehler::Ueberlauf << ueberlauf;
        QTest::newRow("huge power beyond 32 bits") << "2^1e12" << CalcFehler::Ueberlauf << ueberlauf;
        QTest::newRow("product overflow") << "1e4000*1e4000" << CalcFehler::Ueberlauf << ueberlauf;
        QTest::newRow("number too large") << "1e99999" << CalcFehler::Ueberlauf << ueberlauf;
        QTest::newRow("exp overflow") << "exp(100000)" << CalcFehler::Ueberlauf << ueberlauf;
    }
    // Parsing succeeds for every row; the failure comes only from Auswerten, which must return
    // within one second with the expected kind, message and value 0.
    void arithmeticErrors() {
        QFETCH(QString, formula);
        QFETCH(CalcFehler, fehler);
        QFETCH(QString, text);
        TCalcExpress c;
        c.setFormula(formula);
        QVERIFY(c.HatAusdruck());
        QElapsedTimer uhr;
        uhr.start();
        const CalcErgebnis r = c.Auswerten();
        QVERIFY(uhr.elapsed() < 1000);  // a huge exponent must not loop
        QCOMPARE(r.fehler, fehler);
        QCOMPARE(r.text(), text);
        QCOMPARE(double(r.wert), 0.0);
    }

    // Setting the formula through Qt's property system stores it lower-cased, so function names in
    // capitals still resolve and reading the property back returns the lower-case text.
    void formulaIsLowerCased() {
        TCalcExpress c;
        c.setProperty("Formula", QStringLiteral("SIN(0)+ABS(-1)"));
        QCOMPARE(c.property("Formula").toString(), QStringLiteral("sin(0)+abs(-1)"));
        QCOMPARE(double(c.Auswerten().wert), 1.0);
    }

    // Variable names match regardless of case: "Breite" takes the first argument through "breite",
    // and "h_1" the second through "H_1". With {3, 4}: 3*2+4 = 10; with {1, 1}: 1*2+1 = 3. With
    // {5} the missing second counts 0, giving 5*2+0 = 10, and {3, 2} gives 2^3+2^2 = 12.
    void variables() {
        TCalcExpress c;
        c.setFormula(QStringLiteral("Breite*2+h_1"));
        // Unlisted names count 0.
        QCOMPARE(double(c.Auswerten({3, 4}).wert), 0.0);
        c.setVariables({QStringLiteral("breite"), QStringLiteral("H_1")});
        QCOMPARE(c.Variables().size(), 2);
        QCOMPARE(double(c.Auswerten({3, 4}).wert), 10.0);
        QCOMPARE(double(c.Auswerten({1, 1}).wert), 3.0);
        // Missing arguments count 0.
        QCOMPARE(double(c.Auswerten({5}).wert), 10.0);
        // A variable may be an exponent, bare or in brackets.
        c.setFormula(QStringLiteral("2^breite+2^(h_1)"));
        QCOMPARE(double(c.Auswerten({3, 2}).wert), 12.0);
    }

    // In a double, 2^63+1 rounds back to 2^63 because there are only 53 mantissa bits, so the
    // result would be 0; getting 1 shows the evaluator computes with a wider type before
    // converting.
    void extendedPrecision() {
        // 2^63+1-2^63 needs a 64-bit mantissa.
        TCalcExpress c;
        c.setFormula(QStringLiteral("2^63+1-2^63"));
        QCOMPARE(double(c.Auswerten().wert), 1.0);
    }
};

QTEST_MAIN(TestCalcExpress)
#include "tst_calcexpress.moc"
