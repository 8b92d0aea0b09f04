#include "GStroke.h"

#include <algorithm>
#include <cmath>

#include "GPath.h"
#include "GRaster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Round caps and dots stay within this distance of their circle (pixels).
const double kArcTolerance = 0.02;
// The rounds of joins stay within this distance of their circle (pixels): a
// join's round is a sliver beside the line (a thin line's joins are most of
// its points), where a cap's round is its whole end.
const double kJoinArcTolerance = 0.1;

// A join whose outer side would leave the straight line between the two
// sides by less than about this (pixels) is that line: no wedge.
const double kNearlyStraight = 0.05;
// The inner side of a join runs through the vertex unless the triangle that
// saves is smaller than half this (square pixels).
const double kThinInner = 0.02;
} // namespace

GStroke::ArcStep GStroke::arcStep(double h, double tolerance) {
    double step = M_PI / 2;
    if (h > 0.5 * tolerance)
        step = std::min(step, 2 * std::acos(1 - tolerance / h));
    step = std::max(step, M_PI / 1024);
    GStroke::ArcStep s;
    s.cos = std::cos(step);
    s.sin = std::sin(step);
    s.maxSteps = int(std::ceil(2 * M_PI / step)) + 2;
    return s;
}

void GStroke::setStyle(double width, Cap cap, Join join, double miterLimit) {
    m_cap = cap;
    m_join = join;
    m_miter = miterLimit >= 1 ? miterLimit : 1;
    if (width == m_styledWidth)
        return;
    m_styledWidth = width;
    m_h = width > 0 && std::isfinite(width) ? 0.5 * width : 0;
    // One angle for the caps' arcs and one for the joins'.
    m_capStep = arcStep(m_h, kArcTolerance);
    m_joinStep = arcStep(m_h, kJoinArcTolerance);
}

double GStroke::reach() const {
    double k = 1;
    if (m_join == JOIN_MITER)
        k = std::max(k, m_miter);
    if (m_cap == CAP_SQUARE)
        k = std::max(k, M_SQRT2);
    return m_h * k;
}

void GStroke::add(GRaster& raster, const GPath& path, size_t ops, double dx, double dy) {
    if (!(m_h > 0))
        return;
    m_raster = &raster;
    m_cells = nullptr;
    outline(path, ops, dx, dy);
    m_raster = nullptr;
}

void GStroke::add(GStrokeCells& cells, const GPath& path, size_t ops, double dx, double dy) {
    if (!(m_h > 0))
        return;
    m_cells = &cells;
    outline(path, ops, dx, dy);
    m_cells = nullptr;
}

void GStroke::outline(const GPath& path, size_t ops, double dx, double dy) {
    // Room for the points of any one corner or cap (a round join or cap of
    // its most steps and the sides' ends), and the loops' points gathered a
    // few thousand at a time.
    const size_t room = 2 * size_t(std::max(m_joinStep.maxSteps, m_capStep.maxSteps) + 4);
    if (m_chain.size() < 4 * room + 4096)
        m_chain.resize(4 * room + 4096);
    m_out = m_chain.data();
    m_outLast = m_chain.data() + m_chain.size() - room;
    const uint8_t* o = path.ops().data();
    const double* p = path.points().data();
    const size_t nOps = std::min(ops, path.ops().size());
    if (m_pts.size() < path.points().size() + 2)
        m_pts.resize(path.points().size() + 2);
    // The contour's points so far: m_pts, held here while they are added.
    Points pts{m_pts.data(), 0, m_pts.size() / 2};
    auto close = [&](bool closed) {
        m_n = pts.n;
        contour(closed);
        pts.n = 0;
    };
    double sx = 0, sy = 0, cx = 0, cy = 0;
    bool drawn = false; // the contour has a line, a curve or a close
    for (size_t i = 0; i < nOps; ++i) {
        switch (o[i]) {
        case GPath::MOVE:
            if (drawn)
                close(false);
            pts.n = 0;
            drawn = false;
            sx = cx = p[0] + dx;
            sy = cy = p[1] + dy;
            point(pts, cx, cy);
            p += 2;
            break;
        case GPath::LINE:
            if (pts.n == 0)
                point(pts, cx, cy); // a line after a close starts at the close
            // The lines that follow (most of a path) in a loop of their own.
            do {
                cx = p[0] + dx;
                cy = p[1] + dy;
                point(pts, cx, cy);
                p += 2;
            } while (++i < nOps && o[i] == GPath::LINE);
            --i;
            drawn = true;
            break;
        case GPath::CURVE: {
            if (pts.n == 0)
                point(pts, cx, cy);
            const double c[6] = {p[0] + dx, p[1] + dy, p[2] + dx, p[3] + dy, p[4] + dx, p[5] + dy};
            const int steps = GRaster::curveSteps(cx, cy, c);
            for (int k = 1; k < steps; ++k) {
                double x, y;
                GRaster::curvePoint(cx, cy, c, double(k) / steps, x, y);
                point(pts, x, y);
            }
            cx = c[4];
            cy = c[5];
            point(pts, cx, cy);
            drawn = true;
            p += 6;
            break;
        }
        default:
            if (pts.n != 0)
                close(true);
            pts.n = 0;
            drawn = false;
            cx = sx;
            cy = sy;
            break;
        }
    }
    if (drawn)
        close(false);
}

