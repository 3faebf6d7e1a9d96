/*
 * Sets up the database pairs the replication tests run on, fills the network side with a small
 * project, writes site-capture rows on a notebook and checks the outcome of a copy. erzeugen
 * builds a Paar from two calls to datenbank, each giving a fresh database with every table; the
 * Paar keeps both settings and one open connection per side. The row writers return running
 * numbers through neu, which reads the table's highest lfdnr right after each insert, so they
 * expect no other writer between those two statements. abweichung compares capture rows by the
 * content inhalte builds from them, never by their lfdnr.
 */
#include "replfixture.h"

#include "core/schema.h"
#include "platform/data/ddl.h"
#include "platform/dbadmin/dbadmin.h"
#include "testdb.h"

#include <QSqlQuery>

namespace replfixture {

// Three rows only: a SQLite network with a PostgreSQL notebook is not among them.
void addEnginePairs() {
    QTest::addColumn<QString>("netz");
    QTest::addColumn<QString>("notebook");
    QTest::newRow("sqlite/sqlite") << "sqlite" << "sqlite";
    QTest::newRow("postgres/sqlite") << "postgres" << "sqlite";
    QTest::newRow("postgres/postgres") << "postgres" << "postgres";
}

// Returns the empty optional from testdb::freshDatabase unchanged, with *why and *skip as it left
// them. A SQLite database is first registered through a dbadmin session; all tables are then
// created over a local connection that closes when this function returns.
std::optional<data::ServerSettings> datenbank(const QString& engine, QString* why, bool* skip) {
    auto s = testdb::freshDatabase(engine, why, skip);
    if (!s) return s;
    if (s->engine() == data::Engine::SQLite) {
        dbadmin::Session sitzung;
        sitzung.connect(*s);
        sitzung.registerDatabase(s->databaseName, s->dataDir);
    }
    data::Connection c(*s);
    DatenbankSchema(c).CreateDatenbank();
    return s;
}

// The notebook database is only made once the network one exists; either failure returns nullptr
// with the reason datenbank left. Both settings are kept in the Paar so a test can open a new
// connection later, as after a session the server ended.
std::unique_ptr<Paar> erzeugen(const QString& netz, const QString& notebook, QString* why, bool* skip) {
    auto p = std::make_unique<Paar>();
    auto n = datenbank(netz, why, skip);
    if (!n) return nullptr;
    auto b = datenbank(notebook, why, skip);
    if (!b) return nullptr;
    p->netzEinstellungen = *n;
    p->pcEinstellungen = *b;
    p->netz = std::make_unique<data::Connection>(*n);
    p->pc = std::make_unique<data::Connection>(*b);
    p->netz->open();
    p->pc->open();
    return p;
}

// The first column of the first row as an int, or -1 when the query gives no row; a count is never
// negative, so a missing row fails any comparison with a count.
int anzahl(data::Connection& c, const QString& sql, const QVariantList& werte) {
    QSqlQuery q = c.exec(sql, werte);
    return q.next() ? q.value(0).toInt() : -1;
}

namespace {
// Taken as the new row's number: the largest lfdnr after the insert, which holds as long as the
// inserted row got the highest number of its table.
int neu(data::Connection& c, const QString& tabelle, const QString& sql, const QVariantList& werte) {
    c.exec(sql, werte);
    return anzahl(c, QStringLiteral("select max(lfdnr) from ") + tabelle);
}
}  // namespace

QList<int> netzProjekt(data::Connection& c, const QString& k, int lock) {
    // gaeb_oz and pos_oz take fixed values; lock comes from the caller, so a test can copy a
    // locked project.
    c.exec(QStringLiteral("insert into projekt (kommnr, bezeichn, baustelle, lock, pos_oz, gaeb_oz) values (?, ?, ?, ?, ?, ?)"),
           {k, QStringLiteral("Kunde ") + k, QStringLiteral("Baustelle ") + k, lock, false,
            QStringLiteral("1122333")});
    neu(c, "los", QStringLiteral("insert into los (kommnr, losnr, losbez1) values (?, ?, ?)"), {k, "1", "Rohbau"});
    neu(c, "titel", QStringLiteral("insert into titel (kommnr, losnr, titelnr, titelbez1) values (?, ?, ?, ?)"),
        {k, "1", "01", "Mauerwerk"});
    QList<int> pos;
    for (const char* nr : {"0010", "0020", "0030"})
        pos << neu(c, "position",
                   QStringLiteral("insert into position (kommnr, losnr, titelnr, posnr, posbez1, einheit, preis, "
                                  "bearbeitet) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {k, "1", "01", nr, QStringLiteral("Position %1").arg(QLatin1String(nr)), QStringLiteral("m²"), 12.25,
                    QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12))});
    neu(c, "blatt", QStringLiteral("insert into blatt (kommnr, blattnr, teilrechnr, datum) values (?, ?, ?, ?)"),
        {k, "1", 1, QDateTime(QDate(2026, 5, 6), QTime(0, 0))});
    neu(c, "blatt", QStringLiteral("insert into blatt (kommnr, blattnr, teilrechnr) values (?, ?, ?)"), {k, "2", 0});
    neu(c, "raum", QStringLiteral("insert into raum (kommnr, raumnr, bezeichnung1) values (?, ?, ?)"), {k, "R1", "Küche"});
    // Fitters belong to no project: only a call on an empty monteur table adds Maier and Huber, so
    // two projects on one database still leave two fitters.
    if (anzahl(c, QStringLiteral("select count(*) from monteur")) == 0) {
        neu(c, "monteur", QStringLiteral("insert into monteur (name) values (?)"), {"Maier"});
        neu(c, "monteur", QStringLiteral("insert into monteur (name) values (?)"), {"Huber"});
    }
    return pos;
}

