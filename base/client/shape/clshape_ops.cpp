// Shapes: editing in place, coordinate references (with the projection of
// annotation text metrics), text and binary forms, predicates, relations,
// overlays and the annotation and CAD data of a shape.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelshape_int.h"
#include "zelwstr.h"

namespace {

// Converts engine shapes to library shapes, runs a library operation on them, and stores the
// outcome in an engine shape, an array of new shapes or a plain value. The templates at the top
// fix the order of checks and conversions, and many entry points only hand them a lambda around
// one library call. In-place edits let the library change the converted shape itself, while
// overlays and reprojection write to a second library shape that is stored in the target
// afterwards. Annotation and CAD data hang on the engine record, so the functions that replace
// geometry copy, project or drop them in steps of their own.
const SG_ZPOINT* zesZPoint(const ZE_ZELPOINT* p) {
    // The assertion compares sizes only, so the order and types of the members of both structures
    // have to be kept equal by hand. Equal size is also what lets a whole vertex array be indexed
    // through the cast pointer. Nothing is copied, so the caller's points must stay valid during
    // the library call.
    static_assert(sizeof(ZE_ZELPOINT) == sizeof(SG_ZPOINT), "vertex layouts");
    return reinterpret_cast<const SG_ZPOINT*>(p);
}

// An edit in place of shape by fn (guarded against CAD data).
template <class Fn> int zesEditShape(ZE_SHAPE shape, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    if (shape == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    // The CAD test comes before the conversion, so a refused shape is never converted.
    if (int rc = zesCadGuard(shape))
        return rc;
    ZesLibShape a;
    if (int rc = zesToLib(shape, a))
        return rc;
    // Tested after the conversion, so a shape that fails both steps reports the conversion error.
    if (int rc = zesWritable(shape))
        return rc;
    // The lambda changes a.shape directly. Its return code travels with the edited form and the
    // engine shape, so error mapping and storing back happen in one place for all edits.
    return zesLibResult(fn(a.shape), a.shape, shape);
}

// An edit of tgt with the parts of src.
template <class Fn> int zesEditWithSource(ZE_SHAPE src, ZE_SHAPE tgt, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    // Just the target is guarded and tested for write access, because the source is only read.
    if (int rc = zesCadGuard(tgt))
        return rc;
    ZesLibShape a, t;
    if (int rc = zesToLib(src, a))
        return rc;
    if (int rc = zesToLib(tgt, t))
        return rc;
    if (int rc = zesWritable(tgt))
        return rc;
    // The lambda receives the source first and the target second. Only the target's library form
    // is passed on to be stored; swapping the two would put the result in the wrong shape.
    return zesLibResult(fn(a.shape, t.shape), t.shape, tgt);
}

// One annotation shape moved onto a reference's grid (same system).
int zesAnnoShapeSetCoordRef(ZE_SHAPE part, ZE_COORDREF ref) {
    // An annotation may lack a placement or a leader line. Counting null as success lets callers
    // pass both fields without testing them.
    if (part == nullptr)
        return 0;
    ZesLibShape a;
    if (int rc = zesToLib(part, a))
        return rc;
    return zesLibResult(SgShapeSetCoordRef(a.shape, ref), a.shape, part);
}

// One annotation shape projected into a reference.
int zesAnnoShapeProject(ZE_SHAPE part, ZE_COORDREF ref, struct pe_object* gt) {
    if (part == nullptr)
        return 0;
    ZesLibShape a, work;
    if (int rc = zesToLib(part, a))
        return rc;
    // The projection needs an output apart from its input, so it writes to work. The result then
    // replaces the geometry of part itself.
    if (int rc = zesEmptyLib(part, work))
        return rc;
    return zesLibResult(SgShapeChangeCoordRef(a.shape, ref, gt, work.shape), work.shape, part);
}

// The vector (dx, dy) in source system units from the anchor, projected:
// the two projected points. -1 when the projection does not give a line of
// two points.
int zesProjectVector(SG_COORDREF from, ZE_COORDREF to, struct pe_object* gt, ZE_INT64 ax,
                     ZE_INT64 ay, ZE_INT64 dx, ZE_INT64 dy, SG_POINT out[2]) {
    // The line is built in the source reference and projected into a second shape that already
    // carries the destination reference.
    ZesLibShape work, result;
    if (int rc = SgShapeCreate(from, &work.shape))
        return ZES_map_shape_error_to_client(rc);
    if (int rc = SgShapeCreate(to, &result.shape))
        return ZES_map_shape_error_to_client(rc);
    // A projection depends on position, so the vector is laid out from the anchor and not from the
    // origin. Anchor (100, 200) with vector (0, 50) gives the line from (100, 200) to (100, 250).
    const int64_t xy[4] = {ax, ay, ax + dx, ay + dy};
    const int32_t parts[1] = {0}, subs[1] = {0};
    // One part with one subpart of two points, so both offset arrays hold a single 0.
    SG_SYSTEM_VIEW v{SG_SHAPE_SIMPLE_LINE, 1, 1, 2, parts, subs, xy, nullptr, nullptr};
    if (int rc = SgsShapeSetSystem(work.shape, &v))
        return ZES_map_shape_error_to_client(rc);
    if (int rc = SgShapeChangeCoordRef(work.shape, to, gt, result.shape))
        return ZES_map_shape_error_to_client(rc);
    int32_t n = 0;
    // Callers read out[0] and out[1], which has room for two points, so any other count is refused
    // before the points are fetched.
    if (SgShapeGetNumPoints(result.shape, 1, 1, &n) != 0 || n != 2)
        return ZE_FAILURE;
    if (int rc = SgShapeGetPoints(result.shape, 1, 0, nullptr, out, nullptr, nullptr))
        return ZES_map_shape_error_to_client(rc);
    return 0;
}

// The annotation of the source carried to the projected target, its text
// height and offsets measured again in the target's reference, its
// placement and leader projected.
int zesProjectAnno(ZE_SHAPE src, ZE_COORDREF coordref, struct pe_object* gt, ZE_SHAPE tgt) {
    // The target first gets a full copy, and the steps below overwrite only what depends on the
    // reference. If one of them fails, the function returns with that copy still on the target.
    if (int rc = S_anno_duplicate(src->anno, &tgt->anno))
        return rc;
    // Measurements are read from one record and written to the other, so they must be distinct:
    // the offsets are read after the height has been written.
    const _ZE_AnnoRecord* from = src->anno;
    ZE_ANNO to = tgt->anno;
    ZE_INT64 ax = 0, ay = 0;
    // The anchor is the first point of the placement, or of the shape itself when there is no
    // placement. A placement that yields no point does not fall back to the shape. Without an
    // anchor, height and offsets keep their copied values.
    bool anchored = from->placement != nullptr ? zesFirstPoint(from->placement, ax, ay)
                                               : zesFirstPoint(src, ax, ay);
    if (anchored && src->coordref != nullptr) {
        double fx = 0, fy = 0, units = 1;
        // Only units is used further on. Height and offsets are lengths, not positions, so they
        // are scaled with an origin of 0 in place of fx and fy.
        SgCoordRefGetXY(src->coordref, &fx, &fy, &units);
        int64_t h = 0;
        if (int rc = SgsValueToSystem(0, units, from->height, &h))
            return ZES_map_shape_error_to_client(rc);
        SG_POINT p[2];
        // A text without height keeps none (a vector of no length has no
        // projection).
        if (h != 0) {
            if (int rc = zesProjectVector(src->coordref, coordref, gt, ax, ay, 0, h, p))
                return rc;
            // The upright vector can come out tilted after projection, so its full length is taken
            // and not just the y difference. Projected points (10, 20) and (13, 24) give a height
            // of 5.
            to->height = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
        }
        if (from->x_offset != 0 || from->y_offset != 0) {
            int64_t ox = 0, oy = 0;
            if (int rc = SgsValueToSystem(0, units, from->x_offset, &ox))
                return ZES_map_shape_error_to_client(rc);
            if (int rc = SgsValueToSystem(0, units, from->y_offset, &oy))
                return ZES_map_shape_error_to_client(rc);
            // Both offsets are projected as one vector, since a projection that turns directions
            // mixes x and y. Projecting them separately would need two vectors and a sum.
            if (int rc = zesProjectVector(src->coordref, coordref, gt, ax, ay, ox, oy, p))
                return rc;
            // Unlike the height, the offsets keep their sign. Projected points (10, 20) and (13,
            // 18) give 3 and -2.
            to->x_offset = p[1].x - p[0].x;
            to->y_offset = p[1].y - p[0].y;
        }
    }
    // This runs even without an anchor, so placement and leader line follow the shape into its new
    // reference in either case.
    if (int rc = zesAnnoShapeProject(to->placement, coordref, gt))
        return rc;
    return zesAnnoShapeProject(to->leader_line, coordref, gt);
}

// A predicate on two shapes: 0 without connection or for a null shape.
template <class Fn> BOOL zesPredicate2(ZE_SHAPE a, ZE_SHAPE b, Fn&& fn) {
    if (zesShapeStarted() != 0 || a == nullptr || b == nullptr)
        return 0;
    ZesLibShape la, lb;
    // A failed conversion also answers 0. A caller therefore cannot tell a false relation from a
    // shape that could not be tested.
    if (zesToLib(a, la) != 0 || zesToLib(b, lb) != 0)
        return 0;
    return fn(la.shape, lb.shape) ? 1 : 0;
}

// Follows the rules of the two-shape form: no connection, a null shape and a failed conversion all
// give 0, and any non-zero library answer becomes 1.
template <class Fn> BOOL zesPredicate1(ZE_SHAPE a, Fn&& fn) {
    if (zesShapeStarted() != 0 || a == nullptr)
        return 0;
    ZesLibShape la;
    if (zesToLib(a, la) != 0)
        return 0;
    return fn(la.shape) ? 1 : 0;
}

// A two-source overlay into tgt; the result keeps no annotation or CAD data.
template <class Fn> int zesOverlay(ZE_SHAPE a, ZE_SHAPE b, ZE_SHAPE tgt, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    if (a == nullptr || b == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    // The result is built in a library shape of its own, so the two operands are not overwritten
    // while the library still reads them.
    ZesLibShape la, lb, t;
    if (int rc = zesToLib(a, la))
        return rc;
    if (int rc = zesToLib(b, lb))
        return rc;
    if (int rc = zesTargetLib(tgt, a, t))
        return rc;
    if (int rc = zesLibResult(fn(la.shape, lb.shape, t.shape), t.shape, tgt))
        return rc;
    // Dropped only once the result has been stored, so a failed overlay does not reach this step.
    zesDropAnnoCad(tgt);
    return 0;
}

// A library shape array made by fn(&count, &shapes) as an engine shape array.
template <class Fn> int zesArrayResult(LONG* num_shapes, ZE_SHAPE** new_shapes, Fn&& fn) {
    int32_t n = 0;
    SG_SHAPE* arr = nullptr;
    // When the lambda fails, the caller's count and array pointer are not written here. On success
    // the library array is handed on together with its count.
    if (int rc = fn(&n, &arr))
        return ZES_map_shape_error_to_client(rc);
    return zesArrayFromLib(n, arr, num_shapes, new_shapes);
}

// The pieces of one measured shape found by fn(shape, &count, &shapes).
template <class Fn>
int zesMeasuredPieces(ZE_SHAPE shape, LONG* num_shapes, ZE_SHAPE** new_shapes, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    // The output pointers are tested before the shape, so no library work is done whose result
    // could not be delivered.
    if (new_shapes == nullptr || num_shapes == nullptr)
        return ZE_INVALID_POINTER;
    ZesLibShape a;
    if (int rc = zesToLib(shape, a))
        return rc;
    // Binds the converted shape so that the three-argument lambda fits zesArrayResult. The
    // reference captures hold because the call finishes before a goes out of scope.
    return zesArrayResult(num_shapes, new_shapes,
                          [&](int32_t* n, SG_SHAPE** arr) { return fn(a.shape, n, arr); });
}

} // namespace

// ---- Editing in place ----------------------------------------------------------------------

int ZE_shape_add_island_API(ZE_SHAPE shape, const ZE_ZELPOINT* pointlist, LONG num_pts) {
    return zesEditShape(
        shape, [&](SG_SHAPE a) { return SgShapeAddIsland(a, zesZPoint(pointlist), num_pts); });
}

int ZE_shape_add_part_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    return zesEditWithSource(src, tgt,
                             [](SG_SHAPE a, SG_SHAPE t) { return SgShapeAddPart(a, t, 1); });
}

int ZE_shape_insert_part_API(ZE_SHAPE src, LONG part_num, ZE_SHAPE tgt) {
    return zesEditWithSource(
        src, tgt, [&](SG_SHAPE a, SG_SHAPE t) { return SgShapeInsertPart(a, part_num, t); });
}

int ZE_shape_replace_part_API(ZE_SHAPE src, LONG part_num, ZE_SHAPE tgt) {
    int rc = zesEditWithSource(
        src, tgt, [&](SG_SHAPE a, SG_SHAPE t) { return SgShapeReplacePart(a, part_num, t); });
    // A return code of 0 means both handles passed the null test in zesEditWithSource, so they can
    // be dereferenced here. When source and target are the same shape, its annotation is already
    // in place.
    if (rc == 0 && src != tgt)
        rc = S_anno_duplicate(src->anno, &tgt->anno); // the target's CAD data stays
    return rc;
}

int ZE_shape_delete_island_API(ZE_SHAPE shape, const ZE_ZELPOINT* pt) {
    return zesEditShape(shape, [&](SG_SHAPE a) { return SgShapeDeleteIsland(a, zesZPoint(pt)); });
}

int ZE_shape_delete_part_API(ZE_SHAPE shape, LONG part_num) {
    return zesEditShape(shape, [&](SG_SHAPE a) { return SgShapeDeletePart(a, part_num); });
}

int ZE_shape_delete_path_API(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                             const ZE_ZELPOINT* lastpt) {
    return zesEditShape(shape, [&](SG_SHAPE a) {
        return SgShapeDeletePath(a, zesZPoint(firstpt), zesZPoint(midpt), zesZPoint(lastpt));
    });
}

int ZE_shape_delete_point_API(ZE_SHAPE shape, const ZE_ZELPOINT* pt) {
    return zesEditShape(shape, [&](SG_SHAPE a) { return SgShapeDeletePoint(a, zesZPoint(pt)); });
}

int ZE_shape_change_path_API(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                             const ZE_ZELPOINT* lastpt, const ZE_ZELPOINT* pointlist,
                             LONG num_pts) {
    return zesEditShape(shape, [&](SG_SHAPE a) {
        return SgShapeChangePath(a, zesZPoint(firstpt), zesZPoint(midpt), zesZPoint(lastpt),
                                 zesZPoint(pointlist), num_pts);
    });
}

int ZE_shape_extend_line_API(ZE_SHAPE shape, const ZE_ZELPOINT* endpoint, const void* points,
                             LONG num_pts) {
    return zesEditShape(shape, [&](SG_SHAPE a) {
        // The new points are untyped and go through without the vertex cast that endpoint gets.
        return SgShapeExtendLine(a, zesZPoint(endpoint), points, num_pts);
    });
}

int ZE_shape_move_point_API(ZE_SHAPE shape, const ZE_ZELPOINT* from_pt, const ZE_ZELPOINT* to_pt) {
    return zesEditShape(shape, [&](SG_SHAPE a) {
        return SgShapeMovePoint(a, zesZPoint(from_pt), zesZPoint(to_pt));
    });
}

int ZE_shape_replace_path_with_arc_API(ZE_SHAPE shape, const ZE_ZELPOINT* first_pt,
                                       const ZE_ZELPOINT* mid_pt, const ZE_ZELPOINT* last_pt,
                                       LFLOAT radius, LONG arc_segs) {
    return zesEditShape(shape, [&](SG_SHAPE a) {
        return SgShapeReplacePathWithArc(a, zesZPoint(first_pt), zesZPoint(mid_pt),
                                         zesZPoint(last_pt), radius, arc_segs);
    });
}

int ZE_shape_set_coordref_API(ZE_SHAPE shape, ZE_COORDREF coord_ref) {
    int rc = zesEditShape(shape, [&](SG_SHAPE a) { return SgShapeSetCoordRef(a, coord_ref); });
    // The return code has to be tested first, because a null shape ends the edit with an error and
    // must not be dereferenced.
    if (rc == 0 && shape->anno != nullptr) {
        // The parts of the annotation follow the shape, which keeps their reference equal to its
        // own, as ZE_shape_set_anno_API demands. The geometry has already moved by now, so an
        // error here does not undo it.
        rc = zesAnnoShapeSetCoordRef(shape->anno->placement, coord_ref);
        if (rc == 0)
            rc = zesAnnoShapeSetCoordRef(shape->anno->leader_line, coord_ref);
    }
    return rc;
}

int ZE_shape_change_coordref_API(ZE_SHAPE src, ZE_COORDREF coordref, struct pe_object* geog_tran,
                                 ZE_SHAPE tgt) {
    if (int rc = zesShapeStarted())
        return rc;
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    // The guard is on the source here, whereas the in-place edits put it on the target.
    if (int rc = zesCadGuard(src))
        return rc;
    ZesLibShape a, t;
    if (int rc = zesToLib(src, a))
        return rc;
    if (int rc = zesTargetLib(tgt, src, t))
        return rc;
    // The projected geometry goes to t. The target takes it over only in zesFromLib, after the
    // annotation has been secured.
    if (int rc = SgShapeChangeCoordRef(a.shape, coordref, geog_tran, t.shape))
        return ZES_map_shape_error_to_client(rc);
    // Projected onto itself: the annotation is measured on a copy of the
    // shape as it was.
    ZE_SHAPE before = nullptr;
    // The copy has to exist before zesFromLib runs. zesProjectAnno reads the reference, the first
    // point and the annotation from src, and with src equal to tgt the first two would by then be
    // the projected ones.
    if (src == tgt && src->anno != nullptr) {
        int rc = ZES_shape_create(src->coordref, &before);
        if (rc == 0)
            rc = ZES_shape_copy(src, before);
        if (rc != 0) {
            ZES_shape_free(before);
            // The engine's internal out-of-memory code is turned into the client's; other codes
            // pass unchanged.
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
        }
        // From here on src and tgt are different records, as zesProjectAnno needs.
        src = before;
    }
    int rc = zesFromLib(t.shape, tgt);
    if (rc == 0 && src->anno == nullptr)
        rc = zesCarryAnno(src, tgt);
    else if (rc == 0) {
        // With an annotation to project, the target's CAD record is released. The pointer is
        // cleared at once so that ZE_shape_has_cad_API and later edits do not read freed memory.
        ZE_cad_free(tgt->cad);
        tgt->cad = nullptr;
        rc = zesProjectAnno(src, coordref, geog_tran, tgt);
    }
    // Still null unless an annotated shape was projected onto itself, so the usual path passes
    // null here.
    ZES_shape_free(before);
    return rc;
}

// ---- Text and binary forms ------------------------------------------------------------------

int ZE_shape_get_text_size_API(ZE_SHAPE shape, LONG* size) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetTextSize(a, size); });
}

