/*
 * Geometry helpers for placing geocoding results. _Candidate_calc_point turns a percentage along a
 * street line and a side into a fraction and a signed offset, and arc_calc_along walks the line to
 * that place, measuring with arc_get_length. gcCentroid finds a label point for a polygon by
 * cutting it with a horizontal line, using SegXSeg for the crossings and compare_double to sort
 * them. Results come back through reference parameters, which on some failures keep the caller's
 * values.
 */
#include "GCGeometry.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "COruEnvelopeImpl.h"
#include "COruPt.h"
#include "IOruEnvelope.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "OruObjectImpl.h"
#include "Vector2D.h"

namespace {

// Degrees in a radian as the rule has always used it.
const double kGcDegreesPerRadian = 57.295779513082;

// False for a null collection as well as for a failed read, so callers can pass parts that are
// missing.
bool gcPointAt(IOruPointCollection* points, long i, double& x, double& y) {
    return points && points->getXY(i, &x, &y) != 0;
}

} // namespace

// Only the x differences are scaled, so that degrees of longitude can be compared with degrees of
// latitude: from (0,0) to (6,4) with scale 0.5 gives sqrt(3*3 + 4*4) = 5. The result is in units
// of y.
double arc_get_length(IOruPointCollection* points, double xScale) {
    if (!points)
        return 0.0;
    long n = points->getCount();
    double length = 0.0, px = 0.0, py = 0.0;
    for (long i = 0; i < n; ++i) {
        double x, y;
        if (!gcPointAt(points, i, x, y))
            continue;
        if (i > 0)
            length += std::sqrt(((x - px) * xScale) * ((x - px) * xScale) + (y - py) * (y - py));
        px = x;
        py = y;
    }
    return length;
}

// The return value is 0 on every path; the result is only in x and y. They stay as they were when
// the line is null or has no parts, or when the chosen part has no readable first point.
int arc_calc_along(IOruPolyline* line, double fraction, double offset, bool geographic, double& x,
                   double& y) {
    if (!line)
        return 0;
    long n = line->getCount();
    std::vector<TOruRef<IOruPointCollection>> parts;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruPath> path(line->getPath(i));
        // A missing path keeps its place as a null entry of length 0, so `parts` and `lengths`
        // share their indexes.
        parts.emplace_back(path ? path->getPoints() : nullptr);
    }
    if (parts.empty())
        return 0;
    double k = 1.0;
    if (geographic) {
        double x0, yFirst = 0.0, x1, yLast = 0.0;
        gcPointAt(parts.front().get(), 0, x0, yFirst);
        IOruPointCollection* last = parts.back().get();
        if (last)
            gcPointAt(last, last->getCount() - 1, x1, yLast);
        // A degree of longitude shrinks with the cosine of the latitude. The mean of the line's
        // first and last y serves for the whole line: at 60 degrees k is 0.5.
        k = std::cos(((yFirst + yLast) / 2.0) / kGcDegreesPerRadian);
    }
    std::vector<double> lengths(parts.size());
    double total = 0.0;
    for (size_t i = 0; i < parts.size(); ++i) {
        lengths[i] = arc_get_length(parts[i].get(), k);
        total += lengths[i];
    }
    double target = total * fraction;
    if (target > total)
        target = total;
    // A line without length has no direction to walk or offset from, so its first point is the
    // answer.
    if (total == 0.0) {
        gcPointAt(parts.front().get(), 0, x, y);
        return 0;
    }
    // The part that holds the target, and the length before it.
    size_t part = 0;
    // With parts of length 10 and 30 and fraction 0.5 the target is 20. The first part brings the
    // sum to 10, the second to 40, so the second is chosen and its 30 is taken off again; the walk
    // below then starts at 10.
    double sum = 0.0;
    for (; part < parts.size(); ++part) {
        sum += lengths[part];
        if (sum >= target)
            break;
    }
    if (part == parts.size())
        part = parts.size() - 1; // rounding: the end of the last part
    else
        sum -= lengths[part];
    IOruPointCollection* points = parts[part].get();
    long count = points ? points->getCount() : 0;
    double px, py;
    if (count < 1 || !gcPointAt(points, 0, px, py))
        return 0;
    // A part of one point, or a target on no segment: the vertex itself.
    x = px;
    y = py;
    for (long i = 1; i < count; ++i) {
        double qx, qy;
        if (!gcPointAt(points, i, qx, qy))
            continue;
        double dx = qx - px, dy = qy - py;
        double s = std::sqrt(dy * dy + (dx * k) * (dx * k));
        sum += s;
        // Set at every vertex, so if rounding leaves the sum just below the target, the point ends
        // at the last vertex.
        x = qx;
        y = qy;
        if (sum >= target) {
            if (s > 0.0) {
                // t is the share of the segment to go back from its end. In the example above, a
                // single segment of 30 brings the sum to 40, t = 20/30, and the point lies one
                // third along.
                double t = (sum - target) / s;
                x = qx - t * dx;
                y = qy - t * dy;
                if (offset != 0.0 && k != 0.0) {
                    // Moves at a right angle to the segment, to the left of its direction for a
                    // positive offset: on a line running east with k = 1, an offset of 2 adds 2 to
                    // y. The normal is formed in scaled units, so x is divided by k and y
                    // multiplied by it.
                    x = x - offset * dy / s / k;
                    y = y + offset * dx / s * k;
                }
            }
            return 0;
        }
        px = qx;
        py = qy;
    }
    return 0;
}

