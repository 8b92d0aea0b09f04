// Listings of the schema and administration records (zelschema.h) and of
// raster bands and attributes.
#pragma once

#include <cstdio>

#include "zellist.h"
#include "zelrecdefs.h"
#include "zelschema.h"

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellistschema_entries.h"
#undef ZEL_ENTRY
