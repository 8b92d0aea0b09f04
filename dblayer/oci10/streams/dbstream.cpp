// The stream record: set-up with its defaults, close (the end of one
// operation, leaving the stream reusable), free, and the record's small
// accessors.

#include "dbstream.h"
#include "dbblob_query.h"
#include "dbenv_flags.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dbarray.h"
#include "dbarray_fetch.h"
#include "dbautolog.h"
#include "dbconn.h"
#include "dblayer_cache.h"
#include "dbrowlock_io.h"
#include "dbspat_io.h"
#include "dbutil.h"
#include "dbvalue.h"
#include "sql_string.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Defaults of the six keyed values of the stream settings.
constexpr DB_STREAM_SPEC kSpecDefaults = {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 0};

// The empty extent: 2 to the power 63 as minimum at set-up, the 32-bit
// maximum after a close; maximums 0. Z and measure: +-9.999e35.
constexpr double kExtentEmptyInit = 9.223372036854776e18;
constexpr double kExtentEmptyClosed = 2147483647.0;
constexpr double kZmEmpty = 9.999e35;
constexpr int64_t kSearchBoundUnset = 9223372036854775807LL;

// Descriptors that the set-up initialises: the three primary ones, the blob
// statement, the default difference cursor and its companions, the default
// spatial cursor and its companion, five raster ones, two of the query
// state and the miscellaneous one. (The row-lock descriptor lives in the
// row-lock state.)
template <typename F> void forEachInitialSda(_DB_StreamRecord* s, F f) {
    f(&s->sda);
    f(&s->sda_companion[0]);
    f(&s->sda_companion[1]);
    f(&s->blob_sda);
    for (DB_SDA_DEF& d : s->diff_sda)
        f(&d);
    for (DB_SDA_DEF& d : s->spatial_sda)
        f(&d);
    for (int i = 0; i < 5; ++i)
        f(&s->raster_sda[i]);
    for (DB_SDA_DEF& d : s->query_state_sda)
        f(&d);
    f(&s->misc_sda);
}

// A descriptor that holds nothing and whose counts are cleared: what its
// set-up leaves and its free leaves, so freeing it would change nothing.
// The test reads the words in one pass, without a branch a field.
bool sdaIdle(const DB_SDA_DEF* d) {
    const DB_SDA_RETURNING& r = d->returning;
    const uintptr_t held =
        reinterpret_cast<uintptr_t>(d->stmthp) | reinterpret_cast<uintptr_t>(d->bindhp) |
        reinterpret_cast<uintptr_t>(d->dfnhp) | reinterpret_cast<uintptr_t>(d->errhp) |
        reinterpret_cast<uintptr_t>(d->bind_names) | reinterpret_cast<uintptr_t>(d->sql_text) |
        reinterpret_cast<uintptr_t>(r.values) | reinterpret_cast<uintptr_t>(r.indicators) |
        reinterpret_cast<uintptr_t>(r.lengths) | reinterpret_cast<uintptr_t>(r.rcodes);
    const uint32_t counts =
        uint32_t(d->nbnd_cols | d->nbnd_alloc | d->nbnd_names | d->ndfn_cols | d->ndfn_alloc |
                 d->names_fixed | d->status | d->rpc | d->rpc_counted | r.count | r.elements);
    return (held | counts) == 0;
}

void freeSda(DB_SDA_DEF* sda) {
    if (std::memcmp(sda->tag, "SdA", 4) == 0 && !sdaIdle(sda))
        db_sda_free(sda);
}

void setPositionMaps(_DB_StreamRecord* s) {
    for (int i = 0; i < DB_STREAM_POSITION_MAP; ++i) {
        s->engine_position[i] = -1;
        s->select_position[i] = -1;
    }
}

// The connection's SQL text builders: every free builder of the pool takes
// the pretty-print setting again (ZELPRETTYSQL set to anything turns it on);
// their buffers stay for reuse.
void resetSqlBuilders(_DB_ConnectionRecord* conn) {
    if (!conn)
        return;
    const int32_t pretty = db_env_pretty_sql() ? 1 : 0;
    for (SQLStringPoolNode* n = &conn->sql_strings; n; n = n->next)
        if (!n->in_use)
            n->string.pretty = pretty;
}

