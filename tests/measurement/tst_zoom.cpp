// The zoom window of the line editor on both engines, headless: made and
// released by the line editor, opened by a double click; its grid of every
// field; "&Neu" on an empty position, after the last and in the middle of the
// lines; delete through the confirmation row and the pop-up, with and without
// marks, all or nothing; function keys and mnemonics; Pi and the calculator's
// paste targets; marks and the position navigator; closing.
#include "scripteddialogs.h"
#include "testbildschirm.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include "core/datenmodul.h"
#include "core/formel.h"
#include "core/inidaten.h"
#include "measurement/berechnungform.h"
#include "measurement/berechnungzeileform.h"
#include "measurement/datennavigator.h"
#include "measurement/kopieberechnung.h"
#include "measurement/umnumform.h"
#include "measurement/zeilengrid.h"
#include "platform/data/datasetmodel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace zeilenfixture;

namespace {

// The line editor shown on a project, its zoom window shown and active;
// lines of A: 1:a, 2:b, 3:c (each 2 * 3 = 6).
struct Fenster {
    Projekt p;
    std::unique_ptr<TKopieBerechnung> kopie;
    std::unique_ptr<TBerechnungForm> editor;
    TBerechnungZeileForm* z = nullptr;
    TDatenModul& dm() { return *p.dm; }
};

// `ini`: settings changed after the project's configuration was read.
std::unique_ptr<Fenster> oeffnen(const data::ServerSettings& s, const std::function<void()>& ini = {}) {
    auto w = std::make_unique<Fenster>();
    w->p = aufbauen(s);
    IniDaten.AnsichtBerechZeile = false;
    if (ini) ini();
    for (const char* t : {"a", "b", "c"}) zeile(w->dm(), w->p.posA, t[0] - 'a' + 1, 2.0, 3.0, QString::fromLatin1(t));
    w->dm().AufmengeBerechnen(w->p.posA);
    w->kopie = std::make_unique<TKopieBerechnung>(nullptr, &w->dm());
    w->editor = std::make_unique<TBerechnungForm>(nullptr, &w->dm());
    w->editor->Kopie = w->kopie.get();
    w->editor->show();
    if (!w->dm().TabRavezuzPos->locate(QStringLiteral("lfdnr"), {w->p.posA}))
        qWarning("position not shown");
    w->dm().TabRavezuzPos->refresh();
    w->dm().TabBerechnung->refresh();
    w->editor->ZoomClick();
    w->z = w->editor->Zoom();
    if (w->z) {
        w->z->Kopie = w->kopie.get();
        w->z->befehleAktualisieren();
        QApplication::setActiveWindow(w->z);
        if (!QTest::qWaitForWindowActive(w->z)) qWarning("zoom window not active");
    }
    return w;
}

// Makes the engine refuse every new line of a measurement position.
void neueZeilenSperren(TDatenModul& dm, int aufpos) {
    data::Connection& c = dm.Verbindung();
    const QString p = QString::number(aufpos);
    if (c.engine() == data::Engine::SQLite) {
        c.exec(QStringLiteral("create trigger berech_neu_sperre before insert on berech when new.aufmassposnr = %1 "
                              "begin select raise(abort, 'gesperrt'); end").arg(p));
    } else {
        c.exec(QStringLiteral("create function berech_neu_sperre() returns trigger language plpgsql as $$ "
                              "begin if new.aufmassposnr = %1 then raise exception 'gesperrt'; end if; "
                              "return new; end $$").arg(p));
        c.exec(QStringLiteral("create trigger berech_neu_sperre before insert on berech for each row "
                              "execute function berech_neu_sperre()"));
    }
}

QLineEdit* zellEditor(TBerechnungZeileForm& z, const char* name) {
    return z.DBBGridZeile->findChild<QLineEdit*>(QLatin1String(name));
}

int spalte(TBerechnungZeileForm& z, const char* feld) {
    return z.DBBGridZeile->SpaltenFelder().indexOf(QLatin1String(feld));
}

// Opens the grid's cell editor of a field on a row by typing a character.
QLineEdit* zelleTippen(TBerechnungZeileForm& z, int zeile, const char* feld, Qt::Key taste, const char* editorName) {
    z.FocusGrid();
    z.DBBGridZeile->setCurrentIndex(z.DBBGridZeile->model()->index(zeile, spalte(z, feld)));
    QTest::keyClick(z.DBBGridZeile, taste);
    return zellEditor(z, editorName);
}

}  // namespace

