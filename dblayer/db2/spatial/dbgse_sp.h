#pragma once

// The layer's calls of the spatial extender's procedures (schema db2gse):
// registering and unregistering the spatial column of a layer or of a
// raster column, creating, altering and dropping spatial reference systems
// and the coordinate systems they name. Each call runs on the current
// (ordinary) connection; the catalogue reads it needs come first.
//
// A procedure answers with a message code and text: null or 0 is success,
// and every function lists the codes it accepts and maps. On failure the
// connection's extended error holds the DBMS error or the procedure's
// message (its code as the native code).
//
// Transactions: registering, dropping a spatial reference system and
// altering a coordinate system leave the work for the caller to commit;
// unregistering, creating a coordinate system and creating or altering a
// spatial reference system commit it themselves.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct ZE_RASCOLINFO;
struct ZE_SPATIALREFINFO;
typedef struct SgCoordRefRec* SG_COORDREF;

enum {
    DB_GSE_MSG_UNITS = 2048,             // message text of a procedure
    DB_GSE_NAME_UNITS = 64,              // names of systems as read back
    DB_GSE_MAX_ENGINE_SRID = 1999999999, // new spatial reference ids stay below
    DB_GSE_NOT_FOUND = 100               // no system of that id
};

// Engine codes of these calls.
enum {
    DB_GSE_ERR_COLUMN = -129,   // the column cannot be registered
    DB_GSE_ERR_NO_SREF = -255,  // no such spatial reference
    DB_GSE_ERR_SREF_USED = -256 // the spatial reference is in use
};

// The spatial extender's message codes the layer tells apart.
enum {
    DB_GSE_MSG_WARNING = 1,
    DB_GSE_MSG_REGISTERED = -6,
    DB_GSE_MSG_NO_SRS = -7,
    DB_GSE_MSG_NO_COLUMN = -8,
    DB_GSE_MSG_OTHER_SRS = -1003,
    DB_GSE_MSG_NOT_REGISTERED = -1006,
    DB_GSE_MSG_UNKNOWN_COLUMN = -1009,
    DB_GSE_MSG_SRS_IN_USE = -1045
};

// Registers the layer's spatial column (owner, table, spatial column)
// with the spatial reference system of srid: 0; 100 when no system has
// that id; -129 (message -8 or SQLSTATE 23512); -19 (message -1003); -51.
int db_sp_gselayers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, LONG srid);
// The same for a raster column (its owner, table and raster column).
int db_sp_gselayers_def_raster_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                      LONG srid);
// Unregisters owner.table.column: 0 (committed); -20 (message -1006 or
// -1009); -51.
int db_sp_gselayers_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                               const WCHAR* column);
int db_sp_gselayers_def_raster_delete(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                      const WCHAR* table, const WCHAR* column);

// A new spatial reference system for the coordinate reference, in a
// coordinate system of its definition (found or made): its id, the next
// one below 1999999999, is in *srid from the moment it is chosen. 0 or -51.
int db_sp_gsespatialref_def_insert(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid);
// The system of the record's id takes the record's offsets, scales and
// coordinate system (found or made); name and description stay. 0, -255
// (its name is null), -51.
int db_sp_gsespatialref_def_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref);
// Drops the system of srid: 0; -255 (message -7, or a null name); -256
// (message -1045: in use); -51 (also when no system has the id).
int db_sp_gsespatialref_def_delete(_DB_ConnectionRecord* conn, LONG srid);
// The coordinate system that the reference's spatial reference system
// (its srid) uses takes the reference's definition: 0 (also when it has
// it already); -255 (no such system); -51.
int db_sp_gsecoordsys_def_alter(_DB_ConnectionRecord* conn, SG_COORDREF ref);

// ---- Catalogue reads --------------------------------------------------------------

// The name of the spatial reference system of srid (DB_GSE_NAME_UNITS):
// 0, 100 (no such system: name empty), -51.
int S_db_odbc_get_srsname(_DB_ConnectionRecord* conn, LONG srid, WCHAR* name);
// The coordinate system whose definition is the reference's ("UNKNOWN"
// without one; name of DB_GSE_NAME_UNITS): 0, 100 (none), -51.
int S_db_odbc_get_coordsys(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SG_COORDREF ref,
                           WCHAR* name);
// A new coordinate system of the reference's definition ("UNKNOWN"
// without one), named by the first free number after the count of
// systems: 0 with the name (DB_GSE_NAME_UNITS; committed), -51.
int S_db_odbc_insert_coordsys(_DB_ConnectionRecord* conn, SG_COORDREF ref, WCHAR* name);
