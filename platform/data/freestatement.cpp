#include "platform/data/freestatement.h"

#include "platform/data/connection.h"
#include "platform/data/ddl.h"
#include "platform/data/engine.h"
#include "platform/data/querydataset.h"
#include "platform/data/sqlitedeadline.h"
#include "platform/data/sqlitetempfiles.h"
#include "platform/data/sqllexer.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

#include <sqlite3.h>

namespace data {
namespace {

using sql::Token;
using TokenKind = sql::TokenKind;

bool isToken(const std::vector<Token>& t, size_t k, TokenKind kind, const char* text)
{
    return k < t.size() && t[k].kind == kind && t[k].text.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// The names the statement gives its WITH queries ("with z(n) as (…)").
QSet<QByteArray> withNames(const QString& text)
{
    const sql::Reading r = sql::lex(text, Engine::SQLite);
    const std::vector<Token>& t = r.tokens;
    QSet<QByteArray> names;
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (t[k].kind != TokenKind::Word && t[k].kind != TokenKind::Name) continue;
        if (!isToken(t, k - 1, TokenKind::Word, "with") && !isToken(t, k - 1, TokenKind::Word, "recursive") &&
            !isToken(t, k - 1, TokenKind::Symbol, ","))
            continue;
        if (isToken(t, k + 1, TokenKind::Word, "as") || isToken(t, k + 1, TokenKind::Symbol, "("))
            names.insert(t[k].text.toUtf8().toLower());
    }
    return names;
}

QString catalogRead()
{
    return QStringLiteral("Die Abfrage liest eine Tabelle, die nicht zu den Tabellen des Programms gehört.");
}

// The local engine's own guard while the statement is prepared and run:
// it may select, read the tables of the database and its own WITH queries,
// and call the functions it is allowed; nothing else (no PRAGMA, ATTACH,
// write, the engine's own tables or virtual tables such as dbstat). The
// first refusal is told in German.
class Authorizer {
public:
    Authorizer(Connection& c, const QString& text, const QStringList& functions)
        : m_handle(driverHandle<sqlite3>(c.database(), "sqlite3*")), m_with(withNames(text))
    {
        QSqlQuery q = c.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' "
                                            "escape '\\' and lower(sql) not like 'create virtual%'"));
        while (q.next()) m_tables.insert(q.value(0).toString().toUtf8().toLower());
        for (const QString& f : functions) m_functions.insert(f.toUtf8());
        // What the engine calls a function though the statement writes no
        // call: the date and time keywords and the JSON operators.
        for (const char* f : {"current_date", "current_time", "current_timestamp", "->", "->>"}) m_functions.insert(f);
        sqlite3_set_authorizer(m_handle, &Authorizer::check, this);
    }
    ~Authorizer() { sqlite3_set_authorizer(m_handle, nullptr, nullptr); }
    Authorizer(const Authorizer&) = delete;
    Authorizer& operator=(const Authorizer&) = delete;
    const QString& reason() const { return m_reason; }

private:
    static int check(void* self, int action, const char* a, const char* b, const char* database, const char* inner)
    {
        return static_cast<Authorizer*>(self)->judge(action, a, b, database, inner != nullptr);
    }

    // The first use of a table-valued function on the connection sets up its
    // table: SQLite 3.40 then asks, for its own catalogue in "main", to
    // change the columns type, name, tbl_name, rootpage and sql and to read
    // ROWID, in this order and nothing between (a select can ask for no
    // change otherwise; nothing is written, and query_only is on). Exactly
    // that sequence passes, as a whole; reading the table set up is judged
    // on its own (only JSON's functions may be read).
    bool settingUp(int action, const QByteArray& table, const char* column, const char* database, bool inner)
    {
        static const char* const steps[] = {"type", "name", "tbl_name", "rootpage", "sql", "ROWID"};
        const int n = m_step;
        if (inner || table != "sqlite_master" || qstrcmp(database, "main") != 0 ||
            action != (n < 5 ? SQLITE_UPDATE : SQLITE_READ) || qstrcmp(column, steps[n]) != 0)
            return false;
        m_step = n == 5 ? 0 : n + 1;
        return true;
    }

