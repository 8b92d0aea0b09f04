// Id generators: the calls of zel_get_rowids and zel_return_rowids.
#include "dbs_generator.h"

#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

enum { kGenMessageUnits = DB_CLI_SP_MSG_BYTES / 2, kGenNoGenerator = -20022 };

// The held call, binds reset, or prepared on the second connection at its
// first use. 0 or the prepare's code (recorded; the statement freed).
int genTakeCall(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const char* procedure,
                const char* markers) {
    if (def->prepared && def->hstmt != nullptr) {
        db_cli_reset_bind_params(def);
        return 0;
    }
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, procedure, nullptr, name);
    ZES_wsprintf(text, "call %U %s", name, markers);
    db_cli_init2(conn, def);
    const int rc = db_cli_prepare_stmt(def, text);
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
    }
    return rc;
}

int genStatusCode(int32_t msg_code) {
    if (msg_code >= -20998 && msg_code <= -20001)
        return msg_code + 20000;
    return ZE_DBMS_ERROR;
}

} // namespace

int db_generator_id_type(int id_type) {
    if (id_type == DB_ID_TYPE_FEATURE)
        return DB_ID_TYPE_ROW;
    if ((id_type >= DB_ID_TYPE_ROW && id_type <= DB_ID_TYPE_BAND) || id_type > DB_ID_TYPE_XML)
        return id_type;
    return -1;
}

int DBS_generator_get_range(DBS_GeneratorRange* range) {
    if (range == nullptr || range->conn == nullptr || range->table == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = range->conn;
    DB_instance_clear_xerr(conn);
    range->first = 0;
    range->obtained = 0;
    int32_t id_type = db_generator_id_type(range->id_type);
    if (id_type < 0)
        return -1;
    DB_CLI_DEF* def = &conn->generator_get;
    int rc = genTakeCall(conn, def, "zel_get_rowids", "(?,?,?,?,?,?,? )");
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    ZES_wstrncpy(table, range->table, DB_NAME_OUT_UNITS - 1);
    int32_t wanted = range->wanted, first = 0, obtained = 0, msg_code = 0;
    SQLLEN first_ind = 0, obtained_ind = 0, msg_ind = 0, message_ind = 0;
    WCHAR message[kGenMessageUnits] = {0};
    rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, 128, table, DB_NAME_OUT_UNITS, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &id_type, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &wanted, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &first, 0, &first_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &obtained, 0,
                                       &obtained_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, kGenMessageUnits - 1, message,
                                       kGenMessageUnits, &message_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
        db_rollback_ddlsql2(conn);
        return rc;
    }
    // Whatever the procedure did is committed, whatever it reports.
    db_commit_ddlsql2(conn);
    if (first_ind == SQL_NULL_DATA && range->wanted >= 0)
        return ZE_TABLE_NOEXIST;
    if (msg_ind == SQL_NULL_DATA || msg_code == 0) {
        range->first = first;
        range->obtained = obtained_ind == SQL_NULL_DATA ? 0 : obtained;
        return 0;
    }
    if (msg_code == kGenNoGenerator)
        return ZE_TABLE_NOEXIST;
    if (message_ind == SQL_NULL_DATA)
        message[0] = 0;
    const int code = genStatusCode(msg_code);
    db_cli_set_sp_xerr(conn, def, msg_code, message, u"zel_get_rowids");
    conn->xerr.zel_error = code;
    db_cli_free(def);
    return code;
}

int DBS_generator_return_range(_DB_ConnectionRecord* conn, int32_t id_type, const WCHAR* table,
                               int32_t count, int32_t first) {
    if (conn == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    id_type = db_generator_id_type(id_type);
    if (id_type < 0)
        return -1;
    DB_CLI_DEF* def = &conn->generator_return;
    int rc = genTakeCall(conn, def, "zel_return_rowids", "(?,?,?,?,?,?)");
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    ZES_wstrncpy(name, table, DB_NAME_OUT_UNITS - 1);
    int32_t msg_code = 0;
    SQLLEN msg_ind = 0, message_ind = 0;
    WCHAR message[kGenMessageUnits] = {0};
    rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, 128, name, DB_NAME_OUT_UNITS, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &id_type, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &first, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &count, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, kGenMessageUnits - 1, message,
                                       kGenMessageUnits, &message_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
        db_rollback_ddlsql2(conn);
        return rc;
    }
    if (msg_ind != SQL_NULL_DATA && msg_code != 0) {
        if (message_ind == SQL_NULL_DATA)
            message[0] = 0;
        db_cli_set_sp_xerr(conn, def, msg_code, message, u"zel_return_rowids");
        conn->xerr.zel_error = ZE_DBMS_ERROR;
        return ZE_DBMS_ERROR;
    }
    return db_commit_ddlsql2(conn);
}

int DBS_generator_exists(_DB_ConnectionRecord* conn, int32_t id_type, const WCHAR* table) {
    DBS_GeneratorRange range{conn, id_type, table, 0, 0, 0};
    return DBS_generator_get_range(&range) == 0 ? 1 : 0;
}

int DBS_generator_set_nextval(_DB_ConnectionRecord* conn, int32_t id_type, int32_t registration_id,
                              int32_t next) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[32], text[160];
    ZES_wsprintf(table, "I%d", static_cast<int>(registration_id));
    ZES_wsprintf(text, "DELETE FROM %U WHERE id_type = %d     AND num_ids != -1", table,
                 static_cast<int>(id_type));
    int rc = db_execute_ddlsql(conn, text, 1, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        ZES_wsprintf(text, "UPDATE %U SET base_id = %d WHERE id_type = %d", table,
                     static_cast<int>(next), static_cast<int>(id_type));
        rc = db_execute_ddlsql(conn, text, 1, 1);
    }
    db_commit_ddlsql2(conn);
    return rc;
}

int S_create_id_procedures() {
    return 0;
}

void db_generator_release(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    if (conn->generator_get.hstmt != nullptr)
        db_cli_free(&conn->generator_get);
    if (conn->generator_return.hstmt != nullptr)
        db_cli_free(&conn->generator_return);
}
