// The layer calls of the client: layer descriptions (records in client
// memory), and the calls that create, alter, remove, describe, list, lock,
// grant and read statistics of layers on the server. The record is
// _ZE_LayerRecord (zellayer.h).
#pragma once

#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"

typedef unsigned char UCHAR;

// The wide forms of the lock list and the spatial-index statistics are the
// wire records; the narrow forms hold char texts.
typedef ZE_LAYER_LOCKS ZE_LAYER_LOCKSW;
typedef ZE_SI_STATS ZE_SI_STATSW;
struct ZE_LAYER_LOCKSA {
    CHAR username[36];
    LONG lock_type; // 1 write, 2 read
    ZE_ENVELOPE bounds;
};
struct ZE_SI_STATSA {
    CHAR table[226];
    CHAR column[32];
    LONG nGrids;
    ZE_GRID_STATS grids[3];
};

// Lock modes of the layer locks.
enum { ZE_WRITE_LOCK = 1, ZE_READ_LOCK = 2 };
// A qualified table text of a layer (terminator included).
enum { ZE_LAYER_QUALIFIED_UNITS = 226, ZE_LAYER_ATTR_NAME_LEN = 160 };

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellayerapi_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
