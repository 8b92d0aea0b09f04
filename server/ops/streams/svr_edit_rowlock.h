// Row locks on the update and delete roads of a registered table whose rows
// may be locked one by one (registration flag 0x20): an edit that reaches a
// row another user has locked is refused with the lock conflict (-49) before
// anything changes, and the rows a delete takes away lose this user's locks
// in the same unit of work. The locks are the rows of the table's row-lock
// table (the database layer's row-lock calls).
//
// The rows of a multiversion table are those the edit's state sees (null:
// the base rows, state 0). A condition with bound values (with_parameters:
// the " ?" markers of an update-table or delete-table stream's clause) is
// read with the values the stream holds for the current execution, so that
// the locks checked are those of the rows the execution will touch. Each
// call returns 0 or a negative engine code,
// with the failure recorded as the stream's error; the caller rolls its
// unit back.
#pragma once

#include "svr_info.h"
#include "zeldb.h"

// Whether the registration's rows are locked one by one.
bool S_rowlock_applies(const ZE_REGINFO& registration);

// -49 when another user holds a lock on one of the rows: the listed ids, or
// the rows the client's condition selects (null or empty: every row).
int S_rowlock_refuse_ids(_SV_StreamRecord* stream, const ZE_REGINFO& registration, LONG count,
                         const LONG* ids);
int S_rowlock_refuse_where(_SV_StreamRecord* stream, const ZE_REGINFO& registration,
                           const WCHAR* where, const ZE_STATEINFO* state = nullptr,
                           bool with_parameters = false);

// The locks an update takes or gives back when the stream's row-lock
// actions say so (lock or unlock on update): of the one row updated (after
// the update), or of the rows the clause selects (before it).
int S_rowlock_update_row(_SV_StreamRecord* stream, const ZE_REGINFO& registration, LONG row_id,
                         const ZE_STATEINFO* state = nullptr);
int S_rowlock_update_where(_SV_StreamRecord* stream, const ZE_REGINFO& registration,
                           const WCHAR* where, const ZE_STATEINFO* state = nullptr,
                           bool with_parameters = false);

// Removes this user's locks of the listed rows, or of the rows the
// condition selects (null or empty: every row), before they are deleted.
int S_rowlock_release_ids(_SV_StreamRecord* stream, const ZE_REGINFO& registration, LONG count,
                          const LONG* ids, const ZE_STATEINFO* state = nullptr);
int S_rowlock_release_where(_SV_StreamRecord* stream, const ZE_REGINFO& registration,
                            const WCHAR* where, const ZE_STATEINFO* state = nullptr,
                            bool with_parameters = false);
