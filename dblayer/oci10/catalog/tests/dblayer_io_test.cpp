// Layer storage tables against the test cluster: F<n> and S<n> made with
// their columns, indexes and grants for each storage kind and mode, their
// storage clauses, the highest feature id, shapes detached by entity type,
// truncation, the index families, and a drop refused while another session
// holds the tables.

#include <gtest/gtest.h>

#include "LayerTestEnv.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// The storage of the tests: LAYERS, the business tables ROADS and POINTS
// (SELECT granted to alice) and a DBTUNE table with the keyword ROADKW.
void storageTables(CatalogLayer& c) {
    startWithout({"TABLE zel.roads", "TABLE zel.dbtune", "TABLE zel.f1", "TABLE zel.s1",
                  "TABLE zel.f2", "TABLE zel.s2", "TABLE zel.f3", "TABLE zel.s3"});
    layerTables(c);
    ASSERT_EQ(as(c, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER, shape2 INTEGER, "
                    "shape3 INTEGER)"),
              0);
    ASSERT_EQ(as(c, "GRANT SELECT ON roads TO alice"), 0);
    dbtuneTable(c, {
                       {"ROADKW", "F_STORAGE", "PCTFREE 0 INITRANS 4"},
                       {"ROADKW", "S_INDEX_ALL", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                       {"DEFAULTS", "F_STORAGE", "PCTFREE 0 INITRANS 4"},
                       {"DEFAULTS", "S_STORAGE", "PCTFREE 0 INITRANS 4"},
                       {"DEFAULTS", "F_INDEX_FID", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                       {"DEFAULTS", "S_INDEX_SP_FID", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                   });
}

// The columns of a table of zel, "name:type" in their order.
std::string columnsOf(const char* table) {
    return one((std::string("SELECT string_agg(column_name || ':' || data_type, ',' ORDER BY "
                            "ordinal_position) FROM information_schema.columns WHERE "
                            "table_schema = 'zel' AND table_name = '") +
                table + "'")
                   .c_str());
}
// The indexes of a table of zel, sorted, comma-separated.
std::string indexesOf(const char* table) {
    return one((std::string("SELECT coalesce(string_agg(indexname, ',' ORDER BY indexname), '-') "
                            "FROM pg_indexes WHERE schemaname = 'zel' AND tablename = '") +
                table + "'")
                   .c_str());
}

// The feature table's counts are kept as 64-bit integers, its id as the
// business tables' keys.
const char* const kFeatColumns =
    "fid:numeric,numofpts:bigint,entity:bigint,eminx:double precision,eminy:double "
    "precision,emaxx:double precision,emaxy:double precision,eminz:double precision,emaxz:double "
    "precision,min_measure:double precision,max_measure:double precision,area:double "
    "precision,len:double precision,points:bytea";
// The grid table's integers are kept as 64-bit integers on the stand-in.
const char* const kSpixColumns = "sp_fid:bigint,gx:bigint,gy:bigint,eminx:bigint,"
                                 "eminy:bigint,emaxx:bigint,emaxy:bigint";

} // namespace

TEST(LayerStorage, StorageKindOfTheFlagsTakesTheFirstBitInItsOrder) {
    struct Case {
        ULONG flags;
        int32_t kind;
    } cases[] = {
        {0x1000000 | 0x2000000, 0x1000000},
        {0x4000000 | 0x10000000, 0x4000000},
        {0x10000000 | 0x800000, 0x10000000},
        {0x800000 | 0x8000000, 0x800000},
        {0x8000000 | 0x2000000, 0x8000000},
        {0x2000000 | 0x2, 0x2000000},
        {0x2 | 0x100000, -196},
    };
    for (const Case& k : cases)
        EXPECT_EQ(db_layer_storage_of_flags(k.flags), k.kind) << std::hex << k.flags;
}

TEST(LayerStorage, SizeEstimatesGiveTheClausesOfEachClass) {
    struct Case {
        int32_t n, p;
        DB_LayerStorageEstimate want;
    } cases[] = {
        {1000, 10, {1, 472500, 118125, 18000, 240000, 33600, 28800}},
        // e = 155 + 16*100000 = 1600155: class 2
        {1, 100000, {2, 2400232, 600058, 18, 150, 21, 18}},
        // e = 155e4 + 16e4*100 = 17550000: class 3
        {10000, 100, {3, 21060000, 5265000, 144000, 1920000, 268800, 288000}},
        // class 4: the table always INITIAL 104857600 NEXT 15728639
        {1000000, 100, {4, 104857600, 15728639, 13800000, 184000000, 25760000, 22080000}},
    };
    for (const Case& k : cases) {
        const DB_LayerStorageEstimate e = db_layer_storage_estimate(k.n, k.p);
        EXPECT_EQ(e.size_class, k.want.size_class) << k.n << " " << k.p;
        EXPECT_EQ(e.feat_initial, k.want.feat_initial) << k.n;
        EXPECT_EQ(e.feat_next, k.want.feat_next) << k.n;
        EXPECT_EQ(e.feat_index_initial, k.want.feat_index_initial) << k.n;
        EXPECT_EQ(e.spix_initial, k.want.spix_initial) << k.n;
        EXPECT_EQ(e.spix_ix1_initial, k.want.spix_ix1_initial) << k.n;
        EXPECT_EQ(e.spix_ix2_initial, k.want.spix_ix2_initial) << k.n;
    }
    // Hostile sizes stay finite and positive.
    const DB_LayerStorageEstimate big = db_layer_storage_estimate(0x7fffffff, 0x7fffffff);
    EXPECT_EQ(big.size_class, 4);
    EXPECT_GT(big.spix_initial, 0);
}

TEST(LayerStorage, EntityMasksBecomeConditionsOnTheEntityCode) {
    struct Case {
        ULONG mask;
        const char16_t* text;
    } cases[] = {
        {0x40000 | 2, u"entity > 256 OR entity = 1 OR entity = 257"},
        {1 | 8, u"entity = 4 OR entity = 260 OR entity = 0 OR entity = 256"},
        {0x40000, u"entity > 256"},
        {16, u"entity = 8 OR entity = 264"},
    };
    for (const Case& k : cases) {
        WCHAR out[256];
        db_layer_entity_condition(k.mask, out, 256);
        EXPECT_EQ(dbtest::S(out), k.text) << k.mask;
    }
}

TEST(LayerStorage, TablesOfEachKindAndModeWithTheirIndexesAndGrants) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    storageTables(c);
    // 1: LONG RAW lines and areas; 2: BLOB points, load-only, annotation;
    // 3: WKB points with the size estimate.
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ((layerRow(2, "ZEL", "ROADS", "SHAPE2", 0x10000000 | 0x2 | 0x100000 | 0x200000, 0, 0,
                        "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ((layerRow(3, "ZEL", "ROADS", "SHAPE3", 0x2000000 | 0x2, 0, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0x1000000 | 0x4, 0, 0, u"ROADKW"),
              0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 2, u"ZEL.ROADS", 0, 0, 0, u"DEFAULTS"), 0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 3, u"ZEL.ROADS", 0, 1000, 10, u"DEFAULTS"), 0);
    settle();

    EXPECT_EQ(columnsOf("f1"), kFeatColumns);
    EXPECT_EQ(columnsOf("s1"), kSpixColumns);
    EXPECT_EQ(columnsOf("f2"), std::string(kFeatColumns) + ",anno_text:USER-DEFINED");
    EXPECT_EQ(indexesOf("f1"), "f1_area_ix2,f1_len_ix3,f1_uk1,f1_uk1$fid");
    EXPECT_EQ(indexesOf("s1"), "s1_ix1,s1_ix2");
    EXPECT_EQ(indexesOf("f2"), "-");
    EXPECT_EQ(indexesOf("s2"), "-");
    EXPECT_EQ(indexesOf("f3"), "f3_uk1,f3_uk1$fid");
    EXPECT_EQ(indexesOf("s3"), "s3_ix1,s3_ix2");
    for (const char* t : {"f1", "s1", "f2", "s2", "f3", "s3"})
        EXPECT_EQ(
            one((std::string("SELECT has_table_privilege('alice', 'zel.") + t + "', 'SELECT')")
                    .c_str()),
            "t")
            << t;

    // Index families: dropped (twice: a missing index is no failure) and made again.
    EXPECT_EQ(DB_layer_disable_feat_indices(c.get(), 1), 0);
    EXPECT_EQ(DB_layer_disable_spix_indices(c.get(), 1), 0);
    EXPECT_EQ(DB_layer_disable_feat_indices(c.get(), 1), 0);
    settle();
    EXPECT_EQ(indexesOf("f1"), "-");
    EXPECT_EQ(indexesOf("s1"), "-");
    EXPECT_EQ(DB_layer_enable_feat_indices(c.get(), 3), -51); // exists: refused
    EXPECT_EQ(DB_layer_disable_feat_indices(c.get(), 3), 0);
    EXPECT_EQ(DB_layer_enable_feat_indices(c.get(), 3), 0); // a point layer: UK1 alone
    EXPECT_EQ(DB_layer_enable_feat_indices(c.get(), 1), 0);
    EXPECT_EQ(DB_layer_enable_spix_indices(c.get(), 1), 0);
    settle();
    EXPECT_EQ(indexesOf("f1"), "f1_area_ix2,f1_len_ix3,f1_uk1,f1_uk1$fid");
    EXPECT_EQ(indexesOf("s1"), "s1_ix1,s1_ix2");
    EXPECT_EQ(indexesOf("f3"), "f3_uk1,f3_uk1$fid");

    for (LONG n : {1, 2, 3})
        EXPECT_EQ(DB_layer_drop_tables(c.get(), n), 0) << n;
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename ~ "
                  "'^[fs][123]$'"),
              "0");
}

