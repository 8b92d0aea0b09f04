// Shapes taken apart into plane coordinates and built again; special
// shapes (simple lines, rectangles, circles, ellipses, single parts) and the
// conversions from one kind to another.
#include "sgplain.h"
#include "sggeos.h"

#include <algorithm>
#include <cmath>

namespace sg {

// The starting point for results: an empty record that carries the coordinate reference its stored
// integers are to be read with. The z and measure flags are left alone, so whoever adds those
// arrays must set the flags too.
SgShapeRec freshOn(const SgCoordRefRec& cref) {
    SgShapeRec r;
    r.tag = kShapeTag;
    r.cref = cref;
    return r;
}

// Hands a finished result over in one move. Read-only is a property of the receiving shape, so its
// bit is taken from the target and whatever built had is dropped; everything else, the coordinate
// reference included, comes from built. Since sources are read before this step, a result may be
// the same shape as its source. built is moved from and must not be used afterwards.
void storeInto(SgShapeRec& built, SgShapeRec& target) {
    built.flags = (built.flags & ~kReadOnly) | (target.flags & kReadOnly);
    target = std::move(built);
}

// Nil shapes are dropped, so the count can be smaller than made. When nothing is left neither
// output is written, and the caller must have set them to zero and null beforehand, as
// SgShapeIntersect does.
int handOutShapes(std::vector<SgShapeRec>& made, int32_t* count, SG_SHAPE** shapes) {
    std::vector<SgShapeRec*> owned;
    try {
        for (SgShapeRec& s : made)
            if (!s.isNil())
                owned.push_back(new SgShapeRec(std::move(s)));
        if (!owned.empty()) {
            SG_SHAPE* arr = new SG_SHAPE[owned.size()];
            std::copy(owned.begin(), owned.end(), arr);
            *shapes = arr;
            *count = static_cast<int32_t>(owned.size());
        }
    } catch (...) {
        // The array allocation comes before either output is written, so a throw leaves count and
        // shapes as they were. The records collected so far are freed here and the exception goes
        // on to the caller.
        for (SgShapeRec* s : owned)
            delete s;
        throw;
    }
    return SG_SUCCESS;
}

SG_ZPOINT plainPoint(const SgShapeRec& s, int32_t i) {
    const SgCoordRefRec& c = s.cref;
    SG_ZPOINT p;
    p.x = fromStored(s.pts[i].x, c.falseX, c.xyUnits);
    p.y = fromStored(s.pts[i].y, c.falseY, c.xyUnits);
    // The z and m arrays may be indexed only when their flag is set, as a plane shape leaves them
    // empty; a missing value reads as 0.
    p.z = (s.flags & kHasZ) ? fromStored(s.z[i], c.falseZ, c.zUnits) : 0.0;
    p.m = (s.flags & kHasM) ? fromStored(s.m[i], c.falseM, c.mUnits) : 0.0;
    return p;
}

// Compares two points as they would be stored, not as doubles. With false origin 0 and 1000 units,
// x values 1.0001 and 1.0002 both land on 1000 and count as equal. A point that cannot be stored
// equals nothing, not even itself.
bool sameVertex(const SgShapeRec& s, const SG_ZPOINT& a, const SG_ZPOINT& b) {
    const SgCoordRefRec& c = s.cref;
    const int64_t lim = maxStored(c.precision);
    int64_t ax = 0, ay = 0, bx = 0, by = 0;
    if (!toStored(a.x, c.falseX, c.xyUnits, lim, ax) ||
        !toStored(a.y, c.falseY, c.xyUnits, lim, ay) ||
        !toStored(b.x, c.falseX, c.xyUnits, lim, bx) ||
        !toStored(b.y, c.falseY, c.xyUnits, lim, by))
        return false;
    return ax == bx && ay == by;
}

// Flattens parts and subparts into one list of point runs, in stored order, so index k in subs is
// also subpart k of the shape; SgShapeBuild relies on that. A nil shape gives an empty PlainShape.
void plainFromShape(const SgShapeRec& s, PlainShape& out) {
    out = PlainShape();
    if (s.isNil())
        return;
    out.kind = s.kind();
    out.hasZ = (s.flags & kHasZ) != 0;
    out.hasM = (s.flags & kHasM) != 0;
    out.subs.resize(static_cast<size_t>(s.numSubparts()));
    out.partOf.resize(static_cast<size_t>(s.numSubparts()));
    for (int32_t p = 0; p < s.numParts(); ++p)
        for (int32_t k = s.parts[p]; k < s.partEnd(p); ++k) {
            // Records the owning part of each run: with parts {0, 2} and three subparts, partOf
            // becomes {0, 0, 1}.
            out.partOf[k] = p;
            auto& sub = out.subs[k];
            sub.reserve(static_cast<size_t>(s.subpartEnd(k) - s.subparts[k]));
            for (int32_t i = s.subparts[k]; i < s.subpartEnd(k); ++i)
                sub.push_back(plainPoint(s, i));
        }
}

// Rebuilds a shape through the public generator for its kind, so the generator's checks apply to
// converted data as well. Each non-empty run is passed as a path of its own and partOf is not
// read, which leaves the grouping of rings into parts to the generator. On an error the target
// keeps its old content.
int plainToShape(const PlainShape& p, const SgCoordRefRec& like, SgShapeRec& target) {
    SgShapeRec built = freshOn(like);
    size_t total = 0;
    for (const auto& sub : p.subs)
        total += sub.size();
    // Both sizes are checked before the casts to int32_t below, which would otherwise cut them
    // short.
    if (total > static_cast<size_t>(INT32_MAX) || p.subs.size() > static_cast<size_t>(INT32_MAX))
        return SG_TOO_MANY_POINTS;
    std::vector<SG_POINT> pts;
    std::vector<double> z, m;
    std::vector<int32_t> offsets;
    pts.reserve(total);
    if (p.hasZ)
        z.reserve(total);
    if (p.hasM)
        m.reserve(total);
    for (const auto& sub : p.subs) {
        // An empty run would repeat the offset of the next one. Runs of 3, 0 and 2 points give
        // offsets 0 and 3.
        if (sub.empty())
            continue;
        offsets.push_back(static_cast<int32_t>(pts.size()));
        for (const SG_ZPOINT& q : sub) {
            pts.push_back(SG_POINT{q.x, q.y});
            if (p.hasZ)
                z.push_back(q.z);
            if (p.hasM)
                m.push_back(q.m);
        }
    }
    const int32_t n = static_cast<int32_t>(pts.size());
    const int32_t np = static_cast<int32_t>(offsets.size());
    const double* zp = p.hasZ ? z.data() : nullptr;
    const double* mp = p.hasM ? m.data() : nullptr;
    int rc = SG_SUCCESS;
    // With no points left the kind no longer matters: built stays nil, and storing it empties the
    // target and reports success.
    switch (n == 0 ? SG_SHAPE_NIL : p.kind) {
    case SG_SHAPE_NIL:
        break;
    case SG_SHAPE_POINT:
        rc = SgShapeGeneratePoint(n, pts.data(), zp, mp, &built);
        break;
    case SG_SHAPE_LINE:
        rc = SgShapeGenerateLine(n, np, offsets.data(), pts.data(), zp, mp, &built);
        break;
    case SG_SHAPE_SIMPLE_LINE:
        rc = SgShapeGenerateSimpleLine(n, np, offsets.data(), pts.data(), zp, mp, &built);
        break;
    case SG_SHAPE_AREA:
        rc = SgShapeGeneratePolygon(n, np, offsets.data(), pts.data(), zp, mp, &built);
        break;
    default:
        rc = SG_INVALID_ENTITY_TYPE;
    }
    if (rc)
        return rc;
    storeInto(built, target);
    return SG_SUCCESS;
}

} // namespace sg

