// The schema migration: a database in the oldest layout and one in the
// layout this version creates are brought to the current layout with their
// rows; a second run executes nothing; an interrupted step leaves the old
// layout, and the next run completes it.
#include "altschema.h"
#include "fremderbenutzer.h"
#include "testdb.h"

#include "core/dbcheck.h"
#include "core/installstp.h"
#include "core/leserolle.h"
#include "core/schema.h"
#include "platform/data/ddl.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"
#include "platform/dbadmin/dbadmin.h"
#include "platform/data/wallclock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace data;

namespace {

// "name:type(size)" of every column, sorted: the migration adds columns at
// the end and as NULL-able, so order and the required flag are not compared.
QStringList spalten(Connection& c, const QString& table) {
    QStringList out;
    for (const CatalogColumn& col : tableColumns(c, table))
        out << QStringLiteral("%1:%2(%3)").arg(col.name, col.typeName).arg(col.size);
    out.sort();
    return out;
}

QStringList spalten(Engine engine, const TableDef& t) {
    QStringList out;
    for (const ColumnDef& col : t.columns)
        out << QStringLiteral("%1:%2(%3)").arg(col.name, catalogTypeName(engine, col.type)).arg(col.type == FieldType::String ? col.size : 0);
    out.sort();
    return out;
}

QStringList indexe(Connection& c, const QString& table) {
    QStringList out;
    for (const CatalogIndex& i : tableIndexes(c, table))
        out << i.name + QLatin1Char('(') + i.fields.join(QLatin1Char(',')) + QLatin1Char(')') + (i.unique ? QStringLiteral("u") : QString());
    out.sort();
    return out;
}

QStringList indexe(const TableDef& t) {
    QStringList out;
    for (const IndexDef& i : t.indexes)
        out << physicalIndexName(t.name, i.name) + QLatin1Char('(') + i.fields.join(QLatin1Char(',')).toLower() + QLatin1Char(')') +
                   (i.unique ? QStringLiteral("u") : QString());
    out.sort();
    return out;
}

void vergleicheLayout(Connection& c, const QList<TableDef>& layout) {
    for (const TableDef& t : layout) {
        QCOMPARE(spalten(c, t.name), spalten(c.engine(), t));
        QCOMPARE(indexe(c, t.name), indexe(t));
    }
}

// A few rows in the tables the migration rebuilds or changes.
void zeilenSchreiben(Connection& c) {
    c.exec(QStringLiteral("INSERT INTO PROJEKT (kommnr, bezeichn) VALUES (?, ?)"), {QStringLiteral("4711"), QStringLiteral("Schule Süd")});
    c.exec(QStringLiteral("INSERT INTO PROJEKT (kommnr, bezeichn) VALUES (?, ?)"), {QStringLiteral("4712"), QStringLiteral("Halle")});
    for (const char* n : {"Meier", "Müller-Lüd", "Schulz"})
        c.exec(QStringLiteral("INSERT INTO MONTEUR (name) VALUES (?)"), {QString::fromUtf8(n)});
    // The last number is gone but must not be given again.
    c.exec(QStringLiteral("DELETE FROM MONTEUR WHERE name = ?"), {QStringLiteral("Schulz")});
    c.exec(QStringLiteral("INSERT INTO AUFPOS (lfdposnr, kommnr, posnr) VALUES (?, ?, ?)"), {7, QStringLiteral("4711"), QStringLiteral("01.0010")});
    c.exec(QStringLiteral("INSERT INTO ERFASS (kommnr, blattnr) VALUES (?, ?)"), {QStringLiteral("4711"), QStringLiteral("B1")});
}

QStringList alle(Connection& c, const QString& sql) {
    QStringList out;
    QSqlQuery q = c.exec(sql);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

void zeilenPruefen(Connection& c) {
    QCOMPARE(alle(c, QStringLiteral("SELECT kommnr, bezeichn FROM PROJEKT ORDER BY kommnr")),
             QStringList({QStringLiteral("4711|Schule Süd"), QStringLiteral("4712|Halle")}));
    QCOMPARE(alle(c, QStringLiteral("SELECT lfdnr, name FROM MONTEUR ORDER BY lfdnr")),
             QStringList({QStringLiteral("1|Meier"), QStringLiteral("2|Müller-Lüd")}));
    QCOMPARE(alle(c, QStringLiteral("SELECT lfdposnr, kommnr, posnr FROM AUFPOS")), QStringList{QStringLiteral("7|4711|01.0010")});
    QCOMPARE(alle(c, QStringLiteral("SELECT kommnr, blattnr FROM ERFASS")), QStringList{QStringLiteral("4711|B1")});
    // Widened column takes 30 characters; the next fitter gets a new number.
    const QString lang = QStringLiteral("Bauleitung Nord-Ost Abschnitt3");
    QCOMPARE(lang.size(), 30);
    c.exec(QStringLiteral("UPDATE PROJEKT SET gaeb_oz = ? WHERE kommnr = ?"), {lang, QStringLiteral("4711")});
    c.exec(QStringLiteral("INSERT INTO MONTEUR (name) VALUES (?)"), {lang});
    QCOMPARE(alle(c, QStringLiteral("SELECT lfdnr FROM MONTEUR WHERE name = 'Bauleitung Nord-Ost Abschnitt3'")), QStringList{QStringLiteral("4")});
}

// The tables of the oldest layout or of the one this version creates, with rows.
void layoutMitZeilen(Connection& c, bool aeltestes) {
    altschema::anlegen(c, aeltestes ? altschema::aeltestesLayout() : schema::tables());
    zeilenSchreiben(c);
}

void registrieren(const ServerSettings& s) {
    if (s.engine() != Engine::SQLite) return;
    dbadmin::Session session;
    QCOMPARE(session.connect(s), int(dbadmin::Ok));
    QCOMPARE(session.registerDatabase(s.databaseName, s.dataDir), int(dbadmin::Ok));
}

}  // namespace

class TestDbCheck : public QObject {
    Q_OBJECT

private slots:
    void migration_data();
    void migration();
    void abbruchLaesstAltesLayout_data();
    void abbruchLaesstAltesLayout();
    void fehlendeDatenbank();
    void alteDatumsform_data();
    void alteDatumsform();
    void kopieLiestNurSelbst_data();
    void kopieLiestNurSelbst();
    void alteFormGelesen();
    void fehlendeRechte_data();
    void fehlendeRechte();
    void nurLesend_data();
    void nurLesend();
};

void TestDbCheck::migration_data() {
    testdb::addEngineColumn();
    QTest::addColumn<bool>("aeltestes");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s aeltestes Layout", e) << QString::fromLatin1(e) << true;
        QTest::addRow("%s angelegtes Layout", e) << QString::fromLatin1(e) << false;
    }
}

