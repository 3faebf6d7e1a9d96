// Transfer of quantities into the ERP position file and its protocol.
#include "datenmodulfixture.h"
#include "erpfixture.h"

#include "erp/erprueckgabe.h"
#include "erp/erpuebernahme.h"
#include "platform/dialogs/dialogs.h"
#include "scripteddialogs.h"
#include "testdb.h"
#include "testfiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace erp;

namespace {

// Parses the text as JSON and returns its top-level array; text that is not a JSON array gives an
// empty array, because QJsonDocument::array() returns an empty one in that case.
QJsonArray json(const QByteArray& text) { return QJsonDocument::fromJson(text).array(); }

using testfiles::readBytes;
using testfiles::writeBytes;

// Record 2 is the project's taken-over position (link 5), record 3 one never
// taken over, with a DOS umlaut in its number; neighbours before and after.
QByteArray positionen(int slot, double wert) {
    // For slot < 0 the record gets an empty object and so no quantities. Otherwise it gets one
    // entry from slot number to value; for example slot 2 and 5.0 give {"2": 5}, since
    // QByteArray::number drops the trailing zeros.
    QByteArray mengen = slot < 0 ? QByteArray("{}") : QByteArray("{\"%1\": %2}").replace("%1", QByteArray::number(slot)).replace("%2", QByteArray::number(wert));
    // The tests read the written file back by index: 0 and 4 belong to other projects, 1 is an "L"
    // record, 2 is the linked position and 3 the one never taken over.
    return R"([
      {"art": "P", "kommnr": "4710", "posnr": "0001", "lfdnr": 5},
      {"art": "L", "kommnr": "4711", "losnr": "1"},
      {"art": "P", "kommnr": "4711", "posnr": "0010", "lfdnr": 5, "uebernommen": 1, "mengen": )" + mengen + R"(},
      {"art": "P", "kommnr": "4711", "posnr": "0Ä20"},
      {"art": "P", "kommnr": "4712", "posnr": "0001", "lfdnr": 5}
    ])";
}

}  // namespace

// Each test writes its own project and position files and protocol before transferring. The
// transfer replaces the protocol, so exact comparisons do not depend on an earlier test.
class TestRueckgabe : public QObject {
    Q_OBJECT
private:
    // One temporary directory serves every test function and data row of this object, and it is
    // removed when the object is destroyed.
    QTemporaryDir m_erp;
    QString protokoll() const { return m_erp.filePath("protokoll.txt"); }

    // The data module is created for the ERP directory before the project file is written and the
    // project is created in the database. The caller owns the returned module.
    std::unique_ptr<TDatenModul> vorbereiten(const data::ServerSettings& settings) {
        auto dm = erpfix::datenModul(settings, m_erp.path());
        erpfix::projekteSchreiben(m_erp.path(), json(R"([{"kommnr": "4711"}])"));
        erpfix::projektAnlegen(*dm, QStringLiteral("4711"));
        return dm;
    }
    // Adds one POSMENGE row for project 4711: kz is the kind ("TR" or "ANG"), nr the quantity
    // number that picks the slot, m the quantity. Position 5 matches record 2's link, and position
    // 0 has no record.
    void menge(TDatenModul& dm, int lfdposnr, const char* kz, int nr, double m) {
        dm.Verbindung().exec("INSERT INTO posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) VALUES (?, ?, ?, ?, ?)",
                             {"4711", lfdposnr, QString::fromLatin1(kz), nr, m});
    }

private slots:
    void auswahlSql_data() {
        QTest::addColumn<bool>("angebot");
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<bool>("einzeln");
        QTest::addColumn<QString>("zeile3");
        const QString tr = "Where (m.kommnr = :kommnr) and (m.kennzeichen = 'TR' ) ";
        // For an offer only the kind is filtered, so "0" in von adds no mengenr condition.
        QTest::newRow("offer") << true << "0" << "" << false
                               << "Where (m.kommnr = :kommnr) and (m.kennzeichen = 'ANG' ) ";
        // With einzeln, von is compared for equality and bis ("7") is ignored.
        QTest::newRow("single") << false << "3" << "7" << true << tr + "and (m.mengenr = 3) ";
        QTest::newRow("from") << false << "2" << "" << false << tr + "and (m.mengenr >= 2) ";
        // Surrounding spaces are trimmed from both bounds.
        QTest::newRow("range") << false << " 2" << "5 " << false << tr + "and (m.mengenr >= 2) and (m.mengenr <= 5) ";
        QTest::newRow("up to") << false << "" << "5" << false << tr + "and (m.mengenr <= 5) ";
    }
    void auswahlSql() {
        QFETCH(bool, angebot);
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(bool, einzeln);
        QFETCH(QString, zeile3);
        // The aggregate order is angebot, von, bis, einzeln.
        const RueckAuswahl a{angebot, von, bis, einzeln};
        // A null error pointer is allowed and must not change the result.
        QVERIFY(AuswahlPruefen(a, nullptr));
        // The statement comes as four fragments, and the third is the only one that depends on the
        // selection.
        QCOMPARE(AuswahlSql(a), (QStringList{"SELECT m.lfdposnr, m.kennzeichen, m.mengenr, m.menge ", "FROM posmenge m ",
                                             zeile3, "ORDER BY m.lfdposnr "}));
        // PositionsSql shares the first three fragments, then narrows to one position and orders
        // by quantity number, so a position's quantities arrive in ascending number order.
        QCOMPARE(PositionsSql(a, 17).mid(2), (QStringList{zeile3, " and (m.lfdposnr = 17) ", "ORDER BY m.mengenr "}));
    }

