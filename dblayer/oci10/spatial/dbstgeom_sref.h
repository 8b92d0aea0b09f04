// ST_GEOMETRY spatial references: the ST_GEOMETRY srid of a layer's
// coordinate reference, its spatial reference and coordinate system found
// or made through the type's packages (st_spref_util, st_cref_util), the
// pairing kept in the engine's SPATIAL_REFERENCES row (auth_name
// 'ST_GEOMETRY', auth_srid), and the load of the standard coordinate
// systems from the engine home's "etc/gcspcs.cref".
//
// The SQL names the ST_GEOMETRY owner that the instance open read
// (stgeom_owner). Internal to the layer; calls run in the connection's
// thread.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

// Engine codes of this group that the base library does not name.
enum {
    DB_STGEOM_NO_CREF_FILE = -79,      // the coordinate-system file is missing or empty
    DB_STGEOM_UNKNOWN_CS_TEXT = -143,  // neither projected, geographic nor UNKNOWN
    DB_STGEOM_CREF_NOT_FOUND = -20006, // st_cref_util.get_cref_id: no such system
};

// The ST_GEOMETRY srid of the layer's coordinate reference: the auth_srid
// of its engine spatial reference, else the spatial reference found or made
// with db_stgeom_get_spref, whose srid is then recorded as the engine row's
// auth_srid. 0, -12, -143, a package code or -51.
int db_stgeom_get_auth_srid(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, LONG* auth_srid);

// The srid of the ST_SPATIAL_REFERENCES row equal to the coordinate
// reference (origins, units and coordinate-system text), made with the
// layer's extent and a coordinate system of the text when there is none.
// 0, -143, a package code or -51.
int db_stgeom_get_spref(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid,
                        const _ZE_LayerRecord* layer);

// The id of the coordinate system of the name and definition, made in the
// range of its type ("PROJECTED" 202000, "GEOGRAPHIC" 204000, else 500000)
// when there is none. 0, a package code or -51.
int db_stgeom_get_cref_id(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* definition,
                          LONG* id, const char* type);

// Loads "gcspcs.cref" of the engine home's "etc" into ST_COORDINATE_SYSTEMS,
// committing every 500 rows and at the end. 0, -79, -12, a package code
// or -51 (rows committed before a failure stay).
int db_stgeom_coordinate_ref_load(_DB_ConnectionRecord* conn);