void TestDbCheck::migration() {
    QFETCH(bool, aeltestes);
    TESTDB_FRESH(settings);
    registrieren(settings);
    Connection c(settings);
    layoutMitZeilen(c, aeltestes);

    QStringList statements;
    DBCheck(c, settings.databaseName, [&](const QString& sql) { statements << sql; });
    QVERIFY(!statements.isEmpty());
    vergleicheLayout(c, altschema::migriertesLayout());
    zeilenPruefen(c);

    // AUFPOS: the missing ninth index first, then the rebuild of five indexes.
    QStringList aufpos;
    for (const QString& s : statements)
        if (s.contains(QLatin1String("INDEX")) && s.contains(QLatin1String("aufpos"), Qt::CaseInsensitive)) aufpos << s;
    QCOMPARE(aufpos.size(), aeltestes ? 11 : 10);
    if (aeltestes) QVERIFY(aufpos.first().contains(QLatin1String("aufpos_ixkommnrlfdposnr")));
    QVERIFY(aufpos.at(aeltestes ? 1 : 0).startsWith(QLatin1String("DROP INDEX")));
    QVERIFY(aufpos.last().contains(QLatin1String("aufpos_ixkommnrgliede")));
    QCOMPARE(statements.filter(QStringLiteral("ADD COLUMN")).isEmpty(), !aeltestes);

    // Up to date: nothing at all is executed.
    QStringList zweiter;
    DBCheck(c, settings.databaseName, [&](const QString& sql) { zweiter << sql; });
    QCOMPARE(zweiter, QStringList());
    vergleicheLayout(c, altschema::migriertesLayout());

    // A connection to another database of the server migrates the named one.
    ServerSettings sonst = settings;
    sonst.databaseName = QStringLiteral("ANDERE");
    Connection andere(sonst);
    QStringList dritter;
    DBCheck(andere, settings.databaseName, [&](const QString& sql) { dritter << sql; });
    QCOMPARE(dritter, QStringList());
}

void TestDbCheck::abbruchLaesstAltesLayout_data() {
    testdb::addEngineColumn();
    QTest::addColumn<QString>("abbruchBei");
    for (const char* e : {"sqlite", "postgres"}) {
        QTest::addRow("%s Indexneubau", e) << QString::fromLatin1(e) << QStringLiteral("aufpos_ixkommnrgliedd");
        QTest::addRow("%s Spalten", e) << QString::fromLatin1(e) << QStringLiteral("fremdnetto2");
    }
    QTest::addRow("sqlite Tabellenneubau") << QStringLiteral("sqlite") << QStringLiteral("RENAME");
}

