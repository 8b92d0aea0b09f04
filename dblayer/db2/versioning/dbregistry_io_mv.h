// Multiversioned registered tables: the adds table A<id> and the deletes
// table D<id> made and dropped (with their indexes, grants and statistics),
// the history-table builder that shares the adds table's form, the indexes
// of a registered table kept in step on its adds and history tables, the
// modified marks of a table cleared, the multiversion view dropped, the
// edits of one version folded into the business table, and the upgrade of
// the delta tables' indexes.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code; the DB2 side of a failure is in the connection's
// extended error. Everything runs on the main connection. The history
// table of a table with XML columns leaves out their XML id indexes (the
// history's own columns make theirs).
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_INDEX_DEFW;
struct ZE_REGINFO;

// Object flags read here.
enum {
    DB_MV_REG_LAYER = 0x4,
    DB_MV_REG_MULTIVERSION = 0x8,
    DB_MV_REG_RASTER = 0x40,
    DB_MV_REG_XML = 0x2000,
    DB_MV_REG_BASE_SAVE = 0x10000,
    DB_MV_REG_ARCHIVING = 0x40000
};

// Kinds of the adds-or-history builder.
enum { DB_MV_KIND_ADDS = 1, DB_MV_KIND_HISTORY = 3 };

enum {
    DB_MV_LAYER_NOT_FOUND = -20,
    DB_MV_NOT_MULTIVERSION = -178,
    DB_MV_UNIQUE_REFUSED = -195,
    DB_MV_MODIFIED_GONE = -20020 // the procedure's answer for marks already gone
};

// ---- Adds and history tables, indexes (dbregistry_io_adds.cpp) -------------------

// A copy of the business table's shape named new_table: the business
// columns (the row-id column as a plain one), then ZEL_STATE_ID (kind 1)
// or the two date columns (kind 3), with the defaults, the adds indexes
// (kind 1), the administrator's and the business table's grants, the
// business indexes, the check constraints and fresh statistics. A failure
// after the creation drops the new table (the extended error of the
// failure kept).
int db_create_adds_or_history_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
                                    const WCHAR* new_table, const WCHAR* from_date_column,
                                    const WCHAR* to_date_column);
// A<id>_rx3 (row id, state) and A<id>_rx2 (state, row id), unique, with the
// keyword's A_INDEX_USER text: 0; -87; the failure (the adds table dropped).
int S_create_adds_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* adds);
// No index of its own: 0.
int S_create_history_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                             const WCHAR* from_date_column, const WCHAR* to_date_column);
// The business table's indexes but the row-id index copied to the new
// table (unique ones only to the adds table of a table saved to the base):
// 0 (also when one exists there); -87; the failure (the new table dropped).
int S_copy_business_table_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
                                  const WCHAR* new_table, const WCHAR* from_date_column,
                                  const WCHAR* to_date_column, int column_count);

// An index of the business table, with its plain copy on the adds table
// (multiversioned) and on the history table (archiving). -195 for a unique
// index on a multiversioned table not saved to the base, -25 for a user
// who is not the owner; else the failing creation's code, the indexes the
// call made dropped again.
int DB_registered_table_create_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     const WCHAR* columns, int unique, int ascending,
                                     const WCHAR* index_name, const WCHAR* keyword);
int DB_registered_table_create_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       SHORT count, const ZE_INDEX_DEFW* index_defs,
                                       const WCHAR* keyword);
// The index and its copies; a copy already gone counts as dropped.
int DB_registered_table_drop_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const WCHAR* index_name);

// "Grant INSERT, DELETE on <MVTABLES_MODIFIED> to user <user>", committed.
int S_grant_privileges_to_user(_DB_ConnectionRecord* conn, const WCHAR* user);
// SELECT, DELETE, UPDATE and INSERT on the table to the administrator ZEL,
// committed: 0, -37, -51.
int S_grant_all_privileges_to_zel(_DB_ConnectionRecord* conn, const WCHAR* table);
// The statement executed on the main connection, committed for commit kind
// 1 or 3: 0 (also when no row was touched), -37, -25, else -51, with the
// statement, the code and the caller's text logged.
int S_execute_dmlsql(_DB_ConnectionRecord* conn, const WCHAR* statement, int commit_kind,
                     const WCHAR* text);