    int judge(int action, const char* a, const char* b, const char* database, bool inner)
    {
        const QByteArray first = QByteArray(a).toLower();
        // Within a setting up only its next step; whatever else comes is
        // refused.
        if (m_step > 0) {
            if (settingUp(action, first, b, database, inner)) return SQLITE_OK;
            m_step = 0;
            return refuse(catalogRead());
        }
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_READ:
            // JSON's table-valued functions (in "main", or without a
            // database where none of their columns is used).
            if ((!database || qstrcmp(database, "main") == 0) && (first == "json_each" || first == "json_tree"))
                return SQLITE_OK;
            // A WITH query is read without a database; a table of the
            // program in "main" (or, counted alone, without one).
            if ((!database || qstrcmp(database, "main") == 0) && m_tables.contains(first)) return SQLITE_OK;
            if (!database && m_with.contains(first) && !isEngineCatalogName(QString::fromUtf8(first))) return SQLITE_OK;
            return refuse(QStringLiteral("Die Abfrage liest „%1“; eine freie Abfrage darf nur die Tabellen des "
                                         "Programms lesen.")
                              .arg(QString::fromUtf8(a)));
        case SQLITE_FUNCTION:
            if (b && m_functions.contains(QByteArray(b).toLower())) return SQLITE_OK;
            return refuse(freeStatementFunctionRefused(QString::fromUtf8(b)));
        case SQLITE_PRAGMA:
            return refuse(QStringLiteral("Der Befehl „PRAGMA“ ist in einer freien Abfrage nicht erlaubt."));
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return refuse(QStringLiteral("Der Befehl „%1“ ist in einer freien Abfrage nicht erlaubt.")
                              .arg(action == SQLITE_ATTACH ? QStringLiteral("ATTACH") : QStringLiteral("DETACH")));
        case SQLITE_UPDATE:
            if (settingUp(action, first, b, database, inner)) return SQLITE_OK;
            // Any other change asked of the engine's own catalogue.
            if (first.startsWith("sqlite_")) return refuse(catalogRead());
            [[fallthrough]];
        default:
            return refuse(QStringLiteral("Die Abfrage wollte Daten ändern. Eine freie Abfrage darf nur lesen."));
        }
    }

    int refuse(const QString& reason)
    {
        if (m_reason.isEmpty()) m_reason = reason;
        return SQLITE_DENY;
    }

    sqlite3* m_handle;
    QSet<QByteArray> m_tables;
    QSet<QByteArray> m_functions;
    QSet<QByteArray> m_with;
    QString m_reason;
    int m_step = 0;  // how far a table-valued function's setting up has come
};

// On the statement's own connection `c`: what is set on it goes with it.
void openSqlite(Connection& c, QueryDataSet& query, const FreeStatementBounds& bounds)
{
    // What the engine puts aside goes to its temporary files (the page cache
    // in front of them holds a few MB), which the connection's file layer
    // bounds.
    c.exec(QStringLiteral("PRAGMA temp_store = FILE"));
    c.exec(QStringLiteral("PRAGMA query_only = 1"));
    Authorizer authorizer(c, query.sql(), bounds.functions);
    // What one step of the engine can take: a value's length, the size of
    // the statement's program, and the text functions whose work grows
    // with the product of their inputs end with the time limit.
    sqlite3* h = driverHandle<sqlite3>(c.database(), "sqlite3*");
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, bounds.valueBytes);
    sqlite3_limit(h, SQLITE_LIMIT_VDBE_OP, bounds.programSteps);
    sqliteBoundedFunctions(h);
    SqliteTempFileBound tempFiles(bounds.tempFileKb * 1024);
    try {
        query.openOver(c);
    } catch (const DbError& e) {
        // (The server's SQLSTATE for its bound on temporary files.)
        if (tempFiles.reached()) throw DbError(e.message(), QStringLiteral("53400"));
        if (authorizer.reason().isEmpty()) throw;
        throw FreeStatementRefused(authorizer.reason() + QStringLiteral("\n\nMeldung der Datenbank: ") + e.message(),
                                   e.code());
    }
}

