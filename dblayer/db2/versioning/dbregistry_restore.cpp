// Restoring rows of a state or of a lineage by row id (dbregistry_restore.h).
#include "dbregistry_restore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbregistry_io_mv.h"
#include "dbstate_select.h"
#include "dbstate_select_std.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kRrRaster = 0x40;
constexpr int kRrXml = 0x2000;
constexpr const char16_t* kRrState = u"ZEL_STATE_ID";
constexpr const char16_t* kRrDelRow = u"ZEL_DELETES_ROW_ID";
constexpr const char16_t* kRrDeletedAt = u"DELETED_AT";
using U16 = std::u16string;

U16 rrNumber(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", v);
    return U16(b, b + std::strlen(b));
}

// A log file shares its data table (and is filtered by its data id) unless
// it keeps its ids in a table of its own outside the pool.
bool rrShared(const _ZE_LogFile* log) {
    return !((log->flags & DB_LOG_FLAG_STANDALONE) != 0 && log->logfile_pool_id <= 0);
}

// The row-id log file of the ids, closed: 0 or the log-file service's code.
int rrRowLog(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const LONG* ids, LONG count,
             _ZE_LogFile* log) {
    std::memset(log, 0, sizeof *log);
    ZES_loginfo_initialize(log);
    int rc = DB_log_make_name(conn, log->logfile_name);
    if (rc != 0)
        return rc;
    ZES_wstrncpy(log->table_name, reg->table, ZE_LOGFILE_NAME_UNITS - 1);
    log->registration_id = reg->id;
    log->registration = *reg;
    log->flags |= DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    LONG fd = -1;
    rc = DB_log_open(conn, log, 1, &fd);
    if (rc != 0)
        return rc;
    rc = count > 0 ? DB_log_add_id_list(conn, fd, ids, count) : 0;
    const int closed = DB_log_close(conn, fd);
    if (rc == 0)
        rc = closed;
    if (rc != 0) {
        const ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log->logfile_name);
        conn->xerr = saved;
    }
    return rc;
}

U16 rrDataTable(_DB_ConnectionRecord* conn, const _ZE_LogFile* log) {
    WCHAR data[DB_NAME_OUT_UNITS];
    db_make_logfile_data_table_name(conn, log, log->logfile_data_db, log->logfile_data_owner, data);
    return data;
}

// The working logs of a restore: the row-id log, the deleted-raster log
// and the deleted-XML logs, deleted on every way out with the extended
// error kept.
struct RrLogs {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* reg;
    bool rows = false, raster = false;
    _ZE_LogFile row_log{}, raster_log{};
    LONG xml_count = 0;
    DB_XmlLoggedColumn* xml_columns = nullptr;
    _ZE_LogFile* xml_logs = nullptr;

    RrLogs(_DB_ConnectionRecord* c, const ZE_REGINFO* r) : conn(c), reg(r) {}
    ~RrLogs() {
        const ZE_ERRORW saved = conn->xerr;
        if (raster)
            DB_log_delete(conn, raster_log.logfile_name);
        db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
        if (rows && DB_log_delete(conn, row_log.logfile_name) != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to delete working logfile %U.\n",
                             row_log.logfile_name);
        conn->xerr = saved;
    }
    // The rasters and documents the logs hold that no row holds any more.
    int orphans() {
        int rc = 0;
        if (raster) {
            ZE_RASCOLINFO rascol;
            std::memset(&rascol, 0, sizeof rascol);
            WCHAR table[DB_NAME_OUT_UNITS];
            ZES_wsprintf(table, "%U.%U", reg->owner, reg->table);
            rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg->owner,
                                                  &rascol);
            if (rc == 0)
                rc = db_rastercolumn_delete_orphan_rasters_by_log(conn, reg, &rascol, &raster_log);
            if (rc != 0)
                return rc;
        }
        if (xml_count > 0)
            rc = db_xml_delete_orphan_docs_by_log(conn, reg, xml_count, xml_columns, xml_logs);
        return rc;
    }
};

