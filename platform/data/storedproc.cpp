/*
 * Keeps procedures that insert one row and return its number, each described as JSON, in step with
 * both engines, and runs them through StoredProc. On PostgreSQL, installProcedure creates a SQL
 * function and keeps the JSON as that function's comment. On SQLite it writes the JSON into the
 * stp_catalog table, creating the table on the first install. procedureNames, hasProcedure and
 * procedureDefinition read these back under lower-case names. StoredProc resolves its definition
 * again after each change of name, definition or connection, builds its statement and converters
 * on the next execProc, and stores the returned number under the first parameter's name.
 */
#include "platform/data/storedproc.h"

#include "platform/data/field.h"
#include "platform/data/tabledataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include "platform/data/wallclock.h"

namespace data {
namespace {

// Gives the text stored under the JSON "type" key. typeOfName is its inverse, so both must cover
// the same enumerators. A value outside the switch falls back to "String".
const char* typeName(FieldType t) {
    switch (t) {
    case FieldType::String: return "String";
    case FieldType::Integer: return "Integer";
    case FieldType::Float: return "Float";
    case FieldType::Boolean: return "Boolean";
    case FieldType::DateTime: return "DateTime";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::Memo: return "Memo";
    case FieldType::Bytes: return "Bytes";
    }
    return "String";
}

// Compares against typeName for each of the eight types in turn. An unknown or empty name gives
// nullopt, and fromJson then rejects the whole description.
std::optional<FieldType> typeOfName(const QString& n) {
    for (FieldType t : {FieldType::String, FieldType::Integer, FieldType::Float, FieldType::Boolean,
                        FieldType::DateTime, FieldType::AutoInc, FieldType::Memo, FieldType::Bytes})
        if (n == QLatin1String(typeName(t))) return t;
    return std::nullopt;
}

// Gives the argument types both for CREATE FUNCTION and for naming the function in COMMENT ON.
// AutoInc becomes plain integer because arguments only carry values. The String size is not used,
// so a varchar argument has no length.
QString pgType(FieldType t) {
    switch (t) {
    case FieldType::String: return QStringLiteral("varchar");
    case FieldType::Integer:
    case FieldType::AutoInc: return QStringLiteral("integer");
    case FieldType::Float: return QStringLiteral("double precision");
    case FieldType::Boolean: return QStringLiteral("boolean");
    case FieldType::DateTime: return QStringLiteral("timestamp");
    case FieldType::Memo: return QStringLiteral("text");
    case FieldType::Bytes: return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

// Rejects a definition before any SQL is built from it. Name, table, every parameter name and a
// non-empty stamp column must pass checkedIdentifier. The output parameter must come first and be
// the only one: params (lfdnr out, kommnr, menge out) fail at i = 2.
void checkDef(const ProcedureDef& def) {
    checkedIdentifier(def.name);
    checkedIdentifier(def.table);
    if (!def.stampColumn.isEmpty()) checkedIdentifier(def.stampColumn);
    if (def.params.isEmpty() || !def.params.first().output)
        throw DbError(QStringLiteral("Prozedur '%1': der erste Parameter muss der Ausgabeparameter sein.").arg(def.name));
    for (int i = 0; i < def.params.size(); ++i) {
        checkedIdentifier(def.params.at(i).name);
        if (i > 0 && def.params.at(i).output)
            throw DbError(QStringLiteral("Prozedur '%1': nur ein Ausgabeparameter ist möglich.").arg(def.name));
    }
}

// Looks up stp_catalog in sqlite_master without regard to case. The readers can then answer an
// empty list or nullopt on a database where nothing was installed, instead of failing on a missing
// table.
bool sqliteCatalogExists(Connection& c) {
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"),
                         {QStringLiteral("stp_catalog")});
    return q.next() && q.value(0).toInt() > 0;
}

}  // namespace

// Writes compact JSON with the keys name, table, stamp and params. Each parameter's type is
// written as its typeName text so fromJson can map it back. An empty stamp column is written as an
// empty string.
QString ProcedureDef::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("table"), table);
    o.insert(QStringLiteral("stamp"), stampColumn);
    QJsonArray ps;
    for (const ProcedureParam& p : params) {
        QJsonObject po;
        po.insert(QStringLiteral("name"), p.name);
        po.insert(QStringLiteral("type"), QLatin1String(typeName(p.type)));
        po.insert(QStringLiteral("size"), p.size);
        po.insert(QStringLiteral("output"), p.output);
        ps.append(po);
    }
    o.insert(QStringLiteral("params"), ps);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Missing keys read as empty strings, 0 or false. Returns nullopt when the text is not a JSON
// object, when a parameter has an unknown type, or when name, table or params end up empty. The
// rule that the output parameter comes first is left to checkDef.
std::optional<ProcedureDef> ProcedureDef::fromJson(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    ProcedureDef d;
    d.name = o.value(QStringLiteral("name")).toString();
    d.table = o.value(QStringLiteral("table")).toString();
    d.stampColumn = o.value(QStringLiteral("stamp")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("params")).toArray()) {
        const QJsonObject po = v.toObject();
        ProcedureParam p;
        p.name = po.value(QStringLiteral("name")).toString();
        const auto t = typeOfName(po.value(QStringLiteral("type")).toString());
        if (!t) return std::nullopt;
        p.type = *t;
        p.size = po.value(QStringLiteral("size")).toInt();
        p.output = po.value(QStringLiteral("output")).toBool();
        d.params << p;
    }
    if (d.name.isEmpty() || d.table.isEmpty() || d.params.isEmpty()) return std::nullopt;
    return d;
}

