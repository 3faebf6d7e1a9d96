// The settings dialog: shows the file's values, saves every control into
// ROVIDOZ.INI, refuses a bad value without changing file or record.
#include "core/inidaten.h"
#include "frame/einstellungenform.h"
#include "scripteddialogs.h"
#include "scriptedfiles.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using testfiles::readBytes;
using testfiles::writeBytes;

// Each test writes its own copy of the file into the temporary config home before building the
// form, so a test never sees another test's saved file. The global IniDaten record, however,
// carries over from test to test.
class TestEinstellungenForm : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Set once in initTestCase to the path IniDateiPfad() resolves to under the temporary home.
    QString m_ini;

    // A file as a user's: values of every kind, an unknown key, a comment.
    QByteArray datei(const char* ansicht = "Tabelle") {
        // Only the AnsichtTabelle value comes from the argument; every other value is fixed. The
        // later checks rely on these values: FirmaName Bau GmbH, ControlZeileNr 10, DatenExport 1,
        // Entwicklerversion 0 and DBVerzeichnis /daten.
        return QByteArray("[Rovidoz]\r\nServerName=\r\nDBName=ROVIDOZ\r\nDBVerzeichnis=/daten\r\n"
                          "[Firma]\r\nFirmaName=Bau GmbH\r\nEntwicklerversion=0\r\nUnbekannt=bleibt\r\n"
                          "[Ansicht]\r\nAnsichtTabelle=") +
               ansicht +
               "\r\nFensterProjektBreite=900\r\n; Kommentar\r\n"
               "[Control]\r\nControlZeileNr=10\r\nDatenExport=1\r\nSatzsperre=0\r\n";
    }

