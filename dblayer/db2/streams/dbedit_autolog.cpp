// The automatic log of insert and update streams: the ids of the rows a
// stream writes added to an open log file (see dbinsert.h).

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dblog.h"
#include "dblog_value_id.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zeldb_streams.h"
#include "zelwstr.h"

using namespace db2cli;

struct DB_EditIds {
    std::vector<LONG> ids;
};

namespace {

constexpr int kDeaNoIdColumn = -186;
constexpr int kDeaOtherTable = -24; // a log file of another table
constexpr LONG kDeaTargetBits = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN;
constexpr LONG kDeaIdsPerCall = 1000;

// The value of the column's slot as an id (0 for NULL and other types).
LONG deaSlotId(const DB_InsertStream* ins, int pos) {
    if (pos < 0 || pos >= ins->num_columns || ins->defs == nullptr || ins->slots == nullptr ||
        ins->ind[pos] == SQL_NULL_DATA)
        return 0;
    return db_log_value_id(ins->defs[pos].zel_type, ins->slots[pos]);
}

// The ids added through the log's descriptor, a call per run of ids.
int deaAdd(_DB_StreamRecord* s, int32_t fd, const std::vector<LONG>& ids) {
    for (size_t at = 0; at < ids.size(); at += size_t(kDeaIdsPerCall)) {
        const size_t n =
            ids.size() - at < size_t(kDeaIdsPerCall) ? ids.size() - at : size_t(kDeaIdsPerCall);
        const int rc = DB_log_add_id_list(s->conn, fd, ids.data() + at, LONG(n));
        if (rc != 0) {
            db_copy_dberrno_to_stream(s->conn, s);
            return rc;
        }
    }
    return 0;
}

} // namespace

int db_edit_keep_names(_DB_StreamRecord* s, DB_InsertStream* ins, int16_t count, WCHAR** names) {
    std::free(ins->names);
    ins->names = static_cast<WCHAR(*)[DB_INSERT_NAME_UNITS]>(
        std::calloc(size_t(count > 0 ? count : 1), sizeof *ins->names));
    if (ins->names == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int16_t i = 0; i < count; ++i) {
        WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], column[DB_COLUMN_UNITS];
        db_parse_column_name(s->conn, names[i], s->user, nullptr, owner, table, column);
        ZES_wstrncpy(ins->names[i], column, DB_INSERT_NAME_UNITS - 1);
    }
    return 0;
}

int db_edit_autolog_attach(_DB_StreamRecord* s, DB_InsertStream* ins, int32_t fd) {
    _ZE_LogFile record;
    std::memset(&record, 0, sizeof record);
    const int rc = DB_log_get_by_fdes(s->conn, fd, &record);
    if (rc != 0) {
        db_copy_dberrno_to_stream(s->conn, s);
        return rc;
    }
    // The log keeps ids of one registered table: the stream's.
    if (ins->reg_id == 0 || record.registration_id != ins->reg_id)
        return kDeaOtherTable;
    DB_EditAutoLog& log = ins->autolog;
    log.flags = record.flags & kDeaTargetBits;
    const WCHAR* column = (log.flags & DB_LOG_FLAG_COLUMN) != 0 ? record.spatial_column
                                                                : record.registration.rowid_column;
    std::memset(log.column, 0, sizeof log.column);
    ZES_wstrncpy(log.column, column, DB_INSERT_NAME_UNITS - 1);
    log.pos = -1;
    for (int i = 0; log.column[0] != 0 && ins->names != nullptr && i < ins->num_columns; ++i)
        if (ZES_wstrcasecmp(ins->names[i], log.column) == 0) {
            log.pos = i;
            break;
        }
    // A layer's log holds the features: the rows that have a shape.
    std::memset(log.shape, 0, sizeof log.shape);
    log.shape_pos = -1;
    if ((log.flags & DB_LOG_FLAG_LAYER) != 0)
        ZES_wstrncpy(log.shape, record.spatial_column, DB_INSERT_NAME_UNITS - 1);
    for (int i = 0; log.shape[0] != 0 && ins->names != nullptr && i < ins->num_columns; ++i)
        if (ZES_wstrcasecmp(ins->names[i], log.shape) == 0) {
            log.shape_pos = i;
            break;
        }
    log.fd = fd;
    return 0;
}

