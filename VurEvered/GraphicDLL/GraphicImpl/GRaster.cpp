#include "GRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GPath.h"
#include "GRasterCells.h"
#include "GRasterSweep.h"

// The edge walk's loop keeps each coordinate in a register of its own:
// pairing x and y in vector registers costs more moves than it saves.
#if defined(__GNUC__) && !defined(__clang__)
#define GRASTER_NO_SLP [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define GRASTER_NO_SLP
#endif

namespace {
// Curves are flattened within this distance (pixels).
const double kFlatness = 0.1;
// A cubic is cut into at most this many lines.
const int kMaxCurveSteps = 512;
} // namespace

void GRaster::begin(const GBox& box) {
    m_box = box;
    m_w = std::max(0, box.x1 - box.x0);
    m_h = std::max(0, box.y1 - box.y0);
    const size_t cells = size_t(m_w + 2) * size_t(m_h);
    if (m_acc.size() < cells)
        m_acc.resize(cells, 0.0f); // new cells are zero; used ones are cleared by finish
    if (m_rowLo.size() < size_t(m_h)) {
        m_rowLo.resize(m_h);
        m_rowHi.resize(m_h);
    }
    std::fill(m_rowLo.begin(), m_rowLo.begin() + m_h, m_w + 2);
    std::fill(m_rowHi.begin(), m_rowHi.begin() + m_h, 0);
}

void GRaster::addPath(const GPath& path) {
    // A path whose bounds lie inside the box (most shapes: the box is their
    // bounds grown) has every edge inside: none is tested or cut.
    double bx0, by0, bx1, by1;
    if (m_w > 0 && m_h > 0 && path.bounds(bx0, by0, bx1, by1) && bx0 >= m_box.x0 &&
        by0 >= m_box.y0 && bx1 <= m_box.x0 + m_w && by1 <= m_box.y0 + m_h)
        addPathAs<true>(path);
    else
        addPathAs<false>(path);
}

// The rows of cells as the edge walk holds them: copies of the raster's
// members in locals, which the cells' stores cannot change, so that they
// stay in registers from edge to edge.
struct GRaster::Rows {
    float* acc;
    int* rowLo;
    int* rowHi;
    size_t stride;
    int h;
    double ox, oy;

    explicit Rows(GRaster& r)
        : acc(r.m_acc.data()), rowLo(r.m_rowLo.data()), rowHi(r.m_rowHi.data()),
          stride(size_t(r.m_w + 2)), h(r.m_h), ox(r.m_box.x0), oy(r.m_box.y0) {}
};

// An edge of addPathAs: one inside the box goes straight to its cells, one
// within a row of cells to that row (as cell<true> would lay it).
template <bool Inside>
[[gnu::always_inline]] inline void GRaster::edge(const Rows& rows, double x0, double y0, double x1,
                                                 double y1) {
    if (!Inside) {
        addLine(x0, y0, x1, y1);
        return;
    }
    x0 -= rows.ox;
    y0 -= rows.oy;
    x1 -= rows.ox;
    y1 -= rows.oy;
    const int yFirst = int(std::min(y0, y1));
    if (std::max(y0, y1) <= yFirst + 1 && yFirst < rows.h) {
        GRasterCells::addSpan(rows.acc + size_t(yFirst) * rows.stride, rows.rowLo[yFirst],
                              rows.rowHi[yFirst], x0, x1, y1 - y0);
        return;
    }
    cellRows<true>(x0, y0, x1, y1);
}

// Where the edge walk stands: the end of the edges added (a), the end of
// the path so far (c, the line from a to c pending), the next point, and
// the run of points left out since a.
struct GRaster::Walk {
    double ax, ay, cx, cy;
    const double* p;
    size_t count;
    double left[2 * GLeaveOut::kMaxLeftOut];
};

