// STATE_LINEAGES of a DB2 instance (every lineage of the state tree as rows
// of lineage name and state id, built from STATES or from the lineages of an
// older release), the lineage_name column of an older STATES, and the
// compress log (COMPRESS_LOG: one row per run of the state-tree
// compression, created by the first run).
#pragma once

#include <cstdint>

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;
struct ZE_STATECOMPRESSINFO;

// Builds STATE_LINEAGES with its index and the lineage trigger on STATES.
// convert: an existing STATE_LINEAGES of an older form is replaced (moved
// aside as state_lineages_old until the new one is complete) and the stored
// lineages are read in the form keyed by state. states_created: STATES was
// made in this set-up run and holds only the base state.
int DB_instance_lineages_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage, int convert,
                                      int states_created);
// 0 when the table has both columns (the root pair is added when missing);
// -37 no table; -38 a column missing; -51 (recorded).
int DB_instance_lineages_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
// Adds lineage_name (from the lineages) and states_uk to an older STATES.
int S_upgrade_states_table(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);

// Which run the compress information describes.
enum { DB_COMPRESS_LAST_SUCCESS = 1, DB_COMPRESS_LAST_ANY = 2 };
// No compress run logged (or no COMPRESS_LOG).
enum { DB_COMPRESS_NO_INFO = -1018 };

// Logs the start of a compress run ('IN PROGRESS') with the connection's
// engine and server ids (asked of the server) and the state count.
int DB_instance_compress_log_start(_DB_ConnectionRecord* conn, int direct_connect);
// Ends the open run with the status ("SUCCESS", "FAILURE <code>"); -14
// when none is open. The connection's extended error is kept.
int DB_instance_compress_log_finish(_DB_ConnectionRecord* conn, const char* status);
int DB_instance_compress_log_get_info(_DB_ConnectionRecord* conn, int which,
                                      ZE_STATECOMPRESSINFO* info);