// S_execute_bound_stmt: the statement with the state id and, for a shared
// data table, the log's data id bound after it. 0, -37, -25 or -51.
int rrExecute(_DB_ConnectionRecord* conn, const U16& sql, int64_t state_id, const int32_t* data_id,
              const char* text) {
    conn->last_row_count = 0;
    int64_t state = state_id;
    int32_t id = data_id != nullptr ? *data_id : 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &state, 0, nullptr);
    if (rc == 0 && data_id != nullptr)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        db_cli_free(&def);
        return 0;
    }
    const int code = db_cli_current_error(&def, "42S02")   ? -37
                     : db_cli_current_error(&def, "42502") ? -25
                                                           : ZE_DBMS_ERROR;
    db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    ZES_print_zelerr(conn->error_log, 0,
                     "S_execute_bound_stmt (\"%U\") Execute Immediate error (%d).\n", sql.c_str(),
                     rc);
    ZES_print_zelerr(conn->error_log, 0, "%s\n", text);
    return code;
}

// A state selection of the table and the names it points at.
struct RrSelection {
    _DB_StateSelect sel;
    _DB_StateSelectTable entry;
    WCHAR table[DB_NAME_OUT_UNITS];
    WCHAR alias[32];
};

// The clause of a state's view of the table restricted to the log's rows,
// reading the columns; its markers recorded for the registration.
int rrClause(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, RrSelection* s, int64_t state,
             const WCHAR* lineage, std::vector<WCHAR*>& columns, _ZE_LogFile* log, U16* clause) {
    ZES_wsprintf(s->table, "%U.%U", reg->owner, reg->table);
    ZES_wsprintf(s->alias, "V__%d", static_cast<int>(reg->id));
    s->entry = _DB_StateSelectTable{};
    s->entry.table_name = s->table;
    s->entry.registration_id = reg->id;
    s->entry.row_id_column = const_cast<WCHAR*>(reg->rowid_column);
    s->entry.columns = columns.data();
    s->entry.column_count = static_cast<int16_t>(columns.size());
    s->entry.alias = s->alias;
    s->sel = _DB_StateSelect{};
    s->sel.select_type = DB_SELECT_STANDARD;
    s->sel.source_state_id = state;
    s->sel.source_lineage = const_cast<WCHAR*>(lineage);
    s->sel.tables = &s->entry;
    s->sel.table_count = 1;
    s->sel.layer_table_index = -1;
    s->sel.log_file = log;
    WCHAR* text = nullptr;
    const int rc = db_make_state_select_clause(conn, nullptr, &s->sel, nullptr, s->table,
                                               reg->owner, 0, 0, &text, nullptr, nullptr, nullptr);
    if (rc == 0 && text != nullptr)
        *clause = text;
    std::free(text);
    return rc;
}

// Executes a statement whose markers are first the given state ids, then
// the state selection's: 0, -37, -25 or -51.
int rrExecuteSelect(_DB_ConnectionRecord* conn, const U16& sql, const std::vector<int64_t>& first,
                    const ZE_REGINFO* reg, const _DB_StateSelect* sel, const char* text) {
    std::vector<int64_t> values = first;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (size_t i = 0; rc == 0 && i < values.size(); ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &values[i], 0, nullptr);
    int32_t next = static_cast<int32_t>(values.size()) + 1;
    if (rc == 0 && sel != nullptr)
        rc = db_bind_state_select_params_no_stream(conn, reg->id, db_cli_get_hstmt(&def), sel,
                                                   nullptr, nullptr, &next);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        db_cli_free(&def);
        return 0;
    }
    const int code = db_cli_current_error(&def, "42S02")   ? -37
                     : db_cli_current_error(&def, "42502") ? -25
                                                           : ZE_DBMS_ERROR;
    db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    ZES_print_zelerr(conn->error_log, 0,
                     "S_execute_bound_stmt (\"%U\") Execute Immediate error (%d).\n", sql.c_str(),
                     rc);
    ZES_print_zelerr(conn->error_log, 0, "%s\n", text);
    return code;
}

} // namespace

