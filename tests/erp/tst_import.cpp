// Import of an ERP project and matching of new positions, on both engines.
#include "erpfixture.h"

#include "core/tools.h"
#include "erp/erpuebernahme.h"
#include "platform/data/tabledataset.h"
#include "platform/records/recordfile.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QJsonDocument>
#include <QTest>

using namespace erp;

namespace {

// Parses a JSON array literal; text that fails to parse or is not an array gives an empty
// QJsonArray.
QJsonArray json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).array(); }

// Three projects; 4711 has umlauts and a customer number longer than kdnr.
const char* kProjekte = R"([
  {"kommnr": "4710", "bezeichn": "Vorher"},
  {"kommnr": "4711", "kdnr": "K-1234567890123", "bezeichn": "Müller Bäder", "datum": "01.02.2003",
   "anrede": "Herrn", "branche": "Sanitär", "postfach": "Fach ß", "strasse": "Hauptstraße 1", "ort": "Köln",
   "u_zchn": "UZ", "i_zchn": "IZ", "betr_1": "Bad Süd", "betr_5": "Ende", "baustelle": "Große Halle",
   "gaeb_oz": "1122333"},
  {"kommnr": "4712", "bezeichn": "Nachher"}
])";

// 4711 between its neighbours: a Los, a title, two positions (one carrying an
// old number), a record of an unknown kind between them.
const char* kPositionen = R"([
  {"art": "P", "kommnr": "4710", "posnr": "0001", "mengen": {"0": 1}},
  {"art": "L", "kommnr": "4711", "losnr": "1", "lostext1": "Größe", "lostext2": "Süd"},
  {"art": "T", "kommnr": "4711", "losnr": "1", "titelnr": "01", "titeltext1": "Türen", "titeltext2": "außen"},
  {"art": "P", "kommnr": "4711", "losnr": "1", "titelnr": "01", "posnr": "0010", "kennung": "N",
   "postext1": "Außenwand", "postext2": "glätten", "einheit": "m²", "preis": 47.25, "mengen": {"0": 12.5, "2": 3},
   "zeit1": 1.5, "zeit2": 2, "zeit3": 0.25, "lohnnetto1": 1, "matnetto2": 2, "sonstnetto3": 15},
  {"art": "X", "kommnr": "4711", "posnr": "9999"},
  {"art": "P", "kommnr": "4711", "losnr": "1", "titelnr": "01", "posnr": "0020", "postext1": "Decke",
   "einheit": "Stck", "mengen": {"0": 4}, "lfdnr": 99, "uebernommen": 1},
  {"art": "P", "kommnr": "4712", "posnr": "0001", "mengen": {"0": 2}}
])";

// The ERP's position file as it is before the import, the dialogs scripted,
// and an import over the ERP files (the project file still to be opened).
struct Import {
    // Members are built in declaration order, so the position file is read into vorher before the
    // import object exists, and erp is built before import, which holds it. Destruction runs the
    // other way: import goes first, then erp, then the scripted dialogs.
    Import(TDatenModul& dm, const QString& erpOrdner)
        : vorher(erpfix::saetze(erpfix::ltpPfad(erpOrdner))), erp(ErpEinstellungenAusIni()), import(dm, erp) {}
    // Raw records of the position file before the import. The failure paths compare the file
    // against these to prove nothing was written.
    const QList<QByteArray> vorher;
    // Collects the texts of every dialog shown while it lives; the tests read texts() or
    // messages() and reset with clear().
    ScriptedDialogs dialoge;
    ErpDateien erp;
    // Built on dm and erp, which it keeps using; both must stay alive as long as it does.
    TQuorbexImport import;
};

}  // namespace

// Each test gets the ERP files rewritten by init(), so no test depends on what an earlier one did
// to the position file.
class TestImport : public QObject {
    Q_OBJECT
private:
    // One temporary folder per test object. It survives between test functions, which is why
    // init() overwrites its files every time.
    QTemporaryDir m_erp;
    QString ordner() const { return m_erp.path(); }

private slots:
    // Runs before every test function and every data row. It restores the three projects and the
    // position records of kProjekte and kPositionen.
    void init() {
        erpfix::projekteSchreiben(ordner(), json(kProjekte));
        erpfix::positionenSchreiben(ordner(), json(kPositionen));
    }

