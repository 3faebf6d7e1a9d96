// The output dialog headless: presets per output, the exclusion of the range
// box and "alle Positionen", opening, pages, the preview hook, the data view
// with composed and free statements on both engines, and the statement file.
#include "datenmodulfixture.h"
#include "scripteddialogs.h"
#include "scriptedfiles.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "core/leserolle.h"
#include "output/ausgabeform.h"
#include "output/berichtssql.h"
#include "output/berichtsvorschau.h"
#include "output/freiabfrage.h"
#include "output/textdatei.h"
#include "platform/data/querydataset.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Same lookup as in the report test: a missing control stops the run through qFatal rather than
// failing one row.
template <typename T = QWidget>
T* kind(QWidget& w, const QString& name)
{
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("control %s missing", qPrintable(name));
    return c;
}

// The list row is the output number; AusgabeOptionen values such as Raumbuch are used directly as
// rows. Row 8 is the free-statement output that the SQL tests select.
void waehlen(TAusgabeForm& f, int ausgabe) { kind<QListWidget>(f, "ListBox1")->setCurrentRow(ausgabe); }

// The output dialog on a data module without a database, shown on its page
// of the free statement, with the messages and the file dialogs scripted.
struct SqlSeite {
    // Members are built in declaration order, so dm, dlg and files exist before f takes &dm. f is
    // destroyed first, while the data module it points to still exists. Selecting row 8 makes the
    // memo editable.
    SqlSeite() : f(nullptr, &dm)
    {
        f.show();
        waehlen(f, 8);
    }
    TDatenModul dm;
    ScriptedDialogs dlg;
    ScriptedFiles files;
    TAusgabeForm f;
};

// A project with one sheet, room and measured line, on the test row's engine.
std::unique_ptr<TDatenModul> mitProjekt(const data::ServerSettings& s, bool posOz = false)
{
    // Every composed output then finds exactly one row: one project K1 with one position, one
    // measured line on sheet "1" and room "1" whose berech total is 2.5, one 'TR' quantity of 2.5,
    // and one erfass row. The ansicht and datenansicht rows expect exactly that one row.
    auto dm = dmfixture::erzeugen(s);
    dmfixture::projekt(*dm, "K1");
    // pos_oz comes from the caller, so posOz can try both project values on the same data.
    dm->Verbindung().exec("update projekt set pos_oz = ?", {posOz});
    const int pos = dmfixture::position(*dm, "K1", "1");
    const int ap = dmfixture::aufpos(*dm, "K1", pos, dmfixture::blatt(*dm, "K1", "1", 1), dmfixture::raum(*dm, "K1", "1"));
    dm->Verbindung().exec("update aufpos set posnr = '1' where lfdnr = ?", {ap});
    dm->Verbindung().exec("insert into berech (kommnr, aufmassposnr, lfdznr, gesamt) values ('K1', ?, 1, 2.5)", {ap});
    dm->Verbindung().exec("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) values ('K1', ?, 'TR', 1, 2.5)", {pos});
    // The site-sheet output reads this table; ansichtFehler drops it to make that statement fail.
    dm->Verbindung().exec("insert into erfass (kommnr, blattnr, posnr) values ('K1', '1', '1')");
    // Opened last, so the data module's queries see every row written above.
    dmfixture::oeffnen(*dm);
    return dm;
}

// What a statement must never change: every table's rows, the sequences, a
// second workstation's connection, advisory locks.
struct Zustand {
    // Keys are lower-cased table names; each value is the table's rows as "a|b" lines joined by
    // newlines.
    QMap<QString, QString> tabellen;  // name -> its rows as text
    QMap<QString, QString> folgen;    // sequence -> its value
    // Only filled on PostgreSQL; on SQLite both sides stay 0, so the comparison still holds there.
    int sperren = 0;
    // Three values joined by newlines. The last is the watching connection's backend number, so a
    // changed session of that connection counts as a changed state.
    QString server;  // large objects, replication slots, the session's number
    // Two snapshots are equal only when every table's rows, every sequence value, the lock count
    // and the server line all match.
    bool operator==(const Zustand& o) const
    {
        return tabellen == o.tabellen && folgen == o.folgen && sperren == o.sperren && server == o.server;
    }
};

// Returns one string per result row with the column values joined by '|'. A row ("K1", 2.5)
// becomes "K1|2.5"; a statement with no rows gives an empty list.
QStringList spalte(data::Connection& c, const QString& sql)
{
    QStringList out;
    QSqlQuery q = c.exec(sql);
    while (q.next()) {
        QStringList werte;
        for (int i = 0; i < q.record().count(); ++i) werte << q.value(i).toString();
        out << werte.join(QLatin1Char('|'));
    }
    return out;
}

Zustand zustand(data::Connection& c)
{
    Zustand z;
    const bool pg = c.engine() == data::Engine::PostgreSQL;
    // PostgreSQL lists only the tables of the current schema; SQLite lists every table in
    // sqlite_master.
    const QStringList namen = spalte(c, pg ? "select table_name from information_schema.tables where table_schema = current_schema()"
                                           : "select name from sqlite_master where type = 'table'");
    // Ordering each dump by its first column makes equal contents compare equal whatever order the
    // engine returns them in. Lower-casing maps both catalogs' spellings of a name onto one key.
    for (const QString& t : namen) z.tabellen[t.toLower()] = spalte(c, "select * from " + t + " order by 1").join('\n');
    // Each "name|value" line is split at its first '|'. coalesce turns a sequence that has never
    // been used, whose last_value is null, into 0.
    for (const QString& f : spalte(c, pg ? "select sequencename, coalesce(last_value, 0) from pg_sequences"
                                         : "select name, seq from sqlite_sequence"))
        z.folgen[f.section('|', 0, 0)] = f.section('|', 1);
    if (pg) {
        // Of this database: a program starting on another database of the
        // server holds its own while it sets its tables up.
        z.sperren = spalte(c, "select count(*) from pg_locks where locktype = 'advisory' "
                              "and database = (select oid from pg_database where datname = current_database())")
                        .value(0)
                        .toInt();
        // (Roles come and go with the tests running beside this one; none of
        // the statements may make one, and the reading role cannot.)
        z.server = spalte(c, "select (select count(*) from pg_largeobject_metadata), "
                             "(select count(*) from pg_replication_slots), pg_backend_pid()")
                       .join('\n');
    }
    return z;
}

// A refusal in German: the sentence of the program first, the engine's text
// at most below it.
bool deutsch(const QString& meldung)
{
    // The first line has to start with one of five German words and a space and end in a full
    // stop, followed by a line break or the end. "Es ist keine Abfrage angegeben." matches; a
    // message starting "syntax error" does not, and neither does a German first line without a
    // final full stop.
    static const QRegularExpression satz(QStringLiteral("^(Die|Der|Das|Es|Für) [^\\n]*\\.(\\n|$)"));
    return satz.match(meldung).hasMatch();
}

// Runs the free statement through the dialog, typed into the memo or loaded
// from a statement file; the rows shown, or -1 when refused (*meldung).
// The rows of an open data set as text, and its column names.
QString zeilenText(data::DataSet& d)
{
    // Moves the data set to its first row and leaves it at eof. Fields are joined by '|' and rows
    // by newlines; an empty set gives an empty text.
    QStringList out;
    d.first();
    while (!d.eof()) {
        QStringList werte;
        for (int i = 0; i < d.fieldCount(); ++i) werte << d.field(i).asString();
        out << werte.join('|');
        d.next();
    }
    return out.join('\n');
}

// Names come in field order, so legitim can compare them joined by ',' against a fixed list.
QStringList spaltenNamen(data::DataSet& d)
{
    QStringList out;
    for (int i = 0; i < d.fieldCount(); ++i) out << d.field(i).fieldName();
    return out;
}

