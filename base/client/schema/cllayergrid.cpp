// The layer-grid estimator: a histogram of the sizes of a layer's feature
// envelopes, in bins of a hundredth of a natural logarithm, from which the
// three cell sizes of the layer's spatial-index grid are recommended: the
// first for the bulk of the features, the second and third for the few
// large ones. Client memory only.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelshape_int.h"
#include "zelstorage.h"

struct _ZE_LayerGridRecord {
    char tag[4]; // "LgR" while live
    LFLOAT xy_units;
    LFLOAT rounding;    // the smallest plane distance of one system unit
    LFLOAT half_unit;   // half of it
    uint64_t bin_count; // distinct keys met
    int32_t* weights;   // envelopes per bin
    int32_t* keys;      // ascending, no two alike
    LFLOAT* sizes;      // e^(key / 100)
    LFLOAT* cumulative; // work space of the analysis
    LFLOAT smallest, largest;
    int32_t degenerate; // an envelope of size 0 or less was applied
    LFLOAT grid1, grid2, grid3;
};

namespace {

const char kTag[4] = {'L', 'g', 'R', 0};

bool lgLive(ZE_LAYERGRID g) {
    return g != nullptr && std::memcmp(g->tag, kTag, sizeof kTag) == 0;
}

int32_t lgKey(LFLOAT size) {
    return static_cast<int32_t>(100.0 * std::log(size) + 0.5);
}

// Grows the four arrays to the bin count plus one: false (the count kept)
// when one cannot grow.
bool lgGrow(ZE_LAYERGRID g) {
    const size_t n = static_cast<size_t>(g->bin_count) + 1;
    auto grow = [n](auto*& array) {
        using T = std::remove_reference_t<decltype(*array)>;
        auto* grown = static_cast<T*>(ZES_realloc(array, sizeof(T) * n));
        if (grown == nullptr)
            return false;
        array = grown;
        return true;
    };
    return grow(g->weights) && grow(g->keys) && grow(g->sizes) && grow(g->cumulative);
}

// The position of the first bin whose key is not below key: strides of 512
// down to 4, then single steps.
uint64_t lgFind(const ZE_LAYERGRID g, int32_t key) {
    uint64_t at = 0;
    for (uint64_t stride = 512; stride >= 4; stride /= 2)
        while (at + stride < g->bin_count && g->keys[at + stride] < key)
            at += stride;
    while (at < g->bin_count && g->keys[at] < key)
        ++at;
    return at;
}

void lgAnalyse(ZE_LAYERGRID g) {
    g->grid1 = g->grid2 = g->grid3 = 0;
    if (g->bin_count == 0)
        return;
    if (g->bin_count < 10) {
        g->grid1 = g->largest;
        return;
    }
    LFLOAT total = 0;
    for (uint64_t i = 0; i < g->bin_count; ++i) {
        g->cumulative[i] = total;
        total += g->weights[i] * g->sizes[i];
    }
    const LFLOAT bar = 0.8 * total;
    for (uint64_t i = 0; i < g->bin_count; ++i) {
        if (bar > g->cumulative[i])
            continue;
        const LFLOAT size = g->sizes[i];
        const LFLOAT most = g->largest;
        g->grid1 = size;
        if (most > 81 * size) {
            g->grid3 = most / 3;
            g->grid2 = std::sqrt(size * most / 3);
        } else if (most > 9 * size) {
            g->grid2 = most / 3;
        }
        return;
    }
    g->grid1 = g->largest;
}

// Size 1 up to two significant digits, sizes 2 and 3 up to multiples of
// the level below. The steps are counted and multiplied rather than summed,
// so that a size already on a step stays there (7 does not drift to 7.1).
void lgSmooth(ZE_LAYERGRID g) {
    if (!(g->grid1 > 0))
        return;
    LFLOAT b = 1;
    while (g->grid1 < b)
        b /= 10;
    while (g->grid1 > 10 * b)
        b *= 10;
    int steps = 0;
    while (g->grid1 > b + steps * b / 10)
        ++steps;
    g->grid1 = b + steps * b / 10;
    auto multiple = [](LFLOAT base, LFLOAT& size) {
        LFLOAT m = 1;
        while (size > 1.001 * m * base)
            ++m;
        size = m * base;
    };
    if (!(g->grid2 > 0))
        return;
    multiple(g->grid1, g->grid2);
    if (!(g->grid3 > 0))
        return;
    multiple(g->grid2, g->grid3);
}

// Raises a size to 256 system units and to three times the level below
// (below: 0 for level 1): 0 or the conversion's status.
int lgMinimum(ZE_LAYERGRID g, LFLOAT* size, int64_t below, int64_t* stored) {
    if (!(*size > 0))
        return 0;
    int rc = SgsValueToSystem(0.0, g->xy_units, *size, stored);
    if (rc != 0)
        return rc;
    int64_t raised = *stored <= 255 ? 256 : *stored;
    if (below > 0 && 3 * below > raised)
        raised = 3 * below;
    if (raised == *stored)
        return 0;
    *stored = raised;
    return SgsValueToPlane(0.0, g->xy_units, g->rounding, g->half_unit, raised, size);
}

} // namespace

int ZES_LayerGrid_create(ZE_LAYERGRID* grid, LFLOAT xy_units) {
    if (grid == nullptr)
        return ZE_INVALID_POINTER;
    auto* g = static_cast<ZE_LAYERGRID>(ZES_calloc(1, sizeof(_ZE_LayerGridRecord)));
    if (g == nullptr)
        return ZE_INTERNAL_NOMEM;
    std::memcpy(g->tag, kTag, sizeof kTag);
    g->xy_units = xy_units;
    g->rounding = xy_units != 0 ? 1.0 / xy_units : 0;
    g->half_unit = g->rounding / 2;
    *grid = g;
    return 0;
}

