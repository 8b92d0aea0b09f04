// Editing shapes in place (islands, parts, paths, points, line extension,
// arcs) and moving shapes onto another grid. Every edit
// takes the shape apart, changes the plain form and builds it again, so an
// edit that would break the shape fails and leaves it as it was.
#include "sgplain.h"

#include <algorithm>
#include <cmath>

using namespace sg;

namespace {

// Each edit turns the stored shape into a PlainShape, where subs holds the vertex lists and partOf
// the part number of each, and then rebuilds it. The two lists run in parallel and must change
// together, with the subparts of a part side by side. Vertex edits pass a callback to edEdit; path
// edits go through edPath, which finds the stretch, and edReplaceBetween, which swaps its
// vertices. Part edits go through edPartsOf and edSplice. A callback that refuses returns its code
// before the shape is written.
constexpr double kEdPi = 3.14159265358979323846;

// A null point and a non-finite one both give false, and callers report either as
// SG_INVALID_POINTER. z and m are not looked at.
bool edFinite(const SG_ZPOINT* p) {
    return p && std::isfinite(p->x) && std::isfinite(p->y);
}

// Where a vertex lies: subpart and index; false when the shape has none there.
bool edFindVertex(const SgShapeRec& s, const PlainShape& p, const SG_ZPOINT& at, size_t& sub,
                  size_t& idx) {
    // The first match wins. In a ring the start is met before its closing repeat, so the index
    // found is 0 and not the last.
    for (size_t k = 0; k < p.subs.size(); ++k)
        for (size_t i = 0; i < p.subs[k].size(); ++i)
            if (sameVertex(s, p.subs[k][i], at)) {
                sub = k;
                idx = i;
                return true;
            }
    return false;
}

// Edits of the plain form; fn returns an SG_ code.
template <class Fn> int edEdit(SgShapeRec* shape, Fn&& fn) {
    if (int rc = checkWritable(shape))
        return rc;
    return guarded([&]() -> int {
        PlainShape p;
        plainFromShape(*shape, p);
        if (int rc = fn(p))
            return rc;
        return plainToShape(p, shape->cref, *shape);
    });
}

bool edIsRing(const PlainShape& p) {
    return p.kind == SG_SHAPE_AREA;
}

// Point in ring (even-odd) in plane coordinates.
bool edInRing(const std::vector<SG_ZPOINT>& ring, double x, double y) {
    // Counts the sides crossed to the right of the point. For a square from 0 to 4 and the point
    // (1, 2), only the side at x = 4 counts, so the point is inside. The closing repeat makes a
    // side of no length, which the y test skips, as it does level sides; the division therefore
    // never meets zero.
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const SG_ZPOINT& a = ring[i];
        const SG_ZPOINT& b = ring[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Renumbers the parts after subparts were removed or reordered.
void edRenumber(PlainShape& p) {
    int32_t next = -1, last = -1;
    for (int32_t& part : p.partOf) {
        // Compares with the old number, saved before it is overwritten. A new part starts wherever
        // the number changes, so 0, 0, 2, 5, 5 becomes 0, 0, 1, 2, 2. Neighbouring parts with the
        // same number would merge.
        if (part != last) {
            last = part;
            ++next;
        }
        part = next;
    }
}

// The base kind for part editing (simple lines go with lines).
int edBaseKind(int kind) {
    return kind == SG_SHAPE_SIMPLE_LINE ? SG_SHAPE_LINE : kind;
}

// The subparts of src made ready to join tgt; SG_ code.
int edPartsOf(const SgShapeRec* src, const SgShapeRec* tgt, PlainShape& into, PlainShape& add) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = checkWritable(tgt))
        return rc;
    if (!sameGrid(src->cref, tgt->cref))
        return SG_INCOMPATIBLE_COORDREFS;
    plainFromShape(*tgt, into);
    plainFromShape(*src, add);
    if (add.kind == SG_SHAPE_NIL)
        return SG_INVALID_SHAPE;
    // An empty target takes on the source's kind and its z and m.
    if (into.kind == SG_SHAPE_NIL) {
        into.kind = add.kind;
        into.hasZ = add.hasZ;
        into.hasM = add.hasM;
    } else if (edBaseKind(into.kind) != edBaseKind(add.kind)) {
        return SG_INCOMPATIBLE_SHAPES;
    }
    // The target can lose values as well: joining a source without z to a target with z leaves the
    // whole result without z.
    if (into.hasZ != add.hasZ || into.hasM != add.hasM) {
        // Values one side lacks are dropped.
        into.hasZ = add.hasZ = into.hasZ && add.hasZ;
        into.hasM = add.hasM = into.hasM && add.hasM;
    }
    return SG_SUCCESS;
}

// Inserts the subparts of add before part `before` (0-based; numParts: at
// the end), optionally removing part `replace` (-1: none).
void edSplice(PlainShape& into, const PlainShape& add, int32_t before, int32_t replace) {
    PlainShape out;
    out.kind = into.kind;
    out.hasZ = into.hasZ;
    out.hasM = into.hasM;
    auto addAll = [&]() {
        // The large offset keeps added parts from merging with their neighbours. Putting one part
        // before part 1 of a two-part target gives 0, 1000000, 1 and then 0, 1, 2; without the
        // offset it would give 0, 0, 1 and fuse the first two.
        for (size_t k = 0; k < add.subs.size(); ++k) {
            out.subs.push_back(add.subs[k]);
            out.partOf.push_back(1000000 + add.partOf[k]); // renumbered below
        }
    };
    bool done = false;
    for (size_t k = 0; k < into.subs.size(); ++k) {
        // Tested before the skip below, so that when before and replace are the same part, the new
        // subparts land where the old ones stood.
        if (!done && into.partOf[k] == before) {
            addAll();
            done = true;
        }
        if (into.partOf[k] == replace)
            continue;
        out.subs.push_back(into.subs[k]);
        out.partOf.push_back(into.partOf[k]);
    }
    // Reached when before equals the number of parts, or when the target has no subparts.
    if (!done)
        addAll();
    edRenumber(out);
    into = std::move(out);
}

// A path along one subpart: the indexes of its first and last vertices and
// of the vertices strictly between them, walked forwards or backwards.
struct EdPath {
    // Index into PlainShape::subs. The vertex indexes below refer to that subpart and never to a
    // ring's closing repeat.
    size_t sub = 0;
    size_t first = 0;
    size_t last = 0;
    // In walking order from first to last, so indexes fall when forward is false.
    std::vector<size_t> between;
    bool forward = true;
};

// Finds first, mid and last on one subpart and the way from first to last
// through mid.
int edPath(const SgShapeRec& s, const PlainShape& p, const SG_ZPOINT* first, const SG_ZPOINT* mid,
           const SG_ZPOINT* last, EdPath& out) {
    if (!edFinite(first) || !edFinite(mid) || !edFinite(last))
        return SG_INVALID_POINTER;
    for (size_t k = 0; k < p.subs.size(); ++k) {
        const auto& v = p.subs[k];
        const bool ring = edIsRing(p);
        const size_t n = ring ? v.size() - 1 : v.size(); // a ring's vertices without the repeat
        auto find = [&](const SG_ZPOINT* q, size_t& at) {
            for (size_t i = 0; i < n; ++i)
                if (sameVertex(s, v[i], *q)) {
                    at = i;
                    return true;
                }
            return false;
        };
        size_t f = 0, m = 0, l = 0;
        // All three points must lie on the same subpart. Equal ends are refused, since they would
        // not say which stretch is meant.
        if (!find(first, f) || !find(mid, m) || !find(last, l) || f == l)
            continue;
        for (int dir : {1, -1}) {
            // On an open line only one direction leads from first to last without wrapping past an
            // end.
            if (!ring && ((dir == 1) != (f < l)))
                continue;
            std::vector<size_t> walk;
            // A mid that equals an end accepts the first direction tried. On a ring that is the
            // rising one, even if it is the longer: in a ring of 4, from 1 to 0 it takes vertices
            // 2 and 3.
            bool seenMid = m == f || m == l;
            // Adding n before dir keeps the step from 0 back to n - 1 in range. In a ring of 4
            // with first 0, mid 3 and last 2, the forward walk meets only 1 and fails; the
            // backward walk meets 3 and is taken.
            for (size_t i = (f + n + dir) % n; i != l; i = (i + n + dir) % n) {
                if (i == m)
                    seenMid = true;
                walk.push_back(i);
            }
            if (seenMid) {
                out.sub = k;
                out.between = walk;
                out.forward = dir == 1;
                out.first = f;
                out.last = l;
                return SG_SUCCESS;
            }
        }
    }
    return SG_PATH_NOT_FOUND;
}

// Rebuilds the path's subpart of p with the vertices between its ends
// replaced by `with` (given from first towards last).
void edReplaceBetween(PlainShape& p, const EdPath& path, const std::vector<SG_ZPOINT>& with) {
    const std::vector<size_t>& between = path.between;
    const bool forward = path.forward;
    const size_t iFirst = path.first, iLast = path.last;
    auto& v = p.subs[path.sub];
    const bool ring = edIsRing(p);
    const size_t n = ring ? v.size() - 1 : v.size();
    std::vector<bool> drop(n, false);
    for (size_t i : between)
        drop[i] = true;
    std::vector<SG_ZPOINT> out;
    if (!ring) {
        // A path: first..last in stored order.
        const size_t lo = std::min(iFirst, iLast);
        std::vector<SG_ZPOINT> ins = with;
        if (!forward)
            std::reverse(ins.begin(), ins.end());
        for (size_t i = 0; i < n; ++i) {
            if (drop[i])
                continue;
            out.push_back(v[i]);
            if (i == lo)
                out.insert(out.end(), ins.begin(), ins.end());
        }
    } else {
        // A ring: start at first, go the way of the path, then round.
        std::vector<SG_ZPOINT> walk;
        // The rebuilt ring starts at first and turns the way the path was walked, so a backward
        // path reverses its vertex order. Replacing vertex 3 by X between 0 and 2 gives 0, X, 2,
        // 1, 0.
        walk.push_back(v[iFirst]);
        walk.insert(walk.end(), with.begin(), with.end());
        const int dir = forward ? 1 : -1;
        for (size_t i = iLast; i != iFirst; i = (i + n + dir) % n)
            walk.push_back(v[i]);
        walk.push_back(v[iFirst]);
        out = std::move(walk);
    }
    v = std::move(out);
}

std::vector<SG_ZPOINT> edCopyPoints(const SG_ZPOINT* pts, int32_t n) {
    return std::vector<SG_ZPOINT>(pts, pts + n);
}

// An edit along the path through first, mid and last: fn(p, path).
template <class Fn>
int edEditPath(SgShapeRec* shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
               const SG_ZPOINT* last, Fn&& fn) {
    return edEdit(shape, [&](PlainShape& p) -> int {
        EdPath path;
        if (int rc = edPath(*shape, p, first, mid, last, path))
            return rc;
        return fn(p, path);
    });
}

// tgt with the parts of src spliced in by splice(into, add) (an SG_ code).
template <class Fn> int edWithParts(SG_SHAPE src, SG_SHAPE tgt, Fn&& splice) {
    return guarded([&]() -> int {
        PlainShape into, add;
        // Both shapes are unpacked before tgt is written, and src is only read.
        if (int rc = edPartsOf(src, tgt, into, add))
            return rc;
        if (int rc = splice(into, add))
            return rc;
        return plainToShape(into, tgt->cref, *tgt);
    });
}

// Removes subpart k (the parts are not renumbered).
void edEraseSub(PlainShape& p, size_t k) {
    // Later subparts move down by one, so indexes held by the caller are stale afterwards.
    p.subs.erase(p.subs.begin() + static_cast<std::ptrdiff_t>(k));
    p.partOf.erase(p.partOf.begin() + static_cast<std::ptrdiff_t>(k));
}

} // namespace

