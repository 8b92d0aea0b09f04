/*
 * Turns a procedure's msgCode into an engine code first, and records an extended error only when
 * that code is not 0.
 */
#include "dbroutine.h"

#include "dbconn.h"

using namespace db2cli;

int db_sp_status_code(int32_t msg_code, int is_null) {
    if (is_null || msg_code == 0)
        return 0;
    // Both ends belong to the range: -20998 gives -998 and -20001 gives -1, so none becomes 0.
    if (msg_code >= DB_SP_MSG_CODE_LOW && msg_code <= DB_SP_MSG_CODE_HIGH)
        return msg_code + DB_SP_MSG_CODE_BASE;
    return DB_CLI_ERR_DBMS;
}

int db_sp_call_status(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t msg_code, SQLLEN msg_ind,
                      const WCHAR* message, const WCHAR* procedure) {
    const int code = db_sp_status_code(msg_code, msg_ind == SQL_NULL_DATA);
    if (code == 0)
        return 0;
    db_cli_set_sp_xerr(conn, def, msg_code, message, procedure);
    return code;
}
