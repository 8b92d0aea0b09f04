// Prepare, describe and execution of a query stream's statement, and the
// rows it hands to the server.

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbcoldesc.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbquery.h"
#include "dbspat_io_search.h"
#include "dbstream.h"
#include "dbtrace.h"
#include "dbtrans.h"
#include "dbxml_io.h"
#include "zel_schema.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zeldb_catalog.h"
#include "zeldb_codes.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kDqeNoKeyColumn = -38;
constexpr int kDqeKeysetSearch = -444;
// The shape indicator of a row whose feature is the row before's.
constexpr SHORT kDqeSameFeature = 3;
constexpr int kDqeNoMoreRows = 110;
constexpr LONG kDqeRegHasRowId = 1;
constexpr LONG kDqeRegRowIdByEngine = 2;

bool dqeState(const DB_CLI_DEF* def, const char* state) {
    return db_cli_current_error(def, state) != 0;
}

// The column definitions, sizes and kinds of the last description.
void dqeForgetDescription(DB_QueryStream* q) {
    std::free(q->defs);
    std::free(q->sizes);
    std::free(q->types);
    q->defs = nullptr;
    q->sizes = nullptr;
    q->types = nullptr;
}

void dqeClose(DB_QueryStream* q) {
    if (q->def.hstmt != nullptr)
        SQLFreeStmt(q->def.hstmt, SQL_CLOSE);
}

// The query table a select-list column names (its table part, or the
// query's one table): null when it names none of them.
const WCHAR* dqeColumnTable(_DB_StreamRecord* s, const WCHAR* column, WCHAR* name) {
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    db_parse_column_name(s->conn, column, s->user, nullptr, owner, table, name);
    if (table[0] == 0)
        return s->num_tables == 1 ? s->tables[0] : nullptr;
    for (int32_t k = 0; k < s->num_tables; ++k) {
        WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[k], s->user, nullptr, o, t);
        if (ZES_wstrcasecmp(t, table) == 0)
            return s->tables[k];
    }
    return nullptr;
}

// The columns of a query's registered tables keep their registered kind:
// a UUID column (which the database keeps as text) is described as a UUID,
// and a text column with its registered size (the fetch buffers keep the
// database's). Not while the describe cache is off: the database describes
// then.
void dqeRegisteredKinds(_DB_StreamRecord* s, DB_QueryStream* q) {
    _DB_ConnectionRecord* conn = s->conn;
    const _ZE_QueryInfo* info = s->queryinfo;
    if (info == nullptr || info->columns == nullptr || q->user_columns <= 0 ||
        (conn->server_config != nullptr && conn->server_config->disabledc != 0))
        return;
    const int32_t n = q->user_columns < q->num_columns ? q->user_columns : q->num_columns;
    // One result column an item, or a "*" among them: then the described
    // names of a one-table query.
    const bool by_item = n == info->num_columns;
    if (!by_item && s->num_tables != 1)
        return;
    for (int32_t i = 0; i < n; ++i) {
        ZE_COLUMN_DEFW& d = q->defs[i];
        if (d.zel_type != ZE_STRING_TYPE && d.zel_type != ZE_NSTRING_TYPE)
            continue;
        WCHAR name[DB_COLUMN_UNITS] = {0};
        const WCHAR* table = by_item ? dqeColumnTable(s, info->columns[i], name)
                                     : dqeColumnTable(s, d.column_name, name);
        void* list = nullptr;
        int16_t listed = 0;
        if (table == nullptr || db_get_reg_cols_list(conn, table, &list, &listed) != 0) {
            if (list != nullptr)
                db_free_reg_cols_list(conn, listed, list);
            continue;
        }
        const auto* columns = static_cast<const ZE_COLUMNINFO*>(list);
        for (int16_t k = 0; k < listed; ++k) {
            const ZE_COLUMNINFO& c = columns[k];
            if (db_compare_names(conn, c.column, name) != 0)
                continue;
            if (c.column_type == ZE_UUID_TYPE || c.column_type == d.zel_type) {
                d.zel_type = c.column_type;
                if (c.size > 0)
                    d.size = c.size;
            }
            break;
        }
        db_free_reg_cols_list(conn, listed, list);
    }
}

// The result columns the client reads (those behind them bring the
// documents of its XML columns, or what a search added).
int16_t dqeClientColumns(const DB_QueryStream* q) {
    return q->user_columns >= 0 && q->user_columns < q->num_columns ? int16_t(q->user_columns)
                                                                    : q->num_columns;
}

