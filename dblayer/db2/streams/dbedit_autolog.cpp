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
#include "dbsystab_util.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zeldb_streams.h"
#include "zellayer.h"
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
constexpr int kNotTheQuerysTable = -24;
constexpr LONG kRegMultiversion = 8;

// The owner and table a log file's ids belong to (the connection's user
// completes a bare name; a record without its table names its
// registration's).
int deaLogTable(_DB_StreamRecord* s, const _ZE_LogFile& r, WCHAR* owner, WCHAR* table) {
    if (r.table_name[0] != 0)
        return db_parse_table_name(s->conn, r.table_name, s->user, nullptr, owner, table) != 0
                   ? kNotTheQuerysTable
                   : 0;
    ZES_wstrncpy(owner, r.registration.owner, DB_OWNER_UNITS - 1);
    ZES_wstrncpy(table, r.registration.table, DB_TABLE_UNITS - 1);
    return 0;
}

// The layer of a log file: of its table for a log of a table's rows or of
// a column, else its own layer id. No layer (-20) leaves *layer null.
int deaLogLayer(_DB_StreamRecord* s, const _ZE_LogFile& r, _ZE_LayerRecord** layer) {
    constexpr int kNoLayer = -20;
    *layer = nullptr;
    int rc = 0;
    if ((r.flags & (DB_LOG_FLAG_TABLE | DB_LOG_FLAG_COLUMN)) != 0 || r.layer_id <= 0) {
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
        if ((rc = deaLogTable(s, r, owner, table)) != 0)
            return rc;
        WCHAR joined[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, owner, table, joined);
        rc = DB_layer_get_info_by_table_name(s->conn, nullptr, joined, nullptr, s->user, layer);
    } else {
        rc = DB_layer_get_info(s->conn, nullptr, r.layer_id, layer);
    }
    if (rc == kNoLayer) {
        *layer = nullptr;
        return 0;
    }
    if (rc != 0)
        db_copy_dberrno_to_stream(s->conn, s);
    return rc;
}

// The adds table of a multiversioned table's log file, parsed; false for a
// log of another registration.
bool deaAddsTable(_DB_StreamRecord* s, const _ZE_LogFile& r, const WCHAR* owner, WCHAR* adds_owner,
                  WCHAR* adds_table) {
    if ((r.registration.flags & kRegMultiversion) == 0 || r.registration_id <= 0)
        return false;
    WCHAR adds[DB_NAME_OUT_UNITS] = {0};
    db_make_adds_table_name(s->conn, r.registration_id, nullptr, owner, adds);
    return db_parse_table_name(s->conn, adds, s->user, nullptr, adds_owner, adds_table) == 0;
}

// Whether a query may log its rows into the log file, and what the query
// takes from it. With a layer: a layer that fits the query's tables
// becomes the stream's (names and feature table from it); a
// multiversioned table's log also fits a query of no tables that reads
// the layer's adds table of the layer's owner. Without one: the log
// file's table is one of the query's (none: the stream's table is empty
// or the log file's), and the stream's names become the log file's; or,
// for a multiversioned table's log, the stream reads its adds table of
// the same owner. 0 or -24.
int deaQueryTakesLog(_DB_StreamRecord* s, const _ZE_LogFile& r, _ZE_LayerRecord* layer) {
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    int rc = deaLogTable(s, r, owner, table);
    if (rc != 0)
        return rc;
    WCHAR adds_owner[DB_OWNER_UNITS] = {0}, adds_table[DB_TABLE_UNITS] = {0};
    const bool versioned = deaAddsTable(s, r, owner, adds_owner, adds_table);
    auto readsAdds = [&]() {
        return versioned && db_are_tables_equal(s->attr.owner, s->attr.table, nullptr, adds_owner,
                                                adds_table, nullptr);
    };
    if (layer != nullptr) {
        if (db_verify_layer_compatibility(s, layer) != 0) {
            const bool adds_fit = s->num_tables == 0 &&
                                  ZES_wstrcasecmp(layer->owner, s->attr.owner) == 0 && readsAdds();
            return adds_fit ? 0 : kNotTheQuerysTable;
        }
        if ((rc = db_query_take_layer(s, layer)) != 0)
            return rc;
        const std::u16string feature =
            db2sys::sqlf("%U.%U.%U", layer->database, layer->owner, layer->table);
        ZES_wstrncpy(s->attr.feature_table, feature.c_str(), DB_STREAM_NAME_UNITS - 1);
        return 0;
    }
    bool fits = false;
    if (s->num_tables > 0 && s->tables != nullptr) {
        for (int32_t i = 0; i < s->num_tables && !fits; ++i) {
            WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
            fits = db_parse_table_name(s->conn, s->tables[i], s->user, nullptr, o, t) == 0 &&
                   db_are_tables_equal(o, t, nullptr, owner, table, nullptr);
        }
    } else {
        fits = s->attr.table[0] == 0 ||
               db_are_tables_equal(s->attr.owner, s->attr.table, nullptr, owner, table, nullptr);
    }
    if (fits) {
        ZES_wstrncpy(s->attr.owner, owner, DB_STREAM_NAME_UNITS - 1);
        ZES_wstrncpy(s->attr.table, table, DB_STREAM_NAME_UNITS - 1);
        return 0;
    }
    return ZES_wstrcasecmp(s->attr.owner, owner) == 0 && readsAdds() ? 0 : kNotTheQuerysTable;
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
    DB_QueryStream* q = db_query_stream(s, 0);
    if (q == nullptr)
        return 0;
    // A defined query: logging stops until the log file is found to fit.
    s->autolog_on = 0;
    q->autolog_set = 0;
    _ZE_LayerRecord* layer = nullptr;
    if ((rc = deaLogLayer(s, record, &layer)) != 0)
        return rc;
    if ((rc = deaQueryTakesLog(s, record, layer)) != 0)
        return rc;
    q->autolog = record;
    q->autolog_set = 1;
    s->autolog_on = int32_t(log_fdes);
    return 0;
}
