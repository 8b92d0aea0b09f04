// Shape records, annotation and CAD records, variable-length integers and the
// compressed feature format.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "sgshapeops.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelfilterkeep.h"
#include "zelshape.h"

namespace {

const char kCfAnnoTag[4] = {'A', 'n', 'O', '\0'};
const char kCfAnnoFreed[4] = {'a', 'N', 'o', '\0'};
const char kCfCadTag[4] = {'C', 'a', 'D', '\0'};
const char kCfCadFreed[4] = {'d', 'A', 'c', '\0'};

// The largest body a compressed feature header can announce (4 bytes of
// varLONG).
const LONG kCfMaxBody = 134217727;

} // namespace

// ---- Records --------------------------------------------------------------------

int ZES_shape_create(SG_COORDREF coordref, ZE_SHAPE* shape) {
    if (shape == nullptr)
        return ZE_INVALID_POINTER;
    *shape = nullptr;
    ZE_SHAPE s = static_cast<ZE_SHAPE>(ZES_calloc(1, sizeof(_ZE_ShapeRecord)));
    if (s == nullptr)
        return ZE_INTERNAL_NOMEM;
    int rc = SgCoordRefCreate(&s->coordref);
    if (rc == 0 && coordref != nullptr)
        rc = SgCoordRefDuplicate(coordref, s->coordref);
    if (rc != 0) {
        SgCoordRefFree(s->coordref);
        ZES_free(s);
        return ZES_map_shape_error_to_zel(rc);
    }
    s->active = 1;
    *shape = s;
    return 0;
}

void ZES_shape_free(ZE_SHAPE s) {
    if (s == nullptr)
        return;
    ZES_comp_feature_free(s);
    ZES_free(s->pts);
    ZES_free(s->z);
    ZES_free(s->m);
    if (s->coordref != nullptr)
        SgCoordRefFree(s->coordref);
    ZES_anno_free(s->anno);
    ZES_cad_free(s->cad);
    ZES_free(s);
}

namespace {
// A new reference's values, the source a renewed record's reference is set
// from (made once, read only, freed with the process).
struct NewCoordRef {
    SG_COORDREF ref = nullptr;
    NewCoordRef() { SgCoordRefCreate(&ref); }
    ~NewCoordRef() { SgCoordRefFree(ref); }
};
} // namespace

int ZES_shape_renew(ZE_SHAPE s) {
    if (s == nullptr)
        return ZE_INVALID_POINTER;
    static const NewCoordRef fresh;
    if (fresh.ref == nullptr)
        return ZE_INTERNAL_NOMEM;
    // A record kept for reuse owns nothing: the frees are asked for only
    // where there is something to free.
    if (s->comp != nullptr)
        ZES_comp_feature_free(s);
    if (s->pts != nullptr || s->z != nullptr || s->m != nullptr) {
        ZES_free(s->pts);
        ZES_free(s->z);
        ZES_free(s->m);
    }
    if (s->anno != nullptr)
        ZES_anno_free(s->anno);
    if (s->cad != nullptr)
        ZES_cad_free(s->cad);
    SG_COORDREF ref = s->coordref;
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    int rc = ref != nullptr ? SgCoordRefDuplicate(fresh.ref, ref) : SgCoordRefCreate(&ref);
    s->coordref = ref;
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    s->active = 1;
    return 0;
}

namespace {
// New point arrays for count points (one at least) in place of the shape's,
// cleared or not; on a failure the shape keeps its own.
int shapeArrays(ZE_SHAPE s, LONG count, int with_z, int with_m, bool cleared) {
    if (s == nullptr || count < 0)
        return ZE_INVALID_PARAM_VALUE;
    size_t n = static_cast<size_t>(count > 0 ? count : 1);
    auto block = [cleared](size_t values) {
        return static_cast<ZE_INT64*>(cleared ? ZES_calloc(values, sizeof(ZE_INT64))
                                              : ZES_malloc(values * sizeof(ZE_INT64)));
    };
    ZE_INT64* pts = block(2 * n);
    ZE_INT64* z = with_z ? block(n) : nullptr;
    ZE_INT64* m = with_m ? block(n) : nullptr;
    if (pts == nullptr || (with_z && z == nullptr) || (with_m && m == nullptr)) {
        ZES_free(pts);
        ZES_free(z);
        ZES_free(m);
        return ZE_INTERNAL_NOMEM;
    }
    ZES_free(s->pts);
    ZES_free(s->z);
    ZES_free(s->m);
    s->pts = pts;
    s->z = z;
    s->m = m;
    s->pts_capacity = static_cast<LONG>(n);
    s->numofpts = count;
    return 0;
}
} // namespace

int ZES_shape_allocate(ZE_SHAPE s, LONG count, int with_z, int with_m) {
    return shapeArrays(s, count, with_z, with_m, true);
}

int ZES_shape_allocate_uncleared(ZE_SHAPE s, LONG count, int with_z, int with_m) {
    return shapeArrays(s, count, with_z, with_m, false);
}

int ZES_anno_create(ZE_ANNO* anno) {
    if (anno == nullptr)
        return ZE_INVALID_POINTER;
    ZE_ANNO a = static_cast<ZE_ANNO>(ZES_calloc(1, sizeof(_ZE_AnnoRecord)));
    if (a == nullptr)
        return ZE_INTERNAL_NOMEM;
    ZES_initialize_anno(a);
    *anno = a;
    return 0;
}

int ZES_initialize_anno(ZE_ANNO a) {
    std::memset(a, 0, sizeof *a);
    std::memcpy(a->tag, kCfAnnoTag, 4);
    a->justification = 7;
    return 0;
}

void ZES_anno_free(ZE_ANNO a) {
    if (a == nullptr)
        return;
    ZES_shape_free(a->leader_line);
    ZES_shape_free(a->placement);
    ZES_free(a->alignment);
    std::memcpy(a->tag, kCfAnnoFreed, 4);
    ZES_free(a);
}

int ZES_anno_info_ok(const _ZE_AnnoRecord* a) {
    return (a != nullptr && std::memcmp(a->tag, kCfAnnoTag, 4) == 0) ? 0 : ZE_ANNO_NOT_INIT;
}

