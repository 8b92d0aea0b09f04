// Shapes: the engine record and the geometry library, the checks every
// shape call makes, the life cycle, construction, conversions and queries.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelshape_int.h"
#include "zelwstr.h"

namespace {

// Here i counts stored points, each two values in pts, and must lie below numofpts. Both
// coordinates have to equal the separator value; a point that matches in just one of them is an
// ordinary point.
bool zesIsSeparator(const _ZE_ShapeRecord* s, LONG i) {
    return s->pts[2 * i] == ZES_PART_SEPARATOR && s->pts[2 * i + 1] == ZES_PART_SEPARATOR;
}

// The rings of an area record grouped into parts: a clockwise ring (as the
// library stores shells) opens a part, the counter-clockwise rings after it
// are its holes. False when the rings do not follow that order.
bool zesGroupRings(const std::vector<int64_t>& xy, const std::vector<int32_t>& subs,
                   std::vector<int32_t>& parts) {
    const size_t n = xy.size() / 2;
    for (size_t k = 0; k < subs.size(); ++k) {
        // Ring k runs from its own offset to the next ring's, and the last ring runs to the end of
        // the points.
        const size_t a = static_cast<size_t>(subs[k]);
        const size_t b = k + 1 < subs.size() ? static_cast<size_t>(subs[k + 1]) : n;
        // Twice the signed area, summed from cross products relative to the ring's first vertex,
        // which keeps the factors small; any edge that touches that vertex adds zero. The
        // clockwise square (0,0), (0,1), (1,1), (1,0), (0,0) sums to 0 - 1 - 1 + 0 = -2, and the
        // negative sign marks a shell.
        long double area2 = 0;
        for (size_t i = a; i + 1 < b; ++i)
            area2 += static_cast<long double>(xy[2 * i] - xy[2 * a]) *
                         static_cast<long double>(xy[2 * i + 3] - xy[2 * a + 1]) -
                     static_cast<long double>(xy[2 * i + 2] - xy[2 * a]) *
                         static_cast<long double>(xy[2 * i + 1] - xy[2 * a + 1]);
        // Each entry of parts is the index of a shell among the rings: signs -, +, - give parts
        // {0, 2}, with ring 1 a hole of the first. A hole with no shell before it, or a ring of
        // zero area, has no place in this order and fails the whole record.
        if (area2 < 0)
            parts.push_back(static_cast<int32_t>(k));
        else if (k == 0 || area2 == 0)
            return false;
    }
    return true;
}

// Library shapes of an array are copied into consecutive zero-filled
// records of one block.
void zesFreeArrayRecords(LONG count, ZE_SHAPE block) {
    // Frees what the records hold, not the block itself, which the callers free afterwards. The
    // reference is tested because a record whose filling failed may not have one.
    for (LONG i = 0; i < count; ++i) {
        ZE_SHAPE s = block + i;
        ZES_free(s->pts);
        ZES_free(s->z);
        ZES_free(s->m);
        if (s->coordref != nullptr)
            SgCoordRefFree(s->coordref);
        ZES_comp_feature_free(s);
    }
}

} // namespace

