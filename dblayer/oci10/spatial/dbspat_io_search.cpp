// Spatial constraints of a query stream, the execution of its search and
// the fetch loop of search rows (dbspat_io_search.h).

#include "dbspat_io_search.h"

#include <cstdint>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbfeature_fetch.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbsdo_search_run.h"
#include "dbsrch_io.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "shapegeom.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

int db_search_prepare_list(_DB_StreamRecord* stream); // dbsrch_io.cpp

namespace {

enum : ULONG {
    kSpatIoSearchNoSpatialIndex = 0x40000000, // the layer keeps no spatial index
    kLoadOnly = 0x00100000,                   // the layer is in load-only mode
};

constexpr int kFinished = DB_SEARCH_FINISHED;
constexpr int kSpatIoSearchPlanJSF = 3, kPlanJSFA = 4, kSpatIoSearchPlanPoints = 6,
              kPlanPointsJSFA = 7;

// The column names the shape column answers to: the layer's spatial
// column, bare or after its table (or owner and table).
bool isShapeColumn(const _ZE_LayerRecord* layer, const WCHAR* column) {
    if (!column)
        return false;
    const WCHAR* col = layer->spatial_column;
    if (ZES_wstrcasecmp(column, col) == 0)
        return true;
    const size_t n = ZES_wstrlen(column), c = ZES_wstrlen(col);
    if (n <= c + 1 || column[n - c - 1] != u'.' || ZES_wstrcasecmp(column + n - c, col) != 0)
        return false;
    const std::u16string prefix(column, n - c - 1);
    const std::u16string table = layer->table;
    const std::u16string full = std::u16string(layer->owner) + u"." + table;
    return ZES_wstrcasecmp(prefix.c_str(), table.c_str()) == 0 ||
           ZES_wstrcasecmp(prefix.c_str(), full.c_str()) == 0;
}

// Whether a result column is a name alone (letters, digits, '_', '$',
// '#' and dots): no star, expression or function that could hold the shape.
bool plainName(const WCHAR* column) {
    if (!column || !*column)
        return false;
    for (const WCHAR* c = column; *c; ++c)
        if (!((*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z') ||
              (*c >= u'0' && *c <= u'9') || *c == u'_' || *c == u'$' || *c == u'#' || *c == u'.'))
            return false;
    return true;
}

} // namespace

int DB_stream_set_spatial_constraints(_DB_StreamRecord* stream, SHORT count, ZE_FILTER* filters,
                                      const int64_t search_envelope[4], LONG value) {
    if (!stream || !stream->conn || (count > 0 && !filters) || !search_envelope)
        return ZE_INVALID_POINTER;
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    _DB_StreamRecord* s = stream;
    db_clear_zel_error(s->conn);
    DB_stream_clear_xerr(s);
    for (SHORT i = 0; i < count; ++i)
        if (!ZES_is_search_method(filters[i].method))
            return ZE_INVALID_SEARCH_METHOD;
    // A layer without its spatial index (made without one, or left in
    // load-only mode by a load that did not finish) cannot be searched: it
    // says so rather than answer every row.
    const int64_t* area = search_envelope;
    if (count > 0 && area[2] >= area[0] && area[3] >= area[1] && s->layer != nullptr &&
        (s->layer->eflags & (kSpatIoSearchNoSpatialIndex | kLoadOnly)) != 0)
        return ZE_LAYER_NO_INDEX;
    DB_SearchState* st = db_stream_search(s);
    if (!st)
        return ZE_OUT_OF_SVMEM;
    // The previous filter set goes; the stream takes the new one over.
    db_filter_set_free(&st->filters);
    if (s->filters)
        ZES_filter_array_free(s->filters, s->filter_count);
    s->filters = filters;
    s->filter_count = count;
    s->spatial_constraints = count;
    st->value = value;
    st->filters.count = count;
    st->filters.filters = filters;
    st->filters.calc_masks = value != 0 ? 1 : 0;
    const int64_t* e = search_envelope;
    const bool valid = e[2] >= e[0] && e[3] >= e[1];
    st->is_search =
        valid && !(s->layer && (s->layer->eflags & kSpatIoSearchNoSpatialIndex)) ? 1 : 0;
    // An equal filter's build may wait for the search's candidates (its
    // build runs, with its refusal, when the search does not prove it);
    // the notes of the filters left waiting are this call's.
    ZES_waiting_filters_drop(true);
    // Without memory no set comes back, what was built of it freed.
    int rc = ZES_generate_feature_specs(count, filters, &st->filters.specs,
                                        st->is_search != 0 && value == 0);
    if (rc != 0)
        return rc;
    if (valid) {
        for (int i = 0; i < 4; ++i)
            s->search_bounds[i] = e[i];
    } else {
        s->search_bounds[0] = s->search_bounds[1] = INT64_MAX;
        s->search_bounds[2] = s->search_bounds[3] = 0;
    }
    return 0;
}

int DB_stream_reset_search_envelope(_DB_StreamRecord* stream, const int64_t search_envelope[4]) {
    if (!stream || !search_envelope)
        return ZE_INVALID_POINTER;
    DB_SearchState* st = db_stream_search(stream);
    if (!st)
        return ZE_OUT_OF_SVMEM;
    const int64_t* e = search_envelope;
    const bool valid = e[2] >= e[0] && e[3] >= e[1];
    st->is_search =
        valid && stream->filter_count > 0 &&
                !(stream->layer && (stream->layer->eflags & kSpatIoSearchNoSpatialIndex))
            ? 1
            : 0;
    if (valid) {
        for (int i = 0; i < 4; ++i)
            stream->search_bounds[i] = e[i];
    } else {
        stream->search_bounds[0] = stream->search_bounds[1] = INT64_MAX;
        stream->search_bounds[2] = stream->search_bounds[3] = 0;
    }
    return 0;
}

int db_stream_is_search(const _DB_StreamRecord* stream) {
    return stream && stream->search && stream->search->is_search && stream->layer ? 1 : 0;
}

int db_execute_search_queries(_DB_StreamRecord* stream) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = db_stream_search(s);
    if (!st || !s->layer)
        return st ? ZE_INVALID_POINTER : ZE_OUT_OF_SVMEM;
    _DB_ConnectionRecord* conn = s->conn;
    int32_t storage = 0;
    int rc = db_layer_get_storage_type(conn, s, s->layer->layer_id, &storage);
    if (rc != 0)
        return rc;
    st->storage = storage;
    // Only the grid's search answers a filter waiting for its build.
    if ((storage & (0x4000000 | 0x8000000 | 0x800000)) != 0 &&
        (rc = db_filter_set_build_waiting(&st->filters, true)) != 0)
        return rc;
    if (storage == 0x8000000) // SDO_GEOMETRY: the window search of dbsdo_search_run
        return db_sdo_search_execute(s);
    if (storage == 0x4000000) // ST_GEOMETRY: the envelope search of dbstgeom_search
        return db_stgeom_search_execute(s);
    if (storage & (0x4000000 | 0x8000000 | 0x800000))
        return DB_SEARCH_INVALID_STORAGE;
    // The attribute statement is left out when the shape column is the one
    // and only result column and no where clause keeps business rows out
    // (with one, the rows it keeps decide which features are found).
    const _ZE_QueryInfo* q = s->queryinfo;
    bool where = false;
    for (const WCHAR* w = s->where; w && *w && !where; ++w)
        where = *w != u' ' && *w != u'\t' && *w != u'\n' && *w != u'\r';
    const bool shapeOnly = q && q->num_columns == 1 && isShapeColumn(s->layer, q->columns[0]) &&
                           q->construct && q->construct->num_tables == 1 && !s->state_select &&
                           !where && !(s->keyset && s->keyset_id > 0) && !s->log_query;
    s->attribute_statement_needed = shapeOnly ? 0 : 1;
    s->shape_column_selected = shapeOnly ? 1 : 0;
    // Result columns that are plain names, none the shape column's: the
    // features found are never handed out with their shapes.
    bool shapeUnread = q != nullptr && q->columns != nullptr;
    for (LONG i = 0; shapeUnread && i < q->num_columns; ++i)
        shapeUnread = plainName(q->columns[i]) && !isShapeColumn(s->layer, q->columns[i]);
    st->filters.shape_unread = shapeUnread ? 1 : 0;
    // Business columns: the query's own attribute statement by id list.
    st->with_attributes = shapeOnly ? 0 : 1;
    // A versioned layer table's rows are the state's: they come with the
    // search statement, which reads them through the selection's subquery.
    const bool versioned = db_search_versioned_entry(s) >= 0;
    if (!shapeOnly && !versioned && (rc = db_search_attr_check(s)) != 0)
        return rc;
    db_cache_spatial_initialize(conn, s);
    // A where clause is an attribute constraint: the search statement
    // carries the business columns and applies the condition (JSFA, or its
    // points form), unless the query's texts or columns do not fit the
    // joined statement; then the rows come by id list as without one. A
    // plain query of the layer's table alone (one row a feature, no order,
    // key set or log file) reads its business columns in the search
    // statement too: one statement a search instead of the grid statement
    // and, for each batch with survivors, the id-list statement.
    bool ordered = false;
    for (const WCHAR* b = q ? q->by_clause : nullptr; b && *b && !ordered; ++b)
        ordered = *b != u' ' && *b != u'\t' && *b != u'\n' && *b != u'\r';
    const bool plain = !ordered && q && q->construct && q->construct->num_tables == 1 &&
                       !s->state_select && !(s->keyset && s->keyset_id > 0) && !s->log_query &&
                       db_search_rows_are_features(s);
    s->attribute_constraint = st->with_attributes && (where || versioned || plain) ? 1 : 0;
    int plan = db_set_query_plan(s);
    if (plan != kSpatIoSearchPlanJSF && plan != kPlanJSFA && plan != kSpatIoSearchPlanPoints &&
        plan != kPlanPointsJSFA)
        return DB_SEARCH_NOT_SUPPORTED;
    st->fetch_rows = 0;
    st->row_feature = -1;
    // Long binary values read by row id: the statement that carries the
    // business columns (the search statement, a versioned one among them,
    // or the id-list statement) carries the row ids of their tables (and
    // for a versioned table the row's branch address and state id) after
    // them and array-fetches their first pieces; a longer value is read
    // whole through its blob statement.
    // A versioned layer table's search always carries the business columns:
    // its statement joins the feature table beside the state's rows, so a
    // query that names the feature or grid rows' columns (the feature's
    // AREA, LEN or FID through the spatial column's name) reads them there.
    if (plan == kPlanJSFA || plan == kPlanPointsJSFA) {
        const bool attrInStatement = versioned || db_search_attr_in_statement(s);
        rc = attrInStatement ? db_search_attr_arrays(s) : DB_SEARCH_NOT_SUPPORTED;
        if (rc == DB_SEARCH_NOT_SUPPORTED && versioned)
            return rc;
        if (rc == DB_SEARCH_NOT_SUPPORTED) {
            plan = plan == kPlanJSFA ? kSpatIoSearchPlanJSF : kSpatIoSearchPlanPoints;
            s->query_plan = plan;
            st->fetch_rows = 0;
            rc = 0;
        }
        if (rc != 0) {
            if (s->xerr.zel_error == 0) {
                db_copy_dberrno_to_stream(conn, s);
                s->xerr.zel_error = rc;
            }
            return rc;
        }
    }
    const bool inStatement = plan == kPlanJSFA || plan == kPlanPointsJSFA;
    st->query_type = plan;
    if (st->cursor) {
        st->cursor->in_use = 0;
        st->cursor = nullptr;
    }
    // A statement that joins other tables than the layer's (or a key set,
    // or a log file's rows) is the stream's own: the cache knows its
    // cursors by their columns and clauses, not by their tables. A
    // versioned search's cursor is known by its whole text, and a joined
    // one runs on the stream's own (S_init_search).
    const bool joins = (q && q->construct && q->construct->num_tables > 1) ||
                       (s->keyset && s->keyset_id > 0) || s->log_query;
    if (inStatement && joins && !versioned)
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    if (versioned && !inStatement)
        return DB_SEARCH_NOT_SUPPORTED;
    DB_SearchCursor* node = nullptr;
    if (!(inStatement && joins) && !versioned &&
        db_cache_spatial_scan_by_id(conn, s, s->layer->layer_id, &node) == 0) {
        rc = db_cache_spatial_set_cursor_params(s, node);
        // The stream adopts the kept statement's arrays of its business
        // columns.
        if (rc == 0 && inStatement)
            rc = db_search_attr_take(s, node);
    } else {
        rc = db_init_spatial_query(s);
    }
    // The key set and the parameters of this execution, bound to the
    // statement that carries the query's condition (the id-list statement
    // binds its own).
    if (rc == 0 && inStatement)
        rc = db_search_bind_query(s, &st->cursor->sda);
    // The state values of the versioned rows.
    if (rc == 0 && versioned)
        rc = S_bind_version_state_id(s, &st->cursor->sda);
    if (rc == 0)
        rc = db_search_prepare_list(s);
    if (rc == 0 && st->with_attributes && !inStatement)
        rc = db_search_attr_prepare(s);
    if (rc != 0 && s->xerr.zel_error == 0) {
        db_copy_dberrno_to_stream(conn, s);
        s->xerr.zel_error = rc;
    }
    return rc;
}

