// Column statistics. See dbstats_io.h.
#include "dbstats_io.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblog_io.h"
#include "dblog_io_int.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbstate_select.h"
#include "dbvquery.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelwstr.h"

using dblog::F;

namespace {

enum {
    ZE_COLUMN_NOEXIST = -38,
    ZE_SQL_SYNTAX = -42,
    ZE_NOT_NUMERIC = -103,
    ZE_NO_DISTINCT = -104,
    ZE_LAYER_NOT_FOUND = -20,
    kDistinctBlock = 50,
    ORA_TYPE_NUMBER = 2,
    ORA_TYPE_VARCHAR = 1,
    ORA_TYPE_DATE = 12,
    ORA_TYPE_CHAR = 96,
    ORA_TYPE_BINARY_FLOAT = 100,
    ORA_TYPE_BINARY_DOUBLE = 101,
};

// The engine code of a failed statement of these statistics.
int statsCode(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int rc) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    const int oracle = e.code != 0 ? e.code : (rc > 0 ? rc : 0);
    switch (oracle) {
    case 1722:
    case 932:
    case 997:
        return ZE_NOT_NUMERIC;
    case 904:
        return ZE_COLUMN_NOEXIST;
    case 942:
        return ZE_TABLE_NOEXIST;
    case 920:
        if (e.code != 0)
            dberr(conn, e);
        return ZE_SQL_SYNTAX;
    default:
        if (e.code != 0)
            dberr(conn, e);
        return rc < 0 && rc > -1000 ? rc : ZE_DBMS_ERROR;
    }
}

struct StatsIoSda {
    DB_SDA_DEF sda;
    StatsIoSda(_DB_ConnectionRecord* conn, int defines) {
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 0;
        sda.ndfn_cols = defines;
    }
    ~StatsIoSda() { db_sda_free(&sda); }
    StatsIoSda(const StatsIoSda&) = delete;
    StatsIoSda& operator=(const StatsIoSda&) = delete;
};

std::u16string trimmedWhere(const WCHAR* where) {
    if (where == nullptr)
        return std::u16string();
    while (*where == u' ')
        ++where;
    return std::u16string(where);
}

bool sameName(const std::u16string& a, const WCHAR* b) {
    return dblog::upper(a) == dblog::upper(std::u16string(b));
}

// " from ... [where ...]" of the statistics statement, the log file's row
// ids joined to its table (order: "order by <column>" when asked).
int statsFrom(_DB_ConnectionRecord* conn, const std::u16string& column,
              const ZE_SQL_CONSTRUCTW* construct, const _ZE_LogFile* log,
              const _DB_StateSelect* state, bool order, std::u16string* out) {
    std::u16string sql = u" from ";
    if (log)
        sql += F("(SELECT DISTINCT zel_row_id FROM %U%U) LF_, ",
                 {dblog::dataTableOf(*log), dblog::dataIdTerm(*log, " WHERE ")});
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    for (LONG i = 0; i < construct->num_tables; ++i) {
        const WCHAR* table = construct->tables[i];
        if (table == nullptr || table[0] == 0)
            return ZE_INVALID_PARAM_VALUE;
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info_by_table_name(conn, nullptr, table, nullptr, user, &layer);
        if (rc == 0 && layer != nullptr && sameName(column, layer->spatial_column))
            return ZE_NOT_NUMERIC;
        if (rc != 0 && rc != ZE_LAYER_NOT_FOUND)
            return rc;
        db_clear_zel_error(conn);
        // A table the state selection versions is read as the state sees it.
        DB_LayerStateSource source;
        if (state != nullptr && db_state_select_is_versioned(state)) {
            WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
                  bare[DB_NAME_OUT_UNITS] = {0};
            // A name that does not parse as a table (one with an alias)
            // cannot be matched with the selection's tables: not served.
            if (DB_table_parse_name(conn, table, database, owner, bare) != 0)
                return DB_ENVELOPE_UNSUPPORTED;
            if ((rc = db_table_state_source(conn, owner, bare, state, &source)) != 0)
                return rc;
        }
        sql += (i ? u"," : u"") + (source.text.empty() ? std::u16string(table) : source.text);
    }
    std::u16string where = trimmedWhere(construct->where);
    std::u16string target =
        log ? dblog::fixed(log->table_name, ZE_LOGFILE_NAME_UNITS) : std::u16string();
    if (state != nullptr && db_state_select_is_versioned(state)) {
        // The clause and the log file's target name the versioned tables by
        // their aliases.
        for (std::u16string* text : {&where, &target}) {
            if (text->empty())
                continue;
            const std::u16string dotted = *text + (text == &target ? u"." : u"");
            WCHAR* clause = static_cast<WCHAR*>(std::malloc((dotted.size() + 1) * sizeof(WCHAR)));
            if (clause == nullptr)
                return ZE_OUT_OF_SVMEM;
            std::memcpy(clause, dotted.c_str(), (dotted.size() + 1) * sizeof(WCHAR));
            const int rc = db_parse_user_clause(conn, &clause, state, user);
            if (rc == 0)
                *text = clause;
            std::free(clause);
            if (rc != 0)
                return rc;
            if (text == &target && !text->empty() && text->back() == u'.')
                text->pop_back();
        }
    }
    if (!where.empty())
        sql += F(" where %U", {where});
    if (log) {
        const bool by_column = (log->flags & (DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN)) != 0;
        const std::u16string key = by_column
                                       ? dblog::fixed(log->spatial_column, ZE_LOGFILE_COLUMN_UNITS)
                                       : dblog::fixed(log->registration.rowid_column, 32);
        if (target.empty() || key.empty())
            return ZE_INVALID_PARAM_VALUE;
        sql += F("%U LF_.zel_row_id = %U.%U",
                 {std::u16string(where.empty() ? u" where" : u" and"), target, key});
    }
    if (order)
        sql += F(" order by %U", {column});
    *out = sql;
    return 0;
}

