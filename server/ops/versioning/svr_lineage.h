// Lineage strings and subqueries: the sets of states that versioned reads
// and the maintenance of the state tree select rows of the adds and deletes
// tables by, as SQL text built by the database layer from a state record or
// an explicit id list. Every string is the caller's: a list string is given
// back with state_list_string_free (which also drops the temporary id table
// of a long list), the lineage strings with std::free.
//
// Results are 0 or a negative engine code, the layer's passed unchanged.
#pragma once

#include <cstdint>

#include "svr_info.h"
#include "zelrecdefs.h"

struct _DB_ListSubquery;

enum : LONG {
    SV_INVALID_STATE_ID = -181,   // "Invalid state ID"
    SV_STATES_OTHER_BRANCH = -190 // "The two states involved belong to different branches"
};

// The ids as "5,12,40" in a buffer of exactly the digits and separators
// plus the terminator: -181 for a negative id, -12 without memory.
int S_list_to_string(const int64_t* ids, int32_t count, WCHAR** text);
// The callbacks the server offers to the database layer: the comma list of
// the state's lineage from the start id on (with the state itself when
// include_self), and of the first state's lineage from where it leaves the
// other's path (none, and 0, when it lies on that path).
int S_state_lineage_string(const ZE_STATEINFO* state, ZE_INT64 start_id, LONG include_self,
                           WCHAR** text);
int S_state_sublineage_string(const ZE_STATEINFO* state, const ZE_STATEINFO* other, WCHAR** text);

int state_list_string(srvr_info* handle, const int64_t* ids, int32_t count, WCHAR** text);
int state_list_string_free(srvr_info* handle, WCHAR* text);
// kind: 4 a stream's source, 5 a differences state, 6 a plain text.
int state_lineage_string(srvr_info* handle, const ZE_STATEINFO* state, LONG registration_id,
                         WCHAR** text, LONG difference, LONG kind);
int state_sublineage_string(srvr_info* handle, const ZE_STATEINFO* state, const ZE_STATEINFO* other,
                            LONG registration_id, ZE_INT64* common_ancestor, WCHAR** text,
                            LONG kind, LONG mode);
int state_past_sublineage_string(srvr_info* handle, const ZE_STATEINFO* state,
                                 const ZE_STATEINFO* other, LONG registration_id, LONG reserved,
                                 WCHAR** text);
int state_partial_lineage_string(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64 start_id,
                                 WCHAR** text);
int state_lineage_subquery(srvr_info* handle, const ZE_STATEINFO* state,
                           _DB_ListSubquery* subquery);
int state_partial_lineage_subquery(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64 start_id,
                                   _DB_ListSubquery* subquery);
int state_list_subquery(srvr_info* handle, const int64_t* ids, int32_t count, ZE_INT64 lineage_name,
                        _DB_ListSubquery* subquery);