namespace {
int cfCopyPart(const _ZE_ShapeRecord* src, ZE_SHAPE* tgt) {
    if (src == nullptr) {
        ZES_shape_free(*tgt);
        *tgt = nullptr;
        return 0;
    }
    if (*tgt == nullptr) {
        int rc = ZES_shape_create(nullptr, tgt);
        if (rc != 0)
            return rc;
    }
    return ZES_shape_copy(src, *tgt);
}
} // namespace

int ZES_anno_copy(const _ZE_AnnoRecord* src, ZE_ANNO tgt) {
    if (ZES_anno_info_ok(src) != 0 || tgt == nullptr)
        return ZE_ANNO_NOT_INIT;
    std::memcpy(tgt->tag, kCfAnnoTag, 4);
    tgt->level = src->level;
    tgt->symbol = src->symbol;
    tgt->justification = src->justification;
    tgt->height = src->height;
    tgt->gap_ratio = src->gap_ratio;
    tgt->x_offset = src->x_offset;
    tgt->y_offset = src->y_offset;
    std::memcpy(tgt->text, src->text, sizeof tgt->text);
    if (src->alignment != nullptr) {
        if (tgt->alignment == nullptr) {
            tgt->alignment =
                static_cast<ZE_ANNO_ALIGNMENT*>(ZES_calloc(1, sizeof(ZE_ANNO_ALIGNMENT)));
            if (tgt->alignment == nullptr)
                return ZE_INTERNAL_NOMEM;
        }
        *tgt->alignment = *src->alignment;
    } else {
        ZES_free(tgt->alignment);
        tgt->alignment = nullptr;
    }
    int rc = cfCopyPart(src->leader_line, &tgt->leader_line);
    if (rc == 0)
        rc = cfCopyPart(src->placement, &tgt->placement);
    return rc;
}

int ZES_cad_create(ZE_CAD* cad) {
    if (cad == nullptr)
        return ZE_INVALID_POINTER;
    ZE_CAD c = static_cast<ZE_CAD>(ZES_calloc(1, sizeof(_ZE_CadRecord)));
    if (c == nullptr)
        return ZE_INTERNAL_NOMEM;
    std::memcpy(c->tag, kCfCadTag, 4);
    *cad = c;
    return 0;
}

void ZES_cad_free(ZE_CAD c) {
    if (c == nullptr)
        return;
    ZES_free(c->data);
    std::memcpy(c->tag, kCfCadFreed, 4);
    ZES_free(c);
}

int ZES_cad_info_ok(const _ZE_CadRecord* c) {
    return (c != nullptr && std::memcmp(c->tag, kCfCadTag, 4) == 0) ? 0 : ZE_CAD_NOT_INIT;
}

