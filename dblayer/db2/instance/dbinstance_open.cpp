// The open and close of a DB2 instance: the connection record of one
// engine connection, its two CLI connections, who is connected and which
// DB2 it is, the caches; released in a fixed order at close.
//
// The name constants of the layer are process-wide and always hold the same
// values; every open sets them again.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dbcache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dblayer_cache.h"
#include "dblog.h"
#include "dbname.h"
#include "dbraster.h"
#include "zel_errors.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelsys.h"
#include "zelwstr.h"

using namespace db2cli;

WCHAR DEFAULT_DATABASE_NAME_W[DB_NAME_UNITS + 1];
WCHAR PUBLIC_W[DB_NAME_UNITS + 1];
WCHAR ZEL_W[DB_NAME_UNITS + 1];
WCHAR ADMIN_USER_W[DB_NAME_UNITS + 1];
WCHAR ADMIN_DB_W[DB_NAME_UNITS + 1];
WCHAR ZEL_STATE_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_DELETED_AT_W[DB_NAME_UNITS + 1];
WCHAR ZEL_DELETES_ROW_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_OBJECTID_COL_W[DB_NAME_UNITS + 1];
WCHAR ZEL_XML_ID_W[DB_NAME_UNITS + 1];
WCHAR DB_DEFAULT_VERSION_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_ZEL_ADDS_ROW_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_COUNT_ROW_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_MIN_ZEL_STATE_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_MAX_ZEL_STATE_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_ZEL_DELETES_ROW_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_MIN_DELETED_AT_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_MAX_DELETED_AT_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_ZEL_ROW_ID_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_MIN_FROM_DATE_W[DB_NAME_UNITS + 1];
WCHAR ZEL_PDQ_MAX_TO_DATE_W[DB_NAME_UNITS + 1];
WCHAR SESSION_USER_W[DB_NAME_UNITS + 1];

