// The window search of layers kept in an SDO_GEOMETRY column.

#include "dbsdo_search_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbget_layer.h"
#include "dboci.h"
#include "dbsdo_feat.h"
#include "dbsdo_query.h"
#include "dbsdo_search.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "spatial_test.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// Runs a window search on an SDO layer and hands back the matching rows one at a time.
// db_sdo_search_execute builds the statement, takes a cursor from the connection's cache or the
// stream's own, binds the window and executes; queries that want more than the shape go to
// db_sdo_query_search_execute instead. db_sdo_search_fetch then reads row after row and applies
// the search's filters to each shape, since the database has only compared it with the window.
// Both work on the stream's DB_SearchState, whose cursor, status and feature carry over between
// calls.
enum { kSdoSearchRunFinished = -4, kSdoSearchRunNoData = 1403 };

// The query is the layer's shape column alone over its own table.
bool shapeOnly(const _DB_StreamRecord* s) {
    // A state selection, an active keyset, a second table or a second column each need the query's
    // own statement, so any of them rules out the short form.
    const _ZE_QueryInfo* q = s->queryinfo;
    if (q == nullptr || q->num_columns != 1 || q->construct == nullptr ||
        q->construct->num_tables != 1 || s->state_select != nullptr ||
        (s->keyset != nullptr && s->keyset_id > 0))
        return false;
    // A where clause of nothing but blanks counts as none.
    for (const WCHAR* w = s->where; w != nullptr && *w != 0; ++w)
        if (*w != u' ' && *w != u'\t' && *w != u'\n' && *w != u'\r')
            return false;
    const WCHAR* c = q->columns[0];
    const WCHAR* col = s->layer->spatial_column;
    const size_t n = ZES_wstrlen(c), k = ZES_wstrlen(col);
    // Accepts the bare or the qualified name. For "ROADS.SHAPE" and SHAPE, n is 11 and k is 5:
    // unit 5 is the dot and the tail from unit 6 matches. "MYSHAPE" fails because no dot stands
    // before the tail.
    return ZES_wstrcasecmp(c, col) == 0 ||
           (n > k + 1 && c[n - k - 1] == u'.' && ZES_wstrcasecmp(c + n - k, col) == 0);
}