using namespace sg;

namespace {

constexpr double kPlPi = 3.14159265358979323846;

// Each path of a line as an engine line string in stored units; 1 when every
// one is simple, 0 when one is not, an error code on failure.
int plPathsSimple(const SgShapeRec& s) {
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    // Each path is tested by itself, so two paths that cross one another still pass; only a path
    // that crosses or touches itself fails.
    for (int32_t k = 0; k < s.numSubparts(); ++k) {
        const int32_t a = s.subparts[k], b = s.subpartEnd(k);
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(b - a), 2);
        if (!seq)
            return SG_FAILURE;
        for (int32_t i = a; i < b; ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i - a), double(s.pts[i].x),
                                 double(s.pts[i].y));
        GeomPtr line(GEOSGeom_createLineString_r(h, seq));
        if (!line) {
            GEOSCoordSeq_destroy_r(h, seq);
            return SG_FAILURE;
        }
        char simple = GEOSisSimple_r(h, line.get());
        // The engine answers 2 when the test itself failed. This must be checked before the test
        // for zero, or a failure would pass as simple.
        if (simple == 2)
            return SG_FAILURE;
        if (!simple)
            return 0;
    }
    return 1;
}

int plCheckResult(SgShapeRec* result) {
    return checkWritable(result);
}

// A polygon of one ring from plane points.
int plRingPolygon(const std::vector<SG_POINT>& ring, SgShapeRec& target) {
    // The ring's coordinates are read in the target's own reference. The ring has to arrive
    // closed, with its first point repeated at the end, as both callers build it.
    SgShapeRec built = freshOn(target.cref);
    int rc = SgShapeGeneratePolygon(static_cast<int32_t>(ring.size()), 1, nullptr, ring.data(),
                                    nullptr, nullptr, &built);
    if (rc)
        return rc;
    storeInto(built, target);
    return SG_SUCCESS;
}

