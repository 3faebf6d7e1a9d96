// The three windows of the ERP exchange, headless through their objectNames.
#include "datenmodulfixture.h"
#include "erpfixture.h"

#include "core/inidaten.h"
#include "erp/posabgleich.h"
#include "erp/ravezuzrueck.h"
#include "erp/unitsuchequorbex.h"
#include "frame/hilfehook.h"
#include "platform/help/help.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
// g_hilfe collects every context number given to the help opener that hilfe() installs;
// hilfeMerken appends the number and reports success.
QList<int> g_hilfe;
bool hilfeMerken(const QString&, int kontext) {
    g_hilfe << kontext;
    return true;
}

// A parse error gives an empty array, because array() of a null QJsonDocument is empty.
QJsonArray json(const QByteArray& text) { return QJsonDocument::fromJson(text).array(); }

// Looks up a child by objectName and stops the whole run with qFatal if it is missing, so a
// renamed widget fails at once instead of crashing on a null pointer later.
template <typename T>
T* kind(QWidget* w, const char* name) {
    T* k = w->findChild<T*>(QLatin1String(name));
    if (!k) qFatal("widget %s missing", name);
    return k;
}
}  // namespace

class TestErpFenster : public QObject {
    Q_OBJECT
private:
    // m_erp holds the ERP files that every slot reads. m_arbeit becomes the working directory in
    // initTestCase, so anything written through relative paths lands in a temporary place.
    QTemporaryDir m_erp;
    QTemporaryDir m_arbeit;

private slots:
    void initTestCase() { QDir::setCurrent(m_arbeit.path()); }

    // init runs before every test function and rewrites the project file (projects 1200, 1234 and
    // 4711) and the position file (positions 0010 and 0020 of 1234). Each slot therefore starts
    // from the same ERP data, even after an earlier slot enlarged or removed a file.
    void init() {
        erpfix::projekteSchreiben(m_erp.path(), json(R"([
          {"kommnr": "1200", "bezeichn": "Zander", "baustelle": "Ost"},
          {"kommnr": "1234", "bezeichn": "Bäcker", "baustelle": "Nord"},
          {"kommnr": "4711", "bezeichn": "Müller", "baustelle": "Süd"}
        ])"));
        erpfix::positionenSchreiben(m_erp.path(), json(R"([
          {"art": "P", "kommnr": "1234", "posnr": "0010", "postext1": "Wand", "mengen": {"0": 2}},
          {"art": "P", "kommnr": "1234", "posnr": "0020", "postext1": "Decke", "mengen": {"0": 3}}
        ])"));
    }

