/*
 * Runs the database layer's SQL through the DB2 CLI, on one statement handle per DB_CLI_DEF. The
 * usual path is init, prepare (which allocates the handle on demand), binds and defines that take
 * their positions from counters in the descriptor, execute, fetch, then close for another round or
 * free. A failing call first copies diagnostic record 1 into the descriptor; the engine code, the
 * log lines and the caller's error record are then derived from that copy. Successful calls feed
 * the connection's optional SQL statistics, whose trace mode can also stop an execution before it
 * reaches DB2.
 */
#include "dbcli.h"

#include <cstdlib>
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

// The two log lines of a failing CLI call: the function with the native
// code and the SQLSTATE, then the function with the message.
void db2_log_cli_failure(const DB_CLI_DEF* def, const char* function, int verbose_only) {
    ZES_print_zelerr(def->errlog, verbose_only, "%s: %d, %U\n%s: %U\n", function, def->native_error,
                     def->sqlstate, function, def->message);
}

// -409 for a lost connection, else -51, from the diagnostic just read.
int db2_failure_code(const DB_CLI_DEF* def) {
    // An empty SQLSTATE, left when no diagnostic could be read, matches no lost-connection state
    // and so yields -51.
    return S_cli_connection_failed(def->sqlstate) ? DB_CLI_ERR_LOST : DB_CLI_ERR_DBMS;
}

// Common exit of most failing calls. The diagnostic has to be read first, because both the log
// lines and the choice between -409 and -51 use the fields it fills.
int db2_failed(DB_CLI_DEF* def, const char* function) {
    db_cli_error(def);
    db2_log_cli_failure(def, function, 0);
    return db2_failure_code(def);
}

// Makes the next bind and the next define start at position 1 again. text_ind must go back to
// SQL_NTS and not to 0: as a length, 0 would send a character parameter as an empty string. CLI
// itself is not called, so bindings already made on the statement handle stay there.
void db2_reset_counters(DB_CLI_DEF* def) {
    def->bind_count = 0;
    def->define_count = 0;
    def->rows = 0;
    def->spare_ind = 0;
    def->zero_ind = 0;
    def->text_ind = SQL_NTS;
}

// Compares without regard to case, unlike the exact comparison of the lost-connection test.
bool db2_state_is(const WCHAR* state, const char* text) {
    return ZES_wa_strcasecmp(state, text, nullptr, 1) == 0;
}

// Widens at most units - 1 bytes, stopping early at a null byte, and terminates the result; units
// must be at least 1. A five-byte SQLSTATE into 6 units gives five characters and the terminator.
// The cast through unsigned char keeps bytes above 127 from turning into sign-extended values.
void db2_widen_cut(WCHAR* dst, size_t units, const char* src, size_t n) {
    size_t i = 0;
    for (; i < n && i + 1 < units && src[i]; ++i)
        dst[i] = static_cast<unsigned char>(src[i]);
    dst[i] = 0;
}

// The SQLCA of the descriptor's last failure into its diagnostic, the
// message formatted from the message file.
void db2_diag_from_sqlca(DB_CLI_DEF* def, SQLHENV henv, const char* msg_file) {
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    SQLGetSQLCA(henv, def->hdbc, def->hstmt, &ca);
    char text[DB_CLI_SP_MSG_BYTES + 1];
    std::memset(text, 0, sizeof text);
    // A positive result is the length of the formatted text. Zero or a negative result means no
    // text, and the descriptor's message then becomes empty instead of keeping an older one.
    int32_t n = sqlaintp_api(text, DB_CLI_SP_MSG_BYTES, DB_CLI_SP_LINE_WIDTH, msg_file, &ca);
    db2_widen_cut(def->message, DB_CLI_MSG_UNITS, text, n > 0 ? static_cast<size_t>(n) : 0);
    db2_widen_cut(def->sqlstate, DB_CLI_STATE_UNITS, ca.sqlstate, SQL_SQLSTATE_SIZE);
}

