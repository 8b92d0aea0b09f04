// Listings of the schema, administration, version and raster records that
// the channel carries. Each list function prints count records and returns
// count; a null list prints nothing.
#pragma once

#include <cstdio>

#include "zellist.h"
#include "zelrecdefs.h"

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellistrec_entries.h"
#undef ZEL_ENTRY

// Record checks.
int ZES_verify_registration(const ZE_REGINFO* registration);
int ZES_verify_version(const ZE_VERSIONINFO* version);
int ZES_verify_raster(const ZE_RASTERINFO* raster);
// -37 no table name, -38 no column name, -141 a reference that cannot be read.
int ZES_verify_rastercolumn(const ZE_RASCOLINFO* column);
