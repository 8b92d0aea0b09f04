/*
 * Creates, clears and ends the record that holds all of a stream's state in the DB2 layer.
 * Creation zero-fills it and then sets the fields whose empty value is not zero; a close puts
 * those same markers back, so the next operation starts from a known state. Closing runs in a
 * fixed order, because some releases read fields that later steps clear. Freed pointers are set to
 * null, which lets a close run again on a stream that is already closed. The setters at the end
 * store what an operation needs before its statement is built.
 */
#include "dbstream.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "shapegeom.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelrecords_io.h"
#include "zelshape.h"

using namespace db2cli;

namespace {

// 2^63: the first written feature sets the extent.
constexpr double kExtentXYMinAtCreation = 9.223372036854776e18;
// A close leaves the smaller x and y start that the close has always set.
constexpr double kExtentXYMinAtClose = 2147483647.0;
constexpr double kExtentZMMin = 9.999e35;

void db2s_reset_lineage_texts(_DB_ConnectionRecord* conn) {
    if (!conn)
        return;
    // The list holds addresses because an initializer list has const copies of its elements; the
    // reset has to reach the texts in the connection itself.
    for (DB_LineageValueSet* set :
         {&conn->state_lineage_a, &conn->state_lineage_b, &conn->state_sublineage_a,
          &conn->state_sublineage_b, &conn->state_past_sublineage})
        db_SQLstring_reset(&set->text);
}

// A minimum above its maximum marks the extent as empty: x and y run from xy_min down to 0, z and
// m from 9.999e35 down to -9.999e35.
void db2s_extent_empty(_DB_StreamRecord* s, double xy_min) {
    s->ext_minx = s->ext_miny = xy_min;
    s->ext_maxx = s->ext_maxy = 0;
    s->ext_minz = s->ext_minm = kExtentZMMin;
    s->ext_maxz = s->ext_maxm = -kExtentZMMin;
}

// Sets only the fields whose empty value is not zero, so it must come after the handle is zeroed,
// never before.
void db2s_attr_defaults(DB_AttrHandle* h) {
    h->rowid_position = -1;
    h->other_positions[0] = h->other_positions[1] = -1;
    h->next_marker = 1;
}

// Calls the owner's release function if there is a record. With forget false the pointer stays, so
// the next close calls the function again on the same record, and that function must bear repeated
// calls.
void db2s_release(_DB_StreamRecord* stream, DB_StreamOwned* owned, bool forget) {
    if (owned->record && owned->release)
        owned->release(stream, owned->record);
    if (forget) {
        owned->record = nullptr;
        owned->release = nullptr;
    }
}

// Takes the handle's address so that it can be nulled; a second close then finds nothing to free.
void db2s_drop(SQLHSTMT* stmt) {
    if (*stmt) {
        SQLFreeHandle(SQL_HANDLE_STMT, *stmt);
        *stmt = nullptr;
    }
}

// Frees the elements, then the list. Null elements are fine, but count must be the length the list
// was made with, or buffers leak or foreign memory is read.
void db2s_free_array(void** array, int32_t count) {
    if (!array)
        return;
    for (int32_t i = 0; i < count; ++i)
        std::free(array[i]);
    std::free(array);
}

} // namespace

// user and conn are kept as pointers and must outlive the stream, while name and spec are copied.
// A null spec leaves the settings zero.
int DB_stream_init(_DB_StreamRecord** stream, _DB_ConnectionRecord* conn, const WCHAR* user,
                   const char* name, const DB_STREAM_SPEC* spec) {
    *stream = static_cast<_DB_StreamRecord*>(std::calloc(1, sizeof(_DB_StreamRecord)));
    _DB_StreamRecord* s = *stream;
    if (!s)
        return -12;
    s->user = user;
    if (name) {
        // Copies at most 15 bytes and ends the text explicitly, since strncpy writes no terminator
        // when the name fills the space.
        std::strncpy(s->name, name, DB_STREAM_NAME_BYTES - 1);
        s->name[DB_STREAM_NAME_BYTES - 1] = 0;
    }
    if (spec)
        s->spec = *spec;
    // A request for 1000 rows becomes 250; smaller values, zero included, pass unchanged.
    if (s->spec.max_array_size > DB_MAX_ARRAY_SIZE)
        s->spec.max_array_size = DB_MAX_ARRAY_SIZE;

    s->shape_position = -1;
    s->rastercolumn_pos = -1;
    s->keyset_id = -1;
    s->keyset_index = -1;
    db2s_attr_defaults(&s->attr);
    s->feat.row = -1;
    s->row_lock_pair[0] = s->row_lock_pair[1] = -1;
    db2s_extent_empty(s, kExtentXYMinAtCreation);
    for (int64_t& v : s->search_env)
        v = 0;
    // Minimum x and y at INT64_MAX over maximum values of 0 make an envelope that no search has
    // set; DB_stream_close restores the same values.
    s->search_env[0] = s->search_env[1] = INT64_MAX;

    s->conn = conn;
    for (DB_CLI_DEF& def : s->stmts)
        db_cli_init(conn, &def);
    db2s_reset_lineage_texts(conn);
    return 0;
}

