// The start-up on both engines: the server test's decision table with its
// messages, debug lines and progress, the password step and the debug switch.
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/folders.h"
#include "core/inidaten.h"
#include "core/schema.h"
#include "frame/anwendung.h"
#include "frame/dbinstform.h"
#include "frame/splashform.h"
#include "platform/data/ddl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

using dmfixture::iniFuer;

// Returns the text after the first ": " on each line of DEBUG.TXT, trimmed; lines without it, or
// with it at the very start, are dropped. A missing file gives an empty list. For example, "x:
// Splash 71 DebugFile angelegt" becomes "Splash 71 DebugFile angelegt".
QStringList debugZeilen() {
    QFile f(RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& z : f.readAll().split('\n')) {
        const int i = z.indexOf(": ");
        if (i > 0) out << QString::fromLatin1(z.mid(i + 2)).trimmed();
    }
    return out;
}

// Id128 gives 32 hex digits without braces or dashes. Taking 16 of them after "n_" yields a
// database name that no earlier run has used.
QString eindeutigerName() { return QStringLiteral("n_") + QUuid::createUuid().toString(QUuid::Id128).left(16); }

}  // namespace

class TestSplashForm : public QObject {
    Q_OBJECT
private:
    // Serves as XDG_CONFIG_HOME for the whole run, so settings written by the tests land in a
    // throwaway folder.
    QTemporaryDir m_cfg;

private Q_SLOTS:
    // The variable must be set before any test reads settings. The data folder is created because
    // every test writes and reads DEBUG.TXT there.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_cfg.path().toUtf8());
        QDir().mkpath(RavezuzDatenVerzeichnis());
    }

    // A setting the engine cannot use (local: a data folder copied from
    // Windows; server: a port that is no number) is named in a message before
    // the connection message; nothing is created.
    void unbrauchbareEinstellung_data() { testdb::addEngineRows(); }
    void unbrauchbareEinstellung() {
        // A working database is built and closed first, so the one broken setting below is the
        // only reason the start can fail.
        TESTDB_FRESH(settings);
        {
            auto dm = dmfixture::erzeugen(settings);
            dm->SitzungenSchliessen();
        }
        QTemporaryDir arbeit;
        const QString vorher = QDir::currentPath();
        QDir::setCurrent(arbeit.path());
        const bool lokal = settings.engine() == data::Engine::SQLite;
        if (lokal) IniDaten.DBVerzeichnis = QStringLiteral("C:\\ROVIDOZ\\daten");
        else IniDaten.ServerName = settings.host() + QStringLiteral(":abc");
        QVERIFY(IniSchreiben());
        ScriptedDialogs meldungen;
        TDatenModul dm;
        TSplashForm splash(dm);
        int gezeigt = 0;
        splash.DialogZeigen = [&](TDBInstForm&) { ++gezeigt; };
        // The dialog changed nothing: the start ends without telling the
        // reason a second time.
        QVERIFY_THROWS_EXCEPTION(StartBeendet, splash.Initialisieren());
        // Restored before the checks, so a failing check cannot leave later tests in the temporary
        // folder.
        QDir::setCurrent(vorher);
        // Exactly two messages: the one naming the setting and the connection message. The second
        // attempt adds no third message.
        QCOMPARE(meldungen.texts().size(), 2);
        const QString einstellung = lokal ? QStringLiteral("„DBVerzeichnis“") : QStringLiteral("„ServerName“");
        QVERIFY2(meldungen.texts().first().contains(einstellung), qPrintable(meldungen.texts().first()));
        QVERIFY(meldungen.texts().last().startsWith(QStringLiteral("Keine Verbindung zur Datenbank (1")));
        QCOMPARE(gezeigt, 1);
        QCOMPARE(QDir(arbeit.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        dm.SitzungenSchliessen();
    }

    void entscheidung_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("fall");
        QTest::addColumn<int>("fortschritt");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<int>("dialoge");
        // The server's reason for refusing the connection, told before the
        // message (its beginning; the engine's text follows).
        QTest::addColumn<QString>("grund");
        // Each expected message ends with its status digit followed by this text. For example,
        // "(1" + ende reads "(1). Bitte im nachfolgenden Dialog …".
        const QString ende = QStringLiteral("). Bitte im nachfolgenden Dialog einstellen und testen.");
        for (const char* e : {"sqlite", "postgres"}) {
            auto row = [e](const char* n) { return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(e, n))); };
            const QString unerreichbar =
                qstrcmp(e, "postgres") == 0
                    ? QStringLiteral("Der Server „%1:1“ ist nicht erreichbar. Bitte den Servernamen in der ROVIDOZ.INI "
                                     "prüfen (Einstellung „ServerName“; „Rechner“ oder „Rechner:Port“) und ob der "
                                     "Datenbankserver dort läuft und über das Netz erreichbar ist.\n\nMeldung der "
                                     "Datenbank: ")
                    : QString();
            *row("0 update on") << e << "0" << 100 << QString() << 0 << QString();
            *row("0 update off") << e << "0aus" << 100 << QString() << 0 << QString();
            *row("0 developer") << e << "0dev" << 100 << QString() << 1 << QString();
            *row("1") << e << "1" << 60 << QStringLiteral("Keine Verbindung zur Datenbank (1") + ende << 1 << unerreichbar;
            *row("2") << e << "2" << 60
                      << QStringLiteral("Keine Datenbanken registriert oder keine ausreichenden Rechte (2") + ende << 1
                      << QString();
            *row("4 registered") << e << "4" << 69 << QString() << 0 << QString();
            *row("4 refused") << e << "4fehler" << 63 << QStringLiteral("Keine Verbindung zur Datenbank (4") + ende << 1
                              << QString();
        }
    }
    // Runs one row of the decision table, then checks the progress, the final status text, the
    // dialog count, the messages and the debug log.
    void entscheidung() {
        QFETCH(QString, fall);
        QFETCH(int, fortschritt);
        QFETCH(QString, meldung);
        QFETCH(int, dialoge);
        QFETCH(QString, grund);
        TESTDB_FRESH(settings);
        // Removing the INI and the log means each row starts clean, and debugZeilen sees only this
        // row's lines.
        QFile::remove(IniDateiPfad());
        QFile::remove(RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT"));

        // The database of status 0 with every table; other cases start from it too.
        const data::ServerSettings gut = settings;
        {
            auto dm = dmfixture::erzeugen(settings);
            if (fall == QLatin1String("0aus")) dm->Verbindung().exec(QStringLiteral("drop table monteur"));
            dm->SitzungenSchliessen();
        }
        IniDaten.debug = true;
        if (fall == QLatin1String("0aus")) IniDaten.update = false;
        if (fall == QLatin1String("0dev")) IniDaten.Entwicklerversion = true;
        if (fall == QLatin1String("1")) {
            if (settings.engine() == data::Engine::SQLite) {
                // A file stands where the data folder should be, so the folder exists as a name
                // but cannot be used.
                QFile datei(settings.dataDir + QStringLiteral("/kein_ordner"));
                QVERIFY(datei.open(QIODevice::WriteOnly));
                IniDaten.DBVerzeichnis = datei.fileName();
            } else {
                IniDaten.ServerName = settings.host() + QStringLiteral(":1");
            }
        }
        QString neueDb;
        // The unique name ensures the database does not exist yet, which makes the start create it
        // (status 4).
        if (fall == QLatin1String("4")) IniDaten.DBName = neueDb = eindeutigerName();
        // The space and "!" make the name one the server refuses, giving the "4fehler" row.
        if (fall == QLatin1String("4fehler")) IniDaten.DBName = QStringLiteral("kein name!");
        QVERIFY(IniSchreiben());

        ScriptedDialogs meldungen;
        TDatenModul dm;
        TSplashForm splash(dm);
        splash.StatusSchritt(3, QStringLiteral("Formulare initialisieren."));
        int gezeigt = 0;
        // The installation dialog: the user puts the working settings back.
        splash.DialogZeigen = [&](TDBInstForm&) {
            ++gezeigt;
            if (fall.startsWith(QLatin1Char('0'))) return;
            IniDaten.ServerName = gut.serverName;
            IniDaten.DBVerzeichnis = gut.dataDir;
            IniDaten.DBName = gut.databaseName;
            IniSchreiben();
        };
        // A real server cannot easily be made to refuse all databases, so ServerTesten is replaced
        // to report status 2 directly.
        if (fall == QLatin1String("2"))
            splash.ServerTesten = [](TDBInstForm& form) { form.ServerStatus = 2; };
        splash.Initialisieren();

        QCOMPARE(splash.Fortschritt(), fortschritt);
        QCOMPARE(splash.Status(), QStringLiteral("Programmstart."));
        QCOMPARE(gezeigt, dialoge);
        QStringList texte = meldungen.texts();
        if (!grund.isEmpty()) {
            QVERIFY(!texte.isEmpty());
            const QString erwartet = grund.arg(settings.host());
            QVERIFY2(texte.first().startsWith(erwartet) && texte.first().size() > erwartet.size(), qPrintable(texte.first()));
            texte.removeFirst();
        }
        // After the reason, either exactly the one expected message remains, or none.
        QCOMPARE(texte, meldung.isEmpty() ? QStringList() : QStringList{meldung});
        const QStringList zeilen = debugZeilen();
        // The log must begin with its own creation line and end with the final status line,
        // whatever path the start took.
        QCOMPARE(zeilen.first(), QStringLiteral("Splash 71 DebugFile angelegt"));
        QCOMPARE(zeilen.last(), QStringLiteral("Splash 300 Programmstart."));
        // The message is logged exactly once, not repeated for the retry.
        if (!meldung.isEmpty()) QVERIFY(zeilen.filter(meldung).size() == 1);
        QVERIFY(dm.TabMonteur->isActive());
        QVERIFY(dm.QBlatt->isActive());
        if (fall == QLatin1String("0aus")) QVERIFY(zeilen.contains(QStringLiteral("Splash 157 Tabellen erzeugen. 0")));
        // For a newly registered name, the log must show the creation step, and the new database
        // must hold every table from schema::tables().
        if (fall == QLatin1String("4")) {
            QVERIFY(zeilen.contains(QStringLiteral("Splash 195 Datenbank anlegen. 4b")));
            data::ServerSettings neu = gut;
            neu.databaseName = neueDb;
            data::Connection c(neu);
            c.open();
            for (const data::TableDef& t : schema::tables()) QVERIFY2(data::tableExists(c, t.name), qPrintable(t.name));
        }
        dm.SitzungenSchliessen();
    }

    void passwort_data() {
        QTest::addColumn<QString>("klar");
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<QString>("ergebnis");
        // A plain password moves to ServerAP1 when none is stored; an existing ServerAP1 wins; and
        // two empty values stay empty.
        QTest::newRow("plain moves") << "geheim" << "" << "geheim";
        QTest::newRow("stored wins") << "neu" << "alt" << "alt";
        QTest::newRow("both empty") << "" << "" << "";
    }
    void passwort() {
        QFETCH(QString, klar);
        QFETCH(QString, gespeichert);
        QFETCH(QString, ergebnis);
        QString grund;
        bool skip = false;
        // Only the local engine is used here, and the skip flag is not read.
        const auto settings = testdb::freshDatabase(QStringLiteral("sqlite"), &grund, &skip);
        QVERIFY(settings);
        iniFuer(*settings);
        IniDaten.debug = false;
        IniDaten.ServerAdminPassword = klar;
        IniDaten.ServerAP1 = gespeichert;
        IniDaten.RavezuzNotebook = false;
        QVERIFY(IniSchreiben());
        // A key missing from the file shows whether the file was written again.
        QFile f(IniDateiPfad());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray inhalt = f.readAll();
        f.close();
        // The INI lines end in "\r\n", so the key is removed together with its line ending.
        inhalt.replace("RavezuzNotebook=0\r\n", "");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
        f.close();
        QFile::remove(RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT"));

        ScriptedDialogs meldungen;
        TDatenModul dm;
        TSplashForm splash(dm);
        splash.Initialisieren();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray neu = f.readAll();
        f.close();
        QVERIFY(neu.contains("RavezuzNotebook=0"));
        // The plain password key is written back empty.
        QVERIFY(neu.contains("ServerAdminPassword=\r\n"));
        // In the "plain moves" row ServerAP1 equals "geheim" in memory, yet the file must not
        // contain it, so the file holds the value in another form.
        if (!klar.isEmpty()) QVERIFY(!neu.contains(klar.toLatin1()));
        QCOMPARE(IniDaten.ServerAP1, ergebnis);
        QCOMPARE(IniDaten.ServerAdminPassword, QString());
        // With debug off no log is written.
        QVERIFY(!QFile::exists(RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT")));
        dm.SitzungenSchliessen();
    }
};

QTEST_MAIN(TestSplashForm)
#include "tst_splashform.moc"
