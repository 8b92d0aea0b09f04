/*
 * Creates, checks, upgrades and fills the smaller Oracle tables of an instance by building SQL
 * text and running it through the dbadm helpers on one connection. The creators take their storage
 * clauses from the caller's configuration together with a built-in text, and a failed grant on
 * DBTUNE, SERVER_CONFIG or COLUMN_REGISTRY drops the new table again. Importing DBTUNE empties it,
 * or creates it when it does not exist, and then loads the keyword file; exporting goes the other
 * way. The connection record carries the owner's name and the last error, so cleanup statements
 * must not overwrite that error. TABLE_REGISTRY has to exist before the archive registry, whose
 * foreign keys refer to it.
 */
#include "dbs_systables.h"

#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinit.h"
#include "dblayer_config.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbsvr_config.h"
#include "dbtable_util.h"
#include "zelconfig.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

// The fixed storage of DBTUNE, SERVER_CONFIG and COLUMN_REGISTRY.
const char kTableClause[] = "PCTFREE 5 PCTUSED 90 INITRANS 1 STORAGE (FREELISTS 4 INITIAL 40K "
                            "NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";
// Has no PCTUSED, unlike the table clause, because Oracle does not accept that parameter for an
// index.
const char kIndexClause[] = "PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K "
                            "MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";
// PCTFREE 0 keeps no room in a block for rows to grow, and INITRANS 4 reserves four transaction
// slots in each block.
const char kArchivesClause[] = "PCTFREE 0 INITRANS 4";
// Applies to both constraint indexes of the archive registry; NOLOGGING keeps the redo written
// while they are built to a minimum.
const char kArchivesIndexClause[] = "PCTFREE 0 INITRANS 4 NOLOGGING";

// A narrow string, so it goes into sqlf with %s, while the owner and other wide strings need %U.
const char kNumTab[] = "ZELNUMTAB";

// Returns a pointer into the connection record, not a copy, so it is valid only as long as the
// record is.
const WCHAR* owner(const _DB_ConnectionRecord* conn) {
    return conn->instance_owner;
}

// The built-in text is a parameter because the archive registry passes another one than DBTUNE,
// SERVER_CONFIG and COLUMN_REGISTRY do.
std::u16string tableClause(const _DB_SystemStorageConfig* storage, const char* fixed) {
    return dbadm::clause(storage, dbadm::kBStorage, fixed);
}
std::u16string indexClause(const _DB_SystemStorageConfig* storage, const char* fixed) {
    return dbadm::clause(storage, dbadm::kBIndexUser, fixed);
}

// The buffer starts as zeros, so the name is an empty string if the call writes nothing; the
// returned string is a copy that outlives the buffer.
std::u16string archivesTable(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    db_make_archives_table_name(conn, name);
    return name;
}
std::u16string logfilePoolTable(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_pool_table_name(conn, name);
    return name;
}

// The engine home's etc file: ZELHOME "/" "etc" "/" name. False (after the
// warning) without ZELHOME.
bool homeFile(const WCHAR* name, std::u16string& path) {
    // A variable that is set but empty counts as not set; otherwise the path would start at
    // "/etc/".
    const char* home = ZES_getenv("ZELHOME");
    if (!home || !*home) {
        std::fprintf(stderr, "WARNING: ZELHOME environment variable not found.\n");
        return false;
    }
    // With ZELHOME=/opt/zel and the name "dbtune.txt" the path is /opt/zel/etc/dbtune.txt. A null
    // name gives the directory itself, /opt/zel/etc/.
    path = sqlf("%s%s%s%s%U", home, "/", "etc", "/", name ? name : u"");
    return true;
}

} // namespace

// ---- DBTUNE -------------------------------------------------------------------------

