#include "platform/data/sqllexer.h"

#include <cstring>

namespace data::sql {
namespace {

bool ascii(QChar c, const char* chars) { return c.unicode() > 0 && c.unicode() < 128 && std::strchr(chars, char(c.unicode())) != nullptr; }
bool digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// Both engines take every character outside ASCII as part of a name.
bool nameStart(QChar c) { return (c.unicode() < 128 && c.isLetter()) || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool namePart(QChar c) { return nameStart(c) || digit(c) || c == QLatin1Char('$'); }
bool hex(QChar c) { return digit(c) || ascii(c, "abcdefABCDEF"); }

// The first place of `pattern` in `s` from `from`, or -1; in linear time.
qsizetype find(const QString& s, const QString& pattern, qsizetype from)
{
    const qsizetype m = pattern.size();
    std::vector<qsizetype> border(m, 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pattern.at(i) != pattern.at(k)) k = border[k - 1];
        if (pattern.at(i) == pattern.at(k)) ++k;
        border[i] = k;
    }
    for (qsizetype i = from, k = 0; i < s.size(); ++i) {
        while (k > 0 && s.at(i) != pattern.at(k)) k = border[k - 1];
        if (s.at(i) == pattern.at(k)) ++k;
        if (k == m) return i - m + 1;
    }
    return -1;
}

// The end (after the closing quote) of a quoted text or name whose opening
// quote is at `i`, doubled quotes inside; with `backslash` a backslash takes
// the next character. -1 when it never closes.
qsizetype quoteEnd(const QString& s, qsizetype i, QChar q, bool backslash)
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

// PostgreSQL continues a text when white space with a line break stands
// between its closing quote and the next opening one: spaces, tabs and
// "--" comments, a line break, then any white space and comments ending in
// a line break. The position of the next part's opening quote, or -1.
qsizetype continuation(const QString& s, qsizetype j)
{
    const qsizetype n = s.size();
    auto lineComment = [&](qsizetype k) { return k + 1 < n && s.at(k) == QLatin1Char('-') && s.at(k + 1) == QLatin1Char('-'); };
    auto toLineEnd = [&](qsizetype k) {
        while (k < n && !ascii(s.at(k), "\n\r")) ++k;
        return k;
    };
    while (j < n) {
        if (ascii(s.at(j), " \t\f")) ++j;
        else if (lineComment(j)) j = toLineEnd(j);
        else break;
    }
    if (j >= n || !ascii(s.at(j), "\n\r")) return -1;
    ++j;
    while (j < n) {
        if (ascii(s.at(j), " \t\n\r\f")) {
            ++j;
        } else if (lineComment(j)) {
            const qsizetype end = toLineEnd(j);
            if (end >= n) return -1;  // a comment must end in a line break
            j = end + 1;
        } else {
            break;
        }
    }
    return j < n && s.at(j) == QLatin1Char('\'') ? j : -1;
}

QString undoubled(const QString& content, QChar q) { return QString(content).replace(QString(2, q), QString(q)); }

// The name of a U&"…" identifier with its escapes (\XXXX, \+XXXXXX, \\).
QString unicodeName(const QString& raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('\\')) {
            out += c;
            ++i;
            continue;
        }
        const bool wide = i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('+');
        const qsizetype first = i + (wide ? 2 : 1), length = wide ? 6 : 4;
        bool ok = first + length <= raw.size();
        for (qsizetype k = first; ok && k < first + length; ++k) ok = hex(raw.at(k));
        if (!ok) {
            out += c;
            continue;
        }
        const char32_t code = char32_t(raw.mid(first, length).toUInt(nullptr, 16));
        out += QString::fromUcs4(&code, 1);
        i = first + length - 1;
    }
    return out;
}

}  // namespace

