// Raster statistics of export files and the tile geometry helpers of the
// raster record coders.
#include "zelrasstats.h"

#include <climits>
#include <cstring>

#include "zelalloc.h"
#include "zelcheck.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zlxcodec.h"
#include "zlxcodes.h"

namespace {

// Gathers raster statistics at two levels and derives a raster's common properties and tile
// geometry from its bands. A raster's tile record is initialised from its attribute and fed tile
// by tile; a column record then folds in each raster's attribute and tile record, and a calculate
// call turns the sums into averages. Initialisation has to come first: the checks refuse records
// without positive ids, and each minimum starts at INT_MAX so that the first value replaces it.
// The band functions take the first band as the model for the whole raster.
const LONG kMinStart = INT_MAX;
// Used with a plus sign for the minimum corner and a minus sign for the maximum, which makes an
// inverted, empty envelope.
const LFLOAT kEnvelopeStart = 9.999e35;

// The raster attribute's own flags.
const ULONG kAttrSkipLevelOne = 0x1;
const ULONG kAttrOriginSet = 0x2;

// The bit count sits above the low three bits, which are dropped: a pixel type of 67 (8 * 8 + 3)
// gives 8 bits.
LONG zsPixelBits(LONG pixel_type) {
    return pixel_type >> 3;
}

void zsMax(LONG& slot, LONG v) {
    if (v > slot)
        slot = v;
}
void zsMin(LONG& slot, LONG v) {
    if (v < slot)
        slot = v;
}

// The band properties compared across the bands of one raster.
struct ZsBand {
    LONG width, height, tile_width, tile_height;
    ZE_ENVELOPE envelope;
    // The tile origin handed in by the caller, not the block origin stored in the band record.
    LFLOAT origin_x, origin_y;
    LONG pixel_type, compression, max_level, interpolation;
    bool skip, origin_flag;
};

// Unpacks a band into plain fields so that two bands can be compared one property at a time.
ZsBand zsBand(const ZE_RASBANDINFO& b, LFLOAT ox, LFLOAT oy) {
    // Unsigned, so that the right shifts below bring in zeros even when the top bit is set.
    ULONG flags = static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]);
    ULONG types = static_cast<ULONG>(b.values[ZE_RASBAND_TYPES]);
    ZsBand z{};
    z.width = b.values[ZE_RASBAND_WIDTH];
    z.height = b.values[ZE_RASBAND_HEIGHT];
    z.tile_width = b.values[ZE_RASBAND_BLOCK_WIDTH];
    z.tile_height = b.values[ZE_RASBAND_BLOCK_HEIGHT];
    z.envelope = b.envelope;
    z.origin_x = ox;
    z.origin_y = oy;
    // The upper 16 bits hold the pixel type and bits 10 to 15 the compression: 0x00430800 gives
    // pixel type 0x43 and compression 2.
    z.pixel_type = static_cast<LONG>(types >> 16);
    z.compression = static_cast<LONG>((types >> 10) & 0x3f);
    // The flags word shares its bits in the same way: 0x00050002 gives a maximum level of 5 and an
    // interpolation of 2.
    z.max_level = static_cast<LONG>(flags >> 16);
    z.interpolation = static_cast<LONG>(flags & 0x7);
    z.skip = (flags & ZE_RASBAND_FLAG_SKIP_LEVEL_ONE) != 0;
    z.origin_flag = (flags & ZE_RASBAND_FLAG_ORIGIN) != 0;
    return z;
}

// Coordinates are compared exactly, so even a rounding difference makes two bands differ.
// compare_origin is off when the first band has no coordinate reference, as its origin is then
// only a placeholder.
bool zsSame(const ZsBand& a, const ZsBand& b, bool compare_origin) {
    return a.width == b.width && a.height == b.height && a.tile_width == b.tile_width &&
           a.tile_height == b.tile_height && a.envelope.minx == b.envelope.minx &&
           a.envelope.miny == b.envelope.miny && a.envelope.maxx == b.envelope.maxx &&
           a.envelope.maxy == b.envelope.maxy &&
           (!compare_origin || (a.origin_x == b.origin_x && a.origin_y == b.origin_y)) &&
           a.pixel_type == b.pixel_type && a.compression == b.compression &&
           a.max_level == b.max_level && a.interpolation == b.interpolation && a.skip == b.skip &&
           a.origin_flag == b.origin_flag;
}