// The lines of ops after i (most of a ring) while they are lines, the
// contour open and its last line pending: the walk's state in locals for
// the run (registers), handed back at its end. Returns the index of the
// last line taken.
template <bool Inside>
GRASTER_NO_SLP size_t GRaster::lineRun(const Rows& rows, Walk& walk, const uint8_t* ops, size_t i,
                                       size_t nOps) {
    double ax = walk.ax, ay = walk.ay, cx = walk.cx, cy = walk.cy;
    const double* p = walk.p;
    size_t count = walk.count;
    // The run's end found first, eight ops a step.
    size_t end = i + 1;
    const uint64_t lines = 0x0101010101010101ull * GPath::LINE;
    for (uint64_t eight; end + 8 <= nOps; end += 8) {
        std::memcpy(&eight, ops + end, 8);
        if (eight != lines)
            break;
    }
    while (end < nOps && ops[end] == GPath::LINE)
        ++end;
    for (const double* stop = p + 2 * (end - i - 1); p < stop;) {
        const double px = p[0], py = p[1];
        p += 2;
        if (GLeaveOut::replaces(walk.left, count, ax, ay, cx, cy, px, py)) {
            cx = px;
            cy = py;
            continue;
        }
        edge<Inside>(rows, ax, ay, cx, cy);
        ax = cx;
        ay = cy;
        count = 0;
        cx = px;
        cy = py;
    }
    walk.ax = ax;
    walk.ay = ay;
    walk.cx = cx;
    walk.cy = cy;
    walk.p = p;
    walk.count = count;
    return end - 1;
}

template <bool Inside> void GRaster::addPathAs(const GPath& path) {
    const std::vector<uint8_t>& ops = path.ops();
    const double* p = path.points().data();
    const Rows rows(*this);
    Walk walk;
    walk.count = 0;
    // (sx, sy) starts the contour, (ax, ay) ends the edges added so far and
    // (cx, cy) is the end of the path so far; when `pending`, the line from
    // a to c is tentative (its end may be left out).
    double sx = 0, sy = 0, ax = 0, ay = 0, cx = 0, cy = 0;
    bool open = false, pending = false;
    auto settle = [&]() {
        if (pending)
            edge<Inside>(rows, ax, ay, cx, cy);
        pending = false;
        ax = cx;
        ay = cy;
    };
    auto start = [&]() {
        if (!open) {
            sx = ax = cx;
            sy = ay = cy;
            open = true;
        }
    };
    auto closeContour = [&]() {
        settle();
        if (open)
            edge<Inside>(rows, cx, cy, sx, sy);
    };
    const size_t nOps = ops.size();
    for (size_t i = 0; i < nOps; ++i) {
        switch (ops[i]) {
        case GPath::MOVE:
            closeContour();
            sx = ax = cx = p[0];
            sy = ay = cy = p[1];
            open = true;
            p += 2;
            break;
        case GPath::LINE:
            start();
            if (pending && GLeaveOut::replaces(walk.left, walk.count, ax, ay, cx, cy, p[0], p[1])) {
                cx = p[0];
                cy = p[1];
            } else {
                settle();
                walk.count = 0;
                cx = p[0];
                cy = p[1];
                pending = true;
            }
            p += 2;
            // The lines after it (most of a ring) in a loop of their own.
            if (i + 1 < nOps && ops[i + 1] == GPath::LINE) {
                walk.ax = ax;
                walk.ay = ay;
                walk.cx = cx;
                walk.cy = cy;
                walk.p = p;
                i = lineRun<Inside>(rows, walk, ops.data(), i, nOps);
                ax = walk.ax;
                ay = walk.ay;
                cx = walk.cx;
                cy = walk.cy;
                p = walk.p;
            }
            break;
        case GPath::CURVE:
            start();
            settle();
            addCurve(cx, cy, p);
            ax = cx = p[4];
            ay = cy = p[5];
            p += 6;
            break;
        default:
            closeContour();
            ax = cx = sx;
            ay = cy = sy;
            open = false;
            break;
        }
    }
    closeContour();
}

int GRaster::curveSteps(double x0, double y0, const double* c) {
    const double ddx = std::max(std::fabs(x0 - 2 * c[0] + c[2]), std::fabs(c[0] - 2 * c[2] + c[4]));
    const double ddy = std::max(std::fabs(y0 - 2 * c[1] + c[3]), std::fabs(c[1] - 2 * c[3] + c[5]));
    const double dd = std::sqrt(ddx * ddx + ddy * ddy);
    // The distance of a cubic from its chords of parameter step h is at most
    // 3/4 * dd * h^2.
    // The ceiling taken on the bounded value (a huge or NaN step count is
    // not converted to an int).
    const double r = std::sqrt(0.75 * dd / kFlatness);
    if (!(r > 1))
        return 1;
    if (r >= kMaxCurveSteps)
        return kMaxCurveSteps;
    const int t = int(r);
    return t < r ? t + 1 : t;
}

void GRaster::curvePoint(double x0, double y0, const double* c, double t, double& x, double& y) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    x = a * x0 + b * c[0] + d * c[2] + e * c[4];
    y = a * y0 + b * c[1] + d * c[3] + e * c[5];
}