TEST(LayerStorage, KindsAndKeywordsThatMakeNothing) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    storageTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x4000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "ROADS", "SHAPE2", 0x8000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(3, "ZEL", "ROADS", "SHAPE3", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    EXPECT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0x4000000, 0, 0, u"DEFAULTS"), 0);
    // SDO_GEOMETRY: the shapes stay in the business table, no side table.
    EXPECT_EQ(DB_layer_create_tables(c.get(), 2, u"ZEL.ROADS", 0x8000000, 0, 0, u"DEFAULTS"), 0);
    EXPECT_EQ(DB_layer_create_tables(c.get(), 3, u"ZEL.ROADS", 0x20, 0, 0, u"DEFAULTS"), 0);
    EXPECT_EQ(DB_layer_create_tables(c.get(), 3, u"ZEL.ROADS", 0, 0, 0, u"NOSUCHKW"), -87);
    LONG fid = 7;
    EXPECT_EQ(DB_layer_get_max_fid(c.get(), 2, &fid), -196);
    EXPECT_EQ(DB_layer_get_max_fid(c.get(), 9, &fid), DB_LAYER_NOEXIST);
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename ~ "
                  "'^[fs][123]$'"),
              "0");
}

TEST(LayerStorage, FeatureIdsDetachingTruncationAndADropOfBusyTables) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    storageTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0, 0, 0, u"DEFAULTS"), 0);
    LONG fid = 7;
    EXPECT_EQ(DB_layer_get_max_fid(c.get(), 1, &fid), 0);
    EXPECT_EQ(fid, 0);

    // Three features: a line (entity 2), a multipart line (258) and a point (0).
    const char* rows[][2] = {{"1", "2"}, {"2", "258"}, {"3", "0"}};
    for (auto& r : rows) {
        std::string f = std::string("INSERT INTO f1 VALUES (") + r[0] + ", 2, " + r[1] +
                        ", 0, 0, 1, 1, NULL, NULL, NULL, NULL, 0, 1, NULL)";
        ASSERT_EQ(as(c, f.c_str()), 0);
        std::string s = std::string("INSERT INTO s1 VALUES (") + r[0] + ", 0, 0, 0, 0, 1, 1)";
        ASSERT_EQ(as(c, s.c_str()), 0);
        std::string b = std::string("INSERT INTO roads VALUES ('r") + r[0] + "', " + r[0] + ")";
        ASSERT_EQ(as(c, b.c_str()), 0);
    }
    EXPECT_EQ(DB_layer_get_max_fid(c.get(), 1, &fid), 0);
    EXPECT_EQ(fid, 3);

    // Multipart shapes detached: only r2 loses its shape; its feature stays.
    EXPECT_EQ(DB_layer_delete_feat_by_entity(c.get(), 1, 0x40000), 0);
    EXPECT_EQ(DB_layer_delete_feat_by_entity(c.get(), 1, 0), 0);
    settle();
    EXPECT_EQ(one("SELECT string_agg(name || '=' || coalesce(shape::text, '-'), ',' ORDER BY "
                  "name) FROM zel.roads"),
              "r1=1,r2=-,r3=3");
    EXPECT_EQ(one("SELECT count(*) FROM zel.f1"), "3");

    // Another session holds the business table: the drop is refused at once.
    {
        auto other = dbtest::openPgSession(false);
        ASSERT_TRUE(other);
        ASSERT_EQ(dbtest::runSql(*other, "LOCK TABLE zel.roads IN SHARE MODE"), 0);
        EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), DB_LAYER_IN_USE);
        EXPECT_EQ(DB_layer_truncate(c.get(), 1, nullptr), DB_LAYER_IN_USE);
        other->rollback();
    }
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1"), "3");

    EXPECT_EQ(DB_layer_truncate(c.get(), 1, nullptr), 0);
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM zel.f1"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.roads WHERE shape IS NOT NULL"), "0");
    EXPECT_EQ(DB_layer_get_max_fid(c.get(), 1, &fid), 0);
    EXPECT_EQ(fid, 0);

    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename ~ "
                  "'^[fs]1$'"),
              "0");
}
