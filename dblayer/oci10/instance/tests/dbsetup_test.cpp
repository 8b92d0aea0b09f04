// The instance's smaller system tables against the test cluster: the tables,
// rows and files a user of the layer finds.

#include "InstanceTestEnv.h"
#include "dbinstance_list.h"
#include "dblayer_cache.h"
#include "dbs_compress_log.h"
#include "dbs_systables.h"
#include "dbsetup.h"
#include "dbsetup_tables.h"
#include "dbtable_util.h"
#include "zeladm.h"
#include "zelconfig.h"
#include "zeldbtune.h"
#include "zelwstr.h"

using namespace insttest;

// ---- System tables -----------------------------------------------------------------

TEST(InstanceTables, DbtuneAndServerConfigAreCreatedOnceAndReadableByEveryone) {
    ORA_NEED_PG();
    // The checks below expect -37, so neither table may be left over from an earlier run when the
    // test begins.
    startWithout({"TABLE zel.dbtune", "TABLE zel.server_config"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    Storage storage;
    // The existence checks return a status and not a boolean: -37 when the table is missing, 0
    // when it is there.
    EXPECT_EQ(DB_instance_dbtune_table_exists(c.get()), -37);
    EXPECT_EQ(DB_instance_svr_config_table_exists(c.get()), -37);
    ASSERT_EQ(DB_instance_dbtune_table_create(c.get(), storage.p), 0);
    ASSERT_EQ(DB_instance_svr_config_tables_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_dbtune_table_exists(c.get()), 0);
    EXPECT_EQ(DB_instance_svr_config_table_exists(c.get()), 0);
    // A second creation meets its own table.
    EXPECT_EQ(DB_instance_dbtune_table_create(c.get(), storage.p), -62);

    // Every user reads them; the keys hold.
    EXPECT_EQ(run("INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'A', 'x')"), 0);
    // This row repeats the keyword and parameter name of the one before and differs only in its
    // value, so its refusal shows that the value is not part of the key.
    EXPECT_NE(run("INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'A', 'y')"), 0);
    Layer alice;
    ASSERT_TRUE(connectAs(alice, "alice"));
    // The count starts at -1, which no COUNT can give, so a query that leaves it unset cannot pass
    // for an empty table. The second query must then overwrite the 1 with 0.
    int32_t n = -1;
    EXPECT_EQ(dbadm::queryInt(alice.get(), u"SELECT COUNT(*) FROM ZEL.dbtune", &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(dbadm::queryInt(alice.get(), u"SELECT COUNT(*) FROM ZEL.server_config", &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
    EXPECT_EQ(run("DROP TABLE zel.server_config"), 0);
}

// A creator whose grant to PUBLIC fails drops the table it made, the
// instance owner's, whoever's session runs it (a table of that name of the
// session user's own stays): the next run makes the table whole.
TEST(InstanceTables, ACreatorWhoseGrantFailsDropsTheOwnersTableOnly) {
    ORA_NEED_PG();
    // Both creators have the same signature, so one loop takes each table through the same failing
    // grant and the same checks.
    struct Case {
        const char* table;
        int (*create)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    } cases[] = {{"dbtune", DB_instance_dbtune_table_create},
                 {"server_config", DB_instance_svr_config_tables_create}};
    Storage storage;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        const std::string t = k.table;
        // The same table name is used in two schemas, so a drop that does not name the owner's
        // schema would hit alice's table.
        const std::string owners = "TABLE zel." + t, users = "TABLE alice." + t;
        startWithout({owners.c_str(), users.c_str()});
        // alice needs CREATE on zel's schema because the creator makes the owner's table from her
        // session. She owns her own table, so a mistaken drop of it would be permitted and would
        // show in the counts below.
        ASSERT_TRUE(raw("CREATE TABLE alice." + t + " (a integer); ALTER TABLE alice." + t +
                        " OWNER TO alice; GRANT CREATE ON SCHEMA zel TO alice"));
        {
            Layer c;
            // The fault is tied to the text of the grant, so the CREATE TABLE before it succeeds
            // and there is a table to take back.
            ASSERT_TRUE(connectAs(
                c, "alice",
                {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 1031, "GRANT SELECT ON"}}));
            // The session user is alice, so the instance owner is set by hand before the creator
            // runs. It is this field, and not the login, that should decide whose table is made
            // and dropped.
            ZES_wstrcpy(c->instance_owner, u"ZEL");
            EXPECT_NE(k.create(c.get(), storage.p), 0);
        }
        // The text ends at the comparison, so each check below adds only its quoted schema: 'zel'
        // must count 0 and 'alice' 1.
        const std::string count =
            "SELECT COUNT(*) FROM pg_tables WHERE tablename = '" + t + "' AND schemaname = ";
        EXPECT_EQ(one((count + "'zel'").c_str()), "0");
        EXPECT_EQ(one((count + "'alice'").c_str()), "1");
        // The privilege is taken back with the table, so that alice does not carry it into later
        // tests. The second case grants it again for itself.
        EXPECT_TRUE(raw("REVOKE CREATE ON SCHEMA zel FROM alice; DROP TABLE alice." + t));
    }
}

// The upgrades alter the instance owner's tables whoever's session runs them
// (a table of that name of the session user's own is left alone), and an
// alteration that fails is the upgrade's failure, the DBMS error recorded.
TEST(InstanceTables, UpgradesAlterTheOwnersTablesAndReportTheirFailures) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.metadata", "TABLE alice.metadata", "TABLE zel.spatial_references",
                  "TABLE alice.spatial_references"});
    // Both schemas get the same old layout, a name column of width 10 and no cluster tolerance
    // column, each table owned by its schema's user. An upgrade that picks the wrong schema then
    // changes something the checks can see.
    for (const std::string schema : {"zel", "alice"})
        ASSERT_TRUE(raw("CREATE TABLE " + schema + ".metadata (object_name varchar(10)); " +
                        "CREATE TABLE " + schema + ".spatial_references (srid integer); " +
                        "ALTER TABLE " + schema + ".metadata OWNER TO " + schema + "; " +
                        "ALTER TABLE " + schema + ".spatial_references OWNER TO " + schema));
    // format_type joins the type and its modifier into one text, such as "character varying(10)",
    // so the checks compare type and width together.
    auto width = [](const std::string& schema) {
        return one(("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" +
                    schema + ".metadata'::regclass AND attname = 'object_name'")
                       .c_str());
    };
    // Gives "1" when the table has the column xycluster_tol and "0" when it does not.
    auto tolerances = [](const std::string& schema) {
        return one(("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = '" + schema +
                    ".spatial_references'::regclass AND attname = 'xycluster_tol'")
                       .c_str());
    };
    // Prepares the connection anew for each step. The error record is cleared first, so a number
    // found in it afterwards comes from this step and not from an earlier one.
    auto upgrade = [](Layer& c, int (*step)(_DB_ConnectionRecord*)) {
        ZES_wstrcpy(c->instance_owner, u"ZEL");
        c->column_upgrade_flags = DB_UPGRADE_SREF_CLUSTER_TOL;
        std::memset(&c->xerr, 0, sizeof c->xerr);
        return step(c.get());
    };
    int (*const steps[])(_DB_ConnectionRecord*) = {DB_instance_metadata_table_upgrade,
                                                   DB_instance_spatial_ref_table_upgrade};

    // alice's session may not alter the owner's tables: refused, hers unchanged.
    {
        Layer alice;
        ASSERT_TRUE(connectAs(alice, "alice"));
        EXPECT_EQ(upgrade(alice, DB_instance_metadata_table_upgrade), ZE_DBMS_ERROR);
        EXPECT_EQ(alice->xerr.ext_error, 1031);
        EXPECT_NE(upgrade(alice, DB_instance_spatial_ref_table_upgrade), 0);
    }
    EXPECT_EQ(width("alice"), "character varying(10)");
    EXPECT_EQ(tolerances("alice"), "0");
    // The refused step must not have reached the owner's table either, which keeps its width of
    // 10.
    EXPECT_EQ(width("zel"), "character varying(10)");

    // A failing alteration in the owner's session: -51 and the DBMS's number.
    {
        Layer zel;
        // The planned error 1652 differs from the 1031 of alice's refusal, so finding it in the
        // error record shows that the number of this very failure was passed on.
        ASSERT_TRUE(connectAs(
            zel, "zel", {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 1652, "ALTER TABLE"}}));
        EXPECT_EQ(upgrade(zel, DB_instance_metadata_table_upgrade), ZE_DBMS_ERROR);
        EXPECT_EQ(zel->xerr.zel_error, ZE_DBMS_ERROR);
        EXPECT_EQ(zel->xerr.ext_error, 1652);
    }
    // The failed alteration leaves the width at 10, which is also the starting point the
    // successful run below needs.
    EXPECT_EQ(width("zel"), "character varying(10)");

    // The owner's session widens and adds.
    {
        Layer zel;
        ASSERT_TRUE(connectAs(zel, "zel"));
        // Both steps run in one session: the first takes the name column from 10 to 160, the
        // second brings the tolerance count from 0 to 1.
        for (auto step : steps)
            EXPECT_EQ(upgrade(zel, step), 0);
    }
    EXPECT_EQ(width("zel"), "character varying(160)");
    EXPECT_EQ(tolerances("zel"), "1");
    // Without a metadata table there is nothing to widen.
    startWithout({"TABLE zel.metadata"});
    {
        Layer zel;
        ASSERT_TRUE(connectAs(zel, "zel"));
        EXPECT_EQ(upgrade(zel, DB_instance_metadata_table_upgrade), 0);
    }
    startWithout(
        {"TABLE alice.metadata", "TABLE zel.spatial_references", "TABLE alice.spatial_references"});
}

