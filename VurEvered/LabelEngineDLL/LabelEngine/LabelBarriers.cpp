// Barriers and the conflict index of the label engine: adding barriers,
// the conflict test of a rectangle, and the blocked intervals of strips.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Between.h"
#include "LabelEngine.h"
#include "kellutil.h"

namespace {

void boundsOf(const LE_Point* p, int n, double* b) {
    b[0] = b[2] = p[0].x;
    b[1] = b[3] = p[0].y;
    for (int i = 1; i < n; ++i) {
        b[0] = std::min(b[0], p[i].x);
        b[2] = std::max(b[2], p[i].x);
        b[1] = std::min(b[1], p[i].y);
        b[3] = std::max(b[3], p[i].y);
    }
}

// Whether two bounds (xmin, ymin, xmax, ymax) overlap; touching is no overlap.
inline bool boxesOverlap(const double* a, const double* b) {
    return a[2] > b[0] && a[0] < b[2] && a[3] > b[1] && a[1] < b[3];
}

// Pieces of a curved band whose bounds are gathered into one.
const long kPieceGroup = 8;

int pointsOfType(int type) {
    switch (type) {
    case BarrierPoint:
        return 1;
    case BarrierPolygon:
        return 4;
    default:
        return 2;
    }
}

} // namespace

int LabelEngine::xBoxCmp(xBox* a, xBox* b, SkipListIterator<xBox>*) {
    double ya = a->corners[0].y, yb = b->corners[0].y;
    return ya < yb ? -1 : (ya > yb ? 1 : 0);
}

int LabelEngine::xLineCmp(xLine* a, xLine* b, SkipListIterator<xLine>*) {
    double ya = a->p[0].y, yb = b->p[0].y;
    return ya < yb ? -1 : (ya > yb ? 1 : 0);
}

