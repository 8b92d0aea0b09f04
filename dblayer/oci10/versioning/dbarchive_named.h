#pragma once

// The named values of the statements that fill a history table (its layer,
// XML documents and rasters) and the run of such a statement.

#include <cstdint>
#include <string>
#include <vector>

#include "dbutil.h"

struct _DB_ConnectionRecord;
struct _DB_ListSubquery;

namespace dbarchive {

// A value bound by name when the statement names it.
struct NamedValue {
    std::string name;
    uint8_t number[DB_VARNUM_SLOT];
};

NamedValue named(const char* name, int64_t value);

// The values of the first fill (the state query's, when `list` is null) or
// of an archiving (the first two list subqueries').
std::vector<NamedValue> valuesOf(const _DB_ListSubquery* list, int64_t lineage_name,
                                 int64_t state_id);

// Runs a statement with the values it names: 0, or -51 with the failure
// logged under `failure` and recorded. With `no_rows_ok` a statement that
// reports no data (1403) succeeds too.
int runNamed(_DB_ConnectionRecord* conn, const std::u16string& sql, std::vector<NamedValue>& values,
             const char* failure, bool no_rows_ok);

} // namespace dbarchive
