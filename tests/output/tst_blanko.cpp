// The blank measurement forms, without data (one page of empty boxes) and
// with data (a page group per measurement sheet over the project's
// measurement positions), on both engines: grids, header texts, the current
// project's number, page breaks by range and "alle Positionen", wrapped
// position texts, an empty project and the PDF command.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "output/berichtsvorschau.h"
#include "output/printblanko.h"
#include "testdb.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using berichtprojekt::baender;

namespace {

AusgabeOptionen zettel(AusgabeOptionen::Variante variante, bool mitDaten, bool bereich = true, bool allePos = false) {
    AusgabeOptionen o;
    o.ausgabe = AusgabeOptionen::Aufmasszettel;
    o.variante = variante;
    o.CheckBoxMitDaten = mitDaten;
    o.CheckBoxBlattRaum = bereich;
    o.CheckBoxAllePos = allePos;
    return o;
}

int rechtecke(const report::Document& d, int seite) {
    int n = 0;
    for (const report::Op& o : d.pages[seite].ops) n += o.kind == report::Op::Rect;
    return n;
}

}  // namespace

class TestBlanko : public berichtprojekt::Berichtstest {
    Q_OBJECT

    report::Document erstellen(const data::ServerSettings& s, const AusgabeOptionen& o, const QString& firma) {
        m_dm = berichtprojekt::datenModul(s);
        IniDaten.FirmaName = firma;
        return berichtprojekt::erstellen(*m_dm, o);
    }

private Q_SLOTS:

