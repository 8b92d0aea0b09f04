#pragma once

// Where clauses of queries rewritten as xBase expressions: a single
// left-to-right pass over the text driven by a table of SQL words; it does
// not parse SQL (the xBase layer parses the result).

#include <cstddef>
#include <string>

// One row of the word table: the SQL word and what is written instead.
struct SqlKeyword {
    const char* sql;
    const char* xbase;
};
// The words in the order they are tried (the first that matches wins).
extern const SqlKeyword g_SqlKeywords[];
extern const size_t g_SqlKeywordCount;

// Upper bound of a rewritten expression; a longer result is refused.
constexpr size_t kMaxXbaseExpressionLength = 4u << 20;

// Rewrites `in` into `out`. SQL string literals ('...', with '' standing for
// one quote) become xBase strings in double quotes; a quote character inside
// one is written as CHR(39) or CHR(34). False (out empty) only when the
// result would be longer than kMaxXbaseExpressionLength.
bool sqlToXbaseExpression(const char* in, std::string& out);

// While the text has more "(" than ")", the first "(" becomes a blank; while
// it has more ")", the last ")" becomes a blank.
void balanceParentheses(std::string& text);