int db_edit_autolog_row(_DB_StreamRecord* s, DB_InsertStream* ins) {
    const DB_EditAutoLog& log = ins->autolog;
    if (log.fd <= 0)
        return 0;
    if (log.pos < 0)
        return kDeaNoIdColumn;
    // A row without a shape is no feature of the layer.
    if (log.shape[0] != 0 && (log.shape_pos < 0 || ins->ind[log.shape_pos] == SQL_NULL_DATA))
        return 0;
    const LONG id = deaSlotId(ins, log.pos);
    return id > 0 ? deaAdd(s, log.fd, {id}) : 0;
}

int db_edit_autolog_select(_DB_StreamRecord* s, DB_InsertStream* ins, const WCHAR* table,
                           const WCHAR* where, int params, DB_EditIds** out) {
    *out = nullptr;
    const DB_EditAutoLog& log = ins->autolog;
    if (log.fd <= 0)
        return 0;
    if (log.column[0] == 0)
        return kDeaNoIdColumn;
    if (db_query_check_name(log.column, 0) != 0 || db_query_check_name(table, 0) != 0 ||
        (log.shape[0] != 0 && db_query_check_name(log.shape, 0) != 0))
        return DB_INSERT_NAME_SYNTAX;
    // A layer's log takes the rows that have a shape: all of them when the
    // edit gives them one, none when it takes it away, else those that
    // have one.
    const bool shapes_given = log.shape[0] != 0 && log.shape_pos >= 0;
    if (shapes_given && ins->ind[log.shape_pos] == SQL_NULL_DATA) {
        *out = new (std::nothrow) DB_EditIds;
        return *out != nullptr ? 0 : ZE_OUT_OF_SVMEM;
    }
    const bool shapes_kept = log.shape[0] != 0 && !shapes_given;
    auto* ids = new (std::nothrow) DB_EditIds;
    if (ids == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = 0;
    DB_CLI_DEF def;
    db_cli_init(s->conn, &def);
    try {
        std::u16string text = u"SELECT DISTINCT ";
        text += log.column;
        text += u" FROM ";
        text += table;
        if (where != nullptr) {
            text += u" WHERE (";
            text += where;
            text += u")";
        }
        if (shapes_kept) {
            text += where != nullptr ? u" AND NOT (" : u" WHERE NOT (";
            text += log.shape;
            text += u" IS NULL)";
        }
        double value = 0;
        SQLLEN ind = 0;
        rc = db_cli_prepare_stmt(&def, text.c_str());
        if (rc == 0 && params && s->param_count > 0)
            rc = db_stream_bind_parameter_values(s, &def, 1);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &value, sizeof value, &ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
            const LONG id = ind == SQL_NULL_DATA ? 0 : db_log_value_id(ZE_FLOAT64_TYPE, &value);
            if (id > 0)
                ids->ids.push_back(id);
        }
        if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS)
            rc = 0;
    } catch (const std::bad_alloc&) {
        rc = ZE_OUT_OF_SVMEM;
    }
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM && s->xerr.zel_error == 0) {
        db_cli_set_stream_err(&def, s);
        rc = rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    if (rc != 0) {
        delete ids;
        return rc;
    }
    *out = ids;
    return 0;
}

