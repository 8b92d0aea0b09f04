// The installation of the engine's stored procedures: the test whether the
// registered procedures are complete and current, the sequence that
// creates all of them, and the one-time repair of the registrations of
// instances older than release 81200.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbfunctions.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbregistry_sp.h"
#include "dbshared.h"
#include "dbsproc.h"
#include "dbsystab_util.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::sqlf;

namespace {

// The statement of a run, freed when the run ends however it ends.
struct InstRunStatement {
    // Null means that there is nothing to free. Code that frees the handle itself must reset this
    // field, or the destructor would free it a second time.
    SQLHSTMT h = nullptr;
    ~InstRunStatement() {
        if (h != nullptr) {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
};

using InstFamilyFn = int (*)(_DB_ConnectionRecord*, DB_SpRun*);

// Adapts a function that needs no run to the signature of kSequence; instRepair does the same for
// the repair.
int instViewUpdate(_DB_ConnectionRecord* conn, DB_SpRun*) {
    return S_drop_view_update_procedures(conn);
}

int instRepair(_DB_ConnectionRecord* conn, DB_SpRun*) {
    return S_auto_add_objectid_column_for_layers(conn);
}

// The sequence, in its order.
const InstFamilyFn kSequence[] = {
    S_create_proc_release_procedures,
    S_create_registry_def_procedures,
    S_create_state_def_procedures,
    S_create_version_def_procedures,
    S_create_sref_def_procedures,
    S_create_layer_def_procedures,
    S_create_mvmodified_table_def_procedures,
    S_create_rastercolumn_def_procedures,
    S_create_metadata_table_def_procedures,
    S_create_locator_table_def_procedures,
    S_create_dbtune_table_def_procedures,
    S_create_svr_config_table_def_procedures,
    instViewUpdate,
    instRepair,
    S_create_pinfo_def_procedures,
    S_create_layer_lock_def_procedures,
    S_create_state_lock_def_procedures,
    S_create_table_lock_def_procedures,
    S_create_object_lock_def_procedures,
    S_create_last_modified_def_procedures,
    S_create_last_lineage_mod_def_procedures,
    S_create_get_ids_procedures,
    S_create_xmlindex_def_procedures,
    S_create_proc_grant_privileges,
    S_create_logfile_procedures,
    S_create_archives_def_procedures,
};

// The statement's failure as the connection's extended error; -51.
int instFailed(_DB_ConnectionRecord* conn, SQLHSTMT* stmt, int rc) {
    // Reads the diagnostics before db_close_cursor, which takes the handle they belong to.
    dberr(conn, odbc_error(conn, stmt, rc));
    db_close_cursor(stmt);
    return DB_CLI_ERR_DBMS;
}

// How many of the required names schema ZEL holds as procedures.
int instCountRequired(_DB_ConnectionRecord* conn, int32_t* count) {
    // Counts catalogue rows for the required names. Returns 0 with the number in count, or a
    // nonzero code.
    std::u16string text =
        sqlf("SELECT count(*) FROM syscat.procedures where procschema = upper('%s') AND procname "
             "IN (",
             "ZEL");
    for (const char* name : DB_SP_REQUIRED_NAMES)
        text = sqlf("%U upper('%s'),", text.c_str(), name);
    // Each name was added with a trailing comma, and the last one becomes the closing bracket: for
    // A and B the list ends as "IN ( upper('A'), upper('B'))".
    text.back() = u')';
    SQLHSTMT stmt = nullptr;
    int rc = db_open_parse(conn, nullptr, &stmt, text.c_str());
    if (rc != 0) {
        db_close_cursor(&stmt);
        return rc;
    }
    SQLLEN ind = 0;
    *count = 0;
    // The CLI writes to count and ind during SQLFetch, so both must stay valid until then.
    rc = SQLBindCol(stmt, 1, SQL_C_SLONG, count, 0, &ind);
    if (rc != SQL_SUCCESS)
        return instFailed(conn, &stmt, rc);
    rc = SQLExecute(stmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return instFailed(conn, &stmt, rc);
    rc = SQLFetch(stmt);
    // A count(*) without grouping yields one row even when nothing matches, so finding no row is
    // treated as a failure too.
    if (rc != SQL_SUCCESS)
        return instFailed(conn, &stmt, rc);
    db_close_cursor(&stmt);
    return 0;
}

bool instStateIs(const WCHAR* state, const char* wanted) {
    for (int i = 0; i < 5; ++i)
        if (state[i] != static_cast<unsigned char>(wanted[i]))
            return false;
    return true;
}

} // namespace

// Returns 0 when the procedures are complete and current, 1 when they have to be created, and
// otherwise the code of a failed step. It also changes the database: it drops three old
// procedures, grants execute rights and may repair registrations.
int DB_instance_stored_procedures_exists(_DB_ConnectionRecord* conn, int) {
    WCHAR name[DB_NAME_OUT_UNITS];
    for (const char* old : {"zel_set_current_v", "zel_v_is_writable", "zel_current_state"}) {
        db_make_proc_name(conn, old, nullptr, name);
        // The result is ignored, because an instance without these procedures is a normal case.
        db_execute_ddlsql(conn, sqlf("DROP PROCEDURE %U", name).c_str(), 0, 2);
    }
    int32_t count = 0;
    int rc = instCountRequired(conn, &count);
    if (rc != 0)
        return rc;
    // Tests for equality, so a surplus of catalogue rows asks for a new creation just as a
    // shortage does.
    if (count != DB_SP_REQUIRED_COUNT)
        return 1;
    rc = SM_master_init(conn);
    if (rc != 0)
        return rc;
    // Here the result of the bind is ignored, whereas DB_instance_stored_procedures_create gives
    // up when its bind fails.
    if (conn->brokered)
        S_bind_package("zelsrvsp.bnd", conn->error_log);
    S_grant_execute_on_gse_procs(conn, u"PUBLIC");
    int32_t revision = 0;
    // An unreadable revision counts as outdated. The limit itself is outdated as well: 40 returns
    // 1, 41 goes on.
    if (S_get_stored_procedures_release(conn, &revision) != 0 || revision <= 40)
        return 1;
    // The repair's result is dropped, so a failed repair does not make the procedures count as
    // missing.
    S_auto_add_objectid_column_for_layers(conn);
    return 0;
}

// Runs the families of kSequence on one shared run and stops at the first nonzero result. The
// early returns rely on InstRunStatement to free the handle.
int DB_instance_stored_procedures_create(_DB_ConnectionRecord* conn, const ZES_DBTUNE_SYSCONFIG*) {
    DB_trans_updt_start(conn);
    InstRunStatement stmt;
    const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, &stmt.h);
    if (allocated != SQL_SUCCESS) {
        // After a failed allocation the handle has no valid value, and the destructor must not
        // touch it.
        stmt.h = nullptr;
        return allocated;
    }
    int rc = SM_master_init(conn);
    if (rc != 0)
        return rc;
    rc = S_bind_package("zelsrvsp.bnd", conn->error_log);
    if (rc != 0)
        return rc;
    std::unique_ptr<DB_SpRun> run(new (std::nothrow) DB_SpRun());
    if (!run)
        return ZE_OUT_OF_SVMEM;
    // The run borrows the handle; stmt stays its owner.
    run->stmt = stmt.h;
    for (InstFamilyFn family : kSequence) {
        rc = family(conn, run.get());
        if (rc != 0)
            return rc;
    }
    S_drop_all_filter_views(conn);
    SQLFreeStmt(stmt.h, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt.h);
    // Keeps the destructor from freeing the handle again at the end of the function.
    stmt.h = nullptr;
    db_commit_ddlsql(conn);
    run.reset();
    // The releases are written after the whole sequence has succeeded. A run that fails earlier
    // does not reach them, so it does not mark itself as current.
    S_set_stored_procedures_release(conn);
    S_set_functions_release(conn);
    return 0;
}

// Does nothing and reports success, so its step in kSequence cannot stop an installation.
int S_drop_view_update_procedures(_DB_ConnectionRecord*) {
    return 0;
}

// Looks for registrations without a row id column whose table does have ZE_ROW_ID, and enters that
// column for them. Called both from the existence test and as a step of kSequence, so it must
// tolerate repeated runs.
int S_auto_add_objectid_column_for_layers(_DB_ConnectionRecord* conn) {
    DB_InstanceRelease release;
    std::memset(&release, 0, sizeof release);
    // If the release cannot be read it is taken as 0, and the repair goes ahead. The second memset
    // removes whatever a failed read may have left.
    if (DB_instance_get_release(conn, &release) != 0)
        std::memset(&release, 0, sizeof release);
    if (release.release >= DB_SP_REPAIR_RELEASE)
        return 0;

    enum { kRows = 100, kTable = 160, kDescription = 64, kKeyword = 32, kView = 160 };
    // Column-wise buffers for one fetch: index i in every array belongs to the same row, and ind
    // holds one indicator array per selected column. The text alone takes 416 units a row, 83,200
    // bytes for 100 rows, which is much for a stack.
    struct Batch {
        int32_t id[kRows];
        WCHAR table[kRows][kTable];
        WCHAR description[kRows][kDescription];
        int32_t flags[kRows];
        WCHAR keyword[kRows][kKeyword];
        WCHAR view[kRows][kView];
        SQLLEN ind[6][kRows];
    };
    std::unique_ptr<Batch> b(new (std::nothrow) Batch());
    if (!b)
        return ZE_OUT_OF_SVMEM;
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    // The percent sign is passed as an argument because sqlf would read it as a format character;
    // the statement receives 'VLB_%'. In LIKE the underscore matches one arbitrary character.
    const std::u16string text =
        sqlf("SELECT registration_id, table_name, description, object_flags, config_keyword, "
             "imv_view_name from %U WHERE upper(table_name) not like 'VLB_%s' and rowid_column "
             "is NULL",
             registry, "%");
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    // The define calls carry no column number, so their order has to follow the select list.
    // Integer columns give their size in bytes, text columns in units. After a failure the
    // remaining steps are skipped and rc keeps the first code.
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, b->id, sizeof b->id[0], b->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, b->table, kTable, b->ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, b->description, kDescription, b->ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, b->flags, sizeof b->flags[0], b->ind[3]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, b->keyword, kKeyword, b->ind[4]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, b->view, kView, b->ind[5]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, kRows);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    for (;;) {
        // A NULL column leaves its buffer as it was, so without clearing, values of the previous
        // batch could show through.
        std::memset(b.get(), 0, sizeof *b);
        rc = db_cli_fetch(&def);
        SQLULEN rows = 0;
        if (rc == 0)
            rows = db_cli_get_num_rows(&def);
        else if (rc != DB_CLI_END_OF_ROWS)
            break;
        rc = 0;
        bool stop = false;
        for (SQLULEN i = 0; i < rows && i < SQLULEN(kRows) && !stop; ++i) {
            // Registrations without bit 4 in object_flags are left alone.
            if ((b->flags[i] & 4) == 0)
                continue;
            SQLHSTMT probe = nullptr;
            // Only prepares the select, without executing it; this is enough to learn whether the
            // table has the column.
            const int probed = db_open_parse(conn, nullptr, &probe,
                                             sqlf("select ZE_ROW_ID from %U", b->table[i]).c_str());
            if (probed != 0) {
                // 42S22 is the state for an unknown column, so such a table is simply passed over.
                // The state must be read before the probe is closed.
                const bool missing =
                    probe != nullptr &&
                    instStateIs(odbc_error(conn, &probe, probed).sqlstate, "42S22");
                db_close_cursor(&probe);
                if (missing)
                    continue;
                // Another failure of the probe ends the whole repair, not just this row. rc is
                // still 0, so the function returns success.
                stop = true;
                break;
            }
            db_close_cursor(&probe);
            ZE_REGINFO reg;
            std::memset(&reg, 0, sizeof reg);
            reg.id = b->id[i];
            ZES_wstrncpy(reg.table, b->table[i], kTable - 1);
            // The indicator tells NULL from an empty text; for NULL the field keeps the zeros from
            // the memset.
            if (b->ind[2][i] != SQL_NULL_DATA)
                ZES_wstrncpy(reg.description, b->description[i], kDescription - 1);
            if (b->ind[4][i] != SQL_NULL_DATA)
                ZES_wstrncpy(reg.config_keyword, b->keyword[i], kKeyword - 1);
            if (b->ind[5][i] != SQL_NULL_DATA)
                ZES_wstrncpy(reg.view_name, b->view[i], kView - 1);
            ZES_wstrcpy(reg.rowid_column, u"ZE_ROW_ID");
            // Adds bits 1 and 2 and keeps the others, so flags of 4 become 7.
            reg.flags = b->flags[i] | 1 | 2;
            reg.minimum_id = 1;
            // A failed update is logged and the next row is tried; it does not change the result.
            if (DB_sp_registry_def_update(conn, &reg) != 0)
                ZES_print_zelerr(conn->error_log, 0, "Can't alter the registration entry for %U.\n",
                                 b->table[i]);
        }
        // A batch that is not full is the last one. 250 rows come as 100, 100 and 50; with 200
        // rows a third fetch finds the end.
        if (stop || rows < SQLULEN(kRows))
            break;
    }
    // The error has to be taken from def before db_cli_free releases it.
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc == 0 ? 0 : rc;
}
