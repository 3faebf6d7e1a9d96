// The main window on both engines: its views, the project search, open under
// the lock, save, new, delete, the lock release by hand, OZ numbering, the
// quantity summary, the grid commands and the help hook.
#include "core/datenmodul.h"
#include "core/dbcheck.h"
#include "core/inidaten.h"
#include "core/projektsperre.h"
#include "datenmodulfixture.h"
#include "fremderbenutzer.h"
#include "meldungsbild.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "platform/data/dberror.h"
#include "platform/help/help.h"
#include "scripteddialogs.h"
#include "testbildschirm.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// Collects every help context that reaches hilfeMerken. init clears it before each row, so
// helpAndSettings sees only its own requests, in order: the menu's 1000, then the F1 request's
// 1110.
QList<int> g_hilfe;
// Installed as the help opener in init and removed in cleanup. It ignores the file argument,
// appends the context and returns true, so the window sees a successful open and no help viewer
// starts.
bool hilfeMerken(const QString&, int kontext) {
    g_hilfe << kontext;
    return true;
}

// Runs the statement with positional values on the module's own connection and returns column 0 of
// the first row. With no row it returns an invalid QVariant, whose toInt() is 0, so a missing
// project reads the same as an unlocked one.
QVariant wert(TDatenModul& dm, const QString& sql, const QVariantList& werte = {}) {
    QSqlQuery q = dm.Verbindung().exec(sql, werte);
    return q.next() ? q.value(0) : QVariant();
}

// The table name is pasted into the SQL text with arg(), so only a table name may go there; kommnr
// is bound as a value. Every call in this file passes a literal table name.
int anzahl(TDatenModul& dm, const QString& tabelle, const QString& kommnr) {
    return wert(dm, QStringLiteral("select count(*) from %1 where kommnr = ?").arg(tabelle), {kommnr}).toInt();
}

// Returns 1 for a taken lock in every check below. Because it goes through wert, both a missing
// row and a null lock read as 0.
int sperre(TDatenModul& dm, const QString& kommnr) {
    return wert(dm, QStringLiteral("select lock from projekt where kommnr = ?"), {kommnr}).toInt();
}

// pos_oz always starts false, and the mask goes into gaeb_oz. starten gives only 1000 the mask
// "1122", and ozNumbering depends on that; the default empty QString leaves the other projects
// without a mask.
void projekt(TDatenModul& dm, const QString& kommnr, const QString& bezeichn, int lock, const QString& maske = {}) {
    dm.Verbindung().exec(QStringLiteral("insert into projekt (kommnr, bezeichn, lock, pos_oz, gaeb_oz) values (?, ?, ?, ?, ?)"),
                         {kommnr, bezeichn, lock, false, maske});
}

// A project with one row in every table that belongs to it.
void projektMitZeilen(TDatenModul& dm, const QString& k) {
    data::Connection& c = dm.Verbindung();
    c.exec(QStringLiteral("insert into los (kommnr, losnr) values (?, '1')"), {k});
    c.exec(QStringLiteral("insert into titel (kommnr, losnr, titelnr) values (?, '1', '01')"), {k});
    // The returned key is used as lfdposnr for the quantity row and for the measurement position
    // below. The second position, 0203, only gives the grids and the OZ numbering a second row.
    const int p1 = dmfixture::position(dm, k, QStringLiteral("0102"));
    dmfixture::position(dm, k, QStringLiteral("0203"));
    // Quantity 5 under 'ANG', number 0. quantitySummary deletes all posmenge rows first, so the
    // sums it checks come from aufpos.aufmenge alone.
    c.exec(QStringLiteral("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) values (?, ?, 'ANG', 0, 5)"),
           {k, p1});
    const int b = dmfixture::blatt(dm, k, QStringLiteral("1"), 0);
    const int r = dmfixture::raum(dm, k, QStringLiteral("1"));
    const int a = dmfixture::aufpos(dm, k, p1, b, r);
    // The posnr is the same as the first position's, so OZ numbering in ozNumbering turns this row
    // into "01.02" as well.
    c.exec(QStringLiteral("update aufpos set posnr = '0102' where lfdnr = ?"), {a});
    // One computation line for the measurement position. deleteProject expects it to be gone for
    // 1000 and still present once for 2000.
    c.exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, gesamt) values (?, ?, 1, 2, 2)"),
           {k, a});
    // The erfass row is tied to the sheet number and the position number as text, not to a key.
    // deleteProject expects it to survive a project deletion, and gridCommands removes it with
    // Ctrl+Del.
    c.exec(QStringLiteral("insert into erfass (kommnr, blattnr, posnr) values (?, '1', '0102')"), {k});
}

// Returns null when no button has that object name. Callers that click the result straight away
// rely on the name existing in the window.
QPushButton* knopf(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }

// True only when the button exists, would be visible whenever w is shown (isVisibleTo ignores w's
// own visibility), and is enabled. A missing button gives false instead of a null dereference.
bool sichtbarUndFrei(QWidget& w, const char* name) {
    QPushButton* b = knopf(w, name);
    return b && b->isVisibleTo(&w) && b->isEnabled();
}

// Another workstation: a session of its own and the project lock taken on it.
struct Arbeitsplatz {
    // Opens its own Connection from the same settings. Locks taken through it therefore come from
    // a session other than the data module's, which is how another workstation appears to the
    // window.
    explicit Arbeitsplatz(const data::ServerSettings& s) : verbindung(s) { verbindung.open(); }
    data::Connection verbindung;
    // Declared after verbindung, so the connection is built first. The lambda captures this and
    // hands out the member by reference on each call, so every lock operation runs on this
    // struct's own session.
    TProjektSperre sperre{[this]() -> data::Connection& { return verbindung; }};
};

}  // namespace

// Each test runs once per database engine through its _data rows. starten builds the shared
// fixture, init and cleanup give every row a fresh dialog script, help hook and window, and
// dialogs are answered and recorded by ScriptedDialogs instead of blocking.
class TestRavezuzForm : public QObject {
    Q_OBJECT
public:
    // The window at its designed size (900 x 700) needs a desktop's screen.
    static void initMain() { testbildschirm::einrichten(1280, 1024); }

private slots:
    // Runs before every data row. It empties the recorded help contexts, points help requests at
    // hilfeMerken, and replaces the dialog script so texts and queued answers from the previous
    // row cannot leak into this one.
    void init();
    void cleanup();
    // testdb::addEngineRows supplies the per-engine rows that TESTDB_FRESH reads at the start of
    // each test.
    void views_data() { testdb::addEngineRows(); }
    void views();
    void commandsOfUnbuiltWindows_data() { testdb::addEngineRows(); }
    void commandsOfUnbuiltWindows();
    // Declared separately because its rows combine each engine with each search case, and the
    // engine is carried in the row name instead of a column.
    void search_data();
    void search();
    void openUnderLock_data();
    void openUnderLock();
    void openFailureReleasesLock_data() { testdb::addEngineRows(); }
    void openFailureReleasesLock();
    void lockRace_data() { testdb::addEngineRows(); }
    void lockRace();
    void twoWorkstations_data() { testdb::addEngineRows(); }
    void twoWorkstations();
    void locksClearedElsewhere_data() { testdb::addEngineRows(); }
    void locksClearedElsewhere();
    void saveHeader_data() { testdb::addEngineRows(); }
    void saveHeader();
    void newProject_data() { testdb::addEngineRows(); }
    void newProject();
    void saveAfterImport_data() { testdb::addEngineRows(); }
    void saveAfterImport();
    void deleteProject_data() { testdb::addEngineRows(); }
    void deleteProject();
    void deleteFailureKeepsProject_data() { testdb::addEngineRows(); }
    void deleteFailureKeepsProject();
    void releaseLockByHand_data();
    void releaseLockByHand();
    void ozNumbering_data() { testdb::addEngineRows(); }
    void ozNumbering();
    void quantitySummary_data() { testdb::addEngineRows(); }
    void quantitySummary();
    void gridCommands_data() { testdb::addEngineRows(); }
    void gridCommands();
    void layoutAtDefaultSize_data() { testdb::addEngineRows(); }
    void layoutAtDefaultSize();
    void helpAndSettings_data() { testdb::addEngineRows(); }
    void helpAndSettings();
    void readOnlyDatabase_data() { testdb::addEngineRows(); }
    void readOnlyDatabase();

private:
    // Data module on the fresh database with three projects, opened; the window shown.
    void starten(const data::ServerSettings& s);
    // Switches to the search view and types the number. Which project becomes current depends on
    // how the window reacts to the text, not on an exact match (see search_data).
    void suchen(const QString& nummer);
    // Opens whichever project the search made current. A project with lock 1 is refused here, as
    // openUnderLock checks for 1200.
    void oeffnen(const QString& nummer);

