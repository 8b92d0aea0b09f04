// Records and numbers that the raster files of the layer share (the raster
// column, raster, band and tile code): the raster column mask, the block
// rectangle and the engine codes of raster operations.
#pragma once

#include <cstdint>

// A rectangle of raster blocks, inclusive: first block column, first block
// row, last block column, last block row.
struct ENVELOPE {
    int64_t minx;
    int64_t miny;
    int64_t maxx;
    int64_t maxy;
};

enum {
    // Bits of a raster column's mask (RASTER_COLUMNS.rastercolumn_mask).
    DB_RASCOL_TYPE_FLAG_MASK = 0xff00,       // the client's type flag, stored as given
    DB_RASCOL_STORAGE_MASK = 0x30000,        // the storage kind, bits 16-17
    DB_RASCOL_STORAGE_SHIFT = 16,            //
    DB_RASCOL_STORAGE_CHOSEN = 0x100000,     // the kind was chosen explicitly
    DB_RASCOL_EXISTING_GEORASTER = 0x200000, // registered over an existing column
    DB_RASCOL_OF_VIEW = 0x20000000,          // its tables are views of the base column's

    // Storage kinds (the mask's bits 16-17).
    DB_RASTER_LONG_RAW_DEFAULT = 0, // not chosen: engine tables with LONG RAW blocks
    DB_RASTER_BLOB = 1,             // engine tables with BLOB blocks
    DB_RASTER_GEORASTER = 2,        // the DBMS's raster type
    DB_RASTER_LONG_RAW = 3,         // engine tables with LONG RAW blocks

    // Engine codes of the raster operations.
    DB_RAS_NOT_OWNER = -96,
    DB_RAS_INVALID_COLUMN_TYPE = -114,
    DB_RAS_COLUMN_NOT_NULLABLE = -26,
    DB_RAS_COLUMN_HAS_VALUES = -193,
    DB_RAS_TABLES_BUSY = -225,
    DB_RAS_COLUMN_NOT_FOUND = -226,
    DB_RAS_COLUMN_NAMED_AS_TABLE = -443,
    DB_RAS_STORAGE_UNSUPPORTED = -83,
    DB_RAS_REVOKE_KEEPS_WRITE = -441,
};

// The storage kind of a mask.
inline int db_raster_storage_kind(int32_t mask) {
    return (mask & DB_RASCOL_STORAGE_MASK) >> DB_RASCOL_STORAGE_SHIFT;
}
