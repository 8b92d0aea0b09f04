// The grid-size estimator (zellayergrid.h).

#include "zellayergrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zelalloc.h"
#include "zelcheck.h"
#include "zelerror.h"

struct _ZE_LayerGridRecord {
    char tag[4]; // "LgR" while live
    double xy_units;
    double rounding;
    double half_unit;
    uint64_t bins;
    int32_t* weights;
    int32_t* keys;
    double* sizes;
    double* cumulative;
    double smallest, largest;
    int32_t degenerate;
    double grid[3];
    // Points (envelopes without width or height): how many, and the box
    // round them, for a layer of points alone.
    uint64_t points;
    double point_box[4];
};

namespace {

const char kTag[4] = {'L', 'g', 'R', 0};

bool live(const _ZE_LayerGridRecord* g) {
    return g && std::memcmp(g->tag, kTag, 4) == 0;
}

// Every array one element longer: false at the first that cannot grow.
template <typename T> bool growOne(T** array, uint64_t count) {
    void* p = ZES_realloc(*array, static_cast<size_t>(count + 1) * sizeof(T));
    if (!p)
        return false;
    *array = static_cast<T*>(p);
    return true;
}
bool grow(_ZE_LayerGridRecord* g) {
    return growOne(&g->weights, g->bins) && growOne(&g->keys, g->bins) &&
           growOne(&g->sizes, g->bins) && growOne(&g->cumulative, g->bins);
}

// The histogram's analysis with the fraction 0.8.
void analyse(_ZE_LayerGridRecord* g) {
    g->grid[0] = g->grid[1] = g->grid[2] = 0;
    if (g->bins == 0)
        return;
    if (g->bins < 10) {
        g->grid[0] = g->largest;
        return;
    }
    double total = 0;
    for (uint64_t i = 0; i < g->bins; ++i) {
        g->cumulative[i] = total;
        total += g->weights[i] * g->sizes[i];
    }
    const double wanted = 0.8 * total;
    uint64_t at = 0;
    while (at < g->bins && wanted > g->cumulative[at])
        ++at;
    if (at == g->bins) {
        g->grid[0] = g->largest;
        return;
    }
    const double size = g->sizes[at], largest = g->largest;
    g->grid[0] = size;
    if (largest > 81 * size) {
        g->grid[2] = largest / 3;
        g->grid[1] = std::sqrt(size * largest / 3);
    } else if (largest > 9 * size) {
        g->grid[1] = largest / 3;
    }
}

void addPoint(_ZE_LayerGridRecord* g, double x, double y) {
    double* b = g->point_box;
    if (g->points++ == 0) {
        b[0] = b[2] = x;
        b[1] = b[3] = y;
        return;
    }
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
}

// The cell of a layer of points alone: a square that holds one point on
// average over the box round them (a strip's length shared out when they
// lie on a line); 0 when they all lie on one spot.
double pointCell(const _ZE_LayerGridRecord* g) {
    if (g->points == 0)
        return 0;
    const double w = g->point_box[2] - g->point_box[0], h = g->point_box[3] - g->point_box[1];
    const double n = static_cast<double>(g->points);
    double cell = 0;
    if (w > 0 && h > 0)
        cell = std::sqrt(w / n * h);
    else
        cell = std::max(w, h) / n;
    return std::isfinite(cell) && cell > 0 ? cell : 0;
}

// The smallest multiple of step that value is at most 1.001 times (counted
// and multiplied, so that no sum drifts).
double multipleAbove(double value, double step) {
    double m = 1;
    while (value > 1.001 * m * step)
        ++m;
    return m * step;
}

// A size of at least 256 system units and of floor: 0 or the conversion's
// status.
int atLeast(const _ZE_LayerGridRecord* g, double* size, int64_t floor, int64_t* stored) {
    int rc = SgsValueToSystem(0.0, g->xy_units, *size, stored);
    if (rc != 0)
        return rc;
    int64_t want = *stored;
    if (want <= 255)
        want = 256;
    if (floor > want)
        want = floor;
    if (want != *stored) {
        *stored = want;
        rc = SgsValueToPlane(0.0, g->xy_units, g->rounding, g->half_unit, want, size);
    }
    return rc;
}

} // namespace

int ZES_LayerGrid_create(ZE_LAYERGRID* grid, LFLOAT xy_units) {
    if (!grid)
        return ZE_INVALID_POINTER;
    auto* g = static_cast<_ZE_LayerGridRecord*>(ZES_calloc(1, sizeof(_ZE_LayerGridRecord)));
    if (!g)
        return ZE_INTERNAL_NOMEM;
    std::memcpy(g->tag, kTag, 4);
    g->xy_units = xy_units;
    // The shape library's rounding value and half system unit of the
    // units (their status is not looked at: a bad unit leaves them 0).
    SgsCalcCRound(xy_units, &g->rounding);
    SgsCalcHalfSU(g->rounding, &g->half_unit);
    *grid = g;
    return 0;
}

int ZES_LayerGrid_create_from_coordref(ZE_LAYERGRID* grid, SG_COORDREF coordref) {
    if (!grid)
        return ZE_INVALID_POINTER;
    double fx = 0, fy = 0, units = 0;
    const int rc = SgCoordRefGetXY(coordref, &fx, &fy, &units);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    return ZES_LayerGrid_create(grid, units);
}

