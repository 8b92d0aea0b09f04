// The server-state tables that the servers of an instance share (schema
// ZEL): the four lock tables, PROCESS_INFORMATION, TABLES_MODIFIED and
// LINEAGES_MODIFIED: their creation (with the storage of the system tables)
// and the upgrade of an older PROCESS_INFORMATION.
#pragma once

#include <cstdint>

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

int DBS_layer_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_state_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_table_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_object_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_process_information_create(_DB_ConnectionRecord* conn,
                                   const _DB_SystemStorageConfig* storage);
// TABLES_MODIFIED with its six rows.
int DBS_tables_modified_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_lineages_modified_create(_DB_ConnectionRecord* conn,
                                 const _DB_SystemStorageConfig* storage);
// Adds sysname, nodename and xdr_needed.
int DBS_process_information_table_upgrade(_DB_ConnectionRecord* conn);

// The last modification times (calendar seconds; 0 without a row) of the
// lineage and of the whole instance (lineage -1), read on the second
// connection: 0, -409 when the connection is lost, or the failure code.
int DBS_lineage_time_last_modified_get(_DB_ConnectionRecord* conn, int64_t lineage_id,
                                       int32_t* time_out, int32_t* instance_time_out);
