#include "dbsetup.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinit.h"
#include "dbinstance_io.h"
#include "dbinstance_list.h"
#include "dbrev.h"
#include "dbs_systables.h"
#include "dbs_upgrade.h"
#include "dbsetup_tables.h"
#include "dbsvr_config.h"
#include "dbtable_util.h"
#include "dbutil.h"
#include "shared.h"
#include "zeladm.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

using dbadm::sqlf;

extern "C" {
int32_t Upgrade_release = 1;
int32_t quiet = 0;
}

namespace {

enum { kOracle = 1 };

std::string narrow(const WCHAR* text) {
    std::string out;
    if (!text)
        return out;
    size_t n = ZES_wstrlen(text);
    out.resize(n * 3 + 1);
    int len = 0;
    if (ZES_wstrtoUTF8(&out[0], static_cast<int>(out.size()), text, static_cast<int>(n), &len) != 0)
        return std::string();
    out.resize(static_cast<size_t>(len));
    return out;
}

bool empty(const WCHAR* text) {
    return !text || !*text;
}

// The error log's message with the extended error of the connection.
void logDbms(_DB_ConnectionRecord* conn, ZE_ERRLOG* log) {
    if (!conn)
        return;
    ZES_print_zelerr(log, 0, "DBMS error code: %d\n%U\n%U\n",
                     static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
                     conn->xerr.err_msg2);
}

// The database name buffer of the administration connection's link block
// (the entries run one at a time in one process).
WCHAR g_database_name[DB_NAME_UNITS + 1];

} // namespace

void S_print_privilege_text(const char* what, int blank) {
    std::printf("To %s your VelZEL for Oracle%s\nservice, you will also have to grant the "
                "following\nadditional permissions to the zel user to accomplish\nthe %s:\n\n",
                what, blank ? " " : "", what);
    static const char* const kPrivileges[] = {
        "CREATE SESSION",        "CREATE TABLE",       "CREATE PROCEDURE",
        "CREATE SEQUENCE",       "CREATE TRIGGER",     "UNLIMITED TABLESPACE",
        "CREATE TYPE",           "CREATE LIBRARY",     "CREATE PUBLIC SYNONYM",
        "DROP PUBLIC SYNONYM",   "ALTER ANY INDEX ",   "ALTER ANY TABLE",
        "ANALYZE ANY",           "CREATE ANY INDEX ",  "DROP ANY INDEX ",
        "CREATE ANY PROCEDURE ", "DROP ANY PROCEDURE", "CREATE ANY SEQUENCE",
        "DROP ANY SEQUENCE",     "CREATE ANY TRIGGER", "CREATE ANY VIEW",
        "DROP ANY TABLE",        "DROP ANY VIEW",      "EXECUTE ANY PROCEDURE",
        "SELECT ANY SEQUENCE",   "SELECT ANY TABLE",   "CREATE OPERATOR",
        "CREATE INDEXTYPE"};
    for (const char* p : kPrivileges)
        std::printf("  %s\n", p);
}

