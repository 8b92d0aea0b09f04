// The automatic log of edit streams (see dbautolog.h): attaching a log file
// to a stream, and the ids of the rows the stream writes into it.

#include "dbautolog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dblog_value_id.h"
#include "dbname_quotes.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbsdo_query.h"
#include "dbspat_io.h"
#include "dbsrch_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "zeldata.h"
#include "zeldb_access.h"
#include "zeldb_catalog.h"
#include "zeldb_spatial.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

// The stream's automatic log: the log file's record and the columns its
// ids come from (bare names, as the DBMS keeps them).
struct DB_AutoLog {
    int32_t fdes = 0;
    _ZE_LogFile record{};
    // A log of a layer whose shapes live in a feature table: the rows'
    // feature ids (the values of the spatial column).
    bool layer_features = false;
    std::u16string column; // the column whose values are logged (empty: none)
    std::u16string row_id; // the registration's row-id column (empty: none)
    // A log of a layer whose shapes live in the rows: their spatial
    // column (a row without a shape has no feature to log).
    std::u16string shape;
    // What an update by where clause read before it ran: values of the
    // row-id column when the registration has one, else of `column`.
    std::vector<LONG> pending;
    // A query stream: the fetch position of `column` (-1 none) and
    // whether the stream appended it to its select list itself.
    int32_t query_position = -1;
    bool query_added = false;
};

namespace {

enum {
    kOtherTable = -24,     // the log file keeps rows of another table
    kLayerNotFound = -20,  // the table has no layer
    kNoIdColumn = -186,    // "Table has no integer row ID or spatial column"
    kIdsPerStatement = 500 // ids of one IN list
};

std::u16string bare(const WCHAR* name, size_t units) {
    std::u16string out;
    for (size_t i = 0; name && i < units && name[i] != 0; ++i)
        out += name[i];
    std::vector<WCHAR> text(out.begin(), out.end());
    text.push_back(0);
    db_strip_delimiters(text.data());
    return std::u16string(text.data());
}

bool sameName(_DB_StreamRecord* stream, const std::u16string& a, const std::u16string& b) {
    return !a.empty() && !b.empty() && db_compare_wnames(stream->conn, a.c_str(), b.c_str()) == 0;
}

// The layer keeps its shapes in a feature table (not in the row).
bool inFeatureTable(const _ZE_LayerRecord* layer) {
    return (layer->eflags & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO)) == 0;
}

// The edit's position of a column (bare name), -1 when it is not among
// the edit's columns.
int positionOf(_DB_StreamRecord* stream, const DB_EditStream* e, const std::u16string& column) {
    for (int i = 0; e->columns && i < e->column_count; ++i)
        if (sameName(stream, bare(e->columns[i].name, DB_EDIT_NAME_UNITS), column))
            return i;
    return -1;
}

} // namespace

LONG db_autolog_value_id(LONG type, int16_t indicator, const void* value) {
    return indicator == 2 ? db_log_value_id(type, value) : 0;
}

