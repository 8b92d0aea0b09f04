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
struct ZE_REGINFO;
struct ZE_SPATIALREFINFO;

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
// The SDO SRID a storage keyword gives, checked against CS_SRS: *out the
// SRID when its system is the layer's, or when the layer's spatial
// reference took its text (in place when no other layer uses it, else as a
// new reference the layer moves to); *out 0 when CS_SRS lacks the SRID or
// its text cannot be read (the layer keeps its own system). 0 or a
// failure.
int db_sqltype_validate_spatial_ref_text(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                         int32_t srid, int32_t* out);
// Whether the layers of the spatial reference (up to count of them) may go
// on sharing it with the layer: *shared 1 when every one is an
// SDO_GEOMETRY layer and the first other one's metadata row describes its
// dimensions and SDO srid as the layer's does (names alike but for case,
// equal bounds and tolerances), else 0. 0, or -51 for a failing fetch.
int db_check_shared_srid_conditions(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const ZE_SPATIALREFINFO* sref, LONG count, int32_t* shared);

// ---- The row-id column of an SDO_GEOMETRY layer's table ----

// Adds the engine-maintained row-id column "OBJECTID" (32-bit integer, NOT
// NULL) with its unique index to the table (and to the adds table of a
// multiversioned registration), unless the registration has a row-id
// column: 0; a column that exists already is taken as it is (its index is
// not made).
int db_sqltype_add_objectid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                   const WCHAR* table, const WCHAR* adds_table, ZE_REGINFO* reg);
// Finds a column of the layer's table that can serve as its row-id column
// (the single column of its primary key, else of a unique index, that is a
// 32-bit integer or a NOT NULL NUMBER): the registration takes it. 0 also
// when none serves (the registration unchanged).
int db_sqltype_find_rowid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const WCHAR* table, ZE_REGINFO* reg);
// *usable 1 when the column can serve: 0, -53 when it cannot.
int S_validate_rowid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            const WCHAR* column, int32_t* usable);
// The well-known text of the SRID (8-bit, room bytes): 0 or -255.
int db_sqltype_select_cs_srs_text(_DB_ConnectionRecord* conn, int32_t srid, char* text,
                                  size_t room);
