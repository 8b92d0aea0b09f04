// The tile query of a raster constraint and the pixel-data query of one
// band and level, over the block table and the band table.
#include <cstdio>
#include <cstring>

#include "dbconn.h"
#include "dbgeor_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbraster_io.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbstream.h"
#include "dbtile_room.h"
#include "dbtrans_io.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dbraster;

namespace dbraster {

// Counters reset; the buffer (4 x R bytes) allocated once; capacity rows of
// `row_bytes` bytes.
void initTileArray(DB_RasterStream& r, int64_t row_bytes) {
    DB_TILE_ARRAY& a = r.tile_array;
    a.fetched = a.consumed = a.end_status = 0;
    // The row is measured against buffer_words while the buffer holds four bytes for each word, so
    // a newly made buffer has room for at least four rows.
    if (row_bytes <= 0 || int64_t(r.buffer_words) < row_bytes)
        throw int(DB_RASTER_BUFFER_TOO_SMALL);
    // A buffer made once is kept for later queries, and its size then no longer follows
    // buffer_words. buffer_size is set only after the allocation succeeds; the fetch functions
    // take a size of 0 as a query that was never set up.
    if (a.buffer_size <= 0) {
        const size_t bytes = size_t(r.buffer_words) * 4;
        a.buffer = static_cast<char*>(ZES_buffer_alloc(bytes));
        if (a.buffer == nullptr)
            throw int(DB_ERR_NO_MEMORY);
        a.buffer_size = int32_t(bytes);
    }
    // With 65536 words the buffer has 262144 bytes, and rows of 16408 bytes give a capacity of 15;
    // the remainder stays unused.
    a.capacity = int32_t(a.buffer_size / row_bytes);
    if (a.capacity == 0)
        a.capacity = 1;
}

void refuseLongTile(_DB_StreamRecord* s, uint32_t length, int32_t room, const char* context) {
    // The code is thrown as an int so that it leaves through the catch (int) branches of the fetch
    // functions and becomes their return value.
    throw int(db_refuse_long_tile(&s->xerr, s->conn->error_log, length, room, context));
}

// The next row of the array: its slot index, or -1 at the end.
int32_t nextRow(DB_SDA_DEF* sda, DB_TILE_ARRAY& a) {
    // This does not advance consumed: the caller does that once it has taken the slot, and without
    // it the next call returns the same row. A set end_status stops further fetching, but rows
    // already in the array are still handed out first.
    if (a.consumed >= a.fetched) {
        if (a.end_status != 0 ||
            arrayFetchRows(sda, a.capacity, a.fetched, a.consumed, a.end_status) == 0) {
            a.fetched = a.consumed = a.end_status = 0;
            return -1;
        }
    }
    // The counters run on across batches, so the slot is the remainder: with a capacity of 15, row
    // 15 is in slot 0 and row 17 in slot 2.
    return a.consumed % a.capacity;
}

void bindTileConstraint(DB_SDA_DEF* sda, DB_RasterStream& r, bool fresh, int columns,
                        const char* id, const char* level, const char* band) {
    // A prepared statement is kept as long as its text is unchanged; fresh says that the text has
    // just been built and the slot must be prepared again.
    if (fresh || !slotPrepared(sda)) {
        // Raster id and level are two binds, each listed band adds one and an envelope four: three
        // bands with an envelope make 9, no band list and no envelope makes 2.
        const int binds = (r.band_count <= 0 ? 2 : r.band_count + 2) + (r.envelope_given ? 4 : 0);
        prepareSlot(sda, binds, columns, r.tile_sql);
    }
    // The addresses of the fields are bound, not their present values. DB_stream_fetch_tile()
    // relies on this when it changes raster_id without binding again, so r must stay where it is
    // while the statement is in use.
    bindInt(sda, id, &r.raster_id);
    bindInt(sda, level, &r.level);
    if (r.band_count == 1) {
        bindInt(sda, band, &r.bands[0]);
    } else {
        for (int32_t i = 0; i < r.band_count; ++i) {
            char name[48];
            // The placeholder carries the band number, not its index: bands 2 and 5 bind
            // :sequence_nbr2 and :sequence_nbr5. generateTileQuery() writes the same names, and
            // the two must change together.
            std::snprintf(name, sizeof name, "%s%d", band, int(r.bands[i]));
            bindInt(sda, name, &r.bands[i]);
        }
    }
    if (r.envelope_given) {
        bindInt(sda, ":miny", &r.min_row);
        bindInt(sda, ":minx", &r.min_column);
        bindInt(sda, ":maxy", &r.max_row);
        bindInt(sda, ":maxx", &r.max_column);
    }
    // Clearing the id makes the first fetch of a nonzero raster id count as a change of raster,
    // which sets the array back to its start.
    r.raster_id = 0;
}

} // namespace dbraster

