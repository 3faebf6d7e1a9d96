// The site-capture row rules on both engines, with a fake capture window:
// the 16-row limit, the filling of a new row, the date stamp, the header
// reload, the sheet filter and the row total.
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/erfassregeln.h"
#include "platform/data/wallclock.h"

#include <QtTest>

using namespace dmfixture;

namespace {

// Stands in for the capture window. The two flags answer the rules' Aktiv and sheet-dialog
// questions, and each callback only counts its calls, so a test can tell whether the header was
// reloaded, shown, or the position picker opened.
class FakeFenster : public ErfassungsFenster {
public:
    bool aktiv = true;
    bool dialog = false;
    TErfassZustand zustand;
    // Call counters, each starting at 0 in a new environment: geladen counts BlattkopfLaden,
    // angezeigt counts KopfAnzeigen and picker counts BtnPosNeuClick.
    int geladen = 0, angezeigt = 0, picker = 0;
    bool Aktiv() const override { return aktiv; }
    bool BlattDialogSichtbar() const override { return dialog; }
    TErfassZustand& Zustand() override { return zustand; }
    void BlattkopfLaden() override { ++geladen; }
    void KopfAnzeigen() override { ++angezeigt; }
    void BtnPosNeuClick() override { ++picker; }
};

// Inserts anzahl rows straight through SQL, past the data set and its rules, with posnr P0, P1 and
// so on. A null blattnr is stored as SQL NULL and an empty non-null one as "", so tests can seed
// both kinds of empty sheet number; bearbeitet stays NULL unless given.
void zeilen(TDatenModul& dm, const QString& kommnr, const QString& blattnr, int anzahl, const QVariant& bearbeitet = {}) {
    for (int i = 0; i < anzahl; ++i)
        dm.Verbindung().exec(QStringLiteral("insert into erfass (kommnr, blattnr, posnr, bearbeitet) values (?, ?, ?, ?)"),
                             {kommnr, blattnr.isNull() ? QVariant() : QVariant(blattnr), QStringLiteral("P%1").arg(i), bearbeitet});
}

// Begins a row as the grid does: a refusal is a silent stop.
bool anfuegen(data::DataSet& t) {
    // Only data::Abort is caught; any other exception still reaches the test and fails it.
    try {
        t.append();
        return true;
    } catch (const data::Abort&) {
        return false;
    }
}

// Counts the stored rows of one project in the table itself, so the result ignores the data set's
// filter and any row that was begun but never posted.
int gespeichert(TDatenModul& dm, const QString& kommnr) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select count(*) from erfass where kommnr = ?"), {kommnr});
    q.next();
    return q.value(0).toInt();
}

// Keeps the data module together with the fake window it is handed; the window lives inside the
// same bundle, so its address stays fixed while the bundle exists.
struct Umgebung {
    std::unique_ptr<TDatenModul> dm;
    FakeFenster fenster;
};

// Builds a fresh module holding projects 100 and 200, hands it the fake window and makes 100 the
// window's current project; the data sets are opened by each test after it has seeded rows.
std::unique_ptr<Umgebung> aufbauen(const data::ServerSettings& s) {
    auto u = std::make_unique<Umgebung>();
    u->dm = erzeugen(s);
    projekt(*u->dm, QStringLiteral("100"));
    projekt(*u->dm, QStringLiteral("200"));
    u->dm->ErfassungsFensterSetzen(&u->fenster);
    u->fenster.zustand.AktKommnr = QStringLiteral("100");
    return u;
}

}  // namespace

