// Opening the instance, attaching to the instance's shared state, the
// callbacks the database layer calls back into the server with, and the
// release of all of it when the server ends.
#pragma once

#include "svr_info.h"
#include "zelrecords.h"

struct ZE_REGINFO;
struct _DB_ProcessInfo;

// Opens the connection to the database as user with password, the instance
// owned by adminSchema (upper-cased in place); database is the client's
// database text, startupDatabase the name the parent handed over. 0, or the
// layer's status with its extended error copied into connectionError.
int open_instance(srvr_info* handle, const WCHAR* user, const WCHAR* password, WCHAR* database,
                  WCHAR* adminSchema, const WCHAR* startupDatabase);
// Attaches to the instance's shared state and adds this server's process
// row with the client's system and node names: 0, -1, -12 or a status.
int init_shared_memory(srvr_info* handle, const char* clientInfo1, const char* clientInfo2);
// The same for a server in a client's thread through a shared state of the
// process, given the first eight words of the server configuration: this
// build keeps the shared state in the database for both forms, so the open
// fails (logged) and the result is -1, or the process-row status.
int init_local_memory(srvr_info* handle, const LONG values[8], const char* clientInfo1,
                      const char* clientInfo2);
// 1 when a server in a client's thread attaches through init_local_memory:
// never in this build (0). metatab_init: nothing to set up (0).
int init_local_shared_memory();
int metatab_init(srvr_info* handle);
// Releases the connection: streams, shared state (with this server's lock
// and process rows), the instance, the channel, the error log. Runs once;
// a second call finds nothing left. 0.
int stop_engine(srvr_info* handle);

// Client transactions and the AUTOCOMMIT interval: the status of the
// operation. A read-only instance refuses with readOnlyStatus (commit and
// rollback clear the flag all the same); a second start while a client
// transaction is open gives -68. A failure of the layer copies its extended
// error into connectionError.
int start_transaction(srvr_info* handle);
int commit_transaction(srvr_info* handle);
int rollback_transaction(srvr_info* handle);
int set_autocommit(srvr_info* handle, LONG interval);
// 0 with the interval (the status of the layer).
int get_autocommit(srvr_info* handle, LONG* interval);
// Rolls back what the connection left open when it ends early: the client
// transaction when one is open, else the current unit. Nothing without a
// connection.
void rollback_open_work(srvr_info* handle);

// The callbacks of the database layer (the server handle first).
int CB_proc_info_get_ours(srvr_info* handle, _DB_ProcessInfo** out);
int CB_proc_info_get_by_id(srvr_info* handle, LONG serverId, _DB_ProcessInfo** out);
int CB_registration_get_by_name(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg);
int CB_registration_get_by_id(srvr_info* handle, LONG id, ZE_REGINFO* reg);
int CB_registered_column_get_list(srvr_info* handle, const WCHAR* table, void** list, SHORT* count);
void CB_registered_column_free_list(SHORT count, void* list);
void CB_rollback_cleanup(srvr_info* handle);
// The archive of an archiving table or (when that is null) a history table.
int CB_archive_find(srvr_info* handle, const WCHAR* archiving_table, const WCHAR* history_table,
                    void* out);

// ---- Tables (svr_funcs_table.cpp) ----
// The table operations behind the table commands: 0 or a negative engine
// code; a failure of the database layer leaves its extended error in
// connectionError. A read-only instance refuses every change with
// readOnlyStatus. Tables created here are registered with their columns; a
// registered table changes under the exclusive table lock (-248 when another
// connection holds it) and its registration follows it; other tables go the
// database layer's plain path.
int table_create(srvr_info* handle, const WCHAR* table, LONG count, const ZE_COLUMN_DEFW* columns,
                 const WCHAR* keyword);
// delete not 0 drops the table (a view of the name when there is no such
// table), 0 empties it. A table that carries a layer is refused with -88:
// its layer would be left behind.
int table_delete(srvr_info* handle, const WCHAR* table, LONG delete_table);
// The column definitions (a new array: ZES_free it) and their number.
int table_describe(srvr_info* handle, const WCHAR* table, SHORT* count, ZE_COLUMN_DEFW** columns);
// The "OWNER.TABLE" names the connected user may access with the privilege
// mask (free them with DB_table_list_free).
int table_list(srvr_info* handle, LONG mask, LONG* count, WCHAR*** names);
int table_rename(srvr_info* handle, const WCHAR* old_name, const WCHAR* new_name);
int table_get_permissions(srvr_info* handle, const WCHAR* table, LONG* mask);
int table_get_user_permissions(srvr_info* handle, const WCHAR* table, const WCHAR* user,
                               LONG* mask);
int table_grant_access(srvr_info* handle, const WCHAR* table, LONG mask, LONG grant_option,
                       const WCHAR* user);
int table_revoke_access(srvr_info* handle, const WCHAR* table, LONG mask, const WCHAR* user);
int table_add_column(srvr_info* handle, const WCHAR* table, const ZE_COLUMN_DEFW* column);
int table_drop_column(srvr_info* handle, const WCHAR* table, const WCHAR* column);
// The databases of the DBMS (free them with DB_table_list_free), and the
// switch to one of them.
int database_list(srvr_info* handle, LONG* count, WCHAR*** names);
int database_use(srvr_info* handle, const WCHAR* name);