// Both installed forms use lower-case names. Every parameter after the first becomes an argument
// and fills the column of its name, bound by position. For params (lfdnr, kommnr, menge) the body
// is INSERT INTO table (kommnr, menge, stamp) VALUES ($1, $2, now()) RETURNING lfdnr.
void installProcedure(Connection& c, const ProcedureDef& def) {
    checkDef(def);
    const QString name = def.name.toLower();
    QStringList args, argTypes, cols, vals;
    for (int i = 1; i < def.params.size(); ++i) {
        const ProcedureParam& p = def.params.at(i);
        args << p.name.toLower() + QLatin1Char(' ') + pgType(p.type);
        argTypes << pgType(p.type);
        cols << p.name.toLower();
        // Starting i at 1 skips the output parameter at index 0, so $i equals the argument's
        // position.
        vals << QStringLiteral("$%1").arg(i);
    }
    if (!def.stampColumn.isEmpty()) {
        cols << def.stampColumn.toLower();
        vals << QStringLiteral("now()");
    }
    // The commit is reached only after both CREATE FUNCTION and COMMENT ON have succeeded, so a
    // function and its description are written in the same transaction.
    if (c.engine() == Engine::PostgreSQL) {
        Transaction tx(c);
        c.exec(QStringLiteral("CREATE FUNCTION %1(%2) RETURNS integer LANGUAGE sql AS $body$ "
                              "INSERT INTO %3 (%4) VALUES (%5) RETURNING %6 $body$")
                   .arg(name, args.join(QStringLiteral(", ")), def.table, cols.join(QStringLiteral(", ")),
                        vals.join(QStringLiteral(", ")), def.params.first().name.toLower()));
        // The description is built from checked names only; quotes doubled anyway.
        QString json = def.toJson();
        json.replace(QLatin1Char('\''), QStringLiteral("''"));
        // COMMENT ON FUNCTION names the function together with its argument types, so argTypes
        // must list them in the same order as the CREATE statement.
        c.exec(QStringLiteral("COMMENT ON FUNCTION %1(%2) IS '%3'").arg(name, argTypes.join(QStringLiteral(", ")), json));
        tx.commit();
        return;
    }
    // On SQLite only the description is stored, and execProc runs the INSERT itself. An existing
    // name is refused with DbError before the insert; the name column, as primary key, would
    // reject it as well.
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS stp_catalog (name varchar(64) PRIMARY KEY, definition text)"));
    if (hasProcedure(c, name)) throw DbError(QStringLiteral("Die Prozedur '%1' ist bereits vorhanden.").arg(def.name));
    c.exec(QStringLiteral("INSERT INTO stp_catalog (name, definition) VALUES (?, ?)"), {name, def.toJson()});
}