    // Header, Lose, titles, positions and offer quantities; in the ERP file only
    // the link bytes of the records taken over change.
    void importProjekt_data() { testdb::addEngineRows(); }
    // Imports 4711 into a blank project row. It then checks every table the import fills, the link
    // bytes written back into the ERP file, and that a second import is refused.
    void importProjekt() {
        // A fresh database for the engine of the current data row, so earlier rows leave nothing
        // behind.
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, ordner());
        // An empty number creates the blank project row that the import fills.
        erpfix::projektAnlegen(*dm, QString());
        Import offen(*dm, ordner());
        // References into offen, so that the dialogs, the ERP files and the import stay owned by
        // one object.
        auto& [vorher, dialoge, erp, import] = offen;
        // The project file must be opened, with result 0, before Importieren is called.
        QCOMPARE(erp.FktOeffnen(), 0);
        QStringList fortschritt;
        import.Fortschritt = [&](const QString& posnr, const QString& text) { fortschritt << posnr + "|" + text; };
        // The key is padded with blanks to 10 characters: "4711" plus six blanks.
        const auto ausgang = import.Importieren(QStringLiteral("4711      "));
        // Not a single dialog may appear. On failure the texts are printed.
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(ausgang, TQuorbexImport::Ausgang::Importiert);
        // Only the two positions of 4711 are reported, in file order. The record of kind X and the
        // neighbours' positions are skipped, and 0020 is imported even though it already carries a
        // number and a taken-over mark.
        QCOMPARE(fortschritt, (QStringList{"0010|Außenwand", "0020|Decke"}));
        // The global project key is left on the imported project.
        QCOMPARE(QuorbexKommnr, QStringLiteral("4711      "));
        // The position file is closed again when the import ends.
        QVERIFY(!erp.LtpOffen());

        const QString k = QStringLiteral("4711      ");
        auto projekt = erpfix::zeilen(*dm,
                                      "SELECT kdnr, bezeichn, datum, anrede, branche, postfach, strasse, ort, u_zchn, "
                                      "i_zchn, betr_1, betr_2, betr_5, baustelle, gaeb_oz, lock FROM projekt WHERE kommnr = ?",
                                      {k});
        QCOMPARE(projekt.size(), 1);
        const QVariantList p = projekt.first();
        // "K-1234567890123" keeps its first 10 characters, "K-12345678".
        QCOMPARE(p[0].toString(), QStringLiteral("K-12345678"));  // cut to the field
        QCOMPARE(p[1].toString(), QStringLiteral("Müller Bäder"));
        QCOMPARE(p[2].toString(), QStringLiteral("01.02.2003"));
        QCOMPARE(p[4].toString(), QStringLiteral("Sanitär"));
        // Unlike the other text fields, the post-office box comes back as the raw byte read as
        // Latin-1, not converted.
        QCOMPARE(p[5].toString(), QString::fromLatin1("Fach \xe1"));  // post-office box unconverted
        QCOMPARE(p[6].toString(), QStringLiteral("Hauptstraße 1"));
        QCOMPARE(p[7].toString(), QStringLiteral("Köln"));
        QCOMPARE(p[10].toString(), QStringLiteral("Bad Süd"));
        QCOMPARE(p[12].toString(), QStringLiteral("Ende"));
        QCOMPARE(p[13].toString(), QStringLiteral("Große Halle"));
        QCOMPARE(p[14].toString(), QStringLiteral("1122333"));
        // The imported project row ends with lock set to 1.
        QCOMPARE(p[15].toInt(), 1);

