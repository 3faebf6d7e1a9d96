/*
 * Moves values between Qt and the engines' own client libraries: outgoing values become PostgreSQL
 * text or SQLite bindings, and incoming cells become QVariants shaped as the Qt drivers give them,
 * with date-times carried as wall-clock text. For PostgreSQL, postgresReady drains leftover
 * results and checks the link, PostgresValues turns the bound values into text pointers, the
 * statement is sent asynchronously, and postgresNext waits for each result up to the deadline.
 * Failures go through postgresFail, and postgresRows converts each cell by its column type. For
 * SQLite, sqliteBind, sqliteRows and sqliteColumn do the same work per statement step. boundAsNull
 * is the shared NULL test for PostgreSQL text, SQLite binding and date-time text.
 */
#include "platform/data/engine.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include "platform/data/connection.h"
#include "platform/data/querydataset.h"

namespace data {
namespace {

constexpr Oid kNumericOid = 1700;

// A numeric in PostgreSQL's text form: a whole number exactly (qlonglong,
// or beyond 64 bits its decimal text), any other as a double, as the Qt
// driver gives it.
QVariant postgresNumeric(const char* text) {
    // The optional minus sign is skipped, so the digit check below covers only the magnitude.
    const char* p = text + (*text == '-' ? 1 : 0);
    // An empty text, or "-" alone, is not whole and goes to the double conversion.
    bool whole = *p != '\0';
    // Stops at the first non-digit; for example "12.50" stops at the '.', so it is converted as a
    // double.
    for (; *p && whole; ++p) whole = *p >= '0' && *p <= '9';
    if (!whole) return postgresValue(text, QMetaType::Double);
    bool ok = false;
    // toLongLong fails on overflow: a 20-digit value beyond 2^63-1 comes back as its decimal text,
    // unchanged.
    const qlonglong n = QByteArray::fromRawData(text, qstrlen(text)).toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(QString::fromLatin1(text));
}

// The wall-clock text of a date-time value; nothing for NULL.
std::optional<QString> wallClockValue(const QVariant& v) {
    // A NULL date-time, or a value of any other type, gives nothing, so driverValue passes such a
    // value on as it is.
    if (boundAsNull(v) || v.typeId() != QMetaType::QDateTime) return std::nullopt;
    return wallClockText(*static_cast<const QDateTime*>(v.constData()));
}

}  // namespace

QString wallClockText(const QDateTime& dt) {
    const QDateTime w = wallClock(dt);
    const QTime t = w.time();
    // The milliseconds are appended only when they are non-zero: 12:00:00.250 gives "
    // 12:00:00.250", and 12:00:00 gives " 12:00:00".
    return w.date().toString(QStringLiteral("yyyy-MM-dd")) +
           t.toString(t.msec() ? QStringLiteral(" HH:mm:ss.zzz") : QStringLiteral(" HH:mm:ss"));
}

QDateTime wallClockOf(const QString& text) {
    // Trimmed so that surrounding blanks do not shift the fixed positions used below (the date in
    // 0..9, the separator at 10).
    const QString s = text.trimmed();
    // "yyyy-MM-dd", then " " or "T" and the time with optional fractions.
    const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    // An unreadable date makes the whole text invalid, whatever follows it.
    if (!date.isValid()) return {};
    // A date alone is handed to wallClock without a time.
    if (s.size() == 10) return wallClock(date);
    // Only a blank or a 'T' may join the date and the time; anything else gives an invalid value.
    if (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')) return {};
    QString rest = s.mid(11);
    qsizetype dot = rest.indexOf(QLatin1Char('.'));
    int msec = 0;
    if (dot >= 0) {
        // Up to microseconds (the server's); milliseconds are kept.
        const QString fraction = rest.mid(dot + 1);
        bool ok = !fraction.isEmpty();
        for (const QChar c : fraction) ok = ok && c.isDigit();
        if (!ok) return {};
        // The fraction is padded and cut to three digits, so it is truncated, not rounded: "5"
        // gives 500 ms, and "123456" gives 123 ms.
        msec = (fraction + QStringLiteral("00")).left(3).toInt();
        rest.truncate(dot);
    }
    // Five characters means the seconds are missing, as in "12:30".
    QTime time = QTime::fromString(rest, rest.size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    if (!time.isValid()) return {};
    // Added after parsing, because neither format reads a fraction.
    time = time.addMSecs(msec);
    return wallClock(date, time);
}

QVariant driverValue(const QVariant& v) {
    if (const std::optional<QString> t = wallClockValue(v)) return *t;
    return v;
}

void bindValues(QSqlQuery& q, const QVariantList& values) {
    // The positions are counted from 0, in the order of the list.
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, driverValue(values.at(i)));
}

void driverRows(QSqlQuery& q, const std::function<void(QVector<QVariant>&&)>& row) {
    // The column count is read once, before the first row.
    const int ncols = q.record().count();
    while (q.next()) {
        // A fresh vector for each row, because each one is moved into the callback.
        QVector<QVariant> r(ncols);
        for (int i = 0; i < ncols; ++i) {
            r[i] = q.value(i);
            // The driver's date-time in the one carrier of a wall clock.
            if (r[i].typeId() == QMetaType::QDateTime && !r[i].isNull())
                r[i] = wallClock(*static_cast<const QDateTime*>(r[i].constData()));
        }
        // The callback owns the row after the move.
        row(std::move(r));
    }
}

bool boundAsNull(const QVariant& v) {
    // An invalid or null QVariant is NULL before its type is looked at.
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    // Only a null QString counts; an empty but non-null "" is bound as empty text.
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    // A date-time with an invalid date is NULL even when its time is valid.
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->date().isValid();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return !static_cast<const QTime*>(v.constData())->isValid();
    default: return false;
    }
}

QString sqliteMessage(sqlite3* h) {
    // SQLite owns the message's storage; fromUtf16 copies it into the QString.
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(h)));
}

