// Compressing states: the state base and the trim (dbregistry_compress.h).
#include "dbregistry_compress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbregistry_io_mv.h"
#include "dbrepair_dups.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr int kCmRaster = 0x40;
constexpr int kCmXml = 0x2000;
constexpr int kCmAttempts = 5;
constexpr const char16_t* kCmState = u"ZEL_STATE_ID";
constexpr const char16_t* kCmDelRow = u"ZEL_DELETES_ROW_ID";
constexpr const char16_t* kCmDeletedAt = u"DELETED_AT";

using U16 = std::u16string;

U16 cmNumber(int64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
    return U16(b, b + std::strlen(b));
}

bool cmIsSubquery(const WCHAR* q) {
    while (q != nullptr && *q == u' ')
        ++q;
    return q != nullptr && ZES_wstrncasecmp(q, u"SELECT", 6) == 0;
}

// The rasters and XML documents of the rows a compression removes, and
// their removal once the rows are gone.
struct CmLogs {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* reg;
    bool raster = false;
    _ZE_LogFile raster_log{};
    LONG xml_count = 0;
    DB_XmlLoggedColumn* xml_columns = nullptr;
    _ZE_LogFile* xml_logs = nullptr;

    CmLogs(_DB_ConnectionRecord* c, const ZE_REGINFO* r) : conn(c), reg(r) {}
    // Deletes what is left, keeping the connection's extended error.
    ~CmLogs() { drop(); }
    void drop() {
        const ZE_ERRORW saved = conn->xerr;
        if (raster)
            DB_log_delete(conn, raster_log.logfile_name);
        raster = false;
        db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
        xml_count = 0;
        xml_columns = nullptr;
        xml_logs = nullptr;
        conn->xerr = saved;
    }
    // The orphans of the logs removed, the logs deleted: the first failure.
    int clean() {
        int first = 0;
        if (raster) {
            ZE_RASCOLINFO rascol;
            std::memset(&rascol, 0, sizeof rascol);
            WCHAR table[DB_NAME_OUT_UNITS];
            ZES_wsprintf(table, "%U.%U", reg->owner, reg->table);
            int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg->owner,
                                                      &rascol);
            if (rc == 0)
                rc = db_rastercolumn_delete_orphan_rasters_by_log(conn, reg, &rascol, &raster_log);
            first = rc;
        }
        if (xml_count > 0) {
            const int rc =
                db_xml_delete_orphan_docs_by_log(conn, reg, xml_count, xml_columns, xml_logs);
            if (first == 0)
                first = rc;
        }
        drop();
        return first;
    }
};

// A statement's result: 0 (also for no row), -37 and -25 as they are, else
// -51 with the code as the DBMS code of the extended error.
int cmOutcome(_DB_ConnectionRecord* conn, int rc) {
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    if (rc == -37 || rc == -25)
        return rc;
    conn->xerr.ext_error = rc;
    return ZE_DBMS_ERROR;
}