extern "C" {

int SgShapeAddIsland(SG_SHAPE shape, const SG_ZPOINT* points, int32_t pointCount) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!points)
        return SG_INVALID_POINTER;
    if (pointCount < 3)
        return SG_TOO_FEW_POINTS;
    if (shape->kind() != SG_SHAPE_AREA)
        return SG_INVALID_ENTITY_TYPE;
    // Taken before the edit, to compare with the trial build below.
    const int32_t partsBefore = shape->numParts();
    return edEdit(shape, [&](PlainShape& p) -> int {
        p.subs.push_back(edCopyPoints(points, pointCount));
        p.partOf.push_back(p.numParts());
        // The island goes in as a part of its own, and the trial build shows where it belongs. If
        // a one-part area still has one part, the island became a hole; if it has two, it lay
        // outside and is refused. The shape itself is rebuilt only after that.
        SgShapeRec probe = freshOn(shape->cref);
        if (int rc = plainToShape(p, shape->cref, probe))
            return rc;
        // The island must fall inside a shell (as a hole), not beside it.
        return probe.numParts() == partsBefore ? SG_SUCCESS : SG_INVALID_OUTER_SHELL;
    });
}

int SgShapeAddPart(SG_SHAPE src, SG_SHAPE tgt, int32_t mode) {
    (void)mode;
    return edWithParts(src, tgt, [&](PlainShape& into, const PlainShape& add) -> int {
        edSplice(into, add, into.numParts(), -1);
        return SG_SUCCESS;
    });
}

