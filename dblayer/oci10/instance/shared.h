// The shared-state manager: a per-connection server's handle on the state
// that every server of an instance shares through the database (process
// rows, locks, time-last-modified stamps), with the server's own copies of
// its locks and of what it read. One handle per server, used by one thread
// at a time.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_instance.h"

#include <cstdint>

#include "dbs_lock.h"
#include "dbs_pinfo.h"
#include "dbs_registry.h"
#include "dbs_tlm.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_InstanceRelease;
struct ZE_ERRLOG;
struct ZE_INSTANCEINFO;
struct ZES_BITMAP;
struct _ZE_ArchiveInfo;
struct SM_ArchiveEntry; // shared_archive.cpp

// One of this server's layer locks; in_table 0: an automatic lock that a
// lock of this server covers, recorded only here.
struct SM_LayerLock {
    int32_t zel_id;
    int32_t layer_id;
    int16_t code;
    int64_t area[4];
    int32_t in_table;
    SM_LayerLock* next;
};
struct SM_TableLock {
    int32_t registration_id;
    int32_t code;
    SM_TableLock* next;
};

// A cached registration with the row ids this server drew and has not
// handed out yet (a run of count ids from first).
struct SM_RegistrationEntry {
    ZE_REGINFO registration;
    int32_t has_block;
    uint32_t first;
    int32_t count;
    int32_t increment; // of the row-id sequence; 0 until known
    SM_RegistrationEntry* next;
};

// A lineage's cached time (the default lineage is -1) and when the
// database was last asked for it (0: ask at the next read).
struct SM_LineageStamp {
    int64_t lineage_id;
    int32_t time;
    int32_t checked;
    SM_LineageStamp* next;
};

// Feature ids of a layer this server drew from the layer's sequence and has
// not handed out yet: left ids from next. stamp: the layers' stamp when
// drawn (a block outlives no change of the layers).
struct SM_FidBlock {
    int32_t layer_id;
    uint32_t next;
    int32_t left;
    int32_t increment;
    int32_t stamp;
    SM_FidBlock* next_block;
};

struct SharedStateHandle {
    _DB_ConnectionRecord* connection;
    char lock_file_path[256]; // empty when none was opened
    int32_t zel_id;
    int32_t direct_connect;
    int32_t tlm_check_disabled;
    int32_t read_only;
    int32_t tlm_interval; // -1: never read
    _DB_ProcessInfo own_process_info;
    _DB_ProcessInfo peer_process_info;
    int32_t pid;
    int32_t last_stats_write;
    int32_t stats_interval; // -1: never write
    void* process_scan;
    int32_t tlm_stamps[DB_TLM_COUNT];
    int32_t last_stamp_read; // 0: read at the next getter call
    SM_RegistrationEntry* registration_cache;
    SM_StateLock* state_locks;
    SM_LayerLock* layer_locks;
    SM_TableLock* table_locks;
    void* layer_lock_scan;
    void* state_lock_scan;
    void* table_lock_scan;
    void* object_lock_scan;
    ZE_ERRLOG* error_log;
    int64_t default_state_id; // -1 unknown
    int32_t default_state_stamp;
    int32_t lock_fd; // 0 when none
    int32_t master;
    SM_LineageStamp* lineage_stamps;
    // Feature-id blocks by layer (shared_fid.cpp).
    SM_FidBlock* fid_blocks;
    // Archive definitions this server read (shared_archive.cpp), newest
    // first; emptied when the archives' stamp moves.
    SM_ArchiveEntry* archive_cache;
};

// ---- Opening and closing ----------------------------------------------------
int SM_master_create(_DB_ConnectionRecord* connection, const char* instance_name,
                     SharedStateHandle** handle_out, ZE_ERRLOG* error_log);
int SM_master_destroy(SharedStateHandle* handle);
// Brings the server-state sequences of an instance (whole_instance 1) or of
// the connection's schema (0) from the old release to this one
// (DBS_upgrade): 0 or the failure that stopped it.
int SM_convert(_DB_ConnectionRecord* connection, int whole_instance,
               const DB_InstanceRelease* old_release);

// ---- Shared information ---------------------------------------------------------

// ---- The instance lock file ---------------------------------------------------

// ---- Time-last-modified -------------------------------------------------------
int32_t SM_archive_time_last_modified(SharedStateHandle* handle);
int SM_states_set_last_modified(SharedStateHandle* handle, int32_t time);
int SM_disable_tlm_check(SharedStateHandle* handle);
int SM_enable_tlm_check(SharedStateHandle* handle);

