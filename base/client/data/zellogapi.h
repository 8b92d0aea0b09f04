// Log files as the engine client hands them to programs: every public
// ZE_log_ call (the implementation under the name with _API added and the
// public entry under the plain name), declared from one list,
// zellog_entries.h. zel_log.h is the public side (the descriptor, the
// description's handle, flags and sizes, the combine operations). The
// log-file description's accessors are in zeldataapi.h.
#pragma once

#include "zel_log.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zelentry.h"
#include "zeltypes.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellog_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
