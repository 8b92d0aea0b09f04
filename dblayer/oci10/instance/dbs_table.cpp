// The catalogue tables of an instance: VERSION, SPATIAL_REFERENCES,
// GEOMETRY_COLUMNS, LAYERS, METADATA, RASTER_COLUMNS, TABLE_REGISTRY,
// LOCATORS and the three XML tables; their creators, checks and the upgrades
// of their older forms.

#include <cstring>

#include "dbconn.h"
#include "dbs_sequence.h"
#include "dbsetup_support.h"
#include "dbsetup_tables.h"
#include "dbtable_util.h"
#include "dbxml.h"

namespace {

// Built-in storage clauses of the catalogue tables.
const char* const kCatTableClause =
    "PCTFREE 5 PCTUSED 90 INITRANS 1 STORAGE (FREELISTS 4 "
    "INITIAL 40K NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";
// Serves the primary key and unique indexes of the catalogue tables; only the XML tags table has
// built-in clauses of its own.
const char* const kCatIndexClause = "PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K "
                                    "NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";
// Built-in text for the index behind the tags table's primary key; the two separate tag indexes
// use the larger extents of kCatXmlTagsIndex.
const char* const kCatXmlTagsPk =
    "INITRANS 5 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kCatXmlTagsTable =
    "INITRANS 4 STORAGE (FREELISTS 4 INITIAL 1M NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kCatXmlTagsIndex =
    "INITRANS 4 STORAGE (FREELISTS 4 INITIAL 2M NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)";

// The built-in text goes along with the configuration, so the creators need not ask themselves
// which form applies.
std::u16string catTableClause(const _DB_SystemStorageConfig* s) {
    return dbsetup::clause(s, dbsetup::Clause::BStorage, kCatTableClause);
}
std::u16string catIndexClause(const _DB_SystemStorageConfig* s) {
    return dbsetup::clause(s, dbsetup::Clause::BIndexUser, kCatIndexClause);
}

// The column probe: "SELECT <column> FROM <owner>.<table>" prepared and
// described; 0, -37 (no table), -38 (no column) or another engine code.
int catProbe(_DB_ConnectionRecord* conn, const char* column, const char* table) {
    // The describe call wants places for size and nullability; the probe ignores both and looks
    // only at the result code.
    int size = 0, nullable = 0;
    // Passing "*" as the column tests only for the table, while a column name also tells an older
    // layout from the present one.
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT %s FROM %U.%s", column, dbsetup::owner(conn), table), &size,
        &nullable);
    return rc == 0 ? 0 : dbsetup::engineCode(rc);
}

// A creator's statement in the reporting form, then the grant.
int catCreateAndGrant(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* table) {
    // A failed create returns before the grant. A failed grant leaves the table in place, unlike
    // in DB_instance_release_table_create.
    int rc = dbsetup::ddl(conn, sql, 1);
    if (rc != 0)
        return rc;
    return dbsetup::grantSelectToPublic(conn, dbsetup::widen(table).c_str());
}

// The three XML names carry the owner, so the statements built with them do not depend on the
// schema of the session.
std::u16string catXmlIndexes(const _DB_ConnectionRecord* conn) {
    return dbsetup::sqlf("%U.zel_xml_indexes", dbsetup::owner(conn));
}
std::u16string catXmlTags(const _DB_ConnectionRecord* conn) {
    return dbsetup::sqlf("%U.zel_xml_index_tags", dbsetup::owner(conn));
}
std::u16string catXmlColumns(const _DB_ConnectionRecord* conn) {
    return dbsetup::sqlf("%U.zel_xml_columns", dbsetup::owner(conn));
}

// An XML id sequence of the owner, made through the sequence primitives.
int catXmlSequence(_DB_ConnectionRecord* conn, const char* name) {
    std::u16string seq = dbsetup::sqlf("%U.%s", dbsetup::owner(conn), name);
    // 2147483647 is the largest signed 32-bit integer, which matches the 32-bit ids used
    // elsewhere.
    int rc = DBS_sequence_create(conn, seq.c_str(), 1, 1, 2147483647, 0, 1);
    // -901 is turned into success, so the XML creator goes on after it; any other failure ends
    // that creator.
    return rc == -901 ? 0 : rc;
}

} // namespace

// ---------------------------------------------------------------- VERSION

