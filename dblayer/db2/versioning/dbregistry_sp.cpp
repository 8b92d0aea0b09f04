#include "dbregistry_sp.h"

#include <cstring>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbroutine.h"
#include "dbspmsg.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// A text parameter: NULL when empty (or when send is false).
int regBindText(DB_CLI_DEF* def, const WCHAR* value, SQLULEN units, bool send, SQLLEN* ind) {
    *ind = send && value[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    return db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, units, const_cast<WCHAR*>(value),
                              units + 1, ind);
}

// A procedure's non-zero msgCode: recorded as the extended error (an engine
// code keeps DBMS code 0); the engine code.
int regSpFailed(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const DB_SpMessage& msg,
                const WCHAR* message, const WCHAR* procedure) {
    db_cli_set_sp_xerr(conn, def, msg.code, message, procedure);
    const int code = db_sp_status_code(msg.code, 0);
    if (code != DB_CLI_ERR_DBMS)
        conn->xerr.ext_error = 0;
    return code;
}

// The end of a registry procedure's call on the main connection: a failed
// call or the procedure's non-zero msgCode recorded and rolled back. The
// descriptor is freed; 0 when the work is left to commit, else the code.
int regSpFinish(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, const DB_SpMessage& msg,
                const WCHAR* message, const WCHAR* procedure) {
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
        db_transaction_rollback(conn);
        return DB_CLI_ERR_DBMS;
    }
    if (msg.failed()) {
        const int code = regSpFailed(conn, def, msg, message, procedure);
        db_cli_free(def);
        db_transaction_rollback(conn);
        return code;
    }
    db_cli_free(def);
    return 0;
}

// The DBMS error of a statement into the error log and the extended error.
void regDbmsError(_DB_ConnectionRecord* conn, const DB_CLI_DEF* def) {
    db_dberr_of(conn, def);
    db_cli_set_xerr(conn, def);
}

} // namespace

int DB_sp_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    return db_sp_registry_def_insert(conn, reg, 0);
}

int db_sp_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                              int32_t auto_register) {
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 48];
    db_make_proc_name(conn, "zel_insert_registr", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?,?,?,?,?,?,?,?,?,?,?)", name);
    const bool rowid = (reg->flags & 1) != 0;
    int32_t id = reg->id, flags = reg->flags, minimum = reg->minimum_id, date = 0;
    SQLLEN id_ind = 0, flags_ind = 0, date_ind = 0, min_ind = rowid ? 0 : SQL_NULL_DATA;
    SQLLEN db_ind = 0, table_ind = 0, owner_ind = 0, rowid_ind = 0, desc_ind = 0, key_ind = 0,
           view_ind = 0;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0) {
        time_t now = 0;
        rc = DB_dbms_current_time(conn, &now);
        date = static_cast<int32_t>(static_cast<uint32_t>(now));
    }
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->database, 32, true, &db_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->table, 160, true, &table_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->owner, 32, true, &owner_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->rowid_column, 32, rowid, &rowid_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->description, 64, true, &desc_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &flags, 0, &flags_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &date, 0, &date_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->config_keyword, 32, true, &key_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &minimum, 0, &min_ind);
    if (rc == 0)
        rc = regBindText(&def, reg->view_name, 159, true, &view_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        regDbmsError(conn, &def);
        const bool duplicate = db_cli_current_error(&def, "23505") != 0;
        db_cli_free(&def);
        if (auto_register && duplicate) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Warning Auto-Registering %U.%U (%d,%U) Table registration entry "
                             "already exists.\n",
                             reg->owner, reg->table, -218, u"23505");
            db_transaction_commit(conn);
            return -218;
        }
        db_transaction_rollback(conn);
        return DB_CLI_ERR_DBMS;
    }
    if (!msg.failed()) {
        db_cli_free(&def);
        if (db_transaction_commit(conn) != 0) {
            db_transaction_rollback(conn);
            return DB_CLI_ERR_DBMS;
        }
        return 0;
    }
    const bool engine = msg.code >= DB_SP_MSG_CODE_LOW && msg.code <= DB_SP_MSG_CODE_HIGH;
    if (auto_register && !engine && msg.code == -803) {
        ZES_print_zelerr(conn->error_log, 0,
                         "Warning Auto-Registering %U.%U (%d,%d) Table registration entry already "
                         "exists.\n",
                         reg->owner, reg->table, -218, msg.code);
        if (msg.text_ind != SQL_NULL_DATA && msg.text[0] != 0)
            ZES_print_zelerr(conn->error_log, 0, "Warning text: %U\n", msg.text);
        db_set_xerr_fields(&conn->xerr, -218, -803, u"", nullptr);
        db_cli_free(&def);
        db_transaction_commit(conn);
        return -218;
    }
    const int code =
        regSpFailed(conn, &def, msg, u"Error executing stored procedure insert_registration",
                    u"zel_insert_registr");
    if (auto_register) {
        ZES_print_zelerr(conn->error_log, 0, "Error Auto-Registering %U.%U (%d,%d)\n", reg->owner,
                         reg->table, code, msg.code);
        if (msg.text_ind != SQL_NULL_DATA && msg.text[0] != 0)
            ZES_print_zelerr(conn->error_log, 0, "Error text: %U\n", msg.text);
    }
    db_cli_free(&def);
    db_transaction_rollback(conn);
    return code;
}

