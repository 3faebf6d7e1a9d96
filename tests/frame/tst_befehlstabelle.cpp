// The command table: a command is usable only when its own rule allows it and
// the window it opens is connected; handlers' errors become messages.
#include "frame/befehlstabelle.h"
#include "platform/data/dberror.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QtTest>

class TestBefehlsTabelle : public QObject {
    Q_OBJECT
private slots:
    void freigabe_data() {
        QTest::addColumn<QString>("fenster");
        QTest::addColumn<bool>("verbinden");
        QTest::addColumn<bool>("regel");
        QTest::addColumn<bool>("frei");
        // Without a window, the command's own rule alone decides.
        QTest::newRow("ohne Fenster") << QString() << false << true << true;
        QTest::newRow("ohne Fenster, Regel aus") << QString() << false << false << false;
        // When the needed window is not connected, the command stays disabled even though its rule
        // allows it.
        QTest::newRow("Fenster fehlt") << "BlattForm" << false << true << false;
        QTest::newRow("Fenster verbunden") << "BlattForm" << true << true << true;
        QTest::newRow("verbunden, Regel aus") << "BlattForm" << true << false << false;
    }
    void freigabe() {
        QFETCH(QString, fenster);
        QFETCH(bool, verbinden);
        QFETCH(bool, regel);
        QFETCH(bool, frei);
        QObject besitzer;
        TBefehlsTabelle t(&besitzer);
        int geoeffnet = 0;
        // The arguments are name, menu text, hint (empty), needed window and handler. The handler
        // opens BlattForm through the table, which calls that window's connected function.
        QAction* a = t.aktion(QStringLiteral("Befehl"), QStringLiteral("&Befehl"), {}, fenster,
                              [&] { t.oeffnen(QStringLiteral("BlattForm")); });
        // With an empty hint, the tooltip is the name.
        QCOMPARE(a->toolTip(), QStringLiteral("Befehl"));
        t.freigeben(QStringLiteral("Befehl"), regel);
        if (verbinden) QVERIFY(t.fensterVerbinden(QStringLiteral("BlattForm"), [&] { ++geoeffnet; }));
        QCOMPARE(a->isEnabled(), frei);
        a->trigger();
        // The connected function runs only when the action is enabled and the window is connected;
        // triggering a disabled QAction does nothing.
        QCOMPARE(geoeffnet, frei && verbinden ? 1 : 0);
        // Disconnecting disables what needs the window again.
        t.fensterVerbinden(QStringLiteral("BlattForm"), {});
        // After the window is disconnected, only a command that needs no window keeps the state
        // its rule gives it.
        QCOMPARE(a->isEnabled(), regel && fenster.isEmpty());
        // Connecting an unknown window returns false.
        QVERIFY(!t.fensterVerbinden(QStringLiteral("Unbekannt"), [] {}));
    }

    void eigeneRegelUndFehler() {
        ScriptedDialogs dialoge;
        QObject besitzer;
        TBefehlsTabelle t(&besitzer);
        bool schalter = false;
        QAction* a = t.aktion(QStringLiteral("Quorbex"), QStringLiteral("&Quorbex"), QStringLiteral("Hinweis"),
                              QStringLiteral("SucheQuorbex"), [] { throw data::DbError(QStringLiteral("Kaputt")); });
        // The custom condition is read again only on alleAktualisieren, so setting schalter alone
        // does not enable the action.
        t.verbundenWenn(QStringLiteral("Quorbex"), [&] { return schalter; });
        t.fensterVerbinden(QStringLiteral("SucheQuorbex"), [] {});
        QVERIFY(!a->isEnabled());
        schalter = true;
        t.alleAktualisieren();
        QVERIFY(a->isEnabled());
        a->trigger();
        // The exception thrown by the handler is caught, and its message is shown as a dialog.
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Kaputt")});
    }
};

QTEST_MAIN(TestBefehlsTabelle)
#include "tst_befehlstabelle.moc"
