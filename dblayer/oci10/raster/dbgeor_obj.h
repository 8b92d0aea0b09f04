#pragma once

// The statistics (type 2) and colour maps (type 3) of rasters of the DBMS's
// raster type, kept in each raster's metadata document (dbgeor_obj.cpp):
// stored (a negative length removes the object), committed when asked, and
// read back as the engine's serialized objects (a heap block the caller
// frees). The layer is the band's subLayer number (1 for the first band).
// Failures are thrown: an engine code (-210 another type, -235 no raster,
// -311 / -312 statistics or colour map that cannot be read, -1 metadata
// without its elements) or a ZelOCIError.

#include "zeltypes.h"

struct _DB_ConnectionRecord;

void db_geor_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                   LONG layer, LONG type, const void* data, LONG length,
                                   int commit);
void db_geor_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                   LONG layer, LONG type, void** data, LONG* length);
