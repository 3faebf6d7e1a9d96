// The main window and the line editor together, as the program runs them:
// the project opened in the main window is the one the editor shows, and
// after the editor closes and the main window goes back to its search view
// the detail tables hold no project's rows again.
#include "frame/ravezuzform.h"
#include "measurement/berechnungform.h"
#include "measurement/kopieberechnung.h"
#include "scripteddialogs.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zeilenfixture;

namespace {

QPushButton* knopf(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }

}  // namespace

class TestZusammenspiel : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }

    void hauptfensterUndZeileneditor_data() { testdb::addEngineRows(); }
    void hauptfensterUndZeileneditor() {
        TESTDB_FRESH(s);
        Projekt p = aufbauen(s);
        TDatenModul& dm = *p.dm;
        DatenModul = p.dm.get();
        dmfixture::projekt(dm, QStringLiteral("0815"));  // another project, without rows
        zeile(dm, p.posA, 1, 2.0, 3.0, QStringLiteral("Wand"));
        zeile(dm, p.posA, 2, 1.0, 4.5, QStringLiteral("Pfeiler"));
        ScriptedDialogs dialoge;
        TRavezuzForm haupt(&dm);
        haupt.show();
        TKopieBerechnung kopie(&haupt, &dm);
        TBerechnungForm editor(&haupt, &dm);
        editor.Kopie = &kopie;

        // Opened in the main window: its rows are there, the editor shows them.
        knopf(haupt, "SpeedButtonSuchen")->click();
        haupt.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(QStringLiteral("4711"));
        knopf(haupt, "SpeedButtonProjektOpen")->click();
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Offen);
        QVERIFY(dm.TabPosition->recordCount() > 0);
        editor.show();
        QVERIFY(dm.TabBlatt->recordCount() == 2);
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {p.posA}));
        QCOMPARE(gezeigt(dm), (QStringList{"1:Wand", "2:Pfeiler"}));
        editor.close();
        QVERIFY(!editor.isVisible());
        // The main window's lists are the project's again.
        QCOMPARE(dm.TabBlatt->masterSource(), dm.DSProjekt);
        QVERIFY(dm.TabRavezuzPos->recordCount() >= 3);

        // Back to the search view: no project attached, no detail rows loaded.
        QTest::keyClick(&haupt, Qt::Key_F2);
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Suche);
        QCOMPARE(dm.TabPosition->recordCount(), 0);
        QCOMPARE(dm.TabRavezuzPos->recordCount(), 0);
        // And the other project opens with its own (empty) lists.
        haupt.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(QStringLiteral("0815"));
        knopf(haupt, "SpeedButtonProjektOpen")->click();
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Offen);
        QCOMPARE(dm.TabBlatt->recordCount(), 0);
        QStringList fehler;
        for (const ScriptedDialogs::Message& m : dialoge.messages())
            if (m.kind == dialogs::Kind::Error) fehler << m.text;
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join('\n')));
        haupt.close();
        DatenModul = nullptr;
    }
};

QTEST_MAIN(TestZusammenspiel)
#include "tst_zusammenspiel.moc"