// Drops the per-user log-file tables of older layouts: 0, -51, or the
// failure of the schema query.
int S_user_logfiles_upgrade(_DB_ConnectionRecord* conn);
// Nothing to drop on DB2.
void S_drop_parameterized_views_by_registration_id(_DB_ConnectionRecord* conn,
                                                   int32_t registration_id);
// 0: nothing to check on DB2.
int DB_sp_check_table_registry_conflicts();

// ---- Turning versioning on and off (dbregistry_io_mv.cpp) ------------------------

// on non-zero: A<id> and D<id> made (a failure leaves neither behind), the
// administrator's grants on the business table, its statistics. on 0: the
// side tables dropped (missing ones tolerated), the modified marks
// cleared, the multiversion view dropped when the registration names one.
int DB_registered_table_multiversion(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int32_t on);
int S_create_adds_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// D<id> (ZEL_STATE_ID, ZEL_DELETES_ROW_ID, DELETED_AT) with its unique
// indexes D<id>_ix3, _ix4 and _ix5, grants and statistics; a failure after
// the creation drops it.
int S_create_deletes_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// MVTABLES_MODIFIED's rows of the registration, through zel_clear_modified
// (nothing committed): 0 (also for -20020), the procedure's engine code,
// -51 for a failed binding, -1 for a refused call.
int S_registered_table_clear_modified_flags(_DB_ConnectionRecord* conn, int32_t registration_id);
// The multiversion view of a multiversioned table (the registration names
// it) over the adds table's columns, with its INSTEAD OF triggers for
// inserts, deletes and updates (the insert trigger refuses shapes of a
// layer's spatial column). -178 for a table that is not multiversioned;
// the grant's, the layer look-up's, the describe's or a statement's code;
// a trigger that cannot be made takes the view and the other triggers with
// it (its error kept).
int DB_registered_table_create_imv_view(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// The view and its three triggers dropped, each whatever the previous drop
// gave: the last drop's result; -178 for a table that is not
// multiversioned.
int DB_registered_table_delete_imv_view(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);

// ---- Single-versioning and upgrades (dbregistry_io_single.cpp) --------------------

// Folds the lineage of the state into the business table: the rows the
// lineage deleted leave it, the surviving adds rows of the lineage are
// copied in. Nothing is committed; the first failing statement's code.
int DB_registered_table_make_single_version(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                            int64_t state_id, int64_t lineage_name);
// The log files of older layouts removed, every multiversioned table's
// delta indexes brought to the current form: always 0.
int DB_registered_tables_upgrade(_DB_ConnectionRecord* conn);
// The delta-table indexes of one registration (0 for none or a table that
// is not multiversioned), then a commit.
int db_registered_table_index_upgrade(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
int S_adds_table_index_upgrade(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
int S_deletes_table_index_upgrade(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);

// ---- Pieces the three files share (internal to the layer) ---------------------------

struct DB_LayerStorageConfig;
struct _ZE_LayerRecord;

namespace regmv {

// <database>.<owner>.<table> of the registration (owner.table without a
// database). out: DB_NAME_OUT_UNITS units.
void fullName(const ZE_REGINFO& reg, WCHAR* out);
// The adds and deletes tables of the registration.
void addsName(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, WCHAR* out);
void deletesName(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, WCHAR* out);
// Drops the table; the connection's extended error stays as it was.
void dropKeepingError(_DB_ConnectionRecord* conn, const WCHAR* table);
// Runs the CREATE INDEX text of a new table's index; a failure is logged
// (who: the caller's log line, given the code and the index's name) and
// drops the table, keeping the error: 0 or the failure.
int indexOrDrop(_DB_ConnectionRecord* conn, const WCHAR* sql, const WCHAR* index, const char* who,
                const WCHAR* table);
// The registration's storage keyword read into config (zeroed first): 0
// without a keyword or when it is loaded; -87 when it is not; the read's
// failure.
int readConfig(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, DB_LayerStorageConfig* config);
// The layer of the registration's table (the cache's entry): 0, -20 when
// the table has none, or the look-up's failure.
int layerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, _ZE_LayerRecord** out);

} // namespace regmv
