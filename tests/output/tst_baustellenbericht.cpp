// The site-capture sheet report over site rows of a project, on both
// engines: a full sheet on one page, one page group per sheet number, the
// group header again on a continuation page, values and their sums, a
// supplement and a row without values, an empty report and the PDF command.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "output/printbaustelle.h"
#include "testdb.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using berichtprojekt::baender;

namespace {

AusgabeOptionen baustellenaufmass() {
    AusgabeOptionen o;
    o.ausgabe = AusgabeOptionen::Baustellenaufmass;
    return o;
}

const QString kKopf = QStringLiteral(
    "Blatt-Nr.: %1 Erdgeschoss Ost erstellt am: von: Huber Pos.-Nr. Positionsbezeichnung Einh. %1.1 Zi 1 %1.2 Zi 2 "
    "%1.3 Zi 3 %1.4 Zi 4 %1.5 Zi 5 %1.6 Zi 6 %1.7 Zi 7 %1.8 Zi 8 Gesamt Bemerkung");
const QString kFuss = QStringLiteral("Unterschrift: Datum: bestätigt: Datum:");

}  // namespace

class TestBaustellenbericht : public berichtprojekt::Berichtstest {
    Q_OBJECT

    report::Document erstellen(const data::ServerSettings& s, const QList<std::pair<QString, int>>& blaetter) {
        m_dm = berichtprojekt::datenModul(s);
        for (const auto& [nr, zeilen] : blaetter) berichtprojekt::baustellenZeilen(*m_dm, nr, zeilen);
        IniDaten.FirmaName = QStringLiteral("Muster GmbH");
        const AusgabeOptionen o = baustellenaufmass();
        berichtprojekt::fuellen(*m_dm, o);
        return berichtprojekt::bericht(QStringLiteral("TPrintBaustelleForm"), o, *m_dm);
    }

private Q_SLOTS:

