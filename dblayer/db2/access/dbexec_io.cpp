// Direct execution of texts and the cursors of the DB2 layer.

#include <cstring>

#include "cpgcnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// One row of a mapping table: an SQLSTATE and the engine code returned for it.
struct Db2StateCode {
    const char* state;
    int code;
};

bool db2x_state_is(const WCHAR* state, const char* text) {
    return ZES_wa_strcasecmp(state, text, nullptr, 1) == 0;
}

// The first code of the table whose SQLSTATE matches, or `otherwise`.
template <size_t N>
int db2x_map_state(const WCHAR* state, const Db2StateCode (&table)[N], int otherwise) {
    for (const auto& e : table)
        if (db2x_state_is(state, e.state))
            return e.code;
    return otherwise;
}

// Must differ from every code in the tables. Zero cannot serve, because some states are
// deliberately mapped to 0 (success); the mapped codes are all zero or negative, so 1 is free.
const int kNoMatch = 1;

} // namespace

// ---- Direct execution -----------------------------------------------------------

int db_execute_ddlsql(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                      int commit_mode) {
    // Cleared first, so that a statement that fails or touches no row does not leave the count of
    // an earlier one.
    conn->last_row_count = 0;
    SQLHSTMT cursor = nullptr;
    // A failure here is already recorded by db_open_cursor, even when record_error is 0.
    int rc = db_open_cursor(conn, nullptr, &cursor);
    if (rc != 0)
        return rc;
    // Without a stream the parse returns 0 or the raw CLI code of the failed prepare. A failed
    // prepare therefore skips the execution and takes the same error path as a failed execution.
    SQLRETURN cli = static_cast<SQLRETURN>(db_parse_cursor(conn, nullptr, cursor, text));
    if (cli == 0)
        cli = SQLExecute(cursor);
    // Modes 1 and 3 commit here; with another value the transaction is left to the caller.
    const bool commit = commit_mode == 1 || commit_mode == 3;
    if (SQL_SUCCEEDED(cli)) {
        SQLLEN rows = 0;
        SQLRowCount(cursor, &rows);
        conn->last_row_count = static_cast<int32_t>(rows);
        db_stats_count_execute(conn, rows);
        db_close_cursor(&cursor);
        // A failed commit turns a successful statement into DB_CLI_ERR_DBMS, although
        // last_row_count already holds its rows.
        if (commit && db_commit_ddlsql(conn) != 0)
            return DB_CLI_ERR_DBMS;
        return 0;
    }
    // The diagnostic belongs to the statement handle, so it has to be read before the cursor is
    // closed.
    DB_CliErrorRecord e = odbc_error(conn, &cursor, cli);
    db_close_cursor(&cursor);
    if (cli == SQL_NO_DATA) {
        // No row touched: not an error, nothing recorded.
        if (commit && db_commit_ddlsql(conn) != 0)
            return DB_CLI_ERR_DBMS;
        return DB_CLI_NO_ROWS;
    }
    if (record_error)
        dberr(conn, e);
    // The result for the caller is chosen by SQLSTATE first: 42S02 gives -37, for example. State
    // 42504 gives 0, so the caller sees success even though the extended error was filled above
    // when record_error is set.
    static const Db2StateCode kStates[] = {
        {"42S22", -38},  {"42S02", -37}, {"42704", -37}, {"42502", -25}, {"42S21", -19},
        {"42S12", -64},  {"37000", -64}, {"42710", -62}, {"08001", -9},  {"42S11", -63},
        {"23000", -62},  {"23505", -62}, {"23520", -41}, {"23503", -41}, {"38613", -60},
        {"56092", -359}, {"42504", 0}};
    int code = db2x_map_state(e.sqlstate, kStates, kNoMatch);
    if (code != kNoMatch)
        return code;
    // States outside the table get a second chance by native code: -601 gives the same -62 as
    // state 42710, and -159 the same -37 as 42S02.
    if (e.native_error == -601)
        return -62;
    if (e.native_error == -159)
        return -37;
    if (db2x_state_is(e.sqlstate, "01504")) {
        ZES_print_zelerr(conn->error_log, 0, "db_execute_ddlsql SQL Stmt: <%U>\n", text);
        return 0;
    }
    // The table wins over this test: state 08001 has already returned -9 and does not get here.
    if (S_cli_connection_failed(e.sqlstate))
        return DB_CLI_ERR_LOST;
    ZES_print_zelerr(conn->error_log, 0, "db_execute_ddlsql SQL Stmt: <%U>\n", text);
    return DB_CLI_ERR_DBMS;
}

