/*
 * Has SQLite or PostgreSQL prepare a statement without running it and gathers what the engine
 * touched into a MotorLesart. For SQLite, an authorizer callback records the functions and tables,
 * and denying every other action makes the prepare fail. For PostgreSQL, the parse tree the server
 * sends back as notices is scanned for function and relation numbers, which are then looked up in
 * its catalogues. nummernAbweichung checks the "$n" numbering against that tree, and abweichung
 * compares an engine's reading with the check's Lesart, answering the first difference. Each
 * reader sets state on the connection (authorizer, session settings, notice receiver) and resets
 * it before returning.
 */
#include "lesartvergleich.h"

#include "platform/data/sqllexer.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace lesartvergleich {
namespace {

// Passed as the authorizer's user pointer, so the setup flag survives from the catalogue update to
// the ROWID read that follows it in a later call.
struct Mitschrift {
    MotorLesart* m;
    bool einrichtung = false;  // a table-valued function's table is being set up
};

int mitschreiben(void* p, int aktion, const char* a, const char* b, const char*, const char*)
{
    auto* s = static_cast<Mitschrift*>(p);
    MotorLesart* m = s->m;
    // Setting up a table-valued function's table on its first use: the
    // engine asks to change its catalogue, then reads its ROWID. Neither is
    // the statement's reading.
    const bool katalog = a && qstrcmp(a, "sqlite_master") == 0;
    if (aktion == SQLITE_UPDATE && katalog) {
        s->einrichtung = true;
        return SQLITE_OK;
    }
    if (s->einrichtung && aktion == SQLITE_READ && katalog && qstrcmp(b, "ROWID") == 0) {
        s->einrichtung = false;
        return SQLITE_OK;
    }
    // Any other call closes the setup window, so a later ROWID read of sqlite_master counts as the
    // statement's own reading.
    s->einrichtung = false;
    switch (aktion) {
    case SQLITE_FUNCTION:
        if (b) m->funktionen << QString::fromUtf8(b).toLower();
        return SQLITE_OK;
    case SQLITE_READ:
        // Recorded once per column read, so a table can appear several times; abweichung only asks
        // whether each is known.
        if (a) m->tabellen << QString::fromUtf8(a).toLower();
        return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

QStringList klein(const QStringList& l)
{
    QStringList out;
    for (const QString& s : l) out << s.toLower().section(QLatin1Char('.'), -1);
    return out;
}

}  // namespace

MotorLesart sqliteLiest(sqlite3* h, const QString& text)
{
    MotorLesart m;
    Mitschrift schrift{&m};
    sqlite3_set_authorizer(h, &mitschreiben, &schrift);
    sqlite3_stmt* st = nullptr;
    const void* rest = nullptr;
    // The length is in bytes, two per UTF-16 unit; rest points just after the first statement.
    const int rc = sqlite3_prepare16_v2(h, text.utf16(), int(text.size() * 2), &st, &rest);
    m.genommen = rc == SQLITE_OK && st;
    // The engine prepares the first statement only; a second one is never
    // run (the data set refuses it), and is not compared.
    if (m.genommen) {
        const auto* ende = reinterpret_cast<const char16_t*>(text.utf16()) + text.size();
        const auto* weiter = static_cast<const char16_t*>(rest);
        // Only comments or blanks left over prepare to a null statement and keep genommen; any
        // real second statement clears it. The authorizer is still set here, so that statement's
        // calls are recorded too.
        while (m.genommen && weiter < ende) {
            sqlite3_stmt* zweite = nullptr;
            const void* danach = nullptr;
            const int rc2 = sqlite3_prepare16_v2(h, weiter, int((ende - weiter) * 2), &zweite, &danach);
            if (zweite) sqlite3_finalize(zweite);
            m.genommen = rc2 == SQLITE_OK && !zweite;
            // Stops when the engine made no progress, which would otherwise loop forever.
            if (static_cast<const char16_t*>(danach) <= weiter) break;
            weiter = static_cast<const char16_t*>(danach);
        }
    }
    // Removed before the handle is used again, so later statements on it are not filtered or
    // recorded.
    sqlite3_set_authorizer(h, nullptr, nullptr);
    if (st && !m.genommen) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    if (st) {
        const int n = sqlite3_bind_parameter_count(st);
        m.parameter = n > 0;
        for (int i = 1; i <= n; ++i)
            if (const char* name = sqlite3_bind_parameter_name(st, i)) m.namen << QString::fromUtf8(name);
        sqlite3_finalize(st);
    }
    return m;
}

namespace {

// A statement prepared as the unnamed one (nothing of it runs), with its
// parse tree (debug_print_parse, sent to the client; the login may set it).
struct Vorbereitet {
    bool genommen = false;
    QByteArray zustand;  // SQLSTATE of a refusal
    int parameter = 0;   // the parameters it takes
    QString baum;
};

// `typen` parameters declared as text, the others left to the server.
Vorbereitet vorbereiten(PGconn* pg, const QString& text, int typen = 0)
{
    QStringList baeume;
    // Collects the detail of each notice whose primary message is "parse tree:". A log level of
    // client_min_messages lets those messages reach the client.
    PQsetNoticeReceiver(
        pg,
        [](void* p, const PGresult* r) {
            const char* titel = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            const char* baum = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
            if (titel && baum && qstrcmp(titel, "parse tree:") == 0) static_cast<QStringList*>(p)->append(QString::fromUtf8(baum));
        },
        &baeume);
    PQclear(PQexec(pg, "SET client_min_messages = log"));
    PQclear(PQexec(pg, "SET debug_print_parse = on"));
    Vorbereitet v;
    const std::vector<Oid> oids(size_t(typen), Oid(25));
    // With typen 0, no type array is passed and the server infers every parameter's type.
    PGresult* r = PQprepare(pg, "", text.toUtf8().constData(), typen, oids.empty() ? nullptr : oids.data());
    // No error field gives an empty zustand, so comparisons against a state fail on success.
    v.zustand = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    v.genommen = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (v.genommen) {
        // The parameter count comes from describing the prepared statement, not from the text.
        PGresult* d = PQdescribePrepared(pg, "");
        v.parameter = PQnparams(d);
        PQclear(d);
    }
    PQclear(PQexec(pg, "SET debug_print_parse = off"));
    PQclear(PQexec(pg, "RESET client_min_messages"));
    // Replaced with a no-op before baeume, the receiver's target, goes out of scope; a notice
    // after return would otherwise write through a dangling pointer.
    PQsetNoticeReceiver(pg, [](void*, const PGresult*) {}, nullptr);
    v.baum = baeume.join(QLatin1Char('\n'));
    return v;
}

// The first capture of each match, in tree order, duplicates kept.
QStringList nummern(const QString& baum, const char* muster)
{
    QStringList out;
    QRegularExpressionMatchIterator i = QRegularExpression(QLatin1String(muster)).globalMatch(baum);
    while (i.hasNext()) out << i.next().captured(1);
    return out;
}

}  // namespace

MotorLesart postgresLiest(PGconn* pg, const QString& text)
{
    const Vorbereitet v = vorbereiten(pg, text);
    MotorLesart m;
    m.genommen = v.genommen;
    // A parameter of no known type is one, too.
    m.parameter = v.genommen ? v.parameter > 0 : v.zustand == "42P18";
    // The lazy [^{}]* keeps the funcformat test inside the same node. Requiring it to be 0 is what
    // leaves out the casts and grammar-called functions the header names.
    const QStringList funktionen = nummern(v.baum, R"(\{FUNCEXPR\s+:funcid (\d+)[^{}]*?:funcformat 0\b)") +
                                   nummern(v.baum, R"(\{AGGREF\s+:aggfnoid (\d+))") +
                                   nummern(v.baum, R"(\{WINDOWFUNC\s+:winfnoid (\d+))");
    auto namen = [&](const char* katalog, const char* spalte, const QStringList& oids) {
        QStringList out;
        // No numbers means no query, since "in ()" would not parse.
        if (oids.isEmpty()) return out;
        const QByteArray sql = QStringLiteral("select lower(%1) from %2 where oid in (%3)")
                                   .arg(QLatin1String(spalte), QLatin1String(katalog), oids.join(QLatin1Char(',')))
                                   .toUtf8();
        PGresult* q = PQexec(pg, sql.constData());
        // One row per matching catalogue entry, so repeated numbers collapse. The order is the
        // server's.
        for (int i = 0; i < PQntuples(q); ++i) out << QString::fromUtf8(PQgetvalue(q, i, 0));
        PQclear(q);
        return out;
    };
    m.funktionen = namen("pg_proc", "proname", funktionen);
    m.tabellen = namen("pg_class", "relname", nummern(v.baum, R"(:relid (\d+))"));
    return m;
}

QString nummernAbweichung(PGconn* pg, const QString& text)
{
    int n = 0;
    // Counted from the lexer's tokens, so a "?" inside a string or comment is not counted.
    for (const data::sql::Token& t : data::sql::lex(text, data::Engine::PostgreSQL).tokens)
        if (t.kind == data::sql::TokenKind::Symbol && t.text == QLatin1String("?")) ++n;
    const QString nummeriert = data::sql::numberedPlaceholders(text);
    Vorbereitet v = vorbereiten(pg, nummeriert);
    // If the server could not type a parameter, it is tried again with all n declared.
    if (!v.genommen && v.zustand == "42P18") v = vorbereiten(pg, nummeriert, n);
    // A text the server refuses gives no verdict, answered as empty.
    if (!v.genommen) return QString();
    QStringList gelesen = nummern(v.baum, R"(\{PARAM\s+:paramkind 0\s+:paramid (\d+))");
    gelesen.removeDuplicates();
    QStringList erwartet;
    for (int i = 1; i <= n; ++i) erwartet << QString::number(i);
    // Sorted by number, because a string sort would put "10" before "2".
    std::sort(gelesen.begin(), gelesen.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    if (gelesen == erwartet) return QString();
    // For n = 3 with the tree reading $1 and $3, gelesen is [1, 3], not [1, 2, 3], so the server
    // reads "$1, $3".
    return QStringLiteral("numbered %1 of „%2“, the server reads $%3").arg(n).arg(nummeriert, gelesen.join(QStringLiteral(", $")));
}

QString abweichung(const freiabfrage::Lesart& l, const MotorLesart& m)
{
    // Checks run in this order: parameter presence, named parameters, functions, tables. Only the
    // first difference is answered.
    if (m.parameter != !l.parameter.isEmpty())
        return QStringLiteral("parameter: engine %1, check „%2“").arg(m.parameter).arg(l.parameter.join(QLatin1Char(',')));
    for (const QString& n : m.namen)
        if (!l.parameter.contains(n)) return QStringLiteral("parameter %1").arg(n);
    // klein lowercases each name and keeps what follows its last dot, so "main.T" becomes "t".
    const QStringList aufrufe = klein(l.aufrufe), woerter = klein(l.namen) + aufrufe;
    // Functions the engine calls for an operator or keyword are accepted when that word was among
    // the check's words.
    static const QStringList geschrieben{QStringLiteral("like"), QStringLiteral("glob"), QStringLiteral("match"),
                                         QStringLiteral("regexp"), QStringLiteral("current_date"),
                                         QStringLiteral("current_time"), QStringLiteral("current_timestamp")};
    for (const QString& f : m.funktionen) {
        if (aufrufe.contains(f) || (geschrieben.contains(f) && woerter.contains(f))) continue;
        // Operators, and PostgreSQL's SIMILAR TO.
        if (f == QLatin1String("->") || f == QLatin1String("->>")) continue;
        if (f == QLatin1String("similar_to_escape") && woerter.contains(QLatin1String("similar"))) continue;
        return QStringLiteral("function %1").arg(f);
    }
    static const QStringList katalog{QStringLiteral("sqlite_master"), QStringLiteral("sqlite_schema"),
                                     QStringLiteral("sqlite_temp_master"), QStringLiteral("sqlite_temp_schema")};
    for (const QString& t : m.tabellen) {
        bool gelesen = woerter.contains(t);
        // SQLite reads its catalogue under one name for all of its names.
        for (const QString& k : katalog) gelesen = gelesen || (t == katalog.first() && woerter.contains(k));
        if (!gelesen) return QStringLiteral("table %1").arg(t);
    }
    return QString();
}

}  // namespace lesartvergleich