void TestDbCheck::abbruchLaesstAltesLayout() {
    QFETCH(QString, abbruchBei);
    TESTDB_FRESH(settings);
    registrieren(settings);
    Connection c(settings);
    altschema::anlegen(c, altschema::aeltestesLayout());
    zeilenSchreiben(c);
    const QList<TableDef> alt = altschema::aeltestesLayout();

    struct Abbruch {};
    auto stopper = [&](const QString& sql) {
        if (sql.contains(abbruchBei)) throw Abbruch{};
    };
    QVERIFY_THROWS_EXCEPTION(Abbruch, DBCheck(c, settings.databaseName, stopper));

    // The migration is one transaction: every table keeps its old layout
    // whole, also those repaired before the interrupted step.
    vergleicheLayout(c, alt);

    DBCheck(c, settings.databaseName);
    vergleicheLayout(c, altschema::migriertesLayout());
    zeilenPruefen(c);
}

void TestDbCheck::fehlendeDatenbank() {
    // A local database that is not there is reported, not made.
    QTemporaryDir dir;
    ServerSettings s;
    s.databaseName = QStringLiteral("ROVIDOZ");
    s.dataDir = dir.path();
    Connection c(s);
    QVERIFY_THROWS_EXCEPTION(DbError, DBCheck(c, s.databaseName));
    QVERIFY(!QFileInfo::exists(s.sqliteFile()));
}

void TestDbCheck::alteDatumsform_data() { testdb::addEngineRows(); }

// Sheets of one day written in the older local form
// ("2024-03-31T02:30:00.000") beside ones in the current form: after the
// checks at start-up a date range of that day finds old and new rows, in
// order, and each row holds the one form.
void TestDbCheck::alteDatumsform() {
    TESTDB_FRESH(settings);
    registrieren(settings);
    Connection c(settings);
    altschema::anlegen(c, schema::tables());
    const QList<QPair<QString, QString>> zeilen{
        {QStringLiteral("vorher"), QStringLiteral("'2024-03-30 23:59:59'")},
        {QStringLiteral("alt 23:59:59"), QStringLiteral("'2024-03-31T23:59:59.000'")},
        {QStringLiteral("alt 00:00"), QStringLiteral("'2024-03-31T00:00:00.000'")},
        {QStringLiteral("alt 02:30"), QStringLiteral("'2024-03-31T02:30:00.000'")},
        {QStringLiteral("alt 12:00,250"), QStringLiteral("'2024-03-31T12:00:00.250'")},
        {QStringLiteral("neu 12:00"), QStringLiteral("?")},
        {QStringLiteral("neu 00:00"), QStringLiteral("?")},
        {QStringLiteral("danach"), QStringLiteral("'2024-04-01T00:00:00.000'")},
    };
    for (const auto& [nr, wert] : zeilen)
        c.exec(QStringLiteral("INSERT INTO blatt (kommnr, blattnr, datum, bearbeitet) VALUES ('K1', ?, %1, %1)").arg(wert),
               wert == QLatin1String("?")
                   ? QVariantList{nr, wallClock(QDate(2024, 3, 31), nr.endsWith(QLatin1String("12:00")) ? QTime(12, 0) : QTime(0, 0)),
                                  wallClock(QDate(2024, 3, 31))}
                   : QVariantList{nr});

    DBCheck(c, settings.databaseName);

    const QStringList erwartet{QStringLiteral("alt 00:00"), QStringLiteral("neu 00:00"), QStringLiteral("alt 02:30"),
                               QStringLiteral("neu 12:00"), QStringLiteral("alt 12:00,250"), QStringLiteral("alt 23:59:59")};
    QueryDataSet q;
    q.setConnection(&c);
    q.setSql(QStringLiteral("SELECT blattnr FROM blatt WHERE datum BETWEEN :von AND :bis ORDER BY datum, lfdnr"));
    q.setParam(QStringLiteral("von"), wallClock(QDate(2024, 3, 31)));
    q.setParam(QStringLiteral("bis"), wallClock(QDate(2024, 3, 31), QTime(23, 59, 59, 999)));
    q.open();
    QStringList gefunden;
    for (q.first(); !q.eof(); q.next()) gefunden << q.fieldByName(QStringLiteral("blattnr")).asString();
    QCOMPARE(gefunden, erwartet);

    // The one form in every date-time column.
    QSqlQuery texte = c.exec(QStringLiteral(
        "SELECT CAST(datum AS varchar(40)), CAST(bearbeitet AS varchar(40)) FROM blatt ORDER BY lfdnr"));
    // PostgreSQL writes fractions without trailing zeros.
    const QString viertel = c.engine() == Engine::SQLite ? QStringLiteral("2024-03-31 12:00:00.250")
                                                         : QStringLiteral("2024-03-31 12:00:00.25");
    QStringList form;
    while (texte.next()) form << texte.value(0).toString() + QStringLiteral(" | ") + texte.value(1).toString();
    QCOMPARE(form, QStringList({QStringLiteral("2024-03-30 23:59:59 | 2024-03-30 23:59:59"),
                                QStringLiteral("2024-03-31 23:59:59 | 2024-03-31 23:59:59"),
                                QStringLiteral("2024-03-31 00:00:00 | 2024-03-31 00:00:00"),
                                QStringLiteral("2024-03-31 02:30:00 | 2024-03-31 02:30:00"),
                                viertel + QStringLiteral(" | ") + viertel,
                                QStringLiteral("2024-03-31 12:00:00 | 2024-03-31 00:00:00"),
                                QStringLiteral("2024-03-31 00:00:00 | 2024-03-31 00:00:00"),
                                QStringLiteral("2024-04-01 00:00:00 | 2024-04-01 00:00:00")}));
}

