// One family of the stored-procedure installation: its statements, the three
// ways of running them, the grants to PUBLIC and the roll-back drop of a
// failed run; the creation of a stored routine on a statement of its own.
#include <cstring>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsproc.h"
#include "dbsystab_util.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::sqlf;

namespace {

// Counted in WCHAR units with the terminator included, so the longest statement db_sp_statement
// can deliver into such a buffer is 4095 units.
constexpr size_t kExecTextUnits = 4096;

// Appended by db_sp_statement to the parameter list of a procedure whose status_pair is set, so
// the table entries need not repeat these two parameters.
const char* const kExecStatusPair = "OUT msgCode INTEGER, OUT reserved VARCHAR(1024)";

// Compares the five characters of an SQLSTATE. The loop leaves at the first difference, so a state
// that ends early is not read past its terminator.
bool execStateIs(const WCHAR* state, const char* wanted) {
    for (int i = 0; i < 5; ++i)
        if (state[i] != static_cast<unsigned char>(wanted[i]))
            return false;
    return true;
}

// Letters, digits, _ $ # @ (and points between parts when qualified).
bool execPlainName(const WCHAR* name, bool qualified) {
    if (name == nullptr || name[0] == 0 || name[0] == u'.')
        return false;
    for (const WCHAR* p = name; *p; ++p) {
        const WCHAR c = *p;
        // A point passes only when qualified is set and another part follows it. "ZEL.P" passes,
        // while "ZEL." and "ZEL..P" fail here and ".P" fails at the test above. Quotes, blanks and
        // letters outside ASCII are refused.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#' ||
                           c == u'@' || (qualified && c == u'.' && p[1] != 0 && p[1] != u'.');
        if (!plain)
            return false;
    }
    return true;
}

// The statement's CLI failure as the connection's extended error, logged.
void execReport(_DB_ConnectionRecord* conn, SQLHSTMT* stmt, int rc) {
    // The statement must still be open here, because the CLI keeps its diagnostics on the handle.
    // Callers therefore report first and close afterwards.
    dberr(conn, odbc_error(conn, stmt, rc));
}

// Runs one statement with the family's executor: 0, or the failure code
// (reported where the executor reports).
int execRun(_DB_ConnectionRecord* conn, const DB_SpFamily* family, const DB_SpProcedure* proc,
            const WCHAR* text, DB_SpRun* run) {
    switch (family->executor) {
    case DB_SP_EXEC_SHARED: {
        // This executor reuses the one statement handle of the run. Only SQL_SUCCESS counts, so
        // SQL_SUCCESS_WITH_INFO is reported and returned as a failure.
        const SQLRETURN rc = SQLExecDirectW(run->stmt, text, SQL_NTS);
        if (rc == SQL_SUCCESS)
            return 0;
        execReport(conn, &run->stmt, rc);
        return rc;
    }
    case DB_SP_EXEC_OWN: {
        // Widens the name character by character, which is right for ASCII names only.
        std::u16string name(proc->name, proc->name + std::strlen(proc->name));
        const int rc = db_create_procedure(conn, nullptr, text, name.c_str());
        // Success with a warning is accepted only for a procedure marked info_ok. For the others
        // the warning code is returned, and db_sp_create_family ends the run on it.
        return rc == 0 || (rc == SQL_SUCCESS_WITH_INFO && proc->info_ok) ? 0 : rc;
    }
    case DB_SP_EXEC_COMMITTED:
        return db_execute_ddlsql(conn, text, 0, 3);
    }
    // Reached when executor holds none of the three values, so an unknown executor fails instead
    // of passing as created.
    return DB_CLI_ERR_DBMS;
}

// A failure as the stream's extended error, or the connection's without one.
void execReport(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_CliErrorRecord e) {
    if (stream != nullptr)
        db_stream_err(stream, e);
    else
        dberr(conn, e);
}

} // namespace