int DB_registered_table_restore_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, const LONG* row_ids, LONG count) {
    RrLogs logs(conn, reg);
    int rc = rrRowLog(conn, reg, row_ids, count, &logs.row_log);
    if (rc != 0)
        return rc;
    logs.rows = true;
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    const U16 L = rrDataTable(conn, &logs.row_log), R = reg->rowid_column;
    const bool shared = rrShared(&logs.row_log);
    const int32_t data_id = logs.row_log.logfile_data_id;
    if ((reg->flags & kRrRaster) != 0) {
        rc = db_raster_create_deleted_logfile(conn, reg, a, &logs.row_log, state_id,
                                              &logs.raster_log);
        if (rc != 0) {
            db_transaction_rollback(conn);
            return rc;
        }
        logs.raster = true;
    }
    if ((reg->flags & kRrXml) != 0) {
        DB_XmlDeletedForm form{};
        form.table = a;
        form.row_log = &logs.row_log;
        form.state_id = state_id;
        rc = S_create_deleted_logfiles(conn, reg, &form, &logs.xml_count, &logs.xml_columns,
                                       &logs.xml_logs);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "Error when removing rows from the adds table.\n");
            db_transaction_rollback(conn);
            return rc;
        }
    }
    const U16 filter = shared ? U16(u" WHERE logfile_data_id = ?") : U16();
    const U16 adds = u"DELETE FROM " + U16(a) + u" WHERE  " + kRrState + u" = ? AND " + R +
                     u" IN (SELECT zel_row_id FROM   " + L + filter + u") ";
    const U16 deletes = u"DELETE FROM " + U16(d) + u" WHERE  " + kRrDeletedAt + u" = ? AND " +
                        kRrDelRow + u" IN (SELECT zel_row_id FROM   " + L + filter + u")";
    rc = rrExecute(conn, adds, state_id, shared ? &data_id : nullptr,
                   "Error when removing rows from the adds table");
    if (rc == 0)
        rc = rrExecute(conn, deletes, state_id, shared ? &data_id : nullptr,
                       "Error when removing rows from the deletes table");
    if (rc == 0)
        rc = logs.orphans();
    if (rc != 0) {
        const ZE_ERRORW saved = conn->xerr;
        db_transaction_rollback(conn);
        conn->xerr = saved;
    }
    return rc;
}