TEST(InstanceTables, DbtuneWithACharacterColumnBecomesALobAndKeepsItsValues) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.dbtune"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    // The older layout: config_string is a character column of 2000, where the check below expects
    // to end with an nclob.
    ASSERT_EQ(as(c, "CREATE TABLE zel.dbtune (keyword NVARCHAR2(32) NOT NULL, parameter_name "
                    "NVARCHAR2(32) NOT NULL, config_string NVARCHAR2(2000))"),
              0);
    // One row is to survive the conversion and one is to go, the latter marked by its value.
    ASSERT_EQ(as(c, "INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'B_STORAGE', 'PCTFREE 1'), "
                    "('DEFAULTS', 'UI_TERRAINS_TEXT', 'gone')"),
              0);
    // The existence check does more than look: when it finds the character column it converts the
    // table before returning 0, so a caller that only asks may change the schema.
    EXPECT_EQ(DB_instance_dbtune_table_exists(c.get()), 0);
    EXPECT_EQ(one("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                  "'zel.dbtune'::regclass AND attname = 'config_string'"),
              "nclob");
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE parameter_name = 'B_STORAGE'"),
              "PCTFREE 1");
    // Two rows went in and one is left, because the conversion drops the UI_TERRAINS_TEXT row.
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.dbtune"), "1");
    // Already a LOB: left alone.
    EXPECT_EQ(DB_instance_dbtune_table_exists(c.get()), 0);
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune"), "PCTFREE 1");
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
}