int DB_instance_dbtune_table_exists(_DB_ConnectionRecord* conn) {
    // The query is only prepared and described, so no row is read; what matters is whether the
    // table exists and which type config_string has.
    std::u16string sql = sqlf("SELECT config_string FROM %U.dbtune", owner(conn));
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    DB_COLUMN_PARAMS column;
    std::memset(&column, 0, sizeof column);
    rc = db_sda_describe_params(&sda, &column, 1);
    // Freed before the result is looked at, so that success and failure both release it; the
    // described type is already in the local column record.
    db_sda_free(&sda);
    // ORA-00942 means the table does not exist and becomes -37. Other positive values are Oracle
    // codes that still need converting, while negative ones are engine codes already.
    if (rc != 0)
        return rc == 942 ? -37 : (rc > 0 ? db_oci_error_to_zel(rc) : rc);

    // 112 is OCI's type code for a character LOB, so a table already in the present form skips the
    // whole conversion.
    if (column.type != 112) {
        // A character column from an older release becomes a character LOB.
        rc = dbadm::ddl(conn,
                        sqlf(" ALTER TABLE %U.dbtune ADD              (config_string_tmp  "
                             "NCLOB NULL)",
                             owner(conn)),
                        0);
        // ORA-01430 says the column is there already, as after a run that stopped later on; the
        // work goes on, since the copy below fills it again.
        if (rc != 0 && rc != 1430)
            return dbadm::engineCodeOf(conn, rc);
        // The values must be copied before the old column is dropped. Oracle commits the open
        // transaction ahead of DDL, so the copy is permanent once the drop runs.
        rc = dbadm::ddl(conn,
                        sqlf("UPDATE %U.dbtune set config_string_tmp =              config_string",
                             owner(conn)),
                        0, 2);
        if (rc != 0)
            return dbadm::engineCodeOf(conn, rc);
        rc = dbadm::ddl(conn, sqlf(" ALTER TABLE %U.dbtune DROP (config_string)", owner(conn)), 0);
        if (rc != 0)
            return dbadm::engineCodeOf(conn, rc);
        // Comes last because the name config_string is free only after the old column has gone.
        rc = dbadm::ddl(conn,
                        sqlf(" ALTER TABLE %U.dbtune RENAME COLUMN              "
                             "config_string_tmp TO config_string",
                             owner(conn)),
                        0, 1);
        if (rc != 0)
            return dbadm::engineCodeOf(conn, rc);
    }
    // Runs at each successful check, and its result is ignored: neither an absent row nor a failed
    // delete changes the answer that the table exists.
    dbadm::ddl(conn,
               sqlf("DELETE FROM %U.dbtune WHERE PARAMETER_NAME = 'UI_TERRAINS_TEXT'", owner(conn)),
               0, 2);
    return 0;
}

int DB_instance_dbtune_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    // The arguments follow the placeholders: owner, index clause, table clause. The unique
    // constraint allows one row for each pair of keyword and parameter name.
    std::u16string sql =
        sqlf("CREATE TABLE %U.dbtune (keyword NVARCHAR2(32) NOT NULL, parameter_name "
             "NVARCHAR2(32) NOT NULL, config_string NCLOB NULL, CONSTRAINT dbtune_uk UNIQUE "
             "(keyword, parameter_name) USING INDEX %U) %U",
             owner(conn), indexClause(storage, kIndexClause).c_str(),
             tableClause(storage, kTableClause).c_str());
    int rc = dbadm::ddl(conn, sql, 1);
    if (rc != 0) {
        dbadm::logf(
            conn, "DB_instance_dbtune_table_create()::\n\t Error creating dbtune table: %d\n", rc);
        return rc;
    }
    rc = dbadm::ddl(conn, sqlf("GRANT SELECT ON %U.dbtune TO PUBLIC", owner(conn)), 1, 1);
    if (rc != 0) {
        dbadm::logf(conn,
                    "DB_instance_dbtune_table_create()::\n\t Error GRANT permission on dbtune "
                    "table to PUBLIC: %d\n",
                    rc);
        // The drop below uses the same connection and could replace the recorded error, so the
        // grant's error is kept aside and put back for the caller.
        ZE_ERRORW saved = conn->xerr;
        // Without the drop, the next existence check would find a table that PUBLIC cannot read
        // and take it as complete.
        dbadm::ddl(conn, sqlf("DROP TABLE %U.dbtune", owner(conn)), 0);
        conn->xerr = saved;
        return rc;
    }
    return 0;
}

