// The site-capture windows headless on both engines: the capture window and
// its keys, the sheet dialog and overview, the room-slot dialog and room
// picker, the position picker, the supplement dialog and the transfer window,
// and one sheet captured and transferred end to end.
#include "baustellefixture.h"
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "tastatur.h"
#include "testdb.h"
#include "zeilenbild.h"
#include "zeilenfixture.h"

#include "core/datenmodul.h"
#include "core/erfassregeln.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "measurement/blattformbaustelle.h"
#include "measurement/copyformbaustelle.h"
#include "measurement/erfassungformbaustelle.h"
#include "measurement/formraumauswahl.h"
#include "measurement/nachtragformbaustelle.h"
#include "measurement/positionformbaustelle.h"
#include "measurement/raumformbaustelle.h"
#include "measurement/treeformbaustelle.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/wallclock.h"
#include "platform/text/numberformat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace baustellefixture;

namespace {

const QDate kHeute = QDate::currentDate();

template <class T>
T* kind(QWidget& w, const char* name) {
    T* t = w.findChild<T*>(QLatin1String(name));
    if (!t) qFatal("control %s missing", name);
    return t;
}

// A key as the user presses it: into the active window (function keys are window shortcuts).
void taste(QWidget* w, Qt::Key key) {
    QApplication::setActiveWindow(w->window());
    QTest::keyClick(w, key);
}

void klick(QWidget& w, const char* name) { kind<QPushButton>(w, name)->click(); }

// The position node of a tree whose text is posnr.
QTreeWidgetItem* knoten(QTreeWidget* baum, const QString& text) {
    for (QTreeWidgetItemIterator it(baum); *it; ++it)
        if ((*it)->text(0) == text) return *it;
    return nullptr;
}

struct Umgebung {
    QTemporaryDir ini;
    std::unique_ptr<TDatenModul> dm;
    std::unique_ptr<TErfassungFormBaustelle> w;
    int p10 = 0, p20 = 0, p30 = 0;
    // Scripts of the sub-dialogs by objectName; a dialog without one is cancelled.
    QHash<QString, std::function<void(QDialog&)>> skript;
    QStringList gezeigt;
};

std::unique_ptr<Umgebung> aufbauen(const data::ServerSettings& s) {
    auto u = std::make_unique<Umgebung>();
    qputenv("XDG_CONFIG_HOME", u->ini.path().toLocal8Bit());
    u->dm = dmfixture::erzeugen(s);
    TDatenModul& dm = *u->dm;
    dmfixture::projekt(dm, QStringLiteral("100"));
    dmfixture::projekt(dm, QStringLiteral("200"));
    dm.Verbindung().exec(QStringLiteral("insert into los (kommnr, losnr, losbez1) values ('100', '1', 'Rohbau')"));
    dm.Verbindung().exec(QStringLiteral("insert into los (kommnr, losnr, losbez1) values ('100', '2', 'Ausbau')"));
    dm.Verbindung().exec(QStringLiteral("insert into titel (kommnr, losnr, titelnr, titelbez1) values ('100', '1', '01', 'Erdarbeiten')"));
    dm.Verbindung().exec(QStringLiteral("insert into titel (kommnr, losnr, titelnr, titelbez1) values ('100', '2', '01', 'Putz')"));
    u->p10 = position(dm, QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("10"));
    u->p20 = position(dm, QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("01"), QStringLiteral("20"),
                      QStringLiteral("m²"));
    u->p30 = position(dm, QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("01"), QStringLiteral("30"));
    dmfixture::raum(dm, QStringLiteral("100"), QStringLiteral("K1"));
    dmfixture::raum(dm, QStringLiteral("100"), QStringLiteral("K2"));
    return u;
}

void fensterOeffnen(Umgebung& u) {
    projektOeffnen(*u.dm, QStringLiteral("100"));
    u.dm->Rel_TabPosition_TabProjekt();
    u.dm->Rel_TabRaum_TabProjekt();
    u.w = std::make_unique<TErfassungFormBaustelle>(u.dm.get());
    u.w->DialogZeigen = [&u](QDialog& d) {
        u.gezeigt << d.objectName();
        d.show();
        if (auto f = u.skript.value(d.objectName())) f(d);
        if (d.isVisible()) d.reject();
        return d.result();
    };
    u.w->show();
    QCoreApplication::processEvents();
}

Zeile zeile(const QString& blatt, int lfdposnr, const QString& posnr) {
    Zeile z;
    z.blattnr = blatt;
    z.lfdposnr = lfdposnr;
    z.posnr = posnr;
    return z;
}

// The window opened on sheet A with one stored row of position 10 (values
// and rooms by slot); `nr` takes its running number.
std::unique_ptr<Umgebung> mitEinerZeile(const data::ServerSettings& s, int* nr, const QMap<int, double>& wert = {},
                                        const QMap<int, QVariant>& raum = {}) {
    auto u = aufbauen(s);
    Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
    a.raum = raum;
    a.wert = wert;
    *nr = erfass(*u->dm, a);
    fensterOeffnen(*u);
    return u;
}

// The window of mitEinerZeile with its grid, the dialogs scripted from then on.
struct EineZeile {
    explicit EineZeile(const data::ServerSettings& s, const QMap<int, double>& wert = {})
        : u(mitEinerZeile(s, &nr, wert)), dm(*u->dm), g(u->w->grid()) {}
    int nr = 0;
    std::unique_ptr<Umgebung> u;
    TDatenModul& dm;
    ScriptedDialogs d;
    TDBBGrid* g;
};

// A click on a cell of the capture grid, as the mouse gives it.
void zelleKlicken(TDBBGrid* g, int zeile, const QString& feld) {
    const int spalte = g->dataSetModel()->columnOfField(feld);
    QApplication::setActiveWindow(g->window());
    tastatur::klicken(g->viewport(), g->visualRect(g->model()->index(zeile, spalte)).center());
}

// The stored rows of the project as "lfdnr|posnr|field:value...", by running number.
QStringList erfassZeilen(TDatenModul& dm, const QStringList& felder) {
    QSqlQuery q = dm.Verbindung().exec(
        QStringLiteral("select lfdnr, posnr, %1 from erfass where kommnr = '100' order by lfdnr").arg(felder.join(u',')));
    QStringList out;
    while (q.next()) {
        QString z = q.value(0).toString() + u'|' + q.value(1).toString();
        for (int i = 0; i < felder.size(); ++i) {
            const QVariant v = q.value(i + 2);
            z += u'|' + felder.at(i) + u':' +
                 (v.isNull() ? QString() : felder.at(i).startsWith(u"wert") ? QString::number(v.toDouble()) : v.toString());
        }
        out << z;
    }
    return out;
}

// The capture window or one of its dialogs made active, as a click on it makes it.
void aktivieren(QWidget* w) {
    w->activateWindow();  // the system's focus window as well: keys with umlauts go there
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w) ||
        !QTest::qWaitFor([w] { return QGuiApplication::focusWindow() == w->window()->windowHandle(); }))
        qWarning("%s not active", qPrintable(w->objectName()));
}

// The position picker: a click on the node of posnr in the tree it shows, then on "OK".
void positionKlicken(QDialog& dlg, const QString& posnr) {
    aktivieren(&dlg);
    QTreeWidget* t = static_cast<TPositionFormBaustelle&>(dlg).aktuellerBaum();
    QTreeWidgetItem* item = knoten(t, posnr);
    if (!item) qFatal("position %s not in the picker", qPrintable(posnr));
    t->scrollToItem(item);
    tastatur::klicken(t->viewport(), t->visualItemRect(item).center());
    tastatur::klicken(kind<QPushButton>(dlg, "OKBtn"));
}

// Screenshots of the windows for a look at them, when a folder is named.
void bild(QWidget& w, const QString& name) {
    const QString ordner = qEnvironmentVariable("AUFMASS_BILDER");
    if (!ordner.isEmpty()) w.grab().save(ordner + u'/' + name + QStringLiteral(".png"));
}

int zeilenVon(TDatenModul& dm, const QString& blatt) {
    return anzahl(dm, QStringLiteral("select count(*) from erfass where kommnr = '100' and blattnr = ?"), {blatt});
}

}  // namespace