// The library code is first mapped to the client's set; the internal memory code is then replaced,
// since public calls report running out of memory as ZE_OUT_OF_CLMEM.
int ZES_map_shape_error_to_client(int code) {
    int rc = ZES_map_shape_error_to_zel(code);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

int zesShapeStarted() {
    // Whatever code the connection check fails with, shape calls report the single code
    // ZE_NOT_STARTED.
    return ZES_any_connections() == 0 ? 0 : ZE_NOT_STARTED;
}

int zesShapeOk(const _ZE_ShapeRecord* s) {
    return (s != nullptr && s->active) ? 0 : ZE_INVALID_SHAPE_OBJECT;
}

// The record is read without a null test, here and in zesWritable, so zesShapeOk has to come
// first.
int zesCadGuard(const _ZE_ShapeRecord* s) {
    return s->cad != nullptr ? ZE_CAD_EXISTS : 0;
}

int zesWritable(const _ZE_ShapeRecord* s) {
    // The refusal goes through the library's error mapping, so it carries the same code as when
    // the library itself refuses a read-only shape.
    return s->read_only ? ZES_map_shape_error_to_client(SG_READ_ONLY_SHAPE) : 0;
}

// Leading separators are skipped. When there is no real point the result is false and x and y keep
// what the caller had in them.
bool zesFirstPoint(const _ZE_ShapeRecord* s, ZE_INT64& x, ZE_INT64& y) {
    if (s == nullptr || s->pts == nullptr)
        return false;
    for (LONG i = 0; i < s->numofpts; ++i)
        if (!zesIsSeparator(s, i)) {
            x = s->pts[2 * i];
            y = s->pts[2 * i + 1];
            return true;
        }
    return false;
}

// numofpts counts separators as well, so two runs of 3 points are stored as 7 entries and counted
// here as 6.
LONG zesRealPointCount(const _ZE_ShapeRecord* s) {
    if (s == nullptr || s->pts == nullptr)
        return 0;
    LONG n = 0;
    for (LONG i = 0; i < s->numofpts; ++i)
        n += zesIsSeparator(s, i) ? 0 : 1;
    return n;
}

int zesEmptyLib(const _ZE_ShapeRecord* like, ZesLibShape& out) {
    ZesLibCoordRef fallback;
    // The new library shape takes the reference of the like record. Without a record, or with one
    // that has no reference, a newly created reference is used instead.
    SG_COORDREF ref = like != nullptr ? like->coordref : nullptr;
    if (ref == nullptr) {
        if (int rc = SgCoordRefCreate(&fallback.ref))
            return ZES_map_shape_error_to_client(rc);
        ref = fallback.ref;
    }
    if (int rc = SgShapeCreate(ref, &out.shape))
        return ZES_map_shape_error_to_client(rc);
    return 0;
}

int zesToLib(const _ZE_ShapeRecord* s, ZesLibShape& out) {
    if (int rc = zesShapeOk(s))
        return rc;
    // Checked before anything indexes the arrays: the loops below trust the count and read pts for
    // every entry.
    if (s->numofpts < 0 || (s->numofpts > 0 && s->pts == nullptr))
        return ZE_INVALID_SHAPE;
    // The shape exists in the record's reference from here on, so the early returns below for nil
    // or pointless records still hand back a valid empty shape.
    if (int rc = zesEmptyLib(s, out))
        return rc;
    const int kind = s->entity & 0xff;
    if (kind == ZE_NIL_SHAPE || s->numofpts == 0)
        return 0;
    // Each shape query converts the record: the arrays are the thread's,
    // kept from call to call (the library copies what it is given).
    struct Scratch {
        std::vector<int64_t> xy, z, m;
        std::vector<int32_t> subs, parts;
    };
    thread_local Scratch scratch;
    std::vector<int64_t>&xy = scratch.xy, &z = scratch.z, &m = scratch.m;
    std::vector<int32_t>&subs = scratch.subs, &parts = scratch.parts;
    // Clearing keeps the vectors' capacity, so repeated conversions on a thread seldom allocate.
    // Nothing here may hold pointers into them past the call, since the next conversion overwrites
    // them.
    xy.clear();
    z.clear();
    m.clear();
    subs.clear();
    parts.clear();
    xy.reserve(2 * static_cast<size_t>(s->numofpts));
    if (s->z != nullptr)
        z.reserve(static_cast<size_t>(s->numofpts));
    if (s->m != nullptr)
        m.reserve(static_cast<size_t>(s->numofpts));
    // start means that the next real point opens a subpart. Because a separator only sets it,
    // leading, trailing or doubled separators make no empty subparts. A, B, separator, C, D gives
    // four points and subs {0, 2}.
    bool start = true;
    for (LONG i = 0; i < s->numofpts; ++i) {
        if (zesIsSeparator(s, i)) {
            start = true;
            continue;
        }
        // For a point shape every point is a subpart of its own, with or without separators
        // between them.
        if (start || kind == ZE_POINT_SHAPE) {
            subs.push_back(static_cast<int32_t>(xy.size() / 2));
            start = false;
        }
        xy.push_back(s->pts[2 * i]);
        xy.push_back(s->pts[2 * i + 1]);
        if (s->z != nullptr)
            z.push_back(s->z[i]);
        if (s->m != nullptr)
            m.push_back(s->m[i]);
    }
    if (xy.empty())
        return 0;
    if (kind == ZE_AREA_SHAPE) {
        // The record does not say which separators divide parts and which divide a shell from its
        // hole, so the ring directions have to decide it.
        if (!zesGroupRings(xy, subs, parts)) {
            // Rings of another order (a peer's record): the library nests them.
            int rc = ZES_shape_to_sg(s, out.shape);
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
        }
    } else {
        // Points and lines have no holes: each subpart is a part, so parts is simply 0, 1, 2 and
        // so on.
        for (size_t k = 0; k < subs.size(); ++k)
            parts.push_back(static_cast<int32_t>(k));
    }
    // The view only points into the scratch vectors, so it has to be used up before this function
    // returns. numPoints counts real points, as separators were left out of xy.
    SG_SYSTEM_VIEW v;
    v.entity = s->entity;
    v.numParts = static_cast<int32_t>(parts.size());
    v.numSubparts = static_cast<int32_t>(subs.size());
    v.numPoints = static_cast<int32_t>(xy.size() / 2);
    v.parts = parts.data();
    v.subparts = subs.data();
    v.xy = xy.data();
    v.z = s->z != nullptr ? z.data() : nullptr;
    v.m = s->m != nullptr ? m.data() : nullptr;
    return ZES_map_shape_error_to_client(SgsShapeSetSystem(out.shape, &v));
}

namespace {

// The thread's last conversion and what it was made from.
struct ZesKeptConversion {
    // Holds one conversion with copies of everything it depended on. A later query on an equal
    // record can then reuse the library shape, and a record changed in place is noticed because
    // its contents are compared, not its address.
    ZesLibShape lib;
    bool valid = false;
    SHORT entity = 0;
    LONG numofpts = 0;
    bool hasZ = false, hasM = false;
    std::vector<ZE_INT64> pts, z, m;
    SG_COORDREF ref = nullptr; // a copy of the record's, when it had one
    bool hadRef = false;
    ZesKeptConversion() = default;
    ~ZesKeptConversion() {
        if (ref != nullptr)
            SgCoordRefFree(ref);
    }
    // A copy would free the same reference twice, so copying is ruled out.
    ZesKeptConversion(const ZesKeptConversion&) = delete;
    ZesKeptConversion& operator=(const ZesKeptConversion&) = delete;

    void drop() {
        // Only the library shape goes; the vectors and the reference copy stay for the next
        // remember to refill.
        valid = false;
        if (lib.shape != nullptr)
            SgShapeFree(lib.shape);
        lib.shape = nullptr;
    }
    bool madeFrom(const _ZE_ShapeRecord* s) const {
        // Cheap fields are compared first and the arrays only when these agree. The count and the
        // presence of z and m must match before memcmp, as they fix how many bytes both sides
        // have.
        if (!valid || s->entity != entity || s->numofpts != numofpts || (s->z != nullptr) != hasZ ||
            (s->m != nullptr) != hasM || (s->coordref != nullptr) != hadRef)
            return false;
        const size_t n = static_cast<size_t>(numofpts);
        if (n > 0 && std::memcmp(s->pts, pts.data(), 2 * n * sizeof(ZE_INT64)) != 0)
            return false;
        if (hasZ && n > 0 && std::memcmp(s->z, z.data(), n * sizeof(ZE_INT64)) != 0)
            return false;
        if (hasM && n > 0 && std::memcmp(s->m, m.data(), n * sizeof(ZE_INT64)) != 0)
            return false;
        // The reference matters as much as the points, since the same stored integers mean other
        // coordinates under another origin or unit.
        return !hadRef || SgCoordRefIsIdentical(ref, s->coordref) == 1;
    }
    // The record's inputs to the conversion copied; false when they cannot
    // be.
    bool remember(const _ZE_ShapeRecord* s) {
        // The count must already be known not to be negative; zesKeptLib checks that before it
        // comes here.
        const size_t n = static_cast<size_t>(s->numofpts);
        entity = s->entity;
        numofpts = s->numofpts;
        hasZ = s->z != nullptr;
        hasM = s->m != nullptr;
        hadRef = s->coordref != nullptr;
        if (n > 0)
            pts.assign(s->pts, s->pts + 2 * n);
        if (hasZ && n > 0)
            z.assign(s->z, s->z + n);
        if (hasM && n > 0)
            m.assign(s->m, s->m + n);
        // The reference copy is created once and refilled later. A record without one leaves the
        // old copy in place, and hadRef keeps it from being compared.
        if (hadRef) {
            if (ref == nullptr && SgCoordRefCreate(&ref) != 0)
                return false;
            if (SgCoordRefDuplicate(s->coordref, ref) != 0)
                return false;
        }
        return true;
    }
};

// Shapes of more points are converted for each query (the copy kept would
// hold their memory for the thread's life).
constexpr LONG kKeptPointsMax = 1 << 16;

} // namespace

int zesKeptLib(const _ZE_ShapeRecord* s, SG_SHAPE& out) {
    // The shape handed out belongs to the thread's kept conversion: the caller must not free it
    // and may use it only until the next call here on the same thread. Two shapes needed at once
    // cannot both come from this function.
    out = nullptr;
    if (int rc = zesShapeOk(s))
        return rc;
    // This has to precede madeFrom, which turns the count into a size and reads pts through
    // memcmp.
    if (s->numofpts < 0 || (s->numofpts > 0 && s->pts == nullptr))
        return ZE_INVALID_SHAPE;
    thread_local ZesKeptConversion kept;
    if (kept.madeFrom(s)) {
        out = kept.lib.shape;
        return 0;
    }
    // The old conversion is dropped before the new one starts, so a failure in zesToLib leaves
    // nothing marked valid that the next call could take for a match.
    kept.drop();
    if (int rc = zesToLib(s, kept.lib))
        return rc;
    // A shape too large to keep is still this call's until the next.
    kept.valid = s->numofpts <= kKeptPointsMax;
    // Failing to copy the inputs is no error for the caller: the shape is still good for this call
    // and is merely converted again next time.
    if (kept.valid && !kept.remember(s))
        kept.valid = false;
    out = kept.lib.shape;
    return 0;
}

int zesFromLib(SG_SHAPE src, ZE_SHAPE tgt) {
    SG_SYSTEM_VIEW v;
    if (int rc = SgsShapeGetSystem(src, &v))
        return ZES_map_shape_error_to_client(rc);
    // Array records arrive zero-filled and without a reference, so one is created here; an
    // existing one is overwritten with the source's.
    if (tgt->coordref == nullptr)
        if (int rc = SgCoordRefCreate(&tgt->coordref))
            return ZES_map_shape_error_to_client(rc);
    if (int rc = SgShapeGetCoordRef(src, tgt->coordref))
        return ZES_map_shape_error_to_client(rc);
    // Point records are stored without separators, as every point is a part anyway.
    const bool separate = (v.entity & 0xff) != SG_SHAPE_POINT;
    // One separator goes between neighbouring subparts: 10 points in 3 subparts need 12 entries.
    // The sum is made in 64 bits so that it can be compared with the 32-bit limit before it is
    // narrowed.
    const int64_t count =
        int64_t(v.numPoints) + (separate && v.numSubparts > 1 ? v.numSubparts - 1 : 0);
    if (count > INT32_MAX)
        return ZE_OUT_OF_CLMEM;
    if (int rc = ZES_shape_allocate(tgt, static_cast<LONG>(count), v.z != nullptr, v.m != nullptr))
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
    LONG at = 0;
    for (int32_t k = 0; k < v.numSubparts; ++k) {
        if (separate && k > 0) {
            // The separator takes an entry in z and m too, so that one index serves all three
            // arrays. Parts and holes are separated alike; zesToLib recovers the difference from
            // the ring directions.
            tgt->pts[2 * at] = tgt->pts[2 * at + 1] = ZES_PART_SEPARATOR;
            if (tgt->z != nullptr)
                tgt->z[at] = 0;
            if (tgt->m != nullptr)
                tgt->m[at] = 0;
            ++at;
        }
        const int32_t end = k + 1 < v.numSubparts ? v.subparts[k + 1] : v.numPoints;
        // i walks the library's points and at the stored entries, which run ahead by the number of
        // separators written so far.
        for (int32_t i = v.subparts[k]; i < end; ++i, ++at) {
            tgt->pts[2 * at] = v.xy[2 * i];
            tgt->pts[2 * at + 1] = v.xy[2 * i + 1];
            if (v.z != nullptr)
                tgt->z[at] = v.z[i];
            if (v.m != nullptr)
                tgt->m[at] = v.m[i];
        }
    }
    tgt->numofpts = at;
    tgt->entity = static_cast<SHORT>(v.entity);
    return ZES_calc_notransmit_fields_deferred(tgt);
}

int zesGeometryCopy(const _ZE_ShapeRecord* src, ZE_SHAPE tgt) {
    // Source and target arrays would be the same, and the allocation below must not disturb what
    // is about to be read.
    if (src == tgt)
        return 0;
    // A record without a point array is copied as having no points, whatever its count says.
    const LONG n = src->pts != nullptr ? src->numofpts : 0;
    if (int rc = ZES_shape_allocate(tgt, n, src->z != nullptr, src->m != nullptr))
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
    if (n > 0) {
        std::memcpy(tgt->pts, src->pts, 2 * static_cast<size_t>(n) * sizeof(ZE_INT64));
        if (src->z != nullptr)
            std::memcpy(tgt->z, src->z, static_cast<size_t>(n) * sizeof(ZE_INT64));
        if (src->m != nullptr)
            std::memcpy(tgt->m, src->m, static_cast<size_t>(n) * sizeof(ZE_INT64));
    }
    tgt->numofpts = n;
    tgt->entity = src->entity;
    // The derived fields are copied rather than computed again, which holds because the points are
    // identical. Annotation and CAD data are left alone; callers deal with them separately.
    tgt->flag_word = src->flag_word;
    std::memcpy(tgt->envelope, src->envelope, sizeof tgt->envelope);
    std::memcpy(tgt->zrange, src->zrange, sizeof tgt->zrange);
    std::memcpy(tgt->mrange, src->mrange, sizeof tgt->mrange);
    tgt->area = src->area;
    tgt->length = src->length;
    // A source without a reference leaves the target's own in place.
    if (src->coordref != nullptr) {
        if (tgt->coordref == nullptr)
            if (int rc = SgCoordRefCreate(&tgt->coordref))
                return ZES_map_shape_error_to_client(rc);
        if (int rc = SgCoordRefDuplicate(src->coordref, tgt->coordref))
            return ZES_map_shape_error_to_client(rc);
    }
    return 0;
}

int zesLibResult(int code, SG_SHAPE result, ZE_SHAPE tgt) {
    // On a library error the target is not touched, because the library worked on a shape of its
    // own.
    if (code != 0)
        return ZES_map_shape_error_to_client(code);
    return zesFromLib(result, tgt);
}

int zesTargetLib(ZE_SHAPE tgt, const _ZE_ShapeRecord* like, ZesLibShape& out) {
    // The target is refused before any geometry work starts. The like record, often the source,
    // decides the reference in which the result is built.
    if (int rc = zesShapeOk(tgt))
        return rc;
    if (int rc = zesWritable(tgt))
        return rc;
    return zesEmptyLib(like, out);
}

int zesCadCopyData(const _ZE_CadRecord* from, ZE_CAD to) {
    // The buffer is made large enough before the copy, and the new length is recorded only once
    // the bytes are there.
    if (int rc = ZES_cad_allocate_buffer(to, from->length))
        return rc;
    std::memcpy(to->data, from->data, static_cast<size_t>(from->length));
    to->length = from->length;
    return 0;
}

int zesCarryAnno(const _ZE_ShapeRecord* src, ZE_SHAPE tgt) {
    // Converting a shape into itself keeps its annotation where it is. The CAD data is dropped in
    // both cases, as it is not carried over to a changed geometry.
    if (src != tgt) {
        if (int rc = S_anno_duplicate(src->anno, &tgt->anno))
            return rc;
    }
    ZE_cad_free(tgt->cad);
    // The free call receives only the pointer's value, so the field must be cleared here or the
    // record would keep a freed address.
    tgt->cad = nullptr;
    return 0;
}

void zesDropAnnoCad(ZE_SHAPE tgt) {
    ZE_anno_free(tgt->anno);
    tgt->anno = nullptr;
    ZE_cad_free(tgt->cad);
    tgt->cad = nullptr;
}

int zesArrayFromLib(int32_t count, SG_SHAPE* lib, LONG* num_shapes, ZE_SHAPE** shapes) {
    *num_shapes = 0;
    *shapes = nullptr;
    if (count <= 0 || lib == nullptr) {
        // The library array is taken over on every path, this one included, so callers must not
        // free it themselves.
        SgShapeFreeArray(count > 0 ? count : 0, lib);
        return 0;
    }
    // Two blocks are made: a list of pointers, and one run of records that the pointers lead into.
    // ZE_shape_free_array_API depends on this layout. If either allocation fails the loop below
    // does not run.
    ZE_SHAPE* list = static_cast<ZE_SHAPE*>(ZES_calloc(static_cast<size_t>(count), sizeof *list));
    ZE_SHAPE block =
        static_cast<ZE_SHAPE>(ZES_calloc(static_cast<size_t>(count), sizeof(_ZE_ShapeRecord)));
    int rc = (list == nullptr || block == nullptr) ? ZE_OUT_OF_CLMEM : 0;
    LONG made = 0;
    // The increment also runs after a record has failed, so made includes that half-filled record
    // and the cleanup frees what it holds.
    for (; rc == 0 && made < count; ++made) {
        ZE_SHAPE s = block + made;
        list[made] = s;
        rc = zesFromLib(lib[made], s);
        s->active = 1;
    }
    SgShapeFreeArray(count, lib);
    if (rc != 0) {
        if (block != nullptr)
            zesFreeArrayRecords(made, block);
        ZES_free(block);
        ZES_free(list);
        return rc;
    }
    *num_shapes = count;
    *shapes = list;
    return 0;
}

// ---- Life cycle --------------------------------------------------------------------------

int ZE_shape_create_API(ZE_COORDREF coord_ref, ZE_SHAPE* shape) {
    if (int rc = zesShapeStarted())
        return rc;
    if (shape == nullptr)
        return ZE_INVALID_POINTER;
    ZE_SHAPE s = static_cast<ZE_SHAPE>(ZES_calloc(1, sizeof(_ZE_ShapeRecord)));
    *shape = s;
    if (s == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = SgCoordRefCreate(&s->coordref);
    if (rc == 0)
        rc = SgCoordRefDuplicate(coord_ref, s->coordref);
    if (rc != 0) {
        // A refused reference leaves no half-made record behind.
        if (s->coordref != nullptr)
            SgCoordRefFree(s->coordref);
        ZES_free(s);
        *shape = nullptr;
        return ZES_map_shape_error_to_client(rc);
    }
    // The record becomes live only when its reference is complete; until then zesShapeOk would
    // refuse it.
    s->active = 1;
    return 0;
}

void ZE_shape_free_API(ZE_SHAPE s) {
    // Nothing is reported because the call has no result: with no connection, or for a null,
    // inactive or read-only shape, it simply does nothing.
    if (zesShapeStarted() != 0 || s == nullptr || !s->active || s->read_only)
        return;
    ZES_shape_free(s);
}

void ZE_shape_free_array_API(LONG num_shapes, ZE_SHAPE* shapelist) {
    if (zesShapeStarted() != 0 || shapelist == nullptr || num_shapes <= 0)
        return;
    // The first pointer is the start of the block that holds all the records, so the list must
    // come back with its first entry and count unchanged. Shapes made one by one cannot be freed
    // this way.
    zesFreeArrayRecords(num_shapes, shapelist[0]);
    ZES_free(shapelist[0]);
    ZES_free(shapelist);
}

int ZE_shape_duplicate_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    if (int rc = zesShapeStarted())
        return rc;
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    if (int rc = zesShapeOk(src))
        return rc;
    if (int rc = zesShapeOk(tgt))
        return rc;
    if (int rc = zesWritable(tgt))
        return rc;
    // Copying onto itself succeeds only after the checks above, so a read-only shape is refused
    // even then.
    if (src == tgt)
        return 0;
    if (int rc = zesGeometryCopy(src, tgt))
        return rc;
    if (int rc = S_anno_duplicate(src->anno, &tgt->anno))
        return rc;
    // A CAD record with no bytes counts as none, and the target's own is then removed. Otherwise
    // the target's record is reused, or created when it has none.
    if (src->cad != nullptr && src->cad->length > 0) {
        if (tgt->cad == nullptr)
            if (int rc = ZE_cad_create(&tgt->cad))
                return rc;
        return zesCadCopyData(src->cad, tgt->cad);
    } else {
        ZE_cad_free(tgt->cad);
        tgt->cad = nullptr;
    }
    return 0;
}

int ZE_shape_make_nil_API(ZE_SHAPE shape) {
    if (int rc = zesShapeStarted())
        return rc;
    if (int rc = zesShapeOk(shape))
        return rc;
    // CAD data blocks the change, and it is tested before the read-only flag, so a shape with both
    // reports ZE_CAD_EXISTS.
    if (ZE_shape_has_cad(shape))
        return ZE_CAD_EXISTS;
    if (int rc = zesWritable(shape))
        return rc;
    // Only the geometry is emptied: the reference and the annotation stay.
    shape->numofpts = 0;
    shape->entity = ZE_NIL_SHAPE;
    return ZES_calc_notransmit_fields(shape);
}

// ---- Construction ------------------------------------------------------------------------

namespace {

// Runs a library construction into tgt: the target keeps its reference and
// loses its annotation and CAD data.
template <class Fn> int zesConstruct(ZE_SHAPE tgt, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    // fn fills a separate library shape, so if it fails the target still has its old geometry,
    // annotation and CAD data. These two are dropped only after the new geometry is in place.
    ZesLibShape t;
    if (int rc = zesTargetLib(tgt, tgt, t))
        return rc;
    if (int rc = zesLibResult(fn(t.shape), t.shape, tgt))
        return rc;
    zesDropAnnoCad(tgt);
    return 0;
}

const SG_POINT* zesPoints(const ZE_POINT* p) {
    // The cast reads one struct as the other, so their sizes must agree; the fields must also keep
    // the same order, which this check does not cover.
    static_assert(sizeof(ZE_POINT) == sizeof(SG_POINT), "point layouts");
    return reinterpret_cast<const SG_POINT*>(p);
}

// A byte form (well-known binary or shape binary) read into shape: the size
// it announces is found within the largest accepted, then it is read.
int zesFromBytes(int (*sizer)(const unsigned char*, int32_t, int32_t*),
                 int (*reader)(const unsigned char*, int32_t, SG_SHAPE), const unsigned char* bytes,
                 ZE_SHAPE shape) {
    return zesConstruct(shape, [&](SG_SHAPE t) {
        if (bytes == nullptr)
            return static_cast<int>(SG_INVALID_POINTER);
        // The caller passes no length, so the size is worked out from the bytes themselves, with
        // ZES_SHAPE_MAX_BINARY as the ceiling given to the sizer. The buffer must really hold the
        // whole form it announces.
        int32_t size = 0;
        if (int rc = sizer(bytes, ZES_SHAPE_MAX_BINARY, &size))
            return rc;
        return reader(bytes, size, t);
    });
}

} // namespace

int ZE_shape_generate_point_API(LONG num_pts, const ZE_POINT* point_array, const LFLOAT* z,
                                const LFLOAT* measure, ZE_SHAPE tgt) {
    // Counts, offsets and null arrays are not examined here; the library judges them and its code
    // is mapped, as in the line and polygon calls below.
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        return SgShapeGeneratePoint(num_pts, zesPoints(point_array), z, measure, t);
    });
}

