#include "platform/data/querydataset.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <functional>
#include <memory>
#include <optional>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "platform/data/ddl.h"
#include "platform/data/engine.h"
#include "platform/data/sqlitedeadline.h"
#include "platform/data/sqllexer.h"

namespace data {
namespace {

FieldType typeOfMeta(int typeId) {
    if (isWholeNumberType(typeId)) return FieldType::Integer;
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Bytes;
    default:
        return FieldType::String;
    }
}

// Whether the engine made the name of a result column up from an expression
// instead of taking a column's or an alias's: the local engine names it by
// its text ("sum(gesamt)"), PostgreSQL by its function ("sum") or "?column?".
// A name the statement writes as a quoted name or as a plain word (not
// called) is the statement's own.
bool madeUpName(const QSet<QString>& written, const QSet<QString>& called, const QString& name) {
    const QString key = name.toLower();
    if (written.contains(key)) return false;
    return !isValidIdentifier(name) || called.contains(key);
}

DbError timeLimitReached() {
    return DbError(QStringLiteral("Die Abfrage wurde nach Ablauf ihres Zeitlimits abgebrochen."), QueryDataSet::kTimeLimitCode);
}

// The type Qt's SQLite driver gives a column: by its declared type, else by
// the first row's value.
int sqliteMetaType(const char* declared, int valueType) {
    const QString t = QString::fromUtf8(declared ? declared : "").toLower();
    if (!t.isEmpty()) {
        if (t == QLatin1String("integer") || t == QLatin1String("int")) return QMetaType::Int;
        if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real") ||
            t.startsWith(QLatin1String("numeric")))
            return QMetaType::Double;
        if (t == QLatin1String("blob")) return QMetaType::QByteArray;
        if (t == QLatin1String("boolean") || t == QLatin1String("bool")) return QMetaType::Bool;
        return QMetaType::QString;
    }
    switch (valueType) {
    case SQLITE_INTEGER: return QMetaType::Int;
    case SQLITE_FLOAT: return QMetaType::Double;
    case SQLITE_BLOB: return QMetaType::QByteArray;
    case SQLITE_TEXT: return QMetaType::QString;
    default: return QMetaType::UnknownType;
    }
}

}  // namespace

// Counts what a result holds in memory, roughly: each value with its text or
// bytes, each row with its list.
class QueryDataSet::ResultBound {
public:
    ResultBound(qint64 rows, qint64 bytes) : m_maxRows(rows), m_maxBytes(bytes) {}
    // What a row of so many values takes at most beside the characters of
    // its texts and its bytes.
    static qint64 rowSize(qsizetype values) {
        return qint64(sizeof(QVector<QVariant>)) + 16 + values * (qint64(sizeof(QVariant)) + 16);
    }
    // Whether a row of about `bytes` more still fits.
    bool fits(qint64 bytes) const { return m_maxBytes <= 0 || m_bytes + bytes <= m_maxBytes; }
    // Counts the row; false when the result has grown past the bound.
    bool take(const QVector<QVariant>& row) {
        ++m_rows;
        m_bytes += qint64(sizeof(QVector<QVariant>)) + 16;
        for (const QVariant& v : row) {
            m_bytes += qint64(sizeof(QVariant));
            if (v.typeId() == QMetaType::QString) m_bytes += 2 * static_cast<const QString*>(v.constData())->size() + 16;
            else if (v.typeId() == QMetaType::QByteArray) m_bytes += static_cast<const QByteArray*>(v.constData())->size() + 16;
        }
        return (m_maxRows <= 0 || m_rows <= m_maxRows) && fits(0);
    }
    DbError reached() const { return QueryDataSet::resultLimitReached(); }

private:
    qint64 m_maxRows, m_maxBytes;
    qint64 m_rows = 0, m_bytes = 0;
};

QueryDataSet::QueryDataSet(QObject* parent) : DataSet(parent) {}

