// Removing states from registered tables and merging branch changes
// (dbregistry_states.h).
#include "dbregistry_states.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr int kStRaster = 0x40;
constexpr int kStXml = 0x2000;
constexpr int kStNotFound = -37;
constexpr int kStNoPrivilege = -25;
constexpr const char16_t* kStState = u"ZEL_STATE_ID";
constexpr const char16_t* kStDelRow = u"ZEL_DELETES_ROW_ID";
constexpr const char16_t* kStDeletedAt = u"DELETED_AT";

// A statement's result as the removal and the merge report it: 0 (also for
// no row), -37 and -25 as they are, else -51 with the code as the DBMS code.
int stOutcome(_DB_ConnectionRecord* conn, int rc) {
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    if (rc == kStNotFound || rc == kStNoPrivilege)
        return rc;
    conn->xerr.ext_error = rc;
    return ZE_DBMS_ERROR;
}

// Deletes a log file and keeps the connection's extended error as it was.
void stDropLog(_DB_ConnectionRecord* conn, const _ZE_LogFile* log) {
    const ZE_ERRORW saved = conn->xerr;
    DB_log_delete(conn, log->logfile_name);
    conn->xerr = saved;
}

} // namespace

int DB_registered_table_remove_state(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(state_id));
    WCHAR list[32];
    ZES_WCharsFromAChars(list, text, -1);
    return DB_registered_table_remove_state_list(conn, reg, list);
}

int DB_registered_table_remove_state_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          const WCHAR* states) {
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    // The rasters and documents of the rows about to go.
    LONG xml_count = 0;
    DB_XmlLoggedColumn* xml_columns = nullptr;
    _ZE_LogFile* xml_logs = nullptr;
    int rc = 0;
    if ((reg->flags & kStXml) != 0) {
        rc = db_xml_create_deleted_logfiles_by_state(conn, reg, a, states, &xml_count, &xml_columns,
                                                     &xml_logs);
        if (rc != 0) {
            db_transaction_rollback(conn);
            return rc;
        }
    }
    _ZE_LogFile raster_log;
    std::memset(&raster_log, 0, sizeof raster_log);
    bool raster = false;
    if ((reg->flags & kStRaster) != 0) {
        rc = db_raster_create_deleted_logfile_by_state(conn, reg, a, states, &raster_log);
        if (rc != 0) {
            db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
            db_transaction_rollback(conn);
            return rc;
        }
        raster = true;
    }
    const struct {
        const WCHAR* table;
        const char16_t* column;
    } steps[] = {{a, kStState}, {d, kStState}, {d, kStDeletedAt}};
    for (const auto& step : steps) {
        const std::u16string sql = u"DELETE FROM " + std::u16string(step.table) + u" WHERE " +
                                   step.column + u" IN (" + states + u")";
        const int result = db_execute_ddlsql(conn, sql.c_str(), 0, 0);
        rc = stOutcome(conn, result);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_remove_state (%U,(%U)) Execute Immediate error "
                             "(%d).\n",
                             step.table, states, result);
            db_transaction_rollback(conn);
            if (raster)
                stDropLog(conn, &raster_log);
            db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
            return rc;
        }
    }
    if (raster) {
        ZE_RASCOLINFO rascol;
        std::memset(&rascol, 0, sizeof rascol);
        WCHAR table[DB_NAME_OUT_UNITS];
        ZES_wsprintf(table, "%U.%U", reg->owner, reg->table);
        rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg->owner, &rascol);
        if (rc == 0)
            rc = db_rastercolumn_delete_orphan_rasters_by_log(conn, reg, &rascol, &raster_log);
        stDropLog(conn, &raster_log);
        if (rc != 0) {
            db_transaction_rollback(conn);
            db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
            return rc;
        }
    }
    if (xml_count > 0) {
        rc = db_xml_delete_orphan_docs_by_log(conn, reg, xml_count, xml_columns, xml_logs);
        if (rc != 0)
            db_transaction_rollback(conn);
    }
    db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
    if (rc != 0)
        return rc;
    return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

