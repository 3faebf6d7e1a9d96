// Every report class with its main option sets, over the short-text project
// and over the same project with every text at its full width and numbers at
// +-999.999.999,999: no text over text, nothing outside the printable area,
// every number whole, every sum a sum of the database; on both engines (the
// full-width project on PostgreSQL for one class per layout family).
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "output/berichte.h"
#include "seitenpruefung.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <map>

namespace {

using Aenderung = std::function<void(AusgabeOptionen&)>;

// One checked case: the report class, a name that appears in every failure message, a change
// applied on top of the class's presets, and whether measurement lines print. Only rows with
// zeilen set are checked for the extreme full-width numbers.
struct Fall {
    QString klasse;
    QString name;
    Aenderung aendern;
    bool zeilen = true;  // prints the measurement lines
};

// The classes with their main option sets beside the dialog's presets.
QList<Fall> faelle() {
    // Leaves the class's presets as they are.
    const Aenderung nichts = [](AusgabeOptionen&) {};
    // ORs the sheet and room boxes with the preset, so a box the class already turns on stays on;
    // the subject is always set to "5" and OZ is always turned on.
    const auto alles = [](bool blatt, bool raum) {
        return [blatt, raum](AusgabeOptionen& o) {
            o.CheckBoxBlatt = o.CheckBoxBlatt || blatt;
            o.CheckBoxRaum = o.CheckBoxRaum || raum;
            o.EditBetreff = QStringLiteral("5");
            o.CheckBoxPosOZ = true;
        };
    };
    // Cases built with this are marked zeilen = false, and their names contain "ohne", which also
    // lets them print no footer sum (see the check on gedruckt below).
    const Aenderung ohneZeilen = [](AusgabeOptionen& o) {
        o.CheckBoxBerech = true;
        o.CheckBoxDruckdatum = false;
    };
    QList<Fall> out;
    // Seven measurement classes, each with three cases: 21 rows.
    for (const char* k : {"TPrintRavezuzlisteForm", "TPrintRavezuzBlattForm", "TPrintRavezuzblatt1Form",
                          "TPrintRavezuzBlatt_AForm", "TPrintRavezuzblatt1_AForm", "TPrintRaumbuchForm",
                          "TPrintRaumBuch1Form"}) {
        const QString klasse = QString::fromLatin1(k);
        out << Fall{klasse, QStringLiteral("Vorgaben"), nichts}
            << Fall{klasse, QStringLiteral("Blatt, Raum, Betreff 5, OZ"), alles(true, true)}
            << Fall{klasse, QStringLiteral("ohne Zeilen, ohne Datum"), ohneZeilen, false};
    }
    // The two position lists also get three cases each; their full case adds headings, subtotals
    // and page feed on top of alles.
    for (const char* k : {"TPrintPosListeHochForm", "TPrintPosListeForm"}) {
        const QString klasse = QString::fromLatin1(k);
        out << Fall{klasse, QStringLiteral("Vorgaben"), nichts}
            << Fall{klasse, QStringLiteral("Blatt, Raum, Überschriften, Zw.Summen, Vorschub, Betreff 5, OZ"),
                    [alles](AusgabeOptionen& o) {
                        // Runs the shared change first so the list-only boxes below are added to
                        // it rather than replaced by it.
                        alles(true, true)(o);
                        o.CheckBoxUeber = o.CheckBoxZwSummen = o.CheckBoxVorschub = true;
                    }}
            << Fall{klasse, QStringLiteral("Raum, Zw.Summen, ohne Zeilen"), [](AusgabeOptionen& o) {
                        o.CheckBoxRaum = o.CheckBoxZwSummen = o.CheckBoxBerech = true;
                    }, false};
    }
    // Neither class prints measurement lines, so none of these cases is checked for the extreme
    // numbers.
    out << Fall{QStringLiteral("TPrintMassenzusForm"), QStringLiteral("Vorgaben"), nichts, false}
        << Fall{QStringLiteral("TPrintMassenzusForm"), QStringLiteral("mit Zeiten und Ang.mengen"),
                [](AusgabeOptionen& o) { o.CheckBoxAuchAngebot = true; }, false}
        << Fall{QStringLiteral("TPrintBaustelleForm"), QStringLiteral("Vorgaben"), nichts, false};
    for (const char* k : {"TPrintBlankoListeForm", "TPrintBlankoTabelleForm", "TPrintBlankoBlattForm"})
        out << Fall{QString::fromLatin1(k), QStringLiteral("Vorgaben"), nichts, false};
    // Each data form gets its presets and an "all positions" case: 6 rows. Together with the
    // others, faelle() returns 39 cases.
    for (const char* k : {"TPrintBlankoListeDatenForm", "TPrintBlankoTabelleDatenForm", "TPrintBlankoBlattDatenForm"})
        out << Fall{QString::fromLatin1(k), QStringLiteral("Vorgaben"), nichts, false}
            << Fall{QString::fromLatin1(k), QStringLiteral("alle Positionen"), [](AusgabeOptionen& o) {
                        // All positions without the sheet/room range.
                        o.CheckBoxAllePos = true;
                        o.CheckBoxBlattRaum = false;
                    }, false};
    return out;
}

// One class per layout family.
const QStringList kFamilien{QStringLiteral("TPrintRavezuzBlattForm"), QStringLiteral("TPrintRaumbuchForm"),
                            QStringLiteral("TPrintPosListeForm"),     QStringLiteral("TPrintMassenzusForm"),
                            QStringLiteral("TPrintBaustelleForm"),    QStringLiteral("TPrintBlankoBlattDatenForm")};

// The measurement reports: their footers print sums of `gesamt`.
bool mitSummen(const QString& klasse) {
    // A prefix match: "TPrintRaum" covers both room-book classes. The quantity summary, the site
    // capture and the blank forms are not checked against database sums.
    return klasse.startsWith(QLatin1String("TPrintRavezuz")) || klasse.startsWith(QLatin1String("TPrintRaum")) ||
           klasse.startsWith(QLatin1String("TPrintPosListe"));
}

// Every sum of `gesamt` the reports may print: over the whole project and per
// bill position (a supplement on its own), sheet and room and each
// combination of them.
QList<double> datenbankSummen(TDatenModul& dm) {
    // A position key of -lfdnr for rows whose lfdposnr is 0 makes each such row its own group.
    // Being negative, it cannot coincide with any positive lfdposnr.
    QSqlQuery q = dm.Verbindung().exec(
        QStringLiteral("select case when a.lfdposnr = 0 then -a.lfdnr else a.lfdposnr end, a.lfdblattnr, "
                       "a.lfdraumnr, c.gesamt from aufpos a, berech c where a.lfdnr = c.aufmassposnr and a.kommnr = ?"),
        {dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).asString()});
    // The key is the grouping mask plus the position, sheet and room parts that the mask keeps, so
    // sums of different groupings never merge.
    std::map<std::tuple<int, qlonglong, qlonglong, qlonglong>, double> summen;
    while (q.next())
        for (int maske = 0; maske < 8; ++maske) {
            // A dropped part becomes 0, so every row falls into the same bucket for it.
            const auto teil = [&](int bit, int spalte) { return maske & bit ? q.value(spalte).toLongLong() : 0; };
            summen[{maske, teil(1, 0), teil(2, 1), teil(4, 2)}] += q.value(3).toDouble();
        }
    QList<double> out;
    // Only the values are needed; equal sums from different groups may appear several times, which
    // does not affect the search below.
    for (const auto& [k, v] : summen) out << v;
    return out;
}

}  // namespace