void db2_log_sp_error(ZE_ERRLOG* log, int code, const WCHAR* procedure, const WCHAR* message) {
    ZES_print_zelerr(log, 0, "\nError executing stored procedure: %U\n", procedure);
    ZES_print_zelerr(log, 0, "%U\n\nmsg_code: %d\n", procedure, code);
    ZES_print_zelerr(log, 0, "\nERROR Message:\n%U\n", message);
}

const WCHAR kEmpty[] = {0};

} // namespace

// ---- Descriptor life ----------------------------------------------------------

void db_cli_init(_DB_ConnectionRecord* conn, DB_CLI_DEF* def) {
    // Everything is wiped, including hstmt and owned_buffer, so a descriptor that still holds a
    // statement must go through db_cli_free before it is initialised again.
    std::memset(def, 0, sizeof *def);
    def->diag_kind = DB_CLI_DIAG_CONNECTION;
    def->text_ind = SQL_NTS;
    if (conn) {
        // The handle is copied, so a later switch of the connection's current handle does not move
        // this descriptor to another connection.
        def->hdbc = conn->hdbc;
        def->errlog = conn->error_log;
    }
    def->conn = conn;
}

void db_cli_init2(_DB_ConnectionRecord* conn, DB_CLI_DEF* def) {
    // The switch lasts only while db_cli_init copies the current handle. Afterwards the main
    // connection is selected, whichever was current before the call.
    db_use_second_connection(conn);
    db_cli_init(conn, def);
    db_use_main_connection(conn);
}

// Can be called repeatedly: a descriptor that already has a handle is left as it is. That lets
// prepare and the column catalogue query call it without checking first.
int db_cli_allocate(DB_CLI_DEF* def) {
    if (def->hstmt)
        return 0;
    SQLHSTMT hstmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, def->hdbc, &hstmt))) {
        // No statement handle exists yet, so the reason for this failure can only be read from the
        // connection handle.
        def->diag_kind = DB_CLI_DIAG_CONNECTION;
        return db2_failed(def, "db_cli_allocate");
    }
    // The handle is stored before its attribute is set, so if that step fails db_cli_free still
    // finds the handle and releases it. From here on diagnostics come from the statement.
    def->hstmt = hstmt;
    def->diag_kind = DB_CLI_DIAG_STATEMENT;
    db_stats_count_handle(def->conn, 1);
    // With deferred prepare, DB2 CLI would hold the statement back until it is executed and report
    // its errors only then. Turned off, SQLPrepareW itself reports a missing table, which
    // db_cli_prepare_stmt relies on for its -37.
    if (!SQL_SUCCEEDED(SQLSetStmtAttrW(hstmt, SQL_ATTR_DEFERRED_PREPARE,
                                       reinterpret_cast<SQLPOINTER>(SQL_DEFERRED_PREPARE_OFF), 0)))
        return db2_failed(def, "db_cli_allocate");
    return 0;
}

int db_cli_prepare_stmt(DB_CLI_DEF* def, const WCHAR* text) {
    int rc = db_cli_allocate(def);
    if (rc != 0)
        return rc;
    // A failure here is not logged, and every cause other than a missing table gives -51, a lost
    // connection included. The SQLSTATE stays in the descriptor, so db_cli_connection_failed can
    // still tell the two apart.
    if (!SQL_SUCCEEDED(SQLPrepareW(def->hstmt, text, SQL_NTS))) {
        db_cli_error(def);
        return db_cli_current_error(def, "42S02") ? -37 : DB_CLI_ERR_DBMS;
    }
    def->prepared = 1;
    db_stats_count_prepare(def->conn, text);
    return 0;
}

int db_cli_close(DB_CLI_DEF* def) {
    int rc = 0;
    // SQL_CLOSE drops the open cursor and its pending rows but keeps the prepared statement and
    // its bindings. The counters are reset even when the close fails, so the next bind goes to
    // marker 1 either way.
    if (def->hstmt && !SQL_SUCCEEDED(SQLFreeStmt(def->hstmt, SQL_CLOSE))) {
        db_cli_error(def);
        rc = DB_CLI_ERR_DBMS;
    }
    db2_reset_counters(def);
    return rc;
}