namespace {
// Whether neither coordinate is infinite or NaN.
inline bool strokeFinite(double x, double y) {
#if defined(__SSE2__)
    const __m128d v = _mm_set_pd(y, x);
    return _mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(v, v), _mm_setzero_pd())) == 3;
#else
    return std::isfinite(x) && std::isfinite(y);
#endif
}

// The square root of a sum of squares (never negative, so no error to
// report).
inline double strokeSqrt(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
#else
    return std::sqrt(v);
#endif
}
} // namespace

// Repeated points are one; points with bad coordinates are left out. The
// last point of the contour so far is tentative: a new point takes its place
// when the leave-out allows (a line of many points to the pixel costs its
// visible turns only).
inline void GStroke::point(Points& pts, double x, double y) {
    if (!strokeFinite(x, y))
        return;
    const size_t n = pts.n;
    double* P = pts.xy;
    if (n >= 1 && P[2 * n - 2] == x && P[2 * n - 1] == y)
        return;
    if (n >= 2 &&
        m_leaveOut.replaces(P[2 * n - 4], P[2 * n - 3], P[2 * n - 2], P[2 * n - 1], x, y)) {
        P[2 * n - 2] = x;
        P[2 * n - 1] = y;
        return;
    }
    m_leaveOut.reset();
    if (n == pts.room) {
        m_pts.resize(std::max<size_t>(64, 2 * m_pts.size()));
        pts.xy = P = m_pts.data();
        pts.room = m_pts.size() / 2;
    }
    P[2 * n] = x;
    P[2 * n + 1] = y;
    pts.n = n + 1;
}

void GStroke::from(double x, double y) {
    flush(false);
    to(x, y);
    m_sx = x;
    m_sy = y;
}

void GStroke::flush(bool keepLast) {
    double* xy = m_chain.data();
    const size_t n = size_t(m_out - xy) / 2;
    if (n >= 2) {
        if (m_cells) {
            m_cells->addChain(xy, n);
        } else {
            for (size_t i = 1; i < n; ++i)
                m_raster->addLine(xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1]);
        }
    }
    m_out = xy;
    if (keepLast && n >= 1) {
        xy[0] = xy[2 * n - 2];
        xy[1] = xy[2 * n - 1];
        m_out = xy + 2;
    }
}

