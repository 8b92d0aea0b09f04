// The raster id that the row an update stream names holds in its raster
// column.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbconn.h"
#include "dbinsert.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbraster_io.h"
#include "dbraster_io_int.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "dbvedit.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace dbraster;

namespace {

constexpr int kRasterIoIdGeoRasterKind = 2;
constexpr int kMultiversioned = 8;

bool equalNoCase(const WCHAR* a, const WCHAR* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        WCHAR x = *a, y = *b;
        if (x >= u'a' && x <= u'z')
            x = WCHAR(x - 32);
        if (y >= u'a' && y <= u'z')
            y = WCHAR(y - 32);
        if (x != y)
            return false;
    }
    return *a == *b;
}

int queryPlain(_DB_StreamRecord* s, DB_RasterStream& r, const WCHAR* column, const STREAM_ROW* row,
               int row_key, LONG* out) {
    if (column != nullptr && r.raster_column_name[0] != 0 &&
        equalNoCase(column, r.raster_column_name)) {
        *out = row_key ? ZES_row_last_int32(row) : r.raster_id;
        return 0;
    }
    DB_EditStream* edit = s->edit;
    if (edit == nullptr || r.raster_column_name[0] == 0)
        return ZE_INVALID_POINTER;
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_RASTER_ID];
    openSlot(s->conn, sda);
    ZelSQLString sql;
    sql.add("SELECT ").add(r.raster_column_name).add(" FROM ").add(edit->target);
    if (edit->where != nullptr && edit->where[0] != 0)
        sql.add(" WHERE ").add(edit->where);
    // The stream set up again for another table or condition asks anew.
    if (!slotPrepared(sda) || sda->ndfn_cols == 0 || r.raster_id_sql == nullptr ||
        ZES_wstrcmp(r.raster_id_sql, sql.c_str()) != 0) {
        std::free(r.raster_id_sql);
        const size_t bytes = (ZES_wstrlen(sql.c_str()) + 1) * sizeof(WCHAR);
        r.raster_id_sql = static_cast<WCHAR*>(std::malloc(bytes));
        if (r.raster_id_sql == nullptr)
            return DB_ERR_NO_MEMORY;
        std::memcpy(r.raster_id_sql, sql.c_str(), bytes);
        prepareSlot(sda, s->param_count + 1, 1, sql.c_str());
    }
    if (s->param_count != 0) {
        const int rc = db_stream_set_parameter_values(s, sda);
        if (rc != 0)
            return rc;
    }
    r.row_key_value = ZES_row_last_int32(row);
    if (row_key && row != nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, ":a%d", int(row->num_columns));
        bindInt(sda, name, &r.row_key_value);
    }
    int32_t& value = r.queried_raster_id;
    value = 0;
    // A row whose raster value is NULL holds no raster: id 0.
    int16_t null_value = 0;
    defineInt(sda, 1, &value, &null_value);
    if (executeSlot(sda, 1, false) == 1403) {
        *out = 0;
        return DB_RASTER_NOT_FOUND;
    }
    *out = null_value == -1 ? 0 : value;
    const int rc = db_sda_fetch(sda, 1);
    if (rc == 0) {
        ZES_print_zelerr(s->conn->error_log, 0, "\nError: %s\n       %s\n",
                         "DB_stream_query_raster_id", "selection not unique");
        return DB_RASTER_SELECTION_NOT_UNIQUE;
    }
    return 0;
}