    void auswahlGeprueft_data() {
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<bool>("einzeln");
        QTest::addColumn<bool>("gueltig");
        // Text that is not a whole number is refused before it can reach the SQL text that
        // AuswahlSql builds.
        QTest::newRow("text in von") << "2) or (1=1" << "" << false << false;
        // A decimal comma is refused as well: only whole numbers pass.
        QTest::newRow("decimal") << "2,5" << "" << false << false;
        QTest::newRow("text in bis") << "1" << "x" << false << false;
        // bis is not checked when a single number is selected.
        QTest::newRow("bis unused when single") << "1" << "x" << true << true;
        // A sign is accepted, so -1 passes the check.
        QTest::newRow("negative") << "-1" << "" << false << true;
    }
    void auswahlGeprueft() {
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(bool, einzeln);
        QFETCH(bool, gueltig);
        QString fehler;
        QCOMPARE(AuswahlPruefen(RueckAuswahl{false, von, bis, einzeln}, &fehler), gueltig);
        // fehler is filled exactly when the selection is refused.
        QCOMPARE(fehler.isEmpty(), gueltig);
    }

    // Overwrite switch x ERP slot empty/filled x offer/partial invoice.
    void uebertragen_data() {
        // engine is not fetched in this body.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("angebot");
        QTest::addColumn<bool>("ueberschreiben");
        QTest::addColumn<bool>("gefuellt");
        // There are 2 x 2 x 2 x 2 = 16 rows, named for example "sqlite TR keep empty".
        for (const char* e : {"sqlite", "postgres"})
            for (bool angebot : {false, true})
                for (bool ueberschreiben : {false, true})
                    for (bool gefuellt : {false, true})
                        QTest::addRow("%s %s %s %s", e, angebot ? "ANG" : "TR", ueberschreiben ? "overwrite" : "keep",
                                      gefuellt ? "filled" : "empty")
                            << QString::fromLatin1(e) << angebot << ueberschreiben << gefuellt;
    }
    void uebertragen() {
        QFETCH(bool, angebot);
        QFETCH(bool, ueberschreiben);
        QFETCH(bool, gefuellt);
        TESTDB_FRESH(settings);
        auto dm = vorbereiten(settings);
        // The selection at the call below picks number 0 for an offer and number 2 for a partial
        // invoice, so the slot is the same as that number.
        const int slot = angebot ? 0 : 2;
        // A filled slot already holds 5.0; an empty one holds nothing.
        erpfix::positionenSchreiben(m_erp.path(), json(positionen(gefuellt ? slot : -1, 5.0)));
        menge(*dm, 5, angebot ? "ANG" : "TR", slot, 7.5);
        // This row has the other kind, so the selection must skip it.
        menge(*dm, 5, angebot ? "TR" : "ANG", angebot ? 2 : 0, 1.0);  // not selected
        // Position 0 is linked to no record, so this quantity is neither written nor listed in the
        // protocol.
        menge(*dm, 0, angebot ? "ANG" : "TR", slot, 3.0);              // a supplement's quantity
        const QList<QByteArray> vorher = erpfix::saetze(erpfix::ltpPfad(m_erp.path()));
        // The old line must be gone afterwards, which shows that the protocol is replaced and not
        // appended to.
        writeBytes(protokoll(), "alt\r\n");

        ScriptedDialogs dialoge;
        dialoge.answer(true);
        ErpDateien erp(ErpEinstellungenAusIni());
        TRueckUebergabe u(*dm, erp);
        u.Ueberschreiben = ueberschreiben;
        QStringList sql;
        // Each call overwrites sql, so it keeps the last statement shown.
        u.SqlAnzeigen = [&](const QStringList& s) { sql = s; };
        int schritte = 0;
        // With one selected quantity, Schritt fires once when it is written and not at all when a
        // filled slot is kept.
        u.Schritt = [&] { ++schritte; };
        const RueckAuswahl a = angebot ? RueckAuswahl{true, "0", "", false} : RueckAuswahl{false, "2", "", true};
        QCOMPARE(u.Uebertragen(a, protokoll()), TRueckUebergabe::Ausgang::Fertig);
        // Exactly one confirmation is asked, with nothing before it.
        QCOMPARE(dialoge.texts(), QStringList{"Daten an Quorbex übergeben ?"});
        // The ERP position file is closed again after the transfer.
        QVERIFY(!erp.LtpOffen());

        // A slot is written when overwriting is on or the slot is empty. Keep + filled leaves 5.0
        // in place.
        const bool geschrieben = ueberschreiben || !gefuellt;
        QCOMPARE(schritte, geschrieben ? 1 : 0);
        const QByteArray t = angebot ? "0" : "2";
        // The protocol lines are the same in all 16 rows. The quantity uses a decimal comma (7,5),
        // and record 3, which has no link, gets an error line with zeros.
        QCOMPARE(readBytes(protokoll()),
                 "OK! Komm.Nr: 4711        Pos.Nr: 0010  lfd.Nr(Quorbex): 5  lfd.Nr(Rovidoz): 5  Teilrechnung: " + t +
                     "  Menge: 7,5\r\n"
                     "FEHLER! Komm.Nr: 4711        Pos.Nr: 0\x8e"
                     "20  lfd.Nr(Quorbex): 0  lfd.Nr(Rovidoz): 0  Teilrechnung: 0  Menge: 0\r\n");
        // Fragment 3 of the last statement is the position condition from PositionsSql, for
        // position 5.
        QCOMPARE(sql.at(3), QStringLiteral(" and (m.lfdposnr = 5) "));

        const QList<QByteArray> nachher = erpfix::saetze(erpfix::ltpPfad(m_erp.path()));
        // Only record 2 may change; every other record stays byte for byte the same.
        for (int i : {0, 1, 3, 4}) QCOMPARE(nachher[i], vorher[i]);
        TLtpRecord r;
        r.daten() = nachher[2];
        QCOMPARE(r.menge(slot), geschrieben ? 7.5 : 5.0);
        // Only the selected slot holds a value.
        for (int s = 0; s < TLtpRecord::MengenSlots; ++s)
            if (s != slot) QCOMPARE(r.menge(s), 0.0);
        // Each slot is 6 bytes starting at TLtpRecord::Mengen, so slot 2 covers Mengen+12 to
        // Mengen+17. With that slot masked in both copies, the rest of record 2 must be unchanged.
        QByteArray x = vorher[2], y = nachher[2];
        x.replace(TLtpRecord::Mengen + 6 * slot, 6, "......");
        y.replace(TLtpRecord::Mengen + 6 * slot, 6, "......");
        QCOMPARE(y, x);
    }

