// The instance's smaller system tables against the test cluster: the tables,
// rows and files a user of the layer finds.

#include "InstanceTestEnv.h"
#include "dbinstance_list.h"
#include "dbs_compress_log.h"
#include "dbs_systables.h"
#include "dbsetup.h"
#include "dbtable_util.h"
#include "zeladm.h"
#include "zelconfig.h"
#include "zeldbtune.h"
#include "zelwstr.h"

using namespace insttest;

// ---- System tables -----------------------------------------------------------------

TEST(InstanceTables, DbtuneAndServerConfigAreCreatedOnceAndReadableByEveryone) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.dbtune", "TABLE zel.server_config"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    Storage storage;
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
    EXPECT_NE(run("INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'A', 'y')"), 0);
    Layer alice;
    ASSERT_TRUE(connectAs(alice, "alice"));
    int32_t n = -1;
    EXPECT_EQ(dbadm::queryInt(alice.get(), u"SELECT COUNT(*) FROM ZEL.dbtune", &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(dbadm::queryInt(alice.get(), u"SELECT COUNT(*) FROM ZEL.server_config", &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
    EXPECT_EQ(run("DROP TABLE zel.server_config"), 0);
}

TEST(InstanceTables, DbtuneWithACharacterColumnBecomesALobAndKeepsItsValues) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.dbtune"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    ASSERT_EQ(as(c, "CREATE TABLE zel.dbtune (keyword NVARCHAR2(32) NOT NULL, parameter_name "
                    "NVARCHAR2(32) NOT NULL, config_string NVARCHAR2(2000))"),
              0);
    ASSERT_EQ(as(c, "INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'B_STORAGE', 'PCTFREE 1'), "
                    "('DEFAULTS', 'UI_TERRAINS_TEXT', 'gone')"),
              0);
    EXPECT_EQ(DB_instance_dbtune_table_exists(c.get()), 0);
    EXPECT_EQ(one("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                  "'zel.dbtune'::regclass AND attname = 'config_string'"),
              "nclob");
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE parameter_name = 'B_STORAGE'"),
              "PCTFREE 1");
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
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    Storage storage;
    ASSERT_EQ(as(c, "CREATE TABLE zel.table_registry (registration_id INTEGER PRIMARY KEY)"), 0);

    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), -37);
    ASSERT_EQ(DB_instance_column_registry_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), 0);

    EXPECT_EQ(DB_instance_archives_table_exists(c.get()), -37);
    ASSERT_EQ(DB_instance_archives_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_archives_table_exists(c.get()), 0);
    // Its keys refer to the registrations.
    EXPECT_NE(run("INSERT INTO zel.zel_archives VALUES (1, 2, 'a', 'b', 0, 0)"), 0);
    EXPECT_EQ(run("INSERT INTO zel.table_registry VALUES (1), (2)"), 0);
    EXPECT_EQ(run("INSERT INTO zel.zel_archives VALUES (1, 2, 'a', 'b', 0, 0)"), 0);

    // The pool: created (its settings reset), then found; created again it
    // only regrants.
    ASSERT_EQ(DB_instance_svr_config_tables_create(c.get(), storage.p), 0);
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
    EXPECT_EQ(one("SELECT string_agg(table_id::text, ',' ORDER BY table_id) FROM "
                  "zel.zel_logfile_pool"),
              "1,2,3,4");
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' "
                  "AND table_name LIKE 'zel_logpool_%'"),
              "4");
    EXPECT_EQ(DB_instance_logfile_pool_tables_exist(c.get(), 0), 0);
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' "
                  "AND table_name LIKE 'zel_logpool_%'"),
              "0");

    // A registry that cannot be filled from the registrations is not left
    // behind half made.
    EXPECT_EQ(run("DROP TABLE zel.column_registry"), 0);
    EXPECT_NE(DB_instance_column_registry_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), -37);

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
    EXPECT_NE(out.find("##MYKEY\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PCTFREE 9"), std::string::npos) << out;

    // Import replaces every row with the file's.
    home.write("small.zel", "##OTHER\nB_STORAGE \"PCTFREE 3\"\nEND\n");
    ASSERT_EQ(DB_instance_import_dbtune(c.get(), u"small.zel", &failed), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.dbtune WHERE keyword = 'MYKEY'"), "0");
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'OTHER'"), "PCTFREE 3");

    // An empty table writes no file.
    EXPECT_EQ(run("DELETE FROM zel.dbtune"), 0);
    EXPECT_EQ(DB_instance_export_dbtune(c.get(), u"empty.zel"), 0);
    struct stat st;
    EXPECT_NE(stat((home.path + "/etc/empty.zel").c_str(), &st), 0);

    // Without a DBTUNE table the import makes one.
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
    ASSERT_EQ(DB_instance_import_dbtune(c.get(), u"small.zel", &failed), 0);
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'OTHER'"), "PCTFREE 3");
    EXPECT_EQ(run("DROP TABLE zel.dbtune"), 0);
}
