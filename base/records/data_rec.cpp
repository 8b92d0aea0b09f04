// Operations on the data-access records that every floor above checks or
// frees: the tags and initial states of the query description and the
// log-file description, the named properties of a locator description, SQL
// constructs, the free of a filter array and the check of a search method.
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

void ZES_filter_array_free(ZE_FILTER* filters, LONG count) {
    if (filters == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (filters[i].filter_type == ZE_SHAPE_FILTER)
            ZES_shape_free(filters[i].shape);
    ZES_free(filters);
}

int ZES_is_search_method(LONG method) {
    return (method >= 0 && method <= 13) || method == 15 || method == 16 ? 1 : 0;
}
