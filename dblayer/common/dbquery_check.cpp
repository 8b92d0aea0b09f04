// Checks of the texts a client puts into a query statement: its where and
// by clauses, its table names and its columns. A text passes only when it
// cannot end the statement, open a second one, comment out what follows it,
// or close the parentheses the statement puts around it.
#include <cstddef>

#include "zeldb_access.h"
#include "zeldb_codes.h"
#include "zeldb_streams.h"
#include "zelwstr.h"

namespace {

// A client text that cannot be placed in the statement.
constexpr int DB_SQL_SYNTAX = -42;

bool isBlank(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
bool isLetter(WCHAR c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80;
}
bool isDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}
// A unit that continues a name or a number (a quote glued to it opens a
// prefixed literal).
bool isWordUnit(WCHAR c) {
    return isLetter(c) || isDigit(c) || c == u'_' || c == u'$' || c == u'#';
}
WCHAR upper(WCHAR c) {
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c;
}

// Words at depth 0 outside literals, for the by clause's set operators.
// For a select item: commas and the words that begin another part of a
// statement at depth 0, and a "*." that no name or expression has.
struct ClauseScan {
    bool ok = true;
    bool setOperator = false;
    bool topComma = false;
    bool statementWord = false;
    bool starDot = false;
};

ClauseScan scanClause(const WCHAR* s) {
    ClauseScan r;
    if (s == nullptr)
        return r;
    int depth = 0;
    enum { Code, Literal, Quoted } state = Code;
    // The token being read in code: none, a word (begun by a letter or '_'),
    // or a number.
    enum { None, Word, Number } token = None;
    size_t wordStart = 0;
    auto endWord = [&](size_t end) {
        if (token != Word || depth != 0)
            return;
        static const char* const kSetOps[] = {"UNION", "INTERSECT", "MINUS", "EXCEPT"};
        for (const char* op : kSetOps) {
            size_t n = 0;
            while (op[n] != '\0')
                ++n;
            if (end - wordStart != n)
                continue;
            size_t k = 0;
            while (k < n && upper(s[wordStart + k]) == static_cast<WCHAR>(op[k]))
                ++k;
            if (k == n)
                r.setOperator = true;
        }
        static const char* const kStatementWords[] = {"SELECT", "FROM", "WHERE", "INTO"};
        for (const char* word : kStatementWords) {
            size_t n = 0;
            while (word[n] != '\0')
                ++n;
            if (end - wordStart != n)
                continue;
            size_t k = 0;
            while (k < n && upper(s[wordStart + k]) == static_cast<WCHAR>(word[k]))
                ++k;
            if (k == n)
                r.statementWord = true;
        }
    };
    size_t i = 0;
    for (; s[i] != 0; ++i) {
        const WCHAR c = s[i];
        if (state != Code) {
            // Inside a literal or a quoted name: its quote doubled stays inside.
            const WCHAR quote = state == Literal ? u'\'' : u'"';
            if (c == quote) {
                if (s[i + 1] == quote)
                    ++i;
                else
                    state = Code;
            }
            continue;
        }
        if (token != None && !isWordUnit(c)) {
            endWord(i);
            token = None;
        }
        if (c == u'\'' || c == u'"') {
            // A quote glued to a word opens a prefixed literal form; only
            // N'...' (a national literal) is taken.
            if (i > 0 && isWordUnit(s[i - 1])) {
                const bool national =
                    c == u'\'' && upper(s[i - 1]) == u'N' && (i == 1 || !isWordUnit(s[i - 2]));
                if (!national) {
                    r.ok = false;
                    return r;
                }
            }
            state = c == u'\'' ? Literal : Quoted;
            token = None;
            continue;
        }
        if (token == None) {
            if (isLetter(c) || c == u'_') {
                token = Word;
                wordStart = i;
            } else if (isDigit(c)) {
                token = Number;
            }
        }
        switch (c) {
        case u';':
            r.ok = false;
            return r;
        case u'-':
            if (s[i + 1] == u'-') {
                r.ok = false;
                return r;
            }
            break;
        case u'/':
            if (s[i + 1] == u'*') {
                r.ok = false;
                return r;
            }
            break;
        case u'$':
            // Inside a name ("A$B") only: elsewhere it opens a dollar-quoted
            // literal or names a parameter.
            if (token != Word) {
                r.ok = false;
                return r;
            }
            break;
        case u',':
            if (depth == 0)
                r.topComma = true;
            break;
        case u'*':
            if (s[i + 1] == u'.')
                r.starDot = true;
            break;
        case u'(':
            ++depth;
            break;
        case u')':
            if (--depth < 0) {
                r.ok = false;
                return r;
            }
            break;
        default:
            break;
        }
    }
    if (token != None)
        endWord(i);
    if (state != Code || depth != 0)
        r.ok = false;
    return r;
}

// One name at s[i]: a regular name (DB_check_identifier) or a quoted one (no quote inside, not
// empty). The index after it, or 0 when there is none; the length of the part in *units.
size_t scanName(const WCHAR* s, size_t i, size_t* units) {
    const size_t start = i;
    if (s[i] == u'"') {
        ++i;
        while (s[i] != 0 && s[i] != u'"')
            ++i;
        if (s[i] != u'"' || i == start + 1)
            return 0;
        ++i;
    } else {
        // The extent of a regular name, judged by the layer's identifier
        // rule.
        while (isWordUnit(s[i]))
            ++i;
        if (i == start || i - start > DB_OWNER_UNITS - 1)
            return 0;
        WCHAR part[DB_OWNER_UNITS];
        ZES_wmemcpy(part, s + start, static_cast<int>(i - start));
        part[i - start] = 0;
        if (DB_check_identifier(nullptr, part) != 0)
            return 0;
    }
    *units = i - start;
    return i;
}

size_t skipBlanks(const WCHAR* s, size_t i) {
    while (isBlank(s[i]))
        ++i;
    return i;
}

// A dotted name of at most `parts` parts, the last one possibly "*" when
// star is set; each part at most `limit` units (the parser's room for it).
// The index after it, or 0.
size_t scanDotted(const WCHAR* s, size_t i, int parts, bool star, size_t limit) {
    for (int p = 0; p < parts; ++p) {
        if (star && s[i] == u'*')
            return i + 1;
        size_t units = 0;
        const size_t next = scanName(s, i, &units);
        if (next == 0 || units > limit)
            return 0;
        i = next;
        if (s[i] != u'.')
            return i;
        ++i;
    }
    return 0; // a dot after the last part
}

// An aggregate over one name at column[i] whose function name ends at
// `open` (a '('): the index after its ')', or 0.
size_t scanAggregate(const WCHAR* column, size_t i, size_t open) {
    if (column[i] == u'"' || open - i > DB_OWNER_UNITS - 1)
        return 0;
    for (size_t k = i; k < open; ++k)
        if (column[k] == u'.' || column[k] == u'*')
            return 0;
    size_t j = skipBlanks(column, open + 1);
    if (ZES_wstrncasecmp(column + j, u"DISTINCT", 8) == 0 && isBlank(column[j + 8]))
        j = skipBlanks(column, j + 8);
    j = scanDotted(column, j, 3, true, DB_OWNER_UNITS - 1);
    if (j == 0)
        return 0;
    j = skipBlanks(column, j);
    return column[j] == u')' ? j + 1 : 0;
}

} // namespace