// One trim attempt (S_execute_trim_sql): the statements of the trim, the
// last one committing; the logs made once over the attempts.
int cmTrimAttempt(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const U16& high, const U16& p,
                  const U16& q, CmLogs* logs, bool* made) {
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], t[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr,
                       reg->owner[0] != 0 ? reg->owner : nullptr, reg->table, t);
    const U16 A = a, D = d, R = reg->rowid_column, S = kCmState, DR = kCmDelRow, DA = kCmDeletedAt;
    const char* const kKeptAdds = "Error when updating kept rows in adds table.\n";
    const char* const kGoneAdds = "Error when deleting unneeded rows from the adds table.\n";
    const char* const kKeptDeletes = "Error when updating kept rows in deletes table.\n";
    const char* const kGoneDeletes = "Error when deleting unneeded rows from the deletes table.\n";
    struct Step {
        U16 sql;
        const char* failure;
        int commit;
    };
    const Step first = {u"UPDATE " + A + u" a SET " + S + u" = " + high + u" WHERE a." + S +
                            u" IN (" + p + u") AND (a." + R + u",a." + S + u") NOT IN (SELECT d." +
                            DR + u",d." + S + u" FROM " + D + u" d WHERE d." + DA + u" IN (" + p +
                            u"))",
                        kKeptAdds, 0};
    const Step rest[] = {
        {u"DELETE FROM " + A + u" WHERE zel_state_id IN (" + q + u")", kGoneAdds, 0},
        {u"UPDATE " + D + u" SET deleted_at = " + high + u" WHERE deleted_at IN (" + p +
             u") AND zel_state_id NOT IN (" + p + u")",
         kKeptDeletes, 0},
        {u"UPDATE " + D + u" SET zel_state_id = " + high + u" WHERE deleted_at NOT IN (" + p +
             u") AND zel_state_id IN (" + p + u")",
         kKeptDeletes, 0},
        {u"DELETE FROM " + D + u" WHERE deleted_at IN (" + q + u")", kGoneDeletes, 0},
        {u"DELETE FROM " + D + u" WHERE zel_state_id IN (" + q + u")", kGoneDeletes, 1}};
    auto run = [&](const Step& s) {
        const int rc = db_execute_ddlsql(conn, s.sql.c_str(), 1, s.commit);
        if (rc == 0 || rc == DB_CLI_NO_ROWS)
            return 0;
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_trim_state (%U,%U) Execute Immediate error (%d).\n",
                         t, high.c_str(), rc);
        ZES_print_zelerr(conn->error_log, 0, "%s", s.failure);
        db_transaction_rollback(conn);
        return rc;
    };
    int rc = run(first);
    if (rc != 0)
        return rc;
    if (!*made) {
        if ((reg->flags & kCmRaster) != 0) {
            rc = db_raster_create_deleted_logfile_by_state(conn, reg, a, q.c_str(),
                                                           &logs->raster_log);
            if (rc != 0) {
                db_transaction_rollback(conn);
                return rc;
            }
            logs->raster = true;
        }
        if ((reg->flags & kCmXml) != 0) {
            rc = db_xml_create_deleted_logfiles_by_state(conn, reg, a, q.c_str(), &logs->xml_count,
                                                         &logs->xml_columns, &logs->xml_logs);
            if (rc != 0) {
                db_transaction_rollback(conn);
                return rc;
            }
        }
        *made = true;
    }
    for (const Step& s : rest)
        if ((rc = run(s)) != 0)
            return rc;
    return 0;
}

// The logs of the rasters and documents of the rows that the lineage P
// (and the states Q) replace or remove: 0, or the failure (rolled back).
int cmMakeLogs(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* a, const WCHAR* d,
               const WCHAR* lineage, const WCHAR* trimmed, CmLogs* logs, const char* who) {
    int rc = 0;
    if ((reg->flags & kCmRaster) != 0) {
        rc = db_raster_create_deleted_logfile_by_query(conn, reg, a, d, lineage, trimmed,
                                                       &logs->raster_log);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "%s: \n\tError adding base table rows to raster logfile.\n", who);
            db_transaction_rollback(conn);
            return rc;
        }
        logs->raster = true;
    }
    if ((reg->flags & kCmXml) != 0) {
        DB_XmlDeletedForm form{};
        form.table = a;
        form.deletes = d;
        form.deleted_at = lineage;
        form.added = trimmed;
        rc = S_create_deleted_logfiles(conn, reg, &form, &logs->xml_count, &logs->xml_columns,
                                       &logs->xml_logs);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "%s: \n\tError adding base table rows to xml logfiles.\n", who);
            db_transaction_rollback(conn);
            return rc;
        }
    }
    return 0;
}

// The base rows that the lineage P replaced or deleted leave the business
// table T, and the lineage's surviving versions take their place. *step
// says which statement failed (1 the delete; 2 the copy, rolled back here,
// or the describe).
int cmLineageIntoBase(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* t,
                      const U16& T, const U16& A, const U16& D, const U16& P, int* step) {
    const U16 R = reg->rowid_column, S = kCmState, DR = kCmDelRow, DA = kCmDeletedAt;
    *step = 1;
    U16 sql = u"DELETE FROM " + T + u" WHERE " + R + u" IN (SELECT DISTINCT " + R + u" FROM " + T +
              u", " + D + u" d WHERE " + R + u" = d." + DR + u" AND " + DA + u" IN (" + P + u"))";
    int rc = db_execute_ddlsql(conn, sql.c_str(), 0, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return rc;
    *step = 2;
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = db_table_describe_in_work(conn, t, reg, &count, &defs);
    if (rc != 0) {
        db_transaction_rollback(conn);
        return rc;
    }
    U16 insert_list, select_list;
    for (int16_t i = 0; i < count; ++i) {
        insert_list += U16(i ? u"," : u"") + defs[i].column_name;
        select_list += U16(i ? u",a." : u"a.") + defs[i].column_name;
    }
    std::free(defs);
    sql = u"INSERT INTO " + T + u" (" + insert_list + u") SELECT " + select_list + u" FROM " + A +
          u" a WHERE a." + S + u" IN (" + P + u") AND (" + R + u"," + S + u") NOT IN (SELECT d." +
          DR + u", d." + S + u" FROM " + D + u" d WHERE d." + DA + u" IN (" + P + u"))";
    rc = S_execute_dmlsql(conn, sql.c_str(), 0, u"Error when copying rows between states.");
    if (rc != 0)
        db_transaction_rollback(conn);
    return rc;
}

} // namespace

