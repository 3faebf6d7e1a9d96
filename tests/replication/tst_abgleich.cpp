// The two copies of the replication program on every engine pair, with
// failures injected at each step.
#include "replfixture.h"
#include "platform/data/ddl.h"
#include "replication/abgleich.h"
#include "testdb.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace replfixture;

namespace {

// Derived from data::DbError, so every catch of DbError in these tests also receives the injected
// failure.
struct Abbruch : data::DbError {
    Abbruch() : data::DbError(QStringLiteral("eingespielter Fehler")) {}
};

// Throws at the named step, once.
std::function<void(const QString&)> einmalFehler(const QString& bei, bool* geworfen) {
    // The flag lives in the test and is set before the throw, so the named step fails on its first
    // pass only and a later run on the same object goes through; the test reads the same flag to
    // prove the step was reached.
    return [bei, geworfen](const QString& s) {
        if (s == bei && !*geworfen) {
            *geworfen = true;
            throw Abbruch();
        }
    };
}

// Returns "<keine Zeile>" when the query gives no row, so a missing row shows in a comparison
// instead of matching an empty text.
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
        // Locked on the network with lock 1, so the check that the notebook's copy is free has
        // something to see; project 0815 must stay behind.
        const QList<int> pos = netzProjekt(*p->netz, QStringLiteral("4711"), 1);
        netzProjekt(*p->netz, QStringLiteral("0815"));  // another project stays on the network
        repl::Abgleich a(*p->netz, *p->pc);

        const auto e = a.NetzNachNotebook(QStringLiteral("4711"));
        // One project, one Los, one title, three positions, two sheets and one room, as
        // netzProjekt writes them: 9.
        QCOMPARE(e.geschrieben, 1 + 1 + 1 + 3 + 2 + 1);
        QCOMPARE(anzahl(*p->pc, "select count(*) from projekt"), 1);
        QCOMPARE(anzahl(*p->pc, "select lock from projekt where kommnr = '4711'"), 0);  // free on the notebook
        QCOMPARE(text(*p->pc, "select gaeb_oz from projekt"), QStringLiteral("1122333"));
        for (int nr : pos)
            QCOMPARE(text(*p->pc, "select posbez1 from position where lfdnr = ?", {nr}),
                     text(*p->netz, "select posbez1 from position where lfdnr = ?", {nr}));
        QCOMPARE(text(*p->pc, "select einheit from position where lfdnr = ?", {pos.first()}), QStringLiteral("m²"));
        QCOMPARE(anzahl(*p->pc, "select count(*) from position where kommnr = '0815'"), 0);
        // Two, although netzProjekt ran twice: its second call found the fitters present and added
        // none.
        QCOMPARE(anzahl(*p->pc, "select count(*) from monteur"), 2);

        // A second copy adds nothing and keeps the notebook's values; the
        // fitters follow the network; a Los added on the network arrives.
        p->netz->exec("update projekt set bezeichn = 'Neu' where kommnr = '4711'");
        p->netz->exec("update monteur set name = 'Meier' where name = 'Maier'");
        p->netz->exec("insert into los (kommnr, losnr, losbez1) values ('4711', '2', 'Ausbau')");
        const auto z = a.NetzNachNotebook(QStringLiteral("4711"));
        // Only the Los added on the network counts as written; the project's new name is not taken
        // over, while the renamed fitter is.
        QCOMPARE(z.geschrieben, 1);
        QCOMPARE(text(*p->pc, "select bezeichn from projekt"), QStringLiteral("Kunde 4711"));
        QCOMPARE(anzahl(*p->pc, "select count(*) from monteur where name = 'Meier'"), 1);
        QCOMPARE(anzahl(*p->pc, "select count(*) from los"), 2);

