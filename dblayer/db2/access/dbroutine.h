#pragma once

// The status pair of the engine's stored procedures inside DB2. Every
// engine procedure ends with OUT msgCode INTEGER and OUT reserved
// VARCHAR(1024): a null or zero msgCode is success; -20998 to -20001 carries
// the engine code msgCode + 20000 (so -20049 is -49); any other value is a
// DBMS failure (-51) whose native code is msgCode. The reserved output
// holds the procedure's message text.
//
// This header must not include dbconn.h.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { DB_SP_MSG_CODE_LOW = -20998, DB_SP_MSG_CODE_HIGH = -20001, DB_SP_MSG_CODE_BASE = 20000 };

// The engine code of a status pair: 0 for a null (is_null non-zero) or zero
// msgCode, msgCode + 20000 inside the engine range, else -51.
int db_sp_status_code(int32_t msg_code, int is_null);

// The outcome of one call: 0 for success (nothing recorded); otherwise the
// engine code of the status pair, after the call has been recorded as the
// connection's extended error (db_cli_set_sp_xerr: for a code of the engine
// range that code and the procedure's name, else -51 with msgCode as the
// native code; the procedure's message as the message text) and logged.
// msg_ind is the indicator of the msgCode output (SQL_NULL_DATA: null).
int db_sp_call_status(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t msg_code,
                      db2cli::SQLLEN msg_ind, const WCHAR* message, const WCHAR* procedure);
