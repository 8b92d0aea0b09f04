// The shape search table: read-only copies of shapes in slots, each with its
// envelope quantised to one byte per side, searched with spatial filters.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "clrelation.h"
#include "cpgcnv.h"
#include "crtable.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelstable.h"
#include "zelwstr.h"

// One slot of the table.
struct ZesStSlot {
    // Truncated to bytes, so it only serves to rule slots out; envelope below keeps the exact
    // values.
    unsigned char box[4]; // qxmin, qymin, qxmax, qymax
    LONG user_id;         // 0: free
    ZE_SHAPE shape;       // the stored copy, owned
    void* associated;     // the caller's, never read
    SG_SHAPE geometry;    // the copy as a library shape, made on first need
    ZE_INT64 envelope[4]; // the copy's envelope in system units
    int empty;            // a copy without points
};

// A table and its bookkeeping. Occupied slots lie between 0 and highest, with gaps where user_id
// is 0, and the loops over the table stop at highest.
struct _ZE_STableRecord {
    char tag[4];
    ZE_INT64 extent[4];
    // Byte steps per system unit, 255 divided by the extent's side: a side of 510 units gives 0.5.
    float xscale;
    float yscale;
    // Occupied slots; with gaps this is less than highest + 1.
    LONG count;
    ZesStSlot* slots;
    LONG capacity;
    // A slot known to be free, or -1 when none is known, which does not mean that the table is
    // full.
    LONG hint;
    // Highest occupied slot, -1 for an empty table.
    LONG highest;
    // Bytes as accounted, not measured: a base, a sum for each growth of the slots, and stCopySize
    // of each stored shape.
    LONG memsize;
    // Slot being shown to the search callback, otherwise -1; deleting with user id 0 refers to it.
    LONG current;
    ZesTableLock lock;
    // The table's own duplicate, shared by the stored copies, so it must outlive them.
    ZE_COORDREF coordref;
};

namespace {

const char kStTag[4] = {'S', 't', 'A', '\0'};
const char kStFreed[4] = {'a', 'T', 's', '\0'};
const LONG kStGrowth = 256;
const LONG kStBaseSize = 4340;
const LONG kStGrowthSize = 4096;

// Checks the handle and takes the lock. Each success has to be matched by stLeave or
// ZES_table_unlock on every way out.
int stEnter(ZE_STABLE t) {
    if (t == nullptr || std::memcmp(t->tag, kStTag, 4) != 0)
        return ZE_INVALID_POINTER;
    return ZES_table_lock(&t->lock, ZE_STABLE_LOCKED_TO_THREAD, ZE_STABLE_IN_USE);
}

// Unlocks and passes rc through. An argument such as t->count is evaluated before the call, so it
// is still read under the lock.
int stLeave(ZE_STABLE t, int rc) {
    ZES_table_unlock(&t->lock);
    return rc;
}

// The envelope of a shape's points in system units; false without points.
bool stEnvelope(const _ZE_ShapeRecord* s, ZE_INT64 e[4]) {
    // Inverted extremes let the first point set all four sides. Points (1, 5) and (3, 2) give {1,
    // 2, 3, 5}; without points e stays inverted and is no envelope.
    e[0] = e[1] = INT64_MAX;
    e[2] = e[3] = INT64_MIN;
    bool any = false;
    for (LONG i = 0; s->pts != nullptr && i < s->numofpts; ++i) {
        const ZE_INT64 x = s->pts[2 * i], y = s->pts[2 * i + 1];
        // Both coordinates must equal the separator; one alone still belongs to a point.
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR)
            continue;
        any = true;
        e[0] = x < e[0] ? x : e[0];
        e[1] = y < e[1] ? y : e[1];
        e[2] = x > e[2] ? x : e[2];
        e[3] = y > e[3] ? y : e[3];
    }
    return any;
}

// Truncates to a byte and clamps at both ends: 50.5 gives 50, -3 gives 0 and 300 gives 255. The
// negated test sends NaN to 0 as well; converting such values unchecked would be undefined.
unsigned char stQuant(double v) {
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<unsigned char>(v);
}

// Truncating and clamping do not reverse an order, so envelopes that overlap still overlap as
// boxes. With an extent from 0 to 510, x from 101 to 300 becomes 50 to 150.
void stQuantise(const ZE_STABLE t, const ZE_INT64 e[4], unsigned char box[4]) {
    box[0] = stQuant(static_cast<double>(e[0] - t->extent[0]) * t->xscale);
    box[1] = stQuant(static_cast<double>(e[1] - t->extent[1]) * t->yscale);
    box[2] = stQuant(static_cast<double>(e[2] - t->extent[0]) * t->xscale);
    box[3] = stQuant(static_cast<double>(e[3] - t->extent[1]) * t->yscale);
}

