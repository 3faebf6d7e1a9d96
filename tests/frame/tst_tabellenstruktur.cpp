// The maintenance view: read-only grids, the two query toggles, unlocking
// from the current project on, the position-quantity lookup and the index
// rebuild of AUFPOS, on both engines.
#include "datenmodulfixture.h"
#include "frame/tabellenstruktur.h"
#include "platform/data/ddl.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Counts locked projects with SQL over the module's connection instead of reading TabProjekt, so
// it sees the rows as stored. A count(*) query yields one row even for an empty table, which is
// why the result of next() is not checked.
int sperren(TDatenModul& dm) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select count(*) from projekt where lock <> 0"));
    q.next();
    return q.value(0).toInt();
}

// Renders each catalog index of AUFPOS as "name:field1,field2" and sorts the list, so the
// comparison with the expected list does not depend on the order the catalog returns.
QStringList aufposIndexe(TDatenModul& dm) {
    QStringList out;
    for (const data::CatalogIndex& ix : data::tableIndexes(dm.Verbindung(), QStringLiteral("AUFPOS")))
        out << ix.name + QLatin1Char(':') + ix.fields.join(QLatin1Char(','));
    out.sort();
    return out;
}

}  // namespace

class TestTabellenStruktur : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }

    // All three projects are locked and "ab" is the row made current before unlocking. Unlocking
    // runs from that row to the end in key order, so "uebrig" is the number of earlier projects:
    // from 1000 none is left, from 2000 one (1000), from 3000 two.
    void entsperrenAbAktuellemProjekt_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("ab");
        QTest::addColumn<int>("uebrig");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s erstes", e) << e << "1000" << 0;
            QTest::addRow("%s mittleres", e) << e << "2000" << 1;
            QTest::addRow("%s letztes", e) << e << "3000" << 2;
        }
    }
    // The callback's key list must start at the current project and cover the rest. For example,
    // ab = 2000 gives two keys, 2000 and 3000, and leaves one lock in the database.
    void entsperrenAbAktuellemProjekt() {
        QFETCH(QString, ab);
        QFETCH(int, uebrig);
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        for (const char* k : {"1000", "2000", "3000"}) dmfixture::projekt(*dm, k, 1);
        dmfixture::oeffnen(*dm);
        dm->OffenesProjekt = QStringLiteral("3000");
        // The unlock starts from this current project row, not from the open project.
        QVERIFY(dm->TabProjekt->locate("kommnr", {ab}));
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        QStringList gemeldet;
        // Keeps the key list the view reports after removing locks. Each call overwrites it.
        w.SperrenGeloescht = [&](const QStringList& k) { gemeldet = k; };
        w.show();
        // Unlocks from the current row on. The empty dialog list below shows this happens without
        // any question or message box.
        w.SpeedButton4->click();
        QCOMPARE(gemeldet.size(), 3 - uebrig);
        QCOMPARE(gemeldet.first(), ab);
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(sperren(*dm), uebrig);
        // The project opened here lost its lock: it is no longer this workstation's.
        QVERIFY(dm->OffenesProjekt.isEmpty());
        // The current project row is still the one the unlock started from.
        QCOMPARE(dm->TabProjekt->fieldByName("kommnr").asString(), ab);
        // Every grid in the view is read-only.
        for (QTableView* g : w.findChildren<QTableView*>())
            QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void abfragenUndFindKey_data() { testdb::addEngineRows(); }
    // One bill position gets two measurement positions on sheets made with 1 and 2 as the last
    // argument. After Mengen_Zusammenfassen the query must hold a row with teilrechnr 2.
    void abfragenUndFindKey() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::projekt(*dm, "1000");
        const int pos = dmfixture::position(*dm, "1000", "0010");
        const int b1 = dmfixture::blatt(*dm, "1000", "1", 1);
        const int b2 = dmfixture::blatt(*dm, "1000", "2", 2);
        const int raum = dmfixture::raum(*dm, "1000", "R1");
        dmfixture::aufpos(*dm, "1000", pos, b1, raum, "m", 2.5);
        dmfixture::aufpos(*dm, "1000", pos, b2, raum, "m", 4.0);
        dmfixture::oeffnen(*dm);
        dm->Mengen_Zusammenfassen();
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        w.show();

        w.SpeedButton1->click();
        QVERIFY(dm->QPosMenge->isActive());
        QVERIFY(dm->QPosMenge->locate("teilrechnr", {2}));
        QCOMPARE(dm->QPosMenge->fieldByName("teilrechnr").asInteger(), 2);
        // Looks up the quantity record for the current QPosMenge row. The expected values are that
        // position, kennzeichen "TR" and mengenr 2, and afterwards TabPosMenge is linked to
        // DSPosition again.
        w.SpeedButton2->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm->TabPosMenge->fieldByName("lfdposnr").asInteger(), pos);
        QCOMPARE(dm->TabPosMenge->fieldByName("kennzeichen").asString(), QStringLiteral("TR"));
        QCOMPARE(dm->TabPosMenge->fieldByName("mengenr").asInteger(), 2);
        QCOMPARE(dm->TabPosMenge->masterSource(), dm->DSPosition);  // linked again
        w.SpeedButton1->click();
        QVERIFY(!dm->QPosMenge->isActive());  // twice: closed
        // SpeedButton3 opens QPosRueck independently of QPosMenge.
        w.SpeedButton3->click();
        QVERIFY(dm->QPosRueck->isActive());
        w.SpeedButton1->click();
        // Closing the window closes QPosMenge, which was reopened just before, but leaves
        // QPosRueck active.
        w.close();
        QVERIFY(!dm->QPosMenge->isActive());
        QVERIFY(dm->QPosRueck->isActive());
    }

    // Opened while no project is open in the main window (details unloaded),
    // the view shows the current project row's details, and only those; Esc
    // closes it as the close box does, and the details are unloaded again.
    void detailsOhneOffenesProjekt_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("offen");  // a project is open in the main window
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s kein Projekt offen", e) << e << false;
            QTest::addRow("%s Projekt offen", e) << e << true;
        }
    }
    // Both projects get two positions, one sheet, one room and one measurement position, so a
    // detail table showing both projects would hold rows with kommnr 1000.
    void detailsOhneOffenesProjekt() {
        QFETCH(bool, offen);
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        for (const char* k : {"1000", "2000"}) {
            dmfixture::projekt(*dm, k);
            const int pos = dmfixture::position(*dm, k, QStringLiteral("0010"));
            dmfixture::position(*dm, k, QStringLiteral("0020"));
            const int blatt = dmfixture::blatt(*dm, k, "1", 1);
            dmfixture::aufpos(*dm, k, pos, blatt, dmfixture::raum(*dm, k, "R1"), "m", 2.5);
        }
        dmfixture::oeffnen(*dm);
        if (!offen) dm->ProjektLoesen();
        QVERIFY(dm->TabProjekt->locate("kommnr", {"2000"}));
        QCOMPARE(dm->TabPosition->recordCount(), offen ? 2 : 0);
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        w.show();
        // Once the view is shown, each detail table holds rows of the current project 2000 and no
        // others.
        for (data::TableDataSet* t : {dm->TabPosition, dm->TabBlatt, dm->TabRavezuzPos, dm->TabRaum}) {
            QVERIFY2(!t->isEmpty(), qPrintable(t->objectName()));
            for (t->first(); !t->eof(); t->next())
                QCOMPARE(t->fieldByName("kommnr").asString(), QStringLiteral("2000"));
        }
        QCOMPARE(dm->TabPosition->recordCount(), 2);
        // The position grid is found by object name and must show the same two rows as the table.
        auto* positionen = w.findChild<QTableView*>(QStringLiteral("DBGridDSPosition"));
        QVERIFY(positionen);
        QCOMPARE(positionen->model()->rowCount(), 2);
        // Another project row made current: its details follow.
        QVERIFY(dm->TabProjekt->locate("kommnr", {"1000"}));
        QCOMPARE(dm->TabPosition->fieldByName("kommnr").asString(), QStringLiteral("1000"));

        // Opens QPosMenge so the test can check that Escape closes it as well.
        w.SpeedButton1->click();
        QVERIFY(dm->QPosMenge->isActive());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(!dm->QPosMenge->isActive());
        // After Escape the link state is what it was before the view opened: details are unloaded
        // again when no project was open, and still loaded otherwise.
        QCOMPARE(dm->ProjektAngebunden(), offen);
        QCOMPARE(dm->TabPosition->recordCount(), offen ? 2 : 0);
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
    }

    void indexNeuAuchMitFehlendem_data() { testdb::addEngineRows(); }
    void indexNeuAuchMitFehlendem() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::oeffnen(*dm);
        // Drops one index first, so the rebuild must also create an index that is missing, not
        // only recreate existing ones.
        dm->Verbindung().exec(data::dropIndexSql(QStringLiteral("AUFPOS"), QStringLiteral("IxKommNrRaum")));
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        // SpeedButton5 rebuilds the AUFPOS indexes. No dialog may appear even though one index is
        // missing.
        w.SpeedButton5->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        // The eight indexes and their fields as they must be; the running-number
        // index stays as it was.
        const QList<QPair<const char*, const char*>> indexe{
            {"IxKommNr", "kommnr"},
            {"IxKommNrBlatt", "kommnr,lfdblattnr,losnr,titelnr,posnr,lfdraumnr"},
            {"IxKommNrGliedC", "kommnr,lfdcgliednr,losnr,titelnr,posnr"},
            {"IxKommNrGliedD", "kommnr,lfddgliednr,losnr,titelnr,posnr"},
            {"IxKommNrGliedE", "kommnr,lfdegliednr,losnr,titelnr,posnr"},
            {"IxKommNrRaum", "kommnr,lfdraumnr,losnr,titelnr,posnr,lfdblattnr"},
            {"IxKommNrlfdposNr", "kommnr,lfdposnr"},
            {"Ixlfdposnr", "lfdposnr"},
            {"Ixlfdnr", "lfdnr"}};
        // Maps each logical name through physicalIndexName and lower-cases it, so the expected
        // text has the same form as aufposIndexe' output.
        QStringList soll;
        for (const auto& [name, felder] : indexe)
            soll << data::physicalIndexName(QStringLiteral("AUFPOS"), QLatin1String(name)).toLower() + QLatin1Char(':') +
                        QLatin1String(felder);
        // Sorted like aufposIndexe' result, so QCOMPARE compares only the contents.
        soll.sort();
        QCOMPARE(aufposIndexe(*dm), soll);
    }
};

QTEST_MAIN(TestTabellenStruktur)
#include "tst_tabellenstruktur.moc"
