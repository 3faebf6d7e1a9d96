// The first start as a new user: no settings, a fresh working folder. The
// program must come up with its settings file and an embedded database with
// every table, without asking anything.
#include "fremderbenutzer.h"
#include "testdb.h"

#include "core/dbcheck.h"
#include "core/schema.h"
#include "platform/data/connection.h"
#include "platform/data/ddl.h"
#include "platform/data/storedproc.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Lauf {
    int code = -1;
    bool getoetet = false;
    QString ausgabe;
};

// The user "nobody": root, whom a file's missing write permission does not
// stop, runs the program as that user where it must hold.
constexpr int kNobody = 65534;

// Starts the start-up in the folder `home`, killed at step `halt` (0: never);
// as the user nobody when `alsNobody`; with the folder `nurLesbar` (when
// given) mounted read-only for the program alone (a mount namespace of its
// own); with the settings under `konfig` (default: home/config).
void beginnen(QProcess& p, const QString& home, int halt, bool alsNobody = false, const QString& nurLesbar = {},
              const QString& konfig = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), konfig.isEmpty() ? home + QStringLiteral("/config") : konfig);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    if (!nurLesbar.isEmpty()) {
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" \"$3\""),
                 QStringLiteral("sh"), nurLesbar, QStringLiteral(ABBRUCH_PROGRAMM), QString::number(halt)});
    } else if (alsNobody) {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/laufzeit"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                            QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                            QStringLiteral(ABBRUCH_PROGRAMM), QString::number(halt)});
    } else {
        p.start(QStringLiteral(ABBRUCH_PROGRAMM), {QString::number(halt)});
    }
}

