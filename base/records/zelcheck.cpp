// Record checks, spatial-index parameters and raster block arithmetic.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

struct ZesShapeErrorRow {
    int library;
    int engine;
};
// The library codes are distinct, so row order doesn't affect the lookup, and a plain linear
// search is enough. No row maps to 0, so a failure can't turn into success on its way through the
// table.
const ZesShapeErrorRow kZesShapeErrors[] = {
    {-2001, -134}, {-2002, -65},  {-2003, -66},   {-2004, -27},  {-2005, -135}, {-2006, -29},
    {-2007, -136}, {-2008, -82},  {-2009, -30},   {-2010, -75},  {-2011, -76},  {-2012, -36},
    {-2013, -67},  {-2014, -72},  {-2015, -81},   {-2016, -123}, {-2017, -94},  {-2018, -999},
    {-2019, -137}, {-2020, -138}, {-2021, -139},  {-2022, -58},  {-2023, -141}, {-2024, -142},
    {-2025, -143}, {-2026, -145}, {-2027, -147},  {-2028, -148}, {-2029, -149}, {-2030, -150},
    {-2031, -151}, {-2032, -152}, {-2033, -153},  {-2034, -154}, {-2035, -155}, {-2036, -157},
    {-2037, -200}, {-2038, -201}, {-2039, -202},  {-2040, -198}, {-2041, -199}, {-2042, -203},
    {-2043, -197}, {-2044, -206}, {-2045, -207},  {-2046, -204}, {-2047, -205}, {-2048, -208},
    {-2049, -217}, {-2050, -375}, {-2051, -1017}, {-2999, -83},
};

// Whether a size fails to be three times the one before it: only when it is
// smaller both in coordinate units and in system units.
bool zesTooClose(LFLOAT before, LFLOAT size, ZE_INT64 before_sys, ZE_INT64 size_sys) {
    // Passing either measure is enough, which absorbs floating-point noise. With sizes 0.1 and
    // 0.3, 3.0 * 0.1 comes out slightly above 0.3, so the first test alone would refuse them; at
    // 10000 system units per coordinate unit the counts are 1000 and 3000, the second test is
    // false, and the pair is accepted.
    return size < 3.0 * before &&
           static_cast<double>(size_sys) < 3.0 * static_cast<double>(before_sys);
}

} // namespace

// Turns a shape-library result into an engine code by searching the table: -2004 gives -27, and 0
// stays 0.
int ZES_map_shape_error_to_zel(int code) {
    if (code == 0)
        return 0;
    for (const ZesShapeErrorRow& row : kZesShapeErrors)
        if (row.library == code)
            return row.engine;
    // A code without a row still has to read as a failure, so it becomes the general -1.
    return -1;
}

// Packs a type and its values into three doubles. A grid stores no type code: its positive first
// size is the marker. The other types put their zero or negative code in the first slot and shift
// their values up by one, so hybrid with 5 and 7 becomes (-4, 5, 7). A grid must therefore have a
// first size above 0 to be read back as a grid. ZES_spatial_index_array_to_params is the inverse.
int ZES_spatial_index_params_to_array(LONG type, LFLOAT v1, LFLOAT v2, LFLOAT v3, LFLOAT* first,
                                      LFLOAT* second, LFLOAT* third) {
    if (first == nullptr || second == nullptr || third == nullptr)
        return ZE_INVALID_POINTER;
    if (type < ZE_SPATIALINDEX_HYBRID || type > ZE_SPATIALINDEX_GRID)
        return ZE_INDEX_TYPE;
    *first = *second = *third = 0;
    switch (type) {
    case ZE_SPATIALINDEX_GRID:
        *first = v1;
        *second = v2;
        *third = v3;
        break;
    case ZE_SPATIALINDEX_FIXED:
        *first = ZE_SPATIALINDEX_FIXED;
        *second = v1;
        break;
    case ZE_SPATIALINDEX_HYBRID:
        *first = ZE_SPATIALINDEX_HYBRID;
        *second = v1;
        *third = v2;
        break;
    default:
        *first = type;
        break;
    }
    return 0;
}

