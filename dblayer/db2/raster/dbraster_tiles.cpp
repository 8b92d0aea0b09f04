// The tiles of a stream's raster column on DB2: the tile query of a raster
// constraint, the pixel-data query of one band and level, the tile insert
// and the conflict-tile save of the raster pipeline, and the raster set-up
// of an edit stream.
//
// A tile row of the block table holds its data behind a 4-byte
// little-endian length. The stream keeps its raster work (constraint,
// offsets, bound words) in its tile work record, the fetched tile in its
// first tile buffer, and its statements in the stream's statement
// descriptors; a close releases all of them.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbrasbnd_io.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "dbstream.h"
#include "dbtile_room.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kBadValue = -66;
constexpr int kSqlSyntax = -42; // the statement was refused as SQL
// Bounds the bands array of the work record and with it the band markers of the tile query; a
// constraint with more bands is refused.
constexpr int kMaxBands = 256;
constexpr int kCommitBytes = DB_RASTER_COMMIT_BYTES;

// The stream's statement descriptors of this file.
enum { kInsertStmt = 0, kConflictStmt = 1, kTileStmt = 3, kPixelStmt = 4 };

// Plain data only, since the record is allocated zeroed and no constructor runs: zero has to mean
// "not prepared, not executed, not given" for each flag. Prepared statements hold the addresses of
// many of these words, so the record must not move while one of them is in use.
struct RasterWork {
    // The raster constraint (DB_stream_set_raster_constraint).
    int32_t constraint_set;
    // The band count, the envelope flag and the interleave shape the text of the tile query; the
    // level is only a bound value.
    int32_t level, band_count, envelope_given, interleave;
    int32_t min_column, min_row, max_column, max_row;
    int32_t bands[kMaxBands];
    // The offsets are subtracted from the stored row and column when a fetched tile is handed out.
    int32_t column_offset, row_offset, max_tile_bytes;
    // The tile query: prepared for the constraint's shape; its raster id.
    int32_t tile_prepared;
    int32_t tile_slot_bytes;
    const char* tile_slot; // where its block column is defined
    int32_t raster_id;
    // 1 from a successful execution until the rows run out or the query is restarted; it tells the
    // next fetch whether to execute first.
    int32_t executed;
    // The pixel query's bound words and slot.
    int32_t pixel_band, pixel_level, pixel_min_row, pixel_max_row, pixel_min_column,
        pixel_max_column;
    int32_t pixel_prepared, pixel_executed, pixel_slot;
    // The fetched row's columns.
    int32_t out_band_id, out_level, out_row, out_column, out_types, out_pixels;
    // Indicators 0 to 5 belong to the integer columns of the tile query and 6 to the block data.
    // The pixel query uses 0, 1 and 6 of the same array.
    SQLLEN out_ind[7];
    // Tile insert and conflict words.
    int32_t ins_band, ins_level, ins_row, ins_column;
    // Bound by address as the length of the block data, so it lives here and not on the stack of
    // the insert.
    SQLLEN ins_length;
    int32_t insert_prepared;
    int32_t conflict_band, conflict_level, conflict_row, conflict_column;
    int32_t conflict_prepared;
    // Tile bytes inserted outside a user transaction since the counter was last reset; decides
    // when the insert commits.
    int64_t bytes_since_commit;
};