// Does nothing without a statement handle, so a second call has no effect. The descriptor keeps
// its connection and can be prepared again without another db_cli_init.
void db_cli_free(DB_CLI_DEF* def) {
    if (!def->hstmt)
        return;
    SQLFreeHandle(SQL_HANDLE_STMT, def->hstmt);
    db_stats_count_handle(def->conn, 0);
    // Released after the statement handle, so that no live statement can still have this memory
    // bound.
    std::free(def->owned_buffer);
    def->owned_buffer = nullptr;
    def->hstmt = nullptr;
    def->diag_kind = DB_CLI_DIAG_CONNECTION;
    db2_reset_counters(def);
    def->prepared = 0;
}

void db_cli_reset_bind_params(DB_CLI_DEF* def) {
    db2_reset_counters(def);
}

void S_cli_reset(DB_CLI_DEF* def) {
    db2_reset_counters(def);
    def->prepared = 0;
}

// Tells whether the statement is prepared, not whether a cursor is open: it stays 1 after
// db_cli_close and becomes 0 through db_cli_free or S_cli_reset.
int db_cli_is_open(const DB_CLI_DEF* def) {
    return def->prepared;
}

SQLHSTMT db_cli_get_hstmt(const DB_CLI_DEF* def) {
    return def->hstmt;
}

// The driver writes this count during a block fetch, db_cli_execute_stmt sets it to 1 for a
// single-row execution, and close resets it to 0.
SQLULEN db_cli_get_num_rows(const DB_CLI_DEF* def) {
    return def->rows;
}

// ---- Binding ----------------------------------------------------------------------

namespace {

// Shared by input and output binds. It allocates nothing, so the descriptor needs its statement
// handle beforehand. The value and indicator addresses are kept by CLI and used at execution, so
// both must stay valid until then.
int db2_bind(DB_CLI_DEF* def, SQLSMALLINT direction, int16_t buffer_type, int16_t sql_type,
             SQLULEN column_size, void* value, SQLLEN buffer_length, SQLLEN* indicator,
             const char* function) {
    // The counter moves before the call: with bind_count at 2 this bind goes to marker 3, and the
    // next one to marker 4 even if this one fails.
    const int position = ++def->bind_count;
    // Callers count UTF-16 characters while CLI expects the buffer length in bytes, so a buffer of
    // 32 characters is passed as 64.
    if (buffer_type == SQL_C_WCHAR) {
        column_size *= 2;
        buffer_length *= 2;
    }
    // The default indicators are fields of the descriptor, so it must stay at its address until
    // the statement has run. Text gets SQL_NTS, which makes CLI look for the terminator;
    // SQL_WVARCHAR counts as text only for input.
    if (!indicator) {
        const bool text = sql_type == SQL_CHAR || sql_type == SQL_VARCHAR ||
                          (direction == SQL_PARAM_INPUT && sql_type == SQL_WVARCHAR);
        indicator = text ? &def->text_ind : &def->zero_ind;
    }
    if (!SQL_SUCCEEDED(SQLBindParameter(def->hstmt, static_cast<SQLUSMALLINT>(position), direction,
                                        buffer_type, sql_type, column_size, 0, value, buffer_length,
                                        indicator)))
        return db2_failed(def, function);
    return 0;
}

} // namespace

int db_cli_bind_by_pos(DB_CLI_DEF* def, int16_t buffer_type, int16_t sql_type, SQLULEN column_size,
                       void* value, SQLLEN buffer_length, SQLLEN* indicator) {
    return db2_bind(def, SQL_PARAM_INPUT, buffer_type, sql_type, column_size, value, buffer_length,
                    indicator, "db_cli_bind_by_pos");
}