int DB_instance_release_table_create(_DB_ConnectionRecord* conn, const DB_InstanceRelease* release,
                                     const _DB_SystemStorageConfig* storage) {
    std::u16string table = dbsetup::sqlf("%U.VERSION", dbsetup::owner(conn));
    std::u16string sql =
        dbsetup::sqlf("CREATE TABLE %U (%s,%s,%s,%s,%s,%s) %U", table.c_str(),
                      "MAJOR integer not null", "MINOR integer not null", "BUGFIX integer not null",
                      "DESCRIPTION NVARCHAR2(96) not null", "RELEASE integer not null",
                      "ZELSVR_REL_LOW integer not null", catTableClause(storage).c_str());
    // The code is compared with Oracle's own numbers below, so this form of the call is needed
    // rather than the reporting one used by catCreateAndGrant.
    int rc = dbsetup::ddl(conn, sql, 0, 2);
    // ORA-00955 says the name is in use. The function leaves before the insert, so an existing
    // VERSION table keeps its row and is never dropped by the undo below.
    if (rc == 955)
        return -89;
    if (rc != 0) {
        dbsetup::logf(conn, "DB_instance_create_release_table() OCI execute Error(%d).\n", rc);
        return -51;
    }
    // Values are bound by name, so the description needs no quoting and may contain apostrophes.
    std::u16string insert = dbsetup::sqlf(
        "INSERT INTO %U (major, minor, bugfix, description, release, zelsvr_rel_low) VALUES "
        "(:major, :minor, :bugfix, :description, :release, :zelsvr_rel_low)",
        table.c_str());
    // Integers use kind 0 and the third field; the description uses kind 2 and the fourth. The
    // count of 6 passed to execBinds must follow any change to this list.
    dbsetup::Bind binds[] = {{":major", 0, release->major, nullptr},
                             {":minor", 0, release->minor, nullptr},
                             {":bugfix", 0, release->bugfix, nullptr},
                             {":description", 2, 0, release->description},
                             {":release", 0, release->release, nullptr},
                             {":zelsvr_rel_low", 0, release->lowest_server_release, nullptr}};
    // A VERSION table without its row would stop every later set-up at the
    // release read: when the row or the grant fails, the table goes again,
    // so that a new run makes it.
    auto undo = [&](int code) {
        // The rollback and the drop use the same connection, so the first failure is saved here
        // and restored after them.
        ZE_ERRORW failure = conn->xerr;
        // Oracle commits an open transaction before DDL, so the insert is taken back before the
        // drop and not committed by it.
        dbsetup::rollback(conn);
        DB_table_drop(conn, table.c_str());
        conn->xerr = failure;
        return code;
    };
    // Whatever the DBMS code of a failed insert, the caller gets -51; the detail stays in the
    // restored error record.
    if (dbsetup::execBinds(conn, insert, binds, 6) != 0)
        return undo(-51);
    rc = DB_table_grant_access(conn, table.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
    if (rc != 0)
        return undo(rc);
    dbsetup::commit(conn);
    return 0;
}

int DB_instance_release_table_drop(_DB_ConnectionRecord* conn) {
    return DB_table_drop(conn, u"version");
}

int DB_instance_get_release(_DB_ConnectionRecord* conn, DB_InstanceRelease* release) {
    dbsetup::clearXerr(conn);
    // The values are collected in a local record, so a failed read changes neither the caller's
    // record nor the copy in the connection.
    DB_InstanceRelease r{};
    int rc = dbsetup::queryRelease(conn, &r, true);
    // ORA-00904 means a column is unknown, as in a VERSION table without zelsvr_rel_low. The query
    // is then repeated without that column, and the lowest server release is set to 0.
    if (rc == 904) {
        rc = dbsetup::queryRelease(conn, &r, false);
        r.lowest_server_release = 0;
    }
    if (rc == 942)
        return -88;
    // ORA-01403 means the table has no row. This code is returned as a positive number, unlike the
    // negative -88 and -51, so a test for values below zero would overlook it.
    if (rc == 1403) {
        dbsetup::logf(conn, "DB_instance_get_release() Error fetching Release record. (%d)\n",
                      1403);
        return 1403;
    }
    if (rc != 0)
        return -51;
    // The caller may pass null when only the copy in the connection is wanted.
    if (release)
        *release = r;
    conn->instance_release = r;
    return 0;
}

int DB_instance_update_release(_DB_ConnectionRecord* conn, int32_t old_release_number,
                               const DB_InstanceRelease* release) {
    // The old number selects the row and the new one comes through the bind. Going from 100 to
    // 110, the text ends in "WHERE release = 100" while :release is 110.
    std::u16string sql =
        dbsetup::sqlf("UPDATE %U.version SET major = :major, minor = :minor, bugfix = "
                      ":bugfix, description = :description, release = :release, "
                      "zelsvr_rel_low = :zelsvr_rel_low WHERE release = %d",
                      dbsetup::owner(conn), old_release_number);
    dbsetup::Bind binds[] = {{":major", 0, release->major, nullptr},
                             {":minor", 0, release->minor, nullptr},
                             {":bugfix", 0, release->bugfix, nullptr},
                             {":description", 2, 0, release->description},
                             {":release", 0, release->release, nullptr},
                             {":zelsvr_rel_low", 0, release->lowest_server_release, nullptr}};
    // Neither commits nor refreshes conn->instance_release; the cached copy stays as it was until
    // DB_instance_get_release runs again.
    int rc = dbsetup::execBinds(conn, sql, binds, 6);
    if (rc == 942) {
        dbsetup::logf(
            conn, "db_update_release() OCI Parse Error (%d)\nRELEASE table does not exist.\n", 942);
        return -88;
    }
    // DBMS codes other than 942 are folded into -51.
    return rc == 0 ? 0 : -51;
}

// ------------------------------------------------------ SPATIAL_REFERENCES

int DB_instance_spatial_ref_table_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    // The check constraints refuse scales below 1, so a row with xyunits 0.5 fails on
    // spatial_ref_ck1. GEOMETRY_COLUMNS, LAYERS and RASTER_COLUMNS refer to srid, so this table
    // has to be created before them.
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE spatial_references (srid INTEGER NOT NULL, description NVARCHAR2(64) NULL, "
        "auth_name NVARCHAR2(256) NULL, auth_srid INTEGER NULL, falsex FLOAT(64) NOT NULL, "
        "falsey FLOAT(64) NOT NULL, xyunits FLOAT(64) NOT NULL, falsez FLOAT(64) NOT NULL, "
        "zunits FLOAT(64) NOT NULL, falsem FLOAT(64) NOT NULL, munits FLOAT(64) NOT NULL, "
        "xycluster_tol FLOAT(64) NULL, zcluster_tol FLOAT(64) NULL, mcluster_tol FLOAT(64) NULL, "
        "object_flags INTEGER NOT NULL, srtext VARCHAR2(1024) NOT NULL, "
        "CONSTRAINT spatial_ref_ck1 CHECK (xyunits >= 1), "
        "CONSTRAINT spatial_ref_ck2 CHECK (zunits >= 1), "
        "CONSTRAINT spatial_ref_ck3 CHECK (munits >= 1), "
        "CONSTRAINT spatial_ref_pk PRIMARY KEY (srid) USING INDEX %U) %U",
        catIndexClause(storage).c_str(), catTableClause(storage).c_str());
    return catCreateAndGrant(conn, sql, "spatial_references");
}

