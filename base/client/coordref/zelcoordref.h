// Coordinate references and the point snapping table of the engine client.
//
// A coordinate reference (ZE_COORDREF) is a reference of the shape-geometry
// library: the integer grid of system units that shapes are stored on (false
// origins and units for x/y, z and measures, the precision), the horizontal
// and vertical coordinate systems (projection-engine objects), the
// description it travels with, cluster tolerances and the spatial reference
// id. Every call answers ZE_NOT_STARTED (-5) while no connection is open in
// the process (setting a reference by its description excepted) and
// otherwise the library's result as an engine code.
//
// The point snapping table (ZE_PTABLE) keeps vertices on a grid of cells for
// snapping and window listings. It lives in the client only and follows the
// connection concurrency policies (ZE_UNPROTECTED_POLICY .. ZE_LOCK_POLICY);
// the shape search table is in zelstable.h.
#pragma once

#include "shapegeom.h"
#include "zelcheck.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zeltypes.h"
#include "zelwire.h"

struct pe_object;

// Result codes of these calls (texts in the engine's error table).
enum {
    ZE_NO_CLUSTER_TOLERANCE_WARNING = -1017,
    ZE_FUNCTION_SEQUENCE_ERROR = -14,
    ZE_SHAPE_NOT_FOUND = -22,
    ZE_INVALID_SYSTEM_UNITS = -123,
    ZE_PTABLE_LOCKED_TO_THREAD = -115,
    ZE_PTABLE_IN_USE = -116,
    ZE_STABLE_LOCKED_TO_THREAD = -117,
    ZE_STABLE_IN_USE = -118,
    ZE_INVALID_FILTER_TYPE = -119,
    ZE_SCL_SYNTAX_ERROR = -217,
};

// Room of a description: 1023 characters and the terminator.
enum { ZE_COORDREF_DESCRIPTION_LEN = 1024 };

// ---- Coordinate references ----------------------------------------------------------

// The implementations behind the public entries (same arguments and results).
int ZE_coordref_create_API(ZE_COORDREF* coordref);
int ZE_coordref_free_API(ZE_COORDREF coordref);
int ZE_coordref_duplicate_API(ZE_COORDREF src_ref, ZE_COORDREF tgt_ref);
int ZE_coordref_get_coordsys_API(ZE_COORDREF coordref, pe_object** cs);
int ZE_coordref_set_coordsys_API(ZE_COORDREF coordref, pe_object* cs);
int ZE_coordref_get_vertcs_API(ZE_COORDREF coordref, pe_object** vcs);
int ZE_coordref_set_vertcs_API(ZE_COORDREF coordref, pe_object* vcs);
int ZE_coordref_get_id_API(ZE_COORDREF coordref, LONG* coordsys_id);
int ZE_coordref_set_by_id_API(ZE_COORDREF coordref, LONG coordsys_id);
int ZE_coordref_vertcs_get_id_API(ZE_COORDREF coordref, LONG* vertcs_id);
int ZE_coordref_vertcs_set_by_id_API(ZE_COORDREF coordref, LONG vertcs_id);
int ZE_coordref_get_precision_API(ZE_COORDREF coordref, LONG* precision);
int ZE_coordref_set_precision_API(ZE_COORDREF coordref, LONG precision);
int ZE_coordref_get_srid_API(ZE_COORDREF coordref, LONG* srid);
int ZE_coordref_get_xy_API(ZE_COORDREF coordref, LFLOAT* falsex, LFLOAT* falsey, LFLOAT* xyunits);
int ZE_coordref_set_xy_API(ZE_COORDREF coordref, LFLOAT falsex, LFLOAT falsey, LFLOAT xyunits);
int ZE_coordref_get_xy_envelope_API(ZE_COORDREF coordref, ZE_ENVELOPE* extent);
int ZE_coordref_set_xy_by_envelope_API(ZE_COORDREF coordref, const ZE_ENVELOPE* extent);
int ZE_coordref_get_xy_cluster_tol_API(ZE_COORDREF coordref, LFLOAT* xycluster_tol);
int ZE_coordref_set_xy_cluster_tol_API(ZE_COORDREF coordref, LFLOAT xycluster_tol);
int ZE_coordref_get_z_API(ZE_COORDREF coordref, LFLOAT* falsez, LFLOAT* zunits);
int ZE_coordref_set_z_API(ZE_COORDREF coordref, LFLOAT falsez, LFLOAT zunits);
int ZE_coordref_get_z_range_API(ZE_COORDREF coordref, LFLOAT* min_value, LFLOAT* max_value);
int ZE_coordref_set_z_by_range_API(ZE_COORDREF coordref, LFLOAT min_zvalue, LFLOAT max_zvalue);
int ZE_coordref_get_z_cluster_tol_API(ZE_COORDREF coordref, LFLOAT* zcluster_tol);
int ZE_coordref_set_z_cluster_tol_API(ZE_COORDREF coordref, LFLOAT zcluster_tol);
int ZE_coordref_get_m_API(ZE_COORDREF coordref, LFLOAT* falsem, LFLOAT* munits);
int ZE_coordref_set_m_API(ZE_COORDREF coordref, LFLOAT falsem, LFLOAT munits);
int ZE_coordref_get_m_range_API(ZE_COORDREF coordref, LFLOAT* min_value, LFLOAT* max_value);
int ZE_coordref_set_m_by_range_API(ZE_COORDREF coordref, LFLOAT min_mvalue, LFLOAT max_mvalue);
int ZE_coordref_get_m_cluster_tol_API(ZE_COORDREF coordref, LFLOAT* mcluster_tol);
int ZE_coordref_set_m_cluster_tol_API(ZE_COORDREF coordref, LFLOAT mcluster_tol);
int ZE_coordref_get_descriptionW_API(ZE_COORDREF coordref, WCHAR* description);
int ZE_coordref_set_by_descriptionW_API(ZE_COORDREF coordref, const WCHAR* description);