// The description of the prepared statement, kept in the query record.
// The description the describe cache keeps for the statement, copied into
// the query record: 0 or -12.
int dqeDescribeFromCache(DB_QueryStream* q) {
    const _DB_DescribeListRecord* e = q->desc_entry;
    const size_t n = size_t(e->column_count);
    q->defs = static_cast<ZE_COLUMN_DEFW*>(std::malloc(n * sizeof(ZE_COLUMN_DEFW)));
    q->sizes = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    q->types = static_cast<int16_t*>(std::malloc(n * sizeof(int16_t)));
    if (q->defs == nullptr || q->sizes == nullptr || q->types == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(q->defs, e->column_defs, n * sizeof(ZE_COLUMN_DEFW));
    std::memcpy(q->sizes, e->buffer_sizes, n * sizeof(int32_t));
    for (size_t i = 0; i < n; ++i)
        q->types[i] = int16_t(e->buffer_types[i]);
    q->num_columns = int16_t(e->column_count);
    return 0;
}

int dqeDescribe(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (q->described)
        return 0;
    // An entry that went since the set-up: DB2 describes the statement.
    if (q->desc_entry != nullptr && !q->desc_entry->in_use) {
        const int rc = db_query_prepare_described(s, q);
        if (rc != 0)
            return rc;
    }
    int rc = 0;
    if (q->desc_entry != nullptr) {
        dqeForgetDescription(q);
        if ((rc = dqeDescribeFromCache(q)) != 0)
            return rc;
        db_stats_count_describe(s->conn);
    } else {
        if (q->def.hstmt == nullptr || !q->def.prepared)
            return DB_ERR_NOT_A_SELECT;
        rc = db_describe_select(s->conn, s, q->def.hstmt, &q->num_columns, &q->defs, &q->sizes,
                                &q->types);
        if (rc == DB_ERR_NOT_A_SELECT) {
            q->num_columns = 0;
            q->described = 1;
            return 0;
        }
        if (rc != 0)
            return rc;
        // The set-up's statement kept for its next set-up (not one a search
        // wrote again with columns of its own).
        if (q->desc_reg_ids != nullptr && q->desc_key != nullptr && !q->shape_added &&
            !q->rowid_added && !q->logid_added && !s->executed &&
            db_describe_cache_add(s->conn, q->desc_reg_ids, q->desc_reg_count, q->desc_key,
                                  q->num_columns, q->defs, q->sizes, q->types,
                                  dqeClientColumns(q)) != 0)
            ZES_print_zelerr(s->conn->error_log, 1, "describe cache: select not kept\n");
    }
    for (int i = 0; i < q->num_columns; ++i)
        q->defs[i].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    dqeRegisteredKinds(s, q);
    // An XML column's document ids give its documents.
    if (q->has_xml && (rc = db_xml_query_describe(s, dqeClientColumns(q), q->defs)) != 0)
        return rc;
    // The layer's shape expression gives the engine's shapes.
    if (q->shape_index >= 0 && q->shape_index < q->num_columns) {
        ZE_COLUMN_DEFW& d = q->defs[q->shape_index];
        d.zel_type = ZE_SHAPE_TYPE;
        d.size = 0;
        d.decimal_digits = 0;
    }
    q->described = 1;
    return 0;
}

int dqeBindKeyset(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (q->keyset_marker <= 0)
        return 0;
    q->keyset_ind = 0;
    db_cli_set_bind_pos(&q->def, q->param_first_marker + (s->param_count > 0 ? s->param_count : 0));
    if (db_cli_bind_by_pos(&q->def, SQL_C_LONG, SQL_INTEGER, 0, &q->keyset_value, 0,
                           &q->keyset_ind) != 0) {
        db_cli_set_xerr(s->conn, &q->def);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int bindParameterValues(_DB_StreamRecord* s, DB_CLI_DEF* def, int first_marker) {
    auto* values = static_cast<ZE_PARAM_VALUE*>(s->param_value);
    for (int i = 0; i < s->param_count; ++i) {
        const DB_ParamDesc& d = s->params[i];
        void* value = values != nullptr ? values[i].data : nullptr;
        const bool present =
            value != nullptr && (values[i].indicator == nullptr || *values[i].indicator != 1);
        SQLLEN& ind = s->param_ind[i];
        int16_t host = 0, sql = 0;
        SQLULEN column_size = 0;
        SQLLEN buffer_length = d.length;
        ind = d.length;
        switch (d.type) {
        case ZE_INT16_TYPE:
            host = SQL_C_SHORT, sql = SQL_SMALLINT;
            break;
        case ZE_INT32_TYPE:
            host = SQL_C_LONG, sql = SQL_INTEGER;
            break;
        case ZE_FLOAT32_TYPE:
            host = SQL_C_FLOAT, sql = SQL_REAL;
            break;
        case ZE_FLOAT64_TYPE:
            host = SQL_C_DOUBLE, sql = SQL_DOUBLE;
            break;
        case ZE_INT64_TYPE:
            host = SQL_C_SBIGINT, sql = SQL_BIGINT;
            break;
        case ZE_STRING_TYPE:
        case ZE_UUID_TYPE:
        case ZE_NSTRING_TYPE: {
            host = SQL_C_WCHAR;
            sql = d.type == ZE_NSTRING_TYPE ? SQL_WVARCHAR : SQL_VARCHAR;
            static WCHAR empty[1] = {0};
            if (!present)
                value = empty;
            const size_t units = ZES_wstrlen(static_cast<const WCHAR*>(value));
            column_size = units > 0 ? units : 1;
            buffer_length = SQLLEN(units + 1);
            ind = SQLLEN(units * sizeof(WCHAR));
            break;
        }
        case ZE_DATE_TYPE:
            if (s->param_dates == nullptr || i >= s->param_dates_count ||
                s->param_dates[i] == nullptr)
                return ZE_INVALID_POINTER;
            if (present)
                db_zel_date_to_dbms(static_cast<const struct tm*>(value), s->param_dates[i],
                                    SQL_TIMESTAMP);
            value = s->param_dates[i];
            host = SQL_C_TIMESTAMP, sql = SQL_TIMESTAMP;
            buffer_length = 16;
            ind = 16;
            break;
        default:
            ZES_print_zelerr(s->conn->error_log, 0,
                             "db_stream_set_parameter_values::Invalid column data type (%d)\n",
                             int(d.type));
            return -114;
        }
        if (!present)
            ind = SQL_NULL_DATA;
        db_cli_set_bind_pos(def, first_marker + i);
        const int rc = db_cli_bind_by_pos(def, host, sql, column_size, value, buffer_length, &ind);
        if (rc != 0) {
            ZES_print_zelerr(s->conn->error_log, 0, "db_stream_set_parameter_values error (%d).\n",
                             rc);
            db_cli_set_xerr(s->conn, def);
            db_cli_set_stream_err(def, s);
            if (dqeState(def, "42S02") || dqeState(def, "42704"))
                return ZE_TABLE_NOEXIST;
            if (dqeState(def, "37000"))
                return DB_QUERY_SYNTAX;
            return DB_CLI_ERR_DBMS;
        }
    }
    return 0;
}

// The client's dynamic parameters of a query at consecutive markers from
// the first.
int db_stream_set_parameter_values(_DB_StreamRecord* s, DB_QueryStream* q, int first_marker) {
    const int rc = bindParameterValues(s, &q->def, first_marker);
    if (rc != 0)
        return rc;
    q->params_bound = 1;
    q->param_first_marker = first_marker;
    return 0;
}

// The markers of the statement: the dynamic parameters, then the keyset id.
int dqeBindMarkers(_DB_StreamRecord* s, DB_QueryStream* q) {
    int rc = 0;
    // The data id of a log file's subselect comes first.
    if (q->logfile_marker != 0) {
        q->logfile_ind = 0;
        db_cli_set_bind_pos(&q->def, 1);
        if (db_cli_bind_by_pos(&q->def, SQL_C_LONG, SQL_INTEGER, 0, &q->logfile_data_id, 0,
                               &q->logfile_ind) != 0) {
            db_cli_set_xerr(s->conn, &q->def);
            return DB_CLI_ERR_DBMS;
        }
    }
    // Then the markers of the version filters.
    if (q->versioned != nullptr && q->version_markers > 0) {
        int32_t next = 1 + q->logfile_marker;
        rc = db_query_bind_version_markers(s, q->versioned, q->def.hstmt, &next);
        if (rc != 0)
            return rc;
    }
    if (s->param_count > 0)
        rc = db_stream_set_parameter_values(s, q, q->param_first_marker);
    if (rc == 0)
        rc = dqeBindKeyset(s, q);
    return rc;
}

int dqeMapExecute(const DB_CLI_DEF* def) {
    if (dqeState(def, "42S02") || dqeState(def, "42704"))
        return ZE_TABLE_NOEXIST;
    if (dqeState(def, "42S22"))
        return ZE_ATTR_NOEXIST;
    if (dqeState(def, "42710"))
        return -62;
    if (dqeState(def, "37000"))
        return DB_QUERY_SYNTAX;
    return DB_CLI_ERR_DBMS;
}

int dqeExecute(_DB_StreamRecord* s, DB_QueryStream* q, const char* who) {
    s->conn->pending_id_flag = 0;
    int rc = db_cli_execute_stmt(&q->def, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS && dqeState(&q->def, "24000")) {
        dqeClose(q);
        rc = db_cli_execute_stmt(&q->def, 1);
    }
    s->executed = 1;
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    ZES_print_zelerr(s->conn->error_log, 0, "%s Execute Error (%d).\n", who, rc);
    db_cli_set_xerr(s->conn, &q->def);
    db_cli_set_stream_err(&q->def, s);
    dqeClose(q);
    return dqeMapExecute(&q->def);
}

// The annotation text the statement selected beside the shape into the
// shape's annotation (empty for a shape without one).
void dqeCopyAnnotation(DB_QueryStream* q, void** values) {
    if (!q->annotation_added || q->annotation_pos < 0 || q->annotation_pos >= q->num_columns ||
        q->annotation_pos >= q->col_count || q->shape_index < 0 || values == nullptr ||
        (q->user_columns >= 0 && q->shape_index >= q->user_columns))
        return;
    auto* shape = static_cast<ZE_SHAPE>(values[q->shape_index]);
    if (shape == nullptr || shape->anno == nullptr)
        return;
    WCHAR* text = shape->anno->text;
    text[0] = 0;
    const DB_QueryColumn& c = q->cols[q->annotation_pos];
    if (c.ind == SQL_NULL_DATA || c.data == nullptr || c.bytes <= 0)
        return;
    int64_t n = c.ind == SQL_NO_TOTAL || c.ind > c.bytes ? c.bytes : c.ind;
    if (c.host_type == SQL_C_WCHAR) {
        n /= 2;
        if (n > ZE_ANNO_TEXT_LEN - 1)
            n = ZE_ANNO_TEXT_LEN - 1;
        std::memcpy(text, c.data, size_t(n) * sizeof(WCHAR));
        text[n] = 0;
    } else if (c.host_type == SQL_C_CHAR) {
        if (n > ZE_ANNO_TEXT_LEN - 1)
            n = ZE_ANNO_TEXT_LEN - 1;
        const auto* p = static_cast<const unsigned char*>(c.data);
        for (int64_t k = 0; k < n; ++k)
            text[k] = p[k];
        text[n] = 0;
    }
}

// The fetched row into the server's slots.
int dqeCopyRow(_DB_StreamRecord* s, DB_QueryStream* q, void** values, SHORT* indicators) {
    for (int i = 0; i < q->num_columns; ++i) {
        DB_QueryColumn& c = q->cols[i];
        const bool is_null = c.ind == SQL_NULL_DATA;
        // Columns the search added have no slot of the server's.
        const bool slot = q->user_columns < 0 || i < q->user_columns;
        if (indicators != nullptr && slot)
            indicators[i] = is_null ? 1 : 2;
        void* value = values != nullptr && slot ? values[i] : nullptr;
        if (i == q->shape_index && c.is_long) {
            // The feature of the row before: the slot keeps it.
            if (q->same_feature) {
                if (indicators != nullptr && slot)
                    indicators[i] = kDqeSameFeature;
                continue;
            }
            if (!is_null) {
                const int rc = db_copy_feature_row(s, q, value);
                if (rc == kDqeSameFeature) {
                    if (indicators != nullptr && slot)
                        indicators[i] = kDqeSameFeature;
                    continue;
                }
                if (rc != 0)
                    return rc;
                q->current_fid = value != nullptr ? db_get_current_fid(s) : 0;
            } else {
                q->current_fid = 0;
            }
            continue;
        }
        if (q->defs[i].zel_type == ZE_XML_TYPE && c.host_type == SQL_C_LONG) {
            int32_t id = 0;
            if (!is_null)
                std::memcpy(&id, c.data, sizeof id);
            const int doc = db_query_xml_document_column(q, i);
            if (value != nullptr && doc >= 0 && doc < q->col_count) {
                // The document came with the row.
                const DB_QueryColumn& d = q->cols[doc];
                const bool none = is_null || d.ind == SQL_NULL_DATA;
                const int rc =
                    db_extract_xml_document(s, i, none ? 0 : id, d.data, none ? 0 : d.total, value);
                if (rc != 0)
                    return rc;
                if (indicators != nullptr && static_cast<ZE_XMLDOC*>(value)->xml_id <= 0)
                    indicators[i] = 1;
            } else if (value != nullptr) {
                const int rc = db_extract_xml_column(s, i, is_null ? 0 : id, value);
                if (rc != 0)
                    return rc;
                if (indicators != nullptr && static_cast<ZE_XMLDOC*>(value)->xml_id <= 0)
                    indicators[i] = 1;
            }
            continue;
        }
        if (c.is_long) {
            const int64_t first =
                c.total < DB_QUERY_SEGMENT_BYTES ? c.total : int64_t(DB_QUERY_SEGMENT_BYTES);
            c.offset = is_null ? 0 : first;
            if (value != nullptr) {
                auto* blob = static_cast<ZE_BLOB_INFO*>(value);
                blob->blob_length = is_null ? 0 : LONG(first);
                if (!is_null && blob->blob_buffer != nullptr && first > 0)
                    std::memcpy(blob->blob_buffer, c.data, size_t(first));
            }
            continue;
        }
        switch (c.host_type) {
        case SQL_C_SHORT:
        case SQL_C_LONG:
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE:
        case SQL_C_SBIGINT:
            if (!is_null && value != nullptr)
                std::memcpy(value, c.data, size_t(c.bytes));
            break;
        case SQL_C_WCHAR:
            if (!is_null && value != nullptr) {
                int64_t n = c.ind == SQL_NO_TOTAL || c.ind > c.bytes - 2 ? c.bytes - 2 : c.ind;
                n &= ~int64_t(1);
                std::memcpy(value, c.data, size_t(n));
                static_cast<WCHAR*>(value)[n / 2] = 0;
            }
            break;
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
            std::memcpy(c.date, c.data, size_t(c.bytes));
            if (!is_null && value != nullptr)
                db_dbms_to_zel_date(c.date, static_cast<struct tm*>(value), c.host_type);
            break;
        default:
            ZES_print_zelerr(s->conn->error_log, 0,
                             "db_fetch_attr_row() Error in converting database type = %d\n",
                             int(c.host_type));
            return DB_ERR_INVALID_DATA_TYPE;
        }
    }
    if (!q->same_feature)
        dqeCopyAnnotation(q, values);
    return 0;
}

int db_stream_query_reset(_DB_StreamRecord* s, DB_QueryStream* q) {
    q->loaded = 0;
    q->end_status = 0;
    q->current_fid = q->rejected_fid = q->same_feature = 0;
    int rc = dqeBindMarkers(s, q);
    if (rc != 0)
        return rc;
    dqeClose(q);
    return dqeExecute(s, q, "db_stream_query_reset");
}

} // namespace

int db_query_describe(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (s == nullptr || q == nullptr)
        return ZE_INVALID_POINTER;
    return dqeDescribe(s, q);
}

int db_stream_bind_parameter_values(_DB_StreamRecord* s, DB_CLI_DEF* def, int first_marker) {
    if (s == nullptr || def == nullptr)
        return ZE_INVALID_POINTER;
    return bindParameterValues(s, def, first_marker);
}

void db_rightjust(WCHAR* text) {
    if (text == nullptr)
        return;
    size_t n = ZES_wstrlen(text);
    while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\n' || text[n - 1] == u'\t'))
        --n;
    text[n] = 0;
}

int DB_stream_prepare_sql(_DB_StreamRecord* s, const WCHAR* sql, int) {
    if (s == nullptr || s->conn == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    DB_QueryStream* q = db_query_stream(s, 1);
    if (q == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The client's own statement: no clauses of the layer's, its text kept
    // for a search of its rows (S_adjust_query_for_search).
    db_SQLstring_free(&q->select_text);
    db_SQLstring_free(&q->from_text);
    db_SQLstring_free(&q->where_text);
    db_SQLstring_reset(&q->sql_text);
    if (db_SQLstring_concatW(&q->sql_text, sql) != 0)
        return ZE_OUT_OF_SVMEM;
    q->user_columns = q->shape_index = q->rowid_pos = q->logid_pos = q->annotation_pos = -1;
    q->shape_added = q->rowid_added = q->logid_added = q->annotation_added = 0;
    q->fetch_shapes = 0;
    q->versioned = nullptr;
    q->version_markers = q->logfile_marker = q->keyset_marker = 0;
    // The statement of a predefined query, when its text was just made.
    q->predefined_kind = s->predefined_made_kind;
    q->predefined_reg_id = s->predefined_made_reg_id;
    s->predefined_made_kind = s->predefined_made_reg_id = 0;
    return db_query_prepare(s, sql);
}

int db_query_prepare(_DB_StreamRecord* s, const WCHAR* sql) {
    if (s == nullptr || s->conn == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    DB_QueryStream* q = db_query_stream(s, 1);
    if (q == nullptr)
        return ZE_OUT_OF_SVMEM;
    _DB_ConnectionRecord* conn = s->conn;
    dqeClose(q);
    // A new statement: the description and buffers of the last go.
    db_free_attribute_buffers(q);
    db_free_feature_array_handle(q, 1);
    dqeForgetDescription(q);
    q->num_columns = 0;
    q->described = 0;
    // A statement's own markers count from the first (the query set-up
    // places the client's after those it adds); a new statement has no
    // cached description.
    q->params_bound = 0;
    q->param_first_marker = 1;
    q->desc_entry = nullptr;
    const WCHAR* text = sql;
    if (conn->session_trace != nullptr) {
        const int rc = db_session_trace_parse_sql(conn, &text);
        if (rc != 0)
            return rc;
    }
    int rc = db_cli_prepare_stmt(&q->def, text);
    if (rc != 0) {
        dqeClose(q);
        if (dqeState(&q->def, "42S02"))
            return ZE_TABLE_NOEXIST;
        if (dqeState(&q->def, "42502"))
            return DB_QUERY_NO_SELECT;
        if (dqeState(&q->def, "42S22"))
            return ZE_ATTR_NOEXIST;
        if (dqeState(&q->def, "37000") || dqeState(&q->def, "42601") || dqeState(&q->def, "42707"))
            return DB_QUERY_SYNTAX;
        db_cli_set_xerr(conn, &q->def);
        db_cli_set_stream_err(&q->def, s);
        return DB_CLI_ERR_DBMS;
    }
    return db_stream_save_connection_flags(conn, s);
}

int db_query_prepare_described(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (s == nullptr || q == nullptr || q->desc_entry == nullptr)
        return ZE_INVALID_POINTER;
    _DB_DescribeListRecord* e = q->desc_entry;
    // What the client was told of the columns stays their description.
    const bool told = q->described != 0;
    const int16_t told_columns = q->num_columns;
    ZE_COLUMN_DEFW* defs = q->defs;
    int32_t* sizes = q->sizes;
    int16_t* types = q->types;
    q->defs = nullptr;
    q->sizes = nullptr;
    q->types = nullptr;
    const int32_t first_marker = q->param_first_marker;
    int rc = db_query_prepare(s, q->sql_text.text);
    q->param_first_marker = first_marker;
    // The rows are read into buffers as DB2 describes the statement now (a
    // text column may have grown since the select was cached).
    int16_t n = 0;
    ZE_COLUMN_DEFW* now = nullptr;
    int32_t* now_sizes = nullptr;
    int16_t* now_types = nullptr;
    if (rc == 0 && told)
        rc = db_describe_select(s->conn, s, q->def.hstmt, &n, &now, &now_sizes, &now_types);
    std::free(now);
    bool fits = rc == 0 && n == told_columns;
    for (int16_t i = 0; fits && i < n; ++i)
        fits = now_types[i] == types[i];
    if (rc != 0 || !told || !fits) {
        std::free(defs);
        std::free(sizes);
        std::free(types);
        std::free(now_sizes);
        std::free(now_types);
    }
    if (rc != 0)
        return rc;
    // Not described yet: DB2 describes it when the client asks.
    if (!told)
        return 0;
    if (!fits) {
        // The tables changed under the cached description, after which the
        // client laid out its rows: the entry goes, the rows are refused.
        db_describe_cache_drop(s->conn, e);
        ZES_print_zelerr(s->conn->error_log, 0,
                         "db_query_prepare_described: the select no longer has its %d columns\n",
                         int(told_columns));
        return ZE_DBMS_ERROR;
    }
    q->defs = defs;
    q->num_columns = told_columns;
    q->sizes = now_sizes;
    q->types = now_types;
    std::free(sizes);
    std::free(types);
    q->described = 1;
    return 0;
}

int DB_stream_describe_sql(_DB_StreamRecord* s, const ZE_REGINFO* reginfo, int16_t* num_columns,
                           ZE_COLUMN_DEFW** column_defs, _ZE_LayerRecord*** column_layers) {
    if (s == nullptr || num_columns == nullptr || column_defs == nullptr)
        return ZE_INVALID_POINTER;
    *num_columns = 0;
    *column_defs = nullptr;
    if (column_layers != nullptr)
        *column_layers = nullptr;
    DB_instance_clear_xerr(s->conn);
    DB_stream_clear_xerr(s);
    DB_QueryStream* q = db_query_stream(s, 0);
    if (q == nullptr)
        return DB_ERR_NOT_A_SELECT;
    int rc = dqeDescribe(s, q);
    if (rc != 0)
        return rc;
    const int16_t columns = dqeClientColumns(q);
    if (columns == 0)
        return DB_ERR_NOT_A_SELECT;
    // Row-id kinds from the registration.
    if (reginfo != nullptr)
        q->rowid_pos = -1;
    for (int i = 0; i < columns; ++i) {
        SHORT kind = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        if (reginfo != nullptr && (reginfo->flags & kDqeRegHasRowId) != 0 &&
            ZES_wstrcasecmp(q->defs[i].column_name, reginfo->rowid_column) == 0) {
            kind = (reginfo->flags & kDqeRegRowIdByEngine) != 0
                       ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                       : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
            q->rowid_pos = i;
        }
        q->defs[i].row_id_type = kind;
    }
    const size_t n = size_t(columns);
    auto* defs = static_cast<ZE_COLUMN_DEFW*>(std::malloc(n * sizeof(ZE_COLUMN_DEFW)));
    if (defs == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(defs, q->defs, n * sizeof(ZE_COLUMN_DEFW));
    if (column_layers != nullptr) {
        *column_layers = static_cast<_ZE_LayerRecord**>(std::calloc(n, sizeof(_ZE_LayerRecord*)));
        if (*column_layers == nullptr) {
            std::free(defs);
            return ZE_OUT_OF_SVMEM;
        }
        if (q->shape_index >= 0 && q->shape_index < columns)
            (*column_layers)[q->shape_index] = s->layer;
    }
    *num_columns = columns;
    *column_defs = defs;
    return 0;
}

int db_execute_sql(_DB_StreamRecord* s) {
    DB_QueryStream* q = db_query_stream(s, 0);
    if (q == nullptr || !q->def.prepared)
        return DB_ERR_NOT_A_SELECT;
    int rc = dqeDescribe(s, q);
    if (rc != 0)
        return rc;
    if (q->num_columns == 0)
        return dqeExecute(s, q, "db_execute_sql");
    rc = db_init_attr_array(s, q);
    q->current_fid = q->rejected_fid = q->same_feature = 0;
    if (rc == 0)
        rc = dqeBindMarkers(s, q);
    if (rc != 0)
        return rc;
    return dqeExecute(s, q, "db_execute_sql");
}

namespace {

// The automatic log of a query's rows: the log file by its descriptor
// (none: the stream logs nothing), kept for the column it reads
// (db_query_autolog_column).
int dqeAttachLog(_DB_StreamRecord* s, DB_QueryStream* q, LONG auto_log) {
    s->autolog_on = 0;
    q->autolog_set = 0;
    if (q->logid_added)
        q->logid_pos = -1;
    q->logid_added = 0;
    q->log_by_column = 0;
    if (auto_log <= 0)
        return 0;
    std::memset(&q->autolog, 0, sizeof q->autolog);
    const int rc = DB_log_get_by_fdes(s->conn, auto_log, &q->autolog);
    if (rc != 0) {
        db_copy_dberrno_to_stream(s->conn, s);
        return rc;
    }
    const _ZE_LogFile& record = q->autolog;
    if ((record.flags & DB_LOG_FLAG_COLUMN) != 0 && (record.flags & DB_LOG_FLAG_LAYER) == 0)
        q->log_by_column = 1;
    q->autolog_set = 1;
    s->autolog_on = int32_t(auto_log);
    return 0;
}

// The id of the row just handed out for the automatic log: the key
// column's value, else the row id. -38 when the row has no such column.
int dqeLogRow(_DB_StreamRecord* s, DB_QueryStream* q, LONG* row_id) {
    LONG id = 0;
    if (q->log_by_column) {
        if (q->logid_pos < 0 || q->logid_pos >= q->col_count)
            return kDqeNoKeyColumn;
        const DB_QueryColumn& c = q->cols[q->logid_pos];
        int32_t v = 0;
        if (c.ind != SQL_NULL_DATA && c.host_type == SQL_C_LONG)
            std::memcpy(&v, c.data, 4);
        id = v;
    } else if (q->rowid_pos >= 0) {
        id = db_get_current_fid(s);
    } else {
        return kDqeNoKeyColumn;
    }
    if (id <= 0)
        return 0;
    const int rc = DB_log_add_id_list(s->conn, s->autolog_on, &id, 1);
    if (rc != 0) {
        db_copy_dberrno_to_stream(s->conn, s);
        return rc;
    }
    if (row_id != nullptr)
        *row_id = id;
    return 0;
}

} // namespace

int DB_stream_execute_query(_DB_StreamRecord* s, LONG auto_log, LONG, _DB_StateSelect* state_select,
                            void**) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(s->conn);
    DB_stream_clear_xerr(s);
    DB_QueryStream* q = db_query_stream(s, 0);
    // A statement the describe cache described is prepared now.
    if (q != nullptr && !q->def.prepared && q->desc_entry != nullptr) {
        const int rc = db_query_prepare_described(s, q);
        if (rc != 0)
            return rc;
    }
    if (q == nullptr || !q->def.prepared)
        return DB_ERR_NOT_A_SELECT;
    // A first execution reads the state the selection holds now.
    if (!s->executed && state_select != nullptr) {
        const int rc = db_query_version_refresh(s, state_select);
        if (rc != 0)
            return rc;
    }
    if (s->executed)
        return db_stream_query_reset(s, q);
    s->pending_id_flag = s->conn->pending_id_flag;
    s->pending_id_value = s->conn->pending_id_value;
    // The automatic log, whose column the statement must select.
    int rc = dqeAttachLog(s, q, auto_log);
    if (rc != 0)
        return rc;
    // Spatial filters and the search envelope: the search statement (which
    // selects the log's column too); else the log's column is added to the
    // query's own statement.
    // A query of the layer's shapes without its row id gets the row id, the
    // feature id of each shape.
    if (s->filter_count > 0 && s->keyset != nullptr) {
        // The keyset's rows are not searched by shape.
        rc = kDqeKeysetSearch;
    } else if (s->search_set || s->filter_count > 0) {
        rc = S_adjust_query_for_search(s, q);
    } else if ((rc = db_add_rowid_column(s, q)) != 0) {
        // the row id could not be added: the code stands
    } else if ((rc = S_maybe_add_autolog_column(s, q)) == -1 && q->predefined_kind != 0) {
        rc = 0; // a predefined summary logs the row ids it fetches
    }
    // A free SQL text whose select list lacks the log's column has no
    // statement of the layer's to extend: -1.
    if (rc != 0)
        return rc;
    return db_execute_sql(s);
}

int DB_stream_fetch_row(_DB_StreamRecord* s, LONG add_to_log, void** row_buffer, SHORT* indicators,
                        LONG* filter_results, LONG* row_id) {
    if (row_id != nullptr)
        *row_id = -1;
    if (s == nullptr)
        return ZE_INVALID_POINTER;
    DB_QueryStream* q = db_query_stream(s, 0);
    if (q == nullptr || !s->executed || q->cols == nullptr)
        return ZE_FAILURE;
    DB_stream_clear_xerr(s);
    int rc = 0;
    for (;;) {
        q->same_feature = 0;
        rc = db_array_fetch_attrs(s, q);
        if (rc == kDqeNoMoreRows) {
            dqeClose(q);
            // The documents' tables were read in the connection's open
            // transaction: outside a user transaction it ends with the rows,
            // so that their read locks go as DB2 lets them go after a read.
            if (q->has_xml && s->xml.record != nullptr)
                DB_trans_updt_commit(s->conn);
            return DB_CLI_END_OF_ROWS;
        }
        if (rc != 0)
            break;
        // Rows of one feature in a row (a join of the layer's table): the
        // feature the filters turned down goes with all its rows, the one in
        // the server's slot is not copied again.
        int32_t fid = 0;
        if (q->fetch_shapes && q->shape_index >= 0 && q->shape_index < q->col_count &&
            q->rowid_pos >= 0) {
            fid = db_get_current_fid(s);
            if (fid > 0 && fid == q->rejected_fid)
                continue;
            q->same_feature =
                fid > 0 && fid == q->current_fid && q->cols[q->shape_index].ind != SQL_NULL_DATA;
        }
        if (q->exact == nullptr || q->same_feature)
            break;
        // A searched row: its shape must meet the filters.
        if (q->shape_index < 0 || q->shape_index >= q->col_count)
            return ZE_FAILURE;
        const DB_QueryColumn& c = q->cols[q->shape_index];
        if (c.ind == SQL_NULL_DATA) {
            q->rejected_fid = fid;
            continue;
        }
        bool passed = false;
        rc = db_get_feature(s, q, q->exact, c.data, c.total, filter_results, &passed);
        if (rc != 0 || passed)
            break;
        q->rejected_fid = fid;
    }
    if (rc == 0)
        rc = dqeCopyRow(s, q, row_buffer, indicators);
    if (rc != 0) {
        dqeClose(q);
        return rc;
    }
    if (row_id != nullptr && q->rowid_pos >= 0)
        *row_id = db_get_current_fid(s);
    if (add_to_log && s->autolog_on > 0)
        return dqeLogRow(s, q, row_id);
    return 0;
}

int db_get_current_fid(_DB_StreamRecord* s) {
    const DB_QueryStream* q = s != nullptr ? db_query_stream(s, 0) : nullptr;
    if (q == nullptr || q->cols == nullptr)
        return 0;
    if (q->rowid_pos < 0 || q->rowid_pos >= q->num_columns)
        return 0;
    const DB_QueryColumn& c = q->cols[q->rowid_pos];
    if (c.ind == SQL_NULL_DATA)
        return 0;
    if (c.host_type == SQL_C_LONG) {
        int32_t v = 0;
        std::memcpy(&v, c.data, 4);
        return v;
    }
    if (c.host_type == SQL_C_SHORT) {
        int16_t v = 0;
        std::memcpy(&v, c.data, 2);
        return v;
    }
    return 0;
}

int DB_stream_get_blob_segment(_DB_StreamRecord* s, SHORT column, LONG max_bytes, LONG* length,
                               void* buffer) {
    if (s == nullptr || length == nullptr || buffer == nullptr || max_bytes < 0)
        return ZE_INVALID_POINTER;
    DB_QueryStream* q = db_query_stream(s, 0);
    if (q == nullptr || q->cols == nullptr || column < 0 || column >= q->num_columns ||
        !q->cols[column].is_long) {
        *length = 0;
        return ZE_INVALID_POINTER;
    }
    DB_QueryColumn& c = q->cols[column];
    int64_t left = c.ind == SQL_NULL_DATA ? 0 : c.total - c.offset;
    if (left < 0)
        left = 0;
    const int64_t n = left < max_bytes ? left : int64_t(max_bytes);
    if (n > 0)
        std::memcpy(buffer, static_cast<unsigned char*>(c.data) + c.offset, size_t(n));
    c.offset += n;
    *length = LONG(n);
    return 0;
}

int DB_stream_reset_reset_blob(_DB_StreamRecord*, SHORT) {
    return 0;
}
