#pragma once

// The database layer's interface to the per-connection server: the instance: open and close, system
// tables, sequences, the server configuration and the shared state. Both layers implement every
// function declared here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

// ---- dbinit --------------------------------------------------------------

// conn_slot: the address of the caller's record pointer; cfg must stay valid
// for the connection's life (the record keeps the pointer). 0 or the failure
// of the autocommit set-up or of the layer cache.
int DB_instance_init(_DB_ConnectionRecord** conn_slot, _ZE_ServerInfoRecord* cfg);
// "ZE_UNICODE_STRING_TYPE_ONLY" or "ZE_GENERIC_DDL_STRING_TYPE" (any case):
// the Unicode string switch is 1 for the value "TRUE" (any case), else 0.
// Other names change nothing. Always 0.
int DB_instance_set_property(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* value);
// 0 while the DBMS session answers; -409 when it is lost; -51.
int DB_instance_test_server(_DB_ConnectionRecord* conn);
// The statistics of the tables an option text names: not served by this
// layer, -83 whatever it is given.
int DB_instance_update_table_stats(_DB_ConnectionRecord* conn, const WCHAR* option);

// ---- dbinstance_io -------------------------------------------------------

// admin_user: the instance owner; database: "name" or "name;language_
// territory.charset" (NLS_LANG); user and password log in (the password may
// end in "@alias"); server_link is copied; threaded: 1 when the server runs
// as a thread of the client. *conn receives the record at once, also when
// the open fails after the allocation (close it with DB_instance_close).
int DB_instance_open(void* reserved, const WCHAR* admin_user, const WCHAR* database,
                     const WCHAR* user, const WCHAR* password, const DB_ServerLink* server_link,
                     int threaded, _DB_ConnectionRecord** conn, ZE_ERRLOG* error_log);
// The instance opened as its administrator (the administration entries'
// open): -93 for bad credentials. connect_user names the administrator
// where the database logs users in by name (DB2 takes the administrator of
// its instance database).
int DB_instance_open_as_dba(const void* reserved, const WCHAR* admin_user,
                            const WCHAR* connect_user, const WCHAR* password,
                            const DB_ServerLink* server_link, _DB_ConnectionRecord** conn,
                            ZE_ERRLOG* error_log);
// Releases everything the record holds, disconnects, frees it: 0. A null
// record does nothing.
int DB_instance_close(_DB_ConnectionRecord* conn);
ZE_ERRORW DB_instance_get_xerr(_DB_ConnectionRecord* conn);
_DB_ConnectionRecord* DB_instance_clear_xerr(_DB_ConnectionRecord* conn);
int DB_instance_lock(_DB_ConnectionRecord* conn);
// Names are UTF-16 buffers of DB_NAME_UNITS + 1 units (a quoted name more).
int DB_instance_get_real_user(_DB_ConnectionRecord* conn, WCHAR* name);
int DB_instance_get_current_user(_DB_ConnectionRecord* conn, WCHAR* name);
int DB_instance_get_admin_user(_DB_ConnectionRecord* conn, WCHAR* name);
int DB_instance_user_is_zel_admin(_DB_ConnectionRecord* conn, const WCHAR* user);
int DB_instance_get_layer_count(_DB_ConnectionRecord* conn, int32_t* count);
int DB_instance_get_metadata_count(_DB_ConnectionRecord* conn, const WCHAR* where, int32_t* count);
int DB_instance_get_metadata_count_by_table(_DB_ConnectionRecord* conn, const WCHAR* object_name,
                                            int32_t* count);
int DB_instance_get_state_count(_DB_ConnectionRecord* conn, int32_t* count);

// ---- dbs_compress_log ----------------------------------------------------

