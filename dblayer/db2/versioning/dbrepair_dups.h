#pragma once

// Duplicate rows and redundant deletes entries of a multiversioned table on
// DB2. In the view of a version state a row id must appear once; a row id
// that appears more often gets the deletes entries that hide all but its
// newest copy. A deletes entry that repeats, at a later state of the
// lineage, the delete of the same row version is redundant and goes.
//
// A version state is a state id with its lineage name; a lineage is the set
// of STATE_LINEAGES rows of that name whose id is not above the state id.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// Statement kinds of S_make_duplicate_query.
enum {
    DB_DUP_COUNT = 1,        // duplicated row ids with their count
    DB_DUP_LISTING = 2,      // (row id, state) of the ids of a log file, newest first
    DB_DUP_COUNT_NOT_IN = 3, // the count written with NOT IN
    DB_DUP_REDUNDANT = 4     // redundant deletes entries
};

// Writes the deletes entries that hide the older copies of every row id
// that one of the version states sees more than once: 0 with *recreated the
// entries written (committed), -12, -51.
int db_fix_duplicate_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                          const WCHAR* adds, const WCHAR* deletes, const int64_t* states,
                          const int64_t* lineage_names, int32_t count, int32_t* recreated);
// Removes the redundant deletes entries of the version states (committed):
// 0 with *removed, or the failure.
int S_delete_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                               const WCHAR* table, const WCHAR* adds, const WCHAR* deletes,
                               const int64_t* states, const int64_t* lineage_names, int32_t count,
                               int32_t* removed);
// The diagnosis: the duplicated row ids summed over the states, and the
// distinct redundant entries.
int S_check_for_duplicates(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                           const WCHAR* adds, const WCHAR* deletes, const int64_t* states,
                           const int64_t* lineage_names, int32_t count, int32_t* duplicates);
int S_check_for_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* table, const WCHAR* adds, const WCHAR* deletes,
                                  const int64_t* states, const int64_t* lineage_names,
                                  int32_t count, int32_t* redundant);
