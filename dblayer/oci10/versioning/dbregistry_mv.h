#pragma once

#include "zeldb_versioning.h"

// Multiversioned registered tables: the adds table A<n> and the deletes
// table D<n> of a registration made and dropped, the row-id column the
// versioning needs, grants and revokes on a registered table with all that
// belongs to it, the single-row edits of a versioned delete (delete marks,
// adds versions removed), the modified-table flag of a state, the indexes
// of a registered table on its base, adds and history tables, the delta-row
// test, and the upkeep of the delta tables when a table is truncated or
// states are removed.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code; the Oracle side of a failure is in the connection's
// extended error. Nothing here commits unless it says so.

#include <cstdint>

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_INDEX_DEFW;
struct _ZE_LogFile;
struct ZE_REGINFO;

// Engine codes of this file.
enum {
    DB_MV_UNIQUE_REFUSED = -195, // a unique index on a multiversioned table without base save
};

// Object flags read here beyond those of dbregistry_io.h.
enum {
    DB_REG_BASE_SAVE = 0x10000,
    DB_REG_ARCHIVING = 0x40000,
};

// ---- Multiversioned registration -------------------------------------------------

// GRANT SELECT,DELETE,UPDATE,INSERT on the table to the engine owner: 0
// (also when the owner grants to itself), -37 for a missing table, -51.
int db_grant_all_privileges_to_zel(_DB_ConnectionRecord* conn, const WCHAR* table);
// Grants or revokes a user's access to the registered table, its layer and
// its delta and row-lock tables.
int DB_registered_table_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int privileges, int with_grant_option, const WCHAR* user);
int DB_registered_table_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      int privileges, const WCHAR* user);

// ---- Upkeep of the delta tables ---------------------------------------------------

// Fills the log-file record of a temporary log file in delete mode on the
// adds table (the layer's spatial column, or the table for layers kept in a
// spatial type) that collects the feature ids of deleted adds rows, and
// opens it: *handle its descriptor.
int db_open_delete_features_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* table, _ZE_LogFile* log, LONG* handle);
// Adds to the open log the feature ids of the adds rows of the states: a
// comma-separated list of decimal state ids or, given a state selection
// with its subquery, the states it selects, its values bound by its suffix
// (ranged: ":low_id", ":high_id" and ":lineage_name"; else ":state_id" and
// ":lineage_name"). column_buffer is not read. -44, -45 for a log that is
// not open.
int S_add_shape_ids_to_delete_feature_logfile(_DB_ConnectionRecord* conn, _ZE_LogFile* log,
                                              LONG handle, void* column_buffer, const WCHAR* states,
                                              const _DB_ListSubquery* state_select, int ranged);
// Creates, fills and closes a temporary row log file of the registered
// table with the ids; deleted again when filling or closing fails.
int S_create_row_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const LONG* ids,
                         LONG count, _ZE_LogFile* log);
// Executes a data-change statement with the execution kind given: 0, -37
// (Oracle 942), -25 (1031), else -51 with the statement, the code and the
// caller's text logged.
int S_execute_dmlsql(_DB_ConnectionRecord* conn, const WCHAR* statement, int mode,
                     const WCHAR* text);

// ---- Versioned row edits ------------------------------------------------------------

// ---- Indexes of registered tables --------------------------------------------------

// One index on the base table, its "_a" copy on A<n> (multiversioned) and
// its "_h" copy on the history table (archiving). -195 for a unique index
// on a multiversioned table without base save, -25 for a user who does not
// own the table; else the failing creation's code (what was made dropped).
int DB_registered_table_create_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     const WCHAR* columns, int unique, int sort,
                                     const WCHAR* index_name, const WCHAR* keyword);
int DB_registered_table_drop_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const WCHAR* index_name);
int DB_registered_table_create_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       SHORT count, const ZE_INDEX_DEFW* index_defs,
                                       const WCHAR* keyword);
// The name of the row-id column's own single-column index (empty for none;
// index_name: ZE_INDEX_NAME_LEN units).
int S_get_rowid_index_name(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* index_name);
// Frees a list of index definitions in the form DB_table_describe_indexes
// hands out (their column names and flag arrays too).
void S_free_index_defs(ZE_INDEX_DEFW* index_defs, LONG count);