int ZE_shape_generate_line_API(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                               const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                               ZE_SHAPE tgt) {
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        return SgShapeGenerateLine(num_pts, num_parts, part_offsets, zesPoints(point_array), z,
                                   measure, t);
    });
}

int ZE_shape_generate_simple_line_API(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                                      const ZE_POINT* point_array, const LFLOAT* z,
                                      const LFLOAT* measure, ZE_SHAPE tgt) {
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        return SgShapeGenerateSimpleLine(num_pts, num_parts, part_offsets, zesPoints(point_array),
                                         z, measure, t);
    });
}

int ZE_shape_generate_polygon_API(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                                  const ZE_POINT* point_array, const LFLOAT* z,
                                  const LFLOAT* measure, ZE_SHAPE tgt) {
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        return SgShapeGeneratePolygon(num_pts, num_parts, part_offsets, zesPoints(point_array), z,
                                      measure, t);
    });
}

int ZE_shape_generate_rectangle_API(const ZE_ENVELOPE* rect, ZE_SHAPE tgt) {
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        // A null rectangle is passed on so that the library chooses the error, after the
        // connection and target checks.
        if (rect == nullptr)
            return SgShapeGenerateRectangle(nullptr, t);
        SG_ENVELOPE e{rect->minx, rect->miny, rect->maxx, rect->maxy};
        return SgShapeGenerateRectangle(&e, t);
    });
}

