// The further system tables of a DB2 instance: SERVER_CONFIG, ZEL_ARCHIVES,
// the storage keyword table DBTUNE, the small upgrades of METADATA and
// MVTABLES_MODIFIED, the instance status kept in SERVER_CONFIG, and the
// operations of the layer interface that have nothing to do on DB2.
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsystab.h"
#include "dbsystab_util.h"
#include "zeldbtune.h"

using namespace db2cli;
using namespace db2sys;

// ---- METADATA and MVTABLES_MODIFIED ---------------------------------------------

int DB_instance_metadata_table_upgrade(_DB_ConnectionRecord* conn) {
    ddl(conn, u"ALTER TABLE metadata ALTER COLUMN object_name set data type varchar(160)", 0, 1);
    return 0;
}

int DB_instance_modified_table_upgrade(_DB_ConnectionRecord* conn) {
    DB_instance_clear_xerr(conn);
    return 0;
}

int DB_instance_modified_table_grant(_DB_ConnectionRecord* conn) {
    int rc = ddl(conn, u"Grant Select On SYSIBM.SYSDUMMY1 to Public", 1, 1);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_mvtables_modified_table_name(conn, name);
    return ddl(conn, sqlf("GRANT INSERT, DELETE ON %U TO PUBLIC WITH GRANT OPTION", name), 1, 1);
}

// ---- SERVER_CONFIG ----------------------------------------------------------------------

int DB_instance_svr_config_table_exists(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_svr_config_table_name(conn, name);
    int rc = S_instance_table_exists(conn, u"prop_name", name);
    if (rc == 0)
        db_commit_ddlsql(conn);
    return rc;
}

int DB_instance_svr_config_tables_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_svr_config_table_name(conn, name);
    int rc = ddl(conn,
                 withStorage(sqlf("CREATE TABLE %U (prop_name VARCHAR(32) NOT NULL, "
                                  "char_prop_value VARCHAR(512), num_prop_value  INTEGER, "
                                  "CONSTRAINT server_config_uk UNIQUE (prop_name))",
                                  name),
                             storage, kBStorage),
                 1, 1);
    if (rc != 0) {
        logf(conn,
             "DB_instance_svr_config_tables_create()::\n\t                     Error creating "
             "server config table: %d\n",
             rc);
        return rc;
    }
    rc = grantSelect(conn, name);
    if (rc != 0)
        logf(conn,
             "DB_instance_svr_config_tables_create()::\n\t          Error GRANT permission on "
             "server_config table to PUBLIC: %d\n",
             rc);
    return rc;
}

// ---- ZEL_ARCHIVES -------------------------------------------------------------------------

int DB_instance_archives_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    WCHAR name[DB_NAME_OUT_UNITS], registry[DB_NAME_OUT_UNITS];
    db_make_archives_table_name(conn, name);
    db_make_registration_table_name(conn, registry);
    int rc = ddl(
        conn,
        withStorage(
            sqlf("CREATE TABLE %U   (archiving_regid      INTEGER      NOT NULL,   history_regid "
                 "       INTEGER      NOT NULL,   from_date            VARCHAR(32)  NOT NULL,   "
                 "to_date              VARCHAR(32)  NOT NULL,   archive_date         TIMESTAMP   "
                 " NOT NULL,   archive_flags        BIGINT       NOT NULL,   CONSTRAINT "
                 "archives_pk  PRIMARY KEY (archiving_regid),    CONSTRAINT archives_uk  UNIQUE "
                 "(history_regid),    CONSTRAINT archives_fk1 FOREIGN KEY (archiving_regid) "
                 "REFERENCES %U (registration_id),   CONSTRAINT archives_fk2 FOREIGN KEY "
                 "(history_regid)   REFERENCES %U (registration_id))",
                 name, registry, registry),
            storage, kBStorage),
        1, 1);
    if (rc != 0 && rc != -62)
        return rc;
    return grantSelect(conn, name);
}

int DB_instance_archives_table_exists(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_archives_table_name(conn, name);
    return S_table_exists(conn, u"*", name);
}

// ---- DBTUNE ------------------------------------------------------------------------------------

int DB_instance_dbtune_table_exists(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_dbtune_table_name(conn, name);
    int rc = S_instance_table_exists(conn, u"keyword", name);
    if (rc != 0)
        return rc;
    ddl(conn, sqlf("DELETE FROM %U WHERE PARAMETER_NAME = 'UI_TERRAINS_TEXT'", name), 1, 1);
    db_commit_ddlsql(conn);
    return 0;
}

