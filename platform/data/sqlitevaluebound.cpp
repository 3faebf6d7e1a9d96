#include "platform/data/sqlitevaluebound.h"

#include "platform/data/sqlitedeadline.h"

#include <sqlite3.h>

#include <QByteArray>

#include <cstring>
#include <map>
#include <vector>

namespace data {
namespace {

// ---- The engine's own functions -------------------------------------------

class OwnFunctions {
public:
    OwnFunctions() { sqlite3_open(":memory:", &m_handle); }
    ~OwnFunctions()
    {
        for (auto& [sql, st] : m_statements) sqlite3_finalize(st);
        sqlite3_close(m_handle);
    }
    OwnFunctions(const OwnFunctions&) = delete;
    OwnFunctions& operator=(const OwnFunctions&) = delete;

    sqlite3_stmt* statement(const char* sql, sqlite3* limitsOf)
    {
        if (!m_handle) return nullptr;
        sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, sqlite3_limit(limitsOf, SQLITE_LIMIT_LENGTH, -1));
        sqlite3_stmt*& st = m_statements[sql];  // (the callers' texts are constants)
        if (!st) sqlite3_prepare_v2(m_handle, sql, -1, &st, nullptr);
        return st;
    }

private:
    sqlite3* m_handle = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

// ---- printf, format ---------------------------------------------------------

// Whether a conversion takes an argument, and whether its precision is a
// floor of what it writes.
enum class Takes { Nothing, Argument, Ends };

Takes takes(char c, bool& precisionFloor)
{
    precisionFloor = false;
    switch (c) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p': case 'r':
        // digits: at least as many as the precision
    case 'c':
        // the character as often as the precision
        precisionFloor = true;
        return Takes::Argument;
    case 'f': case 'e': case 'E': case 'g': case 'G':
    case 's': case 'z': case 'q': case 'Q': case 'w':
        return Takes::Argument;
    case 'n': case '%':
        return Takes::Nothing;
    default:
        // an unknown conversion, and the engine's internal ones (%T, %S):
        // the engine writes nothing from there on
        return Takes::Ends;
    }
}

// One part of a format: the text before a conversion and the conversion.
struct Part {
    int begin = 0, end = 0;      // bytes of the format
    int firstArg = 0, args = 0;  // the arguments it takes
    qint64 least = 0;            // the fewest bytes it writes when it succeeds
    bool writes = false;         // whether the engine appends anything for it (also nothing)
    bool ends = false;           // the engine writes nothing after it
};

// The parts of the format as the engine reads them: flags, a width (digits
// or "*"), a precision ("." with digits or "*"), "l" or "ll", the
// conversion; "*" takes the next argument as a whole number, as the engine
// does (cut to 32 bits; a negative width is one to the left). Arguments past
// the last count as 0 or an empty text, as for the engine.
std::vector<Part> parts(const char* f, int argCount, sqlite3_value** args)
{
    std::vector<Part> out;
    int used = 0;
    auto nextWhole = [&]() -> int { return used < argCount ? static_cast<int>(sqlite3_value_int64(args[used++])) : 0; };
    int i = 0;
    while (f[i]) {
        Part p;
        p.begin = i;
        p.firstArg = used;
        while (f[i] && f[i] != '%') ++i;
        p.least = i - p.begin;
        p.writes = p.least > 0;
        if (!f[i]) {
            p.end = i;
            out.push_back(p);
            break;
        }
        char c = f[++i];
        if (!c) {
            // A "%" at the end is written as it is.
            p.end = i;
            p.least += 1;
            p.writes = p.ends = true;
            out.push_back(p);
            break;
        }
        int width = 0, precision = -1;
        bool done = false;
        while (true) {
            switch (c) {
            case '-': case '+': case ' ': case '#': case '!': case '0': case ',':
                break;
            case 'l':
                c = f[++i];
                if (c == 'l') c = f[++i];
                done = true;
                break;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
                unsigned wx = unsigned(c - '0');
                while ((c = f[++i]) >= '0' && c <= '9') wx = wx * 10 + unsigned(c - '0');
                width = int(wx & 0x7fffffff);
                if (c != '.' && c != 'l') done = true;
                else --i;
                break;
            }
            case '*':
                width = nextWhole();
                if (width < 0) width = width >= -2147483647 ? -width : 0;
                if ((c = f[i + 1]) != '.' && c != 'l') {
                    c = f[++i];
                    done = true;
                }
                break;
            case '.':
                c = f[++i];
                if (c == '*') {
                    precision = nextWhole();
                    if (precision < 0) precision = precision >= -2147483647 ? -precision : -1;
                    c = f[++i];
                } else {
                    unsigned px = 0;
                    while (c >= '0' && c <= '9') {
                        px = px * 10 + unsigned(c - '0');
                        c = f[++i];
                    }
                    precision = int(px & 0x7fffffff);
                }
                if (c == 'l') --i;
                else done = true;
                break;
            default:
                done = true;
                break;
            }
            if (done || !(c = f[++i])) break;
        }
        bool precisionFloor = false;
        const Takes t = c ? takes(c, precisionFloor) : Takes::Ends;
        p.end = c ? i + 1 : i;
        i = p.end;
        if (t == Takes::Ends) {
            p.ends = true;
            p.args = used - p.firstArg;
            out.push_back(p);
            break;
        }
        if (t != Takes::Nothing && used < argCount) ++used;
        p.args = used - p.firstArg;
        p.writes = true;
        if (c != 'n') p.least += std::max<qint64>({width, precisionFloor ? precision : 0, c == 'c' || c == '%' ? 1 : 0});
        out.push_back(p);
    }
    return out;
}

