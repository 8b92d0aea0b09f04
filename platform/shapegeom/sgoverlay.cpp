// Overlays and buffers: intersection, clipping, union, difference, buffer.
#include "sggeos.h"
#include "sgplain.h"

#include <algorithm>
#include <cmath>

using namespace sg;

namespace {

constexpr int kQuadrantSegments = 16;

// A copy of src without z and measures.
SgShapeRec planeCopy(const SgShapeRec& src) {
    SgShapeRec r = src;
    r.flags &= kReadOnly;
    r.z.clear();
    r.m.clear();
    return r;
}

enum class Op { Intersection, Union, Difference };

GEOSGeometry* runOp(GEOSContextHandle_t h, Op op, const GEOSGeometry* a, const GEOSGeometry* b,
                    bool onGrid) {
    switch (op) {
    case Op::Intersection:
        return onGrid ? GEOSIntersectionPrec_r(h, a, b, 1.0) : GEOSIntersection_r(h, a, b);
    case Op::Union:
        return onGrid ? GEOSUnionPrec_r(h, a, b, 1.0) : GEOSUnion_r(h, a, b);
    case Op::Difference:
        return onGrid ? GEOSDifferencePrec_r(h, a, b, 1.0) : GEOSDifference_r(h, a, b);
    }
    return nullptr;
}

// True when the area pieces, as rounded onto the grid, still form valid
// polygons (orients the pieces' rings on the way).
int areasValid(const SgShapeRec& like, Pieces& p, bool& valid) {
    valid = true;
    if (p.polygons.empty())
        return SG_SUCCESS;
    auto probe = std::make_unique<SgShapeRec>(freshOn(like.cref));
    piecesToShape(p, 2, *probe);
    // Most results pass the plain test on the grid (their engine form is then
    // made when first needed); the rest take the engine's check.
    if (areasPlainlyValid(*probe)) {
        p.areaShape = std::move(probe); // the result's geometry, written once
        return SG_SUCCESS;
    }
    GeomPtr g;
    if (int rc = shapeToGeos(*probe, g))
        return rc;
    char v = GEOSisValid_r(geosContext(), g.get());
    if (v == 2)
        return SG_FAILURE;
    valid = v == 1;
    if (valid) {
        p.areaEngine = std::move(g); // the result's engine form, kept with it
        p.areaShape = std::move(probe);
    }
    return SG_SUCCESS;
}

// The overlay in floating point, rounded onto the grid; when rounding breaks
// an area (or the floating overlay fails), it is redone with snap rounding
// on the grid itself, which always gives valid results.
int overlay(Op op, const SgShapeRec& a, const SgShapeRec& b, Pieces& out) {
    EnginePair e;
    if (int rc = enginePair(a, b, e))
        return rc;
    GEOSContextHandle_t h = e.h;
    const int64_t limit = maxStored(a.cref.precision);
    GeomPtr r(runOp(h, op, e.a, e.b, false));
    if (r) {
        Pieces p;
        bool valid = false;
        if (collectPieces(h, r.get(), limit, p) == SG_SUCCESS) {
            if (int rc = areasValid(a, p, valid))
                return rc;
            if (valid) {
                out = std::move(p);
                return SG_SUCCESS;
            }
        }
    }
    r.reset(runOp(h, op, e.a, e.b, true));
    if (!r)
        return SG_FAILURE;
    return collectPieces(h, r.get(), limit, out);
}

// A shape far smaller than the buffer distance (a line of a few points
// 1e-13 apart buffered by 1.5) is buffered as the point at its centre: the
// result differs by less than the shape's own size, and the engine is
// spared offset curves of near-zero segments, whose work grows without
// bound on such input. `out` stays empty for any other shape.
int degenerateForBuffer(const SgShapeRec& s, double width, GeomPtr& out) {
    out.reset();
    if (s.pts.empty() || !(width > 0))
        return SG_SUCCESS;
    int64_t minx = s.pts[0].x, maxx = minx, miny = s.pts[0].y, maxy = miny;
    for (const SysPoint& p : s.pts) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    const double size = std::max(double(maxx) - double(minx), double(maxy) - double(miny));
    if (size == 0 || size * 1e6 > width)
        return SG_SUCCESS;
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    const SysPoint centre{minx + (maxx - minx) / 2, miny + (maxy - miny) / 2};
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 1, 2);
    if (!seq)
        return SG_FAILURE;
    GEOSCoordSeq_setXY_r(h, seq, 0, double(centre.x), double(centre.y));
    GEOSGeometry* point = GEOSGeom_createPoint_r(h, seq);
    if (!point) {
        GEOSCoordSeq_destroy_r(h, seq);
        return SG_FAILURE;
    }
    out.reset(point);
    return SG_SUCCESS;
}

