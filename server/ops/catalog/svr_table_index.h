// The indexes of a table (create one or several, describe, delete,
// rebuild), the database's optimizer statistics of a table, views over
// tables, the multiversion view of a registered table, and the table locks
// a connection takes, frees and lists.
#pragma once

#include "svr_info.h"
#include "zelrecdefs.h"
#include "zelrecords.h"

struct ZE_REGINFO;

// Operations: 0 or a negative engine code; failures of the database layer
// leave its extended error in the connection's error record.
int table_create_index(srvr_info* handle, const WCHAR* table, const WCHAR* columns, LONG unique,
                       LONG ascending, const WCHAR* index_name, const WCHAR* keyword);
int table_create_indexes(srvr_info* handle, const WCHAR* table, SHORT count,
                         const ZE_INDEX_DEFW* defs, const WCHAR* keyword);
int table_delete_index(srvr_info* handle, const WCHAR* table, const WCHAR* index_name);
int table_create_view(srvr_info* handle, const WCHAR* view, SHORT view_count, SHORT table_count,
                      const WCHAR* const* view_columns, const WCHAR* const* table_columns,
                      const ZE_SQL_CONSTRUCTW* construct);
// The multiversion view of a registered multiversioned table made under
// the given name, or dropped (the owner alone): -220, -178 for a table
// that is not multiversioned, -238 when it has a view already, -239 when it
// has none, -96 for another user, or the database layer's failure.
int table_create_imv_view(srvr_info* handle, const WCHAR* table, const WCHAR* view);
int table_delete_imv_view(srvr_info* handle, const WCHAR* table);
// Table locks of the shared instance state: mode 1 needs SELECT, mode 2 a
// write privilege (-25 otherwise); -220 for a table that is not registered.
int table_lock(srvr_info* handle, const WCHAR* table, LONG mode);
int table_free_lock(srvr_info* handle, const WCHAR* table);
// The holders of the table's locks (free the list with std::free).
int table_get_locks(srvr_info* handle, const WCHAR* table, LONG* count, ZE_TABLE_LOCK** list);
// Fills the table's UUID column (matched without regard to case) with a
// new UUID a row, under the table's exclusive lock: -372 for a column that
// is no UUID column (-371 for an empty name), -169 for a table without a
// row-id column the engine knows.
int populate_uuid_column(srvr_info* handle, const WCHAR* table, const WCHAR* column);

// 31 TableCreateIndex, 217 TableCreateLongIndex, 32 TableDeleteIndex,
// 90 TableCreateIndexes, 91 TableDescribeIndexes, 247 TableRebuildIndex,
// 195 TableUpdateDbmsStats.
int SV_table_create_index(srvr_info* handle);
int SV_table_create_long_index(srvr_info* handle);
int SV_table_delete_index(srvr_info* handle);
int SV_table_create_indexes(srvr_info* handle);
int SV_table_describe_indexes(srvr_info* handle);
int SV_table_rebuild_index(srvr_info* handle);
int SV_update_dbms_stats(srvr_info* handle);
// 92 TableCreateView, 181 TableCreateIMVView, 182 TableDeleteIMVView,
// 93 TableLock, 94 TableFreeLock, 95 TableGetLocks.
int SV_table_create_view(srvr_info* handle);
int SV_table_create_imv_view(srvr_info* handle);
int SV_table_delete_imv_view(srvr_info* handle);
int SV_table_lock(srvr_info* handle);
int SV_table_free_lock(srvr_info* handle);
int SV_table_get_locks(srvr_info* handle);
// A registered table into load-only mode (1) or back to normal I/O mode (2):
// its layer's indexes dropped or made again and its definition stored,
// other connections told. 0, or the first failure.
int table_set_mode(srvr_info* handle, const ZE_REGINFO& reg, LONG mode);

// 246 TablePopulateUUIDColumn.
int SV_table_populate_uuid_column(srvr_info* handle);