// The index hint of a query that reads the log file's data table.
std::u16string logHint(_DB_ConnectionRecord* conn, const _ZE_LogFile* log) {
    WCHAR hint[DB_LOG_HINT_UNITS] = {0};
    db_make_logfile_data_index_hint(conn, log, hint);
    return hint;
}

int aggregates(_DB_ConnectionRecord* conn, const std::u16string& column, LONG mask,
               const ZE_SQL_CONSTRUCTW* construct, const _ZE_LogFile* log,
               const _DB_StateSelect* state, DB_STATS* stats) {
    static const struct {
        LONG bit;
        const char* function;
    } kinds[] = {{DB_STATS_MIN, "min"},
                 {DB_STATS_AVG, "avg"},
                 {DB_STATS_MAX, "max"},
                 {DB_STATS_STDDEV, "stddev"}};
    std::u16string select = log ? F("select /*+ ORDERED %U */ ", {logHint(conn, log)}) : u"select ";
    int asked = 0;
    for (const auto& k : kinds) {
        if ((mask & k.bit) == 0)
            continue;
        if (column.empty())
            return ZE_COLUMN_NOEXIST;
        select += F("%U (%U),",
                    {std::u16string(k.function, k.function + std::strlen(k.function)), column});
        ++asked;
    }
    if (mask & DB_STATS_COUNT)
        select += u"count(*),";
    if (asked == 0 && (mask & DB_STATS_COUNT) == 0)
        return 0;
    select.pop_back();
    std::u16string from;
    int rc = statsFrom(conn, column, construct, log, state, false, &from);
    if (rc != 0)
        return rc;
    if (asked > 0) {
        // Aggregates of numbers only: the column's type first.
        StatsIoSda probe(conn, 1);
        uint8_t probeStates[6][24] = {};
        rc = db_sda_prepare_stmt(&probe.sda, (u"select " + column + from).c_str());
        if (rc == 0)
            rc = db_bind_state_select_values(&probe.sda, state, probeStates);
        if (rc == 0)
            rc = db_sda_execute_stmt(&probe.sda, 0, DB_EXEC_DESCRIBE_ONLY);
        if (rc != 0)
            return statsCode(conn, &probe.sda, rc);
        DB_COLUMN_PARAMS p;
        std::memset(&p, 0, sizeof p);
        if (db_sda_describe_params(&probe.sda, &p, 1) != 0)
            return statsCode(conn, &probe.sda, -1);
        if (p.type != ORA_TYPE_NUMBER && p.type != ORA_TYPE_BINARY_FLOAT &&
            p.type != ORA_TYPE_BINARY_DOUBLE)
            return ZE_NOT_NUMERIC;
    }
    StatsIoSda st(conn, asked + ((mask & DB_STATS_COUNT) ? 1 : 0));
    // A difference's clauses name the states by their markers.
    uint8_t states[6][24] = {};
    rc = db_sda_prepare_stmt(&st.sda, (select + from).c_str());
    if (rc == 0)
        rc = db_bind_state_select_values(&st.sda, state, states);
    if (rc != 0)
        return statsCode(conn, &st.sda, rc);
    double values[4] = {0, 0, 0, 0};
    int16_t inds[5] = {0, 0, 0, 0, 0};
    int32_t count = 0;
    int position = 1;
    for (int i = 0; i < asked; ++i, ++position)
        if (db_sda_define_by_pos(&st.sda, position, &values[i], 8, oradrv::ext::FLT, &inds[i],
                                 nullptr, nullptr) != 0)
            return statsCode(conn, &st.sda, -1);
    if ((mask & DB_STATS_COUNT) &&
        db_sda_define_by_pos(&st.sda, position, &count, 4, oradrv::ext::INT, &inds[4], nullptr,
                             nullptr) != 0)
        return statsCode(conn, &st.sda, -1);
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc != 0 && rc != 1403)
        return statsCode(conn, &st.sda, rc);
    int at = 0;
    for (const auto& k : kinds) {
        if ((mask & k.bit) == 0)
            continue;
        const double v = inds[at] == -1 ? 0.0 : values[at];
        ++at;
        if (k.bit == DB_STATS_MIN)
            stats->min = v;
        else if (k.bit == DB_STATS_AVG)
            stats->avg = v;
        else if (k.bit == DB_STATS_MAX)
            stats->max = v;
        else
            stats->stddev = v;
    }
    if (mask & DB_STATS_COUNT)
        stats->count = inds[4] == -1 ? 0 : count;
    return 0;
}

