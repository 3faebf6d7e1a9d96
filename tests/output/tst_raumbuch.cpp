// The room books over a project with two rooms, several sheets per room, a
// bill position number in two Lose and two supplements of different units,
// on both engines: sums per sort and option, sheet sums, page breaks per
// room, the repeated position heading, empty reports and the PDF command.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "datenmodulfixture.h"
#include "output/berichtsvorschau.h"
#include "output/printraumbuch.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

using berichtprojekt::baender;

namespace {

AusgabeOptionen raumbuch(AusgabeOptionen::Sortierung sort, bool blatt) {
    AusgabeOptionen o;
    o.ausgabe = AusgabeOptionen::Raumbuch;
    o.sortierung = sort;
    o.CheckBoxBlatt = blatt;
    o.CheckBoxRaum = true;  // the output keeps it checked
    o.CheckBoxVorschub = false;
    return o;
}

QStringList mitText(const char* text, const QStringList& werte) {
    QStringList out;
    for (const QString& w : werte) out << QLatin1String(text) + QLatin1Char(' ') + w;
    return out;
}

}  // namespace

class TestRaumbuch : public berichtprojekt::Berichtstest {
    Q_OBJECT

private Q_SLOTS:
    // Room 11 holds "0101" of Los 1 on sheets 1 (7 + 0 + 0,5), 2 (5 + 0) and
    // 4 (20), "0101" of Los 2 on sheet 1 (12,5 m2) and two supplements on
    // sheet 1 (10 + 2 m2, 3 Stk); room 12 holds "0102" on sheet 1 (3 Stk)
    // and "0101" of Los 1 on sheet 3 (0,25).
    void summen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("blatt");
        QTest::addColumn<bool>("ohneZeilen");
        QTest::addColumn<QStringList>("positionsSummen");
        QTest::addColumn<QStringList>("blattSummen");
        QTest::addColumn<int>("blattKoepfe");
        const QStringList proBlatt = mitText("Summe - Position:", {"7,500 m", "12,500 m2", "12,000 m2", "3,000 Stk",
                                                                   "5,000 m", "20,000 m", "3,000 Stk", "0,250 m"});
        const QStringList proPosition =
            mitText("Summe - Position:", {"32,500 m", "12,500 m2", "12,000 m2", "3,000 Stk", "0,250 m", "3,000 Stk"});
        const QStringList blattTeile = mitText("Summe - Blatt:", {"7,500 m", "5,000 m", "20,000 m", "12,500 m2",
                                                                  "12,000 m2", "3,000 Stk", "0,250 m", "3,000 Stk"});
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(engine + ": " + name)) << engine;
            };
            row("by sheet: a position per room and sheet")
                << int(AusgabeOptionen::SortAufmassblatt) << true << false << proBlatt << QStringList{} << 5;
            row("by room") << int(AusgabeOptionen::SortRaum) << true << false << proBlatt << QStringList{} << 5;
            // Lines of sheets 1 and 2 interleave by number; sorted as "Raum"
            // the position is not cut into runs.
            row("by sheet without the sheet box: no runs")
                << int(AusgabeOptionen::SortAufmassblatt) << false << false << proBlatt << QStringList{} << 0;
            row("without lines the sums stay")
                << int(AusgabeOptionen::SortRaum) << true << true << proBlatt << QStringList{} << 5;
            // Keyed on the bill position: "0101" of Los 1 and of Los 2 apart;
            // each supplement its own group.
            row("by position: sheet sums inside the position")
                << int(AusgabeOptionen::SortPosition) << true << false << proPosition << blattTeile << 8;
            row("by position without the sheet box still sums each sheet")
                << int(AusgabeOptionen::SortPosition) << false << false << proPosition << blattTeile << 0;
        }
    }
    void summen() {
        QFETCH(int, sort);
        QFETCH(bool, blatt);
        QFETCH(bool, ohneZeilen);
        QFETCH(QStringList, positionsSummen);
        QFETCH(QStringList, blattSummen);
        QFETCH(int, blattKoepfe);
        TESTDB_FRESH(s);
        AusgabeOptionen o = raumbuch(AusgabeOptionen::Sortierung(sort), blatt);
        o.CheckBoxBerech = ohneZeilen;
        QCOMPARE(berichtsvorschau::berichtKlasse(o), QLatin1String(sort == AusgabeOptionen::SortPosition
                                                                        ? "TPrintRaumBuch1Form"
                                                                        : "TPrintRaumbuchForm"));
        const report::Document d = erstellen(s, o);
        QCOMPARE(baender(d, QStringLiteral("PositionFooter")), positionsSummen);
        QCOMPARE(baender(d, QStringLiteral("BlattFooter")), blattSummen);
        QCOMPARE(baender(d, QStringLiteral("BlattHeader")).size(), blattKoepfe);
        QCOMPARE(baender(d, QStringLiteral("RaumHeader")),
                 (QStringList{QStringLiteral("Raum-Nr.: 11 Raum 11"), QStringLiteral("Raum-Nr.: 12 Raum 12")}));
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")).isEmpty(), ohneZeilen);
        // Without lines the position heading is cut and loses its column titles.
        const QStringList kopf = baender(d, QStringLiteral("PositionHeader"));
        QCOMPARE(kopf.first().contains(QStringLiteral("Gesamt")), !ohneZeilen);
        QVERIFY2(kopf.first().startsWith(QStringLiteral("Position 1 01 0101 m Mauerwerk abbrechen")), qPrintable(kopf.first()));
        QCOMPARE(d.title, sort == AusgabeOptionen::SortPosition ? QString() : QStringLiteral("Raumbuch"));
        QVERIFY(d.texts(0).contains(QStringLiteral("Raumbuch")));
    }

    // "0101" of Los 1 measured again on sheet 1 in room 11 after "0101" of
    // Los 2: sorted by sheet or by room, Los 1 gets one group with one sum on
    // that sheet, not two runs around Los 2.
    void gleicheNummerVerzahnt_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("blatt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": by sheet")) << engine << int(AusgabeOptionen::SortAufmassblatt) << true;
            QTest::newRow(qPrintable(engine + ": by room")) << engine << int(AusgabeOptionen::SortRaum) << true;
            QTest::newRow(qPrintable(engine + ": by sheet without the sheet box"))
                << engine << int(AusgabeOptionen::SortAufmassblatt) << false;
        }
    }
    void gleicheNummerVerzahnt() {
        QFETCH(int, sort);
        QFETCH(bool, blatt);
        TESTDB_FRESH(s);
        m_dm = berichtprojekt::datenModul(s);
        data::Connection& c = m_dm->Verbindung();
        // The first measurement position: "0101" of Los 1 on sheet 1 in room 11.
        QSqlQuery erste = c.exec(QStringLiteral("select lfdposnr, lfdblattnr, lfdraumnr, losnr, titelnr, posnr, bezeichnung1, "
                                                "bezeichnung2 from aufpos where lfdnr = (select min(lfdnr) from aufpos)"));
        QVERIFY(erste.next());
        QCOMPARE(erste.value(5).toString(), QStringLiteral("0101"));
        const int neu = dmfixture::aufpos(*m_dm, QStringLiteral("K1"), erste.value(0).toInt(), erste.value(1).toInt(),
                                          erste.value(2).toInt(), QStringLiteral("m"), 1234531.625);
        c.exec(QStringLiteral("update aufpos set losnr = ?, titelnr = ?, posnr = ?, bezeichnung1 = ?, bezeichnung2 = ? "
                              "where lfdnr = ?"),
               {erste.value(3), erste.value(4), erste.value(5), erste.value(6), erste.value(7), neu});
        c.exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, laenge, vorzeichen, zeile, gesamt) "
                              "values ('K1', ?, 1, 1, 1234531.625, '+', '1234531,625', 1234531.625)"),
               {neu});
        const report::Document d = berichtprojekt::erstellen(*m_dm, raumbuch(AusgabeOptionen::Sortierung(sort), blatt));
        const QStringList summen = baender(d, QStringLiteral("PositionFooter"));
        QCOMPARE(summen.mid(0, 2), mitText("Summe - Position:", {"1.234.539,125 m", "12,500 m2"}));
        QCOMPARE(summen.size(), 8);
    }

    // Header texts: the date follows "Duckdatum" in the first room book and
    // is always printed in the second; the position number by OZ.
    void kopf_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("druckdatum");
        QTest::addColumn<bool>("oz");
        QTest::addColumn<bool>("datumGedruckt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": by sheet, no date")) << engine << int(AusgabeOptionen::SortAufmassblatt)
                                                                    << false << true << false;
            QTest::newRow(qPrintable(engine + ": by position, date always"))
                << engine << int(AusgabeOptionen::SortPosition) << false << false << true;
        }
    }
    void kopf() {
        QFETCH(int, sort);
        QFETCH(bool, druckdatum);
        QFETCH(bool, oz);
        QFETCH(bool, datumGedruckt);
        TESTDB_FRESH(s);
        AusgabeOptionen o = raumbuch(AusgabeOptionen::Sortierung(sort), true);
        o.CheckBoxDruckdatum = druckdatum;
        o.CheckBoxPosOZ = oz;
        o.EditBetreff = QStringLiteral("2");
        m_dm = berichtprojekt::datenModul(s);
        IniDaten.FirmaName = QStringLiteral("Muster GmbH");
        const report::Document d = berichtprojekt::erstellen(*m_dm, o);
        const QStringList t = d.texts(0);
        QCOMPARE(t.first(), QStringLiteral("Muster GmbH"));
        QCOMPARE(t.contains(QStringLiteral("gedruckt: 17.05.2024")), datumGedruckt);
        QVERIFY(t.contains(QStringLiteral("Zweite Zeile")));
        // With OZ a position without an OZ number prints an empty number.
        const QStringList kopf = baender(d, QStringLiteral("PositionHeader"));
        QCOMPARE(kopf.first().contains(QStringLiteral("1.01.0101")), oz);
        QCOMPARE(kopf.join('|').contains(QStringLiteral("0102")), !oz);
    }

    // "Seitenvorschub" starts each room on a page (the first on page 1);
    // sheets never force a page.
    void seitenvorschub_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("vorschub");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (int sort : {int(AusgabeOptionen::SortRaum), int(AusgabeOptionen::SortPosition)})
                for (bool v : {true, false})
                    QTest::newRow(qPrintable(QStringLiteral("%1: sort %2, %3").arg(engine).arg(sort).arg(v ? "feed" : "none")))
                        << engine << sort << v;
    }
    void seitenvorschub() {
        QFETCH(int, sort);
        QFETCH(bool, vorschub);
        TESTDB_FRESH(s);
        AusgabeOptionen o = raumbuch(AusgabeOptionen::Sortierung(sort), true);
        o.CheckBoxVorschub = vorschub;
        const report::Document d = erstellen(s, o);
        int raeumeOben = 0, raeume = 0;
        for (int p = 0; p < d.pageCount(); ++p) {
            const QStringList folge = berichtprojekt::bandFolge(d, p);
            raeume += int(folge.count(QStringLiteral("RaumHeader")));
            if (folge.value(1) == QLatin1String("RaumHeader")) ++raeumeOben;
        }
        QCOMPARE(raeume, 2);
        QCOMPARE(raeumeOben, vorschub ? 2 : 1);
        if (vorschub) QCOMPARE(d.pageCount(), 2);
    }

    // A position running on to a new page: its heading is repeated in the
    // room book sorted by sheet, not in the one sorted by position.
    void wiederholung_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("wiederholt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": by sheet")) << engine << int(AusgabeOptionen::SortAufmassblatt) << true;
            QTest::newRow(qPrintable(engine + ": by position")) << engine << int(AusgabeOptionen::SortPosition) << false;
        }
    }
    void wiederholung() {
        QFETCH(int, sort);
        QFETCH(bool, wiederholt);
        TESTDB_FRESH(s);
        const AusgabeOptionen o = raumbuch(AusgabeOptionen::Sortierung(sort), true);
        m_dm = berichtprojekt::datenModul(s);
        berichtprojekt::zeilenAnhaengen(*m_dm, 10, 80);
        const report::Document d = berichtprojekt::erstellen(*m_dm, o);
        QVERIFY(d.pageCount() >= 2);
        QCOMPARE(berichtprojekt::bandFolge(d, 1).value(1) == QLatin1String("PositionHeader"), wiederholt);
        // The sum over all its lines of sheet 1: 7,5 + 70.
        QVERIFY(baender(d, QLatin1String(sort == AusgabeOptionen::SortPosition ? "BlattFooter" : "PositionFooter"))
                    .first()
                    .endsWith(QStringLiteral("77,500 m")));
    }

    // Without rows: no page sorted by sheet or room, one page with one empty
    // line sorted by position.
    void leer_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        QTest::addColumn<int>("seiten");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": by room")) << engine << int(AusgabeOptionen::SortRaum) << 0;
            QTest::newRow(qPrintable(engine + ": by position")) << engine << int(AusgabeOptionen::SortPosition) << 1;
        }
    }
    void leer() {
        QFETCH(int, sort);
        QFETCH(int, seiten);
        TESTDB_FRESH(s);
        AusgabeOptionen o = raumbuch(AusgabeOptionen::Sortierung(sort), true);
        o.Edit1 = QStringLiteral("7");  // a room range without rooms
        o.Edit2 = QStringLiteral("8");
        const report::Document d = erstellen(s, o);
        QCOMPARE(m_dm->QPrintMassenzus->recordCount(), 0);
        QCOMPARE(d.pageCount(), seiten);
        if (seiten == 1) {
            QCOMPARE(baender(d, QStringLiteral("DetailBand1")), QStringList{QStringLiteral("0,000")});
            QVERIFY(baender(d, QStringLiteral("RaumHeader")).isEmpty());
            QVERIFY(baender(d, QStringLiteral("PositionFooter")).isEmpty());
        }
    }

    // Both room books through the PDF command.
    void pdf_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("sort");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": by sheet")) << engine << int(AusgabeOptionen::SortAufmassblatt);
            QTest::newRow(qPrintable(engine + ": by position")) << engine << int(AusgabeOptionen::SortPosition);
        }
    }
    void pdf() {
        QFETCH(int, sort);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        const berichtprojekt::Pdf pdf = pdfErstellen(
            s, raumbuch(AusgabeOptionen::Sortierung(sort), true),
            {QStringLiteral("--blatt"), QStringLiteral("--raum"), QStringLiteral("--kein-vorschub"), QStringLiteral("--sort"),
             sort == AusgabeOptionen::SortPosition ? QStringLiteral("position") : QStringLiteral("blatt")});
        const QString& text = pdf.text;
        QVERIFY2(!text.isEmpty(), qPrintable(pdf.fehler));
        QCOMPARE(pdf.seiten, pdf.berichtSeiten);
        QVERIFY(pdf.format.contains(QStringLiteral("(A4)")));
        QVERIFY(text.contains(QStringLiteral("Raumbuch")));
        QVERIFY(text.contains(QStringLiteral("Raum-Nr.:")));
        QVERIFY(text.contains(QStringLiteral("Summe - Position:")));
        QCOMPARE(text.contains(QStringLiteral("32,500")), sort == AusgabeOptionen::SortPosition);
        QCOMPARE(text.contains(QStringLiteral("Summe - Blatt:")), sort == AusgabeOptionen::SortPosition);
    }
};

QTEST_MAIN(TestRaumbuch)
#include "tst_raumbuch.moc"
