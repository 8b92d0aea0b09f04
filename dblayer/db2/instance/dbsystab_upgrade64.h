// The 64-bit upgrade of the versioning tables of a DB2 instance: STATE_LOCKS,
// STATE_LINEAGES, LINEAGES_MODIFIED, MVTABLES_MODIFIED,
// CURRENT_STATE_LINEAGE, STATES and VERSIONS, whose state ids, lineage names
// and lineage ids older releases keep in 32-bit columns, are each moved
// aside (<table>_old32), made again in the current form, filled with the old
// rows and the old table dropped. A run that stops part way is resumed by
// the next one: each table is recognised as not widened, moved aside,
// created but not filled, or done.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// 0 at once when VERSIONS.state_id is already 64-bit; else every table is
// upgraded in turn and the first failure returned. The describe's code when
// VERSIONS cannot be described (-37 without it).
int DB_instance_states_table_upgrade(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
// The seven table steps in order; the first non-zero result.
int S_upgrade_systabs_64bit(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
// The multiversioned tables need no work on DB2: 0.
int db_upgrade_mvtables_64bit(_DB_ConnectionRecord* conn);

int S_state_locks_table_upgrade64(_DB_ConnectionRecord* conn,
                                  const _DB_SystemStorageConfig* storage);
int S_state_lineages_table_upgrade64(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int S_lineages_modified_table_upgrade64(_DB_ConnectionRecord* conn,
                                        const _DB_SystemStorageConfig* storage);
int S_mvtables_modified_table_upgrade64(_DB_ConnectionRecord* conn,
                                        const _DB_SystemStorageConfig* storage);
// Drops the SQL functions that read CURRENT_STATE_LINEAGE first (the set-up
// of the SQL functions makes them again).
int S_current_state_lineage_table_upgrade64(_DB_ConnectionRecord* conn,
                                            const _DB_SystemStorageConfig* storage);
// Makes the lineage trigger again after the step.
int S_states_table_upgrade64(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int S_versions_table_upgrade64(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);

// One table step. Exactly one of create (connection, storage) and
// create_lineages (connection, storage, 0, 0) is given; the copy statement's
// first "%U" is the new table, the second the old one.
typedef int (*DB_SysTabCreateFn)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
typedef int (*DB_SysTabLineagesCreateFn)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*, int,
                                         int);
int S_sys_table_upgrade64(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage,
                          const WCHAR* table, const WCHAR* old_table, const WCHAR* key_column,
                          const char* copy_sql, int constraint_count,
                          const WCHAR* const* constraints, int index_count,
                          const WCHAR* const* indexes, int trigger_count,
                          const WCHAR* const* triggers, DB_SysTabCreateFn create,
                          DB_SysTabLineagesCreateFn create_lineages);
