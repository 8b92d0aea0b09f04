// Listings of the data-access records (zeldata.h): spatial filter arrays,
// query descriptions, log-file descriptions and locator descriptions.
#pragma once

#include <cstdio>

#include "zeldata.h"
#include "zellist.h"

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellistdata_entries.h"
#undef ZEL_ENTRY
