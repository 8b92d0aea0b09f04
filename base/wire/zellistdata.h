// Listings of the data-access records (zeldata.h): spatial filter arrays,
// query descriptions, log-file descriptions and locator descriptions.
#pragma once

#include <cstdio>

#include "zeldata.h"
#include "zellist.h"

#define ZEL_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#include "zellistdata_entries.h"
#undef ZEL_ENTRY