// Added to memsize on insert and taken off on removal, so it must give the same result for a copy
// both times. Ten points with z and no m count 140 + 160 + 80 = 380.
LONG stCopySize(const _ZE_ShapeRecord* s) {
    const LONG n = s->numofpts > 0 ? s->numofpts : 0;
    LONG size = 140 + 16 * n;
    if (s->z != nullptr)
        size += 8 * n;
    if (s->m != nullptr)
        size += 8 * n;
    if (s->anno != nullptr)
        size += ZES_anno_size(s->anno);
    if (s->cad != nullptr)
        size += s->cad->length + 16;
    return size;
}

// Frees a stored copy (its coordinate reference is the table's).
void stFreeCopy(ZesStSlot& slot) {
    if (slot.geometry != nullptr)
        SgShapeFree(slot.geometry);
    slot.geometry = nullptr;
    if (slot.shape != nullptr) {
        // Points, z and m lie in the shape's own block and go with it; annotation and CAD data are
        // separate allocations.
        ZES_anno_free(slot.shape->anno);
        ZES_cad_free(slot.shape->cad);
        ZES_free(slot.shape);
    }
    slot.shape = nullptr;
}

// A read-only copy of s in one block, sharing the table's reference.
int stMakeCopy(ZE_STABLE t, const _ZE_ShapeRecord* s, ZE_SHAPE* out) {
    const size_t n = s->numofpts > 0 ? static_cast<size_t>(s->numofpts) : 0;
    // The record is followed by the x,y pairs, then z, then m. Three points with z need 2 * 3 + 3
    // = 9 values, z starting at the seventh.
    const size_t arrays = 2 * n + (s->z != nullptr ? n : 0) + (s->m != nullptr ? n : 0);
    unsigned char* block = static_cast<unsigned char*>(
        ZES_calloc(1, sizeof(_ZE_ShapeRecord) + arrays * sizeof(ZE_INT64)));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZE_SHAPE c = reinterpret_cast<ZE_SHAPE>(block);
    ZE_INT64* at = reinterpret_cast<ZE_INT64*>(block + sizeof(_ZE_ShapeRecord));
    c->fid = s->fid;
    c->numofpts = static_cast<LONG>(n);
    c->entity = s->entity;
    c->flag_word = s->flag_word;
    std::memcpy(c->envelope, s->envelope, sizeof c->envelope);
    std::memcpy(c->zrange, s->zrange, sizeof c->zrange);
    std::memcpy(c->mrange, s->mrange, sizeof c->mrange);
    c->area = s->area;
    c->length = s->length;
    c->pts = at;
    if (n > 0)
        std::memcpy(c->pts, s->pts, 2 * n * sizeof(ZE_INT64));
    at += 2 * n;
    // Without z or m in the source, the pointer stays null from the zeroed allocation, and
    // stCopySize relies on that.
    if (s->z != nullptr) {
        c->z = at;
        std::memcpy(c->z, s->z, n * sizeof(ZE_INT64));
        at += n;
    }
    if (s->m != nullptr) {
        c->m = at;
        std::memcpy(c->m, s->m, n * sizeof(ZE_INT64));
    }
    c->pts_capacity = static_cast<LONG>(n);
    // Shared, not duplicated: stFreeCopy leaves it alone and ZE_stable_free_API frees it after the
    // copies.
    c->coordref = t->coordref;
    c->active = 1;
    c->read_only = 1;
    int rc = 0;
    if (s->anno != nullptr) {
        rc = ZES_anno_create(&c->anno);
        if (rc == 0)
            rc = ZES_anno_copy(s->anno, c->anno);
    }
    if (rc == 0 && s->cad != nullptr) {
        rc = ZES_cad_create(&c->cad);
        if (rc == 0)
            rc = ZES_cad_allocate_buffer(c->cad, s->cad->length);
        if (rc == 0 && s->cad->length > 0) {
            std::memcpy(c->cad->data, s->cad->data, static_cast<size_t>(s->cad->length));
            c->cad->length = s->cad->length;
        }
    }
    // A failed step skips the later ones, so this one cleanup serves annotation and CAD data at
    // whatever stage they reached.
    if (rc != 0) {
        ZES_anno_free(c->anno);
        ZES_cad_free(c->cad);
        ZES_free(block);
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
    }
    *out = c;
    return 0;
}