// Writes the start row ("IN PROGRESS"); direct_connect is the server's
// in-process flag.
int DB_instance_compress_log_start(_DB_ConnectionRecord* conn, int direct_connect);
// Completes the open row with status ("SUCCESS" or "FAILURE %d"); -14 when
// no start row is open. The extended error of the compression survives.
int DB_instance_compress_log_finish(_DB_ConnectionRecord* conn, const char* status);
// -1018 when there is no such compression or no table.
int DB_instance_compress_log_get_info(_DB_ConnectionRecord* conn, int which,
                                      ZE_STATECOMPRESSINFO* info);

// ---- dbs_registry --------------------------------------------------------

// 0; -37 without TABLE_REGISTRY; -220 without the row (reg cleared); -51.
int DBS_registration_get_by_id(_DB_ConnectionRecord* conn, int32_t registration_id,
                               ZE_REGINFO* reg);
int DBS_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* qualified_name,
                                 ZE_REGINFO* reg);
int S_query_registry_table_by_name(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   const WCHAR* owner, ZE_REGINFO* reg);

// ---- dbs_sequence --------------------------------------------------------

int DBS_sequence_create(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t start,
                        int32_t increment, uint32_t maximum, int cycle, int cache);
int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value);
// One feature id of the layer straight from the database (a server without
// the shared state): the layer's own generator, which the shared state
// draws its blocks from as well, so that no id goes out twice. A missing
// generator is made starting above the largest feature id in use and at
// least at the layer's minimum id (on DB2 only by the layer's owner:
// another user gets -51). 0 with the id, or an engine code.
int DBS_layer_draw_feature_id(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              uint32_t* id);
// "SELECT MAX(column) FROM table": 0 (an empty table gives 0), -37 for a
// missing table, -51.
int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                         int32_t* max_out);

// ---- dbsetup_tables ------------------------------------------------------

int DB_instance_system_tables_exists(_DB_ConnectionRecord* conn);
// 0; -88 without a VERSION table; 1403 (the DBMS code) when it has no row.
int DB_instance_get_release(_DB_ConnectionRecord* conn, DB_InstanceRelease* release);
// Stored packages. 0 all current, 1 something to load (the install flags of
// the connection say what), or an engine code.
int DB_instance_stored_procedures_exists(_DB_ConnectionRecord* conn, int check);
// The schema that owns the instance's system tables ("ZEL" for the engine
// owner's instance, another for a project instance): 0.
int DB_instance_get_schema_name(_DB_ConnectionRecord* conn, WCHAR* name);
// The same for an instance that lacks some of them (installed before they
// were made, or before a package gained a routine): the owner's session
// makes them again when any is missing; another user's session does
// nothing. 0, or -51 with the DBMS error recorded.
int DB_instance_package_entries_refresh(_DB_ConnectionRecord* conn);

// ---- dbsvr_config --------------------------------------------------------

// Fills cfg (overwritten whole) from the start values, the table and the
// environment; in_process 1 for a server in the client's process and for
// the migration (a stored TEMP then only replaces an unusable directory).
// 0 or the failing call's status.
int DB_server_config_read(_DB_ConnectionRecord* conn, int in_process, _ZE_ServerInfoRecord* cfg);

// ---- shared --------------------------------------------------------------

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
int32_t SM_shared_info(SharedStateHandle* handle, int code);
int64_t SM_shared_info64(SharedStateHandle* handle, int code);
int SM_shared_mutex_lock(SharedStateHandle* handle);
int SM_shared_mutex_unlock(SharedStateHandle* handle);
int32_t SM_layer_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_registration_time_last_modified(SharedStateHandle* handle, int ignored);
int32_t SM_xml_get_time_last_modified(SharedStateHandle* handle);
int32_t SM_rastercolumn_get_time_last_modified(SharedStateHandle* handle);
int SM_layer_touch(SharedStateHandle* handle, int ignored);
int SM_shared_registration_touch(SharedStateHandle* handle, int ignored);
int SM_rastercolumn_touch(SharedStateHandle* handle);
int SM_archive_touch(SharedStateHandle* handle);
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
// The stamps are read at their next use, whatever the interval: before an
// edit of a layer's table relies on its cached definition.
void SM_read_stamps_at_next_use(SharedStateHandle* handle);
// Every add and remove returns 0 at once on a read-only handle.
int SM_lock_add(SharedStateHandle* handle, int32_t layer_id, int code, const int64_t* area);
int SM_lock_modify(SharedStateHandle* handle, int32_t layer_id, int code, const int64_t* area);
int SM_lock_delete(SharedStateHandle* handle, int32_t layer_id);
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
// Every lock row of the layer or table to callback(record, argument); a
// non-zero callback result ends the scan and is returned (-4 as 0).
int SM_locks_find_on_layer(SharedStateHandle* handle, int32_t layer_id, int ignored,
                           int (*callback)(DB_LayerLockRecord*, void*), void* argument);