namespace {

constexpr int kBadLogin = -9;
constexpr int kNoDataSource = -158;
constexpr int kBadDatabase = -162;

void dboSet(WCHAR* constant, const char* value) {
    ZES_WCharsFromAChars(constant, value, -1); // every value is shorter than the constant
}

void dboSetNameConstants() {
    static const struct {
        WCHAR* constant;
        const char* value;
    } kNames[] = {{DEFAULT_DATABASE_NAME_W, "zel"},
                  {PUBLIC_W, "PUBLIC"},
                  {ZEL_W, "zel"},
                  {ADMIN_USER_W, "zel"},
                  {ADMIN_DB_W, "db2gse"},
                  {ZEL_STATE_ID_W, "ZEL_STATE_ID"},
                  {ZEL_DELETED_AT_W, "DELETED_AT"},
                  {ZEL_DELETES_ROW_ID_W, "ZEL_DELETES_ROW_ID"},
                  {ZEL_OBJECTID_COL_W, "OBJECTID"},
                  {ZEL_XML_ID_W, "zel_xml_id"},
                  {DB_DEFAULT_VERSION_W, "DEFAULT"},
                  {ZEL_PDQ_ZEL_ADDS_ROW_ID_W, "ZEL_ADDS_ROW_ID"},
                  {ZEL_PDQ_COUNT_ROW_ID_W, "COUNT_ROW_ID"},
                  {ZEL_PDQ_MIN_ZEL_STATE_ID_W, "MIN_ZEL_STATE_ID"},
                  {ZEL_PDQ_MAX_ZEL_STATE_ID_W, "MAX_ZEL_STATE_ID"},
                  {ZEL_PDQ_ZEL_DELETES_ROW_ID_W, "ZEL_DELETES_ROW_ID"},
                  {ZEL_PDQ_MIN_DELETED_AT_W, "MIN_DELETED_AT"},
                  {ZEL_PDQ_MAX_DELETED_AT_W, "MAX_DELETED_AT"},
                  {ZEL_PDQ_ZEL_ROW_ID_W, "ZEL_ROW_ID"},
                  {ZEL_PDQ_MIN_FROM_DATE_W, "MIN_FROM_DATE"},
                  {ZEL_PDQ_MAX_TO_DATE_W, "MAX_TO_DATE"},
                  {SESSION_USER_W, "session"}};
    for (const auto& n : kNames)
        dboSet(n.constant, n.value);
}

bool dboStateIs(const WCHAR* state, const char* wanted) {
    for (int i = 0; i < 5; ++i)
        if (state[i] != static_cast<unsigned char>(wanted[i]))
            return false;
    return true;
}

bool dboEmpty(const WCHAR* s) {
    return s == nullptr || *s == 0;
}

// One text of the DBMS: 0 for a plain success.
int dboInfo(_DB_ConnectionRecord* conn, SQLUSMALLINT type, WCHAR* out, int units) {
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfoW(conn->main_hdbc, type, out,
                                     static_cast<SQLSMALLINT>(units * sizeof(WCHAR)), &length);
    out[units - 1] = 0;
    return rc == SQL_SUCCESS ? 0 : DB_CLI_ERR_DBMS;
}

// The handles of a connection that did not come about go without a commit
// (the close's disconnect then finds none).
void dboDropHandles(_DB_ConnectionRecord* conn) {
    for (SQLHDBC* hdbc : {&conn->main_hdbc, &conn->second_hdbc}) {
        if (*hdbc == nullptr)
            continue;
        SQLDisconnect(*hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, *hdbc);
        *hdbc = nullptr;
    }
    for (SQLHENV* henv : {&conn->main_henv, &conn->second_henv}) {
        if (*henv != nullptr)
            SQLFreeHandle(SQL_HANDLE_ENV, *henv);
        *henv = nullptr;
    }
    conn->hdbc = nullptr;
    conn->henv = nullptr;
}

// Steps 2 to 12 of the open on a new zero-filled record.
int dboOpen(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* user,
            const WCHAR* password, const DB_ServerLink* callbacks, int threaded, ZE_ERRLOG* log) {
    // 2. Its first values.
    if (callbacks != nullptr)
        conn->server_link = *callbacks;
    conn->error_log = log;
    conn->dbms_clock_known = 0; // measured by the first read of the DBMS time
    conn->current_user[0] = 0;
    conn->admin_password[0] = 0;
    conn->database_name[0] = 0;
    conn->current_database[0] = 0;
    conn->opened_as_dba = 0;
    ZES_wstrcpy(conn->instance_schema, u"ZEL");
    conn->brokered = threaded == 0 ? 1 : 0;

    // 3. The database, with a code page after a semicolon.
    WCHAR given[DB_DBNAME_UNITS] = {0};
    if (database != nullptr)
        ZES_wstrncpy(given, database, DB_DBNAME_UNITS - 1);
    for (int i = 0; given[i]; ++i) {
        if (given[i] != u';')
            continue;
        WCHAR setting[DB_DBNAME_UNITS + 16];
        ZES_wsprintf(setting, "DB2CODEPAGE=%U", given + i + 1);
        // The environment keeps every text put into it: the same code page
        // again is not put a second time.
        const char* current = std::getenv("DB2CODEPAGE");
        char wanted[DB_DBNAME_UNITS] = {0};
        ZES_ACharsFromWChars(wanted, given + i + 1, -1);
        if (current == nullptr || std::strcmp(current, wanted) != 0)
            ZES_putenvW(setting);
        given[i] = 0;
        break;
    }

    // 4. and 5. The administrator database; the database to open.
    WCHAR admin[DB_DBNAME_UNITS] = {0};
    ZES_GetAdmnDatabase(nullptr, 1, "DB2", admin, DB_DBNAME_UNITS);
    WCHAR chosen[DB_DBNAME_UNITS] = {0};
    if (conn->server_link.server_ctx != nullptr && std::getenv("VLB_ZEL") == nullptr) {
        if (!dboEmpty(given) && ZES_wstrcmp(given, u"null=database") != 0 &&
            ZES_wstrcasecmp(given, admin) != 0)
            return kBadDatabase;
        ZES_wstrcpy(chosen, admin);
    } else {
        ZES_wstrcpy(chosen, given);
    }

    // 6. Connect.
    ZES_wstrcpy(conn->database_name, chosen);
    const DB_CliErrorRecord e = db_connect(conn, user, password, chosen);
    if (e.status != 0 && e.status != 1) {
        dboDropHandles(conn);
        if (dboStateIs(e.sqlstate, "08001"))
            return kBadLogin;
        if (dboStateIs(e.sqlstate, "08004"))
            return kNoDataSource;
        if (e.status == kBadDatabase || e.status == kBadLogin)
            return e.status;
        ZES_print_zelerr(log, 0, "DB_open_instance() db_connect error: %d\n", e.status);
        return DB_CLI_ERR_DBMS;
    }

    // 7. Who is connected.
    DB_instance_get_real_user(conn, conn->current_user);

    // 8. Which DB2.
    WCHAR dbname[16] = {0};
    if (dboInfo(conn, SQL_DATABASE_NAME, dbname, 16) != 0 ||
        dboInfo(conn, SQL_DBMS_NAME, conn->dbms_name, 80) != 0 ||
        dboInfo(conn, SQL_DBMS_VER, conn->dbms_version, 80) != 0)
        return DB_CLI_ERR_DBMS;
    ZES_wstrcpy(conn->current_database, dbname);
    char version[80] = {0};
    ZES_ACharsFromWChars(version, conn->dbms_version, 79);
    int major = 0, minor = 0, level = 0;
    if (std::sscanf(version, "%2d.%2d.%4d", &major, &minor, &level) >= 1) {
        conn->db2_major = major;
        conn->db2_minor = minor;
        conn->db2_level = level;
    }

    // 9. The caches.
    db_cache_init(conn);
    int rc = db_describe_cache_init(conn);
    if (rc != 0)
        return rc;

    // 10. Traces and the log-cursor switch.
    rc = S_check_session_trace(conn);
    if (rc == 0)
        rc = S_check_disable_logcursor(conn);
    if (rc != 0)
        return rc;

    // 11. The name constants.
    dboSetNameConstants();
    S_version_constraints_init_utf16();
    conn->deletes_table = 0;

    // 12.
    ZES_print_zelerr(log, 0, "Instance initialized for %U . . .\n", user ? user : u"");
    return 0;
}

} // namespace

