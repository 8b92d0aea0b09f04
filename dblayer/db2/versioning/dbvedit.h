// Versioned edits of a multiversion table in an edit state: update streams
// (by where clause, one row named at set-up, row by row with the row id as
// the last value, an ordered list of row ids) and deletes (by where clause,
// by ids, and the execution of a delete stream).
//
// A state reads the table through its lineage (dbstate_select_std.h): the
// rows are read with the state of the version that the state sees. A
// version written in the edit state itself is changed in place in the adds
// table A<n> (row id and ZEL_STATE_ID name it), or removed from it. A
// version of an ancestor state (the base table, state 0, or an older state)
// stays: an update copies it into A<n> for the edit state, marks the older
// version deleted in D<n> (row id, version's state, edit state) and sets the
// new values on the copy; a delete writes the mark alone.
//
// The client's where clause is one SQL fragment (dbquery.h); its table
// qualifiers (database.owner.table, owner.table, table) are rewritten to the
// names of the statement that reads it. Ids go 150 to a statement.
//
// Documents and rasters: an XML value of a row's version changes the
// version's own document in place (one no other row or version holds) or
// is stored as a new document; a raster value is the id of the raster the
// server stored for the version (db_vedit_query_raster_id tells which).
// The documents and rasters that a version gives up (its NULL, a new id, a
// version removed from the adds table) go when no row of the business or
// adds table holds them any more.
//
// A log file named by its descriptor (log_fd above 0) receives the ids of
// the rows an execution updates; a where-clause or single-row stream's
// later execution empties it first (-44 for a descriptor that names no
// open log file, nothing written). A layer's shape goes into the adds
// table's spatial column as the layer's. The client's dynamic parameters
// of a where clause are bound behind the version filter's markers at each
// execution.
//
// Nothing is committed here but what db_commit_versioned_update decides for
// each new version; rows written before a failure stay in the open work.
//
// Results: 0; -1005 "No rows were updated", -1002 "No rows were deleted";
// -343 (an XML value for a column that is no XML column of the table);
// -301 (ordered: not the row expected); -42 (a clause that is not one
// fragment, a name that is no identifier); -65; -66 (a bad count); -186
// (no row-id column); -83 (a shape for a table without a layer, a raster
// for a table without a raster column or for a column that is not its
// raster column, two rasters); -12; -51 with the DB2 diagnostic on the
// stream, or the code of a failed step.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_StateSelect;
struct ZE_REGINFO;
struct ZE_COLUMN_DEFW;

enum {
    DB_VEDIT_ROW_NOT_EXPECTED = -301,
    DB_VEDIT_NOT_SERVED = -83,       // a shape or raster value the table has no column for
    DB_VEDIT_IDS_PER_TEXT = 150,     // ids written into one statement
    DB_VEDIT_MARKS_PER_INSERT = 100, // delete marks of one INSERT
};

// ---- Update streams ----------------------------------------------------------------

// The set-ups keep copies of what they get; a new set-up replaces the
// stream's earlier one. columns: the count columns of the rows the stream
// executes with; in the row-by-row and ordered forms the last one is the
// registration's row-id column, whose value names the row.

// where: the client's clause (null or blank: every row the state sees),
// tried against the adds table at once.
int DB_stream_update_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                int16_t column_count, const ZE_COLUMN_DEFW* columns,
                                const WCHAR* where);
// The row of row_id.
int DB_stream_set_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                 int16_t column_count, const ZE_COLUMN_DEFW* columns,
                                 int32_t row_id);
// Each execution the row its last value names (0 when the state sees none).
int DB_stream_update_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                    int16_t column_count, const ZE_COLUMN_DEFW* columns);
// The rows of ids that the state sees, in ascending row-id order, one per
// execution; each execution's last value must name the next one (-301). 0
// once the rows are used up. id_count: 1 to 1000000. state_select is not
// kept (each execution names its own).
int DB_stream_update_ordered_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                        const int32_t* ids, int32_t id_count, int16_t column_count,
                                        const ZE_COLUMN_DEFW* columns,
                                        const _DB_StateSelect* state_select);
// One execution in the edit state of state_select (source_state_id above
// 0). indicators and values: one per column (1 NULL, 2 a value). log_fd:
// the log file of the updated rows' ids (0 or less: none).
int DB_stream_execute_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                   const _DB_StateSelect* state_select, const int16_t* indicators,
                                   void** values, int32_t log_fd);

// The shape column of the stream's versioned update among the columns its
// executions bring (the last of the shape type; -1 without one), and its
// registration; -1 and null without a versioned update.
int db_vedit_update_shape_column(_DB_StreamRecord* stream, const ZE_REGINFO** registration);

// ---- Deletes ------------------------------------------------------------------------

int DB_stream_delete_state_where(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                 const WCHAR* where, const _DB_StateSelect* state_select);
// count: 1 to 1000000.
int DB_stream_delete_state_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                  const int32_t* ids, int32_t count,
                                  const _DB_StateSelect* state_select);

// ---- Rasters ------------------------------------------------------------------------

// 1 when the stream holds a versioned update set-up.
int db_vedit_update_of(_DB_StreamRecord* stream);

// The raster id of the row that a versioned update stream (where-clause,
// single-row or row mode) edits, as the edit state of state_select sees
// the row: the id when the edit state's own version holds the raster
// alone, 0 when the row has none or its raster is held by an older version
// or another row (the server then stores a new raster for the version). row:
// the stream's current row (row mode: its last value names the row). 0
// also when no row is selected; -83 when the update selects more than one
// row; -1013 without a versioned update set-up; -65; -12; -51.
struct STREAM_ROW;
int db_vedit_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                             const _DB_StateSelect* state_select, const STREAM_ROW* row,
                             LONG* raster_id);

// A delete stream set up by DB_stream_init_delete_table (dbdelete_table.h)
// executed in the edit state.
int DB_stream_execute_delete_state(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                   const _DB_StateSelect* state_select);