namespace {

// The edit's table as the log file's target: the same registration, or
// the same owner and table.
bool editAccepts(_DB_StreamRecord* stream, const DB_EditStream* e, const _ZE_LogFile& r,
                 const std::u16string& owner, const std::u16string& table) {
    if (r.registration_id > 0 && e->reg_id > 0)
        return r.registration_id == e->reg_id;
    return sameName(stream, bare(e->owner, DB_OWNER_UNITS), owner) &&
           sameName(stream, bare(e->table, DB_TABLE_UNITS), table);
}

// A query stream's tables as the log file's target: one of its listed
// tables, else its layer's, else any (a stream with no table yet).
bool queryAccepts(_DB_StreamRecord* stream, const std::u16string& owner,
                  const std::u16string& table) {
    if (stream->num_tables > 0 && stream->tables) {
        for (LONG i = 0; i < stream->num_tables; ++i) {
            WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
            if (!stream->tables[i] || db_parse_table_name(stream->conn, stream->tables[i],
                                                          stream->user_name, nullptr, o, t) != 0)
                continue;
            if (sameName(stream, bare(o, DB_OWNER_UNITS), owner) &&
                sameName(stream, bare(t, DB_TABLE_UNITS), table))
                return true;
        }
        return false;
    }
    if (stream->layer_table[0] == 0)
        return true;
    return sameName(stream, bare(stream->layer_owner, 32), owner) &&
           sameName(stream, bare(stream->layer_table, 160), table);
}

// The values of `column` of the edit's table in the rows of a condition:
// the where clause (null: every row) with the stream's parameters, or
// `key` IN the ids and, with a shape column, a shape. 0, -51 (the Oracle
// error on the stream), -12.
int selectIds(_DB_StreamRecord* stream, const DB_EditStream* e, const std::u16string& column,
              const WCHAR* where, const std::u16string* key, const LONG* ids, size_t count,
              const std::u16string& shape, std::vector<LONG>* out) {
    WCHAR col[DB_EDIT_NAME_UNITS], keycol[DB_EDIT_NAME_UNITS], shapecol[DB_EDIT_NAME_UNITS];
    if (db_edit_identifier(column.c_str(), col, DB_EDIT_NAME_UNITS) != 0 ||
        (key && db_edit_identifier(key->c_str(), keycol, DB_EDIT_NAME_UNITS) != 0) ||
        (!shape.empty() && db_edit_identifier(shape.c_str(), shapecol, DB_EDIT_NAME_UNITS) != 0))
        return DB_ERR_NO_MEMORY;
    std::u16string sql = u"SELECT ";
    sql += col;
    sql += u" FROM ";
    sql += e->target;
    if (key) {
        sql += u" WHERE ";
        sql += keycol;
        sql += u" IN (";
        for (size_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(ids[i]);
            if (i > 0)
                sql += u",";
            sql.append(n.begin(), n.end());
        }
        sql += u")";
        // (An object column is NULL as a whole, not by its attributes.)
        if (!shape.empty()) {
            sql += u" AND NOT (";
            sql += shapecol;
            sql += u" IS NULL)";
        }
    } else if (where && where[0] != 0) {
        sql += u" WHERE (";
        sql += where;
        sql += u")";
    }
    const bool params = !key && where && db_stream_parameter_count(stream) > 0;
    struct Stmt {
        DB_SDA_DEF sda;
        ~Stmt() { db_sda_free(&sda); }
    } st;
    db_sda_init(stream->conn, &st.sda);
    st.sda.nbnd_cols = params ? db_stream_parameter_count(stream) : 0;
    st.sda.ndfn_cols = 1;
    int rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    if (params && (rc = db_stream_set_parameter_values(stream, &st.sda)) != 0)
        return rc;
    int32_t batch[DB_LOG_BATCH];
    int16_t ind[DB_LOG_BATCH];
    if (db_sda_define_array_by_pos(&st.sda, 1, batch, sizeof batch[0], oradrv::ext::INT, ind,
                                   nullptr, sizeof batch[0], nullptr) != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_and_fetch(&st.sda, DB_LOG_BATCH);
    int32_t seen = 0;
    for (;;) {
        if (rc != 0 && rc != 1403) {
            db_stream_err(stream, db_sda_oci_error(&st.sda));
            return DB_ERR_DBMS;
        }
        const int32_t got = db_sda_get_rpc(&st.sda) - seen;
        for (int32_t i = 0; i < got && i < DB_LOG_BATCH; ++i)
            if (ind[i] == 0 && batch[i] > 0)
                out->push_back(batch[i]);
        seen += got;
        if (rc == 1403 || got <= 0)
            break;
        rc = db_sda_fetch(&st.sda, DB_LOG_BATCH);
    }
    return 0;
}

// The ids to the log, as both lists (the log's target picks its own).
int logIds(_DB_StreamRecord* stream, const std::vector<LONG>& ids) {
    if (ids.empty())
        return 0;
    const LONG n = static_cast<LONG>(ids.size());
    return S_autolog_ids(stream, ids.data(), n, ids.data(), n);
}

// The values of the logged column in the rows whose row id is listed
// (read after they were updated), to the log.
int logColumnOfRows(_DB_StreamRecord* stream, const DB_EditStream* e, const DB_AutoLog& a,
                    const std::vector<LONG>& row_ids) {
    for (size_t at = 0; at < row_ids.size(); at += kIdsPerStatement) {
        const size_t n = std::min(row_ids.size() - at, static_cast<size_t>(kIdsPerStatement));
        std::vector<LONG> values;
        int rc = selectIds(stream, e, a.column, nullptr, &a.row_id, row_ids.data() + at, n, a.shape,
                           &values);
        if (rc == 0)
            rc = logIds(stream, values);
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

// ---- Attaching ---------------------------------------------------------------------------

int DB_stream_set_auto_log(_DB_StreamRecord* stream, LONG log_fdes) {
    if (!stream || !stream->conn)
        return -65;
    _DB_ConnectionRecord* conn = stream->conn;
    db_autolog_forget(stream);
    try {
        auto* a = new DB_AutoLog;
        struct Owned {
            DB_AutoLog* p;
            ~Owned() { delete p; }
        } owned{a};
        _ZE_LogFile& r = a->record;
        int rc = DB_log_get_by_fdes(conn, log_fdes, &r);
        if (rc != 0) {
            db_copy_dberrno_to_stream(conn, stream);
            return rc;
        }
        // The target's owner and table (the current user completes a bare
        // name; a record without its table names its registration's).
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        if (r.table_name[0] != 0) {
            rc = db_parse_table_name(conn, r.table_name, stream->user_name, nullptr, owner, table);
        } else {
            ZES_wstrncpy(owner, r.registration.owner, DB_OWNER_UNITS - 1);
            ZES_wstrncpy(table, r.registration.table, DB_TABLE_UNITS - 1);
        }
        if (rc != 0)
            return rc;
        // The target's layer: of the table for a log of rows or of a
        // column, else the log's own.
        _ZE_LayerRecord* layer = nullptr;
        WCHAR qualified[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, owner, table, qualified);
        // (Looked up without the stream, which keeps the layer it has.)
        if ((r.flags & (DB_LOG_FLAG_TABLE | DB_LOG_FLAG_COLUMN)) != 0 || r.layer_id <= 0)
            rc = DB_layer_get_info_by_table_name(conn, nullptr, qualified, nullptr, owner, &layer);
        else
            rc = DB_layer_get_info(conn, nullptr, r.layer_id, &layer);
        if (rc == kLayerNotFound && (r.flags & DB_LOG_FLAG_LAYER) == 0) {
            layer = nullptr;
            rc = 0;
            db_clear_zel_error(conn);
        }
        if (rc != 0) {
            db_copy_dberrno_to_stream(conn, stream);
            return rc;
        }
        const std::u16string o = bare(owner, DB_OWNER_UNITS), t = bare(table, DB_TABLE_UNITS);
        const DB_EditStream* e = stream->edit;
        bool accepted = false;
        if (e &&
            (e->kind == DB_EDIT_INSERT || e->kind == DB_EDIT_UPDATE || e->kind == DB_EDIT_SET_ROW))
            accepted = editAccepts(stream, e, r, o, t);
        else
            accepted = queryAccepts(stream, o, t);
        if (!accepted)
            return kOtherTable;
        // The column whose values the log keeps.
        if ((r.registration.flags & 0x3) != 0)
            a->row_id = bare(r.registration.rowid_column,
                             sizeof r.registration.rowid_column / sizeof(WCHAR));
        if ((r.flags & DB_LOG_FLAG_LAYER) != 0 && layer && inFeatureTable(layer)) {
            a->layer_features = true;
            a->column = bare(layer->spatial_column, sizeof layer->spatial_column / sizeof(WCHAR));
        } else if ((r.flags & DB_LOG_FLAG_LAYER) != 0 && layer) {
            a->shape = bare(layer->spatial_column, sizeof layer->spatial_column / sizeof(WCHAR));
            a->column = a->row_id;
        } else if ((r.flags & DB_LOG_FLAG_COLUMN) != 0 && (r.flags & DB_LOG_FLAG_LAYER) == 0) {
            a->column = bare(r.spatial_column, ZE_LOGFILE_COLUMN_UNITS);
        } else {
            a->column = a->row_id;
        }
        a->fdes = log_fdes;
        stream->auto_log = a;
        owned.p = nullptr;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_autolog_active(const _DB_StreamRecord* stream) {
    return stream && stream->auto_log ? 1 : 0;
}

int db_autolog_begin(_DB_StreamRecord* stream, int32_t log_fdes) {
    if (!stream || log_fdes <= 0 || stream->auto_log)
        return 0;
    return DB_stream_set_auto_log(stream, log_fdes);
}

void db_autolog_forget(_DB_StreamRecord* stream) {
    if (!stream)
        return;
    delete stream->auto_log;
    stream->auto_log = nullptr;
}

// ---- The ids of edited rows ----------------------------------------------------------------

int S_autolog_ids(_DB_StreamRecord* stream, const LONG* feature_ids, LONG feature_count,
                  const LONG* row_ids, LONG row_count) {
    if (!stream || !stream->auto_log)
        return 0;
    const DB_AutoLog& a = *stream->auto_log;
    const bool layer = (a.record.flags & DB_LOG_FLAG_LAYER) != 0;
    const LONG* ids = layer ? feature_ids : row_ids;
    const LONG count = layer ? feature_count : row_count;
    if (!ids || count <= 0)
        return 0;
    const int rc = DB_log_add_id_list(stream->conn, a.fdes, ids, count);
    if (rc != 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

int db_autolog_insert_row(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                          void* const* values, int32_t fid) {
    if (!stream || !stream->auto_log || !e)
        return 0;
    const DB_AutoLog& a = *stream->auto_log;
    LONG id = 0;
    if (a.layer_features) {
        id = fid;
    } else {
        const int at = a.column.empty() ? -1 : positionOf(stream, e, a.column);
        if (at < 0)
            return kNoIdColumn;
        // A row id kept in the spatial column is the shape's feature id; a
        // row without a shape adds no feature to a layer's log.
        const bool featureless = !a.shape.empty() && (e->shape_column < 0 || !indicators ||
                                                      indicators[e->shape_column] != 2);
        if (at == e->shape_column)
            id = fid;
        else if (e->defs && indicators && values && !featureless)
            id = db_autolog_value_id(e->defs[at].zel_type, indicators[at], values[at]);
    }
    return id > 0 ? S_autolog_ids(stream, &id, 1, &id, 1) : 0;
}

int db_autolog_update_before(_DB_StreamRecord* stream, DB_EditStream* e) {
    if (!stream || !stream->auto_log || !e)
        return 0;
    DB_AutoLog& a = *stream->auto_log;
    a.pending.clear();
    const std::u16string& key = a.row_id.empty() ? a.column : a.row_id;
    if (key.empty())
        return kNoIdColumn;
    try {
        return selectIds(stream, e, key, e->where, nullptr, nullptr, 0, std::u16string(),
                         &a.pending);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_autolog_update_after(_DB_StreamRecord* stream, DB_EditStream* e, int result) {
    if (!stream || !stream->auto_log || !e)
        return 0;
    DB_AutoLog& a = *stream->auto_log;
    std::vector<LONG> keys;
    keys.swap(a.pending);
    if (result != 0 || keys.empty())
        return 0;
    try {
        // Keys of the logged column itself, or row ids whose rows now hold
        // the values to log (a new feature id, a column the update set).
        if (a.row_id.empty() || (sameName(stream, a.column, a.row_id) && a.shape.empty()))
            return logIds(stream, keys);
        return logColumnOfRows(stream, e, a, keys);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_autolog_update_row(_DB_StreamRecord* stream, DB_EditStream* e, int32_t row_id) {
    if (!stream || !stream->auto_log || !e || row_id <= 0)
        return 0;
    const DB_AutoLog& a = *stream->auto_log;
    if (a.column.empty())
        return kNoIdColumn;
    try {
        const std::vector<LONG> one{row_id};
        // The stream names its rows by the registration's row-id column.
        const std::u16string rows =
            a.row_id.empty() ? bare(e->row_id_column, DB_EDIT_NAME_UNITS) : a.row_id;
        if (sameName(stream, a.column, rows) && a.shape.empty())
            return logIds(stream, one);
        if (a.row_id.empty())
            return kNoIdColumn;
        return logColumnOfRows(stream, e, a, one);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- The ids of fetched rows ---------------------------------------------------------------

namespace {

enum {
    kColumnNotFound = -38,
    // The log needs a column and the statement has no texts to add it to.
    kNoStatementText = -1001001,
    // The stream kinds of the predefined summaries of a versioned table's
    // added and deleted rows.
    kPredefinedAdds = 6,
    kPredefinedDeletes = 7,
    kPredefinedHistorySpan = 8,
};

// The name of one of the stream's tables as the select list refers to it:
// its alias when the query gives one, else the table as written; empty
// when none of them is the log's target.
std::u16string referenceOf(_DB_StreamRecord* stream, const DB_AutoLog& a) {
    WCHAR lo[DB_OWNER_UNITS] = {0}, lt[DB_TABLE_UNITS] = {0};
    const _ZE_LogFile& r = a.record;
    if (r.table_name[0] != 0) {
        if (db_parse_table_name(stream->conn, r.table_name, stream->user_name, nullptr, lo, lt) !=
            0)
            return {};
    } else {
        ZES_wstrncpy(lo, r.registration.owner, DB_OWNER_UNITS - 1);
        ZES_wstrncpy(lt, r.registration.table, DB_TABLE_UNITS - 1);
    }
    // A versioned table is read through its subquery, named by its alias.
    const auto* state = static_cast<const _DB_StateSelect*>(stream->state_select);
    if (db_state_select_is_versioned(state)) {
        const int32_t at = db_state_select_entry_of(stream->conn, state, lo, lt);
        if (at >= 0 && state->tables[at].alias != nullptr && state->tables[at].alias[0] != 0)
            return std::u16string(state->tables[at].alias);
    }
    for (LONG i = 0; stream->tables && i < stream->num_tables; ++i) {
        const WCHAR* entry = stream->tables[i];
        if (!entry)
            continue;
        // "table" or "table alias".
        std::u16string text(entry), name, alias;
        size_t at = text.find_first_not_of(u" \t\n");
        if (at == std::u16string::npos)
            continue;
        size_t end = text.find_first_of(u" \t\n", at);
        name = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        if (end != std::u16string::npos) {
            at = text.find_first_not_of(u" \t\n", end);
            if (at != std::u16string::npos) {
                end = text.find_first_of(u" \t\n", at);
                alias =
                    text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
            }
        }
        WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
        if (db_parse_table_name(stream->conn, name.c_str(), stream->user_name, nullptr, o, t) != 0)
            continue;
        if (sameName(stream, bare(o, DB_OWNER_UNITS), bare(lo, DB_OWNER_UNITS)) &&
            sameName(stream, bare(t, DB_TABLE_UNITS), bare(lt, DB_TABLE_UNITS)))
            return alias.empty() ? name : alias;
    }
    return {};
}

// The select list carries the log's column: among the described 32-bit
// integer columns (a layer's shape column when its feature ids are
// logged), else appended behind them, hidden from the caller, and the
// statement prepared again. 0, -1 (a statement the stream did not build,
// or none of its tables is the log's), -12 or the prepare's code.
int S_maybe_add_autolog_column(_DB_StreamRecord* stream) {
    DB_AutoLog& a = *stream->auto_log;
    ZES_print_zelerr(stream->conn ? stream->conn->error_log : nullptr, 1,
                     "In S_maybe_add_autolog_column...\n");
    a.query_position = -1;
    a.query_added = false;
    if (a.column.empty())
        return 0;
    const int32_t count = stream->described_columns > 0 ? stream->described_columns : 0;
    const bool search = db_stream_is_search(stream) != 0;
    for (int32_t i = 0; i < count && stream->column_defs && a.query_position < 0; ++i) {
        const LONG type = stream->column_defs[i].zel_type;
        const bool shape = a.layer_features && type == ZE_SHAPE_TYPE;
        if ((type == ZE_INT32_TYPE || shape) &&
            sameName(stream, bare(stream->column_defs[i].column_name, ZE_MAX_COLUMN_LEN), a.column))
            a.query_position = i;
    }
    // A layer keeping its shapes in the rows logs the rows that have one:
    // a search reads no other, a plain query takes the column that says so
    // (the row id when it can't).
    if (a.query_position >= 0 && (a.shape.empty() || search))
        return 0;
    // A predefined summary gives one row a row id in its first column: of
    // the versioned table for the rows its states added or deleted, of the
    // archiving table for a history table's span. A log of that table's
    // rows takes those.
    if (stream->predefined_query && count > 0 && stream->column_defs &&
        stream->column_defs[0].zel_type == ZE_INT32_TYPE &&
        (stream->predefined_query_kind == kPredefinedAdds ||
         stream->predefined_query_kind == kPredefinedDeletes ||
         stream->predefined_query_kind == kPredefinedHistorySpan) &&
        (a.record.flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) == 0 && !a.row_id.empty() &&
        a.record.registration_id > 0 &&
        a.record.registration_id == stream->predefined_rows_reg_id) {
        a.query_position = 0;
        return 0;
    }
    // Only a statement the stream built itself takes a column (plain,
    // reading a state's rows or a difference, or a search, whose statements
    // are made from the select text at the execution): a predefined or a
    // cached cursor keeps its own, and so do rows that are not one a row of
    // the table (distinct values, aggregates); their rows are logged by the
    // ids the fetch gives.
    if (search && a.layer_features)
        return -1;
    // The row ids a long binary column's values are read by come behind the
    // query's columns (before a joined query's feature columns and a
    // search's shape): the log's column goes behind them.
    const bool joined = !search && stream->query_plan == ZE_QUERYTYPE_JFA;
    const int32_t behind = stream->array_columns > count ? stream->array_columns : count;
    const bool blob_ids = behind > count && stream->longs_by_rowid && stream->blob_hidden > 0 &&
                          behind == count + stream->blob_hidden &&
                          stream->blob_select_extra != nullptr;
    // A free SQL text has no select and from texts of the stream's own:
    // its select list is the caller's, and without the log's column the
    // log would miss its rows.
    const bool no_text = !stream->select_text || !stream->from_text ||
                         stream->select_text[0] == 0 || stream->from_text[0] == 0;
    if (no_text && !stream->pdq_sda && !stream->predefined_query)
        return kNoStatementText;
    if (no_text || stream->pdq_sda || stream->cached_cursor || (behind > count && !blob_ids) ||
        !stream->column_defs || !db_search_rows_are_features(stream))
        return -1;
    const std::u16string reference = referenceOf(stream, a);
    if (reference.empty())
        return -1;
    try {
        // The order the query asked for, as its statement names the tables.
        struct Text {
            WCHAR* p = nullptr;
            ~Text() { std::free(p); }
        } by;
        const _ZE_QueryInfo* q = stream->queryinfo;
        int rc = db_query_named_text(stream, q ? q->by_clause : nullptr, &by.p);
        if (rc != 0)
            return rc;
        std::u16string select(stream->select_text);
        while (!select.empty() && (select.back() == u' ' || select.back() == u'\n'))
            select.pop_back();
        WCHAR col[DB_EDIT_NAME_UNITS];
        if (db_edit_identifier(a.column.c_str(), col, DB_EDIT_NAME_UNITS) != 0)
            return DB_ERR_NO_MEMORY;
        if (blob_ids) {
            select += stream->blob_select_extra;
            while (!select.empty() && (select.back() == u' ' || select.back() == u'\n'))
                select.pop_back();
        }
        std::u16string item = reference + u"." + col;
        if (!a.shape.empty() && !search) {
            WCHAR shape[DB_EDIT_NAME_UNITS];
            if (db_edit_identifier(a.shape.c_str(), shape, DB_EDIT_NAME_UNITS) != 0)
                return DB_ERR_NO_MEMORY;
            item = u"CASE WHEN " + reference + u"." + shape + u" IS NULL THEN NULL ELSE " + item +
                   u" END";
        }
        const std::u16string wider = select + u", " + item + u" ";
        // A query joined to its layer's feature table carries the feature
        // columns behind the log's.
        std::u16string join_select, join_from, join_where;
        if (joined &&
            (rc = db_query_feature_join(stream, &join_select, &join_from, &join_where)) != 0)
            return rc;
        if (joined && join_select.empty())
            return -1;
        std::u16string sql = wider + join_select + stream->from_text + join_from;
        if (stream->where_text && stream->where_text[0] != 0)
            sql += stream->where_text;
        sql += join_where;
        if (by.p && by.p[0] != 0) {
            sql += u" ";
            sql += by.p;
        }
        const int binds = stream->sda.nbnd_cols;
        // A difference read's cached statement stays the cache's, for the
        // reads without the column: the stream runs a statement of its own.
        if (stream->diff_cursor)
            db_cache_diff_release(stream);
        db_sda_free(&stream->sda);
        db_sda_init(stream->conn, &stream->sda);
        stream->sda.nbnd_cols = binds;
        stream->sda.ndfn_cols = behind + 1;
        rc = db_stream_prepare_stmt(stream, &stream->sda, sql.c_str());
        if (rc > 0)
            rc = db_oci_error_to_zel(rc);
        if (rc != 0)
            return rc;
        // The binds the statement had that its execution does not make
        // again: a state's values, a log file's data id, a key set's id.
        if ((rc = db_query_rebind_fixed(stream)) != 0)
            return rc;
        if ((rc = db_query_add_hidden_column(stream, behind)) != 0)
            return rc;
        stream->column_types[behind] = oradrv::ext::INT;
        stream->column_sizes[behind] = 4;
        // A search makes its statements from the select text and the row
        // ids of the long binary columns behind it: the column rides
        // behind those, or behind the query's own columns.
        if (search && blob_ids) {
            const std::u16string extra =
                std::u16string(stream->blob_select_extra) + u", " + item + u" ";
            auto* text = static_cast<WCHAR*>(std::calloc(extra.size() + 1, sizeof(WCHAR)));
            if (!text)
                return DB_ERR_NO_MEMORY;
            std::memcpy(text, extra.c_str(), extra.size() * sizeof(WCHAR));
            std::free(stream->blob_select_extra);
            stream->blob_select_extra = text;
        } else if (search) {
            auto* text = static_cast<WCHAR*>(std::calloc(wider.size() + 1, sizeof(WCHAR)));
            if (!text)
                return DB_ERR_NO_MEMORY;
            std::memcpy(text, wider.c_str(), wider.size() * sizeof(WCHAR));
            if (stream->select_text2 != stream->select_text)
                std::free(stream->select_text);
            stream->select_text = text;
        }
        // The columns the statements of a search or a joined query carry
        // behind the query's come after the log's; a search's cached
        // statements are known apart from those of the same query without
        // the column.
        if (search || joined)
            stream->autolog = 1;
        a.query_position = behind;
        a.query_added = true;
        // A query that read its layer's feature table alone now reads the
        // table's rows with their ids.
        stream->features_only = 0;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

} // namespace

int db_autolog_query_execute(_DB_StreamRecord* stream, LONG log_fdes) {
    if (!stream || log_fdes <= 0)
        return 0;
    if (!stream->auto_log || stream->auto_log->fdes != log_fdes) {
        const int rc = DB_stream_set_auto_log(stream, log_fdes);
        if (rc != 0)
            return rc;
    }
    const int rc = S_maybe_add_autolog_column(stream);
    // A statement that cannot take the column logs the ids its fetch gives;
    // a free SQL text without it has nothing to extend.
    if (rc == kNoStatementText)
        return -1;
    return rc == -1 ? 0 : rc;
}

int db_autolog_query_row(_DB_StreamRecord* stream, LONG* row_id, LONG feature_id) {
    if (!stream || !stream->auto_log || stream->auto_log->fdes <= 0)
        return 0;
    const DB_AutoLog& a = *stream->auto_log;
    LONG id = -1;
    const int32_t c = a.query_position;
    const int32_t row = stream->current_row;
    if (c >= 0) {
        if (c < stream->array_positions && stream->value_bytes[c] == 4 && row >= 0 &&
            row < stream->array_rows && stream->column_inds[c][row] != -1) {
            int32_t v = 0;
            std::memcpy(&v, static_cast<const char*>(stream->column_data[c]) + 4 * int64_t(row), 4);
            id = v;
        } else if (a.layer_features && feature_id > 0) {
            // A search of the shapes alone reads no business row: the
            // feature it tested is the row's.
            id = feature_id;
        }
    } else if ((a.record.flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) == DB_LOG_FLAG_LAYER &&
               feature_id > 0) {
        id = feature_id;
    } else if ((a.record.flags & DB_LOG_FLAG_COLUMN) != 0 || !row_id || *row_id <= 0) {
        // Neither the log's column nor an id of the row: the log would
        // miss the row.
        return kColumnNotFound;
    } else {
        id = *row_id;
    }
    if (id <= 0)
        return 0;
    const int rc = DB_log_add_id_list(stream->conn, a.fdes, &id, 1);
    if (rc != 0) {
        db_copy_dberrno_to_stream(stream->conn, stream);
        return rc;
    }
    if (row_id)
        *row_id = id;
    return 0;
}