int SM_locks_find_on_table(SharedStateHandle* handle, int32_t registration_id, int ignored,
                           int (*callback)(DB_TableLockRecord*, void*), void* argument);
// The object lock rows matching the example's non-zero object id, type and
// application (all rows when the three are 0); every row goes to the
// callback and the last non-zero callback result is returned, else 0.
int SM_object_locks_find_by_example(SharedStateHandle* handle, const DB_ObjectLockRecord* example,
                                    int ignored, int (*callback)(DB_ObjectLockRecord*, void*),
                                    void* argument);
// The registration from this server's cache or the table (cached then).
int SM_shared_registration_get(SharedStateHandle* handle, int32_t registration_id,
                               ZE_REGINFO* registration_out);
// The same by owner and table name (compared exactly; the database is not
// compared: this DBMS has one).
int SM_registration_find(SharedStateHandle* handle, const WCHAR* database, const WCHAR* owner,
                         const WCHAR* table, ZE_REGINFO* registration_out);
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
                               const ZE_REGINFO* registration);
// Drops the row-id sequence of the owner's table, then stamps the registry.
int SM_shared_registration_clear(SharedStateHandle* handle, int32_t registration_id);
// Arrays of registrations (one spare record at the end), freed by the
// caller with ZES_buffer_free(list, (count + 1) * sizeof *list); a null
// list with count 0 when none came. By bitmap: the registrations whose ids
// are set (null: all). Masked: those whose flags hold every bit of mask
// (all_bits set) or none of them (all_bits clear). Modified: those edited in
// the states of the lineage with ids in [low_state_id, high_state_id).
// 0, -12 or the scan's failure.
int SM_registration_get_list(SharedStateHandle* handle, ZES_BITMAP* bitmap, ZE_REGINFO** list_out,
                             int32_t* count_out);
int SM_registration_get_masked_list(SharedStateHandle* handle, int32_t mask, int all_bits,
                                    ZE_REGINFO** list_out, int32_t* count_out);
int SM_registration_get_modified_list(SharedStateHandle* handle, int64_t low_state_id,
                                      int64_t high_state_id, int64_t lineage_name,
                                      ZE_REGINFO** list_out, int32_t* count_out);
// Gives back unused row ids: kept when they join this server's block, else
// sent to the instance.
int SM_registration_return_rowid_range(SharedStateHandle* handle, int32_t registration_id,
                                       uint32_t first, int32_t count);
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
// The ids of one of the current user's registered tables start again (after
// the table was emptied): its row-id sequence, with the runs servers gave
// back and this server's block, its layer's feature-id sequence, its XML
// columns' document-id sequences (this server's blocks given up) and its
// raster column's raster-id sequence, each at its minimum id. Nothing for
// another user's table. 0 or the first failure.
// The document ids of an XML column start again: its sequence is made
// afresh at start, or one above the largest id in its document table when
// that is start or more; this server's block of the column is given up. 0,
// -51 (the largest id unreadable, the DBMS error recorded) or the failure of
// the sequence's drop or creation.
int SM_xml_set_id_start(SharedStateHandle* handle, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t column_id, int32_t start);
// One new document id of the registered table's XML column: with a count
// of 1 or more from this server's block of the column's sequence (the
// block drawn when none is left), with 0 straight from the sequence; the
// sequence made again after the largest stored id when it is missing and
// the table is the user's. A negative count gives the block up and answers
// 0. The id (above 0), or a negative code: -343 for a column that is no
// XML column, -51.
int SM_xml_get_id_range(SharedStateHandle* handle, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t count);
int SM_reset_ids(SharedStateHandle* handle, const WCHAR* table_name,
                 const ZE_REGINFO* registration);