// With mode 1 a cached handle is only detached: its cursors are closed and the handle is wiped,
// nothing freed. Otherwise the handle's memory and statements are freed, and the column buffers go
// only with free_buffers, so a light close can keep them for reuse.
void db_free_attr_handle(DB_AttrHandle* h, int free_buffers, int mode) {
    // The cache entry is marked free first, because both paths below lose the pointer to its
    // in-use word.
    if (h->cached && h->cache_in_use)
        *h->cache_in_use = 0;
    if (mode == 1 && h->cached) {
        // The cache keeps its statements and buffers.
        if (h->hstmt)
            SQLFreeStmt(h->hstmt, SQL_CLOSE);
        if (h->hstmt2)
            SQLFreeStmt(h->hstmt2, SQL_CLOSE);
        std::memset(h, 0, sizeof *h);
        db2s_attr_defaults(h);
        return;
    }
    std::free(h->columns);
    h->columns = nullptr;
    std::free(h->values);
    h->values = nullptr;
    std::free(h->indicators);
    h->indicators = nullptr;
    std::free(h->lengths);
    h->lengths = nullptr;
    std::free(h->spares);
    h->spares = nullptr;
    std::free(h->where_text);
    h->where_text = nullptr;
    std::free(h->date_kinds);
    h->date_kinds = nullptr;
    db2s_free_array(reinterpret_cast<void**>(h->name_list), h->name_count);
    h->name_list = nullptr;
    h->name_count = 0;
    std::free(h->param_buffers);
    h->param_buffers = nullptr;
    // num_columns still gives the list's length here. It is zeroed further down; doing that
    // earlier would free the list and leak its buffers.
    db2s_free_array(h->date_buffers, h->num_columns);
    h->date_buffers = nullptr;
    if (h->describe && h->describe_free)
        h->describe_free(h->describe);
    h->describe = nullptr;
    h->describe_free = nullptr;
    db2s_drop(&h->hstmt);
    db2s_drop(&h->hstmt2);
    h->flags = 0;
    h->count = 0;
    h->cached = 0;
    h->cache_in_use = nullptr;
    h->own_feature = 0;
    h->shape_blob = nullptr;
    h->num_columns = 0;
    db2s_attr_defaults(h);
    if (h->lo_handles) {
        for (int32_t i = 0; i < h->lo_count; ++i)
            db_cli_lo_free(h->lo_handles[i]);
        std::free(h->lo_handles);
    }
    h->lo_handles = nullptr;
    h->lo_count = 0;
    if (free_buffers) {
        for (void**& buffers : h->column_buffers) {
            db2s_free_array(buffers, h->buffer_columns);
            buffers = nullptr;
        }
        h->buffer_columns = 0;
    }
}

// Must run before db_free_attr_handle, which clears the cached and own_feature marks read here.
// With mode 1 and a cached statement, neither the feature nor the cursor is freed, only forgotten.
void db_free_feat_handle(DB_FeatHandle* h, DB_AttrHandle* attr, int search_set, int feature_state,
                         int mode) {
    if (!(mode == 1 && attr && attr->cached)) {
        const bool owned = h->feature && attr && attr->own_feature;
        // For example, row -1 with search_set 1 frees the feature, while row 3 with feature_state
        // 1 and own_feature 0 passes this test but not the inner one, so the buffer stays with its
        // array.
        if (owned || (h->row < 0 && search_set) || feature_state == 1 || feature_state == 2) {
            // A buffer of a fetched array row belongs to the array.
            if (h->row < 0 || owned)
                ZES_comp_feature_free(h->feature);
        }
        db2s_drop(&h->cursor);
    }
    h->feature = nullptr;
    h->row = -1;
    h->count = 0;
    h->used = 0;
    h->prepared = 0;
}

