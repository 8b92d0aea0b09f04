// The server-state tables through which the servers of an instance share
// locks, process information and time-last-modified stamps: their creators,
// the upgrade of an older PROCESS_INFORMATION and the purge of unused shared
// entries. Each returns 0 or an engine code.
#pragma once

#include "zeldbtune.h"

struct _DB_ConnectionRecord;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

int DBS_layer_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_state_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_table_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_object_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_process_information_create(_DB_ConnectionRecord* conn,
                                   const _DB_SystemStorageConfig* storage);
int DBS_tables_modified_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int DBS_lineages_modified_create(_DB_ConnectionRecord* conn,
                                 const _DB_SystemStorageConfig* storage);
int DBS_process_information_table_upgrade(_DB_ConnectionRecord* conn);
int DBS_shared_tables_purge_unused(_DB_ConnectionRecord* conn);
// Whether DBMS_PIPE and DBMS_LOCK can be run, and (for the instance
// administrator) from stored code: 0; -904 a package cannot be run; -903
// only through a role; -51. For -903 and -904 the package's name goes to
// package_out (at least 32 bytes).
int DBS_system_privileges_check(_DB_ConnectionRecord* conn, char* package_out);