int DB_instance_import_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                              _DB_DbtuneFailedRow* failed_row) {
    // The block catches its own exceptions and hands back SQLCODE and SQLERRM in bind variables,
    // so a failed truncate shows in sql_code and not as a failure of the call.
    std::u16string sql =
        sqlf("BEGIN /* VelZEL plsql */ %U.dbtune_util.truncate_dbtune; :sql_code := "
             "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
             ":error_string := SQLERRM; END;",
             owner(conn), owner(conn));
    dbadm::BlockResult result;
    // This result tells only whether the block could be run; what happened inside it is judged
    // from result.sql_code below.
    int rc = dbadm::callBlock(conn, sql, 0, nullptr, nullptr, result);
    if (rc != 0)
        return rc;
    const int32_t sql_code = result.sql_code;
    // A missing table is accepted in either sign: PL/SQL reports ORA-00942 as -942. A code such as
    // -1031 ends the import here.
    if (sql_code != 0 && sql_code != 942 && sql_code != -942) {
        dbadm::logf(conn, "Error: Could not truncate DBTUNE Table: %d\n", sql_code);
        return dbadm::packageError(
            conn, result, false,
            sqlf("Error executing stored procedure dbtune_util.truncate_dbtune"));
    }
    // Only 0 and the two forms of 942 get this far, so any nonzero value means the table has to be
    // made.
    if (sql_code != 0) {
        // No DBTUNE table: made with the storage of DATA_DICTIONARY.
        _DB_SystemStorageConfig* config = dbadm::newStorage();
        if (!config)
            return -12;
        // A failed read is only logged; the table is then created with whatever the storage record
        // holds after the attempt.
        int read = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", config);
        if (read != 0)
            dbadm::logf(conn, " DB_read_system_tab_storage_config ERROR: %d\n", read);
        rc = DB_instance_dbtune_table_create(conn, config);
        dbadm::freeStorage(config);
        if (rc != 0)
            return rc;
    }
    rc = DB_instance_load_dbtune_table(conn, file_name, failed_row);
    if (rc != 0) {
        // Undoes rows inserted in the open transaction. A table created above stays, because
        // Oracle has committed that DDL.
        db_transaction_rollback(conn);
        return rc;
    }
    return 0;
}

int DB_instance_load_dbtune_table(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                                  _DB_DbtuneFailedRow* failed_row) {
    std::u16string path;
    // No ZELHOME is an error here, unlike an unreadable file, which only leads to the defaults.
    if (!homeFile(file_name, path))
        return -95;
    ZE_DBTUNEKEYWORD** keywords = nullptr;
    int count = 0;
    int rc = ZES_dbtuneinfo_read_file(&keywords, &count, path.c_str(), nullptr);
    if (rc != 0) {
        dbadm::logf(conn,
                    "Warning: Unable to read dbtune data file \"%U\" for insert. Inserting "
                    "default values (ret = %d)\n",
                    path.c_str(), rc);
        // Whatever the reader may have left is discarded, so the insert gets an empty list and the
        // free below is skipped.
        keywords = nullptr;
        count = 0;
    }
    // Called with an empty list too, since the built-in keywords are added even without a file.
    rc = DB_dbtune_insert(conn, keywords, count, 0, failed_row);
    if (keywords)
        ZES_dbtunekeywordinfo_free_list(keywords, count);
    return rc;
}

int DB_instance_export_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name) {
    ZE_DBTUNEKEYWORD** keywords = nullptr;
    int count = 0;
    int rc = DB_dbtune_get_list(conn, nullptr, nullptr, &keywords, &count);
    if (rc != 0)
        return rc;
    // A list can be non-null with a count of zero and must still be freed. This return comes
    // before the path is built, so an empty table needs no ZELHOME.
    if (!keywords || count == 0) {
        if (keywords)
            ZES_dbtunekeywordinfo_free_list(keywords, count);
        return 0;
    }
    std::u16string path;
    if (!homeFile(file_name, path)) {
        ZES_dbtunekeywordinfo_free_list(keywords, count);
        return -95;
    }
    rc = ZES_dbtuneinfo_write_file(keywords, count, path.c_str());
    // The list belongs to this function once it has been fetched, so it is freed whether or not
    // the write succeeded.
    ZES_dbtunekeywordinfo_free_list(keywords, count);
    return rc;
}