namespace {

QString wert(Connection& c, const QString& sql, const QVariantList& werte = {}) {
    QSqlQuery q = c.exec(sql, werte);
    return q.next() ? q.value(0).toString() : QStringLiteral("<keine Zeile>");
}

// The newest PostgreSQL tool of that name, or empty.
QString pgWerkzeug(const QString& name) {
    QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(bins.begin(), bins.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    const QString pfad = bins.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(bins.last(), name);
    return QFileInfo::exists(pfad) ? pfad : QString();
}

// Empty when the tool ran without a fault, else what it said.
QString werkzeug(const ServerSettings& s, const QString& datenbank, const QString& name, const QStringList& argumente) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), s.host());
    env.insert(QStringLiteral("PGPORT"), QString::number(s.port()));
    env.insert(QStringLiteral("PGUSER"), s.user);
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGDATABASE"), datenbank);  // any name, quotes and blanks included
    p.setProcessEnvironment(env);
    p.start(pgWerkzeug(name), argumente);
    if (!p.waitForFinished(120000)) return name + QStringLiteral(" hangs");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return name + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
    return QString();
}

// Every grant in the connection's database to a role of the reading roles'
// name pattern other than `eigene`: "object → role" lines.
QStringList fremdeGrants(Connection& c, const QString& eigene) {
    QSqlQuery q = c.exec(QStringLiteral(
        "select distinct x.o || ' → ' || r.rolname from ("
        "  select c.oid::regclass::text as o, a.grantee from pg_class c, aclexplode(c.relacl) a "
        "  union select t.attrelid::regclass::text || '.' || t.attname, a.grantee from pg_attribute t, aclexplode(t.attacl) a "
        "  union select p.oid::regprocedure::text, a.grantee from pg_proc p, aclexplode(p.proacl) a "
        "  union select n.nspname, a.grantee from pg_namespace n, aclexplode(n.nspacl) a "
        "  union select 'default ' || d.defaclobjtype::text, a.grantee from pg_default_acl d, aclexplode(d.defaclacl) a"
        ") x join pg_roles r on r.oid = x.grantee "
        "where r.rolname like 'aufmass\\_lesen\\_%' and r.rolname <> ? order by 1"),
        {eigene});
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Whether the login reads the table: straight away with what it inherits,
// or after SET ROLE to `alsRolle` (empty: not).
QString liest(const ServerSettings& login, const QString& tabelle, const QString& alsRolle = QString()) {
    Connection c(login);
    c.open();
    try {
        if (!alsRolle.isEmpty()) c.exec(QStringLiteral("SET ROLE ") + quotedIdentifier(alsRolle));
        return wert(c, QStringLiteral("select count(*) from ") + tabelle);
    } catch (const DbError& e) {
        return e.message().contains(QLatin1String("permission denied")) ? QStringLiteral("verweigert") : e.message();
    }
}

}  // namespace

void TestDbCheck::kopieLiestNurSelbst_data() {
    QTest::addColumn<QString>("weg");   // "dump": pg_dump and pg_restore; "vorlage": CREATE DATABASE … TEMPLATE
    QTest::addColumn<QString>("name");  // the copy's name; @ stands for the original's
    QTest::newRow("dump, _R") << "dump" << "@_R";
    QTest::newRow("vorlage, nur Großschreibung anders") << "vorlage" << "@^";
    QTest::newRow("dump, Anführungszeichen und Umlaute") << "dump" << "@_R \"Süd\"; -- Bau";
    QTest::newRow("vorlage, Rollenname gekürzt") << "vorlage" << "@ Kopie Südflügel Bauabschnitt Nord-Ost 2026 über alles";
}

