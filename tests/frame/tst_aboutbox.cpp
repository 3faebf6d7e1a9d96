// The "Info" window: version texts and the hidden credits.
#include "core/inidaten.h"
#include "frame/aboutbox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestAboutBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The second pass checks that a new box starts with the credits hidden again, whatever the
    // first box was left showing.
    void showsVersionAndTogglesCredits() {
        // IniDaten must be filled before the box reads its version texts.
        IniVorbelegen();
        for (int opening = 0; opening < 2; ++opening) {
            TAboutBox box;
            box.show();
            QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
            QCOMPARE(box.findChild<QLabel*>(QStringLiteral("StaticText1"))->text(), QStringLiteral("Version 2"));
            QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Label9"))->text(), IniDaten.Version);
            QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Label8"))->text(), IniDaten.VersionDatum);
            auto* heading = box.findChild<QLabel*>(QStringLiteral("Label7"));
            QVERIFY(heading->isHidden());
            auto* hidden = box.findChild<QPushButton*>(QStringLiteral("SpeedButton3"));
            // SpeedButton3 switches the credits: the first click shows the heading and Label15,
            // the second hides them again.
            hidden->click();
            QVERIFY(!heading->isHidden());
            QVERIFY(!box.findChild<QLabel*>(QStringLiteral("Label15"))->isHidden());
            hidden->click();
            QVERIFY(heading->isHidden());
            // SpeedButton2 closes the box.
            box.findChild<QPushButton*>(QStringLiteral("SpeedButton2"))->click();
            QVERIFY(!box.isVisible());
        }
    }

    // With the credits shown, every text has its full height and width inside
    // the client area of 428 x 314.
    void nothingClipped() {
        IniVorbelegen();
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The client area is fixed at 428 x 314.
        QCOMPARE(box.size(), QSize(428, 314));
        box.findChild<QPushButton*>(QStringLiteral("SpeedButton3"))->click();
        QApplication::processEvents();
        const QList<QWidget*> teile = box.findChildren<QWidget*>();
        for (QWidget* w : teile) {
            auto* l = qobject_cast<QLabel*>(w);
            auto* b = qobject_cast<QPushButton*>(w);
            // Only visible labels and buttons are checked, and buttons without text are skipped.
            if ((!l && !b) || !w->isVisible() || (b && b->text().isEmpty())) continue;
            const QRect r = w->geometry();
            QVERIFY2(box.rect().contains(r), qPrintable(w->objectName()));
            // Height is checked against sizeHint and width only against minimumSizeHint.
            QVERIFY2(r.height() >= w->sizeHint().height() && r.width() >= w->minimumSizeHint().width(),
                     qPrintable(w->objectName() + QStringLiteral(" %1x%2").arg(r.width()).arg(r.height())));
        }
        // A screenshot is saved only when AUFMASS_SCREENSHOTS names a folder.
        if (const QString ordner = qEnvironmentVariable("AUFMASS_SCREENSHOTS"); !ordner.isEmpty())
            box.grab().save(ordner + QStringLiteral("/info.png"));
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