class TestZoom : public QObject {
    Q_OBJECT
public:
    // The window in the settings' size (800 x 600) needs a desktop's screen.
    static void initMain() { testbildschirm::einrichten(1280, 1024); }

private Q_SLOTS:
    void init() { IniVorbelegen(); }

    // The line editor makes the window at each showing and releases it when
    // it closes; a double click in its grid shows it with the browse row, the
    // settings' size and the focus on its grid. The grid shows every field of
    // the line table titled by its name; lfdnr and Summe are not edited.
    void zeigenUndFreigeben_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("maximiert");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 normal").arg(QLatin1String(e)))) << QString::fromLatin1(e) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 maximiert").arg(QLatin1String(e)))) << QString::fromLatin1(e) << true;
        }
    }
    void zeigenUndFreigeben() {
        TESTDB_FRESH(settings);
        QFETCH(bool, maximiert);
        ScriptedDialogs dialoge;
        auto w = oeffnen(settings, [maximiert] {
            IniDaten.FensterBerechBreite = 800;
            IniDaten.FensterBerechHoehe = 600;
            IniDaten.AnsichtBerechZeile = maximiert;
        });
        QVERIFY(w->z);
        TBerechnungZeileForm& z = *w->z;
        QCOMPARE(BerechnungZeileForm, &z);
        QVERIFY(z.isVisible());
        QCOMPARE(z.isMaximized(), maximiert);
        if (!maximiert) QCOMPARE(z.size(), QSize(800, 600));
        QCOMPARE(z.windowTitle(), QStringLiteral("Aufmaßzeilen"));
        QVERIFY(z.PanelBearbeiten->isVisible());
        QVERIFY(!z.PanelLoeschen->isVisible());
        QVERIFY(!z.SpeedButtonLoeschenJa->isEnabled());
        QCOMPARE(z.ControlBar1->height(), 32);
        QCOMPARE(z.PanelBearbeiten->width(), z.ControlBar1->width() - 15);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z.DBBGridZeile));

        const QStringList felder = {"aufmassposnr", "lfdnr",  "anzahl",     "laenge", "breite", "hoehe",
                                    "vorzeichen",   "text",   "zeile",      "einheit", "flag1", "flag2",
                                    "flag3",        "flag4",  "flag5",      "bearbeitet", "bemerkung", "gesamt",
                                    "Summe",        "kommnr", "lfdznr"};
        QCOMPARE(z.DBBGridZeile->SpaltenFelder(), felder);
        for (int i = 0; i < felder.size(); ++i) QCOMPARE(z.DBBGridZeile->spaltenTitel(i), felder.at(i));
        QCOMPARE(z.DBBGridZeile->model()->rowCount(), 3);
        QCOMPARE(z.DBEditBem->text(), QStringLiteral("a"));
        QVERIFY(!z.DBEditlfdnr->isEnabled());
        // The key and the total take no typing; the count does.
        for (const char* f : {"lfdnr", "Summe"}) {
            z.DBBGridZeile->setCurrentIndex(z.DBBGridZeile->model()->index(1, spalte(z, f)));
            QTest::keyClick(z.DBBGridZeile, Qt::Key_7);
            QVERIFY2(!z.DBBGridZeile->findChild<QLineEdit*>(), f);
            QCOMPARE(w->dm().TabBerechnung->state(), data::DataSetState::Browse);
        }
        QVERIFY(zelleTippen(z, 1, "anzahl", Qt::Key_7, "editAnzahl"));
        QTest::keyClick(zellEditor(z, "editAnzahl"), Qt::Key_Return);
        QCOMPARE(aufmengeInDb(w->dm(), w->p.posA), 33.0);
        // The note cell's button opens the note window.
        int notiz = 0;
        z.NotizOeffnen = [&] { ++notiz; };
        QVERIFY(zelleTippen(z, 1, "bemerkung", Qt::Key_N, "editBemerkung"));
        QToolButton* knopf = z.DBBGridZeile->findChild<QToolButton*>(QStringLiteral("editBemerkungKnopf"));
        QVERIFY(knopf);
        QCOMPARE(knopf->toolTip(), QStringLiteral("Für Bemerkung bitte klicken."));
        knopf->click();
        QCOMPARE(notiz, 1);
        QTest::keyClick(zellEditor(z, "editBemerkung"), Qt::Key_Return);

        // Another showing of the editor: a new zoom window; closing: none.
        QPointer<TBerechnungZeileForm> alt(&z);
        w->editor->hide();
        w->editor->show();
        QVERIFY(alt.isNull());
        QVERIFY(w->editor->Zoom());
        QCOMPARE(BerechnungZeileForm, w->editor->Zoom());
        QPointer<TBerechnungZeileForm> zweit(w->editor->Zoom());
        // A double click in the editor's grid shows it and clears the editor's marks.
        w->editor->DBBGrid1->markieren(0, true);
        // A double click as the system sends it: press, release, double click.
        const QRect r = w->editor->DBBGrid1->visualRect(w->editor->DBBGrid1->model()->index(0, 0));
        QTest::mouseClick(w->editor->DBBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QVERIFY(!zweit->isVisible());
        QTest::mouseDClick(w->editor->DBBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QVERIFY(zweit->isVisible());
        QCOMPARE(w->editor->DBBGrid1->markierungsAnzahl(), 0);
        w->editor->close();
        QVERIFY(zweit.isNull());
        QCOMPARE(BerechnungZeileForm, nullptr);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // "&Neu": an empty position gets line 1 whatever the step; after the last
    // line the last number plus the step; in the middle the current line's
    // number and the renumbering dialog, "&Starten" numbers on from there,
    // "Be&enden" leaves two lines with one number.
    void neu_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QStringList>("nachher");
        QTest::addColumn<int>("dialogStart");  // -1: no dialog
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable(en + " leer")) << en << "leer" << QStringList{"1:"} << -1;
            QTest::newRow(qPrintable(en + " letzte")) << en << "letzte" << QStringList{"1:a", "2:b", "3:c", "13:"} << -1;
            QTest::newRow(qPrintable(en + " Mitte Starten"))
                << en << "Starten" << QStringList{"1:a", "11:", "21:b", "31:c"} << 1;
            QTest::newRow(qPrintable(en + " Mitte Beenden"))
                << en << "Beenden" << QStringList{"1:a", "1:", "2:b", "3:c"} << 1;
            QTest::newRow(qPrintable(en + " verweigert")) << en << "verweigert" << QStringList{"1:a", "2:b", "3:c"} << -1;
        }
    }
    void neu() {
        TESTDB_FRESH(settings);
        QFETCH(QString, fall);
        QFETCH(QStringList, nachher);
        QFETCH(int, dialogStart);
        ScriptedDialogs dialoge;
        const bool leer = fall == QLatin1String("leer");
        auto w = oeffnen(settings, [] { IniDaten.ControlZeileNr = 10; });
        TBerechnungZeileForm& z = *w->z;
        TDatenModul& dm = w->dm();
        if (leer) QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {w->p.posB}));
        const int aufpos = leer ? w->p.posB : w->p.posA;
        dm.TabBerechnung->setRecNo(fall == QLatin1String("letzte") ? 2 : 0);
        int start = -1, schritt = -1;
        z.UmNumOeffnen = [&](TUmNumForm& f) {
            start = f.SpinEditStartwert->value();
            schritt = f.SpinEditSchrittWeite->value();
            if (fall == QLatin1String("Starten")) {
                f.BitBtnStart->click();
                return true;
            }
            return false;
        };
        if (fall == QLatin1String("verweigert")) neueZeilenSperren(dm, aufpos);
        z.SpeedButtonNeu->click();
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(zeilen(dm, aufpos), nachher);
        QCOMPARE(gezeigt(dm), nachher);
        QCOMPARE(start, dialogStart);
        if (fall == QLatin1String("verweigert")) {
            // The engine's refusal is shown; no empty line stays pending.
            QCOMPARE(dialoge.texts().size(), 1);
            QVERIFY2(dialoge.texts().first().contains(QStringLiteral("gesperrt")), qPrintable(dialoge.texts().first()));
            QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("a"));
            return;
        }
        if (dialogStart >= 0) QCOMPARE(schritt, 10);
        // The new line is stored empty and current; the focus waits in the sign field.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z.DBEditVorz));
        QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("text")).asString(), QString());
        QCOMPARE(aufmengeInDb(dm, aufpos), 6.0 * (nachher.size() - 1));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Deleting: the button switches to the confirmation row, "&Nicht Löschen"
    // back; the confirming "&Löschen" and the pop-up "Ja " delete the current
    // line, or after one warning question all marked lines in one go; an
    // engine refusing one of them leaves every line in place.
    void loeschen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QList<int>>("marken");
        QTest::addColumn<bool>("antwort");
        QTest::addColumn<QString>("gesperrt");
        QTest::addColumn<QStringList>("nachher");
        QTest::addColumn<QStringList>("meldungen");
        const QString frage = QStringLiteral("Alle markierten Datensätze löschen ?");
        const QStringList alle{"1:a", "2:b", "3:c"};
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable(en + " Zeile bestätigt"))
                << en << "Bestaetigen" << QList<int>{} << false << QString() << QStringList{"1:a", "3:c"} << QStringList{};
            QTest::newRow(qPrintable(en + " Nicht Löschen"))
                << en << "NichtLoeschen" << QList<int>{0, 2} << false << QString() << alle << QStringList{};
            QTest::newRow(qPrintable(en + " Popup Ja Zeile"))
                << en << "Ja" << QList<int>{} << false << QString() << QStringList{"1:a", "3:c"} << QStringList{};
            QTest::newRow(qPrintable(en + " Marken Ja"))
                << en << "Bestaetigen" << QList<int>{0, 2} << true << QString() << QStringList{"2:b"} << QStringList{frage};
            QTest::newRow(qPrintable(en + " Marken Nein"))
                << en << "Ja" << QList<int>{0, 2} << false << QString() << alle << QStringList{frage};
            QTest::newRow(qPrintable(en + " Marken Fehler"))
                << en << "Ja" << QList<int>{0, 1, 2} << true << "c" << alle << QStringList{frage, "gesperrt"};
        }
    }
    void loeschen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, weg);
        QFETCH(QList<int>, marken);
        QFETCH(bool, antwort);
        QFETCH(QString, gesperrt);
        QFETCH(QStringList, nachher);
        QFETCH(QStringList, meldungen);
        ScriptedDialogs dialoge;
        dialoge.answer(antwort);
        auto w = oeffnen(settings);
        TBerechnungZeileForm& z = *w->z;
        TDatenModul& dm = w->dm();
        if (!gesperrt.isEmpty()) fehlerBeiText(dm, QStringLiteral("delete"), gesperrt);
        dm.TabBerechnung->setRecNo(1);
        for (int m : marken) z.DBBGridZeile->markieren(m, true);
        if (weg == QLatin1String("Ja")) {
            z.befehl(QStringLiteral("Ja1"))->trigger();
        } else {
            z.SpeedButtonLoeschen->click();
            QVERIFY(z.loeschZeileSichtbar());
            QVERIFY(z.PanelLoeschen->isVisible());
            QVERIFY(!z.PanelBearbeiten->isVisible());
            for (QToolButton* b : {z.SpeedButtonNeu, z.SpeedButtonLoeschen, z.SpeedButtonKopieren, z.SpeedButtonBeenden})
                QVERIFY(!b->isEnabled());
            QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:a", "2:b", "3:c"}));
            (weg == QLatin1String("NichtLoeschen") ? z.SpeedButtonNichtLoeschen : z.SpeedButtonLoeschenJa)->click();
        }
        QVERIFY(!z.loeschZeileSichtbar());
        QVERIFY(z.PanelBearbeiten->isVisible());
        QVERIFY(z.SpeedButtonNeu->isEnabled());
        QCOMPARE(zeilen(dm, w->p.posA), nachher);
        QCOMPARE(gezeigt(dm), nachher);
        QCOMPARE(dialoge.texts().size(), meldungen.size());
        for (int i = 0; i < meldungen.size(); ++i) QVERIFY2(dialoge.texts().at(i).contains(meldungen.at(i)), qPrintable(dialoge.texts().at(i)));
        if (!meldungen.isEmpty()) QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::WarningQuestion);
        // Marks survive only "&Nicht Löschen".
        QCOMPARE(z.DBBGridZeile->markierungsAnzahl(), weg == QLatin1String("NichtLoeschen") ? marken.size() : 0);
        QCOMPARE(aufmengeInDb(dm, w->p.posA), 6.0 * nachher.size());
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), 6.0 * nachher.size());
    }

    // Deleting on a position without lines shows the data set's error.
    void loeschenLeer_data() { testdb::addEngineRows(); }
    void loeschenLeer() {
        TESTDB_FRESH(settings);
        ScriptedDialogs dialoge;
        auto w = oeffnen(settings);
        QVERIFY(w->dm().TabRavezuzPos->locate(QStringLiteral("lfdnr"), {w->p.posB}));
        w->z->befehl(QStringLiteral("Ja1"))->trigger();
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Die Datenmenge ist leer.")});
        QVERIFY(!w->z->loeschZeileSichtbar());
    }

    // F5 to F8 move the focus, also out of a cell editor, and go no further;
    // F10 posts what was typed and goes to the grid; Alt+K copies the marked
    // lines, Alt+F appends them ("Ein&fügen" keeps its caption without the
    // key); Esc posts and closes.
    void tasten_data() { testdb::addEngineRows(); }
    void tasten() {
        TESTDB_FRESH(settings);
        ScriptedDialogs dialoge;
        auto w = oeffnen(settings);
        TBerechnungZeileForm& z = *w->z;
        TDatenModul& dm = w->dm();
        QLineEdit* e = zelleTippen(z, 0, "text", Qt::Key_N, "edittext");
        QVERIFY(e);
        QTest::keyClicks(e, QStringLiteral("eu"));
        QTest::keyClick(e, Qt::Key_F5);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z.DBGrid1));
        // Leaving the grid posted what was typed.
        QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:neu", "2:b", "3:c"}));
        QTest::keyClick(z.DBGrid1, Qt::Key_F6);
        QVERIFY(z.DBNavigator2->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z.DBEditVorz));
        QTest::keyClick(z.DBEditVorz, Qt::Key_F8);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z.DBBGridZeile));

        // Typed in the line panel, posted by F10.
        z.DBEditAnz->setFocus();
        z.DBEditAnz->selectAll();
        QTest::keyClicks(z.DBEditAnz, QStringLiteral("4"));
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Edit);
        QTest::keyClick(z.DBEditAnz, Qt::Key_F10);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z.DBBGridZeile));
        QCOMPARE(aufmengeInDb(dm, w->p.posA), 24.0);

        // Mnemonics: Alt+K copies, Alt+F appends.
        z.DBBGridZeile->markieren(1, true);
        QTest::keyClick(&z, Qt::Key_K, Qt::AltModifier);
        QTRY_COMPARE(w->kopie->Referenzen().size(), 1);
        QApplication::setActiveWindow(&z);
        QTest::keyClick(&z, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(zeilen(dm, w->p.posA), (QStringList{"1:neu", "2:b", "3:c", "4:b"}));
        QVERIFY(z.SpeedButtonEinfuegen->shortcut().isEmpty());
        QCOMPARE(z.SpeedButtonEinfuegen->text(), QStringLiteral("Ein&fügen"));

        // Esc: a pending line is posted, the window closes and stays made.
        e = zelleTippen(z, 1, "text", Qt::Key_X, "edittext");
        QVERIFY(e);
        QTest::keyClick(e, Qt::Key_Escape);
        QVERIFY(!z.isVisible());
        QCOMPARE(w->editor->Zoom(), &z);
        QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:neu", "2:x", "3:c", "4:b"}));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // The position navigator clears the marks before it moves; closing posts
    // the pending line and clears them too.
    void markenUndSchliessen_data() { testdb::addEngineRows(); }
    void markenUndSchliessen() {
        TESTDB_FRESH(settings);
        ScriptedDialogs dialoge;
        auto w = oeffnen(settings);
        TBerechnungZeileForm& z = *w->z;
        TDatenModul& dm = w->dm();
        z.DBBGridZeile->markieren(0, true);
        z.DBBGridZeile->markieren(2, true);
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {w->p.posA}));
        dm.TabRavezuzPos->first();
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("lfdnr")).asInteger(), w->p.posA);
        int vorher = -1;
        const auto alt = z.DBNavigator2->VorBewegung;
        z.DBNavigator2->VorBewegung = [&] {
            alt();
            vorher = z.DBBGridZeile->markierungsAnzahl();
        };
        z.DBNavigator2->knopf(TDatenNavigator::Schritt::Naechster)->click();
        QCOMPARE(vorher, 0);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("lfdnr")).asInteger(), w->p.posB);
        z.DBNavigator2->knopf(TDatenNavigator::Schritt::Voriger)->click();
        QCOMPARE(z.DBBGridZeile->markierungsAnzahl(), 0);

        z.DBBGridZeile->markieren(1, true);
        dm.TabBerechnung->setRecNo(0);
        dm.TabBerechnung->edit();
        dm.TabBerechnung->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("zu"));
        z.SpeedButtonBeenden->click();
        QVERIFY(!z.isVisible());
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:zu", "2:b", "3:c"}));
        QCOMPARE(z.DBBGridZeile->markierungsAnzahl(), 0);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Pi and the calculator's values go to the caret of the grid's formula
    // editor, else onto the line's formula, or into the formula field; the
    // formula check follows and the clipboard is never touched.
    void einfuegen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("ziel");
        for (const char* e : {"sqlite", "postgres"})
            for (const char* ziel : {"editZeile", "geschlossen", "DBEditFormel", "Rechner"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(e), QLatin1String(ziel))))
                    << QString::fromLatin1(e) << QString::fromLatin1(ziel);
    }
    void einfuegen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, ziel);
        ScriptedDialogs dialoge;
        auto w = oeffnen(settings);
        TBerechnungZeileForm& z = *w->z;
        TDatenModul& dm = w->dm();
        QGuiApplication::clipboard()->setText(QStringLiteral("Zwischenablage"));
        QString ok;
        FormelBerechnen(QStringLiteral("2*3,142"), ok);
        int zielFeld = 0;
        z.DreieckOeffnen = [&](int f) { zielFeld = f; };
        z.befehleAktualisieren();
        dm.TabBerechnung->setRecNo(0);
        if (ziel == QLatin1String("editZeile")) {
            QLineEdit* e = zelleTippen(z, 0, "zeile", Qt::Key_2, "editZeile");
            QVERIFY(e);
            QTest::keyClicks(e, QStringLiteral("*9"));
            e->setSelection(2, 1);  // the 9 is replaced
            z.befehl(QStringLiteral("Pi1"))->trigger();
            QCOMPARE(e->text(), QStringLiteral("2*3,142"));
            QCOMPARE(z.FormelTitel(), ok);
            z.befehl(QStringLiteral("RechtwinkligesDreieck1"))->trigger();
            QCOMPARE(zielFeld, 1);
            QTest::keyClick(e, Qt::Key_Return);
        } else if (ziel == QLatin1String("geschlossen")) {
            dm.TabBerechnung->edit();
            dm.TabBerechnung->fieldByName(QStringLiteral("zeile")).setValue(QStringLiteral("2*"));
            z.InZeileEinfuegen(QStringLiteral("3,142"));
            QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Edit);
            QCOMPARE(z.FormelTitel(), ok);
            z.SpeichernClick();
        } else {
            z.DBEditFormel->setFocus();
            QTest::keyClicks(z.DBEditFormel, QStringLiteral("2*"));
            if (ziel == QLatin1String("Rechner")) {
                z.befehl(QStringLiteral("RechtwinkligesDreieck2"))->trigger();
                QCOMPARE(zielFeld, 2);
                z.InFormelEinfuegen(QStringLiteral("3,142"));
            } else {
                z.befehl(QStringLiteral("Pi2"))->trigger();
            }
            QCOMPARE(z.DBEditFormel->text(), QStringLiteral("2*3,142"));
            QCOMPARE(z.FormelTitel(), ok);
            QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Edit);
            QTest::keyClick(z.DBEditFormel, Qt::Key_F10);
        }
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select zeile, gesamt from berech where text = 'a'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2*3,142"));
        QCOMPARE(q.value(1).toDouble(), 37.7);  // 37,704 rounded by the unit
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Zwischenablage"));
        QVERIFY(dialoge.texts().isEmpty());
    }
};

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
