// Raster attribute records: in input mode the description of a raster an
// insert or update writes (set calls only), in output mode a raster a fetch
// names (get calls only), whose values come from its band records, fetched
// from the server on first use and then kept.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "clnarrow_record.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelrasterapi.h"
#include "zelwstr.h"

namespace {

const char kRaTag[4] = {'A', 't', 'R', 0};
const char kRaFreedTag[4] = {'r', 'T', 'a', 0};
// Minimum above maximum marks an extent that is not known yet. raEmpty looks at the order of the
// bounds and not at these exact numbers, so another inverted box counts as empty too.
const LFLOAT kRaEmptyMin = 9.999e35;
const LFLOAT kRaEmptyMax = -9.999e35;

// Bits of the record's flags field. The two shift entries are bit positions, not masks: each
// places a two-bit interleave, so caller data fills 0x18 and stored data 0x60, clear of the three
// single bits below them.
enum : ULONG {
    kSkipLevelOne = 0x1,
    kOriginSet = 0x2,
    kAutoLevels = 0x4,
    kCallerInterleaveShift = 3,
    kStoredInterleaveShift = 5,
};

// Equal bounds are not empty: the extent of a raster one pixel wide has minx == maxx.
bool raEmpty(const ZE_ENVELOPE& e) {
    return e.minx > e.maxx || e.miny > e.maxy;
}

void raEmptyExtent(ZE_ENVELOPE* e) {
    e->minx = e->miny = kRaEmptyMin;
    e->maxx = e->maxy = kRaEmptyMax;
}

// Gate of the set calls. The mode is read last, once ZES_rasterattr_ok has accepted the record; an
// output record is refused with ZE_RASTER_NOT_ALLOWED.
int raSetCheck(const ZE_RASTERATTR* a) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = ZES_rasterattr_ok(a);
    if (rc == 0 && a->input_mode == 0)
        rc = ZE_RASTER_NOT_ALLOWED;
    return rc;
}

// Gate of the get calls. Besides output mode it requires a connection, since missing values are
// fetched through it. After ZES_rasterattr_clear the connection is null, so the getters refuse
// until one is set again.
int raGetCheck(const ZE_RASTERATTR* a) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = ZES_rasterattr_ok(a);
    if (rc == 0 && (a->input_mode != 0 || a->connection == nullptr))
        rc = ZE_RASTER_NOT_ALLOWED;
    return rc;
}

// The same with the places a getter writes to, each required.
int raGetCheck(const ZE_RASTERATTR* a, std::initializer_list<const void*> outs) {
    // The record's own error wins over a null output pointer, because the pointers are looked at
    // while rc is still 0.
    int rc = raGetCheck(a);
    for (const void* out : outs)
        if (rc == 0 && out == nullptr)
            rc = ZE_INVALID_POINTER;
    return rc;
}

// The band list, fetched from the server while the record holds none.
int raBands(ZE_RASTERATTR* a) {
    // A count of 0 stands for not fetched yet. The server may also report no bands, so a caller
    // that needs a band still has to test the count after this returns 0.
    if (a->bands != 0)
        return 0;
    // A throwaway record that just carries the two ids the request needs; the attribute's own
    // raster_info is left alone.
    ZE_RASTERINFO info;
    ZES_initialize_rasterinfo(&info);
    info.raster_id = a->raster_id;
    info.column_id = a->column_id;
    ZE_RASBANDINFO** list = nullptr;
    LONG count = 0;
    const int rc = ZE_raster_get_bands(a->connection, &info, &list, &count);
    if (rc != 0)
        return rc;
    // Stored on success, so a failed fetch is tried again by the next getter. From here the
    // attribute owns the list, and ZE_rasterattr_free_API and ZES_rasterattr_clear release it.
    a->band_list = list;
    a->bands = count;
    return 0;
}

// One value taken from every band: the first band's, which every other band
// must carry as well (-296 otherwise; nothing is stored then).
template <class T, class Pick> int raAgree(ZE_RASTERATTR* a, Pick pick, T* out) {
    int rc = raBands(a);
    if (rc != 0)
        return rc;
    if (a->bands <= 0 || a->band_list == nullptr)
        return ZE_RASTER_NOT_ALLOWED;
    // With a single band the loop does not run and its value is taken as it is. The test is
    // written as a negated == because the structs below define that operator and no other.
    const T first = pick(*a->band_list[0]);
    for (LONG i = 1; i < a->bands; ++i)
        if (!(pick(*a->band_list[i]) == first))
            return ZE_RASTER_NOT_ALLOWED;
    *out = first;
    return 0;
}

// Width and height are compared as one value, so raAgree passes over the bands once and yields
// both numbers or neither.
struct RaPair {
    LONG a, b;
    bool operator==(const RaPair& o) const { return a == o.a && b == o.b; }
};
struct RaPoint {
    LFLOAT x, y;
    bool operator==(const RaPoint& o) const { return x == o.x && y == o.y; }
};
// The four pyramid settings must agree together: bands that share a level but differ in
// interpolation make the whole raster refuse the question.
struct RaPyramid {
    LONG level, interpolation, skip, automatic;
    bool operator==(const RaPyramid& o) const {
        return level == o.level && interpolation == o.interpolation && skip == o.skip &&
               automatic == o.automatic;
    }
};

// The cast to unsigned makes the shift by 16 in raPyramid bring in zeros even when the top bit is
// set.
ULONG raFlagsOf(const ZE_RASBANDINFO& b) {
    return static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]);
}
ULONG raTypesOf(const ZE_RASBANDINFO& b) {
    return static_cast<ULONG>(b.values[ZE_RASBAND_TYPES]);
}