namespace {

void printPrivilegeText(const char* what) {
    S_print_privilege_text(what, 0);
}

// The fields of the defaults file's record in the server configuration.
void fromDefaults(const ServerConfigRecord& d, _ZE_ServerInfoRecord& s) {
    s.max_connections = d.connections;
    s.min_buf_size = d.minbufsize;
    s.max_buf_size = d.maxbufsize;
    s.min_buf_objects = d.minbufobjects;
    s.max_blob_size = d.maxblobsize;
    s.blob_mem = d.blobmem;
    s.autocommit = d.autocommit;
    s.max_initial_feats = d.maxinitialfeats;
    s.max_distinct = d.maxdistinct;
    s.stream_pool_size = d.streampoolsize;
    s.shape_pts_buf_size = d.shapeptsbufsize;
    s.attr_buf_size = d.attrbufsize;
    s.raster_buf_size = d.rasterbufsize;
    s.max_array_size = d.maxarraysize;
    s.max_array_bytes = d.maxarraybytes;
    s.max_time_diff = d.maxtimediff;
    s.state_caching = d.statecaching;
    s.state_autolocking = d.stateautolocking;
    s.layer_autolocking = d.layerautolocking;
    s.tcp_keepalive = d.tcpkeepalive;
    s.read_only = d.readonly;
    s.default_precision = d.defaultprecision;
    s.int64_types = d.int64types;
    s.tlm_interval = d.tlminterval;
    s.logfile_pool_size = d.logfilepoolsize;
    s.max_standalone_logs = d.maxstandalonelogs;
    s.allow_session_logfile = d.allowsessionlogfile;
    s.hold_logpool_tables = d.holdlogpooltables;
    s.large_id_block = d.largeidblock;
    s.small_id_block = d.smallidblock;
    s.errlog_mode = d.errlogmode;
    s.procstats = d.procstats;
    s.precision10 = d.precision10;
    s.detect8x_null_shape = d.detect8xnullshape;
    s.disable_autoreg = d.disableautoreg;
    s.disable_dc = d.disabledc;
    s.trim_locking = d.trimlockingtype;
    s.max_grids_per_feat = d.maxgridsperfeat;
    ZES_wstrncpy(s.temp_dir, d.temp_path, ZE_SERVERINFO_PATH_UNITS - 1);
}

void setUnused(WCHAR* path) {
    ZES_WCharsFromAChars(path, "UNUSED", -1);
}

} // namespace

// ---- Reports ----------------------------------------------------------------------------

void print_error(int code, const char* message, ZE_ERRLOG* error_log) {
    const char* text = ZES_error_text(code);
    ZES_print_zelerr(error_log, 0, "Error: %s (%d).\n", text ? text : "Unknown error", code);
    ZES_print_zelerr(error_log, 0, "Error: %s\n", message ? message : "");
}

void print_conn_error(_DB_ConnectionRecord* conn, int code, const char* message,
                      ZE_ERRLOG* error_log) {
    print_error(code, message, error_log);
    if (code != -51 || !conn)
        return;
    if (conn->xerr.err_msg1[0]) {
        ZES_print_zelerr(error_log, 0, "%U\n", conn->xerr.err_msg1);
        if (conn->xerr.err_msg2[0])
            ZES_print_zelerr(error_log, 0, "%U\n", conn->xerr.err_msg2);
    } else {
        ZES_print_zelerr(error_log, 0, "DBMS error (%d)\n", static_cast<int>(conn->xerr.ext_error));
    }
}

// ---- Environment and connection --------------------------------------------------------

int S_initialize_DB_environment(const WCHAR* zelhome, const WCHAR* service, char* service_out,
                                size_t service_capacity) {
    std::string home = narrow(zelhome);
    if (home.empty()) {
        const char* env = ZES_getenv("ZELHOME");
        if (env)
            home = env;
    }
    if (home.empty())
        return ZE_NO_ZELHOME;
    if (ZELADM_set_zelhome(home.c_str()) != 0)
        return ZE_NO_ZELHOME;
    if (!ZELADM_zelhome_exists())
        return ZE_INVALID_PATH;

    std::string name = narrow(service);
    if (name.empty()) {
        char first[256] = {0};
        if (Etc_service_get(home.c_str(), first, sizeof first) == 0 && first[0])
            name = first;
        else
            name = "ovin_zel";
    }
    if (service_out && service_capacity > 0) {
        std::strncpy(service_out, name.c_str(), service_capacity - 1);
        service_out[service_capacity - 1] = 0;
    }
    Etc_dbinit_set(home.c_str(), name.c_str(), ZES_getenv("ZELDBECHO") ? 1 : 0);
    return 0;
}

