#include "dbfunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dbsequence.h"
#include "dbsproc.h"
#include "dbsystab_util.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::ddl;
using db2sys::logf;
using db2sys::sqlf;

namespace {

// The layer's build date, as every revision record writes it.
const char kFnBuildDate[] = "Thu May 31 12:02:22  2007";

const char* const kFnNames[] = {"getappid", "zel_v_is_writable", "zel_current_state"};

const char* const kGseProcedures[] = {"ST_ALTER_COORDSYS",          "ST_ALTER_SRS",
                                      "ST_CREATE_COORDSYS",         "ST_CREATE_SRS",
                                      "ST_DROP_COORDSYS",           "ST_DROP_SRS",
                                      "ST_REGISTER_SPATIAL_COLUMN", "ST_UNREGISTER_SPATIAL_COLUMN"};

// The CLI diagnostics of the statement (of the connection when null) as the
// connection's extended error.
void fnReport(_DB_ConnectionRecord* conn, SQLHSTMT* hstmt, int rc) {
    dberr(conn, odbc_error(conn, hstmt, rc));
}

// The one integer of a counting query: 0 with *count, the code of a failed
// prepare, or -51 (reported) when binding, executing or fetching fails.
int fnCount(_DB_ConnectionRecord* conn, const std::u16string& text, int32_t* count) {
    SQLHSTMT hstmt = nullptr;
    int rc = db_open_parse(conn, nullptr, &hstmt, text.c_str());
    if (rc != 0)
        return rc;
    SQLLEN ind = 0;
    *count = 0;
    SQLRETURN cli = SQLBindCol(hstmt, 1, SQL_C_SLONG, count, 0, &ind);
    if (cli == SQL_SUCCESS) {
        cli = SQLExecute(hstmt);
        if (SQL_SUCCEEDED(cli))
            cli = SQLFetch(hstmt);
        else
            cli = cli == SQL_SUCCESS ? SQL_ERROR : cli;
    }
    if (cli != SQL_SUCCESS) {
        fnReport(conn, &hstmt, cli);
        db_close_cursor(&hstmt);
        return ZE_DBMS_ERROR;
    }
    db_close_cursor(&hstmt);
    return 0;
}

struct FnCreator {
    const char* name;  // the bare name: drop and grant
    const char* count; // the query of the multiversioned views
    const char* create;
};

const FnCreator kGetAppId = {
    "GetAppId", "SELECT COUNT(*) from ZEL.TABLE_REGISTRY WHERE IMV_VIEW_NAME is not NULL",
    "CREATE FUNCTION GetAppId() RETURNS VARCHAR(32) NOT FENCED DBINFO EXTERNAL NAME '%s!GetAppId' "
    "NOT VARIANT NO SQL PARAMETER STYLE DB2SQL PARAMETER CCSID UNICODE LANGUAGE C NO EXTERNAL "
    "ACTION"};

const FnCreator kVIsWritable = {
    "zel_v_is_writable", "SELECT COUNT(*) FROM ZEL.TABLE_REGISTRY WHERE IMV_VIEW_NAME IS NOT NULL",
    "CREATE FUNCTION zel_v_is_writable() RETURNS INTEGER SPECIFIC ZEL.zel_v_is_writable LANGUAGE "
    "SQL READS SQL DATA RETURN COALESCE (( SELECT 0 FROM zel.versions AS v,      "
    "zel.current_state_lineage AS c WHERE c.current_state = 1 AND c.appid = zel.GetAppId()  AND "
    "c.lineage_id = v.state_id AND EXISTS ( SELECT 1          FROM zel.states AS s          WHERE "
    "c.lineage_id = s.state_id) AND  (v.status IN (0,                1) OR    (v.status = 2 AND    "
    " "
    "v.owner = 'ZEL') )),1)"};

const FnCreator kCurrentState = {
    "zel_current_state", "SELECT COUNT(*) FROM ZEL.TABLE_REGISTRY WHERE IMV_VIEW_NAME IS NOT NULL",
    "Create FUNCTION zel.zel_current_state() RETURNS BIGINT SPECIFIC ZEL.zel_current_state "
    "LANGUAGE SQL READS SQL DATA   RETURN COALESCE(     ( SELECT lineage_id FROM "
    "zel.current_state_lineage         WHERE current_state=1 AND appid=zel.getappid()),-1)"};

int fnCreate(_DB_ConnectionRecord* conn, SQLHSTMT hstmt, const FnCreator& f) {
    int32_t views = 0;
    int rc = fnCount(conn, sqlf("%s", f.count), &views);
    if (rc != 0)
        return rc;
    if (views != 0)
        return 0;
    ddl(conn, sqlf("DROP FUNCTION %s", f.name), 0, 0);
    char library[16];
    db_get_udffunc(library);
    const std::u16string create = sqlf(f.create, library);
    SQLRETURN cli = SQLExecDirectW(hstmt, create.c_str(), SQL_NTS);
    if (cli != SQL_SUCCESS) {
        fnReport(conn, &hstmt, cli);
        SQLFreeStmt(hstmt, SQL_DROP);
        return cli;
    }
    const std::u16string name = sqlf("%s", f.name);
    if (S_grant_access_to_function(conn, name.c_str()) != 0) {
        SQLFreeStmt(hstmt, SQL_DROP);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

// ---- Revision records -------------------------------------------------------------------

struct RevisionRecord {
    const char* object_name;
    const char* property;
    int32_t revision;
};

const RevisionRecord kSpRecord = {"ZEL Stored Procedures Version", "ZELStoredProceduresVersion",
                                  DB_SP_RECORD_REVISION};
const RevisionRecord kFnRecord = {"ZEL Functions Version", "ZELFunctionsVersion",
                                  DB_FN_RECORD_REVISION};

enum { kPropUnits = 256, kPropertyUnits = 33 };

struct MetadataRow {
    int32_t record_id = 0;
    WCHAR property[kPropertyUnits] = {0};
    WCHAR prop_value[kPropUnits] = {0};
    SQLLEN ind[3] = {0, 0, 0};
};

// The record's rows in record_id order: the first whose property matches
// into *found (*matched 1). 0 when the scan reached the end (-4 on its own
// when nothing matched), or the failure.
int revisionScan(_DB_ConnectionRecord* conn, const RevisionRecord& r, MetadataRow* found,
                 int* matched) {
    *matched = 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, table);
    const std::u16string text = sqlf("SELECT record_id, property, prop_value FROM %U WHERE "
                                     "OBJECT_NAME = '%s' ORDER BY record_id",
                                     table, r.object_name);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    MetadataRow row;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &row.record_id, 0, &row.ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.property, kPropertyUnits, &row.ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.prop_value, kPropUnits, &row.ind[2]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    const std::u16string property = sqlf("%s", r.property);
    while (rc == 0) {
        row.property[0] = row.prop_value[0] = 0;
        rc = db_cli_fetch(&def);
        if (rc == 0 && !*matched && row.ind[1] != SQL_NULL_DATA &&
            property == std::u16string(row.property)) {
            if (row.ind[2] == SQL_NULL_DATA)
                row.prop_value[0] = 0;
            *found = row;
            *matched = 1;
        }
    }
    if (rc != DB_CLI_END_OF_ROWS)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc == DB_CLI_END_OF_ROWS && *matched)
        return 0;
    return rc;
}

int revisionWrite(_DB_ConnectionRecord* conn, const RevisionRecord& r) {
    MetadataRow row;
    int matched = 0;
    int rc = revisionScan(conn, r, &row, &matched);
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, table);
    const char kGenerator[] = "ZEL.METADATA_ID_GENERATOR";
    int32_t record_id = row.record_id;
    if (!matched) {
        rc = DBS_sequence_exists(conn, kGenerator);
        if (rc == DB_SEQUENCE_MISSING) {
            // A generator starting above the ids in use; the record waits
            // for the next installation.
            int32_t highest = 0;
            rc = DBS_table_get_max_id(conn, table, "RECORD_ID", &highest);
            if (rc == 0)
                rc = DBS_sequence_create(conn, kGenerator, static_cast<uint32_t>(highest) + 1, 1,
                                         2147483647, 0, 1);
            return rc;
        }
        if (rc == 0)
            rc = DBS_sequence_get_nextval(conn, kGenerator, &record_id);
        if (rc != 0)
            return rc;
    }
    char value[96];
    std::snprintf(value, sizeof value, "Revision: %d, Date: %s", r.revision, kFnBuildDate);
    if (matched)
        rc = ddl(conn,
                 sqlf("UPDATE %U SET prop_value = '%s', creation_date = CURRENT TIMESTAMP WHERE "
                      "record_id = %d",
                      table, value, record_id),
                 1, 1);
    else
        rc = ddl(conn,
                 sqlf("INSERT INTO %U (record_id, object_name, object_owner, object_type, "
                      "class_name, property, prop_value, creation_date) VALUES (%d, '%s', 'ZEL', "
                      "2, 'ZEL internal', '%s', '%s', CURRENT TIMESTAMP)",
                      table, record_id, r.object_name, r.property, value),
                 1, 1);
    return rc == DB_CLI_NO_ROWS ? ZE_DBMS_ERROR : rc;
}

} // namespace

