// Keys, links and computed quantities are never typed, in the grids of the
// main window, the zoom window and the site capture (also its all-fields grid
// of the developer mode) and in the measurement-position editor; a row whose
// post is refused never traps the user; a measurement position whose lines
// cannot be read shows none. Headless, through real clicks and keys.
#include "baustellefixture.h"
#include "scripteddialogs.h"
#include "tastatur.h"
#include "testbildschirm.h"
#include "testdb.h"
#include "zeilenfixture.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/berechnungform.h"
#include "measurement/berechnungzeileform.h"
#include "measurement/erfassungformbaustelle.h"
#include "measurement/kopieberechnung.h"
#include "measurement/ravezuzposform.h"
#include "measurement/zeilengrid.h"
#include "platform/data/datasetmodel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace zeilenfixture;

namespace {

const QString kProjekt = QStringLiteral("4711");

// Every stored row of a table of the project as text, by running number.
QStringList gespeichert(TDatenModul& dm, const QString& tabelle) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select * from %1 where kommnr = ? order by lfdnr").arg(tabelle),
                                       {kProjekt});
    QStringList out;
    while (q.next()) {
        QStringList z;
        for (int i = 0; i < q.record().count(); ++i) z << q.value(i).toString();
        out << z.join(u'|');
    }
    return out;
}

// A click on the cell of a field in a row, as the mouse gives it.
void zelleKlicken(TDBBGrid* g, int zeile, const QString& feld) {
    const int spalte = g->dataSetModel()->columnOfField(feld);
    QVERIFY2(spalte >= 0, qPrintable(feld));
    g->scrollTo(g->model()->index(zeile, spalte));
    QApplication::setActiveWindow(g->window());
    tastatur::klicken(g->viewport(), g->visualRect(g->model()->index(zeile, spalte)).center());
}

QPushButton* knopf(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }

void projektOeffnen(TRavezuzForm& haupt) {
    knopf(haupt, "SpeedButtonSuchen")->click();
    haupt.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(kProjekt);
    knopf(haupt, "SpeedButtonProjektOpen")->click();
}

