#pragma once

// Raster columns on DB2: the rows of RASTER_COLUMNS read with their spatial
// reference (the Spatial Extender's catalogue joined with the engine's
// cluster tolerances), listed through the connection's list cursor,
// written through the engine's procedures (or plain SQL), the current
// user's access to a raster column and the connection's cache of the
// definitions read.
//
// A record's coordinate reference is the caller's: a read fills it when
// the raster column has a spatial reference and leaves the record without
// one (null) when it has none.

#include <cstdint>

#include "dbraster.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_RASCOLINFO;
struct ZE_REGINFO;

// ---- Reads ------------------------------------------------------------------------

// One raster column by id: 0, -226 (no row), -25 (the user may not read it;
// the record is filled all the same), -51.
int DB_rastercolumn_get_info_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   LONG rastercolumn_id, ZE_RASCOLINFO* rascol);
// By table ("[db.][owner.]table", the default owner filling a missing one)
// and column; without a column the table must have one raster column only
// (-247 for two). -65 for a null or empty table or owner or a null record.
int DB_rastercolumn_get_info_by_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                     const WCHAR* table, const WCHAR* column, const WCHAR* user,
                                     ZE_RASCOLINFO* rascol);
// The raster column of a registered table (owner.table of the
// registration): 0 or -226.
int db_registration_rastercolumn(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                 ZE_RASCOLINFO* rascol);
// Every raster column the current user may read, by id: one block of *count
// records (null and 0 when none), freed with DB_rastercolumn_info_list_free
// (which frees their coordinate references too). -12.
int DB_rastercolumn_get_info_list(_DB_ConnectionRecord* conn, ZE_RASCOLINFO** list, LONG* count);
void DB_rastercolumn_info_list_free(ZE_RASCOLINFO* list, LONG count);
// The list cursor: each call fills the record with the next raster column
// (the record's coordinate reference, when it has one, takes the spatial
// reference); -4 at the end; -25 for a row the user may not read.
int db_rastercolumn_First(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol);
int db_rastercolumn_Next(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol);
// The user's access mask in the record: 30 for the owner, else what the
// user holds on both the user table and the block table. 0, -25 without
// SELECT, or the privilege read's failure.
int db_rastercolumn_get_access(_DB_ConnectionRecord* conn, const WCHAR* user,
                               ZE_RASCOLINFO* rascol);

// ---- Writes -----------------------------------------------------------------------

// zel_insert_raster (creation date now; srid found or made for the
// record's coordinate reference, NULL without one), then the Spatial
// Extender's registration of the column: 0, -194 (exists), -51.
int DB_sp_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// zel_update_raster, then the spatial reference: altered in place when
// only this raster column uses it, else a srid found or made for the
// record's reference. Nothing is committed.
int DB_sp_rastercolumn_def_update(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// zel_delete_raster, the Extender's registration removed, committed.
int DB_sp_rastercolumn_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id);
// zel_rename_raster; nothing is committed.
int DB_sp_rastercolumn_def_rename(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                  const WCHAR* table);
// The row with plain SQL, registered with the Extender and committed.
int DB_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Other databases' roads: -1 (delete, update), 0 (load mode, view ids,
// which leaves its outputs as they were).
int DB_rastercolumn_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id);
int DB_rastercolumn_def_update(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
int DB_rastercolumn_set_load_mode(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG mode);
int DB_view_rastercolumn_get_ids(_DB_ConnectionRecord* conn, LONG base_id, LONG* count, LONG** ids);

// ---- Cache --------------------------------------------------------------------------

// The time of the last raster-column change as the server reports it (the
// current time without a server).
int32_t db_rastercolumn_get_TLM(_DB_ConnectionRecord* conn);
// Forgets the entry of the record's table and column, or (null record) of
// the id.
void db_rastercolumn_cache_delete(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG rastercolumn_id);
