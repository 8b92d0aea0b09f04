#pragma once

#include "zeldb_codes.h"
#include "zeldb_versioning.h"

// Rows of a multiversioned registered table seen from the state tree: the
// column that identifies a row in queries and edits, the state whose
// version of a row a given state sees, copying the changes of a branch into
// a new state, copying rows as one state sees them into another, and
// undoing the edits of rows in a state or at the end of a lineage.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code; the Oracle side of a failure is in the connection's
// extended error.

#include <cstdint>

#include "zel_schema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_ListSubquery;
struct ZE_REGINFO;

// The column that identifies a row of the registered table (column: up to
// 32 UTF-16 characters and a terminator).
int DB_registered_table_get_row_query_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                             WCHAR* column);

// The base-table part of the lookup through a statement kept on the
// connection for one registration: 0 (the base row is visible), -22 (not in
// the base or hidden), -1014 (kept for another registration), -12, -51.
int db_cached_get_row_state_from_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const WCHAR* table, const WCHAR* deletes, int64_t state_id,
                                      LONG row_id, const _DB_ListSubquery* lineage1,
                                      int64_t* version_state, LONG* shape_id);

// True when the table stores the column as LONG RAW.
bool S_is_column_longraw(_DB_ConnectionRecord* conn, const WCHAR* table,
                         const ZE_COLUMN_DEFW* column);
