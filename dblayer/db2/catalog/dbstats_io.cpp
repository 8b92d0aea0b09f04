// Column statistics and the emptying of a layer's spatial column (see
// dbstats_io.h).

#include "dbstats_io.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblog.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_summary.h"
#include "dbsystab_util.h"
#include "dbupdate.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kStMissingTable = -37;
constexpr int kStMissingColumn = -38;
constexpr int kStSyntax = -42;
constexpr int kStGrowth = 50;
constexpr int kStBatchBytes = 20000;
constexpr LONG kStRegMultiversion = 0x8;

bool stState(const DB_CLI_DEF* def, const char* state) {
    for (int i = 0; i < 5; ++i)
        if (def->sqlstate[i] != WCHAR(static_cast<unsigned char>(state[i])))
            return false;
    return true;
}

bool stAnyState(const DB_CLI_DEF* def, std::initializer_list<const char*> states) {
    for (const char* s : states)
        if (stState(def, s))
            return true;
    return false;
}

// The last part of a dotted name.
const WCHAR* stLastPart(const WCHAR* name) {
    const WCHAR* last = name;
    for (const WCHAR* p = name; *p != 0; ++p)
        if (*p == u'.')
            last = p + 1;
    return last;
}

void stFreeList(DB_DISTINCT_LIST* list) {
    if (list == nullptr)
        return;
    for (LONG i = 0; i < list->num_entries; ++i)
        std::free(list->entries[i].string_value);
    std::free(list->entries);
    std::free(list);
}

// The failure of a prepare, bind, execution or fetch: the diagnostic as the
// connection's extended error, the statement dropped.
int stFail(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int code) {
    db_dberr_of(conn, def, code);
    db_cli_free(def);
    return code;
}

// The tail of both statements: FROM the tables, the where clause, the
// order (when asked), prepared on def.
int stPrepareTail(_DB_ConnectionRecord* conn, std::u16string text, const WCHAR* column,
                  const ZE_SQL_CONSTRUCTW* construct, const WCHAR* where, const _ZE_LogFile* log,
                  bool order, DB_CLI_DEF* def, DbSummaryState* st) {
    text += u" FROM ";
    // A log file's ids as a table of the join, by its data id unless it
    // has a standalone table of its own.
    WCHAR *log_from = nullptr, *log_condition = nullptr;
    int32_t log_marker = 0;
    if (log != nullptr) {
        const int rc = db_log_make_query_texts(conn, log, &log_from, &log_condition, &log_marker);
        if (rc != 0)
            return rc;
        text += log_from;
    }
    const std::u16string condition = log_condition != nullptr ? log_condition : u"";
    std::free(log_from);
    std::free(log_condition);
    for (LONG i = 0; i < construct->num_tables; ++i) {
        const WCHAR* table = construct->tables[i];
        _ZE_LayerRecord* layer = nullptr;
        const int rc = DB_layer_get_info_by_table_name(conn, nullptr, table, nullptr,
                                                       conn->current_user, &layer);
        if (rc == 0 && layer != nullptr && column != nullptr &&
            ZES_wstrcasecmp(stLastPart(column), layer->spatial_column) == 0)
            return DB_STATS_BAD_COLUMN;
        if (rc != 0 && rc != DB_LAYER_NOEXIST)
            return rc;
        WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
        db_parse_table_name(conn, table, conn->current_user, nullptr, owner, bare);
        const int src = db_summary_table(st, owner, bare, db2sys::sqlf(" %U,", table), u",", &text);
        if (src != 0)
            return src;
    }
    text.pop_back();
    if (where != nullptr)
        text += db2sys::sqlf(" where %U", where);
    if (log != nullptr)
        text += (where != nullptr ? u" and " : u" where ") + condition;
    if (order)
        text += db2sys::sqlf(" order by %U", column);
    db_cli_init(conn, def);
    int rc = db_cli_prepare_stmt(def, text.c_str());
    // The log file's data id stands before the filters' markers.
    int32_t next = log_marker != 0 ? 2 : 1;
    if (rc == 0)
        rc = db_summary_bind(st, db_cli_get_hstmt(def), &next);
    if (rc == 0 && log_marker != 0) {
        // The bound value lives as long as the statement.
        auto* data_id = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
        if (data_id == nullptr) {
            db_cli_free(def);
            return ZE_OUT_OF_SVMEM;
        }
        *data_id = log->logfile_data_id;
        def->owned_buffer = data_id;
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, data_id, 0, nullptr);
    }
    if (rc == 0)
        return 0;
    if (rc == DB_CLI_ERR_LOST)
        return stFail(conn, def, rc);
    if (stAnyState(def, {"37000", "42601"}))
        return stFail(conn, def, kStSyntax);
    if (stState(def, "42S02"))
        return stFail(conn, def, kStMissingTable);
    if (stState(def, "42S22"))
        return stFail(conn, def, kStMissingColumn);
    if (stAnyState(def, {"HY003", "HY000", "42884", "42907", "22005"}))
        return stFail(conn, def, DB_STATS_BAD_COLUMN);
    return stFail(conn, def, DB_CLI_ERR_DBMS);
}

