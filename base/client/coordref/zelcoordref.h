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
#include "zel_coordref.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zeltypes.h"
#include "zelwire.h"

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

// ---- Implementations and public entries (zel_coordref.h: the public side) -------------

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelcoordref_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
