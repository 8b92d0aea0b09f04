// Keyset tables. See dbkeyset_io.h.
#include "dbkeyset_io.h"

#include <cstring>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum {
    ZE_OUT_OF_SEQUENCE = -113,
    ZE_KEYSET_NOT_REMOVED = -431,
    ORA_NAME_USED = 955,
    kKsNameUnits = 226,
};

void ksName(_DB_ConnectionRecord* conn, WCHAR* out) {
    db_make_keyset_table_name(conn, nullptr, out);
}

int ksCommit(_DB_ConnectionRecord* conn) {
    return conn->user_transaction || db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

} // namespace

int DB_keysettable_create(_DB_ConnectionRecord* conn, WCHAR* name) {
    if (!conn || !name)
        return ZE_FAILURE;
    db_clear_zel_error(conn);
    WCHAR table[kKsNameUnits] = {0};
    ksName(conn, table);
    if (!conn->keyset_table) {
        WCHAR sql[512];
        ZES_wsprintf(sql,
                     "CREATE TABLE %U (KEYSET_ID INTEGER NOT NULL, LONG_VAL INTEGER, STR_VAL "
                     "VARCHAR2(256), DBL_VAL FLOAT(64), DATE_VAL DATE) ",
                     table);
        int oracle = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
        // A table left by an earlier connection of the same session id is
        // taken over emptied.
        if (oracle == ORA_NAME_USED) {
            ZES_wsprintf(sql, "DELETE FROM %U", table);
            oracle = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
        }
        if (oracle != 0) {
            ZES_print_zelerr(conn->error_log, 0, "Unable to create keyset table %U, error = %d.\n ",
                             table, oracle);
            return oracle > 0 ? ZE_DBMS_ERROR : oracle;
        }
        int rc = ksCommit(conn);
        if (rc != 0)
            return rc;
        conn->keyset_table = 1;
        conn->keyset_next_id = 1;
    }
    ZES_wstrcpy(name, table);
    return 0;
}

int DB_keysettable_get_keyset_id(_DB_ConnectionRecord* conn, LONG* id) {
    if (!conn || !id)
        return ZE_INVALID_POINTER;
    if (!conn->keyset_table)
        return ZE_OUT_OF_SEQUENCE;
    *id = conn->keyset_next_id++;
    return 0;
}

int DB_keysettable_delete_keyset(_DB_ConnectionRecord* conn, LONG id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    if (!conn->keyset_table)
        return ZE_OUT_OF_SEQUENCE;
    if (conn->keyset_next_id <= 1)
        return 0;
    db_clear_zel_error(conn);
    WCHAR table[kKsNameUnits] = {0}, sql[320];
    ksName(conn, table);
    ZES_wsprintf(sql, "DELETE FROM %U WHERE keyset_id = %d", table, static_cast<int>(id));
    int oracle = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (oracle != 0)
        return ZE_DBMS_ERROR;
    return ksCommit(conn);
}

int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (!conn || !name)
        return ZE_FAILURE;
    db_clear_zel_error(conn);
    WCHAR table[kKsNameUnits] = {0}, sql[320];
    ksName(conn, table);
    // Only the connection's own keyset table is dropped here: the name
    // never reaches a statement.
    if (ZES_wstrcmp(name, table) != 0)
        return ZE_INVALID_PARAM_VALUE;
    ZES_wsprintf(sql, "DROP TABLE %U", table);
    int oracle = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (oracle != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Unable to drop keyset table %U, error = %d.\n ",
                         table, oracle);
        return ZE_KEYSET_NOT_REMOVED;
    }
    conn->keyset_table = 0;
    conn->keyset_next_id = 0;
    return 0;
}
