// The replication window: start, login, both copies through its buttons.
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "platform/data/datasetmodel.h"
#include "replfixture.h"
#include "replication/datenmodul.h"
#include "replication/formreplikation.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace replfixture;

namespace {

// The replication program's settings file in its own folder of XDG_CONFIG_DIRS.
void einstellungen(const QTemporaryDir& ordner, const data::ServerSettings& pc, const data::ServerSettings& netz) {
    qputenv("XDG_CONFIG_DIRS", ordner.path().toLocal8Bit());
    QFile f(ordner.path() + QStringLiteral("/ROVIDOZ.INI"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    auto zeile = [&](const QString& s) { f.write(s.toLatin1() + "\r\n"); };
    zeile(QStringLiteral("[Rovidoz]"));
    zeile(QStringLiteral("ServerName=") + pc.serverName);
    zeile(QStringLiteral("ServerAdminUser=") + pc.user);
    zeile(QStringLiteral("ServerAP1=") + PasswortKodieren(pc.password).value_or(QString()));
    zeile(QStringLiteral("DBVerzeichnis=") + pc.dataDir);
    zeile(QStringLiteral("[Replikation]"));
    zeile(QStringLiteral("NetzServerName=") + netz.serverName);
    zeile(QStringLiteral("NetzServerAdminUser=") + netz.user);
    zeile(QStringLiteral("NetzServerAP1=") + PasswortKodieren(netz.password).value_or(QString()));
    zeile(QStringLiteral("NetzDBVerzeichnis=") + netz.dataDir);
}

// Both sides as the program opens them: a database named ROVIDOZ in its own
// folder (local engine) or on the test server.
std::optional<data::ServerSettings> rovidoz(const QString& engine, QString* why, bool* skip) {
    if (engine == QLatin1String("sqlite")) return replfixture::datenbank(engine, why, skip);
    *skip = true;
    *why = QStringLiteral("the window test opens databases named ROVIDOZ; on the server only the copy class is tested");
    return std::nullopt;
}

// Both sides as local databases named ROVIDOZ, the network with the given
// projects, and the settings file naming them; nothing when not available.
std::optional<std::pair<data::ServerSettings, data::ServerSettings>> beideSeiten(const QTemporaryDir& ordner,
                                                                                 const QStringList& projekte,
                                                                                 QString* why) {
    bool skip = false;
    auto netz = rovidoz(QStringLiteral("sqlite"), why, &skip);
    auto pc = rovidoz(QStringLiteral("sqlite"), why, &skip);
    if (!netz || !pc) return std::nullopt;
    data::Connection c(*netz);
    c.open();
    for (const QString& k : projekte) netzProjekt(c, k);
    einstellungen(ordner, *pc, *netz);
    return std::pair{*netz, *pc};
}

}  // namespace

class TestFormReplikation : public QObject {
    Q_OBJECT
private slots:
    void startLoginUndKopien() {
        QTemporaryDir ordner;
        QString why;
        QVERIFY2(beideSeiten(ordner, {QStringLiteral("0815"), QStringLiteral("4711")}, &why), qPrintable(why));

        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Replikation Baustellenaufmass 2.4.0.7"));
        QCOMPARE(w.size(), QSize(834, 626));
        QVERIFY(dm.PC().Projekt->isActive());
        QVERIFY(!w.BtnNetzPC->isEnabled());
        QVERIFY(!w.BtnPCNetz->isEnabled());
        QVERIFY(!w.ListBoxErfass->isVisible());
        QCOMPARE(w.ListBoxErfass->count(), 45);
        QVERIFY(w.findChild<QWidget*>("SpeedButtonNetzPosition"));

        w.BtnNetzlogin->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QVERIFY(w.BtnNetzPC->isEnabled() && w.BtnPCNetz->isEnabled());
        QCOMPARE(dm.Netz().Projekt->recordCount(), 2);

        // The current network project goes to the notebook.
        QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
        w.BtnNetzPC->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm.PC().Projekt->recordCount(), 1);
        QCOMPARE(dm.PC().Position->recordCount(), 3);

        // A site row captured on the notebook goes to the network.
        const int pos = dm.PC().Position->fieldByName("lfdnr").asInteger();
        const QString posnr = dm.PC().Position->fieldByName("posnr").asString();
        erfassZeile(*dm.PC().verbindung, "4711", pos, posnr, false, 3.5);
        dm.PC().Erfass->refresh();
        w.BtnPCNetz->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm.PC().Erfass->recordCount(), 1);
        QVERIFY(dm.PC().Erfass->fieldByName("uebergeben").asBoolean());
        QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
        QCOMPARE(dm.Netz().Erfass->recordCount(), 1);

        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/replikation.png");

        w.BtnEndeClick();
        QVERIFY(!dm.PC().verbindung);
        QVERIFY(!dm.Netz().verbindung);
    }

