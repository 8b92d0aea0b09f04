// The shape search table of the engine client (ZE_STABLE): read-only copies
// of shapes under positive user ids with a caller's pointer each, searched
// with the spatial filters of a query (ZE_FILTER, zeldata.h) and reported
// one by one to a callback. It lives in the client only and follows the
// connection concurrency policies, like the point snapping table.
#pragma once

#include "zelcoordref.h"
#include "zeldataapi.h"

// The narrow form of a spatial filter, ZE_FILTERA, is public (zel_stream.h).

// What the call trace shows of a table, read without its lock (a trace line
// may be a moment stale, never a wait): its extent in plane coordinates,
// its shape count and its concurrency policy.
void ZES_stable_trace_view(const _ZE_STableRecord* table, ZE_ENVELOPE* extent, LONG* count,
                           LONG* policy);
// The same of a point snapping table: its window in plane coordinates, its
// concurrency policy and its coordinate reference.
void ZES_ptable_trace_view(const _ZE_PTableRecord* table, ZE_ENVELOPE* window, LONG* policy,
                           const void** coordref);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelstable_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
