// An import killed at any moment: a child process imports 5,000 positions and
// is killed at many points; then the position matching runs, and no two ERP
// records may link one position while every bill-position record of the
// project links an existing position of it. Also: positions deleted on
// purpose stay deleted, and matching adds the Lose and titles a project lacks.
// On both engines.
#include "erpfixture.h"

#include "core/inidaten.h"
#include "core/tools.h"
#include "datenmodulfixture.h"
#include "erp/erpuebernahme.h"
#include "platform/data/tabledataset.h"
#include "platform/dialogs/dialogs.h"
#include "platform/records/recordfile.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace erp;

namespace {

// With one title per 100 positions this gives 50 titles. The position file holds 1 Los, 50 title
// and 5000 position records.
constexpr int kPositionen = 5000;
// The project key, padded with blanks to 10 characters.
const QString kKommnr = QStringLiteral("5000      ");

// Writes one project record and then the position file: a Los, then before every 100th position a
// title numbered i / 100. Each position gets a six-digit number and quantity 10 + i in slot 0, for
// example 000123 with 133 under title 1.
void erpSchreiben(const QString& ordner, int positionen) {
    TFktRecord p;
    p.setText(TFktRecord::Kommnr, kKommnr.toLatin1());
    p.setText(TFktRecord::Bezeichn, "Abbruch");
    records::createFile(ordner + QStringLiteral("/QX_FKT_1.DAT"), TFktRecord::layout(), {p.daten()});
    QList<QByteArray> saetze;
    TLtpRecord l;
    l.setByte(TLtpRecord::Art, 'L');
    l.setText(TLtpRecord::Kommnr, kKommnr.toLatin1());
    l.setText(TLtpRecord::Losnr, "1");
    saetze << l.daten();
    for (int i = 0; i < positionen; ++i) {
        if (i % 100 == 0) {
            TLtpRecord t;
            t.setByte(TLtpRecord::Art, 'T');
            t.setText(TLtpRecord::Kommnr, kKommnr.toLatin1());
            t.setText(TLtpRecord::Losnr, "1");
            t.setText(TLtpRecord::Titelnr, QByteArray::number(i / 100));
            saetze << t.daten();
        }
        TLtpRecord r;
        r.setByte(TLtpRecord::Art, 'P');
        r.setText(TLtpRecord::Kommnr, kKommnr.toLatin1());
        r.setText(TLtpRecord::Losnr, "1");
        r.setText(TLtpRecord::Titelnr, QByteArray::number(i / 100));
        r.setText(TLtpRecord::Posnr, QByteArray::number(i).rightJustified(6, '0'));
        r.setText(TLtpRecord::PosText1, "Wand streichen");
        r.setMenge(0, 10.0 + i);
        saetze << r.daten();
    }
    records::createFile(erpfix::ltpPfad(ordner), TLtpRecord::layout(), saetze);
}

// The links of the project's bill-position records in file order.
QList<qint16> links(const QString& ordner) {
    // A link of 0 means the record links no position.
    QList<qint16> out;
    TLtpRecord r;
    for (const QByteArray& d : erpfix::saetze(erpfix::ltpPfad(ordner))) {
        r.daten() = d;
        // Only position records of the test project count; the Los and titles are skipped.
        if (r.art() == 'P' && r.text(TLtpRecord::Kommnr) == kKommnr.toLatin1()) out << r.lfdnr();
    }
    return out;
}

// The child: imports the project into the blank project row and says when done.
int kindImport() {
    data::ServerSettings s;
    s.serverName = qEnvironmentVariable("ABBRUCH_SERVER");
    s.user = qEnvironmentVariable("ABBRUCH_USER");
    s.password = qEnvironmentVariable("ABBRUCH_PASSWORT");
    s.databaseName = qEnvironmentVariable("ABBRUCH_DB");
    s.dataDir = qEnvironmentVariable("ABBRUCH_DATEN");
    // Each dialog text goes to stderr and is answered true, so the child never waits for input.
    // The parent shows stderr when an expectation fails.
    dialogs::setAnswerer([](dialogs::Kind, const QString&, const QString& text) {
        fprintf(stderr, "%s\n", qPrintable(text));
        return true;
    });
    // The same database the parent prepared, blank project row included.
    auto modul = dmfixture::erzeugen(s);  // the parent's database, as the start-up finds it
    TDatenModul& dm = *modul;
    DatenModul = &dm;
    IniDaten.MasterVerzeichnis = qEnvironmentVariable("ABBRUCH_ERP");
    IniDaten.MasterDatei = QStringLiteral("Quorbex");
    dm.TabProjekt->open();
    dm.TabPosition->open();
    if (!dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("")})) return 2;
    ErpDateien erp(ErpEinstellungenAusIni());
    if (erp.FktOeffnen() != 0) return 3;
    TQuorbexImport import(dm, erp);
    // Marks in the linking phase, so that the parent can kill there too.
    int n = 0;
    import.Fortschritt = [&n](const QString&, const QString&) {
        ++n;
        if (n == 1 || n == 700 || n == 2500 || n == kPositionen - 1) {
            fprintf(stdout, "P%d\n", n);
            fflush(stdout);
        }
    };
    // Written and flushed just before the import starts; the time-based points count from here.
    fprintf(stdout, "los\n");
    fflush(stdout);
    const bool ok = import.Importieren(kKommnr) == TQuorbexImport::Ausgang::Importiert;
    fprintf(stdout, "fertig\n");
    // Exit code 0 only when the outcome is Importiert.
    return ok ? 0 : 1;
}

