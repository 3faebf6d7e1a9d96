#pragma once
// Reads SQL text into tokens the way each engine's own scanner does:
// comments (PostgreSQL nests block comments, SQLite ends them at the first
// "*/"), texts and quoted names with the prefixes of the engine (E'…' with
// backslashes, U&'…', B'…', X'…', dollar quotes; SQLite's backticks and
// […] names), PostgreSQL's continued texts (two texts separated by white
// space holding a line break are one, read with the first part's rules),
// "$" inside names, every variable form of SQLite ("?7", ":1", "@::x",
// "$a(…)", "#b") and the program's parameters (":name"). Both engines end
// the text at a NUL character, and so does the reading.
//
// One reading serves the free statement's check and the conversion of a
// query's ":name" parameters, so that both agree on what is code; the check
// then reads the converted text, the very text the engine receives.
#include "platform/data/connection.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace data::sql {

enum class TokenKind {
    Word,       // a keyword or plain name, as written
    Name,       // a quoted name: the name meant
    Text,       // a text constant: its content
    Number,
    Parameter,  // ":name" (the program's), "$1", "?", "@x" … as written
    Symbol,     // one character, or "::"
};

struct Token {
    TokenKind kind;
    QString text;
    qsizetype begin;  // in the statement, the token's first character
    qsizetype end;    // after its last
    // A parameter of the program (":name"): outside texts, names and
    // comments, not right after a name or number character, of name
    // characters only (on SQLite without "::" and "(…)"), so that the
    // engine's placeholder put in its place ends where the name ended.
    bool program = false;
};

struct Reading {
    std::vector<Token> tokens;
    QString error;  // German, for a comment, text or name left open
};

// In linear time, also for hostile text. A text with a half of a UTF-16
// surrogate pair without its other half is read, with the error of
// unencodable.
Reading lex(const QString& sql, Engine engine);

// The German refusal for a text (up to a NUL) that holds a half of a UTF-16
// surrogate pair without its other half, naming its line and column: the
// engines receive the text as UTF-8, which has no form for it (the server's
// client library writes "?" in its place, SQLite's UTF-16 interface takes
// the unit after it along). Empty for any other text.
QString unencodable(const QString& sql);

// The statement with each "?" outside texts, names and comments numbered
// "$1", "$2" … for PostgreSQL's own interface (apart from a name character
// next to it, which would take the number in).
QString numberedPlaceholders(const QString& sql);

// A statement with the program's parameters (":name") in the engine's form.
struct Placeholders {
    QString text;               // as the engine receives it: "$1", "$2" … on PostgreSQL, "?" on SQLite
    QString marked;             // with "?" for each, as Qt's drivers take it
    QStringList names;          // the parameter of each placeholder, in order
    std::vector<qsizetype> at;  // where each placeholder begins in `text`
};
Placeholders placeholders(const QString& sql, Engine engine);

// Whether the token is the word `word` (ASCII, any case).
bool isWord(const Token& t, const char* word);

}  // namespace data::sql
