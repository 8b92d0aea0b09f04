// The tiles of a raster value: written level by level as the database
// hands them out (the 9.0 form fills every position of a level, the 9.2
// form carries the stored tiles and an empty tile after each level), read
// back at once into the raster's statistics, or in batches for a raster
// loader in tile-callback mode.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zeldataapi.h"
#include "zelrasstats.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"
#include "zelwstr.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxraster.h"

namespace {

// Codes one XDR long in the direction the volume's stream was opened for, so *value is the source
// when encoding and the target when decoding.
bool ztLong(ZLXVOLINFO* v, LONG* value) {
    return XDRBUF_long(v->stream, value) != 0;
}

FILE* ztMessages(const ZE_ZLXINFO* o) {
    return o->messages != nullptr ? o->messages : stderr;
}

// Releases up to 919 take the 9.0 form. Writer and readers must split at the same release, because
// the two forms have different records and nothing in a tile record tells them apart.
bool ztForm90(const ZE_ZLXINFO* o) {
    return o->version.release < 920;
}

// Counts the tile positions of a level over all bands. The first factor is widened so that the
// product is formed in 64 bits: 3 across, 2 down and 4 bands give 24.
int64_t ztLevelTiles(const ZE_ZLXINFO* o, const ZE_RASTERATTR* a, LONG level) {
    return static_cast<int64_t>(o->level_tiles_across[level]) * o->level_tiles_down[level] *
           a->bands;
}

// The tile batch of the tile-callback mode: one record per tile across of
// level 0 (bounded), each with pixels of its own that grow as they arrive.
struct ZtBatch {
    // Borrowed from the caller of the init routine; ztFreeBatch leaves it alone.
    ZE_RASTERATTR* raster;
    LONG size;
    LONG level;
    // Tiles of the current level handed out so far. In the 9.0 form it is also the running index
    // from which ztPlace90 works out a tile's position.
    int64_t delivered;
    // Tiles the current level should hold: a hard end in the 9.0 form, but just the threshold for
    // a warning in the 9.2 form.
    int64_t in_level;
    // Set after the last level; from then on the read routines answer with no tiles and no error.
    int done;
    ZE_RASTILEINFO* tiles;
    // Runs parallel to tiles: entry i is the allocated size of tiles[i].pixels, so a buffer is
    // reused from batch to batch and grows when a larger tile arrives.
    LONG* capacities;
};

// Also takes a half-built batch, as the init routine passes one when an allocation failed: with no
// tiles array the loop over the pixels is skipped.
void ztFreeBatch(ZtBatch* batch) {
    if (batch == nullptr)
        return;
    for (LONG i = 0; batch->tiles != nullptr && i < batch->size; ++i)
        ZES_free(batch->tiles[i].pixels);
    ZES_free(batch->tiles);
    ZES_free(batch->capacities);
    ZES_free(batch);
}

// The tiles of a level from the row's stream or the auxiliary stream.
struct ZtStreamSource {
    ZE_STREAM stream;
};
// Fits the stream call to the query slot of a ZLX_TILE_SOURCE. The raster is not needed, as the
// stream is already on its row.
int ztStreamQuery(void* data, ZE_RASTERATTR*, ZE_RASCONSTRAINT* constraint) {
    return ZES_stream_query_raster_tile(static_cast<ZtStreamSource*>(data)->stream, constraint);
}
int ztStreamNext(void* data, ZE_RASTILEINFO* tile) {
    // Each tile's pixels are in the area the stream lends (the last tile's
    // area may be another stream's, or gone).
    tile->pixels = nullptr;
    // With the length cleared as well, a tile the call leaves unfilled counts as empty in
    // ztWriteLevel and is skipped.
    tile->length = 0;
    return ZES_stream_get_raster_tile(static_cast<ZtStreamSource*>(data)->stream, tile);
}

// In the 9.0 form a record has no position, so a lone zero length is a complete empty tile and
// holds the place for its position.
int ztWriteEmpty90(ZLXVOLINFO* v) {
    LONG zero = 0;
    return ztLong(v, &zero) ? 0 : ZLX_E_FAILURE;
}

// The band position of a band id (-1 when no band has it).
LONG ztBandIndex(const ZE_RASTERATTR* a, LONG band_id) {
    for (LONG i = 0; i < a->bands; ++i)
        if (a->band_list[i]->values[ZE_RASBAND_ID] == band_id)
            return i;
    return -1;
}

// Queries the source for one level and writes what it hands out. The 9.2 form stores each tile
// with its own position; the 9.0 form stores lengths and pixels in the order band, row, column, so
// gaps must be filled and tiles must arrive in ascending order. Returns 0 or the first error.
int ztWriteLevel(ZE_ZLXINFO* o, ZE_RASTERATTR* a, const ZLX_TILE_SOURCE& source,
                 ZE_RASCONSTRAINT* constraint, LONG level) {
    // One tile record belongs to the handle and is refilled for each tile, so a tile must be
    // written before the next is fetched.
    ZE_RASTILEINFO* tile = o->tile;
    if (tile == nullptr)
        return ZLX_E_POINTER;
    ZLXVOLINFO* v = o->vol;
    const bool form90 = ztForm90(o);
    const int64_t across = o->level_tiles_across[level], down = o->level_tiles_down[level];
    const int64_t positions = across * down * a->bands;
    // position is the next slot of the 9.0 form to be written; fetched counts what the source
    // delivered, empty tiles included.
    int64_t position = 0, fetched = 0;
    int rc = source.query(source.data, a, constraint);
    while (rc == 0) {
        rc = source.next(source.data, tile);
        // Running out of tiles is the normal end of a level, so it becomes success and the closing
        // part below still runs.
        if (rc == ZLX_E_FINISHED) {
            rc = 0;
            break;
        }
        if (rc != 0)
            break;
        ++fetched;
        // Too many tiles give a warning and do not stop the level.
        if (fetched > positions)
            std::fprintf(ztMessages(o), "WARNING: read tile #%d out of max tiles %d.\n",
                         static_cast<int>(fetched), static_cast<int>(positions));
        if (tile->length <= 0 || tile->pixels == nullptr)
            continue; // an empty tile carries nothing (and would end a 9.2 level)
        if (!form90) {
            // Copies are coded because the XDR routines take pointers they could also write
            // through. The order band, row, column, length, pixels is the one
            // ZLXVOL_xdr_RASTERTILE reads.
            LONG band = tile->band_id, row = tile->row, column = tile->column, n = tile->length;
            if (!ztLong(v, &band) || !ztLong(v, &row) || !ztLong(v, &column) || !ztLong(v, &n) ||
                XDRBUF_opaque(v->stream, static_cast<char*>(tile->pixels), n) == 0)
                rc = ZLX_E_FAILURE;
            // A write error set just above ends the loop here through its condition.
            continue;
        }
        const int64_t band = ztBandIndex(a, tile->band_id);
        // Rows and columns are taken relative to the level's first tile. The offsets are stored in
        // pairs, column first and then row, so level 1 has its column offset at index 2 and its
        // row offset at 3.
        const int64_t row = static_cast<int64_t>(tile->row) - o->level_tile_offsets[2 * level + 1];
        const int64_t column =
            static_cast<int64_t>(tile->column) - o->level_tile_offsets[2 * level];
        // With 3 tiles across and 2 down, band position 1, row 1, column 2 gives (1 * 2 + 1) * 3 +
        // 2 = 11, the last slot of the second band. ztPlace90 does the reverse.
        const int64_t at = (band * down + row) * across + column;
        // A slot below position has already gone out and the stream is not rewound, so a duplicate
        // or late tile is reported and dropped, as is one outside the level or of an unknown band.
        if (band < 0 || row < 0 || row >= down || column < 0 || column >= across || at < position) {
            std::fprintf(ztMessages(o), "WARNING: tile (%d, %d) of band %d out of place.\n",
                         static_cast<int>(tile->row), static_cast<int>(tile->column),
                         static_cast<int>(tile->band_id));
            continue;
        }
        // Fills the gap before this tile: with position 4 and at 7, the slots 4, 5 and 6 go out as
        // empty tiles.
        for (; rc == 0 && position < at; ++position)
            rc = ztWriteEmpty90(v);
        LONG n = tile->length;
        if (rc == 0 &&
            (!ztLong(v, &n) || XDRBUF_opaque(v->stream, static_cast<char*>(tile->pixels), n) == 0))
            rc = ZLX_E_FAILURE;
        ++position;
    }
    if (rc != 0)
        return rc;
    // The reader of the 9.0 form expects exactly the level's number of records, so the slots after
    // the last stored tile are filled too. A level without stored tiles becomes all empty ones.
    if (form90) {
        for (; rc == 0 && position < positions; ++position)
            rc = ztWriteEmpty90(v);
        return rc;
    }
    // Four zeros have the layout of a tile's band, row, column and length. The zero length is what
    // the readers take as the end of the level.
    LONG zero[4] = {0, 0, 0, 0};
    for (LONG& z : zero)
        if (!ztLong(v, &z))
            return ZLX_E_FAILURE;
    return 0;
}

// The second query of the raster being written, for its pyramid levels:
// the raster column of the row whose raster id it is.
int ztAuxStream(ZE_ZLXINFO* o, ZE_RASTERATTR* a) {
    // Both are needed: the connection for a stream of its own, the raster column for the table's
    // where clause.
    if (o->connection == nullptr || o->rascol == nullptr)
        return ZLX_E_CONNECTION;
    // The stream is created for the first raster and kept in the handle. Later rasters close and
    // reuse it, and S_zlxfile_raster_release frees it.
    int rc = o->aux_stream != nullptr ? ZE_stream_close_API(o->aux_stream, 1)
                                      : ZE_stream_create_API(o->connection, &o->aux_stream);
    if (rc != 0)
        return rc;
    ZE_QUERYINFO query = nullptr;
    if ((rc = ZE_queryinfo_create_API(&query)) != 0)
        return rc;
    char where[96];
    std::snprintf(where, sizeof where, " = %d", static_cast<int>(a->raster_id));
    WCHAR clause[ZLX_COLUMN_NAME_LEN + 96];
    // The name is cut to its limit so that name, condition and terminator fit into clause. For a
    // column RASTER and raster id 42 the result is "RASTER = 42".
    const size_t name = std::min<size_t>(ZES_wstrlen(o->rascol->column), ZLX_COLUMN_NAME_LEN - 1);
    std::memcpy(clause, o->rascol->column, name * sizeof(WCHAR));
    size_t k = name;
    // The condition is plain ASCII, so each char widens to one WCHAR unit.
    for (const char* p = where; *p != 0; ++p)
        clause[k++] = static_cast<WCHAR>(*p);
    clause[k] = 0;
    WCHAR* tables[1] = {o->table_name};
    WCHAR* columns[1] = {o->rascol->column};
    // Each step runs only if the one before succeeded, and all paths from here come down to the
    // release of the query info.
    rc = ZE_queryinfo_set_tablesW_API(query, 1, tables, nullptr);
    if (rc == 0)
        rc = ZE_queryinfo_set_where_clauseW_API(query, clause);
    if (rc == 0)
        rc = ZE_queryinfo_set_columnsW_API(query, 1, columns);
    if (rc == 0)
        rc = ZE_stream_query_with_info_API(o->aux_stream, query);
    if (rc == 0)
        rc = ZE_stream_execute_API(o->aux_stream);
    if (rc == 0)
        rc = ZE_stream_fetch_API(o->aux_stream);
    // A finished code from the last call made is not treated as an error here.
    if (rc == ZLX_E_FINISHED)
        rc = 0;
    ZE_queryinfo_free_API(query);
    return rc;
}

// Pixels of a tile read from the file, into the tile's own growing buffer.
int ztReadPixels(ZLXVOLINFO* v, ZE_RASTILEINFO* tile, LONG* capacity, LONG length) {
    // A negative length is refused before the tile is touched.
    if (length < 0)
        return ZLX_E_FAILURE;
    tile->length = length;
    // An empty tile keeps its pixel buffer for the next one, so callers must go by the length and
    // not by the pointer.
    if (length == 0)
        return 0;
    char* data = static_cast<char*>(tile->pixels);
    int rc = S_ZLXVOL_read_growing(v, &data, capacity, length);
    // Growing can move the buffer, so the pointer goes back into the tile even after a failure;
    // otherwise the later free would use a stale one. The length is then zeroed, so that no
    // missing pixels are counted.
    tile->pixels = data;
    if (rc != 0)
        tile->length = 0;
    return rc;
}

// Derives band, row and column from the tile's running number k, since a 9.0 record carries none.
// With 3 across and 2 down, per_band is 6 and k = 11 gives band position 1, row 5 / 3 = 1 and
// column 11 % 3 = 2, plus the level's offsets. k must lie below the level's tile count: a larger
// one would index past the band list, and a level without tiles would divide by zero.
void ztPlace90(const ZE_ZLXINFO* o, const ZE_RASTERATTR* a, ZE_RASTILEINFO* tile, int64_t k,
               LONG level) {
    const int64_t across = o->level_tiles_across[level];
    const int64_t per_band = across * o->level_tiles_down[level];
    const LONG band = static_cast<LONG>(k / per_band);
    tile->band_id = a->band_list[band]->values[ZE_RASBAND_ID];
    tile->types = static_cast<ULONG>(a->band_list[band]->values[ZE_RASBAND_TYPES]);
    tile->row = static_cast<LONG>((k % per_band) / across) + o->level_tile_offsets[2 * level + 1];
    tile->column = static_cast<LONG>(k % across) + o->level_tile_offsets[2 * level];
    tile->level = level;
}

// Adds what a 9.2 record lacks, the pixel types and the level. A band id the raster does not have
// borrows the types of the first band and keeps its id, so the raster needs at least one band.
void ztPlace92(const ZE_RASTERATTR* a, ZE_RASTILEINFO* tile, LONG level) {
    LONG band = ztBandIndex(a, tile->band_id);
    if (band < 0)
        band = 0;
    tile->types = static_cast<ULONG>(a->band_list[band]->values[ZE_RASBAND_TYPES]);
    tile->level = level;
}

// A loader takes a tile's band by its position in the raster (an id of no
// band: the first).
LONG ztLoaderBand(const ZE_RASTERATTR* a, const ZE_RASTILEINFO* tile) {
    // With band ids 7, 9 and 12, id 9 gives position 1, while an unknown id 5 gives -1 and is
    // raised to 0.
    return std::max<LONG>(ztBandIndex(a, tile->band_id), 0);
}

// Empty tiles are left out of the statistics.
void ztCount(ZE_ZLXINFO* o, const ZE_RASTILEINFO* tile) {
    if (tile->length > 0)
        ZES_rasattrstats_update_tileinfo(&o->rasattr_stats, tile);
}

// A tile read's answers emptied and its handle checked, and with batch
// the handle's batch of a decoding file: 0 or the error.
int ztReadStart(ZE_ZLXINFO* o, ZE_RASTILEINFO** tiles, LONG* count, ZtBatch** batch = nullptr) {
    if (tiles == nullptr || count == nullptr)
        return ZLX_E_POINTER;
    *tiles = nullptr;
    *count = 0;
    // The answers are emptied before this check, so a refused call does not leave the caller with
    // old tiles.
    const int rc = ZES_zlxinfo_ok(o);
    if (rc != 0 || batch == nullptr)
        return rc;
    *batch = static_cast<ZtBatch*>(o->tile_batch);
    // Without an earlier ZES_zlxfile_XDR_init_rasterattr_callback there is no batch, and the read
    // fails.
    return *batch == nullptr || ZES_zlxfile_XDR_is_decode(o) == 0 ? ZLX_E_FAILURE : 0;
}

// The batch goes on to the next level, or is done (the statistics
// calculated) after the last.
void ztNextLevel(ZE_ZLXINFO* o, ZtBatch* batch) {
    // The highest level is included: a maximum of 2 means the levels 0, 1 and 2.
    if (batch->level >= o->raster_max_level) {
        batch->done = 1;
        ZES_rasattrstats_calculate(&o->rasattr_stats);
        return;
    }
    ++batch->level;
    // The count starts again at 0 because ztPlace90 numbers the tiles within a level.
    batch->delivered = 0;
    batch->in_level = ztLevelTiles(o, batch->raster, batch->level);
}

} // namespace

