// The Unicode conversion of a table's character columns and the
// connection's list of the tables each instance registered, against the
// test cluster.

#include "InstanceTestEnv.h"
#include "dbenv_flags.h"
#include "dbinstance_list.h"
#include "dblayer_cache.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_sequence.h"
#include "dbs_tlm.h"
#include "dbs_upgrade.h"
#include "dbsetup_tables.h"
#include "shared.h"

using namespace insttest;

TEST(UnicodeUpgrade, CharacterColumnsBecomeNationalButTheKeptOnesStay) {
    ORA_NEED_PG();
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    ASSERT_EQ(as(c, "CREATE TABLE zel.u1 (name VARCHAR2(40), direct_connect VARCHAR2(1), "
                    "n INTEGER, wide NVARCHAR2(10), big VARCHAR2(4000))"),
              0);
    ASSERT_EQ(as(c, "INSERT INTO zel.u1 (name, direct_connect, n) VALUES ('abc', 'Y', 1)"), 0);
    ASSERT_EQ(S_instance_alter_table(c.get(), u"ZEL.U1"), 0);
    db_transaction_commit(c.get());
    auto type = [](const char* column) {
        return one(("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                    "'zel.u1'::regclass AND attname = '" +
                    std::string(column) + "'")
                       .c_str());
    };
    EXPECT_EQ(type("name"), "nvarchar2(40)");
    EXPECT_EQ(type("direct_connect"), "varchar2(1)");
    EXPECT_EQ(type("wide"), "nvarchar2(10)");
    EXPECT_EQ(type("big"), "nvarchar2(2000)");
    EXPECT_EQ(one("SELECT name FROM zel.u1"), "abc");
    // A table that does not exist has nothing to convert.
    EXPECT_EQ(S_instance_alter_table(c.get(), u"ZEL.NO_SUCH_TABLE"), 0);
    EXPECT_EQ(run("DROP TABLE zel.u1"), 0);
}

TEST(RegistryList, AnInstancesTablesAreLoadedAndReloaded) {
    ORA_NEED_PG();
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    EXPECT_EQ(DB_instance_registry_load(c.get(), u"ALICE"), -37);
    ASSERT_EQ(run("CREATE TABLE alice.table_registry (table_name nvarchar2(160), owner "
                  "nvarchar2(32))"),
              0);
    ASSERT_EQ(run("GRANT SELECT ON alice.table_registry TO zel"), 0);
    ASSERT_EQ(run("INSERT INTO alice.table_registry SELECT 'T' || g, 'ALICE' FROM "
                  "generate_series(1, 205) g"),
              0);
    ASSERT_EQ(DB_instance_registry_load(c.get(), u"alice"), 0);
    const DB_RegistryNode* node = DB_instance_registry_find(c.get(), u"ALICE");
    ASSERT_NE(node, nullptr);
    int n = 0;
    bool t7 = false;
    for (const DB_RegistryEntry* e = node->entries; e; e = e->next) {
        ++n;
        t7 = t7 || std::u16string(e->table) == u"T7";
        EXPECT_EQ(std::u16string(e->owner), u"ALICE");
    }
    EXPECT_EQ(n, 205);
    EXPECT_TRUE(t7);
    // A reload replaces the node: one per instance.
    ASSERT_EQ(run("DELETE FROM alice.table_registry WHERE table_name <> 'T7'"), 0);
    ASSERT_EQ(DB_instance_registry_load(c.get(), u"Alice"), 0);
    int nodes = 0;
    for (const DB_RegistryNode* m = c->registry_list; m; m = m->next)
        ++nodes;
    EXPECT_EQ(nodes, 1);
    node = DB_instance_registry_find(c.get(), u"alice");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->entries, nullptr);
    EXPECT_EQ(std::u16string(node->entries->table), u"T7");
    EXPECT_EQ(node->entries->next, nullptr);
    DB_instance_registry_free(c.get());
    EXPECT_EQ(c->registry_list, nullptr);
    EXPECT_EQ(run("DROP TABLE alice.table_registry"), 0);
}