int ZE_shape_as_textW_API(ZE_SHAPE shape, LONG alloc_size, WCHAR* text_shape) {
    if (int rc = zesShapeStarted())
        return rc;
    if (text_shape == nullptr)
        return ZE_INVALID_POINTER;
    // Even an empty text needs room for its terminator, so a size below 1 is reported as a text
    // that does not fit.
    if (alloc_size < 1)
        return ZES_map_shape_error_to_client(SG_SHAPE_TEXT_TOO_LONG);
    // alloc_size counts characters, terminator included. A value of 64 gives 64 bytes here and
    // requires 64 WCHARs in text_shape.
    char* narrow = static_cast<char*>(ZES_malloc(static_cast<size_t>(alloc_size)));
    if (narrow == nullptr)
        return ZE_OUT_OF_CLMEM;
    // The code is held in rc and not returned at once, so that the buffer is freed on both paths.
    // The caller's text is written only on success.
    int rc = zesQuery(shape, [&](SG_SHAPE a) { return SgShapeToText(a, 0, alloc_size, narrow); });
    if (rc == 0)
        ZES_WCharsFromAChars(text_shape, narrow, -1);
    ZES_free(narrow);
    return rc;
}

int ZE_shape_as_text(ZE_SHAPE shape, LONG alloc_size, CHAR* text_shape) {
    if (text_shape == nullptr)
        return ZE_INVALID_POINTER;
    // The pointer is tested before the connection here, the reverse of the wide form.
    if (int rc = zesShapeStarted())
        return rc;
    if (alloc_size < 1)
        return ZES_map_shape_error_to_client(SG_SHAPE_TEXT_TOO_LONG);
    // Casting to size_t before multiplying keeps the product out of LONG arithmetic. With a
    // two-byte WCHAR, 64 characters take 128 bytes.
    WCHAR* wide = static_cast<WCHAR*>(ZES_malloc(static_cast<size_t>(alloc_size) * sizeof(WCHAR)));
    if (wide == nullptr)
        return ZE_OUT_OF_CLMEM;
    // The text comes from the wide form and is narrowed afterwards, so both forms share one path
    // to the library.
    int rc = ZE_shape_as_textW(shape, alloc_size, wide);
    if (rc == 0)
        ZES_ACharsFromWChars(text_shape, wide, -1);
    ZES_free(wide);
    return rc;
}

