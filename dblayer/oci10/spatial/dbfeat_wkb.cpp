// Well-known binary features (dbfeat_wkb.h).

#include "dbfeat_wkb.h"

#include <cstdlib>

#include "dbspatialtype_io.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

// A library shape freed with the scope.
struct Shape {
    SG_SHAPE s = nullptr;
    // Runs on every return, so the error paths of both conversions need no free of their own for
    // the library shape.
    ~Shape() {
        if (s)
            SgShapeFree(s);
    }
};

// Hands the code back so that a caller can log and return in one statement; the format takes that
// code as its single %d.
int logged(int rc, const char* format) {
    ZES_print_zelerr(nullptr, 0, format, rc);
    return rc;
}

// For codes of the Sg calls only; the ZES calls already return engine codes and are logged
// unmapped. Running out of memory comes out as ZE_OUT_OF_SVMEM whether the library reports it
// directly or the mapping yields ZE_INTERNAL_NOMEM.
int mapped(int library) {
    if (library == SG_OUT_OF_MEMORY)
        return ZE_OUT_OF_SVMEM;
    const int rc = ZES_map_shape_error_to_zel(library);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_SVMEM) : rc;
}

} // namespace

// A caller can pass the same buffer and capacity for feature after feature. The buffer must be
// null or come from the malloc family, because it is reallocated and freed here.
int db_feature_to_wkb(_ZE_ShapeRecord* feature, SG_COORDREF coordref, unsigned char** buffer,
                      int32_t* capacity, int32_t* size) {
    if (!buffer) {
        ZES_print_zelerr(nullptr, 0, "db_feature_to_wkb: buffer pointer is NULL.\n\n");
        return ZE_INVALID_POINTER;
    }
    if (!feature || !capacity || !size)
        return ZE_INVALID_POINTER;
    Shape shape;
    int rc = SgShapeCreate(coordref, &shape.s);
    if (rc != 0)
        return logged(mapped(rc), "db_feature_to_wkb: Error creating shape, rc = %d.\n\n");
    // A compressed feature's arrays hold differences: its points come back
    // from the buffer first.
    if (feature->comp && (rc = ZES_feature_uncompress(1, feature, nullptr)) != 0)
        return logged(rc, "db_feature_to_wkb: Error duplicating shape, rc = %d.\n\n");
    if ((rc = ZES_shape_to_sg(feature, shape.s)) != 0)
        return logged(rc, "db_feature_to_wkb: Error duplicating shape, rc = %d.\n\n");
    int32_t need = 0;
    if ((rc = SgShapeGetWkbSize(shape.s, &need)) != 0)
        return logged(mapped(rc), "db_feature_to_wkb: Error getting OGC WKB size, rc = %d.\n\n");
    // With a capacity of 100, a need of 60 reuses the buffer and leaves the capacity at 100, while
    // a need of 150 grows it to exactly 150.
    if (!*buffer || *capacity < need) {
        // At least one byte is requested, since realloc with size 0 may return null and look like
        // a failure. When realloc does fail, the old block is untouched and still belongs to the
        // caller.
        void* grown = std::realloc(*buffer, static_cast<size_t>(need > 0 ? need : 1));
        if (!grown) {
            ZES_print_zelerr(nullptr, 0,
                             *buffer ? "db_feature_to_wkb: Error reallocating OGC WKB points "
                                       "buffer.\n\n"
                                     : "db_feature_to_wkb: Error allocating OGC WKB points "
                                       "buffer.\n\n");
            return ZE_OUT_OF_SVMEM;
        }
        *buffer = static_cast<unsigned char*>(grown);
        *capacity = need;
    }
    rc = SgShapeToWkb(shape.s, need, size, *buffer);
    if (rc != 0) {
        // Pointer and capacity are reset together, so the next call allocates afresh.
        std::free(*buffer);
        *buffer = nullptr;
        *capacity = 0;
        return logged(mapped(rc),
                      "db_feature_to_wkb: Error converting shape to OGC WKB, rc = %d.\n\n");
    }
    return 0;
}

int db_comp_feature_from_wkb(const unsigned char* wkb, int32_t length, const _ZE_LayerRecord* layer,
                             _ZE_ShapeRecord* feature) {
    if (!feature) {
        ZES_print_zelerr(nullptr, 0,
                         "db_comp_feature_from_wkb: COMPRESSED_FEATURE pointer is NULL.\n\n");
        return ZE_INVALID_POINTER;
    }
    if (!layer) {
        ZES_print_zelerr(nullptr, 0, "db_comp_feature_from_wkb: ZE_LAYER pointer is NULL.\n\n");
        return ZE_INVALID_POINTER;
    }
    if (!wkb || length < 0)
        return DB_SHPBUF_TOO_SMALL;
    int32_t whole = 0;
    // The size is worked out within length bytes first, and that size, not length, bounds the
    // conversion below.
    if (SgsWkbSize(wkb, length, &whole) != 0)
        return logged(DB_SHPBUF_TOO_SMALL,
                      "db_comp_feature_from_wkb: Error converting OGC WKB to shape, rc = %d.\n\n");
    Shape shape;
    int rc = SgShapeCreate(layer->coordref, &shape.s);
    if (rc != 0)
        return logged(mapped(rc), "db_comp_feature_from_wkb: Error creating shape, rc = %d.\n\n");
    if ((rc = SgShapeFromWkb(wkb, whole, shape.s)) != 0)
        return logged(mapped(rc),
                      "db_comp_feature_from_wkb: Error converting OGC WKB to shape, rc = %d.\n\n");
    // This copy sets numofpts, which sizes the allocation that follows, so the order matters. On
    // failure whatever the feature already holds is released.
    if ((rc = ZES_shape_from_sg(shape.s, feature)) != 0) {
        ZES_comp_feature_free(feature);
        return logged(rc, "db_comp_feature_from_wkb: Error copying shape to compressed feature, "
                          "rc = %d.\n\n");
    }
    const LONG flags = static_cast<LONG>(layer->eflags);
    if ((rc = ZES_comp_feature_alloc(feature, feature->numofpts, flags, 0)) != 0)
        return logged(
            rc, "db_comp_feature_from_wkb: Error allocating compressed feature, rc = %d.\n\n");
    // Compression takes the same layer flags as the allocation, so that the buffer and its
    // contents agree.
    if ((rc = ZES_feature_compress(feature, flags)) != 0) {
        ZES_comp_feature_free(feature);
        return logged(rc, "db_comp_feature_from_wkb: Error compressing feature, rc = %d.\n\n");
    }
    return 0;
}
