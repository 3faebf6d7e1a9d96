// The right-triangle calculator: every input combination, zeros, a leg longer
// than the hypotenuse, the display, and the values handed to a formula.
#include "measurement/dreieckform.h"
#include "scripteddialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The inputs a, b, c and α.
QList<QLineEdit*> eingaben(TDreieckForm& f) { return {f.Edit_a, f.Edit_b, f.Edit_c, f.Edit_Winkel}; }

// The form cleared and the inputs set as typed.
void eingeben(TDreieckForm& f, const QStringList& eingabe) {
    f.LoeschenClick();
    const QList<QLineEdit*> ein = eingaben(f);
    for (int i = 0; i < ein.size(); ++i) ein.at(i)->setText(eingabe.at(i));
}

}  // namespace

class TestDreieck : public QObject {
    Q_OBJECT
private slots:
    // Inputs a, b, c, α as typed; expected texts of a, b, c, α, sin, cos, tan,
    // cot, perimeter, area ("-" = the field keeps "0,000").
    void berechnen_data() {
        QTest::addColumn<QStringList>("eingabe");
        QTest::addColumn<QStringList>("erwartet");
        // The triangle 3, 4, 5 and the one of 30° on the hypotenuse 10.
        const QStringList dreiVierFuenf{"3,000", "4,000", "5,000", "36,870", "0,600",
                                        "0,800", "0,750", "1,333", "12,000", "6,000"};
        const QStringList dreissigGrad{"5,000", "8,660", "10,000", "30,000", "0,500",
                                       "0,866", "0,577", "1,732", "23,660", "21,651"};
        QTest::newRow("a und b") << QStringList{"3", "4", "", ""} << dreiVierFuenf;
        QTest::newRow("a und c") << QStringList{"3", "", "5", ""} << dreiVierFuenf;
        QTest::newRow("b und c") << QStringList{"", "4", "5", ""} << dreiVierFuenf;
        // With the exact π: a is 5,000 (3,142 would give 5,001).
        QTest::newRow("c und Winkel") << QStringList{"", "", "10", "30"} << dreissigGrad;
        QTest::newRow("b und Winkel") << QStringList{"", "8,660254", "", "30"} << dreissigGrad;
        QTest::newRow("a und Winkel") << QStringList{"5", "", "", "30"} << dreissigGrad;
        QTest::newRow("alles 0") << QStringList{"0", "0,000", "", "0"}
                                 << QStringList{"0,000", "0,000", "0,000", "0,000", "-", "-", "-", "-", "0,000", "0,000"};
        QTest::newRow("nur ein Wert") << QStringList{"3", "", "", ""}
                                      << QStringList{"3,000", "0,000", "0,000", "0,000", "-", "-", "-", "-", "3,000",
                                                     "0,000"};
        // Three sides: every branch takes its two inputs as typed; the branch
        // of b and c comes last and sets a from them, a right triangle.
        QTest::newRow("drei Seiten") << QStringList{"2", "4", "5", ""} << dreiVierFuenf;
        // a, c and the angle: the branch of a and the angle comes last; c is
        // its own (8), not the typed 10.
        QTest::newRow("a, c und Winkel") << QStringList{"4", "", "10", "30"}
                                         << QStringList{"4,000", "6,928", "8,000", "30,000", "0,500", "0,866", "0,577",
                                                        "1,732", "18,928", "13,856"};
        // A leg as long as the hypotenuse: the other leg is 0, the search ends.
        QTest::newRow("a gleich c") << QStringList{"5", "", "5", ""}
                                    << QStringList{"5,000", "0,000", "5,000", "89,978", "1,000", "0,000", "-", "0,000",
                                                   "10,000", "0,000"};
        QTest::newRow("große Werte ohne Exponent")
            << QStringList{"1234,5678", "2000000", "", ""}
            << QStringList{"1234,568", "2000000,000", "2000000,381", "0,035", "0,001", "1,000", "0,001", "1620,000",
                           "4001234,949", "1234567800,000"};
    }
    void berechnen() {
        QFETCH(QStringList, eingabe);
        QFETCH(QStringList, erwartet);
        ScriptedDialogs dialoge;
        TDreieckForm f;
        eingeben(f, eingabe);
        QElapsedTimer uhr;
        uhr.start();
        f.ButtonBerechnen->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        const QList<QLineEdit*> aus{f.Edit_a, f.Edit_b,   f.Edit_c,   f.Edit_Winkel,  f.Edit_sin,
                                    f.Edit_cos, f.Edit_tan, f.Edit_cot, f.Edit_umfang, f.Edit_flaeche};
        for (int i = 0; i < aus.size(); ++i)
            QCOMPARE(aus.at(i)->text(), erwartet.at(i) == "-" ? QStringLiteral("0,000") : erwartet.at(i));
    }

