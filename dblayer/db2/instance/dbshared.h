// The shared instance state of the DB2 layer: a server's handle on what all
// servers of an instance share through the server-state tables (connection
// ids, locks, process rows, the times at which the catalogue tables and the
// lineages last changed), with the server's own caches of what it read, and
// the instance lock file. One handle per server connection, used by the
// server's command thread alone.
#pragma once

#include <cstdint>

#include "dblastmod.h"
#include "dbpinfo.h"
#include "zeldb_codes.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_ERRLOG;
struct ZES_DBTUNE_SYSCONFIG;

enum {
    SM_ERR_NO_LOCAL_STATE = -83, // this build keeps no in-process shared state
    SM_ERR_LOCK_FILE = -79,
    SM_ERR_NO_SUCH_LOCK = -48,
    SM_LOCK_FILE_BYTES = 256
};

// A lineage's cached time (the instance is lineage -1) and the second in
// which the table was last asked for it.
struct SM_LineageTime {
    int64_t lineage;
    int32_t time;
    int32_t checked;
    SM_LineageTime* next;
};

// A state lock this server holds; in_table 0: an automatic lock recorded
// only here (a lock of this server covers it).
struct SM_HeldStateLock {
    int64_t state_id;
    int32_t code; // 0 to 3 explicit, 4 and 5 automatic, 6 mark
    int32_t in_table;
    SM_HeldStateLock* next;
};

// A registration this server read, with the row ids it drew from the
// registration's generator and has not handed out yet (left ids from next).
struct SM_RegistrationRange {
    int32_t registration_id;
    WCHAR database[32];
    WCHAR owner[32];
    int32_t has_range;
    int32_t next;
    int32_t left;
    SM_RegistrationRange* next_entry;
};

// The XML document ids this server drew for a registration's XML column and
// has not handed out yet (left ids from next).
struct SM_XmlRange {
    int32_t registration_id;
    WCHAR column[33];
    int32_t column_id;
    WCHAR table[DB_NAME_OUT_UNITS]; // the generator table
    int32_t next;
    int32_t left;
    SM_XmlRange* next_entry;
};

struct SharedStateHandle {
    _DB_ConnectionRecord* connection;
    int32_t pid;
    int32_t zel_id;
    int32_t direct_connect;
    int32_t tlm_check_disabled;
    int32_t read_only;
    int32_t tlm_interval; // seconds between re-reads of TABLES_MODIFIED; -1 never
    _DB_ProcessInfo own_process_info;
    _DB_ProcessInfo other_process_info;
    int32_t pinfo_update_time;
    int32_t pinfo_interval; // -1: no counter updates
    int32_t table_times[DB_TLM_COUNT];
    int32_t table_times_read; // 0: read at the next getter
    SM_LineageTime* lineage_times;
    int64_t default_state_id; // -1 while unknown
    int32_t default_state_time;
    SM_HeldStateLock* state_locks;
    SM_RegistrationRange* registrations;
    SM_XmlRange* xml_ranges;
    ZE_ERRLOG* error_log;
    char lock_file[SM_LOCK_FILE_BYTES]; // empty while none is open
    int32_t lock_fd;                    // 0 while none is open
    void* process_scan;                 // the open scan of SM_pinfo_scan, or null
    // The archive definitions read (SM_archive_find), kept while the
    // archives' stamp stays archive_cache_stamp.
    struct SM_ArchiveEntry* archive_cache;
    int32_t archive_cache_stamp;
};
typedef SharedStateHandle SM_SharedStateRecord;

// ---- Instance set-up ---------------------------------------------------------------
// The instance's sequences and server-state tables (created where missing,
// the tables with the storage given), the lock and process tables purged,
// the lock file opened: 0 with the handle, or the failure (logged).
int SM_master_create(_DB_ConnectionRecord* conn, const char* instance_name,
                     const ZES_DBTUNE_SYSCONFIG* storage, SharedStateHandle** out,
                     ZE_ERRLOG* error_log);
// -83: the shared state always lives in the database.
int SM_local_server_open(_DB_ConnectionRecord* connection, const int32_t values[8], void* converter,
                         SharedStateHandle** handle_out, ZE_ERRLOG* error_log);

// ---- A server's handle ---------------------------------------------------------------
int SM_server_open(_DB_ConnectionRecord* conn, const char* instance_name, int ignored,
                   int direct_connect, int read_only, int tlm_interval, int ignored2,
                   SharedStateHandle** out, ZE_ERRLOG* error_log);
// Gives the cached row-id ranges back, removes this server's layer, state,
// table and object locks, writes its counters once more (a direct-connect
// server then deletes its process row), purges the lock and process
// tables, closes the lock file, frees the handle (null: nothing). 0.
int SM_server_close(SharedStateHandle* handle);

// Removes this server's explicit or automatic lock on the state from its
// held locks and from STATE_LOCKS: 0 (also on a read-only server, and for an
// automatic lock held only here, which touches no table), -48 when the
// server holds no such lock, or the removal's failure (-51 keeps the held
// lock).
// The generator upgrade of the instance (global set) or of the current
// user's tables (DBS_upgrade).
int SM_convert(_DB_ConnectionRecord* conn, int global, int ignored);
// This server's layer lock, or its automatic layer lock, removed.
int SM_autolock_delete(SharedStateHandle* handle, int32_t layer_id);
// A state lock taken (code 0 to 3 the client's, 4 and 5 automatic, 6 a
// mark): written to the lock table and held by this server; an automatic
// lock that a lock of this server covers is held only here. 0, -66 for
// another code, or the table's code.
int SM_state_lock_add(SharedStateHandle* handle, int64_t state_id, int code);
// A lock the state's creation wrote, held by this server from now on.
int SM_state_lock_record(SharedStateHandle* handle, int64_t state_id, int code);
int SM_state_lock_delete(SharedStateHandle* handle, int64_t state_id, int automatic);

