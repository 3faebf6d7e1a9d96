// The record editors' states, walked through on all five windows: visible
// button row, enabled and coloured fields, grid, focus and the data set's
// state after each button.
#include "editorfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "measurement/blattform.h"
#include "measurement/datennavigator.h"
#include "measurement/monteurform.h"
#include "measurement/projektposform.h"
#include "measurement/raumform.h"
#include "measurement/ravezuzposform.h"
#include "platform/data/dberror.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace edfix;
using Zustand = TDatensatzEditor::Zustand;
using data::DataSetState;

namespace {

// Expectations for one editor, looked up by its class name: the fields that must follow the edit
// state, the object names of the grid and of the field that takes focus on edit or new, the column
// of that field and the table whose rows are counted.
struct Beschreibung {
    QStringList felder;  // the edit set
    QString grid;
    QString erstesFeld;
    QString spalte;  // the column of the first field
    QString tabelle;
    // Compared with art() == Art::Navigator; when true, the delete asks a confirmation and the
    // grid stays disabled after "&Ja Löschen" until the next discard.
    bool navigator;
    bool gridFokusBeimLoeschen;  // after the edit row's "&Löschen" and "&Nicht Löschen"
    // Window height expected right after show(), e.g. 400 for the sheet editor and 520 for the
    // bill-position editor.
    int hoehe;
};

// Built once on the first call and shared by every row. Its keys must match the names in
// editorZeilen; value() on any other name gives a default Beschreibung with no fields and an empty
// grid name.
const QHash<QString, Beschreibung>& beschreibungen() {
    static const QHash<QString, Beschreibung> b{
        {"BlattForm",
         {{"DBEdit1", "DBEdit3", "DBEdit4", "DBLookupComboBox1", "DBEdit2", "DBEdit5"}, "DBGridBlatt", "DBEdit1",
          "blattnr", "blatt", true, false, 400}},
        {"RaumForm", {{"DBEdit1", "DBEdit3", "DBEdit4"}, "DBGridRaum", "DBEdit1", "raumnr", "raum", true, true, 400}},
        {"MonteurForm", {{"DBEditMonteur", "DBMemoMonteur"}, "DBBGridMonteur", "DBEditMonteur", "name", "monteur", true, true, 400}},
        {"RavezuzPosForm",
         {{"DBEdit4", "DBEdit5", "DBEdit6", "DBEdit7", "DBEdit8", "DBEdit9", "DBEdit10", "DBEdit11"}, "DBGrid1", "DBEdit4",
          "losnr", "aufpos", false, true, 420}},
        {"ProjektPosForm",
         {{"DBEditLos", "DBEditTitel", "DBEditPosition", "DBEditBezeichnung1", "DBEditBezeichnung2", "DBEditMenge",
           "DBEditEinheit", "DBEditPreis", "DBMemo1"},
          "DBBGrid1", "DBEditLos", "losnr", "position", false, true, 520}},
    };
    return b;
}

// Any name not matched above falls through to the bill-position editor, so a misspelled row name
// opens that editor instead of failing.
std::unique_ptr<TDatensatzEditor> oeffnen(const QString& name, TDatenModul& dm) {
    if (name == "BlattForm") return std::make_unique<TBlattForm>(nullptr, &dm);
    if (name == "RaumForm") {
        // Runs Clear_Rel_TabRaum and then Rel_TabRaum_TabProjekt before the room editor is built.
        // The raum test in tst_editoren makes the same pair of calls in its setup hook.
        dm.Clear_Rel_TabRaum();
        dm.Rel_TabRaum_TabProjekt();
        return std::make_unique<TRaumForm>(nullptr, &dm);
    }
    if (name == "MonteurForm") return std::make_unique<TMonteurForm>(nullptr, &dm);
    if (name == "RavezuzPosForm") return std::make_unique<TRavezuzPosForm>(nullptr, &dm);
    return std::make_unique<TProjektPosForm>(nullptr, &dm);
}

// The row's editor on the project with the dialogs scripted, not yet shown;
// the bill-position editor asks nothing.
struct Editor {
    // Members are built in declaration order: u first, so aufbauen has run before dm binds to
    // *u.dm, and dialoge before the editor. They are destroyed in reverse, so the editor goes
    // before the dialogs and the Umgebung that owns the data module.
    Editor(const data::ServerSettings& s, const QString& name)
        : u(aufbauen(s)), dm(*u.dm), b(beschreibungen().value(name)) {
        // Set before oeffnen so the bill-position editor is built with PosManuell on. positionNeu
        // in tst_editoren shows that with it off, "&Neu" asks a question first.
        IniDaten.PosManuell = true;
        w = oeffnen(name, dm);
    }
    Umgebung u;
    TDatenModul& dm;
    ScriptedDialogs dialoge;
    const Beschreibung b;
    std::unique_ptr<TDatensatzEditor> w;
};

// Two engines by five editors gives ten rows, each named "<editor> <engine>", e.g. "RaumForm
// sqlite". The slots here fetch only the editor column.
void editorZeilen() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("editor");
    for (const char* e : {"sqlite", "postgres"})
        for (const char* ed : {"BlattForm", "RaumForm", "MonteurForm", "RavezuzPosForm", "ProjektPosForm"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(ed), QLatin1String(e))))
                << QString::fromLatin1(e) << QString::fromLatin1(ed);
}

}  // namespace

