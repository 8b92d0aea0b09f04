/*
 * Finds where lines, segments and circles meet by solving for a parameter along a direction and
 * stepping that far from a base point. The unit, offset and two-point forms only prepare
 * directions or shifted base points, then hand over to intersectLines or intersectLineCircle. No
 * state is kept between calls. An intersection that returns 0 leaves its outputs unwritten, so
 * callers must test the result first.
 */
#include "planegeom.h"

#include <cmath>

#include "DoubleCompare.h"

double distance(const COruPt& a, const COruPt& b) {
    return Vector2D(a, b).magnitude();
}

int intersectLines(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                   COruPt& out) {
    const double det = d1.cross(d2);
    // The limit is absolute and this product grows with both lengths, so short directions can
    // count as parallel; intersectUnitLines normalizes first, which makes it a limit on the sine
    // of the angle.
    if (std::fabs(d1.y * d2.x - d1.x * d2.y) < 1e-10)
        return 0;
    const double t = Vector2D(p1, p2).cross(d2) / det;
    out = COruPt(p1.x + t * d1.x, p1.y + t * d1.y);
    return 1;
}

int intersectUnitLines(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                       COruPt& out) {
    const UnitVector2D u1(d1), u2(d2);
    return intersectLines(p1, Vector2D(u1.x, u1.y), p2, Vector2D(u2.x, u2.y), out);
}

int intersectSegmentLine(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                         COruPt& out, double& t) {
    if (std::fabs(d1.y * d2.x - d1.x * d2.y) < 1e-10)
        return 0;
    const double tt = Vector2D(p1, p2).cross(d2) / d1.cross(d2);
    // Written as a negation so that a NaN parameter is rejected too.
    if (!(tt >= 0.0 && tt <= 1.0))
        return 0;
    t = tt;
    out = COruPt(p1.x + tt * d1.x, p1.y + tt * d1.y);
    return 1;
}

int intersectSegmentLine(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                         COruPt& out) {
    double t = 0.0;
    return intersectSegmentLine(p1, d1, p2, d2, out, t);
}

int intersectOffsetLines(const COruPt& p1, const UnitVector2D& d1, double o1, const COruPt& p2,
                         const UnitVector2D& d2, double o2, COruPt& out) {
    const COruPt s1(p1.x + o1 * d1.y, p1.y - o1 * d1.x);
    const COruPt s2(p2.x + o2 * d2.y, p2.y - o2 * d2.x);
    return intersectLines(s1, Vector2D(d1.x, d1.y), s2, Vector2D(d2.x, d2.y), out);
}

// The end points only give each line its direction; a meeting point beyond them is still returned.
int intersectOffsetSegments(const COruPt& p1, const COruPt& q1, double o1, const COruPt& p2,
                            const COruPt& q2, double o2, COruPt& out) {
    return intersectOffsetLines(p1, UnitVector2D(p1, q1), o1, p2, UnitVector2D(p2, q2), o2, out);
}

int projectPointOnLine(const COruPt& p, const UnitVector2D& d, const COruPt& x, COruPt& foot,
                       double& t, double& s) {
    t = d.dot(Vector2D(p, x));
    foot = COruPt(p.x + t * d.x, p.y + t * d.y);
    const Vector2D px(x, p); // P - X
    // Positive when X lies right of d, the same sense as the offsets: P (0,0), d (1,0), X (3,2)
    // give t = 3 and s = -2.
    s = px.y * d.x - px.x * d.y;
    return 1;
}

int intersectLineCircle(const COruPt& m, double r, const COruPt& p, const UnitVector2D& d, double o,
                        COruPt& out1, COruPt& out2) {
    r = std::fabs(r);
    COruPt foot;
    double t = 0.0, s = 0.0;
    projectPointOnLine(p, d, m, foot, t, s);
    // Now measured from the shifted line; foot is still on the unshifted one, so shift is added to
    // each result.
    s -= o;
    const COruPt shift(o * d.y, -o * d.x);
    const double gap = std::fabs(s) - r;
    if (gap > 1e-10)
        return 0;
    if (gap < -1e-10) {
        // Half the chord: r = 5 and s = 3 give sqrt(2 * 8) = 4. out1 lies ahead along d, out2
        // behind.
        const double g = std::sqrt((r - s) * (r + s));
        out1 = COruPt(foot.x + g * d.x + shift.x, foot.y + g * d.y + shift.y);
        out2 = COruPt(foot.x - g * d.x + shift.x, foot.y - g * d.y + shift.y);
        return 2;
    }
    // Within 1e-10 of touching counts as tangent, and out2 is left unwritten.
    out1 = COruPt(foot.x + shift.x, foot.y + shift.y);
    return 1;
}

int intersectSegmentCircle(const COruPt& m, double r, const COruPt& p, const COruPt& q, double o,
                           COruPt& out1, COruPt& out2) {
    return intersectLineCircle(m, r, p, UnitVector2D(p, q), o, out1, out2);
}

int intersectCircles(const COruPt& m1, double r1, const COruPt& m2, double r2, COruPt& out1,
                     COruPt& out2) {
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
    const double c = distance(m1, m2);
    // Concentric circles, even equal ones, give no points; this also keeps c out of the divisions
    // below.
    if (DoubleCompare::equal(c, 0.0))
        return 0;
    const double outer = r1 + r2 - c;
    const double inner = c - std::fabs(r1 - r2);
    // Negative outer means the circles lie apart, negative inner that one lies inside the other.
    if (outer < 0.0 || inner < 0.0)
        return 0;
    // Distance from m1 along u to the common chord: radii 5 and 5 with c = 6 give a = 3, h = 4.
    const double a = r1 * r1 / (2.0 * c) - r2 * r2 / (2.0 * c) + c / 2.0;
    const double hh = (r1 - a) * (r1 + a);
    // Rounding can push hh just below zero near tangency.
    const double h = hh > 0.0 ? std::sqrt(hh) : 0.0;
    const UnitVector2D u(m1, m2);
    out1 = COruPt(m1.x + a * u.x + h * u.y, m1.y + a * u.y - h * u.x);
    if (outer > 1e-10 && inner > 1e-10) {
        out2 = COruPt(m1.x + a * u.x - h * u.y, m1.y + a * u.y + h * u.x);
        return 2;
    }
    return 1;
}