int DB_instance_functions_exists(_DB_ConnectionRecord* conn) {
    std::u16string text = sqlf("SELECT COUNT(*) FROM SYSCAT.FUNCTIONS WHERE funcschema = "
                               "upper('%s') AND FUNCNAME IN (",
                               "ZEL");
    for (const char* name : kFnNames)
        text = sqlf("%U upper('%s'),", text.c_str(), name);
    text.back() = u')';
    int32_t count = 0;
    int rc = fnCount(conn, text, &count);
    if (rc != 0)
        return rc;
    if (count != 3)
        return 1;
    return S_bind_package("zelsrvfn.bnd", conn->error_log);
}

int DB_instance_functions_create(_DB_ConnectionRecord* conn) {
    DB_trans_updt_start(conn);
    SQLHSTMT hstmt = nullptr;
    SQLRETURN cli = SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, &hstmt);
    if (cli != SQL_SUCCESS)
        return cli;
    int rc = S_create_get_appid_function(conn, hstmt);
    if (rc == 0)
        rc = S_create_zel_v_is_writable_function(conn, hstmt);
    if (rc == 0)
        rc = S_create_zel_current_state_function(conn, hstmt);
    if (rc != 0)
        return rc; // the creator has dropped the handle
    rc = S_bind_package("zelsrvfn.bnd", conn->error_log);
    SQLFreeStmt(hstmt, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    if (rc != 0)
        return rc;
    db_commit_ddlsql(conn);
    return 0;
}

