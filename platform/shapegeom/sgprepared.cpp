// Prepared shapes: one operand of many relation tests, indexed once.
#include "sggeos.h"

#include <algorithm>

using namespace sg;

namespace sg {

// The grid bounds of a shape's points.
struct GridBounds {
    int64_t minx = 0, miny = 0, maxx = -1, maxy = -1; // none: empty
    explicit GridBounds(const SgShapeRec& s) {
        if (!s.pts.empty())
            gridBoundsOf(s, minx, miny, maxx, maxy);
    }
    bool apart(const GridBounds& o) const {
        return maxx < o.minx || o.maxx < minx || maxy < o.miny || o.maxy < miny;
    }
};

} // namespace sg

struct SgPreparedRec {
    uint32_t tag = 0;
    SgShapeRec shape;
    PreparedGeometry engine;
    GridBounds bounds{shape}; // of the shape once copied in
    ~SgPreparedRec() { tag = 0; }
};

namespace {

constexpr uint32_t kPreparedTag = 0x53475052; // "SGPR"

int checkPrepared(const SgPreparedRec* p) {
    return (p && p->tag == kPreparedTag) ? SG_SUCCESS : SG_INVALID_SHAPE_OBJECT;
}

} // namespace

extern "C" int SgPreparedCreate(SG_SHAPE shape, SG_PREPARED* prepared) {
    if (!prepared)
        return SG_INVALID_POINTER;
    *prepared = nullptr;
    if (int rc = checkShape(shape))
        return rc;
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE;
        std::unique_ptr<SgPreparedRec> p(new SgPreparedRec());
        p->shape = *shape;
        p->bounds = GridBounds(p->shape);
        if (int rc = p->engine.prepare(h, p->shape))
            return rc;
        p->tag = kPreparedTag;
        *prepared = p.release();
        return SG_SUCCESS;
    });
}

extern "C" int SgPreparedFree(SG_PREPARED prepared) {
    if (!prepared)
        return SG_SUCCESS;
    if (int rc = checkPrepared(prepared))
        return rc;
    delete prepared;
    return SG_SUCCESS;
}

extern "C" int SgPreparedInteriorsMeet(SG_PREPARED prepared, SG_SHAPE b, int32_t* meet) {
    if (!meet)
        return SG_INVALID_POINTER;
    *meet = 0;
    if (int rc = checkPrepared(prepared))
        return rc;
    if (int rc = checkShape(b))
        return rc;
    if (!sameGrid(prepared->shape.cref, b->cref))
        return SG_INCOMPATIBLE_COORDREFS;
    if (prepared->shape.isNil() || b->isNil())
        return SG_SUCCESS;
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE;
        const GEOSPreparedGeometry* area = prepared->engine.prepared;
        const bool areaTest = prepared->shape.kind() == SG_SHAPE_AREA;
        if (areaTest && b->kind() != SG_SHAPE_POINT) {
            // Bounds apart: no point in common.
            if (prepared->bounds.apart(GridBounds(*b)))
                return SG_SUCCESS;
            // A vertex of b inside the prepared area's interior: the area
            // around it holds interior points of b too. Up to 32 vertices
            // spread over b, each an indexed point-in-area test, tried before
            // anything needs b's engine form (often never made then); b
            // inside the area's interior is found here as well (all its
            // vertices are).
            const int shown = vertexInPreparedInterior(h, area, *b);
            if (shown < 0)
                return SG_FAILURE;
            if (shown) {
                *meet = 1;
                return SG_SUCCESS;
            }
        }
        const GEOSGeometry* gb = nullptr;
        if (int rc = shapeEngineGeometry(*b, gb))
            return rc;
        // Apart: no point in common.
        const char apart = GEOSPreparedDisjoint_r(h, area, gb);
        if (apart == 2)
            return SG_FAILURE;
        if (apart)
            return SG_SUCCESS;
        if (areaTest && b->kind() == SG_SHAPE_POINT) {
            // Points all inside the area's interior.
            const char inside = GEOSPreparedContainsProperly_r(h, area, gb);
            if (inside == 2)
                return SG_FAILURE;
            if (inside) {
                *meet = 1;
                return SG_SUCCESS;
            }
        }
        // The rest (b meets the prepared shape's boundary, or the sampled
        // vertices missed its interior) takes the full matrix entry.
        const char interiors =
            GEOSRelatePattern_r(h, prepared->engine.geometry.get(), gb, "T********");
        if (interiors == 2)
            return SG_FAILURE;
        *meet = interiors ? 1 : 0;
        return SG_SUCCESS;
    });
}