int DB_instance_spatial_ref_table_exists(_DB_ConnectionRecord* conn) {
    // The LAYERS check uses and clears the same field, so DB_instance_spatial_ref_table_upgrade
    // must run before another check replaces what is recorded here.
    conn->column_upgrade_flags = 0;
    // A missing column is noted and the probing goes on; another failure, such as -37 for no
    // table, ends the check at once.
    int rc = catProbe(conn, "description", "spatial_references");
    if (rc == -38)
        conn->column_upgrade_flags |= DB_UPGRADE_SECONDARY_SRID;
    else if (rc != 0)
        return rc;
    rc = catProbe(conn, "object_flags", "spatial_references");
    if (rc == -38)
        conn->column_upgrade_flags |= DB_UPGRADE_SREF_OBJECT_FLAGS;
    else if (rc != 0)
        return rc;
    // One probe stands for all three tolerance columns, because the upgrade adds them together.
    rc = catProbe(conn, "xycluster_tol", "spatial_references");
    if (rc == -38)
        conn->column_upgrade_flags |= DB_UPGRADE_SREF_CLUSTER_TOL;
    // The result is that of the last probe, 0 or -38 among others; which columns are to be added
    // has to be read from the flags.
    return rc;
}

int DB_instance_spatial_ref_table_upgrade(_DB_ConnectionRecord* conn) {
    // The statement is built in pieces: it opens a bracket, and each piece that is needed adds its
    // columns and ends in a comma.
    std::u16string sql =
        dbsetup::sqlf("ALTER TABLE %U.spatial_references ADD (", dbsetup::owner(conn));
    if (conn->column_upgrade_flags & DB_UPGRADE_SECONDARY_SRID)
        sql = dbsetup::sqlf("%U description VARCHAR2(%d) NULL,", sql.c_str(), 64);
    // NOT NULL on a table that has rows needs the default, which gives the existing rows the value
    // 0.
    if (conn->column_upgrade_flags & DB_UPGRADE_SREF_OBJECT_FLAGS)
        sql = dbsetup::sqlf("%U object_flags INTEGER DEFAULT 0 NOT NULL,", sql.c_str());
    if (conn->column_upgrade_flags & DB_UPGRADE_SREF_CLUSTER_TOL)
        sql = dbsetup::sqlf(
            "%U xycluster_tol FLOAT(64) NULL, zcluster_tol FLOAT(64) NULL, mcluster_tol "
            "FLOAT(64) NULL,",
            sql.c_str());
    // The last comma becomes the closing bracket, so "ADD ( object_flags INTEGER DEFAULT 0 NOT
    // NULL," ends in "NOT NULL)". With no flag set the text still ends in "(" and nothing is
    // executed.
    if (!sql.empty() && sql.back() == u',') {
        sql.back() = u')';
        int rc = dbsetup::ddl(conn, sql, 0);
        if (rc != 0)
            return dbsetup::engineCode(rc);
    }
    // Reached only when the ALTER succeeded or was not needed; after a failure the flags stay set
    // for another attempt.
    conn->column_upgrade_flags = 0;
    return 0;
}

// -------------------------------------------------------- GEOMETRY_COLUMNS

