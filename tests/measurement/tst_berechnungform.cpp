// The measurement-line editor on both engines, headless: modes and relations
// on opening, switching and every way of closing; the column views; the
// formula verdict in the column title while typing; lines typed and posted;
// marks; delete; the pop-up commands; function keys; the note window.
#include "scripteddialogs.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include "core/datenmodul.h"
#include "core/formel.h"
#include "core/inidaten.h"
#include "measurement/berechnungform.h"
#include "measurement/berechnungmemoform.h"
#include "measurement/berechnungzeileform.h"
#include "measurement/blattform.h"
#include "measurement/dreieckform.h"
#include "measurement/kopieberechnung.h"
#include "measurement/umnumform.h"
#include "measurement/zeilengrid.h"
#include "platform/data/datasetmodel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace zeilenfixture;

namespace {

// The editor shown and active on a project; lines of A: 1:a, 2:b, 3:c.
struct Fenster {
    Projekt p;
    std::unique_ptr<TKopieBerechnung> kopie;
    std::unique_ptr<TBerechnungForm> f;
    TDatenModul& dm() { return *p.dm; }
};

std::unique_ptr<Fenster> oeffnen(const data::ServerSettings& s, bool zeilen = true) {
    auto w = std::make_unique<Fenster>();
    w->p = aufbauen(s);
    if (zeilen)
        for (const char* t : {"a", "b", "c"})
            zeile(w->dm(), w->p.posA, t[0] - 'a' + 1, 2.0, 3.0, QString::fromLatin1(t));
    w->kopie = std::make_unique<TKopieBerechnung>(nullptr, &w->dm());
    w->f = std::make_unique<TBerechnungForm>(nullptr, &w->dm());
    w->f->Kopie = w->kopie.get();
    w->f->show();
    QApplication::setActiveWindow(w->f.get());
    if (!QTest::qWaitForWindowActive(w->f.get())) qWarning("window not active");
    return w;
}

QStringList positionen(TDatenModul& dm) {
    QStringList out;
    data::DataSet* t = dm.TabRavezuzPos;
    const int nr = t->fieldByName(QStringLiteral("lfdnr")).index();
    for (int r = 0; r < t->recordCount(); ++r) out << QString::number(t->valueAt(r, nr).toInt());
    return out;
}

QString quelle(data::TableDataSet* t) {
    return t->masterSource() ? t->masterSource()->objectName() : QStringLiteral("-");
}

// The lines written behind the data set's back are read again.
void aufPosition(TDatenModul& dm, int aufpos) {
    if (!dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufpos})) QFAIL("position not shown");
    dm.TabBerechnung->refresh();
}

// The editor with the lines of A in its grid, in a column view, the grid focused.
std::unique_ptr<Fenster> imGrid(const data::ServerSettings& s, const QString& ansicht) {
    auto w = oeffnen(s);
    w->f->AnsichtSetzen(ansicht);
    aufPosition(w->dm(), w->p.posA);
    w->f->FocusGrid();
    return w;
}

// The dialogs scripted, then the editor opened as oeffnen() or imGrid() do;
// its form, data module and grid at hand.
struct Editor {
    explicit Editor(const data::ServerSettings& s, bool zeilen = true) : w(oeffnen(s, zeilen)), f(*w->f), dm(w->dm()) {}
    Editor(const data::ServerSettings& s, const QString& ansicht) : w(imGrid(s, ansicht)), f(*w->f), dm(w->dm()) {}
    Editor(const data::ServerSettings&, const char*) = delete;  // a view is given as a QString
    ScriptedDialogs dialoge;
    std::unique_ptr<Fenster> w;
    TBerechnungForm& f;
    TDatenModul& dm;
    TZeilenGrid* g = f.DBBGrid1;
};

void klick(TZeilenGrid* g, int zeile, int spalte, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    const QRect r = g->visualRect(g->model()->index(zeile, spalte));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, mod, r.center());
}

QLineEdit* editor(TBerechnungForm& f, const char* name) { return f.DBBGrid1->findChild<QLineEdit*>(QLatin1String(name)); }