int _Candidate_calc_point(IOruPolyline* line, double position, double sideOffset, char side,
                          double squeeze, bool geographic, double& x, double& y) {
    // A blank side stays on the line and 'R' goes right; any other letter goes left.
    double offset = side == ' ' ? 0.0 : (side == 'R' ? -sideOffset : sideOffset);
    double f = position * 0.01;
    if (f < 0.0)
        f = 0.0;
    if (f > 1.0)
        f = 1.0;
    double s = squeeze * 0.01;
    if (s > 0.5)
        s = 0.5;
    // Keeps the point away from both ends. Position 25 with squeeze 10 gives 0.1 + 0.8 * 0.25 =
    // 0.3, and positions 0 and 100 give 0.1 and 0.9. From squeeze 50 upwards it is always the
    // middle.
    double fraction = s + (1.0 - 2.0 * s) * f;
    return arc_calc_along(line, fraction, offset, geographic, x, y);
}

// The middle of the bounding box, not the mean of the points: x values 0, 0 and 10 give 5. Null or
// empty input gives (0,0).
void gcCenterPoint(IOruMultiPoint* points, double& x, double& y) {
    double minX = 1e40, minY = 1e40, maxX = -1e40, maxY = -1e40;
    TOruRef<IOruPointCollection> pc(points ? points->getPoints() : nullptr);
    long n = pc ? pc->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        double px, py;
        if (!gcPointAt(pc.get(), i, px, py))
            continue;
        if (px < minX)
            minX = px;
        if (px > maxX)
            maxX = px;
        if (py < minY)
            minY = py;
        if (py > maxY)
            maxY = py;
    }
    if (n <= 0) {
        x = y = 0.0;
        return;
    }
    x = minX + (maxX - minX) / 2.0;
    y = minY + (maxY - minY) / 2.0;
}

int SegXSeg(const COruPt& a, const Vector2D& u, const COruPt& b, const Vector2D& v, COruPt& out) {
    Vector2D w(a, b);
    // Solves a + t*u = b + r*v. For a = (0,0), u = (10,0), b = (4,-1), v = (0,2), den is -20, t =
    // 0.4 and r = 0.5, so they meet at (4,0). Parallel segments, overlapping ones included, count
    // as not meeting.
    double den = u.y * v.x - u.x * v.y;
    if (std::fabs(den) < 1e-10)
        return 0;
    double t = (v.x * w.y - w.x * v.y) / den;
    double r = (u.x * w.y - w.x * u.y) / den;
    if (t < 0.0 || t > 1.0 || r < 0.0 || r > 1.0)
        return 0;
    out = COruPt(a.x + t * u.x, a.y + t * u.y);
    return 1;
}

int compare_double(const void* a, const void* b) {
    double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    // Compares instead of returning the difference, which as an int would make 0.2 and 0.7 equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

void gcCentroid(IOruPolygon* polygon, double& x, double& y) {
    if (!polygon)
        return;
    long rings = polygon->getCount();
    // Starts below zero so that even a ring whose envelope has no area can be chosen.
    double best = -1.0;
    bool found = false;
    for (long i = 0; i < rings; ++i) {
        TOruRef<IOruRing> ring(polygon->getRing(i));
        TOruRef<IOruEnvelope> env(ring ? ring->getEnvelope() : nullptr);
        if (!env)
            continue;
        double area = env->getHeight() * env->getWidth();
        if (area > best) {
            best = area;
            // The centre of the largest envelope fixes y for good; x is only a fallback, used when
            // the scan below finds no span.
            x = env->getMinX() + env->getWidth() / 2.0;
            y = env->getMinY() + env->getHeight() / 2.0;
            found = true;
        }
    }
    if (!found)
        return;
    TOruRef<IOruEnvelope> whole(polygon->getEnvelope());
    if (!whole)
        return;
    // The scan line reaches one unit past the polygon on both sides, so it starts and ends
    // outside.
    COruPt a(whole->getMinX() - 1.0, y);
    COruPt b(whole->getMinX() + whole->getWidth() + 1.0, y);
    TOruRef<COruEnvelopeImpl> scan(new COruEnvelopeImpl());
    scan->set(a.x, y, b.x, y);
    std::vector<double> xs;
    xs.reserve(10);
    for (long i = 0; i < rings; ++i) {
        TOruRef<IOruRing> ring(polygon->getRing(i));
        TOruRef<IOruEnvelope> env(ring ? ring->getEnvelope() : nullptr);
        // Skips rings that the scan line cannot touch. Holes and the other rings are all scanned,
        // so the widest span need not belong to the ring that gave y.
        if (!env || !env->intersects(*scan.get()))
            continue;
        TOruRef<IOruPointCollection> pc(ring->getPoints());
        long n = pc ? pc->getCount() : 0;
        double px = 0.0, py = 0.0;
        for (long k = 0; k < n; ++k) {
            double qx, qy;
            if (!gcPointAt(pc.get(), k, qx, qy))
                continue;
            COruPt hit;
            // Edges join consecutive points only; none is added from the last point back to the
            // first, so a ring has to repeat its first point to be closed.
            if (k > 0 &&
                SegXSeg(a, Vector2D(a, b), COruPt(px, py), Vector2D(qx - px, qy - py), hit))
                xs.push_back(hit.x);
            px = qx;
            py = qy;
        }
    }
    if (xs.size() >= 2) {
        std::qsort(xs.data(), xs.size(), sizeof(double), compare_double);
        double widest = 0.0;
        // Sorted crossings alternate between entering and leaving the area. For 0, 3, 5, 10 the
        // spans are 0 to 3 and 5 to 10, the gap between them is passed over as a hole, and x
        // becomes 7.5. Among equal widths the rightmost wins.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            double w = xs[k + 1] - xs[k];
            if (w >= widest) {
                widest = w;
                x = (xs[k] + xs[k + 1]) / 2.0;
            }
        }
    }
}
