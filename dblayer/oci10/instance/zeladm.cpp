#include "zeladm.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbinstance_drop.h"
#include "dbinstance_io.h"
#include "dblayer_config.h"
#include "dblog_io.h"
#include "dbrev.h"
#include "dbsetup.h"
#include "dbsetup_tables.h"
#include "dbstate_tree_metadata.h"
#include "dbstate_tree_tables.h"
#include "dbversion_constraints.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

// The environment text of ZELADM_set_zelhome: the environment refers to it.
char g_zelhome_env[522];

// The engine environment and the administrator's connection: 0 with *conn
// open, else the failure with nothing left open.
int openAsAdmin(const WCHAR* zelhome, const WCHAR* service, const char* dbms, const WCHAR* database,
                const WCHAR* connect, const WCHAR* owner, const WCHAR* user, const WCHAR* password,
                ZE_ERRLOG* error_log, _DB_ConnectionRecord** conn) {
    *conn = nullptr;
    int rc = S_initialize_DB_environment(zelhome, service, nullptr, 0);
    if (rc != 0)
        return rc;
    rc = S_connect_as_admin(dbms, database, connect, owner, user, password, error_log, conn);
    if (rc != 0) {
        DB_instance_close(*conn);
        *conn = nullptr;
    }
    return rc;
}

// The log-file handling of an open connection; a failure is reported and the
// connection closed.
int startLog(_DB_ConnectionRecord* conn, ZE_ERRLOG* error_log) {
    const int rc = DB_log_init(conn);
    if (rc != 0) {
        print_conn_error(conn, rc, "Unable to initialize logfile handling", error_log);
        DB_instance_close(conn);
    }
    return rc;
}

} // namespace

int DB_server_get_release(DB_ADMIN_REQUEST request) {
    if (!request.layer_release || !request.instance_release)
        return -66;
    _DB_ConnectionRecord* conn = nullptr;
    int rc = openAsAdmin(request.zelhome, request.service, request.dbms, request.database,
                         request.connect, request.owner, request.user, request.password,
                         request.error_log, &conn);
    if (rc != 0)
        return rc;
    std::memset(request.instance_release, 0, sizeof *request.instance_release);
    rc = DB_instance_get_release(conn, request.instance_release);
    if (rc != 0) {
        print_conn_error(conn, rc, "Error in getting ZEL server Release", request.error_log);
        DB_instance_close(conn);
        return rc;
    }
    DB_InstanceRelease* own = request.layer_release;
    std::memset(own, 0, sizeof *own);
    int major = 0, minor = 0, bugfix = 0;
    std::sscanf("9.2", "%d.%d.%d", &major, &minor, &bugfix);
    own->major = major;
    own->minor = minor;
    own->bugfix = bugfix;
    own->release = DB_SERVER_RELEASE;
    own->lowest_server_release = DB_SERVER_RELEASE_LOW;
    char product[DB_REV_TEXT_LEN] = {0}, date[DB_REV_TEXT_LEN] = {0}, build[DB_REV_TEXT_LEN] = {0};
    DB_dbms_get_rev(product, date, build);
    ZES_wsprintf(own->description, "%s %s %s", product, date, build);
    DB_instance_close(conn);
    return 0;
}

int DB_project_instance_delete(const WCHAR* service, const char* dbms, const WCHAR* database,
                               const WCHAR* connect, const WCHAR* owner, const WCHAR* user,
                               const WCHAR* password, const WCHAR* zelhome, ZE_ERRLOG* error_log) {
    _DB_ConnectionRecord* conn = nullptr;
    int rc = openAsAdmin(zelhome, service, dbms, database, connect, owner, user, password,
                         error_log, &conn);
    if (rc != 0)
        return rc;
    rc = DB_instance_delete_project_instance(conn);
    DB_instance_close(conn);
    return rc;
}

int DB_version_constraints_enforce(const WCHAR* service, const char* dbms, const WCHAR* database,
                                   const WCHAR* connect, const WCHAR* owner, const WCHAR* user,
                                   const WCHAR* password, const WCHAR* zelhome,
                                   ZE_ERRLOG* error_log, int32_t on, int32_t system_only) {
    _DB_ConnectionRecord* conn = nullptr;
    int rc = openAsAdmin(zelhome, service, dbms, database, connect, owner, user, password,
                         error_log, &conn);
    if (rc != 0)
        return rc;
    if (!on) {
        rc = DB_instance_disable_version_constraints(conn);
        if (rc != 0)
            print_conn_error(conn, rc, "Error disabling versioning referential integrity.\n",
                             error_log);
        DB_instance_close(conn);
        return rc;
    }
    rc = startLog(conn, error_log);
    if (rc != 0)
        return rc;
    ZES_DBTUNE_SYSCONFIG* storage = dbadm::newStorage();
    if (storage == nullptr) {
        DB_log_end(conn);
        DB_instance_close(conn);
        return -12;
    }
    const int read = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", storage);
    if (read != 0)
        print_conn_error(
            conn, read, "Warning: Unable to read system storage parameters from dbtune", error_log);
    rc = DB_instance_enforce_version_constraints(conn, storage, system_only);
    dbadm::freeStorage(storage);
    if (rc != 0)
        print_conn_error(conn, rc, "Error in enabling referential integrity constraints",
                         error_log);
    DB_log_end(conn);
    DB_instance_close(conn);
    return rc;
}

