// Windows that the program places itself lie wholly within the screen's
// available area: the copy buffer at the right edge, the date picker beside
// its button, the line editor and its zoom window in a stored size larger
// than the screen. The screen is a 1600 x 900 one with window frames.
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "testbildschirm.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include "core/inidaten.h"
#include "measurement/berechnungform.h"
#include "measurement/berechnungzeileform.h"
#include "measurement/kalenderform.h"
#include "measurement/kopieberechnung.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

class TestFensterlage : public QObject {
    Q_OBJECT

public:
    // A screen of 1600 x 900 pixels whose windows have frames, as on a desktop.
    static void initMain() { testbildschirm::einrichten(1600, 900); }

private:
    // The window's outer frame within the available area of its screen.
    static QString pruefen(QWidget* w) {
        if (!QTest::qWaitForWindowExposed(w)) return QStringLiteral("not shown");
        QTest::qWait(20);
        const QRect bereich = w->screen()->availableGeometry();
        const QRect rahmen = w->frameGeometry();
        if (bereich.contains(rahmen)) return QString();
        return QStringLiteral("frame %1,%2 %3x%4 outside %5,%6 %7x%8")
            .arg(rahmen.x())
            .arg(rahmen.y())
            .arg(rahmen.width())
            .arg(rahmen.height())
            .arg(bereich.x())
            .arg(bereich.y())
            .arg(bereich.width())
            .arg(bereich.height());
    }

private Q_SLOTS:
    void initTestCase() {
        const QScreen* s = QGuiApplication::primaryScreen();
        QVERIFY(s);
        QCOMPARE(s->availableGeometry(), QRect(0, 0, 1600, 900));
    }
    void init() { IniVorbelegen(); }

    // "Aufmaßzeilen kopieren" opens 300 pixels left of the screen's right
    // edge, but never past it, also when moved away and shown again.
    void kopiepuffer() {
        TKopieBerechnung k(nullptr, nullptr);
        k.Zeigen();
        QVERIFY2(pruefen(&k).isEmpty(), qPrintable(pruefen(&k)));
        QCOMPARE(k.frameGeometry().right(), 1599);
        // The caption of "B&eenden" on the screen.
        const QRect knopf(k.BitBtnBeenden->mapToGlobal(QPoint(0, 0)), k.BitBtnBeenden->size());
        QVERIFY(QRect(0, 0, 1600, 900).contains(knopf));
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER"))
            k.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/kopiepuffer.png");
        k.close();
        k.move(1500, 850);
        k.Zeigen();
        QVERIFY2(pruefen(&k).isEmpty(), qPrintable(pruefen(&k)));
    }

    // The date picker beside the calendar button, pushed back on the screen
    // where the button lies near an edge.
    void kalender_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QPoint>("ursprung");
        QTest::addColumn<QPoint>("erwartet");  // (-1, -1): only inside
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::addRow("beside the button %s", qPrintable(e)) << e << QPoint(300, 200) << QPoint(300, 200);
            QTest::addRow("bottom right corner %s", qPrintable(e)) << e << QPoint(1590, 890) << QPoint(-1, -1);
            QTest::addRow("left above the screen %s", qPrintable(e)) << e << QPoint(-120, -40) << QPoint(0, 0);
        }
    }
    void kalender() {
        TESTDB_FRESH(s);
        QFETCH(QPoint, ursprung);
        QFETCH(QPoint, erwartet);
        zeilenfixture::Projekt p = zeilenfixture::aufbauen(s);
        ScriptedDialogs dialoge;
        TKalenderForm k(nullptr, p.dm.get());
        k.Ursprung = ursprung;
        k.show();
        QVERIFY2(pruefen(&k).isEmpty(), qPrintable(pruefen(&k)));
        if (erwartet != QPoint(-1, -1)) QCOMPARE(k.frameGeometry().topLeft(), erwartet);
        k.close();
    }

    // The line editor and its zoom window in a stored size larger than the
    // screen: shrunk to the available area, not centred past its edges.
    void gespeicherteGroesse_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("fenster");
        QTest::addColumn<QSize>("groesse");
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::addRow("line editor larger %s", qPrintable(e)) << e << "BerechnungForm" << QSize(2400, 1300);
            QTest::addRow("line editor fits %s", qPrintable(e)) << e << "BerechnungForm" << QSize(1000, 700);
            QTest::addRow("zoom window larger %s", qPrintable(e)) << e << "BerechnungZeileForm" << QSize(1900, 1000);
        }
    }
    void gespeicherteGroesse() {
        TESTDB_FRESH(s);
        QFETCH(QString, fenster);
        QFETCH(QSize, groesse);
        zeilenfixture::Projekt p = zeilenfixture::aufbauen(s);
        TDatenModul& dm = *p.dm;
        ScriptedDialogs dialoge;
        IniDaten.AnsichtRavezuz = false;
        IniDaten.AnsichtBerechZeile = false;
        IniDaten.FensterRavezuzBreite = fenster == "BerechnungForm" ? groesse.width() : 1000;
        IniDaten.FensterRavezuzHoehe = fenster == "BerechnungForm" ? groesse.height() : 700;
        IniDaten.FensterBerechBreite = groesse.width();
        IniDaten.FensterBerechHoehe = groesse.height();
        TKopieBerechnung kopie(nullptr, &dm);
        TBerechnungForm f(nullptr, &dm);
        f.Kopie = &kopie;
        f.Zeigen();
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {p.posA}));
        QWidget* w = &f;
        if (fenster == "BerechnungZeileForm") {
            f.ZoomClick();
            w = f.Zoom();
            QVERIFY(w);
        }
        QVERIFY2(pruefen(w).isEmpty(), qPrintable(pruefen(w)));
        if (groesse.width() <= 1600 && groesse.height() <= 900) {
            QCOMPARE(w->size(), groesse);  // a size that fits is kept, centred
            QCOMPARE(w->frameGeometry().center(), QRect(0, 0, 1600, 900).center());
        }
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        f.close();
    }
};

QTEST_MAIN(TestFensterlage)

#include "tst_fensterlage.moc"