void freeText(WCHAR** a, WCHAR** b) {
    if (*b && *b != *a)
        std::free(*b);
    std::free(*a);
    *a = nullptr;
    *b = nullptr;
}

void freeFilters(_DB_StreamRecord* s) {
    if (s->filter_results) {
        for (int32_t i = 0; i < s->filter_count; ++i)
            std::free(s->filter_results[i]);
        std::free(s->filter_results);
        s->filter_results = nullptr;
    }
    if (s->filters)
        ZES_filter_array_free(s->filters, s->filter_count);
    s->filters = nullptr;
    s->filter_count = 0;
    s->spatial_constraints = 0;
}

void freeBlobs(_DB_StreamRecord* s) {
    db_free_blob_cursors(s);
}

} // namespace

void db_free_blob_cursors(_DB_StreamRecord* s) {
    if (s == nullptr)
        return;
    for (int32_t i = 0; i < s->blob_count && s->blobs; ++i) {
        DB_StreamBlob& b = s->blobs[i];
        std::free(b.buffer);
        std::free(b.rowid_text);
        std::free(b.text);
        if (!s->cached_cursor)
            std::free(b.lobs);
        if (b.sda) {
            freeSda(b.sda);
            std::free(b.sda);
        }
    }
    std::free(s->blobs);
    s->blobs = nullptr;
    s->blob_count = 0;
    s->blobs_present = 0;
    s->blob_rows_pending = 0;
    std::free(s->blob_select_extra);
    s->blob_select_extra = nullptr;
    s->blob_hidden = 0;
    s->blob_row_address = 0;
}

namespace {

void setOpenDefaults(_DB_StreamRecord* s) {
    s->query_plan = DB_STREAM_QUERY_PLAN_DEFAULT;
    s->feature_position = -1;
    s->first_row = 1;
    s->raster_position = -1;
    s->autolog_position = -1;
    s->shape_position = -1;
    setPositionMaps(s);
    s->tail_words[0] = s->tail_words[1] = -1;
    s->rowlock_bounds[0] = s->rowlock_bounds[1] = -1;
}

} // namespace

DB_STREAM_SPEC db_stream_spec_from_config(const ServerConfigRecord* config) {
    DB_STREAM_SPEC spec = kSpecDefaults;
    if (config) {
        const LONG keyed[6] = {config->minbufsize,   config->maxbufsize,  config->minbufobjects,
                               config->maxarraysize, config->attrbufsize, config->shapeptsbufsize};
        int32_t* out[6] = {&spec.min_size,       &spec.max_size,        &spec.min_objects,
                           &spec.max_array_size, &spec.attribute_bytes, &spec.shape_point_bytes};
        for (int i = 0; i < 6; ++i)
            if (keyed[i] > 0)
                *out[i] = keyed[i];
    }
    if (spec.max_array_size > DB_MAX_ARRAY_SIZE)
        spec.max_array_size = DB_MAX_ARRAY_SIZE;
    if (spec.max_array_size < 1)
        spec.max_array_size = 1;
    return spec;
}

int DB_stream_init(_DB_StreamRecord** out, _DB_ConnectionRecord* conn, WCHAR* user_name,
                   DB_STREAM_LABEL label, DB_STREAM_SPEC spec) {
    if (!out)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    if (!conn)
        return ZE_INVALID_POINTER;
    auto* s = static_cast<_DB_StreamRecord*>(std::calloc(1, sizeof(_DB_StreamRecord)));
    if (!s)
        return ZE_OUT_OF_SVMEM;
    *out = s;
    s->user_name = user_name;
    s->label = label;
    s->label.text[DB_STREAM_LABEL_BYTES - 1] = 0;
    s->dbms_release = conn->dbms_release;

    s->operation_mode = DB_STREAM_OP_NONE;
    setOpenDefaults(s);
    s->points_only = -1;
    s->feature_array_bytes = -1;
    for (int32_t& w : s->version_filter)
        w = -1;
    s->keyset_id = -1;
    s->keyset_state = -1;
    s->extent_minx = s->extent_miny = kExtentEmptyInit;
    s->extent_maxx = s->extent_maxy = 0;
    s->extent_minz = s->extent_minm = kZmEmpty;
    s->extent_maxz = s->extent_maxm = -kZmEmpty;

    // Settings of zero or negative sizes take the defaults; the
    // array is never larger than the layer's arrays are made for.
    s->spec = spec;
    const int32_t* def = &kSpecDefaults.min_size;
    int32_t* v = &s->spec.min_size;
    for (int i = 0; i < 6; ++i)
        if (v[i] <= 0)
            v[i] = def[i];
    if (s->spec.max_array_size > DB_MAX_ARRAY_SIZE)
        s->spec.max_array_size = DB_MAX_ARRAY_SIZE;

    forEachInitialSda(s, [conn](DB_SDA_DEF* d) { db_sda_init(conn, d); });
    resetSqlBuilders(conn);
    s->conn = conn;
    db_stream_misc_cursors_init(s);
    return 0;
}

