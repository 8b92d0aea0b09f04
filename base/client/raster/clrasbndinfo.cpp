// Raster band descriptions in client memory: identity, geometry, pixel
// type and coding, pyramid settings, name and time stamps, and the four
// band objects (statistics, colour map, transformation list, data-model
// metadata). A band from the server keeps its connection and fetches a band
// object the first time it is asked for (clrasbndinfo_fetch.cpp).
#include <cmath>
#include <cstring>
#include <ctime>

#include "clnarrow_record.h"
#include "rasterband_blob.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelrasterapi.h"
#include "zelxform.h"

namespace {

const char kRbFreedTag[4] = {'d', 'N', 'b', 0};

ULONG& rbFlags(ZE_RASBANDINFO* b) {
    return reinterpret_cast<ULONG&>(b->values[ZE_RASBAND_FLAGS]);
}
ULONG rbFlags(const ZE_RASBANDINFO* b) {
    return static_cast<ULONG>(b->values[ZE_RASBAND_FLAGS]);
}
ULONG& rbTypes(ZE_RASBANDINFO* b) {
    return reinterpret_cast<ULONG&>(b->values[ZE_RASBAND_TYPES]);
}
ULONG rbTypes(const ZE_RASBANDINFO* b) {
    return static_cast<ULONG>(b->values[ZE_RASBAND_TYPES]);
}
ZE_RASBAND_STATS* rbStats(const ZE_RASBANDINFO* b) {
    return static_cast<ZE_RASBAND_STATS*>(b->stats);
}
ZE_RASBAND_COLORMAP* rbColormap(const ZE_RASBANDINFO* b) {
    return static_cast<ZE_RASBAND_COLORMAP*>(b->colormap);
}

// The connection check, then the tag.
int rbOk(const ZE_RASBANDINFO* b) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_rasterband_info_ok(b);
}

template <class T> int rbOut(const ZE_RASBANDINFO* b, const T* out) {
    const int rc = rbOk(b);
    return rc != 0 ? rc : out == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
}

// The statistics record, made when missing: null when it cannot be.
ZE_RASBAND_STATS* rbEnsureStats(ZE_RASBANDINFO* b) {
    if (b->stats == nullptr)
        b->stats = ZES_calloc(1, sizeof(ZE_RASBAND_STATS));
    return rbStats(b);
}

void rbDropStats(ZE_RASBANDINFO* b) {
    ZES_rasterband_stats_free(rbStats(b));
    b->stats = nullptr;
}

// A copy of 2 * count transformation slots in one block (the slots, then
// the records), through the list's byte form: null when it cannot be made.
ZE_TRANSFORM_LIST* rbCopyTransforms(const ZE_TRANSFORMINFO* slots, LONG count) {
    ZE_TRANSFORM_LIST source{count, const_cast<ZE_TRANSFORMINFO*>(slots)};
    unsigned char* bytes = nullptr;
    LONG length = 0;
    if (ZES_transform_list_serialize(&source, &bytes, &length) != 0)
        return nullptr;
    ZE_TRANSFORM_LIST* copy = ZES_transform_list_deserialize(bytes, length);
    ZES_free(bytes);
    return copy;
}

void rbDropTransforms(ZE_RASBANDINFO* b) {
    auto* list = static_cast<ZE_TRANSFORM_LIST*>(b->transforms);
    if (list != nullptr) {
        ZE_rasbandinfo_free_transform_list(list->slots, list->count);
        ZES_free(list);
    }
    b->transforms = nullptr;
}

// Whether a statistics getter may read: -296 without a connection, -284
// while there are none (or a change of the bin function is pending), then
// the fetch.
int rbStatsReady(ZE_RASBANDINFO* b) {
    if (b->connection == nullptr)
        return ZE_RASTER_NOT_ALLOWED;
    if (!ZE_rasbandinfo_has_stats_API(b))
        return ZE_RASTERBAND_NO_STATS;
    return ZES_rasterband_get_stats(b);
}

template <class Pick> int rbStatsValue(ZE_RASBANDINFO* b, LFLOAT* out, Pick pick) {
    int rc = rbOut(b, out);
    if (rc == 0)
        rc = rbStatsReady(b);
    if (rc == 0)
        *out = pick(*rbStats(b));
    return rc;
}