int S_connect_as_admin(const char* dbms, const WCHAR* database, const WCHAR* connect,
                       const WCHAR* owner, const WCHAR* user, const WCHAR* password,
                       ZE_ERRLOG* error_log, _DB_ConnectionRecord** conn) {
    *conn = nullptr;
    DB_ServerLink link;
    std::memset(&link, 0, sizeof link);
    link.server_data = const_cast<WCHAR*>(connect);
    std::memset(g_database_name, 0, sizeof g_database_name);
    if (database)
        ZES_wstrncpy(g_database_name, database, DB_NAME_UNITS);
    link.database_name = g_database_name;
    // Upper-casing of identifiers must not follow Turkish rules.
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale)
        locale = std::getenv("LC_CTYPE");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    if (locale && (std::strncmp(locale, "tr", 2) == 0 || std::strncmp(locale, "az", 2) == 0))
        link.client_locale = "en_US";

    const std::string product = dbms ? dbms : "";
    static const WCHAR kEmpty[] = {0};
    const WCHAR* pw = password ? password : kEmpty;
    if (product == "sqlserver" || product == "db2" || product == "informix")
        return DB_instance_open(nullptr, owner, connect, user, pw, &link, 0, conn, error_log);
    if (pw[0] && pw[0] != u'@')
        return DB_instance_open_as_dba(nullptr, owner, user, pw, &link, conn, error_log);
    if (product == "oracle" || product == "oracle9i" || product == "oracle10g")
        return DB_instance_open(nullptr, owner, connect, user, pw, &link, 1, conn, error_log);
    return DB_instance_open_as_dba(nullptr, owner, user, pw, &link, conn, error_log);
}

// ---- Configuration -----------------------------------------------------------------------

int check_configuration(_DB_ConnectionRecord* conn, DB_ADM_CONFIG* adm,
                        _ZE_ServerInfoRecord* server, int quiet_flag, ZE_ERRLOG* error_log) {
    if (!adm || !server)
        return -66;
    setUnused(adm->server.log_path);
    setUnused(server->log_path);
    std::memset(adm->server.temp_dir, 0, sizeof adm->server.temp_dir);
    std::memset(server->temp_dir, 0, sizeof server->temp_dir);
    std::memset(adm->temp, 0, sizeof adm->temp);

    ZES_SETUP_PATHS paths;
    std::memset(&paths, 0, sizeof paths);
    if (get_home_path(&paths) != 0 || !paths.home[0]) {
        if (!quiet_flag)
            ZES_print_zelerr(error_log, 0, "ERROR, Environment Variable: %s not defined.\n",
                             "ZELHOME");
        return -1;
    }

    if (DB_instance_svr_config_table_exists(conn) == 0) {
        int rc = DB_server_config_read(conn, 0, server);
        if (rc != 0) {
            if (!quiet_flag)
                ZES_print_zelerr(error_log, 0, "ERROR, Cannot Read SERVER_CONFIG table (%d)\n", rc);
            return rc;
        }
    } else {
        auto defaults = std::make_unique<ServerConfigRecord>();
        std::memset(defaults.get(), 0, sizeof *defaults);
        std::string path = std::string(paths.home) + "/etc/pelmox.defs";
        if (path.size() >= 524) {
            if (!quiet_flag)
                ZES_print_zelerr(error_log, 0, "ERROR, %s: Cannot access %s\n", "ZELHOME",
                                 paths.home);
            return -1;
        }
        ZES_initialize_serverinfo(server);
        int rc = read_configuration(defaults.get(), path.c_str(), DB_dbms_get_id(), quiet_flag);
        if (rc != 0 && rc != -280) {
            if (!quiet_flag)
                ZES_print_zelerr(error_log, 0,
                                 "ERROR, Cannot Read Defaults from pelmox.def File (%d)\n", rc);
            return rc;
        }
        fromDefaults(*defaults, *server);
        setUnused(server->log_path);
    }
    adm->server = *server;

    // TEMP: the configuration's, else ZELTMP, else /tmp.
    std::string temp = narrow(server->temp_dir);
    if (temp.empty() || validate_path(temp.c_str(), 1) != 0) {
        const char* env = ZES_getenv("ZELTMP");
        temp = env && *env ? env : "/tmp";
        if (temp.size() >= sizeof adm->temp || validate_path(temp.c_str(), 1) != 0) {
            if (!quiet_flag)
                ZES_print_zelerr(error_log, 0, "ERROR, %s: Cannot access %s\n", "ZELTMP",
                                 temp.c_str());
            return -1;
        }
    }
    std::strncpy(adm->temp, temp.c_str(), sizeof adm->temp - 1);

    if (std::strlen(paths.home) >= sizeof adm->zelhome ||
        validate_read_only_path(paths.home, 1) != 0) {
        if (!quiet_flag)
            ZES_print_zelerr(error_log, 0, "ERROR, %s: Cannot access %s\n", "ZELHOME", paths.home);
        return -1;
    }
    std::memcpy(adm->zelhome, paths.home, std::strlen(paths.home) + 1); // its length checked above
    if (ZES_chdir(paths.home) != 0) {
        int err = errno;
        if (!quiet_flag)
            ZES_print_zelerr(error_log, 0,
                             "ERROR, %d: Cannot set working directory to %s\n%s: %s\n", err,
                             paths.home, "chdir", std::strerror(err));
        return -1;
    }
    ZES_wstrfromUTF8(server->temp_dir, ZE_SERVERINFO_PATH_UNITS - 1, adm->temp,
                     static_cast<int>(std::strlen(adm->temp)), nullptr);
    ZES_wstrfromUTF8(server->home_path, ZE_SERVERINFO_PATH_UNITS - 1, adm->zelhome,
                     static_cast<int>(std::strlen(adm->zelhome)), nullptr);
    adm->server = *server;
    return 0;
}

