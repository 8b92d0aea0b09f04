// Listings of the schema and administration records (zelschema.h) and of
// raster bands and attributes.
#pragma once

#include <cstdio>

#include "zellist.h"
#include "zelrecdefs.h"
#include "zelschema.h"

#define ZEL_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#include "zellistschema_entries.h"
#undef ZEL_ENTRY