    void fehlendeDatenbankWirdNichtAngelegt() {
        QTemporaryDir leer, ordner;
        data::ServerSettings pc;
        pc.databaseName = QStringLiteral("ROVIDOZ");
        pc.dataDir = leer.path();
        einstellungen(ordner, pc, pc);
        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Die Datenbank „ROVIDOZ“ ist nicht vorhanden.")});
        QVERIFY(QDir(leer.path()).entryList(QDir::Files).isEmpty());
        // A login on a missing network database leaves the copies disabled.
        w.BtnNetzlogin->click();
        QVERIFY(!w.BtnNetzPC->isEnabled());
        QCOMPARE(dialoge.texts().size(), 2);
    }

    // Without the notebook's database the copies stay disabled after the
    // login, and a copy names the notebook as the side that is missing.
    void fehlendeNotebookDatenbank() {
        QString why;
        bool skip = false;
        auto netz = rovidoz(QStringLiteral("sqlite"), &why, &skip);
        QVERIFY2(netz, qPrintable(why));
        {
            data::Connection c(*netz);
            c.open();
            netzProjekt(c);
        }
        QTemporaryDir leer, ordner;
        data::ServerSettings pc;
        pc.databaseName = QStringLiteral("ROVIDOZ");
        pc.dataDir = leer.path();
        einstellungen(ordner, pc, *netz);
        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Die Datenbank „ROVIDOZ“ ist nicht vorhanden.")});
        dialoge.clear();
        w.BtnNetzlogin->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm.Netz().Projekt->recordCount(), 1);
        QVERIFY(!w.BtnNetzPC->isEnabled());
        QVERIFY(!w.BtnPCNetz->isEnabled());
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER"))
            w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/replikation-ohne-notebook.png");

        w.BtnNetzPCClick();
        w.BtnPCNetzClick();
        const QString meldung = QStringLiteral("Keine Verbindung zur Notebook-Datenbank. Bitte die Einstellungen in der "
                                               "ROVIDOZ.INI prüfen und das Programm neu starten.");
        QCOMPARE(dialoge.texts(), (QStringList{meldung, meldung}));
        QVERIFY(QDir(leer.path()).entryList(QDir::Files).isEmpty());
    }

    // A table missing in the notebook's database is named at the start and
    // by the copy that needs it; nothing after the failure covers its message.
    void fehlendeTabelle_data() {
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<bool>("senden");  // the copy notebook → network, else network → notebook
        QTest::newRow("ERFASS") << "ERFASS" << true;
        QTest::newRow("MONTEUR") << "MONTEUR" << false;
        QTest::newRow("POSITION") << "POSITION" << false;
    }
    void fehlendeTabelle() {
        QFETCH(QString, tabelle);
        QFETCH(bool, senden);
        QTemporaryDir ordner;
        QString why;
        const auto seiten = beideSeiten(ordner, {QStringLiteral("4711")}, &why);
        QVERIFY2(seiten, qPrintable(why));
        {
            data::Connection b(seiten->second);
            b.open();
            b.exec(QStringLiteral("drop table %1").arg(tabelle));
        }
        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString meldung = QStringLiteral("Die Tabelle „%1“ fehlt in der Notebook-Datenbank.").arg(tabelle);
        QCOMPARE(dialoge.texts(), QStringList{meldung});
        w.BtnNetzlogin->click();
        QVERIFY(w.BtnNetzPC->isEnabled() && w.BtnPCNetz->isEnabled());
        QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
        w.BtnNetzPC->click();
        if (senden) {
            QCOMPARE(dialoge.texts(), QStringList{meldung});
            QCOMPARE(dm.PC().Projekt->recordCount(), 1);
            w.BtnPCNetz->click();
        }
        QCOMPARE(dialoge.texts(), (QStringList{meldung, meldung}));
    }
};

QTEST_MAIN(TestFormReplikation)
#include "tst_formreplikation.moc"
