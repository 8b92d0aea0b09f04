// The spatial constraints of a query stream (see dbspat_io_search.h).

#include "dbspat_io_search.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_select_std.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "shapegeom.h"
#include "zel_stream.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zeldb_codes.h"
#include "zeldb_spatial.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kSearchNotRegistered = -220;
constexpr LONG kSearchEnvelopeMethod = 0;     // the envelopes meet
constexpr LONG kSearchByGridMethod = 1;       // the same, in grid order
constexpr ULONG kSearchLoadOnly = 0x00100000; // the layer is in load-only mode

// The database's envelope test is the whole answer: every filter asks
// whether the envelopes meet (and is true), no per-filter results.
bool searchEnvelopeOnly(const _DB_StreamRecord* s) {
    if (s->filter_results)
        return false;
    for (SHORT i = 0; i < s->filter_count; ++i)
        if (s->filters[i].method != kSearchEnvelopeMethod || !s->filters[i].truth)
            return false;
    return true;
}

void searchTakeLayer(_DB_StreamRecord* s, _ZE_LayerRecord* layer) {
    db_stream_set_layer(s, layer);
    ZES_wstrncpy(s->attr.owner, layer->owner, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.table, layer->table, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.spatial_column, layer->spatial_column, DB_STREAM_NAME_UNITS - 1);
}

// The search envelope's four coordinates and its srid, bound from the
// marker at first: 0, or the DBMS failure recorded.
int bindSearchEnvelope(_DB_StreamRecord* s, DB_QueryStream* q, int first) {
    db_cli_set_bind_pos(&q->def, first);
    int rc = 0;
    for (int k = 0; rc == 0 && k < 4; ++k)
        rc = db_cli_bind_by_pos(&q->def, SQL_C_DOUBLE, SQL_DOUBLE, 0, &s->search_envelope[k], 0,
                                nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&q->def, SQL_C_LONG, SQL_INTEGER, 0, &s->search_srid, 0, nullptr);
    if (rc != 0) {
        db_cli_set_xerr(s->conn, &q->def);
        db_cli_set_stream_err(&q->def, s);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

} // namespace

int S_verify_filter_compatibility(_DB_StreamRecord* s, SHORT count, const ZE_FILTER* filters) {
    if (count <= 0)
        return 0;
    if (filters == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* first = nullptr;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        if (f.table[0] == 0)
            continue;
        WCHAR table[ZE_FILTER_TABLE_UNITS], column[ZE_FILTER_COLUMN_UNITS];
        ZES_wstrncpy(table, f.table, ZE_FILTER_TABLE_UNITS - 1);
        table[ZE_FILTER_TABLE_UNITS - 1] = 0;
        ZES_wstrncpy(column, f.column, ZE_FILTER_COLUMN_UNITS - 1);
        column[ZE_FILTER_COLUMN_UNITS - 1] = 0;
        _ZE_LayerRecord* layer = nullptr;
        const int rc = DB_layer_get_info_by_table_name(s->conn, s, table, column, s->user, &layer);
        if (rc != 0)
            return rc;
        if (first == nullptr) {
            first = layer;
            _ZE_LayerRecord* current = db_stream_get_layer(s);
            if (current == nullptr) {
                if (db_verify_layer_compatibility(s, layer) != 0)
                    return DB_SEARCH_LAYER_MISMATCH;
                searchTakeLayer(s, layer);
            } else if (current->layer_id != layer->layer_id) {
                return DB_SEARCH_LAYER_MISMATCH;
            }
        } else if (layer->layer_id != first->layer_id) {
            return DB_SEARCH_LAYER_MISMATCH;
        }
    }
    return db_stream_get_layer(s) == nullptr ? DB_SEARCH_NO_LAYER : 0;
}

namespace {

// The search envelope of the stream's filters: kept when valid (maxima
// not below minima), else the unset envelope; the next execution writes
// and binds the search statement again.
void searchTakeEnvelope(_DB_StreamRecord* s, const int64_t envelope[4]) {
    if (envelope[2] >= envelope[0] && envelope[3] >= envelope[1]) {
        std::memcpy(s->search_env, envelope, sizeof s->search_env);
        s->search_set = 1;
    } else {
        s->search_set = 0;
        s->search_env[0] = s->search_env[1] = INT64_MAX;
        s->search_env[2] = s->search_env[3] = 0;
    }
    s->executed = 0;
    if (DB_QueryStream* q = db_query_stream(s, 0))
        q->params_bound = 0;
}

} // namespace

int DB_stream_set_spatial_constraints(_DB_StreamRecord* s, SHORT count, ZE_FILTER* filters,
                                      const int64_t envelope[4], LONG want_results) {
    if (s == nullptr || s->conn == nullptr || envelope == nullptr || count < 0 ||
        (count > 0 && filters == nullptr))
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_instance_clear_xerr(conn);
    DB_stream_clear_xerr(s);
    if (_ZE_LayerRecord* layer = db_stream_get_layer(s)) {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, layer->owner, layer->table, table);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        const int rc = db_registration_get_by_name(conn, table, &reg);
        if (rc != 0 && rc != kSearchNotRegistered)
            return rc;
        if (rc == kSearchNotRegistered || reg.rowid_column[0] == 0) {
            s->xerr.zel_error = DB_SEARCH_NO_ROWID;
            return DB_SEARCH_NO_ROWID;
        }
    }
    int rc = S_verify_filter_compatibility(s, count, filters);
    if (rc != 0)
        return rc;
    // A layer left in load-only mode by a load that did not finish has no
    // spatial index: it says so rather than have every row read.
    const _ZE_LayerRecord* searched = db_stream_get_layer(s);
    if (count > 0 && envelope[2] >= envelope[0] && envelope[3] >= envelope[1] &&
        searched != nullptr && (searched->eflags & kSearchLoadOnly) != 0)
        return ZE_LAYER_NO_INDEX;
    // The previous filter set goes; the stream takes the new one over.
    if (s->filters != nullptr && s->filters != filters)
        ZES_filter_array_free(s->filters, s->filter_count);
    s->filter_count = count;
    s->filters = count > 0 ? filters : nullptr;
    s->filter_results = want_results ? 1 : 0;
    searchTakeEnvelope(s, envelope);
    if (DB_QueryStream* q = db_query_stream(s, 0)) {
        db_free_filters(q->exact);
        q->exact = nullptr;
    }
    return 0;
}

