// The server-state tables of an instance: LAYER_LOCKS, STATE_LOCKS,
// TABLE_LOCKS, OBJECT_LOCKS, PROCESS_INFORMATION, ZEL_TABLES_MODIFIED (with
// its seven stamps) and LINEAGES_MODIFIED; each is created unqualified in the
// owner's session and readable by everybody.

#include "dbs_state_tables.h"

#include <unistd.h>

#include <cstring>

#include "dbconn.h"
#include "dbinstance_io.h"
#include "dbsetup_support.h"

namespace {

// Used for tables and indexes alike wherever no configured text replaces it.
const char* const kStateStorage =
    "STORAGE (FREELISTS 4 INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";

// The table clause: the configured table text, else the fixed attributes
// followed by the fixed storage.
std::u16string stateTableClause(const _DB_SystemStorageConfig* s, const char* attributes) {
    // A configured text replaces the attributes and the storage together, so the attributes passed
    // by the caller then have no effect.
    if (const WCHAR* t = dbsetup::configured(s, dbsetup::Clause::BStorage))
        return t;
    // "PCTFREE 5 INITRANS 2" becomes "PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 ...)".
    return dbsetup::sqlf("%s %s", attributes, kStateStorage);
}

// Works like stateTableClause, but from the index text of the configuration and with one fixed set
// of attributes for all callers.
std::u16string stateIndexClause(const _DB_SystemStorageConfig* s) {
    if (const WCHAR* t = dbsetup::configured(s, dbsetup::Clause::BIndexUser))
        return t;
    return dbsetup::sqlf("PCTFREE 5 INITRANS 2 %s", kStateStorage);
}

int stateCreateTable(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    return dbsetup::ddl(conn, sql, 1);
}

int stateGrant(_DB_ConnectionRecord* conn, const char16_t* sql) {
    return dbsetup::ddl(conn, sql, 1);
}

} // namespace

// The four extent columns may be null, so a layer lock can be stored without an area; the other
// columns are mandatory. The clause is a temporary string, which lives until the whole call has
// ended, so its c_str() is still valid while sqlf reads it.
int DBS_layer_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int rc = stateCreateTable(
        conn, dbsetup::sqlf(
                  "CREATE TABLE layer_locks (zel_id INTEGER NOT NULL, layer_id INTEGER NOT NULL, "
                  "autolock CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL, minx INTEGER, miny "
                  "INTEGER, maxx INTEGER, maxy INTEGER) %U",
                  stateTableClause(storage, "PCTFREE 5 INITRANS 2").c_str()));
    // The grant runs only after a successful create. If the grant fails, its code is returned and
    // the table is not dropped here.
    return rc != 0 ? rc : stateGrant(conn, u"GRANT SELECT ON layer_locks TO PUBLIC");
}

// Same pattern as the layer locks without the extent, and with INITRANS 4 in the fixed attributes,
// which reserves more transaction entries per block for concurrent writers.
int DBS_state_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int rc = stateCreateTable(
        conn, dbsetup::sqlf(
                  "CREATE TABLE state_locks (zel_id INTEGER NOT NULL, state_id INTEGER NOT NULL, "
                  "autolock CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL) %U",
                  stateTableClause(storage, "PCTFREE 5 INITRANS 4").c_str()));
    return rc != 0 ? rc : stateGrant(conn, u"GRANT SELECT ON state_locks TO PUBLIC");
}

// lock_type is NCHAR here, while the other lock tables use CHAR, so binds and comparisons have to
// take the national character set into account.
int DBS_table_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int rc = stateCreateTable(
        conn, dbsetup::sqlf("CREATE TABLE table_locks (zel_id INTEGER NOT NULL, "
                            "registration_id INTEGER NOT NULL, lock_type NCHAR(1) NOT "
                            "NULL) %U",
                            stateTableClause(storage, "PCTFREE 5 INITRANS 4").c_str()));
    // zel_id leads the index, so it can serve a search by zel_id alone as well as one by both
    // columns. A failure here also skips the grant.
    if (rc == 0)
        rc = dbsetup::createIndex(conn, "table_locks", "zel_id,registration_id", "table_locks_idx1",
                                  stateIndexClause(storage));
    return rc != 0 ? rc : stateGrant(conn, u"GRANT SELECT ON table_locks TO PUBLIC");
}

// No key or index is created, so the table itself does not stop two rows for the same object.
int DBS_object_locks_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int rc = stateCreateTable(
        conn,
        dbsetup::sqlf("CREATE TABLE object_locks (zel_id INTEGER NOT NULL, object_id INTEGER NOT "
                      "NULL, object_type INTEGER NOT NULL, application_id INTEGER NOT NULL, "
                      "autolock CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL) %U",
                      stateTableClause(storage, "PCTFREE 5 INITRANS 4").c_str()));
    return rc != 0 ? rc : stateGrant(conn, u"GRANT SELECT ON object_locks TO PUBLIC");
}

