#pragma once

#include "zeldb_versioning.h"

// Versioned edits of a multiversioned registered table in a state: update
// streams (by a where clause, one row named at set-up, row by row with the
// row id as the last value, and an ordered list of row ids) and deletes by a
// where clause and by a list of row ids.
//
// A state reads the table through its version filter (dbstate_select.h):
// the base rows that no state of its lineage deleted, and the adds rows
// (A<n>) of the lineage that it did not delete again (D<n>). The rows an
// edit selects are taken from that view. A row whose version the edit state
// wrote itself is changed, or removed, in its own adds row. Any other
// version (a base row, or a row an ancestor state wrote) stays as it is: an
// update writes a new adds row for the edit state (the new values, the
// unchanged ones copied) and a delete mark that hides the older version for
// the state (its row id, the version's state, the edit state); a delete
// writes the mark alone.
//
// A shape that the updated columns leave alone is shared by the new
// version. A new shape (of a layer whose features live in its feature
// table) is written as a new feature, so that the version it replaces keeps
// its own; a feature that no version uses any more (the state's own old
// shape, a removed adds row's) is deleted with its grid rows. A layer that
// keeps its shapes in the rows (ST_GEOMETRY, SDO_GEOMETRY) has each
// version's shape in its adds row: copied with the version, written there
// as the layer's object, gone with the adds row.
//
// Not served on this road (-83, nothing written): two shape or two raster
// columns among the update columns, a raster column that is not the
// table's own, a shape column that is not its layer's.
//
// Nothing is committed here: the caller's transaction handling decides, and
// rolls back after a failure (rows written before it stay in the open work).
//
// Results: 0; -1005 "No rows were updated" and -1002 "No rows were deleted"
// (warnings); -12; -42 for a where clause that is not one condition; -65;
// -66 for a bad count or row id; -83; -301 "The row supplied is not the row
// expected" (ordered form); -322 for a name that is not an identifier; -51
// with the DBMS error kept on the stream, or the code of a failed step.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;
struct ZE_COLUMN_DEFW;
struct ZE_STATEINFO;

enum { DB_VEDIT_NOT_SERVED = -83, DB_VEDIT_ROW_NOT_EXPECTED = -301 };

// ---- Update streams --------------------------------------------------------------------

// The set-ups keep copies of what they get. defs: the count columns of the
// rows the stream will execute with, in the client's order; in the
// row-by-row and ordered forms the last is the registration's row-id column
// (its value names the row). reg: the registration (multiversion, with a
// row-id column). A new set-up replaces the stream's earlier one.

// ---- Deletes ------------------------------------------------------------------------

// The rows of the listed row ids that the state sees (count 1 to 1000000);
// -1002 when it sees none of them.
int DB_stream_delete_state_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                  const int32_t* ids, int32_t count, const ZE_STATEINFO* state);

// ---- Rasters ------------------------------------------------------------------------

// The raster id of the row that a versioned update stream (where-clause,
// set-row or row-by-row form) edits, as the edit state of state sees the
// row: the id when the edit state's own version holds the raster alone, 0
// when the row has none or its raster is an older version's or another
// row's too (the server then stores a new raster for the version), and 0
// when no row is selected. row: the stream's current row (row-by-row: its
// last value names the row). -83 when more than one row is selected; -65
// without a versioned update set-up with a raster column; -66; -12; -51.
struct _DB_StateSelect;
struct STREAM_ROW;
int db_vedit_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                             const _DB_StateSelect* state, const STREAM_ROW* row, LONG* raster_id);
// The version of that row the edit state sees: its row id and the state
// that wrote it (0: the base row); *row_id 0 when no row is selected. -83
// when more than one row is selected; -65, -66, -12, -51 as above.
int db_vedit_update_version(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                            const _DB_StateSelect* state, const STREAM_ROW* row, int32_t* row_id,
                            int64_t* version);
