// SQL streams: prepare, execute and fetch of a stream's statement, and the
// segments of the current row's large values.

#include "dbsql_io.h"
#include "dbblob_query.h"
#include "dbsession_trace.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbarray.h"
#include "dbarray_fetch.h"
#include "dbautolog.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeature_fetch.h"
#include "dbgeor_io.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbraster_io.h"
#include "dbrowlock_io.h"
#include "dbsdo_query.h"
#include "dbspat_io_search.h"
#include "dbsrch_io.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "dbxml.h"
#include "zel_data.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelwstr.h"

namespace {

using namespace oradrv;

constexpr int kStreamFinished = -4;
constexpr int kUnknownType = -55;

ZE_ERRLOG* sqlIoStreamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

void sqlIoClearErrors(_DB_StreamRecord* s) {
    db_clear_zel_error(s->conn);
    DB_stream_clear_xerr(s);
}

// Records the Oracle error of the statement on the stream with an engine
// code of ours.
void recordOn(_DB_StreamRecord* s, DB_SDA_DEF* sda, int zel) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    db_stream_err(s, e);
    s->xerr.zel_error = zel;
}

// The described columns the caller sees.
int32_t columnCount(const _DB_StreamRecord* s) {
    return s->described_columns > 0 ? s->described_columns : 0;
}

bool isLobType(int32_t t) {
    return t == ext::CLOB || t == ext::BLOB;
}

