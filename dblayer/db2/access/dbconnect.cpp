/*
 * Opens, sets up, switches between and closes the two CLI connections held in a connection record,
 * and commits or rolls back on them. Nearly all work goes through the current pair, henv and hdbc,
 * which is a plain copy of either the main or the second handles; statements, transaction ends and
 * diagnostics follow whichever pair was copied last. db_connect allocates both pairs, connects the
 * main one, then the second, and finishes with the driver set-up and the function path.
 * db_disconnect runs the other way: held statements first, then a commit and release for each
 * pair. Code that switches to the second pair has to switch back before it returns, or the
 * client's later work would land in the wrong transaction.
 */
#include "dbconnect.h"
#include "dbenv_flags.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cpgcnv.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbstate_select_lineage.h"
#include "dbtrans.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// The schema is appended after the existing path, so unqualified function names still resolve in
// the earlier schemas first. The path is a special register of one connection, so the statement
// has to run on each of them.
const char kFunctionPath[] = "set CURRENT FUNCTION PATH = CURRENT FUNCTION PATH, 'db2gse'";

// Zeroes the whole record first, so message and SQLSTATE are empty strings and callers can fill
// them without writing a terminator.
DB_CliErrorRecord db2_ok(int status) {
    DB_CliErrorRecord e;
    std::memset(&e, 0, sizeof e);
    e.status = status;
    return e;
}

// The record of a failing call on the current connection (or on stmt),
// recorded as the connection's extended error, status -51.
DB_CliErrorRecord db2_connect_failure(_DB_ConnectionRecord* conn, SQLHSTMT* stmt, int rc) {
    // The diagnostic is fetched before anything else runs on the handle, since a further CLI call
    // on it would discard the text. dberr gets the record with the status odbc_error gave it; only
    // the returned record carries DB_CLI_ERR_DBMS.
    DB_CliErrorRecord e = odbc_error(conn, stmt, rc);
    dberr(conn, e);
    e.status = DB_CLI_ERR_DBMS;
    return e;
}

