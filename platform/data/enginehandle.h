#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include "platform/data/dberror.h"

namespace data {

// The engine's own handle behind the Qt driver ("sqlite3*", "pg_conn*"), for
// what the drivers do not offer.
template <typename T>
T* driverHandle(const QSqlDatabase& db, const char* typeName) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), typeName) != 0)
        throw DbError(QStringLiteral("Der Datenbanktreiber gibt keinen Zugriff auf die Verbindung."));
    T* h = *static_cast<T* const*>(v.constData());
    if (!h) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return h;
}

}  // namespace data
