// The main window and the line editor together, as the program runs them:
// the project opened in the main window is the one the editor shows, and
// after the editor closes and the main window goes back to its search view
// the detail tables hold no project's rows again.
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/berechnungform.h"
#include "measurement/blattform.h"
#include "measurement/kopieberechnung.h"
#include "measurement/raumform.h"
#include "scripteddialogs.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace zeilenfixture;

namespace {

QPushButton* knopf(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }

void projektOeffnen(TRavezuzForm& haupt, const QString& kommnr) {
    knopf(haupt, "SpeedButtonSuchen")->click();
    haupt.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(kommnr);
    knopf(haupt, "SpeedButtonProjektOpen")->click();
}

// The sheet and room descriptions of the measurement positions shown, as the
// editor's position panel draws them: "lfdnr:sheet|room".
QStringList beschreibungen(TDatenModul& dm) {
    data::DataSet& t = *dm.TabRavezuzPos;
    const int lfdnr = t.fieldByName(QStringLiteral("lfdnr")).index();
    const int blatt = t.fieldByName(QStringLiteral("BlattBezeichnung")).index();
    const int raum = t.fieldByName(QStringLiteral("Raumbezeichnung")).index();
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.valueAt(r, lfdnr).toString() + QLatin1Char(':') + t.textAt(r, blatt, true) + QLatin1Char('|') +
                   t.textAt(r, raum, true);
    out.sort();
    return out;
}

// The values of one column of a data set's loaded rows, sorted.
QStringList spalte(data::DataSet& ds, const char* feld) {
    const int i = ds.fieldByName(QLatin1String(feld)).index();
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, i).toString();
    out.sort();
    return out;
}

// Typed over the field's text (umlauts included, which key clicks cannot type).
void tippen(QLineEdit* feld, const QString& text) {
    feld->setFocus();
    feld->selectAll();
    feld->insert(text);
}

// The texts of the error messages shown.
QStringList fehler(const ScriptedDialogs& dialoge) {
    QStringList out;
    for (const ScriptedDialogs::Message& m : dialoge.messages())
        if (m.kind == dialogs::Kind::Error) out << m.text;
    return out;
}

// The main window shown on the data module, and the line editor made as its
// child with the line copy, the dialogs scripted from before.
struct Fenster {
    explicit Fenster(TDatenModul& dm) : haupt(&dm), kopie(&gezeigt(haupt), &dm), editor(&haupt, &dm) {
        editor.Kopie = &kopie;
    }
    ScriptedDialogs dialoge;
    TRavezuzForm haupt;
    TKopieBerechnung kopie;
    TBerechnungForm editor;

private:
    static TRavezuzForm& gezeigt(TRavezuzForm& w) {
        w.show();
        return w;
    }
};

}  // namespace