// The data module on a database whose procedures are installed already.
std::unique_ptr<TDatenModul> wiederOeffnen(const data::ServerSettings& s, const QString& ordner) {
    // Sets the same globals as the child and opens the five data sets the matching and the checks
    // use.
    auto dm = dmfixture::erzeugen(s);
    DatenModul = dm.get();
    IniDaten.MasterVerzeichnis = ordner;
    IniDaten.MasterDatei = QStringLiteral("Quorbex");
    for (data::DataSet* ds : {static_cast<data::DataSet*>(dm->TabProjekt), static_cast<data::DataSet*>(dm->TabPosition),
                              static_cast<data::DataSet*>(dm->TabTitel), static_cast<data::DataSet*>(dm->TabLos),
                              static_cast<data::DataSet*>(dm->TabPosMenge)})
        ds->open();
    return dm;
}

}  // namespace

class TestImportAbbruch : public QObject {
    Q_OBJECT
private slots:
    // The global points into a data module the test destroys, so it is cleared after every test
    // function.
    void cleanup() { DatenModul = nullptr; }

    void killedImport_data() { testdb::addEngineRows(); }
    void killedImport() {
        QFETCH(QString, engine);
        // Points spread over the whole import: at its start and during the one
        // transaction (by time), while the records get their links (by the
        // child's marks), and not at all.
        struct Punkt {
            const char* marke;
            int ms;
        };
        // Each point names the mark to wait for and the milliseconds to wait after it before the
        // kill. The null mark lets the child run to its end.
        const QList<Punkt> punkte = {{"los", 0},   {"los", 60},  {"los", 300},   {"los", 900},   {"P1", 0},
                                     {"P700", 0},  {"P2500", 3}, {"P4999", 0},   {nullptr, -1}};
        int verknuepftBeiAbbruch = 0, leerBeiAbbruch = 0;
        for (const Punkt& punkt : punkte) {
            QString grund;
            bool skip = false;
            // A fresh database for every point. A missing engine skips the test; any other failure
            // fails it.
            const auto s = testdb::freshDatabase(engine, &grund, &skip);
            if (!s && skip) QSKIP(qPrintable(grund));
            QVERIFY2(s, qPrintable(grund));
            QTemporaryDir ordner;
            erpSchreiben(ordner.path(), kPositionen);
            {
                auto dm = erpfix::datenModul(*s, ordner.path());
                erpfix::projektAnlegen(*dm, QString());
                // The parent closes its sessions before the child works on the same database.
                dm->SitzungenSchliessen();
            }
            QProcess kind;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ABBRUCH_KIND"), QStringLiteral("1"));
            env.insert(QStringLiteral("ABBRUCH_SERVER"), s->serverName);
            env.insert(QStringLiteral("ABBRUCH_USER"), s->user);
            env.insert(QStringLiteral("ABBRUCH_PASSWORT"), s->password);
            env.insert(QStringLiteral("ABBRUCH_DB"), s->databaseName);
            env.insert(QStringLiteral("ABBRUCH_DATEN"), s->dataDir);
            env.insert(QStringLiteral("ABBRUCH_ERP"), ordner.path());
            kind.setProcessEnvironment(env);
            // Starts this same executable; main sees ABBRUCH_KIND and runs kindImport instead of
            // the tests.
            kind.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(kind.waitForStarted());
            if (punkt.marke) {
                QByteArray gelesen;
                const QByteArray marke = QByteArray(punkt.marke) + '\n';
                while (!gelesen.contains(marke) && kind.waitForReadyRead(60000)) gelesen += kind.readAllStandardOutput();
                QVERIFY2(gelesen.contains(marke), qPrintable(QString::fromLocal8Bit(kind.readAllStandardError())));
                if (punkt.ms > 0) QTest::qWait(punkt.ms);
                kind.kill();
            }
            // A killed child is already finished; the uninterrupted one gets up to two minutes.
            QVERIFY(kind.state() == QProcess::NotRunning || kind.waitForFinished(120000));
            const QString ausgabe = QString::fromLocal8Bit(kind.readAllStandardError());
            // Only the run that is never killed must end normally with code 0.
            if (!punkt.marke) QVERIFY2(kind.exitCode() == 0 && kind.exitStatus() == QProcess::NormalExit, qPrintable(ausgabe));

            auto dm = wiederOeffnen(*s, ordner.path());
            const QList<qint16> vorher = links(ordner.path());
            // A project row with the key means the import's transaction was committed.
            const bool uebernommen =
                erpfix::wert(*dm, "SELECT count(*) FROM projekt WHERE kommnr = ?", {kKommnr}).toInt() == 1;
            int verknuepft = 0;
            for (qint16 nr : vorher) verknuepft += nr != 0;
            if (!uebernommen) {
                // Killed before the commit: nothing in the database, nothing in the ERP.
                QCOMPARE(verknuepft, 0);
                QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 0);
                QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM los").toInt(), 0);
                ++leerBeiAbbruch;
                dm->SitzungenSchliessen();
                continue;
            }
            // Counts committed runs killed before every record got its link.
            if (verknuepft < kPositionen) ++verknuepftBeiAbbruch;
            // The matching completes the project.
            QVERIFY(dm->TabProjekt->locate(QStringLiteral("kommnr"), {kKommnr}));
            ScriptedDialogs dialoge;
            ErpDateien erp(ErpEinstellungenAusIni());
            const QString schluessel = ErpSchluessel(erp, dm->TabProjekt->fieldByName("kommnr").asString());
            QCOMPARE(schluessel, kKommnr);
            const AbgleichListe liste = AbgleichAuflisten(erp, schluessel, dm.get());
            // Once committed, the list already counts all 5000 as taken over. The matching adds no
            // position, yet afterwards every record must link a distinct existing position of the
            // project.
            QCOMPARE(liste.uebernommen, kPositionen);
            int neu = -1;
            QVERIFY2(PositionenAbgleichen(*dm, erp, schluessel, &neu), qPrintable(dialoge.texts().join('|')));
            QCOMPARE(neu, 0);
            ErpSchliessen(erp);
            const QList<qint16> nachher = links(ordner.path());
            QCOMPARE(nachher.size(), kPositionen);
            QSet<int> positionen;
            for (const QVariantList& z :
                 erpfix::zeilen(*dm, "SELECT lfdnr FROM position WHERE kommnr = ?", {kKommnr}))
                positionen.insert(z.at(0).toInt());
            // All 5000 positions exist in the database, whatever the kill point.
            QCOMPARE(positionen.size(), kPositionen);
            QSet<int> gesehen;
            for (qint16 nr : nachher) {
                QVERIFY2(positionen.contains(nr), qPrintable(QString::number(nr)));
                QVERIFY2(!gesehen.contains(nr), qPrintable(QStringLiteral("doppelt: %1").arg(nr)));
                gesehen.insert(nr);
            }
            // The erpverknuepfung table is empty once the matching is done.
            QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM erpverknuepfung").toInt(), 0);
            QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM posmenge").toInt(), kPositionen);
            QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM los WHERE kommnr = ?", {kKommnr}).toInt(), 1);
            // One title row per 100 positions, 50 in all.
            QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM titel WHERE kommnr = ?", {kKommnr}).toInt(),
                     kPositionen / 100);
            dm->SitzungenSchliessen();
        }
        qInfo("killed before the commit: %d, during the links: %d", leerBeiAbbruch, verknuepftBeiAbbruch);
        // The points must have met both phases.
        QVERIFY(leerBeiAbbruch > 0);
        QVERIFY(verknuepftBeiAbbruch > 0);
    }

    // A position deleted on purpose stays deleted, and the list counts it as
    // taken over; Lose and titles the project lacks are added.
    void deletedStaysAndLoseComplete_data() { testdb::addEngineRows(); }
    void deletedStaysAndLoseComplete() {
        TESTDB_FRESH(s);
        QTemporaryDir ordner;
        // Three positions under one title, 0, in Los 1.
        erpSchreiben(ordner.path(), 3);
        auto dm = erpfix::datenModul(s, ordner.path());
        erpfix::projektAnlegen(*dm, QString());
        ScriptedDialogs dialoge;
        {
            ErpDateien erp(ErpEinstellungenAusIni());
            QCOMPARE(erp.FktOeffnen(), 0);
            TQuorbexImport import(*dm, erp);
            QCOMPARE(import.Importieren(kKommnr), TQuorbexImport::Ausgang::Importiert);
        }
        const QList<qint16> vorher = links(ordner.path());
        QCOMPARE(vorher.size(), 3);
        // Deletes the position the second record links, and all Lose and titles.
        dm->Verbindung().exec("DELETE FROM position WHERE lfdnr = ?", {vorher.at(1)});
        dm->Verbindung().exec("DELETE FROM los");
        dm->Verbindung().exec("DELETE FROM titel");
        QVERIFY(dm->TabProjekt->locate(QStringLiteral("kommnr"), {kKommnr}));
        ErpDateien erp(ErpEinstellungenAusIni());
        const AbgleichListe liste = AbgleichAuflisten(erp, kKommnr, dm.get());
        // The record of the deleted position still links a number, so it counts as taken over.
        QCOMPARE(AbgleichStatusText(liste), QStringLiteral("3 von 3 Positionen übernommen."));
        int neu = -1;
        QVERIFY(PositionenAbgleichen(*dm, erp, kKommnr, &neu));
        QCOMPARE(neu, 0);
        // The matching neither brings the deleted position back nor changes any link.
        QCOMPARE(links(ordner.path()), vorher);
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 2);
        // Los 1 and its title are added again from the ERP records.
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM los WHERE kommnr = ? AND losnr = '1'", {kKommnr}).toInt(), 1);
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM titel WHERE kommnr = ?", {kKommnr}).toInt(), 1);
        // Run again: nothing is added twice.
        QVERIFY(PositionenAbgleichen(*dm, erp, kKommnr, &neu));
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM los").toInt(), 1);
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM titel").toInt(), 1);
        QVERIFY(dialoge.texts().isEmpty());
        dm->SitzungenSchliessen();
    }
};

// QApplication is created before the branch, so the child has one too; the child then never
// reaches the test runner.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ABBRUCH_KIND")) return kindImport();
    TestImportAbbruch t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_importabbruch.moc"
