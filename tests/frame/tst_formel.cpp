// The formula check: verdicts and values of FormelBerechnen.
#include "frame/calcexpress.h"
#include "frame/formel.h"

#include <QtTest>

namespace {
// These are the five messages that FormelBerechnen writes into its second argument. Every rejected
// formula returns 0.
const QString ok = QStringLiteral("Berechnung OK!");
const QString offen = QStringLiteral("...nicht abgeschlossener Term!");
const QString klammer = QStringLiteral("...offene Klammer!");
const QString falsch = QStringLiteral("...falscher Rechenbefehl!");
const QString text = QStringLiteral("Texte bitte bei Bemerkung eingeben.");
}  // namespace

class TestFormel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a formula, the expected message and the returned value.
    void verdicts_data() {
        QTest::addColumn<QString>("formel");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<double>("wert");
        // A comma is the decimal separator; the period row shows that 2.5 is rejected.
        QTest::newRow("product with comma") << "2,5*4" << ok << 10.0;
        QTest::newRow("quotient") << "10/4" << ok << 2.5;
        QTest::newRow("power") << "2^3" << ok << 8.0;
        QTest::newRow("minus") << "-2" << ok << -2.0;
        QTest::newRow("plus") << "+2" << ok << 2.0;
        QTest::newRow("leading blank") << " 2" << ok << 2.0;
        QTest::newRow("blanks around operator") << "2 + 3" << ok << 5.0;
        QTest::newRow("negative in brackets") << "2*(-3)" << ok << -6.0;
        QTest::newRow("bracket after operator") << "2*(3)" << ok << 6.0;
        // The same formula without blanks, 2*(3), is accepted. A blank between the operator and
        // the opening bracket is what makes it fail.
        QTest::newRow("bracket after blank and operator") << "2 * (3)" << falsch << 0.0;
        QTest::newRow("bracket first") << "(3) * 2" << ok << 6.0;
        QTest::newRow("empty") << "" << offen << 0.0;
        QTest::newRow("single blank") << " " << falsch << 0.0;
        QTest::newRow("comma at end") << "2," << offen << 0.0;
        QTest::newRow("comma first") << ",5" << falsch << 0.0;
        QTest::newRow("two commas") << "2,5,5" << falsch << 0.0;
        QTest::newRow("period") << "2.5" << falsch << 0.0;
        QTest::newRow("numbers across one blank") << "2 5" << falsch << 0.0;
        // A sign is accepted at the start and directly after an opening bracket, as in 2*(-3), but
        // not directly after an operator.
        QTest::newRow("sign after operator") << "2*-3" << falsch << 0.0;
        QTest::newRow("two signs") << "2++3" << falsch << 0.0;
        QTest::newRow("open bracket") << "(2+3" << klammer << 0.0;
        QTest::newRow("surplus close") << "2+3)" << klammer << 0.0;
        QTest::newRow("close after sign") << "2+)" << klammer << 0.0;
        QTest::newRow("bracket after bracket") << "(2)(3)" << klammer << 0.0;
        QTest::newRow("empty brackets") << "()" << offen << 0.0;
        QTest::newRow("letter") << "2x3" << text << 0.0;
        QTest::newRow("period before letter") << "2.x" << falsch << 0.0;
        // Even with a bracket left open, the letter decides the message.
        QTest::newRow("letter outranks bracket") << "(2x" << text << 0.0;
        QTest::newRow("umlaut") << "2*ä" << text << 0.0;
        QTest::newRow("paragraph sign") << "2\u00A73" << falsch << 0.0;
        QTest::newRow("operator at end") << "2*" << offen << 0.0;
        QTest::newRow("decimal and brackets") << "(1,5+0,5)^2" << ok << 4.0;
        // Accepted by the check, unreadable for the evaluator.
        QTest::newRow("numbers across two blanks") << "2  3" << falsch << 0.0;
        QTest::newRow("number blank bracket") << "2 (3)" << falsch << 0.0;
        QTest::newRow("sign blank close") << "(2+ )" << falsch << 0.0;
        QTest::newRow("other character") << "2=3" << falsch << 0.0;
        QTest::newRow("two blanks") << "  " << falsch << 0.0;
        QTest::newRow("sign after power") << "2^-1" << falsch << 0.0;
        // Accepted and readable, but not computable: 0 and no success.
        QTest::newRow("division by zero") << "1/0" << falsch << 0.0;
        QTest::newRow("zero to a negative power") << "0^(-1)" << falsch << 0.0;
        // The exponent is a valid integer, but the result cannot be computed, so the row gets the
        // same rejection and 0.
        QTest::newRow("huge power") << "2^2147483647" << falsch << 0.0;
        QTest::newRow("beyond double") << "10^400" << falsch << 0.0;
        QTest::newRow("non-whole power of negative") << "(-8)^(0,5)" << falsch << 0.0;
    }
    // The message is preset so that every row, including the accepted ones, proves that
    // FormelBerechnen overwrites it on every path.
    void verdicts() {
        QFETCH(QString, formel);
        QFETCH(QString, meldung);
        QFETCH(double, wert);
        QString m = QStringLiteral("unchanged");
        const double w = FormelBerechnen(formel, m);
        QCOMPARE(m, meldung);
        QCOMPARE(w, wert);
    }

    void evaluatesThroughTheSharedInstance() {
        QString m;
        FormelBerechnen(QStringLiteral("2+2"), m);
        // FormelBerechnen hands its formula to the instance returned by CalcExpress1(), which
        // keeps it afterwards.
        QCOMPARE(CalcExpress1().Formula(), QStringLiteral("2+2"));
        QCOMPARE(CalcExpress1().objectName(), QStringLiteral("CalcExpress1"));

        // An instance the main window owns takes over while it lives.
        {
            TCalcExpress eigener;
            // While eigener lives, the accessor returns it. Once eigener leaves the scope, the
            // accessor again yields an instance named CalcExpress1, and evaluation still works.
            SetCalcExpress1(&eigener);
            QCOMPARE(FormelBerechnen(QStringLiteral("3*3"), m), 9.0);
            QCOMPARE(eigener.Formula(), QStringLiteral("3*3"));
            QCOMPARE(&CalcExpress1(), &eigener);
        }
        QVERIFY(CalcExpress1().objectName() == QStringLiteral("CalcExpress1"));
        QCOMPARE(FormelBerechnen(QStringLiteral("4*4"), m), 16.0);
    }
};

QTEST_MAIN(TestFormel)
#include "tst_formel.moc"