// uebergeben is a QVariant so a test can pass NULL as well as true or false; wert02 is always
// NULL, and blattnr, datum, posbez1 and raum01 are fixed.
int erfassZeile(data::Connection& c, const QString& kommnr, int lfdposnr, const QString& posnr, const QVariant& uebergeben,
                double wert) {
    return neu(c, "erfass",
               QStringLiteral("insert into erfass (kommnr, blattnr, datum, lfdposnr, posnr, posbez1, raum01, wert01, "
                              "wert02, uebergeben) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {kommnr, "B1", QDateTime(QDate(2026, 7, 8), QTime(0, 0)), lfdposnr, posnr, "Wand", "R1", wert,
                QVariant(), uebergeben});
}

namespace {
// The text repeated and cut to exactly n characters.
QString breit(const QString& text, int n) {
    // Copies of the text are joined with a space until n is reached, then the end is cut:
    // breit("Rä-01", 15) grows to "Rä-01 Rä-01 Rä-01" (17 characters) and returns "Rä-01 Rä-01
    // Rä-".
    QString s = text;
    while (s.size() < n) s += QLatin1Char(' ') + text;
    return s.left(n);
}

QStringList inhalte(data::Connection& c, const QString& kommnr) {
    // lfdnr is not selected, so two rows of equal content give equal strings.
    QSqlQuery q = c.exec(QStringLiteral("select posnr, blattnr, blattbez1, posbez1, raumbez01, monteur, matbez, wert01 "
                                        "from erfass where kommnr = ?"),
                         {kommnr});
    QStringList out;
    while (q.next()) {
        QStringList teile;
        for (int i = 0; i < 7; ++i) teile << q.value(i).toString();
        // 17 significant digits keep apart two doubles that differ only in their last bits; 12.5
        // still prints as "12.5".
        teile << QString::number(q.value(7).toDouble(), 'g', 17);
        out << teile.join(QLatin1Char('|'));
    }
    return out;
}
}  // namespace

// All dates are fixed and uebergeben is false, so two calls with the same arguments give rows
// equal in every column inhalte reads; wert10 always holds -999999.999.
int volleZeile(data::Connection& c, const QString& kommnr, int lfdposnr, const QString& posnr, double wert) {
    return neu(c, "erfass",
               QStringLiteral("insert into erfass (kommnr, blattnr, blattbez1, blattbez2, datum, bearbeitet, bemerkung, "
                              "monteur, lfdposnr, posnr, posbez1, posbez2, einheit, matbez, raum01, raumbez01, wert01, "
                              "wert10, uebergeben) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {kommnr, breit(QStringLiteral("Blatt-Ä"), 15), breit(QStringLiteral("Erdgeschoß Südflügel"), 50),
                breit(QStringLiteral("Küche, Bäder und Flure"), 50), QDateTime(QDate(2026, 7, 8), QTime(0, 0)),
                QDateTime(QDate(2026, 7, 8), QTime(0, 0)), QStringLiteral("Gemessen nach Rücksprache mit Herrn Müller"),
                breit(QStringLiteral("Jürgen Größmann"), 30), lfdposnr, posnr,
                breit(QStringLiteral("Wandfläche spachteln, schleifen"), 40),
                breit(QStringLiteral("Oberflächengüte Q3 über Türstürzen"), 40), QStringLiteral("m²"),
                breit(QStringLiteral("Dispersionsfarbe weiß, scheuerbeständig"), 50), breit(QStringLiteral("Rä-01"), 15),
                breit(QStringLiteral("Wohnküche mit Eßplatz über Garage"), 50), wert, -999999.999, false});
}

// Every notebook adds its rows to one list, so the rows of several notebooks are compared together
// against the network's.
QString abweichung(data::Connection& netz, const QList<data::Connection*>& notebooks, const QString& kommnr) {
    QStringList imNetz = inhalte(netz, kommnr), erfasst;
    QStringList fehler;
    for (int i = 0; i < notebooks.size(); ++i) {
        data::Connection& pc = *notebooks.at(i);
        erfasst << inhalte(pc, kommnr);
        // A row counts as open when uebergeben is NULL or false.
        const int offen =
            anzahl(pc, QStringLiteral("select count(*) from erfass where kommnr = ? and (uebergeben is null or uebergeben = ?)"),
                   {kommnr, false});
        if (offen != 0) fehler << QStringLiteral("Notebook %1: %2 Zeilen nicht gekennzeichnet").arg(i + 1).arg(offen);
        // A notebook may have no erfassversand table at all; only when the table exists and holds
        // rows is a send reported open.
        if (data::tableExists(pc, QStringLiteral("erfassversand")) &&
            anzahl(pc, QStringLiteral("select count(*) from erfassversand")) != 0)
            fehler << QStringLiteral("Notebook %1: Sendung offen").arg(i + 1);
    }
    // Sorting both lists makes the comparison one of multisets: the same lines the same number of
    // times, in any order.
    imNetz.sort();
    erfasst.sort();
    if (imNetz != erfasst) {
        fehler << QStringLiteral("%1 Zeilen im Netz, %2 auf den Notebooks").arg(imNetz.size()).arg(erfasst.size());
        // Only lines present on the notebooks are checked, and only the first that differs is
        // named; a line found only on the network shows in the size line alone.
        for (const QString& z : std::as_const(erfasst))
            if (imNetz.count(z) != erfasst.count(z)) {
                fehler << QStringLiteral("%1× im Netz, %2× erfasst: %3").arg(imNetz.count(z)).arg(erfasst.count(z)).arg(z);
                break;
            }
    }
    return fehler.join(QLatin1Char('\n'));
}

}  // namespace replfixture
