// Curved labels along lines: preparation of a base path and the mapping of a
// free interval onto it.

#include "Between.h"
#include "LabelEngine.h"

#include <cmath>
#include <utility>

namespace {

// Moves p by e along the unit vector from b to p; a zero-length end segment
// has no direction and leaves p where it is.
void moveEnd(LE_Point& p, const LE_Point& b, double e) {
    double dx = p.x - b.x, dy = p.y - b.y;
    double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0))
        return;
    p.x += e * dx / len;
    p.y += e * dy / len;
}

// Segment and fraction of distance d, searching on from segment end *i.
void locate(long n, const double* c, double d, long* i, long* segment, double* fraction) {
    while (*i < n - 1 && !(c[*i] > d))
        ++*i;
    double len = c[*i] - c[*i - 1];
    *segment = *i - 1;
    *fraction = len > 0 ? (d - c[*i - 1]) / len : 0;
}

} // namespace

double LabelEngine::ExtendBasePath(long n, LE_Point* path, double* size, CurvedPathRec* rec) {
    if (n < 2 || !path || !size || !rec)
        return 0;
    const double h = size[0], L = size[1];
    double e = 1.2 * L - Between::PathTextLength(n, path, h, rec->reversed);
    if (e < 0)
        return 0;
    int mode = 2;
    const bool atFirst = rec->firstIndex == 0;
    const bool atLast = rec->pointsAfter == 0;
    if (atFirst && !atLast) {
        moveEnd(path[0], path[1], e);
        mode = 1;
    } else if (atFirst && atLast) {
        e *= 0.5;
        moveEnd(path[0], path[1], e);
        moveEnd(path[n - 1], path[n - 2], e);
        mode = 2;
    } else if (atLast) {
        moveEnd(path[n - 1], path[n - 2], e);
        mode = 0;
    }
    if (m_strips)
        m_strips[0].mode = mode;
    return e;
}

void LabelEngine::ConvertIntervalToPathLocations(long n, LE_Point*, double* cumulative,
                                                 double from, double to, bool reversed,
                                                 long* startSegment, double* startFraction,
                                                 long* endSegment, double* endFraction) {
    long s0 = 0, s1 = 0;
    double f0 = 0, f1 = 0;
    if (n >= 2 && cumulative) {
        // There is no segment before the first: a negative start counts from 0.
        if (!(from >= 0))
            from = 0;
        if (!(to >= from))
            to = from;
        long i = 1;
        locate(n, cumulative, from, &i, &s0, &f0);
        locate(n, cumulative, to, &i, &s1, &f1);
    }
    if (reversed) {
        std::swap(s0, s1);
        std::swap(f0, f1);
    }
    if (startSegment)
        *startSegment = s0;
    if (startFraction)
        *startFraction = f0;
    if (endSegment)
        *endSegment = s1;
    if (endFraction)
        *endFraction = f1;
}
