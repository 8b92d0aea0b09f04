// The data access calls of the client: select, from and where objects, shape
// sources, query descriptions, log-file and locator descriptions. Their
// records are in zeldata.h; zel_data.h is the public side (the handles,
// codes, query types, search methods and sizes a program sees).
#pragma once

#include "zel_data.h"
#include "zeldata.h"

#include "zelentry.h"
// The implementation of each traced and untraced entry, and every public
// entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zeldataapi_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_API_ENTRY