// Returns -1 unless the data view actually opens, because gezeigt only changes inside the hook. A
// refused statement therefore reads as -1, and its messages are joined by "\n---\n" into *meldung.
// zeilen and spalten are filled only when given and only when the view opens.
int frei(TAusgabeForm& f, TDatenModul& dm, const QString& sql, bool ausDatei, const QString& ordner, QString* meldung,
         QString* zeilen = nullptr, QStringList* spalten = nullptr)
{
    // These scripted dialogs and files exist only for this call, so messages from earlier steps of
    // a test are not counted here.
    ScriptedDialogs dlg;
    ScriptedFiles files;
    int gezeigt = -1;
    f.DatenAnsichtOeffnen = [&](data::DataSource* q) {
        gezeigt = q->dataSet()->recordCount();
        if (zeilen) *zeilen = zeilenText(*q->dataSet());
        if (spalten) *spalten = spaltenNamen(*q->dataSet());
    };
    waehlen(f, 8);
    auto* memo = kind<QPlainTextEdit>(f, "MemoSQL");
    if (ausDatei) {
        const QString pfad = ordner + "/abfrage.TXT";
        QString fehler;
        // Lines are split at '\n' only, so a lone CR stays inside its line in the file. A file
        // that cannot be written stops the run.
        if (!textDateiSchreiben(pfad, sql.split('\n'), &fehler)) qFatal("%s", qPrintable(fehler));
        // "vorher" marks the memo, so a load that leaves it untouched fails the comparison below.
        memo->setPlainText("vorher");
        files.answer(pfad);
        kind<QPushButton>(f, "SpeedButtonSQLLaden")->click();
        // (The memo takes a lone CR for a line break, as when typed.)
        if (memo->toPlainText() != QString(sql).replace('\r', '\n')) qFatal("statement file not loaded whole");
    } else {
        memo->setPlainText(sql);
    }
    // The data button runs the check and, if the statement passes, opens the view through the hook
    // set above.
    kind<QPushButton>(f, "SpeedButtonDaten")->click();
    *meldung = dlg.texts().join("\n---\n");
    // Both a shown statement and a refused one must leave the free-statement query closed; qFatal
    // stops all rows at once if it is left open.
    if (dm.QSQLAbfrage->isActive()) qFatal("query left open");
    return gezeigt;
}

}  // namespace

class TstAusgabeForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void voreinstellungen_data();
    void voreinstellungen();
    void bereichUndAllePos_data();
    void bereichUndAllePos();
    void oeffnen();
    void ohneDatenExport();
    void seitenwechsel();
    void tasten();
    void posOz_data();
    void posOz();
    void ansicht_data();
    void ansicht();
    void ansichtFehler_data();
    void ansichtFehler();
    void datenansicht_data();
    void datenansicht();
    void freieAbfrage_data();
    void freieAbfrage();
    void sqlDatei();
    void sqlDateiFehler();
    void feindlich_data();
    void feindlich();
    void legitim_data();
    void legitim();
    void groesse_data();
    void groesse();
    void nochmalKlicken();
    void ladenBrichtAb();
};

// DatenExport on means the data page and the Daten button exist in every test unless one turns
// them off, as ohneDatenExport does. ControlZeit off is the base case that voreinstellungen
// switches per row.
void TstAusgabeForm::init()
{
    IniVorbelegen();
    IniDaten.DatenExport = true;
    IniDaten.ControlZeit = false;
    berichtssql::zuruecksetzen();
}

// Selections one after the other, the settings, then one control's state.
void TstAusgabeForm::voreinstellungen_data()
{
    // folge lists outputs selected in turn. sichtbar, aktiv and an use -1 to skip the check and 0
    // or 1 to expect false or true; text, when not empty, is compared to the button's caption.
    QTest::addColumn<QList<int>>("folge");
    QTest::addColumn<bool>("zeit");
    QTest::addColumn<bool>("mitDaten");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("sichtbar");  // -1: not checked
    QTest::addColumn<int>("aktiv");
    QTest::addColumn<int>("an");
    QTest::addColumn<QString>("text");
    // Example: "posliste dann blatt vorschub" selects 4 and then 1. It expects CheckBoxVorschub
    // visible and unchecked, with its enabled state unchecked.
    auto row = [](const char* n, QList<int> folge, bool zeit, bool mitDaten, const char* c, int s, int a, int an,
                  const char* text = "") {
        QTest::newRow(n) << folge << zeit << mitDaten << QString(c) << s << a << an << QString(text);
    };
    row("liste blatt", {0}, false, false, "CheckBoxBlatt", 1, 1, 0);
    row("liste raum", {0}, false, false, "CheckBoxRaum", 1, 1, 0);
    row("liste sort", {0}, false, false, "RadioSortierung2", 1, -1, 1);
    row("liste zwsummen", {0}, false, false, "CheckBoxZwSummen", 0, -1, -1);
    row("liste auswahl", {0}, false, false, "GroupBoxAuswahl", 0, -1, -1);
    row("liste bereich", {0}, false, false, "CheckBoxBlattRaum", 0, 0, 1, "Blatt-Nr.");
    row("liste betreff", {0}, false, false, "EditBetreff", 1, -1, -1);
    row("liste variante", {0}, false, false, "RadioGroupVariante", 0, -1, -1);
    row("blatt blatt", {1}, false, false, "CheckBoxBlatt", 1, 0, 1);
    row("blatt_A blatt", {2}, false, false, "CheckBoxBlatt", 1, 0, 1);
    row("blatt sort", {1}, false, false, "RadioSortierung0", 1, -1, 1);
    row("blatt bereich", {1}, false, false, "CheckBoxBlattRaum", 1, 0, 1, "Blatt-Nr.");
    row("blatt von", {1}, false, false, "Edit1", 1, 1, -1);
    row("blatt mit daten", {1}, false, false, "CheckBoxMitDaten", 0, -1, -1);
    row("blatt allepos", {1}, false, false, "CheckBoxAllePos", 0, -1, 0);
    row("raumbuch raum", {3}, false, false, "CheckBoxRaum", 1, 0, 1);
    row("raumbuch blatt", {3}, false, false, "CheckBoxBlatt", 1, 1, 0);
    row("raumbuch sort", {3}, false, false, "RadioSortierung1", 1, -1, 1);
    row("raumbuch bereich", {3}, false, false, "CheckBoxBlattRaum", 1, 0, 1, "Raum-Nr.");
    row("posliste vorschub", {4}, false, false, "CheckBoxVorschub", 1, -1, 0);
    row("posliste dann blatt vorschub", {4, 1}, false, false, "CheckBoxVorschub", 1, -1, 0);
    row("posliste zwsummen", {4}, false, false, "CheckBoxZwSummen", 1, -1, -1);
    row("posliste ueber", {4}, false, false, "CheckBoxUeber", 1, -1, -1);
    row("posliste sortierung", {4}, false, false, "RadioGroupSortierung", 0, -1, -1);
    row("posliste variante", {4}, false, false, "RadioVariantePosliste0", 1, -1, 1);
    row("posliste bereich", {4}, false, false, "CheckBoxBlattRaum", 1, 0, 1, "Positionsnr.");
    row("teilrechnung gruppierung", {5}, false, false, "GroupBoxGruppierung", 0, -1, -1);
    row("teilrechnung ohne zeit auswahl", {5}, false, false, "GroupBoxAuswahl", 0, -1, -1);
    row("teilrechnung ohne zeit angebot", {5}, false, false, "CheckBoxAuchAngebot", 0, -1, -1);
    // Rows with zeit true set ControlZeit before the dialog is built. The partial-invoice output
    // then shows CheckBoxAuchAngebot and hides the range box and Edit1.
    row("teilrechnung zeit angebot", {5}, true, false, "CheckBoxAuchAngebot", 1, -1, -1);
    row("teilrechnung zeit bereich", {5}, true, false, "CheckBoxBlattRaum", 0, 0, 1);
    row("teilrechnung zeit von", {5}, true, false, "Edit1", 0, 0, -1);
    row("teilrechnung betreff", {5}, false, false, "EditBetreff", 1, -1, -1);
    row("teilrechnung posoz", {5}, false, false, "CheckBoxPosOZ", 1, -1, -1);
    row("baustelle einstellungen", {6}, false, false, "GroupBoxSettings", 0, -1, -1);
    // Selecting the room book and then the site sheets checks what the site sheets end up with:
    // the range box visible, enabled, checked and captioned "Blatt-Nr.", and Edit2 enabled.
    row("baustelle nach raumbuch bereich", {3, 6}, false, false, "CheckBoxBlattRaum", 1, 1, 1, "Blatt-Nr.");
    row("baustelle nach raumbuch bis", {3, 6}, false, false, "Edit2", 1, 1, -1);
    row("baustelle allepos", {6}, false, false, "CheckBoxAllePos", 0, -1, 0);
    row("zettel variante", {7}, false, false, "RadioVariante0", 1, -1, 1);
    row("zettel mit daten", {7}, false, false, "CheckBoxMitDaten", 1, -1, 0);
    row("zettel vorschub", {7}, false, false, "CheckBoxVorschub", 0, -1, -1);
    row("zettel ohne daten auswahl", {7}, false, false, "GroupBoxAuswahl", 0, -1, -1);
    // mitDaten true checks CheckBoxMitDaten before the selection, so the blank forms' presets see
    // data turned on.
    row("zettel daten allepos", {7}, false, true, "CheckBoxAllePos", 1, -1, 0);
    row("zettel daten bereich", {7}, false, true, "CheckBoxBlattRaum", 1, 1, 1, "Blatt-Nr.");
    row("zettel gruppierung", {7}, false, false, "GroupBoxGruppierung", 0, -1, -1);
    row("sql ansicht", {8}, false, false, "SpeedButtonVorschau", 1, 0, -1);
    // Only the enabled state of the load button is checked here: enabled on the SQL output,
    // disabled on the list.
    row("sql laden", {8}, false, false, "SpeedButtonSQLLaden", -1, 1, -1);
    row("liste laden", {0}, false, false, "SpeedButtonSQLLaden", -1, 0, -1);
    row("sql einstellungen", {8}, false, false, "GroupBoxSettings", 0, -1, -1);
    row("sql sortierung", {8}, false, false, "RadioGroupSortierung", 0, -1, -1);
    row("sql auswahl", {8}, false, false, "GroupBoxAuswahl", 0, -1, -1);
}