int S_create_get_appid_function(_DB_ConnectionRecord* conn, SQLHSTMT hstmt) {
    return fnCreate(conn, hstmt, kGetAppId);
}

int S_create_zel_v_is_writable_function(_DB_ConnectionRecord* conn, SQLHSTMT hstmt) {
    return fnCreate(conn, hstmt, kVIsWritable);
}

int S_create_zel_current_state_function(_DB_ConnectionRecord* conn, SQLHSTMT hstmt) {
    return fnCreate(conn, hstmt, kCurrentState);
}

int S_grant_execute_on_gse_procs(_DB_ConnectionRecord* conn, const WCHAR* grantee) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    SQLHSTMT insert = nullptr;
    SQLRETURN cli = SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, &insert);
    if (cli != SQL_SUCCESS) {
        fnReport(conn, nullptr, cli);
        db_commit_ddlsql(conn);
        return ZE_DBMS_ERROR;
    }
    const bool pub = std::u16string(grantee) == u"PUBLIC";
    const WCHAR* query =
        pub ? u"SELECT 1 FROM db2gse.gse_authorization WHERE user_name = ? AND procedure_name = ? "
            : u"SELECT 1 FROM db2gse.gse_authorization WHERE (user_name = ? OR user_name = "
              u"'PUBLIC') AND procedure_name = ? ";
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    ZES_wstrncpy(user, grantee, DB_NAME_UNITS);
    WCHAR procedure[160] = {0};
    int32_t one = 0;
    SQLLEN one_ind = 0, user_ind = SQL_NTS, proc_ind = SQL_NTS;
    int rc = db_cli_prepare_stmt(&def, query);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &one, 0, &one_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 32, user, DB_NAME_UNITS + 1,
                                &user_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 320, procedure, 160, &proc_ind);
    for (size_t i = 0; rc == 0 && i < sizeof kGseProcedures / sizeof kGseProcedures[0]; ++i) {
        ZES_wsprintf(procedure, "%s", kGseProcedures[i]);
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == 0 || rc == DB_CLI_NO_ROWS) {
            rc = db_cli_fetch(&def);
            if (rc == 0) {
                rc = db_cli_close(&def);
                continue;
            }
        }
        if (rc != DB_CLI_NO_ROWS && rc != DB_CLI_END_OF_ROWS)
            break;
        rc = db_cli_close(&def);
        if (rc != 0)
            break;
        const std::u16string text =
            sqlf("insert into db2gse.gse_authorization (user_name,procedure_name) values ( "
                 "'%U','%s')",
                 db2sys::literal(user).c_str(), kGseProcedures[i]);
        cli = SQLExecDirectW(insert, text.c_str(), SQL_NTS);
        if (SQL_SUCCEEDED(cli))
            continue;
        DB_CliErrorRecord err = odbc_error(conn, &insert, cli);
        if (std::u16string(err.sqlstate) == u"23505")
            continue;
        dberr(conn, err);
        SQLFreeHandle(SQL_HANDLE_STMT, insert);
        db_cli_free(&def);
        db_commit_ddlsql(conn);
        return ZE_DBMS_ERROR;
    }
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    SQLFreeHandle(SQL_HANDLE_STMT, insert);
    db_commit_ddlsql(conn);
    return rc;
}

