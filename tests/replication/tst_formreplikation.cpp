// The replication window: start, login, both copies through its buttons.
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "platform/data/ddl.h"
#include "platform/data/datasetmodel.h"
#include "meldungsbild.h"
#include "replfixture.h"
#include "core/schema.h"
#include "replication/abgleich.h"
#include "replication/datenmodul.h"
#include "replication/formreplikation.h"
#include "scripteddialogs.h"
#include "testbildschirm.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace replfixture;

namespace {

// The replication program's settings file in its own folder of XDG_CONFIG_DIRS.
void einstellungen(const QTemporaryDir& ordner, const data::ServerSettings& pc, const data::ServerSettings& netz) {
    // Points XDG_CONFIG_DIRS at the temporary folder so the window reads its settings from there.
    // The change holds for the rest of the process, so each test writes its own file before it
    // builds a window, and the folder must outlive that window.
    qputenv("XDG_CONFIG_DIRS", ordner.path().toLocal8Bit());
    // The settings file is written fresh in that folder, replacing any earlier one.
    QFile f(ordner.path() + QStringLiteral("/ROVIDOZ.INI"));
    // A failed open ends only this helper; the caller goes on, and QtTest has already marked the
    // test as failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each setting is one Latin-1 line ending in CR LF.
    auto zeile = [&](const QString& s) { f.write(s.toLatin1() + "\r\n"); };
    // The first section describes the notebook side (pc), and the [Replikation] section below
    // describes the network side with the same keys prefixed "Netz".
    zeile(QStringLiteral("[Rovidoz]"));
    zeile(QStringLiteral("ServerName=") + pc.serverName);
    zeile(QStringLiteral("ServerAdminUser=") + pc.user);
    // The password is stored encoded. If PasswortKodieren gives nothing, the key is written with
    // an empty value.
    zeile(QStringLiteral("ServerAP1=") + PasswortKodieren(pc.password).value_or(QString()));
    // DBVerzeichnis is the folder the local database file lives in; the tests compare against
    // sqliteFile() built from it.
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
    // Only the local engine gets a database here, made by the fixture. Any other engine asks the
    // caller to skip, with a reason.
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
    // Any skip flag set here is not passed on. When either side is missing the caller gets
    // nothing, and the reason is in why.
    bool skip = false;
    // The network is made first, then the notebook, as two separate local databases.
    auto netz = rovidoz(QStringLiteral("sqlite"), why, &skip);
    auto pc = rovidoz(QStringLiteral("sqlite"), why, &skip);
    if (!netz || !pc) return std::nullopt;
    // The connection exists only to add the projects; it closes when the function returns, before
    // any window opens.
    data::Connection c(*netz);
    c.open();
    // Each code in projekte becomes one network project, so {"0815", "4711"} gives the two
    // projects the login later counts.
    for (const QString& k : projekte) netzProjekt(c, k);
    // The argument order is notebook first, network second, the reverse of the returned pair.
    einstellungen(ordner, *pc, *netz);
    // The pair is (network, notebook); callers take the notebook as second.
    return std::pair{*netz, *pc};
}

// The database ROVIDOZ on the test server, as the program opens it there.
// There is one of that name only, so at most one side of a case is on the
// server; it goes with the object.
class ServerRovidoz {
public:
    // The database is dropped only when erzeugen found a server. WITH (FORCE) ends sessions the
    // window may still hold, so the drop does not wait on them.
    ~ServerRovidoz() {
        if (m_server) ausfuehren(QStringLiteral("DROP DATABASE IF EXISTS \"ROVIDOZ\" WITH (FORCE)"));
    }
    // The settings; with `anlegen` false the database is not there.
    std::optional<data::ServerSettings> erzeugen(bool anlegen, QString* why, bool* skip) {
        // Remembered for the destructor and for ausfuehren, which both work on the server's own
        // database, not on ROVIDOZ.
        m_server = testdb::postgresServer();
        // Without a configured server the case is skipped, not failed.
        if (!m_server) {
            *skip = true;
            *why = QStringLiteral("PostgreSQL not available: AUFMASS_TEST_PG is not set");
            return std::nullopt;
        }
        // A copy of the server settings pointed at ROVIDOZ; m_server keeps the original database
        // name for administrative statements.
        data::ServerSettings s = *m_server;
        s.databaseName = QStringLiteral("ROVIDOZ");
        try {
            // A ROVIDOZ left over from an earlier case is removed first, so each case starts from
            // the state it asks for.
            ausfuehren(QStringLiteral("DROP DATABASE IF EXISTS \"ROVIDOZ\" WITH (FORCE)"));
            if (anlegen) {
                // PostgreSQL accepts an encoding and collation that differ from template1 only
                // when copying template0, hence that template.
                ausfuehren(QStringLiteral("CREATE DATABASE \"ROVIDOZ\" TEMPLATE template0 ENCODING 'UTF8' "
                                          "LC_COLLATE 'C' LC_CTYPE 'C'"));
                // The schema is created through the program's own schema class, so the server side
                // has the same tables as a local one.
                data::Connection c(s);
                DatenbankSchema(c).CreateDatenbank();
            }
        } catch (const data::DbError& e) {
            *why = e.message();
            return std::nullopt;
        }
        return s;
    }
    // A statement on the server's maintenance database.
    void ausfuehren(const QString& sql, const QVariantList& werte = {}) {
        // Each call opens its own administrative connection and closes it at the end of the scope,
        // so no session from here lingers on ROVIDOZ.
        data::Connection admin(*m_server);
        admin.open();
        admin.exec(sql, werte);
    }
    // Ends the sessions on ROVIDOZ (as a network that goes away) and waits
    // until they are gone.
    void trennen() {
        // Every session on ROVIDOZ is ended, as a network outage would end it. This connection is
        // on another database and is not counted.
        data::Connection admin(*m_server);
        admin.open();
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'ROVIDOZ'"));
        // The poll runs at most 100 times at 50 ms, about five seconds, until the server lists no
        // session on ROVIDOZ.
        for (int i = 0; i < 100 && anzahl(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                                 "'ROVIDOZ'")) > 0;
             ++i)
            QTest::qWait(50);
    }

private:
    // Empty until erzeugen is called, and stays empty when no server is configured.
    std::optional<data::ServerSettings> m_server;
};

