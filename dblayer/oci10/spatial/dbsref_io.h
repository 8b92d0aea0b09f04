// Spatial references: the SPATIAL_REFERENCES row equal to a coordinate
// reference, and how many layers use a srid.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_spatial.h"

#include <cstdint>
#include <string>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

// The stored values of a coordinate reference: origins and units, cluster
// tolerances (a negative one as 0), object flags and the coordinate-system
// text ("UNKNOWN" without one).
struct DB_SrefValues {
    double falsex, falsey, xyunits, falsez, zunits, falsem, munits;
    double xycluster_tol, zcluster_tol, mcluster_tol;
    int32_t object_flags;
    std::u16string srtext;
};
int db_sref_values(SG_COORDREF ref, DB_SrefValues* out);

// The srid of a stored row equal to the reference (with auth_srid above 0
// the authority number is compared instead of the text): 0, -1 when there
// is none, -51.
int db_get_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid, LONG auth_srid);

struct DbBinds;
// Binds the ten numbers, :object_flags and :srtext of the values.
void db_sref_bind_values(DbBinds& b, const DB_SrefValues& v);

// The next srid: the highest of SPATIAL_REFERENCES plus 1 (1 for none).
// 0 or the Oracle code of the failure (recorded on the connection).
int db_sref_next_srid(_DB_ConnectionRecord* conn, LONG* next);

// The number of LAYERS rows with the srid: 0 or -51.
int db_sref_count_active_layers(_DB_ConnectionRecord* conn, LONG srid, LONG* count);

struct ZE_SPATIALREFINFO;

// Frees a record's coordinate reference; a list's and the list.
void DB_spatial_ref_info_free(ZE_SPATIALREFINFO* sref);