// ---- Installation ------------------------------------------------------------------------

int ADM_install_release(_DB_ConnectionRecord* conn, const WCHAR* service, const WCHAR* owner,
                        int quiet_flag, _DB_SystemStorageConfig* storage, ZE_ERRLOG* error_log) {
    (void)owner;
    const char* home = ZES_getenv("ZELHOME");
    if (!home || !*home)
        return ZE_NO_ZELHOME;
    std::string service_name = narrow(service);
    if (service_name.empty()) {
        char first[256] = {0};
        if (Etc_service_get(home, first, sizeof first) == 0)
            service_name = first;
    }
    if (service_name.empty())
        service_name = "ovin_zel";
    auto adm = std::make_unique<DB_ADM_CONFIG>();
    auto server = std::make_unique<_ZE_ServerInfoRecord>();
    std::memset(adm.get(), 0, sizeof *adm);
    std::memset(server.get(), 0, sizeof *server);
    int rc = check_configuration(conn, adm.get(), server.get(), quiet_flag, error_log);
    if (rc != 0)
        return rc;

    rc = DB_instance_lock(conn);
    if (rc == -49) {
        ZES_print_zelerr(error_log, 0,
                         "Lock conflict detected for underlying database, either zelsetup\n");
        ZES_print_zelerr(error_log, 0,
                         "or another tovren is running, or someone is updating "
                         "the VERSION table.\n");
        return rc;
    }
    if (rc == -51) {
        ZES_print_zelerr(error_log, 0,
                         "Underlying DBMS error while attempting to lock database.\n");
        return rc;
    }

    // 2. The system tables.
    rc = DB_instance_system_tables_create(conn, storage);
    if (rc == -162 || rc == -158) {
        ZES_print_zelerr(error_log, 0,
                         "Warning: Invalid database to create VelZEL system tables: %d\n", rc);
        ZES_print_zelerr(error_log, 0,
                         " If installing instance database, check if a pre-90 zel database\n");
        ZES_print_zelerr(error_log, 0, " exists on the same server.\n");
        return rc;
    }
    if (rc != 0)
        return rc;

    // 3. The log-file pool table.
    rc = DB_instance_logfile_pool_tables_exist(conn, server->logfile_pool_size);
    if (rc == -37) {
        ZES_print_zelerr(error_log, 0, "LOGFILE_POOL tables being created...\n");
        rc = DB_instance_logfile_pool_tables_create(conn, storage, server->logfile_pool_size);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR in creating LOGFILE_POOL tables.\nError: %d\n",
                             rc);
            logDbms(conn, error_log);
            return -1;
        }
        ZES_print_zelerr(error_log, 0, "LOGFILE_POOL tables created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(error_log, 0,
                         "Unable to verify the existence of the LOGFILE_POOL table, error = %d.\n",
                         rc);
        logDbms(conn, error_log);
        return rc;
    }

    // 4. The id sequences.
    rc = DB_instance_shared_memory_create(conn, storage);
    if (rc != 0)
        return rc;

    // 5. DBMS functions.
    if (DB_instance_functions_exists(conn) != 0) {
        ZES_print_zelerr(error_log, 0, "DBMS functions being created...\n");
        rc = DB_instance_functions_create(conn);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR in creating system functions.\nError: %d\n", rc);
            logDbms(conn, error_log);
            return -1;
        }
        ZES_print_zelerr(error_log, 0, "DBMS functions created...\n");
    }

    // 6. DBTUNE.
    bool dbtune_created = false;
    rc = DB_instance_dbtune_table_exists(conn);
    if (rc == -37) {
        ZES_print_zelerr(error_log, 0, "DBTUNE table being created...\n");
        rc = DB_instance_dbtune_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR in creating dbtune table.\nError: %d\n", rc);
            logDbms(conn, error_log);
            return -1;
        }
        dbtune_created = true;
        ZES_print_zelerr(error_log, 0, "DBTUNE table created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(error_log, 0,
                         "Unable to verify the existence of the DBTUNE table, error = %d.\n", rc);
        logDbms(conn, error_log);
        return rc;
    }
    auto dropCreated = [&](bool dbtune, bool svrcfg) {
        ZE_ERRORW saved = conn->xerr;
        if (dbtune)
            DB_table_drop(conn, u"DBTUNE");
        if (svrcfg)
            DB_table_drop(conn, u"SERVER_CONFIG");
        conn->xerr = saved;
    };

    // 7. SERVER_CONFIG.
    bool svrcfg_created = false;
    rc = DB_instance_svr_config_table_exists(conn);
    if (rc == -37) {
        ZES_print_zelerr(error_log, 0, "SERVER_CONFIG tables being created...\n");
        rc = DB_instance_svr_config_tables_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR in creating SERVER_CONFIG table.\nError: %d\n",
                             rc);
            logDbms(conn, error_log);
            dropCreated(dbtune_created, false);
            return -1;
        }
        svrcfg_created = true;
        ZES_print_zelerr(error_log, 0, "SERVER_CONFIG tables created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(error_log, 0,
                         "Unable to verify the existence of the SERVER_CONFIG table, error = %d.\n",
                         rc);
        logDbms(conn, error_log);
        dropCreated(dbtune_created, false);
        return rc;
    }

    // 8. ZELNUMTAB.
    rc = DB_instance_system_multiset_exists(conn);
    if (rc == -1015) {
        ZES_print_zelerr(error_log, 0, "ZELNUMTAB type being created...\n");
        rc = DB_instance_system_multiset_create(conn);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR in creating ZELNUMTAB type.\nError: %d\n", rc);
            logDbms(conn, error_log);
            return -1;
        }
        ZES_print_zelerr(error_log, 0, "ZELNUMTAB type created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(error_log, 0,
                         "Unable to verify the existence of the ZELNUMTAB type, error = %d.\n", rc);
        logDbms(conn, error_log);
        return rc;
    }

    // 9. Stored procedures.
    rc = DB_instance_stored_procedures_exists(conn, 1);
    if (rc == 1 || rc == -450) {
        ZES_print_zelerr(error_log, 0, "DBMS stored procedures being created or updated...\n");
        rc = DB_instance_stored_procedures_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0,
                             "ERROR in creating system stored procedures.\nError: %d\n", rc);
            logDbms(conn, error_log);
            dropCreated(dbtune_created, svrcfg_created);
            return -1;
        }
        ZES_print_zelerr(error_log, 0, "DBMS stored procedures created or updated...\n");
    } else if (rc != 0) {
        return rc;
    }
    rc = DB_instance_package_entries_make(conn);
    if (rc != 0) {
        dropCreated(dbtune_created, svrcfg_created);
        return rc;
    }

    // 10. DBTUNE rows from the keyword file, for a table made by this run.
    if (dbtune_created) {
        _DB_DbtuneFailedRow failed;
        std::memset(&failed, 0, sizeof failed);
        rc = DB_instance_load_dbtune_table(conn, u"dbtune.zel", &failed);
        if (rc != 0 && rc != -287) {
            ZES_print_zelerr(error_log, 0, "ERROR in loading dbtune table.\nError: %d\n", rc);
            logDbms(conn, error_log);
            if (failed.keyword[0]) {
                ZES_print_zelerr(error_log, 0, "\n\tParameter %U of keyword %U failed to load.\n",
                                 failed.parameter, failed.keyword);
                ZES_print_zelerr(error_log, 0, "\tConfig Keyword: %U\n", failed.keyword);
                ZES_print_zelerr(error_log, 0, "\tParameter_name: %U\n", failed.parameter);
                ZES_print_zelerr(error_log, 0, "\tConfig_string : %U\n\n", failed.config_string);
            }
            dropCreated(dbtune_created, svrcfg_created);
            return -1;
        }
    }

    // 11. SERVER_CONFIG rows from the configuration, for a table made by this
    //     run.
    if (svrcfg_created) {
        ZE_SERVERCONFIG_ERRORW failed;
        std::memset(&failed, 0, sizeof failed);
        rc = DB_instance_load_svr_config_table(conn, server.get(), &failed);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR in loading server_config table.\nError: %d\n",
                             rc);
            logDbms(conn, error_log);
            if (failed.name[0]) {
                ZES_print_zelerr(error_log, 0, "\n\tProperty name %U failed to load,\n",
                                 failed.name);
                if (failed.text_value[0])
                    ZES_print_zelerr(error_log, 0, "\twith Property value: %U\n",
                                     failed.text_value);
                else
                    ZES_print_zelerr(error_log, 0, "\twith Property value: %d\n",
                                     static_cast<int>(failed.numeric_value));
            }
            dropCreated(false, true);
            return -1;
        }
    }

    // 12. The instance's row in the master list.
    if (!DB_instance_instancename_exists(conn)) {
        rc = DB_sp_instances_def_insert(conn);
        if (rc != 0) {
            ZES_print_zelerr(error_log, 0, "ERROR inserting into zel.instances table.\nError: %d\n",
                             rc);
            logDbms(conn, error_log);
            return -1;
        }
    }
    // The registration and whatever else the run wrote outside DDL is kept;
    // the commit also releases the instance lock.
    rc = db_transaction_commit(conn);
    if (rc != 0) {
        ZES_print_zelerr(error_log, 0, "ERROR committing the installation.\nError: %d\n", rc);
        return -1;
    }

    // 13. No server of the instance may be running.
    SharedStateHandle* handle = nullptr;
    rc = SM_master_create(conn, service_name.c_str(), &handle, error_log);
    if (rc == -999) {
        ZES_print_zelerr(error_log, 0, "Instance shared memory active, shutdown and try again.\n");
        return -209;
    }
    if (rc != 0) {
        ZES_print_zelerr(error_log, 0, "Unable to start up shared memory, error %d.\n", rc);
        ZES_print_zelerr(error_log, 0, "If pelmox is up and running, shutdown and try again.\n");
        return rc;
    }
    SM_master_destroy(handle);
    return 0;
}

