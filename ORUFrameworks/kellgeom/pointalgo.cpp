#include "pointalgo.h"

#include <cmath>
#include <cstdint>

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
} // namespace

long snapAndWeed(COruPt* points, long n, double tolerance) {
    if (!(tolerance >= 1e-20) || !points || n <= 0)
        return n < 0 ? 0 : n;
    // While snapping, the first of the snapped points lowest and highest in x
    // and in y are noted.
    long xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    for (long i = 0; i < n; ++i) {
        COruPt& p = points[i];
        p.x = tolerance * roundHalfAway(p.x / tolerance);
        p.y = tolerance * roundHalfAway(p.y / tolerance);
        if (p.x < points[xLow].x)
            xLow = i;
        if (p.x > points[xHigh].x)
            xHigh = i;
        if (p.y < points[yLow].y)
            yLow = i;
        if (p.y > points[yHigh].y)
            yHigh = i;
    }
    if (n <= 2)
        return n;
    // The two snapped points furthest apart along the longer side of their
    // bounds, kept for a sequence that weeding folds onto one point.
    const bool alongX = points[xHigh].x - points[xLow].x >= points[yHigh].y - points[yLow].y;
    const COruPt low = points[alongX ? xLow : yLow];
    const COruPt high = points[alongX ? xHigh : yHigh];
    const bool closed = points[0] == points[n - 1];
    long out = 2; // points[out - 2] is a, points[out - 1] is b
    for (long i = 2; i < n; ++i) {
        const COruPt r = points[i];
        const COruPt& a = points[out - 2];
        const COruPt& b = points[out - 1];
        if (r == a) {
            points[out - 1] = r;
        } else if (collinear(a, b, r)) {
            bool drop = (i == n - 1);
            if (!drop) {
                const COruPt& next = points[i + 1];
                drop = !collinear(a, r, next) || collinear(a, b, next);
            }
            if (drop)
                points[out - 1] = r;
            else
                points[out++] = r;
        } else {
            points[out++] = r;
        }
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
