// Curved labels along lines: preparation of a base path and the mapping of a
// free interval onto it.

#include "Between.h"
#include "LabelEngine.h"

#include <algorithm>
#include <cfloat>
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

// Drops points that are not finite and points that repeat the point before
// them (within eps); the last point replaces a kept one it repeats. The
// number of points left.
long dropRepeatedPoints(LE_Point* p, long n, double eps) {
    const double eps2 = eps * eps;
    long k = 0;
    for (long i = 0; i < n; ++i) {
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y))
            continue;
        if (k > 0 && Between::pointDist2(p[i], p[k - 1]) <= eps2) {
            if (i == n - 1 && k > 1)
                p[k - 1] = p[i];
            continue;
        }
        p[k++] = p[i];
    }
    return k;
}

// Whether two convex outlines (1 to 4 points each; one point or a segment
// allowed) overlap by more than eps: no edge normal or edge direction of
// either separates them.
bool convexOverlap(const LE_Point* a, int na, const LE_Point* b, int nb, double eps) {
    const LE_Point* shapes[2] = {a, b};
    const int counts[2] = {na, nb};
    for (int s = 0; s < 2; ++s) {
        const LE_Point* p = shapes[s];
        const int n = counts[s];
        for (int i = 0; i < n; ++i) {
            const LE_Point& u = p[i];
            const LE_Point& v = p[(i + 1) % n];
            double dx = v.x - u.x, dy = v.y - u.y;
            double len = std::sqrt(dx * dx + dy * dy);
            if (!(len > 0))
                continue;
            dx /= len;
            dy /= len;
            const double axes[2][2] = {{-dy, dx}, {dx, dy}};
            for (const auto& ax : axes) {
                double amin = HUGE_VAL, amax = -HUGE_VAL, bmin = HUGE_VAL, bmax = -HUGE_VAL;
                for (int k = 0; k < na; ++k) {
                    double t = a[k].x * ax[0] + a[k].y * ax[1];
                    amin = std::fmin(amin, t);
                    amax = std::fmax(amax, t);
                }
                for (int k = 0; k < nb; ++k) {
                    double t = b[k].x * ax[0] + b[k].y * ax[1];
                    bmin = std::fmin(bmin, t);
                    bmax = std::fmax(bmax, t);
                }
                if (amax <= bmin + eps || bmax <= amin + eps)
                    return false;
            }
        }
    }
    return true;
}

// Outline of a barrier as points of a convex shape.
int barrierOutline(const LE_Point* c, int type, LE_Point* out) {
    switch (type) {
    case BarrierPoint:
        out[0] = c[0];
        return 1;
    case BarrierLine:
        out[0] = c[0];
        out[1] = c[1];
        return 2;
    case BarrierBox:
        out[0] = LE_Point{c[0].x, c[0].y};
        out[1] = LE_Point{c[1].x, c[0].y};
        out[2] = LE_Point{c[1].x, c[1].y};
        out[3] = LE_Point{c[0].x, c[1].y};
        return 4;
    default:
        for (int i = 0; i < 4; ++i)
            out[i] = c[i];
        return 4;
    }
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
    // Arrays that hold the count already do; an empty text needs no room,
    // but the arrays are made all the same so that the search finds them.
    if (count <= m_curveCapacity && m_curveCapacity > 0)
        return m_charSizes && m_curChords && m_bestChords;
    const long cap = count + 10;
    if (!m_bestChords.reserve(2 * cap) || !m_curChords.reserve(2 * cap) ||
        !m_charSizes.reserve(3 * cap) || !ensurePlaceRoom(static_cast<int32_t>(cap)))
        return false;
    // The capacity grows only once every array holds it.
    m_curveCapacity = static_cast<int32_t>(cap);
    return true;
}

void LabelEngine::freeCurveMemory() {
    m_bestChords.release();
    m_curChords.release();
    m_charSizes.release();
    m_curveCapacity = 0;
    m_characterCount = 0;
}