int DB_instance_geocol_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    // The key includes the column name, so one feature table can have several geometry columns.
    // The srid must already be in spatial_references, which has to exist before this statement
    // runs.
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE geometry_columns (f_table_catalog NVARCHAR2(32) NULL, "
        "f_table_schema NVARCHAR2(32) NOT NULL, f_table_name NVARCHAR2(160) NOT NULL, "
        "f_geometry_column NVARCHAR2(32) NOT NULL, g_table_catalog NVARCHAR2(32) NULL, "
        "g_table_schema NVARCHAR2(32) NOT NULL, g_table_name NVARCHAR2(160) NOT NULL, "
        "storage_type INTEGER NULL, geometry_type INTEGER NULL, coord_dimension INTEGER NULL, "
        "max_ppr INTEGER NULL, srid INTEGER NOT NULL, "
        "CONSTRAINT geocol_pk PRIMARY KEY (f_table_schema,f_table_name,f_geometry_column) "
        "USING INDEX %U, "
        "CONSTRAINT geocol_fk FOREIGN KEY (srid) REFERENCES spatial_references (srid)) %U",
        catIndexClause(storage).c_str(), catTableClause(storage).c_str());
    return catCreateAndGrant(conn, sql, "geometry_columns");
}

int DB_instance_geocol_table_exists(_DB_ConnectionRecord* conn) {
    int size = 0, nullable = 0;
    // Only the existence of the table is asked, so every column is selected and no result tells of
    // a missing one; failures other than 942 become -51.
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT * FROM %U.GEOMETRY_COLUMNS", dbsetup::owner(conn)), &size,
        &nullable);
    if (rc == 942)
        return -37;
    return rc == 0 ? 0 : -51;
}

// ------------------------------------------------------------------ LAYERS

int DB_instance_layers_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    // The same index clause is used twice, once for the unique layer id and once for the key of
    // owner, table and column.
    std::u16string ix = catIndexClause(storage);
    // Each layer needs an srid, while secondary_srid may be null; a value in either must exist in
    // spatial_references.
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE layers (layer_id INTEGER NOT NULL, description NVARCHAR2(65) NULL, "
        "database_name NVARCHAR2(32) NULL, owner NVARCHAR2(32) NOT NULL, "
        "table_name NVARCHAR2(160) NOT NULL, spatial_column NVARCHAR2(32) NOT NULL, "
        "eflags INTEGER NOT NULL, layer_mask INTEGER NOT NULL, gsize1 FLOAT(64) NOT NULL, "
        "gsize2 FLOAT(64) NOT NULL, gsize3 FLOAT(64) NOT NULL, minx FLOAT(64) NOT NULL, "
        "miny FLOAT(64) NOT NULL, maxx FLOAT(64) NOT NULL, maxy FLOAT(64) NOT NULL, "
        "cdate INTEGER NOT NULL, layer_config NVARCHAR2(32) NULL, "
        "optimal_array_size INTEGER NULL, stats_date INTEGER NULL, minimum_id INTEGER NULL, "
        "srid INTEGER NOT NULL, base_layer_id INTEGER NOT NULL, minz FLOAT(64) DEFAULT NULL, "
        "minm FLOAT(64) DEFAULT NULL, maxz FLOAT(64) DEFAULT NULL, maxm FLOAT(64) DEFAULT NULL, "
        "secondary_srid INTEGER NULL, "
        "CONSTRAINT layers_uk UNIQUE (layer_id) USING INDEX %U, "
        "CONSTRAINT layers_pk PRIMARY KEY (owner,table_name,spatial_column) USING INDEX %U, "
        "CONSTRAINT layers_fk FOREIGN KEY (srid) REFERENCES spatial_references (srid), "
        "CONSTRAINT layers_sfk FOREIGN KEY (secondary_srid) REFERENCES spatial_references "
        "(srid)) %U",
        ix.c_str(), ix.c_str(), catTableClause(storage).c_str());
    int rc = dbsetup::ddl(conn, sql, 1);
    if (rc != 0)
        return rc;
    return dbsetup::ddl(conn, u"grant select on layers to public", 0);
}

int DB_instance_layers_table_exists(_DB_ConnectionRecord* conn) {
    // Starts afresh, as the flags may still hold what the spatial reference check found.
    conn->column_upgrade_flags = 0;
    // layer_mask decides whether the layout can be handled at all: without it the check returns
    // -38 and sets no upgrade flag. A missing table becomes -78 here, not -37.
    int rc = catProbe(conn, "layer_mask", "LAYERS");
    if (rc == -37)
        return -78;
    if (rc == -38)
        return -38;
    if (rc != 0)
        return -1;
    // This column is added on the spot and not left to the upgrade. Existing layers get 0, and the
    // result of the ALTER is ignored.
    if (catProbe(conn, "base_layer_id", "LAYERS") == -38)
        dbsetup::ddl(
            conn,
            dbsetup::sqlf("ALTER TABLE %U.LAYERS ADD (base_layer_id INTEGER DEFAULT 0 NOT NULL)",
                          dbsetup::owner(conn)),
            0);
    // minz stands for the four Z and M columns, which are added in one statement. Their absence
    // sets only a flag, so the function can still return 0 with an upgrade pending.
    rc = catProbe(conn, "minz", "LAYERS");
    if (rc == -38)
        conn->column_upgrade_flags |= DB_UPGRADE_LAYERS_ZM;
    else if (rc != 0)
        return -1;
    rc = catProbe(conn, "secondary_srid", "LAYERS");
    if (rc == -38) {
        conn->column_upgrade_flags |= DB_UPGRADE_SECONDARY_SRID;
        // If minz is absent as well, both flags are set by now and one call of
        // DB_instance_layers_upgrade_columns handles both.
        return -341;
    }
    return rc == 0 ? 0 : -1;
}