int ZES_cad_allocate_buffer(ZE_CAD c, LONG size) {
    if (ZES_cad_info_ok(c) != 0)
        return ZE_CAD_NOT_INIT;
    if (size < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (c->capacity >= size)
        return 0;
    unsigned char* d =
        c->capacity == 0
            ? static_cast<unsigned char*>(ZES_calloc(static_cast<size_t>(size), 1))
            : static_cast<unsigned char*>(ZES_realloc(c->data, static_cast<size_t>(size)));
    if (d == nullptr) {
        ZES_free(c->data);
        c->data = nullptr;
        c->capacity = 0;
        return ZE_OUT_OF_CLMEM;
    }
    c->data = d;
    c->capacity = size;
    return 0;
}

int ZES_shape_copy(const _ZE_ShapeRecord* src, ZE_SHAPE tgt) {
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    int rc = ZES_shape_allocate(tgt, src->numofpts, src->z != nullptr, src->m != nullptr);
    if (rc != 0)
        return rc;
    size_t n = static_cast<size_t>(src->numofpts);
    if (n > 0) {
        std::memcpy(tgt->pts, src->pts, 2 * n * sizeof(ZE_INT64));
        if (src->z != nullptr)
            std::memcpy(tgt->z, src->z, n * sizeof(ZE_INT64));
        if (src->m != nullptr)
            std::memcpy(tgt->m, src->m, n * sizeof(ZE_INT64));
    }
    tgt->fid = src->fid;
    tgt->entity = src->entity;
    tgt->flag_word = src->flag_word;
    std::memcpy(tgt->envelope, src->envelope, sizeof tgt->envelope);
    std::memcpy(tgt->zrange, src->zrange, sizeof tgt->zrange);
    std::memcpy(tgt->mrange, src->mrange, sizeof tgt->mrange);
    tgt->area = src->area;
    tgt->length = src->length;
    if (src->coordref != nullptr && tgt->coordref != nullptr) {
        rc = SgCoordRefDuplicate(src->coordref, tgt->coordref);
        if (rc != 0)
            return ZES_map_shape_error_to_zel(rc);
    }
    if (src->anno != nullptr) {
        if (tgt->anno == nullptr && (rc = ZES_anno_create(&tgt->anno)) != 0)
            return rc;
        if ((rc = ZES_anno_copy(src->anno, tgt->anno)) != 0)
            return rc;
    } else {
        ZES_anno_free(tgt->anno);
        tgt->anno = nullptr;
    }
    if (src->cad != nullptr && src->cad->length > 0) {
        if (tgt->cad == nullptr && (rc = ZES_cad_create(&tgt->cad)) != 0)
            return rc;
        if ((rc = ZES_cad_allocate_buffer(tgt->cad, src->cad->length)) != 0)
            return rc;
        std::memcpy(tgt->cad->data, src->cad->data, static_cast<size_t>(src->cad->length));
        tgt->cad->length = src->cad->length;
    } else {
        ZES_cad_free(tgt->cad);
        tgt->cad = nullptr;
    }
    return 0;
}

// ---- Conversion to and from the shape-geometry library ---------------------------------

namespace {

// The thread's last nil shape made for a conversion, with a copy of its
// coordinate reference: a target made afresh from a reference identical to
// it (every field alike) is made a copy of it, without a shape created and
// freed each time.
struct KeptNilShape {
    SG_SHAPE shape = nullptr;
    SG_COORDREF ref = nullptr;
    ~KeptNilShape() {
        if (shape != nullptr)
            SgShapeFree(shape);
        if (ref != nullptr)
            SgCoordRefFree(ref);
    }
};

// tgt becomes an empty (nil) shape of ref, keeping only the room of its
// arrays: as a copy of a new shape of ref. A library code on failure.
int sgMakeFreshOf(SG_COORDREF ref, SG_SHAPE tgt) {
    thread_local KeptNilShape kept;
    if (kept.shape != nullptr && SgCoordRefIsIdentical(kept.ref, ref))
        return SgShapeDuplicate(kept.shape, tgt);
    SG_SHAPE fresh = nullptr;
    int rc = SgShapeCreate(ref, &fresh);
    if (rc != 0)
        return rc;
    rc = SgShapeDuplicate(fresh, tgt);
    if (rc == 0 && (kept.ref != nullptr || SgCoordRefCreate(&kept.ref) == 0) &&
        SgCoordRefDuplicate(ref, kept.ref) == 0) {
        std::swap(kept.shape, fresh);
    } else if (kept.shape != nullptr) {
        // The copy of the reference failed: the kept shape no longer
        // matches it and goes.
        SgShapeFree(kept.shape);
        kept.shape = nullptr;
    }
    if (fresh != nullptr)
        SgShapeFree(fresh);
    return rc;
}

} // namespace

int ZES_shape_from_sg(SG_SHAPE src, ZE_SHAPE tgt) {
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    int32_t type = 0, parts = 0, subparts = 0, total = 0;
    int rc = SgShapeGetType(src, &type);
    if (rc == 0)
        rc = SgShapeGetNumParts(src, &parts, &subparts);
    if (rc == 0)
        rc = SgShapeGetNumPoints(src, 0, 0, &total);
    if (rc == 0)
        rc = SgShapeGetCoordRef(src, tgt->coordref);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    double fx = 0, fy = 0, xyu = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    SgCoordRefGetXY(tgt->coordref, &fx, &fy, &xyu);
    SgCoordRefGetZ(tgt->coordref, &fz, &zu);
    SgCoordRefGetM(tgt->coordref, &fm, &mu);
    bool hasZ = SgShapeIs3D(src) != 0, hasM = SgShapeIsMeasured(src) != 0;
    std::vector<int32_t> sub(static_cast<size_t>(subparts > 0 ? subparts : 1));
    std::vector<SG_POINT> pts(static_cast<size_t>(total > 0 ? total : 1));
    std::vector<double> z(hasZ ? pts.size() : 0), m(hasM ? pts.size() : 0);
    if (total > 0) {
        rc = SgShapeGetAllPoints(src, SG_ROTATION_DEFAULT, nullptr, sub.data(), pts.data(),
                                 hasZ ? z.data() : nullptr, hasM ? m.data() : nullptr);
        if (rc != 0)
            return ZES_map_shape_error_to_zel(rc);
    }
    // Points and multipoints need no separators; lines separate their paths
    // and areas every ring.
    bool separate = (type & 0xff) != SG_SHAPE_POINT;
    LONG count = total + (separate && subparts > 1 ? subparts - 1 : 0);
    rc = ZES_shape_allocate(tgt, count, hasZ, hasM);
    if (rc != 0)
        return rc;
    LONG at = 0;
    int32_t next_sub = 1;
    for (int32_t i = 0; i < total; ++i) {
        if (separate && next_sub < subparts && i == sub[static_cast<size_t>(next_sub)]) {
            tgt->pts[2 * at] = tgt->pts[2 * at + 1] = ZES_PART_SEPARATOR;
            if (hasZ)
                tgt->z[at] = 0;
            if (hasM)
                tgt->m[at] = 0;
            ++at;
            ++next_sub;
        }
        tgt->pts[2 * at] = std::llround((pts[static_cast<size_t>(i)].x - fx) * xyu);
        tgt->pts[2 * at + 1] = std::llround((pts[static_cast<size_t>(i)].y - fy) * xyu);
        if (hasZ)
            tgt->z[at] = std::llround((z[static_cast<size_t>(i)] - fz) * zu);
        if (hasM)
            tgt->m[at] = std::llround((m[static_cast<size_t>(i)] - fm) * mu);
        ++at;
    }
    tgt->numofpts = at;
    tgt->entity = static_cast<SHORT>(type);
    return ZES_calc_notransmit_fields(tgt);
}

int ZES_shape_to_sg(const _ZE_ShapeRecord* src, SG_SHAPE tgt) {
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    double fx = 0, fy = 0, xyu = 1, fz = 0, zu = 1, fm = 0, mu = 1;
    SgCoordRefGetXY(src->coordref, &fx, &fy, &xyu);
    SgCoordRefGetZ(src->coordref, &fz, &zu);
    SgCoordRefGetM(src->coordref, &fm, &mu);
    // The points, measures and part starts of a small shape (a box filter's
    // five points) are laid out on the stack; a larger one's in vectors.
    constexpr size_t kLocal = 16;
    SG_POINT localPts[kLocal];
    double localZ[kLocal], localM[kLocal];
    int32_t localOffsets[kLocal];
    std::vector<SG_POINT> heapPts;
    std::vector<double> heapZ, heapM;
    std::vector<int32_t> heapOffsets;
    SG_POINT* pts = localPts;
    double* zs = localZ;
    double* ms = localM;
    int32_t* offsets = localOffsets;
    const size_t room = src->numofpts > 0 ? static_cast<size_t>(src->numofpts) : 0;
    if (room > kLocal) {
        heapPts.resize(room);
        pts = heapPts.data();
        offsets = (heapOffsets.resize(room), heapOffsets.data());
        if (src->z != nullptr)
            zs = (heapZ.resize(room), heapZ.data());
        if (src->m != nullptr)
            ms = (heapM.resize(room), heapM.data());
    }
    int32_t n = 0, parts = 0;
    bool start = true;
    for (LONG i = 0; i < src->numofpts; ++i) {
        ZE_INT64 x = src->pts[2 * i], y = src->pts[2 * i + 1];
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR) {
            start = true;
            continue;
        }
        if (start) {
            offsets[parts++] = n;
            start = false;
        }
        pts[n] = {fx + static_cast<double>(x) / xyu, fy + static_cast<double>(y) / xyu};
        if (src->z != nullptr)
            zs[n] = fz + static_cast<double>(src->z[i]) / zu;
        if (src->m != nullptr)
            ms[n] = fm + static_cast<double>(src->m[i]) / mu;
        ++n;
    }
    int rc = 0;
    if (src->coordref != nullptr) {
        rc = sgMakeFreshOf(src->coordref, tgt);
        if (rc != 0)
            return ZES_map_shape_error_to_zel(rc);
    }
    const double* zp = src->z != nullptr && n > 0 ? zs : nullptr;
    const double* mp = src->m != nullptr && n > 0 ? ms : nullptr;
    const int32_t* starts = parts > 0 ? offsets : nullptr;
    switch (src->entity & 0xff) {
    case ZE_NIL_SHAPE:
        rc = SgShapeMakeNil(tgt);
        break;
    case ZE_POINT_SHAPE:
        rc = SgShapeGeneratePoint(n, n > 0 ? pts : nullptr, zp, mp, tgt);
        break;
    case ZE_LINE_SHAPE:
    case ZE_SIMPLE_LINE_SHAPE:
        rc = SgShapeGenerateLine(n, parts, starts, n > 0 ? pts : nullptr, zp, mp, tgt);
        break;
    case ZE_AREA_SHAPE:
        // A ring of five plain points (a box filter's) is built as the
        // library builds such a ring, a box's at once.
        if (n == 5 && parts == 1 && zp == nullptr && mp == nullptr)
            rc = SgShapeGenerateBoxRing(pts, tgt);
        else
            rc = SgShapeGeneratePolygon(n, parts, starts, n > 0 ? pts : nullptr, zp, mp, tgt);
        break;
    default:
        return ZE_INVALID_SHAPE;
    }
    return ZES_map_shape_error_to_zel(rc);
}

