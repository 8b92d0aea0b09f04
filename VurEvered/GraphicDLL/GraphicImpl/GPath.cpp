#include "GPath.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// cairo keeps coordinates in 24.8 fixed point: far-off values are held back
// to a range it represents (NaN becomes 0).
const double kGPathLimit = 1e6;
inline double safe(double v) {
    const double lim = kGPathLimit;
    if (!(v == v))
        return 0;
    return v < -lim ? -lim : (v > lim ? lim : v);
}
} // namespace

namespace {
// A path's bounds taken by selections, as addPoint's min and max take
// them, while its points are stored.
struct GPathSelBounds {
    double x0, y0, x1, y1;

    void store(double* out, size_t i, double x, double y) {
        out[2 * i] = x;
        out[2 * i + 1] = y;
        x0 = x < x0 ? x : x0;
        x1 = x1 < x ? x : x1;
        y0 = y < y0 ? y : y0;
        y1 = y1 < y ? y : y1;
    }
};
} // namespace

void GPath::addPoint(double x, double y) {
    const size_t at = m_pts.size();
    m_pts.resize(at + 2);
    if (at == 0) {
        m_x0 = m_x1 = safe(x);
        m_y0 = m_y1 = safe(y);
    }
    hold(x, y, m_pts.data() + at);
}

void GPath::hold(double x, double y, double* out) {
    x = safe(x);
    y = safe(y);
    m_x0 = std::min(m_x0, x);
    m_x1 = std::max(m_x1, x);
    m_y0 = std::min(m_y0, y);
    m_y1 = std::max(m_y1, y);
    out[0] = x;
    out[1] = y;
}

void GPath::moveTo(double x, double y) {
    m_ops.push_back(MOVE);
    addPoint(x, y);
}

void GPath::lineTo(double x, double y) {
    m_ops.push_back(LINE);
    addPoint(x, y);
}

#ifdef __SSE2__
namespace {
// Bounds and points of a contour held as (x, y) pairs in one register. The
// bounds select as addPoint's min and max do: of equal values the one seen
// first stays, so _mm_min_pd / _mm_max_pd take the later point first.
struct GPathPairBounds {
    __m128d lo, hi;
    // Sums of the points: not a number exactly when a point is not one
    // (an infinite point shows in the bounds, and finite points within
    // the held range cannot sum to an infinity).
    __m128d sum;

    // Points a, b, c, d in this order.
    void take4(__m128d a, __m128d b, __m128d c, __m128d d) {
        lo = _mm_min_pd(_mm_min_pd(_mm_min_pd(d, c), _mm_min_pd(b, a)), lo);
        hi = _mm_max_pd(_mm_max_pd(_mm_max_pd(d, c), _mm_max_pd(b, a)), hi);
        sum = _mm_add_pd(sum, _mm_add_pd(_mm_add_pd(a, b), _mm_add_pd(c, d)));
    }
    void take(__m128d a) {
        lo = _mm_min_pd(a, lo);
        hi = _mm_max_pd(a, hi);
        sum = _mm_add_pd(sum, a);
    }
    // Points load(0), ..., load(n - 1) stored into out in this order,
    // their bounds taken.
    template <class Load> void storeAll(double* out, size_t n, Load load) {
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128d p0 = load(i), p1 = load(i + 1), p2 = load(i + 2), p3 = load(i + 3);
            _mm_storeu_pd(out + 2 * i, p0);
            _mm_storeu_pd(out + 2 * i + 2, p1);
            _mm_storeu_pd(out + 2 * i + 4, p2);
            _mm_storeu_pd(out + 2 * i + 6, p3);
            take4(p0, p1, p2, p3);
        }
        for (; i < n; ++i) {
            const __m128d p = load(i);
            _mm_storeu_pd(out + 2 * i, p);
            take(p);
        }
    }
    // The bounds as the path holds them.
    void into(double& x0, double& y0, double& x1, double& y1) const {
        x0 = _mm_cvtsd_f64(lo);
        y0 = _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo));
        x1 = _mm_cvtsd_f64(hi);
        y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi));
    }
    // Every point a number within the range held as it is (no point
    // needs holding back).
    bool plain() const {
        const __m128d lim = _mm_set1_pd(kGPathLimit);
        const __m128d in =
            _mm_and_pd(_mm_cmpge_pd(lo, _mm_sub_pd(_mm_setzero_pd(), lim)), _mm_cmple_pd(hi, lim));
        return _mm_movemask_pd(_mm_and_pd(in, _mm_cmpord_pd(sum, sum))) == 3;
    }
};
} // namespace
#endif

