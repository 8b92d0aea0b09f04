// Rings of polygons: polygons stored as trusted, rings that pass through a
// vertex twice split into the rings they are made of, and the test for
// rings that meet.
#include "sggeos.h"
#include "sgplain.h"

#include <algorithm>
#include <map>
#include <utility>

using namespace sg;

namespace {

// The mark SgShapeSetInclusionsAreRings sets; dropped with the geometry.
constexpr uint32_t kRgInclusionsAreRings = 0x800;

// The points of one subpart of the plain form snapped onto the grid, with
// consecutive repeats dropped. SG_ code.
int rgSnap(const SgCoordRefRec& c, const std::vector<SG_ZPOINT>& sub, bool z, bool m, SgShapeRec& s,
           std::vector<int32_t>& idx) {
    const int64_t lim = maxStored(c.precision);
    idx.clear();
    for (const SG_ZPOINT& q : sub) {
        SysPoint p{0, 0};
        int64_t zv = 0, mv = 0;
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || (z && !std::isfinite(q.z)) ||
            (m && !std::isfinite(q.m)))
            return SG_INVALID_PARAM_VALUE;
        if (!toStored(q.x, c.falseX, c.xyUnits, lim, p.x) ||
            !toStored(q.y, c.falseY, c.xyUnits, lim, p.y) ||
            (z && !toStored(q.z, c.falseZ, c.zUnits, lim, zv)) ||
            (m && !toStored(q.m, c.falseM, c.mUnits, lim, mv)))
            return SG_COORD_OUT_OF_BOUNDS;
        if (!idx.empty() && s.pts[idx.back()] == p)
            continue;
        idx.push_back(s.numPoints());
        s.pts.push_back(p);
        if (z)
            s.z.push_back(zv);
        if (m)
            s.m.push_back(mv);
    }
    return SG_SUCCESS;
}

// Appends the points idx of s (already in s) as a new subpart, in order.
void rgSubpart(SgShapeRec& out, const SgShapeRec& s, const std::vector<int32_t>& idx) {
    out.subparts.push_back(out.numPoints());
    const bool z = (s.flags & kHasZ) != 0, m = (s.flags & kHasM) != 0;
    for (int32_t i : idx) {
        out.pts.push_back(s.pts[i]);
        if (z)
            out.z.push_back(s.z[i]);
        if (m)
            out.m.push_back(s.m[i]);
    }
}

// A closed ring (first index repeated last) cut at every vertex it passes
// again: the loops and what is left, each closed.
void rgSplit(const SgShapeRec& s, const std::vector<int32_t>& ring,
             std::vector<std::vector<int32_t>>& out) {
    std::vector<int32_t> stack;
    std::map<std::pair<int64_t, int64_t>, size_t> at; // point -> place in stack
    for (size_t k = 0; k + 1 < ring.size(); ++k) {
        const int32_t v = ring[k];
        const auto key = std::make_pair(s.pts[v].x, s.pts[v].y);
        auto it = at.find(key);
        if (it == at.end()) {
            at.emplace(key, stack.size());
            stack.push_back(v);
            continue;
        }
        const size_t from = it->second;
        std::vector<int32_t> loop(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
        loop.push_back(v);
        for (size_t j = from + 1; j < stack.size(); ++j)
            at.erase(std::make_pair(s.pts[stack[j]].x, s.pts[stack[j]].y));
        stack.resize(from + 1);
        out.push_back(std::move(loop));
    }
    stack.push_back(stack.front());
    out.push_back(std::move(stack));
}

} // namespace

