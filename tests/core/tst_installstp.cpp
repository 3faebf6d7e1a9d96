// The stored procedures of the ERP import: the missing ones are created in
// their fixed order, present ones (in any letter case) never again, and each
// inserts its row and answers the new number.
#include "testdb.h"

#include "core/dbcheck.h"
#include "core/installstp.h"
#include "core/schema.h"
#include "platform/data/ddl.h"

#include <QSqlQuery>
#include <QtTest>

using namespace data;

// Each slot runs on a fresh test database; the `_data` slots supply the engine rows, and the
// assertions hold for SQLite and PostgreSQL alike.
class TestInstallStp : public QObject {
    Q_OBJECT

private slots:
    void fehlendeWerdenAngelegt_data();
    void fehlendeWerdenAngelegt();
    void prozedurenFuegenEin_data() { testdb::addEngineRows(); }
    void prozedurenFuegenEin();
};


namespace {

// Opens the connection and creates every schema table, so the procedures have tables to insert
// into before they are installed or run.
void layoutAnlegen(Connection& c) {
    c.open();
    for (const TableDef& t : schema::tables()) createTable(c, t);
}

}  // namespace

void TestInstallStp::fehlendeWerdenAngelegt_data() {
    testdb::addEngineColumn();
    QTest::addColumn<QStringList>("vorher");
    QTest::addColumn<QStringList>("erwartet");
    // The order here is the order InstallSTP must report its statements in; the comparison below
    // is exact, so the callback receives each string exactly as written here.
    const QStringList alle{QStringLiteral("CREATE PROCEDURE stp_Add_Posmenge"), QStringLiteral("CREATE PROCEDURE stp_Add_Position"),
                           QStringLiteral("CREATE PROCEDURE stp_Add_Titel"), QStringLiteral("CREATE PROCEDURE stp_Add_Los")};
    // Three cases per engine: nothing present gives all four statements, three present gives only
    // the one for Los, and all present gives none.
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s keine", e) << QString::fromLatin1(e) << QStringList() << alle;
        QTest::addRow("%s nur Los fehlt", e) << QString::fromLatin1(e)
                                            << QStringList{QStringLiteral("stp_Add_Posmenge"), QStringLiteral("stp_Add_Position"), QStringLiteral("stp_Add_Titel")}
                                            << QStringList{alle.last()};
        QTest::addRow("%s alle", e) << QString::fromLatin1(e)
                                   << QStringList{QStringLiteral("stp_Add_Posmenge"), QStringLiteral("stp_Add_Position"), QStringLiteral("stp_Add_Titel"),
                                                  QStringLiteral("stp_Add_Los")}
                                   << QStringList();
    }
}

void TestInstallStp::fehlendeWerdenAngelegt() {
    QFETCH(QStringList, vorher);
    QFETCH(QStringList, erwartet);
    TESTDB_FRESH(settings);
    Connection c(settings);
    layoutAnlegen(c);
    // Pre-installs the procedures through installProcedure, so they do not pass through the
    // callback; each name must have a definition, since the result of stpDefinition is
    // dereferenced unchecked.
    for (const QString& name : vorher) installProcedure(c, *stpDefinition(name));

    QStringList gelaufen;
    InstallSTP(c, [&](const QString& sql) { gelaufen << sql; });
    QCOMPARE(gelaufen, erwartet);
    // Whatever was skipped or created, every known definition must exist afterwards.
    for (const ProcedureDef& d : stpDefinitionen()) QVERIFY2(hasProcedure(c, d.name), qPrintable(d.name));

    // The engine keeps the names in its own letter case: the next start creates nothing.
    gelaufen.clear();
    // A second run on the same database must find all four even if the engine has changed the
    // names' letter case.
    InstallSTP(c, [&](const QString& sql) { gelaufen << sql; });
    QCOMPARE(gelaufen, QStringList());
    // Nor does the whole migration of an up-to-date database.
    DBCheck(c, settings.databaseName, [&](const QString& sql) { gelaufen << sql; });
    // Both DBCheck runs append to the same list, so the filter covers the first run, which may
    // still migrate, as well as the second.
    DBCheck(c, settings.databaseName, [&](const QString& sql) { gelaufen << sql; });
    QCOMPARE(gelaufen.filter(QStringLiteral("PROCEDURE")), QStringList());
}