// A failed open releases what it set up (connections included) and leaves
// the out argument null: no caller uses the record of a failed open.
int DB_instance_open(void* /*configuration*/, const WCHAR* /*instance_schema*/,
                     const WCHAR* database, const WCHAR* user, const WCHAR* password,
                     const DB_ServerLink* callbacks, int threaded, _DB_ConnectionRecord** out,
                     ZE_ERRLOG* log) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    // 1. The record.
    *out = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
    if (*out == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int rc = dboOpen(*out, database, user, password, callbacks, threaded, log);
    if (rc != 0) {
        DB_instance_close(*out);
        *out = nullptr;
    }
    return rc;
}

int DB_instance_open_as_dba(const void* configuration, const WCHAR* /*instance_schema*/,
                            const WCHAR* /*database*/, const WCHAR* password,
                            const DB_ServerLink* callbacks, _DB_ConnectionRecord** out,
                            ZE_ERRLOG* log) {
    WCHAR admin[DB_DBNAME_UNITS] = {0};
    ZES_GetAdmnDatabase(nullptr, 1, "DB2", admin, DB_DBNAME_UNITS);
    dboSet(ZEL_W, "zel");
    dboSet(ADMIN_USER_W, "zel");
    const int rc = DB_instance_open(const_cast<void*>(configuration), ZEL_W, admin, ADMIN_USER_W,
                                    password, callbacks, 0, out, log);
    if (rc == kBadLogin)
        return DB_ERR_BAD_DBA_PASSWORD;
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = *out;
    if (password != nullptr)
        ZES_wstrncpy(conn->admin_password, password, DB_NAME_UNITS);
    conn->admin_password[DB_NAME_UNITS] = 0;
    UPPERCASE(conn, conn->admin_password, DB_NAME_UNITS + 1);
    conn->opened_as_dba = 1;
    return 0;
}

int DB_instance_lock(_DB_ConnectionRecord*) {
    return 0;
}

int DB_instance_close(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return 0;
    db_close_state_parentage_scan(conn); // 1
    db_free_layer_fetch_area(conn);      // 2
    db_get_access_info_clear(conn);
    db_free_layers_cache(conn);
    db_xml_cache_free(conn);
    db_rastercolumn_cache_free(conn);
    db_raster_release(conn);
    db_free_scan_holders(conn);    // 3
    db_free_mark_statements(conn); // 4
    S_free_states_queries(conn);   // 5
    S_free_state_lineages_query(conn);
    S_free_zel_tables_modified_queries(conn);
    db_free_state_select_params(&conn->state_select_params); // 6
    db_free_statement_slots(conn);
    if (db_session_trace_active(conn)) // 7
        S_set_session_trace_info(conn);
    db_cache_free(conn); // 8
    db_describe_cache_free(conn, conn->error_log);
    db_cache_edit_free(conn);
    if (db_session_trace_active(conn)) { // 9
        db_session_trace_insert(conn);
        db_session_trace_free(conn);
    }
    if (conn->keyset_table_name[0] != 0) // 10
        DB_keysettable_remove(conn, conn->keyset_table_name);
    conn->keyset_table_name[0] = 0;
    if (conn->keyset != nullptr) {
        DB_KeysetId* id = conn->keyset->ids;
        while (id != nullptr) {
            DB_KeysetId* next = id->next;
            std::free(id);
            id = next;
        }
        std::free(conn->keyset);
        conn->keyset = nullptr;
    }
    db_free_SQLstring_pool(conn); // 11
    db_dbtune_free(conn);
    db_free_logfile_config(conn);
    db_log_release(conn);
    S_free_wstr_pool(conn);
    S_free_astr_pool(conn);
    db_disconnect(conn); // 12
    db_connection_release(conn);
    std::free(conn); // 13
    return 0;
}