int DB_stream_close(_DB_StreamRecord* s, int reset, int release) {
    if (!s)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;

    // 1. Pending row locks are written; a failure does not stop the close.
    if (s->rowlock && s->rowlock_pending > 0) {
        const int rc = DB_row_lock_flush(s);
        if (rc != 0)
            ZES_print_zelerr(conn ? conn->error_log : nullptr, 1,
                             "DB_stream_close: ZEL Error (%d).\n", rc);
    }
    // The layer query's definition kept for the next set-up of the same
    // query (what the steps below would free of it), or dropped.
    db_query_keep_on_close(s, release);
    if (release)
        db_query_kept_release(s);
    // 2.
    s->position = 0;
    s->operation_mode = DB_STREAM_OP_NONE;
    s->xml_flag = 0;
    s->raster_flag = 0;

    // 3-4. The attribute array and the attribute buffer go back.
    db_free_attribute_buffers(s, release);
    db_cache_free_attr_array(s);
    // A stream that releases its memory (every free does) gives back every
    // pooled buffer it holds: a freed stream's buffers would otherwise stay
    // taken until the connection closes.
    if (release)
        db_buffer_release_all(s);

    // The column sizes and types the describe gave (a cached cursor's are
    // the cursor's).
    if (!s->cached_cursor) {
        std::free(s->column_sizes);
        std::free(s->column_types);
    }
    s->column_sizes = nullptr;
    s->column_types = nullptr;
    s->array_columns = 0;

    // 5-6. Insert-array words, feature record and work buffers.
    s->insert_row_count = 0;
    s->buffered_rows = 0;
    std::free(s->feature);
    s->feature = nullptr;
    for (void*& w : s->feature_work) {
        std::free(w);
        w = nullptr;
    }

    // 7. Primary statements.
    freeSda(&s->sda);
    for (DB_SDA_DEF& d : s->sda_companion)
        freeSda(&d);
    freeSda(&s->lob_bind_sda);
    s->stmt_open = 0;
    s->select_has_feature = 0;
    s->feature_position = -1;
    s->first_row = 1;
    freeSda(&s->blob_sda);
    for (DB_SDA_DEF& d : s->diff_sda)
        freeSda(&d);

    // 8-9. Blobs and the texts built for the stream.
    freeBlobs(s);
    freeText(&s->select_text, &s->select_text2);
    freeText(&s->from_text, &s->from_text2);
    freeText(&s->where_text, &s->where_text2);
    std::free(s->extra_text);
    s->extra_text = nullptr;

    // 10. Position maps.
    setPositionMaps(s);

    // 11. The query description and the spatial-type column words.
    db_free_queryinfo(s);
    s->spatial_type_flag = 0;
    s->spatial_type_positions[0] = s->spatial_type_positions[1] = 0;
    std::free(s->sdo_text);
    s->sdo_text = nullptr;

    // 12-13. Spatial cursor, SQL string, cached-cursor flag, bounds, plan.
    for (DB_SDA_DEF& d : s->spatial_sda)
        freeSda(&d);
    if (s->sql) {
        db_release_SQLstring(conn, s->sql);
        s->sql = nullptr;
    }
    s->cached_cursor = 0;
    s->search_sda = nullptr;
    s->search_bounds[0] = s->search_bounds[1] = kSearchBoundUnset;
    s->query_plan = DB_STREAM_QUERY_PLAN_DEFAULT;
    s->shape_position = -1; // the plan of the next query is chosen afresh
    s->features_only = 0;
    s->state_select = nullptr; // the caller's, for one operation

    // 14. Spatial constraints only with reset.
    if (reset)
        freeFilters(s);
    // The automatic log of the operation's edit.
    db_autolog_forget(s);

    // 15. Layer and query state.
    s->position = 0;
    s->layer = nullptr;
    s->attribute_constraint = 0;
    s->joins_feature_table = 0;
    s->selects_spatial_column = 0;
    s->union_select = 0;
    s->feature_buffer_rows = s->feature_buffer_next = 0;

    // 17. Described column definitions only with release.
    if (release) {
        std::free(s->described);
        s->described = nullptr;
        s->described_columns = 0;
        std::free(s->column_defs);
        s->column_defs = nullptr;
        s->column_def_count = 0;
        std::free(s->column_tables);
        s->column_tables = nullptr;
        std::free(s->column_names_work);
        s->column_names_work = nullptr;
    }

    // 18. Row-lock state: the descriptor and bounds (the state itself goes
    // with the stream's free).
    s->rowlock_bounds[0] = s->rowlock_bounds[1] = -1;
    if (release)
        db_row_lock_release(s);

    // 19. Extent and spatial-index work buffer.
    s->extent_minx = s->extent_miny = kExtentEmptyClosed;
    s->extent_maxx = s->extent_maxy = 0;
    std::free(s->spix_work);
    s->spix_work = nullptr;

    // 20. Raster.
    for (DB_SDA_DEF& d : s->raster_sda)
        freeSda(&d);
    s->rastercolumn_id = 0;
    s->raster_position = -1;

    // Value slots of an edit stream.
    if (release)
        db_value_area_free(s);

    // The other groups' release calls, last registered first.
    for (int i = DB_STREAM_CLOSE_HOOKS - 1; i >= 0; --i)
        if (s->close_hooks[i])
            s->close_hooks[i](s, reset, release);

    // 21-23.
    resetSqlBuilders(conn);
    const int rc = db_stream_misc_cursors_free(s);
    freeSda(&s->misc_sda);
    s->describe_state = 0;
    s->describe_list = nullptr;
    s->describe_list_stmt = nullptr;
    s->buffered_insert = 0;
    s->tail_words[0] = s->tail_words[1] = -1;
    // The array blocks kept for a next statement go with the stream.
    if (release)
        db_spare_release(s);
    return rc;
}