        // One Los row, with both text lines converted.
        QCOMPARE(erpfix::zeilen(*dm, "SELECT kommnr, losnr, losbez1, losbez2 FROM los"),
                 (QList<QVariantList>{{k, "1", "Größe", "Süd"}}));
        // The title row of Los 1 carries 0 as its Los link.
        QCOMPARE(erpfix::zeilen(*dm, "SELECT kommnr, lfdlosnr, losnr, titelnr, titelbez1, titelbez2 FROM titel"),
                 (QList<QVariantList>{{k, 0, "1", "01", "Türen", "außen"}}));
        auto pos = erpfix::zeilen(*dm,
                                  "SELECT lfdnr, kommnr, lfdtitelnr, losnr, titelnr, posnr, kennung, posbez1, posbez2, "
                                  "einheit, preis, mengeges, zeit1, zeit2, zeit3, lohnnetto1, matnetto2, sonstnetto3, "
                                  "posnr_oz FROM position ORDER BY lfdnr");
        // Only the two P records of 4711 become rows; the X record and the neighbours' positions
        // do not.
        QCOMPARE(pos.size(), 2);
        // mid(1, 9) skips lfdnr and covers kommnr through einheit.
        QCOMPARE(pos[0].mid(1, 9), (QVariantList{k, 0, "1", "01", "0010", "N", "Außenwand", "glätten", "m²"}));
        QCOMPARE(pos[0][10].toDouble(), 47.25);
        // The total quantity is slot 0 alone, 12.5. Slot 2, holding 3, is not added in.
        QCOMPARE(pos[0][11].toDouble(), 12.5);
        // zeit2, at index 13, is not compared.
        QCOMPARE(pos[0][12].toDouble(), 1.5);
        QCOMPARE(pos[0][14].toDouble(), 0.25);
        QCOMPARE(pos[0][15].toDouble(), 1.0);
        QCOMPARE(pos[0][16].toDouble(), 2.0);
        QCOMPARE(pos[0][17].toDouble(), 15.0);
        // Neither position gets an old number in posnr_oz, not even 0020, which carried number 99
        // in the ERP.
        QCOMPARE(pos[0][18].toString(), QString());
        QCOMPARE(pos[1][5].toString(), QStringLiteral("0020"));
        QCOMPARE(pos[1][9].toString(), QStringLiteral("Stck"));
        // The numbers the database gave the two positions; the link bytes in the ERP must equal
        // them.
        const int a = pos[0][0].toInt();
        const int b = pos[1][0].toInt();
        // One offer quantity per position, always slot 0 with mark ANG. Slot 2 of 0010 produces no
        // row.
        QCOMPARE(erpfix::zeilen(*dm, "SELECT kommnr, lfdposnr, kennzeichen, mengenr, menge FROM posmenge ORDER BY lfdposnr"),
                 (QList<QVariantList>{{k, a, "ANG", 0, 12.5}, {k, b, "ANG", 0, 4.0}}));

        // The ERP file: only +0x412..+0x414 of the two records taken over.
        const QList<QByteArray> nachher = erpfix::saetze(erpfix::ltpPfad(ordner()));
        // The import writes no record to the file and removes none.
        QCOMPARE(nachher.size(), vorher.size());
        // Indexes into kPositionen: 3 is position 0010, 5 is position 0020. 4 is the X record,
        // which must stay untouched.
        const QList<int> genommen = {3, 5};
        for (int i = 0; i < vorher.size(); ++i) {
            if (!genommen.contains(i)) {
                QCOMPARE(nachher[i], vorher[i]);
                continue;
            }
            QByteArray x = vorher[i], y = nachher[i];
            // The three bytes from Lfdnr are masked in both copies, so any change outside them
            // fails the compare.
            x.replace(TLtpRecord::Lfdnr, 3, "...");
            y.replace(TLtpRecord::Lfdnr, 3, "...");
            QCOMPARE(y, x);
            TLtpRecord r;
            r.daten() = nachher[i];
            // Record 5 held the old number 99 before; it now carries b.
            QCOMPARE(int(r.lfdnr()), i == 3 ? a : b);
            QCOMPARE(int(r.byte(TLtpRecord::Uebernommen)), 1);
        }