    // A quantity beyond the ERP's 6-byte real: an error line in the protocol,
    // then the message, and the record keeps its slot; the transfer goes on.
    void ueberlauf_data() { testdb::addEngineRows(); }
    void ueberlauf() {
        TESTDB_FRESH(settings);
        auto dm = vorbereiten(settings);
        erpfix::positionenSchreiben(m_erp.path(), json(positionen(-1, 0)));
        // 1e39 does not fit the ERP's 6-byte real.
        menge(*dm, 5, "TR", 2, 1e39);
        QStringList meldungen;
        QByteArray protokollBeiMeldung;
        // setAnswerer returns the previous handler, which is put back below. Capturing the
        // protocol inside the handler shows what was already written when the message appeared.
        const auto vorher = dialogs::setAnswerer([&](dialogs::Kind kind, const QString&, const QString& text) {
            if (kind == dialogs::Kind::Error) {
                meldungen << text;
                protokollBeiMeldung = readBytes(protokoll());
            }
            // Answering true for every dialog also confirms the transfer.
            return true;
        });
        ErpDateien erp(ErpEinstellungenAusIni());
        TRueckUebergabe u(*dm, erp);
        u.Ueberschreiben = true;
        const auto ausgang = u.Uebertragen(RueckAuswahl{false, "2", "", true}, protokoll());
        // The handler is restored before any comparison, because a failing QCOMPARE returns from
        // the test at once.
        dialogs::setAnswerer(vorher);
        QCOMPARE(ausgang, TRueckUebergabe::Ausgang::Fertig);
        QCOMPARE(meldungen.size(), 1);
        QVERIFY2(meldungen.first().contains(QStringLiteral("0010")) && meldungen.first().contains(QStringLiteral("zu groß")),
                 qPrintable(meldungen.first()));
        // The error line is already in the file when the message is shown.
        QVERIFY(protokollBeiMeldung.startsWith("FEHLER! Komm.Nr: 4711        Pos.Nr: 0010"));
        // The transfer went on to record 3 after the error.
        QVERIFY(readBytes(protokoll()).contains("FEHLER! Komm.Nr: 4711        Pos.Nr: 0\x8e"));
        TLtpRecord r;
        r.daten() = erpfix::saetze(erpfix::ltpPfad(m_erp.path()))[2];
        QCOMPARE(r.menge(2), 0.0);
    }