int ZE_shape_generate_circle_API(ZE_POINT center, LFLOAT radius, LONG num_pts, ZE_SHAPE tgt) {
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        return SgShapeGenerateCircle(SG_POINT{center.x, center.y}, radius, num_pts, t);
    });
}

int ZE_shape_generate_ellipse_API(ZE_POINT center, LFLOAT semi_major_axis, LFLOAT semi_minor_axis,
                                  LFLOAT angle, LONG num_pts, ZE_SHAPE tgt) {
    return zesConstruct(tgt, [&](SG_SHAPE t) {
        return SgShapeGenerateEllipse(SG_POINT{center.x, center.y}, semi_major_axis,
                                      semi_minor_axis, angle, num_pts, t);
    });
}

int ZE_shape_generate_from_part_API(ZE_SHAPE src, LONG part_num, ZE_SHAPE tgt) {
    if (int rc = zesShapeStarted())
        return rc;
    // The source is converted in full before the target is touched, so the same shape may serve as
    // both.
    ZesLibShape a;
    if (int rc = zesToLib(src, a))
        return rc;
    return zesConstruct(tgt,
                        [&](SG_SHAPE t) { return SgShapeGenerateFromPart(a.shape, part_num, t); });
}

int ZE_shape_generate_from_WKB_API(const unsigned char* WKB_type, ZE_SHAPE shape) {
    return zesFromBytes(SgsWkbSize, SgShapeFromWkb, WKB_type, shape);
}

