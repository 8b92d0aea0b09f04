#pragma once

// Field lists and where clauses of combined queries.

class COruUString;

// The field list that satisfies both blank-separated lists. An empty list or
// the single name "#ALL#" (letter case ignored) leaves the other list
// unchanged; otherwise the names of `first`, in order and spelled as there,
// that `second` also holds (letter case ignored), each followed by one
// blank. When no name is common the result is "#ID#", the record number
// alone: never the empty list, which would select every field.
COruUString mergeSubfields(const COruUString& first, const COruUString& second);

// True when `clause` is one balanced expression that can be put between
// parentheses and joined with AND without changing what the rest of the
// statement does: every string literal and quoted name closed, brackets
// ( ) [ ] { } balanced and properly nested outside them, and no statement
// separator (";"), comment marker ("--", "/*", "*/") or dollar quote ("$$")
// outside them. Literals are read as the SQL dialects of the data sources
// read them: a doubled quote stands for itself and a backslash is an
// ordinary character ('C:\' is one literal). An empty clause passes.
bool isBalancedWhereClause(const COruUString& clause);

// True when the clause holds nothing but white space.
bool isBlankWhereClause(const COruUString& clause);
