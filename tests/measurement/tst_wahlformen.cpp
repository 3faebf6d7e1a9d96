// The position, room and sheet pickers: what a take-over copies, the search
// per keystroke, the keys, and the relations restored on every way out.
#include "editorfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "measurement/poswahlform.h"
#include "measurement/zuordnungswahl.h"
#include "platform/data/dberror.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace edfix;

class TestWahlformen : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function and again for each data row, so IniVorbelegen
    // runs afresh for every engine and view combination.
    void init() { IniVorbelegen(); }

    // A take-over copies the bill position's fields into a new measurement
    // position of the current sheet (or room); the same position twice gives
    // two rows; the picker stays open and the list is repainted each time.
    void uebernehmen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("raumAnsicht");
        // Each engine gets a sheet-view row and a room-view row, four rows in all; the engine
        // column is read by TESTDB_FRESH, the view flag by the test.
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("sheet view %1").arg(QLatin1String(e)))) << QString::fromLatin1(e) << false;
            QTest::newRow(qPrintable(QStringLiteral("room view %1").arg(QLatin1String(e)))) << QString::fromLatin1(e) << true;
        }
    }
    void uebernehmen() {
        TESTDB_FRESH(settings);
        QFETCH(bool, raumAnsicht);
        // The setup lambda gives position pos2 known field values so the copied row can be checked
        // column by column.
        Fenster<TPosWahlForm> offen(settings, [raumAnsicht](Umgebung& u) {
            TDatenModul& dm = *u.dm;
            dm.Verbindung().exec(
                "update position set posnr_oz = ?, posbez1 = ?, posbez2 = ?, mengeges = ?, einheit = ?, titelnr = ?, "
                "losnr = ? where lfdnr = ?",
                {QStringLiteral("01.0020"), QStringLiteral("Putz"), QStringLiteral("innen"), 12.5, QStringLiteral("m2"),
                 QStringLiteral("02"), QStringLiteral("3"), u.pos2});
            dm.TabPosition->refresh();
            // In the room view, rooms are related to the project and positioned on raum2, and
            // measurement positions follow that room; the take-over must then write lfdraumnr and
            // leave lfdblattnr null.
            if (raumAnsicht) {
                dm.Clear_Rel_TabRaum();
                dm.Rel_TabRaum_TabProjekt();
                dm.TabRaum->locate("lfdnr", {u.raum2});
                dm.Clear_Rel_TabRavezuzPos();
                dm.Rel_TabRavezuzPos_TabRaum();
            }
        });
        auto& [u, dm, dialoge, w] = offen;
        // The global PosWahlForm must point at this open form.
        QCOMPARE(PosWahlForm, &w);
        int neuGezeichnet = 0;
        // The repaint hook is replaced by a counter; two take-overs must give exactly 2.
        w.ListeNeuZeichnen = [&neuGezeichnet] { ++neuGezeichnet; };
        QCOMPARE(w.windowTitle(), QStringLiteral("Positionen übernehmen"));
        QCOMPARE(w.focusWidget(), w.DBBGrid1);
        dm.TabPosition->locate("lfdnr", {u.pos2});
        // "1000" is also the kommnr every new row must carry.
        QCOMPARE(w.DBText1->text(), QStringLiteral("1000"));
        // The first take-over is called directly and must report success; the second goes through
        // the button, so both routes write a row for the same position.
        QVERIFY(w.SpeedButtonUebernehmenClick());
        w.SpeedButtonUebernehmen->click();
        QVERIFY(w.isVisible());
        QCOMPARE(neuGezeichnet, 2);
        QVERIFY(dialoge.texts().isEmpty());
        // Ordered by lfdnr, so the fixture's row for pos2 comes first and the two new ones follow.
        QSqlQuery q = dm.Verbindung().exec(
            "select kommnr, lfdblattnr, lfdraumnr, losnr, titelnr, posnr, posnr_oz, bezeichnung1, bezeichnung2, angmenge, "
            "einheit, aufmenge, bemerkung, lfdcgliednr from aufpos where lfdposnr = ? order by lfdnr",
            {u.pos2});
        int zeilen = 0;
        while (q.next()) {
            ++zeilen;
            if (zeilen == 1) continue;  // the fixture's own row of that position
            QCOMPARE(q.value(0).toString(), QStringLiteral("1000"));
            if (raumAnsicht) {
                QVERIFY(q.value(1).isNull());
                QCOMPARE(q.value(2).toInt(), u.raum2);
            } else {
                QCOMPARE(q.value(1).toInt(), u.blatt1);
                QVERIFY(q.value(2).isNull());
            }
            // Columns 3 to 8 in query order: losnr, titelnr, posnr, posnr_oz and both
            // descriptions; posnr "0020" is the number suche also finds for pos2.
            const QStringList texte{"3", "02", "0020", "01.0020", "Putz", "innen"};
            for (int i = 0; i < texte.size(); ++i) QCOMPARE(q.value(3 + i).toString(), texte.at(i));
            // angmenge takes the position's mengeges of 12.5.
            QCOMPARE(q.value(9).toDouble(), 12.5);
            QCOMPARE(q.value(10).toString(), QStringLiteral("m2"));
            // aufmenge, bemerkung and lfdcgliednr stay null: the measured quantity is not copied.
            for (int i = 11; i <= 13; ++i) QVERIFY(q.value(i).isNull());
        }
        // The fixture's row plus two take-overs gives 3.
        QCOMPARE(zeilen, 3);
    }

    // The search field moves the grid at each keystroke; Enter goes to the
    // grid, Enter there takes the position over; Esc closes from anywhere.
    void suche_data() { testdb::addEngineRows(); }
    void suche() {
        TESTDB_FRESH(settings);
        Fenster<TPosWahlForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        // Reads the current record of TabPosition, which the grid must follow.
        const auto posnr = [&dm] { return dm.TabPosition->fieldByName("posnr").value().toString(); };
        w.Edit3->setFocus();
        // Each pair is the field text after one more keystroke and the posnr the grid must land
        // on; "0021" matches no number and lands on 0100, the one after 0020.
        const QList<QPair<QString, QString>> schritte{{"0", "0010"}, {"00", "0010"}, {"002", "0020"}, {"0021", "0100"}};
        for (const auto& [taste, erwartet] : schritte) {
            QTest::keyClicks(w.Edit3, taste.right(1));
            QCOMPARE(w.Edit3->text(), taste);
            QCOMPARE(posnr(), erwartet);
            // The grid's current row must match the dataset cursor, not only the dataset.
            QCOMPARE(w.DBBGrid1->currentIndex().row(), dm.TabPosition->recNo());
        }
        QTest::keyClicks(w.Edit3, "9");  // beyond the last: the last
        QCOMPARE(posnr(), QStringLiteral("0100"));
        // Clearing the field goes back to the first position.
        w.Edit3->clear();
        QCOMPARE(posnr(), QStringLiteral("0010"));
        QTest::keyClicks(w.Edit3, "002");
        // Enter in the search field only moves focus to the grid; nothing is written yet.
        QTest::keyClick(w.Edit3, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), w.DBBGrid1);
        const int vorher = anzahl(dm, "aufpos");
        // Enter in the grid takes over pos2 (found by "002"): one new row, so pos2 now has its
        // fixture row and this one.
        QTest::keyClick(w.DBBGrid1, Qt::Key_Return);
        QCOMPARE(anzahl(dm, "aufpos"), vorher + 1);
        QCOMPARE(anzahl(dm, "aufpos", "lfdposnr = ?", {u.pos2}), 2);
        // Esc sent to the search field closes the picker although focus is on the grid.
        QTest::keyClick(w.Edit3, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    // Nothing to take over: no row is written.
    void leereListe_data() { testdb::addEngineRows(); }
    void leereListe() {
        TESTDB_FRESH(settings);
        Fenster<TPosWahlForm> offen(settings, [](Umgebung& u) {
            // With every position deleted there is nothing to take over.
            u.dm->Verbindung().exec("delete from position");
            u.dm->TabPosition->refresh();
        });
        auto& [u, dm, dialoge, w] = offen;
        QVERIFY(!w.SpeedButtonUebernehmenClick());
        QTest::keyClick(w.DBBGrid1, Qt::Key_Return);
        // Only the fixture's two rows remain.
        QCOMPARE(anzahl(dm, "aufpos"), 2);
        // Browse state proves no insert was left open.
        QCOMPARE(dm.TabRavezuzPos->state(), data::DataSetState::Browse);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // A refused take-over is shown, leaves no pending record behind and the picker open.
    void abgelehnteUebernahme_data() { testdb::addEngineRows(); }
    void abgelehnteUebernahme() {
        TESTDB_FRESH(settings);
        Fenster<TPosWahlForm> offen(settings);
        auto& [u, dm, dialoge, w] = offen;
        int neuGezeichnet = 0;
        w.ListeNeuZeichnen = [&neuGezeichnet] { ++neuGezeichnet; };
        // The beforePost hook throws, so the insert is refused as the engine would refuse it; the
        // message must reach the dialogs.
        dm.TabRavezuzPos->beforePost = [](data::DataSet&) { throw data::DbError("Feld 'kommnr' muss einen Wert haben."); };
        QVERIFY(!w.SpeedButtonUebernehmenClick());
        QCOMPARE(dialoge.texts(), QStringList{"Feld 'kommnr' muss einen Wert haben."});
        QVERIFY(w.isVisible());
        // A failed take-over does not repaint the list.
        QCOMPARE(neuGezeichnet, 0);
        QCOMPARE(dm.TabRavezuzPos->state(), data::DataSetState::Browse);
        // Still just the fixture's two rows: the pending insert was cancelled.
        QCOMPARE(dm.TabRavezuzPos->recordCount(), 2);
        // The hook is removed before moving, so a leftover insert would be posted now and counted.
        dm.TabRavezuzPos->beforePost = nullptr;
        dm.TabBlatt->next();  // a later move saves nothing left over
        QCOMPARE(anzahl(dm, "aufpos"), 2);
    }

    // Room and sheet picker: all rooms (sheets) of the project while open; an
    // assignment writes the running number and closes; every way out links the
    // table back to the measurement position; an empty list assigns nothing.
    void zuordnen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("raum");
        QTest::addColumn<QString>("weg");
        // Two engines, two tables and eight ways out give 32 rows.
        for (const char* e : {"sqlite", "postgres"})
            for (bool raum : {true, false})
                for (const char* weg : {"assign", "enter", "double click", "Esc", "Beenden", "close box", "empty", "refused"})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(raum ? "room" : "sheet", weg, e)))
                        << QString::fromLatin1(e) << raum << QString::fromLatin1(weg);
    }
    void zuordnen() {
        TESTDB_FRESH(settings);
        QFETCH(bool, raum);
        QFETCH(QString, weg);
        auto u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        if (!raum) {
            // The line editor's room view: the sheet table follows the measurement position.
            dm.Clear_Rel_TabRaum();
            dm.Rel_TabRaum_TabProjekt();
            dm.TabRaum->locate("lfdnr", {u.raum1});
            dm.Clear_Rel_TabRavezuzPos();
            dm.Rel_TabRavezuzPos_TabRaum();
            dm.Clear_Rel_TabBlatt();
            dm.Rel_TabBlatt_TabRavezuzPos();
        }
        // t is the table picked from, spalte the aufpos column written, ziel the record chosen and
        // alt the one the measurement position had before.
        data::TableDataSet* t = raum ? dm.TabRaum : dm.TabBlatt;
        const QString spalte = raum ? "lfdraumnr" : "lfdblattnr";
        const int ziel = raum ? u.raum2 : u.blatt2;
        const int alt = raum ? u.raum1 : u.blatt1;
        // Before the picker opens, the table follows the measurement position and holds only its
        // one row.
        QCOMPARE(t->recordCount(), 1);
        // "empty" deletes every room or sheet before the picker opens.
        if (weg == "empty") dm.Verbindung().exec(raum ? "delete from raum" : "delete from blatt");
        ScriptedDialogs dialoge;
        std::unique_ptr<TZuordnungsWahl> w;
        if (raum) w = std::make_unique<TRaumWahlForm>(nullptr, &dm);
        else w = std::make_unique<TBlattWahlForm>(nullptr, &dm);
        int neuGezeichnet = 0;
        w->ListeNeuZeichnen = [&neuGezeichnet] { ++neuGezeichnet; };
        // Remembered so the test can check the cursor returns to the same measurement position.
        const int aufpos = dm.TabRavezuzPos->fieldByName("lfdnr").value().toInt();
        w->show();
        QCOMPARE(w->windowTitle(), raum ? QStringLiteral("Räume zuordnen") : QStringLiteral("Aufmaßblätter zuordnen"));
        // While open, the table follows the project and shows both of its rows.
        QCOMPARE(t->masterSource(), dm.DSProjekt);
        QCOMPARE(t->recordCount(), weg == "empty" ? 0 : 2);
        if (weg != "empty") {
            t->locate("lfdnr", {ziel});
            QCOMPARE(w->DBEdit1->text(), QStringLiteral("1000"));
        }
        // Taken before any way out; only the double-click route uses it.
        const QModelIndex zelle = w->DBGrid1->model()->index(t->recNo(), 0);
        if (weg == "refused")
            dm.TabRavezuzPos->beforePost = [](data::DataSet&) { throw data::DbError("Feld 'kommnr' muss einen Wert haben."); };
        // "empty" and "refused" also press take-over, but must assign nothing.
        if (weg == "assign" || weg == "empty" || weg == "refused") w->SpeedButtonUebernehmen->click();
        else if (weg == "enter") QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        else if (weg == "double click") emit w->DBGrid1->doubleClicked(zelle);
        else if (weg == "Esc") QTest::keyClick(w->DBGrid1, Qt::Key_Escape);
        else if (weg == "Beenden") w->SpeedButtonBeenden->click();
        else w->close();
        // Only the three take-over routes with a row to pick assign.
        const bool zugeordnet = weg == "assign" || weg == "enter" || weg == "double click";
        if (weg == "empty" || weg == "refused") {
            // Nothing assigned: the picker stays open until it is closed.
            QVERIFY(w->isVisible());
            QCOMPARE(t->masterSource(), dm.DSProjekt);
            QCOMPARE(dialoge.texts(), weg == "refused" ? QStringList{"Feld 'kommnr' muss einen Wert haben."} : QStringList{});
            QCOMPARE(dm.TabRavezuzPos->state(), data::DataSetState::Browse);
            // Dialogs and hook are cleared, then the picker is closed so the checks below hold for
            // this route too.
            dialoge.clear();
            dm.TabRavezuzPos->beforePost = nullptr;
            w->close();
        }
        QVERIFY(!w->isVisible());
        // After every way out the table follows the measurement position again.
        QCOMPARE(t->masterSource(), dm.DSRavezuzPos);
        QCOMPARE(neuGezeichnet, zugeordnet ? 1 : 0);
        // The stored column holds ziel only when assigned; Esc in the room view, for example,
        // leaves lfdraumnr at raum1.
        QCOMPARE(wert(dm, QStringLiteral("select %1 from aufpos where lfdnr = ?").arg(spalte), {aufpos}).toInt(),
                 zugeordnet ? ziel : alt);
        QCOMPARE(dm.TabRavezuzPos->fieldByName("lfdnr").value().toInt(), aufpos);
        // Skipped for "empty" because those rows were deleted.
        if (weg != "empty") QCOMPARE(t->fieldByName("lfdnr").value().toInt(), zugeordnet ? ziel : alt);
        QVERIFY(dialoge.texts().isEmpty());
    }
};

QTEST_MAIN(TestWahlformen)
#include "tst_wahlformen.moc"