int DB_registered_table_make_state_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                        const WCHAR* trimmed) {
    (void)low_state;
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], t[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr,
                       reg->owner[0] != 0 ? reg->owner : nullptr, reg->table, t);
    const U16 A = a, D = d, T = t, R = reg->rowid_column, S = kCmState, DR = kCmDelRow,
              DA = kCmDeletedAt, P = lineage, Q = trimmed, high = cmNumber(high_state);
    CmLogs logs(conn, reg);
    int rc =
        cmMakeLogs(conn, reg, a, d, lineage, trimmed, &logs, "DB_registered_table_make_state_base");
    if (rc != 0)
        return rc;
    auto fail = [&](int result, const char* text) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_make_state_base (%U,%U) Execute Immediate error "
                         "(%d).\n",
                         t, high.c_str(), result);
        ZES_print_zelerr(conn->error_log, 0, "%s", text);
        const int code = cmOutcome(conn, result);
        db_transaction_rollback(conn);
        return code;
    };
    int step = 0;
    rc = cmLineageIntoBase(conn, reg, t, T, A, D, P, &step);
    if (rc != 0 && step == 1)
        return fail(rc, "Error when deleting replaced rows from base table.\n");
    if (rc != 0)
        return rc;
    U16 sql;
    const bool sub = cmIsSubquery(trimmed);
    const U16 adds_gone =
        sub ? u"DELETE FROM " + A +
                  u" WHERE  zel_state_id IN ( SELECT DISTINCT a.zel_state_id FROM " + A + u" a, (" +
                  Q +
                  u") l (zel_state_id) WHERE  a.zel_state_id = l.zel_state_id) OR zel_state_id "
                  u"= " +
                  high
            : u"DELETE FROM " + A +
                  u" WHERE  zel_state_id IN ( SELECT DISTINCT a.zel_state_id FROM " + A +
                  u" a, (VALUES " + Q + u"," + high +
                  u") l (zel_state_id) WHERE  a.zel_state_id = l.zel_state_id)";
    rc = db_execute_ddlsql(conn, adds_gone.c_str(), 0, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return fail(rc, "Error when deleting unneeded rows from adds table.\n");
    const U16 deletes_gone =
        sub ? u"DELETE FROM " + D + u" WHERE  deleted_at IN ( SELECT DISTINCT d.deleted_at FROM " +
                  D + u" d, (" + Q +
                  u") l (deleted_at) WHERE  d.deleted_at = l.deleted_at) OR deleted_at = " + high
            : u"DELETE FROM " + D + u" WHERE  deleted_at IN ( SELECT DISTINCT d.deleted_at FROM " +
                  D + u" d, (VALUES " + Q + u"," + high +
                  u") l (deleted_at) WHERE  d.deleted_at = l.deleted_at)";
    rc = db_execute_ddlsql(conn, deletes_gone.c_str(), 0, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return fail(rc, "Error when deleting unneeded rows from deletes table.\n");
    sql = u"UPDATE " + D + u" SET    " + S + u" = 0 WHERE  " + S + u" IN (" + P + u")";
    rc = db_execute_ddlsql(conn, sql.c_str(), 0, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return fail(rc, "Error when updating rows in deletes table.\n");
    const bool cleaned = logs.raster || logs.xml_count > 0;
    rc = logs.clean();
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    if (cleaned && db_commit_ddlsql(conn) != 0 && rc == 0)
        rc = ZE_DBMS_ERROR;
    return rc;
}

int DB_registered_table_trim_states(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                    const WCHAR* trimmed, const _DB_ListSubquery* s1,
                                    const _DB_ListSubquery* s2, const _DB_ListSubquery* s3,
                                    const _DB_ListSubquery* s4) {
    (void)low_state;
    (void)s1;
    (void)s2;
    (void)s3;
    (void)s4;
    // The trim starts a transaction of its own.
    db_commit_ddlsql(conn);
    const U16 high = cmNumber(high_state);
    CmLogs logs(conn, reg);
    bool made = false;
    int rc = 0;
    for (int attempt = 0; attempt < kCmAttempts; ++attempt) {
        rc = cmTrimAttempt(conn, reg, high, lineage, trimmed, &logs, &made);
        const bool deadlock = rc == ZE_DBMS_ERROR && ZES_wstrstr(conn->xerr.err_msg2, u"40001");
        if (!deadlock)
            break;
        ZES_print_zelerr(conn->error_log, 1,
                         "DB_registered_table_trim_states, ZEL error: %d DBMS Error: %d  %U\n", rc,
                         conn->xerr.ext_error, conn->xerr.err_msg1);
        ZES_print_zelerr(conn->error_log, 1,
                         "DB_registered_table_trim_states, sleeping, iteration (%d).\n", attempt);
        sleep(2);
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_trim_states, ZEL error: %d DBMS Error: %d  %U\n", rc,
                         conn->xerr.ext_error, conn->xerr.err_msg1);
        return rc; // the logs go with their holder, the extended error kept
    }
    return logs.clean();
}

namespace {

// The version states outside the lineage P that modified the table
// (S_find_surviving_branch_states): 0, -51, -12.
int cmSurvivingStates(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const U16& P,
                      std::vector<int64_t>* states, std::vector<int64_t>* names) {
    const U16 sql = u"SELECT s.state_id,s.lineage_name FROM zel.states s, zel.versions v, "
                    u"zel.mvtables_modified m WHERE s.state_id = v.state_id AND s.state_id = "
                    u"m.state_id AND m.registration_id = ? AND s.state_id NOT IN (" +
                    P + u")";
    int64_t reg_id = reg->id, state = 0, name = 0;
    SQLLEN ind[2] = {0, 0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &reg_id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &state, sizeof state, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &name, sizeof name, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    while (rc == 0 || rc == 1) {
        rc = db_cli_fetch(&def);
        if (rc == 0 || rc == 1) {
            states->push_back(state);
            names->push_back(name);
        }
    }
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        db_cli_free(&def);
        return 0;
    }
    db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    states->clear();
    names->clear();
    return rc == DB_CLI_ERR_LOST ? rc : ZE_DBMS_ERROR;
}

} // namespace

int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3) try {
    (void)lineage_name;
    (void)q1;
    (void)q3;
    if (conn == nullptr || reg == nullptr || list == nullptr || list[0] == 0)
        return ZE_INVALID_POINTER;
    if (reg->rowid_column[0] == 0)
        return -186;
    WCHAR a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], t[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr,
                       reg->owner[0] != 0 ? reg->owner : nullptr, reg->table, t);
    const U16 A = a, D = d, T = t, P = list, S = kCmState, DA = kCmDeletedAt;
    CmLogs logs(conn, reg);
    int rc = cmMakeLogs(conn, reg, a, d, list, list, &logs, "DB_registered_table_save_to_base");
    if (rc != 0)
        return rc;
    auto fail = [&](int result, const char* step) {
        ZES_print_zelerr(conn->error_log, 1,
                         "DB_registered_table_save_to_base: Error %s, rc = %d\n\n", step, result);
        const int code = cmOutcome(conn, result);
        db_transaction_rollback(conn);
        return code;
    };
    // The rows the lineage deleted or replaced out, its versions in.
    int step = 0;
    rc = cmLineageIntoBase(conn, reg, t, T, A, D, P, &step);
    if (rc != 0)
        return step == 1 ? fail(rc, "writing deletes to base table") : rc;
    // The lineage's delta rows go; the marks of other states that named a
    // version of the lineage name the base row that holds it now.
    const U16 adds_gone = u"DELETE FROM " + A + u" WHERE " + S + u" IN (" + P + u")";
    rc = db_execute_ddlsql(conn, adds_gone.c_str(), 0, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return fail(rc, "deleting from adds table");
    const U16 deletes_gone = u"DELETE FROM " + D + u" WHERE " + DA + u" IN (" + P + u")";
    rc = db_execute_ddlsql(conn, deletes_gone.c_str(), 0, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return fail(rc, "deleting from deletes table");
    const U16 renamed = u"UPDATE " + D + u" SET " + S + u" = 0 WHERE " + S + u" IN (" + P + u")";
    rc = db_execute_ddlsql(conn, renamed.c_str(), 0, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return fail(rc, "creating missing deletes entries");
    // The versions outside the lineage that would see a saved row twice
    // get the marks that hide the older copy.
    std::vector<int64_t> states, names;
    rc = cmSurvivingStates(conn, reg, P, &states, &names);
    if (rc == 0 && !states.empty()) {
        int32_t recreated = 0;
        rc = db_fix_duplicate_rows(conn, reg, t, a, d, states.data(), names.data(),
                                   static_cast<int32_t>(states.size()), &recreated);
    }
    if (rc != 0)
        return fail(rc, "creating missing deletes entries");
    (void)state_id;
    rc = logs.clean();
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}
