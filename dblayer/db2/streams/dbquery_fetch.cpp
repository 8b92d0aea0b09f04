// The fetch buffers of a query stream: one row per fetch into a row buffer
// of bound columns; large values (binary, character large objects) are read
// after each fetch into buffers of their own that grow to the value.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"

using namespace db2cli;

namespace {

constexpr int kDqfNoMoreRows = 110;

int32_t dqfRound8(int32_t n) {
    return (n + 7) & ~7;
}

void dqfClose(DB_QueryStream* q) {
    if (q->def.hstmt != nullptr)
        SQLFreeStmt(q->def.hstmt, SQL_CLOSE);
}

int dqfFailed(_DB_StreamRecord* s, DB_QueryStream* q, const char* format, int rc) {
    ZES_print_zelerr(s->conn->error_log, 0, format, rc);
    db_cli_set_stream_err(&q->def, s);
    dqfClose(q);
    return DB_CLI_ERR_DBMS;
}

// Reads a large value of the current row into its buffer, growing the
// buffer to the value: 0, -12 or -51.
int dqfReadLong(_DB_StreamRecord* s, DB_QueryStream* q, int i) {
    DB_QueryColumn& c = q->cols[i];
    // UTF-16 reads end in a terminator of two bytes.
    const int64_t tail = c.host_type == SQL_C_WCHAR ? 2 : 0;
    c.total = 0;
    c.offset = 0;
    c.truncated = 0;
    // A shape longer than its buffer is read again alone by its row id when
    // the row has one and the layer's table is read directly.
    const bool alone_later = i == q->shape_index && q->points_table[0] != 0 && q->rowid_pos >= 0 &&
                             db_get_current_fid(s) > 0;
    SQLLEN ind = 0;
    int rc = db_cli_get_data(&q->def, i + 1, c.host_type, c.data, c.bytes, &ind);
    for (;;) {
        if (rc == DB_CLI_END_OF_ROWS)
            break;
        if (rc < 0) {
            ZES_print_zelerr(s->conn->error_log, 0, "db_array_fetch_attrs GetData Error (%d)\n",
                             rc);
            db_cli_set_stream_err(&q->def, s);
            dqfClose(q);
            return DB_CLI_ERR_DBMS;
        }
        if (ind == SQL_NULL_DATA) {
            c.ind = SQL_NULL_DATA;
            return 0;
        }
        const int64_t room = c.bytes - c.total;
        if (rc == 0) {
            c.total += ind;
            break;
        }
        if (alone_later && ind != SQL_NO_TOTAL && ind > c.bytes) {
            c.truncated = 1;
            c.total = ind;
            c.ind = SQLLEN(c.total);
            return 0;
        }
        // Truncated: the part that came, then a buffer for the rest.
        int64_t got = room - tail;
        got &= tail ? ~int64_t(1) : ~int64_t(0);
        c.total += got;
        int64_t want = ind == SQL_NO_TOTAL ? int64_t(c.bytes) * 2 : c.total + (ind - got) + tail;
        if (want <= c.bytes)
            want = int64_t(c.bytes) * 2;
        if (want > 0x7fffffff) {
            dqfClose(q);
            return ZE_OUT_OF_SVMEM;
        }
        void* grown = std::realloc(c.data, size_t(want));
        if (grown == nullptr) {
            dqfClose(q);
            return ZE_OUT_OF_SVMEM;
        }
        c.data = grown;
        c.bytes = int32_t(want);
        rc =
            db_cli_get_data(&q->def, i + 1, c.host_type,
                            static_cast<unsigned char*>(c.data) + c.total, c.bytes - c.total, &ind);
    }
    // A value of no length counts as NULL.
    c.ind = c.total == 0 ? SQL_NULL_DATA : SQLLEN(c.total);
    return 0;
}

} // namespace

void db_free_attribute_buffers(DB_QueryStream* q) {
    if (q->cols != nullptr)
        for (int32_t i = 0; i < q->col_count; ++i)
            if (q->cols[i].is_long)
                std::free(q->cols[i].data);
    std::free(q->cols);
    q->cols = nullptr;
    q->col_count = 0;
    std::free(q->row_buffer);
    q->row_buffer = nullptr;
    q->array_bytes = -1;
    q->loaded = 0;
    q->end_status = 0;
}

