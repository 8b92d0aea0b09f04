// The Unicode conversion of a table's character columns and the
// connection's list of the tables each instance registered, against the
// test cluster.

#include "InstanceTestEnv.h"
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