// Converts src to kind through the plain form (conversions of one source).
int plConvert(const SgShapeRec& src, int kind, SgShapeRec& result) {
    PlainShape p;
    plainFromShape(src, p);
    // A nil source converts to nil for any requested kind, before the kind is looked at.
    if (p.kind == SG_SHAPE_NIL) {
        SgShapeRec nil = freshOn(src.cref);
        storeInto(nil, result);
        return SG_SUCCESS;
    }
    const int from = p.kind;
    switch (kind) {
    case SG_SHAPE_LINE:
    case SG_SHAPE_SIMPLE_LINE:
        if (from == SG_SHAPE_POINT)
            return SG_INVALID_ENTITY_TYPE;
        if (from == SG_SHAPE_AREA)
            for (size_t k = 0; k < p.partOf.size(); ++k)
                p.partOf[k] = static_cast<int32_t>(k); // every ring a path
        break;
    case SG_SHAPE_POINT: {
        PlainShape q;
        q.kind = SG_SHAPE_POINT;
        q.hasZ = p.hasZ;
        q.hasM = p.hasM;
        for (const auto& sub : p.subs) {
            size_t n = sub.size();
            // An area ring stores its first point twice. Dropping the last one turns a square of
            // five stored points into four separate points; lines keep all of theirs, closed or
            // not.
            if (from == SG_SHAPE_AREA && n > 1)
                --n; // the closing repeat
            for (size_t i = 0; i < n; ++i) {
                q.subs.push_back({sub[i]});
                q.partOf.push_back(static_cast<int32_t>(q.partOf.size()));
            }
        }
        p = std::move(q);
        break;
    }
    case SG_SHAPE_AREA:
        if (from == SG_SHAPE_POINT)
            return SG_INVALID_ENTITY_TYPE;
        // A path can become a ring only if it ends where it began on the source's grid and has at
        // least four points, the least being a triangle stored as A, B, C, A. One path that fails
        // rejects the whole conversion.
        if (from != SG_SHAPE_AREA)
            for (const auto& sub : p.subs)
                if (sub.size() < 4 || !sameVertex(src, sub.front(), sub.back()))
                    return SG_INVALID_POLYGON_CLOSURE;
        break;
    default:
        return SG_INVALID_ENTITY_TYPE;
    }
    // Set after the switch, because the point case replaces p as a whole. The kind chosen here
    // decides which generator plainToShape calls.
    p.kind = kind;
    return plainToShape(p, src.cref, result);
}

// The engine geometry of src worked on by fn, put back onto the grid as the
// pieces of dimension dim (-1: the highest present).
template <class Fn> int plEngineOp(const SgShapeRec& src, int dim, SgShapeRec& result, Fn&& fn) {
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    const GEOSGeometry* g = nullptr;
    if (int rc = shapeEngineGeometry(src, g))
        return rc;
    // fn returns a new geometry, which is owned and freed here, while g stays with the source
    // shape and must not be destroyed or returned by fn. A null return is reported as SG_FAILURE.
    GeomPtr r(fn(h, g));
    if (!r)
        return SG_FAILURE;
    Pieces p;
    if (int rc = collectPieces(h, r.get(), maxStored(src.cref.precision), p))
        return rc;
    SgShapeRec out = freshOn(src.cref);
    // Pieces of other dimensions are left out of the result. The floor of 0 turns a negative
    // highest dimension into one that piecesToShape can be asked for.
    piecesToShape(p, dim < 0 ? std::max(p.maxDim(), 0) : dim, out);
    storeInto(out, result);
    return SG_SUCCESS;
}

