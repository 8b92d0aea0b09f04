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
