#pragma once

// The two CLI connections of a DB2 layer connection, direct execution of a
// text, cursors (bare CLI statement handles held by their users, null when
// closed) and the ends of transactions.
//
// Autocommit is off on both connections, so nothing is committed until a
// commit of this header runs: the client's transaction logic commits and
// rolls back the main connection; every user of the second connection
// commits or rolls it back itself right after its work. The functions
// ending in 2 make the second pair current, call the function of the same
// name without the 2 and make the main pair current again.
//
// Commit modes of direct execution: 1 and 3 commit the current connection
// after the statement; other values leave the transaction open.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;

enum { DB_CURSOR_NO_DATA = 110 }; // a cursor fetch that found no row

// ---- Connection life --------------------------------------------------------

// database: in/out, a buffer of DB_DBNAME_UNITS units (dbconn.h). Status 0
// or 1 on success; -162 (not the instance's database), -9 (refused
// operating-system login of a brokered connection) or -51 with the
// SQLSTATE and message of the failing call, recorded as the connection's
// extended error.
DB_CliErrorRecord db_connect(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* password,
                             WCHAR* database);
DB_CliErrorRecord db_connect2(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* password,
                              WCHAR* database);
// Commits both connections, disconnects them and frees their handles:
// status 0, or -51 after a failing disconnect or free. A connection whose
// commit fails (lost, or never connected after a failed db_connect) is
// rolled back and released all the same, so that no handle outlives the
// record.
DB_CliErrorRecord db_disconnect(_DB_ConnectionRecord* conn);

// The driver checks on the main connection: a warning in the log for a
// missing level (the checks end there, the connect goes on), the literal
// prefix and suffix of VARCHAR values, the driver-initialised flag. Status
// 0, or the record of the failing type-information statement.
DB_CliErrorRecord S_db_init(_DB_ConnectionRecord* conn);

// The current pair becomes the second (main) pair.
void db_use_second_connection(_DB_ConnectionRecord* conn);
void db_use_main_connection(_DB_ConnectionRecord* conn);

// ---- Transactions -------------------------------------------------------------

int db_commit_ddlsql(_DB_ConnectionRecord* conn);
int db_rollback_ddlsql(_DB_ConnectionRecord* conn);
int db_commit_ddlsql2(_DB_ConnectionRecord* conn);
int db_rollback_ddlsql2(_DB_ConnectionRecord* conn);
int db_transaction_commit(_DB_ConnectionRecord* conn);
int db_transaction_rollback(_DB_ConnectionRecord* conn);

// ---- Direct execution -----------------------------------------------------------

// Prepared and executed: 0, 100 (no row touched) or an engine code.
int db_execute_ddlsql(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                      int commit_mode);
int db_execute_ddlsql2(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                       int commit_mode);
// Executed without a prepare: 0 or an engine code.
int db_odbc_execute_ddlsql(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                           int commit_mode);
int db_odbc_execute_ddlsql2(_DB_ConnectionRecord* conn, const WCHAR* text, int record_error,
                            int commit_mode);
// The connection's extended engine code becomes -51 when it is 0.
void db_odbc_set_xerr(_DB_ConnectionRecord* conn);

// ---- Cursors ----------------------------------------------------------------------

int db_open_cursor(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, db2cli::SQLHSTMT* cursor);
// The raw CLI code of a failed prepare (nothing recorded: read it with
// odbc_error); else 0 or -12.
int db_parse_cursor(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, db2cli::SQLHSTMT cursor,
                    const WCHAR* text);
int db_open_parse(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, db2cli::SQLHSTMT* cursor,
                  const WCHAR* text);
// Drops the statement when there is one; the cursor becomes null. 0.
int db_close_cursor(db2cli::SQLHSTMT* cursor);

// Execution modes of a prepared cursor.
enum {
    DB_EXEC_NO_COMMIT = 2,       // execute
    DB_EXEC_FETCH_COMMIT = 5,    // execute, fetch, commit
    DB_EXEC_ARRAY_COMMIT = 7,    // n parameter sets, commit
    DB_EXEC_FETCH_NO_COMMIT = 8, // execute, fetch
    DB_EXEC_ARRAY_NO_COMMIT = 9  // n parameter sets
    // any other: execute, commit
};
// rows: the rows fetched (a block fetch of n rows writes it while the
// cursor fetches, so it must outlive the cursor's block fetches).
int db_odbc_execute_stmt(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT cursor, int execute, int n,
                         db2cli::SQLULEN* rows, int mode);
int db_odbc_execute_and_fetch(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT cursor, int execute,
                              int n, db2cli::SQLULEN* rows);
int db_odbc_execute_nrows(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT cursor, int n, int mode);
// 0, 110 when no row remains, -51 on any failure (nothing recorded).
int db_odbc_fetch(db2cli::SQLHSTMT cursor, int n, db2cli::SQLULEN* rows);
