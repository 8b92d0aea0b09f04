// Curved labels along lines: preparation of a base path and the mapping of a
// free interval onto it.

#include "Between.h"
#include "LabelEngine.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

void LabelEngine::ConvertIntervalToPathLocations(long n, LE_Point*, double* cumulative, double from,
                                                 double to, bool reversed, long* startSegment,
                                                 double* startFraction, long* endSegment,
                                                 double* endFraction) {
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

bool LabelEngine::UpdateCurvePlacementMemory(long count) {
    if (count < 0 || count > INT32_MAX / 64)
        return false;
    if (count <= m_curveCapacity)
        return m_charSizes && m_curChords && m_bestChords;
    const long cap = count + 10;
    const size_t chords = sizeof(LE_Point) * 2 * static_cast<size_t>(cap);
    if (void* p = std::realloc(m_bestChords, chords))
        m_bestChords = static_cast<LE_Point*>(p);
    else
        return false;
    if (void* p = std::realloc(m_curChords, chords))
        m_curChords = static_cast<LE_Point*>(p);
    else
        return false;
    if (void* p = std::realloc(m_charSizes, sizeof(double) * 3 * static_cast<size_t>(cap)))
        m_charSizes = static_cast<double*>(p);
    else
        return false;
    if (!ensurePlaceRoom(static_cast<int32_t>(cap)))
        return false;
    // The capacity grows only once every array holds it.
    m_curveCapacity = static_cast<int32_t>(cap);
    return true;
}

void LabelEngine::freeCurveMemory() {
    std::free(m_bestChords);
    std::free(m_curChords);
    std::free(m_charSizes);
    m_bestChords = m_curChords = nullptr;
    m_charSizes = nullptr;
    m_curveCapacity = 0;
    m_characterCount = 0;
}

void LabelEngine::setCharacterCount(long count) {
    if (count < 0)
        count = 0;
    m_characterCount = count < m_curveCapacity ? count : m_curveCapacity;
}

bool LabelEngine::ProceedWithCurveLabeling(BestInterval interval) {
    const CurveCandidate& b = m_bestCandidate;
    if (interval.level < b.level)
        return true;
    if (b.curveMeasure > 0)
        return true;
    if (interval.level > b.level)
        return false;
    return interval.end - interval.start > 1.1 * b.intervalLength;
}

bool LabelEngine::CompareCurveFitMeasures(double*) {
    const CurveCandidate& c = m_curCandidate;
    CurveCandidate& b = m_bestCandidate;
    if (c.curveMeasure > 0 && c.curveMeasure > b.curveMeasure)
        return false;
    if (c.level > b.level)
        return false;
    b = c;
    if (m_characterCount > 0 && m_curChords && m_bestChords)
        std::memcpy(m_bestChords, m_curChords,
                    sizeof(LE_Point) * 2 * static_cast<size_t>(m_characterCount));
    return b.level == 0 && b.curveMeasure <= 0;
}

bool LabelEngine::FindOneCurvedLabel(bool, LabelInfoRec* label, WeightEnum weight, double descent) {
    const bool placed = m_bestCandidate.level < weight;
    long count = m_characterCount;
    if (!m_place || !m_bestChords || count > m_placeRoom)
        return !placed;
    m_place->segmentCount = static_cast<int32_t>(count);
    LabelSegment* seg = m_place->segments();
    ThemeRec* theme = label ? label->theme : nullptr;
    const bool barriers = placed && theme && theme->bufferRatio > -0.5;
    const double ox = m_window[0], oy = m_window[1];
    for (long i = 0; i < count; ++i) {
        const LE_Point p = m_bestChords[2 * i], q = m_bestChords[2 * i + 1];
        double dx = q.x - p.x, dy = q.y - p.y;
        double len = std::sqrt(dx * dx + dy * dy);
        // Unit normal to the left of p->q (not a number when p equals q).
        double nx = -dy / len, ny = dx / len;
        seg[i].start = LE_Point{p.x - descent * nx + ox, p.y - descent * ny + oy};
        seg[i].end = LE_Point{q.x - descent * nx + ox, q.y - descent * ny + oy};
        if (!barriers)
            continue;
        const double a = m_charSizes[3 * i + 1], e = m_charSizes[3 * i + 2];
        LE_Point box[4] = {p, q, q, p};
        if (e > 0) {
            for (int k = 0; k < 2; ++k) {
                box[k].x -= e * nx;
                box[k].y -= e * ny;
            }
        }
        if (a > 0) {
            for (int k = 2; k < 4; ++k) {
                box[k].x += a * nx;
                box[k].y += a * ny;
            }
        }
        if (addLabelBarrier(box, false, theme, label, weight) < 0)
            break; // the engine keeps error -1
    }
    return !placed;
}