// Copies at most units - 1 characters and then terminates: with units 4, "abcdef" becomes "abc". A
// null src gives an empty string. units must be at least 1, because the terminator is written in
// every case.
void db2_copy(WCHAR* dst, const WCHAR* src, size_t units) {
    size_t n = 0;
    while (src && n + 1 < units && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
}

bool db2_empty(const WCHAR* s) {
    return !s || !*s;
}

// Called before SQLConnectW, so that manual commit holds from the first statement on. A failure is
// only logged and the connect goes on.
void db2_autocommit_off(_DB_ConnectionRecord* conn, SQLHDBC hdbc, const WCHAR* database) {
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(hdbc, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        ZES_print_zelerr(conn->error_log, 0,
                         "db_connect (%U), Error setting SQL_AUTOCOMMIT option\n", database);
}

// The database configuration's code page; the UTF-8 flag for 1208.
void db2_read_codepage(_DB_ConnectionRecord* conn) {
    int16_t codepage = 0, country = 0;
    char codeset[16] = {0}, territory[8] = {0};
    db2CfgParam params[4] = {{SQLF_DBTN_CODEPAGE, reinterpret_cast<char*>(&codepage), 0},
                             {SQLF_DBTN_CODESET, codeset, 0},
                             {SQLF_DBTN_COUNTRY, reinterpret_cast<char*>(&country), 0},
                             {SQLF_DBTN_TERRITORY, territory, 0}};
    // The configuration call takes an 8-bit name, so the wide database name is converted first.
    char dbname[DB_DBNAME_UNITS] = {0};
    ZES_ACharsFromWChars(dbname, conn->current_database, -1);
    db2Cfg cfg{4, params, db2CfgDatabase | db2CfgDelayed, dbname};
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    db2CfgGet(db2Version810, &cfg, &ca);
    // A negative or positive sqlcode other than 100 counts as a failure: it is recorded as the
    // extended error, and db_codepage and utf8 keep their earlier values. The function returns
    // nothing, so db_connect carries on regardless.
    if (ca.sqlcode != 0 && ca.sqlcode != 100) {
        DB_CliErrorRecord e = db2_ok(DB_CLI_ERR_DBMS);
        e.native_error = ca.sqlcode;
        char text[DB_CLI_SP_MSG_BYTES + 1] = {0};
        int32_t n = sqlaintp_api(text, DB_CLI_SP_MSG_BYTES, DB_CLI_SP_LINE_WIDTH, "db2sql.mo", &ca);
        // The loop stops one unit short of the buffer, and the zeroed record supplies the
        // terminator. The cast to unsigned char keeps bytes above 127 from being sign-extended
        // into wrong wide characters.
        for (int32_t i = 0; i < n && i < DB_CLI_ERR_MSG_UNITS - 1 && text[i]; ++i)
            e.message[i] = static_cast<unsigned char>(text[i]);
        for (int i = 0; i < SQL_SQLSTATE_SIZE; ++i)
            e.sqlstate[i] = static_cast<unsigned char>(ca.sqlstate[i]);
        dberr(conn, e);
        return;
    }
    // The API delivers a signed 16-bit number. Going through uint16_t keeps large code pages
    // positive: 65001 arrives as -535 and is stored as 65001 again.
    conn->db_codepage = static_cast<uint16_t>(codepage);
    conn->utf8 = conn->db_codepage == 1208 ? 1 : 0;
}

} // namespace

// Checks the main connection's driver and reads how it quotes character literals. The capability
// tests form one else-if chain, so at most one shortcoming is logged, and none of them changes the
// result. Only the literal look-up below can make the returned status non-zero.
DB_CliErrorRecord S_db_init(_DB_ConnectionRecord* conn) {
    ZE_ERRLOG* log = conn->error_log;
    SQLHDBC hdbc = conn->main_hdbc;
    SQLUSMALLINT small = 0;
    SQLINTEGER word = 0;
    SQLUSMALLINT supported = SQL_FALSE;
    if (!SQL_SUCCEEDED(SQLGetInfoW(hdbc, SQL_ODBC_API_CONFORMANCE, &small, sizeof small, nullptr)))
        ZES_print_zelerr(log, 0, "Driver does not have required level 1 ODBC API support.\n");
    else if (!SQL_SUCCEEDED(SQLGetFunctions(hdbc, SQL_API_SQLDATASOURCES, &supported)) ||
             supported != SQL_TRUE)
        ZES_print_zelerr(log, 0,
                         "Driver does not have required level 2 ODBC API function "
                         "SQLDataSources.\n");
    else if (!SQL_SUCCEEDED(
                 SQLGetInfoW(hdbc, SQL_ODBC_SQL_CONFORMANCE, &small, sizeof small, nullptr)))
        ZES_print_zelerr(log, 0, "Driver does not have required core ODBC grammar support.\n");
    else if (!SQL_SUCCEEDED(
                 SQLGetInfoW(hdbc, SQL_POSITIONED_STATEMENTS, &word, sizeof word, nullptr)) ||
             (word & (SQL_PS_POSITIONED_UPDATE | SQL_PS_SELECT_FOR_UPDATE)) !=
                 (SQL_PS_POSITIONED_UPDATE | SQL_PS_SELECT_FOR_UPDATE))
        ZES_print_zelerr(log, 0,
                         "Driver does not have required positioned statement ODBC support.\n");

    DB_CliErrorRecord result = db2_ok(0);
    SQLHSTMT stmt = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt);
    SQLLEN prefix_len = 0, suffix_len = 0;
    if (SQL_SUCCEEDED(rc))
        rc = SQLGetTypeInfoW(stmt, SQL_VARCHAR);
    // Columns 4 and 5 of the type information are the literal prefix and suffix. Buffer sizes are
    // passed in bytes, as SQLBindCol expects, and leave room for two characters and a terminator.
    if (SQL_SUCCEEDED(rc))
        rc = SQLBindCol(stmt, 4, SQL_C_WCHAR, conn->literal_prefix, sizeof conn->literal_prefix,
                        &prefix_len);
    if (SQL_SUCCEEDED(rc))
        rc = SQLBindCol(stmt, 5, SQL_C_WCHAR, conn->literal_suffix, sizeof conn->literal_suffix,
                        &suffix_len);
    if (SQL_SUCCEEDED(rc)) {
        // An empty result set counts as an error too, because SQL_NO_DATA does not pass
        // SQL_SUCCEEDED.
        rc = SQLFetch(stmt);
        if (!SQL_SUCCEEDED(rc))
            ZES_print_zelerr(log, 0, "Error in determining driver's literal prefix and suffix\n");
    }
    if (!SQL_SUCCEEDED(rc)) {
        result = odbc_error(conn, stmt ? &stmt : nullptr, rc);
        // Makes sure that a failure for which odbc_error reports status 0 is not taken for success
        // by db_connect.
        if (result.status == 0)
            result.status = SQL_ERROR;
        ZES_print_zelerr(log, 0, "DB_init error %ld\n", static_cast<long>(rc));
        dberr(conn, result);
    }
    // For a NULL column the driver sets only the indicator and leaves the buffer alone, so the
    // text is emptied here.
    if (prefix_len == SQL_NULL_DATA)
        conn->literal_prefix[0] = 0;
    if (suffix_len == SQL_NULL_DATA)
        conn->literal_suffix[0] = 0;
    conn->literal_prefix[DB_LITERAL_UNITS - 1] = 0;
    conn->literal_suffix[DB_LITERAL_UNITS - 1] = 0;
    if (stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLUSMALLINT txn = 0;
    SQLGetInfoW(hdbc, SQL_TXN_CAPABLE, &txn, sizeof txn, nullptr);
    conn->driver_initialized = 1;
    return result;
}

namespace {

// The Spatial Extender's schema on the function path of one connection.
DB_CliErrorRecord db2_set_function_path(_DB_ConnectionRecord* conn, SQLHDBC hdbc) {
    SQLHSTMT stmt = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt);
    if (!SQL_SUCCEEDED(rc))
        return db2_connect_failure(conn, nullptr, rc);
    // sizeof counts the terminator, and the statement is plain ASCII, so one wide unit per byte is
    // exactly enough.
    WCHAR text[sizeof kFunctionPath];
    ZES_WCharsFromAChars(text, kFunctionPath, -1);
    rc = SQLExecDirectW(stmt, text, SQL_NTS);
    DB_CliErrorRecord result = db2_ok(0);
    // The failure record is built before the statement is freed, because the diagnostic belongs to
    // the statement handle.
    if (!SQL_SUCCEEDED(rc))
        result = db2_connect_failure(conn, &stmt, rc);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
}

} // namespace