    // Teardown runs in the reverse order of construction. m_dm and m_w are set by starten, or
    // directly by readOnlyDatabase, and cleanup resets them.
    std::unique_ptr<ScriptedDialogs> m_dialoge;
    std::unique_ptr<TDatenModul> m_dm;
    std::unique_ptr<TRavezuzForm> m_w;
};

void TestRavezuzForm::init() {
    g_hilfe.clear();
    help::setOpener(&hilfeMerken);
    m_dialoge = std::make_unique<ScriptedDialogs>();
}

void TestRavezuzForm::cleanup() {
    // The window goes first because it was built on m_dm. Sessions are closed before the module is
    // destroyed, and the global DatenModul is cleared so it does not outlive the module it points
    // at.
    m_w.reset();
    if (m_dm) m_dm->SitzungenSchliessen();
    m_dm.reset();
    DatenModul = nullptr;
    m_dialoge.reset();
    help::setOpener(nullptr);
}

void TestRavezuzForm::starten(const data::ServerSettings& s) {
    // While the test runs, the global DatenModul points at this module; cleanup sets it back to
    // null.
    m_dm = dmfixture::erzeugen(s);
    DatenModul = m_dm.get();
    // 1000 is free and has the OZ mask, 1200 is already locked (lock 1), and 2000 is free without
    // a mask. Only 1000 and 2000 get full rows, so 1200 has no sheet, which
    // commandsOfUnbuiltWindows relies on.
    projekt(*m_dm, QStringLiteral("1000"), QStringLiteral("Neubau Schule"), 0, QStringLiteral("1122"));
    projekt(*m_dm, QStringLiteral("1200"), QStringLiteral("Altbau Rathaus"), 1);
    projekt(*m_dm, QStringLiteral("2000"), QStringLiteral("Mensa"), 0);
    projektMitZeilen(*m_dm, QStringLiteral("1000"));
    projektMitZeilen(*m_dm, QStringLiteral("2000"));
    // The rows are inserted before the data sets are opened, so the opened sets already contain
    // them.
    dmfixture::oeffnen(*m_dm);
    m_w = std::make_unique<TRavezuzForm>(m_dm.get());
    m_w->show();
    // Active as on a desktop: focus changes reach the window as they would there.
    QApplication::setActiveWindow(m_w.get());
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

void TestRavezuzForm::suchen(const QString& nummer) {
    // The search button has to come first. Only the search view shows EditProjektnummer (views
    // checks this), and setting its text starts the lookup.
    knopf(*m_w, "SpeedButtonSuchen")->click();
    m_w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(nummer);
}

void TestRavezuzForm::oeffnen(const QString& nummer) {
    suchen(nummer);
    knopf(*m_w, "SpeedButtonProjektOpen")->click();
}

void TestRavezuzForm::views() {
    TESTDB_FRESH(s);
    starten(s);
    TRavezuzForm& w = *m_w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Aufmaß"));
    QCOMPARE(w.size(), QSize(900, 700));
    // The help file is missing beside the test program: said once at creation.
    QVERIFY(m_dialoge->texts().first().startsWith(QStringLiteral("Hilfedatei nicht gefunden !\r")));

    // Collects the names of visible, enabled buttons whose names start with SpeedButton, and sorts
    // both lists. It returns an empty string on a match and otherwise the actual list joined by
    // commas, so a failing QCOMPARE against QString() prints what really is free.
    auto frei = [&](const QStringList& erwartet) {
        QStringList ist;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("SpeedButton")) && b->isVisibleTo(&w) && b->isEnabled())
                ist << b->objectName();
        ist.sort();
        QStringList soll = erwartet;
        soll.sort();
        return ist == soll ? QString() : ist.join(QLatin1Char(','));
    };
    // Reads the Window colour of Panel1, the header panel. It is blue (0,0,255) in the start view
    // and yellow (255,255,0) in the search view.
    auto kopf = [&] { return w.findChild<QWidget*>(QStringLiteral("Panel1"))->palette().color(QPalette::Window); };
    auto* nummer = w.findChild<QLineEdit*>(QStringLiteral("DBEditProjektnummer"));
    auto* ort = w.findChild<QLineEdit*>(QStringLiteral("DBEdit15"));
    auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGrid1"));

    // Start: no project attached.
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Start);
    // In the start view only search, new and end are free. The master-data menu stays off until a
    // project is open, while help and utilities are always on.
    QCOMPARE(frei({"SpeedButtonSuchen", "SpeedButtonNeu", "SpeedButtonEnde"}), QString());
    QCOMPARE(kopf(), QColor(0, 0, 255));
    QVERIFY(nummer->text().isEmpty());
    QVERIFY(!nummer->isEnabled());
    QVERIFY(!grid->isVisibleTo(&w));
    QVERIFY(!w.befehl(QStringLiteral("Stammdaten1"))->isEnabled());
    QVERIFY(w.befehl(QStringLiteral("Hilfe1"))->isEnabled());
    QVERIFY(w.befehl(QStringLiteral("Hilfsprogramme1"))->isEnabled());
    // Before any project is attached, the position page is current and its grid has no rows.
    QCOMPARE(w.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentWidget()->objectName(),
             QStringLiteral("TabSheetPosition"));
    QCOMPARE(w.findChild<TDBBGrid*>(QStringLiteral("DBGridPosition"))->model()->rowCount(), 0);

    // Search.
    knopf(w, "SpeedButtonSuchen")->click();
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Suche);
    QCOMPARE(frei({"SpeedButtonProjektOpen", "SpeedButtonSuchenEnde"}), QString());
    QCOMPARE(kopf(), QColor(255, 255, 0));
    QVERIFY(grid->isVisibleTo(&w) && grid->isEnabled());
    QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->isVisibleTo(&w));
    // Two different line edits take turns: the search field is shown during the search and the
    // header's number field is hidden.
    QVERIFY(!nummer->isVisibleTo(&w));

    // Open.
    m_w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(QStringLiteral("1000"));
    knopf(w, "SpeedButtonProjektOpen")->click();
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Offen);
    QCOMPARE(frei({"SpeedButtonSuchen", "SpeedButtonBearbeiten", "SpeedButtonEnde"}), QString());
    // The header now shows 1000, but the number field stays disabled. The position grid holds the
    // two positions created by projektMitZeilen.
    QCOMPARE(nummer->text(), QStringLiteral("1000"));
    QVERIFY(!nummer->isEnabled());
    QCOMPARE(ort->palette().color(QPalette::Base), QColor(Qt::white));
    QVERIFY(!grid->isVisibleTo(&w));
    QVERIFY(w.befehl(QStringLiteral("Stammdaten1"))->isEnabled());
    QCOMPARE(w.findChild<TDBBGrid*>(QStringLiteral("DBGridPosition"))->model()->rowCount(), 2);
    // The lock label stays hidden because this window itself holds the lock it took when opening.
    QVERIFY(!w.findChild<QLabel*>(QStringLiteral("LabelLock"))->isVisibleTo(&w));

    // Edit: the number stays locked.
    knopf(w, "SpeedButtonBearbeiten")->click();
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Bearbeiten);
    QCOMPARE(frei({"SpeedButtonSpeichern", "SpeedButtonNichtSpeichern", "SpeedButtonLoeschen"}),
             QString());
    QVERIFY(!nummer->isEnabled());
    QVERIFY(ort->isEnabled());
    QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("DBCBPosNr"))->isEnabled());
    // F2 does not skip the choice to save or discard.
    QTest::keyClick(ort, Qt::Key_F2);
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Bearbeiten);
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 1);

    // Delete confirmation: fields light red.
    knopf(w, "SpeedButtonLoeschen")->click();
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Loeschen);
    QCOMPARE(frei({"SpeedButtonNeinLoeschen", "SpeedButtonJaLoeschen"}), QString());
    QVERIFY(!ort->isEnabled());
    // The delete confirmation paints the fields light red (255,128,128) and disables them. After
    // "Nein" the base colour is white again.
    QCOMPARE(ort->palette().color(QPalette::Base), QColor(255, 128, 128));
    // F2 on the window itself is ignored during the delete confirmation as well.
    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Loeschen);
    knopf(w, "SpeedButtonNeinLoeschen")->click();
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Offen);
    QCOMPARE(ort->palette().color(QPalette::Base), QColor(Qt::white));

    // "Suche Beenden" goes back to the start view without touching a lock.
    w.resize(700, 500);
    suchen(QStringLiteral("2000"));
    // Going from the open view into the search has already released 1000's lock.
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 0);
    knopf(w, "SpeedButtonSuchenEnde")->click();
    QCOMPARE(w.ansicht(), TRavezuzForm::Ansicht::Start);
    QCOMPARE(w.size(), QSize(900, 700));
}