// Instance stamps: a touch moves the stamp forward (one second past the
// stored one when the clock has not passed it);
// a refresh loads the registries of the other instances whose stamp moved,
// and of those it has not seen yet.
TEST(InstanceStamps, ATouchMovesTheStampAndARefreshReloadsWhatMoved) {
    ORA_NEED_PG();
    const MadeHere made({"TABLE zel.instances", "SEQUENCE zel.instance_id_generator",
                         "TABLE alice.table_registry"});
    Layer c, alice;
    ASSERT_TRUE(connectAs(c, "zel"));
    ASSERT_TRUE(connectAs(alice, "alice"));
    // The touch's block and the refresh's query stay prepared.
    c->cache.max_cursors = 240;
    alice->cache.max_cursors = 240;
    Storage storage;
    ASSERT_EQ(DB_instance_instances_table_create(c.get(), storage.p), 0);
    ASSERT_EQ(DB_sp_instances_def_insert(c.get()), 0);
    ASSERT_EQ(DB_sp_instances_def_insert(alice.get()), 0);
    db_transaction_commit(c.get());
    db_transaction_commit(alice.get());
    ASSERT_EQ(run("CREATE TABLE alice.table_registry (table_name nvarchar2(160), owner "
                  "nvarchar2(32))"),
              0);
    ASSERT_EQ(run("GRANT SELECT ON alice.table_registry TO zel"), 0);
    ASSERT_EQ(run("INSERT INTO alice.table_registry VALUES ('PARCELS', 'ALICE')"), 0);

    // A stamp in the future stays the later one: the touch adds a second.
    ASSERT_TRUE(raw("UPDATE zel.instances SET time_last_modified = TIMESTAMP '2100-01-01 "
                    "00:00:00' WHERE instance_name = 'ALICE'"));
    ASSERT_EQ(DB_instance_tlm_touch(alice.get(), u"ALICE"), 0);
    // (The block is its own transaction on the DBMS; the driver runs it in
    // the session's open transaction, which the caller commits.)
    db_transaction_commit(alice.get());
    EXPECT_EQ(one("SELECT to_char(time_last_modified, 'YYYY-MM-DD HH24:MI:SS') FROM "
                  "zel.instances WHERE instance_name = 'ALICE'"),
              "2100-01-01 00:00:01");

    // The first refresh loads the other instance's registry, a second one
    // with the stamp unchanged loads nothing.
    ASSERT_EQ(DBS_instance_time_last_modified_refresh(c.get()), 0);
    const DB_RegistryNode* node = DB_instance_registry_find(c.get(), u"ALICE");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->entries, nullptr);
    EXPECT_EQ(std::u16string(node->entries->table), u"PARCELS");
    EXPECT_EQ(DB_instance_registry_find(c.get(), u"ZEL"), nullptr); // its own is not listed
    ASSERT_EQ(run("INSERT INTO alice.table_registry VALUES ('ROADS', 'ALICE')"), 0);
    ASSERT_EQ(DBS_instance_time_last_modified_refresh(c.get()), 0);
    node = DB_instance_registry_find(c.get(), u"ALICE");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->entries->next, nullptr); // not reloaded
    // After the other instance's touch the next refresh reloads it.
    ASSERT_EQ(DB_instance_tlm_touch(alice.get(), u"ALICE"), 0);
    db_transaction_commit(alice.get());
    ASSERT_EQ(DBS_instance_time_last_modified_refresh(c.get()), 0);
    node = DB_instance_registry_find(c.get(), u"ALICE");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->entries, nullptr);
    EXPECT_NE(node->entries->next, nullptr);
    EXPECT_EQ(c->cache.fixed[DB_CUR_GET_INSTANCE_TLM].hits, 3);
    EXPECT_EQ(alice->cache.fixed[DB_CUR_CHECK_INSTANCE_TLM].hits, 2);

    // The interval of the configuration spaces the refreshes; without
    // flagging the caller is told to look for itself.
    ::setenv("ZELNOFLAGGING", "1", 1);
    db_env_flags_reread();
    EXPECT_NE(DB_instance_time_last_modified_refresh(c.get()), 0);
    EXPECT_EQ(DB_instance_tlm_touch(alice.get(), u"ALICE"), 0);
    ::unsetenv("ZELNOFLAGGING");
    db_env_flags_reread();
    EXPECT_EQ(DB_instance_time_last_modified_refresh(c.get()), 0);
    EXPECT_GT(c->tlm_refreshed_at, 0);

    DB_instance_registry_free(c.get());
    DB_instance_registry_free(alice.get());
    EXPECT_EQ(c->instance_stamps, nullptr);
    EXPECT_EQ(run("DROP TABLE alice.table_registry"), 0);
}