// A signed integer of `bytes` bytes.
int64_t readInt(const char* p, int32_t bytes) {
    switch (bytes) {
    case 1: {
        int8_t v;
        std::memcpy(&v, p, 1);
        return v;
    }
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 8: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

double readFloat(const char* p, int32_t bytes) {
    if (bytes == 4) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

// A number into the caller's value of the engine type.
void storeNumber(void* value, int32_t zel, int64_t i, double d, bool isFloat) {
    switch (zel) {
    case ZE_INT16_TYPE: {
        int16_t v = int16_t(isFloat ? int64_t(d) : i);
        std::memcpy(value, &v, 2);
        break;
    }
    case ZE_FLOAT32_TYPE: {
        float v = isFloat ? float(d) : float(i);
        std::memcpy(value, &v, 4);
        break;
    }
    case ZE_FLOAT64_TYPE: {
        double v = isFloat ? d : double(i);
        std::memcpy(value, &v, 8);
        break;
    }
    case ZE_INT64_TYPE: {
        int64_t v = isFloat ? int64_t(d) : i;
        std::memcpy(value, &v, 8);
        break;
    }
    default: { // ZE_INT32, ZE_SHAPE (a feature id), ZE_XML (a document id)
        int32_t v = int32_t(isFloat ? int64_t(d) : i);
        std::memcpy(value, &v, 4);
        break;
    }
    }
}

void resetBatch(_DB_StreamRecord* s) {
    s->batch_rows = s->rows_fetched = s->rows_left = s->last_fetch_status = 0;
    s->finished = 0;
}

void freeRowSlots(_DB_StreamRecord* s) {
    db_spare_give(s, s->row_indicators);
    db_spare_give(s, s->row_lengths);
    db_spare_give(s, s->blob_offsets);
    db_spare_give(s, s->lob_offsets);
    db_spare_give(s, s->lob_saved_offsets);
    db_spare_give(s, s->lob_read_status);
    db_spare_give(s, s->lob_restart);
    s->row_indicators = nullptr;
    s->row_lengths = nullptr;
    s->blob_offsets = s->lob_offsets = s->lob_saved_offsets = s->lob_read_status = nullptr;
    s->lob_restart = nullptr;
    s->row_slots = 0;
}

// The stream's close ends the statement: its arrays and row state go.
void closeSqlStream(_DB_StreamRecord* s, int, int release) {
    db_free_attribute_buffers(s, release);
    freeRowSlots(s);
    s->executed = 0;
    s->finished = 0;
    s->current_row = 0;
}

// The per-slot arrays of the current row.
int allocRowSlots(_DB_StreamRecord* s, int32_t slots) {
    if (slots <= s->row_slots && s->row_indicators)
        return 0;
    int32_t n = slots > 0 ? slots : 1;
    // Zeroed, from the blocks an earlier statement's close gave back.
    const size_t units = size_t(n);
    auto* inds = static_cast<int16_t*>(db_spare_take(s, units * sizeof(int16_t)));
    auto* lens = static_cast<uint16_t*>(db_spare_take(s, units * sizeof(uint16_t)));
    auto* offs = static_cast<int32_t*>(db_spare_take(s, units * sizeof(int32_t)));
    auto* lobOffs = static_cast<int32_t*>(db_spare_take(s, units * sizeof(int32_t)));
    auto* saved = static_cast<int32_t*>(db_spare_take(s, units * sizeof(int32_t)));
    auto* status = static_cast<int32_t*>(db_spare_take(s, units * sizeof(int32_t)));
    auto* restart = static_cast<uint8_t*>(db_spare_take(s, units));
    if (!inds || !lens || !offs || !lobOffs || !saved || !status || !restart) {
        ZES_free(inds);
        ZES_free(lens);
        ZES_free(offs);
        ZES_free(lobOffs);
        ZES_free(saved);
        ZES_free(status);
        ZES_free(restart);
        return DB_ERR_NO_MEMORY;
    }
    freeRowSlots(s);
    s->row_indicators = inds;
    s->row_lengths = lens;
    s->blob_offsets = offs;
    s->lob_offsets = lobOffs;
    s->lob_saved_offsets = saved;
    s->lob_read_status = status;
    s->lob_restart = restart;
    s->row_slots = n;
    return 0;
}

bool sameName(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcmp(a, b) == 0;
}

// A column of the current row whose large value can be read.
bool blobColumn(_DB_StreamRecord* s, int column) {
    return column >= 0 && column < columnCount(s) && column < s->array_positions &&
           column < s->row_slots && s->column_defs;
}

} // namespace

// ---- Prepare ------------------------------------------------------------------------

void db_stream_start_statement(_DB_StreamRecord* stream) {
    if (!stream)
        return;
    _DB_StreamRecord* s = stream;
    // The fetch arrays and the tables of their positions were laid out for
    // the earlier statement's columns; the new one lays out its own.
    closeSqlStream(s, 0, 0);
    db_cache_free_attr_array(s);
    db_free_blob_cursors(s);
    s->array_columns = 0;
    resetBatch(s);
    // A predefined query's statement is only the one whose text was just
    // made: any other leaves the cached statement of an earlier one alone.
    if (!s->predefined_query_made) {
        s->predefined_query = 0;
        s->predefined_query_reg_id = 0;
        s->predefined_query_kind = 0;
        s->predefined_rows_reg_id = 0;
        s->pdq_sda = nullptr;
    }
    s->predefined_query_made = 0;
}

int DB_stream_prepare_sql(_DB_StreamRecord* stream, const WCHAR* sql_text, int direct) {
    if (!stream || !stream->conn || !sql_text)
        return DB_ERR_DBMS;
    _DB_StreamRecord* s = stream;
    sqlIoClearErrors(s);
    // A traced session's switch statements turn the trace's runs on and off.
    if (s->conn->trace) {
        WCHAR* text = const_cast<WCHAR*>(sql_text);
        const int rc = db_session_trace_parse_sql(s->conn, &text);
        if (rc != 0)
            return rc;
        sql_text = text;
    }
    s->pdq_sda = nullptr;
    s->describe_list = nullptr; // of a query set up before, if any
    s->describe_list_stmt = nullptr;
    // Nothing of a layer query set up before: its difference cursor goes
    // back to its cache, and the statement is the stream's own.
    db_cache_diff_release(s);
    s->features_only = 0;
    s->state_select = nullptr;
    db_stream_start_statement(s);
    // 2. A predefined query is kept in the connection's generic cache. Its
    // " ?" markers are the stream's parameters ":i1", ":i2", ...
    WCHAR* renamed = nullptr;
    struct FreeRenamed {
        WCHAR** p;
        ~FreeRenamed() { std::free(*p); }
    } free_renamed{&renamed};
    if (s->predefined_query) {
        if (db_stream_check_input_binds(s, sql_text, &renamed) != 0)
            return DB_ERR_NO_MEMORY;
        if (renamed != nullptr)
            sql_text = renamed;
        int rc = db_stream_prepare_pdq_sql(s, s->predefined_query_reg_id, s->predefined_query_kind,
                                           sql_text);
        if (rc == 0)
            return 0;
        s->pdq_sda = nullptr;
        if (rc == -1 && (s->conn->cache.generic_flags & DB_CACHE_GENERIC_FULL)) {
            s->predefined_query = 0;
            s->predefined_query_reg_id = 0;
            s->predefined_query_kind = 0;
            s->predefined_rows_reg_id = 0;
        }
    }
    // 3. The statement starts over: its defines are those of the new text.
    db_sda_free(&s->sda);
    db_sda_init(s->conn, &s->sda);
    s->sda.ndfn_cols = columnCount(s);
    if (!direct)
        return db_stream_prepare_stmt(s, &s->sda, sql_text);
    int rc = db_sda_prepare_stmt(&s->sda, sql_text);
    if (rc == 0)
        return 0;
    DB_OCI_ERROR e = db_sda_oci_error(&s->sda);
    int zel;
    switch (e.code) {
    case 920:
        zel = -42;
        break;
    case 942:
        zel = -37;
        break;
    case 904:
        zel = -38;
        break;
    default:
        zel = DB_ERR_DBMS;
        break;
    }
    db_stream_err(s, e);
    s->xerr.zel_error = zel;
    if (zel == -42 || zel == DB_ERR_DBMS) {
        std::u16string t(sql_text, ZES_wstrlen(sql_text));
        ZES_print_zelerr(sqlIoStreamLog(s), 0, "Error parsing SQL statement: %U.\n", t.c_str());
    }
    db_sda_free(&s->sda);
    return zel;
}

int db_stream_prepare_pdq_sql(_DB_StreamRecord* stream, int32_t reg_id, int32_t kind,
                              const WCHAR* sql_text) {
    if (!stream || !stream->conn || !sql_text)
        return DB_ERR_DBMS;
    _DB_ConnectionRecord* conn = stream->conn;
    int rc = db_cache_generic_initialize(conn);
    if (rc != 0)
        return rc;
    DB_GenericCursor* node = nullptr;
    rc = db_cache_generic_scan_by_id(conn, reg_id, kind, &node);
    if (rc == 0 && node) {
        // Prepared before: used as it is.
        stream->pdq_sda = &node->sda;
        return 0;
    }
    if (conn->cache.generic_flags & DB_CACHE_GENERIC_FULL)
        return -1;
    rc = db_cache_generic_add_by_id(conn, reg_id, kind, &node);
    if (rc != 0 || !node)
        return rc != 0 ? rc : -1;
    DB_SDA_DEF* sda = &node->sda;
    sda->ndfn_cols = columnCount(stream);
    if (db_sda_prepare_stmt(sda, sql_text) != 0) {
        dberr(conn, db_sda_oci_error(sda));
        // The node keeps no half-prepared statement.
        node->active = 0;
        db_sda_free(sda);
        db_sda_init(conn, sda);
        return DB_ERR_DBMS;
    }
    stream->pdq_sda = sda;
    return 0;
}

// ---- Execute ------------------------------------------------------------------------

int db_execute_sql(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn)
        return DB_ERR_DBMS;
    _DB_StreamRecord* s = stream;
    DB_SDA_DEF* sda = db_stream_attr_sda(s);
    if (!sda->stmthp)
        return DB_ERR_DBMS;
    // 1. A statement without a select list runs once.
    if (sda->stmthp->stmtType() != DB_STMT_SELECT) {
        int rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
        if (rc < 0 || (rc > 0 && rc != 1403)) {
            DB_OCI_ERROR e = db_sda_oci_error(sda);
            if (e.code == 1003)
                return 0;
            ZES_print_zelerr(sqlIoStreamLog(s), 0, "db_execute_sql OCI Execute Error (%d).\n",
                             int(e.code ? e.code : rc));
            db_stream_err(s, e);
            if (sda == &s->sda)
                db_sda_free(sda);
            return DB_ERR_DBMS;
        }
        return 0;
    }
    const int32_t count = columnCount(s);
    if (count <= 0 || !s->column_defs || !s->column_types || !s->column_sizes)
        return DB_ERR_DBMS; // a select that was never described
    // 2. Fetch types by engine type: 32-bit integers as integers, doubles as
    // doubles, 64-bit integers as VARNUMs.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t zel = s->column_defs[i].zel_type;
        uint16_t& type = s->column_types[i];
        int32_t& size = s->column_sizes[i];
        if ((zel == ZE_INT32_TYPE && (type == ext::FLT || size == 8)) || zel == ZE_XML_TYPE) {
            // XML columns: the document id.
            type = ext::INT;
            size = 4;
        } else if (zel == ZE_FLOAT64_TYPE && (type == ext::VNU || type == ext::INT)) {
            type = ext::FLT;
            size = 8;
        } else if (zel == ZE_INT64_TYPE) {
            type = ext::VNU;
            size = DB_VARNUM_BYTES;
        }
    }
    // 3. A layer's shape column: fetched as its feature id, the features
    // read from the layer's feature table batch by batch.
    int rc = db_feature_query_init(s);
    if (rc < 0)
        return rc;
    // 4. The define slots: the described columns (the hidden columns of a
    // layer query are appended by its set-up).
    if (s->array_columns < count)
        s->array_columns = count;
    // The column whose value a fetch locks or unlocks: the first 32-bit
    // integer column named like the table's row-id column.
    s->row_id_column = -1;
    if (s->rowlock && s->rowlock_names_set &&
        (s->rowlock_mask & (DB_RL_LOCK_ON_FETCH | DB_RL_UNLOCK_ON_FETCH)))
        for (int32_t i = 0; i < count && s->row_id_column < 0; ++i)
            if (s->column_defs[i].zel_type == ZE_INT32_TYPE && s->column_types[i] == ext::INT &&
                sameName(s->column_defs[i].column_name, s->rowlock_rowid_column))
                s->row_id_column = i;
    // 6. The current row's arrays, then the array fetch; the stream's close
    // releases both.
    rc = db_stream_add_close_hook(s, &closeSqlStream);
    if (rc != 0)
        return rc;
    rc = allocRowSlots(s, s->array_columns);
    if (rc != 0)
        return rc;
    rc = db_init_attr_array(s);
    // Plan 2: the feature columns the statement carries after the described
    // ones are defined into the feature array.
    if (rc == 0 && s->query_plan == ZE_QUERYTYPE_JFA && s->feat_fixed_ready)
        rc = db_prepare_feature_query(s, 0);
    return rc;
}

