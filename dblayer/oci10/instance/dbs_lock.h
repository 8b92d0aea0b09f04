// Lock rows of the instance's connections: layer, state, table and object
// locks written through the engine package lock_util (which refuses a lock
// that conflicts with another connection's: the engine code -49) and read
// with scans of 100 rows per round trip.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_records.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Layer lock codes: 0 Shared Layer, 1 Update Layer, 2 Shared Area, 3 Update
// Area, 4 Auto Area. State: 0 Shared Tree, 1 Exclusive Tree, 2 Shared State,
// 3 Exclusive State, 4 Auto Shared State, 5 Auto Exclusive State, 6 State
// Mark. Table: 1 Shared Table, 2 Exclusive Table. Object: 0 shared, 1
// exclusive, 2 automatic exclusive. Other codes are refused (-66).

// (DB_StateLockRecord: the interface's records.)

// area: minx, miny, maxx, maxy (not read for codes 0 and 1). State ids are
// passed as their low and high 32 bits.
int DBS_layer_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                       const int64_t* area);
int DBS_layer_lock_modify(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                          const int64_t* area);
int DBS_layer_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id,
                          int automatic);
int DBS_layer_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_state_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, uint32_t state_id_low,
                       int32_t state_id_high, int code);
int DBS_state_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, uint32_t state_id_low,
                          int32_t state_id_high, int automatic);
int DBS_state_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_table_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id,
                       int code);
int DBS_table_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id);
int DBS_table_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_all_locks_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_object_lock_add(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                        int code);
int DBS_object_lock_delete(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                           int automatic);
int DBS_object_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id);

// Scans: op 1 starts (with an optional condition) and returns the first
// row, 2 the next, 3 ends; -4 after the last row, -14 without a scan. The
// state scan binds ":state_id" to state_id when a condition is given.
int DBS_layer_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where,
                        DB_LayerLockRecord* record, void** scan);
int DBS_state_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where, int64_t state_id,
                        DB_StateLockRecord* record, void** scan);
int DBS_table_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where,
                        DB_TableLockRecord* record, void** scan);
int DBS_object_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where,
                         DB_ObjectLockRecord* record, void** scan);

// marked_out: 1 when the state carries a State Mark lock.
int DBS_state_is_marked(_DB_ConnectionRecord* conn, int64_t state_id, int* marked_out);

// ---- Lineage stamps (LINEAGES_MODIFIED; the default lineage is -1) ----------
// Stamps the lineage with the time (version_util.touch_lineage): 0 or the
// package convention's code.
int DBS_lineage_time_last_modified_set(_DB_ConnectionRecord* conn, int64_t lineage_id,
                                       int32_t time);
// The lineage's time and the default lineage's time (seconds; 0 without a
// row), read by one query: 0, or -51 with the DBMS error recorded.
int DBS_lineage_time_last_modified_get(_DB_ConnectionRecord* conn, int64_t lineage_id,
                                       int32_t* time_out, int32_t* default_time_out);