namespace {

// The layer's connection with the layer cache and the instance scan an
// upgrade makes (freed as the instance's end frees them).
struct UpgradeLayer : Layer {
    ~UpgradeLayer() {
        db_catalog_free(get());
        DB_instance_scan_free(get());
    }
};

// The catalogue of the upgrade tests: the registry, the layers with one
// spatial reference, and the tables the registrations name.
void upgradeCatalogue(UpgradeLayer& c) {
    startWithout({"TABLE zel.table_registry",
                  "TABLE zel.column_registry",
                  "TABLE zel.layers",
                  "TABLE zel.spatial_references",
                  "TABLE zel.roads",
                  "TABLE zel.vlb_marks",
                  "TABLE zel.rivers",
                  "TABLE zel.f31",
                  "TABLE zel.d26",
                  "TABLE zel.parcels",
                  "SEQUENCE zel.r21",
                  "SEQUENCE zel.r22",
                  "SEQUENCE zel.r24",
                  "SEQUENCE zel.r26",
                  "SEQUENCE zel.i31",
                  "TABLE zel.raster_columns",
                  "TABLE zel.photos",
                  "TABLE zel.zel_ras_4",
                  "TABLE zel.zel_bnd_4",
                  "SEQUENCE zel.zel_rid_4",
                  "SEQUENCE zel.zel_bid_4"});
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_column_registry_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_rascol_table_create(c.get(), nullptr), 0);
    db_transaction_commit(c.get());
    for (const char* sql : {
             "CREATE TABLE zel.roads (objectid INTEGER NOT NULL, name VARCHAR2(20))",
             "INSERT INTO zel.roads VALUES (5, 'a')",
             "INSERT INTO zel.roads VALUES (40, 'b')",
             "CREATE TABLE zel.vlb_marks (objectid INTEGER NOT NULL)",
             "CREATE TABLE zel.rivers (name VARCHAR2(20), shape INTEGER)",
             "CREATE TABLE zel.f31 (fid INTEGER NOT NULL)",
             "INSERT INTO zel.f31 VALUES (7)",
             "CREATE TABLE zel.parcels (objectid INTEGER NOT NULL)",
             "CREATE TABLE zel.d26 (deleted_at INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT "
             "NULL, zel_state_id INTEGER NOT NULL, CONSTRAINT d26_pk PRIMARY KEY "
             "(zel_deletes_row_id))",
             "INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, zunits, "
             "falsem, munits, object_flags, srtext) VALUES (1, 0, 0, 1000, 0, 1, 0, 1, 0, "
             "'UNKNOWN')",
             // A raster column whose rasters and bands hold ids up to 12 and 30.
             "CREATE TABLE zel.photos (objectid INTEGER NOT NULL, image INTEGER)",
             "CREATE TABLE zel.zel_ras_4 (raster_id INTEGER NOT NULL)",
             "INSERT INTO zel.zel_ras_4 VALUES (3)",
             "INSERT INTO zel.zel_ras_4 VALUES (12)",
             "CREATE TABLE zel.zel_bnd_4 (rasterband_id INTEGER NOT NULL)",
             "INSERT INTO zel.zel_bnd_4 VALUES (30)",
             "INSERT INTO zel.raster_columns (rastercolumn_id, owner, table_name, raster_column, "
             "cdate, minimum_id, base_rastercolumn_id, rastercolumn_mask) VALUES (4, 'ZEL', "
             "'PHOTOS', 'IMAGE', 1, 1, 0, 0)",
             "INSERT INTO zel.layers (layer_id, owner, table_name, spatial_column, eflags, "
             "layer_mask, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, cdate, srid, "
             "base_layer_id) VALUES (31, 'ZEL', 'RIVERS', 'SHAPE', 16777216, 0, 0, 0, 0, 0, 0, "
             "1, 1, 1, 1, 0)",
         })
        ASSERT_EQ(std::strncmp(sql, "INSERT INTO zel.layers", 22) == 0 ||
                          std::strncmp(sql, "INSERT INTO zel.spatial", 23) == 0 ||
                          std::strncmp(sql, "INSERT INTO zel.raster", 22) == 0
                      ? run(sql)
                      : as(c, sql),
                  0)
            << sql;
    struct {
        int id;
        const char16_t* owner;
        const char16_t* table;
        int flags;
        int minimum;
    } regs[] = {
        {21, u"ZEL", u"ROADS", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE, 1},
        {22, u"ZEL", u"VLB_MARKS", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE, 100},
        {23, u"ALICE", u"LAKES", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE, 1},
        {24, u"ZEL", u"GONE", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE, 1},
        {25, u"ZEL", u"RIVERS", DB_REG_HAS_LAYER, 1},
        {26, u"ZEL", u"PARCELS", DB_REG_MULTIVERSION, 1},
        {27, u"ZEL", u"PHOTOS", DB_REG_HAS_RASTER, 1},
    };
    for (const auto& r : regs) {
        ZE_REGINFO reg{};
        std::memcpy(reg.tag, "ReG", 4);
        reg.id = r.id;
        ZES_wstrcpy(reg.owner, r.owner);
        ZES_wstrcpy(reg.table, r.table);
        if ((r.flags & DB_REG_HAS_ROWID) != 0)
            ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
        reg.flags = r.flags;
        reg.minimum_id = r.minimum;
        ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &reg), 0) << r.id;
    }
    db_transaction_commit(c.get());
}