// Conversions between plane coordinates and system units of a reference,
// rounding as the library does. Library codes: SG_COORD_OUT_OF_BOUNDS for a
// value off the grid, SG_INVALID_COORDREF_OBJECT for a bad reference.
int ZES_coordref_envelope_to_system(ZE_COORDREF coordref, const ZE_ENVELOPE* envelope,
                                    ZE_INT64 system[4]);
int ZES_coordref_envelope_to_plane(ZE_COORDREF coordref, const ZE_INT64 system[4],
                                   ZE_ENVELOPE* envelope);
// z: null, or count values (then z_system gets count values).
int ZES_coordref_points_to_system(ZE_COORDREF coordref, LONG count, const ZE_POINT* points,
                                  const LFLOAT* z, ZE_INT64* xy_system, ZE_INT64* z_system);

// ---- Point snapping table -------------------------------------------------------------

struct _ZE_PTableRecord;
typedef _ZE_PTableRecord* ZE_PTABLE;

struct ZE_SNAPPED_POINT {
    LFLOAT x;
    LFLOAT y;
    LFLOAT z;
    ULONG mask;
};

enum { ZE_SNAP_2D = 0, ZE_SNAP_3D = 1 };

typedef void (*ZE_PTABLE_FUNCTION)(void* argument, ZE_SNAPPED_POINT* points, LONG count);

#define ZEL_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#include "zelcoordref_entries.h"
#undef ZEL_ENTRY

// The implementations behind the public entries (same arguments and results).
int ZE_ptable_create_API(const ZE_ENVELOPE* window, ZE_COORDREF coord_ref, ZE_PTABLE* table);
void ZE_ptable_free_API(ZE_PTABLE table);
int ZE_ptable_set_concurrency_API(ZE_PTABLE table, LONG policy);
int ZE_ptable_add_point_API(ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LONG count,
                            ULONG mask);
int ZE_ptable_delete_point_API(ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LONG count,
                               ULONG mask);
int ZE_ptable_add_shape_API(ZE_PTABLE table, ZE_SHAPE shape, ULONG mask);
int ZE_ptable_delete_shape_API(ZE_PTABLE table, ZE_SHAPE shape, ULONG mask);
int ZE_ptable_snap_API(ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LFLOAT radius,
                       ULONG mask, ZE_SNAPPED_POINT* spt, LONG snapmode);
int ZE_ptable_get_API(ZE_PTABLE table, const ZE_ENVELOPE* userwin, ULONG mask,
                      ZE_PTABLE_FUNCTION user_function, void* argument);
