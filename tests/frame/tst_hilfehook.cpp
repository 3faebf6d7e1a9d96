// The help hook: F1 opens the context of the window it is pressed in, and a
// help file that cannot be opened is reported with its path.
#include "frame/hilfehook.h"
#include "platform/help/help.h"
#include "scripteddialogs.h"

#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

namespace {
// These hold every context the opener received, in order, and the result the opener reports.
QList<int> g_geoeffnet;
bool g_gelingt = true;
// Installed through help::setOpener, it records the requested context and returns g_gelingt as the
// opening's success.
bool oeffner(const QString&, int kontext) {
    g_geoeffnet << kontext;
    return g_gelingt;
}
}  // namespace

class TestHilfeHook : public QObject {
    Q_OBJECT
private slots:
    // Each row sets whether the help file exists and whether opening it succeeds. The expected
    // message is followed by the help file's path.
    void f1_data() {
        QTest::addColumn<bool>("dateiDa");
        QTest::addColumn<bool>("gelingt");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("geöffnet") << true << true << QString();
        QTest::newRow("kein Programm") << true << false << QStringLiteral("Die Hilfedatei kann nicht geöffnet werden:\r");
        QTest::newRow("keine Datei") << false << true << QStringLiteral("Hilfedatei nicht gefunden !\r");
    }
    void f1() {
        QFETCH(bool, dateiDa);
        QFETCH(bool, gelingt);
        QFETCH(QString, meldung);
        ScriptedDialogs dialoge;
        g_geoeffnet.clear();
        g_gelingt = gelingt;
        help::setOpener(&oeffner);
        // The guard restores the default opener even when a check fails midway.
        const auto zurueck = qScopeGuard([] { help::setOpener(nullptr); });
        QFile chm(help::helpFile());
        if (dateiDa) {
            QVERIFY(chm.open(QIODevice::WriteOnly));
            chm.close();
        }
        // The file is removed afterwards, so the missing-file row really finds no file.
        const auto weg = qScopeGuard([&] { chm.remove(); });
        QWidget haupt;
        THilfeHook::kontextSetzen(&haupt, 1000);
        THilfeHook hook(&haupt);
        // This discards any messages from setting up the hook, so only the F1 presses are counted.
        dialoge.clear();
        QWidget dialog(&haupt, Qt::Dialog);
        THilfeHook::kontextSetzen(&dialog, 2000);
        auto* edit = new QLineEdit(&dialog);
        auto* ohne = new QWidget(&haupt, Qt::Dialog);  // no context of its own: the main window's
        QTest::keyClick(edit, Qt::Key_F1);
        QTest::keyClick(ohne, Qt::Key_F1);
        // F1 in the edit uses its dialog's context 2000, and F1 in the dialog without a context
        // uses the main window's 1000, in that order. Without the file, the opener is never
        // called.
        QCOMPARE(g_geoeffnet, dateiDa ? (QList<int>{2000, 1000}) : QList<int>{});
        if (meldung.isEmpty()) {
            QVERIFY(dialoge.texts().isEmpty());
        } else {
            // Each of the two presses reports once; only the first message is compared in full.
            QCOMPARE(dialoge.texts().size(), 2);
            QCOMPARE(dialoge.texts().first(), meldung + help::helpFile());
        }
    }
};

QTEST_MAIN(TestHilfeHook)
#include "tst_hilfehook.moc"
