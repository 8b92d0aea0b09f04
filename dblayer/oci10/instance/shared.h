// The shared-state manager: a per-connection server's handle on the state
// that every server of an instance shares through the database (process
// rows, locks, time-last-modified stamps), with the server's own copies of
// its locks and of what it read. One handle per server, used by one thread
// at a time.
#pragma once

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
struct SM_StateLock {
    int32_t zel_id;
    int64_t state_id;
    int16_t code;
    int32_t in_table;
    SM_StateLock* next;
};
struct SM_TableLock {
    int32_t registration_id;
    int32_t code;
    SM_TableLock* next;
};

// A cached registration with the row ids this server drew and has not
// handed out yet (a run of count ids from first).
struct SM_RegistrationEntry {
    _ZE_Registration registration;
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
int SM_server_open(_DB_ConnectionRecord* connection, const char* instance_name, int ignored,
                   int direct_connect, int read_only, int tlm_interval, int ignored2,
                   SharedStateHandle** handle_out, ZE_ERRLOG* error_log);
// The in-thread form of opening, with the first eight words of the server
// configuration: not provided by this layer (the shared state lives in the
// database for both forms): -83, the handle null.
int SM_local_server_open(_DB_ConnectionRecord* connection, const int32_t values[8], void* converter,
                         SharedStateHandle** handle_out, ZE_ERRLOG* error_log);
// Gives up this server's lock rows and process row and frees the handle.
int SM_server_close(SharedStateHandle* handle);
int SM_master_create(_DB_ConnectionRecord* connection, const char* instance_name,
                     SharedStateHandle** handle_out, ZE_ERRLOG* error_log);
int SM_master_destroy(SharedStateHandle* handle);
// Brings the server-state sequences of an instance (whole_instance 1) or of
// the connection's schema (0) from the old release to this one
// (DBS_upgrade): 0 or the failure that stopped it.
int SM_convert(_DB_ConnectionRecord* connection, int whole_instance,
               const DB_InstanceRelease* old_release);

// ---- Shared information ---------------------------------------------------------
int32_t SM_shared_info(SharedStateHandle* handle, int code);
int64_t SM_shared_info64(SharedStateHandle* handle, int code);

// ---- The instance lock file ---------------------------------------------------
int SM_shared_mutex_lock(SharedStateHandle* handle);
int SM_shared_mutex_unlock(SharedStateHandle* handle);

// ---- Time-last-modified -------------------------------------------------------
int32_t SM_layer_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_registration_time_last_modified(SharedStateHandle* handle, int ignored);
int32_t SM_xml_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_rastercolumn_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_archive_time_last_modified(SharedStateHandle* handle);
int SM_layer_touch(SharedStateHandle* handle, int ignored);
int SM_shared_registration_touch(SharedStateHandle* handle, int ignored);
int SM_rastercolumn_touch(SharedStateHandle* handle);
int SM_archive_touch(SharedStateHandle* handle);
int SM_states_set_last_modified(SharedStateHandle* handle, int32_t time);
// Stamps the XML columns changed (ZEL_XML_COLUMNS).
int SM_xml_touch(SharedStateHandle* handle);
// Lineage times, the lineage id given as its low and high 32 bits. Set:
// writes the time and marks the cached entry for a fresh read: 0, the
// write's code or -12. Get: the time from the cache or (at most once a
// second per lineage) from the table, together with the default lineage's;
// a failed read leaves the cached time standing: 0 or -12.
int SM_lineage_set_last_modified(SharedStateHandle* handle, uint32_t lineage_low,
                                 int32_t lineage_high, int32_t time);
int SM_lineage_get_last_modified(SharedStateHandle* handle, uint32_t lineage_low,
                                 int32_t lineage_high, int32_t* time_out);
// The version "DEFAULT" now points at this state: the default lineage is
// stamped with the DBMS's time and the id kept (nothing with
// ZELNOFLAGGING). 0 or the failure.
int SM_default_state_id_set(SharedStateHandle* handle, uint32_t state_id_low,
                            int32_t state_id_high);
int SM_disable_tlm_check(SharedStateHandle* handle);
int SM_enable_tlm_check(SharedStateHandle* handle);
// The stamps are read at their next use, whatever the interval: before an
// edit of a layer's table relies on its cached definition.
void SM_read_stamps_at_next_use(SharedStateHandle* handle);

// ---- Locks ---------------------------------------------------------------------------
// Every add and remove returns 0 at once on a read-only handle.
int SM_lock_add(SharedStateHandle* handle, int32_t layer_id, int code, const int64_t* area);
int SM_autolock_add(SharedStateHandle* handle, int32_t layer_id, const int64_t* area);
int SM_lock_modify(SharedStateHandle* handle, int32_t layer_id, int code, const int64_t* area);
int SM_lock_delete(SharedStateHandle* handle, int32_t layer_id);
int SM_autolock_delete(SharedStateHandle* handle, int32_t layer_id);
int S_LAYER_lock_delete(SharedStateHandle* handle, int32_t layer_id, int automatic);
int SM_locks_delete_user(SharedStateHandle* handle, int32_t zel_id);
int SM_state_lock_add(SharedStateHandle* handle, int64_t state_id, int code);
int SM_state_lock_delete(SharedStateHandle* handle, int64_t state_id, int automatic);
int SM_state_lock_record(SharedStateHandle* handle, int64_t state_id, int code);
int SM_state_locks_delete_user(SharedStateHandle* handle, int32_t zel_id);
// callback(entry, argument) for each local entry, newest first, until it
// returns 0.
int SM_state_locks_scan_local(SharedStateHandle* handle, int (*callback)(SM_StateLock*, void*),
                              void* argument);
int SM_state_is_marked(SharedStateHandle* handle, int64_t state_id);
int SM_table_lock_add(SharedStateHandle* handle, int32_t registration_id, int code);
int SM_table_lock_delete(SharedStateHandle* handle, int32_t registration_id);
int SM_table_locks_delete_user(SharedStateHandle* handle, int32_t zel_id);
int SM_object_lock_add(SharedStateHandle* handle, const DB_ObjectLockRecord* object_lock, int code);
int SM_object_lock_delete(SharedStateHandle* handle, const DB_ObjectLockRecord* object_lock,
                          int automatic);
int SM_object_locks_delete_user(SharedStateHandle* handle, int32_t zel_id);
int SM_delete_all_locks(SharedStateHandle* handle, int32_t zel_id);
// Every lock row of the layer or table to callback(record, argument); a
// non-zero callback result ends the scan and is returned (-4 as 0).
int SM_locks_find_on_layer(SharedStateHandle* handle, int32_t layer_id, int ignored,
                           int (*callback)(DB_LayerLockRecord*, void*), void* argument);
int SM_locks_find_on_table(SharedStateHandle* handle, int32_t registration_id, int ignored,
                           int (*callback)(DB_TableLockRecord*, void*), void* argument);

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
// The object lock rows matching the example's non-zero object id, type and
// application (all rows when the three are 0); every row goes to the
// callback and the last non-zero callback result is returned, else 0.
int SM_object_locks_find_by_example(SharedStateHandle* handle, const DB_ObjectLockRecord* example,
                                    int ignored, int (*callback)(DB_ObjectLockRecord*, void*),
                                    void* argument);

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
// The registration from this server's cache or the table (cached then).
int SM_shared_registration_get(SharedStateHandle* handle, int32_t registration_id,
                               _ZE_Registration* registration_out);
// The same by owner and table name (compared exactly; the database is not
// compared: this DBMS has one).
int SM_registration_find(SharedStateHandle* handle, const WCHAR* database, const WCHAR* owner,
                         const WCHAR* table, _ZE_Registration* registration_out);
// Up to count row ids: *first_out the first, *count_out how many; what a
// draw gave beyond count stays with this server for its next request.
int SM_registration_get_rowid_range(SharedStateHandle* handle, int32_t registration_id,
                                    int32_t count, int ignored, int ignored2, uint32_t* first_out,
                                    int32_t* count_out);
// Brings the row-id sequence in line with a registration that was made or
// changed (made by the table's owner when missing, -900 for another user;
// raised to the minimum id; stepped for the allocation), then stamps the
// registry.
int SM_shared_registration_set(SharedStateHandle* handle, int32_t registration_id,
                               const _ZE_Registration* registration);
// Drops the row-id sequence of the owner's table, then stamps the registry.
int SM_shared_registration_clear(SharedStateHandle* handle, int32_t registration_id);
// Arrays of registrations (one spare record at the end), freed by the
// caller with ZES_buffer_free(list, (count + 1) * sizeof *list); a null
// list with count 0 when none came. By bitmap: the registrations whose ids
// are set (null: all). Masked: those whose flags hold every bit of mask
// (all_bits set) or none of them (all_bits clear). Modified: those edited in
// the states of the lineage with ids in [low_state_id, high_state_id).
// 0, -12 or the scan's failure.
int SM_registration_get_list(SharedStateHandle* handle, ZES_BITMAP* bitmap,
                             _ZE_Registration** list_out, int32_t* count_out);
int SM_registration_get_masked_list(SharedStateHandle* handle, int32_t mask, int all_bits,
                                    _ZE_Registration** list_out, int32_t* count_out);
int SM_registration_get_modified_list(SharedStateHandle* handle, int64_t low_state_id,
                                      int64_t high_state_id, int64_t lineage_name,
                                      _ZE_Registration** list_out, int32_t* count_out);
// Lets callback(argument, copy, next_row_id) change a copy of the
// registration (next_row_id: the row-id sequence's next value, 0 when the
// engine keeps no row ids); a changed copy is applied with
// SM_shared_registration_set. 0, the callback's non-zero result, or a code.
int SM_shared_registration_operate(SharedStateHandle* handle, int32_t registration_id,
                                   int (*callback)(void*, _ZE_Registration*, uint32_t),
                                   void* argument);
// Gives back unused row ids: kept when they join this server's block, else
// sent to the instance.
int SM_registration_return_rowid_range(SharedStateHandle* handle, int32_t registration_id,
                                       uint32_t first, int32_t count);

// ---- Feature ids ----------------------------------------------------------------------
// count 1: the next feature id of the layer (from this server's block, or a
// new block drawn from the layer's sequence, which its owner creates when
// missing); count 0: the next id without taking it; above 1: -83; below 0:
// -1 (both logged). An id or a negative engine code.
int SM_layer_get_fid_range(SharedStateHandle* handle, int32_t layer_id, int32_t count);
// The layer's sequence made when missing, by its owner, starting after
// callback(argument, layer_id) (the largest id in use, or a negative code
// that is returned); nothing for a layer this server draws from, for a
// layer of SQL storage or for another user. 0 or an engine code.
int SM_layer_set_fid_start(SharedStateHandle* handle, int32_t layer_id,
                           int (*callback)(void*, int32_t), void* argument);
// Forgets this server's block of the layer, stamps the layers and, for the
// layer's owner, drops its sequence. 0 or an engine code.
int SM_layer_clear_fids(SharedStateHandle* handle, int32_t layer_id);
// This server's blocks freed (the handle's end).
void SM_fid_blocks_free(SharedStateHandle* handle);
// The ids of one of the current user's registered tables start again (after
// the table was emptied): its row-id sequence, with the runs servers gave
// back and this server's block, and its layer's feature-id sequence, each at
// its minimum id. Nothing for another user's table. 0 or the first failure.
// The document ids of an XML column start again: its sequence is made
// afresh at start, or one above the largest id in its document table when
// that is start or more. This server keeps no blocks of document ids (they
// are drawn with the column's description, which this layer does not read
// yet). 0, -51 (the largest id unreadable, the DBMS error recorded) or the
// failure of the sequence's drop or creation.
int SM_xml_set_id_start(SharedStateHandle* handle, const _ZE_Registration* registration,
                        const WCHAR* column_name, int32_t column_id, int32_t start);
// One new document id of the registered table's XML column (count must be
// 1): the column's sequence's next value, the sequence made again after the
// largest stored id when it is missing and the table is the user's. The id
// (above 0), or a negative code: -343 for a column that is no XML column,
// -51.
int SM_xml_get_id_range(SharedStateHandle* handle, const _ZE_Registration* registration,
                        const WCHAR* column_name, int32_t count);
int SM_reset_ids(SharedStateHandle* handle, const WCHAR* table_name,
                 const _ZE_Registration* registration);

// ---- Process information ----------------------------------------------------------
int SM_pinfo_add(SharedStateHandle* handle, int32_t zel_id, const char* sysname,
                 const char* nodename, int xdr_needed, int direct_connect);
_DB_ProcessInfo* SM_pinfo_find(SharedStateHandle* handle, int32_t zel_id);
_DB_ProcessInfo* SM_pinfo_find_by_server(SharedStateHandle* handle, int32_t server_id);
int SM_pinfo_scan(SharedStateHandle* handle, int op, _DB_ProcessInfo* record);
int SM_pinfo_delete(SharedStateHandle* handle, int32_t zel_id);
// Writes the counters at most once per stats_interval seconds.
int SM_pinfo_update(SharedStateHandle* handle, _DB_ProcessInfo* record);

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
int SM_return_layer_id(SharedStateHandle* handle, int32_t layer_id);
int SM_return_rastercolumn_id(SharedStateHandle* handle, int32_t rastercolumn_id);
int SM_return_registration_id(SharedStateHandle* handle, int32_t registration_id);

// ---- Archives (shared_archive.cpp) ----------------------------------------------------
// The archive of a table named by its archiving table or, when that is
// null, by its history table (the owner defaulting to the current user):
// from this server's cache while the archives' stamp stands, else read and
// cached. -414 when the table takes no part in archiving, the look-ups'
// failures.
int SM_archive_find(SharedStateHandle* handle, const WCHAR* archiving_table,
                    const WCHAR* history_table, _ZE_ArchiveInfo* archive_out);
// The DBMS's time now, written as the time of the HISTORICAL_ARCHIVES row
// and returned through time_out: the write's result.
int SM_archive_get_time(SharedStateHandle* handle, int32_t* time_out);
// Empties the archive cache.
void sm_archive_cache_clear(SharedStateHandle* handle);

// ---- The DEFAULT version's state (shared_default.cpp) -------------------------------------
// The cached id while the default lineage's time has not moved past the
// time it was read at (always while read-only or with the checks off),
// else the version DEFAULT of the administrator read again: 0 when that
// read fails (the cached id stays).
int64_t sm_default_state_id(SharedStateHandle* handle);