// Files that no one may write, the root user included: without the write
// permission, and where that does not stop this program (root), immutable.
class Unbeschreibbar {
public:
    // Runs on every exit from a test, including QVERIFY and QSKIP returns, so no file stays
    // protected after the case.
    ~Unbeschreibbar() { aufheben(); }
    // Empty when done, else why not.
    QString setzen(const QStringList& pfade) {
        // The paths are protected in the given order; each is recorded before it is changed, so
        // aufheben also restores the ones changed before an early return.
        for (const QString& p : pfade) {
            struct stat st {};
            // A missing path stops here, and the returned text makes the caller skip.
            if (::stat(QFile::encodeName(p).constData(), &st) != 0) return p + QStringLiteral(" missing");
            // Keeps the permission bits together with setuid, setgid and sticky (07777), to be
            // written back unchanged.
            m_pfade << std::pair{p, st.st_mode & 07777};
            ::chmod(QFile::encodeName(p).constData(), S_ISDIR(st.st_mode) ? 0555 : 0444);
            // Root ignores the mode bits, so a path that is still writable gets the immutable
            // attribute as well.
            if (beschreibbar(p)) {
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), p});
                // Remembered so aufheben clears the attribute again; it is set once for all paths,
                // so aufheben then calls chattr -i on each of them.
                m_chattr = true;
            }
            // Neither step worked, for example when chattr is not allowed. The text makes the
            // caller skip the case.
            if (beschreibbar(p)) return QStringLiteral("cannot make %1 read-only here (chattr +i refused)").arg(p);
        }
        return QString();
    }
    void aufheben() {
        // The immutable attribute is cleared before chmod, because an immutable file also refuses
        // a change of mode.
        for (const auto& [p, modus] : std::as_const(m_pfade)) {
            if (m_chattr) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), p});
            ::chmod(QFile::encodeName(p).constData(), modus);
        }
        // Emptied so that a second call, from the destructor after an explicit one, does nothing.
        m_pfade.clear();
    }

private:
    // Writability is tried for real, not derived from the mode, because the mode alone says
    // nothing for root.
    static bool beschreibbar(const QString& p) {
        if (QFileInfo(p).isDir()) {
            // A folder counts as writable when a probe file can be created in it. The probe is
            // removed at once so the folder stays as it was.
            QFile f(p + QStringLiteral("/probe"));
            const bool ok = f.open(QIODevice::WriteOnly);
            if (ok) f.remove();
            return ok;
        }
        // A file counts as writable when it opens for reading and writing; opening it does not
        // change its content.
        QFile f(p);
        return f.open(QIODevice::ReadWrite);
    }
    // Each protected path with its mode from before the change.
    QList<std::pair<QString, unsigned>> m_pfade;
    bool m_chattr = false;
};

// The notebook's captured rows already marked as handed over; zero means no send completed.
int markiert(data::Connection& pc) {
    return anzahl(pc, QStringLiteral("select count(*) from erfass where uebergeben = ?"), {true});
}

// Goes through a real mouse event at the button's centre, rather than click(), so the press
// reaches the window as a user's would.
void klicken(QPushButton* knopf) { QTest::mouseClick(knopf, Qt::LeftButton, {}, knopf->rect().center()); }

// The GRANT lines of a message, run by the administrator as they stand.
int gewaehren(data::Connection& admin, const QString& meldung) {
    // Counts the lines it ran, so a test can check how many GRANT lines a message held; lines with
    // other text are skipped.
    int n = 0;
    for (const QString& z : meldung.split(QLatin1Char('\n')))
        if (z.startsWith(QLatin1String("GRANT "))) {
            // Each GRANT line is sent as one statement, exactly as the message shows it.
            admin.exec(z);
            ++n;
        }
    return n;
}

}  // namespace

// Each test writes its own settings file and builds its own data module and window, so no state
// carries from one case to the next.
class TestFormReplikation : public QObject {
    Q_OBJECT
public:
    // The window at its designed size (834 x 626) needs a desktop's screen.
    static void initMain() { testbildschirm::einrichten(1280, 1024); }

private slots:
    // The normal path: start, network login, a project fetched to the notebook and a captured row
    // sent back.
    void startLoginUndKopien() {
        QTemporaryDir ordner;
        QString why;
        // The network gets two projects, 0815 and 4711; the login below counts both.
        QVERIFY2(beideSeiten(ordner, {QStringLiteral("0815"), QStringLiteral("4711")}, &why), qPrintable(why));

        // Collects the messages the window would show, so each step can assert that there were
        // none, or exactly which ones.
        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The start opens the notebook at once, while both copy buttons wait for the network
        // login.
        QCOMPARE(w.windowTitle(), QStringLiteral("Replikation Baustellenaufmass 2.4.0.7"));
        QCOMPARE(w.size(), QSize(834, 626));
        QVERIFY(dm.PC().Projekt->isActive());
        QVERIFY(!w.BtnNetzPC->isEnabled());
        QVERIFY(!w.BtnPCNetz->isEnabled());
        QVERIFY(!w.ListBoxErfass->isVisible());
        // The list holds 45 entries while it is hidden.
        QCOMPARE(w.ListBoxErfass->count(), 45);
        QVERIFY(w.findChild<QWidget*>("SpeedButtonNetzPosition"));

        // The login opens the network side; only after it are both copies enabled.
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
        // The row is written straight into the notebook database as not yet handed over, with the
        // quantity 3.5.
        erfassZeile(*dm.PC().verbindung, "4711", pos, posnr, false, 3.5);
        // The dataset is refreshed so the send sees the row written past it.
        dm.PC().Erfass->refresh();
        // After the send, the notebook row is marked as handed over and the network has exactly
        // that one row for 4711.
        w.BtnPCNetz->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm.PC().Erfass->recordCount(), 1);
        QVERIFY(dm.PC().Erfass->fieldByName("uebergeben").asBoolean());
        // 4711 is selected again before the network's Erfass rows are counted.
        QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
        QCOMPARE(dm.Netz().Erfass->recordCount(), 1);

        // Only when AUFMASS_BILDER names a folder is the window saved there as an image.
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/replikation.png");

