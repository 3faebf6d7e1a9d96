/*
 * Builds the shared editor test setup: creates project "1000", optionally adds sheets, rooms, bill
 * positions, measurement positions and fitters, then opens the module and links its tables in a
 * fixed order. The returned Umgebung owns the data module and carries every new key for the tests
 * to refer to. anzahl and wert read single values back from the database.
 */
#include "editorfixture.h"

#include <QSqlQuery>

namespace edfix {

Umgebung aufbauen(const data::ServerSettings& s, bool mitDaten) {
    using namespace dmfixture;
    Umgebung u;
    u.dm = erzeugen(s);
    TDatenModul& dm = *u.dm;
    const QString k = QStringLiteral("1000");
    projekt(dm, k);
    if (mitDaten) {
        // The sheets get last arguments 0 and 1. Both measurement positions are on the first
        // sheet, and pos3 has none.
        u.blatt1 = blatt(dm, k, QStringLiteral("1"), 0);
        u.blatt2 = blatt(dm, k, QStringLiteral("2"), 1);
        u.raum1 = raum(dm, k, QStringLiteral("EG-01"));
        u.raum2 = raum(dm, k, QStringLiteral("EG-02"));
        u.pos1 = position(dm, k, QStringLiteral("0010"));
        u.pos2 = position(dm, k, QStringLiteral("0020"));
        u.pos3 = position(dm, k, QStringLiteral("0100"));
        u.aufpos1 = aufpos(dm, k, u.pos1, u.blatt1, u.raum1);
        u.aufpos2 = aufpos(dm, k, u.pos2, u.blatt1, u.raum2);
        u.monteur1 = monteur(dm, QStringLiteral("Huber"));
        u.monteur2 = monteur(dm, QStringLiteral("Maier"));
    }
    oeffnen(dm);
    dm.TabProjekt->locate(QStringLiteral("kommnr"), {k});
    // Links run top-down: positions and sheets to the project, measurement positions to the sheet.
    // The room link is cleared before rooms are linked to the measurement positions.
    dm.Rel_TabPosition_TabProjekt();
    dm.Rel_TabBlatt_TabProjekt();
    dm.Rel_TabRavezuzPos_TabBlatt();
    dm.Clear_Rel_TabRaum();
    dm.Rel_TabRaum_TabRavezuzPos();
    return u;
}

int anzahl(TDatenModul& dm, const QString& tabelle, const QString& bedingung, const QVariantList& werte) {
    QString sql = QStringLiteral("select count(*) from ") + tabelle;
    // An empty condition counts every row of the table.
    if (!bedingung.isEmpty()) sql += QStringLiteral(" where ") + bedingung;
    return wert(dm, sql, werte).toInt();
}

QVariant wert(TDatenModul& dm, const QString& sql, const QVariantList& werte) {
    QSqlQuery q = dm.Verbindung().exec(sql, werte);
    // An empty QVariant when there is no row, which anzahl turns into 0 through toInt().
    return q.next() ? q.value(0) : QVariant();
}

}  // namespace edfix
