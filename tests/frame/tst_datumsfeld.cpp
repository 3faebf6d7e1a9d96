// The date field between two text fields, as a window has it: typed as a
// person types it, with real keys and their pauses.
#include "frame/datumsfeld.h"
#include "tastatur.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TestDatumsfeld : public QObject {
    Q_OBJECT

    struct Fenster {
        QWidget w;
        QLineEdit* vor = new QLineEdit(&w);
        TDatumsfeld* datum = new TDatumsfeld(&w);
        QLineEdit* nach = new QLineEdit(&w);
        Fenster() {
            auto* l = new QVBoxLayout(&w);
            l->addWidget(vor);
            l->addWidget(datum);
            l->addWidget(nach);
            datum->setDate(QDate(2026, 12, 13));
            w.show();
            QApplication::setActiveWindow(&w);
            (void)QTest::qWaitForWindowActive(&w);
        }
    };

private Q_SLOTS:
    // Whatever was typed, Tab goes on to the next field and Shift+Tab back
    // to the one before; the text typed after Tab lands in that field.
    void tabVerlaesstDasFeld_data() {
        QTest::addColumn<QString>("getippt");
        QTest::addColumn<QDate>("datum");
        QTest::newRow("mit Punkten") << QStringLiteral("03.04.2024") << QDate(2024, 4, 3);
        QTest::newRow("ohne Punkte") << QStringLiteral("03042024") << QDate(2024, 4, 3);
        QTest::newRow("nichts getippt") << QString() << QDate(2026, 12, 13);
        QTest::newRow("nur der Tag") << QStringLiteral("29") << QDate(2026, 12, 29);
    }
    void tabVerlaesstDasFeld() {
        QFETCH(QString, getippt);
        QFETCH(QDate, datum);
        Fenster f;
        f.vor->setFocus();
        QTest::keyClick(f.vor, Qt::Key_Tab, Qt::NoModifier, 50);
        QTRY_VERIFY(f.datum->hasFocus());
        if (!getippt.isEmpty()) QTest::keyClicks(f.datum, getippt, Qt::NoModifier, 30);
        QTest::keyClick(f.datum, Qt::Key_Tab, Qt::NoModifier, 50);
        QTRY_VERIFY(f.nach->hasFocus());
        tastatur::tippen(QStringLiteral("Müller"));
        QCOMPARE(f.nach->text(), QStringLiteral("Müller"));
        QCOMPARE(f.datum->date(), datum);
        QTest::keyClick(f.nach, Qt::Key_Backtab, Qt::ShiftModifier, 50);
        QTRY_VERIFY(f.datum->hasFocus());
        QTest::keyClick(f.datum, Qt::Key_Backtab, Qt::ShiftModifier, 50);
        QTRY_VERIFY(f.vor->hasFocus());
        QCOMPARE(f.datum->date(), datum);
    }
};

QTEST_MAIN(TestDatumsfeld)
#include "tst_datumsfeld.moc"