// Builds the CREATE PROCEDURE text from one table entry. Returns false, with out untouched, when
// the text does not fit in units.
bool db_sp_statement(_DB_ConnectionRecord* conn, const DB_SpProcedure* proc, WCHAR* out,
                     size_t units) {
    WCHAR qualified[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, proc->name, nullptr, qualified);
    char library[64] = {0};
    db_get_udfname(library);
    std::string params = proc->params;
    // The separator depends on whether there are parameters already: "IN id INTEGER" gets ", OUT
    // msgCode ..." appended, while an empty list becomes the pair alone, without a leading comma.
    if (proc->status_pair)
        params += params.empty() ? kExecStatusPair : std::string(", ") + kExecStatusPair;
    std::u16string text = sqlf("CREATE PROCEDURE %U ( %s)", qualified, params.c_str());
    switch (proc->form) {
    case DB_SP_FORM_D:
        // The SQL name is qualified, but the external name pairs the library with the bare
        // proc->name, so the routine exported by the library must carry exactly that name.
        text += sqlf(" EXTERNAL NAME '%s!%s' LANGUAGE C PARAMETER STYLE DB2DARI PARAMETER CCSID "
                     "UNICODE NOT FENCED",
                     library, proc->name);
        break;
    case DB_SP_FORM_G:
    // Both G forms share one text and differ in a single word, NOT FENCED or FENCED.
    case DB_SP_FORM_G_FENCED:
        text += sqlf(" DYNAMIC RESULT SETS 0 LANGUAGE C PARAMETER STYLE GENERAL NO DBINFO %s "
                     "MODIFIES SQL DATA PROGRAM TYPE SUB EXTERNAL NAME '%s!%s'",
                     proc->form == DB_SP_FORM_G ? "NOT FENCED" : "FENCED", library, proc->name);
        break;
    }
    // The added 1 is the terminator: with 4096 units a text of 4095 still fits and one of 4096 is
    // refused.
    if (text.size() + 1 > units)
        return false;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return true;
}

// Drops the family's listed old procedures, then creates and grants its own in table order. The
// first failure drops what the run has recorded and returns the code. Names accumulate in run
// across calls, so a run shared by several families also loses the procedures of the earlier ones.
int db_sp_create_family(_DB_ConnectionRecord* conn, const DB_SpFamily* family, DB_SpRun* run) {
    WCHAR qualified[DB_NAME_OUT_UNITS];
    for (int i = 0; i < family->drop_count; ++i) {
        db_make_proc_name(conn, family->drops[i], nullptr, qualified);
        // The result is ignored on purpose of the sequence: a procedure that is not there to drop
        // must not stop the creation.
        db_execute_ddlsql(conn, sqlf("DROP PROCEDURE %U", qualified).c_str(), 0,
                          family->drop_commit ? 3 : 2);
    }
    WCHAR text[kExecTextUnits];
    for (int i = 0; i < family->count; ++i) {
        const DB_SpProcedure* proc = &family->procedures[i];
        int rc = DB_CLI_ERR_DBMS;
        // The count is tested before the text is built and before names is written, which keeps
        // run->count within DB_SP_RUN_NAMES. Either refusal leaves rc at DB_CLI_ERR_DBMS.
        if (run->count >= DB_SP_RUN_NAMES || !db_sp_statement(conn, proc, text, kExecTextUnits)) {
            ZES_print_zelerr(conn->error_log, 0, "No room for the procedure %s.\n", proc->name);
        } else {
            rc = execRun(conn, family, proc, text, run);
            if (rc == 0) {
                db_make_proc_name(conn, proc->name, nullptr, qualified);
                rc = S_grant_access_to_stored_procedure(conn, qualified);
            }
            if (rc == 0) {
                // Stores the pointer, not a copy, so the procedure table has to outlive the run.
                run->names[run->count++] = proc->name;
                continue;
            }
        }
        S_drop_stored_procedures(conn, run->count, run->names);
        return rc;
    }
    return 0;
}

// The names are dropped qualified: the run created them in schema ZEL, and
// a bare name would resolve in the connected user's schema, dropping a
// routine of that user's and leaving the run's own in place.
void S_drop_stored_procedures(_DB_ConnectionRecord* conn, int count, const char* const* names) {
    WCHAR qualified[DB_NAME_OUT_UNITS];
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr) {
            // Results are ignored, so one failing drop does not keep the remaining names from
            // being tried.
            db_make_proc_name(conn, names[i], nullptr, qualified);
            db_execute_ddlsql(conn, sqlf("DROP PROCEDURE %U", qualified).c_str(), 1, 1);
        }
}