void freeList(DB_DISTINCT_LIST* list) {
    if (!list)
        return;
    for (LONG i = 0; i < list->num_entries; ++i)
        std::free(list->entries[i].string_value);
    std::free(list->entries);
    std::free(list);
}

DB_DISTINCT_ENTRY* appendEntry(DB_DISTINCT_LIST* list) {
    if (list->num_entries % kDistinctBlock == 0) {
        auto* grown = static_cast<DB_DISTINCT_ENTRY*>(
            std::realloc(list->entries, (static_cast<size_t>(list->num_entries) + kDistinctBlock) *
                                            sizeof(DB_DISTINCT_ENTRY)));
        if (!grown)
            return nullptr;
        list->entries = grown;
    }
    DB_DISTINCT_ENTRY* e = &list->entries[list->num_entries++];
    std::memset(e, 0, sizeof *e);
    e->count = 1;
    return e;
}

// The 7-byte DBMS date as the engine's date record.
void toTm(const unsigned char* d, struct tm* out) {
    std::memset(out, 0, sizeof *out);
    out->tm_year = (d[0] - 100) * 100 + (d[1] - 100) - 1900;
    out->tm_mon = d[2] - 1;
    out->tm_mday = d[3];
    out->tm_hour = d[4] - 1;
    out->tm_min = d[5] - 1;
    out->tm_sec = d[6] - 1;
}