int stAggregates(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                 const ZE_SQL_CONSTRUCTW* construct, const WCHAR* where, const _ZE_LogFile* log,
                 DB_STATS* stats, DbSummaryState* st) {
    static const struct {
        LONG bit;
        const char* function;
    } kAggregates[] = {{DB_STATS_MIN, "min"},
                       {DB_STATS_AVG, "avg"},
                       {DB_STATS_MAX, "max"},
                       {DB_STATS_STDDEV, "stddev"}};
    double* out[] = {&stats->min, &stats->avg, &stats->max, &stats->stddev};
    std::u16string text = u"select ";
    std::vector<double*> targets;
    for (size_t i = 0; i < 4; ++i) {
        if ((mask & kAggregates[i].bit) == 0)
            continue;
        if (column == nullptr || column[0] == 0)
            return kStMissingColumn;
        text += db2sys::sqlf(" %s (%U),", kAggregates[i].function, column);
        targets.push_back(out[i]);
    }
    const bool count = (mask & DB_STATS_COUNT) != 0;
    if (count)
        text += u"count(*),";
    if (targets.empty() && !count)
        return 0;
    text.pop_back();
    DB_CLI_DEF def;
    int rc = stPrepareTail(conn, text, column, construct, where, log, false, &def, st);
    if (rc != 0)
        return rc;
    double values[4] = {0, 0, 0, 0};
    SQLLEN ind[5] = {0, 0, 0, 0, 0};
    int32_t rows = 0;
    for (size_t i = 0; rc == 0 && i < targets.size(); ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &values[i], sizeof values[i], &ind[i]);
    if (rc == 0 && count)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &rows, sizeof rows, &ind[4]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS)
        rc = 0;
    if (rc != 0) {
        if (rc == DB_CLI_ERR_LOST)
            return stFail(conn, &def, rc);
        if (stAnyState(&def, {"42S22", "HY000", "22005", "07006"}))
            return stFail(conn, &def, DB_STATS_BAD_COLUMN);
        if (stState(&def, "37000"))
            return stFail(conn, &def, kStSyntax);
        if (stState(&def, "42S02"))
            return stFail(conn, &def, kStMissingTable);
        if (stState(&def, "HY009")) {
            db_cli_free(&def);
            return 0;
        }
        return stFail(conn, &def, DB_CLI_ERR_DBMS);
    }
    for (size_t i = 0; i < targets.size(); ++i)
        if (ind[i] != SQL_NULL_DATA)
            *targets[i] = values[i];
    if (count)
        stats->count = rows;
    db_cli_free(&def);
    return 0;
}

// The kind of values a described column gives, with its fetch buffer.
struct DistinctKind {
    LONG type = 0;         // engine type of the entries
    int16_t c_type = 0;    // CLI buffer type
    int16_t date_kind = 0; // the date conversion's buffer type
    size_t bytes = 0;      // one value's buffer
    int rows = 0;          // rows per fetch
};

