/*
 * Builds and inspects the data the line editor tests run on. aufbauen writes project "4711" with
 * two sheets, two rooms, two positions and three measurement positions through the dmfixture
 * helpers, then opens the data module and links the detail tables to that project. zeile writes
 * one calculation line under "4711" with a total worked out here. zeilen reads a position's lines
 * from the database, and gezeigt reads them from TabBerechnung, both as "lfdznr:text", so the two
 * can be compared. fehlerBeiText installs a trigger that makes the engine reject chosen writes.
 */
#include "zeilenfixture.h"

#include "core/datenmodul.h"

#include <QSqlQuery>

namespace zeilenfixture {

using namespace dmfixture;

Projekt aufbauen(const data::ServerSettings& s) {
    Projekt p;
    p.dm = erzeugen(s);
    TDatenModul& dm = *p.dm;
    const QString k = QStringLiteral("4711");
    projekt(dm, k);
    p.blatt1 = blatt(dm, k, QStringLiteral("1"), 0);
    p.blatt2 = blatt(dm, k, QStringLiteral("2"), 1);
    p.raumEG = raum(dm, k, QStringLiteral("EG"));
    p.raumOG = raum(dm, k, QStringLiteral("OG"));
    const int b1 = position(dm, k, QStringLiteral("0010"));
    const int b2 = position(dm, k, QStringLiteral("0020"));
    p.posA = aufpos(dm, k, b1, p.blatt1, p.raumEG, QStringLiteral("m"));
    p.posB = aufpos(dm, k, b2, p.blatt1, p.raumOG, QStringLiteral("m"));
    p.posC = aufpos(dm, k, b1, p.blatt2, p.raumEG, QStringLiteral("cbm"));
    // The rows are written before the tables are opened, so the tables load them. The project row
    // is located before the Rel_ calls so that "4711" is the current row when the details are
    // linked to it.
    oeffnen(dm);
    dm.TabProjekt->locate(QStringLiteral("kommnr"), {k});
    dm.Rel_TabPosition_TabProjekt();
    dm.Rel_TabBlatt_TabProjekt();
    dm.Rel_TabRaum_TabProjekt();
    dm.Rel_TabRavezuzPos_TabProjekt();
    return p;
}

int zeile(TDatenModul& dm, int aufpos, int lfdznr, const QVariant& anzahl, const QVariant& laenge, const QString& text,
          const QString& formel) {
    dmfixture::Zeile z;
    z.lfdznr = lfdznr;
    z.anzahl = anzahl;
    z.laenge = laenge;
    z.text = text;
    z.zeile = formel;
    z.vorzeichen = QStringLiteral("+");
    // A null count gives a total of 0, and a null length counts as 1. For example, count 2 with
    // length 3 gives 6, and count 3 with no length gives 3.
    z.gesamt = anzahl.isNull() ? 0.0 : anzahl.toDouble() * (laenge.isNull() ? 1.0 : laenge.toDouble());
    return dmfixture::zeile(dm, QStringLiteral("4711"), aufpos, z);
}

QStringList zeilen(TDatenModul& dm, int aufpos) {
    QStringList out;
    // Lines sharing a line number come out in running-number order, so the list is fully ordered.
    QSqlQuery q = dm.Verbindung().exec(
        QStringLiteral("select lfdznr, text from berech where aufmassposnr = ? order by lfdznr, lfdnr"), {aufpos});
    while (q.next()) out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    return out;
}

QStringList gezeigt(TDatenModul& dm) {
    QStringList out;
    data::DataSet* t = dm.TabBerechnung;
    const int nr = t->fieldByName(QStringLiteral("lfdznr")).index();
    const int tx = t->fieldByName(QStringLiteral("text")).index();
    for (int r = 0; r < t->recordCount(); ++r)
        out << QStringLiteral("%1:%2").arg(t->valueAt(r, nr).toInt()).arg(t->valueAt(r, tx).toString());
    return out;
}

double aufmengeInDb(TDatenModul& dm, int aufpos) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select aufmenge from aufpos where lfdnr = ?"), {aufpos});
    // If no measurement position has this lfdnr, next() fails and the invalid value reads as 0.0.
    q.next();
    return q.value(0).toDouble();
}

void fehlerBeiText(TDatenModul& dm, const QString& art, const QString& text) {
    data::Connection& c = dm.Verbindung();
    // A delete trigger can only test the old row, and insert and update triggers test the new one.
    // So an update is refused by the text it would write.
    const QString zeilenWert = art == QLatin1String("delete") ? QStringLiteral("old") : QStringLiteral("new");
    const QString name = QStringLiteral("berech_sperre_") + art;
    // Test-owned literals only; the text is quoted as an SQL string.
    const QString wert = QStringLiteral("'") + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
                         QStringLiteral("'");
    // SQLite takes the condition and raise(abort) inline. PostgreSQL needs a trigger function,
    // named like the trigger, that raises on a match and otherwise returns the row so the write
    // goes ahead.
    if (c.engine() == data::Engine::SQLite) {
        c.exec(QStringLiteral("create trigger %1 before %2 on berech when %3.text = %4 "
                              "begin select raise(abort, 'gesperrt'); end")
                   .arg(name, art, zeilenWert, wert));
    } else {
        c.exec(QStringLiteral("create function %1() returns trigger language plpgsql as $$ "
                              "begin if %2.text = %3 then raise exception 'gesperrt'; end if; "
                              "return %2; end $$")
                   .arg(name, zeilenWert, wert));
        c.exec(QStringLiteral("create trigger %1 before %2 on berech for each row execute function %1()").arg(name, art));
    }
}

}  // namespace zeilenfixture
