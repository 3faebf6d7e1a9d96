// The "Info" window: version texts and the hidden credits.
#include "frame/aboutbox.h"
#include "frame/inidaten.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestAboutBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsVersionAndTogglesCredits() {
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
            hidden->click();
            QVERIFY(!heading->isHidden());
            QVERIFY(!box.findChild<QLabel*>(QStringLiteral("Label15"))->isHidden());
            hidden->click();
            QVERIFY(heading->isHidden());
            box.findChild<QPushButton*>(QStringLiteral("SpeedButton2"))->click();
            QVERIFY(!box.isVisible());
        }
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