// Positive codes come from the database: its error is copied to the stream and the caller gets
// ZE_DBMS_ERROR. Other codes pass through unchanged and are noted only if the stream has no error
// yet, so the first cause survives.
int sdoSearchRunFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda, int rc) {
    if (rc > 0 || rc == ZE_DBMS_ERROR) {
        db_stream_err(s, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    if (s->xerr.zel_error == 0)
        s->xerr.zel_error = rc;
    return rc;
}

// A kept cursor whose run failed leaves the cache; the stream's own
// statement is the search's again.
void giveBack(_DB_StreamRecord* s, DB_SearchState* st, DB_SearchCursor** node) {
    if (*node != nullptr)
        db_query_search_release(s, node, 1);
    st->cursor = &st->own;
    st->cached = 0;
}

} // namespace

int db_sdo_search_execute(_DB_StreamRecord* stream) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s != nullptr ? db_stream_search(s) : nullptr;
    if (st == nullptr || s->layer == nullptr)
        return st ? ZE_INVALID_POINTER : ZE_OUT_OF_SVMEM;
    // Business columns: the query's own statement with the window.
    if (!shapeOnly(s))
        return db_sdo_query_search_execute(s);
    db_sdo_query_free(s);
    _ZE_LayerRecord* layer = s->layer;
    // The cursor of the preceding search may be a cached one. It has to be marked free before
    // st->cursor moves on, because no other pointer to it is held here.
    if (st->cursor != nullptr)
        st->cursor->in_use = 0;
    db_search_cursor_free(&st->own);
    st->cursor = &st->own;
    st->cached = 0;
    st->started = 0;
    st->with_attributes = 0;
    st->status = 0;

    // The statement: the shape and the row id of the rows in the window.
    s->selects_spatial_column = 0;
    // With no described columns the shape is item 0 and the row id item 1, which matches the
    // defines at positions 1 and 2 below.
    s->described_columns = 0;
    SQLStringBuilder* sql = nullptr;
    int rc = db_get_SQLstring(s->conn, &sql);
    if (rc != 0)
        return rc;
    rc = db_SQLstring_concat(sql, "SELECT ");
    if (rc == 0)
        rc = S_add_spatialtype_feature_columns(s, sql, 0, 0, layer->table, layer->spatial_column);
    if (rc == 0)
        rc = db_SQLstring_concat(sql, " FROM");
    if (rc == 0)
        rc = db_add_spatialtype_spatial_query(s, sql, 1);
    // The text is copied because the builder that owns it is released on the next line, on success
    // and failure alike.
    std::u16string text = rc == 0 ? std::u16string(sql->text) : std::u16string();
    db_release_SQLstring(s->conn, sql);
    if (rc != 0)
        return sdoSearchRunFailed(s, &st->own.sda, rc);
    ZES_print_zelerr(s->conn->error_log, 1, "Search SQL: << %U >>\n\n", text.c_str());

    // The window: the search envelope in the layer's coordinates.
    SG_ENVELOPE box;
    // Done before the window is made, so a failure here has no collections to free.
    if (SgsEnvelopeToPlane(layer->coordref, s->search_bounds, &box) != 0)
        return sdoSearchRunFailed(s, &st->own.sda, DB_SEARCH_COORD_RANGE);
    const double envelope[4] = {box.minx, box.miny, box.maxx, box.maxy};
    // Read back from the flag the statement writer has just set, so the binds follow the form that
    // was really written.
    const bool geodetic = (s->spatial_type_flag & DB_SDO_WINDOW_GEODETIC) != 0;
    DB_SdoWindowBinds window;
    rc = db_sdo_window_make(s->conn, envelope, 0, &window);
    if (rc != 0)
        return sdoSearchRunFailed(s, &st->own.sda, rc);

    // The statement: kept in the connection's cache by its text, or the
    // stream's own.
    DB_SearchCursor* node = nullptr;
    int taken = 0;
    // The text holds placeholders instead of coordinates, so one kept statement serves different
    // windows on the same layer. A null node means the stream's own cursor is used; taken means
    // the statement is already prepared.
    rc = db_query_search_cursor(s, text, &node, &taken);
    if (rc != 0) {
        db_sdo_window_free(s->conn, &window);
        return rc;
    }
    DB_SearchCursor* c = node != nullptr ? node : &st->own;
    st->cursor = c;
    st->cached = node != nullptr ? 1 : 0;
    // The row id of each fetched row (one row a fetch), in the cursor's
    // own memory.
    if (c->block == nullptr)
        c->block = static_cast<unsigned char*>(std::calloc(1, 16));
    if (c->block == nullptr) {
        db_sdo_window_free(s->conn, &window);
        giveBack(s, st, &node);
        return ZE_OUT_OF_SVMEM;
    }
    // The 16-byte block holds the row id at its start and the null indicator at byte 8.
    c->fids = reinterpret_cast<int32_t*>(c->block);
    c->inds = reinterpret_cast<int16_t*>(c->block + 8);
    DB_SDA_DEF* sda = &c->sda;
    // Only a new cursor is initialised; doing it to a kept one would discard its prepared
    // statement. Five binds cover the viewport form, and the two defines are shape and row id.
    if (!taken) {
        db_sda_init(s->conn, sda);
        sda->nbnd_cols = 5;
        sda->ndfn_cols = 2;
    }
    // A kept statement: the stream's spatial-type buffers made ready for
    // it and its work shape on the layer's reference.
    rc = taken ? S_set_sqltype_attr_params(s) : db_sqltype_allocate_define_buffers(s);
    if (rc == 0 && taken)
        rc = db_sqltype_check_feature_coordrefs(s);
    if (rc == 0 && !taken) {
        rc = db_stream_prepare_stmt(s, sda, text.c_str());
        c->prepared = rc == 0 ? 1 : 0;
    }
    // Repeated for a kept statement too: the window is a local variable, so the addresses bound by
    // an earlier search are no longer valid.
    if (rc == 0)
        rc = db_sdo_window_bind(sda, &window, 1, geodetic ? 1 : 0);
    if (rc == 0)
        rc = db_sqltype_define_columns(s, sda, 1);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 2, c->fids, sizeof(int32_t), oradrv::ext::INT, c->inds,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(sda, 0, DB_EXEC_DEFAULT);
    // The window's values went with the execution.
    db_sdo_window_free(s->conn, &window);
    if (rc != 0) {
        // The error is read from the cursor's own handle, so this must come before giveBack
        // releases that cursor.
        rc = sdoSearchRunFailed(s, sda, rc);
        giveBack(s, st, &node);
        return rc;
    }
    c->in_use = 1;
    st->started = 1;
    return 0;
}

