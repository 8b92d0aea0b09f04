// Shapes given to an edit stream: checked against their column and stored
// compressed in the column's own shape, which the row sends.
#include <cstdint>

#include "clinsert_int.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelshapeapi.h"

namespace {

// The shape's coordinates fit 32-bit system units.
bool fits32(const _ZE_ShapeRecord* shape) {
    for (int k = 0; k < 4; ++k)
        if (shape->envelope[k] < INT32_MIN || shape->envelope[k] > INT32_MAX)
            return false;
    return true;
}

} // namespace

LONG ZES_shape_content_flags(const _ZE_ShapeRecord* shape) {
    LONG flags = 0;
    if (shape->z != nullptr)
        flags |= ZE_EFLAG_3D;
    if (shape->m != nullptr)
        flags |= ZE_EFLAG_MEASURES;
    if (shape->anno != nullptr)
        flags |= ZE_EFLAG_ANNOTATION;
    if (shape->cad != nullptr && shape->cad->length > 0)
        flags |= ZE_EFLAG_CAD;
    return flags;
}

LONG ZES_annotation_points(const _ZE_ShapeRecord* shape, LONG* room) {
    LONG points = 0;
    if (shape->anno == nullptr)
        return 0;
    for (const _ZE_ShapeRecord* part : {shape->anno->leader_line, shape->anno->placement}) {
        if (part == nullptr)
            continue;
        points += part->numofpts;
        if (part->z != nullptr)
            *room |= ZE_EFLAG_3D;
        if (part->m != nullptr)
            *room |= ZE_EFLAG_MEASURES;
    }
    return points;
}

int ZES_process_input_shape(ZE_STREAM s, SHORT col, const _ZE_ShapeRecord* shape) {
    if (shape == nullptr || !shape->active)
        return ZE_INVALID_SHAPE_OBJECT;
    const LONG column_flags = s->row.shape_flags != nullptr ? s->row.shape_flags[col] : 0;
    SG_COORDREF column_ref = s->coordrefs != nullptr ? s->coordrefs[col] : nullptr;
    const int older = s->connection->server_release.release <= 92006 ? 1 : 0;
    if (shape->coordref == nullptr || column_ref == nullptr ||
        !SgCoordRefIsEqualEx(shape->coordref, column_ref, older))
        return ZE_COORDREFS_INCOMPATIBLE;
    if (s->operation != STREAM_SSA_OPERATION) {
        int rc =
            ZES_verify_allowable_features(s->connection, const_cast<ZE_SHAPE>(shape), column_flags);
        if (rc != 0)
            return rc;
    }
    if ((column_flags & ZE_EFLAG_HIGH_PRECISION) == 0 && !fits32(shape))
        return ZE_COORD_OUT_OF_RANGE;
    const LONG flags = (column_flags & ZE_EFLAG_HIGH_PRECISION) | ZES_shape_content_flags(shape);
    // Room for the points, the annotation's leader line and placement too.
    LONG points = shape->numofpts;
    LONG room_flags = column_flags | flags;
    if (column_flags & ZE_EFLAG_ANNOTATION)
        points += ZES_annotation_points(shape, &room_flags);
    ZE_SHAPE stored = static_cast<ZE_SHAPE>(s->row.value_storage[col]);
    int rc = ZES_comp_feature_alloc(stored, points, room_flags, 0);
    if (rc == 0)
        rc = ZES_shape_copy(shape, stored);
    if (rc == 0)
        rc = ZES_feature_compress(stored, flags & column_flags);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_CLMEM;
    return rc;
}