namespace {

int executeQuery(_DB_StreamRecord* s);

} // namespace

int DB_stream_execute_query(_DB_StreamRecord* stream, LONG log_fdes, LONG, _DB_StateSelect*,
                            void**) {
    if (!stream || !stream->conn)
        return DB_ERR_DBMS;
    // A log file that receives the ids of the rows fetched: attached, and
    // its column in the select list, before the first execution.
    if (log_fdes > 0 && !stream->executed) {
        sqlIoClearErrors(stream);
        const int rc = db_autolog_query_execute(stream, log_fdes);
        if (rc != 0)
            return rc;
    } else if (log_fdes > 0 && !db_autolog_active(stream)) {
        const int rc = DB_stream_set_auto_log(stream, log_fdes);
        if (rc != 0)
            return rc;
    }
    int rc = executeQuery(stream);
    // A layer made again by another connection since its definition was
    // read: the query runs once more on the layer as it is now.
    if (rc != 0 && db_stream_layer_read_again(stream) == 0)
        rc = executeQuery(stream);
    if (rc == 0)
        stream->first_row = 1;
    if (rc == 0)
        rc = db_raster_query_setup(stream);
    return rc;
}

namespace {

// A features-only query: the layer's feature table read whole, the
// attribute statement not run.
int executeFeaturesOnly(_DB_StreamRecord* s) {
    s->feat_full_scan = 1;
    s->feat_search = 0;
    s->shape_position = -1;
    int rc = db_init_feature_array(s, 0);
    if (rc == 0)
        rc = db_prepare_feature_query(s, 0);
    if (rc == 0) {
        s->finished = 0;
        s->executed = 1;
    }
    return rc;
}

int executeQuery(_DB_StreamRecord* s) {
    sqlIoClearErrors(s);
    if (db_stream_is_search(s))
        return db_execute_search_queries(s);
    // Filters read by no search: one waiting for its build is built (and
    // checked) here.
    if (s->search != nullptr)
        if (int rc = db_filter_set_build_waiting(&s->search->filters, true))
            return rc;
    if (s->features_only && s->layer)
        return executeFeaturesOnly(s);
    // The parameters' current values, bound at every execution.
    if (s->param_count > 0) {
        DB_SDA_DEF* sda = db_stream_attr_sda(s);
        if (!sda->stmthp)
            return DB_ERR_DBMS;
        const int rc = db_stream_set_parameter_values(s, sda);
        if (rc != 0) {
            if (s->xerr.zel_error == 0)
                s->xerr.zel_error = rc;
            return rc;
        }
    }
    if (s->executed) {
        // Re-execution: the next array fetch runs the statement again.
        DB_SDA_DEF* sda = db_stream_attr_sda(s);
        if (sda->stmthp && sda->stmthp->stmtType() != DB_STMT_SELECT)
            return db_execute_sql(s);
        resetBatch(s);
        return 0;
    }
    // A first execution starts with rows to hand out (a search of the same
    // query may have run its own statement to its end meanwhile).
    s->finished = 0;
    int rc = db_execute_sql(s);
    if (rc == 0)
        s->executed = 1;
    return rc;
}

} // namespace