    // Without data: one page of boxes whatever the database holds.
    void ohneDaten_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("variante");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<bool>("quer");
        QTest::addColumn<int>("kaesten");
        QTest::addColumn<QStringList>("fuss");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Heading row and 26 rows of ten boxes, two sum boxes.
            QTest::newRow(qPrintable(engine + ": L/B/H"))
                << engine << int(AusgabeOptionen::HochLBH) << "Blankoliste" << false << 272
                << QStringList{"Summe", "Aufgestellt", "Anerkannt"};
            // Heading row and 26 rows of eight boxes.
            QTest::newRow(qPrintable(engine + ": table"))
                << engine << int(AusgabeOptionen::HochTabelle) << "Blankotabelle" << false << 216
                << QStringList{"Aufgestellt", "Anerkannt", "Datum"};
            // Room row, heading row and 15 rows of twelve boxes, eleven sum boxes.
            QTest::newRow(qPrintable(engine + ": landscape with rooms"))
                << engine << int(AusgabeOptionen::QuerMitRaum) << "Blankoblatt" << true << 213
                << QStringList{"Summe", "Aufgestellt", "Anerkannt"};
        }
    }
    void ohneDaten() {
        QFETCH(int, variante);
        QFETCH(QString, titel);
        QFETCH(bool, quer);
        QFETCH(int, kaesten);
        QFETCH(QStringList, fuss);
        TESTDB_FRESH(s);
        const report::Document d = erstellen(s, zettel(AusgabeOptionen::Variante(variante), false), QStringLiteral("Muster GmbH"));
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.title, titel);
        QCOMPARE(d.landscape, quer);
        QCOMPARE(rechtecke(d, 0), kaesten);
        QCOMPARE(berichtprojekt::bandFolge(d, 0), (QStringList{"PageHeader", "PageFooter"}));
        QCOMPARE(baender(d, QStringLiteral("PageFooter")), QStringList{fuss.join(QLatin1Char(' '))});
        const QStringList t = d.texts(0);
        // No row of the database and no firm name: the form's own words.
        QVERIFY(!t.contains(QStringLiteral("Muster GmbH")));
        QVERIFY(!t.contains(QStringLiteral("Mauerwerk abbrechen")));
        if (quer) {
            QVERIFY(t.contains(QStringLiteral("Aufmaßblatt")));
            QVERIFY(t.contains(QStringLiteral("Pos-Nr")));
        } else {
            QCOMPARE(t.mid(0, 5), (QStringList{"Firma", "Baustelle", "Aufmaß", "Blatt Nr.", "Datum"}));
            QVERIFY(t.contains(QStringLiteral("Pos.Nr.")));
            QCOMPARE(t.contains(QStringLiteral("Stück")), variante == AusgabeOptionen::HochLBH);
        }
    }

    // The landscape form prints the current project's number, never a row
    // of an earlier output still open in another query.
    void projektnummer_data() { testdb::addEngineRows(); }
    void projektnummer() {
        TESTDB_FRESH(s);
        m_dm = berichtprojekt::datenModul(s);
        data::QueryDataSet* alt = m_dm->QPrintMassenzus;
        alt->close();
        alt->setSql(QStringLiteral("select kommnr from projekt where kommnr = 'K2'"));
        alt->open();
        const AusgabeOptionen o = zettel(AusgabeOptionen::QuerMitRaum, false);
        berichtprojekt::fuellen(*m_dm, o);
        const report::Document d = berichtprojekt::bericht(QStringLiteral("TPrintBlankoBlattForm"), o, *m_dm);
        const QStringList t = d.texts(0);
        QCOMPARE(t.mid(0, 2), (QStringList{"Projekt", "K1"}));
        QVERIFY(!t.contains(QStringLiteral("K2")));
    }

    // With data: sheet 1 holds five measurement positions (rooms 11 and 12),
    // sheets 2 to 4 one each. "alle Positionen" gives the three bill
    // positions in one group with empty sheet boxes.
    void mitDaten_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("variante");
        QTest::addColumn<bool>("allePos");
        QTest::addColumn<int>("seiten");
        QTest::addColumn<QStringList>("blattKoepfe");
        QTest::addColumn<QStringList>("zeilen");
        const QStringList blaetter{"Blatt Nr. 1 Bezeichnung: Blatt 1 Datum", "Blatt Nr. 2 Bezeichnung: Blatt 2 Datum",
                                   "Blatt Nr. 3 Bezeichnung: Blatt 3 Datum", "Blatt Nr. 4 Bezeichnung: Blatt 4 Datum"};
        const QStringList positionen{"0101 Mauerwerk abbrechen", "0101 Putz", "Nachtrag", "Nachtrag", "0102 Tür",
                                     "0101 Mauerwerk abbrechen", "0101 Mauerwerk abbrechen", "0101 Mauerwerk abbrechen"};
        const QStringList alle{"0101", "0102", "0101"};
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            for (int v : {int(AusgabeOptionen::HochLBH), int(AusgabeOptionen::HochTabelle), int(AusgabeOptionen::QuerMitRaum)}) {
                const QString name = engine + QStringLiteral(": variant %1").arg(v);
                QStringList kopfZeilen = blaetter;
                for (QString& k : kopfZeilen) k += v == AusgabeOptionen::HochLBH ? QStringLiteral(" Pos.Nr. Bezeichnung VZ Stück Länge Breite Höhe Formel Gesamt Bemerkung")
                                                 : v == AusgabeOptionen::HochTabelle ? QStringLiteral(" Pos.Nr. Bezeichnung")
                                                                                     : QStringLiteral(" Raum Pos-Nr Summe");
                const QString leerKopf = QStringLiteral("Blatt Nr. Bezeichnung: Datum") + kopfZeilen.first().mid(blaetter.first().size());
                // Every sheet on a new page (in the narrow room box the text
                // takes two lines, joined here).
                QTest::newRow(qPrintable(name + ", range")) << engine << v << false << 4 << kopfZeilen << positionen;
                QTest::newRow(qPrintable(name + ", all positions")) << engine << v << true << 1 << QStringList{leerKopf} << alle;
            }
        }
    }
    void mitDaten() {
        QFETCH(int, variante);
        QFETCH(bool, allePos);
        QFETCH(int, seiten);
        QFETCH(QStringList, blattKoepfe);
        QFETCH(QStringList, zeilen);
        TESTDB_FRESH(s);
        const AusgabeOptionen o = zettel(AusgabeOptionen::Variante(variante), true, !allePos, allePos);
        const report::Document d = erstellen(s, o, QStringLiteral("Muster GmbH"));
        QCOMPARE(d.pageCount(), seiten);
        QCOMPARE(baender(d, QStringLiteral("BlattHeader")), blattKoepfe);
        QStringList gedruckt = baender(d, QStringLiteral("Detail"));
        if (allePos)
            for (QString& z : gedruckt) z = z.section(QLatin1Char(' '), 0, 0);
        // Rows of one sheet and room with the same number have no order of their own.
        gedruckt.sort();
        zeilen.sort();
        QCOMPARE(gedruckt, zeilen);
        for (int p = 0; p < d.pageCount(); ++p) {
            const QStringList t = d.texts(p);
            QCOMPARE(t.mid(0, 7), (QStringList{"Muster GmbH", "Aufmaßblatt", "Projekt", "K1", "Hafenstr. 1", "Neubau Halle",
                                               "Trockenbau"}));
            QCOMPARE(berichtprojekt::bandFolge(d, p).last(), QStringLiteral("PageFooter"));
        }
    }

    // "Quer mit Raum" with data: a page per sheet only with the range box;
    // an empty firm name leaves its place empty.
    void seitenumbruch_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("bereich");
        QTest::addColumn<int>("seiten");
        QTest::addColumn<int>("koepfeSeite1");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": range box")) << engine << true << 4 << 1;
            // The groups follow each other; the page ends where it is full.
            QTest::newRow(qPrintable(engine + ": neither box")) << engine << false << 2 << 2;
        }
    }
    void seitenumbruch() {
        QFETCH(bool, bereich);
        QFETCH(int, seiten);
        QFETCH(int, koepfeSeite1);
        TESTDB_FRESH(s);
        AusgabeOptionen o = zettel(AusgabeOptionen::QuerMitRaum, true, bereich);
        m_dm = berichtprojekt::datenModul(s);
        IniDaten.FirmaName.clear();
        berichtprojekt::fuellen(*m_dm, o);
        // Without the range box the dialog's statement takes the whole range.
        const report::Document d = berichtprojekt::bericht(QStringLiteral("TPrintBlankoBlattDatenForm"), o, *m_dm);
        QCOMPARE(d.pageCount(), seiten);
        QCOMPARE(baender(d, QStringLiteral("BlattHeader")).size(), 4);
        QCOMPARE(berichtprojekt::bandFolge(d, 0).count(QStringLiteral("BlattHeader")), koepfeSeite1);
        QCOMPARE(d.texts(0).first(), QString());
        QCOMPARE(d.texts(0).at(1), QStringLiteral("Aufmaßblatt"));
    }

    // A long position text wraps onto a second line and is cut after it.
    void positionsText_data() { testdb::addEngineRows(); }
    void positionsText() {
        TESTDB_FRESH(s);
        m_dm = berichtprojekt::datenModul(s);
        m_dm->Verbindung().exec(QStringLiteral("update aufpos set bezeichnung1 = 'Kalksteinmauerwerk Zwischenwandabbruch "
                                               "Entsorgung' where posnr = '0102'"));
        const AusgabeOptionen o = zettel(AusgabeOptionen::HochLBH, true);
        berichtprojekt::fuellen(*m_dm, o);
        const report::Document d = berichtprojekt::bericht(QStringLiteral("TPrintBlankoListeDatenForm"), o, *m_dm);
        // The texts of the detail rows in 7 pt: the position texts.
        QStringList zeilen;
        bool detail = false;
        for (const report::Op& op : d.pages[0].ops) {
            if (op.kind == report::Op::BandMark) detail = op.text == QLatin1String("Detail");
            if (detail && op.kind == report::Op::Text && op.font.size == 7 && !op.text.isEmpty()) zeilen << op.text;
        }
        zeilen.sort();
        QCOMPARE(zeilen, (QStringList{"Kalksteinmauerwerk", "Mauerwerk abbrechen", "Putz", "Zwischenwandabbruch"}));
    }

    // "mit Daten" without measurement positions: header and footer only.
    void leer_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("variante");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (int v : {int(AusgabeOptionen::HochLBH), int(AusgabeOptionen::QuerMitRaum)})
                QTest::newRow(qPrintable(engine + QStringLiteral(": variant %1").arg(v))) << engine << v;
    }
    void leer() {
        QFETCH(int, variante);
        TESTDB_FRESH(s);
        AusgabeOptionen o = zettel(AusgabeOptionen::Variante(variante), true);
        o.Edit1 = QStringLiteral("7");
        o.Edit2 = QStringLiteral("8");
        const report::Document d = erstellen(s, o, QStringLiteral("Muster GmbH"));
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(berichtprojekt::bandFolge(d, 0), (QStringList{"PageHeader", "PageFooter"}));
    }

    void pdf_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<bool>("mitDaten");
        QTest::addColumn<QString>("format");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + ": list")) << engine << "TPrintBlankoListeForm" << false << "595 x 842 pts (A4)";
            QTest::newRow(qPrintable(engine + ": table")) << engine << "TPrintBlankoTabelleForm" << false << "595 x 842 pts (A4)";
            QTest::newRow(qPrintable(engine + ": sheet")) << engine << "TPrintBlankoBlattForm" << false << "842 x 595 pts (A4)";
            QTest::newRow(qPrintable(engine + ": list with data")) << engine << "TPrintBlankoListeDatenForm" << true << "595 x 842 pts (A4)";
            QTest::newRow(qPrintable(engine + ": table with data")) << engine << "TPrintBlankoTabelleDatenForm" << true << "595 x 842 pts (A4)";
            QTest::newRow(qPrintable(engine + ": sheet with data")) << engine << "TPrintBlankoBlattDatenForm" << true << "842 x 595 pts (A4)";
        }
    }
    void pdf() {
        QFETCH(QString, klasse);
        QFETCH(bool, mitDaten);
        QFETCH(QString, format);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("poppler-utils missing");
        TESTDB_FRESH(s);
        const AusgabeOptionen o = zettel(AusgabeOptionen::HochLBH, mitDaten);
        m_dm = berichtprojekt::datenModul(s);
        IniDaten.FirmaName = QStringLiteral("Muster GmbH");
        berichtprojekt::fuellen(*m_dm, o);
        QTemporaryDir dir;
        int seiten = 0;
        QString fehler;
        const QString text = berichtprojekt::pdfUeberBefehl(dir.path(), klasse, {QStringLiteral("--bereich")}, &seiten, &fehler);
        QVERIFY2(!text.isEmpty(), qPrintable(fehler));
        QCOMPARE(seiten, mitDaten ? 4 : 1);
        QCOMPARE(berichtprojekt::letztesPdfFormat(), format);
        QVERIFY(text.contains(QStringLiteral("Aufgestellt")));
        QCOMPARE(text.contains(QStringLiteral("Muster GmbH")), mitDaten);
        QCOMPARE(text.contains(QStringLiteral("Tür")), mitDaten);
        QCOMPARE(text.contains(QStringLiteral("Firma")), !mitDaten && !klasse.contains(QLatin1String("Blatt")));
    }
};

QTEST_MAIN(TestBlanko)
#include "tst_blanko.moc"