// Grants when grant is nonzero and revokes otherwise, on a procedure or a function according to
// the last argument. Every failure comes back as DB_CLI_ERR_DBMS; the CLI detail is in the
// reported error.
int S_alter_privileges(_DB_ConnectionRecord* conn, const void*, const char* privilege,
                       const WCHAR* object, const WCHAR* grantee, int grant, int, int procedure) {
    // Names go into the statement as written: only plain (qualified) names.
    if (!execPlainName(object, true) || !execPlainName(grantee, false)) {
        ZES_print_zelerr(conn->error_log, 0, "S_alter_privileges: invalid name %U or %U.\n",
                         object != nullptr ? object : u"", grantee != nullptr ? grantee : u"");
        return DB_CLI_ERR_DBMS;
    }
    const WCHAR* kind = procedure ? u"PROCEDURE" : u"FUNCTION";
    // PUBLIC, in any letter case, is a keyword and takes no USER before it. A named grantee does,
    // so PUBLIC gives "GRANT EXECUTE ON PROCEDURE ZEL.P TO PUBLIC" and BOB ends in "TO USER BOB".
    const WCHAR* prefix = ZES_wstrcasecmp(grantee, u"PUBLIC") == 0 ? u"" : u"USER ";
    const std::u16string text =
        grant ? sqlf("GRANT %s ON %U %U TO %U%U", privilege, kind, object, prefix, grantee)
              : sqlf("REVOKE %s ON %U %U FROM %U%U", privilege, kind, object, prefix, grantee);
    SQLHSTMT stmt = nullptr;
    int rc = db_open_parse(conn, nullptr, &stmt, text.c_str());
    if (rc != 0) {
        // A failed parse may leave no handle, and then there are no diagnostics to read.
        if (stmt != nullptr)
            execReport(conn, &stmt, rc);
        db_close_cursor(&stmt);
        return DB_CLI_ERR_DBMS;
    }
    rc = SQLExecute(stmt);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        db_close_cursor(&stmt);
        // db_sp_create_family comes through here for each procedure it creates, so this call is
        // made between procedures and not just at the end of an installation.
        db_commit_ddlsql(conn);
        return 0;
    }
    execReport(conn, &stmt, rc);
    db_close_cursor(&stmt);
    return DB_CLI_ERR_DBMS;
}

int S_grant_access_to_stored_procedure(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return S_alter_privileges(conn, nullptr, "EXECUTE", name, u"PUBLIC", 1, 0, 1);
}

int S_grant_access_to_function(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return S_alter_privileges(conn, nullptr, "EXECUTE", name, u"PUBLIC", 1, 0, 0);
}

// Returns SQL_SUCCESS_WITH_INFO unchanged, leaving the caller to judge the warning, as execRun
// does with info_ok. Errors go to the stream when one is given.
int db_create_procedure(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* text,
                        const WCHAR* name) {
    SQLHSTMT stmt = nullptr;
    int rc = db_open_parse(conn, stream, &stmt, text);
    if (rc != 0) {
        execReport(conn, stream, odbc_error(conn, stmt != nullptr ? &stmt : nullptr, rc));
        db_close_cursor(&stmt);
        return rc;
    }
    rc = SQLExecDirectW(stmt, text, SQL_NTS);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        db_close_cursor(&stmt);
        return rc;
    }
    // Taken while the statement is still open, since closing it would discard the diagnostics.
    DB_CliErrorRecord e = odbc_error(conn, &stmt, rc);
    if (execStateIs(e.sqlstate, "42S11")) {
        const int dropped = db_execute_ddlsql(conn, sqlf("drop procedure %U", name).c_str(), 0, 3);
        db_close_cursor(&stmt);
        return dropped;
    }
    execReport(conn, stream, e);
    db_close_cursor(&stmt);
    return rc;
}
