#pragma once

// The call layer of the DB2 database layer: the statement descriptor
// DB_CLI_DEF over one CLI statement handle and every operation on it
// (allocate, prepare, bind by position, define by position, execute, fetch,
// piecewise reads, describe, close, free), the error record that the
// connection-level calls return by value, the SQLSTATE and native-code map
// to engine codes, the lost-connection test and the decoding of the errors
// of the engine's stored procedures. Every statement of the layer runs
// through CLI (platform/db2cli), and the texts are UTF-16.
//
// A CLI call succeeds when it returns 0 or 1 (success with information).
// Results of the operations: 0 for success; 100 from an execution that
// touched no row; -4 when a fetch or a piecewise read finds nothing more;
// negative engine codes otherwise (-51 a DBMS failure, -409 the connection
// with the DBMS is lost, and the mapped codes of a failed execution). The
// failing call's diagnostic stays in the descriptor so that the caller can
// record it (db_cli_set_xerr, db_cli_set_stream_err) or test it
// (db_cli_current_error).
//
// A descriptor is embedded by its user (a local variable, a stream, the
// connection): db_cli_init, prepare, bind and define, execute, fetch until
// -4, close (still prepared: new binds and another execution), db_cli_free.
// It never owns its connection and belongs to one thread at a time.
//
// This header must not include dbconn.h (which includes it).

#include <cstdint>

#include "Db2Cli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_ERRLOG;

enum {
    DB_CLI_MSG_UNITS = 512,      // message of a descriptor's diagnostic
    DB_CLI_ERR_MSG_UNITS = 1025, // message of an error record
    DB_CLI_STATE_UNITS = 6,      // SQLSTATE and its terminator
    DB_CLI_SP_MSG_BYTES = 1024,  // DB2 message text of an SQLCA
    DB_CLI_SP_LINE_WIDTH = 75
};

// Engine codes of the call layer.
enum {
    DB_CLI_ERR_DBMS = -51,
    DB_CLI_ERR_LOST = -409,
    DB_CLI_END_OF_ROWS = -4,
    DB_CLI_NO_ROWS = 100 // SQL_NO_DATA of an execution
};

// Where a descriptor reads its diagnostics.
enum { DB_CLI_DIAG_CONNECTION = 2, DB_CLI_DIAG_STATEMENT = 3 };

struct DB_CLI_DEF {
    db2cli::SQLHDBC hdbc;     // the connection's current handle at initialisation
    db2cli::SQLHSTMT hstmt;   // null until allocated, null again after free
    int16_t diag_kind;        // DB_CLI_DIAG_...
    int32_t bind_count;       // next parameter marker: bind_count + 1
    int32_t define_count;     // next result column: define_count + 1
    db2cli::SQLULEN rows;     // rows of the last array fetch (CLI's rows-fetched target)
    db2cli::SQLLEN spare_ind; // length/indicator of a column bind that gives none
    db2cli::SQLLEN zero_ind;  // 0: parameter binds of fixed-size types that give none
    db2cli::SQLLEN text_ind;  // SQL_NTS: parameter binds of character types that give none
    int32_t native_error;     // SQLCODE of the last diagnostic
    WCHAR message[DB_CLI_MSG_UNITS];
    WCHAR sqlstate[DB_CLI_STATE_UNITS];
    int32_t prepared;   // 1 after a successful prepare; kept by close
    ZE_ERRLOG* errlog;  // the connection's
    void* owned_buffer; // freed with the statement (free())
    _DB_ConnectionRecord* conn;
};

// An error of a connection-level call, by value.
struct _DB_CliErrorRecord {
    int32_t status; // CLI return code, or an engine code the caller put there
    WCHAR sqlstate[DB_CLI_STATE_UNITS];
    WCHAR message[DB_CLI_ERR_MSG_UNITS];
    int32_t native_error;
};
typedef _DB_CliErrorRecord DB_CliErrorRecord;

// ---- Descriptor life ----------------------------------------------------------

void db_cli_init(_DB_ConnectionRecord* conn, DB_CLI_DEF* def);
// The same on the second connection.
void db_cli_init2(_DB_ConnectionRecord* conn, DB_CLI_DEF* def);
int db_cli_allocate(DB_CLI_DEF* def);
int db_cli_prepare_stmt(DB_CLI_DEF* def, const WCHAR* text);
int db_cli_close(DB_CLI_DEF* def);
void db_cli_free(DB_CLI_DEF* def);
void db_cli_reset_bind_params(DB_CLI_DEF* def);
// db_cli_reset_bind_params that also clears the prepared flag.
void S_cli_reset(DB_CLI_DEF* def);
int db_cli_is_open(const DB_CLI_DEF* def);
db2cli::SQLHSTMT db_cli_get_hstmt(const DB_CLI_DEF* def);
db2cli::SQLULEN db_cli_get_num_rows(const DB_CLI_DEF* def);

// ---- Binding (positions 1-based; the counters advance also on failure) -----

// Column size and buffer length of SQL_C_WCHAR are given in characters.
int db_cli_bind_by_pos(DB_CLI_DEF* def, int16_t buffer_type, int16_t sql_type,
                       db2cli::SQLULEN column_size, void* value, db2cli::SQLLEN buffer_length,
                       db2cli::SQLLEN* indicator);