// Only the handle values are copied, so this must run after the second pair has been allocated. A
// statement allocated earlier stays on the connection it was made on.
void db_use_second_connection(_DB_ConnectionRecord* conn) {
    conn->henv = conn->second_henv;
    conn->hdbc = conn->second_hdbc;
}

void db_use_main_connection(_DB_ConnectionRecord* conn) {
    conn->henv = conn->main_henv;
    conn->hdbc = conn->main_hdbc;
}

// database is both input and output: it must point to a buffer of DB_DBNAME_UNITS units even when
// empty, because the chosen alias is written back into it. An empty name takes ZEL_DATABASE or
// else "zel", the text "null=database" takes the record's database_name, and another name must
// match database_name apart from case, or -162 is returned. These checks come before the first
// allocation, so a refusal leaves no handles behind. After a later failure the handles already
// made stay in the record for db_disconnect.
DB_CliErrorRecord db_connect(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* password,
                             WCHAR* database) {
    static const WCHAR kNullDatabase[] = u"null=database";
    ZE_ERRLOG* log = conn->error_log;
    if (db2_empty(database)) {
        const char* alias = ZES_getenv("ZEL_DATABASE");
        if (!alias || !*alias)
            alias = "zel";
        size_t i = 0;
        for (; alias[i] && i + 1 < DB_DBNAME_UNITS; ++i)
            database[i] = static_cast<unsigned char>(alias[i]);
        database[i] = 0;
    } else if (ZES_wstrcmp(database, kNullDatabase) == 0) {
        db2_copy(database, conn->database_name, DB_DBNAME_UNITS);
    } else if (ZES_wstrcasecmp(database, conn->database_name) != 0) {
        return db2_ok(-162);
    }
    if (db2_empty(user) && conn->brokered) {
        ZES_print_zelerr(log, 0,
                         "db_connect (%d), Operating system authentication not supported for "
                         "tovren brokered connections.\n",
                         -9);
        return db2_ok(-9);
    }
    // Null becomes an empty string because the lengths of both texts are taken below.
    if (!user)
        user = u"";
    if (!password)
        password = u"";

    // The main pair, then the second pair, each with autocommit off.
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &conn->henv);
    if (!SQL_SUCCEEDED(rc)) {
        ZES_print_zelerr(log, 0, "db_connect (%U), Error allocating environment\n", database);
        return db2_connect_failure(conn, nullptr, rc);
    }
    // The main handles are allocated in the current fields and then copied, so the main pair is
    // already current when a failure has to be diagnosed.
    conn->main_henv = conn->henv;
    rc = SQLAllocHandle(SQL_HANDLE_DBC, conn->henv, &conn->hdbc);
    if (!SQL_SUCCEEDED(rc)) {
        ZES_print_zelerr(log, 0, "db_connect (%U), Error allocating connection\n", database);
        return db2_connect_failure(conn, nullptr, rc);
    }
    db2_autocommit_off(conn, conn->hdbc, database);
    conn->main_hdbc = conn->hdbc;
    rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &conn->second_henv);
    if (!SQL_SUCCEEDED(rc)) {
        ZES_print_zelerr(log, 0, "db_connect (%U), Error allocating environment2\n", database);
        return db2_connect_failure(conn, nullptr, rc);
    }
    rc = SQLAllocHandle(SQL_HANDLE_DBC, conn->second_henv, &conn->second_hdbc);
    if (!SQL_SUCCEEDED(rc)) {
        ZES_print_zelerr(log, 0, "db_connect (%U), Error allocating connection\n", database);
        return db2_connect_failure(conn, nullptr, rc);
    }
    db2_autocommit_off(conn, conn->second_hdbc, database);

    // The environment's switches count from each connect.
    db_env_flags_reread();
    // SQLConnectW takes lengths in characters, without the terminator: "zel" gives 3.
    const auto units = [](const WCHAR* s) { return static_cast<SQLSMALLINT>(ZES_wstrlen(s)); };
    rc = SQLConnectW(conn->main_hdbc, database, units(database), user, units(user), password,
                     units(password));
    if (!SQL_SUCCEEDED(rc))
        return db2_connect_failure(conn, nullptr, rc);
    db2_read_codepage(conn);
    rc = SQLConnectW(conn->second_hdbc, database, units(database), user, units(user), password,
                     units(password));
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostic is the second handle's.
        db_use_second_connection(conn);
        DB_CliErrorRecord e = db2_connect_failure(conn, nullptr, rc);
        db_use_main_connection(conn);
        return e;
    }

    DB_CliErrorRecord result = S_db_init(conn);
    if (result.status == 0)
        result.status = rc;
    // A DB2 user's default function path already contains the schema named after that user, so
    // DB2GSE needs no addition. For other users both connections must succeed; the first failure
    // is returned.
    if (result.status == 0 && ZES_wa_strcasecmp(user, "DB2GSE", nullptr, 1) != 0) {
        DB_CliErrorRecord path = db2_set_function_path(conn, conn->main_hdbc);
        if (path.status == 0)
            path = db2_set_function_path(conn, conn->second_hdbc);
        if (path.status != 0)
            return path;
    }
    return result;
}

