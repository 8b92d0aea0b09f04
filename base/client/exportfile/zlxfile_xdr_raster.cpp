// The raster value of an export record: the raster attribute with its bands
// and colour maps after the last column of a row, then the tiles of every
// pyramid level (zlxfile_xdr_rastile.cpp). A reader keeps what the file
// says only after checking it against what the file really holds: the
// levels, bands and tile counts are bounded, and pixels and colour maps
// grow only as their bytes arrive.
#include <cstdio>
#include <cstring>

#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelrasstats.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxraster.h"

namespace {

bool zaLong(ZLXVOLINFO* v, LONG* value) {
    return XDRBUF_long(v->stream, value) != 0;
}
bool zaDouble(ZLXVOLINFO* v, LFLOAT* value) {
    return XDRBUF_double(v->stream, value) != 0;
}

// TEXT(64) into a field of 64 units: at most 63 kept.
template <size_t N> bool zaText(ZLXVOLINFO* v, WCHAR (&field)[N]) {
    return ZLXVOL_xdr_STRING(v, field, static_cast<int>(N) - 1) == 0;
}

// Colour-map entries travel with their 16-bit components big-endian.
void zaSwapShorts(unsigned char* bytes, size_t length) {
    // The pair is built with shifts, so the result does not depend on the host: 0x1234 becomes the
    // bytes 12 34 everywhere. With an odd length the last byte is left alone.
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t host = 0;
        std::memcpy(&host, bytes + i, 2);
        bytes[i] = static_cast<unsigned char>(host >> 8);
        bytes[i + 1] = static_cast<unsigned char>(host & 0xff);
    }
}
void zaUnswapShorts(unsigned char* bytes, size_t length) {
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint16_t host = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
        std::memcpy(bytes + i, &host, 2);
    }
}

int zaWriteColormap(ZLXVOLINFO* v, ZE_RASBANDINFO* b) {
    LONG type = 0, data_type = 0, count = 0;
    void* entries = nullptr;
    // The entries handed out here are released below whether or not the coding succeeds, and the
    // swap changes them in place.
    int rc = ZE_rasbandinfo_get_colormap_API(b, &type, &data_type, &count, &entries);
    if (rc != 0)
        return rc;
    LONG length = S_zlxfile_colormap_bytes(type, data_type, count);
    auto* bytes = static_cast<unsigned char*>(entries);
    if (data_type == ZE_RASTER_COLORMAP_SHORT && bytes != nullptr)
        zaSwapShorts(bytes, static_cast<size_t>(length));
    // The byte length is written after the three values it is computed from, which lets the reader
    // compare it with its own calculation.
    bool ok = zaLong(v, &type) && zaLong(v, &data_type) && zaLong(v, &count) &&
              zaLong(v, &length) &&
              (length <= 0 || XDRBUF_opaque(v->stream, reinterpret_cast<char*>(bytes), length));
    ZE_rasbandinfo_free_colormap_API(entries);
    return ok ? 0 : ZLX_E_FAILURE;
}

int zaReadColormap(ZLXVOLINFO* v, ZE_RASBANDINFO* b) {
    LONG type = 0, data_type = 0, count = 0, length = 0;
    if (!zaLong(v, &type) || !zaLong(v, &data_type) || !zaLong(v, &count) || !zaLong(v, &length))
        return ZLX_E_FAILURE;
    // The byte length must be what the entries take.
    if (count <= 0 || length != S_zlxfile_colormap_bytes(type, data_type, count))
        return ZLX_E_FAILURE;
    char* bytes = nullptr;
    LONG capacity = 0;
    int rc = S_ZLXVOL_read_growing(v, &bytes, &capacity, length);
    if (rc == 0) {
        // The entries are turned back to host order before they are given to the band, the reverse
        // of what the writer did.
        if (data_type == ZE_RASTER_COLORMAP_SHORT)
            zaUnswapShorts(reinterpret_cast<unsigned char*>(bytes), static_cast<size_t>(length));
        rc = ZES_rasbandinfo_set_colormap(b, type, data_type, count, bytes);
    }
    ZES_free(bytes);
    return rc;
}