// ---- SERVER_CONFIG ------------------------------------------------------------------

int DB_instance_svr_config_table_exists(_DB_ConnectionRecord* conn) {
    std::u16string table = sqlf("%U.SERVER_CONFIG", owner(conn));
    return S_instance_table_exists(conn, u"prop_name", table.c_str());
}

int DB_instance_svr_config_tables_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    // The unique constraint on prop_name allows one row per parameter; both value columns may be
    // null, so a row need not fill both.
    std::u16string sql =
        sqlf("CREATE TABLE %U.server_config (prop_name NVARCHAR2(32) NOT NULL, char_prop_value "
             "NVARCHAR2(512) NULL, num_prop_value INTEGER NULL, CONSTRAINT server_config_uk "
             "UNIQUE (prop_name) USING INDEX %U) %U",
             owner(conn), indexClause(storage, kIndexClause).c_str(),
             tableClause(storage, kTableClause).c_str());
    int rc = dbadm::ddl(conn, sql, 1);
    if (rc != 0) {
        dbadm::logf(conn,
                    "DB_instance_svr_config_tables_create()::\n\t Error creating server_config "
                    "table: %d\n",
                    rc);
        return rc;
    }
    rc = dbadm::ddl(conn, sqlf("GRANT SELECT ON %U.server_config TO PUBLIC", owner(conn)), 1, 1);
    if (rc != 0) {
        dbadm::logf(conn,
                    "DB_instance_svr_config_tables_create()::\n\t Error GRANT permission on "
                    "server_config table to PUBLIC: %d\n",
                    rc);
        // Like the other creators: no table is left that the next run would
        // take as made whole.
        ZE_ERRORW saved = conn->xerr;
        dbadm::ddl(conn, sqlf("DROP TABLE %U.server_config", owner(conn)), 0);
        conn->xerr = saved;
        return rc;
    }
    return 0;
}

int DB_instance_load_svr_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                      ZE_SERVERCONFIG_ERRORW* failed_row) {
    return db_insert_server_config_table(conn, cfg, failed_row);
}

// ---- COLUMN_REGISTRY ----------------------------------------------------------------

int DB_instance_column_registry_table_create(_DB_ConnectionRecord* conn,
                                             const _DB_SystemStorageConfig* storage) {
    // The name carries no owner, so the table is made in the schema of the connected session,
    // while the existence check asks for the instance owner's. The session therefore has to be the
    // owner's.
    std::u16string sql = sqlf(
        "CREATE TABLE column_registry (table_name NVARCHAR2(160) NOT NULL, owner "
        "NVARCHAR2(32) NOT NULL, column_name NVARCHAR2(32) NOT NULL, zel_type INTEGER NOT "
        "NULL, column_size INTEGER NULL, decimal_digits INTEGER NULL, description "
        "NVARCHAR2(65) NULL, object_flags INTEGER NOT NULL, object_id INTEGER NULL, "
        "CONSTRAINT colregistry_pk PRIMARY KEY (table_name, owner, column_name) USING INDEX "
        "%U) %U",
        indexClause(storage, kIndexClause).c_str(), tableClause(storage, kTableClause).c_str());
    int rc = dbadm::ddl(conn, sql, 1);
    if (rc != 0)
        return rc;
    rc = dbadm::ddl(conn, u"GRANT SELECT ON column_registry TO PUBLIC", 1, 1);
    if (rc != 0) {
        ZE_ERRORW saved = conn->xerr;
        // Drops the table for the same reason as the DBTUNE creator, with the grant's error kept
        // around it.
        DB_table_drop(conn, u"COLUMN_REGISTRY");
        conn->xerr = saved;
        return rc;
    }
    // The rows come from the registrations; the table is filled whole or
    // goes again.
    rc = DB_column_registry_load_from_registrations(conn);
    if (rc == 0)
        return 0;
    // A failed load is handled like a failed grant, so a table found later has been granted and
    // loaded.
    ZE_ERRORW saved = conn->xerr;
    DB_table_drop(conn, u"COLUMN_REGISTRY");
    conn->xerr = saved;
    return rc;
}