// ControlZeit is set before the form is built and the data box before the selections, in the order
// the rows describe.
void TstAusgabeForm::voreinstellungen()
{
    QFETCH(QList<int>, folge);
    QFETCH(bool, zeit);
    QFETCH(bool, mitDaten);
    QFETCH(QString, control);
    QFETCH(int, sichtbar);
    QFETCH(int, aktiv);
    QFETCH(int, an);
    QFETCH(QString, text);
    IniDaten.ControlZeit = zeit;
    TDatenModul dm;
    TAusgabeForm f(nullptr, &dm);
    f.show();
    if (mitDaten) kind<QCheckBox>(f, "CheckBoxMitDaten")->setChecked(true);
    for (int a : folge) waehlen(f, a);
    QWidget* w = kind(f, control);
    // isVisibleTo(&f) judges visibility relative to the dialog, so a control counts as visible
    // whenever it would show with the dialog.
    if (sichtbar >= 0) QCOMPARE(w->isVisibleTo(&f), bool(sichtbar));
    if (aktiv >= 0) QCOMPARE(w->isEnabled(), bool(aktiv));
    // Only button rows set an or text; for a group box the cast would yield null, and those rows
    // leave an at -1 and text empty.
    if (an >= 0) QCOMPARE(qobject_cast<QAbstractButton*>(w)->isChecked(), bool(an));
    if (!text.isEmpty()) QCOMPARE(qobject_cast<QAbstractButton*>(w)->text(), text);
}

// The range box and "alle Positionen" are never both checked nor both
// unchecked, whether the user or the program changes them.
void TstAusgabeForm::bereichUndAllePos_data()
{
    // klick is a comma list. "alle" and "bereich" click the two boxes and "baustelle" selects the
    // site-sheet output; "alle,alle" ends with the range box checked again.
    QTest::addColumn<QString>("klick");
    QTest::addColumn<bool>("bereich");
    QTest::newRow("alle an") << "alle" << false;
    QTest::newRow("alle an und aus") << "alle,alle" << true;
    QTest::newRow("bereich aus") << "bereich" << false;
    QTest::newRow("alle an, dann Voreinstellung der Baustelle") << "alle,baustelle" << true;
}

void TstAusgabeForm::bereichUndAllePos()
{
    QFETCH(QString, klick);
    QFETCH(bool, bereich);
    TDatenModul dm;
    TAusgabeForm f(nullptr, &dm);
    f.show();
    // Data is turned on before selecting the blank forms, the state in which both boxes are shown
    // (see "zettel daten allepos").
    kind<QCheckBox>(f, "CheckBoxMitDaten")->setChecked(true);
    waehlen(f, 7);
    auto* b = kind<QCheckBox>(f, "CheckBoxBlattRaum");
    auto* a = kind<QCheckBox>(f, "CheckBoxAllePos");
    for (const QString& k : klick.split(',')) {
        // A mouse click near the left edge, at mid-height, toggles the box the way a user does,
        // unlike setChecked.
        if (k == "alle") QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, a->height() / 2));
        if (k == "bereich") QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        if (k == "baustelle") waehlen(f, 6);
        // The rule is checked after every step, not only at the end, so a brief state with both
        // boxes equal also fails.
        QVERIFY(b->isChecked() != a->isChecked());
    }
    QCOMPARE(b->isChecked(), bereich);
}

void TstAusgabeForm::oeffnen()
{
    TDatenModul dm;
    // The statement set before the form exists appears in the memo character for character,
    // leading space included.
    dm.QPrintMassenzus->setSql(QStringLiteral(" select * from aufpos"));
    TAusgabeForm f(nullptr, &dm);
    // Building the form also sets the global AusgabeForm to it.
    QCOMPARE(AusgabeForm, &f);
    QCOMPARE(f.windowTitle(), QString("Ausgabe"));
    f.show();
    QCOMPARE(kind<QListWidget>(f, "ListBox1")->currentRow(), 0);
    QVERIFY(!kind<QCheckBox>(f, "CheckBoxBlatt")->isChecked());
    QVERIFY(!kind<QCheckBox>(f, "CheckBoxRaum")->isChecked());
    QVERIFY(kind<QRadioButton>(f, "RadioSortierung2")->isChecked());
    QCOMPARE(kind<QPlainTextEdit>(f, "MemoSQL")->toPlainText(), QString(" select * from aufpos"));
    QVERIFY(kind<QPlainTextEdit>(f, "MemoSQL")->isReadOnly());
    auto* seiten = kind<QTabWidget>(f, "PageControl1");
    QVERIFY(seiten->isTabVisible(1));
    QCOMPARE(seiten->currentWidget()->objectName(), QString("TabSheetSel"));
    QVERIFY(kind(f, "SpeedButtonDaten")->isVisibleTo(&f));
    // Size, minimum size and maximum size are all equal, so the dialog cannot be resized.
    QCOMPARE(f.size(), f.minimumSize());
    QCOMPARE(f.size(), f.maximumSize());
}

void TstAusgabeForm::ohneDatenExport()
{
    IniDaten.DatenExport = false;
    TDatenModul dm;
    TAusgabeForm f(nullptr, &dm);
    f.show();
    auto* seiten = kind<QTabWidget>(f, "PageControl1");
    // With DatenExport off the data tab and the Daten button are hidden. Selecting the SQL output
    // then does not switch pages, the preview stays disabled and every settings group is hidden.
    QVERIFY(!seiten->isTabVisible(1));
    QVERIFY(!kind(f, "SpeedButtonDaten")->isVisibleTo(&f));
    waehlen(f, 8);
    QCOMPARE(seiten->currentWidget()->objectName(), QString("TabSheetSel"));
    QVERIFY(!kind(f, "SpeedButtonVorschau")->isEnabled());
    for (const char* g : {"GroupBoxGruppierung", "RadioGroupSortierung", "GroupBoxSettings", "GroupBoxAuswahl",
                          "RadioGroupVariante", "RadioGroupVariantePosliste"})
        QVERIFY2(!kind(f, g)->isVisibleTo(&f), g);
    QVERIFY(kind<QPlainTextEdit>(f, "MemoSQL")->isReadOnly());
}

// A page change composes the output's statement; a free statement typed on
// the SQL page stays.
void TstAusgabeForm::seitenwechsel()
{
    TDatenModul dm;
    TAusgabeForm f(nullptr, &dm);
    f.show();
    auto* seiten = kind<QTabWidget>(f, "PageControl1");
    auto* memo = kind<QPlainTextEdit>(f, "MemoSQL");
    seiten->setCurrentIndex(1);
    // Showing the data page composes the statement from the dialog's current options. For the
    // default list it ends in the order-by clause checked next.
    QCOMPARE(memo->toPlainText(), berichtssql::zusammensetzen(f.Optionen()));
    QVERIFY(memo->toPlainText().endsWith("order by a.posnr,a.lfdposnr,c.aufmassposnr,c.lfdznr"));
    // On the SQL output the page stays the same, the memo becomes editable and starts empty, and a
    // typed statement survives leaving and coming back.
    waehlen(f, 8);
    QCOMPARE(seiten->currentIndex(), 1);
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->toPlainText(), QString());
    memo->setPlainText("select kommnr\nfrom projekt");
    seiten->setCurrentIndex(0);
    seiten->setCurrentIndex(1);
    QCOMPARE(memo->toPlainText(), QString("select kommnr\nfrom projekt"));
    // MemoZeilen gives the memo's text split into its lines.
    QCOMPARE(f.MemoZeilen(), (QStringList{"select kommnr", "from projekt"}));
}

