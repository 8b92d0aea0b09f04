// Load-only mode and orphan shapes against the test cluster: the layer's
// indexes and trigger after the switch, and the F<n> and S<n> rows left
// after the orphans of a plain and of a multiversioned table are deleted.

#include <gtest/gtest.h>

#include <string>

#include "LayerTestEnv.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblayer_io_user.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// Layer 1 on ZEL.ROADS enabled, F1 and S1 with their indexes.
_ZE_LayerRecord* enabledRoads(CatalogLayer& c) {
    startWithout(
        {"TABLE zel.roads", "TABLE zel.a5", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.dbtune"});
    layerTables(c);
    EXPECT_EQ(as(c, "CREATE TABLE roads (name NVARCHAR2(20))"), 0);
    EXPECT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")),
              0);
    EXPECT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0, 0, 0, nullptr), 0);
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    if (layer) {
        EXPECT_EQ(DB_layer_alter_user_table(c.get(), layer, nullptr), 0);
    }
    return layer;
}

std::string indexCount() {
    return one("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename IN "
               "('f1', 's1', 'roads', 'a5')");
}

} // namespace

TEST(LayerModes, LoadOnlyModeLeavesNoIndexAndADisabledTrigger) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    _ZE_LayerRecord* layer = enabledRoads(c);
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(indexCount(), "0");
    EXPECT_EQ(DB_layer_set_load_only_mode(c.get(), layer, nullptr), 0);
    EXPECT_EQ(indexCount(), "0");
    EXPECT_EQ(one("SELECT tgenabled FROM pg_trigger WHERE tgname = 'spcol_del_cascade_1'"), "D");
    // Again: everything is gone already, which is no error.
    EXPECT_EQ(DB_layer_set_load_only_mode(c.get(), layer, nullptr), 0);
}

TEST(LayerModes, OrphanShapesOfTheWholeLayerAreDeleted) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    _ZE_LayerRecord* layer = enabledRoads(c);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(as(c, "CREATE TABLE a5 (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ(featuresOfLayer1(5), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('r2', 2), ('r4', 4), ('r0', NULL)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.a5 VALUES ('a1', 1)"), 0);
    // Multiversioned: the adds row keeps feature 1.
    EXPECT_EQ(db_layer_delete_orphan_shapes(c.get(), layer, 5, true), 0);
    EXPECT_EQ(featureIdsOfLayer1(), "F=1,2,4 S=1,2,4");
    EXPECT_EQ(db_layer_delete_orphan_shapes(c.get(), layer, 0, true), 0);
    EXPECT_EQ(featureIdsOfLayer1(), "F=2,4 S=2,4");
    EXPECT_EQ(one("SELECT count(*) FROM zel.roads"), "3");
}
