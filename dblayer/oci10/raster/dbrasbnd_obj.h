#pragma once

#include "zeldb_raster.h"

// The serialized objects of a raster band (statistics, colour map,
// transform list, data-model metadata and the 8-byte object the server
// writes while it creates the bands of a raster), one row per band and
// kind in the raster column's auxiliary table ZEL_AUX_<n>. An object is
// kept as the engine serialized it: its own total length first, four bytes
// big-endian, then the object.

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_BAND_OBJECT_STATS = 2,
    DB_BAND_OBJECT_COLORMAP = 3,
    DB_BAND_OBJECT_TRANSFORMS = 4,
    DB_BAND_OBJECT_METADATA = 5,
    DB_BAND_OBJECT_COMPRESSION = 6,
};
