#include "platform/data/querydataset.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <functional>

#include <sqlite3.h>

#include "platform/data/ddl.h"
#include "platform/data/engine.h"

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
    default:
        return FieldType::String;
    }
}

// Whether the engine made the name of a result column up from an expression
// instead of taking a column's or an alias's: the local engine names it by
// its text ("sum(gesamt)"), PostgreSQL by its function ("sum") or "?column?".
bool madeUpName(const QString& sql, const QString& name) {
    if (!isValidIdentifier(name)) return true;
    const QString word = QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name));
    const QRegularExpression call(word + QStringLiteral("\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression plain(word + QStringLiteral("(?!\\s*\\()"), QRegularExpression::CaseInsensitiveOption);
    return call.match(sql).hasMatch() && !plain.match(sql).hasMatch();
}

DbError timeLimitReached() {
    return DbError(QStringLiteral("Die Abfrage wurde nach Ablauf ihres Zeitlimits abgebrochen."), QueryDataSet::kTimeLimitCode);
}

// Ends a running SQLite statement once its time is up: the engine asks the
// handler every thousand steps of its program.
class SqliteTimeLimit {
public:
    SqliteTimeLimit(sqlite3* handle, int milliseconds) : m_handle(handle), m_end(milliseconds) {
        if (milliseconds > 0) sqlite3_progress_handler(m_handle, 1000, &SqliteTimeLimit::check, this);
    }
    ~SqliteTimeLimit() { sqlite3_progress_handler(m_handle, 0, nullptr, nullptr); }
    bool reached() const { return m_reached; }

private:
    static int check(void* self) {
        auto* t = static_cast<SqliteTimeLimit*>(self);
        t->m_reached = t->m_reached || t->m_end.hasExpired();
        return t->m_reached ? 1 : 0;
    }
    sqlite3* m_handle;
    QDeadlineTimer m_end;
    bool m_reached = false;
};

}  // namespace

QueryDataSet::QueryDataSet(QObject* parent) : DataSet(parent) {}

void QueryDataSet::setSql(const QString& sql) {
    close();
    m_sql = sql;
    parse();
}

void QueryDataSet::setParamCheck(bool on) {
    m_paramCheck = on;
    parse();
}

void QueryDataSet::parse() {
    m_placeholders.clear();
    if (!m_paramCheck) {
        m_engineSql = m_sql;
        m_numberedSql = m_sql;
        return;
    }
    QString out;
    QList<qsizetype> marks;  // where out has a parameter's "?"
    const QString& s = m_sql;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < s.size()) {
                if (s.at(j) == c) {
                    if (j + 1 < s.size() && s.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += s.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
            int j = s.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = int(s.size());
            out += s.mid(i, j - i);
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char(':')) {
                out += QStringLiteral("::");
                ++i;
                continue;
            }
            int j = i + 1;
            if (j < s.size() && (s.at(j).isLetter() || s.at(j) == QLatin1Char('_'))) {
                while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_'))) ++j;
                m_placeholders << s.mid(i + 1, j - i - 1);
                marks << out.size();
                out += QLatin1Char('?');
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    m_engineSql = out;
    m_numberedSql.clear();
    qsizetype from = 0;
    for (int k = 0; k < marks.size(); ++k) {
        m_numberedSql += QStringView(out).mid(from, marks.at(k) - from);
        m_numberedSql += QLatin1Char('$') + QString::number(k + 1);
        from = marks.at(k) + 1;
    }
    m_numberedSql += QStringView(out).mid(from);
}

QStringList QueryDataSet::paramNames() const {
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
    QVariantList values;
    for (const QString& p : m_placeholders) values << param(p);
    return values;
}

QSqlQuery QueryDataSet::run() {
    if (!connection()) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    if (m_engineSql.trimmed().isEmpty()) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
    QSqlQuery q(connection()->database());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (m_placeholders.isEmpty()) {
        if (!q.exec(m_engineSql)) connection()->fail(q.lastError(), m_engineSql);
        return q;
    }
    if (!q.prepare(m_engineSql)) connection()->fail(q.lastError(), m_engineSql);
    bindValues(q, boundValues());
    if (!q.exec()) connection()->fail(q.lastError(), m_engineSql);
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
              QList<QVector<QVariant>>& rows, const std::function<void()>& onError) {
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
        onError();
        c.fail(err, q.lastQuery());
    }
}
}  // namespace

QueryDataSet::Result QueryDataSet::fetch() {
    if (!m_single) return fetchQt();
    if (!connection()) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    if (m_engineSql.trimmed().isEmpty()) throw DbError(QStringLiteral("Kein SQL-Text angegeben."));
    return connection()->engine() == Engine::PostgreSQL ? fetchSinglePostgres() : fetchSingleSqlite();
}

QueryDataSet::Result QueryDataSet::fetchQt() {
    Result r;
    QSqlQuery q = run();
    readRows(*connection(), q, r.names, r.typeIds, r.expressions, r.rows, [] {});
    r.rowsAffected = q.numRowsAffected();
    q.finish();
    return r;
}

QueryDataSet::Result QueryDataSet::fetchSingleSqlite() {
    QSqlDatabase db = connection()->database();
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
        if (rc != SQLITE_OK) throw DbError(sqliteMessage(h), QString::number(rc));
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
        if (rc != SQLITE_OK) throw DbError(sqliteMessage(h), QString::number(rc));
        if (static_cast<const char16_t*>(tail) <= rest) break;
        rest = static_cast<const char16_t*>(tail);
    }

    Result r;
    SqliteTimeLimit limit(h, m_timeLimit);
    const QString first = s.left(firstLength);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(first)) connection()->fail(q.lastError(), first);
    const QVariantList values = boundValues();
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
    if (!q.exec()) {
        if (limit.reached()) throw timeLimitReached();
        connection()->fail(q.lastError(), first);
    }
    readRows(*connection(), q, r.names, r.typeIds, r.expressions, r.rows, [&] {
        if (limit.reached()) throw timeLimitReached();
    });
    r.rowsAffected = q.numRowsAffected();
    q.finish();
    return r;
}