// The raster id of the update's row as the state selection sees it: the
// table's versioned rows through the standard version filter of the
// selection's source state, the lineage bound by name.
int queryVersioned(_DB_StreamRecord* s, DB_RasterStream& r, const ZE_REGINFO* reg,
                   const _DB_StateSelect* state, LONG* out) {
    DB_EditStream* edit = s->edit;
    if (edit == nullptr || state == nullptr || r.raster_column_name[0] == 0)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_RASTER_ID];
    openSlot(conn, sda);
    if (!slotPrepared(sda) || sda->ndfn_cols == 0) {
        ZE_STATEINFO info{};
        info.state_id = state->source_state_id;
        info.lineage_name = state->source_lineage_name;
        WCHAR* lineage = nullptr;
        int rc = DB_state_lineage_string(conn, &info, nullptr, reg->id, &lineage, 1, 0,
                                         DB_LINEAGE_TEXT_ONLY);
        if (rc != 0)
            return rc;
        WCHAR* column = r.raster_column_name;
        // The filter shows every column of the table, so that the update's
        // where clause can name any of them.
        DB_COLUMN_PARAMS* described = nullptr;
        int described_count = 0;
        rc = db_oci_describe_all_columns(conn, edit->owner, edit->table, &described,
                                         &described_count);
        if (rc != 0 || described_count <= 0) {
            std::free(described);
            std::free(lineage);
            return rc != 0 ? rc : DB_RASTER_NO_COLUMN;
        }
        std::vector<WCHAR*> columns;
        for (int i = 0; i < described_count; ++i)
            columns.push_back(described[i].name);
        WCHAR alias[24] = {0};
        ZES_wsprintf(alias, 24, "V__%d", int(reg->id));
        WCHAR rowid[32] = {0};
        ZES_wstrncpy(rowid, reg->rowid_column, 31);
        _DB_StateSelectTable entry{};
        entry.table_name = edit->target;
        entry.registration_id = reg->id;
        entry.row_id_column = rowid;
        entry.columns = columns.data();
        entry.column_count = int16_t(columns.size());
        entry.alias = alias;
        _DB_StateSelect sel = *state;
        sel.select_type = DB_SELECT_STANDARD;
        sel.source_lineage = lineage;
        sel.diff_lineage = sel.source_sublineage = sel.diff_sublineage = sel.past_sublineage =
            nullptr;
        sel.tables = &entry;
        sel.table_count = 1;
        sel.layer_table_index = -1;
        sel.log_file = nullptr;
        WCHAR* filter = nullptr;
        conn->lf_data_bind_pending = 0;
        rc = db_make_state_select_clause(conn, s, &sel, nullptr, edit->target, edit->owner, 0, 0,
                                         &filter, 0, nullptr);
        std::free(lineage);
        std::free(described);
        if (rc != 0) {
            std::free(filter);
            return rc;
        }
        ZelSQLString sql;
        sql.add("SELECT ").add(column).add(" FROM ").add(filter);
        std::free(filter);
        const WCHAR* where = db_leftjust_where_clause(edit->where);
        if (where != nullptr)
            sql.add(" WHERE ").add(where);
        prepareSlot(sda, s->param_count + 5, 1, sql.c_str());
        if (conn->lf_data_bind_pending) {
            conn->lf_data_bind_pending = 0;
            r.lf_data_id = conn->lf_data_id;
            bindInt(sda, ":lf_data_id", &r.lf_data_id);
        }
    }
    db_int64_to_varnumber(state->source_state_id, r.source_state_varnum);
    db_int64_to_varnumber(state->source_lineage_name, r.source_lineage_varnum);
    check(sda, db_sda_bind_by_name(sda, ":source_state_id", r.source_state_varnum,
                                   int32_t(sizeof r.source_state_varnum), oradrv::ext::VNU, nullptr,
                                   nullptr));
    check(sda, db_sda_bind_by_name(sda, ":source_lineage_name", r.source_lineage_varnum,
                                   int32_t(sizeof r.source_lineage_varnum), oradrv::ext::VNU,
                                   nullptr, nullptr));
    if (s->param_count != 0) {
        const int rc = db_stream_set_parameter_values(s, sda);
        if (rc != 0)
            return rc;
    }
    int32_t& value = r.queried_raster_id;
    value = 0;
    // A row whose raster value is NULL holds no raster: id 0.
    int16_t null_value = 0;
    defineInt(sda, 1, &value, &null_value);
    if (executeSlot(sda, 1, false) == 1403 && db_sda_get_rpc(sda) == 0)
        return DB_RASTER_NOT_FOUND;
    *out = null_value == -1 ? 0 : value;
    if (db_sda_fetch(sda, 1) == 0) {
        ZES_print_zelerr(conn->error_log, 0, "\nError: %s\n       %s\n",
                         "DB_stream_query_raster_id", "selection not unique");
        return DB_RASTER_SELECTION_NOT_UNIQUE;
    }
    return 0;
}

} // namespace

int DB_stream_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const _DB_StateSelect* state, const WCHAR* column,
                              const STREAM_ROW* row, int row_key, LONG* raster_id) {
    if (stream == nullptr || stream->conn == nullptr || raster_id == nullptr)
        return ZE_INVALID_POINTER;
    *raster_id = 0;
    if (stream->raster_storage == kRasterIoIdGeoRasterKind)
        return 0;
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    try {
        if (registration != nullptr && registration->id != 0 &&
            (registration->flags & kMultiversioned) != 0) {
            // A versioned update stream: the row as its edit state sees it.
            if (stream->edit_context != nullptr)
                return db_vedit_query_raster_id(stream, registration, state, row, raster_id);
            return queryVersioned(stream, *r, registration, state, raster_id);
        }
        return queryPlain(stream, *r, column, row, row_key, raster_id);
    } catch (const ZelOCIError& e) {
        return reportStream(stream, "DB_stream_query_raster_id()", e);
    } catch (int code) {
        return code;
    }
}
