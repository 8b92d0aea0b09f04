/*
 * Computes plane geometry on double coordinates: sides and distances, crossings, areas and
 * centroids, and the thinning, smoothing and offsetting of polylines. The small functions carry
 * the larger ones: maxLineDist and the circle test rest on PointLineFun, OffsetLines on
 * Intersection, and the rolling circle on CircleCenter. Areas and centroids are gathered in a
 * handle that must go through ini, then add for each vertex in ring order, then final. Where a
 * point cannot be built, several functions return NaN coordinates instead of an error, and their
 * callers rely on comparisons with NaN being false.
 */
#include "Between.h"

#include <cmath>
#include <cstring>

// Bound of the parallel test in Intersection. It is multiplied by the size of the products being
// compared, so the test does not depend on the scale of the coordinates.
const double Between::c_Fudge = 1e-7;

namespace {

// NaN is the one value that differs from itself, so this needs the compiler to keep strict
// floating-point rules.
inline bool isNaN(double v) {
    return v != v;
}

inline double maxNorm(double dx, double dy) {
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return dx > dy ? dx : dy;
}

// An exact comparison without tolerance. A point with a NaN coordinate equals nothing, not even
// itself.
inline bool samePoint(const LE_Point& a, const LE_Point& b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

double Between::pointDist(const LE_Point& a, const LE_Point& b) {
    return std::sqrt(pointDist2(a, b));
}

// Gives the side of the endless line a to b on which p lies: 1 right, 0 left, -1 exactly on it, -2
// when a and b coincide. For a (0,0), b (1,0) and p (0,1) the offset from the line is (0,1), the
// last product is -1 and the result is 0, left.
int lineSide(double px, double py, double ax, double ay, double bx, double by) {
    double ux = bx - ax, uy = by - ay;
    double uu = ux * ux + uy * uy;
    if (uu == 0)
        return -2;
    double vx = px - ax, vy = py - ay;
    double s = (vx * ux + vy * uy) / uu;
    double dx = vx - ux * s, dy = vy - uy * s;
    if (dx * dx + dy * dy == 0)
        return -1;
    return (uy * dx - dy * ux > 0) ? 1 : 0;
}

int lineSideP(const LE_Point* p, const LE_Point* a, const LE_Point* b) {
    return lineSide(p->x, p->y, a->x, a->y, b->x, b->y);
}

// Projects p on the endless line a to b. t is the place of the foot as a fraction of a to b and is
// not limited to 0..1; dist2 is the squared distance, negative on the left. For a (0,0), b (4,0),
// p (1,2): t = 0.25, foot (1,0), dist2 = -4. Returns 1 when a equals b; the distance is then
// measured to that point.
int Between::PointLineFun(const LE_Point& p, const LE_Point& a, const LE_Point& b, PointLine* out) {
    double ux = b.x - a.x, uy = b.y - a.y;
    double dx = p.x - a.x, dy = p.y - a.y;
    double len2 = ux * ux + uy * uy;
    out->len2 = len2;
    if (len2 == 0) {
        out->t = 0;
        out->dist2 = dx * dx + dy * dy;
        out->foot = a;
        return 1;
    }
    // The two ends are answered directly so that t is exactly 0 or 1 there and the distance
    // exactly 0, free of rounding.
    if (samePoint(p, a)) {
        out->t = 0;
        out->dist2 = 0;
        out->foot = a;
        return 0;
    }
    if (samePoint(p, b)) {
        out->t = 1;
        out->dist2 = 0;
        out->foot = b;
        return 0;
    }
    double s = dx * ux + dy * uy;
    double ex = (dx * len2 - ux * s) / len2;
    double ey = (dy * len2 - uy * s) / len2;
    double d2 = ex * ex + ey * ey;
    if (ex * uy - ey * ux < 0)
        d2 = -d2;
    out->dist2 = d2;
    out->t = s / len2;
    out->foot.x = a.x + ux * s / len2;
    out->foot.y = a.y + uy * s / len2;
    return 0;
}

// Crosses two endless lines, each given by a point and a direction. c1 and c2 are the same for any
// point of their line, which lets the crossing be solved directly: (0,0) along (1,1) and (0,2)
// along (1,-1) give det -2, c1 0, c2 -2 and the point (1,1).
int Between::rayCross(double x1, double y1, double dx1, double dy1, double x2, double y2,
                      double dx2, double dy2, double* outX, double* outY) {
    double det = dx1 * dy2 - dx2 * dy1;
    // With a zero direction the line is a single point, and that point is stored although the
    // result is 1. For two real parallel lines the outputs stay untouched.
    if (det == 0) {
        if (dx1 == 0 && dy1 == 0) {
            *outX = x1;
            *outY = y1;
        } else if (dx2 == 0 && dy2 == 0) {
            *outX = x2;
            *outY = y2;
        }
        return 1;
    }
    double c1 = x1 * dy1 - y1 * dx1;
    double c2 = x2 * dy2 - y2 * dx2;
    *outX = (c2 * dx1 - c1 * dx2) / det;
    *outY = (c2 * dy1 - c1 * dy2) / det;
    return 0;
}

int Between::lineCross(const LE_Point& a1, const LE_Point& a2, const LE_Point& b1,
                       const LE_Point& b2, LE_Point* out) {
    // A common end is returned exactly as given, without the rounding of a division. It also
    // counts as a crossing when the two lines are parallel.
    if (samePoint(a1, b1) || samePoint(a1, b2)) {
        *out = a1;
        return 0;
    }
    if (samePoint(a2, b1) || samePoint(a2, b2)) {
        *out = a2;
        return 0;
    }
    return rayCross(a1.x, a1.y, a2.x - a1.x, a2.y - a1.y, b1.x, b1.y, b2.x - b1.x, b2.y - b1.y,
                    &out->x, &out->y);
}

// Counts the edges crossed by a ray going right from p; an odd count means inside. The ring must
// repeat its first point at the end, because no closing edge is added. In the square from (0,0) to
// (4,4) the left and bottom borders count as inside, the right and top ones as outside.
int Between::PointInPolygon(const LE_Point& p, long n, const LE_Point* ring) {
    int inside = 0;
    for (long i = 1; i < n; ++i) {
        const LE_Point& a = ring[i - 1];
        const LE_Point& b = ring[i];
        // One end is tested with < and the other with <=, so a vertex at the height of p is not
        // counted twice where the ring passes through it. Horizontal edges fail the test, which
        // keeps the division below away from zero.
        if ((p.y < a.y && b.y <= p.y) || (p.y < b.y && a.y <= p.y)) {
            double x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
            if (x > p.x)
                inside ^= 1;
        }
    }
    return inside;
}

// Puts first at t along a to b, and second a further length in the same direction. t is a distance
// unless tIsFraction is set; length is a distance in both cases. With a (0,0), b (10,0), t 4 and
// length 3 the points are (4,0) and (7,0).
void Between::QueryTangent(const LE_Point& a, const LE_Point& b, unsigned long flags, double t,
                           bool tIsFraction, double length, LE_Point* first, LE_Point* second) {
    double ux = b.x - a.x, uy = b.y - a.y;
    double L = std::sqrt(ux * ux + uy * uy);
    if (L == 0) {
        // Only x is set to NaN, so callers have to test x; y keeps its former value.
        if (first)
            first->x = TheNaN;
        if (second)
            second->x = TheNaN;
        return;
    }
    if (!tIsFraction)
        t /= L;
    length /= L;
    // The flags limit the first point alone. With t 12 on a segment of 10 and no EXTEND_END, first
    // stops at 10, but second still lies length beyond it.
    if (t < 0 && !(flags & EXTEND_START))
        t = 0;
    if (t > 1 && !(flags & EXTEND_END))
        t = 1;
    if (first) {
        first->x = a.x + t * ux;
        first->y = a.y + t * uy;
    }
    if (second) {
        second->x = a.x + (t + length) * ux;
        second->y = a.y + (t + length) * uy;
    }
}

void Between::QueryNormal(const LE_Point& a, const LE_Point& b, unsigned long flags, double t,
                          bool tIsFraction, double length, LE_Point* first, LE_Point* second) {
    LE_Point local;
    // The turn below needs the foot point even when the caller does not want it.
    if (!first)
        first = &local;
    QueryTangent(a, b, flags, t, tIsFraction, length, first, second);
    if (second && !isNaN(second->x)) {
        double dx = second->x - first->x, dy = second->y - first->y;
        // Turns the tangent step (dx, dy) a quarter clockwise to (dy, -dx), so a positive length
        // points right of a to b and a negative one left.
        second->x = first->x + dy;
        second->y = first->y - dx;
    }
}

// Gives the point at distance from a, in the direction of b turned by the angle with the given
// sine. The sign of sine is ignored; left decides the side. The cosine is taken as positive, so
// the turn is at most a quarter. For a (0,0), b (10,0), distance 5, sine 0.6, left: 4 along and 3
// to the left, (4,3).
LE_Point Between::ConstructDeflection(const LE_Point& a, const LE_Point& b, double distance,
                                      double sine, bool left) {
    double s = std::fabs(sine);
    if (!left)
        s = -s;
    double c = std::sqrt(1 - s * s);
    // Both coordinates start as NaN because QueryTangent sets only x when a equals b.
    LE_Point result{TheNaN, TheNaN};
    QueryNormal(a, b, EXTEND_BOTH, distance * c, false, -distance * s, nullptr, &result);
    return result;
}

double Between::Distance(const LE_Point& a, const LE_Point& b, const LE_Point& p, bool segment) {
    if (samePoint(a, b))
        return std::hypot(p.x - a.x, p.y - a.y);
    if (segment) {
        // A product of zero or less means that p lies before a, or below, beyond b, so that end is
        // the nearest point. For a (0,0), b (4,0), p (7,4) the segment distance is 5, while the
        // endless line gives 4.
        if ((b.x - a.x) * (p.x - a.x) + (b.y - a.y) * (p.y - a.y) <= 0)
            return std::hypot(p.x - a.x, p.y - a.y);
        if ((a.x - b.x) * (p.x - b.x) + (a.y - b.y) * (p.y - b.y) <= 0)
            return std::hypot(p.x - b.x, p.y - b.y);
    }
    double nx = a.y - b.y, ny = b.x - a.x;
    return std::fabs(nx * p.x + ny * p.y - (nx * a.x + ny * a.y)) / std::hypot(nx, ny);
}

// Finds the crossing of P and Q, whose ends may be extended through the flags. Shared ends are
// settled first, then collinear and parallel pairs, and only then is a crossing computed, snapped
// to near ends and checked against the flags. tP and tQ are fractions along P and Q. When points
// is 0 the outputs have not been written.
IntersectionInfo Between::Intersection(const LE_Point& p1, const LE_Point& p2, unsigned long flagsP,
                                       const LE_Point& q1, const LE_Point& q2, unsigned long flagsQ,
                                       LE_Point* out, double* tP, double* tQ) {
    IntersectionInfo info;
    info.points = 0;
    info.collinearPoints = 0;
    info.touching = 0;

    const double dPx = p2.x - p1.x, dPy = p2.y - p1.y;
    const double dQx = q2.x - q1.x, dQy = q2.y - q1.y;
    const double LP2 = dPx * dPx + dPy * dPy;
    const double LQ2 = dQx * dQx + dQy * dQy;
    // The tolerance is the mean length of the two segments times 1e-10: lengths 100 and 300 give
    // 2e-8.
    const double eps = (std::sqrt(LP2) + std::sqrt(LQ2)) * 0.5 * 1e-10;
    const double eps2 = eps * eps;

    // Ends of Q on the line of P.
    const double c1 = dPy * (q1.x - p1.x) - dPx * (q1.y - p1.y);
    // Formed with the opposite sign to c1, so c1 and c2 have the same sign when the ends of Q lie
    // on different sides of P, and c1 / (c1 + c2) is the fraction along Q.
    const double c2 = (q2.y - p1.y) * dPx - (q2.x - p1.x) * dPy;
    const bool on1 = std::fabs(c1) <= eps2;
    const bool on2 = std::fabs(c2) <= eps2;

    // Shared end points.
    const LE_Point* shared = nullptr;
    double sp = 0, sq = 0;
    // Shared ends get exact parameters of 0 and 1. A Q that starts where P ends gives tP = 1 and
    // tQ = 0.
    if (maxNorm(p1.x - q1.x, p1.y - q1.y) <= eps) {
        shared = &p1, sp = 0, sq = 0;
    } else if (maxNorm(p2.x - q2.x, p2.y - q2.y) <= eps) {
        shared = &p2, sp = 1, sq = 1;
    } else if (maxNorm(p1.x - q2.x, p1.y - q2.y) <= eps) {
        shared = &p1, sp = 0, sq = 1;
    } else if (maxNorm(p2.x - q1.x, p2.y - q1.y) <= eps) {
        shared = &p2, sp = 1, sq = 0;
    }
    if (shared) {
        if (out)
            *out = *shared;
        if (tP)
            *tP = sp;
        if (tQ)
            *tQ = sq;
    }
    // Collinear segments report a point only for a shared end. An overlap without one returns 0
    // points.
    if (on1 && on2) {
        if (shared) {
            info.points = 1;
            info.touching = 1;
        }
        info.collinearPoints = info.points;
        return info;
    }
    if (shared) {
        info.points = 1;
        return info;
    }
    const double cross = dPx * dQy - dPy * dQx;
    if (std::fabs(cross) <= (std::fabs(dPy * dQx) + std::fabs(dPx * dQy)) * c_Fudge)
        return info;

    // P from (0,0) to (4,0) and Q from (1,-1) to (1,3) give c1 = 4, c2 = 12 and denom = 16, so sP
    // and sQ are both 0.25 and both points are (1,0).
    const double denom = c2 + c1;
    double sP = ((p1.y - q1.y) * dQx - (p1.x - q1.x) * dQy) / denom;
    double sQ = c1 / denom;
    LE_Point XP{p1.x + sP * dPx, p1.y + sP * dPy};
    LE_Point XQ{q1.x + sQ * dQx, q1.y + sQ * dQy};

    // Snap the parameters to the ends within the tolerance.
    if (0 < sP && sP < 1) {
        if (maxNorm(XP.x - p1.x, XP.y - p1.y) <= eps || (sP < 0.5 && sP * sP <= eps2 / LP2)) {
            sP = 0;
            XP = p1;
        } else if (maxNorm(XP.x - p2.x, XP.y - p2.y) <= eps ||
                   (sP > 0.5 && (sP - 1) * (sP - 1) <= eps2 / LP2)) {
            sP = 1;
            XP = p2;
        }
    } else if (sP > 1 && Distance(q1, q2, p2, true) <= eps) {
        sP = 1;
        XP = p2;
    } else if (sP < 0 && Distance(q1, q2, p1, true) <= eps) {
        sP = 0;
        XP = p1;
    }
    if (0 < sQ && sQ < 1) {
        if (maxNorm(XQ.x - q1.x, XQ.y - q1.y) <= eps || (sQ < 0.5 && sQ * sQ <= eps2 / LQ2)) {
            sQ = 0;
            XQ = q1;
        } else if (maxNorm(XQ.x - q2.x, XQ.y - q2.y) <= eps ||
                   (sQ > 0.5 && (sQ - 1) * (sQ - 1) <= eps2 / LQ2)) {
            sQ = 1;
            XQ = q2;
        }
    } else if (sQ > 1 && Distance(p1, p2, q2, true) <= eps) {
        sQ = 1;
        XQ = q2;
    } else if (sQ < 0 && Distance(p1, p2, q1, true) <= eps) {
        sQ = 0;
        XQ = q1;
    }

    LE_Point result;
    // An end point is taken over a computed point, and an end of P over one of Q.
    bool snapped = true;
    if (sP == 0 || sP == 1)
        result = XP;
    else if (sQ == 0 || sQ == 1)
        result = XQ;
    else
        snapped = false;

    if ((sP < 0 && !(flagsP & EXTEND_START)) || (sP > 1 && !(flagsP & EXTEND_END)))
        return info;
    if ((sQ < 0 && !(flagsQ & EXTEND_START)) || (sQ > 1 && !(flagsQ & EXTEND_END)))
        return info;
    // Comparisons with NaN are false, so such a parameter passes both range tests above and has to
    // be caught here.
    if (!(sP >= 0 || sP < 0) || !(sQ >= 0 || sQ < 0))
        return info; // NaN parameters: no crossing

    if (!snapped) {
        // The two computed points are averaged by squared length, so the longer segment counts
        // more: lengths 3 and 1 give weights 0.9 and 0.1.
        double w = LP2 + LQ2;
        double wp = LP2 / w, wq = LQ2 / w;
        result.x = wp * XP.x + wq * XQ.x;
        result.y = wp * XP.y + wq * XQ.y;
    }
    if (out)
        *out = result;
    if (tP)
        *tP = sP;
    if (tQ)
        *tQ = sQ;
    info.points = 1;
    return info;
}

// Finds the centre of the circle of the given radius through both points, on the chosen side of p1
// to p2. For (0,0), (6,0), radius 5 and right, h2 is 25 - 9 = 16 and the centre (3,-4). A chord
// longer than the diameter, or two equal points, give NaN.
LE_Point Between::CircleCenter(const LE_Point& p1, const LE_Point& p2, double radius, bool right) {
    double vx = p2.x - p1.x, vy = p2.y - p1.y;
    double D2 = vx * vx + vy * vy;
    double h2 = radius * radius - D2 * 0.25;
    if (h2 < 0)
        return LE_Point{TheNaN, TheNaN};
    double wx, wy;
    if (right) {
        wx = vy;
        wy = -vx;
    } else {
        wx = -vy;
        wy = vx;
    }
    double k = std::sqrt(h2 / D2);
    return LE_Point{0.5 * (p1.x + p2.x) + k * wx, 0.5 * (p1.y + p2.y) + k * wy};
}

// Returns how many times the endless line a to b meets the circle: 0, 1 or 2. room limits the
// points stored, not the number returned. Radius 5 round (0,0) with a line at y = 3 running right
// has its foot at (0,3) and h = 4, which gives (-4,3) and then (4,3), in the direction of the
// line.
int Between::IntersectCircleAndLine(const LE_Point& c, double radius, const LE_Point& a,
                                    const LE_Point& b, int room, LE_Point* out) {
    PointLine pl;
    if (PointLineFun(c, a, b, &pl) != 0)
        return 0;
    double r2 = radius * radius;
    double d2 = std::fabs(pl.dist2);
    if (d2 > 1.0000000001 * r2)
        return 0;
    // Within a relative 1e-10 of the squared radius the line counts as a tangent, and the foot
    // stands for both points.
    if (d2 > 0.9999999999 * r2) {
        if (room != 0 && out)
            out[0] = pl.foot;
        return 1;
    }
    if (room != 0 && out) {
        double h = std::sqrt(r2 - d2);
        double L = std::sqrt(pl.len2);
        double ux = L == 0 ? TheNaN : (b.x - a.x) * h / L;
        double uy = L == 0 ? TheNaN : (b.y - a.y) * h / L;
        out[0] = LE_Point{pl.foot.x - ux, pl.foot.y - uy};
        if (room > 1)
            out[1] = LE_Point{pl.foot.x + ux, pl.foot.y + uy};
    }
    return 2;
}

void Between::iniArea(_AreaHandle* h) {
    h->sum = 0;
    h->firstVertex = LE_Point{TheNaN, TheNaN};
    h->lastVertex = h->firstVertex;
    h->empty = true;
}

void Between::addArea(_AreaHandle* h, const LE_Point& v) {
    if (h->empty) {
        h->firstVertex = v;
        h->empty = false;
    } else {
        // Adds twice the signed area between the edge and the x axis. The total is positive for a
        // counter-clockwise ring.
        h->sum += (h->lastVertex.x - v.x) * (h->lastVertex.y + v.y);
    }
    h->lastVertex = v;
}

double Between::finalArea(_AreaHandle* h) {
    if (h->empty)
        return 0;
    // Closes the ring. If the caller has already repeated the first vertex, this edge has no
    // length and adds nothing.
    addArea(h, h->firstVertex);
    return 0.5 * h->sum;
}

void Between::iniCentroid(CentroidHandle* h, const double* window) {
    h->point = LE_Point{0, 0};
    for (int i = 0; i < 4; ++i)
        h->box[i] = 0;
    h->area = 0;
    h->previous = LE_Point{0, 0};
    h->origin = LE_Point{TheNaN, TheNaN};
    h->lastInput = h->origin;
    h->crossings[0] = h->origin;
    h->crossings[1] = h->origin;
    // A null window, or one whose bounds are reversed or NaN, means no clipping, and touched is
    // then true from the start.
    if (window && window[0] <= window[2] && window[1] <= window[3]) {
        std::memcpy(h->window, window, sizeof h->window);
        h->hasWindow = true;
        h->touched = false;
    } else {
        for (int i = 0; i < 4; ++i)
            h->window[i] = 0;
        h->hasWindow = false;
        h->touched = true;
    }
    h->empty = true;
}

void Between::addCentroidWithoutWindow(CentroidHandle* h, const LE_Point& v) {
    if (h->empty) {
        h->origin = v;
        h->box[0] = h->box[2] = v.x;
        h->box[1] = h->box[3] = v.y;
        h->empty = false;
        return;
    }
    if (v.x < h->box[0])
        h->box[0] = v.x;
    if (v.x > h->box[2])
        h->box[2] = v.x;
    if (v.y < h->box[1])
        h->box[1] = v.y;
    if (v.y > h->box[3])
        h->box[3] = v.y;
    // Coordinates are taken relative to the first vertex, so large map coordinates do not eat up
    // the digits of the products. Edges from or to that vertex add zero, so the ring needs no
    // closing vertex here. The area is positive for a clockwise ring, the reverse of finalArea.
    double dx = v.x - h->origin.x, dy = v.y - h->origin.y;
    double k = dx * h->previous.y - dy * h->previous.x;
    h->area += k;
    h->point.x += (dx + h->previous.x) * k;
    h->point.y += (dy + h->previous.y) * k;
    h->previous = LE_Point{dx, dy};
}

void Between::addCentroid(CentroidHandle* h, const LE_Point& v) {
    if (!h->hasWindow) {
        addCentroidWithoutWindow(h, v);
        return;
    }
    if (!h->empty) {
        // The crossings of the edge go in before its end, in order along the edge, and are
        // computed from the unclamped previous vertex. The closing edge is clipped only if the
        // caller passes the first vertex again at the end.
        int k = intersectWindow(h->window, h->lastInput, v, h->crossings, true, &h->touched);
        for (int i = 0; i < k; ++i)
            addCentroidWithoutWindow(h, h->crossings[i]);
    }
    h->lastInput = v;
    LE_Point c;
    projectWindow(h->window, v, &c);
    // Outside vertices often clamp to the same border point; a repeat would add zero area.
    if (!h->empty && c.x - h->origin.x == h->previous.x && c.y - h->origin.y == h->previous.y)
        return; // a repeated clamped vertex
    addCentroidWithoutWindow(h, c);
}

// Must run once per ring, since it halves the area and rewrites the point in place. The square
// (0,0), (2,0), (2,2), (0,2) sums to (-24,-24) with area -4, so dividing by -24 gives (1,1)
// whatever the orientation. A zero area leaves no finite point.
double Between::finalCentroid(CentroidHandle* h) {
    h->area *= 0.5;
    double a6 = 6 * h->area;
    h->point.x = h->point.x / a6 + h->origin.x;
    h->point.y = h->point.y / a6 + h->origin.y;
    return h->area;
}

void Between::projectWindow(const double* window, const LE_Point& p, LE_Point* out) {
    double x = p.x, y = p.y;
    if (x < window[0])
        x = window[0];
    if (x > window[2])
        x = window[2];
    if (y < window[1])
        y = window[1];
    if (y > window[3])
        y = window[3];
    out->x = x;
    out->y = y;
}

// Returns the crossings of a to b with the window border, ordered from a. If there are none and
// addCorner is set, it may return the corner that the edge passes outside. addCentroid needs that
// corner: in the window 0..10 the edge (-4,8) to (4,16) clamps to (0,8) and (4,10), and without
// (0,10) between them the corner would be cut off.
int Between::intersectWindow(const double* window, const LE_Point& a, const LE_Point& b,
                             LE_Point* out, bool addCorner, bool* touched) {
    const double xmin = window[0], ymin = window[1], xmax = window[2], ymax = window[3];
    if (a.x >= xmin && a.x <= xmax && a.y >= ymin && a.y <= ymax && b.x >= xmin && b.x <= xmax &&
        b.y >= ymin && b.y <= ymax) {
        if (touched)
            *touched = true;
        return 0;
    }
    const double loX = a.x < b.x ? a.x : b.x, hiX = a.x < b.x ? b.x : a.x;
    const double loY = a.y < b.y ? a.y : b.y, hiY = a.y < b.y ? b.y : a.y;
    if (!(xmin < hiX && loX < xmax && ymin < hiY && loY < ymax))
        return 0;

    LE_Point pts[2];
    int n = 0;
    unsigned corner = 0;
    // For a vertical edge this is infinite, which makes the later division zero and X equal to
    // a.x.
    const double slope = (b.y - a.y) / (b.x - a.x);
    if (a.x != b.x) {
        const double X[2] = {xmin, xmax};
        const unsigned below[2] = {2, 8}, above[2] = {32, 128};
        for (int k = 0; k < 2; ++k) {
            // True when the ends lie on different sides of the border line, with an end on the
            // line counted to the upper side.
            if ((a.x >= X[k]) == (b.x < X[k])) {
                double Y = a.y + (X[k] - a.x) * slope;
                if (ymin < Y && Y < ymax) {
                    if (n < 2) // rounding near a corner may report a third crossing
                        pts[n++] = LE_Point{X[k], Y};
                } else if (Y <= ymin) {
                    corner |= below[k];
                } else if (Y >= ymax) {
                    corner |= above[k];
                }
            }
        }
    }
    if (a.y != b.y) {
        const double Y[2] = {ymin, ymax};
        const unsigned left[2] = {1, 16}, right[2] = {4, 64};
        for (int k = 0; k < 2; ++k) {
            if ((a.y >= Y[k]) == (b.y < Y[k])) {
                double X = a.x + (Y[k] - a.y) / slope;
                if (xmin < X && X < xmax) {
                    if (n < 2)
                        pts[n++] = LE_Point{X, Y[k]};
                } else if (X <= xmin) {
                    corner |= left[k];
                } else if (X >= xmax) {
                    corner |= right[k];
                }
            }
        }
    }
    // The crossings were collected border by border, so they may have to be exchanged to follow
    // the edge.
    if (n == 2) {
        bool swap;
        if (a.x == b.x)
            swap = (pts[0].y < pts[1].y) != (a.y < b.y);
        else
            swap = (pts[0].x < pts[1].x) != (a.x < b.x);
        if (swap) {
            LE_Point t = pts[0];
            pts[0] = pts[1];
            pts[1] = t;
        }
    }
    if (n > 0) {
        if (out)
            for (int i = 0; i < n; ++i)
                out[i] = pts[i];
        if (touched)
            *touched = true;
        return n;
    }
    if (addCorner) {
        // Each mask joins the two bits of one corner, for example 16 (left of it at ymax) and 32
        // (above it at xmin) for the upper left. A corner does not set touched, so a ring running
        // wholly round the window leaves it false.
        static const unsigned masks[4] = {3, 12, 48, 192};
        const LE_Point corners[4] = {{xmin, ymin}, {xmax, ymin}, {xmin, ymax}, {xmax, ymax}};
        for (int i = 0; i < 4; ++i) {
            if ((corner & masks[i]) == masks[i]) {
                if (out)
                    out[0] = corners[i];
                return 1;
            }
        }
    }
    return 0;
}

// --- Polylines -------------------------------------------------------------

namespace {

// Positive where the path p, v, n turns right, negative where it turns left, zero where it is
// straight.
inline double cross3(const LE_Point& p, const LE_Point& v, const LE_Point& n) {
    // (p - v) x (n - v)
    return (p.x - v.x) * (n.y - v.y) - (p.y - v.y) * (n.x - v.x);
}

// Offset of segment a->b: the segment turned a quarter counter-clockwise
// (left) or clockwise (right), scaled to length d.
inline LE_Point segmentOffset(const LE_Point& a, const LE_Point& b, double d, bool right) {
    double ux = b.x - a.x, uy = b.y - a.y;
    double L = std::sqrt(ux * ux + uy * uy);
    // Without a direction there is no offset. OffsetLines therefore needs neighbouring points that
    // differ, or NaN gets into its output.
    if (L == 0)
        return LE_Point{TheNaN, TheNaN};
    double k = d / L;
    return right ? LE_Point{uy * k, -ux * k} : LE_Point{-uy * k, ux * k};
}

// One sweep series of the rolling circle on one side.
void alphaPass(long n, LE_Point* pts, double r, int mode, int side, char* flags) {
    // Each side has its own bit, so the second pass of mode 2 does not skip what the first one
    // dropped; 3 means dropped by both.
    const char bit = side ? 1 : 2;
    const double r2 = r * r;
    bool changed = true;
    // Dropping a vertex gives its neighbours a new partner, so the sweep repeats until one drops
    // nothing. Moved vertices do not cause a repeat. The first and last points are not examined
    // and stay.
    while (changed) {
        changed = false;
        long prev = 0;
        long cur = 1;
        while (cur < n - 1 && (flags[cur] & bit))
            ++cur;
        while (cur < n - 1) {
            long next = cur + 1;
            while (next < n - 1 && (flags[next] & bit))
                ++next;
            const LE_Point& P = pts[prev];
            LE_Point& V = pts[cur];
            const LE_Point& N = pts[next];
            bool keep = true;
            double cr = cross3(P, V, N);
            if ((cr <= 0) != (side != 0)) {
                double chord = Between::pointDist(P, N);
                if (chord <= 2 * r) {
                    LE_Point c = Between::CircleCenter(P, N, r, side != 0);
                    // The circle goes through both neighbours with its centre on the inner side of
                    // the bend; a vertex on or outside it is too sharp. With P (0,0), V (1,5), N
                    // (2,0) and radius 2 the centre is (1,-1.73), and V is pulled back to about
                    // (1,0.27). With a chord below the radius it would be dropped.
                    if (Between::pointDist2(c, V) >= r2) {
                        if (mode == 2 || chord < r) {
                            flags[cur] |= bit;
                            changed = true;
                            keep = false;
                        } else {
                            double dx = V.x - c.x, dy = V.y - c.y;
                            double L = std::sqrt(dx * dx + dy * dy);
                            double k = L == 0 ? TheNaN : r / L;
                            V.x = c.x + dx * k;
                            V.y = c.y + dy * k;
                        }
                    }
                }
            }
            if (keep)
                prev = cur;
            cur = next;
        }
    }
}

} // namespace

// Smooths a line by rolling a circle of radius r along it: modes 0 and 1 on one side, moving
// points of pts in place, mode 2 on both sides, only dropping. flags needs room for n bytes. In
// mode 2 out can receive more than n points because of the added midpoints.
long Between::AlphaPoints(long n, LE_Point* pts, double r, int mode, LE_Point* out, char* flags) {
    if (n <= 0)
        return 0;
    std::memset(flags, 0, static_cast<size_t>(n));
    if (mode == 0 || mode == 1) {
        alphaPass(n, pts, r, mode, mode, flags);
    } else if (mode == 2) {
        alphaPass(n, pts, r, 2, 0, flags);
        alphaPass(n, pts, r, 2, 1, flags);
    }
    long k = 0;
    if (mode != 2) {
        for (long i = 0; i < n; ++i)
            if (flags[i] == 0)
                out[k++] = pts[i];
        return k;
    }
    char prevFlags = 0;
    for (long i = 0; i < n; ++i) {
        char f = flags[i];
        // Where one neighbour was dropped on a side and the other was not, the midpoint bridges
        // the change.
        if (i > 0 && prevFlags != 3 && f != 3 && prevFlags != f)
            out[k++] = LE_Point{0.5 * (pts[i - 1].x + pts[i].x), 0.5 * (pts[i - 1].y + pts[i].y)};
        if (f == 0)
            out[k++] = pts[i];
        prevFlags = f;
    }
    return k;
}

// Builds the parallel line at distance d on one side. An inner vertex yields one or three points,
// so out needs room for up to 3n - 4, and it must not overlap pts, which is still being read.
long Between::OffsetLines(long n, const LE_Point* pts, double d, bool right, LE_Point* out) {
    if (n < 2)
        return 0;
    long k = 0;
    LE_Point off = segmentOffset(pts[0], pts[1], d, right);
    LE_Point curStart{pts[0].x + off.x, pts[0].y + off.y};
    LE_Point curEnd{pts[1].x + off.x, pts[1].y + off.y};
    out[k++] = curStart;
    const double d2 = d * d;
    for (long i = 1; i + 1 < n; ++i) {
        const LE_Point& A = pts[i - 1];
        const LE_Point& B = pts[i];
        const LE_Point& E = pts[i + 1];
        LE_Point off2 = segmentOffset(B, E, d, right);
        LE_Point B2{B.x + off2.x, B.y + off2.y};
        LE_Point E2{E.x + off2.x, E.y + off2.y};
        double cr = cross3(A, B, E);
        // On the inner side of a bend, or where the cosine of the turn exceeds 0.7 (about 45
        // degrees), the offset lines are simply crossed. A sharper outer bend gets three points: a
        // turn of 30 degrees has 0.87 and one point, a right angle has 0 and three.
        if ((cr <= 0) != right || off.x * off2.x + off.y * off2.y > 0.7 * d2) {
            LE_Point joint;
            IntersectionInfo info = Intersection(curStart, curEnd, EXTEND_BOTH, B2, E2, EXTEND_BOTH,
                                                 &joint, nullptr, nullptr);
            if (info.points == 0) {
                // Parallel offset lines: both ends lie at the joint, or the
                // line turns back on itself; the middle serves either way.
                joint = LE_Point{0.5 * (curEnd.x + B2.x), 0.5 * (curEnd.y + B2.y)};
            }
            out[k++] = joint;
        } else {
            // The middle point lies at distance d from the vertex, between the two offset ends.
            // For a left turn at (10,0) from east to north with d = 1 on the right, the points are
            // (10,-1), about (10.71,-0.71), and (11,0).
            LE_Point bev = segmentOffset(curEnd, B2, d, right);
            out[k++] = curEnd;
            out[k++] = LE_Point{B.x + bev.x, B.y + bev.y};
            out[k++] = B2;
        }
        off = off2;
        curStart = B2;
        curEnd = E2;
    }
    out[k++] = curEnd;
    return k;
}

// Returns the inner vertex farthest from the segment first to last, or null if none has a squared
// distance above tol2. If sides is given, it receives the largest distances from the endless line,
// left in 0 and right in 1.
LE_Point* Between::maxLineDist(LE_Point* first, LE_Point* last, double tol2, double* sides) {
    if (sides)
        sides[0] = sides[1] = 0;
    LE_Point* best = nullptr;
    double bestV = tol2;
    for (LE_Point* p = first + 1; p < last; ++p) {
        PointLine pl;
        int degenerate = PointLineFun(*p, *first, *last, &pl);
        double v = std::fabs(pl.dist2);
        if (sides && !degenerate) {
            int s = pl.dist2 > 0 ? 1 : 0;
            if (v > sides[s])
                sides[s] = v;
        }
        // Vertices beyond an end are measured to that end. With (0,0) to (4,0) a vertex at (9,0)
        // lies on the line, but t = 2.25 makes its squared distance 25, so a line that doubles
        // back is not flattened.
        if (pl.t < 0)
            v = pointDist2(*p, *first);
        else if (pl.t > 1)
            v = pointDist2(*p, *last);
        if (v > bestV) {
            bestV = v;
            best = p;
        }
    }
    if (sides) {
        sides[0] = std::sqrt(sides[0]);
        sides[1] = std::sqrt(sides[1]);
    }
    return best;
}

// Thins a line to the vertices needed within the tolerance and returns their number. Works in
// place when out is null or equal to pts. For (0,0), (1,0.1), (2,0), (3,5), (4,0) and tolerance
// 0.5 it splits at (3,5), then at (2,0), and drops only (1,0.1).
long Between::DouglasPoiker(long n, LE_Point* pts, double tolerance, LE_Point* out) {
    if (n <= 0)
        return 0;
    LE_Point* a = pts;
    if (out && out != pts) {
        std::memmove(out, pts, static_cast<size_t>(n) * sizeof(LE_Point));
        a = out;
    }
    if (n > 2) {
        // Pending ranges. Descending into the shorter part first bounds the
        // depth by log2(n), far below 64 for any count.
        struct Range {
            LE_Point* lo;
            LE_Point* hi;
        } stack[64];
        int depth = 0;
        const double tol2 = tolerance * tolerance;
        LE_Point* lo = a;
        LE_Point* hi = a + (n - 1);
        for (;;) {
            LE_Point* m = maxLineDist(lo, hi, tol2, nullptr);
            if (m) {
                if (depth == 64) // cannot happen (see above); keep the vertex and stop here
                    break;
                if (m - lo < hi - m) {
                    stack[depth++] = Range{m, hi};
                    hi = m;
                } else {
                    stack[depth++] = Range{lo, m};
                    lo = m;
                }
                continue;
            }
            // Dropped vertices are marked by a NaN x and squeezed out at the end, so the pointers
            // in pending ranges stay valid.
            for (LE_Point* p = lo + 1; p < hi; ++p)
                p->x = TheNaN;
            if (depth == 0)
                break;
            --depth;
            lo = stack[depth].lo;
            hi = stack[depth].hi;
        }
    }
    long k = 1;
    for (long i = 1; i < n; ++i)
        if (a[i].x == a[i].x)
            a[k++] = a[i];
    return k;
}

double Between::PathLength(const LE_Point* pts, long i0, double f0, long i1, double f1) {
    // A fraction of 0 means the end is vertex i1 itself. Stepping back to the end of the previous
    // segment avoids reading a point beyond the last one.
    if (f1 == 0) {
        --i1;
        f1 = 1;
    }
    double total = 0;
    for (long i = i0; i <= i1; ++i) {
        double L = pointDist(pts[i], pts[i + 1]);
        double part = L;
        // Both cuts may hit the same segment, leaving (f1 - f0) * L. On (0,0), (10,0), (10,10),
        // from 0.25 of segment 0 to 0.5 of segment 1, the sum is 7.5 + 5 = 12.5.
        if (i == i0 && f0 > 0)
            part -= f0 * L;
        if (i == i1 && f1 < 1)
            part -= (1 - f1) * L;
        total += part;
    }
    return total;
}

double Between::CumulativeDistances(long n, const LE_Point* pts, double* out) {
    if (n <= 0)
        return 0;
    out[0] = 0;
    for (long i = 1; i < n; ++i)
        out[i] = out[i - 1] + pointDist(pts[i], pts[i - 1]);
    return out[n - 1];
}

// Averages, over neighbouring pairs, the smaller of their two ascents, read from the middle value
// of each triple. Starting prevAscent at 0 makes the first item add nothing when its ascent is not
// negative. Ascents 5, 3, 4 give (3 + 3) / 2 = 3.
double Between::AverageAscent(int n, const double* sizes) {
    if (n < 2)
        return 0;
    double sum = 0;
    double prevAscent = 0;
    for (int i = 0; i < n; ++i) {
        double a = sizes[3 * i + 1];
        sum += a < prevAscent ? a : prevAscent;
        prevAscent = a;
    }
    return sum / (n - 1);
}