// Scans up to highest, so the lowest slot wins when an id is stored twice. Callers must not pass
// 0, which would match a free slot.
LONG stFind(const ZE_STABLE t, LONG user_id) {
    for (LONG i = 0; i <= t->highest; ++i)
        if (t->slots[i].user_id == user_id)
            return i;
    return -1;
}

void stRemove(ZE_STABLE t, LONG slot) {
    ZesStSlot& s = t->slots[slot];
    // Done before stFreeCopy, because the size is computed from the shape.
    t->memsize -= stCopySize(s.shape);
    stFreeCopy(s);
    s.user_id = 0;
    s.associated = nullptr;
    --t->count;
    // Keeps the lower of the known free slots, so gaps near the start are refilled first.
    if (t->hint == -1 || t->hint > slot)
        t->hint = slot;
    // Steps back over free slots: with only 0 and 3 in use, removing 3 drops highest to 0, and
    // removing 0 then gives -1.
    if (slot == t->highest) {
        LONG h = slot - 1;
        while (h >= 0 && t->slots[h].user_id == 0)
            --h;
        t->highest = h;
    }
}

// What the search keeps per filter.
struct StWork {
    LONG method = 0;
    bool truth = true;
    ZE_INT64 envelope[4] = {0, 0, 0, 0};
    bool empty = false; // a nil filter shape
    SG_SHAPE shape = nullptr;
    SG_SEARCH search = nullptr;
    char* code = nullptr; // compiled comparison (method 16)
    int32_t type = 0;
    StWork() = default;
    // Two copies would free the same handles. The search builds its vector at full size, so it
    // needs no copying.
    StWork(const StWork&) = delete;
    StWork& operator=(const StWork&) = delete;
    ~StWork() {
        // Released ahead of the shape it was created from.
        if (search != nullptr)
            SgSearchFree(search);
        if (shape != nullptr)
            SgShapeFree(shape);
        ZES_free(code);
    }
};

// The search runs this over all its filters before preparing one, so a refused filter is reported
// before the callback has seen a shape.
int stCheckFilter(const ZE_STABLE t, const ZE_FILTER& f) {
    if (f.filter_type != ZE_SHAPE_FILTER)
        return ZE_INVALID_FILTER_TYPE;
    if (f.shape == nullptr)
        return ZE_INVALID_SHAPE;
    if (!SgCoordRefIsEqual(f.shape->coordref, t->coordref))
        return ZE_COORDREFS_INCOMPATIBLE;
    if (f.method < 0 || f.method == 14 || f.method > SM_CBM)
        return ZE_INVALID_SEARCH_METHOD;
    if (f.method == SM_CBM && f.cbm_source == nullptr)
        return ZE_INVALID_FILTER_TYPE;
    return 0;
}

// The stored copy as a library shape (made once).
SG_SHAPE stGeometry(ZE_STABLE t, ZesStSlot& slot) {
    // Kept in the slot until stFreeCopy, so later filters and searches reuse it. A search
    // therefore writes to the table and needs its lock.
    if (slot.geometry != nullptr)
        return slot.geometry;
    SG_SHAPE g = nullptr;
    if (SgShapeCreate(t->coordref, &g) != 0)
        return nullptr;
    if (ZES_shape_to_sg(slot.shape, g) != 0) {
        SgShapeFree(g);
        return nullptr;
    }
    slot.geometry = g;
    return g;
}

