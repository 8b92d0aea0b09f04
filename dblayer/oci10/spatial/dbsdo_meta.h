// The geometry metadata of SDO_GEOMETRY layers: one row per spatial column
// in USER_SDO_GEOM_METADATA (ALL_SDO_GEOM_METADATA for another owner's
// tables; the local table SDO_GEOM_METADATA before release code 7) naming
// the table, the column, the dimensions of its coordinates (name, bounds
// and tolerance each) and, from release code 8, the srid. Rows are read,
// built from a layer and its storage keyword, written, rewritten and
// removed here; also the geodetic test of an srid, the view test of a
// layer's table, the object-column check of a layer's table, the nulling
// of removed entity classes and the drop of a layer's old spatial-type
// index.
//
// Results are 0 or a negative engine code unless a function says
// otherwise; failures of the DBMS are recorded on the connection.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_SdoLayerConfig;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum {
    DB_SDO_META_OWNER_UNITS = 32,
    DB_SDO_META_TABLE_UNITS = 160,
    DB_SDO_META_COLUMN_UNITS = 32,
    DB_SDO_META_DIMNAME_UNITS = 64,
    DB_SDO_META_MAX_DIMS = 4,
    DB_SDO_NO_METADATA = -300,   // no row for the table and column
    DB_SDO_ADT_COLUMNS = -320,   // an object column besides the spatial one
    DB_SDO_LAYER_GEODETIC = 0x2, // layer mask: the srid is geodetic
    DB_SDO_LAYER_IS_VIEW = 0x20000000,
};

// One dimension of the DIMINFO array.
struct DB_SdoDimElement {
    WCHAR name[DB_SDO_META_DIMNAME_UNITS + 1];
    double lower, upper, tolerance;
};

// One metadata row in memory.
struct DB_SdoGeomMetadata {
    WCHAR owner[DB_SDO_META_OWNER_UNITS + 1];
    WCHAR table_name[DB_SDO_META_TABLE_UNITS + 1];
    WCHAR column_name[DB_SDO_META_COLUMN_UNITS + 1];
    void* diminfo; // the DIMINFO object while a read is under way
    DB_SdoDimElement elements[DB_SDO_META_MAX_DIMS];
    int32_t element_count;  // 2 to 4
    int32_t srid;           // 0: the row has none; -1: a built record has none
    int32_t keyword_bounds; // 1: the keyword gave both bounds of x and y
};

// The dimension names of the rows of an adds table and of the view of a
// multiversioned table (the discovery of spatial tables passes over them).
extern const char DB_SDO_DELTA_TABLE_DIMNAME[];
extern const char DB_SDO_IMV_TABLE_DIMNAME[];

// ---- Rows ------------------------------------------------------------------------------

// Reads the row of owner.table.column (release code 0: the connection's
// release, asked of the database): 0, or -300 when there is none.
int db_sqltype_select_sdo_geom_metadata(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                        const WCHAR* table, const WCHAR* column, int release,
                                        DB_SdoGeomMetadata* record);
// Writes the record as a row of the connected user: 0 or an engine code.
int db_sqltype_insert_sdo_geom_metadata(_DB_ConnectionRecord* conn,
                                        const DB_SdoGeomMetadata* record, int release);
// Removes the row of the record's table and column, then writes the record.
int db_sqltype_update_sdo_geom_metadata(_DB_ConnectionRecord* conn,
                                        const DB_SdoGeomMetadata* record, int release);
// Removes the row of table and column: 0 or the DBMS error number (942,
// no such table or view, counts as success).
int db_sqltype_delete_sdo_geom_metadata(_DB_ConnectionRecord* conn,
                                        const DB_SdoGeomMetadata* record, const WCHAR* table,
                                        const WCHAR* column, int release);
// Writes the row of a view over the layer's table: the table's row under
// the view's name and column (one left by a former view of the name is
// replaced). 0 or an engine code.
int db_sqltype_insert_view_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const WCHAR* view, const WCHAR* column);
// Creates the local metadata table of the old releases: 0 or the DBMS
// error number (955, the name is used already, counts as success).
int db_sqltype_create_sdo_geom_metadata(_DB_ConnectionRecord* conn);

// Builds the row of a layer from its record and its keyword's Oracle Spatial
// parameters; range_from_reference takes the bounds from the layer's
// coordinate reference (a layer without extent yet) instead of its extent.
// A geodetic srid sets the layer's mask bit 0x2.
int db_sqltype_get_sdo_metadata(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const _DB_SdoLayerConfig* sdo, int range_from_reference,
                                DB_SdoGeomMetadata* record);
// Writes the row of a registered table's adds table (the base table's row
// under the adds table's name, its first two dimensions named as an adds
// table's).
int db_sqltype_insert_adds_metadata(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* adds_table, int unused, int release);
// Writes the row of a history table (the base table's row under its name).
int db_sqltype_insert_history_metadata(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       const WCHAR* history_table, int unused, int release);
// Writes the row of a multiversioned table's view (the base table's row
// under the registration's view name, its first two dimensions named as a
// view's).
int db_sqltype_insert_imv_metadata(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int release);
// True when the first two dimensions have no names, no bounds and no
// tolerance above 0.
int db_layer_is_sdo_diminfo_null(const DB_SdoGeomMetadata* record);

// ---- Checks -----------------------------------------------------------------------------

// 1 when the srid is of a geographic coordinate system, 0 when not (or the
// statement cannot be prepared), -51 on another DBMS error.
int db_is_srid_geodetic(_DB_ConnectionRecord* conn, int32_t srid);
// Marks the layer geodetic (layer mask 0x2, stored through the layers
// package) when its metadata row's srid is of a geographic system: 0, or
// the failure of the store.
int db_flag_autoreg_geodetic(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// 1 when the name is a view of the owner, else 0.
int db_is_object_view(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name);
// Sets eflags 0x20000000 of the layer when its table is a view: 0.
int S_is_spatialtype_view(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// 0 when the layer's table has no object column other than its spatial
// column, -320 when it has, or the failure of the describe.
int db_check_for_ADT_columns(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);

// ---- Edits ------------------------------------------------------------------------------

// Nulls the shapes of the removed entity classes (0x1 nil, 0x2 points, 0x4
// or 0x8 lines, 0x10 areas) of an SDO_GEOMETRY layer and commits: 0 or -51.
int S_sqltype_delete_feat_by_entity(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    ULONG removed);
// Drops the layer's spatial-type index of the old name forms: 0, 1418 when
// neither exists, or -1.
int DB_layer_disable_sqltype_index(_DB_ConnectionRecord* conn, LONG layer_id);
