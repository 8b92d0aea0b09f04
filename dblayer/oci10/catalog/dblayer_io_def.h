// Layer definitions by plain SQL: the LAYERS row and its GEOMETRY_COLUMNS
// row inserted, updated, deleted and renamed, and the srid of a layer's
// coordinate reference found or allocated.
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

// The srid of an equal stored reference, else a new row (maximum + 1)
// under an exclusive lock of SPATIAL_REFERENCES; commits in both cases.
// 0, -69, -51.
int db_find_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid);

// Inserts the layer's two rows and commits: 0, -86, -19, -69, -51.
int DB_layers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// Updates the LAYERS row and keeps its spatial reference in step: 0, -69, -51.
int DB_layers_def_update(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// Deletes both rows: 0, -69, -51 or the cache error.
int DB_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id);
// Renames the layer's table in both rows: 0, -62, -69, -51.
int DB_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* table);

// Copies every row of a release-3.0 layers table (old_table, "table" or
// "owner.table") into LAYERS and GEOMETRY_COLUMNS: the grid's first size
// from gsize, the storage kind made explicit, the extent recomputed from
// the layer's shapes when they give one, the spatial reference from the
// row's own coordinate reference. 0, -322 (not a table name), -51 (the
// DBMS error recorded).
int DB_layers_table_migrate(_DB_ConnectionRecord* conn, const WCHAR* old_table);

// ---- The same rows through the layers_util package (nothing commits) ----

// The srid of an equal stored reference (auth_hint compared as its
// authority number when above 0), else a new row: 0, -49, -51 or a package code.
int db_sp_get_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid, LONG auth_hint,
                   const _ZE_LayerRecord* layer);
int db_update_layer_srid(_DB_ConnectionRecord* conn, LONG layer_id, LONG srid);
// Nothing to do for the grid index table when a layer is altered: 0.
int DB_layer_alter_spix_table(_DB_ConnectionRecord* conn, LONG layer_id);
// The OGC geometry type of a layer's shape-type flags.
int32_t db_layer_geometry_type(ULONG eflags);