namespace {

// The Z and M extents of every layer whose extents the feature table holds.
int S_upgrade_zm_extent(_DB_ConnectionRecord* conn) {
    // Probes again and does not rely on the flag, so columns that are already there end the step
    // with 0 and no second ALTER is tried.
    int rc = catProbe(conn, "minz", "LAYERS");
    if (rc == -37)
        return -78;
    if (rc == 0)
        return 0;
    if (rc != -38)
        return -1;
    rc = dbsetup::ddl(
        conn,
        dbsetup::sqlf(" ALTER TABLE %U.LAYERS  ADD                        (minz FLOAT(64), minm "
                      "FLOAT(64),                        maxz FLOAT(64), maxm FLOAT(64)  )",
                      dbsetup::owner(conn)),
        1);
    if (rc != 0)
        return rc;
    // The new columns are null in the existing rows until this fills them, so it has to follow the
    // ALTER.
    return dbsetup::upgradeLayerExtents(conn);
}

} // namespace

int DB_instance_layers_upgrade_columns(_DB_ConnectionRecord* conn) {
    // Each flag is cleared only after its own step succeeded. If the Z and M step passes and the
    // secondary_srid step fails, only the latter's flag is left for the next call.
    if (conn->column_upgrade_flags & DB_UPGRADE_LAYERS_ZM) {
        int rc = S_upgrade_zm_extent(conn);
        if (rc != 0)
            return rc;
        conn->column_upgrade_flags &= ~DB_UPGRADE_LAYERS_ZM;
    }
    if (conn->column_upgrade_flags & DB_UPGRADE_SECONDARY_SRID) {
        // The constraint can be added along with the column because the existing rows hold null
        // there, which a foreign key does not check.
        int rc = dbsetup::ddl(
            conn,
            dbsetup::sqlf(" ALTER TABLE %U.LAYERS  ADD (secondary_srid INTEGER NULL, CONSTRAINT "
                          "layers_sfk FOREIGN KEY (secondary_srid) REFERENCES spatial_references "
                          "(srid))",
                          dbsetup::owner(conn)),
            1);
        // A missing table gets the same -78 that DB_instance_layers_table_exists returns for it.
        if (rc == -37)
            return -78;
        if (rc != 0)
            return rc;
        conn->column_upgrade_flags &= ~DB_UPGRADE_SECONDARY_SRID;
    }
    return 0;
}

// ---------------------------------------------------------------- METADATA

int DB_instance_metadata_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    // The fixed form keeps the object names of 32 characters that the built-in
    // statement has always had; the configured form has room for 160.
    int nameLength = dbsetup::configuredForm(storage) ? 160 : 32;
    // The name length is the only part of the layout that varies;
    // DB_instance_metadata_table_upgrade can later widen the 32 characters to 160.
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE metadata (record_id INTEGER NOT NULL, object_name NVARCHAR2(%d) NOT NULL, "
        "object_owner NVARCHAR2(32) NOT NULL, object_type INTEGER NOT NULL, "
        "class_name NVARCHAR2(32) NULL, property NVARCHAR2(32) NULL, "
        "prop_value NVARCHAR2(255) NULL, description NVARCHAR2(65) NULL, "
        "creation_date DATE NOT NULL, "
        "CONSTRAINT metadata_pk PRIMARY KEY (record_id) USING INDEX %U) %U",
        nameLength, catIndexClause(storage).c_str(), catTableClause(storage).c_str());
    return catCreateAndGrant(conn, sql, "metadata");
}

int DB_instance_metadata_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    int rc = catProbe(conn, "*", "metadata");
    // Only a missing table leads on to the older one; success and other failures go straight back.
    if (rc != -37)
        return rc;
    // With neither table present this returns the probe's -37, so the caller learns that there is
    // nothing to carry over.
    rc = catProbe(conn, "value", "zelmetadata");
    if (rc != 0)
        return rc;
    rc = DB_instance_metadata_table_create(conn, storage);
    if (rc != 0)
        return rc;
    // SELECT * pairs the columns by position, so zelmetadata must have as many columns as
    // metadata, in the same order. A change to the creator's column list affects this copy.
    rc = dbsetup::ddl(conn,
                      dbsetup::sqlf("insert into %U.metadata select * from %U.zelmetadata",
                                    dbsetup::owner(conn), dbsetup::owner(conn)),
                      1, 1);
    if (rc != 0)
        return rc;
    // The old table goes last, after the copy has succeeded. Oracle commits the copied rows ahead
    // of this DDL.
    return dbsetup::ddl(conn, dbsetup::sqlf("drop table %U.zelmetadata", dbsetup::owner(conn)), 1);
}

