// Layer statistics and the largest feature id on DB2 (dblayer_io_stats.h).
#include "dblayer_io_stats.h"

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io_alter.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "zel_errors.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr LONG kStatsRowidFlags = 1 | 2;

// The counter of an entity code (index into counts), and whether its
// shapes have area and length; -1 for a code outside the table.
int statsCounterOf(int32_t code, bool* area, bool* length) {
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

int S_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                 const ZE_SQL_CONSTRUCTW* construct,
                                 const _DB_StateSelect* selection, const _ZE_LogFile* log_file,
                                 ZE_LAYER_STATS* stats) {
    if (conn == nullptr || stats == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    if (selection != nullptr && selection->select_type != 0 && selection->table_count > 0)
        return DB_LAYER_ERR_UNSUPPORTED;
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    if (rc != 0)
        return rc;
    const WCHAR* where = nullptr;
    if (construct != nullptr && construct->where != nullptr) {
        where = construct->where;
        while (*where == u' ' || *where == u'\t' || *where == u'\n' || *where == u'\r')
            ++where;
        if (*where == 0)
            where = nullptr;
        else if (db_query_check_clause(where) != 0)
            return DB_QUERY_SYNTAX;
    }
    // The FROM list: the log file's ids, the construct's other tables, then
    // the layer's table. A log file in a table of its own holds no other
    // log file's ids; any other is read by its data id.
    std::u16string from;
    bool bind_log = false;
    int32_t log_data_id = 0;
    if (log_file != nullptr) {
        const std::u16string data = db2log::dataTable(conn, log_file);
        from = u" (SELECT DISTINCT zel_row_id FROM " + data;
        if (!db2log::standaloneNoPool(log_file)) {
            from += u" WHERE " + data + u".logfile_data_id = ?";
            bind_log = true;
            log_data_id = log_file->logfile_data_id;
        }
        from += u") LF_, ";
    }
    if (construct != nullptr) {
        for (LONG i = 0; i < construct->num_tables; ++i) {
            const WCHAR* t = construct->tables != nullptr ? construct->tables[i] : nullptr;
            if (t == nullptr || db_query_check_name(t, 0) != 0)
                return DB_QUERY_SYNTAX;
            WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                               bare[DB_TABLE_UNITS + 1] = {0};
            db_parse_table_name(conn, t, conn->current_user, database, owner, bare);
            if (ZES_wstrcmp(owner, layer->owner) == 0 && ZES_wstrcmp(bare, layer->table) == 0)
                continue;
            from += t;
            from += u", ";
        }
    }
    WCHAR self[DB_NAME_OUT_UNITS];
    ZES_wsprintf(self, "%U.%U", layer->owner, layer->table);
    from += self;
    WCHAR rowid[32];
    rc = statsRowidColumn(conn, layer, rowid);
    if (rc != 0)
        return rc;
    const WCHAR* q = self;
    const WCHAR* c = layer->spatial_column;
    const char* g = "DB2GSE";
    std::vector<WCHAR> head(2048);
    ZES_wsprintf(head.data(), head.size(),
                 "SELECT %U.%U, %s.ZelEntity(%U.%U),%s.ZelNumPoints(%U.%U),         "
                 "%s.ST_MinX(%U.%U),%s.ST_MinY(%U.%U),%s.ST_MaxX(%U.%U),%s.ST_MaxY(%U.%U),      "
                 "   %s.ST_Area(%U.%U),%s.ZelLength(%U.%U) FROM ",
                 q, rowid, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c, g, q, c);
    std::u16string sql(head.data());
    sql += from;
    if (where != nullptr || log_file != nullptr)
        sql += u" where ";
    if (where != nullptr) {
        sql += u" (";
        sql += where;
        sql += u")";
    }
    if (log_file != nullptr) {
        // The ids are the feature ids of a layer target, else the row ids of
        // the log file's table; both are the registered row-id column here.
        if (where != nullptr)
            sql += u" and ";
        WCHAR join[DB_NAME_OUT_UNITS + 64];
        if ((log_file->flags & DB_LOG_FLAG_LAYER) != 0) {
            ZES_wsprintf(join, DB_NAME_OUT_UNITS + 64, " LF_.zel_row_id = %U.%U ", self, rowid);
        } else {
            WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                               bare[DB_TABLE_UNITS + 1] = {0};
            db_parse_table_name(conn, log_file->table_name, conn->current_user, database, owner,
                                bare);
            ZES_wsprintf(join, DB_NAME_OUT_UNITS + 64, " ( LF_.zel_row_id = %U.%U.%U)", owner, bare,
                         rowid);
        }
        sql += join;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    SQLLEN log_ind = 0;
    if (rc == 0 && bind_log)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &log_data_id, 0, &log_ind);
    int32_t id = 0, entity = 0, points = 0;
    double v[6] = {0};
    SQLLEN ind[9] = {0};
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
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    ZE_LAYER_STATS s{};
    s.counts[0] = layer_id;
    s.extremes[0] = INT_MAX;
    s.extremes[2] = INT_MAX;
    s.envelope = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    s.measures[0] = DBL_MAX; // smallest area
    s.measures[2] = DBL_MAX; // smallest length
    double point_sum = 0, area_sum = 0, length_sum = 0;
    LONG& total = s.counts[10];
    while ((rc = db_cli_fetch(&def)) == 0) {
        if (ind[0] == SQL_NULL_DATA)
            continue;
        for (int i = 0; i < 6; ++i)
            if (ind[3 + i] == SQL_NULL_DATA)
                v[i] = 0;
        if (ind[1] == SQL_NULL_DATA)
            entity = 0;
        if (ind[2] == SQL_NULL_DATA)
            points = 0;
        if (id < s.extremes[0])
            s.extremes[0] = id;
        if (id > s.extremes[1])
            s.extremes[1] = id;
        ++total;
        bool area = false, length = false;
        const int counter = statsCounterOf(entity, &area, &length);
        if (counter < 0)
            continue;
        ++s.counts[counter];
        if (v[0] < s.envelope.minx)
            s.envelope.minx = v[0];
        if (v[1] < s.envelope.miny)
            s.envelope.miny = v[1];
        if (v[2] > s.envelope.maxx)
            s.envelope.maxx = v[2];
        if (v[3] > s.envelope.maxy)
            s.envelope.maxy = v[3];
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
    if (rc != DB_CLI_END_OF_ROWS) {
        ZES_print_zelerr(conn->error_log, 0, "DB_get_layer_stats() Fetch Error(%d)\n", rc);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    if (total != 0) {
        s.measures[4] = point_sum / total;
        s.measures[5] = area_sum / total;
        s.measures[6] = length_sum / total;
    } else {
        s.extremes[0] = s.extremes[2] = 0;
        s.measures[0] = s.measures[1] = s.measures[2] = s.measures[3] = 0;
        s.envelope = {0, 0, 0, 0};
    }
    s.last_modified = stats->last_modified;
    *stats = s;
    return 0;
}

int DB_layer_get_stats(_DB_ConnectionRecord* conn, LONG layer_id, ZE_LAYER_STATS* stats) {
    return S_layer_get_stats_by_logfile(conn, layer_id, nullptr, nullptr, nullptr, stats);
}

int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats) {
    return S_layer_get_stats_by_logfile(conn, layer_id, construct, state, log, stats);
}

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
    db_cli_free(&def);
    *fid = ind == SQL_NULL_DATA ? 0 : value;
    return 0;
}
