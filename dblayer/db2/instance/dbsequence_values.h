#pragma once

// More of the instance's DB2 sequences (dbsequence.h): dropping one, the
// session's current value, the next connection id, and rows counted under a
// condition.

#include <cstdint>

#include "dbsequence.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { DB_SEQUENCE_NOT_DRAWN = -296 }; // the session has drawn no value yet

// "DROP SEQUENCE" (committed): 0, or -51 on any failure.
int DBS_sequence_delete(_DB_ConnectionRecord* conn, const char* name);
// The session's last value, or the next one when it has drawn none yet:
// 0 with the value; -400 (no sequence); -51.
int DBS_sequence_get_currval(_DB_ConnectionRecord* conn, const char* name, int32_t* value);
// The next connection id, or the (negative) error code.
int DBS_zel_id_get(_DB_ConnectionRecord* conn);
// COUNT(*) of the rows the clause (null or empty: all) selects: 0 with the
// count; -37 for a missing table; the failure's code (recorded as the
// extended error).
int DBS_table_get_row_count_with_where_clause(_DB_ConnectionRecord* conn, const WCHAR* table,
                                              const WCHAR* where, int32_t* count);