// Runs the stream's filters on a single shape by passing arrays of one. words must have room for
// one entry per filter and is cleared first; passed is set only when the test itself succeeds.
int db_sdo_search_test_shape(_DB_StreamRecord* stream, _ZE_ShapeRecord* shape, int32_t* words,
                             size_t count, bool* passed) {
    _ZE_ShapeRecord* one[1] = {shape};
    int32_t* rows[1] = {words};
    int ok = 0;
    int32_t ids[1] = {0};
    std::fill(words, words + count, 0);
    const int rc = ZES_test_features(1, one, nullptr, 1, stream->layer, &stream->search->filters,
                                     rows, &ok, ids);
    if (rc != 0)
        return rc == -999 ? ZE_OUT_OF_SVMEM : rc;
    *passed = ok != 0;
    return 0;
}

int db_sdo_search_fetch(_DB_StreamRecord* stream, SHORT* indicators, int32_t* masks) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s != nullptr ? s->search : nullptr;
    if (st == nullptr || st->cursor == nullptr || s->layer == nullptr)
        return ZE_INVALID_POINTER;
    // The end is remembered, so further calls do not fetch from an exhausted cursor. The next
    // execute resets the status.
    if (st->status == kSdoSearchRunFinished)
        return kSdoSearchRunFinished;
    DB_SDA_DEF* sda = &st->cursor->sda;
    // Created on the first fetch and then refilled for each row, so a caller must use the shape
    // before fetching again.
    if (st->feature == nullptr && ZES_shape_create(s->layer->coordref, &st->feature) != 0)
        return ZE_OUT_OF_SVMEM;
    // At least one word is kept, so the pointer passed on is usable even when the search has no
    // filters.
    std::vector<int32_t> words(size_t(st->filters.count > 0 ? st->filters.count : 1), 0);
    for (;;) {
        int rc = db_sda_fetch(sda, 1);
        // Oracle reports the end of the rows as error 1403, which is the normal finish here and
        // not a failure.
        if (rc == kSdoSearchRunNoData) {
            st->status = kSdoSearchRunFinished;
            return kSdoSearchRunFinished;
        }
        if (rc != 0)
            return sdoSearchRunFailed(s, sda, rc);
        rc = db_sqltype_get_feature(s, 0, st->feature);
        if (rc != 0)
            return sdoSearchRunFailed(s, sda, rc);
        if (s->sdo != nullptr && s->sdo->null_geometry)
            continue; // no shape: meets no filter
        // An indicator of -1 marks a NULL row id, which becomes 0. On a table without a row-id
        // column that holds for every row.
        const int32_t fid = st->cursor->inds[0] == -1 ? 0 : st->cursor->fids[0];
        st->feature->fid = fid;
        // The fetch gives the feature compressed, as the grid search reads it.
        bool passed = false;
        rc = db_sdo_search_test_shape(s, st->feature, words.data(), words.size(), &passed);
        if (rc != 0)
            return sdoSearchRunFailed(s, sda, rc);
        if (!passed)
            continue;
        // The outputs are written only for a row that passed, so rejected rows leave the caller's
        // buffers alone. masks needs room for one word per filter.
        st->current_fid = fid;
        if (masks != nullptr)
            std::memcpy(masks, words.data(), sizeof(int32_t) * size_t(st->filters.count));
        // 2 reports a shape with points, 1 an empty one. Rows whose geometry is NULL were skipped
        // above.
        if (indicators != nullptr)
            indicators[0] = st->feature->numofpts > 0 ? 2 : 1;
        return 0;
    }
}