int ZE_shape_generate_from_binary_API(const unsigned char* binary_type, ZE_SHAPE shape) {
    return zesFromBytes(SgsBinarySize, SgShapeFromBinary, binary_type, shape);
}

int ZE_shape_generate_from_textW_API(const WCHAR* text_shape, ZE_SHAPE shape) {
    if (int rc = zesShapeStarted())
        return rc;
    // Tested before the text is converted, so a null text is reported ahead of a bad target shape.
    if (text_shape == nullptr)
        return ZE_INVALID_POINTER;
    return zesWithNarrow(text_shape, [&](const char* narrow) {
        return zesConstruct(shape, [&](SG_SHAPE t) { return SgShapeFromText(0, narrow, t); });
    });
}

int ZE_shape_generate_from_text(const CHAR* text_shape, ZE_SHAPE shape) {
    if (int rc = zesShapeStarted())
        return rc;
    if (text_shape == nullptr)
        return ZE_INVALID_POINTER;
    // The text is widened and handed to the public wide call, which converts it to narrow form
    // again for the library; both forms thus go through the same construction.
    return zesWithWide(
        text_shape, [&](const WCHAR* wide) { return ZE_shape_generate_from_textW(wide, shape); });
}

// ---- Conversions from one source -----------------------------------------------------------

