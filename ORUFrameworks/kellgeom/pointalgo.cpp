#include "pointalgo.h"

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "COruPt.h"

void getPointBounds(const COruPt* points, long n, COruPt& lowerLeft, COruPt& upperRight) {
    if (!points || n <= 0) {
        lowerLeft = COruPt();
        upperRight = COruPt();
        return;
    }
    // Selections rather than branches (a ring's points turn every way, so
    // the branches were mispredicted); a NaN coordinate is passed over, as
    // both comparisons fail for it.
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (long i = 1; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        x1 = x > x1 ? x : x1;
        x0 = x < x0 ? x : x0;
        y1 = y > y1 ? y : y1;
        y0 = y < y0 ? y : y0;
    }
    lowerLeft.x = x0;
    lowerLeft.y = y0;
    upperRight.x = x1;
    upperRight.y = y1;
}

namespace {
// isCollinear, inlined into the weeding loop.
inline bool collinear(const COruPt& a, const COruPt& b, const COruPt& c) {
    if (a.x == b.x && b.x == c.x)
        return true;
    if (a.y == b.y && b.y == c.y)
        return true;
    return (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x) == 0.0;
}
} // namespace

bool isCollinear(const COruPt& a, const COruPt& b, const COruPt& c) {
    return collinear(a, b, c);
}

namespace {
// std::round (halves away from zero) without the library call, which cost
// as much as the rest of snapping: below 2^52 truncation and the fraction
// it leaves are exact; larger values, infinities and NaN are returned as
// they are, as std::round returns them. The step away from the truncation
// is the truncation of twice the fraction (exact; -1, 0 or 1) rather than a
// branch: which way a coordinate's fraction falls is a coin toss the
// processor cannot predict.
inline double roundHalfAway(double v) {
    if (!(std::fabs(v) < 4503599627370496.0))
        return v;
    const double t = static_cast<double>(static_cast<int64_t>(v));
    const double f = v - t;
    const double r = t + static_cast<double>(static_cast<int>(f + f));
    return std::copysign(r, v); // -0.4 rounds to -0, as std::round has it
}

// The quotient's rounding, two coordinates at a time: for |q| below 2^51,
// adding and taking away 1.5 * 2^52 rounds |q| to the nearest whole number,
// halves to even, exactly; a half rounded down to even is then stepped up
// (|q| less its rounding is then exactly one half), which is rounding halves
// away from zero, and the quotient's sign is put back (-0.4 gives -0).
// Whether a point has a coordinate past 2^51 (or not a number) is asked
// once for both; such points go by roundHalfAway.
inline void snapPoint(COruPt& p, double tolerance) {
#if defined(__SSE2__)
    static_assert(sizeof(COruPt) == 2 * sizeof(double), "a point is its x and y");
    const __m128d tol = _mm_set1_pd(tolerance);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d q = _mm_div_pd(_mm_loadu_pd(&p.x), tol);
    const __m128d a = _mm_andnot_pd(sign, q);
    if (_mm_movemask_pd(_mm_cmplt_pd(a, _mm_set1_pd(2251799813685248.0))) == 3) {
        const __m128d magic = _mm_set1_pd(6755399441055744.0);
        __m128d r = _mm_sub_pd(_mm_add_pd(a, magic), magic);
        r = _mm_add_pd(
            r, _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(a, r), _mm_set1_pd(0.5)), _mm_set1_pd(1.0)));
        r = _mm_or_pd(r, _mm_and_pd(q, sign));
        _mm_storeu_pd(&p.x, _mm_mul_pd(tol, r));
        return;
    }
#endif
    p.x = tolerance * roundHalfAway(p.x / tolerance);
    p.y = tolerance * roundHalfAway(p.y / tolerance);
}
} // namespace

