#pragma once

// What the raster files of the DB2 layer share inside the room: the
// cursors the connection keeps and the row buffer of RASTER_COLUMNS reads.

#include <cstdint>

#include "dbcli.h"
#include "zelrecdefs.h"

struct _DB_ConnectionRecord;

namespace db2ras {

enum { kSrTextBytes = 1024 };

// One fetched RASTER_COLUMNS row with its spatial reference.
struct RascolRow {
    int32_t id;
    WCHAR description[66];
    WCHAR database[34];
    WCHAR owner[34];
    WCHAR table[162];
    WCHAR column[34];
    int32_t cdate;
    WCHAR keyword[34];
    uint32_t minimum_id;
    int32_t base_id;
    int32_t mask;
    double v[7]; // false x, false y, xy units, false z, z units, false m, m units
    char srtext[kSrTextBytes + 1];
    int32_t srid;
    double tol[3];
    db2cli::SQLLEN ind[23];
};

// One band row as the band reads fetch it.
struct BandRow {
    int32_t id, sequence, raster_id, flags;
    double extent[4];
    int32_t cdate, mdate, width, height, block_width, block_height;
    double origin_x, origin_y;
    int32_t types;
    WCHAR name[66];
    db2cli::SQLLEN ind[18];
};

} // namespace db2ras

// The connection's raster cursors (conn->raster_cursors, made at first use).
struct DB_RasterCursors {
    DB_CLI_DEF list;       // the raster-column list
    int32_t list_open;     // prepared and executed, rows remain
    db2ras::RascolRow row; // the list's row buffer
    DB_CLI_DEF band;       // the band cursor
    int32_t band_prepared;
    int32_t band_rastercolumn; // the raster column it was prepared for
    int32_t band_params;       // 1 with the raster-id filter, 0 without
    int32_t band_filter;       // the raster id of the running list (0: all)
    db2ras::BandRow band_row;
};

// The connection's cursors, made zero-filled when missing: null when memory
// runs out.
DB_RasterCursors* db_raster_cursors(_DB_ConnectionRecord* conn);
// Releases the band cursor when it serves the raster column (any column
// for an id below 0).
void db_rasterband_cursor_release(_DB_ConnectionRecord* conn, int32_t rastercolumn_id);