// ---- Row-id ranges (dbshared_ids.cpp) ------------------------------------------------
// count row ids of the registration: from the cached range, else from a
// block of at least 400 drawn from its generator (the rest cached): 0 with
// *first and *number, or the registration read's or the draw's failure.
int SM_registration_get_rowid_range(SharedStateHandle* handle, int32_t registration_id,
                                    int32_t count, int ignored, int ignored2, uint32_t* first,
                                    int32_t* number);
// Gives unused ids back: joined to an adjacent cached range, else the lower
// range goes back to the generator. 0 or the failure.
int SM_registration_return_rowid_range(SharedStateHandle* handle, int32_t registration_id,
                                       uint32_t first, int32_t number);
// Every cached range back to its generator; the cache emptied.
void SM_registrations_give_back(SharedStateHandle* handle);
// Gives the cached XML document id ranges back and empties the cache (of
// one registration and column, or with column null all of them).
void SM_xml_ranges_give_back(SharedStateHandle* handle, int32_t registration_id,
                             const WCHAR* column);

// ---- Instance-wide listings (dbshared_admin.cpp) ----------------------------------------
struct DB_LayerLockRecord;
struct DB_StateLockRecord;
struct DB_TableLockRecord;
struct DB_ObjectLockRecord;
struct ZE_INSTANCEINFO;
// Each lock of a kind to callback(record, argument) in turn (a callback that
// answers non-zero ends the walk; -4 counts as its normal end): 0 or the
// scan's failure. The object locks like an example: its non-zero object id,
// type and application id the condition, every match to the callback, its
// last non-zero answer the result.
int SM_layer_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                           int (*callback)(DB_LayerLockRecord*, void*));
int SM_state_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                           int (*callback)(DB_StateLockRecord*, void*));
int SM_table_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                           int (*callback)(DB_TableLockRecord*, void*));
int SM_object_locks_get_all(int ignored, SharedStateHandle* handle, void* argument,
                            int (*callback)(SharedStateHandle*, DB_ObjectLockRecord*, void*));
int SM_object_locks_find_by_example(SharedStateHandle* handle, const DB_ObjectLockRecord* example,
                                    int ignored, int (*callback)(DB_ObjectLockRecord*, void*),
                                    void* argument);
// The process rows: op 1 starts (the first row), 2 the next, 3 ends an
// unfinished scan; -4 after the last row.
int SM_pinfo_scan(SharedStateHandle* handle, int op, _DB_ProcessInfo* record);
// The instance list (DB_instance_scan on the handle's connection).
int SM_instance_scan(SharedStateHandle* handle, int op, const WCHAR* where,
                     ZE_INSTANCEINFO* record);

// ---- Numbered instance information ----------------------------------------------------
int32_t SM_shared_info(SharedStateHandle* handle, int item);
int64_t SM_shared_info64(SharedStateHandle* handle, int item);

// ---- Last-modified times ---------------------------------------------------------------
// The lineage's last-modified time (the lineage id in its low and high
// words; -1 for the whole instance).
int SM_lineage_get_last_modified(SharedStateHandle* handle, uint32_t lineage_low,
                                 int32_t lineage_high, int32_t* time);
// The catalogue tables' times (the current time with ZELNOFLAGGING).
int32_t SM_layer_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_registration_time_last_modified(SharedStateHandle* handle, int ignored);
int32_t SM_xml_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_rastercolumn_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_archive_time_last_modified(SharedStateHandle* handle);
// Frees the handle's archive definitions.
void sm_archive_cache_clear(SharedStateHandle* handle);
// Mark a catalogue table changed now (nothing with ZELNOFLAGGING): 0 or the
// time setter's failure.
int SM_layer_touch(SharedStateHandle* handle, int ignored);
int SM_xml_touch(SharedStateHandle* handle);
int SM_rastercolumn_touch(SharedStateHandle* handle);
int SM_shared_registration_touch(SharedStateHandle* handle, int ignored);
int SM_archive_touch(SharedStateHandle* handle);
int SM_disable_tlm_check(SharedStateHandle* handle);
int SM_enable_tlm_check(SharedStateHandle* handle);

// ---- Ids the sequences hand out: nothing to keep -----------------------------------------
int SM_next_state_id_set(...);
int SM_next_metadata_id_set(...);
int SM_next_locator_id_set(...);
int SM_next_version_id_set(...);
int SM_available_layer_ids_set(...);
int SM_return_layer_id(SharedStateHandle* handle, int32_t layer_id);
int SM_available_rastercolumn_ids_set(...);
int SM_return_rastercolumn_id(SharedStateHandle* handle, int32_t rastercolumn_id);
int SM_return_registration_id(SharedStateHandle* handle, int32_t registration_id);
int SM_delete_all_locks(...);

// Creates the missing shared-state tables (the four lock tables, process
// information, tables and lineages modified) with the storage of the
// keyword DATA_DICTIONARY (an unreadable storage is logged and the tables
// are made without it): 0, -12 or the first failure, logged.
int SM_master_init(_DB_ConnectionRecord* conn);
