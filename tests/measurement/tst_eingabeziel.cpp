// Where typed keys and clicks land, through real mouse and key events on the
// real windows, headless, on both engines: a row click after a pending edit
// makes the clicked record current in data, form and highlight (or, refused,
// moves nothing); after a supplement left by its close box the next line goes
// to the clicked position; the zoom window's sign field takes "-" and "+"
// however it was entered; Tab stops only at visible, enabled input controls.
#include "scripteddialogs.h"
#include "tastatur.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "measurement/berechnungform.h"
#include "measurement/blattform.h"
#include "measurement/monteurform.h"
#include "measurement/projektposform.h"
#include "measurement/raumform.h"
#include "measurement/berechnungzeileform.h"
#include "measurement/kopieberechnung.h"
#include "measurement/ravezuzposform.h"
#include "measurement/zeilengrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace zeilenfixture;
using namespace tastatur;

namespace {

constexpr int kLangePause = 150;

// The row of the data set that shows the measurement position with this number.
int zeileVon(data::DataSet* t, const QString& posnr) {
    const int f = t->fieldByName(QStringLiteral("posnr")).index();
    for (int r = 0; r < t->recordCount(); ++r)
        if (t->valueAt(r, f).toString().trimmed() == posnr) return r;
    return -1;
}

void zeileKlicken(QAbstractItemView* v, int zeile) {
    QVERIFY(zeile >= 0);
    const QRect r = v->visualRect(v->model()->index(zeile, 0));
    QVERIFY(r.isValid());
    klicken(v->viewport(), r.center());
}

// The rows the view highlights, and its current row.
QString markiert(QAbstractItemView* v) {
    QList<int> zeilen;
    for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
        if (!zeilen.contains(i.row())) zeilen << i.row();
    std::sort(zeilen.begin(), zeilen.end());
    QStringList texte;
    for (int z : zeilen) texte << QString::number(z);
    return texte.join(QLatin1Char(',')) + QStringLiteral(" / ") + QString::number(v->currentIndex().row());
}

QString posnr(TDatenModul& dm) { return dm.TabRavezuzPos->fieldByName(QStringLiteral("posnr")).asString().trimmed(); }

QVariant wert(TDatenModul& dm, const QString& sql, const QVariantList& werte = {}) {
    QSqlQuery q = dm.Verbindung().exec(sql, werte);
    return q.next() ? q.value(0) : QVariant();
}

// Makes the engine refuse every change of a measurement position whose note becomes `notiz`.
void notizSperren(TDatenModul& dm, const QString& notiz) {
    data::Connection& c = dm.Verbindung();
    // A test-owned literal, quoted as an SQL string.
    const QString w = QStringLiteral("'") + QString(notiz).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    if (c.engine() == data::Engine::SQLite) {
        c.exec(QStringLiteral("create trigger aufpos_sperre before update on aufpos when new.bemerkung = %1 "
                              "begin select raise(abort, 'gesperrt'); end")
                   .arg(w));
    } else {
        c.exec(QStringLiteral("create function aufpos_sperre() returns trigger language plpgsql as $$ "
                              "begin if new.bemerkung = %1 then raise exception 'gesperrt'; end if; return new; end $$")
                   .arg(w));
        c.exec(QStringLiteral("create trigger aufpos_sperre before update on aufpos for each row execute function aufpos_sperre()"));
    }
}

// Project 4711 with the measurement positions 0010 (A), 0020 (B) and 0030 on sheet 1.
struct Drei {
    Projekt p;
    int pos30 = 0;
    TDatenModul& dm() { return *p.dm; }
};

Drei dreiPositionen(const data::ServerSettings& s) {
    Drei d;
    d.p = aufbauen(s);
    TDatenModul& dm = d.dm();
    const int b3 = dmfixture::position(dm, QStringLiteral("4711"), QStringLiteral("0030"));
    d.pos30 = dmfixture::aufpos(dm, QStringLiteral("4711"), b3, d.p.blatt1, d.p.raumEG);
    const QList<QPair<int, QString>> nummern = {{d.p.posA, QStringLiteral("0010")},
                                                {d.p.posB, QStringLiteral("0020")},
                                                {d.pos30, QStringLiteral("0030")},
                                                {d.p.posC, QStringLiteral("0010")}};
    for (const auto& [lfdnr, nr] : nummern)
        dm.Verbindung().exec(QStringLiteral("update aufpos set posnr = ? where lfdnr = ?"), {nr, lfdnr});
    dm.TabRavezuzPos->refresh();
    return d;
}

}  // namespace

