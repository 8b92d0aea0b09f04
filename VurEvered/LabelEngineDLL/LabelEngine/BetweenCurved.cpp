// Geometry of curved text: the obstacle band along a base path, the
// projection of a blocked stretch back onto the path, and the placement of
// characters as chords of the path.

#include "Between.h"

#include <cmath>

namespace {

const unsigned long kBothWays = 15; // both lines extended both ways

inline LE_Point add(const LE_Point& a, const LE_Point& b) {
    return LE_Point{a.x + b.x, a.y + b.y};
}
inline LE_Point sub(const LE_Point& a, const LE_Point& b) {
    return LE_Point{a.x - b.x, a.y - b.y};
}

// Crossing of two infinite lines; false when they are parallel.
bool crossLines(const LE_Point& p1, const LE_Point& p2, const LE_Point& q1, const LE_Point& q2,
                LE_Point* out, double* tP, double* tQ) {
    double a = 0, b = 0;
    IntersectionInfo info =
        Between::Intersection(p1, p2, kBothWays, q1, q2, kBothWays, out, &a, &b);
    if (info.points == 0)
        return false;
    if (tP)
        *tP = a;
    if (tQ)
        *tQ = b;
    return true;
}

// Walk along the path in reading direction for the chord end at distance r
// from s.
struct ChordWalker {
    const LE_Point* path;
    long cur, next, step, end;
    bool finished;
    double eps;

    LE_Point findEnd(const LE_Point& s, double r) {
        if (!finished) {
            // A vertex short of r by up to eps counts as reached, so rounding does not push the
            // walk onto the next segment.
            while (Between::pointDist(path[next], s) < r - eps) {
                if (next == end) {
                    finished = true; // later characters keep the last segment
                    break;
                }
                cur = next;
                next += step;
            }
        }
        PointLine pl;
        if (Between::PointLineFun(s, path[cur], path[next], &pl) != 0 || !(pl.len2 > 0))
            return LE_Point{TheNaN, TheNaN};
        // The circle of radius r around s cuts the line on both sides of the foot; the plus sign
        // takes the cut ahead. For s = (0,3), segment (0,0)-(10,0) and r = 5, t = 0 + sqrt((25 -
        // 9) / 100) = 0.4. dist2 carries a side sign, hence fabs. A radius too short to reach the
        // line gives NaN, which the caller checks for.
        double t = pl.t + std::sqrt((r * r - std::fabs(pl.dist2)) / pl.len2);
        return LE_Point{(1 - t) * path[cur].x + t * path[next].x,
                        (1 - t) * path[cur].y + t * path[next].y};
    }
};

} // namespace

long Between::CurveObstacleRects(long n, LE_Point* path, bool reversed, double width,
                                 LE_Point* rects) {
    if (n < 2 || !path || !rects)
        return 0;
    // The sign of o puts the normal on the text side: for direction (1,0) and width 2 it is (0,2)
    // in vertex order and (0,-2) when reversed.
    const double o = reversed ? width : -width;
    auto normal = [&](long i) {
        double dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        double len = std::sqrt(dx * dx + dy * dy);
        return LE_Point{o * dy / len, -o * dx / len};
    };
    LE_Point N = normal(1);
    LE_Point S = add(path[0], N);
    for (long i = 1; i <= n - 1; ++i) {
        LE_Point E = add(path[i], N);
        LE_Point nextN{0, 0}, nextS{0, 0};
        if (i <= n - 2) {
            nextN = normal(i + 1);
            nextS = add(path[i], nextN);
            LE_Point nextE = add(path[i + 1], nextN);
            const LE_Point& A = path[i - 1];
            const LE_Point& P = path[i];
            const LE_Point& B = path[i + 1];
            double c = (A.x - P.x) * (B.y - P.y) - (A.y - P.y) * (B.x - P.x);
            double dot = N.x * nextN.x + N.y * nextN.y;
            LE_Point X;
            double t = 0;
            if (!leIsInner(c, reversed)) {
                // At an outer corner the bands part and leave a wedge. Up to a 90 degree turn both
                // outer edges are lengthened to their crossing: for (0,0), (10,0), (10,-10) and
                // width 2 that is (12,2).
                if (dot >= 0) {
                    if (crossLines(S, E, nextS, nextE, &X, nullptr, nullptr))
                        E = nextS = X;
                } else {
                    // A sharper turn would throw that crossing far out, so each band is lengthened
                    // only until its base line meets the other band's outer edge.
                    if (crossLines(S, E, P, B, &X, nullptr, nullptr))
                        nextS = add(X, nextN);
                    if (crossLines(A, P, nextS, nextE, &X, nullptr, nullptr))
                        E = add(X, N);
                }
            } else if (dot < 0) {
                // Bands overlap at a sharp inner corner, so each outer edge is cut at the other
                // segment's line: for (0,0), (10,0), (4,6) and width 2, E moves from (10,2) to
                // (8,2). t belongs to the outer edge in both calls, hence the swapped argument
                // positions.
                if (crossLines(S, E, P, B, &X, &t, nullptr) && t > 0)
                    E = X;
                if (crossLines(A, P, nextS, nextE, &X, nullptr, &t) && t < 1)
                    nextS = X;
            }
        }
        LE_Point* r = rects + 4 * (i - 1);
        if (!reversed) {
            r[0] = sub(S, N);
            r[1] = sub(E, N);
            r[2] = E;
            r[3] = S;
        } else {
            r[0] = sub(E, N);
            r[1] = sub(S, N);
            r[2] = S;
            r[3] = E;
        }
        N = nextN;
        S = nextS;
    }
    return n - 1;
}