// One contour's outline. The left side of a segment is P + h n, its right
// side P - h n, n the direction turned a quarter (-dy, dx).
void GStroke::contour(bool closed) {
    size_t n = m_n;
    const double* P = m_pts.data();
    const double h = m_h;
    if (closed && n > 1 && P[0] == P[2 * n - 2] && P[1] == P[2 * n - 1])
        --n;
    if (n == 0)
        return;
    if (n == 1) {
        // No length: round caps make a dot, the others nothing.
        if (m_cap == CAP_ROUND) {
            from(P[0] + h, P[1]);
            cap(P[0], P[1], h, 0);
            cap(P[0], P[1], -h, 0);
            room();
            to(m_sx, m_sy);
            flush(false);
        }
        return;
    }
    // The segments' directions and lengths, once for both sides.
    const size_t segs = closed ? n : n - 1;
    if (m_dirs.size() < 2 * segs) {
        m_dirs.resize(2 * segs);
        m_lens.resize(segs);
    }
    double* D = m_dirs.data();
    double* L = m_lens.data();
    auto direction = [&](size_t i, size_t j) {
#if defined(__SSE2__)
        // Both coordinates at once, the same steps as below.
        const __m128d d = _mm_sub_pd(_mm_loadu_pd(P + 2 * j), _mm_loadu_pd(P + 2 * i));
        const __m128d sq = _mm_mul_pd(d, d);
        const __m128d ss = _mm_add_sd(sq, _mm_unpackhi_pd(sq, sq));
        const __m128d len = _mm_sqrt_pd(_mm_unpacklo_pd(ss, ss));
        _mm_storeu_pd(D + 2 * i, _mm_div_pd(d, len));
        L[i] = _mm_cvtsd_f64(len);
#else
        const double dx = P[2 * j] - P[2 * i], dy = P[2 * j + 1] - P[2 * i + 1];
        const double len = std::sqrt(dx * dx + dy * dy);
        D[2 * i] = dx / len;
        D[2 * i + 1] = dy / len;
        L[i] = len;
#endif
    };
    for (size_t i = 0; i + 1 < n; ++i)
        direction(i, i + 1);
    if (closed)
        direction(n - 1, 0);
    // The side of segment i at point k, on the left (s = 1) or the right
    // (s = -1).
    auto side = [&](size_t k, size_t i, double s, double& x, double& y) {
        x = P[2 * k] - s * h * D[2 * i + 1];
        y = P[2 * k + 1] + s * h * D[2 * i];
    };
    // The corner at point k of segment a and the next, b, on one side: to
    // the point where the two sides meet when that is the outline there,
    // else to the end of the side walked so far and round the join.
    auto corner = [&](size_t k, size_t a, size_t b, bool left) {
        room();
        double mx, my, cross, dot;
        if (meet(a, b, left, mx, my, cross, dot)) {
            to(P[2 * k] + mx, P[2 * k + 1] + my);
            return;
        }
        double x, y;
        side(k, left ? a : b, left ? 1 : -1, x, y);
        to(x, y);
        if (left ? cross > 0 : cross <= 0) {
            // The inner side (most joins of a thin line: its segments are
            // short) runs through the vertex to the other side (a line
            // turning back has its arc on the left).
            if (h * h * std::fabs(cross) >= kThinInner)
                to(P[2 * k], P[2 * k + 1]);
            side(k, left ? b : a, left ? 1 : -1, x, y);
            to(x, y);
            return;
        }
        join(P[2 * k], P[2 * k + 1], a, b, left, dot);
    };
    double x, y;
    if (closed) {
        // Two loops: the left sides forward, the right sides backward.
        side(0, 0, 1, x, y);
        from(x, y);
        for (size_t i = 0; i < n; ++i)
            corner(i + 1 < n ? i + 1 : 0, i, i + 1 < n ? i + 1 : 0, true);
        room();
        to(m_sx, m_sy);
        side(0, n - 1, -1, x, y);
        from(x, y);
        for (size_t i = n; i-- > 0;)
            corner(i, i > 0 ? i - 1 : n - 1, i, false);
        room();
        to(m_sx, m_sy);
        flush(false);
        return;
    }
    if (m_cap == CAP_SQUARE) {
        // Square caps: the ends moved out by half the width.
        m_pts[0] -= h * D[0];
        m_pts[1] -= h * D[1];
        m_pts[2 * n - 2] += h * D[2 * segs - 2];
        m_pts[2 * n - 1] += h * D[2 * segs - 1];
    }
    side(0, 0, -1, x, y);
    from(x, y);
    cap(P[0], P[1], x - P[0], y - P[1]);
    for (size_t i = 0; i + 1 < segs; ++i)
        corner(i + 1, i, i + 1, true);
    room();
    side(n - 1, segs - 1, 1, x, y);
    to(x, y);
    cap(P[2 * n - 2], P[2 * n - 1], x - P[2 * n - 2], y - P[2 * n - 1]);
    for (size_t i = segs; i-- > 1;)
        corner(i, i - 1, i, false);
    room();
    side(0, 0, -1, x, y);
    to(x, y); // back at the start
    flush(false);
}