bool isWord(const Token& t, const char* word)
{
    return t.kind == TokenKind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString numberedPlaceholders(const QString& sql)
{
    QString out;
    qsizetype from = 0;
    int n = 0;
    for (const Token& t : lex(sql, Engine::PostgreSQL).tokens) {
        if (t.kind != TokenKind::Symbol || t.text != QLatin1String("?")) continue;
        out += QStringView(sql).mid(from, t.begin - from);
        // "$1" right after a name or number, or before a name character,
        // would be read as part of that name ("x$1", "$11"): a blank keeps
        // them apart, as "?" kept them.
        if (t.begin > 0 && namePart(sql.at(t.begin - 1))) out += QLatin1Char(' ');
        out += QLatin1Char('$') + QString::number(++n);
        if (t.end < sql.size() && namePart(sql.at(t.end))) out += QLatin1Char(' ');
        from = t.end;
    }
    out += QStringView(sql).mid(from);
    return out;
}

Placeholders placeholders(const QString& sql, Engine engine)
{
    const bool pg = engine == Engine::PostgreSQL;
    Placeholders p;
    qsizetype from = 0;
    for (const Token& t : lex(sql, engine).tokens) {
        if (t.kind != TokenKind::Parameter || !t.program) continue;
        const QStringView before = QStringView(sql).mid(from, t.begin - from);
        p.names << t.text.mid(1);
        p.text += before;
        p.marked += before;
        p.at.push_back(p.text.size());
        p.text += pg ? QLatin1Char('$') + QString::number(p.names.size()) : QStringLiteral("?");
        p.marked += QLatin1Char('?');
        from = t.end;
    }
    p.text += QStringView(sql).mid(from);
    p.marked += QStringView(sql).mid(from);
    return p;
}

namespace {

Reading lexUpToNul(const QString& s, Engine engine)
{
    const bool pg = engine == Engine::PostgreSQL;
    Reading r;
    const qsizetype n = s.size();
    auto at = [&](qsizetype i) { return i < n ? s.at(i) : QChar(); };
    auto token = [&](TokenKind kind, const QString& text, qsizetype begin, qsizetype end) {
        r.tokens.push_back({kind, text, begin, end});
    };
    // A ":name" right after a character that can belong to a name or a
    // number ("x:name", "1:name", "$:name") is no parameter of the program:
    // its placeholder would be read together with it ("x$1", "$$1").
    auto glued = [&](qsizetype i) { return i > 0 && namePart(s.at(i - 1)); };
    // Whether a PostgreSQL text or name with a prefix begins at i: the
    // server's scanner takes the longest match, so "E'" is the start of a
    // text, never the name "E".
    auto quotePrefix = [&](qsizetype i) {
        if (ascii(at(i), "eEbBxXnN") && at(i + 1) == QLatin1Char('\'')) return true;
        return ascii(at(i), "uU") && at(i + 1) == QLatin1Char('&') &&
               (at(i + 2) == QLatin1Char('\'') || at(i + 2) == QLatin1Char('"'));
    };
    auto open = [&](const QString& what) {
        r.error = QStringLiteral("Die Abfrage enthält %1, der nicht abgeschlossen ist.").arg(what);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (ascii(c, " \t\n\r\f")) {
            ++i;
            continue;
        }
        // A line comment ends at a line break (PostgreSQL: also at a CR).
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n') && !(pg && s.at(i) == QLatin1Char('\r'))) ++i;
            continue;
        }
        // Block comments: PostgreSQL nests them, SQLite ends at the first "*/".
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s.at(i) == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else if (pg && s.at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0) {
                open(QStringLiteral("einen Kommentar /* … */"));
                return r;
            }
            continue;
        }
        // Texts and quoted names, with the prefixes of the engine.
        qsizetype quote = -1;
        bool backslash = false, unicode = false;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = i;
        } else if (pg && ascii(c, "eE") && at(i + 1) == QLatin1Char('\'')) {
            quote = i + 1;
            backslash = true;
        } else if (pg && ascii(c, "bBxXnN") && at(i + 1) == QLatin1Char('\'')) {
            quote = i + 1;
        } else if (!pg && ascii(c, "xX") && at(i + 1) == QLatin1Char('\'')) {
            quote = i + 1;
        } else if (pg && ascii(c, "uU") && at(i + 1) == QLatin1Char('&') &&
                   (at(i + 2) == QLatin1Char('\'') || at(i + 2) == QLatin1Char('"'))) {
            quote = i + 2;
            unicode = true;
        } else if (!pg && c == QLatin1Char('`')) {
            quote = i;
        }
        if (quote >= 0) {
            const QChar q = s.at(quote);
            QString content;
            qsizetype from = quote, end = -1;
            for (;;) {
                end = quoteEnd(s, from, q, backslash);
                if (end < 0) {
                    open(q == QLatin1Char('\'') ? QStringLiteral("einen Text in Hochkommas")
                                                : QStringLiteral("einen Namen in Anführungszeichen"));
                    return r;
                }
                content += QStringView(s).mid(from + 1, end - from - 2);
                // The next part of a continued text keeps this one's rules.
                const qsizetype next = pg && q == QLatin1Char('\'') ? continuation(s, end) : -1;
                if (next < 0) break;
                from = next;
            }
            if (q == QLatin1Char('\'')) token(TokenKind::Text, content, i, end);
            else token(TokenKind::Name, unicode ? unicodeName(undoubled(content, q)) : undoubled(content, q), i, end);
            i = end;
            continue;
        }
        if (!pg && c == QLatin1Char('[')) {
            const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) {
                open(QStringLiteral("einen Namen in eckigen Klammern"));
                return r;
            }
            token(TokenKind::Name, s.mid(i + 1, end - i - 1), i, end + 1);
            i = end + 1;
            continue;
        }
        if (pg && c == QLatin1Char('$')) {
            if (digit(at(i + 1))) {
                qsizetype j = i + 1;
                while (digit(at(j))) ++j;
                token(TokenKind::Parameter, s.mid(i, j - i), i, j);
                i = j;
                continue;
            }
            // Dollar quotes: $$…$$ or $tag$…$tag$, a tag of letters, digits
            // (not first), "_" and any character outside ASCII.
            qsizetype j = i + 1;
            if (nameStart(at(j))) {
                ++j;
                while (j < n && (nameStart(s.at(j)) || digit(s.at(j)))) ++j;
            }
            if (at(j) == QLatin1Char('$')) {
                const QString tag = s.mid(i, j - i + 1);
                const qsizetype close = find(s, tag, j + 1);
                if (close < 0) {
                    open(QStringLiteral("einen Text in Dollarzeichen (%1)").arg(tag));
                    return r;
                }
                token(TokenKind::Text, s.mid(j + 1, close - j - 1), i, close + tag.size());
                i = close + tag.size();
                continue;
            }
        }
        // SQLite's variables: "?NNN"; "$", "@", "#" or ":" with name
        // characters (at least one), "::" between them, and after a name
        // a tail "(…)" up to a blank or ")". A ":name" of plain name
        // characters is also the program's parameter.
        if (!pg && c == QLatin1Char('?')) {
            qsizetype j = i + 1;
            while (digit(at(j))) ++j;
            token(TokenKind::Parameter, s.mid(i, j - i), i, j);
            i = j;
            continue;
        }
        if (!pg && ascii(c, "$@#:")) {
            qsizetype j = i + 1;
            int zeichen = 0;
            bool plain = true, illegal = false;
            while (j < n) {
                const QChar d = s.at(j);
                if (namePart(d)) {
                    ++zeichen;
                    ++j;
                } else if (d == QLatin1Char('(') && zeichen > 0) {
                    ++j;
                    while (j < n && !ascii(s.at(j), " \t\n\v\f\r") && s.at(j) != QLatin1Char(')')) ++j;
                    if (j < n && s.at(j) == QLatin1Char(')')) ++j;
                    else illegal = true;
                    plain = false;
                    break;
                } else if (d == QLatin1Char(':') && at(j + 1) == QLatin1Char(':')) {
                    j += 2;
                    plain = false;
                } else {
                    break;
                }
            }
            // Without a name character the engine takes no variable and
            // stops with an error.
            if (zeichen == 0 || illegal) {
                token(TokenKind::Symbol, s.mid(i, j - i), i, j);
            } else {
                token(TokenKind::Parameter, s.mid(i, j - i), i, j);
                r.tokens.back().program = c == QLatin1Char(':') && plain && nameStart(s.at(i + 1)) && !glued(i);
            }
            i = j;
            continue;
        }
        if (pg && c == QLatin1Char(':')) {
            // "::" is a cast.
            if (at(i + 1) == QLatin1Char(':')) {
                token(TokenKind::Symbol, QStringLiteral("::"), i, i + 2);
                i += 2;
                continue;
            }
            // The program's parameter: all the name characters PostgreSQL
            // would read after its "$1" ("$" among them), so that "$1" ends
            // where the name ended. Where a quoted text or name begins right
            // after the ":" (E'…', B'…', X'…', N'…', U&'…', U&"…"), the
            // server reads ":" and then that text, and so does the reading.
            if (nameStart(at(i + 1)) && !glued(i) && !quotePrefix(i + 1)) {
                qsizetype j = i + 2;
                while (j < n && namePart(s.at(j))) ++j;
                token(TokenKind::Parameter, s.mid(i, j - i), i, j);
                r.tokens.back().program = true;
                i = j;
                continue;
            }
        }
        // Numbers: an "e" without digits after it is no part of the number.
        if (digit(c) || (c == QLatin1Char('.') && digit(at(i + 1)))) {
            qsizetype j = i;
            while (digit(at(j))) ++j;
            if (at(j) == QLatin1Char('.') && at(j + 1) != QLatin1Char('.')) {
                ++j;
                while (digit(at(j))) ++j;
            }
            if (ascii(at(j), "eE")) {
                const qsizetype k = ascii(at(j + 1), "+-") ? j + 2 : j + 1;
                if (digit(at(k))) {
                    j = k;
                    while (digit(at(j))) ++j;
                }
            }
            token(TokenKind::Number, s.mid(i, j - i), i, j);
            i = j;
            continue;
        }
        if (nameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && namePart(s.at(j))) ++j;
            token(TokenKind::Word, s.mid(i, j - i), i, j);
            i = j;
            continue;
        }
        token(TokenKind::Symbol, QString(c), i, i + 1);
        ++i;
    }
    return r;
}