void Between::ProjectRectIntervalToBaseLine(LE_Point* path, bool reversed, long segment,
                                            LE_Point* rect, double* cumulative, double* range,
                                            double* out) {
    const LE_Point& A = reversed ? path[segment + 1] : path[segment];
    // The base edge may start away from the vertex after the corner adjustments; s0 is that signed
    // offset. The x comparison relies on text read towards larger x.
    double s0 = pointDist(rect[0], A);
    if (rect[0].x < A.x)
        s0 = -s0;
    double L = cumulative[segment + 1] - cumulative[segment];
    for (int j = 0; j < 2; ++j) {
        double v = s0 + range[j];
        if (std::isnan(v))
            v = 0;
        if (v < 0)
            v = 0;
        if (v > L)
            v = L;
        // A reversed segment is measured back from its far end, and swapping the indices keeps
        // start before end: s0 = 0, range (2,5) and cumulative 10 to 30 give (25,28).
        if (!reversed)
            out[j] = cumulative[segment] + v;
        else
            out[1 - j] = cumulative[segment + 1] - v;
    }
}

double Between::PlaceCurvedCharacters(long n, LE_Point* path, bool reversed, long segment,
                                      double fraction, long count, double* sizes, long,
                                      LE_Point* chords, LE_Point* boxes) {
    if (count <= 0)
        return 0;
    if (n < 2 || !path || !sizes || !chords || segment < 0 || segment > n - 2 ||
        !(fraction >= 0 && fraction <= 1))
        return TheNaN;
    LE_Point P0{(1 - fraction) * path[segment].x + fraction * path[segment + 1].x,
                (1 - fraction) * path[segment].y + fraction * path[segment + 1].y};
    // Without this step the vertex overwritten below would equal its successor and the first
    // segment would have no length. segment may now be n - 1.
    if (fraction == 1.0 && !reversed) {
        ++segment;
        fraction = 0;
        P0 = path[segment];
    }
    const long step = reversed ? -1 : 1;
    const long end = reversed ? 0 : n - 1;
    const long j = reversed ? segment + 1 : segment;
    const LE_Point saved = path[j];
    // The vertex behind the start is replaced by P0 so that the walk begins at the exact start
    // point; every way out from here has to restore it.
    path[j] = P0;

    ChordWalker walk;
    walk.path = path;
    walk.step = step;
    walk.end = end;
    walk.eps = 1e-7 * sizes[0];
    walk.finished = (j == end);
    walk.cur = walk.finished ? end - step : j;
    walk.next = walk.finished ? end : j + step;

    LE_Point Q{2 * P0.x - path[walk.next].x, 2 * P0.y - path[walk.next].y};
    // A zero prevW marks the first character and keeps it out of the division g / prevW.
    double prevW = 0, prevA = 0, prevE = 0;
    LE_Point S = P0;
    bool ok = true;
    for (long k = 0; k < count; ++k) {
        const double w = sizes[3 * k], a = sizes[3 * k + 1], e = sizes[3 * k + 2];
        LE_Point E = walk.findEnd(S, w);
        LE_Point start = S;
        double p1 = (S.x - Q.x) * (E.y - Q.y), p2 = (S.y - Q.y) * (E.x - Q.x);
        double x = p1 - p2;
        bool straight = std::fabs(x) <= (std::fabs(p1) + std::fabs(p2)) * c_Fudge;
        bool left = x > 0;
        // On a left turn the parts above the base line would collide, on a right turn those below
        // it, and only up to the smaller extent of the two neighbours.
        bool adjust =
            !straight && prevW > 0 && (left ? (prevA > 0 && a > 0) : (prevE > 0 && e > 0));
        if (adjust) {
            double g = left ? std::fmin(prevA, a) : std::fmin(prevE, e);
            LE_Point v = sub(Q, S);
            double f = g / prevW;
            // Sp is the point at height g on the previous character's end edge. The new box has to
            // touch it, so its base end lies one diagonal away: w = 8 and g = 6 give Rp = 10 and a
            // sine of 0.6.
            LE_Point Sp = left ? LE_Point{S.x + f * v.y, S.y - f * v.x}
                               : LE_Point{S.x - f * v.y, S.y + f * v.x};
            double Rp = std::sqrt(w * w + g * g);
            E = walk.findEnd(Sp, Rp);
            start = ConstructDeflection(E, Sp, w, g / Rp, left);
        }
        // A failed character does not end the loop, since path still has to be restored below.
        if (!std::isfinite(E.x) || !std::isfinite(E.y) || !std::isfinite(start.x) ||
            !std::isfinite(start.y))
            ok = false;
        chords[2 * k] = start;
        chords[2 * k + 1] = E;
        if (boxes) {
            double dx = E.x - start.x, dy = E.y - start.y;
            double len = std::sqrt(dx * dx + dy * dy);
            double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 0;
            LE_Point* b = boxes + 4 * k;
            b[0] = LE_Point{start.x - e * nx, start.y - e * ny};
            b[1] = LE_Point{E.x - e * nx, E.y - e * ny};
            b[2] = LE_Point{E.x + a * nx, E.y + a * ny};
            b[3] = LE_Point{start.x + a * nx, start.y + a * ny};
        }
        prevW = w;
        prevA = a;
        prevE = e;
        Q = start;
        S = E;
    }
    path[j] = saved;
    return ok ? 0 : TheNaN;
}
