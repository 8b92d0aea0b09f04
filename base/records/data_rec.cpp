// Operations on the data-access records that every floor above checks or
// frees: the query description's tag and initial state, and the named
// properties of a locator description.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwire.h"

namespace {

const char kQiTag[] = "QuE";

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
