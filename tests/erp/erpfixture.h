#pragma once
// Shared by the ERP exchange tests: a data module on a fresh database with the
// tables open and the procedures installed, ERP files written from JSON into
// a temporary ERP folder, and small readers of rows and records.
#include "core/datenmodul.h"
#include "erp/erpfiles.h"
#include "platform/data/connection.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace erpfix {

// Points the configuration record at the database and at the ERP folder,
// creates the data module (also as DatenModul), installs the procedures and
// opens the tables.
std::unique_ptr<TDatenModul> datenModul(const data::ServerSettings& settings, const QString& erpOrdner);

// A project row (lock 1 like a new blank project) made current in TabProjekt.
void projektAnlegen(TDatenModul& dm, const QString& kommnr);

// Writes the project file / position file of the ERP folder from JSON records.
void projekteSchreiben(const QString& erpOrdner, const QJsonArray& saetze);
void positionenSchreiben(const QString& erpOrdner, const QJsonArray& saetze);

// The records of a file in physical order.
QList<QByteArray> saetze(const QString& pfad);
QString ltpPfad(const QString& erpOrdner);

// One column list of every row of a statement.
QList<QVariantList> zeilen(TDatenModul& dm, const QString& sql, const QVariantList& werte = {});
QVariant wert(TDatenModul& dm, const QString& sql, const QVariantList& werte = {});

}  // namespace erpfix