// Walks each editor through browse, edit, delete row, keep, save, new, discard and delete. After
// each button, pruefen checks the whole visible state.
class TestDatensatzEditor : public QObject {
    Q_OBJECT

    // Checks the controls of one state.
    void pruefen(TDatensatzEditor& w, const Beschreibung& b, Zustand z, bool gridFrei, DataSetState status,
                 const char* schritt) {
        // Prefix for every failure message, naming the step that failed.
        const QString wo = QString::fromLatin1(schritt);
        // Each button row paired with the one state in which it must be shown.
        const struct {
            QWidget* panel;
            Zustand zustand;
        } zeilen[] = {{w.PanelBearbeiten, Zustand::Blaettern}, {w.PanelSpeichern, Zustand::Bearbeiten},
                      {w.PanelLoeschen, Zustand::Loeschen}};
        // For a given z, exactly one of the three rows must be visible, and only the push buttons
        // inside that row may be enabled.
        for (const auto& r : zeilen) {
            const bool an = r.zustand == z;
            QVERIFY2(r.panel->isVisible() == an, qPrintable(wo + ": row " + r.panel->objectName()));
            for (QPushButton* k : r.panel->findChildren<QPushButton*>())
                QVERIFY2(k->isEnabled() == an, qPrintable(wo + ": button " + k->objectName()));
        }
        QCOMPARE(w.zustand(), z);
        // Fields are tinted (255,128,128) in the delete state and white in every other state.
        const QColor farbe = z == Zustand::Loeschen ? QColor(255, 128, 128) : QColor(Qt::white);
        for (const QString& f : b.felder) {
            auto* feld = kind<QWidget>(&w, qPrintable(f));
            QVERIFY2(feld->isEnabled() == (z == Zustand::Bearbeiten), qPrintable(wo + ": enabled " + f));
            // The base colour is read from the palette group the field is drawn with, so disabled
            // fields are checked against their Disabled colour.
            const QPalette::ColorGroup g = feld->isEnabled() ? QPalette::Active : QPalette::Disabled;
            QVERIFY2(feld->palette().color(g, QPalette::Base) == farbe, qPrintable(wo + ": colour " + f));
        }
        QVERIFY2(kind<QAbstractItemView>(&w, qPrintable(b.grid))->isEnabled() == gridFrei, qPrintable(wo + ": grid"));
        QVERIFY2(w.dataSet()->state() == status, qPrintable(wo + ": data set state"));
    }