// Whether the shape in slot passes one filter.
bool stPasses(ZE_STABLE t, ZesStSlot& slot, StWork& w, LONG* mask) {
    *mask = 0;
    if (w.method == SM_ENVP || w.method == SM_ENVP_BY_GRID) {
        const ZE_INT64* e = slot.envelope;
        // Strict comparisons count touching envelopes as overlapping: a filter starting at x = 10
        // meets a shape ending there. The empty flag is needed because a stored shape without
        // points still carries the extent's lower corner as its envelope.
        const bool disjoint = slot.empty || w.empty || w.envelope[0] > e[2] ||
                              w.envelope[1] > e[3] || w.envelope[2] < e[0] || w.envelope[3] < e[1];
        return w.truth ? !disjoint : disjoint;
    }
    SG_SHAPE g = stGeometry(t, slot);
    if (g == nullptr)
        return false; // a library failure fails the filter
    int32_t matrix[9] = {};
    int32_t m = 0;
    // The filter is prepared for the library when a shape first gets past
    // the envelope tests.
    if (w.search == nullptr && SgSearchCreate(w.shape, w.method, &w.search) != 0)
        return false;
    int rc = SgsSrchComp(w.search, g, w.method, &m, matrix, 0);
    // For SM_CBM the comparison supplies the matrix and the compiled relation decides, with the
    // filter's type first and the stored shape's second. An answer other than 1 becomes
    // SG_FAILURE.
    if (rc == 0 && w.method == SM_CBM) {
        int32_t type = 0;
        SgShapeGetType(g, &type);
        const int ev = SgEvaluateRelation(w.type, type, m, matrix, w.code);
        rc = ev == 1 ? 0 : SG_FAILURE;
    }
    // 0 stands for related and -1 for not related, and truth picks which of them passes. Another
    // code is an error and fails the filter, even a negated one.
    const int related = ZES_map_shape_error_to_zel(rc);
    if (related == 0)
        return w.truth;
    if (related == -1)
        return !w.truth;
    return false;
}

} // namespace

int ZE_stable_create_API(const ZE_ENVELOPE* extent, ZE_COORDREF coord_ref, ZE_STABLE* sHandle) {
    if (extent == nullptr || sHandle == nullptr)
        return ZE_INVALID_POINTER;
    // The negated less-than also refuses NaN limits.
    if (!(extent->minx < extent->maxx) || !(extent->miny < extent->maxy))
        return ZE_INVALID_ENVELOPE;
    if (!ZES_coordref_is_active(coord_ref))
        return ZE_INVALID_COORDREF;
    if (ZES_any_connections() != 0)
        return ZE_NOT_STARTED;
    ZE_INT64 e[4];
    int rc = ZES_coordref_envelope_to_system(coord_ref, extent, e);
    if (rc != 0)
        return ZES_map_shape_error_to_client(rc);
    // A narrow extent can collapse to a single value in system units; the scales below divide by
    // these differences.
    if (e[2] <= e[0] || e[3] <= e[1])
        return ZE_INVALID_ENVELOPE;
    ZE_STABLE t = static_cast<ZE_STABLE>(ZES_calloc(1, sizeof(_ZE_STableRecord)));
    ZesStSlot* slots = static_cast<ZesStSlot*>(ZES_calloc(kStGrowth, sizeof(ZesStSlot)));
    if (t == nullptr || slots == nullptr) {
        ZES_free(t);
        ZES_free(slots);
        return ZE_OUT_OF_CLMEM;
    }
    // The table takes a duplicate, so it does not depend on how long the caller keeps coord_ref.
    rc = SgCoordRefCreate(&t->coordref);
    if (rc == 0)
        rc = SgCoordRefDuplicate(coord_ref, t->coordref);
    if (rc != 0) {
        if (t->coordref != nullptr)
            SgCoordRefFree(t->coordref);
        ZES_free(slots);
        ZES_free(t);
        return ZES_map_shape_error_to_client(rc);
    }
    std::memcpy(t->extent, e, sizeof e);
    t->xscale = static_cast<float>(255.0 / static_cast<double>(e[2] - e[0]));
    t->yscale = static_cast<float>(255.0 / static_cast<double>(e[3] - e[1]));
    t->slots = slots;
    t->capacity = kStGrowth;
    t->hint = 0;
    t->highest = -1;
    t->memsize = kStBaseSize;
    t->current = -1;
    t->lock.policy = ZE_UNPROTECTED_POLICY;
    // stEnter accepts the table only from here on, when the other fields are set.
    std::memcpy(t->tag, kStTag, 4);
    *sHandle = t;
    return 0;
}

void ZE_stable_free_API(ZE_STABLE t) {
    if (stEnter(t) != 0)
        return;
    ZES_table_unlock(&t->lock);
    for (LONG i = 0; i <= t->highest; ++i)
        if (t->slots[i].user_id != 0)
            stFreeCopy(t->slots[i]);
    ZES_free(t->slots);
    std::memcpy(t->tag, kStFreed, 4);
    ZES_table_lock_destroy(&t->lock);
    // Comes after the loop over the slots, since the copies share this reference.
    SgCoordRefFree(t->coordref);
    ZES_free(t);
}