// ---- Fetch --------------------------------------------------------------------------

int db_fetch_attr_row(_DB_StreamRecord* stream, void** values, SHORT* indicators) {
    if (!stream)
        return DB_ERR_DBMS;
    _DB_StreamRecord* s = stream;
    sqlIoClearErrors(s);
    // 1. The next batch when this one is used up.
    // A stream whose rows ran out stays finished until it runs again (the
    // batch counters alone would start the statement over).
    if (s->finished)
        return kStreamFinished;
    if (s->rows_left <= 0) {
        if (s->last_fetch_status == 1403) {
            s->last_fetch_status = 0;
            s->finished = 1;
            return kStreamFinished;
        }
        if (s->array_positions == 0 || !db_stream_attr_sda(s)->stmthp)
            return kStreamFinished;
        int rc = db_array_fetch_attrs(s);
        if (rc == 1403) {
            s->finished = 1;
            return kStreamFinished;
        }
        if (rc != 0)
            return rc;
        // The features of the new batch are read at its first shape.
        s->feat_reexecute = s->feat_fixed_ready;
    }
    // 2. The row's position in the arrays.
    const int32_t row = db_GetAttrRowPosition(s);
    if (row == kStreamFinished) {
        s->last_fetch_status = 0;
        s->finished = 1;
        return kStreamFinished;
    }
    if (row < 0 || row >= s->array_rows)
        return DB_ERR_DBMS;
    // 4-6. Each column's indicator, length and value.
    const int32_t count = columnCount(s);
    int32_t date = 0, varnum = 0;
    for (int32_t i = 0; i < count && i < s->array_positions; ++i) {
        const int32_t type = s->column_types[i];
        const int32_t zel = s->column_defs[i].zel_type;
        const int16_t ind = s->column_inds[i][row];
        const uint16_t len = s->column_lens[i][row];
        const bool isNull = ind == -1;
        if (i < s->row_slots) {
            s->row_indicators[i] = ind;
            s->row_lengths[i] = len;
        }
        void* value = values ? values[i] : nullptr;
        // An XML column's document id is read here; the document it names
        // is handed out after the switch.
        int64_t xmlId[1] = {0};
        void* const xmlValue = zel == ZE_XML_TYPE ? value : nullptr;
        if (xmlValue)
            value = xmlId;
        const int32_t bytes = s->value_bytes[i];
        const char* cell = static_cast<const char*>(s->column_data[i]) + int64_t(bytes) * row;
        if (i == s->shape_position && zel == ZE_SHAPE_TYPE && db_stgeom_query_is_shape(s, i)) {
            // An ST_GEOMETRY layer's shape: the row's own value.
            const int rc = db_stgeom_query_row_shape(s, db_stream_attr_sda(s), row,
                                                     static_cast<_ZE_ShapeRecord*>(value));
            if (rc < 0)
                return rc;
            if (indicators)
                indicators[i] = rc == 0 ? 2 : 1;
            continue;
        }
        if (i == s->shape_position && zel == ZE_SHAPE_TYPE && db_sdo_query_is_shape(s, i)) {
            // An SDO_GEOMETRY layer's shape: the row's own geometry.
            const int rc = db_sdo_query_row_shape(s, row, static_cast<_ZE_ShapeRecord*>(value));
            if (rc < 0)
                return rc;
            if (indicators)
                indicators[i] = rc == 0 ? 2 : 1;
            continue;
        }
        if (i == s->shape_position && s->feat_fixed_ready && zel == ZE_SHAPE_TYPE) {
            // The layer's shape: the feature of the row's id, into the
            // caller's shape value (1: none, a null shape); under plan 2
            // the one that came with the row.
            int32_t fid = 0;
            if (!isNull && bytes == 4)
                std::memcpy(&fid, cell, 4);
            auto* shape = static_cast<_ZE_ShapeRecord*>(value);
            const int rc = s->query_plan == ZE_QUERYTYPE_JFA
                               ? (isNull ? 1 : db_fetch_joined_feature(s, row, shape))
                               : db_fetch_feature_row(s, fid, shape);
            if (rc < 0)
                return rc;
            if (indicators)
                indicators[i] = rc == 0 ? 2 : 1;
            continue;
        }
        if (zel == ZE_RASTER_TYPE && type == ext::NTY) {
            // A raster of the DBMS's raster type: its object's raster id.
            int32_t id = 0;
            const bool none = db_geor_row_raster_id(s, row, &id) != 0;
            if (!none && value)
                storeNumber(value, zel, id, 0, false);
            if (indicators)
                indicators[i] = none ? 1 : 2;
            continue;
        }
        switch (type) {
        case ext::INT:
            if (!isNull && value)
                storeNumber(value, zel, readInt(cell, bytes), 0, false);
            break;
        case ext::FLT:
            if (!isNull && value)
                storeNumber(value, zel, 0, readFloat(cell, bytes), true);
            break;
        case ext::STR:
        case ext::CHR:
        case ext::VCS:
        case ext::AFC:
            if (!isNull && value) {
                // UTF-16 text, terminated at half its byte length.
                uint32_t n = len;
                if (int32_t(n) > bytes - 2)
                    n = uint32_t(bytes > 2 ? bytes - 2 : 0);
                n &= ~1u;
                std::memcpy(value, cell, n);
                static_cast<WCHAR*>(value)[n / 2] = 0;
            }
            break;
        case ext::DAT: {
            uint8_t* staged = s->date_work + DB_DATE_BYTES * date++;
            std::memcpy(staged, cell, DB_DATE_BYTES);
            if (!isNull && value)
                db_dbms_to_zel_date(staged, static_cast<struct tm*>(value));
            break;
        }
        case ext::VNU: {
            uint8_t* staged = s->varnum_work + DB_VARNUM_BYTES * varnum++;
            std::memcpy(staged, cell, DB_VARNUM_BYTES);
            if (!isNull && value) {
                int64_t v = 0;
                if (!db_varnumber_to_int64(staged, &v)) {
                    v = 0;
                    ZES_print_zelerr(sqlIoStreamLog(s), 0,
                                     "Numeric overflow converting ZE_INT64_TYPE column %U.%U.%U.\n",
                                     u"", u"", s->column_defs[i].column_name);
                }
                if (zel == ZE_INT64_TYPE)
                    std::memcpy(value, &v, 8);
                else
                    storeNumber(value, zel, v, 0, false);
            }
            break;
        }
        case ext::LBI:
        case ext::LNG: {
            if (DB_StreamBlob* blob = db_stream_blob_of(s, i)) {
                // Read by row id: the first piece came in the array; a value
                // it could not hold is read through the blob statement from
                // its start (length -1).
                blob->done = 0;
                blob->skip_delivered = -1;
                const bool truncated = !isNull && s->column_rcodes[i][row] == 1406;
                if (i < s->row_slots)
                    s->blob_offsets[i] = isNull || truncated ? 0 : int32_t(len);
                if (value) {
                    auto* out = static_cast<ZE_BLOB_INFO*>(value);
                    out->blob_length = isNull ? 0 : truncated ? -1 : LONG(len);
                    if (!isNull && !truncated && out->blob_buffer && len > 0)
                        std::memcpy(out->blob_buffer, cell, len);
                }
                break;
            }
            // The first segment of a long value read in place; the rest
            // through DB_stream_get_blob_segment.
            const uint32_t full = s->has_long_columns && !s->longs_by_rowid ? s->long_lengths[i]
                                                                            : (isNull ? 0u : len);
            const uint32_t first =
                full < uint32_t(DB_BLOB_SEGMENT_BYTES) ? full : uint32_t(DB_BLOB_SEGMENT_BYTES);
            if (i < s->row_slots)
                s->blob_offsets[i] = isNull ? 0 : int32_t(first);
            if (value) {
                auto* blob = static_cast<ZE_BLOB_INFO*>(value);
                blob->blob_length = isNull ? 0 : LONG(first);
                if (!isNull && blob->blob_buffer && first > 0)
                    std::memcpy(blob->blob_buffer, s->long_buffers[i], first);
            }
            break;
        }
        case ext::CLOB:
        case ext::BLOB:
            // Read through the locator, segment by segment.
            if (i < s->row_slots) {
                s->lob_offsets[i] = 0;
                s->lob_saved_offsets[i] = 0;
                s->lob_read_status[i] = 0;
                s->lob_restart[i] = 0;
            }
            if (value)
                static_cast<ZE_BLOB_INFO*>(value)->blob_length = -1;
            break;
        default:
            ZES_print_zelerr(sqlIoStreamLog(s), 0,
                             "db_fetch_attr_row() Error in converting Oracle type = %d\n",
                             int(type));
            return kUnknownType;
        }
        if (xmlValue) {
            int32_t id = 0;
            std::memcpy(&id, xmlId, sizeof id);
            const int rc = db_extract_xml_column(s, i, isNull ? 0 : id, xmlValue);
            if (rc != 0)
                return rc;
        }
        if (indicators)
            indicators[i] = isNull ? 1 : 2;
    }
    s->current_row = row;
    return 0;
}

