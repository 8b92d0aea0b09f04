#pragma once

#include "zeldb_codes.h"

// Plain tables of the DB2 layer: creation from engine column definitions
// (with the storage text of a configuration keyword), drop, the description
// of a table's columns (the server's column registry, else DB2), column
// defaults, the listing of the tables a user may use, privileges (read,
// granted, revoked, copied to another table), attribute indexes (made,
// described, dropped, copied, rebuilt), added columns, renames and
// truncation.
//
// Every table, column, index and user name that reaches a statement text is
// checked first: one to three parts joined by periods, each a regular
// identifier or a double-quoted one without a double quote inside; anything
// else is refused with -322 before any SQL runs. Texts placed between single
// quotes have their quotes doubled.
//
// Results: 0 or a negative engine code; the DB2 side of a failure is in the
// connection's extended error.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_COLUMN_DEFW;
struct ZE_INDEX_DEFW;
struct ZE_REGINFO;

// Privilege bits of the engine's access mask.
enum {
    DB_TABLE_PRIV_SELECT = 2,
    DB_TABLE_PRIV_UPDATE = 4,
    DB_TABLE_PRIV_INSERT = 8,
    DB_TABLE_PRIV_DELETE = 16,
    DB_TABLE_PRIV_WRITE = 0x1c,
    DB_TABLE_PRIV_OWNER = 30
};

// Table kinds: the storage parameter of the keyword.
enum { DB_TABLE_KIND_BUSINESS = 0, DB_TABLE_KIND_ADDS = 1, DB_TABLE_KIND_DELETES = 2 };

// Index-rebuild mask.
enum { DB_REBUILD_SPATIAL = 0x2, DB_REBUILD_BUSINESS = 0x10 };

// Engine codes of these operations.
enum {
    DB_TABLE_ERR_NO_DATA = -22,
    DB_TABLE_ERR_NO_PRIVILEGE = -25,
    DB_TABLE_ERR_SPATIAL_NOT_NULL = -26,
    DB_TABLE_ERR_EXISTS = -62,
    DB_TABLE_ERR_INDEX_EXISTS = -63,
    DB_TABLE_ERR_INDEX_NOEXIST = -64,
    DB_TABLE_ERR_KEYWORD = -87,
    DB_TABLE_ERR_GRANT = -105,
    DB_TABLE_ERR_TWO_SPATIAL = -133,
    DB_TABLE_ERR_UNIQUE_MV = -195,
    DB_TABLE_ERR_COLUMN_EXISTS = -291,
    DB_TABLE_ERR_NOT_IDENTIFIER = -322,
    DB_TABLE_ERR_USER_OR_GROUP = -359,
    DB_TABLE_ERR_REVOKE_WRITE_FIRST = -441,
    DB_TABLE_ERR_NOT_SUPPORTED = -1008
};

// ---- Names -----------------------------------------------------------------------

// 0 when the name may be placed in a statement (one to three parts); -322
// otherwise, also for null and empty names.
int db_table_check_name(_DB_ConnectionRecord* conn, const WCHAR* name);
// A user or group grantee: a one-part name, optionally behind "group:"
// (any case); -322 otherwise.
int db_table_check_grantee(const WCHAR* grantee);

// ---- Creation and drop (dbtable_io.cpp) ----------------------------------------

// The connection's generic string-type flag (the properties
// "ZE_UNICODE_STRING_TYPE_ONLY" and "ZE_GENERIC_DDL_STRING_TYPE"): 0, -65
// without connection or name, -434 for another property name.
int DB_instance_set_property(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* value);

// CREATE TABLE from the definitions, with the keyword's storage text of the
// kind: 0; -53, -56, -133, -26 (nothing executed); -87; -62 (the table
// exists, no extended error); -322; -51; -12.
int DB_table_create(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                    const ZE_COLUMN_DEFW* column_defs, const WCHAR* keyword, int32_t kind);
// The same with defaults (names and texts, one entry per column, may be
// null) and the CLI buffer types that describing a source table gave (may
// be null). spare is not read.
int db_table_create_with_defaults(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                                  const ZE_COLUMN_DEFW* column_defs, const WCHAR* keyword,
                                  int32_t kind, WCHAR (*default_names)[32],
                                  WCHAR (*default_texts)[257], const void* spare,
                                  const int16_t* source_kinds);
