#pragma once

// Which queried table each described column of a select comes from, where
// the select list is stars and columns: the database describes a column by
// its name alone, and two tables of a join may have columns of one name
// (an XML column in each, or an XML column in one and a plain column in the
// other). Header-only: each layer gives its own parse of the items.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelschema.h"
#include "zeltypes.h"
#include "zelwstr.h"

// Whether a select item is a star: all columns, or all of one table's.
inline bool db_select_item_is_star(const WCHAR* item) {
    const size_t length = item != nullptr ? ZES_wstrlen(item) : 0;
    return length > 0 && item[length - 1] == u'*' && (length == 1 || item[length - 2] == u'.');
}

// Whether a select item may give a column of the queried table owner.table
// (written in the query with the alias, empty for none): a bare star or a
// bare column name any table's; a table's star, or a column after its
// table, the table it names by its name, its owner and name, or its alias.
// An expression gives no table's column. qualifierOf(item, &qualifier)
// parses a column item into its table's qualifier ("owner.table", "table",
// or empty for a bare name); false where it does not parse.
template <class QualifierOf>
bool db_select_item_covers(const WCHAR* item, const WCHAR* owner, const WCHAR* table,
                           const std::u16string& alias, QualifierOf qualifierOf) {
    const std::u16string text = item != nullptr ? item : u"";
    if (text == u"*")
        return true;
    std::u16string qualifier;
    if (db_select_item_is_star(item)) {
        qualifier = text.substr(0, text.size() - 2);
    } else {
        if (text.find(u'(') != std::u16string::npos || !qualifierOf(item, &qualifier))
            return false;
        if (qualifier.empty())
            return true;
    }
    const std::u16string owned = std::u16string(owner) + u"." + table;
    return ZES_wstrcasecmp(qualifier.c_str(), table) == 0 ||
           ZES_wstrcasecmp(qualifier.c_str(), owned.c_str()) == 0 ||
           (!alias.empty() && ZES_wstrcasecmp(qualifier.c_str(), alias.c_str()) == 0);
}

// The names of a table's described columns, in its order.
inline std::vector<std::u16string> db_select_column_names(const ZE_COLUMN_DEFW* defs,
                                                          int16_t count) {
    std::vector<std::u16string> names;
    for (int16_t k = 0; defs != nullptr && k < count; ++k) {
        const WCHAR* name = defs[k].column_name;
        size_t units = 0;
        while (units < sizeof defs[k].column_name / sizeof *name && name[units] != 0)
            ++units;
        names.emplace_back(name, units);
    }
    return names;
}

// The queried table of each of the n described columns `described` (-1
// where its place does not tell: a column item of no one table), or empty
// where the select items do not give exactly the described columns. A bare
// star gives every table's columns in the query's order, a table's star its
// table's, any other item one column of the table it names. covers(item, t)
// tells whether an item other than a bare star may give columns of queried
// table t (of `tables`; a table with parsed(t) false is none's);
// columnsOf(t, &names) reads table t's column names in its order (false
// where they cannot be read). Each star's columns are checked by name
// against the described ones at their places.
template <class Parsed, class Covers, class ColumnsOf>
std::vector<int32_t> db_select_origins(int32_t itemCount, const WCHAR* const* items, size_t tables,
                                       Parsed parsed, Covers covers, ColumnsOf columnsOf, int16_t n,
                                       const ZE_COLUMN_DEFW* described) {
    const size_t count = n > 0 ? size_t(n) : 0;
    std::vector<int32_t> origin;
    std::vector<std::vector<std::u16string>> columns(tables);
    std::vector<bool> read(tables, false), readable(tables, false);
    auto append = [&](size_t t) {
        if (!read[t]) {
            read[t] = true;
            readable[t] = columnsOf(t, &columns[t]) && !columns[t].empty();
        }
        if (!readable[t])
            return false;
        for (const std::u16string& c : columns[t]) {
            if (origin.size() >= count ||
                ZES_wstrcasecmp(c.c_str(), described[origin.size()].column_name) != 0)
                return false;
            origin.push_back(int32_t(t));
        }
        return true;
    };
    for (int32_t i = 0; i < itemCount; ++i) {
        const WCHAR* item = items != nullptr ? items[i] : nullptr;
        if (item == nullptr)
            return {};
        const bool bare = item[0] == u'*' && item[1] == 0;
        std::vector<size_t> given;
        for (size_t t = 0; t < tables; ++t)
            if (parsed(t) && (bare || covers(item, t)))
                given.push_back(t);
        if (bare || db_select_item_is_star(item)) {
            if (given.empty() || (!bare && given.size() != 1))
                return {};
            for (size_t t : given)
                if (!append(t))
                    return {};
        } else {
            if (origin.size() >= count)
                return {};
            origin.push_back(given.size() == 1 ? int32_t(given[0]) : -1);
        }
    }
    if (origin.size() != count)
        return {};
    return origin;
}
