// A layer's way back from load-only mode and its checks: the index families
// of the business, adds and row-id indexes, the integrity constraints that
// check loaded features (their violations listed in the owner's
// ZEL_EXCEPTIONS table), normal mode (every index and the grid rebuilt),
// the checks of a table and a layer before the layer is defined, and the
// views of a layer defined on a view of another layer's table.
//
// The spatial-type kinds (ST_GEOMETRY, SDO_GEOMETRY, SDO_TOPO_GEOMETRY) are
// not served by this layer yet: where they would need the DBMS's spatial
// metadata they are refused with -196.
#pragma once

#include "zeldb_catalog.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

// Engine codes of the checks.
enum {
    DB_LAYER_NOT_OWNER = -96,
    DB_LAYER_COLUMN_NOT_NULLABLE = -26,
    DB_LAYER_COLUMN_TYPE = -114,
    DB_LAYER_COLUMN_NAME = -161,
    DB_LAYER_OTHER_INSTANCE = -419,
    DB_LAYER_NO_SPATIAL_INDEX = -1012,
};

// Flag bits of the checks.
enum {
    DB_LAYER_SDO_BOUNDS = 0x40,
    DB_LAYER_ON_VIEW = 0x20000000,
    DB_LAYER_NO_GRID = 0x40000000,
};

// ---- Index families (see dblayer_io.h for the feature and grid ones) --------------------

// Drops A<n>_IX1 of the layer's owner (a missing one counts as dropped).
int DB_layer_disable_attr_indices(_DB_ConnectionRecord* conn, LONG layer_id);
// Drops A<n>_IX1_a of the adds table of registration registration_id.
int DB_layer_disable_adds_indices(_DB_ConnectionRecord* conn, LONG layer_id, LONG registration_id);
// R<r>_ZEL_ROWID_UK, the unique index of the registration's row-id column,
// with its keyword's B_INDEX_ROWID; an index that exists or a column that
// does not counts as done. 0, -87, -51.
int S_layer_enable_rowid_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
int S_layer_disable_rowid_index(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                LONG registration_id);

// ---- Integrity of loaded features ----------------------------------------------------------

// <owner>.ZEL_EXCEPTIONS made, or emptied when it exists: 0 or the Oracle
// number of the failure.
int S_create_Exceptions_table(_DB_ConnectionRecord* conn, const WCHAR* owner);
// F<n>_PK and A<n>_FK1 added (enabled when they exist), the rows that break
// them written to ZEL_EXCEPTIONS, then both switched off again: 0, -51 (the
// failure rolled back; the constraint named in the error text), -87.
int db_layer_check_integrity(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);

// ---- Normal mode ----------------------------------------------------------------------------

// The layer's spatial-index parameters against its storage kind: 0, -1012
// (the grid cannot be built), -318 or a grid-size code.
int DB_layer_verify_spatial_index_parameters(_ZE_LayerRecord* layer);

// ---- Checks before a layer is defined -------------------------------------------------------

// The storage kind defaulted, the spatial-index parameters settled (a layer
// without a grid flagged): 0 or the check's code.
int DB_layer_verify(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);

// ---- Layers on views --------------------------------------------------------------------