// A copy of a database on the same server (a dump restored, or a database
// made from it as template) brings along its original's grants to the
// original's reading role. The first start with a superuser login takes from
// every other database's reading role what it may in the copy, also on
// columns, sequences, functions and later tables, and also grants another
// role made; an administrator's grants to other roles stay, and the original
// keeps its own.
void TestDbCheck::kopieLiestNurSelbst() {
    QFETCH(QString, weg);
    QFETCH(QString, name);
    QString why;
    bool skip = false;
    const auto original = testdb::freshDatabase(QStringLiteral("postgres"), &why, &skip);
    if (!original && skip) QSKIP(qPrintable(why));
    QVERIFY2(original, qPrintable(why));
    if (weg == QLatin1String("dump") && (pgWerkzeug(QStringLiteral("pg_dump")).isEmpty() || pgWerkzeug(QStringLiteral("pg_restore")).isEmpty()))
        QSKIP("pg_dump or pg_restore missing");

    QString kopieName = name;
    kopieName.replace(QLatin1String("@^"), original->databaseName.toUpper()).replace(QLatin1Char('@'), original->databaseName);
    while (kopieName.toUtf8().size() > 63) kopieName.chop(1);  // the server's limit for names
    ServerSettings kopie = *original;
    kopie.databaseName = kopieName;
    const QString alt = leserolle::name(original->databaseName);
    const QString neu = leserolle::name(kopieName);
    QVERIFY(alt != neu);
    if (name.size() > 40) QVERIFY2(neu.toUtf8().size() <= 63 && !neu.contains(QLatin1String("2026")), qPrintable(neu));

    const QString endung = original->databaseName.mid(2).toLower();
    const QString leser = QStringLiteral("leser ") + endung, pruefer = QStringLiteral("pruefer_") + endung,
                  verteiler = QStringLiteral("verteiler_") + endung;
    Connection admin(*testdb::postgresServer());
    admin.open();
    auto aufraeumen = qScopeGuard([&] {
        try {
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedIdentifier(kopieName)));
            Connection o(*original);
            o.open();
            o.exec(QStringLiteral("DROP OWNED BY %1, %2, %3").arg(quotedIdentifier(leser), quotedIdentifier(pruefer), quotedIdentifier(verteiler)));
            for (const QString& r : {leser, pruefer, verteiler}) admin.exec(QStringLiteral("DROP ROLE IF EXISTS ") + quotedIdentifier(r));
        } catch (const DbError& e) {
            qWarning("%s", qPrintable(e.message()));
        }
    });

    {
        // The original as the program makes it, with grants an administrator
        // made beside the program's: to a role of their own, a grant option
        // passed on, and more for the reading role on a column, a sequence
        // and a function.
        Connection o(*original);
        DatenbankSchema(o).CreateDatenbank();
        o.open();
        o.exec(QStringLiteral("INSERT INTO PROJEKT (kommnr, bezeichn) VALUES ('4711', 'Küche')"));
        o.exec(QStringLiteral("INSERT INTO LOS (kommnr, losnr) VALUES ('4711', '1')"));
        admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Lesen-ß'").arg(quotedIdentifier(leser)));
        admin.exec(QStringLiteral("CREATE ROLE ") + quotedIdentifier(pruefer));
        admin.exec(QStringLiteral("CREATE ROLE ") + quotedIdentifier(verteiler));
        admin.exec(QStringLiteral("GRANT %1 TO %2").arg(quotedIdentifier(alt), quotedIdentifier(leser)));
        o.exec(QStringLiteral("GRANT SELECT ON projekt, erfass TO ") + quotedIdentifier(pruefer));
        o.exec(QStringLiteral("GRANT SELECT ON los TO %1 WITH GRANT OPTION").arg(quotedIdentifier(verteiler)));
        o.exec(QStringLiteral("SET ROLE ") + quotedIdentifier(verteiler));
        o.exec(QStringLiteral("GRANT SELECT ON los TO ") + quotedIdentifier(alt));
        o.exec(QStringLiteral("RESET ROLE"));
        // The original's reading role holds a grant with the grant option
        // and has passed it on.
        o.exec(QStringLiteral("GRANT SELECT ON titel TO %1 WITH GRANT OPTION").arg(quotedIdentifier(alt)));
        o.exec(QStringLiteral("SET ROLE ") + quotedIdentifier(alt));
        o.exec(QStringLiteral("GRANT SELECT ON titel TO ") + quotedIdentifier(pruefer));
        o.exec(QStringLiteral("RESET ROLE"));
        o.exec(QStringLiteral("GRANT UPDATE (bezeichn) ON projekt TO ") + quotedIdentifier(alt));
        o.exec(QStringLiteral("GRANT USAGE ON SEQUENCE erfass_lfdnr_seq TO ") + quotedIdentifier(alt));
        o.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION setseed(double precision) TO ") + quotedIdentifier(alt));
        QVERIFY(!fremdeGrants(o, QStringLiteral("-")).isEmpty());
    }
    ServerSettings alsLeser = *original;
    alsLeser.user = leser;
    alsLeser.password = QStringLiteral("Lesen-ß");
    QCOMPARE(liest(alsLeser, QStringLiteral("projekt")), QStringLiteral("1"));

    if (weg == QLatin1String("dump")) {
        QTemporaryDir ordner;
        const QString datei = ordner.path() + QStringLiteral("/sicherung.dump");
        QCOMPARE(werkzeug(*original, original->databaseName, QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), datei}), QString());
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(quotedIdentifier(kopieName)));
        QCOMPARE(werkzeug(*original, kopieName, QStringLiteral("pg_restore"), {QStringLiteral("-d"), kopieName, QStringLiteral("--exit-on-error"), datei}), QString());
    } else {
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(quotedIdentifier(kopieName), quotedIdentifier(original->databaseName)));
    }

    // The copy as it arrives: the original's reading role reads it.
    ServerSettings kopieAlsLeser = alsLeser;
    kopieAlsLeser.databaseName = kopieName;
    QCOMPARE(liest(kopieAlsLeser, QStringLiteral("projekt"), alt), QStringLiteral("1"));
    QCOMPARE(liest(kopieAlsLeser, QStringLiteral("los"), alt), QStringLiteral("1"));

    // The first start on the copy, as a superuser.
    Connection k(kopie);
    QStringList gesagt;
    DBCheck(k, kopieName, [&](const QString& sql) { gesagt << sql; });
    QVERIFY2(!gesagt.isEmpty(), "nothing done");
    QCOMPARE(fremdeGrants(k, neu), QStringList());
    k.exec(QStringLiteral("CREATE TABLE spaeter (a integer)"));
    QCOMPARE(fremdeGrants(k, neu), QStringList());
    for (const QString& t : {QStringLiteral("projekt"), QStringLiteral("los"), QStringLiteral("spaeter")}) {
        QCOMPARE(liest(kopieAlsLeser, t), QStringLiteral("verweigert"));
        QCOMPARE(liest(kopieAlsLeser, t, alt), QStringLiteral("verweigert"));
    }
    // The copy's own role reads, every table and the later one too.
    QCOMPARE(leserolle::mangel(k), QString());
    QCOMPARE(wert(k, QStringLiteral("select has_table_privilege(?, 'public.spaeter', 'SELECT') and "
                                    "has_table_privilege(?, 'public.projekt', 'SELECT')"),
                  {neu, neu}),
             QStringLiteral("true"));
    // The administrator's grants stay; what the other reading role passed on
    // went with its grant.
    QCOMPARE(wert(k, QStringLiteral("select has_table_privilege(?, 'public.projekt', 'SELECT') and "
                                    "has_table_privilege(?, 'public.erfass', 'SELECT') and "
                                    "has_table_privilege(?, 'public.los', 'SELECT WITH GRANT OPTION') and "
                                    "not has_table_privilege(?, 'public.titel', 'SELECT')"),
                  {pruefer, pruefer, verteiler, pruefer}),
             QStringLiteral("true"));
    // A second start only reads.
    QStringList zweiter;
    DBCheck(k, kopieName, [&](const QString& sql) { zweiter << sql; });
    QCOMPARE(zweiter, QStringList());
    k.close();

    // The original keeps its grants.
    QCOMPARE(liest(alsLeser, QStringLiteral("projekt"), alt), QStringLiteral("1"));
    QCOMPARE(liest(alsLeser, QStringLiteral("los"), alt), QStringLiteral("1"));
}