TEST(InstanceTables, ColumnRegistryArchivesAndLogfilePool) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.column_registry", "TABLE zel.zel_archives", "TABLE zel.server_config",
                  "TABLE zel.zel_logfile_pool", "TABLE zel.table_registry"});
    struct ScanningLayer : Layer {
        // A derived destructor runs before that of its base, so the scan's state is freed while
        // the layer's connection record still exists, also when an ASSERT leaves the test early.
        ~ScanningLayer() { db_catalog_free(get()); } // the registration scan's state
    } c;
    ASSERT_TRUE(connectAs(c, "zel"));
    Storage storage;
    // The registrations' columns the column registry's fill reads, all
    // nullable.
    ASSERT_EQ(as(c, "CREATE TABLE zel.table_registry (registration_id INTEGER PRIMARY KEY, "
                    "table_name NVARCHAR2(160), owner NVARCHAR2(32), rowid_column NVARCHAR2(32), "
                    "description NVARCHAR2(65), object_flags INTEGER, registration_date "
                    "INTEGER, config_keyword NVARCHAR2(32), minimum_id INTEGER, imv_view_name "
                    "NVARCHAR2(32))"),
              0);

    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), -37);
    // The registrations are still empty, so there is nothing to fill from and the creation
    // succeeds. The same call fails near the end of the test, once rows without a table name are
    // there.
    ASSERT_EQ(DB_instance_column_registry_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), 0);

    EXPECT_EQ(DB_instance_archives_table_exists(c.get()), -37);
    ASSERT_EQ(DB_instance_archives_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_archives_table_exists(c.get()), 0);
    // Its keys refer to the registrations.
    EXPECT_NE(run("INSERT INTO zel.zel_archives VALUES (1, 2, 'a', 'b', 0, 0)"), 0);
    // Only the ids are given. That is enough for the archive's keys, and the null table names are
    // what later makes the column registry's fill fail.
    EXPECT_EQ(run("INSERT INTO zel.table_registry (registration_id) VALUES (1), (2)"), 0);
    EXPECT_EQ(run("INSERT INTO zel.zel_archives VALUES (1, 2, 'a', 'b', 0, 0)"), 0);

    // The pool: created (its settings reset), then found; created again it
    // only regrants.
    ASSERT_EQ(DB_instance_svr_config_tables_create(c.get(), storage.p), 0);
    // All five settings start at 5, so the check after the creation can tell those it resets to 0
    // from TLMINTERVAL, which must keep its 5.
    EXPECT_EQ(run("INSERT INTO zel.server_config SELECT p, NULL, 5 FROM unnest(ARRAY["
                  "'MINSTANDALONELOGS', 'MAXSTANDALONELOGS', 'LOGFILEPOOLSIZE', "
                  "'ALLOWSESSIONLOGFILE', 'TLMINTERVAL']) p"),
              0);
    EXPECT_EQ(DB_instance_logfile_pool_tables_exist(c.get(), 0), -37);
    ASSERT_EQ(DB_instance_logfile_pool_tables_create(c.get(), storage.p, 0), 0);
    EXPECT_EQ(one("SELECT string_agg(prop_name || '=' || num_prop_value, ',' ORDER BY prop_name) "
                  "FROM zel.server_config"),
              "ALLOWSESSIONLOGFILE=0,LOGFILEPOOLSIZE=0,MAXSTANDALONELOGS=0,MINSTANDALONELOGS=0,"
              "TLMINTERVAL=5");
    EXPECT_EQ(DB_instance_logfile_pool_tables_exist(c.get(), 0), 0);
    EXPECT_EQ(DB_instance_logfile_pool_tables_create(c.get(), storage.p, 0), 0);
    // A pool of four log-file tables is made, and taken back to none.
    EXPECT_EQ(DB_instance_logfile_pool_tables_exist(c.get(), 4), 0);
    // The existence check also brings the pool to the size in its last argument: 4 gives the ids 1
    // to 4 and a table for each, and 0 further down removes them.
    EXPECT_EQ(one("SELECT string_agg(table_id::text, ',' ORDER BY table_id) FROM "
                  "zel.zel_logfile_pool"),
              "1,2,3,4");
    // The pool's own table, zel_logfile_pool, does not match this pattern, so only the log-file
    // tables are counted.
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' "
                  "AND table_name LIKE 'zel_logpool_%'"),
              "4");
    EXPECT_EQ(DB_instance_logfile_pool_tables_exist(c.get(), 0), 0);
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' "
                  "AND table_name LIKE 'zel_logpool_%'"),
              "0");

    // A registry that cannot be filled from the registrations (they name no
    // table) is not left behind half made.
    EXPECT_EQ(run("DROP TABLE zel.column_registry"), 0);
    EXPECT_NE(DB_instance_column_registry_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), -37);

    // The archives go before the registrations, because PostgreSQL refuses to drop a table that
    // another table's foreign keys still refer to.
    EXPECT_EQ(run("DROP TABLE zel.zel_archives"), 0);
    EXPECT_EQ(run("DROP TABLE zel.server_config"), 0);
    EXPECT_EQ(run("DROP TABLE zel.zel_logfile_pool"), 0);
    EXPECT_EQ(run("DROP TABLE zel.table_registry"), 0);
}

