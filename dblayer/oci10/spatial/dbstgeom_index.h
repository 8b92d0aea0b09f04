// The ST_GEOMETRY domain index of a layer's shape column: ST_SPATIAL_INDEX
// of the ST_GEOMETRY owner with the layer's grid sizes, its ST_GEOMETRY
// srid and a commit interval as its parameters; and the plain indexes of
// the shape's area and len attributes. Internal to the layer.
#pragma once

#include <string>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct DBTUNE_KEYWORD_INFO;

// The index parameter text: "ST_GRIDS=g1,g2,g3 ST_SRID=srid
// ST_COMMIT_ROWS=10000", each grid size with 12 decimals in at least 13
// characters.
std::u16string db_stgeom_index_parameters(const _ZE_LayerRecord* layer, LONG srid);

// The layer's index with the layer's configuration: 0 or an engine code.
int DB_stgeom_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);

// Drops and makes the layer's index (its shape index name) through a
// PL/SQL block; nothing for a layer without a spatial index (first grid
// size 0 or -1). 0 (also when the column has the index already), -60 (the
// grid is too small), a package code, -51.
int db_stgeom_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, const void* unused,
                           const DBTUNE_KEYWORD_INFO* config);

// Makes the index of the name on the table for the layer's spatial column,
// whatever the layer's grid: the statement's result.
int db_stgeom_create_index_by_schema(_DB_ConnectionRecord* conn, const WCHAR* table,
                                     const WCHAR* index, const void* unused,
                                     _ZE_LayerRecord* layer);

// The area and len indexes of a layer whose shapes may not be points: 0 or
// the first failure.
int db_stgeom_create_type_indexes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