int plKindDim(int kind) {
    return kind == SG_SHAPE_AREA ? 2 : kind == SG_SHAPE_POINT ? 0 : 1;
}

} // namespace

extern "C" {

// ---- Raw access ------------------------------------------------------------------

int SgsShapeGetSystem(SG_SHAPE shape, SG_SYSTEM_VIEW* view) {
    if (int rc = checkShape(shape))
        return rc;
    if (!view)
        return SG_INVALID_POINTER;
    const SgShapeRec& s = *shape;
    // The view borrows the shape's own arrays and copies nothing, so its pointers hold only while
    // the shape lives and is not changed. Coordinates are stored grid integers, not plain ones.
    view->entity = s.entity;
    view->numParts = s.numParts();
    view->numSubparts = s.numSubparts();
    view->numPoints = s.numPoints();
    view->parts = s.parts.data();
    view->subparts = s.subparts.data();
    // Points are exposed as one flat run x0, y0, x1, y1 and so on, which needs SysPoint to stay
    // two adjacent 64-bit integers.
    view->xy = s.pts.empty() ? nullptr : &s.pts[0].x;
    view->z = (s.flags & kHasZ) ? s.z.data() : nullptr;
    view->m = (s.flags & kHasM) ? s.m.data() : nullptr;
    return SG_SUCCESS;
}

int SgsShapeSetSystem(SG_SHAPE shape, const SG_SYSTEM_VIEW* v) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!v)
        return SG_INVALID_POINTER;
    const int kind = v->entity & ~SG_SHAPE_MULTI_PART;
    // Besides the multi-part bit, only the low byte may be set; any higher bit is rejected before
    // the kind is used.
    if ((v->entity & ~(SG_SHAPE_MULTI_PART | 0xff)) != 0 ||
        (kind != SG_SHAPE_NIL && kind != SG_SHAPE_POINT && kind != SG_SHAPE_LINE &&
         kind != SG_SHAPE_SIMPLE_LINE && kind != SG_SHAPE_AREA))
        return SG_INVALID_ENTITY_TYPE;
    if (v->numPoints < 0 || v->numParts < 0 || v->numSubparts < 0)
        return SG_INVALID_PARAM_VALUE;
    // Clearing is settled before the pointer checks, so a view with no points may leave its arrays
    // null.
    if (kind == SG_SHAPE_NIL || v->numPoints == 0) {
        shape->clearGeometry();
        return SG_SUCCESS;
    }
    if (!v->xy || !v->parts || !v->subparts)
        return SG_INVALID_POINTER;
    // Every part needs at least one subpart and every subpart at least one point, so the counts
    // must satisfy parts <= subparts <= points.
    if (v->numParts == 0 || v->numSubparts < v->numParts || v->numSubparts > v->numPoints)
        return SG_INVALID_NUM_PARTS;
    // Starts must begin at 0, rise strictly and stay below the subpart count. With three subparts
    // {0, 2} passes, while {0, 2, 2} would make an empty part and {0, 3} would start past the end.
    // The subpart starts below follow the same rule against the points.
    for (int32_t i = 0; i < v->numParts; ++i)
        if ((i == 0 && v->parts[i] != 0) || (i > 0 && v->parts[i] <= v->parts[i - 1]) ||
            v->parts[i] >= v->numSubparts)
            return SG_INVALID_PART_OFFSET;
    for (int32_t i = 0; i < v->numSubparts; ++i)
        if ((i == 0 && v->subparts[i] != 0) || (i > 0 && v->subparts[i] <= v->subparts[i - 1]) ||
            v->subparts[i] >= v->numPoints)
            return SG_INVALID_PART_OFFSET;
    const int64_t lim = maxStored(shape->cref.precision);
    for (int32_t i = 0; i < 2 * v->numPoints; ++i)
        if (v->xy[i] < -lim || v->xy[i] > lim)
            return SG_COORD_OUT_OF_BOUNDS;
    return guarded([&]() -> int {
        // The view may point into this very shape, as SgsShapeGetSystem hands out. Copying
        // everything into a separate record first keeps those arrays alive until the final store.
        SgShapeRec s = freshOn(shape->cref);
        s.parts.assign(v->parts, v->parts + v->numParts);
        s.subparts.assign(v->subparts, v->subparts + v->numSubparts);
        s.pts.resize(static_cast<size_t>(v->numPoints));
        for (int32_t i = 0; i < v->numPoints; ++i)
            s.pts[i] = SysPoint{v->xy[2 * i], v->xy[2 * i + 1]};
        if (v->z) {
            s.z.assign(v->z, v->z + v->numPoints);
            s.flags |= kHasZ;
        }
        if (v->m) {
            s.m.assign(v->m, v->m + v->numPoints);
            s.flags |= kHasM;
        }
        // Only the bare kind is passed on; the multi-part bit in the caller's entity is not
        // carried over.
        setEntity(s, kind);
        storeInto(s, *shape);
        return SG_SUCCESS;
    });
}