int ZES_stored_shape_to_sg(const _ZE_ShapeRecord* src, SG_SHAPE tgt) {
    if (src == nullptr || tgt == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    if ((src->entity & 0xff) != ZE_AREA_SHAPE || src->z != nullptr || src->m != nullptr ||
        src->coordref == nullptr || src->pts == nullptr || src->numofpts <= 0)
        return ZES_shape_to_sg(src, tgt);
    int rc = sgMakeFreshOf(src->coordref, tgt);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    rc = SgShapeLoadStoredPolygon(src->numofpts, src->pts, ZES_PART_SEPARATOR, tgt);
    return rc == 0 ? 0 : ZES_shape_to_sg(src, tgt);
}

namespace {

// The checked filters of this thread, by record (a handful at most).
thread_local std::vector<std::pair<const _ZE_ShapeRecord*, SG_SHAPE>> checkedFilters;

} // namespace

void ZES_checked_filter_keep(const _ZE_ShapeRecord* record, SG_SHAPE built) {
    if (record == nullptr || built == nullptr) {
        if (built != nullptr)
            SgShapeFree(built);
        return;
    }
    for (auto& kept : checkedFilters)
        if (kept.first == record) {
            SgShapeFree(kept.second);
            kept.second = built;
            return;
        }
    try {
        checkedFilters.emplace_back(record, built);
    } catch (...) {
        SgShapeFree(built); // no room: the layer builds the filter itself
    }
}

SG_SHAPE ZES_checked_filter_take(const _ZE_ShapeRecord* record) {
    for (size_t i = 0; i < checkedFilters.size(); ++i)
        if (checkedFilters[i].first == record) {
            SG_SHAPE built = checkedFilters[i].second;
            checkedFilters.erase(checkedFilters.begin() + static_cast<std::ptrdiff_t>(i));
            return built;
        }
    return nullptr;
}

void ZES_checked_filters_drop() {
    for (auto& kept : checkedFilters)
        SgShapeFree(kept.second);
    checkedFilters.clear();
}

namespace {

// The filters this thread built last, by their contents: a search that
// repeats a filter (a map's pages, a client asking again) takes a copy of
// the shape built before instead of nesting and checking its rings again.
// The build depends on the record's type, points and coordinate reference
// only, so the copy is what a new build would give; a filter the build
// refuses is not kept (it is refused again, with the same code).
struct BuiltFilter {
    SHORT entity = 0;
    std::vector<ZE_INT64> pts, z, m;
    SG_COORDREF coordref = nullptr;
    SG_SHAPE shape = nullptr;
    bool checked = false; // the shape's check passed
    // No shape kept: a search proved the record valid (a candidate stored
    // with its points), and packed holds its points.
    bool proven = false;
    ZE_INT64 envelope[4] = {0, 0, 0, 0};
    // The shape's stored points as a compressed buffer holds them, made at
    // the first ask (ZES_built_filter_packed).
    std::vector<unsigned char> packed;
    LONG packedCount = 0;
};

constexpr size_t kBuiltFilters = 8;
// Filters of fewer points are built in about the time a comparison takes.
// The points kept in all are bounded (about 8 MB a thread: the record's
// copy and the built shape's, and up to 4 MB more of packed points), so
// larger filters are not kept.
constexpr LONG kKeptFromPoints = 64, kKeptPointsInAll = 200000;

struct BuiltFilters {
    std::vector<BuiltFilter> kept; // the latest first
    LONG points = 0;               // kept in all
    ~BuiltFilters() { clear(); }
    void clear() {
        for (auto& b : kept)
            release(b);
        kept.clear();
        points = 0;
    }
    static void release(BuiltFilter& b) {
        if (b.shape)
            SgShapeFree(b.shape);
        if (b.coordref)
            SgCoordRefFree(b.coordref);
        b.shape = nullptr;
        b.coordref = nullptr;
    }
};

thread_local BuiltFilters builtFilters;

bool sameValues(const std::vector<ZE_INT64>& kept, const ZE_INT64* values, size_t count) {
    if (values == nullptr)
        return kept.empty();
    return kept.size() == count &&
           (count == 0 || std::memcmp(kept.data(), values, count * sizeof(ZE_INT64)) == 0);
}

bool sameFilter(const BuiltFilter& b, const _ZE_ShapeRecord* r) {
    const size_t n = size_t(r->numofpts);
    return b.entity == r->entity && sameValues(b.pts, r->pts, 2 * n) && sameValues(b.z, r->z, n) &&
           sameValues(b.m, r->m, n) && SgCoordRefIsEqual(b.coordref, r->coordref);
}

bool keepable(const _ZE_ShapeRecord* r) {
    return r != nullptr && r->coordref != nullptr && r->pts != nullptr &&
           r->numofpts >= kKeptFromPoints && r->numofpts <= kKeptPointsInAll;
}

BuiltFilter* keptFor(const _ZE_ShapeRecord* r) {
    if (!keepable(r))
        return nullptr;
    for (auto& b : builtFilters.kept)
        if (sameFilter(b, r))
            return &b;
    return nullptr;
}

// The record's type, points and coordinate reference copied into b
// (false when the reference cannot be).
bool recordOf(const _ZE_ShapeRecord* record, BuiltFilter& b) {
    const size_t n = size_t(record->numofpts);
    b.entity = record->entity;
    b.pts.assign(record->pts, record->pts + 2 * n);
    if (record->z)
        b.z.assign(record->z, record->z + n);
    if (record->m)
        b.m.assign(record->m, record->m + n);
    return SgCoordRefCreate(&b.coordref) == 0 &&
           SgCoordRefDuplicate(record->coordref, b.coordref) == 0;
}

// b kept first, the oldest going while the filters are too many.
void keepFirst(const _ZE_ShapeRecord* record, BuiltFilter& b) {
    auto& kept = builtFilters.kept;
    while (!kept.empty() && (kept.size() == kBuiltFilters ||
                             builtFilters.points + record->numofpts > kKeptPointsInAll)) {
        builtFilters.points -= LONG(kept.back().pts.size() / 2);
        BuiltFilters::release(kept.back());
        kept.pop_back();
    }
    kept.insert(kept.begin(), std::move(b));
    builtFilters.points += record->numofpts;
}

} // namespace

SG_SHAPE ZES_built_filter_copy(const _ZE_ShapeRecord* record, ZE_INT64* checked_envelope) {
    BuiltFilter* b = keptFor(record);
    if (b == nullptr || b->shape == nullptr || (checked_envelope != nullptr && !b->checked))
        return nullptr;
    SG_SHAPE copy = nullptr;
    if (SgShapeCreate(record->coordref, &copy) != 0)
        return nullptr;
    if (SgShapeDuplicate(b->shape, copy) != 0) {
        SgShapeFree(copy);
        return nullptr;
    }
    if (checked_envelope != nullptr)
        std::memcpy(checked_envelope, b->envelope, sizeof b->envelope);
    auto& kept = builtFilters.kept;
    const auto at = kept.begin() + (b - kept.data());
    std::rotate(kept.begin(), at, at + 1);
    return copy;
}

void ZES_built_filter_keep(const _ZE_ShapeRecord* record, SG_SHAPE built,
                           const ZE_INT64* checked_envelope) {
    if (!keepable(record) || built == nullptr)
        return;
    if (BuiltFilter* b = keptFor(record)) {
        // A proven record's shape is new; else the same build: only what
        // the check found is new.
        if (b->shape == nullptr && (SgShapeCreate(record->coordref, &b->shape) != 0 ||
                                    SgShapeDuplicate(built, b->shape) != 0)) {
            if (b->shape != nullptr)
                SgShapeFree(b->shape);
            b->shape = nullptr;
        }
        if (checked_envelope != nullptr && !b->checked) {
            b->checked = true;
            std::memcpy(b->envelope, checked_envelope, sizeof b->envelope);
        }
        return;
    }
    BuiltFilter b;
    try {
        if (checked_envelope != nullptr) {
            b.checked = true;
            std::memcpy(b.envelope, checked_envelope, sizeof b.envelope);
        }
        if (!recordOf(record, b) || SgShapeCreate(record->coordref, &b.shape) != 0 ||
            SgShapeDuplicate(built, b.shape) != 0) {
            BuiltFilters::release(b);
            return;
        }
        keepFirst(record, b);
    } catch (...) {
        BuiltFilters::release(b);
    }
}

void ZES_proven_filter_keep(const _ZE_ShapeRecord* record, const ZE_INT64 envelope[4],
                            const unsigned char* packed, size_t length) {
    if (!keepable(record) || envelope == nullptr || keptFor(record) != nullptr)
        return;
    BuiltFilter b;
    try {
        b.proven = true;
        std::memcpy(b.envelope, envelope, sizeof b.envelope);
        if (packed != nullptr)
            b.packed.assign(packed, packed + length);
        b.packedCount = record->numofpts;
        if (!recordOf(record, b)) {
            BuiltFilters::release(b);
            return;
        }
        keepFirst(record, b);
    } catch (...) {
        BuiltFilters::release(b);
    }
}

bool ZES_proven_filter_find(const _ZE_ShapeRecord* record, ZE_INT64 envelope[4],
                            unsigned char** packed, size_t* length) {
    const BuiltFilter* b = keptFor(record);
    if (b == nullptr || !b->proven || b->packedCount != record->numofpts)
        return false;
    unsigned char* bytes = nullptr;
    if (!b->packed.empty()) {
        bytes = static_cast<unsigned char*>(ZES_malloc(b->packed.size()));
        if (bytes == nullptr)
            return false;
        std::memcpy(bytes, b->packed.data(), b->packed.size());
    }
    std::memcpy(envelope, b->envelope, sizeof b->envelope);
    *packed = bytes;
    *length = b->packed.size();
    return true;
}

namespace {

// The stored points of a built shape packed as a compressed buffer's
// points into `out` (its rings parted by separators), with their count.
int packStoredPoints(SG_SHAPE built, std::vector<unsigned char>& out, LONG& count) {
    SG_SYSTEM_VIEW v{};
    if (SgsShapeGetSystem(built, &v) != 0 || v.numPoints <= 0 || v.numSubparts <= 0)
        return ZE_INVALID_SHAPE;
    const LONG n = v.numPoints + v.numSubparts - 1;
    // Room for the worst case (ten bytes a value), not cleared: only what is
    // written is kept.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[20 * size_t(n)]);
    unsigned char* end = bytes.get();
    const ZE_INT64 separator[2] = {ZES_PART_SEPARATOR, ZES_PART_SEPARATOR};
    ZE_INT64 last[2] = {0, 0};
    for (int32_t r = 0; r < v.numSubparts; ++r) {
        const int32_t first = v.subparts[r];
        const int32_t stop = r + 1 < v.numSubparts ? v.subparts[r + 1] : v.numPoints;
        if (first < 0 || stop > v.numPoints || stop <= first)
            return ZE_INVALID_SHAPE;
        if (r > 0) {
            end = ZES_pack_points(separator, 1, last, end);
            last[0] = last[1] = ZES_PART_SEPARATOR;
        }
        end = ZES_pack_points(v.xy + 2 * first, stop - first, last, end);
        last[0] = v.xy[2 * (stop - 1)];
        last[1] = v.xy[2 * (stop - 1) + 1];
    }
    const unsigned char* begin = bytes.get();
    out.assign(begin, static_cast<const unsigned char*>(end));
    count = n;
    return 0;
}

} // namespace

int ZES_built_filter_packed(const _ZE_ShapeRecord* record, SG_SHAPE built, unsigned char** bytes,
                            size_t* length, LONG* count) {
    if (bytes == nullptr || length == nullptr || count == nullptr || built == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *bytes = nullptr;
    *length = 0;
    *count = 0;
    try {
        std::vector<unsigned char> made;
        const std::vector<unsigned char>* packed = &made;
        BuiltFilter* b = keptFor(record);
        if (b != nullptr && b->packed.empty()) {
            if (int rc = packStoredPoints(b->shape, b->packed, b->packedCount))
                return rc;
        }
        if (b != nullptr) {
            packed = &b->packed;
            *count = b->packedCount;
        } else if (int rc = packStoredPoints(built, made, *count)) {
            return rc;
        }
        *bytes = static_cast<unsigned char*>(ZES_malloc(packed->size()));
        if (*bytes == nullptr)
            return ZE_INTERNAL_NOMEM;
        std::memcpy(*bytes, packed->data(), packed->size());
        *length = packed->size();
        return 0;
    } catch (...) {
        return ZE_INTERNAL_NOMEM;
    }
}

void ZES_built_filters_drop() {
    builtFilters.clear();
}

namespace {

struct WaitingFilter {
    const _ZE_ShapeRecord* record;
    bool taken;
};
thread_local std::vector<WaitingFilter> waitingFilters;

WaitingFilter* waitingOf(const _ZE_ShapeRecord* record) {
    for (WaitingFilter& w : waitingFilters)
        if (w.record == record)
            return &w;
    return nullptr;
}

// The record's entry, added when there is none (null without room).
WaitingFilter* waitingEntry(const _ZE_ShapeRecord* record) {
    if (WaitingFilter* w = waitingOf(record))
        return w;
    try {
        waitingFilters.push_back({record, false});
    } catch (...) {
        return nullptr;
    }
    return &waitingFilters.back();
}

} // namespace

void ZES_waiting_filter_offer(const _ZE_ShapeRecord* record) {
    waitingEntry(record); // without room the layer looks at the points itself
}

bool ZES_waiting_filter_offered(const _ZE_ShapeRecord* record) {
    return waitingOf(record) != nullptr;
}

void ZES_waiting_filter_note(const _ZE_ShapeRecord* record) {
    // Without room the server builds an offered filter itself.
    if (WaitingFilter* w = waitingEntry(record))
        w->taken = true;
}

bool ZES_waiting_filter_taken(const _ZE_ShapeRecord* record) {
    const WaitingFilter* w = waitingOf(record);
    return w != nullptr && w->taken;
}

void ZES_waiting_filters_drop(bool taken_only) {
    if (!taken_only)
        waitingFilters.clear();
    else
        waitingFilters.erase(std::remove_if(waitingFilters.begin(), waitingFilters.end(),
                                            [](const WaitingFilter& w) { return w.taken; }),
                             waitingFilters.end());
}

bool ZES_filter_may_wait(LONG method, BOOL truth, const _ZE_ShapeRecord* record) {
    constexpr LONG kWaitingFromPoints = 64;
    return method == SM_IDENTICAL && truth != 0 && record != nullptr &&
           record->coordref != nullptr && record->numofpts >= kWaitingFromPoints;
}

bool ZES_area_in_stored_form(const _ZE_ShapeRecord* r, ZE_INT64 envelope[4]) {
    if (r == nullptr || envelope == nullptr || (r->entity & 0xff) != ZE_AREA_SHAPE ||
        r->pts == nullptr || r->z != nullptr || r->m != nullptr || r->numofpts <= 0)
        return false;
    constexpr ZE_INT64 kSeparator = ZES_PART_SEPARATOR;
    const ZE_INT64* p = r->pts;
    const ZE_INT64* const end = p + 2 * size_t(r->numofpts);
    ZE_INT64 e[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    bool first = true;
    for (;;) {
        // One ring, from p to the next pair of separators or the end.
        const ZE_INT64 x0 = p[0], y0 = p[1];
        if (x0 == kSeparator && y0 == kSeparator)
            return false; // no ring between two separators
        ZE_INT64 px = x0, py = y0;
        // Twice the ring's area (negative when clockwise), in wrapping
        // arithmetic: exact while the points stay within 2^46 of zero
        // (checked below on the envelope), for any count of points.
        unsigned __int128 sum = 0;
        const ZE_INT64* q = p + 2;
        for (; q < end; q += 2) {
            const ZE_INT64 x = q[0], y = q[1];
            if (x == kSeparator && y == kSeparator)
                break;
            if (x == px && y == py)
                return false;
            e[0] = x < e[0] ? x : e[0];
            e[1] = y < e[1] ? y : e[1];
            e[2] = x > e[2] ? x : e[2];
            e[3] = y > e[3] ? y : e[3];
            const auto dx = static_cast<ZE_INT64>(static_cast<uint64_t>(x) - uint64_t(px));
            const auto sy = static_cast<ZE_INT64>(static_cast<uint64_t>(py) + uint64_t(y) -
                                                  2 * static_cast<uint64_t>(y0));
            sum -= static_cast<unsigned __int128>(static_cast<__int128>(dx) * sy);
            px = x;
            py = y;
        }
        // Closed (the first point is the last, and so in the envelope),
        // four points or more, an area, a shell first.
        const auto area2 = static_cast<__int128>(sum);
        if (q - p < 8 || px != x0 || py != y0 || area2 == 0 || (area2 > 0 && first))
            return false;
        first = false;
        if (q >= end)
            break;
        p = q + 2;
        if (p >= end)
            return false; // a separator with no ring after it
    }
    constexpr ZE_INT64 kExact = ZE_INT64(1) << 46;
    if (e[0] < -kExact || e[1] < -kExact || e[2] > kExact || e[3] > kExact)
        return false;
    std::memcpy(envelope, e, sizeof e);
    return true;
}

// ---- Variable-length integers -------------------------------------------------------

// The magnitude is taken as an unsigned value, so the most negative value of
// each width has an encoding too (its magnitude needs the last byte).
unsigned char* ZES_encode_varLONG(LONG value, unsigned char* out) {
    uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    unsigned char first = value < 0 ? 0x40 : 0;
    if (mag > 63)
        first |= 0x80;
    *out++ = static_cast<unsigned char>(first | (mag & 0x3f));
    mag >>= 6;
    while (mag != 0) {
        *out++ = static_cast<unsigned char>((mag & 0x7f) | (mag > 127 ? 0x80 : 0));
        mag >>= 7;
    }
    return out;
}

unsigned char* ZES_encode_varINT64(ZE_INT64 value, unsigned char* out) {
    uint64_t mag = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    unsigned char first = value < 0 ? 0x40 : 0;
    if (mag > 63)
        first |= 0x80;
    *out++ = static_cast<unsigned char>(first | (mag & 0x3f));
    mag >>= 6;
    while (mag != 0) {
        *out++ = static_cast<unsigned char>((mag & 0x7f) | (mag > 127 ? 0x80 : 0));
        mag >>= 7;
    }
    return out;
}

namespace {
// Decodes a magnitude of at most max_bytes bytes below end; null when it runs
// past end or is longer.
const unsigned char* cfDecodeMagnitude(const unsigned char* in, const unsigned char* end,
                                       int max_bytes, uint64_t* mag, bool* negative) {
    if (end != nullptr && in >= end)
        return nullptr;
    unsigned char b = *in++;
    *negative = (b & 0x40) != 0;
    uint64_t v = b & 0x3f;
    int shift = 6;
    int used = 1;
    while (b & 0x80) {
        if (used == max_bytes || (end != nullptr && in >= end))
            return nullptr;
        b = *in++;
        ++used;
        uint64_t part = b & 0x7f;
        if (shift < 64)
            v |= part << shift;
        shift += 7;
    }
    *mag = v;
    return in;
}
} // namespace

const unsigned char* ZES_decode_varLONG_bounded(const unsigned char* in, const unsigned char* end,
                                                LONG* value) {
    uint64_t mag = 0;
    bool neg = false;
    const unsigned char* p = cfDecodeMagnitude(in, end, 5, &mag, &neg);
    if (p == nullptr || mag > (neg ? 0x80000000ull : 0x7fffffffull))
        return nullptr;
    *value = neg ? static_cast<LONG>(0u - static_cast<uint32_t>(mag)) : static_cast<LONG>(mag);
    return p;
}

const unsigned char* ZES_decode_varINT64_bounded(const unsigned char* in, const unsigned char* end,
                                                 ZE_INT64* value) {
    uint64_t mag = 0;
    bool neg = false;
    const unsigned char* p = cfDecodeMagnitude(in, end, 10, &mag, &neg);
    if (p == nullptr || (!neg && mag > static_cast<uint64_t>(INT64_MAX)))
        return nullptr;
    *value = neg ? static_cast<ZE_INT64>(0u - mag) : static_cast<ZE_INT64>(mag);
    return p;
}

const unsigned char* ZES_decode_varLONG(const unsigned char* in, LONG* value) {
    const unsigned char* p = ZES_decode_varLONG_bounded(in, nullptr, value);
    if (p == nullptr) {
        // An over-long or out-of-range value: skip what the caller handed.
        *value = 0;
        p = in + 1;
        while ((p[-1] & 0x80) && p - in < 5)
            ++p;
    }
    return p;
}

const unsigned char* ZES_decode_varINT64(const unsigned char* in, ZE_INT64* value) {
    const unsigned char* p = ZES_decode_varINT64_bounded(in, nullptr, value);
    if (p == nullptr) {
        *value = 0;
        p = in + 1;
        while ((p[-1] & 0x80) && p - in < 10)
            ++p;
    }
    return p;
}

namespace {
int cfSizeOf(uint64_t mag) {
    int n = 1;
    mag >>= 6;
    while (mag != 0) {
        ++n;
        mag >>= 7;
    }
    return n;
}
} // namespace

LONG ZES_size_varLONG_array(const LONG* values, LONG count) {
    LONG total = 0;
    for (LONG i = 0; i < count; ++i) {
        LONG v = values[i];
        total += cfSizeOf(v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
    }
    return total;
}

LONG ZES_size_varINT64_array(const ZE_INT64* values, LONG count) {
    LONG total = 0;
    for (LONG i = 0; i < count; ++i) {
        ZE_INT64 v = values[i];
        total += cfSizeOf(v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    }
    return total;
}

// ---- The compressed feature's buffer and the fields not sent ------------------

void ZES_comp_feature_free(ZE_SHAPE s) {
    if (s == nullptr)
        return;
    ZES_free(s->comp);
    s->comp = nullptr;
    s->comp_size = 0;
}

namespace {

// The mark of a record whose length and area are not worked out yet: a
// quiet NaN of its own payload in both fields (no pass gives a NaN).
constexpr uint64_t kCfMeasuresDue = 0x7ff8'0000'4c41'4e44ull;

bool cfIsDue(LFLOAT v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == kCfMeasuresDue;
}

LFLOAT cfDueValue() {
    LFLOAT v = 0;
    std::memcpy(&v, &kCfMeasuresDue, sizeof v);
    return v;
}

bool cfSeparator(const ZE_INT64* pts, LONG i) {
    return pts[2 * i] == ZES_PART_SEPARATOR && pts[2 * i + 1] == ZES_PART_SEPARATOR;
}

// The first point that is not a separator (count when there is none).
LONG cfFirstPoint(const _ZE_ShapeRecord* s, LONG count) {
    LONG first = 0;
    while (first < count && cfSeparator(s->pts, first))
        ++first;
    return first;
}

// The least and greatest of count values (count > 0).
void cfRangeOfAll(const ZE_INT64* v, LONG count, ZE_INT64* out) {
    ZE_INT64 lo = v[0], hi = v[0];
    for (LONG i = 1; i < count; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    out[0] = lo;
    out[1] = hi;
}

// The envelope and ranges of points none of which is a separator, the
// common case, with no test of each point: a separator's two values are
// both the least ZE_INT64, so with one among the points both least values
// are that one. Then (and when real points give both) this returns false
// with nothing written, and the careful pass below answers; otherwise no
// point was a separator and the values are those that pass gives.
static_assert(ZES_PART_SEPARATOR == INT64_MIN, "a separator's values are the least ZE_INT64");
bool cfEnvelopeAndRangesWithoutSeparators(ZE_SHAPE s, LONG count) {
    const ZE_INT64* pts = s->pts;
    ZE_INT64 x0 = pts[0], y0 = pts[1], x1 = x0, y1 = y0;
    for (LONG i = 1; i < count; ++i) {
        const ZE_INT64 x = pts[2 * i], y = pts[2 * i + 1];
        x0 = x < x0 ? x : x0;
        y0 = y < y0 ? y : y0;
        x1 = x > x1 ? x : x1;
        y1 = y > y1 ? y : y1;
    }
    if (x0 == ZES_PART_SEPARATOR && y0 == ZES_PART_SEPARATOR)
        return false;
    const ZE_INT64 env[4] = {x0, y0, x1, y1};
    ZE_INT64 zr[2] = {0, 0}, mr[2] = {0, 0};
    if (s->z != nullptr)
        cfRangeOfAll(s->z, count, zr);
    if (s->m != nullptr)
        cfRangeOfAll(s->m, count, mr);
    std::memcpy(s->envelope, env, sizeof env);
    std::memcpy(s->zrange, zr, sizeof zr);
    std::memcpy(s->mrange, mr, sizeof mr);
    return true;
}

// The envelope and the Z and measure ranges.
void cfEnvelopeAndRanges(ZE_SHAPE s) {
    if (s->pts != nullptr && s->numofpts > 0 &&
        cfEnvelopeAndRangesWithoutSeparators(s, s->numofpts))
        return;
    ZE_INT64 env[4] = {0, 0, 0, 0};
    ZE_INT64 zr[2] = {0, 0}, mr[2] = {0, 0};
    const LONG count = s->pts != nullptr ? s->numofpts : 0;
    const ZE_INT64* pts = s->pts;
    // The ranges start at the first point that is not a separator.
    const LONG first = cfFirstPoint(s, count);
    if (first < count) {
        env[0] = env[2] = pts[2 * first];
        env[1] = env[3] = pts[2 * first + 1];
    }
    for (LONG i = first; i < count; ++i) {
        const ZE_INT64 x = pts[2 * i], y = pts[2 * i + 1];
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR)
            continue;
        env[0] = x < env[0] ? x : env[0];
        env[1] = y < env[1] ? y : env[1];
        env[2] = x > env[2] ? x : env[2];
        env[3] = y > env[3] ? y : env[3];
    }
    auto range = [&](const ZE_INT64* v, ZE_INT64* out) {
        if (v == nullptr || first >= count)
            return;
        out[0] = out[1] = v[first];
        for (LONG i = first + 1; i < count; ++i) {
            if (cfSeparator(pts, i))
                continue;
            out[0] = v[i] < out[0] ? v[i] : out[0];
            out[1] = v[i] > out[1] ? v[i] : out[1];
        }
    };
    range(s->z, zr);
    range(s->m, mr);
    std::memcpy(s->envelope, env, sizeof env);
    std::memcpy(s->zrange, zr, sizeof zr);
    std::memcpy(s->mrange, mr, sizeof mr);
}

// The length and area in the reference's units: the segments' lengths and
// the rings' doubled areas summed in long double, ring by ring in the
// points' order. (Each coordinate is converted once: a 64-bit integer is
// exact in a long double.)
void cfLengthAndArea(const _ZE_ShapeRecord* s, LFLOAT* length, LFLOAT* area) {
    long double len = 0, area2 = 0, ring2 = 0;
    const LONG count = s->pts != nullptr ? s->numofpts : 0;
    const ZE_INT64* pts = s->pts;
    bool previous = false;
    long double px = 0, py = 0;
    for (LONG i = cfFirstPoint(s, count); i < count; ++i) {
        const ZE_INT64 x = pts[2 * i], y = pts[2 * i + 1];
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR) {
            area2 += ring2;
            ring2 = 0;
            previous = false;
            continue;
        }
        const long double lx = static_cast<long double>(x), ly = static_cast<long double>(y);
        if (previous) {
            const long double dx = lx - px;
            const long double dy = ly - py;
            len += std::sqrt(dx * dx + dy * dy);
            ring2 += px * ly - lx * py;
        }
        previous = true;
        px = lx;
        py = ly;
    }
    area2 += ring2;
    double fx = 0, fy = 0, units = 1;
    if (s->coordref != nullptr)
        SgCoordRefGetXY(s->coordref, &fx, &fy, &units);
    int kind = s->entity & 0xff;
    *length =
        (kind == ZE_POINT_SHAPE || kind == ZE_NIL_SHAPE) ? 0.0 : static_cast<double>(len / units);
    *area = kind == ZE_AREA_SHAPE
                ? static_cast<double>(std::fabs(static_cast<double>(area2 / 2)) / units / units)
                : 0.0;
}

} // namespace

int ZES_calc_notransmit_fields(ZE_SHAPE s) {
    if (s == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    cfEnvelopeAndRanges(s);
    cfLengthAndArea(s, &s->length, &s->area);
    return 0;
}

int ZES_calc_notransmit_fields_deferred(ZE_SHAPE s) {
    if (s == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    cfEnvelopeAndRanges(s);
    s->area = s->length = cfDueValue();
    return 0;
}

bool ZES_length_and_area_due(const _ZE_ShapeRecord* s) {
    return s != nullptr && cfIsDue(s->area) && cfIsDue(s->length);
}

void ZES_settle_length_and_area(const _ZE_ShapeRecord* s) {
    // The two values are the record's cache of its points: worked out in
    // place even through a reader's const view (records live in the heap).
    if (ZES_length_and_area_due(s)) {
        ZE_SHAPE r = const_cast<ZE_SHAPE>(s);
        cfLengthAndArea(s, &r->length, &r->area);
    }
}

void ZES_length_and_area_of(const _ZE_ShapeRecord* s, LFLOAT* length, LFLOAT* area) {
    if (ZES_length_and_area_due(s)) {
        cfLengthAndArea(s, length, area);
    } else {
        *length = s->length;
        *area = s->area;
    }
}

bool ZES_lineage_block_ok(const unsigned char* block, size_t bytes) {
    if (block == nullptr || bytes == 0)
        return false;
    LONG body = 0;
    const unsigned char* end = block + bytes;
    const unsigned char* after = ZES_decode_varLONG_bounded(block, end, &body);
    return after != nullptr && body >= 0 && static_cast<size_t>(body) == bytes - (after - block);
}