DbError QueryDataSet::resultLimitReached() {
    return DbError(QStringLiteral("Das Ergebnis der Abfrage ist größer als erlaubt."), kResultLimitCode);
}

void QueryDataSet::setSql(const QString& sql) {
    close();
    m_sql = sql;
    m_parsed = false;
}

void QueryDataSet::setParamCheck(bool on) {
    m_paramCheck = on;
    m_parsed = false;
}

void QueryDataSet::parse() const {
    m_placeholders.clear();
    m_writtenNames.clear();
    m_calledNames.clear();
    m_parsedFor = connection() ? connection()->engine() : Engine::PostgreSQL;
    m_parsed = true;
    const sql::Reading reading = sql::lex(m_sql, m_parsedFor);
    const std::vector<sql::Token>& t = reading.tokens;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind == sql::TokenKind::Name) m_writtenNames.insert(t[k].text.toLower());
        if (t[k].kind != sql::TokenKind::Word) continue;
        const bool call = k + 1 < t.size() && t[k + 1].kind == sql::TokenKind::Symbol && t[k + 1].text == QLatin1String("(");
        (call ? m_calledNames : m_writtenNames).insert(t[k].text.toLower());
    }
    if (!m_paramCheck) {
        m_engineSql = m_sql;
        m_numberedSql = m_sql;
        return;
    }
    // Only a ":name" outside texts, quoted names and comments is a
    // parameter; it becomes "?" (Qt's drivers) or "$1", "$2" … (PostgreSQL),
    // the same text the free statement's check reads.
    sql::Placeholders p = sql::placeholders(m_sql, m_parsedFor);
    m_placeholders = p.names;
    m_engineSql = std::move(p.marked);
    m_numberedSql = std::move(p.text);
}

void QueryDataSet::ensureParsed() const {
    if (!m_parsed || (connection() && connection()->engine() != m_parsedFor)) parse();
}

QStringList QueryDataSet::paramNames() const {
    ensureParsed();
    QStringList out;
    for (const QString& p : m_placeholders) {
        bool seen = false;
        for (const QString& o : std::as_const(out)) seen = seen || o.compare(p, Qt::CaseInsensitive) == 0;
        if (!seen) out << p;
    }
    return out;
}

void QueryDataSet::setParam(const QString& name, const QVariant& value) {
    m_params.insert(name.toLower().remove(QLatin1Char(':')), value.isValid() ? value : QVariant());
}

void QueryDataSet::clearParams() { m_params.clear(); }

QVariant QueryDataSet::param(const QString& name) const {
    const QString key = name.toLower().remove(QLatin1Char(':'));
    if (m_params.contains(key)) return m_params.value(key);
    if (DataSet* m = masterDataSet())
        if (Field* f = m->findField(key)) return f->value();
    return {};
}

QVariantList QueryDataSet::currentLinkValues() const {
    QVariantList out;
    if (!masterSource()) return out;
    for (const QString& p : paramNames()) out << param(p);
    return out;
}

QVariantList QueryDataSet::boundValues() const {
    ensureParsed();
    QVariantList values;
    for (const QString& p : m_placeholders) values << param(p);
    return values;
}

Connection& QueryDataSet::link() const { return m_over ? *m_over : *connection(); }

void QueryDataSet::openOver(Connection& link) {
    m_over = &link;
    const auto zurueck = qScopeGuard([this] { m_over = nullptr; });
    open();
}

QSqlQuery QueryDataSet::run() {
    if (!connection()) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    ensureParsed();
    if (m_engineSql.trimmed().isEmpty()) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
    Connection& c = link();
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (m_placeholders.isEmpty()) {
        if (!q.exec(m_engineSql)) c.fail(q.lastError(), m_engineSql);
        return q;
    }
    if (!q.prepare(m_engineSql)) c.fail(q.lastError(), m_engineSql);
    bindValues(q, boundValues());
    if (!q.exec()) c.fail(q.lastError(), m_engineSql);
    return q;
}