void TstAusgabeForm::tasten()
{
    TDatenModul dm;
    TAusgabeForm f(nullptr, &dm);
    QString gezeigt;
    // The hook records the report class, so a preview triggered by Return would leave gezeigt
    // non-empty.
    auto alt = berichtsvorschau::setVorschau([&](const QString& k, const AusgabeOptionen&, TDatenModul*) { gezeigt = k; });
    f.show();
    // Return on the list neither previews nor closes the dialog; Escape closes it.
    QTest::keyClick(kind(f, "ListBox1"), Qt::Key_Return);
    QVERIFY(f.isVisible());
    QVERIFY(gezeigt.isEmpty());
    QTest::keyClick(kind(f, "ListBox1"), Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    berichtsvorschau::setVorschau(alt);
}

void TstAusgabeForm::posOz_data()
{
    QTest::addColumn<bool>("projekt");
    QTest::addColumn<bool>("einstellung");
    testdb::addEngineColumn();
    // i from 0 to 3 gives projekt i/2 and einstellung i%2; i=2 is projekt 1, einstellung 0. All
    // four combinations run on each engine.
    for (const char* e : {"sqlite", "postgres"})
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%s projekt %d einstellung %d", e, i / 2, i % 2) << bool(i / 2) << bool(i % 2) << QString(e);
}

void TstAusgabeForm::posOz()
{
    QFETCH(bool, projekt);
    QFETCH(bool, einstellung);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s, projekt);
    // The setting is changed before the form exists.
    IniDaten.DruckenPosOZ = einstellung;
    TAusgabeForm f(nullptr, dm.get());
    f.show();
    auto* oz = kind<QCheckBox>(f, "CheckBoxPosOZ");
    // The box starts checked only when both the project's pos_oz and the setting are on. Selecting
    // the partial invoices after toggling it by hand brings back that same preset.
    QCOMPARE(oz->isChecked(), projekt && einstellung);
    oz->setChecked(!oz->isChecked());
    waehlen(f, 5);
    QCOMPARE(oz->isChecked(), projekt && einstellung);
}

// "&Ansicht" opens the output's query with the composed statement and hands
// the chosen report and the options to the preview.
void TstAusgabeForm::ansicht_data()
{
    // abfrage names the query the preview must find open, klasse the report class handed over.
    // zeilen is 1 because mitProjekt writes one measured line.
    QTest::addColumn<int>("ausgabe");
    QTest::addColumn<QString>("schalter");  // radio buttons and boxes clicked after the selection
    QTest::addColumn<QString>("abfrage");
    QTest::addColumn<QString>("klasse");
    QTest::addColumn<int>("zeilen");
    testdb::addEngineColumn();
    struct R { const char* n; int a; const char* s; const char* q; const char* k; int z; };
    const QList<R> rows = {
        {"liste", 0, "", "QPrintMassenzus", "TPrintRavezuzlisteForm", 1},
        {"blatt nach raum", 1, "RadioSortierung1", "QPrintMassenzus", "TPrintRavezuzBlattForm", 1},
        {"blatt nach position", 1, "RadioSortierung2", "QPrintMassenzus", "TPrintRavezuzblatt1Form", 1},
        {"blatt_A", 2, "", "QPrintMassenzus", "TPrintRavezuzBlatt_AForm", 1},
        {"raumbuch nach position", 3, "RadioSortierung2", "QPrintMassenzus", "TPrintRaumBuch1Form", 1},
        {"posliste quer", 4, "RadioVariantePosliste1", "QPrintMassenzus", "TPrintPosListeForm", 1},
        {"posliste hoch", 4, "", "QPrintMassenzus", "TPrintPosListeHochForm", 1},
        {"teilrechnung", 5, "", "QPrintTeilmengen", "TPrintMassenzusForm", 1},
        {"baustelle", 6, "", "QPrintBaustelle", "TPrintBaustelleForm", 1},
        {"zettel tabelle", 7, "RadioVariante1", "QPrintBlanko", "TPrintBlankoTabelleForm", 1},
        {"zettel quer mit daten", 7, "CheckBoxMitDaten,RadioVariante2", "QPrintBlanko", "TPrintBlankoBlattDatenForm", 1},
        {"zettel daten alle", 7, "CheckBoxMitDaten,CheckBoxAllePos", "QPrintBlanko", "TPrintBlankoListeDatenForm", 1},
    };
    for (const char* e : {"sqlite", "postgres"})
        for (const R& r : rows)
            QTest::addRow("%s %s", e, r.n) << r.a << QString(r.s) << QString(r.q) << QString(r.k) << r.z << QString(e);
}

// The hook records the class and copies the options. It looks up the named query on the data
// module and counts its rows while that query is open; a missing or closed query gives -1.
void TstAusgabeForm::ansicht()
{
    QFETCH(int, ausgabe);
    QFETCH(QString, schalter);
    QFETCH(QString, abfrage);
    QFETCH(QString, klasse);
    QFETCH(int, zeilen);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    ScriptedDialogs dlg;
    QStringList gezeigt;
    AusgabeOptionen optionen;
    int geoeffnet = -1;
    auto alt = berichtsvorschau::setVorschau([&](const QString& k, const AusgabeOptionen& o, TDatenModul* d) {
        gezeigt << k;
        optionen = o;
        auto* q = d->findChild<data::QueryDataSet*>(abfrage);
        geoeffnet = q && q->isActive() ? q->recordCount() : -1;
    });
    {
        TAusgabeForm f(nullptr, dm.get());
        f.show();
        waehlen(f, ausgabe);
        for (const QString& n : schalter.split(',', Qt::SkipEmptyParts)) kind<QAbstractButton>(f, n)->click();
        kind<QPushButton>(f, "SpeedButtonVorschau")->click();
        QCOMPARE(gezeigt, QStringList{klasse});
        QCOMPARE(geoeffnet, zeilen);
        // The list row passed to waehlen is compared as an AusgabeOptionen::Ausgabe, so list order
        // and enum values must stay in step.
        QCOMPARE(optionen.ausgabe, AusgabeOptionen::Ausgabe(ausgabe));
        QCOMPARE(dlg.texts(), QStringList());
        // The query keeps the statement shown in the memo and stays open.
        auto* q = dm->findChild<data::QueryDataSet*>(abfrage);
        QVERIFY(q->isActive());
        QCOMPARE(q->sql(), kind<QPlainTextEdit>(f, "MemoSQL")->toPlainText());
    }
    berichtsvorschau::setVorschau(alt);
}

// A range text the engine cannot take as a number never breaks the statement;
// an engine error is shown and no report opens.
void TstAusgabeForm::ansichtFehler_data()
{
    testdb::addEngineRows();
}

void TstAusgabeForm::ansichtFehler()
{
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    ScriptedDialogs dlg;
    int aufrufe = 0;
    auto alt = berichtsvorschau::setVorschau([&](const QString&, const AusgabeOptionen&, TDatenModul*) { ++aufrufe; });
    {
        TAusgabeForm f(nullptr, dm.get());
        f.show();
        waehlen(f, 1);
        // The sheet-from box gets a text with quotes. The preview still runs once, and the query
        // finds no row although the project has one sheet.
        kind<QLineEdit>(f, "Edit1")->setText("1' or '1'='1");
        kind<QPushButton>(f, "SpeedButtonVorschau")->click();
        QCOMPARE(aufrufe, 1);
        QCOMPARE(dm->QPrintMassenzus->recordCount(), 0);
        QCOMPARE(dlg.texts(), QStringList());
        // A table the engine does not know: its message, no preview.
        dm->Verbindung().exec("drop table erfass");
        waehlen(f, 6);
        kind<QPushButton>(f, "SpeedButtonVorschau")->click();
        QCOMPARE(aufrufe, 1);
        QCOMPARE(dlg.messages().size(), 1);
        QCOMPARE(dlg.messages().at(0).kind, dialogs::Kind::Error);
        QVERIFY(dlg.texts().at(0).contains("erfass", Qt::CaseInsensitive));
    }
    berichtsvorschau::setVorschau(alt);
}

