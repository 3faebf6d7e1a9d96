#include "core/mengensumme.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include "platform/data/wallclock.h"

namespace mengen {

void ZeileSperren(data::Connection& c, const QString& table, const QString& column, const QVariant& value) {
    // Table and column are the program's own names, never input.
    if (c.engine() == data::Engine::PostgreSQL) {
        c.execCached(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? FOR UPDATE").arg(table, column), {value}).finish();
    } else {
        // The local engine locks the database for the first write of a
        // transaction; a write that changes nothing takes that lock now.
        c.execCached(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = ?").arg(table, column), {value}).finish();
    }
}

QList<QPair<int, double>> AufmengenSchreiben(data::Connection& c, const QList<int>& positionen) {
    // Locks in one order: two workstations moving lines between the same
    // positions never wait for each other in a circle.
    QList<int> reihenfolge = positionen;
    std::sort(reihenfolge.begin(), reihenfolge.end());
    reihenfolge.erase(std::unique(reihenfolge.begin(), reihenfolge.end()), reihenfolge.end());
    for (int p : reihenfolge) ZeileSperren(c, QStringLiteral("aufpos"), QStringLiteral("lfdnr"), p);
    // Read after the lock: the lines other workstations committed meanwhile count.
    QList<QPair<int, double>> out;
    for (int p : positionen) {
        QSqlQuery& summe = c.execCached(QStringLiteral("select sum(gesamt) from berech where aufmassposnr = ?"), {p});
        const double menge = summe.next() ? summe.value(0).toDouble() : 0.0;
        summe.finish();
        c.execCached(QStringLiteral("update aufpos set aufmenge = ? where lfdnr = ?"), {menge, p}).finish();
        out << qMakePair(p, menge);
    }
    return out;
}

QString SummenSql() {
    // The sums per bill position and partial invoice of the project's sheets.
    return QStringLiteral(
        "SELECT a.lfdposnr AS lfdposnr, "
        "CASE WHEN coalesce(b.teilrechnr, 0) = 0 THEN 'ANG' ELSE 'TR' END AS kennzeichen, "
        "coalesce(b.teilrechnr, 0) AS mengenr, coalesce(sum(a.aufmenge), 0) AS menge "
        "FROM aufpos a, blatt b "
        "WHERE a.kommnr = ? AND a.lfdblattnr = b.lfdnr AND coalesce(b.teilrechnr, 0) >= 0 "
        "GROUP BY a.lfdposnr, coalesce(b.teilrechnr, 0)");
}

void Zusammenfassen(data::Connection& c, const QString& kommnr, const QDate& heute) {
    const QString summen = SummenSql();
    const QVariant bearbeitet = data::wallClock(heute);

    // PostgreSQL types a value in a select list as text unless told.
    const QString tagWert =
        c.engine() == data::Engine::PostgreSQL ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?");

    data::Transaction tx(c);
    // Summaries of one project run one after the other: each sees the rows
    // the one before added.
    ZeileSperren(c, QStringLiteral("projekt"), QStringLiteral("kommnr"), kommnr);
    c.exec(QStringLiteral("UPDATE posmenge SET menge = s.menge, bearbeitet = ? FROM (%1) s "
                          "WHERE posmenge.kommnr = ? AND posmenge.lfdposnr = s.lfdposnr "
                          "AND posmenge.kennzeichen = s.kennzeichen AND posmenge.mengenr = s.mengenr")
               .arg(summen),
           {bearbeitet, kommnr, kommnr});
    c.exec(QStringLiteral("INSERT INTO posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge, bearbeitet) "
                          "SELECT ?, s.lfdposnr, s.kennzeichen, s.mengenr, s.menge, %2 FROM (%1) s "
                          "WHERE NOT EXISTS (SELECT 1 FROM posmenge m WHERE m.kommnr = ? "
                          "AND m.lfdposnr = s.lfdposnr AND m.kennzeichen = s.kennzeichen AND m.mengenr = s.mengenr) "
                          "ORDER BY s.lfdposnr, s.kennzeichen, s.mengenr")
               .arg(summen, tagWert),
           {kommnr, bearbeitet, kommnr, kommnr});
    tx.commit();
}

}  // namespace mengen
