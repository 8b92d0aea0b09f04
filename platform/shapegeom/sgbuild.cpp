// Building shapes from coordinate arrays: points, lines and polygons.
#include "sggeos.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

using namespace sg;

namespace sg {

#if defined(__SSE2__)
// Plain x and y snapped two lanes at once, rounded half away from zero as
// roundStored does: |s| below 2^51 (and `bound`) is rounded to nearest with
// ties to even by adding and taking away 2^52, a tie then moved up (the
// difference |s| - rounded is exact), and the integer read from the bits of
// rounded + 2^52. False when a value is not finite or not below the bound:
// the exact pass then names it.
#if defined(__x86_64__) && defined(__GNUC__)
// The same, four lanes (two points) at once, on machines with AVX2; an odd
// last point is left to the caller. Each lane's arithmetic is the
// two-lane pass's, so the results are the same to the bit.
__attribute__((target("avx2"))) bool snapFourLanes(const double* xy, size_t pairs, double ox,
                                                   double oy, double u, double bound,
                                                   SysPoint* to) {
    const __m256d origin = _mm256_set_pd(oy, ox, oy, ox);
    const __m256d units = _mm256_set1_pd(u);
    const __m256d limit = _mm256_set1_pd(std::min(bound, 2251799813685248.0));
    const __m256d magic = _mm256_set1_pd(4503599627370496.0);
    const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
    const __m256d signBit = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
    __m256d ok = _mm256_cmp_pd(zero, zero, _CMP_EQ_OQ);
    for (size_t i = 0; i < pairs; ++i) {
        const __m256d s = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(xy + 4 * i), origin), units);
        const __m256d a = _mm256_andnot_pd(signBit, s);
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(a, limit, _CMP_LE_OS));
        __m256d r = _mm256_sub_pd(_mm256_add_pd(a, magic), magic);
        r = _mm256_add_pd(r,
                          _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(a, r), half, _CMP_EQ_OQ), one));
        __m256i k = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(r, magic)),
                                     _mm256_castpd_si256(magic));
        const __m256i negative = _mm256_castpd_si256(_mm256_cmp_pd(s, zero, _CMP_LT_OS));
        k = _mm256_sub_epi64(_mm256_xor_si256(k, negative), negative);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&to[2 * i]), k);
    }
    return _mm256_movemask_pd(ok) == 15;
}
#endif

bool snapPairs(const double* xy, size_t n, double ox, double oy, double u, double bound,
               SysPoint* to) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && n >= 2) {
        const size_t pairs = n / 2;
        if (!snapFourLanes(xy, pairs, ox, oy, u, bound, to))
            return false;
        xy += 4 * pairs;
        to += 2 * pairs;
        n -= 2 * pairs;
    }
#endif
    const __m128d origin = _mm_set_pd(oy, ox);
    const __m128d units = _mm_set1_pd(u);
    const __m128d limit = _mm_set1_pd(std::min(bound, 2251799813685248.0));
    const __m128d magic = _mm_set1_pd(4503599627370496.0);
    const __m128d half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
    const __m128d signBit = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
    __m128d ok = _mm_cmpeq_pd(zero, zero);
    for (size_t i = 0; i < n; ++i) {
        const __m128d s = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(xy + 2 * i), origin), units);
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
#else
bool snapPairs(const double*, size_t, double, double, double, double, SysPoint*) {
    return false;
}
#endif

} // namespace sg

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
        if (snapPairs(&points[0].x, static_cast<size_t>(pointCount), ox, oy, u, lim, to))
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

struct MonotoneRun {
    size_t first, last;
    int64_t minx, miny, maxx, maxy;
};

inline MonotoneRun monotoneRun(const SysPoint* r, size_t first, size_t last) {
    const SysPoint &a = r[first], &b = r[last];
    return {first,
            last,
            std::min(a.x, b.x),
            std::min(a.y, b.y),
            std::max(a.x, b.x),
            std::max(a.y, b.y)};
}

// A ring's stretches by bands of y: band b of height h from y0 lists the
// stretches whose y extent meets it (items[start[b]] up to items[start[b +
// 1]]), so that a point test visits the stretches near its y alone.
struct RunBands {
    int64_t y0 = 0;
    uint64_t h = 1;
    std::vector<uint32_t> start, items;
};

