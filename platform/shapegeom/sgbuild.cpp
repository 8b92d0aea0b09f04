// Building shapes from coordinate arrays: points, lines and polygons.
#include "sggeos.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace sg;

namespace {

// The caller's arrays, checked and snapped onto the shape's grid.
struct Snapped {
    std::vector<SysPoint> pts;
    std::vector<int64_t> z, m;
    std::vector<int32_t> starts; // first point of each part
    bool hasZ = false, hasM = false;
    int32_t partEnd(size_t p) const {
        return p + 1 < starts.size() ? starts[p + 1] : static_cast<int32_t>(pts.size());
    }
};

#if defined(__SSE2__)
// Plain x and y snapped two lanes at once, rounded half away from zero as
// roundStored does: |s| below 2^51 (and `bound`) is rounded to nearest with
// ties to even by adding and taking away 2^52, a tie then moved up (the
// difference |s| - rounded is exact), and the integer read from the bits of
// rounded + 2^52. False when a value is not finite or not below the bound:
// the exact pass then names it.
bool snapPlainTwoLanes(const SG_POINT* points, int32_t n, double ox, double oy, double u,
                       double bound, SysPoint* to) {
    const __m128d origin = _mm_set_pd(oy, ox);
    const __m128d units = _mm_set1_pd(u);
    const __m128d limit = _mm_set1_pd(std::min(bound, 2251799813685248.0));
    const __m128d magic = _mm_set1_pd(4503599627370496.0);
    const __m128d half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
    const __m128d signBit = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
    __m128d ok = _mm_cmpeq_pd(zero, zero);
    for (int32_t i = 0; i < n; ++i) {
        const __m128d s = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&points[i].x), origin), units);
        const __m128d a = _mm_andnot_pd(signBit, s);
        ok = _mm_and_pd(ok, _mm_cmple_pd(a, limit));
        __m128d r = _mm_sub_pd(_mm_add_pd(a, magic), magic);
        r = _mm_add_pd(r, _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(a, r), half), one));
        __m128i k = _mm_sub_epi64(_mm_castpd_si128(_mm_add_pd(r, magic)), _mm_castpd_si128(magic));
        const __m128i negative = _mm_castpd_si128(_mm_cmplt_pd(s, zero));
        k = _mm_sub_epi64(_mm_xor_si128(k, negative), negative);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&to[i]), k);
    }
    return _mm_movemask_pd(ok) == 3;
}
#endif