int DB_instance_dbtune_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_dbtune_table_name(conn, name);
    int rc = ddl(conn,
                 withStorage(sqlf("CREATE TABLE %U (keyword VARCHAR(32) NOT NULL, "
                                  "parameter_name VARCHAR(32) NOT NULL, config_string  "
                                  "VARCHAR(2048), CONSTRAINT dbtune_uk UNIQUE "
                                  "(keyword,parameter_name)) ",
                                  name),
                             storage, kBStorage),
                 1, 1);
    if (rc != 0) {
        logf(conn,
             "DB_instance_dbtune_table_create()::\n\t                     Error creating dbtune "
             "table: %d\n",
             rc);
        return rc;
    }
    rc = grantSelect(conn, name);
    if (rc != 0)
        logf(conn,
             "DB_instance_dbtune_table_create()::\n\t          Error GRANT permission on dbtune "
             "table to PUBLIC: %d\n",
             rc);
    return rc;
}

// ---- Instance status --------------------------------------------------------------------------

int DB_instance_get_status(_DB_ConnectionRecord* conn, int32_t* status) {
    DB_instance_clear_xerr(conn);
    *status = 0;
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_svr_config_table_name(conn, name);
    const std::u16string sql =
        sqlf("SELECT num_prop_value FROM  %U WHERE prop_name = 'STATUS'", name);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == -37) {
        db_cli_free(&def);
        return -37;
    }
    int32_t value = 0;
    SQLLEN ind = 0;
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, sizeof value, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        rc = db_cli_fetch(&def);
        if (rc == 0 || rc == DB_CLI_END_OF_ROWS) {
            *status = rc == 0 && ind != SQL_NULL_DATA ? value : 1;
            db_cli_free(&def);
            return 0;
        }
    }
    db_cli_set_xerr(conn, &def);
    if (db_cli_connection_failed(&def)) {
        *status = 3;
        rc = DB_CLI_ERR_LOST;
    } else {
        rc = DB_CLI_ERR_DBMS;
    }
    logf(conn, "DB_instance_get_status: %d, %U\nDB_instance_get_status: %U\n",
         static_cast<int>(def.native_error), def.sqlstate, def.message);
    db_cli_free(&def);
    return rc;
}

int DB_instance_set_status(_DB_ConnectionRecord* conn, int32_t status) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_svr_config_table_name(conn, name);
    const std::u16string sql =
        sqlf("UPDATE %U SET num_prop_value = ?  WHERE prop_name = 'STATUS'", name);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == -37) {
        db_cli_free(&def);
        logf(conn, "DB_instance_set_status()\nSERVER_CONFIG table does not exist.\n");
        return -88;
    }
    int32_t value = status;
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &value, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        db_cli_free(&def);
        return db_transaction_commit(conn) == 0 ? 0 : DB_CLI_ERR_DBMS;
    }
    db_cli_set_xerr(conn, &def);
    logf(conn, "DB_instance_set_status: %d, %U\nDB_instance_set_status: %U\n",
         static_cast<int>(def.native_error), def.sqlstate, def.message);
    db_cli_free(&def);
    return DB_CLI_ERR_DBMS;
}

// ---- Nothing to do on DB2
// ------------------------------------------------------------------------

int DB_instance_has_dbs_tables(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_update_system_table_stats(_DB_ConnectionRecord*, const WCHAR*) {
    return 0;
}
int DB_instance_states_constraint_exists(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_states_constraint_create(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*) {
    return 0;
}
int DB_instance_rascol_constraint_upgrade(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*) {
    return 0;
}
int DB_instance_lineages_convert_iot_table(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*) {
    return 0;
}
int DB_instance_create_zel_server_lib(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_instances_table_exists(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_instances_table_create(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*) {
    return 0;
}
int DB_instance_set_schema_name(_DB_ConnectionRecord*, const WCHAR*) {
    return 0;
}
int DB_instance_scan(_DB_ConnectionRecord*, int, const WCHAR*, ZE_INSTANCEINFO*) {
    return -4;
}
int DB_check_user_schema(_DB_ConnectionRecord*) {
    return 0;
}
int DB_sp_instances_def_insert(_DB_ConnectionRecord*) {
    return 0;
}
int DB_sp_instances_def_delete(_DB_ConnectionRecord*, int32_t) {
    return 0;
}
int DB_instance_get_instances_count(_DB_ConnectionRecord*, int32_t* count) {
    if (count != nullptr)
        *count = 0;
    return 0;
}
int DB_instance_instancename_exists(_DB_ConnectionRecord*) {
    return 1;
}
int DB_instance_system_multiset_create(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_system_multiset_exists(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_upgrade_to_unicode(_DB_ConnectionRecord*, ZES_DBTUNE_SYSCONFIG*) {
    return 0;
}