int DB_registered_table_restore_rows_from_lineage_by_rowid(_DB_ConnectionRecord* conn,
                                                           const ZE_REGINFO* reg, int64_t state_id,
                                                           int64_t lineage_name,
                                                           const LONG* row_ids, LONG count) {
    const char* const kWhere = "DB_registered_table_restore_rows_from_lineage_by_rowid()";
    RrLogs logs(conn, reg);
    int rc = rrRowLog(conn, reg, row_ids, count, &logs.row_log);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "%s: Error creating rowid logfile, result = %d.\n",
                         kWhere, rc);
        return rc;
    }
    logs.rows = true;
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], s[64], o[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    ZES_wsprintf(s, "SESSION.t%d", static_cast<int>(reg->id));
    db_make_state_lineages_table_name(conn, o);
    const U16 A = a, D = d, S = s, R = reg->rowid_column, ST = kRrState, DR = kRrDelRow,
              DA = kRrDeletedAt;
    const bool shared = rrShared(&logs.row_log);
    int32_t data_id = logs.row_log.logfile_data_id;
    int64_t name = lineage_name, state = state_id;
    // A failure rolls back before the temporary table goes (its drop ends
    // the transaction).
    auto cleanup = [&](int code) {
        const ZE_ERRORW saved = conn->xerr;
        db_transaction_rollback(conn);
        DB_table_drop(conn, s);
        conn->xerr = saved;
        return code;
    };
    // The temporary table of the newest changes.
    U16 sql = u"DECLARE GLOBAL TEMPORARY TABLE " + S + u" AS (SELECT " + R + u", " + ST +
              u" FROM " + A +
              u" WHERE 1 = 2 ) DEFINITION ONLY WITH REPLACE ON COMMIT PRESERVE ROWS ";
    rc = S_execute_dmlsql(conn, sql.c_str(), 0, u"Error creating temporary table.");
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "%s: Error creating temporary table.\n", kWhere);
        return cleanup(rc);
    }
    const U16 ids = u"SELECT zel_row_id FROM " + rrDataTable(conn, &logs.row_log) + u" " +
                    (shared ? U16(u" WHERE logfile_data_id = ?") : U16());
    const U16 lineage = u"SELECT l.lineage_id FROM " + U16(o) +
                        u" l WHERE l.lineage_name = ? AND l.lineage_id <= ?";
    sql = u"INSERT INTO " + S + u" (SELECT a." + R + u", a." + ST + u"  FROM " + A +
          u" a,  (SELECT " + R + u", MAX(" + ST + u") AV_ST   FROM " + A + u"   WHERE " + R +
          u" IN ( " + ids + u" ) AND   " + ST + u" IN ( " + lineage + u" )   GROUP BY " + R +
          u") AV_   WHERE a." + R + u" = AV_." + R + u" AND a." + ST +
          u" = AV_.AV_ST  UNION ALL  SELECT d." + DR + u", d." + DA + u"  FROM " + D +
          u" d,  (SELECT " + DR + u", MAX(" + DA + u") DV_ST   FROM " + D + u"   WHERE " + DR +
          u" IN ( " + ids + u" ) AND   " + DA + u" IN ( " + lineage + u" )   GROUP BY " + DR +
          u") DV_  WHERE d." + DR + u" = DV_." + DR + u" and d." + DA + u" = DV_.DV_ST)";
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, sql.c_str());
        for (int half = 0; rc == 0 && half < 2; ++half) {
            if (shared)
                rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &data_id, 0, nullptr);
            if (rc == 0)
                rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &name, 0, nullptr);
            if (rc == 0)
                rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &state, 0, nullptr);
        }
        if (rc != 0) {
            db_cli_set_xerr(conn, &def);
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_restore_rows_from_lineage_by_rowid: %d, %U\n%U\n",
                             rc, conn->xerr.err_msg1, conn->xerr.err_msg2);
            db_cli_free(&def);
            ZES_print_zelerr(conn->error_log, 0,
                             "%s: Error initializing fetch on adds and deletes table.\n", kWhere);
            return cleanup(ZE_DBMS_ERROR);
        }
        rc = db_cli_execute_stmt(&def, 1);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            ZES_print_zelerr(conn->error_log, 0,
                             "%s: Error selecting rows from adds and deletes table.\n", kWhere);
            return cleanup(ZE_DBMS_ERROR);
        }
        db_cli_free(&def);
    }
    const U16 newest = u"SELECT TT." + R + u", TT." + ST + u" FROM " + S + u" TT, (SELECT " + R +
                       u", MAX(" + ST + u") T_ST  FROM " + S + u" GROUP BY " + R +
                       u") T_ WHERE TT." + R + u" = T_." + R + u" AND TT." + ST + u" = T_.T_ST";
    const U16 cond = u"(" + R + u"," + ST + u") IN (" + newest + u")";
    if ((reg->flags & kRrRaster) != 0) {
        rc = db_raster_create_deleted_logfile_by_sql(conn, reg, a, cond.c_str(), &logs.raster_log);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "%s: Error closing delete rasterlogfile, result = %d.\n", kWhere, rc);
            return cleanup(rc);
        }
        logs.raster = true;
    }
    if ((reg->flags & kRrXml) != 0) {
        DB_XmlDeletedForm form{};
        form.table = a;
        form.where = cond.c_str();
        rc = S_create_deleted_logfiles(conn, reg, &form, &logs.xml_count, &logs.xml_columns,
                                       &logs.xml_logs);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "%s: Error creating xml deleted logfiles by sql, result = %d.\n",
                             kWhere, rc);
            return cleanup(rc);
        }
    }
    sql = u"DELETE FROM " + A + u" WHERE (" + R + u"," + ST + u") IN ( " + newest + u" )";
    rc = S_execute_dmlsql(conn, sql.c_str(), 0, u"Error when removing rows from the adds table");
    if (rc == 0) {
        sql = u"DELETE FROM " + D + u" WHERE (" + DR + u"," + DA + u") IN ( " + newest + u" )";
        rc = S_execute_dmlsql(conn, sql.c_str(), 0,
                              u"Error when removing rows from the deletes table");
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "%s: Error removing rows from adds table, result = %d.\n", kWhere, rc);
        return cleanup(rc);
    }
    rc = logs.orphans();
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "%s: Error removing orphan raster, result = %d.\n",
                         kWhere, rc);
        return cleanup(rc);
    }
    DB_table_drop(conn, s);
    return 0;
}