int snapInput(const SgCoordRefRec& cr, int32_t pointCount, int32_t partCount,
              const int32_t* partOffsets, const SG_POINT* points, const double* z, const double* m,
              Snapped& out) {
    if (pointCount < 0)
        return SG_INVALID_PARAM_VALUE;
    if (partCount < 0)
        return SG_INVALID_NUM_PARTS;
    if (pointCount == 0)
        return partCount == 0 ? SG_SUCCESS : SG_INVALID_NUM_PARTS;
    if (!points)
        return SG_INVALID_POINTER;
    if (partCount == 0 || partCount > pointCount)
        return SG_INVALID_NUM_PARTS;
    if (!partOffsets && partCount > 1)
        return SG_INVALID_POINTER;
    out.starts.resize(partCount);
    for (int32_t p = 0; p < partCount; ++p) {
        int32_t o = partOffsets ? partOffsets[p] : 0;
        if ((p == 0 && o != 0) || (p > 0 && o <= out.starts[p - 1]) || o >= pointCount)
            return SG_INVALID_PART_OFFSET;
        out.starts[p] = o;
    }
    const int64_t limit = maxStored(cr.precision);
    out.pts.resize(pointCount);
    out.hasZ = z != nullptr;
    out.hasM = m != nullptr;
    if (z)
        out.z.resize(pointCount);
    if (m)
        out.m.resize(pointCount);
    if (!z && !m) {
        // Plain x and y: one pass without branches; a point off the grid
        // (or not finite) sends the pass below to name the first one.
        const double ox = cr.falseX, oy = cr.falseY, u = cr.xyUnits;
        const double lim = static_cast<double>(limit);
        SysPoint* to = out.pts.data();
#if defined(__SSE2__)
        if (snapPlainTwoLanes(points, pointCount, ox, oy, u, lim, to))
            return SG_SUCCESS;
#endif
        bool ok = true;
        for (int32_t i = 0; i < pointCount; ++i) {
            const double sx = (points[i].x - ox) * u, sy = (points[i].y - oy) * u;
            ok &= std::fabs(sx) <= lim && std::fabs(sy) <= lim;
            to[i] = SysPoint{roundStored(sx), roundStored(sy)};
        }
        if (ok)
            return SG_SUCCESS;
    }
    for (int32_t i = 0; i < pointCount; ++i) {
        const double x = points[i].x, y = points[i].y;
        if (!std::isfinite(x) || !std::isfinite(y) || (z && !std::isfinite(z[i])) ||
            (m && !std::isfinite(m[i])))
            return SG_INVALID_PARAM_VALUE;
        if (!toStored(x, cr.falseX, cr.xyUnits, limit, out.pts[i].x) ||
            !toStored(y, cr.falseY, cr.xyUnits, limit, out.pts[i].y) ||
            (z && !toStored(z[i], cr.falseZ, cr.zUnits, limit, out.z[i])) ||
            (m && !toStored(m[i], cr.falseM, cr.mUnits, limit, out.m[i])))
            return SG_COORD_OUT_OF_BOUNDS;
    }
    return SG_SUCCESS;
}

// Indexes of part p's points without consecutive repeats.
std::vector<int32_t> distinctRun(const Snapped& in, size_t p) {
    std::vector<int32_t> idx;
    idx.reserve(static_cast<size_t>(in.partEnd(p) - in.starts[p]) + 1);
    for (int32_t i = in.starts[p]; i < in.partEnd(p); ++i)
        if (idx.empty() || in.pts[idx.back()] != in.pts[i])
            idx.push_back(i);
    return idx;
}

// Appends the points idx of the input as one subpart of the record.
void appendSubpart(SgShapeRec& s, const Snapped& in, const std::vector<int32_t>& idx) {
    s.subparts.push_back(s.numPoints());
    // Room for the subpart at once (growing by doubling over many subparts).
    auto room = [&idx](auto& v) {
        const size_t need = v.size() + idx.size();
        if (v.capacity() < need)
            v.reserve(std::max(need, 2 * v.capacity()));
    };
    room(s.pts);
    if (in.hasZ)
        room(s.z);
    if (in.hasM)
        room(s.m);
    for (int32_t i : idx) {
        s.pts.push_back(in.pts[i]);
        if (in.hasZ)
            s.z.push_back(in.z[i]);
        if (in.hasM)
            s.m.push_back(in.m[i]);
    }
}

SgShapeRec emptyLike(const SgShapeRec& target, const Snapped& in) {
    SgShapeRec r;
    r.tag = kShapeTag;
    r.cref = target.cref;
    r.flags = (target.flags & kReadOnly) | (in.hasZ ? kHasZ : 0) | (in.hasM ? kHasM : 0);
    return r;
}

// Moves a finished record into the caller's shape.
int commit(SgShapeRec& built, SgShapeRec& target, int kind) {
    setEntity(built, kind);
    if (built.entity == SG_SHAPE_NIL)
        built.flags &= kReadOnly;
    target = std::move(built);
    return SG_SUCCESS;
}

struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const {
        if (p)
            GEOSPreparedGeom_destroy_r(geosContext(), p);
    }
};
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

struct TreeDeleter {
    void operator()(GEOSSTRtree* t) const {
        if (t)
            GEOSSTRtree_destroy_r(geosContext(), t);
    }
};

