// The log-id array of a stream, the execution again of a stream's query
// that reads through a log file, and the column an automatic log of a
// query's rows reads.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbconn.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zeldb_codes.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kAutologNoRowId = -186;
constexpr int kAutologNoText = -1;
constexpr LONG kAutologRegHasRowId = 1;
// The kinds of the predefined summaries of added and deleted rows and of
// a history table's span.
constexpr int32_t kPredefinedAdds = 1;
constexpr int32_t kPredefinedDeletes = 2;
constexpr int32_t kPredefinedHistory = 3;

bool autologByKey(const _ZE_LogFile& r) {
    return (r.flags & DB_LOG_FLAG_COLUMN) != 0 && (r.flags & DB_LOG_FLAG_LAYER) == 0;
}

// The query's statement prepared again with columns added behind the
// client's select list (", <added>"); the by clause the set-up wrote
// still closes it, and the first parameter marker stays where it was.
int prepareWithColumns(_DB_StreamRecord* s, DB_QueryStream* q, const std::u16string& added) {
    const WCHAR* where = q->where_text.text != nullptr ? q->where_text.text : u"";
    std::u16string sql = q->select_text.text;
    sql += added;
    sql += u" ";
    sql += q->from_text.text;
    sql += where;
    const size_t head =
        ZES_wstrlen(q->select_text.text) + ZES_wstrlen(q->from_text.text) + ZES_wstrlen(where);
    if (q->sql_text.text != nullptr && ZES_wstrlen(q->sql_text.text) > head)
        sql += q->sql_text.text + head;
    const int32_t first_marker = q->param_first_marker;
    const int rc = db_query_prepare(s, sql.c_str());
    if (rc == 0)
        q->param_first_marker = first_marker;
    return rc;
}

} // namespace

