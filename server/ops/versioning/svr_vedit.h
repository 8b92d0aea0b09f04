// Updates and deletes by a where clause of a multiversion table whose
// stream is in a state: the rows the stream's edit state sees change in the
// table's adds and deletes tables for that state (the database layer's
// versioned edits, dbvedit.h), and the table is marked modified in the
// state. The base rows and the other states stay as they were.
//
// Results are 0 or a negative engine code; a failure of the database layer
// is recorded on the stream.
#pragma once

#include "svr_info.h"
#include "zeltypes.h"

struct SvEditStream;
struct ZE_REGINFO;
struct ZE_STATEINFO;

// The state checks of an update set-up on the multiversion table of e's
// registration: the stream's states brought up to date and the write
// access to its edit state (-187 without one, unless the registration lets
// the base rows be written; -395 closed; -25 another user's), and in a state
// the INSERT right and, for the row forms (not by_condition), DELETE (-25).
// e->editState becomes the edit state (id 0: the base rows are edited).
int S_vedit_update_checks(_SV_StreamRecord* stream, SvEditStream* e, bool by_condition);

// Update kinds of the versioned set-up.
enum SvVeditForm { SV_VEDIT_BY_CLAUSE, SV_VEDIT_SET_ROW, SV_VEDIT_ROW_BY_ROW, SV_VEDIT_ORDERED };

// The set-up in e's edit state, after the checks: the row layout of the
// count columns (in the row forms the last is the row id column, already
// named), then the database layer's versioned form. where: the client's
// clause (SV_VEDIT_BY_CLAUSE); row_id: SV_VEDIT_SET_ROW; ids: SV_VEDIT_ORDERED.
int S_vedit_init_update(_SV_StreamRecord* stream, SvEditStream* e, const WCHAR* table,
                        SvVeditForm form, SHORT count, WCHAR** names, const WCHAR* where,
                        LONG row_id, const LONG* ids, LONG id_count);

// One execute with the stream's row (read already): the rows changed in the
// edit state and the table marked modified. -1005 when a clause or set-row
// selects nothing. The caller commits or rolls back.
int S_vedit_execute_update(_SV_StreamRecord* stream, SvEditStream* e);

// The rows of the state's view that the client's clause selects (null or
// empty: all of them) deleted in the edit state, the table marked
// modified. -1002 when there are none. The caller commits or rolls back.
int S_vedit_delete_where(_SV_StreamRecord* stream, const ZE_REGINFO* reg, const ZE_STATEINFO* state,
                         const WCHAR* where);

// One execute of a delete stream set up in the edit state (e->editState):
// the rows its clause selects with this execute's bind parameters deleted
// there, the table marked modified. -1002 when there are none.
int S_vedit_execute_delete(_SV_StreamRecord* stream, SvEditStream* e);