namespace {

constexpr int kRasterIoQueryGeoRasterKind = 2;
constexpr int kRasterIoQueryBadValue = -66;
constexpr uint16_t kRasterIoQueryCut = 1406; // the driver's code of a value fetched in part

// The stored length of the tile in a slot of slot_size bytes; a stored
// tile longer than its slot was read in part and is refused.
uint32_t storedTileLength(_DB_StreamRecord* s, const char* slot, int32_t slot_size,
                          const char* context) {
    // The driver puts a four-byte little-endian length before the tile bytes in each slot.
    const uint32_t length = getLe32(slot);
    // The prefix takes part of the slot: one of 16388 bytes has room for a tile of 16384, and a
    // stored length of 20000 is refused instead of handing out a cut tile.
    if (length > uint32_t(slot_size) - 4)
        refuseLongTile(s, length, slot_size - 4, context);
    return length;
}

// The tile query and the pixel query both run in this slot and share the stream's one tile array,
// so their rows cannot be read side by side.
DB_SDA_DEF* tileSlot(_DB_StreamRecord* s) {
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_TILE];
    openSlot(s->conn, sda);
    return sda;
}

void generateTileQuery(_DB_StreamRecord* s, DB_RasterStream& r, bool& fresh) {
    // A null tile_sql is the sign that the text must be built. The band numbers, the presence of
    // an envelope and the interleave are written into the text, so a change to one of them takes
    // effect only after tile_sql is null again.
    fresh = r.tile_sql == nullptr;
    if (!fresh)
        return;
    WCHAR band[DB_NAME_OUT_UNITS] = {0};
    db_make_block_table_name(s->conn, s, s->rastercolumn_id, r.tile_table_name);
    db_make_band_table_name(s->conn, s, s->rastercolumn_id, band);
    char index[32];
    std::snprintf(index, sizeof index, "ZEL_BLK_%d_UK", int(s->rastercolumn_id));
    ZelSQLString sql;
    sql.add("SELECT /*+ USE_NL (blk bnd) INDEX (")
        .add(r.tile_table_name)
        .add(" ")
        .add(index)
        .add(") */ ")
        .line();
    // The order of this list is fixed by prepareTileQuery(), which defines the six integers as
    // positions 1 to 6 and the block as 7. The pixel count is worked out by the DBMS, 16384 for
    // blocks of 128 by 128.
    sql.add("blk.rasterband_id, rrd_factor, row_nbr, col_nbr, band_types, "
            "block_width*block_height, block_data");
    sql.add(" ").line();
    sql.add("FROM ").add(band).add(" bnd, ").add(r.tile_table_name).add(" blk ").line();
    sql.add("WHERE blk.rasterband_id = bnd.rasterband_id AND raster_id = :raster_id ").line();
    // A single band uses the plain name :sequence_nbr, which is what bindTileConstraint() binds
    // for a count of 1. With a count of 0 no condition is added and the tiles of all bands come
    // back.
    if (r.band_count == 1) {
        sql.add("AND sequence_nbr = :sequence_nbr ").line();
    } else if (r.band_count > 1) {
        sql.add("AND (sequence_nbr IN (:sequence_nbr").add(r.bands[0]);
        for (int32_t i = 1; i < r.band_count; ++i)
            sql.add(", :sequence_nbr").add(r.bands[i]);
        sql.add(")) ").line();
    }
    sql.add("AND rrd_factor = :rrd_factor");
    if (r.envelope_given)
        sql.add(" AND (row_nbr >= :miny AND row_nbr <= :maxy")
            .add(" AND col_nbr >= :minx AND col_nbr <= :maxx)");
    // With two bands, interleave 1 returns both bands of tile (0,0) before the next tile, while
    // other values return all tiles of the first band before the second. A value of -1 leaves the
    // order to the DBMS.
    if (r.interleave == 1)
        sql.add(" ORDER BY row_nbr, col_nbr, sequence_nbr");
    else if (r.interleave != -1)
        sql.add(" ORDER BY sequence_nbr, row_nbr, col_nbr");
    // The text passes to the stream state, because later calls prepare from it after this builder
    // is gone.
    r.tile_sql = sql.release();
}

