/*
 * Builds raw shape buffers for point, multipoint, polyline and polygon input, and measures label
 * positions geometrically. The shape builders append their fields through put in the machine's
 * byte order and without padding, so the order of the calls is the layout. On the checking side
 * boxOf turns a placed label into four corners, overlaps compares two such boxes, and distToLine
 * measures a point against a line.
 */
#pragma once

// Shape buffers and label boxes for the label engine's tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LE_Point.h"
#include "LabelPlace.h"

namespace labtest {

inline void put(std::vector<unsigned char>& b, const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
}
inline void putI(std::vector<unsigned char>& b, int32_t v) {
    put(b, &v, 4);
}
inline void putD(std::vector<unsigned char>& b, double v) {
    put(b, &v, 8);
}

inline std::vector<unsigned char> pointShape(double x, double y) {
    std::vector<unsigned char> b;
    putI(b, 1);
    putD(b, x);
    putD(b, y);
    return b;
}

inline std::vector<unsigned char> multiPointShape(const std::vector<LE_Point>& pts) {
    std::vector<unsigned char> b;
    putI(b, 8);
    // The box is written as four zeros, not computed from the points. Three points give 4 + 32 + 4
    // + 48 = 88 bytes.
    for (int i = 0; i < 4; ++i)
        putD(b, 0);
    putI(b, static_cast<int32_t>(pts.size()));
    for (const LE_Point& p : pts) {
        putD(b, p.x);
        putD(b, p.y);
    }
    return b;
}

// Polyline (code 3) or polygon (code 5) of the given parts.
inline std::vector<unsigned char> polyShape(int32_t code,
                                            const std::vector<std::vector<LE_Point>>& parts) {
    // Starts inverted so that the first point sets all four sides; without any points it is
    // written out inverted.
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    int32_t n = 0;
    for (const auto& part : parts)
        for (const LE_Point& p : part) {
            box[0] = std::fmin(box[0], p.x);
            box[1] = std::fmin(box[1], p.y);
            box[2] = std::fmax(box[2], p.x);
            box[3] = std::fmax(box[3], p.y);
            ++n;
        }
    std::vector<unsigned char> b;
    putI(b, code);
    for (double v : box)
        putD(b, v);
    putI(b, static_cast<int32_t>(parts.size()));
    putI(b, n);
    // Index of a part's first point in the common point list: parts of 3 and 2 points give 0 and
    // 3.
    int32_t start = 0;
    for (const auto& part : parts) {
        putI(b, start);
        start += static_cast<int32_t>(part.size());
    }
    for (const auto& part : parts)
        for (const LE_Point& p : part) {
            putD(b, p.x);
            putD(b, p.y);
        }
    return b;
}

// The box of a placed straight label: its baseline and the label height on
// the left of the baseline's direction.
struct Box {
    LE_Point c[4];
};

inline Box boxOf(const LabelPlace& p, double height) {
    const LabelSegment& s = p.segments()[0];
    double dx = s.end.x - s.start.x, dy = s.end.y - s.start.y;
    double d = std::sqrt(dx * dx + dy * dy);
    // Unit normal to the left of the baseline: direction (1, 0) gives (0, 1), so the height goes
    // up. A baseline of zero length has no direction and is treated as horizontal.
    LE_Point n{d > 0 ? -dy / d : 0, d > 0 ? dx / d : 1};
    Box b;
    // The corners run round the box, because overlaps takes neighbouring entries as edges.
    b.c[0] = s.start;
    b.c[1] = s.end;
    b.c[2] = LE_Point{s.end.x + height * n.x, s.end.y + height * n.y};
    b.c[3] = LE_Point{s.start.x + height * n.x, s.start.y + height * n.y};
    return b;
}

// Whether two convex quadrilaterals overlap by more than eps (separating
// axis test).
inline bool overlaps(const Box& a, const Box& b, double eps) {
    const Box* boxes[2] = {&a, &b};
    for (const Box* owner : boxes) {
        for (int i = 0; i < 4; ++i) {
            const LE_Point& p = owner->c[i];
            const LE_Point& q = owner->c[(i + 1) % 4];
            // The edge's normal is the axis to test; scaling it to length 1 keeps eps in
            // coordinate units.
            double ax = -(q.y - p.y), ay = q.x - p.x;
            double len = std::sqrt(ax * ax + ay * ay);
            if (len == 0)
                continue;
            ax /= len;
            ay /= len;
            double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
            for (int k = 0; k < 4; ++k) {
                double va = a.c[k].x * ax + a.c[k].y * ay;
                double vb = b.c[k].x * ax + b.c[k].y * ay;
                amin = std::fmin(amin, va);
                amax = std::fmax(amax, va);
                bmin = std::fmin(bmin, vb);
                bmax = std::fmax(bmax, vb);
            }
            // One axis with a gap settles it. With eps 0.1 the spans [0, 10] and [9.95, 20] count
            // as apart, since 10 <= 10.05.
            if (amax <= bmin + eps || bmax <= amin + eps)
                return false;
        }
    }
    return true;
}

// Distance from p to the polyline.
inline double distToLine(const LE_Point& p, const std::vector<LE_Point>& line) {
    double best = 1e300;
    for (size_t i = 1; i < line.size(); ++i) {
        const LE_Point& a = line[i - 1];
        const LE_Point& b = line[i];
        double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
        // Clamping keeps the nearest point on the segment, so beyond an end the distance is to
        // that end point.
        t = std::fmax(0, std::fmin(1, t));
        double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
        best = std::fmin(best, std::sqrt(ex * ex + ey * ey));
    }
    return best;
}

} // namespace labtest
