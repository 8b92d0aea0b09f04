// Layer statistics: counts per entity type, the feature id and point
// ranges, the extent, areas and lengths of the shapes of an engine-storage
// layer, read from the columns its feature table keeps for every shape.
#pragma once

#include "zeldb_catalog.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_LAYER_STATS;
struct ZE_SQL_CONSTRUCTW;
struct _DB_StateSelect;
struct _ZE_LogFile;

enum { DB_LAYER_UNSUPPORTED = -210 };