    // A range writes every partial invoice into its slot; quantity 0 and a
    // number without a slot give error lines and are not written.
    void bereich_data() { testdb::addEngineRows(); }
    void bereich() {
        TESTDB_FRESH(settings);
        auto dm = vorbereiten(settings);
        erpfix::positionenSchreiben(m_erp.path(), json(positionen(-1, 0)));
        // The quantities are inserted out of number order, and the protocol shows them sorted by
        // number.
        menge(*dm, 5, "TR", 41, 4.0);
        menge(*dm, 5, "TR", 2, 2.5);
        menge(*dm, 5, "TR", 3, 0.0);
        menge(*dm, 5, "TR", 1, 1.5);
        // 1e20 still fits the 6-byte real, unlike 1e39.
        menge(*dm, 5, "TR", 40, 1e20);

        ScriptedDialogs dialoge;
        dialoge.answer(true);
        ErpDateien erp(ErpEinstellungenAusIni());
        TRueckUebergabe u(*dm, erp);
        // Keeping does not matter here, because every slot starts empty.
        u.Ueberschreiben = false;
        QCOMPARE(u.Uebertragen(RueckAuswahl{false, "1", "", false}, protokoll()), TRueckUebergabe::Ausgang::Fertig);
        // Numbers 1, 2 and 40 are written; 3 (quantity 0) and 41 (no slot) are not.
        QCOMPARE(u.Geschrieben, 3);
        const QByteArray kopf = "Komm.Nr: 4711        Pos.Nr: 0010  lfd.Nr(Quorbex): 5  lfd.Nr(Rovidoz): ";
        // Quantity 0 gives an error line with zeros after the project's own number, while number
        // 41 keeps its number and quantity. A large value is written as 1E20.
        QCOMPARE(readBytes(protokoll()),
                 "OK! " + kopf + "5  Teilrechnung: 1  Menge: 1,5\r\n" +
                 "OK! " + kopf + "5  Teilrechnung: 2  Menge: 2,5\r\n" +
                 "FEHLER! " + kopf + "0  Teilrechnung: 0  Menge: 0\r\n" +
                 "OK! " + kopf + "5  Teilrechnung: 40  Menge: 1E20\r\n" +
                 "FEHLER! " + kopf + "5  Teilrechnung: 41  Menge: 4\r\n" +
                 "FEHLER! Komm.Nr: 4711        Pos.Nr: 0\x8e" "20  lfd.Nr(Quorbex): 0  lfd.Nr(Rovidoz): 0  Teilrechnung: 0  Menge: 0\r\n");
        TLtpRecord r;
        r.daten() = erpfix::saetze(erpfix::ltpPfad(m_erp.path()))[2];
        QCOMPARE(r.menge(1), 1.5);
        QCOMPARE(r.menge(2), 2.5);
        QCOMPARE(r.menge(3), 0.0);
        QCOMPARE(r.menge(40), 1e20);
        // Slot 0 has no quantity and stays untouched.
        QCOMPARE(r.menge(0), 0.0);
    }