// DROP TABLE, and the row-id generator table of a registered table: 0, -37,
// -25, -322, -51.
int DB_table_drop(_DB_ConnectionRecord* conn, const WCHAR* table);

// ---- Description and listing (dbtable_io_describe.cpp) -------------------------

// The columns of a table (a new array, the caller frees it with free()):
// the server's registered columns, else DB2.
int DB_table_describe(_DB_ConnectionRecord* conn, const WCHAR* table,
                      const ZE_REGINFO* registration, int16_t* count, ZE_COLUMN_DEFW** column_defs);
// The same inside the caller's work: nothing is committed (the public form
// ends its read transaction outside a user transaction).
int db_table_describe_in_work(_DB_ConnectionRecord* conn, const WCHAR* table,
                              const ZE_REGINFO* registration, int16_t* count,
                              ZE_COLUMN_DEFW** column_defs);
// "SELECT * FROM table" described, row-id types and the spatial, raster and
// XML columns marked; source kinds and buffer lengths handed out when asked
// (new arrays, free()). 0, -37, -25, -51, -12, -322.
int db_table_describe_from_dbms(_DB_ConnectionRecord* conn, const WCHAR* table,
                                const ZE_REGINFO* registration, int16_t* count,
                                ZE_COLUMN_DEFW** column_defs, int16_t** source_kinds,
                                int32_t** buffer_lengths);
// The defaults of the first n columns of owner.table in catalogue order:
// names (32 units) and texts (257 units; empty without a default). 0, -51.
int db_table_describe_default_values(_DB_ConnectionRecord* conn, const void* spare,
                                     const WCHAR* owner, const WCHAR* table, int n,
                                     WCHAR (*names)[32], WCHAR (*texts)[257]);
// The tables the user may use with the privileges of the mask: a new array
// of "database.schema.table" texts (each malloc'ed; DB_table_list_free).
int DB_table_list(_DB_ConnectionRecord* conn, int32_t privileges, const WCHAR* user, int32_t* count,
                  WCHAR*** tables);
void DB_table_list_free(int32_t count, WCHAR** tables);
// 1 for the engine's per-object tables that listings leave out.
int S_is_support_table(const WCHAR* table);
int DB_is_first_layer(_DB_ConnectionRecord* conn);

// ---- Privileges (dbtable_io_grant.cpp) -----------------------------------------

// The mask a grantee (a user, "group:<name>" or PUBLIC) holds on a table:
// 0; -37 for the owner's missing table (mask 30); -12; -51.
int S_get_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee, const WCHAR* table,
                      int32_t* mask, int mode);
int DB_table_get_permissions(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                             int32_t* mask);
int DB_table_get_grantee_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee,
                                     const WCHAR* table, int32_t* mask);
int db_table_get_granted_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee,
                                     const WCHAR* table, int32_t* mask);
// The user's mask on a table, bounded by the user's rights on the block
// table of its raster column when the user holds any there: 0 (mask 0 for
// no rights), -37 for the user's own missing table, -322, -51.
int DB_table_get_user_permissions(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                                  int32_t* mask);
// GRANT (SELECT added to any write privilege): 0, -105, -322, a DBMS code.
int DB_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                          int grant_option, const WCHAR* grantee);
int db_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                          int grant_option, const WCHAR* grantee);
// REVOKE: 0; -441 when SELECT alone would go while write privileges stay;
// -105; -322; a DBMS code.
int DB_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                           const WCHAR* grantee);
int db_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t mask,
                           const WCHAR* grantee);
// Grants on target what others hold on source: 0, -51, a failing GRANT.
int db_table_duplicate_grants(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                              int flag);
// One GRANT or REVOKE, committed: 0 (also for a failure when ignore is set)
// or the failure's engine code.
int db_execute_permission_stmt(_DB_ConnectionRecord* conn, const WCHAR* text, int ignore);

