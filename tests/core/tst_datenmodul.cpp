// The data module on both engines: field objects, insert rules, the lock
// signal and the relation switchers.
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace dmfixture;

namespace {
// Field names in the data set's own order, so comparisons check column order, not just membership.
QStringList feldNamen(data::DataSet* ds) {
    QStringList out;
    for (data::Field* f : ds->fields()) out << f->fieldName();
    return out;
}
// Walks the whole data set from first to eof collecting lfdnr, which leaves the cursor at eof;
// tests that need a current row move it again afterwards, as the TabBlatt->first() call does.
QList<int> lfdnrn(data::DataSet* ds) {
    QList<int> out;
    for (ds->first(); !ds->eof(); ds->next()) out << ds->fieldByName(QStringLiteral("lfdnr")).asInteger();
    return out;
}
}  // namespace

class TestDatenModul : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows come from testdb::addEngineRows, so the test repeats for each engine listed there.
    void felderUndRegeln_data() { testdb::addEngineRows(); }
    // Checks fixed column positions: the first four project fields, everything from index 15 on in
    // the calculation table and from 17 on in the measurement positions (ending in the two lookup
    // fields), and the last field of TabErfass. TabGruppe carries no kommnr, and gaeb_oz reports
    // size 10.
    void felderUndRegeln() {
        TESTDB_FRESH(settings);
        auto dm = erzeugen(settings);
        oeffnen(*dm);
        QCOMPARE(feldNamen(dm->TabProjekt).mid(0, 4),
                 (QStringList{"kommnr", "kdnr", "Bezeichn", "Datum"}));
        QCOMPARE(feldNamen(dm->TabBerechnung).mid(15),
                 (QStringList{"bearbeitet", "bemerkung", "gesamt", "Summe", "kommnr", "lfdznr"}));
        QCOMPARE(feldNamen(dm->TabRavezuzPos).mid(17),
                 (QStringList{"bemerkung", "Raumbezeichnung", "BlattBezeichnung", "posnr_oz"}));
        QVERIFY(!feldNamen(dm->TabGruppe).contains(QStringLiteral("kommnr")));
        QCOMPARE(feldNamen(dm->TabErfass).last(), QStringLiteral("Gesamt"));
        QCOMPARE(dm->TabProjekt->fieldByName(QStringLiteral("gaeb_oz")).size(), 10);

        // A new fitter's remark is one blank; its running number comes from the engine.
        dm->TabMonteur->append();
        dm->TabMonteur->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("Müller"));
        QCOMPARE(dm->TabMonteur->fieldByName(QStringLiteral("bemerkung")).asString(), QStringLiteral(" "));
        dm->TabMonteur->post();
        QVERIFY(dm->TabMonteur->fieldByName(QStringLiteral("lfdnr")).asInteger() > 0);

        // A project cannot be posted without pos_oz.
        dm->TabProjekt->append();
        dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("4711"));
        // post fails with DbError while pos_oz is unset; the pending record can still be
        // completed, so setting the flag and posting again succeeds without a new append.
        QVERIFY_THROWS_EXCEPTION(data::DbError, dm->TabProjekt->post());
        dm->TabProjekt->fieldByName(QStringLiteral("pos_oz")).setValue(false);
        dm->TabProjekt->post();
    }

    // With the data directory pointed at an empty temporary folder, CreateDatenbank shows one
    // message through the scripted dialogs and calls the correction callback once. Verbindung then
    // throws, and no file appears in the folder.
    void ohneDatenbank() {
        // A local database that was never registered is not made by using it.
        QTemporaryDir ordner;
        IniVorbelegen();
        IniDaten.DBVerzeichnis = ordner.path();
        ScriptedDialogs meldungen;
        TDatenModul dm;
        dm.DatenbankIniSetzen();
        int dialoge = 0;
        dm.CreateDatenbank([&dialoge]() { ++dialoge; });
        QCOMPARE(meldungen.texts(),
                 QStringList{QStringLiteral("DDF-Dateien nicht vorhanden! Bitte im nachfolgenden Dialog korrigieren!")});
        QCOMPARE(dialoge, 1);
        QVERIFY_THROWS_EXCEPTION(data::DbError, dm.Verbindung());
        QVERIFY(QDir(ordner.path()).entryList(QDir::Files).isEmpty());
    }

    void sperreSignal_data() { testdb::addEngineRows(); }
    // Rows are inserted before the spy is attached, so the emissions seen come from opening and
    // moving. The signal follows the current project: false on "1", true after next() onto "2",
    // false again after prior().
    void sperreSignal() {
        TESTDB_FRESH(settings);
        auto dm = erzeugen(settings);
        projekt(*dm, QStringLiteral("1"), 0);
        projekt(*dm, QStringLiteral("2"), 1);
        QSignalSpy spy(dm.get(), &TDatenModul::SperreGeaendert);
        oeffnen(*dm);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toBool(), false);
        dm->TabProjekt->next();
        QCOMPARE(spy.last().at(0).toBool(), true);
        dm->TabProjekt->prior();
        QCOMPARE(spy.last().at(0).toBool(), false);
    }

    // Without an attached project (start and search views) the detail tables
    // load nothing, even unlinked or while the project moves; attaching loads
    // the current project's rows only.
    void ohneProjektNichtsGeladen_data() { testdb::addEngineRows(); }
    // Builds projects A and B with one sheet, room, position, measurement position and calculation
    // row each, so every detail table has one row per project.
    void ohneProjektNichtsGeladen() {
        TESTDB_FRESH(settings);
        auto dm = erzeugen(settings);
        for (const QString& k : {QStringLiteral("A"), QStringLiteral("B")}) {
            projekt(*dm, k);
            const int b = blatt(*dm, k, QStringLiteral("1"), 1);
            const int r = raum(*dm, k, QStringLiteral("EG"));
            const int p = position(*dm, k, QStringLiteral("0010"));
            const int m = aufpos(*dm, k, p, b, r);
            // The calculation row is linked to its project and measurement position through the
            // bound values k and m, with lfdznr 1.
            dm->Verbindung().exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr) values (?, ?, 1)"), {k, m});
        }
        oeffnen(*dm);
        QVERIFY(dm->ProjektAngebunden());
        int geladen = 0;
        const QList<data::TableDataSet*> details = {dm->TabPosition, dm->TabBlatt, dm->TabRaum, dm->TabRavezuzPos,
                                                    dm->TabBerechnung};
        // The afterOpen hooks add a detail's record count on every open, so geladen stays 0 only
        // if no open during the switching fetched a row, not merely if the final counts are 0.
        for (data::TableDataSet* t : details) t->afterOpen = [&geladen](data::DataSet& ds) { geladen += ds.recordCount(); };

        dm->ProjektLoesen();
        // The start view's switching: unlinked first, then linked to the project.
        dm->Clear_Rel_TabPosition();
        dm->Clear_Rel_TabBlatt();
        dm->Clear_Rel_TabRaum();
        dm->Clear_Rel_TabRavezuzPos();
        dm->Rel_TabPosition_TabProjekt();
        dm->Rel_TabBlatt_TabProjekt();
        dm->Rel_TabRaum_TabProjekt();
        dm->Rel_TabRavezuzPos_TabProjekt();
        for (dm->TabProjekt->first(); !dm->TabProjekt->eof(); dm->TabProjekt->next())
            for (data::TableDataSet* t : details) QCOMPARE(t->recordCount(), 0);
        QCOMPARE(geladen, 0);

        QVERIFY(dm->TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("B")}));
        // Attaching after locating B loads exactly B's one row in each detail table.
        dm->ProjektAnbinden();
        for (data::TableDataSet* t : details) {
            QCOMPARE(t->recordCount(), 1);
            QCOMPARE(t->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("B"));
        }
    }

    void relationen_data() { testdb::addEngineRows(); }
    // Project A has sheets b1 (order 0) and b2 (order 1), rooms EG (r1) and OG (r2), and
    // measurement positions a1 = b1/OG, a2 = b2/EG and a3 = b1/EG; project B has sheet bB and one
    // position on r1.
    void relationen() {
        TESTDB_FRESH(settings);
        auto dm = erzeugen(settings);
        projekt(*dm, QStringLiteral("A"));
        projekt(*dm, QStringLiteral("B"));
        const int b1 = blatt(*dm, QStringLiteral("A"), QStringLiteral("1"), 0);
        const int b2 = blatt(*dm, QStringLiteral("A"), QStringLiteral("2"), 1);
        const int bB = blatt(*dm, QStringLiteral("B"), QStringLiteral("1"), 0);
        const int r1 = raum(*dm, QStringLiteral("A"), QStringLiteral("EG"));
        const int r2 = raum(*dm, QStringLiteral("A"), QStringLiteral("OG"));
        const int p = position(*dm, QStringLiteral("A"), QStringLiteral("0010"));
        const int a1 = aufpos(*dm, QStringLiteral("A"), p, b1, r2);
        const int a2 = aufpos(*dm, QStringLiteral("A"), p, b2, r1);
        const int a3 = aufpos(*dm, QStringLiteral("A"), p, b1, r1);
        aufpos(*dm, QStringLiteral("B"), p, bB, r1);
        oeffnen(*dm);

        dm->Rel_TabBlatt_TabProjekt();
        dm->Rel_TabRaum_TabProjekt();
        dm->Rel_TabRavezuzPos_TabProjekt();
        // Linked to A, only A's sheets show. Among the positions, sheet b1's a3 (EG) and a1 (OG)
        // come before b2's a2.
        QCOMPARE(lfdnrn(dm->TabBlatt), (QList<int>{b1, b2}));
        // Sheet order: sheet, then room.
        QCOMPARE(lfdnrn(dm->TabRavezuzPos), (QList<int>{a3, a1, a2}));

        // Live switch to the current sheet, then to the current room, table stays open.
        dm->TabBlatt->first();
        // TabBlatt sits on b1 after first(), so only b1's positions a3 and a1 remain, and the
        // table is not left closed by the switch.
        dm->Rel_TabRavezuzPos_TabBlatt();
        QVERIFY(dm->TabRavezuzPos->isActive());
        QCOMPARE(lfdnrn(dm->TabRavezuzPos), (QList<int>{a3, a1}));
        // Moving the sheet cursor to b2 refilters at once, to a2 alone.
        dm->TabBlatt->next();
        QCOMPARE(lfdnrn(dm->TabRavezuzPos), (QList<int>{a2}));
        dm->TabRaum->first();  // EG
        // Switching the master to room EG gives a3 and a2, the positions on EG across both sheets.
        dm->Rel_TabRavezuzPos_TabRaum();
        QCOMPARE(lfdnrn(dm->TabRavezuzPos), (QList<int>{a3, a2}));

        // Sheet and room follow the current measurement position.
        dm->Rel_TabRavezuzPos_TabProjekt();
        dm->Rel_TabBlatt_TabRavezuzPos();
        dm->Rel_TabRaum_TabRavezuzPos();
        dm->TabRavezuzPos->first();  // a3: sheet 1, room EG
        QCOMPARE(lfdnrn(dm->TabBlatt), (QList<int>{b1}));
        // Locating a1 (sheet b1, room OG) makes TabRaum show r2, and the lookup fields of that row
        // read the names of OG and of sheet 1.
        dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {a1});
        QCOMPARE(lfdnrn(dm->TabRaum), (QList<int>{r2}));

        // The lookup fields show the sheet's and the room's names.
        QCOMPARE(dm->TabRavezuzPos->fieldByName(QStringLiteral("Raumbezeichnung")).asString(), QStringLiteral("Raum OG"));
        QCOMPARE(dm->TabRavezuzPos->fieldByName(QStringLiteral("BlattBezeichnung")).asString(), QStringLiteral("Blatt 1"));

        // Cleared relations show every row.
        dm->Clear_Rel_TabBlatt();
        // Without a relation every sheet shows: b1, b2 and bB.
        QCOMPARE(dm->TabBlatt->recordCount(), 3);
        dm->Clear_Rel_TabRavezuzPos();
        QCOMPARE(dm->TabRavezuzPos->recordCount(), 4);

        dm->Clear_Rel_TabRaum();
        // Both rooms belong to A. B has none, so linking TabRaum while B is current yields 0 rows.
        QCOMPARE(dm->TabRaum->recordCount(), 2);
        dm->TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("B")});
        dm->Rel_TabRaum_TabProjekt();
        QCOMPARE(dm->TabRaum->recordCount(), 0);
        dm->Rel_TabBlatt_TabProjekt();
        QCOMPARE(lfdnrn(dm->TabBlatt), (QList<int>{bB}));
        // Moving the project cursor back to A refilters TabRaum to r1 and r2 without calling the
        // relation again.
        dm->TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("A")});
        QCOMPARE(lfdnrn(dm->TabRaum), (QList<int>{r1, r2}));

        // Positions of the current project by IxPos; a quote in a value is data.
        const int p2 = position(*dm, QStringLiteral("B"), QStringLiteral("0005"));
        const int p3 = position(*dm, QStringLiteral("A"), QStringLiteral("0001"));
        dm->Clear_Rel_TabPosition();
        QCOMPARE(dm->TabPosition->recordCount(), 3);
        QVERIFY(dm->TabPosition->isActive());
        dm->Rel_TabPosition_TabProjekt();
        QCOMPARE(lfdnrn(dm->TabPosition), (QList<int>{p3, p}));
        QVERIFY(p2 > 0);
        // AnzahlDatensaetze binds :k as a parameter. A's two sheets count 2, and the value with
        // quotes matches no kommnr, giving 0 instead of changing the statement.
        QCOMPARE(dm->AnzahlDatensaetze(QStringLiteral("select * from blatt where kommnr = :k"), {QStringLiteral("A")}), 2);
        QCOMPARE(dm->AnzahlDatensaetze(QStringLiteral("select * from blatt where kommnr = :k"),
                                       {QStringLiteral("A' or '1'='1")}),
                 0);
    }
};

// QTEST_MAIN supplies main() for the test class; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDatenModul)
#include "tst_datenmodul.moc"