int db_edit_autolog_add(_DB_StreamRecord* s, DB_InsertStream* ins, DB_EditIds* ids) {
    const DB_EditAutoLog& log = ins->autolog;
    int rc = 0;
    if (log.fd > 0 && ids != nullptr && !ids->ids.empty()) {
        // An update that sets a column log's column gives its rows the one
        // new value.
        if ((log.flags & DB_LOG_FLAG_COLUMN) != 0 && log.pos >= 0) {
            const LONG id = deaSlotId(ins, log.pos);
            rc = id > 0 ? deaAdd(s, log.fd, {id}) : 0;
        } else {
            rc = deaAdd(s, log.fd, ids->ids);
        }
    }
    db_edit_ids_free(ids);
    return rc;
}

int db_edit_autolog_ids(_DB_StreamRecord* s, DB_InsertStream* ins, const LONG* ids, LONG count) {
    if (ins->autolog.fd <= 0 || ids == nullptr || count <= 0)
        return 0;
    std::vector<LONG> positive;
    for (LONG i = 0; i < count; ++i)
        if (ids[i] > 0)
            positive.push_back(ids[i]);
    return deaAdd(s, ins->autolog.fd, positive);
}

namespace {

// Whether a query may log its rows into the log file: the log file's table
// is one of the query's tables (none: the stream's table is empty or the
// log file's), or, for a multiversioned table's log, the query reads the
// table's adds table. 0 or -24.
int deaQueryTakesLog(_DB_StreamRecord* s, const _ZE_LogFile& r) {
    constexpr int kNotTheQuerysTable = -24;
    constexpr LONG kRegMultiversion = 8;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    if (r.table_name[0] != 0) {
        if (db_parse_table_name(s->conn, r.table_name, s->user, nullptr, owner, table) != 0)
            return kNotTheQuerysTable;
    } else {
        ZES_wstrncpy(owner, r.registration.owner, DB_OWNER_UNITS - 1);
        ZES_wstrncpy(table, r.registration.table, DB_TABLE_UNITS - 1);
    }
    WCHAR adds[DB_NAME_OUT_UNITS] = {0}, adds_owner[DB_OWNER_UNITS] = {0},
          adds_table[DB_TABLE_UNITS] = {0};
    const bool versioned = (r.registration.flags & kRegMultiversion) != 0 && r.registration_id > 0;
    if (versioned) {
        db_make_adds_table_name(s->conn, r.registration_id, nullptr, owner, adds);
        db_parse_table_name(s->conn, adds, s->user, nullptr, adds_owner, adds_table);
    }
    auto names = [&](const WCHAR* o, const WCHAR* t) {
        return db_are_tables_equal(o, t, nullptr, owner, table, nullptr) ||
               (versioned && db_are_tables_equal(o, t, nullptr, adds_owner, adds_table, nullptr));
    };
    if (s->num_tables > 0 && s->tables != nullptr) {
        for (int32_t i = 0; i < s->num_tables; ++i) {
            WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
            if (db_parse_table_name(s->conn, s->tables[i], s->user, nullptr, o, t) == 0 &&
                names(o, t))
                return 0;
        }
        return kNotTheQuerysTable;
    }
    return s->attr.table[0] == 0 || names(s->attr.owner, s->attr.table) ? 0 : kNotTheQuerysTable;
}

} // namespace

void db_edit_ids_free(DB_EditIds* ids) {
    delete ids;
}

int DB_stream_set_auto_log(_DB_StreamRecord* s, LONG log_fdes) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    // An edit takes the log file as its automatic log; a stream without an
    // edit only has the descriptor checked (the server logs a query's rows).
    DB_InsertStream* ins = db_insert_stream(s, 0);
    if (ins != nullptr)
        return db_edit_autolog_attach(s, ins, int32_t(log_fdes));
    _ZE_LogFile record;
    std::memset(&record, 0, sizeof record);
    int rc = DB_log_get_by_fdes(s->conn, log_fdes, &record);
    if (rc != 0) {
        db_copy_dberrno_to_stream(s->conn, s);
        return rc;
    }
    // A defined query logs the rows of the log file's table only.
    if (db_query_stream(s, 0) != nullptr && (rc = deaQueryTakesLog(s, record)) != 0)
        return rc;
    return 0;
}
