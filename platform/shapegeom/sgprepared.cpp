// Prepared shapes: one operand of many relation tests, indexed once.
#include "sggeos.h"

using namespace sg;

struct SgPreparedRec {
    uint32_t tag = 0;
    SgShapeRec shape;
    PreparedGeometry engine;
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
        const GEOSGeometry* gb = nullptr;
        if (int rc = shapeEngineGeometry(*b, gb))
            return rc;
        // Apart: no point in common.
        const char apart = GEOSPreparedDisjoint_r(h, prepared->engine.prepared, gb);
        if (apart == 2)
            return SG_FAILURE;
        if (apart)
            return SG_SUCCESS;
        if (prepared->shape.kind() == SG_SHAPE_AREA && b->kind() != SG_SHAPE_POINT) {
            // A vertex of b inside the prepared area's interior: the area
            // around it holds interior points of b too. Up to 32 vertices
            // spread over b, each an indexed point-in-area test; b inside the
            // area's interior is found here as well (all its vertices are).
            const int shown = vertexInPreparedInterior(h, prepared->engine.prepared, *b);
            if (shown < 0)
                return SG_FAILURE;
            if (shown) {
                *meet = 1;
                return SG_SUCCESS;
            }
        } else if (prepared->shape.kind() == SG_SHAPE_AREA) {
            // Points all inside the area's interior.
            const char inside = GEOSPreparedContainsProperly_r(h, prepared->engine.prepared, gb);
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