DB_CliErrorRecord db_connect2(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* password,
                              WCHAR* database) {
    db_use_second_connection(conn);
    DB_CliErrorRecord result = db_connect(conn, user, password, database);
    db_use_main_connection(conn);
    return result;
}

// Fields that are null are skipped, so a connection that was only partly opened can be closed too.
DB_CliErrorRecord db_disconnect(_DB_ConnectionRecord* conn) {
    // Held statements go before their connection.
    db_trans_release(conn);
    // A connection whose commit fails (lost, most often) is rolled back and
    // still disconnected, so that its handles do not outlive the record.
    const auto release = [](SQLHENV& henv, SQLHDBC& hdbc, bool committed) -> bool {
        if (hdbc) {
            if (!committed)
                SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_ROLLBACK);
            // With autocommit off, SQLDisconnect is refused while a transaction is open, hence the
            // commit or rollback before it. Its failure counts only after a successful commit;
            // otherwise the handle is freed anyway. The connection handle must go before its
            // environment.
            if (!SQL_SUCCEEDED(SQLDisconnect(hdbc)) && committed)
                return false;
            if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_DBC, hdbc)))
                return false;
            hdbc = nullptr;
        }
        if (henv) {
            if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_ENV, henv)))
                return false;
            henv = nullptr;
        }
        return true;
    };
    db_use_main_connection(conn);
    // The commit acts on the current pair, so the switch has to come first. The null test keeps
    // the commit away from a connection that was never allocated.
    const bool main_committed = conn->main_hdbc && db_commit_ddlsql(conn) == 0;
    if (!release(conn->main_henv, conn->main_hdbc, main_committed))
        return db2_connect_failure(conn, nullptr, SQL_ERROR);
    db_use_second_connection(conn);
    const bool second_committed = conn->second_hdbc && db_commit_ddlsql(conn) == 0;
    if (!release(conn->second_henv, conn->second_hdbc, second_committed))
        return db2_connect_failure(conn, nullptr, SQL_ERROR);
    conn->henv = nullptr;
    conn->hdbc = nullptr;
    return db2_ok(0);
}

