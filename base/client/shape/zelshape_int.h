// What the shape, annotation and CAD sources share: the engine record as a
// shape of the geometry library and back, the checks every call makes and
// the way annotation and CAD data follow a result.
#pragma once

#include <cstdlib>
#include <cstring>

#include "shapegeom.h"
#include "zelalloc.h"
#include "zelshapeapi.h"
#include "zelwstr.h"

// A library shape owned by scope.
struct ZesLibShape {
    SG_SHAPE shape = nullptr;
    ZesLibShape() = default;
    ~ZesLibShape() {
        if (shape != nullptr)
            SgShapeFree(shape);
    }
    ZesLibShape(const ZesLibShape&) = delete;
    ZesLibShape& operator=(const ZesLibShape&) = delete;
};

// A library coordinate reference owned by scope.
struct ZesLibCoordRef {
    SG_COORDREF ref = nullptr;
    ZesLibCoordRef() = default;
    ~ZesLibCoordRef() {
        if (ref != nullptr)
            SgCoordRefFree(ref);
    }
    ZesLibCoordRef(const ZesLibCoordRef&) = delete;
    ZesLibCoordRef& operator=(const ZesLibCoordRef&) = delete;
};

// 0 while a connection is open in the process, else -5.
int zesShapeStarted();
// -134 for a null or inactive shape.
int zesShapeOk(const _ZE_ShapeRecord* shape);
// The editing guard: -84 when the shape has a CAD record.
int zesCadGuard(const _ZE_ShapeRecord* shape);
// -157 for a shape that may not change (mapped as the library would).
int zesWritable(const _ZE_ShapeRecord* shape);

// The engine record as a library shape (an empty one on the record's
// reference; a record without reference gets the library's default grid).
// Engine code.
int zesToLib(const _ZE_ShapeRecord* shape, ZesLibShape& out);
// An empty library shape on the record's reference.
int zesEmptyLib(const _ZE_ShapeRecord* like, ZesLibShape& out);
// The library shape's geometry and reference into the engine record
// (annotation, CAD data and compressed buffer untouched). Engine code.
int zesFromLib(SG_SHAPE source, ZE_SHAPE target);
// The geometry of source into target (points, entity, derived fields and
// the coordinate reference; no annotation or CAD data).
int zesGeometryCopy(const _ZE_ShapeRecord* source, ZE_SHAPE target);

// A library result into target: a library code mapped, else the library
// shape's geometry and reference stored as zesFromLib does.
int zesLibResult(int code, SG_SHAPE result, ZE_SHAPE target);
// A target about to receive a library result: an active, writable record,
// and an empty library shape on like's reference to build it in.
int zesTargetLib(ZE_SHAPE target, const _ZE_ShapeRecord* like, ZesLibShape& out);

// fn on the library form of a shape (connection and handle checked only);
// the library code mapped.
template <class Fn> int zesQuery(ZE_SHAPE shape, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    ZesLibShape a;
    if (int rc = zesToLib(shape, a))
        return rc;
    return ZES_map_shape_error_to_client(fn(a.shape));
}

// The library form of a shape for a query that only reads it: the
// thread's last conversion when the record still holds the same geometry
// and reference, else a new one kept in its place (valid until the
// thread's next call of this; nothing may change it). Engine code.
int zesKeptLib(const _ZE_ShapeRecord* shape, SG_SHAPE& out);

// fn on the library form of a shape that it only reads (a run of queries
// of one shape converts it once); the library code mapped.
template <class Fn> int zesQueryKept(ZE_SHAPE shape, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    SG_SHAPE a = nullptr;
    if (int rc = zesKeptLib(shape, a))
        return rc;
    return ZES_map_shape_error_to_client(fn(a));
}

// fn on a wide copy of a narrow text (default code page): fn's result, or
// -13 when the copy cannot be made.
template <class Fn> int zesWithWide(const CHAR* text, Fn&& fn) {
    const size_t n = std::strlen(text);
    WCHAR* wide = static_cast<WCHAR*>(ZES_malloc((n + 1) * sizeof(WCHAR)));
    if (wide == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_WCharsFromAChars(wide, text, static_cast<int>(n) + 1);
    int rc = fn(static_cast<const WCHAR*>(wide));
    ZES_free(wide);
    return rc;
}

// fn on a narrow copy (default code page) of a wide text: fn's result, or
// -13 when the copy cannot be made.
template <class Fn> int zesWithNarrow(const WCHAR* text, Fn&& fn) {
    const size_t n = ZES_wstrlen(text);
    char* narrow = static_cast<char*>(ZES_malloc(n + 1));
    if (narrow == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_ACharsFromWChars(narrow, text, static_cast<int>(n) + 1);
    int rc = fn(static_cast<const char*>(narrow));
    ZES_free(narrow);
    return rc;
}

// The CAD bytes of from copied into to, whose buffer grows as needed.
int zesCadCopyData(const _ZE_CadRecord* from, ZE_CAD to);

// The result rules.
int zesCarryAnno(const _ZE_ShapeRecord* source, ZE_SHAPE target); // annotation copied, CAD removed
void zesDropAnnoCad(ZE_SHAPE target);

// A library shape array as an engine shape array (released here). Engine code.
int zesArrayFromLib(int32_t count, SG_SHAPE* lib, LONG* num_shapes, ZE_SHAPE** shapes);

// The first point of a record in system units (separators skipped); false
// when it has none.
bool zesFirstPoint(const _ZE_ShapeRecord* shape, ZE_INT64& x, ZE_INT64& y);
// Points of a record without the part separators.
LONG zesRealPointCount(const _ZE_ShapeRecord* shape);