// A new raster or band id of the raster column from its sequence, one id a
// draw, so that servers loading into one column never share an id. A
// missing sequence is made by the column's owner one above the largest id
// in use (raster ids at least at the column's minimum id). 0 with *id_out;
// -1 when no id can be drawn (another user's column without its sequence);
// the look-up's failure.
int SM_raster_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column, LONG* id_out);
int SM_rasterband_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column,
                         LONG* id_out);
int SM_pinfo_add(SharedStateHandle* handle, int32_t zel_id, const char* sysname,
                 const char* nodename, int xdr_needed, int direct_connect);
_DB_ProcessInfo* SM_pinfo_find(SharedStateHandle* handle, int32_t zel_id);
int SM_pinfo_delete(SharedStateHandle* handle, int32_t zel_id);
// Writes the counters at most once per stats_interval seconds.
int SM_pinfo_update(SharedStateHandle* handle, _DB_ProcessInfo* record);
int SM_return_layer_id(SharedStateHandle* handle, int32_t layer_id);
int SM_return_rastercolumn_id(SharedStateHandle* handle, int32_t rastercolumn_id);
int SM_return_registration_id(SharedStateHandle* handle, int32_t registration_id);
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

// ---- What the server reads of a connection -------------------------------------------

// The instance's VERSION row as the open read it.
const DB_InstanceRelease* DB_instance_release_record(const _DB_ConnectionRecord* conn);
// The locale of the layer's case mapping of names (the server link's).
const char* DB_instance_client_locale(const _DB_ConnectionRecord* conn);
// Makes the record the connection's extended error.
void DB_instance_set_xerr(_DB_ConnectionRecord* conn, const ZE_ERRORW* record);
// The instance's server configuration as the open read it (null before).
const _ZE_ServerInfoRecord* DB_instance_server_config(const _DB_ConnectionRecord* conn);

// The time-stamp checks of the connection's layers: off, and on again.
int SM_disable_tlm_check(SharedStateHandle* handle);
int SM_enable_tlm_check(SharedStateHandle* handle);

// ---- Instance administration ----------------------------------------------------------
// The process rows of the instance, one at a time: op 1 starts the scan, 2
// gives the next row into record (-4 at the end), 3 ends it.
int SM_pinfo_scan(SharedStateHandle* handle, int op, _DB_ProcessInfo* record);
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
// The instance list's scan on the handle's connection (op as SM_pinfo_scan).
int SM_instance_scan(SharedStateHandle* handle, int op, const WCHAR* where,
                     ZE_INSTANCEINFO* record);
// The number of process rows (the rows of connections that are gone purged
// first when the instance is full).
int DB_instance_get_process_count(_DB_ConnectionRecord* conn, int reserved, int32_t* count_out);
// The instance's status (accepting or blocking new connections), read and
// stored.
int DB_instance_get_status(_DB_ConnectionRecord* conn, int32_t* status);
int DB_instance_set_status(_DB_ConnectionRecord* conn, int32_t status);
// Writes every parameter of cfg as a row of the server configuration; the
// row that failed into failed_row.
int DB_instance_load_svr_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                      ZE_SERVERCONFIG_ERRORW* failed_row);

// The storage keywords (DBTUNE) into and out of $ZELHOME/etc/<file_name>:
// the import replaces every row (the first refused row into failed_row);
// the export writes every row, and an empty table writes no file.
int DB_instance_import_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                              _DB_DbtuneFailedRow* failed_row);
int DB_instance_export_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name);
