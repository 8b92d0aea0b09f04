// Operations on the schema records that every floor above frees or fills:
// the name blocks of index definitions and their checks, the tag record's
// initial state and check, and the tag arrays of XML index and column
// descriptions.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelutil.h"

namespace {

// Allocates, frees, checks and copies the heap-owning parts of index definitions and of XML index
// and column records. An index definition receives its name block and ascending flags together,
// and its num_columns tells the free routine whether there is anything to release. XML records
// carry a tag written by their initializers; the _ok checks compare it, and duplicating a column
// needs it on both sides. A column owns its index record, which in turn owns a tags array, so
// freeing and copying go through both levels.
const char kXmlTagTag[4] = {'X', 'a', 'G', 0};
const char kXmlIndexTag[4] = {'X', 'i', 'N', 0};
const char kXmlColumnTag[4] = {'X', 'c', 'O', 0};

} // namespace

// ---- Index definitions -----------------------------------------------------------

int ZES_index_def_alloc_columns(ZE_INDEX_DEFW* def, SHORT count) {
    if (def == nullptr)
        return ZE_INVALID_POINTER;
    // The old pointers are overwritten, not freed, so arrays that def already owns must be
    // released before the call. Clearing comes ahead of the count test and the allocations, so a
    // count of 0 or a failure leaves a definition that owns nothing.
    def->column_name = nullptr;
    def->ascending = nullptr;
    def->num_columns = 0;
    if (count <= 0)
        return 0;
    WCHAR** names = nullptr;
    if (ZES_allocate_wstring_array(&names, count, ZE_INDEX_DEF_COLUMN_UNITS) != 0)
        return ZE_OUT_OF_CLMEM;
    auto* ascending = static_cast<BOOL*>(ZES_calloc(static_cast<size_t>(count), sizeof(BOOL)));
    if (ascending == nullptr) {
        ZES_free(names);
        return ZE_OUT_OF_CLMEM;
    }
    // The fields are set only once both arrays exist, so num_columns is never nonzero with one of
    // them absent.
    def->column_name = names;
    def->ascending = ascending;
    def->num_columns = count;
    return 0;
}

namespace {
// Each record's name block and ascending array (a record with no columns
// owns none), then the array.
template <typename Def> void idxFreeDescriptions(LONG count, Def* defs) {
    if (defs == nullptr)
        return;
    for (LONG i = 0; i < count; ++i) {
        // Pointers in such a record are not looked at; setting num_columns to 0 before this call
        // would leak both arrays.
        if (defs[i].num_columns == 0)
            continue;
        ZES_free(defs[i].column_name);
        ZES_free(defs[i].ascending);
    }
    ZES_free(defs);
}
} // namespace

void ZE_table_free_index_descriptionsW_API(LONG count, ZE_INDEX_DEFW* defs) {
    idxFreeDescriptions(count, defs);
}

void ZE_table_free_index_descriptionsA_API(LONG count, ZE_INDEX_DEF* defs) {
    idxFreeDescriptions(count, defs);
}

// The checks of index definitions given to create several indexes.
namespace {
// The length in units, reading at most max of them. A result equal to max means that no terminator
// was found.
size_t idxWideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0)
        ++n;
    return n;
}
} // namespace

int ZES_verify_index_defs(SHORT count, const ZE_INDEX_DEFW* defs) {
    if (defs == nullptr)
        return ZE_INVALID_POINTER;
    if (count < 1)
        return ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        size_t name = idxWideLen(d.index_name, ZE_INDEX_NAME_LEN);
        // The longest name accepted has ZE_INDEX_NAME_LEN - 1 units; an unterminated one measures
        // ZE_INDEX_NAME_LEN and is refused here.
        if (name == 0 || name > ZE_INDEX_NAME_LEN - 1)
            return ZE_INVALID_PARAM_VALUE;
        if (d.ascending == nullptr)
            return ZE_INVALID_POINTER;
        // Without this test a definition with no columns would pass, as the loop below would not
        // run.
        if (d.num_columns <= 0)
            return ZE_INVALID_PARAM_VALUE;
        if (d.column_name == nullptr)
            return ZE_INVALID_POINTER;
        for (SHORT k = 0; k < d.num_columns; ++k) {
            if (d.column_name[k] == nullptr)
                return ZE_INVALID_POINTER;
            size_t n = idxWideLen(d.column_name[k], ZE_MAX_COLUMN_LEN);
            if (n == 0 || n > ZE_MAX_COLUMN_LEN - 1)
                return ZE_INVALID_PARAM_VALUE;
        }
    }
    return 0;
}

