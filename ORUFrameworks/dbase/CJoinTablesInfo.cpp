/*
 * Turns a join expression into a list of Join records by splitting it at two levels: ';' between
 * joins, then ',' inside a join. parse upper-cases the whole text first, so that keywords and
 * names are in one case by the time parseJoin reads them. Blank pieces between semicolons are
 * skipped and take no index in getJoin.
 */
#include "CJoinTablesInfo.h"

#include <unicode/locid.h>

#include "COruUStringArray.h"

namespace {

bool startsWith(const COruUString& s, const char16_t* word) {
    return s.startsWith(icu::UnicodeString(word));
}

COruUString trimmed(const icu::UnicodeString& s) {
    icu::UnicodeString t(s);
    t.trim();
    return COruUString(t);
}

// The text between the first '[' and the first ']' after it, trimmed; empty
// when there is none.
COruUString bracketed(const COruUString& part) {
    const int32_t open = part.indexOf(u'[');
    if (open < 0)
        return COruUString();
    const int32_t close = part.indexOf(u']');
    if (close <= open)
        return COruUString();
    icu::UnicodeString inner;
    part.extractBetween(open + 1, close, inner);
    return trimmed(inner);
}

// "TABLE.FIELD": exactly two non-empty pieces.
bool splitTableField(const COruUString& text, COruUString& table, COruUString& field) {
    // "STATES.STATE_ID" gives STATES and STATE_ID; "A.B.C" fails on its second dot.
    const int32_t dot = text.indexOf(u'.');
    if (dot < 0 || text.indexOf(u'.', dot + 1) >= 0)
        return false;
    icu::UnicodeString a, b;
    text.extractBetween(0, dot, a);
    text.extractBetween(dot + 1, text.length(), b);
    table = trimmed(a);
    field = trimmed(b);
    return !table.isEmpty() && !field.isEmpty();
}

} // namespace

bool CJoinTablesInfo::parseJoin(const COruUString& text, Join& join) {
    COruUStringArray parts;
    text.parse(static_cast<UChar>(u','), parts);
    if (parts.getCount() != 3)
        return false;
    for (int i = 0; i < parts.getCount(); ++i) {
        const COruUString part = trimmed(parts[i]);
        if (startsWith(part, u"FROM")) {
            if (!splitTableField(bracketed(part), join.fromTable, join.fromField))
                return false;
        } else if (startsWith(part, u"TO")) {
            if (!splitTableField(bracketed(part), join.toTable, join.toField))
                return false;
        } else if (startsWith(part, u"TYPE")) {
            join.type = bracketed(part);
        }
    }
    // Three parts need not be three different ones: FROM, FROM, TO passes the count but leaves
    // type empty and fails here. This works because parse passes a fresh Join each time.
    return !join.fromTable.isEmpty() && !join.toTable.isEmpty() && !join.fromField.isEmpty() &&
           !join.toField.isEmpty() && !join.type.isEmpty();
}

bool CJoinTablesInfo::parse(const COruUString& expression) {
    m_joins.clear();
    COruUString upper(expression);
    // The root locale keeps the result the same on every machine; under Turkish rules "i" would
    // become a dotted capital.
    upper.toUpper(icu::Locale::getRoot());
    COruUStringArray joins;
    upper.parse(static_cast<UChar>(u';'), joins);
    for (int i = 0; i < joins.getCount(); ++i) {
        if (trimmed(joins[i]).isEmpty())
            continue;
        Join join;
        if (!parseJoin(joins[i], join))
            return false;
        m_joins.push_back(join);
    }
    return true;
}

const CJoinTablesInfo::Join* CJoinTablesInfo::getJoin(int index) const {
    if (index < 0 || index >= getCount())
        return nullptr;
    // The pointer leads into the vector, so the next parse makes it invalid.
    return &m_joins[static_cast<size_t>(index)];
}