        // A second import of the same project is refused.
        erpfix::projektAnlegen(*dm, QString());
        dialoge.clear();
        // The project exists already, so the outcome is Vorhanden with exactly the message below.
        QCOMPARE(import.Importieren(QStringLiteral("4711      ")), TQuorbexImport::Ausgang::Vorhanden);
        QCOMPARE(dialoge.texts(),
                 QStringList{QStringLiteral("Projekt schon vorhanden! Bitte den Positionsabgleich benutzen.")});
        // The blank row stays current and unfilled.
        QCOMPARE(dm->TabProjekt->fieldByName("kommnr").asString(), QString());
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 2);
        // Neither the database nor the ERP file changed since the first import.
        QCOMPARE(erpfix::saetze(erpfix::ltpPfad(ordner())), nachher);
    }

    // An ERP project without position records, none after it either: the
    // header is taken over, then positioning ends the file and its 9 is shown.
    // The matching brings the positions once the ERP has them.
    void ohnePositionen_data() { testdb::addEngineRows(); }
    // The import fails only after the header has been written: the project row stays, is current
    // and is not being edited. A later matching then brings the positions in.
    void ohnePositionen() {
        TESTDB_FRESH(settings);
        // Only a record of 4710 remains, so 4711 has no position records and none follow it.
        erpfix::positionenSchreiben(ordner(), json(R"([{"art": "P", "kommnr": "4710", "posnr": "0001"}])"));
        auto dm = erpfix::datenModul(settings, ordner());
        erpfix::projektAnlegen(*dm, QString());
        Import offen(*dm, ordner());
        auto& [vorher, dialoge, erp, import] = offen;
        QCOMPARE(erp.FktOeffnen(), 0);
        const QString k = QStringLiteral("4711      ");
        // The outcome is Fehler, with one engine-error dialog, even though the header is kept.
        QCOMPARE(import.Importieren(k), TQuorbexImport::Ausgang::Fehler);
        QCOMPARE(dialoge.texts(), QStringList{QStringLiteral("Btrieve-Fehler: 9")});
        QVERIFY(!erp.LtpOffen());
        QCOMPARE(erpfix::zeilen(*dm, "SELECT bezeichn, ort, lock FROM projekt WHERE kommnr = ?", {k}),
                 (QList<QVariantList>{{"Müller Bäder", "Köln", 1}}));
        // The blank row was filled by the header, so no blank row is left.
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM projekt WHERE kommnr = ''").toInt(), 0);
        QCOMPARE(dm->TabProjekt->fieldByName("kommnr").asString(), k);
        QVERIFY(!dm->TabProjekt->isEditing());
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 0);
        // The failed positioning wrote nothing to the ERP file.
        QCOMPARE(erpfix::saetze(erpfix::ltpPfad(ordner())), vorher);

        // The position file is rewritten while the same ErpDateien object is still in use; the
        // matching must read the new records.
        erpfix::positionenSchreiben(ordner(), json(R"([
          {"art": "P", "kommnr": "4710", "posnr": "0001"},
          {"art": "L", "kommnr": "4711", "losnr": "1"},
          {"art": "P", "kommnr": "4711", "losnr": "1", "posnr": "0010", "mengen": {"0": 12.5}},
          {"art": "P", "kommnr": "4711", "losnr": "1", "posnr": "0020", "mengen": {"0": 4}}
        ])"));
        dialoge.clear();
        int neu = 0;
        // Returns true and reports through neu how many positions it added.
        QVERIFY(PositionenAbgleichen(*dm, erp, k, &neu));
        QCOMPARE(neu, 2);
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position WHERE kommnr = ?", {k}).toInt(), 2);
        // Closes the ERP files the matching left open.
        ErpSchliessen(erp);
    }

    // A number that does not fit the record's link, and an engine failure:
    // nothing of that position stays, neither in the database nor in the ERP.
    void positionNichtUebernommen_data() {
        // Each row pairs an engine with one of two ways the import fails partway.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("zuGross");
        for (const char* e : {"sqlite", "postgres"}) {
            // A position number above the largest value the record's qint16 link can hold.
            QTest::addRow("%s number above 32767", e) << QString::fromLatin1(e) << true;
            // Writing the quantities fails because their table is missing.
            QTest::addRow("%s engine failure", e) << QString::fromLatin1(e) << false;
        }
    }
    void positionNichtUebernommen() {
        QFETCH(bool, zuGross);
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, ordner());
        erpfix::projektAnlegen(*dm, QString());
        if (zuGross) {
            // An existing lfdnr 32767 with the sequence synced makes the next numbers 32768 and
            // up. With two positions to take, they would reach 32769, the number the message
            // names.
            dm->Verbindung().exec("INSERT INTO position (lfdnr, kommnr, posnr) VALUES (32767, 'alt', 'x')");
            data::syncAutoIncSequence(dm->Verbindung(), "POSITION", "lfdnr");
        } else {
            // Dropping posmenge makes the quantity inserts fail after earlier steps have started.
            dm->Verbindung().exec("DROP TABLE posmenge");
        }
        Import offen(*dm, ordner());
        auto& [vorher, dialoge, erp, import] = offen;
        QCOMPARE(erp.FktOeffnen(), 0);
        QCOMPARE(import.Importieren(QStringLiteral("4711      ")), TQuorbexImport::Ausgang::Fehler);
        // Exactly one dialog, whichever failure it is.
        QCOMPARE(dialoge.messages().size(), 1);
        // Refused before anything is written, saying why.
        if (zuGross)
            QVERIFY2(dialoge.texts().first().contains(QStringLiteral("nur Nummern bis 32.767")) &&
                         dialoge.texts().first().contains(QStringLiteral("32769")),
                     qPrintable(dialoge.texts().first()));
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position WHERE kommnr = ?", {"4711      "}).toInt(), 0);
        // Only counted in the first case, since in the second the table no longer exists.
        if (zuGross) QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM posmenge").toInt(), 0);
        QCOMPARE(erpfix::saetze(erpfix::ltpPfad(ordner())), vorher);
        QVERIFY(!erp.LtpOffen());
        // No Los, no title and no header are left behind: the blank project stays blank.
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM los").toInt(), 0);
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM titel").toInt(), 0);
        // The blank project row is still there and still current.
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM projekt WHERE kommnr = ''").toInt(), 1);
        QCOMPARE(dm->TabProjekt->fieldByName("kommnr").asString(), QString());
    }

    // The ERP key as the ERP stores it: a number of another width than 10 is
    // imported and matched with the same key; one longer than the key is
    // refused before anything is written; a project typed by hand with the
    // same number (blanks aside) stops the import.
    void schluessel_data() {
        // Each row gives the ERP number as written, an optional hand-made project number, and an
        // expected message; an empty message means the import must succeed.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("erpNummer");
        QTest::addColumn<QString>("vorhanden");
        QTest::addColumn<QString>("meldung");
        for (const char* e : {"sqlite", "postgres"}) {
            // A number shorter than 10 characters, without padding.
            QTest::addRow("%s kurz", e) << e << "4711" << QString() << QString();
            // Eleven characters, one more than the key allows.
            QTest::addRow("%s 11 Zeichen", e) << e << "47110000001" << QString() << "mehr als 10 Zeichen";
            // The ERP number padded with blanks meets a hand-made project "4711" without them.
            QTest::addRow("%s von Hand vorhanden", e)
                << e << "4711      " << "4711" << "Projekt schon vorhanden! Bitte den Positionsabgleich benutzen.";
        }
    }
    void schluessel() {
        QFETCH(QString, erpNummer);
        QFETCH(QString, vorhanden);
        QFETCH(QString, meldung);
        TESTDB_FRESH(settings);
        // The number as Latin-1 bytes, written as-is into both files.
        const QByteArray nr = erpNummer.toLatin1();
        TFktRecord p;
        // The project record gets the number in a 20-byte field at the key's offset.
        p.setText({TFktRecord::Kommnr.offset, 20}, nr);
        records::createFile(ordner() + "/QX_FKT_1.DAT", TFktRecord::layout(), {p.daten()});
        QList<QByteArray> saetze;
        for (const char* posnr : {"0010", "0020"}) {
            TLtpRecord r;
            r.setByte(TLtpRecord::Art, 'P');
            // Writes one length byte and then the text, starting at the key offset, so the stored
            // key is exactly as wide as the number. For "4711" that is the length 4 followed by
            // four characters.
            r.daten().replace(TLtpRecord::Kommnr.offset, 1 + nr.size(), char(nr.size()) + nr);
            r.setText(TLtpRecord::Posnr, posnr);
            // Each record has quantity 2 in slot 0.
            r.setMenge(0, 2.0);
            saetze << r.daten();
        }
        records::createFile(erpfix::ltpPfad(ordner()), TLtpRecord::layout(), saetze);
        auto dm = erpfix::datenModul(settings, ordner());
        // The hand-made project, when given, is created before the blank row.
        if (!vorhanden.isEmpty()) erpfix::projektAnlegen(*dm, vorhanden);
        erpfix::projektAnlegen(*dm, QString());
        Import offen(*dm, ordner());
        auto& [vorher, dialoge, erp, import] = offen;
        QCOMPARE(erp.FktOeffnen(), 0);
        const auto ausgang = import.Importieren(erpNummer);
        // Every refusal is checked the same way: one dialog with the message, no positions, the
        // blank row left, and the ERP file unchanged.
        if (!meldung.isEmpty()) {
            QVERIFY(ausgang != TQuorbexImport::Ausgang::Importiert);
            QCOMPARE(dialoge.texts().size(), 1);
            QVERIFY2(dialoge.texts().first().contains(meldung), qPrintable(dialoge.texts().first()));
            QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position").toInt(), 0);
            QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM projekt WHERE kommnr = ''").toInt(), 1);
            QCOMPARE(erpfix::saetze(erpfix::ltpPfad(ordner())), vorher);
            return;
        }
        QCOMPARE(ausgang, TQuorbexImport::Ausgang::Importiert);
        // Both records were counted as imported positions.
        QCOMPARE(import.Positionen, 2);
        // A new record in the ERP; the matching finds the project by the same key.
        TLtpRecord neu;
        // saetze holds the records from before the import, so this copy carries no link. Only the
        // position number changes, to 0030.
        neu.daten() = saetze.last();
        neu.setText(TLtpRecord::Posnr, "0030");
        QList<QByteArray> jetzt = erpfix::saetze(erpfix::ltpPfad(ordner()));
        jetzt << neu.daten();
        records::createFile(erpfix::ltpPfad(ordner()), TLtpRecord::layout(), jetzt);
        // The imported project is found by the ERP number exactly as written, for example "4711"
        // unpadded.
        QVERIFY(dm->TabProjekt->locate("kommnr", {erpNummer}));
        // A fresh ErpDateien, so the matching reads the rewritten position file.
        ErpDateien erp2(ErpEinstellungenAusIni());
        // Turning the project's number back into the ERP key must give the same text as the ERP
        // wrote, whatever its width.
        const QString k = ErpSchluessel(erp2, dm->TabProjekt->fieldByName("kommnr").asString());
        QCOMPARE(k, erpNummer);
        // The two imported records count as taken over; 0030 does not.
        QCOMPARE(AbgleichStatusText(AbgleichAuflisten(erp2, k, dm.get())), QStringLiteral("2 von 3 Positionen übernommen."));
        int n = 0;
        QVERIFY(PositionenAbgleichen(*dm, erp2, k, &n));
        // Only 0030 is added.
        QCOMPARE(n, 1);
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        QCOMPARE(erpfix::wert(*dm, "SELECT count(*) FROM position WHERE kommnr = ?", {erpNummer}).toInt(), 3);
    }

    // Matching takes over exactly the records without a number; the list shows
    // the state before and after.
    void abgleich_data() { testdb::addEngineRows(); }
    void abgleich() {
        TESTDB_FRESH(settings);
        auto dm = erpfix::datenModul(settings, ordner());
        // The project's own number is "4711", without padding.
        erpfix::projektAnlegen(*dm, QStringLiteral("4711"));
        // Position 7 already exists and is the one the ERP record 0010 links.
        dm->Verbindung().exec("INSERT INTO position (lfdnr, kommnr, posnr) VALUES (7, '4711', '0010')");
        data::syncAutoIncSequence(dm->Verbindung(), "POSITION", "lfdnr");
        erpfix::positionenSchreiben(ordner(), json(R"([
          {"art": "P", "kommnr": "4710", "posnr": "0001"},
          {"art": "L", "kommnr": "4711", "losnr": "1"},
          {"art": "P", "kommnr": "4711", "posnr": "0010", "lfdnr": 7, "uebernommen": 1, "mengen": {"0": 9}},
          {"art": "P", "kommnr": "4711", "posnr": "0015", "postext1": "Neu Öl", "mengen": {"0": 2.5}},
          {"art": "P", "kommnr": "4711", "posnr": "0020", "mengen": {"0": 3}},
          {"art": "P", "kommnr": "4711x", "posnr": "0001"}
        ])"));
        const QList<QByteArray> vorher = erpfix::saetze(erpfix::ltpPfad(ordner()));
        // The ERP key is "4711" padded with blanks to 10 characters.
        const QString k = RechtsAuffuellen(QStringLiteral("4711"), 10, QLatin1Char(' '));

        ErpDateien erp(ErpEinstellungenAusIni());
        // Listed without a data module, from the ERP file alone.
        AbgleichListe liste = AbgleichAuflisten(erp, k);
        // Only the three P records of 4711 are listed. The Los, the 4710 record and the one of
        // "4711x" are not.
        QCOMPARE(liste.zeilen.size(), 3);
        // Columns as checked: link number, taken over or not, kind, key, two empty fields,
        // position number, first text line, empty field.
        QCOMPARE(liste.zeilen[0], (QStringList{"7", "ja", "P", "4711      ", "", "", "0010", "", ""}));
        QCOMPARE(liste.zeilen[1], (QStringList{"0", "nein", "P", "4711      ", "", "", "0015", "Neu Öl", ""}));
        // Only 0010 carries a link, so 1 of 3.
        QCOMPARE(AbgleichStatusText(liste), QStringLiteral("1 von 3 Positionen übernommen."));

        ScriptedDialogs dialoge;
        int neu = 0;
        QVERIFY(PositionenAbgleichen(*dm, erp, k, &neu));
        QCOMPARE(neu, 2);
        // Neither the matching nor the closing shows a dialog.
        QCOMPARE(dialoge.texts(), QStringList());
        ErpSchliessen(erp);
        QCOMPARE(dialoge.texts(), QStringList());

        // The rows carry the project's own number.
        auto pos = erpfix::zeilen(*dm, "SELECT lfdnr, kommnr, posnr, mengeges FROM position ORDER BY lfdnr");
        QCOMPARE(pos.size(), 3);
        // New rows get the project's number "4711", not the padded ERP key.
        QCOMPARE(pos[1].mid(1), (QVariantList{"4711", "0015", 2.5}));
        QCOMPARE(pos[2].mid(1), (QVariantList{"4711", "0020", 3.0}));
        QCOMPARE(erpfix::zeilen(*dm, "SELECT lfdposnr, kennzeichen, mengenr, menge FROM posmenge ORDER BY lfdposnr"),
                 (QList<QVariantList>{{pos[1][0], "ANG", 0, 2.5}, {pos[2][0], "ANG", 0, 3.0}}));
        const QList<QByteArray> nachher = erpfix::saetze(erpfix::ltpPfad(ordner()));
        // Records 0, 1, 2 and 5 (the 4710 record, the Los, the linked 0010 and "4711x") are
        // byte-for-byte unchanged.
        for (int i : {0, 1, 2, 5}) QCOMPARE(nachher[i], vorher[i]);
        TLtpRecord r;
        r.daten() = nachher[3];
        // Records 3 and 4 now link the rows just created for 0015 and 0020.
        QCOMPARE(int(r.lfdnr()), pos[1][0].toInt());
        r.daten() = nachher[4];
        QCOMPARE(int(r.lfdnr()), pos[2][0].toInt());

        liste = AbgleichAuflisten(erp, k);
        QCOMPARE(AbgleichStatusText(liste), QStringLiteral("3 von 3 Positionen übernommen."));
        // Nothing left to take over.
        QVERIFY(PositionenAbgleichen(*dm, erp, k, &neu));
        QCOMPARE(neu, 0);
        // 4710 has one unlinked position, so the count is 0 of 1.
        QCOMPARE(AbgleichStatusText(AbgleichAuflisten(erp, RechtsAuffuellen("4710", 10, ' '))),
                 QStringLiteral("0 von 1 Positionen übernommen."));
        // A key with no records at all gets this message instead of a count.
        QCOMPARE(AbgleichStatusText(AbgleichAuflisten(erp, RechtsAuffuellen("9", 10, ' '))),
                 QStringLiteral("Es wurden keine neuen Positionen gefunden."));
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