// A tab of the main window, chosen by a click on its title.
void tabKlicken(TRavezuzForm& haupt, const char* seite) {
    auto* tabs = haupt.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const int i = tabs->indexOf(haupt.findChild<QWidget*>(QLatin1String(seite)));
    QApplication::setActiveWindow(&haupt);
    tastatur::klicken(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
}

// The project of the line fixture with site-capture rows on two sheets
// (values in slot 1), a supplement and lines of position A.
struct Umgebung {
    Projekt p;
    int erfassA1 = 0, erfassA2 = 0, erfassB = 0;
    std::unique_ptr<TRavezuzForm> haupt;
    std::unique_ptr<TKopieBerechnung> kopie;
    std::unique_ptr<TBerechnungForm> editor;
    std::unique_ptr<TErfassungFormBaustelle> erfassung;
    TDatenModul& dm() { return *p.dm; }
    ~Umgebung() {
        // A failed check may leave a row that cannot be posted: dropped, so
        // that the windows can go.
        if (p.dm)
            for (data::DataSet* t : {static_cast<data::DataSet*>(p.dm->TabErfass), static_cast<data::DataSet*>(p.dm->TabBerechnung)})
                if (t->isEditing()) t->cancel();
        erfassung.reset();
        editor.reset();
        haupt.reset();
        DatenModul = nullptr;
    }
};

std::unique_ptr<Umgebung> aufbauenMitZeilen(const data::ServerSettings& s) {
    auto u = std::make_unique<Umgebung>();
    u->p = aufbauen(s);
    TDatenModul& dm = u->dm();
    DatenModul = &dm;
    const int b1 = baustellefixture::anzahl(dm, QStringLiteral("select min(lfdnr) from position where kommnr = ?"), {kProjekt});
    baustellefixture::Zeile z;
    z.kommnr = kProjekt;
    z.lfdposnr = b1;
    z.posnr = QStringLiteral("0010");
    z.blattnr = QStringLiteral("A");
    z.wert = {{1, 1.5}};
    u->erfassA1 = baustellefixture::erfass(dm, z);
    z.wert = {{1, 2.25}};
    u->erfassA2 = baustellefixture::erfass(dm, z);
    z.blattnr = QStringLiteral("B");
    u->erfassB = baustellefixture::erfass(dm, z);
    dmfixture::aufpos(dm, kProjekt, 0, u->p.blatt1, u->p.raumEG, QStringLiteral("Stk"), 3.0);
    dm.Verbindung().exec(QStringLiteral("update aufpos set posnr = 'N1' where lfdposnr = 0"));
    for (const char* t : {"a", "b"}) zeile(dm, u->p.posA, t[0] - 'a' + 1, 2.0, 3.0, QString::fromLatin1(t));
    dm.AufmengeBerechnen(u->p.posA);
    dm.TabRavezuzPos->refresh();
    return u;
}

// The main window on the project, opened by its search.
void hauptfensterOeffnen(Umgebung& u) {
    u.haupt = std::make_unique<TRavezuzForm>(&u.dm());
    u.haupt->show();
    QVERIFY(QTest::qWaitForWindowExposed(u.haupt.get()));
    projektOeffnen(*u.haupt);
    QCOMPARE(u.haupt->ansicht(), TRavezuzForm::Ansicht::Offen);
}

// The site capture, its sub-dialogs cancelled.
TErfassungFormBaustelle* erfassungOeffnen(Umgebung& u, QWidget* eltern = nullptr) {
    u.erfassung = std::make_unique<TErfassungFormBaustelle>(&u.dm(), eltern);
    u.erfassung->DialogZeigen = [](QDialog& d) {
        d.reject();
        return d.result();
    };
    return u.erfassung.get();
}

// The grid of a place, shown and active.
TDBBGrid* gridOeffnen(Umgebung& u, const QString& ort) {
    TDatenModul& dm = u.dm();
    if (ort == QLatin1String("Baust.erf.") || ort == QStringLiteral("Nachträge")) {
        hauptfensterOeffnen(u);
        const bool baustelle = ort == QLatin1String("Baust.erf.");
        tabKlicken(*u.haupt, baustelle ? "TabSheetRavezuzBaustelle" : "TabSheetNachtrag");
        return u.haupt->findChild<TDBBGrid*>(baustelle ? QStringLiteral("DBBGridBaustelle") : QStringLiteral("DBBGridNachtrag"));
    }
    if (ort == QLatin1String("Zoom")) {
        IniDaten.AnsichtBerechZeile = false;
        u.kopie = std::make_unique<TKopieBerechnung>(nullptr, &dm);
        u.editor = std::make_unique<TBerechnungForm>(nullptr, &dm);
        u.editor->Kopie = u.kopie.get();
        u.editor->show();
        if (!dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u.p.posA})) return nullptr;
        u.editor->ZoomClick();
        TBerechnungZeileForm* z = u.editor->Zoom();
        if (!z) return nullptr;
        z->Kopie = u.kopie.get();
        QApplication::setActiveWindow(z);
        if (!QTest::qWaitForWindowActive(z)) return nullptr;
        return z->DBBGridZeile;
    }
    // The site capture's grid of every field (developer mode).
    baustellefixture::projektOeffnen(dm, kProjekt);
    dm.Rel_TabPosition_TabProjekt();
    dm.Rel_TabRaum_TabProjekt();
    TErfassungFormBaustelle* w = erfassungOeffnen(u);
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return nullptr;
    return w->findChild<TDBBGrid*>(QStringLiteral("DBGrid1"));
}

QString tabelleVon(const QString& ort) {
    if (ort == QStringLiteral("Nachträge")) return QStringLiteral("aufpos");
    if (ort == QLatin1String("Zoom")) return QStringLiteral("berech");
    return QStringLiteral("erfass");
}

}  // namespace

class TestSchluesselspalten : public QObject {
    Q_OBJECT
public:
    // The main window at its designed size needs a desktop's screen.
    static void initMain() { testbildschirm::einrichten(1280, 1024); }

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    void init() { IniVorbelegen(); }