int db_fetch_attr_row_by_query_plan(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                                    LONG*) {
    return db_fetch_attr_row(stream, values, indicators);
}

namespace {

int fetchRow(_DB_StreamRecord* s, void** values, SHORT* indicators, LONG* filter_results,
             LONG* row_id);

} // namespace

int DB_stream_fetch_row(_DB_StreamRecord* stream, LONG log_rows, void** values, SHORT* indicators,
                        LONG* filter_results, LONG* row_id) {
    if (row_id)
        *row_id = -1;
    if (!stream)
        return DB_ERR_DBMS;
    int rc = fetchRow(stream, values, indicators, filter_results, row_id);
    // The first row of a layer made again by another connection since its
    // definition was read (a statement kept from an earlier query runs
    // first here): nothing was handed out, the query runs once more on the
    // layer as it is now.
    if (rc != 0 && rc != kStreamFinished && stream->first_row &&
        db_stream_layer_read_again(stream) == 0) {
        stream->executed = 0;
        rc = executeQuery(stream);
        if (rc == 0)
            rc = fetchRow(stream, values, indicators, filter_results, row_id);
    }
    if (rc == 0)
        stream->first_row = 0;
    // The delivered row's id to the stream's automatic log.
    if (rc == 0 && log_rows && db_autolog_active(stream)) {
        // The row's feature: the one a search tested (whether or not the
        // select list names the shape), else the shape handed out.
        LONG fid = 0;
        const int32_t c = stream->shape_position;
        if (db_stream_is_search(stream) && stream->search) {
            const DB_SearchState* st = stream->search;
            fid = st->current_fid > 0 ? st->current_fid : st->feature ? st->feature->fid : 0;
        } else if (values && indicators && c >= 0 && c < columnCount(stream) && values[c] &&
                   indicators[c] == 2 && stream->column_defs[c].zel_type == ZE_SHAPE_TYPE) {
            fid = static_cast<_ZE_ShapeRecord*>(values[c])->fid;
        }
        rc = db_autolog_query_row(stream, row_id, fid);
    }
    return rc;
}

