// The state filters of a stream and the state selection of its query.
//
// A stream reads and writes its multiversion tables in a state: its source
// state, and optionally a differences state with a difference type
// (StreamSetState). Without a state named by the client the source follows
// the DEFAULT version (state id -2 on the wire). The filters are kept
// current (a state whose lineage changed is read again), are guarded by
// automatic shared state locks for the length of one operation when
// STATEAUTOLOCKING is set, and are checked for the user's read or write
// access; the state selection hands them, with the query's multiversion
// tables (alias "V__<registration id>" and their columns) and the lineage
// texts, to the database layer.
//
// Results are 0 or a negative engine code.
#pragma once

#include <cstdint>

#include "svr_info.h"
#include "zeltypes.h"

enum : LONG {
    SV_STATE_DEFAULT_ID = -2,        // the DEFAULT version's current state
    SV_STATE_REQUIRED = -187,        // "Function requires a state to be set for stream"
    SV_STATE_CLOSED_NO_WRITE = -395, // "The requested operation is invalid on a closed state"
    SV_ATTRIBUTE_NOT_FOUND = -38,    // "Attribute column not found"
    SV_DIFFERENCE_TYPE_MAX = 11,
};

// Selection kinds (the database layer's select types).
enum : LONG {
    SV_SELECT_NONE = 0,
    SV_SELECT_NO_STATE = 1,
    SV_SELECT_SOURCE = 2,
    SV_SELECT_NO_ROWS = 17,
};

// StreamSetState: the source state (-2 the DEFAULT version's) and, with a
// difference type 1 to 11, the differences state (-66 for another type).
int set_state(_SV_StreamRecord* stream, ZE_INT64 source_id, ZE_INT64 differences_id,
              LONG difference_type);
int user_state_read_access(_SV_StreamRecord* stream);
// allow_without_state: a table registered to be written without a state
// (flag 0x8000 of its registration) needs none. The registration flags are
// those of the table written.
int user_state_write_access(_SV_StreamRecord* stream, LONG allow_without_state,
                            LONG registration_flags);
// Around one operation: the filter states brought up to date and (with
// STATEAUTOLOCKING) locked, then given back.
int stream_lock_filter_state(_SV_StreamRecord* stream);
void stream_unlock_filter_state(_SV_StreamRecord* stream);
// The same at the end of a query's set-up or execution, whose locks are all
// it changed: when a lock was held, the lock table's rows are committed at
// once (inside a client transaction they go with its commit), so that other
// connections need not wait for this one's next commit to lock those
// states. The query's rows stay with its statement.
void stream_release_filter_locks(_SV_StreamRecord* stream);

// The selection of a query over the `table_count` tables reading
// `columns`; kept in the
// stream's state memory (S_stream_states(stream)->selection, null for kind
// 0) until state_select_free or the next set-up. ignore_difference 1 reads
// the source state alone. With `single` (a query of one table), a selection
// made gives the registration its look-up found there (zeroed when the
// table is not registered), so that the set-up need not look it up again;
// *single_found says whether it was looked up, *single_by_registry whether
// the answer is the connection's registry's (query_registration).
int state_select_initialize(_SV_StreamRecord* stream, LONG table_count, WCHAR** tables,
                            WCHAR** columns, SHORT column_count, LONG ignore_difference,
                            ZE_REGINFO* single = nullptr, bool* single_found = nullptr,
                            bool* single_by_registry = nullptr);
void state_select_free(_SV_StreamRecord* stream);
// The selection of a summary or predefined query without a query stream
// (the filter states left locked for the caller), with a copy of its log
// file's record when it has one.
int S_init_state_select(_SV_StreamRecord* stream, LONG table_count, WCHAR** tables, WCHAR** columns,
                        SHORT column_count, const struct _ZE_LogFile* log_record);
// Before an execution: the filter states brought up to date and locked;
// when the source state moved since the selection was built (the DEFAULT
// version was moved on) its read access is checked and the lineage texts are
// made again. After a failure nothing is locked and the next execution tries
// again. The caller unlocks after the execution (stream_unlock_filter_state).
int S_state_select_for_execution(_SV_StreamRecord* stream);
// The kind of the stream's selection (0 without one).
LONG state_select_kind(const _SV_StreamRecord* stream);
// The selection for the database layer, or null.
struct _DB_StateSelect* state_select_of(_SV_StreamRecord* stream);

// The DEFAULT version's current state: the shared state's, or, while that
// does not know it, the version's row.
ZE_INT64 S_default_state(srvr_info* handle);
// 1 when this process holds a state lock of its own on the state, else 0.
int do_we_have_this_state_locked(srvr_info* handle, ZE_INT64 state_id);

// 119 StreamSetState.
int SV_stream_set_state(srvr_info* handle);