namespace sg {

int trustedToShape(const PlainShape& p, SgShapeRec& out) {
    const SgCoordRefRec c = out.cref;
    SgShapeRec s = freshOn(c);
    s.flags = (p.hasZ ? kHasZ : 0) | (p.hasM ? kHasM : 0);
    // Every point onto the grid first, then the subparts kept are copied.
    std::vector<std::vector<int32_t>> subs;
    std::vector<int32_t> idx;
    for (const auto& sub : p.subs) {
        if (int rc = rgSnap(c, sub, p.hasZ, p.hasM, s, idx))
            return rc;
        subs.push_back(idx);
    }
    SgShapeRec built = freshOn(c);
    built.flags = s.flags;
    if (p.kind == SG_SHAPE_AREA) {
        for (auto& ring : subs) {
            if (ring.size() >= 2 && s.pts[ring.front()] == s.pts[ring.back()])
                ring.pop_back();
            if (ring.size() < 3)
                continue;
            ring.push_back(ring.front());
            Ring pts;
            for (int32_t i : ring)
                pts.push_back(s.pts[i]);
            const __int128 a2 = ringArea2(pts.data(), pts.size());
            if (a2 == 0)
                continue;
            // Clockwise (negative) rings start parts; the first ring always does.
            if (a2 < 0 || built.parts.empty()) {
                if (a2 > 0)
                    std::reverse(ring.begin(), ring.end());
                built.parts.push_back(built.numSubparts());
            }
            rgSubpart(built, s, ring);
        }
        if (built.parts.empty())
            return SG_ZERO_AREA_POLYGON;
    } else {
        const size_t least = p.kind == SG_SHAPE_POINT ? 1 : 2;
        for (const auto& sub : subs) {
            if (sub.size() < least)
                continue;
            built.parts.push_back(built.numSubparts());
            rgSubpart(built, s, sub);
        }
    }
    setEntity(built, built.parts.empty() ? SG_SHAPE_NIL : p.kind);
    if (built.entity == SG_SHAPE_NIL)
        built.clearGeometry();
    storeInto(built, out);
    return SG_SUCCESS;
}

int inclusionsAsRings(const SgShapeRec& s, PlainShape& out, bool& changed) {
    changed = false;
    plainFromShape(s, out);
    if (s.kind() != SG_SHAPE_AREA || s.isNil())
        return SG_SUCCESS;
    std::vector<std::vector<int32_t>> rings;
    for (int32_t k = 0; k < s.numSubparts(); ++k) {
        std::vector<int32_t> ring;
        for (int32_t i = s.subparts[k]; i < s.subpartEnd(k); ++i)
            ring.push_back(i);
        if (ring.size() < 4 || s.pts[ring.front()] != s.pts[ring.back()]) {
            rings.push_back(std::move(ring)); // left to the builder to judge
            continue;
        }
        const size_t before = rings.size();
        rgSplit(s, ring, rings);
        if (rings.size() > before + 1)
            changed = true;
    }
    if (!changed)
        return SG_SUCCESS;
    out.subs.clear();
    out.partOf.clear();
    for (const auto& ring : rings) {
        std::vector<SG_ZPOINT> sub;
        for (int32_t i : ring)
            sub.push_back(plainPoint(s, i));
        out.subs.push_back(std::move(sub));
        out.partOf.push_back(static_cast<int32_t>(out.partOf.size()));
    }
    return SG_SUCCESS;
}

bool inclusionsAreRings(const SgShapeRec& s) {
    return (s.flags & kRgInclusionsAreRings) != 0;
}

} // namespace sg

extern "C" {

int SgShapeHasJoinedRings(SG_SHAPE shape) {
    if (checkShape(shape) || shape->kind() != SG_SHAPE_AREA || shape->isNil())
        return 0;
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return 0;
        const SgShapeRec& s = *shape;
        std::vector<GeomPtr> rings;
        for (int32_t k = 0; k < s.numSubparts(); ++k) {
            rings.push_back(
                makeRing(Ring(s.pts.begin() + s.subparts[k], s.pts.begin() + s.subpartEnd(k))));
            if (!rings.back())
                return 0;
        }
        std::vector<GEOSGeometry*> members;
        for (GeomPtr& r : rings)
            members.push_back(r.get());
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, members.data(),
                                                        static_cast<unsigned>(members.size()));
        if (!all)
            return 0;
        for (GeomPtr& r : rings)
            (void)r.release(); // owned by the collection now
        GeomPtr owned(all);
        // Closed rings have no boundary: any point two rings (or two stretches
        // of one ring) share makes the set not simple.
        return GEOSisSimple_r(h, owned.get()) == 0 ? 1 : 0;
    });
}

int SgShapeSetInclusionsAreRings(SG_SHAPE shape, int32_t on) {
    return setShapeMark(shape, kRgInclusionsAreRings, on);
}

int SgShapeInclusionsToRings(SG_SHAPE shape, int32_t* changed) {
    if (int rc = checkWritable(shape))
        return rc;
    return guarded([&]() -> int {
        PlainShape p;
        bool split = false;
        if (int rc = inclusionsAsRings(*shape, p, split))
            return rc;
        if (split) {
            SgShapeRec built = freshOn(shape->cref);
            if (int rc = plainToShape(p, shape->cref, built))
                return rc;
            storeInto(built, *shape);
        }
        if (changed)
            *changed = split ? 1 : 0;
        return SG_SUCCESS;
    });
}

} // extern "C"