        // A row made on the notebook afterwards gets a number above the copied ones.
        p->pc->exec("insert into position (kommnr, posnr) values ('4711', '9999')");
        // pos.last() is the highest of the three copied position numbers.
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
            // The message must name the table in capitals together with the clashing number.
            QVERIFY2(e.message().contains(QStringLiteral("POSITION Nr. %1").arg(pos.at(1))), qPrintable(e.message()));
        }
        QCOMPARE(anzahl(*p->pc, "select count(*) from projekt"), 0);
        QCOMPARE(anzahl(*p->pc, "select count(*) from los"), 0);
    }

    void netzNachNotebookFehler_data() {
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("schritt");
        // Same-engine pairs only; each step must be reached, as the check on geworfen demands.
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
        // Schritt is the copy's hook, called with each step name; here it throws once at the
        // chosen step.
        a.Schritt = einmalFehler(schritt, &geworfen);
        QVERIFY_THROWS_EXCEPTION(data::DbError, a.NetzNachNotebook(QStringLiteral("4711")));
        QVERIFY(geworfen);
        // All seven tables stay empty on the notebook: nothing of the copy is kept after a failure
        // at any of the three steps.
        for (const char* t : {"projekt", "los", "titel", "position", "blatt", "raum", "monteur"})
            QCOMPARE(anzahl(*p->pc, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0);
        // The same object runs again; its hook has already fired, so this run must complete.
        a.NetzNachNotebook(QStringLiteral("4711"));
        QCOMPARE(anzahl(*p->pc, "select count(*) from position"), 3);
    }

    void notebookNachNetz_data() { addEnginePairs(); }
    void notebookNachNetz() {
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz);
        repl::Abgleich a(*p->netz, *p->pc);
        a.NetzNachNotebook(QStringLiteral("4711"));
        // Project 0815 exists on the notebook only, so the row written for it has its own project
        // and must not travel with 4711.
        netzProjekt(*p->pc, QStringLiteral("0815"));
        const int offen = erfassZeile(*p->pc, "4711", pos.at(0), "0010", false, 12.5);
        const int ohneFlag = erfassZeile(*p->pc, "4711", pos.at(1), "0020", QVariant(), 0.25);  // NULL: not sent yet
        // lfdposnr 0 with an empty posnr: a row tied to no position, which still has to arrive.
        const int nachtrag = erfassZeile(*p->pc, "4711", 0, "", false);
        // Already marked true, so it is not sent again.
        const int schon = erfassZeile(*p->pc, "4711", pos.at(2), "0030", true);
        const int anderes = erfassZeile(*p->pc, "0815", 0, "", false);
        // A number the network uses already: the sent rows get new numbers there.
        p->netz->exec("insert into erfass (kommnr, blattnr) values ('0001', 'X')");

        // The network's own row of project 0001 holds a number already, so the checks below find
        // the sent rows by kommnr and posnr, not by their notebook numbers.
        const auto e = a.NotebookNachNetz(QStringLiteral("4711"));
        // offen, ohneFlag and nachtrag arrive; the row marked before and the other project's row
        // stay behind.
        QCOMPARE(e.geschrieben, 3);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where kommnr = '4711'"), 3);
        QCOMPARE(text(*p->netz, "select wert01 from erfass where posnr = '0010'").toDouble(), 12.5);
        QCOMPARE(text(*p->netz, "select wert01 from erfass where posnr = '0020'").toDouble(), 0.25);
        // The NULL in wert02 arrives as NULL on all three rows.
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where wert02 is null and kommnr = '4711'"), 3);
        // The rows on the network carry no transfer mark; only the notebook's rows are marked.
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where uebergeben = ?", {true}), 0);
        // Every 4711 row on the notebook ends marked, the one marked before included; the 0815 row
        // stays false.
        for (int nr : {offen, ohneFlag, nachtrag, schon})
            QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where lfdnr = ? and uebergeben = ?", {nr, true}), 1);
        QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where lfdnr = ? and uebergeben = ?", {anderes, false}), 1);

        // Pressed again: nothing left to send.
        const auto z = a.NotebookNachNetz(QStringLiteral("4711"));
        // Nothing written and nothing found already present: the marked rows are not sent again.
        QCOMPARE(z.geschrieben + z.vorhanden, 0);
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where kommnr = '4711'"), 3);
    }

    // Date-times cross in both directions as the wall clock they were typed
    // with, whichever zone the server runs in.
    void datumAlsWanduhr_data() { addEnginePairs(); }
    // Each wall-clock case from testdb becomes a sheet on the network; blattnr takes the name's
    // first 15 characters, and datum and bearbeitet get the same value.
    void datumAlsWanduhr() {
        REPL_PAAR(p);
        netzProjekt(*p->netz);
        const auto faelle = testdb::wallClockCases();
        for (const auto& [name, wann] : faelle)
            p->netz->exec("insert into blatt (kommnr, blattnr, bezeichnung1, datum, bearbeitet) values ('4711', ?, ?, ?, ?)",
                          {name.left(15), name, wann, wann});
        repl::Abgleich a(*p->netz, *p->pc);
        a.NetzNachNotebook(QStringLiteral("4711"));
        for (const auto& [name, wann] : faelle) {
            const QString getippt = wann.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // Both columns are cast to text on the server, so the check sees what is stored, not
            // what the driver turns it into when reading.
            QCOMPARE(text(*p->pc, "select cast(datum as varchar(40)) || '/' || cast(bearbeitet as varchar(40)) from blatt "
                                  "where bezeichnung1 = ?",
                          {name}),
                     getippt + QLatin1Char('/') + getippt);
            // For each case a capture row on the notebook carries the same date-time back, found
            // again on the network by its blattbez1.
            const int nr = erfassZeile(*p->pc, "4711", 0, "", false);
            p->pc->exec("update erfass set datum = ?, blattbez1 = ? where lfdnr = ?", {wann, name, nr});
        }
        a.NotebookNachNetz(QStringLiteral("4711"));
        for (const auto& [name, wann] : faelle)
            QCOMPARE(text(*p->netz, "select cast(datum as varchar(40)) from erfass where blattbez1 = ?", {name}),
                     wann.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

        // A wall clock the workstation's zone skips, written from outside,
        // crosses both ways unchanged with the workstation in that zone.
        for (const testdb::ZoneCase& z : testdb::skippedWallClocks()) {
            // The skipped wall clock goes in as literal SQL text, so no conversion through this
            // process's zone touches it on the way in.
            const QString getippt = z.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            p->netz->exec(QStringLiteral("insert into blatt (kommnr, blattnr, bezeichnung1, datum, bearbeitet) "
                                         "values ('4711', ?, ?, '%1', '%1')").arg(getippt),
                          {z.name.left(15), z.name});
            // Set after the insert; the object lives to the end of this loop pass, so both copies
            // and the notebook's row are written under that zone.
            testdb::Zeitzone zeitzone(z.zone, z.when);
            QVERIFY2(zeitzone.ok(), "Die Zeitzone des Prozesses wurde nicht übernommen.");
            a.NetzNachNotebook(QStringLiteral("4711"));
            QCOMPARE(text(*p->pc, "select cast(datum as varchar(40)) || '/' || cast(bearbeitet as varchar(40)) from blatt "
                                  "where bezeichnung1 = ?",
                          {z.name}),
                     getippt + QLatin1Char('/') + getippt);
            // The notebook row gets the skipped wall clock as a bound value while the process is
            // in the zone that skips it, and it must still arrive as typed.
            const int nr = erfassZeile(*p->pc, "4711", 0, "", false);
            p->pc->exec("update erfass set datum = ?, blattbez1 = ? where lfdnr = ?", {z.when, z.name, nr});
            a.NotebookNachNetz(QStringLiteral("4711"));
            QCOMPARE(text(*p->netz, "select cast(datum as varchar(40)) from erfass where blattbez1 = ?", {z.name}), getippt);
        }
    }

    void falschePositionStopptAlles_data() { addEnginePairs(); }
    void falschePositionStopptAlles() {
        REPL_PAAR(p);
        // The first capture row is valid; falsch names a real position number with the wrong posnr
        // 0099, and fehlt a position number no position has.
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
            // Both faulty rows are named in one message by their numbers on the notebook.
            QVERIFY2(e.message().contains(QStringLiteral("lfd. Nr. %1").arg(falsch)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("lfd. Nr. %1").arg(fehlt)), qPrintable(e.message()));
        }
        // The valid row does not travel either: nothing on the network, nothing marked on the
        // notebook.
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), 0);
        QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true}), 0);
    }

    // Rows of equal content are different rows: captured after an earlier send
    // (the same position, values and day), or on a second notebook for the
    // same project, each arrives.
    void gleicheZeilen_data() { addEnginePairs(); }
    void gleicheZeilen() {
        REPL_PAAR(p);
        QString why;
        bool skip = false;
        // A second notebook of the same engine; REPL_PAAR has already shown this engine to be
        // available, so a failure here fails the test instead of skipping it.
        const auto zweites = replfixture::datenbank(notebook, &why, &skip);
        QVERIFY2(zweites, qPrintable(why));
        data::Connection pc2(*zweites);
        pc2.open();
        const QList<int> pos = netzProjekt(*p->netz);
        // Two copy objects share the network, each with a notebook of its own.
        repl::Abgleich a(*p->netz, *p->pc), b(*p->netz, pc2);
        a.NetzNachNotebook(QStringLiteral("4711"));
        b.NetzNachNotebook(QStringLiteral("4711"));

        // One row on position 0010 and one tied to no position, sent together.
        volleZeile(*p->pc, "4711", pos.at(0), "0010", 12.5);
        volleZeile(*p->pc, "4711", 0, "Nachtrag", 0.125);
        QCOMPARE(a.NotebookNachNetz(QStringLiteral("4711")).geschrieben, 2);
        // Three more: two equal to each other, and all three equal in content to rows already
        // sent; only lfdnr differs.
        volleZeile(*p->pc, "4711", pos.at(0), "0010", 12.5);
        volleZeile(*p->pc, "4711", pos.at(0), "0010", 12.5);
        volleZeile(*p->pc, "4711", 0, "Nachtrag", 0.125);
        const auto zweiter = a.NotebookNachNetz(QStringLiteral("4711"));
        // All three count as new rows, none as already present.
        QCOMPARE(zweiter.geschrieben, 3);
        QCOMPARE(zweiter.vorhanden, 0);
        QVERIFY2(abweichung(*p->netz, {p->pc.get()}, "4711").isEmpty(),
                 qPrintable(abweichung(*p->netz, {p->pc.get()}, "4711")));

        // The second notebook sends rows equal in content to those of the first.
        volleZeile(pc2, "4711", pos.at(0), "0010", 12.5);
        volleZeile(pc2, "4711", 0, "Nachtrag", 0.125);
        QCOMPARE(b.NotebookNachNetz(QStringLiteral("4711")).geschrieben, 2);
        const QString d = abweichung(*p->netz, {p->pc.get(), &pc2}, "4711");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // Rows with 12.5: one sent first and two later from the first notebook, and one from the
        // second.
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where wert01 = ?", {12.5}), 4);
    }

    // A table missing on one side is named, with its side, before anything is
    // read or written.
    void fehlendeTabelle_data() {
        // Every engine pair gets four cases: POSITION and MONTEUR missing on the notebook for a
        // fetch, and ERFASS missing on either side for a send.
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<bool>("imNetz");  // missing on the network, else on the notebook
        QTest::addColumn<bool>("senden");  // notebook → network, else network → notebook
        const QList<std::pair<QString, QString>> paare{
            {"sqlite", "sqlite"}, {"postgres", "sqlite"}, {"postgres", "postgres"}};
        for (const auto& [n, b] : paare) {
            const QString paar = n + QLatin1Char('/') + b;
            QTest::addRow("%s POSITION", qPrintable(paar)) << n << b << "POSITION" << false << false;
            QTest::addRow("%s MONTEUR", qPrintable(paar)) << n << b << "MONTEUR" << false << false;
            QTest::addRow("%s ERFASS", qPrintable(paar)) << n << b << "ERFASS" << false << true;
            QTest::addRow("%s ERFASS im Netz", qPrintable(paar)) << n << b << "ERFASS" << true << true;
        }
    }
    void fehlendeTabelle() {
        QFETCH(QString, tabelle);
        QFETCH(bool, imNetz);
        QFETCH(bool, senden);
        REPL_PAAR(p);
        const QList<int> pos = netzProjekt(*p->netz);
        repl::Abgleich a(*p->netz, *p->pc);
        // A send needs the project on the notebook and one unsent row there, made before any table
        // is dropped.
        if (senden) {
            a.NetzNachNotebook(QStringLiteral("4711"));
            erfassZeile(*p->pc, "4711", pos.at(0), "0010", false);
        }
        (imNetz ? *p->netz : *p->pc).exec(QStringLiteral("drop table %1").arg(tabelle));
        // The table is named in the case's capitals and the side as Netz-Datenbank or
        // Notebook-Datenbank.
        const QString erwartet = QStringLiteral("Die Tabelle „%1“ fehlt in der %2.")
                                     .arg(tabelle, imNetz ? QStringLiteral("Netz-Datenbank")
                                                          : QStringLiteral("Notebook-Datenbank"));
        try {
            if (senden)
                a.NotebookNachNetz(QStringLiteral("4711"));
            else
                a.NetzNachNotebook(QStringLiteral("4711"));
            QFAIL("missing table not reported");
        } catch (const data::DbError& e) {
            QCOMPARE(e.message(), erwartet);
        }
        // ERFASS missing on the notebook: nothing may have reached the network.
        if (senden && !imNetz) QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), 0);
        // ERFASS missing on the network: the notebook's row stays unmarked.
        if (senden && imNetz)
            QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true}), 0);
        // A refused fetch leaves the notebook without the project.
        if (!senden) QCOMPARE(anzahl(*p->pc, "select count(*) from projekt"), 0);
    }

    // A failure at any step leaves each row on the network at most once and
    // unmarked or marked consistently; pressing again completes the copy with
    // every row on the network exactly once and marked.
    void notebookNachNetzFehler_data() {
        // Every injected step on all three pairs, plus two cases on postgres/sqlite where the
        // server ends the network session instead of a throw.
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("schritt");
        QTest::addColumn<bool>("trennen");  // the network session is ended by the server
        for (const char* s : {"vorgemerkt", "gelesen", "netzZeile", "vorNetzCommit", "nachNetzCommit", "markieren",
                              "vorNotebookCommit"}) {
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
        // Positions 0010, 0020 and 0030 with wert01 0.5, 1.5 and 2.5: (i + 1) * 10 gives the posnr
        // digits, i + 0.5 the value.
        for (int i = 0; i < 3; ++i) zeilen << erfassZeile(*p->pc, "4711", pos.at(i), QStringLiteral("00%1").arg((i + 1) * 10), false, i + 0.5);
        // Equal in content to the first row; the checks below need both on the network.
        zeilen << erfassZeile(*p->pc, "4711", pos.at(0), "0010", false, 0.5);  // the same values twice: both arrive

        bool geworfen = false;
        {
            // The copy object lives only in this block, so it is gone before p->netz is replaced
            // below.
            repl::Abgleich a(*p->netz, *p->pc);
            if (trennen) {
                // The backend process id of the network session, read before the copy starts.
                const int pid = anzahl(*p->netz, "select pg_backend_pid()");
                // Instead of throwing, the hook ends that session from a separate admin connection
                // to the PostgreSQL server, and the copy then meets a closed connection. The
                // lambda holds references to geworfen and schritt, both alive until this block
                // ends.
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
            // Only DbError is caught here; the failure itself is the expected outcome.
            try {
                a.NotebookNachNetz(QStringLiteral("4711"));
            } catch (const data::DbError&) {
            }
        }
        QVERIFY(geworfen);
        if (trennen) {  // "Netz - Login" again
            // The ended session cannot be used again; a new connection is opened from the stored
            // settings.
            p->netz = std::make_unique<data::Connection>(p->netzEinstellungen);
            p->netz->open();
        }
        const int imNetz = anzahl(*p->netz, "select count(*) from erfass");
        // All or nothing on the network: 0 or all 4 rows, never part of them.
        QVERIFY2(imNetz == 0 || imNetz == 4, qPrintable(QString::number(imNetz)));
        const int markiert = anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true});
        // Marks only appear together with all rows on the network; 4 rows on the network with none
        // marked is admitted, and the retry must then still end at 4, not 8.
        QVERIFY(markiert == 0 || (markiert == 4 && imNetz == 4));

        // A new copy object on the same connections completes the send.
        repl::Abgleich nochmal(*p->netz, *p->pc);
        nochmal.NotebookNachNetz(QStringLiteral("4711"));
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), 4);
        // Both rows with 0.5 are there: equal content is not taken as one row.
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass where wert01 = ?", {0.5}), 2);
        QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true}), 4);
    }

    // Logins that lack several rights: before anything is read or written,
    // one German message names every right the copy needs and each side's
    // login lacks, with the GRANT lines for that side's database; run exactly
    // as they stand, the copy goes through and each row arrives once.
    void rechte_data() {
        // Grant lists use @L@ for the login's quoted name, and "-" keeps the superuser's own
        // settings; expected rights are the text after "– " in the message, in the order given.
        QTest::addColumn<QString>("netz");
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("kopie");          // "holen" (network → notebook) or "senden"
        QTest::addColumn<QStringList>("netzLogin");  // the network login's grants ("-": the superuser)
        QTest::addColumn<QStringList>("pcLogin");    // the notebook login's grants ("-": the superuser)
        QTest::addColumn<QStringList>("vorher");     // run by the superuser on the network
        QTest::addColumn<QStringList>("netzFehlt");  // named for the network, in order
        QTest::addColumn<QStringList>("pcFehlt");    // named for the notebook, in order
        const QStringList su{"-"};
        const QStringList nurLesen{"grant select on all tables in schema public to @L@"};
        // What a read-only network login lacks to receive a send: creating ERFASSEMPFANG,
        // inserting into ERFASS and using its number sequence.
        const QStringList empfang{"Schema public: Tabellen anlegen (CREATE), für die Tabelle ERFASSEMPFANG, die es dort "
                                  "noch nicht gibt",
                                  "Tabelle ERFASS: Einfügen (INSERT)",
                                  "Zähler der laufenden Nummern von ERFASS (Sequenz public.erfass_lfdnr_seq): Lesen, Ändern "
                                  "(SELECT, UPDATE)"};
        QTest::newRow("netz darf nur lesen, senden")
            << "postgres" << "sqlite" << "senden" << nurLesen << su << QStringList() << empfang << QStringList();
        // Reading is all a fetch needs from the network, so no right is missing and the copy runs
        // at the first attempt.
        QTest::newRow("netz darf nur lesen, holen")
            << "postgres" << "sqlite" << "holen" << nurLesen << su << QStringList() << QStringList() << QStringList();
        QTest::newRow("beide dürfen nur lesen, senden")
            << "postgres" << "postgres" << "senden" << nurLesen << nurLesen << QStringList() << empfang
            << QStringList{"Schema public: Tabellen anlegen (CREATE), für die Tabelle ERFASSVERSAND, die es dort noch "
                           "nicht gibt",
                           "Tabelle ERFASS: Ändern (UPDATE)"};
        // A read-only notebook login lacks INSERT on six tables, INSERT and UPDATE on MONTEUR, and
        // both rights on the sequences of every table but PROJEKT.
        QStringList notebookHolen;
        for (const char* t : {"PROJEKT", "LOS", "TITEL", "POSITION", "BLATT", "RAUM"})
            notebookHolen << QStringLiteral("Tabelle %1: Einfügen (INSERT)").arg(QLatin1String(t));
        notebookHolen << "Tabelle MONTEUR: Einfügen, Ändern (INSERT, UPDATE)";
        // Sequence names use the table in lower case: LOS gives public.los_lfdnr_seq.
        for (const char* t : {"LOS", "TITEL", "POSITION", "BLATT", "RAUM", "MONTEUR"})
            notebookHolen << QStringLiteral("Zähler der laufenden Nummern von %1 (Sequenz public.%2_lfdnr_seq): Lesen, "
                                            "Ändern (SELECT, UPDATE)")
                                 .arg(QLatin1String(t), QString::fromLatin1(t).toLower());
        QTest::newRow("notebook darf nur lesen, holen")
            << "postgres" << "postgres" << "holen" << su << nurLesen << QStringList() << QStringList() << notebookHolen;
        // A login with no grants, after the superuser took schema usage away from public, lacks
        // USAGE and SELECT on all seven tables the fetch reads.
        QStringList netzNichts{"Schema public: Benutzen (USAGE)"};
        for (const char* t : {"PROJEKT", "LOS", "TITEL", "POSITION", "BLATT", "RAUM", "MONTEUR"})
            netzNichts << QStringLiteral("Tabelle %1: Lesen (SELECT)").arg(QLatin1String(t));
        QTest::newRow("netz darf nichts, nicht einmal das Schema benutzen, holen")
            << "postgres" << "sqlite" << "holen" << QStringList() << su
            << QStringList{"revoke usage on schema public from public"} << netzNichts << QStringList();
        // ERFASSEMPFANG exists already, made by the superuser, so the login lacks SELECT and
        // INSERT on it instead of CREATE in the schema.
        QTest::newRow("empfangstabelle eines anderen, senden")
            << "postgres" << "sqlite" << "senden"
            << QStringList{"grant select on all tables in schema public to @L@", "grant insert on erfass to @L@",
                           "grant select, update on sequence erfass_lfdnr_seq to @L@"}
            << su
            << QStringList{"create table erfassempfang (versandnr varchar(38) not null primary key, kommnr varchar(10), "
                           "zeilen integer)"}
            << QStringList{"Tabelle ERFASSEMPFANG: Lesen, Einfügen (SELECT, INSERT)"} << QStringList();
    }
    void rechte() {
        QFETCH(QString, kopie);
        QFETCH(QStringList, netzLogin);
        QFETCH(QStringList, pcLogin);
        QFETCH(QStringList, vorher);
        QFETCH(QStringList, netzFehlt);
        QFETCH(QStringList, pcFehlt);
        REPL_PAAR(p);
        const bool senden = kopie == QLatin1String("senden");
        const QList<int> pos = netzProjekt(*p->netz);
        // For a send the superuser's connections copy the project first and write two unsent rows,
        // one at full width and one short.
        if (senden) {
            repl::Abgleich(*p->netz, *p->pc).NetzNachNotebook(QStringLiteral("4711"));
            volleZeile(*p->pc, "4711", pos.at(0), "0010", 1.5);
            erfassZeile(*p->pc, "4711", pos.at(1), "0020", false, 2.5);
        }

        // Logins of their own, with names an administrator might give.
        const QString endung = p->netzEinstellungen.databaseName.mid(2, 8).toLower();
        struct Login {
            data::Connection* admin;
            QString name;
            std::unique_ptr<data::Connection> verbindung;
        };
        QList<Login*> logins;
        // For "-" the side's own settings are opened unchanged. Otherwise a login role with a
        // password is made and recorded for removal before its grants run, so a failing grant
        // still leaves the role to be dropped.
        auto anlegen = [&](data::Connection& admin, const data::ServerSettings& s, const QStringList& rechte,
                           const QString& name) -> std::unique_ptr<data::Connection> {
            if (rechte == QStringList{"-"}) {
                auto c = std::make_unique<data::Connection>(s);
                c->open();
                return c;
            }
            // Quoted, since the names hold spaces, double quotes and umlauts.
            const QString quoted = data::quotedIdentifier(name);
            admin.exec("create role " + quoted + " login password 'Rechte-ß'");
            logins << new Login{&admin, quoted, nullptr};
            // sql is a copy of each line, so replacing @L@ leaves the data row as it was.
            for (QString sql : rechte) admin.exec(sql.replace("@L@", quoted));
            data::ServerSettings l = s;
            // The settings take the bare name; only the SQL statements use the quoted one.
            l.user = name;
            l.password = "Rechte-ß";
            auto c = std::make_unique<data::Connection>(l);
            c->open();
            return c;
        };
        // Runs when the test function returns, also after a failed QCOMPARE returns early: drops
        // what each role owns, then the role; errors are only warned about, so the remaining roles
        // are still dropped.
        auto weg = qScopeGuard([&] {
            for (Login* l : std::as_const(logins)) {
                try {
                    l->admin->exec("drop owned by " + l->name);
                    l->admin->exec("drop role " + l->name);
                } catch (const data::DbError& e) {
                    qWarning("%s", qPrintable(e.message()));
                }
                delete l;
            }
        });
        auto netzLoginC = anlegen(*p->netz, p->netzEinstellungen, netzLogin, "Netz \"Süd\" " + endung);
        auto pcLoginC = anlegen(*p->pc, p->pcEinstellungen, pcLogin, "Bauleiter Müller " + endung);
        // Run by the superuser once the logins exist.
        for (const QString& sql : vorher) p->netz->exec(sql);

        // The copy runs only through the logins; the superuser connections serve the checks and
        // run the GRANT lines.
        repl::Abgleich a(*netzLoginC, *pcLoginC);
        auto kopieren = [&] { return senden ? a.NotebookNachNetz(QStringLiteral("4711")) : a.NetzNachNotebook(QStringLiteral("4711")); };
        // Checks through the superuser connections that the refused copy changed nothing.
        auto unveraendert = [&] {
            if (senden) {
                QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), 0);
                QCOMPARE(anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true}), 0);
            } else {
                QCOMPARE(anzahl(*p->pc, "select count(*) from projekt"), 0);
                QCOMPARE(anzahl(*p->pc, "select count(*) from monteur"), 0);
            }
        };
        // Only when some right is expected missing; otherwise the copy must go through at the
        // first attempt.
        if (!netzFehlt.isEmpty() || !pcFehlt.isEmpty()) {
            QString meldung;
            try {
                kopieren();
                QFAIL("the copy ran without the rights");
            } catch (const repl::Stoerung& e) {
                meldung = e.message();
                QCOMPARE(int(e.ursache()), int(repl::Stoerung::Ursache::FehlendeRechte));
            } catch (const data::DbError& e) {
                QFAIL(qPrintable("not told as missing rights: " + e.message()));
            }
            unveraendert();
            // One block per side: its head, every right, then its GRANT lines.
            const QString schritt = senden ? "„Netz <--- Notebook“" : "„Netz ---> Notebook“";
            // Blocks are separated by blank lines; the last one is the closing sentence for the
            // direction.
            QStringList bloecke = meldung.split("\n\n");
            QCOMPARE(bloecke.takeLast(), senden ? QStringLiteral("Es wurde nichts übertragen. Sobald die Rechte gewährt "
                                                                 "sind, „Netz <--- Notebook“ erneut wählen.")
                                                : QStringLiteral("Es wurde nichts kopiert. Sobald die Rechte gewährt sind, "
                                                                 "„Netz ---> Notebook“ erneut wählen."));
            struct Seite {
                QString name;
                data::Connection* verbindung;
                data::Connection* admin;
                QStringList fehlt;
            };
            QList<Seite> seiten;
            // The notebook's block comes first when the notebook sends.
            if (senden && !pcFehlt.isEmpty()) seiten << Seite{"Notebook-Datenbank", pcLoginC.get(), p->pc.get(), pcFehlt};
            if (!netzFehlt.isEmpty()) seiten << Seite{"Netz-Datenbank", netzLoginC.get(), p->netz.get(), netzFehlt};
            if (!senden && !pcFehlt.isEmpty()) seiten << Seite{"Notebook-Datenbank", pcLoginC.get(), p->pc.get(), pcFehlt};
            // Exactly one block for each side that lacks rights.
            QCOMPARE(bloecke.size(), seiten.size());
            for (int i = 0; i < seiten.size(); ++i) {
                const Seite& seite = seiten.at(i);
                // The header takes the user, database and server from the login connection's
                // settings.
                const data::ServerSettings& e = seite.verbindung->settings();
                QStringList zeilen = bloecke.at(i).split('\n');
                QCOMPARE(zeilen.takeFirst(), QStringLiteral("Dem Benutzer „%1“ fehlen in der %2 „%3“ auf dem Server „%4“ "
                                                            "diese Rechte für %5:")
                                                 .arg(e.user, seite.name, e.databaseName, e.serverName, schritt));
                QStringList genannt;
                while (!zeilen.isEmpty() && zeilen.first().startsWith("– ")) genannt << zeilen.takeFirst().mid(2);
                // The named rights must equal the expected list, in the same order.
                QCOMPARE(genannt, seite.fehlt);
                QCOMPARE(zeilen.takeFirst(), QStringLiteral("Ein Administrator muss sie in dieser Datenbank gewähren:"));
                QVERIFY(!zeilen.isEmpty());
                // The administrator runs them as they stand, in that database.
                for (const QString& z : std::as_const(zeilen)) {
                    // Each line must be one GRANT on a table, sequence or schema to a quoted name,
                    // ending in a semicolon; it is then run by that side's superuser connection,
                    // so the copy below shows the lines are enough.
                    QVERIFY2(QRegularExpression("^GRANT [A-Z, ]+ ON (TABLE|SEQUENCE|SCHEMA) \\S+ TO \".+\";$").match(z).hasMatch(),
                             qPrintable(z));
                    seite.admin->exec(z);
                }
            }
        }

        // With the rights the copy goes through, each row once, and again
        // adds nothing.
        const auto e = kopieren();
        if (senden) {
            QCOMPARE(e.geschrieben, 2);
            QCOMPARE(abweichung(*p->netz, {p->pc.get()}, QStringLiteral("4711")), QString());
        } else {
            QCOMPARE(e.geschrieben, 1 + 1 + 1 + 3 + 2 + 1);
            QCOMPARE(anzahl(*p->pc, "select count(*) from position where kommnr = '4711'"), 3);
        }
        const auto z = kopieren();
        // A second run writes nothing.
        QCOMPARE(z.geschrieben, 0);
        // A fetch never writes to the network's ERFASS.
        QCOMPARE(anzahl(*p->netz, "select count(*) from erfass"), senden ? 2 : 0);
        QCOMPARE(anzahl(*p->pc, "select count(*) from position"), 3);
        QCOMPARE(anzahl(*p->pc, "select count(*) from monteur"), 2);
        // A row made on the notebook afterwards gets a number of its own.
        if (!senden) {
            // Through the notebook login, which needs its sequence rights here: the new Los must
            // get a number different from the copied one.
            pcLoginC->exec("insert into los (kommnr, losnr) values ('4711', '9')");
            QCOMPARE(anzahl(*p->pc, "select count(distinct lfdnr) from los"), 2);
        }
    }

    // Both sides on one database, also when the second reaches the file of
    // the local engine through a hard link in another data folder.
    void gleicheDatenbankAbgelehnt_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("hartlink");
        QTest::newRow("sqlite") << "sqlite" << false;
        QTest::newRow("sqlite hard link") << "sqlite" << true;
        QTest::newRow("postgres") << "postgres" << false;
    }
    void gleicheDatenbankAbgelehnt() {
        QFETCH(QString, engine);
        QFETCH(bool, hartlink);
        QString why;
        bool skip = false;
        auto s = replfixture::datenbank(engine, &why, &skip);
        if (!s && skip) QSKIP(qPrintable(why));
        QVERIFY2(s, qPrintable(why));
        // Without a hard link the second settings are a plain copy of the first.
        data::ServerSettings zweite = *s;
        // Declared outside the branch so the folder lasts for the whole test.
        QTemporaryDir anderer;
        // The second side gets another data folder whose file is a hard link to the first, so the
        // paths differ while the file is the same.
        if (hartlink) {
            zweite.dataDir = anderer.path();
            // POSIX link returns 0 on success.
            QVERIFY(::link(QFile::encodeName(s->sqliteFile()).constData(),
                           QFile::encodeName(zweite.sqliteFile()).constData()) == 0);
        }
        data::Connection a(*s), b(zweite);
        a.open();
        b.open();
        netzProjekt(a);
        // One unsent row, so a copy that ran anyway would have changed its mark.
        erfassZeile(a, "4711", 0, "", false);
        repl::Abgleich abgleich(a, b);
        const QString meldung = QStringLiteral("Netz und Notebook sind dieselbe Datenbank. Bitte die Einstellungen in "
                                               "der ROVIDOZ.INI prüfen; es wurde nichts kopiert.");
        // Both directions, called through pointers to member functions, must be refused with the
        // same message.
        for (auto kopie : {&repl::Abgleich::NotebookNachNetz, &repl::Abgleich::NetzNachNotebook}) {
            try {
                (abgleich.*kopie)(QStringLiteral("4711"));
                QFAIL("the same database not refused");
            } catch (const data::DbError& e) {
                QCOMPARE(e.message(), meldung);
            }
        }
        // The row is still there exactly once and unmarked.
        QCOMPARE(anzahl(a, "select count(*) from erfass"), 1);
        QCOMPARE(anzahl(a, "select count(*) from erfass where uebergeben = ?", {true}), 0);
    }
};

QTEST_MAIN(TestAbgleich)
#include "tst_abgleich.moc"
