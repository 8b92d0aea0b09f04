#pragma once

#include "zeldb_codes.h"

// Spatial references of a DB2 instance. One engine spatial reference lives
// in two places: the spatial extender's spatial reference system (id,
// offsets, scales and coordinate system; dbgse_sp.h) and the engine's row
// of SPATIAL_REFERENCE_AUX (object flags and cluster tolerances), written
// through the engine's procedures zel_insert_sref_ax, zel_update_sref_ax
// and zel_delete_sref_ax. A reference without its row reads with object
// flags 0 and tolerances 0.
//
// The object flags of a coordinate reference are the bits of its flag word
// other than its status bits (no cluster tolerance, no values set).

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_SPATIALREFINFO;
typedef struct SgCoordRefRec* SG_COORDREF;

enum {
    DB_SREF_NOT_FOUND = 100, // db_get_srid: no reference matches
    DB_SREF_FETCH_ROWS = 100,
    // Ids that the lookup never gives (the engine's reserved range).
    DB_SREF_RESERVED_LOW = 2000000000,
    DB_SREF_RESERVED_HIGH = 2000001000
};

// The object flags of a coordinate reference, and setting them (the status
// bits stay).
int32_t db_coordref_get_object_flags(SG_COORDREF ref);
void db_coordref_set_object_flags(SG_COORDREF ref, int32_t flags);

// The id of a spatial reference equal to the coordinate reference (offsets,
// scales, definition, object flags and cluster tolerances; a reference
// without its SPATIAL_REFERENCE_AUX row counts with tolerances 0 and any
// flags): 0 with the id; 100 when none matches; -12; -51. With a stream, the
// answer is kept in the stream and an equal reference's next lookup runs no
// query.
int db_get_srid(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SG_COORDREF ref, LONG* srid);
// db_get_srid of the record's coordinate reference, without a stream; -255
// for none.
int S_sref_get_srid(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref, LONG* srid);

// Creates the record's reference (its id set): 0; -254 when an equal one
// exists (its id put in the record); -65; -51 or the failing step's code.
int DB_spatial_ref_create(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO* sref);
// The reference of the record's id takes the record's values: 0, -65,
// -255 (the system's name is null), -51 (also for an id without a system)
// or the failing step's code.
int DB_spatial_ref_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref);
// 0; -256 (in use) or -255, the auxiliary row kept; -51 (also for an id
// without a system).
int DB_spatial_ref_delete(_DB_ConnectionRecord* conn, LONG srid);

// The references under the WHERE text (none: every one); a marker in it is
// bound to srid. *list: one block of *count records (null for none) that
// the caller frees with DB_spatial_ref_info_list_free. 0, -12, -51.
int S_sref_query(_DB_ConnectionRecord* conn, const WCHAR* where, LONG srid,
                 ZE_SPATIALREFINFO** list, LONG* count);
// Reads the reference of srid into the record (its earlier coordinate
// reference freed; the record owns the new one): 0, -65, -255, -51, -12.
int DB_spatial_ref_get_info(_DB_ConnectionRecord* conn, LONG srid, ZE_SPATIALREFINFO* sref);
// Every reference: 0, -65, -51, -12.
int DB_spatial_ref_get_info_list(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO** list, LONG* count);
void DB_spatial_ref_info_free(ZE_SPATIALREFINFO* sref);
void DB_spatial_ref_info_list_free(ZE_SPATIALREFINFO* list, LONG count);