namespace {

int fetchRow(_DB_StreamRecord* s, void** values, SHORT* indicators, LONG* filter_results,
             LONG* row_id) {
    if (db_stgeom_query_is_search(s))
        return db_stgeom_query_fetch_row(s, values, indicators,
                                         reinterpret_cast<int32_t*>(filter_results));
    if (db_sdo_query_is_search(s)) {
        static_assert(sizeof(LONG) == sizeof(int32_t), "result words are 32-bit");
        return db_sdo_query_fetch_row(s, values, indicators,
                                      reinterpret_cast<int32_t*>(filter_results));
    }
    if (s->features_only && s->feat_fixed_ready && !db_stream_is_search(s)) {
        if (s->finished)
            return kStreamFinished;
        int32_t fid = 0;
        auto* shape = static_cast<_ZE_ShapeRecord*>(values ? values[0] : nullptr);
        // A caller that asks for the row ids alone: the feature goes to a
        // shape of the call's own.
        ZE_SHAPE scratch = nullptr;
        if (!shape && ZES_shape_create(nullptr, &scratch) != 0)
            return ZE_OUT_OF_SVMEM;
        int rc = db_fetch_features_only(s, shape ? shape : scratch, &fid);
        if (scratch)
            ZES_shape_free(scratch);
        if (rc == kStreamFinished)
            s->finished = 1;
        if (rc == 0 && indicators)
            indicators[0] = 2;
        if (rc == 0 && row_id)
            *row_id = fid;
        return rc;
    }
    if (db_stream_is_search(s) && s->search->cursor) {
        static_assert(sizeof(LONG) == sizeof(int32_t), "result words are 32-bit");
        return db_fetch_search_row(s, values, indicators,
                                   reinterpret_cast<int32_t*>(filter_results));
    }
    int rc = db_fetch_attr_row_by_query_plan(s, values, indicators, filter_results);
    if (rc != 0) {
        // A failed fetch leaves no statement half way: the next prepare
        // starts clean.
        if (rc != kStreamFinished)
            db_sda_free(&s->sda);
        return rc;
    }
    // 7. Fetches that lock or unlock rows do it for the row's id.
    const int32_t c = s->row_id_column;
    if (s->rowlock && c >= 0 && c < s->array_positions && s->value_bytes[c] == 4 &&
        s->column_inds[c][s->current_row] != -1) {
        int32_t id;
        std::memcpy(&id, static_cast<const char*>(s->column_data[c]) + 4 * s->current_row, 4);
        if (id > 0) {
            int32_t failed = 0;
            if (s->rowlock_mask & DB_RL_LOCK_ON_FETCH)
                rc = DB_row_lock_add(s, 1, &id, 0, nullptr, &failed);
            else if (s->rowlock_mask & DB_RL_UNLOCK_ON_FETCH)
                rc = DB_row_lock_remove_by_ids(s, 1, &id, 0, nullptr, &failed);
        }
    }
    return rc;
}

} // namespace

