// The first start as a new user: no settings, a fresh working folder. The
// program must come up with its settings file and an embedded database with
// every table, without asking anything.
#include "frame/schema.h"
#include "platform/data/connection.h"
#include "platform/data/ddl.h"
#include "platform/data/storedproc.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestErststart : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