struct RingInfo {
    std::vector<int32_t> idx; // closed; kept only with Z or measures
    Ring pts;
    __int128 area2 = 0;
    int64_t minx = 0, miny = 0, maxx = 0, maxy = 0;
    GeomPtr poly;
    PreparedPtr prepared;
    int depth = 0;
    int parent = -1;
};

bool collinear(const Ring& r) {
    for (size_t i = 2; i < r.size(); ++i) {
        __int128 ax = r[1].x - r[0].x, ay = r[1].y - r[0].y;
        __int128 bx = r[i].x - r[0].x, by = r[i].y - r[0].y;
        if (ax * by - ay * bx != 0)
            return false;
    }
    return true;
}

// The sign of the turn a -> b -> c, exact on the grid: 1 left, -1 right, 0
// on one line.
int gridTurn(const SysPoint& a, const SysPoint& b, const SysPoint& c) {
    const __int128 d = static_cast<__int128>(b.x - a.x) * (c.y - a.y) -
                       static_cast<__int128>(b.y - a.y) * (c.x - a.x);
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Whether p, on the line through a and b, lies on the closed segment ab.
bool onSegment(const SysPoint& a, const SysPoint& b, const SysPoint& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether the closed segments ab and cd have a point in common.
bool segmentsMeet(const SysPoint& a, const SysPoint& b, const SysPoint& c, const SysPoint& d) {
    const int t1 = gridTurn(a, b, c), t2 = gridTurn(a, b, d);
    const int t3 = gridTurn(c, d, a), t4 = gridTurn(c, d, b);
    if (t1 * t2 < 0 && t3 * t4 < 0)
        return true;
    return (t1 == 0 && onSegment(a, b, c)) || (t2 == 0 && onSegment(a, b, d)) ||
           (t3 == 0 && onSegment(c, d, a)) || (t4 == 0 && onSegment(c, d, b));
}

// Whether edges i < j of a closed ring of n edges meet other than the ring
// allows: neighbours may share only their common vertex (and must not run
// back along each other from it), other edges nothing.
bool edgesClash(const Ring& r, size_t n, size_t i, size_t j) {
    const SysPoint &a = r[i], &b = r[i + 1], &c = r[j], &d = r[j + 1];
    if (j == i + 1 || (i == 0 && j == n - 1)) {
        const bool first = j == i + 1;
        const SysPoint& v = first ? b : a; // the shared vertex
        const SysPoint& p = first ? a : b; // the far end of edge i
        const SysPoint& q = first ? d : c; // the far end of edge j
        return gridTurn(p, v, q) == 0 && static_cast<__int128>(p.x - v.x) * (q.x - v.x) +
                                                 static_cast<__int128>(p.y - v.y) * (q.y - v.y) >
                                             0;
    }
    return segmentsMeet(a, b, c, d);
}

// A run of edges [first, last) of a ring along which x and y each never
// turn back, with the bounds of its end points (which hold the whole run).
struct MonotoneRun {
    size_t first, last;
    int64_t minx, miny, maxx, maxy;
};

inline MonotoneRun monotoneRun(const Ring& r, size_t first, size_t last) {
    const SysPoint &a = r[first], &b = r[last];
    return {first,
            last,
            std::min(a.x, b.x),
            std::min(a.y, b.y),
            std::max(a.x, b.x),
            std::max(a.y, b.y)};
}

bool runsApart(const MonotoneRun& a, const MonotoneRun& b) {
    return a.maxx < b.minx || b.maxx < a.minx || a.maxy < b.miny || b.maxy < a.miny;
}

// Whether an edge of run a clashes with an edge of run b (runs of different
// monotone stretches): the longer run is halved until single edges meet.
bool runsClash(const Ring& r, size_t n, const MonotoneRun& a, const MonotoneRun& b) {
    if (runsApart(a, b))
        return false;
    const size_t la = a.last - a.first, lb = b.last - b.first;
    if (la * lb <= 16) {
        // Few edges left: each pair whose bounds meet, without halving further.
        for (size_t i = a.first; i < a.last; ++i) {
            const int64_t x0 = std::min(r[i].x, r[i + 1].x), x1 = std::max(r[i].x, r[i + 1].x);
            const int64_t y0 = std::min(r[i].y, r[i + 1].y), y1 = std::max(r[i].y, r[i + 1].y);
            for (size_t j = b.first; j < b.last; ++j) {
                const SysPoint &c = r[j], &d = r[j + 1];
                if ((c.x < x0 && d.x < x0) || (c.x > x1 && d.x > x1) || (c.y < y0 && d.y < y0) ||
                    (c.y > y1 && d.y > y1))
                    continue;
                if (edgesClash(r, n, std::min(i, j), std::max(i, j)))
                    return true;
            }
        }
        return false;
    }
    if (la >= lb) {
        const size_t mid = a.first + la / 2;
        return runsClash(r, n, monotoneRun(r, a.first, mid), b) ||
               runsClash(r, n, monotoneRun(r, mid, a.last), b);
    }
    const size_t mid = b.first + lb / 2;
    return runsClash(r, n, a, monotoneRun(r, b.first, mid)) ||
           runsClash(r, n, a, monotoneRun(r, mid, b.last));
}

// The stretches of a closed ring of n edges along which x and y each never
// turn back, in ring order.
void monotoneRuns(const Ring& r, std::vector<MonotoneRun>& runs) {
    const size_t n = r.size() - 1;
    auto sign = [](int64_t v) { return (v > 0) - (v < 0); };
    runs.clear();
    size_t start = 0;
    int sx = 0, sy = 0;
    for (size_t i = 0; i < n; ++i) {
        const int dx = sign(r[i + 1].x - r[i].x), dy = sign(r[i + 1].y - r[i].y);
        // A turn back in x or y: dx and sx (or dy and sy) of opposite signs.
        if (dx * sx < 0 || dy * sy < 0) {
            runs.push_back(monotoneRun(r, start, i));
            start = i;
            sx = sy = 0;
        }
        sx = dx ? dx : sx;
        sy = dy ? dy : sy;
    }
    runs.push_back(monotoneRun(r, start, n));
}

// Whether a closed ring of distinct consecutive points (at least four with
// the closing one), cut into its monotone stretches `runs`, is simple: edges
// that follow each other share only their common vertex, others nothing (a
// ring touching itself at a point is not simple either). The test the
// engine's validity check makes of a polygon of one ring, exact on the grid.
//
// Two edges of one stretch cannot clash: a later edge lies wholly on or
// beyond the end of an earlier one in both coordinates, and consecutive
// points differ. Stretches are compared in order of their lowest x while
// their bounds meet, halving them down to single edges.
bool runsAreSimple(const Ring& r, std::vector<MonotoneRun>& runs) {
    const size_t n = r.size() - 1; // edges
    if (n < 3)
        return false;
    std::sort(runs.begin(), runs.end(),
              [](const MonotoneRun& a, const MonotoneRun& b) { return a.minx < b.minx; });
    for (size_t k = 0; k < runs.size(); ++k)
        for (size_t l = k + 1; l < runs.size() && runs[l].minx <= runs[k].maxx; ++l)
            if (runsClash(r, n, runs[k], runs[l]))
                return false;
    return true;
}

bool ringIsSimple(const Ring& r) {
    if (r.size() < 4)
        return false;
    std::vector<MonotoneRun> runs;
    monotoneRuns(r, runs);
    return runsAreSimple(r, runs);
}

bool envCovers(const RingInfo& a, const RingInfo& b) {
    return a.minx <= b.minx && a.miny <= b.miny && a.maxx >= b.maxx && a.maxy >= b.maxy;
}
bool envMeets(const RingInfo& a, const RingInfo& b) {
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

// Appends ring r as one subpart of the record, its points reversed or not
// (the ring's points are handed over: r is used up).
void appendRing(SgShapeRec& s, const Snapped& in, RingInfo& r, bool reversed) {
    if (in.hasZ || in.hasM) {
        std::vector<int32_t> idx = r.idx;
        if (reversed)
            std::reverse(idx.begin(), idx.end());
        appendSubpart(s, in, idx);
        return;
    }
    s.subparts.push_back(s.numPoints());
    if (s.pts.empty()) {
        // The first ring's points become the record's.
        if (reversed)
            std::reverse(r.pts.begin(), r.pts.end());
        s.pts = std::move(r.pts);
        return;
    }
    const size_t need = s.pts.size() + r.pts.size();
    if (s.pts.capacity() < need)
        s.pts.reserve(std::max(need, 2 * s.pts.capacity()));
    if (reversed)
        s.pts.insert(s.pts.end(), r.pts.rbegin(), r.pts.rend());
    else
        s.pts.insert(s.pts.end(), r.pts.begin(), r.pts.end());
}

int buildPolygon(const Snapped& in, SgShapeRec& s) {
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    std::vector<RingInfo> rings;
    const bool extra = in.hasZ || in.hasM;
    std::vector<MonotoneRun> runs;
    for (size_t p = 0; p < in.starts.size(); ++p) {
        RingInfo r;
        // The ring's points without consecutive repeats (their indexes kept
        // only for Z and measures).
        const int32_t first = in.starts[p], end = in.partEnd(p);
        if (extra) {
            r.pts.reserve(static_cast<size_t>(end - first) + 1);
            r.idx.reserve(static_cast<size_t>(end - first) + 1);
            for (int32_t i = first; i < end; ++i)
                if (r.pts.empty() || r.pts.back() != in.pts[i]) {
                    r.pts.push_back(in.pts[i]);
                    r.idx.push_back(i);
                }
        } else {
            // Without branches: each point is written, and the write
            // position moves on past the ones that differ from the last.
            const size_t count = static_cast<size_t>(end - first);
            r.pts.resize(count + 1);
            const SysPoint* from = in.pts.data() + first;
            SysPoint* to = r.pts.data();
            SysPoint last = from[0];
            to[0] = last;
            size_t kept = 1;
            for (size_t i = 1; i < count; ++i) {
                const SysPoint q = from[i];
                to[kept] = q;
                kept += static_cast<size_t>((q.x != last.x) | (q.y != last.y));
                last = q;
            }
            r.pts.resize(kept);
        }
        if (r.pts.size() >= 2 && r.pts.front() == r.pts.back()) {
            r.pts.pop_back();
            if (extra)
                r.idx.pop_back();
        }
        if (r.pts.size() < 3)
            continue; // collapsed on the grid
        r.pts.push_back(r.pts.front());
        if (extra)
            r.idx.push_back(r.idx.front());
        // Twice the signed area and the bounds in one pass.
        {
            const SysPoint* q = r.pts.data();
            const size_t m = r.pts.size() - 1;
            __int128 area2 = 0;
            int64_t minx = q[0].x, maxx = q[0].x, miny = q[0].y, maxy = q[0].y;
            // Relative to the first point keeps the products small.
            const int64_t bx = q[0].x, by = q[0].y;
            for (size_t i = 0; i < m; ++i) {
                area2 += static_cast<__int128>(q[i].x - bx) * (q[i + 1].y - by) -
                         static_cast<__int128>(q[i + 1].x - bx) * (q[i].y - by);
                minx = std::min(minx, q[i + 1].x);
                maxx = std::max(maxx, q[i + 1].x);
                miny = std::min(miny, q[i + 1].y);
                maxy = std::max(maxy, q[i + 1].y);
            }
            r.area2 = area2;
            r.minx = minx;
            r.maxx = maxx;
            r.miny = miny;
            r.maxy = maxy;
        }
        if (r.area2 == 0) {
            // A ring along one line is a sliver; one whose lobes cancel crosses itself.
            if (collinear(r.pts))
                continue;
            return SG_SELF_INTERSECTING;
        }
        monotoneRuns(r.pts, runs);
        if (!runsAreSimple(r.pts, runs))
            return SG_SELF_INTERSECTING;
        rings.push_back(std::move(r));
    }
    if (rings.empty())
        return SG_ZERO_AREA_POLYGON;
    if (rings.size() == 1) {
        // One ring has nothing to nest in; its engine form is made when
        // first needed, running the way the caller gave it.
        RingInfo& only = rings[0];
        const bool reversed = only.area2 > 0; // shells clockwise
        s.parts.push_back(0);
        appendRing(s, in, only, reversed);
        setEntity(s, SG_SHAPE_AREA);
        s.engine.reversed = reversed;
        return SG_SUCCESS;
    }
    for (RingInfo& r : rings) {
        r.poly = makePolygon(r.pts, {});
        if (!r.poly)
            return SG_FAILURE;
    }

    // Nest the rings: larger rings first, each ring's parent is the smallest
    // ring that covers it; crossing rings are refused. Candidates come from
    // an envelope tree, so many separate rings cost little.
    std::vector<size_t> order(rings.size());
    std::iota(order.begin(), order.end(), 0);
    auto absArea = [&](size_t i) { return rings[i].area2 < 0 ? -rings[i].area2 : rings[i].area2; };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return absArea(a) > absArea(b); });
    std::vector<size_t> rank(rings.size());
    for (size_t pi = 0; pi < order.size(); ++pi)
        rank[order[pi]] = pi;
    std::unique_ptr<GEOSSTRtree, TreeDeleter> tree(GEOSSTRtree_create_r(h, 10));
    if (!tree)
        return SG_FAILURE;
    for (size_t k = 0; k < rings.size(); ++k)
        GEOSSTRtree_insert_r(h, tree.get(), rings[k].poly.get(), &rank[k]);
    std::vector<size_t> candidates;
    for (size_t pi = 0; pi < order.size(); ++pi) {
        RingInfo& ri = rings[order[pi]];
        // Ranks of the larger rings whose envelopes meet this one's.
        candidates.clear();
        struct Query {
            std::vector<size_t>* out;
            size_t below;
        } query{&candidates, pi};
        GEOSSTRtree_query_r(
            h, tree.get(), ri.poly.get(),
            [](void* item, void* user) {
                auto* q = static_cast<Query*>(user);
                size_t r = *static_cast<size_t*>(item);
                if (r < q->below)
                    q->out->push_back(r);
            },
            &query);
        std::sort(candidates.begin(), candidates.end());
        for (size_t pj : candidates) {
            RingInfo& rj = rings[order[pj]];
            if (!envMeets(rj, ri))
                continue;
            if (envCovers(rj, ri)) {
                if (!rj.prepared)
                    rj.prepared.reset(GEOSPrepare_r(h, rj.poly.get()));
                if (!rj.prepared)
                    return SG_FAILURE;
                char c = GEOSPreparedCovers_r(h, rj.prepared.get(), ri.poly.get());
                if (c == 2)
                    return SG_FAILURE;
                if (c) {
                    ri.parent = static_cast<int>(order[pj]);
                    continue;
                }
            }
            char crossing = GEOSRelatePattern_r(h, rj.poly.get(), ri.poly.get(), "T********");
            if (crossing == 2)
                return SG_FAILURE;
            if (crossing)
                return SG_POLY_SHELLS_OVERLAP;
        }
        ri.depth = ri.parent < 0 ? 0 : rings[ri.parent].depth + 1;
    }

    // Shells (even depth) in input order, each followed by its holes.
    std::vector<std::vector<size_t>> holesOf(rings.size());
    for (size_t k = 0; k < rings.size(); ++k)
        if (rings[k].depth % 2)
            holesOf[rings[k].parent].push_back(k);
    for (size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].depth % 2)
            continue;
        s.parts.push_back(s.numSubparts());
        appendRing(s, in, rings[i], rings[i].area2 > 0); // shells clockwise
        for (size_t k : holesOf[i])
            appendRing(s, in, rings[k], rings[k].area2 < 0); // holes counter-clockwise
    }
    setEntity(s, SG_SHAPE_AREA);
    GeomPtr whole;
    if (int rc = shapeToGeos(s, whole))
        return rc;
    char valid = GEOSisValid_r(h, whole.get());
    if (valid == 2)
        return SG_FAILURE;
    if (!valid)
        return SG_SHAPE_INTEGRITY_ERROR;
    keepEngineGeometry(s, std::move(whole));
    return SG_SUCCESS;
}