// Builds each report over one project and collects every fault, so a single run reports all
// failing cases at once.
class TestBerichtSeiten : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { IniVorbelegen(); }

    // Four rows: each engine, with short texts and with full-width texts.
    void seiten_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("vollbreite");
        for (const char* engine : {"sqlite", "postgres"})
            for (bool voll : {false, true})
                QTest::addRow("%s: %s", engine, voll ? "full-width texts" : "short texts")
                    << QString::fromLatin1(engine) << voll;
    }
    void seiten() {
        QFETCH(bool, vollbreite);
        TESTDB_FRESH(s);
        auto dm = berichtprojekt::datenModul(s);
        // Called for sheets "1" and "2", with 16 and 3.
        berichtprojekt::baustellenZeilen(*dm, QStringLiteral("1"), 16);
        berichtprojekt::baustellenZeilen(*dm, QStringLiteral("2"), 3);
        if (vollbreite) berichtprojekt::vollbreiteAnlegen(*dm);
        // Taken after the full-width data is created, so the sums match what the reports read.
        const QList<double> dbSummen = datenbankSummen(*dm);
        // On PostgreSQL with full-width texts, only the classes in kFamilien are built.
        const bool nurFamilien = vollbreite && engine == QLatin1String("postgres");
        // Saved because each case sets ControlZeit from its own options. It is restored right
        // after the report is built, so later cases and tests see the setting unchanged.
        const bool zeit = IniDaten.ControlZeit;
        QStringList fehler;
        int geprueft = 0;
        for (const Fall& f : faelle()) {
            if (nurFamilien && !kFamilien.contains(f.klasse)) continue;
            AusgabeOptionen o;
            // The order matters: class presets first, then the case's change, then the output that
            // follows from the class.
            QVERIFY(berichte::voreinstellungenFuer(f.klasse, o, dm.get()));
            f.aendern(o);
            QVERIFY(berichte::ausgabeFuer(f.klasse, o));
            // The partial-invoice overview's time columns come with the setting.
            IniDaten.ControlZeit = o.CheckBoxAuchAngebot;
            berichtprojekt::fuellen(*dm, o);
            const report::Document d = berichtprojekt::bericht(f.klasse, o, *dm);
            IniDaten.ControlZeit = zeit;
            const QString fall = f.klasse + QStringLiteral(" (") + f.name + QStringLiteral(") ");
            ++geprueft;
            // A report without pages cannot be checked page by page, so the case stops after its
            // error.
            if (d.pageCount() == 0) {
                fehler << fall + QStringLiteral("keine Seite");
                continue;
            }
            for (const QString& e : seitenpruefung::fehler(d)) fehler << fall + e;
            if (mitSummen(f.klasse)) {
                // Every number in the footer must equal a database sum to within 0.0006, under
                // half a unit of the third decimal that is printed. For example, a printed 32,750
                // matches 32.7504 but not 32.7510.
                const QList<double> gedruckt = seitenpruefung::zahlenIn(d, QStringLiteral("Footer"));
                if (gedruckt.isEmpty() && !f.name.contains(QLatin1String("ohne")))
                    fehler << fall + QStringLiteral("keine Summe gedruckt");
                for (double z : gedruckt)
                    if (std::none_of(dbSummen.begin(), dbSummen.end(), [z](double v) { return std::abs(v - z) < 0.0006; }))
                        fehler << fall + QStringLiteral("die Summe %1 ist keine Summe der Datenbank").arg(z, 0, 'f', 3);
            }
            // Full-width data holds the extremes; a case that prints lines must show both of them
            // somewhere in its page texts.
            if (vollbreite && f.zeilen) {
                QStringList texte;
                for (int p = 0; p < d.pageCount(); ++p) texte += d.texts(p);
                for (const QString& zahl : {QStringLiteral("999.999.999,999"), QStringLiteral("-999.999.999,999")})
                    if (!texte.contains(zahl)) fehler << fall + QStringLiteral("\"%1\" nicht gedruckt").arg(zahl);
            }
        }
        // Ensures that filtering or an early continue has not skipped cases: all 39 run, or, with
        // the family filter, at least kFamilien's six.
        QVERIFY(geprueft >= (nurFamilien ? kFamilien.size() : faelle().size()));
        // The message gives the full error count but lists only the first 60.
        QVERIFY2(fehler.isEmpty(), qPrintable(QStringLiteral("%1 Fehler:\n").arg(fehler.size()) +
                                              fehler.mid(0, 60).join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestBerichtSeiten)
#include "tst_berichtseiten.moc"
