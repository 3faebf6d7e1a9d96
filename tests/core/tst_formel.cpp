// The formula check: verdicts and values of FormelBerechnen.
#include "core/calcexpress.h"
#include "core/formel.h"

#include <QtTest>

namespace {
// The verdict texts FormelBerechnen writes into its message argument; only ok marks success.
const QString ok = QStringLiteral("Berechnung OK!");
const QString offen = QStringLiteral("...nicht abgeschlossener Term!");
const QString klammer = QStringLiteral("...offene Klammer!");
const QString falsch = QStringLiteral("...falscher Rechenbefehl!");
const QString text = QStringLiteral("Texte bitte bei Bemerkung eingeben.");
}  // namespace

class TestFormel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data() {
        QTest::addColumn<QString>("formel");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<double>("wert");
        // A comma is the decimal separator; a period is refused further down.
        QTest::newRow("product with comma") << "2,5*4" << ok << 10.0;
        QTest::newRow("quotient") << "10/4" << ok << 2.5;
        QTest::newRow("power") << "2^3" << ok << 8.0;
        QTest::newRow("minus") << "-2" << ok << -2.0;
        QTest::newRow("plus") << "+2" << ok << 2.0;
        QTest::newRow("leading blank") << " 2" << ok << 2.0;
        QTest::newRow("blanks around operator") << "2 + 3" << ok << 5.0;
        QTest::newRow("negative in brackets") << "2*(-3)" << ok << -6.0;
        QTest::newRow("bracket after operator") << "2*(3)" << ok << 6.0;
        // A bracket is accepted only directly after an operator: "2*(3)" passes, but "2 * (3)",
        // with a blank before the bracket, is refused.
        QTest::newRow("bracket after blank and operator") << "2 * (3)" << falsch << 0.0;
        QTest::newRow("bracket first") << "(3) * 2" << ok << 6.0;
        // An empty formula counts as an unfinished term, while a single blank is a wrong command.
        QTest::newRow("empty") << "" << offen << 0.0;
        QTest::newRow("single blank") << " " << falsch << 0.0;
        QTest::newRow("comma at end") << "2," << offen << 0.0;
        QTest::newRow("comma first") << ",5" << falsch << 0.0;
        QTest::newRow("two commas") << "2,5,5" << falsch << 0.0;
        QTest::newRow("period") << "2.5" << falsch << 0.0;
        QTest::newRow("numbers across one blank") << "2 5" << falsch << 0.0;
        QTest::newRow("sign after operator") << "2*-3" << falsch << 0.0;
        QTest::newRow("two signs") << "2++3" << falsch << 0.0;
        QTest::newRow("open bracket") << "(2+3" << klammer << 0.0;
        QTest::newRow("surplus close") << "2+3)" << klammer << 0.0;
        QTest::newRow("close after sign") << "2+)" << klammer << 0.0;
        QTest::newRow("bracket after bracket") << "(2)(3)" << klammer << 0.0;
        QTest::newRow("empty brackets") << "()" << offen << 0.0;
        // Letters and umlauts get the text verdict; in "(2x" the letter wins over the open
        // bracket.
        QTest::newRow("letter") << "2x3" << text << 0.0;
        QTest::newRow("period before letter") << "2.x" << falsch << 0.0;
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
        QTest::newRow("huge power") << "2^2147483647" << falsch << 0.0;
        QTest::newRow("beyond double") << "10^400" << falsch << 0.0;
        QTest::newRow("non-whole power of negative") << "(-8)^(0,5)" << falsch << 0.0;
    }
    void verdicts() {
        QFETCH(QString, formel);
        QFETCH(QString, meldung);
        QFETCH(double, wert);
        // m starts as a text no verdict uses, so every row proves that FormelBerechnen overwrites
        // it, even for the empty formula.
        QString m = QStringLiteral("unchanged");
        const double w = FormelBerechnen(formel, m);
        QCOMPARE(m, meldung);
        QCOMPARE(w, wert);
    }

    // Every character of the Basic Multilingual Plane in the place of X: the
    // check and the evaluator read characters alike, so the formula is
    // accepted exactly when X is a digit d, and then has the value a*d + b;
    // anything else is refused with the value 0 (a name never slips through
    // as an unknown name worth 0).
    void jedesZeichen_data() {
        QTest::addColumn<QString>("vorlage");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("(2*X)") << "(2*X)" << 2.0 << 0.0;
        QTest::newRow("(2*X )") << "(2*X )" << 2.0 << 0.0;
        QTest::newRow("1+X ") << "1+X " << 1.0 << 1.0;
    }
    void jedesZeichen() {
        QFETCH(QString, vorlage);
        QFETCH(double, a);
        QFETCH(double, b);
        const qsizetype stelle = vorlage.indexOf(QLatin1Char('X'));
        QString formel = vorlage;
        // u is char32_t because a 16-bit counter would always satisfy u <= 0xFFFF and the loop
        // would never end; lone surrogate halves are among the characters tried.
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            formel[stelle] = QChar(char16_t(u));
            QString meldung;
            const double wert = FormelBerechnen(formel, meldung);
            const bool ziffer = u >= U'0' && u <= U'9';
            const QString fall = QStringLiteral("U+%1: %2, %3").arg(quint32(u), 4, 16, QLatin1Char('0')).arg(meldung).arg(wert);
            if (ziffer) {
                // For example, "1+X " with X = '7' must give 1*7 + 1 = 8.
                QVERIFY2(meldung == ok && wert == a * double(u - U'0') + b, qPrintable(fall));
            } else {
                // Any other character, blank included, must leave a message other than ok and a
                // value of exactly 0.
                QVERIFY2(meldung != ok && wert == 0.0, qPrintable(fall));
            }
        }
    }

    // Without a registered instance, evaluation uses the default object named CalcExpress1, which
    // keeps the last formula.
    void evaluatesThroughTheSharedInstance() {
        QString m;
        FormelBerechnen(QStringLiteral("2+2"), m);
        QCOMPARE(CalcExpress1().Formula(), QStringLiteral("2+2"));
        QCOMPARE(CalcExpress1().objectName(), QStringLiteral("CalcExpress1"));

        // An instance the main window owns takes over while it lives.
        {
            TCalcExpress eigener;
            // Registers an instance on the stack; from then on FormelBerechnen evaluates with it.
            SetCalcExpress1(&eigener);
            QCOMPARE(FormelBerechnen(QStringLiteral("3*3"), m), 9.0);
            QCOMPARE(eigener.Formula(), QStringLiteral("3*3"));
            QCOMPARE(&CalcExpress1(), &eigener);
        }
        // Once eigener is destroyed at the end of the block, the accessor must again yield the
        // default instance, and evaluation must keep working.
        QVERIFY(CalcExpress1().objectName() == QStringLiteral("CalcExpress1"));
        QCOMPARE(FormelBerechnen(QStringLiteral("4*4"), m), 16.0);
    }
};

QTEST_MAIN(TestFormel)
#include "tst_formel.moc"
