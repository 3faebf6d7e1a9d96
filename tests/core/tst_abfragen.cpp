// The data module's queries give the same on both engines: the same column
// names (sums as EXPR_1), the same rows in the same order (NULLs first, ties
// broken by a key), the same values. One data module per engine on the same
// rows; each query compared as a whole.
#include "datenmodulfixture.h"
#include "testdb.h"

#include "core/datenmodul.h"

#include <QSqlQuery>
#include <QtTest>

using namespace dmfixture;

namespace {

// Projects A and B with sheets of every kind of partial-invoice number (one
// without sheet number), bill positions (one without a number, two with the
// same), measurement positions (one changed afterwards), lines with whole and
// fractional totals, site-capture rows with empty sheet and position numbers,
// and the summary's quantities.
void fuellen(TDatenModul& dm) {
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    projekt(dm, a);
    projekt(dm, b);
    const int s0 = blatt(dm, a, QStringLiteral("1"), 0);
    const int sLeer = blatt(dm, a, QStringLiteral("2"), QVariant());
    const int s1 = blatt(dm, a, QStringLiteral("3"), 1);
    const int s1b = blatt(dm, a, QStringLiteral("3"), 1);  // the same sheet number twice
    const int sB = blatt(dm, b, QStringLiteral("1"), 1);
    const int r = raum(dm, a, QStringLiteral("EG"));
    const int p1 = position(dm, a, QStringLiteral("0010"));
    const int p2 = position(dm, a, QStringLiteral("0010"));  // a tie in the position number
    dm.Verbindung().exec(QStringLiteral("insert into position (kommnr, posnr) values ('A', NULL)"));
    const int pB = position(dm, b, QStringLiteral("0010"));
    const int m1 = aufpos(dm, a, p1, s0, r, QStringLiteral("m"), 2.0);
    aufpos(dm, a, p1, sLeer, r, QStringLiteral("m"), 5.0);
    aufpos(dm, a, p1, s1, r, QStringLiteral("m"), 3.5);
    aufpos(dm, a, p2, s1b, r, QStringLiteral("m"), 4.0);
    aufpos(dm, a, 0, s1, r, QStringLiteral("m"), 1.25);
    aufpos(dm, a, 0, s1b, r, QStringLiteral("m"), QVariant());
    aufpos(dm, b, pB, sB, r, QStringLiteral("m"), 10.0);
    // A sheet without number in partial invoice 1 with a measurement of the first position.
    dm.Verbindung().exec(QStringLiteral("insert into blatt (kommnr, blattnr, bezeichnung1, teilrechnr) values ('A', NULL, 'ohne Nummer', 1)"));
    QSqlQuery ohneNummer = dm.Verbindung().exec(QStringLiteral("select lfdnr from blatt where blattnr is null"));
    QVERIFY(ohneNummer.next());
    aufpos(dm, a, p1, ohneNummer.value(0).toInt(), r, QStringLiteral("m"), 0.5);
    // A measurement position whose Los was filled in after the others were
    // written (PostgreSQL then keeps its row elsewhere).
    dm.Verbindung().exec(QStringLiteral("update aufpos set losnr = '1', bemerkung = 'geändert' where lfdnr = ?"), {m1});
    for (const QVariant& g : {QVariant(2), QVariant(12.5), QVariant(), QVariant(-0.75)})
        dm.Verbindung().exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, gesamt, text) values ('A', ?, 1, ?, 'x')"),
                             {m1, g});
    for (const QVariantList& e : {QVariantList{QStringLiteral("2"), QStringLiteral("0020")},
                                  QVariantList{QVariant(QMetaType(QMetaType::QString)), QStringLiteral("0010")},
                                  QVariantList{QStringLiteral("2"), QVariant(QMetaType(QMetaType::QString))},
                                  QVariantList{QStringLiteral("1"), QStringLiteral("0010")},
                                  QVariantList{QStringLiteral("1"), QStringLiteral("0010")}})
        dm.Verbindung().exec(QStringLiteral("insert into erfass (kommnr, blattnr, blattbez1, posnr, wert01) values ('A', ?, 'Blatt', ?, 1.5)"),
                             e);
    oeffnen(dm);
    QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {a}));
    dm.Mengen_Zusammenfassen();
    dm.Verbindung().exec(QStringLiteral("insert into posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) values ('A', ?, 'TR', 1, 9)"),
                         {p2});
}

