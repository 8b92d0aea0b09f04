// Buffered array inserts: the value area of an insert stream, rows copied
// into array buffers and the INSERT run once per buffer (see dbinsert.h).
//
// Rows are executed when their buffer is full, when the AUTOCOMMIT
// interval asks for it, and when the server flushes the stream. A row is
// never dropped while it waits: a commit only commits what the buffers have
// written, and only a failed array execute drops its own buffer (the
// failure is returned and the transaction rolled back).

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbinsert.h"
#include "dbinsert_values.h"
#include "dbraster_io.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "dbvalue.h"
#include "zelerrlog.h"
#include "zelrecords.h"
#include "zelschema.h"

namespace {

int arraySize(_DB_StreamRecord* stream) {
    int n = stream->spec.max_array_size;
    if (n <= 0)
        n = DB_EDIT_ARRAY_ROWS;
    return n > DB_EDIT_MAX_ARRAY_ROWS ? DB_EDIT_MAX_ARRAY_ROWS : n;
}

int arrayLimit(_DB_StreamRecord* stream) {
    const _ZE_ServerInfoRecord* config = stream->conn->server_config;
    if (config && config->max_array_bytes > 0)
        return config->max_array_bytes;
    return DB_EDIT_ARRAY_LIMIT;
}

// A buffer that failed is not written: its failure (kept on the stream)
// ends any user transaction and rolls back, and the buffer's rows and
// shapes are dropped. The statements stay prepared and bound, so that the
// stream can go on with new rows.
void abandonBuffer(_DB_StreamRecord* stream) {
    ZE_ERRORW saved;
    DB_stream_get_xerr(stream, &saved);
    DB_trans_updt_rollback(stream->conn);
    DB_trans_user_rollback(stream->conn);
    DB_stream_set_xerr(stream, &saved);
    if (stream->values)
        stream->values->row_count = 0;
    if (stream->edit)
        stream->edit->total = 0;
    db_drop_features(stream);
    db_stgeom_drop_rows(stream, 1);
}

// An ST_GEOMETRY batch: its area locked, its rows executed as one array,
// then its points written into the locators the rows returned.
int executeStRows(_DB_StreamRecord* stream, DB_EditStream* e) {
    if (stream->values == nullptr || stream->values->row_count == 0)
        return 0;
    int rc = db_stgeom_lock_batch(stream);
    if (rc != 0) {
        db_copy_dberrno_to_stream(stream->conn, stream);
        db_stgeom_drop_rows(stream, 0); // no lock to give back
        abandonBuffer(stream);
        return rc;
    }
    rc = db_execute_attributes(stream);
    if (rc != 0)
        return rc; // the batch is dropped, its lock given back
    return db_stgeom_write_buffered_points(stream, &e->sda, 1);
}

} // namespace