// A local database that keeps the older form of date-times for now (a start
// that could not write it) is read as every other: a table's fields, a
// statement's fields (reports, data view and CSV take their values from
// them) and their texts give the same wall clocks as the one form.
void TestDbCheck::alteFormGelesen() {
    const QString engine = QStringLiteral("sqlite");
    QString warum;
    bool skip = false;
    const auto settings = testdb::freshDatabase(engine, &warum, &skip);
    QVERIFY2(settings, qPrintable(warum));
    registrieren(*settings);
    Connection c(*settings);
    altschema::anlegen(c, schema::tables());
    const QList<std::pair<QString, QDateTime>> zeilen{
        {QStringLiteral("2024-03-31T02:30:00.000"), wallClock(QDate(2024, 3, 31), QTime(2, 30))},
        {QStringLiteral("2024-03-31T12:00:00.250"), wallClock(QDate(2024, 3, 31), QTime(12, 0, 0, 250))},
        {QStringLiteral("2024-02-29T00:00:00.000"), wallClock(QDate(2024, 2, 29))},
        {QStringLiteral("2024-02-29 23:59:59"), wallClock(QDate(2024, 2, 29), QTime(23, 59, 59))},
    };
    for (const auto& [text, wert] : zeilen)
        c.exec(QStringLiteral("INSERT INTO blatt (kommnr, blattnr, datum, bearbeitet) VALUES ('K1', '1', ?, ?)"), {text, text});

    TableDataSet tabelle;
    tabelle.setConnection(&c);
    tabelle.setTableDef(schema::effektiv(QStringLiteral("BLATT")));
    tabelle.open();
    QueryDataSet abfrage;
    abfrage.setConnection(&c);
    abfrage.setSql(QStringLiteral("SELECT datum, bearbeitet FROM blatt ORDER BY lfdnr"));
    abfrage.open();
    for (DataSet* ds : std::initializer_list<DataSet*>{&tabelle, &abfrage}) {
        QCOMPARE(ds->recordCount(), int(zeilen.size()));
        int i = 0;
        for (ds->first(); !ds->eof(); ds->next(), ++i) {
            for (const char* name : {"datum", "bearbeitet"}) {
                Field& f = ds->fieldByName(QLatin1String(name));
                QCOMPARE(f.dataType(), FieldType::DateTime);
                QCOMPARE(f.asDateTime(), zeilen.at(i).second);
                QCOMPARE(f.asDateTime().time().msec(), zeilen.at(i).second.time().msec());
            }
        }
    }
    // Nothing of it was written back.
    QSqlQuery q = c.exec(QStringLiteral("SELECT datum FROM blatt ORDER BY lfdnr"));
    for (const auto& [text, wert] : zeilen) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
    }
}