DB_InstanceRelease releaseOf(int32_t release) {
    DB_InstanceRelease r{};
    r.major = release / 10000;
    r.minor = release / 1000 % 10;
    r.bugfix = release % 1000;
    r.release = release;
    return r;
}

uint32_t nextValue(UpgradeLayer& c, const char16_t* sequence) {
    uint32_t v = 0;
    EXPECT_EQ(DBS_sequence_get_nextval(c.get(), sequence, &v), 0);
    return v;
}

bool has(const std::string& log, const std::string& line) {
    return log.find(line) != std::string::npos;
}

} // namespace

// A schema upgrade makes the row-id sequences after each table's largest
// row id (one at a time for the administrator's VLB_ tables), the layer's
// feature-id sequence after its largest feature id, gives a multiversioned
// table of a release before 8.3 its new deletes key, skips another owner's
// table and a missing one, and reports each to the upgrade log; a second
// pass makes nothing.
TEST(ServerStateUpgrade, MakesTheMissingSequencesOnceAndReportsEachTable) {
    ORA_NEED_PG();
    TempHome home;
    UpgradeLayer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    ZES_wstrcpy(c->session_user, c->instance_owner);
    ASSERT_NO_FATAL_FAILURE(upgradeCatalogue(c));

    const DB_InstanceRelease old = releaseOf(82000);
    ASSERT_EQ(SM_convert(c.get(), 0, &old), 0);
    db_transaction_commit(c.get());
    const std::string log = home.read("upgrade.log");
    for (const char* line : {
             "Upgrading instance to VelZEL 9.2\n",
             "Old Release:    8.2.0 (82000)\n",
             "Upgrade Type:   schema\n",
             "About to start scan of TABLES_REGISTRY.\n",
             "Scan found ZEL.ROADS (21): / ZEL-maintained row ids \n",
             "Sequence ZEL.R21 successfully created for table ZEL.ROADS (21) with a starting id "
             "of 41.\n",
             "Sequence ZEL.R22 successfully created for table ZEL.VLB_MARKS (22) with a "
             "starting id of 100.\n",
             "Not upgrading ALICE.LAKES (23), not owner and not performing global upgrade.\n",
             "Table ZEL.GONE not found.\n",
             "Scan found ZEL.RIVERS (25): / Layer \n",
             "Sequence ZEL.I31 successfully created for layer RIVERS,SHAPE (31) with a starting "
             "id of 8.\n",
             "Constraint ZEL.D26_PK on deletes table ZEL.D26 successfully upgraded.\n",
             "Scan found ZEL.PHOTOS (27): / Raster Column \n",
             "Sequence ZEL.ZEL_RID_4 successfully created for raster column PHOTOS,IMAGE (4) "
             "with a starting id of 13.\n",
             "Raster abnd sequence ZEL.ZEL_BID_4 successfully created for raster column "
             "PHOTOS,IMAGE (4) with a starting id of 31.\n",
             "\nUpgrade Finish: ",
         })
        EXPECT_TRUE(has(log, line)) << line << "\n--- log:\n" << log;
    EXPECT_FALSE(has(log, "Unable to fetch raster column")) << log;
    EXPECT_EQ(one("SELECT increment_by FROM all_sequences WHERE sequence_owner = 'ZEL' AND "
                  "sequence_name = 'R21'"),
              "16");
    EXPECT_EQ(one("SELECT increment_by FROM all_sequences WHERE sequence_owner = 'ZEL' AND "
                  "sequence_name = 'R22'"),
              "1");
    EXPECT_EQ(one("SELECT increment_by FROM all_sequences WHERE sequence_owner = 'ZEL' AND "
                  "sequence_name = 'I31'"),
              "10");
    EXPECT_EQ(one("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = "
                  "'d26_pk'"),
              "PRIMARY KEY (deleted_at, zel_deletes_row_id, zel_state_id)");
    EXPECT_EQ(one("SELECT count(*) FROM pg_class WHERE relname = 'r23'"), "0");

    // Again on a current release: every sequence is there and stays as it
    // was.
    const DB_InstanceRelease current = releaseOf(92011);
    ASSERT_EQ(SM_convert(c.get(), 0, &current), 0);
    db_transaction_commit(c.get());
    const std::string again = home.read("upgrade.log").substr(log.size());
    EXPECT_FALSE(has(again, "successfully created")) << again;
    EXPECT_TRUE(has(again, "Sequence ZEL.I31 for layer RIVERS,SHAPE (31) already exists.\n"))
        << again;
    EXPECT_FALSE(has(again, "Constraint ZEL.D26_PK")) << again;
    EXPECT_EQ(nextValue(c, u"ZEL.R21"), 41u);
    EXPECT_EQ(nextValue(c, u"ZEL.I31"), 8u);

    // Before 8.1 the row-id sequences are made afresh after the largest
    // row id, and the runs given back to the old one are dropped.
    ASSERT_EQ(as(c, "INSERT INTO zel.roads VALUES (300, 'c')"), 0);
    ASSERT_EQ(DBS_registration_return_rowid_range(c.get(), 21, 57, 16), 0);
    db_transaction_commit(c.get());
    const DB_InstanceRelease older = releaseOf(80000);
    ASSERT_EQ(SM_convert(c.get(), 0, &older), 0);
    db_transaction_commit(c.get());
    const std::string third = home.read("upgrade.log").substr(log.size() + again.size());
    EXPECT_TRUE(has(third, "Deleting existing sequence ZEL.R21 for table ZEL.ROADS (21).\n"))
        << third;
    EXPECT_EQ(nextValue(c, u"ZEL.R21"), 301u);
    uint32_t start = 0;
    int32_t count = 0;
    EXPECT_EQ(S_get_rowid_range_from_pipe(c.get(), 21, &start, &count), DB_REG_PIPE_EMPTY);
    db_transaction_commit(c.get());

    // An instance upgrade checks the upgrade privileges first and takes
    // every owner's tables (the other owner's table is not there).
    grantSystemPrivileges("ZEL");
    const size_t before = home.read("upgrade.log").size();
    ASSERT_EQ(SM_convert(c.get(), 1, &current), 0);
    db_transaction_commit(c.get());
    const std::string instance = home.read("upgrade.log").substr(before);
    for (const char* line :
         {"Upgrade Type:   instance\n", "Successfully tested for required special privileges.\n",
          "Table ALICE.LAKES not found.\n"})
        EXPECT_TRUE(has(instance, line)) << line << "\n--- log:\n" << instance;
    EXPECT_FALSE(has(instance, "Not upgrading")) << instance;
}

