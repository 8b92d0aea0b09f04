// Smoothing of the base paths that curved text is laid on: a coarse smoother
// that moves sharp short bends onto circles in place, and a fine smoother that
// replaces each interior vertex by a sampled tangent arc.

#include "Between.h"

#include <algorithm>
#include <cmath>

namespace {

const int kMaxCoarseSweeps = 10;
const int kMaxDistanceSweeps = 9;
// AngleSmootherFineRoom counts 14 points per interior vertex, these 12 and two tangent points, so
// both have to change together.
const int kMaxArcPoints = 12; // a fold straight back, 180 degrees in 15-degree steps

// One pass of the coarse smoother with radius R; sigma selects the side.
void coarsePass(long n, LE_Point* P, double R, bool sigma) {
    const double R2 = R * R;
    for (int sweep = 0; sweep < kMaxCoarseSweeps; ++sweep) {
        bool changed = false;
        long i = 0;
        while (i < n - 1) {
            // P[a] starts a run that grows while a circle of radius R through its two ends still
            // leaves the newest inner vertex outside. Both ends stay put; only the vertices
            // between them are moved.
            const long a = i;
            long j = a + 1;
            LE_Point K{TheNaN, TheNaN};
            bool found = false;
            for (; j < n - 1; ++j) {
                double c = (P[a].x - P[j].x) * (P[j + 1].y - P[j].y) -
                           (P[a].y - P[j].y) * (P[j + 1].x - P[j].x);
                if ((c <= 0) == sigma)
                    break;
                double d2 = Between::pointDist2(P[a], P[j + 1]);
                // A run that closes on its own start has no circle through its ends.
                if (!(d2 > 0) || d2 > 4 * R2)
                    break;
                LE_Point k = Between::CircleCenter(P[a], P[j + 1], R, sigma);
                if (std::isnan(k.x) || std::isnan(k.y))
                    break;
                // The slack keeps vertices already moved onto the circle from counting as outside
                // again, so the sweeps can settle.
                if (!(Between::pointDist2(k, P[j]) > 1.0000001 * R2))
                    break;
                K = k;
                found = true;
            }
            if (found) {
                // K belongs to the last accepted run end, which is now j. Vertices slide along
                // their ray from K: with K = (0,0) and R = 5, (6,8) goes to (3,4).
                for (long t = a + 1; t < j; ++t) {
                    double dx = P[t].x - K.x, dy = P[t].y - K.y;
                    double len = std::sqrt(dx * dx + dy * dy);
                    if (len > 0) {
                        P[t].x = K.x + R * dx / len;
                        P[t].y = K.y + R * dy / len;
                    }
                }
                changed = true;
            }
            i = j;
        }
        if (!changed)
            break;
    }
}

} // namespace

void Between::AngleSmootherCoarse(long n, LE_Point* path, double r1, double r2, bool reversed) {
    if (n < 3 || !path)
        return;
    // The side flag keeps r1 with bends towards the text in either reading direction. The second
    // pass works on what the first has moved.
    coarsePass(n, path, r1, reversed);
    coarsePass(n, path, r2, !reversed);
}

double Between::AngleSmootherMaxCornerDistance(LE_Point* vertex, double r1, double r2,
                                               bool reversed, double* tanHalf) {
    const LE_Point& A = vertex[-1];
    const LE_Point& P = vertex[0];
    const LE_Point& B = vertex[1];
    double ux = A.x - P.x, uy = A.y - P.y;
    double vx = B.x - P.x, vy = B.y - P.y;
    double c = ux * vy - uy * vx;
    double theta = std::atan2(c, ux * vx + uy * vy);
    double R = leIsInner(c, reversed) ? r1 : r2;
    double t = std::tan(std::fabs(theta) * 0.5);
    if (tanHalf)
        *tanHalf = t;
    // This is the distance from the vertex at which a circle of radius R touches both legs: R = 10
    // gives 10 at a right angle and about 5.77 at 120 degrees. Capping it at the shorter leg in
    // effect shrinks the radius.
    double d = R / t; // infinite where the path folds straight back
    d = std::min(d, std::sqrt(ux * ux + uy * uy));
    d = std::min(d, std::sqrt(vx * vx + vy * vy));
    return d;
}