int DB_registered_table_copy_changes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t new_state_id, const WCHAR* target_branch,
                                     const WCHAR* new_lineage, const WCHAR* branch_states,
                                     const WCHAR* source_lineage) {
    (void)target_branch;
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], t[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr,
                       reg->owner[0] != 0 ? reg->owner : nullptr, reg->table, t);
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = db_table_describe_in_work(conn, t, reg, &count, &defs);
    if (rc != 0)
        return rc;
    std::u16string columns;
    for (int16_t i = 0; i < count; ++i)
        columns += std::u16string(defs[i].column_name) + u",";
    std::free(defs);
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(new_state_id));
    const std::u16string state(text, text + std::strlen(text));
    const std::u16string A = a, D = d, T = t, R = reg->rowid_column, S = kStState, DR = kStDelRow,
                         DA = kStDeletedAt, branch = branch_states, source = source_lineage,
                         lineage = new_lineage;
    const std::u16string lines1[] = {u"INSERT INTO " + A + u" (" + columns + S + u") ",
                                     u"SELECT " + columns + state + u" FROM " + A + u" a ",
                                     u"WHERE a." + S + u" IN (" + branch + u") AND ",
                                     u"NOT EXISTS (SELECT " + DR + u"," + S + u" ",
                                     u"FROM " + D + u" d ",
                                     u"WHERE " + DA + u" IN (" + branch + u") AND ",
                                     u" a." + S + u" = d." + S + u" AND ",
                                     u" a." + R + u" = d." + DR + u")"};
    const std::u16string lines2[] = {
        u"INSERT INTO " + D + u" (" + S + u"," + DR + u"," + DA + u") ",
        u"SELECT a." + S + u", d." + DR + u"," + state + u" ",
        u"FROM (SELECT a2." + R + u",a2." + S + u" ",
        u"FROM " + A + u" a2 ",
        u"WHERE a2." + S + u" IN (" + source + u") AND ",
        u"NOT EXISTS (SELECT " + DR + u"," + S + u" ",
        u"FROM " + D + u" d2 ",
        u"WHERE d2." + DA + u" IN (" + lineage + u") AND ",
        u"a2." + S + u" = d2." + S + u" AND ",
        u"a2." + R + u" = d2." + DR + u" ) ",
        u"UNION ALL ",
        u"SELECT b." + R + u",0 ",
        u"FROM " + T + u" b WHERE NOT EXISTS (SELECT " + DR + u"," + S + u" ",
        u"FROM " + D + u" d3 ",
        u"WHERE d3." + DA + u" IN (" + lineage + u") AND ",
        u" b." + R + u" = d3." + DR + u")",
        u") a ( " + R + u"," + S + u" ),",
        u"(SELECT DISTINCT " + DR + u" ",
        u"FROM " + D + u" ",
        u"WHERE " + DA + u" IN (" + branch + u")) d ",
        u"WHERE a." + R + u" = d." + DR};
    std::u16string sql1, sql2;
    for (const auto& l : lines1)
        sql1 += l + u"\n";
    for (const auto& l : lines2)
        sql2 += l + u"\n";
    const struct {
        const std::u16string& sql;
        const WCHAR* table;
        int commit;
    } steps[] = {{sql1, a, 0}, {sql2, d, 1}};
    for (const auto& step : steps) {
        const int result = db_execute_ddlsql(conn, step.sql.c_str(), 0, step.commit);
        rc = stOutcome(conn, result);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_copy_changes (%U,%U) Execute Immediate error "
                             "(%d).\n",
                             step.table, state.c_str(), result);
            ZES_print_zelerr(conn->error_log, 0, "SQL:\n%U\n", step.sql.c_str());
            return rc;
        }
    }
    return 0;
}
