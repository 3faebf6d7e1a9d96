#pragma once
// A time limit for the statement running on a SQLite handle.
//
// The engine asks its progress handler only where its program jumps (the end
// of a loop's turn, a jump forward), never inside one of its steps: a call of
// LIKE, GLOB, instr, replace, trim with characters to strip or json_patch is
// one step, however long it takes, and its time grows with the product of the
// lengths of its inputs. sqliteBoundedFunctions puts forms of these functions on a
// handle that answer exactly as the engine's own and stop once the time of
// the statement running on the handle is up; everything else the engine does
// in one step grows with the length of its inputs only, which the handle's
// SQLITE_LIMIT_LENGTH bounds.
#include <QDeadlineTimer>

struct sqlite3;

namespace data {

class SqliteDeadline {
public:
    // No limit for 0 milliseconds or less.
    SqliteDeadline(sqlite3* handle, int milliseconds);
    ~SqliteDeadline();
    SqliteDeadline(const SqliteDeadline&) = delete;
    SqliteDeadline& operator=(const SqliteDeadline&) = delete;

    // Whether the time ran out while the statement ran (it then failed).
    bool reached() const { return m_reached; }
    // Whether the time is up now (remembered).
    bool expired();
    // The deadline of the statement running on the handle, if it has one.
    static SqliteDeadline* of(sqlite3* handle);

private:
    static int progress(void* self);
    sqlite3* m_handle;
    QDeadlineTimer m_end;
    bool m_limited;
    bool m_reached = false;
};

// Replaces on the handle LIKE (with and without ESCAPE), GLOB, instr, replace
// and trim, ltrim, rtrim with characters to strip by forms that give the same
// answers, the same errors and the same limits (LIKE pattern length, length of
// a value), and stop where the handle's SqliteDeadline has run out; and
// json_patch (whose work grows with the product of its objects' members) by
// the engine's own, asked only before that; and printf, format,
// json_group_array and json_group_object by the forms of sqlitevaluebound.h,
// which stop at the handle's bound on a value. The engine's own forms cannot
// be put back: for a connection of its own.
void sqliteBoundedFunctions(sqlite3* handle);

}  // namespace data