// Waits for the start begun with `beginnen` to end.
Lauf warten(QProcess& p) {
    Lauf l;
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(60000)) {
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

// One start of the start-up in the folder `home`, killed at step `halt` (0: never).
Lauf starten(const QString& home, int halt, bool alsNobody = false, const QString& nurLesbar = {}) {
    QProcess p;
    beginnen(p, home, halt, alsNobody, nurLesbar);
    return warten(p);
}

// The messages of a start, each as the program showed it.
QStringList meldungen(const Lauf& l) {
    QStringList out;
    for (const QString& teil : l.ausgabe.split(QStringLiteral("Meldung: ")).mid(1)) {
        // A message ends where the next line of the program's own begins.
        static const QRegularExpression eigene(QStringLiteral("\n(Dialog: |Fehler: |Meldung: |QStandardPaths)"));
        const QRegularExpressionMatch m = eigene.match(teil);
        out << (m.hasMatch() ? teil.left(m.capturedStart()) : teil).trimmed();
    }
    return out;
}

// The local database of the default settings in `home`, as a version of the
// program before the one form of date-times left it: every table and stored
// procedure, `zeilen` sheets whose date-times are in the older form, the
// file's user_version 0; closed, its journal folded into the file.
data::ServerSettings alteDatei(const QString& home, int zeilen) {
    data::ServerSettings s;
    s.databaseName = QStringLiteral("ROVIDOZ");
    s.dataDir = home + QStringLiteral("/daten");
    QDir().mkpath(s.dataDir);
    data::Connection c(s);
    c.open();
    DatenbankSchema(c).CreateDatenbank();
    DBCheck(c, s.databaseName);
    {
        data::Transaction t(c);
        for (int i = 0; i < zeilen; ++i) {
            const QString datum = i % 3 == 0 ? QStringLiteral("2024-03-31T14:30:00.000") : QStringLiteral("2024-03-31T02:30:00.250");
            c.execCached(QStringLiteral("INSERT INTO blatt (kommnr, blattnr, bezeichnung1, bemerkung, datum, bearbeitet) "
                                        "VALUES ('4711', ?, 'Erdgeschoß Südflügel, Wände und Decken', "
                                        "'Aufmaß mit dem Bauleiter, Maße geprüft', ?, '2024-04-01T00:00:00.000')"),
                         {QString::number(i % 1000), datum})
                .finish();
        }
        t.commit();
    }
    c.exec(QStringLiteral("PRAGMA user_version = 0"));
    c.close();
    return s;
}

// How the date-times of the file stand: its user_version, the values in
// the older and in the one form.
struct Stand {
    int version = -1;
    int alt = -1;
    int neu = -1;
    bool operator==(const Stand&) const = default;
};
char* toString(const Stand& st) {
    return QTest::toString(QStringLiteral("user_version %1, %2 alt, %3 neu").arg(st.version).arg(st.alt).arg(st.neu));
}
// A file of `zeilen` sheets in the older form, and wholly converted.
Stand alt(int zeilen) { return {0, 2 * zeilen, 0}; }
Stand umgestellt(int zeilen) { return {1, 0, 2 * zeilen}; }
Stand stand(const data::ServerSettings& s) {
    data::Connection c(s);
    c.open();
    Stand st;
    QSqlQuery q = c.exec(QStringLiteral("PRAGMA user_version"));
    st.version = q.next() ? q.value(0).toInt() : -1;
    q = c.exec(QStringLiteral("SELECT sum(datum LIKE '%T%') + sum(bearbeitet LIKE '%T%'), "
                              "sum(datum IN ('2024-03-31 14:30:00', '2024-03-31 02:30:00.250')) + "
                              "sum(bearbeitet = '2024-04-01 00:00:00') FROM blatt"));
    if (q.next()) {
        st.alt = q.value(0).toInt();
        st.neu = q.value(1).toInt();
    }
    return st;
}

// The folder and everything in it owned by `uid`.
void besitzer(const QString& ordner, int uid) {
    QDirIterator it(ordner, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList pfade{ordner};
    while (it.hasNext()) pfade << it.next();
    for (const QString& p : pfade) QVERIFY(::chown(QFile::encodeName(p).constData(), uid, uid) == 0);
}

QString iniText(const QString& home) {
    QFile f(home + QStringLiteral("/config/Rovidoz/ROVIDOZ.INI"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll()).replace(home, QStringLiteral("<home>"));
}

// A settings file under the config folder `konfig` for the server database
// of `s`, logging in with `passwort` typed into the file in plain text.
bool serverIni(const QString& konfig, const data::ServerSettings& s, const QString& passwort) {
    QDir().mkpath(konfig + QStringLiteral("/Rovidoz"));
    QFile ini(konfig + QStringLiteral("/Rovidoz/ROVIDOZ.INI"));
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write(QStringLiteral("[Rovidoz]\r\nServerName=%1\r\nServerAdminUser=%2\r\nServerAdminPassword=%3\r\n"
                             "DBName=%4\r\n")
                  .arg(s.serverName, s.user, passwort, s.databaseName)
                  .toLatin1());
    return true;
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
    if (!serverIni(home + QStringLiteral("/config"), *s, s->password)) return std::nullopt;
    return s;
}

// What the data layer answers about writing the database of `s`, asked as
// the user a start runs as (nobody when root).
data::WriteAccess schreibzugriff(const data::ServerSettings& s) {
    FremderBenutzer nobody;
    return data::localWriteAccess(s);
}

// The start's one notice about a database it may not write.
QString nurLesendHinweis(const data::WriteAccess& w) {
    return w.explanationThen(QStringLiteral("Bis dahin arbeitet das Programm nur lesend: Projekte lassen sich suchen, aber "
                                            "nicht öffnen, denn das Öffnen sperrt ein Projekt für die anderen "
                                            "Arbeitsplätze; gespeichert wird nichts."));
}

// The files of the folder, each with its checksum.
QMap<QString, QByteArray> ordnerStand(const QString& ordner) {
    QMap<QString, QByteArray> stand;
    for (const QString& n : QDir(ordner).entryList(QDir::Files | QDir::Hidden)) stand.insert(n, pruefsumme(ordner + QLatin1Char('/') + n));
    return stand;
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

    // The first start on a file that a version before the one form of
    // date-times left, where the file cannot be written now: without write
    // permission, or held by another program for 3 s (within the wait every
    // write of the program has) or for longer. The start goes on; the file
    // stays as it was or is wholly converted; a file left in the older form
    // is named once, in German, with the reason; the next start that can
    // write converts it.
    void alteDatumsformNichtBeschreibbar_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("grund");  // of the message; empty: converted, no message
        QTest::newRow("schreibgeschützt") << "schreibgeschützt" << "die Datei ist für dieses Programm schreibgeschützt";
        QTest::newRow("3 s belegt") << "3 s belegt" << "";
        QTest::newRow("länger belegt") << "länger belegt"
                                       << "ein anderes Programm hält sie auch nach 5 Sekunden Warten noch belegt";
    }
    void alteDatumsformNichtBeschreibbar() {
        QFETCH(QString, fall);
        QFETCH(QString, grund);
        constexpr int zeilen = 300;
        QTemporaryDir home;
        const data::ServerSettings s = alteDatei(home.path(), zeilen);
        const QString datei = s.sqliteFile();
        const QByteArray vorher = pruefsumme(datei);
        const bool nobody = fall == QStringLiteral("schreibgeschützt") && ::geteuid() == 0;
        Lauf lauf;
        QElapsedTimer uhr;
        if (fall == QStringLiteral("schreibgeschützt")) {
            if (nobody) {
                QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("laufzeit"))));
                QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("laufzeit")), QFileDevice::ReadOwner |
                                                                                          QFileDevice::WriteOwner |
                                                                                          QFileDevice::ExeOwner));
                besitzer(home.path(), kNobody);
            }
            QVERIFY(QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            lauf = starten(home.path(), 0, nobody);
            QVERIFY(QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ReadOther));
        } else {
            // Another program holds the file's write lock.
            data::Connection halter(s);
            halter.open();
            halter.exec(QStringLiteral("BEGIN IMMEDIATE"));
            QProcess p;
            uhr.start();
            beginnen(p, home.path(), 0);
            if (fall == QLatin1String("3 s belegt")) {
                QTest::qWait(3000);
                QCOMPARE(p.state(), QProcess::Running);
                halter.exec(QStringLiteral("ROLLBACK"));
            }
            lauf = warten(p);
            const qint64 dauer = uhr.elapsed();
            if (fall == QStringLiteral("länger belegt")) halter.exec(QStringLiteral("ROLLBACK"));
            halter.close();
            // The start waited for the file as every write of the program does.
            QVERIFY2(dauer >= (grund.isEmpty() ? 3000 : 5000), qPrintable(QString::number(dauer)));
        }
        QVERIFY2(!lauf.getoetet, qPrintable(lauf.ausgabe));
        // The start went through all its steps (their number comes first).
        QVERIFY2(lauf.ausgabe.section(QLatin1Char('\n'), 0, 0).toInt() > 15, qPrintable(lauf.ausgabe));
        if (grund.isEmpty()) {
            QVERIFY2(lauf.code == 0, qPrintable(lauf.ausgabe));
            QCOMPARE(stand(s), umgestellt(zeilen));
            return;
        }
        QVERIFY2(lauf.code == 2, qPrintable(lauf.ausgabe));
        QStringList erwartet{QStringLiteral("Die Datenbank „%1“ enthält noch Datums- und Zeitangaben in einer älteren "
                                            "Form („2024-03-31T14:30:00.000“ statt „2024-03-31 14:30:00“) und kann jetzt "
                                            "nicht umgestellt werden: %2. Das Programm arbeitet mit der älteren Form "
                                            "weiter; die Umstellung folgt beim nächsten Start, bei dem die Datei "
                                            "beschrieben werden kann.")
                                 .arg(QFileInfo(datei).absoluteFilePath(), grund)};
        // A file this user may not write is told first, with what an administrator must do.
        if (fall == QStringLiteral("schreibgeschützt")) {
            QVERIFY(QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            erwartet.prepend(nurLesendHinweis(schreibzugriff(s)));
            QVERIFY(QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ReadOther));
        }
        QCOMPARE(meldungen(lauf), erwartet);
        QCOMPARE(pruefsumme(datei), vorher);
        QCOMPARE(stand(s), alt(zeilen));

        // The next start that can write converts, and says nothing.
        const Lauf weiter = starten(home.path(), 0, nobody);
        QVERIFY2(weiter.code == 0 && !weiter.getoetet, qPrintable(weiter.ausgabe));
        QCOMPARE(stand(s), umgestellt(zeilen));
    }

    // A database the program may not write, or cannot take for its own,
    // started as a user without write rights where the machine allows (nobody
    // when root): the data folder (the file itself written by root, or the
    // file writable: the engine needs the folder even to read), the data
    // folder on a read-only mount, the file alone (the folder writable), a
    // text file in the database's place, a file of a newer build. Each is
    // named in German before anything else, with the user and what an
    // administrator must do; where the program can still read (the file
    // alone, the newer file) it starts and says so once; the file stays
    // byte for byte as it was. Where it can read, a report is written from it
    // as well.
    void nichtBeschreibbar_data() {
        QTest::addColumn<QString>("fall");
        QTest::newRow("Ordner schreibgeschützt") << "ordner";
        QTest::newRow("Ordner schreibgeschützt, Datei beschreibbar") << "ordnerDateiBeschreibbar";
        QTest::newRow("Ordner nur lesbar eingehängt") << "eingehaengt";
        QTest::newRow("Datei schreibgeschützt") << "datei";
        QTest::newRow("Textdatei") << "textdatei";
        QTest::newRow("Datei einer neueren Version") << "neuer";
    }
    void nichtBeschreibbar() {
        QFETCH(QString, fall);
        QTemporaryDir home;
        data::ServerSettings s = alteDatei(home.path(), 0);
        const QString datei = QFileInfo(s.sqliteFile()).absoluteFilePath();
        {
            data::Connection c(s);
            c.open();
            c.exec(QStringLiteral("PRAGMA user_version = %1").arg(fall == QLatin1String("neuer") ? 7 : 1));
            c.exec(QStringLiteral("INSERT INTO projekt (kommnr, bezeichn, baustelle, lock) VALUES "
                                  "('4711', 'Neubau Grundschule Süd', 'Schulstraße 1', 0)"));
            c.exec(QStringLiteral("INSERT INTO position (kommnr, losnr, titelnr, posnr, posbez1, einheit, mengeges) "
                                  "VALUES ('4711', '1', '01', '0010', 'Innenputz Kalkzement', 'm2', 1250.5)"));
        }
        if (fall == QLatin1String("textdatei")) {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("Projekt;Bezeichnung\r\n4711;Neubau Grundschule Süd\r\n");
        }
        const bool eingehaengt = fall == QLatin1String("eingehaengt");
        const bool nobody = alsRoot() && !eingehaengt;
        if (nobody) {
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("laufzeit"))));
            QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("laufzeit")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            besitzer(home.path(), kNobody);
        }
        // What this user may not write: root's where root, else without the write bit.
        auto schuetzen = [](const QString& pfad, bool ordner) {
            const QByteArray p = QFile::encodeName(pfad);
            if (alsRoot()) return ::chown(p.constData(), 0, 0) == 0 && ::chmod(p.constData(), ordner ? 0755 : 0644) == 0;
            return ::chmod(p.constData(), ordner ? 0555 : 0444) == 0;
        };
        if (fall.startsWith(QLatin1String("ordner"))) QVERIFY(schuetzen(s.dataDir, true));
        if (fall == QLatin1String("ordner") || fall == QLatin1String("datei")) QVERIFY(schuetzen(datei, false));
        const QMap<QString, QByteArray> vorher = ordnerStand(s.dataDir);
        const QByteArray dateiVorher = pruefsumme(datei);

        // A mount of its own needs root (and a machine that lets it make one).
        if (eingehaengt && !alsRoot()) QSKIP("no read-only mount without root");
        const Lauf lauf = starten(home.path(), 0, nobody, eingehaengt ? s.dataDir : QString());
        if (eingehaengt && lauf.code != 3 &&
            (lauf.ausgabe.contains(QLatin1String("unshare")) || lauf.ausgabe.contains(QLatin1String("mount"))))
            QSKIP(qPrintable(QStringLiteral("no read-only mount here: ") + lauf.ausgabe));
        QVERIFY2(!lauf.getoetet, qPrintable(lauf.ausgabe));
        if (!alsRoot()) QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0755) == 0);

        const QString eroeffnung = QStringLiteral("Die Datenbank „%1“ kann nicht geöffnet werden. ").arg(datei);
        const QString ende = QStringLiteral("Bis dahin kann das Programm nicht starten.");
        if (fall.startsWith(QLatin1String("ordner")) || eingehaengt) {
            QString grund;
            if (eingehaengt) {
                grund = QStringLiteral("Der Datenordner „%1“ liegt auf einem Dateisystem, das nur zum Lesen eingehängt ist "
                                       "(Einhängepunkt „%1“); dort kann der Benutzer „%2“ nichts schreiben. Die Datenbank "
                                       "legt dort neben ihrer Datei eigene Hilfsdateien an, auch zum Lesen. Ein "
                                       "Administrator muss es zum Schreiben einhängen, zum Beispiel:\nmount -o "
                                       "remount,rw '%1'\n")
                            .arg(s.dataDir, QStringLiteral("root"));
            } else {
                if (!alsRoot()) QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0555) == 0);
                const data::WriteAccess w = schreibzugriff(s);
                if (!alsRoot()) QVERIFY(::chmod(QFile::encodeName(s.dataDir).constData(), 0755) == 0);
                QCOMPARE(int(w.obstacle), int(data::WriteAccess::Obstacle::FolderNotWritable));
                QVERIFY2(w.explanation().contains(QStringLiteral("„%1“").arg(FremderBenutzer::name())), qPrintable(w.explanation()));
                grund = w.explanationThen(QString());
            }
            // No connection failure, no installation dialog: the reason, and the start ends.
            QVERIFY2(lauf.code == 3, qPrintable(lauf.ausgabe));
            QVERIFY2(meldungen(lauf).isEmpty() && !lauf.ausgabe.contains(QLatin1String("Dialog: ")), qPrintable(lauf.ausgabe));
            QCOMPARE(lauf.ausgabe.section(QStringLiteral("Fehler: "), 1), eroeffnung + grund + ende);
        } else if (fall == QLatin1String("textdatei")) {
            QVERIFY2(lauf.code == 3, qPrintable(lauf.ausgabe));
            QVERIFY2(meldungen(lauf).isEmpty() && !lauf.ausgabe.contains(QLatin1String("Dialog: ")), qPrintable(lauf.ausgabe));
            QCOMPARE(lauf.ausgabe.section(QStringLiteral("Fehler: "), 1),
                     QStringLiteral("Die Datei „%1“ ist keine Datenbank dieses Programms: das Datenbankprogramm erkennt "
                                    "ihren Inhalt nicht (eine Datei anderer Art oder eine beschädigte Datenbank). Das "
                                    "Programm hat sie nicht verändert. Bitte prüfen, ob Datenordner und Datenbankname "
                                    "richtig eingestellt sind; ist die Datei beschädigt, muss sie aus einer Sicherung "
                                    "zurückgeholt werden.")
                         .arg(datei));
        } else {
            // It starts through every step and says once that nothing can be saved.
            data::WriteAccess w;
            if (fall == QLatin1String("datei")) {
                w = schreibzugriff(s);
                QCOMPARE(int(w.obstacle), int(data::WriteAccess::Obstacle::FileNotWritable));
            } else {
                w.obstacle = data::WriteAccess::Obstacle::NewerFormat;
                w.database = datei;
                w.fileFormat = 7;
            }
            QVERIFY2(lauf.code == 2, qPrintable(lauf.ausgabe));
            QVERIFY2(lauf.ausgabe.section(QLatin1Char('\n'), 0, 0).toInt() > 15, qPrintable(lauf.ausgabe));
            QCOMPARE(meldungen(lauf), QStringList{nurLesendHinweis(w)});

            // A report from it, as the same user.
            QProcess bericht;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("laufzeit")));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            bericht.setProcessEnvironment(env);
            bericht.setWorkingDirectory(home.path());
            const QString pdf = home.filePath(QStringLiteral("liste.pdf"));
            QStringList argumente{QStringLiteral("TPrintPosListeHochForm"), QStringLiteral("4711"), pdf};
            if (nobody)
                bericht.start(QStringLiteral("setpriv"),
                              QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                          QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                          QStringLiteral(BERICHTPDF)} +
                                  argumente);
            else
                bericht.start(QStringLiteral(BERICHTPDF), argumente);
            QVERIFY(bericht.waitForFinished(60000));
            QVERIFY2(bericht.exitCode() == 0, bericht.readAllStandardError().constData());
            QVERIFY(QFileInfo(pdf).size() > 1000);
        }
        // Nothing was written into the file, and the folder holds what it held
        // (the engine's companion files of a file it read aside).
        QCOMPARE(pruefsumme(datei), dateiVorher);
        QMap<QString, QByteArray> danach = ordnerStand(s.dataDir);
        danach.removeIf([&vorher](const auto& e) { return !vorher.contains(e.key()) && (e.key().endsWith(QLatin1String("-wal")) || e.key().endsWith(QLatin1String("-shm"))); });
        QCOMPARE(danach.keys(), vorher.keys());
        QCOMPARE(danach.value(QStringLiteral("ROVIDOZ.sqlite")), dateiVorher);
    }

    // A start killed while it converts the older form of date-times leaves
    // the file as it was, byte for byte, or wholly converted; the next start
    // converts it. Killed when the conversion has written a share of the
    // file into its journal.
    void alteDatumsformAbgebrochen_data() {
        QTest::addColumn<double>("anteil");   // of the file's size, written into the journal
        QTest::addColumn<bool>("vorCommit");  // killed before the conversion can have ended
        QTest::newRow("früh") << 0.02 << true;
        QTest::newRow("mitten") << 0.35 << true;
        QTest::newRow("spät") << 0.7 << false;
    }
    void alteDatumsformAbgebrochen() {
        QFETCH(double, anteil);
        QFETCH(bool, vorCommit);
        constexpr int zeilen = 200000;
        // One file for every row, big enough that its conversion takes a while.
        static QTemporaryDir vorlage;
        static const data::ServerSettings quelle = alteDatei(vorlage.path(), zeilen);
        QTemporaryDir home;
        data::ServerSettings s = quelle;
        s.dataDir = home.filePath(QStringLiteral("daten"));
        QVERIFY(QDir().mkpath(s.dataDir));
        QVERIFY(QFile::copy(quelle.sqliteFile(), s.sqliteFile()));
        const QByteArray vorher = pruefsumme(s.sqliteFile());
        const qint64 schwelle = qint64(anteil * QFileInfo(s.sqliteFile()).size());

        QProcess p;
        beginnen(p, home.path(), 0);
        const QString journal = s.sqliteFile() + QStringLiteral("-wal");
        bool getoetet = false;
        while (!getoetet && !p.waitForFinished(1)) {
            if (QFileInfo(journal).size() > schwelle) {
                p.kill();
                getoetet = true;
            }
        }
        const Lauf lauf = warten(p);
        QVERIFY2(getoetet && lauf.getoetet, qPrintable(lauf.ausgabe));

        // As it was, byte for byte (before anything opens it again), or wholly converted.
        const bool wieVorher = pruefsumme(s.sqliteFile()) == vorher;
        if (vorCommit) QVERIFY(wieVorher);
        QCOMPARE(stand(s), wieVorher ? alt(zeilen) : umgestellt(zeilen));
        const Lauf weiter = starten(home.path(), 0);
        QVERIFY2(weiter.code == 0 && !weiter.getoetet, qPrintable(weiter.ausgabe));
        QCOMPARE(stand(s), umgestellt(zeilen));
    }

    // A login the server refuses at the start: without CONNECT on the
    // database, or with a wrong password. The start names the reason in
    // German with what an administrator must do, then the message and the
    // dialog of a start without connection; the start that follows the
    // dialog ends without telling the same reason again. After the statement
    // it names, the same settings start.
    void anmeldungAbgelehnt_data() {
        QTest::addColumn<bool>("ohneConnect");
        QTest::newRow("ohne CONNECT") << true;
        QTest::newRow("falsches Passwort") << false;
    }
    void anmeldungAbgelehnt() {
        QFETCH(bool, ohneConnect);
        const auto admin = testdb::postgresServer();
        if (!admin) QSKIP("PostgreSQL not available");
        QString warum;
        bool skip = false;
        const auto db = testdb::freshDatabase(QStringLiteral("postgres"), &warum, &skip);
        QVERIFY2(db, qPrintable(warum));
        const QString login = testdb::freshLogin(QStringLiteral("bauleiter_süd_"), QStringLiteral("richtig"));
        data::Connection c(*db);
        c.open();
        DatenbankSchema(c).CreateDatenbank();
        DBCheck(c, db->databaseName);
        const QString rolle = testdb::quotedName(login);
        c.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(rolle));
        c.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(rolle));
        if (ohneConnect) c.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(db->databaseName));

        QTemporaryDir home;
        data::ServerSettings als = *db;
        als.user = login;
        QVERIFY(serverIni(home.filePath(QStringLiteral("config")), als,
                          ohneConnect ? QStringLiteral("richtig") : QStringLiteral("falsch")));

        const QString grund =
            ohneConnect
                ? QStringLiteral("Der Anmeldung „%1“ fehlt das Recht, sich mit der Datenbank „%2“ zu verbinden. Ein "
                                 "Administrator muss es erteilen:\nGRANT CONNECT ON DATABASE \"%2\" TO \"%1\";")
                      .arg(login, db->databaseName)
                : QStringLiteral("Der Server „%1“ hat die Anmeldung „%2“ abgelehnt: Benutzername oder Passwort stimmen "
                                 "nicht. Bitte beide in der ROVIDOZ.INI prüfen (Einstellungen „ServerAdminUser“ und "
                                 "„ServerAP1“); stimmen sie, muss ein Administrator das Passwort der Anmeldung neu "
                                 "setzen:\nALTER ROLE \"%2\" PASSWORD '…';")
                      .arg(db->serverName, login);
        const QString ende = QStringLiteral("\n\nMeldung der Datenbank: ");
        const Lauf lauf = starten(home.path(), 0);
        QVERIFY2(lauf.code == 3 && !lauf.getoetet, qPrintable(lauf.ausgabe));
        const QStringList m = meldungen(lauf);
        QCOMPARE(m.size(), 2);
        QVERIFY2(m.at(0).startsWith(grund + ende), qPrintable(m.at(0)));
        QCOMPARE(m.at(1), QStringLiteral("Keine Verbindung zur Datenbank (1). Bitte im nachfolgenden Dialog einstellen "
                                         "und testen."));
        // Nothing is told after the dialog.
        const qsizetype dialog = lauf.ausgabe.indexOf(QStringLiteral("\nDialog: Installation der Datenbank"));
        QVERIFY2(dialog > 0, qPrintable(lauf.ausgabe));
        const QString danach = lauf.ausgabe.mid(dialog + 1);
        QVERIFY2(!danach.contains(QStringLiteral("Fehler: ")) && !danach.contains(QStringLiteral("Meldung: ")),
                 qPrintable(lauf.ausgabe));
        QVERIFY(!lauf.ausgabe.contains(QLatin1String("falsch")));

        // The administrator runs what the message names.
        const QString sql = grund.section(QLatin1Char('\n'), 1);
        c.exec(ohneConnect ? sql : QString(sql).replace(QStringLiteral("'…'"), QStringLiteral("'falsch'")));
        const Lauf weiter = starten(home.path(), 0);
        QVERIFY2(weiter.code == 0 && !weiter.getoetet, qPrintable(weiter.ausgabe));
    }

    // Two first starts at the same moment on one database, each with the
    // settings of its own workstation: none there yet, or an empty one (a
    // file of no bytes; a database without tables). Both come up without a
    // message; the tables and procedures are made once. Ten times.
    void zweiErststarts_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("leer");  // an empty database is there, else none
        QTest::newRow("sqlite, keine Datei") << "sqlite" << false;
        QTest::newRow("sqlite, leere Datei") << "sqlite" << true;
        QTest::newRow("postgres, keine Datenbank") << "postgres" << false;
        QTest::newRow("postgres, leere Datenbank") << "postgres" << true;
    }
    void zweiErststarts() {
        QFETCH(QString, engine);
        QFETCH(bool, leer);
        if (engine == QLatin1String("postgres") && !testdb::postgresServer()) QSKIP("PostgreSQL not available");
        for (int runde = 1; runde <= 10; ++runde) {
            QTemporaryDir ordner;  // the working folder both start in (its daten/ is the local database's)
            QString warum;
            bool skip = false;
            auto s = testdb::freshDatabase(engine, &warum, &skip);
            QVERIFY2(s, qPrintable(warum));
            const QString konfigA = ordner.filePath(QStringLiteral("a")), konfigB = ordner.filePath(QStringLiteral("b"));
            if (s->engine() == data::Engine::SQLite) {
                s->dataDir = ordner.filePath(QStringLiteral("daten"));
                if (leer) {
                    QVERIFY(QDir().mkpath(s->dataDir));
                    QFile datei(s->sqliteFile());
                    QVERIFY(datei.open(QIODevice::WriteOnly));
                }
            } else {
                if (!leer) {
                    data::Connection admin(*testdb::postgresServer());
                    admin.open();
                    admin.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(s->databaseName));
                }
                QVERIFY(serverIni(konfigA, *s, s->password));
                QVERIFY(serverIni(konfigB, *s, s->password));
            }
            QProcess a, b;
            beginnen(a, ordner.path(), 0, false, {}, konfigA);
            beginnen(b, ordner.path(), 0, false, {}, konfigB);
            for (const Lauf& l : {warten(a), warten(b)})
                QVERIFY2(l.code == 0 && !l.getoetet,
                         qPrintable(QStringLiteral("Runde %1: %2").arg(runde).arg(l.ausgabe)));
            QVERIFY2(datenbankFehlt(*s).isEmpty(), qPrintable(datenbankFehlt(*s)));
            data::Connection c(*s);
            c.open();
            QStringList tabellen = data::tableNames(c);
            tabellen.removeAll(QStringLiteral("stp_catalog"));  // the local engine's procedures
            QCOMPARE(tabellen.size(), schema::tables().size());
            QCOMPARE(data::procedureNames(c).size(), 4);
        }
    }

    // A login that lacks rights on the program's tables (here every right on
    // BLATT) on a database an administrator set up: the start tells once, in
    // German, each missing right with the statement that grants it, and
    // ends; after that statement the same login starts.
    void fehlendeRechte() {
        TESTDB_FRESH_POSTGRES(db);
        data::Connection c(db);
        c.open();
        DatenbankSchema(c).CreateDatenbank();
        DBCheck(c, db.databaseName);
        const QString login = testdb::freshLogin(QStringLiteral("polier_müller_"), QStringLiteral("Mörtel 7"));
        const QString rolle = testdb::quotedName(login);
        for (const data::TableDef& t : schema::tables())
            if (t.name != QLatin1String("BLATT"))
                c.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(t.name, rolle));
        c.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO ") + rolle);
        QTemporaryDir home;
        data::ServerSettings als = db;
        als.user = login;
        QVERIFY(serverIni(home.filePath(QStringLiteral("config")), als, QStringLiteral("Mörtel 7")));

        const QString grant = QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE public.blatt TO %1;").arg(rolle);
        const Lauf lauf = starten(home.path(), 0);
        QVERIFY2(lauf.code == 3 && !lauf.getoetet, qPrintable(lauf.ausgabe));
        QCOMPARE(meldungen(lauf), QStringList());
        QVERIFY2(!lauf.ausgabe.contains(QStringLiteral("Dialog: ")), qPrintable(lauf.ausgabe));
        QCOMPARE(lauf.ausgabe.count(QStringLiteral("Fehler: ")), 1);
        const QString erwartet =
            QStringLiteral("Fehler: Dem Benutzer „%1“ fehlen in der Datenbank „%2“ auf dem Server „%3“ diese Rechte für "
                           "dieses Programm:\n– Tabelle BLATT: Lesen, Einfügen, Ändern, Löschen (SELECT, INSERT, UPDATE, "
                           "DELETE)\nEin Administrator muss sie in dieser Datenbank gewähren:\n%4\n\nSobald die Rechte "
                           "gewährt sind, das Programm neu starten.")
                .arg(login, db.databaseName, db.serverName, grant);
        QVERIFY2(lauf.ausgabe.contains(erwartet), qPrintable(lauf.ausgabe));

        c.exec(grant);
        const Lauf weiter = starten(home.path(), 0);
        QVERIFY2(weiter.code == 0 && !weiter.getoetet, qPrintable(weiter.ausgabe));
    }
};

QTEST_MAIN(TestErststart)
#include "tst_erststart.moc"