// ---- Locks ---------------------------------------------------------------------------
int SM_autolock_add(SharedStateHandle* handle, int32_t layer_id, const int64_t* area);
int SM_autolock_delete(SharedStateHandle* handle, int32_t layer_id);
int S_LAYER_lock_delete(SharedStateHandle* handle, int32_t layer_id, int automatic);
int SM_delete_all_locks(SharedStateHandle* handle, int32_t zel_id);

// Every lock row of a kind to callback(record, argument) (the object form's
// callback gets the handle first); a non-zero callback result ends the scan
// and is returned (-4 as 0); the scan's end gives 0, a failure its code.
int SM_layer_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                           int (*callback)(DB_LayerLockRecord*, void*));
int SM_state_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                           int (*callback)(DB_StateLockRecord*, void*));
int SM_table_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                           int (*callback)(DB_TableLockRecord*, void*));
int SM_object_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                            int (*callback)(SharedStateHandle*, DB_ObjectLockRecord*, void*));

// ---- Lock listings -----------------------------------------------------------------
// Every row of a kind to callback, or (without one) printed on the handle's
// error log under a heading; the number of rows (state marks not listed),
// or a negative code when the scan fails.
int SM_locks_display_used(SharedStateHandle* handle, void (*callback)(const DB_LayerLockRecord*));
int SM_state_locks_display_used(SharedStateHandle* handle,
                                void (*callback)(const DB_StateLockRecord*));
int SM_table_locks_display_used(SharedStateHandle* handle,
                                void (*callback)(const DB_TableLockRecord*));
int SM_object_locks_display_used(SharedStateHandle* handle,
                                 void (*callback)(const DB_ObjectLockRecord*));
// One row printed on the log, its position first when index is not 0 (a
// layer lock's area on a second line with with_area); 0.
int SM_lock_display(const DB_LayerLockRecord* record, ZE_ERRLOG* log, int index, int with_area);
int SM_state_lock_display(const DB_StateLockRecord* record, ZE_ERRLOG* log, int index, int ignored);
int SM_table_lock_display(const DB_TableLockRecord* record, ZE_ERRLOG* log, int index, int ignored);
int SM_object_lock_display(const DB_ObjectLockRecord* record, ZE_ERRLOG* log, int index,
                           int ignored);
int S_lock_display(const DB_LayerLockRecord* record, ZE_ERRLOG* log);
int S_state_lock_display(const DB_StateLockRecord* record, ZE_ERRLOG* log);
int S_table_lock_display(const DB_TableLockRecord* record, ZE_ERRLOG* log);
int S_object_lock_display(const DB_ObjectLockRecord* record, ZE_ERRLOG* log);

// ---- Registrations and row ids ---------------------------------------------------
// Lets callback(argument, copy, next_row_id) change a copy of the
// registration (next_row_id: the row-id sequence's next value, 0 when the
// engine keeps no row ids); a changed copy is applied with
// SM_shared_registration_set. 0, the callback's non-zero result, or a code.
int SM_shared_registration_operate(SharedStateHandle* handle, int32_t registration_id,
                                   int (*callback)(void*, ZE_REGINFO*, uint32_t), void* argument);

// ---- Feature ids ----------------------------------------------------------------------
// This server's blocks freed (the handle's end).
void SM_fid_blocks_free(SharedStateHandle* handle);

// ---- Process information ----------------------------------------------------------
_DB_ProcessInfo* SM_pinfo_find_by_server(SharedStateHandle* handle, int32_t server_id);
int SM_pinfo_scan(SharedStateHandle* handle, int op, _DB_ProcessInfo* record);

// ---- Others ---------------------------------------------------------------------------
// The instance list's scan on the handle's connection (DB_instance_scan).
int SM_instance_scan(SharedStateHandle* handle, int op, const WCHAR* where,
                     ZE_INSTANCEINFO* record);
// Ids come from database sequences: these keep nothing and return 0.
int SM_next_state_id_set(SharedStateHandle* handle, int64_t next);
int SM_next_metadata_id_set(SharedStateHandle* handle, int32_t next);
int SM_next_locator_id_set(SharedStateHandle* handle, int32_t next);
int SM_next_version_id_set(SharedStateHandle* handle, int32_t next);
int SM_available_layer_ids_set(SharedStateHandle* handle, int32_t first, int32_t count);
int SM_available_rastercolumn_ids_set(SharedStateHandle* handle, int32_t first, int32_t count);

// ---- Archives (shared_archive.cpp) ----------------------------------------------------
// Empties the archive cache.
void sm_archive_cache_clear(SharedStateHandle* handle);

// ---- The DEFAULT version's state (shared_default.cpp) -------------------------------------
// The cached id while the default lineage's time has not moved past the
// time it was read at (always while read-only or with the checks off),
// else the version DEFAULT of the administrator read again: 0 when that
// read fails (the cached id stays).
int64_t sm_default_state_id(SharedStateHandle* handle);