int db_fetch_search_row(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                        int32_t* masks) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s->search;
    if (!st || !st->cursor)
        return ZE_INVALID_POINTER;
    if (st->storage == 0x8000000)
        return db_sdo_search_fetch(s, indicators, masks);
    if (st->with_attributes)
        return st->query_type == kPlanJSFA || st->query_type == kPlanPointsJSFA
                   ? db_search_row_fetch(s, values, indicators, masks)
                   : db_search_attr_fetch(s, values, indicators, masks);
    int rc = kFinished;
    if (st->started)
        rc = db_get_search_feature(s, masks);
    while (rc == kFinished) {
        rc = db_search_next_list(s);
        if (rc != 0 && rc != 1)
            return rc;
        rc = rc == 0 && st->survivors > 0 ? db_get_search_feature(s, masks) : kFinished;
    }
    if (rc == 0 && indicators)
        indicators[0] = st->feature && st->feature->numofpts > 0 ? 2 : 1;
    return rc;
}

int db_stream_layer_read_again(_DB_StreamRecord* stream) {
    constexpr LONG kTableGone = 942;
    _DB_StreamRecord* s = stream;
    _ZE_LayerRecord* old = s ? s->layer : nullptr;
    if (!old || !s->conn || s->xerr.ext_error != kTableGone)
        return 1;
    const LONG id = old->layer_id;
    const std::u16string name = std::u16string(old->owner) + u"." + old->table;
    double xy[3] = {0, 0, 0};
    SgCoordRefGetXY(old->coordref, &xy[0], &xy[1], &xy[2]);
    // The search's statements name the old tables: none of them runs again.
    DB_SearchState* st = s->search;
    if (st && st->cursor) {
        st->cursor->in_use = 0;
        st->cursor = nullptr;
    }
    if (st)
        db_search_attr_free(st);
    db_cache_spatial_free_layer(s->conn, id);
    // The feature side of the stream reads the old feature table.
    if (s->feat_fixed_ready)
        db_free_feature_array(s, 0);
    // Read again in its own slot: other streams of the connection hold the
    // same record (a record freed and read into another slot would leave
    // them an empty one, also when the table missing was not the layer's).
    db_layer_cache_expire(s->conn, id);
    if (DB_stream_set_layer(s, name.c_str(), nullptr) != 0 || !s->layer || s->layer->layer_id == id)
        return 1;
    double now[3] = {0, 0, 0};
    SgCoordRefGetXY(s->layer->coordref, &now[0], &now[1], &now[2]);
    if (now[0] != xy[0] || now[1] != xy[1] || now[2] != xy[2])
        return 1;
    ZES_print_zelerr(s->conn->error_log, 1, "Layer %U read again: id %d is now %d\n", name.c_str(),
                     static_cast<int>(id), static_cast<int>(s->layer->layer_id));
    db_clear_zel_error(s->conn);
    DB_stream_clear_xerr(s);
    return 0;
}