void ZES_LayerGrid_free(ZE_LAYERGRID grid) {
    if (!live(grid))
        return;
    ZES_free(grid->weights);
    ZES_free(grid->keys);
    ZES_free(grid->sizes);
    ZES_free(grid->cumulative);
    ZES_free(grid);
}

int ZES_LayerGrid_apply_shape(ZE_LAYERGRID grid, ZE_SHAPE shape) {
    if (!live(grid))
        return ZE_LAYERGRID_NOT_INIT;
    if (!shape)
        return ZE_INVALID_POINTER;
    SG_SHAPE sg = nullptr;
    int rc = SgShapeCreate(shape->coordref, &sg);
    if (rc != 0)
        return rc == SG_OUT_OF_MEMORY ? ZE_INTERNAL_NOMEM : ZES_map_shape_error_to_zel(rc);
    rc = ZES_shape_to_sg(shape, sg);
    SG_ENVELOPE e{};
    if (rc == 0)
        rc = ZES_map_shape_error_to_zel(SgShapeGetExtent(sg, 0, &e));
    SgShapeFree(sg);
    if (rc != 0)
        return rc;
    const ZE_ENVELOPE env{e.minx, e.miny, e.maxx, e.maxy};
    return ZES_LayerGrid_apply_envelope(grid, &env);
}

int ZES_LayerGrid_apply_envelope(ZE_LAYERGRID grid, const ZE_ENVELOPE* envelope) {
    if (!live(grid))
        return ZE_LAYERGRID_NOT_INIT;
    if (!envelope)
        return ZE_INVALID_POINTER;
    _ZE_LayerGridRecord* g = grid;
    const double w = envelope->maxx - envelope->minx, h = envelope->maxy - envelope->miny;
    const double size = w > h ? w : h;
    if (!(size > 0) || !std::isfinite(size)) {
        g->degenerate = 1;
        if (w == 0 && h == 0 && std::isfinite(envelope->minx) && std::isfinite(envelope->miny))
            addPoint(g, envelope->minx, envelope->miny);
        return 0;
    }
    const double k = 100.0 * std::log(size) + 0.5;
    const int32_t key = k >= 2147483647.0    ? 2147483647
                        : k <= -2147483648.0 ? INT32_MIN
                                             : static_cast<int32_t>(k);
    if (g->bins == 0) {
        if (!grow(g))
            return ZE_INTERNAL_NOMEM;
        g->weights[0] = 1;
        g->keys[0] = key;
        g->sizes[0] = std::exp(key / 100.0);
        g->bins = 1;
        g->smallest = g->largest = size;
        return 0;
    }
    if (size < g->smallest)
        g->smallest = size;
    if (size > g->largest)
        g->largest = size;
    uint64_t at = 0;
    for (uint64_t stride = 512; stride >= 4; stride /= 2)
        while (at + stride < g->bins && g->keys[at + stride] < key)
            at += stride;
    while (at < g->bins && g->keys[at] < key)
        ++at;
    if (at < g->bins && g->keys[at] == key) {
        ++g->weights[at];
        return 0;
    }
    if (!grow(g))
        return ZE_INTERNAL_NOMEM;
    const size_t move = static_cast<size_t>(g->bins - at);
    std::memmove(g->weights + at + 1, g->weights + at, move * sizeof(int32_t));
    std::memmove(g->keys + at + 1, g->keys + at, move * sizeof(int32_t));
    std::memmove(g->sizes + at + 1, g->sizes + at, move * sizeof(double));
    g->weights[at] = 1;
    g->keys[at] = key;
    g->sizes[at] = std::exp(key / 100.0);
    ++g->bins;
    return 0;
}

int ZES_LayerGrid_get_grid_sizes(ZE_LAYERGRID grid, LFLOAT* size1, LFLOAT* size2, LFLOAT* size3) {
    if (!live(grid))
        return ZE_LAYERGRID_NOT_INIT;
    if (!size1 || !size2 || !size3)
        return ZE_INVALID_POINTER;
    _ZE_LayerGridRecord* g = grid;
    analyse(g);
    double* s = g->grid;
    if (s[0] == 0 && g->degenerate) {
        // Points alone: cells of their spread; 1000 system units when
        // they give none.
        s[0] = pointCell(g);
        if (s[0] == 0 && g->xy_units > 0)
            s[0] = 1000 / g->xy_units;
    }
    // Two significant digits, rounded up; the upper levels whole multiples.
    if (s[0] > 0) {
        double b = 1;
        while (s[0] < b)
            b /= 10;
        while (s[0] > 10 * b)
            b *= 10;
        // Steps counted and multiplied, not summed, so that a size already
        // on a step stays there (7 does not drift to 7.1).
        int steps = 0;
        while (s[0] > b + steps * b / 10)
            ++steps;
        s[0] = b + steps * b / 10;
        if (s[1] > 0) {
            s[1] = multipleAbove(s[1], s[0]);
            if (s[2] > 0)
                s[2] = multipleAbove(s[2], s[1]);
        }
    }
    int64_t stored[3] = {0, 0, 0};
    for (int i = 0; i < 3 && s[i] > 0; ++i) {
        const int rc = atLeast(g, &s[i], i == 0 ? 0 : 3 * stored[i - 1], &stored[i]);
        if (rc != 0)
            return rc;
    }
    *size1 = s[0];
    *size2 = s[1];
    *size3 = s[2];
    return 0;
}