void TestDbCheck::fehlendeRechte_data() {
    QTest::addColumn<QString>("fall");
    QTest::newRow("ohne BLATT") << "ohne BLATT";
    QTest::newRow("ohne Tabellenrechte") << "ohne Tabellenrechte";
    QTest::newRow("ohne Schema") << "ohne Schema";
    QTest::newRow("leere Datenbank, ohne CREATE") << "leer";
}

// A login with fewer rights than the program uses, on a database an
// administrator set up (or left empty): it reads the catalogue whole, as the
// administrator does, and the start names every right it lacks in one German
// message with the GRANT lines, before it changes or creates anything. After
// exactly those lines the same login starts: it finds nothing to migrate.
void TestDbCheck::fehlendeRechte() {
    QFETCH(QString, fall);
    TESTDB_FRESH_POSTGRES(db);
    Connection admin(db);
    admin.open();
    const bool leer = fall == QLatin1String("leer");
    if (!leer) {
        DatenbankSchema(admin).CreateDatenbank();
        DBCheck(admin, db.databaseName);
    }
    const QString passwort = QStringLiteral("Süd-Bau 1");
    const QString login = testdb::freshLogin(QStringLiteral("bauleiter_süd_"), passwort);
    const QString rolle = testdb::quotedName(login);
    if (fall == QLatin1String("ohne BLATT")) {
        for (const TableDef& t : schema::tables())
            if (t.name != QLatin1String("BLATT"))
                admin.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(t.name, rolle));
    } else if (fall == QLatin1String("ohne Schema")) {
        admin.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ") + rolle);
        admin.exec(QStringLiteral("REVOKE USAGE ON SCHEMA public FROM PUBLIC"));
    }
    if (!leer) admin.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO ") + rolle);
    admin.exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    ServerSettings als = db;
    als.user = login;
    als.password = passwort;
    Connection c(als);
    c.open();

    // The catalogue as the administrator reads it, whatever the login may use.
    QCOMPARE(tableNames(c), tableNames(admin));
    for (const TableDef& t : schema::tables()) {
        QVERIFY(leer || tableExists(c, t.name));
        QCOMPARE(spalten(c, t.name), spalten(admin, t.name));
        QCOMPARE(indexe(c, t.name), indexe(admin, t.name));
    }

    QStringList was, sql;
    // The tables that lack the same rights in one line and one GRANT.
    auto tabellen = [&](const QStringList& namen) {
        QStringList sqlNamen;
        // A key word of the server's (POSITION) in quotes.
        for (const QString& n : namen)
            sqlNamen << QStringLiteral("public.") + (n == QLatin1String("POSITION") ? QStringLiteral("\"position\"") : n.toLower());
        was << QStringLiteral("– %1 %2: Lesen, Einfügen, Ändern, Löschen (SELECT, INSERT, UPDATE, DELETE)")
                   .arg(namen.size() == 1 ? QStringLiteral("Tabelle") : QStringLiteral("Tabellen"), namen.join(QStringLiteral(", ")));
        sql << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1 TO %2;").arg(sqlNamen.join(QStringLiteral(", ")), rolle);
    };
    if (fall == QLatin1String("ohne BLATT")) {
        tabellen({QStringLiteral("BLATT")});
    } else if (fall == QLatin1String("ohne Tabellenrechte")) {
        QStringList namen;
        for (const TableDef& t : schema::tables()) namen << t.name.toUpper();
        tabellen(namen);
    } else if (fall == QLatin1String("ohne Schema")) {
        was << QStringLiteral("– Schema public: Benutzen (USAGE)");
        sql << QStringLiteral("GRANT USAGE ON SCHEMA public TO %1;").arg(rolle);
    } else {
        QStringList namen;
        for (const TableDef& t : schema::tables()) namen << t.name.toUpper();
        was << QStringLiteral("– Schema public: Tabellen anlegen (CREATE), für die Tabellen %1, die es dort noch nicht gibt")
                   .arg(namen.join(QStringLiteral(", ")));
        sql << QStringLiteral("GRANT CREATE ON SCHEMA public TO %1;").arg(rolle);
    }
    const QString erwartet =
        QStringLiteral("Dem Benutzer „%1“ fehlen in der Datenbank „%2“ auf dem Server „%3“ diese Rechte für dieses "
                       "Programm:\n%4\nEin Administrator muss sie in dieser Datenbank gewähren:\n%5\n\nSobald die Rechte "
                       "gewährt sind, das Programm neu starten.")
            .arg(login, db.databaseName, db.serverName, was.join(QLatin1Char('\n')), sql.join(QLatin1Char('\n')));

    // Nothing is executed: no ALTER on a table the login may not see whole.
    QStringList gesagt;
    QString gemeldet;
    try {
        if (leer) DatenbankSchema(c).CreateDatenbank();
        else DBCheck(c, db.databaseName, [&](const QString& s) { gesagt << s; });
    } catch (const DbError& e) {
        gemeldet = e.message();
    }
    QCOMPARE(gemeldet.split(QLatin1Char('\n')), erwartet.split(QLatin1Char('\n')));
    QCOMPARE(gesagt, QStringList());
    if (leer) QCOMPARE(tableNames(admin), QStringList());
    else vergleicheLayout(admin, altschema::migriertesLayout());

    // The administrator runs what the message names; the same login starts.
    for (const QString& zeile : std::as_const(sql)) admin.exec(zeile);
    c.close();
    if (leer) DatenbankSchema(c).CreateDatenbank();
    DBCheck(c, db.databaseName, [&](const QString& s) { gesagt << s; });
    QCOMPARE(gesagt.filter(QStringLiteral("ALTER TABLE")).isEmpty(), !leer);
    vergleicheLayout(admin, altschema::migriertesLayout());
    QCOMPARE(STPFehlend(c), QStringList());
}