// Whether the caller's ring (part p of points, before rounding) is a valid
// polygon ring in its own coordinates.
bool callerRingValid(const Snapped& in, size_t p, const SG_POINT* points) {
    GEOSContextHandle_t h = geosContext();
    std::vector<double> xy;
    for (int32_t i = in.starts[p]; i < in.partEnd(p); ++i) {
        const SG_POINT& q = points[i];
        if (xy.empty() || q.x != xy[xy.size() - 2] || q.y != xy.back()) {
            xy.push_back(q.x);
            xy.push_back(q.y);
        }
    }
    if (xy.size() >= 4 && (xy[0] != xy[xy.size() - 2] || xy[1] != xy.back())) {
        xy.push_back(xy[0]);
        xy.push_back(xy[1]);
    }
    if (xy.size() < 8)
        return false;
    GEOSCoordSequence* seq =
        GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    GEOSGeometry* ring = seq ? GEOSGeom_createLinearRing_r(h, seq) : nullptr;
    if (!ring) {
        if (seq)
            GEOSCoordSeq_destroy_r(h, seq);
        return false;
    }
    GeomPtr poly(GEOSGeom_createPolygon_r(h, ring, nullptr, 0));
    if (!poly) {
        GEOSGeom_destroy_r(h, ring);
        return false;
    }
    return GEOSisValid_r(h, poly.get()) == 1;
}