void prepareTileQuery(_DB_StreamRecord* s, DB_RasterStream& r, bool fresh) {
    DB_SDA_DEF* sda = tileSlot(s);
    // Binding comes first because it prepares the statement when needed, and the defines below
    // need a prepared statement.
    bindTileConstraint(sda, r, fresh, 7, ":raster_id", ":rrd_factor", ":sequence_nbr");
    DB_TILE_ARRAY& a = r.tile_array;
    // The slot size is not worked out here; it has to be set on the tile array before this query
    // is initialized.
    if (a.slot_size <= 0)
        throw int(kRasterIoQueryBadValue);
    // The 24 bytes are the six four-byte integers that each row needs beside its tile slot.
    initTileArray(r, int64_t(a.slot_size) + 24);
    const size_t n = size_t(a.capacity);
    char* p = a.buffer;
    int32_t** const ints[6] = {&a.band_ids, &a.levels,     &a.rows,
                               &a.columns,  &a.band_types, &a.pixel_counts};
    // The buffer is laid out by column: six arrays of n integers, then n tile slots. For n = 10
    // the arrays start at bytes 0, 40, 80, 120, 160 and 200, and the tiles at 240. Having the
    // integers first keeps them aligned whatever the slot size is.
    for (int32_t** out : ints) {
        *out = reinterpret_cast<int32_t*>(p);
        p += 4 * n;
    }
    a.data = p;
    a.lengths = nullptr;
    a.stored_lengths = nullptr;
    a.cut_codes = nullptr;
    for (int i = 0; i < 6; ++i)
        defineInt(sda, i + 1, *ints[i]);
    // No separate length array is passed, since this external type carries the length inside the
    // slot, where storedTileLength() reads it.
    check(sda, db_sda_define_by_pos(sda, 7, a.data, a.slot_size, oradrv::ext::LBI, nullptr, nullptr,
                                    nullptr));
}

} // namespace

int DB_stream_init_raster_query(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    if (stream->rastercolumn_id <= 0)
        return DB_RASTER_NO_COLUMN;
    // This storage kind has its own query and leaves before the constraint test below;
    // DB_stream_fetch_tile() later branches on the same field.
    if (stream->raster_storage == kRasterIoQueryGeoRasterKind)
        return db_geor_init_tile_query(stream);
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    if (!r->constraint_set)
        return ZE_INVALID_POINTER;
    // Only the statement is set up here. The raster id comes with each fetch, so one initialized
    // query can serve several rasters in turn.
    return onStream(stream, "RasterTileQuery::initialize()", [&] {
        bool fresh = false;
        generateTileQuery(stream, *r, fresh);
        prepareTileQuery(stream, *r, fresh);
    });
}

int DB_stream_fetch_tile(_DB_StreamRecord* stream, LONG raster_id, DB_RASTER_TILE* tile) {
    if (stream == nullptr || tile == nullptr)
        return ZE_INVALID_POINTER;
    DB_RasterStream* r = stream->raster_state;
    DB_SDA_DEF* sda = &stream->raster_sda[DB_RASTER_SDA_TILE];
    if (r == nullptr || r->tile_array.buffer_size <= 0 || !slotPrepared(sda))
        return ZE_INVALID_POINTER;
    try {
        DB_TILE_ARRAY& a = r->tile_array;
        // Another raster id drops what is left of the previous raster's rows, and the zeroed
        // counters make nextRow() fetch again with the new id, which the statement reads through
        // its bound address.
        if (raster_id != r->raster_id) {
            r->raster_id = raster_id;
            a.fetched = a.consumed = a.end_status = 0;
        }
        const int32_t k = nextRow(sda, a);
        if (k < 0)
            return ZE_FINISHED;
        if (stream->raster_storage == kRasterIoQueryGeoRasterKind) {
            db_geor_tile_of_row(stream, k, tile);
            ++a.consumed;
            return 0;
        }
        const char* slot = a.data + size_t(k) * size_t(a.slot_size);
        // The row is counted before its length is checked, so a tile that is refused is passed
        // over by the next call rather than refused again.
        ++a.consumed;
        const uint32_t length =
            storedTileLength(stream, slot, a.slot_size, "DB_stream_fetch_tile()");
        tile->band_id = a.band_ids[k];
        tile->level = a.levels[k];
        // Stored positions become the caller's by taking off the offset: stored row 12 with an
        // offset of 10 is reported as row 2.
        tile->row = a.rows[k] - r->row_offset;
        tile->column = a.columns[k] - r->column_offset;
        tile->band_types = a.band_types[k];
        tile->pixel_count = a.pixel_counts[k];
        tile->length = int32_t(length);
        // The pointer leads into the array buffer, just past the length prefix. A later fetch can
        // overwrite the slot, so a caller that needs the bytes longer must copy them first.
        tile->data = const_cast<char*>(slot) + 4;
    } catch (const ZelOCIError& e) {
        return reportStream(stream, "DB_stream_fetch_tile()", e);
    } catch (int code) {
        return code;
    }
    return 0;
}

