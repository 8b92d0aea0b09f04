// What the per-connection server reads of a layer stream, and the one
// statement it runs on a stream's connection.
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "zeldb_streams.h"

// Gives access to single fields of a stream record and runs one-off SQL on the stream's
// connection. The accessors hand back the stream's own pointers, not copies, and accept a null
// stream: getters then return a fallback and setters do nothing. Only DB_stream_execute_sql
// reaches the database, through a statement area that lives for that one call.
_DB_ConnectionRecord* DB_stream_connection(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->conn : nullptr;
}

_ZE_LayerRecord* DB_stream_layer(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->layer : nullptr;
}

const _ZE_QueryInfo* DB_stream_queryinfo(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->queryinfo : nullptr;
}

ZE_FILTER* DB_stream_filters(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->filters : nullptr;
}

int32_t DB_stream_filter_count(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->filter_count : 0;
}

// Gives 1 only with at least one filter and a search whose value is nonzero; a missing search
// means 0 here but 1 in DB_stream_search_with_attributes.
int DB_stream_filter_masks_wanted(const _DB_StreamRecord* stream) {
    return stream != nullptr && stream->filter_count > 0 && stream->search != nullptr &&
                   stream->search->value != 0
               ? 1
               : 0;
}

int DB_stream_search_with_attributes(const _DB_StreamRecord* stream) {
    // Without a search the stream's shape is no search's own either.
    return stream == nullptr || stream->search == nullptr || stream->search->with_attributes ? 1
                                                                                             : 0;
}

// Column numbers start at 1: with three definitions, 1 to 3 map to indexes 0 to 2, while 0 and 4
// give null. The result points into the stream's array, so writing through it changes the stream.
ZE_COLUMN_DEFW* DB_stream_column_def(_DB_StreamRecord* stream, int number) {
    if (stream == nullptr || stream->column_defs == nullptr || number < 1 ||
        number > stream->column_def_count)
        return nullptr;
    return &stream->column_defs[number - 1];
}

_DB_StateSelect* DB_stream_state_select(const _DB_StreamRecord* stream) {
    return stream != nullptr ? static_cast<_DB_StateSelect*>(stream->state_select) : nullptr;
}

// Overwrites the pointer without releasing the earlier selection.
void DB_stream_set_state_select(_DB_StreamRecord* stream, _DB_StateSelect* selection) {
    if (stream != nullptr)
        stream->state_select = selection;
}

void DB_stream_set_rowlock_mask(_DB_StreamRecord* stream, int32_t mask) {
    if (stream != nullptr)
        stream->rowlock_mask = mask;
}

// Swaps pointers without copying or freeing, so the caller receives the former clause. On a null
// stream the new clause is not stored and stays with the caller.
WCHAR* DB_stream_exchange_where(_DB_StreamRecord* stream, WCHAR* where) {
    if (stream == nullptr)
        return nullptr;
    WCHAR* held = stream->where;
    stream->where = where;
    return held;
}

int DB_stream_execute_sql(_DB_StreamRecord* stream, const WCHAR* sql, int32_t* rows) {
    if (stream == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    DB_SDA_DEF sda;
    std::memset(&sda, 0, sizeof sda);
    db_sda_init(stream->conn, &sda);
    // The text is run without bind variables, so values must already be written into it.
    sda.nbnd_cols = 0;
    int rc = db_stream_prepare_stmt(stream, &sda, sql);
    if (rc == 0) {
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0) {
            // The Oracle error is read from the statement area, so it must be kept on the stream
            // before db_sda_free below. The caller sees DB_ERR_DBMS, whereas a failed prepare
            // returns its own code; either way rows stays unwritten.
            db_stream_err(stream, db_sda_oci_error(&sda));
            rc = DB_ERR_DBMS;
        } else if (rows != nullptr) {
            *rows = db_sda_get_rpc(&sda);
        }
    }
    db_sda_free(&sda);
    return rc;
}