int ZE_shape_get_WKB_size_API(ZE_SHAPE shape, LONG* size) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetWkbSize(a, size); });
}

int ZE_shape_as_WKB_API(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size,
                        unsigned char* WKB_type) {
    // The library writes straight into the caller's buffer, and alloc_size is the only bound it is
    // given. The size query above tells how large that buffer has to be.
    return zesQuery(shape,
                    [&](SG_SHAPE a) { return SgShapeToWkb(a, alloc_size, binary_size, WKB_type); });
}

int ZE_shape_get_binary_size_API(ZE_SHAPE shape, LONG* size) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetBinarySize(a, size); });
}

int ZE_shape_as_binary_API(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size,
                           unsigned char* binary_type) {
    return zesQuery(shape, [&](SG_SHAPE a) {
        return SgShapeToBinary(a, alloc_size, binary_size, binary_type);
    });
}

// ---- Predicates ---------------------------------------------------------------------------

// Each predicate is the library's predicate of the same name on the
// library form of its shape or shapes.
#define ZES_PREDICATE1(name, lib)                                                                  \
    BOOL name##_API(ZE_SHAPE s) {                                                                  \
        return zesPredicate1(s, lib);                                                              \
    }
// The operands keep their order, which matters for one-sided relations such as containing and
// within.
#define ZES_PREDICATE2(name, lib)                                                                  \
    BOOL name##_API(ZE_SHAPE a, ZE_SHAPE b) {                                                      \
        return zesPredicate2(a, b, lib);                                                           \
    }
