// The exact test of a searched row's shape against the stream's filters,
// through the shape library's searches (see dbspat_io_search.h).

#include <cstdlib>
#include <cstring>
#include <new>

#include "dbfilter_relation.h"
#include "dbget_layer.h"
#include "dbquery.h"
#include "dbspat_io_search.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zel_stream.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

constexpr LONG kFilterByRelation = 16;      // a comparison text the library evaluates
constexpr int kFilterBadRelation = -30;     // a relation result the library does not give
constexpr int kFilterNoRelationText = -119; // a comparison without its text

} // namespace

// One filter as the library tests it.
struct DB_SearchFilterSpec {
    SG_SHAPE geometry = nullptr;
    SG_SEARCH search = nullptr;
    int32_t type = 0;         // the library's type of the filter shape
    char* relation = nullptr; // a filter by relation: its comparison text (owned)
};

struct DB_SearchFilters {
    int16_t count = 0;
    DB_SearchFilterSpec* specs = nullptr;
    ZE_SHAPE feature = nullptr; // the row's shape, uncompressed
    SG_SHAPE work = nullptr;    // the same for the library
    LONG* results = nullptr;    // the row's word per filter
};

void db_free_filters(DB_SearchFilters* f) {
    if (f == nullptr)
        return;
    for (int16_t i = 0; f->specs != nullptr && i < f->count; ++i) {
        if (f->specs[i].search != nullptr)
            SgSearchFree(f->specs[i].search);
        if (f->specs[i].geometry != nullptr)
            SgShapeFree(f->specs[i].geometry);
        std::free(f->specs[i].relation);
    }
    delete[] f->specs;
    delete[] f->results;
    if (f->feature != nullptr)
        ZES_shape_free(f->feature);
    if (f->work != nullptr)
        SgShapeFree(f->work);
    delete f;
}

int db_init_filters(_DB_StreamRecord* s, DB_SearchFilters** out) {
    db_free_filters(*out);
    *out = nullptr;
    const _ZE_LayerRecord* layer = db_stream_get_layer(s);
    if (layer == nullptr)
        return DB_SEARCH_NO_LAYER;
    auto* f = new (std::nothrow) DB_SearchFilters;
    if (f == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int16_t n = s->filter_count > 0 ? s->filter_count : 0;
    f->specs = new (std::nothrow) DB_SearchFilterSpec[size_t(n > 0 ? n : 1)];
    f->results = new (std::nothrow) LONG[size_t(n > 0 ? n : 1)]();
    if (f->specs == nullptr || f->results == nullptr ||
        ZES_shape_create(layer->coordref, &f->feature) != 0 ||
        SgShapeCreate(layer->coordref, &f->work) != 0) {
        db_free_filters(f);
        return ZE_OUT_OF_SVMEM;
    }
    f->count = n;
    int rc = 0;
    for (int16_t i = 0; rc == 0 && i < n; ++i) {
        const ZE_FILTER& filter = s->filters[i];
        if (filter.shape == nullptr) {
            rc = DB_SEARCH_NOT_A_SHAPE_FILTER;
            break;
        }
        DB_SearchFilterSpec& spec = f->specs[i];
        // A comparison by relation text: the row's matrix against the text.
        if (filter.method == kFilterByRelation) {
            bool no_memory = false;
            spec.relation = db_filter_relation_text(filter, &no_memory);
            if (spec.relation == nullptr) {
                rc = no_memory ? int(ZE_OUT_OF_SVMEM) : kFilterNoRelationText;
                break;
            }
        }
        // A filter this thread built before (the server's preparation, an
        // earlier search) is copied; any other is built and kept.
        spec.geometry = ZES_built_filter_copy(filter.shape, nullptr);
        if (spec.geometry == nullptr) {
            rc = SgShapeCreate(layer->coordref, &spec.geometry);
            if (rc == 0)
                rc = ZES_shape_to_sg(filter.shape, spec.geometry);
            if (rc == 0)
                ZES_built_filter_keep(filter.shape, spec.geometry, nullptr);
        }
        if (rc == 0)
            rc = SgSearchCreate(spec.geometry, int32_t(filter.method), &spec.search);
        if (rc == 0)
            rc = SgShapeGetType(spec.geometry, &spec.type);
        if (rc != 0)
            rc = rc == SG_OUT_OF_MEMORY ? int(ZE_OUT_OF_SVMEM) : ZES_map_shape_error_to_zel(rc);
    }
    if (rc != 0) {
        db_free_filters(f);
        return rc;
    }
    *out = f;
    return 0;
}

int db_get_feature(_DB_StreamRecord* s, DB_QueryStream* q, DB_SearchFilters* f, const void* value,
                   int64_t bytes, LONG* results, bool* passed) {
    *passed = false;
    int rc = db_query_copy_shape(s, q, value, bytes, f->feature);
    if (rc == 0)
        rc = ZES_feature_uncompress(1, f->feature, nullptr);
    if (rc == 0)
        rc = ZES_stored_shape_to_sg(f->feature, f->work);
    if (rc != 0)
        return rc;
    bool pass = true;
    for (int16_t i = 0; i < f->count; ++i) {
        const ZE_FILTER& filter = s->filters[i];
        int32_t mask = 0, matrix[9] = {0};
        const int r = SgsSrchComp(f->specs[i].search, f->work, int32_t(filter.method), &mask,
                                  matrix, s->filter_results ? 1 : 0);
        if (r == SG_OUT_OF_MEMORY)
            return ZE_OUT_OF_SVMEM;
        if (r != SG_SUCCESS && r != SG_FAILURE)
            return ZES_map_shape_error_to_zel(r);
        bool related = r == SG_SUCCESS;
        if (related && filter.method == kFilterByRelation) {
            // The matrix of the filter shape and the row's against the text.
            int32_t type = 0;
            SgShapeGetType(f->work, &type);
            const int e =
                SgEvaluateRelation(f->specs[i].type, type, mask, matrix, f->specs[i].relation);
            if (e != 0 && e != 1) {
                const int mapped = ZES_map_shape_error_to_zel(e);
                return mapped == -1 ? kFilterBadRelation : mapped;
            }
            related = e == 1;
        }
        f->results[i] = LONG(mask);
        if (related != (filter.truth != 0))
            pass = false;
    }
    *passed = pass;
    if (pass && results != nullptr && s->filter_results)
        std::memcpy(results, f->results, sizeof(LONG) * size_t(f->count));
    return 0;
}