class TestEingabeziel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { IniVorbelegen(); }

    // Measurement-position editor on 0030: click the note in browse state,
    // type, click row 0020. Stored: 0020 current in data, form and highlight,
    // the note on 0030; the next note lands on 0020. Refused by the engine:
    // the message, and neither data nor highlight move.
    void posEditorZeilenklick_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("verweigert");
        for (const QString& e : kEngines) {
            reihe(e, "gespeichert") << false;
            reihe(e, "verweigert") << true;
        }
    }
    void posEditorZeilenklick() {
        TESTDB_FRESH(settings);
        QFETCH(bool, verweigert);
        ScriptedDialogs dialoge;
        Drei d = dreiPositionen(settings);
        TDatenModul& dm = d.dm();
        if (verweigert) notizSperren(dm, QStringLiteral("N1"));
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {d.pos30}));
        TRavezuzPosForm w(nullptr, &dm);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.zustand(), TDatensatzEditor::Zustand::Blaettern);
        QAbstractItemView* grid = w.DBGrid1;
        const int z30 = zeileVon(dm.TabRavezuzPos, QStringLiteral("0030"));
        QCOMPARE(markiert(grid), QStringLiteral("%1 / %1").arg(z30));

        klicken(w.DBMemo1);
        tippen(QStringLiteral("N1"));
        zeileKlicken(grid, zeileVon(dm.TabRavezuzPos, QStringLiteral("0020")));
        QTest::qWait(kLangePause);

        if (verweigert) {
            QCOMPARE(dialoge.texts().size(), 1);
            QVERIFY2(dialoge.texts().first().contains(QStringLiteral("gesperrt")), qPrintable(dialoge.texts().first()));
            QCOMPARE(posnr(dm), QStringLiteral("0030"));
            QCOMPARE(w.DBEdit6->text().trimmed(), QStringLiteral("0030"));
            const int r = dm.TabRavezuzPos->recNo();
            QCOMPARE(markiert(grid), QStringLiteral("%1 / %1").arg(r));
            QVERIFY(wert(dm, QStringLiteral("select bemerkung from aufpos where lfdnr = ?"), {d.pos30}).toString().isEmpty());
            return;
        }
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(posnr(dm), QStringLiteral("0020"));
        QCOMPARE(w.DBEdit6->text().trimmed(), QStringLiteral("0020"));
        QCOMPARE(markiert(grid), QStringLiteral("%1 / %1").arg(dm.TabRavezuzPos->recNo()));
        QCOMPARE(wert(dm, QStringLiteral("select bemerkung from aufpos where lfdnr = ?"), {d.pos30}).toString(),
                 QStringLiteral("N1"));

        // What is typed next belongs to the clicked record.
        klicken(w.DBMemo1);
        tippen(QStringLiteral("Ö2"));
        zeileKlicken(grid, zeileVon(dm.TabRavezuzPos, QStringLiteral("0010")));
        QCOMPARE(wert(dm, QStringLiteral("select bemerkung from aufpos where lfdnr = ?"), {d.p.posB}).toString(),
                 QStringLiteral("Ö2"));
        QCOMPARE(wert(dm, QStringLiteral("select bemerkung from aufpos where lfdnr = ?"), {d.pos30}).toString(),
                 QStringLiteral("N1"));
        QCOMPARE(posnr(dm), QStringLiteral("0010"));
        QCOMPARE(markiert(grid), QStringLiteral("%1 / %1").arg(dm.TabRavezuzPos->recNo()));
    }

    // "Berechnung": a supplement (F8) left by the close box with a key typed
    // into it, a click on row 0020 of the position list, then Insert, Tab,
    // Tab, 7, Enter in the line grid: the line is stored on 0020.
    void zeileNachNachtrag_data() { testdb::addEngineRows(); }
    void zeileNachNachtrag() {
        TESTDB_FRESH(settings);
        ScriptedDialogs dialoge;
        Drei d = dreiPositionen(settings);
        TDatenModul& dm = d.dm();
        TKopieBerechnung kopie(nullptr, &dm);
        TBerechnungForm f(nullptr, &dm);
        f.Kopie = &kopie;
        f.show();
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        const int vorher = wert(dm, QStringLiteral("select count(*) from aufpos")).toInt();

        // Inside the supplement's modal loop: a key into its text, then the close box.
        bool geschlossen = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<TRavezuzPosForm*>(QApplication::activeModalWidget()));
            auto* n = static_cast<TRavezuzPosForm*>(QApplication::activeModalWidget());
            QTRY_VERIFY(n->isActiveWindow());
            klicken(n->DBEdit8);
            tippen(QStringLiteral("x"));
            n->close();
            geschlossen = true;
        });
        taste(Qt::Key_F8);
        QTRY_VERIFY(geschlossen);
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(dm.TabRavezuzPos->state(), data::DataSetState::Insert);

        QAbstractItemView* liste = f.DBCtrlGrid1;
        zeileKlicken(liste, zeileVon(dm.TabRavezuzPos, QStringLiteral("0020")));
        QCOMPARE(wert(dm, QStringLiteral("select count(*) from aufpos")).toInt(), vorher + 1);  // the supplement posted
        QCOMPARE(posnr(dm), QStringLiteral("0020"));
        QCOMPARE(markiert(liste), QStringLiteral("%1 / %1").arg(dm.TabRavezuzPos->recNo()));

        klicken(f.DBBGrid1->viewport());
        taste(Qt::Key_Insert);
        taste(Qt::Key_Tab);
        taste(Qt::Key_Tab);
        tippen(QStringLiteral("7"));
        taste(Qt::Key_Return);
        QTRY_COMPARE(wert(dm, QStringLiteral("select count(*) from berech where aufmassposnr = ?"), {d.p.posB}).toInt(), 1);
        const int nachtrag = wert(dm, QStringLiteral("select max(lfdnr) from aufpos")).toInt();
        QCOMPARE(wert(dm, QStringLiteral("select count(*) from berech where aufmassposnr = ?"), {nachtrag}).toInt(), 0);
        QCOMPARE(posnr(dm), QStringLiteral("0020"));
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
    }

    // The zoom window's sign field after "&Neu" on the last line: "-" is the
    // sign whether the field was entered by the command, by Shift+Tab or by a
    // click and End; stored '-' and a negative total. "+" the same way back.
    // The signs come as a desktop's input method hands typed text over.
    void vorzeichen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("zeichen");
        for (const QString& e : kEngines) {
            reihe(e, "Neu -") << "neu" << "-";
            reihe(e, "Shift+Tab -") << "rueck" << "-";
            reihe(e, "Klick Ende -") << "klick" << "-";
            reihe(e, "Klick Ende - dann +") << "klick" << "-+";
        }
    }
    void vorzeichen() {
        TESTDB_FRESH(settings);
        QFETCH(QString, weg);
        QFETCH(QString, zeichen);
        ScriptedDialogs dialoge;
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        IniDaten.AnsichtBerechZeile = false;
        for (int i = 1; i <= 3; ++i) zeile(dm, p.posA, i, 2.0, 3.0, QStringLiteral("z%1").arg(i));
        dm.AufmengeBerechnen(p.posA);
        TKopieBerechnung kopie(nullptr, &dm);
        TBerechnungForm f(nullptr, &dm);
        f.Kopie = &kopie;
        f.show();
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {p.posA}));
        dm.TabBerechnung->refresh();
        f.ZoomClick();
        TBerechnungZeileForm* z = f.Zoom();
        QVERIFY(z);
        z->Kopie = &kopie;
        QApplication::setActiveWindow(z);
        QVERIFY(QTest::qWaitForWindowActive(z));
        // The last line clicked in the zoom window's grid.
        const QRect letzte = z->DBBGridZeile->visualRect(z->DBBGridZeile->model()->index(2, 2));
        klicken(z->DBBGridZeile->viewport(), letzte.center());
        QCOMPARE(dm.TabBerechnung->recNo(), 2);

        klicken(z->SpeedButtonNeu);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z->DBEditVorz));
        QCOMPARE(z->DBEditVorz->text(), QStringLiteral("+"));
        const int neu = dm.TabBerechnung->fieldByName(QStringLiteral("lfdnr")).asInteger();
        if (weg == QLatin1String("rueck")) {
            taste(Qt::Key_Tab, Qt::NoModifier, kLangePause);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z->DBEditAnz));
            taste(Qt::Key_Backtab, Qt::ShiftModifier, kLangePause);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z->DBEditVorz));
        }
        for (QChar c : zeichen) {
            if (weg == QLatin1String("klick")) {
                klicken(z->DBEditVorz);
                taste(Qt::Key_End);
            }
            eingeben(QString(c), kLangePause);
            QCOMPARE(z->DBEditVorz->text(), QString(c));
        }
        taste(Qt::Key_Tab, Qt::NoModifier, kLangePause);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(z->DBEditAnz));
        tippen(QStringLiteral("2"), kLangePause);
        taste(Qt::Key_F10);
        QCOMPARE(dm.TabBerechnung->state(), data::DataSetState::Browse);
        const QChar soll = zeichen.back();
        QCOMPARE(wert(dm, QStringLiteral("select vorzeichen from berech where lfdnr = ?"), {neu}).toString(), QString(soll));
        QCOMPARE(wert(dm, QStringLiteral("select gesamt from berech where lfdnr = ?"), {neu}).toDouble(),
                 soll == QLatin1Char('-') ? -2.0 : 2.0);
        QCOMPARE(aufmengeInDb(dm, p.posA), soll == QLatin1Char('-') ? 16.0 : 20.0);
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
    }

    // Tab and Shift+Tab in the zoom window's line panel and in the record
    // editors' edit state: only visible, enabled inputs.
    void tabFolge_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("fenster");
        QTest::addColumn<bool>("rueckwaerts");
        for (const QString& e : kEngines) {
            reihe(e, "Zoom Tab") << "zoom" << false;
            reihe(e, "Zoom Shift+Tab") << "zoom" << true;
            for (const char* editor : {"Aufmassposition", "Blatt", "Raum", "Monteur", "Projektposition"}) {
                reihe(e, qPrintable(QStringLiteral("%1 Tab").arg(QLatin1String(editor)))) << editor << false;
                reihe(e, qPrintable(QStringLiteral("%1 Shift+Tab").arg(QLatin1String(editor)))) << editor << true;
            }
        }
    }
    void tabFolge() {
        TESTDB_FRESH(settings);
        QFETCH(QString, fenster);
        QFETCH(bool, rueckwaerts);
        ScriptedDialogs dialoge;
        Projekt p = aufbauen(settings);
        TDatenModul& dm = *p.dm;
        IniDaten.AnsichtBerechZeile = false;
        zeile(dm, p.posA, 1, 2.0, 3.0, QStringLiteral("z1"));
        TKopieBerechnung kopie(nullptr, &dm);
        std::unique_ptr<TBerechnungForm> f;
        std::unique_ptr<TDatensatzEditor> a;
        QWidget* w = nullptr;
        if (fenster == QLatin1String("zoom")) {
            f = std::make_unique<TBerechnungForm>(nullptr, &dm);
            f->Kopie = &kopie;
            f->show();
            QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {p.posA}));
            dm.TabBerechnung->refresh();
            f->ZoomClick();
            w = f->Zoom();
            QVERIFY(w);
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
            klicken(f->Zoom()->DBEditVorz);
        } else {
            if (fenster == QLatin1String("Aufmassposition")) a = std::make_unique<TRavezuzPosForm>(nullptr, &dm);
            else if (fenster == QLatin1String("Blatt")) a = std::make_unique<TBlattForm>(nullptr, &dm);
            else if (fenster == QLatin1String("Raum")) a = std::make_unique<TRaumForm>(nullptr, &dm);
            else if (fenster == QLatin1String("Monteur")) a = std::make_unique<TMonteurForm>(nullptr, &dm);
            else a = std::make_unique<TProjektPosForm>(nullptr, &dm);
            w = a.get();
            a->show();
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
            klicken(a->SpeedButtonBearbeiten);
            QCOMPARE(a->zustand(), TDatensatzEditor::Zustand::Bearbeiten);
        }
        const Ergebnis e = tabGehen(w, rueckwaerts);
        QVERIFY2(e.fehler.isEmpty(), qPrintable(e.fehler.join(QLatin1Char('\n'))));
        QVERIFY(!e.halte.isEmpty());
    }
};

QTEST_MAIN(TestEingabeziel)
#include "tst_eingabeziel.moc"
