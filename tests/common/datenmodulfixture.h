#pragma once
// A data module on a fresh database of the current test row's engine, with
// the tables created and opened as the start-up does.
#include "core/datenmodul.h"
#include "platform/data/connection.h"

#include <memory>

namespace dmfixture {

// The configuration record's defaults, pointed at the database.
void iniFuer(const data::ServerSettings& settings);
// Points the configuration record at the database and creates the data module.
std::unique_ptr<TDatenModul> erzeugen(const data::ServerSettings& settings);
// Opens the tables and queries in the start-up's order.
void oeffnen(TDatenModul& dm);

// Rows for tests: a project, a sheet, a room, a bill position, a measurement position.
void projekt(TDatenModul& dm, const QString& kommnr, int lock = 0);
int blatt(TDatenModul& dm, const QString& kommnr, const QString& blattnr, const QVariant& teilrechnr);
int raum(TDatenModul& dm, const QString& kommnr, const QString& raumnr);
int position(TDatenModul& dm, const QString& kommnr, const QString& posnr);
int aufpos(TDatenModul& dm, const QString& kommnr, int lfdposnr, int lfdblattnr, int lfdraumnr,
           const QString& einheit = QStringLiteral("m"), const QVariant& aufmenge = QVariant());

// A measurement line (BERECH row) of a measurement position, straight into
// the table (no line rules run); its running number.
struct Zeile {
    int lfdznr = 10;
    QVariant anzahl, laenge, breite, hoehe;
    QString zeile;             // formula
    QString text;
    QVariant gesamt;
    QString einheit = QStringLiteral("m");
    QString vorzeichen;
};
int zeile(TDatenModul& dm, const QString& kommnr, int aufmassposnr, const Zeile& z = {});
// A fitter; its running number.
int monteur(TDatenModul& dm, const QString& name, const QString& bemerkung = QStringLiteral(" "));

}  // namespace dmfixture