// What marks the error a row past its bound raises on the server.
const QLatin1String kRowBoundMark("aufmass-zeilengrenze");

// The statement wrapped so that the server measures each row before it
// sends it and ends the statement with an error of its own (an integer read
// from a text that is none, the text carrying kRowBoundMark) at the first
// row past `rowBytes`; the columns keep their names, order and types, the
// rows their order. A row is measured as the server holds it
// (pg_column_size of the whole row, every value expanded); a row of more
// than an eighth of the bound also by its text, which is what the program
// receives (bytes in hexadecimal take twice their size, arrays of small
// numbers more). The statement is read as a subquery that is never merged
// into the measuring query (OFFSET 0), so that each value is computed once;
// the server keeps its rows' order in such a subquery. A closing ";" and
// what follows the last token (comments) are left out.
QString measuredRows(const QString& numberedSql, qint64 rowBytes)
{
    const sql::Reading r = sql::lex(numberedSql, Engine::PostgreSQL);
    std::vector<Token> t = r.tokens;
    if (!t.empty() && isToken(t, t.size() - 1, TokenKind::Symbol, ";")) t.pop_back();
    if (t.empty() || !r.error.isEmpty()) return numberedSql;  // the server says what is wrong with it
    const QString row = QStringLiteral("aufmass_zeile.*");
    const QString size = QStringLiteral("pg_catalog.pg_column_size(%1)").arg(row);
    const QString refused =
        QStringLiteral("pg_catalog.concat('%1 ', %2)::pg_catalog.int4 IS NULL").arg(kRowBoundMark, size);
    return QStringLiteral("SELECT %1 FROM (SELECT * FROM (\n%2\n) aufmass_anweisung OFFSET 0) aufmass_zeile WHERE CASE "
                          "WHEN %3 <= %4 THEN true WHEN %3 > %5 THEN %6 "
                          "WHEN pg_catalog.octet_length((%1)::pg_catalog.text) <= %5 THEN true ELSE %6 END")
        .arg(row, numberedSql.left(t.back().end), size, QString::number(rowBytes / 8), QString::number(rowBytes), refused);
}

void openPostgres(Connection& c, QueryDataSet& query, const FreeStatementBounds& bounds)
{
    struct CleanUp {
        Connection& c;
        // Locks of the session outlive the rollback; they go too.
        ~CleanUp()
        {
            if (c.isLost()) return;
            try {
                c.exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
            } catch (const DbError&) {
            }
        }
    } cleanUp{c};
    c.begin();
    try {
        c.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
        // The text is read as the check read it.
        c.exec(QStringLiteral("SET LOCAL standard_conforming_strings = on"));
        // Its temporary files (sorts, hashes) end at the bound; the login
        // sets it (the role may not), and the rollback takes it back.
        c.exec(QStringLiteral("SET LOCAL temp_file_limit = %1").arg(bounds.tempFileKb));
        // Groups one after the other, sorted, and sets compared sorted: a
        // hash table of groups keeps every group's value growing at once,
        // and one of INTERSECT or EXCEPT every row, in memory without bound
        // (sorts go to temporary files, within the bound).
        c.exec(QStringLiteral("SET LOCAL enable_hashagg = off"));
        c.exec(QStringLiteral("SET LOCAL ROLE ") + quotedIdentifier(bounds.readingRole));
        // No row past half the bound on the result's memory leaves the
        // server: a text takes twice its bytes in the program, so that such
        // a row could never be taken.
        const QueryDataSet::CursorQuery before = query.cursorQuery();
        const auto restore = qScopeGuard([&] { query.setCursorQuery(before); });
        if (bounds.resultBytes > 0)
            query.setCursorQuery([rowBytes = bounds.resultBytes / 2](const QString& numberedSql) {
                return measuredRows(numberedSql, rowBytes);
            });
        query.openOver(c);
    } catch (const DbError& e) {
        c.rollback();
        if (e.code() == QLatin1String("22P02") && e.message().contains(kRowBoundMark))
            throw QueryDataSet::resultLimitReached();
        throw;
    } catch (...) {
        c.rollback();
        throw;
    }
    c.rollback();
}

}  // namespace