void GPath::appendPoints(const double* xy, size_t n) {
    const size_t pts = m_pts.size();
    m_pts.resize(pts + 2 * n);
    double* out = m_pts.data() + pts;
#ifdef __SSE2__
    // Points within the range as they are: copied, the bounds taken by
    // pairs. Others go the way below.
    {
        GPathPairBounds b;
        b.lo = b.hi = pts == 0 ? _mm_loadu_pd(xy) : _mm_set_pd(m_y0, m_x0);
        if (pts != 0)
            b.hi = _mm_set_pd(m_y1, m_x1);
        b.sum = _mm_setzero_pd();
        b.storeAll(out, n, [xy](size_t i) { return _mm_loadu_pd(xy + 2 * i); });
        if (b.plain()) {
            b.into(m_x0, m_y0, m_x1, m_y1);
            return;
        }
    }
#endif
    GPathSelBounds b{m_x0, m_y0, m_x1, m_y1};
    if (pts == 0) {
        b.x0 = b.x1 = safe(xy[0]);
        b.y0 = b.y1 = safe(xy[1]);
    }
    for (size_t i = 0; i < n; ++i)
        b.store(out, i, safe(xy[2 * i]), safe(xy[2 * i + 1]));
    m_x0 = b.x0;
    m_y0 = b.y0;
    m_x1 = b.x1;
    m_y1 = b.y1;
}

void GPath::addContour(const double* xy, size_t n, bool closed) {
    if (n > 0) {
        appendPoints(xy, n);
        const size_t ops = m_ops.size();
        m_ops.resize(ops + n, LINE);
        m_ops[ops] = MOVE;
    }
    if (closed)
        m_ops.push_back(CLOSE);
}

void GPath::curvesTo(const double* xy, size_t n) {
    if (n == 0)
        return;
    appendPoints(xy, 3 * n);
    m_ops.resize(m_ops.size() + n, CURVE);
}

bool GPath::addMappedContour(const GPoint* points, size_t n, const Mapping& m, bool closed) {
    if (n > 0) {
        const size_t pts = m_pts.size();
        m_pts.resize(pts + 2 * n);
        double* out = m_pts.data() + pts;
#ifdef __SSE2__
        // Both coordinates of a point at once: (p - a) * s + c, with
        // s = (sx, -sy) and c = (-0, h), is (x - e1) * sx and
        // h - (y - e2) * sy to the bit (a product's sign is its factors',
        // h + -v is h - v, and -0 added leaves every x as it is); unscaled
        // a = 0 and s = (1, -1) give x and h - y. When every mapped point
        // is a number held as it is, that is all; otherwise the contour is
        // mapped again point by point below.
        {
            const __m128d a = m.scaled ? _mm_set_pd(m.e2, m.e1) : _mm_setzero_pd();
            const __m128d s = m.scaled ? _mm_set_pd(-m.sy, m.sx) : _mm_set_pd(-1.0, 1.0);
            const __m128d c = _mm_set_pd(m.h, -0.0);
            auto map = [&](size_t i) {
                const GPoint& p = points[i];
                return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set_pd(p.y, p.x), a), s), c);
            };
            GPathPairBounds b;
            b.lo = b.hi = pts == 0 ? map(0) : _mm_set_pd(m_y0, m_x0);
            if (pts != 0)
                b.hi = _mm_set_pd(m_y1, m_x1);
            b.sum = _mm_setzero_pd();
            b.storeAll(out, n, map);
            if (b.plain()) {
                const size_t ops = m_ops.size();
                m_ops.resize(ops + n, LINE);
                m_ops[ops] = MOVE;
                b.into(m_x0, m_y0, m_x1, m_y1);
                if (closed)
                    m_ops.push_back(CLOSE);
                return true;
            }
        }