int SgShapeInsertPart(SG_SHAPE src, int32_t partNum, SG_SHAPE tgt) {
    return edWithParts(src, tgt, [&](PlainShape& into, const PlainShape& add) -> int {
        // Part numbers are 1-based here and 0-based in edSplice. One past the last is allowed and
        // appends.
        if (partNum < 1 || partNum > into.numParts() + 1)
            return SG_INVALID_PARTNUM;
        edSplice(into, add, partNum - 1, -1);
        return SG_SUCCESS;
    });
}

int SgShapeReplacePart(SG_SHAPE src, int32_t partNum, SG_SHAPE tgt) {
    return edWithParts(src, tgt, [&](PlainShape& into, const PlainShape& add) -> int {
        if (partNum < 1 || partNum > into.numParts())
            return SG_INVALID_PARTNUM;
        // The same index serves as both the place to insert and the part to drop.
        edSplice(into, add, partNum - 1, partNum - 1);
        return SG_SUCCESS;
    });
}

int SgShapeDeleteIsland(SG_SHAPE shape, const SG_ZPOINT* point) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!edFinite(point))
        return SG_INVALID_POINTER;
    if (shape->kind() != SG_SHAPE_AREA)
        return SG_INVALID_ENTITY_TYPE;
    return edEdit(shape, [&](PlainShape& p) -> int {
        for (size_t k = 1; k < p.subs.size(); ++k)
            if (p.partOf[k] == p.partOf[k - 1] && edInRing(p.subs[k], point->x, point->y)) {
                edEraseSub(p, k);
                return SG_SUCCESS;
            }
        return SG_POINT_NO_EXIST;
    });
}

