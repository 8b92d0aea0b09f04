// Records and numbers that the raster files of the layer share (the raster
// column, raster, band and tile code): the raster column mask, the block
// rectangle and the engine codes of raster operations.
#pragma once

#include "zeldb_codes.h"

#include <cstdint>

// The storage kind of a mask.
inline int db_raster_storage_kind(int32_t mask) {
    return (mask & DB_RASCOL_STORAGE_MASK) >> DB_RASCOL_STORAGE_SHIFT;
}