int DB_instance_column_registry_table_exists(_DB_ConnectionRecord* conn) {
    std::u16string table = sqlf("%U.column_registry", owner(conn));
    return S_table_exists(conn, "*", table.c_str());
}

// ---- Log-file pool ------------------------------------------------------------------

int DB_instance_logfile_pool_tables_create(_DB_ConnectionRecord* conn,
                                           const _DB_SystemStorageConfig* storage,
                                           int32_t pool_size) {
    db_set_log_svrconfig(conn);
    std::u16string table = logfilePoolTable(conn);
    // In the configured form the configured clauses apply even when empty.
    std::u16string sql =
        sqlf("CREATE TABLE %U   (table_id    INTEGER NOT NULL,   zel_id      "
             "INTEGER NULL,   CONSTRAINT logfile_pool_pk   PRIMARY KEY "
             "(table_id) USING INDEX %U) %U ",
             table.c_str(), dbadm::clauseAlways(storage, dbadm::kBIndexRowid, " ").c_str(),
             dbadm::clauseAlways(storage, dbadm::kBStorage, " ").c_str());
    int rc = dbadm::ddl(conn, sql, 1);
    // -62 does not stop the function, so the grant and the pool update still run after it.
    if (rc != 0 && rc != -62)
        return rc;
    rc = DB_table_grant_access(conn, table.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
    if (rc != 0)
        return rc;
    rc = db_update_logfile_pool(conn, pool_size);
    // A -37 from the pool update counts as success here, but DB_instance_logfile_pool_tables_exist
    // passes it on to its caller.
    return rc == -37 ? 0 : rc;
}

int DB_instance_logfile_pool_tables_exist(_DB_ConnectionRecord* conn, int32_t pool_size) {
    std::u16string table = logfilePoolTable(conn);
    int rc = S_table_exists(conn, "*", table.c_str());
    if (rc != 0)
        return rc;
    // The check also changes data: once the table is found, its pool is brought to the given size.
    return db_update_logfile_pool(conn, pool_size);
}

// ---- Archive registry ---------------------------------------------------------------

int DB_instance_archives_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    std::u16string table = archivesTable(conn);
    // Both foreign keys point at registration_id in this table, so it must be created first.
    std::u16string registry = sqlf("%U.TABLE_REGISTRY", owner(conn));
    std::u16string index = indexClause(storage, kArchivesIndexClause);
    // Each archiving table and each history table can occur once. After a row (10, 11), a row (10,
    // 12) breaks archives_pk and a row (13, 11) breaks archives_uk.
    std::u16string sql = sqlf(
        "CREATE TABLE %U  (archiving_regid INTEGER NOT NULL, history_regid   INTEGER NOT NULL, "
        "from_date       NVARCHAR2(32) NOT NULL, to_date         NVARCHAR2(32) NOT NULL, "
        "archive_date    INTEGER NOT NULL, archive_flags   INTEGER NOT NULL, CONSTRAINT "
        "archives_pk  PRIMARY KEY (archiving_regid) USING INDEX %U, CONSTRAINT archives_uk  UNIQUE "
        "(history_regid) USING INDEX %U, CONSTRAINT archives_fk1 FOREIGN KEY (archiving_regid)   "
        "REFERENCES %U (registration_id), CONSTRAINT archives_fk2 FOREIGN KEY (history_regid)   "
        "REFERENCES %U (registration_id)) %U",
        table.c_str(), index.c_str(), index.c_str(), registry.c_str(), registry.c_str(),
        tableClause(storage, kArchivesClause).c_str());
    int rc = dbadm::ddl(conn, sql, 1);
    // As with the log-file pool, -62 lets the grant go ahead.
    if (rc != 0 && rc != -62)
        return rc;
    return DB_table_grant_access(conn, table.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
}

int DB_instance_archives_table_exists(_DB_ConnectionRecord* conn) {
    std::u16string table = archivesTable(conn);
    return S_table_exists(conn, "*", table.c_str());
}

// ---- VERSION ------------------------------------------------------------------------

int DB_instance_release_table_exists(_DB_ConnectionRecord* conn) {
    std::u16string table = sqlf("%U.VERSION", owner(conn));
    // Naming all six columns makes the describe fail if one is absent, which a SELECT * would not
    // show.
    std::u16string sql =
        sqlf("SELECT major,minor,bugfix,release,description,zelsvr_rel_low FROM %U", table.c_str());
    int rc = dbadm::describeQuery(conn, sql);
    if (rc != 0)
        return rc;
    // The grant is repeated at each successful check; Oracle accepts granting a privilege that is
    // already held.
    return DB_table_grant_access(conn, table.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
}

// ---- ZELNUMTAB ----------------------------------------------------------------------

int DB_instance_system_multiset_create(_DB_ConnectionRecord* conn) {
    // The order matters: the type has to exist before execute on it can be granted. The create has
    // no owner prefix but the grant has one, so the session must be the owner's.
    std::u16string sqls[2] = {sqlf("create or replace type %s is table of number", kNumTab),
                              sqlf("grant execute on %U.%s TO PUBLIC", owner(conn), kNumTab)};
    for (const std::u16string& sql : sqls) {
        int rc = dbadm::ddl(conn, sql, 0, 1);
        if (rc != 0) {
            int code = dbadm::engineCodeOf(conn, rc);
            // The engine code is returned and the DBMS code is kept beside it, with the failing
            // statement as message text, cut so that room for the terminator is left.
            conn->xerr.zel_error = code;
            conn->xerr.ext_error = rc;
            ZES_wstrncpy(conn->xerr.err_msg1, sql.c_str(), ZE_ERR_MSG1_LEN - 1);
            return code;
        }
    }
    return 0;
}

int DB_instance_system_multiset_exists(_DB_ConnectionRecord* conn) {
    std::u16string name = sqlf("%U.%s", owner(conn), kNumTab);
    OCIType* tdo = nullptr;
    // Fetching the type descriptor is the test itself; nothing is read from it, and on success it
    // is released at once.
    int rc = db_oci_get_tdo(conn, name.c_str(), &tdo);
    if (rc == 0)
        return db_oci_free_object(conn, tdo);
    // ORA-04043 means the object does not exist; other codes go back as they are.
    return rc == 4043 ? -1015 : rc;
}

// ---- Small upgrade steps ------------------------------------------------------------

// The instance's METADATA table, whoever's session runs the upgrade. A
// missing table has nothing to widen; any other failure is the upgrade's
// (-51, the DBMS error recorded): the column would stay too narrow for the
// names written later.
int DB_instance_metadata_table_upgrade(_DB_ConnectionRecord* conn) {
    // The creator gives object_name only 32 characters in its fixed form, while table names
    // elsewhere in the catalogue may have 160. Oracle accepts the statement again on a column that
    // is already this wide.
    std::u16string sql =
        sqlf("ALTER TABLE %U.metadata MODIFY (object_name varchar(160))", owner(conn));
    int rc = dbadm::ddl(conn, sql, 0);
    if (rc == 0 || rc == 942)
        return 0;
    conn->xerr.zel_error = ZE_DBMS_ERROR;
    conn->xerr.ext_error = rc;
    ZES_wstrncpy(conn->xerr.err_msg1, sql.c_str(), ZE_ERR_MSG1_LEN - 1);
    return ZE_DBMS_ERROR;
}

int DB_instance_modified_table_upgrade(_DB_ConnectionRecord* conn) {
    // The second constraint is tried only when the first was dropped. Failures are not reported,
    // so a table without these constraints also gives 0.
    if (dbadm::ddl(conn, u"ALTER TABLE mvtables_modified DROP CONSTRAINT mvtables_modified_fk1",
                   0) == 0)
        dbadm::ddl(conn, u"ALTER TABLE mvtables_modified DROP CONSTRAINT mvtables_modified_fk2", 0);
    return 0;
}

// This step and the three after it have no work to do; they return success so that an upgrade
// calling them by name carries on.
int DB_instance_layers_table_upgrade(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*) {
    return 0;
}
int DB_instance_raster_tables_upgrade(_DB_ConnectionRecord*) {
    return 0;
}
int DB_instance_rascol_constraint_upgrade(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*) {
    return 0;
}
int DB_instance_modified_table_grant(_DB_ConnectionRecord*) {
    return 0;
}