bool zaHasColormap(const ZE_ZLXINFO* o, const ZE_RASBANDINFO* b) {
    // Writer and reader share this test so that they agree on whether a map follows a band. The
    // flag is one of the band's own values, so a reader can ask only after the band has been
    // decoded.
    return o->version.release_code > 90000 &&
           (static_cast<ULONG>(b->values[ZE_RASBAND_FLAGS]) & ZE_RASBAND_FLAG_COLORMAP) != 0;
}

// Room for the per-level tables of levels 0 ... max_level.
int zaLevelTables(ZE_ZLXINFO* o, LONG max_level) {
    const size_t n = static_cast<size_t>(max_level) + 1;
    if (static_cast<size_t>(o->num_levels) < n) {
        // Each result is stored at once, because a successful realloc has already given up the old
        // block. If a later one fails, the tables that did move are still held correctly.
        auto* across = static_cast<LONG*>(ZES_realloc(o->level_tiles_across, n * sizeof(LONG)));
        if (across != nullptr)
            o->level_tiles_across = across;
        auto* down = static_cast<LONG*>(ZES_realloc(o->level_tiles_down, n * sizeof(LONG)));
        if (down != nullptr)
            o->level_tiles_down = down;
        auto* offsets =
            static_cast<LONG*>(ZES_realloc(o->level_tile_offsets, 2 * n * sizeof(LONG)));
        if (offsets != nullptr)
            o->level_tile_offsets = offsets;
        if (across == nullptr || down == nullptr || offsets == nullptr)
            return ZLX_E_NOMEM;
        // The level count rises only when all three tables have grown, so it never promises more
        // levels than the smallest of them has.
        o->num_levels = static_cast<int>(n);
    }
    // Tables kept from an earlier raster may hold old numbers, so the levels in use are cleared.
    // Each level has two entries in the offset table, the column and then the row.
    for (size_t i = 0; i < n; ++i)
        o->level_tiles_across[i] = o->level_tiles_down[i] = o->level_tile_offsets[2 * i] =
            o->level_tile_offsets[2 * i + 1] = 0;
    return 0;
}

// The first tile of every level: the level-0 offset shifted once a level.
int zaLevelOffsets(ZE_ZLXINFO* o, ZE_RASTERATTR* a, LONG max_level) {
    ZE_INT64 column = 0, row = 0;
    int rc = ZES_rasterattr_get_image_tile_offset_by_level(a, &column, &row, 0);
    if (rc != 0)
        return rc;
    for (LONG level = 0; level <= max_level; ++level) {
        // Each level halves the offset and rounds down: a level-0 column of 5 gives 5, 2, 1, 0 for
        // levels 0 to 3.
        o->level_tile_offsets[2 * level] = static_cast<LONG>(column >> level);
        o->level_tile_offsets[2 * level + 1] = static_cast<LONG>(row >> level);
    }
    return 0;
}

// A band list of count bands in the raster: the held one when it is large
// enough (what its bands own released), else a new one.
int zaBandList(ZE_RASTERATTR* a, LONG count) {
    // a->bands serves as the size of the held list, so a raster with 3 bands can take 2 or 3 in
    // place, while 4 need a new list.
    if (a->band_list != nullptr && count <= a->bands) {
        for (LONG i = 0; i < a->bands; ++i)
            if (a->band_list[i] != nullptr)
                ZES_rasbandinfo_release(a->band_list[i]);
        a->bands = count;
        return 0;
    }
    ZE_rasterband_free_info_list(a->bands, a->band_list);
    // The raster is left with no list and no bands before the allocation, so a failure there does
    // not leave it pointing at freed memory.
    a->band_list = nullptr;
    a->bands = 0;
    int rc = ZES_rasterband_alloc(static_cast<int>(count), &a->band_list);
    if (rc != 0)
        return rc;
    a->bands = count;
    return 0;
}

} // namespace

LONG S_zlxfile_colormap_bytes(LONG type, LONG data_type, LONG count) {
    // The product is taken in 64 bits so that a large count shows up as too big instead of
    // wrapping. A type other than RGBA counts as three components and a data type other than SHORT
    // as one byte: 256 such entries take 768 bytes.
    const int64_t bytes = static_cast<int64_t>(type == ZE_RASTER_COLORMAP_RGBA ? 4 : 3) * count *
                          (data_type == ZE_RASTER_COLORMAP_SHORT ? 2 : 1);
    // Zero, negative and oversized results all become -1, so a caller can treat any value above 0
    // as a usable length.
    return bytes > 0 && bytes <= INT32_MAX - 8 ? static_cast<LONG>(bytes) : -1;
}