int SgsShapeVerify(SG_SHAPE shape) {
    if (int rc = checkShape(shape))
        return rc;
    return guarded([&]() -> int {
        PlainShape p;
        bool split = false;
        if (!inclusionsAreRings(*shape))
            plainFromShape(*shape, p);
        else if (int rc = inclusionsAsRings(*shape, p, split))
            return rc;
        // The rebuild goes into a separate record, so a shape that the generator rejects keeps its
        // content and the caller gets the generator's error code.
        SgShapeRec built = freshOn(shape->cref);
        if (int rc = plainToShape(p, shape->cref, built))
            return rc;
        // The shape as the builder makes it: rings nested and oriented,
        // repeated points dropped (a read-only shape is only checked).
        if (!(shape->flags & kReadOnly))
            storeInto(built, *shape);
        return SG_SUCCESS;
    });
}

// ---- Construction -------------------------------------------------------------------

int SgShapeGenerateSimpleLine(int32_t pointCount, int32_t partCount, const int32_t* partOffsets,
                              const SG_POINT* points, const double* z, const double* m,
                              SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    return guarded([&]() -> int {
        SgShapeRec built = freshOn(shape->cref);
        if (int rc = SgShapeGenerateLine(pointCount, partCount, partOffsets, points, z, m, &built))
            return rc;
        // A nil line has no path to test and is stored as it is. Otherwise the entity becomes a
        // simple line only after the test has passed.
        if (!built.isNil()) {
            int simple = plPathsSimple(built);
            if (simple < 0)
                return simple;
            // Failure, crossing and simple are told apart by sign, zero and one, so the error
            // codes of plPathsSimple have to be negative.
            if (simple == 0)
                return SG_SELF_INTERSECTING;
            setEntity(built, SG_SHAPE_SIMPLE_LINE);
        }
        storeInto(built, *shape);
        return SG_SUCCESS;
    });
}

int SgShapeGenerateRectangle(const SG_ENVELOPE* rect, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!rect)
        return SG_INVALID_POINTER;
    const SG_ENVELOPE e = *rect;
    // The comparisons are written negated so that NaN fails them as well. Equal bounds are
    // refused, since they would give a ring with no area.
    if (!(e.minx < e.maxx) || !(e.miny < e.maxy) || !std::isfinite(e.minx) ||
        !std::isfinite(e.maxx) || !std::isfinite(e.miny) || !std::isfinite(e.maxy))
        return SG_INVALID_ENVELOPE;
    return guarded([&]() -> int {
        std::vector<SG_POINT> ring = {{e.minx, e.miny},
                                      {e.minx, e.maxy},
                                      {e.maxx, e.maxy},
                                      {e.maxx, e.miny},
                                      {e.minx, e.miny}};
        return plRingPolygon(ring, *shape);
    });
}

int SgShapeGenerateCircle(SG_POINT center, double radius, int32_t pointCount, SG_SHAPE shape) {
    return SgShapeGenerateEllipse(center, radius, radius, 0.0, pointCount, shape);
}