void PostgresClear::operator()(pg_result* r) const { PQclear(r); }

std::optional<QByteArray> postgresText(const QVariant& v) {
    // Ruling out NULL here lets the QDateTime case below dereference wallClockValue.
    if (boundAsNull(v)) return std::nullopt;
    switch (v.typeId()) {
    // Logical values go as the literal words "true" and "false".
    case QMetaType::Bool: return QByteArray(v.toBool() ? "true" : "false");
    case QMetaType::Double:
    // 17 significant digits let a double round-trip exactly, for example 0.1 becomes
    // "0.10000000000000001".
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime: return wallClockValue(v)->toLatin1();
    // Whole numbers, texts and other types go as their Qt text in UTF-8.
    default: return v.toString().toUtf8();
    }
}

// Any type number not listed comes back as text.
int postgresMetaType(unsigned int oid) {
    switch (oid) {
    case 16: return QMetaType::Bool;
    case 17: return QMetaType::QByteArray;
    case 20: case 26: case 28: case 29: return QMetaType::LongLong;  // oid, xid, cid: unsigned 32 bits
    case 21: case 23: return QMetaType::Int;
    case 700: case 701: case kNumericOid: return QMetaType::Double;
    case 702: case 703: case 1082: return QMetaType::QDate;
    case 1083: case 1266: return QMetaType::QTime;
    case 1114: case 1184: return QMetaType::QDateTime;
    default: return QMetaType::QString;
    }
}