void LabelEngine::freeWorkMemory() {
    m_vertices0.release();
    m_vertices1.release();
    m_flags.release();
    m_doubles0.release();
    m_doubles1.release();
    m_cumulative.release();
    m_pieceBounds.release();
    m_stripBounds.release();
    std::vector<int32_t>().swap(m_shapeParts);
    std::vector<LE_Point>().swap(m_shapePoints);
    std::vector<LE_Point>().swap(m_shapeWork);
    freeCurveMemory();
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
    if (m_characterCount > 0 && m_curChords.data() && m_bestChords.data())
        std::memcpy(m_bestChords.data(), m_curChords.data(),
                    sizeof(LE_Point) * 2 * static_cast<size_t>(m_characterCount));
    return b.level == 0 && b.curveMeasure <= 0;
}

bool LabelEngine::FindOneCurvedLabel(bool, LabelInfoRec* label, WeightEnum weight, double descent) {
    const bool placed = m_bestCandidate.level < weight;
    long count = m_characterCount;
    if (!m_place || !m_bestChords.data() || count > m_placeRoom)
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

void LabelEngine::clearCurvedPaths() {
    while (m_curvedPaths.NodeCount() > 0) {
        m_curvedPaths.FirstNode();
        m_curvedPaths.Delete();
    }
}

bool LabelEngine::CurvedCharactersAreFree(int level, LabelInfoRec* label, long* firstHit,
                                          long* lastHit, int* hitWeight) {
    const long count = m_characterCount;
    if (count <= 0 || !m_curChords.data() || !m_charSizes.data())
        return false;
    const double eps = m_conflictEps;
    long first = -1, last = -1;
    int heaviest = 0;
    for (long i = 0; i < count; ++i) {
        const LE_Point p = m_curChords[2 * i], q = m_curChords[2 * i + 1];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        const double nx = -dy / len, ny = dx / len;
        const double a = std::max(0.0, m_charSizes[3 * i + 1]);
        const double e = std::max(0.0, m_charSizes[3 * i + 2]);
        const LE_Point box[4] = {{p.x - e * nx, p.y - e * ny},
                                 {q.x - e * nx, q.y - e * ny},
                                 {q.x + a * nx, q.y + a * ny},
                                 {p.x + a * nx, p.y + a * ny}};
        double ymin = box[0].y, ymax = box[0].y;
        bool finite = len > 0;
        for (const LE_Point& c : box) {
            finite = finite && std::isfinite(c.x) && std::isfinite(c.y);
            ymin = std::min(ymin, c.y);
            ymax = std::max(ymax, c.y);
        }
        // Heaviest barrier above the level that the character's box covers.
        int hit = finite ? 0 : static_cast<int>(WeightHigh);
        LE_Point outline[4];
        auto test = [&](const LE_Point* corners, int type, int weight) {
            if (weight <= level || weight <= hit)
                return;
            int k = barrierOutline(corners, type, outline);
            if (convexOverlap(box, 4, outline, k, eps))
                hit = weight;
        };
        if (finite) {
            for (const xBox* b : m_border)
                if (b)
                    test(b->corners, b->type, b->weight);
            double area[4] = {box[0].x, ymin, box[0].x, ymax};
            for (const LE_Point& c : box) {
                area[0] = std::min(area[0], c.x);
                area[2] = std::max(area[2], c.x);
            }
            if (m_boxIndex.NodeCount() > 0)
                forBarriersNear(m_boxIndex, m_boxGrid, area, 2 * eps, ymin - m_maxBoxHeight, ymax,
                                [&](const xBox* b) {
                                    if (!isBorder(b) && !(label && b->owner == label))
                                        test(b->corners, b->type, b->weight);
                                    return true;
                                });
            if (m_lineIndex && m_lineIndex->NodeCount() > 0)
                forBarriersNear(*m_lineIndex, m_lineGrid, area, 2 * eps, ymin - m_maxLineHeight,
                                ymax, [&](const xLine* l) {
                                    test(l->p, BarrierLine, l->weight);
                                    return true;
                                });
        }
        if (hit > 0) {
            if (first < 0)
                first = i;
            last = i;
            heaviest = std::max(heaviest, hit);
            if (!firstHit && !lastHit && !hitWeight)
                return false;
        }
    }
    if (firstHit)
        *firstHit = first;
    if (lastHit)
        *lastHit = last;
    if (hitWeight)
        *hitWeight = heaviest;
    return first < 0;
}

int LabelEngine::CurvedLineLabel(LE_Point* pts, int pointCount, bool force, LabelInfoRec* label,
                                 WeightEnum weight, double gap, const double* size,
                                 double descent) {
    ThemeRec* theme = label ? label->theme : nullptr;
    if (!theme || !pts || !size || pointCount < 2 || m_characterCount < 2 || !m_strips)
        return 2;
    const double h = size[s_Height], L = size[s_Width];
    if (!(h > 0) || !(L > 0) || !std::isfinite(h) || !std::isfinite(L))
        return 2;
    if (!std::isfinite(gap))
        gap = 0;
    if (!std::isfinite(descent))
        descent = 0;
    for (int i = 0; i < pointCount; ++i)
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y))
            return 2;
    if (!UpdateCumulativeDistancesMemory(pointCount)) {
        setError(LE_ERR_MEMORY);
        return 2;
    }
    double pathSize[2] = {h, L};
    // The candidate paths, best first. The list is emptied right away: the
    // records are copied out, and the paths point into the line itself.
    enum { MaxPaths = 20 };
    CurvedPathRec paths[MaxPaths];
    int pathCount = 0;
    long listed = Between::CurvedLabelPaths(pointCount, pts, pathSize, m_curvedPaths, MaxPaths,
                                            m_cumulative.data());
    for (SkipNode n = m_curvedPaths.FirstNode(); n != m_curvedPaths.Head() && pathCount < MaxPaths;
         n = m_curvedPaths.Link(n, 0))
        paths[pathCount++] = *SkipList<CurvedPathRec>::Data(n);
    clearCurvedPaths();
    if (listed < 0) {
        setError(LE_ERR_MEMORY);
        return 2;
    }

    StripRec& strip = m_strips[0];
    strip.horizontalAxis = true;
    strip.labelLength = L;
    strip.kind = 5;
    strip.cost = strip.offsetMeasure = strip.lengthMeasure = 0;
    m_bestCandidate = CurveCandidate{0, m_localWindow[2] + m_localWindow[3], 4};
    m_curCandidate = CurveCandidate{0, 0, 4};
    bool accepted = false, done = false;
    const double r1 = 2 * h, r2 = 0.5 * h;
    const double eps = 1e-6 * h; // points closer than this are one point
    // A grower that fails leaves the engine out of memory.
    auto grown = [&](bool ok) {
        if (!ok)
            setError(LE_ERR_MEMORY);
        return ok;
    };

    for (int pi = 0; pi < pathCount && !done && !m_errorCode; ++pi) {
        CurvedPathRec& rec = paths[pi];
        const bool reversed = rec.reversed;
        // The stretch of the path nearest the middle of the line is preferred.
        // The mode is the path's: a side whose base path is lengthened sets
        // it anew, and the sides after it keep what it set.
        strip.mode = rec.middleOffset < 0 ? 0 : (rec.middleOffset > rec.chordLength ? 1 : 2);
        int sides = theme->position;
        if (sides & PlaceLeft)
            sides |= reversed ? PlaceBelow : PlaceAbove;
        if (sides & PlaceRight)
            sides |= reversed ? PlaceAbove : PlaceBelow;
        sides &= PlaceAbove | PlaceBelow | PlaceOnTop;
        const long v = static_cast<long>(rec.last - rec.first) + 1;
        if (v < 2)
            continue;
        // The simplification may add a point between every two.
        if (!grown(UpdateFlagsMemory(static_cast<int>(v + 1))) ||
            !grown(UpdateVertices0Memory(static_cast<int>(v + v / 2 + 1))))
            break;
        for (int side : {PlaceOnTop, PlaceAbove, PlaceBelow}) {
            if (done || m_errorCode || !(sides & side))
                continue;
            sides &= ~side;
            // Base path: the baseline of the text on this side of the path.
            int alphaSide;
            double offset;
            bool right;
            if (side == PlaceOnTop) {
                alphaSide = 2;
                offset = 0.5 * h - descent; // the band centred on the line
                right = !reversed;
            } else if (side == PlaceAbove) {
                alphaSide = reversed ? 1 : 0;
                offset = gap + descent;
                right = reversed;
            } else {
                alphaSide = reversed ? 0 : 1;
                offset = gap + h - descent;
                right = !reversed;
            }
            long m = Between::AlphaPoints(v, rec.first, r1, alphaSide, m_vertices0.data(),
                                          m_flags.data());
            m = dropRepeatedPoints(m_vertices0.data(), m, eps);
            if (m < 2)
                continue;
            // The offset line may add two points at every vertex.
            if (!grown(UpdateVertices1Memory(static_cast<int>(3 * m))))
                break;
            long k = Between::OffsetLines(m, m_vertices0.data(), offset, right, m_vertices1.data());
            k = dropRepeatedPoints(m_vertices1.data(), k, eps);
            if (k < 2)
                continue;
            Between::AngleSmootherCoarse(k, m_vertices1.data(), r1, r2, reversed);
            ExtendBasePath(k, m_vertices1.data(), pathSize, &rec);
            k = dropRepeatedPoints(m_vertices1.data(), k, eps);
            if (k < 2)
                continue;

            // The band on the text side, piece by piece, and its enclosure.
            if (!grown(UpdateVertices0Memory(static_cast<int>(4 * k))))
                break;
            const long pieces = Between::CurveObstacleRects(k, m_vertices1.data(), reversed,
                                                            1.2 * h, m_vertices0.data());
            LE_Point enc[4];
            StartEnclosure(enc);
            bool finite = pieces > 0;
            for (long i = 0; i < pieces && finite; ++i) {
                const LE_Point* r = m_vertices0.data() + 4 * i;
                for (int c = 0; c < 4; ++c)
                    finite = finite && std::isfinite(r[c].x) && std::isfinite(r[c].y);
                UpdateEnclosure(enc, r);
            }
            if (!finite)
                continue;
            CompleteEnclosure(enc);
            if (!grown(UpdateCumulativeDistancesMemory(static_cast<int>(k))))
                break;
            const double T =
                Between::CumulativeDistances(k, m_vertices1.data(), m_cumulative.data());
            if (!(T > 0) || !std::isfinite(T))
                continue;
            strip.corners[0] = LE_Point{0, 0};
            strip.corners[1] = LE_Point{T, 0};
            strip.corners[2] = LE_Point{T, 1.2 * h};
            strip.corners[3] = LE_Point{0, 1.2 * h};
            // The stretch a free interval is judged against: the path's start
            // (mode 0), its end (mode 1) or its middle (mode 2).
            switch (strip.mode) {
            case 0:
                strip.prefStart = 0;
                strip.prefEnd = std::min(L, T);
                break;
            case 1:
                strip.prefStart = std::max(0.0, T - L);
                strip.prefEnd = T;
                break;
            default:
                strip.prefStart = std::max(0.0, (T - L) / 2);
                strip.prefEnd = std::min(T, (T + L) / 2);
                break;
            }
            strip.priority = 1;
            setCurvedBasePath(k, reversed);
            if (!FindStripBarriers(enc, 1, force, label, pathSize, weight, pieces))
                continue;
            strip.priority = 1;
            // The characters are laid on the fine path of the best free
            // stretch. Where they would still cover a barrier that the band
            // did not show, that stretch is blocked and the search goes on
            // on this side, a few times at most.
            long fineCount = 0;
            for (int attempt = 0; attempt < 8 && !done && !m_errorCode; ++attempt) {
                BestInterval best{};
                if (!FindBestFeasableInterval(force ? static_cast<WeightEnum>(4) : weight, 1, best))
                    break;
                if (!ProceedWithCurveLabeling(best)) {
                    done = true;
                    break;
                }
                m_curCandidate.level = best.level;
                m_curCandidate.intervalLength = best.end - best.start;
                PlaceStraightLabelInBestInterval(best);
                if (fineCount == 0) {
                    if (!grown(UpdateVertices0Memory(
                            static_cast<int>(Between::AngleSmootherFineRoom(k)))) ||
                        !grown(UpdateDoublesMemory(static_cast<int>(k))))
                        break;
                    fineCount = Between::AngleSmootherFine(k, m_vertices1.data(), r1, r2, reversed,
                                                           m_vertices0.data(), m_doubles0.data(),
                                                           m_doubles1.data());
                    if (fineCount < 2 ||
                        !grown(UpdateCumulativeDistancesMemory(static_cast<int>(fineCount))))
                        break;
                }
                const double T2 = Between::CumulativeDistances(fineCount, m_vertices0.data(),
                                                               m_cumulative.data());
                if (!(T2 > 0) || !std::isfinite(T2))
                    break;
                const double s = T2 / T;
                const double from = std::min(std::max(s * best.start, 0.0), T2);
                const double to = std::min(std::max(s * best.end, from), T2);
                long segment = 0;
                double fraction = 0;
                ConvertIntervalToPathLocations(fineCount, m_vertices0.data(), m_cumulative.data(),
                                               from, to, reversed, &segment, &fraction, nullptr,
                                               nullptr);
                fraction = std::min(std::max(fraction, 0.0), 1.0);
                const double laid = Between::PlaceCurvedCharacters(
                    fineCount, m_vertices0.data(), reversed, segment, fraction, m_characterCount,
                    m_charSizes.data(), 0, m_curChords.data(), nullptr);
                // A character that cannot be laid makes no candidate here.
                if (std::isnan(laid))
                    break;
                long firstHit = 0, lastHit = 0;
                int hitWeight = 0;
                if (!CurvedCharactersAreFree(best.level, label, &firstHit, &lastHit, &hitWeight)) {
                    // Block the stretch of the characters that were hit,
                    // with half a text height to spare on either side.
                    double before = 0, upTo = 0;
                    for (long i = 0; i <= lastHit; ++i) {
                        if (i < firstHit)
                            before += m_charSizes[3 * i];
                        upTo += m_charSizes[3 * i];
                    }
                    double lo = reversed ? to - upTo : from + before;
                    double hi = reversed ? to - before : from + upTo;
                    BarrierInterval iv{std::max(0.0, lo / s - 0.5 * h),
                                       std::min(T, hi / s + 0.5 * h), hitWeight};
                    if (!(iv.end > iv.start) || !addInterval(&strip, iv))
                        break;
                    continue;
                }
                // Every candidate laid free of barriers counts as a fitting
                // curve (measure 0): candidates are judged by their level,
                // and a later interval by its length against the best's.
                m_curCandidate.curveMeasure = 0;
                const bool better = !(m_curCandidate.curveMeasure > 0 &&
                                      m_curCandidate.curveMeasure > m_bestCandidate.curveMeasure) &&
                                    !(m_curCandidate.level > m_bestCandidate.level);
                accepted = accepted || better;
                if (CompareCurveFitMeasures(nullptr))
                    done = true;
                break;
            }
        }
    }
    if (m_errorCode || !accepted)
        return 2;
    const bool placed = m_bestCandidate.level < weight;
    if (placed || force)
        FindOneCurvedLabel(force, label, weight, descent);
    if (m_errorCode)
        return 2;
    return placed ? 0 : 2;
}
