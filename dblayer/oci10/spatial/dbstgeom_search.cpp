// The spatial search of a query stream over an ST_GEOMETRY layer
// (dbstgeom_feat.h): the query's statement with the envelope condition, its
// array fetch through the attribute arrays, and the exact test of each
// row's shape against the stream's filters.

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbsdo_query.h"
#include "dbsdo_search.h"
#include "dbsdo_search_run.h"
#include "dbspat_io_search.h"
#include "dbsql_io.h"
#include "dbsrch_io.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

constexpr int kFinished = -4;

int stgeomSearchFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda, int rc) {
    if (rc > 0 || rc == ZE_DBMS_ERROR) {
        if (sda)
            db_stream_err(s, db_sda_oci_error(sda));
        if (s->xerr.zel_error == 0)
            s->xerr.zel_error = ZE_DBMS_ERROR;
        return ZE_DBMS_ERROR;
    }
    if (s->xerr.zel_error == 0)
        s->xerr.zel_error = rc;
    return rc;
}

void dropStatement(_DB_StreamRecord* s, DB_STGEOM_BUFFERS* x, int stgeomSearchFailed = 0) {
    if (x->query_kept) {
        // A kept statement stays prepared in the cache.
        db_query_search_release(s, &x->query_kept, stgeomSearchFailed);
        x->query_sda = nullptr;
    }
    if (x->query_sda) {
        db_sda_free(x->query_sda);
        delete x->query_sda;
        x->query_sda = nullptr;
    }
    x->query_search = 0;
}

} // namespace

void db_stgeom_query_free(_DB_StreamRecord* stream) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x)
        return;
    dropStatement(stream, x);
    x->query_position = -1;
    x->query_hidden = 0;
}

DB_SDA_DEF* db_stgeom_query_sda(_DB_StreamRecord* stream) {
    return db_stgeom_query_is_search(stream) ? stream->stgeom->query_sda : nullptr;
}

int db_stgeom_query_is_search(const _DB_StreamRecord* stream) {
    const DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    return x && x->query_search && x->query_sda && db_stream_is_search(stream) ? 1 : 0;
}