int db_check_user_clause(const WCHAR* clause) {
    return scanClause(clause).ok ? 0 : DB_SQL_SYNTAX;
}

int db_check_by_clause(const WCHAR* clause) {
    if (clause == nullptr)
        return 0;
    size_t i = skipBlanks(clause, 0);
    if (clause[i] == 0)
        return 0;
    static const char16_t* const kStarts[] = {u"ORDER", u"GROUP"};
    bool starts = false;
    for (const char16_t* word : kStarts) {
        if (ZES_wstrncasecmp(clause + i, word, 5) == 0 && isBlank(clause[i + 5])) {
            const size_t j = skipBlanks(clause, i + 5);
            if (ZES_wstrncasecmp(clause + j, u"BY", 2) == 0 && !isWordUnit(clause[j + 2]))
                starts = true;
        }
    }
    if (!starts)
        return DB_SQL_SYNTAX;
    const ClauseScan r = scanClause(clause);
    return r.ok && !r.setOperator ? 0 : DB_SQL_SYNTAX;
}

namespace {

// The last table text that passed on this thread: a query's definition
// checks its table's text up to three times (the description, the
// registration's look-up and the layer's statement), and a text passes or
// fails by its units alone.
constexpr size_t kPassedUnits = 64;
thread_local WCHAR t_passed[kPassedUnits];

// The thread's block, looked up once a check (inlined, the compiler asks
// for the thread's block again at every unit).
[[gnu::noinline]] WCHAR* passedText() {
    return t_passed;
}

bool passedBefore(const WCHAR* table) {
    const WCHAR* passed = passedText();
    for (size_t i = 0; i < kPassedUnits; ++i) {
        if (table[i] != passed[i])
            return false;
        if (table[i] == 0)
            return i > 0;
    }
    return false;
}

int rememberPassed(const WCHAR* table) {
    size_t n = 0;
    while (n < kPassedUnits && table[n] != 0)
        ++n;
    if (n < kPassedUnits) {
        WCHAR* passed = passedText();
        for (size_t i = 0; i <= n; ++i)
            passed[i] = table[i];
    }
    return 0;
}

int checkQueryTable(const WCHAR* table);

} // namespace