    // List, incremental search, Enter on the empty row, import by Enter.
    void suche_data() { testdb::addEngineRows(); }
    void suche() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        // A null number becomes an empty kommnr, so the current project is the blank one that the
        // search window fills.
        erpfix::projektAnlegen(*dm, QString());
        ScriptedDialogs dialoge;
        TSucheQuorbex w(nullptr, dm.get());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorbex"));
        auto* grid = kind<QTableWidget>(&w, "StringGrid1");
        // Three projects plus the empty row at the end give 4 rows. BrowseKey starts at 6 while
        // the project number field leads the search.
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("Bäcker"));
        QCOMPARE(w.BrowseKey(), 6);

        auto* projekt = kind<QLineEdit>(&w, "Edit1");
        // Typing selects the first project whose number starts with the text: "12" stops at 1200
        // in row 0, and "123" moves to 1234 in row 1.
        projekt->setText("12");
        QCOMPARE(grid->currentRow(), 0);
        projekt->setText("123");
        QCOMPARE(grid->currentRow(), 1);
        projekt->setText("9");  // no match: the row stays
        QCOMPARE(grid->currentRow(), 1);

        // Focus given back by the system lists nothing; the user's Tab does.
        auto* kunde = kind<QLineEdit>(&w, "Edit2");
        // Each of these three reasons leaves BrowseKey at 6; only the TabFocusReason event below
        // switches it to 5.
        for (Qt::FocusReason grund : {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent weg(QEvent::FocusIn, grund);
            QCoreApplication::sendEvent(kunde, &weg);
            QCOMPARE(w.BrowseKey(), 6);
        }
        QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(kunde, &tab);
        QCOMPARE(w.BrowseKey(), 5);

        // "Kunde" lists by name: Bäcker, Müller, Zander (DOS bytes order).
        w.EditClick(1);
        QCOMPARE(w.BrowseKey(), 5);
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Bäcker"));
        // In name order, "Z" selects row 2, the last of the three projects.
        kind<QLineEdit>(&w, "Edit2")->setText("Z");
        QCOMPARE(grid->currentRow(), 2);

        // Enter on the trailing empty row imports nothing.
        grid->setFocus();
        // Row 3 is the empty row: Enter there keeps the window open and inserts no positions.
        grid->setCurrentCell(3, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(w.isVisible());
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 0);

        // Enter on row 0, the first project by name, takes it over. No message appears, the dialog
        // closes as Accepted, and Label5 and Label6 show the second position, 0020.
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(dialoge.texts(), QStringList());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(kind<QLabel>(&w, "Label5")->text(), QStringLiteral("0020"));
        QCOMPARE(kind<QLabel>(&w, "Label6")->text(), QStringLiteral("Decke"));
        // kommnr is matched as '1234' padded with blanks to ten characters, the form this import
        // stores; abgleich matches the unpadded '1234' of its own project row.
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position WHERE kommnr = '1234      '").toInt(), 2);
        // The blank project row takes the name of the chosen project.
        QCOMPARE(dm->TabProjekt->fieldByName("Bezeichn").asString(), QStringLiteral("Bäcker"));
    }

    // An empty project file: the message with 9 and an empty list.
    void sucheLeer() {
        erpfix::projekteSchreiben(m_erp.path(), QJsonArray());
        // IniDaten is set by hand because erpfix::datenModul, which would set it, is not used
        // here.
        IniDaten.MasterVerzeichnis = m_erp.path();
        IniDaten.MasterDatei = "Quorbex";
        TDatenModul dm;
        ScriptedDialogs dialoge;
        TSucheQuorbex w(nullptr, &dm);
        w.show();
        // Showing the window raises exactly one message, and the grid keeps only its empty row.
        QCOMPARE(dialoge.texts(), QStringList{"Btrieve-Fehler: 9"});
        QCOMPARE(kind<QTableWidget>(&w, "StringGrid1")->rowCount(), 1);
        // A failed read is not repeated on every focus change or click.
        for (int i = 0; i < 3; ++i) {
            // Each of the three fields gets three focus events and one click, nine events and
            // three clicks in all, and the message list must still hold its single entry.
            QLineEdit* feld = kind<QLineEdit>(&w, QStringLiteral("Edit%1").arg(i + 1).toLatin1().constData());
            for (Qt::FocusReason grund : {Qt::TabFocusReason, Qt::MouseFocusReason, Qt::ActiveWindowFocusReason}) {
                QFocusEvent ein(QEvent::FocusIn, grund);
                QCoreApplication::sendEvent(feld, &ein);
            }
            w.EditClick(i);
        }
        QCOMPARE(dialoge.texts(), QStringList{"Btrieve-Fehler: 9"});
        w.close();
        // Closing the window must not add a message either.
        QCOMPARE(dialoge.texts(), QStringList{"Btrieve-Fehler: 9"});
    }

    // A project file that cannot be opened: one message, focus and clicks read nothing.
    void sucheOhneDatei() {
        IniDaten.MasterVerzeichnis = m_erp.path();
        IniDaten.MasterDatei = "Fehlt";
        TDatenModul dm;
        ScriptedDialogs dialoge;
        TSucheQuorbex w(nullptr, &dm);
        w.show();
        // Only the number of messages is checked, not their text: one on show, and none from the
        // focus event or the click.
        QCOMPARE(dialoge.texts().size(), 1);
        auto* feld = kind<QLineEdit>(&w, "Edit3");
        QFocusEvent ein(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(feld, &ein);
        w.EditClick(2);
        QCOMPARE(dialoge.texts().size(), 1);
        w.close();
        QVERIFY(!w.isVisible());
    }

    void abgleich_data() { testdb::addEngineRows(); }
    void abgleich() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projektAnlegen(*dm, QStringLiteral("1234"));
        ScriptedDialogs dialoge;
        TPosAbgleichForm w(nullptr, dm.get());
        QCOMPARE(w.windowTitle(), QStringLiteral("Positionen Abgleichen"));
        w.FormActivate();
        auto* grid = kind<QTableWidget>(&w, "StringGrid1");
        // Row 0 holds the headings ("Üb." in column 1); row 2 is position 0020, shown as not yet
        // taken over ("nein").
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Üb."));
        QCOMPARE(grid->item(2, 6)->text(), QStringLiteral("0020"));
        QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("nein"));
        QCOMPARE(kind<QLabel>(&w, "Label1")->text(), QStringLiteral("0 von 2 Positionen übernommen."));
        // The click imports both positions of 1234 and accepts the dialog. FormActivate counts
        // again, so the label goes from 0 to 2 of 2.
        kind<QPushButton>(&w, "SpeedButtonUebernehmen")->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(dialoge.texts(), QStringList());
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position WHERE kommnr = '1234'").toInt(), 2);
        w.FormActivate();
        QCOMPARE(kind<QLabel>(&w, "Label1")->text(), QStringLiteral("2 von 2 Positionen übernommen."));
        w.close();
        QCOMPARE(dialoge.texts(), QStringList());
    }

    // A position file with more records than can be counted is damaged: the
    // take-over reports it like any damaged file and takes nothing over.
    void abgleichUebergrosseDatei_data() { testdb::addEngineRows(); }
    void abgleichUebergrosseDatei() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projektAnlegen(*dm, QStringLiteral("1234"));
        // The two records of init() followed by holes up to 2^31 records (sparse).
        const QString pfad = erpfix::ltpPfad(m_erp.path());
        // kopf is the part of the file before the records: the file size minus the two records
        // init() wrote, each TLtpRecord::Laenge bytes.
        const qint64 kopf = QFileInfo(pfad).size() - 2 * erp::TLtpRecord::Laenge;
        const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // The shift is done in 64 bits because 1 << 31 overflows an int. 2^31 records is one more
        // than the largest 32-bit signed int can count. off_t holds the byte size, and the new
        // space stays a hole on file systems with sparse files.
        const bool vergroessert = ::ftruncate(fd, off_t(kopf + (qint64(1) << 31) * erp::TLtpRecord::Laenge)) == 0;
        ::close(fd);
        QVERIFY(vergroessert);

        ScriptedDialogs dialoge;
        TPosAbgleichForm w(nullptr, dm.get());
        w.FormActivate();
        // The damaged file yields no new positions on activation; the take-over then raises one
        // error message and stores nothing.
        QCOMPARE(kind<QLabel>(&w, "Label1")->text(), QStringLiteral("Es wurden keine neuen Positionen gefunden."));
        kind<QPushButton>(&w, "SpeedButtonUebernehmen")->click();
        QCOMPARE(dialoge.texts(), QStringList{"Btrieve-Fehler: 2"});
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 0);
        w.close();
        // Removing the huge file also checks that it was still there; init() writes a normal
        // position file before the next slot.
        QVERIFY(QFile::remove(pfad));
    }

    // The wizard through its pages to the protocol.
    // A pending sheet row that cannot be saved: the message, and the sheet
    // display is released again.
    void uebergabeBlattFehler_data() { testdb::addEngineRows(); }
    void uebergabeBlattFehler() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projektAnlegen(*dm, QStringLiteral("1234"));
        data::DataSet* blatt = dm->TabBlatt;
        QVERIFY(blatt->isActive());
        // A sheet row is appended and left unposted, and then its table is dropped, so saving that
        // pending row must fail once the wizard is shown.
        blatt->append();
        blatt->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("1234"));
        blatt->fieldByName(QStringLiteral("blattnr")).setValue(QStringLiteral("1"));
        dm->Verbindung().exec(QStringLiteral("drop table blatt"));
        ScriptedDialogs dialoge;
        TRavezuzRueckForm w(nullptr, dm.get());
        w.show();
        QCOMPARE(dialoge.messages().size(), 1);
        QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Error);
        QVERIFY(!blatt->controlsDisabled());
        QCOMPARE(kind<QLabel>(&w, "LabelStatus")->text(),
                 QStringLiteral("Es wurden bisher keine Teilrechnungen definiert. Übergabe nicht möglich!"));
        // cancel discards the pending row, so nothing tries to post it again after the table is
        // gone.
        blatt->cancel();
        w.close();
    }

    // The red notice that no partial invoice is defined belongs to the
    // partial-invoice choice: clicking "Angebotsaufmaß" removes it, clicking
    // "Teilrechnungsaufmaß" brings it back; with a partial invoice it never shows.
    void meldungZurWahl_data() {
        // The rows are built by hand instead of with addEngineRows, so each engine gets one row
        // without and one row with a partial invoice in the extra teilrechnung column.
        testdb::addEngineColumn();
        QTest::addColumn<bool>("teilrechnung");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("no partial invoice %s", e) << QString::fromLatin1(e) << false;
            QTest::addRow("partial invoice 1 %s", e) << QString::fromLatin1(e) << true;
        }
    }
    void meldungZurWahl() {
        TESTDB_FRESH(settings);
        QFETCH(bool, teilrechnung);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projektAnlegen(*dm, QStringLiteral("1234"));
        // The only difference between the two kinds of row is the last argument to
        // dmfixture::blatt: 1 or an invalid QVariant.
        dmfixture::blatt(*dm, QStringLiteral("1234"), "Ü1", teilrechnung ? QVariant(1) : QVariant());
        dm->TabBlatt->refresh();
        ScriptedDialogs dialoge;
        TRavezuzRueckForm w(nullptr, dm.get());
        w.show();
        QApplication::setActiveWindow(&w);
        // Real mouse clicks need an active window; waiting for activation keeps the clicks from
        // being lost before the window is ready.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* status = kind<QLabel>(&w, "LabelStatus");
        const QString meldung = teilrechnung
                                    ? QString()
                                    : QStringLiteral("Es wurden bisher keine Teilrechnungen definiert. Übergabe nicht möglich!");
        // Clicks 8 pixels from the left edge at half height, then waits 100 ms so the queued
        // events are handled before the label is read.
        const auto klicken = [&w](const char* name) {
            QWidget* b = kind<QWidget>(&w, name);
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
            QTest::qWait(100);
        };
        QCOMPARE(status->text(), meldung);
        klicken("RadioAngebotsaufmass");
        QCOMPARE(w.ItemIndex(), 0);
        QCOMPARE(status->text(), QString());
        klicken("RadioTeilrechnungsaufmass");
        QCOMPARE(w.ItemIndex(), 1);
        QCOMPARE(status->text(), meldung);
        // The red colour is checked only in the rows where the notice is shown.
        if (!teilrechnung) QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
        klicken("RadioAngebotsaufmass");
        QCOMPARE(status->text(), QString());
        QVERIFY(dialoge.texts().isEmpty());
        // If AUFMASS_BILDER is set, a screenshot of the window is saved into that folder, with one
        // file name per kind of row.
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER"))
            w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") +
                          (teilrechnung ? "/uebergabe_mit_tr.png" : "/uebergabe_angebot.png"));
        w.close();
    }

    // "&Mengen zus.fassen" in the wizard removes the notice that asked for it;
    // "Weiter" then finds the quantities.
    void mengenZusammenfassen_data() { testdb::addEngineRows(); }
    void mengenZusammenfassen() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projektAnlegen(*dm, QStringLiteral("1234"));
        const QString k = QStringLiteral("1234");
        // Sets up a sheet with partial invoice 1 and one line at lfdposnr 5 with 46.0 in unit m2,
        // and no summed quantities yet, so the first Weiter finds no data.
        const int tr1 = dmfixture::blatt(*dm, k, "1", 1);
        dmfixture::aufpos(*dm, k, 5, tr1, dmfixture::raum(*dm, k, "1"), "m2", 46.0);
        dm->TabBlatt->refresh();
        ScriptedDialogs dialoge;
        TRavezuzRueckForm w(nullptr, dm.get());
        w.show();
        auto* status = kind<QLabel>(&w, "LabelStatus");
        QCOMPARE(status->text(), QString());
        // EditVon "1" selects partial invoice 1 before Weiter is pressed.
        kind<QLineEdit>(&w, "EditVon")->setText("1");
        kind<QPushButton>(&w, "SpeedButtonNext")->click();
        QCOMPARE(status->text(), QStringLiteral("Keine Daten vorhanden! Bitte erst Mengen zusammenfassen."));
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));

        // Summing writes 46.0 into posmenge and clears the red notice; the next Weiter reaches the
        // data page and counts one record.
        kind<QPushButton>(&w, "SpeedButtonMengen")->click();
        QCOMPARE(status->text(), QString());
        QCOMPARE(erpfix::wert(*dm, "SELECT menge FROM posmenge WHERE lfdposnr = 5").toDouble(), 46.0);
        kind<QPushButton>(&w, "SpeedButtonNext")->click();
        QCOMPARE(kind<QStackedWidget>(&w, "PageControlWizzard")->currentWidget()->objectName(),
                 QStringLiteral("TabSheetData"));
        QCOMPARE(status->text(), QStringLiteral("1  Datensätze vorhanden! "));
        QVERIFY(dialoge.texts().isEmpty());
        w.close();
    }

    // F1 in each window opens its own help context, not the main window's,
    // under the program's help hook.
    void hilfe_data() {
        // The rows are built by hand: each engine gets one row per window, with the context number
        // F1 must report in that window.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fenster");
        QTest::addColumn<int>("kontext");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s transfer", e) << QString::fromLatin1(e) << "RavezuzRueckForm" << 1130;
            QTest::addRow("%s project search", e) << QString::fromLatin1(e) << "SucheQuorbex" << 1140;
            QTest::addRow("%s matching", e) << QString::fromLatin1(e) << "PosAbgleichForm" << 1150;
        }
    }
    void hilfe() {
        QFETCH(QString, fenster);
        QFETCH(int, kontext);
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        // As in their own tests, the search window works on a blank project and the other two
        // windows on project 1234.
        erpfix::projektAnlegen(*dm, fenster == "SucheQuorbex" ? QString() : QStringLiteral("1234"));
        ScriptedDialogs dialoge;
        g_hilfe.clear();
        help::setOpener(&hilfeMerken);
        // The guard puts back a null opener on every exit from the slot, including the early
        // return after a failed QCOMPARE.
        const auto zurueck = qScopeGuard([] { help::setOpener(nullptr); });
        // An empty file is placed at help::helpFile() for this slot only; the second guard removes
        // it on any exit.
        QFile chm(help::helpFile());
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        const auto weg = qScopeGuard([&] { chm.remove(); });

        QWidget haupt;
        // The main widget carries context 1000, so a window that fell back to its parent's context
        // would report 1000 and fail the comparison below.
        THilfeHook::kontextSetzen(&haupt, 1000);
        THilfeHook hook(&haupt);
        std::unique_ptr<QDialog> w;
        if (fenster == "RavezuzRueckForm") w = std::make_unique<TRavezuzRueckForm>(&haupt, dm.get());
        else if (fenster == "SucheQuorbex") w = std::make_unique<TSucheQuorbex>(&haupt, dm.get());
        else w = std::make_unique<TPosAbgleichForm>(&haupt, dm.get());
        w->show();
        // F1 goes to the focused child when there is one, so the context must be found from inside
        // the window and not only on the dialog itself.
        QWidget* ziel = w->focusWidget() ? w->focusWidget() : w.get();
        QTest::keyClick(ziel, Qt::Key_F1);
        // Exactly one entry is expected: the window's own context is opened once, and the hook on
        // the main widget must not add a second call.
        QCOMPARE(g_hilfe, QList<int>{kontext});
        w->close();
    }

    void uebergabe_data() { testdb::addEngineRows(); }
    void uebergabe() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projektAnlegen(*dm, QStringLiteral("1234"));
        ScriptedDialogs dialoge;
        {
            // The matching form imports the two positions first; its scope destroys it before the
            // wizard is built.
            TPosAbgleichForm abgleich(nullptr, dm.get());
            abgleich.SpeedButtonUebernehmenClick();
        }
        IniDaten.Entwicklerversion = false;
        IniDaten.ControlTRueberschreiben = true;
        // Any protocol file left from an earlier run is deleted first.
        QFile::remove(TRavezuzRueckForm::ProtokollPfad());

        TRavezuzRueckForm w(nullptr, dm.get());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Übergabe an Quorbex"));
        auto* seiten = kind<QStackedWidget>(&w, "PageControlWizzard");
        auto* status = kind<QLabel>(&w, "LabelStatus");
        auto* top = kind<QLabel>(&w, "PanelTop");
        auto* weiter = kind<QPushButton>(&w, "SpeedButtonNext");
        auto* zurueck = kind<QPushButton>(&w, "SpeedButtonBack");
        QCOMPARE(seiten->currentWidget()->objectName(), QStringLiteral("TabSheetSelect"));
        QCOMPARE(top->text(), QStringLiteral("    Auswahlkriterien setzen"));
        // With no partial invoice defined, the select page opens with the red notice and Back
        // disabled.
        QCOMPARE(status->text(), QStringLiteral("Es wurden bisher keine Teilrechnungen definiert. Übergabe nicht möglich!"));
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(!zurueck->isEnabled());

        // Weiter while the partial-invoice choice is still selected stays on the select page and
        // asks for a partial measurement.
        weiter->click();
        QCOMPARE(status->text(), QStringLiteral("Kein Teilaufmass angegeben!"));
        QCOMPARE(seiten->currentWidget()->objectName(), QStringLiteral("TabSheetSelect"));

        // Choosing item 0 fixes EditVon at "0", disables it and hides EditBis, after which Weiter
        // passes.
        w.setItemIndex(0);  // "Angebotsaufmaß"
        auto* von = kind<QLineEdit>(&w, "EditVon");
        QCOMPARE(von->text(), QStringLiteral("0"));
        QVERIFY(!von->isEnabled());
        QVERIFY(kind<QLineEdit>(&w, "EditBis")->isHidden());

        weiter->click();
        QCOMPARE(seiten->currentWidget()->objectName(), QStringLiteral("TabSheetData"));
        // The data page counts both positions and turns the status text black.
        QCOMPARE(status->text(), QStringLiteral("2  Datensätze vorhanden! "));
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::black));
        weiter->click();
        QCOMPARE(seiten->currentWidget()->objectName(), QStringLiteral("TabSheetStart"));
        // Back from the start page returns to the data page, which shows in the heading.
        zurueck->click();
        QCOMPARE(top->text(), QStringLiteral("Ausgewählte Daten anzeigen"));
        weiter->click();

        // answer(true) sets a yes for the confirmation, whose text is the only message recorded.
        dialoge.answer(true);
        kind<QPushButton>(&w, "SpeedButtonRueck")->click();
        QCOMPARE(dialoge.texts(), QStringList{"Daten an Quorbex übergeben ?"});
        // After the transfer the labels show the last position handled (0020 with quantity 3), and
        // the progress bar stands at 2, one step for each position.
        QCOMPARE(status->text(), QStringLiteral("FERTIG !!!"));
        QCOMPARE(kind<QLabel>(&w, "LabelPosNr")->text(), QStringLiteral("0020"));
        QCOMPARE(kind<QLabel>(&w, "LabelMenge")->text(), QStringLiteral("3"));
        QCOMPARE(kind<QProgressBar>(&w, "ProgressBarStatus")->value(), 2);

        weiter->click();
        QCOMPARE(seiten->currentWidget()->objectName(), QStringLiteral("TabSheetProtokoll"));
        // The protocol page is the last one, so Weiter is disabled there.
        QVERIFY(!weiter->isEnabled());
        // The memo holds one line per position. The first line is for 0010, with the project
        // number padded; the second ends with partial invoice 0 and quantity 3.
        const QStringList zeilen = kind<QPlainTextEdit>(&w, "MemoProtokoll")->toPlainText().split('\n');
        QCOMPARE(zeilen.size(), 2);
        QVERIFY(zeilen[0].startsWith("OK! Komm.Nr: 1234        Pos.Nr: 0010  lfd.Nr(Quorbex): "));
        QVERIFY(zeilen[1].endsWith("Teilrechnung: 0  Menge: 3"));
        w.close();
        // Both query datasets must be closed again once the wizard has been closed.
        QVERIFY(!dm->QPosRueck->isActive());
        QVERIFY(!dm->QRueckTemp->isActive());
    }
};

QTEST_MAIN(TestErpFenster)
#include "tst_erpfenster.moc"
