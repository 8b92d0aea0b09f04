// Operations on the data-access records that every floor above checks or
// frees: the tags and initial states of the query description and the
// log-file description, the named properties of a locator description, SQL
// constructs, the block of a filter array and its shapes (grown, freed, the
// thread's last block and shape kept) and the check of a search method.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelfilterkeep.h"
#include "zelutil.h"
#include "zelwire.h"

namespace {

const char kQiTag[] = "QuE";
const char kLgTag[] = "LoG";

} // namespace

// ---- Query descriptions ------------------------------------------------------------

int ZES_query_info_ok(const _ZE_QueryInfo* q) {
    return q != nullptr && std::memcmp(q, kQiTag, 4) == 0 ? 0 : ZE_INVALID_QUERYINFO;
}

int ZES_initialize_queryinfo(_ZE_QueryInfo* q) {
    if (q == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(q, 0, sizeof *q);
    std::memcpy(q, kQiTag, 4);
    q->query_type = ZE_QUERYTYPE_JSFA;
    return 0;
}

// ---- Log-file descriptions -----------------------------------------------------------

int ZES_loginfo_is_ok(const _ZE_LogFile* l) {
    return l != nullptr && std::memcmp(l, kLgTag, 4) == 0 ? 1 : 0;
}

int ZES_loginfo_initialize(_ZE_LogFile* l) {
    if (l == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(l, 0, sizeof *l);
    std::memcpy(l, kLgTag, 4);
    return 0;
}

// ---- Locator descriptions ------------------------------------------------------------

void ZES_locatorinfo_free_properties(ZE_LOCATORINFO_REC* l) {
    if (l == nullptr)
        return;
    ZES_free(l->properties);
    ZES_free(l->values);
    l->properties = nullptr;
    l->values = nullptr;
    l->num_properties = 0;
}

// ---- SQL constructs ------------------------------------------------------------------

void CH_free_construct(ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return;
    ZES_free(c->tables);
    ZES_free(c->where);
    c->tables = nullptr;
    c->where = nullptr;
    c->num_tables = 0;
}

int ZES_construct_alloc(LONG count, ZE_SQL_CONSTRUCTW** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    ZE_SQL_CONSTRUCTW* c = static_cast<ZE_SQL_CONSTRUCTW*>(ZES_calloc(1, sizeof *c));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    if (count > 0) {
        if (ZES_allocate_wstring_array(&c->tables, count, ZE_QUERYINFO_TABLE_UNITS) != 0) {
            ZES_free(c);
            return ZE_OUT_OF_CLMEM;
        }
        c->num_tables = count;
    }
    *out = c;
    return 0;
}

// ---- Filters and search methods ------------------------------------------------------

namespace {

// A reader's block of filters: the filters, then their text slots.
constexpr size_t kFilterBytes = sizeof(ZE_FILTER) + ZE_FILTER_CBM_SLOT;
// The block a reader makes first holds eight filters at most; a larger one
// is never kept. The bound is on the allocator's usable size, which rounds
// the size asked for up (by less than two alignments): a block of eight
// filters' room is kept whatever the allocator made of it.
constexpr SHORT kFirstRoom = 8;
constexpr size_t kKeptFilterBytesMost = kFirstRoom * kFilterBytes + 2 * alignof(std::max_align_t);

// A filter's shape keeps at most this many points' room for the next set.
constexpr LONG kKeptShapePointsMost = 256;

// What a thread keeps of the last filter set freed (a search's set, freed
// when the stream takes its next set or closes) for the next set a reader
// takes, all freed with the thread:
// - one block of at most eight filters' room, with its usable size;
// - one shape record, owning nothing while kept (no points, buffer,
//   annotation or CAD);
// - apart from it, the room of point arrays (points, Z, measures) of at
//   most kKeptShapePointsMost points each, which a reader's arrays are
//   taken from when they are large enough.
struct KeptFilters {
    void* block = nullptr;
    size_t bytes = 0;
    ZE_SHAPE record = nullptr;
    ZE_INT64* arrays[3] = {nullptr, nullptr, nullptr};
    LONG room[3] = {0, 0, 0}; // points each array holds
    ~KeptFilters() {
        ZES_free(block);
        ZES_shape_free(record);
        for (ZE_INT64* a : arrays)
            ZES_free(a);
    }
};
thread_local KeptFilters t_keptFilters;

// One of a freed shape's arrays of room points: kept where the keeper has
// none as large, else freed.
void keepArray(KeptFilters& kept, int which, ZE_INT64* array, LONG room) {
    if (array == nullptr)
        return;
    if (room > kKeptShapePointsMost ||
        (kept.arrays[which] != nullptr && kept.room[which] >= room)) {
        ZES_free(array);
        return;
    }
    ZES_free(kept.arrays[which]);
    kept.arrays[which] = array;
    kept.room[which] = room;
}

// A filter's shape freed: its arrays' room and (when none is kept) its
// record kept for the next set, the rest freed.
void keepFilterShape(KeptFilters& kept, ZE_SHAPE s) {
    if (s == nullptr || s == kept.record)
        return;
    keepArray(kept, 0, s->pts, s->pts_capacity);
    keepArray(kept, 1, s->z, s->pts_capacity);
    keepArray(kept, 2, s->m, s->pts_capacity);
    s->pts = s->z = s->m = nullptr;
    s->pts_capacity = 0;
    if (kept.record != nullptr) {
        ZES_shape_free(s);
        return;
    }
    // What the record still owns goes now; a kept record owns nothing.
    if (s->comp != nullptr)
        ZES_comp_feature_free(s);
    if (s->anno != nullptr) {
        ZES_anno_free(s->anno);
        s->anno = nullptr;
    }
    if (s->cad != nullptr) {
        ZES_cad_free(s->cad);
        s->cad = nullptr;
    }
    kept.record = s;
}

// The kept array `which` when it holds n points (taken from the keeper),
// else null.
ZE_INT64* takeArray(KeptFilters& kept, int which, LONG n) {
    ZE_INT64* a = kept.arrays[which];
    if (a == nullptr || kept.room[which] < n)
        return nullptr;
    kept.arrays[which] = nullptr;
    return a;
}

} // namespace

int ZES_filter_shape_create(ZE_SHAPE* shape) {
    if (shape == nullptr)
        return ZE_INVALID_POINTER;
    KeptFilters& kept = t_keptFilters;
    if (kept.record == nullptr)
        return ZES_shape_create(nullptr, shape);
    ZE_SHAPE s = kept.record;
    kept.record = nullptr;
    int rc = ZES_shape_renew(s);
    if (rc != 0) {
        ZES_shape_free(s);
        *shape = nullptr;
        return rc;
    }
    *shape = s;
    return 0;
}

int ZES_filter_shape_allocate(ZE_SHAPE s, LONG count, int with_z, int with_m) {
    if (s == nullptr || count < 0)
        return ZE_INVALID_PARAM_VALUE;
    KeptFilters& kept = t_keptFilters;
    const LONG n = count > 0 ? count : 1;
    if (kept.arrays[0] == nullptr || kept.room[0] < n ||
        (with_z && (kept.arrays[1] == nullptr || kept.room[1] < n)) ||
        (with_m && (kept.arrays[2] == nullptr || kept.room[2] < n)))
        return ZES_shape_allocate_uncleared(s, count, with_z, with_m);
    if (s->pts != nullptr || s->z != nullptr || s->m != nullptr) {
        ZES_free(s->pts);
        ZES_free(s->z);
        ZES_free(s->m);
    }
    LONG room = kept.room[0];
    s->pts = takeArray(kept, 0, n);
    s->z = with_z ? takeArray(kept, 1, n) : nullptr;
    if (with_z)
        room = std::min(room, kept.room[1]);
    s->m = with_m ? takeArray(kept, 2, n) : nullptr;
    if (with_m)
        room = std::min(room, kept.room[2]);
    s->pts_capacity = room;
    s->numofpts = count;
    return 0;
}

void ZES_filter_array_free(ZE_FILTER* filters, LONG count) {
    if (filters == nullptr)
        return;
    KeptFilters& kept = t_keptFilters;
    for (LONG i = 0; i < count; ++i)
        if (filters[i].filter_type == ZE_SHAPE_FILTER)
            keepFilterShape(kept, filters[i].shape);
    // Every block freed here came from the allocator (whoever made it), so
    // its usable size is the allocator's to tell. Of two blocks the larger
    // is kept (a small one a caller made would serve no reader).
    // The kept block handed back again is kept still: freeing it would
    // leave the keeper holding a freed block for the next reader.
    if (filters == kept.block)
        return;
    const size_t bytes = malloc_usable_size(filters);
    if (bytes > kKeptFilterBytesMost || (kept.block != nullptr && kept.bytes >= bytes)) {
        ZES_free(filters);
        return;
    }
    ZES_free(kept.block);
    kept.block = filters;
    kept.bytes = bytes;
}

char* ZES_filter_slot(ZE_FILTER* filters, SHORT room, SHORT i) {
    return reinterpret_cast<char*>(filters + room) + ZE_FILTER_CBM_SLOT * static_cast<size_t>(i);
}

int ZES_filter_block_grow(ZE_FILTER** filters, SHORT* room, SHORT most) {
    const SHORT was = *room;
    const SHORT want =
        static_cast<SHORT>(std::min<int>(most, was < kFirstRoom ? kFirstRoom : 2 * was));
    if (want <= was)
        return ZE_INVALID_PARAM_VALUE;
    const size_t bytes = static_cast<size_t>(want) * kFilterBytes;
    ZE_FILTER* block = nullptr;
    // A first block comes from the kept one when it is large enough,
    // cleared as a new one is.
    KeptFilters& kept = t_keptFilters;
    if (was == 0 && kept.block != nullptr && kept.bytes >= bytes) {
        block = static_cast<ZE_FILTER*>(kept.block);
        kept.block = nullptr;
        std::memset(static_cast<void*>(block), 0, bytes);
    } else {
        block = static_cast<ZE_FILTER*>(ZES_calloc(static_cast<size_t>(want), kFilterBytes));
        if (block == nullptr)
            return ZE_INTERNAL_NOMEM;
    }
    for (SHORT k = 0; k < was; ++k) {
        block[k] = (*filters)[k];
        std::memcpy(ZES_filter_slot(block, want, k), ZES_filter_slot(*filters, was, k),
                    ZE_FILTER_CBM_SLOT);
        if (block[k].cbm_object_code != nullptr)
            block[k].cbm_object_code = ZES_filter_slot(block, want, k);
    }
    ZES_free(*filters);
    *filters = block;
    *room = want;
    return 0;
}

int ZES_is_search_method(LONG method) {
    return (method >= 0 && method <= 13) || method == 15 || method == 16 ? 1 : 0;
}