// Creates the record on first use and returns null when memory runs out. The fetch calls read
// tile_work directly instead, because a stream without a record has no query to fetch from.
RasterWork* work(_DB_StreamRecord* s) {
    if (s->tile_work == nullptr)
        s->tile_work = std::calloc(1, sizeof(RasterWork));
    return static_cast<RasterWork*>(s->tile_work);
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: the bytes
// 10 27 00 00 (hex) give 10000.
uint32_t getLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

// The inverse of getLe32: 300 is written as 2C 01 00 00 (hex).
void putLe32(char* p, uint32_t v) {
    auto* u = reinterpret_cast<unsigned char*>(p);
    u[0] = static_cast<unsigned char>(v & 0xff);
    u[1] = static_cast<unsigned char>((v >> 8) & 0xff);
    u[2] = static_cast<unsigned char>((v >> 16) & 0xff);
    u[3] = static_cast<unsigned char>((v >> 24) & 0xff);
}

// The block table of the stream's raster column, kept in the stream.
int blockTable(_DB_StreamRecord* s) {
    // A name already made is reused; db_raster_column_init empties it whenever the stream's raster
    // column is set anew.
    if (s->block_table[0] != 0)
        return 0;
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    const int rc = DB_rastercolumn_get_info_by_id(s->conn, s, s->rastercolumn_id, &rec);
    // -25 still leaves the owner in the record, which is all the name needs; the access itself is
    // judged in db_raster_column_init.
    if (rc != 0 && rc != -25)
        return rc;
    db_make_raster_table_name_of(rec.owner, DB_BLK_TABLE, s->rastercolumn_id, s->block_table);
    return 0;
}

// The stream's tile slot of at least bytes bytes (tile buffer 0).
char* slotOf(_DB_StreamRecord* s, size_t bytes) {
    // A larger buffer is kept as it is, so the slot never shrinks here. When it has to grow, the
    // old content is lost and pointers into it, including tile data handed out earlier, go stale.
    if (s->tile_buffer[0] != nullptr && s->tile_bytes[0] >= bytes)
        return static_cast<char*>(s->tile_buffer[0]);
    if (s->tile_buffer[0] != nullptr)
        ZES_buffer_free(s->tile_buffer[0], s->tile_bytes[0]);
    s->tile_buffer[0] = ZES_buffer_alloc(bytes);
    // The size is kept beside the pointer because the free needs it; after a failed allocation
    // both say that there is no buffer.
    s->tile_bytes[0] = s->tile_buffer[0] != nullptr ? bytes : 0;
    return static_cast<char*>(s->tile_buffer[0]);
}

// The raster buffer of the stream (4 bytes a word of its setting).
int64_t bufferBytes(const _DB_StreamRecord* s) {
    // A setting of 1000 words gives 4000 bytes; zero or a negative setting takes the default.
    return 4 * int64_t(s->spec.reserved1 > 0 ? s->spec.reserved1 : DB_RASTER_BUFFER_WORDS);
}

// A failure of the statement: its diagnostic goes to the stream, the
// descriptor is freed and the line logged.
int failed(_DB_StreamRecord* s, DB_CLI_DEF* def, const char* line, int rc) {
    // The diagnostic is read from the descriptor, so this has to come before the free. Callers
    // that keep a prepared flag clear it themselves, because the statement is gone afterwards.
    db_cli_set_stream_err(def, s);
    db_cli_free(def);
    ZES_print_zelerr(s->conn->error_log, 0, line, rc);
    // A zero code is turned into an error, so that no caller takes a reported failure for success.
    return rc != 0 ? rc : ZE_DBMS_ERROR;
}

int bindInt(DB_CLI_DEF* def, int32_t* word) {
    return db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, word, 0, nullptr);
}

// A statement of the block table (format: its text with %U for the table)
// prepared on the descriptor afresh, its markers bound by address to the
// words in order: 0 or the failure (the caller reports it).
int prepareOnBlocks(_DB_StreamRecord* s, DB_CLI_DEF* def, const char* format, int32_t* const* words,
                    int count) {
    // Frees what the descriptor held before, so this serves the first preparation as well as one
    // after a failure. The words are bound to the markers in array order and have to outlive the
    // statement; a text may have more markers than words, as the tile insert has.
    db_cli_free(def);
    db_cli_init(s->conn, def);
    WCHAR sql[DB_NAME_OUT_UNITS + 256];
    ZES_wsprintf(sql, format, s->block_table);
    int rc = db_cli_prepare_stmt(def, sql);
    for (int i = 0; rc == 0 && i < count; ++i)
        rc = bindInt(def, words[i]);
    return rc;
}

// ---- The tile query ------------------------------------------------------------------

std::u16string tileQueryText(const _DB_StreamRecord* s, const RasterWork& w) {
    WCHAR band[DB_NAME_OUT_UNITS];
    // The band table is taken to have the block table's owner, so the owner is cut from the block
    // table's name: GIS.ZEL_BLK_7 gives GIS. A name without a dot gives an empty owner and an
    // unqualified band table.
    const WCHAR* dot = ZES_wstrrchr(s->block_table, u'.');
    std::u16string owner =
        dot != nullptr ? std::u16string(s->block_table, size_t(dot - s->block_table)) : u"";
    db_make_raster_table_name_of(owner.c_str(), DB_BND_TABLE, s->rastercolumn_id, band);
    std::u16string sql = u"SELECT blk.rasterband_id, rrd_factor, row_nbr, col_nbr, band_types, "
                         u"block_width*block_height, block_data FROM ";
    sql += band;
    sql += u" bnd, ";
    sql += s->block_table;
    sql += u" blk WHERE blk.rasterband_id = bnd.rasterband_id AND raster_id = ? ";
    // The markers have to appear in the order in which DB_stream_init_raster_query binds them:
    // raster id, bands, level, then the envelope. A constraint with no bands adds no condition and
    // so selects all bands of the raster; three bands give IN (?, ?, ?).
    if (w.constraint_set && w.band_count == 1) {
        sql += u"AND sequence_nbr = ? ";
    } else if (w.constraint_set && w.band_count > 1) {
        sql += u"AND (sequence_nbr IN (?";
        for (int32_t i = 1; i < w.band_count; ++i)
            sql += u", ?";
        sql += u")) ";
    }
    // This marker is there without a constraint too; the level is then 0.
    sql += u"AND rrd_factor = ?";
    if (w.constraint_set && w.envelope_given)
        sql += u" AND ( row_nbr >= ? AND row_nbr <= ?  AND col_nbr >= ? AND col_nbr <= ?  ) ";
    // Interleave 1 returns the tiles of the different bands at one position one after another;
    // other values return each band's tiles together before the next band's.
    sql += w.interleave == 1 ? u" ORDER BY row_nbr, col_nbr, sequence_nbr"
                             : u" ORDER BY sequence_nbr, row_nbr, col_nbr";
    return sql;
}

