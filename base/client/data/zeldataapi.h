// The data access calls of the client: select, from and where objects, shape
// sources, query descriptions, log-file and locator descriptions. Their
// records are in zeldata.h.
#pragma once

#include "zeldata.h"

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zeldataapi_entries.h"
#undef ZEL_ENTRY