// Runs the text in one step through a statement descriptor instead of prepare and execute. Unlike
// db_execute_ddlsql it returns 0, not DB_CLI_NO_ROWS, when no row was touched.
int db_odbc_execute_ddlsql(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                           int commit_mode) {
    conn->last_row_count = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_allocate(&def);
    if (rc != 0)
        return rc;
    if (db_stats_tracing(conn)) {
        rc = db_sql_trace_insert(conn);
        // The descriptor is already allocated, so this early exit has to free it; the text has not
        // been executed.
        if (rc != 0) {
            db_cli_free(&def);
            return rc;
        }
    }
    SQLRETURN cli = SQLExecDirectW(def.hstmt, text, SQL_NTS);
    if (SQL_SUCCEEDED(cli)) {
        SQLLEN rows = 0;
        SQLRowCount(def.hstmt, &rows);
        conn->last_row_count = static_cast<int32_t>(rows);
        db_stats_count_direct(conn, text, rows);
    }
    if ((SQL_SUCCEEDED(cli) || cli == SQL_NO_DATA) && (commit_mode == 1 || commit_mode == 3)) {
        // From here on cli describes the commit, not the statement. A commit failure is reported
        // on the connection handle, so the descriptor is switched to the connection's diagnostic
        // before db_cli_error reads it. A failed statement skips this block and keeps the
        // statement's diagnostic.
        cli = SQLEndTran(SQL_HANDLE_DBC, conn->hdbc, SQL_COMMIT);
        def.diag_kind = DB_CLI_DIAG_CONNECTION;
        db_stats_count_commit(conn);
    }
    int result;
    // Warnings come here too: they are logged and, with record_error, recorded, even when the
    // result is 0. In a commit mode the statement's own warning was replaced by the return code of
    // the commit.
    if (cli == SQL_ERROR || cli == SQL_SUCCESS_WITH_INFO) {
        db_cli_error(&def);
        ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", "db_odbc_execute_ddlsql",
                         def.native_error, def.sqlstate, "db_odbc_execute_ddlsql", def.message);
        static const Db2StateCode kStates[] = {
            {"42502", -25}, {"42S02", -37}, {"42704", -37}, {"01504", 0}};
        result = db2x_map_state(def.sqlstate, kStates, kNoMatch);
        if (result == kNoMatch) {
            // An unmapped warning counts as success; only a real error is tested for a lost
            // connection.
            if (cli == SQL_SUCCESS_WITH_INFO)
                result = 0;
            else if (db_cli_connection_failed(&def))
                result = DB_CLI_ERR_LOST;
            else
                result = DB_CLI_ERR_DBMS;
        }
        if (record_error)
            db_cli_set_xerr(conn, &def);
    } else {
        result = cli == SQL_NO_DATA ? 0 : cli;
    }
    db_cli_free(&def);
    return result;
}

// Supplies an engine code only where none is set, so a more specific code survives; the native
// code and the texts are not touched.
void db_odbc_set_xerr(_DB_ConnectionRecord* conn) {
    if (conn->xerr.zel_error == 0)
        conn->xerr.zel_error = DB_CLI_ERR_DBMS;
}

int db_execute_ddlsql2(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                       int commit_mode) {
    // The calls must stay paired: the main connection is selected again whether or not the
    // statement succeeded, and rc carries the result across the switch.
    db_use_second_connection(conn);
    int rc = db_execute_ddlsql(conn, text, record_error, commit_mode);
    db_use_main_connection(conn);
    return rc;
}

int db_odbc_execute_ddlsql2(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                            int commit_mode) {
    db_use_second_connection(conn);
    int rc = db_odbc_execute_ddlsql(conn, text, record_error, commit_mode);
    db_use_main_connection(conn);
    return rc;
}

// ---- Cursors ----------------------------------------------------------------------

int db_open_cursor(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SQLHSTMT* cursor) {
    *cursor = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, cursor);
    if (SQL_SUCCEEDED(rc)) {
        db_stats_count_handle(conn, 1);
        // With deferred prepare on, CLI may hold the prepare back until execution. Switched off,
        // errors in a text show up in db_parse_cursor, where the callers look for them.
        rc = SQLSetStmtAttrW(*cursor, SQL_ATTR_DEFERRED_PREPARE,
                             reinterpret_cast<SQLPOINTER>(SQL_DEFERRED_PREPARE_OFF), 0);
        if (SQL_SUCCEEDED(rc))
            return 0;
    }
    ZES_print_zelerr(conn->error_log, 0, "db_open_cursor Open Error (%d).\n", rc);
    // Reading the diagnostic has to precede freeing the handle. After a failure the caller gets a
    // null cursor, including when only the attribute could not be set.
    DB_CliErrorRecord e = odbc_error(conn, *cursor ? cursor : nullptr, rc);
    if (stream)
        db_stream_err(stream, e);
    else
        dberr(conn, e);
    if (*cursor) {
        SQLFreeHandle(SQL_HANDLE_STMT, *cursor);
        *cursor = nullptr;
    }
    return S_cli_connection_failed(e.sqlstate) ? DB_CLI_ERR_LOST : DB_CLI_ERR_DBMS;
}