int db_check_query_table(const WCHAR* table) {
    if (table == nullptr)
        return DB_SQL_SYNTAX;
    if (passedBefore(table))
        return 0;
    const int rc = checkQueryTable(table);
    return rc == 0 ? rememberPassed(table) : rc;
}

namespace {

int checkQueryTable(const WCHAR* table) {
    // [database.][owner.]table, as a server lists the names of its tables
    // (the DB2 one with its database in front): the parser keeps a database
    // and an owner of DB_OWNER_UNITS - 1 units each and a table of
    // DB_TABLE_UNITS - 1 together with its alias.
    size_t i = scanDotted(table, 0, 3, false, DB_OWNER_UNITS - 1);
    if (i == 0)
        return DB_SQL_SYNTAX;
    size_t dot = 0;
    for (size_t k = 0; k < i; ++k)
        if (table[k] == u'.')
            dot = k + 1; // quoted names hold no dot (the scan refuses quotes inside)
    if (isBlank(table[i])) {
        const size_t a = skipBlanks(table, i);
        if (table[a] != 0) {
            size_t units = 0;
            i = scanName(table, a, &units);
            if (i == 0 || units > DB_OWNER_UNITS - 1)
                return DB_SQL_SYNTAX;
        }
        i = skipBlanks(table, i);
    }
    if (table[i] != 0 || i - dot > DB_TABLE_UNITS - 1)
        return DB_SQL_SYNTAX;
    return 0;
}

} // namespace

int db_check_query_column(const WCHAR* column) {
    if (column == nullptr)
        return DB_SQL_SYNTAX;
    size_t i = skipBlanks(column, 0);
    // A first column may carry the select's DISTINCT.
    if (ZES_wstrncasecmp(column + i, u"DISTINCT", 8) == 0 && isBlank(column[i + 8]))
        i = skipBlanks(column, i + 8);
    size_t end = scanDotted(column, i, 3, true, DB_OWNER_UNITS - 1);
    if (end != 0 && column[end] == u'(') {
        // An aggregate: a regular function name and one name inside.
        end = scanAggregate(column, i, end);
    }
    if (end != 0) {
        end = skipBlanks(column, end);
        if (column[end] == 0)
            return 0;
    }
    // Any other item is an expression the database evaluates and describes
    // ("VAL * 2", "MOD(VAL, 7)"): it passes when it stays one item of the
    // select list, as a where clause stays inside its parentheses.
    const ClauseScan r = scanClause(column + i);
    if (!r.ok || r.setOperator || r.topComma || r.statementWord || r.starDot)
        return DB_SQL_SYNTAX;
    return column[skipBlanks(column, i)] == 0 ? DB_SQL_SYNTAX : 0;
}

int db_check_query_name(const WCHAR* name, int parts) {
    if (name == nullptr || parts < 1)
        return DB_SQL_SYNTAX;
    const size_t end = scanDotted(name, 0, parts, false, DB_OWNER_UNITS - 1);
    return end != 0 && name[end] == 0 ? 0 : DB_SQL_SYNTAX;
}