// ---- Pixel data ----------------------------------------------------------------------

namespace {

void pixelOutputBind(DB_RasterStream& r, DB_SDA_DEF* sda, int32_t max_tile_bytes) {
    DB_TILE_ARRAY& a = r.tile_array;
    a.slot_size = max_tile_bytes;
    // Each row needs 8 bytes for its row and column numbers beside the slot. With a capacity of
    // 100, rows start at byte 0, columns at 400 and tiles at 800.
    initTileArray(r, int64_t(max_tile_bytes) + 8);
    const size_t n = size_t(a.capacity);
    a.rows = reinterpret_cast<int32_t*>(a.buffer);
    a.columns = reinterpret_cast<int32_t*>(a.buffer + 4 * n);
    a.data = a.buffer + 8 * n;
    a.cut_codes = nullptr;
    defineInt(sda, 1, a.rows);
    defineInt(sda, 2, a.columns);
    check(sda, db_sda_define_by_pos(sda, 3, a.data, a.slot_size, oradrv::ext::LBI, nullptr, nullptr,
                                    nullptr));
}

void pixelRun(_DB_StreamRecord* s, DB_RasterStream& r, int32_t max_tile_bytes) {
    DB_SDA_DEF* sda = tileSlot(s);
    // The statement text here has no parts that vary with the request, so a new pixel query only
    // needs new values in the bound fields. The outputs are defined again only when the slots are
    // too small: slots of 16388 bytes serve a request for 8196 as they are, while one for 32772
    // makes larger slots and fewer rows per batch.
    if (slotPrepared(sda)) {
        if (r.tile_array.slot_size < max_tile_bytes)
            pixelOutputBind(r, sda, max_tile_bytes);
        else
            r.tile_array.fetched = r.tile_array.consumed = r.tile_array.end_status = 0;
        return;
    }
    db_make_block_table_name(s->conn, s, s->rastercolumn_id, r.tile_table_name);
    ZelSQLString sql;
    sql.add("SELECT /*+ FIRST_ROWS(4) */ row_nbr, col_nbr, block_data FROM ")
        .add(r.tile_table_name)
        .add(" ")
        .line();
    sql.add("WHERE ").line();
    sql.add("rasterband_id = :rasterband_id ").line();
    sql.add("AND rrd_factor = :rrd_factor ").line();
    sql.add("AND row_nbr >= :miny AND row_nbr <= :maxy ").line();
    sql.add("AND col_nbr >= :minx AND col_nbr <= :maxx");
    prepareSlot(sda, 6, 3, sql.c_str());
    // The six bound fields are filled by DB_stream_query_pixel_data() before this runs, on the
    // first call and on each reuse.
    bindInt(sda, ":rasterband_id", &r.pixel_band);
    bindInt(sda, ":rrd_factor", &r.pixel_level);
    bindInt(sda, ":miny", &r.pixel_min_row);
    bindInt(sda, ":maxy", &r.pixel_max_row);
    bindInt(sda, ":minx", &r.pixel_min_column);
    bindInt(sda, ":maxx", &r.pixel_max_column);
    pixelOutputBind(r, sda, max_tile_bytes);
}

} // namespace

