// The position explorer: the tree of the measurement positions of the current
// sheet (or room), its texts and order, and the position a leaf makes current.
#include "datenmodulfixture.h"
#include "measurement/explorerform.h"
#include "platform/data/tabledataset.h"
#include "scripteddialogs.h"
#include "testdb.h"
#include "zeilenbild.h"

#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Every node as "level:text", in walking order.
QStringList baum(QTreeWidget* t) {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> gehen = [&](QTreeWidgetItem* k, int tiefe) {
        out << QStringLiteral("%1:%2").arg(tiefe).arg(k->text(0));
        for (int i = 0; i < k->childCount(); ++i) gehen(k->child(i), tiefe + 1);
    };
    for (int i = 0; i < t->topLevelItemCount(); ++i) gehen(t->topLevelItem(i), 1);
    return out;
}

QTreeWidgetItem* blatt(QTreeWidget* t, const QString& text) {
    const auto treffer = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return treffer.isEmpty() ? nullptr : treffer.first();
}

// Opens the data module on project 1000 with the editor's sheet relations,
// the given sheet current.
void blattOeffnen(TDatenModul& dm, int blatt) {
    // Relations are cleared before they are set so that no earlier master–detail link stays
    // active; the project is located before the sheet, following the chain just built.
    dmfixture::oeffnen(dm);
    dm.Clear_Rel_TabBlatt();
    dm.Clear_Rel_TabRavezuzPos();
    dm.Clear_Rel_TabRaum();
    dm.Rel_TabBlatt_TabProjekt();
    dm.Rel_TabRavezuzPos_TabBlatt();
    dm.Rel_TabRaum_TabRavezuzPos();
    dm.TabProjekt->locate("kommnr", {"1000"});
    dm.TabBlatt->locate("lfdnr", {blatt});
}

}  // namespace

// Each slot builds its own data and its own explorer; m_home is a temporary directory made the
// configuration home in initTestCase, so the form's settings land there.
class TestExplorer : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    // The ids of what anlegen creates: b1 is sheet 1, kueche and bad the two rooms, and aufpos
    // holds the measurement rows in creation order, so at(0) is the kitchen wall of 1234.5 and
    // at(4) the first of the two equal bath floors.
    struct Daten {
        std::unique_ptr<TDatenModul> dm;
        int b1 = 0, kueche = 0, bad = 0;
        QList<int> aufpos;
    };

    // Sheet 1 with the wall (0010) in the kitchen and the bath, the floor
    // (0020) in the kitchen, a supplement, and twice the same floor line in
    // the bath; sheet 2 with one more position.
    Daten anlegen(const data::ServerSettings& s) {
        Daten d;
        d.dm = dmfixture::erzeugen(s);
        TDatenModul& dm = *d.dm;
        dmfixture::projekt(dm, "1000");
        // betr_1 becomes the third part of the root text, "1000  Projekt 1000  Schule";
        // deutscheReihenfolge leaves it unset and that part is empty.
        dm.Verbindung().exec("update projekt set betr_1 = 'Schule' where kommnr = '1000'");
        const int wand = dmfixture::position(dm, "1000", "0010");
        const int boden = dmfixture::position(dm, "1000", "0020");
        d.b1 = dmfixture::blatt(dm, "1000", "1", 1);
        const int b2 = dmfixture::blatt(dm, "1000", "2", 1);
        d.kueche = dmfixture::raum(dm, "1000", "R1");
        d.bad = dmfixture::raum(dm, "1000", "R2");
        dm.Verbindung().exec("update raum set bezeichnung1 = 'Küche' where lfdnr = ?", {d.kueche});
        dm.Verbindung().exec("update raum set bezeichnung1 = 'Bad' where lfdnr = ?", {d.bad});
        // Each call creates a row and then overwrites its posnr and first text by SQL; the id is
        // appended, so the order of the calls below fixes the indices 0 to 6.
        auto ap = [&](int pos, int blattNr, int raum, const char* posnr, const char* text, double menge) {
            const int n = dmfixture::aufpos(dm, "1000", pos, blattNr, raum, "m²", menge);
            dm.Verbindung().exec("update aufpos set posnr = ?, bezeichnung1 = ? where lfdnr = ?",
                                 {QString::fromUtf8(posnr), QString::fromUtf8(text), n});
            d.aufpos << n;
        };
        ap(wand, d.b1, d.kueche, "0010", "Wand", 1234.5);
        ap(wand, d.b1, d.bad, "0010", "Wand", 8);
        ap(boden, d.b1, d.kueche, "0020", "Boden", 3.25);
        // Position 0 links no position, so this row stands alone under its own number "Nachtrag".
        ap(0, d.b1, d.bad, "Nachtrag", "Nachtragsposition", 1);
        ap(boden, d.b1, d.bad, "0020", "Boden", 2);
        ap(boden, d.b1, d.bad, "0020", "Boden", 2);  // the same leaf text: one leaf, the first
        // The only row on sheet 2: it is missing from the sheet view but appears as "Blatt 2
        // 99,00  m²" in the room view.
        ap(wand, b2, d.kueche, "0010", "Wand", 99);
        // Sheet 1 is made current last, after all rows exist, so the explorer built on it sees
        // them.
        blattOeffnen(dm, d.b1);
        return d;
    }