// The same rows as the migration's: the oldest layout and the created one.
void TestDbCheck::nurLesend_data() { migration_data(); }

// A database this program may not write (a file read-only for its user, a
// server database set to read only) is checked without a single statement:
// one in the current layout answers the notice that the program only reads,
// told first; one that needs repairs ends the check with the German reason
// before the first repair, and stays as it was.
void TestDbCheck::nurLesend() {
    QFETCH(bool, aeltestes);
    TESTDB_FRESH(settings);
    registrieren(settings);
    {
        Connection c(settings);
        layoutMitZeilen(c, aeltestes);
        if (!aeltestes) DBCheck(c, settings.databaseName);  // up to date, its procedures and all
    }
    const bool pg = settings.engine() == Engine::PostgreSQL;
    const QString datei = QFileInfo(settings.sqliteFile()).absoluteFilePath();
    std::optional<NurLesend> schutz(settings);
    QVERIFY(schutz->ok());
    const QByteArray vorher = pruefsumme(datei);
    {
        FremderBenutzer nobody;
        Connection c(settings);
        c.open();
        const data::WriteAccess w = c.writeAccess();
        QVERIFY(!w.mayWrite());
        QStringList statements;
        const auto protokoll = [&](const QString& sql) { statements << sql; };
        if (aeltestes) {
            try {
                DBCheck(c, settings.databaseName, protokoll);
                QFAIL("checked");
            } catch (const data::WriteRefused& e) {
                const QString db = pg ? QStringLiteral("„%1“ auf dem Server „%2“").arg(settings.databaseName, settings.serverName)
                                      : QStringLiteral("„%1“").arg(datei);
                QCOMPARE(e.message(), QStringLiteral("Die Datenbank %1 muss für diese Version des Programms ergänzt werden, "
                                                     "kann aber nicht beschrieben werden; so kann das Programm nicht mit "
                                                     "ihr arbeiten. ")
                                              .arg(db) +
                                          w.explanation());
            }
        } else {
            QCOMPARE(DBCheck(c, settings.databaseName, protokoll),
                     QStringList{w.explanationThen(QStringLiteral(
                         "Bis dahin arbeitet das Programm nur lesend: Projekte lassen sich suchen, aber nicht öffnen, denn "
                         "das Öffnen sperrt ein Projekt für die anderen Arbeitsplätze; gespeichert wird nichts."))});
        }
        QCOMPARE(statements, QStringList());
    }
    schutz.reset();
    if (!pg) QCOMPARE(pruefsumme(datei), vorher);
    Connection c(settings);
    c.open();
    vergleicheLayout(c, aeltestes ? altschema::aeltestesLayout() : altschema::migriertesLayout());
}

QTEST_MAIN(TestDbCheck)
#include "tst_dbcheck.moc"
