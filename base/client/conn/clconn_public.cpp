// Public entries of the connection calls, made from their entry lists in the one form of
// zelentry.h.
#include "cltrace.h"
#include "zelconninfo.h"
#include "zelcreate.h"

// A connection made while the trace is off starts the trace from the
// environment (ZELTRACELOC, ZELTRACEMODE) and answers that start's result.
template <> struct ZesUntraced<&ZE_connection_createW_API> {
    static int finish(int result) { return result == 0 ? ZES_trace_on_by_variable() : result; }
};

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#include "zelconn_entries.h"
#include "zelconninfo_entries.h"
#include "zelcreate_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