// When neither the engine home nor the current directory can take the log
// (a directory stands at its name in both), the report goes to standard
// error.
TEST(ServerStateUpgrade, WithoutAPlaceForTheLogTheReportGoesToStandardError) {
    ORA_NEED_PG();
    TempHome home;
    UpgradeLayer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    ZES_wstrcpy(c->session_user, c->instance_owner);
    ASSERT_NO_FATAL_FAILURE(upgradeCatalogue(c));
    const std::string cwd = home.path + "/cwd";
    ASSERT_EQ(mkdir((home.path + "/etc/upgrade.log").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(cwd.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((cwd + "/upgrade.log").c_str(), 0700), 0);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    const DB_InstanceRelease current = releaseOf(92011);
    testing::internal::CaptureStderr();
    const int rc = SM_convert(c.get(), 0, &current);
    const std::string err = testing::internal::GetCapturedStderr();
    db_transaction_commit(c.get());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err.rfind("Unable to create upgrade.log, reporting to stderr instead.\n\n"
                        "Upgrading instance to VelZEL 9.2\n",
                        0),
              0u)
        << err;
    EXPECT_TRUE(has(err, "Scan found ZEL.ROADS (21)")) << err;
    EXPECT_TRUE(has(err, "\nUpgrade Finish: ")) << err;
}