// ---- Large values ---------------------------------------------------------------------

int db_stream_get_LOB_segment(_DB_StreamRecord* stream, SHORT column, LONG segment_size,
                              LONG* length, void* buffer) {
    if (!stream || !length || !buffer || segment_size <= 0 || !blobColumn(stream, column) ||
        !isLobType(stream->column_types[column]) || !stream->lob_arrays ||
        !stream->lob_arrays[column].locators)
        return ZE_INVALID_PARAM_VALUE;
    _DB_StreamRecord* s = stream;
    std::memset(buffer, 0, size_t(segment_size));
    DB_SDA_DEF* sda = &s->sda;
    sda->status = 0;
    sqlIoClearErrors(s);
    const int32_t zel = s->column_defs[column].zel_type;
    const bool chars = s->column_types[column] == ext::CLOB;
    if (s->lob_restart[column])
        s->lob_offsets[column] = s->lob_saved_offsets[column];
    const int32_t offset = s->lob_offsets[column];
    // The first read of a value streams (amount 0: what the buffer holds).
    uint32_t amount = offset == 0 ? 0u : uint32_t(chars ? segment_size / 2 : segment_size);
    OCILobLocator* locator = s->lob_arrays[column].locators[s->current_row];
    int rc = db_sda_LOB_read(sda, locator, buffer, uint32_t(segment_size), uint32_t(offset) + 1,
                             &amount, chars ? zel : ZE_BLOB_TYPE);
    if (rc == 1403) {
        // A read at the end of the value: nothing more.
        rc = 0;
        amount = 0;
    }
    if (rc != 0 && rc != 99) {
        ZES_print_zelerr(sqlIoStreamLog(s), 0, "db_stream_get_LOB_segment::OCILobRead error (%d)\n",
                         rc);
        recordOn(s, sda, DB_ERR_DBMS);
        return DB_ERR_DBMS;
    }
    s->lob_saved_offsets[column] = offset;
    s->lob_read_status[column] = rc;
    s->lob_restart[column] = 0;
    if (LONG(amount) < segment_size) {
        *length = LONG(amount);
        s->lob_offsets[column] = 0;
        s->lob_read_status[column] = 0;
    } else {
        *length = segment_size;
        s->lob_offsets[column] = offset + int32_t(chars ? segment_size / 2 : segment_size);
    }
    return 0;
}

int DB_stream_get_blob_segment(_DB_StreamRecord* stream, SHORT column, LONG segment_size,
                               LONG* length, void* buffer) {
    if (!stream || !length || !buffer || segment_size <= 0 || !blobColumn(stream, column))
        return ZE_INVALID_PARAM_VALUE;
    _DB_StreamRecord* s = stream;
    s->sda.status = 0;
    const int32_t type = s->column_types[column];
    if (isLobType(type))
        return db_stream_get_LOB_segment(s, column, segment_size, length, buffer);
    if (type != ext::LBI && type != ext::LNG)
        return ZE_INVALID_PARAM_VALUE;
    sqlIoClearErrors(s);
    if (DB_StreamBlob* blob = db_stream_blob_of(s, column)) {
        // Read by row id: a value that came whole in the array goes on from
        // there (nothing more); one that did not, through its statement.
        if (*length < 0 && s->column_inds[column][s->current_row] == -1) {
            *length = 0;
            return 0;
        }
        if (*length < 0 || blob->cursor_row == s->current_row || blob->done)
            return db_stream_get_blob_by_rowid(s, blob, segment_size, length, buffer);
    }
    // A long value read in place: the next part of the fetch buffer.
    const int32_t row = s->current_row;
    const int64_t full = s->has_long_columns && !s->longs_by_rowid
                             ? int64_t(s->long_lengths[column])
                             : int64_t(s->column_lens[column][row]);
    if (*length < 0 && s->column_inds[column][row] == -1) {
        *length = 0;
        return 0;
    }
    int64_t at = s->blob_offsets[column];
    if (at < 0 || at > full)
        at = full;
    int64_t n = full - at;
    if (n > segment_size)
        n = segment_size;
    const char* src = static_cast<const char*>(s->long_buffers[column]) +
                      (s->has_long_columns ? 0 : int64_t(row) * s->value_bytes[column]);
    if (n > 0)
        std::memcpy(buffer, src + at, size_t(n));
    s->blob_offsets[column] = int32_t(at + n);
    *length = LONG(n);
    return 0;
}

