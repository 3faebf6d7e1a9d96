// The striped grid's row insertion, column titles and column entering, on a
// data module's table on both engines.
#include "datenmodulfixture.h"
#include "testdb.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

void taste(TDBBGrid& g, Qt::Key key) {
    QApplication::setActiveWindow(&g);
    QTest::keyClick(&g, key);
}

}  // namespace

class TestDBBGridZeilen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ins begins a row, Down on the last row appends one (not a second one
    // after an untouched new row); without the switch neither key adds a row.
    void einfuegen_data() {
        testdb::addEngineColumn();
        QTest::addColumn<bool>("erlaubt");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": allowed"))) << engine << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": not allowed"))) << engine << false;
        }
    }
    void einfuegen() {
        TESTDB_FRESH(s);
        QFETCH(bool, erlaubt);
        auto dm = dmfixture::erzeugen(s);
        dmfixture::projekt(*dm, QStringLiteral("100"));
        // Site rows: a new row stays untouched while no capture window fills it.
        for (const char* posnr : {"10", "20"})
            dm->Verbindung().exec(QStringLiteral("insert into erfass (kommnr, blattnr, posnr) values ('100', '1', ?)"),
                                  {QString::fromLatin1(posnr)});
        dmfixture::oeffnen(*dm);
        TDBBGrid g;
        g.setSpalten({{QStringLiteral("posnr"), QStringLiteral("Pos.-Nr.")}});
        g.setDataSource(dm->DSErfass);
        g.setEinfuegenErlaubt(erlaubt);
        g.show();
        data::DataSet& t = *dm->TabErfass;
        t.first();
        taste(g, Qt::Key_Down);  // not the last row: just a move
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.state(), data::DataSetState::Browse);
        taste(g, Qt::Key_Down);
        QCOMPARE(t.state(), erlaubt ? data::DataSetState::Insert : data::DataSetState::Browse);
        QCOMPARE(t.recordCount(), erlaubt ? 3 : 2);
        taste(g, Qt::Key_Down);  // the new row is untouched: no second one
        QCOMPARE(t.recordCount(), erlaubt ? 3 : 2);
        if (!erlaubt) return;
        t.fieldByName(QStringLiteral("posnr")).setValue(QStringLiteral("30"));
        taste(g, Qt::Key_Down);  // the typed row is posted, the next begun
        QCOMPARE(t.state(), data::DataSetState::Insert);
        t.cancel();
        t.first();
        taste(g, Qt::Key_Insert);
        QCOMPARE(t.state(), data::DataSetState::Insert);
        t.cancel();
        QSqlQuery q = dm->Verbindung().exec(QStringLiteral("select count(*) from erfass"));
        q.next();
        QCOMPARE(q.value(0).toInt(), 3);
    }

    // A column's title changes without losing the rows, the cursor or the
    // widths; entering another column says which field it shows.
    void titelUndSpalten_data() { testdb::addEngineRows(); }
    void titelUndSpalten() {
        TESTDB_FRESH(s);
        auto dm = dmfixture::erzeugen(s);
        for (const char* name : {"Huber", "Maier", "Schulz"})
            dm->Verbindung().exec(QStringLiteral("insert into monteur (name, bemerkung) values (?, 'x')"), {QString::fromLatin1(name)});
        dmfixture::oeffnen(*dm);
        TDBBGrid g;
        g.setSpalten({{QStringLiteral("name"), QStringLiteral("Name")}, {QStringLiteral("bemerkung"), QStringLiteral("Bemerkung")}});
        g.setDataSource(dm->DSMonteur);
        g.show();
        g.setColumnWidth(1, 217);
        QSignalSpy betreten(&g, &TDBBGrid::SpalteBetreten);
        g.setCurrentIndex(g.model()->index(2, 0));  // same column, other row: nothing
        QCOMPARE(betreten.size(), 0);
        g.setCurrentIndex(g.model()->index(2, 1));
        QCOMPARE(betreten.size(), 1);
        QCOMPARE(betreten.at(0).at(0).toString(), QStringLiteral("bemerkung"));
        QCOMPARE(g.aktuellesFeld(), QStringLiteral("bemerkung"));
        g.setCurrentIndex(g.model()->index(1, 1));
        QCOMPARE(betreten.size(), 1);
        g.setCurrentIndex(g.model()->index(0, 0));
        QCOMPARE(betreten.size(), 2);
        QCOMPARE(betreten.at(1).at(0).toString(), QStringLiteral("name"));
        g.setCurrentIndex(g.model()->index(1, 1));

        g.setSpaltenTitel(QStringLiteral("bemerkung"), QStringLiteral("Notiz"));
        QCOMPARE(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Notiz"));
        QCOMPARE(g.spaltenTitel(QStringLiteral("bemerkung")), QStringLiteral("Notiz"));
        QCOMPARE(g.columnWidth(1), 217);
        QCOMPARE(g.model()->rowCount(), 3);
        QCOMPARE(dm->TabMonteur->recNo(), 1);
        QCOMPARE(g.currentIndex().row(), 1);
    }
};

QTEST_MAIN(TestDBBGridZeilen)
#include "tst_dbbgridzeilen.moc"