int db_cli_bind_output_by_pos(DB_CLI_DEF* def, int16_t buffer_type, int16_t sql_type,
                              SQLULEN column_size, void* value, SQLLEN buffer_length,
                              SQLLEN* indicator) {
    return db2_bind(def, SQL_PARAM_OUTPUT, buffer_type, sql_type, column_size, value, buffer_length,
                    indicator, "db_cli_bind_output_by_pos");
}

int db_cli_define_by_pos(DB_CLI_DEF* def, int16_t buffer_type, void* buffer, SQLLEN buffer_length,
                         SQLLEN* indicator) {
    const int position = ++def->define_count;
    if (buffer_type == SQL_C_WCHAR)
        buffer_length *= 2;
    // Columns without an indicator share spare_ind, so its value says nothing about a particular
    // column. It is still passed because CLI fails a fetch that meets a NULL value in a column
    // bound without an indicator.
    if (!SQL_SUCCEEDED(SQLBindCol(def->hstmt, static_cast<SQLUSMALLINT>(position), buffer_type,
                                  buffer, buffer_length, indicator ? indicator : &def->spare_ind)))
        return db2_failed(def, "db_cli_define_by_pos");
    return 0;
}

int db_cli_set_bind_pos(DB_CLI_DEF* def, int position) {
    if (position <= 0)
        return 0;
    // One less than the position, because the bind increments before use: position 3 stores 2, and
    // the next bind goes to marker 3.
    def->bind_count = position - 1;
    return 1;
}

int db_cli_set_define_pos(DB_CLI_DEF* def, int position) {
    if (position <= 0)
        return 0;
    def->define_count = position - 1;
    return 1;
}

// ---- Execution and fetching -------------------------------------------------

int db_cli_execute_stmt(DB_CLI_DEF* def, int n) {
    if (db_stats_tracing(def->conn)) {
        int rc = db_sql_trace_insert(def->conn);
        if (rc != 0)
            return rc;
    }
    // Must be set before the first fetch. One fetch then returns up to n rows and the driver
    // stores the actual number in def->rows, so the bound buffers need room for n values and the
    // descriptor must not move meanwhile.
    if (n >= 2) {
        if (!SQL_SUCCEEDED(SQLSetStmtAttrW(def->hstmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)),
                                           0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttrW(def->hstmt, SQL_ATTR_ROWS_FETCHED_PTR, &def->rows, 0))) {
            db_cli_error(def);
            db2_log_cli_failure(def, "db_cli_execute_stmt:SQLSetStmtAttrW", 1);
            return db2_failure_code(def);
        }
    }
    SQLRETURN rc = SQLExecute(def->hstmt);
    // CLI reports this when a searched UPDATE or DELETE matches no row. It is not treated as a
    // failure: nothing is logged, no diagnostic is read and the execution is not counted.
    if (rc == SQL_NO_DATA)
        return DB_CLI_NO_ROWS;
    if (!SQL_SUCCEEDED(rc)) {
        db_cli_error(def);
        db2_log_cli_failure(def, "db_cli_execute_stmt", 1);
        // The result can be 0 although CLI reported no success, because SQLSTATE 01504 is mapped
        // to success.
        return S_return_zel_error(def->sqlstate, def->native_error, def->errlog);
    }
    db_stats_count_execute(def->conn, n);
    // No rows-fetched target is set for a single row, so the count is filled in here. It does not
    // show that a row was found; only the fetch tells that.
    if (n == 1)
        def->rows = 1;
    return 0;
}

int db_cli_fetch(DB_CLI_DEF* def) {
    // Columns defined after this fetch are numbered from 1 again, which lets a caller redefine its
    // buffers between rows.
    def->define_count = 0;
    SQLRETURN rc = SQLFetchScroll(def->hstmt, SQL_FETCH_NEXT, 0);
    if (rc == SQL_NO_DATA)
        return DB_CLI_END_OF_ROWS;
    if (!SQL_SUCCEEDED(rc))
        return db2_failed(def, "db_cli_fetch");
    db_stats_count_fetch(def->conn, 1);
    return 0;
}