private slots:
    // Redirects configuration files into the temporary directory for the whole run.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }

    // One data row per database engine, each run against a fresh database.
    void blattAnsicht_data() { testdb::addEngineRows(); }
    void blattAnsicht() {
        TESTDB_FRESH(s);
        Daten d = anlegen(s);
        ScriptedDialogs dialoge;
        // The third argument 0 gives the sheet view: project, sheet, position, room leaf;
        // raumAnsicht passes 1 for the room view.
        TExplorerForm e(nullptr, d.dm.get(), 0);
        e.show();
        // Leaves sort by text, so Bad comes before Küche although the kitchen was created first;
        // quantities use German format with two decimals, 1234.5 giving "1.234,50"; the two equal
        // bath floors give one leaf.
        QCOMPARE(baum(e.TreeView1), (QStringList{"1:1000  Projekt 1000  Schule",
                                                 "2:1  Blatt 1",
                                                 "3:0010  Wand",
                                                 "4:Bad    8,00  m²",
                                                 "4:Küche    1.234,50  m²",
                                                 "3:0020  Boden",
                                                 "4:Bad    2,00  m²",
                                                 "4:Küche    3,25  m²",
                                                 "3:Nachtrag  Nachtragsposition",
                                                 "4:Bad    1,00  m²"}));
        // The walk leaves the last position current; the selected bill-position
        // node moves nothing.
        QCOMPARE(e.TreeView1->currentItem()->text(0), QStringLiteral("0010  Wand"));
        // Nachtrag sorts last among 0010, 0020 and Nachtrag, so building the tree ends on it.
        QCOMPARE(d.dm->TabRavezuzPos->fieldByName("posnr").asString(), QStringLiteral("Nachtrag"));  // last in order

        // Choosing a leaf makes its position current; the repeated leaf leads to the first.
        e.TreeView1->setCurrentItem(blatt(e.TreeView1, "Küche    1.234,50  m²"));
        QCOMPARE(d.dm->TabRavezuzPos->fieldByName("lfdnr").asInteger(), d.aufpos.at(0));
        e.TreeView1->setCurrentItem(blatt(e.TreeView1, "Bad    2,00  m²"));
        // at(4), not at(5): of two rows with the same leaf text the leaf keeps the first.
        QCOMPARE(d.dm->TabRavezuzPos->fieldByName("lfdnr").asInteger(), d.aufpos.at(4));
        // The room follows the measurement position.
        QCOMPARE(d.dm->TabRaum->fieldByName("bezeichnung1").asString(), QStringLiteral("Bad"));
        // None of these steps raised a message.
        QVERIFY(dialoge.texts().isEmpty());

        // Enter on a node without a position does nothing; on a leaf it closes.
        emit e.TreeView1->itemActivated(blatt(e.TreeView1, "0020  Boden"), 0);
        QVERIFY(e.isVisible());
        e.TreeView1->setCurrentItem(blatt(e.TreeView1, "Bad    1,00  m²"));
        emit e.TreeView1->itemActivated(e.TreeView1->currentItem(), 0);
        QVERIFY(!e.isVisible());
        // Closing keeps the position of the activated leaf current.
        QCOMPARE(d.dm->TabRavezuzPos->fieldByName("posnr").asString(), QStringLiteral("Nachtrag"));
        // Screenshots are written only when AUFMASS_BILDER names a directory.
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) {
            e.show();
            e.TreeView1->expandAll();
            e.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/explorer.png");
        }
    }

    // Every row of the tree is as high as its text needs: the dots of a
    // capital „Ö“ and the tails of „g“ and „p“ are not cut.
    void zeilenhoehe_data() { testdb::addEngineRows(); }
    void zeilenhoehe() {
        TESTDB_FRESH(s);
        Daten d = anlegen(s);
        TDatenModul& dm = *d.dm;
        dm.Verbindung().exec("update aufpos set bezeichnung1 = 'Innenputz Öl' where posnr = '0020'");
        dm.Verbindung().exec("update raum set bezeichnung1 = 'Ölgrube Äpfel' where lfdnr = ?", {d.bad});
        dm.Verbindung().exec("update projekt set bezeichn = 'Überbau Jagdweg' where kommnr = '1000'");
        // The updates went straight to the database, so each dataset is refreshed before the form
        // reads the texts.
        dm.TabRavezuzPos->refresh();
        dm.TabRaum->refresh();
        dm.TabProjekt->refresh();
        ScriptedDialogs dialoge;
        TExplorerForm e(nullptr, d.dm.get(), 0);
        e.resize(700, 420);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The expand button opens every level so that the checked rows are visible.
        QTest::mouseClick(e.SpeedButtonAuf, Qt::LeftButton);
        QTest::qWait(50);
        QTreeWidget* t = e.TreeView1;
        for (const QString& text : {QStringLiteral("1000  Überbau Jagdweg  Schule"), QStringLiteral("0020  Innenputz Öl"),
                                    QStringLiteral("Ölgrube Äpfel    2,00  m²")}) {
            QTreeWidgetItem* k = blatt(t, text);
            QVERIFY2(k, qPrintable(text));
            QVERIFY(k != t->currentItem());
            const QModelIndex i = t->indexFromItem(k);
            // fehlendeZeilen must report 0 for each checked row, meaning no part of its text is
            // cut.
            QCOMPARE(zeilenbild::fehlendeZeilen(t, i), 0);
        }
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER"))
            e.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/explorer_oel.png");
        QVERIFY(dialoge.texts().isEmpty());
    }

    void raumAnsicht_data() { testdb::addEngineRows(); }
    // The relations are reversed: rooms under the project, measurement rows under the room, sheets
    // under those rows, with the kitchen current.
    void raumAnsicht() {
        TESTDB_FRESH(s);
        Daten d = anlegen(s);
        TDatenModul& dm = *d.dm;
        dm.Clear_Rel_TabBlatt();
        dm.Clear_Rel_TabRavezuzPos();
        dm.Clear_Rel_TabRaum();
        dm.Rel_TabRaum_TabProjekt();
        dm.Rel_TabRavezuzPos_TabRaum();
        dm.Rel_TabBlatt_TabRavezuzPos();
        dm.TabRaum->locate("lfdnr", {d.kueche});
        // Room view: level 2 is the room and the leaves name the sheet instead of the room.
        TExplorerForm e(nullptr, d.dm.get(), 1);
        e.show();
        // Leaves name the sheet: positions of the kitchen on both sheets.
        QCOMPARE(baum(e.TreeView1), (QStringList{"1:1000  Projekt 1000  Schule", "2:R1  Küche", "3:0010  Wand",
                                                 "4:Blatt 1    1.234,50  m²", "4:Blatt 2    99,00  m²",
                                                 "3:0020  Boden", "4:Blatt 1    3,25  m²"}));
        // Collapse closes the root; expand reopens the levels below it; the end button hides the
        // form.
        e.SpeedButtonZu->click();
        QVERIFY(!e.TreeView1->topLevelItem(0)->isExpanded());
        e.SpeedButtonAuf->click();
        QVERIFY(e.TreeView1->topLevelItem(0)->child(0)->isExpanded());
        e.SpeedButtonEnde->click();
        QVERIFY(!e.isVisible());
    }

    // Alphabetical as a German reader expects, on every level: case and
    // umlauts do not put a room (leaf) or a position text apart from its letters.
    void deutscheReihenfolge_data() { testdb::addEngineRows(); }
    void deutscheReihenfolge() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::projekt(*dm, "1000");
        const int wand = dmfixture::position(*dm, "1000", "0010");
        const int blattNr = dmfixture::blatt(*dm, "1000", "1", 1);
        int aufposNr = 0;
        // The names mix lower case, upper case and umlauts, and are created in an order that is
        // not the expected one.
        for (const char* raumName : {"Zimmer", "abstellraum", "Ärztezimmer", "Öllager", "bad", "Zwischenraum"}) {
            // The room number is cut to 15 characters; every name here is shorter, so it stays
            // whole.
            const int r = dmfixture::raum(*dm, "1000", QString::fromUtf8(raumName).left(15));
            dm->Verbindung().exec("update raum set bezeichnung1 = ? where lfdnr = ?", {QString::fromUtf8(raumName), r});
            aufposNr = dmfixture::aufpos(*dm, "1000", wand, blattNr, r, "m²", 1);
            dm->Verbindung().exec("update aufpos set posnr = '0010', bezeichnung1 = 'Wand' where lfdnr = ?", {aufposNr});
        }
        // Two texts of one position number on level 3.
        for (const char* text : {"Zwischenwand", "abdichtung", "Übergang"}) {
            // Room 0 and unit "m": the leaf has no room name and reads "    2,00  m".
            const int n = dmfixture::aufpos(*dm, "1000", wand, blattNr, 0, "m", 2);
            dm->Verbindung().exec("update aufpos set posnr = '0020', bezeichnung1 = ? where lfdnr = ?",
                                  {QString::fromUtf8(text), n});
        }
        blattOeffnen(*dm, blattNr);
        ScriptedDialogs dialoge;
        TExplorerForm e(nullptr, dm.get(), 0);
        e.show();
        // Ä sorts with A and Ö with O, and case is ignored: abstellraum, Ärztezimmer, bad,
        // Öllager, then Zimmer before Zwischenraum. Position texts under 0020 follow the same
        // rule.
        QCOMPARE(baum(e.TreeView1), (QStringList{"1:1000  Projekt 1000  ",
                                                 "2:1  Blatt 1",
                                                 "3:0010  Wand",
                                                 "4:abstellraum    1,00  m²",
                                                 "4:Ärztezimmer    1,00  m²",
                                                 "4:bad    1,00  m²",
                                                 "4:Öllager    1,00  m²",
                                                 "4:Zimmer    1,00  m²",
                                                 "4:Zwischenraum    1,00  m²",
                                                 "3:0020  abdichtung",
                                                 "4:    2,00  m",
                                                 "3:0020  Übergang",
                                                 "4:    2,00  m",
                                                 "3:0020  Zwischenwand",
                                                 "4:    2,00  m"}));
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) {
            e.TreeView1->expandAll();
            e.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/explorer_deutsch.png");
        }
    }

    void leeresBlatt_data() { testdb::addEngineRows(); }
    // A sheet without any measurement row.
    void leeresBlatt() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::projekt(*dm, "1000");
        dmfixture::blatt(*dm, "1000", "1", 1);
        dmfixture::oeffnen(*dm);
        // Only the row-to-sheet relation is set; with no rows the tree gets not even a project
        // root and nothing is current.
        dm->Clear_Rel_TabRavezuzPos();
        dm->Rel_TabRavezuzPos_TabBlatt();
        TExplorerForm e(nullptr, dm.get(), 0);
        e.show();
        QCOMPARE(e.TreeView1->topLevelItemCount(), 0);
        QVERIFY(!e.TreeView1->currentItem());
    }
};

// The test entry point runs every private slot once for each of its data rows.
QTEST_MAIN(TestExplorer)
#include "tst_explorer.moc"