int ZE_stable_set_concurrency_API(ZE_STABLE t, LONG policy) {
    int rc = stEnter(t);
    if (rc != 0)
        return rc;
    // stEnter serves here to check the handle and that the table can be locked; the policy is then
    // set with the lock released.
    ZES_table_unlock(&t->lock);
    return ZES_table_set_policy(&t->lock, policy);
}

// The one return value carries either the accounted size or an error code.
int ZE_stable_size_API(ZE_STABLE t) {
    int rc = stEnter(t);
    return rc != 0 ? rc : stLeave(t, t->memsize);
}

int ZE_stable_get_num_shapes_API(ZE_STABLE t) {
    int rc = stEnter(t);
    return rc != 0 ? rc : stLeave(t, t->count);
}

// Reads the table without stEnter, so t must already be known as a valid table. An extent that
// cannot be converted is shown as zeros and not reported.
void ZES_stable_trace_view(const _ZE_STableRecord* t, ZE_ENVELOPE* extent, LONG* count,
                           LONG* policy) {
    if (ZES_coordref_envelope_to_plane(t->coordref, t->extent, extent) != 0)
        *extent = ZE_ENVELOPE{0, 0, 0, 0};
    *count = t->count;
    *policy = t->lock.policy;
}

int ZE_stable_get_extent_API(ZE_STABLE t, ZE_ENVELOPE* extent) {
    int rc = stEnter(t);
    if (rc != 0)
        return rc;
    if (extent == nullptr)
        return stLeave(t, ZE_INVALID_POINTER);
    return stLeave(t, ZES_map_shape_error_to_client(
                          ZES_coordref_envelope_to_plane(t->coordref, t->extent, extent)));
}

int ZE_stable_add_shape_API(ZE_STABLE t, ZE_SHAPE shape, LONG user_id, void* associated) {
    int rc = stEnter(t);
    if (rc != 0)
        return rc;
    if (shape == nullptr || !shape->active)
        return stLeave(t, ZE_INVALID_SHAPE_OBJECT);
    // 0 marks a free slot, and means the current shape to ZE_stable_delete_shape_API, so ids start
    // at 1. An id already in the table is not refused; get and delete then reach the lowest slot
    // that has it.
    if (user_id < 1)
        return stLeave(t, ZE_INVALID_PARAM_VALUE);
    if (shape->anno != nullptr && ZES_anno_info_ok(shape->anno) != 0)
        return stLeave(t, ZE_ANNO_NOT_INIT);
    if (shape->cad != nullptr && ZES_cad_info_ok(shape->cad) != 0)
        return stLeave(t, ZE_CAD_NOT_INIT);
    if (!SgCoordRefIsEqual(shape->coordref, t->coordref))
        return stLeave(t, ZE_COORDREFS_INCOMPATIBLE);
    if (shape->numofpts < 0 || (shape->numofpts > 0 && shape->pts == nullptr))
        return stLeave(t, ZE_INVALID_SHAPE);
    ZE_INT64 e[4];
    const bool empty = !stEnvelope(shape, e);
    if (empty) { // a nil shape sits at the extent's lower corner
        e[0] = e[2] = t->extent[0];
        e[1] = e[3] = t->extent[1];
    }
    // A shape on the extent's edge is accepted; one partly outside is refused, not clipped.
    if (e[0] < t->extent[0] || e[1] < t->extent[1] || e[2] > t->extent[2] || e[3] > t->extent[3])
        return stLeave(t, ZE_INVALID_ENVELOPE);
    // The amount accounted, refused when the count would pass what it holds.
    const double size = 140.0 + 32.0 * static_cast<double>(shape->numofpts);
    // Computed in double, since a LONG sum could overflow. 32 bytes a point is what stCopySize
    // counts with both z and m: 16 + 8 + 8.
    if (size + t->memsize > 2147483647.0 - 1e6)
        return stLeave(t, ZE_OUT_OF_CLMEM);
    ZE_SHAPE copy = nullptr;
    rc = stMakeCopy(t, shape, &copy);
    if (rc != 0)
        return stLeave(t, rc);
    LONG slot = -1;
    // Three ways to a slot, cheapest first: the hint, a scan for a gap, a larger array. The scan
    // needs no bound, because a count below the capacity proves that a free slot exists.
    if (t->hint >= 0) {
        slot = t->hint;
        // A free neighbour becomes the next hint, so inserts in a row need no scan.
        t->hint = (slot + 1 < t->capacity && t->slots[slot + 1].user_id == 0) ? slot + 1 : -1;
    } else if (t->count < t->capacity) {
        slot = 0;
        while (t->slots[slot].user_id != 0)
            ++slot;
        t->hint = (slot + 1 < t->capacity && t->slots[slot + 1].user_id == 0) ? slot + 1 : -1;
    } else {
        if (t->capacity > 0x7fffffff - kStGrowth) {
            // A throwaway slot lets stFreeCopy release the copy together with its annotation and
            // CAD data.
            ZesStSlot none = {{0, 0, 0, 0}, 0, copy, nullptr, nullptr, {0, 0, 0, 0}, 0};
            stFreeCopy(none);
            return stLeave(t, ZE_OUT_OF_CLMEM);
        }
        ZesStSlot* grown = static_cast<ZesStSlot*>(ZES_realloc(
            t->slots, static_cast<size_t>(t->capacity + kStGrowth) * sizeof(ZesStSlot)));
        if (grown == nullptr) {
            ZesStSlot none = {{0, 0, 0, 0}, 0, copy, nullptr, nullptr, {0, 0, 0, 0}, 0};
            stFreeCopy(none);
            return stLeave(t, ZE_OUT_OF_CLMEM);
        }
        // realloc leaves the added part undefined, and a zero user_id is what marks those slots as
        // free.
        std::memset(grown + t->capacity, 0, kStGrowth * sizeof(ZesStSlot));
        t->slots = grown;
        // When a full table of 256 grows, the shape takes slot 256, the capacity becomes 512 and
        // the hint 257.
        slot = t->capacity;
        t->capacity += kStGrowth;
        t->hint = slot + 1;
        t->memsize += kStGrowthSize;
    }
    ZesStSlot& s = t->slots[slot];
    stQuantise(t, e, s.box);
    s.user_id = user_id;
    s.shape = copy;
    s.associated = associated;
    s.geometry = nullptr;
    std::memcpy(s.envelope, e, sizeof e);
    s.empty = empty ? 1 : 0;
    ++t->count;
    if (slot > t->highest)
        t->highest = slot;
    t->memsize += stCopySize(copy);
    return stLeave(t, 0);
}