int ZLXVOL_xdr_RASTERBAND(ZLXVOLINFO* v, ZE_RASBANDINFO* b) {
    if (v == nullptr || v->stream == nullptr || b == nullptr)
        return 0;
    // The values are coded in array order, and the flags among them later decide whether a colour
    // map follows.
    for (LONG& value : b->values)
        if (!zaLong(v, &value))
            return 0;
    return zaDouble(v, &b->origin_x) && zaDouble(v, &b->origin_y) && zaLong(v, &b->raster_id) &&
                   zaLong(v, &b->column_id) && ZLXVOL_xdr_ZE_ENVELOPE(v, &b->envelope) &&
                   zaText(v, b->name)
               ? 1
               : 0;
}

int ZES_zlxfile_XDR_write_rasterattr(ZE_ZLXINFO* o, ZE_RASTERATTR* a) {
    if (ZES_zlxinfo_ok(o) != 0 || ZES_zlxfile_XDR_is_encode(o) == 0)
        return ZLX_E_FAILURE;
    int rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    if (a->bands <= 0 || a->band_list == nullptr)
        return ZLX_E_POINTER;
    // The bands are all checked before the first write, so a missing one does not leave half a
    // raster in the record.
    for (LONG i = 0; i < a->bands; ++i)
        if (ZES_rasterband_info_ok(a->band_list[i]) != 0)
            return ZLX_E_POINTER;
    LONG max_level = 0;
    BOOL skip = 0;
    rc = ZE_rasterattr_get_max_level_API(a, &max_level, &skip);
    if (rc != 0)
        return rc;
    if (max_level < 0)
        max_level = 0;
    if (max_level > ZLX_MAX_RASTER_LEVEL)
        return ZLX_E_PARAM;
    if ((rc = zaLevelTables(o, max_level)) != 0)
        return rc;
    // The tile counts are worked out for all levels before writing starts, even for a form that
    // stores level 0 alone.
    for (LONG level = 0; level <= max_level; ++level) {
        rc = ZES_rasterattr_get_image_size_in_tile_by_level(a, &o->level_tiles_across[level],
                                                            &o->level_tiles_down[level], level);
        if (rc != 0)
            return rc;
    }
    if ((rc = zaLevelOffsets(o, a, max_level)) != 0)
        return rc;

    ZLXVOLINFO* v = o->vol;
    // The level number and the sizes above level 0 exist from code 90002 on. At 90001 or below the
    // reader assumes level 0, so just that level's sizes and tiles are written.
    const bool with_levels = o->version.release_code > 90001;
    const LONG written_levels = with_levels ? max_level : 0;
    WCHAR none[1] = {0};
    // A raster without an info record still writes an empty description, because the reader
    // expects the string in this place.
    WCHAR* description = a->raster_info != nullptr ? a->raster_info->description : none;
    LONG id = a->raster_id;
    bool ok = (!with_levels || zaLong(v, &max_level)) && zaLong(v, &id) &&
              ZLXVOL_xdr_write_STRING(v, description, ZE_RASTER_DESCRIPTION_LEN - 1) == 0;
    for (LONG level = 0; ok && level <= written_levels; ++level)
        ok = zaLong(v, &o->level_tiles_across[level]) && zaLong(v, &o->level_tiles_down[level]);
    ZE_RASBANDINFO* first = a->band_list[0];
    LONG bands = a->bands;
    // The flags and types of the first band stand in front of the band count. The reader skips
    // both and takes the values from the bands themselves.
    ok = ok && zaLong(v, &first->values[ZE_RASBAND_FLAGS]) &&
         zaLong(v, &first->values[ZE_RASBAND_TYPES]) && zaLong(v, &bands);
    if (!ok)
        return ZLX_E_FAILURE;
    for (LONG i = 0; i < bands; ++i) {
        ZE_RASBANDINFO* b = a->band_list[i];
        if (ZLXVOL_xdr_RASTERBAND(v, b) == 0)
            return ZLX_E_FAILURE;
        if (zaHasColormap(o, b) && (rc = zaWriteColormap(v, b)) != 0)
            return rc;
    }
    // The tiles follow the last band directly, limited to the levels whose sizes were written
    // above.
    return S_zlxfile_XDR_write_rasterTile(o, a, written_levels);
}

