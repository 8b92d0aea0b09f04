// Layer statistics and the largest feature id on DB2 (dblayer_io_stats.h).
#include "dblayer_io_stats.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io_alter.h"
#include "dblog.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_summary.h"
#include "dbsystab_util.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Mask over the registration's flags: one of the two bits is enough. Flags 6 give 6 & 3 = 2 and
// pass; flags 4 give 0 and are refused.
constexpr LONG kStatsRowidFlags = 1 | 2;

// The counter of an entity code (index into counts), and whether its
// shapes have area and length; -1 for a code outside the table.
int statsCounterOf(int32_t code, bool* area, bool* length) {
    // Counters run from 1 to 9 because the caller keeps the layer id in counts[0] and the total in
    // counts[10]. Code 264 gives counter 9 with area and length, code 258 counter 5 with length
    // only. A new code needs a counter that stays clear of those two slots.
    static const struct {
        int32_t code;
        int counter;
        bool area, length;
    } kCodes[] = {{0, 1, false, false},  {1, 2, false, false},  {257, 3, false, false},
                  {2, 4, false, true},   {258, 5, false, true}, {4, 6, false, true},
                  {260, 7, false, true}, {8, 8, true, true},    {264, 9, true, true}};
    for (const auto& c : kCodes)
        if (c.code == code) {
            *area = c.area;
            *length = c.length;
            return c.counter;
        }
    // The two flags are left untouched here, so the caller has to set them before the call.
    return -1;
}

// The registration's row-id column of the layer's table.
int statsRowidColumn(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, WCHAR* column) {
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    ZE_REGINFO reg{};
    const int rc = db_registration_get_by_name(conn, table, &reg);
    if (rc != 0)
        return rc;
    if ((reg.flags & kStatsRowidFlags) == 0 || reg.rowid_column[0] == 0)
        return DB_LAYER_ERR_NO_ROWID;
    ZES_wstrncpy(column, reg.rowid_column, 31);
    column[31] = 0;
    return 0;
}

} // namespace