// The first place (up to a NUL) of a half of a UTF-16 surrogate pair
// without its other half, or -1.
qsizetype loneSurrogate(const QString& s)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n && s.at(i) != QChar(0); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < n && s.at(i + 1).isLowSurrogate()) ++i;
        else if (c.isSurrogate()) return i;
    }
    return -1;
}

}  // namespace

QString unencodable(const QString& sql)
{
    const qsizetype at = loneSurrogate(sql);
    if (at < 0) return QString();
    const qsizetype lineStart = sql.lastIndexOf(QLatin1Char('\n'), at) + 1;
    return QStringLiteral("Die Abfrage enthält in Zeile %1, Spalte %2 ein ungültiges Zeichen (eine einzelne Hälfte eines "
                          "UTF-16-Zeichenpaars), das die Datenbank nicht so lesen kann; bitte dieses Zeichen löschen.")
        .arg(sql.left(at).count(QLatin1Char('\n')) + 1)
        .arg(at - lineStart + 1);
}

Reading lex(const QString& statement, Engine engine)
{
    // Both engines take the text up to its first NUL character: SQLite's
    // UTF-16 interface ends it there, libpq sends a C string.
    const qsizetype nul = statement.indexOf(QChar(0));
    Reading r = lexUpToNul(nul < 0 ? statement : statement.left(nul), engine);
    // Both engines receive the text as UTF-8, which has no form for a lone
    // half of a pair: no engine would read what the reading read.
    if (const QString u = unencodable(statement); !u.isEmpty()) r.error = u;
    return r;
}

}  // namespace data::sql