// Codes a 9.2 tile record both ways and returns 1 for success and 0 for failure, unlike the
// routines here that return error codes. capacity matters only when decoding, where it must go
// with the buffer in t->pixels.
int ZLXVOL_xdr_RASTERTILE(ZLXVOLINFO* v, ZE_RASTILEINFO* t, LONG* capacity) {
    if (v == nullptr || v->stream == nullptr || t == nullptr)
        return 0;
    // The length goes through a local, so when decoding t->length changes only in ztReadPixels,
    // which checks the value first.
    LONG length = t->length;
    if (!ztLong(v, &t->band_id) || !ztLong(v, &t->row) || !ztLong(v, &t->column) ||
        !ztLong(v, &length))
        return 0;
    if (XDRBUF_is_encode(v->stream))
        return length <= 0 || XDRBUF_opaque(v->stream, static_cast<char*>(t->pixels), length) ? 1
                                                                                              : 0;
    return capacity != nullptr && ztReadPixels(v, t, capacity, length) == 0 ? 1 : 0;
}

// The 9.0 record is just length and pixels. After decoding, band, row, column and level still hold
// old values until the caller runs ztPlace90.
int ZLXVOL_xdr_RASTERTILE_90(ZLXVOLINFO* v, ZE_RASTILEINFO* t, LONG* capacity) {
    if (v == nullptr || v->stream == nullptr || t == nullptr)
        return 0;
    LONG length = t->length;
    if (!ztLong(v, &length))
        return 0;
    if (XDRBUF_is_encode(v->stream))
        return length <= 0 || XDRBUF_opaque(v->stream, static_cast<char*>(t->pixels), length) ? 1
                                                                                              : 0;
    return capacity != nullptr && ztReadPixels(v, t, capacity, length) == 0 ? 1 : 0;
}