int ZES_zlxfile_XDR_read_rasterattr(ZE_ZLXINFO* o, ZE_RASTERATTR* a) {
    if (ZES_zlxinfo_ok(o) != 0 || ZES_zlxfile_XDR_is_decode(o) == 0)
        return ZLX_E_FAILURE;
    int rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    ZLXVOLINFO* v = o->vol;
    LONG max_level = 0;
    // This is the same limit as the writer's > 90001. In older files the level stays 0 and no word
    // is taken from the stream.
    if (o->version.release_code >= 90002 && !zaLong(v, &max_level))
        return ZLX_E_FAILURE;
    // The level comes from the file and sets the size of the tables below, so it is bounded before
    // they are allocated.
    if (max_level < 0 || max_level > ZLX_MAX_RASTER_LEVEL)
        return ZLX_E_FAILURE;
    LONG id = 0;
    // The description has to be taken from the stream even when the raster has no place for it;
    // without the scratch buffer the fields after it would be read from the wrong position.
    WCHAR scratch[ZE_RASTER_DESCRIPTION_LEN];
    WCHAR* description = a->raster_info != nullptr ? a->raster_info->description : scratch;
    if (!zaLong(v, &id) ||
        ZLXVOL_xdr_read_STRING(v, description, ZE_RASTER_DESCRIPTION_LEN - 1) != 0)
        return ZLX_E_FAILURE;
    a->raster_id = id;
    if (a->raster_info != nullptr)
        a->raster_info->raster_id = id;
    if ((rc = zaLevelTables(o, max_level)) != 0)
        return rc;
    for (LONG level = 0; level <= max_level; ++level) {
        LONG& across = o->level_tiles_across[level];
        LONG& down = o->level_tiles_down[level];
        // The counts are stored in the tables directly and checked there. A negative or oversized
        // one ends the read before it can reach the tile code.
        if (!zaLong(v, &across) || !zaLong(v, &down) || across < 0 || down < 0 ||
            across > ZLX_MAX_LEVEL_TILES || down > ZLX_MAX_LEVEL_TILES)
            return ZLX_E_FAILURE;
    }
    LONG dropped = 0, count = 0;
    // The first two words repeat the first band's flags and types; both go into the same local and
    // only the third, the band count, is used.
    if (!zaLong(v, &dropped) || !zaLong(v, &dropped) || !zaLong(v, &count))
        return ZLX_E_FAILURE;
    if (count <= 0 || count > ZLX_MAX_RASTER_BANDS)
        return ZLX_E_FAILURE;
    if ((rc = zaBandList(a, count)) != 0)
        return rc;
    for (LONG i = 0; i < count; ++i) {
        ZE_RASBANDINFO* b = a->band_list[i];
        // A band from a reused list is reset before decoding, so nothing of its former raster
        // shows through.
        ZES_initialize_rasbandinfo(b);
        if (ZLXVOL_xdr_RASTERBAND(v, b) == 0)
            return ZLX_E_FAILURE;
        if (zaHasColormap(o, b) && (rc = zaReadColormap(v, b)) != 0)
            return rc;
    }
    // The origins are kept unless the server's release has been fetched and lies below 90000; with
    // no release fetched they are kept.
    const int keep_origins =
        !o->server_release_fetched || o->server_release.release >= 90000 ? 1 : 0;
    // The raster's own values are derived from its bands, so this has to follow the band loop. The
    // level offsets and the statistics after it work on the attribute it fills.
    if ((rc = ZES_rasterattr_set_info_from_rasterbands(a, keep_origins)) != 0)
        return rc;
    if ((rc = zaLevelOffsets(o, a, max_level)) != 0)
        return rc;
    if ((rc = ZES_rasattrstats_init(&o->rasattr_stats, a)) != 0)
        return rc;
    o->raster_max_level = o->version.release_code > 90001 ? max_level : 0;
    // In callback mode the tiles are not read here: the callback is set up with the level-0 tile
    // counts and the full read below is left out.
    if (o->tile_callback_mode)
        return ZES_zlxfile_XDR_init_rasterattr_callback(o, a, o->level_tiles_across[0],
                                                        o->level_tiles_down[0]);
    return S_zlxfile_XDR_read_rasterTiles(o, a);
}