int db_stgeom_search_execute(_DB_StreamRecord* stream) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s ? db_stream_search(s) : nullptr;
    if (!st || !s->layer || !s->queryinfo || !s->queryinfo->construct)
        return st ? ZE_INVALID_POINTER : ZE_OUT_OF_SVMEM;
    if (!db_query_search_served(s))
        return DB_SEARCH_NOT_SUPPORTED;
    DB_STGEOM_BUFFERS* x = db_stgeom_section(s);
    if (!x)
        return ZE_OUT_OF_SVMEM;
    _ZE_LayerRecord* layer = s->layer;
    dropStatement(s, x);
    db_query_search_restart(st);

    // The statement: the query's own, its shape behind its columns when it
    // does not read it, and the envelope condition.
    const std::u16string reference = db_query_search_reference(s);
    if (reference.empty())
        return DB_SEARCH_NOT_SUPPORTED;
    // The layer's shape column must be one of the type (a layer record
    // that says ST_GEOMETRY over a column of another type is refused).
    int rc = db_stgeom_column_of_type(s->conn, layer);
    if (rc != 0)
        return stgeomSearchFailed(s, nullptr, rc);
    const std::u16string shape = reference + u"." + layer->spatial_column;
    const std::u16string text =
        db_query_search_text(s, shape, u"ST_EnvIntersects(" + shape + u",:1,:2,:3,:4) = 1 ");
    ZES_print_zelerr(s->conn->error_log, 1, "Search SQL: << %U >>\n\n", text.c_str());

    // The window: the search envelope in the layer's coordinates.
    SG_ENVELOPE box;
    if (SgsEnvelopeToPlane(layer->coordref, s->search_bounds, &box) != 0)
        return stgeomSearchFailed(s, nullptr, DB_SEARCH_COORD_RANGE);
    x->window[0] = box.minx;
    x->window[1] = box.miny;
    x->window[2] = box.maxx;
    x->window[3] = box.maxy;
    // The statement: kept in the connection's cache by its text, or the
    // stream's own.
    int taken = 0;
    if ((rc = db_query_search_cursor(s, text, &x->query_kept, &taken)) != 0)
        return rc;
    x->query_sda = x->query_kept ? &x->query_kept->sda : new (std::nothrow) DB_SDA_DEF();
    if (!x->query_sda)
        return ZE_OUT_OF_SVMEM;
    DB_SDA_DEF* sda = x->query_sda;
    if (!taken) {
        db_sda_init(s->conn, sda);
        sda->nbnd_cols = s->param_count + 4;
        sda->ndfn_cols = s->described_columns + (s->autolog ? 1 : 0) + db_query_blob_hidden(s) + 1;
        rc = db_stream_prepare_stmt(s, sda, text.c_str());
        if (rc == 0 && x->query_kept)
            x->query_kept->prepared = 1;
    }
    // The window is bound at every run: its values are the stream's.
    for (int k = 0; rc == 0 && k < 4; ++k) {
        char name[4] = {':', char('1' + k), 0, 0};
        rc = db_sda_bind_by_name(sda, name, &x->window[k], 8, oradrv::ext::FLT, nullptr, nullptr);
    }
    if (rc == 0 && s->param_count > 0)
        rc = db_stream_set_parameter_values(s, sda);
    if (rc == 0)
        rc = db_query_search_bind_state(s, sda);
    if (rc != 0) {
        rc = stgeomSearchFailed(s, sda, rc);
        dropStatement(s, x, 1);
        return rc;
    }
    // The rows come through the attribute arrays, laid out for this
    // statement; a later query without a search lays them out again. A
    // kept statement's arrays are its own, which the stream adopts.
    x->query_search = 1;
    s->executed = 0;
    s->finished = 0;
    rc = db_execute_sql(s);
    if (rc == 0 && x->query_kept)
        rc = db_search_attr_take_query(s, x->query_kept);
    if (rc != 0) {
        rc = stgeomSearchFailed(s, sda, rc);
        dropStatement(s, x, 1);
        return rc;
    }
    st->started = 1;
    return 0;
}

int db_stgeom_query_fetch_row(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                              int32_t* masks) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s ? s->search : nullptr;
    DB_STGEOM_BUFFERS* x = s ? s->stgeom : nullptr;
    if (!st || !x || !s->layer || x->query_position < 0)
        return ZE_INVALID_POINTER;
    if (st->status == kFinished)
        return kFinished;
    if (!st->feature && ZES_shape_create(s->layer->coordref, &st->feature) != 0)
        return ZE_OUT_OF_SVMEM;
    std::vector<int32_t> words(size_t(st->filters.count > 0 ? st->filters.count : 1), 0);
    const int32_t position = x->query_position;
    for (;;) {
        int rc = db_fetch_attr_row(s, values, indicators);
        if (rc == kFinished)
            st->status = kFinished;
        if (rc != 0)
            return rc;
        // The row's shape: the caller's value, else the search's own.
        _ZE_ShapeRecord* shape = nullptr;
        if (!x->query_hidden && values && values[position]) {
            if (indicators && indicators[position] != 2)
                continue; // no shape: meets no filter
            shape = static_cast<_ZE_ShapeRecord*>(values[position]);
        } else {
            rc = db_stgeom_query_row_shape(s, x->query_sda, s->current_row, st->feature);
            if (rc < 0)
                return stgeomSearchFailed(s, nullptr, rc);
            if (rc == 1)
                continue;
            shape = st->feature;
        }
        bool passed = false;
        rc = db_sdo_search_test_shape(s, shape, words.data(), words.size(), &passed);
        if (rc != 0)
            return stgeomSearchFailed(s, nullptr, rc);
        if (!passed)
            continue;
        if (masks && st->filters.count > 0)
            std::memcpy(masks, words.data(), sizeof(int32_t) * size_t(st->filters.count));
        return 0;
    }
}