int db_cli_bind_output_by_pos(DB_CLI_DEF* def, int16_t buffer_type, int16_t sql_type,
                              db2cli::SQLULEN column_size, void* value,
                              db2cli::SQLLEN buffer_length, db2cli::SQLLEN* indicator);
int db_cli_define_by_pos(DB_CLI_DEF* def, int16_t buffer_type, void* buffer,
                         db2cli::SQLLEN buffer_length, db2cli::SQLLEN* indicator);
// The next bind (define) goes to position; 1, or 0 (nothing changed) for a
// position of 0 or less.
int db_cli_set_bind_pos(DB_CLI_DEF* def, int position);
int db_cli_set_define_pos(DB_CLI_DEF* def, int position);

// ---- Execution and fetching -------------------------------------------------

// n rows: n of 2 or more prepares a block fetch of n rows.
int db_cli_execute_stmt(DB_CLI_DEF* def, int n);
int db_cli_fetch(DB_CLI_DEF* def);
// A single-row query: executed, then its first row fetched; 0,
// DB_CLI_END_OF_ROWS when it has none, or the failure's code.
int db_cli_execute_fetch(DB_CLI_DEF* def);
// 0, 1 (truncated: more of the value remains), -4 or -51.
int db_cli_get_data(DB_CLI_DEF* def, int column, int16_t buffer_type, void* buffer,
                    db2cli::SQLLEN buffer_length, db2cli::SQLLEN* indicator);
int db_cli_describe_column(DB_CLI_DEF* def, int column, WCHAR* name, int16_t name_units,
                           int16_t* name_length, int16_t* sql_type, db2cli::SQLULEN* column_size,
                           int16_t* decimal_digits, int16_t* nullable);
// SQLColumnsW over schema, table and column (each may be null but the table).
int db_cli_describe_columns(DB_CLI_DEF* def, const WCHAR* catalogue, const WCHAR* schema,
                            const WCHAR* table, const WCHAR* column);
int db_cli_get_info(DB_CLI_DEF* def, uint16_t info_type, void* buffer, int16_t length,
                    int16_t* length_out);

// ---- Errors ---------------------------------------------------------------------

// Diagnostic record 1 of *hstmt, or of the connection's current handle when
// hstmt is null; nothing logged or stored.
DB_CliErrorRecord odbc_error(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT* hstmt, int status);
// Reads diagnostic record 1 into the descriptor.
void db_cli_error(DB_CLI_DEF* def);
int db_cli_current_error(const DB_CLI_DEF* def, const char* sqlstate);
void db_cli_set_xerr(_DB_ConnectionRecord* conn, const DB_CLI_DEF* def);
void db_cli_set_stream_err(const DB_CLI_DEF* def, _DB_StreamRecord* stream);
// Records the outcome of one of the engine's stored procedures (message code
// and text as the procedure gave them); returns the engine code: code +
// 20000 for -20998 to -20001, else the code itself.
int db_cli_set_sp_xerr(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int msg_code,
                       const WCHAR* msg_text, const WCHAR* procedure);
int db_cli_sp_error(DB_CLI_DEF* def, db2cli::SQLHENV henv, int msg_code, const WCHAR* procedure);
int db_cli_connection_failed(const DB_CLI_DEF* def);
int db_cli_connection_failed_err(DB_CliErrorRecord record);
// 1 when the SQLSTATE (exact) is one of the lost-connection states.
int S_cli_connection_failed(const WCHAR* sqlstate);
// The engine code of a failed execution.
int S_return_zel_error(const WCHAR* sqlstate, int32_t native_error, ZE_ERRLOG* errlog);

// ---- Large objects: bound as ordinary parameters; these do nothing ----------
int db_cli_lo_allocate(DB_CLI_DEF* def);
int db_cli_lo_create(DB_CLI_DEF* def);
int db_cli_lo_close(DB_CLI_DEF* def);
int db_cli_lo_free(void* lo);

// ---- SQL statistics ---------------------------------------------------------------

// Statement kinds as the statistics count them.
enum {
    DB_SQL_KIND_SELECT = 1,
    DB_SQL_KIND_UPDATE = 2,
    DB_SQL_KIND_INSERT = 3,
    DB_SQL_KIND_DELETE = 4
};
// The connection's statistics, counting a prepare of text (its kind and, in
// mode 2, the text), an execution of the last prepared kind touching rows
// rows, fetch calls with their rows, descriptions, handles and commits.
void db_stats_count_prepare(_DB_ConnectionRecord* conn, const WCHAR* text);
void db_stats_count_execute(_DB_ConnectionRecord* conn, int64_t rows);
// An execution of text without a prepare (its kind from the text).
void db_stats_count_direct(_DB_ConnectionRecord* conn, const WCHAR* text, int64_t rows);
void db_stats_count_fetch(_DB_ConnectionRecord* conn, int64_t rows);
void db_stats_count_describe(_DB_ConnectionRecord* conn);
void db_stats_count_handle(_DB_ConnectionRecord* conn, int allocated);
void db_stats_count_commit(_DB_ConnectionRecord* conn);
// 1 when the statistics trace every statement (mode 2).
int db_stats_tracing(const _DB_ConnectionRecord* conn);
// The statement trace writer: called before each execution while the
// statistics trace; its non-zero result is returned instead of executing.
int db_sql_trace_insert(_DB_ConnectionRecord* conn);