// This line expands to ZE_shape_is_3D_API(s), which returns zesPredicate1(s, SgShapeIs3D).
ZES_PREDICATE1(ZE_shape_is_3D, SgShapeIs3D)
ZES_PREDICATE1(ZE_shape_is_line, SgShapeIsLine)
ZES_PREDICATE1(ZE_shape_is_simple_line, SgShapeIsSimpleLine)
ZES_PREDICATE1(ZE_shape_is_measured, SgShapeIsMeasured)
ZES_PREDICATE1(ZE_shape_is_multipart, SgShapeIsMultipart)
ZES_PREDICATE1(ZE_shape_is_nil, SgShapeIsNil)
ZES_PREDICATE1(ZE_shape_is_point, SgShapeIsPoint)
ZES_PREDICATE1(ZE_shape_is_polygon, SgShapeIsPolygon)
ZES_PREDICATE2(ZE_shape_is_containing, SgShapeIsContaining)
ZES_PREDICATE2(ZE_shape_is_crossing, SgShapeIsCrossing)
ZES_PREDICATE2(ZE_shape_is_disjoint, SgShapeIsDisjoint)
ZES_PREDICATE2(ZE_shape_is_overlapping, SgShapeIsOverlapping)
ZES_PREDICATE2(ZE_shape_is_touching, SgShapeIsTouching)
ZES_PREDICATE2(ZE_shape_is_within, SgShapeIsWithin)
#undef ZES_PREDICATE1
#undef ZES_PREDICATE2
BOOL ZE_shape_is_equal_API(ZE_SHAPE a, ZE_SHAPE b) {
    if (zesShapeStarted() != 0)
        return 0;
    // Two null handles count as equal, and a null against a shape as different. This is settled
    // here because zesPredicate2 answers 0 for any null.
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return zesPredicate2(a, b, SgShapeIsEqual);
}

