/*
 * Writes site-capture rows (table erfass) and bill positions straight into the database with SQL
 * over the data module's connection. Each insert answers its new lfdnr by reading max(lfdnr) back.
 * erfass builds its column list and value list side by side: first the fixed columns, then a
 * raumNN/raumbezNN pair for each room slot and a wertNN column for each value slot. anzahl runs
 * any single-value statement and is what the insert helpers use to read the new key.
 * projektOeffnen opens the module, makes a project current and links the measurement positions to
 * it.
 */
#include "baustellefixture.h"

#include "datenmodulfixture.h"

#include <QSqlQuery>

namespace baustellefixture {

// Sheet text, fitter and room texts are derived fixed values that the tests compare against. For
// example, blattnr "B1" gives "Blatt B1", and room "R3" gives "Raum R3".
int erfass(TDatenModul& dm, const Zeile& z) {
    QStringList spalten{QStringLiteral("kommnr"), QStringLiteral("blattnr"), QStringLiteral("blattbez1"),
                        QStringLiteral("monteur"), QStringLiteral("lfdposnr"), QStringLiteral("posnr"),
                        QStringLiteral("einheit"), QStringLiteral("matbez"), QStringLiteral("uebergeben")};
    QVariantList werte{z.kommnr, z.blattnr, QStringLiteral("Blatt ") + z.blattnr.toString(), QStringLiteral("Huber"),
                       z.lfdposnr, z.posnr, z.einheit, z.matbez, z.uebergeben};
    for (auto it = z.raum.constBegin(); it != z.raum.constEnd(); ++it) {
        // Slot numbers are zero-padded to two digits. Slot 3 gives columns raum03 and raumbez03,
        // and value slot 7 gives wert07.
        spalten << QStringLiteral("raum%1").arg(it.key(), 2, 10, QLatin1Char('0'))
                << QStringLiteral("raumbez%1").arg(it.key(), 2, 10, QLatin1Char('0'));
        werte << it.value() << QStringLiteral("Raum ") + it.value().toString();
    }
    for (auto it = z.wert.constBegin(); it != z.wert.constEnd(); ++it) {
        spalten << QStringLiteral("wert%1").arg(it.key(), 2, 10, QLatin1Char('0'));
        werte << it.value();
    }
    QStringList marken;
    // One "?" per column keeps the placeholder count equal to the number of bound values.
    for (int i = 0; i < spalten.size(); ++i) marken << QStringLiteral("?");
    dm.Verbindung().exec(QStringLiteral("insert into erfass (%1) values (%2)").arg(spalten.join(','), marken.join(',')), werte);
    // The highest lfdnr is this row's only if no other insert into erfass came in between.
    return anzahl(dm, QStringLiteral("select max(lfdnr) from erfass"));
}

int position(TDatenModul& dm, const QString& kommnr, const QString& losnr, const QString& titelnr, const QString& posnr,
             const QString& einheit) {
    // Fixed texts "Text "/"Lang " plus posnr and mengeges 12.5 are what the transfer tests expect
    // to find copied into measurement positions.
    dm.Verbindung().exec(QStringLiteral("insert into position (kommnr, losnr, titelnr, posnr, posbez1, posbez2, einheit, "
                                        "mengeges) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {kommnr, losnr, titelnr, posnr, QStringLiteral("Text ") + posnr, QStringLiteral("Lang ") + posnr,
                          einheit, 12.5});
    return anzahl(dm, QStringLiteral("select max(lfdnr) from position"));
}

int anzahl(TDatenModul& dm, const QString& sql, const QVariantList& werte) {
    QSqlQuery q = dm.Verbindung().exec(sql, werte);
    // Answers -1 when the statement yields no row, which distinguishes it from a count of 0.
    return q.next() ? q.value(0).toInt() : -1;
}

void projektOeffnen(TDatenModul& dm, const QString& kommnr) {
    // The project is located after the module is opened and before the link is set, so
    // TabRavezuzPos follows that project row.
    dmfixture::oeffnen(dm);
    dm.TabProjekt->locate(QStringLiteral("kommnr"), {kommnr});
    dm.Rel_TabRavezuzPos_TabProjekt();
}

}  // namespace baustellefixture
