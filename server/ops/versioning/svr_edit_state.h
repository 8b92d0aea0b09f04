// The edit state of a stream's versioned edits: an insert or delete on a
// multiversion table whose stream is in a state writes into the table's
// adds and deletes tables for that state instead of the base rows, and the
// table is marked modified in the state.
//
// Results are 0 or a negative engine code.
#pragma once

#include "svr_info.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

struct ZE_REGINFO;

// The state checks of an edit of the multiversion table: the stream's
// filter states brought up to date, write access to its source state (the
// user's own, open; none needed for a table whose registration lets its
// base rows be written), and, in a state, the INSERT right that a versioned
// delete needs as well (need_insert; -25 without it). On success *state is
// the stream's edit state (valid until the stream's states change), or null
// when the stream edits the base rows.
int S_edit_state_begin(_SV_StreamRecord* stream, const ZE_REGINFO* reg, bool need_insert,
                       const ZE_STATEINFO** state);
// The table marked modified in the edit state (MVTABLES_MODIFIED), once per
// state and table on the connection; nothing for a state id of 0.
int S_mark_mvtable_modified(_SV_StreamRecord* stream, const ZE_REGINFO* reg,
                            const ZE_STATEINFO* state);
// One row deleted in the edit state: a version written in an ancestor (or
// the base row) gets a delete mark, a version written in the edit state is
// removed from the adds table. -22 when the state sees no such row. The
// caller commits or rolls back. table: as the client named it.
int S_versioned_delete_row(_SV_StreamRecord* stream, const WCHAR* table, const ZE_REGINFO* reg,
                           const ZE_STATEINFO* state, LONG row_id);