// A width and height every band agrees on, taken into the attribute's pair
// of fields unless both are already set.
int raAgreedSize(ZE_RASTERATTR* a, LONG ZE_RASTERATTR::*width, LONG ZE_RASTERATTR::*height,
                 int width_value, int height_value) {
    // 0 means unknown, and one missing side is enough to take both from the bands again. The
    // fields are passed as member pointers so that image and tile sizes share this code.
    if (a->*width != 0 && a->*height != 0)
        return 0;
    RaPair size{};
    const int rc = raAgree(
        a,
        [=](const ZE_RASBANDINFO& b) {
            return RaPair{b.values[width_value], b.values[height_value]};
        },
        &size);
    if (rc == 0) {
        a->*width = size.a;
        a->*height = size.b;
    }
    return rc;
}

int raImageSize(ZE_RASTERATTR* a) {
    return raAgreedSize(a, &ZE_RASTERATTR::image_width, &ZE_RASTERATTR::image_height,
                        ZE_RASBAND_WIDTH, ZE_RASBAND_HEIGHT);
}

int raTileSize(ZE_RASTERATTR* a) {
    return raAgreedSize(a, &ZE_RASTERATTR::tile_width, &ZE_RASTERATTR::tile_height,
                        ZE_RASBAND_BLOCK_WIDTH, ZE_RASBAND_BLOCK_HEIGHT);
}

int raPyramid(ZE_RASTERATTR* a) {
    // Output records start at -1. A level read from the bands is 0 or more, so after one success
    // the bands are not compared again.
    if (a->max_level >= 0)
        return 0;
    RaPyramid p{};
    const int rc = raAgree(
        a,
        [](const ZE_RASBANDINFO& b) {
            // The flag word holds the level in its upper 16 bits and the interpolation in its
            // lowest three: 0x00030201 gives level 3, interpolation 1 and, through bit 0x200,
            // automatic levels.
            const ULONG f = raFlagsOf(b);
            return RaPyramid{static_cast<LONG>(f >> 16), static_cast<LONG>(f & 0x7u),
                             (f & ZE_RASBAND_FLAG_SKIP_LEVEL_ONE) != 0 ? 1 : 0,
                             (f & 0x200u) != 0 ? 1 : 0};
        },
        &p);
    if (rc != 0)
        return rc;
    a->max_level = p.level;
    a->interpolation = p.interpolation;
    // Both bits are cleared before they are set, so the other flags survive and no old pyramid bit
    // stays behind.
    a->flags = (a->flags & ~(kSkipLevelOne | kAutoLevels)) | (p.skip ? kSkipLevelOne : 0u) |
               (p.automatic ? kAutoLevels : 0u);
    return 0;
}

// The origin the level arithmetic counts from: the block origin when the
// first band says the image origin was set, else the tile origin.
int raLevelOrigin(ZE_RASTERATTR* a, LFLOAT* x, LFLOAT* y) {
    // Reads the first band without a test, so the band list must have been loaded and be
    // non-empty. The two level functions call this after other getters that load it.
    if ((raFlagsOf(*a->band_list[0]) & ZE_RASBAND_FLAG_ORIGIN) != 0)
        return ZES_rasterattr_get_block_origin(a, x, y);
    return ZE_rasterattr_get_tile_origin(a, x, y);
}

// The pixel offsets of the image's first column and row from the origin.
void raOffsets(const ZE_ENVELOPE& e, LFLOAT ox, LFLOAT oy, LFLOAT cx, LFLOAT cy, LONG tw, LONG th,
               ZE_INT64* px, ZE_INT64* py) {
    *px = *py = 0;
    if (ox == e.minx && oy == e.maxy)
        return;
    // y runs upward while rows run downward, hence oy - e.maxy against e.minx - ox. Tile sizes
    // below 1 are passed as 1. Offsets within a block are not needed, so their places are null.
    ZES_get_block_offset_xy(e.minx - ox, oy - e.maxy, tw > 0 ? tw : 1, th > 0 ? th : 1, cx, cy, px,
                            py, nullptr, nullptr);
}

// The extent runs from the first pixel's position to the last one's, so n pixels span n - 1 cells:
// 0 to 90 over 10 pixels gives 10. One pixel gives 0 instead of a division by zero.
LFLOAT raCell(LFLOAT low, LFLOAT high, LONG pixels) {
    return pixels > 1 ? (high - low) / (pixels - 1) : 0;
}

// Halving a level: rounding up when the first band carries a time stamp.
ZE_INT64 raHalve(ZE_INT64 n, bool up) {
    // 5 becomes 3 when rounding up and 2 otherwise. Rounding up, 1 stays 1; rounding down, it
    // falls to 0.
    return up ? (n + 1) >> 1 : n >> 1;
}

// An unusable tile size gives 0 rather than a division by zero.
ZE_INT64 raRemainder(ZE_INT64 n, LONG d) {
    return d > 0 ? n % d : 0;
}

// Exact and case-sensitive. A shorter name differs at its terminator, so it is never read past its
// end; the last test refuses a longer one such as maxLevels for maxLevel.
bool raNameIs(const WCHAR* name, const char* text) {
    size_t i = 0;
    for (; text[i] != 0; ++i)
        if (name[i] != static_cast<WCHAR>(text[i]))
            return false;
    return name[i] == 0;
}

} // namespace

// ---- Life cycle ---------------------------------------------------------------------------