int LabelEngine::QScmpIntval(const void* a, const void* b) {
    double sa = static_cast<const BarrierInterval*>(a)->start;
    double sb = static_cast<const BarrierInterval*>(b)->start;
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

void LabelEngine::insertBox(const xBox& box) {
    SkipNode n = m_boxIndex.GetStagedNode();
    if (!n) {
        setError(LE_ERR_MEMORY);
        return;
    }
    xBox* filed = SkipList<xBox>::Data(n);
    *filed = box;
    m_boxIndex.SearchNode(filed, nullptr);
    m_boxIndex.InsertStagedNode();
    double b[4];
    boundsOf(filed->corners, pointsOfType(filed->type), b);
    m_boxGrid.add(filed, b, filed->corners[0].y);
    if (filed->weight <= WeightHigh)
        m_boxGridOfWeight[filed->weight].add(filed, b, filed->corners[0].y);
}

int LabelEngine::LABENG_addBarrier(BarrierTypeEnum type, WeightEnum weight,
                                   const LE_Point* points) {
    if (weight == WeightNone)
        return 0;
    if (type < BarrierPoint || type > BarrierPolygon)
        return LE_ERR_BARRIERTYPE;
    if (!points || weight < WeightNone || weight > WeightHigh)
        return LE_ERR_BARRIERTYPE;
    const double ox = m_window[0], oy = m_window[1];
    if (type == BarrierLine) {
        if (!m_lineIndex) {
            m_lineIndex = new (std::nothrow) SkipList<xLine>(xLineCmp, 100, false, false, 1);
            if (!m_lineIndex)
                return setError(LE_ERR_MEMORY);
            if (m_useGrids)
                m_lineGrid.reset(m_localWindow[2], m_localWindow[3]);
        }
        xLine l{};
        LE_Point a{points[0].x - ox, points[0].y - oy}, b{points[1].x - ox, points[1].y - oy};
        bool swap = b.y < a.y;
        l.p[0] = swap ? b : a;
        l.p[1] = swap ? a : b;
        l.weight = static_cast<uint8_t>(weight);
        SkipNode n = m_lineIndex->GetStagedNode();
        if (!n)
            return setError(LE_ERR_MEMORY);
        *SkipList<xLine>::Data(n) = l;
        m_lineIndex->SearchNode(SkipList<xLine>::Data(n), nullptr);
        m_lineIndex->InsertStagedNode();
        const xLine* filed = SkipList<xLine>::Data(n);
        const double bounds[4] = {std::min(filed->p[0].x, filed->p[1].x), filed->p[0].y,
                                  std::max(filed->p[0].x, filed->p[1].x), filed->p[1].y};
        m_lineGrid.add(filed, bounds, filed->p[0].y);
        m_maxLineHeight = std::max(m_maxLineHeight, std::fabs(a.y - b.y));
        const int w = static_cast<int>(weight);
        m_lineWeightLo = m_lineWeightLo < 0 ? w : std::min(m_lineWeightLo, w);
        m_lineWeightHi = std::max(m_lineWeightHi, w);
        return 0;
    }
    int n = pointsOfType(type);
    int low = 0;
    for (int i = 1; i < n; ++i)
        if (points[i].y < points[low].y)
            low = i;
    xBox box{};
    double ymin = points[low].y, ymax = points[low].y;
    for (int i = 0; i < n; ++i) {
        const LE_Point& p = points[(low + i) % n];
        box.corners[i] = LE_Point{p.x - ox, p.y - oy};
        ymax = std::max(ymax, p.y);
    }
    box.owner = nullptr;
    box.type = static_cast<uint8_t>(type);
    box.weight = static_cast<uint8_t>(weight);
    insertBox(box);
    m_maxBoxHeight = std::max(m_maxBoxHeight, ymax - ymin);
    return m_errorCode == LE_ERR_MEMORY ? LE_ERR_MEMORY : 0;
}

int LabelEngine::addToBarrierList(const LE_Shape* shape, WeightEnum weight, LabelInfoRec* label,
                                  const double* symbolSize, const double* labelSize) {
    (void)labelSize;
    if (weight == WeightNone || !shape || shape->pointCount <= 0 || !shape->points)
        return 0;
    if (m_currentTheme < 0 || !m_themes) {
        setError(LE_ERR_SHAPETYPE);
        return 0;
    }
    const double ox = m_window[0], oy = m_window[1];
    switch (m_themes[m_currentTheme].type) {
    case ThemePoint: {
        double hh = symbolSize ? symbolSize[s_Height] / 2 : 0;
        double hw = symbolSize ? symbolSize[s_Width] / 2 : 0;
        const LE_Point& p = shape->points[0];
        xBox box{};
        box.corners[0] = LE_Point{p.x - hw - ox, p.y - hh - oy};
        box.corners[1] = LE_Point{p.x + hw - ox, p.y + hh - oy};
        if (box.corners[1].x < box.corners[0].x)
            std::swap(box.corners[0].x, box.corners[1].x);
        if (box.corners[1].y < box.corners[0].y)
            std::swap(box.corners[0].y, box.corners[1].y);
        box.owner = label;
        box.type = BarrierBox;
        box.weight = static_cast<uint8_t>(weight);
        insertBox(box);
        m_maxBoxHeight = std::max(m_maxBoxHeight, box.corners[1].y - box.corners[0].y);
        return m_errorCode == LE_ERR_MEMORY ? LE_ERR_MEMORY : 0;
    }
    case ThemeLine:
    case ThemeArea: {
        const double h = m_localWindow[3];
        int parts = shape->partCount > 0 && shape->parts ? shape->partCount : 1;
        for (int k = 0; k < parts; ++k) {
            int32_t from = shape->partCount > 0 && shape->parts ? shape->parts[k] : 0;
            int32_t to = (k + 1 < parts) ? shape->parts[k + 1] : shape->pointCount;
            from = std::max<int32_t>(0, std::min(from, shape->pointCount));
            to = std::max<int32_t>(from, std::min(to, shape->pointCount));
            for (int32_t i = from + 1; i < to; ++i) {
                LE_Point seg[2] = {shape->points[i - 1], shape->points[i]};
                double lowY = std::min(seg[0].y, seg[1].y) - oy;
                if (!(lowY < h))
                    continue;
                int rc = LABENG_addBarrier(BarrierLine, weight, seg);
                if (rc < 0)
                    return rc;
            }
        }
        return 0;
    }
    default:
        setError(LE_ERR_SHAPETYPE);
        return 0;
    }
}

bool LabelEngine::OneRectIntersect(const LE_Point* rect, const LE_Point* barrier,
                                   BarrierTypeEnum type, double labelLength, BarrierInterval* out) {
    // 1. Bounding boxes; touching is no overlap.
    int np = pointsOfType(type);
    double bb[4], rb[4];
    boundsOf(barrier, np, bb);
    boundsOf(rect, 4, rb);
    if (!(bb[2] > rb[0] && bb[0] < rb[2] && bb[3] > rb[1] && bb[1] < rb[3]))
        return false;
    if (!out)
        return true;
    return OverlapInterval(rect, barrier, type, labelLength, out);
}

bool LabelEngine::OverlapInterval(const LE_Point* rect, const LE_Point* barrier,
                                  BarrierTypeEnum type, double labelLength, BarrierInterval* out) {
    // 3. The barrier's outline.
    LE_Point pts[4];
    int npts, nedges;
    switch (type) {
    case BarrierPoint:
        pts[0] = barrier[0];
        npts = 1;
        nedges = 0;
        break;
    case BarrierLine:
        pts[0] = barrier[0];
        pts[1] = barrier[1];
        npts = 2;
        nedges = 1;
        break;
    case BarrierBox:
        pts[0] = LE_Point{barrier[0].x, barrier[0].y};
        pts[1] = LE_Point{barrier[1].x, barrier[0].y};
        pts[2] = LE_Point{barrier[1].x, barrier[1].y};
        pts[3] = LE_Point{barrier[0].x, barrier[1].y};
        npts = 4;
        nedges = 4;
        break;
    default:
        for (int i = 0; i < 4; ++i)
            pts[i] = barrier[i];
        npts = 4;
        nedges = 4;
        break;
    }

    // 4. Classes across the band: 0 beyond the far edge, 1 inside, 2 beyond
    // the base edge. s is the distance from the base edge towards p3.
    const LE_Point& p0 = rect[0];
    double ux = rect[1].x - p0.x, uy = rect[1].y - p0.y;
    double vx = rect[3].x - p0.x, vy = rect[3].y - p0.y;
    double len2 = ux * ux + uy * uy;
    double wid2 = vx * vx + vy * vy;
    if (len2 <= 0 || wid2 <= 0)
        return false;
    double len = std::sqrt(len2), wid = std::sqrt(wid2);
    double tol = 1e-6 * wid2;
    double s[4];
    int cls[4];
    for (int i = 0; i < npts; ++i) {
        double dx = pts[i].x - p0.x, dy = pts[i].y - p0.y;
        s[i] = (dx * vx + dy * vy) / wid;
        if (s[i] < 0 || s[i] * s[i] < tol)
            cls[i] = 2;
        else if (s[i] > wid || (wid - s[i]) * (wid - s[i]) < tol)
            cls[i] = 0;
        else
            cls[i] = 1;
    }
    // 5. Positions along the axis as signed squared distances.
    auto position = [&](double x, double y) {
        double a = ((x - p0.x) * ux + (y - p0.y) * uy) / len;
        return a * std::fabs(a);
    };
    double lo = len2, hi = 0;
    auto take = [&](double q) {
        lo = std::min(lo, q);
        hi = std::max(hi, q);
    };
    for (int i = 0; i < npts; ++i)
        if (cls[i] == 1)
            take(position(pts[i].x, pts[i].y));
    // 6. Edges crossing the band's edge lines.
    for (int e = 0; e < nedges; ++e) {
        int a = e, b = (e + 1) % npts;
        if (cls[a] == cls[b] || s[a] == s[b])
            continue;
        if (cls[a] == 0 || cls[b] == 0) {
            double t = (wid - s[a]) / (s[b] - s[a]);
            take(position(pts[a].x + t * (pts[b].x - pts[a].x),
                          pts[a].y + t * (pts[b].y - pts[a].y)));
        }
        if (cls[a] == 2 || cls[b] == 2) {
            double t = (0 - s[a]) / (s[b] - s[a]);
            take(position(pts[a].x + t * (pts[b].x - pts[a].x),
                          pts[a].y + t * (pts[b].y - pts[a].y)));
        }
    }
    // 7. Nothing in the band beyond the start, or everything past the end.
    if (hi == 0 || !(lo < len2))
        return false;
    // 8, 9. The interval, widened where no label fits beside it.
    double start = lo > 0 ? std::sqrt(lo) : 0;
    double end = std::sqrt(hi);
    if (labelLength > 0) {
        if (start < labelLength)
            start = 0;
        if (end > len - labelLength)
            end = len;
    }
    out->start = start;
    out->end = end;
    return true;
}

void LabelEngine::resetStripIntervals(StripRec* strip) {
    double dx = strip->corners[1].x - strip->corners[0].x;
    double dy = strip->corners[1].y - strip->corners[0].y;
    strip->intervals[0] = BarrierInterval{0, std::sqrt(dx * dx + dy * dy), -1};
    strip->intervalEnd = strip->intervals + 1;
    strip->weightMask = 1;
}

// Keeps the interval in the strip's list, combining or growing it when full.
bool LabelEngine::addInterval(StripRec* strip, const BarrierInterval& iv) {
    *strip->intervalEnd++ = iv;
    if (strip->intervalEnd - strip->intervals < strip->capacity)
        return true;
    if (CombineBarrierIntervals(strip))
        return true;
    int cap = strip->capacity * 2;
    ptrdiff_t used = strip->intervalEnd - strip->intervals;
    BarrierInterval* grown = static_cast<BarrierInterval*>(
        oruRealloc(strip->intervals, sizeof(BarrierInterval) * static_cast<size_t>(cap)));
    if (!grown) {
        setError(LE_ERR_MEMORY);
        return false;
    }
    strip->intervals = grown;
    strip->intervalEnd = grown + used;
    strip->capacity = cap;
    return true;
}

// A straight strip wholly covered by one barrier at least as heavy as the
// label is dropped by the scan below whatever else lies near it, and in
// whatever order the barriers come. The heavy boxes (the window border and
// the labels placed so far, mostly) are few: looking at them first drops
// such strips before any of the many lighter barriers around them is walked,
// and the scan then runs for the strips left, as it would have.
//
// The same look tells when no strip left has room for the label: the
// stretches the heavy boxes block only grow when the scan's intervals are
// combined, and the best-interval search takes a stretch only between
// intervals at least as heavy as the label at the lightest, so when the heavy
// boxes alone leave no free stretch as long as the label on any strip, the
// search would find none either. Returns the live strips, 0 when the label
// has no place.
int LabelEngine::dropCoveredStrips(int stripCount, const double* stripBounds, LabelInfoRec* label,
                                   WeightEnum labelWeight, int live) {
    double area[4] = {0, 0, 0, 0};
    bool first = true;
    for (int i = 0; i < stripCount; ++i) {
        if (m_strips[i].priority == 0)
            continue;
        const double* sb = stripBounds + 4 * i;
        if (first) {
            std::copy(sb, sb + 4, area);
            first = false;
        } else {
            area[0] = std::min(area[0], sb[0]);
            area[1] = std::min(area[1], sb[1]);
            area[2] = std::max(area[2], sb[2]);
            area[3] = std::max(area[3], sb[3]);
        }
    }
    if (first)
        return live;
    m_heavyStretches.clear();
    bool complete = true; // every heavy box was looked at
    auto drop = [&](const xBox* b) -> bool {
        if (label && b->owner == label)
            return true;
        const BarrierTypeEnum type = static_cast<BarrierTypeEnum>(b->type);
        double bb[4];
        boundsOf(b->corners, pointsOfType(type), bb);
        if (!boxesOverlap(bb, area))
            return true;
        for (int i = 0; i < stripCount; ++i) {
            StripRec& st = m_strips[i];
            if (st.priority == 0 || !boxesOverlap(bb, stripBounds + 4 * i))
                continue;
            BarrierInterval iv{0, 0, b->weight};
            if (!OverlapInterval(st.corners, b->corners, type, st.labelLength, &iv))
                continue;
            if (iv.start < m_conflictEps && iv.end > st.intervals[0].end - m_conflictEps) {
                st.priority = 0;
                if (--live == 0)
                    return false;
            } else {
                try {
                    m_heavyStretches.push_back(HeavyStretch{i, iv.start, iv.end});
                } catch (const std::bad_alloc&) {
                    complete = false;
                }
            }
        }
        return true;
    };
    for (const xBox* b : m_border)
        if (b && !drop(b))
            return live;
    for (int w = labelWeight; w <= WeightHigh; ++w) {
        const std::vector<const void*>* near =
            m_boxGridOfWeight[w].query(area, 0, area[1] - m_maxBoxHeight, area[3]);
        if (!near) {
            complete = false; // the scan finds them
            continue;
        }
        for (const void* r : *near)
            if (!drop(static_cast<const xBox*>(r)))
                return live;
    }
    if (!complete)
        return live;
    // A free stretch as long as the label on a live strip, measured as the
    // best-interval search measures one.
    std::sort(m_heavyStretches.begin(), m_heavyStretches.end(),
              [](const HeavyStretch& a, const HeavyStretch& b) {
                  return a.strip < b.strip || (a.strip == b.strip && a.start < b.start);
              });
    const double eps = m_conflictEps;
    size_t k = 0;
    for (int i = 0; i < stripCount; ++i) {
        const StripRec& st = m_strips[i];
        if (st.priority == 0)
            continue;
        const double L = st.labelLength, S = st.intervals[0].end;
        double cur = st.intervals[0].start;
        while (k < m_heavyStretches.size() && m_heavyStretches[k].strip < i)
            ++k;
        for (; k < m_heavyStretches.size() && m_heavyStretches[k].strip == i; ++k) {
            const HeavyStretch& h = m_heavyStretches[k];
            if (h.end <= cur)
                continue;
            if (h.start - cur >= L - eps)
                return live;
            cur = std::max(cur, h.end);
        }
        if (S - cur >= L - eps)
            return live;
    }
    return 0;
}

bool LabelEngine::FindStripBarriers(const LE_Point* enclosure, int stripCount, bool force,
                                    LabelInfoRec* label, const double* labelSize,
                                    WeightEnum labelWeight, long pieceCount) {
    if (stripCount <= 0 || stripCount > m_stripCount || !enclosure || !labelSize)
        return false;
    // A curved label's pieces and base path must lie in the work arrays.
    const LE_Point* pieces = m_vertices0.data();
    if (pieceCount < 0 ||
        (pieceCount > 0 &&
         (!m_vertices0.data() || !m_vertices1.data() || !m_cumulative.data() ||
          pieceCount > m_vertices0.room() / 4 || pieceCount > m_basePathCount - 1 ||
          m_basePathCount > m_vertices1.room() || m_basePathCount > m_cumulative.room())))
        return false;
    for (int i = 0; i < stripCount; ++i)
        resetStripIntervals(&m_strips[i]);
    m_conflictEps = 1e-6 * labelSize[s_Height];
    int live = 0;
    for (int i = 0; i < stripCount; ++i)
        if (m_strips[i].priority != 0)
            ++live;
    if (live == 0)
        return false;

    // Bounds of every piece and of every group of pieces of a curved label.
    const long groups = (pieceCount + kPieceGroup - 1) / kPieceGroup;
    if (pieceCount > 0) {
        const long need = 4 * (pieceCount + groups);
        if (!m_pieceBounds.reserve(need, 400)) {
            setError(LE_ERR_MEMORY);
            return false;
        }
        for (long k = 0; k < pieceCount; ++k)
            boundsOf(pieces + 4 * k, 4, m_pieceBounds.data() + 4 * k);
        for (long g = 0; g < groups; ++g) {
            double* gb = m_pieceBounds.data() + 4 * (pieceCount + g);
            const long end = std::min(pieceCount, (g + 1) * kPieceGroup);
            for (int c = 0; c < 4; ++c)
                gb[c] = m_pieceBounds[4 * g * kPieceGroup + c];
            for (long k = g * kPieceGroup + 1; k < end; ++k) {
                const double* pb = m_pieceBounds.data() + 4 * k;
                gb[0] = std::min(gb[0], pb[0]);
                gb[1] = std::min(gb[1], pb[1]);
                gb[2] = std::max(gb[2], pb[2]);
                gb[3] = std::max(gb[3], pb[3]);
            }
        }
    }

    // Bounds of the straight strips: a barrier whose bounds miss a strip's
    // is passed before the exact test (which begins with that comparison).
    double* stripBounds = nullptr;
    double stripArea = 0;
    // A straight strip whose combined intervals hold one of weight w over
    // its whole length (w lighter than the label, or the label forced) is
    // full at w: another barrier of weight w only adds an interval that
    // combining merges into that one, so it is passed. Its intervals are
    // combined every few kept.
    int* full = nullptr;
    int* pending = nullptr;
    const int kCombineEvery = 4;
    if (pieceCount == 0) {
        if (!m_stripBounds.reserve(4L * stripCount, 64) || !m_stripFull.reserve(stripCount, 16) ||
            !m_stripPending.reserve(stripCount, 16)) {
            setError(LE_ERR_MEMORY);
            return false;
        }
        full = m_stripFull.data();
        pending = m_stripPending.data();
        for (int i = 0; i < stripCount; ++i) {
            full[i] = -1;
            pending[i] = 0;
        }
        stripBounds = m_stripBounds.data();
        for (int i = 0; i < stripCount; ++i) {
            double* sb = stripBounds + 4 * i;
            boundsOf(m_strips[i].corners, 4, sb);
            if (m_strips[i].priority != 0)
                stripArea += (sb[2] - sb[0]) * (sb[3] - sb[1]);
        }
    }

    if (pieceCount == 0 && !force && !m_exhaustiveBarriers && m_useGrids && labelWeight > 0 &&
        labelWeight <= WeightHigh) {
        live = dropCoveredStrips(stripCount, stripBounds, label, labelWeight, live);
        if (live == 0)
            return false;
    }

    // Set when a strip was found full at some weight.
    bool saturated = false;
    // Tests one barrier against the live strips (straight; only strip `only`
    // when it is not -1), or against the pieces of groups g0 to g1 (curved).
    // area bounds the strips or pieces concerned. Returns false when the last
    // live strip was dropped or memory ran out.
    auto handle = [&](const LE_Point* pts, BarrierTypeEnum type, int weight, const double* area,
                      long g0, long g1, int only) -> bool {
        // Most barriers of the band lie beside the enclosure: a quick
        // rejection before the exact test.
        double bb[4];
        boundsOf(pts, pointsOfType(type), bb);
        if (!boxesOverlap(bb, area))
            return true;
        // Keeps a blocked interval of strip st, or drops the strip when it
        // is wholly blocked by a barrier at least as heavy as the label.
        auto keep = [&](StripRec& st, BarrierInterval iv) -> bool {
            iv.weight = weight;
            double S = st.intervals[0].end;
            if (!force && weight >= labelWeight && iv.start < m_conflictEps &&
                iv.end > S - m_conflictEps) {
                st.priority = 0;
                return --live > 0;
            }
            return addInterval(&st, iv);
        };
        // After an interval kept in straight strip i: now and then the
        // strip's intervals are combined and looked at for one of the
        // barrier's weight over the whole strip.
        auto fill = [&](int i) {
            if (!full || m_exhaustiveBarriers || (!force && weight >= labelWeight) ||
                ++pending[i] < kCombineEvery)
                return;
            pending[i] = 0;
            StripRec& st = m_strips[i];
            CombineBarrierIntervals(&st);
            const double S = st.intervals[0].end;
            for (const BarrierInterval* v = st.intervals + 1; v < st.intervalEnd; ++v)
                if (v->weight == weight && v->start <= 0 && v->end >= S) {
                    full[i] = weight;
                    saturated = true;
                    break;
                }
        };
        const int first = only < 0 ? 0 : only, end = only < 0 ? stripCount : only + 1;
        for (int i = first; i < end; ++i) {
            StripRec& st = m_strips[i];
            if (st.priority == 0)
                continue;
            if (pieceCount == 0) {
                if (full[i] == weight)
                    continue;
                // The bounds test of OneRectIntersect, made once per strip.
                if (!boxesOverlap(bb, stripBounds + 4 * i))
                    continue;
                BarrierInterval iv{0, 0, weight};
                if (OverlapInterval(st.corners, pts, type, st.labelLength, &iv)) {
                    if (!keep(st, iv))
                        return false;
                    if (st.priority != 0)
                        fill(i);
                }
                continue;
            }
            // Curved: each piece of the band is tested on its own and its
            // blocked stretch is carried back onto the base path. Groups of
            // pieces, then pieces, whose bounds miss the barrier's are passed.
            for (long g = g0; g < g1 && st.priority != 0; ++g) {
                if (!boxesOverlap(m_pieceBounds.data() + 4 * (pieceCount + g), bb))
                    continue;
                const long end = std::min(pieceCount, (g + 1) * kPieceGroup);
                for (long k = g * kPieceGroup; k < end && st.priority != 0; ++k) {
                    if (!boxesOverlap(m_pieceBounds.data() + 4 * k, bb))
                        continue;
                    LE_Point* rect = const_cast<LE_Point*>(pieces + 4 * k);
                    BarrierInterval iv{0, 0, weight};
                    if (!OneRectIntersect(rect, pts, type, 0, &iv))
                        continue;
                    double range[2] = {iv.start, iv.end}, out[2] = {0, 0};
                    Between::ProjectRectIntervalToBaseLine(m_vertices1.data(), m_curveReversed, k,
                                                           rect, m_cumulative.data(), range, out);
                    iv.start = out[0];
                    iv.end = out[1];
                    if (!keep(st, iv))
                        return false;
                }
            }
        }
        return true;
    };
    // The barriers of the indexes whose lowest y lies in the band of area
    // and that lie near it. With one strip named (`only`), the walk ends when
    // that strip is dropped; `failed` tells a stop of the whole search.
    bool failed = false;
    auto scan = [&](const double* area, long g0, long g1, int only) -> bool {
        auto visit = [&](const LE_Point* pts, BarrierTypeEnum type, int weight) -> bool {
            if (!handle(pts, type, weight, area, g0, g1, only)) {
                failed = true;
                return false;
            }
            return only < 0 || m_strips[only].priority != 0;
        };
        if (m_boxIndex.NodeCount() > 0 &&
            !forBarriersNear(m_boxIndex, m_boxGrid, area, 0, area[1] - m_maxBoxHeight, area[3],
                             [&](const xBox* b) {
                                 if (isBorder(b) || (label && b->owner == label))
                                     return true;
                                 return visit(b->corners, static_cast<BarrierTypeEnum>(b->type),
                                              b->weight);
                             }))
            return !failed;
        // When every line barrier has one weight and every strip concerned
        // is full at it, the rest of the lines can change nothing.
        auto linesDone = [&]() {
            if (!saturated || m_lineWeightLo != m_lineWeightHi)
                return false;
            saturated = false; // looked at again after the next strip fills
            const int first = only < 0 ? 0 : only, end = only < 0 ? stripCount : only + 1;
            for (int i = first; i < end; ++i)
                if (m_strips[i].priority != 0 && full[i] != m_lineWeightLo)
                    return false;
            return true;
        };
        if (m_lineIndex && m_lineIndex->NodeCount() > 0 &&
            !forBarriersNear(*m_lineIndex, m_lineGrid, area, 0, area[1] - m_maxLineHeight, area[3],
                             [&](const xLine* l) {
                                 return visit(l->p, BarrierLine, l->weight) &&
                                        !(full && linesDone());
                             }))
            return !failed;
        return true;
    };

    double encBox[4];
    boundsOf(enclosure, 4, encBox);
    // Strips that cover a small part of their enclosure (the strips along a
    // long line) each ask for the barriers near themselves: each strip sees
    // the same barriers in the same order as in one scan of the enclosure,
    // less those that miss it.
    const double encArea = (encBox[2] - encBox[0]) * (encBox[3] - encBox[1]);
    const bool perStrip = pieceCount == 0 && live > 1 && stripArea < 0.5 * encArea;
    // The window border boxes are checked first: three lie below everything
    // else in the index, and a strip wholly above the window would not reach
    // the upper one by the scan.
    auto borders = [&](const double* area, int only) -> bool {
        for (const xBox* b : m_border) {
            if (b && (!label || b->owner != label) &&
                !handle(b->corners, static_cast<BarrierTypeEnum>(b->type), b->weight, area, 0,
                        groups, only))
                return false;
        }
        return true;
    };
    if (perStrip) {
        for (int i = 0; i < stripCount; ++i) {
            if (m_strips[i].priority == 0)
                continue;
            if (!borders(stripBounds + 4 * i, i))
                return false;
            if (m_strips[i].priority != 0 && !scan(stripBounds + 4 * i, 0, 0, i))
                return false;
        }
    } else {
        if (!borders(encBox, -1))
            return false;
        if (pieceCount == 0) {
            if (!scan(encBox, 0, 0, -1))
                return false;
        } else {
            // A long curved band is scanned group by group: each group's own
            // band of y is far narrower than the whole enclosure's.
            for (long g = 0; g < groups; ++g)
                if (!scan(m_pieceBounds.data() + 4 * (pieceCount + g), g, g + 1, -1))
                    return false;
        }
    }
    return live > 0;
}

bool LabelEngine::CombineBarrierIntervals(StripRec* strip) {
    BarrierInterval* iv = strip->intervals;
    ptrdiff_t n = strip->intervalEnd - iv;
    const ptrdiff_t before = n;
    const double L = strip->labelLength;
    const double S = iv[0].end;
    bool moved = n >= 3;
    while (moved && n >= 3) {
        moved = false;
        std::qsort(iv + 1, static_cast<size_t>(n - 1), sizeof(BarrierInterval), QScmpIntval);
        for (ptrdiff_t i = 1; i < n; ++i) {
            BarrierInterval& r = iv[i];
            if (r.weight == -1)
                continue;
            if (r.start > 0 && r.start < L) {
                r.start = 0;
                moved = true;
            }
            for (ptrdiff_t j = i + 1; j < n; ++j) {
                BarrierInterval& q = iv[j];
                if (q.weight == -1)
                    continue;
                if (!(q.start < r.end + L))
                    break;
                if (r.weight > q.weight) {
                    if (q.end <= r.end) {
                        q.weight = -1;
                    } else if (q.start > r.start) {
                        q.start = r.start;
                        moved = true;
                    }
                } else if (r.weight == q.weight) {
                    r.end = std::max(r.end, q.end);
                    q.weight = -1;
                } else {
                    r.end = std::max(r.end, q.end);
                }
            }
            if (r.end + L > S)
                r.end = S;
        }
        ptrdiff_t k = 1;
        for (ptrdiff_t i = 1; i < n; ++i)
            if (iv[i].weight != -1)
                iv[k++] = iv[i];
        n = k;
    }
    strip->intervalEnd = iv + n;
    uint32_t mask = 1;
    for (ptrdiff_t i = 1; i < n; ++i)
        if (iv[i].weight >= 0 && iv[i].weight < 32)
            mask |= 1u << iv[i].weight;
    strip->weightMask = mask;
    return n < before;
}

void LabelEngine::AddBufferToRectangle(LE_Point* r, double ratio) {
    double ux = r[1].x - r[0].x, uy = r[1].y - r[0].y;
    double vx = r[3].x - r[0].x, vy = r[3].y - r[0].y;
    double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    if (lu <= 0 || lv <= 0)
        return;
    double b = ratio * std::min(lu, lv);
    if (b == 0)
        return;
    ux /= lu;
    uy /= lu;
    vx /= lv;
    vy /= lv;
    r[0].x -= b * (ux + vx);
    r[0].y -= b * (uy + vy);
    r[1].x += b * (ux - vx);
    r[1].y += b * (uy - vy);
    r[2].x += b * (ux + vx);
    r[2].y += b * (uy + vy);
    r[3].x += b * (vx - ux);
    r[3].y += b * (vy - uy);
}

int LabelEngine::addLabelBarrier(const LE_Point* rect, bool axisAligned, ThemeRec* theme,
                                 LabelInfoRec* label, WeightEnum weight) {
    if (!theme || !(theme->bufferRatio > -0.5) || weight == WeightNone)
        return 0;
    LE_Point r[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (theme->bufferRatio != 0)
        AddBufferToRectangle(r, theme->bufferRatio);
    xBox box{};
    box.owner = label;
    box.weight = static_cast<uint8_t>(weight);
    double ymin, ymax;
    if (axisAligned) {
        double b[4];
        boundsOf(r, 4, b);
        box.type = BarrierBox;
        box.corners[0] = LE_Point{b[0], b[1]};
        box.corners[1] = LE_Point{b[2], b[3]};
        ymin = b[1];
        ymax = b[3];
    } else {
        int low = 0;
        for (int i = 1; i < 4; ++i)
            if (r[i].y < r[low].y)
                low = i;
        box.type = BarrierPolygon;
        ymin = ymax = r[low].y;
        for (int i = 0; i < 4; ++i) {
            box.corners[i] = r[(low + i) % 4];
            ymax = std::max(ymax, box.corners[i].y);
        }
    }
    insertBox(box);
    m_maxBoxHeight = std::max(m_maxBoxHeight, ymax - ymin);
    return m_errorCode == LE_ERR_MEMORY ? LE_ERR_MEMORY : 0;
}