namespace {

// src converted into tgt by fn; the annotation is carried.
template <class Fn> int zesConvert(ZE_SHAPE src, ZE_SHAPE tgt, Fn&& fn) {
    if (int rc = zesShapeStarted())
        return rc;
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    // Source and result are separate library shapes, so src and tgt may be the same record.
    ZesLibShape a, t;
    if (int rc = zesToLib(src, a))
        return rc;
    // The result is built in the source's reference, which zesFromLib then writes into the target,
    // replacing the one it had.
    if (int rc = zesTargetLib(tgt, src, t))
        return rc;
    if (int rc = zesLibResult(fn(a.shape, t.shape), t.shape, tgt))
        return rc;
    return zesCarryAnno(src, tgt);
}

// The library numbers the build modes differently, so they are translated one by one; a mode not
// listed here becomes 0.
int32_t zesBuildCode(ZE_BUILD_MODE mode) {
    switch (mode) {
    case ZE_Build_Polygons_From_All_Rings:
        return 2;
    case ZE_Build_CounterClockwise_Polygons:
        return 3;
    case ZE_Build_Polygons_From_CounterClockwise_Rings:
        return 4;
    case ZE_Build_Polygons_From_Clockwise_Rings:
        return 5;
    case ZE_Build_SimpleLines:
        return 1;
    default:
        return 0;
    }
}

} // namespace

int ZE_shape_as_line_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [](SG_SHAPE a, SG_SHAPE t) { return SgShapeAsLine(a, t); });
}

int ZE_shape_as_simple_line_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [](SG_SHAPE a, SG_SHAPE t) { return SgShapeAsSimpleLine(a, t); });
}

int ZE_shape_as_point_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [](SG_SHAPE a, SG_SHAPE t) { return SgShapeAsPoint(a, t); });
}

int ZE_shape_as_polygon_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [](SG_SHAPE a, SG_SHAPE t) { return SgShapeAsPolygon(a, t); });
}

int ZE_shape_build_API(ZE_SHAPE src, ZE_BUILD_MODE mode, BOOL dissolve, LONG match_mask,
                       ZE_SHAPE tgt) {
    const int32_t code = zesBuildCode(mode);
    return zesConvert(src, tgt, [&](SG_SHAPE a, SG_SHAPE t) {
        return SgShapeBuild(a, code, dissolve, match_mask, t);
    });
}

int ZE_shape_clip_API(ZE_SHAPE src, const ZE_ENVELOPE* window, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [&](SG_SHAPE a, SG_SHAPE t) {
        // Both branches end in the same library call; the null window is kept apart only because
        // its corners cannot be copied.
        if (window == nullptr)
            return SgShapeClip(a, nullptr, t);
        SG_ENVELOPE e{window->minx, window->miny, window->maxx, window->maxy};
        return SgShapeClip(a, &e, t);
    });
}