void TestRavezuzForm::commandsOfUnbuiltWindows() {
    TESTDB_FRESH(s);
    starten(s);
    TRavezuzForm& w = *m_w;
    oeffnen(QStringLiteral("1000"));
    // Every command exists with its caption; those of windows not connected are disabled.
    const QList<std::pair<const char*, const char*>> befehle = {
        {"SpeedButtonErfassen", "Auf&m. erf."},        {"SpeedButtonAusgabe", "&Ausgabe"},
        {"SpeedButtonUebergabe", "&Übergabe"},         {"SpeedButtonPosBearbeiten", "&Position Bearbeiten"},
        {"SpeedButtonBlattBearb", "B&latt Bearbeiten"}, {"SpeedButtonRaumBearb", "&Raum Bearbeiten"},
        {"SpeedButtonBaustelleCopy", "Baus&telle Übernehmen"}, {"SpeedButtonNachtrag", "Nachtrag zuordnen"},
        {"Aufmabltter1", "Aufmaßblätter"},             {"Rume1", "Räume"},
        {"Monteur1", "Monteure"},                      {"Baustellenaufmass1", "Baustellenaufmass"},
        {"Ravezuzerfassen1", "Rovidoz erfassen"},      {"Ausgabe1", "Ausgabe"},
        {"Einstellungen2", "Einstellungen"},           {"DreieckBerechnung1", "Dreieck - Berechnung"},
        {"Baustellenerfassung1", "Baustellenerfassung"}, {"Ravezuzerfassung1", "Ravezuzerfassung"}};
    // QVERIFY2 reports the missing command by name and returns before a->text() could be called on
    // null.
    for (const auto& [name, text] : befehle) {
        QAction* a = w.befehl(QLatin1String(name));
        QVERIFY2(a, name);
        QCOMPARE(a->text(), QString::fromUtf8(text));
        QVERIFY2(!a->isEnabled(), name);
    }
    // befehl also finds an action by the name of its button: here it looks up the action behind
    // SpeedButtonTeilMengen.
    QCOMPARE(w.befehl(QStringLiteral("SpeedButtonTeilMengen"))->toolTip(),
             QStringLiteral("Aufmaßmengen zu jeder Position und Teilrechnung zusammenfassen."));

    // A connected window: every command that opens it works.
    int blatt = 0;
    // fensterVerbinden returns true for a known window name and false for an unknown one. The
    // callback stands in for opening the window and counts each open.
    QVERIFY(w.fensterVerbinden(QStringLiteral("BlattForm"), [&] { ++blatt; }));
    QVERIFY(!w.fensterVerbinden(QStringLiteral("GibtEsNicht"), [] {}));
    // After BlattForm is connected, the sheet button counts as enabled whether or not it is
    // visible.
    QVERIFY(sichtbarUndFrei(w, "SpeedButtonBlattBearb") || knopf(w, "SpeedButtonBlattBearb")->isEnabled());
    // With the sheet page current, three routes open the sheet window: the button, the menu action
    // and a double click on the sheet grid. That makes the count 3.
    w.findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("TabSheetBlatt")));
    knopf(w, "SpeedButtonBlattBearb")->click();
    w.befehl(QStringLiteral("Aufmabltter1"))->trigger();
    w.DBGridBlattDblClick();
    QCOMPARE(blatt, 3);

    // The line editor needs a sheet; project 1200 has none.
    int berechnung = 0;
    // Connecting BerechnungForm enables the capture command, and one click opens it once.
    w.fensterVerbinden(QStringLiteral("BerechnungForm"), [&] { ++berechnung; });
    QVERIFY(w.befehl(QStringLiteral("SpeedButtonErfassen"))->isEnabled());
    knopf(w, "SpeedButtonErfassen")->click();
    QCOMPARE(berechnung, 1);
    // 1200 was seeded with lock 1. Without this update the open would be refused and the sheet
    // check below would never be reached.
    m_dm->Verbindung().exec(QStringLiteral("update projekt set lock = 0 where kommnr = '1200'"));
    oeffnen(QStringLiteral("1200"));
    m_dialoge->clear();
    // 1200 has no sheet, so the click shows a message instead of opening the window; the counter
    // stays at 1.
    knopf(w, "SpeedButtonErfassen")->click();
    QCOMPARE(berechnung, 1);
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Bitte zuerst mindestens ein Aufmaßblatt anlegen !")});
    // With site capture set the button opens site capture, which is not connected yet.
    IniDaten.RavezuzBaustelle = true;
    w.fensterVerbinden(QStringLiteral("BerechnungForm"), [&] { ++berechnung; });
    QVERIFY(!w.befehl(QStringLiteral("SpeedButtonErfassen"))->isEnabled());
    QVERIFY(w.befehl(QStringLiteral("Ravezuzerfassung1"))->isEnabled());
}

void TestRavezuzForm::search_data() {
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gefunden");
    // The expected rows amount to a nearest match. "13" lands on 2000, the next number after 1200.
    // "9" lies beyond every number and stays on the last one, 2000. "B" lands on Mensa (2000), the
    // first name after Altbau. An empty text gives the first project in each order: 1000 by
    // number, 1200 (Altbau Rathaus) by name.
    const QList<std::tuple<const char*, const char*, const char*, const char*>> faelle = {
        {"Nummer genau", "EditProjektnummer", "1200", "1200"},
        {"Nummer Anfang", "EditProjektnummer", "12", "1200"},
        {"Nummer dazwischen", "EditProjektnummer", "13", "2000"},
        {"Nummer leer", "EditProjektnummer", "", "1000"},
        {"Nummer hinter allen", "EditProjektnummer", "9", "2000"},
        {"Begriff Anfang", "EditSuchbegriff", "Neu", "1000"},
        {"Begriff dazwischen", "EditSuchbegriff", "B", "2000"},
        {"Begriff leer", "EditSuchbegriff", "", "1200"}};
    for (const char* engine : {"sqlite", "postgres"})
        for (const auto& [name, feld, text, gefunden] : faelle)
            QTest::addRow("%s %s", engine, name) << QString::fromLatin1(feld) << QString::fromLatin1(text)
                                                 << QString::fromLatin1(gefunden);
}

void TestRavezuzForm::search() {
    // The engine is the first word of the row name.
    const QString engine = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
    QString why;
    bool skip = false;
    // If the engine is not available, freshDatabase returns nothing with skip set, and the row is
    // skipped. Any other failure fails the row with the reason given.
    const auto s = testdb::freshDatabase(engine, &why, &skip);
    if (!s && skip) QSKIP(qPrintable(why));
    QVERIFY2(s, qPrintable(why));
    QFETCH(QString, feld);
    QFETCH(QString, text);
    QFETCH(QString, gefunden);
    starten(*s);
    knopf(*m_w, "SpeedButtonSuchen")->click();
    auto* edit = m_w->findChild<QLineEdit*>(feld);
    // Focus is given and the event is processed first, so the field reacts as it would under the
    // user's typing.
    edit->setFocus();
    QApplication::processEvents();
    // Setting "x" before the real text means the text really changes, even in the cases where the
    // search text is empty.
    edit->setText(QStringLiteral("x"));
    edit->setText(text);
    QCOMPARE(m_dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString(), gefunden);
    // The grid shows the current project.
    auto* grid = m_w->findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // The grid's row and the data set's recNo count the same way here, so the search list
    // highlights the found project.
    QCOMPARE(grid->currentIndex().row(), m_dm->TabProjekt->recNo());
}

void TestRavezuzForm::openUnderLock_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kommnr");
    QTest::addColumn<bool>("offen");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s frei", e) << e << "1000" << true;
        QTest::addRow("%s gesperrt", e) << e << "1200" << false;
        // Not the first project in number order: leaving it releases it too.
        QTest::addRow("%s letztes", e) << e << "2000" << true;
    }
}

