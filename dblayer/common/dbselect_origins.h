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

#include "zeltypes.h"
#include "zelwstr.h"

// Whether a select item is a star: all columns, or all of one table's.
inline bool db_select_item_is_star(const WCHAR* item) {
    const size_t length = item != nullptr ? ZES_wstrlen(item) : 0;
    return length > 0 && item[length - 1] == u'*' && (length == 1 || item[length - 2] == u'.');
}

// A select item: a bare star (every table's columns in the query's order),
// a table's star, or one column (an expression too); `tables` the queried
// tables it may give columns of.
struct DbSelectItem {
    enum Kind { AllTables, OneTable, Column } kind = Column;
    std::vector<size_t> tables;
};

// The queried table of each of the n described columns (-1 where its place
// does not tell: a column item of no one table), or empty where the items do
// not give exactly the described columns. columnsOf(t) gives table t's
// column names in its order (null where they cannot be read); each star's
// columns are checked by name against the described ones at their places.
template <class ColumnsOf, class DescribedName>
std::vector<int32_t> db_select_origins(const std::vector<DbSelectItem>& items, ColumnsOf columnsOf,
                                       int16_t n, DescribedName describedName) {
    std::vector<int32_t> origin;
    const size_t count = n > 0 ? size_t(n) : 0;
    auto append = [&](size_t t) {
        const std::vector<std::u16string>* columns = columnsOf(t);
        if (columns == nullptr || columns->empty())
            return false;
        for (const std::u16string& c : *columns) {
            if (origin.size() >= count ||
                ZES_wstrcasecmp(c.c_str(), describedName(int16_t(origin.size()))) != 0)
                return false;
            origin.push_back(int32_t(t));
        }
        return true;
    };
    for (const DbSelectItem& item : items) {
        if (item.kind == DbSelectItem::Column) {
            if (origin.size() >= count)
                return {};
            origin.push_back(item.tables.size() == 1 ? int32_t(item.tables[0]) : -1);
            continue;
        }
        if (item.tables.empty() || (item.kind == DbSelectItem::OneTable && item.tables.size() != 1))
            return {};
        for (size_t t : item.tables)
            if (!append(t))
                return {};
    }
    if (origin.size() != count)
        return {};
    return origin;
}