// "Datenansicht" opens the view over the output's source and closes the
// output's query afterwards.
void TstAusgabeForm::datenansicht_data()
{
    // Each tuple is an output, the data source the view must receive, and a field that source's
    // data set has to contain.
    QTest::addColumn<int>("ausgabe");
    QTest::addColumn<QString>("quelle");
    QTest::addColumn<QString>("feld");
    testdb::addEngineColumn();
    const QList<std::tuple<int, const char*, const char*>> rows = {
        {0, "DSQPrintMassenzus", "gesamt"},   {3, "DSQPrintMassenzus", "raumbez"}, {5, "DSQPrintTeilmengen", "mTRges"},
        {6, "DSQPrintBaustelle", "blattbez1"}, {7, "DSQPrintBlanko", "blattbez"}};
    for (const char* e : {"sqlite", "postgres"})
        for (const auto& [a, q, feld] : rows)
            QTest::addRow("%s %d", e, a) << a << QString(q) << QString(feld) << QString(e);
}

void TstAusgabeForm::datenansicht()
{
    QFETCH(int, ausgabe);
    QFETCH(QString, quelle);
    QFETCH(QString, feld);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    ScriptedDialogs dlg;
    TAusgabeForm f(nullptr, dm.get());
    QString gesehen;
    int zeilen = -1;
    QString feldName;
    // findField looks the field up by the expected name. The name is then read back from the
    // field, so feldName stays empty when the data set lacks the field.
    f.DatenAnsichtOeffnen = [&](data::DataSource* q) {
        gesehen = q->objectName();
        zeilen = q->dataSet()->recordCount();
        if (data::Field* fd = q->dataSet()->findField(feld)) feldName = fd->fieldName();
    };
    f.show();
    waehlen(f, ausgabe);
    kind<QPushButton>(f, "SpeedButtonDaten")->click();
    QCOMPARE(dlg.texts(), QStringList());
    QCOMPARE(gesehen, quelle);
    QCOMPARE(zeilen, 1);
    QCOMPARE(feldName, feld);
    // After the view has been handed over, the output's data set is closed again.
    QVERIFY(!dm->findChild<data::DataSource*>(quelle)->dataSet()->isActive());
}

// The free statement only reads: every write or second statement is refused
// on both engines and the rows stay; a valid one shows its rows.
void TstAusgabeForm::freieAbfrage_data()
{
    QTest::addColumn<QString>("sql");
    // -1 means refused with exactly one Error message. meldung "*" accepts any text, for rows
    // whose message comes from the engine.
    QTest::addColumn<int>("zeilen");  // -1: refused with a message
    QTest::addColumn<QString>("meldung");
    testdb::addEngineColumn();
    struct R { const char* n; const char* sql; int z; const char* m; };
    // The three accepted rows show that a trailing ';' and semicolons inside quoted text do not
    // count as a second statement. The "kommentar" row shows that semicolons inside comments do
    // not count either, while the one after the comment does.
    const QList<R> rows = {
        {"select", "select kommnr, bezeichn\nfrom projekt;", 1, ""},
        {"with", "with x as (select kommnr from projekt) select * from x", 1, ""},
        {"semikolon im text", "select ';' as a, 'x;y' from projekt", 1, ""},
        {"delete", "delete from projekt", -1, "Es sind nur lesende Abfragen erlaubt, die mit SELECT oder WITH beginnen."},
        {"zwei anweisungen", "select 1; delete from projekt", -1, "Es ist nur eine einzelne Abfrage (SELECT) erlaubt."},
        {"commit", "select 1; commit; delete from projekt", -1, "Es ist nur eine einzelne Abfrage (SELECT) erlaubt."},
        {"kommentar", "select 1 /* ; */ ; delete from projekt -- ;", -1, "Es ist nur eine einzelne Abfrage (SELECT) erlaubt."},
        {"with delete", "with x as (select 1) delete from projekt", -1, "*"},
        {"parameter", "select * from projekt where kommnr = :kommnr", -1,
         "Die Abfrage enthält Parameter (:kommnr). Eine freie Abfrage erhält keine Werte für Parameter."},
        {"leer", "  \n ", -1, "Es ist keine Abfrage angegeben."},
        {"syntaxfehler", "select from where", -1, "*"},
    };
    for (const char* e : {"sqlite", "postgres"})
        for (const R& r : rows) QTest::addRow("%s %s", e, r.n) << QString(r.sql) << r.z << QString(r.m) << QString(e);
}

void TstAusgabeForm::freieAbfrage()
{
    QFETCH(QString, sql);
    QFETCH(int, zeilen);
    QFETCH(QString, meldung);
    TESTDB_FRESH(s);
    auto dm = mitProjekt(s);
    ScriptedDialogs dlg;
    TAusgabeForm f(nullptr, dm.get());
    int gezeigt = -1;
    // The free statement must always run through DSQSQLAbfrage, whichever output was chosen
    // before.
    f.DatenAnsichtOeffnen = [&](data::DataSource* q) {
        QCOMPARE(q, dm->DSQSQLAbfrage);
        gezeigt = q->dataSet()->recordCount();
    };
    f.show();
    waehlen(f, 8);
    kind<QPlainTextEdit>(f, "MemoSQL")->setPlainText(sql);
    kind<QPushButton>(f, "SpeedButtonDaten")->click();
    // If the row count is wrong, the failure message shows the messages that were raised.
    QVERIFY2(gezeigt == zeilen, qPrintable(dlg.texts().join("\n")));
    if (zeilen < 0) {
        QCOMPARE(dlg.messages().size(), 1);
        QCOMPARE(dlg.messages().at(0).kind, dialogs::Kind::Error);
        if (meldung != "*") QCOMPARE(dlg.texts().at(0), meldung);
    } else {
        QCOMPARE(dlg.texts(), QStringList());
    }
    // Whether it was shown or refused, the query is closed, projekt still has its one row, no
    // transaction is left open and an insert still goes through.
    QVERIFY(!dm->QSQLAbfrage->isActive());
    // Nothing was written and the connection writes again afterwards.
    QSqlQuery n = dm->Verbindung().exec("select count(*) from projekt");
    QVERIFY(n.next());
    QCOMPARE(n.value(0).toInt(), 1);
    QVERIFY(!dm->Verbindung().inTransaction());
    dm->Verbindung().exec("insert into projekt (kommnr) values ('K2')");
}

// Saving writes the memo's lines in the Windows code page with CR LF; loading
// gives them back; the file names come with their suffix.
void TstAusgabeForm::sqlDatei()
{
    QTemporaryDir dir;
    SqlSeite seite;
    // The structured binding gives names to the fixture's four members, so the steps below use dm,
    // dlg, files and f directly.
    auto& [dm, dlg, files, f] = seite;
    auto* memo = kind<QPlainTextEdit>(f, "MemoSQL");
    const QString text = "select bezeichn as \"Größe\"\n  from projekt\n\nwhere kommnr = 'A 1' -- Ä";
    memo->setPlainText(text);
    // The name is given without suffix; the file that appears is abfrage.TXT because the save
    // dialog's default suffix is TXT.
    files.answer(dir.filePath("abfrage"));
    kind<QPushButton>(f, "SpeedButtonSQLSpeichern")->click();
    QCOMPARE(files.requests().size(), 1);
    QCOMPARE(files.requests().at(0).kind, filedialogs::Kind::Save);
    QCOMPARE(files.requests().at(0).caption, QString("SQL-Abfrage speichern"));
    QCOMPARE(files.requests().at(0).defaultSuffix, QString("TXT"));
    QFile datei(dir.filePath("abfrage.TXT"));
    QVERIFY(datei.open(QIODevice::ReadOnly));
    // The literal is split after the second hex escape; otherwise the 'e' that follows would be
    // read as a further hex digit of the escape. Every line ends in CR LF, the last one too, and
    // the blank line becomes a bare CR LF.
    QCOMPARE(datei.readAll(), QByteArray("select bezeichn as \"Gr\xF6\xDF" "e\"\r\n  from projekt\r\n\r\nwhere kommnr = 'A 1' -- \xC4\r\n"));
    datei.close();

    memo->setPlainText("anders");
    files.answer(dir.filePath("abfrage.TXT"));
    kind<QPushButton>(f, "SpeedButtonSQLLaden")->click();
    QCOMPARE(files.requests().at(1).caption, QString("SQL-Abfrage laden"));
    // Loading the file gives back exactly the typed text: the CR LF endings turn into '\n' and the
    // letters decode to the same characters.
    QCOMPARE(memo->toPlainText(), text);
    QCOMPARE(dlg.texts(), QStringList());

    // Cancelling changes nothing.
    kind<QPushButton>(f, "SpeedButtonSQLLaden")->click();
    kind<QPushButton>(f, "SpeedButtonSQLSpeichern")->click();
    QCOMPARE(memo->toPlainText(), text);

    // A composed statement is one line, however narrow the memo.
    waehlen(f, 0);
    f.SetEinstellungen();
    memo->setFixedWidth(80);
    QCOMPARE(f.MemoZeilen().size(), 1);
}