// A band's tile origin; a missing coordinate reference gives (0, 0) and
// tolerated = true.
int zsTileOrigin(const ZE_RASBANDINFO* b, LFLOAT* x, LFLOAT* y, bool* tolerated) {
    *tolerated = false;
    int rc = ZES_rasbandinfo_get_tile_origin(b, x, y);
    if (rc == ZLX_E_NO_COORDREF) {
        *x = *y = 0;
        *tolerated = true;
        return 0;
    }
    return rc;
}

// Without keep_origins a block origin away from the envelope's upper-left
// corner becomes the tile origin.
void zsNormalise(ZE_RASBANDINFO* b, LFLOAT ox, LFLOAT oy, int keep_origins) {
    if (keep_origins)
        return;
    // Changes the band record in place, and replaces both coordinates even when only one is off
    // the corner.
    if (b->origin_x != b->envelope.minx || b->origin_y != b->envelope.maxy) {
        b->origin_x = ox;
        b->origin_y = oy;
    }
}

} // namespace

int ZES_rasattrstats_init(ZES_RASATTRSTATS* stats, const ZE_RASTERATTR* a) {
    if (stats == nullptr)
        return ZLX_E_POINTER;
    // The attribute is checked before the record is cleared, so a refused attribute leaves the old
    // statistics as they were.
    int rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    std::memset(stats, 0, sizeof *stats);
    stats->column_id = a->column_id;
    stats->raster_id = a->raster_id;
    stats->bands = a->bands;
    stats->tile_width = a->tile_width;
    stats->tile_height = a->tile_height;
    stats->pixel_bits = zsPixelBits(a->pixel_type);
    // Has to follow the memset. Tiles of 500 and 300 bytes then give a minimum of 300; without
    // tiles INT_MAX stays, which the column merge ignores because it is not below its own start
    // value.
    stats->min_tile_bytes = kMinStart;
    return 0;
}

// The band check also protects the column update, which divides the tile count by the number of
// bands.
int ZES_rasattrstats_ok(const ZES_RASATTRSTATS* stats) {
    if (stats == nullptr)
        return ZLX_E_POINTER;
    if (stats->column_id <= 0)
        return ZLX_E_RASCOL_RANGE;
    if (stats->raster_id <= 0)
        return ZLX_E_RASTER_RANGE;
    if (stats->bands <= 0)
        return ZLX_E_BAND_RANGE;
    return 0;
}

int ZES_rasattrstats_update_tileinfo(ZES_RASATTRSTATS* stats, const ZE_RASTILEINFO* tile) {
    int rc = ZES_rasattrstats_ok(stats);
    if (rc != 0)
        return rc;
    if (tile == nullptr)
        return ZLX_E_POINTER;
    ++stats->tile_count;
    stats->tile_bytes += tile->length;
    zsMax(stats->max_tile_bytes, tile->length);
    zsMin(stats->min_tile_bytes, tile->length);
    return 0;
}

int ZES_rasattrstats_calculate(ZES_RASATTRSTATS* stats) {
    int rc = ZES_rasattrstats_ok(stats);
    // Without tiles the average stays 0 from the initialisation instead of dividing by zero.
    if (rc == 0 && stats->tile_count > 0)
        stats->avg_tile_bytes = stats->tile_bytes / stats->tile_count;
    return rc;
}

int ZES_rascolstats_init(ZES_RASCOLSTATS* stats, const ZE_RASCOLINFO* column) {
    if (stats == nullptr)
        return ZLX_E_POINTER;
    int rc = ZES_rastercolumn_info_ok(column);
    if (rc != 0)
        return rc;
    std::memset(stats, 0, sizeof *stats);
    stats->column_id = column->id;
    // Each minimum of the column starts at INT_MAX; the maximums and sums keep the 0 of the
    // memset.
    stats->min_raster_id = stats->min_bands = stats->min_band_width = stats->min_band_height =
        stats->min_tiles_per_band = stats->min_pixel_bits = stats->min_tile_width =
            stats->min_tile_height = stats->min_tile_bytes = kMinStart;
    // Inverted on purpose: the first raster's corners replace these values, and a column without
    // rasters is listed as having an empty envelope.
    stats->minx = stats->miny = kEnvelopeStart;
    stats->maxx = stats->maxy = -kEnvelopeStart;
    return 0;
}