int stKind(int16_t sql_type, SQLULEN width, int16_t digits, DistinctKind* k) {
    switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case -95:
    case -96:
        k->type = sql_type == SQL_CHAR || sql_type == SQL_VARCHAR || sql_type == SQL_LONGVARCHAR
                      ? ZE_STRING_TYPE
                      : ZE_NSTRING_TYPE;
        k->c_type = SQL_C_WCHAR;
        if (width == 0 || width > 32000)
            return DB_STATS_BAD_DISTINCT;
        k->bytes = (width + 1) * sizeof(WCHAR);
        k->rows = int(kStBatchBytes / (width + 1));
        if (k->rows < 1)
            k->rows = 1;
        return 0;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        if (digits > 0 || width > 10 || sql_type == SQL_REAL || sql_type == SQL_FLOAT ||
            sql_type == SQL_DOUBLE)
            *k = {ZE_FLOAT64_TYPE, SQL_C_DOUBLE, 0, sizeof(double), 2500};
        else
            *k = {ZE_INT32_TYPE, SQL_C_SLONG, 0, sizeof(int32_t), 5000};
        return 0;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        *k = {ZE_DATE_TYPE, SQL_C_DATE, SQL_DATE, sizeof(SQL_DATE_STRUCT), 3333};
        return 0;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        *k = {ZE_DATE_TYPE, SQL_C_TIME, SQL_TIME, sizeof(SQL_TIME_STRUCT), 3333};
        return 0;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        *k = {ZE_DATE_TYPE, SQL_C_TIMESTAMP, SQL_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), 1250};
        return 0;
    default:
        return DB_STATS_BAD_DISTINCT;
    }
}