int ZE_stable_delete_shape_API(ZE_STABLE t, LONG user_id) {
    int rc = stEnter(t);
    if (rc != 0)
        return rc;
    if (user_id < 0)
        return stLeave(t, ZE_SHAPE_NOT_FOUND);
    LONG slot = -1;
    if (user_id == 0) {
        // Outside a search callback there is no current shape to delete.
        if (t->current < 0)
            return stLeave(t, ZE_FUNCTION_SEQUENCE_ERROR);
        slot = t->current;
        if (t->slots[slot].user_id == 0)
            return stLeave(t, ZE_SHAPE_NOT_FOUND); // already deleted
    } else {
        slot = stFind(t, user_id);
    }
    if (slot < 0)
        return stLeave(t, ZE_SHAPE_NOT_FOUND);
    stRemove(t, slot);
    return stLeave(t, 0);
}

int ZE_stable_get_shape_API(ZE_STABLE t, LONG user_id, ZE_SHAPE* shape_ptr, void** associatedptr) {
    int rc = stEnter(t);
    if (rc != 0)
        return rc;
    if (user_id < 1)
        return stLeave(t, ZE_SHAPE_NOT_FOUND);
    if (shape_ptr == nullptr)
        return stLeave(t, ZE_INVALID_POINTER);
    // The caller gets the stored copy itself, still owned by the table: the pointer is good only
    // until the shape is deleted or the table freed.
    const LONG slot = stFind(t, user_id);
    if (slot < 0)
        return stLeave(t, ZE_SHAPE_NOT_FOUND);
    *shape_ptr = t->slots[slot].shape;
    if (associatedptr != nullptr)
        *associatedptr = t->slots[slot].associated;
    return stLeave(t, 0);
}