int SgShapeDeletePart(SG_SHAPE shape, int32_t partNum) {
    if (int rc = checkWritable(shape))
        return rc;
    if (partNum < 1 || partNum > shape->numParts())
        return SG_INVALID_PARTNUM;
    return edEdit(shape, [&](PlainShape& p) -> int {
        // Splicing in an empty shape adds nothing, so only the removal and the renumbering take
        // effect.
        PlainShape none;
        none.kind = p.kind;
        edSplice(p, none, p.numParts(), partNum - 1);
        return SG_SUCCESS;
    });
}

int SgShapeDeletePoint(SG_SHAPE shape, const SG_ZPOINT* point) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!edFinite(point))
        return SG_INVALID_POINTER;
    return edEdit(shape, [&](PlainShape& p) -> int {
        size_t k = 0, i = 0;
        if (!edFindVertex(*shape, p, *point, k, i))
            return SG_POINT_NO_EXIST;
        auto& v = p.subs[k];
        if (p.kind == SG_SHAPE_POINT) {
            // For a point shape the whole subpart goes and its part number with it, hence the
            // renumbering.
            edEraseSub(p, k);
            edRenumber(p);
            return SG_SUCCESS;
        }
        if (edIsRing(p)) {
            // Four stored vertices are three corners and the closing repeat, the least a ring can
            // have.
            if (v.size() <= 4)
                return SG_TOO_FEW_POINTS;
            // The repeat comes off first and is made anew from whichever vertex is then in front.
            // Deleting A from A, B, C, D, A gives B, C, D, B.
            v.pop_back(); // the closing repeat
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            v.push_back(v.front());
        } else {
            if (v.size() <= 2)
                return SG_TOO_FEW_POINTS;
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return SG_SUCCESS;
    });
}