namespace {

// The frame of the state-tree entries: environment, administrator's
// connection, the log-file handling, the operation, its failure reported.
template <typename Operation>
int stateTreeEntry(const WCHAR* service, const char* dbms, const WCHAR* database,
                   const WCHAR* connect, const WCHAR* owner, const WCHAR* user,
                   const WCHAR* password, const WCHAR* zelhome, ZE_ERRLOG* error_log,
                   const char* failure, Operation operation) {
    _DB_ConnectionRecord* conn = nullptr;
    int rc = openAsAdmin(zelhome, service, dbms, database, connect, owner, user, password,
                         error_log, &conn);
    if (rc != 0)
        return rc;
    rc = startLog(conn, error_log);
    if (rc != 0)
        return rc;
    rc = operation(conn);
    if (rc != 0)
        print_conn_error(conn, rc, failure, error_log);
    DB_log_end(conn);
    DB_instance_close(conn);
    return rc;
}

} // namespace

int DB_server_state_tree_diagnose_metadata(const WCHAR* service, const char* dbms,
                                           const WCHAR* database, const WCHAR* connect,
                                           const WCHAR* owner, const WCHAR* user,
                                           const WCHAR* password, const WCHAR* zelhome,
                                           ZE_ERRLOG* error_log) {
    return stateTreeEntry(service, dbms, database, connect, owner, user, password, zelhome,
                          error_log, "Error while examining state tree",
                          [](_DB_ConnectionRecord* conn) {
                              const int rc = DB_instance_state_tree_diagnose_metadata(conn, stdout);
                              std::fflush(stdout);
                              return rc;
                          });
}

int DB_server_state_tree_repair_metadata(const WCHAR* service, const char* dbms,
                                         const WCHAR* database, const WCHAR* connect,
                                         const WCHAR* owner, const WCHAR* user,
                                         const WCHAR* password, const WCHAR* zelhome,
                                         ZE_ERRLOG* error_log) {
    return stateTreeEntry(
        service, dbms, database, connect, owner, user, password, zelhome, error_log,
        "Error while examining state tree",
        [](_DB_ConnectionRecord* conn) { return DB_instance_state_tree_repair_metadata(conn); });
}

int DB_server_state_tree_repair_tables(const WCHAR* service, const char* dbms,
                                       const WCHAR* database, const WCHAR* connect,
                                       const WCHAR* owner, const WCHAR* user, const WCHAR* password,
                                       const WCHAR* zelhome, const WCHAR* table_names,
                                       const WCHAR* version, ZE_ERRLOG* error_log) {
    return stateTreeEntry(
        service, dbms, database, connect, owner, user, password, zelhome, error_log,
        "Error while cleaning/repairing state tree", [&](_DB_ConnectionRecord* conn) {
            return DB_instance_state_tree_repair_tables(conn, table_names, version);
        });
}

int DB_server_state_tree_diagnose_tables(const WCHAR* service, const char* dbms,
                                         const WCHAR* database, const WCHAR* connect,
                                         const WCHAR* owner, const WCHAR* user,
                                         const WCHAR* password, const WCHAR* zelhome,
                                         const WCHAR* table_names, const WCHAR* version,
                                         ZE_ERRLOG* error_log) {
    return stateTreeEntry(
        service, dbms, database, connect, owner, user, password, zelhome, error_log,
        "Error while examining state tree", [&](_DB_ConnectionRecord* conn) {
            const int rc =
                DB_instance_state_tree_diagnose_tables(conn, table_names, version, stdout);
            std::fflush(stdout);
            return rc;
        });
}

int DB_GCDRULE_ChangeOwner(...) {
    return 0;
}
int DB_FixVLBProcedures(...) {
    return 0;
}

int ZELADM_are_we_admin() {
    const char* home = ZES_getenv("ZELHOME");
    if (!home || !*home) {
        std::fprintf(stderr, "$ZELHOME is not set.\n");
        return 0;
    }
    struct stat st;
    if (stat(home, &st) != 0) {
        std::fprintf(stderr, "$ZELHOME directory not found.\n");
        return 0;
    }
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) != 0 || !found)
        return 0;
    if (getuid() == st.st_uid)
        return 1;
    if (geteuid() == 0) {
        if (setuid(st.st_uid) != 0)
            return 0;
        return 1;
    }
    return 0;
}

int ZELADM_set_zelhome(const char* path) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (!path || std::strlen(path) > sizeof g_zelhome_env - sizeof "ZELHOME=")
        return -1;
    std::snprintf(g_zelhome_env, sizeof g_zelhome_env, "%s=%s", "ZELHOME", path);
    return ZES_putenv(g_zelhome_env);
}

int ZELADM_zelhome_exists() {
    const char* home = ZES_getenv("ZELHOME");
    if (!home || !*home)
        return 0;
    struct stat st;
    return stat(home, &st) == 0 ? 1 : 0;
}
