#include "output/freiabfrage.h"

#include "core/leserolle.h"
#include "platform/data/connection.h"
#include "platform/data/freestatement.h"
#include "platform/data/querydataset.h"
#include "platform/data/sqllexer.h"

#include <QLocale>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace freiabfrage {
namespace {

int g_zeitlimit = 60;
qint64 g_zwischenspeicher = 1024 * 1024;  // kB

// ---- What the statement may name -------------------------------------------

// Words followed by "(" that call no function.
const QSet<QString>& schluesselwoerter()
{
    static const QSet<QString> w = {
        QStringLiteral("select"), QStringLiteral("from"),   QStringLiteral("where"),     QStringLiteral("and"),
        QStringLiteral("or"),     QStringLiteral("not"),    QStringLiteral("in"),        QStringLiteral("exists"),
        QStringLiteral("on"),     QStringLiteral("join"),   QStringLiteral("using"),     QStringLiteral("by"),
        QStringLiteral("having"), QStringLiteral("when"),   QStringLiteral("then"),      QStringLiteral("else"),
        QStringLiteral("case"),   QStringLiteral("over"),   QStringLiteral("filter"),    QStringLiteral("group"),
        QStringLiteral("any"),    QStringLiteral("some"),   QStringLiteral("all"),       QStringLiteral("union"),
        QStringLiteral("intersect"), QStringLiteral("except"), QStringLiteral("values"), QStringLiteral("lateral"),
        QStringLiteral("distinct"), QStringLiteral("between"), QStringLiteral("is"),     QStringLiteral("like"),
        QStringLiteral("ilike"),  QStringLiteral("array"),  QStringLiteral("row"),       QStringLiteral("with"),
        QStringLiteral("recursive"), QStringLiteral("limit"), QStringLiteral("offset"),  QStringLiteral("within"),
        QStringLiteral("as"),     QStringLiteral("materialized"),
    };
    return w;
}

// Names written apart by blanks, as a list.
QStringList woerter(std::initializer_list<const char*> gruppen)
{
    QStringList l;
    for (const char* g : gruppen) l << QString::fromLatin1(g).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return l;
}

// Words of the engine's grammar written like a call that call no function:
// CAST (…); on the server also COALESCE, NULLIF, GREATEST, LEAST, TRIM (…
// FROM …), GROUPING (…) and the clock's keywords with a precision
// (current_timestamp(3)), none of them a function of its catalogue.
const QSet<QString>& grammatik(data::Engine engine)
{
    static const QSet<QString> postgres = {
        QStringLiteral("cast"),     QStringLiteral("coalesce"),          QStringLiteral("nullif"),
        QStringLiteral("greatest"), QStringLiteral("least"),             QStringLiteral("trim"),
        QStringLiteral("grouping"), QStringLiteral("current_time"),      QStringLiteral("current_timestamp"),
        QStringLiteral("localtime"), QStringLiteral("localtimestamp"),
    };
    static const QSet<QString> sqlite = {QStringLiteral("cast")};
    return engine == data::Engine::PostgreSQL ? postgres : sqlite;
}

// Words that write, or that only a second command could use.
const QSet<QString>& schreibwoerter()
{
    static const QSet<QString> w = {
        QStringLiteral("insert"),   QStringLiteral("update"), QStringLiteral("delete"),  QStringLiteral("merge"),
        QStringLiteral("truncate"), QStringLiteral("into"),   QStringLiteral("drop"),    QStringLiteral("create"),
        QStringLiteral("alter"),    QStringLiteral("grant"),  QStringLiteral("revoke"),  QStringLiteral("copy"),
        QStringLiteral("commit"),   QStringLiteral("rollback"), QStringLiteral("begin"), QStringLiteral("savepoint"),
        QStringLiteral("pragma"),   QStringLiteral("attach"), QStringLiteral("detach"),  QStringLiteral("vacuum"),
        QStringLiteral("uescape"),
    };
    return w;
}


using data::sql::Token;
using Art = data::sql::TokenKind;

bool ist(const std::vector<Token>& t, size_t k, Art art, const char* text)
{
    return k < t.size() && t[k].kind == art && t[k].text.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// Where a FROM list names its next item: after FROM, JOIN, LATERAL or ",".
bool vorFromEintrag(const std::vector<Token>& t, qsizetype k)
{
    return k >= 0 && (ist(t, size_t(k), Art::Word, "from") || ist(t, size_t(k), Art::Word, "join") ||
                      ist(t, size_t(k), Art::Word, "lateral") || ist(t, size_t(k), Art::Symbol, ","));
}

// Whether the name at k, followed by "(", is an alias with its column list
// ("from (values (1)) v(n)", "from projekt p(a, b)",
// "from generate_series(1, 3) g(n)") rather than a call.
bool aliasSpalten(const std::vector<Token>& t, size_t k, const std::vector<qsizetype>& auf)
{
    if (k == 0) return false;
    const Token& vor = t[k - 1];
    if (vor.kind == Art::Symbol && vor.text == QLatin1String(")")) {
        const qsizetype p = auf[k - 1];  // its "("
        if (p < 0) return false;
        return vorFromEintrag(t, p - 1) ||
               (p >= 1 && (t[size_t(p - 1)].kind == Art::Word || t[size_t(p - 1)].kind == Art::Name) && vorFromEintrag(t, p - 2));
    }
    if (vor.kind == Art::Name || (vor.kind == Art::Word && !schluesselwoerter().contains(vor.text.toLower())))
        return vorFromEintrag(t, qsizetype(k) - 2);
    return false;
}

// Where PostgreSQL's grammar reads "word (" as no call: ROLLUP (…) and
// CUBE (…) as an item of GROUP BY or of GROUPING SETS (inside ROLLUP (…) or
// any other expression they are calls), SETS after GROUPING, the sampling
// methods SYSTEM and BERNOULLI after TABLESAMPLE and their REPEATABLE (…).
bool ohneAufruf(const std::vector<Token>& t, size_t k, const std::vector<qsizetype>& auf)
{
    const qsizetype vor = qsizetype(k) - 1;
    if (vor < 0) return false;
    const Token& w = t[k];
    if (data::sql::isWord(w, "sets")) return ist(t, size_t(vor), Art::Word, "grouping");
    auto methode = [&](qsizetype m) {
        return m >= 1 && (ist(t, size_t(m), Art::Word, "system") || ist(t, size_t(m), Art::Word, "bernoulli")) &&
               ist(t, size_t(m - 1), Art::Word, "tablesample");
    };
    if (data::sql::isWord(w, "system") || data::sql::isWord(w, "bernoulli")) return methode(qsizetype(k));
    if (data::sql::isWord(w, "repeatable"))
        return ist(t, size_t(vor), Art::Symbol, ")") && auf[size_t(vor)] >= 1 && methode(auf[size_t(vor)] - 1);
    if (!data::sql::isWord(w, "rollup") && !data::sql::isWord(w, "cube")) return false;
    // "GROUP BY", also with DISTINCT or ALL; "GROUPING SETS (".
    auto gruppeBy = [&](qsizetype m) {
        if (m >= 0 && (ist(t, size_t(m), Art::Word, "distinct") || ist(t, size_t(m), Art::Word, "all"))) --m;
        return m >= 1 && ist(t, size_t(m), Art::Word, "by") && ist(t, size_t(m - 1), Art::Word, "group");
    };
    auto mengen = [&](qsizetype m) {
        return m >= 2 && ist(t, size_t(m), Art::Symbol, "(") && ist(t, size_t(m - 1), Art::Word, "sets") &&
               ist(t, size_t(m - 2), Art::Word, "grouping");
    };
    if (gruppeBy(vor) || mengen(vor)) return true;
    if (!ist(t, size_t(vor), Art::Symbol, ",")) return false;
    // After a ",": back over the items before it at the same depth to
    // what begins the list; any clause or query on the way ends the search.
    static const char* const ende[] = {"select", "from",   "where",  "having", "window",    "union",  "intersect",
                                       "except", "limit",  "offset", "fetch",  "for",       "on",     "using",
                                       "values", "with",   "as",     "order",  "partition", "returning"};
    for (qsizetype m = vor - 1; m >= 0; --m) {
        const Token& x = t[size_t(m)];
        if (ist(t, size_t(m), Art::Symbol, ")")) {
            m = auf[size_t(m)];
            if (m < 0) return false;
            continue;
        }
        if (ist(t, size_t(m), Art::Symbol, "(")) return mengen(m);
        if (x.kind != Art::Word) continue;
        if (data::sql::isWord(x, "by")) return gruppeBy(m);
        if ((data::sql::isWord(x, "distinct") || data::sql::isWord(x, "all")) && gruppeBy(m)) return true;
        for (const char* e : ende)
            if (data::sql::isWord(x, e)) return false;
    }
    return false;
}

// ---- German refusals for what the engine refused ---------------------------

// The first word of the statement, as the engine reads it.
QString erstesWort(const QString& sql, data::Engine engine)
{
    const data::sql::Reading r = data::sql::lex(sql, engine);
    return !r.tokens.empty() && r.tokens.front().kind == Art::Word ? r.tokens.front().text.toLower() : QString();
}

QString deutsch(const data::DbError& e, data::Engine engine, const QString& sql, bool fuerBericht = false)
{
    switch (data::freeStatementBound(e, engine)) {
    case data::FreeStatementBound::TimeLimit: return zeitlimitMeldung();
    case data::FreeStatementBound::Result: return fuerBericht ? berichtGrenzeMeldung() : grenzeMeldung();
    case data::FreeStatementBound::TemporaryFiles: return zwischenspeicherMeldung(engine);
    case data::FreeStatementBound::Value: return wertMeldung();
    case data::FreeStatementBound::Program: return umfangMeldung();
    case data::FreeStatementBound::None: break;
    }
    const QString code = e.code();
    QString satz = QStringLiteral("Die Abfrage konnte nicht ausgeführt werden.");
    const QString wort = erstesWort(sql, engine);
    if (engine == data::Engine::PostgreSQL) {
        // The server takes the statement as a cursor's query, and a command
        // that is none is a syntax error there.
        if (code == QLatin1String("42601") && schreibwoerter().contains(wort))
            satz = QStringLiteral("Die Abfrage wollte Daten ändern. Eine freie Abfrage darf nur lesen.");
        else if (code == QLatin1String("42601") && wort != QLatin1String("select") && wort != QLatin1String("with") &&
                 wort != QLatin1String("values") && wort != QLatin1String("table"))
            satz = QStringLiteral("Es sind nur lesende Abfragen erlaubt, die mit SELECT oder WITH beginnen.");
        else if (code == QLatin1String("25006"))
            satz = QStringLiteral("Die Abfrage wollte Daten ändern. Eine freie Abfrage darf nur lesen.");
        else if (code == QLatin1String("42601"))
            satz = QStringLiteral("Die Abfrage enthält einen Syntaxfehler.");
        else if (code == QLatin1String("42501"))
            satz = QStringLiteral("Für diese Abfrage fehlt die Berechtigung in der Datenbank.");
        // program_limit_exceeded and its kind: a bound of the server's.
        else if (code.startsWith(QLatin1String("54")))
            satz = QStringLiteral("Die Abfrage überschreitet eine Grenze des Datenbankservers.");
        else if (code.startsWith(QLatin1String("42")))
            satz = QStringLiteral("Die Abfrage nennt eine Tabelle, Spalte oder Funktion, die es nicht gibt oder die so nicht passt.");
    } else {
        if (code == QLatin1String("8"))
            satz = QStringLiteral("Die Abfrage wollte Daten ändern. Eine freie Abfrage darf nur lesen.");
        else if (code == QLatin1String("23"))
            satz = QStringLiteral("Für diese Abfrage fehlt die Berechtigung in der Datenbank.");
        else if (e.message().contains(QLatin1String("syntax error")))
            satz = QStringLiteral("Die Abfrage enthält einen Syntaxfehler.");
        else if (e.message().startsWith(QLatin1String("no such")))
            satz = QStringLiteral("Die Abfrage nennt eine Tabelle, Spalte oder Funktion, die es nicht gibt oder die so nicht passt.");
    }
    return satz + QStringLiteral("\n\nMeldung der Datenbank: ") + e.message();
}

}  // namespace

const QStringList& ohneSpeichergrenze()
{
    // Path queries keep every item a filter looks at, the aggregates a
    // copy of every value of their group before one value is made of them;
    // nothing on the server stops either short of its memory.
    static const QStringList f = woerter({
        "jsonb_path_exists jsonb_path_match jsonb_path_query jsonb_path_query_array jsonb_path_query_first "
        "jsonb_path_exists_tz jsonb_path_match_tz jsonb_path_query_tz jsonb_path_query_array_tz "
        "jsonb_path_query_first_tz array_agg jsonb_agg jsonb_object_agg",
    });
    return f;
}

const QStringList& erlaubteFunktionen(data::Engine engine)
{
    // Functions that only compute from their arguments and the rows of the
    // statement, by family. Nothing that reaches beyond the statement: files,
    // other sessions, sleeping, settings, large objects, locks, the WAL,
    // extensions, replication, statistics, signals to other processes, the
    // connection's own history (changes(), last_insert_rowid()) or the engine's
    // build. Every name is one of the engine's catalogue (PostgreSQL 15:
    // pg_proc, SQLite 3.40: its functions and table-valued modules).
    //
    // Volatile on PostgreSQL, reviewed and taken: random() (the session's
    // generator; its seed cannot be set, setseed stays refused) and
    // clock_timestamp() (reads the clock). Every other one here is immutable
    // or stable. On the server none holds more than the engine's bound on a
    // value (1 GB) at a time; those that do are left out (see
    // ohneSpeichergrenze).
    static const QStringList postgres = woerter({
        // aggregates
        "count sum avg min max string_agg bool_and bool_or every bit_and bit_or bit_xor stddev stddev_pop "
        "stddev_samp variance var_pop var_samp corr covar_pop covar_samp regr_avgx regr_avgy regr_count regr_intercept "
        "regr_r2 regr_slope regr_sxx regr_sxy regr_syy mode percentile_cont percentile_disc json_agg json_object_agg",
        // window functions
        "row_number rank dense_rank percent_rank cume_dist ntile lag lead first_value last_value nth_value",
        // numbers
        "abs cbrt ceil ceiling degrees div exp factorial floor gcd lcm ln log log10 min_scale mod pi power radians "
        "round scale sign sqrt trim_scale trunc width_bucket random num_nulls num_nonnulls acos acosd asin asind atan "
        "atand atan2 atan2d cos cosd cot cotd sin sind tan tand sinh cosh tanh asinh acosh atanh",
        // texts
        "ascii bit_length btrim char_length character_length chr concat concat_ws format initcap left length lower "
        "lpad ltrim md5 normalize octet_length overlay position quote_ident quote_literal quote_nullable repeat "
        "replace reverse right rpad rtrim split_part starts_with string_to_array string_to_table strpos substr "
        "substring to_ascii to_hex translate unistr upper encode decode sha224 sha256 sha384 sha512 convert_from "
        "convert_to to_char to_number",
        // regular expressions
        "regexp_count regexp_instr regexp_like regexp_match regexp_matches regexp_replace regexp_split_to_array "
        "regexp_split_to_table regexp_substr",
        // dates and times
        "age clock_timestamp date date_bin date_part date_trunc extract isfinite justify_days justify_hours "
        "justify_interval make_date make_interval make_time make_timestamp make_timestamptz now statement_timestamp "
        "transaction_timestamp to_date to_timestamp timezone overlaps",
        // json and jsonb
        "to_json to_jsonb array_to_json row_to_json json_build_array jsonb_build_array json_build_object "
        "jsonb_build_object json_object jsonb_object json_array_length jsonb_array_length json_each jsonb_each "
        "json_each_text jsonb_each_text json_extract_path jsonb_extract_path json_extract_path_text "
        "jsonb_extract_path_text json_object_keys jsonb_object_keys json_populate_record jsonb_populate_record "
        "json_populate_recordset jsonb_populate_recordset json_array_elements jsonb_array_elements "
        "json_array_elements_text jsonb_array_elements_text json_typeof jsonb_typeof json_to_record jsonb_to_record "
        "json_to_recordset jsonb_to_recordset json_strip_nulls jsonb_strip_nulls jsonb_set jsonb_set_lax jsonb_insert "
        "jsonb_pretty",
        // arrays and sets of rows
        "array_append array_cat array_dims array_fill array_length array_lower array_ndims array_position "
        "array_positions array_prepend array_remove array_replace array_to_string array_upper cardinality trim_array "
        "unnest generate_series generate_subscripts",
    });
    // Not deterministic on SQLite, reviewed and taken: random() (as above).
    static const QStringList sqlite = woerter({
        // aggregates and window functions
        "count sum total avg min max group_concat json_group_array json_group_object row_number rank dense_rank "
        "percent_rank cume_dist ntile lag lead first_value last_value nth_value",
        // numbers
        "abs round trunc floor ceil ceiling mod power pow sqrt sign exp ln log log10 log2 pi degrees radians acos "
        "acosh asin asinh atan atan2 atanh cos cosh sin sinh tan tanh random",
        // texts and values
        "lower upper length substr substring instr replace trim ltrim rtrim like glob printf format char unicode hex "
        "quote soundex typeof coalesce ifnull nullif iif",
        // dates and times
        "date time datetime julianday strftime unixepoch",
        // json, its table-valued functions among them
        "json json_array json_array_length json_extract json_insert json_object json_patch json_quote json_remove "
        "json_replace json_set json_type json_valid json_each json_tree",
    });
    return engine == data::Engine::PostgreSQL ? postgres : sqlite;
}

namespace {

// A name of the statement as the check reads it.
struct Stelle {
    enum Art { Aufruf, Name, Bezeichnung } art;  // a call; a name; a keyword, type or alias before "("
    QString name;                                 // as written, "schema.f" for a function of a schema
    size_t k;                                     // its token
};

struct Gelesen {
    QString text;                           // as the engine receives it
    QString fehler;                         // a comment, text or name left open
    std::vector<Token> t;                   // without a closing ";"
    QList<QPair<QString, bool>> parameter;  // as written; whether the program's own, read where it was put
    std::vector<Stelle> stellen;
};

// The statement as the engine receives it, read as the engine reads it: the
// program's parameters are put in the engine's form by the same conversion
// the data set uses, and the converted text is read again. A placeholder the
// engine would not read as one parameter at its place is no parameter of the
// program.
Gelesen lesenIntern(const QString& sql, data::Engine engine)
{
    Gelesen g;
    const data::sql::Placeholders p = data::sql::placeholders(sql, engine);
    g.text = p.text;
    data::sql::Reading r = data::sql::lex(p.text, engine);
    g.fehler = r.error;
    g.t = std::move(r.tokens);
    std::vector<Token>& t = g.t;
    if (!t.empty() && ist(t, t.size() - 1, Art::Symbol, ";")) t.pop_back();

    std::vector<bool> gelesen(p.at.size(), false);
    for (const Token& k : t) {
        if (k.kind != Art::Parameter) continue;
        const auto stelle = std::find(p.at.begin(), p.at.end(), k.begin);
        if (stelle != p.at.end()) {
            const size_t i = size_t(stelle - p.at.begin());
            const QString platzhalter =
                engine == data::Engine::PostgreSQL ? QLatin1Char('$') + QString::number(i + 1) : QStringLiteral("?");
            if (k.text == platzhalter) {
                gelesen[i] = true;
                g.parameter << qMakePair(QLatin1Char(':') + p.names.at(qsizetype(i)), true);
                continue;
            }
        }
        g.parameter << qMakePair(k.text, false);
    }
    for (size_t i = 0; i < gelesen.size(); ++i)
        if (!gelesen[i]) g.parameter << qMakePair(QLatin1Char(':') + p.names.at(qsizetype(i)), false);

    // The matching ")" of each "(", and the "(" of each ")".
    std::vector<qsizetype> paar(t.size(), -1), auf(t.size(), -1);
    std::vector<size_t> offen;
    for (size_t k = 0; k < t.size(); ++k) {
        if (ist(t, k, Art::Symbol, "(")) offen.push_back(k);
        else if (ist(t, k, Art::Symbol, ")") && !offen.empty()) {
            paar[offen.back()] = qsizetype(k);
            auf[k] = qsizetype(offen.back());
            offen.pop_back();
        }
    }

    for (size_t k = 0; k < t.size(); ++k) {
        const Token& tok = t[k];
        if (tok.kind != Art::Word && tok.kind != Art::Name) continue;
        const QString& name = tok.text;
        const bool wort = tok.kind == Art::Word;
        if (!ist(t, k + 1, Art::Symbol, "(")) {
            g.stellen.push_back({Stelle::Name, name, k});
            continue;
        }
        // A function of a schema is never one of the plain ones.
        if (k > 0 && ist(t, k - 1, Art::Symbol, ".")) {
            g.stellen.push_back({Stelle::Aufruf, (k > 1 ? t[k - 2].text + QLatin1Char('.') : QString()) + name, k});
            continue;
        }
        bool bezeichnung = wort && (schluesselwoerter().contains(name.toLower()) || grammatik(engine).contains(name.toLower()));
        // The server's grouping sets and sampling methods.
        bezeichnung = bezeichnung || (wort && engine == data::Engine::PostgreSQL && ohneAufruf(t, k, auf));
        // A type after AS or "::" (numeric(10,2)), or columns of an alias.
        bezeichnung = bezeichnung || (k > 0 && (ist(t, k - 1, Art::Word, "as") || ist(t, k - 1, Art::Symbol, "::")));
        bezeichnung = bezeichnung || aliasSpalten(t, k, auf);
        // The name and columns of a WITH query: "name (a, b) AS (SELECT",
        // plain names inside, a query after it (never a function's
        // arguments with a column definition list after it).
        if (!bezeichnung && k > 0 &&
            (ist(t, k - 1, Art::Word, "with") || ist(t, k - 1, Art::Word, "recursive") || ist(t, k - 1, Art::Symbol, ","))) {
            const qsizetype zu = paar[k + 1];
            bool namen = zu > 0;
            for (qsizetype m = qsizetype(k) + 2; namen && m < zu; ++m)
                namen = t[size_t(m)].kind == Art::Name || (t[size_t(m)].kind == Art::Word && (m - qsizetype(k)) % 2 == 0) ||
                        (ist(t, size_t(m), Art::Symbol, ",") && (m - qsizetype(k)) % 2 == 1);
            if (namen && ist(t, size_t(zu) + 1, Art::Word, "as")) {
                size_t m = size_t(zu) + 2;
                if (ist(t, m, Art::Word, "not")) ++m;
                if (ist(t, m, Art::Word, "materialized")) ++m;
                bezeichnung = ist(t, m, Art::Symbol, "(") &&
                              (ist(t, m + 1, Art::Word, "select") || ist(t, m + 1, Art::Word, "with") ||
                               ist(t, m + 1, Art::Word, "values") || ist(t, m + 1, Art::Symbol, "("));
            }
        }
        g.stellen.push_back({bezeichnung ? Stelle::Bezeichnung : Stelle::Aufruf, name, k});
    }
    return g;
}

}  // namespace

Lesart lesen(const QString& sql, data::Engine engine)
{
    const Gelesen g = lesenIntern(sql, engine);
    Lesart l;
    l.text = g.text;
    l.fehler = g.fehler;
    for (const auto& p : g.parameter) l.parameter << p.first;
    for (const Stelle& s : g.stellen) (s.art == Stelle::Aufruf ? l.aufrufe : l.namen) << s.name;
    return l;
}

QString pruefen(const QString& sql, data::Engine engine, const QStringList& parameter)
{
    if (sql.size() > kHoechstLaenge)
        return QStringLiteral("Die Abfrage ist zu lang: erlaubt sind höchstens %1 Zeichen (64 KB).").arg(kHoechstLaenge);
    const Gelesen g = lesenIntern(sql, engine);
    if (!g.fehler.isEmpty()) return g.fehler;
    const std::vector<Token>& t = g.t;
    if (t.empty()) return QStringLiteral("Es ist keine Abfrage angegeben.");
    for (const Token& k : t)
        if (k.kind == Art::Symbol && k.text == QLatin1String(";"))
            return QStringLiteral("Es ist nur eine einzelne Abfrage (SELECT) erlaubt.");
    if (!ist(t, 0, Art::Word, "select") && !ist(t, 0, Art::Word, "with"))
        return QStringLiteral("Es sind nur lesende Abfragen erlaubt, die mit SELECT oder WITH beginnen.");

    QStringList fremd;
    QSet<QString> gesehen;
    for (const auto& [text, eigener] : g.parameter)
        if (!(eigener && parameter.contains(text.mid(1), Qt::CaseInsensitive)) && !gesehen.contains(text.toLower())) {
            gesehen.insert(text.toLower());
            fremd << text;
        }
    if (!fremd.isEmpty()) {
        if (parameter.isEmpty())
            return QStringLiteral("Die Abfrage enthält Parameter (%1). Eine freie Abfrage erhält keine Werte für Parameter.")
                .arg(fremd.join(QStringLiteral(", ")));
        return QStringLiteral("Die Abfrage enthält Parameter (%1), für die es keine Werte gibt. Erlaubt sind :%2.")
            .arg(fremd.join(QStringLiteral(", ")), parameter.join(QStringLiteral(", :")));
    }

    const bool server = engine == data::Engine::PostgreSQL;
    const QString ohneGrenze = QStringLiteral(": %1 kann auf dem Datenbankserver Speicher ohne Grenze belegen.");
    if (server) {
        // The server's path operators (jsonb @? jsonpath, jsonb @@ jsonpath)
        // run path queries: any operator the server reads that holds them.
        for (size_t k = 0; k < t.size(); ++k) {
            size_t e = k;
            QString op;
            while (e < t.size() && t[e].kind == Art::Symbol && t[e].text.size() == 1 &&
                   QStringLiteral("+-*/<>=~!@#%^&|`?").contains(t[e].text) && (e == k || t[e - 1].end == t[e].begin))
                op += t[e++].text;
            if (op.contains(QLatin1String("@?")) || op.contains(QLatin1String("@@")))
                return QStringLiteral("Der Operator „%1“ ist in einer freien Abfrage nicht erlaubt").arg(op) +
                       ohneGrenze.arg(QStringLiteral("er"));
            if (e > k) k = e - 1;
        }
    }
    const QStringList& funktionen = erlaubteFunktionen(engine);
    for (const Stelle& s : g.stellen) {
        if (s.art == Stelle::Aufruf) {
            if (server && ohneSpeichergrenze().contains(s.name.toLower()))
                return data::freeStatementFunctionRefused(s.name).chopped(1) + ohneGrenze.arg(QStringLiteral("sie"));
            if (!funktionen.contains(s.name.toLower())) return data::freeStatementFunctionRefused(s.name);
            continue;
        }
        if (s.art != Stelle::Name) continue;
        const bool wort = t[s.k].kind == Art::Word;
        if (data::isEngineCatalogName(s.name))
            return QStringLiteral("Der Name „%1“ ist in einer freien Abfrage nicht erlaubt.").arg(s.name);
        if (wort && schreibwoerter().contains(s.name.toLower()))
            return QStringLiteral("Das Wort „%1“ ist in einer freien Abfrage nicht erlaubt: sie darf nur lesen.").arg(s.name);
        // Row locks: FOR SHARE, FOR KEY SHARE (FOR UPDATE is refused above).
        if (wort && s.name.compare(QLatin1String("for"), Qt::CaseInsensitive) == 0 &&
            (ist(t, s.k + 1, Art::Word, "share") || ist(t, s.k + 1, Art::Word, "key") || ist(t, s.k + 1, Art::Word, "no")))
            return QStringLiteral("Das Sperren von Zeilen (%1 %2) ist in einer freien Abfrage nicht erlaubt.")
                .arg(s.name, t[s.k + 1].text);
    }
    return QString();
}

int zeitlimit() { return g_zeitlimit; }
void zeitlimitSetzen(int sekunden) { g_zeitlimit = qMax(1, sekunden); }

QString zeitlimitMeldung()
{
    return QStringLiteral("Die Abfrage wurde nach %1 %2 abgebrochen.")
        .arg(g_zeitlimit)
        .arg(g_zeitlimit == 1 ? QStringLiteral("Sekunde") : QStringLiteral("Sekunden"));
}

QString grenzeMeldung()
{
    return QStringLiteral("Das Ergebnis der Abfrage ist zu groß: erlaubt sind höchstens %1 Zeilen und %2 MB. Die Abfrage "
                          "wurde abgebrochen; bitte das Ergebnis mit WHERE oder LIMIT eingrenzen.")
        .arg(QLocale(QLocale::German).toString(kHoechstZeilen))
        .arg(kHoechstBytes / (1024 * 1024));
}

QString berichtGrenzeMeldung()
{
    return QStringLiteral("Das Ergebnis der Abfrage ist für einen Bericht zu groß: ein Bericht druckt höchstens %1 Zeilen "
                          "und %2 MB. Die Abfrage wurde abgebrochen; bitte das Ergebnis mit WHERE oder LIMIT eingrenzen.")
        .arg(QLocale(QLocale::German).toString(kBerichtZeilen))
        .arg(kBerichtBytes / (1024 * 1024));
}

QString wertMeldung()
{
    return QStringLiteral("Ein einzelner Wert der Abfrage ist zu groß: erlaubt sind höchstens %1 KB je Wert. Die Abfrage "
                          "wurde abgebrochen.")
        .arg(kHoechstWert / 1024);
}

QString umfangMeldung()
{
    return QStringLiteral("Die Abfrage ist für eine freie Abfrage zu umfangreich; bitte sie vereinfachen oder in mehrere "
                          "Abfragen aufteilen.");
}

qint64 zwischenspeicher() { return g_zwischenspeicher; }
void zwischenspeicherSetzen(qint64 kilobytes) { g_zwischenspeicher = qBound(qint64(1), kilobytes, qint64(INT_MAX)); }

QString zwischenspeicherMeldung(data::Engine engine)
{
    const qint64 kb = g_zwischenspeicher;
    const QString menge = kb % (1024 * 1024) == 0 ? QStringLiteral("%1 GB").arg(kb / (1024 * 1024))
                          : kb % 1024 == 0        ? QStringLiteral("%1 MB").arg(kb / 1024)
                                                  : QStringLiteral("%1 KB").arg(kb);
    return QStringLiteral("Die Abfrage braucht zu viel Zwischenspeicher %1 (mehr als %2) und wurde abgebrochen; bitte "
                          "das Ergebnis mit WHERE eingrenzen.")
        .arg(engine == data::Engine::PostgreSQL ? QStringLiteral("auf dem Server") : QStringLiteral("auf diesem Rechner"),
             menge);
}

void lesendOeffnen(data::QueryDataSet& abfrage, bool fuerBericht)
{
    data::Connection* c = abfrage.connection();
    if (!c) {
        abfrage.open();  // reports the missing connection
        return;
    }
    const data::Engine engine = c->engine();
    // Under the reading role, never with the login's own rights.
    QString mangel;
    try {
        if (engine == data::Engine::PostgreSQL) mangel = leserolle::mangel(*c);
    } catch (const data::ConnectionLost&) {
        throw;
    } catch (const data::DbError& e) {
        throw data::DbError(deutsch(e, engine, abfrage.sql()), e.code());
    }
    if (!mangel.isEmpty()) throw data::DbError(mangel);
    data::FreeStatementBounds grenzen;
    grenzen.functions = erlaubteFunktionen(engine);
    if (engine == data::Engine::PostgreSQL) grenzen.readingRole = leserolle::name(c->settings().databaseName);
    grenzen.timeLimitMs = g_zeitlimit * 1000;
    grenzen.resultRows = fuerBericht ? kBerichtZeilen : kHoechstZeilen;
    grenzen.resultBytes = fuerBericht ? kBerichtBytes : kHoechstBytes;
    grenzen.valueBytes = kHoechstWert;
    grenzen.programSteps = kHoechstSchritte;
    grenzen.tempFileKb = g_zwischenspeicher;
    try {
        data::openFreeStatement(abfrage, grenzen);
    } catch (const data::FreeStatementRefused& e) {
        throw data::DbError(e.message(), e.code());
    } catch (const data::DbError& e) {
        throw data::DbError(deutsch(e, engine, abfrage.sql(), fuerBericht), e.code());
    }
}

}  // namespace freiabfrage