void GRaster::addCurve(double x0, double y0, const double* c) {
    const int n = curveSteps(x0, y0, c);
    double px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
        double x = c[4], y = c[5];
        if (i < n)
            curvePoint(x0, y0, c, double(i) / n, x, y);
        addLine(px, py, x, y);
        px = x;
        py = y;
    }
}

void GRaster::addLine(double x0, double y0, double x1, double y1) {
    if (m_w <= 0 || m_h <= 0)
        return;
    x0 -= m_box.x0;
    x1 -= m_box.x0;
    y0 -= m_box.y0;
    y1 -= m_box.y0;
    const double w = m_w, h = m_h;
    if (x0 >= 0 && x0 <= w && x1 >= 0 && x1 <= w && y0 >= 0 && y0 <= h && y1 >= 0 && y1 <= h) {
        cell<true>(x0, y0, x1, y1); // inside the box (most edges): nothing to cut
        return;
    }
    if (!(y0 != y1) || !std::isfinite(x0 + x1 + y0 + y1))
        return; // horizontal edges (and NaN) add nothing
    if ((y0 <= 0 && y1 <= 0) || (y0 >= h && y1 >= h))
        return;
    // Cut to the rows of the box.
    const double dxdy = (x1 - x0) / (y1 - y0);
    if (y0 < 0) {
        x0 += (0 - y0) * dxdy;
        y0 = 0;
    } else if (y0 > h) {
        x0 += (h - y0) * dxdy;
        y0 = h;
    }
    if (y1 < 0) {
        x1 += (0 - y1) * dxdy;
        y1 = 0;
    } else if (y1 > h) {
        x1 += (h - y1) * dxdy;
        y1 = h;
    }
    clipped(x0, y0, x1, y1);
}

void GRaster::clipped(double x0, double y0, double x1, double y1) {
    const double w = m_w;
    if (x0 >= w && x1 >= w)
        return; // right of the box: nothing of it reaches a pixel inside
    if (x0 <= 0 && x1 <= 0) {
        cell<false>(0, y0, 0, y1); // left of the box: counts for the whole row
        return;
    }
    // Cut where the edge crosses a side, each piece on one side.
    for (double side : {0.0, w}) {
        if ((x0 < side && x1 > side) || (x0 > side && x1 < side)) {
            const double y = y0 + (side - x0) * (y1 - y0) / (x1 - x0);
            clipped(x0, y0, side, y);
            clipped(side, y, x1, y1);
            return;
        }
    }
    cell<false>(x0, y0, x1, y1);
}

// One edge inside the box (0 <= x <= w, 0 <= y <= h): the signed area it
// leaves to its right, cell by cell, row by row. Coordinates are never
// negative here, so truncation is the floor. Most edges (the sides of thin
// strokes, the short edges of detailed outlines) lie within one row: they
// take the short way here, without a branch on their direction (a span is
// the same whichever way it is walked, and its height carries the sign),
// the others go on to cellRows. A horizontal edge within a row adds nothing.
// An edge found inside the box as given (Inside) needs no bounding of its x.
template <bool Inside> inline void GRaster::cell(double x0, double y0, double x1, double y1) {
    const int yFirst = int(std::min(y0, y1));
    if (std::max(y0, y1) <= yFirst + 1 && yFirst < m_h) {
        if (Inside) {
            span(yFirst, x0, x1, y1 - y0);
            return;
        }
        // The edge's x stays inside the box (a cut at a side may round a
        // hair past it).
        const double w = m_w;
        span(yFirst, std::min(w, std::max(0.0, x0)), std::min(w, std::max(0.0, x1)), y1 - y0);
        return;
    }
    cellRows<Inside>(x0, y0, x1, y1);
}

// An edge over several rows. One inside the box as given (Inside) keeps its
// x inside without bounding it row by row.
template <bool Inside> void GRaster::cellRows(double x0, double y0, double x1, double y1) {
    if (y0 == y1)
        return;
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const double w = m_w;
    // The edge's x stays inside the box: stepping row by row may round it a
    // hair past a side it was cut at, and a cell outside is out of the rows.
    double x = Inside ? x0 : std::min(w, std::max(0.0, x0));
    const int yFirst = std::max(0, int(y0));
    int yEnd = int(y1);
    if (yEnd < y1)
        ++yEnd;
    yEnd = std::min(m_h, yEnd);
    const double dxdy = (x1 - x0) / (y1 - y0);
    // The row's top held as a double beside its index (whole numbers are
    // exact): no conversion a row.
    double top = yFirst;
    for (int y = yFirst; y < yEnd; ++y, top += 1) {
        const double dy = std::min(top + 1, y1) - std::max(top, y0);
        const double xnext = Inside ? x + dxdy * dy : std::min(w, std::max(0.0, x + dxdy * dy));
        span(y, x, xnext, dy * dir);
        x = xnext;
    }
}