// Unpacks what ZES_spatial_index_params_to_array packed. Once the pointers are accepted, the
// outputs are reset first, so a refused array leaves the type at ZE_SPATIALINDEX_INVALID and the
// values at 0.
int ZES_spatial_index_array_to_params(LFLOAT first, LFLOAT second, LFLOAT third, LONG* type,
                                      LFLOAT* v1, LFLOAT* v2, LFLOAT* v3) {
    if (type == nullptr || v1 == nullptr || v2 == nullptr || v3 == nullptr)
        return ZE_INVALID_POINTER;
    *type = ZE_SPATIALINDEX_INVALID;
    *v1 = *v2 = *v3 = 0;
    if (first > 0) {
        *type = ZE_SPATIALINDEX_GRID;
        *v1 = first;
        *v2 = second;
        *v3 = third;
        return 0;
    }
    // Written as a negated comparison because a comparison with NaN is false. It also bounds the
    // value before the cast to LONG below, which would be undefined for a value out of range.
    if (!(first > -5.0))
        return ZE_INDEX_TYPE; // also NaN
    // The cast drops the fraction toward zero, so -2.7 is read as -2, the R-tree code.
    LONG t = static_cast<LONG>(first);
    switch (t) {
    case ZE_SPATIALINDEX_FIXED:
        *v1 = second;
        break;
    case ZE_SPATIALINDEX_HYBRID:
        *v1 = second;
        *v2 = third;
        break;
    case ZE_SPATIALINDEX_RTREE:
    case ZE_SPATIALINDEX_NONE:
    case ZE_SPATIALINDEX_AUTOMATIC:
        break;
    default:
        return ZE_INDEX_TYPE;
    }
    *type = t;
    return 0;
}

int ZES_spatial_index_array_get_type(LONG* type, LFLOAT first, LFLOAT second, LFLOAT third) {
    // The values are thrown away, but the decoder refuses null outputs, so it needs somewhere to
    // write them.
    LFLOAT v1, v2, v3;
    if (type == nullptr)
        return ZE_INVALID_POINTER;
    return ZES_spatial_index_array_to_params(first, second, third, type, &v1, &v2, &v3);
}

int ZES_coordref_is_active(ZE_COORDREF ref) {
    double fx = 0, fy = 0, units = 0;
    // The null test must come first so that the library is asked only about a real reference. A
    // scale of zero, below zero or NaN makes the reference inactive.
    return ref != nullptr && SgCoordRefGetXY(ref, &fx, &fy, &units) == 0 && units > 0 ? 1 : 0;
}

int ZES_prepare_coordsys_for_transmission(ZE_COORDREF ref) {
    if (ref == nullptr)
        return ZE_INVALID_POINTER;
    // The reference travels with the text of its coordinate system. One known
    // only by its code gets the text of that system when this side has it; an
    // unknown code travels as a code alone.
    char text[SG_DESCRIPTION_MAX];
    int rc = SgCoordRefGetDescription(ref, text);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    int32_t code = 0;
    // An empty text marks a reference without a description. Only then is the code looked up, so
    // an existing text is not replaced.
    if (text[0] == '\0' && SgCoordRefGetCoordSys(ref, &code) == 0 && code > 0) {
        rc = SgCoordRefSetById(ref, code);
        // SG_INVALID_COORDSYS_ID is the one refusal let through, since not knowing a code here is
        // no reason to stop the transfer.
        if (rc != 0 && rc != SG_INVALID_COORDSYS_ID)
            return ZES_map_shape_error_to_zel(rc);
    }
    return 0;
}

int ZES_rebuild_transmitted_coordsys(ZE_COORDREF ref) {
    if (ref == nullptr)
        return ZE_INVALID_POINTER;
    char text[SG_DESCRIPTION_MAX];
    int rc = SgCoordRefGetDescription(ref, text);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    if (text[0] == '\0')
        return 0;
    // The systems are made again from the text that came; the code that came
    // with it stays.
    int32_t code = 0;
    // The code is read before the systems are remade and put back afterwards. Zero counts as no
    // code to restore.
    SgCoordRefGetCoordSys(ref, &code);
    rc = SgCoordRefSetByDescription(ref, text);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    if (code != 0)
        SgCoordRefSetCoordSys(ref, code);
    return 0;
}