int ZES_rascolstats_ok(const ZES_RASCOLSTATS* stats) {
    if (stats == nullptr)
        return ZLX_E_POINTER;
    return stats->column_id > 0 ? 0 : ZLX_E_RASCOL_RANGE;
}

// Adds one raster to the column. A null image needs neither attribute nor tile record; for others
// the attribute is required, while the tile record may be missing.
int ZES_rascolstats_update_rasterattr(ZES_RASCOLSTATS* s, const ZE_RASTERATTR* a,
                                      const ZES_RASATTRSTATS* r, int is_null_image) {
    int rc = ZES_rascolstats_ok(s);
    if (rc != 0)
        return rc;
    // Only the value 1 marks a null image, which is counted apart so that it does not lower the
    // averages.
    if (is_null_image == 1) {
        ++s->null_images;
        return 0;
    }
    if (a == nullptr)
        return ZLX_E_POINTER;
    ++s->images;
    zsMax(s->max_raster_id, a->raster_id);
    zsMin(s->min_raster_id, a->raster_id);
    zsMax(s->max_bands, a->bands);
    zsMin(s->min_bands, a->bands);
    s->total_bands += a->bands;
    zsMax(s->max_band_width, a->image_width);
    zsMin(s->min_band_width, a->image_width);
    zsMax(s->max_band_height, a->image_height);
    zsMin(s->min_band_height, a->image_height);
    s->sum_band_width += a->image_width;
    s->sum_band_height += a->image_height;
    zsMax(s->max_tile_width, a->tile_width);
    zsMin(s->min_tile_width, a->tile_width);
    zsMax(s->max_tile_height, a->tile_height);
    zsMin(s->min_tile_height, a->tile_height);
    s->sum_tile_width += a->tile_width;
    s->sum_tile_height += a->tile_height;
    LONG bits = zsPixelBits(a->pixel_type);
    zsMax(s->max_pixel_bits, bits);
    zsMin(s->min_pixel_bits, bits);
    s->sum_pixel_bits += bits;
    // A tile record that is null, not initialised or of another column is passed over without an
    // error; the image still counts, but adds no tiles.
    if (ZES_rasattrstats_ok(r) == 0 && r->column_id == s->column_id) {
        // Integer division: 10 tiles in 3 bands count as 3 per band for the extremes. The average
        // is worked out later from the totals and keeps its fraction.
        LONG per_band = r->tile_count / r->bands;
        zsMax(s->max_tiles_per_band, per_band);
        zsMin(s->min_tiles_per_band, per_band);
        s->total_tiles += r->tile_count;
        // Compared as unsigned, unlike zsMax and zsMin, so a size with its top bit set ranks as
        // large.
        if (static_cast<ULONG>(r->max_tile_bytes) > static_cast<ULONG>(s->max_tile_bytes))
            s->max_tile_bytes = r->max_tile_bytes;
        if (static_cast<ULONG>(r->min_tile_bytes) < static_cast<ULONG>(s->min_tile_bytes))
            s->min_tile_bytes = r->min_tile_bytes;
        s->tile_bytes += r->tile_bytes;
    }
    // Each side only moves outward: (0, 0)-(10, 10) merged with (5, -5)-(20, 8) gives (0, -5)-(20,
    // 10).
    if (a->envelope.minx < s->minx)
        s->minx = a->envelope.minx;
    if (a->envelope.miny < s->miny)
        s->miny = a->envelope.miny;
    if (a->envelope.maxx > s->maxx)
        s->maxx = a->envelope.maxx;
    if (a->envelope.maxy > s->maxy)
        s->maxy = a->envelope.maxy;
    return 0;
}

// Leaves the sums as they are, so it can be called again after further updates. Without images it
// returns 0 and the averages stay unchanged.
int ZES_rascolstats_calculate(ZES_RASCOLSTATS* s) {
    int rc = ZES_rascolstats_ok(s);
    if (rc != 0 || s->images <= 0)
        return rc;
    // A floating divisor keeps the fractions: 7 bands in 2 images average 3.5.
    LFLOAT images = s->images;
    s->avg_bands = s->total_bands / images;
    s->avg_band_width = s->sum_band_width / images;
    s->avg_band_height = s->sum_band_height / images;
    s->avg_tile_width = s->sum_tile_width / images;
    s->avg_tile_height = s->sum_tile_height / images;
    s->avg_pixel_bits = s->sum_pixel_bits / images;
    // Weighted by band, not by raster: 10 tiles in 1 band and 6 tiles in 3 bands give 16 / 4 = 4,
    // not the mean of 10 and 2.
    if (s->total_bands > 0)
        s->avg_tiles_per_band = static_cast<LFLOAT>(s->total_tiles) / s->total_bands;
    if (s->total_tiles > 0)
        s->avg_tile_bytes = s->tile_bytes / s->total_tiles;
    return 0;
}