// ---- Indexes (dbtable_io_index.cpp) --------------------------------------------

// CREATE [UNIQUE] INDEX index on table (columns ASC|DESC) with the keyword's
// index storage text of the kind: 0, -37, -38, -63, -87, -322, -51.
int DB_table_create_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* columns,
                          int unique, int ascending, const WCHAR* index_name, const WCHAR* keyword,
                          int32_t kind);
// Several indexes in order; at the first failure the indexes this call made
// are dropped again and the failure is returned.
int DB_table_create_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, SHORT count,
                            const ZE_INDEX_DEFW* index_defs, const WCHAR* keyword, int32_t kind);
// The indexes of a table from SYSCAT.INDEXES, by name, each column reported
// ascending: a new array (ZE_table_free_index_descriptionsW_API) and its
// count. 0, -12, -322, -51.
int DB_table_describe_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                              ZE_INDEX_DEFW** index_defs);
// DROP INDEX, the name upper-cased (the table is not read): 0, -22, -37,
// -25, -322, -51.
int DB_table_drop_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* index_name);
// The table of an index (table_out: 160 units): 0, -64, -322, -51.
int DB_table_get_name_from_index_name(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                                      WCHAR* table_out);
// Copies the indexes of the current user's source table to target (kind 1
// adds, 3 history) under the adds or history index names, never unique and
// ascending; names of the skip list (case ignored) stay behind; a unique
// index needs allow_unique or its name in the unique list, else -195. An
// index name the target has already is logged and passed over. 0, -195,
// -12, -322, -51, or a failing creation.
int db_table_duplicate_indexes(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                               WCHAR (*skip)[160], int skip_count, int allow_unique,
                               WCHAR (*unique_names)[160], int unique_count, const WCHAR* keyword,
                               int32_t kind);
// The adds ("_a") and history ("_h") index name of an index: its first 28
// characters and the suffix; empty for an empty name. out: 31 units.
void db_make_adds_index_name(const WCHAR* index_name, WCHAR* out);
void db_make_history_index_name(const WCHAR* index_name, WCHAR* out);
// Always -1: no row-id index is looked up on DB2.
int db_find_rowid_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, WCHAR* out);
// Rebuilds the indexes of the families of the mask of the registration's
// table, each table followed by fresh statistics. table is not read.
int DB_table_rebuild_index(_DB_ConnectionRecord* conn, const WCHAR* table, LONG mask,
                           ZE_REGINFO registration);
// The indexes of owner.table rebuilt and its statistics gathered: 0, -51.
int S_rebuild_index_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table);

// ---- Columns, renames, truncation (dbtable_io_column.cpp) -----------------------

// ALTER TABLE ... ADD COLUMN (NOT NULL WITH DEFAULT for a column without
// NULLs): 0; -53; -56; -291 (the column exists); -322; a DBMS code. The
// registration is not read.
int DB_table_add_column(_DB_ConnectionRecord* conn, const WCHAR* table,
                        const ZE_COLUMN_DEFW* column_def, const ZE_REGINFO* registration);
// Not supported on DB2: -1008.
int DB_table_drop_column(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column);
// RENAME TABLE: 0, -62, -37, -25, -322, -51.
int DB_table_rename(_DB_ConnectionRecord* conn, const WCHAR* old_name, const WCHAR* new_name);
// Every row deleted inside the current transaction: 0, -322, a DBMS code.
int DB_table_truncate(_DB_ConnectionRecord* conn, const WCHAR* table);
// The current user's source table's check constraints added to target:
// 0, -322, -51.
int db_table_duplicate_check_constraints(_DB_ConnectionRecord* conn, const WCHAR* source,
                                         const WCHAR* target);
// Nothing to do on DB2 (defaults travel with the create): 0.
int db_table_duplicate_default_values(_DB_ConnectionRecord* conn, const WCHAR* source,
                                      const WCHAR* target);