// ---- XML tags, indexes and columns -------------------------------------------------

int ZES_initialize_xmltag(XMLTAG_INFO* t) {
    if (t == nullptr)
        return ZE_INVALID_POINTER;
    // Nothing is freed here, and the tag has to be written after the clearing, which would wipe
    // it.
    std::memset(t, 0, sizeof *t);
    std::memcpy(t->tag, kXmlTagTag, 4);
    t->data_type = 3;
    return 0;
}

int ZES_initialize_xmlindex(_ZE_XmlIndexInfo* x) {
    if (x == nullptr)
        return ZE_INVALID_POINTER;
    // Leaves tags null and num_tags 0, so the record can go straight to ZES_xmlindex_free_tags; an
    // array it held before would be lost.
    std::memset(x, 0, sizeof *x);
    std::memcpy(x->tag, kXmlIndexTag, 4);
    x->index_type = 3;
    return 0;
}

int ZES_initialize_xmlcolumn(_ZE_XmlColumnInfo* c) {
    if (c == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->tag, kXmlColumnTag, 4);
    c->minimum_id = 1;
    return 0;
}

int ZES_xmlindex_ok(const _ZE_XmlIndexInfo* x) {
    return x != nullptr && std::memcmp(x->tag, kXmlIndexTag, 4) == 0 ? 0
                                                                     : ZE_SCHEMA_XMLINDEX_NOT_INIT;
}
int ZES_xmlcolumn_ok(const _ZE_XmlColumnInfo* c) {
    return c != nullptr && std::memcmp(c->tag, kXmlColumnTag, 4) == 0
               ? 0
               : ZE_SCHEMA_XMLCOLUMN_NOT_INIT;
}
int ZES_xmltag_ok(const XMLTAG_INFO* t) {
    return t != nullptr && std::memcmp(t->tag, kXmlTagTag, 4) == 0 ? 0 : ZE_SCHEMA_XMLTAG_NOT_INIT;
}
// Releases the array but not the record, whose tag stays in place: it still passes ZES_xmlindex_ok
// and can take new tags.
void ZES_xmlindex_free_tags(_ZE_XmlIndexInfo* x) {
    if (x == nullptr)
        return;
    ZES_free(x->tags);
    x->tags = nullptr;
    x->num_tags = 0;
}

void ZES_xmlcolumn_free_index(_ZE_XmlColumnInfo* c) {
    if (c == nullptr || c->index == nullptr)
        return;
    ZES_xmlindex_free_tags(c->index);
    ZES_free(c->index);
    c->index = nullptr;
}

// A new index record holding a copy of source with its own tags; null when
// the heap is exhausted.
_ZE_XmlIndexInfo* ZES_xmlindex_copy(const _ZE_XmlIndexInfo* source) {
    auto* copy = static_cast<_ZE_XmlIndexInfo*>(ZES_malloc(sizeof(_ZE_XmlIndexInfo)));
    if (copy == nullptr)
        return nullptr;
    // This also copies the source's tags pointer, which must be dropped at once: otherwise both
    // records would own, and later free, the same array.
    std::memcpy(copy, source, sizeof *copy);
    copy->tags = nullptr;
    copy->num_tags = 0;
    if (source->num_tags > 0 && source->tags != nullptr) {
        size_t n = static_cast<size_t>(source->num_tags);
        copy->tags = static_cast<XMLTAG_INFO*>(ZES_malloc(n * sizeof(XMLTAG_INFO)));
        if (copy->tags == nullptr) {
            ZES_free(copy);
            return nullptr;
        }
        std::memcpy(copy->tags, source->tags, n * sizeof(XMLTAG_INFO));
        copy->num_tags = source->num_tags;
    }
    return copy;
}

int ZES_xmlcolumninfo_duplicate(const _ZE_XmlColumnInfo* source, _ZE_XmlColumnInfo* target) {
    int rc = ZES_xmlcolumn_ok(source);
    if (rc == 0)
        rc = ZES_xmlcolumn_ok(target);
    if (rc != 0)
        return rc;
    // Copying a column onto itself must stop here, since freeing the target's index would destroy
    // the source's.
    if (source == target)
        return 0;
    ZES_xmlcolumn_free_index(target);
    std::memcpy(target, source, sizeof *target);
    // The pointer just copied belongs to source. With it cleared, a failed index copy leaves
    // target with the source's other fields and no index.
    target->index = nullptr;
    if (source->index == nullptr)
        return 0;
    target->index = ZES_xmlindex_copy(source->index);
    return target->index != nullptr ? 0 : ZE_OUT_OF_CLMEM;
}
