// The two copies of the replication program on every engine pair, with
// failures injected at each step.
#include "replfixture.h"
#include "replication/abgleich.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace replfixture;

namespace {

struct Abbruch : data::DbError {
    Abbruch() : data::DbError(QStringLiteral("eingespielter Fehler")) {}
};

// Throws at the named step, once.
std::function<void(const QString&)> einmalFehler(const QString& bei, bool* geworfen) {
    return [bei, geworfen](const QString& s) {
        if (s == bei && !*geworfen) {
            *geworfen = true;
            throw Abbruch();
        }
    };
}

QString text(data::Connection& c, const QString& sql, const QVariantList& werte = {}) {
    QSqlQuery q = c.exec(sql, werte);
    return q.next() ? q.value(0).toString() : QStringLiteral("<keine Zeile>");
}

}  // namespace

class TestAbgleich : public QObject {
    Q_OBJECT
private slots:
    void netzNachNotebook_data() { addEnginePairs(); }
    void netzNachNotebook() {
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz, QStringLiteral("4711"), 1);
        netzProjekt(*p->netz, QStringLiteral("0815"));  // another project stays on the network
        repl::Abgleich a(*p->netz, *p->pc);

        const auto e = a.NetzNachNotebook(QStringLiteral("4711"));
        QCOMPARE(e.geschrieben, 1 + 1 + 1 + 3 + 2 + 1);
        QCOMPARE(anzahl(*p->pc, "select count(*) from projekt"), 1);
        QCOMPARE(anzahl(*p->pc, "select lock from projekt where kommnr = '4711'"), 0);  // free on the notebook
        QCOMPARE(text(*p->pc, "select gaeb_oz from projekt"), QStringLiteral("1122333"));
        for (int nr : pos)
            QCOMPARE(text(*p->pc, "select posbez1 from position where lfdnr = ?", {nr}),
                     text(*p->netz, "select posbez1 from position where lfdnr = ?", {nr}));
        QCOMPARE(text(*p->pc, "select einheit from position where lfdnr = ?", {pos.first()}), QStringLiteral("m²"));
        QCOMPARE(anzahl(*p->pc, "select count(*) from position where kommnr = '0815'"), 0);
        QCOMPARE(anzahl(*p->pc, "select count(*) from monteur"), 2);

        // A second copy adds nothing and keeps the notebook's values; the
        // fitters follow the network; a Los added on the network arrives.
        p->netz->exec("update projekt set bezeichn = 'Neu' where kommnr = '4711'");
        p->netz->exec("update monteur set name = 'Meier' where name = 'Maier'");
        p->netz->exec("insert into los (kommnr, losnr, losbez1) values ('4711', '2', 'Ausbau')");
        const auto z = a.NetzNachNotebook(QStringLiteral("4711"));
        QCOMPARE(z.geschrieben, 1);
        QCOMPARE(text(*p->pc, "select bezeichn from projekt"), QStringLiteral("Kunde 4711"));
        QCOMPARE(anzahl(*p->pc, "select count(*) from monteur where name = 'Meier'"), 1);
        QCOMPARE(anzahl(*p->pc, "select count(*) from los"), 2);