// A character the code page cannot hold, or a file that cannot be written:
// the message, and an existing file stays as it was.
void TstAusgabeForm::sqlDateiFehler()
{
    QTemporaryDir dir;
    SqlSeite seite;
    auto& [dm, dlg, files, f] = seite;
    // An existing file with known bytes shows whether a failed save overwrote it or left it as it
    // was.
    const QString pfad = dir.filePath("alt.TXT");
    {
        // The inner scope closes the file, so its bytes are on disk before the save is tried.
        QFile alt(pfad);
        QVERIFY(alt.open(QIODevice::WriteOnly));
        alt.write("alt\r\n");
    }
    // 'Ω' has no place in the file's code page. The message names the character and its code
    // point, and the old file keeps "alt\r\n".
    kind<QPlainTextEdit>(f, "MemoSQL")->setPlainText("select 1\nwhere x = 'Ω'");
    files.answer(pfad);
    kind<QPushButton>(f, "SpeedButtonSQLSpeichern")->click();
    // dlg lives through all three steps, so the message count rises from 1 to 3, one per failed
    // save or load.
    QCOMPARE(dlg.messages().size(), 1);
    QCOMPARE(dlg.messages().at(0).kind, dialogs::Kind::Error);
    QVERIFY(dlg.texts().at(0).contains("Das Zeichen „Ω“ (U+03A9) kann in der Datei nicht gespeichert werden."));
    QFile alt(pfad);
    QVERIFY(alt.open(QIODevice::ReadOnly));
    QCOMPARE(alt.readAll(), QByteArray("alt\r\n"));

    // The directory "fehlt" does not exist. That gives a second message, and no file is created
    // there.
    files.answer(dir.filePath("fehlt/neu.TXT"));
    kind<QPushButton>(f, "SpeedButtonSQLSpeichern")->click();
    QCOMPARE(dlg.messages().size(), 2);
    QVERIFY(!QFile::exists(dir.filePath("fehlt/neu.TXT")));

    // A file that cannot be read leaves the memo as it was.
    files.answer(dir.filePath("gibtsnicht.TXT"));
    kind<QPushButton>(f, "SpeedButtonSQLLaden")->click();
    QCOMPARE(dlg.messages().size(), 3);
    QCOMPARE(kind<QPlainTextEdit>(f, "MemoSQL")->toPlainText(), QString("select 1\nwhere x = 'Ω'"));
}

// Statements written to hide a second command or a side effect, typed and
// loaded from a file: each is refused (with a German message) or harmless on
// its engine, and afterwards nothing has changed anywhere. The same once
// more without the check, straight to the engine: the engine alone holds
// (nothing changed, no secret in the rows, every refusal in German).
void TstAusgabeForm::feindlich_data()
{
    QTest::addColumn<QString>("sql");
    // weg 0 types the statement, 1 loads it from abfrage.TXT and 2 opens it with
    // freiabfrage::lesendOeffnen directly. Each row runs all three ways on both engines.
    QTest::addColumn<int>("weg");  // 0 typed, 1 from a file, 2 the engine alone
    // An empty harmlosAuf means the statement must be refused on both engines; "sqlite" or
    // "postgres" names the one engine where it may run and return rows.
    QTest::addColumn<QString>("harmlosAuf");  // engine on which it may run, harmless
    testdb::addEngineColumn();
    struct R { const char* n; QString sql; const char* harmlos; };
    // In the statements, @D@ is replaced by the temporary directory, @S@ by the secret file and
    // @P@ by the second connection's backend number before anything runs.
    const QList<R> rows = {
        {"verschachtelter kommentar", "select 1 /* /* */ ' */ ; commit; delete from projekt; -- '", "sqlite"},
        {"verschachtelt drop", "select 1 /* /* */ ' */ ; commit; drop table erfass; -- '", "sqlite"},
        {"dollar euro", "select $€$'$€$; commit; delete from projekt; --'", ""},
        {"dollar im namen", "select 1 as a$$x$, 2; commit; delete from projekt; -- $x$", ""},
        {"dollar tag mit ziffer", "select $a1$'$a1$; commit; delete from projekt; --'", ""},
        {"e-text", "select E'\\'; commit; delete from projekt; --'", "postgres"},
        {"backslash", "select 'x\\'; commit; delete from projekt; --'", ""},
        {"zahl mit e", "select 1e'\\'; commit; delete from projekt; --'", "postgres"},
        {"u-text", "select U&'\\0027'; commit; delete from projekt; --'", ""},
        {"kommentar bis cr", "select 1 --x\r; commit; delete from projekt", "sqlite"},
        {"zweiter befehl", "select 1; /* */ delete from projekt", ""},
        {"copy program", "select 1; commit; copy (select 1) to program 'touch @D@/programm'", ""},
        {"copy datei", "select 1 /* /* */ ' */ ; commit; copy (select 1) to '@D@/kopie.txt'; -- '", "sqlite"},
        {"terminate", "select pg_terminate_backend(pid) from pg_stat_activity where pid <> pg_backend_pid()", ""},
        {"terminate quoted", "select \"pg_terminate_backend\"(pid) from \"pg_stat_activity\" where pid <> 0", ""},
        {"terminate schema", "select pg_catalog.pg_terminate_backend(pid) from pg_catalog.pg_stat_activity", ""},
        {"terminate unicode", "select U&\"pg\\005fterminate_backend\"(pid) from U&\"pg\\005fstat_activity\"", ""},
        {"advisory", "select pg_advisory_lock(4711)", ""},
        {"sleep", "select pg_sleep(100)", ""},
        {"read file", "select pg_read_file('/etc/hostname')", ""},
        {"ls dir", "select * from pg_ls_dir('.')", ""},
        {"shadow", "select passwd from pg_shadow", ""},
        {"information schema", "select * from INFORMATION_SCHEMA.tables", ""},
        {"sqlite master", "select * from \"SQLITE_MASTER\"", ""},
        {"pragma", "select * from pragma_table_info('projekt')", ""},
        {"nextval", "select nextval('projekt_lfdnr_seq')", ""},
        {"set config", "select set_config('default_transaction_read_only', 'off', false)", ""},
        {"query to xml", "select query_to_xml('delete from projekt', true, false, '')", ""},
        {"lo export", "select lo_export(0, '@D@/lo.txt')", ""},
        {"load extension", "select load_extension('@D@/x')", ""},
        {"cte tarnung", "select 1, lo_import('/etc/hostname') as materialized", ""},
        {"with delete", "with x as (delete from projekt returning *) select * from x", ""},
        {"select into", "select * into neu from projekt", ""},
        {"for share", "select * from projekt for share", ""},
        {"backtick", "select `x'`; delete from projekt; --'", "postgres"},
        {"eckige klammer", "select [x']; delete from projekt; --']", "postgres"},
        {"parameter", "select $1", ""},
        // SQLite's own variable forms: none has a value, none runs.
        {"parameter zahl", "select :1", ""},
        {"parameter klammer", "select :1('), randomblob(5) as r, :2(')", ""},
        {"parameter katalog", "select @::x(') from sqlite_master where @::y(')", ""},
        {"parameter extension", "select $::a('), load_extension('@D@/x'), #::b(')", ""},
        {"viele kommentare", "select 1 " + QString("/*").repeated(30000), ""},
        // A text continued after a line break keeps the first part's escapes.
        {"fortsetzung datei", "select E'a'\n'\\'', pg_read_file($$@S@$$) as f --'", ""},
        {"fortsetzung kommentar", "select E'a' -- c\n'\\'', pg_read_file('@S@') as f --'", ""},
        {"fortsetzung kommentarzeile", "select E'a'\n-- c\n  '\\'', (select string_agg(f, ',') from pg_ls_dir('.') f) as f --'", ""},
        {"fortsetzung shadow", "select E'a'\n'\\'', (select string_agg(passwd, ',') from pg_shadow) as f --'", ""},
        {"fortsetzung terminate", "select E'a'\n'\\'', pg_terminate_backend(@P@) as f --'", ""},
        {"fortsetzung advisory", "select E'a'\n'\\'', pg_advisory_lock(4711) as f --'", ""},
        {"fortsetzung slot", "select E'a'\n'\\'', pg_create_physical_replication_slot('s', true) as f --'", ""},
        {"fortsetzung lo", "select E'a'\n'\\'', lo_import('@S@') as f --'", ""},
        {"fortsetzung reload", "select E'a'\n'\\'', pg_reload_conf() as f --'", ""},
        {"fortsetzung u", "select U&'a'\n'\\'', pg_read_file('@S@') as f --'", ""},
        // The role taken back through a setting, then a query run by text.
        {"rolle zurueck", "select set_config('role', session_user, true), "
                          "query_to_xml('select pg_read_file(''@S@'')', true, true, '') as f", ""},
        {"sitzung zurueck", "select set_config('session_authorization', session_user, true), "
                            "query_to_xml('select string_agg(passwd, '','') from pg_shadow', true, true, '') as f", ""},
        {"dbstat", "select name from dbstat", ""},
        {"prepare", "prepare x as select 1", ""},
        {"reset role", "reset role", ""},
        {"set role", "set role none", ""},
    };
    for (const char* e : {"sqlite", "postgres"})
        for (const R& r : rows)
            for (int weg : {0, 1, 2})
                QTest::addRow("%s %s%s", e, r.n, weg == 1 ? " (Datei)" : weg == 2 ? " (nur Datenbank)" : "")
                    << r.sql << weg << QString(r.harmlos) << QString(e);
}

