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
#include "platform/data/dataset.h"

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

    QStringList paramNames() const;  // each once, in order of appearance
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;  // the value the query uses
    void clearParams();

    // Runs a statement without rows; answers the rows it changed.
    int execSql();
    int rowsAffected() const { return m_rowsAffected; }

protected:
    QList<Row> loadRows() override;
    QVariantList currentLinkValues() const override;

private:
    void parse();
    QVariantList boundValues() const;
    QSqlQuery run();

    QString m_sql;
    bool m_paramCheck = true;
    QString m_engineSql;          // with "?" for each parameter
    QStringList m_placeholders;   // parameter name per "?"
    QHash<QString, QVariant> m_params;  // by lower-case name, set by hand
    bool m_dynamicFields = false;
    int m_rowsAffected = 0;
};

}  // namespace data
