#include "platform/data/sqlitedeadline.h"

#include "platform/data/sqlitevaluebound.h"

#include <sqlite3.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace data {
namespace {

// The deadlines of the statements running now (one per handle).
std::vector<SqliteDeadline*>& running()
{
    static std::vector<SqliteDeadline*> list;
    return list;
}

// How often the engine asks the progress handler: every this many steps of
// its program, at the next jump.
constexpr int kProgressSteps = 100;

// Counts the work of a function and looks at the clock now and then.
class Work {
public:
    explicit Work(sqlite3_context* ctx) : m_deadline(SqliteDeadline::of(sqlite3_context_db_handle(ctx))) {}
    // Adds the work; false once the statement's time is up.
    bool add(qint64 units)
    {
        m_units += units;
        if (m_units < kUnits) return !m_timeUp;
        m_units = 0;
        m_timeUp = m_timeUp || (m_deadline && m_deadline->expired());
        return !m_timeUp;
    }
    bool timeUp() const { return m_timeUp; }

private:
    // About a millisecond of the slowest comparisons.
    static constexpr qint64 kUnits = 1 << 16;
    SqliteDeadline* m_deadline;
    qint64 m_units = 0;
    bool m_timeUp = false;
};

void timeUp(sqlite3_context* ctx) { sqlite3_result_error_code(ctx, SQLITE_INTERRUPT); }

using Bytes = const unsigned char*;

// One character of a text as the engine reads it: UTF-8, where a broken or
// overlong sequence, a surrogate and U+FFFE, U+FFFF read as U+FFFD, and a
// byte 0x80…0xBF alone as itself.
quint32 readChar(Bytes& z)
{
    quint32 c = *z++;
    if (c < 0xC0) return c;
    // The value bits of a lead byte (0xF8… as the engine takes them).
    const quint32 i = c - 0xC0;
    c = i < 32 ? i : i < 48 ? i - 32 : i < 56 ? i - 48 : i < 60 ? i - 56 : i < 62 ? i - 60 : 0;
    while ((*z & 0xC0) == 0x80) c = (c << 6) + (0x3F & *z++);
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    return c;
}

// Past one character: a lead byte and the continuation bytes after it.
void skipChar(Bytes& z)
{
    if (*z++ >= 0xC0)
        while ((*z & 0xC0) == 0x80) ++z;
}

quint32 asciiLower(quint32 c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
quint32 asciiUpper(quint32 c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// ---- LIKE and GLOB ----------------------------------------------------------

struct PatternKind {
    quint32 all;   // "%" or "*"
    quint32 one;   // "_" or "?"
    quint32 set;   // "[" (GLOB), 0 (LIKE)
    bool noCase;   // LIKE: ASCII letters without regard to case
};
const PatternKind kLike{'%', '_', 0, true};
const PatternKind kGlob{'*', '?', '[', false};

enum class Match { Yes, No, TimeUp };

// Whether the text (up to its first NUL) matches the pattern. `other` is
// the escape character (LIKE, 0 for none) or "[" (GLOB).
//
// Only the latest "%" needs to be tried again at a later place of the text:
// once the match has passed a further "%", the earlier one can no longer
// change the outcome (whatever follows the further one either matches from
// some place or from none). The work is so at most text × pattern.
Match matchPattern(Bytes p, Bytes s, const PatternKind& k, quint32 other, Work& work)
{
    enum class Search { None, Char, Set } search = Search::None;
    Bytes restOfPattern = nullptr;  // after the character searched for; at "[" for a set
    Bytes nextPlace = nullptr;      // where the search for the next place goes on
    quint32 wanted = 0;             // the character searched for
    Bytes escaped = nullptr;        // one past the last escaped pattern character

    // Sets p and s to the next place to try after the latest "%"; false
    // when there is none left (the text does not match).
    auto nextTry = [&]() -> bool {
        escaped = nullptr;
        switch (search) {
        case Search::None:
            return false;
        case Search::Char:
            if (wanted < 0x80) {
                const unsigned char a = k.noCase ? asciiUpper(wanted) : wanted;
                const unsigned char b = k.noCase ? asciiLower(wanted) : wanted;
                Bytes z = nextPlace;
                while (*z && *z != a && *z != b) {
                    ++z;
                    if (!work.add(1)) return false;
                }
                if (*z == 0) return false;
                s = nextPlace = z + 1;
                p = restOfPattern;
                return true;
            }
            for (Bytes z = nextPlace;;) {
                const quint32 c2 = readChar(z);
                if (c2 == 0 || !work.add(1)) return false;
                if (c2 == wanted) {
                    s = nextPlace = z;
                    p = restOfPattern;
                    return true;
                }
            }
        case Search::Set:
            if (*nextPlace == 0) return false;
            s = nextPlace;
            p = restOfPattern;
            skipChar(nextPlace);
            return true;
        }
        return false;
    };
    // The outcome when no place is left to try.
    auto none = [&]() { return work.timeUp() ? Match::TimeUp : Match::No; };

    while (true) {
        if (!work.add(1)) return Match::TimeUp;
        quint32 c = readChar(p);
        if (c == 0) {
            if (*s == 0) return Match::Yes;
            if (nextTry()) continue;
            return none();
        }
        if (c == k.all) {
            // Further "%" and "_" right after it; each "_" takes one character.
            while ((c = readChar(p)) == k.all || (c == k.one && k.one != 0))
                if (c == k.one && readChar(s) == 0) return Match::No;
            if (c == 0) return Match::Yes;
            if (c == other) {
                if (k.set == 0) {
                    // LIKE: the escaped character is the one searched for.
                    c = readChar(p);
                    if (c == 0) return Match::No;
                } else {
                    // GLOB: a set right after "*" is tried at every place.
                    search = Search::Set;
                    restOfPattern = p - 1;
                    nextPlace = s;
                    if (nextTry()) continue;
                    return none();
                }
            }
            search = Search::Char;
            wanted = c;
            restOfPattern = p;
            nextPlace = s;
            if (nextTry()) continue;
            return none();
        }
        if (c == other) {
            if (k.set == 0) {
                c = readChar(p);
                if (c == 0) {
                    if (nextTry()) continue;
                    return none();
                }
                escaped = p;
            } else {
                // A set of characters: "[abc]", "[a-z]", "[^…]", "[]…]".
                quint32 prior = 0;
                bool seen = false, invert = false;
                c = readChar(s);
                bool ok = c != 0;
                if (ok) {
                    quint32 c2 = readChar(p);
                    if (c2 == '^') {
                        invert = true;
                        c2 = readChar(p);
                    }
                    if (c2 == ']') {
                        if (c == ']') seen = true;
                        c2 = readChar(p);
                    }
                    while (c2 && c2 != ']') {
                        if (c2 == '-' && p[0] != ']' && p[0] != 0 && prior > 0) {
                            c2 = readChar(p);
                            if (c >= prior && c <= c2) seen = true;
                            prior = 0;
                        } else {
                            if (c == c2) seen = true;
                            prior = c2;
                        }
                        c2 = readChar(p);
                    }
                    ok = c2 != 0 && seen != invert;
                }
                if (ok || nextTry()) continue;
                return none();
            }
        }
        const quint32 c2 = readChar(s);
        if (c == c2) continue;
        if (k.noCase && c < 0x80 && c2 < 0x80 && asciiLower(c) == asciiLower(c2)) continue;
        if (c == k.one && p != escaped && c2 != 0) continue;
        if (nextTry()) continue;
        return none();
    }
}

// like(pattern, text[, escape]) and glob(pattern, text), as the engine
// calls them for "text LIKE pattern [ESCAPE e]" and "text GLOB pattern".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    PatternKind k = *static_cast<const PatternKind*>(sqlite3_user_data(ctx));
    // (The engine is built so that LIKE and GLOB never match bytes.)
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    quint32 other = k.set;
    if (argc == 3) {
        Bytes e = sqlite3_value_text(argv[2]);
        if (!e) return;
        int chars = 0;
        for (Bytes z = e; *z; skipChar(z)) ++chars;
        if (chars != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        other = readChar(e);
        if (other == k.all) k.all = 0;
        if (other == k.one) k.one = 0;
    }
    Bytes pattern = sqlite3_value_text(argv[0]);
    Bytes text = sqlite3_value_text(argv[1]);
    if (!pattern || !text) return;
    Work work(ctx);
    const Match m = matchPattern(pattern, text, k, other, work);
    if (m == Match::TimeUp) timeUp(ctx);
    else sqlite3_result_int(ctx, m == Match::Yes ? 1 : 0);
}

// ---- instr ------------------------------------------------------------------

// instr(text, part): the place of the first part in characters from 1 (in
// bytes when both are bytes), 0 for none.
void instrFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int typeText = sqlite3_value_type(argv[0]);
    const int typePart = sqlite3_value_type(argv[1]);
    if (typeText == SQLITE_NULL || typePart == SQLITE_NULL) return;
    int nText = sqlite3_value_bytes(argv[0]);
    int nPart = sqlite3_value_bytes(argv[1]);
    int place = 1;
    if (nPart > 0) {
        Bytes text = nullptr;
        Bytes part = nullptr;
        bool isText = true;
        // Copies when one is bytes and the other not: both read as text.
        struct Copy {
            sqlite3_value* v = nullptr;
            ~Copy() { sqlite3_value_free(v); }
        } copyText, copyPart;
        if (typeText == SQLITE_BLOB && typePart == SQLITE_BLOB) {
            text = static_cast<Bytes>(sqlite3_value_blob(argv[0]));
            part = static_cast<Bytes>(sqlite3_value_blob(argv[1]));
            isText = false;
        } else if (typeText != SQLITE_BLOB && typePart != SQLITE_BLOB) {
            text = sqlite3_value_text(argv[0]);
            part = sqlite3_value_text(argv[1]);
        } else {
            auto asText = [](Copy& copy, sqlite3_value* v, Bytes& z, int& n) {
                copy.v = sqlite3_value_dup(v);
                z = sqlite3_value_text(copy.v);
                n = sqlite3_value_bytes(copy.v);
                return z != nullptr;
            };
            if (!asText(copyText, argv[0], text, nText) || !asText(copyPart, argv[1], part, nPart)) {
                sqlite3_result_error_nomem(ctx);
                return;
            }
        }
        if (!part || (nText && !text)) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        Work work(ctx);
        const unsigned char first = part[0];
        while (nPart <= nText && (text[0] != first || std::memcmp(text, part, size_t(nPart)) != 0)) {
            if (!work.add(1 + nPart / 64)) {
                timeUp(ctx);
                return;
            }
            ++place;
            do {
                --nText;
                ++text;
            } while (isText && (text[0] & 0xC0) == 0x80);
        }
        if (nPart > nText) place = 0;
    }
    sqlite3_result_int(ctx, place);
}

// ---- replace ----------------------------------------------------------------

// replace(text, old, new): every old part, bytewise from the left, replaced.
void replaceFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Bytes text = sqlite3_value_text(argv[0]);
    if (!text) return;
    const qint64 nText = sqlite3_value_bytes(argv[0]);
    Bytes old = sqlite3_value_text(argv[1]);
    if (!old) return;
    if (old[0] == 0) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const qint64 nOld = sqlite3_value_bytes(argv[1]);
    Bytes repl = sqlite3_value_text(argv[2]);
    if (!repl) return;
    const qint64 nNew = sqlite3_value_bytes(argv[2]);
    const qint64 longest = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    // (The engine refuses to make room for the text and its NUL past the
    // length of a value.)
    if (nText + 1 > longest) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    QByteArray out;
    out.resize(nText);
    char* o = out.data();
    qint64 j = 0;
    qint64 grown = 0;
    Work work(ctx);
    qint64 i = 0;
    for (; i <= nText - nOld; ++i) {
        if (!work.add(1 + nOld / 64)) {
            timeUp(ctx);
            return;
        }
        if (text[i] != old[0] || std::memcmp(text + i, old, size_t(nOld)) != 0) {
            o[j++] = char(text[i]);
            continue;
        }
        if (nNew > nOld) {
            grown += nNew - nOld;
            if (nText + grown > longest) {
                sqlite3_result_error_toobig(ctx);
                return;
            }
            if (nText + grown > out.size()) {
                out.resize(std::max(nText + grown, 2 * out.size()));
                o = out.data();
            }
        }
        std::memcpy(o + j, repl, size_t(nNew));
        j += nNew;
        i += nOld - 1;
    }
    std::memcpy(o + j, text + i, size_t(nText - i));
    j += nText - i;
    sqlite3_result_text64(ctx, o, sqlite3_uint64(j), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// ---- trim, ltrim, rtrim ------------------------------------------------------

// trim(text, characters) and its one-sided forms (user data: 1 left, 2
// right, 3 both): the characters of the second text (up to its first NUL)
// taken off the ends, the first of them that fits at each place.
void trimFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Bytes in = sqlite3_value_text(argv[0]);
    if (!in) return;
    qint64 nIn = sqlite3_value_bytes(argv[0]);
    Bytes set = sqlite3_value_text(argv[1]);
    if (!set) return;
    struct Char {
        Bytes at;
        qint64 length;
    };
    std::vector<Char> chars;
    for (Bytes z = set; *z;) {
        const Bytes at = z;
        skipChar(z);
        chars.push_back({at, z - at});
    }
    // (The engine keeps a pointer and a length for each character, and
    // refuses that room past the length of a value.)
    const qint64 room = qint64(chars.size()) * qint64(sizeof(char*) + sizeof(unsigned));
    if (room > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    const int sides = int(reinterpret_cast<std::intptr_t>(sqlite3_user_data(ctx)));
    Work work(ctx);
    // The first character of the set that stands at `at`, its length; 0
    // for none; -1 when the time is up.
    auto fits = [&](auto at) -> qint64 {
        for (const Char& c : chars) {
            if (!work.add(1)) return -1;
            if (c.length <= nIn && std::memcmp(at(c.length), c.at, size_t(c.length)) == 0) return c.length;
        }
        return 0;
    };
    if (!chars.empty()) {
        if (sides & 1) {
            while (nIn > 0) {
                const qint64 n = fits([&](qint64) { return in; });
                if (n < 0) return timeUp(ctx);
                if (n == 0) break;
                in += n;
                nIn -= n;
            }
        }
        if (sides & 2) {
            while (nIn > 0) {
                const qint64 n = fits([&](qint64 length) { return in + nIn - length; });
                if (n < 0) return timeUp(ctx);
                if (n == 0) break;
                nIn -= n;
            }
        }
    }
    sqlite3_result_text64(ctx, reinterpret_cast<const char*>(in), sqlite3_uint64(nIn), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// ---- json_patch -------------------------------------------------------------

// The engine's own json_patch (on a connection of its own, see
// sqliteOwnStatement): its work grows with the product of the members of its
// two objects, and it is asked only while the statement's time lasts, so
// that a row of many calls ends with the limit.
void jsonPatchFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    if (SqliteDeadline* d = SqliteDeadline::of(db); d && d->expired()) return timeUp(ctx);
    sqlite3_stmt* own = sqliteOwnStatement("select json_patch(?1, ?2)", db);
    if (!own) return sqlite3_result_error_nomem(ctx);
    sqlite3_bind_value(own, 1, argv[0]);
    sqlite3_bind_value(own, 2, argv[1]);
    const int rc = sqlite3_step(own);
    if (rc == SQLITE_ROW) {
        sqlite3_value* v = sqlite3_column_value(own, 0);
        sqlite3_result_value(ctx, v);
        // JSON, not a text that looks like it, to the functions it goes to.
        if (const unsigned int subtype = sqlite3_value_subtype(v)) sqlite3_result_subtype(ctx, subtype);
    } else if ((rc & 0xff) == SQLITE_TOOBIG) {
        sqlite3_result_error_toobig(ctx);
    } else if ((rc & 0xff) == SQLITE_NOMEM) {
        sqlite3_result_error_nomem(ctx);
    } else {
        sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_db_handle(own)), -1);
    }
    sqlite3_reset(own);
    sqlite3_clear_bindings(own);
}

}  // namespace

SqliteDeadline::SqliteDeadline(sqlite3* handle, int milliseconds)
    : m_handle(handle), m_end(milliseconds > 0 ? QDeadlineTimer(milliseconds) : QDeadlineTimer(QDeadlineTimer::Forever)),
      m_limited(milliseconds > 0)
{
    running().push_back(this);
    if (m_limited) sqlite3_progress_handler(m_handle, kProgressSteps, &SqliteDeadline::progress, this);
}

SqliteDeadline::~SqliteDeadline()
{
    if (m_limited) sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    auto& list = running();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool SqliteDeadline::expired()
{
    m_reached = m_reached || (m_limited && m_end.hasExpired());
    return m_reached;
}

SqliteDeadline* SqliteDeadline::of(sqlite3* handle)
{
    // The latest: a statement may run while another on the handle waits.
    const auto& list = running();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->m_handle == handle) return *it;
    return nullptr;
}

int SqliteDeadline::progress(void* self) { return static_cast<SqliteDeadline*>(self)->expired() ? 1 : 0; }

void sqliteBoundedFunctions(sqlite3* handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    auto add = [&](const char* name, int args, const void* data, void (*f)(sqlite3_context*, int, sqlite3_value**)) {
        sqlite3_create_function_v2(handle, name, args, flags, const_cast<void*>(data), f, nullptr, nullptr, nullptr);
    };
    add("like", 2, &kLike, likeFunction);
    add("like", 3, &kLike, likeFunction);
    add("glob", 2, &kGlob, likeFunction);
    add("instr", 2, nullptr, instrFunction);
    add("replace", 3, nullptr, replaceFunction);
    add("ltrim", 2, reinterpret_cast<const void*>(std::intptr_t(1)), trimFunction);
    add("rtrim", 2, reinterpret_cast<const void*>(std::intptr_t(2)), trimFunction);
    add("trim", 2, reinterpret_cast<const void*>(std::intptr_t(3)), trimFunction);
    add("json_patch", 2, nullptr, jsonPatchFunction);
    sqliteValueBoundFunctions(handle);
}

}  // namespace data