// ---- Set-up --------------------------------------------------------------------------------

int DB_velzel_setup(DB_SETUP_REQUEST request) {
    ZE_ERRLOG* log = request.error_log;
    std::unique_ptr<_DB_SystemStorageConfig, void (*)(_DB_SystemStorageConfig*)> storage(
        dbadm::newStorage(), dbadm::freeStorage);
    if (!storage)
        return -12;
    char service[256] = {0};
    int rc = S_initialize_DB_environment(request.zelhome, request.service, service, sizeof service);
    if (rc != 0) {
        print_error(rc, "Unable to set up for DBMS connection.", log);
        return rc;
    }
    _DB_ConnectionRecord* conn = nullptr;
    rc = S_connect_as_admin(request.dbms, request.database, request.connect, request.owner,
                            request.user, request.password, log, &conn);
    if (rc != 0) {
        print_conn_error(conn, rc, "Unable to connect", log);
        DB_instance_close(conn);
        return rc;
    }
    auto close = [&conn]() {
        DB_instance_close(conn);
        conn = nullptr;
    };

    auto adm = std::make_unique<DB_ADM_CONFIG>();
    auto server = std::make_unique<_ZE_ServerInfoRecord>();
    std::memset(adm.get(), 0, sizeof *adm);
    std::memset(server.get(), 0, sizeof *server);
    check_configuration(conn, adm.get(), server.get(), 1, log);
    rc = DB_instance_init(&conn, server.get());
    if (rc != 0) {
        print_conn_error(conn, rc, "Unable to initialize connection", log);
        close();
        return rc;
    }
    if (DB_dbms_get_id() == kOracle && empty(request.user) &&
        !DB_instance_user_is_zel_admin(conn, conn->session_user)) {
        print_error(-9, "Not ZEL admin user", log);
        close();
        return -9;
    }

    DB_InstanceRelease release;
    std::memset(&release, 0, sizeof release);
    int operation = request.operation;
    rc = DB_instance_get_release(conn, &release);
    if (rc == -88) {
        if (operation != DB_SETUP_UPGRADE && operation != DB_SETUP_INSTALL) {
            ZES_print_zelerr(log, 0, "No VERSION table found for DBMS user \"zel\".\n");
            close();
            return -88;
        }
        operation = DB_SETUP_INSTALL;
    } else if (rc != 0) {
        print_conn_error(conn, rc, "Error in getting ZEL server Release", log);
        close();
        return rc;
    } else {
        operation = DB_SETUP_UPGRADE;
    }

    if (operation == DB_SETUP_UPGRADE) {
        if (DB_dbms_get_id() == kOracle && DB_check_special_privileges(conn, 1) != 0) {
            printPrivilegeText("upgrade");
            close();
            return -25;
        }
        rc = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", storage.get());
        if (rc != 0)
            ZES_print_zelerr(
                log, 0, "Warning: Unable to read system storage parameters,from dbtune (%d)\n", rc);
        // The catalogue is current when LAYERS and STATE_LINEAGES have the
        // present form.
        if (release.release >= 92005 && release.release <= 99999 &&
            DB_instance_layers_table_exists(conn) == 0 &&
            dbadm::describeQuery(conn, sqlf("SELECT lineage_name,lineage_id FROM %U.state_lineages",
                                            conn->instance_owner)) == 0) {
            ZES_print_zelerr(log, 0, "VelZel is already at an acceptable release:\n\t%d.%d.%d %U\n",
                             static_cast<int>(release.major), static_cast<int>(release.minor),
                             static_cast<int>(release.bugfix), release.description);
            if (release.release > 92010)
                Upgrade_release = 0;
        }
        if (release.release <= 92007) {
            rc = DB_instance_upgrade_to_unicode(conn, storage.get());
            if (rc != 0) {
                ZES_print_zelerr(log, 0, "ZEL release upgrade not completed(%d).\n", rc);
                close();
                return rc;
            }
        }
        rc = ADM_upgrade_release(conn, request.dbms, request.owner, &release, quiet, 0,
                                 storage.get(), log);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ZEL release upgrade not completed(%d).\n", rc);
            close();
            return rc;
        }
        close();
        std::fflush(stdout);
        return 0;
    }

    // Install.
    if (DB_dbms_get_id() == kOracle) {
        rc = DB_check_user_schema(conn);
        if (rc == 0 || rc == -37) {
            rc = DB_check_special_privileges(conn, 0);
            if (rc != 0) {
                printPrivilegeText("install");
                close();
                return rc;
            }
        } else if (rc == -417) {
            if (!empty(request.owner))
                ZES_print_zelerr(log, 0, "Schema %U already Exists \n", request.owner);
            else
                ZES_print_zelerr(log, 0, "Schema already Exists \n");
            close();
            return -417;
        } else {
            close();
            return rc;
        }
    }
    rc = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", storage.get());
    if (rc != 0)
        ZES_print_zelerr(
            log, 0, "Warning: Unable to read system storage parameters,from dbtune (%d)\n", rc);
    rc = ADM_install_release(conn, request.service, request.owner, quiet, storage.get(), log);
    if (rc != 0) {
        ZES_print_zelerr(log, 0, "ZEL schema object install not completed.\n");
        close();
        return rc;
    }
    close();
    ZES_print_zelerr(log, 0, "\nSuccessfully installed VelZel.\n\n");
    std::fflush(stdout);
    return 0;
}
