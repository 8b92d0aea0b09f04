// The storage keywords (DBTUNE) between the table and a keyword file in the
// etc directory of ZELHOME: loaded at setup and by an import, written out by
// an export; and the server configuration rows loaded from a record.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbroutine.h"
#include "dbspmsg.h"
#include "dbsvr_config.h"
#include "dbsystab.h"
#include "zel_errors.h"
#include "zeldb_catalog.h"
#include "zeldb_instance.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

enum {
    kNoZelHome = -95,
    // The truncation's answer for a missing table: the engine's -37 by the
    // procedures' convention, or the database's own code for an unknown name.
    kTruncNoTable = -20037,
    kTruncUnknownName = -204
};

// The keyword file's path: ZELHOME, "/", "etc", "/" and the name. False
// without ZELHOME (warned); a name with a path separator is refused (-66)
// before any file is touched.
int homeFile(_DB_ConnectionRecord* conn, const WCHAR* name, std::u16string& path) {
    if (name == nullptr || name[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    for (const WCHAR* p = name; *p != 0; ++p)
        if (*p == u'/' || *p == u'\\')
            return ZE_INVALID_PARAM_VALUE;
    const char* home = ZES_getenv("ZELHOME");
    if (home == nullptr || home[0] == 0) {
        ZES_print_zelerr(conn->error_log, 1, "WARNING: ZELHOME environment variable not found.\n");
        return kNoZelHome;
    }
    path.clear();
    for (const char* p = home; *p != 0; ++p)
        path += static_cast<char16_t>(static_cast<unsigned char>(*p));
    path += u"/etc/";
    path += name;
    return 0;
}

} // namespace

int DB_instance_load_dbtune_table(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                                  _DB_DbtuneFailedRow* failed_row) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string path;
    int rc = homeFile(conn, file_name, path);
    if (rc != 0)
        return rc;
    ZE_DBTUNEKEYWORD** keywords = nullptr;
    int count = 0;
    rc = ZES_dbtuneinfo_read_file(&keywords, &count, path.c_str(), nullptr);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "Warning: Unable to read dbtune data file \"%U\" for insert. Inserting "
                         "default values (ret = %d)\n",
                         path.c_str(), rc);
        keywords = nullptr;
        count = 0;
    }
    rc = DB_dbtune_insert(conn, keywords, count, 0, failed_row);
    if (keywords != nullptr)
        ZES_dbtunekeywordinfo_free_list(keywords, count);
    return rc;
}

int DB_instance_import_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                              _DB_DbtuneFailedRow* failed_row) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string path;
    int rc = homeFile(conn, file_name, path);
    if (rc != 0)
        return rc;
    WCHAR procedure[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_trunc_dbtune", nullptr, procedure);
    ZES_wsprintf(call, "call %U (?,?)", procedure);
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, call);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    const bool no_table =
        msg.failed() && (msg.code == kTruncNoTable || msg.code == kTruncUnknownName);
    if (msg.failed() && !no_table) {
        ZES_print_zelerr(conn->error_log, 0, "Error: Could not truncate DBTUNE Table: %d\n",
                         static_cast<int>(msg.code));
        WCHAR what[DB_NAME_OUT_UNITS + 40];
        ZES_wsprintf(what, "Error executing stored procedure %U", procedure);
        rc = db_sp_call_status(conn, &def, msg.code, msg.code_ind, msg.textOr(what), procedure);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    if (no_table) {
        // Made with the storage of the DATA_DICTIONARY keyword.
        ZES_DBTUNE_SYSCONFIG storage;
        std::memset(&storage, 0, sizeof storage);
        const int read = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", &storage);
        if (read != 0)
            ZES_print_zelerr(conn->error_log, 0, " DB_read_system_tab_storage_config ERROR: %d\n",
                             read);
        DB_instance_clear_xerr(conn);
        if ((rc = DB_instance_dbtune_table_create(conn, &storage)) != 0)
            return rc;
    }
    rc = DB_instance_load_dbtune_table(conn, file_name, failed_row);
    if (rc != 0)
        db_transaction_rollback(conn);
    return rc;
}

int DB_instance_export_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    ZE_DBTUNEKEYWORD** keywords = nullptr;
    int count = 0;
    int rc = DB_dbtune_get_list(conn, nullptr, nullptr, &keywords, &count);
    if (rc != 0)
        return rc;
    if (keywords == nullptr || count == 0) {
        if (keywords != nullptr)
            ZES_dbtunekeywordinfo_free_list(keywords, count);
        return 0;
    }
    std::u16string path;
    rc = homeFile(conn, file_name, path);
    if (rc == 0)
        rc = ZES_dbtuneinfo_write_file(keywords, count, path.c_str());
    ZES_dbtunekeywordinfo_free_list(keywords, count);
    return rc;
}

int DB_instance_load_svr_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                      ZE_SERVERCONFIG_ERRORW* failed_row) {
    return db_insert_server_config_table(conn, cfg, failed_row);
}