    // Each sheet number starts a page and ends with the signatures; a sheet
    // longer than a page repeats its header on the next one.
    void seiten_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("zeilen1");
        QTest::addColumn<int>("zeilen2");
        QTest::addColumn<QList<QStringList>>("folge");
        const QStringList voll = QStringList{"PageHeader", "BlattHeader"} + QStringList(16, QStringLiteral("DetailBand1")) +
                                 QStringList{"BlattFooter"};
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": a full sheet on one page")) << engine << 16 << 0 << QList<QStringList>{voll};
            QTest::newRow(qPrintable(engine + ": two sheets"))
                << engine << 3 << 2
                << QList<QStringList>{{"PageHeader", "BlattHeader", "DetailBand1", "DetailBand1", "DetailBand1", "BlattFooter"},
                                      {"PageHeader", "BlattHeader", "DetailBand1", "DetailBand1", "BlattFooter"}};
            // 19 rows fill the first page; the header comes again over the rest.
            QTest::newRow(qPrintable(engine + ": 20 rows under one number"))
                << engine << 20 << 0
                << QList<QStringList>{voll.mid(0, 18) + QStringList(3, QStringLiteral("DetailBand1")),
                                      {"PageHeader", "BlattHeader", "DetailBand1", "BlattFooter"}};
        }
    }
    void seiten() {
        QFETCH(int, zeilen1);
        QFETCH(int, zeilen2);
        QFETCH(QList<QStringList>, folge);
        TESTDB_FRESH(s);
        QList<std::pair<QString, int>> blaetter{{QStringLiteral("1"), zeilen1}};
        if (zeilen2) blaetter.append({QStringLiteral("2"), zeilen2});
        const report::Document d = erstellen(s, blaetter);
        QCOMPARE(d.pageCount(), int(folge.size()));
        QCOMPARE(d.landscape, true);
        QCOMPARE(d.title, QStringLiteral("Ravezuzblatt"));
        for (int p = 0; p < d.pageCount(); ++p) QCOMPARE(berichtprojekt::bandFolge(d, p), folge.at(p));
        // Every header shows its sheet with the rooms' numbers and texts;
        // the unused room slots 9 and 10 print nothing.
        QStringList koepfe = baender(d, QStringLiteral("BlattHeader"));
        QCOMPARE(koepfe.first(), kKopf.arg(QLatin1Char('1')));
        QCOMPARE(koepfe.last(), kKopf.arg(QLatin1Char(zeilen2 ? '2' : '1')));
        QCOMPARE(baender(d, QStringLiteral("BlattFooter")), QStringList(zeilen2 ? 2 : 1, kFuss));
    }

    // Values in the general format, their sum in bold under "Gesamt" (an
    // empty value counts 0); a supplement with empty texts; a row without values.
    void werte_data() { testdb::addEngineRows(); }
    void werte() {
        TESTDB_FRESH(s);
        m_dm = berichtprojekt::datenModul(s);
        berichtprojekt::baustellenZeilen(*m_dm, QStringLiteral("1"), 3);
        m_dm->Verbindung().exec(QStringLiteral("update erfass set posnr = 'Nachtrag', posbez1 = NULL, einheit = NULL, "
                                               "matbez = NULL where posnr = '0002'"));
        m_dm->Verbindung().exec(QStringLiteral("update erfass set wert01 = NULL, wert02 = NULL, wert03 = NULL, "
                                               "wert04 = NULL, wert05 = NULL, wert06 = NULL, wert07 = NULL, wert08 = NULL "
                                               "where posnr = '0003'"));
        const AusgabeOptionen o = baustellenaufmass();
        berichtprojekt::fuellen(*m_dm, o);
        const report::Document d = berichtprojekt::bericht(QStringLiteral("TPrintBaustelleForm"), o, *m_dm);
        QCOMPARE(baender(d, QStringLiteral("DetailBand1")),
                 (QStringList{"0001 Position 1 m2 1,1 1,2 1,3 1,4 1,5 1,6 1,7 1,8 11,6 Gips",
                              "0003 Position 3 m2 0 Gips", "Nachtrag 2,1 2,2 2,3 2,4 2,5 2,6 2,7 2,8 19,6"}));
        // The sum stands bold and centred in the "Gesamt" column.
        for (const report::Op& op : d.pages[0].ops)
            if (op.kind == report::Op::Text && op.text == QLatin1String("11,6")) {
                QVERIFY(op.font.bold);
                QCOMPARE(op.align, report::Align::Center);
                QCOMPARE(qRound(op.x * 10), 2513);  // 246.3 mm from the 5 mm margin
            }
    }

    // The page header: firm, project from the current project row, page and date.
    void kopf_data() { testdb::addEngineRows(); }
    void kopf() {
        TESTDB_FRESH(s);
        const report::Document d = erstellen(s, {{QStringLiteral("1"), 2}});
        QCOMPARE(baender(d, QStringLiteral("PageHeader")).first(),
                 QStringLiteral("Muster GmbH Ravezuzblatt Projektnr.: K1 Neubau Halle Trockenbau Hafenstr. 1 Erste Zeile "
                                "Zweite Zeile Baustelle: Betreff: Seite:  1 gedruckt: 17.05.2024"));
    }

    // No site rows: one page with the page header only.
    void leer_data() { testdb::addEngineRows(); }
    void leer() {
        TESTDB_FRESH(s);
        const report::Document d = erstellen(s, {});
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(berichtprojekt::bandFolge(d, 0), QStringList{QStringLiteral("PageHeader")});
    }

    void pdf_data() { testdb::addEngineRows(); }
    void pdf() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        m_dm = berichtprojekt::datenModul(s);
        berichtprojekt::baustellenZeilen(*m_dm, QStringLiteral("1"), 16);
        berichtprojekt::baustellenZeilen(*m_dm, QStringLiteral("2"), 1);
        berichtprojekt::fuellen(*m_dm, baustellenaufmass());
        QTemporaryDir dir;
        int seiten = 0;
        QString fehler;
        const QString text =
            berichtprojekt::pdfUeberBefehl(dir.path(), QStringLiteral("TPrintBaustelleForm"), {}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        QCOMPARE(seiten, 2);
        QCOMPARE(berichtprojekt::letztesPdfFormat(), QStringLiteral("842 x 595 pts (A4)"));
        QVERIFY(text.contains(QStringLiteral("Ravezuzblatt")));
        QVERIFY(text.contains(QStringLiteral("Positionsbezeichnung")));
        QVERIFY(text.contains(QStringLiteral("bestätigt:")));
        QVERIFY(text.contains(QStringLiteral("131,6")));  // 16,1 + ... + 16,8 of the last row
    }
};

QTEST_MAIN(TestBaustellenbericht)
#include "tst_baustellenbericht.moc"