// ---------------------------------------------------------- RASTER_COLUMNS

int DB_instance_rascol_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    std::u16string ix = catIndexClause(storage);
    // Unlike in LAYERS and GEOMETRY_COLUMNS, srid may be null here, so a raster column can be
    // registered without a spatial reference.
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE raster_columns (rastercolumn_id INTEGER NOT NULL, "
        "description NVARCHAR2(65) NULL, database_name NVARCHAR2(32) NULL, "
        "owner NVARCHAR2(32) NOT NULL, table_name NVARCHAR2(160) NOT NULL, "
        "raster_column NVARCHAR2(32) NOT NULL, cdate INTEGER NOT NULL, "
        "config_keyword NVARCHAR2(32) NULL, minimum_id INTEGER NULL, "
        "base_rastercolumn_id INTEGER NOT NULL, rastercolumn_mask INTEGER NOT NULL, "
        "srid INTEGER NULL, "
        "CONSTRAINT rascol_uk UNIQUE (rastercolumn_id) USING INDEX %U, "
        "CONSTRAINT rascol_pk PRIMARY KEY (owner,table_name,raster_column) USING INDEX %U, "
        "CONSTRAINT rascol_fk FOREIGN KEY (srid) REFERENCES spatial_references (srid)) %U",
        ix.c_str(), ix.c_str(), catTableClause(storage).c_str());
    return catCreateAndGrant(conn, sql, "raster_columns");
}

int DB_instance_rascol_table_exists(_DB_ConnectionRecord* conn) {
    int rc = catProbe(conn, "srid", "raster_columns");
    // Returns 0 when srid is there and the error when the probe failed otherwise; only a table
    // without the column is altered.
    if (rc != -38)
        return rc;
    // Uses the constraint name of the creator, so an upgraded table and a new one carry the same
    // rascol_fk. Existing rows get null and satisfy it.
    rc = dbsetup::ddl(
        conn,
        dbsetup::sqlf("ALTER TABLE %U.raster_columns ADD (srid INTEGER NULL, CONSTRAINT rascol_fk "
                      "FOREIGN KEY (srid) REFERENCES spatial_references (srid))",
                      dbsetup::owner(conn)),
        0);
    return rc == 0 ? 0 : dbsetup::engineCode(rc);
}

// ---------------------------------------------------------- TABLE_REGISTRY

int DB_instance_registry_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    std::u16string ix = catIndexClause(storage);
    // registration_id is the target of foreign keys from the archive registry and from
    // zel_xml_columns, so this table must be created before both. The unique constraint registers
    // a table once per owner.
    std::u16string sql =
        dbsetup::sqlf("CREATE TABLE table_registry (registration_id INTEGER NOT NULL, "
                      "table_name NVARCHAR2(160) NOT NULL, owner NVARCHAR2(32) NOT NULL, "
                      "rowid_column NVARCHAR2(32) NULL, description NVARCHAR2(65) NULL, "
                      "object_flags INTEGER NOT NULL, registration_date INTEGER NOT NULL, "
                      "config_keyword NVARCHAR2(32) NULL, minimum_id INTEGER NULL, "
                      "imv_view_name NVARCHAR2(32) NULL, "
                      "CONSTRAINT registry_pk PRIMARY KEY (registration_id) USING INDEX %U, "
                      "CONSTRAINT registry_uk2 UNIQUE (table_name,owner) USING INDEX %U) %U",
                      ix.c_str(), ix.c_str(), catTableClause(storage).c_str());
    return catCreateAndGrant(conn, sql, "table_registry");
}

int DB_instance_registry_table_exists(_DB_ConnectionRecord* conn) {
    // imv_view_name marks the present layout; a table without it is brought up to date here and
    // then reported as existing.
    int rc = catProbe(conn, "imv_view_name", "table_registry");
    if (rc != -38)
        return rc;
    rc = dbsetup::ddl(conn, u"ALTER TABLE table_registry ADD (imv_view_name VARCHAR2(32) NULL)", 0);
    return rc == 0 ? 0 : dbsetup::engineCode(rc);
}

// ---------------------------------------------------------------- LOCATORS

int DB_instance_zellocators_table_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    std::u16string ix = catIndexClause(storage);
    // A locator name has to be unique only within its owner, so two owners can use the same name.
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE locators (locator_id INTEGER NOT NULL, name NVARCHAR2(32) NOT NULL, "
        "owner NVARCHAR2(32) NOT NULL, category NVARCHAR2(32) NOT NULL, "
        "type INTEGER NOT NULL, description NVARCHAR2(64) NULL, "
        "CONSTRAINT locators_pk PRIMARY KEY (locator_id) USING INDEX %U, "
        "CONSTRAINT locators_uk UNIQUE (name,owner) USING INDEX %U) %U",
        ix.c_str(), ix.c_str(), catTableClause(storage).c_str());
    return catCreateAndGrant(conn, sql, "locators");
}