int DBS_process_information_create(_DB_ConnectionRecord* conn,
                                   const _DB_SystemStorageConfig* storage) {
    // The two clauses fill the "%U" places in order: first the index text after USING INDEX, then
    // the table text at the end. Swapping them would give the key's index the table attributes,
    // among them PCTUSED, which Oracle does not accept for an index.
    int rc = stateCreateTable(
        conn,
        dbsetup::sqlf(
            "CREATE TABLE process_information (zel_id INTEGER NOT NULL, server_id INTEGER NOT "
            "NULL, start_time DATE NOT NULL, rcount INTEGER NOT NULL, wcount INTEGER NOT NULL, "
            "opcount INTEGER NOT NULL, numlocks INTEGER NOT NULL, fb_partial INTEGER NOT NULL, "
            "fb_count INTEGER NOT NULL, fb_fcount INTEGER NOT NULL, fb_kbytes INTEGER NOT NULL, "
            "owner NVARCHAR2(30) NOT NULL, direct_connect VARCHAR2(1) NOT NULL, sysname "
            "NVARCHAR2(32) NOT NULL, nodename NVARCHAR2(32) NOT NULL, xdr_needed VARCHAR2(1) NOT "
            "NULL, CONSTRAINT process_pk PRIMARY KEY (zel_id) USING INDEX %U) %U",
            stateIndexClause(storage).c_str(),
            stateTableClause(storage, "PCTFREE 5 PCTUSED 90 INITRANS 1").c_str()));
    if (rc != 0)
        return rc;
    dbsetup::createIndex(conn, "process_information", "owner", "process_idx1",
                         stateIndexClause(storage));
    rc = dbsetup::createIndex(conn, "process_information", "server_id", "process_idx2",
                              stateIndexClause(storage));
    return rc != 0 ? rc : stateGrant(conn, u"GRANT SELECT ON process_information TO PUBLIC");
}

// Builds the table, its index and one stamp row per watched table before the grant. PUBLIC gets
// SELECT and UPDATE but not INSERT, so other users can only change the time of rows that already
// exist.
int DBS_tables_modified_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int rc = stateCreateTable(
        conn, dbsetup::sqlf("CREATE TABLE zel_tables_modified (table_name NVARCHAR2(32) "
                            "NOT NULL, time_last_modified DATE NOT NULL) %U",
                            stateTableClause(storage, "PCTFREE 5 INITRANS 4").c_str()));
    if (rc == 0)
        rc = dbsetup::createIndex(conn, "zel_tables_modified", "table_name,time_last_modified",
                                  "zel_tables_mod_idx1", stateIndexClause(storage));
    // The names are stored in upper case, and Oracle compares strings by case, so a lookup has to
    // use the same spelling. A new name has to fit the 32 characters of table_name.
    static const char* const kStamped[] = {
        "LAYERS",          "TABLE_REGISTRY",      "STATES",      "RASTER_COLUMNS",
        "ZEL_XML_COLUMNS", "HISTORICAL_ARCHIVES", "ZEL_ARCHIVES"};
    for (const char* table : kStamped) {
        // Tested before each insert, so a failed create or index adds no rows, and the first
        // failed insert ends the loop and also prevents the grant.
        if (rc != 0)
            break;
        // For the first name this sends INSERT INTO zel_tables_modified VALUES ('LAYERS',SYSDATE),
        // so the stamp is the database server's time. The name goes between quotes unescaped,
        // which works because the array holds plain identifiers.
        rc = dbsetup::ddl(
            conn, dbsetup::sqlf("INSERT INTO zel_tables_modified VALUES ('%s',SYSDATE)", table), 1,
            1);
    }
    return rc != 0 ? rc
                   : stateGrant(conn, u"GRANT SELECT, UPDATE ON zel_tables_modified  TO PUBLIC");
}

// With only the index text configured, the primary key falls back to the fixed clause while
// lineages_mod_idx1 still takes the configured text through stateIndexClause.
int DBS_lineages_modified_create(_DB_ConnectionRecord* conn,
                                 const _DB_SystemStorageConfig* storage) {
    // The key's configured clause is used only when both texts are given.
    std::u16string pk =
        dbsetup::configured(storage, dbsetup::Clause::BStorage) &&
                dbsetup::configured(storage, dbsetup::Clause::BIndexUser)
            ? std::u16string(dbsetup::configured(storage, dbsetup::Clause::BIndexUser))
            : dbsetup::sqlf("PCTFREE 5 INITRANS 2 %s", kStateStorage);
    // The primary key allows one row per lineage_name, so a repeated change has to update the
    // existing row instead of adding another.
    int rc = stateCreateTable(
        conn, dbsetup::sqlf("CREATE TABLE lineages_modified (lineage_name INTEGER NOT "
                            "NULL, time_last_modified DATE NOT NULL, CONSTRAINT "
                            "lineages_mod_pk PRIMARY KEY (lineage_name) USING INDEX %U) %U",
                            pk.c_str(), stateTableClause(storage, "PCTFREE 5 INITRANS 4").c_str()));
    if (rc == 0)
        rc = dbsetup::createIndex(conn, "lineages_modified", "time_last_modified",
                                  "lineages_mod_idx1", stateIndexClause(storage));
    return rc != 0 ? rc : stateGrant(conn, u"GRANT SELECT ON lineages_modified TO PUBLIC");
}