int S_get_stored_procedures_release(_DB_ConnectionRecord* conn, int32_t* revision) {
    *revision = 0;
    MetadataRow row;
    int matched = 0;
    int rc = revisionScan(conn, kSpRecord, &row, &matched);
    if (rc != 0)
        return rc;
    int32_t r = 0;
    if (ZES_wsscanf(row.prop_value, "Revision: %d,", &r) == 1)
        *revision = r;
    return 0;
}

int S_set_stored_procedures_release(_DB_ConnectionRecord* conn) {
    return revisionWrite(conn, kSpRecord);
}

int S_set_functions_release(_DB_ConnectionRecord* conn) {
    return revisionWrite(conn, kFnRecord);
}

int S_bind_package(const char* bind_file, ZE_ERRLOG* log) {
    // The grant option: type 6, the length-prefixed "PUBLIC".
    struct BindOption {
        uint32_t type;
        char* value;
    };
    const size_t length = 6;
    char* buffer = static_cast<char*>(std::malloc(length + 3));
    if (buffer == nullptr)
        return -12;
    const uint16_t n = static_cast<uint16_t>(length);
    std::memcpy(buffer, &n, sizeof n);
    std::memcpy(buffer + 2, "PUBLIC", length);
    buffer[length + 2] = 0;
    BindOption option = {6, buffer};
    char path[4096] = {0};
    if (const char* home = std::getenv("ZELHOME"))
        std::snprintf(path, sizeof path, "%s", home);
    ZES_pathcat_n(path, sizeof path, "lib");
    ZES_pathcat_n(path, sizeof path, bind_file);
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    int32_t rc = sqlabndx(path, nullptr, &option, &ca);
    if (rc == -808)
        rc = sqlabndx(path, nullptr, &option, &ca);
    std::free(buffer);
    if (rc != 0 || ca.sqlcode < 0) {
        char message[1024] = {0};
        sqlaintp_api(message, sizeof message, 80, "db2sql.mo", &ca);
        ZES_print_zelerr(log, 0,
                         "S_bind_package Execute bind error (result = %d, sqlcode = %d, message = "
                         "%s)\n ",
                         rc, ca.sqlcode, message);
        return ZE_DBMS_ERROR;
    }
    return 0;
}
