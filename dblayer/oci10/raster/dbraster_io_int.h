#pragma once

// What the raster band, raster and tile code shares inside the layer: the
// failure thrown by its statement steps, a statement text built from
// pieces, and the statement steps that throw.
//
// Operations throw ZelOCIError for a DBMS failure and a plain int (a
// negative engine code) otherwise; the entry points catch both.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ZelCursor.h"
#include "ZelOCIError.h"
#include "ZelSQLString.h"
#include "dberror.h"
#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct STREAM_ROW;
struct _DB_StreamRecord;

namespace dbraster {

// A failed statement step throws a ZelOCIError (the Oracle error and the
// engine code it gives); statement texts are ZelSQLStrings; a statement of
// its own is a ZelCursor on the connection, a stream's slot a ZelCursor
// over that slot.

// Throws the statement's failure: its Oracle error with -51 (or the negative
// code the step gave when it is not a DBMS code).
[[noreturn]] void throwStatement(DB_SDA_DEF* sda, int rc);
// 0 and 1403 pass; any other result throws.
inline int check(DB_SDA_DEF* sda, int rc) {
    if (rc != 0 && rc != 1403)
        throwStatement(sda, rc);
    return rc;
}

// The slot on the stream's (or connection's) session: initialised when it
// was never used.
void openSlot(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda);
// The slot holds a prepared statement.
bool slotPrepared(const DB_SDA_DEF* sda);
// Prepares the text on the slot with the numbers of binds and defines.
void prepareSlot(DB_SDA_DEF* sda, int binds, int defines, const WCHAR* sql);
void bindInt(DB_SDA_DEF* sda, const char* name, int32_t* value);
// Binds the row key a keyed statement names last (":a<n>", n the row's
// columns) to *key, the row's last value; nothing for no row.
void bindRowKey(DB_SDA_DEF* sda, const STREAM_ROW* row, int32_t* key);
void defineInt(DB_SDA_DEF* sda, int position, int32_t* value, int16_t* ind = nullptr);
// Executes (iterations rows or, for a select, the first fetch of that many
// rows) with or without commit: 0 or 1403.
int executeSlot(DB_SDA_DEF* sda, uint32_t iterations, bool commit);
int fetchSlot(DB_SDA_DEF* sda, uint32_t rows);
void commitConnection(_DB_ConnectionRecord* conn);

// The entry point's handling of a thrown DBMS failure: recorded as the
// connection's (or the stream's) extended error and written to the error
// log with the name; its engine code.
int reportConnection(_DB_ConnectionRecord* conn, const char* name, const ZelOCIError& e);
int reportStream(_DB_StreamRecord* stream, const char* name, const ZelOCIError& e);

// Runs a stream entry point's work: 0 when it went through, a thrown DBMS
// failure reported as reportStream does, a thrown engine code as it is.
template <class Work> int onStream(_DB_StreamRecord* stream, const char* name, Work work) {
    try {
        work();
    } catch (const ZelOCIError& e) {
        return reportStream(stream, name, e);
    } catch (int code) {
        return code;
    }
    return 0;
}

// A little-endian 32-bit unsigned value.
inline void putLe32(char* p, uint32_t v) {
    p[0] = char(v & 0xff);
    p[1] = char((v >> 8) & 0xff);
    p[2] = char((v >> 16) & 0xff);
    p[3] = char((v >> 24) & 0xff);
}
inline uint32_t getLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

} // namespace dbraster

struct DB_RasterStream;
struct DB_BAND_ARRAY;
struct DB_TILE_ARRAY;
struct DB_RasterBandList;
struct ZE_RASBANDINFO;

namespace dbraster {

// The band array: counters reset; buffer for `rows` rows allocated once
// (throws -12); column arrays carved.
void initBandArray(DB_BAND_ARRAY& array, int32_t rows);
void freeBandArray(DB_BAND_ARRAY& array);
// Defines the 18 band columns into the array.
void bindBandColumns(DB_SDA_DEF* sda, DB_BAND_ARRAY& array);
// The next row of the array into the record; consumed moves on.
void getNextRasterBand(DB_BAND_ARRAY& array, ZE_RASBANDINFO& band);
// The first array fetch (execute) or the next one: the rows it brought.
int32_t arrayFetchRows(DB_SDA_DEF* sda, int32_t capacity, int32_t& fetched, int32_t& consumed,
                       int32_t& end_status);
// The tile array of the tile and pixel queries: counters reset, the buffer
// (4 x R bytes) allocated once (throws -294 for R below row_bytes, -12),
// capacity rows of row_bytes bytes.
void initTileArray(DB_RasterStream& r, int64_t row_bytes);
// The next row of the tile array (fetching when it is used up): its slot
// index, or -1 at the end.
int32_t nextRow(DB_SDA_DEF* sda, DB_TILE_ARRAY& a);
// A stored tile longer than the `room` bytes read of it (its `length`, 0
// when the driver tells only that it was cut): the read refused with -294,
// the lengths in the stream's error and its log, rather than the tile
// handed on cut.
[[noreturn]] void refuseLongTile(_DB_StreamRecord* s, uint32_t length, int32_t room,
                                 const char* context);
// The tile query's statement prepared when it is new (with `columns`
// output columns) and the stream's raster constraint bound: the raster id
// and level under their names, one band under the band name or each under
// the name followed by its number, the envelope as :minx .. :maxy. The
// raster id is set to 0.
void bindTileConstraint(DB_SDA_DEF* sda, DB_RasterStream& r, bool fresh, int columns,
                        const char* id, const char* level, const char* band);
// Appends the record to a batch row's band list (throws -12).
void appendBand(DB_RasterBandList& list, const ZE_RASBANDINFO& band);
// The band lists of a query's batch made (rows_per_fetch of them, the first
// time) and emptied: their number.
int32_t resetBandLists(_DB_StreamRecord* s, DB_RasterStream& r);
// The raster ids of a band query's batch bound as the number table
// ":numtab" of the slot (the collection made on first use).
void bindRasterIdList(_DB_StreamRecord* s, DB_RasterStream& r, DB_SDA_DEF* sda);

} // namespace dbraster

// The mask of a raster column as RASTER_COLUMNS holds it: 0, -226 without
// the column, -65, or the DBMS failure recorded on the connection.
int db_raster_read_column_mask(_DB_ConnectionRecord* conn, LONG rastercolumn_id, int32_t* mask);
// Frees the band query's lists, nodes, array and collection of the state.
void db_raster_band_state_free(_DB_ConnectionRecord* conn, DB_RasterStream* state);