// The 1200 rows expect a refusal, with the seeded lock left at 1 and the lock label shown. The
// free rows expect the lock to go from 0 to 1 and the project to be recorded as OffenesProjekt.
void TestRavezuzForm::openUnderLock() {
    TESTDB_FRESH(s);
    QFETCH(QString, kommnr);
    QFETCH(bool, offen);
    starten(s);
    m_dialoge->clear();
    oeffnen(kommnr);
    auto* label = m_w->findChild<QLabel*>(QStringLiteral("LabelLock"));
    QCOMPARE(sperre(*m_dm, kommnr), 1);
    if (!offen) {
        QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Projekt wird bereits bearbeitet.")});
        QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Suche);
        QVERIFY(m_dm->OffenesProjekt.isEmpty());
        QVERIFY(label->isVisibleTo(m_w.get()));
        return;
    }
    QVERIFY(m_dialoge->texts().isEmpty());
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);
    QCOMPARE(m_dm->OffenesProjekt, kommnr);
    QVERIFY(!label->isVisibleTo(m_w.get()));
    // F2 releases the lock of the project opened here at once.
    QTest::keyClick(m_w.get(), Qt::Key_F2);
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Suche);
    QCOMPARE(sperre(*m_dm, kommnr), 0);
    QVERIFY(m_dm->OffenesProjekt.isEmpty());
    // Closing the window after a new open releases it too.
    m_w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(kommnr);
    knopf(*m_w, "SpeedButtonProjektOpen")->click();
    QCOMPARE(sperre(*m_dm, kommnr), 1);
    m_w->close();
    QCOMPARE(wert(*m_dm, QStringLiteral("select lock from projekt where kommnr = ?"), {kommnr}).toInt(), 0);
}

void TestRavezuzForm::openFailureReleasesLock() {
    TESTDB_FRESH(s);
    starten(s);
    suchen(QStringLiteral("2000"));
    // Re-reading the project fails right after the lock was taken.
    m_dm->TabProjekt->afterRefresh = [](data::DataSet& ds) {
        // Checking isEmpty first keeps fieldByName off an empty data set.
        if (!ds.isEmpty() && ds.fieldByName(QStringLiteral("lock")).asInteger() == 1)
            throw data::DbError(QStringLiteral("Lesefehler"));
    };
    m_dialoge->clear();
    knopf(*m_w, "SpeedButtonProjektOpen")->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Lesefehler")});
    QCOMPARE(sperre(*m_dm, QStringLiteral("2000")), 0);
    QVERIFY(m_dm->OffenesProjekt.isEmpty());
    QVERIFY(m_w->ansicht() != TRavezuzForm::Ansicht::Offen);
}

void TestRavezuzForm::lockRace() {
    TESTDB_FRESH(s);
    starten(s);
    // Two workstations both read the project as free, then both try to open it.
    data::Connection a(s), b(s);
    a.open();
    b.open();
    // Anything other than 1 counts as free, and that includes null, because null's toInt() is 0.
    auto frei = [](data::Connection& c) {
        QSqlQuery q = c.exec(QStringLiteral("select lock from projekt where kommnr = '2000'"));
        return q.next() && q.value(0).toInt() != 1;
    };
    QVERIFY(frei(a) && frei(b));
    // ProjektSperren is called straight on each connection. The first caller gets the lock and the
    // second is refused, even though both read the project as free.
    const bool gewinntA = TRavezuzForm::ProjektSperren(a, QStringLiteral("2000"));
    const bool gewinntB = TRavezuzForm::ProjektSperren(b, QStringLiteral("2000"));
    QVERIFY(gewinntA);
    QVERIFY(!gewinntB);
    // The window is the third: it is refused as well.
    m_dialoge->clear();
    oeffnen(QStringLiteral("2000"));
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Projekt wird bereits bearbeitet.")});
    // A lock left empty counts as free.
    a.exec(QStringLiteral("update projekt set lock = null where kommnr = '2000'"));
    QVERIFY(TRavezuzForm::ProjektSperren(b, QStringLiteral("2000")));
}

// This window is workstation A; B is another workstation on its own session.
// The maintenance view clears the open project's lock; another workstation
// takes it; leaving the project here must not write 0 over that lock.
void TestRavezuzForm::locksClearedElsewhere() {
    TESTDB_FRESH(s);
    starten(s);
    Arbeitsplatz zweiter(s);
    TProjektSperre& platzB = zweiter.sperre;
    const QString k = QStringLiteral("2000");
    oeffnen(k);
    QCOMPARE(sperre(*m_dm, k), 1);
    // A lock object on the module's own connection clears 2000's lock the way the maintenance view
    // does, without the window knowing.
    TProjektSperre hand([this]() -> data::Connection& { return m_dm->Verbindung(); });
    hand.loeschen(k);
    // The window is told which locks were cleared. The list also names 1000, which is not open
    // here; as a result the window stops counting 2000 as its own.
    m_w->SperrenGeloescht({QStringLiteral("1000"), k});
    QVERIFY(m_dm->OffenesProjekt.isEmpty());
    QVERIFY(platzB.nehmen(k));
    // Neither F2 nor closing the window may now write 0, because the lock belongs to B.
    QTest::keyClick(m_w.get(), Qt::Key_F2);
    m_w->close();
    QCOMPARE(sperre(*m_dm, k), 1);
}

void TestRavezuzForm::twoWorkstations() {
    TESTDB_FRESH(s);
    starten(s);
    Arbeitsplatz zweiter(s);
    TProjektSperre& platzB = zweiter.sperre;
    const QString k = QStringLiteral("2000");
    // A opens and saves: released.
    oeffnen(k);
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    // Saving releases the lock even though the project stays open in this window.
    QCOMPARE(sperre(*m_dm, k), 0);
    // B opens it; A's header edit is refused and writes nothing.
    QVERIFY(platzB.nehmen(k));
    m_dialoge->clear();
    // Editing tries to take the lock again and fails because B holds it. The view stays open,
    // saving is not offered, and B's lock keeps its value.
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Projekt wird bereits bearbeitet.")});
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);
    QVERIFY(!sichtbarUndFrei(*m_w, "SpeedButtonSpeichern"));
    QCOMPARE(sperre(*m_dm, k), 1);
    // Nor may A sum the quantities under B's lock.
    m_dialoge->clear();
    // Summing the quantities needs the lock as well, so it is refused in the same way.
    m_w->befehl(QStringLiteral("TRSummenberechnen1"))->trigger();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Projekt wird bereits bearbeitet.")});
    QCOMPARE(sperre(*m_dm, k), 1);
    // F2 and closing on A leave B's lock.
    QTest::keyClick(m_w.get(), Qt::Key_F2);
    QCOMPARE(sperre(*m_dm, k), 1);
    // B leaves; A opens again, saves, edits again: the edit takes the lock,
    // B is refused, and A's save releases it.
    platzB.freigeben();
    m_w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(k);
    knopf(*m_w, "SpeedButtonProjektOpen")->click();
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(sperre(*m_dm, k), 0);
    m_dialoge->clear();
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    QVERIFY(m_dialoge->texts().isEmpty());
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Bearbeiten);
    QCOMPARE(sperre(*m_dm, k), 1);
    QVERIFY(!platzB.nehmen(k));
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(sperre(*m_dm, k), 0);
    // A lock taken by the edit is released by leaving like one taken on opening.
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    // Discarding does not release the lock the edit took; only closing the window does. After
    // that, B can lock the project again.
    knopf(*m_w, "SpeedButtonNichtSpeichern")->click();
    QCOMPARE(sperre(*m_dm, k), 1);
    m_w->close();
    QCOMPARE(sperre(*m_dm, k), 0);
    QVERIFY(platzB.nehmen(k));
}