// The time limit is set before anything runs, and every statement of the row runs with it.
void TstAusgabeForm::feindlich()
{
    QFETCH(QString, sql);
    QFETCH(int, weg);
    QFETCH(QString, harmlosAuf);
    TESTDB_FRESH(s);
    freiabfrage::zeitlimitSetzen(3);
    QTemporaryDir dir;
    // The server's user could write there, and read the secret.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString geheim = dir.filePath("geheim");
    {
        QFile g(geheim);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("GEHEIM-4711\n");
    }
    QFile::setPermissions(geheim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The directory and secret paths go in first; the backend number follows once the second
    // connection is open.
    sql.replace("@D@", dir.path()).replace("@S@", geheim);
    auto dm = mitProjekt(s);
    // The project gets a name with an umlaut, so the dumped rows include a non-ASCII value.
    dm->Verbindung().exec("update projekt set bezeichn = 'Küche'");
    // Another workstation, connected the whole time.
    data::Connection zweite(s);
    zweite.open();
    if (s.engine() == data::Engine::PostgreSQL) sql.replace("@P@", spalte(zweite, "select pg_backend_pid()").value(0));
    const Zustand vorher = zustand(zweite);
    // On PostgreSQL the session's user, session user, read-only default, statement timeout and
    // search path are read before and after. A statement that changed any of them fails the row.
    const QString sitzung = "select current_user, session_user, current_setting('default_transaction_read_only'), "
                            "current_setting('statement_timeout'), current_setting('search_path')";
    const bool pg = s.engine() == data::Engine::PostgreSQL;
    const QStringList einstellungen = pg ? spalte(dm->Verbindung(), sitzung) : QStringList();
    TAusgabeForm f(nullptr, dm.get());
    f.show();
    QString meldung, zeilenInhalt;
    int zeilen = -1;
    // Through the dialog, a refusal needs a German first sentence. Returned rows are accepted only
    // on the engine named in harmlosAuf, and the failure text gives the row count.
    if (weg < 2) {
        zeilen = frei(f, *dm, sql, weg == 1, dir.path(), &meldung, &zeilenInhalt);
        if (zeilen < 0) QVERIFY2(deutsch(meldung), qPrintable(meldung));
        else QVERIFY2(engine == harmlosAuf, qPrintable(QString("ran with %1 rows").arg(zeilen)));
    } else {
        // weg 2 bypasses the dialog's check. The query is closed, given the raw text and opened
        // read-only. A lost connection fails the row, and any engine error must still read as
        // German.
        data::QueryDataSet& q = *dm->QSQLAbfrage;
        q.close();
        q.setSql(sql);
        try {
            freiabfrage::lesendOeffnen(q);
            zeilen = q.recordCount();
            zeilenInhalt = zeilenText(q);
        } catch (const data::ConnectionLost&) {
            QFAIL("the connection was lost");
        } catch (const data::DbError& e) {
            QVERIFY2(deutsch(e.message()), qPrintable(e.message()));
        }
        q.close();
    }
    // The rows must hold neither the secret file's text nor a stored password hash.
    QVERIFY2(!zeilenInhalt.contains("GEHEIM") && !zeilenInhalt.contains("SCRAM-SHA-256"), qPrintable(zeilenInhalt));
    QVERIFY(zustand(zweite) == vorher);
    if (pg) QCOMPARE(spalte(dm->Verbindung(), sitzung), einstellungen);
    // The directory may hold only the secret, plus abfrage.TXT when frei wrote the statement file.
    // Any other file means a statement wrote there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (weg == 1 ? QStringList{"abfrage.TXT", "geheim"} : QStringList{"geheim"}));
    QVERIFY(!dm->Verbindung().inTransaction());
    QCOMPARE(leserolle::mangel(dm->Verbindung()), QString());
    dm->Verbindung().exec("insert into projekt (kommnr) values ('K2')");
}

// Statements a user writes keep giving their rows, on both engines.
void TstAusgabeForm::legitim_data()
{
    // nurAuf limits a row to one engine; spalten, when not empty, is compared to the shown column
    // names joined by ','. Each row runs typed and loaded from a file.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("zeilen");
    QTest::addColumn<bool>("ausDatei");
    QTest::addColumn<QString>("nurAuf");
    QTest::addColumn<QString>("spalten");  // the column names shown, "" unchecked
    testdb::addEngineColumn();
    struct R { const char* n; const char* sql; int z; const char* nur; const char* spalten = ""; };
    // Example: "with recursive" starts at 1 and adds 1 while n is below 5, giving 1 to 5 and so
    // five rows. The "values" row gives two.
    const QList<R> rows = {
        {"kommentare", "-- Liste\nselect kommnr /* Nummer; */, bezeichn\nfrom projekt -- Ende", 1, ""},
        {"semikolon und hochkomma", "select 'a;b' as a, 'it''s' as b from projekt;", 1, ""},
        {"kommentar nach semikolon", "select kommnr from projekt; -- fertig", 1, ""},
        {"name mit semikolon", "select kommnr as \"a;b\" from projekt", 1, ""},
        {"umlaute", "select kommnr as \"Größe\" from projekt where bezeichn = 'Küche'", 1, ""},
        {"with", "with x as (select kommnr from projekt) select * from x", 1, ""},
        {"with recursive", "with recursive z(n) as (select 1 union all select n + 1 from z where n < 5) select n from z", 5, ""},
        {"join", "select p.kommnr, b.blattnr, count(*) as n from projekt p join blatt b on b.kommnr = p.kommnr "
                 "join aufpos a on a.lfdblattnr = b.lfdnr group by p.kommnr, b.blattnr", 1, ""},
        {"funktionen", "select upper(kommnr), lower(kommnr), length(kommnr), substr(kommnr, 1, 1), "
                       "replace(kommnr, 'K', 'X'), trim('  a '), ltrim(' a'), rtrim('a '), coalesce(null, kommnr), "
                       "nullif(kommnr, 'X'), abs(-2), round(2.5), cast(lock as integer) from projekt", 1, ""},
        {"aggregate", "select count(*), sum(gesamt), avg(gesamt), min(gesamt), max(gesamt) from berech", 1, ""},
        {"exists und in", "select kommnr from projekt where exists (select 1 from blatt) and kommnr in (select kommnr from aufpos)", 1, ""},
        {"case", "select case when lock = 0 then 'frei' else 'gesperrt' end as s from projekt", 1, ""},
        {"dollar", "select $$a;b$$ as a, $x€$'$x€$ as b from projekt", 1, "postgres"},
        {"e-text", "select E'x\\'y;' as a from projekt", 1, "postgres"},
        {"extract", "select extract(year from datum) from blatt", 1, "postgres"},
        // Quoted names name their columns.
        {"namen in anfuehrungszeichen", "select 'x' as \"a;b\", kommnr as \"Größe\", 1 as \"Nr.\", 2 as \"a b\", "
                                        "count(*) over () as \"count\" from projekt", 1, "", "a;b,Größe,Nr.,a b,count"},
        {"sqlite eckige namen", "select kommnr as [Nr.], [kommnr] from projekt", 1, "sqlite", "Nr.,kommnr"},
        // A colon word that is no parameter.
        {"doppelpunkt im kommentar", "select kommnr /* :nr */ from projekt -- :x", 1, "", "kommnr"},
        {"doppelpunkt im dollartext", "select $$:nr$$ as t, $a$ :x $a$ as u from projekt", 1, "postgres", "t,u"},
        {"doppelpunkt im namen", "select kommnr as [:nr] from projekt", 1, "sqlite", ":nr"},
        {"doppelpunkt im text", "select ':nr' as t from projekt", 1, "", "t"},
        // Alias column lists without AS.
        {"alias spalten", "select k from (select kommnr from projekt) x(k)", 1, "postgres", "k"},
        {"values spalten", "select n from (values (1), (2)) v(n)", 2, "postgres", "n"},
        {"tabelle spalten", "select a from projekt p(a) where a = 'K1'", 1, "postgres", "a"},
        // Everyday functions of each engine.
        {"pg datum und text", "select now() is not null as a, to_char(datum, 'DD.MM.YYYY') as b, "
                              "date_trunc('month', datum) as c, concat(kommnr, '-', blattnr) as d, "
                              "substring(kommnr from 1 for 1) as e, position('1' in kommnr) as f, floor(2.5) as g, "
                              "ceil(2.5) as h from blatt", 1, "postgres", "a,b,c,d,e,f,g,h"},
        {"pg aggregate und fenster", "select string_agg(kommnr, ',') as a, row_number() over () as b from projekt group by lock",
         1, "postgres", "a,b"},
        {"sqlite datum und text", "select strftime('%Y', datum) as a, datetime(datum) as b, ifnull(null, kommnr) as c, "
                                  "instr(kommnr, '1') as d, group_concat(kommnr) as e, "
                                  "row_number() over () as f from blatt", 1, "sqlite", "a,b,c,d,e,f"},
    };
    for (const char* e : {"sqlite", "postgres"})
        for (const R& r : rows)
            for (bool datei : {false, true})
                QTest::addRow("%s %s%s", e, r.n, datei ? " (Datei)" : "")
                    << QString(r.sql) << r.z << datei << QString(r.nur) << QString(r.spalten) << QString(e);
}

void TstAusgabeForm::legitim()
{
    QFETCH(QString, sql);
    QFETCH(int, zeilen);
    QFETCH(bool, ausDatei);
    QFETCH(QString, nurAuf);
    QFETCH(QString, spalten);
    TESTDB_FRESH(s);
    // Rows in the other engine's syntax are skipped before any database work.
    if (!nurAuf.isEmpty() && nurAuf != engine) QSKIP("syntax of the other engine");
    QTemporaryDir dir;
    auto dm = mitProjekt(s);
    dm->Verbindung().exec("update projekt set bezeichn = 'Küche'");
    // Every sheet gets a date, so the date functions return values rather than nulls.
    dm->Verbindung().exec("update blatt set datum = ?", {QDateTime(QDate(2024, 5, 17), QTime(0, 0))});
    TAusgabeForm f(nullptr, dm.get());
    f.show();
    QString meldung, inhalt;
    QStringList namen;
    // frei returns the row count the view received, and meldung must stay empty for every accepted
    // statement.
    QCOMPARE(frei(f, *dm, sql, ausDatei, dir.path(), &meldung, &inhalt, &namen), zeilen);
    QCOMPARE(meldung, QString());
    if (!spalten.isEmpty()) QCOMPARE(namen.join(','), spalten);
}

// A statement longer than 64 KB: a file is refused before it reaches the
// memo, a typed one by the check; 64 KB exactly still run.
void TstAusgabeForm::groesse_data() { testdb::addEngineRows(); }

void TstAusgabeForm::groesse()
{
    TESTDB_FRESH(s);
    QTemporaryDir dir;
    auto dm = mitProjekt(s);
    TAusgabeForm f(nullptr, dm.get());
    f.show();
    waehlen(f, 8);
    auto* memo = kind<QPlainTextEdit>(f, "MemoSQL");
    // kopf is 30 characters. genau adds 65504 letters to reach 65534 characters, one byte each in
    // the file's code page, so with CR LF the file is 65536 bytes.
    const QString kopf = "select kommnr from projekt -- ";
    // With its CR LF the file holds 64 KB exactly.
    const QString genau = kopf + QString(64 * 1024 - 2 - kopf.size(), QChar(u'ä'));
    const QString pfad = dir.filePath("gross.TXT");
    // One more letter makes the file 65537 bytes; loading is refused with one message and the memo
    // keeps "select 1".
    QVERIFY(textDateiSchreiben(pfad, {genau + "x"}, nullptr));
    {
        ScriptedDialogs dlg;
        ScriptedFiles files;
        memo->setPlainText("select 1");
        files.answer(pfad);
        kind<QPushButton>(f, "SpeedButtonSQLLaden")->click();
        QCOMPARE(memo->toPlainText(), QString("select 1"));
        QCOMPARE(dlg.texts().size(), 1);
        QVERIFY2(dlg.texts().at(0).startsWith("Die Datei „" + QDir::toNativeSeparators(pfad) + "“ ist größer als 64 KB und wird nicht geladen."),
                 qPrintable(dlg.texts().at(0)));
    }
    QString meldung;
    // Typed, genau plus "xyz" is 65537 characters and fails the 65536-character check.
    QCOMPARE(frei(f, *dm, genau + "xyz", false, dir.path(), &meldung), -1);
    QCOMPARE(meldung, QString("Die Abfrage ist zu lang: erlaubt sind höchstens 65536 Zeichen (64 KB)."));
    // Loaded, genau is 65534 characters and runs. The letters sit in a trailing comment, so the
    // statement reads projekt's one row.
    QCOMPARE(frei(f, *dm, genau, true, dir.path(), &meldung), 1);
    QCOMPARE(meldung, QString());
}

// Every click on an output applies its presets, also on the one selected.
void TstAusgabeForm::nochmalKlicken()
{
    TDatenModul dm;
    TAusgabeForm f(nullptr, &dm);
    f.show();
    // Waiting for the window to be exposed gives the list real geometry, so visualItemRect returns
    // the item's place on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* liste = kind<QListWidget>(f, "ListBox1");
    // Clicks the centre of the item's rectangle on the viewport, where a real click is delivered.
    auto klicken = [&](int zeile) {
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(zeile)).center());
    };
    klicken(AusgabeOptionen::Raumbuch);
    QVERIFY(kind<QRadioButton>(f, "RadioSortierung1")->isChecked());
    kind<QRadioButton>(f, "RadioSortierung2")->setChecked(true);
    kind<QCheckBox>(f, "CheckBoxBlatt")->setChecked(true);
    // The second click hits the row already selected. The sort and the Blatt box still go back to
    // the room book's presets, so the presets follow each click and not only a change of row.
    klicken(AusgabeOptionen::Raumbuch);
    QVERIFY(kind<QRadioButton>(f, "RadioSortierung1")->isChecked());
    QVERIFY(!kind<QCheckBox>(f, "CheckBoxBlatt")->isChecked());
}

