/*
 * Writes one registration's changes by calling a stored procedure with nine parameters and ending
 * the transaction itself. Seven inputs are bound in the order of the markers, and
 * db_sp_bind_message then adds the parameters that bring back the procedure's own status. Failure
 * can therefore show in two ways, as a failed call or as a successful call whose message reports
 * an error, and both roll back. Because the function commits or rolls back on the connection, work
 * the caller has pending there shares that outcome.
 */
#include "dbregistry_sp.h"

#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbroutine.h"
#include "dbspmsg.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// A text parameter: NULL when empty (or when send is false).
int regBindText(DB_CLI_DEF* def, const WCHAR* value, SQLULEN units, bool send, SQLLEN* ind) {
    *ind = send && value[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    // The indicator is bound by address, so the caller's variable has to live until the statement
    // has been executed. The buffer length is one unit more than the column size, for the
    // terminator.
    return db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, units, const_cast<WCHAR*>(value),
                              units + 1, ind);
}

} // namespace

int DB_sp_registry_def_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_update_registr", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?,?,?,?,?,?,?)", name);
    // Local copies give the binds addresses they can take, since reg is const.
    int32_t id = reg->id, flags = reg->flags, minimum = reg->minimum_id;
    SQLLEN id_ind = 0, flags_ind = 0, rowid_ind = 0, desc_ind = 0, key_ind = 0, view_ind = 0;
    // With flags 1 the row-id column is sent and the minimum goes as NULL; with flags 3 both are
    // sent.
    SQLLEN min_ind = (reg->flags & 2) != 0 ? 0 : SQL_NULL_DATA;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->rowid_column, 32, (reg->flags & 1) != 0, &rowid_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->description, 64, true, &desc_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &flags, 0, &flags_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->config_keyword, 32, true, &key_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &minimum, 0, &min_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->view_name, 159, true, &view_ind);
    // Takes the rc so far and returns the combined one, so an earlier bind failure still reaches
    // the check below.
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_transaction_rollback(conn);
        return DB_CLI_ERR_DBMS;
    }
    // The call itself ran, but the procedure reported an error through its message parameters.
    if (msg.failed()) {
        db_cli_set_sp_xerr(conn, &def, msg.code,
                           u"Error executing stored procedure update_registration",
                           u"zel_update_registr");
        // The code is worked out and the error recorded before the statement is freed and the
        // transaction rolled back.
        const int code = db_sp_status_code(msg.code, 0);
        db_cli_free(&def);
        db_transaction_rollback(conn);
        return code;
    }
    db_cli_free(&def);
    if (db_transaction_commit(conn) != 0)
        return DB_CLI_ERR_DBMS;
    return 0;
}