    // Returns the child that last had focus inside the window, even when the window itself is not
    // active.
    QWidget* fokus(TDatensatzEditor& w) { return w.focusWidget(); }

private slots:
    void zustaende_data() { editorZeilen(); }
    // Every step uses the same editor and the same data set. The order matters: the save step
    // needs the pending Edit left behind by "&Nicht Löschen", and the delete works on the record
    // reached after the discard.
    void zustaende() {
        TESTDB_FRESH(settings);
        QFETCH(QString, editor);
        Editor offen(settings, editor);
        auto& [u, dm, dialoge, b, w] = offen;
        QWidget* grid = kind<QWidget>(w.get(), qPrintable(b.grid));
        QWidget* erstes = kind<QWidget>(w.get(), qPrintable(b.erstesFeld));
        // At least two rows are needed so that a record remains after the delete for the final
        // step.
        const int vorher = anzahl(dm, b.tabelle);
        QVERIFY(vorher >= 2);

        w->show();
        QCOMPARE(w->height(), b.hoehe);
        QCOMPARE(w->ControlBar1->height(), 32);
        // Lets the layout run before the button row's width is compared with the bar.
        QCoreApplication::processEvents();
        // The row is kept 15 pixels narrower than the bar; e.g. a bar 600 wide gives a row 585
        // wide.
        QCOMPARE(w->PanelBearbeiten->width(), w->ControlBar1->width() - 15);
        QCOMPARE(w->PanelBearbeiten->y(), 0);
        // The window can still be made narrower; the row follows the bar.
        w->resize(w->width() - 60, w->height());
        QCoreApplication::processEvents();
        QCOMPARE(w->PanelBearbeiten->width(), w->ControlBar1->width() - 15);
        QCOMPARE(w->art() == TDatensatzEditor::Art::Navigator, b.navigator);
        pruefen(*w, b, Zustand::Blaettern, true, DataSetState::Browse, "shown");
        // Only direct-kind editors put focus on the grid when shown.
        if (!b.navigator) QCOMPARE(fokus(*w), grid);

        w->SpeedButtonBearbeiten->click();
        pruefen(*w, b, Zustand::Bearbeiten, false, DataSetState::Edit, "edit");
        QCOMPARE(fokus(*w), erstes);

        w->SpeedButtonLoeschen->click();
        // The delete row leaves the data set in Edit and enables the grid again.
        pruefen(*w, b, Zustand::Loeschen, true, DataSetState::Edit, "delete row");
        if (b.gridFokusBeimLoeschen) QCOMPARE(fokus(*w), grid);
        else QVERIFY(fokus(*w) != grid);

        w->SpeedButtonNeinLoeschen->click();
        // "&Nicht Löschen" returns to browse, but the data set stays in Edit, so the change is
        // still pending.
        pruefen(*w, b, Zustand::Blaettern, true, DataSetState::Edit, "keep");

        w->SpeedButtonSpeichern->setEnabled(true);  // not reachable from browse: the click goes through the handler
        // The handler posts the pending Edit left by the previous step, which brings the data set
        // back to Browse.
        w->SpeedButtonSpeichernClick();
        pruefen(*w, b, Zustand::Blaettern, true, DataSetState::Browse, "save");
        QCOMPARE(fokus(*w), grid);

        w->SpeedButtonNeu->click();
        pruefen(*w, b, Zustand::Bearbeiten, false, DataSetState::Insert, "new");
        QCOMPARE(fokus(*w), erstes);
        w->SpeedButtonNichtSpeichern->click();
        pruefen(*w, b, Zustand::Blaettern, true, DataSetState::Browse, "discard");
        QCOMPARE(fokus(*w), grid);
        // New followed by discard must leave the row count as it was.
        QCOMPARE(anzahl(dm, b.tabelle), vorher);

        // Delete the current record.
        const QVariant lfdnr = w->dataSet()->fieldByName("lfdnr").value();
        w->SpeedButtonBearbeiten->click();
        w->SpeedButtonLoeschen->click();
        // Only navigator-kind editors ask, so the answer is scripted before the click that asks.
        if (b.navigator) dialoge.answer(true);
        w->SpeedButtonJaLoeschen->click();
        // The grid stays disabled after a navigator-kind delete, which is why gridFrei is
        // !b.navigator here.
        pruefen(*w, b, Zustand::Blaettern, !b.navigator, DataSetState::Browse, "deleted");
        QCOMPARE(anzahl(dm, b.tabelle), vorher - 1);
        QCOMPARE(anzahl(dm, b.tabelle, "lfdnr = ?", {lfdnr}), 0);
        if (b.navigator) {
            QCOMPARE(dialoge.texts(), QStringList{"Datensatz löschen?"});
            QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Confirmation);
            // The grid comes back with the next discard.
            w->SpeedButtonBearbeiten->click();
            w->SpeedButtonNichtSpeichern->click();
            pruefen(*w, b, Zustand::Blaettern, true, DataSetState::Browse, "after delete");
        } else {
            // Direct-kind editors delete without any question.
            QVERIFY(dialoge.texts().isEmpty());
            QCOMPARE(fokus(*w), grid);
        }
    }

    // A move of the record during the delete confirmation ends it: "&Löschen"
    // never deletes another record, and the pending change of the moved-from
    // record is saved by the move.
    void bewegungBeendetLoeschfrage_data() { editorZeilen(); }
    // Types "7" into the first record, opens the delete row, then moves the grid to the second
    // record. The later "&Löschen" must delete nothing, and the first record must keep the typed
    // change.
    void bewegungBeendetLoeschfrage() {
        TESTDB_FRESH(settings);
        QFETCH(QString, editor);
        Editor offen(settings, editor);
        auto& [u, dm, dialoge, b, w] = offen;
        w->show();
        data::DataSet* ds = w->dataSet();
        // Starting on the first record makes index(1, 0) a real move away from it.
        ds->first();
        const QVariant erster = ds->fieldByName("lfdnr").value();
        const int vorher = anzahl(dm, b.tabelle);
        w->SpeedButtonBearbeiten->click();
        auto* erstes = kind<QLineEdit>(w.get(), qPrintable(b.erstesFeld));
        erstes->setFocus();
        erstes->selectAll();
        // selectAll makes the typed "7" replace the field's text instead of being added to it.
        QTest::keyClicks(erstes, "7");
        w->SpeedButtonLoeschen->click();
        // An arrow key in the enabled grid moves to the next record.
        auto* grid = kind<QAbstractItemView>(w.get(), qPrintable(b.grid));
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QCOMPARE(ds->state(), DataSetState::Browse);  // the move saved the pending change
        QCOMPARE(w->zustand(), Zustand::Blaettern);
        dialoge.answer(true);
        // Called directly because after the move the delete row is hidden and its buttons are
        // disabled.
        w->SpeedButtonJaLoeschenClick();
        // Nothing is deleted and no question is asked, even though an answer was scripted.
        QCOMPARE(anzahl(dm, b.tabelle), vorher);
        QVERIFY(dialoge.texts().isEmpty());
        // The moved-from record's first column now holds "7", so the move stored the pending
        // change.
        QCOMPARE(wert(dm, QStringLiteral("select %1 from %2 where lfdnr = ?").arg(b.spalte, b.tabelle), {erster})
                     .toString(),
                 QStringLiteral("7"));
    }

    // A refused save stays in the edit state with the message; what was typed stays.
    void abgelehntesSpeichern_data() { editorZeilen(); }
    // A new record is typed and saved while the data layer refuses it, and then saved again after
    // the refusal is removed.
    void abgelehntesSpeichern() {
        TESTDB_FRESH(settings);
        QFETCH(QString, editor);
        Editor offen(settings, editor);
        auto& [u, dm, dialoge, b, w] = offen;
        w->show();
        const int vorher = anzahl(dm, b.tabelle);
        // The data layer refuses the save.
        w->dataSet()->beforePost = [](data::DataSet&) { throw data::DbError("Feld 'kommnr' muss einen Wert haben."); };
        w->SpeedButtonNeu->click();
        auto* erstes = kind<QLineEdit>(w.get(), qPrintable(b.erstesFeld));
        erstes->setFocus();
        QTest::keyClicks(erstes, "12");
        w->SpeedButtonSpeichern->click();
        QCOMPARE(dialoge.messages().size(), 1);
        QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Error);
        pruefen(*w, b, Zustand::Bearbeiten, false, DataSetState::Insert, "refused");
        // The typed text survives the refused save.
        QCOMPARE(erstes->text(), QStringLiteral("12"));
        QCOMPARE(anzahl(dm, b.tabelle), vorher);
        // Once the fault is gone the same record is saved.
        w->dataSet()->beforePost = nullptr;
        w->SpeedButtonSpeichern->click();
        pruefen(*w, b, Zustand::Blaettern, true, DataSetState::Browse, "saved");
        QCOMPARE(anzahl(dm, b.tabelle), vorher + 1);
    }

    // The navigator moves where it can, runs its hook first and stops when the hook refuses.
    void navigator_data() { testdb::addEngineRows(); }
    // A standalone navigator bound to the position data source; no editor form is involved.
    void navigator() {
        TESTDB_FRESH(settings);
        auto u = aufbauen(settings);
        TDatenModul& dm = *u.dm;
        ScriptedDialogs dialoge;
        TDatenNavigator n;
        n.setDataSource(dm.DSPosition);
        dm.TabPosition->first();
        using S = TDatenNavigator::Schritt;
        // On the first record, "Erster" is disabled and "Letzter" is enabled.
        QVERIFY(!n.knopf(S::Erster)->isEnabled());
        QVERIFY(n.knopf(S::Letzter)->isEnabled());
        int aufrufe = 0;
        // Counts how often the hook runs before a move.
        n.VorBewegung = [&aufrufe] { ++aufrufe; };
        n.knopf(S::Naechster)->click();
        QCOMPARE(dm.TabPosition->recNo(), 1);
        n.knopf(S::Letzter)->click();
        // From the first record one Naechster gives recNo 1 and Letzter gives 2, so the fixture
        // holds three positions and recNo counts from 0.
        QCOMPARE(dm.TabPosition->recNo(), 2);
        QVERIFY(!n.knopf(S::Naechster)->isEnabled());
        QVERIFY(n.knopf(S::Voriger)->isEnabled());
        // The hook ran once for each of the two moves.
        QCOMPARE(aufrufe, 2);
        // An Abort from the hook makes bewegen return false without moving and without any
        // message.
        n.VorBewegung = [] { throw data::Abort(); };
        QVERIFY(!n.bewegen(S::Erster));
        QCOMPARE(dm.TabPosition->recNo(), 2);
        // A DbError from the hook also stops the move, and its text is shown as the only message
        // of the test.
        n.VorBewegung = [] { throw data::DbError("Sperre"); };
        QVERIFY(!n.bewegen(S::Voriger));
        QCOMPARE(dm.TabPosition->recNo(), 2);
        QCOMPARE(dialoge.texts(), QStringList{"Sperre"});
    }
};

// Each test function runs once for every row of its _data function.
QTEST_MAIN(TestDatensatzEditor)
#include "tst_datensatzeditor.moc"