int QueryDataSet::execSql() {
    if (m_single) {
        m_rowsAffected = fetch().rowsAffected;
        return m_rowsAffected;
    }
    QSqlQuery q = run();
    m_rowsAffected = q.numRowsAffected();
    q.finish();
    return m_rowsAffected;
}

namespace {
// The rows of a query that has run, and its failure while they are read.
void readRows(Connection& c, QSqlQuery& q, QStringList& names, QList<int>& typeIds, QList<bool>& expressions,
              QList<QVector<QVariant>>& rows) {
    const QSqlRecord rec = q.record();
    const int ncols = rec.count();
    for (int i = 0; i < ncols; ++i) {
        names << rec.fieldName(i);
        typeIds << rec.field(i).metaType().id();
        expressions << rec.field(i).tableName().isEmpty();
    }
    driverRows(q, [&](QVector<QVariant>&& r) { rows << std::move(r); });
    // A fetch that failed midway gives no partial result.
    if (q.lastError().isValid()) {
        const QSqlError err = q.lastError();
        c.fail(err, q.lastQuery());
    }
}
}  // namespace

QueryDataSet::Result QueryDataSet::fetch() {
    if (!m_single) return fetchQt();
    if (!connection()) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    ensureParsed();
    if (m_engineSql.trimmed().isEmpty()) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
    return link().engine() == Engine::PostgreSQL ? fetchSinglePostgres() : fetchSingleSqlite();
}

QueryDataSet::Result QueryDataSet::fetchQt() {
    Result r;
    QSqlQuery q = run();
    readRows(link(), q, r.names, r.typeIds, r.expressions, r.rows);
    r.rowsAffected = q.numRowsAffected();
    q.finish();
    return r;
}