QueryDataSet::Result QueryDataSet::fetchSinglePostgres() {
    if (m_timeLimit > 0) {
        // SET LOCAL ends with the caller's transaction.
        if (!connection()->inTransaction())
            throw DbError(QStringLiteral("Ein Zeitlimit gilt auf dem Server nur innerhalb einer Transaktion."));
        connection()->exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(m_timeLimit));
    }
    // The extended protocol: one statement, parsed, bound and run.
    const PostgresResult res = postgresExec(*connection(), m_numberedSql, boundValues());
    Result r;
    const int ncols = PQnfields(res.get());
    for (int i = 0; i < ncols; ++i) {
        r.names << QString::fromUtf8(PQfname(res.get(), i));
        r.typeIds << postgresMetaType(PQftype(res.get(), i));
        r.expressions << false;
    }
    const int nrows = PQntuples(res.get());
    r.rows.reserve(nrows);
    for (int k = 0; k < nrows; ++k) {
        QVector<QVariant> row(ncols);
        for (int i = 0; i < ncols; ++i)
            row[i] = PQgetisnull(res.get(), k, i) ? QVariant(QMetaType(r.typeIds.at(i)))
                                                   : postgresValue(PQgetvalue(res.get(), k, i), r.typeIds.at(i));
        r.rows << std::move(row);
    }
    r.rowsAffected = QByteArray(PQcmdTuples(res.get())).toInt();
    return r;
}

QList<DataSet::Row> QueryDataSet::loadRows() {
    Result result = fetch();
    m_rowsAffected = result.rowsAffected;
    const QList<QVector<QVariant>>& raw = result.rows;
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
        if (expression && (t == FieldType::Integer || t == FieldType::Float)) t = FieldType::String;  // by the values
        if (t == FieldType::String) {
            bool anyInt = false, anyFloat = false, anyText = false, allDates = true, any = false;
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
                default:
                    anyText = true;
                    if (!dateRe.match(v.toString()).hasMatch()) allDates = false;
                }
            }
            if (any && !anyText)
                t = anyFloat ? FieldType::Float : (anyInt ? FieldType::Integer : t);
            else if (any && anyText && !anyInt && !anyFloat && allDates) t = FieldType::DateTime;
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
        const bool unnamed = name.isEmpty() || madeUpName(m_sql, name);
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
    for (const auto& r : std::as_const(raw)) {
        Row row(n);
        for (int i = 0; i < ncols; ++i)
            if (slotOfColumn.at(i) >= 0)
                row[slotOfColumn.at(i)] = Field::fromEngine(field(slotOfColumn.at(i)).dataType(), r.at(i));
        rows << std::move(row);
    }
    return rows;
}

}  // namespace data