// Returns the raw CLI code when the prepare fails, not an engine code, and records nothing; the
// caller reads the diagnostic from the cursor, which stays open.
int db_parse_cursor(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SQLHSTMT cursor,
                    const WCHAR* text) {
    SQLRETURN rc = SQLPrepareW(cursor, text, SQL_NTS);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    db_stats_count_prepare(conn, text);
    return stream ? db_stream_save_connection_flags(conn, stream) : 0;
}

int db_open_parse(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SQLHSTMT* cursor,
                  const WCHAR* text) {
    // After a failed open the cursor is null and the code is an engine code; after a failed parse
    // the cursor is still open and the caller has to close it.
    int rc = db_open_cursor(conn, stream, cursor);
    return rc != 0 ? rc : db_parse_cursor(conn, stream, *cursor, text);
}

int db_close_cursor(SQLHSTMT* cursor) {
    if (cursor && *cursor) {
        // SQL_DROP frees the handle itself, not just its result set. Setting the variable to null
        // makes a second close do nothing.
        SQLFreeStmt(*cursor, SQL_DROP);
        *cursor = nullptr;
    }
    return 0;
}

namespace {

// The cursor's diagnostic with the message replaced by the text (one %d,
// the CLI code), recorded as the connection's extended error.
void db2x_cursor_failure(_DB_ConnectionRecord* conn, SQLHSTMT* cursor, SQLRETURN rc,
                         const char* text) {
    DB_CliErrorRecord e = odbc_error(conn, cursor, rc);
    // Only the message is replaced; the SQLSTATE and the native code of the diagnostic are kept.
    ZES_wsprintf(e.message, text, static_cast<int>(rc));
    dberr(conn, e);
}

} // namespace

