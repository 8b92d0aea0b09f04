#pragma once

// Rows of a multiversioned registered table seen from the state tree: the
// column that identifies a row in queries and edits, the state whose
// version of a row a given state sees, copying the changes of a branch into
// a new state, copying rows as one state sees them into another, and
// undoing the edits of rows in a state or at the end of a lineage.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code; the Oracle side of a failure is in the connection's
// extended error.

#include <cstdint>

#include "zel_schema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_ListSubquery;
struct _ZE_Registration;

// Engine codes of this file.
enum {
    DB_ROWSTATE_NO_QUERY_COLUMN = -186, // no integer row id, spatial or raster column
    DB_ROWSTATE_NOT_CACHED = -1014,     // the kept statement belongs to another registration
    DB_ROWSTATE_NO_VERSION = -22,       // no version of the row is visible in the state
};

// The column that identifies a row of the registered table (column: up to
// 32 UTF-16 characters and a terminator).
int DB_registered_table_get_row_query_column(_DB_ConnectionRecord* conn,
                                             const _ZE_Registration* reg, WCHAR* column);

// The state that wrote the version of the row that the state of the two
// lineage subqueries (tags '1' and '2') sees: 0 for a base row. *shape_id
// is the version's shape id for a table with a layer (-1 when null or
// without a layer); *xml_ids stays null and *raster_id 0, since this layer
// keeps no XML or raster columns. -22 when the state sees no version.
int DB_registered_table_get_row_state(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                      const _ZE_Registration* reg, int64_t state_id,
                                      const WCHAR* lineage, const _DB_ListSubquery* lineage1,
                                      const _DB_ListSubquery* lineage2, LONG row_id,
                                      int64_t* version_state, LONG* shape_id, LONG** xml_ids,
                                      LONG* raster_id);

// The base-table part of the lookup through a statement kept on the
// connection for one registration: 0 (the base row is visible), -22 (not in
// the base or hidden), -1014 (kept for another registration), -12, -51.
int db_cached_get_row_state_from_base(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                      const WCHAR* table, const WCHAR* deletes, int64_t state_id,
                                      LONG row_id, const _DB_ListSubquery* lineage1,
                                      int64_t* version_state, LONG* shape_id);

// Copies the changes of a branch into the new state: its adds versions not
// deleted within the branch, then delete marks made in the new state for
// the rows the branch deleted that the parent sees. The lists are texts
// that may follow "IN (": source (the branch's states), target (the new
// state's lineage) and parent (the parent's lineage). branch_states is not
// read. Commits when both statements succeed.
int DB_registered_table_copy_changes(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                     int64_t new_state_id, const WCHAR* branch_states,
                                     const WCHAR* target_lineage, const WCHAR* source_list,
                                     const WCHAR* parent_lineage);

// Copies the rows as the source state sees them into the target state
// (the lineages are subquery texts of the state ids, their names the
// lineage names): a requested row that exists in the source state then
// looks in the target state as it does in the source; one that does not
// is left alone.
int DB_registered_table_copy_state_rows(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                        int64_t source_state_id, const WCHAR* source_lineage,
                                        int64_t source_lineage_name, int64_t target_state_id,
                                        const WCHAR* target_lineage, int64_t target_lineage_name,
                                        const LONG* row_ids, LONG count);

// Undoes the state's own edits of the rows: its adds versions and delete
// marks of them are removed, so that the rows look as in the parent.
int DB_registered_table_restore_rows(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                     int64_t state_id, const LONG* row_ids, LONG count);

// Removes the newest edit of each row within the state's lineage (its adds
// version and its delete mark of the highest state), so that the row shows
// its previous version. Ends the connection's open transaction.
int DB_registered_table_restore_rows_from_lineage_by_rowid(_DB_ConnectionRecord* conn,
                                                           const _ZE_Registration* reg,
                                                           int64_t state_id, int64_t lineage_name,
                                                           const LONG* row_ids, LONG count);

// True when the table stores the column as LONG RAW.
bool S_is_column_longraw(_DB_ConnectionRecord* conn, const WCHAR* table,
                         const ZE_COLUMN_DEFW* column);