// The pointer itself is kept, so the source must outlive the writing of the rasters. A null source
// returns the writer to the row's stream.
void ZES_zlxinfo_set_tile_source(ZE_ZLXINFO* o, const ZLX_TILE_SOURCE* source) {
    if (ZES_zlxinfo_ok(o) == 0)
        o->tile_source = source;
}

// The stream is borrowed: the release routine below frees the auxiliary stream but not this one.
void ZES_zlxinfo_set_source_stream(ZE_ZLXINFO* o, _ZE_StreamRecord* stream) {
    if (ZES_zlxinfo_ok(o) == 0)
        o->source_stream = stream;
}

int ZE_zlxinfo_set_raster_callback_mode(ZE_ZLXINFO* o, int on) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc == 0)
        o->tile_callback_mode = on != 0 ? 1 : 0;
    return rc;
}

// Writes level 0 and then the pyramid levels. A tile source set on the handle serves all levels;
// otherwise level 0 comes from the row's stream and the higher levels from a second query made by
// ztAuxStream.
int S_zlxfile_XDR_write_rasterTile(ZE_ZLXINFO* o, ZE_RASTERATTR* a, LONG max_level) {
    ZE_RASCONSTRAINT constraint;
    ZES_initialize_rasconstraint(&constraint);
    constraint.level = 0;
    constraint.interleave = ztForm90(o) ? 0 : -1;
    constraint.bands = static_cast<LONG*>(ZES_malloc(sizeof(LONG) * static_cast<size_t>(a->bands)));
    if (constraint.bands == nullptr)
        return ZLX_E_NOMEM;
    constraint.band_count = a->bands;
    for (LONG i = 0; i < a->bands; ++i) {
        // A band without a positive sequence number is asked for by its place counted from 1: the
        // sequences 3 and 0 give the list 3, 2.
        const LONG sequence = a->band_list[i]->values[ZE_RASBAND_SEQUENCE];
        constraint.bands[i] = sequence > 0 ? sequence : i + 1;
    }
    ZtStreamSource row{o->source_stream}, aux{nullptr};
    ZLX_TILE_SOURCE from_row{ztStreamQuery, ztStreamNext, &row};
    const ZLX_TILE_SOURCE* source = o->tile_source != nullptr ? o->tile_source : &from_row;
    // The row's stream is required only when no tile source was set.
    int rc = source == &from_row && row.stream == nullptr ? ZLX_E_POINTER : 0;
    if (rc == 0)
        rc = ztWriteLevel(o, a, *source, &constraint, 0);
    // Files of release code 90001 and below get level 0 alone, even if the raster has more levels.
    if (rc == 0 && o->version.release_code > 90001 && max_level > 0) {
        ZLX_TILE_SOURCE from_aux{ztStreamQuery, ztStreamNext, &aux};
        if (source == &from_row) {
            rc = ztAuxStream(o, a);
            // from_aux points at aux, so setting the stream after ztAuxStream has made it is
            // enough. If that call failed, rc keeps the loop from using it.
            aux.stream = o->aux_stream;
            source = &from_aux;
        }
        for (LONG level = 1; rc == 0 && level <= max_level; ++level) {
            constraint.level = level;
            rc = ztWriteLevel(o, a, *source, &constraint, level);
        }
    }
    // Both outcomes pass here, so the band list is freed once.
    ZES_free(constraint.bands);
    return rc;
}

