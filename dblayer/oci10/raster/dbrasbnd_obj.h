#pragma once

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

// Stores the object of the band (the raster id is not used): replaces the
// row of the band and kind or adds one; a length below 0 removes the row.
// With commit non-zero the statement commits on success. 0, -66 for a kind
// outside 2-6 or a length of 0, -65 for no bytes, -226 for no such raster
// column, -83 for a column of the DBMS's raster type (-210 for a kind it
// has no place for), or the DBMS failure recorded on the connection.
int DB_rasterband_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, const void* data,
                                        LONG length, int commit);

// Reads the object of the band and kind into a new block (free()) and the
// number of bytes stored: no row gives a null block and length 0. An object
// longer than the first read's room is read again into a block the size its
// header gives. The length is what the row holds up to that size, so that a
// stored object shorter than its header says shows as such. 0, -66, -65
// for null outputs, -226, -83/-210 as above, -12, or the DBMS failure
// recorded on the connection (nothing handed out then).
int DB_rasterband_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, void** data,
                                        LONG* length);