int baseKind(const SgShapeRec& s) {
    return s.kind() == SG_SHAPE_SIMPLE_LINE ? SG_SHAPE_LINE : s.kind();
}
int kindDim(int kind) {
    return kind == SG_SHAPE_AREA ? 2 : kind == SG_SHAPE_POINT ? 0 : 1;
}

} // namespace

extern "C" {

int SgShapeIntersect(SG_SHAPE a, SG_SHAPE b, int32_t* count, SG_SHAPE** shapes) {
    if (!count || !shapes)
        return SG_INVALID_POINTER;
    *count = 0;
    *shapes = nullptr;
    if (int rc = checkOperands(a, b))
        return rc;
    return guarded([&]() -> int {
        if (a->isNil() || b->isNil())
            return SG_SUCCESS;
        Pieces p;
        if (int rc = overlay(Op::Intersection, *a, *b, p))
            return rc;
        // Areas, then lines, then points.
        std::vector<SgShapeRec> made;
        for (int dim = 2; dim >= 0; --dim) {
            made.push_back(freshOn(a->cref));
            piecesToShape(p, dim, made.back());
        }
        return handOutShapes(made, count, shapes);
    });
}

int SgShapeClip(SG_SHAPE shape, const SG_ENVELOPE* rect, SG_SHAPE result) {
    if (int rc = checkShape(shape))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    if (!rect)
        return SG_INVALID_POINTER;
    const SG_ENVELOPE& e = *rect;
    if (std::isnan(e.minx) || std::isnan(e.miny) || std::isnan(e.maxx) || std::isnan(e.maxy) ||
        e.minx > e.maxx || e.miny > e.maxy)
        return SG_INVALID_ENVELOPE;
    return guarded([&]() -> int {
        const SgCoordRefRec& cr = shape->cref;
        const double lim = static_cast<double>(maxStored(cr.precision));
        // The rectangle on the grid, cut down to the part of it the grid holds.
        auto onGrid = [&](double v, double origin) {
            double s = (v - origin) * cr.xyUnits;
            if (std::isnan(s))
                s = 0.0;
            return std::llround(std::clamp(s, -lim, lim));
        };
        const int64_t x0 = onGrid(e.minx, cr.falseX), x1 = onGrid(e.maxx, cr.falseX);
        const int64_t y0 = onGrid(e.miny, cr.falseY), y1 = onGrid(e.maxy, cr.falseY);
        SgShapeRec out = freshOn(cr);
        const int dim = kindDim(baseKind(*shape));
        if (shape->isNil()) {
            // nothing to clip
        } else if (dim == 0) {
            for (const SysPoint& q : shape->pts) {
                if (q.x < x0 || q.x > x1 || q.y < y0 || q.y > y1)
                    continue;
                out.parts.push_back(out.numSubparts());
                out.subparts.push_back(out.numPoints());
                out.pts.push_back(q);
            }
            setEntity(out, SG_SHAPE_POINT);
        } else if (x0 < x1 && y0 < y1) {
            SgShapeRec box = freshOn(cr);
            box.pts = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
            box.subparts = {0};
            box.parts = {0};
            setEntity(box, SG_SHAPE_AREA);
            Pieces p;
            if (int rc = overlay(Op::Intersection, *shape, box, p))
                return rc;
            piecesToShape(p, dim, out);
        }
        storeInto(out, *result);
        return SG_SUCCESS;
    });
}

int SgShapeUnion(SG_SHAPE a, SG_SHAPE b, SG_SHAPE result) {
    if (int rc = checkOperands(a, b))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    return guarded([&]() -> int {
        SgShapeRec out = freshOn(a->cref);
        if (a->isNil() || b->isNil()) {
            out = planeCopy(a->isNil() ? *b : *a);
            out.cref = a->cref;
        } else {
            if (baseKind(*a) != baseKind(*b))
                return SG_INCOMPATIBLE_SHAPES;
            Pieces p;
            if (int rc = overlay(Op::Union, *a, *b, p))
                return rc;
            piecesToShape(p, kindDim(baseKind(*a)), out);
        }
        storeInto(out, *result);
        return SG_SUCCESS;
    });
}

int SgShapeDifference(SG_SHAPE a, SG_SHAPE b, SG_SHAPE result) {
    if (int rc = checkOperands(a, b))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    return guarded([&]() -> int {
        SgShapeRec out = freshOn(a->cref);
        if (a->isNil()) {
            // nil minus anything is nil
        } else if (b->isNil()) {
            out = planeCopy(*a);
        } else {
            Pieces p;
            if (int rc = overlay(Op::Difference, *a, *b, p))
                return rc;
            piecesToShape(p, kindDim(baseKind(*a)), out);
        }
        storeInto(out, *result);
        return SG_SUCCESS;
    });
}

int SgShapeGenerateBuffer(SG_SHAPE shape, double distance, int32_t maxPoints, SG_SHAPE result) {
    if (int rc = checkShape(shape))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    if (!std::isfinite(distance) || maxPoints <= 0)
        return SG_INVALID_PARAM_VALUE;
    return guarded([&]() -> int {
        const SgCoordRefRec& cr = shape->cref;
        SgShapeRec out = freshOn(cr);
        if (!shape->isNil() && (distance > 0 || kindDim(baseKind(*shape)) == 2)) {
            const double lim = static_cast<double>(maxStored(cr.precision));
            const double width = distance * cr.xyUnits;
            if (!std::isfinite(width) || std::fabs(width) > lim)
                return SG_BUFFER_OUT_OF_BOUNDS;
            GEOSContextHandle_t h = geosContext();
            if (!h)
                return SG_FAILURE;
            GeomPtr g;
            if (int rc = degenerateForBuffer(*shape, width, g))
                return rc;
            // The shape's own engine form, kept with it, unless it was
            // replaced by its centre.
            const GEOSGeometry* source = g.get();
            if (!source)
                if (int rc = shapeEngineGeometry(*shape, source))
                    return rc;
            GEOSBufferParams* params = GEOSBufferParams_create_r(h);
            if (!params)
                return SG_FAILURE;
            GEOSBufferParams_setQuadrantSegments_r(h, params, kQuadrantSegments);
            GeomPtr buf(GEOSBufferWithParams_r(h, source, params, width));
            GEOSBufferParams_destroy_r(h, params);
            if (!buf)
                return SG_FAILURE;
            if (GEOSisEmpty_r(h, buf.get()) != 1) {
                // A coordinate off the grid is named while the result is read.
                // Onto the grid: plain rounding first; when that breaks the polygon
                // (rare on fine grids), the engine's precision reducer repairs it.
                const int64_t limit = maxStored(cr.precision);
                Pieces p;
                int rc = collectPieces(h, buf.get(), limit, p);
                if (rc)
                    return rc == SG_COORD_OUT_OF_BOUNDS ? SG_BUFFER_OUT_OF_BOUNDS : rc;
                piecesToShape(p, 2, out);
                char valid = areasPlainlyValid(out) ? 1 : 0;
                if (!valid) {
                    GeomPtr check;
                    if (int rc2 = shapeToGeos(out, check))
                        return rc2;
                    valid = GEOSisValid_r(h, check.get());
                    if (valid == 2)
                        return SG_FAILURE;
                    if (valid)
                        keepEngineGeometry(out, std::move(check));
                }
                if (!valid) {
                    GeomPtr snapped(GEOSGeom_setPrecision_r(h, buf.get(), 1.0, 0));
                    if (!snapped)
                        return SG_FAILURE;
                    Pieces q;
                    rc = collectPieces(h, snapped.get(), limit, q);
                    if (rc)
                        return rc == SG_COORD_OUT_OF_BOUNDS ? SG_BUFFER_OUT_OF_BOUNDS : rc;
                    piecesToShape(q, 2, out);
                }
                if (out.numPoints() > maxPoints)
                    return SG_TOO_MANY_POINTS;
            }
        }
        storeInto(out, *result);
        return SG_SUCCESS;
    });
}

} // extern "C"
