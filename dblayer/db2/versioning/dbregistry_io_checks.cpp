// Checks and services around a registration (dbregistry_io_checks.h).
#include "dbregistry_io_checks.h"

#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "dbtable_io_views.h"
#include "dbtrans.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

// Checks that a table can be registered and fills the registry from the layers table. The check
// prepares a select on the table without executing it, so DB2 resolves the names and no rows are
// read. The load runs as one insert from select, after an optional delete that is committed on its
// own.
int DB_registration_verify_table(_DB_ConnectionRecord* conn, ZE_REGINFO* reg) {
    if (ZES_wstrcasecmp(reg->database, conn->current_database) != 0) {
        db_set_xerr_fields(&conn->xerr, DB_REG_OTHER_DATABASE, 0,
                           u"Can not register a table outside the current database", nullptr);
        return DB_REG_OTHER_DATABASE;
    }
    // The low two flag bits must be exactly 1: with 0x1 the row-id column is named in the select
    // and so checked, with 0x3 the select uses a star.
    const bool user_rowid = (reg->flags & 0x3) == 0x1;
    const std::u16string sql =
        db2sys::sqlf("SELECT %U FROM %U.%U.%U", user_rowid ? reg->rowid_column : u"*",
                     reg->database, reg->owner, reg->table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        // SQLSTATE 42S22 means column not found, which here can concern the row-id column.
        if (db_cli_current_error(&def, "42S22"))
            rc = -38;
    }
    db_cli_free(&def);
    if (rc != 0)
        return rc;
    if ((reg->flags & DB_REG_VIEW) != 0)
        return 0;
    return db_is_object_view(conn, reg);
}

int DB_registry_load_from_layers(_DB_ConnectionRecord* conn, int32_t truncate, int32_t* count) {
    WCHAR registry[DB_NAME_OUT_UNITS], layers[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    db_make_layer_table_name(conn, layers);
    if (truncate) {
        const int rc =
            db_execute_ddlsql(conn, db2sys::sqlf("DELETE FROM %U", registry).c_str(), 1, 1);
        // An already empty registry gives no rows, which is fine.
        if (rc != 0 && rc != DB_CLI_NO_ROWS)
            return rc;
    }
    const std::u16string sql = db2sys::sqlf(
        "INSERT INTO %U (database_name,owner,table_name,                 registration_date,"
        "object_flags,                   description,config_keyword)   SELECT database_name,owner,"
        "table_name,cdate,4,description,          layer_config   FROM %U ",
        registry, layers);
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 1, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return DB_CLI_ERR_DBMS;
    return DB_instance_get_layer_count(conn, count);
}
