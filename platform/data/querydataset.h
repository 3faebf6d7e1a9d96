#pragma once
// A query data set: SQL text with named parameters (":kommnr").
//
// open() runs the statement and loads its rows (read only); execSql() runs a
// statement without rows and answers the number of rows it changed. Parameter
// values are set by hand (setParam) or, for parameters not set by hand, taken
// from the field of the same name of the master source's current row; then the
// query re-opens by itself when those values change. Parameters are always
// bound, never pasted into the text. With setParamCheck(false) the text goes
// to the engine as it is (colons included) and has no parameters.
//
// Fields: without declared fields, one field per result column (name and type
// from the result; re-made only when the columns change). Declared fields
// (addDataField before the first open) are matched to result columns by name.
//
// A single statement (setSingleStatement) goes to the engine as one prepared
// statement, never as text the engine may split into several commands: on
// PostgreSQL through the extended protocol, which refuses a second command; on
// SQLite whatever follows the first statement but blanks and comments is
// refused. A time limit (setTimeLimit) ends such a statement when it runs
// longer, with a DbError of code kTimeLimitCode: on SQLite through the
// engine's progress handler and the functions of sqlitedeadline.h; on
// PostgreSQL as statement_timeout for the transaction the caller has begun,
// and where the server has not ended the statement kServerGrace after the
// limit, the program gives the link up (Connection::abandon).
#include "platform/data/dataset.h"

#include <QSet>

#include <functional>

namespace data {

class QueryDataSet : public DataSet {
    Q_OBJECT
public:
    explicit QueryDataSet(QObject* parent = nullptr);

    // Setting the text closes the query.
    void setSql(const QString& sql);
    void setSql(const QStringList& lines) { setSql(lines.join(QLatin1Char('\n'))); }
    const QString& sql() const { return m_sql; }
    QStringList sqlLines() const { return m_sql.split(QLatin1Char('\n')); }
    void setParamCheck(bool on);
    bool paramCheck() const { return m_paramCheck; }
    void setSingleStatement(bool on) { m_single = on; }
    bool singleStatement() const { return m_single; }
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }  // 0: none
    int timeLimit() const { return m_timeLimit; }
    // The code of the DbError when the time limit ended the statement (the
    // SQLSTATE PostgreSQL gives a cancelled statement, on both engines).
    static inline const QString kTimeLimitCode = QStringLiteral("57014");
    // How long the program waits for a server past the time limit, in
    // milliseconds.
    static constexpr int kServerGrace = 3000;

    // A single statement that must be a query: the engine refuses anything
    // else (PostgreSQL reads it through a cursor, which takes nothing but a
    // query, within the caller's transaction; SQLite refuses a statement
    // that would write).
    void setQueryOnly(bool on) { m_queryOnly = on; }
    bool queryOnly() const { return m_queryOnly; }
    // PostgreSQL, a query only: the query the cursor is declared for, made
    // from the statement's text as the server receives it ("$1" …); none:
    // the statement itself.
    using CursorQuery = std::function<QString(const QString& numberedSql)>;
    void setCursorQuery(CursorQuery query) { m_cursorQuery = std::move(query); }
    const CursorQuery& cursorQuery() const { return m_cursorQuery; }
    // A bound on the rows of a single statement and on the memory their
    // values take (0: none). The rows are read one at a time, each row's
    // size judged from the engine's lengths before its values are copied;
    // when they pass the bound the statement ends with a DbError of code
    // kResultLimitCode and no rows. SQLite also refuses a single value longer
    // than the bytes.
    void setResultLimit(qint64 rows, qint64 bytes) {
        m_limitRows = rows;
        m_limitBytes = bytes;
    }
    qint64 resultLimitRows() const { return m_limitRows; }
    // Column types: the local engine gives dates as text, so a text column
    // whose values all read as date and time becomes a date field. With
    // setTextAsGiven only a table's column the local engine declares as a
    // date or time does (single statement); any other text stays text,
    // however its values look, on both engines.
    void setTextAsGiven(bool on) { m_textAsGiven = on; }
    bool textAsGiven() const { return m_textAsGiven; }
    qint64 resultLimitBytes() const { return m_limitBytes; }
    // The program's own mark, no engine's code.
    static inline const QString kResultLimitCode = QStringLiteral("ergebnisgrenze");
    // The DbError of a statement ended by the bound.
    static DbError resultLimitReached();

    QStringList paramNames() const;  // each once, in order of appearance
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;  // the value the query uses
    void clearParams();

    // Runs a statement without rows; answers the rows it changed.
    int execSql();
    int rowsAffected() const { return m_rowsAffected; }

    // Opens with the statement run over another connection to the same
    // database (one of the statement's own, which the caller may give up
    // without touching this one's session); the rows stay with the data set,
    // which keeps its own connection.
    void openOver(Connection& link);

protected:
    QList<Row> loadRows() override;
    QVariantList currentLinkValues() const override;

private:
    // What a statement gave: its columns and rows as the engine types them.
    struct Result {
        QStringList names;
        QList<int> typeIds;          // meta type of each column
        QList<bool> expressions;     // SQLite: a column that is no table's, or has no declared type
        QList<bool> declaredDates;   // SQLite: declared as a date or time (single statement)
        QList<QVector<QVariant>> rows;
        int rowsAffected = 0;
    };
    class ResultBound;
    void parse() const;
    void ensureParsed() const;
    QVariantList boundValues() const;
    // The connection the statement runs over (see openOver).
    Connection& link() const;
    QSqlQuery run();
    Result fetch();
    Result fetchQt();
    Result fetchSingleSqlite();
    Result fetchSinglePostgres();

    QString m_sql;
    bool m_paramCheck = true;
    bool m_single = false;
    int m_timeLimit = 0;
    bool m_queryOnly = false;
    CursorQuery m_cursorQuery;
    bool m_textAsGiven = false;
    qint64 m_limitRows = 0;
    qint64 m_limitBytes = 0;
    // The text as read for the engine of the connection (parsed when first
    // needed, again when the engine differs).
    mutable bool m_parsed = false;
    mutable Engine m_parsedFor = Engine::PostgreSQL;
    mutable QString m_engineSql;          // with "?" for each parameter
    mutable QString m_numberedSql;        // with "$1", "$2", ... for each parameter
    mutable QStringList m_placeholders;   // parameter name per "?"
    mutable QSet<QString> m_writtenNames; // lower case: quoted names, words not called
    mutable QSet<QString> m_calledNames;  // lower case: words followed by "("
    QHash<QString, QVariant> m_params;  // by lower-case name, set by hand
    bool m_dynamicFields = false;
    int m_rowsAffected = 0;
    Connection* m_over = nullptr;
};

}  // namespace data
