#include "platform/data/engine.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>

#include <optional>
#include <vector>

#include <sqlite3.h>

#include "platform/data/connection.h"
#include "platform/data/querydataset.h"

namespace data {

bool boundAsNull(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return !static_cast<const QTime*>(v.constData())->isValid();
    default: return false;
    }
}

QString sqliteMessage(sqlite3* h) {
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(h)));
}

std::optional<QByteArray> postgresText(const QVariant& v) {
    if (boundAsNull(v)) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool: return QByteArray(v.toBool() ? "true" : "false");
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    default: return v.toString().toUtf8();
    }
}

int postgresMetaType(Oid oid) {
    switch (oid) {
    case 16: return QMetaType::Bool;
    case 17: return QMetaType::QByteArray;
    case 20: return QMetaType::LongLong;
    case 21: case 23: case 24: case 26: case 28: case 29: return QMetaType::Int;
    case 700: case 701: case 1700: return QMetaType::Double;
    case 702: case 703: case 1082: return QMetaType::QDate;
    case 1083: case 1266: return QMetaType::QTime;
    case 1114: case 1184: return QMetaType::QDateTime;
    default: return QMetaType::QString;
    }
}

QVariant postgresValue(const char* text, int typeId) {
    const QByteArray raw = QByteArray::fromRawData(text, qstrlen(text));
    switch (typeId) {
    case QMetaType::Bool: return QVariant(raw.startsWith('t'));
    case QMetaType::LongLong: return QVariant(raw.toLongLong());
    case QMetaType::Int: return QVariant(raw.toInt());
    case QMetaType::Double: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        if (ok) return QVariant(d);
        if (raw == "NaN") return QVariant(qQNaN());
        if (raw == "Infinity") return QVariant(qInf());
        if (raw == "-Infinity") return QVariant(-qInf());
        return QVariant(QMetaType(QMetaType::Double));
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(raw), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(raw), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODate).toLocalTime());
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        const QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(raw));
    }
}

PostgresResult postgresExec(Connection& connection, const QString& numberedSql, const QVariantList& values) {
    PGconn* pg = driverHandle<PGconn>(connection.database(), "pg_conn*");
    // Rows of an earlier statement nobody reads any more are dropped, as the
    // Qt driver does before each statement of its own.
    while (PGresult* alt = PQgetResult(pg)) PQclear(alt);
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        throw DbError(QStringLiteral("Die Verbindung zur Datenbank ist noch mit einer anderen Abfrage beschäftigt."));
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(values.size());
    for (const QVariant& v : values) {
        const std::optional<QByteArray> t = postgresText(v);
        texts.push_back(t.value_or(QByteArray()));
        pointers.push_back(t ? texts.back().constData() : nullptr);
    }
    const QByteArray sql = numberedSql.toUtf8();
    PostgresResult res(PQexecParams(pg, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0),
                       &PQclear);
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_EMPTY_QUERY) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(pg)).trimmed();
        const QString code = QString::fromLatin1(state ? state : "");
        // A statement ended by its time limit is the caller's to report.
        if (code == QueryDataSet::kTimeLimitCode) throw DbError(text, code);
        connection.fail(QSqlError(text, text, QSqlError::StatementError, code), numberedSql);
    }
    return res;
}

int sqliteBind(sqlite3_stmt* st, int index1, const QVariant& v) {
    if (boundAsNull(v)) return sqlite3_bind_null(st, index1);
    switch (v.typeId()) {
    case QMetaType::Int: return sqlite3_bind_int(st, index1, v.toInt());
    case QMetaType::LongLong: return sqlite3_bind_int64(st, index1, v.toLongLong());
    case QMetaType::Double: return sqlite3_bind_double(st, index1, v.toDouble());
    case QMetaType::QString: {
        const QString& t = *static_cast<const QString*>(v.constData());
        return sqlite3_bind_text16(st, index1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
    }
    default: {
        const QString t = v.toString();
        return sqlite3_bind_text16(st, index1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

QVariant sqliteColumn(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB: {
        const auto* daten = static_cast<const char*>(sqlite3_column_blob(st, i));  // before its length
        return QVariant(QByteArray(daten, sqlite3_column_bytes(st, i)));
    }
    default: {
        const auto* daten = reinterpret_cast<const char*>(sqlite3_column_text(st, i));  // before its length
        return QVariant(QString::fromUtf8(daten, sqlite3_column_bytes(st, i)));
    }
    }
}

}  // namespace data