int SgShapeGenerateEllipse(SG_POINT center, double semiMajor, double semiMinor, double angle,
                           int32_t pointCount, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    // Testing for "not greater than zero" also refuses NaN. A minor axis longer than the major one
    // is a different error, reported just below.
    if (!std::isfinite(semiMajor) || !std::isfinite(semiMinor) || !(semiMajor > 0) ||
        !(semiMinor > 0))
        return SG_INVALID_RADIUS;
    if (semiMinor > semiMajor || !std::isfinite(angle) || !std::isfinite(center.x) ||
        !std::isfinite(center.y))
        return SG_INVALID_PARAM_VALUE;
    if (pointCount < 3)
        return SG_TOO_FEW_POINTS;
    if (pointCount > 10000000)
        return SG_TOO_MANY_POINTS;
    return guarded([&]() -> int {
        // The angle is in degrees and turns the major axis counterclockwise from the x axis.
        const double rot = angle * kPlPi / 180.0;
        const double cr = std::cos(rot), sr = std::sin(rot);
        std::vector<SG_POINT> ring(static_cast<size_t>(pointCount) + 1);
        for (int32_t i = 0; i < pointCount; ++i) {
            // t is the ellipse parameter, so points are evenly spaced in t but not along the
            // outline. With axes 2 and 1, an angle of 90 and four points, i = 0 gives u = 2, v = 0
            // and lands at (0, 2) from the centre, and i = 1 gives u = 0, v = 1 and lands at (-1,
            // 0).
            const double t = 2.0 * kPlPi * i / pointCount;
            const double u = semiMajor * std::cos(t), v = semiMinor * std::sin(t);
            ring[i] = SG_POINT{center.x + u * cr - v * sr, center.y + u * sr + v * cr};
        }
        // Copied rather than computed, because the sine of a full turn is not exactly zero in
        // floating point and the ring has to close exactly.
        ring[pointCount] = ring[0];
        return plRingPolygon(ring, *shape);
    });
}

int SgShapeGenerateFromPart(SG_SHAPE src, int32_t partNum, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    // Part numbers count from 1 here and from 0 in partOf, hence the minus one below. A shape
    // without parts fails for any number.
    if (partNum < 1 || partNum > src->numParts())
        return SG_INVALID_PARTNUM;
    return guarded([&]() -> int {
        PlainShape p, q;
        plainFromShape(*src, p);
        q.kind = p.kind;
        q.hasZ = p.hasZ;
        q.hasM = p.hasM;
        for (size_t k = 0; k < p.subs.size(); ++k)
            if (p.partOf[k] == partNum - 1) {
                q.subs.push_back(p.subs[k]);
                q.partOf.push_back(0);
            }
        return plainToShape(q, src->cref, *result);
    });
}

// ---- Conversions -------------------------------------------------------------------

int SgShapeAsLine(SG_SHAPE src, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    return guarded([&]() { return plConvert(*src, SG_SHAPE_LINE, *result); });
}

int SgShapeAsSimpleLine(SG_SHAPE src, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    // Goes through SgShapeGenerateSimpleLine in the end, so a path that meets itself is refused
    // with SG_SELF_INTERSECTING.
    return guarded([&]() { return plConvert(*src, SG_SHAPE_SIMPLE_LINE, *result); });
}

int SgShapeAsPoint(SG_SHAPE src, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    return guarded([&]() { return plConvert(*src, SG_SHAPE_POINT, *result); });
}

int SgShapeAsPolygon(SG_SHAPE src, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    return guarded([&]() { return plConvert(*src, SG_SHAPE_AREA, *result); });
}