// Reads all levels through one tile record whose buffer is reused; the pixels go into the
// statistics and are not kept. The levels must be read to their exact end, because the next data
// of the file follows directly.
int S_zlxfile_XDR_read_rasterTiles(ZE_ZLXINFO* o, ZE_RASTERATTR* a) {
    ZLXVOLINFO* v = o->vol;
    ZE_RASTILEINFO tile;
    ZES_initialize_rastileinfo(&tile);
    LONG capacity = 0;
    int rc = 0;
    for (LONG level = 0; rc == 0 && level <= o->raster_max_level; ++level) {
        const int64_t expected = ztLevelTiles(o, a, level);
        if (ztForm90(o)) {
            // The number of records is fixed by the level's size, so empty tiles are read like
            // others and keep k in step with the positions.
            for (int64_t k = 0; rc == 0 && k < expected; ++k) {
                if (ZLXVOL_xdr_RASTERTILE_90(v, &tile, &capacity) == 0) {
                    rc = ZLX_E_FAILURE;
                    break;
                }
                ztPlace90(o, a, &tile, k, level);
                ztCount(o, &tile);
            }
            continue;
        }
        // The level ends at its empty tile, whatever the expected count says. k starts at 1 so
        // that the warning names the first tile beyond the count: with 6 expected, tile 7.
        for (int64_t k = 1;; ++k) {
            if (ZLXVOL_xdr_RASTERTILE(v, &tile, &capacity) == 0) {
                rc = ZLX_E_FAILURE;
                break;
            }
            if (tile.length == 0)
                break;
            if (k > expected)
                std::fprintf(ztMessages(o), "WARNING: read tile #%d out of max tiles %d.\n",
                             static_cast<int>(k), static_cast<int>(expected));
            ztPlace92(a, &tile, level);
            ztCount(o, &tile);
        }
    }
    ZES_free(tile.pixels);
    // Only a complete read is calculated, and an error of the calculation becomes the result.
    if (rc == 0)
        rc = ZES_rasattrstats_calculate(&o->rasattr_stats);
    return rc;
}