int db_cli_execute_fetch(DB_CLI_DEF* def) {
    const int rc = db_cli_execute_stmt(def, 1);
    // The no-row result also goes on to the fetch, so callers get the fetch's outcome and never
    // see 100.
    return rc == 0 || rc == DB_CLI_NO_ROWS ? db_cli_fetch(def) : rc;
}

// The column is given explicitly and define_count is not used. Unlike db_cli_define_by_pos,
// buffer_length is in bytes for SQL_C_WCHAR too. A result of 1 is passed through so that the
// caller can call again for the next piece of a long value.
int db_cli_get_data(DB_CLI_DEF* def, int column, int16_t buffer_type, void* buffer,
                    SQLLEN buffer_length, SQLLEN* indicator) {
    SQLRETURN rc = SQLGetData(def->hstmt, static_cast<SQLUSMALLINT>(column), buffer_type, buffer,
                              buffer_length, indicator);
    if (rc == SQL_NO_DATA)
        return DB_CLI_END_OF_ROWS;
    if (!SQL_SUCCEEDED(rc)) {
        db_cli_error(def);
        return DB_CLI_ERR_DBMS;
    }
    return rc;
}

int db_cli_describe_column(DB_CLI_DEF* def, int column, WCHAR* name, int16_t name_units,
                           int16_t* name_length, int16_t* sql_type, SQLULEN* column_size,
                           int16_t* decimal_digits, int16_t* nullable) {
    db_stats_count_describe(def->conn);
    if (!SQL_SUCCEEDED(SQLDescribeColW(def->hstmt, static_cast<SQLUSMALLINT>(column), name,
                                       name_units, name_length, sql_type, column_size,
                                       decimal_digits, nullable))) {
        db_cli_error(def);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int db_cli_describe_columns(DB_CLI_DEF* def, const WCHAR* catalogue, const WCHAR* schema,
                            const WCHAR* table, const WCHAR* column) {
    (void)catalogue;
    // The table is the one name that must be given; the catalogue is ignored. A null schema or
    // column is passed on with length 0 and does not restrict the result.
    if (!table)
        return -65;
    int rc = db_cli_allocate(def);
    if (rc != 0)
        return rc;
    db_stats_count_describe(def->conn);
    auto len = [](const WCHAR* s) { return static_cast<SQLSMALLINT>(s ? ZES_wstrlen(s) : 0); };
    // The column descriptions come back as an ordinary result set, read with define and fetch.
    // Nothing is prepared, so db_cli_is_open does not report this statement.
    if (!SQL_SUCCEEDED(SQLColumnsW(def->hstmt, nullptr, 0, schema, len(schema), table, len(table),
                                   column, len(column))))
        return db2_failed(def, "db_cli_describe_columns");
    return 0;
}

int db_cli_get_info(DB_CLI_DEF* def, uint16_t info_type, void* buffer, int16_t length,
                    int16_t* length_out) {
    // Information belongs to the connection: asked on the descriptor's
    // connection handle.
    if (!SQL_SUCCEEDED(SQLGetInfoW(def->hdbc, info_type, buffer, length, length_out))) {
        db_cli_error(def);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

// ---- Errors ---------------------------------------------------------------------

DB_CliErrorRecord odbc_error(_DB_ConnectionRecord* conn, SQLHSTMT* hstmt, int status) {
    DB_CliErrorRecord e;
    std::memset(&e, 0, sizeof e);
    e.status = status;
    SQLSMALLINT kind = SQL_HANDLE_STMT;
    SQLHANDLE handle = hstmt ? *hstmt : nullptr;
    // A statement pointer whose handle is still null falls back to the connection as well. With
    // neither handle the record carries only the status, its strings empty.
    if (!handle) {
        kind = SQL_HANDLE_DBC;
        handle = conn ? conn->hdbc : nullptr;
    }
    if (!handle)
        return e;
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(kind, handle, 1, e.sqlstate, &native, e.message,
                                     DB_CLI_ERR_MSG_UNITS, &length)))
        e.native_error = native;
    e.sqlstate[DB_CLI_STATE_UNITS - 1] = 0;
    e.message[DB_CLI_ERR_MSG_UNITS - 1] = 0;
    return e;
}

void db_cli_error(DB_CLI_DEF* def) {
    // Cleared first, so that an unreadable diagnostic leaves empty fields and not those of an
    // earlier failure, which would lead to a wrong engine code.
    def->native_error = 0;
    def->message[0] = 0;
    def->sqlstate[0] = 0;
    SQLSMALLINT kind;
    SQLHANDLE handle;
    if (def->diag_kind == DB_CLI_DIAG_CONNECTION) {
        kind = SQL_HANDLE_DBC;
        handle = def->hdbc;
    } else if (def->diag_kind == DB_CLI_DIAG_STATEMENT) {
        kind = SQL_HANDLE_STMT;
        handle = def->hstmt;
    } else {
        ZES_print_zelerr(def->errlog, 0, "db_cli_error: invalid SQL handle\n");
        return;
    }
    if (!handle)
        return;
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(kind, handle, 1, def->sqlstate, &native, def->message,
                                     DB_CLI_MSG_UNITS, &length)))
        def->native_error = native;
    def->sqlstate[DB_CLI_STATE_UNITS - 1] = 0;
    def->message[DB_CLI_MSG_UNITS - 1] = 0;
}