// The result columns over the work record and the slot.
int defineTileColumns(DB_CLI_DEF* def, RasterWork& w, char* slot, int32_t slot_bytes) {
    // The order has to match the select list of tileQueryText, with the block data as the seventh
    // column.
    int32_t* words[] = {&w.out_band_id, &w.out_level, &w.out_row,
                        &w.out_column,  &w.out_types, &w.out_pixels};
    int rc = 0;
    for (int i = 0; rc == 0 && i < 6; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, words[i], 0, &w.out_ind[i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_BINARY, slot, slot_bytes, &w.out_ind[6]);
    return rc;
}

// The next row of a tile or pixel query: 0, -4 at the end, or the failure.
int nextTileRow(_DB_StreamRecord* s, DB_CLI_DEF* def, int32_t* executed, const char* line) {
    int rc = 0;
    // Execution waits for the first fetch, so the bound words may still change between the set-up
    // and that fetch.
    if (!*executed) {
        rc = db_cli_execute_stmt(def, 1);
        if (rc != 0)
            return failed(s, def, line, rc);
        *executed = 1;
    }
    rc = db_cli_fetch(def);
    if (rc == DB_CLI_END_OF_ROWS) {
        // Closing the cursor and clearing the flag make the statement ready again: a further call
        // after ZE_FINISHED executes it once more and starts at the first row.
        db_cli_close(def);
        *executed = 0;
        return ZE_FINISHED;
    }
    if (rc != 0) {
        // The SQL state has to be looked at before failed frees the descriptor. 37000 is the state
        // for a syntax error or access violation; it replaces the general code both in the
        // stream's error and in the result.
        const bool syntax = db_cli_current_error(def, "37000") != 0;
        failed(s, def, line, rc);
        if (syntax) {
            s->xerr.zel_error = kSqlSyntax;
            return kSqlSyntax;
        }
        return rc;
    }
    return 0;
}

// The stored length of the fetched slot of slot_bytes bytes into *length.
// A stored tile longer than what the slot holds of it was read in part:
// DB_RASTER_BUFFER_TOO_SMALL, its lengths in the stream's error, rather
// than the tile handed on cut.
int storedLength(_DB_StreamRecord* s, const char* slot, SQLLEN fetched, int32_t slot_bytes,
                 uint32_t* length, const char* context) {
    *length = 0;
    // A NULL block, whose indicator is negative, and one too short for the length prefix count as
    // an empty tile, not as a failure.
    if (fetched < 4)
        return 0;
    // The indicator can give the full length of a block that was cut to the slot. With a slot of
    // 1100 bytes and 5004 reported, 1100 are held; a stored length of 5000 exceeds the 1096 bytes
    // behind the prefix and is refused.
    const SQLLEN held = fetched < SQLLEN(slot_bytes) ? fetched : SQLLEN(slot_bytes);
    const uint32_t stored = getLe32(slot);
    if (stored <= uint32_t(held) - 4) {
        *length = stored;
        return 0;
    }
    return db_refuse_long_tile(&s->xerr, s->conn->error_log, stored, int32_t(held) - 4, context);
}

} // namespace

// Sets the values only; DB_stream_init_raster_query has to follow before tiles are fetched. A null
// constraint means level 0, all bands, no envelope and order by band.
int DB_stream_set_raster_constraint(_DB_StreamRecord* stream, const ZE_RASCONSTRAINT* constraint,
                                    LONG column_offset, LONG row_offset, LONG max_tile_bytes) {
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    RasterWork* w = work(stream);
    if (w == nullptr)
        return ZE_OUT_OF_SVMEM;
    const bool given = constraint != nullptr;
    // Refused before anything in the record changes, so the earlier constraint stays in force.
    if (given && (constraint->band_count > kMaxBands ||
                  (constraint->band_count > 0 && constraint->bands == nullptr)))
        return kBadValue;
    // A prepared text of another shape goes.
    if (w->tile_prepared && (bool(w->constraint_set) != given ||
                             (given && (w->band_count != constraint->band_count ||
                                        w->envelope_given != constraint->envelope_given ||
                                        w->interleave != constraint->interleave)))) {
        // Only a change of shape costs a new preparation, since values are read through the bound
        // addresses. Going from bands 1, 2 to bands 3, 4 keeps the statement; going to band 3
        // alone drops it.
        db_cli_free(&stream->stmts[kTileStmt]);
        w->tile_prepared = 0;
        w->executed = 0;
    }
    w->constraint_set = given ? 1 : 0;
    if (given) {
        w->level = constraint->level;
        // A negative count is kept as 0, which means no restriction by band.
        w->band_count = constraint->band_count > 0 ? constraint->band_count : 0;
        for (int32_t i = 0; i < w->band_count; ++i)
            w->bands[i] = constraint->bands[i];
        w->envelope_given = constraint->envelope_given;
        w->min_column = constraint->min_column;
        w->min_row = constraint->min_row;
        w->max_column = constraint->max_column;
        w->max_row = constraint->max_row;
        w->interleave = constraint->interleave;
    } else {
        w->level = w->band_count = w->envelope_given = w->interleave = 0;
    }
    w->column_offset = column_offset;
    w->row_offset = row_offset;
    // Takes effect only at the next DB_stream_init_raster_query, which sizes the slot from it.
    w->max_tile_bytes = max_tile_bytes;
    return 0;
}

