/*
 * Carries out the project-wide rules of TProjektRegeln on the data module's connection:
 * projektLoeschen removes the dependent rows by statement and the project row through TabProjekt,
 * and positionenNummerieren rewrites posnr_oz in position and aufpos. Both first take the affected
 * data sets out of edit, run every write in one data::Transaction, and re-read those data sets
 * after success and after an exception alike. nummerVorhanden and nummerGespeichert compare
 * numbers with trailing blanks trimmed on both sides.
 */
#include "core/projektregeln.h"

#include "core/datenmodul.h"
#include "core/tools.h"
#include "platform/data/connection.h"
#include "platform/data/tabledataset.h"

#include <QSqlQuery>

void TProjektRegeln::projektLoeschen(const QString& kommnr) {
    data::Connection& c = dm.Verbindung();
    // Each active data set leaves edit mode before the transaction starts, so no pending edit
    // belongs to rows about to be deleted.
    for (data::TableDataSet* ds : {dm.TabBerechnung, dm.TabPosMenge, dm.TabRavezuzPos, dm.TabPosition, dm.TabLos,
                                   dm.TabTitel, dm.TabBlatt, dm.TabRaum})
        if (ds->isActive()) ds->checkBrowseMode();
    try {
        data::Transaction tx(c);
        // An empty number skips the child deletes; only the current TabProjekt row goes.
        if (!kommnr.isEmpty()) {
            const QVariantList k{kommnr};
            c.exec(QStringLiteral("delete from los where kommnr = ?"), k);
            c.exec(QStringLiteral("delete from titel where kommnr = ?"), k);
            // posmenge and berech are found through their parent rows in position and aufpos, so
            // they must be deleted before those parents; afterwards the subqueries would match
            // nothing and leave orphans.
            c.exec(QStringLiteral("delete from posmenge where lfdposnr in (select lfdnr from position where kommnr = ?)"), k);
            c.exec(QStringLiteral("delete from berech where aufmassposnr in (select lfdnr from aufpos where kommnr = ?)"), k);
            c.exec(QStringLiteral("delete from aufpos where kommnr = ?"), k);
            c.exec(QStringLiteral("delete from position where kommnr = ?"), k);
            c.exec(QStringLiteral("delete from blatt where kommnr = ?"), k);
            c.exec(QStringLiteral("delete from raum where kommnr = ?"), k);
        }
        // Deleted inside the same transaction, so a failure here also undoes the child deletes.
        dm.TabProjekt->deleteRecord();
        tx.commit();
    } catch (...) {
        tabellenNachladen();
        dm.TabProjekt->refresh();
        throw;
    }
    tabellenNachladen();
}

bool TProjektRegeln::nummerVorhanden(const QString& kommnr, const QVariant& ausser) {
    // Both sides are trimmed: a stored "4711  " and a typed "4711" count as one number.
    QString sql = QStringLiteral("select count(*) from projekt where rtrim(kommnr) = rtrim(?)");
    QVariantList werte{kommnr};
    if (!ausser.isNull()) {
        // The exception is compared untrimmed, so `ausser` must be the number exactly as stored
        // (see nummerGespeichert).
        sql += QStringLiteral(" and kommnr <> ?");
        werte << ausser;
    }
    QSqlQuery q = dm.Verbindung().exec(sql, werte);
    return q.next() && q.value(0).toInt() > 0;
}

QString TProjektRegeln::nummerGespeichert(const QString& kommnr) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select kommnr from projekt where rtrim(kommnr) = rtrim(?)"),
                                       {kommnr});
    return q.next() ? q.value(0).toString() : QString();
}

void TProjektRegeln::tabellenNachladen() {
    for (data::TableDataSet* ds : {dm.TabLos, dm.TabTitel, dm.TabPosition, dm.TabPosMenge, dm.TabRavezuzPos,
                                   dm.TabBerechnung, dm.TabBlatt, dm.TabRaum})
        if (ds->isActive()) ds->refresh();
}

void TProjektRegeln::positionenNummerieren(const QString& kommnr, const QString& maske) {
    data::Connection& c = dm.Verbindung();
    dm.TabPosition->checkBrowseMode();
    dm.TabRavezuzPos->checkBrowseMode();
    // The declared size of posnr_oz in each data set, used below to cut the formatted OZ.
    auto groesse = [](data::TableDataSet* t) { return t->fieldByName(QStringLiteral("posnr_oz")).size(); };
    const int posGroesse = groesse(dm.TabPosition);
    const int aufGroesse = groesse(dm.TabRavezuzPos);
    const auto nachladen = [this] {
        if (dm.TabPosition->isActive()) dm.TabPosition->refresh();
        if (dm.TabRavezuzPos->isActive()) dm.TabRavezuzPos->refresh();
    };
    try {
        data::Transaction tx(c);
        for (const auto& [tabelle, laenge] : {std::pair{QStringLiteral("position"), posGroesse},
                                              std::pair{QStringLiteral("aufpos"), aufGroesse}}) {
            // All rows are read before any update, so the select's result is not still open while
            // the same table is written.
            QList<QPair<int, QString>> zeilen;
            QSqlQuery q = c.exec(QStringLiteral("select lfdnr, posnr from %1 where kommnr = ?").arg(tabelle), {kommnr});
            while (q.next()) zeilen << qMakePair(q.value(0).toInt(), q.value(1).toString());
            // One prepared update for all rows of the table.
            for (const auto& [lfdnr, posnr] : std::as_const(zeilen)) {
                QString oz = OzFormatieren(maske, posnr);
                // A size of 0 leaves the text whole; with size 10 a 12-character OZ keeps its
                // first 10 characters.
                if (laenge > 0) oz.truncate(laenge);
                c.execCached(QStringLiteral("update %1 set posnr_oz = ? where lfdnr = ?").arg(tabelle), {oz, lfdnr}).finish();
            }
        }
        tx.commit();
    } catch (...) {
        nachladen();
        throw;
    }
    nachladen();
}