// Failures of the lock flush and of the commit are logged and the close goes on, so the result is
// 0 in any case. A null stream counts as closed.
int DB_stream_close(_DB_StreamRecord* s, int full, int free_buffers) {
    if (!s)
        return 0;
    ZE_ERRLOG* log = s->conn ? s->conn->error_log : nullptr;
    // 1. The layer; pending row-lock additions.
    s->layer = nullptr;
    if (s->row_lock_pending && s->row_lock_flush) {
        int rc = s->row_lock_flush(s);
        if (rc != 0)
            ZES_print_zelerr(log, 0, "DB_stream_close: ZEL Error (%d).\n", rc);
    }
    s->row_lock_pending = 0;
    // 2. Marks; the coordinate reference with B.
    const int feature_state = s->feature_state;
    s->update_prepared = 0;
    s->feature_state = 0;
    if (free_buffers && s->coordref) {
        SgCoordRefFree(s->coordref);
        s->coordref = nullptr;
    }
    // 3. The query statement; attribute buffers, then the feature and
    //    attribute handles; the integer search envelope. A query read
    //    outside a user transaction ends its read with its statement: the
    //    tables it read are not held after it (a read on the Oracle layer's
    //    database takes no locks). So does a query prepared and never run
    //    (its execution refused, its layer gone): preparing it locked its
    //    tables too.
    const bool read = s->query.record != nullptr && s->conn != nullptr && !s->conn->user_trans;
    db2s_release(s, &s->query, true);
    if (read && db_commit_ddlsql(s->conn) != 0)
        ZES_print_zelerr(log, 0, "DB_stream_close: the read's commit failed.\n");
    db2s_release(s, &s->insert, true);
    db2s_release(s, &s->update, true);
    // A cached statement's buffers belong to the cache entry and must not be released with the
    // stream.
    if (s->attr.values && s->attr.columns && !s->attr.cached)
        db2s_release(s, &s->attr_buffers, true);
    db_free_feat_handle(&s->feat, &s->attr, s->search_set, feature_state, 1);
    s->search_set = 0;
    db_free_attr_handle(&s->attr, free_buffers, 1);
    s->search_env[0] = s->search_env[1] = INT64_MAX;
    s->search_env[2] = s->search_env[3] = 0;
    // The spatial filters stay for the stream's next query (a summary of
    // the rows they select, a search again); a full close lets them go.
    if (full) {
        if (s->filters != nullptr)
            ZES_filter_array_free(s->filters, s->filter_count);
        s->filter_count = 0;
        s->filters = nullptr;
        s->filter_results = 0;
    }
    // 4. Log ids; feature specifications at a full close.
    std::free(s->log_ids);
    s->log_ids = nullptr;
    s->log_id_count = 0;
    if (full)
        db2s_release(s, &s->feature_specs, true);
    // 5. Per-operation marks and the copy of the state-select parameters.
    s->array_insert = 0;
    s->executed = 0;
    s->versioned_insert = 0;
    s->operation = 0;
    s->rows_done = 0;
    // The copy can only be freed through its own function, so whoever stores the parameters must
    // set state_params_free too.
    if (s->state_select_params && s->state_params_free)
        s->state_params_free(s->state_select_params);
    s->state_select_params = nullptr;
    // 6. The automatic log.
    s->autolog_on = 0;
    s->autolog_def = nullptr;
    std::memset(s->autolog_record, 0, sizeof s->autolog_record);
    // 7. The versioned-update context.
    db2s_release(s, &s->versioned_update, true);
    // 8. Row locks.
    db2s_drop(&s->row_lock_cursor);
    std::memset(s->row_lock_table, 0, sizeof s->row_lock_table);
    s->row_lock_flags = 0;
    s->row_lock_pair[0] = s->row_lock_pair[1] = -1;
    s->row_lock_count = 0;
    std::free(s->row_lock_buffer);
    s->row_lock_buffer = nullptr;
    // 9. The extent.
    db2s_extent_empty(s, kExtentXYMinAtClose);
    // 10. The tile work buffer and the six statements.
    std::free(s->tile_work);
    s->tile_work = nullptr;
    for (DB_CLI_DEF& def : s->stmts)
        db_cli_free(&def);
    // 11. The raster column.
    s->raster_column[0] = s->raster_table[0] = s->block_table[0] = 0;
    s->rastercolumn_id = 0;
    s->rastercolumn_pos = -1;
    ZES_rasconstraint_free(s->rasconstraint);
    s->rasconstraint = nullptr;
    // 12. Row values with B.
    if (free_buffers) {
        std::free(s->column_values);
        s->column_values = nullptr;
        // The list is freed by the spec's array size, so that setting must not change between
        // making the rows and this close.
        db2s_free_array(s->row_values, s->spec.max_array_size);
        s->row_values = nullptr;
        if (s->fetched_large && s->large_free)
            s->large_free(s->fetched_large);
        s->fetched_large = nullptr;
    }
    // 13. Tile buffers.
    for (int i = 0; i < 2; ++i) {
        if (s->tile_buffer[i] && s->tile_bytes[i])
            ZES_buffer_free(s->tile_buffer[i], s->tile_bytes[i]);
        s->tile_buffer[i] = nullptr;
        s->tile_bytes[i] = 0;
    }
    std::memset(s->tile_record, 0, sizeof s->tile_record);
    // 14. The cursors of the versioned-delete record (the record stays).
    db2s_release(s, &s->versioned_delete, false);
    // 15. The connection's lineage texts.
    db2s_reset_lineage_texts(s->conn);
    // 16. Cache entries.
    s->versioned_insert_state = 0;
    s->describe_entry = nullptr;
    s->edit_entry = nullptr;
    // 17. XML column information.
    db2s_release(s, &s->xml, true);
    // 18. The keyset.
    s->keyset_id = -1;
    s->keyset = nullptr;
    s->keyset_index = -1;
    return 0;
}