void Between::AngleSmootherCornerDistance(long n, LE_Point* path, double r1, double r2,
                                          bool reversed, double* dist, double* tanHalf) {
    for (long i = 1; i < n - 1; ++i)
        dist[i] = AngleSmootherMaxCornerDistance(path + i, r1, r2, reversed, tanHalf + i);
    bool changed = true;
    // A new share at one vertex also changes the sum on its other segment, so the sweeps repeat
    // until nothing changes or the limit is reached.
    for (int sweep = 0; sweep < kMaxDistanceSweeps && changed; ++sweep) {
        changed = false;
        for (long i = 2; i < n - 1; ++i) {
            double L = pointDist(path[i], path[i - 1]);
            if (1.00000000001 * L < dist[i - 1] + dist[i]) {
                // The split gives both arcs the same radius, which is distance times tanHalf: L =
                // 10 with tangents 1 and 3 gives 7.5 and 2.5, radius 7.5 for both.
                double sum = tanHalf[i - 1] + tanHalf[i];
                if (sum > 0) {
                    dist[i - 1] = L * tanHalf[i] / sum;
                    dist[i] = L * tanHalf[i - 1] / sum;
                } else {
                    // Both corners fold straight back: share the segment evenly.
                    dist[i - 1] = dist[i] = 0.5 * L;
                }
                changed = true;
            }
        }
    }
}

long Between::AngleSmootherFine(long n, LE_Point* path, double r1, double r2, bool reversed,
                                LE_Point* out, double* dist, double* tanHalf) {
    if (n <= 0 || !path || !out)
        return 0;
    // As a squared distance this merges points closer than a millionth of the geometric mean of
    // the two radii.
    const double eps2 = r1 * r2 * 1e-12;
    long m = 0;
    out[0] = path[0];
    if (n >= 3)
        AngleSmootherCornerDistance(n, path, r1, r2, reversed, dist, tanHalf);
    for (long i = 1; i < n - 1; ++i) {
        const LE_Point& P = path[i];
        const LE_Point& A = path[i - 1];
        const LE_Point& B = path[i + 1];
        const double d = dist[i];
        double ax = A.x - P.x, ay = A.y - P.y;
        double bx = B.x - P.x, by = B.y - P.y;
        double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
        LE_Point T1{P.x + d * ax / la, P.y + d * ay / la};
        out[++m] = T1;
        // T1 is dropped where the output already ends at that place, so the arc below starts from
        // out[m] and not from T1.
        if (pointDist2(T1, out[m - 1]) < eps2)
            --m;
        LE_Point T2{P.x + d * bx / lb, P.y + d * by / lb};

        double c = ax * by - ay * bx;
        double theta = std::atan2(c, ax * bx + ay * by);
        double delta = M_PI - std::fabs(theta);
        int k = 0;
        if (delta > 0) { // NaN (a zero-length leg) gets no arc points
            // k inner points cut the arc into k + 1 steps: a turn of 100 degrees gives 6.67, so k
            // = 6 and seven steps of 14.3 degrees.
            double steps = delta / (M_PI / 12);
            k = steps >= kMaxArcPoints ? kMaxArcPoints : static_cast<int>(steps);
        }
        if (k > 0) {
            LE_Point K{TheNaN, TheNaN};
            LE_Point a2{out[m].x - ay, out[m].y + ax};
            LE_Point b2{T2.x - by, T2.y + bx};
            // The centre lies where the perpendiculars to the legs at the two tangent points
            // cross. Each arc point is then turned on from the one before it.
            if (lineCross(out[m], a2, T2, b2, &K) == 0) {
                double rho = pointDist(K, T2);
                double s = std::sin(delta / (k + 1));
                bool left = theta <= 0;
                for (int q = 0; q < k; ++q) {
                    LE_Point next = ConstructDeflection(K, out[m], rho, s, left);
                    out[++m] = next;
                }
            }
        }
        out[++m] = T2;
    }
    // The negated test also appends the last vertex when the distance is NaN.
    if (n >= 2 && !(pointDist2(path[n - 1], out[m]) <= eps2))
        out[++m] = path[n - 1];
    return m + 1;
}
