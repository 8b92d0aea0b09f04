/*
 * Merges field lists and decides whether a where clause can stand between parentheses. Lists are
 * cut into names at blanks and intersected without regard to letter case. Clauses are scanned once
 * from left to right, with a stack for the open brackets and an inner loop that steps over quoted
 * text. Both parts work on plain text and know nothing of real field names or SQL grammar.
 */
#include "querymerge.h"

#include <vector>

#include <unicode/uchar.h>

#include "COruUString.h"

namespace {

const UChar kBlank = u' ';
const char16_t kAll[] = u"#ALL#";
const char16_t kRowId[] = u"#ID#";

// The pieces of a blank-separated list (runs of blanks count as one).
std::vector<icu::UnicodeString> splitAtBlanks(const COruUString& list) {
    // Only the blank separates names; a tab would become part of a name. Leading, trailing and
    // doubled blanks yield no empty pieces.
    std::vector<icu::UnicodeString> out;
    const int32_t n = list.length();
    int32_t i = 0;
    while (i < n) {
        while (i < n && list.charAt(i) == kBlank)
            ++i;
        const int32_t start = i;
        while (i < n && list.charAt(i) != kBlank)
            ++i;
        if (i > start)
            out.emplace_back(list, start, i - start);
    }
    return out;
}

bool isAllOrEmpty(const std::vector<icu::UnicodeString>& names) {
    // "#ALL#" counts only as the single name; beside others it is compared like an ordinary name.
    return names.empty() || (names.size() == 1 && names[0].caseCompare(icu::UnicodeString(kAll),
                                                                       U_FOLD_CASE_DEFAULT) == 0);
}

// Literals are read as the data sources' dialects read them (xBase, and the
// SQL of the engine's databases): a literal ends at its closing quote, a
// doubled quote stands for one quote, and a backslash is an ordinary
// character, so 'C:\' is a whole literal.
bool scanClause(const COruUString& clause) {
    std::vector<UChar> open; // brackets waiting for their partner
    const int32_t n = clause.length();
    for (int32_t i = 0; i < n; ++i) {
        const UChar c = clause.charAt(i);
        const UChar next = i + 1 < n ? clause.charAt(i + 1) : 0;
        switch (c) {
        case u'\'':
        case u'"': {
            // A literal or quoted name; a doubled quote stands for itself.
            bool closed = false;
            // In 'O''Hare' the quote after O is followed by another, so both are skipped and the
            // literal goes on to the last quote. The other kind of quote, brackets and ";" are
            // plain text in here.
            for (++i; i < n; ++i) {
                const UChar d = clause.charAt(i);
                if (d == c) {
                    if (i + 1 < n && clause.charAt(i + 1) == c) {
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
            }
            if (!closed)
                return false;
            break;
        }
        case u'(':
        case u'[':
        case u'{':
            open.push_back(c);
            break;
        case u')':
        case u']':
        case u'}': {
            // The closing bracket must match the one opened last: "([)]" fails at ")", because "["
            // is on top of the stack.
            const UChar partner = c == u')' ? u'(' : c == u']' ? u'[' : u'{';
            if (open.empty() || open.back() != partner)
                return false;
            open.pop_back();
            break;
        }
        // Outside quotes a ";" would end the statement, and a NUL could end the text early for
        // code that reads it as a C string.
        case u';':
        case 0:
            return false;
        // One minus sign passes, as in "A-1"; "A--1" is refused, since the rest could be read as a
        // comment.
        case u'-':
            if (next == u'-')
                return false;
            break;
        case u'/':
            if (next == u'*')
                return false;
            break;
        case u'*':
            if (next == u'/')
                return false;
            break;
        case u'$':
            if (next == u'$')
                return false;
            break;
        default:
            break;
        }
    }
    // Brackets still waiting here have no partner, as in "(A=1".
    return open.empty();
}

} // namespace

COruUString mergeSubfields(const COruUString& first, const COruUString& second) {
    const std::vector<icu::UnicodeString> a = splitAtBlanks(first);
    if (isAllOrEmpty(a))
        return second;
    const std::vector<icu::UnicodeString> b = splitAtBlanks(second);
    if (isAllOrEmpty(b))
        return first;
    COruUString result;
    // The break adds a name once even if `second` repeats it; a name repeated in `first` is kept
    // each time.
    for (const icu::UnicodeString& name : a) {
        for (const icu::UnicodeString& other : b) {
            if (name.caseCompare(other, U_FOLD_CASE_DEFAULT) == 0) {
                result.append(name);
                result.append(kBlank);
                break;
            }
        }
    }
    // "NAME" and "AREA" have nothing in common and give "#ID#". The cast is there because UChar
    // need not be char16_t in each ICU build.
    if (result.isEmpty())
        result = COruUString(reinterpret_cast<const UChar*>(kRowId));
    return result;
}

bool isBalancedWhereClause(const COruUString& clause) {
    return scanClause(clause);
}

bool isBlankWhereClause(const COruUString& clause) {
    // An empty clause is blank too. Other Unicode spaces, such as the no-break space, count as
    // content.
    const int32_t n = clause.length();
    for (int32_t i = 0; i < n; ++i) {
        const UChar c = clause.charAt(i);
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}