// Pointers and counts are reset as well as freed, because DB_stream_free leaves the record itself
// in the server's hands afterwards.
void db_stream_release_record(_DB_StreamRecord* s) {
    if (!s)
        return;
    std::free(s->param_ind);
    s->param_ind = nullptr;
    s->param_ind_count = 0;
    std::free(s->param_copy);
    s->param_copy = nullptr;
    s->param_copy_count = 0;
    db2s_free_array(s->param_dates, s->param_dates_count);
    s->param_dates = nullptr;
    s->param_dates_count = 0;
    db_free_queryinfo(s);
    if (s->sref_memo)
        SgCoordRefFree(s->sref_memo);
    s->sref_memo = nullptr;
}

void DB_stream_free_record(_DB_StreamRecord* s) {
    if (!s)
        return;
    db_stream_release_record(s);
    std::free(s);
}

// The mode is unsigned, so a caller's -1 arrives as a huge value and is refused with -66. A close
// sets the operation back to 0.
int DB_stream_set_operation_mode(_DB_StreamRecord* stream, unsigned mode) {
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    // 0 none, 1 insert, 2 update or set-row, 3 query.
    if (mode > 3)
        return -66;
    stream->operation = static_cast<int32_t>(mode);
    return 0;
}

int DB_stream_set_rastercolumn_id(_DB_StreamRecord* stream, int32_t id) {
    stream->rastercolumn_id = id;
    return 0;
}

// Keeps the caller's params array by pointer and writes lengths into it, so the array must stay
// alive and writable while the parameters are in use. The stream's own arrays only grow.
int DB_stream_set_parameter_info(_DB_StreamRecord* s, int16_t count, DB_ParamDesc* params,
                                 void* value) {
    if (count < 0 || (count > 0 && !params))
        return -65;
    if (count > s->param_ind_count) {
        auto* ind = static_cast<SQLLEN*>(std::calloc(static_cast<size_t>(count), sizeof(SQLLEN)));
        if (!ind)
            return -12;
        std::free(s->param_ind);
        s->param_ind = ind;
        s->param_ind_count = count;
    }
    // Grows the list while keeping buffers made earlier: going from 2 to 3 parameters copies slots
    // 0 and 1 and leaves slot 2 null until a type 7 parameter needs it.
    if (count > s->param_dates_count) {
        auto** dates = static_cast<void**>(std::calloc(static_cast<size_t>(count), sizeof(void*)));
        if (!dates)
            return -12;
        if (s->param_dates)
            std::memcpy(dates, s->param_dates, sizeof(void*) * s->param_dates_count);
        std::free(s->param_dates);
        s->param_dates = dates;
        s->param_dates_count = count;
    }
    for (int16_t i = 0; i < count; ++i) {
        // Fixed-size types get their byte length here whatever the caller gave; other types keep
        // the caller's length.
        switch (params[i].type) {
        case 1:
            params[i].length = 2;
            break;
        case 2:
        case 3:
            params[i].length = 4;
            break;
        case 4:
        case 11:
            params[i].length = 8;
            break;
        case 7:
            params[i].length = 16;
            // A buffer left from an earlier call in the same slot is used again.
            if (!s->param_dates[i]) {
                s->param_dates[i] = std::calloc(1, 16);
                if (!s->param_dates[i])
                    return -12;
            }
            break;
        default:
            break;
        }
    }
    // Stored last, so a -12 above leaves the previous count, descriptions and value in force.
    s->param_count = count;
    s->params = params;
    s->param_value = value;
    return 0;
}

// Accepts any mode and stores nothing; the result 0 does not mean that a mode took effect.
int DB_stream_set_invalidshape_mode(_DB_StreamRecord*, int) {
    return 0;
}

int db_stream_save_connection_flags(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    return db_stream_keep_state_select_params(conn, stream);
}