TEST(InstanceTables, DbtuneLoadExportAndImportThroughTheEngineHome) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.dbtune"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    Storage storage;
    TempHome home;
    ASSERT_EQ(DB_instance_dbtune_table_create(c.get(), storage.p), 0);
    // The two keywords give the same parameter different values, 7 and 9, so the check on MYKEY
    // cannot be met by the row of DEFAULTS.
    home.write("dbtune.zel", "##DEFAULTS\nB_STORAGE \"PCTFREE 7\"\nEND\n\n##MYKEY\nB_STORAGE "
                             "\"PCTFREE 9\"\nEND\n");
    _DB_DbtuneFailedRow failed;
    std::memset(&failed, 0, sizeof failed);
    ASSERT_EQ(DB_instance_load_dbtune_table(c.get(), u"dbtune.zel", &failed), 0);
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'MYKEY' AND "
                  "parameter_name = 'B_STORAGE'"),
              "PCTFREE 9");
    // The built-in keywords come with it.
    EXPECT_EQ(one("SELECT COUNT(*) > 1 FROM (SELECT DISTINCT keyword FROM zel.dbtune) k"), "t");

    ASSERT_EQ(DB_instance_export_dbtune(c.get(), u"out.zel"), 0);
    std::string out = home.read("out.zel");
    // The line break is part of the search, so the keyword must stand alone on its header line.
    EXPECT_NE(out.find("##MYKEY\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PCTFREE 9"), std::string::npos) << out;

    // Import replaces every row with the file's.
    home.write("small.zel", "##OTHER\nB_STORAGE \"PCTFREE 3\"\nEND\n");
    ASSERT_EQ(DB_instance_import_dbtune(c.get(), u"small.zel", &failed), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.dbtune WHERE keyword = 'MYKEY'"), "0");
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'OTHER'"), "PCTFREE 3");

    // An empty table writes no file.
    EXPECT_EQ(run("DELETE FROM zel.dbtune"), 0);
    // The export returns 0 here too, so its status does not tell whether a file was written; only
    // the stat below does.
    EXPECT_EQ(DB_instance_export_dbtune(c.get(), u"empty.zel"), 0);
    struct stat st;
    EXPECT_NE(stat((home.path + "/etc/empty.zel").c_str(), &st), 0);

    // Without a DBTUNE table the import makes one.
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
    // The file small.zel is still in the home from the import above, so only the table is missing
    // here.
    ASSERT_EQ(DB_instance_import_dbtune(c.get(), u"small.zel", &failed), 0);
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'OTHER'"), "PCTFREE 3");
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
}