// ---- Transactions -------------------------------------------------------------

namespace {

// Ends the transaction of the current connection only. A failure is written to the error log and
// returned as DB_CLI_ERR_DBMS, without being set as the extended error; rollbacks are not counted
// in the statistics.
int db2_end_tran(_DB_ConnectionRecord* conn, SQLSMALLINT completion, const char* function) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conn->hdbc, completion);
    if (!SQL_SUCCEEDED(rc)) {
        DB_CliErrorRecord e = odbc_error(conn, nullptr, rc);
        ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", function, e.native_error,
                         e.sqlstate, function, e.message);
        return DB_CLI_ERR_DBMS;
    }
    if (completion == SQL_COMMIT)
        db_stats_count_commit(conn);
    return 0;
}

} // namespace

int db_commit_ddlsql(_DB_ConnectionRecord* conn) {
    return db2_end_tran(conn, SQL_COMMIT, "db_commit_ddlsql");
}

int db_rollback_ddlsql(_DB_ConnectionRecord* conn) {
    return db2_end_tran(conn, SQL_ROLLBACK, "db_rollback_ddlsql");
}

// Leaves the main pair current whatever was current before, so a caller already working on the
// second pair must select it again afterwards. db_rollback_ddlsql2 behaves the same way.
int db_commit_ddlsql2(_DB_ConnectionRecord* conn) {
    db_use_second_connection(conn);
    int rc = db_commit_ddlsql(conn);
    db_use_main_connection(conn);
    return rc;
}

int db_rollback_ddlsql2(_DB_ConnectionRecord* conn) {
    db_use_second_connection(conn);
    int rc = db_rollback_ddlsql(conn);
    db_use_main_connection(conn);
    return rc;
}

int db_transaction_commit(_DB_ConnectionRecord* conn) {
    return db_commit_ddlsql(conn);
}

int db_transaction_rollback(_DB_ConnectionRecord* conn) {
    return db_rollback_ddlsql(conn);
}

void db_connection_release(_DB_ConnectionRecord* conn) {
    if (!conn)
        return;
    if (conn->sql_stats) {
        std::free(conn->sql_stats->last_text);
        std::free(conn->sql_stats);
        conn->sql_stats = nullptr;
    }
    for (DB_LineageValueSet* set :
         {&conn->state_lineage_a, &conn->state_lineage_b, &conn->state_sublineage_a,
          &conn->state_sublineage_b, &conn->state_past_sublineage})
        db_SQLstring_free(&set->text);
    db_free_state_select_params(&conn->state_select_params);
    db_state_list_release(conn);
    // server_config may point to the caller's record or to own_server_config. It is cleared only
    // in the second case, so that it does not dangle after the free; a caller's record is neither
    // freed nor unlinked.
    if (conn->own_server_config != nullptr && conn->server_config == conn->own_server_config)
        conn->server_config = nullptr;
    std::free(conn->own_server_config);
    conn->own_server_config = nullptr;
}