// Whether the sides of segment a and the next, b, on one side simply meet
// at their crossing, (mx, my) from the vertex: on the inner side of a turn
// when the crossing lies within half of each segment (the sides cut each
// other off exactly there), on the outer side under miter joins drawn as
// miters and under round joins turning by at most one step of their arc:
// there the arc would be the bevel, and the miter is nearer the circle (its
// area outside the circle is about half the bevel's inside it) with one
// edge fewer.
inline bool GStroke::meet(size_t a, size_t b, bool left, double& mx, double& my, double& cross,
                          double& dot) const {
    const double h = m_h;
    const double adx = m_dirs[2 * a], ady = m_dirs[2 * a + 1];
    const double bdx = m_dirs[2 * b], bdy = m_dirs[2 * b + 1];
    cross = adx * bdy - ady * bdx;
    dot = adx * bdx + ady * bdy;
    const double k = 1 + dot;
    if (!(k > 1e-9))
        return false;
    const bool inner = left ? cross > 0 : cross <= 0;
    if (inner) {
        if (h * std::fabs(cross) > 0.5 * std::min(m_lens[a], m_lens[b]) * k)
            return false;
    } else if (m_join == JOIN_MITER) {
        if (2 > m_miter * m_miter * k)
            return false;
    } else if (m_join != JOIN_ROUND || dot < m_joinStep.cos) {
        // A round join turning by at most one step of its arc (whose arc
        // would be the bevel) is its miter instead.
        return false;
    }
    const double s = left ? h / k : -h / k;
    mx = -(ady + bdy) * s;
    my = (adx + bdx) * s;
    return true;
}

// The join at (px, py) of segment a and the next, b, on the outer side of
// their turn: from a's side to b's (the left side is walked forward, the
// right side backward) as the join goes.
void GStroke::join(double px, double py, size_t a, size_t b, bool left, double dot) {
    const double h = m_h;
    const double adx = m_dirs[2 * a], ady = m_dirs[2 * a + 1];
    const double bdx = m_dirs[2 * b], bdy = m_dirs[2 * b + 1];
    double ax, ay, bx, by;
    if (left) {
        ax = -h * ady;
        ay = h * adx;
        bx = -h * bdy;
        by = h * bdx;
    } else {
        ax = h * bdy;
        ay = -h * bdx;
        bx = h * ady;
        by = -h * adx;
    }
    if (h * (1 - dot) >= kNearlyStraight) {
        if (m_join == JOIN_ROUND) {
            arc(px, py, ax, ay, bx, by, m_joinStep); // ends at b's side
            return;
        }
        if (m_join == JOIN_MITER && 2 <= m_miter * m_miter * (1 + dot)) {
            const double k = 1 / (1 + dot);
            to(px + (ax + bx) * k, py + (ay + by) * k);
        }
    }
    to(px + bx, py + by);
}

// From (px, py) + a round to (px, py) + b, both at the half width, turning
// counterclockwise on the screen (the way every arc of the outline turns) by the
// given step; no point in between when the turn is within one step.
void GStroke::arc(double px, double py, double ax, double ay, double bx, double by,
                  const ArcStep& step) {
    const double lim = m_h * m_h * step.cos;
    double vx = ax, vy = ay;
    if (vx * bx + vy * by < lim) {
        // A turn of at most two steps takes one point, halfway round: its
        // chords are then each within the tolerance and nearer the circle
        // than one step and what is left.
        const double x1 = vx * step.cos + vy * step.sin, y1 = vy * step.cos - vx * step.sin;
        const double sx = ax + bx, sy = ay + by, ss = sx * sx + sy * sy;
        if (x1 * bx + y1 * by >= lim && ss > 1e-12 * m_h * m_h) {
            const double k = m_h / strokeSqrt(ss);
            to(px + sx * k, py + sy * k);
            to(px + bx, py + by);
            return;
        }
    }
    // The step held here: the points written cannot change it.
    const double c = step.cos, sn = step.sin;
    const int steps = step.maxSteps;
    double* out = m_out;
    for (int k = 0; k < steps && vx * bx + vy * by < lim; ++k) {
        const double x = vx * c + vy * sn;
        vy = vy * c - vx * sn;
        vx = x;
        out[0] = px + vx;
        out[1] = py + vy;
        out += 2;
    }
    m_out = out;
    to(px + bx, py + by);
}

// The cap at (px, py) from its side a to the other side.
void GStroke::cap(double px, double py, double ax, double ay) {
    room();
    if (m_cap == CAP_ROUND)
        arc(px, py, ax, ay, -ax, -ay, m_capStep);
    else
        to(px - ax, py - ay);
}