long snapAndWeed(COruPt* points, long n, double tolerance) {
    if (!(tolerance >= 1e-20) || !points || n <= 0)
        return n < 0 ? 0 : n;
    // While snapping, the first of the snapped points lowest and highest in x
    // and in y are noted (their coordinates kept beside their places, so
    // that the comparisons need no loads).
    long xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    snapPoint(points[0], tolerance);
    double xLowV = points[0].x, xHighV = xLowV, yLowV = points[0].y, yHighV = yLowV;
    for (long i = 1; i < n; ++i) {
        COruPt& p = points[i];
        snapPoint(p, tolerance);
        const double x = p.x, y = p.y;
        if (x < xLowV) {
            xLowV = x;
            xLow = i;
        }
        if (x > xHighV) {
            xHighV = x;
            xHigh = i;
        }
        if (y < yLowV) {
            yLowV = y;
            yLow = i;
        }
        if (y > yHighV) {
            yHighV = y;
            yHigh = i;
        }
    }
    if (n <= 2)
        return n;
    // The two snapped points furthest apart along the longer side of their
    // bounds, kept for a sequence that weeding folds onto one point.
    const bool alongX = points[xHigh].x - points[xLow].x >= points[yHigh].y - points[yLow].y;
    const COruPt low = points[alongX ? xLow : yLow];
    const COruPt high = points[alongX ? xHigh : yHigh];
    const bool closed = points[0] == points[n - 1];
    // points[out - 2] is a, points[out - 1] is b, both also held in a and b
    // (the points ahead, i + 1 and on, are never written before they are
    // read).
    long out = 2;
    COruPt a = points[0], b = points[1];
    for (long i = 2; i < n; ++i) {
        const COruPt r = points[i];
        bool keep = false; // r follows b, else r takes b's place
        if (!(r == a) && collinear(a, b, r)) {
            keep = i != n - 1;
            if (keep) {
                const COruPt& next = points[i + 1];
                keep = collinear(a, r, next) && !collinear(a, b, next);
            }
        } else if (!(r == a)) {
            keep = true;
        }
        if (keep) {
            points[out++] = r;
            a = b;
        } else {
            points[out - 1] = r;
        }
        b = r;
    }
    // A sequence longer than the tolerance that weeding folded back onto one
    // point (a sliver, a path out and back) keeps its length as a flat line
    // between its two ends, closed again when it was closed.
    bool folded = true;
    for (long i = 1; i < out && folded; ++i)
        folded = points[i] == points[0];
    if (folded && !(low == high)) {
        points[0] = low;
        points[1] = high;
        out = 2;
        if (closed)
            points[out++] = low;
    }
    return out;
}

namespace {
// A squared length below which a segment is surely shorter than step (its
// length, however rounded, stays below step): a margin of a few units in
// the last place of the square.
double shorterThan(double step) {
    return step * step * (1 - 1e-12);
}
} // namespace

long densifyCount(const COruPt* points, long n, double step) {
    if (!points || n <= 0)
        return n < 0 ? -1 : n;
    double total = 1.0;
    const double below = shorterThan(step);
    for (long i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x - points[i].x, dy = points[i + 1].y - points[i].y;
        // Most segments are far shorter than the step: no length needed.
        const double q = dx * dx + dy * dy < below ? 0.0 : std::floor(std::hypot(dx, dy) / step);
        // Also refuses NaN and infinite lengths.
        if (!(q <= static_cast<double>(ORU_DENSIFY_MAX_SEGMENT_POINTS)))
            return -1;
        total += q + 1.0;
        if (total > static_cast<double>(ORU_DENSIFY_MAX_POINTS))
            return -1;
    }
    return static_cast<long>(total);
}

int densifyPoints(const COruPt* points, long& n, double step, COruPt*& out) {
    out = nullptr;
    if (!(step >= 1e-20))
        return ORU_DENSIFY_UNCHANGED;
    if (!points || n <= 1)
        return ORU_DENSIFY_UNCHANGED;
    const long m = densifyCount(points, n, step);
    if (m < 0)
        return ORU_DENSIFY_REFUSED;
    if (m == n)
        return ORU_DENSIFY_UNCHANGED;
    // m counts the points of every segment (its start and its inserted
    // points) plus the last point; the repeated addition of g may add one
    // point per segment more, hence the margin of n.
    const long capacity = m + n;
    COruPt* result = new COruPt[capacity];
    if (!result)
        return ORU_DENSIFY_REFUSED;
    long w = 0;
    const double below = shorterThan(step);
    for (long i = 0; i + 1 < n; ++i) {
        const COruPt& p = points[i];
        const COruPt& q = points[i + 1];
        const double dx = q.x - p.x, dy = q.y - p.y;
        result[w++] = p;
        if (dx * dx + dy * dy < below)
            continue;
        const double d = std::hypot(dx, dy);
        if (d > step) {
            const double f = step / d;
            for (double g = f; g < 1.0 && w < capacity - 1; g += f)
                result[w++] = COruPt(p.x + g * dx, p.y + g * dy);
        }
    }
    result[w++] = points[n - 1];
    out = result;
    n = w;
    return ORU_DENSIFY_DONE;
}