QueryDataSet::Result QueryDataSet::fetchSingleSqlite() {
    QSqlDatabase db = link().database();
    sqlite3* h = driverHandle<sqlite3>(db, "sqlite3*");
    // The first statement, judged by the engine; after it nothing but blanks
    // and comments.
    const QString& s = m_engineSql;
    const char16_t* start = reinterpret_cast<const char16_t*>(s.utf16());
    const char16_t* end = start + s.size();
    const char16_t* rest = end;
    {
        sqlite3_stmt* st = nullptr;
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v2(h, start, int(s.size() * 2), &st, &tail);
        if (rc != SQLITE_OK) throw DbError(sqliteMessage(h), QString::number(rc & 0xff));
        if (!st) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
        sqlite3_finalize(st);
        rest = static_cast<const char16_t*>(tail);
    }
    const qsizetype firstLength = rest - start;
    while (rest < end) {
        sqlite3_stmt* st = nullptr;
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v2(h, rest, int((end - rest) * 2), &st, &tail);
        if (st) {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("Nach der ersten Anweisung folgen weitere Befehle; erlaubt ist nur eine."),
                          QString::number(SQLITE_MISUSE));
        }
        if (rc != SQLITE_OK) throw DbError(sqliteMessage(h), QString::number(rc & 0xff));
        if (static_cast<const char16_t*>(tail) <= rest) break;
        rest = static_cast<const char16_t*>(tail);
    }

    // The first statement alone, run by the engine itself, row by row.
    sqlite3_stmt* roh = nullptr;
    if (const int rc = sqlite3_prepare16_v2(h, start, int(firstLength * 2), &roh, nullptr); rc != SQLITE_OK)
        throw DbError(sqliteMessage(h), QString::number(rc & 0xff));
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(roh, &sqlite3_finalize);
    if (m_queryOnly && !sqlite3_stmt_readonly(roh))
        throw DbError(QStringLiteral("Die Anweisung würde die Datenbank ändern."), QString::number(SQLITE_READONLY));
    const QVariantList values = boundValues();
    // The engine reads every parameter form of its own ("?7", ":1", "@x",
    // "$a(…)"); one the program put no value for would run as NULL.
    if (const int count = sqlite3_bind_parameter_count(roh); count != values.size()) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            if (const char* name = sqlite3_bind_parameter_name(roh, i)) names << QString::fromUtf8(name);
        throw DbError(QStringLiteral("Die Abfrage enthält Parameter (%1), für die es keine Werte gibt.")
                          .arg(names.isEmpty() ? QStringLiteral("?") : names.join(QStringLiteral(", "))),
                      QString::number(SQLITE_RANGE));
    }
    for (int i = 0; i < values.size(); ++i)
        if (const int rc = sqliteBind(roh, i + 1, values.at(i)); rc != SQLITE_OK)
            throw DbError(sqliteMessage(h), QString::number(rc & 0xff));

    // No single value longer than the whole result may be (unless the
    // connection bounds a value more tightly already).
    struct Length {
        sqlite3* h;
        int before;
        ~Length() { sqlite3_limit(h, SQLITE_LIMIT_LENGTH, before); }
    } length{h, sqlite3_limit(h, SQLITE_LIMIT_LENGTH, -1)};
    const bool boundByResult = m_limitBytes > 0 && m_limitBytes < length.before;
    if (boundByResult) sqlite3_limit(h, SQLITE_LIMIT_LENGTH, int(m_limitBytes));

    Result r;
    ResultBound bound(m_limitRows, m_limitBytes);
    SqliteDeadline limit(h, m_timeLimit);
    const int ncols = sqlite3_column_count(roh);
    for (int i = 0; i < ncols; ++i) {
        r.names << QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(roh, i)));
        const QByteArray declared = QByteArray(sqlite3_column_decltype(roh, i)).toLower();
        // A column without a declared type (a table-valued function's, such
        // as json_each's value) holds whatever each row gives: typed by its
        // values, as an expression is.
        r.expressions << (sqlite3_column_table_name(roh, i) == nullptr || declared.isEmpty());
        r.declaredDates << (declared.startsWith("timestamp") || declared.startsWith("datetime") || declared == "date" ||
                            declared == "time");
    }
    const int rc = sqliteRows(
        roh,
        [&](QVector<QVariant>&& row) {
            if (!bound.take(row)) throw bound.reached();
            r.rows << std::move(row);
        },
        [&](qint64 bytes) {
            // The types as the first row gives them, before anything of it
            // is converted.
            if (r.typeIds.isEmpty())
                for (int i = 0; i < ncols; ++i)
                    r.typeIds << sqliteMetaType(sqlite3_column_decltype(roh, i), sqlite3_column_type(roh, i));
            if (!bound.fits(ResultBound::rowSize(ncols) + bytes)) throw bound.reached();
        });
    if (rc != SQLITE_DONE) {
        if (limit.reached()) throw timeLimitReached();
        if ((rc & 0xff) == SQLITE_TOOBIG && boundByResult) throw bound.reached();
        throw DbError(sqliteMessage(h), QString::number(rc & 0xff));
    }
    if (r.typeIds.isEmpty())
        for (int i = 0; i < ncols; ++i) r.typeIds << sqliteMetaType(sqlite3_column_decltype(roh, i), SQLITE_NULL);
    r.rowsAffected = sqlite3_changes(h);
    return r;
}