bool stSameDate(const struct tm& a, const struct tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Appends one entry (count 1) unless the maximum is reached: 0, -1003, -12.
int stAppend(DB_DISTINCT_LIST* list, LONG max_distinct, DB_DISTINCT_ENTRY entry) {
    if (max_distinct > 0 && list->num_entries >= max_distinct) {
        std::free(entry.string_value);
        return DB_STATS_TRUNCATED;
    }
    if (list->num_entries == list->capacity) {
        void* grown =
            std::realloc(list->entries, size_t(list->capacity + kStGrowth) * sizeof(entry));
        if (grown == nullptr) {
            std::free(entry.string_value);
            return ZE_OUT_OF_SVMEM;
        }
        list->entries = static_cast<DB_DISTINCT_ENTRY*>(grown);
        list->capacity += kStGrowth;
    }
    entry.count = 1;
    list->entries[list->num_entries++] = entry;
    return 0;
}

int stDistinct(_DB_ConnectionRecord* conn, const WCHAR* column, const ZE_SQL_CONSTRUCTW* construct,
               const WCHAR* where, const _ZE_LogFile* log, LONG max_distinct, LONG* size,
               DB_DISTINCT_LIST* list, DbSummaryState* st) {
    if (column == nullptr || column[0] == 0)
        return kStMissingColumn;
    DB_CLI_DEF def;
    int rc = stPrepareTail(conn, db2sys::sqlf("select %U ", column), column, construct, where, log,
                           true, &def, st);
    if (rc == DB_STATS_BAD_COLUMN)
        rc = DB_STATS_BAD_DISTINCT;
    if (rc != 0)
        return rc;
    rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        if (rc == DB_CLI_ERR_LOST)
            return stFail(conn, &def, rc);
        if (stAnyState(&def, {"42S22", "HY000", "22005"}))
            return stFail(conn, &def, DB_STATS_BAD_DISTINCT);
        if (stState(&def, "37000"))
            return stFail(conn, &def, kStSyntax);
        return stFail(conn, &def, DB_CLI_ERR_DBMS);
    }
    WCHAR name[129];
    int16_t name_length = 0, sql_type = 0, digits = 0, nullable = 0;
    SQLULEN width = 0;
    rc = db_cli_describe_column(&def, 1, name, 129, &name_length, &sql_type, &width, &digits,
                                &nullable);
    if (rc != 0)
        return stFail(conn, &def, DB_CLI_ERR_DBMS);
    DistinctKind k;
    if ((rc = stKind(sql_type, width, digits, &k)) != 0) {
        db_cli_free(&def);
        return rc;
    }
    list->type = k.type;
    *size = LONG(width);
    std::vector<unsigned char> buffer;
    std::vector<SQLLEN> ind;
    try {
        buffer.resize(k.bytes * size_t(k.rows));
        ind.resize(size_t(k.rows));
    } catch (const std::bad_alloc&) {
        db_cli_free(&def);
        return ZE_OUT_OF_SVMEM;
    }
    if (!SQL_SUCCEEDED(SQLSetStmtAttrW(def.hstmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                       reinterpret_cast<SQLPOINTER>(SQLULEN(k.rows)), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttrW(def.hstmt, SQL_ATTR_ROWS_FETCHED_PTR, &def.rows, 0))) {
        db_cli_error(&def);
        return stFail(conn, &def, DB_CLI_ERR_DBMS);
    }
    // A text buffer's length is given in characters.
    const SQLLEN length =
        k.c_type == SQL_C_WCHAR ? SQLLEN(k.bytes / sizeof(WCHAR)) : SQLLEN(k.bytes);
    if ((rc = db_cli_define_by_pos(&def, k.c_type, buffer.data(), length, ind.data())) != 0) {
        if (stState(&def, "37000"))
            db_dberr_of(conn, &def, rc);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    bool first = true;
    int result = 0;
    while (result == 0) {
        rc = db_cli_fetch(&def);
        if (rc == DB_CLI_END_OF_ROWS)
            break;
        if (rc != 0)
            return stFail(conn, &def, rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS);
        for (SQLULEN r = 0; result == 0 && r < def.rows; ++r) {
            if (ind[r] == SQL_NULL_DATA)
                continue;
            const unsigned char* v = buffer.data() + r * k.bytes;
            DB_DISTINCT_ENTRY e{};
            DB_DISTINCT_ENTRY* last = first ? nullptr : &list->entries[list->num_entries - 1];
            bool same = false;
            switch (k.type) {
            case ZE_INT32_TYPE:
                std::memcpy(&e.int_value, v, sizeof(int32_t));
                same = last != nullptr && last->int_value == e.int_value;
                break;
            case ZE_FLOAT64_TYPE:
                std::memcpy(&e.double_value, v, sizeof(double));
                same = last != nullptr && last->double_value == e.double_value;
                break;
            case ZE_DATE_TYPE:
                db_dbms_to_zel_date(v, &e.date_value, k.date_kind);
                same = last != nullptr && stSameDate(last->date_value, e.date_value);
                break;
            default: {
                const WCHAR* text = reinterpret_cast<const WCHAR*>(v);
                same = last != nullptr && ZES_wstrcmp(last->string_value, text) == 0;
                if (!same && (e.string_value = ZES_wstrdup(text)) == nullptr)
                    result = ZE_OUT_OF_SVMEM;
                break;
            }
            }
            if (result != 0)
                break;
            if (same) {
                ++last->count;
                continue;
            }
            result = stAppend(list, max_distinct, e);
            first = false;
        }
    }
    db_cli_free(&def);
    return result;
}

// The worker behind both entries.
int stCalculate(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                const ZE_SQL_CONSTRUCTW* construct, const _ZE_LogFile* log, LONG max_distinct,
                LONG* size, DB_STATS* stats, const _DB_StateSelect* state = nullptr) {
    if (conn == nullptr || stats == nullptr || construct == nullptr || construct->num_tables < 1 ||
        construct->tables == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    std::memset(stats, 0, sizeof *stats);
    if (size != nullptr)
        *size = 0;
    // What a client sends never changes what the statements do.
    const WCHAR* where = db_leftjust_where_clause(construct->where);
    if ((where != nullptr && db_query_check_clause(where) != 0) ||
        (column != nullptr && column[0] != 0 && db_query_check_clause(column) != 0))
        return kStSyntax;
    for (LONG i = 0; i < construct->num_tables; ++i)
        if (construct->tables[i] == nullptr || db_query_check_name(construct->tables[i], 0) != 0)
            return kStSyntax;
    try {
        // Tables read in a state: the clause and the column on their aliases;
        // a log file the selection restricts its table by is not joined again.
        DbSummaryState st;
        db_summary_start(&st, conn, state);
        if (db_summary_log_in_state(&st, log))
            log = nullptr;
        std::u16string where_text, column_text;
        int rc = 0;
        if (where != nullptr && (rc = db_summary_where(&st, where, &where_text)) == 0)
            where = where_text.c_str();
        if (rc == 0 && column != nullptr && column[0] != 0 &&
            (rc = db_summary_where(&st, column, &column_text)) == 0)
            column = column_text.c_str();
        if (rc != 0)
            return rc;
        rc = stAggregates(conn, column, mask, construct, where, log, stats, &st);
        if (rc != 0 || (mask & DB_STATS_DISTINCT) == 0)
            return rc;
        auto* list = static_cast<DB_DISTINCT_LIST*>(std::calloc(1, sizeof(DB_DISTINCT_LIST)));
        if (list == nullptr)
            return ZE_OUT_OF_SVMEM;
        stats->distinct = list;
        LONG width = 0;
        rc = stDistinct(conn, column, construct, where, log, max_distinct, &width, list, &st);
        if (size != nullptr)
            *size = width;
        if (rc != 0 && rc != DB_STATS_TRUNCATED) {
            stFreeList(list);
            stats->distinct = nullptr;
        }
        return rc;
    } catch (const std::bad_alloc&) {
        DB_stats_free(stats);
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_table_calculate_stats(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                             const ZE_SQL_CONSTRUCTW* construct, LONG max_distinct, LONG* size,
                             DB_STATS* stats) {
    return stCalculate(conn, column, mask, construct, nullptr, max_distinct, size, stats);
}

int DB_table_calculate_stats_by_logfile(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                                        const ZE_SQL_CONSTRUCTW* construct,
                                        const void* state_selection, const _ZE_LogFile* log_file,
                                        LONG max_distinct, LONG* size, DB_STATS* stats) {
    if (stats != nullptr)
        std::memset(stats, 0, sizeof *stats);
    return stCalculate(conn, column, mask, construct, log_file, max_distinct, size, stats,
                       static_cast<const _DB_StateSelect*>(state_selection));
}

void DB_stats_free(DB_STATS* stats) {
    if (stats == nullptr)
        return;
    stFreeList(stats->distinct);
    stats->distinct = nullptr;
}

int DB_layer_null_spatial_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const ZE_REGINFO* reg, const WCHAR* where) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* clause = db_leftjust_where_clause(where);
    if (db_query_check_name(layer->owner, 0) != 0 || db_query_check_name(layer->table, 0) != 0 ||
        db_query_check_name(layer->spatial_column, 0) != 0 ||
        (clause != nullptr && db_query_check_clause(clause) != 0))
        return kStSyntax;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, layer->owner, layer->table, table);
        std::u16string sql = db2sys::sqlf("UPDATE %U SET %U = NULL", table, layer->spatial_column);
        if (clause != nullptr)
            sql += db2sys::sqlf(" WHERE %U", clause);
        int rc = db_execute_ddlsql(conn, sql.c_str(), 0, 1);
        if (rc == DB_CLI_NO_ROWS)
            return 0;
        if (rc != 0)
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_layer_null_spatial_column() Error executing SQL (%d).\n", rc);
        if (reg != nullptr && (reg->flags & kStRegMultiversion) != 0) {
            WCHAR adds[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(conn, reg->id, nullptr, reg->owner, adds);
            sql = db2sys::sqlf("UPDATE %U SET  %U = NULL", adds, layer->spatial_column);
            if (clause != nullptr)
                sql += db2sys::sqlf(" WHERE %U", clause);
            rc = db_execute_ddlsql(conn, sql.c_str(), 0, 1);
            if (rc == DB_CLI_NO_ROWS)
                rc = 0;
            else if (rc != 0)
                ZES_print_zelerr(conn->error_log, 0,
                                 "DB_layer_null_spatial_column() Error executing SQL (%d).\n", rc);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