    // A key typed on a running number, a link or a computed quantity is
    // refused with the beep: no editor opens, the row stays as stored and is
    // not put into edit. Tab (or Shift+Tab) from the neighbouring column
    // passes over it. In normal and developer mode alike.
    void tippenVerweigert_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("ort");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<bool>("entwickler");
        QTest::addColumn<QString>("von");    // where Tab starts
        QTest::addColumn<bool>("zurueck");   // Shift+Tab
        QTest::addColumn<QString>("nach");   // where it lands
        struct Fall {
            const char* ort;
            const char* feld;
            const char* von;
            bool zurueck;
            const char* nach;
        };
        const Fall faelle[] = {
            {"Baust.erf.", "posnr", "datum", false, "posbez1"},
            {"Nachträge", "lfdposnr", "posnr", true, "bezeichnung2"},
            {"Nachträge", "aufmenge", "posnr", false, "bezeichnung1"},
            {"Zoom", "aufmassposnr", "anzahl", true, "lfdznr"},
            {"Zoom", "lfdnr", "anzahl", true, "lfdznr"},
            {"Zoom", "gesamt", "bemerkung", false, "lfdznr"},
            {"Zoom", "kommnr", "bemerkung", false, "lfdznr"},
            {"Erfassung", "lfdnr", "blattnr", true, "uebergeben"},
            {"Erfassung", "kommnr", "blattnr", true, "uebergeben"},
            {"Erfassung", "lfdposnr", "monteur", false, "posbez1"},
            {"Erfassung", "posnr", "monteur", false, "posbez1"},
        };
        for (const QString& engine : kEngines)
            for (const Fall& f : faelle)
                for (bool entwickler : {false, true}) {
                    // The all-fields grid shows in developer mode only.
                    if (!entwickler && QLatin1String(f.ort) == QLatin1String("Erfassung")) continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3%4").arg(engine, QString::fromUtf8(f.ort),
                                                                               QLatin1String(f.feld),
                                                                               entwickler ? QStringLiteral(" dev") : QString())))
                        << engine << QString::fromUtf8(f.ort) << QString::fromLatin1(f.feld) << entwickler
                        << QString::fromLatin1(f.von) << f.zurueck << QString::fromLatin1(f.nach);
                }
    }
    void tippenVerweigert() {
        TESTDB_FRESH(s);
        QFETCH(QString, ort);
        QFETCH(QString, feld);
        QFETCH(bool, entwickler);
        QFETCH(QString, von);
        QFETCH(bool, zurueck);
        QFETCH(QString, nach);
        auto u = aufbauenMitZeilen(s);
        IniDaten.Entwicklerversion = entwickler;
        ScriptedDialogs d;
        TDBBGrid* g = gridOeffnen(*u, ort);
        QVERIFY(g && g->isVisible());
        d.clear();  // the main window's word on the help file
        data::DataSet* ds = g->dataSet();
        QVERIFY(ds->recordCount() > 0);
        const QString tabelle = tabelleVon(ort);
        const QStringList vorher = gespeichert(u->dm(), tabelle);

        zelleKlicken(g, 0, feld);
        QCOMPARE(g->aktuellesFeld(), feld);
        tastatur::tippen(QStringLiteral("9"));
        QCOMPARE(d.beeps(), 1);
        QVERIFY(!g->indexWidget(g->currentIndex()));
        QCOMPARE(ds->state(), data::DataSetState::Browse);
        QCOMPARE(g->aktuellesFeld(), feld);

        zelleKlicken(g, 0, von);
        tastatur::taste(zurueck ? Qt::Key_Backtab : Qt::Key_Tab, zurueck ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(g->aktuellesFeld(), nach);
        QCOMPARE(gespeichert(u->dm(), tabelle), vorher);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join(u'|')));
        QCOMPARE(d.beeps(), 1);
    }

    // The measurement-position editor: Tab passes over "Aufmaß" (the lines
    // make it), a key typed there beeps and the stored quantity stays.
    void feldOhneEingabe_data() { testdb::addEngineRows(); }
    void feldOhneEingabe() {
        TESTDB_FRESH(s);
        auto u = aufbauenMitZeilen(s);
        TDatenModul& dm = u->dm();
        ScriptedDialogs d;
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {u->p.posA}));
        TRavezuzPosForm w(nullptr, &dm);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        tastatur::klicken(w.SpeedButtonBearbeiten);
        const QString menge = w.DBEdit10->text();
        QCOMPARE(menge, QStringLiteral("12,000"));
        tastatur::klicken(w.DBEdit11);
        tastatur::taste(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBMemo1));
        tastatur::taste(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBEdit11));
        tastatur::klicken(w.DBEdit10);
        tastatur::tippen(QStringLiteral("5"));
        QCOMPARE(d.beeps(), 1);
        QCOMPARE(w.DBEdit10->text(), menge);
        tastatur::klicken(w.SpeedButtonSpeichern);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join(u'|')));
        QCOMPARE(aufmengeInDb(dm, u->p.posA), 12.0);
    }

    // A capture row whose post is refused (another workstation deleted it
    // while a value was typed): the refusal is shown once, Esc drops the
    // row, and "Beenden" or the close box offer to drop it; however the
    // window is left, the main window's tab shows every sheet again and its
    // row clicks, F2 and the capture window work without another message.
    void verweigerteZeile_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        for (const QString& engine : kEngines)
            for (const char* weg : {"Esc", "Beenden: Ja", "Beenden: Nein, dann Esc", "Schließfeld: Ja"})
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QString::fromUtf8(weg)))
                    << engine << QString::fromUtf8(weg);
    }
    void verweigerteZeile() {
        TESTDB_FRESH(s);
        QFETCH(QString, weg);
        auto u = aufbauenMitZeilen(s);
        TDatenModul& dm = u->dm();
        IniDaten.Entwicklerversion = true;
        ScriptedDialogs d;
        hauptfensterOeffnen(*u);
        d.clear();  // the main window's word on the help file
        TErfassungFormBaustelle* w = erfassungOeffnen(*u, u->haupt.get());
        QVERIFY(u->haupt->fensterVerbinden(QStringLiteral("ErfassungFormBaustelle"), [w] { w->show(); }));
        u->haupt->befehl(QStringLiteral("Baustellenaufmass1"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        TDBBGrid* g = w->grid();
        QCOMPARE(g->model()->rowCount(), 2);  // sheet A

        dm.Verbindung().exec(QStringLiteral("delete from erfass where lfdnr = ?"), {u->erfassA1});
        zelleKlicken(g, 0, QStringLiteral("wert01"));
        tastatur::tippen(QStringLiteral("7"));
        tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
        const QString verweigert = QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen gelöscht.");
        QCOMPARE(d.texts().join(u'|'), verweigert);
        QCOMPARE(dm.TabErfass->state(), data::DataSetState::Edit);
        QCOMPARE(dm.TabErfass->recNo(), 0);
        QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("wert01")).asFloat(), 7.0);

        const QString frage = verweigert + QStringLiteral("\n\nDie Änderungen an dieser Zeile verwerfen und die Erfassung beenden?");
        QStringList erwartet{verweigert};
        if (weg == QLatin1String("Esc")) {
            tastatur::taste(Qt::Key_Escape);
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
            QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("wert01")).asFloat(), 1.5);
            QVERIFY(w->isVisible());
            tastatur::klicken(knopf(*w, "BtnBeenden"));
        } else if (weg == QLatin1String("Beenden: Ja")) {
            d.answer(true);
            tastatur::klicken(knopf(*w, "BtnBeenden"));
            erwartet << frage;
        } else if (weg == QStringLiteral("Schließfeld: Ja")) {
            d.answer(true);
            w->close();
            erwartet << frage;
        } else {
            d.answer(false);
            tastatur::klicken(knopf(*w, "BtnBeenden"));
            erwartet << frage;
            QCOMPARE(d.texts(), erwartet);
            QVERIFY(w->isVisible());
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Edit);
            QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("wert01")).asFloat(), 7.0);
            zelleKlicken(g, 0, QStringLiteral("matbez"));
            tastatur::taste(Qt::Key_Escape);
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
            tastatur::klicken(knopf(*w, "BtnBeenden"));
        }
        QVERIFY(!w->isVisible());
        QCOMPARE(d.texts(), erwartet);
        QCOMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
        QVERIFY(!dm.TabErfass->filtered());

        // The main window: every sheet's rows, clicks, F2 and the window again.
        tabKlicken(*u->haupt, "TabSheetRavezuzBaustelle");
        auto* baustelle = u->haupt->findChild<TDBBGrid*>(QStringLiteral("DBBGridBaustelle"));
        QCOMPARE(baustelle->model()->rowCount(), 2);  // A2 and B
        zelleKlicken(baustelle, 1, QStringLiteral("blattnr"));
        QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("lfdnr")).asInteger(), u->erfassB);
        zelleKlicken(baustelle, 0, QStringLiteral("blattnr"));
        QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("lfdnr")).asInteger(), u->erfassA2);
        u->haupt->befehl(QStringLiteral("Baustellenaufmass1"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(g->model()->rowCount(), 1);  // sheet A's row that is left
        tastatur::klicken(knopf(*w, "BtnBeenden"));
        QVERIFY(!w->isVisible());
        QApplication::setActiveWindow(u->haupt.get());
        QTest::keyClick(u->haupt.get(), Qt::Key_F2);
        QCOMPARE(u->haupt->ansicht(), TRavezuzForm::Ansicht::Suche);
        QCOMPARE(d.texts(), erwartet);
        QCOMPARE(gespeichert(dm, QStringLiteral("erfass")).size(), 2);
        QCOMPARE(baustellefixture::anzahl(dm, QStringLiteral("select count(*) from erfass where wert01 = 7")), 0);
    }

    // A measurement position whose running number passes 32 bits (written
    // from elsewhere; the local engine stores such a number) cannot be linked
    // to its lines: the line editor shows the message once and no lines, never
    // the lines of the position before; back on another position its lines
    // show and take a change that stays theirs.
    void positionOhneZeilen_data() {
        testdb::addEngineColumn();
        // (PostgreSQL's integer column holds no such number.)
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void positionOhneZeilen() {
        TESTDB_FRESH(s);
        auto u = aufbauenMitZeilen(s);
        TDatenModul& dm = u->dm();
        const int b1 = baustellefixture::anzahl(dm, QStringLiteral("select min(lfdnr) from position where kommnr = ?"), {kProjekt});
        dm.Verbindung().exec(QStringLiteral("insert into aufpos (lfdnr, lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, "
                                            "titelnr, posnr, bezeichnung1, einheit, aufmenge) values "
                                            "(6000000000, ?, ?, ?, ?, '1', '01', '0010', 'Übertrag', 'm', 0)"),
                             {b1, u->p.blatt1, u->p.raumEG, kProjekt});
        const QStringList zeilenA = zeilen(dm, u->p.posA);
        const double mengeA = aufmengeInDb(dm, u->p.posA);
        ScriptedDialogs d;
        IniDaten.AnsichtBerechZeile = false;
        TKopieBerechnung kopie(nullptr, &dm);
        TBerechnungForm editor(nullptr, &dm);
        editor.Kopie = &kopie;
        editor.show();
        QApplication::setActiveWindow(&editor);
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        data::DataSet& pos = *dm.TabRavezuzPos;
        const auto zeileVon = [&pos](qlonglong lfdnr) {
            const int f = pos.fieldByName(QStringLiteral("lfdnr")).index();
            for (int r = 0; r < pos.recordCount(); ++r)
                if (pos.valueAt(r, f).toLongLong() == lfdnr) return r;
            return -1;
        };
        const auto positionKlicken = [&](qlonglong lfdnr) {
            const QModelIndex i = editor.DBCtrlGrid1->model()->index(zeileVon(lfdnr), 0);
            editor.DBCtrlGrid1->scrollTo(i);
            tastatur::klicken(editor.DBCtrlGrid1->viewport(), editor.DBCtrlGrid1->visualRect(i).center());
        };
        positionKlicken(u->p.posA);
        QCOMPARE(gezeigt(dm), zeilenA);
        QVERIFY(d.texts().isEmpty());

        positionKlicken(6000000000LL);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("'6000000000' ist kein gültiger Integerwert.")});
        QCOMPARE(pos.fieldByName(QStringLiteral("lfdnr")).value().toLongLong(), 6000000000LL);
        QCOMPARE(dm.TabBerechnung->recordCount(), 0);
        QCOMPARE(editor.DBBGrid1->model()->rowCount(), 0);

        positionKlicken(u->p.posA);
        QCOMPARE(gezeigt(dm), zeilenA);
        TZeilenGrid* g = editor.DBBGrid1;
        zelleKlicken(g, 0, QStringLiteral("anzahl"));
        tastatur::tippen(QStringLiteral("4"));
        tastatur::taste(Qt::Key_Return);
        QCOMPARE(d.texts().size(), 1);
        QCOMPARE(zeilen(dm, u->p.posA), zeilenA);
        QCOMPARE(baustellefixture::anzahl(dm, QStringLiteral("select count(*) from berech where aufmassposnr = ? and anzahl = 4"),
                                          {u->p.posA}),
                 1);
        QCOMPARE(aufmengeInDb(dm, u->p.posA), mengeA + 6.0);
        QCOMPARE(baustellefixture::anzahl(dm, QStringLiteral("select count(*) from berech where aufmassposnr = 6000000000")), 0);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestSchluesselspalten)
#include "tst_schluesselspalten.moc"