int DB_registered_table_copy_state_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t source_state_id, const WCHAR* source_lineage,
                                        int64_t source_lineage_name, int64_t target_state_id,
                                        const WCHAR* target_lineage, int64_t target_lineage_name,
                                        const LONG* row_ids, LONG count) {
    (void)source_lineage_name;
    (void)target_lineage_name;
    RrLogs logs(conn, reg);
    int rc = rrRowLog(conn, reg, row_ids, count, &logs.row_log);
    if (rc != 0)
        return rc;
    logs.rows = true;
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    const U16 A = a, D = d, R = reg->rowid_column, alias = u"V__" + rrNumber(reg->id);
    const U16 target = rrNumber(target_state_id);
    auto fail = [&](int code) {
        const ZE_ERRORW saved = conn->xerr;
        db_transaction_rollback(conn);
        conn->xerr = saved;
        return code;
    };
    // The working log: the chosen rows that the source state sees.
    _ZE_LogFile work{};
    ZES_loginfo_initialize(&work);
    rc = DB_log_make_name(conn, work.logfile_name);
    if (rc != 0)
        return rc;
    ZES_wstrncpy(work.table_name, reg->table, ZE_LOGFILE_NAME_UNITS - 1);
    work.registration_id = reg->id;
    work.registration = *reg;
    work.flags |= DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    LONG fd = -1;
    rc = DB_log_open(conn, &work, 1, &fd);
    if (rc != 0)
        return rc;
    struct WorkLog {
        _DB_ConnectionRecord* conn;
        _ZE_LogFile* log;
        ~WorkLog() {
            const ZE_ERRORW saved = conn->xerr;
            if (DB_log_delete(conn, log->logfile_name) != 0)
                ZES_print_zelerr(conn->error_log, 0, "Unable to delete working logfile %U.\n",
                                 log->logfile_name);
            conn->xerr = saved;
        }
    } work_guard{conn, &work};
    std::vector<WCHAR*> two = {const_cast<WCHAR*>(u"ZEL_STATE_ID"),
                               const_cast<WCHAR*>(reg->rowid_column)};
    RrSelection sel;
    U16 clause;
    rc = rrClause(conn, reg, &sel, source_state_id, source_lineage, two, &logs.row_log, &clause);
    std::vector<LONG> seen;
    if (rc == 0) {
        const U16 sql = u"SELECT " + alias + u"." + R + u" FROM " + clause;
        int32_t id = 0;
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, sql.c_str());
        int32_t next = 1;
        if (rc == 0)
            rc = db_bind_state_select_params_no_stream(conn, reg->id, db_cli_get_hstmt(&def),
                                                       &sel.sel, nullptr, nullptr, &next);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            seen.push_back(id);
        if (rc == DB_CLI_END_OF_ROWS)
            rc = 0;
        else
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
    }
    if (rc == 0 && !seen.empty())
        rc = DB_log_add_id_list(conn, fd, seen.data(), static_cast<LONG>(seen.size()));
    const int closed = DB_log_close(conn, fd);
    if (rc == 0)
        rc = closed;
    if (rc != 0)
        return fail(rc);
    // Deleting the logged rows of the working log from here on.
    const bool shared = rrShared(&work);
    const int32_t data_id = work.logfile_data_id;
    if ((reg->flags & kRrRaster) != 0) {
        rc = db_raster_create_deleted_logfile(conn, reg, a, &work, target_state_id,
                                              &logs.raster_log);
        if (rc != 0)
            return fail(rc);
        logs.raster = true;
    }
    if ((reg->flags & kRrXml) != 0) {
        DB_XmlDeletedForm form{};
        form.table = a;
        form.row_log = &work;
        form.state_id = target_state_id;
        rc = S_create_deleted_logfiles(conn, reg, &form, &logs.xml_count, &logs.xml_columns,
                                       &logs.xml_logs);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "Error when removing rows from the adds table.\n");
            return fail(rc);
        }
    }
    const U16 own = u"DELETE FROM " + A + u" WHERE  ZEL_STATE_ID = ? AND " + R +
                    u" IN (SELECT l.zel_row_id FROM   " + rrDataTable(conn, &work) + u" l " +
                    (shared ? U16(u" WHERE  l.logfile_data_id = ?") : U16()) + u") ";
    rc = rrExecute(conn, own, target_state_id, shared ? &data_id : nullptr,
                   "Error when deleting new rows before copy between states.");
    if (rc == 0)
        rc = logs.orphans();
    if (rc != 0)
        return fail(rc);
    // Hide what the target still sees of the rows.
    rc = rrClause(conn, reg, &sel, target_state_id, target_lineage, two, &work, &clause);
    if (rc == 0)
        rc = rrExecuteSelect(
            conn,
            u"INSERT INTO " + D + u" (ZEL_STATE_ID,ZEL_DELETES_ROW_ID,DELETED_AT) SELECT " + alias +
                u".ZEL_STATE_ID," + alias + u"." + R + u"," + target + u" FROM " + clause,
            {}, reg, &sel.sel, "Error when adding delete entries for copy between states.");
    if (rc != 0)
        return fail(rc);
    // The source's versions into the target state.
    int16_t ncols = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    const U16 describe = u"SELECT * FROM " + A;
    rc = db_describe_sql_stmt(conn, describe.c_str(), nullptr, &ncols, &defs, &sizes, &types);
    if (rc != 0)
        return fail(rc);
    U16 insert_list;
    std::vector<U16> select_names;
    for (int16_t i = 0; i < ncols; ++i) {
        const U16 name = defs[i].column_name;
        insert_list += (i ? U16(u",") : U16()) + name + u" ";
        select_names.push_back(ZES_wstrcasecmp(defs[i].column_name, u"ZEL_STATE_ID") == 0 ? target
                                                                                          : name);
    }
    std::free(defs);
    std::free(sizes);
    std::free(types);
    std::vector<WCHAR*> select_columns;
    for (U16& n : select_names)
        select_columns.push_back(&n[0]);
    rc = rrClause(conn, reg, &sel, source_state_id, source_lineage, select_columns, &work, &clause);
    U16 select_list;
    for (size_t i = 0; i < select_names.size(); ++i)
        select_list += (i ? U16(u",") : U16()) +
                       (select_names[i] == target ? target : alias + u"." + select_names[i]);
    if (rc == 0)
        rc = rrExecuteSelect(conn,
                             u"INSERT INTO " + A + u" (" + insert_list + u")SELECT " + select_list +
                                 u" FROM   " + clause,
                             {}, reg, &sel.sel, "Error when copying rows between states.");
    if (rc != 0)
        return fail(rc);
    return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}