QVariant postgresValue(const char* text, int typeId) {
    // Wraps the text without copying it, so text must stay alive for the whole call.
    const QByteArray raw = QByteArray::fromRawData(text, qstrlen(text));
    switch (typeId) {
    // Only the first character decides: any text starting with 't' is true.
    case QMetaType::Bool: return QVariant(raw.startsWith('t'));
    // No success check: unreadable text gives 0.
    case QMetaType::LongLong: return QVariant(raw.toLongLong());
    case QMetaType::Int: return QVariant(raw.toInt());
    case QMetaType::Double: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        if (ok) return QVariant(d);
        // These special values are checked only after a normal parse fails; anything else
        // unreadable becomes a null Double.
        if (raw == "NaN") return QVariant(qQNaN());
        if (raw == "Infinity") return QVariant(qInf());
        if (raw == "-Infinity") return QVariant(-qInf());
        return QVariant(QMetaType(QMetaType::Double));
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(raw), Qt::ISODate));
    case QMetaType::QTime: {
        // A time with time zone ("10:00:00.5+01") is the session's wall
        // clock, which is the workstation's: its offset is left off.
        qsizetype ende = raw.size();
        // The search starts at index 1; for "10:00:00.5+01" it stops at index 10 and keeps
        // "10:00:00.5".
        for (qsizetype i = 1; i < raw.size(); ++i)
            if (raw.at(i) == '+' || raw.at(i) == '-') { ende = i; break; }
        return QVariant(QTime::fromString(QString::fromLatin1(raw.left(ende)), Qt::ISODate));
    }
    case QMetaType::QDateTime:
        // A timestamp with time zone ("...+02") is an instant, shown in local
        // time; a timestamp is its wall clock.
        if (raw.size() > 19 && (raw.lastIndexOf('+') > 10 || raw.lastIndexOf('-') > 10))
            return QVariant(wallClock(QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODate).toLocalTime()));
        // Without an offset the text is a plain timestamp, read as a wall clock.
        return QVariant(wallClockOf(QString::fromLatin1(raw)));
    case QMetaType::QByteArray: {
        size_t n = 0;
        // Decodes the server's escaped bytea form; the library's buffer is copied into out, then
        // freed with PQfreemem.
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        const QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return QVariant(out);
    }
    default:
        // Every other type is taken as UTF-8 text.
        return QVariant(QString::fromUtf8(raw));
    }
}

namespace {

// The connection's PostgreSQL link, ready for a statement of ours.
PGconn* postgresReady(Connection& connection) {
    // Throws DbError when the driver's handle is not a PostgreSQL link or is null.
    PGconn* pg = driverHandle<PGconn>(connection.database(), "pg_conn*");
    // Rows of an earlier statement nobody reads any more are dropped, as the
    // Qt driver does before each statement of its own.
    while (PGresult* alt = PQgetResult(pg)) PQclear(alt);
    // An active status means a command is still running on this link, so a second one cannot be
    // sent.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        throw DbError(QStringLiteral("Die Verbindung zur Datenbank ist noch mit einer anderen Abfrage beschäftigt."));
    return pg;
}

// The values in PostgreSQL's text form, and pointers to them (null: NULL).
struct PostgresValues {
    explicit PostgresValues(const QVariantList& values) {
        // Reserving keeps texts from reallocating while pointers to its elements are collected.
        texts.reserve(values.size());
        for (const QVariant& v : values) {
            const std::optional<QByteArray> t = postgresText(v);
            // A NULL still gets an empty slot, so texts and pointers keep the same indices.
            texts.push_back(t.value_or(QByteArray()));
            // A null pointer tells libpq to send NULL.
            pointers.push_back(t ? texts.back().constData() : nullptr);
        }
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
};

// Throws the failure a result reports: DbError (SQLSTATE as its code)
// through the connection, which notices a lost link.
[[noreturn]] void postgresFail(Connection& connection, PGconn* pg, const PGresult* res, const QString& sql) {
    // An empty statement gets its own message instead of the server's.
    if (res && PQresultStatus(res) == PGRES_EMPTY_QUERY) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // Without a result, or without a primary message, the connection's own message is used.
    const QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(pg)).trimmed();
    const QString code = QString::fromLatin1(state ? state : "");
    // A statement ended by its time limit is the caller's to report.
    if (code == QueryDataSet::kTimeLimitCode) throw DbError(text, code);
    // Every other failure goes to the connection together with the SQL text.
    connection.fail(QSqlError(text, text, QSqlError::StatementError, code), sql);
}

bool postgresOk(const PGresult* res) {
    // A missing result counts as a fatal error.
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_SINGLE_TUPLE;
}

// The next result of the statement sent, waiting for the server until
// `answerBy`; past it the link is given up and the statement counts as ended
// by its time limit. Null when the statement has no more results.
PGresult* postgresNext(Connection& connection, PGconn* pg, const QDeadlineTimer& answerBy) {
    // With an endless deadline the loop is skipped and PQgetResult simply blocks.
    while (!answerBy.isForever() && PQisBusy(pg)) {
        const qint64 rest = answerBy.remainingTime();
        // When the time is up, the link is abandoned, because the server's answer may never
        // arrive.
        if (rest == 0) {
            connection.abandon();
            throw DbError(QStringLiteral("Der Datenbankserver hat die Abfrage nach Ablauf ihres Zeitlimits nicht beendet."),
                          QueryDataSet::kTimeLimitCode);
        }
        if (PQsocket(pg) < 0) break;  // no link: the result tells
        pollfd p{PQsocket(pg), POLLIN, 0};
        // The wait is capped at INT_MAX ms because poll takes an int.
        const int n = poll(&p, 1, int(qMin<qint64>(rest, INT_MAX)));
        // An interrupted wait is retried; the remaining time is read again first.
        if (n < 0 && errno == EINTR) continue;
        // A failure of the link is told by the result that follows.
        if (n != 0 && !PQconsumeInput(pg)) break;
    }
    return PQgetResult(pg);
}

}  // namespace