int DB_sp_registry_def_change_table_name(_DB_ConnectionRecord* conn, int32_t registration_id,
                                         const WCHAR* table) {
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_rename_registr", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?,?)", name);
    WCHAR new_name[161];
    ZES_wstrncpy(new_name, table, 160);
    int32_t id = registration_id;
    SQLLEN id_ind = 0, name_ind = SQL_NTS;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160, new_name,
                                ZES_wstrlen(new_name) + 1, &name_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc != 0)
            db_rollback_ddlsql2(conn);
    }
    if (rc == 0 && msg.failed()) {
        const int code = regSpFailed(
            conn, &def, msg, u"Error executing stored procedure change_registration_table_name",
            u"zel_rename_registr");
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return code;
    }
    if (rc == 0) {
        db_cli_free(&def);
        if (db_commit_ddlsql2(conn) == 0)
            return 0;
        db_rollback_ddlsql2(conn);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    db_use_main_connection(conn);
    return DB_CLI_ERR_DBMS;
}

int DB_sp_registry_def_delete(_DB_ConnectionRecord* conn, int32_t registration_id) {
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_delete_registr", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?) ", name);
    int32_t id = registration_id;
    SQLLEN id_ind = 0;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    rc = regSpFinish(conn, &def, rc, msg, u"Error executing stored procedure delete_registration",
                     u"zel_delete_registr");
    if (rc != 0)
        return rc;
    if (db_transaction_commit(conn) != 0) {
        db_transaction_rollback(conn);
        return DB_CLI_ERR_DBMS;
    }
    return 0;
}

int DB_registration_set_rowid_info(_DB_ConnectionRecord*, const ZE_REGINFO*) {
    return 0;
}

int DB_registry_def_update(_DB_ConnectionRecord* conn) {
    ZES_print_zelerr(conn->error_log, 0, "Obsolete function DB_registry_def_update() called!");
    return -1;
}

int DB_registry_def_change_table_name(_DB_ConnectionRecord* conn) {
    ZES_print_zelerr(conn->error_log, 0,
                     "Obsolete function DB_registry_def_change_table_name() called!");
    return -1;
}

int DB_sp_registry_def_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_update_registr", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?,?,?,?,?,?,?)", name);
    int32_t id = reg->id, flags = reg->flags, minimum = reg->minimum_id;
    SQLLEN id_ind = 0, flags_ind = 0, rowid_ind = 0, desc_ind = 0, key_ind = 0, view_ind = 0;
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
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    rc = regSpFinish(conn, &def, rc, msg, u"Error executing stored procedure update_registration",
                     u"zel_update_registr");
    if (rc != 0)
        return rc;
    if (db_transaction_commit(conn) != 0)
        return DB_CLI_ERR_DBMS;
    // The kept lookup by owner and table is prepared again at its next use.
    db_conn_cursor_failed(conn, DB_CC_REGISTRY_BY_NAME);
    return 0;
}