int db_cli_current_error(const DB_CLI_DEF* def, const char* sqlstate) {
    return ZES_wa_strcmp(def->sqlstate, sqlstate, nullptr, 1) == 0 ? 1 : 0;
}

// Records -51 whatever code the failing call returned, such as -37 or -409. The native code and
// the SQLSTATE copied with it identify the cause.
void db_cli_set_xerr(_DB_ConnectionRecord* conn, const DB_CLI_DEF* def) {
    if (conn)
        db_set_xerr_fields(&conn->xerr, DB_CLI_ERR_DBMS, def->native_error, def->message,
                           def->sqlstate);
}

void db_cli_set_stream_err(const DB_CLI_DEF* def, _DB_StreamRecord* stream) {
    if (stream)
        db_set_xerr_fields(&stream->xerr, DB_CLI_ERR_DBMS, def->native_error, def->message,
                           def->sqlstate);
}

int db_cli_set_sp_xerr(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int msg_code,
                       const WCHAR* msg_text, const WCHAR* procedure) {
    if (!procedure)
        procedure = kEmpty;
    if (!msg_text)
        msg_text = kEmpty;
    int code = msg_code;
    // Preset for the branch below that handles DBMS failures; a procedure's own engine error
    // replaces it.
    if (conn)
        conn->xerr.zel_error = DB_CLI_ERR_DBMS;
    // Codes in this range are engine errors shifted by -20000: -20037 becomes -37, and the limits
    // -20998 and -20001 become -998 and -1. Other codes are returned unchanged, with the message
    // and SQLSTATE taken from the SQLCA and -51 in the connection's record.
    if (msg_code >= -20998 && msg_code <= -20001) {
        code = msg_code + 20000;
        if (conn)
            conn->xerr.zel_error = code;
        def->native_error = code;
        ZES_wsprintf(def->message, "Zel error %d returned from %U", code, procedure);
    } else {
        db2_diag_from_sqlca(def, conn ? conn->second_henv : nullptr, "db2gse.mo");
        def->native_error = msg_code;
    }
    if (conn) {
        conn->xerr.ext_error = def->native_error;
        db_set_xerr_fields(&conn->xerr, conn->xerr.zel_error, def->native_error, msg_text, nullptr);
        ZES_wsprintf(conn->xerr.err_msg2, "SQLSTATE:%U - %U", def->sqlstate, def->message);
    }
    // Zero and positive codes are returned without a log entry.
    if (code < 0)
        db2_log_sp_error(def->errlog, code, procedure, msg_text);
    return code;
}