int DB_stream_reset_reset_blob(_DB_StreamRecord* stream, SHORT column) {
    if (stream && blobColumn(stream, column) && isLobType(stream->column_types[column])) {
        stream->lob_saved_offsets[column] = 0;
        stream->lob_restart[column] = 0;
    }
    return 0;
}

int db_stream_close_outstanding_blobs(_DB_StreamRecord* stream, SHORT column) {
    if (!stream || !blobColumn(stream, column) || !isLobType(stream->column_types[column]))
        return 0;
    _DB_StreamRecord* s = stream;
    if (s->lob_read_status[column] != 99)
        return 0;
    const bool chars = s->column_types[column] == ext::CLOB;
    char* scratch = static_cast<char*>(ZES_malloc(DB_BLOB_SEGMENT_BYTES));
    if (!scratch)
        return DB_ERR_NO_MEMORY;
    OCILobLocator* locator = s->lob_arrays[column].locators[s->current_row];
    int rc = 99;
    int64_t offset = s->lob_offsets[column];
    while (rc == 99) {
        uint32_t amount = chars ? DB_BLOB_SEGMENT_BYTES / 2 : DB_BLOB_SEGMENT_BYTES;
        rc = db_sda_LOB_read(&s->sda, locator, scratch, DB_BLOB_SEGMENT_BYTES, uint32_t(offset + 1),
                             &amount, chars ? s->column_defs[column].zel_type : ZE_BLOB_TYPE);
        if (amount == 0)
            break;
        offset += chars ? amount / 2 : amount;
    }
    ZES_free(scratch);
    s->lob_read_status[column] = rc;
    return rc;
}

int DB_stream_reset_previous_blob(_DB_StreamRecord* stream, SHORT column, void*, LONG* length) {
    if (!stream || !blobColumn(stream, column))
        return 0;
    stream->sda.status = 0;
    if (DB_StreamBlob* blob = db_stream_blob_of(stream, column)) {
        // A value read through its statement on this row: the caller holds
        // its segments but the last one read, which it takes again (with
        // the rest) when it reads the value anew.
        const int32_t row = stream->current_row;
        if (blob->cursor_row == row && stream->blob_offsets != nullptr &&
            blob->position < stream->row_slots) {
            const int64_t delivered =
                int64_t(stream->blob_offsets[blob->position]) - blob->piece_length;
            blob->skip_delivered = delivered > 0 ? delivered : -1;
            blob->done = 0;
        }
        const int rc = db_stream_close_blob_by_rowid(stream, blob);
        if (length)
            *length = -1;
        return rc;
    }
    if (!isLobType(stream->column_types[column]))
        return 0;
    int rc = db_stream_close_outstanding_blobs(stream, column);
    if (length)
        *length = -1;
    stream->lob_restart[column] = 1;
    return rc;
}

// ---- Names ----------------------------------------------------------------------------

namespace {

bool sameText(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcmp(a ? a : u"", b ? b : u"") == 0;
}

} // namespace

int db_is_row_id_column(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                        const WCHAR* column) {
    if (!stream || !registration || !column || !registration->rowid_column[0])
        return 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_OWNER_UNITS] = {0};
    if (db_parse_column_name(stream->conn, column, stream->user_name, nullptr, owner, table,
                             name) != 0)
        return 0;
    if (!sameText(name, registration->rowid_column))
        return 0;
    if (table[0] &&
        (!sameText(owner, registration->owner) || !sameText(table, registration->table)))
        return 0;
    return 1;
}

int db_verify_layer_compatibility(_DB_StreamRecord* stream, const _ZE_LayerRecord* layer) {
    constexpr int kLayerNotOfStream = -24;
    if (!stream || !layer)
        return kLayerNotOfStream;
    if (stream->num_tables > 0 && stream->tables) {
        for (LONG i = 0; i < stream->num_tables; ++i) {
            WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
            if (!stream->tables[i] ||
                db_parse_table_name(stream->conn, stream->tables[i], stream->user_name, nullptr,
                                    owner, table) != 0)
                continue;
            if (sameText(owner, layer->owner) && sameText(table, layer->table))
                return 0;
        }
        return kLayerNotOfStream;
    }
    if (!stream->layer_table[0])
        return 0;
    return sameText(stream->layer_owner, layer->owner) &&
                   sameText(stream->layer_table, layer->table)
               ? 0
               : kLayerNotOfStream;
}
