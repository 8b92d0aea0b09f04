// Spatial tables made with the database's own spatial type alone (a
// SDO_GEOMETRY column with its row in ALL_SDO_GEOM_METADATA that no instance
// has as a layer): described as layer records for the server's automatic
// registration, and registered (its LAYERS, GEOMETRY_COLUMNS and
// TABLE_REGISTRY rows written in one call of the sdo_util package).
//
// Results: 0 or a negative engine code.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_spatial.h"

#include <cstdint>
#include <string>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;
struct SgCoordRefRec;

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
