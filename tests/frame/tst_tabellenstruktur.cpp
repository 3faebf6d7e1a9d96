// The maintenance view: read-only grids, the two query toggles, unlocking
// from the current project on, the position-quantity lookup and the index
// rebuild of AUFPOS, on both engines.
#include "datenmodulfixture.h"
#include "frame/schema.h"
#include "frame/tabellenstruktur.h"
#include "platform/data/ddl.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

int sperren(TDatenModul& dm) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select count(*) from projekt where lock <> 0"));
    q.next();
    return q.value(0).toInt();
}

QStringList aufposIndexe(TDatenModul& dm) {
    QStringList out;
    for (const data::CatalogIndex& ix : data::tableIndexes(dm.Verbindung(), QStringLiteral("AUFPOS")))
        out << ix.name + QLatin1Char(':') + ix.fields.join(QLatin1Char(','));
    out.sort();
    return out;
}

}  // namespace

class TestTabellenStruktur : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }

    void entsperrenAbAktuellemProjekt_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("ab");
        QTest::addColumn<int>("uebrig");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s erstes", e) << e << "1000" << 0;
            QTest::addRow("%s mittleres", e) << e << "2000" << 1;
            QTest::addRow("%s letztes", e) << e << "3000" << 2;
        }
    }
    void entsperrenAbAktuellemProjekt() {
        QFETCH(QString, ab);
        QFETCH(int, uebrig);
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        for (const char* k : {"1000", "2000", "3000"}) dmfixture::projekt(*dm, k, 1);
        dmfixture::oeffnen(*dm);
        dm->OffenesProjekt = QStringLiteral("3000");
        QVERIFY(dm->TabProjekt->locate("kommnr", {ab}));
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        w.show();
        w.SpeedButton4->click();
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(sperren(*dm), uebrig);
        // The project opened here lost its lock: it is no longer this workstation's.
        QVERIFY(dm->OffenesProjekt.isEmpty());
        QCOMPARE(dm->TabProjekt->fieldByName("kommnr").asString(), ab);
        for (QTableView* g : w.findChildren<QTableView*>())
            QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void abfragenUndFindKey_data() { testdb::addEngineRows(); }
    void abfragenUndFindKey() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::projekt(*dm, "1000");
        const int pos = dmfixture::position(*dm, "1000", "0010");
        const int b1 = dmfixture::blatt(*dm, "1000", "1", 1);
        const int b2 = dmfixture::blatt(*dm, "1000", "2", 2);
        const int raum = dmfixture::raum(*dm, "1000", "R1");
        dmfixture::aufpos(*dm, "1000", pos, b1, raum, "m", 2.5);
        dmfixture::aufpos(*dm, "1000", pos, b2, raum, "m", 4.0);
        dmfixture::oeffnen(*dm);
        dm->Mengen_Zusammenfassen();
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        w.show();

        w.SpeedButton1->click();
        QVERIFY(dm->QPosMenge->isActive());
        QVERIFY(dm->QPosMenge->locate("teilrechnr", {2}));
        QCOMPARE(dm->QPosMenge->fieldByName("teilrechnr").asInteger(), 2);
        w.SpeedButton2->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        QCOMPARE(dm->TabPosMenge->fieldByName("lfdposnr").asInteger(), pos);
        QCOMPARE(dm->TabPosMenge->fieldByName("kennzeichen").asString(), QStringLiteral("TR"));
        QCOMPARE(dm->TabPosMenge->fieldByName("mengenr").asInteger(), 2);
        QCOMPARE(dm->TabPosMenge->masterSource(), dm->DSPosition);  // linked again
        w.SpeedButton1->click();
        QVERIFY(!dm->QPosMenge->isActive());  // twice: closed
        w.SpeedButton3->click();
        QVERIFY(dm->QPosRueck->isActive());
        w.SpeedButton1->click();
        w.close();
        QVERIFY(!dm->QPosMenge->isActive());
        QVERIFY(dm->QPosRueck->isActive());
    }

    void indexNeuAuchMitFehlendem_data() { testdb::addEngineRows(); }
    void indexNeuAuchMitFehlendem() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::oeffnen(*dm);
        dm->Verbindung().exec(data::dropIndexSql(QStringLiteral("AUFPOS"), QStringLiteral("IxKommNrRaum")));
        ScriptedDialogs dialoge;
        TTabellenStruktur w(nullptr, dm.get());
        w.SpeedButton5->click();
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('\n')));
        const data::TableDef effektiv = schema::effektiv(QStringLiteral("AUFPOS"));
        QStringList soll;
        for (const data::IndexDef& ix : effektiv.indexes)
            soll << data::physicalIndexName(effektiv.name, ix.name).toLower() + QLatin1Char(':') +
                        QStringList(ix.fields).join(QLatin1Char(',')).toLower();
        soll.sort();
        QCOMPARE(aufposIndexe(*dm), soll);
    }
};

QTEST_MAIN(TestTabellenStruktur)
#include "tst_tabellenstruktur.moc"