    // Measured after the last summary: the transfer compares what it is about
    // to send with what a summary would give now and asks first, "Nein" being
    // the default; "Nein" leaves the ERP and the protocol. Changes it would not
    // send (another partial invoice, a supplement) and matching quantities ask
    // nothing.
    void veraltet_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("aenderung");
        QTest::addColumn<bool>("frage");
        QTest::addColumn<bool>("antwort");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::addRow("%s unchanged", e) << en << "" << false << true;
            QTest::addRow("%s line changed, no", e) << en << "menge" << true << false;
            QTest::addRow("%s line changed, yes", e) << en << "menge" << true << true;
            QTest::addRow("%s position measured anew", e) << en << "neu" << true << false;
            QTest::addRow("%s other partial invoice", e) << en << "andere TR" << false << true;
            QTest::addRow("%s supplement", e) << en << "nachtrag" << false << true;
        }
    }
    void veraltet() {
        QFETCH(QString, aenderung);
        QFETCH(bool, frage);
        QFETCH(bool, antwort);
        TESTDB_FRESH(settings);
        auto dm = vorbereiten(settings);
        erpfix::positionenSchreiben(m_erp.path(), json(positionen(-1, 0)));
        const QString k = QStringLiteral("4711");
        // Sheets for partial invoices 2 and 3 are created in one room. Position 5 is measured
        // twice on sheet 2, once on sheet 3, and the supplement (position 0) once on sheet 2.
        const int tr2 = dmfixture::blatt(*dm, k, "1", 2);
        const int tr3 = dmfixture::blatt(*dm, k, "2", 3);
        const int raum = dmfixture::raum(*dm, k, "1");
        const int gemessen = dmfixture::aufpos(*dm, k, 5, tr2, raum, "m2", 52.5);
        dmfixture::aufpos(*dm, k, 5, tr2, raum, "m2", 46.0);
        const int andere = dmfixture::aufpos(*dm, k, 5, tr3, raum, "m2", 7.0);
        const int nachtrag = dmfixture::aufpos(*dm, k, 0, tr2, raum, "m2", 2.0);
        dm->Mengen_Zusammenfassen();
        // The summary adds the two sheet-2 measurements of position 5: 52.5 + 46.0 = 98.5 under
        // number 2.
        QCOMPARE(erpfix::wert(*dm, "SELECT menge FROM posmenge WHERE lfdposnr = 5 AND mengenr = 2").toDouble(), 98.5);

        data::Connection& c = dm->Verbindung();
        // After this change a summary would give 46.0 instead of 98.5, so the transfer must ask.
        if (aenderung == "menge") c.exec("UPDATE aufpos SET aufmenge = 0 WHERE lfdnr = ?", {gemessen});
        // A new measurement on sheet 2 changes what number 2 would give, so the transfer asks as
        // well.
        if (aenderung == "neu") dmfixture::aufpos(*dm, k, 6, tr2, raum, "m2", 1.0);
        // Only number 2 is selected, so a change on sheet 3 asks nothing.
        if (aenderung == "andere TR") c.exec("UPDATE aufpos SET aufmenge = 8 WHERE lfdnr = ?", {andere});
        if (aenderung == "nachtrag") c.exec("UPDATE aufpos SET aufmenge = 3 WHERE lfdnr = ?", {nachtrag});
        const QList<QByteArray> vorher = erpfix::saetze(erpfix::ltpPfad(m_erp.path()));
        writeBytes(protokoll(), "alt\r\n");
        // This snapshot shows that the check before the transfer does not rewrite POSMENGE.
        const QList<QVariantList> posmenge = erpfix::zeilen(*dm, "SELECT lfdposnr, kennzeichen, mengenr, menge FROM posmenge "
                                                           "ORDER BY lfdposnr, mengenr");

        ScriptedDialogs dialoge;
        // Answers are used in order: the warning's answer first (when it is asked), then yes to
        // the confirmation.
        if (frage) dialoge.answer(antwort);
        dialoge.answer(true);
        ErpDateien erp(ErpEinstellungenAusIni());
        TRueckUebergabe u(*dm, erp);
        u.Ueberschreiben = true;
        const auto ausgang = u.Uebertragen(RueckAuswahl{false, "2", "", true}, protokoll());
        const QString warnung =
            QStringLiteral("Die Aufmaßmengen wurden nach dem letzten Zusammenfassen geändert. Trotzdem übergeben?");
        QStringList erwartet;
        if (frage) erwartet << warnung;
        // The confirmation comes only when no warning was asked or the warning was answered yes.
        if (!frage || antwort) erwartet << QStringLiteral("Daten an Quorbex übergeben ?");
        QCOMPARE(dialoge.texts(), erwartet);
        if (frage) QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::QuestionDefaultNo);
        // The comparison only reads.
        QCOMPARE(erpfix::zeilen(*dm, "SELECT lfdposnr, kennzeichen, mengenr, menge FROM posmenge "
                                     "ORDER BY lfdposnr, mengenr"),
                 posmenge);
        if (frage && !antwort) {
            QCOMPARE(ausgang, TRueckUebergabe::Ausgang::Abgelehnt);
            QCOMPARE(readBytes(protokoll()), QByteArray("alt\r\n"));
            QCOMPARE(erpfix::saetze(erpfix::ltpPfad(m_erp.path())), vorher);
            return;
        }
        // Handed over as POSMENGE holds it, also after "Ja".
        QCOMPARE(ausgang, TRueckUebergabe::Ausgang::Fertig);
        QVERIFY(readBytes(protokoll()).startsWith("OK! Komm.Nr: 4711"));
        TLtpRecord r;
        r.daten() = erpfix::saetze(erpfix::ltpPfad(m_erp.path()))[2];
        // 98.5 is the stored summary and not a recomputed one, even when a measurement changed.
        QCOMPARE(r.menge(2), 98.5);
    }

    // "Nein" and a refused "von" leave the protocol and the ERP as they were.
    void nichtsUebertragen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("von");
        QTest::addColumn<int>("ausgang");
        for (const char* e : {"sqlite", "postgres"}) {
            // The "9" row selects a number with no rows, so it ends with KeineDaten and no dialog
            // at all.
            QTest::addRow("%s answer no", e) << QString::fromLatin1(e) << "2" << int(TRueckUebergabe::Ausgang::Abgelehnt);
            QTest::addRow("%s von not a number", e)
                << QString::fromLatin1(e) << "2) or (1=1" << int(TRueckUebergabe::Ausgang::Ungueltig);
            QTest::addRow("%s nothing selected", e) << QString::fromLatin1(e) << "9" << int(TRueckUebergabe::Ausgang::KeineDaten);
        }
    }
    void nichtsUebertragen() {
        QFETCH(QString, von);
        QFETCH(int, ausgang);
        TESTDB_FRESH(settings);
        auto dm = vorbereiten(settings);
        erpfix::positionenSchreiben(m_erp.path(), json(positionen(-1, 0)));
        menge(*dm, 5, "TR", 2, 2.5);
        const QList<QByteArray> vorher = erpfix::saetze(erpfix::ltpPfad(m_erp.path()));
        writeBytes(protokoll(), "alt\r\n");

        ScriptedDialogs dialoge;
        // Only the "answer no" row reaches the confirmation that uses this answer.
        dialoge.answer(false);
        ErpDateien erp(ErpEinstellungenAusIni());
        TRueckUebergabe u(*dm, erp);
        int statements = 0;
        // This counts statements shown; an invalid von must stop before any is built.
        u.SqlAnzeigen = [&](const QStringList&) { ++statements; };
        // The enum is compared as an int because the data column holds it as int.
        QCOMPARE(int(u.Uebertragen(RueckAuswahl{false, von, "", true}, protokoll())), ausgang);
        // No outcome changes the protocol or the ERP file.
        QCOMPARE(readBytes(protokoll()), QByteArray("alt\r\n"));
        QCOMPARE(erpfix::saetze(erpfix::ltpPfad(m_erp.path())), vorher);
        if (ausgang == int(TRueckUebergabe::Ausgang::Ungueltig)) {
            QCOMPARE(statements, 0);
            QCOMPARE(dialoge.messages().size(), 1);
            QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Warning);
        } else if (ausgang == int(TRueckUebergabe::Ausgang::KeineDaten)) {
            QCOMPARE(dialoge.texts(), QStringList());
        } else {
            QCOMPARE(dialoge.texts(), QStringList{"Daten an Quorbex übergeben ?"});
        }
    }
};

QTEST_MAIN(TestRueckgabe)
#include "tst_rueckgabe.moc"