// Scales a distance, so the reference's offsets are read but not applied: 2.5 at 1000 units per
// coordinate unit gives 2500. On failure *system is left untouched.
int ZES_value_to_system(ZE_COORDREF ref, LFLOAT value, ZE_INT64* system) {
    double fx = 0, fy = 0, units = 0;
    if (system == nullptr || ref == nullptr || SgCoordRefGetXY(ref, &fx, &fy, &units) != 0)
        return -1;
    double v = std::round(value * units);
    // The bound lies just under 2^63, about 9.22e18, so the cast below can't overflow. NaN and
    // infinity are refused here too.
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
        return -1;
    *system = static_cast<ZE_INT64>(v);
    return 0;
}

// Checks up to three grid levels, where 0 means a level is not used. The first is required, and
// each further level must be at least three times the one before. At 100 units per coordinate
// unit, sizes 10 and 30 pass as 1000 and 3000, while 10 and 29 fail both in coordinates and in
// system units.
int ZES_verify_grid_sizes_using_precision(ZE_COORDREF ref, LFLOAT s1, LFLOAT s2, LFLOAT s3,
                                          LONG precision) {
    if (s1 == 0)
        return ZE_INVALID_GRID_SIZE;
    // Only a precision of exactly 32 selects the limit 2^31 - 1; any other value gets 2^53.
    const double limit = precision == 32 ? 2147483647.0 : 9007199254740992.0;
    const LFLOAT sizes[3] = {s1, s2, s3};
    ZE_INT64 sys[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (sizes[i] == 0)
            continue;
        if (ZES_value_to_system(ref, sizes[i], &sys[i]) != 0)
            return ZE_INVALID_GRID_SIZE;
        // Negative sizes are caught here as well, because their count falls below 256.
        if (sys[i] < 256 || static_cast<double>(sys[i]) > limit)
            return ZE_INVALID_GRID_SIZE;
    }
    if (s2 != 0 && zesTooClose(s1, s2, sys[0], sys[1]))
        return ZE_INVALID_GRID_SIZE;
    // A third level needs a second. The explicit test matters because against a second size of 0
    // the ratio check would find nothing too close.
    if (s3 != 0 && (s2 == 0 || zesTooClose(s2, s3, sys[1], sys[2])))
        return ZE_INVALID_GRID_SIZE;
    return 0;
}

int ZES_verify_grid_sizes(ZE_COORDREF ref, LFLOAT s1, LFLOAT s2, LFLOAT s3) {
    return ZES_verify_grid_sizes_using_precision(ref, s1, s2, s3, 64);
}

// Automatic must carry no values, a grid has its sizes checked, and none and R-tree accept any
// values unread. Fixed and hybrid, which the two converters handle, get ZE_INDEX_TYPE here.
int ZES_verify_spatial_index_parameters(LONG type, LFLOAT v1, LFLOAT v2, LFLOAT v3,
                                        ZE_COORDREF ref) {
    switch (type) {
    case ZE_SPATIALINDEX_AUTOMATIC:
        return (v1 != 0 || v2 != 0 || v3 != 0) ? ZE_INDEX_PARAM_VALUE : 0;
    case ZE_SPATIALINDEX_GRID: {
        ZE_COORDREF made = nullptr;
        // Without a reference, the sizes are judged against a newly created one. It belongs to
        // this call, so the result is held in rc until the reference has been freed.
        if (ref == nullptr) {
            int rc = SgCoordRefCreate(&made);
            if (rc != 0)
                return ZES_map_shape_error_to_zel(rc);
            ref = made;
        }
        int rc = ZES_coordref_is_active(ref) ? ZES_verify_grid_sizes(ref, v1, v2, v3)
                                             : ZE_INVALID_COORDREF;
        if (made != nullptr)
            SgCoordRefFree(made);
        return rc;
    }
    case ZE_SPATIALINDEX_NONE:
    case ZE_SPATIALINDEX_RTREE:
        return 0;
    default:
        return ZE_INDEX_TYPE;
    }
}