int DB_stream_reset_search_envelope(_DB_StreamRecord* s, const int64_t envelope[4]) {
    if (s == nullptr || envelope == nullptr)
        return ZE_INVALID_POINTER;
    searchTakeEnvelope(s, envelope);
    return 0;
}

_DB_StreamRecord* DB_reset_search_query(_DB_StreamRecord* s) {
    if (s == nullptr)
        return s;
    // The filters stay with the stream; no search envelope bounds its
    // statement any more.
    const int64_t unset[4] = {INT64_MAX, INT64_MAX, 0, 0};
    searchTakeEnvelope(s, unset);
    return s;
}

int db_stream_is_search(const _DB_StreamRecord* s) {
    return s != nullptr && s->search_set && s->filter_count > 0 &&
                   db_stream_get_layer(const_cast<_DB_StreamRecord*>(s)) != nullptr
               ? 1
               : 0;
}

_ZE_ShapeRecord* db_stream_search_feature(_DB_StreamRecord*) {
    // A search fetches every shape with the attributes of its row
    // (DB_stream_search_with_attributes): no feature is handed out apart.
    return nullptr;
}

namespace {

// The search of a statement of the client's own text: its rows as it gives
// them (its columns, markers and order) joined to the layer's rows by the
// registered row id it selects, those whose envelopes meet the search
// envelope, with the shape for the exact test when it is needed:
//   SELECT Q_.*[, {shape}(L_.{column}) {column}]
//   FROM (SELECT R_.*, ROW_NUMBER() OVER () ZEL_ROW_ FROM ({statement}) R_) Q_,
//        {owner}.{table} L_
//   WHERE L_.{row id} = Q_.{row id} [AND {envelopes meet}] ORDER BY Q_.ZEL_ROW_
// The statement's markers come first, the envelope's after them.
int searchOwnStatement(_DB_StreamRecord* s, DB_QueryStream* q, const _ZE_LayerRecord* layer,
                       bool exact) {
    int rc = db_query_describe(s, q);
    if (rc != 0)
        return rc;
    if (q->num_columns <= 0)
        return DB_SEARCH_NOT_A_QUERY;
    WCHAR joined[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, layer->owner, layer->table, joined);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if ((rc = db_registration_get_by_name(s->conn, joined, &reg)) != 0)
        return rc;
    // The statement's rows are the layer's by the row id it selects.
    const int16_t client = q->num_columns;
    int32_t rowid = -1;
    for (int16_t i = 0; reg.rowid_column[0] != 0 && i < client && rowid < 0; ++i)
        if (ZES_wstrcasecmp(q->defs[i].column_name, reg.rowid_column) == 0)
            rowid = i;
    if (rowid < 0 || db_query_check_name(reg.rowid_column, 0) != 0) {
        ZES_print_zelerr(s->conn->error_log, 0,
                         "The statement selects no registered row id of the layer's table %U: "
                         "its rows cannot be searched.\n",
                         joined);
        s->xerr.zel_error = DB_SEARCH_NO_ROWID;
        return DB_SEARCH_NO_ROWID;
    }
    try {
        const bool old_release = s->conn->db2_major == 8 && s->conn->db2_minor == 1;
        // The shape only for the exact test.
        std::u16string sql = exact ? db2sys::sqlf("SELECT Q_.*, %s.%s(L_.%U) %U", "DB2GSE",
                                                  old_release ? "AsZel" : "ZelPoints",
                                                  layer->spatial_column, layer->spatial_column)
                                   : std::u16string(u"SELECT Q_.*");
        sql += db2sys::sqlf(" FROM (SELECT R_.*, ROW_NUMBER() OVER () ZEL_ROW_ FROM (%U) R_) Q_, "
                            "%U.%U L_ WHERE L_.%U = Q_.%U",
                            q->sql_text.text, layer->owner, layer->table, reg.rowid_column,
                            reg.rowid_column);
        if (s->search_set)
            sql += db2sys::sqlf(
                " AND %s.EnvelopesIntersect(L_.%U,cast(? as double),cast(? as double),cast(? as "
                "double),cast(? as double),cast(? as int)) = 1 SELECTIVITY 0.0001",
                "DB2GSE", layer->spatial_column);
        sql += u" ORDER BY Q_.ZEL_ROW_";
        if ((rc = db_query_prepare(s, sql.c_str())) != 0)
            return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    q->user_columns = client;
    q->rowid_pos = rowid;
    if (exact) {
        q->shape_index = client + 1; // behind the row's place in the statement's order
        q->shape_eflags = LONG(layer->eflags);
        q->shape_added = 1;
        q->fetch_shapes = 1;
    }
    // A row whose envelope does not meet is not joined; the others are
    // tested unless the envelope is the whole answer.
    db_free_filters(q->exact);
    q->exact = nullptr;
    if (exact && (rc = db_init_filters(s, &q->exact)) != 0)
        return rc;
    if (!s->search_set)
        return 0;
    // The statement's own markers come first.
    return bindSearchEnvelope(s, q, 1 + (s->param_count > 0 ? s->param_count : 0));
}

} // namespace

int S_adjust_query_for_search(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (s == nullptr || s->conn == nullptr || q == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* given = db_stream_get_layer(s);
    if (given == nullptr)
        return DB_SEARCH_NO_LAYER;
    if (!s->search_set && s->filter_count <= 0)
        return 0;
    // A statement of the client's own text is searched as it stands.
    const bool own = q->select_text.text == nullptr || q->from_text.text == nullptr;
    if (own && (q->sql_text.text == nullptr || q->sql_text.text[0] == 0))
        return DB_SEARCH_NOT_A_QUERY;
    bool exact = !s->search_set || !searchEnvelopeOnly(s);
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(s->conn, s, given->layer_id, &layer);
    if (rc != 0)
        return rc;
    if (db_query_check_name(layer->owner, 0) != 0 || db_query_check_name(layer->table, 0) != 0 ||
        db_query_check_name(layer->spatial_column, 0) != 0)
        return DB_QUERY_SYNTAX;
    if (s->search_set) {
        double fx = 0, fy = 0, units = 0;
        if ((rc = SgCoordRefGetXY(layer->coordref, &fx, &fy, &units)) != 0)
            return ZES_map_shape_error_to_zel(rc);
        for (int k = 0; k < 4; ++k)
            if ((rc = SgsValueToPlane(k % 2 == 0 ? fx : fy, units, 0, 0, s->search_env[k],
                                      &s->search_envelope[k])) != 0)
                return ZES_map_shape_error_to_zel(rc);
        int32_t srid = 0;
        if ((rc = SgCoordRefGetSrId(layer->coordref, &srid)) != 0)
            return ZES_map_shape_error_to_zel(rc);
        s->search_srid = srid;
    }
    if (own)
        return searchOwnStatement(s, q, layer, exact);
    // A versioned layer table: the envelope condition goes inside its
    // version filter, and its columns are named by its alias.
    int32_t vindex = -1;
    const _DB_StateSelectTable* ventry =
        q->versioned != nullptr
            ? db_query_version_entry(s, q->versioned, layer->owner, layer->table, &vindex)
            : nullptr;
    if (ventry != nullptr && s->search_set &&
        (rc = db_query_version_search_filter(s, q, vindex, layer->spatial_column)) != 0)
        return rc;
    // A version filter without the envelope condition leaves the box to the
    // exact test of each row: the database's test is no longer the answer.
    if (ventry != nullptr && s->search_set && !db_state_select_clause_has_envelope(q->versioned))
        exact = true;
    // What an earlier search statement of this query added goes: the
    // client's select list is written again from its own text.
    if (q->shape_added)
        q->shape_index = -1;
    if (q->rowid_added)
        q->rowid_pos = -1;
    if (q->logid_added) {
        q->logid_pos = -1;
        q->log_by_column = q->autolog_set && (q->autolog.flags & DB_LOG_FLAG_COLUMN) != 0 &&
                           (q->autolog.flags & DB_LOG_FLAG_LAYER) == 0;
    }
    q->shape_added = q->rowid_added = q->logid_added = 0;
    q->rowid_ref[0] = 0;
    // The row id the feature ids are read from: the registration's column.
    WCHAR rowid[DB_COLUMN_UNITS] = {0};
    if (q->rowid_pos < 0) {
        WCHAR joined[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, layer->owner, layer->table, joined);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        if ((rc = db_registration_get_by_name(s->conn, joined, &reg)) != 0)
            return rc;
        const WCHAR* own =
            ventry != nullptr && ventry->row_id_column != nullptr && ventry->row_id_column[0] != 0
                ? ventry->row_id_column
                : reg.rowid_column;
        if (own[0] == 0 || db_query_check_name(own, 0) != 0)
            return DB_SEARCH_NO_ROWID;
        ZES_wstrncpy(rowid, own, DB_COLUMN_UNITS - 1);
    }
    try {
        const WCHAR* where = q->where_text.text != nullptr ? q->where_text.text : u"";
        std::u16string select = q->select_text.text;
        const std::u16string column =
            ventry != nullptr
                ? db2sys::sqlf("%U.%U", ventry->alias, layer->spatial_column)
                : db2sys::sqlf("%U.%U.%U", layer->owner, layer->table, layer->spatial_column);
        // The exact test reads the shape: added after the client's columns
        // when the query does not select it; the row id follows unless the
        // query selects it.
        int32_t next = (q->user_columns >= 0 ? q->user_columns : q->num_columns) +
                       db_query_xml_document_count(q) + q->annotation_added;
        if (exact && q->shape_index < 0) {
            select += db2sys::sqlf(", %s.%s(%U) %U ", "DB2GSE",
                                   s->conn->db2_major == 8 && s->conn->db2_minor == 1 ? "AsZel"
                                                                                      : "ZelPoints",
                                   column.c_str(), layer->spatial_column);
            q->shape_index = next++;
            q->shape_eflags = LONG(layer->eflags);
            q->shape_added = 1;
        }
        if (q->shape_index >= 0 && q->rowid_pos < 0) {
            select += ventry != nullptr
                          ? db2sys::sqlf(", %U.%U ", ventry->alias, rowid)
                          : db2sys::sqlf(", %U.%U.%U ", layer->owner, layer->table, rowid);
            q->rowid_pos = next++;
            q->rowid_added = 1;
        }
        // The column the automatic log of the rows reads, when the
        // statement lacks it.
        // (Every searched row has a shape.)
        WCHAR logged[DB_QUERY_LOG_REF_UNITS];
        int32_t by_key = 0;
        if ((rc = db_query_autolog_column(s, q, 0, logged, DB_QUERY_LOG_REF_UNITS, &by_key)) != 0)
            return rc;
        if (logged[0] != 0) {
            select += db2sys::sqlf(", %U ", logged);
            if (by_key) {
                q->logid_pos = next++;
                q->logid_added = 1;
                q->log_by_column = 1;
            } else {
                q->rowid_pos = next++;
                q->rowid_added = 1;
            }
        }
        std::u16string sql = db2sys::sqlf("%U%U%U", select.c_str(), q->from_text.text, where);
        if (s->search_set && ventry == nullptr)
            sql += db2sys::sqlf(
                "%s %s.EnvelopesIntersect(%U,cast(? as double),cast(? as double),cast(? "
                "as double),cast(? as double),cast(? as int)) = 1 SELECTIVITY 0.0001 ",
                where[0] != 0 ? " and" : " where", "DB2GSE", column.c_str());
        // Envelopes by grid come in the order of their lower left corners.
        bool by_grid = false;
        for (SHORT i = 0; i < s->filter_count; ++i)
            by_grid = by_grid || s->filters[i].method == kSearchByGridMethod;
        const WCHAR* by = s->queryinfo != nullptr ? s->queryinfo->by_clause : nullptr;
        if (by_grid)
            sql += db2sys::sqlf(" order by %s.ST_MinX(%U),%s.ST_MinY(%U)", "DB2GSE", column.c_str(),
                                "DB2GSE", column.c_str());
        else if (by != nullptr)
            sql += by;
        // A new statement counts its markers from the first: the set-up's
        // markers (a log file's data id, version filters) stay ahead of the
        // client's parameters and of the envelope's.
        const int32_t first_marker = q->param_first_marker;
        if ((rc = db_query_prepare(s, sql.c_str())) != 0)
            return rc;
        q->param_first_marker = first_marker;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    db_free_filters(q->exact);
    q->exact = nullptr;
    if (exact && (rc = db_init_filters(s, &q->exact)) != 0)
        return rc;
    q->fetch_shapes = 1;
    if (ventry != nullptr) {
        // The envelope's markers are the version filter's, bound with them;
        // the client's parameters follow them.
        db_query_version_markers(s, q->versioned, &q->version_markers);
        q->param_first_marker = 1 + q->logfile_marker + q->version_markers;
        return 0;
    }
    if (!s->search_set)
        return 0;
    // After the client's dynamic parameters and the keyset id.
    const int first = q->param_first_marker + (s->param_count > 0 ? s->param_count : 0) +
                      (q->keyset_marker > 0 ? 1 : 0);
    return bindSearchEnvelope(s, q, first);
}