void TestRavezuzForm::saveHeader() {
    TESTDB_FRESH(s);
    starten(s);
    oeffnen(QStringLiteral("1000"));
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    auto* ort = m_w->findChild<QLineEdit*>(QStringLiteral("DBEdit15"));
    ort->setFocus();
    QTest::keyClicks(ort, QStringLiteral("Essen"));
    // The typed "Essen" reaches the database on save, and the lock goes to 0. OffenesProjekt is
    // empty although the view is still open, so the window no longer counts as holding the lock.
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(wert(*m_dm, QStringLiteral("select ort from projekt where kommnr = '1000'")).toString(), QStringLiteral("Essen"));
    // Saving releases the lock; the project stays open here.
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 0);
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);
    QVERIFY(m_dm->OffenesProjekt.isEmpty());
    // Discarding drops the input; editing took the lock again, F2 releases it.
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 1);
    ort->setFocus();
    ort->selectAll();
    QTest::keyClicks(ort, QStringLiteral("Bonn"));
    knopf(*m_w, "SpeedButtonNichtSpeichern")->click();
    // Discarding puts "Essen" back in the field, the database keeps it, and the lock taken by the
    // edit stays until F2.
    QCOMPARE(ort->text(), QStringLiteral("Essen"));
    QCOMPARE(wert(*m_dm, QStringLiteral("select ort from projekt where kommnr = '1000'")).toString(), QStringLiteral("Essen"));
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 1);
    QTest::keyClick(m_w.get(), Qt::Key_F2);
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 0);
    oeffnen(QStringLiteral("1000"));
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 0);

    // Another workstation opens the released project: F2 and closing here leave its lock.
    data::Connection andere(s);
    andere.open();
    // Another session locks 1000 after this window has released it. F2 and closing here must leave
    // that lock at 1.
    QVERIFY(TRavezuzForm::ProjektSperren(andere, QStringLiteral("1000")));
    QTest::keyClick(m_w.get(), Qt::Key_F2);
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Suche);
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 1);
    m_w->close();
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 1);
}

void TestRavezuzForm::newProject() {
    TESTDB_FRESH(s);
    starten(s);
    knopf(*m_w, "SpeedButtonNeu")->click();
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Bearbeiten);
    // Posted at once with an empty number and the lock set.
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("")), 1);
    QCOMPARE(sperre(*m_dm, QStringLiteral("")), 1);
    auto* nummer = m_w->findChild<QLineEdit*>(QStringLiteral("DBEditProjektnummer"));
    QVERIFY(nummer->isEnabled());

    // Saving without a number offers the deletion.
    m_dialoge->answer(false);
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(m_dialoge->texts().last(), QStringLiteral("Datensatz enthält keine Projektnummer! Bitte erst löschen!"));
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Bearbeiten);

    nummer->setFocus();
    QTest::keyClicks(nummer, QStringLiteral("3000"));
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    // The same row is saved under 3000 and unlocked, and no row with an empty number is left
    // behind.
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("3000")), 1);
    QCOMPARE(sperre(*m_dm, QStringLiteral("3000")), 0);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("")), 0);
    QVERIFY(m_dm->OffenesProjekt.isEmpty());

    // A number that exists, trailing blanks aside, is refused.
    m_dm->Verbindung().exec(QStringLiteral("insert into projekt (kommnr, lock, pos_oz) values ('4711      ', 0, ?)"), {false});
    // Search followed by "Suche Beenden" returns to the start view, which is the only view where
    // "Neu" is free.
    knopf(*m_w, "SpeedButtonSuchen")->click();
    knopf(*m_w, "SpeedButtonSuchenEnde")->click();
    knopf(*m_w, "SpeedButtonNeu")->click();
    nummer->setFocus();
    QTest::keyClicks(nummer, QStringLiteral("4711"));
    m_dialoge->clear();
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Projekt schon vorhanden!")});
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Bearbeiten);
    QCOMPARE(wert(*m_dm, QStringLiteral("select count(*) from projekt where rtrim(kommnr) = '4711'")).toInt(), 1);
    nummer->setFocus();
    nummer->selectAll();
    QTest::keyClicks(nummer, QStringLiteral("4712"));
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("4712")), 1);
    // Saving an existing project's header again is no new number.
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    m_dialoge->clear();
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QVERIFY(m_dialoge->texts().isEmpty());
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);

    // A record without number left behind: the next "Neu" asks to delete it.
    knopf(*m_w, "SpeedButtonSuchen")->click();
    knopf(*m_w, "SpeedButtonSuchenEnde")->click();
    knopf(*m_w, "SpeedButtonNeu")->click();
    knopf(*m_w, "SpeedButtonNichtSpeichern")->click();
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("")), 1);
    knopf(*m_w, "SpeedButtonSuchen")->click();
    knopf(*m_w, "SpeedButtonSuchenEnde")->click();
    m_dialoge->clear();
    // The answer "yes" is queued before "Neu". "Neu" finds the row without a number, asks, and
    // switches to the delete confirmation. "Ja" removes only that row; 1000 and its two positions
    // stay.
    m_dialoge->answer(true);
    knopf(*m_w, "SpeedButtonNeu")->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Datensatz ohne Projektnummer vorhanden! Bitte erst löschen!")});
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Loeschen);
    knopf(*m_w, "SpeedButtonJaLoeschen")->click();
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("")), 0);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("1000")), 1);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("position"), QStringLiteral("1000")), 2);
}

// "Neu", then "&Quorbex": the import gives the blank row the ERP's number and
// header. Saving finds that row under its new number, which is no other
// project's; another project's number is still refused.
void TestRavezuzForm::saveAfterImport() {
    TESTDB_FRESH(s);
    starten(s);
    QString erpNummer;
    // This stands in for the import window. It writes the number and the header text into the
    // current project row, the blank one "Neu" posted, and posts it.
    m_w->fensterVerbinden(QStringLiteral("SucheQuorbex"), [&] {
        data::TableDataSet* p = m_dm->TabProjekt;
        p->edit();
        p->fieldByName(QStringLiteral("kommnr")).setValue(erpNummer);
        p->fieldByName(QStringLiteral("Bezeichn")).setValue(QStringLiteral("Müller Bäder"));
        p->post();
    });
    // Connected with a callback that does nothing.
    m_w->fensterVerbinden(QStringLiteral("PosAbgleichForm"), [] {});
    // Each import starts from the start view with a fresh "Neu" row. The check expects the lock to
    // have moved with the row to its imported number.
    auto importieren = [&](const QString& nr) {
        erpNummer = nr;
        knopf(*m_w, "SpeedButtonSuchen")->click();
        knopf(*m_w, "SpeedButtonSuchenEnde")->click();
        knopf(*m_w, "SpeedButtonNeu")->click();
        knopf(*m_w, "SpeedButtonQuorbex")->click();
        QCOMPARE(sperre(*m_dm, nr), 1);
        m_dialoge->clear();
    };
    auto* nummer = m_w->findChild<QLineEdit*>(QStringLiteral("DBEditProjektnummer"));
    auto* ort = m_w->findChild<QLineEdit*>(QStringLiteral("DBEdit15"));

    // The imported project with a changed header: saved.
    importieren(QStringLiteral("4711      "));
    ort->setFocus();
    QTest::keyClicks(ort, QStringLiteral("Essen"));
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QVERIFY2(m_dialoge->texts().isEmpty(), qPrintable(m_dialoge->texts().join('|')));
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);
    QCOMPARE(wert(*m_dm, QStringLiteral("select ort from projekt where kommnr = ?"), {erpNummer}).toString(),
             QStringLiteral("Essen"));
    QCOMPARE(sperre(*m_dm, erpNummer), 0);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QString()), 0);

    // Another project's number typed over the imported one: refused.
    importieren(QStringLiteral("4712"));
    nummer->setFocus();
    nummer->selectAll();
    QTest::keyClicks(nummer, QStringLiteral("2000"));
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Projekt schon vorhanden!")});
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Bearbeiten);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("2000")), 1);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("projekt"), QStringLiteral("4712")), 1);
}

void TestRavezuzForm::deleteProject() {
    TESTDB_FRESH(s);
    starten(s);
    oeffnen(QStringLiteral("1000"));
    // The line editor has the measurement positions linked to a sheet.
    m_dm->Rel_TabRavezuzPos_TabBlatt();
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    knopf(*m_w, "SpeedButtonLoeschen")->click();
    knopf(*m_w, "SpeedButtonJaLoeschen")->click();
    // Every table belonging to 1000 must be emptied, while 2000 keeps at least one row in each.
    for (const char* t : {"projekt", "los", "titel", "position", "posmenge", "aufpos", "berech", "blatt", "raum"}) {
        QVERIFY2(anzahl(*m_dm, QLatin1String(t), QStringLiteral("1000")) == 0, t);
        QVERIFY2(anzahl(*m_dm, QLatin1String(t), QStringLiteral("2000")) >= 1, t);
    }
    // Site-capture rows stay.
    QCOMPARE(anzahl(*m_dm, QStringLiteral("erfass"), QStringLiteral("1000")), 1);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("posmenge"), QStringLiteral("2000")), 1);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("berech"), QStringLiteral("2000")), 1);
    // Back at the start: the project that became current is neither open nor
    // editable here, and its lock is left alone.
    QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Start);
    QVERIFY(m_dm->OffenesProjekt.isEmpty());
    QVERIFY(!sichtbarUndFrei(*m_w, "SpeedButtonBearbeiten"));
    QVERIFY(m_w->findChild<QLineEdit*>(QStringLiteral("DBEditProjektnummer"))->text().isEmpty());
    // No project is attached after the deletion, so the position set is empty. 1200's seeded lock
    // survives both the deletion and the close, and 2000's stays 0.
    QCOMPARE(m_dm->TabPosition->recordCount(), 0);
    QCOMPARE(sperre(*m_dm, QStringLiteral("1200")), 1);
    m_w->close();
    QCOMPARE(sperre(*m_dm, QStringLiteral("1200")), 1);
    QCOMPARE(sperre(*m_dm, QStringLiteral("2000")), 0);
}