// Fills only the descriptor and the log. The connection's error record is not touched, and the
// code is returned without the shift that db_cli_set_sp_xerr applies.
int db_cli_sp_error(DB_CLI_DEF* def, SQLHENV henv, int msg_code, const WCHAR* procedure) {
    db2_diag_from_sqlca(def, henv, "db2sql.mo");
    def->native_error = msg_code;
    if (msg_code < 0)
        db2_log_sp_error(def->errlog, msg_code, procedure ? procedure : kEmpty, def->message);
    return msg_code;
}

int S_cli_connection_failed(const WCHAR* sqlstate) {
    static const char* const kLost[] = {"08S01", "40003", "55032", "08001",
                                        "08002", "08004", "08007", "08003"};
    if (!sqlstate)
        return 0;
    for (const char* s : kLost)
        if (ZES_wa_strcmp(sqlstate, s, nullptr, 1) == 0)
            return 1;
    return 0;
}

// Judges the last diagnostic read. A successful call does not clear it, so the answer is
// meaningful only right after a failure.
int db_cli_connection_failed(const DB_CLI_DEF* def) {
    return S_cli_connection_failed(def->sqlstate);
}

int db_cli_connection_failed_err(DB_CliErrorRecord record) {
    return S_cli_connection_failed(record.sqlstate);
}

// The order of the tests decides the result. 08001 is also a lost-connection state, but the table
// comes first and gives -9, while 08S01 passes through to -409. SQLSTATE 42704 with native code
// -204 is not in the table and becomes -37 through the native code.
int S_return_zel_error(const WCHAR* sqlstate, int32_t native_error, ZE_ERRLOG* errlog) {
    static const struct {
        const char* state;
        int code;
    } kStates[] = {{"42S22", -38}, {"42S02", -37}, {"42502", -25}, {"42S21", -19}, {"42S12", -64},
                   {"37000", -64}, {"42710", -62}, {"08001", -9},  {"42S11", -63}, {"38613", -60}};
    for (const auto& s : kStates)
        if (db2_state_is(sqlstate, s.state))
            return s.code;
    if (native_error == -601)
        return -62;
    if (native_error == -204 || native_error == -159)
        return -37;
    // DB2 gives this code when it cannot load the library behind a routine, hence the hint in the
    // log. The caller still gets the general -51.
    if (native_error == -444) {
        ZES_print_zelerr(errlog, 0,
                         "Warning: Check existence of ZEL stored procedure libraries in "
                         "sqllib/function!!! \n");
        return DB_CLI_ERR_DBMS;
    }
    // 01504 is DB2's warning that an UPDATE or DELETE has no WHERE clause, so the execution counts
    // as successful.
    if (db2_state_is(sqlstate, "01504"))
        return 0;
    if (S_cli_connection_failed(sqlstate))
        return DB_CLI_ERR_LOST;
    return DB_CLI_ERR_DBMS;
}

// ---- Large objects ---------------------------------------------------------------

int db_cli_lo_allocate(DB_CLI_DEF*) {
    return 0;
}
int db_cli_lo_create(DB_CLI_DEF*) {
    return 0;
}
int db_cli_lo_close(DB_CLI_DEF*) {
    return 0;
}
int db_cli_lo_free(void*) {
    return 0;
}

// ---- SQL statistics ---------------------------------------------------------------

