// Spatial references: the SPATIAL_REFERENCES row equal to a coordinate
// reference, and how many layers use a srid.
#pragma once

#include <cstdint>
#include <string>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

// Engine codes of spatial references.
enum {
    DB_SREF_EXISTS = -254,
    DB_SREF_NOEXIST = -255,
    DB_SREF_IN_USE = -256,
};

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

// The number of LAYERS rows with the srid: 0 or -51.
int db_sref_count_active_layers(_DB_ConnectionRecord* conn, LONG srid, LONG* count);