// Keys as the keyboard sends them: each to the widget that has the focus then.
void tippen(const QString& text) {
    for (const QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}
void taste(int tasteUndModifier) {
    const QKeyCombination k = QKeyCombination::fromCombined(tasteUndModifier);
    QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
}

// The lines of a position by running number, as "text|field:value|..." for
// the fields given; numbers without trailing zeros (an empty factor as 0,
// whichever way the engine keeps it).
QStringList gespeichert(TDatenModul& dm, int aufpos, const QStringList& felder) {
    static const QStringList zahlen{"lfdznr", "anzahl", "laenge", "breite", "hoehe", "gesamt"};
    QSqlQuery q = dm.Verbindung().exec(
        QStringLiteral("select text, %1 from berech where aufmassposnr = ? order by lfdnr").arg(felder.join(u',')), {aufpos});
    QStringList out;
    while (q.next()) {
        QString z = q.value(0).toString();
        for (int i = 0; i < felder.size(); ++i) {
            const QVariant v = q.value(i + 1);
            z += QStringLiteral("|%1:%2").arg(felder.at(i),
                                              zahlen.contains(felder.at(i)) ? QString::number(v.toDouble()) : v.toString());
        }
        out << z;
    }
    return out;
}

// The saved lines of oeffnen() as gespeichert() shows them.
QStringList dreiZeilen(const QStringList& felder) {
    QStringList out;
    for (int i = 0; i < 3; ++i) {
        QString z = QString(QChar(u'a' + i));
        for (const QString& f : felder) {
            QString wert;
            if (f == u"lfdznr") wert = QString::number(i + 1);
            else if (f == u"anzahl") wert = QStringLiteral("2");
            else if (f == u"laenge") wert = QStringLiteral("3");
            else if (f == u"gesamt") wert = QStringLiteral("6");
            else if (f == u"breite" || f == u"hoehe") wert = QStringLiteral("0");
            z += QStringLiteral("|%1:%2").arg(f, wert);
        }
        out << z;
    }
    return out;
}

// A field of one line in such a list set to a value.
void setzen(QStringList& zeilen, int zeile, const QString& feld, const QString& wert) {
    QStringList teile = zeilen[zeile].split(u'|');
    for (QString& t : teile)
        if (t.startsWith(feld + u':')) t = feld + u':' + wert;
    zeilen[zeile] = teile.join(u'|');
}

// A tool tip asked for at a point of a widget, as the mouse resting there asks.
QString hinweisBei(QWidget* w, const QPoint& pos) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) return QStringLiteral("(tool tip stays)");
    QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class TestBerechnungForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { IniVorbelegen(); }

    // Made at start-up before any database is there: nothing is opened.
    void ohneDatenbankErzeugt() {
        TDatenModul dm;
        TKopieBerechnung k(nullptr, &dm);
        TBerechnungForm f(nullptr, &dm);
        QVERIFY(!dm.TabBerechnung->isActive());
        QVERIFY(!dm.TabRavezuzPos->isActive());
        QVERIFY(!dm.QBlatt->isActive());
        QCOMPARE(f.ItemIndex(), 0);
        QVERIFY(k.Leer());
    }

    // Sheet mode on opening, room mode by the outlook bar, and the project's
    // lists back after every way of closing.
    void modiUndSchliessen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        for (const QString& e : kEngines)
            for (const char* w : {"Beenden", "Esc", "Schliessfeld"})
                reihe(e, w) << QString::fromLatin1(w);
    }
    void modiUndSchliessen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, weg);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        QCOMPARE(f.ItemIndex(), 0);
        QCOMPARE(quelle(dm.TabBlatt), QStringLiteral("DSProjekt"));
        QCOMPARE(quelle(dm.TabRavezuzPos), QStringLiteral("DSBlatt"));
        QCOMPARE(quelle(dm.TabRaum), QStringLiteral("DSRavezuzPos"));
        QVERIFY(dm.TabBlatt->locate(QStringLiteral("lfdnr"), {w->p.blatt1}));
        QCOMPARE(positionen(dm), (QStringList{QString::number(w->p.posA), QString::number(w->p.posB)}));

        f.OutlookRaum->click();
        QCOMPARE(f.ItemIndex(), 1);
        QCOMPARE(f.NxHeaderPanel1->text(), QStringLiteral("Raum"));
        QCOMPARE(f.NxPageControl1->currentWidget(), static_cast<QWidget*>(f.DBGridRaum));
        QCOMPARE(quelle(dm.TabRaum), QStringLiteral("DSProjekt"));
        QCOMPARE(quelle(dm.TabRavezuzPos), QStringLiteral("DSRaum"));
        QCOMPARE(quelle(dm.TabBlatt), QStringLiteral("DSRavezuzPos"));
        QVERIFY(dm.TabRaum->locate(QStringLiteral("lfdnr"), {w->p.raumEG}));
        QCOMPARE(positionen(dm), (QStringList{QString::number(w->p.posA), QString::number(w->p.posC)}));

        if (weg == QLatin1String("Beenden")) f.SpeedButtonBeenden->click();
        else if (weg == QLatin1String("Esc")) QTest::keyClick(f.DBGridRaum, Qt::Key_Escape);
        else f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(quelle(dm.TabRavezuzPos), QStringLiteral("DSProjekt"));
        QCOMPARE(quelle(dm.TabBlatt), QStringLiteral("DSProjekt"));
        QCOMPARE(quelle(dm.TabRaum), QStringLiteral("DSProjekt"));
        QCOMPARE(quelle(dm.TabPosition), QStringLiteral("DSProjekt"));
        QCOMPARE(positionen(dm).size(), 3);
        QVERIFY(dialoge.texts().isEmpty());

        // Opened again: sheet mode, whatever mode it was closed in.
        f.show();
        QCOMPARE(f.ItemIndex(), 0);
        QCOMPARE(quelle(dm.TabRavezuzPos), QStringLiteral("DSBlatt"));
        QCOMPARE(f.NxHeaderPanel1->text(), QStringLiteral("Aufmaßblatt"));
    }

    // A line the engine refuses keeps the window open with the message;
    // nothing typed is lost.
    void schliessenMitFehler_data() { testdb::addEngineRows(); }
    void schliessenMitFehler() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        aufPosition(dm, w->p.posA);
        fehlerBeiText(dm, QStringLiteral("update"), QStringLiteral("gesperrt"));
        dm.TabBerechnung->edit();
        dm.TabBerechnung->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("gesperrt"));
        f.close();
        QVERIFY(f.isVisible());
        QCOMPARE(dialoge.texts().size(), 1);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Edit);
        QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("gesperrt"));
        QCOMPARE(quelle(dm.TabRavezuzPos), QStringLiteral("DSBlatt"));
        dm.TabBerechnung->cancel();
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(quelle(dm.TabRavezuzPos), QStringLiteral("DSProjekt"));
    }

    // The view on opening comes from AnsichtTabelle; an unknown name leaves "Einzelmenge".
    void ansichten_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("einstellung");
        QTest::addColumn<QString>("ansicht");
        QTest::addColumn<QStringList>("verborgen");
        const QStringList einzel = {"laenge", "breite", "hoehe", "zeile", "einheit"};
        for (const QString& e : kEngines) {
            reihe(e, "leer") << "" << "Einzelmenge" << einzel;
            reihe(e, "unbekannt") << "tabelle" << "Einzelmenge" << einzel;
            reihe(e, "Tabelle") << "Tabelle" << "Tabelle" << QStringList{"zeile", "einheit"};
            reihe(e, "Formel") << "Formel" << "Formel"
                                                      << QStringList{"laenge", "breite", "hoehe", "einheit"};
            reihe(e, "Gesamtanzeige") << "Gesamtanzeige" << "Gesamtanzeige" << QStringList{};
        }
    }
    void ansichten() {
        TESTDB_FRESH(settings);
        QFETCH(QString, einstellung);
        QFETCH(QString, ansicht);
        QFETCH(QStringList, verborgen);
        IniVorbelegen();
        auto p = aufbauen(settings);
        IniDaten.AnsichtTabelle = einstellung;
        TBerechnungForm f(nullptr, p.dm.get());
        f.AnsichtSetzen(QStringLiteral("Gesamtanzeige"));
        f.show();
        QCOMPARE(f.Ansicht(), ansicht);
        QStringList aus;
        const QStringList felder = f.DBBGrid1->SpaltenFelder();
        for (int c = 0; c < felder.size(); ++c)
            if (f.DBBGrid1->isColumnHidden(c)) aus << felder.at(c);
        QCOMPARE(aus, verborgen);
        QCOMPARE(felder.size(), 11);
        QCOMPARE(f.DBBGrid1->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Eeinheit"));
        QVERIFY(f.befehl(QStringLiteral("Ansicht") + ansicht)->isChecked());
    }

    // Every key release in the formula editor puts the check's verdict into
    // the column title without closing the editor; Enter posts the line.
    void formelTitel_data() { testdb::addEngineRows(); }
    void formelTitel() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        f.AnsichtSetzen(QStringLiteral("Formel"));
        aufPosition(dm, w->p.posA);
        f.FocusGrid();
        QCOMPARE(f.FormelSpalte(), 6);
        QCOMPARE(f.FormelTitel(), QStringLiteral("Formel"));
        f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(0, 6));
        QTest::keyClick(f.DBBGrid1, Qt::Key_2);
        QLineEdit* e = editor(f, "editZeile");
        QVERIFY(e);
        QCOMPARE(e->text(), QStringLiteral("2"));
        QString ok, offen;
        FormelBerechnen(QStringLiteral("2*(3"), offen);
        FormelBerechnen(QStringLiteral("2*(3)"), ok);
        QTest::keyClicks(e, QStringLiteral("*(3"));
        QCOMPARE(f.FormelTitel(), offen);
        QVERIFY(offen != ok);
        QTest::keyClick(e, Qt::Key_ParenRight);
        QCOMPARE(f.FormelTitel(), ok);
        QCOMPARE(editor(f, "editZeile"), e);  // the editor stayed open
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select zeile, gesamt from berech where text = 'a'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2*(3)"));
        QCOMPARE(q.value(1).toDouble(), 36.0);
        QCOMPARE(aufmengeInDb(dm, w->p.posA), 48.0);
        // A click on a cell gives the title back.
        klick(f.DBBGrid1, 1, 0);
        QCOMPARE(f.FormelTitel(), QStringLiteral("Formel"));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Typing after a click: every key lands in the clicked cell, in order,
    // whenever it comes; a click on the current line edits its cell at once.
    void klickUndTippen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("feld");
        QTest::addColumn<bool>("geklickt");  // line b current by a click on the same cell, else as the window shows it
        QTest::addColumn<int>("zeile");      // 1: the current line b, 2: another one
        QTest::addColumn<int>("warten");     // ms from the click to the first key; -1: the double-click time and more
        for (const QString& e : kEngines)
            for (const char* feld : {"zeile", "laenge"}) {
                const QString fn = QString::fromLatin1(feld);
                for (bool geklickt : {false, true})
                    for (int ms : {0, 50, 150, 300, 600, -1})
                        reihe(e, qPrintable(QStringLiteral("%1 aktuelle Zeile %2 %3")
                                                .arg(fn, geklickt ? QStringLiteral("geklickt") : QStringLiteral("gezeigt"))
                                                .arg(ms)))
                            << fn << geklickt << 1 << ms;
                for (int ms : {0, 150})
                    reihe(e, qPrintable(QStringLiteral("%1 andere Zeile %2").arg(fn).arg(ms))) << fn << false << 2 << ms;
            }
    }
    void klickUndTippen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, feld);
        QFETCH(bool, geklickt);
        QFETCH(int, zeile);
        QFETCH(int, warten);
        Editor geoeffnet(settings, QStringLiteral("Gesamtanzeige"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        const int spalte = g->dataSetModel()->columnOfField(feld);
        // Line b current: shown so by the window, or by a click on the same
        // cell, the next click well apart from it.
        if (geklickt) {
            klick(g, 1, spalte);
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            QVERIFY(!g->offenerEditor(feld));
        } else {
            QVERIFY(dm.TabBerechnung->locate(QStringLiteral("text"), {QStringLiteral("b")}));
        }
        QCOMPARE(dm.TabBerechnung->recNo(), 1);

        klick(g, zeile, spalte);
        if (warten != 0) QTest::qWait(warten > 0 ? warten : QApplication::doubleClickInterval() + 150);
        const QString wert = feld == u"zeile" ? QStringLiteral("(11*2)") : QStringLiteral("7,25");
        tippen(wert);
        taste(Qt::Key_Return);
        QTRY_COMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);

        const QStringList felder{"laenge", "zeile", "gesamt"};
        QStringList erwartet = dreiZeilen(felder);
        if (feld == u"zeile") {
            setzen(erwartet, zeile, QStringLiteral("zeile"), wert);
            setzen(erwartet, zeile, QStringLiteral("gesamt"), QStringLiteral("132"));
        } else {
            setzen(erwartet, zeile, QStringLiteral("laenge"), QStringLiteral("7.25"));
            setzen(erwartet, zeile, QStringLiteral("gesamt"), QStringLiteral("14.5"));
        }
        QCOMPARE(gespeichert(dm, w->p.posA, felder), erwartet);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // A double click on a cell, of the current line or another, still opens
    // the zoom window and changes no line; also when its second click meets
    // the editor the first one opened (as the system delivers it).
    void doppelklickZoom_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("fenster");  // through the window, else straight to the grid
        QTest::addColumn<int>("zeile");
        for (const QString& e : kEngines) {
            reihe(e, "Fenster aktuelle Zeile") << true << 1;
            reihe(e, "Fenster andere Zeile") << true << 2;
            reihe(e, "Grid aktuelle Zeile") << false << 1;
        }
    }
    void doppelklickZoom() {
        TESTDB_FRESH(settings);
        QFETCH(bool, fenster);
        QFETCH(int, zeile);
        Editor geoeffnet(settings, QStringLiteral("Formel"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        klick(g, 1, 0);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(f.Zoom() && !f.Zoom()->isVisible());
        const QPoint mitte = g->visualRect(g->model()->index(zeile, f.FormelSpalte())).center();
        if (fenster) {
            QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, Qt::NoModifier, g->viewport()->mapTo(&f, mitte));
        } else {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, mitte);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, mitte);
        }
        QTRY_VERIFY(f.Zoom()->isVisible());
        QCOMPARE(dm.TabBerechnung->recNo(), zeile);
        QTRY_VERIFY(!g->offenerEditor(QStringLiteral("zeile")));
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(gespeichert(dm, w->p.posA, {"zeile", "gesamt"}), dreiZeilen({"zeile", "gesamt"}));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Navigation keys, then typing and Enter: Home and End stay in the line,
    // Ctrl+Home and Ctrl+End go to the first and last line; an untouched new
    // line (appended by Down past the last line or begun by Insert) goes only
    // when its row is left. What is typed goes into the line and the column
    // that show as current.
    void navigationTippen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("start");  // "angehaengt", "eingefuegt" (new lines), "gespeichert" (line b)
        QTest::addColumn<QList<int>>("tasten");
        QTest::addColumn<QString>("ziel");   // text of the line that takes the value, "" the new one
        QTest::addColumn<QString>("feld");
        const int strg = int(Qt::ControlModifier);
        const QList<int> pos1{Qt::Key_Home}, ende{Qt::Key_End}, strgPos1{Qt::Key_Home | strg}, strgEnde{Qt::Key_End | strg};
        for (const QString& e : kEngines) {
            reihe(e, "angehaengt Pos1") << "angehaengt" << pos1 << "" << "lfdznr";
            reihe(e, "angehaengt Rechts Pos1") << "angehaengt" << QList<int>{Qt::Key_Right, Qt::Key_Home} << "" << "lfdznr";
            reihe(e, "angehaengt Ende") << "angehaengt" << ende << "" << "bemerkung";
            reihe(e, "angehaengt Links") << "angehaengt" << QList<int>{Qt::Key_Left} << "" << "anzahl";
            reihe(e, "angehaengt Rechts") << "angehaengt" << QList<int>{Qt::Key_Right} << "" << "breite";
            reihe(e, "angehaengt Strg+Pos1") << "angehaengt" << strgPos1 << "a" << "lfdznr";
            reihe(e, "angehaengt Strg+Ende") << "angehaengt" << strgEnde << "c" << "bemerkung";
            reihe(e, "angehaengt Hoch") << "angehaengt" << QList<int>{Qt::Key_Up} << "c" << "laenge";
            reihe(e, "angehaengt Bild hoch") << "angehaengt" << QList<int>{Qt::Key_PageUp} << "a" << "laenge";
            reihe(e, "eingefuegt Pos1") << "eingefuegt" << pos1 << "" << "lfdznr";
            reihe(e, "eingefuegt Ende") << "eingefuegt" << ende << "" << "bemerkung";
            reihe(e, "eingefuegt Strg+Pos1") << "eingefuegt" << strgPos1 << "a" << "lfdznr";
            reihe(e, "eingefuegt Strg+Ende") << "eingefuegt" << strgEnde << "c" << "bemerkung";
            reihe(e, "eingefuegt Hoch") << "eingefuegt" << QList<int>{Qt::Key_Up} << "b" << "laenge";
            reihe(e, "eingefuegt Runter") << "eingefuegt" << QList<int>{Qt::Key_Down} << "b" << "laenge";
            reihe(e, "gespeichert Pos1") << "gespeichert" << pos1 << "b" << "lfdznr";
            reihe(e, "gespeichert Ende") << "gespeichert" << ende << "b" << "bemerkung";
            reihe(e, "gespeichert Links") << "gespeichert" << QList<int>{Qt::Key_Left} << "b" << "anzahl";
            reihe(e, "gespeichert Rechts") << "gespeichert" << QList<int>{Qt::Key_Right} << "b" << "breite";
            reihe(e, "gespeichert Strg+Pos1") << "gespeichert" << strgPos1 << "a" << "lfdznr";
            reihe(e, "gespeichert Strg+Ende") << "gespeichert" << strgEnde << "c" << "bemerkung";
        }
    }
    void navigationTippen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, start);
        QFETCH(QList<int>, tasten);
        QFETCH(QString, ziel);
        QFETCH(QString, feld);
        Editor geoeffnet(settings, QStringLiteral("Tabelle"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        const int laenge = g->dataSetModel()->columnOfField(QStringLiteral("laenge"));
        g->setCurrentIndex(g->model()->index(start == u"angehaengt" ? 2 : 1, laenge));
        if (start != u"gespeichert") {
            taste(start == u"angehaengt" ? Qt::Key_Down : Qt::Key_Insert);
            QVERIFY(g->unberuehrteNeueZeile());
        }
        for (int t : tasten) taste(t);
        // The line and the column that show as current are the ones typed into.
        const int zeile = g->currentIndex().row();
        QCOMPARE(zeile, dm.TabBerechnung->recNo());
        QCOMPARE(g->model()->index(zeile, g->dataSetModel()->columnOfField(QStringLiteral("text"))).data().toString(),
                 ziel);
        QCOMPARE(g->aktuellesFeld(), feld);
        QCOMPARE(g->unberuehrteNeueZeile(), ziel.isEmpty());
        tippen(QStringLiteral("7"));
        taste(Qt::Key_Return);
        QTRY_COMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);

        const QStringList felder{"lfdznr", "anzahl", "laenge", "breite", "bemerkung"};
        QStringList zeilen = gespeichert(dm, w->p.posA, felder);
        QStringList erwartet = dreiZeilen(felder);
        if (!ziel.isEmpty()) {
            setzen(erwartet, ziel.at(0).unicode() - u'a', feld, QStringLiteral("7"));
        } else {
            QCOMPARE(zeilen.size(), 4);
            QVERIFY2(zeilen.last().startsWith(u'|') && zeilen.last().contains(QStringLiteral("|%1:7").arg(feld)),
                     qPrintable(zeilen.last()));
            zeilen.removeLast();
        }
        QCOMPARE(zeilen, erwartet);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // The formula check's verdict in the column title: shown from its first
    // character (shortened at the end only), whole as tool tip of the title,
    // of the line's formula cell and of its editor; a click gives "Formel" back.
    void formelUrteil_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("breite");
        for (const QString& e : kEngines) {
            reihe(e, "Fensterbreite") << 198;
            reihe(e, "schmal") << 90;
        }
    }
    void formelUrteil() {
        TESTDB_FRESH(settings);
        QFETCH(int, breite);
        Editor geoeffnet(settings, QStringLiteral("Formel"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        const int spalte = f.FormelSpalte();
        g->setColumnWidth(spalte, breite);
        g->setCurrentIndex(g->model()->index(0, spalte));
        tippen(QStringLiteral("2*Fläche"));
        QString urteil;
        FormelBerechnen(QStringLiteral("2*Fläche"), urteil);
        QCOMPARE(urteil, QStringLiteral("Texte bitte bei Bemerkung eingeben."));
        QCOMPARE(f.FormelTitel(), urteil);

        // Shown from the start; cut at the end only, and only when it does not fit.
        const QString gezeigt = g->angezeigterTitel(spalte);
        const int platz = breite - 2 * g->horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin);
        if (gezeigt != urteil) {
            QVERIFY2(gezeigt.endsWith(QChar(0x2026)) && urteil.startsWith(gezeigt.chopped(1)) && gezeigt.size() > 3,
                     qPrintable(gezeigt));
            QVERIFY(g->horizontalHeader()->fontMetrics().horizontalAdvance(urteil) > platz);
        }
        if (breite < 100) QVERIFY(gezeigt != urteil);
        QVERIFY(g->horizontalHeader()->fontMetrics().horizontalAdvance(gezeigt) <= platz);

        // The whole verdict as tool tip: title, editor, and the cell once posted.
        QHeaderView* kopf = g->horizontalHeader();
        const QPoint titelMitte(kopf->sectionViewportPosition(spalte) + breite / 2, kopf->height() / 2);
        QCOMPARE(hinweisBei(kopf->viewport(), titelMitte), urteil);
        QLineEdit* e = editor(f, "editZeile");
        QVERIFY(e);
        QCOMPARE(e->toolTip(), urteil);
        taste(Qt::Key_Return);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        const QPoint zelle = g->visualRect(g->model()->index(0, spalte)).center();
        QCOMPARE(hinweisBei(g->viewport(), zelle), urteil);
        // Not on another line's formula, not on another title.
        QVERIFY(hinweisBei(g->viewport(), g->visualRect(g->model()->index(1, spalte)).center()) != urteil);
        QVERIFY(hinweisBei(kopf->viewport(), QPoint(kopf->sectionViewportPosition(0) + 5, kopf->height() / 2)) != urteil);

        // A click gives the title back, and the tool tip goes with the verdict.
        klick(g, 1, 0);
        QCOMPARE(f.FormelTitel(), QStringLiteral("Formel"));
        QCOMPARE(g->angezeigterTitel(spalte), QStringLiteral("Formel"));
        QVERIFY(hinweisBei(kopf->viewport(), titelMitte) != urteil);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // A new line at the end, typed and posted with Enter or F11; an untouched
    // new line goes again when the user moves up.
    void zeileTippen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("taste");
        for (const QString& e : kEngines) {
            reihe(e, "Enter") << int(Qt::Key_Return);
            reihe(e, "F11") << int(Qt::Key_F11);
        }
    }
    void zeileTippen() {
        TESTDB_FRESH(settings);
        QFETCH(int, taste);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        IniDaten.ControlZeileNr = 10;
        f.AnsichtSetzen(QStringLiteral("Tabelle"));
        aufPosition(dm, w->p.posA);
        f.FocusGrid();
        f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(2, 2));
        QTest::keyClick(f.DBBGrid1, Qt::Key_Down);  // past the last line: a new one
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Insert);
        QVERIFY(f.DBBGrid1->unberuehrteNeueZeile());
        QTest::keyClick(f.DBBGrid1, Qt::Key_Up);  // untouched: it goes
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(zeilen(dm, w->p.posA).size(), 3);

        // Leaving the grid drops an untouched new line too.
        QTest::keyClick(f.DBBGrid1, Qt::Key_Down);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Insert);
        QTest::keyClick(f.DBBGrid1, Qt::Key_F2);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(zeilen(dm, w->p.posA).size(), 3);
        f.FocusGrid();
        f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(2, 2));

        QTest::keyClick(f.DBBGrid1, Qt::Key_Down);
        f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(3, 2));
        QTest::keyClicks(f.DBBGrid1, QStringLiteral("4"));
        QLineEdit* e = editor(f, "editAnzahl");
        QVERIFY(e);
        QTest::keyClicks(e, QStringLiteral(",5"));
        if (taste == Qt::Key_F11) QTest::keyClick(e, Qt::Key_F11);
        else QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:a", "2:b", "3:c", "13:"}));
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select anzahl, gesamt, einheit from berech where lfdznr = 13"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 4.5);
        QCOMPARE(q.value(1).toDouble(), 4.5);
        QCOMPARE(q.value(2).toString(), QStringLiteral("m"));
        QCOMPARE(aufmengeInDb(dm, w->p.posA), 22.5);
        QCOMPARE(dm.TabRavezuzPos->fieldByName(QStringLiteral("aufmenge")).asFloat(), 22.5);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Insert begins a line at the current one: it takes that line's number
    // (its own position's last number counts) and sorts right after it.
    void einfuegenTaste_data() { testdb::addEngineRows(); }
    void einfuegenTaste() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        aufPosition(dm, w->p.posA);
        f.FocusGrid();
        f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(1, 8));
        QTest::keyClick(f.DBBGrid1, Qt::Key_Insert);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Insert);
        QTest::keyClick(f.DBBGrid1, Qt::Key_X);
        QLineEdit* e = editor(f, "edittext");
        QVERIFY(e);
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:a", "2:b", "2:x", "3:c"}));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Ctrl toggles, Shift extends, a plain click keeps the marks; another
    // position clears them.
    void markierungen_data() { testdb::addEngineRows(); }
    void markierungen() {
        TESTDB_FRESH(settings);
        auto w = oeffnen(settings);
        TBerechnungForm& f = *w->f;
        TDatenModul& dm = w->dm();
        zeile(dm, w->p.posB, 1, 1.0, 1.0, QStringLiteral("x"));
        aufPosition(dm, w->p.posA);
        TZeilenGrid* g = f.DBBGrid1;
        klick(g, 0, 0, Qt::ControlModifier);
        klick(g, 2, 0, Qt::ControlModifier);
        QCOMPARE(g->markierungsAnzahl(), 2);
        klick(g, 1, 0);
        QCOMPARE(g->markierungsAnzahl(), 2);
        QVERIFY(!g->istMarkiert(1));
        klick(g, 2, 0, Qt::ControlModifier);
        QCOMPARE(g->markierungsAnzahl(), 1);
        klick(g, 0, 0);
        klick(g, 2, 0, Qt::ShiftModifier);  // from the row clicked last
        QCOMPARE(g->markierungsAnzahl(), 3);
        // Another position: nothing marked any more, also back on the first.
        aufPosition(dm, w->p.posB);
        QCOMPARE(g->markierungsAnzahl(), 0);
        aufPosition(dm, w->p.posA);
        QCOMPARE(g->markierungsAnzahl(), 0);
        QCOMPARE(g->Markierungen().size(), 0);
    }

    // "Löschen" -> "Ja": without marks the current line at once; with marks
    // one warning question for all of them.
    void loeschenJa_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QList<int>>("marken");
        QTest::addColumn<bool>("antwort");
        QTest::addColumn<QStringList>("nachher");
        QTest::addColumn<bool>("gefragt");
        for (const QString& e : kEngines) {
            reihe(e, "ohne Marken") << QList<int>{} << false << QStringList{"1:a", "3:c"} << false;
            reihe(e, "Marken Ja") << QList<int>{0, 2} << true << QStringList{"2:b"} << true;
            reihe(e, "Marken Nein") << QList<int>{0, 2} << false
                                                           << QStringList{"1:a", "2:b", "3:c"} << true;
        }
    }
    void loeschenJa() {
        TESTDB_FRESH(settings);
        QFETCH(QList<int>, marken);
        QFETCH(bool, antwort);
        QFETCH(QStringList, nachher);
        QFETCH(bool, gefragt);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        dialoge.answer(antwort);
        aufPosition(dm, w->p.posA);
        dm.AufmengeBerechnen(w->p.posA);
        dm.TabBerechnung->setRecNo(1);
        for (int m : marken) f.DBBGrid1->markieren(m, true);
        f.befehl(QStringLiteral("Ja1"))->trigger();
        QCOMPARE(zeilen(dm, w->p.posA), nachher);
        QCOMPARE(gezeigt(dm), nachher);
        QCOMPARE(f.DBBGrid1->markierungsAnzahl(), 0);
        QCOMPARE(dialoge.messages().size(), gefragt ? 1 : 0);
        if (gefragt) {
            QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::WarningQuestion);
            QCOMPARE(dialoge.messages().first().text, QStringLiteral("Alle markierten Datensätze löschen ?"));
        }
        QCOMPARE(aufmengeInDb(dm, w->p.posA), 6.0 * nachher.size());
    }

    // Deleting on a position without lines shows the data set's error.
    void loeschenLeer_data() { testdb::addEngineRows(); }
    void loeschenLeer() {
        TESTDB_FRESH(settings);
        ScriptedDialogs dialoge;
        auto w = oeffnen(settings);
        aufPosition(w->dm(), w->p.posB);
        w->f->befehl(QStringLiteral("Ja1"))->trigger();
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Die Datenmenge ist leer.")});
    }

    // Pi goes to the caret of the open formula editor, else onto the line's
    // formula; the clipboard is never touched.
    void pi_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("editorOffen");
        for (const QString& e : kEngines) {
            reihe(e, "Editor") << true;
            reihe(e, "verborgen") << false;
        }
    }
    void pi() {
        TESTDB_FRESH(settings);
        QFETCH(bool, editorOffen);
        auto w = oeffnen(settings);
        TBerechnungForm& f = *w->f;
        TDatenModul& dm = w->dm();
        QGuiApplication::clipboard()->setText(QStringLiteral("Zwischenablage"));
        aufPosition(dm, w->p.posA);
        QString ok;
        FormelBerechnen(QStringLiteral("2*3,142"), ok);
        if (editorOffen) {
            f.AnsichtSetzen(QStringLiteral("Formel"));
            f.FocusGrid();
            f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(0, 6));
            QTest::keyClick(f.DBBGrid1, Qt::Key_2);
            QLineEdit* e = editor(f, "editZeile");
            QVERIFY(e);
            QTest::keyClicks(e, QStringLiteral("*9"));
            e->setSelection(2, 1);  // the 9 is replaced
            f.befehl(QStringLiteral("Pi1"))->trigger();
            QCOMPARE(e->text(), QStringLiteral("2*3,142"));
            QCOMPARE(f.FormelTitel(), ok);
            QTest::keyClick(e, Qt::Key_Return);
        } else {
            f.AnsichtSetzen(QStringLiteral("Einzelmenge"));
            dm.TabBerechnung->edit();
            dm.TabBerechnung->fieldByName(QStringLiteral("zeile")).setValue(QStringLiteral("2*"));
            f.befehl(QStringLiteral("Pi1"))->trigger();
            QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Edit);
            QCOMPARE(f.FormelTitel(), ok);
            dm.TabBerechnung->post();
        }
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select zeile from berech where text = 'a'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2*3,142"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Zwischenablage"));
    }

    // Function keys act wherever the focus is and go no further (F2 would
    // otherwise start editing a cell).
    void funktionstasten_data() { testdb::addEngineRows(); }
    void funktionstasten() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        aufPosition(dm, w->p.posA);
        int blatt = 0, raum = 0, pos = 0;
        f.BlattFormOeffnen = [&] { ++blatt; };
        f.RaumFormOeffnen = [&] { ++raum; };
        f.PosWahlOeffnen = [&] { ++pos; };
        f.befehleAktualisieren();
        f.FocusGrid();
        QVERIFY(f.SpeedButton4->isChecked());
        QTest::keyClick(f.DBBGrid1, Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBGridBlatt));
        QVERIFY(f.SpeedButton2->isChecked());
        QVERIFY(!f.DBBGrid1->findChild<QLineEdit*>());  // no cell editor started
        QTest::keyClick(f.DBGridBlatt, Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBCtrlGrid1));
        QVERIFY(f.SpeedButton3->isChecked());
        QTest::keyClick(f.DBCtrlGrid1, Qt::Key_Return);  // panel: Enter -> grid
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBBGrid1));
        QVERIFY(f.SpeedButton4->isChecked());
        QTest::keyClick(f.DBBGrid1, Qt::Key_F12);
        QCOMPARE(f.ItemIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBGridRaum));
        QTest::keyClick(f.DBGridRaum, Qt::Key_F12);
        QCOMPARE(f.ItemIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBGridBlatt));
        // Inside a cell editor too; F5/F7 keep the marks, F6 clears them.
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {w->p.posA}));
        f.FocusGrid();
        f.DBBGrid1->markieren(0, true);
        f.DBBGrid1->setCurrentIndex(f.DBBGrid1->model()->index(1, 8));
        QTest::keyClick(f.DBBGrid1, Qt::Key_N);
        QLineEdit* e = editor(f, "edittext");
        QVERIFY(e);
        QTest::keyClicks(e, QStringLiteral("eu"));
        QTest::keyClick(e, Qt::Key_F5);
        QTest::keyClick(e, Qt::Key_F7);
        QCOMPARE(blatt, 1);
        QCOMPARE(raum, 1);
        QCOMPARE(f.DBBGrid1->markierungsAnzahl(), 1);
        QTest::keyClick(e, Qt::Key_F6);
        QCOMPARE(pos, 1);
        QCOMPARE(f.DBBGrid1->markierungsAnzahl(), 0);
        QTest::keyClick(e, Qt::Key_F11);
        QCOMPARE(zeilen(dm, w->p.posA), (QStringList{"1:a", "2:neu", "3:c"}));
        // F9: the room picker in sheet mode, the sheet picker in room mode.
        QStringList wahl;
        f.RaumWahlOeffnen = [&] { wahl << QStringLiteral("Raum"); };
        f.BlattWahlOeffnen = [&] { wahl << QStringLiteral("Blatt"); };
        QTest::keyClick(f.DBBGrid1, Qt::Key_F9);
        f.ModusWechseln(1);
        QTest::keyClick(f.DBBGrid1, Qt::Key_F9);
        QCOMPARE(wahl, (QStringList{"Raum", "Blatt"}));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // F5 in room mode: the sheet editor over the sheet of the current
    // position; a new sheet there has no project number and is refused with
    // a clear message, the window goes on.
    void blattEditorImRaumModus_data() { testdb::addEngineRows(); }
    void blattEditorImRaumModus() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        f.ModusWechseln(1);
        std::unique_ptr<TBlattForm> editor;
        f.BlattFormOeffnen = [&] {
            editor = std::make_unique<TBlattForm>(&f, &dm);
            editor->show();
        };
        QTest::keyClick(f.DBBGrid1, Qt::Key_F5);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(dm.TabBlatt->recordCount(), 1);
        editor->SpeedButtonNeu->click();
        editor->DBEdit1->setText(QStringLiteral("9"));
        editor->SpeedButtonSpeichern->click();
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Feld 'kommnr' muss einen Wert haben.")});
        QVERIFY(editor->isVisible());
        editor->SpeedButtonNichtSpeichern->click();
        editor->close();
        QCOMPARE(dm.AnzahlDatensaetze(QStringLiteral("select * from blatt")), 2);
    }

    // Without a position: entering the grid says so and goes to the panel; Esc
    // says it too and closes; the assignment refuses.
    void ohnePosition_data() { testdb::addEngineRows(); }
    void ohnePosition() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        const int leer = dmfixture::blatt(dm, QStringLiteral("4711"), QStringLiteral("3"), 0);
        dm.TabBlatt->refresh();
        QVERIFY(dm.TabBlatt->locate(QStringLiteral("lfdnr"), {leer}));
        QVERIFY(dm.TabRavezuzPos->isEmpty());
        int zuordnen = 0;
        f.RaumWahlOeffnen = f.BlattWahlOeffnen = [&] { ++zuordnen; };
        f.befehleAktualisieren();
        f.SpeedButtonSelBlattRaum->click();
        QCOMPARE(zuordnen, 0);
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Bitte erst Positionen in das Aufmaßblatt übernehmen!")});
        dialoge.clear();
        f.FocusListe();
        QTest::keyClick(f.DBGridBlatt, Qt::Key_F4);
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Bitte zuerst mindestens eine Position übernehmen !!!")});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBCtrlGrid1));
        dialoge.clear();
        QTest::keyClick(f.DBCtrlGrid1, Qt::Key_Escape);
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Bitte zuerst mindestens eine Position übernehmen !!!")});
        QVERIFY(!f.isVisible());
    }

    // Copy from the pop-up, then append and insert; renumbering is preset.
    void kopierenUeberMenue_data() { testdb::addEngineRows(); }
    void kopierenUeberMenue() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        aufPosition(dm, w->p.posA);
        f.DBBGrid1->markieren(2, true);
        f.DBBGrid1->markieren(0, true);
        f.befehl(QStringLiteral("Kopieren1"))->trigger();
        QCOMPARE(w->kopie->Referenzen().size(), 2);
        QCOMPARE(w->kopie->StringGrid1->item(0, 1)->text(), QStringLiteral("1"));
        QCOMPARE(f.DBBGrid1->markierungsAnzahl(), 0);
        aufPosition(dm, w->p.posB);
        f.befehl(QStringLiteral("Anfuegen1"))->trigger();
        QCOMPARE(zeilen(dm, w->p.posB), (QStringList{"1:a", "2:c"}));
        int start = -1, schritt = -1;
        f.UmNumOeffnen = [&](TUmNumForm& u) {
            start = u.SpinEditStartwert->value();
            schritt = u.SpinEditSchrittWeite->value();
            return true;
        };
        QVERIFY(dm.TabBerechnung->locate(QStringLiteral("text"), {QStringLiteral("c")}));
        f.befehl(QStringLiteral("Einfuegen1"))->trigger();
        QCOMPARE(start, 4);
        QCOMPARE(schritt, 1);
        QCOMPARE(zeilen(dm, w->p.posB), (QStringList{"1:a", "2:a", "3:c", "4:c"}));
        // "Zeilennummern ändern": current number and the step setting.
        IniDaten.ControlZeileNr = 10;
        QVERIFY(dm.TabBerechnung->locate(QStringLiteral("lfdznr"), {3}));
        f.befehl(QStringLiteral("Zeilennummernaendern1"))->trigger();
        QCOMPARE(start, 3);
        QCOMPARE(schritt, 10);
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Every command opens its window: explorer (F10), zoom and calculator too.
    void befehle_data() { testdb::addEngineRows(); }
    void befehle() {
        TESTDB_FRESH(settings);
        auto w = oeffnen(settings);
        TBerechnungForm& f = *w->f;
        for (QToolButton* b : {f.SpeedButtonPosition, f.SpeedButtonSelBlattRaum, f.SpeedButtonBearbeiten,
                               f.SpeedButtonNachtrag, f.SpeedButtonBeenden, f.SpeedButtonExplorer})
            QVERIFY(b->isVisible() && b->isEnabled());
        for (const char* n : {"RechtwinkligesDreieck1", "Explorer1", "Zoom1"})
            QVERIFY(f.befehl(QLatin1String(n))->isEnabled());
        int explorer = 0;
        f.ExplorerOeffnen = [&] { ++explorer; };
        QTest::keyClick(f.DBBGrid1, Qt::Key_F10);
        QCOMPARE(explorer, 1);
        // The calculator of this showing hands its values to the line's formula.
        QVERIFY(f.Dreieck());
        f.befehl(QStringLiteral("RechtwinkligesDreieck1"))->trigger();
        QVERIFY(f.Dreieck()->isVisible());
        QCOMPARE(f.Dreieck()->ZielFeld, 0);
        f.Dreieck()->Edit_a->setText(QStringLiteral("3"));
        f.Dreieck()->Edit_b->setText(QStringLiteral("4"));
        f.Dreieck()->BerechnenClick();
        f.Dreieck()->SpeedButtonC->click();
        QVERIFY(w->dm().TabBerechnung->fieldByName(QStringLiteral("zeile")).asString().endsWith(QStringLiteral("5,000")));
        f.Dreieck()->close();
        // From the zoom window's formula field: target 2.
        QVERIFY(f.Zoom() && f.Zoom()->DreieckOeffnen);
        f.Zoom()->DreieckOeffnen(2);
        QCOMPARE(f.Dreieck()->ZielFeld, 2);
        f.Dreieck()->Edit_c->setText(QStringLiteral("10"));
        f.Dreieck()->Edit_Winkel->setText(QStringLiteral("30"));
        f.Dreieck()->BerechnenClick();
        f.Dreieck()->SpeedButtonA->click();
        QVERIFY(f.Zoom()->DBEditFormel->text().endsWith(QStringLiteral("5,000")));
        f.Dreieck()->close();
        QCOMPARE(f.SpeedButtonPosition->text(), QStringLiteral("&Position (F6)"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Berechnung"));
        QVERIFY(f.minimumWidth() >= 875 && f.minimumHeight() >= 497);
        int nachtrag = -1;
        f.RavezuzPosFormOeffnen = [&](int n) { nachtrag = n; };
        QTest::keyClick(f.DBBGrid1, Qt::Key_F8);
        QCOMPARE(nachtrag, 1);
        f.SpeedButtonBearbeiten->click();
        QCOMPARE(nachtrag, 0);
        // Without an opener a command is disabled.
        f.PosWahlOeffnen = nullptr;
        f.befehleAktualisieren();
        QVERIFY(!f.SpeedButtonPosition->isEnabled());
    }

    // The note window: a browsed line goes into edit and is posted on closing;
    // a line being inserted stays pending with the note.
    void notiz_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("neu");
        for (const QString& e : kEngines) {
            reihe(e, "vorhanden") << false;
            reihe(e, "neu") << true;
        }
    }
    void notiz() {
        TESTDB_FRESH(settings);
        QFETCH(bool, neu);
        Editor geoeffnet(settings);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        aufPosition(dm, w->p.posA);
        if (neu) dm.TabBerechnung->append();
        TBerechnungMemoForm m(w->f.get(), &dm);
        m.show();
        QCOMPARE(dm.TabBerechnung->state(), neu ? data::DataSetState::Insert : data::DataSetState::Edit);
        QTest::keyClicks(m.DBMemo1, QStringLiteral("Notiz"));
        m.SpeedButtonBeenden->click();
        QVERIFY(!m.isVisible());
        QCOMPARE(dm.TabBerechnung->state(), neu ? data::DataSetState::Insert : data::DataSetState::Browse);
        QCOMPARE(dm.TabBerechnung->fieldByName(QStringLiteral("bemerkung")).asString(), QStringLiteral("Notiz"));
        if (!neu) {
            QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select bemerkung from berech where text = 'a'"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Notiz"));
        } else {
            dm.TabBerechnung->cancel();
        }
        QVERIFY(dialoge.texts().isEmpty());
    }

    // Down with the editor open on the last line: the typed value goes into
    // that line, the line is posted, a new line begins below it, and no line
    // changes its running number. A value the line refuses, or a post the
    // engine refuses, shows its message and nothing moves: no new line, and
    // what was typed stays (in the open editor, or in the line being edited).
    void runterMitOffenemEditor_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fall");  // "gespeichert", "Wert verweigert", "Speichern verweigert"
        for (const QString& e : kEngines) {
            reihe(e, "gespeichert") << "laenge" << "7,5" << "gespeichert";
            reihe(e, "Wert verweigert") << "laenge" << "7,5x" << "Wert verweigert";
            reihe(e, "Speichern verweigert") << "text" << "Rohr" << "Speichern verweigert";
        }
    }
    void runterMitOffenemEditor() {
        TESTDB_FRESH(settings);
        QFETCH(QString, feld);
        QFETCH(QString, text);
        QFETCH(QString, fall);
        Editor geoeffnet(settings, QStringLiteral("Tabelle"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        if (fall == u"Speichern verweigert") fehlerBeiText(dm, QStringLiteral("update"), text);
        const QStringList felder{"lfdnr", "laenge"};
        const QStringList vorher = gespeichert(dm, w->p.posA, felder);
        klick(g, 2, g->dataSetModel()->columnOfField(feld));
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        tippen(text);
        QVERIFY(g->offenerEditor(feld));
        taste(Qt::Key_Down);
        QStringList erwartet = vorher;
        if (fall == u"gespeichert") {
            QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Insert);
            QCOMPARE(dm.TabBerechnung->recNo(), 3);
            QVERIFY(g->unberuehrteNeueZeile());
            setzen(erwartet, 2, QStringLiteral("laenge"), QStringLiteral("7.5"));
            QCOMPARE(gespeichert(dm, w->p.posA, felder), erwartet);
            QVERIFY(dialoge.texts().isEmpty());
            return;
        }
        QCOMPARE(dialoge.texts().size(), 1);
        QCOMPARE(dm.TabBerechnung->recordCount(), 3);
        QCOMPARE(dm.TabBerechnung->recNo(), 2);
        QCOMPARE(g->currentIndex().row(), 2);
        if (fall == u"Wert verweigert") {
            QVERIFY2(dialoge.texts().first().contains(text), qPrintable(dialoge.texts().first()));
            QVERIFY(g->offenerEditor(feld));
            QCOMPARE(g->offenerEditor(feld)->text(), text);
        } else {
            QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Edit);
            QCOMPARE(dm.TabBerechnung->fieldByName(feld).asString(), text);
        }
        QCOMPARE(gespeichert(dm, w->p.posA, felder), erwartet);
    }

    // Typing into the empty grid of a position without lines begins its
    // first line, as Down would (the line rules fill it), and the keys land in
    // the column clicked; Enter stores it.
    void leeresGridTippen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("feld");
        QTest::addColumn<int>("warten");
        QTest::addColumn<QString>("zeile");
        for (const QString& e : kEngines)
            for (int ms : {100, 600}) {
                reihe(e, qPrintable(QStringLiteral("Anzahl %1 ms").arg(ms))) << "anzahl" << ms << "|anzahl:12";
                reihe(e, qPrintable(QStringLiteral("Bemerkung %1 ms").arg(ms))) << "text" << ms << "12|anzahl:0";
            }
    }
    void leeresGridTippen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, feld);
        QFETCH(int, warten);
        QFETCH(QString, zeile);
        Editor geoeffnet(settings, false);
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        f.AnsichtSetzen(QStringLiteral("Tabelle"));
        aufPosition(dm, w->p.posB);
        f.FocusGrid();
        QCOMPARE(g->model()->rowCount(), 0);
        const int spalte = g->dataSetModel()->columnOfField(feld);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(g->columnViewportPosition(spalte) + g->columnWidth(spalte) / 2, 8));
        QTest::qWait(warten);
        tippen(QStringLiteral("12"));
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Insert);
        QCOMPARE(g->aktuellesFeld(), feld);
        if (qEnvironmentVariableIsSet("AUFMASS_SCREENSHOTS"))
            f.grab().save(QStringLiteral("/tmp/berechnung_leer_%1_%2.png").arg(feld).arg(warten));
        taste(Qt::Key_Return);
        QTRY_COMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(gespeichert(dm, w->p.posB, {"anzahl"}), QStringList{zeile});
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select kommnr, einheit, lfdznr from berech"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("4711"));
        QVERIFY(!q.value(1).toString().isEmpty());
        QVERIFY(q.value(2).toInt() > 0);
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(dialoge.beeps(), 0);
    }

    // Tab from "Anzahl" to "Notiz" through a whole line (Shift+Tab the other
    // way): every value in its own column, "Gesamt" passed over; on a stored
    // line and on a new one.
    void tabDurchZeile_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("rueckwaerts");
        QTest::addColumn<bool>("neu");
        for (const QString& e : kEngines) {
            reihe(e, "Tab gespeichert") << false << false;
            reihe(e, "Tab neu") << false << true;
            reihe(e, "Umschalt+Tab gespeichert") << true << false;
            reihe(e, "Umschalt+Tab neu") << true << true;
        }
    }
    void tabDurchZeile() {
        TESTDB_FRESH(settings);
        QFETCH(bool, rueckwaerts);
        QFETCH(bool, neu);
        Editor geoeffnet(settings, QStringLiteral("Gesamtanzeige"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        const QList<QPair<QString, QString>> werte{{"anzahl", "2"},   {"laenge", "3"}, {"breite", "4"},
                                                   {"hoehe", "5"},    {"zeile", "1+1"}, {"text", "Rand"},
                                                   {"bemerkung", "Öl"}};
        const int zeile = neu ? 3 : 1;
        if (neu) {
            g->setCurrentIndex(g->model()->index(2, 2));
            taste(Qt::Key_Down);
            QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Insert);
        }
        klick(g, zeile, g->dataSetModel()->columnOfField(rueckwaerts ? werte.last().first : werte.first().first));
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        for (int i = 0; i < werte.size(); ++i) {
            const auto& [feld, wert] = werte.at(rueckwaerts ? werte.size() - 1 - i : i);
            QCOMPARE(g->aktuellesFeld(), feld);
            QCOMPARE(g->currentIndex().row(), zeile);
            tippen(wert);
            if (i + 1 < werte.size()) taste(rueckwaerts ? int(Qt::Key_Backtab) | int(Qt::ShiftModifier) : int(Qt::Key_Tab));
        }
        if (qEnvironmentVariableIsSet("AUFMASS_SCREENSHOTS"))
            w->f->grab().save(QStringLiteral("/tmp/berechnung_tab_%1_%2.png").arg(rueckwaerts).arg(neu));
        taste(Qt::Key_Return);
        QTRY_COMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        const QStringList felder{"anzahl", "laenge", "breite", "hoehe", "zeile", "bemerkung", "gesamt"};
        QStringList erwartet = dreiZeilen(felder);
        if (neu) erwartet << QStringLiteral("|anzahl:0|laenge:0|breite:0|hoehe:0|zeile:|bemerkung:|gesamt:0");
        const int z = neu ? 3 : 1;
        erwartet[z] = QStringLiteral("Rand|anzahl:2|laenge:3|breite:4|hoehe:5|zeile:1+1|bemerkung:Öl|gesamt:240");
        QCOMPARE(gespeichert(dm, w->p.posA, felder), erwartet);
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(dialoge.beeps(), 0);
    }

    // A key typed on "Gesamt" is refused with the beep: no editor, no search
    // that moves the line, nothing stored.
    void gesamtPiept_data() { testdb::addEngineRows(); }
    void gesamtPiept() {
        TESTDB_FRESH(settings);
        Editor geoeffnet(settings, QStringLiteral("Tabelle"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        const int gesamt = g->dataSetModel()->columnOfField(QStringLiteral("Summe"));
        klick(g, 1, gesamt);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        tippen(QStringLiteral("c9"));
        QCOMPARE(dialoge.beeps(), 2);
        QVERIFY(!g->indexWidget(g->currentIndex()));  // no editor
        QCOMPARE(dm.TabBerechnung->recNo(), 1);
        QCOMPARE(g->currentIndex(), g->model()->index(1, gesamt));
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        QCOMPARE(gespeichert(dm, w->p.posA, {"anzahl", "gesamt"}), dreiZeilen({"anzahl", "gesamt"}));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // The note column's editor entered and left by Enter or Tab: the note is
    // stored, and the toolkit reports no editor it does not know.
    void notizEditorVerlassen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("weg");
        for (const QString& e : kEngines) {
            reihe(e, "Enter") << int(Qt::Key_Return);
            reihe(e, "Tab") << int(Qt::Key_Tab);
        }
    }
    void notizEditorVerlassen() {
        TESTDB_FRESH(settings);
        QFETCH(int, weg);
        Editor geoeffnet(settings, QStringLiteral("Gesamtanzeige"));
        auto& [dialoge, w, f, dm, g] = geoeffnet;
        static QStringList meldungen;
        meldungen.clear();
        static QtMessageHandler vorher = nullptr;
        vorher = qInstallMessageHandler([](QtMsgType typ, const QMessageLogContext& ort, const QString& text) {
            meldungen << text;
            if (vorher) vorher(typ, ort, text);
        });
        klick(g, 1, g->dataSetModel()->columnOfField(QStringLiteral("bemerkung")));
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        klick(g, 1, g->dataSetModel()->columnOfField(QStringLiteral("bemerkung")));  // opens its editor
        QVERIFY(editor(*w->f, "editBemerkung"));
        tippen(QStringLiteral("Fuge"));
        taste(weg);
        if (weg == Qt::Key_Tab) {
            QCOMPARE(g->aktuellesFeld(), QStringLiteral("einheit"));
            taste(Qt::Key_Return);
        }
        QTRY_COMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        qInstallMessageHandler(vorher);
        QCOMPARE(gespeichert(dm, w->p.posA, {"bemerkung"})[1], QStringLiteral("b|bemerkung:Fuge"));
        const QStringList fremd = meldungen.filter(QStringLiteral("does not belong to this view"));
        QVERIFY2(fremd.isEmpty(), qPrintable(fremd.join(u'\n')));
        QVERIFY(dialoge.texts().isEmpty());
    }

    // A typed text that is no number: the line grid refuses it in the words
    // of every other grid, full stop included, and the line stays as stored.
    void zahlVerweigert_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("eingabe");
        for (const QString& e : kEngines) {
            reihe(e, "Anzahl x") << QStringLiteral("anzahl") << QStringLiteral("x");
            reihe(e, "Länge 2,5ü") << QStringLiteral("laenge") << QStringLiteral("2,5ü");
        }
    }
    void zahlVerweigert() {
        TESTDB_FRESH(settings);
        QFETCH(QString, feld);
        QFETCH(QString, eingabe);
        ScriptedDialogs dialoge;
        auto w = imGrid(settings, QStringLiteral("Gesamtanzeige"));
        TDatenModul& dm = w->dm();
        TZeilenGrid* g = w->f->DBBGrid1;
        klick(g, 1, g->dataSetModel()->columnOfField(feld));
        tippen(eingabe);
        taste(Qt::Key_Return);
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(eingabe)});
        taste(Qt::Key_Escape);
        const QStringList felder{"anzahl", "laenge", "gesamt"};
        QCOMPARE(gespeichert(dm, w->p.posA, felder), dreiZeilen(felder));
    }
};

QTEST_MAIN(TestBerechnungForm)
#include "tst_berechnungform.moc"