// Puts the pointer list and the records it points to in one block, so the caller releases
// everything by freeing the list. A count of 0 or less succeeds without touching *bands.
int ZES_rasterband_alloc(int count, ZE_RASBANDINFO*** bands) {
    if (count <= 0)
        return 0;
    if (bands == nullptr)
        return ZLX_E_POINTER;
    *bands = nullptr;
    // Rounded up to an even number, 3 becoming 4, so that the records after the pointers begin at
    // a multiple of two pointer sizes. The spare record stays out of the list.
    size_t even = (static_cast<size_t>(count) + 1) & ~static_cast<size_t>(1);
    size_t bytes = even * sizeof(ZE_RASBANDINFO*) + even * sizeof(ZE_RASBANDINFO);
    auto* block = static_cast<unsigned char*>(ZES_calloc(1, bytes));
    if (block == nullptr)
        return ZLX_E_NOMEM;
    auto** list = reinterpret_cast<ZE_RASBANDINFO**>(block);
    auto* records = reinterpret_cast<ZE_RASBANDINFO*>(block + even * sizeof(ZE_RASBANDINFO*));
    for (int i = 0; i < count; ++i) {
        list[i] = &records[i];
        ZES_initialize_rasbandinfo(list[i]);
    }
    *bands = list;
    return 0;
}

// Requires all bands to agree before most of the attribute is filled in. A failure can still leave
// the block origin set and some bands with a changed origin.
int ZES_rasterattr_set_info_from_rasterbands(ZE_RASTERATTR* a, int keep_origins) {
    int rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    if (a->band_list == nullptr || a->bands <= 0 || a->band_list[0] == nullptr)
        return ZLX_E_POINTER;
    ZE_RASBANDINFO* first = a->band_list[0];
    a->block_origin_x = first->origin_x;
    a->block_origin_y = first->origin_y;
    LFLOAT ox = 0, oy = 0;
    bool no_coordref = false;
    rc = zsTileOrigin(first, &ox, &oy, &no_coordref);
    if (rc != 0)
        return rc;
    // Only a known tile origin may replace the first band's. The block origin is read again
    // because zsNormalise may just have changed it.
    if (!no_coordref) {
        zsNormalise(first, ox, oy, keep_origins);
        a->block_origin_x = first->origin_x;
        a->block_origin_y = first->origin_y;
    }
    ZsBand want = zsBand(*first, ox, oy);
    for (LONG i = 1; i < a->bands; ++i) {
        ZE_RASBANDINFO* b = a->band_list[i];
        if (b == nullptr)
            return ZLX_E_POINTER;
        LFLOAT bx = 0, by = 0;
        bool tolerated = false;
        rc = ZES_rasbandinfo_get_tile_origin(b, &bx, &by);
        // An error is passed over when the first band had no coordinate reference, since origins
        // then take no part in the comparison.
        if (rc != 0) {
            if (!no_coordref)
                return rc;
            (void)tolerated;
        }
        zsNormalise(b, bx, by, keep_origins);
        if (!zsSame(want, zsBand(*b, bx, by), !no_coordref))
            return ZLX_E_NOT_ALLOWED;
    }
    // Reached only when each band matched the first, so its values can stand for the whole raster.
    a->column_id = first->column_id;
    a->image_width = want.width;
    a->image_height = want.height;
    a->tile_width = want.tile_width;
    a->tile_height = want.tile_height;
    a->envelope = want.envelope;
    a->origin_x = ox;
    a->origin_y = oy;
    a->compression = want.compression;
    a->pixel_type = want.pixel_type;
    a->max_level = want.max_level;
    a->interpolation = want.interpolation;
    // The attribute numbers its flags differently from the bands, so they are translated one by
    // one, and cleared as well as set so that an old setting does not survive.
    a->flags = want.skip ? a->flags | kAttrSkipLevelOne : a->flags & ~kAttrSkipLevelOne;
    a->flags = want.origin_flag ? a->flags | kAttrOriginSet : a->flags & ~kAttrOriginSet;
    return 0;
}