        // Ending closes both sides; both connection pointers are null afterwards.
        w.BtnEndeClick();
        QVERIFY(!dm.PC().verbindung);
        QVERIFY(!dm.Netz().verbindung);
    }

    void fehlendeDatenbankWirdNichtAngelegt() {
        QTemporaryDir leer, ordner;
        // The notebook settings name ROVIDOZ in an empty folder, and the network uses the same
        // settings, so both sides are missing.
        data::ServerSettings pc;
        pc.databaseName = QStringLiteral("ROVIDOZ");
        pc.dataDir = leer.path();
        einstellungen(ordner, pc, pc);
        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The messages name the full path of the file that would hold ROVIDOZ in that folder.
        const QString datei = QDir(leer.path()).filePath(QStringLiteral("ROVIDOZ.sqlite"));
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Die Notebook-Datenbank „%1“ fehlt. Bitte die Einstellungen "
                                                             "in der ROVIDOZ.INI prüfen und das Programm neu starten.")
                                                  .arg(datei)});
        // The start must not create the database it reports as missing: the folder has no file
        // afterwards.
        QVERIFY(QDir(leer.path()).entryList(QDir::Files).isEmpty());
        // A login on a missing network database leaves the copies disabled.
        w.BtnNetzlogin->click();
        QVERIFY(!w.BtnNetzPC->isEnabled());
        // value(1) yields an empty text when the login showed nothing, so the comparison reports
        // that instead of reading past the list.
        QCOMPARE(dialoge.texts().value(1), QStringLiteral("Die Netz-Datenbank „%1“ fehlt. Bitte die Einstellungen in der "
                                                          "ROVIDOZ.INI prüfen und erneut „Netz - Login“ wählen.")
                                               .arg(datei));
    }

    // Without the notebook's database the copies stay disabled after the
    // login, and a copy names the notebook as the side that is missing.
    void fehlendeNotebookDatenbank() {
        QString why;
        bool skip = false;
        // Only the network side exists here; the notebook is pointed at an empty folder.
        auto netz = rovidoz(QStringLiteral("sqlite"), &why, &skip);
        QVERIFY2(netz, qPrintable(why));
        {
            data::Connection c(*netz);
            c.open();
            // The network gets its default project; the login counts one.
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
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Die Notebook-Datenbank „%1“ fehlt. Bitte die Einstellungen "
                                                             "in der ROVIDOZ.INI prüfen und das Programm neu starten.")
                                                  .arg(pc.sqliteFile())});
        // Cleared so the checks below see only what the login and the copies show.
        dialoge.clear();
        w.BtnNetzlogin->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm.Netz().Projekt->recordCount(), 1);
        QVERIFY(!w.BtnNetzPC->isEnabled());
        QVERIFY(!w.BtnPCNetz->isEnabled());
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER"))
            w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/replikation-ohne-notebook.png");

        // The buttons are disabled, so the click handlers are called directly; each copy must give
        // the same message about the notebook.
        w.BtnNetzPCClick();
        w.BtnPCNetzClick();
        const QString meldung = QStringLiteral("Keine Verbindung zur Notebook-Datenbank. Bitte die Einstellungen in der "
                                               "ROVIDOZ.INI prüfen und das Programm neu starten.");
        QCOMPARE(dialoge.texts(), (QStringList{meldung, meldung}));
        // Neither copy may create the notebook's file.
        QVERIFY(QDir(leer.path()).entryList(QDir::Files).isEmpty());
    }

    // The failures as the user meets them in the window: the one message,
    // naming the side and the cause, with the engine's text at most below
    // it; the copies' buttons; nothing written half or twice. Then the way
    // back (the same press again, a login, or a new start) copies once.
    void stoerungen_data() {
        // One row per failure. At most one side is on the server, because ServerRovidoz holds the
        // only database of that name.
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("seite");     // the side concerned
        QTest::addColumn<QString>("stoerung");  // what happens to it, see stoerungen()
        QTest::addColumn<QString>("kopie");     // "holen" (Netz ---> Notebook) or "senden" (Netz <--- Notebook)
        QTest::addColumn<QString>("meldung");   // %1: the side's file or server
        QTest::addColumn<bool>("datenbankText");  // the engine's text follows the message
        QTest::addColumn<QString>("danach");      // "gleich", "login", "neustart"; empty: nothing to retry
        // ‹grund›: the data layer's explanation for the side's file or folder
        // as the file system stands while it is protected (owner, mode or
        // the unchangeable attribute, whichever this machine gave).
        const QString pcDatei =
            QStringLiteral("Die Notebook-Datenbank kann nicht beschrieben werden. ‹grund›\nDanach das Programm neu starten.");
        const QString pcServer = QStringLiteral(
            "Die Notebook-Datenbank kann nicht beschrieben werden. Die Datenbank „ROVIDOZ“ auf dem Server „%1“ ist so "
            "eingestellt, dass jede Sitzung nur lesen darf (default_transaction_read_only). Ein Administrator muss das "
            "aufheben:\nALTER DATABASE \"ROVIDOZ\" SET default_transaction_read_only = off;\nDanach das Programm neu starten.");
        const QString netzDatei =
            QStringLiteral("Die Netz-Datenbank kann nicht beschrieben werden. ‹grund›\nDanach erneut „Netz - Login“ wählen.");
        const QString netzServer = QStringLiteral(
            "Die Netz-Datenbank kann nicht beschrieben werden. Die Datenbank „ROVIDOZ“ auf dem Server „%1“ ist so "
            "eingestellt, dass jede Sitzung nur lesen darf (default_transaction_read_only). Ein Administrator muss das "
            "aufheben:\nALTER DATABASE \"ROVIDOZ\" SET default_transaction_read_only = off;\nDanach erneut „Netz - Login“ "
            "wählen.");
        // %1 is the verb for what was not done, %2 the button to press again.
        const QString belegt = QStringLiteral(
            "Die Notebook-Datenbank ist gerade von einer anderen Replikation oder einem anderen Programm belegt; es "
            "wurde nichts %1. Bitte warten, bis sie frei ist, und „%2“ erneut wählen.");
        const QString unterbrochen = QStringLiteral(
            "Die Verbindung zur Netz-Datenbank ist unterbrochen; es wurde nichts %1. Bitte „Netz - Login“ wählen, "
            "sobald das Netz wieder erreichbar ist.");
        // Adds one row with the columns in declaration order.
        auto zeile = [](const char* name, const char* netz, const char* notebook, const char* seite,
                        const char* stoerung, const char* kopie, const QString& meldung, bool text, const char* danach) {
            QTest::newRow(name) << netz << notebook << seite << stoerung << kopie << meldung << text << danach;
        };
        // Read-only: found at the start or the login, or by the copy itself.
        zeile("Notebook schreibgeschützt, Datei", "sqlite", "sqlite", "notebook", "schreibschutz", "holen", pcDatei,
              false, "neustart");
        // The folder: refused before the engine is asked, so no text of it.
        zeile("Notebook schreibgeschützt, Datei und Ordner", "sqlite", "sqlite", "notebook", "ordner", "holen", pcDatei,
              false, "neustart");
        // The notebook on the server: read-only comes from the database setting, and the message
        // names the server and the statement that lifts it.
        zeile("Notebook schreibgeschützt, Server", "sqlite", "postgres", "notebook", "schreibschutz", "senden",
              pcServer, false, "neustart");
        zeile("Netz schreibgeschützt, Datei", "sqlite", "sqlite", "netz", "schreibschutz", "senden", netzDatei, false,
              "login");
        zeile("Netz schreibgeschützt, Server", "postgres", "sqlite", "netz", "schreibschutz", "senden", netzServer,
              false, "login");
        // The connection is switched to read-only after it was opened, so the start and the login
        // see nothing and the copy meets it.
        zeile("Notebook schreibgeschützt beim Holen", "sqlite", "sqlite", "notebook", "schreibschutzBeimKopieren",
              "holen",
              QStringLiteral("Die Notebook-Datenbank kann nicht beschrieben werden; es wurde nichts kopiert. Die "
                             "Verbindung zur Datenbank „%1“ ist nur zum Lesen geöffnet. Bitte das Programm neu starten."),
              true, "neustart");
        zeile("Netz schreibgeschützt beim Senden", "postgres", "sqlite", "netz", "schreibschutzBeimKopieren", "senden",
              QStringLiteral("Die Netz-Datenbank kann nicht beschrieben werden; es wurde nichts übertragen. Die "
                             "Verbindung zur Datenbank „ROVIDOZ“ auf dem Server „%1“ darf nur lesen "
                             "(transaction_read_only). Bitte erneut „Netz - Login“ wählen."),
              true, "login");
        // In use by another replication: told after the engine's wait.
        zeile("Notebook belegt beim Senden", "sqlite", "sqlite", "notebook", "belegt", "senden",
              belegt.arg(QStringLiteral("übertragen"), QStringLiteral("Netz <--- Notebook")), true, "gleich");
        zeile("Notebook belegt beim Holen", "sqlite", "sqlite", "notebook", "belegt", "holen",
              belegt.arg(QStringLiteral("kopiert"), QStringLiteral("Netz ---> Notebook")), true, "gleich");
        // Missing at the start.
        zeile("Notebook fehlt, Datei", "sqlite", "sqlite", "notebook", "fehlt", "holen",
              QStringLiteral("Die Notebook-Datenbank „%1“ fehlt. Bitte die Einstellungen in der ROVIDOZ.INI prüfen und "
                             "das Programm neu starten."),
              false, "");
        // On the server the database is not created at all, so the start cannot connect.
        zeile("Notebook fehlt, Server", "sqlite", "postgres", "notebook", "fehlt", "holen",
              QStringLiteral("Keine Verbindung zur Notebook-Datenbank „ROVIDOZ“ auf dem Server „%1“. Die Datenbank "
                             "„ROVIDOZ“ gibt es auf dem Server „%1“ nicht. Bitte den Servernamen in der ROVIDOZ.INI prüfen "
                             "(Einstellung „ServerName“). Danach das Programm neu starten."),
              true, "");
        // The network goes away after the login, or while the rows go in.
        zeile("Netz unterbrochen vor dem Senden", "postgres", "sqlite", "netz", "unterbrochen", "senden",
              unterbrochen.arg(QStringLiteral("übertragen")), true, "login");
        zeile("Netz unterbrochen vor dem Holen", "postgres", "sqlite", "netz", "unterbrochen", "holen",
              unterbrochen.arg(QStringLiteral("kopiert")), true, "login");
        // The sessions end while the rows are being written to the network.
        zeile("Netz unterbrochen beim Senden", "postgres", "sqlite", "netz", "abbruch", "senden",
              unterbrochen.arg(QStringLiteral("übertragen")), true, "login");
        // The sessions end just before the network's commit, so the message cannot say whether the
        // rows arrived and asks for a second send.
        zeile("Netz unterbrochen vor der Bestätigung", "postgres", "sqlite", "netz", "abbruchVorCommit", "senden",
              QStringLiteral("Die Verbindung zur Netz-Datenbank ist unterbrochen. Die Übertragung ins Netz wurde nicht "
                             "bestätigt; sie kann das Netz trotzdem erreicht haben. Die Zeilen sind auf dem Notebook nicht "
                             "als übergeben gekennzeichnet. Bitte die Erfassung im Netz prüfen und „Netz <--- Notebook“ "
                             "erneut wählen: bereits übertragene Zeilen werden dann nur gekennzeichnet."),
              true, "login");
    }
    void stoerungen() {
        QFETCH(QString, netz);
        QFETCH(QString, notebook);
        QFETCH(QString, seite);
        QFETCH(QString, stoerung);
        QFETCH(QString, kopie);
        QFETCH(QString, meldung);
        QFETCH(bool, datenbankText);
        QFETCH(QString, danach);
        // Declared before schutz, so the protection is lifted before the destructor drops ROVIDOZ.
        ServerRovidoz server;
        Unbeschreibbar schutz;
        QString why;
        bool skip = false;
        // True when the notebook is the side the failure concerns, else the network.
        const bool pc = seite == QLatin1String("notebook");
        // Postgres sides go through the one ServerRovidoz; local sides come from the fixture.
        auto anlegen = [&](const QString& engine, bool da) {
            return engine == QLatin1String("postgres") ? server.erzeugen(da, &why, &skip)
                                                        : replfixture::datenbank(engine, &why, &skip);
        };
        auto n = anlegen(netz, true);
        std::optional<data::ServerSettings> b;
        // The notebook is made only when the network exists. For a missing notebook on the server,
        // ROVIDOZ is dropped and not created again.
        if (n) b = anlegen(notebook, !(stoerung == QLatin1String("fehlt") && notebook == QLatin1String("postgres")));
        // A missing server skips the case; any other failure to make either side fails it.
        if (!b && skip) QSKIP(qPrintable(why));
        QVERIFY2(n && b, qPrintable(why));
        const data::ServerSettings& betroffen = pc ? *b : *n;
        // %1 becomes the affected side's file path for SQLite or its server name otherwise; texts
        // without %1 are used as they stand.
        QString erwartet =
            !meldung.contains(QLatin1String("%1"))
                ? meldung
                : meldung.arg(betroffen.engine() == data::Engine::SQLite ? betroffen.sqliteFile() : betroffen.serverName);
        // The explanation of the protected file or folder, once it is protected.
        auto grundEinsetzen = [&] {
            const QString grund = data::localWriteAccess(betroffen).explanation();
            if (!grund.isEmpty()) erwartet.replace(QStringLiteral("‹grund›"), grund);
        };
        const bool senden = kopie == QLatin1String("senden");
        {
            // The project 4711 goes to the network. For a send, it is also copied to the notebook,
            // with two unsent rows of 1.5 and 2.5 at its first position.
            data::Connection cn(*n);
            cn.open();
            netzProjekt(cn);
            if (senden) {
                data::Connection cb(*b);
                cb.open();
                repl::Abgleich(cn, cb).NetzNachNotebook(QStringLiteral("4711"));
                // anzahl returns the first value of the query, here the lowest position number,
                // not a count.
                const int pos = anzahl(cb, QStringLiteral("select min(lfdnr) from position"));
                erfassZeile(cb, "4711", pos, "0010", false, 1.5);
                erfassZeile(cb, "4711", pos, "0010", false, 2.5);
            }
        }
        QTemporaryDir ordner;
        // The notebook is b and the network is n in the settings the window reads.
        einstellungen(ordner, *b, *n);

        const bool amServer = betroffen.engine() == data::Engine::PostgreSQL;
        // Empty when done, else why it cannot be done here.
        auto schuetzen = [&](const QStringList& pfade) {
            if (!amServer) return schutz.setzen(pfade);
            server.ausfuehren(QStringLiteral("ALTER DATABASE \"ROVIDOZ\" SET default_transaction_read_only = on"));
            return QString();
        };
        QString nein;
        // The notebook is protected before the window starts, so its start reports it; the network
        // is protected later, after the start.
        if (stoerung == QLatin1String("schreibschutz") && pc) nein = schuetzen({b->sqliteFile()});
        // The folder case protects the file and its folder together, in that order.
        if (stoerung == QLatin1String("ordner")) nein = schuetzen({b->sqliteFile(), b->dataDir});
        // A machine that cannot protect the paths skips the case, with the reason.
        if (!nein.isEmpty()) QSKIP(qPrintable(nein));
        grundEinsetzen();
        // For a missing local notebook the fixture's file is deleted; on the server the database
        // was never created.
        if (stoerung == QLatin1String("fehlt") && !amServer) QVERIFY(QFile::remove(b->sqliteFile()));

        ScriptedDialogs dialoge;
        // The button under test: Netz <--- Notebook for a send, Netz ---> Notebook for a fetch.
        auto knopf = [&](repl::TFormReplikation& w) { return senden ? w.BtnPCNetz : w.BtnNetzPC; };
        // For a missing notebook, only checks that no file was created; otherwise neither side
        // holds anything from the failed copy.
        auto nichtsKopiert = [&] {
            if (stoerung == QLatin1String("fehlt")) {
                if (!amServer) QVERIFY(QDir(b->dataDir).entryList(QDir::Files).isEmpty());
                return;
            }
            data::Connection cn(*n), cb(*b);
            cn.open();
            cb.open();
            if (senden) {
                QCOMPARE(anzahl(cn, QStringLiteral("select count(*) from erfass")), 0);
                QCOMPARE(markiert(cb), 0);
            } else {
                QCOMPARE(anzahl(cb, QStringLiteral("select count(*) from projekt")), 0);
                QCOMPARE(anzahl(cb, QStringLiteral("select count(*) from position")), 0);
            }
        };
        // After the retry: for a send, the sides agree on 4711 and the network has exactly the two
        // rows, so nothing went twice; for a fetch, one project with three positions.
        auto einmalKopiert = [&] {
            data::Connection cn(*n), cb(*b);
            cn.open();
            cb.open();
            if (senden) {
                QCOMPARE(abweichung(cn, {&cb}, QStringLiteral("4711")), QString());
                QCOMPARE(anzahl(cn, QStringLiteral("select count(*) from erfass")), 2);
            } else {
                QCOMPARE(anzahl(cb, QStringLiteral("select count(*) from projekt")), 1);
                QCOMPARE(anzahl(cb, QStringLiteral("select count(*) from position")), 3);
            }
        };
        // The retry: an optional login, then the same button with 4711 selected; it must show
        // nothing and copy exactly once.
        auto nochmal = [&](repl::TFormReplikation& w, repl::TDatenModul& dm, bool login) {
            if (login) w.BtnNetzlogin->click();
            QVERIFY(w.BtnNetzPC->isEnabled() && w.BtnPCNetz->isEnabled());
            QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
            knopf(w)->click();
            QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
            einmalKopiert();
        };

        {
            // The first window lives in this scope, so it is gone before a restart builds a new
            // one.
            repl::TDatenModul dm;
            repl::TFormReplikation w(&dm);
            // The network goes away at a step of the send.
            const bool abbruch = stoerung.startsWith(QLatin1String("abbruch"));
            // abbruch ends the sessions at the step "netzZeile", while rows go in;
            // abbruchVorCommit at "vorNetzCommit".
            const QString bei = stoerung == QLatin1String("abbruch") ? QStringLiteral("netzZeile")
                                                                      : QStringLiteral("vorNetzCommit");
            bool getrennt = false;
            // The hook gets each Abgleich the window prepares. For the abbruch cases it installs a
            // step callback that ends the server sessions once, at the named step.
            w.AbgleichVorbereiten = [&](repl::Abgleich& a) {
                if (!abbruch) return;
                a.Schritt = [&](const QString& schritt) {
                    // getrennt makes the cut happen only once, even if the step is reached again.
                    if (schritt != bei || getrennt) return;
                    getrennt = true;
                    server.trennen();
                };
            };
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The network is protected after the start but before the login, so the login is the
            // first to meet it.
            if (stoerung == QLatin1String("schreibschutz") && !pc) {
                const QString nein = schuetzen({n->sqliteFile()});
                if (!nein.isEmpty()) QSKIP(qPrintable(nein));
                grundEinsetzen();
            }
            // The login happens in every case; where it fails, its message is the one checked
            // below.
            w.BtnNetzlogin->click();

            std::unique_ptr<data::Connection> halter;
            // BEGIN IMMEDIATE takes SQLite's write lock and holds it until halter is reset, so the
            // window's write waits and then gives up.
            if (stoerung == QLatin1String("belegt")) {
                halter = std::make_unique<data::Connection>(*b);
                halter->open();
                halter->exec(QStringLiteral("BEGIN IMMEDIATE"));
            }
            if (stoerung == QLatin1String("schreibschutzBeimKopieren"))
                (pc ? dm.PC() : dm.Netz())
                    .verbindung->exec(amServer ? QStringLiteral("SET default_transaction_read_only = on")
                                               : QStringLiteral("PRAGMA query_only = 1"));
            // New connections are refused first, so nothing reconnects after the sessions are
            // ended.
            if (stoerung == QLatin1String("unterbrochen")) {
                server.ausfuehren(QStringLiteral("ALTER DATABASE \"ROVIDOZ\" ALLOW_CONNECTIONS false"));
                server.trennen();
            }
            // The network project is selected only if the login opened it.
            if (dm.Netz().Projekt->isActive()) QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
            // The copy is pressed only while its button is enabled; when the start or the login
            // already failed, that failure's message is the one checked.
            if (knopf(w)->isEnabled()) knopf(w)->click();
            // The step callback must have cut the network exactly in the abbruch cases.
            QCOMPARE(getrennt, abbruch);

            // Whatever failed, the user sees one message, not a chain of them.
            QCOMPARE(dialoge.texts().size(), 1);
            const QString text = dialoge.texts().first();
            // With engine text, the message is the expected text, a blank line, "Meldung der
            // Datenbank: " and a single line from the engine that is not empty and does not end in
            // "()".
            if (datenbankText) {
                const QString ende = QStringLiteral("\n\nMeldung der Datenbank: ");
                QVERIFY2(text.startsWith(erwartet + ende), qPrintable(text));
                const QString engine = text.mid(erwartet.size() + ende.size());
                QVERIFY2(!engine.isEmpty() && !engine.contains('\n') && !engine.endsWith(QLatin1String("()")),
                         qPrintable(text));
            } else {
                QCOMPARE(text, erwartet);
            }
            dialoge.clear();
            // Only a busy notebook leaves both copies enabled; every other failure disables them
            // until a login or a restart.
            const bool frei = danach == QLatin1String("gleich");
            QCOMPARE(w.BtnNetzPC->isEnabled(), frei);
            QCOMPARE(w.BtnPCNetz->isEnabled(), frei);

            // The failure goes away.
            halter.reset();
            schutz.aufheben();
            if (amServer && stoerung.startsWith(QLatin1String("schreibschutz")))
                server.ausfuehren(QStringLiteral("ALTER DATABASE \"ROVIDOZ\" RESET default_transaction_read_only"));
            if (stoerung == QLatin1String("unterbrochen"))
                server.ausfuehren(QStringLiteral("ALTER DATABASE \"ROVIDOZ\" ALLOW_CONNECTIONS true"));
            // Checked only now, because the connections it opens need the failure gone.
            nichtsKopiert();
            // A busy notebook is retried with the same press, a failed network with a login, both
            // in the same window.
            if (danach == QLatin1String("gleich") || danach == QLatin1String("login")) {
                nochmal(w, dm, danach == QLatin1String("login"));
                return;
            }
        }
        // Only the restart cases go on; a missing notebook has nothing to retry.
        if (danach != QLatin1String("neustart")) return;
        // A new start must open both sides without a message, then a login and the copy succeed
        // once.
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        nochmal(w, dm, true);
    }

    // A network login with few rights: the login names every table it may
    // not read, the send everything it may not do, each in one message with
    // the GRANT lines; the send stays at hand, and once an administrator ran
    // the lines the same button sends each row once.
    void rechteFehlen() {
        ServerRovidoz server;
        QString why;
        bool skip = false;
        // The network is on the server with the schema in place; the notebook is local.
        const auto n = server.erzeugen(true, &why, &skip);
        if (!n && skip) QSKIP(qPrintable(why));
        QVERIFY2(n, qPrintable(why));
        const auto b = replfixture::datenbank(QStringLiteral("sqlite"), &why, &skip);
        QVERIFY2(b, qPrintable(why));
        data::Connection admin(*n);
        admin.open();
        // The administrator, as owner, adds the project, so the new login starts with no rights on
        // it.
        netzProjekt(admin);
        // The name has a space and an ß, plus eight characters of a fresh UUID, so each run has
        // its own role and quoting is exercised.
        const QString loginName = QStringLiteral("Polier Groß ") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString login = data::quotedIdentifier(loginName);
        admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Netz-ß'").arg(login));
        // On every exit, DROP OWNED removes the grants made to the role, so DROP ROLE can go
        // through.
        auto weg = qScopeGuard([&] {
            admin.exec(QStringLiteral("DROP OWNED BY ") + login);
            admin.exec(QStringLiteral("DROP ROLE ") + login);
        });
        // The network settings log in as the new role with its password.
        data::ServerSettings netz = *n;
        netz.user = loginName;
        netz.password = QStringLiteral("Netz-ß");
        QTemporaryDir ordner;
        einstellungen(ordner, *b, netz);
        // %1 and %2 are filled here; %3 stays for the purpose, which the login and the send fill
        // in differently.
        const QString kopf = QStringLiteral("Dem Benutzer „%1“ fehlen in der Netz-Datenbank „ROVIDOZ“ auf dem Server „%2“ "
                                            "diese Rechte %3:\n")
                                 .arg(loginName, n->serverName);
        const QString abhilfe = QStringLiteral("Ein Administrator muss sie in dieser Datenbank gewähren:\n");

        ScriptedDialogs dialoge;
        {
            repl::TDatenModul dm;
            repl::TFormReplikation w(&dm);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));

            // The login: no table may be read.
            klicken(w.BtnNetzlogin);
            QString erwartet = kopf.arg(QStringLiteral("zum Anzeigen der Tabellen"));
            QString grants;
            for (const char* t : {"PROJEKT", "LOS", "TITEL", "POSITION", "BLATT", "RAUM", "MONTEUR", "ERFASS"}) {
                erwartet += QStringLiteral("– Tabelle %1: Lesen (SELECT)\n").arg(QLatin1String(t));
                // As the server quotes names: "position" is a key word.
                const QString name = QString::fromLatin1(t).toLower();
                grants += QStringLiteral("\nGRANT SELECT ON TABLE public.%1 TO %2;")
                              .arg(name == QLatin1String("position") ? QStringLiteral("\"position\"") : name, login);
            }
            // mid(1) drops the newline before the first GRANT line.
            erwartet += abhilfe + grants.mid(1) +
                        QStringLiteral("\n\nSobald die Rechte gewährt sind, erneut „Netz - Login“ wählen.");
            QCOMPARE(dialoge.texts(), QStringList{erwartet});
            dialoge.clear();
            QVERIFY(!w.BtnNetzPC->isEnabled() && !w.BtnPCNetz->isEnabled());
            // All eight lines run as written, which shows the message's statements are valid as
            // they stand.
            QCOMPARE(gewaehren(admin, erwartet), 8);

            // Reading is enough to take the project to the notebook.
            klicken(w.BtnNetzlogin);
            QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
            QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
            klicken(w.BtnNetzPC);
            QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
            QCOMPARE(dm.PC().Position->recordCount(), 3);

            // The send: everything it lacks at once, nothing sent.
            const int pos = dm.PC().Position->fieldByName("lfdnr").asInteger();
            const QString posnr = dm.PC().Position->fieldByName("posnr").asString();
            // Two rows are captured on the notebook, one full row with 3.5 and one plain row with
            // 4.5.
            volleZeile(*dm.PC().verbindung, "4711", pos, posnr, 3.5);
            erfassZeile(*dm.PC().verbindung, "4711", pos, posnr, false, 4.5);
            dm.PC().Erfass->refresh();
            // The send lists in one message everything it lacks: CREATE on the schema for
            // ERFASSEMPFANG, INSERT on ERFASS and its sequence.
            klicken(w.BtnPCNetz);
            const QString senden =
                kopf.arg(QStringLiteral("für „Netz <--- Notebook“")) +
                QStringLiteral("– Schema public: Tabellen anlegen (CREATE), für die Tabelle ERFASSEMPFANG, die es dort noch "
                               "nicht gibt\n"
                               "– Tabelle ERFASS: Einfügen (INSERT)\n"
                               "– Zähler der laufenden Nummern von ERFASS (Sequenz public.erfass_lfdnr_seq): Lesen, Ändern "
                               "(SELECT, UPDATE)\n") +
                abhilfe +
                QStringLiteral("GRANT CREATE ON SCHEMA public TO %1;\nGRANT INSERT ON TABLE public.erfass TO %1;\n"
                               "GRANT SELECT, UPDATE ON SEQUENCE public.erfass_lfdnr_seq TO %1;\n\n"
                               "Es wurde nichts übertragen. Sobald die Rechte gewährt sind, „Netz <--- Notebook“ erneut "
                               "wählen.")
                    .arg(login);
            QCOMPARE(dialoge.texts(), QStringList{senden});
            dialoge.clear();
            // Saves the window with this message as an image.
            meldungsbild::speichern(w, QStringLiteral("Replikation"), senden, QStringLiteral("replikation-rechte.png"));
            // A missing right leaves the send enabled, unlike a failed login.
            QVERIFY(w.BtnNetzPC->isEnabled() && w.BtnPCNetz->isEnabled());
            // Nothing reached the network and no notebook row is marked, so the retry has to send
            // both rows.
            QCOMPARE(anzahl(admin, QStringLiteral("select count(*) from erfass")), 0);
            QCOMPARE(markiert(*dm.PC().verbindung), 0);

            // Granted as written: the same button sends, each row once.
            QCOMPARE(gewaehren(admin, senden), 3);
            klicken(w.BtnPCNetz);
            QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
            // After the grants the same press sends both rows once, and the sides agree on 4711.
            QCOMPARE(abweichung(admin, {dm.PC().verbindung.get()}, QStringLiteral("4711")), QString());
            QCOMPARE(anzahl(admin, QStringLiteral("select count(*) from erfass")), 2);
            w.BtnEndeClick();
        }
    }

    // A table missing in the notebook's database is named at the start and
    // by the copy that needs it; nothing after the failure covers its message.
    void fehlendeTabelle_data() {
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<bool>("senden");  // the copy notebook → network, else network → notebook
        // ERFASS is needed only by the send; MONTEUR and POSITION already by the fetch.
        QTest::newRow("ERFASS") << "ERFASS" << true;
        QTest::newRow("MONTEUR") << "MONTEUR" << false;
        QTest::newRow("POSITION") << "POSITION" << false;
    }
    void fehlendeTabelle() {
        QFETCH(QString, tabelle);
        QFETCH(bool, senden);
        QTemporaryDir ordner;
        QString why;
        // A network with project 4711; seiten->second is the notebook.
        const auto seiten = beideSeiten(ordner, {QStringLiteral("4711")}, &why);
        QVERIFY2(seiten, qPrintable(why));
        {
            data::Connection b(seiten->second);
            b.open();
            // The table is removed from the notebook only.
            b.exec(QStringLiteral("drop table %1").arg(tabelle));
        }
        ScriptedDialogs dialoge;
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString meldung = QStringLiteral("Die Tabelle „%1“ fehlt in der Notebook-Datenbank.").arg(tabelle);
        // The start names the missing table once.
        QCOMPARE(dialoge.texts(), QStringList{meldung});
        w.BtnNetzlogin->click();
        // A missing notebook table does not stop the login or disable the copies.
        QVERIFY(w.BtnNetzPC->isEnabled() && w.BtnPCNetz->isEnabled());
        QVERIFY(dm.Netz().Projekt->locate("kommnr", {"4711"}));
        w.BtnNetzPC->click();
        // Without ERFASS the fetch still works, and only the send repeats the message. For the
        // other tables the fetch itself gives the second message.
        if (senden) {
            QCOMPARE(dialoge.texts(), QStringList{meldung});
            QCOMPARE(dm.PC().Projekt->recordCount(), 1);
            w.BtnPCNetz->click();
        }
        QCOMPARE(dialoge.texts(), (QStringList{meldung, meldung}));
    }

    // A login the server refuses, on either side: without CONNECT on the
    // database, or with a wrong password. The one message says so in
    // German and what an administrator must do; the statement it names is
    // the one that helps: after it the same settings log in.
    void anmeldungAbgelehnt_data() {
        QTest::addColumn<bool>("netz");  // the side on the server, else the notebook
        QTest::addColumn<bool>("ohneConnect");
        QTest::newRow("Netz ohne CONNECT") << true << true;
        QTest::newRow("Netz falsches Passwort") << true << false;
        QTest::newRow("Notebook ohne CONNECT") << false << true;
        QTest::newRow("Notebook falsches Passwort") << false << false;
    }
    void anmeldungAbgelehnt() {
        QFETCH(bool, netz);
        QFETCH(bool, ohneConnect);
        ServerRovidoz server;
        QString why;
        bool skip = false;
        // The server-side ROVIDOZ is created for both rows; netz decides which side uses it.
        auto amServer = server.erzeugen(true, &why, &skip);
        if (!amServer && skip) QSKIP(qPrintable(why));
        QVERIFY2(amServer, qPrintable(why));
        auto lokal = replfixture::datenbank(QStringLiteral("sqlite"), &why, &skip);
        QVERIFY2(lokal, qPrintable(why));
        {
            // The project goes on the side that acts as network.
            data::Connection c(netz ? *amServer : *lokal);
            c.open();
            netzProjekt(c);
        }
        // A login of its own with the rights a copy needs, but no CONNECT.
        const QString login = testdb::freshLogin(QStringLiteral("Bauleiter Süd "), QStringLiteral("richtig"));
        const QString rolle = testdb::quotedName(login);
        {
            data::Connection c(*amServer);
            c.open();
            // The role gets the table, sequence and schema rights a copy needs, so only CONNECT or
            // the password can stop the login.
            c.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA public TO %1").arg(rolle));
            c.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(rolle));
            c.exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(rolle));
        }
        // A new role connects through PUBLIC's default CONNECT right, so revoking that from PUBLIC
        // leaves this role without it.
        if (ohneConnect) server.ausfuehren(QStringLiteral("REVOKE CONNECT ON DATABASE \"ROVIDOZ\" FROM PUBLIC"));
        data::ServerSettings anmeldung = *amServer;
        anmeldung.user = login;
        // In the rows with CONNECT, the settings carry the wrong password "falsch".
        anmeldung.password = ohneConnect ? QStringLiteral("richtig") : QStringLiteral("falsch");
        QTemporaryDir ordner;
        // The server side uses the new role's settings; the other side is local.
        einstellungen(ordner, netz ? *lokal : anmeldung, netz ? anmeldung : *lokal);

        const QString seite = netz ? QStringLiteral("Netz") : QStringLiteral("Notebook");
        // The last line of the reason is the statement an administrator runs; further down it is
        // cut out and executed.
        const QString grund =
            ohneConnect
                ? QStringLiteral("Der Anmeldung „%1“ fehlt das Recht, sich mit der Datenbank „ROVIDOZ“ zu verbinden. Ein "
                                 "Administrator muss es erteilen:\nGRANT CONNECT ON DATABASE \"ROVIDOZ\" TO \"%1\";")
                      .arg(login)
                : QStringLiteral("Der Server „%1“ hat die Anmeldung „%2“ abgelehnt: Benutzername oder Passwort stimmen "
                                 "nicht. Bitte beide in der ROVIDOZ.INI prüfen (Einstellungen „%3ServerAdminUser“ und "
                                 "„%3ServerAP1“); stimmen sie, muss ein Administrator das Passwort der Anmeldung neu "
                                 "setzen:\nALTER ROLE \"%2\" PASSWORD '…';")
                      .arg(amServer->serverName, login, netz ? QStringLiteral("Netz") : QString());
        // The notebook is told at the start and asks for a restart; the network is told at the
        // login and asks for another login.
        const QString erwartet = QStringLiteral("Keine Verbindung zur %1-Datenbank „ROVIDOZ“ auf dem Server „%2“. %3\n%4")
                                     .arg(seite, amServer->serverName, grund,
                                          netz ? QStringLiteral("Danach erneut „Netz - Login“ wählen.")
                                               : QStringLiteral("Danach das Programm neu starten."));

        ScriptedDialogs dialoge;
        {
            repl::TDatenModul dm;
            repl::TFormReplikation w(&dm);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // For the network the start is silent and the login shows the message; for the
            // notebook the start already has.
            if (netz) {
                QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
                QTest::mouseClick(w.BtnNetzlogin, Qt::LeftButton);
            }
            QCOMPARE(dialoge.texts().size(), 1);
            const QString text = dialoge.texts().first();
            const QString ende = QStringLiteral("\n\nMeldung der Datenbank: ");
            QVERIFY2(text.startsWith(erwartet + ende), qPrintable(text));
            // The engine's text follows on one line.
            QVERIFY2(!text.mid(erwartet.size() + ende.size()).contains('\n'), qPrintable(text));
            // The password given must not appear in the message.
            QVERIFY(!text.contains(QLatin1String("falsch")));
            QVERIFY(!w.BtnNetzPC->isEnabled() && !w.BtnPCNetz->isEnabled());
            if (qEnvironmentVariableIsSet("AUFMASS_BILDER") && netz && ohneConnect) {
                // The window with the message box over it, as the user sees it.
                dialogs::Answerer skript = dialogs::setAnswerer({});
                QTimer::singleShot(200, [&w] {
                    QWidget* box = QApplication::activeModalWidget();
                    QPixmap bild = w.grab();
                    if (box) {
                        QPainter p(&bild);
                        p.drawPixmap((bild.width() - box->width()) / 2, (bild.height() - box->height()) / 2, box->grab());
                        box->close();
                    }
                    bild.save(qEnvironmentVariable("AUFMASS_BILDER") + "/replikation-ohne-connect.png");
                });
                dialogs::error(text);
                // The collecting answerer is restored for the rest of the test.
                dialogs::setAnswerer(skript);
            }
            dialoge.clear();

            // The administrator runs what the message names.
            const QString sql = grund.section(QLatin1Char('\n'), 1);
            // For the password case, '…' becomes the password the settings already hold, so the
            // same settings can log in afterwards.
            server.ausfuehren(ohneConnect ? sql : QString(sql).replace(QStringLiteral("'…'"), QStringLiteral("'falsch'")));
            // The network logs in again with unchanged settings and shows its one project.
            if (netz) {
                QTest::mouseClick(w.BtnNetzlogin, Qt::LeftButton);
                QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
                QVERIFY(w.BtnNetzPC->isEnabled() && w.BtnPCNetz->isEnabled());
                QCOMPARE(dm.Netz().Projekt->recordCount(), 1);
                return;
            }
        }
        // The notebook: the next start opens it.
        repl::TDatenModul dm;
        repl::TFormReplikation w(&dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QVERIFY(dm.PC().Projekt->isActive());
    }
};

// QTEST_MAIN calls initMain before the application is created, so the test screen is set up before
// any window exists.
QTEST_MAIN(TestFormReplikation)
#include "tst_formreplikation.moc"
