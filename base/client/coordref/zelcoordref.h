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
#include "zeldata.h"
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
    ZE_SCL_SYNTAX_ERROR = -217,
};

// Room of a description: 1023 characters and the terminator.
enum { ZE_COORDREF_DESCRIPTION_LEN = 1024 };

// ---- Coordinate references ----------------------------------------------------------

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

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelcoordref_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
