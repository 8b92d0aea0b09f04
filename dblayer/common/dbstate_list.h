// The state lists of both layers' versioned queries (DB_state_list_string):
// a short list goes to the caller's list writer; a long list of small ids is
// written to a temporary log file of the connection, which the query joins.
// Also one state's modified tables (DB_state_get_modified_mvtables and its
// unflagging), the list forms with that state alone.
#pragma once

#include <cstdint>

#include "zeldb_catalog.h"
#include "zeltypes.h"

// ZELTHRESHOLD's value: 0 when unset, not a decimal integer or negative, at
// most 999.
int32_t db_state_list_threshold_of(const char* value);
// The same read once per process from the environment.
int32_t db_state_list_threshold();
// Whether a state list goes to the caller's list writer rather than to a
// temporary log file: an id of 2^31 or more, fewer ids than the threshold,
// or at most 149 of them.
bool db_state_list_to_writer(const int64_t* ids, int32_t count, int32_t threshold);
// Makes log (zeroed, named anew) a log file on no registered table whose ids
// are state ids, with the given registration flags, and writes the ids into
// it: 0, or the failure's code with the log file removed again.
int db_state_list_log_write(_DB_ConnectionRecord* conn, _ZE_LogFile* log, const int64_t* ids,
                            int32_t count, LONG registration_flags);
