// The PDF command as a user meets it: a project number from the ERP (padded
// with blanks) is found by the number typed without them, and without
// options a report comes out as the output dialog presets it; on both engines.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "output/ausgabeform.h"
#include "output/textdatei.h"
#include "platform/report/paint.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestBerichtPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { IniVorbelegen(); }

    void erpNummer_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("eingabe");
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s: as typed", engine) << QString::fromLatin1(engine) << QStringLiteral("2417");
            QTest::addRow("%s: as the ERP pads it", engine) << QString::fromLatin1(engine) << QStringLiteral("2417      ");
        }
    }
    void erpNummer() {
        QFETCH(QString, eingabe);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        auto dm = berichtprojekt::datenModul(s);
        berichtprojekt::kommnrSetzen(*dm, QStringLiteral("2417      "));
        QTemporaryDir dir;
        int seiten = 0;
        QString fehler;
        const QString text = berichtprojekt::pdfBefehl(dir.path(), QStringLiteral("TPrintRavezuzlisteForm"), eingabe,
                                                       {}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        QVERIFY(text.contains(QStringLiteral("Neubau Halle")));
        QVERIFY(text.contains(QStringLiteral("Mauerwerk abbrechen")));
        QVERIFY(text.contains(QStringLiteral("32,750")));
        // A number no project has is still refused.
        const QString keins = berichtprojekt::pdfBefehl(dir.path(), QStringLiteral("TPrintRavezuzlisteForm"),
                                                        QStringLiteral("241"), {}, &seiten, &fehler);
        QVERIFY(keins.isEmpty());
        QVERIFY2(fehler.contains(QStringLiteral("Das Projekt \"241\" gibt es nicht.")), qPrintable(fehler));
    }

    // The command logs in with the password as the measurement program takes
    // it from the settings file: typed in plain text (ServerAdminPassword)
    // while no stored one (ServerAP1) is there; the stored one beside a
    // plain one that is wrong. The file stays as it was.
    void passwortWieDasProgramm_data() {
        QTest::addColumn<bool>("gespeichert");  // ServerAP1 holds the password, a wrong one is typed beside it
        QTest::newRow("nur im Klartext") << false;
        QTest::newRow("gespeichert, falscher Klartext daneben") << true;
    }
    void passwortWieDasProgramm() {
        QFETCH(bool, gespeichert);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH_POSTGRES(s);
        auto dm = berichtprojekt::datenModul(s);
        berichtprojekt::kommnrSetzen(*dm, QStringLiteral("2417"));
        IniDaten.ServerAP1 = gespeichert ? s.password : QString();
        IniDaten.ServerAdminPassword = gespeichert ? QStringLiteral("falsch") : s.password;
        QTemporaryDir dir;
        int seiten = 0;
        QString fehler;
        const QString text = berichtprojekt::pdfBefehl(dir.path(), QStringLiteral("TPrintRavezuzlisteForm"),
                                                       QStringLiteral("2417"), {}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        QVERIFY(text.contains(QStringLiteral("Neubau Halle")));
        // Nothing was written into the settings file.
        const TIniRecord geschrieben = IniDaten;
        IniLesen();
        QCOMPARE(IniDaten.ServerAdminPassword, geschrieben.ServerAdminPassword);
        QCOMPARE(IniDaten.ServerAP1, geschrieben.ServerAP1);
    }

    // A sheet dated with a wall clock the workstation's zone skips (written
    // from outside, as a workstation in Berlin writes it) is printed with its
    // date after "vom:" by the command run in that zone.
    void blattDatumOhneOrtszeit_data() { testdb::addSkippedWallClockRows(); }
    void blattDatumOhneOrtszeit() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, when);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        auto dm = berichtprojekt::datenModul(s);
        dm->Verbindung().exec(QStringLiteral("update blatt set datum = '%1' where kommnr = 'K1'")
                                  .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        testdb::Zeitzone zeitzone(zone, when);
        QVERIFY2(zeitzone.ok(), "Die Zeitzone des Prozesses wurde nicht übernommen.");
        QTemporaryDir dir;
        int seiten = 0;
        QString fehler;
        const QString text = berichtprojekt::pdfBefehl(dir.path(), QStringLiteral("TPrintRavezuzlisteForm"),
                                                       QStringLiteral("K1"), {QStringLiteral("--blatt")}, &seiten,
                                                       &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        const QRegularExpression vom(QStringLiteral("vom:\\s*(\\S*)"));
        QStringList daten;
        for (auto it = vom.globalMatch(text); it.hasNext();) daten << it.next().captured(1);
        QVERIFY2(!daten.isEmpty(), qPrintable(text));
        for (const QString& d : std::as_const(daten)) QCOMPARE(d, when.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // The command without options prints what the dialog's preview prints
    // after the output is chosen (and the buttons clicked that choose the class).
    void voreinstellungen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("ausgabe");
        QTest::addColumn<QString>("schalter");
        const struct {
            const char* klasse;
            int ausgabe;
            const char* schalter;
        } rows[] = {
            {"TPrintRavezuzlisteForm", 0, ""},
            {"TPrintRavezuzBlattForm", 1, ""},
            {"TPrintRavezuzblatt1Form", 1, "RadioSortierung2"},
            {"TPrintRavezuzBlatt_AForm", 2, ""},
            {"TPrintRaumbuchForm", 3, ""},
            {"TPrintRaumBuch1Form", 3, "RadioSortierung2"},
            {"TPrintPosListeHochForm", 4, ""},
            {"TPrintPosListeForm", 4, "RadioVariantePosliste1"},
            {"TPrintBlankoListeDatenForm", 7, "CheckBoxMitDaten"},
        };
        for (const char* engine : {"sqlite", "postgres"})
            for (const auto& r : rows)
                QTest::addRow("%s: %s", engine, r.klasse) << QString::fromLatin1(engine) << QString::fromLatin1(r.klasse)
                                                          << r.ausgabe << QString::fromLatin1(r.schalter);
    }
    void voreinstellungen() {
        QFETCH(QString, klasse);
        QFETCH(int, ausgabe);
        QFETCH(QString, schalter);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        auto dm = berichtprojekt::datenModul(s);
        // Enough lines for a page feed per position to show.
        berichtprojekt::zeilenAnhaengen(*dm, 10, 70);
        AusgabeOptionen o;
        {
            ScriptedDialogs dialoge;
            TAusgabeForm f(nullptr, dm.get());
            f.show();
            f.findChild<QListWidget*>(QStringLiteral("ListBox1"))->setCurrentRow(ausgabe);
            for (const QString& n : schalter.split(QLatin1Char(','), Qt::SkipEmptyParts))
                f.findChild<QAbstractButton*>(n)->click();
            o = f.Optionen();
        }
        const report::Document d = berichtprojekt::erstellen(*dm, o);
        QTemporaryDir dir;
        const QString dialogPdf = dir.filePath(QStringLiteral("dialog.pdf"));
        QVERIFY(report::writePdf(d, dialogPdf));
        const QString erwartet = berichtprojekt::ausfuehren(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dialogPdf, QStringLiteral("-")});
        int seiten = 0;
        QString fehler;
        const QString text = berichtprojekt::pdfBefehl(dir.path(), klasse, QStringLiteral("K1"), {}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        QCOMPARE(seiten, d.pageCount());
        QCOMPARE(text, erwartet);
    }

    // A free statement's values in the report as in the data view: a whole
    // numeric with all its digits, bytes as hexadecimal digits (cut at the
    // field's width, as any text).
    void werte_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("texte");
        testdb::addEngineColumn();
        QTest::addRow("postgres numeric und bytea")
            << "select 1 as lfdznr, 1 as lfdposnr, 1 as lfdraumnr, sum(x) as raumnr, decode('00ff41', 'hex') as raumbez "
               "from (values (9223372036854775807::bigint), (1)) v(x)"
            << QStringList{"9223372036854775808", "00FF41"} << "postgres";
        QTest::addRow("postgres numeric jenseits eines double")
            << "select 1 as lfdznr, 1 as lfdposnr, 1 as lfdraumnr, 9007199254740993::numeric(20,0) as raumnr, "
               "sha256('abc'::bytea) as raumbez"
            << QStringList{"9007199254740993", "BA7816BF8F01CFEA414140DE5DAE2223"}
            << "postgres";
        QTest::addRow("sqlite blob") << "select 1 as lfdznr, 1 as lfdposnr, 1 as lfdraumnr, 9007199254740993 as raumnr, "
                                        "x'00ff41' as raumbez"
                                     << QStringList{"9007199254740993", "00FF41"} << "sqlite";
    }
    void werte() {
        QFETCH(QString, sql);
        QFETCH(QStringList, texte);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        auto dm = berichtprojekt::datenModul(s);
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("werte.TXT"));
        QVERIFY(textDateiSchreiben(datei, {sql}, nullptr));
        int seiten = 0;
        QString fehler;
        const QString text = berichtprojekt::pdfBefehl(dir.path(), QStringLiteral("TPrintRavezuzlisteForm"),
                                                       QStringLiteral("K1"), {QStringLiteral("--sql"), datei,
                                                       QStringLiteral("--raum")}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        for (const QString& t : texte) QVERIFY2(text.contains(t), qPrintable(text));
    }
};

QTEST_MAIN(TestBerichtPdf)
#include "tst_berichtpdf.moc"
