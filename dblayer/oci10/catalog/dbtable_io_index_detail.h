// Shared steps of the index, view and statistics files
// (dbtable_io_index*.cpp); internal.
#pragma once

#include <string>
#include <vector>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

namespace dbtable_detail {

// A comma-separated list of plain column names: 0, else -322.
int checkColumnList(_DB_ConnectionRecord* conn, const WCHAR* columns);
// The name cut to units and upper-cased.
std::u16string upperName(const WCHAR* name, int units);
// Owner (quotes stripped; the current user by default) and table of a name.
int splitOwnerTable(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                    std::u16string& owner, std::u16string& table);

// One index of a table and its kind.
struct IndexRow {
    std::u16string name;
    std::u16string type;
};
// The indexes the dictionary lists for owner.table: 0 or -51.
int indexesOf(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& table,
              std::vector<IndexRow>& out);

} // namespace dbtable_detail