QueryDataSet::Result QueryDataSet::fetchSinglePostgres() {
    Connection& c = link();
    // The time counts for the whole statement; the program waits for the
    // server a little past it.
    const QDeadlineTimer end = m_timeLimit > 0 ? QDeadlineTimer(m_timeLimit) : QDeadlineTimer(QDeadlineTimer::Forever);
    const QDeadlineTimer answerBy = m_timeLimit > 0 ? QDeadlineTimer(m_timeLimit + kServerGrace)
                                                    : QDeadlineTimer(QDeadlineTimer::Forever);
    // What is left of the time for the server's next statement; SET LOCAL
    // ends with the caller's transaction.
    auto serverTime = [&]() {
        if (m_timeLimit <= 0) return;
        if (!c.inTransaction())
            throw DbError(QStringLiteral("Ein Zeitlimit gilt auf dem Server nur innerhalb einer Transaktion."));
        const qint64 rest = end.remainingTime();
        if (rest == 0) throw timeLimitReached();
        c.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(rest));
    };
    serverTime();
    // The extended protocol: one statement, parsed, bound and run. A query
    // only goes in as a cursor's, which the server takes for nothing else.
    QString sql = m_numberedSql;
    QVariantList values = boundValues();
    if (m_queryOnly) {
        if (!c.inTransaction())
            throw DbError(QStringLiteral("Eine Abfrage über einen Cursor geht nur innerhalb einer Transaktion."));
        // (The server may compute a constant expression while it plans.)
        postgresExec(c,
                     QStringLiteral("DECLARE aufmass_abfrage NO SCROLL CURSOR FOR ") +
                         (m_cursorQuery ? m_cursorQuery(m_numberedSql) : m_numberedSql),
                     values, answerBy);
        sql = QStringLiteral("FETCH ALL FROM aufmass_abfrage");
        values.clear();
        serverTime();
    }
    Result r;
    ResultBound bound(m_limitRows, m_limitBytes);
    std::optional<DbError> over;
    const auto each = [&](const PGresult* res) {
        const int ncols = PQnfields(res);
        if (r.names.isEmpty() && ncols > 0) {
            for (int i = 0; i < ncols; ++i) {
                r.names << QString::fromUtf8(PQfname(res, i));
                r.typeIds << postgresMetaType(PQftype(res, i));
                r.expressions << false;
            }
        }
        if (PQntuples(res) == 0) return true;
        // The size is judged from the lengths the client library holds,
        // before any value is turned into text.
        qint64 bytes = ResultBound::rowSize(ncols);
        for (int i = 0; i < ncols; ++i) {
            const qint64 n = PQgetlength(res, 0, i);
            bytes += r.typeIds.value(i) == QMetaType::QString ? 2 * n : n;
        }
        if (!bound.fits(bytes)) {
            over = bound.reached();
            return false;
        }
        bool fits = true;
        postgresRows(res, [&](QVector<QVariant>&& row) {
            fits = bound.take(row);
            if (fits) r.rows << std::move(row);
        });
        if (!fits) over = bound.reached();
        return fits;
    };
    const PostgresResult last = postgresEachRow(c, sql, values, each, answerBy);
    if (over) throw *over;
    r.rowsAffected = last ? QByteArray(PQcmdTuples(last.get())).toInt() : 0;
    return r;
}