// Prepares the tile-callback mode for a raster: builds an empty batch at level 0 that the read
// routines then fill. Must run before them for each raster, after the level sizes are in the
// handle.
int ZES_zlxfile_XDR_init_rasterattr_callback(ZE_ZLXINFO* o, ZE_RASTERATTR* a, LONG across,
                                             LONG down) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc == 0)
        rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    if (across < 0 || down < 0 || o->level_tiles_across == nullptr)
        return ZLX_E_PARAM;
    // Frees the batch of an earlier raster. The pointer is cleared at once, so a failed allocation
    // below does not leave the handle with a freed batch.
    ztFreeBatch(static_cast<ZtBatch*>(o->tile_batch));
    o->tile_batch = nullptr;
    auto* batch = static_cast<ZtBatch*>(ZES_calloc(1, sizeof(ZtBatch)));
    if (batch == nullptr)
        return ZLX_E_NOMEM;
    // At least one record, even when level 0 has no tiles, because the levels after it still need
    // a place to read into.
    batch->size = std::min<LONG>(std::max<LONG>(across, 1), ZLX_MAX_TILE_BATCH);
    batch->tiles = static_cast<ZE_RASTILEINFO*>(
        ZES_calloc(static_cast<size_t>(batch->size), sizeof(ZE_RASTILEINFO)));
    batch->capacities =
        static_cast<LONG*>(ZES_calloc(static_cast<size_t>(batch->size), sizeof(LONG)));
    if (batch->tiles == nullptr || batch->capacities == nullptr) {
        ztFreeBatch(batch);
        return ZLX_E_NOMEM;
    }
    for (LONG i = 0; i < batch->size; ++i)
        ZES_initialize_rastileinfo(&batch->tiles[i]);
    batch->raster = a;
    // Level 0 is counted from the arguments; later levels take their counts from the handle in
    // ztNextLevel. Level, delivered and done stay zero from the calloc.
    batch->in_level = static_cast<int64_t>(across) * down * a->bands;
    o->tile_batch = batch;
    o->callback_raster = a;
    return 0;
}