class TestErfassungFenster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { IniVorbelegen(); }

    // A project without rows: the sheet dialog first, then a new row and its
    // position picker; the position chosen under Los 2 lands in the row. A
    // cancelled sheet dialog still starts the row, with an empty sheet number.
    void leeresProjekt_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("blattOk");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": sheet 7"))) << engine << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": sheet dialog cancelled"))) << engine << false;
        }
    }
    void leeresProjekt() {
        TESTDB_FRESH(s);
        QFETCH(bool, blattOk);
        auto u = aufbauen(s);
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& d) {
            if (!blattOk) return;
            kind<QLineEdit>(d, "EditBlattNr")->setText(QStringLiteral("7"));
            kind<QLineEdit>(d, "EditMonteur")->setText(QStringLiteral("Maier"));
            klick(d, "OKBtn");
        };
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& d) {
            auto& p = static_cast<TPositionFormBaustelle&>(d);
            QTreeWidget* baum = p.aktuellerBaum();
            QCOMPARE(baum->objectName(), QStringLiteral("DCInfoGridlos"));
            baum->setCurrentItem(knoten(baum, QStringLiteral("20")));
            klick(d, "OKBtn");
        };
        fensterOeffnen(*u);
        QCOMPARE(u->gezeigt, (QStringList{QStringLiteral("BlattFormBaustelle"), QStringLiteral("PositionFormBaustelle")}));
        QSqlQuery q = u->dm->Verbindung().exec(QStringLiteral("select blattnr, monteur, lfdposnr, posnr, einheit, bearbeitet from erfass"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), blattOk ? QStringLiteral("7") : QString());
        QVERIFY(!q.value(0).isNull());  // an empty number is stored as ""
        QCOMPARE(q.value(2).toInt(), u->p20);
        QCOMPARE(q.value(3).toString(), QStringLiteral("20"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("m²"));
        QCOMPARE(q.value(5).toDateTime().date(), kHeute);
        QCOMPARE(kind<QLabel>(*u->w, "LblPosnr")->text(), QStringLiteral("20"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattNr")->text(), blattOk ? QStringLiteral("7") : QString());
    }

    // A project with rows shows the first sheet with its room numbers as the
    // value-column titles; "Raum:" shows the room of the focused value column
    // and nothing elsewhere.
    void ersteBlattMitRaeumen_data() { testdb::addEngineRows(); }
    void ersteBlattMitRaeumen() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
        a.raum = {{1, QStringLiteral("EG")}, {3, QStringLiteral("OG")}};
        erfass(*u->dm, a);
        erfass(*u->dm, a);
        erfass(*u->dm, zeile(QStringLiteral("B"), u->p10, QStringLiteral("10")));
        Zeile fremd = a;
        fremd.kommnr = QStringLiteral("200");
        erfass(*u->dm, fremd);
        fensterOeffnen(*u);
        QVERIFY(u->gezeigt.isEmpty());
        QCOMPARE(u->dm->TabErfass->recordCount(), 2);
        TDBBGrid* g = u->w->grid();
        QCOMPARE(g->spaltenTitel(QStringLiteral("wert01")), QStringLiteral("EG"));
        QCOMPARE(g->spaltenTitel(QStringLiteral("wert02")).trimmed(), QString());
        QCOMPARE(g->spaltenTitel(QStringLiteral("wert03")), QStringLiteral("OG"));
        QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString().trimmed(), QStringLiteral("Bezeichnung"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattNr")->text(), QStringLiteral("A"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattMonteur")->text(), QStringLiteral("Huber"));
        g->setCurrentIndex(g->model()->index(0, 5));  // wert03
        QCOMPARE(kind<QLabel>(*u->w, "DBText6")->text(), QStringLiteral("OG"));
        QCOMPARE(kind<QLabel>(*u->w, "DBText7")->text(), QStringLiteral("Raum OG"));
        g->setCurrentIndex(g->model()->index(0, 1));  // posbez1
        QCOMPARE(kind<QLabel>(*u->w, "DBText6")->text(), QString());
        QVERIFY(!kind<TDBBGrid>(*u->w, "DBGrid1")->isVisibleTo(u->w.get()));

        // "Pos.-Nr." is read-only: no editor opens and a typed "Nachtrag" is
        // refused; "Bezeichnung" is edited as before.
        const QModelIndex posnr = g->model()->index(0, 0);
        QVERIFY(!(g->model()->flags(posnr) & Qt::ItemIsEditable));
        QVERIFY(g->model()->flags(g->model()->index(0, 1)) & Qt::ItemIsEditable);
        g->setCurrentIndex(posnr);
        QTest::keyClick(g, Qt::Key_F2);
        QTest::keyClick(g, Qt::Key_N);
        QVERIFY(!g->viewport()->findChild<QLineEdit*>());
        QVERIFY(!g->model()->setData(posnr, QStringLiteral("Nachtrag")));
        g->setCurrentIndex(g->model()->index(0, 1));
        QTest::keyClick(g, Qt::Key_F2);
        QVERIFY(g->viewport()->findChild<QLineEdit*>());
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where kommnr = '100' and posnr = '10' and lfdposnr = ?"), {u->p10}), 3);
    }

    // F10 with no, one or several sheets; F10 always reads the sheets anew.
    void uebersichtTaste_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("blaetter");
        QTest::addColumn<QString>("meldung");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": none"))) << engine << 0 << QStringLiteral("Kein Ravezuzblatt vorhanden");
            QTest::newRow(qPrintable(engine + QStringLiteral(": one"))) << engine << 1 << QStringLiteral("Kein weiteres Ravezuzblatt vorhanden");
            QTest::newRow(qPrintable(engine + QStringLiteral(": two, one made since"))) << engine << 2 << QString();
        }
    }
    void uebersichtTaste() {
        TESTDB_FRESH(s);
        QFETCH(int, blaetter);
        QFETCH(QString, meldung);
        auto u = aufbauen(s);
        if (blaetter > 0) erfass(*u->dm, zeile(QStringLiteral("A"), u->p10, QStringLiteral("10")));
        fensterOeffnen(*u);
        if (blaetter == 2) erfass(*u->dm, zeile(QStringLiteral("B"), u->p10, QStringLiteral("10")));
        u->gezeigt.clear();
        ScriptedDialogs d;
        taste(u->w.get(), Qt::Key_F10);
        QCOMPARE(d.texts(), meldung.isEmpty() ? QStringList() : QStringList{meldung});
        QCOMPARE(u->gezeigt, blaetter == 2 ? QStringList{QStringLiteral("TreeFormBaustelle")} : QStringList());
        QVERIFY(!u->dm->QErfass->isActive());
    }

    // F8 turns the row into a supplement: position gone, values and remark kept.
    void nachtragTaste_data() { testdb::addEngineRows(); }
    void nachtragTaste() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
        a.matbez = QStringLiteral("Sockel");
        a.wert = {{2, 4.5}};
        erfass(*u->dm, a);
        fensterOeffnen(*u);
        taste(u->w.get(), Qt::Key_F8);
        QSqlQuery q = u->dm->Verbindung().exec(
            QStringLiteral("select lfdposnr, posnr, posbez1, einheit, wert02, matbez, bearbeitet from erfass"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Nachtrag"));
        QCOMPARE(q.value(2).toString(), QString());
        QCOMPARE(q.value(3).toString(), QString());
        QCOMPARE(q.value(4).toDouble(), 4.5);
        QCOMPARE(q.value(5).toString(), QStringLiteral("Sockel"));
        QCOMPARE(q.value(6).toDateTime().date(), kHeute);
        QCOMPARE(kind<QLabel>(*u->w, "LblPosnr")->text(), QStringLiteral("Nachtrag"));
    }

    // Leaving by the close box or by Esc + Ja cleans up like "Beenden": the
    // rows are unfiltered and the sheet list closed; Esc + Nein changes nothing.
    void verlassen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const char* weg : {"close box", "Esc yes", "Esc no", "Beenden"})
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(weg))) << engine << QString::fromLatin1(weg);
    }
    void verlassen() {
        TESTDB_FRESH(s);
        QFETCH(QString, weg);
        auto u = aufbauen(s);
        erfass(*u->dm, zeile(QStringLiteral("A"), u->p10, QStringLiteral("10")));
        erfass(*u->dm, zeile(QStringLiteral("B"), u->p10, QStringLiteral("10")));
        fensterOeffnen(*u);
        QCOMPARE(u->dm->TabErfass->recordCount(), 1);
        ScriptedDialogs d;
        if (weg == QLatin1String("close box")) {
            u->w->close();
        } else if (weg == QLatin1String("Beenden")) {
            klick(*u->w, "BtnBeenden");
        } else {
            d.answer(weg == QLatin1String("Esc yes"));
            taste(u->w.get(), Qt::Key_Escape);
            QCOMPARE(d.texts(), QStringList{QStringLiteral("Programm wirklich beenden?")});
        }
        const bool bleibt = weg == QLatin1String("Esc no");
        QCOMPARE(u->w->isVisible(), bleibt);
        QCOMPARE(u->w->Aktiv(), bleibt);
        QCOMPARE(u->dm->TabErfass->recordCount(), bleibt ? 1 : 2);
        QCOMPARE(u->dm->QErfass->isActive(), bleibt);
    }

    // F5 with the position copy: the chosen rows go into the new sheet with
    // its header, without values, unmarked, dated today; twice in a row works;
    // a copy beyond 16 rows copies nothing.
    void blattNeuMitKopie_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("vorhanden");  // rows already stored under the new number
        QTest::addColumn<bool>("kopiert");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": new number"))) << engine << 0 << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": 13 + 3 fit"))) << engine << 13 << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": 14 + 3 too many"))) << engine << 14 << false;
        }
    }
    void blattNeuMitKopie() {
        TESTDB_FRESH(s);
        QFETCH(int, vorhanden);
        QFETCH(bool, kopiert);
        auto u = aufbauen(s);
        for (int i = 0; i < 4; ++i) {
            Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("1%1").arg(i));
            a.matbez = QStringLiteral("M%1").arg(i);
            a.raum = {{2, QStringLiteral("K%1").arg(i)}};
            a.wert = {{2, 1.0 + i}};
            a.uebergeben = true;
            erfass(*u->dm, a);
        }
        for (int i = 0; i < vorhanden; ++i) erfass(*u->dm, zeile(QStringLiteral("N"), u->p10, QStringLiteral("99")));
        fensterOeffnen(*u);
        ScriptedDialogs d;
        auto f5 = [&](const QList<int>& auswahl) {
            u->skript[QStringLiteral("BlattFormBaustelle")] = [&, auswahl](QDialog& dlg) {
                kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("N"));
                kind<QLineEdit>(dlg, "EditBlattBez1")->setText(QStringLiteral("Neu"));
                kind<QCheckBox>(dlg, "cbPositionKopie")->setChecked(true);
                QVERIFY(kind<QCheckBox>(dlg, "cbAllePositionen")->isVisible());
                auto* g = kind<TDBBGrid>(dlg, "DBBGrid1");
                QCOMPARE(g->model()->rowCount(), 4);
                for (int r : auswahl) g->selectionModel()->select(g->model()->index(r, 0),
                                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
                QCOMPARE(kind<QStatusBar>(dlg, "StatusBar1")->findChild<QLabel*>()->text(),
                         QStringLiteral("%1 Positionen ausgewählt.").arg(auswahl.size()));
                klick(dlg, "OKBtn");
            };
            taste(u->w.get(), Qt::Key_F5);
        };
        f5({0, 2, 3});
        if (!kopiert) {
            QCOMPARE(d.texts(), QStringList{TErfassRegeln::kBlattVoll});
            QCOMPARE(zeilenVon(*u->dm, QStringLiteral("N")), vorhanden);
            return;
        }
        QVERIFY(d.texts().isEmpty());
        QCOMPARE(zeilenVon(*u->dm, QStringLiteral("N")), vorhanden + 3);
        QSqlQuery q = u->dm->Verbindung().exec(QStringLiteral(
            "select posnr, matbez, raum02, wert02, uebergeben, bearbeitet, blattbez1 from erfass where blattnr = 'N' and posnr <> '99' order by lfdnr"));
        QStringList posnr;
        while (q.next()) {
            posnr << q.value(0).toString();
            QCOMPARE(q.value(1).toString(), QStringLiteral("M") + q.value(0).toString().right(1));
            QCOMPARE(q.value(2).toString(), QStringLiteral("K") + q.value(0).toString().right(1));
            QVERIFY(q.value(3).isNull());
            QVERIFY(!q.value(4).toBool());
            QCOMPARE(q.value(5).toDateTime().date(), kHeute);
            QCOMPARE(q.value(6).toString(), QStringLiteral("Neu"));
        }
        QCOMPARE(posnr, (QStringList{QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("13")}));
        QCOMPARE(u->dm->TabErfass->recordCount(), vorhanden + 3);  // the grid shows the new sheet
        QCOMPARE(IniDaten.LetzteBlattNr, QStringLiteral("N"));
        if (vorhanden == 0) {
            // Only this key reached the file: an unsaved change of the record did not.
            IniDaten.FirmaName = QStringLiteral("ungespeichert");
            u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
                QCOMPARE(kind<QLabel>(dlg, "lbLetzteBlattnr")->text(), QStringLiteral("N"));
                klick(dlg, "CancelBtn");
            };
            taste(u->w.get(), Qt::Key_F4);
            IniDaten.LetzteBlattNr.clear();
            IniLesen();
            QCOMPARE(IniDaten.LetzteBlattNr, QStringLiteral("N"));
            QVERIFY(IniDaten.FirmaName != QStringLiteral("ungespeichert"));
        }
        if (vorhanden == 0) {
            // A second copy (rows of sheet N now) into another new sheet.
            u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
                kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("P"));
                kind<QCheckBox>(dlg, "cbPositionKopie")->setChecked(true);  // the setting unchecked it
                kind<QCheckBox>(dlg, "cbAllePositionen")->setChecked(true);
                klick(dlg, "OKBtn");
            };
            taste(u->w.get(), Qt::Key_F5);
            QCOMPARE(zeilenVon(*u->dm, QStringLiteral("P")), 3);
        }
    }

    // F4 renames and re-dates the whole sheet (a long number cut to 15), a
    // rename onto another sheet's number is refused; Abbrechen after F5 goes
    // back to the sheet before; "Blatt ändern" keeps the other sheets.
    void blattAendern_data() { testdb::addEngineRows(); }
    void blattAendern() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        for (int i = 0; i < 3; ++i) erfass(*u->dm, zeile(QStringLiteral("A"), u->p10, QStringLiteral("10")));
        erfass(*u->dm, zeile(QStringLiteral("B"), u->p10, QStringLiteral("10")));
        fensterOeffnen(*u);
        ScriptedDialogs d;
        QString nummer = QStringLiteral("B");
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            QCOMPARE(kind<QLineEdit>(dlg, "EditBlattNr")->text(), QStringLiteral("A"));
            QCOMPARE(kind<QDateEdit>(dlg, "EditDatum")->date(), kHeute);
            kind<QLineEdit>(dlg, "EditBlattNr")->setText(nummer);
            klick(dlg, "OKBtn");
            if (dlg.isVisible()) klick(dlg, "CancelBtn");
        };
        taste(u->w.get(), Qt::Key_F4);
        QCOMPARE(d.texts(), QStringList{TBlattFormBaustelle::kNummerVergeben.arg(QStringLiteral("B"))});
        QCOMPARE(zeilenVon(*u->dm, QStringLiteral("A")), 3);
        d.clear();
        nummer = QStringLiteral("A-1234567890123456");
        taste(u->w.get(), Qt::Key_F4);
        QVERIFY(d.texts().isEmpty());
        QCOMPARE(zeilenVon(*u->dm, QStringLiteral("A-1234567890123")), 3);
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where blattnr = 'A-1234567890123' and datum = ?"),
                        {QDateTime(kHeute, QTime(0, 0))}),
                 3);
        QCOMPARE(u->w->Zustand_.AktBlattnr, QStringLiteral("A-1234567890123"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattNr")->text(), QStringLiteral("A-1234567890123"));

        // F5, then Abbrechen: back on the sheet before.
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            QCOMPARE(u->dm->TabErfass->recordCount(), 0);  // the grid is empty meanwhile
            kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("Z"));
            klick(dlg, "CancelBtn");
        };
        taste(u->w.get(), Qt::Key_F5);
        QCOMPARE(u->w->Zustand_.AktBlattnr, QStringLiteral("A-1234567890123"));
        QCOMPARE(u->dm->TabErfass->recordCount(), 3);
    }

    // F4 on a day whose midnight the workstation's zone skips (the clock
    // fixed to that day): the sheet dialog's date shows the day, takes it
    // typed, and the sheet's rows are dated that day.
    void blattDatumOhneMitternacht_data() { testdb::addSkippedWallClockRows(); }
    void blattDatumOhneMitternacht() {
        TESTDB_FRESH(s);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, when);
        auto u = aufbauen(s);
        for (int i = 0; i < 3; ++i) erfass(*u->dm, zeile(QStringLiteral("A"), u->p10, QStringLiteral("10")));
        testdb::Zeitzone zeitzone(zone, when);
        QVERIFY2(zeitzone.ok(), "Die Zeitzone des Prozesses wurde nicht übernommen.");
        zeitzone.clockAt(when.date(), QTime(8, 0));
        fensterOeffnen(*u);
        ScriptedDialogs d;
        const QString tag = when.toString(QStringLiteral("dd.MM.yyyy"));
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            auto* datum = kind<QDateEdit>(dlg, "EditDatum");
            QCOMPARE(datum->date(), when.date());
            QCOMPARE(datum->text(), tag);
            if (qEnvironmentVariableIsSet("AUFMASS_SCREENSHOTS"))
                dlg.grab().save(QStringLiteral("/tmp/blattform_%1.png").arg(QString::fromLatin1(zone).replace(u'/', u'_')));
            // Typed over another date, section by section (year, month, day).
            datum->setDate(QDate(2020, 1, 2));
            datum->setFocus();
            for (const auto& [von, laenge] : {std::pair(6, 4), std::pair(3, 2), std::pair(0, 2)}) {
                QTest::keyClick(datum, Qt::Key_Home);
                for (int i = 0; i < von; ++i) QTest::keyClick(datum, Qt::Key_Right);
                for (int i = 0; i < laenge; ++i) QTest::keyClick(datum, Qt::Key_Right, Qt::ShiftModifier);
                QTest::keyClicks(datum, tag.mid(von, laenge));
            }
            QCOMPARE(datum->text(), tag);
            QCOMPARE(datum->date(), when.date());
            klick(dlg, "OKBtn");
        };
        taste(u->w.get(), Qt::Key_F4);
        QVERIFY(d.texts().isEmpty());
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where blattnr = 'A' and datum = ? and bearbeitet = ?"),
                        {data::wallClock(when.date()), data::wallClock(when.date())}),
                 3);
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where CAST(datum AS varchar(40)) = ?"),
                        {when.date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}),
                 3);
    }

    // F5 with both boxes unchecked and number 7: an empty sheet; the next row
    // takes the new header and the slots the state had. Unchecking the room
    // box empties the titles even when the dialog is cancelled.
    void blattNeuLeer_data() { testdb::addEngineRows(); }
    void blattNeuLeer() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
        a.raum = {{1, QStringLiteral("EG")}};
        erfass(*u->dm, a);
        fensterOeffnen(*u);
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("7"));
            klick(dlg, "OKBtn");
        };
        taste(u->w.get(), Qt::Key_F5);
        QCOMPARE(u->dm->TabErfass->recordCount(), 0);
        taste(u->w->grid(), Qt::Key_Insert);
        QCOMPARE(u->dm->TabErfass->state(), data::DataSetState::Insert);
        QCOMPARE(u->dm->TabErfass->fieldByName(QStringLiteral("blattnr")).asString(), QStringLiteral("7"));
        QCOMPARE(u->dm->TabErfass->fieldByName(QStringLiteral("raum01")).asString(), QStringLiteral("EG"));
        u->dm->TabErfass->cancel();

        IniDaten.RaumKopie = true;
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            kind<QCheckBox>(dlg, "cbRaumKopie")->setChecked(false);
            klick(dlg, "CancelBtn");
        };
        taste(u->w.get(), Qt::Key_F5);
        QCOMPARE(u->w->grid()->spaltenTitel(QStringLiteral("wert01")).trimmed(), QString());
    }

    // A value typed into a value column with more decimals than the column
    // shows: the cell shows it rounded and ERFASS holds exactly that.
    void wertWieGezeigt_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("gezeigt");
        QTest::addColumn<double>("gespeichert");
        for (const QString& e : zeilenfixture::kEngines) {
            zeilenfixture::reihe(e, "four decimals") << "1,2345" << "1,235" << 1.235;
            zeilenfixture::reihe(e, "negative half") << "-2,0005" << "-2,001" << -2.001;
            zeilenfixture::reihe(e, "carry at the edge") << "999999999,9995" << "1.000.000.000,000" << 1e9;
            zeilenfixture::reihe(e, "to zero") << "-0,0004" << "0,000" << 0.0;
        }
    }
    void wertWieGezeigt() {
        TESTDB_FRESH(s);
        QFETCH(QString, eingabe);
        QFETCH(QString, gezeigt);
        QFETCH(double, gespeichert);
        int lfdnr = 0;
        auto u = mitEinerZeile(s, &lfdnr, {}, {{1, QStringLiteral("EG")}});
        QApplication::setActiveWindow(u->w.get());
        QVERIFY(QTest::qWaitForWindowActive(u->w.get()));
        TDBBGrid* grid = u->w->grid();
        const QModelIndex zelle = grid->model()->index(0, 3);  // wert01, under "EG"
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("EG"));
        tastatur::klicken(grid->viewport(), grid->visualRect(zelle).center());
        tastatur::tippen(eingabe);
        tastatur::taste(Qt::Key_Return);
        QCOMPARE(zelle.data().toString(), gezeigt);
        tastatur::klicken(kind<QPushButton>(*u->w, "BtnBeenden"));
        QSqlQuery q = u->dm->Verbindung().exec(QStringLiteral("select wert01 from erfass where lfdnr = ?"), {lfdnr});
        QVERIFY(q.next());
        // Exactly, not within QCOMPARE's tolerance for doubles.
        QVERIFY2(q.value(0).toDouble() == gespeichert, qPrintable(q.value(0).toString()));
        QCOMPARE(text::formatFloat(text::kMaskMenge, q.value(0).toDouble()), gezeigt);
    }

    // A stored value is edited as the text the cell shows, with every
    // decimal: opening its editor and leaving it changes nothing, and what is
    // typed over it is read with the decimal comma.
    void gespeicherterWertBearbeitet_data() {
        testdb::addEngineColumn();
        QTest::addColumn<double>("vorher");
        QTest::addColumn<QString>("eingabe");  // empty: only Enter
        QTest::addColumn<double>("gespeichert");
        for (const QString& e : zeilenfixture::kEngines) {
            zeilenfixture::reihe(e, "three decimals kept") << 1.234 << QString() << 1.234;
            zeilenfixture::reihe(e, "large kept") << 987654321.125 << QString() << 987654321.125;
            zeilenfixture::reihe(e, "negative kept") << -0.005 << QString() << -0.005;
            zeilenfixture::reihe(e, "typed over") << 1.234 << QStringLiteral("2,5") << 2.5;
            zeilenfixture::reihe(e, "large typed over") << 7.0 << QStringLiteral("-987654321,125") << -987654321.125;
        }
    }
    void gespeicherterWertBearbeitet() {
        TESTDB_FRESH(s);
        QFETCH(double, vorher);
        QFETCH(QString, eingabe);
        QFETCH(double, gespeichert);
        int lfdnr = 0;
        auto u = mitEinerZeile(s, &lfdnr, {{1, vorher}}, {{1, QStringLiteral("EG")}});
        QApplication::setActiveWindow(u->w.get());
        QVERIFY(QTest::qWaitForWindowActive(u->w.get()));
        TDBBGrid* grid = u->w->grid();
        const QModelIndex zelle = grid->model()->index(0, 3);  // wert01, under "EG"
        const QString gezeigt = zelle.data().toString();
        tastatur::klicken(grid->viewport(), grid->visualRect(zelle).center());
        tastatur::taste(Qt::Key_F2);
        // The editor holds the text the cell shows, without grouping.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString(gezeigt).remove(QLatin1Char('.')));
        if (!eingabe.isEmpty()) {
            tastatur::taste(Qt::Key_A, Qt::ControlModifier);
            tastatur::tippen(eingabe);
        }
        tastatur::taste(Qt::Key_Return);
        if (eingabe.isEmpty()) QCOMPARE(zelle.data().toString(), gezeigt);
        tastatur::klicken(kind<QPushButton>(*u->w, "BtnBeenden"));
        QSqlQuery q = u->dm->Verbindung().exec(QStringLiteral("select wert01 from erfass where lfdnr = ?"), {lfdnr});
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toDouble() == gespeichert, qPrintable(q.value(0).toString()));
    }

    // "Projekt:" in the header keeps the project after a new sheet (that has
    // no row yet), by F5 and by the button.
    void kopfNachBlattNeu_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("perTaste");
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::addRow("F5 %s", qPrintable(e)) << e << true;
            QTest::addRow("button %s", qPrintable(e)) << e << false;
        }
    }
    void kopfNachBlattNeu() {
        TESTDB_FRESH(s);
        QFETCH(bool, perTaste);
        auto u = aufbauen(s);
        erfass(*u->dm, zeile(QStringLiteral("A"), u->p10, QStringLiteral("10")));
        fensterOeffnen(*u);
        QApplication::setActiveWindow(u->w.get());
        QVERIFY(QTest::qWaitForWindowActive(u->w.get()));
        auto* projekt = kind<QLabel>(*u->w, "DBTextKommnr");
        QCOMPARE(projekt->text(), QStringLiteral("100"));
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("Ö-7"));
            klick(dlg, "OKBtn");
        };
        if (perTaste) tastatur::taste(Qt::Key_F5);
        else tastatur::klicken(kind<QPushButton>(*u->w, "BtnBlattNeu"));
        QCOMPARE(u->gezeigt.last(), QStringLiteral("BlattFormBaustelle"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattNr")->text(), QStringLiteral("Ö-7"));
        QCOMPARE(u->dm->TabErfass->recordCount(), 0);
        QCOMPARE(projekt->text(), QStringLiteral("100"));
    }

    // The room slots: OK writes them into the state and into every row of the
    // sheet (values stay), F2 fills the slot of the current grid row from the
    // room picker, Esc asks whether to keep the input.
    void raumDialog_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const char* weg : {"OK", "Esc yes", "Esc no"})
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(weg))) << engine << QString::fromLatin1(weg);
    }
    void raumDialog() {
        TESTDB_FRESH(s);
        QFETCH(QString, weg);
        auto u = aufbauen(s);
        for (int i = 0; i < 2; ++i) {
            Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
            a.raum = {{4, QStringLiteral("ALT")}};
            a.wert = {{4, 2.0 + i}};
            erfass(*u->dm, a);
        }
        Zeile b = zeile(QStringLiteral("B"), u->p10, QStringLiteral("10"));
        b.raum = {{4, QStringLiteral("ALT")}};
        erfass(*u->dm, b);
        fensterOeffnen(*u);
        ScriptedDialogs d;
        int raeumeImPicker = -1;
        u->skript[QStringLiteral("RaumFormBaustelle")] = [&](QDialog& dlg) {
            auto& r = static_cast<TRaumFormBaustelle&>(dlg);
            QCOMPARE(r.StringGrid1->item(3, 0)->text(), QStringLiteral("ALT"));
            r.DialogZeigen = [&](QDialog& picker) {
                picker.show();
                auto* g = kind<TDBBGrid>(picker, "DBGrid1");
                raeumeImPicker = g->model()->rowCount();
                g->setCurrentIndex(g->model()->index(1, 0));
                taste(g, Qt::Key_Return);  // Enter takes the room
                if (!static_cast<TFormRaumauswahl&>(picker).RaumUebernommen) raeumeImPicker = -2;
                return picker.result();
            };
            r.StringGrid1->setCurrentCell(3, 0);
            taste(&r, Qt::Key_F2);
            QCOMPARE(r.StringGrid1->item(3, 0)->text(), QStringLiteral("K2"));
            QCOMPARE(r.StringGrid1->item(3, 1)->text(), QStringLiteral("Raum K2"));
            r.StringGrid1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("EG")));
            if (weg == QLatin1String("OK")) {
                klick(r, "OKBtn");
            } else {
                d.answer(weg == QLatin1String("Esc yes"));
                taste(&r, Qt::Key_Escape);
            }
        };
        taste(u->w.get(), Qt::Key_F7);
        QCOMPARE(raeumeImPicker, 2);
        const bool gespeichert = weg != QLatin1String("Esc no");
        if (weg != QLatin1String("OK")) QCOMPARE(d.texts(), QStringList{QStringLiteral("Eingaben speichern ?")});
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where blattnr = 'A' and raum04 = 'K2' and "
                                               "raumbez04 = 'Raum K2' and raum01 = 'EG' and wert04 is not null")),
                 gespeichert ? 2 : 0);
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where blattnr = 'B' and raum04 = 'ALT'")), 1);
        QCOMPARE(u->w->Zustand_.AktRaum[3], gespeichert ? QStringLiteral("K2") : QStringLiteral("ALT"));
        QCOMPARE(u->w->grid()->spaltenTitel(QStringLiteral("wert04")), gespeichert ? QStringLiteral("K2") : QStringLiteral("ALT"));
    }

    // The position picker: titles hang under their own Los, positions under
    // their own Los and title; OK on a Los or title node does nothing; the
    // page follows what the project has.
    void positionPicker_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("stufen");  // 2: Lose and titles, 1: titles only, 0: neither
        QTest::addColumn<QString>("baum");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": Lose"))) << engine << 2 << QStringLiteral("DCInfoGridlos");
            QTest::newRow(qPrintable(engine + QStringLiteral(": titles"))) << engine << 1 << QStringLiteral("DCInfoGridTitel");
            QTest::newRow(qPrintable(engine + QStringLiteral(": flat"))) << engine << 0 << QStringLiteral("DCInfoGridPosition");
        }
    }
    void positionPicker() {
        TESTDB_FRESH(s);
        QFETCH(int, stufen);
        QFETCH(QString, baum);
        auto u = aufbauen(s);
        if (stufen < 2) u->dm->Verbindung().exec(QStringLiteral("delete from los"));
        if (stufen < 1) u->dm->Verbindung().exec(QStringLiteral("delete from titel"));
        erfass(*u->dm, zeile(QStringLiteral("A"), u->p10, QStringLiteral("10")));
        fensterOeffnen(*u);
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) {
            auto& p = static_cast<TPositionFormBaustelle&>(dlg);
            QTreeWidget* t = p.aktuellerBaum();
            QCOMPARE(t->objectName(), baum);
            if (stufen == 2) {
                QCOMPARE(t->topLevelItemCount(), 2);
                QTreeWidgetItem* titel1 = t->topLevelItem(0)->child(0);
                QTreeWidgetItem* titel2 = t->topLevelItem(1)->child(0);
                QCOMPARE(titel1->text(0), QStringLiteral("01"));
                QCOMPARE(titel1->childCount(), 1);
                QCOMPARE(titel1->child(0)->text(0), QStringLiteral("10"));
                QCOMPARE(titel2->childCount(), 2);
                t->setCurrentItem(titel2);
                klick(dlg, "OKBtn");
                QVERIFY(dlg.isVisible());  // a title is no position
            }
            t->setCurrentItem(knoten(t, QStringLiteral("30")));
            klick(dlg, "OKBtn");
            QVERIFY(!dlg.isVisible());
        };
        taste(u->w.get(), Qt::Key_F6);
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select lfdposnr from erfass")), u->p30);
    }

    // The trees of the position picker (each page) and of the sheet overview
    // (bold sheet nodes): every row as high as its text needs, the dots of a
    // capital „Ö“ and the tails of „g“ not cut.
    void baumZeilenhoehe_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("stufen");  // picker: 2 Lose and titles, 1 titles only, 0 neither; -1 the overview
        for (const QString& e : zeilenfixture::kEngines) {
            zeilenfixture::reihe(e, "picker Lose") << 2;
            zeilenfixture::reihe(e, "picker titles") << 1;
            zeilenfixture::reihe(e, "picker flat") << 0;
            zeilenfixture::reihe(e, "sheet overview") << -1;
        }
    }
    void baumZeilenhoehe() {
        TESTDB_FRESH(s);
        QFETCH(int, stufen);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        dm.Verbindung().exec(
            QStringLiteral("update position set posbez1 = 'Innenputz Öl', posbez2 = 'Jägerzaun' where lfdnr = ?"), {u->p20});
        dm.Verbindung().exec(QStringLiteral("update los set losbez1 = 'Äußeres Gerüst' where losnr = '2'"));
        dm.Verbindung().exec(QStringLiteral("update titel set titelbez1 = 'Öffnungen' where losnr = '2'"));
        if (stufen < 2) dm.Verbindung().exec(QStringLiteral("delete from los"));
        if (stufen < 1) dm.Verbindung().exec(QStringLiteral("delete from titel"));
        for (const char* b : {"Öl-1", "Ägypten"}) erfass(dm, zeile(QString::fromUtf8(b), u->p10, QStringLiteral("10")));
        dm.Verbindung().exec(QStringLiteral("update erfass set blattbez1 = 'Östlicher Flügel'"));
        fensterOeffnen(*u);
        QApplication::setActiveWindow(u->w.get());
        QVERIFY(QTest::qWaitForWindowActive(u->w.get()));
        QStringList geprueft;
        const auto pruefen = [&geprueft](QDialog& dlg, QTreeWidget* t) {
            dlg.resize(900, 480);
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            t->expandAll();
            QTest::qWait(50);
            for (QTreeWidgetItemIterator it(t); *it; ++it) {
                if (*it == t->currentItem()) continue;
                for (int c = 0; c < t->columnCount(); ++c) {
                    const QString text = (*it)->text(c);
                    if (!text.contains(QRegularExpression(QStringLiteral("[ÄÖÜ]")))) continue;
                    QCOMPARE(zeilenbild::fehlendeZeilen(t, t->indexFromItem(*it, c)), 0);
                    geprueft << text;
                }
            }
        };
        if (stufen >= 0) {
            u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) {
                pruefen(dlg, static_cast<TPositionFormBaustelle&>(dlg).aktuellerBaum());
            };
            tastatur::taste(Qt::Key_F6);
            QVERIFY(geprueft.contains(QStringLiteral("Innenputz Öl")));
            if (stufen == 2) QVERIFY(geprueft.contains(QStringLiteral("Äußeres Gerüst")));
            if (stufen >= 1) QVERIFY(geprueft.contains(QStringLiteral("Öffnungen")));
        } else {
            u->skript[QStringLiteral("TreeFormBaustelle")] = [&](QDialog& dlg) {
                pruefen(dlg, dlg.findChild<QTreeWidget*>(QStringLiteral("DCInfoGrid1")));
            };
            tastatur::taste(Qt::Key_F10);
            QVERIFY2(geprueft.contains(QStringLiteral("Östlicher Flügel")), qPrintable(geprueft.join('|')));
        }
    }

    // The overview: Del on a sheet removes only this project's rows of it
    // (after the question), Del on a row does nothing; deleting the sheet being
    // captured moves the window to a remaining sheet.
    void uebersichtLoeschen_data() { testdb::addEngineRows(); }
    void uebersichtLoeschen() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        for (const char* b : {"A", "A", "B'x"}) erfass(*u->dm, zeile(QString::fromLatin1(b), u->p10, QStringLiteral("10")));
        Zeile fremd = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
        fremd.kommnr = QStringLiteral("200");
        erfass(*u->dm, fremd);
        fensterOeffnen(*u);
        ScriptedDialogs d;
        u->skript[QStringLiteral("TreeFormBaustelle")] = [&](QDialog& dlg) {
            QTreeWidget* t = qobject_cast<TTreeFormBaustelle*>(&dlg)->baum();
            QCOMPARE(t->topLevelItemCount(), 2);
            QVERIFY(t->topLevelItem(0)->font(0).bold());
            QCOMPARE(t->topLevelItem(0)->childCount(), 2);
            QCOMPARE(t->topLevelItem(0)->child(0)->text(0), QStringLiteral("10;"));
            t->setCurrentItem(t->topLevelItem(0)->child(0));
            taste(t, Qt::Key_Delete);
            QVERIFY(d.texts().isEmpty());
            t->setCurrentItem(t->topLevelItem(0));
            d.answer(true);
            taste(t, Qt::Key_Delete);
            QCOMPARE(d.texts(), QStringList{QStringLiteral("Datensatz löschen ?")});
            QCOMPARE(t->topLevelItemCount(), 1);
            klick(dlg, "BtnOK");
        };
        taste(u->w.get(), Qt::Key_F10);
        QCOMPARE(zeilenVon(*u->dm, QStringLiteral("A")), 0);
        QCOMPARE(anzahl(*u->dm, QStringLiteral("select count(*) from erfass where kommnr = '200'")), 1);
        QCOMPARE(u->w->Zustand_.AktBlattnr, QStringLiteral("B'x"));
        QCOMPARE(u->dm->TabErfass->recordCount(), 1);
    }

    // The supplement dialog in mode 1 assigns to the measurement position (its
    // unit included); the search jumps to the first number at or after the
    // text; with no positions "Zuordnen" cannot be pressed.
    void nachtragDialog_data() { testdb::addEngineRows(); }
    void nachtragDialog() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        const int blatt = dmfixture::blatt(dm, QStringLiteral("100"), QStringLiteral("1"), 0);
        const int raum = dmfixture::raum(dm, QStringLiteral("100"), QStringLiteral("R"));
        const int auf = dmfixture::aufpos(dm, QStringLiteral("100"), 0, blatt, raum, QStringLiteral("Stk"));
        projektOeffnen(dm, QStringLiteral("100"));
        dm.Clear_Rel_TabPosition();  // another window left it unlinked
        QVERIFY(dm.TabRavezuzPos->locate(QStringLiteral("lfdnr"), {auf}));
        TNachtragFormBaustelle n(&dm);
        n.ZuordnungsModus = 1;
        n.show();
        kind<QLineEdit>(n, "EditPosition")->setText(QStringLiteral("25"));
        QCOMPARE(dm.TabPosition->fieldByName(QStringLiteral("posnr")).asString(), QStringLiteral("30"));
        kind<QLineEdit>(n, "EditPosition")->setText(QStringLiteral("9"));
        QCOMPARE(dm.TabPosition->fieldByName(QStringLiteral("posnr")).asString(), QStringLiteral("30"));  // the last
        kind<QLineEdit>(n, "EditPosition")->setText(QStringLiteral("2"));
        QCOMPARE(dm.TabPosition->fieldByName(QStringLiteral("posnr")).asString(), QStringLiteral("20"));
        taste(kind<QLineEdit>(n, "EditPosition"), Qt::Key_Return);  // Enter means skip
        QCOMPARE(n.result(), int(QDialog::Rejected));
        QCOMPARE(anzahl(dm, QStringLiteral("select lfdposnr from aufpos where lfdnr = ?"), {auf}), 0);
        n.show();
        klick(n, "Button1");
        QSqlQuery q = dm.Verbindung().exec(
            QStringLiteral("select lfdposnr, losnr, titelnr, posnr, bezeichnung1, einheit from aufpos where lfdnr = ?"), {auf});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), u->p20);
        QCOMPARE(q.value(1).toString(), QStringLiteral("2"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("20"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Text 20"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("m²"));  // the unit changes, the lines keep theirs

        dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("200")});
        dm.Verbindung().exec(QStringLiteral("delete from position where kommnr = '200'"));
        dm.TabPosition->refresh();
        TNachtragFormBaustelle leer(&dm);
        leer.show();
        QVERIFY(!kind<QPushButton>(leer, "Button1")->isEnabled());
    }

    // Down with a cell editor open on a stored row: what was typed goes into
    // that row (also after values typed into it before and not yet saved),
    // the row is posted and keeps its running number, then the new row begins
    // and its position picker opens. Saved afterwards by "Beenden" (the new
    // row, left without a position, is given up) or by a position chosen with
    // F6 for the new row, every row reads back with its own number and values.
    void runterMitOffenemEditor_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("vorher");  // wert02 typed first and left unsaved
        QTest::addColumn<QString>("danach");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto reihe = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            reihe("Wert, Beenden") << QStringLiteral("wert01") << QStringLiteral("7") << false << QStringLiteral("Beenden");
            reihe("Wert, F6") << QStringLiteral("wert01") << QStringLiteral("7") << false << QStringLiteral("F6");
            reihe("Bemerkung nach Wert, Beenden") << QStringLiteral("matbez") << QStringLiteral("Aushub") << true
                                                  << QStringLiteral("Beenden");
            reihe("Bemerkung nach Wert, F6") << QStringLiteral("matbez") << QStringLiteral("Aushub") << true
                                             << QStringLiteral("F6");
        }
    }
    void runterMitOffenemEditor() {
        TESTDB_FRESH(s);
        QFETCH(QString, feld);
        QFETCH(QString, text);
        QFETCH(bool, vorher);
        QFETCH(QString, danach);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        ScriptedDialogs d;
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("10"));
            klick(dlg, "OKBtn");
        };
        QStringList wahl{QStringLiteral("10")};  // per picker: the position, "" cancels it
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) {
            const QString pos = wahl.isEmpty() ? QString() : wahl.takeFirst();
            if (pos.isEmpty()) return;
            QTreeWidget* t = static_cast<TPositionFormBaustelle&>(dlg).aktuellerBaum();
            t->setCurrentItem(knoten(t, pos));
            klick(dlg, "OKBtn");
        };
        fensterOeffnen(*u);  // empty ERFASS: sheet 10, the first row with position 10, stored
        const QStringList felder{QStringLiteral("wert01"), QStringLiteral("wert02"), QStringLiteral("matbez")};
        const QStringList erste = erfassZeilen(dm, felder);
        QCOMPARE(erste.size(), 1);
        const QString nr = erste.first().section(u'|', 0, 0);
        QVERIFY(nr.toInt() > 0);
        TDBBGrid* g = u->w->grid();

        if (vorher) {
            zelleKlicken(g, 0, QStringLiteral("wert02"));
            tastatur::tippen(QStringLiteral("5"));
            tastatur::taste(Qt::Key_Return);
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Edit);
        }
        zelleKlicken(g, 0, feld);
        tastatur::tippen(text);
        QVERIFY(g->indexWidget(g->currentIndex()));  // its editor open
        u->gezeigt.clear();
        wahl = QStringList{QString()};  // the new row's picker is cancelled
        tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
        const bool neueZeile = dm.TabErfass->state() == data::DataSetState::Insert &&
                               dm.TabErfass->recordCount() == 2 && dm.TabErfass->recNo() == 1;
        const QStringList gezeigt = u->gezeigt;
        const QStringList nachRunter = erfassZeilen(dm, felder);
        if (qEnvironmentVariableIsSet("AUFMASS_SCREENSHOTS"))
            u->w->grab().save(QStringLiteral("/tmp/erfassung_runter_%1_%2_%3.png").arg(engine, feld, danach));

        if (danach == u"F6") {
            wahl = QStringList{QStringLiteral("20")};
            QApplication::setActiveWindow(u->w.get());
            tastatur::taste(Qt::Key_F6);
        } else {
            klick(*u->w, "BtnBeenden");
        }
        // The stored row keeps its number and holds what was typed in it.
        const QString gespeichert = nr + QStringLiteral("|10|wert01:%1|wert02:%2|matbez:%3")
                                             .arg(feld == u"wert01" ? text : QString(),
                                                  vorher ? QStringLiteral("5") : QString(),
                                                  feld == u"matbez" ? text : QString());
        const QStringList alle = erfassZeilen(dm, felder);
        QCOMPARE(alle.first(), gespeichert);
        // Down posted it and began the new row, whose picker opened.
        QCOMPARE(nachRunter, QStringList{gespeichert});
        QVERIFY(neueZeile);
        QCOMPARE(gezeigt, QStringList{QStringLiteral("PositionFormBaustelle")});
        // The new row is stored with the position chosen for it; left
        // without one (and without input) it is given up.
        QCOMPARE(alle.size(), danach == u"F6" ? 2 : 1);
        if (danach == u"F6") {
            QVERIFY2(alle.last().section(u'|', 0, 0).toInt() > nr.toInt(), qPrintable(alle.last()));
            QCOMPARE(alle.last().section(u'|', 1, 1), QStringLiteral("20"));
        }
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join(u'|')));
    }

    // Down on a value the row cannot take: its message, and nothing moves (no
    // new row, no picker, the editor open with what was typed); mended in the
    // editor, Down then posts the row and begins the next.
    void runterWertVerweigert_data() { testdb::addEngineRows(); }
    void runterWertVerweigert() {
        TESTDB_FRESH(s);
        EineZeile eine(s);
        auto& [nr, u, dm, d, g] = eine;
        zelleKlicken(g, 0, QStringLiteral("wert01"));
        tastatur::tippen(QStringLiteral("7,5x"));
        tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
        const QStringList meldungen = d.texts();
        QCOMPARE(meldungen.size(), 1);
        QVERIFY2(meldungen.first().contains(QStringLiteral("7,5x")), qPrintable(meldungen.first()));
        QCOMPARE(dm.TabErfass->recordCount(), 1);
        QVERIFY(dm.TabErfass->state() != data::DataSetState::Insert);
        QVERIFY(u->gezeigt.isEmpty());
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("7,5x"));
        QCOMPARE(QApplication::focusWidget(), editor);

        tastatur::taste(Qt::Key_Backspace);
        tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
        QCOMPARE(d.texts(), meldungen);
        QCOMPARE(dm.TabErfass->state(), data::DataSetState::Insert);
        QCOMPARE(u->gezeigt, QStringList{QStringLiteral("PositionFormBaustelle")});
        QCOMPARE(erfassZeilen(dm, {QStringLiteral("wert01")}), QStringList{QStringLiteral("%1|10|wert01:7.5").arg(nr)});
    }

    // A remark being typed while the row is written under it (F8 marks the
    // row as a supplement and posts it): the editor keeps what was typed, and
    // Enter stores it in that row.
    void eingabeBleibtBeimSchreiben_data() { testdb::addEngineRows(); }
    void eingabeBleibtBeimSchreiben() {
        TESTDB_FRESH(s);
        EineZeile eine(s, {{1, 2.5}});
        auto& [nr, u, dm, d, g] = eine;
        zelleKlicken(g, 0, QStringLiteral("matbez"));
        tastatur::tippen(QStringLiteral("Aushub"));
        tastatur::taste(Qt::Key_F8);
        QCOMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Aushub"));
        tastatur::taste(Qt::Key_Return);
        klick(*u->w, "BtnBeenden");
        QCOMPARE(erfassZeilen(dm, {QStringLiteral("wert01"), QStringLiteral("matbez")}),
                 QStringList{QStringLiteral("%1|Nachtrag|wert01:2.5|matbez:Aushub").arg(nr)});
        QVERIFY(d.texts().isEmpty());
    }

    // The columns that take no input: Tab passes over "Gesamt" and Shift+Tab
    // back over it; a key typed on "Pos.-Nr." or "Gesamt" is refused with the
    // beep and changes nothing.
    void spaltenOhneEingabe_data() { testdb::addEngineRows(); }
    void spaltenOhneEingabe() {
        TESTDB_FRESH(s);
        EineZeile eine(s);
        auto& [nr, u, dm, d, g] = eine;
        zelleKlicken(g, 0, QStringLiteral("wert10"));
        tastatur::tippen(QStringLiteral("3"));
        tastatur::taste(Qt::Key_Tab);
        QCOMPARE(g->aktuellesFeld(), QStringLiteral("matbez"));
        tastatur::tippen(QStringLiteral("Grube für Öltank"));
        tastatur::taste(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(g->aktuellesFeld(), QStringLiteral("wert10"));
        tastatur::tippen(QStringLiteral("4"));
        tastatur::taste(Qt::Key_Return);
        QCOMPARE(d.beeps(), 0);

        for (const QString& feld : {QStringLiteral("posnr"), QStringLiteral("Gesamt")}) {
            zelleKlicken(g, 0, feld);
            tastatur::tippen(QStringLiteral("N"));
            QVERIFY(!g->indexWidget(g->currentIndex()));
            QCOMPARE(g->aktuellesFeld(), feld);
            QCOMPARE(dm.TabErfass->recNo(), 0);
        }
        QCOMPARE(d.beeps(), 2);
        klick(*u->w, "BtnBeenden");
        QCOMPARE(erfassZeilen(dm, {QStringLiteral("wert10"), QStringLiteral("matbez")}),
                 QStringList{QStringLiteral("%1|10|wert10:4|matbez:Grube für Öltank").arg(nr)});
        QVERIFY(d.texts().isEmpty());
    }

    // Capture a sheet through the window and transfer it through the transfer
    // window: sheet, rooms, measurement positions, lines and measured quantities.
    void endeZuEnde_data() { testdb::addEngineRows(); }
    void endeZuEnde() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            kind<QLineEdit>(dlg, "EditBlattNr")->setText(QStringLiteral("12"));
            kind<QLineEdit>(dlg, "EditBlattBez1")->setText(QStringLiteral("Keller"));
            kind<QLineEdit>(dlg, "EditMonteur")->setText(QStringLiteral("Maier"));
            klick(dlg, "OKBtn");
        };
        QString pos = QStringLiteral("10");
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) {
            QTreeWidget* t = static_cast<TPositionFormBaustelle&>(dlg).aktuellerBaum();
            t->setCurrentItem(knoten(t, pos));
            klick(dlg, "OKBtn");
        };
        u->skript[QStringLiteral("RaumFormBaustelle")] = [&](QDialog& dlg) {
            auto& r = static_cast<TRaumFormBaustelle&>(dlg);
            r.StringGrid1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("K1")));
            r.StringGrid1->setItem(1, 0, new QTableWidgetItem(QStringLiteral("NEU")));
            r.StringGrid1->setItem(1, 1, new QTableWidgetItem(QStringLiteral("Heizraum")));
            klick(r, "OKBtn");
        };
        fensterOeffnen(*u);  // sheet dialog, first row, picker
        taste(u->w.get(), Qt::Key_F7);
        data::DataSet& t = *dm.TabErfass;
        t.edit();
        t.fieldByName(QStringLiteral("wert01")).setText(QStringLiteral("2,5"));
        t.fieldByName(QStringLiteral("wert02")).setText(QStringLiteral("1,255"));
        t.fieldByName(QStringLiteral("matbez")).setText(QStringLiteral("Boden"));
        t.post();
        pos = QStringLiteral("20");
        taste(u->w->grid(), Qt::Key_Insert);
        QCoreApplication::processEvents();  // the picker of the new row
        t.edit();
        t.fieldByName(QStringLiteral("wert02")).setText(QStringLiteral("3,333"));
        t.post();
        klick(*u->w, "BtnBeenden");
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from erfass where blattnr = '12' and kommnr = '100'")), 2);

        TCopyFormBaustelle c(nullptr, &dm);
        c.show();
        QCOMPARE(dm.TabErfass->recordCount(), 2);
        c.findChild<TDBBGrid*>(QStringLiteral("DBBGrid1"))->setCurrentIndex(c.findChild<TDBBGrid*>(QStringLiteral("DBBGrid1"))->model()->index(0, 0));
        c.DBBGrid1CellClick();
        auto* felder = kind<QTableWidget>(c, "StringGrid1");
        QCOMPARE(felder->item(2, 0)->text(), QStringLiteral("blattnr"));
        QCOMPARE(felder->item(2, 1)->text(), QStringLiteral("12"));
        QCOMPARE(felder->rowCount(), 45);
        QCOMPARE(felder->item(0, 0)->text(), QStringLiteral("lfdnr"));
        QCOMPARE(felder->item(44, 0)->text(), QStringLiteral("wert10"));
        if (qEnvironmentVariableIsSet("AUFMASS_BILDER")) {
            felder->scrollToBottom();
            c.grab().save(qEnvironmentVariable("AUFMASS_BILDER") + "/baustelle_einzeln.png");
        }
        klick(c, "ButtonAlle");
        klick(c, "ButtonEnde");
        QCOMPARE(dm.TabRavezuzPos->masterSource(), dm.DSProjekt);

        QSqlQuery b = dm.Verbindung().exec(QStringLiteral("select blattnr, bezeichnung1, monteur from blatt"));
        QVERIFY(b.next());
        QCOMPARE(b.value(0).toString(), QStringLiteral("12"));
        QCOMPARE(b.value(1).toString(), QStringLiteral("Keller"));
        QCOMPARE(b.value(2).toString(), QStringLiteral("Maier"));
        QVERIFY(!b.next());
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from raum")), 3);  // K1, K2 and the new one
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from raum where raumnr = 'NEU' and bezeichnung1 = 'Heizraum'")), 1);
        QSqlQuery z = dm.Verbindung().exec(QStringLiteral(
            "select a.posnr, r.raumnr, l.anzahl, l.gesamt, a.aufmenge, l.text, l.lfdznr from aufpos a "
            "join raum r on r.lfdnr = a.lfdraumnr join berech l on l.aufmassposnr = a.lfdnr order by a.posnr, r.raumnr"));
        QStringList zeilen;
        while (z.next()) {
            QCOMPARE(z.value(4).toDouble(), z.value(3).toDouble());
            QCOMPARE(z.value(6).toInt(), 1);
            zeilen << QStringLiteral("%1/%2: %3 -> %4 %5")
                          .arg(z.value(0).toString(), z.value(1).toString(), QString::number(z.value(2).toDouble()),
                               QString::number(z.value(3).toDouble()), z.value(5).toString());
        }
        QCOMPARE(zeilen, (QStringList{QStringLiteral("10/K1: 2.5 -> 2.5 Boden"), QStringLiteral("10/NEU: 1.255 -> 1.26 Boden"),
                                      QStringLiteral("20/NEU: 3.333 -> 3.33 ")}));
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from erfass where uebergeben = ?"), {true}), 2);
    }

    // A position chosen for the first row of a new sheet lands in that row:
    // "Blatt neu (F5)", then the row begun by F6, by Insert or by Down, its
    // position picked in the picker, a value typed, Down. The row carries the
    // position's running number, number, texts and unit, the header shows
    // them, the new row begun by Down and left without a position is given
    // up, and the office transfer takes the sheet without a word.
    void positionAufNeuemBlatt_data() {
        testdb::addEngineColumn();
        QTest::addColumn<int>("taste");
        for (const QString& e : zeilenfixture::kEngines) {
            zeilenfixture::reihe(e, "F6") << int(Qt::Key_F6);
            zeilenfixture::reihe(e, "Einfg") << int(Qt::Key_Insert);
            zeilenfixture::reihe(e, "Runter") << int(Qt::Key_Down);
        }
    }
    void positionAufNeuemBlatt() {
        TESTDB_FRESH(s);
        QFETCH(int, taste);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        Zeile a = zeile(QStringLiteral("A"), u->p10, QStringLiteral("10"));
        a.raum = {{1, QStringLiteral("EG")}};
        erfass(dm, a);
        fensterOeffnen(*u);
        ScriptedDialogs d;
        aktivieren(u->w.get());
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            aktivieren(&dlg);
            tastatur::tippen(QStringLiteral("Ö-2"));
            tastatur::taste(Qt::Key_Return);
        };
        QStringList wahl{QStringLiteral("20")};  // per picker: the position, "" cancels it
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) {
            const QString pos = wahl.isEmpty() ? QString() : wahl.takeFirst();
            if (!pos.isEmpty()) positionKlicken(dlg, pos);
        };
        tastatur::taste(Qt::Key_F5);
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattNr")->text(), QStringLiteral("Ö-2"));
        QCOMPARE(dm.TabErfass->recordCount(), 0);
        aktivieren(u->w.get());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(u->w->grid()));
        tastatur::taste(Qt::Key(taste), Qt::NoModifier, 100);
        QTRY_COMPARE(u->gezeigt.count(QStringLiteral("PositionFormBaustelle")), 1);
        QTRY_COMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
        aktivieren(u->w.get());
        bild(*u->w, QStringLiteral("erfassung_position_") + QTest::currentDataTag());

        // What the picker chose is stored and shown.
        const QString zeilenSql = QStringLiteral(
            "select lfdposnr, posnr, posbez1, posbez2, einheit, wert01, raum01 from erfass "
            "where kommnr = '100' and blattnr = ? order by lfdnr");
        auto zeilen = [&] {
            QStringList out;
            QSqlQuery q = dm.Verbindung().exec(zeilenSql, {QStringLiteral("Ö-2")});
            while (q.next()) {
                QStringList z;
                for (int i = 0; i < 7; ++i) {
                    const QVariant v = q.value(i);
                    z << (v.isNull() ? QString() : i == 5 ? QString::number(v.toDouble()) : v.toString());
                }
                out << z.join(u'|');
            }
            return out;
        };
        const QString p20 = QString::number(u->p20);
        QCOMPARE(zeilen(), QStringList{p20 + QStringLiteral("|20|Text 20|Lang 20|m²||EG")});
        QCOMPARE(kind<QLabel>(*u->w, "LblPosnr")->text(), QStringLiteral("20"));
        QCOMPARE(kind<QLabel>(*u->w, "LblPosBez1")->text(), QStringLiteral("Text 20"));
        QCOMPARE(kind<QLabel>(*u->w, "LblPosbez2")->text(), QStringLiteral("Lang 20"));
        QCOMPARE(kind<QLabel>(*u->w, "LblEinheit")->text(), QStringLiteral("m²"));
        QCOMPARE(u->w->Zustand_.AktLfdposnr, u->p20);

        // A value, Down: stored in that row; the next row's picker is
        // cancelled, and "Beenden" gives that row up.
        zelleKlicken(u->w->grid(), 0, QStringLiteral("wert01"));
        tastatur::tippen(QStringLiteral("2,5"));
        tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
        QTRY_COMPARE(u->gezeigt.count(QStringLiteral("PositionFormBaustelle")), 2);
        QCOMPARE(dm.TabErfass->state(), data::DataSetState::Insert);
        tastatur::klicken(kind<QPushButton>(*u->w, "BtnBeenden"));
        QVERIFY(!u->w->isVisible());
        QCOMPARE(zeilen(), QStringList{p20 + QStringLiteral("|20|Text 20|Lang 20|m²|2.5|EG")});
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join(u'|')));

        // The office transfer takes the row: a measurement position of
        // position 20 on sheet Ö-2 in room EG, with the value as its line.
        TCopyFormBaustelle c(nullptr, &dm);
        c.show();
        aktivieren(&c);
        tastatur::klicken(kind<QPushButton>(c, "ButtonAlle"));
        tastatur::klicken(kind<QPushButton>(c, "ButtonEnde"));
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join(u'|')));
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from aufpos a join blatt b on b.lfdnr = a.lfdblattnr "
                                           "join raum r on r.lfdnr = a.lfdraumnr join berech l on l.aufmassposnr = a.lfdnr "
                                           "where a.lfdposnr = ? and a.posnr = '20' and a.einheit = 'm²' and "
                                           "b.blattnr = 'Ö-2' and r.raumnr = 'EG' and l.anzahl = 2.5"),
                        {u->p20}),
                 1);
        QCOMPARE(anzahl(dm, QStringLiteral("select count(*) from erfass where blattnr = 'Ö-2' and uebergeben = ?"), {true}), 1);
    }

    // A new row left without a position: untouched it is given up (by
    // "Beenden"; Down begins no further row), with a value it is not stored
    // and says so, the window stays open, and the row is kept to be mended
    // (F6, F8) or dropped (Ctrl+Del).
    void zeileOhnePosition_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("wert");
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("gespeichert");  // posnr|wert01 of the new row as stored, "-" none
        for (const QString& e : zeilenfixture::kEngines) {
            zeilenfixture::reihe(e, "leer, Beenden") << false << QStringLiteral("Beenden") << QStringLiteral("-");
            zeilenfixture::reihe(e, "leer, Runter") << false << QStringLiteral("Runter") << QStringLiteral("-");
            zeilenfixture::reihe(e, "Wert, Beenden, F6") << true << QStringLiteral("F6") << QStringLiteral("20|3");
            zeilenfixture::reihe(e, "Wert, Beenden, F8") << true << QStringLiteral("F8") << QStringLiteral("Nachtrag|3");
            zeilenfixture::reihe(e, "Wert, Beenden, Strg+Entf") << true << QStringLiteral("Entf") << QStringLiteral("-");
            zeilenfixture::reihe(e, "Wert, Schließfeld, F8") << true << QStringLiteral("Schliessen") << QStringLiteral("Nachtrag|3");
        }
    }
    void zeileOhnePosition() {
        TESTDB_FRESH(s);
        QFETCH(bool, wert);
        QFETCH(QString, weg);
        QFETCH(QString, gespeichert);
        int nr = 0;
        auto u = mitEinerZeile(s, &nr);
        TDatenModul& dm = *u->dm;
        ScriptedDialogs d;
        QStringList wahl{QString()};  // per picker: the position, "" cancels it
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) {
            const QString pos = wahl.isEmpty() ? QString() : wahl.takeFirst();
            if (!pos.isEmpty()) positionKlicken(dlg, pos);
        };
        TDBBGrid* g = u->w->grid();
        zelleKlicken(g, 0, QStringLiteral("wert01"));
        tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
        QTRY_COMPARE(u->gezeigt, QStringList{QStringLiteral("PositionFormBaustelle")});
        aktivieren(u->w.get());
        QCOMPARE(dm.TabErfass->state(), data::DataSetState::Insert);
        if (wert) {
            zelleKlicken(g, 1, QStringLiteral("wert01"));
            tastatur::tippen(QStringLiteral("3"));
            tastatur::taste(Qt::Key_Return);
        }
        // Leaving offers to give the row up; the scripted answer is No.
        const QString gesperrt = TErfassRegeln::kOhnePosition +
                                 QStringLiteral("\n\nDie Änderungen an dieser Zeile verwerfen und die Erfassung beenden?");
        if (weg == u"Runter") {
            tastatur::taste(Qt::Key_Down, Qt::NoModifier, 100);
            QCOMPARE(u->gezeigt.size(), 1);  // no further row, no further picker
            QCOMPARE(dm.TabErfass->recordCount(), 2);
        }
        if (weg == u"Schliessen") u->w->close();
        else tastatur::klicken(kind<QPushButton>(*u->w, "BtnBeenden"));
        if (wert) {
            // Refused once: the window stays, the row keeps what was typed.
            QCOMPARE(d.texts(), QStringList{gesperrt});
            QVERIFY(u->w->isVisible());
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Insert);
            QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("wert01")).asFloat(), 3.0);
            QCOMPARE(zeilenVon(dm, QStringLiteral("A")), 1);
            aktivieren(u->w.get());
            if (weg == u"F6") {
                wahl = QStringList{QStringLiteral("20")};
                tastatur::taste(Qt::Key_F6);
            } else if (weg == u"Entf") {
                zelleKlicken(g, 1, QStringLiteral("wert01"));
                d.answer(true);
                tastatur::taste(Qt::Key_Delete, Qt::ControlModifier);
            } else {
                tastatur::taste(Qt::Key_F8);
            }
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
            tastatur::klicken(kind<QPushButton>(*u->w, "BtnBeenden"));
        }
        QVERIFY(!u->w->isVisible());
        QStringList erwartet{QStringLiteral("%1|10|wert01:").arg(nr)};
        if (gespeichert != u"-")
            erwartet << QStringLiteral("neu|") + gespeichert.section(u'|', 0, 0) + QStringLiteral("|wert01:") +
                            gespeichert.section(u'|', 1);
        const QStringList alle = erfassZeilen(dm, {QStringLiteral("wert01")});
        QCOMPARE(alle.size(), erwartet.size());
        for (int i = 0; i < alle.size(); ++i) QCOMPARE(alle.at(i).section(u'|', 1), erwartet.at(i).section(u'|', 1));
        QStringList meldungen;
        if (wert) meldungen << gesperrt;
        if (weg == u"Entf") meldungen << QStringLiteral("Datensatz löschen?");
        QCOMPARE(d.texts(), meldungen);
    }

    // Tab goes from field to field of the sheet dialog: from the number over
    // the date (its day, month and year typed) to the fitter and the two
    // texts, Shift+Tab back the same way; every typed value is stored with
    // the sheet ("Blatt ändern (F4)": its rows; "Blatt neu (F5)": its first
    // row, whose position is chosen with F6).
    void blattDialogTab_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("neu");
        QTest::addColumn<QString>("datum");  // typed, "" left as it is (today)
        for (const QString& e : zeilenfixture::kEngines) {
            zeilenfixture::reihe(e, "Blatt ändern (F4)") << false << QStringLiteral("03.04.2024");
            zeilenfixture::reihe(e, "Blatt neu (F5)") << true << QStringLiteral("03.04.2024");
            zeilenfixture::reihe(e, "Blatt neu (F5), date untouched") << true << QString();
        }
    }
    void blattDialogTab() {
        TESTDB_FRESH(s);
        QFETCH(bool, neu);
        QFETCH(QString, datum);
        const QDate tag = datum.isEmpty() ? QDate::currentDate() : QDate::fromString(datum, QStringLiteral("dd.MM.yyyy"));
        int nr = 0;
        auto u = mitEinerZeile(s, &nr);
        TDatenModul& dm = *u->dm;
        ScriptedDialogs d;
        QStringList wege;
        u->skript[QStringLiteral("BlattFormBaustelle")] = [&](QDialog& dlg) {
            aktivieren(&dlg);
            auto schritt = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
                tastatur::taste(k, m);
                wege << tastatur::fokus();
            };
            wege << tastatur::fokus();
            tastatur::taste(Qt::Key_A, Qt::ControlModifier);
            tastatur::tippen(QStringLiteral("Ö-12"));
            schritt(Qt::Key_Tab);
            tastatur::tippen(datum);
            schritt(Qt::Key_Tab);
            tastatur::tippen(QStringLiteral("Müller"));
            schritt(Qt::Key_Tab);
            tastatur::tippen(QStringLiteral("Küche"));
            schritt(Qt::Key_Tab);
            tastatur::tippen(QStringLiteral("2. OG"));
            for (int i = 0; i < 4; ++i) schritt(Qt::Key_Backtab, Qt::ShiftModifier);
            bild(dlg, QStringLiteral("blattdialog_") + QTest::currentDataTag());
            tastatur::taste(Qt::Key_Return);
        };
        u->skript[QStringLiteral("PositionFormBaustelle")] = [&](QDialog& dlg) { positionKlicken(dlg, QStringLiteral("20")); };
        aktivieren(u->w.get());
        tastatur::taste(neu ? Qt::Key_F5 : Qt::Key_F4);
        QCOMPARE(wege, (QStringList{"EditBlattNr", "EditDatum", "EditMonteur", "EditBlattBez1", "EditBlattBez2",
                                    "EditBlattBez1", "EditMonteur", "EditDatum", "EditBlattNr"}));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattNr")->text(), QStringLiteral("Ö-12"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattDatum")->text(), tag.toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattMonteur")->text(), QStringLiteral("Müller"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattBez1")->text(), QStringLiteral("Küche"));
        QCOMPARE(kind<QLabel>(*u->w, "LblBlattBez2")->text(), QStringLiteral("2. OG"));
        if (neu) {
            aktivieren(u->w.get());
            tastatur::taste(Qt::Key_F6);
        }
        tastatur::klicken(kind<QPushButton>(*u->w, "BtnBeenden"));
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral(
            "select blattnr, datum, monteur, blattbez1, blattbez2, posnr from erfass where kommnr = '100' order by lfdnr"));
        QStringList zeilen;
        while (q.next())
            zeilen << QStringList{q.value(0).toString(), q.value(1).toDateTime().date().toString(Qt::ISODate),
                                  q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString()}
                          .join(u'|');
        const QString blatt = QStringLiteral("Ö-12|%1|Müller|Küche|2. OG|").arg(tag.toString(Qt::ISODate));
        if (neu) QCOMPARE(zeilen, (QStringList{QStringLiteral("A||Huber|Blatt A||10"), blatt + QStringLiteral("20")}));
        else QCOMPARE(zeilen, QStringList{blatt + QStringLiteral("10")});
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join(u'|')));
    }
};

QTEST_MAIN(TestErfassungFenster)
#include "tst_erfassungfenster.moc"
