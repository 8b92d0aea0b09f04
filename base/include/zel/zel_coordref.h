// Coordinate references, spatial references, the point snapping table and
// the shape search table.
//
// A coordinate reference (ZE_COORDREF) is the integer grid of system units
// that shapes are stored on (false origins and units for x/y, z and
// measures, the precision), its horizontal and vertical coordinate systems,
// the description it travels with, cluster tolerances and the spatial
// reference id. Every call answers ZE_NOT_STARTED (-5) while no connection
// is open in the process (setting a reference by its description excepted).
//
// A spatial reference (ZE_SPATIALREF) is one entry of the instance's
// catalogue of coordinate references: its srid, description, authority and
// the coordinate reference it owns.
//
// The point snapping table (ZE_PTABLE) keeps vertices on a grid of cells for
// snapping and window listings; the shape search table (ZE_STABLE) keeps
// read-only copies of shapes under positive user ids and searches them with
// the spatial filters of a query. Both live in the client only and follow
// the connection concurrency policies (ZE_UNPROTECTED_POLICY ..
// ZE_LOCK_POLICY).
#ifndef ZEL_ZEL_COORDREF_H
#define ZEL_ZEL_COORDREF_H

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// Handles of the coordinate reference and of the projection engine's
// coordinate systems and geographic transformations.
typedef struct SgCoordRefRec* ZE_COORDREF;
typedef struct pe_object* PE_COORDSYS;
typedef struct pe_object* PE_VERTCS;
typedef struct pe_object* PE_GEOGTRAN;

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
    ZE_SPATIALREF_EXISTS = -254,          // an equal entry exists (create reads it)
    ZE_SPATIALREFINFO_NOT_INIT = -257,    // not a live record
    ZE_NO_CLUSTER_TOLERANCE_KEPT = -1017, // warning: the server keeps no cluster tolerances
};

// Room of a coordinate reference's description: 1023 characters and the
// terminator; of a spatial reference's description and authority name.
enum {
    ZE_COORDREF_DESCRIPTION_LEN = 1024,
    ZE_SPATIALREF_DESCRIPTION_LEN = 64,
    ZE_SPATIALREF_AUTH_NAME_LEN = 256,
};

// A spatial reference record (client memory only).
typedef struct ZE_SPATIALREFINFO ZE_SPATIALREFINFO;
typedef ZE_SPATIALREFINFO* ZE_SPATIALREF;

// The point snapping table and the points it reports.
typedef struct _ZE_PTableRecord* ZE_PTABLE;
typedef struct ZE_SNAPPED_POINT {
    LFLOAT x;
    LFLOAT y;
    LFLOAT z;
    ULONG mask;
} ZE_SNAPPED_POINT;
enum { ZE_SNAP_2D = 0, ZE_SNAP_3D = 1 };
typedef void (*ZE_PTABLE_FUNCTION)(void* argument, ZE_SNAPPED_POINT* points, LONG count);

// The shape search table. Its searches take the spatial filters of a query
// (ZE_FILTER, and its narrow form ZE_FILTERA), records of the stream calls
// (zel_stream.h).
typedef struct _ZE_STableRecord* ZE_STABLE;
typedef struct ZE_FILTER ZE_FILTER;
typedef struct ZE_FILTERA ZE_FILTERA;
// Called for every shape that passes the filters with the table's stored
// copy (read only), its user id, the caller's pointer and one relation mask
// per filter; 0 stops the search.
typedef LONG (*ZE_STABLE_FUNCTION)(void* argument, ZE_SHAPE shape, LONG user_id, void* associated,
                                   SHORT num_filters, const LONG* masks);

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelcoordref_entries.h"
#include "zelsref_entries.h"
#include "zelstable_entries.h"

#include "zel_declare_end.h"

#endif
