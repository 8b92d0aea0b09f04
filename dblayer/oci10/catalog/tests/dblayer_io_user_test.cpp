// Enabling business tables as layer tables against the test cluster: the
// spatial column, the delete cascade trigger acting on F<n> and S<n> rows,
// its drop, enable and disable, the attribute index, load-only mode and a
// column that holds values already.

#include <gtest/gtest.h>

#include <string>

#include "LayerTestEnv.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_user.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// Layer n on ZEL.<table> (SHAPE) with its F<n> and S<n>, the business table
// made with the columns given.
void businessLayer(CatalogLayer& c, int n, const char* table, const char* columns, long eflags) {
    ASSERT_EQ(as(c, (std::string("CREATE TABLE ") + table + " (" + columns + ")").c_str()), 0);
    ASSERT_EQ((layerRow(n, "ZEL", table, "SHAPE", eflags, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ(DB_layer_create_tables(
                  c.get(), n,
                  (std::u16string(u"ZEL.") + std::u16string(table, table + strlen(table))).c_str(),
                  0, 0, 0, nullptr),
              0);
}

_ZE_LayerRecord* layerIoUserTestLayerOf(CatalogLayer& c, int n) {
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, n, &layer), 0);
    return layer;
}

// The trigger's state on the table: "-" none, "O" enabled, "D" disabled.
std::string triggerState(int n) {
    return one(("SELECT coalesce(max(tgenabled::text), '-') FROM pg_trigger WHERE tgname = "
                "'spcol_del_cascade_" +
                std::to_string(n) + "'")
                   .c_str());
}
std::string indexState(const char* name) {
    return one((std::string("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND "
                            "indexname = '") +
                name + "'")
                   .c_str());
}

} // namespace