class TestZusammenspiel : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }

    void hauptfensterUndZeileneditor_data() { testdb::addEngineRows(); }
    void hauptfensterUndZeileneditor() {
        TESTDB_FRESH(s);
        Projekt p = aufbauen(s);
        TDatenModul& dm = *p.dm;
        DatenModul = p.dm.get();
        dmfixture::projekt(dm, QStringLiteral("0815"));  // another project, without rows
        zeile(dm, p.posA, 1, 2.0, 3.0, QStringLiteral("Wand"));
        zeile(dm, p.posA, 2, 1.0, 4.5, QStringLiteral("Pfeiler"));
        Fenster offen(dm);
        auto& [dialoge, haupt, kopie, editor] = offen;

        // Opened in the main window: its rows are there, the editor shows them.
        projektOeffnen(haupt, QStringLiteral("4711"));
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Offen);
        QVERIFY(dm.TabPosition->recordCount() > 0);
        editor.show();
        QVERIFY(dm.TabBlatt->recordCount() == 2);
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {p.posA}));
        QCOMPARE(gezeigt(dm), (QStringList{"1:Wand", "2:Pfeiler"}));
        editor.close();
        QVERIFY(!editor.isVisible());
        // The main window's lists are the project's again.
        QCOMPARE(dm.TabBlatt->masterSource(), dm.DSProjekt);
        QVERIFY(dm.TabRavezuzPos->recordCount() >= 3);

        // Back to the search view: no project attached, no detail rows loaded.
        QTest::keyClick(&haupt, Qt::Key_F2);
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Suche);
        QCOMPARE(dm.TabPosition->recordCount(), 0);
        QCOMPARE(dm.TabRavezuzPos->recordCount(), 0);
        // And the other project opens with its own (empty) lists.
        haupt.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(QStringLiteral("0815"));
        knopf(haupt, "SpeedButtonProjektOpen")->click();
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Offen);
        QCOMPARE(dm.TabBlatt->recordCount(), 0);
        QVERIFY2(fehler(dialoge).isEmpty(), qPrintable(fehler(dialoge).join('\n')));
        haupt.close();
        DatenModul = nullptr;
    }

    // The sheet and room descriptions of the measurement positions come from
    // the open project's sheets and rooms only: a position that points at a
    // sheet or room of another project (rows brought in from elsewhere) shows
    // none. Sheets and rooms renamed or added in the editors the line editor
    // opens show at once; another project opened brings its own lists.
    void beschreibungenNurAusDemProjekt_data() { testdb::addEngineRows(); }
    void beschreibungenNurAusDemProjekt() {
        TESTDB_FRESH(s);
        Projekt p = aufbauen(s);
        TDatenModul& dm = *p.dm;
        DatenModul = p.dm.get();
        const QString fremd = QStringLiteral("0815");
        dmfixture::projekt(dm, fremd);
        const int fremdesBlatt = dmfixture::blatt(dm, fremd, QStringLiteral("1"), 0);
        const int fremderRaum = dmfixture::raum(dm, fremd, QStringLiteral("EG"));
        const int lv = dmfixture::position(dm, QStringLiteral("4711"), QStringLiteral("0300"));
        const int posFremderRaum = dmfixture::aufpos(dm, QStringLiteral("4711"), lv, p.blatt1, fremderRaum);
        const int posFremdesBlatt = dmfixture::aufpos(dm, QStringLiteral("4711"), lv, fremdesBlatt, p.raumEG);
        // Full column width, with umlauts.
        const QString voll = QStringLiteral("Äußere Überdachung der Straßenseite, Größe über alles").left(50);
        auto benennen = [&dm](const char* tabelle, int lfdnr, const QString& text) {
            dm.Verbindung().exec(QStringLiteral("update %1 set bezeichnung1 = ? where lfdnr = ?").arg(QLatin1String(tabelle)),
                                 {text, lfdnr});
        };
        benennen("blatt", p.blatt1, QStringLiteral("Blatt Eins"));
        benennen("blatt", p.blatt2, QStringLiteral("Blatt Zwei"));
        benennen("raum", p.raumEG, QStringLiteral("Erdgeschoß"));
        benennen("raum", p.raumOG, QStringLiteral("Obergeschoß"));
        benennen("blatt", fremdesBlatt, voll);
        benennen("raum", fremderRaum, voll);

        Fenster offen(dm);
        auto& [dialoge, haupt, kopie, editor] = offen;
        std::unique_ptr<TBlattForm> blattEditor;
        std::unique_ptr<TRaumForm> raumEditor;
        editor.BlattFormOeffnen = [&] {
            blattEditor = std::make_unique<TBlattForm>(&editor, &dm);
            blattEditor->show();
        };
        editor.RaumFormOeffnen = [&] {
            raumEditor = std::make_unique<TRaumForm>(&editor, &dm);
            raumEditor->show();
        };
        const auto nr = [](int lfdnr) { return QString::number(lfdnr) + QLatin1Char(':'); };
        // The descriptions with the sheet (room) `lfdnr` current.
        const auto bei = [&dm](data::DataSet* t, int lfdnr) {
            return t->locate(QStringLiteral("lfdnr"), {lfdnr}) ? beschreibungen(dm) : QStringList{QStringLiteral("fehlt")};
        };
        // Through the editor that the line editor opens from its list: the
        // first row renamed, a new one added, the editor closed.
        const auto bearbeiten = [](TDBBGrid* liste, auto& fenster, const QString& name, const QString& nummer,
                                   const QString& neu) {
            const QModelIndex erste = liste->model()->index(0, 0);
            liste->setCurrentIndex(erste);
            emit liste->doubleClicked(erste);
            if (!fenster || !fenster->isVisible()) return;
            fenster->SpeedButtonBearbeiten->click();
            tippen(fenster->DBEdit3, name);
            fenster->SpeedButtonSpeichern->click();
            fenster->SpeedButtonNeu->click();
            tippen(fenster->DBEdit1, nummer);
            tippen(fenster->DBEdit3, neu);
            fenster->SpeedButtonSpeichern->click();
            fenster->close();
        };

        projektOeffnen(haupt, QStringLiteral("4711"));
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Offen);
        editor.show();
        // Sheet view, sheet 1: the position on the other project's room shows no room.
        QCOMPARE(bei(dm.TabBlatt, p.blatt1), (QStringList{nr(p.posA) + "Blatt Eins|Erdgeschoß",
                                                          nr(p.posB) + "Blatt Eins|Obergeschoß",
                                                          nr(posFremderRaum) + "Blatt Eins|"}));

        // Renamed in the sheet editor: shown at once. A new sheet joins the list.
        bearbeiten(editor.DBGridBlatt, blattEditor, QStringLiteral("Küche Süd-Ost"), QStringLiteral("3"),
                   QStringLiteral("Neubau Süd"));
        QVERIFY(blattEditor && !blattEditor->isVisible());
        QCOMPARE(bei(dm.TabBlatt, p.blatt1), (QStringList{nr(p.posA) + "Küche Süd-Ost|Erdgeschoß",
                                                          nr(p.posB) + "Küche Süd-Ost|Obergeschoß",
                                                          nr(posFremderRaum) + "Küche Süd-Ost|"}));
        QCOMPARE(spalte(*dm.QBlatt, "blattnr"), (QStringList{"1", "2", "3"}));

        // Room view, room EG: the position on the other project's sheet shows no sheet.
        editor.OutlookRaum->click();
        QCOMPARE(bei(dm.TabRaum, p.raumEG), (QStringList{nr(p.posA) + "Küche Süd-Ost|Erdgeschoß",
                                                         nr(p.posC) + "Blatt Zwei|Erdgeschoß",
                                                         nr(posFremdesBlatt) + "|Erdgeschoß"}));
        // Renamed and added in the room editor.
        bearbeiten(editor.DBGridRaum, raumEditor, QStringLiteral("Erdgeschoß Süd"), QStringLiteral("DG"),
                   QStringLiteral("Dachgeschoß"));
        QVERIFY(raumEditor && !raumEditor->isVisible());
        QCOMPARE(bei(dm.TabRaum, p.raumEG), (QStringList{nr(p.posA) + "Küche Süd-Ost|Erdgeschoß Süd",
                                                         nr(p.posC) + "Blatt Zwei|Erdgeschoß Süd",
                                                         nr(posFremdesBlatt) + "|Erdgeschoß Süd"}));
        QCOMPARE(spalte(*dm.QRaum, "raumnr"), (QStringList{"DG", "EG", "OG"}));
        editor.close();

        // The other project opened: its own sheet and room, nothing of 4711.
        projektOeffnen(haupt, fremd);
        QCOMPARE(haupt.ansicht(), TRavezuzForm::Ansicht::Offen);
        QCOMPARE(spalte(*dm.QBlatt, "lfdnr"), QStringList{QString::number(fremdesBlatt)});
        QCOMPARE(spalte(*dm.QRaum, "lfdnr"), QStringList{QString::number(fremderRaum)});
        QVERIFY2(fehler(dialoge).isEmpty(), qPrintable(fehler(dialoge).join('\n')));
        haupt.close();
        DatenModul = nullptr;
    }
};

QTEST_MAIN(TestZusammenspiel)
#include "tst_zusammenspiel.moc"
