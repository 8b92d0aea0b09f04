// Names of a raster column's own tables (raster, band, auxiliary, block and
// the spatial type's raster data table), qualified by the raster column's
// owner as the instance's RASTER_COLUMNS table records it, and the test
// whether a column text names a stream's raster column.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;

// A raster column's owner, business table and column as RASTER_COLUMNS
// holds them (DB_OWNER_UNITS, DB_TABLE_UNITS and DB_OWNER_UNITS units; any
// output may be null): 0, -226 when no raster column has the id, -65 without
// a connection, or -51 with the DBMS error recorded on the connection.
int db_rastercolumn_read_names(_DB_ConnectionRecord* conn, LONG rastercolumn_id, WCHAR* owner,
                               WCHAR* table, WCHAR* column);

// "owner.ZEL_RAS_<id>", "owner.ZEL_BND_<id>", "owner.ZEL_AUX_<id>",
// "owner.ZEL_BLK_<id>" and "owner.ZEL_RDT_<id>" with the raster column's
// owner; without the owner part when the raster column cannot be read. The
// stream may be null. out holds DB_NAME_OUT_UNITS units.
void db_make_raster_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                               LONG rastercolumn_id, WCHAR* out);
void db_make_band_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             LONG rastercolumn_id, WCHAR* out);
void db_make_auxiliary_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  LONG rastercolumn_id, WCHAR* out);
void db_make_block_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                              LONG rastercolumn_id, WCHAR* out);
void db_make_sdo_raster_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   LONG rastercolumn_id, WCHAR* out);

// 1 when the column text, parsed with the stream's user as the default
// owner, names the stream's raster column: its column part equals the
// raster column's name and, when it names a table, the table and owner
// equal the raster column's (compared exactly). 0 otherwise, also for a
// stream without a raster column or one whose raster column cannot be read.
int db_is_raster_column(_DB_StreamRecord* stream, const WCHAR* column);