// Stops at the first definition that fails, testing its name and size before its type.
int ZES_verify_column_def(SHORT count, const ZE_COLUMN_DEFW* defs) {
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (defs == nullptr)
        return ZE_INVALID_POINTER;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_COLUMN_DEFW& d = defs[i];
        size_t n = 0;
        while (n < ZE_MAX_COLUMN_LEN && d.column_name[n] != 0)
            ++n;
        if (n == 0 || n > ZE_MAX_COLUMN_LEN || d.size < 0)
            return ZE_INVALID_COLUMN_DEF;
        // The accepted types are one inclusive range plus two national-text types tested
        // separately.
        bool typed = (d.zel_type >= ZE_INT16_TYPE && d.zel_type <= ZE_SHAPE_TYPE) ||
                     d.zel_type == ZE_NSTRING_TYPE || d.zel_type == ZE_NCLOB_TYPE;
        if (!typed)
            return ZE_INVALID_COLUMN_TYPE;
    }
    return 0;
}

// On success the caller owns a new block from ZES_malloc. The outputs are written only once the
// copy is complete, so a failure leaves them as they were.
int ZES_column_def_duplicate(SHORT count, const ZE_COLUMN_DEFW* defs, SHORT* out_count,
                             ZE_COLUMN_DEFW** copy) {
    if (defs == nullptr || out_count == nullptr || copy == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_COLUMN_DEFW* out = static_cast<ZE_COLUMN_DEFW*>(
        ZES_malloc(sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(count)));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(out, defs, sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(count));
    *out_count = count;
    *copy = out;
    return 0;
}

// Compares to about 14 significant digits. For values near 1234.5 the exponent is 3, d is 10 and
// differences under 1e-10 count as equal; below 1 the tolerance stays at 1e-14. A NaN on either
// side ends as -1.
int ZES_lfloat_compare(LFLOAT a, LFLOAT b) {
    if (a == b)
        return 0;
    double m = std::fmax(std::fabs(a), std::fabs(b));
    double d = m < 1.0 ? 14.0 : 13.0 - std::floor(std::log10(m));
    if (std::fabs(a - b) < std::pow(10.0, -d))
        return 0;
    return a > b ? 1 : -1;
}

// Sizes that are zero, negative or NaN are never equal, not even to themselves.
int ZES_cell_size_equal(LFLOAT a, LFLOAT b, LFLOAT reference) {
    if (!(a > 0) || !(b > 0))
        return 0;
    if (a == b)
        return 1;
    double r = std::fabs(reference);
    double d;
    // The reference sets the tolerance when it is the larger magnitude, so small cells are
    // compared only as finely as it allows. With a = 30, a reference of 5000 gives 1e-10, while a
    // reference of 2 leaves a in charge and gives 1e-12.
    if (a < 1.0)
        d = r < 1.0 ? 14.0 : 13.0 - std::floor(std::log10(r));
    else
        d = 13.0 - std::floor(std::log10(r >= 1.0 && a <= r ? r : a));
    return std::fabs(a - b) < std::pow(10.0, -d) ? 1 : 0;
}

namespace {

// C++ division truncates toward zero, which would put pixels on both sides of the origin into
// block 0. Pixel -1 with a width of 256 has quotient 0 and remainder -1, so it is lowered to block
// -1. A zero divisor gives 0.
ZE_INT64 zesFloorDiv(ZE_INT64 a, ZE_INT64 b) {
    if (b == 0)
        return 0;
    ZE_INT64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The clamp comes before the cast, since converting a double outside the 64-bit range is
// undefined. NaN and infinity become 0.
ZE_INT64 zesRoundHalfAway(double v) {
    if (!std::isfinite(v))
        return 0;
    double r = std::round(v);
    if (r > 9.2e18)
        r = 9.2e18;
    if (r < -9.2e18)
        r = -9.2e18;
    return static_cast<ZE_INT64>(r);
}

} // namespace

// Rounds an offset from the raster origin to the nearest pixel, then floors it to a block. An x of
// 2570 with cells of 10 is pixel 257, in column 2 for blocks 128 wide. Null outputs are skipped,
// and a zero cell size gives pixel 0.
int ZES_get_block_offset_xy(LFLOAT x, LFLOAT y, ZE_INT64 block_width, ZE_INT64 block_height,
                            LFLOAT cell_width, LFLOAT cell_height, ZE_INT64* pixel_x,
                            ZE_INT64* pixel_y, ZE_INT64* block_column, ZE_INT64* block_row) {
    ZE_INT64 px = cell_width != 0 ? zesRoundHalfAway(x / cell_width) : 0;
    ZE_INT64 py = cell_height != 0 ? zesRoundHalfAway(y / cell_height) : 0;
    if (pixel_x != nullptr)
        *pixel_x = px;
    if (pixel_y != nullptr)
        *pixel_y = py;
    if (block_column != nullptr)
        *block_column = zesFloorDiv(px, block_width);
    if (block_row != nullptr)
        *block_row = zesFloorDiv(py, block_height);
    return 0;
}

int ZES_get_block_extent(const ZE_ENVELOPE* e, LFLOAT origin_x, LFLOAT origin_y, LFLOAT cell_width,
                         LFLOAT cell_height, ZE_INT64 block_width, ZE_INT64 block_height,
                         ZE_INT64* first_column, ZE_INT64* first_row, ZE_INT64* last_column,
                         ZE_INT64* last_row) {
    if (e == nullptr)
        return ZE_INVALID_POINTER;
    // Rows count downward from the origin, so the envelope's top edge gives the first row and its
    // bottom edge the last. With origin_y 1000, y from 200 to 900, cells of 1 and blocks 256 high,
    // the offsets 100 and 800 give rows 0 to 3, both included.
    ZES_get_block_offset_xy(e->minx - origin_x, origin_y - e->maxy, block_width, block_height,
                            cell_width, cell_height, nullptr, nullptr, first_column, first_row);
    ZES_get_block_offset_xy(e->maxx - origin_x, origin_y - e->miny, block_width, block_height,
                            cell_width, cell_height, nullptr, nullptr, last_column, last_row);
    return 0;
}

int ZES_layer_info_ok(const _ZE_LayerRecord* layer) {
    // Comparing four bytes includes the terminating zero, so a longer tag starting with the same
    // letters fails.
    return layer != nullptr && std::memcmp(layer->tag, "LaY", 4) == 0 ? 0 : -2;
}

int ZES_layerinfo_get_spatial_index(const _ZE_LayerRecord* layer, LONG* type, LFLOAT* v1,
                                    LFLOAT* v2, LFLOAT* v3, int verify) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_spatial_index_array_to_params(layer->grid[0], layer->grid[1], layer->grid[2], type,
                                               v1, v2, v3);
    if (rc != 0 || !verify)
        return rc;
    // The stored slots are tested here because the decoder leaves all three values at 0 for the
    // automatic type, so the shared check could not notice leftovers in the array.
    if (*type == ZE_SPATIALINDEX_AUTOMATIC)
        return (layer->grid[1] != 0 || layer->grid[2] != 0) ? ZE_INDEX_PARAM_VALUE : 0;
    return ZES_verify_spatial_index_parameters(*type, *v1, *v2, *v3, layer->coordref);
}

int ZES_layerinfo_get_spatial_index_type(const _ZE_LayerRecord* layer, LONG* type) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    return ZES_spatial_index_array_get_type(type, layer->grid[0], layer->grid[1], layer->grid[2]);
}