int ZE_shape_filter_coordinates_API(ZE_SHAPE src, LFLOAT distance, ZE_SHAPE tgt) {
    return zesConvert(
        src, tgt, [&](SG_SHAPE a, SG_SHAPE t) { return SgShapeFilterCoordinates(a, distance, t); });
}

int ZE_shape_interpolate_by_measures_API(ZE_SHAPE src, LFLOAT delta, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [&](SG_SHAPE a, SG_SHAPE t) {
        return SgShapeInterpolateByMeasures(a, delta, t);
    });
}

int ZE_shape_generate_buffer_API(ZE_SHAPE src, LFLOAT distance, LONG max_pts, ZE_SHAPE tgt) {
    return zesConvert(src, tgt, [&](SG_SHAPE a, SG_SHAPE t) {
        return SgShapeGenerateBuffer(a, distance, max_pts, t);
    });
}

int ZE_shape_generate_convex_hull_API(ZE_SHAPE src, ZE_SHAPE tgt) {
    return zesConvert(src, tgt,
                      [](SG_SHAPE a, SG_SHAPE t) { return SgShapeGenerateConvexHull(a, t); });
}

// ---- Queries -------------------------------------------------------------------------------

namespace {

int32_t zesRotation(ZE_ROTATION_TYPE r) {
    // Any value other than the two named rotations falls back to the default instead of being
    // refused.
    return (r == ZE_LEFT_HAND_ROTATION || r == ZE_RIGHT_HAND_ROTATION) ? r : ZE_DEFAULT_ROTATION;
}

SG_POINT* zesOutPoints(ZE_POINT* p) {
    // This relies on the matching layouts asserted in zesPoints. A null pointer stays null, so the
    // library still sees that no points were asked for.
    return reinterpret_cast<SG_POINT*>(p);
}

} // namespace

namespace {

// A point or line record the library takes as it stands, read without
// making its library form: the answers are the ones the library gives for
// it (each run of points between separators a part of one path, or each
// point a part; coordinates origin + stored / units). Areas, nil and empty
// records, records without a reference and records the library would
// refuse take the library's road.
struct ZesPlainShape {
    LONG kind = 0;
    LONG points = 0; // without the separators
    LONG runs = 0;   // parts
    // The origin and the units per coordinate step: a real x is fx + stored / xyu.
    double fx = 0, fy = 0, xyu = 1;
};

bool zesPlain(const _ZE_ShapeRecord* s, ZesPlainShape& p) {
    if (zesShapeOk(s) != 0 || s->coordref == nullptr || s->numofpts <= 0 || s->pts == nullptr)
        return false;
    const int entity = s->entity;
    // Only the kind byte and the multi-part bit may be set. Any other bit, or a negative value,
    // leaves the record to the library.
    if (entity < 0 || (entity & ~(SG_SHAPE_MULTI_PART | 0xff)) != 0)
        return false;
    p.kind = entity & 0xff;
    if (p.kind != ZE_POINT_SHAPE && p.kind != SG_SHAPE_LINE && p.kind != SG_SHAPE_SIMPLE_LINE)
        return false;
    int32_t precision = 0;
    if (SgCoordRefGetPrecision(s->coordref, &precision) != 0 ||
        SgCoordRefGetXY(s->coordref, &p.fx, &p.fy, &p.xyu) != 0)
        return false;
    // The stored magnitudes the library accepts on the grid.
    const ZE_INT64 limit = precision == 32 ? INT64_C(2147483647) : INT64_C(9007199254740991);
    bool start = true;
    p.points = 0;
    p.runs = 0;
    for (LONG i = 0; i < s->numofpts; ++i) {
        if (zesIsSeparator(s, i)) {
            start = true;
            continue;
        }
        const ZE_INT64 x = s->pts[2 * i], y = s->pts[2 * i + 1];
        if (x < -limit || x > limit || y < -limit || y > limit)
            return false;
        // Parts are counted by the same rule as in zesToLib, so both roads agree: three points
        // make 3 runs, while a line stored as A, B, separator, C, D makes 2.
        if (start || p.kind == ZE_POINT_SHAPE)
            ++p.runs;
        start = false;
        ++p.points;
    }
    // A record of separators alone is empty and is left to the library.
    return p.points > 0;
}

} // namespace

int ZE_shape_get_type_API(ZE_SHAPE shape, LONG* shape_type) {
    ZesPlainShape p;
    // The shortcut answers only the plain success case. A null pointer, a missing connection or a
    // bad shape falls through to the query below, which produces the error code.
    if (shape_type != nullptr && zesShapeStarted() == 0 && zesPlain(shape, p)) {
        *shape_type = p.kind | (p.runs > 1 ? SG_SHAPE_MULTI_PART : 0);
        return 0;
    }
    return zesQueryKept(shape, [&](SG_SHAPE a) { return SgShapeGetType(a, shape_type); });
}

int ZE_shape_get_num_parts_API(ZE_SHAPE shape, LONG* num_parts, LONG* num_subparts) {
    return zesQueryKept(shape, [&](SG_SHAPE a) {
        // The counts land in locals, so the caller's variables are not changed by a failed call. A
        // null argument is passed on as null for the library to judge.
        int32_t p = 0, s = 0;
        int rc = SgShapeGetNumParts(a, num_parts ? &p : nullptr, num_subparts ? &s : nullptr);
        if (rc == 0 && num_parts != nullptr && num_subparts != nullptr) {
            *num_parts = p;
            *num_subparts = s;
        }
        return rc;
    });
}

int ZE_shape_get_num_subparts_API(ZE_SHAPE shape, LONG part_num, LONG* num_subparts) {
    return zesQueryKept(
        shape, [&](SG_SHAPE a) { return SgShapeGetNumSubParts(a, part_num, num_subparts); });
}

