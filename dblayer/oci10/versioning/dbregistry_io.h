// The table registry: rows of TABLE_REGISTRY read in bulk (the scans the
// instance's shared registration list is built from), the privileges of a
// list of registrations, the checks before a table is registered, rows
// written through the registry_util package, the multiversion view of a
// versioned table, the registered columns (COLUMN_REGISTRY) and the table
// locks that keep trims, versioned edits and drops apart.
//
// Single registrations are looked up through dbs_registry.h
// (DBS_registration_get_by_id / _by_name). Every function takes the
// connection record first and returns 0 or a negative engine code.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_versioning.h"

#include <cstdint>

#include "dbcoldesc.h" // DB_REG_HAS_ROWID
#include "dbs_registry.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_COLUMN_DEFW;
struct ZES_BITMAP;

// One COLUMN_REGISTRY row (tag "CoL" in records the list returns).

// Engine codes of the registry.
enum {
    DB_REG_END_OF_SCAN = -4,
    DB_REG_SCAN_INACTIVE = -14,
    DB_REG_BAD_RECORD = -189,
    DB_REG_ROWID_UNUSABLE = -53,
    DB_REG_NOT_MULTIVERSION = -178,
    DB_REG_OTHER_INSTANCE = -420,
};

// ---- Scans ------------------------------------------------------------------------
// One registration per call, -4 after the last, -14 for a next-record call
// without an active scan. A restart abandons the running scan (all, by ids
// and by bitmap share one state; the modified scan has its own).

// All registrations in registration-id order.
int DB_registration_scan(_DB_ConnectionRecord* conn, int restart, ZE_REGINFO* reg);
// The common scan: count 0 all registrations, else the count ids of ids
// (restart only).
int S_registration_scan(_DB_ConnectionRecord* conn, int restart, int32_t count, const int32_t* ids,
                        ZE_REGINFO* reg);
// The registrations whose ids are set in the bit set (bit i: id i + 1), in
// ascending order, 150 ids per statement; no bit set gives -4. A null
// bit set scans all registrations.
int db_registration_scan_by_bitmap(_DB_ConnectionRecord* conn, int restart, ZES_BITMAP* bitmap,
                                   ZE_REGINFO* reg);
// The registrations of the tables edited in the states of the lineage whose
// ids lie in [low_state_id, high_state_id).
int db_registration_modified_scan(_DB_ConnectionRecord* conn, int restart, int64_t low_state_id,
                                  int64_t high_state_id, int64_t lineage_name, ZE_REGINFO* reg);
// Frees the scan states (connection close).
void db_registration_scans_free(_DB_ConnectionRecord* conn);

// Highest row id in use (adds-table ids from 2136997887 up not counted).
int DB_registered_table_get_max_rowid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      uint32_t* max_rowid);
// Registrations from the LAYERS rows (truncate: empty TABLE_REGISTRY
// first); *count the number of layers.
int DB_registry_load_from_layers(_DB_ConnectionRecord* conn, int truncate, int32_t* count);
// Obsolete entry points: log and return -1.
int DB_registry_def_insert(_DB_ConnectionRecord* conn);
int DB_registry_def_update(_DB_ConnectionRecord* conn);
int DB_registry_def_delete(_DB_ConnectionRecord* conn);
int DB_registry_def_change_table_name(_DB_ConnectionRecord* conn);

// ---- Registry writes (registry_util; nothing committed here) ------------------------
// 0 when the table name is free in every instance, -420 when another
// instance registered it.
int DB_sp_check_table_registry_conflicts(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                         const WCHAR* table);

// ---- Registered columns (each write commits) -----------------------------------------
int DB_column_registry_def_insert(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* columns,
                                  int32_t count);
int DB_column_registry_def_direct_insert(_DB_ConnectionRecord* conn,
                                         const REGISTERED_COLUMN* columns, int32_t count);
int DB_column_registry_def_update(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* column);
int DB_column_registry_def_delete(_DB_ConnectionRecord* conn, const REGISTERED_COLUMN* column);
// Fills the object id, the description (when empty) and the storage flags
// of a shape column from its layer (object id 0 without one).
int db_registered_column_set_object_id(_DB_ConnectionRecord* conn, REGISTERED_COLUMN* column);
// Fills COLUMN_REGISTRY from every registration (instance set-up): each
// registered table described from the DBMS, its rows written directly. The
// first table that cannot be described (its name printed to the error log)
// or written stops the fill with that failure.
int DB_column_registry_load_from_registrations(_DB_ConnectionRecord* conn);

// The rows of a registered view: the given records, or, for a view of a
// layer in SDO_GEOMETRY storage given fewer records than it has columns,
// records built from its description.
int DB_registered_column_metadata_view(_DB_ConnectionRecord* conn, const WCHAR* view,
                                       const REGISTERED_COLUMN* columns, int32_t count);

// ---- Table locks (until the transaction ends) -----------------------------------------
// The deletes table D<n> in ROW EXCLUSIVE mode, once per registration and
// transaction (nothing under trim locking NONE).
int db_table_lock_against_trim(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// D<n> in SHARE mode when the trim locking type asks for it.
int db_table_lock_for_trim(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// The registration of a table name: read by db_registration_get_by_name, and
// from the server's registry when that finds none (-1) and no server callback
// reads registrations.
int db_registration_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_REGINFO* reg);
// The table in EXCLUSIVE mode: which 0 the business table, 1 A<n>, 2 D<n>.
int db_table_lock_for_drop(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int which);
// The list of registrations locked against trims (conn->trim_locks, an
// array of trim_lock_count records) is emptied by db_transaction_reset.
