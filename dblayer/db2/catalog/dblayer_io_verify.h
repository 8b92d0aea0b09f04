#pragma once
// Before a layer is made on DB2: the checks of its user table and spatial
// column, which complete the layer description from what DB2 holds; and
// the spatial columns the extender knows but the engine does not, found
// and registered as layers (auto-registration).
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum {
    DB_LAYER_ERR_BAD_GRID = -33,
    DB_LAYER_ERR_ENTITY_TYPE = -29,  // entity flags against the column's type
    DB_LAYER_ERR_NOT_NULLABLE = -26, // the spatial column is NOT NULL
    DB_LAYER_ERR_NOT_OWNER = -96,
    DB_LAYER_ERR_COLUMN_TYPE = -114,  // neither a shape nor an integer column
    DB_LAYER_ERR_SAME_NAMES = -161,   // table and column named alike
    DB_LAYER_ERR_64BIT_OLD_DB2 = -373 // a 64-bit layer on DB2 8.1 or earlier
};

// Checks the table and its spatial column and completes the description
// (database, bare table name, view flag); fills reg (may be null) with the
// table's registration; a missing spatial column is added, a one-column
// INTEGER table converted.
int DB_layer_verify_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, ZE_REGINFO* reg);
// Checks the layer's flags and grid sizes and takes envelope, z and
// measure ranges and the reference's values from the stored shapes.
int DB_layer_verify(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The extender's spatial columns with a reference system that are the only
// one of their table, no layer yet and on no adds table, as layer
// descriptions in layers[0 .. capacity): *count of them (0 after a failed
// query, whose error stays recorded). Each entry's coordinate reference is
// made when it has none (the caller frees it). Always 0.
int DB_layer_discover_spatial_tables(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layers,
                                     int32_t capacity, int32_t* count);
// Registers the discovered layer's table (reg is copied; an existing
// registration is updated) and inserts its definition.
int DB_layer_register_spatial_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                    ZE_REGINFO reg);