void TestInstallStp::prozedurenFuegenEin() {
    TESTDB_FRESH(settings);
    Connection c(settings);
    layoutAnlegen(c);
    // Without a callback the statements run unreported.
    InstallSTP(c);

    StoredProc los;
    los.setConnection(&c);
    los.setDefinition(*stpDefinition(QStringLiteral("stp_Add_Los")));
    los.setParam(QStringLiteral("kommnr"), QStringLiteral("4711"));
    los.setParam(QStringLiteral("losnr"), QStringLiteral("1"));
    los.setParam(QStringLiteral("losbez1"), QStringLiteral("Rohbau"));
    // Los comes first because it needs no parent; its output lfdnr becomes Titel's lfdlosnr,
    // Titel's becomes Position's lfdtitelnr, and Position's becomes Posmenge's lfdposnr.
    los.execProc();
    const int lfdLos = los.param(QStringLiteral("lfdnr")).toInt();
    // Only this number is checked directly; the later ones are checked through the join below.
    QVERIFY(lfdLos > 0);

    StoredProc titel;
    titel.setConnection(&c);
    titel.setDefinition(*stpDefinition(QStringLiteral("stp_Add_Titel")));
    titel.setParam(QStringLiteral("kommnr"), QStringLiteral("4711"));
    titel.setParam(QStringLiteral("lfdlosnr"), lfdLos);
    titel.setParam(QStringLiteral("titelnr"), QStringLiteral("01"));
    titel.execProc();
    const int lfdTitel = titel.param(QStringLiteral("lfdnr")).toInt();

    StoredProc pos;
    pos.setConnection(&c);
    pos.setDefinition(*stpDefinition(QStringLiteral("stp_Add_Position")));
    pos.setParam(QStringLiteral("kommnr"), QStringLiteral("4711"));
    pos.setParam(QStringLiteral("lfdtitelnr"), lfdTitel);
    pos.setParam(QStringLiteral("posnr"), QStringLiteral("0010"));
    pos.setParam(QStringLiteral("sonstnetto3"), 2.5);
    pos.execProc();
    const int lfdPos = pos.param(QStringLiteral("lfdnr")).toInt();

    StoredProc menge;
    menge.setConnection(&c);
    menge.setDefinition(*stpDefinition(QStringLiteral("stp_Add_Posmenge")));
    menge.setParam(QStringLiteral("kommnr"), QStringLiteral("4711"));
    menge.setParam(QStringLiteral("lfdposnr"), lfdPos);
    menge.setParam(QStringLiteral("kennzeichen"), QStringLiteral("A"));
    menge.setParam(QStringLiteral("menge"), 12.5);
    menge.execProc();
    const int lfdMenge = menge.param(QStringLiteral("lfdnr")).toInt();

    // Walking back from the quantity row through POSITION to TITEL proves that each procedure
    // stored the parent number it was given.
    QSqlQuery q = c.exec(QStringLiteral("SELECT t.lfdlosnr, p.lfdtitelnr, p.sonstnetto3, m.lfdposnr, m.menge, m.bearbeitet "
                                        "FROM POSMENGE m JOIN POSITION p ON p.lfdnr = m.lfdposnr "
                                        "JOIN TITEL t ON t.lfdnr = p.lfdtitelnr WHERE m.lfdnr = ?"),
                         {lfdMenge});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), lfdLos);
    QCOMPARE(q.value(1).toInt(), lfdTitel);
    QCOMPARE(q.value(2).toDouble(), 2.5);
    QCOMPARE(q.value(3).toInt(), lfdPos);
    QCOMPARE(q.value(4).toDouble(), 12.5);
    // The caller never sets bearbeitet, so a value here means stp_Add_Posmenge filled it in
    // itself.
    QVERIFY(!q.value(5).isNull());
}


QTEST_MAIN(TestInstallStp)
#include "tst_installstp.moc"