int distinctValues(_DB_ConnectionRecord* conn, const std::u16string& column,
                   const ZE_SQL_CONSTRUCTW* construct, const _ZE_LogFile* log,
                   const _DB_StateSelect* state, LONG max_distinct, LONG* size,
                   DB_DISTINCT_LIST** out) {
    if (column.empty())
        return ZE_COLUMN_NOEXIST;
    std::u16string from;
    int rc = statsFrom(conn, column, construct, log, state, true, &from);
    if (rc != 0)
        return rc == ZE_NOT_NUMERIC ? ZE_NO_DISTINCT : rc;
    const std::u16string select =
        (log ? F("select /*+ ORDERED  %U */ ", {logHint(conn, log)}) : u"select ") + column + from;
    StatsIoSda st(conn, 1);
    uint8_t states[6][24] = {};
    rc = db_sda_prepare_stmt(&st.sda, select.c_str());
    if (rc == 0)
        rc = db_bind_state_select_values(&st.sda, state, states);
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 0, DB_EXEC_DESCRIBE_ONLY);
    if (rc != 0)
        return statsCode(conn, &st.sda, rc);
    DB_COLUMN_PARAMS p;
    std::memset(&p, 0, sizeof p);
    if (db_sda_describe_params(&st.sda, &p, 1) != 0)
        return statsCode(conn, &st.sda, -1);
    LONG type = 0;
    if (p.type == ORA_TYPE_NUMBER)
        type = p.scale == 0 && (p.precision < 10 || p.precision == 38) ? ZE_INT32_TYPE
                                                                       : ZE_FLOAT64_TYPE;
    else if (p.type == ORA_TYPE_DATE)
        type = ZE_DATE_TYPE;
    else if (p.type == ORA_TYPE_VARCHAR || p.type == ORA_TYPE_CHAR)
        type = p.charset_form == 2 ? ZE_NSTRING_TYPE : ZE_STRING_TYPE;
    else
        return ZE_NO_DISTINCT;
    if (size)
        *size = p.size;
    int32_t iv = 0;
    double dv = 0;
    unsigned char date[7] = {0};
    std::vector<WCHAR> text(static_cast<size_t>(p.size) + 2, 0);
    int16_t ind = 0;
    int bad = 0;
    if (type == ZE_INT32_TYPE)
        bad = db_sda_define_by_pos(&st.sda, 1, &iv, 4, oradrv::ext::INT, &ind, nullptr, nullptr);
    else if (type == ZE_FLOAT64_TYPE)
        bad = db_sda_define_by_pos(&st.sda, 1, &dv, 8, oradrv::ext::FLT, &ind, nullptr, nullptr);
    else if (type == ZE_DATE_TYPE)
        bad = db_sda_define_by_pos(&st.sda, 1, date, 7, oradrv::ext::DAT, &ind, nullptr, nullptr);
    else
        bad = db_sda_define_by_pos(&st.sda, 1, text.data(),
                                   static_cast<int32_t>(text.size() * sizeof(WCHAR)),
                                   oradrv::ext::STR, &ind, nullptr, nullptr);
    if (bad != 0)
        return statsCode(conn, &st.sda, -1);
    auto* list = static_cast<DB_DISTINCT_LIST*>(std::calloc(1, sizeof(DB_DISTINCT_LIST)));
    if (!list)
        return ZE_OUT_OF_SVMEM;
    list->type = type;
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    while (rc == 0) {
        if (ind != -1) {
            DB_DISTINCT_ENTRY* last =
                list->num_entries > 0 ? &list->entries[list->num_entries - 1] : nullptr;
            text.back() = 0;
            bool same = false;
            if (last) {
                if (type == ZE_INT32_TYPE)
                    same = last->int_value == iv;
                else if (type == ZE_FLOAT64_TYPE)
                    same = last->double_value == dv;
                else if (type == ZE_DATE_TYPE) {
                    struct tm t;
                    toTm(date, &t);
                    same = std::memcmp(&t, &last->date_value, sizeof t) == 0;
                } else
                    same = ZES_wstrcmp(last->string_value, text.data()) == 0;
            }
            if (same) {
                ++last->count;
            } else {
                if (max_distinct > 0 && list->num_entries >= max_distinct) {
                    rc = DB_STATS_TRUNCATED;
                    break;
                }
                DB_DISTINCT_ENTRY* e = appendEntry(list);
                if (!e) {
                    rc = ZE_OUT_OF_SVMEM;
                    break;
                }
                e->int_value = iv;
                e->double_value = dv;
                if (type == ZE_DATE_TYPE)
                    toTm(date, &e->date_value);
                if (type == ZE_STRING_TYPE || type == ZE_NSTRING_TYPE) {
                    const size_t n = static_cast<size_t>(ZES_wstrlen(text.data()));
                    e->string_value = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
                    if (!e->string_value) {
                        rc = ZE_OUT_OF_SVMEM;
                        break;
                    }
                    std::memcpy(e->string_value, text.data(), (n + 1) * sizeof(WCHAR));
                }
            }
        }
        rc = db_sda_fetch(&st.sda, 1);
    }
    if (rc == 1403)
        rc = 0;
    else if (rc != 0 && rc != DB_STATS_TRUNCATED && rc != ZE_OUT_OF_SVMEM) {
        DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        rc = e.code == 997 ? ZE_NO_DISTINCT : statsCode(conn, &st.sda, rc);
    }
    if (rc != 0 && rc != DB_STATS_TRUNCATED) {
        freeList(list);
        return rc;
    }
    *out = list;
    return rc;
}