int db_init_attr_array(_DB_StreamRecord* s, DB_QueryStream* q) {
    db_free_attribute_buffers(q);
    const int n = q->num_columns;
    q->cols =
        static_cast<DB_QueryColumn*>(std::calloc(size_t(n > 0 ? n : 1), sizeof(DB_QueryColumn)));
    if (q->cols == nullptr)
        return ZE_OUT_OF_SVMEM;
    q->col_count = n;
    int32_t row_bytes = 0;
    for (int i = 0; i < n; ++i) {
        DB_QueryColumn& c = q->cols[i];
        const LONG type = q->defs[i].zel_type;
        c.host_type = q->types[i];
        c.bytes = q->sizes[i];
        if (type == ZE_FLOAT64_TYPE) {
            // 64-bit integers of a client without them come as doubles.
            c.host_type = SQL_C_DOUBLE;
            c.bytes = 8;
        }
        c.is_long = c.host_type == SQL_C_BINARY || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
        if (!c.is_long && c.host_type == SQL_C_WCHAR)
            c.bytes *= 2;
        if (c.is_long)
            continue;
        if (c.bytes <= 0 || c.bytes > 0x3fffffff - row_bytes)
            return DB_ERR_INVALID_DATA_TYPE;
        row_bytes += dqfRound8(c.bytes);
    }
    // The row buffer takes one row of every bound column.
    q->array_bytes = s->spec.attribute_bytes > 0 ? s->spec.attribute_bytes : DB_QUERY_ROW_BYTES;
    if (q->array_bytes < row_bytes)
        q->array_bytes = row_bytes;
    q->row_buffer = static_cast<unsigned char*>(std::calloc(1, size_t(q->array_bytes)));
    if (q->row_buffer == nullptr)
        return ZE_OUT_OF_SVMEM;
    SQLRETURN set =
        SQLSetStmtAttr(q->def.hstmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    if (!SQL_SUCCEEDED(set)) {
        db_cli_error(&q->def);
        return dqfFailed(s, q, "db_init_attr_array Define Error (%d).\n", set);
    }
    int32_t at = 0;
    for (int i = 0; i < n; ++i) {
        DB_QueryColumn& c = q->cols[i];
        if (c.is_long) {
            c.bytes = i == q->shape_index ? DB_QUERY_SHAPE_BYTES : DB_QUERY_LONG_BYTES;
            c.data = std::malloc(size_t(c.bytes));
            if (c.data == nullptr) {
                std::printf("Failed to allocate for handle->attr.array.blobptr[%d] = %d \n", i,
                            c.bytes);
                return ZE_OUT_OF_SVMEM;
            }
            continue;
        }
        c.data = q->row_buffer + at;
        at += dqfRound8(c.bytes);
        db_cli_set_define_pos(&q->def, i + 1);
        const int rc = db_cli_define_by_pos(&q->def, c.host_type, c.data, c.bytes, &c.ind);
        if (rc != 0)
            return dqfFailed(s, q, "db_init_attr_array Define Error (%d).\n", rc);
    }
    q->loaded = 0;
    q->end_status = 0;
    return 0;
}

int db_array_fetch_attrs(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (q->end_status == kDqfNoMoreRows)
        return kDqfNoMoreRows;
    int rc = db_cli_fetch(&q->def);
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        q->end_status = kDqfNoMoreRows;
        q->loaded = 0;
        return kDqfNoMoreRows;
    }
    if (rc < 0) {
        if (db_cli_current_error(&q->def, "37000")) {
            db_cli_set_stream_err(&q->def, s);
            s->xerr.zel_error = DB_QUERY_SYNTAX;
            dqfClose(q);
            return DB_QUERY_SYNTAX;
        }
        return dqfFailed(s, q, "db_array_fetch_attrs Fetch Error (%d)\n", rc);
    }
    for (int i = 0; i < q->num_columns; ++i) {
        if (!q->cols[i].is_long)
            continue;
        rc = dqfReadLong(s, q, i);
        if (rc != 0)
            return rc;
    }
    q->loaded = 1;
    return 0;
}