PostgresResult postgresExec(Connection& connection, const QString& numberedSql, const QVariantList& values,
                            const QDeadlineTimer& answerBy) {
    PGconn* pg = postgresReady(connection);
    const PostgresValues v(values);
    const QByteArray sql = numberedSql.toUtf8();
    // No parameter types are given, so the server infers them; parameters and results are all in
    // text format.
    if (!PQsendQueryParams(pg, sql.constData(), int(v.pointers.size()), nullptr, v.pointers.data(), nullptr, nullptr, 0))
        postgresFail(connection, pg, nullptr, numberedSql);
    // The last result, or the first failure.
    PostgresResult res;
    // Every result is read, so the link is free afterwards: the latest successful result is kept,
    // or, once one has failed, that first failure, and later ones are cleared.
    while (PGresult* r = postgresNext(connection, pg, answerBy))
        if (!res || postgresOk(res.get())) res.reset(r);
        else PQclear(r);
    // No result at all also counts as a failure, reported with the connection's message.
    if (!postgresOk(res.get())) postgresFail(connection, pg, res.get(), numberedSql);
    return res;
}

PostgresResult postgresEachRow(Connection& connection, const QString& numberedSql, const QVariantList& values,
                               const std::function<bool(const PGresult*)>& row, const QDeadlineTimer& answerBy) {
    PGconn* pg = postgresReady(connection);
    const PostgresValues v(values);
    const QByteArray sql = numberedSql.toUtf8();
    if (!PQsendQueryParams(pg, sql.constData(), int(v.pointers.size()), nullptr, v.pointers.data(), nullptr, nullptr, 0))
        postgresFail(connection, pg, nullptr, numberedSql);
    // Single-row mode has to be chosen right after sending, before the first result is read.
    PQsetSingleRowMode(pg);
    PostgresResult last;
    bool stopped = false;
    while (PGresult* r = postgresNext(connection, pg, answerBy)) {
        // Wrapped at once, so each result is freed even when it is skipped.
        PostgresResult res(r);
        const ExecStatusType status = PQresultStatus(r);
        // After a stop, the remaining results are only drained.
        if (stopped) continue;
        if (!postgresOk(r)) {
            // The rest is read before the failure is told, so that the link
            // is free again.
            last = std::move(res);
            stopped = true;
            continue;
        }
        // Rows come as single-row results; a zero-row final result reaches row only when no
        // earlier result was kept, which is a statement without rows, so its columns are still
        // known.
        if ((status == PGRES_SINGLE_TUPLE || (status == PGRES_TUPLES_OK && PQntuples(r) == 0 && !last)) && !row(r)) {
            // The caller has enough: the server stops sending.
            if (PGcancel* cancel = PQgetCancel(pg)) {
                char why[256];
                // Cancelling is only a request; the loop still reads whatever the server sends
                // until it reports no more results.
                PQcancel(cancel, why, int(sizeof why));
                PQfreeCancel(cancel);
            }
            stopped = true;
            // Nothing is kept, so the call returns an empty result below.
            last.reset();
            continue;
        }
        last = std::move(res);
    }
    // Stopped by the caller: empty. Stopped by a failure: last holds it, and it is reported below.
    if (stopped && !last) return last;
    // No result at all also fails here.
    if (!postgresOk(last.get())) postgresFail(connection, pg, last.get(), numberedSql);
    return last;
}