// Column names, then every row as text.
QStringList auszug(data::DataSet& q) {
    QStringList kopf;
    for (data::Field* f : q.fields()) kopf << f->fieldName();
    QStringList out{kopf.join(QLatin1Char(' '))};
    for (q.first(); !q.eof(); q.next()) {
        QStringList zeile;
        for (data::Field* f : q.fields()) {
            const QVariant v = f->value();
            if (v.isNull()) zeile << QStringLiteral("<null>");
            else if (f->dataType() == data::FieldType::Float) zeile << QString::number(v.toDouble(), 'g', 15);
            else if (f->dataType() == data::FieldType::DateTime) zeile << v.toDateTime().toString(Qt::ISODate);
            else if (f->dataType() == data::FieldType::Boolean) zeile << QString::number(int(v.toBool()));
            else zeile << v.toString();
        }
        out << zeile.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

class TestAbfragen : public QObject {
    Q_OBJECT
    std::unique_ptr<TDatenModul> m_lokal, m_server;

private Q_SLOTS:
    void initTestCase() {
        for (const char* engine : {"sqlite", "postgres"}) {
            QString warum;
            bool skip = false;
            const auto s = testdb::freshDatabase(QLatin1String(engine), &warum, &skip);
            if (!s && skip) QSKIP(qPrintable(warum));
            QVERIFY2(s, qPrintable(warum));
            auto dm = erzeugen(*s);
            fuellen(*dm);
            (QLatin1String(engine) == QLatin1String("sqlite") ? m_lokal : m_server) = std::move(dm);
        }
    }
    void cleanupTestCase() {
        m_lokal.reset();
        m_server.reset();
    }

    void gleicheErgebnisse_data() {
        QTest::addColumn<QString>("abfrage");
        QTest::addColumn<QString>("erstesFeld");  // the name the first column must have ("" = any)
        for (const char* q : {"QBerechnung", "QPosMenge", "QPosRueck", "QRueckTemp", "QPrintTeilmengen", "QPrintBlanko",
                              "QPrintBaustelle", "QKopieBerechnung", "QNummer", "QErfass", "QCopy", "QNachtrag", "QRaum",
                              "QBlatt"})
            QTest::newRow(q) << QString::fromLatin1(q) << (QLatin1String(q) == QLatin1String("QBerechnung")
                                                              ? QStringLiteral("EXPR_1")
                                                              : QString());
    }
    void gleicheErgebnisse() {
        QFETCH(QString, abfrage);
        QFETCH(QString, erstesFeld);
        QStringList ergebnis[2];
        int i = 0;
        for (TDatenModul* dm : {m_lokal.get(), m_server.get()}) {
            QVERIFY(dm->TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("A")}));
            dm->TabRavezuzPos->first();
            auto* q = dm->findChild<data::QueryDataSet*>(abfrage);
            QVERIFY(q);
            q->close();
            if (abfrage == QLatin1String("QCopy")) {
                q->setParam(QStringLiteral("kommnr"), QStringLiteral("A"));
                q->setParam(QStringLiteral("blattnr"), QStringLiteral("1"));
            }
            if (abfrage == QLatin1String("QNachtrag")) q->setParam(QStringLiteral("kommnr"), QStringLiteral("A"));
            q->open();
            ergebnis[i++] = auszug(*q);
            if (!erstesFeld.isEmpty()) QCOMPARE(q->field(0).fieldName(), erstesFeld);
            q->close();
        }
        QVERIFY2(ergebnis[0].size() > 1, qPrintable(ergebnis[0].join(QLatin1Char('\n'))));
        QCOMPARE(ergebnis[1], ergebnis[0]);
    }

    // The sums are named as on the other engine: EXPR_1, with the quantity
    // format where the module gives one.
    void summenNamen() {
        for (TDatenModul* dm : {m_lokal.get(), m_server.get()}) {
            QVERIFY(dm->TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("A")}));
            dm->TabRavezuzPos->first();
            dm->QBerechnung->close();
            dm->QBerechnung->open();
            QCOMPARE(dm->QBerechnung->fieldByName(QStringLiteral("EXPR_1")).asFloat(), 13.75);
            QCOMPARE(dm->QBerechnung->fieldByName(QStringLiteral("EXPR_1")).displayText(), QStringLiteral("13,750"));
            dm->QPosMenge->close();
            dm->QPosMenge->open();
            QCOMPARE(dm->QPosMenge->field(1).fieldName(), QStringLiteral("EXPR_1"));
            dm->QPosMenge->close();
        }
    }
};

QTEST_MAIN(TestAbfragen)
#include "tst_abfragen.moc"