int SgShapeBuild(SG_SHAPE src, int32_t mode, int32_t dissolve, int32_t matchMask, SG_SHAPE result) {
    (void)matchMask;
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    if (mode < SG_BUILD_NONE || mode > SG_BUILD_FROM_CW_RINGS)
        return SG_INVALID_PARAM_VALUE;
    return guarded([&]() -> int {
        // A plain copy that keeps z, measures and the entity, unlike the rebuilding modes.
        if (mode == SG_BUILD_NONE || src->isNil()) {
            SgShapeRec copy = *src;
            storeInto(copy, *result);
            return SG_SUCCESS;
        }
        if (src->kind() == SG_SHAPE_POINT)
            return SG_INVALID_ENTITY_TYPE;
        // The modes below work on paths. Lines are used as they stand, and an area is first turned
        // into one path per ring.
        SgShapeRec lines = *src;
        if (src->kind() == SG_SHAPE_AREA)
            if (int rc = plConvert(*src, SG_SHAPE_LINE, lines))
                return rc;
        if (mode == SG_BUILD_FROM_CCW_RINGS || mode == SG_BUILD_FROM_CW_RINGS) {
            // Only the closed paths that turn the asked way.
            PlainShape p, q;
            plainFromShape(lines, p);
            q.kind = SG_SHAPE_AREA;
            q.hasZ = p.hasZ;
            q.hasM = p.hasM;
            for (size_t k = 0; k < p.subs.size(); ++k) {
                // k indexes p.subs and the subparts of lines alike. Closure and turning are judged
                // on the stored integers, where they are exact, while the plain points are what
                // the new shape is built from.
                const int32_t a = lines.subparts[k], b = lines.subpartEnd(static_cast<int32_t>(k));
                if (b - a < 4 || lines.pts[a] != lines.pts[b - 1])
                    continue;
                // Products of 64-bit coordinates need the wider type. A positive sum means
                // counterclockwise and a negative one clockwise; zero turns neither way, so the
                // path is skipped in both modes. If no path qualifies, the result is nil.
                const __int128 area2 = ringArea2(lines.pts.data() + a, static_cast<size_t>(b - a));
                if ((area2 > 0) == (mode == SG_BUILD_FROM_CCW_RINGS) && area2 != 0) {
                    q.subs.push_back(p.subs[k]);
                    q.partOf.push_back(static_cast<int32_t>(q.partOf.size()));
                }
            }
            SgShapeRec built = freshOn(src->cref);
            if (int rc = plainToShape(q, src->cref, built))
                return rc;
            if (dissolve && built.numParts() > 1)
                return plEngineOp(built, 2, *result,
                                  [](GEOSContextHandle_t h, const GEOSGeometry* g) {
                                      return GEOSUnaryUnion_r(h, g);
                                  });
            storeInto(built, *result);
            return SG_SUCCESS;
        }
        // Node the lines at every crossing.
        if (mode == SG_BUILD_SIMPLE_LINES)
            return plEngineOp(lines, 1, *result, [](GEOSContextHandle_t h, const GEOSGeometry* g) {
                // The union cuts lines where they cross and drops doubled stretches; the merge
                // then joins pieces at nodes where just two ends meet. Two lines forming an X
                // share a node of four ends and so come out as four paths.
                GeomPtr noded(GEOSUnaryUnion_r(h, g));
                return noded ? GEOSLineMerge_r(h, noded.get()) : nullptr;
            });
        const bool merge = dissolve != 0;
        return plEngineOp(lines, 2, *result, [merge](GEOSContextHandle_t h, const GEOSGeometry* g) {
            // The cast below gives every return of the lambda the type GEOSGeometry*, which its
            // deduced return type requires.
            GeomPtr noded(GEOSUnaryUnion_r(h, g));
            if (!noded)
                return static_cast<GEOSGeometry*>(nullptr);
            const GEOSGeometry* parts[1] = {noded.get()};
            // Polygonizing needs lines that meet only at nodes, hence the union before it. Without
            // merge, neighbouring faces stay separate polygons and release passes ownership to
            // plEngineOp; with merge, a second union dissolves their shared edges.
            GeomPtr faces(GEOSPolygonize_valid_r(h, parts, 1));
            if (!faces || !merge)
                return faces.release();
            return GEOSUnaryUnion_r(h, faces.get());
        });
    });
}

int SgShapeFilterCoordinates(SG_SHAPE src, double distance, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    if (!std::isfinite(distance) || distance < 0)
        return SG_INVALID_PARAM_VALUE;
    return guarded([&]() -> int {
        if (src->isNil() || src->kind() == SG_SHAPE_POINT) {
            SgShapeRec copy = *src;
            storeInto(copy, *result);
            return SG_SUCCESS;
        }
        // The engine works in stored units, so the distance is scaled to match: 0.5 at 1000 units
        // per coordinate unit becomes 500.
        const double tol = distance * src->cref.xyUnits;
        // Read before the operation, which may overwrite src when both handles name the same
        // shape.
        const int kind = src->kind();
        int rc = plEngineOp(*src, plKindDim(kind), *result,
                            [tol](GEOSContextHandle_t h, const GEOSGeometry* g) {
                                return GEOSTopologyPreserveSimplify_r(h, g, tol);
                            });
        if (rc == SG_SUCCESS && kind == SG_SHAPE_SIMPLE_LINE && !result->isNil())
            setEntity(*result, SG_SHAPE_SIMPLE_LINE);
        return rc;
    });
}