#endif
        bool finite = true;
        GPathSelBounds b{m_x0, m_y0, m_x1, m_y1};
        if (pts == 0) {
            // The bounds start from the first point (as it will be held).
            const GPoint& p = points[0];
            b.x0 = b.x1 = safe(m.scaled ? (p.x - m.e1) * m.sx : p.x);
            b.y0 = b.y1 = safe(m.scaled ? m.h - (p.y - m.e2) * m.sy : m.h - p.y);
        }
        // The arithmetic of mapping point by point, then that of
        // addContour, in one pass.
        auto put = [&](size_t i, double dx, double dy) {
            finite = finite && std::isfinite(dx) && std::isfinite(dy);
            b.store(out, i, safe(dx), safe(dy));
        };
        if (m.scaled) {
            for (size_t i = 0; i < n; ++i)
                put(i, (points[i].x - m.e1) * m.sx, m.h - (points[i].y - m.e2) * m.sy);
        } else {
            for (size_t i = 0; i < n; ++i)
                put(i, points[i].x, m.h - points[i].y);
        }
        if (!finite) {
            m_pts.resize(pts);
            return false;
        }
        const size_t ops = m_ops.size();
        m_ops.resize(ops + n, LINE);
        m_ops[ops] = MOVE;
        m_x0 = b.x0;
        m_y0 = b.y0;
        m_x1 = b.x1;
        m_y1 = b.y1;
    }
    if (closed)
        m_ops.push_back(CLOSE);
    return true;
}

void GPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    m_ops.push_back(CURVE);
    // The three points as addPoint adds them one by one, with one growth.
    const size_t at = m_pts.size();
    m_pts.resize(at + 6);
    if (at == 0) {
        m_x0 = m_x1 = safe(x1);
        m_y0 = m_y1 = safe(y1);
    }
    double* out = m_pts.data() + at;
    hold(x1, y1, out);
    hold(x2, y2, out + 2);
    hold(x3, y3, out + 4);
}

void GPath::close() {
    m_ops.push_back(CLOSE);
}

void GPath::replay(cairo_t* cr, size_t ops) const {
    const double* p = m_pts.data();
    const size_t n = std::min(ops, m_ops.size());
    for (size_t i = 0; i < n; ++i) {
        switch (m_ops[i]) {
        case MOVE:
            cairo_move_to(cr, p[0], p[1]);
            p += 2;
            break;
        case LINE:
            cairo_line_to(cr, p[0], p[1]);
            p += 2;
            break;
        case CURVE:
            cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
            p += 6;
            break;
        default:
            cairo_close_path(cr);
            break;
        }
    }
}

bool GPath::bounds(double& x0, double& y0, double& x1, double& y1) const {
    if (m_pts.empty())
        return false;
    x0 = m_x0;
    y0 = m_y0;
    x1 = m_x1;
    y1 = m_y1;
    return true;
}

void GPath::firstContour(std::vector<double>& xy) const {
    xy.clear();
    const double* p = m_pts.data();
    for (size_t i = 0; i < m_ops.size(); ++i) {
        const uint8_t op = m_ops[i];
        if (op == MOVE && i > 0)
            break;
        if (op == MOVE || op == LINE) {
            xy.push_back(p[0]);
            xy.push_back(p[1]);
            p += 2;
        } else if (op == CURVE) {
            p += 6;
        }
    }
}
