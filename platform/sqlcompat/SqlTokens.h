#pragma once

// The SQL tokenizer shared by the statement translators: string literals,
// quoted identifiers, comments (hints are comments), placeholders (":name",
// ":1", "?"), words, numbers and operators, each with its place in the text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sqlcompat {

enum class TokKind {
    Space,       // blanks and line breaks
    Comment,     // -- to the end of the line, or /* ... */ (hints too)
    Word,        // identifier or keyword: letters, digits, _ $ #
    QuotedIdent, // "name"
    String,      // 'text' (a national N'text' included, its N kept in the text)
    Number,      // 12, 1.5, .5, 1e10
    Bind,        // :name or :1 (text holds the name without the colon)
    Marker,      // ?
    Symbol       // operators and punctuation: ( ) , . ; := => || <= >= <> != and one-character ones
};

struct Token {
    TokKind kind;
    std::string text; // as written, except Bind (the name) and QuotedIdent (the name unquoted)
    size_t offset = 0;
    bool spaceBefore = true; // blanks or a comment stood before it (output spacing)
};

// Cuts the text into tokens; false with a message on an unterminated literal,
// quoted identifier or comment.
bool tokenize(std::string_view sql, std::vector<Token>& out, std::string& error);

// Case-insensitive comparison of a word with an upper-case keyword.
bool isWord(const Token& t, const char* upperKeyword);

// Text of a token as it is written in SQL (quotes and the colon restored).
std::string tokenSql(const Token& t);

// The text with its letters upper-cased / lower-cased (C locale).
std::string upperText(std::string_view s);
std::string lowerText(std::string_view s);

} // namespace sqlcompat
