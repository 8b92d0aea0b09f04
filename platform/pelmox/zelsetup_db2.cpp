// zelsetup's install on the DB2 layer: the instance opened on the data
// source of the database's name (the owner is the layer's schema ZEL); the
// system tables made by the creation sequence, the server configuration
// with its default rows, the storage keywords with the built-in ones and
// the column registry; the sequences and server-state tables of the shared
// state; the stored procedures; the SQL functions; the instance accepting
// connections. Each step
// is committed. The database must be enabled for the spatial extender before
// (its administrator's step).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dbfunctions.h"
#include "dbinstance_road.h"
#include "dbshared.h"
#include "dbsproc.h"
#include "dbsvr_config.h"
#include "dbsystab.h"
#include "dbsystab_colreg.h"
#include "zelerrlog.h"
#include "zelsetup_install.h"
#include "zelwstr.h"

int zelsetupInstall(const WCHAR* database, const WCHAR* owner, const WCHAR* user,
                    const WCHAR* password, const WCHAR* home) {
    // The routine libraries bind from the lib directory under ZELHOME.
    char home8[1024] = {0};
    ZES_wstrtoUTF8(home8, sizeof home8, home, -1, nullptr);
    if (std::getenv("ZELHOME") == nullptr)
        setenv("ZELHOME", home8, 1);
    ZE_ERRLOG log{};
    DB_ServerLink none{};
    _DB_ConnectionRecord* conn = nullptr;
    int rc = DB_instance_open(nullptr, owner, database, user, password, &none, 0, &conn, &log);
    if (rc == 0)
        rc = DB_instance_system_tables_create(conn, nullptr);
    if (rc == 0 && DB_instance_svr_config_table_exists(conn) != 0)
        rc = DB_instance_svr_config_tables_create(conn, nullptr);
    _ZE_ServerInfoRecord config{};
    if (rc == 0)
        rc = DB_server_config_read(conn, 0, &config);
    ZE_SERVERCONFIG_ERRORW failed_parameter{};
    if (rc == 0)
        rc = db_insert_server_config_table(conn, &config, &failed_parameter);
    if (rc == 0 && DB_instance_dbtune_table_exists(conn) != 0)
        rc = DB_instance_dbtune_table_create(conn, nullptr);
    DB_DbtuneFailedRow failed_row{};
    if (rc == 0)
        rc = DB_dbtune_insert(conn, nullptr, 0, 0, &failed_row);
    if (rc == 0 && DB_instance_column_registry_table_exists(conn) != 0)
        rc = DB_instance_column_registry_table_create(conn, nullptr);
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    // The sequences first: the procedures' release record draws a metadata id.
    SharedStateHandle* shared = nullptr;
    if (rc == 0)
        rc = SM_master_create(conn, "zel", nullptr, &shared, &log);
    SM_server_close(shared);
    if (rc == 0)
        rc = DB_instance_stored_procedures_create(conn, nullptr);
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    if (rc == 0)
        rc = DB_instance_functions_create(conn);
    if (rc == 0)
        rc = DB_instance_set_status(conn, 1);
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    if (rc != 0 && conn != nullptr) {
        char text[1100] = {0};
        ZES_wstrtoUTF8(text, sizeof text, conn->xerr.err_msg1, -1, nullptr);
        std::fprintf(stderr, "zelsetup: %d (DBMS %d) %s\n", static_cast<int>(conn->xerr.zel_error),
                     static_cast<int>(conn->xerr.ext_error), text);
    }
    DB_instance_close(conn);
    return rc;
}

int zelsetupIsDb2() {
    return 1;
}
