#pragma once
// Site-capture rows and their office records for the measurement tests.
#include "core/datenmodul.h"

#include <QMap>
#include <QVariant>

namespace baustellefixture {

// One site row: sheet, position, unit, remark, room slots and values by slot (1..10).
struct Zeile {
    QString kommnr = QStringLiteral("100");
    QVariant blattnr = QStringLiteral("B1");
    int lfdposnr = 0;
    QString posnr;
    QString einheit = QStringLiteral("m");
    QString matbez;
    QMap<int, QVariant> raum;  // slot -> room number (NULL allowed)
    QMap<int, double> wert;
    bool uebergeben = false;
};

// Inserts the row; answers its lfdnr.
int erfass(TDatenModul& dm, const Zeile& z);
// A bill position with Los, title and unit; answers its lfdnr.
int position(TDatenModul& dm, const QString& kommnr, const QString& losnr, const QString& titelnr, const QString& posnr,
             const QString& einheit = QStringLiteral("m"));
// A count over a statement with bound values.
int anzahl(TDatenModul& dm, const QString& sql, const QVariantList& werte = {});
// Opens the data module's tables on project `kommnr` as the main window does.
void projektOeffnen(TDatenModul& dm, const QString& kommnr);

}  // namespace baustellefixture
