#pragma once

// Raster storage of the DB2 layer: what the raster-column, band and raster
// files share. A raster column n of a user table owns four tables in the
// schema of the table's owner: ZEL_RAS_n (one row per raster), ZEL_BND_n
// (one row per band), ZEL_AUX_n (serialized band objects) and ZEL_BLK_n
// (the pixel blocks of every pyramid level, a saved copy of a block under
// its negated band id).
//
// The functions return 0 or a negative engine code; a DBMS failure is -51
// with the DB2 diagnostic in the connection's extended error.

#include <cstdint>

#include "zeldb_codes.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// The block rectangle (ENVELOPE), the raster column's mask bits and the raster
// codes the server also reads come from the interface; the layer's own codes
// follow.
enum {
    DB_RAS_COLUMN_EXISTS = -194,
    DB_RAS_TABLE_HAS_TWO = -247,
    DB_RAS_BAND_OBJECT_EXISTS = -232,
    DB_RAS_BAND_NOT_FOUND = -233,
    DB_RAS_RASTER_EXISTS = -234,
    DB_RAS_RASTER_NOT_FOUND = -235,
    DB_RAS_BAND_SEQUENCE_USED = -258,
    DB_RAS_BAD_OBJECT_TYPE = -66,
    DB_RAS_NULL_ARGUMENT = -65,
    DB_RAS_NO_SOURCE = -1
};

// The four per-column tables.
enum DB_RasterTableKind { DB_RAS_TABLE = 0, DB_BND_TABLE = 1, DB_AUX_TABLE = 2, DB_BLK_TABLE = 3 };

// "<owner>.ZEL_<kind>_<id>" with the owner of the raster column's
// RASTER_COLUMNS row; without an owner part when that row cannot be read.
void db_make_raster_table_name(_DB_ConnectionRecord* conn, DB_RasterTableKind kind,
                               int32_t rastercolumn_id, WCHAR* out);
// The same with the owner given (null or empty: no owner part).
void db_make_raster_table_name_of(const WCHAR* owner, DB_RasterTableKind kind,
                                  int32_t rastercolumn_id, WCHAR* out);

// The releases of the instance close: the raster-column list cursor and
// the band cursor kept in the connection.
void db_raster_release(_DB_ConnectionRecord* conn);

// The raster column of an edit stream's table, when the registration has
// one and the column names (bare, qualified by the table, or "*") name it:
// the stream takes its name, table and id, after the user's access to it
// (access: 8 insert, 4 update) is checked (-25). 0 without one.
struct _DB_StreamRecord;
struct ZE_REGINFO;
int db_raster_column_init(_DB_StreamRecord* stream, int16_t count, WCHAR* const* columns,
                          const WCHAR* table, const ZE_REGINFO* registration, int32_t access);
// The tile insert of an edit stream whose raster column is set up,
// prepared once: 0 (also without a raster column), or the failure.
int db_raster_edit_setup(_DB_StreamRecord* stream);