void TestRavezuzForm::deleteFailureKeepsProject() {
    TESTDB_FRESH(s);
    starten(s);
    oeffnen(QStringLiteral("1000"));
    // A table that cannot be reached makes the deletion fail half way.
    m_dm->TabRaum->close();
    m_dm->Verbindung().exec(QStringLiteral("drop table raum"));
    m_dialoge->clear();
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    knopf(*m_w, "SpeedButtonLoeschen")->click();
    knopf(*m_w, "SpeedButtonJaLoeschen")->click();
    QCOMPARE(m_dialoge->messages().size(), 1);
    QCOMPARE(m_dialoge->messages().first().kind, dialogs::Kind::Error);
    // raum is left out of the list because it was dropped. Every other table still has 1000's
    // rows, so the deletion was not left half done, and 1000 remains the current project.
    for (const char* t : {"projekt", "los", "titel", "position", "aufpos", "berech", "blatt"})
        QVERIFY2(anzahl(*m_dm, QLatin1String(t), QStringLiteral("1000")) >= 1, t);
    QCOMPARE(m_dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("1000"));
}

void TestRavezuzForm::releaseLockByHand_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("satzsperre");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s mit Satzsperre", e) << e << true;
        QTest::addRow("%s ohne Satzsperre", e) << e << false;
    }
}

void TestRavezuzForm::releaseLockByHand() {
    TESTDB_FRESH(s);
    QFETCH(bool, satzsperre);
    starten(s);
    // IniDaten.Satzsperre is set after the window is shown and before the popup handler runs. The
    // handler then enables "Sperre löschen" only when the switch is on.
    IniDaten.Satzsperre = satzsperre;
    suchen(QStringLiteral("1200"));
    m_w->PopupMenuGrid1Popup();
    QAction* a = m_w->befehl(QStringLiteral("Sperrelschen1"));
    QCOMPARE(a->text(), QStringLiteral("Sperre löschen"));
    QCOMPARE(a->isEnabled(), satzsperre);
    m_dialoge->clear();
    a->trigger();
    // With the switch on, 1200's lock drops to 0 after a warning. With it off, the lock stays 1
    // and the lock label stays visible.
    QCOMPARE(sperre(*m_dm, QStringLiteral("1200")), satzsperre ? 0 : 1);
    if (satzsperre)
        QCOMPARE(m_dialoge->texts(),
                 QStringList{QStringLiteral("ACHTUNG ! Kein anderer Arbeitsplatz darf das Programm benutzen.")});
    QCOMPARE(m_w->findChild<QLabel*>(QStringLiteral("LabelLock"))->isVisibleTo(m_w.get()), !satzsperre);
}

void TestRavezuzForm::ozNumbering() {
    TESTDB_FRESH(s);
    starten(s);
    // Reads the posnr_oz values of one project, ordered by posnr, so the first entry belongs to
    // 0102 and the second to 0203.
    auto oz = [&](const char* tabelle, const char* kommnr) {
        QStringList out;
        QSqlQuery q = m_dm->Verbindung().exec(
            QStringLiteral("select posnr_oz from %1 where kommnr = ? order by posnr").arg(QLatin1String(tabelle)),
            {QString::fromLatin1(kommnr)});
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    // Without a mask: the message and nothing else.
    oeffnen(QStringLiteral("2000"));
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    auto* box = m_w->findChild<QCheckBox*>(QStringLiteral("DBCBPosNr"));
    m_dialoge->clear();
    // 2000 has no mask: the message appears, the box still ends up checked, and no position is
    // numbered.
    box->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Keine OZ-Maske vorhanden.")});
    QVERIFY(box->isChecked());
    QCOMPARE(oz("position", "2000"), (QStringList{QString(), QString()}));
    // Discarding drops 2000's change to the box.
    knopf(*m_w, "SpeedButtonNichtSpeichern")->click();

    // With the mask "1122": renumbered without a question while no number exists.
    oeffnen(QStringLiteral("1000"));
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    m_dialoge->clear();
    // 1000 has mask "1122" and no OZ number yet, so checking the box renumbers without asking.
    // 0102 becomes "01.02" and 0203 becomes "02.03", the measurement position follows, and the
    // current record in TabPosition shows the new value.
    box->click();
    QVERIFY(m_dialoge->texts().isEmpty());
    QCOMPARE(oz("position", "1000"), (QStringList{"01.02", "02.03"}));
    QCOMPARE(oz("aufpos", "1000"), QStringList{"01.02"});
    QCOMPARE(m_dm->TabPosition->fieldByName(QStringLiteral("posnr_oz")).asString(), QStringLiteral("01.02"));
    QCOMPARE(oz("position", "2000"), (QStringList{QString(), QString()}));

    // Unchecking changes nothing; checking again asks, and only "Ja" renumbers.
    m_dm->Verbindung().exec(QStringLiteral("update position set posnr_oz = 'alt' where kommnr = '1000'"));
    m_dm->TabPosition->refresh();
    box->click();
    QVERIFY(m_dialoge->texts().isEmpty());
    m_dialoge->answer(false);
    box->click();
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Positionsnummern sind bereits umgerechnet. Neu übernehmen")});
    QCOMPARE(oz("position", "1000"), (QStringList{"alt", "alt"}));
    box->click();
    m_dialoge->answer(true);
    box->click();
    QCOMPARE(oz("position", "1000"), (QStringList{"01.02", "02.03"}));
    knopf(*m_w, "SpeedButtonSpeichern")->click();
    // Saving stores the checked box as pos_oz true for 1000.
    QCOMPARE(wert(*m_dm, QStringLiteral("select pos_oz from projekt where kommnr = '1000'")).toBool(), true);
}

void TestRavezuzForm::quantitySummary() {
    TESTDB_FRESH(s);
    starten(s);
    // Every measurement position gets quantity 7, and all posmenge rows are removed, so the sum
    // can only come from aufpos. 2000's rows also get 7, but they must not be summed.
    m_dm->Verbindung().exec(QStringLiteral("update aufpos set aufmenge = 7"));
    m_dm->Verbindung().exec(QStringLiteral("delete from posmenge"));
    oeffnen(QStringLiteral("1000"));
    auto* tabs = m_w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    tabs->setCurrentWidget(m_w->findChild<QWidget*>(QStringLiteral("TabSheetTeilmenge")));
    // On the partial-quantity page the popup handler turns summing on and "Bearbeiten" off.
    m_w->PopupMenuGridPopup();
    QVERIFY(m_w->befehl(QStringLiteral("TRSummenberechnen1"))->isEnabled());
    QVERIFY(!m_w->befehl(QStringLiteral("Bearbeiten1"))->isEnabled());
    m_w->befehl(QStringLiteral("TRSummenberechnen1"))->trigger();
    // Unlocked afterwards although the project is open here.
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 0);
    QCOMPARE(wert(*m_dm, QStringLiteral("select menge from posmenge where kommnr = '1000'")).toDouble(), 7.0);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("posmenge"), QStringLiteral("2000")), 0);

    m_dm->Verbindung().exec(QStringLiteral("update aufpos set aufmenge = 9"));
    knopf(*m_w, "SpeedButtonTeilMengen")->click();
    QCOMPARE(wert(*m_dm, QStringLiteral("select menge from posmenge where kommnr = '1000'")).toDouble(), 9.0);
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 0);

    // Released here: a lock another workstation takes afterwards survives the close.
    QVERIFY(m_dm->OffenesProjekt.isEmpty());
    // The lock is set to 1 by hand, as another workstation would do. Closing the window must not
    // clear it.
    m_dm->Verbindung().exec(QStringLiteral("update projekt set lock = 1 where kommnr = '1000'"));
    m_w->close();
    QCOMPARE(sperre(*m_dm, QStringLiteral("1000")), 1);
}

