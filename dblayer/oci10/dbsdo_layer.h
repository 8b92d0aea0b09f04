#pragma once

// Layers whose shapes live in an SDO_GEOMETRY column: the spatial-type test
// of a described column, the extent of the layer's data as Oracle Spatial
// computes it (SDO_TUNE.EXTENT_OF before release code 13, SDO_AGGR_MBR from
// it on, read back through a stream of the call's own), the layer's
// coordinate reference derived from its metadata row so that every
// coordinate fits the engine's 31-bit system units at the metadata's
// tolerance, and the well-known text of an SRID from MDSYS.CS_SRS.
//
// Results: 0 or a negative engine code; DBMS failures are recorded on the
// connection (-51), -12 memory, -27 a NULL ordinate in an aggregate
// rectangle, -255 an SRID CS_SRS does not have.

#include <cstddef>
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct DB_COLUMN_PARAMS;
struct DB_SdoGeomMetadata;
struct ZE_SQL_CONSTRUCTW;

enum {
    DB_SDO_SRID_NOT_FOUND = -255,
    DB_SDO_CS_SRS_TEXT_BYTES = 2048,
    DB_SDO_EXTENT_NOT_COMPUTED = 13050, // ORA-13050: the extent cannot be computed
};

// 1 when the column's type is MDSYS.SDO_GEOMETRY or SDO_TOPO_GEOMETRY (the
// latter without owner), letter case aside; else 0.
int db_is_dbmstype_Spatial_type(DB_COLUMN_PARAMS column);

// The extent (minx, miny, maxx, maxy) and the Z range of the layer's data.
// Before release code 13 a column whose extent cannot be computed, or one
// with a NULL ordinate, leaves the outputs as they were (0).
int db_sqltype_get_extent(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const WCHAR* where, double extent[4], double* minz, double* maxz);
// The same through SDO_AGGR_MBR with an optional WHERE clause; zm: min z,
// min m, max z, max m. No rows: the stream's empty extent.
int db_sqltype_get_aggr_mbr(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            const WCHAR* where, double extent[4], double zm[4]);
// The layer's extent and coordinate reference (false origins, units) from
// the metadata row (its bounds may be replaced by the data's extent).
int db_sqltype_set_layer_coordref(_DB_ConnectionRecord* conn, DB_SdoGeomMetadata* metadata,
                                  _ZE_LayerRecord* layer);
// The units of one dimension of range r and tolerance e, the layer's larger
// x/y range being R (0 or below: the x/y units themselves), rounded as the
// coordinate references keep them.
double db_sqltype_units_of(double r, double e, double R);
// The column of a new SDO_GEOMETRY layer made ready: the column
// (MDSYS.SDO_GEOMETRY; one the table has already is kept), the metadata row
// built from the layer and its storage keyword's SDO parameters (its bounds
// from the layer's coordinate reference while the layer has no extent), and
// the spatial index. 0, -114 for a column of another type, or the failing
// step's code.
int db_sqltype_enable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The layer's spatial index and metadata row removed (the table stays):
// 0 or the failing step's code.
int db_sqltype_disable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The well-known text of the SRID (8-bit, room bytes): 0 or -255.
int db_sqltype_select_cs_srs_text(_DB_ConnectionRecord* conn, int32_t srid, char* text,
                                  size_t room);
