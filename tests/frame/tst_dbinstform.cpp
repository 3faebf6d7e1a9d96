// The installation dialog, headless through its objectNames: the server test
// of the start-up and "Testen" on a reachable and an unreachable server,
// "Anlegen" with and without success, "&Speichern" into ROVIDOZ.INI, the
// developer tools, and no password in the log.
#include "scripteddialogs.h"
#include "testdb.h"

#include "core/folders.h"
#include "core/inidaten.h"
#include "core/schema.h"
#include "core/tools.h"
#include "frame/dbinstform.h"
#include "platform/data/ddl.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QTest>
#include <QtTest>

using namespace data;

namespace {

// A distinctive password, so the tests can search for it in the memo, the debug file, the dialog
// texts and the ini file.
const QString kPasswort = QStringLiteral("Geheim#4711");

// Returns an empty string when DEBUG.TXT cannot be opened, so a "contains" check on it then fails.
QString debugText() {
    QFile f(RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QStringList memo(TDBInstForm& f) {
    // Empty lines are dropped, so index 0 is the first line that has text.
    return f.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// QVERIFY2 inside this helper only leaves the helper; the failure is still recorded, and a missing
// or disabled button is never clicked.
void klick(TDBInstForm& f, const char* name) {
    auto* b = f.findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(b, name);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// Returns nullptr when no line edit has that objectName.
QLineEdit* edit(TDBInstForm& f, const char* name) { return f.findChild<QLineEdit*>(QLatin1String(name)); }

// IniDaten for the settings' server and database.
void iniFuer(const ServerSettings& s) {
    // TDBInstForm reads the global IniDaten, so this must run before a form is built; both data
    // folder fields get the same path.
    IniDaten.ServerName = s.serverName;
    IniDaten.ServerAdminUser = s.user;
    IniDaten.ServerAP1 = s.password;
    IniDaten.DBName = s.databaseName;
    IniDaten.DBVerzeichnis = s.dataDir;
    IniDaten.DBUNCVerzeichnis = s.dataDir;
}

// Only SQLite needs a registration; a fresh PostgreSQL database already exists on the server. Both
// the connect and the registration must return Ok.
void registrieren(const ServerSettings& s) {
    if (s.engine() != Engine::SQLite) return;
    dbadmin::Session session;
    QCOMPARE(session.connect(s), int(dbadmin::Ok));
    QCOMPARE(session.registerDatabase(s.databaseName, s.dataDir), int(dbadmin::Ok));
}

// Opens a separate connection, so the tables are read from the database itself and not through the
// form.
QStringList tabellen(const ServerSettings& s) {
    Connection c(s);
    c.open();
    return tableNames(c);
}

// A database of the PostgreSQL test server that this test made itself.
void pgLoeschen(const QString& name) {
    // Does nothing without a PostgreSQL test server. FORCE drops the database even while
    // connections to it are still open.
    auto server = testdb::postgresServer();
    if (!server) return;
    Connection admin(*server);
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

}  // namespace

// m_home and m_wd live for the whole run; m_dialogs is made again for each test function.
class TestDBInstForm : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QTemporaryDir m_wd;
    ScriptedDialogs* m_dialogs = nullptr;

private slots:
    void initTestCase() {
        // Settings go below the temporary home, and a relative data folder lands in the temporary
        // working directory. Both must be set before anything reads them.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        QVERIFY(QDir::setCurrent(m_wd.path()));
        QVERIFY(QDir().mkpath(RavezuzDatenVerzeichnis()));
    }
    // Runs before each test function. IniVorbelegen resets the shared IniDaten; debug must be on
    // before DebugAnlegen, so that DEBUG.TXT is written.
    void init() {
        // ScriptedDialogs collects the texts of the messages shown, read back through texts().
        m_dialogs = new ScriptedDialogs;
        IniVorbelegen();
        IniDaten.debug = true;
        DebugAnlegen();
    }
    void cleanup() {
        delete m_dialogs;
        m_dialogs = nullptr;
    }

    void testen_data();
    void testen();
    void testenOhneConnect();
    void startRegistrierung_data() { testdb::addEngineRows(); }
    void startRegistrierung();
    void anlegen_data();
    void anlegen();
    void anlegenOhneDictionary();
    void ungueltigeEinstellungen_data();
    void ungueltigeEinstellungen();
    void speichern();
    void entwicklerwerkzeuge_data();
    void entwicklerwerkzeuge();
    void anzeigeUndBedienung();
    void kurzesPasswort_data();
    void kurzesPasswort();
};

// For each engine, three cases are each paired with the ServerStatus that both the start-up test
// and "Testen" must report: 0, 4 and 1.
void TestDBInstForm::testen_data() {
    testdb::addEngineColumn();
    QTest::addColumn<QString>("fall");
    QTest::addColumn<int>("status");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s vorhanden", e) << QString::fromLatin1(e) << QStringLiteral("vorhanden") << 0;
        QTest::addRow("%s nicht registriert", e) << QString::fromLatin1(e) << QStringLiteral("fremd") << 4;
        QTest::addRow("%s unerreichbar", e) << QString::fromLatin1(e) << QStringLiteral("unerreichbar") << 1;
    }
}

// The start-up's test and "Testen" agree on what they find.
void TestDBInstForm::testen() {
    QFETCH(QString, fall);
    QFETCH(int, status);
    TESTDB_FRESH(settings);
    ServerSettings s = settings;
    // Only SQLite has its password replaced, so that kPasswort's absence can be checked;
    // PostgreSQL keeps the test server's own password.
    if (s.engine() == Engine::SQLite) s.password = kPasswort;
    if (fall == QLatin1String("vorhanden")) {
        registrieren(s);
    } else if (fall == QLatin1String("fremd")) {
        // Another registered database keeps the server's list non-empty, as the "Testen" check
        // expects, while DBName itself is missing from it.
        ServerSettings andere = s;
        andere.databaseName = QStringLiteral("ANDERE");
        registrieren(andere);
        if (s.engine() == Engine::PostgreSQL) s.databaseName = QStringLiteral("rovidoz_fehlt");
    } else if (s.engine() == Engine::SQLite) {
        // A data folder below a file can never be made.
        QFile datei(s.dataDir + QStringLiteral("/datei"));
        QVERIFY(datei.open(QIODevice::WriteOnly));
        // A folder below a file can never be made, so the SQLite engine cannot be reached.
        s.dataDir = datei.fileName() + QStringLiteral("/daten");
    } else {
        // An address the test treats as unreachable, with kPasswort so that the error texts can be
        // searched for it.
        s.serverName = QStringLiteral("127.0.0.1:1");
        s.password = kPasswort;
    }
    iniFuer(s);

    TDBInstForm form;
    // TestServer is the start-up check; it runs before show and before any click.
    form.TestServer();
    QCOMPARE(form.ServerStatus, status);
    // Only the unreachable case leaves DtoErgebnis nonzero and no connection.
    QCOMPARE(form.DtoErgebnis == 0, status != 1);
    QCOMPARE(form.isConnected(), status != 1);
    const QString log = debugText();
    QVERIFY(log.contains(QStringLiteral("DBInst 114 DBInstform erzeugt, Dictionary geöffnet")));
    QVERIFY(log.contains(QStringLiteral("DBInst 364 DBInst.TestServer: MySession.Connect: %1").arg(form.DtoErgebnis)));
    // The index handed over must be at least 1 when the database is found.
    if (status == 0) QVERIFY(log.contains(QRegularExpression(QStringLiteral("DBInst 390 Datenbank ROVIDOZ gefunden, Index übergeben: [1-9]"))));
    if (status == 4) QVERIFY(log.contains(QStringLiteral("DBInst 385 Datenbank ROVIDOZ nicht gefunden: 0")));
    if (status == 1) QVERIFY(log.contains(QStringLiteral("DBInst 369 DBInst.TestServer: keinen Server gefunden: %1").arg(form.DtoErgebnis)));
    // The "Verbindung abgebaut" line is expected only when a connection was actually made.
    form.DisConn();
    QVERIFY(!form.isConnected());
    if (status != 1) QVERIFY(debugText().contains(QStringLiteral("DBInst 451 Dictionary: Verbindung abgebaut. 0")));

    // Showing fills the edits from IniDaten; the server name is shown in upper case.
    form.show();
    QCOMPARE(edit(form, "EditServer")->text(), s.serverName.toUpper());
    QCOMPARE(edit(form, "EditPassword")->text(), s.password);
    QCOMPARE(edit(form, "EditPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(edit(form, "EditDBRavezuz")->text(), s.databaseName);
    // "Testen" repeats the check through the button and writes its result to the memo.
    klick(form, "SpeedButtonTesten");
    const QStringList zeilen = memo(form);
    QCOMPARE(form.ServerStatus, status);
    auto* liste = form.findChild<QListWidget*>(QStringLiteral("ListBoxDBNames"));
    if (status == 1) {
        // The engine's error text may span several lines, so only the first line's start is
        // compared.
        QVERIFY(!zeilen.isEmpty());  // the engine's message may take more lines
        QVERIFY2(zeilen.first().startsWith(QStringLiteral("Keine Verbindung hergestellt. Fehler: ")), qPrintable(zeilen.first()));
        QCOMPARE(liste->count(), 0);
    } else {
        // For SQLite, the absolute data folder is reported where a server name would stand.
        QCOMPARE(zeilen.at(0), QStringLiteral("Verbindung hergestellt zu: ") + (s.engine() == Engine::SQLite ? QDir(s.dataDir).absolutePath() : s.serverName));
        QVERIFY(liste->count() >= 1);
        // The count in the memo must equal the number of names in the list box.
        QCOMPARE(zeilen.at(1), QStringLiteral("%1 Datenbanken sind bereits registriert.").arg(liste->count()));
        if (status == 4) {
            QCOMPARE(zeilen.mid(2), QStringList{QStringLiteral("Datenbank nicht vorhanden. Bitte mit Schritt 4 - Anlegen - fortfahren.")});
        } else {
            QStringList erwartet{QStringLiteral("Datenbank vorhanden: ") + s.databaseName};
            // Only SQLite adds the line about storing the data path.
            if (s.engine() == Engine::SQLite) erwartet << QDir(s.dataDir).absolutePath() + QStringLiteral(" als Datenpfad gespeichert");
            erwartet << QStringLiteral("Dictionary: Kein Fehler.");
            QCOMPARE(zeilen.mid(2), erwartet);
        }
    }
    // The password is in no log, no message and no line of the debug file.
    QVERIFY(!form.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->toPlainText().contains(kPasswort));
    QVERIFY(!debugText().contains(kPasswort));
    for (const QString& t : m_dialogs->texts()) QVERIFY(!t.contains(kPasswort));
}

// A login without CONNECT on DBName: the server's list leaves the database
// out, yet it is there. The start-up's test finds no connection (not a
// database to register), "Testen" names the missing right and the statement
// that grants it.
void TestDBInstForm::testenOhneConnect() {
    const auto admin = testdb::postgresServer();
    // Skipped without a PostgreSQL server.
    if (!admin) QSKIP("PostgreSQL not available");
    QString warum;
    bool skip = false;
    const auto db = testdb::freshDatabase(QStringLiteral("postgres"), &warum, &skip);
    QVERIFY2(db, qPrintable(warum));
    // The login name contains a space and an umlaut, so the quoting in the GRANT statement shown
    // to the user is exercised.
    const QString login = testdb::freshLogin(QStringLiteral("Polier Müller "), kPasswort);
    Connection c(*admin);
    c.open();
    // Revoking from PUBLIC leaves the new login without CONNECT, while the database stays on the
    // server.
    c.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(db->databaseName));
    ServerSettings s = *db;
    s.user = login;
    s.password = kPasswort;
    iniFuer(s);

    TDBInstForm form;
    form.TestServer();
    // The start-up check reports no connection, not a database that still has to be registered.
    QCOMPARE(form.ServerStatus, 1);
    form.DisConn();
    form.show();
    klick(form, "SpeedButtonTesten");
    QCOMPARE(form.ServerStatus, 1);
    const QString text = form.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->toPlainText();
    // The comparison ends at the opening parenthesis; the server's own detail after it is not
    // compared.
    const QString erwartet =
        QStringLiteral("Keine Verbindung zur Datenbank „%1“. Fehler: Die Verbindung zum Datenbankserver ist fehlgeschlagen. "
                       "Der Anmeldung „%2“ fehlt das Recht, sich mit der Datenbank „%1“ zu verbinden. Ein Administrator "
                       "muss es erteilen:\nGRANT CONNECT ON DATABASE \"%1\" TO \"%2\"; (")
            .arg(db->databaseName, login);
    QVERIFY2(text.contains(erwartet), qPrintable(text));
    QVERIFY(!text.contains(kPasswort));
    // The explanation goes only to the memo; no dialog is shown.
    QVERIFY(m_dialogs->texts().isEmpty());
}

// The start-up's path with status 4: registration with DBName and the data
// folder, then a second registration of the same name fails.
void TestDBInstForm::startRegistrierung() {
    TESTDB_FRESH(settings);
    ServerSettings s = settings;
    ServerSettings andere = s;
    andere.databaseName = QStringLiteral("ANDERE");
    registrieren(andere);
    // A unique name of 16 UUID hex digits. The start-up check cannot find it, so the status is 4.
    s.databaseName = QStringLiteral("t_start_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    iniFuer(s);
    {
        TDBInstForm form;
        form.TestServer();
        QCOMPARE(form.ServerStatus, 4);
        form.DBAnlegen(IniDaten.DBName, IniDaten.DBVerzeichnis, true);
        QCOMPARE(form.DtoErgebnis, 0);
        // DBTest gives a positive result once the database is registered.
        QVERIFY(form.DBTest(IniDaten.DBName) > 0);
        // Creating the same name a second time must fail with DatabaseExists.
        form.DBAnlegen(IniDaten.DBName, IniDaten.DBVerzeichnis, true);
        QCOMPARE(form.DtoErgebnis, int(dbadmin::DatabaseExists));
        // A name with a hyphen is rejected as InvalidName.
        form.DBAnlegen(QStringLiteral("ROVI-DOZ"), IniDaten.DBVerzeichnis, true);
        QCOMPARE(form.DtoErgebnis, int(dbadmin::InvalidName));
        form.DisConn();
    }
    if (s.engine() == Engine::SQLite) QVERIFY(QFileInfo::exists(s.sqliteFile()));
    else pgLoeschen(s.databaseName);
}

void TestDBInstForm::anlegen_data() {
    testdb::addEngineColumn();
    QTest::addColumn<bool>("erfolg");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s neu", e) << QString::fromLatin1(e) << true;
        QTest::addRow("%s schon vorhanden", e) << QString::fromLatin1(e) << false;
    }
}

void TestDBInstForm::anlegen() {
    QFETCH(bool, erfolg);
    TESTDB_FRESH(settings);
    ServerSettings s = settings;
    // Keeps the settings' password when there is one, so PostgreSQL can still log in; otherwise
    // kPasswort is used.
    s.password = s.password.isEmpty() ? kPasswort : s.password;
    QString pgNeu;
    if (erfolg && s.engine() == Engine::PostgreSQL) {
        // The fresh PostgreSQL database already exists, so success needs a new name; it is kept so
        // that the database can be dropped afterwards.
        pgNeu = QStringLiteral("t_inst_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        s.databaseName = pgNeu;
    } else if (!erfolg) {
        registrieren(s);  // on the server the fresh database exists already
    }
    iniFuer(s);

    {
        TDBInstForm form;
        form.show();
        klick(form, "SpeedButtonAnlegen");
        const QStringList zeilen = memo(form);
        // "Anlegen" writes exactly one memo line, whether it succeeds or fails.
        QCOMPARE(zeilen.size(), 1);
        if (erfolg) {
            QCOMPARE(form.DtoErgebnis, 0);
            QCOMPARE(zeilen.first(), QStringLiteral("DB Rovidoz anlegen: Kein Fehler."));
            QCOMPARE(m_dialogs->texts(), QStringList());
            // With success, no message appears and the test expects 15 tables in the new database.
            QCOMPARE(tabellen(s).size(), 15);
            QVERIFY(debugText().contains(QStringLiteral("DatenModul 1178 DBName ist ok !")));
        } else {
            // The database is there: registering fails, its missing tables
            // are created all the same.
            QVERIFY(form.DtoErgebnis != 0);
            QCOMPARE(zeilen.first(), QStringLiteral("Fehler: Die Datenbank ist bereits vorhanden."));
            QCOMPARE(tabellen(s).size(), 15);
        }
        QVERIFY(!zeilen.first().contains(kPasswort));
    }
    // Only a PostgreSQL database made by this test is dropped.
    if (!pgNeu.isEmpty()) pgLoeschen(pgNeu);
}

// Settings the local engine cannot use: "Anlegen" says why and creates
// nothing, no folder named after a Windows path and no database elsewhere.
void TestDBInstForm::ungueltigeEinstellungen_data() {
    // Each row gives the DBName, the folder and a fragment of the reason the memo must name.
    // "daten" stands for a nested folder inside the test's own directory.
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QString>("grund");
    QTest::newRow("Windows-Laufwerk") << "ROVIDOZ" << "C:\\ROVIDOZ\\daten" << "„DBVerzeichnis“";
    QTest::newRow("umgekehrte Schrägstriche") << "ROVIDOZ" << "daten\\neu" << "„DBVerzeichnis“";
    QTest::newRow("Pfad im Namen") << "../../x/ROVIDOZ" << "daten" << "(DBName) ist ungültig";
}

void TestDBInstForm::ungueltigeEinstellungen() {
    QFETCH(QString, dbName);
    QFETCH(QString, ordner);
    QFETCH(QString, grund);
    // A fresh working directory means that a relative folder such as "daten\\neu" would be created
    // inside it, where the scan below would find it.
    QTemporaryDir arbeit;
    const QString vorher = QDir::currentPath();
    QDir::setCurrent(arbeit.path());
    ServerSettings s;
    s.databaseName = dbName;
    s.dataDir = ordner == QLatin1String("daten") ? arbeit.filePath(QStringLiteral("a/b/daten")) : ordner;
    iniFuer(s);
    {
        TDBInstForm form;
        form.show();
        klick(form, "SpeedButtonAnlegen");
        const QString protokoll = memo(form).join(QLatin1Char('\n'));
        QVERIFY2(protokoll.contains(grund), qPrintable(protokoll));
        QVERIFY(form.DtoErgebnis != 0);
    }
    // The previous directory is restored before the scan; the scan itself uses the absolute path.
    QDir::setCurrent(vorher);
    // No database file anywhere, no folder of a Windows path's name (the
    // data folder itself may be made by the server test).
    QStringList angelegt;
    QDirIterator it(arbeit.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        // Flags any SQLite file, any entry whose name contains a backslash, and any entry that
        // contains "C:".
        if (pfad.endsWith(QLatin1String(".sqlite")) || pfad.contains(QLatin1Char('\\')) || pfad.contains(QLatin1String("C:")))
            angelegt << pfad;
    }
    QCOMPARE(angelegt, QStringList());
}

// The saved data folder differs from the typed one: the database is
// registered where typed, the tables are looked for where saved; the message
// is shown and no second installation dialog opens.
void TestDBInstForm::anlegenOhneDictionary() {
    QTemporaryDir getippt, gespeichert;
    // With no server name, and the typed folder differing from the saved one, "Anlegen" must still
    // succeed.
    IniDaten.ServerName.clear();
    IniDaten.DBName = QStringLiteral("ROVIDOZ");
    IniDaten.DBVerzeichnis = gespeichert.path();
    TDBInstForm form;
    form.show();
    edit(form, "EditDaten")->setText(getippt.path());
    klick(form, "SpeedButtonAnlegen");
    QCOMPARE(memo(form), QStringList{QStringLiteral("DB Rovidoz anlegen: Kein Fehler.")});
    // The database file lies only in the typed folder.
    QVERIFY(QFileInfo::exists(getippt.path() + QStringLiteral("/ROVIDOZ.sqlite")));
    QVERIFY(!QFileInfo::exists(gespeichert.path() + QStringLiteral("/ROVIDOZ.sqlite")));
    // The only message reports the missing DDF files.
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("DDF-Dateien nicht vorhanden! Bitte im nachfolgenden Dialog korrigieren!")});
    int dialoge = 0;
    // Counts visible installation dialogs; the message must not have opened a second one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TDBInstForm*>(w) && w->isVisible()) ++dialoge;
    QCOMPARE(dialoge, 1);
}

void TestDBInstForm::speichern() {
    // IniAnlegen writes an ini file first, so that "&Speichern" has a file to write into.
    IniAnlegen();
    IniDaten.DBName = QStringLiteral("MANDANT2");
    TDBInstForm form;
    form.show();
    // Typed in lower case and turned to upper case as it is typed.
    QTest::keyClicks(edit(form, "EditServer"), QStringLiteral("dbserver:5433"));
    QCOMPARE(edit(form, "EditServer")->text(), QStringLiteral("DBSERVER:5433"));
    edit(form, "EditUser")->setText(QStringLiteral("aufmass"));
    edit(form, "EditPassword")->setText(kPasswort);
    edit(form, "EditDaten")->setText(QStringLiteral("/srv/rovidoz/daten"));
    edit(form, "EditUNC")->setText(QStringLiteral("/srv/unc/daten"));
    edit(form, "EditDBRavezuz")->setText(QStringLiteral("ANDERS"));
    klick(form, "SpeedButtonSpeichern");

    // Resetting and then reading again means that every value compared below comes from the file.
    IniVorbelegen();
    IniLesen();
    QCOMPARE(IniDaten.ServerName, QStringLiteral("DBSERVER:5433"));
    QCOMPARE(IniDaten.ServerAdminUser, QStringLiteral("aufmass"));
    QCOMPARE(IniDaten.ServerAP1, kPasswort);
    QCOMPARE(IniDaten.DBVerzeichnis, QStringLiteral("/srv/rovidoz/daten"));
    QCOMPARE(IniDaten.DBUNCVerzeichnis, QStringLiteral("/srv/unc/daten"));
    // The edited database name is not saved; DBName keeps the value from before.
    QCOMPARE(IniDaten.DBName, QStringLiteral("MANDANT2"));  // not taken from "DB Rovidoz"
    QFile ini(IniDateiPfad());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // IniLesen gives the password back, but its plain Latin-1 bytes are not in the file.
    QVERIFY(!ini.readAll().contains(kPasswort.toLatin1()));
}

void TestDBInstForm::entwicklerwerkzeuge_data() { testdb::addEngineRows(); }

void TestDBInstForm::entwicklerwerkzeuge() {
    TESTDB_FRESH(settings);
    registrieren(settings);
    iniFuer(settings);
    // The developer version shows the extra buttons, Edit1 and Label16.
    IniDaten.Entwicklerversion = true;
    {
        Connection c(settings);
        c.open();
        createTable(c, *schema::table(QStringLiteral("MONTEUR")));
        createTable(c, *schema::table(QStringLiteral("RAUM")));
        c.exec(QStringLiteral("INSERT INTO RAUM (kommnr, raumnr) VALUES (?, ?)"), {QStringLiteral("1"), QStringLiteral("R1")});
    }
    TDBInstForm form;
    form.show();
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Edit1", "Label16"})
        QVERIFY2(form.findChild<QWidget*>(QLatin1String(name))->isVisible(), name);
    klick(form, "SpeedButtonTesten");
    QCOMPARE(form.ServerStatus, 0);

    auto* dbs = form.findChild<QListWidget*>(QStringLiteral("ListBoxDBNames"));
    // Exactly one list entry must match the database name.
    const auto treffer = dbs->findItems(settings.databaseName, Qt::MatchExactly);
    QCOMPARE(treffer.size(), 1);
    dbs->setCurrentItem(treffer.first());
    auto* einst = form.findChild<QListWidget*>(QStringLiteral("ListBoxDDFEinst"));
    // Selecting the database fills three settings lines and the list of its two tables.
    QCOMPARE(einst->count(), 3);
    QVERIFY(einst->item(0)->text().startsWith(QStringLiteral("Datenpfad: ")));
    QVERIFY(einst->item(1)->text().startsWith(QStringLiteral("DDF-Pfad: ")));
    auto* tabs = form.findChild<QListWidget*>(QStringLiteral("ListBoxTables"));
    QCOMPARE(tabs->count(), 2);

    // Check: the database and its number of tables.
    auto* edit1 = edit(form, "Edit1");
    edit1->setText(settings.databaseName);
    form.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->clear();
    klick(form, "Button4");
    QCOMPARE(memo(form), QStringList({QStringLiteral("Datenbank %1 vorhanden: %1").arg(settings.databaseName),
                                      QStringLiteral("Anzahl Tabellen: 2")}));
    QCOMPARE(form.TabAnzahl(settings.databaseName), 2);
    // Changes the letter case of the whole name, for example "t_abc" to "T_ABC". DBTest must then
    // find nothing, because the match is exact.
    QCOMPARE(form.DBTest(settings.databaseName.toLower() == settings.databaseName ? settings.databaseName.toUpper()
                                                                                  : settings.databaseName.toLower()),
             0);  // exact, letter case included

    // "-" drops an empty table, refuses one with rows; "+" adds a layout table.
    form.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->clear();
    // Deselecting and selecting again reloads the table list for the steps that follow.
    dbs->setCurrentRow(-1);
    dbs->setCurrentItem(treffer.first());
    // MatchFixedString ignores letter case. value(0) gives nullptr when nothing is found, and
    // row() then gives -1.
    const int monteur = tabs->row(tabs->findItems(QStringLiteral("monteur"), Qt::MatchFixedString).value(0));
    tabs->setCurrentRow(monteur);
    // Label16 shows the selected table's name.
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label16"))->text().toUpper(), QStringLiteral("MONTEUR"));
    klick(form, "Button2");
    const int raum = tabs->row(tabs->findItems(QStringLiteral("raum"), Qt::MatchFixedString).value(0));
    tabs->setCurrentRow(raum);
    klick(form, "Button2");
    edit1->setText(QStringLiteral("GRUPPE"));
    // With "GRUPPE" in Edit1, Button1 adds that layout table. The memo then holds one line for
    // each of the three actions, in order.
    klick(form, "Button1");
    QCOMPARE(memo(form), QStringList({QStringLiteral("Fehler: Kein Fehler."),
                                      QStringLiteral("Fehler: Die Tabelle enthält Daten und wird nicht gelöscht."),
                                      QStringLiteral("Fehler: Kein Fehler.")}));
    QStringList jetzt = tabellen(settings);
    // Names are upper-cased because the engines report them in different letter cases.
    for (QString& t : jetzt) t = t.toUpper();
    QCOMPARE(jetzt, QStringList({QStringLiteral("GRUPPE"), QStringLiteral("RAUM")}));
    // Button3 empties the table list and clears Label16.
    klick(form, "Button3");
    QCOMPARE(tabs->count(), 0);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label16"))->text(), QString());
}

void TestDBInstForm::anzeigeUndBedienung() {
    IniDaten.Entwicklerversion = false;
    TDBInstForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Installation der Datenbank"));
    form.show();
    // Without the developer version, each developer widget exists but is hidden and disabled.
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Edit1", "Label16"}) {
        auto* w = form.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(w && !w->isVisible() && !w->isEnabled(), name);
    }
    for (const char* name : {"EditServer", "EditUser", "EditPassword", "EditDaten", "EditUNC", "EditDBRavezuz", "SpeedButton4",
                             "SpeedButtonSpeichern", "ListBoxDBNames", "ListBoxTables", "ListBoxDDFEinst", "SpeedButtonTesten",
                             "SpeedButtonAnlegen", "MemoProtokoll", "SpeedButtonBeenden", "Panel1", "ControlBar1"})
        QVERIFY2(form.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(form.findChild<QToolButton*>(QStringLiteral("SpeedButtonSpeichern"))->text(), QStringLiteral("&Speichern"));
    QCOMPARE(form.findChild<QToolButton*>(QStringLiteral("SpeedButtonBeenden"))->text(), QStringLiteral("B&eenden"));
    QVERIFY(form.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->isReadOnly());

    // Browse: the chosen folder without its trailing separator.
    form.setOrdnerWahl([](QWidget*, const QString&) { return QStringLiteral("/srv/daten/"); });
    klick(form, "SpeedButton4");
    QCOMPARE(edit(form, "EditUNC")->text(), QStringLiteral("/srv/daten"));
    // An empty answer, as from a cancelled dialog, leaves the field unchanged.
    form.setOrdnerWahl([](QWidget*, const QString&) { return QString(); });
    klick(form, "SpeedButton4");
    QCOMPARE(edit(form, "EditUNC")->text(), QStringLiteral("/srv/daten"));

    // Once per dialog, at 120 dpi.
    TDBInstForm gross;
    gross.FormAnDpiAnpassen(120);
    QCOMPARE(gross.size(), QSize(741, 657));
    gross.FormAnDpiAnpassen(144);
    QCOMPARE(gross.size(), QSize(741, 657));

    klick(form, "SpeedButtonBeenden");
    // "B&eenden" hides the dialog.
    QVERIFY(!form.isVisible());
}




void TestDBInstForm::kurzesPasswort_data() {
    // Each case pairs a failing situation with the button whose messages are checked.
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("knopf");
    QTest::newRow("falsches Passwort, Testen") << "falsch" << "SpeedButtonTesten";
    QTest::newRow("ohne CONNECT, Testen") << "ohne CONNECT" << "SpeedButtonTesten";
    QTest::newRow("ohne CREATE, Anlegen") << "ohne CREATE" << "SpeedButtonAnlegen";
}

// A password of three letters that is part of the login's name ("user…")
// and of the server's texts ("server"): the log and every message read the
// login's name and the server's text whole, no stars stand anywhere, and
// everything reads the same with another password of three letters: the
// password occurs only where the server's own text has it.
void TestDBInstForm::kurzesPasswort() {
    QFETCH(QString, fall);
    QFETCH(QString, knopf);
    TESTDB_FRESH_POSTGRES(db);
    const auto admin = testdb::postgresServer();
    // The login name starts with "user" and so contains "ser"; its real password is "Richtig-1".
    const QString login = testdb::freshLogin(QStringLiteral("user"), QStringLiteral("Richtig-1"));
    QVERIFY(login.contains(QLatin1String("ser")));
    Connection c(*admin);
    c.open();
    if (fall == QLatin1String("ohne CONNECT")) c.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(db.databaseName));
    // CREATE is revoked inside the test database itself, so this needs a connection to that
    // database.
    if (fall == QLatin1String("ohne CREATE")) {
        Connection d(db);
        d.open();
        d.exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    }

    // The dialog's log and messages after a click, with the password in the
    // settings; also what the server itself says to a connection with them.
    QString server;
    // Runs one dialog with the given password and returns the memo and every dialog text, joined
    // by "--". It also sets server to the server's error for a plain connection, but only when
    // that connection fails.
    auto lauf = [&](const QString& passwort) {
        // The login's own password, except where a wrong one is typed.
        if (fall != QLatin1String("falsch"))
            c.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(testdb::quotedName(login), passwort));
        ServerSettings s = db;
        s.user = login;
        s.password = passwort;
        iniFuer(s);
        if (fall != QLatin1String("ohne CREATE")) {
            try {
                Connection probe(s);
                probe.open();
            } catch (const DbError& e) {
                server = e.message();
            }
        }
        m_dialogs->clear();
        TDBInstForm form;
        form.show();
        // An unexposed window returns an empty string, which the check on mitSer then catches.
        if (!QTest::qWaitForWindowExposed(&form)) return QString();
        QTest::mouseClick(form.findChild<QToolButton*>(knopf), Qt::LeftButton);
        return form.findChild<QPlainTextEdit*>(QStringLiteral("MemoProtokoll"))->toPlainText() + QStringLiteral("\n--\n") +
               m_dialogs->texts().join(QStringLiteral("\n--\n"));
    };
    const QString mitSer = lauf(QStringLiteral("ser"));
    // Saved, because the second run overwrites server.
    const QString serverMitSer = server;
    const QString mitXyz = lauf(QStringLiteral("xyz"));
    QVERIFY(!mitSer.isEmpty());
    // The output must be identical for both passwords, so nothing in it depends on which password
    // was used.
    QCOMPARE(mitSer, mitXyz);
    QVERIFY2(!mitSer.contains(QLatin1String("***")), qPrintable(mitSer));
    QVERIFY2(mitSer.contains(QStringLiteral("„%1“").arg(login)), qPrintable(mitSer));
    if (fall == QLatin1String("ohne CREATE")) {
        QVERIFY2(mitSer.contains(QStringLiteral("Fehler: Dem Benutzer „%1“ fehlen in der Datenbank").arg(login)), qPrintable(mitSer));
        // The missing CREATE right is reported in one dialog, and no plain connection was tried
        // for this case.
        QCOMPARE(m_dialogs->texts().size(), 1);
    } else {
        // The server's text whole, as the server gave it.
        QVERIFY(serverMitSer.contains(QLatin1String("server")));
        // The server's text does not change between the two passwords, and the dialog repeats it
        // unchanged.
        QCOMPARE(serverMitSer, server);
        QVERIFY2(mitSer.contains(serverMitSer), qPrintable(mitSer + QStringLiteral("\n") + serverMitSer));
    }
}

QTEST_MAIN(TestDBInstForm)
#include "tst_dbinstform.moc"