void postgresRows(const PGresult* r, const std::function<void(QVector<QVariant>&&)>& row) {
    const int ncols = PQnfields(r);
    QList<int> types;
    QList<bool> numeric;
    for (int i = 0; i < ncols; ++i) {
        // Types are resolved once per column, not per cell.
        types << postgresMetaType(PQftype(r, i));
        // Numeric columns are flagged so that whole values can stay exact.
        numeric << (PQftype(r, i) == kNumericOid);
    }
    const int nrows = PQntuples(r);
    for (int k = 0; k < nrows; ++k) {
        QVector<QVariant> values(ncols);
        // A NULL becomes a null value of the column's type; numeric cells go through
        // postgresNumeric, and all others through postgresValue.
        for (int i = 0; i < ncols; ++i)
            values[i] = PQgetisnull(r, k, i) ? QVariant(QMetaType(types.at(i)))
                        : numeric.at(i)      ? postgresNumeric(PQgetvalue(r, k, i))
                                             : postgresValue(PQgetvalue(r, k, i), types.at(i));
        row(std::move(values));
    }
}

int sqliteBind(sqlite3_stmt* st, int index1, const QVariant& v) {
    // NULL is decided by the same rule as the PostgreSQL path.
    if (boundAsNull(v)) return sqlite3_bind_null(st, index1);
    switch (v.typeId()) {
    case QMetaType::Bool:
    // Logical values are bound as 0 or 1.
    case QMetaType::Int: return sqlite3_bind_int(st, index1, v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(st, index1, v.toLongLong());
    case QMetaType::ULongLong: return sqlite3_bind_int64(st, index1, qint64(v.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double: return sqlite3_bind_double(st, index1, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QVariant may be gone before the
        // statement runs.
        return sqlite3_bind_blob(st, index1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        // NULL was ruled out above, so a wall-clock text is always present here.
        const QString t = *wallClockValue(v);
        // The length is in bytes: the UTF-16 units times 2.
        return sqlite3_bind_text16(st, index1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
    }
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
    // NULL gives an invalid QVariant, not a typed null.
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
        // Text is read as UTF-8 with its byte count, so embedded zeros are kept.
        return QVariant(QString::fromUtf8(daten, sqlite3_column_bytes(st, i)));
    }
    }
}

int sqliteRows(sqlite3_stmt* st, const std::function<void(QVector<QVariant>&&)>& row,
               const std::function<void(qint64)>& size) {
    const int ncols = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (size) {
            // The lengths as the engine holds the values: nothing is
            // converted or copied for them.
            qint64 bytes = 0;
            for (int i = 0; i < ncols; ++i) {
                const int type = sqlite3_column_type(st, i);
                // A text of 10 bytes counts as 20, the most its UTF-16 form can take.
                if (type == SQLITE_TEXT) bytes += 2 * qint64(sqlite3_column_bytes(st, i));
                else if (type == SQLITE_BLOB) bytes += sqlite3_column_bytes(st, i);
            }
            // size runs before any value is copied, so a throw there ends the reading before this
            // row is built.
            size(bytes);
        }
        QVector<QVariant> values(ncols);
        for (int i = 0; i < ncols; ++i) values[i] = sqliteColumn(st, i);
        row(std::move(values));
    }
    // The first code other than SQLITE_ROW: SQLITE_DONE or an error, which the caller interprets.
    return rc;
}

}  // namespace data