int SgShapeMovePoint(SG_SHAPE shape, const SG_ZPOINT* from, const SG_ZPOINT* to) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!edFinite(from) || !edFinite(to))
        return SG_INVALID_POINTER;
    return edEdit(shape, [&](PlainShape& p) -> int {
        size_t k = 0, i = 0;
        if (!edFindVertex(*shape, p, *from, k, i))
            return SG_POINT_NO_EXIST;
        auto& v = p.subs[k];
        auto moved = [&](SG_ZPOINT q) {
            q.x = to->x;
            q.y = to->y;
            if (p.hasZ)
                q.z = to->z;
            if (p.hasM)
                q.m = to->m;
            return q;
        };
        v[i] = moved(v[i]);
        // A ring's first and last vertices are the same corner and must move together, or the ring
        // would open. Moving one of them twice does no harm, as the new values are simply set
        // again.
        if (edIsRing(p) && (i == 0 || i + 1 == v.size())) {
            v.front() = moved(v.front());
            v.back() = moved(v.back());
        }
        return SG_SUCCESS;
    });
}

int SgShapeDeletePath(SG_SHAPE shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
                      const SG_ZPOINT* last) {
    if (int rc = checkWritable(shape))
        return rc;
    if (shape->kind() == SG_SHAPE_POINT)
        return SG_INVALID_ENTITY_TYPE;
    return edEditPath(shape, first, mid, last, [&](PlainShape& p, const EdPath& path) -> int {
        // Neighbouring ends have nothing between them to delete.
        if (path.between.empty())
            return SG_PATH_NOT_FOUND;
        edReplaceBetween(p, path, {});
        return SG_SUCCESS;
    });
}

int SgShapeChangePath(SG_SHAPE shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
                      const SG_ZPOINT* last, const SG_ZPOINT* points, int32_t pointCount) {
    if (int rc = checkWritable(shape))
        return rc;
    if (pointCount < 0 || (pointCount > 0 && !points))
        return SG_INVALID_POINTER;
    if (shape->kind() == SG_SHAPE_POINT)
        return SG_INVALID_ENTITY_TYPE;
    return edEditPath(shape, first, mid, last, [&](PlainShape& p, const EdPath& path) -> int {
        // A count of zero just removes the vertices between the ends. On a line, neighbouring ends
        // with mid equal to one of them insert the points without removing any.
        edReplaceBetween(p, path, edCopyPoints(points, pointCount));
        return SG_SUCCESS;
    });
}

int SgShapeExtendLine(SG_SHAPE shape, const SG_ZPOINT* endpoint, const void* points,
                      int32_t pointCount) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!edFinite(endpoint) || !points)
        return SG_INVALID_POINTER;
    if (pointCount < 1)
        return SG_TOO_FEW_POINTS;
    if (edBaseKind(shape->kind()) != SG_SHAPE_LINE)
        return SG_INVALID_ENTITY_TYPE;
    const SG_ZPOINT* add = static_cast<const SG_ZPOINT*>(points);
    return edEdit(shape, [&](PlainShape& p) -> int {
        for (auto& v : p.subs) {
            // The last vertex is tested before the first, so a line whose two ends match the
            // endpoint grows at its end.
            if (sameVertex(*shape, v.back(), *endpoint)) {
                v.insert(v.end(), add, add + pointCount);
                return SG_SUCCESS;
            }
            if (sameVertex(*shape, v.front(), *endpoint)) {
                // The points are given outward from the endpoint, so they are reversed to go in
                // front. Extending A, B at A with P, Q gives Q, P, A, B.
                std::vector<SG_ZPOINT> ins(add, add + pointCount);
                std::reverse(ins.begin(), ins.end());
                v.insert(v.begin(), ins.begin(), ins.end());
                return SG_SUCCESS;
            }
        }
        return SG_INVALID_END_POINT;
    });
}