// ---- Relations ------------------------------------------------------------------------------

int ZE_shape_find_relation_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* mask) {
    if (int rc = zesShapeStarted())
        return rc;
    if (primary_shape == nullptr || secondary_shape == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    ZesLibShape a, b;
    if (int rc = zesToLib(primary_shape, a))
        return rc;
    if (int rc = zesToLib(secondary_shape, b))
        return rc;
    // The library call fills nine matrix entries, but this function reports only the mask.
    // ZE_shape_find_CBM_relation_API is the one that keeps them.
    int32_t scratch[9];
    return ZES_map_shape_error_to_client(SgShapeFindRelation(a.shape, b.shape, scratch, mask));
}

int ZE_shape_find_CBM_relation_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                   ZE_CBM_INFO* info) {
    if (int rc = zesShapeStarted())
        return rc;
    if (primary_shape == nullptr || secondary_shape == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    if (info == nullptr)
        return ZE_INVALID_POINTER;
    ZesLibShape a, b;
    if (int rc = zesToLib(primary_shape, a))
        return rc;
    if (int rc = zesToLib(secondary_shape, b))
        return rc;
    int32_t matrix[9];
    int rc = SgShapeFindRelation(a.shape, b.shape, matrix, &info->mask);
    // The nine entries are stored row by row: entry 5 goes to sectdims[1][2]. After an error the
    // old matrix stays in info.
    if (rc == 0)
        for (int i = 0; i < 9; ++i)
            info->sectdims[i / 3][i % 3] = matrix[i];
    int32_t ta = 0, tb = 0;
    SgShapeGetType(a.shape, &ta);
    SgShapeGetType(b.shape, &tb);
    // The entity types are filled in even when the relation failed; the relation's own code is
    // what gets returned.
    info->primary_entity_type = ta;
    info->secondary_entity_type = tb;
    return ZES_map_shape_error_to_client(rc);
}

int ZE_shape_evaluate_CBMW_API(const ZE_CBM_INFO* info, const WCHAR* scltext, BOOL* testresult) {
    if (int rc = zesShapeStarted())
        return rc;
    if (info == nullptr || scltext == nullptr || testresult == nullptr)
        return ZE_INVALID_POINTER;
    // The compiled expression is allocated by SgCompareCompile and belongs to this function until
    // it is freed below.
    char* code = nullptr;
    if (int rc = zesWithNarrow(scltext, [&](const char* narrow) {
            return ZES_map_shape_error_to_client(SgCompareCompile(narrow, &code));
        }))
        return rc;
    int32_t matrix[9];
    // Reverses the row-by-row layout written by ZE_shape_find_CBM_relation_API, so both loops must
    // change together.
    for (int i = 0; i < 9; ++i)
        matrix[i] = info->sectdims[i / 3][i % 3];
    int result = SgEvaluateRelation(info->primary_entity_type, info->secondary_entity_type,
                                    info->mask, matrix, code);
    // Freed before the result is examined, so the answer and the error path both release it.
    ZES_free(code);
    // One return value carries both answer and error: 0 and 1 are the test's outcome, anything
    // else is an error code and sets the answer to 0. The earlier error returns leave testresult
    // unwritten.
    if (result == 0 || result == 1) {
        *testresult = result;
        return 0;
    }
    *testresult = 0;
    return ZES_map_shape_error_to_client(result);
}

int ZE_shape_evaluate_CBM(const ZE_CBM_INFO* info, const CHAR* scltext, BOOL* testresult) {
    if (int rc = zesShapeStarted())
        return rc;
    if (scltext == nullptr)
        return ZE_INVALID_POINTER;
    // Null info and testresult are caught in the wide form; only the text must be tested here, as
    // it is converted first.
    return zesWithWide(
        scltext, [&](const WCHAR* wide) { return ZE_shape_evaluate_CBMW(info, wide, testresult); });
}

// ---- Overlays and measures -----------------------------------------------------------------

int ZE_shape_difference_API(ZE_SHAPE a, ZE_SHAPE b, ZE_SHAPE tgt) {
    // Swapping a and b changes a difference, unlike a union or a symmetrical difference.
    return zesOverlay(a, b, tgt, SgShapeDifference);
}

int ZE_shape_symmetrical_difference_API(ZE_SHAPE a, ZE_SHAPE b, ZE_SHAPE tgt) {
    return zesOverlay(a, b, tgt, SgShapeSymmetricalDifference);
}

int ZE_shape_union_API(ZE_SHAPE a, ZE_SHAPE b, ZE_SHAPE result_shape) {
    return zesOverlay(a, b, result_shape, SgShapeUnion);
}

int ZE_shape_intersect_API(ZE_SHAPE a, ZE_SHAPE b, LONG* num_shapes, ZE_SHAPE** new_shapes) {
    if (int rc = zesShapeStarted())
        return rc;
    if (new_shapes == nullptr || num_shapes == nullptr)
        return ZE_INVALID_POINTER;
    if (a == nullptr || b == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    ZesLibShape la, lb;
    if (int rc = zesToLib(a, la))
        return rc;
    if (int rc = zesToLib(b, lb))
        return rc;
    // The pieces become new shapes and not the content of an existing one, so no old annotation or
    // CAD data has to be dropped.
    return zesArrayResult(num_shapes, new_shapes, [&](int32_t* n, SG_SHAPE** arr) {
        return SgShapeIntersect(la.shape, lb.shape, n, arr);
    });
}

int ZE_shape_overlay_API(ZE_SHAPE a, ZE_SHAPE b, LONG* num_common_shapes,
                         ZE_SHAPE primary_remainder, ZE_SHAPE** common_shapes,
                         ZE_SHAPE secondary_remainder) {
    if (int rc = zesShapeStarted())
        return rc;
    if (common_shapes == nullptr || num_common_shapes == nullptr)
        return ZE_INVALID_POINTER;
    if (a == nullptr || b == nullptr || primary_remainder == nullptr ||
        secondary_remainder == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    ZesLibShape la, lb, ra, rb;
    if (int rc = zesToLib(a, la))
        return rc;
    if (int rc = zesToLib(b, lb))
        return rc;
    // Both remainders are tested before the overlay runs. Otherwise a read-only second one would
    // be noticed only after the first had been overwritten.
    for (ZE_SHAPE rest : {primary_remainder, secondary_remainder}) {
        if (int rc = zesShapeOk(rest))
            return rc;
        if (int rc = zesWritable(rest))
            return rc;
    }
    // Each remainder is prepared from its own operand: ra from a, rb from b.
    if (int rc = zesEmptyLib(a, ra))
        return rc;
    if (int rc = zesEmptyLib(b, rb))
        return rc;
    int32_t n = 0;
    SG_SHAPE* arr = nullptr;
    // The outputs are interleaved: the remainder of a, the common shapes, then the remainder of b.
    if (int rc = SgShapeOverlay(la.shape, lb.shape, &n, ra.shape, &arr, rb.shape))
        return ZES_map_shape_error_to_client(rc);
    int rc = zesArrayFromLib(n, arr, num_common_shapes, common_shapes);
    if (rc == 0)
        rc = zesFromLib(ra.shape, primary_remainder);
    if (rc == 0)
        rc = zesFromLib(rb.shape, secondary_remainder);
    // Reached with 0 only if the array and both remainders were stored; an error in one step skips
    // the later ones.
    if (rc == 0) {
        zesDropAnnoCad(primary_remainder);
        zesDropAnnoCad(secondary_remainder);
    }
    return rc;
}

int ZE_shape_find_along_API(ZE_SHAPE shape, LFLOAT measure, LONG* num_shapes,
                            ZE_SHAPE** new_shapes) {
    // The measure is captured because zesMeasuredPieces hands its lambda only the shape and the
    // two outputs.
    return zesMeasuredPieces(shape, num_shapes, new_shapes,
                             [&](SG_SHAPE a, int32_t* n, SG_SHAPE** arr) {
                                 return SgShapeFindAlong(a, measure, n, arr);
                             });
}

int ZE_shape_find_between_API(ZE_SHAPE shape, LFLOAT from_measure, LFLOAT to_measure,
                              LONG* num_shapes, ZE_SHAPE** new_shapes) {
    return zesMeasuredPieces(shape, num_shapes, new_shapes,
                             [&](SG_SHAPE a, int32_t* n, SG_SHAPE** arr) {
                                 return SgShapeFindBetween(a, from_measure, to_measure, n, arr);
                             });
}

// ---- Annotation and CAD data of a shape ------------------------------------------------------

int ZE_shape_get_anno_API(ZE_SHAPE shape, ZE_ANNO anno) {
    if (int rc = zesShapeStarted())
        return rc;
    if (int rc = zesShapeOk(shape))
        return rc;
    // The receiving record is checked first, so an unusable one is reported even when the shape
    // has no annotation.
    if (int rc = ZES_anno_info_ok(anno))
        return rc;
    if (shape->anno == nullptr)
        return ZE_NO_ANNO;
    // The caller passed the shape's own record, which already holds the answer; copying it onto
    // itself is skipped.
    if (shape->anno == anno)
        return 0;
    int rc = ZES_anno_copy(shape->anno, anno);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

int ZE_shape_set_anno_API(ZE_SHAPE shape, ZE_ANNO anno) {
    if (int rc = zesShapeStarted())
        return rc;
    if (int rc = zesShapeOk(shape))
        return rc;
    if (shape->read_only)
        return ZE_READ_ONLY_SHAPE;
    // Null removes the annotation. Clearing the pointer afterwards is what makes
    // ZE_shape_has_anno_API answer 0.
    if (anno == nullptr) {
        ZE_anno_free(shape->anno);
        shape->anno = nullptr;
        return 0;
    }
    if (int rc = ZES_anno_info_ok(anno))
        return rc;
    // One geometry is compared with the shape's reference: the leader line if there is one, else
    // the placement. An annotation with neither passes without a comparison.
    const _ZE_ShapeRecord* other =
        anno->leader_line != nullptr ? anno->leader_line : anno->placement;
    if (other != nullptr && !SgCoordRefIsEqual(shape->coordref, other->coordref))
        return ZE_COORDREFS_INCOMPATIBLE;
    if (shape->anno == anno)
        return 0;
    // The shape gets its own duplicate, so the caller's record stays separate from it.
    return S_anno_duplicate(anno, &shape->anno);
}

BOOL ZE_shape_has_anno_API(ZE_SHAPE shape) {
    return shape != nullptr && shape->active && shape->anno != nullptr;
}

int ZE_shape_get_cad_API(ZE_SHAPE shape, ZE_CAD cad) {
    if (int rc = zesShapeStarted())
        return rc;
    if (int rc = zesShapeOk(shape))
        return rc;
    if (int rc = ZES_cad_info_ok(cad))
        return rc;
    // A record of length 0 counts as no data, because clearing in ZE_shape_set_cad_API keeps the
    // record and only resets its length.
    if (shape->cad == nullptr || shape->cad->length <= 0)
        return ZE_NO_CAD;
    if (shape->cad == cad)
        return 0;
    return zesCadCopyData(shape->cad, cad);
}

int ZE_shape_set_cad_API(ZE_SHAPE shape, ZE_CAD cad) {
    if (int rc = zesShapeStarted())
        return rc;
    if (int rc = zesShapeOk(shape))
        return rc;
    if (shape->read_only)
        return ZE_READ_ONLY_SHAPE;
    // The record check must come before the length is read. A record that fails it is not taken as
    // a request to clear; it falls through to the next check, which returns the error code.
    if (cad == nullptr || (ZES_cad_info_ok(cad) == 0 && cad->length == 0)) {
        // The record is kept for reuse, so a later call skips ZE_cad_create.
        if (shape->cad != nullptr)
            shape->cad->length = 0;
        return 0;
    }
    if (int rc = ZES_cad_info_ok(cad))
        return rc;
    // The length may not exceed the capacity, and a positive length needs data. Length 10 with
    // capacity 8 is refused before anything is copied.
    if (cad->length < 0 || (cad->length > 0 && cad->data == nullptr) || cad->length > cad->capacity)
        return ZE_INVALID_PARAM_VALUE;
    if (shape->cad == cad)
        return 0;
    if (shape->cad == nullptr)
        if (int rc = ZE_cad_create(&shape->cad))
            return rc;
    return zesCadCopyData(cad, shape->cad);
}

BOOL ZE_shape_has_cad_API(ZE_SHAPE shape) {
    // The length is part of the test, so a cleared record counts as absent here too.
    return shape != nullptr && shape->active && shape->cad != nullptr && shape->cad->length > 0;
}
