// What each record editor does beyond the shared states: the rows it writes,
// its presets, questions, keys, the date picker and the fitter list.
#include "editorfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "measurement/blattform.h"
#include "measurement/kalenderform.h"
#include "measurement/monteurform.h"
#include "measurement/projektposform.h"
#include "measurement/raumform.h"
#include "measurement/ravezuzposform.h"
#include "scripteddialogs.h"
#include "tastatur.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

using namespace edfix;
using zeilenfixture::reihe;
using Zustand = TDatensatzEditor::Zustand;

namespace {
// Focuses the field before typing. Only line edits are selected first, so their text is replaced;
// in other widgets the keys go in at the caret.
void tippen(QWidget* feld, const QString& text) {
    feld->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(feld)) e->selectAll();
    QTest::keyClicks(feld, text);
}

// A column of the bill position as the database holds it.
double positionsWert(TDatenModul& dm, const QString& spalte, int lfdnr) {
    return wert(dm, QStringLiteral("select %1 from position where lfdnr = ?").arg(spalte), {lfdnr}).toDouble();
}
}  // namespace

// Editor-specific behaviour, each test on a fresh database with the engine given by its data row.
class TestEditoren : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row, so each row starts from IniVorbelegen instead of from what an earlier
    // row set in IniDaten.
    void init() { IniVorbelegen(); }

    // New sheet: project number, engine running number, typed number, the rest empty.
    // A number that is no integer is refused on save and stays typed.
    void blattNeu_data() { testdb::addEngineRows(); }
    // Saves a new sheet twice: first refused because of "x" in the integer field, then accepted
    // after the field is corrected.
    void blattNeu() {
        TESTDB_FRESH(settings);
        Fenster<TBlattForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        w.SpeedButtonNeu->click();
        // The sheet number is text, so "7a" is allowed; only DBEdit2 is checked as an integer.
        tippen(w.DBEdit1, "7a");
        tippen(w.DBEdit2, "x");
        w.SpeedButtonSpeichern->click();
        QCOMPARE(dialoge.texts(), QStringList{"'x' ist kein gültiger Integerwert."});
        QCOMPARE(w.zustand(), Zustand::Bearbeiten);
        // The refused save stored nothing; the two fixture sheets remain.
        QCOMPARE(anzahl(dm, "blatt"), 2);
        tippen(w.DBEdit2, "3");
        w.SpeedButtonSpeichern->click();
        QCOMPARE(w.zustand(), Zustand::Blaettern);
        QCOMPARE(anzahl(dm, "blatt"), 3);
        QSqlQuery q = dm.Verbindung().exec(
            "select kommnr, lfdnr, teilrechnr, bezeichnung1, bezeichnung2, datum, monteur from blatt where blattnr = ?",
            {QStringLiteral("7a")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1000"));
        // A new running number above both fixture sheets.
        QVERIFY(q.value(1).toInt() > u.blatt2);
        // The corrected "3" typed into DBEdit2 arrives as teilrechnr.
        QCOMPARE(q.value(2).toInt(), 3);
        // Columns 3 to 6 of the query (bezeichnung1, bezeichnung2, datum, monteur) were not typed
        // and must be NULL.
        for (int i = 3; i <= 6; ++i) QVERIFY2(q.value(i).isNull(), qPrintable(QString::number(i)));
        // The label shows the project number taken over into the new sheet.
        QCOMPARE(kind<QLabel>(&w, "DBText1")->text(), QStringLiteral("1000"));
    }

    // Abbrechen in the question deletes nothing and leaves the grid disabled;
    // the record keeps its edit state and a later save stores the change.
    void blattLoeschenAbbrechen_data() { testdb::addEngineRows(); }
    // The delete question is answered with Abbrechen while an edit is pending.
    void blattLoeschenAbbrechen() {
        TESTDB_FRESH(settings);
        Fenster<TBlattForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        w.SpeedButtonBearbeiten->click();
        tippen(w.DBEdit3, "Keller");
        w.SpeedButtonLoeschen->click();
        // Scripted before the click that asks the question.
        dialoge.answer(false);
        w.SpeedButtonJaLoeschen->click();
        QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Confirmation);
        QCOMPARE(w.zustand(), Zustand::Blaettern);
        QVERIFY(!w.DBGridBlatt->isEnabled());
        QCOMPARE(dm.TabBlatt->state(), data::DataSetState::Edit);
        QCOMPARE(anzahl(dm, "blatt"), 2);
        // After checkBrowseMode, "Keller" is found exactly once in the table, so the cancelled
        // delete kept the edit pending instead of dropping it.
        dm.TabBlatt->checkBrowseMode();
        QCOMPARE(anzahl(dm, "blatt", "bezeichnung1 = ?", {QStringLiteral("Keller")}), 1);
    }

    // The date picker: on the sheet's date or today, a double click sets the
    // date, the close box keeps it; placed beside the calendar button.
    void kalender_data() { testdb::addEngineRows(); }
    // The hook stands in for opening the picker. Its first round double-clicks 29 Feb 2024; its
    // second round only closes the picker.
    void kalender() {
        TESTDB_FRESH(settings);
        Fenster<TBlattForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        TKalenderForm k(nullptr, &dm);
        // Constructing the picker makes the global KalenderForm point at it.
        QCOMPARE(KalenderForm, &k);
        // The calendar button only works while editing.
        QVERIFY(!w.SpeedButtonKalender->isEnabled());
        QDate gezeigt;
        bool doppelklick = true;
        const QDate gewaehlt(2024, 2, 29);
        // Records the date the picker opened on, then either activates the chosen date as a double
        // click would, or closes the picker.
        w.KalenderOeffnen = [&] {
            k.show();
            gezeigt = k.MonthCalendar1->selectedDate();
            if (doppelklick) {
                k.MonthCalendar1->setSelectedDate(gewaehlt);
                emit k.MonthCalendar1->activated(gewaehlt);
            } else {
                k.close();
            }
        };
        w.SpeedButtonBearbeiten->click();
        w.SpeedButtonKalender->click();
        QCOMPARE(gezeigt, QDate::currentDate());  // the sheet has no date
        QVERIFY(!k.isVisible());
        // Placed 25 pixels right of and below the button's corner, in screen terms; e.g. a window
        // at (100, 50) with the button at (300, 10) puts the picker at (425, 85).
        QCOMPARE(k.pos(), QPoint(w.x() + w.SpeedButtonKalender->x() + 25, w.y() + w.SpeedButtonKalender->y() + 25));
        // The chosen date is shown in the field as dd.MM.yyyy.
        QCOMPARE(w.DBEdit5->text(), QStringLiteral("29.02.2024"));
        w.SpeedButtonSpeichern->click();
        // The stored value is read as a date-time, and only its date part is compared.
        QCOMPARE(wert(dm, "select datum from blatt where lfdnr = ?", {u.blatt1}).toDateTime().date(), gewaehlt);

        doppelklick = false;
        w.SpeedButtonBearbeiten->click();
        w.SpeedButtonKalender->click();
        // The second round opens on the stored date instead of today.
        QCOMPARE(gezeigt, gewaehlt);
        QCOMPARE(w.DBEdit5->text(), QStringLiteral("29.02.2024"));
        // Closing the picker leaves both the field and the record's value as they were.
        QCOMPARE(dm.TabBlatt->fieldByName("datum").value().toDateTime().date(), gewaehlt);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // The fitter list: a stored name that the list lacks shows nothing and
    // stays until another is chosen; a chosen name is stored as text.
    void monteurListe_data() { testdb::addEngineRows(); }
    void monteurListe() {
        TESTDB_FRESH(settings);
        // The setup hook stores a name the list lacks and refreshes the table before the form
        // opens.
        Fenster<TBlattForm> offen(settings, [](Umgebung& u) {
            u.dm->Verbindung().exec("update blatt set monteur = ? where lfdnr = ?", {QStringLiteral("Weg"), u.blatt1});
            u.dm->TabBlatt->refresh();
        });
        auto& [u, dm, dialoge, w] = offen;
        dm.TabBlatt->locate("lfdnr", {u.blatt1});
        // The stored name matches none of the two entries, so nothing is shown.
        QCOMPARE(w.DBLookupComboBox1->currentText(), QString());
        QCOMPARE(w.DBLookupComboBox1->count(), 2);
        w.SpeedButtonBearbeiten->click();
        tippen(w.DBEdit3, "neu");
        w.SpeedButtonSpeichern->click();
        // Saving a change to another field keeps the unlisted name.
        QCOMPARE(wert(dm, "select monteur from blatt where lfdnr = ?", {u.blatt1}).toString(), QStringLiteral("Weg"));
        w.SpeedButtonBearbeiten->click();
        w.DBLookupComboBox1->setFocus();
        // One Down in the combo picks a listed name; the test expects Huber to be stored as text.
        QTest::keyClick(w.DBLookupComboBox1, Qt::Key_Down);
        w.SpeedButtonSpeichern->click();
        QCOMPARE(wert(dm, "select monteur from blatt where lfdnr = ?", {u.blatt1}).toString(), QStringLiteral("Huber"));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Esc: the navigator-kind editors close from any control, also while
    // editing (the record stays pending); the direct-kind editors ignore it.
    void esc_data() {
        // Each row names a field inside the editor to send Esc from, and whether Esc closes the
        // window. It closes only for the three editors marked navigator in tst_datensatzeditor's
        // table.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<bool>("schliesst");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable("sheet " + en)) << en << "BlattForm" << "DBEdit3" << true;
            QTest::newRow(qPrintable("room " + en)) << en << "RaumForm" << "DBEdit1" << true;
            QTest::newRow(qPrintable("fitter memo " + en)) << en << "MonteurForm" << "DBMemoMonteur" << true;
            QTest::newRow(qPrintable("measurement position " + en)) << en << "RavezuzPosForm" << "DBEdit7" << false;
            QTest::newRow(qPrintable("bill position " + en)) << en << "ProjektPosForm" << "DBEditBezeichnung1" << false;
        }
    }
    void esc() {
        TESTDB_FRESH(settings);
        QFETCH(QString, editor);
        QFETCH(QString, feld);
        QFETCH(bool, schliesst);
        auto u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        // Set before construction, as the shared Editor fixture does.
        IniDaten.PosManuell = true;
        ScriptedDialogs dialoge;
        std::unique_ptr<TDatensatzEditor> w;
        // Built directly, without the room relation calls that oeffnen runs first.
        if (editor == "BlattForm") w = std::make_unique<TBlattForm>(nullptr, &dm);
        else if (editor == "RaumForm") w = std::make_unique<TRaumForm>(nullptr, &dm);
        else if (editor == "MonteurForm") w = std::make_unique<TMonteurForm>(nullptr, &dm);
        else if (editor == "RavezuzPosForm") w = std::make_unique<TRavezuzPosForm>(nullptr, &dm);
        else w = std::make_unique<TProjektPosForm>(nullptr, &dm);
        w->show();
        w->SpeedButtonBearbeiten->click();
        QWidget* f = kind<QWidget>(w.get(), qPrintable(feld));
        // Leaves the data set editing with an unsaved "Z".
        tippen(f, "Z");
        QTest::keyClick(f, Qt::Key_Escape);
        QCOMPARE(w->isVisible(), !schliesst);
        QVERIFY(w->dataSet()->isEditing());  // pending, unchanged
        // Shown again, then Esc is sent to the button bar as a second control; the result must be
        // the same.
        w->show();
        QTest::keyClick(kind<QWidget>(w.get(), "ControlBar1"), Qt::Key_Escape);
        QCOMPARE(w->isVisible(), !schliesst);
    }

    // The underlined letters work as Alt + letter; of the two "&Löschen" only the visible one.
    void tasten_data() { testdb::addEngineRows(); }
    // Alt+B edits, Alt+L opens the delete row, Alt+N keeps the record. The letters are sent to
    // whichever widget has focus.
    void tasten() {
        TESTDB_FRESH(settings);
        Fenster<TMonteurForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A button pressed by its letter clicks when its short press animation ends.
        QTest::keyClick(w.focusWidget(), Qt::Key_B, Qt::AltModifier);
        // QTRY_COMPARE keeps polling until the delayed click has happened.
        QTRY_COMPARE(w.zustand(), Zustand::Bearbeiten);
        QTest::keyClick(w.focusWidget(), Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(w.zustand(), Zustand::Loeschen);
        QTest::keyClick(w.focusWidget(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(w.zustand(), Zustand::Blaettern);
        // "&Nicht Löschen" removed nothing: both fixture fitters remain.
        QCOMPARE(anzahl(dm, "monteur"), 2);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Room editor: a double click edits the row; a number-only room keeps empty descriptions.
    void raum_data() { testdb::addEngineRows(); }
    void raum() {
        TESTDB_FRESH(settings);
        // The room relation is rebuilt before the form opens, as oeffnen does for the room editor.
        Fenster<TRaumForm> offen(settings, [](Umgebung& u) {
            u.dm->Clear_Rel_TabRaum();
            u.dm->Rel_TabRaum_TabProjekt();
        });
        auto& [u, dm, dialoge, w] = offen;
        QCOMPARE(w.windowTitle(), QStringLiteral("Räume"));
        QCOMPARE(w.SpeedButtonBeenden->toolTip(), QStringLiteral(" Raum-Verwaltung beenden"));
        const QModelIndex zweite = w.DBGridRaum->model()->index(1, 0);
        w.DBGridRaum->setCurrentIndex(zweite);
        // The signal is emitted directly after selecting the second row, so editing must start on
        // that row.
        emit w.DBGridRaum->doubleClicked(zweite);
        QCOMPARE(w.zustand(), Zustand::Bearbeiten);
        // The record being edited is the second fixture room.
        QCOMPARE(dm.TabRaum->fieldByName("lfdnr").value().toInt(), u.raum2);
        w.SpeedButtonNichtSpeichern->click();
        // The discard ends the edit before the new record is started.
        w.SpeedButtonNeu->click();
        tippen(w.DBEdit1, "OG-1");
        w.SpeedButtonSpeichern->click();
        QSqlQuery q = dm.Verbindung().exec("select kommnr, bezeichnung1, bezeichnung2, lfdnr from raum where raumnr = ?",
                                           {QStringLiteral("OG-1")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1000"));
        // Description fields left untouched are stored as NULL, not as empty strings.
        QVERIFY(q.value(1).isNull() && q.value(2).isNull());
        QVERIFY(q.value(3).toInt() > u.raum2);
    }

    // Fitter editor: a name-only fitter has the remark " "; names may repeat;
    // deleting a fitter leaves the sheets that name him.
    void monteur_data() { testdb::addEngineRows(); }
    void monteur() {
        TESTDB_FRESH(settings);
        Fenster<TMonteurForm> offen(settings, [](Umgebung& u) {
            // The sheet names Huber before the test. Together with the count of 2 after one
            // insert, a fitter named Huber must already have existed.
            u.dm->Verbindung().exec("update blatt set monteur = ? where lfdnr = ?", {QStringLiteral("Huber"), u.blatt1});
        });
        auto& [u, dm, dialoge, w] = offen;
        QCOMPARE(w.windowTitle(), QStringLiteral("MonteurForm"));
        w.SpeedButtonNeu->click();
        tippen(w.DBEditMonteur, "Huber");
        w.SpeedButtonSpeichern->click();
        QCOMPARE(anzahl(dm, "monteur", "name = ?", {QStringLiteral("Huber")}), 2);
        // The row with the highest lfdnr is the fitter just saved.
        QCOMPARE(wert(dm, "select bemerkung from monteur where lfdnr = (select max(lfdnr) from monteur)").toString(),
                 QStringLiteral(" "));
        dm.TabMonteur->locate("lfdnr", {u.monteur1});
        w.SpeedButtonBearbeiten->click();
        w.SpeedButtonLoeschen->click();
        dialoge.answer(true);
        w.SpeedButtonJaLoeschen->click();
        QCOMPARE(anzahl(dm, "monteur", "lfdnr = ?", {u.monteur1}), 0);
        // The sheet still names the deleted fitter.
        QCOMPARE(wert(dm, "select monteur from blatt where lfdnr = ?", {u.blatt1}).toString(), QStringLiteral("Huber"));
    }

    // Measurement-position editor opened for a supplement: presets, lfdposnr
    // 0, current sheet; "&Nicht Speichern" leaves nothing behind. "&Neu"
    // without the switch makes an empty supplement.
    void nachtrag_data() {
        // nachtragNeu 1 opens the editor straight into a preset supplement; 0 opens it in browse,
        // and "&Neu" starts the record.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("nachtragNeu");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("supplement %1").arg(QLatin1String(e)))) << QString::fromLatin1(e) << 1;
            QTest::newRow(qPrintable(QStringLiteral("plain %1").arg(QLatin1String(e)))) << QString::fromLatin1(e) << 0;
        }
    }
    void nachtrag() {
        TESTDB_FRESH(settings);
        QFETCH(int, nachtragNeu);
        auto u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        // The presets a supplement takes into DBEdit6 and DBEdit7.
        IniDaten.NachtragPosnr = QStringLiteral("NT");
        IniDaten.NachtragText = QStringLiteral("Nachtrag Bad");
        ScriptedDialogs dialoge;
        // Two passes with a fresh form each time: the first discards and must leave two rows, the
        // second saves and must leave three.
        for (bool speichern : {false, true}) {
            TRavezuzPosForm w(nullptr, &dm);
            // Set before show(); with 1, showing alone already starts the insert.
            w.NachtragNeu = nachtragNeu;
            w.show();
            if (nachtragNeu == 0) {
                QCOMPARE(w.zustand(), Zustand::Blaettern);
                w.SpeedButtonNeu->click();
            }
            QCOMPARE(w.zustand(), Zustand::Bearbeiten);
            QCOMPARE(dm.TabRavezuzPos->state(), data::DataSetState::Insert);
            QCOMPARE(w.DBEdit6->text(), nachtragNeu ? QStringLiteral("NT") : QString());
            QCOMPARE(w.DBEdit7->text(), nachtragNeu ? QStringLiteral("Nachtrag Bad") : QString());
            if (speichern) w.SpeedButtonSpeichern->click();
            else w.SpeedButtonNichtSpeichern->click();
            QCOMPARE(anzahl(dm, "aufpos"), speichern ? 3 : 2);
        }
        // Only the record saved in the second pass has an lfdnr above the fixture's last position.
        QSqlQuery q = dm.Verbindung().exec(
            "select lfdposnr, lfdblattnr, lfdraumnr, kommnr, posnr, bezeichnung1 from aufpos where lfdnr > ?", {u.aufpos2});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toInt(), u.blatt1);
        // The supplement is tied to the current sheet but to no room.
        QVERIFY(q.value(2).isNull());
        QCOMPARE(q.value(3).toString(), QStringLiteral("1000"));
        QCOMPARE(q.value(4).toString(), nachtragNeu ? QStringLiteral("NT") : QString());
        QVERIFY(dialoge.texts().isEmpty());
    }

    // "&Bearbeiten" on an empty list begins a supplement that can be saved.
    void bearbeitenAufLeererListe_data() { testdb::addEngineRows(); }
    void bearbeitenAufLeererListe() {
        TESTDB_FRESH(settings);
        Fenster<TRavezuzPosForm> offen(settings, [](Umgebung& u) {
            // The second sheet has no measurement positions, so the list is empty when the form
            // opens.
            u.dm->TabBlatt->locate("lfdnr", {u.blatt2});  // no measurement positions
        });
        auto& [u, dm, dialoge, w] = offen;
        QVERIFY(dm.TabRavezuzPos->isEmpty());
        w.SpeedButtonBearbeiten->click();
        // On an empty list, "&Bearbeiten" inserts instead of editing.
        QCOMPARE(dm.TabRavezuzPos->state(), data::DataSetState::Insert);
        tippen(w.DBEdit6, "0815");
        w.SpeedButtonSpeichern->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(anzahl(dm, "aufpos", "lfdblattnr = ? and lfdposnr = 0 and posnr = ?", {u.blatt2, QStringLiteral("0815")}),
                 1);
    }

    // The quantities cannot be typed; a delete removes the measurement
    // position at once, its lines stay stored; the note is typed in browse.
    void aufposLoeschen_data() { testdb::addEngineRows(); }
    void aufposLoeschen() {
        TESTDB_FRESH(settings);
        Fenster<TRavezuzPosForm> offen(settings, [](Umgebung& u) {
            // One line for the first measurement position, stored before the form opens so that
            // its survival can be checked after the delete.
            dmfixture::Zeile linie;
            linie.anzahl = 2;
            linie.gesamt = 2;
            dmfixture::zeile(*u.dm, "1000", u.aufpos1, linie);
        });
        auto& [u, dm, dialoge, w] = offen;
        int gewaehlt = 0;
        // Counts the calls instead of opening the position chooser.
        w.PositionWaehlen = [&gewaehlt] { ++gewaehlt; };
        w.SpeedButtonPosition->click();
        QCOMPARE(gewaehlt, 1);
        // The note can be typed in browse, unlike the other fields.
        QVERIFY(w.DBMemo1->isEnabled());
        w.SpeedButtonBearbeiten->click();
        QVERIFY(w.DBEdit9->isReadOnly() && w.DBEdit10->isReadOnly());
        const QString vorher = w.DBEdit9->text();
        tippen(w.DBEdit9, "99");
        QCOMPARE(w.DBEdit9->text(), vorher);
        // Moves back to the first measurement position while editing, so that record is the one
        // deleted.
        dm.TabRavezuzPos->locate("lfdnr", {u.aufpos1});
        w.SpeedButtonLoeschen->click();
        // No answer is scripted: this editor deletes without asking.
        w.SpeedButtonJaLoeschen->click();
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(anzahl(dm, "aufpos", "lfdnr = ?", {u.aufpos1}), 0);
        // The line of the deleted position is still stored.
        QCOMPARE(anzahl(dm, "berech", "aufmassposnr = ?", {u.aufpos1}), 1);
        QCOMPARE(w.focusWidget(), w.DBGrid1);
    }

    // "&Neu" in the bill-position editor: with PosManuell off a warning
    // question first (Nein creates nothing), with it on no question and the
    // value fields to type.
    void positionNeu_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("manuell");
        QTest::addColumn<bool>("antwort");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable("asked, Nein " + en)) << en << false << false;
            QTest::newRow(qPrintable("asked, Ja " + en)) << en << false << true;
            QTest::newRow(qPrintable("manual " + en)) << en << true << true;
        }
    }
    void positionNeu() {
        TESTDB_FRESH(settings);
        QFETCH(bool, manuell);
        QFETCH(bool, antwort);
        // The hook runs before the form is built, so the editor is built with this row's
        // PosManuell.
        Fenster<TProjektPosForm> offen(settings, [manuell](Umgebung&) { IniDaten.PosManuell = manuell; });
        auto& [u, dm, dialoge, w] = offen;
        // An answer is scripted only when a question will come.
        if (!manuell) dialoge.answer(antwort);
        // PosManuell decides which values page is shown: the fields page when on, the texts page
        // when off.
        QCOMPARE(w.PageControl1->currentWidget(), manuell ? w.TabSheetWerteEdit : w.TabSheetWerte);
        // The fields page is disabled until a record is being edited.
        QVERIFY(!w.TabSheetWerteEdit->isEnabled());
        w.SpeedButtonNeu->click();
        if (manuell) {
            QVERIFY(dialoge.texts().isEmpty());
        } else {
            QCOMPARE(dialoge.texts(),
                     QStringList{"ACHTUNG!!!\nHier angelegte Positionen werden nicht nach Quorbex übergeben.\n \n"
                                 "Nachträge bitte in der Ravezuzerfassung anlegen!\n \nTrotzdem eine neue Position anlegen ?"});
            QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Question);
        }
        // Nein leaves the form in browse with no insert begun.
        if (!antwort) {
            QCOMPARE(w.zustand(), Zustand::Blaettern);
            QCOMPARE(dm.TabPosition->state(), data::DataSetState::Browse);
            return;
        }
        QCOMPARE(w.zustand(), Zustand::Bearbeiten);
        QCOMPARE(w.focusWidget(), w.DBEditLos);
        QVERIFY(w.TabSheetWerteEdit->isEnabled());
        tippen(w.DBEditPosition, "0900");
        if (manuell) tippen(w.WerteEdits.at(3), "12,5");  // lohnnetto1
        w.SpeedButtonSpeichern->click();
        QSqlQuery q = dm.Verbindung().exec("select kommnr, posnr_oz, lohnnetto1, lfdnr from position where posnr = ?",
                                           {QStringLiteral("0900")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1000"));
        // posnr_oz was not typed and must be NULL.
        QVERIFY(q.value(1).isNull());
        if (manuell) QCOMPARE(q.value(2).toDouble(), 12.5);
        QVERIFY(q.value(3).toInt() > u.pos3);
    }

    // "Kalkulierte Werte": three rows "Ebene1" to "Ebene3" by the six columns
    // "Zeit" to "Sonstiges", on the page of texts and on the page of fields.
    void werteMatrix_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("manuell");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("texts %s", e) << QString::fromLatin1(e) << false;
            QTest::addRow("fields %s", e) << QString::fromLatin1(e) << true;
        }
    }
    // Checks by position only: every cell must lie in its level's row, left of the next cell, and
    // inside and below its column title.
    void werteMatrix() {
        TESTDB_FRESH(settings);
        QFETCH(bool, manuell);
        Fenster<TProjektPosForm> offen(settings, [manuell](Umgebung&) { IniDaten.PosManuell = manuell; });
        TProjektPosForm& w = offen.w;
        QWidget* seite = manuell ? w.TabSheetWerteEdit : w.TabSheetWerte;
        QCOMPARE(w.PageControl1->currentWidget(), seite);
        // Maps a widget's centre into page coordinates so that widgets in different parents can be
        // compared.
        const auto mitte = [seite](QWidget* x) { return x->mapTo(seite, x->rect().center()); };
        // Returns the first label on the page whose text matches exactly, or nullptr if none does.
        const auto beschriftung = [seite](const QString& text) -> QLabel* {
            for (QLabel* l : seite->findChildren<QLabel*>())
                if (l->text() == text) return l;
            return nullptr;
        };
        const QStringList spalten{"Zeit", "Lohn", "Material", "Fremdl.", "Geräte", "Sonstiges"};
        const QStringList namen{"Zeit", "Lohn", "Mat", "Fremd", "Ger", "Son"};
        // Cell names are built from kind, short column name and level, e.g. "DBEditLohn2" or
        // "DBTextSon3".
        const QString art = manuell ? QStringLiteral("DBEdit") : QStringLiteral("DBText");
        for (int e = 1; e <= 3; ++e) {
            QLabel* ebene = beschriftung(QStringLiteral("Ebene%1").arg(e));
            QVERIFY(ebene);
            int voriges = -1;
            for (int s = 0; s < 6; ++s) {
                const QString name = art + namen.at(s) + QString::number(e);
                auto* zelle = seite->findChild<QWidget*>(name);
                QVERIFY2(zelle, qPrintable(name));
                QLabel* titel = beschriftung(spalten.at(s));
                QVERIFY(titel);
                // In the row of its level, left to right, under the title of its column.
                QCOMPARE(mitte(zelle).y(), mitte(ebene).y());
                // Centres must strictly increase from left to right along the row.
                QVERIFY2(mitte(zelle).x() > voriges, qPrintable(name));
                voriges = mitte(zelle).x();
                // The title's rectangle in page coordinates. The cell's centre must fall within
                // its x range, and the title must end above the cell's top.
                const QRect spalte(titel->mapTo(seite, QPoint(0, 0)), titel->size());
                QVERIFY2(spalte.left() <= voriges && voriges <= spalte.right(), qPrintable(name));
                QVERIFY(spalte.bottom() < zelle->mapTo(seite, QPoint(0, 0)).y());
            }
        }
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) {
            // Waits briefly before grabbing the picture.
            QTest::qWait(50);
            w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") +
                          (manuell ? QStringLiteral("/projektpos_felder.png") : QStringLiteral("/projektpos_texte.png")));
        }
    }

    // The partial-invoice number of a sheet is a 32-bit whole number: typed
    // beyond, it is refused with the field's message and nothing is stored;
    // at the ends of the range it is stored and shown as typed.
    void teilaufmassGrenzen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<bool>("genommen");
        for (const QString& en : zeilenfixture::kEngines) {
            // 2147483647 is 2^31-1 and -2147483648 is -2^31, the ends of the 32-bit range; the
            // rows after them go past it.
            reihe(en, "largest") << "2147483647" << true;
            reihe(en, "smallest") << "-2147483648" << true;
            reihe(en, "one above") << "2147483648" << false;
            reihe(en, "one below") << "-2147483649" << false;
            reihe(en, "three billion") << "3000000000" << false;
            // 4294967297 is 2^32+1, which would become 1 if cut to 32 bits, so it must be refused
            // rather than stored as 1.
            reihe(en, "wraps to 1") << "4294967297" << false;
            reihe(en, "64-bit end") << "9223372036854775807" << false;
            // 2^64+1 fits no 64-bit integer either.
            reihe(en, "beyond 64 bits") << "18446744073709551617" << false;
        }
    }
    void teilaufmassGrenzen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, eingabe);
        QFETCH(bool, genommen);
        Fenster<TBlattForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        const QVariant vorher = wert(dm, "select teilrechnr from blatt where lfdnr = ?", {u.blatt1});
        // The tastatur helpers send real keystrokes, which need the window to be active.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(dm.TabBlatt->locate("lfdnr", {u.blatt1}));
        tastatur::klicken(w.SpeedButtonBearbeiten);
        tastatur::klicken(w.DBEdit2);
        // Ctrl+A selects the field's text so the typing replaces it, and Tab leaves the field
        // before the save.
        tastatur::taste(Qt::Key_A, Qt::ControlModifier);
        tastatur::tippen(eingabe);
        tastatur::taste(Qt::Key_Tab);
        tastatur::klicken(w.SpeedButtonSpeichern);
        if (genommen) {
            QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
            QCOMPARE(w.zustand(), Zustand::Blaettern);
            QCOMPARE(wert(dm, "select teilrechnr from blatt where lfdnr = ?", {u.blatt1}).toLongLong(), eingabe.toLongLong());
            QCOMPARE(w.DBEdit2->text(), eingabe);
            return;
        }
        QVERIFY(!dialoge.texts().isEmpty());
        // More than one message may appear; each must be the field's integer message with the
        // input quoted.
        for (const QString& t : dialoge.texts()) QCOMPARE(t, QString("'%1' ist kein gültiger Integerwert.").arg(eingabe));
        QCOMPARE(w.zustand(), Zustand::Bearbeiten);
        QCOMPARE(w.DBEdit2->text(), eingabe);
        // Compared as a QVariant, so a stored NULL must also stay NULL.
        QCOMPARE(wert(dm, "select teilrechnr from blatt where lfdnr = ?", {u.blatt1}), vorher);
    }

    // Quantity, price and values shown with thousands grouping are taken back
    // as typed in that form.
    void gruppierteZahl_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("spalte");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("wert");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            // Grouped inputs with dots every three digits and a comma for decimals, plus one
            // ungrouped input.
            QTest::newRow(qPrintable("quantity " + en)) << en << "DBEditMenge" << "mengeges" << "1.234,600" << 1234.6;
            QTest::newRow(qPrintable("price " + en)) << en << "DBEditPreis" << "preis" << "12.345.678,99" << 12345678.99;
            QTest::newRow(qPrintable("value " + en)) << en << "DBEditSon3" << "sonstnetto3" << "-2.000" << -2000.0;
            QTest::newRow(qPrintable("plain " + en)) << en << "DBEditZeit1" << "zeit1" << "1500,25" << 1500.25;
        }
    }
    void gruppierteZahl() {
        TESTDB_FRESH(settings);
        QFETCH(QString, feld);
        QFETCH(QString, spalte);
        QFETCH(QString, text);
        QFETCH(double, wert);
        Fenster<TProjektPosForm> offen(settings, [](Umgebung&) { IniDaten.PosManuell = true; });
        auto& [u, dm, dialoge, w] = offen;
        // The first position, edited in place.
        dm.TabPosition->locate("lfdnr", {u.pos1});
        w.SpeedButtonBearbeiten->click();
        tippen(kind<QLineEdit>(&w, qPrintable(feld)), text);
        w.SpeedButtonSpeichern->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(positionsWert(dm, spalte, u.pos1), wert);
        // Shown grouped and saved again unchanged.
        w.SpeedButtonBearbeiten->click();
        auto* e = kind<QLineEdit>(&w, qPrintable(feld));
        e->setFocus();
        const QString angeboten = e->text();
        // Values of 1000 or more must be offered with a grouping dot.
        if (std::abs(wert) >= 1000) QVERIFY2(angeboten.contains('.'), qPrintable(angeboten));
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClick(e, Qt::Key_Backspace);
        // Removes and retypes the last character, so the field counts as edited while its text
        // ends as offered; the grouped text is then parsed again on save.
        QTest::keyClicks(e, QString(angeboten.back()));  // the user's change: the text as offered
        w.SpeedButtonSpeichern->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(positionsWert(dm, spalte, u.pos1), wert);
    }

    // A number typed with more decimals than its field shows: after Tab the
    // field shows it rounded half away from zero, and the database holds
    // exactly what is shown. "+x" is typed after End (the shown text kept),
    // any other input replaces the text.
    void gezeigtGleichGespeichert_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("spalte");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("gezeigt");
        QTest::addColumn<double>("gespeichert");
        for (const QString& en : zeilenfixture::kEngines) {
            // With mengeges at 12.5 shown as "12,500", "+1" gives "12,5001", which rounds to
            // "12,500"; "+5" gives "12,5005", which rounds away from zero to "12,501".
            reihe(en, "quantity, a digit more") << "DBEditMenge" << "mengeges" << "+1" << "12,500" << 12.5;
            reihe(en, "quantity, half up") << "DBEditMenge" << "mengeges" << "+5" << "12,501" << 12.501;
            reihe(en, "quantity, negative half") << "DBEditMenge" << "mengeges" << "-0,0005" << "-0,001" << -0.001;
            reihe(en, "quantity, to zero") << "DBEditMenge" << "mengeges" << "-0,0004" << "0,000" << 0.0;
            reihe(en, "quantity, carry at the edge") << "DBEditMenge" << "mengeges" << "999999999,9995"
                                                 << "1.000.000.000,000" << 1e9;
            reihe(en, "quantity, negative edge") << "DBEditMenge" << "mengeges" << "-999.999.999,9994"
                                             << "-999.999.999,999" << -999999999.999;
            // Price 48.5 is shown as "48,50"; "+9" gives "48,509", which rounds to "48,51".
            reihe(en, "price, a digit more") << "DBEditPreis" << "preis" << "+9" << "48,51" << 48.51;
            reihe(en, "price, grouped") << "DBEditPreis" << "preis" << "12.345.678,994" << "12.345.678,99" << 12345678.99;
            reihe(en, "price, negative half") << "DBEditPreis" << "preis" << "-0,005" << "-0,01" << -0.01;
            reihe(en, "value page") << "DBEditZeit1" << "zeit1" << "1,23456" << "1,235" << 1.235;
            reihe(en, "value page, exponent") << "DBEditSon3" << "sonstnetto3" << "1,000555E2" << "100,056" << 100.056;
        }
    }
    void gezeigtGleichGespeichert() {
        TESTDB_FRESH(settings);
        QFETCH(QString, feld);
        QFETCH(QString, spalte);
        QFETCH(QString, eingabe);
        QFETCH(QString, gezeigt);
        QFETCH(double, gespeichert);
        Fenster<TProjektPosForm> offen(settings, [](Umgebung& u) {
            // Known starting values for the "+" rows to append to, set before the form opens.
            u.dm->Verbindung().exec(
                "update position set mengeges = 12.5, preis = 48.5, zeit1 = 2, sonstnetto3 = 1 where lfdnr = ?", {u.pos1});
            u.dm->TabPosition->refresh();
            IniDaten.PosManuell = true;
        });
        auto& [u, dm, dialoge, w] = offen;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(dm.TabPosition->locate("lfdnr", {u.pos1}));
        tastatur::klicken(w.SpeedButtonBearbeiten);
        auto* e = kind<QLineEdit>(&w, qPrintable(feld));
        tastatur::klicken(e);
        // Compared by object name: the click must have put the keyboard focus on the field.
        QCOMPARE(tastatur::fokus(), feld);
        if (eingabe.startsWith('+')) {
            tastatur::taste(Qt::Key_End);
            tastatur::tippen(eingabe.mid(1));
        } else {
            tastatur::taste(Qt::Key_A, Qt::ControlModifier);
            tastatur::tippen(eingabe);
        }
        tastatur::taste(Qt::Key_Tab);
        QCOMPARE(e->text(), gezeigt);
        tastatur::klicken(w.SpeedButtonSpeichern);
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        const double gespeichertIst = positionsWert(dm, spalte, u.pos1);
        // Exactly, not within QCOMPARE's tolerance for doubles.
        QVERIFY2(gespeichertIst == gespeichert, qPrintable(QString::number(gespeichertIst, 'g', 17)));
        // Read back, the field shows the same text.
        dm.TabPosition->refresh();
        QCOMPARE(e->text(), gezeigt);
        // The data set's display text must equal the field's text.
        QCOMPARE(dm.TabPosition->fieldByName(spalte).displayText(), gezeigt);
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER") && spalte == "preis")
            w.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/projektpos_preis.png");
    }

    // A memo is stored as typed: the blank a new fitter's remark gets (or one
    // that a position's note holds) stays only while nobody types into it,
    // wherever the click put the caret.
    void memoWieGetippt_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("klickRechts");
        QTest::addColumn<QString>("gespeichert");
        for (const QString& en : zeilenfixture::kEngines) {
            reihe(en, "new fitter, click left") << "MonteurForm" << "Polier" << false << "Polier";
            reihe(en, "new fitter, click right") << "MonteurForm" << "Polier" << true << "Polier";
            reihe(en, "new fitter, untouched") << "MonteurForm" << "" << true << " ";
            reihe(en, "bill position, click left") << "ProjektPosForm" << "Fliesen" << false << "Fliesen";
            reihe(en, "bill position, click right") << "ProjektPosForm" << "Fliesen" << true << "Fliesen";
            reihe(en, "bill position, untouched") << "ProjektPosForm" << "" << true << " ";
            reihe(en, "bill position, blanks typed") << "ProjektPosForm" << "  Öl  " << true << "  Öl  ";
        }
    }
    void memoWieGetippt() {
        TESTDB_FRESH(settings);
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(bool, klickRechts);
        QFETCH(QString, gespeichert);
        auto u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        // The position's note starts as a single blank, like a new fitter's remark.
        dm.Verbindung().exec("update position set bemerkung = ' ' where lfdnr = ?", {u.pos1});
        dm.TabPosition->refresh();
        ScriptedDialogs dialoge;
        std::unique_ptr<TDatensatzEditor> w;
        QPlainTextEdit* memo = nullptr;
        // Built with new and handed to the unique_ptr, keeping the typed pointer for the memo.
        if (editor == "MonteurForm") {
            auto* m = new TMonteurForm(nullptr, &dm);
            memo = m->DBMemoMonteur;
            w.reset(m);
        } else {
            auto* p = new TProjektPosForm(nullptr, &dm);
            memo = p->DBMemo1;
            w.reset(p);
        }
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (editor == "MonteurForm") {
            tastatur::klicken(w->SpeedButtonNeu);
            // "&Neu" leaves focus on the name field, so the name is typed there.
            tastatur::tippen(QStringLiteral("Kern"));
        } else {
            QVERIFY(dm.TabPosition->locate("lfdnr", {u.pos1}));
            tastatur::klicken(w->SpeedButtonBearbeiten);
        }
        QWidget* flaeche = memo->viewport();
        // Clicks the memo's first line either 2 pixels from the left or 4 pixels from the right
        // edge of its viewport.
        tastatur::klicken(flaeche, klickRechts ? QPoint(flaeche->width() - 4, 6) : QPoint(2, 6));
        // An empty text types nothing, so the stored blank must survive.
        tastatur::tippen(text);
        tastatur::klicken(w->SpeedButtonSpeichern);
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        const QString sql = editor == "MonteurForm"
                                ? QStringLiteral("select bemerkung from monteur where lfdnr = (select max(lfdnr) from monteur)")
                                : QStringLiteral("select bemerkung from position where lfdnr = %1").arg(u.pos1);
        // The newest fitter row, or the edited position.
        QCOMPARE(edfix::wert(dm, sql).toString(), gespeichert);
    }

    // The wheel over the bill-position grid moves one record per step; the grid does not edit.
    void rad_data() { testdb::addEngineRows(); }
    void rad() {
        TESTDB_FRESH(settings);
        Fenster<TProjektPosForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        dm.TabPosition->first();
        const auto drehen = [&w](int dy) {
            // angleDelta dy of -120 is one notch down, +120 one notch up.
            QWheelEvent e(QPointF(10, 10), w.DBBGrid1->viewport()->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, dy),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.DBBGrid1->viewport(), &e);
        };
        // From the first record, one notch gives recNo 1. Two more give only 2, since the fixture
        // has three positions. One notch up returns to 1.
        drehen(-120);
        QCOMPARE(dm.TabPosition->recNo(), 1);
        drehen(-120);
        drehen(-120);
        QCOMPARE(dm.TabPosition->recNo(), 2);
        drehen(120);
        QCOMPARE(dm.TabPosition->recNo(), 1);
        QVERIFY(w.DBBGrid1->nurLesen());
        // A double click on the read-only grid must not start editing.
        emit w.DBBGrid1->doubleClicked(w.DBBGrid1->model()->index(1, 0));
        QCOMPARE(w.zustand(), Zustand::Blaettern);
    }
};

// Each test function runs once for every row of its _data function.
QTEST_MAIN(TestEditoren)
#include "tst_editoren.moc"