void TestRavezuzForm::gridCommands() {
    TESTDB_FRESH(s);
    starten(s);
    oeffnen(QStringLiteral("1000"));
    QStringList geoeffnet;
    for (const QString& f : TRavezuzForm::fensterNamen())
        m_w->fensterVerbinden(f, [&geoeffnet, f] { geoeffnet << f; });
    auto* tabs = m_w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const QList<std::pair<const char*, const char*>> seiten = {
        {"TabSheetPosition", "ProjektPosForm"}, {"TabSheetBlatt", "BlattForm"},
        {"TabSheetRaum", "RaumForm"},           {"TabSheetTeilmenge", ""},
        {"TabSheetRavezuzBaustelle", "CopyFormBaustelle"}, {"TabSheetNachtrag", "NachtragFormBaustelle"}};
    for (const auto& [seite, fenster] : seiten) {
        tabs->setCurrentWidget(m_w->findChild<QWidget*>(QLatin1String(seite)));
        m_w->PopupMenuGridPopup();
        // An empty window name marks the partial-quantity page, which has summing instead of a
        // window to edit in.
        const bool teilmengen = !*fenster;
        QCOMPARE(m_w->befehl(QStringLiteral("Bearbeiten1"))->isEnabled(), !teilmengen);
        QCOMPARE(m_w->befehl(QStringLiteral("TRSummenberechnen1"))->isEnabled(), teilmengen);
        geoeffnet.clear();
        m_w->befehl(QStringLiteral("Bearbeiten1"))->trigger();
        QCOMPARE(geoeffnet, teilmengen ? QStringList() : QStringList{QString::fromLatin1(fenster)});
    }
    QVERIFY(m_w->befehl(QStringLiteral("Ausgabe1"))->isEnabled());
    QVERIFY(m_w->befehl(QStringLiteral("SpeedButtonQuorbex"))->isEnabled());

    // The supplement grid is bold for measurement positions with lfdposnr 0.
    m_dm->Verbindung().exec(QStringLiteral("update aufpos set lfdposnr = 0"));
    m_dm->TabRavezuzPos->refresh();
    auto* nachtrag = m_w->findChild<TDBBGrid*>(QStringLiteral("DBBGridNachtrag"));
    QStyleOptionViewItem opt;
    QImage bild(10, 10, QImage::Format_ARGB32);
    QPainter p(&bild);
    for (int c = 0; c < nachtrag->model()->columnCount(); ++c) {
        opt.font.setBold(false);
        nachtrag->OnDrawColumnCell(*nachtrag, p, opt, nachtrag->model()->index(0, c));
        QVERIFY(opt.font.bold());
    }
    QVERIFY(!nachtrag->spalteSichtbar(QStringLiteral("kommnr")));

    // The mouse wheel moves the grid's data set by one record.
    tabs->setCurrentWidget(m_w->findChild<QWidget*>(QStringLiteral("TabSheetPosition")));
    auto* pos = m_w->findChild<TDBBGrid*>(QStringLiteral("DBGridPosition"));
    // A wheel delta of -120 is one notch downward and moves the position set from the first record
    // (recNo 0) to recNo 1.
    m_dm->TabPosition->first();
    QWheelEvent runter(QPointF(5, 5), pos->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pos->viewport(), &runter);
    QCOMPARE(m_dm->TabPosition->recNo(), 1);

    // Ctrl+Del never deletes a bill position, whose quantities would stay behind.
    m_dialoge->clear();
    pos->setFocus();
    // On the position grid, Ctrl+Del neither asks nor deletes; both positions remain.
    QTest::keyClick(pos, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(anzahl(*m_dm, QStringLiteral("position"), QStringLiteral("1000")), 2);
    QVERIFY(m_dialoge->texts().isEmpty());
    // A site-capture row may go, after the question.
    auto* baustelle = m_w->findChild<TDBBGrid*>(QStringLiteral("DBBGridBaustelle"));
    tabs->setCurrentWidget(m_w->findChild<QWidget*>(QStringLiteral("TabSheetRavezuzBaustelle")));
    // A "yes" is queued for the question the site-capture grid asks before it removes 1000's
    // erfass row.
    m_dialoge->answer(true);
    baustelle->setFocus();
    QTest::keyClick(baustelle, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_dialoge->texts(), QStringList{QStringLiteral("Datensatz löschen?")});
    QCOMPARE(anzahl(*m_dm, QStringLiteral("erfass"), QStringLiteral("1000")), 0);
}

// At the default 900 x 700: the search list has its height, columns fit their
// content with the last one taking the rest, header texts stay readable and
// long subject lines show their start. AUFMASS_SCREENSHOTS names a folder for
// pictures of both views.
void TestRavezuzForm::layoutAtDefaultSize() {
    TESTDB_FRESH(s);
    starten(s);
    const QString lang = QStringLiteral("Erneuerung der Heizungsanlage, Bauabschnitt Nord 2");
    m_dm->Verbindung().exec(QStringLiteral("update projekt set betr_1 = ?, baustelle = 'Schulstraße 12' where kommnr = '1000'"),
                            {lang});
    m_dm->Verbindung().exec(QStringLiteral("update position set posbez1 = 'Heizkörper Typ 22, 600 x 1000, montiert'"));
    // Hiding and showing the window again must bring it back at the designed 900 x 700 after the
    // long texts have been written.
    m_w->hide();
    m_w->show();
    QCOMPARE(m_w->size(), QSize(900, 700));
    const QString ordner = qEnvironmentVariable("AUFMASS_SCREENSHOTS");
    oeffnen(QStringLiteral("1000"));
    QApplication::processEvents();
    auto* betreff = m_w->findChild<QLineEdit*>(QStringLiteral("DBEdit9"));
    QCOMPARE(betreff->text(), lang);
    // A cursor at 0 keeps the start of the long subject line in view.
    QCOMPARE(betreff->cursorPosition(), 0);
    // Read-only header fields keep dark text on white.
    auto* baustelle = m_w->findChild<QLineEdit*>(QStringLiteral("DBEdit3"));
    // The site field is either disabled or read-only. In both the Disabled and the Current group
    // its text must keep a lightness below 100.
    QVERIFY(!baustelle->isEnabled() || baustelle->isReadOnly());
    QVERIFY(baustelle->palette().color(QPalette::Disabled, QPalette::Text).lightness() < 100);
    QVERIFY(baustelle->palette().color(QPalette::Current, QPalette::Text).lightness() < 100);
    auto* grid = m_w->findChild<TDBBGrid*>(QStringLiteral("DBGridPosition"));
    const int letzte = grid->model()->columnCount() - 1;
    int summe = 0;
    // Hidden columns do not count. The visible widths must fill the viewport to within 2 pixels,
    // column 0 must stay under 100, and column 4 must be more than twice as wide as column 0.
    for (int c = 0; c <= letzte; ++c)
        if (!grid->isColumnHidden(c)) summe += grid->columnWidth(c);
    // The columns fill the grid; the position number is narrow, the text wide.
    QVERIFY2(summe >= grid->viewport()->width() - 2, qPrintable(QString::number(summe)));
    QVERIFY(grid->columnWidth(0) < 100);
    QVERIFY(grid->columnWidth(4) > grid->columnWidth(0) * 2);
    if (!ordner.isEmpty()) m_w->grab().save(ordner + QStringLiteral("/offen.png"));
    // Delete confirmation: still dark text, now on light red.
    knopf(*m_w, "SpeedButtonBearbeiten")->click();
    knopf(*m_w, "SpeedButtonLoeschen")->click();
    QVERIFY(baustelle->palette().color(QPalette::Current, QPalette::Text).lightness() < 100);
    QCOMPARE(baustelle->palette().color(QPalette::Current, QPalette::Base), QColor(255, 128, 128));
    if (!ordner.isEmpty()) m_w->grab().save(ordner + QStringLiteral("/loeschen.png"));
    knopf(*m_w, "SpeedButtonNeinLoeschen")->click();

    knopf(*m_w, "SpeedButtonSuchen")->click();
    QApplication::processEvents();
    auto* liste = m_w->findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // In the search view Panel5 is 350 pixels tall, and the project list inside it must get at
    // least 300.
    QCOMPARE(m_w->findChild<QWidget*>(QStringLiteral("Panel5"))->height(), 350);
    QVERIFY2(liste->height() >= 300, qPrintable(QString::number(liste->height())));
    int projektSumme = 0;
    for (int c = 0; c < liste->model()->columnCount(); ++c) projektSumme += liste->columnWidth(c);
    QVERIFY(projektSumme >= liste->viewport()->width() - 2);
    if (!ordner.isEmpty()) m_w->grab().save(ordner + QStringLiteral("/suche.png"));
}

void TestRavezuzForm::helpAndSettings() {
    TESTDB_FRESH(s);
    starten(s);
    // The switches are read whenever the window is shown.
    IniDaten.RavezuzNotebook = true;
    IniDaten.Entwicklerversion = true;
    m_w->hide();
    m_w->show();
    auto* tabs = m_w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(m_w->findChild<QWidget*>(QStringLiteral("TabSheetRavezuzBaustelle")))));
    QVERIFY(m_w->befehl(QStringLiteral("Datenstruktur1"))->isVisible());
    IniDaten.RavezuzNotebook = false;
    IniDaten.Entwicklerversion = false;
    m_w->hide();
    m_w->show();
    QVERIFY(tabs->isTabVisible(tabs->indexOf(m_w->findChild<QWidget*>(QStringLiteral("TabSheetRavezuzBaustelle")))));
    QVERIFY(!m_w->befehl(QStringLiteral("Datenstruktur1"))->isVisible());

    // Help: the menu opens context 1000; F1 the context of the active window.
    QFile chm(help::helpFile());
    QVERIFY(chm.open(QIODevice::WriteOnly));
    chm.close();
    const auto weg = qScopeGuard([&] { chm.remove(); });
    m_w->befehl(QStringLiteral("Hilfe2"))->trigger();
    QWidget dialog(m_w.get(), Qt::Dialog);
    // The dialog gets context 1110. F1 in its edit uses the dialog's context, while the window's
    // own grid reports the window's context, 1000.
    TRavezuzForm::HilfeKontextSetzen(&dialog, 1110);
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    QCOMPARE(g_hilfe, (QList<int>{1000, 1110}));
    QCOMPARE(TRavezuzForm::HilfeKontext(edit), 1110);
    QCOMPARE(TRavezuzForm::HilfeKontext(m_w->findChild<QWidget*>(QStringLiteral("DBGrid1"))), 1000);

    // "Info" shows the About box modally.
    QString titel;
    // Runs once the modal loop of "Info" is running. It records the title and closes the box;
    // without it, trigger() would not return.
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            titel = m->windowTitle();
            m->close();
        }
    });
    m_w->befehl(QStringLiteral("Info1"))->trigger();
    QCOMPARE(titel, QStringLiteral("Info"));
}