struct RingInfo {
    std::vector<int32_t> idx; // closed; kept only with Z or measures
    Ring pts;
    __int128 area2 = 0;
    int64_t minx = 0, miny = 0, maxx = 0, maxy = 0;
    std::vector<MonotoneRun> runs; // the ring's stretches, in ring order
    GeomPtr poly;                  // made when first needed
    PreparedPtr prepared;
    int depth = 0;
    int parent = -1;
    int pointTests = 0; // the point tests made against the ring
    RunBands bands;     // made at its second point test, when worth it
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
bool edgesClash(const SysPoint* r, size_t n, size_t i, size_t j) {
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
// Appends run [first, last) of r (kept out of line: the loops that find
// runs stay small).
__attribute__((noinline)) void pushRun(std::vector<MonotoneRun>& runs, const SysPoint* r,
                                       size_t first, size_t last) {
    runs.push_back(monotoneRun(r, first, last));
}

// Whether edge cd lies wholly beyond the bounds x0..x1, y0..y1 of another
// edge on some side (tested without a branch for each side: which side,
// if any, is anyone's guess in the loops over a few edges).
inline bool edgeBoundsApart(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const SysPoint& c,
                            const SysPoint& d) {
    return ((c.x < x0) & (d.x < x0)) | ((c.x > x1) & (d.x > x1)) | ((c.y < y0) & (d.y < y0)) |
           ((c.y > y1) & (d.y > y1));
}

// Whether stop(i, j) holds for some edge i of stretch a of ring r and edge
// j of stretch b of ring q whose bounds meet (asked in order, until it
// does).
template <class Stop>
bool anyEdgesWhoseBoundsMeet(const SysPoint* r, const MonotoneRun& a, const SysPoint* q,
                             const MonotoneRun& b, Stop stop) {
    for (size_t i = a.first; i < a.last; ++i) {
        const int64_t x0 = std::min(r[i].x, r[i + 1].x), x1 = std::max(r[i].x, r[i + 1].x);
        const int64_t y0 = std::min(r[i].y, r[i + 1].y), y1 = std::max(r[i].y, r[i + 1].y);
        for (size_t j = b.first; j < b.last; ++j)
            if (!edgeBoundsApart(x0, y0, x1, y1, q[j], q[j + 1]) && stop(i, j))
                return true;
    }
    return false;
}

bool runsApart(const MonotoneRun& a, const MonotoneRun& b) {
    return a.maxx < b.minx || b.maxx < a.minx || a.maxy < b.miny || b.maxy < a.miny;
}

// Whether the run ending at vertex v (edge v-1 -> v) and the one starting at
// w (edge w -> w+1, the same point as v) lie on opposite sides of it but for
// it: in x or y the edge into v rises (or falls) and so does the edge out.
// Each run being monotone, the first then lies wholly before the vertex in
// that coordinate and the second wholly after it.
inline bool leaveApart(const SysPoint* r, size_t v, size_t w) {
    const int64_t ix = r[v].x - r[v - 1].x, iy = r[v].y - r[v - 1].y;
    const int64_t ox = r[w + 1].x - r[w].x, oy = r[w + 1].y - r[w].y;
    return (ix > 0 && ox > 0) || (ix < 0 && ox < 0) || (iy > 0 && oy > 0) || (iy < 0 && oy < 0);
}

// Whether an edge of run a clashes with an edge of run b (runs of different
// monotone stretches): the longer run is halved until single edges meet.
bool runsClash(const SysPoint* r, size_t n, const MonotoneRun& a, const MonotoneRun& b) {
    if (runsApart(a, b))
        return false;
    // Runs that follow each other along the ring share their common vertex;
    // when they leave it to opposite sides they share nothing else.
    if ((a.last == b.first || (a.last == n && b.first == 0)) && leaveApart(r, a.last, b.first))
        return false;
    if ((b.last == a.first || (b.last == n && a.first == 0)) && leaveApart(r, b.last, a.first))
        return false;
    const size_t la = a.last - a.first, lb = b.last - b.first;
    if (la * lb <= 16) {
        // Few edges left: each pair whose bounds meet, without halving further.
        return anyEdgesWhoseBoundsMeet(r, a, r, b, [&](size_t i, size_t j) {
            return edgesClash(r, n, std::min(i, j), std::max(i, j));
        });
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
void monotoneRuns(const SysPoint* r, size_t n, std::vector<MonotoneRun>& runs) {
    runs.clear();
    size_t start = 0;
    // The stretch's steps or'ed together, and their negations: a sign bit
    // set in both says it has stepped both ways in that coordinate (steps
    // are below 2^63 in size).
    int64_t xs = 0, xr = 0, ys = 0, yr = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t dx = r[i + 1].x - r[i].x, dy = r[i + 1].y - r[i].y;
        xs |= dx;
        xr |= -dx;
        ys |= dy;
        yr |= -dy;
        if (__builtin_expect(((xs & xr) | (ys & yr)) < 0, 0)) {
            pushRun(runs, r, start, i);
            start = i;
            xs = dx;
            xr = -dx;
            ys = dy;
            yr = -dy;
        }
    }
    runs.push_back(monotoneRun(r, start, n));
}

// A ring's points without consecutive repeats, closed, with twice its signed
// area and its monotone stretches, in one pass: `count` points from `from`
// (at least one) go to `to` (room for count + 1; may be `from` itself). The
// number of points of the closed ring, or 0 when it has fewer than three
// distinct ones.
size_t tidyPlainRing(const SysPoint* from, size_t count, SysPoint* to, __int128& area2,
                     std::vector<MonotoneRun>& runs) {
    runs.clear();
    const SysPoint first = from[0];
    // The area by trapezoids, y taken from the first point's (keeps the
    // factors small): 2A = -sum dx * (y0 + y1).
    const int64_t base2 = 2 * first.y;
    __int128 area = 0;
    // The stretches as monotoneRuns finds them.
    int64_t xs = 0, xr = 0, ys = 0, yr = 0;
    size_t start = 0, kept = 1;
    SysPoint last = first;
    to[0] = first;
    auto edgeTo = [&](const SysPoint q) {
        const int64_t dx = q.x - last.x, dy = q.y - last.y;
        area -= static_cast<__int128>(dx) * (last.y + q.y - base2);
        xs |= dx;
        xr |= -dx;
        ys |= dy;
        yr |= -dy;
        if (__builtin_expect(((xs & xr) | (ys & yr)) < 0, 0)) {
            pushRun(runs, to, start, kept - 1);
            start = kept - 1;
            xs = dx;
            xr = -dx;
            ys = dy;
            yr = -dy;
        }
        to[kept++] = q;
        last = q;
    };
    for (size_t i = 1; i < count; ++i) {
        const SysPoint q = from[i];
        if (q.x != last.x || q.y != last.y)
            edgeTo(q);
    }
    if (last != first)
        edgeTo(first); // closes the ring
    if (kept < 4)
        return 0;
    runs.push_back(monotoneRun(to, start, kept - 1));
    area2 = area;
    return kept;
}

// Visits each pair of stretches k < l (of `count`, runAt(k) giving one)
// whose bounds meet, once each, in no particular order; visit(k, l) gives
// false to stop. False when stopped.
//
// The stretches of a ring follow its line, so that most pairs that overlap
// in x lie far apart in y (a sweep in x meets some twenty for each pair
// whose bounds meet, on a coast): pairs are found in a grid of square cells
// over their bounds, cells about twice as wide as a stretch, each pair in
// the cell of the low corner of the two bounds' overlap. Few stretches, or
// stretches long enough to fill many cells, are swept in order of their
// lowest x instead, while their bounds meet in x. (The visits must not
// come back here: the lists are the thread's.)
template <class RunAt, class Visit> bool forRunsThatMeet(size_t count, RunAt runAt, Visit visit) {
    // A cell's entry: a stretch's bounds and its number, so that a cell's
    // stretches are read in a row.
    struct Entry {
        int64_t minx, miny, maxx, maxy;
        size_t run;
    };
    struct Scratch {
        std::vector<uint32_t> start, fill;
        std::vector<Entry> items;
        std::vector<std::pair<int64_t, uint32_t>> keys;
    };
    thread_local Scratch scratch;
    // (Lists grown for a huge shape are not kept.)
    struct Trim {
        ~Trim() {
            constexpr size_t kKept = size_t(1) << 20;
            if (scratch.start.capacity() > kKept || scratch.fill.capacity() > kKept ||
                scratch.items.capacity() > kKept || scratch.keys.capacity() > kKept)
                scratch = Scratch();
        }
    } trim;
    constexpr size_t kFewRuns = 48, kEntriesPerRun = 6, kCellsPerRun = 16;
    bool gridded = count >= kFewRuns && count <= UINT32_MAX / (2 * kEntriesPerRun);
    int64_t x0 = 0, y0 = 0;
    unsigned shift = 0;
    uint64_t columns = 0;
    if (gridded) {
        int64_t x1 = runAt(0).maxx, y1 = runAt(0).maxy;
        x0 = runAt(0).minx;
        y0 = runAt(0).miny;
        for (size_t k = 1; k < count; ++k) {
            const MonotoneRun& run = runAt(k);
            x0 = std::min(x0, run.minx);
            y0 = std::min(y0, run.miny);
            x1 = std::max(x1, run.maxx);
            y1 = std::max(y1, run.maxy);
        }
        const uint64_t w = static_cast<uint64_t>(x1) - static_cast<uint64_t>(x0);
        const uint64_t h = static_cast<uint64_t>(y1) - static_cast<uint64_t>(y0);
        // Cells a power of two wide, about twice a stretch's mean extent (a
        // stretch then covers a few), and no more than kCellsPerRun cells
        // for each stretch in all.
        unsigned __int128 extents = 0;
        for (size_t k = 0; k < count; ++k) {
            const MonotoneRun& run = runAt(k);
            extents += std::max(static_cast<uint64_t>(run.maxx) - static_cast<uint64_t>(run.minx),
                                static_cast<uint64_t>(run.maxy) - static_cast<uint64_t>(run.miny));
        }
        const uint64_t extent = static_cast<uint64_t>(extents / count);
        while (shift < 63 && (uint64_t(1) << shift) < 2 * extent)
            ++shift;
        const uint64_t most = kCellsPerRun * count;
        auto tooMany = [&](unsigned sh) {
            const uint64_t across = (w >> sh) + 1, down = (h >> sh) + 1;
            return across > most || down > most / across;
        };
        while (shift < 63 && tooMany(shift))
            ++shift;
        columns = (w >> shift) + 1;
        const size_t cells = static_cast<size_t>(columns * ((h >> shift) + 1));
        // The columns and rows of the cells a stretch's bounds cover.
        struct Cells {
            uint64_t cx0, cx1, cy0, cy1;
        };
        auto cellsOf = [&](const MonotoneRun& run) {
            return Cells{(static_cast<uint64_t>(run.minx) - x0) >> shift,
                         (static_cast<uint64_t>(run.maxx) - x0) >> shift,
                         (static_cast<uint64_t>(run.miny) - y0) >> shift,
                         (static_cast<uint64_t>(run.maxy) - y0) >> shift};
        };
        // The cells each stretch covers, counted; too many in all, the sweep.
        scratch.start.assign(cells + 1, 0);
        uint32_t* start = scratch.start.data();
        size_t entries = 0;
        for (size_t k = 0; k < count && gridded; ++k) {
            const auto [cx0, cx1, cy0, cy1] = cellsOf(runAt(k));
            const unsigned __int128 covered =
                static_cast<unsigned __int128>(cx1 - cx0 + 1) * (cy1 - cy0 + 1);
            if (covered > kEntriesPerRun * count - entries) {
                gridded = false;
                break;
            }
            entries += static_cast<size_t>(covered);
            for (uint64_t cy = cy0; cy <= cy1; ++cy)
                for (uint64_t cx = cx0; cx <= cx1; ++cx)
                    ++start[cy * columns + cx + 1];
        }
        if (gridded) {
            for (size_t c = 0; c < cells; ++c)
                start[c + 1] += start[c];
            scratch.items.resize(entries);
            Entry* items = scratch.items.data();
            scratch.fill.assign(start, start + cells);
            uint32_t* fill = scratch.fill.data();
            // Each stretch is met with the stretches of its cells that came
            // before it, then joins them.
            for (size_t k = 0; k < count; ++k) {
                const MonotoneRun& run = runAt(k);
                const Entry b{run.minx, run.miny, run.maxx, run.maxy, k};
                const auto [cx0, cx1, cy0, cy1] = cellsOf(run);
                for (uint64_t cy = cy0; cy <= cy1; ++cy)
                    for (uint64_t cx = cx0; cx <= cx1; ++cx) {
                        const uint64_t c = cy * columns + cx;
                        for (uint32_t i = start[c], end = fill[c]; i < end; ++i) {
                            const Entry& a = items[i];
                            if ((a.maxx < b.minx) | (b.maxx < a.minx) | (a.maxy < b.miny) |
                                (b.maxy < a.miny))
                                continue; // (one branch: which side is anyone's guess)
                            // The pair's own cell: the low corner of their overlap.
                            const uint64_t ox =
                                (static_cast<uint64_t>(std::max(a.minx, b.minx)) - x0) >> shift;
                            const uint64_t oy =
                                (static_cast<uint64_t>(std::max(a.miny, b.miny)) - y0) >> shift;
                            if (oy * columns + ox == c && !visit(a.run, k))
                                return false;
                        }
                        items[fill[c]++] = b;
                    }
            }
            return true;
        }
    }
    // The sweep: stretches by lowest x, while their bounds meet in x.
    std::vector<std::pair<int64_t, uint32_t>>& keys = scratch.keys;
    keys.resize(count);
    for (size_t k = 0; k < count; ++k)
        keys[k] = {runAt(k).minx, static_cast<uint32_t>(k)};
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < count; ++k) {
        const MonotoneRun& a = runAt(keys[k].second);
        for (size_t l = k + 1; l < count && keys[l].first <= a.maxx; ++l) {
            const MonotoneRun& b = runAt(keys[l].second);
            if (b.maxy < a.miny || a.maxy < b.miny)
                continue;
            const uint32_t i = std::min(keys[k].second, keys[l].second);
            const uint32_t j = std::max(keys[k].second, keys[l].second);
            if (!visit(i, j))
                return false;
        }
    }
    return true;
}

// Whether a closed ring of n edges of distinct consecutive points (at least
// three), cut into its monotone stretches `runs`, is simple: edges that
// follow each other share only their common vertex, others nothing (a ring
// touching itself at a point is not simple either). The test the engine's
// validity check makes of a polygon of one ring, exact on the grid.
//
// Two edges of one stretch cannot clash: a later edge lies wholly on or
// beyond the end of an earlier one in both coordinates, and consecutive
// points differ. Stretches are compared in order of their lowest x while
// their bounds meet, halving them down to single edges.
bool runsAreSimple(const SysPoint* r, size_t n, std::vector<MonotoneRun>& runs) {
    if (n < 3)
        return false;
    return forRunsThatMeet(
        runs.size(), [&runs](size_t k) -> const MonotoneRun& { return runs[k]; },
        [&](size_t k, size_t l) { return !runsClash(r, n, runs[k], runs[l]); });
}

bool ringIsSimple(const Ring& r) {
    if (r.size() < 4)
        return false;
    std::vector<MonotoneRun> runs;
    monotoneRuns(r.data(), r.size() - 1, runs);
    return runsAreSimple(r.data(), r.size() - 1, runs);
}

// Walks the pairs of edges of stretch a of ring r and stretch b of another
// ring q that have a point in common (the closed segments), halving the
// longer stretch down to a few edges; visit(i, j) gives false to stop the
// walk. False when the walk was stopped.
template <class Visit>
bool walkMeetingEdges(const SysPoint* r, const MonotoneRun& a, const SysPoint* q,
                      const MonotoneRun& b, Visit& visit) {
    if (runsApart(a, b))
        return true;
    const size_t la = a.last - a.first, lb = b.last - b.first;
    if (la * lb <= 16) {
        return !anyEdgesWhoseBoundsMeet(r, a, q, b, [&](size_t i, size_t j) {
            return segmentsMeet(r[i], r[i + 1], q[j], q[j + 1]) && !visit(i, j);
        });
    }
    if (la >= lb) {
        const size_t mid = a.first + la / 2;
        return walkMeetingEdges(r, monotoneRun(r, a.first, mid), q, b, visit) &&
               walkMeetingEdges(r, monotoneRun(r, mid, a.last), q, b, visit);
    }
    const size_t mid = b.first + lb / 2;
    return walkMeetingEdges(r, a, q, monotoneRun(q, b.first, mid), visit) &&
           walkMeetingEdges(r, a, q, monotoneRun(q, mid, b.last), visit);
}

// Whether the closed segments of stretch a of ring r and stretch b of
// another ring q have any point in common.
bool runsMeet(const SysPoint* r, const MonotoneRun& a, const SysPoint* q, const MonotoneRun& b) {
    auto stop = [](size_t, size_t) { return false; };
    return !walkMeetingEdges(r, a, q, b, stop);
}

// Whether point p, on no edge of the closed ring r of n edges, lies inside
// it (crossings of a ray towards rising x, exact on the grid).
bool insideRing(const SysPoint* r, size_t n, const SysPoint& p) {
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const SysPoint &a = r[i], &b = r[i + 1];
        if ((a.y > p.y) != (b.y > p.y)) {
            const __int128 o = static_cast<__int128>(b.x - a.x) * (p.y - a.y) -
                               static_cast<__int128>(b.y - a.y) * (p.x - a.x);
            if (b.y > a.y ? o > 0 : o < 0)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

namespace sg {

namespace {

// The polygon of one ring a shape holds, closed, with no point repeated
// next to itself, simple on the grid; its stretches go to `runs` and its
// bounds to the view. False for anything else.
struct SimpleRing {
    const SysPoint* pts = nullptr;
    size_t edges = 0;
    int64_t minx = 0, miny = 0, maxx = 0, maxy = 0;
};

bool simpleRingOf(const SgShapeRec& s, std::vector<MonotoneRun>& runs, SimpleRing& v) {
    if (s.kind() != SG_SHAPE_AREA || s.isNil() || s.numSubparts() != 1)
        return false;
    const SysPoint* r = s.pts.data();
    const size_t count = s.pts.size();
    if (count < 4 || r[0] != r[count - 1])
        return false;
    for (size_t i = 0; i + 1 < count; ++i)
        if (r[i] == r[i + 1])
            return false;
    v.pts = r;
    v.edges = count - 1;
    monotoneRuns(r, v.edges, runs);
    v.minx = v.maxx = r[0].x;
    v.miny = v.maxy = r[0].y;
    for (const MonotoneRun& run : runs) {
        v.minx = std::min(v.minx, run.minx);
        v.miny = std::min(v.miny, run.miny);
        v.maxx = std::max(v.maxx, run.maxx);
        v.maxy = std::max(v.maxy, run.maxy);
    }
    return runsAreSimple(r, v.edges, runs);
}

// Counts the crossings of the edges of stretch a of ring r with those of
// stretch b of ring q into `crossings`: false as soon as two edges meet other
// than by crossing at a point inside both (a vertex on the other ring, edges
// along one line).
bool runsOnlyCross(const SysPoint* r, const MonotoneRun& a, const SysPoint* q, const MonotoneRun& b,
                   size_t& crossings) {
    if (runsApart(a, b))
        return true;
    const size_t la = a.last - a.first, lb = b.last - b.first;
    if (la * lb <= 16) {
        // Stopped by two edges that meet other than by crossing.
        return !anyEdgesWhoseBoundsMeet(r, a, q, b, [&](size_t i, size_t j) {
            const SysPoint &p0 = r[i], &p1 = r[i + 1], &c = q[j], &d = q[j + 1];
            const int t1 = gridTurn(p0, p1, c), t2 = gridTurn(p0, p1, d);
            const int t3 = gridTurn(c, d, p0), t4 = gridTurn(c, d, p1);
            if (t1 * t2 < 0 && t3 * t4 < 0) {
                ++crossings;
                return false;
            }
            return (t1 == 0 && onSegment(p0, p1, c)) || (t2 == 0 && onSegment(p0, p1, d)) ||
                   (t3 == 0 && onSegment(c, d, p0)) || (t4 == 0 && onSegment(c, d, p1));
        });
    }
    if (la >= lb) {
        const size_t mid = a.first + la / 2;
        return runsOnlyCross(r, monotoneRun(r, a.first, mid), q, b, crossings) &&
               runsOnlyCross(r, monotoneRun(r, mid, a.last), q, b, crossings);
    }
    const size_t mid = b.first + lb / 2;
    return runsOnlyCross(r, a, q, monotoneRun(q, b.first, mid), crossings) &&
           runsOnlyCross(r, a, q, monotoneRun(q, mid, b.last), crossings);
}

} // namespace

bool areasPlainlyValid(const SgShapeRec& s) {
    if (s.kind() != SG_SHAPE_AREA || s.isNil())
        return false;
    const int32_t rings = s.numSubparts();
    constexpr int32_t kMostRings = 64; // beyond, the engine's check is the cheaper
    if (rings > kMostRings)
        return false;
    struct RingView {
        const SysPoint* pts;
        size_t edges;
        int32_t polygon;
        bool shell;
        int64_t minx, miny, maxx, maxy;
    };
    std::vector<RingView> views;
    views.reserve(static_cast<size_t>(rings));
    struct Stretch {
        MonotoneRun run;
        uint32_t ring;
    };
    std::vector<Stretch> all;
    std::vector<MonotoneRun> runs;
    for (int32_t p = 0; p < s.numParts(); ++p)
        for (int32_t k = s.parts[p]; k < s.partEnd(p); ++k) {
            const SysPoint* r = s.pts.data() + s.subparts[k];
            const size_t count = static_cast<size_t>(s.subpartEnd(k) - s.subparts[k]);
            // Closed, at least three distinct points, no repeats.
            if (count < 4 || r[0] != r[count - 1])
                return false;
            for (size_t i = 0; i + 1 < count; ++i)
                if (r[i] == r[i + 1])
                    return false;
            const size_t n = count - 1;
            monotoneRuns(r, n, runs);
            RingView v{r, n, p, k == s.parts[p], r[0].x, r[0].y, r[0].x, r[0].y};
            for (const MonotoneRun& run : runs) {
                v.minx = std::min(v.minx, run.minx);
                v.miny = std::min(v.miny, run.miny);
                v.maxx = std::max(v.maxx, run.maxx);
                v.maxy = std::max(v.maxy, run.maxy);
            }
            // (A simple ring of three distinct points or more has an area.)
            if (rings == 1)
                return runsAreSimple(r, n, runs);
            for (const MonotoneRun& run : runs)
                all.push_back({run, static_cast<uint32_t>(views.size())});
            views.push_back(v);
        }
    // Each ring simple and no two rings with a point in common: stretches in
    // order of their lowest x, while their bounds meet.
    std::sort(all.begin(), all.end(),
              [](const Stretch& a, const Stretch& b) { return a.run.minx < b.run.minx; });
    for (size_t k = 0; k < all.size(); ++k)
        for (size_t l = k + 1; l < all.size() && all[l].run.minx <= all[k].run.maxx; ++l) {
            const RingView &va = views[all[k].ring], &vb = views[all[l].ring];
            if (all[k].ring == all[l].ring) {
                if (runsClash(va.pts, va.edges, all[k].run, all[l].run))
                    return false;
            } else if (runsMeet(va.pts, all[k].run, vb.pts, all[l].run)) {
                return false;
            }
        }
    // Rings apart: each hole lies inside its shell, holes of a polygon not in
    // one another, and a polygon inside another's shell only within a hole.
    auto covers = [](const RingView& a, const RingView& b) {
        return a.minx <= b.minx && a.miny <= b.miny && a.maxx >= b.maxx && a.maxy >= b.maxy;
    };
    auto within = [&](const RingView& inner, const RingView& outer) {
        return covers(outer, inner) && insideRing(outer.pts, outer.edges, inner.pts[0]);
    };
    for (size_t i = 0; i < views.size(); ++i) {
        const RingView& v = views[i];
        if (!v.shell) {
            size_t shell = i;
            while (!views[shell].shell)
                --shell;
            if (!within(v, views[shell]))
                return false;
        }
        for (size_t j = 0; j < views.size(); ++j) {
            const RingView& w = views[j];
            if (j == i || !within(v, w))
                continue;
            if (!v.shell && !w.shell && v.polygon == w.polygon)
                return false; // a hole in a hole
            if (v.shell && w.shell) {
                // A polygon inside another's shell: fine only within one of its holes.
                bool inHole = false;
                for (size_t k = j + 1; k < views.size() && views[k].polygon == w.polygon; ++k)
                    inHole = inHole || within(v, views[k]);
                if (!inHole)
                    return false;
            }
        }
    }
    return true;
}

// The intersection matrix of two polygons of one simple ring each, worked
// out on the grid where the rings have no point in common or meet only by
// crossing each other at points inside edges of both: the matrix then
// follows from the crossings, or without them from which ring holds the
// other. Rings that touch, share a vertex or run along each other are left
// to the engine (false), as is any other shape.
bool simpleRingsMatrix(const SgShapeRec& a, const SgShapeRec& b, int matrix[9]) {
    thread_local std::vector<MonotoneRun> runsA, runsB;
    SimpleRing va, vb;
    if (!simpleRingOf(a, runsA, va) || !simpleRingOf(b, runsB, vb))
        return false;
    size_t crossings = 0;
    const bool apart =
        va.maxx < vb.minx || vb.maxx < va.minx || va.maxy < vb.miny || vb.maxy < va.miny;
    if (!apart) {
        // Stretches of both rings in order of their lowest x, while their
        // bounds meet.
        struct Key {
            int64_t minx;
            uint32_t run;
            bool second;
        };
        thread_local std::vector<Key> keys;
        keys.clear();
        for (size_t k = 0; k < runsA.size(); ++k)
            keys.push_back({runsA[k].minx, static_cast<uint32_t>(k), false});
        for (size_t k = 0; k < runsB.size(); ++k)
            keys.push_back({runsB[k].minx, static_cast<uint32_t>(k), true});
        std::sort(keys.begin(), keys.end(),
                  [](const Key& x, const Key& y) { return x.minx < y.minx; });
        for (size_t k = 0; k < keys.size(); ++k) {
            const MonotoneRun& rk = keys[k].second ? runsB[keys[k].run] : runsA[keys[k].run];
            for (size_t l = k + 1; l < keys.size() && keys[l].minx <= rk.maxx; ++l) {
                if (keys[l].second == keys[k].second)
                    continue;
                const MonotoneRun& rl = keys[l].second ? runsB[keys[l].run] : runsA[keys[l].run];
                const bool ok = keys[k].second ? runsOnlyCross(va.pts, rl, vb.pts, rk, crossings)
                                               : runsOnlyCross(va.pts, rk, vb.pts, rl, crossings);
                if (!ok)
                    return false;
            }
        }
    }
    // Rows: interior, boundary, exterior of a; columns those of b; -1 for none.
    static const int kOverlap[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
    static const int kWithin[9] = {2, -1, -1, 1, -1, -1, 2, 1, 2};
    static const int kContains[9] = {2, 1, 2, -1, -1, 1, -1, -1, 2};
    static const int kDisjoint[9] = {-1, -1, 2, -1, -1, 1, 2, 1, 2};
    const int* m = kDisjoint;
    if (crossings)
        m = kOverlap;
    else if (!apart && insideRing(vb.pts, vb.edges, va.pts[0]))
        m = kWithin;
    else if (!apart && insideRing(va.pts, va.edges, vb.pts[0]))
        m = kContains;
    std::copy(m, m + 9, matrix);
    return true;
}

} // namespace sg

namespace {

// Whether a point off a ring's boundary lies inside the ring, exact on the
// grid: the ring's edges that a ray from the point towards growing x
// crosses, counted by stretch (each stretch monotone in y, so a horizontal
// line crosses at most one of its edges, found by halving).
// The stretches of a ring by bands of y (left empty when the ring has few
// stretches or when long stretches would list too many in all).
void makeBands(const RingInfo& ring, RunBands& b) {
    constexpr size_t kFewRuns = 32, kEntriesPerRun = 4;
    const size_t n = ring.runs.size();
    if (n < kFewRuns || n > UINT32_MAX / kEntriesPerRun)
        return;
    const size_t count = n / 2; // bands 0 to count - 1
    b.y0 = ring.miny;
    b.h = (static_cast<uint64_t>(ring.maxy) - static_cast<uint64_t>(ring.miny)) / count + 1;
    auto band = [&](int64_t y) {
        return static_cast<size_t>((static_cast<uint64_t>(y) - static_cast<uint64_t>(b.y0)) / b.h);
    };
    // The stretches of each band counted, then where each band starts.
    std::vector<uint32_t> fill(count, 0);
    size_t entries = 0;
    for (const MonotoneRun& run : ring.runs) {
        const size_t from = band(run.miny), to = band(run.maxy);
        entries += to - from + 1;
        if (entries > kEntriesPerRun * n)
            return; // long stretches: the plain walk
        for (size_t c = from; c <= to; ++c)
            ++fill[c];
    }
    b.start.resize(count + 1);
    b.start[0] = 0;
    for (size_t c = 0; c < count; ++c) {
        b.start[c + 1] = b.start[c] + fill[c];
        fill[c] = b.start[c];
    }
    b.items.resize(entries);
    for (size_t k = 0; k < n; ++k) {
        const MonotoneRun& run = ring.runs[k];
        for (size_t c = band(run.miny), to = band(run.maxy); c <= to; ++c)
            b.items[fill[c]++] = static_cast<uint32_t>(k);
    }
}

bool insideRing(RingInfo& ring, SysPoint p) {
    const SysPoint* r = ring.pts.data();
    bool inside = false;
    // A stretch is monotone in y: a horizontal line through p meets it
    // (one end above, the other not) when p.y lies in [miny, maxy).
    auto test = [&](const MonotoneRun& run) {
        if (run.maxx < p.x || run.miny > p.y || run.maxy <= p.y)
            return;
        if (run.minx > p.x) {
            inside = !inside;
            return;
        }
        size_t lo = run.first, hi = run.last; // the edge in [lo, hi) straddles
        const bool firstAbove = r[lo].y > p.y;
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            if ((r[mid].y > p.y) == firstAbove)
                lo = mid;
            else
                hi = mid;
        }
        const SysPoint &a = r[lo], &b = r[lo + 1];
        const __int128 turn = static_cast<__int128>(b.x - a.x) * (p.y - a.y) -
                              static_cast<__int128>(p.x - a.x) * (b.y - a.y);
        // The crossing lies beyond the point when the point is left of an
        // upward edge or right of a downward one.
        if (b.y > a.y ? turn > 0 : turn < 0)
            inside = !inside;
    };
    // A ring tested again (a coast whose envelope holds many islands) gets
    // its bands, and a point is tested against its band's stretches alone.
    if (++ring.pointTests == 2)
        makeBands(ring, ring.bands);
    const RunBands& b = ring.bands;
    if (b.start.empty()) {
        for (const MonotoneRun& run : ring.runs)
            test(run);
        return inside;
    }
    if (p.y < ring.miny || p.y >= ring.maxy)
        return false; // no stretch reaches the point's line
    const size_t c =
        static_cast<size_t>((static_cast<uint64_t>(p.y) - static_cast<uint64_t>(b.y0)) / b.h);
    for (uint32_t k = b.start[c]; k < b.start[c + 1]; ++k)
        test(ring.runs[b.items[k]]);
    return inside;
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
    if (s.pts.empty() && s.pts.capacity() < r.pts.size()) {
        // The first ring's points become the record's (when no room for
        // all the rings was made).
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

// buildPolygonAs nesting rings that meet by a vertex found this shape
// refused or undecided: it is built again comparing such rings whole.
constexpr int kNestWhole = 1;

// Where two rings meet: an edge of each with a point in common.
struct EdgeContact {
    uint32_t ring[2];
    size_t edge[2];
};

// Appends every pair of edges of stretch a of ring ra (points r) and
// stretch b of ring rb (points q) with a point in common; false once the
// list would pass its bound (the caller then compares the rings whole).
bool runsContacts(const SysPoint* r, const MonotoneRun& a, uint32_t ra, const SysPoint* q,
                  const MonotoneRun& b, uint32_t rb, std::vector<EdgeContact>& out) {
    constexpr size_t kMostContacts = 1 << 16;
    auto keep = [&](size_t i, size_t j) {
        if (out.size() >= kMostContacts)
            return false;
        out.push_back({{ra, rb}, {i, j}});
        return true;
    };
    return walkMeetingEdges(r, a, q, b, keep);
}

// A point where two rings touch, with each ring's place there: a vertex,
// or an edge whose inside holds the point.
struct RingTouch {
    uint64_t pair; // (smaller ring << 32) | larger ring
    SysPoint p;
    size_t at[2]; // the vertex (or edge) of the smaller ring, of the larger
    bool edge[2];
};

// The two directions a ring leaves a touching point by (from the point to
// its neighbours along the ring: the vertex's, or the ends of the edge).
void touchDirections(const Ring& r, size_t at, bool edge, const SysPoint& p, SysPoint d[2]) {
    const size_t n = r.size() - 1; // edges of the closed ring
    const SysPoint& a = edge ? r[at] : r[at == 0 ? n - 1 : at - 1];
    const SysPoint& b = r[at + 1];
    d[0] = {a.x - p.x, a.y - p.y};
    d[1] = {b.x - p.x, b.y - p.y};
}

inline __int128 crossOf(const SysPoint& u, const SysPoint& v) {
    return static_cast<__int128>(u.x) * v.y - static_cast<__int128>(u.y) * v.x;
}
inline __int128 dotOf(const SysPoint& u, const SysPoint& v) {
    return static_cast<__int128>(u.x) * v.x + static_cast<__int128>(u.y) * v.y;
}

// Whether direction v, along neither of u[0] and u[1], lies in the sector
// turning counter-clockwise from u[0] to u[1] (exact on the grid).
bool inSector(const SysPoint u[2], const SysPoint& v) {
    const __int128 c = crossOf(u[0], u[1]);
    if (c > 0)
        return crossOf(u[0], v) > 0 && crossOf(v, u[1]) > 0;
    if (c < 0)
        return !(crossOf(u[1], v) > 0 && crossOf(v, u[0]) > 0);
    return crossOf(u[0], v) > 0; // u[0] and u[1] opposite: a half plane
}

bool alongEither(const SysPoint u[2], const SysPoint& v) {
    for (int k = 0; k < 2; ++k)
        if (crossOf(u[k], v) == 0 && dotOf(u[k], v) > 0)
            return true;
    return false;
}

// Whether simple rings only touch, at points, without crossing there: true
// with the touches sorted by pair and point (one each); false when two
// rings cross or share a stretch of line.
bool ringsOnlyTouch(const std::vector<RingInfo>& rings, const std::vector<EdgeContact>& edges,
                    std::vector<RingTouch>& touches) {
    touches.clear();
    touches.reserve(edges.size());
    for (const EdgeContact& c : edges) {
        const bool swap = c.ring[0] > c.ring[1];
        const uint32_t ra = c.ring[swap ? 1 : 0], rb = c.ring[swap ? 0 : 1];
        const size_t ia = c.edge[swap ? 1 : 0], ib = c.edge[swap ? 0 : 1];
        const Ring &ar = rings[ra].pts, &br = rings[rb].pts;
        const SysPoint &a0 = ar[ia], &a1 = ar[ia + 1], &b0 = br[ib], &b1 = br[ib + 1];
        const int t1 = gridTurn(a0, a1, b0), t2 = gridTurn(a0, a1, b1);
        const int t3 = gridTurn(b0, b1, a0), t4 = gridTurn(b0, b1, a1);
        if (t1 * t2 < 0 && t3 * t4 < 0)
            return false; // the edges cross inside both
        SysPoint p;
        if (t1 == 0 && t2 == 0) {
            // On one line: they may share an end, nothing more.
            const SysPoint ends[2][2] = {{a0, a1}, {b0, b1}};
            int shared = 0;
            for (const SysPoint& e : ends[0])
                for (const SysPoint& f : ends[1])
                    if (e == f) {
                        p = e;
                        ++shared;
                    }
            if (shared != 1 || onSegment(b0, b1, p == a0 ? a1 : a0) ||
                onSegment(a0, a1, p == b0 ? b1 : b0))
                return false;
        } else if (t1 == 0 && onSegment(a0, a1, b0)) {
            p = b0;
        } else if (t2 == 0 && onSegment(a0, a1, b1)) {
            p = b1;
        } else if (t3 == 0 && onSegment(b0, b1, a0)) {
            p = a0;
        } else {
            p = a1;
        }
        const size_t na = ar.size() - 1, nb = br.size() - 1;
        RingTouch t{(uint64_t(ra) << 32) | rb, p, {ia, ib}, {true, true}};
        if (p == a0 || p == a1) {
            t.at[0] = p == a0 ? ia : (ia + 1 == na ? 0 : ia + 1);
            t.edge[0] = false;
        }
        if (p == b0 || p == b1) {
            t.at[1] = p == b0 ? ib : (ib + 1 == nb ? 0 : ib + 1);
            t.edge[1] = false;
        }
        touches.push_back(t);
    }
    auto before = [](const RingTouch& a, const RingTouch& b) {
        return a.pair != b.pair ? a.pair < b.pair
                                : (a.p.x != b.p.x ? a.p.x < b.p.x : a.p.y < b.p.y);
    };
    std::sort(touches.begin(), touches.end(), before);
    touches.erase(std::unique(touches.begin(), touches.end(),
                              [](const RingTouch& a, const RingTouch& b) {
                                  return a.pair == b.pair && a.p == b.p;
                              }),
                  touches.end());
    // At each point the second ring's two directions lie on one side of
    // the first ring's, and along neither.
    for (const RingTouch& t : touches) {
        SysPoint u[2], v[2];
        touchDirections(rings[t.pair >> 32].pts, t.at[0], t.edge[0], t.p, u);
        touchDirections(rings[t.pair & 0xffffffffu].pts, t.at[1], t.edge[1], t.p, v);
        if (alongEither(u, v[0]) || alongEither(u, v[1]) || inSector(u, v[0]) != inSector(u, v[1]))
            return false;
    }
    return true;
}

// Whether the touches of the rings of one polygon (a shell and its holes,
// the rings nested) close a loop, cutting the polygon's interior apart:
// the rings and the points they touch at joined, a loop is a second way
// between a ring and a point. Polygons of their own may touch each other
// anywhere.
bool touchesLoop(const std::vector<RingInfo>& rings, const std::vector<RingTouch>& touches) {
    auto polygonOf = [&](size_t k) {
        return rings[k].depth % 2 ? static_cast<size_t>(rings[k].parent) : k;
    };
    std::vector<SysPoint> points;
    points.reserve(touches.size());
    for (const RingTouch& t : touches)
        points.push_back(t.p);
    auto less = [](const SysPoint& a, const SysPoint& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    };
    std::sort(points.begin(), points.end(), less);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<uint64_t> links; // (ring << 32) | point, each once
    links.reserve(2 * touches.size());
    for (const RingTouch& t : touches) {
        const size_t a = t.pair >> 32, b = t.pair & 0xffffffffu;
        if (polygonOf(a) != polygonOf(b))
            continue;
        const uint64_t at =
            uint64_t(std::lower_bound(points.begin(), points.end(), t.p, less) - points.begin());
        links.push_back(uint64_t(a) << 32 | at);
        links.push_back(uint64_t(b) << 32 | at);
    }
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    std::vector<uint32_t> root(rings.size() + points.size());
    std::iota(root.begin(), root.end(), 0u);
    auto find = [&](uint32_t k) {
        while (root[k] != k)
            k = root[k] = root[root[k]];
        return k;
    };
    for (uint64_t link : links) {
        const uint32_t a = find(uint32_t(link >> 32)),
                       b = find(uint32_t(rings.size() + (link & 0xffffffffu)));
        if (a == b)
            return true;
        root[a] = b;
    }
    return false;
}

// A vertex of ring r (the smaller of the pair) that is no touching point
// of the pair: off the other ring, so it tells which side of it r lies on.
const SysPoint* vertexOffPair(const RingInfo& r, uint64_t pair,
                              const std::vector<RingTouch>& touches) {
    auto first = std::lower_bound(touches.begin(), touches.end(), pair,
                                  [](const RingTouch& t, uint64_t k) { return t.pair < k; });
    auto last = first;
    while (last != touches.end() && last->pair == pair)
        ++last;
    for (size_t v = 0; v + 1 < r.pts.size(); ++v) {
        const SysPoint& p = r.pts[v];
        bool touching = false;
        for (auto t = first; t != last && !touching; ++t)
            touching = t->p == p;
        if (!touching)
            return &p;
    }
    return nullptr;
}

// Builds the polygon of the snapped rings into s (an empty record). Rings
// apart from all others nest by one vertex each; rings that meet nest by a
// vertex too when byVertex is set, else by the engine's comparison of the
// two rings, which also refuses crossing rings.
int buildPolygonAs(const Snapped& in, SgShapeRec& s, bool byVertex) {
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    std::vector<RingInfo> rings;
    rings.reserve(in.starts.size());
    const bool extra = in.hasZ || in.hasM;
    for (size_t p = 0; p < in.starts.size(); ++p) {
        RingInfo r;
        // The ring's points without consecutive repeats (their indexes kept
        // only for Z and measures), and its stretches (about one for every
        // three points of a coast).
        const int32_t first = in.starts[p], end = in.partEnd(p);
        std::vector<MonotoneRun>& runs = r.runs;
        runs.reserve(static_cast<size_t>(end - first) / 2 + 2);
        if (extra) {
            r.pts.reserve(static_cast<size_t>(end - first) + 1);
            r.idx.reserve(static_cast<size_t>(end - first) + 1);
            for (int32_t i = first; i < end; ++i)
                if (r.pts.empty() || r.pts.back() != in.pts[i]) {
                    r.pts.push_back(in.pts[i]);
                    r.idx.push_back(i);
                }
            if (r.pts.size() >= 2 && r.pts.front() == r.pts.back()) {
                r.pts.pop_back();
                r.idx.pop_back();
            }
            if (r.pts.size() < 3)
                continue; // collapsed on the grid
            r.pts.push_back(r.pts.front());
            r.idx.push_back(r.idx.front());
            // Without repeats already: the pass only measures.
            tidyPlainRing(r.pts.data(), r.pts.size(), r.pts.data(), r.area2, runs);
        } else {
            const size_t count = static_cast<size_t>(end - first);
            r.pts.resize(count + 1);
            const size_t kept =
                tidyPlainRing(in.pts.data() + first, count, r.pts.data(), r.area2, runs);
            if (kept == 0)
                continue; // collapsed on the grid
            r.pts.resize(kept);
        }
        // The bounds are those of the stretches' ends.
        r.minx = r.maxx = r.pts[0].x;
        r.miny = r.maxy = r.pts[0].y;
        for (const MonotoneRun& run : runs) {
            r.minx = std::min(r.minx, run.minx);
            r.maxx = std::max(r.maxx, run.maxx);
            r.miny = std::min(r.miny, run.miny);
            r.maxy = std::max(r.maxy, run.maxy);
        }
        if (r.area2 == 0) {
            // A ring along one line is a sliver; one whose lobes cancel crosses itself.
            if (collinear(r.pts))
                continue;
            return SG_SELF_INTERSECTING;
        }
        // Whether the ring is simple is found with the sweep of all rings'
        // stretches below (a lone ring's by itself).
        rings.push_back(std::move(r));
    }
    if (rings.empty())
        return SG_ZERO_AREA_POLYGON;
    if (rings.size() == 1) {
        // One ring has nothing to nest in; its engine form is made when
        // first needed, running the way the caller gave it.
        RingInfo& only = rings[0];
        if (!runsAreSimple(only.pts.data(), only.pts.size() - 1, only.runs))
            return SG_SELF_INTERSECTING;
        const bool reversed = only.area2 > 0; // shells clockwise
        s.parts.push_back(0);
        appendRing(s, in, only, reversed);
        setEntity(s, SG_SHAPE_AREA);
        s.engine.reversed = reversed;
        s.engine.setBounds(only.minx, only.miny, only.maxx, only.maxy);
        return SG_SUCCESS;
    }
    // A ring's engine polygon, made for the rings compared whole.
    auto polyOf = [](RingInfo& r) -> const GEOSGeometry* {
        if (!r.poly)
            r.poly = makePolygon(r.pts, {});
        return r.poly.get();
    };
    auto preparedOf = [&](RingInfo& r) -> const GEOSPreparedGeometry* {
        if (!r.prepared && polyOf(r) != nullptr)
            r.prepared.reset(GEOSPrepare_r(h, r.poly.get()));
        return r.prepared.get();
    };
    // The pairs of rings with a point in common, exact on the grid (the
    // pairs of stretches whose bounds meet). Simple rings apart are each
    // inside the other or outside it, which one vertex tells; only the
    // pairs that meet are compared whole. Rings none of which meet another
    // nest into a valid polygon whatever their number, without the engine's
    // validity check.
    struct Stretch {
        const MonotoneRun* run;
        uint32_t ring;
    };
    std::vector<Stretch> stretches;
    {
        size_t all = 0;
        for (const RingInfo& r : rings)
            all += r.runs.size();
        stretches.reserve(all);
        for (size_t k = 0; k < rings.size(); ++k)
            for (const MonotoneRun& run : rings[k].runs)
                stretches.push_back({&run, static_cast<uint32_t>(k)});
    }
    std::vector<uint64_t> meeting; // (smaller ring << 32) | larger ring, sorted
    auto pairKey = [](uint32_t a, uint32_t b) {
        return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
    };
    auto meets = [&](uint32_t a, uint32_t b) {
        return std::binary_search(meeting.begin(), meeting.end(), pairKey(a, b));
    };
    // Nesting by vertex, every contact of two rings is gathered too, so
    // that rings which only touch are placed and checked exactly.
    std::vector<EdgeContact> contacts;
    bool gathering = byVertex;
    const bool simple = forRunsThatMeet(
        stretches.size(),
        [&stretches](size_t k) -> const MonotoneRun& { return *stretches[k].run; },
        [&](size_t k, size_t l) {
            const Stretch &a = stretches[k], &b = stretches[l];
            if (a.ring == b.ring) {
                // Two stretches of one ring: the ring's simplicity.
                const Ring& r = rings[a.ring].pts;
                return !runsClash(r.data(), r.size() - 1, *a.run, *b.run);
            }
            const SysPoint *ra = rings[a.ring].pts.data(), *rb = rings[b.ring].pts.data();
            bool met = false;
            if (gathering) {
                const size_t had = contacts.size();
                gathering = runsContacts(ra, *a.run, a.ring, rb, *b.run, b.ring, contacts);
                met = contacts.size() > had;
            }
            if (!gathering && !met) {
                if (meets(a.ring, b.ring))
                    return true;
                met = runsMeet(ra, *a.run, rb, *b.run);
            }
            if (met && !meets(a.ring, b.ring)) {
                const uint64_t key = pairKey(a.ring, b.ring);
                meeting.insert(std::upper_bound(meeting.begin(), meeting.end(), key), key);
            }
            return true;
        });
    if (!simple)
        return SG_SELF_INTERSECTING;
    stretches = {};
    const bool apart = meeting.empty();
    // Rings that only touch, at points, none crossing another there, nest
    // by a vertex off the other ring, exactly; when the touches of no
    // polygon's rings close a loop, its interior stays connected and the
    // polygon is valid without the engine's check.
    std::vector<RingTouch> touches;
    if (!apart && gathering && !ringsOnlyTouch(rings, contacts, touches))
        return kNestWhole; // compared whole, for the reason of the refusal
    contacts = {};
    const bool touching = !apart && gathering;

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
    // A few hundred rings' envelopes are compared pair by pair (cheaper
    // than the tree's boxes); more go into an envelope tree.
    constexpr size_t kRingsWithoutTree = 256;
    std::unique_ptr<GEOSSTRtree, TreeDeleter> tree;
    std::vector<GeomPtr> boxes;
    if (rings.size() > kRingsWithoutTree) {
        tree.reset(GEOSSTRtree_create_r(h, 10));
        if (!tree)
            return SG_FAILURE;
        boxes.resize(rings.size());
        for (size_t k = 0; k < rings.size(); ++k) {
            const RingInfo& r = rings[k];
            boxes[k].reset(GEOSGeom_createRectangle_r(
                h, static_cast<double>(r.minx), static_cast<double>(r.miny),
                static_cast<double>(r.maxx), static_cast<double>(r.maxy)));
            if (!boxes[k])
                return SG_FAILURE;
            GEOSSTRtree_insert_r(h, tree.get(), boxes[k].get(), &rank[k]);
        }
    }
    std::vector<size_t> candidates;
    for (size_t pi = 0; pi < order.size(); ++pi) {
        RingInfo& ri = rings[order[pi]];
        // Ranks of the larger rings whose envelopes meet this one's.
        candidates.clear();
        if (!tree) {
            for (size_t pj = 0; pj < pi; ++pj)
                if (envMeets(rings[order[pj]], ri))
                    candidates.push_back(pj);
        } else {
            struct Query {
                std::vector<size_t>* out;
                size_t below;
            } query{&candidates, pi};
            GEOSSTRtree_query_r(
                h, tree.get(), boxes[order[pi]].get(),
                [](void* item, void* user) {
                    auto* q = static_cast<Query*>(user);
                    size_t r = *static_cast<size_t*>(item);
                    if (r < q->below)
                        q->out->push_back(r);
                },
                &query);
            std::sort(candidates.begin(), candidates.end());
        }
        for (size_t pj : candidates) {
            RingInfo& rj = rings[order[pj]];
            if (!envMeets(rj, ri))
                continue;
            if (!meets(static_cast<uint32_t>(order[pi]), static_cast<uint32_t>(order[pj]))) {
                // A ring apart from a larger one is inside it when one of
                // its vertices is (off the larger one's boundary).
                if (envCovers(rj, ri) && insideRing(rj, ri.pts[0]))
                    ri.parent = static_cast<int>(order[pj]);
                continue;
            }
            if (byVertex && touching) {
                // Rings that only touch: by a vertex of the smaller off the
                // larger one.
                if (!envCovers(rj, ri))
                    continue;
                const SysPoint* v = vertexOffPair(
                    ri, pairKey(static_cast<uint32_t>(order[pi]), static_cast<uint32_t>(order[pj])),
                    touches);
                if (v == nullptr)
                    return kNestWhole; // every vertex on the larger ring
                if (insideRing(rj, *v))
                    ri.parent = static_cast<int>(order[pj]);
                continue;
            }
            if (byVertex) {
                // Rings that meet: by a vertex of the smaller off the larger
                // one's boundary; whether they cross is the check's to find.
                if (!envCovers(rj, ri))
                    continue;
                if (!preparedOf(rj))
                    return SG_FAILURE;
                char side = 0; // 1 inside, -1 outside
                for (size_t v = 0; v + 1 < ri.pts.size() && side == 0; ++v) {
                    GeomPtr point(GEOSGeom_createPointFromXY_r(h, static_cast<double>(ri.pts[v].x),
                                                               static_cast<double>(ri.pts[v].y)));
                    if (!point)
                        return SG_FAILURE;
                    const char inside =
                        GEOSPreparedContainsProperly_r(h, rj.prepared.get(), point.get());
                    const char on =
                        inside == 0 ? GEOSPreparedIntersects_r(h, rj.prepared.get(), point.get())
                                    : 0;
                    if (inside == 2 || on == 2)
                        return SG_FAILURE;
                    side = inside ? 1 : on ? 0 : -1;
                }
                if (side == 0)
                    return kNestWhole; // every vertex on the larger ring
                if (side > 0)
                    ri.parent = static_cast<int>(order[pj]);
                continue;
            }
            if (envCovers(rj, ri)) {
                if (!preparedOf(rj) || !polyOf(ri))
                    return SG_FAILURE;
                char c = GEOSPreparedCovers_r(h, rj.prepared.get(), ri.poly.get());
                if (c == 2)
                    return SG_FAILURE;
                if (c) {
                    ri.parent = static_cast<int>(order[pj]);
                    continue;
                }
            }
            // Rings that do not meet at all cannot cross: the prepared
            // ring (kept for the next smaller rings) settles most of them,
            // such as the islands within a coast's envelope, without a
            // whole relate of the two rings.
            if (!preparedOf(rj) || !polyOf(ri))
                return SG_FAILURE;
            const char meets = GEOSPreparedIntersects_r(h, rj.prepared.get(), ri.poly.get());
            if (meets == 2)
                return SG_FAILURE;
            if (!meets)
                continue;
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
    std::vector<int32_t> subpartOf(rings.size());
    if (!extra) {
        // Room for every ring's points at once.
        size_t all = 0;
        for (const RingInfo& r : rings)
            all += r.pts.size();
        s.pts.reserve(all);
    }
    for (size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].depth % 2)
            continue;
        s.parts.push_back(s.numSubparts());
        subpartOf[i] = s.numSubparts();
        appendRing(s, in, rings[i], rings[i].area2 > 0); // shells clockwise
        for (size_t k : holesOf[i]) {
            subpartOf[k] = s.numSubparts();
            appendRing(s, in, rings[k], rings[k].area2 < 0); // holes counter-clockwise
        }
    }
    setEntity(s, SG_SHAPE_AREA);
    // The record's bounds are its rings'.
    int64_t x0 = rings[0].minx, y0 = rings[0].miny, x1 = rings[0].maxx, y1 = rings[0].maxy;
    for (const RingInfo& r : rings) {
        x0 = std::min(x0, r.minx);
        y0 = std::min(y0, r.miny);
        x1 = std::max(x1, r.maxx);
        y1 = std::max(y1, r.maxy);
    }
    s.engine.setBounds(x0, y0, x1, y1);
    // Rings apart are valid as nested (above), and so are rings that only
    // touch with no loop of touches; other rings that meet take the
    // engine's check.
    if (apart || (touching && !touchesLoop(rings, touches)))
        return SG_SUCCESS;
    // A ring apart from every other takes no part in what the check looks
    // for beyond the nesting (rings crossing or sharing a stretch, holes
    // cutting an interior apart): the check is made of the rings that meet
    // another, each with the rings it lies in so that it keeps its depth.
    std::vector<char> needed(rings.size(), 0);
    for (uint64_t key : meeting)
        for (size_t k : {size_t(key >> 32), size_t(key & 0xffffffffu)})
            for (int r = static_cast<int>(k); r >= 0 && !needed[r]; r = rings[r].parent)
                needed[r] = 1;
    const bool all = std::find(needed.begin(), needed.end(), 0) == needed.end();
    SgShapeRec part;
    if (!all) {
        auto copy = [&](size_t k) {
            part.subparts.push_back(part.numPoints());
            const int32_t sub = subpartOf[k];
            part.pts.insert(part.pts.end(), s.pts.begin() + s.subparts[sub],
                            s.pts.begin() + s.subpartEnd(sub));
        };
        for (size_t i = 0; i < rings.size(); ++i) {
            if (rings[i].depth % 2 || !needed[i])
                continue;
            part.parts.push_back(part.numSubparts());
            copy(i);
            for (size_t k : holesOf[i])
                if (needed[k])
                    copy(k);
        }
        setEntity(part, SG_SHAPE_AREA);
    }
    GeomPtr whole;
    if (int rc = shapeToGeos(all ? s : part, whole))
        return rc;
    char valid = GEOSisValid_r(h, whole.get());
    if (valid == 2)
        return SG_FAILURE;
    if (!valid)
        return byVertex ? kNestWhole : SG_SHAPE_INTEGRITY_ERROR;
    if (all)
        keepEngineGeometry(s, std::move(whole));
    return SG_SUCCESS;
}

// The polygon of the snapped rings in s (an empty record): a shape the
// quick nesting refuses is built again the whole way, so that a refusal
// gives the reason the rings' comparison finds first.
int buildPolygon(const Snapped& in, SgShapeRec& s) {
    const SgShapeRec empty = s;
    int rc = buildPolygonAs(in, s, true);
    if (rc == kNestWhole) {
        s = empty;
        rc = buildPolygonAs(in, s, false);
    }
    return rc;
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

// A polygon of one ring of plain x and y, the common case, made without the
// general builder's lists: snapped and tidied in a buffer of the thread's,
// then copied into the shape. SG_SUCCESS, or kGeneralPath whenever anything
// is not plainly sound (a coordinate to name, a collapsed or crossing ring),
// for the general builder to answer.
constexpr int kGeneralPath = -1;

int generateOneRing(const SgCoordRefRec& cr, int32_t pointCount, const SG_POINT* points,
                    SgShapeRec& target) {
#if defined(__SSE2__)
    struct Scratch {
        std::vector<SysPoint> pts;
        std::vector<MonotoneRun> runs;
    };
    thread_local Scratch scratch;
    const size_t count = static_cast<size_t>(pointCount);
    if (scratch.pts.size() < count + 1)
        scratch.pts.resize(count + 1);
    SysPoint* buf = scratch.pts.data();
    const double lim = static_cast<double>(maxStored(cr.precision));
    if (!snapPairs(&points[0].x, count, cr.falseX, cr.falseY, cr.xyUnits, lim, buf))
        return kGeneralPath;
    __int128 area2 = 0;
    const size_t kept = tidyPlainRing(buf, count, buf, area2, scratch.runs);
    const bool sound = kept != 0 && area2 != 0 && runsAreSimple(buf, kept - 1, scratch.runs);
    // A buffer grown for a huge ring is not kept.
    auto release = [&] {
        if (scratch.pts.capacity() > (size_t(1) << 20))
            scratch.pts = std::vector<SysPoint>();
    };
    if (!sound) {
        release();
        return kGeneralPath;
    }
    // Room first (the shape stays as it was if there is none), then the
    // ring, clockwise as a shell: the buffer itself becomes the shape's
    // point list (the shape's old one the buffer) unless it is far larger
    // than the ring.
    target.parts.reserve(1);
    target.subparts.reserve(1);
    const bool reversed = area2 > 0;
    if (scratch.pts.capacity() <= 2 * kept + 16) {
        target.pts.swap(scratch.pts);
        target.pts.resize(kept);
        if (reversed)
            std::reverse(target.pts.begin(), target.pts.end());
        release();
    } else {
        target.pts.reserve(kept);
        if (reversed)
            target.pts.assign(std::make_reverse_iterator(buf + kept),
                              std::make_reverse_iterator(buf));
        else
            target.pts.assign(buf, buf + kept);
        release();
    }
    int64_t x0 = target.pts[0].x, y0 = target.pts[0].y, x1 = x0, y1 = y0;
    for (const MonotoneRun& run : scratch.runs) {
        x0 = std::min(x0, run.minx);
        y0 = std::min(y0, run.miny);
        x1 = std::max(x1, run.maxx);
        y1 = std::max(y1, run.maxy);
    }
    target.engine.clear();
    target.engine.reversed = reversed;
    target.engine.setBounds(x0, y0, x1, y1);
    target.parts.assign(1, 0);
    target.subparts.assign(1, 0);
    target.z.clear();
    target.m.clear();
    target.flags &= kReadOnly;
    setEntity(target, SG_SHAPE_AREA);
    return SG_SUCCESS;
#else
    (void)cr;
    (void)pointCount;
    (void)points;
    (void)target;
    return kGeneralPath;
#endif
}

// The polygon generateOneRing makes of five points that, snapped onto the
// grid, go round an axis-aligned box from one corner back to it: the
// tidying keeps all five (no two in a row alike, none on a side between
// two others), the ring has area and is simple, and its turn and bounds
// are those of its corners. SG_SUCCESS, or kGeneralPath for any other five
// points (or a coordinate to name), for the general build to answer.
int generateBoxRing(const SgCoordRefRec& cr, const SG_POINT* points, SgShapeRec& target) {
    SysPoint q[5];
    const double lim = static_cast<double>(maxStored(cr.precision));
    if (!snapPairs(&points[0].x, 5, cr.falseX, cr.falseY, cr.xyUnits, lim, q) || q[4] != q[0])
        return kGeneralPath;
    // The sides run along y and x in turn, starting along either; the
    // corners' turn is the sign of twice the area as tidyPlainRing takes it
    // (positive counter-clockwise, then the shell is kept reversed).
    bool reversed = false;
    if (q[1].x == q[0].x && q[2].y == q[1].y && q[3].x == q[2].x && q[3].y == q[0].y) {
        if (q[1].y == q[0].y || q[2].x == q[1].x)
            return kGeneralPath;
        reversed = (q[2].x > q[0].x) != (q[1].y > q[0].y);
    } else if (q[1].y == q[0].y && q[2].x == q[1].x && q[3].y == q[2].y && q[3].x == q[0].x) {
        if (q[1].x == q[0].x || q[2].y == q[1].y)
            return kGeneralPath;
        reversed = (q[1].x > q[0].x) == (q[2].y > q[0].y);
    } else {
        return kGeneralPath;
    }
    // Room first (the shape stays as it was if there is none), then the
    // ring, clockwise as a shell.
    if (target.parts.capacity() < 1)
        target.parts.reserve(1);
    if (target.subparts.capacity() < 1)
        target.subparts.reserve(1);
    if (target.pts.capacity() < 5)
        target.pts.reserve(5);
    if (reversed)
        std::swap(q[1], q[3]);
    target.pts.clear();
    for (const SysPoint& p : q)
        target.pts.push_back(p);
    target.engine.clear();
    target.engine.reversed = reversed;
    target.engine.setBounds(std::min(q[0].x, q[2].x), std::min(q[0].y, q[2].y),
                            std::max(q[0].x, q[2].x), std::max(q[0].y, q[2].y));
    target.parts.clear();
    target.parts.push_back(0);
    target.subparts.clear();
    target.subparts.push_back(0);
    target.z.clear();
    target.m.clear();
    target.flags &= kReadOnly;
    setEntity(target, SG_SHAPE_AREA);
    return SG_SUCCESS;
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
        if (partCount == 1 && pointCount > 0 && points && !z && !m &&
            (!partOffsets || partOffsets[0] == 0)) {
            const int rc = generateOneRing(shape->cref, pointCount, points, *shape);
            if (rc != kGeneralPath)
                return rc;
        }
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

int SgShapeGenerateBoxRing(const SG_POINT* points, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    const int rc = points == nullptr ? kGeneralPath : guarded([&]() -> int {
        return generateBoxRing(shape->cref, points, *shape);
    });
    return rc != kGeneralPath
               ? rc
               : SgShapeGeneratePolygon(5, 1, nullptr, points, nullptr, nullptr, shape);
}

int SgShapeLoadStoredPolygon(int32_t count, const int64_t* xy, int64_t separator, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    if (count <= 0 || !xy)
        return SG_INVALID_SHAPE;
    return guarded([&]() -> int {
        SgShapeRec built;
        built.tag = kShapeTag;
        built.cref = shape->cref;
        built.flags = shape->flags & kReadOnly;
        built.pts.reserve(static_cast<size_t>(count));
        const int64_t limit = maxStored(shape->cref.precision);
        auto in = [xy](int32_t k) { return SysPoint{xy[2 * k], xy[2 * k + 1]}; };
        auto apart = [&](int32_t k) {
            return xy[2 * k] == separator && xy[2 * k + 1] == separator;
        };
        int32_t i = 0;
        while (i < count) {
            const int32_t first = i;
            while (i < count && !apart(i))
                ++i;
            const int32_t end = i++;
            // Closed, at least three distinct points, no point repeated
            // next to itself, every point on the grid.
            if (end - first < 4 || in(first) != in(end - 1))
                return SG_INVALID_SHAPE;
            const int64_t baseY2 = 2 * in(first).y;
            __int128 area2 = 0;
            for (int32_t k = first; k < end; ++k) {
                const SysPoint q = in(k);
                if (q.x > limit || q.x < -limit || q.y > limit || q.y < -limit)
                    return SG_INVALID_SHAPE;
                if (k == first)
                    continue;
                const SysPoint p = in(k - 1);
                if (p == q)
                    return SG_INVALID_SHAPE;
                area2 -= static_cast<__int128>(q.x - p.x) * (p.y + q.y - baseY2);
            }
            // A shell runs clockwise and opens a part; a hole follows one.
            if (area2 == 0 || (area2 > 0 && built.parts.empty()))
                return SG_INVALID_SHAPE;
            if (area2 < 0)
                built.parts.push_back(built.numSubparts());
            built.subparts.push_back(built.numPoints());
            for (int32_t k = first; k < end; ++k)
                built.pts.push_back(in(k));
        }
        if (apart(count - 1))
            return SG_INVALID_SHAPE; // a separator with no ring after it
        return commit(built, *shape, SG_SHAPE_AREA);
    });
}

} // extern "C"
