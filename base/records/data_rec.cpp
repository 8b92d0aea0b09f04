// Operations on the data-access records that every floor above checks or
// frees: the tags and initial states of the query description and the
// log-file description, the named properties of a locator description, SQL
// constructs, the block of a filter array (grown, freed, the thread's last
// one kept) and the check of a search method.
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zeldata.h"
#include "zelerror.h"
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
// is never kept.
constexpr SHORT kFirstRoom = 8;
constexpr size_t kKeptFilterBytesMost = kFirstRoom * kFilterBytes;

// The thread's last filter block freed (a search's set, freed when the
// stream takes its next set or closes), kept for the next set a reader
// takes: one block of at most eight filters' room, with its usable size,
// freed with the thread.
struct KeptFilterBlock {
    void* block = nullptr;
    size_t bytes = 0;
    ~KeptFilterBlock() { ZES_free(block); }
};
thread_local KeptFilterBlock t_keptFilters;

} // namespace

void ZES_filter_array_free(ZE_FILTER* filters, LONG count) {
    if (filters == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (filters[i].filter_type == ZE_SHAPE_FILTER)
            ZES_shape_free(filters[i].shape);
    // Every block freed here came from the allocator (whoever made it), so
    // its usable size is the allocator's to tell. Of two blocks the larger
    // is kept (a small one a caller made would serve no reader).
    KeptFilterBlock& kept = t_keptFilters;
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
    KeptFilterBlock& kept = t_keptFilters;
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
