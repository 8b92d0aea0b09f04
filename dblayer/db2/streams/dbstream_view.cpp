// What the per-connection server reads of a layer stream, the one statement
// it runs on a stream's connection, and the end of a stream.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbupdate.h"
#include "zeldb_access.h"
#include "zeldb_codes.h"
#include "zeldb_streams.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace db2cli;

// This and the readers below answer a null stream with null or 0. The pointers they return are
// lent, not handed over.
_DB_ConnectionRecord* DB_stream_connection(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->conn : nullptr;
}

// Null again after any close, light ones included, until a layer is set anew.
_ZE_LayerRecord* DB_stream_layer(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->layer : nullptr;
}

const _ZE_QueryInfo* DB_stream_queryinfo(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->queryinfo : nullptr;
}

// A light close keeps this array and a full close frees it, so the pointer must not be held past
// DB_stream_free.
ZE_FILTER* DB_stream_filters(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->filters : nullptr;
}

int32_t DB_stream_filter_count(const _DB_StreamRecord* stream) {
    return stream != nullptr ? stream->filter_count : 0;
}

// Needs both the request and at least one filter: filter_results 1 with filter_count 0 still gives
// 0.
int DB_stream_filter_masks_wanted(const _DB_StreamRecord* stream) {
    return stream != nullptr && stream->filter_count > 0 && stream->filter_results != 0 ? 1 : 0;
}

int DB_stream_search_with_attributes(const _DB_StreamRecord*) {
    // The layer's search fetches the shape with the row's attributes: the
    // shape of a search is always the row's own.
    return 1;
}

ZE_COLUMN_DEFW* DB_stream_column_def(_DB_StreamRecord*, int) {
    // The layer keeps no engine column descriptions of its statement: the
    // server's own are the only ones.
    return nullptr;
}

// The selection is stored untyped and DB_stream_close leaves it alone, so it stays set from one
// operation to the next.
_DB_StateSelect* DB_stream_state_select(const _DB_StreamRecord* stream) {
    return stream != nullptr ? static_cast<_DB_StateSelect*>(stream->state_select) : nullptr;
}

// The stream does not free the selection it had; its owner must do that after this call, once the
// query no longer points to it.
void DB_stream_set_state_select(_DB_StreamRecord* stream, _DB_StateSelect* selection) {
    if (stream == nullptr)
        return;
    // A query written for the selection that goes keeps no pointer to it.
    DB_QueryStream* q = db_query_stream(stream, 0);
    if (q != nullptr && q->versioned != nullptr && q->versioned != selection)
        q->versioned = nullptr;
    stream->state_select = selection;
}

// DB_stream_close resets the mask to 0, so it has to be set after the close that ends the previous
// operation.
void DB_stream_set_rowlock_mask(_DB_StreamRecord* stream, int32_t mask) {
    if (stream != nullptr)
        stream->row_lock_flags = mask;
}

// Swaps pointers without copying. The caller gets back the text held before and can restore it
// with a second call. With a null stream the new text is not taken and stays the caller's.
WCHAR* DB_stream_exchange_where(_DB_StreamRecord* stream, WCHAR* where) {
    if (stream == nullptr)
        return nullptr;
    WCHAR* held = stream->where;
    stream->where = where;
    return held;
}

void DB_stream_set_xerr(_DB_StreamRecord* stream, const ZE_ERRORW* record) {
    if (stream != nullptr && record != nullptr)
        stream->xerr = *record;
}

// The close comes first because db_stream_release_record expects a fully closed stream; it then
// frees what closes keep, such as the parameter arrays and the query description.
int DB_stream_free(_DB_StreamRecord* stream) {
    if (stream == nullptr)
        return 0;
    // The server frees the record itself.
    DB_stream_close(stream, 1, 1);
    db_stream_release_record(stream);
    return 0;
}

int DB_stream_reset_previous_blob(_DB_StreamRecord*, SHORT, void*, LONG*) {
    // No large value of an earlier row is held between fetches on DB2.
    return 0;
}