class TestErfassRegeln : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 15 stored rows take a 16th, 16 refuse the 17th; other projects and
    // sheets do not count; an apostrophe in the number is only a character.
    void blattGrenze_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("blattnr");
        QTest::addColumn<int>("vorhanden");
        QTest::addColumn<int>("fremd");
        QTest::addColumn<bool>("erlaubt");
        // vorhanden is the number of rows on the sheet in project 100, fremd the number on the
        // same sheet in project 200, and erlaubt says whether appending must succeed; the
        // empty-number case splits its 16 rows into NULL and "" rows.
        const struct {
            const char* name;
            const char* blatt;
            int vorhanden, fremd;
            bool erlaubt;
        } faelle[] = {{"15 stored", "7", 15, 0, true},
                      {"16 stored", "7", 16, 0, false},
                      {"other project has 16", "7", 3, 16, true},
                      {"apostrophe", "7'a", 16, 0, false},
                      {"empty number, NULL rows count", "", 16, 0, false}};
        // Every case runs once per database engine.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const auto& f : faelle)
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(f.name)))
                    << engine << QString::fromUtf8(f.blatt) << f.vorhanden << f.fremd << f.erlaubt;
    }
    void blattGrenze() {
        TESTDB_FRESH(s);
        QFETCH(QString, blattnr);
        QFETCH(int, vorhanden);
        QFETCH(int, fremd);
        QFETCH(bool, erlaubt);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        // An empty number: half the rows stored with NULL, half with "".
        if (blattnr.isEmpty()) {
            // With 16 rows this stores 8 as NULL and 8 as "", which reach the limit only if both
            // kinds count as the same empty sheet.
            zeilen(dm, QStringLiteral("100"), QString(), vorhanden / 2);
            zeilen(dm, QStringLiteral("100"), QStringLiteral(""), vorhanden - vorhanden / 2);
        } else {
            zeilen(dm, QStringLiteral("100"), blattnr, vorhanden);
        }
        // Project 200's rows and the 5 rows on sheet 8 lie outside the count, but gespeichert
        // counts the sheet-8 rows, hence the +5 below.
        zeilen(dm, QStringLiteral("200"), blattnr, fremd);
        zeilen(dm, QStringLiteral("100"), QStringLiteral("8"), 5);
        oeffnen(dm);
        // The limit is checked against the window's current sheet, which is set only after the
        // data sets are open.
        u->fenster.zustand.AktBlattnr = blattnr;
        ScriptedDialogs d;
        const int vorher = dm.TabErfass->recordCount();
        QCOMPARE(anfuegen(*dm.TabErfass), erlaubt);
        if (erlaubt) {
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Insert);
            QVERIFY(d.texts().isEmpty());
            dm.TabErfass->fieldByName(QStringLiteral("posnr")).setValue(QStringLiteral("Nachtrag"));  // a row the rules store
            dm.TabErfass->post();
            // For example, with 15 rows stored: 15 + 5 from sheet 8 + 1 new row = 21.
            QCOMPARE(gespeichert(dm, QStringLiteral("100")), vorhanden + 5 + 1);
        } else {
            // A refusal shows exactly one text, kBlattVoll, leaves the data set in Browse and
            // neither shows nor stores an extra row.
            QCOMPARE(d.texts(), QStringList{TErfassRegeln::kBlattVoll});
            QCOMPARE(dm.TabErfass->state(), data::DataSetState::Browse);
            QCOMPARE(dm.TabErfass->recordCount(), vorher);
            QCOMPARE(gespeichert(dm, QStringLiteral("100")), vorhanden + 5);
        }
    }

    // A new row takes the window's header and room slots, and the position
    // picker opens once the row has been begun; with the window inactive or
    // its sheet dialog open nothing is filled and nothing is limited.
    void neueZeile_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("aktiv");
        QTest::addColumn<bool>("dialog");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": active"))) << engine << true << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": inactive"))) << engine << false << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": sheet dialog open"))) << engine << true << true;
        }
    }
    void neueZeile() {
        TESTDB_FRESH(s);
        QFETCH(bool, aktiv);
        QFETCH(bool, dialog);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        zeilen(dm, QStringLiteral("100"), QStringLiteral("B1"), 16);  // full, but only for the active rule
        oeffnen(dm);
        TErfassZustand& z = u->fenster.zustand;
        z.AktBlattnr = QStringLiteral("B1");
        z.AktBlattbez1 = QStringLiteral("Erdgeschoss");
        z.AktMonteur = QStringLiteral("Huber");
        z.AktDatum = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        z.AktRaum[2] = QStringLiteral("R3");
        z.AktRaumbez[2] = QStringLiteral("Küche");
        z.AktRaum[9] = QStringLiteral("R10");
        u->fenster.aktiv = aktiv;
        u->fenster.dialog = dialog;
        // The filter matches no row, so the data set shows nothing; the refusal in the active case
        // therefore proves that the limit counts stored rows, not shown ones.
        dm.TabErfass->setFilter(QStringLiteral("blattnr = ?"), {QStringLiteral("none")});
        dm.TabErfass->setFiltered(true);
        ScriptedDialogs d;
        // Only an active window with its sheet dialog closed applies the limit, so that row is
        // refused and the other two are accepted.
        QCOMPARE(anfuegen(*dm.TabErfass), !(aktiv && !dialog));
        if (aktiv && !dialog) {
            QCOMPARE(d.texts(), QStringList{TErfassRegeln::kBlattVoll});
            return;
        }
        QVERIFY(d.texts().isEmpty());
        // When the window is inactive or its dialog is open, blattnr and raum03 stay empty even
        // though the state holds B1 and R3.
        QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("blattnr")).asString(), QString());
        QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("raum03")).asString(), QString());
        // The picker is opened through the event loop, so the queue is run before checking that it
        // never came.
        QCoreApplication::processEvents();
        QCOMPARE(u->fenster.picker, 0);
    }
    void neueZeileGefuellt_data() { testdb::addEngineRows(); }
    void neueZeileGefuellt() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        oeffnen(dm);
        // Makes project 100 the current project record before the row is begun.
        dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("100")});
        TErfassZustand& z = u->fenster.zustand;
        z.AktBlattnr = QStringLiteral("B1");
        z.AktBlattbez1 = QStringLiteral("Erdgeschoss");
        z.AktBlattbez2 = QStringLiteral("Nord");
        z.AktMonteur = QStringLiteral("Huber");
        z.AktDatum = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        // AktRaum is indexed from 0, so slot 2 fills raum03 and slot 9 fills raum10; slot 0 is
        // left unset, so raum01 stays empty.
        z.AktRaum[2] = QStringLiteral("R3");
        z.AktRaumbez[2] = QStringLiteral("Küche");
        z.AktRaum[9] = QStringLiteral("R10");
        dm.TabErfass->append();
        data::DataSet& t = *dm.TabErfass;
        QCOMPARE(t.fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("100"));
        QCOMPARE(t.fieldByName(QStringLiteral("blattnr")).asString(), QStringLiteral("B1"));
        QCOMPARE(t.fieldByName(QStringLiteral("blattbez2")).asString(), QStringLiteral("Nord"));
        QCOMPARE(t.fieldByName(QStringLiteral("monteur")).asString(), QStringLiteral("Huber"));
        QCOMPARE(t.fieldByName(QStringLiteral("datum")).asDateTime().date(), QDate(2024, 3, 5));
        QCOMPARE(t.fieldByName(QStringLiteral("raum03")).asString(), QStringLiteral("R3"));
        QCOMPARE(t.fieldByName(QStringLiteral("raumbez03")).asString(), QStringLiteral("Küche"));
        QCOMPARE(t.fieldByName(QStringLiteral("raum10")).asString(), QStringLiteral("R10"));
        QCOMPARE(t.fieldByName(QStringLiteral("raum01")).asString(), QString());
        // uebergeben starts as false, not NULL.
        QCOMPARE(t.fieldByName(QStringLiteral("uebergeben")).value(), QVariant(false));
        // The picker comes after the data set has finished beginning the row.
        QCOMPARE(u->fenster.picker, 0);
        QCoreApplication::processEvents();
        QCOMPARE(u->fenster.picker, 1);
        // A row given up before the picker would open gets none.
        t.cancel();
        // The second append queues a picker again; cancelling before the queue runs must drop it,
        // so the count stays at 1.
        t.append();
        t.cancel();
        QCoreApplication::processEvents();
        QCOMPARE(u->fenster.picker, 1);
    }

    // A changed row is stamped with today's date, an unchanged post keeps it.
    void datumStempel_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("aendern");
        QTest::addColumn<bool>("aktiv");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": changed"))) << engine << true << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": unchanged"))) << engine << false << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": changed, window closed"))) << engine << true << false;
        }
    }
    void datumStempel() {
        TESTDB_FRESH(s);
        QFETCH(bool, aendern);
        QFETCH(bool, aktiv);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        // The old stamp is far from today, so a stamp written by the rules cannot be mistaken for
        // it.
        const QDateTime alt(QDate(2020, 1, 2), QTime(0, 0));
        zeilen(dm, QStringLiteral("100"), QStringLiteral("1"), 1, alt);
        oeffnen(dm);
        u->fenster.aktiv = aktiv;
        data::DataSet& t = *dm.TabErfass;
        // In the unchanged case, edit and post touch no field.
        t.edit();
        if (aendern) t.fieldByName(QStringLiteral("wert01")).setValue(2.5);
        t.post();
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select bearbeitet from erfass"));
        q.next();
        // Only a changed row in an active window gets today's date; a changed row with the window
        // closed keeps 2020-01-02.
        const QDate erwartet = aendern && aktiv ? QDate::currentDate() : alt.date();
        QCOMPARE(q.value(0).toDateTime().date(), erwartet);
    }

    // A changed row is saved on a day whose midnight the workstation's zone
    // skips (the clock fixed to that day), stamped that day at 00:00.
    void datumStempelOhneMitternacht_data() { testdb::addSkippedWallClockRows(); }
    void datumStempelOhneMitternacht() {
        TESTDB_FRESH(s);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, when);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        // The seeded stamp is the wall-clock value for 2020-01-02, a different day from the one
        // under test.
        zeilen(dm, QStringLiteral("100"), QStringLiteral("1"), 1, data::wallClock(QDate(2020, 1, 2)));
        oeffnen(dm);
        // Switches the process to the case's zone; ok() is false when the zone was not taken, and
        // that fails the test before anything is saved.
        testdb::Zeitzone zeitzone(zone, when);
        QVERIFY2(zeitzone.ok(), "Die Zeitzone des Prozesses wurde nicht übernommen.");
        // Fixes the clock at the last second of that day, so "today" is the day whose midnight the
        // zone skips.
        zeitzone.clockAt(when.date(), QTime(23, 59, 59));
        data::DataSet& t = *dm.TabErfass;
        t.edit();
        t.fieldByName(QStringLiteral("wert01")).setValue(2.5);
        t.post();
        // Casting to text makes both engines return the stored wall time as a string, so the check
        // does not go through a QDateTime read in the shifted zone.
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select CAST(bearbeitet AS varchar(40)), wert01 from erfass"));
        QVERIFY(q.next());
        // The stamp is that date at 00:00:00, even though that time does not occur locally on that
        // day.
        QCOMPARE(q.value(0).toString(), when.date().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        QCOMPARE(q.value(1).toDouble(), 2.5);
        // The data set's field must equal data::wallClock for the same date.
        QCOMPARE(t.fieldByName(QStringLiteral("bearbeitet")).asDateTime(), data::wallClock(when.date()));
    }

    // Moving in QErfass shows only that sheet (an empty number: NULL and ""
    // rows alike); moving in TabErfass reloads the window's header unless the
    // sheet dialog is open.
    void blattFilterUndKopf_data() { testdb::addEngineRows(); }
    void blattFilterUndKopf() {
        TESTDB_FRESH(s);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        // Project 100 gets two A'1 rows, three B rows, one NULL and one "" row; project 200 gets
        // four B rows, which must stay hidden.
        zeilen(dm, QStringLiteral("100"), QStringLiteral("A'1"), 2);
        zeilen(dm, QStringLiteral("100"), QStringLiteral("B"), 3);
        zeilen(dm, QStringLiteral("100"), QString(), 1);
        zeilen(dm, QStringLiteral("100"), QStringLiteral(""), 1);
        zeilen(dm, QStringLiteral("200"), QStringLiteral("B"), 4);
        oeffnen(dm);
        // With project 100 current, the check on B must see 3 rows, not 7.
        dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("100")});
        dm.QErfass->open();
        QMap<QString, int> gezeigt;
        // Each move in QErfass refilters TabErfass, and every row then shown must carry that sheet
        // number.
        for (dm.QErfass->first(); !dm.QErfass->eof(); dm.QErfass->next()) {
            const QString nr = dm.QErfass->fieldByName(QStringLiteral("blattnr")).asString();
            // NULL and "" both read as an empty string and share one key; the expected 2 shows
            // that the entry for an empty number lists both rows.
            gezeigt[nr] = dm.TabErfass->recordCount();
            for (int i = 0; i < dm.TabErfass->recordCount(); ++i)
                QCOMPARE(dm.TabErfass->valueAt(i, dm.TabErfass->fieldByName(QStringLiteral("blattnr")).index()).toString(),
                         nr);
        }
        QCOMPARE(gezeigt.value(QStringLiteral("A'1")), 2);
        QCOMPARE(gezeigt.value(QStringLiteral("B")), 3);
        QCOMPARE(gezeigt.value(QString()), 2);

        // Takes a baseline first, since opening and refiltering may already have reloaded the
        // header.
        const int geladen = u->fenster.geladen;
        dm.TabErfass->first();
        dm.TabErfass->next();
        QVERIFY(u->fenster.geladen > geladen);
        // Every reload is followed by showing the header, so the two counters move together.
        QCOMPARE(u->fenster.geladen, u->fenster.angezeigt);
        // With the sheet dialog open, moving in TabErfass must not reload the header.
        u->fenster.dialog = true;
        const int vorher = u->fenster.geladen;
        dm.TabErfass->first();
        QCOMPARE(u->fenster.geladen, vorher);
    }

    // The row total: the ten values, an empty one counting 0, in every state.
    void gesamt_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QVariantList>("werte");
        QTest::addColumn<double>("gesamt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": 1.5 + empty + 2"))) << engine << QVariantList{1.5, QVariant(), 2.0} << 3.5;
            QTest::newRow(qPrintable(engine + QStringLiteral(": none"))) << engine << QVariantList{} << 0.0;
            QTest::newRow(qPrintable(engine + QStringLiteral(": all ten"))) << engine
                << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.125} << 55.125;
        }
    }
    void gesamt() {
        TESTDB_FRESH(s);
        QFETCH(QVariantList, werte);
        QFETCH(double, gesamt);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        zeilen(dm, QStringLiteral("100"), QStringLiteral("1"), 1);
        // Writes the values straight into the single row. arg pads k+1 to two digits, so k = 0
        // writes wert01 and k = 9 writes wert10, and a QVariant() writes NULL.
        for (int k = 0; k < werte.size(); ++k)
            dm.Verbindung().exec(QStringLiteral("update erfass set wert%1 = ?").arg(k + 1, 2, 10, QLatin1Char('0')), {werte.at(k)});
        u->fenster.aktiv = false;  // the total does not depend on the window
        oeffnen(dm);
        // Gesamt is computed by the data set. For example, 1.5 + NULL + 2.0 gives 3.5, no values
        // give 0, and 1 through 9 make 45, plus 10.125 gives 55.125.
        QCOMPARE(dm.TabErfass->fieldByName(QStringLiteral("Gesamt")).asFloat(), gesamt);
    }

    // Text fields of the state are cut to their lengths.
    void zustandKuerzen() {
        TErfassZustand z;
        z.AktBlattnr = QStringLiteral("1234567890123456789");
        z.AktRaum[4] = QString(20, QLatin1Char('r'));
        z.AktPosbez1 = QString(45, QLatin1Char('p'));
        // Kuerzen cuts each text to its length: 15 characters for the sheet number and each room,
        // 40 for the first position text.
        z.Kuerzen();
        QCOMPARE(z.AktBlattnr, QStringLiteral("123456789012345"));
        QCOMPARE(z.AktRaum[4].size(), 15);
        QCOMPARE(z.AktPosbez1.size(), 40);
    }

    // While the window is shown a new row is stored only as a position row or
    // a supplement: begun by the rules and left untouched it is given up; with
    // a value but neither it is refused and stays as typed.
    void ohnePosition_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("art");  // "" untouched, "wert" a value only, "position", "nachtrag"
        QTest::addColumn<bool>("bleibt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto reihe = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
            };
            reihe("untouched, left") << QString() << false;
            reihe("value, no position") << QStringLiteral("wert") << false;
            reihe("position") << QStringLiteral("position") << true;
            reihe("supplement") << QStringLiteral("nachtrag") << true;
        }
    }
    void ohnePosition() {
        TESTDB_FRESH(s);
        QFETCH(QString, art);
        QFETCH(bool, bleibt);
        auto u = aufbauen(s);
        TDatenModul& dm = *u->dm;
        oeffnen(dm);
        dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("100")});
        u->fenster.zustand.AktBlattnr = QStringLiteral("B1");
        data::DataSet& t = *dm.TabErfass;
        // The window is active by default, so the rules begin and fill this row from the state.
        t.append();
        if (!art.isEmpty()) t.fieldByName(QStringLiteral("wert01")).setValue(2.5);
        // A set lfdposnr makes this a position row, and posnr "Nachtrag" makes it a supplement.
        if (art == u"position") t.fieldByName(QStringLiteral("lfdposnr")).setValue(7);
        if (art == u"nachtrag") t.fieldByName(QStringLiteral("posnr")).setValue(QStringLiteral("Nachtrag"));
        if (art.isEmpty()) {
            t.checkBrowseMode();  // leaving the row
            QCOMPARE(t.state(), data::DataSetState::Browse);
            // The untouched row is given up without an error, and nothing is shown or stored.
            QCOMPARE(t.recordCount(), 0);
        } else if (!bleibt) {
            // Leaving a row that has only a value must throw data::DbError carrying kOhnePosition,
            // not stop silently.
            try {
                t.checkBrowseMode();
                QFAIL("stored without a position");
            } catch (const data::DbError& e) {
                QCOMPARE(e.message(), TErfassRegeln::kOhnePosition);
            }
            // After the refusal the row stays in Insert with its typed value, so a position can
            // still be added.
            QCOMPARE(t.state(), data::DataSetState::Insert);
            QCOMPARE(t.fieldByName(QStringLiteral("wert01")).asFloat(), 2.5);
        } else {
            t.checkBrowseMode();
        }
        // A row is stored only in the position and supplement cases.
        QCOMPARE(gespeichert(dm, QStringLiteral("100")), bleibt ? 1 : 0);
    }
};

QTEST_MAIN(TestErfassRegeln)
#include "tst_erfassregeln.moc"