int DB_instance_zellocators_table_exists(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    // Probes a column and not just the table, so a locators table without type gives -38 and does
    // not start the takeover from zellocators.
    int rc = catProbe(conn, "type", "locators");
    if (rc != -37)
        return rc;
    // Takes over an older table in the same way as the METADATA check, and likewise returns -37
    // when that one does not exist either.
    rc = catProbe(conn, "*", "zellocators");
    if (rc != 0)
        return rc;
    rc = DB_instance_zellocators_table_create(conn, storage);
    if (rc != 0)
        return rc;
    // Here too the columns are matched by position, so both tables need the same column order.
    rc = dbsetup::ddl(conn,
                      dbsetup::sqlf("insert into %U.locators select * from %U.zellocators",
                                    dbsetup::owner(conn), dbsetup::owner(conn)),
                      1, 1);
    if (rc != 0)
        return rc;
    // Dropped only once its rows are in locators; a failed copy returns earlier and leaves
    // zellocators as it was.
    return dbsetup::ddl(conn, dbsetup::sqlf("drop table %U.zellocators", dbsetup::owner(conn)), 1);
}

// -------------------------------------------------------------- XML tables

int DB_instance_xmltags_table_exists(_DB_ConnectionRecord* conn) {
    int rc = catProbe(conn, "tag_name", "zel_xml_index_tags");
    // A tags table without tag_name is reported as if there were none.
    // DB_instance_xml_tables_create recognises this layout and migrates it.
    if (rc == -38)
        return -37;
    if (rc != 0)
        return rc;
    rc = catProbe(conn, "index_id", "zel_xml_indexes");
    if (rc != 0)
        return rc;
    rc = catProbe(conn, "xflags", "zel_xml_columns");
    // A missing xflags column is added during the check, whose result is then that of the ALTER.
    if (rc == -38)
        return S_xml_add_xflags_column(conn);
    return rc;
}

int S_xml_add_xflags_column(_DB_ConnectionRecord* conn) {
    // The type and default match the creator's text, so existing rows get 0 and an upgraded table
    // behaves like a new one.
    return dbsetup::ddl(
        conn, dbsetup::sqlf("ALTER TABLE %s ADD xflags INTEGER DEFAULT 0", "ZEL_XML_COLUMNS"), 0);
}