// A database this program's user may not write (a file, read-only for the
// user, on the local engine; a server database set to read only): the
// projects can be searched as a person does it, but opening one (it writes
// the lock) and a new project are refused in German with the data layer's
// reason before anything is written; the window stays where it was.
void TestRavezuzForm::readOnlyDatabase() {
    TESTDB_FRESH(s);
    {
        // Builds the database with a module of its own: two free projects, rows only for 2000, and
        // the start-up check. It is then closed before write protection is applied.
        auto dm = dmfixture::erzeugen(s);
        DatenModul = dm.get();
        projekt(*dm, QStringLiteral("1000"), QStringLiteral("Neubau Schule"), 0);
        projekt(*dm, QStringLiteral("2000"), QStringLiteral("Mensa Süd"), 0);
        projektMitZeilen(*dm, QStringLiteral("2000"));
        DBCheck(dm->Verbindung(), s.databaseName);  // as a start leaves it
        dm->SitzungenSchliessen();
        DatenModul = nullptr;
    }
    const bool pg = s.engine() == data::Engine::PostgreSQL;
    const QString datei = s.sqliteFile();
    // Held in an optional so the protection can be lifted at a chosen point, before the final
    // checks reopen the database.
    std::optional<NurLesend> schutz(s);
    QVERIFY(schutz->ok());
    // The file's checksum before the run. Only the SQLite case compares it at the end.
    const QByteArray vorher = pruefsumme(datei);
    {
        FremderBenutzer nobody;
        dmfixture::iniFuer(s);
        m_dm = std::make_unique<TDatenModul>();
        DatenModul = m_dm.get();
        m_dm->DatenbankIniSetzen();
        m_dm->Verbindung();  // opened as the start-up opens it
        dmfixture::oeffnen(*m_dm);
        m_w = std::make_unique<TRavezuzForm>(m_dm.get());
        m_w->show();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        m_dialoge->clear();
        // The connection must report that it may not write, with an explanation that names the
        // PostgreSQL database or the SQLite file.
        const data::WriteAccess schreiben = m_dm->Verbindung().writeAccess();
        QVERIFY(!schreiben.mayWrite());
        QVERIFY2(schreiben.explanation().contains(pg ? s.databaseName : datei), qPrintable(schreiben.explanation()));
        // What the start-up tells first.
        const QStringList hinweise = DBCheck(m_dm->Verbindung(), s.databaseName);
        QCOMPARE(hinweise.size(), 1);
        QVERIFY(hinweise.first().startsWith(schreiben.explanation()));
        meldungsbild::speichern(*m_w, QStringLiteral("Aufmaß"), hinweise.first(),
                                QStringLiteral("hauptfenster-nur-lesend-%1.png").arg(pg ? "postgres" : "sqlite"));

        // The search, by the keyboard.
        QTest::mouseClick(knopf(*m_w, "SpeedButtonSuchen"), Qt::LeftButton);
        auto* nummer = m_w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"));
        // A single keystroke "2" is enough to land on 2000. The short wait lets the search react
        // before the current record is read.
        QTest::keyClicks(nummer, QStringLiteral("2"));
        QTest::qWait(20);
        QCOMPARE(m_dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("2000"));
        QCOMPARE(m_dm->TabProjekt->fieldByName(QStringLiteral("Bezeichn")).asString(), QStringLiteral("Mensa Süd"));
        QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Suche);

        // Opening it: refused, the search stays.
        QTest::mouseClick(knopf(*m_w, "SpeedButtonProjektOpen"), Qt::LeftButton);
        QCOMPARE(m_dialoge->texts(),
                 QStringList{QStringLiteral("Das Projekt „2000“ kann nicht geöffnet werden: das Öffnen sperrt es für die "
                                            "anderen Arbeitsplätze, und dazu muss die Datenbank beschrieben werden. ") +
                             schreiben.explanation()});
        QCOMPARE(m_dialoge->messages().first().kind, dialogs::Kind::Error);
        QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Suche);
        meldungsbild::speichern(*m_w, QStringLiteral("Aufmaß"), m_dialoge->texts().first(),
                                QStringLiteral("projekt-oeffnen-verweigert-%1.png").arg(pg ? "postgres" : "sqlite"));
        QVERIFY(m_dm->OffenesProjekt.isEmpty());
        m_dialoge->clear();

        // A new project: refused, the start view stays.
        QTest::mouseClick(knopf(*m_w, "SpeedButtonSuchenEnde"), Qt::LeftButton);
        QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Start);
        // "Neu" is refused the same way. No row is being edited and the count stays at 2.
        QTest::mouseClick(knopf(*m_w, "SpeedButtonNeu"), Qt::LeftButton);
        QCOMPARE(m_dialoge->texts(),
                 QStringList{QStringLiteral("Es kann kein neues Projekt angelegt werden. ") + schreiben.explanation()});
        QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Start);
        QVERIFY(!m_dm->TabProjekt->isEditing());
        QCOMPARE(m_dm->TabProjekt->recordCount(), 2);

        // Everything is torn down inside the block, while FremderBenutzer is still in scope, so
        // cleanup later finds m_w and m_dm already null.
        m_w.reset();
        m_dm->SitzungenSchliessen();
        m_dm.reset();
        DatenModul = nullptr;
    }
    // Nothing was written: not the lock, not a project, not a byte.
    schutz.reset();
    if (pg) {
        data::Connection c(s);
        c.open();
        QSqlQuery q = c.exec(QStringLiteral("select count(*), sum(lock) from projekt"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 0);
    } else {
        QCOMPARE(pruefsumme(datei), vorher);
    }
}

// QTEST_MAIN calls initMain before it creates the QApplication, so the screen is set up before any
// window exists.
QTEST_MAIN(TestRavezuzForm)
#include "tst_ravezuzform.moc"
