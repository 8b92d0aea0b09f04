#pragma once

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
// shape, a removed adds row's) is deleted with its grid rows.
//
// Not served on this road (-83, nothing written): an update of a raster or
// XML column or of a shape kept in the business table, any edit of a table
// with XML columns, and deletes on a table with a raster column.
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

// where: the client's clause (null or blank: every row the state sees); its
// " ?" markers name the stream's bind parameters (dbparams.h).
int DB_stream_update_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                const ZE_COLUMN_DEFW* defs, const WCHAR* where);
// The row of row id row_id (above 0).
int DB_stream_set_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                 const ZE_COLUMN_DEFW* defs, int32_t row_id);
// Each execute the row its last value names.
int DB_stream_update_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                    const ZE_COLUMN_DEFW* defs);
// The rows of ids that the state sees, in ascending row-id order, one per
// execute; each execute's last value must name the next of them (-301
// otherwise). id_count: 1 to 1000000.
int DB_stream_update_ordered_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                        const int32_t* ids, int32_t id_count, int16_t count,
                                        const ZE_COLUMN_DEFW* defs);

// One execute in the edit state (its id, above 0, and lineage name): the
// where-clause and set-row forms change every row they select (-1005 when
// the state sees none); the row-by-row and ordered forms one row (0 when
// the state does not see it, or, ordered, when the list is used up).
// indicators and values: count of each (1 NULL, 2 a value). log_file: not
// read by this road.
int DB_stream_execute_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state, const int16_t* indicators,
                                   void** values, int32_t log_file);

// ---- Deletes ------------------------------------------------------------------------

// The rows the state sees that the clause selects (null or blank: all of
// them), with the stream's bind parameters for its " ?" markers. -1002 when
// there are none.
int DB_stream_delete_state_where(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                 const WCHAR* where, const ZE_STATEINFO* state);
// The rows of the listed row ids that the state sees (count 1 to 1000000);
// -1002 when it sees none of them.
int DB_stream_delete_state_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                  const int32_t* ids, int32_t count, const ZE_STATEINFO* state);
// One execute of a delete stream (DB_stream_init_delete_table, dbdelete.h)
// in the edit state: the rows of the state's view that its clause selects
// with the bind parameters' current values. -1002 when there are none.
int DB_stream_execute_delete_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state);