int DB_instance_xml_tables_create(_DB_ConnectionRecord* conn,
                                  const _DB_SystemStorageConfig* storage) {
    // The creator can run again over tables that exist: ORA-00955 leads to a check or an upgrade
    // instead of an error. The order is fixed by the foreign keys, with indexes before tags and
    // TABLE_REGISTRY before columns.
    std::u16string ix = catIndexClause(storage);
    std::u16string tb = catTableClause(storage);
    std::u16string tagsIx =
        dbsetup::clause(storage, dbsetup::Clause::XmlIndexTagsIndex, kCatXmlTagsIndex);
    // Uses the same configured clause as tagsIx; the two differ only in the built-in text handed
    // along.
    std::u16string tagsPk =
        dbsetup::clause(storage, dbsetup::Clause::XmlIndexTagsIndex, kCatXmlTagsPk);
    std::u16string tagsTb =
        dbsetup::clause(storage, dbsetup::Clause::XmlIndexTagsTable, kCatXmlTagsTable);
    std::u16string indexes = catXmlIndexes(conn);
    std::u16string tags = catXmlTags(conn);
    std::u16string columns = catXmlColumns(conn);

    // 1-2: the indexes table.
    int rc = dbsetup::ddl(
        conn,
        dbsetup::sqlf("CREATE TABLE %U (index_id INTEGER NOT NULL, index_name NVARCHAR2 (32) NOT "
                      "NULL, owner NVARCHAR2 (32) NOT NULL, index_type INTEGER NOT NULL, "
                      "description NVARCHAR2 (64), CONSTRAINT xml_indexes_pk PRIMARY KEY "
                      "(index_id) USING INDEX %U, CONSTRAINT xml_indexes_uk UNIQUE (owner, "
                      "index_name) USING INDEX %U) %U",
                      indexes.c_str(), ix.c_str(), ix.c_str(), tb.c_str()),
        0);
    // The id sequence is made only together with a new table. For an existing table this step is
    // skipped, and the grant below is still repeated.
    if (rc == 0) {
        rc = catXmlSequence(conn, "XML_INDEX_ID_GENERATOR");
        if (rc != 0)
            return rc;
    } else if (rc != 955) {
        dbsetup::logf(
            conn, "DB_instance_xml_tables_create() \nCreating %U table, OCI execute Error(%d).\n",
            indexes.c_str(), rc);
        return -51;
    }
    rc = DB_table_grant_access(conn, indexes.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
    if (rc != 0)
        return rc;

    // 3-5: the tags table and its indexes.
    const char* tagsFormat =
        "CREATE TABLE %U (index_id INTEGER NOT NULL, tag_id INTEGER NOT NULL, tag_name "
        "NVARCHAR2 (1024) NOT NULL, data_type INTEGER NOT NULL, tag_alias INTEGER, description "
        "NVARCHAR2(64) NULL, is_excluded INTEGER NOT NULL, CONSTRAINT xml_indextags_pk PRIMARY "
        "KEY (index_id,tag_id) USING INDEX %U, CONSTRAINT xml_indextags_fk1 FOREIGN KEY "
        "(index_id) REFERENCES %U (index_id) ON DELETE CASCADE) %U";
    // The format is kept in a variable because the migration below needs it too, so both ways end
    // in the same layout. Its placeholders are the table, the key's index clause, the referenced
    // indexes table and the table clause.
    rc = dbsetup::ddl(
        conn,
        dbsetup::sqlf(tagsFormat, tags.c_str(), tagsPk.c_str(), indexes.c_str(), tagsTb.c_str()),
        0);
    if (rc == 955) {
        int size = 0, nullable = 0;
        // The name is taken, so the layout decides: a table with tag_name is accepted as it is,
        // and one without it gives -38.
        int probeRc = dbsetup::describeFirst(
            conn, dbsetup::sqlf("SELECT tag_name FROM %U", tags.c_str()), &size, &nullable);
        rc = probeRc == 0 ? 0 : dbsetup::engineCode(probeRc);
        // A tags table of the release before tag names (no tag_name column)
        // is merged with the old tag table into the present layout.
        if (rc == -38)
            rc = db_migrate_xml_tags(conn, tagsFormat, tagsPk.c_str(), tagsTb.c_str());
    } else if (rc == 0) {
        rc = catXmlSequence(conn, "XML_TAG_ID_GENERATOR");
        if (rc != 0)
            return rc;
    }
    // Collects the failures of the create, the probe and the migration; the log gets the
    // individual code and the caller gets -51.
    if (rc != 0) {
        dbsetup::logf(
            conn, "DB_instance_xml_tables_create() \nCreating %U table, OCI execute Error(%d).\n",
            tags.c_str(), rc);
        return -51;
    }
    // Built after any migration, so the index is made on the final table. -62 and -63 are let
    // through, here and for the second index, so that the later steps still run.
    rc = dbsetup::ddl(conn,
                      dbsetup::sqlf("CREATE INDEX xml_indextags_ix1 on %U (tag_name) %U",
                                    tags.c_str(), tagsIx.c_str()),
                      1);
    if (rc != 0 && rc != -63 && rc != -62)
        return rc;
    rc = dbsetup::ddl(conn,
                      dbsetup::sqlf("CREATE INDEX xml_indextags_ix2 on %U (tag_alias)%U",
                                    tags.c_str(), tagsIx.c_str()),
                      1);
    if (rc != 0 && rc != -63 && rc != -62)
        return rc;
    rc = DB_table_grant_access(conn, tags.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
    if (rc != 0)
        return rc;

    // 6: the columns table.
    rc = dbsetup::ddl(
        conn,
        dbsetup::sqlf(
            "CREATE TABLE %U (column_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, "
            "column_name NVARCHAR2 (32) NOT NULL, index_id INTEGER NULL, minimum_id "
            "INTEGER NULL, config_keyword NVARCHAR2 (32) NULL, xflags INTEGER DEFAULT 0, "
            "CONSTRAINT xml_columns_pk PRIMARY KEY (column_id) USING INDEX %U, CONSTRAINT "
            "xml_columns_fk1 FOREIGN KEY (registration_id) REFERENCES %U.table_registry "
            "(registration_id), CONSTRAINT xml_columns_uk UNIQUE (registration_id, "
            "column_name) USING INDEX %U) %U",
            columns.c_str(), ix.c_str(), dbsetup::owner(conn), ix.c_str(), tb.c_str()),
        0);
    if (rc == 955) {
        // Only a missing xflags column is acted on; any other outcome of the probe goes on to the
        // grant.
        if (catProbe(conn, "xflags", "zel_xml_columns") == -38) {
            rc = S_xml_add_xflags_column(conn);
            if (rc != 0)
                return rc;
        }
        // An existing table ends here, so its id sequence is not created again.
        return DB_table_grant_access(conn, columns.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
    }
    if (rc != 0) {
        dbsetup::logf(
            conn, "DB_instance_xml_tables_create() \nCreating %U table, OCI execute Error(%d).\n",
            columns.c_str(), rc);
        return -51;
    }
    // Made before the grant, so a failed sequence leaves the new columns table without access for
    // PUBLIC.
    rc = catXmlSequence(conn, "XML_COLUMN_ID_GENERATOR");
    if (rc != 0)
        return rc;
    return DB_table_grant_access(conn, columns.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
}

// Creates nothing and reports success, and the check that follows agrees with it, so a set-up
// calling the pair goes on.
int DB_instance_current_state_lineage_table_create(_DB_ConnectionRecord*,
                                                   const _DB_SystemStorageConfig*) {
    return 0;
}

int DB_instance_current_state_lineage_table_exists(_DB_ConnectionRecord*) {
    return 0;
}