// Makes the tile query ready without executing it: it names the table, sizes the slot, prepares
// the statement if none of the right shape is left, and defines the result columns. The set-up
// works without a constraint too, as the work record starts out zeroed.
int DB_stream_init_raster_query(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(stream->conn);
    DB_stream_clear_xerr(stream);
    if (stream->rastercolumn_id <= 0)
        return DB_RASTER_NO_COLUMN;
    RasterWork* w = work(stream);
    if (w == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = blockTable(stream);
    if (rc != 0)
        return rc;
    // The room beyond the tile covers the 4-byte length and some slack: 16384 gives a slot of
    // 16484 bytes, which takes stored tiles of up to 16480. The sum is made in 64 bits so that a
    // large limit cannot wrap before it is compared.
    const int64_t slot_bytes = int64_t(w->max_tile_bytes) + 100;
    if (w->max_tile_bytes < 0 || bufferBytes(stream) < slot_bytes)
        return DB_RASTER_BUFFER_TOO_SMALL;
    char* slot = slotOf(stream, size_t(slot_bytes));
    if (slot == nullptr)
        return ZE_OUT_OF_SVMEM;
    DB_CLI_DEF* def = &stream->stmts[kTileStmt];
    if (w->tile_prepared && def->hstmt != nullptr) {
        // A kept statement may still have an open cursor from an unfinished fetch; it has to be
        // closed before the next execution.
        db_cli_close(def);
    } else {
        db_cli_free(def);
        db_cli_init(stream->conn, def);
        const std::u16string sql = tileQueryText(stream, *w);
        rc = db_cli_prepare_stmt(def, sql.c_str());
        // Markers by address: read at each execution.
        if (rc == 0)
            rc = bindInt(def, &w->raster_id);
        // Binding goes on from marker to marker, so these steps mirror the conditions in
        // tileQueryText; a condition added there needs its binding at the same place here.
        for (int32_t i = 0; rc == 0 && w->constraint_set && i < w->band_count; ++i)
            rc = bindInt(def, &w->bands[i]);
        if (rc == 0)
            rc = bindInt(def, &w->level);
        if (rc == 0 && w->constraint_set && w->envelope_given) {
            rc = bindInt(def, &w->min_row);
            if (rc == 0)
                rc = bindInt(def, &w->max_row);
            if (rc == 0)
                rc = bindInt(def, &w->min_column);
            if (rc == 0)
                rc = bindInt(def, &w->max_column);
        }
        if (rc != 0)
            return failed(stream, def, "DB_stream_init_raster_query Error (%d)\n", rc);
        w->tile_prepared = 1;
    }
    // The slot may have moved: the columns are defined again.
    db_cli_set_define_pos(def, 1);
    rc = defineTileColumns(def, *w, slot, int32_t(slot_bytes));
    if (rc != 0) {
        // The flag is cleared by hand because failed frees the statement; otherwise a later call
        // would take it for prepared.
        w->tile_prepared = 0;
        return failed(stream, def, "DB_stream_init_raster_query Error (%d)\n", rc);
    }
    w->tile_slot = slot;
    w->tile_slot_bytes = int32_t(slot_bytes);
    // No raster is current yet: the first fetch puts its raster id into the bound word and
    // executes.
    w->raster_id = 0;
    w->executed = 0;
    return 0;
}

// Returns one tile a call, in the order of the query. The same raster id goes on with the next row
// and another id starts that raster's tiles; ZE_FINISHED marks the end.
int DB_stream_fetch_tile(_DB_StreamRecord* stream, LONG raster_id, DB_RASTER_TILE* tile) {
    if (stream == nullptr || tile == nullptr)
        return ZE_INVALID_POINTER;
    auto* w = static_cast<RasterWork*>(stream->tile_work);
    DB_CLI_DEF* def = &stream->stmts[kTileStmt];
    if (w == nullptr || !w->tile_prepared || def->hstmt == nullptr)
        return ZE_INVALID_POINTER;
    // A pixel query of the stream may have moved the slot meanwhile.
    char* slot = slotOf(stream, size_t(w->tile_slot_bytes));
    if (slot == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The statement still has the old address as the target of its block column, so the columns
    // are defined again before the fetch writes to freed memory.
    if (slot != w->tile_slot) {
        db_cli_set_define_pos(def, 1);
        const int rc = defineTileColumns(def, *w, slot, w->tile_slot_bytes);
        if (rc != 0) {
            w->tile_prepared = 0;
            return failed(stream, def, "DB_stream_fetch_tile Error (%d)\n", rc);
        }
        w->tile_slot = slot;
    }
    if (raster_id != w->raster_id) {
        // The open cursor belongs to the earlier raster and has to be closed before the statement
        // can run with the new id.
        if (w->executed)
            db_cli_close(def);
        w->raster_id = raster_id;
        w->executed = 0;
    }
    const int rc = nextTileRow(stream, def, &w->executed, "db_array_fetch_tiles (%d)\n");
    if (rc != 0) {
        // Any failure other than the end has freed the statement, so the caller has to go through
        // DB_stream_init_raster_query again.
        if (rc != ZE_FINISHED)
            w->tile_prepared = 0;
        return rc;
    }
    // The key is filled in before the length is checked, so a caller told that the tile is too
    // long still learns which tile it was. With a row offset of 2, stored row 12 is handed out as
    // row 10.
    tile->band_id = w->out_band_id;
    tile->level = w->out_level;
    tile->row = w->out_row - w->row_offset;
    tile->column = w->out_column - w->column_offset;
    uint32_t length = 0;
    const int cut = storedLength(stream, slot, w->out_ind[6], w->tile_slot_bytes, &length,
                                 "DB_stream_fetch_tile()");
    if (cut != 0)
        return cut;
    tile->band_types = w->out_types;
    tile->pixel_count = w->out_pixels;
    tile->length = int32_t(length);
    // Points into the stream's slot behind the length prefix, so the data holds only until the
    // next fetch or until the slot is reused; the caller does not free it.
    tile->data = slot + 4;
    return 0;
}

// Binds the band, level and envelope and prepares the query if needed; DB_stream_next_pixel_data
// executes it at its first call and returns the rows. Rows come in no set order, as the text has
// no ORDER BY.
int DB_stream_query_pixel_data(_DB_StreamRecord* stream, LONG, LONG band, LONG level,
                               const ENVELOPE* envelope, LONG column_offset, LONG row_offset,
                               LONG max_tile_bytes, int georaster, int) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    if (envelope == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    if (georaster)
        return DB_RASTER_KIND_NOT_KEPT;
    if (stream->rastercolumn_id <= 0)
        return DB_RASTER_NO_COLUMN;
    RasterWork* w = work(stream);
    if (w == nullptr)
        return ZE_OUT_OF_SVMEM;
    w->column_offset = column_offset;
    w->row_offset = row_offset;
    w->pixel_band = band;
    w->pixel_level = level;
    w->pixel_min_column = int32_t(envelope->minx);
    w->pixel_min_row = int32_t(envelope->miny);
    w->pixel_max_column = int32_t(envelope->maxx);
    w->pixel_max_row = int32_t(envelope->maxy);
    // Only at level 0 is the envelope moved into stored tile numbers: columns 0 to 3 with an
    // offset of 2 search 2 to 5. At the other levels it is used as given.
    if (level == 0) {
        w->pixel_min_column += column_offset;
        w->pixel_max_column += column_offset;
        w->pixel_min_row += row_offset;
        w->pixel_max_row += row_offset;
    }
    // Leaves room for data that grew a little beyond the limit: 10000 gives 10022 after rounding
    // down, and 10042 with the fixed part. The test below then asks for a raster buffer of at
    // least 16 bytes more, here 10058.
    const int32_t slot_size = int32_t(std::floor(double(max_tile_bytes) * 1.001 + 12.5)) + 20;
    if (max_tile_bytes < 0 || bufferBytes(stream) + 32 < int64_t(slot_size) + 48)
        return DB_RASTER_BUFFER_TOO_SMALL;
    int rc = blockTable(stream);
    if (rc != 0)
        return rc;
    DB_CLI_DEF* def = &stream->stmts[kPixelStmt];
    // The text never varies, so one preparation serves each band, level and envelope; later calls
    // only change the bound words.
    if (!w->pixel_prepared || def->hstmt == nullptr) {
        int32_t* const words[] = {&w->pixel_band,    &w->pixel_level,      &w->pixel_min_row,
                                  &w->pixel_max_row, &w->pixel_min_column, &w->pixel_max_column};
        rc = prepareOnBlocks(stream, def,
                             "SELECT row_nbr, col_nbr, block_data FROM   %U WHERE  rasterband_id = "
                             "?        AND rrd_factor = ?        AND row_nbr >= ?        AND "
                             "row_nbr <= ?        AND col_nbr >= ?        AND col_nbr <= ? ",
                             words, 6);
        if (rc != 0) {
            w->pixel_prepared = 0;
            return failed(stream, def, "DB_stream_query_pixel_data Error (%d)\n", rc);
        }
        w->pixel_prepared = 1;
        // A fresh statement starts its slot width anew; it is raised to the present size below.
        w->pixel_slot = 0;
    } else {
        db_cli_close(def);
    }
    // Makes the next fetch execute again with the new words instead of continuing the earlier
    // result.
    w->pixel_executed = 0;
    // The columns are defined over the slot each time: the tile query of
    // the stream may have moved it.
    {
        // The width only grows while the statement is kept: after a call needing 10042 bytes, one
        // needing 5000 still defines 10042.
        if (slot_size > w->pixel_slot)
            w->pixel_slot = slot_size;
        char* slot = slotOf(stream, size_t(w->pixel_slot));
        if (slot == nullptr)
            return ZE_OUT_OF_SVMEM;
        db_cli_set_define_pos(def, 1);
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &w->out_row, 0, &w->out_ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_SLONG, &w->out_column, 0, &w->out_ind[1]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_BINARY, slot, w->pixel_slot, &w->out_ind[6]);
        if (rc != 0) {
            w->pixel_prepared = 0;
            return failed(stream, def, "DB_stream_query_pixel_data Error (%d)\n", rc);
        }
    }
    return 0;
}

// The row and column pointers may be null when the caller does not want them; data and length are
// required. The data belongs to the stream and is overwritten by the next fetch.
int DB_stream_next_pixel_data(_DB_StreamRecord* stream, LONG* row, LONG* column, char** data,
                              LONG* length, int georaster, LONG) {
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    if (data == nullptr || length == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    if (georaster)
        return DB_RASTER_KIND_NOT_KEPT;
    auto* w = static_cast<RasterWork*>(stream->tile_work);
    DB_CLI_DEF* def = &stream->stmts[kPixelStmt];
    if (w == nullptr || !w->pixel_prepared || def->hstmt == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = nextTileRow(stream, def, &w->pixel_executed, "db_array_fetch_tiles (%d)\n");
    if (rc != 0) {
        if (rc != ZE_FINISHED)
            w->pixel_prepared = 0;
        return rc;
    }
    char* slot = static_cast<char*>(stream->tile_buffer[0]);
    if (row != nullptr)
        *row = w->out_row - w->row_offset;
    if (column != nullptr)
        *column = w->out_column - w->column_offset;
    uint32_t stored = 0;
    // Row and column are already set when a tile too long for the slot is refused here, while data
    // and length are left untouched.
    const int cut = storedLength(stream, slot, w->out_ind[6], w->pixel_slot, &stored,
                                 "DB_stream_next_pixel_data()");
    if (cut != 0)
        return cut;
    *length = LONG(stored);
    *data = slot + 4;
    return 0;
}

// ---- Tile inserts and conflict tiles ---------------------------------------------------

int db_raster_edit_setup(_DB_StreamRecord* stream) {
    // A stream without a raster column succeeds with nothing prepared, so the result alone does
    // not tell that an insert is possible; DB_execute_insert_tile looks at the flag for that.
    if (stream == nullptr || stream->rastercolumn_id <= 0)
        return 0;
    RasterWork* w = work(stream);
    if (w == nullptr)
        return ZE_OUT_OF_SVMEM;
    DB_CLI_DEF* def = &stream->stmts[kInsertStmt];
    if (w->insert_prepared && def->hstmt != nullptr)
        return 0;
    int rc = blockTable(stream);
    if (rc != 0)
        return rc;
    int32_t* const words[] = {&w->ins_band, &w->ins_level, &w->ins_row, &w->ins_column};
    // Four words for five markers: the block data is bound at each insert, because its buffer and
    // length change from tile to tile.
    rc = prepareOnBlocks(stream, def,
                         "INSERT INTO %U (rasterband_id, rrd_factor, row_nbr, col_nbr, block_data) "
                         "VALUES (?, ?, ?, ?, ?)",
                         words, 4);
    if (rc != 0)
        return failed(stream, def, "db_init_insert_raster Error (%d)\n", rc);
    w->insert_prepared = 1;
    return 0;
}

// The tile data has to start at buffer + 4: the first four bytes are overwritten with the length,
// and the buffer has to hold length + 4 bytes. A length of 1000 stores a block of 1004.
int DB_execute_insert_tile(_DB_StreamRecord* stream, LONG, LONG band_id, LONG row, LONG column,
                           LONG level, char* buffer, LONG length, LONG) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    // An empty tile is skipped as success and leaves no row.
    if (length == 0)
        return 0;
    if (length < 0 || buffer == nullptr)
        return ZE_INVALID_POINTER;
    RasterWork* w = work(stream);
    if (w == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = 0;
    if (!w->insert_prepared || stream->stmts[kInsertStmt].hstmt == nullptr) {
        rc = db_raster_edit_setup(stream);
        if (rc != 0)
            return rc;
        // The set-up succeeded without preparing anything, which means that the stream has no
        // raster column.
        if (!w->insert_prepared)
            return DB_RASTER_NO_COLUMN;
    }
    DB_CLI_DEF* def = &stream->stmts[kInsertStmt];
    putLe32(buffer, uint32_t(length));
    w->ins_length = SQLLEN(length) + 4;
    // Goes back to the fifth marker only; the four key words stay bound by address from the
    // preparation.
    db_cli_set_bind_pos(def, 5);
    rc = db_cli_bind_by_pos(def, SQL_C_BINARY, SQL_BLOB, SQLULEN(length) + 4, buffer,
                            SQLLEN(length) + 4, &w->ins_length);
    if (rc == 0) {
        w->ins_band = band_id;
        w->ins_level = level;
        w->ins_row = row;
        w->ins_column = column;
        rc = db_cli_execute_stmt(def, 1);
    }
    if (rc != 0) {
        // Without this the next insert would run on the descriptor that failed is about to free;
        // with it the next insert prepares afresh.
        w->insert_prepared = 0;
        return failed(stream, def, "DB_execute_insert_tile Error (%d)\n", rc);
    }
    if (!db_is_user_trans(stream->conn)) {
        // Outside a user transaction commits are batched by volume, counted without the prefix.
        // Below the limit the tile stays uncommitted on return, so the last tiles of a load depend
        // on a later commit.
        w->bytes_since_commit += length;
        if (w->bytes_since_commit < kCommitBytes)
            return 0;
        w->bytes_since_commit = 0;
    }
    return DB_trans_auto_commit_control(stream->conn);
}

// Moves a stored tile out of the way by negating its band id: band 17 becomes -17 at the same
// level, row and column. The tile query joins on the band id and so no longer finds it, and the
// positive key is free. Row and column are taken as stored, with no offsets added, and nothing is
// committed here.
int DB_stream_save_conflict_tile(_DB_StreamRecord* stream, const DB_RASTER_TILE* tile) {
    if (stream == nullptr || stream->conn == nullptr || tile == nullptr)
        return ZE_INVALID_POINTER;
    RasterWork* w = work(stream);
    if (w == nullptr)
        return ZE_OUT_OF_SVMEM;
    DB_CLI_DEF* def = &stream->stmts[kConflictStmt];
    int rc = 0;
    if (!w->conflict_prepared || def->hstmt == nullptr) {
        rc = blockTable(stream);
        if (rc != 0)
            return rc;
        int32_t* const words[] = {&w->conflict_band, &w->conflict_level, &w->conflict_row,
                                  &w->conflict_column};
        rc = prepareOnBlocks(stream, def,
                             "UPDATE %U SET    rasterband_id = -rasterband_id WHERE  rasterband_id "
                             "= ?        AND rrd_factor = ?        AND row_nbr = ?        AND "
                             "col_nbr = ? ",
                             words, 4);
        if (rc != 0)
            return failed(stream, def, "DB_stream_save_conflict_tile Error (%d)\n", rc);
        w->conflict_prepared = 1;
    }
    // The markers are bound to these words, so they have to be set before the execution, for a
    // kept statement too.
    w->conflict_band = tile->band_id;
    w->conflict_row = tile->row;
    w->conflict_column = tile->column;
    w->conflict_level = tile->level;
    rc = db_cli_execute_stmt(def, 1);
    // Having nothing to set aside is the normal case for a new tile and counts as success.
    if (rc == DB_CLI_END_OF_ROWS || rc == 100) // no stored tile at the key
        rc = 0;
    if (rc != 0) {
        w->conflict_prepared = 0;
        return failed(stream, def, "DB_stream_save_conflict_tile Error (%d)\n", rc);
    }
    return 0;
}

// ---- The raster column of an edit stream -------------------------------------------------

namespace {

// Whether one of the names names the column (bare, table-qualified or "*").
bool namesColumn(_DB_StreamRecord* s, const ZE_RASCOLINFO& rec, int16_t count,
                 WCHAR* const* names) {
    // Owner and database are parsed but not compared. A name qualified with another table is
    // passed over, while a bare name has an empty table and is judged by its column alone.
    for (int16_t i = 0; i < count; ++i) {
        if (names[i] == nullptr)
            continue;
        WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                           table[DB_TABLE_UNITS + 1] = {0},
                                           column[DB_COLUMN_UNITS + 1] = {0};
        db_parse_column_name(s->conn, names[i], s->user != nullptr ? s->user : u"", database, owner,
                             table, column);
        if (table[0] != 0 && ZES_wstrcasecmp(table, rec.table) != 0)
            continue;
        if (ZES_wstrcmp(column, u"*") == 0 || ZES_wstrcasecmp(column, rec.column) == 0)
            return true;
    }
    return false;
}

} // namespace

// Records the raster column only if the table has one, the call names it and the user has the
// access asked for. Without a column, or when it is not named, the result is 0 and rastercolumn_id
// stays 0, which the other calls take as "no raster column".
int db_raster_column_init(_DB_StreamRecord* stream, int16_t count, WCHAR* const* columns,
                          const WCHAR* table, const ZE_REGINFO* registration, int32_t access) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared before any test, so that an early return cannot leave the column of an earlier use
    // behind. Emptying the block table name also makes blockTable build it again.
    stream->raster_column[0] = stream->raster_table[0] = stream->block_table[0] = 0;
    stream->rastercolumn_id = 0;
    if (registration == nullptr || (registration->flags & 0x40) == 0 || table == nullptr ||
        columns == nullptr)
        return 0;
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    int rc = DB_rastercolumn_get_info_by_name(
        stream->conn, stream, table, nullptr,
        stream->user != nullptr && stream->user[0] != 0 ? stream->user : stream->conn->current_user,
        &rec);
    if (rc == DB_RASTER_NO_COLUMN)
        return 0;
    // -25 goes on here, because the privileges in the record are measured below against the access
    // asked for.
    if (rc != 0 && rc != -25)
        return rc;
    if (!namesColumn(stream, rec, count, columns))
        return 0;
    // The read gave the user's access to the column.
    if ((rec.privileges & access) != access)
        return -25;
    // Reached only after the access test, so a refused user leaves the stream without a raster
    // column.
    ZES_wstrncpy(stream->raster_column, rec.column, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(stream->raster_table, rec.table, DB_STREAM_NAME_UNITS - 1);
    stream->rastercolumn_id = rec.id;
    return 0;
}

// ---- The bands of a query row ----------------------------------------------------------

int db_raster_current_row_bands(_DB_StreamRecord* stream, int* count,
                                const ZE_RASBANDINFO** bands) {
    if (stream == nullptr || stream->conn == nullptr || count == nullptr || bands == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *bands = nullptr;
    const DB_QueryStream* q = db_query_stream(stream, 0);
    if (stream->rastercolumn_id <= 0 || q == nullptr || q->cols == nullptr || q->defs == nullptr)
        return 0;
    // The raster column among the result columns.
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    int rc = DB_rastercolumn_get_info_by_id(stream->conn, stream, stream->rastercolumn_id, &rec);
    if (rc != 0 && rc != -25)
        return rc;
    int position = -1;
    // Stays within both counts, as definitions and column buffers are indexed alike; the first
    // column with the name is taken.
    for (int i = 0; i < q->num_columns && i < q->col_count && position < 0; ++i)
        if (ZES_wstrcasecmp(q->defs[i].column_name, rec.column) == 0)
            position = i;
    if (position < 0)
        return 0;
    const DB_QueryColumn& c = q->cols[position];
    if (c.ind == SQL_NULL_DATA || c.data == nullptr)
        return 0;
    int64_t raster_id = 0;
    // The id is read in the width the column was fetched with; anything but short and 64-bit is
    // read as 32 bits. The copies avoid reading through a pointer that may not be aligned.
    if (c.host_type == SQL_C_SHORT) {
        int16_t v = 0;
        std::memcpy(&v, c.data, 2);
        raster_id = v;
    } else if (c.host_type == SQL_C_SBIGINT) {
        std::memcpy(&raster_id, c.data, 8);
    } else {
        int32_t v = 0;
        std::memcpy(&v, c.data, 4);
        raster_id = v;
    }
    // The band read takes a 32-bit id, so a larger value is treated as no raster instead of being
    // cut to another raster's id.
    if (raster_id <= 0 || raster_id > INT32_MAX)
        return 0;
    // The raster's bands in their order, kept in the stream's second tile
    // buffer until the next row.
    ZE_RASBANDINFO* list = nullptr;
    LONG n = 0;
    rc = DB_rasterband_get_info_list(stream->conn, stream->rastercolumn_id, LONG(raster_id), &list,
                                     &n);
    // A raster without bands is an ordinary row here, not an error.
    if (rc == DB_RAS_BAND_NOT_FOUND || (rc == 0 && n <= 0)) {
        std::free(list);
        return 0;
    }
    if (rc != 0) {
        std::free(list);
        return rc;
    }
    const size_t bytes = size_t(n) * sizeof(ZE_RASBANDINFO);
    // A buffer that is large enough is reused from row to row; it is replaced only when this
    // raster needs more room.
    if (stream->tile_buffer[1] == nullptr || stream->tile_bytes[1] < bytes) {
        if (stream->tile_buffer[1] != nullptr)
            ZES_buffer_free(stream->tile_buffer[1], stream->tile_bytes[1]);
        stream->tile_buffer[1] = ZES_buffer_alloc(bytes);
        stream->tile_bytes[1] = stream->tile_buffer[1] != nullptr ? bytes : 0;
    }
    if (stream->tile_buffer[1] == nullptr) {
        std::free(list);
        return ZE_OUT_OF_SVMEM;
    }
    // The bands are copied so that the stream owns them: the list from the read is freed here on
    // each path, and the caller frees nothing. The returned pointer holds until the next call
    // refills the buffer.
    std::memcpy(stream->tile_buffer[1], list, bytes);
    std::free(list);
    *count = int(n);
    *bands = static_cast<const ZE_RASBANDINFO*>(stream->tile_buffer[1]);
    return 0;
}