// On PostgreSQL every function in the current schema is listed, not only those installed here. On
// SQLite a database without stp_catalog gives an empty list.
QStringList procedureNames(Connection& c) {
    QStringList out;
    if (c.engine() == Engine::PostgreSQL) {
        QSqlQuery q = c.exec(QStringLiteral("SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                            "WHERE n.nspname = current_schema() ORDER BY p.proname"));
        while (q.next()) out << q.value(0).toString().toLower();
        return out;
    }
    if (!sqliteCatalogExists(c)) return out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT name FROM stp_catalog ORDER BY name"));
    while (q.next()) out << q.value(0).toString().toLower();
    return out;
}

// Compares lower-cased names, so stp_Add_Los and stp_add_los count as the same procedure. The
// whole list is read again on each call.
bool hasProcedure(Connection& c, const QString& name) {
    return procedureNames(c).contains(name.toLower());
}

// On PostgreSQL the comment of the first matching function in the current schema is read. A
// function without a comment gives an empty text, which fromJson rejects, so the answer is
// nullopt, the same as for an unknown name.
std::optional<ProcedureDef> procedureDefinition(Connection& c, const QString& name) {
    QString json;
    if (c.engine() == Engine::PostgreSQL) {
        QSqlQuery q = c.exec(QStringLiteral("SELECT obj_description(p.oid, 'pg_proc') FROM pg_proc p "
                                            "JOIN pg_namespace n ON n.oid = p.pronamespace "
                                            "WHERE n.nspname = current_schema() AND p.proname = ?"),
                             {name.toLower()});
        if (!q.next()) return std::nullopt;
        json = q.value(0).toString();
    } else {
        if (!sqliteCatalogExists(c)) return std::nullopt;
        QSqlQuery q = c.exec(QStringLiteral("SELECT definition FROM stp_catalog WHERE name = ?"), {name.toLower()});
        if (!q.next()) return std::nullopt;
        json = q.value(0).toString();
    }
    return ProcedureDef::fromJson(json);
}

// ---------------------------------------------------------------------------

StoredProc::StoredProc(QObject* parent) : QObject(parent) {}

// Dropping m_loaded and m_sql makes the next execProc resolve the definition and build the
// statement again. setDefinition and setConnection do the same.
void StoredProc::setProcedureName(const QString& name) {
    m_name = name;
    m_loaded.reset();
    m_sql.clear();
}

// The declared name is used only when no procedure name has been set. A name set earlier is kept.
void StoredProc::setDefinition(const ProcedureDef& def) {
    m_declared = def;
    if (m_name.isEmpty()) m_name = def.name;
    m_loaded.reset();
    m_sql.clear();
}

// Resolves on first use and keeps the result in m_loaded until a setter clears it. The installed
// description is queried each time this resolves, even on PostgreSQL with a declared definition,
// where the query's result is then not used.
const ProcedureDef& StoredProc::definition() {
    if (!m_connection) throw DbError(QStringLiteral("Keine Verbindung zur Datenbank."));
    if (!m_loaded) {
        // The local engine runs what is installed; the server runs its function
        // with the parameters the component declares (or the installed ones).
        auto installed = procedureDefinition(*m_connection, m_name);
        if (m_connection->engine() == Engine::SQLite || !m_declared) {
            // On SQLite the installed description is required even when one is declared, and a
            // missing one throws here.
            if (!installed) throw DbError(QStringLiteral("Gespeicherte Prozedur '%1' nicht gefunden.").arg(m_name));
            m_loaded = installed;
        } else {
            m_loaded = m_declared;
        }
    }
    return *m_loaded;
}

// Uses the declared definition if there is one. Otherwise it uses the resolved one, which exists
// only after definition() has run; before that the list is empty. Names keep the case they were
// given.
QStringList StoredProc::paramNames() const {
    QStringList out;
    const auto& d = m_declared ? m_declared : m_loaded;
    if (d)
        for (const ProcedureParam& p : d->params) out << p.name;
    return out;
}

// The key is lower case with every colon removed, so ':KommNr' and 'kommnr' address the same
// value. param() normalises the same way.
void StoredProc::setParam(const QString& name, const QVariant& value) {
    m_values.insert(name.toLower().remove(QLatin1Char(':')), value);
}

QVariant StoredProc::param(const QString& name) const {
    return m_values.value(name.toLower().remove(QLatin1Char(':')));
}

// Builds the statement once and reuses it until m_sql is cleared. PostgreSQL calls the function
// with one ? per input parameter and reads the single result column. SQLite runs the INSERT
// directly and takes the engine's last insert id. A null result throws; otherwise the number is
// stored under the output parameter's name, so param(':lfdnr') returns it.
void StoredProc::execProc() {
    const ProcedureDef& def = definition();
    const bool server = m_connection->engine() == Engine::PostgreSQL;
    if (m_sql.isEmpty()) {
        QStringList marks, cols;
        m_inputNames.clear();
        m_converters.clear();
        for (int i = 1; i < def.params.size(); ++i) {
            const ProcedureParam& p = def.params.at(i);
            // Each input parameter gets one Field, in parameter order, that converts the caller's
            // value to the declared type before binding. m_converters and m_inputNames stay
            // aligned by index.
            m_converters.push_back(std::make_shared<Field>(nullptr, p.name, p.type, p.size, FieldKind::Data));
            m_inputNames << p.name.toLower();
            marks << QStringLiteral("?");
            cols << checkedIdentifier(p.name).toLower();
        }
        if (server) {
            m_sql = QStringLiteral("SELECT %1(%2)").arg(checkedIdentifier(def.name).toLower(), marks.join(QStringLiteral(", ")));
        } else {
            // On SQLite the stamp column gets its own ? and a fresh value on each call. On
            // PostgreSQL the function body fills it with now().
            if (!def.stampColumn.isEmpty()) {
                cols << checkedIdentifier(def.stampColumn).toLower();
                marks << QStringLiteral("?");
            }
            m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(checkedIdentifier(def.table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
    }
    QVariantList values;
    values.reserve(m_inputNames.size() + 1);
    // A parameter that was never set reads as an invalid QVariant and still passes through its
    // converter.
    for (int i = 0; i < m_inputNames.size(); ++i) values << m_converters[size_t(i)]->convert(m_values.value(m_inputNames.at(i)));
    QVariant result;
    if (server) {
        QSqlQuery& q = m_connection->execCached(m_sql, values);
        if (q.next()) result = q.value(0);
        q.finish();
    } else {
        if (!def.stampColumn.isEmpty()) {
            const QDateTime now = wallClockNow();
            // Rebuilding the time from hour, minute and second drops the milliseconds, so the
            // stamp has whole-second precision.
            values << wallClock(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        }
        QSqlQuery& q = m_connection->execCached(m_sql, values);
        result = q.lastInsertId();
        q.finish();
    }
    if (result.isNull()) throw DbError(QStringLiteral("Die Prozedur '%1' hat keine Nummer geliefert.").arg(def.name));
    m_values.insert(def.params.first().name.toLower(), result.toInt());
}

}  // namespace data