// Adds the three columns that DBS_process_information_create already includes, with the same
// widths. Oracle needs the defaults to add NOT NULL columns to a table that holds rows: existing
// rows then read 'UNKNOWN', 'UNKNOWN' and 'N'. The table name is qualified, so the session need
// not be the owner's.
int DBS_process_information_table_upgrade(_DB_ConnectionRecord* conn) {
    dbsetup::clearXerr(conn);
    return dbsetup::ddl(
        conn,
        dbsetup::sqlf("ALTER TABLE %U.process_information ADD (sysname NVARCHAR2(%d) DEFAULT "
                      "N'UNKNOWN' NOT NULL,nodename  NVARCHAR2(%d) DEFAULT N'UNKNOWN' NOT NULL, "
                      "xdr_needed VARCHAR2(1) DEFAULT 'N' NOT NULL)",
                      dbsetup::owner(conn), 32, 32),
        1);
}

int DBS_shared_tables_purge_unused(_DB_ConnectionRecord* conn) {
    // The handler turns a PL/SQL exception into :sql_code and :error_string, so the statement
    // itself succeeds and the outcome has to be read from those values. The owner is passed twice,
    // once for each "%U".
    std::u16string block = dbsetup::sqlf(
        "BEGIN /* VelZEL plsql */ %U.pinfo_util.purge_unused (:new_count); :sql_code := "
        "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string "
        ":= SQLERRM; END;",
        dbsetup::owner(conn), dbsetup::owner(conn));
    // The last argument has to match the placeholder in the block's text. The count is not handed
    // on; callers get only the code.
    return dbsetup::callBlock(
        conn, block,
        dbsetup::sqlf("Error in PL/SQL block to clean  upleftover entries for %U instance",
                      dbsetup::owner(conn)),
        ":new_count");
}

// Returns 0, -904 when a package cannot be used from a block, -903 when an administrator cannot
// create a procedure that uses it, or -51 for another database error. package_out is written only
// for -904 and -903 and needs room for 10 characters, since both names have 9 plus the terminator.
int DBS_system_privileges_check(_DB_ConnectionRecord* conn, char* package_out) {
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    bool admin = DB_instance_user_is_zel_admin(conn, user) != 0;
    static const char* const kPackages[] = {"DBMS_PIPE", "DBMS_LOCK"};
    for (const char* package : kPackages) {
        int dbms = 0;
        uint32_t value = 0;
        // Reading a package constant needs access to the package but opens no pipe and takes no
        // lock. The fetched value is not used.
        int rc = dbsetup::fetchUnsigned(
            conn,
            dbsetup::sqlf("BEGIN /* VelZEL plsql */ :fetched_value := %s.%s; END;", package,
                          "maxwait"),
            ":fetched_value", &value, &dbms);
        if (rc != 0) {
            // ORA-06550 reports that the block did not compile, which is what Oracle raises when
            // the package is unknown to the user or not granted.
            if (dbms == 6550) {
                std::strcpy(package_out, package);
                return -904;
            }
            dbsetup::logf(conn, "DBS_system_privileges_check OCI Execute error (%d).\n", dbms);
            return -51;
        }
        // A stored procedure with definer's rights ignores privileges held through a role, so the
        // block above can succeed where this create fails. Other users skip this test.
        if (admin) {
            // The process id keeps concurrent checks from replacing each other's procedure; 4711
            // gives ZEL4711_TEST.
            int pid = static_cast<int>(getpid());
            int created = dbsetup::ddl(
                conn,
                dbsetup::sqlf(
                    "CREATE OR REPLACE PROCEDURE ZEL%d_TEST AS /* Test EXECUTE Access to "
                    "%s.%s */ pvalue  INTEGER; BEGIN /* VelZEL plsql */ pvalue := %s.%s; END;",
                    pid, package, "maxwait", package, "maxwait"),
                0);
            // Dropped before the result is tested, because Oracle can keep a procedure that did
            // not compile. The drop's own code is ignored, as there may be nothing to drop.
            dbsetup::ddl(conn, dbsetup::sqlf("DROP PROCEDURE ZEL%d_TEST", pid), 0);
            if (created != 0) {
                std::strcpy(package_out, package);
                return -903;
            }
        }
    }
    return 0;
}
