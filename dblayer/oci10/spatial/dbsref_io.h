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

struct DbBinds;
// Binds the ten numbers, :object_flags and :srtext of the values.
void db_sref_bind_values(DbBinds& b, const DB_SrefValues& v);

// The next srid: the highest of SPATIAL_REFERENCES plus 1 (1 for none).
// 0 or the Oracle code of the failure (recorded on the connection).
int db_sref_next_srid(_DB_ConnectionRecord* conn, LONG* next);

// The number of LAYERS rows with the srid: 0 or -51.
int db_sref_count_active_layers(_DB_ConnectionRecord* conn, LONG srid, LONG* count);

struct ZE_SPATIALREFINFO;

// Adds the record's reference (its srid set) or finds an equal row
// (-254, its srid set) under the table's exclusive lock; commits. 0, -254,
// -65, -49 (lock held elsewhere), -69, -51 or a package code.
int DB_spatial_ref_create(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO* sref);
// Rewrites the row of the record's srid: 0, -65, -255, -49, -51.
int DB_spatial_ref_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref);
// Deletes the row: 0, -255, -256 (a layer uses it), -49, -51.
int DB_spatial_ref_delete(_DB_ConnectionRecord* conn, LONG srid);
// Reads the row of the srid into the record (its earlier coordinate
// reference freed; the record owns the new one): 0, -65, -255, -51, -12.
int DB_spatial_ref_get_info(_DB_ConnectionRecord* conn, LONG srid, ZE_SPATIALREFINFO* sref);
// Reads every row: *list a new array of *count records (null and 0 for
// none), freed with DB_spatial_ref_info_list_free. 0, -65, -51, -12.
int DB_spatial_ref_get_info_list(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO** list, LONG* count);
// Frees a record's coordinate reference; a list's and the list.
void DB_spatial_ref_info_free(ZE_SPATIALREFINFO* sref);
void DB_spatial_ref_info_list_free(ZE_SPATIALREFINFO* list, LONG count);
