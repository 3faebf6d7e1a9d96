// The connection: opening on both engines, bound values stay data, engine
// failures arrive as DbError, transactions roll back when left.
#include "testdb.h"

#include "platform/data/connection.h"

#include <QtTest>

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundValuesAndErrors_data() { testdb::addEngineRows(); }
    void boundValuesAndErrors() {
        TESTDB_FRESH(settings);
        data::Connection c(settings);
        c.open();
        c.exec(QStringLiteral("CREATE TABLE t (k varchar(40), v integer)"));
        c.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {QStringLiteral("a'; DROP TABLE t; --"), 1});
        QSqlQuery q = c.exec(QStringLiteral("SELECT k FROM t WHERE v = ?"), {1});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("a'; DROP TABLE t; --"));
        QVERIFY_THROWS_EXCEPTION(data::DbError, c.exec(QStringLiteral("SELECT nothing FROM nowhere")));
    }

    void transactionRollsBackWhenLeft_data() { testdb::addEngineRows(); }
    void transactionRollsBackWhenLeft() {
        TESTDB_FRESH(settings);
        data::Connection c(settings);
        c.open();
        c.exec(QStringLiteral("CREATE TABLE t (v integer)"));
        try {
            data::Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
            c.exec(QStringLiteral("INSERT INTO nowhere (v) VALUES (2)"));
            tx.commit();
        } catch (const data::DbError&) {
        }
        QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        {
            data::Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (3)"));
            tx.commit();
        }
        q = c.exec(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        // An inner part that failed takes the whole with it, even when the
        // outer level caught its error and went on.
        {
            data::Transaction outer(c);
            c.exec(QStringLiteral("INSERT INTO t (v) VALUES (4)"));
            try {
                data::Transaction inner(c);
                c.exec(QStringLiteral("INSERT INTO t (v) VALUES (5)"));
                throw data::DbError(QStringLiteral("inner failure"));
            } catch (const data::DbError&) {
            }
            QVERIFY_THROWS_EXCEPTION(data::DbError, outer.commit());
        }
        q = c.exec(QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