// Works in up to three steps: execute when asked, fetch in the two fetch modes, then commit unless
// the mode excludes it. With execute 0 it continues fetching from a cursor executed earlier.
int db_odbc_execute_stmt(_DB_ConnectionRecord* conn, SQLHSTMT cursor, int execute, int n,
                         SQLULEN* rows, int mode) {
    SQLULEN rows_local = 0;
    if (!rows)
        rows = &rows_local;
    if (execute) {
        if (db_stats_tracing(conn)) {
            int rc = db_sql_trace_insert(conn);
            if (rc != 0)
                return rc;
        }
        const bool array = mode == DB_EXEC_ARRAY_COMMIT || mode == DB_EXEC_ARRAY_NO_COMMIT;
        SQLULEN processed = 0;
        if (array) {
            // An empty array returns before the execution and also before the commit.
            if (n <= 0)
                return 0;
            // One SQLExecute then runs the statement for n sets of bound parameters: with n 50,
            // elements 0 to 49 of the bound arrays.
            SQLRETURN rc =
                SQLSetStmtAttrW(cursor, SQL_ATTR_PARAMSET_SIZE,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0);
            if (SQL_SUCCEEDED(rc))
                rc = SQLSetStmtAttrW(cursor, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
            if (!SQL_SUCCEEDED(rc)) {
                db2x_cursor_failure(conn, &cursor, rc,
                                    "db_odbc_execute_stmt:: SQLSetStmtAttrW failed for (%d)\n");
                return DB_CLI_ERR_DBMS;
            }
        }
        SQLRETURN rc = SQLExecute(cursor);
        // The counter lives only here: the statement must not keep it.
        if (array)
            SQLSetStmtAttrW(cursor, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        if (!SQL_SUCCEEDED(rc)) {
            DB_CliErrorRecord e = odbc_error(conn, &cursor, rc);
            // This table is not the one of db_execute_ddlsql: 37000 gives -42 here and -64 there.
            static const Db2StateCode kStates[] = {{"42S22", -38}, {"37000", -42}, {"42502", -25},
                                                   {"42S02", -37}, {"42710", -62}, {"42S11", -63}};
            int code = db2x_map_state(e.sqlstate, kStates, kNoMatch);
            if (code == kNoMatch) {
                if (S_cli_connection_failed(e.sqlstate)) {
                    code = DB_CLI_ERR_LOST;
                } else {
                    code = DB_CLI_ERR_DBMS;
                    // An invalid handle has no diagnostic to read, so a native code and text are
                    // supplied. SQL_NO_DATA from the execution is a failure here, whereas
                    // db_execute_ddlsql answers it with DB_CLI_NO_ROWS.
                    if (rc == SQL_INVALID_HANDLE) {
                        e.native_error = 112;
                        ZES_wsprintf(e.message, "db_odbc_execute_stmt::Invalid ODBC handle (%d)\n",
                                     static_cast<int>(rc));
                    } else if (rc == SQL_NO_DATA) {
                        e.native_error = 110;
                        ZES_wsprintf(e.message, "db_odbc_execute_stmt::No data found (%d)\n",
                                     static_cast<int>(rc));
                    }
                }
            }
            dberr(conn, e);
            return code;
        }
        db_stats_count_execute(conn, n);
    }
    int result = 0;
    if (mode == DB_EXEC_FETCH_COMMIT || mode == DB_EXEC_FETCH_NO_COMMIT) {
        SQLRETURN rc;
        const char* failed;
        if (n <= 1) {
            // A rows target of an earlier block fetch may be gone.
            SQLSetStmtAttrW(cursor, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            // When there is no row, *rows keeps the value the caller put there.
            rc = SQLFetch(cursor);
            failed = "db_odbc_execute_stmt:: SQLFetch failed for (%d) \n";
            if (SQL_SUCCEEDED(rc))
                *rows = 1;
        } else {
            if (!SQL_SUCCEEDED(
                    SQLSetStmtAttrW(cursor, SQL_ATTR_ROW_ARRAY_SIZE,
                                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0)) ||
                !SQL_SUCCEEDED(SQLSetStmtAttrW(cursor, SQL_ATTR_ROWS_FETCHED_PTR, rows, 0)))
                return DB_CLI_ERR_DBMS;
            // CLI writes the row count through the rows pointer. With n 100 and 30 rows left, the
            // fetch succeeds with *rows 30, and the next one reports no data.
            rc = SQLFetchScroll(cursor, SQL_FETCH_NEXT, 0);
            failed = "db_odbc_execute_stmt::SQLFetchScroll failed for (%d) \n";
            if (SQL_SUCCEEDED(rc))
                db_stats_count_fetch(conn, static_cast<int64_t>(*rows));
        }
        if (rc == SQL_NO_DATA) {
            // Kept as the result instead of returned at once, so that the commit below still takes
            // place at the end of the data.
            result = DB_CURSOR_NO_DATA;
        } else if (!SQL_SUCCEEDED(rc)) {
            db2x_cursor_failure(conn, &cursor, rc, failed);
            return DB_CLI_ERR_DBMS;
        }
    }
    // Failed executions and fetches have returned before this point, so they are not committed
    // here. A failed commit replaces a no-data result.
    if (mode != DB_EXEC_NO_COMMIT && mode != DB_EXEC_FETCH_NO_COMMIT &&
        mode != DB_EXEC_ARRAY_NO_COMMIT && db_commit_ddlsql(conn) != 0)
        return DB_CLI_ERR_DBMS;
    return result;
}

int db_odbc_execute_and_fetch(_DB_ConnectionRecord* conn, SQLHSTMT cursor, int execute, int n,
                              SQLULEN* rows) {
    return db_odbc_execute_stmt(conn, cursor, execute, n, rows, DB_EXEC_FETCH_COMMIT);
}

// The fetched count is dropped; a caller that needs it has to use db_odbc_execute_stmt.
int db_odbc_execute_nrows(_DB_ConnectionRecord* conn, SQLHSTMT cursor, int n, int mode) {
    SQLULEN rows = 0;
    return db_odbc_execute_stmt(conn, cursor, 1, n, &rows, mode);
}

// Has no connection to work with, so it neither logs, records, counts nor commits. For n above 1
// the rows target stays bound to the cursor and must outlive later block fetches.
int db_odbc_fetch(SQLHSTMT cursor, int n, SQLULEN* rows) {
    SQLRETURN rc;
    if (n > 1) {
        if (!SQL_SUCCEEDED(SQLSetStmtAttrW(cursor, SQL_ATTR_ROW_ARRAY_SIZE,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)),
                                           0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttrW(cursor, SQL_ATTR_ROWS_FETCHED_PTR, rows, 0)))
            return DB_CLI_ERR_DBMS;
        rc = SQLFetchScroll(cursor, SQL_FETCH_NEXT, 0);
    } else {
        // Unbinds the target of an earlier block fetch, so that this fetch does not write through
        // it.
        SQLSetStmtAttrW(cursor, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        rc = SQLFetch(cursor);
        if (SQL_SUCCEEDED(rc) && rows)
            *rows = 1;
    }
    if (rc == SQL_NO_DATA)
        return DB_CURSOR_NO_DATA;
    return SQL_SUCCEEDED(rc) ? 0 : DB_CLI_ERR_DBMS;
}