// Builds one SELECT with a row per shape, then works out the counts, extremes and averages here in
// a single pass over the rows. The construct, the log file and the state selection each narrow or
// redirect what is read; a null construct or log file adds nothing. The result is gathered in a
// local record and copied out at the very end, so on an error the caller's record is unchanged.
int S_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                 const ZE_SQL_CONSTRUCTW* construct,
                                 const _DB_StateSelect* selection, const _ZE_LogFile* log_file,
                                 ZE_LAYER_STATS* stats) {
    if (conn == nullptr || stats == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    if (rc != 0)
        return rc;
    DbSummaryState st;
    db_summary_start(&st, conn, selection);
    // With log_file null from here on, the log's subselect, its join condition and its data id
    // marker are all left out below.
    if (db_summary_log_in_state(&st, log_file))
        log_file = nullptr;
    const WCHAR* where = nullptr;
    std::u16string where_text;
    if (construct != nullptr && construct->where != nullptr) {
        where = construct->where;
        // Leading blanks are skipped first, so a clause of blanks only counts as no clause and is
        // not refused as a syntax error.
        while (*where == u' ' || *where == u'\t' || *where == u'\n' || *where == u'\r')
            ++where;
        if (*where == 0)
            where = nullptr;
        else if (db_query_check_clause(where) != 0)
            return DB_QUERY_SYNTAX;
        if (where != nullptr) {
            if ((rc = db_summary_where(&st, where, &where_text)) != 0)
                return rc;
            where = where_text.c_str();
        }
    }
    // The FROM list: the log file's ids, the construct's other tables,
    // then the layer's table; a table read in the state as its filter.
    std::u16string from, log_condition;
    int32_t log_marker = 0;
    if (log_file != nullptr) {
        // Both texts are copied into strings and then freed before rc is looked at, so the failure
        // path releases them too.
        WCHAR *subselect = nullptr, *condition = nullptr;
        rc = db_log_make_query_texts(conn, log_file, &subselect, &condition, &log_marker);
        if (rc == 0) {
            from += subselect;
            log_condition = condition;
        }
        std::free(subselect);
        std::free(condition);
        if (rc != 0)
            return rc;
    }
    if (construct != nullptr) {
        for (LONG i = 0; i < construct->num_tables; ++i) {
            const WCHAR* t = construct->tables != nullptr ? construct->tables[i] : nullptr;
            if (t == nullptr || db_query_check_name(t, 0) != 0)
                return DB_QUERY_SYNTAX;
            WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                               bare[DB_TABLE_UNITS + 1] = {0};
            db_parse_table_name(conn, t, conn->current_user, database, owner, bare);
            // The layer's own table is appended once after this loop. Adding it here as well would
            // list it twice and pair every row with every other.
            if (ZES_wstrcmp(owner, layer->owner) == 0 && ZES_wstrcmp(bare, layer->table) == 0)
                continue;
            // Each table carries its trailing comma, which works because the layer's table always
            // follows as the last entry of the list.
            if ((rc = db_summary_table(&st, owner, bare, std::u16string(t) + u", ", u", ",
                                       &from)) != 0)
                return rc;
        }
    }
    WCHAR self[DB_NAME_OUT_UNITS];
    ZES_wsprintf(self, "%U.%U", layer->owner, layer->table);
    // Not negative when the summary state has an entry for the layer's table. The same test then
    // picks the FROM text, the qualifier of the columns and the form of the log join, and these
    // three must agree.
    const int32_t own = db_summary_entry(&st, layer->owner, layer->table);
    if (own >= 0) {
        if ((rc = db_summary_from(&st, own, &from)) != 0)
            return rc;
    } else {
        from += self;
    }
    WCHAR rowid[32];
    rc = statsRowidColumn(conn, layer, rowid);
    if (rc != 0)
        return rc;
    const WCHAR* q = own >= 0 ? db_summary_alias(&st, own) : self;
    const WCHAR* c = layer->spatial_column;
    const char* g = "DB2GSE";
    std::vector<WCHAR> head(2048);
    // Nine columns in a fixed order: row id, entity, point count, min x, min y, max x, max y,
    // area, length. The defines below bind by position, so v[0] to v[3] are the envelope, v[4] the
    // area and v[5] the length. Changing the order here means changing it there.
    ZES_wsprintf(head.data(), head.size(),
                 "SELECT %U.%U, %s.ZelEntity(%U.%U),%s.ZelNumPoints(%U.%U),         "
                 "%s.ST_MinX(%U.%U),%s.ST_MinY(%U.%U),%s.ST_MaxX(%U.%U),%s.ST_MaxY(%U.%U),      "
                 "   %s.ST_Area(%U.%U),%s.ZelLength(%U.%U) FROM ",
                 q, rowid, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c);
    std::u16string sql(head.data());
    sql += from;
    // The keyword is written once for either condition; the "and" further down is added only when
    // both are there.
    if (where != nullptr || log_file != nullptr)
        sql += u" where ";
    if (where != nullptr) {
        sql += u" (";
        sql += where;
        sql += u")";
    }
    if (log_file != nullptr) {
        if (where != nullptr)
            sql += u" and ";
        // The log file's rows joined to the layer's table as the statement reads it.
        if (own >= 0)
            sql += db2sys::sqlf(" (LF_.zel_row_id = %U.%U)", q, rowid);
        else
            sql += log_condition;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    int32_t id = 0, entity = 0, points = 0;
    double v[6] = {0};
    SQLLEN ind[9] = {0};
    // The log file's data id, then the filters' markers.
    int32_t data_id = log_file != nullptr ? log_file->logfile_data_id : 0;
    int32_t next = 1;
    // The log subselect stands first in the FROM list, so its marker is number 1 and the filters'
    // markers start at 2. Without it they start at 1.
    if (rc == 0 && log_marker != 0) {
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &data_id, 0, nullptr);
        next = 2;
    }
    if (rc == 0)
        rc = db_summary_bind(&st, db_cli_get_hstmt(&def), &next);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &entity, 0, &ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &points, 0, &ind[2]);
    for (int i = 0; rc == 0 && i < 6; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &v[i], 0, &ind[3 + i]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        // The error is taken from the statement before the statement is freed.
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    ZE_LAYER_STATS s{};
    s.counts[0] = layer_id;
    // The minimums start at the largest value and the envelope starts inside out, so the first
    // shape replaces them. Envelopes (1,1,3,4) and (0,2,5,3) end as (0,1,5,4).
    s.extremes[0] = INT_MAX;
    s.extremes[2] = INT_MAX;
    s.envelope = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    s.measures[0] = DBL_MAX; // smallest area
    s.measures[2] = DBL_MAX; // smallest length
    double point_sum = 0, area_sum = 0, length_sum = 0;
    // A reference into the record: counting here fills counts[10] directly.
    LONG& total = s.counts[10];
    while ((rc = db_cli_fetch(&def)) == 0) {
        // A row without a shape holds no feature: it is not counted.
        if (ind[0] == SQL_NULL_DATA || ind[1] == SQL_NULL_DATA)
            continue;
        // An empty shape has no envelope to widen the extent with.
        const bool has_envelope = entity != 0 && ind[3] != SQL_NULL_DATA &&
                                  ind[4] != SQL_NULL_DATA && ind[5] != SQL_NULL_DATA &&
                                  ind[6] != SQL_NULL_DATA;
        // The fetch buffers are reused from row to row, so a NULL is turned into 0 to keep the
        // previous row's value from being counted again.
        for (int i = 0; i < 6; ++i)
            if (ind[3 + i] == SQL_NULL_DATA)
                v[i] = 0;
        if (ind[2] == SQL_NULL_DATA)
            points = 0;
        if (id < s.extremes[0])
            s.extremes[0] = id;
        if (id > s.extremes[1])
            s.extremes[1] = id;
        // The total and the id range take in every row with a shape, also one whose entity code
        // has no counter. Such a row adds nothing to the figures below.
        ++total;
        bool area = false, length = false;
        const int counter = statsCounterOf(entity, &area, &length);
        if (counter < 0)
            continue;
        ++s.counts[counter];
        if (has_envelope) {
            if (v[0] < s.envelope.minx)
                s.envelope.minx = v[0];
            if (v[1] < s.envelope.miny)
                s.envelope.miny = v[1];
            if (v[2] > s.envelope.maxx)
                s.envelope.maxx = v[2];
            if (v[3] > s.envelope.maxy)
                s.envelope.maxy = v[3];
        }
        if (points < s.extremes[2])
            s.extremes[2] = points;
        if (points > s.extremes[3])
            s.extremes[3] = points;
        point_sum += points;
        if (area) {
            if (v[4] < s.measures[0])
                s.measures[0] = v[4];
            if (v[4] > s.measures[1])
                s.measures[1] = v[4];
            area_sum += v[4];
        }
        if (length) {
            if (v[5] < s.measures[2])
                s.measures[2] = v[5];
            if (v[5] > s.measures[3])
                s.measures[3] = v[5];
            length_sum += v[5];
        }
    }
    // The loop stops on any code other than 0; only the end of the rows means the figures are
    // complete.
    if (rc != DB_CLI_END_OF_ROWS) {
        ZES_print_zelerr(conn->error_log, 0, "DB_get_layer_stats() Fetch Error(%d)\n", rc);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    if (s.envelope.minx > s.envelope.maxx)
        s.envelope = {0, 0, 0, 0}; // nil shapes only
    // The averages divide by all counted shapes, not just those that have the measure. Two
    // polygons of area 10 and 20 with two points give (10 + 20) / 4 = 7.5. The test also keeps an
    // empty layer from dividing by zero.
    if (total != 0) {
        s.measures[4] = point_sum / total;
        s.measures[5] = area_sum / total;
        s.measures[6] = length_sum / total;
    } else {
        // With no shapes the starting values are still in place and must not reach the caller as
        // real minimums.
        s.extremes[0] = s.extremes[2] = 0;
        s.measures[0] = s.measures[1] = s.measures[2] = s.measures[3] = 0;
        s.envelope = {0, 0, 0, 0};
    }
    // Taken over from the caller's record, which the copy would otherwise overwrite with zero. The
    // field must therefore be set before the call.
    s.last_modified = stats->last_modified;
    *stats = s;
    return 0;
}

int DB_layer_get_stats(_DB_ConnectionRecord* conn, LONG layer_id, ZE_LAYER_STATS* stats) {
    // No construct, state or log file: every shape of the layer's table as it stands.
    return S_layer_get_stats_by_logfile(conn, layer_id, nullptr, nullptr, nullptr, stats);
}

int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats) {
    return S_layer_get_stats_by_logfile(conn, layer_id, construct, state, log, stats);
}

// Asks the DBMS for the maximum of the row-id column, whether or not the rows have a shape. The
// result is set to 0 up front, so it stays 0 on later failures.
int DB_layer_get_max_fid(_DB_ConnectionRecord* conn, LONG layer_id, LONG* fid) {
    if (conn == nullptr || fid == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    *fid = 0;
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    if (rc != 0)
        return rc;
    WCHAR rowid[32];
    rc = statsRowidColumn(conn, layer, rowid);
    if (rc != 0)
        return rc;
    WCHAR sql[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(sql, "SELECT MAX(%U) FROM %U.%U", rowid, layer->owner, layer->table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t value = 0;
    SQLLEN ind = 0;
    rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // No row is treated as an empty table: success, with the 0 set above.
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        return 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        ZES_print_zelerr(conn->error_log, 0, "DB_get_layer_max_fid(%d) Exec/Fet Error(%d)\n",
                         static_cast<int>(layer_id), rc);
        return ZE_DBMS_ERROR;
    }
    // MAX over an empty table returns one row holding NULL, so the indicator decides between 0 and
    // the fetched value.
    db_cli_free(&def);
    *fid = ind == SQL_NULL_DATA ? 0 : value;
    return 0;
}