private slots:
    void initTestCase() {
        // This must be set before IniDateiPfad is first asked. The comparison below proves the
        // path lands inside the temporary directory, so no test reads or writes a file outside it.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        m_ini = m_home.path() + "/Rovidoz/ROVIDOZ.INI";
        // The Rovidoz folder is created once here, so each test can write the file straight into
        // it.
        QVERIFY(QDir().mkpath(m_home.path() + "/Rovidoz"));
        QCOMPARE(IniDateiPfad(), m_ini);
    }

    void zeigtDieDateiUndSpeichertUnveraendert() {
        writeBytes(m_ini, datei());
        IniVorbelegen();
        IniLesen();
        // The baseline bytes are taken after one write by the program itself. The later comparison
        // then checks the dialog's save against the program's own output, not against the
        // hand-written text of datei().
        IniSchreiben();  // the file as the program writes it
        const QByteArray geschrieben = readBytes(m_ini);
        // The record in memory now differs from the file, so the form shows Bau GmbH only if it
        // reads the file when it opens.
        IniDaten.FirmaName = QStringLiteral("nur im Speicher");

        ScriptedDialogs dialoge;
        TEinstellungenForm f;
        f.show();
        QCOMPARE(f.Edit9->text(), QStringLiteral("Bau GmbH"));  // the file wins over memory
        QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("Tabelle"));
        QCOMPARE(f.EditZeilenNr->value(), 10);
        QCOMPARE(f.PageControl1->currentWidget()->objectName(), QStringLiteral("TabSheetVerzeichnisse"));
        QVERIFY(f.TreeView1->topLevelItem(0)->isExpanded());
        // Entwicklerversion=0 keeps the box hidden, yet its value from the file is still loaded,
        // as the next check shows.
        QVERIFY(f.CheckBoxDatenExport->isHidden());  // developer mode only
        QVERIFY(f.CheckBoxDatenExport->isChecked());
        QVERIFY(f.SpeedButtonSpeichernClick());
        // Nothing was changed, so no note appears. In speichertJedenWert, a changed database name
        // in Edit5 brings one note.
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(readBytes(m_ini), geschrieben);
        QVERIFY(readBytes(m_ini).contains("Unbekannt=bleibt"));
    }

    // The tree root selects the first page, and child i of the root selects seiten[i+1]. For
    // example, child 1 gives TabSheetSteuerung.
    void seitenNachKnoten() {
        writeBytes(m_ini, datei());
        TEinstellungenForm f;
        f.show();
        const QStringList seiten{"TabSheetEinstellungen", "TabSheetAnsicht", "TabSheetSteuerung",
                                 "TabSheetBaustelle",     "TabSheetVerzeichnisse", "TabSheetDatenbank"};
        QTreeWidgetItem* wurzel = f.TreeView1->topLevelItem(0);
        f.TreeView1->setCurrentItem(wurzel);
        QCOMPARE(f.PageControl1->currentWidget()->objectName(), seiten.at(0));
        for (int i = 0; i < wurzel->childCount(); ++i) {
            f.TreeView1->setCurrentItem(wurzel->child(i));
            QCOMPARE(f.PageControl1->currentWidget()->objectName(), seiten.at(i + 1));
        }
    }

    // One value is set on each of several pages, then saved. The record is then reread from the
    // file, so each comparison checks what reached the file and not what stayed in memory.
    void speichertJedenWert() {
        writeBytes(m_ini, datei());
        ScriptedDialogs dialoge;
        TEinstellungenForm f;
        f.show();
        f.Edit9->setText(QStringLiteral("Müller & Söhne"));
        f.ComboBox1->setCurrentText(QStringLiteral("Gesamtanzeige"));
        f.EditRavezuzZeilen->setText(QStringLiteral("8"));
        f.EditZeilenNr->setValue(5);
        f.CheckBoxRavezuzBaustelle->setChecked(true);
        f.EditBlattnr->setText(QStringLiteral("B-12"));
        f.Edit5->setText(QStringLiteral("BAU2026"));
        QVERIFY(f.SpeedButtonSpeichernClick());
        // Only the changed DBName (through Edit5) calls for this note, and it comes exactly once.
        QCOMPARE(dialoge.texts(),
                 QStringList{"Die geänderten Datenbankeinstellungen werden beim nächsten Programmstart wirksam."});
        IniVorbelegen();
        IniLesen();
        QCOMPARE(IniDaten.FirmaName, QStringLiteral("Müller & Söhne"));
        QCOMPARE(IniDaten.AnsichtTabelle, QStringLiteral("Gesamtanzeige"));
        QCOMPARE(IniDaten.FensterRavezuzZeilen, 8);
        QCOMPARE(IniDaten.ControlZeileNr, 5);
        QVERIFY(IniDaten.RavezuzBaustelle);
        QCOMPARE(IniDaten.LetzteBlattNr, QStringLiteral("B-12"));
        QCOMPARE(IniDaten.DBName, QStringLiteral("BAU2026"));
        // After a save that succeeded, gespeichert() reports true.
        QVERIFY(f.gespeichert());
    }

    // Nothing is written and the record stays as read when the dialog opened.
    void abgelehnt_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QString>("meldung");
        // The value uses the letter O where zeros would be, so it looks numeric but fails integer
        // conversion, and the message quotes it back.
        QTest::newRow("Fenstergröße") << "EditBerechHoehe" << "7OO" << "'7OO' ist kein gültiger Integerwert.";
        // A name holding path separators is refused, and the message quotes the name.
        QTest::newRow("Datenbankname") << "Edit5" << "../x/ROVIDOZ" << "Der Datenbankname „../x/ROVIDOZ“ ist ungültig";
        // The text has a euro sign followed by a CJK character. The expected message needs to
        // contain only the CJK character.
        QTest::newRow("Zeichen außerhalb der Codepage") << "Edit9" << "Bau \u20ac\u4e2d" << "\u4e2d";
        // An empty text together with index -1 leaves the combo with no entry, and the message
        // quotes that index.
        QTest::newRow("kein Listeneintrag") << "ComboBox1" << "" << "Listenindex überschreitet das Maximum (-1)";
    }
    void abgelehnt() {
        QFETCH(QString, feld);
        QFETCH(QString, wert);
        QFETCH(QString, meldung);
        writeBytes(m_ini, datei());
        const QByteArray vorher = readBytes(m_ini);
        ScriptedDialogs dialoge;
        TEinstellungenForm f;
        f.show();
        // This snapshot is taken after the form has opened and read the file; the refused save
        // must leave the record equal to it.
        const TIniRecord gelesen = IniDaten;
        // A good value is changed first. If the form copied its controls into IniDaten one by one
        // before reaching the bad one, the record comparison below would catch the partial copy.
        f.Edit9->setText(QStringLiteral("Neue Firma"));  // copied before the bad value
        // ComboBox1 is not a QLineEdit, so this finds nothing for that row; the next line clears
        // the combo instead.
        if (auto* e = f.findChild<QLineEdit*>(feld)) e->setText(wert);
        if (feld == "ComboBox1") f.ComboBox1->setCurrentIndex(-1);
        QVERIFY(!f.SpeedButtonSpeichernClick());
        QCOMPARE(dialoge.texts().size(), 1);
        // On failure, the actual dialog text is printed.
        QVERIFY2(dialoge.texts().first().contains(meldung), qPrintable(dialoge.texts().first()));
        QCOMPARE(readBytes(m_ini), vorher);
        QVERIFY(IniDaten == gelesen);
        // Another window's save afterwards carries none of the refused values.
        IniSchreiben();
        IniLesen();
        QCOMPARE(IniDaten.FirmaName, QStringLiteral("Bau GmbH"));
    }

    // SpeedButton4Click toggles the three developer checkboxes. A box shown this way is saved like
    // any other control, even while Entwicklerversion is 0.
    void entwicklerSchalterUndVerbergen() {
        writeBytes(m_ini, datei());
        TEinstellungenForm f;
        f.show();
        QVERIFY(f.CheckBoxSatzsperre->isHidden());
        f.SpeedButton4Click();  // hides all three
        QVERIFY(f.CheckBoxRavezuzBaustelle->isHidden());
        f.SpeedButton4Click();  // shows all three, also outside developer mode
        QVERIFY(!f.CheckBoxRavezuzBaustelle->isHidden());
        QVERIFY(!f.CheckBoxSatzsperre->isHidden());
        QVERIFY(!f.CheckBoxDatenExport->isHidden());
        f.CheckBoxSatzsperre->setChecked(true);
        QVERIFY(f.SpeedButtonSpeichernClick());
        // The file is read right after the save, so Satzsperre true can only come from the
        // dialog's write.
        IniLesen();
        QVERIFY(IniDaten.Satzsperre);
    }

    void ordnerWahlUndBeenden() {
        writeBytes(m_ini, datei());
        const QByteArray vorher = readBytes(m_ini);
        ScriptedFiles dateien;
        // The folder dialog is answered in advance, so the click below gets this path without any
        // user input.
        dateien.answer(QStringLiteral("/srv/aufmass/daten"));
        TEinstellungenForm f;
        f.show();
        f.findChild<QToolButton*>("SpeedButtonDB")->click();
        QCOMPARE(dateien.requests().size(), 1);
        QCOMPARE(dateien.requests().first().caption, QStringLiteral("Ordner auswählen"));
        // The chosen folder goes only into Edit1. Closing without saving leaves both the file and
        // DBVerzeichnis as they were.
        QCOMPARE(f.Edit1->text(), QStringLiteral("/srv/aufmass/daten"));
        f.SpeedButtonEnde->click();  // no question, nothing saved
        QVERIFY(!f.isVisible());
        QCOMPARE(readBytes(m_ini), vorher);
        QCOMPARE(IniDaten.DBVerzeichnis, QStringLiteral("/daten"));
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) {
            f.show();
            // Child 1 of the root selects TabSheetSteuerung, so the saved picture shows that page.
            f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(0)->child(1));
            f.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/einstellungen.png");
        }
    }
};

QTEST_MAIN(TestEinstellungenForm)
#include "tst_einstellungenform.moc"