int ZES_rasterattr_get_image_size_in_tile_by_level(ZE_RASTERATTR* a, LONG* across, LONG* down,
                                                   LONG level) {
    if (across == nullptr || down == nullptr)
        return ZLX_E_POINTER;
    if (level < 0)
        return ZLX_E_PARAM;
    LONG width = 0, height = 0, ox = 0, oy = 0, bands = 0, tw = 0, th = 0;
    int rc = ZE_rasterattr_get_image_size_by_level_API(a, &width, &height, &ox, &oy, &bands, level);
    if (rc == 0)
        rc = ZE_rasterattr_get_tile_size_API(a, &tw, &th);
    if (rc != 0)
        return rc;
    // The counts below divide by the tile size and round up, with the offset included: width 1000,
    // offset 30 and tiles of 256 give (1030 + 255) / 256 = 5 tiles, where 1000 alone would need 4.
    if (tw <= 0 || th <= 0)
        return ZLX_E_PARAM;
    *across = static_cast<LONG>((static_cast<int64_t>(width) + ox + tw - 1) / tw);
    *down = static_cast<LONG>((static_cast<int64_t>(height) + oy + th - 1) / th);
    // Done once for an attribute: refreshed keeps later calls from copying the ids again.
    if (!a->refreshed && a->raster_info != nullptr) {
        a->raster_info->raster_id = a->raster_id;
        a->raster_info->column_id = a->column_id;
        a->refreshed = 1;
    }
    // These reads act as checks only: a failure becomes the result, although across and down are
    // already set by then.
    LONG pixel = 0, max_level = 0, interpolation = 0, compression = 0;
    BOOL skip = 0;
    rc = ZE_rasterattr_get_pixel_type_API(a, &pixel);
    if (rc == 0)
        rc = ZE_rasterattr_get_pyramid_info_API(a, &max_level, &skip, &interpolation);
    if (rc == 0)
        rc = ZE_rasterattr_get_compression_type_API(a, &compression);
    return rc;
}

int ZES_rasterattr_get_image_tile_offset_by_level(ZE_RASTERATTR* a, ZE_INT64* column, ZE_INT64* row,
                                                  LONG level) {
    if (column == nullptr || row == nullptr)
        return ZLX_E_POINTER;
    *column = 0;
    *row = 0;
    int rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    if (a->band_list == nullptr || a->band_list[0] == nullptr)
        return ZLX_E_POINTER;
    const ZE_RASBANDINFO& b = *a->band_list[0];
    ZE_INT64 first_column = 0, first_row = 0;
    const ZE_ENVELOPE& e = b.envelope;
    // An empty envelope has no position in the tile grid, so the first tile stays at (0, 0).
    if (!(e.minx > e.maxx || e.miny > e.maxy)) {
        LONG w = b.values[ZE_RASBAND_WIDTH], h = b.values[ZE_RASBAND_HEIGHT];
        // The envelope spans one step less than there are pixels: 0 to 990 over 100 pixels gives a
        // step of 10. A single pixel gets 0 instead of a division by zero.
        LFLOAT cw = w > 1 ? (e.maxx - e.minx) / (w - 1) : 0;
        LFLOAT ch = h > 1 ? (e.maxy - e.miny) / (h - 1) : 0;
        ZE_INT64 last_column = 0, last_row = 0;
        rc = ZES_get_block_extent(
            &e, b.origin_x, b.origin_y, cw, ch, b.values[ZE_RASBAND_BLOCK_WIDTH],
            b.values[ZE_RASBAND_BLOCK_HEIGHT], &first_column, &first_row, &last_column, &last_row);
        if (rc != 0)
            return rc;
    }
    // Without the origin flag only level 0 keeps the offset; other levels start at tile (0, 0).
    if ((static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]) & ZE_RASBAND_FLAG_ORIGIN) == 0) {
        if (level == 0) {
            *column = first_column;
            *row = first_row;
        }
        return 0;
    }
    // Each level halves the offset, rounding down, so column 5 becomes 2 at level 1. The limit of
    // 62 keeps the shift within a 64-bit value, and a negative level counts as 0.
    int shift = level < 0 ? 0 : (level > 62 ? 62 : level);
    *column = first_column >> shift;
    *row = first_row >> shift;
    return 0;
}