int DB_stream_query_pixel_data(_DB_StreamRecord* stream, LONG raster_id, LONG band, LONG level,
                               const ENVELOPE* envelope, LONG column_offset, LONG row_offset,
                               LONG max_tile_bytes, int georaster, int) {
    if (stream == nullptr || stream->conn == nullptr || envelope == nullptr)
        return ZE_INVALID_POINTER;
    // Equal bounds are accepted and mean a single row or column of tiles, as both ends are
    // inclusive in the query.
    if (envelope->minx > envelope->maxx || envelope->miny > envelope->maxy || max_tile_bytes <= 0)
        return kRasterIoQueryBadValue;
    if (georaster) {
        DB_RasterStream* r = db_raster_stream(stream);
        if (r == nullptr)
            return DB_ERR_NO_MEMORY;
        // The offsets are kept because DB_stream_next_pixel_data() takes them off again.
        r->column_offset = column_offset;
        r->row_offset = row_offset;
        int32_t c0 = int32_t(envelope->minx), c1 = int32_t(envelope->maxx);
        int32_t r0 = int32_t(envelope->miny), r1 = int32_t(envelope->maxy);
        if (level == 0) {
            c0 += column_offset;
            c1 += column_offset;
            r0 += row_offset;
            r1 += row_offset;
        }
        return db_geor_pixel_query(stream, raster_id, band, level, c0, r0, c1, r1, max_tile_bytes);
    }
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    r->column_offset = column_offset;
    r->row_offset = row_offset;
    r->pixel_level = level;
    r->pixel_min_column = int32_t(envelope->minx);
    r->pixel_max_column = int32_t(envelope->maxx);
    r->pixel_min_row = int32_t(envelope->miny);
    r->pixel_max_row = int32_t(envelope->maxy);
    // Only level 0 is shifted: columns 0 to 3 with an offset of 10 are looked up as 10 to 13.
    // Other levels use the envelope as given, and DB_stream_next_pixel_data() makes the same
    // distinction.
    if (level == 0) {
        r->pixel_min_column += column_offset;
        r->pixel_max_column += column_offset;
        r->pixel_min_row += row_offset;
        r->pixel_max_row += row_offset;
    }
    // The block table is searched by band id alone on this path; the raster id serves only the
    // branch above.
    r->pixel_band = band;
    return onStream(stream, "DB_stream_query_pixel_data()",
                    [&] { pixelRun(stream, *r, max_tile_bytes); });
}

int DB_stream_next_pixel_data(_DB_StreamRecord* stream, LONG* row, LONG* column, char** data,
                              LONG* length, int georaster, LONG georaster_tile_length) {
    if (stream == nullptr || data == nullptr || length == nullptr)
        return ZE_INVALID_POINTER;
    DB_RasterStream* r = stream->raster_state;
    DB_SDA_DEF* sda = &stream->raster_sda[DB_RASTER_SDA_TILE];
    if (r == nullptr || r->tile_array.buffer_size <= 0 || !slotPrepared(sda))
        return ZE_INVALID_POINTER;
    try {
        DB_TILE_ARRAY& a = r->tile_array;
        const int32_t k = nextRow(sda, a);
        if (k < 0)
            return ZE_FINISHED;
        int32_t tr = a.rows[k], tc = a.columns[k];
        // This undoes the shift made when the query was set up, so stored column 12 with an offset
        // of 10 comes back as 2.
        if (r->pixel_level == 0) {
            tr -= r->row_offset;
            tc -= r->column_offset;
        }
        char* slot = a.data + size_t(k) * size_t(a.slot_size);
        ++a.consumed;
        // The position is optional, but it is written only when both pointers are given.
        if (row != nullptr && column != nullptr) {
            *row = tr;
            *column = tc;
        }
        if (georaster) {
            // The block as stored; its length the caller's, or for a
            // length of 0 or less the stored one (a compressed block).
            if (a.cut_codes != nullptr && a.cut_codes[k] == kRasterIoQueryCut)
                refuseLongTile(stream, 0, a.slot_size, "DB_stream_next_pixel_data()");
            *data = slot;
            *length = georaster_tile_length > 0 ? georaster_tile_length : LONG(a.stored_lengths[k]);
            // In this branch the data starts at the first byte of the slot; the branch below has a
            // length prefix to step over.
            return 0;
        }
        const uint32_t stored =
            storedTileLength(stream, slot, a.slot_size, "DB_stream_next_pixel_data()");
        *data = slot + 4;
        *length = LONG(stored);
    } catch (const ZelOCIError& e) {
        return reportStream(stream, "DB_stream_next_pixel_data()", e);
    } catch (int code) {
        return code;
    }
    return 0;
}