int DB_stream_free(_DB_StreamRecord* stream) {
    return DB_stream_close(stream, 1, 1);
}

int db_stream_add_close_hook(_DB_StreamRecord* stream, DB_StreamCloseHook hook) {
    if (!stream || !hook)
        return ZE_INVALID_POINTER;
    for (DB_StreamCloseHook h : stream->close_hooks)
        if (h == hook)
            return 0;
    for (DB_StreamCloseHook& h : stream->close_hooks)
        if (!h) {
            h = hook;
            return 0;
        }
    return ZE_OUT_OF_SVMEM;
}

int DB_stream_set_operation_mode(_DB_StreamRecord* stream, unsigned mode) {
    if (!stream)
        return ZE_INVALID_POINTER;
    if (mode > DB_STREAM_OP_QUERY)
        return ZE_INVALID_PARAM_VALUE;
    stream->operation_mode = static_cast<int32_t>(mode);
    return 0;
}

int DB_stream_get_rastercolumn_id(_DB_StreamRecord* stream, LONG* id) {
    if (!stream || !id)
        return ZE_INVALID_POINTER;
    *id = stream->rastercolumn_id;
    return 0;
}

int DB_stream_set_rastercolumn_id(_DB_StreamRecord* stream, LONG id) {
    if (stream)
        stream->rastercolumn_id = id;
    return 0;
}

int DB_stream_set_layer(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* user) {
    if (!stream || !stream->conn)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = nullptr;
    const int rc =
        DB_layer_get_info_by_table_name(stream->conn, stream, table, nullptr, user, &layer);
    if (rc != 0)
        return rc;
    // The work area of column names starts with the layer's spatial column.
    if (!stream->column_names_work) {
        stream->column_names_work =
            static_cast<WCHAR*>(std::calloc(ZE_LAYER_NAME_LEN + 1, sizeof(WCHAR)));
        if (!stream->column_names_work)
            return ZE_OUT_OF_SVMEM;
    }
    ZES_wstrncpy(stream->column_names_work, layer->spatial_column, ZE_LAYER_NAME_LEN);
    stream->column_names_work[ZE_LAYER_NAME_LEN] = 0;
    stream->layer = layer;
    return 0;
}