namespace {

// The gate of the counting functions: null for a missing connection, for one without statistics
// and when the mode is off, so each caller needs just this one test.
DB_SqlStats* db2_stats(const _DB_ConnectionRecord* conn) {
    return conn && conn->sql_stats && conn->sql_stats->mode != DB_SQL_STATS_OFF ? conn->sql_stats
                                                                                : nullptr;
}

int db2_statement_kind(const WCHAR* text) {
    if (!text)
        return 0;
    // Leading blanks and parentheses are skipped, so a text starting with "(SELECT" counts as a
    // SELECT.
    while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r' || *text == u'(')
        ++text;
    static const struct {
        const char* word;
        int kind;
    } kKinds[] = {{"SELECT", DB_SQL_KIND_SELECT},
                  {"UPDATE", DB_SQL_KIND_UPDATE},
                  {"INSERT", DB_SQL_KIND_INSERT},
                  {"DELETE", DB_SQL_KIND_DELETE}};
    for (const auto& k : kKinds) {
        const int n = static_cast<int>(std::strlen(k.word));
        if (ZES_wa_strncasecmp(text, k.word, n, nullptr, 1) == 0) {
            // The keyword must end here: "SELECT*" matches, "SELECTED" does not. Reading this
            // position is valid because n characters matched, so at worst it holds the terminator.
            // Other statements, such as CALL, give 0.
            const WCHAR next = text[n];
            const bool letter = (next >= u'A' && next <= u'Z') || (next >= u'a' && next <= u'z') ||
                                (next >= u'0' && next <= u'9') || next == u'_';
            if (!letter)
                return k.kind;
        }
    }
    return 0;
}

} // namespace

void db_stats_count_prepare(_DB_ConnectionRecord* conn, const WCHAR* text) {
    DB_SqlStats* s = db2_stats(conn);
    if (!s)
        return;
    ++s->prepares;
    const int kind = db2_statement_kind(text);
    if (kind)
        s->last_kind = kind;
    if (s->mode == DB_SQL_STATS_TRACE && text) {
        // The copy is made before the old text is freed, so running out of memory keeps the
        // previous text. The statistics own the copy.
        WCHAR* copy = ZES_wstrdup(text);
        if (copy) {
            std::free(s->last_text);
            s->last_text = copy;
        }
    }
}

void db_stats_count_execute(_DB_ConnectionRecord* conn, int64_t rows) {
    DB_SqlStats* s = db2_stats(conn);
    if (!s)
        return;
    ++s->executes;
    // The kind decides what rows means: an UPDATE with 5 rows adds 5 to updated, while a SELECT
    // adds 1 to selects whatever rows says.
    switch (s->last_kind) {
    case DB_SQL_KIND_SELECT:
        ++s->selects;
        break;
    case DB_SQL_KIND_UPDATE:
        s->updated += rows;
        break;
    case DB_SQL_KIND_INSERT:
        s->inserted += rows;
        break;
    case DB_SQL_KIND_DELETE:
        s->deleted += rows;
        break;
    default:
        break;
    }
}

void db_stats_count_direct(_DB_ConnectionRecord* conn, const WCHAR* text, int64_t rows) {
    DB_SqlStats* s = db2_stats(conn);
    if (!s)
        return;
    // The kind has to be stored before the call below, which reads it from the statistics. The
    // number of prepares stays unchanged.
    const int kind = db2_statement_kind(text);
    if (kind)
        s->last_kind = kind;
    db_stats_count_execute(conn, rows);
}

void db_stats_count_fetch(_DB_ConnectionRecord* conn, int64_t rows) {
    if (DB_SqlStats* s = db2_stats(conn)) {
        ++s->fetch_calls;
        s->rows_fetched += rows;
    }
}

void db_stats_count_describe(_DB_ConnectionRecord* conn) {
    if (DB_SqlStats* s = db2_stats(conn))
        ++s->describes;
}

void db_stats_count_handle(_DB_ConnectionRecord* conn, int allocated) {
    // The conditional picks the counter itself, not a copy, so the increment changes the field in
    // the statistics.
    if (DB_SqlStats* s = db2_stats(conn))
        ++(allocated ? s->handles_allocated : s->handles_freed);
}

void db_stats_count_commit(_DB_ConnectionRecord* conn) {
    if (DB_SqlStats* s = db2_stats(conn))
        ++s->commits;
}

int db_stats_tracing(const _DB_ConnectionRecord* conn) {
    const DB_SqlStats* s = db2_stats(conn);
    return s && s->mode == DB_SQL_STATS_TRACE ? 1 : 0;
}

int db_sql_trace_insert(_DB_ConnectionRecord* conn) {
    DB_SqlStats* s = db2_stats(conn);
    // Without a writer the result is 0, so db_cli_execute_stmt goes on and runs the statement.
    return s && s->trace_writer ? s->trace_writer(conn) : 0;
}
