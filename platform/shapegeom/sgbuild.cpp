// Building shapes from coordinate arrays: points, lines and polygons.
#include "sggeos.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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
    for (int32_t i = in.starts[p]; i < in.partEnd(p); ++i)
        if (idx.empty() || in.pts[idx.back()] != in.pts[i])
            idx.push_back(i);
    return idx;
}

// Appends the points idx of the input as one subpart of the record.
void appendSubpart(SgShapeRec& s, const Snapped& in, const std::vector<int32_t>& idx) {
    s.subparts.push_back(s.numPoints());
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
    std::vector<int32_t> idx; // closed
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

bool envCovers(const RingInfo& a, const RingInfo& b) {
    return a.minx <= b.minx && a.miny <= b.miny && a.maxx >= b.maxx && a.maxy >= b.maxy;
}
bool envMeets(const RingInfo& a, const RingInfo& b) {
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

int buildPolygon(const Snapped& in, SgShapeRec& out) {
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    std::vector<RingInfo> rings;
    for (size_t p = 0; p < in.starts.size(); ++p) {
        RingInfo r;
        r.idx = distinctRun(in, p);
        if (r.idx.size() >= 2 && in.pts[r.idx.front()] == in.pts[r.idx.back()])
            r.idx.pop_back();
        if (r.idx.size() < 3)
            continue; // collapsed on the grid
        r.idx.push_back(r.idx.front());
        for (int32_t i : r.idx)
            r.pts.push_back(in.pts[i]);
        r.area2 = ringArea2(r.pts.data(), r.pts.size());
        if (r.area2 == 0) {
            // A ring along one line is a sliver; one whose lobes cancel crosses itself.
            if (collinear(r.pts))
                continue;
            return SG_SELF_INTERSECTING;
        }
        r.minx = r.maxx = r.pts[0].x;
        r.miny = r.maxy = r.pts[0].y;
        for (const SysPoint& q : r.pts) {
            r.minx = std::min(r.minx, q.x);
            r.maxx = std::max(r.maxx, q.x);
            r.miny = std::min(r.miny, q.y);
            r.maxy = std::max(r.maxy, q.y);
        }
        r.poly = makePolygon(r.pts, {});
        if (!r.poly)
            return SG_FAILURE;
        char valid = GEOSisValid_r(h, r.poly.get());
        if (valid == 2)
            return SG_FAILURE;
        if (!valid)
            return SG_SELF_INTERSECTING;
        rings.push_back(std::move(r));
    }
    if (rings.empty())
        return SG_ZERO_AREA_POLYGON;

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
    SgShapeRec& s = out;
    for (size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].depth % 2)
            continue;
        s.parts.push_back(s.numSubparts());
        std::vector<int32_t> idx = rings[i].idx;
        if (rings[i].area2 > 0)
            std::reverse(idx.begin(), idx.end()); // shells clockwise
        appendSubpart(s, in, idx);
        for (size_t k : holesOf[i]) {
            std::vector<int32_t> hidx = rings[k].idx;
            if (rings[k].area2 < 0)
                std::reverse(hidx.begin(), hidx.end()); // holes counter-clockwise
            appendSubpart(s, in, hidx);
        }
    }
    setEntity(s, SG_SHAPE_AREA);
    if (rings.size() > 1) {
        GeomPtr whole;
        if (int rc = shapeToGeos(s, whole))
            return rc;
        char valid = GEOSisValid_r(h, whole.get());
        if (valid == 2)
            return SG_FAILURE;
        if (!valid)
            return SG_SHAPE_INTEGRITY_ERROR;
        keepEngineGeometry(s, std::move(whole));
    } else {
        // The ring's own polygon is the shape's engine form (its point
        // order does not matter to the engine).
        keepEngineGeometry(s, std::move(rings[0].poly));
    }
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
        if (pointCount > 0)
            if (int rc = buildPolygon(in, built))
                return rc;
        return commit(built, *shape, SG_SHAPE_AREA);
    });
}

} // extern "C"
