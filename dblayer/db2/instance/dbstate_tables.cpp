// Creation of the server-state tables of a DB2 instance.
#include "dbstate_tables.h"

#include <ctime>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsystab_util.h"

using namespace db2sys;

namespace {

// "CREATE TABLE <name> (<columns>)" with B_STORAGE, recorded and committed,
// then SELECT for PUBLIC.
int stCreate(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage,
             void (*make_name)(_DB_ConnectionRecord*, WCHAR*), const char* columns,
             const char* const* rows = nullptr) {
    WCHAR name[DB_NAME_OUT_UNITS];
    make_name(conn, name);
    int rc = ddl(conn, withStorage(sqlf("CREATE TABLE %U (%s)", name, columns), storage, kBStorage),
                 1, 1);
    for (; rc == 0 && rows != nullptr && *rows != nullptr; ++rows)
        rc = ddl(conn, sqlf("INSERT INTO %U VALUES ('%s',CURRENT TIMESTAMP)", name, *rows), 1, 1);
    if (rc != 0)
        return rc;
    return grantSelect(conn, name);
}

} // namespace

int DBS_layer_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    return stCreate(conn, storage, db_make_layer_locks_table_name,
                    "zel_id INTEGER NOT NULL, layer_id INTEGER NOT NULL, autolock CHAR(1) NOT "
                    "NULL, lock_type CHAR(1) NOT NULL, minx INTEGER, miny INTEGER, maxx INTEGER, "
                    "maxy INTEGER, CONSTRAINT layer_locks_pk PRIMARY KEY (zel_id, layer_id, "
                    "autolock, lock_type)");
}

int DBS_state_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    return stCreate(conn, storage, db_make_state_locks_table_name,
                    "zel_id INTEGER NOT NULL, state_id BIGINT NOT NULL, autolock CHAR(1) NOT "
                    "NULL, lock_type CHAR(1) NOT NULL, CONSTRAINT state_locks_pk PRIMARY KEY "
                    "(zel_id, state_id, autolock, lock_type)");
}

int DBS_table_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    return stCreate(conn, storage, db_make_table_locks_table_name,
                    "zel_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, lock_type CHAR(1) "
                    "NOT NULL, CONSTRAINT table_locks_pk PRIMARY KEY (zel_id, registration_id, "
                    "lock_type)");
}

int DBS_object_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    return stCreate(conn, storage, db_make_object_locks_table_name,
                    "zel_id INTEGER NOT NULL, object_id INTEGER NOT NULL, object_type INTEGER NOT "
                    "NULL, application_id INTEGER NOT NULL, autolock CHAR(1) NOT NULL, lock_type "
                    "CHAR(1) NOT NULL, CONSTRAINT object_locks_pk PRIMARY KEY (zel_id, object_id, "
                    "object_type, application_id, autolock, lock_type)");
}

int DBS_process_information_create(_DB_ConnectionRecord* conn,
                                   const _DB_SystemStorageConfig* storage) {
    return stCreate(
        conn, storage, db_make_process_info_table_name,
        "zel_id INTEGER NOT NULL, app_id VARCHAR(32) NOT NULL, server_id INTEGER NOT NULL, "
        "start_time TIMESTAMP NOT NULL, rcount INTEGER NOT NULL, wcount INTEGER NOT NULL, opcount "
        "INTEGER NOT NULL, numlocks INTEGER NOT NULL, fb_partial INTEGER NOT NULL, fb_count "
        "INTEGER NOT NULL, fb_fcount INTEGER NOT NULL, fb_kbytes INTEGER NOT NULL, owner "
        "VARCHAR(30) NOT NULL, direct_connect VARCHAR(1) NOT NULL, sysname VARCHAR(32) NOT NULL, "
        "nodename VARCHAR(32) NOT NULL, xdr_needed VARCHAR(1) NOT NULL, CONSTRAINT process_pk "
        "PRIMARY KEY (zel_id), CONSTRAINT process_uk UNIQUE (app_id)");
}

int DBS_tables_modified_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    static const char* const kRows[] = {"LAYERS",         "TABLE_REGISTRY",      "ZEL_XML_COLUMNS",
                                        "RASTER_COLUMNS", "HISTORICAL_ARCHIVES", "ZEL_ARCHIVES",
                                        nullptr};
    return stCreate(conn, storage, db_make_tables_modified_table_name,
                    "table_name VARCHAR(32) NOT NULL, time_last_modified TIMESTAMP NOT NULL, "
                    "CONSTRAINT tables_modified_pk PRIMARY KEY (table_name)",
                    kRows);
}

int DBS_lineages_modified_create(_DB_ConnectionRecord* conn,
                                 const _DB_SystemStorageConfig* storage) {
    return stCreate(conn, storage, db_make_lineages_modified_table_name,
                    "lineage_name BIGINT NOT NULL, time_last_modified TIMESTAMP NOT NULL, "
                    "CONSTRAINT lineages_mod_pk PRIMARY KEY (lineage_name)");
}

int DBS_process_information_table_upgrade(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_process_info_table_name(conn, name);
    return ddl(conn,
               sqlf("ALTER TABLE %U ADD sysname VARCHAR(%d) DEFAULT 'UNKNOWN' NOT NULL ADD "
                    "nodename  VARCHAR(%d) DEFAULT 'UNKNOWN' NOT NULL ADD xdr_needed VARCHAR(1) "
                    "DEFAULT 'N' NOT NULL",
                    name, 32, 32),
               0, 1);
}
