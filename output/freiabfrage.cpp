#include "output/freiabfrage.h"

#include "platform/data/connection.h"
#include "platform/data/querydataset.h"

#include <QSet>

#include <cstring>
#include <vector>

namespace freiabfrage {
namespace {

int g_zeitlimit = 60;

// ---- Reading the text the way the engine does ------------------------------

enum class Art { Wort, Name, Text, Zahl, Parameter, Zeichen };

struct Token {
    Art art;
    QString text;  // Wort: as written; Name: the name meant; Zeichen, Parameter: as written
};

struct Gelesen {
    std::vector<Token> tokens;
    QString fehler;
};

bool ascii(QChar c, const char* zeichen) { return c.unicode() > 0 && c.unicode() < 128 && std::strchr(zeichen, char(c.unicode())) != nullptr; }
bool asciiBuchstabe(QChar c) { return c.unicode() < 128 && (c.isLetter()); }
bool ziffer(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// Both engines take every character outside ASCII as part of a name.
bool nameAnfang(QChar c) { return asciiBuchstabe(c) || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool nameZeichen(QChar c) { return nameAnfang(c) || ziffer(c) || c == QLatin1Char('$'); }
bool hex(QChar c) { return ziffer(c) || ascii(c, "abcdefABCDEF"); }

// The first place of `muster` in `s` from `ab`, or -1; in linear time.
qsizetype finden(const QString& s, const QString& muster, qsizetype ab)
{
    const qsizetype m = muster.size();
    std::vector<qsizetype> rand(m, 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && muster.at(i) != muster.at(k)) k = rand[k - 1];
        if (muster.at(i) == muster.at(k)) ++k;
        rand[i] = k;
    }
    for (qsizetype i = ab, k = 0; i < s.size(); ++i) {
        while (k > 0 && s.at(i) != muster.at(k)) k = rand[k - 1];
        if (s.at(i) == muster.at(k)) ++k;
        if (k == m) return i - m + 1;
    }
    return -1;
}

// The end (after the closing quote) of a quoted text or name opened at `i`,
// doubled quotes inside; with `backslash` a backslash takes the next
// character. -1 when it never closes.
qsizetype quoteEnde(const QString& s, qsizetype i, QChar q, bool backslash)
{
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (backslash && s.at(j) == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (s.at(j) == q) {
            if (j + 1 < s.size() && s.at(j + 1) == q) {
                ++j;
                continue;
            }
            return j + 1;
        }
    }
    return -1;
}

QString ohneDoppelte(const QString& inhalt, QChar q) { return QString(inhalt).replace(QString(2, q), QString(q)); }

// The name of a U&"…" identifier with its escapes (\XXXX, \+XXXXXX, \\).
QString unicodeName(const QString& roh)
{
    QString out;
    for (qsizetype i = 0; i < roh.size(); ++i) {
        const QChar c = roh.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 < roh.size() && roh.at(i + 1) == QLatin1Char('\\')) {
            out += c;
            ++i;
            continue;
        }
        const bool lang = i + 1 < roh.size() && roh.at(i + 1) == QLatin1Char('+');
        const qsizetype anfang = i + (lang ? 2 : 1), laenge = lang ? 6 : 4;
        bool gut = anfang + laenge <= roh.size();
        for (qsizetype k = anfang; gut && k < anfang + laenge; ++k) gut = hex(roh.at(k));
        if (!gut) {
            out += c;
            continue;
        }
        const char32_t code = char32_t(roh.mid(anfang, laenge).toUInt(nullptr, 16));
        out += QString::fromUcs4(&code, 1);
        i = anfang + laenge - 1;
    }
    return out;
}

Gelesen lesen(const QString& s, data::Engine engine)
{
    const bool pg = engine == data::Engine::PostgreSQL;
    Gelesen g;
    const qsizetype n = s.size();
    auto bei = [&](qsizetype i) { return i < n ? s.at(i) : QChar(); };
    auto token = [&](Art art, const QString& text) { g.tokens.push_back({art, text}); };
    auto offen = [&](const QString& was) {
        g.fehler = QStringLiteral("Die Abfrage enthält %1, der nicht abgeschlossen ist.").arg(was);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (ascii(c, " \t\n\r\f")) {
            ++i;
            continue;
        }
        // A line comment ends at a line break (PostgreSQL: also at a CR).
        if (c == QLatin1Char('-') && bei(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n') && !(pg && s.at(i) == QLatin1Char('\r'))) ++i;
            continue;
        }
        // Block comments: PostgreSQL nests them, SQLite ends at the first "*/".
        if (c == QLatin1Char('/') && bei(i + 1) == QLatin1Char('*')) {
            int tiefe = 1;
            i += 2;
            while (i < n && tiefe > 0) {
                if (s.at(i) == QLatin1Char('*') && bei(i + 1) == QLatin1Char('/')) {
                    --tiefe;
                    i += 2;
                } else if (pg && s.at(i) == QLatin1Char('/') && bei(i + 1) == QLatin1Char('*')) {
                    ++tiefe;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (tiefe > 0) {
                offen(QStringLiteral("einen Kommentar /* … */"));
                return g;
            }
            continue;
        }
        // Texts and quoted names, with the prefixes of the engine.
        qsizetype quote = -1;
        bool backslash = false, unicode = false;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = i;
        } else if (pg && ascii(c, "eE") && bei(i + 1) == QLatin1Char('\'')) {
            quote = i + 1;
            backslash = true;
        } else if (pg && ascii(c, "bBxXnN") && bei(i + 1) == QLatin1Char('\'')) {
            quote = i + 1;
        } else if (!pg && ascii(c, "xX") && bei(i + 1) == QLatin1Char('\'')) {
            quote = i + 1;
        } else if (pg && ascii(c, "uU") && bei(i + 1) == QLatin1Char('&') &&
                   (bei(i + 2) == QLatin1Char('\'') || bei(i + 2) == QLatin1Char('"'))) {
            quote = i + 2;
            unicode = true;
        } else if (!pg && c == QLatin1Char('`')) {
            quote = i;
        }
        if (quote >= 0) {
            const QChar q = s.at(quote);
            const qsizetype ende = quoteEnde(s, quote, q, backslash);
            if (ende < 0) {
                offen(q == QLatin1Char('\'') ? QStringLiteral("einen Text in Hochkommas")
                                             : QStringLiteral("einen Namen in Anführungszeichen"));
                return g;
            }
            const QString inhalt = s.mid(quote + 1, ende - quote - 2);
            if (q == QLatin1Char('\'')) token(Art::Text, inhalt);
            else token(Art::Name, unicode ? unicodeName(ohneDoppelte(inhalt, q)) : ohneDoppelte(inhalt, q));
            i = ende;
            continue;
        }
        if (!pg && c == QLatin1Char('[')) {
            const qsizetype ende = s.indexOf(QLatin1Char(']'), i + 1);
            if (ende < 0) {
                offen(QStringLiteral("einen Namen in eckigen Klammern"));
                return g;
            }
            token(Art::Name, s.mid(i + 1, ende - i - 1));
            i = ende + 1;
            continue;
        }
        if (pg && c == QLatin1Char('$')) {
            if (ziffer(bei(i + 1))) {
                qsizetype j = i + 1;
                while (ziffer(bei(j))) ++j;
                token(Art::Parameter, s.mid(i, j - i));
                i = j;
                continue;
            }
            // Dollar quotes: $$…$$ or $tag$…$tag$, a tag of letters, digits
            // (not first), "_" and any character outside ASCII.
            qsizetype j = i + 1;
            if (nameAnfang(bei(j))) {
                ++j;
                while (j < n && (nameAnfang(s.at(j)) || ziffer(s.at(j)))) ++j;
            }
            if (bei(j) == QLatin1Char('$')) {
                const QString marke = s.mid(i, j - i + 1);
                const qsizetype ende = finden(s, marke, j + 1);
                if (ende < 0) {
                    offen(QStringLiteral("einen Text in Dollarzeichen (%1)").arg(marke));
                    return g;
                }
                token(Art::Text, s.mid(j + 1, ende - j - 1));
                i = ende + marke.size();
                continue;
            }
        }
        if (!pg && (ascii(c, "$@#") && nameZeichen(bei(i + 1)))) {
            qsizetype j = i + 1;
            while (j < n && nameZeichen(s.at(j))) ++j;
            token(Art::Parameter, s.mid(i, j - i));
            i = j;
            continue;
        }
        if (!pg && c == QLatin1Char('?')) {
            qsizetype j = i + 1;
            while (ziffer(bei(j))) ++j;
            token(Art::Parameter, s.mid(i, j - i));
            i = j;
            continue;
        }
        // The program's own parameters (":name"); "::" is a cast.
        if (c == QLatin1Char(':')) {
            if (bei(i + 1) == QLatin1Char(':')) {
                token(Art::Zeichen, QStringLiteral("::"));
                i += 2;
                continue;
            }
            if (bei(i + 1).isLetter() || bei(i + 1) == QLatin1Char('_')) {
                qsizetype j = i + 1;
                while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_'))) ++j;
                token(Art::Parameter, s.mid(i, j - i));
                i = j;
                continue;
            }
        }
        // Numbers: an "e" without digits after it is no part of the number.
        if (ziffer(c) || (c == QLatin1Char('.') && ziffer(bei(i + 1)))) {
            qsizetype j = i;
            while (ziffer(bei(j))) ++j;
            if (bei(j) == QLatin1Char('.') && bei(j + 1) != QLatin1Char('.')) {
                ++j;
                while (ziffer(bei(j))) ++j;
            }
            if (ascii(bei(j), "eE")) {
                const qsizetype k = ascii(bei(j + 1), "+-") ? j + 2 : j + 1;
                if (ziffer(bei(k))) {
                    j = k;
                    while (ziffer(bei(j))) ++j;
                }
            }
            token(Art::Zahl, s.mid(i, j - i));
            i = j;
            continue;
        }
        if (nameAnfang(c)) {
            qsizetype j = i + 1;
            while (j < n && nameZeichen(s.at(j))) ++j;
            token(Art::Wort, s.mid(i, j - i));
            i = j;
            continue;
        }
        token(Art::Zeichen, QString(c));
        ++i;
    }
    return g;
}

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

// The engine's catalogues and administration.
bool verwaltungsName(const QString& name)
{
    const QString n = name.toLower();
    return n.startsWith(QLatin1String("pg_")) || n.startsWith(QLatin1String("sqlite_")) ||
           n.startsWith(QLatin1String("pragma_")) || n == QLatin1String("information_schema");
}

bool ist(const std::vector<Token>& t, size_t k, Art art, const char* text)
{
    return k < t.size() && t[k].art == art && t[k].text.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

QString funktionVerboten(const QString& name)
{
    return QStringLiteral("Die Funktion „%1“ ist in einer freien Abfrage nicht erlaubt.").arg(name);
}

// ---- German refusals for what the engine refused ---------------------------

QString deutsch(const data::DbError& e, data::Engine engine)
{
    const QString code = e.code();
    if (code == data::QueryDataSet::kTimeLimitCode) return zeitlimitMeldung();
    QString satz = QStringLiteral("Die Abfrage konnte nicht ausgeführt werden.");
    if (engine == data::Engine::PostgreSQL) {
        if (code == QLatin1String("25006"))
            satz = QStringLiteral("Die Abfrage wollte Daten ändern. Eine freie Abfrage darf nur lesen.");
        else if (code == QLatin1String("42601"))
            satz = QStringLiteral("Die Abfrage enthält einen Syntaxfehler.");
        else if (code == QLatin1String("42501"))
            satz = QStringLiteral("Für diese Abfrage fehlt die Berechtigung in der Datenbank.");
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

const QStringList& erlaubteFunktionen()
{
    static const QStringList f = {
        QStringLiteral("count"),  QStringLiteral("sum"),      QStringLiteral("avg"),   QStringLiteral("min"),
        QStringLiteral("max"),    QStringLiteral("abs"),      QStringLiteral("round"), QStringLiteral("lower"),
        QStringLiteral("upper"),  QStringLiteral("length"),   QStringLiteral("substr"), QStringLiteral("replace"),
        QStringLiteral("trim"),   QStringLiteral("ltrim"),    QStringLiteral("rtrim"), QStringLiteral("coalesce"),
        QStringLiteral("nullif"), QStringLiteral("cast"),     QStringLiteral("extract"), QStringLiteral("date"),
    };
    return f;
}

QString pruefen(const QString& sql, data::Engine engine, const QStringList& parameter)
{
    if (sql.size() > kHoechstLaenge)
        return QStringLiteral("Die Abfrage ist zu lang: erlaubt sind höchstens %1 Zeichen (64 KB).").arg(kHoechstLaenge);
    const Gelesen g = lesen(sql, engine);
    if (!g.fehler.isEmpty()) return g.fehler;
    std::vector<Token> t = g.tokens;
    if (!t.empty() && ist(t, t.size() - 1, Art::Zeichen, ";")) t.pop_back();
    if (t.empty()) return QStringLiteral("Es ist keine Abfrage angegeben.");
    for (const Token& k : t)
        if (k.art == Art::Zeichen && k.text == QLatin1String(";"))
            return QStringLiteral("Es ist nur eine einzelne Abfrage (SELECT) erlaubt.");
    if (!ist(t, 0, Art::Wort, "select") && !ist(t, 0, Art::Wort, "with"))
        return QStringLiteral("Es sind nur lesende Abfragen erlaubt, die mit SELECT oder WITH beginnen.");

    QStringList fremd;
    QSet<QString> gesehen;
    for (const Token& k : t)
        if (k.art == Art::Parameter && !(k.text.startsWith(QLatin1Char(':')) && parameter.contains(k.text.mid(1), Qt::CaseInsensitive)) &&
            !gesehen.contains(k.text.toLower())) {
            gesehen.insert(k.text.toLower());
            fremd << k.text;
        }
    if (!fremd.isEmpty()) {
        if (parameter.isEmpty())
            return QStringLiteral("Die Abfrage enthält Parameter (%1). Eine freie Abfrage erhält keine Werte für Parameter.")
                .arg(fremd.join(QStringLiteral(", ")));
        return QStringLiteral("Die Abfrage enthält Parameter (%1), für die es keine Werte gibt. Erlaubt sind :%2.")
            .arg(fremd.join(QStringLiteral(", ")), parameter.join(QStringLiteral(", :")));
    }

    // The matching ")" of each "(".
    std::vector<qsizetype> paar(t.size(), -1);
    std::vector<size_t> offen;
    for (size_t k = 0; k < t.size(); ++k) {
        if (ist(t, k, Art::Zeichen, "(")) offen.push_back(k);
        else if (ist(t, k, Art::Zeichen, ")") && !offen.empty()) {
            paar[offen.back()] = qsizetype(k);
            offen.pop_back();
        }
    }

    for (size_t k = 0; k < t.size(); ++k) {
        const Token& tok = t[k];
        if (tok.art != Art::Wort && tok.art != Art::Name) continue;
        const QString name = tok.text;
        const bool wort = tok.art == Art::Wort;
        if (ist(t, k + 1, Art::Zeichen, "(")) {
            const bool vorPunkt = k > 0 && ist(t, k - 1, Art::Zeichen, ".");
            if (vorPunkt) {
                // A function of a schema is never one of the plain ones.
                return funktionVerboten((k > 1 ? t[k - 2].text + QLatin1Char('.') : QString()) + name);
            }
            if (wort && schluesselwoerter().contains(name.toLower())) continue;
            // A type after AS or "::" (numeric(10,2)), or columns of an alias.
            if (k > 0 && (ist(t, k - 1, Art::Wort, "as") || ist(t, k - 1, Art::Zeichen, "::"))) continue;
            // The name and columns of a WITH query: "name (a, b) AS (SELECT",
            // plain names inside, a query after it (never a function's
            // arguments with a column definition list after it).
            if (k > 0 && (ist(t, k - 1, Art::Wort, "with") || ist(t, k - 1, Art::Wort, "recursive") ||
                          ist(t, k - 1, Art::Zeichen, ","))) {
                const qsizetype zu = paar[k + 1];
                bool namen = zu > 0;
                for (qsizetype m = qsizetype(k) + 2; namen && m < zu; ++m)
                    namen = t[size_t(m)].art == Art::Name || (t[size_t(m)].art == Art::Wort && (m - qsizetype(k)) % 2 == 0) ||
                            (ist(t, size_t(m), Art::Zeichen, ",") && (m - qsizetype(k)) % 2 == 1);
                if (namen && ist(t, size_t(zu) + 1, Art::Wort, "as")) {
                    size_t m = size_t(zu) + 2;
                    if (ist(t, m, Art::Wort, "not")) ++m;
                    if (ist(t, m, Art::Wort, "materialized")) ++m;
                    if (ist(t, m, Art::Zeichen, "(") &&
                        (ist(t, m + 1, Art::Wort, "select") || ist(t, m + 1, Art::Wort, "with") ||
                         ist(t, m + 1, Art::Wort, "values") || ist(t, m + 1, Art::Zeichen, "(")))
                        continue;
                }
            }
            if (!erlaubteFunktionen().contains(name.toLower())) return funktionVerboten(name);
            continue;
        }
        if (verwaltungsName(name))
            return QStringLiteral("Der Name „%1“ ist in einer freien Abfrage nicht erlaubt.").arg(name);
        if (wort && schreibwoerter().contains(name.toLower()))
            return QStringLiteral("Das Wort „%1“ ist in einer freien Abfrage nicht erlaubt: sie darf nur lesen.").arg(name);
        // Row locks: FOR SHARE, FOR KEY SHARE (FOR UPDATE is refused above).
        if (wort && name.compare(QLatin1String("for"), Qt::CaseInsensitive) == 0 &&
            (ist(t, k + 1, Art::Wort, "share") || ist(t, k + 1, Art::Wort, "key") || ist(t, k + 1, Art::Wort, "no")))
            return QStringLiteral("Das Sperren von Zeilen (%1 %2) ist in einer freien Abfrage nicht erlaubt.")
                .arg(name, t[k + 1].text);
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

void lesendOeffnen(data::QueryDataSet& abfrage)
{
    data::Connection* c = abfrage.connection();
    if (!c) {
        abfrage.open();  // reports the missing connection
        return;
    }
    const data::Engine engine = c->engine();
    // One prepared statement within the limit, for this opening only.
    struct Einstellung {
        data::QueryDataSet& q;
        bool einzeln;
        int limit;
        ~Einstellung()
        {
            q.setSingleStatement(einzeln);
            q.setTimeLimit(limit);
        }
    } zurueck{abfrage, abfrage.singleStatement(), abfrage.timeLimit()};
    abfrage.setSingleStatement(true);
    abfrage.setTimeLimit(g_zeitlimit * 1000);
    try {
        if (engine == data::Engine::PostgreSQL) {
            c->begin();
            try {
                c->exec(QStringLiteral("SET TRANSACTION READ ONLY"));
                // The text is read as the check read it.
                c->exec(QStringLiteral("SET LOCAL standard_conforming_strings = on"));
                abfrage.open();
            } catch (...) {
                c->rollback();
                throw;
            }
            c->rollback();
            return;
        }
        c->exec(QStringLiteral("PRAGMA query_only = 1"));
        try {
            abfrage.open();
        } catch (...) {
            c->exec(QStringLiteral("PRAGMA query_only = 0"));
            throw;
        }
        c->exec(QStringLiteral("PRAGMA query_only = 0"));
    } catch (const data::ConnectionLost&) {
        throw;
    } catch (const data::DbError& e) {
        throw data::DbError(deutsch(e, engine), e.code());
    }
}

}  // namespace freiabfrage