int ZE_stable_searchW_API(ZE_STABLE t, SHORT num_filters, const ZE_FILTER* filters,
                          ZE_STABLE_FUNCTION func, void* argument) {
    int rc = stEnter(t);
    if (rc != 0)
        return rc;
    if (num_filters < 0)
        return stLeave(t, ZE_INVALID_PARAM_VALUE);
    if ((num_filters > 0 && filters == nullptr) || func == nullptr)
        return stLeave(t, ZE_INVALID_POINTER);
    for (SHORT i = 0; i < num_filters; ++i)
        if ((rc = stCheckFilter(t, filters[i])) != 0)
            return stLeave(t, rc);
    try {
        // The destructors of these elements release the filters' handles on each return below,
        // also when preparation stops halfway.
        std::vector<StWork> work(static_cast<size_t>(num_filters));
        // At least one element, so the callback gets a real array even without filters.
        std::vector<LONG> masks(static_cast<size_t>(num_filters > 0 ? num_filters : 1), 0);
        bool haveContainment = false, haveSmallest = false;
        unsigned char containment[4] = {0, 0, 255, 255}, smallest[4] = {0, 0, 0, 0};
        double smallestArea = 0;
        for (SHORT i = 0; i < num_filters; ++i) {
            const ZE_FILTER& f = filters[i];
            StWork& w = work[static_cast<size_t>(i)];
            w.method = f.method;
            w.truth = f.truth != 0;
            w.empty = !stEnvelope(f.shape, w.envelope);
            w.type = f.shape->entity;
            // A relation text that shapes apart satisfy finds shapes
            // outside its envelope: it neither ends the search nor
            // narrows the boxes visited.
            const bool bounded = ZES_filter_bounded_by_envelope(&f) != 0;
            // A shape must pass all filters, so one positive filter that can match nothing ends
            // the search with success and no callback. Negated filters are left out, since shapes
            // may still satisfy them.
            if (w.truth &&
                (w.empty ||
                 (bounded && (w.envelope[0] > t->extent[2] || w.envelope[2] < t->extent[0] ||
                              w.envelope[1] > t->extent[3] || w.envelope[3] < t->extent[1]))))
                return stLeave(t, 0); // nothing can match
            // The envelope methods are decided from the exact envelopes alone and need no library
            // shape.
            if (w.method != SM_ENVP && w.method != SM_ENVP_BY_GRID) {
                rc = SgShapeCreate(t->coordref, &w.shape);
                if (rc == 0)
                    rc = ZES_shape_to_sg(f.shape, w.shape) == 0 ? 0 : SG_INVALID_SHAPE;
                if (rc != 0)
                    return stLeave(t, ZES_map_shape_error_to_client(rc));
            }
            unsigned char box[4];
            stQuantise(t, w.envelope, box);
            if (w.truth &&
                (w.method == SM_SC || w.method == SM_SC_NO_ET || w.method == SM_IDENTICAL)) {
                haveContainment = true;
                // Intersects the boxes of these filters: {10, 10, 100, 100} and {50, 0, 200, 60}
                // leave {50, 10, 100, 60}.
                containment[0] = box[0] > containment[0] ? box[0] : containment[0];
                containment[1] = box[1] > containment[1] ? box[1] : containment[1];
                containment[2] = box[2] < containment[2] ? box[2] : containment[2];
                containment[3] = box[3] < containment[3] ? box[3] : containment[3];
            } else if (w.truth && bounded) {
                // Of the other bounded filters only the smallest box is kept, as a shape can meet
                // two boxes without meeting their intersection. {10, 10, 50, 30} counts 40 * 20 =
                // 800; on a tie the first stays.
                const double area = double(box[2] - box[0]) * double(box[3] - box[1]);
                if (!haveSmallest || area < smallestArea) {
                    haveSmallest = true;
                    smallestArea = area;
                    std::memcpy(smallest, box, 4);
                }
            }
            if (w.method == SM_CBM) {
                size_t n = 0;
                while (f.cbm_source[n] != 0)
                    ++n;
                // The n units are converted without their terminator, which is set by hand in the
                // extra byte.
                std::vector<char> narrow(n + 1);
                ZES_ACharsFromWChars(narrow.data(), f.cbm_source, static_cast<int>(n));
                narrow[n] = '\0';
                char* code = nullptr;
                if ((rc = ZES_compile_relation(narrow.data(), &code)) != 0)
                    return stLeave(t, rc);
                w.code = code;
            }
        }
        // Stays false when no positive filter gave a box, for instance with negated filters only;
        // each occupied slot then goes to stPasses.
        bool havePrefilter = false;
        unsigned char pre[4] = {0, 0, 0, 0};
        if (haveContainment) {
            if (haveSmallest) {
                containment[0] = smallest[0] > containment[0] ? smallest[0] : containment[0];
                containment[1] = smallest[1] > containment[1] ? smallest[1] : containment[1];
                containment[2] = smallest[2] < containment[2] ? smallest[2] : containment[2];
                containment[3] = smallest[3] < containment[3] ? smallest[3] : containment[3];
            }
            // Sides 0 to 20 and 30 to 40 would leave a lower side of 30 above an upper side of 20:
            // nothing is left to visit.
            if (containment[0] > containment[2] || containment[1] > containment[3])
                return stLeave(t, 0);
            std::memcpy(pre, containment, 4);
            havePrefilter = true;
        } else if (haveSmallest) {
            std::memcpy(pre, smallest, 4);
            havePrefilter = true;
        }
        // highest is read again on each round, as a delete from the callback can lower it.
        for (LONG i = 0; i <= t->highest; ++i) {
            ZesStSlot& slot = t->slots[i];
            if (slot.user_id == 0)
                continue;
            // Rules out distant slots by comparing bytes. Boxes that share an edge stay in,
            // because truncation can put separate envelopes into the same step; stPasses settles
            // those.
            if (havePrefilter && (pre[0] > slot.box[2] || pre[1] > slot.box[3] ||
                                  pre[2] < slot.box[0] || pre[3] < slot.box[1]))
                continue;
            bool pass = true;
            // Stops at the first filter that fails; without filters each shape passes.
            for (SHORT k = 0; k < num_filters && pass; ++k)
                pass =
                    stPasses(t, slot, work[static_cast<size_t>(k)], &masks[static_cast<size_t>(k)]);
            if (!pass)
                continue;
            // Set just for the call, so that a delete with user id 0 finds this slot. Adding a
            // shape can move t->slots, so slot must not be used once func has returned.
            t->current = i;
            const LONG more = func(argument, slot.shape, slot.user_id, slot.associated, num_filters,
                                   masks.data());
            t->current = -1;
            // A zero from the callback ends the search early, still with success.
            if (more == 0)
                break;
        }
        t->current = -1;
        return stLeave(t, 0);
    } catch (const std::bad_alloc&) {
        // Reset here too, because the exception may come out of the callback while current is set.
        t->current = -1;
        return stLeave(t, ZE_OUT_OF_CLMEM);
    }
}

