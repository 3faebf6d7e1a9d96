#pragma once
// The local engine's functions that build one value out of many parts, in
// forms that keep to the handle's bound on a value (SQLITE_LIMIT_LENGTH) and
// say so with the engine's "string or blob too big" error:
//
// - printf and format: the engine's own gives NULL without a word where the
//   value would pass the bound, and with a width or precision of a few
//   billion it runs for seconds in one step (a character repeated up to the
//   precision, also after the bound was passed). The forms here refuse at
//   once a conversion whose width or precision alone passes the bound, ask
//   the engine's own form for one conversion at a time (so that the time
//   limit is looked at between them), and give the error where the engine's
//   own would give NULL for a value too long; every answer within the bound
//   is the engine's own.
// - json_group_array and json_group_object (also as window functions): the
//   engine's own collects its text without bound and only the finished value
//   meets the bound (1.6 GB for a hundred thousand rows of 100 KB). The
//   forms here build the same text and stop once it passes the bound (as a
//   window function: once the text of the rows it holds at one time does).
//
// The engine's own forms cannot be put back: for a connection of its own.
struct sqlite3;
struct sqlite3_stmt;

namespace data {

void sqliteValueBoundFunctions(sqlite3* handle);

// The engine's own functions on an in-memory connection of this thread's
// own, for forms that ask the engine's own form of a function they replace
// on a handle. The statement is prepared once and kept; `limitsOf` gives it
// its bound on a value. The caller binds, steps, and resets it.
sqlite3_stmt* sqliteOwnStatement(const char* sql, sqlite3* limitsOf);

}  // namespace data