int calculate(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
              const ZE_SQL_CONSTRUCTW* construct, const _ZE_LogFile* log,
              const _DB_StateSelect* state, LONG max_distinct, LONG* size, DB_STATS* stats) {
    if (!conn || !stats || !construct)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    std::memset(stats, 0, sizeof *stats);
    if (construct->num_tables < 1 || !construct->tables)
        return ZE_INVALID_PARAM_VALUE;
    try {
        const std::u16string col = column ? std::u16string(column) : std::u16string();
        int rc = aggregates(conn, col, mask, construct, log, state, stats);
        if (rc != 0 || (mask & DB_STATS_DISTINCT) == 0)
            return rc;
        return distinctValues(conn, col, construct, log, state, max_distinct, size,
                              &stats->distinct);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_table_calculate_stats(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                             const ZE_SQL_CONSTRUCTW* construct, LONG max_distinct, LONG* size,
                             DB_STATS* stats) {
    return calculate(conn, column, mask, construct, nullptr, nullptr, max_distinct, size, stats);
}

int DB_table_calculate_stats_by_logfile(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                                        const ZE_SQL_CONSTRUCTW* construct,
                                        const void* state_selection, const _ZE_LogFile* log_file,
                                        LONG max_distinct, LONG* size, DB_STATS* stats) {
    const auto* state = static_cast<const _DB_StateSelect*>(state_selection);
    return calculate(conn, column, mask, construct, log_file, state, max_distinct, size, stats);
}

void DB_stats_free(DB_STATS* stats) {
    if (!stats)
        return;
    freeList(stats->distinct);
    stats->distinct = nullptr;
}

// ---- Emptying a layer's spatial column ---------------------------------------------------

namespace {

enum { kNullCommitInterval = 10000 };

// Empties the column in runs of the key's values, a commit after each, so
// that a large table is not held in one transaction.
int nullInRuns(_DB_ConnectionRecord* conn, const std::u16string& table, const std::u16string& key,
               const std::u16string& column, const std::u16string& where) {
    StatsIoSda max_key(conn, 1);
    int rc = db_sda_prepare_stmt(&max_key.sda, F("SELECT max(%U) FROM %U", {key, table}).c_str());
    int32_t top = 0;
    int16_t ind = 0;
    if (rc == 0)
        rc = db_sda_define_by_pos(&max_key.sda, 1, &top, 4, oradrv::ext::INT, &ind, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&max_key.sda, 1);
    if (rc == 1403 || (rc == 0 && ind == -1))
        return 0;
    if (rc != 0)
        return statsCode(conn, &max_key.sda, rc);
    const std::u16string filter = where.empty() ? std::u16string() : F("(%U) AND ", {where});
    for (int64_t start = 0, end = kNullCommitInterval + 1; start < top;
         start = end - 1, end += kNullCommitInterval) {
        const std::u16string sql = F("update %U set %U = NULL  WHERE %U%U > %d  AND %U < %d",
                                     {table, column, filter, key, static_cast<long long>(start),
                                      key, static_cast<long long>(end)});
        int oracle = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
        if (oracle == 0 && db_transaction_commit(conn) != 0)
            oracle = -1;
        if (oracle != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_layer_null_spatial_column() Error executing SQL (%d).\n", oracle);
            return ZE_DBMS_ERROR;
        }
    }
    return 0;
}

} // namespace

int DB_layer_null_spatial_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const ZE_REGINFO* registration, const WCHAR* where) {
    if (!conn || !layer || !registration)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    try {
        // Shapes in a spatial type are keyed by the row id, others by the
        // feature id in the column itself.
        const bool spatial_type = (layer->eflags & (0x8000000u | 0x4000000u | 0x800000u)) != 0;
        const std::u16string key =
            spatial_type ? std::u16string(registration->rowid_column) : layer->spatial_column;
        if (key.empty())
            return ZE_INVALID_PARAM_VALUE;
        const std::u16string w = trimmedWhere(where);
        int rc = nullInRuns(conn, std::u16string(layer->owner) + u"." + layer->table, key,
                            layer->spatial_column, w);
        if (rc == 0 && (registration->flags & 0x8) != 0) {
            WCHAR adds[DB_NAME_OUT_UNITS] = {0};
            db_make_adds_table_name(registration->id, layer->owner, adds);
            rc = nullInRuns(conn, adds, key, layer->spatial_column, w);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
