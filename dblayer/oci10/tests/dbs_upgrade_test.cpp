// The Unicode conversion of a table's character columns and the
// connection's list of the tables each instance registered, against the
// test cluster.

#include "InstanceTestEnv.h"
#include "dbinstance_list.h"
#include "dbs_tlm.h"
#include "dbs_upgrade.h"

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
    startWithout({"TABLE zel.instances", "SEQUENCE zel.instance_id_generator",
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
    EXPECT_NE(DB_instance_time_last_modified_refresh(c.get()), 0);
    EXPECT_EQ(DB_instance_tlm_touch(alice.get(), u"ALICE"), 0);
    ::unsetenv("ZELNOFLAGGING");
    EXPECT_EQ(DB_instance_time_last_modified_refresh(c.get()), 0);
    EXPECT_GT(c->tlm_refreshed_at, 0);

    DB_instance_registry_free(c.get());
    DB_instance_registry_free(alice.get());
    EXPECT_EQ(c->instance_stamps, nullptr);
    EXPECT_EQ(run("DROP TABLE alice.table_registry"), 0);
}