int ZES_initialize_rasterattr(ZE_RASTERATTR* a, BOOL input_mode) {
    // Forgets the pointers the record held without freeing them, so a record that owns a band list
    // or colormap must not be passed in.
    std::memset(a, 0, sizeof *a);
    std::memcpy(a->tag, kRaTag, 4);
    if (input_mode) {
        a->input_mode = 1;
    } else {
        // -1 marks both values as not fetched, as 0 can be a real level. An input record keeps the
        // 0 from memset instead.
        a->max_level = -1;
        a->compression = -1;
    }
    raEmptyExtent(&a->envelope);
    // The last step that can fail, so on an error the record owns nothing and the caller can
    // release it with a plain free.
    auto* info = static_cast<ZE_RASTERINFO*>(ZES_calloc(1, sizeof(ZE_RASTERINFO)));
    if (info == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_rasterinfo(info);
    a->raster_info = info;
    return 0;
}

int ZE_rasterattr_create_API(ZE_RASTERATTR** out, BOOL input_mode) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* a = static_cast<ZE_RASTERATTR*>(ZES_calloc(1, sizeof(ZE_RASTERATTR)));
    if (a == nullptr)
        return ZE_OUT_OF_CLMEM;
    // ZES_free is enough here: the nested raster_info is the allocation that failed, and nothing
    // else hangs on the record yet.
    if ((rc = ZES_initialize_rasterattr(a, input_mode)) != 0) {
        ZES_free(a);
        return rc;
    }
    *out = a;
    return 0;
}

void ZE_rasterattr_free_API(ZE_RASTERATTR* a) {
    if (a == nullptr)
        return;
    // The tag is overwritten while the memory is still owned, before the parts are released. Band
    // records and the raster_info handed out by the getters go with the attribute, so callers must
    // not keep those pointers.
    std::memcpy(a->tag, kRaFreedTag, 4);
    ZES_free(a->raster_info);
    ZE_rasterband_free_info_list(a->bands, a->band_list);
    // The length tells whether a colormap is held; ZE_rasterattr_set_colormap_API sets it back to
    // 0 whenever it drops the old one.
    if (a->colormap_length > 0)
        ZES_free(a->colormap);
    ZES_free(a);
}

// Readies an attribute for another raster: ids, connection and every value cached from the bands
// go back to unknown, so nothing of the previous raster is answered for the next. The tag, the
// mode, raster_info and the colormap stay.
void ZES_rasterattr_clear(ZE_RASTERATTR* a) {
    if (a == nullptr)
        return;
    a->raster_id = a->column_id = 0;
    a->tile_width = a->tile_height = a->image_width = a->image_height = 0;
    a->pixel_type = 0;
    a->callback = a->callback_data = nullptr;
    a->compression = -1;
    a->max_level = -1;
    a->connection = nullptr;
    // The kept raster_info still describes the old raster; a zero here makes
    // ZE_rasterattr_get_raster_info_API read it again into the same memory.
    a->refreshed = 0;
    // Pointers handed out earlier by the band getters end here. The pointer and the count are then
    // reset together, which makes raBands fetch anew.
    ZE_rasterband_free_info_list(a->bands, a->band_list);
    a->band_list = nullptr;
    a->bands = 0;
    raEmptyExtent(&a->envelope);
    a->origin_x = a->origin_y = a->block_origin_x = a->block_origin_y = 0;
}

int ZE_rasterattr_duplicate_API(const ZE_RASTERATTR* src, ZE_RASTERATTR* tgt) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = ZES_rasterattr_ok(src);
    if (rc == 0)
        rc = ZES_rasterattr_ok(tgt);
    return rc != 0 ? rc : ZE_FAILURE;
}

// ---- Set calls ---------------------------------------------------------------------------

