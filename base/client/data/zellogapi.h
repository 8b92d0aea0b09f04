// Log files as the engine client hands them to programs: every public
// ZE_log_ call (the implementation under the name with _API added and the
// public entry under the plain name), declared from one list,
// zellog_entries.h. The log-file description ZE_LOGINFO and its accessors
// are in zeldataapi.h.
#pragma once

#include "zelconn.h"
#include "zeldata.h"
#include "zelentry.h"
#include "zeltypes.h"

// An open log file: the descriptor the server hands out.
typedef LONG ZE_LOG;

// Combine operations.
enum {
    ZE_LOG_INTERSECTION = 1,
    ZE_LOG_UNION = 2,
    ZE_LOG_DIFFERENCE = 3,
    ZE_LOG_SYMMETRIC_DIFFERENCE = 4,
};

#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellog_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY
