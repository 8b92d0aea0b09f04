// Spatial references: the record of one entry of the instance's catalogue
// of coordinate references (its srid, description, authority and the
// coordinate reference it owns), and the calls that create, alter, delete,
// read and list entries on the server. The public entries are made from
// zelsref_entries.h.
#pragma once

#include "zelconn.h"
#include "zelcoordref.h"
#include "zelrecdefs.h"

// 1 for a live record.
int ZES_spatialrefinfo_is_ok(const ZE_SPATIALREFINFO* info);

// The implementation of each entry and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelsref_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