void openFreeStatement(QueryDataSet& query, const FreeStatementBounds& bounds)
{
    Connection* c = query.connection();
    if (!c) {
        query.open();  // reports the missing connection
        return;
    }
    // One query, within the bounds, for this opening only.
    struct Restore {
        QueryDataSet& q;
        bool single, queryOnly;
        int limit;
        qint64 rows, bytes;
        ~Restore()
        {
            q.setSingleStatement(single);
            q.setQueryOnly(queryOnly);
            q.setTimeLimit(limit);
            q.setResultLimit(rows, bytes);
        }
    } restore{query, query.singleStatement(), query.queryOnly(), query.timeLimit(), query.resultLimitRows(),
              query.resultLimitBytes()};
    // A text the engine would read otherwise than any reading of it here.
    if (const QString refused = sql::unencodable(query.sql()); !refused.isEmpty()) throw FreeStatementRefused(refused);
    query.setSingleStatement(true);
    query.setQueryOnly(true);
    query.setTimeLimit(bounds.timeLimitMs);
    query.setResultLimit(bounds.resultRows, bounds.resultBytes);
    // A connection of the statement's own, closed when it is done; the
    // program's own session stays as it was, whatever happens on it.
    Connection own(c->settings());
    if (c->engine() == Engine::SQLite) {
        const char* layer = sqliteTempFileLayer();
        if (!layer)
            throw DbError(QStringLiteral("Die Zwischendateien der Abfrage lassen sich nicht begrenzen; die Abfrage wurde "
                                         "nicht ausgeführt."));
        own.setSqliteFileLayer(layer);
    }
    own.open();
    if (c->engine() == Engine::SQLite) openSqlite(own, query, bounds);
    else openPostgres(own, query, bounds);
}

FreeStatementBound freeStatementBound(const DbError& e, Engine engine)
{
    const QString& code = e.code();
    if (code == QueryDataSet::kTimeLimitCode) return FreeStatementBound::TimeLimit;
    if (code == QueryDataSet::kResultLimitCode) return FreeStatementBound::Result;
    // The server's "temporary file size exceeds temp_file_limit", and the
    // local engine's file layer's refusal under the same code.
    if (code == QLatin1String("53400")) return FreeStatementBound::TemporaryFiles;
    if (engine == Engine::PostgreSQL) return FreeStatementBound::None;
    // The local engine's bounds of the statement's connection: a value's
    // length (SQLITE_TOOBIG), the size of its program (which the engine
    // reports as SQLITE_NOMEM).
    if (code == QString::number(SQLITE_TOOBIG)) return FreeStatementBound::Value;
    if (code == QString::number(SQLITE_NOMEM)) return FreeStatementBound::Program;
    return FreeStatementBound::None;
}

bool isEngineCatalogName(const QString& name)
{
    const QString n = name.toLower();
    return n.startsWith(QLatin1String("pg_")) || n.startsWith(QLatin1String("sqlite_")) ||
           n.startsWith(QLatin1String("pragma_")) || n == QLatin1String("information_schema");
}

QString freeStatementFunctionRefused(const QString& name)
{
    return QStringLiteral("Die Funktion „%1“ ist in einer freien Abfrage nicht erlaubt.").arg(name);
}

}  // namespace data