int SgShapeReplacePathWithArc(SG_SHAPE shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
                              const SG_ZPOINT* last, double radius, int32_t arcSegments) {
    if (int rc = checkWritable(shape))
        return rc;
    if (arcSegments < 1 || arcSegments > 100000)
        return SG_INVALID_PARAM_VALUE;
    if (!std::isfinite(radius) || radius == 0)
        return SG_INVALID_RADIUS;
    if (shape->kind() == SG_SHAPE_POINT)
        return SG_INVALID_ENTITY_TYPE;
    return edEditPath(shape, first, mid, last, [&](PlainShape& p, const EdPath& path) -> int {
        const SG_ZPOINT a = p.subs[path.sub][path.first], b = p.subs[path.sub][path.last];
        const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
        const double r = std::fabs(radius);
        // No circle smaller than half the chord passes through both ends.
        if (r < chord / 2)
            return SG_INVALID_RADIUS;
        // The centre on the left of first->last for a positive radius.
        const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
        const double side = radius > 0 ? 1.0 : -1.0;
        // The centre lies h from the chord's middle, at right angles to it. From (0,0) to (6,0)
        // with radius 5, h is 4 and the centre (3,4), so the arc bows down to (3,-1). Radius -5
        // puts the centre at (3,-4) and bows it up to (3,1).
        const double cx = (a.x + b.x) / 2 - side * h * dy / chord;
        const double cy = (a.y + b.y) / 2 + side * h * dx / chord;
        double t0 = std::atan2(a.y - cy, a.x - cx), t1 = std::atan2(b.y - cy, b.x - cx);
        // The short way round, turning as the side says.
        double sweep = t1 - t0;
        // The two angles can differ by up to a full turn. Bringing the difference within half a
        // turn either way picks the shorter arc.
        while (sweep > kEdPi)
            sweep -= 2 * kEdPi;
        while (sweep < -kEdPi)
            sweep += 2 * kEdPi;
        std::vector<SG_ZPOINT> arc;
        // Only inner vertices are made, since the path's ends stay: 4 segments add 3 vertices and
        // 1 segment adds none, leaving a straight side. z and m change evenly from one end to the
        // other.
        for (int32_t i = 1; i < arcSegments; ++i) {
            const double t = t0 + sweep * i / arcSegments, u = double(i) / arcSegments;
            arc.push_back(SG_ZPOINT{cx + r * std::cos(t), cy + r * std::sin(t),
                                    a.z + u * (b.z - a.z), a.m + u * (b.m - a.m)});
        }
        edReplaceBetween(p, path, arc);
        return SG_SUCCESS;
    });
}

int SgShapeSetCoordRef(SG_SHAPE shape, SG_COORDREF ref) {
    if (int rc = checkWritable(shape))
        return rc;
    if (int rc = checkCoordRef(ref))
        return rc;
    // Different system numbers are refused only when both are set; 0 on either side passes.
    if (ref->coordSys != shape->cref.coordSys && ref->coordSys != 0 && shape->cref.coordSys != 0)
        return SG_INCOMPATIBLE_COORDREFS;
    return guarded([&]() -> int {
        PlainShape p;
        plainFromShape(*shape, p);
        // edEdit would rebuild on the shape's own grid, so the new one is built in a separate
        // record. The shape is replaced only once that has succeeded.
        SgShapeRec built = freshOn(*ref);
        if (int rc = plainToShape(p, *ref, built))
            return rc;
        storeInto(built, *shape);
        return SG_SUCCESS;
    });
}

} // extern "C"