QList<DataSet::Row> QueryDataSet::loadRows() {
    Result result = fetch();
    m_rowsAffected = result.rowsAffected;
    QList<QVector<QVariant>>& raw = result.rows;
    const int ncols = int(result.names.size());

    // Column types: the engine's where it gives one, else from the values
    // (the local engine reports expressions and some columns as text).
    // The local engine types an expression after its first value: a numeric
    // expression is floating point there, so that no later row's fraction is
    // rounded because an earlier row held a whole number.
    const bool local = connection()->engine() == Engine::SQLite;
    QList<FieldType> types;
    for (int i = 0; i < ncols; ++i) {
        // (The local engine tells a table's column from an expression.)
        const bool expression = local && result.expressions.at(i);
        FieldType t = typeOfMeta(result.typeIds.at(i));
        if (expression && (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Bytes))
            t = FieldType::String;  // by the values
        if (t == FieldType::String) {
            bool anyInt = false, anyFloat = false, anyText = false, anyBytes = false, allDates = true, any = false;
            static const QRegularExpression dateRe(
                QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
            for (const auto& r : std::as_const(raw)) {
                const QVariant& v = r.at(i);
                if (v.isNull()) continue;
                any = true;
                switch (v.typeId()) {
                case QMetaType::LongLong:
                case QMetaType::Int:
                    anyInt = true;
                    allDates = false;
                    break;
                case QMetaType::Double:
                    anyFloat = true;
                    allDates = false;
                    break;
                case QMetaType::QByteArray:
                    anyBytes = true;
                    allDates = false;
                    break;
                default:
                    anyText = true;
                    if (!dateRe.match(v.toString()).hasMatch()) allDates = false;
                }
            }
            if (any && !anyText && !anyBytes)
                t = anyFloat ? FieldType::Float : (anyInt ? FieldType::Integer : t);
            else if (any && anyBytes && !anyText && !anyInt && !anyFloat)
                t = FieldType::Bytes;
            else if (any && anyText && !anyInt && !anyFloat && allDates && (!m_textAsGiven || result.declaredDates.value(i)))
                t = FieldType::DateTime;
        }
        types << t;
    }

    // Column names: an expression the statement gives no name of its own,
    // and a name an earlier column has, are EXPR_1, EXPR_2, ... in column
    // order, on both engines.
    QStringList names;
    int expressions = 0;
    for (int i = 0; i < ncols; ++i) {
        QString name = result.names.at(i);
        const bool unnamed = name.isEmpty() || madeUpName(m_writtenNames, m_calledNames, name);
        if (unnamed || names.contains(name, Qt::CaseInsensitive)) name = QStringLiteral("EXPR_%1").arg(++expressions);
        names << name;
    }

    // Fields: declared ones are matched by name; otherwise one per column.
    QList<int> slotOfColumn(ncols, -1);
    const bool declared = fieldCount() > 0 && !m_dynamicFields;
    if (declared) {
        for (int i = 0; i < ncols; ++i)
            if (Field* f = findField(names.at(i)); f && f->kind() == FieldKind::Data) slotOfColumn[i] = f->index();
        for (Field* f : fields())
            if (f->kind() == FieldKind::Data && !slotOfColumn.contains(f->index()))
                throw DbError(QStringLiteral("Feld '%1' nicht gefunden.").arg(f->fieldName()));
    } else {
        // While open (a refresh, a new master row) the fields stay as they
        // are when the columns are the same: a type guessed from the values
        // may differ between two loads (SQLite gives an expression such as
        // sum() no type of its own, NULL for no rows).
        bool same = fieldCount() == ncols;
        for (int i = 0; same && i < ncols; ++i)
            same = field(i).fieldName().compare(names.at(i), Qt::CaseInsensitive) == 0 &&
                   (isActive() || field(i).dataType() == types.at(i));
        // A whole-number column that now holds fractions becomes floating
        // point instead of rounding them.
        for (int i = 0; same && i < ncols; ++i)
            if (field(i).dataType() == FieldType::Integer && types.at(i) == FieldType::Float) field(i).setDataType(FieldType::Float);
        if (!same) {
            if (isActive()) throw DbError(QStringLiteral("Die Spalten der Abfrage haben sich geändert."));
            removeAllFields();
            for (int i = 0; i < ncols; ++i) addDataField(names.at(i), types.at(i));
            m_dynamicFields = true;
        }
        for (int i = 0; i < ncols; ++i) slotOfColumn[i] = i;
    }

    QList<Row> rows;
    rows.reserve(raw.size());
    const int n = rowSize();
    for (auto& r : raw) {
        Row row(n);
        for (int i = 0; i < ncols; ++i) {
            if (slotOfColumn.at(i) < 0) continue;
            const FieldType t = field(slotOfColumn.at(i)).dataType();
            // Bytes among the texts of a column (the local engine's values
            // each have their own type) show as bytes do.
            if (r.at(i).typeId() == QMetaType::QByteArray && (t == FieldType::String || t == FieldType::Memo))
                row[slotOfColumn.at(i)] = hexText(r.at(i).toByteArray());
            else
                row[slotOfColumn.at(i)] = Field::fromEngine(t, r.at(i));
        }
        rows << std::move(row);
        r = {};  // the engine's copy goes as the row is taken over
    }
    return rows;
}

}  // namespace data