TEST(LayerUserTable, EnabledTableKeepsItsFeaturesInStepWithItsRows) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    const MadeHere made({"TABLE zel.roads", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.dbtune"});
    layerTables(c);
    businessLayer(c, 1, "ROADS", "name NVARCHAR2(20)", 0x1000000 | 0x4);
    _ZE_LayerRecord* layer = layerIoUserTestLayerOf(c, 1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(DB_layer_alter_user_table(c.get(), layer, nullptr), 0);
    settle();
    EXPECT_EQ(one("SELECT data_type FROM information_schema.columns WHERE table_schema = 'zel' "
                  "AND table_name = 'roads' AND column_name = 'shape'"),
              "numeric");
    EXPECT_EQ(triggerState(1), "O");
    EXPECT_EQ(indexState("a1_ix1"), "1");
    // The engine owner owns the table: granting or revoking to itself is
    // no change, and its rights stay.
    EXPECT_EQ(DB_layer_grant_zel_privileges(c.get(), layer, 1), 0);
    EXPECT_EQ(DB_layer_grant_zel_privileges(c.get(), layer, 0), 0);

    ASSERT_EQ(featuresOfLayer1(4), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads SELECT 'r' || i, i FROM generate_series(1, 4) i"), 0);
    // A row deleted, a shape set to NULL: their features go; a feature id
    // changed is refused and keeps everything.
    EXPECT_EQ(as(c, "DELETE FROM roads WHERE name = 'r1'"), 0);
    EXPECT_EQ(as(c, "UPDATE roads SET shape = NULL WHERE name = 'r2'"), 0);
    EXPECT_EQ(as(c, "UPDATE roads SET name = 'r3b' WHERE name = 'r3'"), 0);
    EXPECT_EQ(as(c, "UPDATE roads SET shape = 9 WHERE name = 'r4'"), -20013);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=3,4 S=3,4");
    EXPECT_EQ(one("SELECT string_agg(name || '=' || coalesce(shape::text, '-'), ',' ORDER BY "
                  "name) FROM zel.roads"),
              "r2=-,r3b=3,r4=4");

    // Disabled, the trigger leaves the features; enabled again it acts.
    EXPECT_EQ(db_disable_user_trigger(c.get(), u"SPCOL_DEL_CASCADE", 1), 0);
    EXPECT_EQ(triggerState(1), "D");
    EXPECT_EQ(as(c, "DELETE FROM roads WHERE name = 'r3b'"), 0);
    EXPECT_EQ(db_enable_user_trigger(c.get(), u"SPCOL_DEL_CASCADE", 1), 0);
    EXPECT_EQ(triggerState(1), "O");
    EXPECT_EQ(as(c, "DELETE FROM roads WHERE name = 'r4'"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=3 S=3");

    // Dropped (twice: a missing trigger counts as dropped); enabling a
    // missing trigger is not an error either.
    EXPECT_EQ(DB_layer_drop_user_trigger(c.get(), 1), 0);
    EXPECT_EQ(triggerState(1), "-");
    EXPECT_EQ(DB_layer_drop_user_trigger(c.get(), 1), 0);
    EXPECT_EQ(db_enable_user_trigger(c.get(), u"SPCOL_DEL_CASCADE", 1), 0);
}

TEST(LayerUserTable, LoadOnlyLayersAndColumnsThatHoldValues) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    const MadeHere made({"TABLE zel.roads", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.f2",
                         "TABLE zel.s2", "TABLE zel.wells", "TABLE zel.dbtune"});
    layerTables(c);
    // Load-only: the trigger made and disabled at once, no attribute index.
    businessLayer(c, 1, "ROADS", "name NVARCHAR2(20)", 0x1000000 | 0x4 | 0x100000);
    ASSERT_EQ(DB_layer_alter_user_table(c.get(), layerIoUserTestLayerOf(c, 1), nullptr), 0);
    EXPECT_EQ(triggerState(1), "D");
    EXPECT_EQ(indexState("a1_ix1"), "0");

    // A column that holds values cannot become an engine layer's column.
    businessLayer(c, 2, "WELLS", "name NVARCHAR2(20), shape INTEGER", 0x1000000 | 0x4);
    ASSERT_EQ(run("INSERT INTO zel.wells VALUES ('w1', 5)"), 0);
    EXPECT_EQ(DB_layer_alter_user_table(c.get(), layerIoUserTestLayerOf(c, 2), nullptr),
              DB_LAYER_COLUMN_NOT_NULL);
    EXPECT_EQ(triggerState(2), "-");
    EXPECT_EQ(indexState("a2_ix1"), "0");
    // Emptied, the existing column is taken with its trigger and index.
    ASSERT_EQ(run("UPDATE zel.wells SET shape = NULL"), 0);
    EXPECT_EQ(DB_layer_alter_user_table(c.get(), layerIoUserTestLayerOf(c, 2), nullptr), 0);
    EXPECT_EQ(triggerState(2), "O");
    EXPECT_EQ(indexState("a2_ix1"), "1");
}

TEST(LayerUserTable, MultiversionedTablesGetTheColumnAndIndexInTheirAddsTable) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    const MadeHere made(
        {"TABLE zel.roads", "TABLE zel.a5", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.dbtune"});
    layerTables(c);
    businessLayer(c, 1, "ROADS", "name NVARCHAR2(20)", 0x1000000 | 0x4);
    ASSERT_EQ(as(c, "CREATE TABLE a5 (name NVARCHAR2(20), zel_state_id INTEGER)"), 0);
    ZE_REGINFO reg{};
    reg.id = 5;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"ROADS");
    reg.flags = 0x8 | 0x1;
    ASSERT_EQ(DB_layer_alter_user_table(c.get(), layerIoUserTestLayerOf(c, 1), &reg), 0);
    EXPECT_EQ(one("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                  "information_schema.columns WHERE table_schema = 'zel' AND table_name IN ('a5', "
                  "'roads') AND column_name = "
                  "'shape'"),
              "a5,roads");
    EXPECT_EQ(triggerState(1), "-");
    EXPECT_EQ(indexState("a1_ix1"), "1");
    EXPECT_EQ(indexState("a1_ix1_a"), "1");

    // The annotation column of F1; it cannot be taken away.
    EXPECT_EQ(DB_layer_add_anno_column(c.get(), 1), 0);
    EXPECT_EQ(DB_layer_add_anno_column(c.get(), 1), 0);
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                  "AND table_name = 'f1' AND column_name = 'anno_text'"),
              "1");
    EXPECT_EQ(DB_layer_delete_anno_column(c.get(), 1), DB_LAYER_ANNO_FIXED);
}

namespace {

// The trigger of layer n as an earlier release left it: one that deletes
// nothing.
void oldTrigger(const char* table, int n) {
    const std::string name = "spcol_del_cascade_" + std::to_string(n);
    ASSERT_TRUE(raw("DROP TRIGGER IF EXISTS " + name + " ON zel." + table));
    ASSERT_TRUE(raw("CREATE OR REPLACE FUNCTION zel.old_cascade() RETURNS trigger LANGUAGE "
                    "plpgsql AS $$BEGIN RETURN NULL; END$$"));
    ASSERT_TRUE(raw("CREATE TRIGGER " + name + " AFTER DELETE OR UPDATE ON zel." + table +
                    " FOR EACH ROW EXECUTE FUNCTION zel.old_cascade()"));
}

// The function the trigger of layer n runs ("-" without the trigger).
std::string triggerFunction(int n) {
    return one(("SELECT coalesce(max(tgfoid::regproc::text), '-') FROM pg_trigger WHERE tgname = "
                "'spcol_del_cascade_" +
                std::to_string(n) + "'")
                   .c_str());
}

} // namespace

// The upgrade makes the cascade trigger again for the layers kept as engine
// binary that have one; a well-known-binary layer's trigger, a layer
// without a trigger and a trigger of the name on a table without a layer
// stay as they are.
TEST(LayerUserTable, TheUpgradeMakesTheTriggersOfEngineBinaryLayersAgain) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    const MadeHere made({"TABLE zel.roads", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.wells",
                         "TABLE zel.f2", "TABLE zel.s2", "TABLE zel.pipes", "TABLE zel.f3",
                         "TABLE zel.s3", "TABLE zel.loose", "TABLE zel.dbtune"});
    layerTables(c);
    businessLayer(c, 1, "ROADS", "name NVARCHAR2(20)", 0x1000000 | 0x4);
    businessLayer(c, 2, "WELLS", "name NVARCHAR2(20)", 0x2000000 | 0x4);
    businessLayer(c, 3, "PIPES", "name NVARCHAR2(20)", 0x1000000 | 0x4);
    for (int n : {1, 2, 3})
        ASSERT_EQ(DB_layer_alter_user_table(c.get(), layerIoUserTestLayerOf(c, n), nullptr), 0);
    ASSERT_EQ(DB_layer_drop_user_trigger(c.get(), 3), 0);
    ASSERT_NO_FATAL_FAILURE(oldTrigger("roads", 1));
    ASSERT_NO_FATAL_FAILURE(oldTrigger("wells", 2));
    ASSERT_EQ(as(c, "CREATE TABLE loose (shape INTEGER)"), 0);
    ASSERT_NO_FATAL_FAILURE(oldTrigger("loose", 9));
    ASSERT_EQ(featuresOfLayer1(3), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads SELECT 'r' || i, i FROM generate_series(1, 3) i"), 0);
    // The old trigger deletes nothing.
    EXPECT_EQ(as(c, "DELETE FROM roads WHERE name = 'r1'"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=1,2,3 S=1,2,3");

    EXPECT_EQ(DB_layer_upgrade_user_triggers(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_NE(triggerFunction(1), "zel.old_cascade");
    EXPECT_EQ(triggerFunction(2), "zel.old_cascade");
    EXPECT_EQ(triggerFunction(3), "-");
    EXPECT_EQ(triggerFunction(9), "zel.old_cascade");
    EXPECT_EQ(triggerState(1), "O");
    // The trigger made again keeps F1 and S1 in step with the rows.
    EXPECT_EQ(as(c, "DELETE FROM roads WHERE name = 'r2'"), 0);
    EXPECT_EQ(as(c, "UPDATE roads SET shape = NULL WHERE name = 'r3'"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=1 S=1");
    // Nothing to make again is no error either.
    EXPECT_EQ(DB_layer_drop_user_trigger(c.get(), 1), 0);
    EXPECT_EQ(DB_layer_upgrade_user_triggers(c.get()), 0);
    EXPECT_EQ(triggerFunction(1), "-");
    startWithout({"TABLE zel.loose"});
    EXPECT_TRUE(raw("DROP FUNCTION IF EXISTS zel.old_cascade() CASCADE"));
}
