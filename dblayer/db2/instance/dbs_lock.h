#pragma once

#include "zeldb_records.h"

// Lock rows of the instance's connections: layer locks (with optional
// areas), state, table and object locks in the tables LAYER_LOCKS,
// STATE_LOCKS, TABLE_LOCKS and OBJECT_LOCKS of schema ZEL, changed only through the engine
// procedures (which refuse a lock that conflicts with another connection's) on the second
// connection and committed at once, and read with scans of 100 rows per fetch.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// State lock modes: 0 shared tree, 1 exclusive tree, 2 shared, 3
// exclusive, 4 automatic shared, 5 automatic exclusive, 6 mark.
// (DB_StateLockRecord: the interface's records.)

enum { DB_LOCK_SCAN_START = 1, DB_LOCK_SCAN_NEXT = 2, DB_LOCK_SCAN_END = 3 };

// (The tables are made by the server-state tables' set-up, dbstate_tables.h.)

// area: minx, miny, maxx, maxy (not read for modes 0 and 1; may be null
// then). 0, the procedure's code (-49 a conflict) or the call's code.
int DBS_layer_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                       const int64_t* area);
int DBS_layer_lock_modify(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                          const int64_t* area);
int DBS_layer_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id,
                          int automatic);
int DBS_layer_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_table_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id,
                       int code);
int DBS_table_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id);
int DBS_table_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
// A mode outside 0 to 6 (0 to 2 for objects) is refused with -66.
int DBS_state_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int64_t state_id, int code);
int DBS_state_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int64_t state_id,
                          int automatic);
int DBS_state_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_object_lock_add(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                        int code);
// A lock that is not there counts as removed.
int DBS_object_lock_delete(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                           int automatic);
// The removals are committed even when the procedure reports an error.
int DBS_object_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);

// Scans: step 1 starts (with an optional condition) and returns the first
// row, 2 the next, 3 ends; -4 after the last row (the handle is gone then),
// -14 for a next step without a scan. The caller ends an unfinished scan
// with step 3.
int DBS_layer_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                        DB_LayerLockRecord* record, void** scan);
int DBS_table_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                        DB_TableLockRecord* record, void** scan);
int DBS_state_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                        DB_StateLockRecord* record, void** scan);
int DBS_object_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                         DB_ObjectLockRecord* record, void** scan);

// marked: 1 when any connection holds a mark (mode 6) on the state. 0 or
// -51.
int DBS_state_is_marked(_DB_ConnectionRecord* conn, int64_t state_id, int* marked);