int DB_stream_init_array_insert(_DB_StreamRecord* stream, int16_t column_count,
                                const ZE_COLUMN_DEFW* column_definitions, int buffered) {
    if (!stream || !stream->conn)
        return -65;
    DB_EditStream* e = stream->edit;
    if (!e || e->kind != DB_EDIT_INSERT || !e->sda_ready)
        return -65;
    // The value area is laid out once per stream.
    if (e->values_ready)
        return 0;
    try {
        int rc = db_edit_take_column_defs(stream, e, column_count, column_definitions,
                                          "DB_init_array_insert");
        if (rc != 0)
            return rc;
        // A LOB, raster or XML column, or a row the caller does not
        // buffer, is written at once (decided on the whole column list).
        bool raster = false;
        for (int i = 0; i < column_count; ++i)
            raster = raster || column_definitions[i].zel_type == ZE_RASTER_TYPE;
        e->single_row =
            (e->has_lob || e->has_xml || raster || e->sdo_shape || buffered != 1) ? 1 : 0;
        if (e->single_row) {
            rc = db_edit_values_single(stream, e, DB_EDIT_NUMBER_INSERT);
        } else {
            e->array_size = arraySize(stream);
            e->array_limit = arrayLimit(stream);
            rc = db_edit_values_array(stream, e);
            // The shapes of a layer go into a batch as large as the buffer;
            // an ST_GEOMETRY batch holds at most the stream's objects.
            if (rc == 0 && db_feature_edit_active(stream))
                rc = db_allocate_insert_feature_array(stream, e->rows_per_buffer);
            if (rc == 0 && e->st_shape && e->rows_per_buffer > db_stgeom_row_capacity(stream))
                e->rows_per_buffer = db_stgeom_row_capacity(stream);
        }
        if (rc != 0) {
            db_edit_values_free(stream, e);
            return rc;
        }
        e->values_ready = 1;
        // The tiles of the stream's raster column go in beside its rows.
        return db_raster_edit_setup(stream);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_commit_insert_array(_DB_StreamRecord* stream) {
    DB_EditStream* e = stream->edit;
    if (db_transaction_commit(stream->conn) != 0) {
        db_stream_err(stream, db_oci_get_trans_error(stream->conn));
        return DB_ERR_DBMS;
    }
    if (e)
        e->total = 0;
    return 0;
}

int db_execute_attributes(_DB_StreamRecord* stream) {
    DB_EditStream* e = stream->edit;
    if (!e || !e->sda_ready)
        return -65;
    DB_ValueArea* a = stream->values;
    if (!a || a->row_count == 0)
        return 0;
    int rc = db_sda_execute_stmt(&e->sda, uint32_t(a->row_count), DB_EXEC_DEFAULT);
    if (rc == 0) {
        a->row_count = 0;
        e->attributes_flushed = 1;
        return 0;
    }
    DB_OCI_ERROR err = db_sda_oci_error(&e->sda);
    ZES_print_zelerr(stream->conn->error_log, 0, "db_execute_attributes OCI Execute Error (%d).\n",
                     static_cast<int>(err.code));
    db_stream_err(stream, err);
    abandonBuffer(stream);
    return DB_ERR_DBMS;
}

int db_execute_all_buffers(_DB_StreamRecord* stream) {
    DB_EditStream* e = stream->edit;
    if (!e)
        return -65;
    if (e->st_shape) {
        const int rc = executeStRows(stream, e);
        e->attributes_flushed = 0;
        return rc;
    }
    // The buffer's shapes are written before its rows.
    int rc = 0;
    if (db_feature_edit_active(stream) && (rc = db_execute_features(stream)) != 0)
        abandonBuffer(stream);
    if (rc == 0)
        rc = db_execute_attributes(stream);
    e->attributes_flushed = 0;
    return rc;
}

int db_buffer_attributes(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                         int32_t fid) {
    DB_EditStream* e = stream->edit;
    if (!e || !e->values_ready || e->single_row)
        return -65;
    DB_ValueArea* a = stream->values;
    int rc;
    if (e->attributes_flushed && a->row_count > 0) {
        rc = db_execute_attributes(stream);
        if (rc != 0)
            return rc;
        if (db_auto_commit_buffers(stream->conn) == 1 && (rc = db_commit_insert_array(stream)) != 0)
            return rc;
        e->attributes_flushed = 0;
    }
    rc = S_copy_row_data(stream, indicators, values, 1);
    if (rc != 0)
        return rc;
    // A shape's row holds its feature id.
    if (e->shape_column >= 0 && fid != 0)
        std::memcpy(db_value_slot(stream, e->shape_column, a->row_count - 1), &fid, sizeof fid);
    ++e->total;
    if (a->row_count >= e->rows_per_buffer) {
        rc = db_execute_all_buffers(stream);
        if (rc != 0)
            return rc;
        if (db_auto_commit_buffers(stream->conn) == 1)
            return db_commit_insert_array(stream);
        return 0;
    }
    if (db_auto_commit_buffers(stream->conn) == 1) {
        rc = db_execute_all_buffers(stream);
        if (rc != 0)
            return rc;
        return db_commit_insert_array(stream);
    }
    return 0;
}

int DB_stream_flush_buffered_inserts(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn)
        return -65;
    DB_EditStream* e = stream->edit;
    if (e && e->kind == DB_EDIT_INSERT && e->values_ready && !e->single_row && stream->values &&
        stream->values->row_count > 0) {
        int rc = db_execute_all_buffers(stream);
        if (rc != 0)
            return rc;
    }
    return DB_trans_auto_commit_control(stream->conn);
}
