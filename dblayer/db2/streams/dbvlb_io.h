#pragma once

// The data model's last-modified counters (VLB_tables_last_modified of the
// instance schema): one table's, or all of them, read through statements
// kept prepared per connection, so that clients can tell whether their
// cached definitions are stale.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { DB_VLB_TABLE_UNITS = 160, DB_VLB_LIST_ROWS = 100 };

struct DB_VlbTimestamp {
    WCHAR table_name[DB_VLB_TABLE_UNITS];
    int32_t count;
};

// The counter of one table, 0 when there is none; table is upper-cased in
// place first. 0, -37 (no row), -12, -51.
int DB_vlbtable_get_timestamp(_DB_ConnectionRecord* conn, WCHAR* table, uint32_t* count);
// Every row (the list malloc'ed, the caller frees it; untouched for no
// rows): 0, -37, -12, -51.
int DB_vlbtable_get_timestamp_list(_DB_ConnectionRecord* conn, DB_VlbTimestamp** list,
                                   int32_t* count);
