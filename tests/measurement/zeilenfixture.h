#pragma once
// A project with two sheets, two rooms and measurement positions, opened as
// the start-up does; lines written directly; an engine failure on demand.
#include "datenmodulfixture.h"

#include <QList>
#include <QTest>
#include <QString>
#include <QVariant>

namespace zeilenfixture {

// The engines of a table that combines cases and engines (column "engine").
inline const QStringList kEngines = {QStringLiteral("sqlite"), QStringLiteral("postgres")};
// A row "<engine> <name>" with the engine filled in.
inline QTestData& reihe(const QString& engine, const char* name) {
    return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(name))) << engine;
}

struct Projekt {
    std::unique_ptr<TDatenModul> dm;
    int blatt1 = 0, blatt2 = 0;
    int raumEG = 0, raumOG = 0;
    int posA = 0, posB = 0, posC = 0;  // A and B on sheet 1 (A in EG, B in OG), C on sheet 2 in EG
};

// Tables open, every detail linked to project "4711" (as the main window does).
Projekt aufbauen(const data::ServerSettings& s);

// A line with number, count, length and text; returns its running number.
int zeile(TDatenModul& dm, int aufpos, int lfdznr, const QVariant& anzahl, const QVariant& laenge = QVariant(),
          const QString& text = QString(), const QString& formel = QString());

// The lines of a position as "lfdznr:text" in line order (number, then running number).
QStringList zeilen(TDatenModul& dm, int aufpos);
// The lines shown by TabBerechnung, the same way.
QStringList gezeigt(TDatenModul& dm);
double aufmengeInDb(TDatenModul& dm, int aufpos);

// Makes the engine refuse every insert ("insert"), update ("update") or
// delete ("delete") of a line whose text is `text`.
void fehlerBeiText(TDatenModul& dm, const QString& art, const QString& text);

}  // namespace zeilenfixture