    void abgelehnt_data() {
        QTest::addColumn<QStringList>("eingabe");
        QTest::addColumn<QString>("meldung");
        const QString kathete =
            QStringLiteral("Eine Kathete (a oder b) muss kürzer als die Hypotenuse (c) sein oder gleich lang.");
        QTest::newRow("a länger als c") << QStringList{"6", "", "5", ""} << kathete;
        QTest::newRow("b länger als c") << QStringList{"", "6", "5", ""} << kathete;
        QTest::newRow("negative Hypotenuse") << QStringList{"3", "", "-5", ""} << kathete;
        QTest::newRow("kein Wert") << QStringList{"3", "vier", "", ""} << "'vier' ist kein gültiger Gleitkommawert.";
    }
    void abgelehnt() {
        QFETCH(QStringList, eingabe);
        QFETCH(QString, meldung);
        ScriptedDialogs dialoge;
        TDreieckForm f;
        eingeben(f, eingabe);
        f.ButtonBerechnen->click();
        QCOMPARE(dialoge.texts(), QStringList{meldung});
        const QList<QLineEdit*> ein = eingaben(f);
        for (int i = 0; i < 4; ++i) QCOMPARE(ein.at(i)->text(), eingabe.at(i));  // fields keep what they showed
        QCOMPARE(f.Edit_umfang->text(), QStringLiteral("0,000"));
    }

    void werteAnsZiel() {
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        TDreieckForm f;
        QStringList ziel0, ziel2;
        f.setZiel(0, [&](const QString& w) { ziel0 << w; });
        f.setZiel(2, [&](const QString& w) { ziel2 << w; });
        f.show();
        QVERIFY(f.SpeedButtonC->isVisible());
        f.Edit_a->setText("3");
        f.Edit_b->setText("4");
        f.ButtonBerechnen->click();
        f.SpeedButtonC->click();
        f.ZielFeld = 2;
        f.SpeedButtonSIN->click();
        f.ZielFeld = 1;  // not registered: nothing happens
        f.SpeedButtonFlaeche->click();
        QCOMPARE(ziel0, QStringList{"5,000"});
        QCOMPARE(ziel2, QStringList{"0,600"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        f.ButtonBeenden->click();
        f.show();
        for (QLineEdit* e : f.findChildren<QLineEdit*>()) QCOMPARE(e->text(), QStringLiteral("0,000"));
    }

    // Every way of closing resets the fields, so the editor's calculator,
    // which is shown again and again, starts empty.
    void schliessenSetztZurueck_data() {
        QTest::addColumn<int>("weg");
        QTest::newRow("B&eenden") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("Schließfeld") << 2;
    }
    void schliessenSetztZurueck() {
        QFETCH(int, weg);
        TDreieckForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.Edit_a->setText("3");
        f.Edit_b->setText("4");
        f.ButtonBerechnen->click();
        QCOMPARE(f.Edit_c->text(), QStringLiteral("5,000"));
        f.Edit_a->setFocus();
        if (weg == 0) f.ButtonBeenden->click();
        else if (weg == 1) QTest::keyClick(f.Edit_a, Qt::Key_Escape);
        else f.close();
        QVERIFY(!f.isVisible());
        f.show();
        for (QLineEdit* e : f.findChildren<QLineEdit*>()) QCOMPARE(e->text(), QStringLiteral("0,000"));
    }

    void alleinstehendOhneWertKnoepfe() {
        TDreieckForm f;
        f.Tag = 1;
        f.show();
        for (QToolButton* b : f.findChildren<QToolButton*>()) QVERIFY(!b->isVisible());
        QCOMPARE(f.windowTitle(), QStringLiteral("rechtwinkliges Dreieck"));
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) {
            f.Tag = 0;
            f.hide();
            f.show();
            f.Edit_c->setText("10");
            f.Edit_Winkel->setText("30");
            f.ButtonBerechnen->click();
            f.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/dreieck.png");
        }
    }
};

QTEST_MAIN(TestDreieck)
#include "tst_dreieck.moc"