// Hands out the next run of 9.0 tiles, all of one level. The tiles belong to the handle and are
// overwritten by the next read. Success with count 0 means that the raster is finished.
int ZES_zlxfile_XDR_read_raster_tile_90(ZE_ZLXINFO* o, ZE_RASTILEINFO** tiles, LONG* count) {
    ZtBatch* batch = nullptr;
    const int rc = ztReadStart(o, tiles, count, &batch);
    if (rc != 0)
        return rc;
    // A loop rather than a single step, since levels without tiles are passed over at once.
    while (!batch->done && batch->delivered >= batch->in_level)
        ztNextLevel(o, batch);
    if (batch->done)
        return 0;
    // The rest of the level bounds the batch: with a size of 4 and 10 tiles in the level, the
    // calls give 4, 4 and 2.
    const LONG n =
        static_cast<LONG>(std::min<int64_t>(batch->size, batch->in_level - batch->delivered));
    for (LONG i = 0; i < n; ++i) {
        ZE_RASTILEINFO* tile = &batch->tiles[i];
        if (ZLXVOL_xdr_RASTERTILE_90(o->vol, tile, &batch->capacities[i]) == 0)
            return ZLX_E_FAILURE;
        ztPlace90(o, batch->raster, tile, batch->delivered++, batch->level);
        // Counting comes before the band id is replaced by the band's position, so that the
        // statistics get the same ids as in S_zlxfile_XDR_read_rasterTiles.
        ztCount(o, tile);
        tile->band_id = ztLoaderBand(batch->raster, tile);
    }
    *tiles = batch->tiles;
    *count = n;
    return 0;
}