int ZES_LayerGrid_create_from_coordref(ZE_LAYERGRID* grid, ZE_COORDREF coordref) {
    double fx = 0, fy = 0, units = 0;
    int rc = SgCoordRefGetXY(coordref, &fx, &fy, &units);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    return ZES_LayerGrid_create(grid, units);
}

void ZES_LayerGrid_free(ZE_LAYERGRID grid) {
    if (!lgLive(grid))
        return;
    ZES_free(grid->weights);
    ZES_free(grid->keys);
    ZES_free(grid->sizes);
    ZES_free(grid->cumulative);
    ZES_free(grid);
}

int ZES_LayerGrid_apply_envelope(ZE_LAYERGRID g, const ZE_ENVELOPE* envelope) {
    if (!lgLive(g))
        return ZE_LAYERGRID_NOT_INIT;
    if (envelope == nullptr)
        return ZE_INVALID_POINTER;
    const LFLOAT width = envelope->maxx - envelope->minx;
    const LFLOAT height = envelope->maxy - envelope->miny;
    const LFLOAT size = width > height ? width : height;
    if (!(size > 0)) {
        // Points and inside-out envelopes; a size that is not a number has
        // no bin either.
        g->degenerate = 1;
        return 0;
    }
    const int32_t key = lgKey(size);
    uint64_t at = 0;
    if (g->bin_count == 0) {
        g->smallest = g->largest = size;
    } else {
        if (size < g->smallest)
            g->smallest = size;
        if (size > g->largest)
            g->largest = size;
        at = lgFind(g, key);
        if (at < g->bin_count && g->keys[at] == key) {
            ++g->weights[at];
            return 0;
        }
    }
    if (!lgGrow(g))
        return ZE_INTERNAL_NOMEM;
    const size_t after = static_cast<size_t>(g->bin_count - at);
    std::memmove(&g->weights[at + 1], &g->weights[at], sizeof(int32_t) * after);
    std::memmove(&g->keys[at + 1], &g->keys[at], sizeof(int32_t) * after);
    std::memmove(&g->sizes[at + 1], &g->sizes[at], sizeof(LFLOAT) * after);
    g->weights[at] = 1;
    g->keys[at] = key;
    g->sizes[at] = std::exp(key / 100.0);
    ++g->bin_count;
    return 0;
}

int ZES_LayerGrid_apply_shape(ZE_LAYERGRID g, ZE_SHAPE shape) {
    if (!lgLive(g))
        return ZE_LAYERGRID_NOT_INIT;
    ZesLibShape a;
    int rc = zesToLib(shape, a);
    if (rc != 0)
        return rc;
    SG_ENVELOPE e{0, 0, 0, 0};
    rc = SgShapeGetExtent(a.shape, 0, &e);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    const ZE_ENVELOPE extent{e.minx, e.miny, e.maxx, e.maxy};
    return ZES_LayerGrid_apply_envelope(g, &extent);
}

int ZES_LayerGrid_get_grid_sizes(ZE_LAYERGRID g, LFLOAT* size1, LFLOAT* size2, LFLOAT* size3) {
    if (!lgLive(g))
        return ZE_LAYERGRID_NOT_INIT;
    if (size1 == nullptr || size2 == nullptr || size3 == nullptr)
        return ZE_INVALID_POINTER;
    lgAnalyse(g);
    if (g->grid1 == 0 && g->degenerate != 0) {
        g->grid1 = 1000.0 / g->xy_units;
        g->grid2 = g->grid3 = 0;
    }
    lgSmooth(g);
    int64_t s1 = 0, s2 = 0, s3 = 0;
    int rc = lgMinimum(g, &g->grid1, 0, &s1);
    if (rc == 0)
        rc = lgMinimum(g, &g->grid2, s1, &s2);
    if (rc == 0)
        rc = lgMinimum(g, &g->grid3, s2, &s3);
    if (rc != 0)
        return rc;
    *size1 = g->grid1;
    *size2 = g->grid2;
    *size3 = g->grid3;
    return 0;
}

int ZE_layergrid_create_API(ZE_LAYERGRID* layergrid, LFLOAT xyunits) {
    return ZES_LayerGrid_create(layergrid, xyunits);
}
int ZE_layergrid_create_from_coordref_API(ZE_LAYERGRID* layergrid, ZE_COORDREF coordref) {
    return ZES_LayerGrid_create_from_coordref(layergrid, coordref);
}
void ZE_layergrid_free_API(ZE_LAYERGRID layergrid) {
    ZES_LayerGrid_free(layergrid);
}
int ZE_layergrid_apply_shape_API(ZE_LAYERGRID layergrid, ZE_SHAPE shape) {
    return ZES_LayerGrid_apply_shape(layergrid, shape);
}
int ZE_layergrid_apply_envelope_API(ZE_LAYERGRID layergrid, const ZE_ENVELOPE* envelope) {
    return ZES_LayerGrid_apply_envelope(layergrid, envelope);
}
int ZE_layergrid_get_grid_sizes_API(ZE_LAYERGRID layergrid, LFLOAT* grid_size, LFLOAT* grid_size2,
                                    LFLOAT* grid_size3) {
    return ZES_LayerGrid_get_grid_sizes(layergrid, grid_size, grid_size2, grid_size3);
}