// Derives a single grid level from the layer's envelope by dividing its longer side into the given
// number of cells. An envelope of 10000 by 4000 with 100 cells gives a size of 100.
int ZES_layerinfo_calculate_grid_sizes(_ZE_LayerRecord* layer, LFLOAT minimum, LONG cells) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    if (minimum < 256 || cells < 2)
        return ZE_INVALID_PARAM_VALUE;
    double width = std::fabs(layer->envelope.maxx - layer->envelope.minx);
    double height = std::fabs(layer->envelope.maxy - layer->envelope.miny);
    double grid = std::ceil(std::fmax(width, height) / static_cast<double>(cells));
    double fx = 0, fy = 0, units = 1;
    // The library call may have changed units, so a missing, failed or non-positive scale sets it
    // back to 1, which also keeps the division below away from zero.
    if (layer->coordref == nullptr || SgCoordRefGetXY(layer->coordref, &fx, &fy, &units) != 0 ||
        !(units > 0))
        units = 1;
    if (grid * units < minimum)
        grid = std::ceil(256.0 / units);
    layer->grid[0] = grid;
    // Zeros mark the second and third levels as unused, the same meaning ZES_verify_grid_sizes
    // gives them.
    layer->grid[1] = 0;
    layer->grid[2] = 0;
    return 0;
}