// Uses a descriptor of its own, so the stream's statements are not disturbed. On failure rows is
// left unwritten and the error goes to both the connection and the stream.
int DB_stream_execute_sql(_DB_StreamRecord* stream, const WCHAR* sql, int32_t* rows) {
    if (stream == nullptr || stream->conn == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(stream);
    DB_CLI_DEF def;
    db_cli_init(stream->conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        // Result 1 counts as success, like 0. SQLRowCount can give -1 when no count is known,
        // which is reported as 0 rows.
        if (rc == 0 || rc == 1) {
            SQLLEN touched = 0;
            SQLRowCount(def.hstmt, &touched);
            if (rows != nullptr)
                *rows = touched > 0 ? static_cast<int32_t>(touched) : 0;
            rc = 0;
        } else if (rc == DB_CLI_NO_ROWS) {
            // A statement that touched no row.
            if (rows != nullptr)
                *rows = 0;
            rc = 0;
        }
    }
    if (rc != 0) {
        ZES_print_zelerr(stream->conn->error_log, 0, "DB_stream_execute_sql Execute Error (%d).\n",
                         rc);
        // The error details are taken before db_cli_free, since ODBC-style diagnostics hang on the
        // statement handle. A lost connection keeps its own code so the caller can tell it apart;
        // other failures become ZE_DBMS_ERROR.
        db_cli_set_xerr(stream->conn, &def);
        db_cli_set_stream_err(&def, stream);
        rc = rc == DB_CLI_ERR_LOST ? rc : ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return rc;
}

// On a failed lookup the stream's earlier layer and spatial column stay as they were. The column
// name is copied, cut at 159 units.
int DB_stream_set_layer(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* user) {
    if (stream == nullptr || stream->conn == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    // The table's owner defaults to the user given (else the stream's).
    _ZE_LayerRecord* layer = nullptr;
    const int rc = DB_layer_get_info_by_table_name(stream->conn, stream, table, nullptr,
                                                   user != nullptr ? user : stream->user, &layer);
    if (rc != 0)
        return rc;
    stream->layer = layer;
    ZES_wstrncpy(stream->attr.spatial_column, layer->spatial_column, DB_STREAM_NAME_UNITS - 1);
    stream->attr.spatial_column[DB_STREAM_NAME_UNITS - 1] = 0;
    return 0;
}

// ---- Names and clauses of the server's edit statements ---------------------------------

namespace {

// A unit of a regular (undelimited, upper-case) identifier.
bool svRegularUnit(WCHAR c, bool first) {
    if (c >= u'A' && c <= u'Z')
        return true;
    if (first)
        return false;
    return (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#';
}

// An already delimited name: "..." with no quote inside.
bool svDelimited(const WCHAR* name, size_t len) {
    if (len < 2 || name[0] != u'"' || name[len - 1] != u'"')
        return false;
    for (size_t i = 1; i + 1 < len; ++i)
        if (name[i] == u'"')
            return false;
    return true;
}

} // namespace

// ROADS and an already quoted name pass unchanged, Roads gets quotes around it, and a quote inside
// a name is doubled: a"b becomes "a""b", which needs a capacity of 7 units with the terminator.
int db_edit_identifier(const WCHAR* name, WCHAR* out, int capacity) {
    if (name == nullptr || out == nullptr || capacity < 1)
        return ZE_OUT_OF_SVMEM;
    const size_t len = ZES_wstrlen(name);
    bool regular = len > 0;
    for (size_t i = 0; i < len && regular; ++i)
        regular = svRegularUnit(name[i], i == 0);
    std::u16string text;
    if (regular || svDelimited(name, len)) {
        text.assign(name, len);
    } else {
        text.push_back(u'"');
        for (size_t i = 0; i < len; ++i) {
            if (name[i] == u'"')
                text.push_back(u'"');
            text.push_back(name[i]);
        }
        text.push_back(u'"');
    }
    // A name that does not fit is refused and out left empty, as a shortened one could name
    // another object.
    if (text.size() + 1 > static_cast<size_t>(capacity)) {
        out[0] = 0;
        return ZE_OUT_OF_SVMEM;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return 0;
}

// A null or empty clause gives a null pointer and 0. With -42 the pointer is still set to the
// refused text, so callers must test the result before using it.
int db_edit_user_clause(const WCHAR* where, const WCHAR** clause) {
    if (clause == nullptr)
        return ZE_INVALID_POINTER;
    *clause = where != nullptr ? db_leftjust_where_clause(where) : nullptr;
    if (*clause != nullptr && **clause == 0)
        *clause = nullptr;
    return *clause != nullptr && db_check_user_clause(*clause) != 0 ? -42 : 0;
}

// An empty row id column is accepted and skipped; owner and table are checked in each case.
int db_edit_check_registration(_DB_ConnectionRecord* conn, const ZE_REGINFO* reginfo) {
    if (reginfo == nullptr)
        return ZE_INVALID_POINTER;
    if (DB_check_identifier(conn, reginfo->owner) != 0 ||
        db_table_check_name(conn, reginfo->table) != 0 ||
        (reginfo->rowid_column[0] != 0 && DB_check_identifier(conn, reginfo->rowid_column) != 0))
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    return 0;
}

// out must hold DB_EDIT_NAME_UNITS units and is emptied first. Either of the two low flag bits
// will do: flags 1 or 2 pass, flags 4 gives -186, as does a name that does not fit.
int db_edit_row_id_column(const ZE_REGINFO* reginfo, WCHAR* out) {
    out[0] = 0;
    if (reginfo == nullptr || (reginfo->flags & 0x3) == 0 || reginfo->rowid_column[0] == 0)
        return -186;
    return db_edit_identifier(reginfo->rowid_column, out, DB_EDIT_NAME_UNITS) == 0 ? 0 : -186;
}