int ZE_stable_search_API(ZE_STABLE t, SHORT num_filters, const ZE_FILTERA* filters,
                         ZE_STABLE_FUNCTION func, void* argument) {
    if (num_filters < 0)
        return ZE_INVALID_PARAM_VALUE;
    // Null filters are refused even when num_filters is 0, where the wide form accepts them.
    if (filters == nullptr || func == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::vector<ZE_FILTER> wide(static_cast<size_t>(num_filters));
        // Owns the widened relation texts until the wide search returns, since the filters in wide
        // only point to them.
        std::vector<std::vector<WCHAR>> texts(static_cast<size_t>(num_filters));
        for (SHORT i = 0; i < num_filters; ++i) {
            const ZE_FILTERA& a = filters[i];
            ZE_FILTER& w = wide[static_cast<size_t>(i)];
            std::memset(&w, 0, sizeof w);
            int n = 0;
            int rc = ZES_toWChars(w.table, a.table, nullptr, ZE_FILTER_TABLE_UNITS, &n);
            if (rc == 0)
                rc = ZES_toWChars(w.column, a.column, nullptr, ZE_FILTER_COLUMN_UNITS, &n);
            if (rc != 0)
                return rc;
            if (a.filter_type != ZE_SHAPE_FILTER)
                return ZE_INVALID_FILTER_TYPE;
            if (a.shape == nullptr)
                return ZE_INVALID_SHAPE;
            if (a.method < 0 || a.method == 14 || a.method > SM_CBM)
                return ZE_INVALID_SEARCH_METHOD;
            w.filter_type = a.filter_type;
            w.shape = a.shape;
            w.id = a.id;
            w.method = a.method;
            w.truth = a.truth;
            if (a.cbm_source != nullptr) {
                const size_t len = std::strlen(a.cbm_source);
                std::vector<WCHAR>& text = texts[static_cast<size_t>(i)];
                // Sized before data() is taken, because a later resize could move the text; the
                // extra unit takes the terminator, which is converted along with it.
                text.resize(len + 1);
                ZES_WCharsFromAChars(text.data(), a.cbm_source, static_cast<int>(len) + 1);
                w.cbm_source = text.data();
            }
        }
        // The table's lock is taken in the wide form, so the conversion above runs without it.
        return ZE_stable_searchW(t, num_filters, wide.data(), func, argument);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_CLMEM;
    }
}