int SgShapeInterpolateByMeasures(SG_SHAPE src, double delta, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    if (!std::isfinite(delta) || !(delta > 0))
        return SG_INVALID_PARAM_VALUE;
    // A nil shape is let through without measures, since there is nothing to interpolate on it.
    if (!src->isNil() && !(src->flags & kHasM))
        return SG_INVALID_NUM_MEASURES;
    return guarded([&]() -> int {
        PlainShape p;
        plainFromShape(*src, p);
        if (p.kind == SG_SHAPE_LINE || p.kind == SG_SHAPE_SIMPLE_LINE) {
            size_t added = 0;
            for (auto& sub : p.subs) {
                std::vector<SG_ZPOINT> out;
                for (size_t i = 0; i < sub.size(); ++i) {
                    out.push_back(sub[i]);
                    if (i + 1 == sub.size())
                        break;
                    const SG_ZPOINT a = sub[i], b = sub[i + 1];
                    const double lo = std::min(a.m, b.m), hi = std::max(a.m, b.m);
                    // Refuses a segment that would need more than about ten million points before
                    // any is made; the counter below limits the total over the whole shape.
                    if (hi - lo > 1e7 * delta)
                        return SG_TOO_MANY_POINTS;
                    const bool up = b.m >= a.m;
                    // Finds the first multiple of delta past the start, in the direction the
                    // measures run. From 1 to 7 with delta 2.5, k starts at 1 and gives 2.5 and 5;
                    // from 7 down to 1 it starts at 2 and gives 5 and 2.5.
                    double k = up ? std::floor(lo / delta) + 1 : std::ceil(hi / delta) - 1;
                    for (;; k += up ? 1 : -1) {
                        const double mv = k * delta;
                        // The ends are excluded because the vertices themselves are already in the
                        // list. Equal measures leave the loop here at once, which also keeps the
                        // division below from having a zero divisor.
                        if (!(mv > lo && mv < hi))
                            break;
                        if (++added > 10000000)
                            return SG_TOO_MANY_POINTS;
                        const double t = (mv - a.m) / (b.m - a.m);
                        out.push_back(SG_ZPOINT{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y),
                                                a.z + t * (b.z - a.z), mv});
                    }
                }
                sub = std::move(out);
            }
        }
        return plainToShape(p, src->cref, *result);
    });
}

int SgShapeGenerateConvexHull(SG_SHAPE src, SG_SHAPE result) {
    if (int rc = checkShape(src))
        return rc;
    if (int rc = plCheckResult(result))
        return rc;
    return guarded([&]() -> int {
        if (src->isNil()) {
            SgShapeRec nil = freshOn(src->cref);
            storeInto(nil, *result);
            return SG_SUCCESS;
        }
        // The hull's dimension depends on the input, so the highest present is asked for: one
        // point gives a point, points on one line give a line, others an area.
        return plEngineOp(*src, -1, *result, [](GEOSContextHandle_t h, const GEOSGeometry* g) {
            return GEOSConvexHull_r(h, g);
        });
    });
}

int SgShapeGenerateLabelPoint(SG_SHAPE shape, SG_POINT* point) {
    if (int rc = checkShape(shape))
        return rc;
    if (!point)
        return SG_INVALID_POINTER;
    if (shape->isNil())
        return SG_INVALID_SHAPE;
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        const GEOSGeometry* g = nullptr;
        if (!h)
            return SG_FAILURE;
        if (int rc = shapeEngineGeometry(*shape, g))
            return rc;
        // The engine picks a point that lies on the shape, which a centroid need not do, for
        // example in a C-shaped area.
        GeomPtr at(GEOSPointOnSurface_r(h, g));
        double x = 0, y = 0;
        if (!at || !GEOSGeomGetX_r(h, at.get(), &x) || !GEOSGeomGetY_r(h, at.get(), &y))
            return SG_FAILURE;
        // Turns grid units back into plain coordinates without rounding: falseX 100, 10 units and
        // x = 25 give 102.5. The output is written only once both values have been read.
        point->x = shape->cref.falseX + x / shape->cref.xyUnits;
        point->y = shape->cref.falseY + y / shape->cref.xyUnits;
        return SG_SUCCESS;
    });
}

} // extern "C"