// The part of an edge inside row y, from x to xnext, of signed height d.
[[gnu::always_inline]] inline void GRaster::span(int y, double x, double xnext, double d) {
    GRasterCells::addSpan(m_acc.data() + size_t(y) * size_t(m_w + 2), m_rowLo[y], m_rowHi[y], x,
                          xnext, d);
}

GBox GRaster::finish(uint8_t* mask, int stride, bool evenOdd) {
    if (!evenOdd) {
        // Composed over the mask as swept, the box of pixels touched beside.
        struct Over {
            uint8_t* mask;
            int stride;
            GBox touched;
            int y = 0;
            uint8_t* row(int at, int, int) {
                y = at;
                return mask + size_t(at) * stride;
            }
            void ahead(int, int, int) {}
            static void put(uint8_t* p, unsigned c) {
                const unsigned m = *p;
                *p = uint8_t(m + (c * (255 - m) + 127) / 255);
            }
            void touch(int x0, int x1) {
                touched.x0 = std::min(touched.x0, x0);
                touched.x1 = std::max(touched.x1, x1);
                touched.y0 = std::min(touched.y0, y);
                touched.y1 = std::max(touched.y1, y + 1);
            }
            void pixel(uint8_t* p, int x, unsigned c) {
                touch(x, x + 1);
                put(p + x, c);
            }
            void run(uint8_t* p, int x0, int x1, unsigned c) {
                touch(x0, x1);
                for (int x = x0; x < x1; ++x)
                    put(p + x, c);
            }
        } over{mask, stride, GBox()};
        over.touched.x0 = over.touched.y0 = 1 << 30;
        over.touched.x1 = over.touched.y1 = -(1 << 30);
        sweep(over);
        return over.touched.empty() ? GBox() : over.touched;
    }
    struct Over {
        uint8_t* mask;
        int stride;
    } over{mask, stride};
    return finish(
        [](void* ctx, int y, int x0, int x1, const uint8_t* cov) {
            const Over& o = *static_cast<Over*>(ctx);
            uint8_t* out = o.mask + size_t(y) * o.stride;
            for (int x = x0; x < x1; ++x) {
                const unsigned c = cov[x - x0], m = out[x];
                if (c)
                    out[x] = uint8_t(m + (c * (255 - m) + 127) / 255);
            }
        },
        &over, evenOdd);
}

GBox GRaster::finish(RowSink sink, void* ctx, bool evenOdd) {
    return evenOdd ? finishRule<true>(sink, ctx) : finishRule<false>(sink, ctx);
}

// The rule chosen once for the whole shape, not tested at every pixel.
template <bool EvenOdd> GBox GRaster::finishRule(RowSink sink, void* ctx) {
    GBox touched;
    touched.x0 = touched.y0 = 1 << 30;
    touched.x1 = touched.y1 = -(1 << 30);
    const int rowStride = m_w + 2;
    if (m_cover.size() < size_t(m_w))
        m_cover.resize(m_w);
    uint8_t* cover = m_cover.data();
    for (int y = 0; y < m_h; ++y) {
        const int lo = m_rowLo[y], hi = std::min(m_rowHi[y], rowStride);
        if (lo >= hi)
            continue;
        float* row = m_acc.data() + size_t(y) * rowStride;
        int first = m_w, last = -1;
        // The coverage of a pixel from the sum.
        auto level = [](float a) {
            double v = std::fabs(double(a));
            if (EvenOdd) {
                v = std::fmod(v, 2.0);
                if (v > 1)
                    v = 2 - v;
            } else if (v > 1) {
                v = 1;
            }
            return unsigned(v * 255 + 0.5);
        };
        // Runs of covered pixels go to the sink as they end.
        GRasterCells::sweepRow(row, lo, hi, m_w, cover, level, [&](int x0, int x1) {
            sink(ctx, m_box.y0 + y, m_box.x0 + x0, m_box.x0 + x1, cover + x0);
            first = std::min(first, x0);
            last = std::max(last, x1 - 1);
        });
        if (last >= 0) {
            touched.x0 = std::min(touched.x0, m_box.x0 + first);
            touched.x1 = std::max(touched.x1, m_box.x0 + last + 1);
            touched.y0 = std::min(touched.y0, m_box.y0 + y);
            touched.y1 = std::max(touched.y1, m_box.y0 + y + 1);
        }
    }
    if (touched.empty())
        return GBox();
    return touched;
}