// Rings that rounding onto the grid made cross or run back along
// themselves, though the caller's rings are sound: a vertex a hair beside
// another edge of its ring can land on it or past it, folding a sliver of
// less than one unit over the edge. Such a ring is mended on the grid (its
// area taken without the folded sliver, then snap rounded onto the grid)
// and becomes the rings of the result; sound rings are kept as they are.
// False when no ring needed mending, when a ring already crosses itself in
// the caller's coordinates (refused as such), or with Z or measures (which
// the mended vertices would not have).
bool mendRoundedRings(const Snapped& in, const SG_POINT* points, int64_t limit, Snapped& out) {
    if (in.hasZ || in.hasM)
        return false;
    GEOSContextHandle_t h = geosContext();
    bool mended = false;
    for (size_t p = 0; p < in.starts.size(); ++p) {
        std::vector<int32_t> idx = distinctRun(in, p);
        Ring pts;
        for (int32_t i : idx)
            pts.push_back(in.pts[i]);
        if (pts.size() >= 2 && pts.front() == pts.back())
            pts.pop_back();
        bool broken = false;
        if (pts.size() >= 3) {
            pts.push_back(pts.front());
            const __int128 area2 = ringArea2(pts.data(), pts.size());
            broken = area2 == 0 ? !collinear(pts) : !ringIsSimple(pts);
        }
        if (!broken) {
            out.starts.push_back(static_cast<int32_t>(out.pts.size()));
            for (int32_t i : idx)
                out.pts.push_back(in.pts[i]);
            continue;
        }
        if (!callerRingValid(in, p, points))
            return false;
        GeomPtr poly = makePolygon(pts, {});
        if (!poly)
            return false;
        // A zero buffer keeps the area the ring winds around the way most of
        // it does and drops a fold wound the other way.
        GeomPtr area(GEOSBuffer_r(h, poly.get(), 0.0, 8));
        GeomPtr grid(area ? GEOSGeom_setPrecision_r(h, area.get(), 1.0, 0) : nullptr);
        Pieces pieces;
        if (!grid || collectPieces(h, grid.get(), limit, pieces) != SG_SUCCESS)
            return false;
        for (const std::vector<Ring>& polygon : pieces.polygons)
            for (const Ring& r : polygon) {
                out.starts.push_back(static_cast<int32_t>(out.pts.size()));
                out.pts.insert(out.pts.end(), r.begin(), r.end());
            }
        mended = true;
    }
    return mended && !out.pts.empty();
}

} // namespace

