#pragma once
// Reads SQL text into tokens the way each engine's own scanner does:
// comments (PostgreSQL nests block comments, SQLite ends them at the first
// "*/"), texts and quoted names with the prefixes of the engine (E'…' with
// backslashes, U&'…', B'…', X'…', dollar quotes; SQLite's backticks and
// […] names), PostgreSQL's continued texts (two texts separated by white
// space holding a line break are one, read with the first part's rules),
// parameters of both engines and of the program (":name").
//
// One reading serves the free statement's check and the conversion of a
// query's ":name" parameters, so that both agree on what is code.
#include "platform/data/connection.h"

#include <QString>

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
};

struct Reading {
    std::vector<Token> tokens;
    QString error;  // German, for a comment, text or name left open
};

// In linear time, also for hostile text.
Reading lex(const QString& sql, Engine engine);

// The statement with each "?" outside texts, names and comments numbered
// "$1", "$2" … for PostgreSQL's own interface.
QString numberedPlaceholders(const QString& sql);

// Whether the token is the word `word` (ASCII, any case).
bool isWord(const Token& t, const char* word);

}  // namespace data::sql
