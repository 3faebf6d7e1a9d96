// The partial-invoice overview over the quantities the quantity summary
// wrote for a project with partial invoices 1 to 3, an offer sheet and a
// position number in two Lose, on both engines: rows, sums and times with
// and without offer rows and working time, the masks, the project number,
// an empty overview and the PDF command.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "output/berichtsvorschau.h"
#include "output/printmassenzus.h"
#include "testdb.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using berichtprojekt::baender;

namespace {

AusgabeOptionen uebersicht(bool angebot) {
    AusgabeOptionen o;
    o.ausgabe = AusgabeOptionen::Teilrechnungsuebersicht;
    o.CheckBoxAuchAngebot = angebot;
    o.CheckBoxDruckdatum = false;  // not read: the date is always printed
    return o;
}

}  // namespace

class TestTeilrechnung : public berichtprojekt::Berichtstest {
    Q_OBJECT

    report::Document erstellen(const data::ServerSettings& s, const AusgabeOptionen& o, bool zeit) {
        m_dm = berichtprojekt::datenModul(s);
        IniDaten.ControlZeit = zeit;
        berichtprojekt::fuellen(*m_dm, o);
        return berichtprojekt::bericht(QStringLiteral("TPrintMassenzusForm"), o, *m_dm);
    }

private Q_SLOTS:

    // "0101" of Los 1 (12,5 min per m, 100 m offered): offer 20, partial
    // invoices 7,5 / 5 / 0,25; "0101" of Los 2 (0,25 min): 12,5; "0102"
    // (no time): 3. Offer rows count nothing.
    void summen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("angebot");
        QTest::addColumn<bool>("zeit");
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QStringList>("fuesse");
        QTest::addColumn<QString>("kopf");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(engine + ": " + name)) << engine;
            };
            row("offer rows and times")
                << true << true
                << QStringList{"ANG 0 20 m 250,000 4,167", "TR 1 7,5 m 93,750 1,563", "TR 2 5 m 62,500 1,042",
                               "TR 3 ,25 m 3,125 0,052", "TR 1 12,5 m2 3,125 0,052", "TR 1 3 Stk 0,000 0,000"}
                << QStringList{"Summe TR 12,75 159,375 2,656", "Summe TR 12,5 3,125 0,052", "Summe TR 3 0,000 0,000"}
                << "Los-Nr. Titel-Nr. Pos.-Nr. Ang.Menge Einheit Bezeichnung 1 01 0101 100,000 m Mauerwerk abbrechen "
                   "Zeit: 12,500 1.250,000 inkl. Entsorgung Menge-Art Menge-Nr. aufgem. Menge Einheit Zeit [min] Zeit [h]";
            row("without offer rows and times")
                << false << false
                << QStringList{"TR 1 7,5 m", "TR 2 5 m", "TR 3 ,25 m", "TR 1 12,5 m2", "TR 1 3 Stk"}
                << QStringList{"Summe TR 12,75", "Summe TR 12,5", "Summe TR 3"}
                << "Los-Nr. Titel-Nr. Pos.-Nr. Ang.Menge Einheit Bezeichnung 1 01 0101 100,000 m Mauerwerk abbrechen "
                   "inkl. Entsorgung Menge-Art Menge-Nr. aufgem. Menge Einheit";
        }
    }
    void summen() {
        QFETCH(bool, angebot);
        QFETCH(bool, zeit);
        QFETCH(QStringList, zeilen);
        QFETCH(QStringList, fuesse);
        QFETCH(QString, kopf);
        TESTDB_FRESH(s);
        const report::Document d = erstellen(s, uebersicht(angebot), zeit);
        QCOMPARE(d.title, QStringLiteral("Teilrechnungsübersicht"));
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")), zeilen);
        // Each bill position once, though two share the number "0101".
        QCOMPARE(baender(d, QStringLiteral("PositionFooter")), fuesse);
        QCOMPARE(baender(d, QStringLiteral("PositionHeader")).size(), 3);
        QCOMPARE(baender(d, QStringLiteral("PositionHeader")).first(), kopf);
        // The total time whatever the setting, over partial invoices only.
        QCOMPARE(baender(d, QStringLiteral("Summary")), QStringList{QStringLiteral("Gesamtzeit 162,500 2,708")});
        const QStringList t = d.texts(0);
        QVERIFY(t.contains(QStringLiteral("gedruckt: 17.05.2024")));
        QVERIFY(t.contains(QStringLiteral("Teilrechnungsübersicht")));
    }

    // The project number comes from the current project, not from the rows.
    void projektnummer_data() { testdb::addEngineRows(); }
    void projektnummer() {
        TESTDB_FRESH(s);
        const report::Document d = erstellen(s, uebersicht(false), true);
        const QStringList kopf = baender(d, QStringLiteral("PageHeader"));
        QVERIFY2(kopf.first().contains(QStringLiteral("Projektnr.: K1 Neubau Halle")), qPrintable(kopf.first()));
        QVERIFY(!m_dm->QPrintTeilmengen->findField(QStringLiteral("kommnr")));
    }

    // Without quantities: one page with one empty row and the summary.
    void leer_data() { testdb::addEngineRows(); }
    void leer() {
        TESTDB_FRESH(s);
        m_dm = berichtprojekt::datenModul(s);
        m_dm->Verbindung().exec(QStringLiteral("delete from posmenge"));
        IniDaten.ControlZeit = true;
        const AusgabeOptionen o = uebersicht(true);
        berichtprojekt::fuellen(*m_dm, o);
        const report::Document d = berichtprojekt::bericht(QStringLiteral("TPrintMassenzusForm"), o, *m_dm);
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")), QStringList{QStringLiteral("0,000 0,000")});
        QVERIFY(baender(d, QStringLiteral("PositionHeader")).isEmpty());
        QCOMPARE(baender(d, QStringLiteral("Summary")), QStringList{QStringLiteral("Gesamtzeit 0,000 0,000")});
    }

    void pdf_data() { testdb::addEngineRows(); }
    void pdf() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        const AusgabeOptionen o = uebersicht(true);
        m_dm = berichtprojekt::datenModul(s);
        IniDaten.ControlZeit = true;
        berichtprojekt::fuellen(*m_dm, o);
        QTemporaryDir dir;
        int seiten = 0;
        QString fehler;
        const QString text =
            berichtprojekt::pdfUeberBefehl(dir.path(), QStringLiteral("TPrintMassenzusForm"), {}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        QCOMPARE(seiten, 1);
        QCOMPARE(berichtprojekt::letztesPdfFormat(), QStringLiteral("595 x 842 pts (A4)"));
        QVERIFY(text.contains(QStringLiteral("Teilrechnungsübersicht")));
        QVERIFY(text.contains(QStringLiteral("Summe TR")));
        QVERIFY(text.contains(QStringLiteral("159,375")));
        QVERIFY(text.contains(QStringLiteral("Gesamtzeit")));
    }
};

QTEST_MAIN(TestTeilrechnung)
#include "tst_teilrechnung.moc"