extern "C" {

int SgShapeGeneratePoint(int32_t pointCount, const SG_POINT* points, const double* z,
                         const double* m, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    return guarded([&]() -> int {
        Snapped in;
        if (pointCount > 0) {
            // Every point is a part of its own.
            std::vector<int32_t> offs(pointCount);
            std::iota(offs.begin(), offs.end(), 0);
            if (int rc =
                    snapInput(shape->cref, pointCount, pointCount, offs.data(), points, z, m, in))
                return rc;
        } else if (int rc = snapInput(shape->cref, pointCount, 0, nullptr, points, z, m, in)) {
            return rc;
        }
        SgShapeRec built = emptyLike(*shape, in);
        for (size_t i = 0; i < in.pts.size(); ++i) {
            built.parts.push_back(static_cast<int32_t>(i));
            appendSubpart(built, in, {static_cast<int32_t>(i)});
        }
        return commit(built, *shape, SG_SHAPE_POINT);
    });
}

int SgShapeGenerateLine(int32_t pointCount, int32_t partCount, const int32_t* partOffsets,
                        const SG_POINT* points, const double* z, const double* m, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    return guarded([&]() -> int {
        Snapped in;
        if (int rc = snapInput(shape->cref, pointCount, partCount, partOffsets, points, z, m, in))
            return rc;
        SgShapeRec built = emptyLike(*shape, in);
        for (size_t p = 0; p < in.starts.size(); ++p) {
            std::vector<int32_t> idx = distinctRun(in, p);
            if (idx.size() < 2)
                return SG_TOO_FEW_POINTS;
            built.parts.push_back(built.numSubparts());
            appendSubpart(built, in, idx);
        }
        return commit(built, *shape, SG_SHAPE_LINE);
    });
}

// Beside what shapegeom.h states: a ring sound in the caller's coordinates
// that crosses itself only once rounded onto the grid (a vertex a hair beside
// another edge landing on or past it) is mended there (without Z or measures
// only; with them it gives SG_SELF_INTERSECTING).
int SgShapeGeneratePolygon(int32_t pointCount, int32_t partCount, const int32_t* partOffsets,
                           const SG_POINT* points, const double* z, const double* m,
                           SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    return guarded([&]() -> int {
        Snapped in;
        if (int rc = snapInput(shape->cref, pointCount, partCount, partOffsets, points, z, m, in))
            return rc;
        SgShapeRec built = emptyLike(*shape, in);
        if (pointCount > 0) {
            int rc = buildPolygon(in, built);
            Snapped mended;
            if (rc == SG_SELF_INTERSECTING &&
                mendRoundedRings(in, points, maxStored(shape->cref.precision), mended)) {
                built = emptyLike(*shape, mended);
                rc = buildPolygon(mended, built);
            }
            if (rc)
                return rc;
        }
        return commit(built, *shape, SG_SHAPE_AREA);
    });
}

} // extern "C"