template <class Store> int rbSetStatsValue(ZE_RASBANDINFO* b, Store store) {
    int rc = ZES_rasterband_info_ok(b);
    if (rc != 0)
        return rc;
    ZE_RASBAND_STATS* s = rbEnsureStats(b);
    if (s == nullptr)
        return ZE_OUT_OF_CLMEM;
    rbFlags(b) |= ZE_RASBAND_FLAG_STATS;
    b->update_mask |= ZE_RASBAND_UPDATE_STATS_VALUES;
    store(*s);
    return 0;
}

size_t rbUnits(const WCHAR* text, size_t room) {
    size_t n = 0;
    while (n < room && text[n] != 0)
        ++n;
    return n;
}

} // namespace

void ZES_rasbandinfo_release(ZE_RASBANDINFO* b) {
    if (b == nullptr)
        return;
    rbDropStats(b);
    ZES_rasterband_colormap_free(rbColormap(b));
    b->colormap = nullptr;
    rbDropTransforms(b);
    ZES_free(b->metadata);
    b->metadata = nullptr;
}

// ---- Life cycle --------------------------------------------------------------------------

int ZE_rasbandinfo_create_API(ZE_RASBANDINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* b = static_cast<ZE_RASBANDINFO*>(ZES_calloc(1, sizeof(ZE_RASBANDINFO)));
    if (b == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_rasbandinfo(b);
    *out = b;
    return 0;
}

void ZE_rasbandinfo_free_API(ZE_RASBANDINFO* b) {
    if (b == nullptr)
        return;
    std::memcpy(b->tag, kRbFreedTag, 4);
    ZES_rasbandinfo_release(b);
    ZES_free(b);
}

int ZE_rasbandinfo_duplicate_API(const ZE_RASBANDINFO* src, ZE_RASBANDINFO* tgt) {
    int rc = rbOk(src);
    if (rc == 0)
        rc = ZES_rasterband_info_ok(tgt);
    if (rc != 0 || src == tgt)
        return rc;
    ZES_rasbandinfo_release(tgt);
    *tgt = *src;
    tgt->stats = nullptr;
    tgt->colormap = nullptr;
    tgt->transforms = nullptr;
    tgt->metadata = nullptr;
    return 0;
}

// ---- Plain fields ----------------------------------------------------------------------

int ZE_rasbandinfo_get_id_API(const ZE_RASBANDINFO* b, LONG* id) {
    const int rc = rbOut(b, id);
    if (rc == 0)
        *id = b->values[ZE_RASBAND_ID];
    return rc;
}

int ZE_rasbandinfo_get_band_number_API(const ZE_RASBANDINFO* b, LONG* number) {
    const int rc = rbOut(b, number);
    if (rc == 0)
        *number = b->values[ZE_RASBAND_SEQUENCE];
    return rc;
}

int ZE_rasbandinfo_set_band_number_API(ZE_RASBANDINFO* b, LONG number) {
    int rc = rbOk(b);
    if (rc == 0 && number <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        b->values[ZE_RASBAND_SEQUENCE] = number;
    return rc;
}

int ZE_rasbandinfo_get_rascol_id_API(const ZE_RASBANDINFO* b, LONG* id) {
    const int rc = rbOut(b, id);
    if (rc == 0)
        *id = b->column_id;
    return rc;
}

int ZE_rasbandinfo_set_rascol_id_API(ZE_RASBANDINFO* b, LONG id) {
    int rc = rbOk(b);
    if (rc == 0 && id <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        b->column_id = id;
    return rc;
}

int ZE_rasbandinfo_get_raster_id_API(const ZE_RASBANDINFO* b, LONG* id) {
    int rc = rbOut(b, id);
    if (rc != 0)
        return rc;
    *id = b->raster_id;
    return b->raster_id == 0 ? static_cast<int>(ZE_RASTERBAND_NOT_IN_RASTER) : 0;
}

int ZE_rasbandinfo_get_pixel_type_API(const ZE_RASBANDINFO* b, LONG* type) {
    const int rc = rbOut(b, type);
    if (rc == 0)
        *type = ZES_pixel_word_type(rbTypes(b));
    return rc;
}

int ZE_rasbandinfo_set_pixel_type_API(ZE_RASBANDINFO* b, LONG type) {
    int rc = rbOk(b);
    if (rc == 0 && !ZES_pixel_type_ok(type))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        rbTypes(b) = (rbTypes(b) & 0xffffu) | (static_cast<ULONG>(type) << 16);
    return rc;
}

int ZE_rasbandinfo_get_compression_type_API(const ZE_RASBANDINFO* b, LONG* type) {
    int rc = rbOut(b, type);
    return rc != 0 ? rc : ZES_compression_type_of_code(ZES_pixel_word_code(rbTypes(b)), type);
}

int ZE_rasbandinfo_set_compression_type_API(ZE_RASBANDINFO* b, LONG type) {
    const int rc = rbOk(b);
    if (rc == 0)
        rbTypes(b) = (rbTypes(b) & ~(0x3fu << 10)) | (static_cast<ULONG>(type) << 10);
    return rc;
}

int ZE_rasbandinfo_get_tile_size_API(const ZE_RASBANDINFO* b, LONG* w, LONG* h) {
    int rc = rbOut(b, w);
    if (rc == 0 && h == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0) {
        *w = b->values[ZE_RASBAND_BLOCK_WIDTH];
        *h = b->values[ZE_RASBAND_BLOCK_HEIGHT];
    }
    return rc;
}

int ZE_rasbandinfo_set_tile_size_API(ZE_RASBANDINFO* b, LONG w, LONG h) {
    int rc = rbOk(b);
    if (rc == 0 && (w <= 0 || h <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        b->values[ZE_RASBAND_BLOCK_WIDTH] = w;
        b->values[ZE_RASBAND_BLOCK_HEIGHT] = h;
    }
    return rc;
}

int ZE_rasbandinfo_get_band_size_API(const ZE_RASBANDINFO* b, LONG* w, LONG* h) {
    int rc = rbOut(b, w);
    if (rc == 0 && h == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0) {
        *w = b->values[ZE_RASBAND_WIDTH];
        *h = b->values[ZE_RASBAND_HEIGHT];
    }
    return rc;
}

int ZE_rasbandinfo_set_band_size_API(ZE_RASBANDINFO* b, LONG w, LONG h) {
    int rc = rbOk(b);
    if (rc == 0 && (w <= 0 || h <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        b->values[ZE_RASBAND_WIDTH] = w;
        b->values[ZE_RASBAND_HEIGHT] = h;
    }
    return rc;
}

int ZE_rasbandinfo_get_extent_API(const ZE_RASBANDINFO* b, ZE_ENVELOPE* e) {
    const int rc = rbOut(b, e);
    if (rc == 0)
        *e = b->envelope;
    return rc;
}

int ZE_rasbandinfo_set_extent_API(ZE_RASBANDINFO* b, const ZE_ENVELOPE* e) {
    const int rc = rbOut(b, e);
    if (rc == 0)
        b->envelope = *e;
    return rc;
}

int ZES_rasbandinfo_get_tile_origin(const ZE_RASBANDINFO* b, LFLOAT* x, LFLOAT* y) {
    int rc = ZES_rasterband_info_ok(b);
    if (rc != 0)
        return rc;
    if (x == nullptr || y == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_ENVELOPE& e = b->envelope;
    if (e.minx > e.maxx || e.miny > e.maxy)
        return ZE_NO_COORDREF;
    const LONG w = b->values[ZE_RASBAND_WIDTH], h = b->values[ZE_RASBAND_HEIGHT];
    const LONG tw = b->values[ZE_RASBAND_BLOCK_WIDTH], th = b->values[ZE_RASBAND_BLOCK_HEIGHT];
    const LFLOAT cx = w > 1 ? (e.maxx - e.minx) / (w - 1) : 0;
    const LFLOAT cy = h > 1 ? (e.maxy - e.miny) / (h - 1) : 0;
    // The pixel offset of the first pixel within its tile (a band of one
    // pixel a row, or without tile size, has none).
    auto offset = [](LFLOAT d, LFLOAT cell, LONG tile) -> LONG {
        if (cell == 0 || tile <= 0 || !std::isfinite(d / cell) || std::fabs(d / cell) > 9e15)
            return 0;
        LONG f = static_cast<LONG>(static_cast<long long>(std::round(d / cell)) % tile);
        return f < 0 ? f + tile : f;
    };
    const LONG f = offset(e.minx - b->origin_x, cx, tw);
    const LONG g = offset(b->origin_y - e.maxy, cy, th);
    *x = e.minx - cx * f;
    *y = e.maxy + cy * g;
    return 0;
}

int ZE_rasbandinfo_get_tile_origin_API(const ZE_RASBANDINFO* b, LFLOAT* x, LFLOAT* y) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_rasbandinfo_get_tile_origin(b, x, y);
}

int ZES_rasbandinfo_get_block_origin(const ZE_RASBANDINFO* b, LFLOAT* x, LFLOAT* y) {
    const int rc = ZES_rasterband_info_ok(b);
    if (rc != 0)
        return rc;
    if (x == nullptr || y == nullptr)
        return ZE_INVALID_POINTER;
    *x = b->origin_x;
    *y = b->origin_y;
    return 0;
}

int ZES_rasbandinfo_set_block_origin(ZE_RASBANDINFO* b, LFLOAT x, LFLOAT y) {
    const int rc = ZES_rasterband_info_ok(b);
    if (rc == 0) {
        b->origin_x = x;
        b->origin_y = y;
    }
    return rc;
}

int ZE_rasbandinfo_get_max_level_API(const ZE_RASBANDINFO* b, LONG* level, BOOL* skip) {
    int rc = rbOut(b, level);
    if (rc == 0 && skip == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0) {
        *level = static_cast<LONG>(rbFlags(b) >> 16);
        *skip = (rbFlags(b) & ZE_RASBAND_FLAG_SKIP_LEVEL_ONE) != 0 ? 1 : 0;
    }
    return rc;
}

int ZE_rasbandinfo_set_max_level_API(ZE_RASBANDINFO* b, LONG level, BOOL skip) {
    int rc = rbOk(b);
    if (rc == 0 && static_cast<ULONG>(level) > 65535u)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return rc;
    ULONG flags = (rbFlags(b) & 0xffffu) | (static_cast<ULONG>(level) << 16);
    if (skip)
        flags |= ZE_RASBAND_FLAG_SKIP_LEVEL_ONE;
    else
        flags &= ~static_cast<ULONG>(ZE_RASBAND_FLAG_SKIP_LEVEL_ONE);
    rbFlags(b) = flags;
    return 0;
}

int ZE_rasbandinfo_get_time_API(const ZE_RASBANDINFO* b, LONG which, struct tm* out) {
    int rc = rbOut(b, out);
    if (rc == 0 && which != 1 && which != 2)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return rc;
    std::memset(out, 0, sizeof *out);
    const LONG stamp = b->values[which == 1 ? ZE_RASBAND_CREATED : ZE_RASBAND_MODIFIED];
    if (stamp > 0) {
        const time_t when = stamp;
        struct tm local = {};
        if (localtime_r(&when, &local) != nullptr)
            *out = local;
    }
    return 0;
}

int ZE_rasbandinfo_get_band_nameW_API(const ZE_RASBANDINFO* b, WCHAR* name) {
    const int rc = rbOut(b, name);
    if (rc == 0) {
        const size_t n = rbUnits(b->name, ZE_RASBAND_NAME_LEN - 1);
        std::memcpy(name, b->name, n * sizeof(WCHAR));
        name[n] = 0;
    }
    return rc;
}

int ZE_rasbandinfo_set_band_nameW_API(ZE_RASBANDINFO* b, const WCHAR* name) {
    int rc = rbOut(b, name);
    if (rc != 0)
        return rc;
    const size_t n = rbUnits(name, ZE_RASBAND_NAME_LEN);
    if (n == 0 || n >= ZE_RASBAND_NAME_LEN)
        return ZE_INVALID_PARAM_VALUE;
    std::memset(b->name, 0, sizeof b->name);
    std::memcpy(b->name, name, n * sizeof(WCHAR));
    return 0;
}

int ZE_rasbandinfo_get_band_name_API(const ZE_RASBANDINFO* b, CHAR* name) {
    return clnarrow::get(name, ZE_RASBAND_NAME_LEN,
                         [&](WCHAR* wide) { return ZE_rasbandinfo_get_band_nameW(b, wide); });
}

int ZE_rasbandinfo_set_band_name_API(ZE_RASBANDINFO* b, const CHAR* name) {
    return clnarrow::set(name, 1, ZE_RASBAND_NAME_LEN, false,
                         [&](const WCHAR* wide) { return ZE_rasbandinfo_set_band_nameW(b, wide); });
}

// ---- Statistics ------------------------------------------------------------------------

BOOL ZE_rasbandinfo_has_stats_API(const ZE_RASBANDINFO* b) {
    if (rbOk(b) != 0)
        return 0;
    return (rbFlags(b) & ZE_RASBAND_FLAG_STATS) != 0 &&
           (b->update_mask & ZE_RASBAND_UPDATE_STATS) == 0;
}

int ZE_rasbandinfo_get_stats_min_API(ZE_RASBANDINFO* b, LFLOAT* v) {
    return rbStatsValue(b, v, [](const ZE_RASBAND_STATS& s) { return s.min; });
}
int ZE_rasbandinfo_get_stats_max_API(ZE_RASBANDINFO* b, LFLOAT* v) {
    return rbStatsValue(b, v, [](const ZE_RASBAND_STATS& s) { return s.max; });
}
int ZE_rasbandinfo_get_stats_mean_API(ZE_RASBANDINFO* b, LFLOAT* v) {
    return rbStatsValue(b, v, [](const ZE_RASBAND_STATS& s) { return s.mean; });
}
int ZE_rasbandinfo_get_stats_stddev_API(ZE_RASBANDINFO* b, LFLOAT* v) {
    return rbStatsValue(b, v, [](const ZE_RASBAND_STATS& s) { return s.stddev; });
}

int ZE_rasbandinfo_get_stats_histogram_API(ZE_RASBANDINFO* b, LONG* function, LONG* n,
                                           LFLOAT** table, LFLOAT** histogram) {
    int rc = rbOk(b);
    if (rc == 0 &&
        (function == nullptr || n == nullptr || table == nullptr || histogram == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0)
        rc = rbStatsReady(b);
    if (rc != 0)
        return rc;
    const ZE_RASBAND_STATS& s = *rbStats(b);
    *function = s.bin_function;
    *n = s.num_bins;
    *table = nullptr;
    *histogram = nullptr;
    if (s.num_bins <= 0)
        return 0;
    const size_t bins = static_cast<size_t>(s.num_bins);
    const size_t inner = s.bin_table != nullptr ? bins - 1 : 0;
    auto* block = static_cast<LFLOAT*>(ZES_malloc((bins + inner) * sizeof(LFLOAT)));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    if (s.histogram != nullptr)
        std::memcpy(block, s.histogram, bins * sizeof(LFLOAT));
    else
        std::memset(block, 0, bins * sizeof(LFLOAT));
    if (inner > 0) {
        std::memcpy(block + bins, s.bin_table, inner * sizeof(LFLOAT));
        *table = block + bins;
    }
    *histogram = block;
    return 0;
}

void ZE_rasbandinfo_free_stats_histogram_API(LFLOAT* /*table*/, LFLOAT* histogram) {
    // The table lies in the histogram's block.
    ZES_free(histogram);
}

int ZE_rasbandinfo_set_bin_function_API(ZE_RASBANDINFO* b, LONG function, LONG n,
                                        const LFLOAT* table) {
    int rc = rbOk(b);
    if (rc != 0)
        return rc;
    if (function == 0) {
        rbFlags(b) &= ~static_cast<ULONG>(ZE_RASBAND_FLAG_STATS);
        rbDropStats(b);
        b->update_mask |= ZE_RASBAND_UPDATE_STATS;
        return 0;
    }
    bool fits;
    switch (function) {
    case 1:
        fits = n <= 0 && table == nullptr;
        break;
    case 2:
        fits = n == 0 && table == nullptr;
        break;
    case ZES_BIN_FUNCTION_TABLE:
        fits = n > 1 && table != nullptr;
        break;
    default:
        fits = n > 1 && table == nullptr;
        break;
    }
    if (!fits)
        return ZE_INVALID_PARAM_VALUE;
    LFLOAT* copy = nullptr;
    if (function == ZES_BIN_FUNCTION_TABLE) {
        copy = static_cast<LFLOAT*>(ZES_malloc(static_cast<size_t>(n - 1) * sizeof(LFLOAT)));
        if (copy == nullptr)
            return ZE_OUT_OF_CLMEM;
        std::memcpy(copy, table, static_cast<size_t>(n - 1) * sizeof(LFLOAT));
    }
    ZE_RASBAND_STATS* s = rbEnsureStats(b);
    if (s == nullptr) {
        ZES_free(copy);
        return ZE_OUT_OF_CLMEM;
    }
    ZES_free(s->bin_table);
    s->bin_table = copy;
    // A histogram of another number of bins no longer fits the record.
    if (s->num_bins != n) {
        ZES_free(s->histogram);
        s->histogram = nullptr;
    }
    rbFlags(b) |= ZE_RASBAND_FLAG_STATS;
    s->bin_function = function;
    s->num_bins = n;
    b->update_mask |= ZE_RASBAND_UPDATE_STATS;
    return 0;
}

int ZES_rasbandinfo_set_stats_min(ZE_RASBANDINFO* b, LFLOAT v) {
    return rbSetStatsValue(b, [&](ZE_RASBAND_STATS& s) { s.min = v; });
}
int ZES_rasbandinfo_set_stats_max(ZE_RASBANDINFO* b, LFLOAT v) {
    return rbSetStatsValue(b, [&](ZE_RASBAND_STATS& s) { s.max = v; });
}
int ZES_rasbandinfo_set_stats_mean(ZE_RASBANDINFO* b, LFLOAT v) {
    return rbSetStatsValue(b, [&](ZE_RASBAND_STATS& s) { s.mean = v; });
}
int ZES_rasbandinfo_set_stats_stddev(ZE_RASBANDINFO* b, LFLOAT v) {
    return rbSetStatsValue(b, [&](ZE_RASBAND_STATS& s) { s.stddev = v; });
}

int ZES_rasbandinfo_set_stats_histogram(ZE_RASBANDINFO* b, LONG function, LONG n,
                                        const LFLOAT* table, const LFLOAT* histogram) {
    int rc = ZES_rasterband_info_ok(b);
    if (rc != 0)
        return rc;
    if (histogram == nullptr)
        return ZE_INVALID_POINTER;
    if (function == 0 || n <= 0 ||
        (function == ZES_BIN_FUNCTION_TABLE && (n < 2 || table == nullptr)))
        return ZE_INVALID_PARAM_VALUE;
    const size_t bins = static_cast<size_t>(n);
    const size_t inner = function == ZES_BIN_FUNCTION_TABLE ? bins - 1 : 0;
    auto* h = static_cast<LFLOAT*>(ZES_malloc(bins * sizeof(LFLOAT)));
    auto* t = inner > 0 ? static_cast<LFLOAT*>(ZES_malloc(inner * sizeof(LFLOAT))) : nullptr;
    if (h == nullptr || (inner > 0 && t == nullptr)) {
        ZES_free(h);
        ZES_free(t);
        return ZE_OUT_OF_CLMEM;
    }
    std::memcpy(h, histogram, bins * sizeof(LFLOAT));
    if (inner > 0)
        std::memcpy(t, table, inner * sizeof(LFLOAT));
    const int set = rbSetStatsValue(b, [&](ZE_RASBAND_STATS& s) {
        ZES_free(s.histogram);
        ZES_free(s.bin_table);
        s.histogram = h;
        s.bin_table = t;
        s.bin_function = function;
        s.num_bins = n;
        h = t = nullptr;
    });
    ZES_free(h);
    ZES_free(t);
    return set;
}

// ---- Colour map ---------------------------------------------------------------------

BOOL ZE_rasbandinfo_has_colormap_API(const ZE_RASBANDINFO* b) {
    return rbOk(b) == 0 && (rbFlags(b) & ZE_RASBAND_FLAG_COLORMAP) != 0;
}

int ZE_rasbandinfo_get_colormap_API(ZE_RASBANDINFO* b, LONG* type, LONG* data_type, LONG* n,
                                    void** entries) {
    int rc = rbOk(b);
    if (rc == 0 && (type == nullptr || data_type == nullptr || n == nullptr || entries == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0 && (rbFlags(b) & ZE_RASBAND_FLAG_COLORMAP) == 0)
        rc = ZE_RASTERBAND_NO_COLORMAP;
    if (rc == 0 && b->colormap == nullptr)
        rc = b->connection == nullptr ? static_cast<int>(ZE_RASTER_NOT_ALLOWED)
                                      : ZES_rasterband_get_colormap(b);
    if (rc != 0)
        return rc;
    const ZE_RASBAND_COLORMAP& c = *rbColormap(b);
    const size_t bytes = ZES_colormap_entry_bytes(c.type, c.data_type, c.num_entries);
    void* copy = bytes > 0 ? ZES_malloc(bytes) : nullptr;
    if (bytes > 0 && copy == nullptr)
        return ZE_OUT_OF_CLMEM;
    if (bytes > 0)
        std::memcpy(copy, c.entries, bytes);
    *type = c.type;
    *data_type = c.data_type;
    *n = c.num_entries;
    *entries = copy;
    return 0;
}

void ZE_rasbandinfo_free_colormap_API(void* data) {
    ZES_free(data);
}

int ZES_rasbandinfo_set_colormap(ZE_RASBANDINFO* b, LONG type, LONG data_type, LONG n,
                                 const void* entries) {
    int rc = ZES_rasterband_info_ok(b);
    if (rc != 0)
        return rc;
    if (type == ZE_RASTER_COLORMAP_NONE) {
        rbFlags(b) &= ~static_cast<ULONG>(ZE_RASBAND_FLAG_COLORMAP);
        b->update_mask |= ZE_RASBAND_UPDATE_COLORMAP;
        return 0;
    }
    if (n <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (entries == nullptr)
        return ZE_INVALID_POINTER;
    const size_t bytes = ZES_colormap_entry_bytes(type, data_type, n);
    auto* c = rbColormap(b);
    const bool made = c == nullptr;
    if (made && (c = static_cast<ZE_RASBAND_COLORMAP*>(
                     ZES_calloc(1, sizeof(ZE_RASBAND_COLORMAP)))) == nullptr)
        return ZE_OUT_OF_CLMEM;
    void* block = ZES_realloc(c->entries, bytes);
    if (block == nullptr) {
        if (made)
            ZES_free(c);
        return ZE_OUT_OF_CLMEM;
    }
    std::memcpy(block, entries, bytes);
    c->entries = block;
    c->type = type;
    c->data_type = data_type;
    c->num_entries = n;
    b->colormap = c;
    rbFlags(b) |= ZE_RASBAND_FLAG_COLORMAP;
    b->update_mask |= ZE_RASBAND_UPDATE_COLORMAP;
    return 0;
}

int ZE_rasbandinfo_set_colormap_API(ZE_RASBANDINFO* b, LONG type, LONG data_type, LONG n,
                                    const void* entries) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_rasbandinfo_set_colormap(b, type, data_type, n, entries);
}

// ---- Transformation list --------------------------------------------------------------

BOOL ZE_rasbandinfo_has_transform_list_API(const ZE_RASBANDINFO* b) {
    return rbOk(b) == 0 && (rbFlags(b) & ZE_RASBAND_FLAG_TRANSFORMS) != 0;
}

int ZE_rasbandinfo_get_transform_list_API(ZE_RASBANDINFO* b, ZE_TRANSFORMINFO** out, LONG* n) {
    int rc = rbOk(b);
    if (rc == 0 && (out == nullptr || n == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0 && b->connection == nullptr)
        rc = ZE_RASTER_NOT_ALLOWED;
    if (rc == 0 && (rbFlags(b) & ZE_RASBAND_FLAG_TRANSFORMS) == 0)
        rc = ZE_RASTERBAND_NO_TRANSFORMS;
    if (rc == 0)
        rc = ZES_rasterband_get_transform_list(b);
    if (rc != 0)
        return rc;
    const auto* held = static_cast<const ZE_TRANSFORM_LIST*>(b->transforms);
    ZE_TRANSFORM_LIST* copy = rbCopyTransforms(held->slots, held->count);
    if (copy == nullptr)
        return ZE_OUT_OF_CLMEM;
    *out = copy->slots;
    *n = copy->count;
    ZES_free(copy);
    return 0;
}

void ZE_rasbandinfo_free_transform_list_API(ZE_TRANSFORMINFO* list, LONG n) {
    ZES_transform_slots_free(list, n);
}

int ZE_rasbandinfo_set_transform_list_API(ZE_RASBANDINFO* b, const ZE_TRANSFORMINFO* list, LONG n) {
    int rc = rbOk(b);
    if (rc != 0)
        return rc;
    if (list == nullptr && n == 0) {
        rbFlags(b) &= ~static_cast<ULONG>(ZE_RASBAND_FLAG_TRANSFORMS);
        b->update_mask |= ZE_RASBAND_UPDATE_TRANSFORMS;
        return 0;
    }
    if (n < 1)
        return ZE_INVALID_PARAM_VALUE;
    if (list == nullptr)
        return ZE_INVALID_POINTER;
    ZE_TRANSFORM_LIST* copy = rbCopyTransforms(list, n);
    if (copy == nullptr)
        return ZE_OUT_OF_CLMEM;
    rbDropTransforms(b);
    b->transforms = copy;
    rbFlags(b) |= ZE_RASBAND_FLAG_TRANSFORMS;
    b->update_mask |= ZE_RASBAND_UPDATE_TRANSFORMS;
    return 0;
}

// ---- Data-model metadata ---------------------------------------------------------------

BOOL ZE_rasbandinfo_has_vlb_metadata_API(const ZE_RASBANDINFO* b) {
    return rbOk(b) == 0 && (rbFlags(b) & ZE_RASBAND_FLAG_VLB_METADATA) != 0;
}

int ZE_rasbandinfo_get_vlb_metadata_API(ZE_RASBANDINFO* b, void** data, LONG* length) {
    int rc = rbOk(b);
    if (rc == 0 && (data == nullptr || length == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0 && (rbFlags(b) & ZE_RASBAND_FLAG_VLB_METADATA) == 0)
        rc = ZE_RASTERBAND_NO_VLB_METADATA;
    if (rc == 0 && b->metadata == nullptr)
        rc = b->connection == nullptr ? static_cast<int>(ZE_RASTER_NOT_ALLOWED)
                                      : ZES_rasterband_get_vlb_metadata(b);
    if (rc != 0)
        return rc;
    const auto* blob = static_cast<const unsigned char*>(b->metadata);
    const LONG total = ZES_rasterband_get_serialized_length(blob);
    *data = nullptr;
    *length = 0;
    if (total >= 6) {
        void* copy = ZES_malloc(static_cast<size_t>(total - 5));
        if (copy == nullptr)
            return ZE_OUT_OF_CLMEM;
        std::memcpy(copy, blob + 5, static_cast<size_t>(total - 5));
        *data = copy;
        *length = total - 5;
    }
    return 0;
}

void ZE_rasbandinfo_free_vlb_metadata_API(void* data) {
    ZES_free(data);
}

int ZE_rasbandinfo_set_vlb_metadata_API(ZE_RASBANDINFO* b, const void* data, LONG length) {
    int rc = rbOk(b);
    if (rc != 0)
        return rc;
    if (data == nullptr && length == 0) {
        rbFlags(b) &= ~static_cast<ULONG>(ZE_RASBAND_FLAG_VLB_METADATA);
        b->update_mask |= ZE_RASBAND_UPDATE_METADATA;
        return 0;
    }
    if (length <= 0 || length > 0x7fffffff - 5)
        return ZE_INVALID_PARAM_VALUE;
    if (data == nullptr)
        return ZE_INVALID_POINTER;
    auto* blob = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(length) + 5));
    if (blob == nullptr)
        return ZE_OUT_OF_CLMEM;
    rasblob::put32(blob, static_cast<uint32_t>(length + 5));
    blob[4] = 0;
    std::memcpy(blob + 5, data, static_cast<size_t>(length));
    ZES_free(b->metadata);
    b->metadata = blob;
    rbFlags(b) |= ZE_RASBAND_FLAG_VLB_METADATA;
    b->update_mask |= ZE_RASBAND_UPDATE_METADATA;
    return 0;
}
