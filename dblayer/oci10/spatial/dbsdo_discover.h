// Spatial tables made with the database's own spatial type alone (a
// SDO_GEOMETRY column with its row in ALL_SDO_GEOM_METADATA that no instance
// has as a layer): described as layer records for the server's automatic
// registration, and registered (its LAYERS, GEOMETRY_COLUMNS and
// TABLE_REGISTRY rows written in one call of the sdo_util package).
//
// Results: 0 or a negative engine code.
#pragma once

#include <cstdint>
#include <string>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct _ZE_Registration;
struct SgCoordRefRec;

enum {
    DB_DISCOVER_TEXT_BYTES = 1024, // one coordinate-system text of the discovery
    DB_DISCOVER_NO_SHAPES = -47,   // the column holds no shape
    DB_LAYER_DISCOVERED = 0x20,    // eflags: found by discovery
};

// Describes the unregistered spatial columns in layers[0..*count): each
// record's coordinate reference is refs[i] (made by the caller), its
// coordinate-system text copied to texts + i * DB_DISCOVER_TEXT_BYTES.
// *count: on entry the number of candidates to examine, on return the
// number of records described (0 while automatic registration is off).
// A bad candidate is logged and skipped; a failed query gives 0 records.
// 0, or -12 when memory fails.
int DB_layer_discover_spatial_tables(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layers,
                                     SgCoordRefRec** refs, char* texts, int32_t* count);

// Writes the three rows of a discovered layer under the registration id
// the caller took (reg is completed from the layer); the srid of the
// layer's coordinate reference is resolved first. 0, -86 for a blank
// table name, the package's mapped codes, -51.
int DB_layer_register_spatial_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                    _ZE_Registration reg);

// The eflags of the column from its first shape's SDO_GTYPE: 0, or -47
// when the column holds no shape, -51 on another failure.
int S_get_geometry_type(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* column, ULONG* eflags);
// The eflags a full SDO_GTYPE gives (measured: the layer carries measures
// in its third dimension).
ULONG db_discover_eflags_of_gtype(int32_t gtype, bool measured);
// Non-zero when the table is an engine feature table (F<digits> with the
// feature columns).
int S_check_for_f_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table);

// The text of a select of the given items over the database's spatial
// columns (ALL_SDO_GEOM_METADATA as m) that no instance has as a layer,
// less the adds tables and multiversion views that carry the engine's
// dimension names: 0, or the instance scan's failure.
int db_sdo_unregistered_columns_text(_DB_ConnectionRecord* conn, const char* items,
                                     std::u16string* out);