int db_query_autolog_column(_DB_StreamRecord* s, DB_QueryStream* q, int bare_rows, WCHAR* reference,
                            int32_t units, int32_t* by_key) {
    if (s == nullptr || q == nullptr || reference == nullptr || units <= 0 || by_key == nullptr)
        return ZE_INVALID_POINTER;
    reference[0] = 0;
    *by_key = 0;
    if (s->autolog_on <= 0 || !q->autolog_set)
        return 0;
    const _ZE_LogFile& r = q->autolog;
    const bool key = autologByKey(r);
    // A layer's features are the rows with a shape: on rows that may lack
    // one, the row id of those with a shape.
    const bool features = !key && bare_rows && (r.flags & DB_LOG_FLAG_LAYER) != 0 &&
                          r.spatial_column[0] != 0 && q->logid_pos < 0;
    // A log of row ids reads the row id the query selects or was given.
    if (!key && !features && q->rowid_pos >= 0)
        return 0;
    int rc = db_query_describe(s, q);
    if (rc != 0)
        return rc;
    // A predefined summary gives one row a row id in its first column: of
    // the versioned table for its added or deleted rows, of the archiving
    // table for a history table's span. A log of that table's rows takes
    // those.
    if (!key && (r.flags & DB_LOG_FLAG_LAYER) == 0 && q->select_text.text == nullptr &&
        (q->predefined_kind == kPredefinedAdds || q->predefined_kind == kPredefinedDeletes ||
         q->predefined_kind == kPredefinedHistory) &&
        r.registration_id > 0 && r.registration_id == q->predefined_reg_id && q->num_columns > 0 &&
        q->defs != nullptr && q->defs[0].zel_type == ZE_INT32_TYPE) {
        q->rowid_pos = 0;
        return 0;
    }
    // The log's table and the column it reads.
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    if (r.table_name[0] != 0) {
        if ((rc = db_parse_table_name(s->conn, r.table_name, s->user, nullptr, owner, table)) != 0)
            return rc;
    } else {
        ZES_wstrncpy(owner, r.registration.owner, DB_OWNER_UNITS - 1);
        ZES_wstrncpy(table, r.registration.table, DB_TABLE_UNITS - 1);
    }
    WCHAR column[DB_COLUMN_UNITS] = {0};
    if (key) {
        ZES_wstrncpy(column, r.spatial_column, DB_COLUMN_UNITS - 1);
    } else {
        ZE_REGINFO reg = r.registration;
        if (reg.rowid_column[0] == 0 || (reg.flags & kAutologRegHasRowId) == 0) {
            WCHAR joined[DB_NAME_OUT_UNITS];
            DB_table_make_name(nullptr, owner, table, joined);
            std::memset(&reg, 0, sizeof reg);
            rc = db_query_registration(s, joined, &reg);
            if (rc == -220)
                rc = kAutologNoRowId;
            if (rc != 0)
                return rc;
        }
        if (reg.rowid_column[0] == 0 || (reg.flags & kAutologRegHasRowId) == 0) {
            ZES_print_zelerr(s->conn->error_log, 0,
                             "There is no registered ROWID requested for this operation on this "
                             "table. \t\t                       Please run zellayer -o alter_reg "
                             "... \n");
            return kAutologNoRowId;
        }
        ZES_wstrncpy(column, reg.rowid_column, DB_COLUMN_UNITS - 1);
    }
    // Already among the client's integer columns.
    const int32_t client =
        q->user_columns >= 0 && q->user_columns < q->num_columns ? q->user_columns : q->num_columns;
    for (int32_t i = 0; !features && q->defs != nullptr && i < client; ++i) {
        if (q->defs[i].zel_type != ZE_INT32_TYPE ||
            ZES_wstrcasecmp(q->defs[i].column_name, column) != 0)
            continue;
        if (key)
            q->logid_pos = i;
        else
            q->rowid_pos = i;
        return 0;
    }
    if (db_query_check_name(column, 0) != 0 || db_query_check_name(owner, 0) != 0 ||
        db_query_check_name(table, 0) != 0 ||
        (features && db_query_check_name(r.spatial_column, 0) != 0))
        return DB_QUERY_SYNTAX;
    // The table by its alias when the query reads it through a version filter.
    const _DB_StateSelectTable* entry =
        q->versioned != nullptr ? db_query_version_entry(s, q->versioned, owner, table, nullptr)
                                : nullptr;
    try {
        std::u16string t;
        if (entry != nullptr) {
            t = entry->alias;
        } else {
            t = owner;
            t += u".";
            t += table;
        }
        std::u16string ref = t + u"." + column;
        if (features)
            ref = u"CASE WHEN " + t + u"." + r.spatial_column + u" IS NULL THEN NULL ELSE " + ref +
                  u" END";
        if (ref.size() + 1 > size_t(units))
            return DB_QUERY_SYNTAX;
        std::memcpy(reference, ref.c_str(), (ref.size() + 1) * sizeof(WCHAR));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    *by_key = key || features ? 1 : 0;
    return 0;
}

int S_maybe_add_autolog_column(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (s == nullptr || q == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR reference[DB_QUERY_LOG_REF_UNITS];
    int32_t key = 0;
    int rc = db_query_autolog_column(s, q, 1, reference, DB_QUERY_LOG_REF_UNITS, &key);
    if (rc != 0 || reference[0] == 0)
        return rc;
    if (q->select_text.text == nullptr || q->from_text.text == nullptr)
        return kAutologNoText;
    try {
        // The client's columns stay the ones it was told of; the new one
        // follows them and the documents of their XML columns.
        const int32_t client = q->user_columns >= 0 && q->user_columns < q->num_columns
                                   ? q->user_columns
                                   : q->num_columns;
        std::u16string added;
        if (q->rowid_added && q->rowid_ref[0] != 0) {
            added += u", ";
            added += q->rowid_ref;
        }
        added += u", ";
        added += reference;
        // The order the client asked for stays.
        if ((rc = prepareWithColumns(s, q, added)) != 0)
            return rc;
        q->user_columns = client;
        // Behind a row id added before it.
        const int32_t position = client + db_query_xml_document_count(q) + q->annotation_added +
                                 (key ? q->rowid_added : 0);
        if (key) {
            q->logid_pos = position;
            q->logid_added = 1;
            q->log_by_column = 1;
        } else {
            q->rowid_pos = position;
            q->rowid_added = 1;
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

int db_add_rowid_column(_DB_StreamRecord* s, DB_QueryStream* q) {
    if (s == nullptr || q == nullptr)
        return ZE_INVALID_POINTER;
    const _ZE_LayerRecord* layer = db_stream_get_layer(s);
    if (layer == nullptr || !q->fetch_shapes || q->shape_index < 0 || q->rowid_pos >= 0 ||
        q->rowid_added || q->predefined_kind != 0)
        return 0;
    // A statement the layer did not write has no list to extend.
    if (q->select_text.text == nullptr || q->from_text.text == nullptr)
        return 0;
    WCHAR joined[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, layer->owner, layer->table, joined);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = db_query_registration(s, joined, &reg);
    if (rc == -220 ||
        (rc == 0 && (reg.rowid_column[0] == 0 || (reg.flags & kAutologRegHasRowId) == 0)))
        return 0;
    if (rc != 0)
        return rc;
    if (db_query_check_name(reg.rowid_column, 0) != 0 ||
        db_query_check_name(layer->owner, 0) != 0 || db_query_check_name(layer->table, 0) != 0)
        return DB_QUERY_SYNTAX;
    rc = db_query_describe(s, q);
    if (rc != 0)
        return rc;
    const _DB_StateSelectTable* entry =
        q->versioned != nullptr
            ? db_query_version_entry(s, q->versioned, layer->owner, layer->table, nullptr)
            : nullptr;
    try {
        const int32_t client = q->user_columns >= 0 && q->user_columns < q->num_columns
                                   ? q->user_columns
                                   : q->num_columns;
        std::u16string ref;
        if (entry != nullptr) {
            ref = entry->alias;
        } else {
            ref = layer->owner;
            ref += u".";
            ref += layer->table;
        }
        ref += u".";
        ref += reg.rowid_column;
        if (ref.size() + 1 > sizeof q->rowid_ref / sizeof(WCHAR))
            return DB_QUERY_SYNTAX;
        if ((rc = prepareWithColumns(s, q, u", " + ref)) != 0)
            return rc;
        q->user_columns = client;
        q->rowid_pos = client + db_query_xml_document_count(q) + q->annotation_added;
        q->rowid_added = 1;
        std::memcpy(q->rowid_ref, ref.c_str(), (ref.size() + 1) * sizeof(WCHAR));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

int DB_set_log_id_array(_DB_StreamRecord* stream, int32_t count, const int32_t* ids) {
    if (stream == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    if (stream->log_ids == nullptr) {
        stream->log_ids = static_cast<int32_t*>(std::calloc(DB_QUERY_LOG_IDS, sizeof(int32_t)));
        if (stream->log_ids == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    const int32_t n = count < 0 ? 0 : (count > DB_QUERY_LOG_IDS ? DB_QUERY_LOG_IDS : count);
    if (n > 0) {
        std::memcpy(stream->log_ids, ids, size_t(n) * sizeof(int32_t));
        for (int32_t i = n; i < DB_QUERY_LOG_IDS; ++i)
            stream->log_ids[i] = ids[n - 1];
    }
    stream->log_id_count = n;
    return 0;
}

int DB_reexecute_logfile_query(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_QueryStream* q = db_query_stream(stream, 0);
    if (q == nullptr || q->def.hstmt == nullptr || !q->def.prepared)
        return DB_CLI_ERR_DBMS;
    q->loaded = 0;
    q->end_status = 0;
    SQLFreeStmt(q->def.hstmt, SQL_CLOSE);
    const int rc = db_cli_execute_stmt(&q->def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        stream->executed = 1;
        return 0;
    }
    ZES_print_zelerr(stream->conn->error_log, 0, "DB_reexecute_logfile_query Execute Error (%d).\n",
                     rc);
    SQLFreeStmt(q->def.hstmt, SQL_CLOSE);
    db_cli_set_stream_err(&q->def, stream);
    return DB_CLI_ERR_DBMS;
}
