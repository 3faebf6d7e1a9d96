// The first start as a new user: no settings, a fresh working folder. The
// program must come up with its settings file and an embedded database with
// every table, without asking anything.
#include "testdb.h"

#include "core/schema.h"
#include "platform/data/connection.h"
#include "platform/data/ddl.h"
#include "platform/data/storedproc.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

struct Lauf {
    int code = -1;
    bool getoetet = false;
    QString ausgabe;
};

// One start of the start-up in the folder `home`, killed at step `halt` (0: never).
Lauf starten(const QString& home, int halt) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    p.start(QStringLiteral(ABBRUCH_PROGRAMM), {QString::number(halt)});
    Lauf l;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        l.ausgabe = QStringLiteral("hängt");
        return l;
    }
    l.getoetet = p.exitStatus() == QProcess::CrashExit;
    l.code = p.exitCode();
    l.ausgabe = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return l;
}

QString iniText(const QString& home) {
    QFile f(home + QStringLiteral("/config/Rovidoz/ROVIDOZ.INI"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll()).replace(home, QStringLiteral("<home>"));
}

// The settings of the database the start-up makes: the local engine in the
// working folder, or a new server database named in a prepared settings file.
std::optional<data::ServerSettings> vorbereiten(const QString& engine, const QString& home, QString* warum) {
    bool skip = false;
    auto s = testdb::freshDatabase(engine, warum, &skip);
    if (!s) return s;
    if (s->engine() == data::Engine::SQLite) {
        s->dataDir = home + QStringLiteral("/daten");
        return s;
    }
    {
        data::Connection admin(*testdb::postgresServer());
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(s->databaseName));  // the start-up makes it
    }
    QDir().mkpath(home + QStringLiteral("/config/Rovidoz"));
    QFile ini(home + QStringLiteral("/config/Rovidoz/ROVIDOZ.INI"));
    if (!ini.open(QIODevice::WriteOnly)) return std::nullopt;
    ini.write(QStringLiteral("[Rovidoz]\r\nServerName=%1\r\nServerAdminUser=%2\r\nServerAdminPassword=%3\r\n"
                             "DBName=%4\r\n")
                  .arg(s->serverName, s->user, s->password, s->databaseName)
                  .toLatin1());
    return s;
}

// Every table, the migration's procedures.
QString datenbankFehlt(const data::ServerSettings& s) {
    try {
        data::Connection c(s);
        c.open();
        for (const data::TableDef& t : schema::tables())
            if (!data::tableExists(c, t.name)) return QStringLiteral("Tabelle fehlt: ") + t.name;
        if (data::procedureNames(c).size() != 4) return QStringLiteral("Prozeduren fehlen");
    } catch (const data::DbError& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class TestErststart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A first start killed at any of its steps (each status step, each table
    // created) is completed by the next start: every table, the migration,
    // the settings file as a start without a kill leaves it, and no message.
    void abgebrochenerErststart_data() { testdb::addEngineRows(); }
    void abgebrochenerErststart() {
        QFETCH(QString, engine);
        if (engine == QLatin1String("postgres") && !testdb::postgresServer()) QSKIP("PostgreSQL not available");
        QTemporaryDir referenz;
        QString warum;
        const auto r = vorbereiten(engine, referenz.path(), &warum);
        QVERIFY2(r, qPrintable(warum));
        const Lauf ganz = starten(referenz.path(), 0);
        QVERIFY2(ganz.code == 0 && !ganz.getoetet, qPrintable(ganz.ausgabe));
        const int schritte = ganz.ausgabe.section(QLatin1Char('\n'), 0, 0).toInt();
        QVERIFY2(schritte > 15, qPrintable(ganz.ausgabe));
        QVERIFY2(datenbankFehlt(*r).isEmpty(), qPrintable(datenbankFehlt(*r)));
        const QString iniReferenz = iniText(referenz.path());
        if (r->engine() == data::Engine::SQLite) QVERIFY(iniReferenz.contains(QStringLiteral("ControlKopieErhoehen=1")));  // a new file's value

        for (int halt = 1; halt <= schritte; ++halt) {
            QTemporaryDir home;
            const auto s = vorbereiten(engine, home.path(), &warum);
            QVERIFY2(s, qPrintable(warum));
            const Lauf abgebrochen = starten(home.path(), halt);
            QVERIFY2(abgebrochen.getoetet, qPrintable(QStringLiteral("Schritt %1: %2").arg(halt).arg(abgebrochen.ausgabe)));
            const Lauf weiter = starten(home.path(), 0);
            QVERIFY2(weiter.code == 0 && !weiter.getoetet,
                     qPrintable(QStringLiteral("Schritt %1: %2").arg(halt).arg(weiter.ausgabe)));
            const QString fehlt = datenbankFehlt(*s);
            QVERIFY2(fehlt.isEmpty(), qPrintable(QStringLiteral("Schritt %1: %2").arg(halt).arg(fehlt)));
            QString ini = iniText(home.path());
            if (s->engine() == data::Engine::PostgreSQL) ini.replace(s->databaseName, r->databaseName);
            QCOMPARE(ini, iniReferenz);
        }

        // An empty settings file (what an earlier version could leave when
        // killed while creating it) is created anew with a new file's values.
        if (r->engine() == data::Engine::SQLite) {
            QTemporaryDir home;
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config/Rovidoz"))));
            QFile leer(home.filePath(QStringLiteral("config/Rovidoz/ROVIDOZ.INI")));
            QVERIFY(leer.open(QIODevice::WriteOnly));
            leer.close();
            const Lauf weiter = starten(home.path(), 0);
            QVERIFY2(weiter.code == 0, qPrintable(weiter.ausgabe));
            QCOMPARE(iniText(home.path()), iniReferenz);
        }
    }

    void neuerBenutzer() {
        QTemporaryDir home;
        QProcess programm;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        programm.setProcessEnvironment(env);
        programm.setWorkingDirectory(home.path());
        programm.start(QStringLiteral(AUFMASS_PROGRAMM), {});
        QVERIFY(programm.waitForStarted());

        // The start-up is done when the last table is in place; the program
        // then runs its main window until it is closed.
        const QString ini = home.filePath(QStringLiteral("config/Rovidoz/ROVIDOZ.INI"));
        data::ServerSettings s;
        s.databaseName = QStringLiteral("ROVIDOZ");
        s.dataDir = home.filePath(QStringLiteral("daten"));
        QElapsedTimer uhr;
        uhr.start();
        bool fertig = false;
        while (!fertig && uhr.elapsed() < 30000 && programm.state() == QProcess::Running) {
            programm.waitForFinished(200);
            if (!QFileInfo::exists(ini) || !QFileInfo::exists(s.sqliteFile())) continue;
            data::Connection c(s);
            c.open();
            fertig = true;
            for (const data::TableDef& t : schema::tables()) fertig = fertig && data::tableExists(c, t.name);
            try {
                fertig = fertig && data::procedureNames(c).size() == 4;
            } catch (const data::DbError&) {
                fertig = false;  // the migration has not reached the procedures yet
            }
        }
        QVERIFY2(programm.state() == QProcess::Running, programm.readAllStandardError().constData());
        QVERIFY(fertig);
        programm.kill();
        programm.waitForFinished();
    }
};

QTEST_MAIN(TestErststart)
#include "tst_erststart.moc"