// The 9.2 counterpart: the end of a level shows only when its empty tile is read, so tiles are
// gathered until the batch is full or the level ends. The answers are set after the loop, so a
// failed read hands out nothing.
int ZES_zlxfile_XDR_read_raster_tile(ZE_ZLXINFO* o, ZE_RASTILEINFO** tiles, LONG* count) {
    ZtBatch* batch = nullptr;
    const int rc = ztReadStart(o, tiles, count, &batch);
    if (rc != 0)
        return rc;
    LONG n = 0;
    while (!batch->done && n < batch->size) {
        ZE_RASTILEINFO* tile = &batch->tiles[n];
        if (ZLXVOL_xdr_RASTERTILE(o->vol, tile, &batch->capacities[n]) == 0)
            return ZLX_E_FAILURE;
        if (tile->length == 0) {
            ztNextLevel(o, batch);
            // Tiles already gathered go out now, which keeps a batch within one level. With none
            // gathered, reading goes on in the next level, or stops if that was the last. A level
            // that exactly fills a batch has its empty tile read by the next call.
            if (n > 0)
                break;
            continue;
        }
        if (++batch->delivered > batch->in_level)
            std::fprintf(ztMessages(o), "WARNING: read tile #%d out of max tiles %d.\n",
                         static_cast<int>(batch->delivered), static_cast<int>(batch->in_level));
        ztPlace92(batch->raster, tile, batch->level);
        ztCount(o, tile);
        tile->band_id = ztLoaderBand(batch->raster, tile);
        ++n;
    }
    *tiles = batch->tiles;
    *count = n;
    if (n == 0)
        *tiles = nullptr;
    return 0;
}

// The entry for a loader: it checks the handle before reading the release from it, then leaves the
// batch to the reader of the file's form.
int ZES_RasterDataCallBack_func(ZE_ZLXINFO* o, ZE_RASTILEINFO** tiles, LONG* count) {
    const int rc = ztReadStart(o, tiles, count);
    if (rc != 0)
        return rc;
    return o->version.release <= 919 ? ZES_zlxfile_XDR_read_raster_tile_90(o, tiles, count)
                                     : ZES_zlxfile_XDR_read_raster_tile(o, tiles, count);
}

// Drops all the raster state of a handle. Each pointer is cleared, so a second call finds nothing
// to free. callback_raster is just forgotten, since it was passed in by the caller.
void S_zlxfile_raster_release(ZE_ZLXINFO* o) {
    ztFreeBatch(static_cast<ZtBatch*>(o->tile_batch));
    o->tile_batch = nullptr;
    o->callback_raster = nullptr;
    if (o->aux_stream != nullptr)
        ZE_stream_free_API(o->aux_stream);
    o->aux_stream = nullptr;
    if (o->rasterattr != nullptr)
        ZE_rasterattr_free_API(o->rasterattr);
    o->rasterattr = nullptr;
    // Just the record is freed; pixels read from a stream are lent by that stream.
    ZES_free(o->tile);
    o->tile = nullptr;
}