int ZE_rasterattr_set_image_size_API(ZE_RASTERATTR* a, LONG w, LONG h, LONG n) {
    int rc = raSetCheck(a);
    if (rc == 0 && (w <= 0 || h <= 0 || n <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        a->image_width = w;
        a->image_height = h;
        // In input mode this is the announced number of bands, with no list behind it. In output
        // mode the same field counts the entries of band_list.
        a->bands = n;
    }
    return rc;
}

int ZE_rasterattr_set_tile_size_API(ZE_RASTERATTR* a, LONG w, LONG h) {
    int rc = raSetCheck(a);
    if (rc == 0 && (w <= 0 || h <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        a->tile_width = w;
        a->tile_height = h;
    }
    return rc;
}

int ZE_rasterattr_set_pixel_type_API(ZE_RASTERATTR* a, LONG type) {
    int rc = raSetCheck(a);
    if (rc == 0 && !ZES_pixel_type_ok(type))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        a->pixel_type = type;
    return rc;
}

int ZE_rasterattr_set_compression_type_API(ZE_RASTERATTR* a, LONG type) {
    const int rc = raSetCheck(a);
    // Replaces the whole word, including the property that
    // ZE_rasterattr_set_compression_propertyW_API keeps in the upper half. The type therefore has
    // to be set before the property.
    if (rc == 0)
        a->compression = type;
    return rc;
}

// Packs one property into the upper 16 bits of the compression word and leaves the type in the
// lower 16. Quality and bitrate share that place, so the later call wins. A name that is neither
// is accepted and changes nothing.
int ZE_rasterattr_set_compression_propertyW_API(ZE_RASTERATTR* a, const WCHAR* name,
                                                const LFLOAT* value) {
    int rc = raSetCheck(a);
    if (rc == 0 && (name == nullptr || value == nullptr))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return rc;
    int16_t property;
    if (raNameIs(name, "quality")) {
        LONG quality;
        // For quality the pointer leads to a LONG in spite of its type, so the bytes are copied
        // out as one; a caller must not pass a floating-point number here.
        std::memcpy(&quality, value, sizeof quality);
        if (quality < 0 || quality > 255)
            return ZE_INVALID_PARAM_VALUE;
        property = static_cast<int16_t>(quality);
    } else if (raNameIs(name, "bitrate")) {
        const LFLOAT rate = *value;
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(rate >= 0 && rate <= 16))
            return ZE_INVALID_PARAM_VALUE;
        // Thousandths, rounded and negated, which tells a bitrate from a quality by its sign: 1.5
        // becomes -1500. The limit of 16 gives -16000, well inside 16 bits.
        property = static_cast<int16_t>(-static_cast<LONG>(rate * 1000 + 0.5));
    } else {
        return 0;
    }
    // The detour through uint16_t stops the sign of a bitrate from spreading: -1500 becomes 0xFA24
    // and fills the upper half alone.
    const ULONG word = (static_cast<ULONG>(a->compression) & 0xffffu) |
                       (static_cast<ULONG>(static_cast<uint16_t>(property)) << 16);
    a->compression = static_cast<LONG>(word);
    return 0;
}

int ZE_rasterattr_set_compression_property_API(ZE_RASTERATTR* a, const CHAR* name,
                                               const LFLOAT* value) {
    int rc = ZES_any_connections();
    if (rc == 0 && (name == nullptr || value == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    // One unit for each byte of the name and one for the terminator. The wide call then does the
    // mode and name checks.
    std::vector<WCHAR> wide(std::strlen(name) + 1, 0);
    rc = clnarrow::code(
        ZES_toWChars(wide.data(), name, nullptr, static_cast<int>(wide.size()), nullptr));
    return rc != 0 ? rc : ZE_rasterattr_set_compression_propertyW(a, wide.data(), value);
}

int ZE_rasterattr_set_callback_API(ZE_RASTERATTR* a, ZE_RASTER_CALLBACK callback, void* data) {
    const int rc = raSetCheck(a);
    if (rc == 0) {
        // Kept as an untyped pointer, so whoever calls it must cast it back to ZE_RASTER_CALLBACK.
        // The data pointer is stored as given and what it points to is not copied.
        a->callback = reinterpret_cast<void*>(callback);
        a->callback_data = data;
    }
    return rc;
}

int ZE_rasterattr_set_interleave_API(ZE_RASTERATTR* a, BOOL caller_data, LONG interleave) {
    int rc = raSetCheck(a);
    if (rc == 0 && (interleave == -1 || interleave == ZE_RASTER_INTERLEAVE_BIL))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return rc;
    const ULONG shift = caller_data ? kCallerInterleaveShift : kStoredInterleaveShift;
    // The two interleaves lie side by side in flags. Clearing one pair of bits before setting it
    // keeps the other pair and the pyramid bits; values are cut to their lowest two bits.
    a->flags = (a->flags & ~(0x3u << shift)) | ((static_cast<ULONG>(interleave) & 0x3u) << shift);
    return 0;
}

int ZE_rasterattr_set_extent_API(ZE_RASTERATTR* a, const ZE_ENVELOPE* e) {
    int rc = raSetCheck(a);
    if (rc == 0 && e == nullptr)
        rc = ZE_INVALID_POINTER;
    // Taken as given, with no test of the order of the bounds; an inverted box reads as no extent.
    if (rc == 0)
        a->envelope = *e;
    return rc;
}

int ZE_rasterattr_set_mosaic_mode_API(ZE_RASTERATTR* a, LONG mode) {
    const int rc = raSetCheck(a);
    if (rc == 0)
        a->mosaic = mode;
    return rc;
}

int ZE_rasterattr_set_mask_mode_API(ZE_RASTERATTR* a, BOOL mode) {
    const int rc = raSetCheck(a);
    if (rc == 0)
        a->mask_mode = mode;
    return rc;
}

int ZES_rasterattr_set_import_mode(ZE_RASTERATTR* a, LONG mode) {
    const int rc = raSetCheck(a);
    if (rc == 0)
        a->import_mode = mode;
    return rc;
}

int ZE_rasterattr_set_pyramid_info_API(ZE_RASTERATTR* a, LONG level, BOOL skip,
                                       LONG interpolation) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = ZES_rasterattr_ok(a);
    if (rc != 0)
        return rc;
    // Level 0 goes with interpolation 0 and a positive level with a non-zero one, so (0, 1) and
    // (3, 0) are refused. Level 1 with skip is refused because it would skip the one level asked
    // for. Level -1 takes either setting. These tests precede the mode test, so a bad level is
    // reported first even on an output record.
    if (level < -1 || (level == 0 && interpolation != 0) || (level > 0 && interpolation == 0) ||
        (level == 1 && skip))
        return ZE_INVALID_PARAM_VALUE;
    if (a->input_mode == 0)
        return ZE_RASTER_NOT_ALLOWED;
    a->max_level = level;
    a->interpolation = interpolation;
    // Records that a level was given, which max_level alone can't show, since 0 is also its
    // starting value in input mode.
    a->max_level_set = 1;
    a->flags = skip ? a->flags | kSkipLevelOne : a->flags & ~kSkipLevelOne;
    return 0;
}

// Sets one property at a time, without the cross-checks between level, interpolation and skip that
// ZE_rasterattr_set_pyramid_info_API makes. Names other than the four are an error.
int ZE_rasterattr_set_pyramid_propertyW_API(ZE_RASTERATTR* a, const WCHAR* name,
                                            const LONG* value) {
    int rc = raSetCheck(a);
    if (rc == 0 && (name == nullptr || value == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    if (raNameIs(name, "maxLevel")) {
        if (*value < -1)
            return ZE_INVALID_PARAM_VALUE;
        a->max_level = *value;
        a->max_level_set = 1;
    } else if (raNameIs(name, "interpolation")) {
        a->interpolation = *value;
    } else if (raNameIs(name, "autoLevel")) {
        // A non-zero value is expressed as level -1, replacing a maxLevel set before; a later
        // maxLevel replaces it in turn. Zero leaves the record as it is.
        if (*value != 0) {
            a->max_level = -1;
            a->max_level_set = 1;
        }
    } else if (raNameIs(name, "skipLevel1")) {
        a->flags = *value != 0 ? a->flags | kSkipLevelOne : a->flags & ~kSkipLevelOne;
    } else {
        return ZE_INVALID_PARAM_VALUE;
    }
    return 0;
}

int ZE_rasterattr_set_pyramid_property_API(ZE_RASTERATTR* a, const CHAR* name, const LONG* value) {
    int rc = ZES_any_connections();
    // Tests the name alone, as it is needed for the conversion; a null value is caught by the wide
    // call.
    if (rc == 0 && name == nullptr)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return rc;
    std::vector<WCHAR> wide(std::strlen(name) + 1, 0);
    rc = clnarrow::code(
        ZES_toWChars(wide.data(), name, nullptr, static_cast<int>(wide.size()), nullptr));
    return rc != 0 ? rc : ZE_rasterattr_set_pyramid_propertyW(a, wide.data(), value);
}

int ZE_rasterattr_set_colormap_API(ZE_RASTERATTR* a, LONG type, LONG data_type, LONG n,
                                   const void* entries) {
    int rc = raSetCheck(a);
    if (rc == 0 && (type == ZE_RASTER_COLORMAP_NONE || n <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && entries == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    // The old colormap goes before the new one is built, so a failed call leaves the attribute
    // with none. Pointer and length are cleared at once, which keeps a later free from releasing
    // it twice.
    if (a->colormap_length > 0)
        ZES_free(a->colormap);
    a->colormap = nullptr;
    a->colormap_length = 0;
    // A temporary view of the caller's entries for the serializer. The attribute keeps the
    // serialized block, not the entries pointer.
    const ZE_RASBAND_COLORMAP map{type, data_type, n, const_cast<void*>(entries)};
    unsigned char* blob = nullptr;
    LONG length = 0;
    rc = ZES_rasterband_colormap_serialize(&map, &blob, &length);
    // The serializer reports lack of memory by its own code, which is turned into the one the
    // other calls here return.
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    a->colormap = blob;
    a->colormap_length = length;
    return 0;
}

// Stores the origin without the connection check and without marking it as set;
// ZE_rasterattr_set_image_origin_API adds both.
int ZES_rasterattr_set_block_origin(ZE_RASTERATTR* a, LFLOAT x, LFLOAT y) {
    int rc = ZES_rasterattr_ok(a);
    if (rc == 0 && a->input_mode == 0)
        rc = ZE_RASTER_NOT_ALLOWED;
    if (rc == 0) {
        a->block_origin_x = x;
        a->block_origin_y = y;
    }
    return rc;
}

int ZE_rasterattr_set_image_origin_API(ZE_RASTERATTR* a, LFLOAT x, LFLOAT y) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = ZES_rasterattr_set_block_origin(a, x, y);
    // The flag is needed because an origin of 0, 0 can't be told from one never given.
    if (rc == 0)
        a->flags |= kOriginSet;
    return rc;
}

int ZES_rasterattr_is_origin_set(const ZE_RASTERATTR* a) {
    // A record that fails its check also answers 0, so 0 does not prove that the record is valid.
    return ZES_rasterattr_ok(a) == 0 && (a->flags & kOriginSet) != 0 ? 1 : 0;
}

// ---- Get calls ---------------------------------------------------------------------------

int ZE_rasterattr_get_raster_id_API(ZE_RASTERATTR* a, LONG* id) {
    int rc = raGetCheck(a, {id});
    if (rc == 0)
        *id = a->raster_id;
    return rc;
}

int ZE_rasterattr_get_rascol_id_API(ZE_RASTERATTR* a, LONG* id) {
    int rc = raGetCheck(a, {id});
    if (rc == 0)
        *id = a->column_id;
    return rc;
}

int ZE_rasterattr_get_raster_info_API(ZE_RASTERATTR* a, ZE_RASTERINFO** out) {
    int rc = raGetCheck(a, {out});
    // Fetched once and then kept. After a failure refreshed stays 0 and the next call asks again.
    // The pointer handed out belongs to the attribute.
    if (rc == 0 && a->refreshed == 0) {
        rc = ZE_raster_get_info_by_id(a->connection, a->column_id, a->raster_id, a->raster_info);
        if (rc == 0)
            a->refreshed = 1;
    }
    if (rc == 0)
        *out = a->raster_info;
    return rc;
}

int ZE_rasterattr_get_num_bands_API(ZE_RASTERATTR* a, LONG* n) {
    int rc = raGetCheck(a, {n});
    if (rc == 0)
        rc = raBands(a);
    if (rc == 0)
        *n = a->bands;
    return rc;
}

int ZE_rasterattr_get_rasterband_info_API(ZE_RASTERATTR* a, ZE_RASBANDINFO** out, LONG position) {
    int rc = raGetCheck(a, {out});
    if (rc == 0)
        rc = raBands(a);
    // Positions count from 1, so with three bands 1 to 3 are valid and 3 yields band_list[2]. The
    // position is the place in the list, not the band's id.
    if (rc == 0 && (position < 1 || position > a->bands))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        *out = a->band_list[position - 1];
    return rc;
}

// Hands out the attribute's own list, not a copy. The caller must not free it, and it ends when
// the attribute is cleared or freed.
int ZE_rasterattr_get_rasterband_info_list_API(ZE_RASTERATTR* a, ZE_RASBANDINFO*** list,
                                               LONG* count) {
    int rc = raGetCheck(a, {list, count});
    if (rc == 0)
        rc = raBands(a);
    if (rc == 0) {
        *list = a->band_list;
        *count = a->bands;
    }
    return rc;
}

int ZE_rasterattr_get_image_size_API(ZE_RASTERATTR* a, LONG* w, LONG* h, LONG* n) {
    int rc = raGetCheck(a, {w, h, n});
    // The bands are loaded even when the size is already known, because their number is returned
    // too.
    if (rc == 0)
        rc = raBands(a);
    if (rc == 0)
        rc = raImageSize(a);
    if (rc == 0) {
        *w = a->image_width;
        *h = a->image_height;
        *n = a->bands;
    }
    return rc;
}

int ZE_rasterattr_get_tile_size_API(ZE_RASTERATTR* a, LONG* w, LONG* h) {
    int rc = raGetCheck(a, {w, h});
    if (rc == 0)
        rc = raTileSize(a);
    if (rc == 0) {
        *w = a->tile_width;
        *h = a->tile_height;
    }
    return rc;
}

int ZE_rasterattr_get_pixel_type_API(ZE_RASTERATTR* a, LONG* type) {
    int rc = raGetCheck(a, {type});
    // 0 means not known yet. The type is kept once all bands agree; otherwise the next call
    // compares them again.
    if (rc == 0 && a->pixel_type == 0) {
        LONG t = 0;
        rc = raAgree(
            a, [](const ZE_RASBANDINFO& b) { return ZES_pixel_word_type(raTypesOf(b)); }, &t);
        if (rc == 0)
            a->pixel_type = t;
    }
    if (rc == 0)
        *type = a->pixel_type;
    return rc;
}

int ZE_rasterattr_get_compression_type_API(ZE_RASTERATTR* a, LONG* type) {
    int rc = raGetCheck(a, {type});
    // The code in the bands' type word is translated before it is kept. A failure in either step
    // leaves -1, so nothing half-done is stored.
    if (rc == 0 && a->compression == -1) {
        ULONG code = 0;
        rc = raAgree(
            a, [](const ZE_RASBANDINFO& b) { return ZES_pixel_word_code(raTypesOf(b)); }, &code);
        LONG mapped = 0;
        if (rc == 0)
            rc = ZES_compression_type_of_code(code, &mapped);
        if (rc == 0)
            a->compression = mapped;
    }
    // Drops the upper half, where the set side keeps a quality or bitrate, and returns the bare
    // type.
    if (rc == 0)
        *type = static_cast<LONG>(static_cast<ULONG>(a->compression) & 0xffffu);
    return rc;
}

// Compared across the bands on each call and not kept. It reads the bands' type word, not the
// interleave bits of flags that the set call writes.
int ZE_rasterattr_get_interleave_API(ZE_RASTERATTR* a, LONG* interleave) {
    int rc = raGetCheck(a, {interleave});
    ULONG value = 0;
    if (rc == 0)
        rc = raAgree(
            a, [](const ZE_RASBANDINFO& b) { return ZES_pixel_word_interleave(raTypesOf(b)); },
            &value);
    if (rc == 0)
        *interleave = static_cast<LONG>(value);
    return rc;
}

int ZE_rasterattr_get_extent_API(ZE_RASTERATTR* a, ZE_ENVELOPE* out) {
    int rc = raGetCheck(a, {out});
    if (rc != 0)
        return rc;
    // A known extent is answered without touching the bands.
    if (!raEmpty(a->envelope)) {
        *out = a->envelope;
        return 0;
    }
    if ((rc = raBands(a)) != 0)
        return rc;
    if (a->bands <= 0 || a->band_list == nullptr)
        return ZE_RASTER_NOT_ALLOWED;
    const ZE_ENVELOPE& first = a->band_list[0]->envelope;
    // An empty extent in the first band means the raster has no position on the ground. The empty
    // box is still handed out with ZE_NO_COORDREF, and the other bands are not compared.
    // ZE_rasterattr_get_image_size_by_level_API relies on this code to carry on without offsets.
    if (raEmpty(first)) {
        *out = first;
        return ZE_NO_COORDREF;
    }
    for (LONG i = 1; i < a->bands; ++i) {
        const ZE_ENVELOPE& e = a->band_list[i]->envelope;
        // Compared exactly, without tolerance; a difference in one bound refuses the extent and
        // leaves the cached one empty.
        if (e.minx != first.minx || e.miny != first.miny || e.maxx != first.maxx ||
            e.maxy != first.maxy)
            return ZE_RASTER_NOT_ALLOWED;
    }
    a->envelope = first;
    *out = first;
    return 0;
}

int ZE_rasterattr_get_tile_origin_API(ZE_RASTERATTR* a, LFLOAT* x, LFLOAT* y) {
    int rc = raGetCheck(a, {x, y});
    // 0, 0 means not known. A raster whose tile origin really is 0, 0 is worked out again on each
    // call, from the bands already loaded and with the same result.
    if (rc == 0 && a->origin_x == 0 && a->origin_y == 0) {
        if ((rc = raBands(a)) != 0)
            return rc;
        if (a->bands <= 0 || a->band_list == nullptr)
            return ZE_RASTER_NOT_ALLOWED;
        RaPoint first{};
        // raAgree can't be used here: reading a band's tile origin is a call that can fail, and
        // its error has to be passed on.
        for (LONG i = 0; i < a->bands; ++i) {
            RaPoint p{};
            if ((rc = ZE_rasbandinfo_get_tile_origin(a->band_list[i], &p.x, &p.y)) != 0)
                return rc;
            if (i == 0)
                first = p;
            else if (!(p == first))
                return ZE_RASTER_NOT_ALLOWED;
        }
        a->origin_x = first.x;
        a->origin_y = first.y;
    }
    if (rc == 0) {
        *x = a->origin_x;
        *y = a->origin_y;
    }
    return rc;
}

// Makes its own checks, without the connection test of raGetCheck. Like the tile origin, a block
// origin of 0, 0 counts as not known and is compared across the bands again.
int ZES_rasterattr_get_block_origin(ZE_RASTERATTR* a, LFLOAT* x, LFLOAT* y) {
    int rc = ZES_rasterattr_ok(a);
    if (rc == 0 && (a->input_mode != 0 || a->connection == nullptr))
        rc = ZE_RASTER_NOT_ALLOWED;
    if (rc == 0 && (x == nullptr || y == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0)
        rc = raBands(a);
    if (rc == 0 && a->block_origin_x == 0 && a->block_origin_y == 0) {
        RaPoint p{};
        rc = raAgree(
            a,
            [](const ZE_RASBANDINFO& b) {
                return RaPoint{b.origin_x, b.origin_y};
            },
            &p);
        if (rc == 0) {
            a->block_origin_x = p.x;
            a->block_origin_y = p.y;
        }
    }
    if (rc == 0) {
        *x = a->block_origin_x;
        *y = a->block_origin_y;
    }
    return rc;
}

int ZE_rasterattr_get_pyramid_info_API(ZE_RASTERATTR* a, LONG* level, BOOL* skip,
                                       LONG* interpolation) {
    int rc = raGetCheck(a, {level, skip, interpolation});
    if (rc == 0)
        rc = raPyramid(a);
    if (rc == 0) {
        *level = a->max_level;
        *skip = (a->flags & kSkipLevelOne) != 0 ? 1 : 0;
        *interpolation = a->interpolation;
    }
    return rc;
}

int ZE_rasterattr_get_max_level_API(ZE_RASTERATTR* a, LONG* level, BOOL* skip) {
    LONG interpolation = 0;
    // The interpolation is required by the wider call and dropped here; level and skip are checked
    // for null there.
    return ZE_rasterattr_get_pyramid_info(a, level, skip, &interpolation);
}

int ZE_rasterattr_get_pyramid_propertyW_API(ZE_RASTERATTR* a, const WCHAR* name, LONG* value) {
    // The name goes through the same null test as the output place.
    int rc = raGetCheck(a, {name, value});
    if (rc == 0)
        rc = raPyramid(a);
    if (rc != 0)
        return rc;
    if (raNameIs(name, "maxLevel"))
        *value = a->max_level;
    else if (raNameIs(name, "interpolation"))
        *value = a->interpolation;
    else if (raNameIs(name, "autoLevel"))
        *value = (a->flags & kAutoLevels) != 0 ? 1 : 0;
    else
        return ZE_INVALID_PARAM_VALUE;
    return 0;
}

int ZE_rasterattr_get_pyramid_property_API(ZE_RASTERATTR* a, const CHAR* name, LONG* value) {
    int rc = ZES_any_connections();
    if (rc == 0 && (name == nullptr || value == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    std::vector<WCHAR> wide(std::strlen(name) + 1, 0);
    rc = clnarrow::code(
        ZES_toWChars(wide.data(), name, nullptr, static_cast<int>(wide.size()), nullptr));
    return rc != 0 ? rc : ZE_rasterattr_get_pyramid_propertyW(a, wide.data(), value);
}

int ZE_rasterattr_get_compression_property_API(ZE_RASTERATTR* a, const CHAR* name, LFLOAT* value) {
    // The pointers are tested before the record, so a null name is reported even for an invalid
    // attribute.
    if (name == nullptr || value == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    int rc = ZES_rasterattr_ok(a);
    if (rc == 0)
        rc = ZES_connection_okA(a->connection);
    if (rc != 0)
        return rc;
    std::vector<WCHAR> wide(std::strlen(name) + 1, 0);
    // Converts with the converter of the attribute's connection, unlike the other narrow calls
    // here, which pass none. That is why the connection is checked first.
    rc = clnarrow::code(ZES_toWChars(wide.data(), name, &a->connection->converter,
                                     static_cast<int>(wide.size()), nullptr));
    return rc != 0 ? rc : ZE_rasterattr_get_compression_propertyW(a, wide.data(), value);
}

// Works out a level's size by halving the edges, not the width: offset and offset plus width are
// halved separately and then subtracted. With offset 5 and width 100, the edges 5 and 105 become 2
// and 52 at level 1 when rounding down, so the width is 50.
int ZE_rasterattr_get_image_size_by_level_API(ZE_RASTERATTR* a, LONG* width, LONG* height,
                                              LONG* x_offset, LONG* y_offset, LONG* num_bands,
                                              LONG level) {
    if (width == nullptr || height == nullptr || x_offset == nullptr || y_offset == nullptr ||
        num_bands == nullptr)
        return ZE_INVALID_POINTER;
    if (level < 0)
        return ZE_INVALID_PARAM_VALUE;
    LONG w = 0, h = 0, n = 0, tw = 0, th = 0;
    int rc = ZE_rasterattr_get_image_size(a, &w, &h, &n);
    if (rc == 0)
        rc = ZE_rasterattr_get_tile_size(a, &tw, &th);
    if (rc != 0)
        return rc;
    ZE_ENVELOPE e;
    ZE_INT64 ox = 0, oy = 0;
    // A raster without an extent still has sizes: on ZE_NO_COORDREF both offsets stay 0 and the
    // calculation goes on. Other errors end the call.
    rc = ZE_rasterattr_get_extent(a, &e);
    if (rc == 0) {
        LFLOAT x = 0, y = 0;
        if ((rc = raLevelOrigin(a, &x, &y)) != 0)
            return rc;
        raOffsets(e, x, y, raCell(e.minx, e.maxx, w), raCell(e.miny, e.maxy, h), tw, th, &ox, &oy);
    } else if (rc != ZE_NO_COORDREF) {
        return rc;
    }
    const ZE_RASBANDINFO& first = *a->band_list[0];
    const bool up = first.values[ZE_RASBAND_CREATED] != 0 || first.values[ZE_RASBAND_MODIFIED] != 0;
    ZE_INT64 ew = ox + w, eh = oy + h;
    // Example with offset 0 and width 100 at level 3: 50, 25, 12 when rounding down, but 50, 25,
    // 13 when rounding up. The offsets always round down, whichever way the edges go. The loop
    // starts from full size, so level 0 returns the image as it is.
    for (LONG i = 0; i < level; ++i) {
        const ZE_INT64 nw = raHalve(ew, up), nh = raHalve(eh, up);
        // Past a few dozen levels nothing changes any more.
        if (nw == ew && nh == eh && (ox >> 1) == ox && (oy >> 1) == oy)
            break;
        ew = nw;
        eh = nh;
        ox >>= 1;
        oy >>= 1;
    }
    *width = static_cast<LONG>(ew - ox);
    *height = static_cast<LONG>(eh - oy);
    *x_offset = static_cast<LONG>(raRemainder(ox, tw));
    *y_offset = static_cast<LONG>(raRemainder(oy, th));
    *num_bands = n;
    return 0;
}

// Gives the extent of a level in ground units. Unlike the size by level it can't do without an
// extent, so ZE_NO_COORDREF is returned to the caller with the outputs untouched.
int ZE_rasterattr_get_extent_by_level_API(ZE_RASTERATTR* a, ZE_ENVELOPE* out, LFLOAT* x_offset,
                                          LFLOAT* y_offset, LONG level) {
    if (out == nullptr || x_offset == nullptr || y_offset == nullptr)
        return ZE_INVALID_POINTER;
    if (level < 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_ENVELOPE e;
    LONG tw = 0, th = 0, w = 0, h = 0, n = 0;
    LFLOAT x = 0, y = 0;
    // The extent comes first because reading it loads the bands, which raLevelOrigin needs.
    int rc = ZE_rasterattr_get_extent(a, &e);
    if (rc == 0)
        rc = ZE_rasterattr_get_tile_size(a, &tw, &th);
    if (rc == 0)
        rc = raLevelOrigin(a, &x, &y);
    if (rc == 0)
        rc = ZE_rasterattr_get_image_size(a, &w, &h, &n);
    if (rc != 0)
        return rc;
    LFLOAT cx = raCell(e.minx, e.maxx, w), cy = raCell(e.miny, e.maxy, h);
    ZE_INT64 ox = 0, oy = 0;
    raOffsets(e, x, y, cx, cy, tw, th, &ox, &oy);
    const ZE_RASBANDINFO& first = *a->band_list[0];
    const bool up = first.values[ZE_RASBAND_CREATED] != 0 || first.values[ZE_RASBAND_MODIFIED] != 0;
    ZE_INT64 ew = ox + w, eh = oy + h;
    for (LONG i = 0; i < level; ++i) {
        ew = raHalve(ew, up);
        eh = raHalve(eh, up);
        ox >>= 1;
        oy >>= 1;
        // A pixel of the next level covers two of this one, so its centre lies half a cell further
        // in. This must come before the cell is doubled: with cell 10 and origin 0 the origin
        // moves to 5, then with cell 20 to 15, the middle of the first four pixels at 0, 10, 20
        // and 30.
        x += cx / 2;
        y -= cy / 2;
        cx *= 2;
        cy *= 2;
        if (!std::isfinite(cx) || !std::isfinite(cy))
            break;
    }
    // Bounds are pixel positions, hence ew - 1 and eh - 1 for the last column and row. For 100
    // columns from 0 to 990, level 1 has 50 columns, origin 5 and cell 20, so it runs from 5 to
    // 985. Rows count downward from the origin, so y is subtracted.
    out->minx = x + cx * static_cast<LFLOAT>(ox);
    out->maxy = y - cy * static_cast<LFLOAT>(oy);
    out->maxx = x + cx * static_cast<LFLOAT>(ew - 1);
    out->miny = y - cy * static_cast<LFLOAT>(eh - 1);
    *x_offset = cx * static_cast<LFLOAT>(raRemainder(ox, tw));
    *y_offset = -cy * static_cast<LFLOAT>(raRemainder(oy, th));
    return 0;
}