int ZE_shape_get_num_points_API(ZE_SHAPE shape, LONG part_num, LONG subpart_num, LONG* num_pts) {
    ZesPlainShape p;
    // Part 0 and subpart 0 together stand for the whole shape, so the count found by zesPlain is
    // the answer; a numbered part needs the library form.
    if (part_num == 0 && subpart_num == 0 && num_pts != nullptr && zesShapeStarted() == 0 &&
        zesPlain(shape, p)) {
        *num_pts = p.points;
        return 0;
    }
    return zesQueryKept(
        shape, [&](SG_SHAPE a) { return SgShapeGetNumPoints(a, part_num, subpart_num, num_pts); });
}

int ZE_shape_get_points_API(ZE_SHAPE shape, LONG part_num, ZE_ROTATION_TYPE rotation,
                            LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z,
                            LFLOAT* measure) {
    return zesQueryKept(shape, [&](SG_SHAPE a) {
        return SgShapeGetPoints(a, part_num, zesRotation(rotation), subpart_offsets,
                                zesOutPoints(point_array), z, measure);
    });
}

int ZE_shape_get_all_points_API(ZE_SHAPE shape, ZE_ROTATION_TYPE rotation, LONG* part_offsets,
                                LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z,
                                LFLOAT* measure) {
    ZesPlainShape p;
    // Asking for z or measures that the record lacks is not answered here but goes to the library,
    // which decides the result.
    if (zesShapeStarted() == 0 && zesPlain(shape, p) && (z == nullptr || shape->z != nullptr) &&
        (measure == nullptr || shape->m != nullptr)) {
        double fz = 0, zu = 1, fm = 0, mu = 1;
        if (z != nullptr)
            SgCoordRefGetZ(shape->coordref, &fz, &zu);
        if (measure != nullptr)
            SgCoordRefGetM(shape->coordref, &fm, &mu);
        // Lines and points have no rotation: every rotation reads them as
        // stored.
        bool start = true;
        // out counts points written and run counts parts; i also passes over separators, so it may
        // run ahead of out.
        LONG out = 0, run = 0;
        for (LONG i = 0; i < shape->numofpts; ++i) {
            if (zesIsSeparator(shape, i)) {
                start = true;
                continue;
            }
            if (start || p.kind == ZE_POINT_SHAPE) {
                // Every part here has exactly one subpart, so part n starts at subpart n. A, B,
                // separator, C, D, E gives part offsets {0, 1} and subpart offsets {0, 2}.
                if (part_offsets != nullptr)
                    part_offsets[run] = run;
                if (subpart_offsets != nullptr)
                    subpart_offsets[run] = out;
                ++run;
                start = false;
            }
            if (point_array != nullptr) {
                // The stored integer is scaled back to real coordinates: with origin 100 and 10
                // units, a stored 250 becomes 100 + 250 / 10 = 125.
                point_array[out].x = p.fx + static_cast<double>(shape->pts[2 * i]) / p.xyu;
                point_array[out].y = p.fy + static_cast<double>(shape->pts[2 * i + 1]) / p.xyu;
            }
            if (z != nullptr)
                z[out] = fz + static_cast<double>(shape->z[i]) / zu;
            if (measure != nullptr)
                measure[out] = fm + static_cast<double>(shape->m[i]) / mu;
            ++out;
        }
        return 0;
    }
    return zesQueryKept(shape, [&](SG_SHAPE a) {
        return SgShapeGetAllPoints(a, zesRotation(rotation), part_offsets, subpart_offsets,
                                   zesOutPoints(point_array), z, measure);
    });
}

int ZE_shape_get_extent_API(ZE_SHAPE shape, LONG part_num, ZE_ENVELOPE* extent) {
    return zesQueryKept(shape, [&](SG_SHAPE a) {
        if (extent == nullptr)
            return SgShapeGetExtent(a, part_num, nullptr);
        // The library fills a local envelope, so the caller's extent changes only when the call
        // succeeds.
        SG_ENVELOPE e{0, 0, 0, 0};
        int rc = SgShapeGetExtent(a, part_num, &e);
        if (rc == 0) {
            extent->minx = e.minx;
            extent->miny = e.miny;
            extent->maxx = e.maxx;
            extent->maxy = e.maxy;
        }
        return rc;
    });
}

int ZE_shape_get_area_API(ZE_SHAPE shape, LONG part_num, LFLOAT* area) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetArea(a, part_num, area); });
}

int ZE_shape_get_length_API(ZE_SHAPE shape, LONG part_num, LFLOAT* length) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetLength(a, part_num, length); });
}

int ZE_shape_get_3D_length_API(ZE_SHAPE shape, LONG part_num, LFLOAT* length) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGet3DLength(a, part_num, length); });
}

int ZE_shape_get_Mrange_API(ZE_SHAPE shape, LONG part_num, LFLOAT* mmin, LFLOAT* mmax) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetMRange(a, part_num, mmin, mmax); });
}

int ZE_shape_get_Zrange_API(ZE_SHAPE shape, LONG part_num, LFLOAT* zmin, LFLOAT* zmax) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetZRange(a, part_num, zmin, zmax); });
}

int ZE_shape_get_coordref_API(ZE_SHAPE shape, ZE_COORDREF coord_ref) {
    return zesQuery(shape, [&](SG_SHAPE a) { return SgShapeGetCoordRef(a, coord_ref); });
}

int ZE_shape_calculate_distance_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                    LFLOAT* distance, BOOL inside_test) {
    if (int rc = zesShapeStarted())
        return rc;
    if (primary_shape == nullptr || secondary_shape == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    // The second shape gets a library form of its own, which lives until the query on the first
    // has finished.
    ZesLibShape b;
    if (int rc = zesToLib(secondary_shape, b))
        return rc;
    return zesQuery(primary_shape, [&](SG_SHAPE a) {
        return SgShapeCalculateDistance(a, b.shape, distance, inside_test);
    });
}

int ZE_shape_generate_label_point_API(ZE_SHAPE shape, ZE_POINT* pt) {
    // A null point reaches the library unchanged, so it is the library that answers for it.
    return zesQuery(shape,
                    [&](SG_SHAPE a) { return SgShapeGenerateLabelPoint(a, zesOutPoints(pt)); });
}
