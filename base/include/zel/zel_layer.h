// Layers: the layer description (ZE_LAYERINFO, a record in client memory
// the caller creates, fills or reads and frees) and the calls that create,
// alter, delete, describe, list, lock and grant layers on the server and
// read their statistics; narrow forms through the connection's code page.
#ifndef ZEL_ZEL_LAYER_H
#define ZEL_ZEL_LAYER_H

#ifdef __cplusplus
#include <ctime>
#else
#include <time.h>
#endif

#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_errors.h"
#include "zeltypes.h"

typedef unsigned char UCHAR;

// A layer description (its fields belong to the library).
typedef struct _ZE_LayerRecord* ZE_LAYERINFO;

// Units of a layer's description, of a name (database, owner, column,
// keyword) and of a table; of a qualified table text and of an attribute
// name.
enum {
    ZE_LAYER_DESCRIPTION_LEN = 64,
    ZE_LAYER_NAME_LEN = 32,
    ZE_LAYER_TABLE_LEN = 160,
    ZE_LAYER_QUALIFIED_UNITS = 226,
    ZE_LAYER_ATTR_NAME_LEN = 160,
};

// Lock modes of the layer locks.
enum { ZE_WRITE_LOCK = 1, ZE_READ_LOCK = 2 };

// Result codes of the layer calls (texts in the engine's error table).
enum ZelLayerCode {
    ZE_LAYERINFO_NOT_INIT = -2,
    ZE_LAYER_NUMBER_EXCEEDED = -16,
    ZE_LAYER_ALREADY_EXISTS = -19,
    ZE_LAYER_NOT_FOUND = -20,
    ZE_LAYER_LOCKED = -21,
    ZE_LAYER_NO_PERMISSIONS = -25,
    ZE_INVALID_LOCK_MODE = -34,
    ZE_ENTITY_NOT_ALLOWED = -35,
    ZE_LAYER_LOCK_CONFLICT = -49,
    ZE_LAYER_NO_INDEX = -64,
    ZE_INVALID_LAYER_KEYWORD = -87,
    ZE_LAYER_ANNO_CAD_FIXED = -160,
    ZE_INVALID_SPATIAL_COLUMN = -161,
    ZE_INVALID_LAYER_STORAGE = -196,
    ZE_LAYER_ROW_LOCKS = -223,
    ZE_LAYER_ON_VIEW = -251,
    ZE_NO_COORDREF = -278,
    ZE_COORDREF_PRECISION = -375,
    ZE_WKB_NO_ANNO = -400,
    ZE_LAYER_NO_SPATIAL_INDEX = -1012, // warning: the spatial index was not created
    ZE_NO_CLUSTER_TOLERANCE = -1017,   // warning of create and alter
};

// A lock on a layer: its holder, mode (ZE_WRITE_LOCK, ZE_READ_LOCK) and
// area; the wide form is the one on the wire, the narrow one holds the
// user in the connection's code page.
typedef struct ZE_LAYER_LOCKS {
    WCHAR user[36];
    LONG lock_type;
    ZE_ENVELOPE envelope;
} ZE_LAYER_LOCKS;
typedef ZE_LAYER_LOCKS ZE_LAYER_LOCKSW;
typedef struct ZE_LAYER_LOCKSA {
    CHAR username[36];
    LONG lock_type;
    ZE_ENVELOPE bounds;
} ZE_LAYER_LOCKSA;

// Statistics of a layer's shapes.
typedef struct ZE_LAYER_STATS {
    LONG counts[11]; // layer id, nil, points, multipoints, lines, multilines,
                     // simple lines, multi simple lines, areas, multiareas, total
    ZE_ENVELOPE envelope;
    LONG last_modified;
    LONG extremes[4]; // minimum and maximum feature id and points
    LFLOAT measures[7];
} ZE_LAYER_STATS;

// Statistics of a spatial index: per grid level, and of the index.
typedef struct ZE_GRID_STATS {
    LONG values[13];
} ZE_GRID_STATS;
typedef struct ZE_SI_STATS {
    WCHAR table[226];
    WCHAR column[32];
    LONG grids;
    ZE_GRID_STATS levels[3];
} ZE_SI_STATS;
typedef ZE_SI_STATS ZE_SI_STATSW;
typedef struct ZE_SI_STATSA {
    CHAR table[226];
    CHAR column[32];
    LONG nGrids;
    ZE_GRID_STATS grids[3];
} ZE_SI_STATSA;

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zellayerapi_entries.h"

#include "zel_declare_end.h"

#endif