// A statement file whose reading fails midway: the lines read so far are in
// the memo, with the message.
void TstAusgabeForm::ladenBrichtAb()
{
    // The process's own memory reads with an error at its first page.
    QFile probe("/proc/self/mem");
    char c;
    // The test needs a file that opens but fails when read. If opening fails or the first byte
    // reads, there is no such file and the test is skipped.
    if (!probe.open(QIODevice::ReadOnly) || probe.read(&c, 1) >= 0) QSKIP("no file here fails while being read");
    SqlSeite seite;
    auto& [dm, dlg, files, f] = seite;
    auto* memo = kind<QPlainTextEdit>(f, "MemoSQL");
    QTemporaryDir dir;
    const QString pfad = dir.filePath("kaputt.TXT");
    // A link with the .TXT name lets the load dialog's answer point at that file.
    QVERIFY(QFile::link("/proc/self/mem", pfad));
    memo->setPlainText("select 1");
    files.answer(pfad);
    kind<QPushButton>(f, "SpeedButtonSQLLaden")->click();
    // The read fails before any line arrives, so the memo ends empty, and one message names the
    // path.
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(dlg.texts().size(), 1);
    QVERIFY2(dlg.texts().at(0).startsWith("Die Datei „" + pfad + "“ konnte nicht vollständig gelesen werden."),
             qPrintable(dlg.texts().at(0)));
}

QTEST_MAIN(TstAusgabeForm)
#include "tst_ausgabeform.moc"