// The engine's own printf of one part (with its arguments), or nothing when
// it gives NULL. A letter put before the part tells an empty text from the
// engine's NULL for a value too long.
bool ownPrintf(sqlite3* db, const QByteArray& format, sqlite3_value** args, int count, QByteArray& out, bool& isNull)
{
    static const char* const sql[] = {"select printf(?1)", "select printf(?1, ?2)", "select printf(?1, ?2, ?3)",
                                      "select printf(?1, ?2, ?3, ?4)"};
    sqlite3_stmt* st = sqliteOwnStatement(sql[count], db);
    if (!st) return false;
    sqlite3_bind_text64(st, 1, format.constData(), sqlite3_uint64(format.size()), SQLITE_STATIC, SQLITE_UTF8);
    for (int k = 0; k < count; ++k) sqlite3_bind_value(st, k + 2, args[k]);
    const int rc = sqlite3_step(st);
    const bool row = rc == SQLITE_ROW;
    isNull = !row || sqlite3_column_type(st, 0) == SQLITE_NULL;
    if (row && !isNull)
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return row;
}

void printfFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 1) return;
    const char* format = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!format) return;
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const qint64 bound = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
    const std::vector<Part> all = parts(format, argc - 1, argv + 1);
    // (The engine makes room for the text and its NUL.)
    qint64 least = 0;
    for (const Part& p : all) least += p.least;
    if (least >= bound) return sqlite3_result_error_toobig(ctx);

    SqliteDeadline* deadline = SqliteDeadline::of(db);
    QByteArray out;
    bool written = false;
    for (const Part& p : all) {
        if (deadline && deadline->expired()) return sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
        const QByteArray piece(format + p.begin, p.end - p.begin);
        QByteArray text;
        bool isNull = false;
        if (!ownPrintf(db, "X" + piece, argv + 1 + p.firstArg, p.args, text, isNull))
            return sqlite3_result_error_nomem(ctx);
        if (isNull) {
            // Too long with the letter: maybe one byte short of the bound
            // without it.
            if (!ownPrintf(db, piece, argv + 1 + p.firstArg, p.args, text, isNull)) return sqlite3_result_error_nomem(ctx);
            if (isNull) return sqlite3_result_error_toobig(ctx);
        } else {
            text.remove(0, 1);
        }
        out += text;
        written = written || p.writes;
        if (out.size() >= bound) return sqlite3_result_error_toobig(ctx);
    }
    // Nothing appended at all (an empty format, or one that begins with a
    // conversion the engine does not know) is NULL, as the engine's own.
    if (!written) return;
    sqlite3_result_text64(ctx, out.constData(), sqlite3_uint64(out.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// ---- json_group_array, json_group_object -------------------------------------

// The engine's mark of a JSON text among texts.
constexpr unsigned int kJsonSubtype = 'J';

// The text of a group so far: "[" or "{" and its members (the context's
// memory, zeroed by the engine, freed in the final call).
struct Group {
    char* text;
    qint64 size;
    qint64 room;
};

bool append(Group& g, const char* z, qint64 n)
{
    if (g.size + n > g.room) {
        const qint64 room = std::max<qint64>(g.size + n, 2 * g.room + 64);
        char* more = static_cast<char*>(sqlite3_realloc64(g.text, sqlite3_uint64(room)));
        if (!more) return false;
        g.text = more;
        g.room = room;
    }
    if (n) std::memcpy(g.text + g.size, z, size_t(n));
    g.size += n;
    return true;
}

// A text as a JSON string: '"' and '\' escaped, the control characters as
// \b \t \n \f \r or \u00XX.
bool appendString(Group& g, const unsigned char* z, qint64 n)
{
    QByteArray s;
    s.reserve(n + 2);
    s += '"';
    for (qint64 i = 0; i < n; ++i) {
        const unsigned char c = z[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += char(c);
        } else if (c <= 0x1f) {
            static const char special[32] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r', 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0, 0,   0,   0, 0};
            s += '\\';
            if (special[c]) {
                s += special[c];
            } else {
                s += "u00";
                s += char('0' + (c >> 4));
                s += "0123456789abcdef"[c & 0xf];
            }
        } else {
            s += char(c);
        }
    }
    s += '"';
    return append(g, s.constData(), s.size());
}

// A value as a member: NULL as null, a number as its text, a JSON text as
// it is, any other text as a string; bytes are refused. False with the
// error set.
bool appendValue(sqlite3_context* ctx, Group& g, sqlite3_value* v)
{
    bool ok = true;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        ok = append(g, "null", 4);
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        ok = append(g, reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    case SQLITE_TEXT: {
        const unsigned char* z = sqlite3_value_text(v);
        const qint64 n = sqlite3_value_bytes(v);
        ok = sqlite3_value_subtype(v) == kJsonSubtype ? append(g, reinterpret_cast<const char*>(z), n)
                                                       : appendString(g, z, n);
        break;
    }
    default:
        sqlite3_result_error(ctx, "JSON cannot hold BLOB values", -1);
        return false;
    }
    if (!ok) sqlite3_result_error_nomem(ctx);
    return ok;
}

// The next member: "[" or "{" before the first, "," between two.
Group* member(sqlite3_context* ctx, char open)
{
    auto* g = static_cast<Group*>(sqlite3_aggregate_context(ctx, sizeof(Group)));
    if (!g) {
        sqlite3_result_error_nomem(ctx);
        return nullptr;
    }
    const char c = g->size == 0 ? open : ',';
    if ((g->size == 0 || g->size > 1) && !append(*g, &c, 1)) {
        sqlite3_result_error_nomem(ctx);
        return nullptr;
    }
    return g;
}

// Past the bound once closed: the engine's error, the group stops here.
void within(sqlite3_context* ctx, const Group& g)
{
    if (g.size + 1 > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1)) sqlite3_result_error_toobig(ctx);
}

void arrayStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Group* g = member(ctx, '[');
    if (g && appendValue(ctx, *g, argv[0])) within(ctx, *g);
}

void objectStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Group* g = member(ctx, '{');
    if (!g) return;
    // (A NULL name is no text: nothing before the ":".)
    if (const unsigned char* name = sqlite3_value_text(argv[0])) {
        if (!appendString(*g, name, sqlite3_value_bytes(argv[0]))) return sqlite3_result_error_nomem(ctx);
    }
    if (!append(*g, ":", 1)) return sqlite3_result_error_nomem(ctx);
    if (appendValue(ctx, *g, argv[1])) within(ctx, *g);
}

// A window's first member leaves: up to the first "," outside strings and
// nested values.
void groupInverse(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* g = static_cast<Group*>(sqlite3_aggregate_context(ctx, 0));
    if (!g || g->size == 0) return;
    bool inString = false;
    int depth = 0;
    qint64 i = 1;
    for (; i < g->size; ++i) {
        const char c = g->text[i];
        if (c == ',' && !inString && depth == 0) break;
        if (c == '"') inString = !inString;
        else if (c == '\\') ++i;
        else if (!inString && (c == '{' || c == '[')) ++depth;
        else if (!inString && (c == '}' || c == ']')) --depth;
    }
    if (i < g->size) {
        std::memmove(g->text + 1, g->text + i + 1, size_t(g->size - i - 1));
        g->size -= i;
    } else {
        g->size = 1;
    }
}

void groupResult(sqlite3_context* ctx, char open, char close, bool final)
{
    auto* g = static_cast<Group*>(sqlite3_aggregate_context(ctx, 0));
    if (!g || g->size == 0) {
        const char empty[] = {open, close};
        sqlite3_result_text(ctx, empty, 2, SQLITE_TRANSIENT);
    } else if (append(*g, &close, 1)) {
        sqlite3_result_text64(ctx, g->text, sqlite3_uint64(g->size), SQLITE_TRANSIENT, SQLITE_UTF8);
        --g->size;
    } else {
        sqlite3_result_error_nomem(ctx);
    }
    sqlite3_result_subtype(ctx, kJsonSubtype);
    if (final && g) {
        sqlite3_free(g->text);
        *g = Group{};
    }
}

void arrayValue(sqlite3_context* ctx) { groupResult(ctx, '[', ']', false); }
void arrayFinal(sqlite3_context* ctx) { groupResult(ctx, '[', ']', true); }
void objectValue(sqlite3_context* ctx) { groupResult(ctx, '{', '}', false); }
void objectFinal(sqlite3_context* ctx) { groupResult(ctx, '{', '}', true); }

}  // namespace

sqlite3_stmt* sqliteOwnStatement(const char* sql, sqlite3* limitsOf)
{
    thread_local OwnFunctions own;
    return own.statement(sql, limitsOf);
}

void sqliteValueBoundFunctions(sqlite3* handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const char* name : {"printf", "format"})
        sqlite3_create_function_v2(handle, name, -1, flags, nullptr, printfFunction, nullptr, nullptr, nullptr);
    sqlite3_create_window_function(handle, "json_group_array", 1, flags | SQLITE_SUBTYPE, nullptr, arrayStep, arrayFinal,
                                   arrayValue, groupInverse, nullptr);
    sqlite3_create_window_function(handle, "json_group_object", 2, flags | SQLITE_SUBTYPE, nullptr, objectStep,
                                   objectFinal, objectValue, groupInverse, nullptr);
}

}  // namespace data