        // A row made on the notebook afterwards gets a number above the copied ones.
        p->pc->exec("insert into position (kommnr, posnr) values ('4711', '9999')");
        QVERIFY(anzahl(*p->pc, "select lfdnr from position where posnr = '9999'") > pos.last());
    }

    void kollisionBrichtAb_data() { addEnginePairs(); }
    void kollisionBrichtAb() {
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz);
        // The notebook uses one of the numbers for a position of another project.
        p->pc->exec("insert into position (lfdnr, kommnr, posnr) values (?, '9999', '0010')", {pos.at(1)});
        repl::Abgleich a(*p->netz, *p->pc);
        try {
            a.NetzNachNotebook(QStringLiteral("4711"));
            QFAIL("collision not refused");
        } catch (const data::DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("POSITION Nr. %1").arg(pos.at(1))), qPrintable(e.message()));
        }
        QCOMPARE(anzahl(*p->pc, "select count(*) from projekt"), 0);
        QCOMPARE(anzahl(*p->pc, "select count(*) from los"), 0);
    }

    void netzNachNotebookFehler_data() {
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("schritt");
        for (const char* s : {"gelesen", "zeile", "vorCommit"}) {
            QTest::addRow("sqlite/sqlite %s", s) << "sqlite" << "sqlite" << s;
            QTest::addRow("postgres/postgres %s", s) << "postgres" << "postgres" << s;
        }
    }
    void netzNachNotebookFehler() {
        QFETCH(QString, schritt);
        REPL_PAAR(p);
        netzProjekt(*p->netz);
        repl::Abgleich a(*p->netz, *p->pc);
        bool geworfen = false;
        a.Schritt = einmalFehler(schritt, &geworfen);
        QVERIFY_THROWS_EXCEPTION(data::DbError, a.NetzNachNotebook(QStringLiteral("4711")));
        QVERIFY(geworfen);
        for (const char* t : {"projekt", "los", "titel", "position", "blatt", "raum", "monteur"})
            QCOMPARE(anzahl(*p->pc, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0);
        a.NetzNachNotebook(QStringLiteral("4711"));
        QCOMPARE(anzahl(*p->pc, "select count(*) from position"), 3);
    }

    void notebookNachNetz_data() { addEnginePairs(); }
    void notebookNachNetz() {
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz);
        repl::Abgleich a(*p->netz, *p->pc);
        a.NetzNachNotebook(QStringLiteral("4711"));
        netzProjekt(*p->pc, QStringLiteral("0815"));
        const int offen = erfassZeile(*p->pc, "4711", pos.at(0), "0010", false, 12.5);
        const int ohneFlag = erfassZeile(*p->pc, "4711", pos.at(1), "0020", QVariant(), 0.25);  // NULL: not sent yet
        const int nachtrag = erfassZeile(*p->pc, "4711", 0, "", false);
        const int schon = erfassZeile(*p->pc, "4711", pos.at(2), "0030", true);
        const int anderes = erfassZeile(*p->pc, "0815", 0, "", false);
        // A number the network uses already: the sent rows get new numbers there.
        p->netz->exec("insert into erfass (kommnr, blattnr) values ('0001', 'X')");

        const auto e = a.NotebookNachNetz(QStringLiteral("4711"));
        QCOMPARE(e.geschrieben, 3);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where kommnr = '4711'"), 3);
        QCOMPARE(text(*p->netz, "select wert01 from erfass where posnr = '0010'").toDouble(), 12.5);
        QCOMPARE(text(*p->netz, "select wert01 from erfass where posnr = '0020'").toDouble(), 0.25);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where wert02 is null and kommnr = '4711'"), 3);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where uebergeben = ?", {true}), 0);
        for (int nr : {offen, ohneFlag, nachtrag, schon})
            QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where lfdnr = ? and uebergeben = ?", {nr, true}), 1);
        QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where lfdnr = ? and uebergeben = ?", {anderes, false}), 1);

        // Pressed again: nothing left to send.
        const auto z = a.NotebookNachNetz(QStringLiteral("4711"));
        QCOMPARE(z.geschrieben + z.vorhanden, 0);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where kommnr = '4711'"), 3);
    }

    void falschePositionStopptAlles_data() { addEnginePairs(); }
    void falschePositionStopptAlles() {
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz);
        repl::Abgleich a(*p->netz, *p->pc);
        a.NetzNachNotebook(QStringLiteral("4711"));
        erfassZeile(*p->pc, "4711", pos.at(0), "0010", false);
        const int falsch = erfassZeile(*p->pc, "4711", pos.at(1), "0099", false);
        const int fehlt = erfassZeile(*p->pc, "4711", 99999, "0040", false);
        try {
            a.NotebookNachNetz(QStringLiteral("4711"));
            QFAIL("rows with wrong positions sent");
        } catch (const data::DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("lfd. Nr. %1").arg(falsch)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("lfd. Nr. %1").arg(fehlt)), qPrintable(e.message()));
        }
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), 0);
        QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true}), 0);
    }

    // A failure at any step leaves each row on the network at most once and
    // unmarked or marked consistently; pressing again completes the copy with
    // every row on the network exactly once and marked.
    void notebookNachNetzFehler_data() {
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("schritt");
        QTest::addColumn<bool>("trennen");  // the network session is ended by the server
        for (const char* s : {"gelesen", "netzZeile", "vorNetzCommit", "nachNetzCommit", "markieren", "vorNotebookCommit"}) {
            QTest::addRow("sqlite/sqlite %s", s) << "sqlite" << "sqlite" << s << false;
            QTest::addRow("postgres/sqlite %s", s) << "postgres" << "sqlite" << s << false;
            QTest::addRow("postgres/postgres %s", s) << "postgres" << "postgres" << s << false;
        }
        for (const char* s : {"netzZeile", "vorNetzCommit"})
            QTest::addRow("postgres/sqlite %s, Verbindung beendet", s) << "postgres" << "sqlite" << s << true;
    }
    void notebookNachNetzFehler() {
        QFETCH(QString, schritt);
        QFETCH(bool, trennen);
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz);
        {
            repl::Abgleich a(*p->netz, *p->pc);
            a.NetzNachNotebook(QStringLiteral("4711"));
        }
        QList<int> zeilen;
        for (int i = 0; i < 3; ++i) zeilen << erfassZeile(*p->pc, "4711", pos.at(i), QStringLiteral("00%1").arg((i + 1) * 10), false, i + 0.5);
        zeilen << erfassZeile(*p->pc, "4711", pos.at(0), "0010", false, 0.5);  // the same values twice: both arrive

        bool geworfen = false;
        {
            repl::Abgleich a(*p->netz, *p->pc);
            if (trennen) {
                const int pid = anzahl(*p->netz, "select pg_backend_pid()");
                a.Schritt = [&, pid](const QString& s) {
                    if (s != schritt || geworfen) return;
                    geworfen = true;
                    data::Connection admin(*testdb::postgresServer());
                    admin.open();
                    admin.exec("select pg_terminate_backend(?)", {pid});
                };
            } else {
                a.Schritt = einmalFehler(schritt, &geworfen);
            }
            try {
                a.NotebookNachNetz(QStringLiteral("4711"));
            } catch (const data::DbError&) {
            }
        }
        QVERIFY(geworfen);
        if (trennen) {  // "Netz - Login" again
            p->netz = std::make_unique<data::Connection>(p->netzEinstellungen);
            p->netz->open();
        }
        const int imNetz = anzahl(*p->netz, "select count(*) from erfass");
        QVERIFY2(imNetz == 0 || imNetz == 4, qPrintable(QString::number(imNetz)));
        const int markiert = anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true});
        QVERIFY(markiert == 0 || (markiert == 4 && imNetz == 4));

        repl::Abgleich nochmal(*p->netz, *p->pc);
        nochmal.NotebookNachNetz(QStringLiteral("4711"));
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), 4);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where wert01 = ?", {0.5}), 2);
        QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true}), 4);
    }

    void gleicheDatenbankAbgelehnt_data() { testdb::addEngineRows(); }
    void gleicheDatenbankAbgelehnt() {
        QFETCH(QString, engine);
        QString why;
        bool skip = false;
        auto s = replfixture::datenbank(engine, &why, &skip);
        if (!s && skip) QSKIP(qPrintable(why));
        QVERIFY2(s, qPrintable(why));
        data::Connection a(*s), b(*s);
        a.open();
        b.open();
        netzProjekt(a);
        erfassZeile(a, "4711", 0, "", false);
        repl::Abgleich abgleich(a, b);
        QVERIFY_THROWS_EXCEPTION(data::DbError, abgleich.NotebookNachNetz(QStringLiteral("4711")));
        QVERIFY_THROWS_EXCEPTION(data::DbError, abgleich.NetzNachNotebook(QStringLiteral("4711")));
        QCOMPARE(anzahl(a, "select count(*) from erfass"), 1);
    }
};

QTEST_MAIN(TestAbgleich)
#include "tst_abgleich.moc"
