// Normal mode, integrity checks, table and layer checks, layer views and
// orphan shapes by log file on the test cluster: the census streets of a
// county loaded in load-only mode come back with the same grid rows and
// indexes; what breaks the checks is listed in ZEL_EXCEPTIONS.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "StreetsFixture.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblayer_io_normal.h"
#include "dblayer_io_user.h"
#include "dbspix_io.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "zeldata.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// Layer 1 on ZEL.ROADS enabled (trigger, attribute index), its grid in
// system units of a millionth of a degree.
_ZE_LayerRecord* enabledStreets(CatalogLayer& c) {
    roadsLayer(c);
    settle();
    EXPECT_EQ(run("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"), 0);
    EXPECT_EQ(run("UPDATE zel.layers SET gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5"), 0);
    db_remove_cached_layer(c.get(), 1);
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    if (layer) {
        EXPECT_EQ(DB_layer_alter_user_table(c.get(), layer, nullptr), 0);
    }
    return layer;
}

// The indexes of the layer's tables: "name,name,...".
std::string layerIndexes() {
    const std::string names =
        one("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
            "schemaname = 'zel' AND tablename IN ('f1', 's1', 'roads')");
    return names == "NULL" ? "" : names;
}

// The feature ids of the exceptions table's rows of one table, and their
// constraint: "F1_PK:2,2".
std::string exceptionsOf(const char* table, const char* key) {
    const std::string listed =
        one(("SELECT max(e.constraint_temp) || ':' || string_agg(t." + std::string(key) +
             "::text, ',' ORDER BY t." + key + ") FROM zel.zel_exceptions e JOIN zel." + table +
             " t ON t.ctid::text = e.row_id WHERE e.table_name = upper('" + table + "')")
                .c_str());
    return listed == "NULL" ? "" : listed;
}

} // namespace

TEST(LayerNormalMode, StreetsLoadedWithoutIndexesGetTheSameGridAndIndexesBack) {
    ORA_NEED_PG();
    const std::vector<Street> streets = readStreets(fixture("streets/tl_2024_30059_addrfeat.shp"));
    ASSERT_EQ(streets.size(), 666u);
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.zel_exceptions", "TABLE zel.want_rows"});
    _ZE_LayerRecord* layer = enabledStreets(c);
    ASSERT_NE(layer, nullptr);

    // The streets as they would be in normal mode: rows, grid, indexes.
    ASSERT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, area, "
                    "len) VALUES " +
                    featureRowsOf(streets)));
    ASSERT_TRUE(raw("INSERT INTO zel.roads SELECT 'street ' || i, i FROM generate_series(1, 666) "
                    "i"));
    ASSERT_EQ(DB_layer_generate_spix(c.get(), layer, 1), 0);
    ASSERT_EQ(DB_layer_enable_spix_indices(c.get(), 1), 0);
    EXPECT_EQ(layerIndexes(),
              "a1_ix1,a1_ix1$fid,f1_area_ix2,f1_len_ix3,f1_uk1,f1_uk1$fid,s1_ix1,s1_ix2");
    // The hash indexes beside the unique ones are the stand-in's own: the
    // dictionary lists the layer's indexes alone.
    EXPECT_EQ(one("SELECT string_agg(index_name || ':' || uniqueness, ',' ORDER BY index_name) "
                  "FROM oracompat.all_indexes WHERE owner = 'ZEL' AND table_name IN ('F1', "
                  "'S1', 'ROADS')"),
              "A1_IX1:UNIQUE,F1_AREA_IX2:NONUNIQUE,F1_LEN_IX3:NONUNIQUE,F1_UK1:UNIQUE,"
              "S1_IX1:UNIQUE,S1_IX2:NONUNIQUE");
    ASSERT_TRUE(raw("CREATE TABLE zel.want_rows AS SELECT * FROM zel.s1"));
    const std::string rows = one("SELECT count(*) FROM zel.s1");
    EXPECT_GT(std::stoi(rows), 666);

    // Load-only: no index, no trigger; the grid is not kept while loading.
    const ZE_REGINFO reg = registrationOf(4, u"ROADS", u"NAME");
    ASSERT_EQ(DB_layer_set_load_only_mode(c.get(), layer, &reg), 0);
    EXPECT_EQ(layerIndexes(), "");
    EXPECT_EQ(one("SELECT tgenabled FROM pg_trigger WHERE tgname = 'spcol_del_cascade_1'"), "D");
    ASSERT_TRUE(raw("TRUNCATE zel.s1"));

    // Normal mode: everything back, the grid equal to the one built before.
    ASSERT_EQ(DB_layer_set_normal_io_mode(c.get(), layer, &reg), 0);
    // (and the row id's)
    EXPECT_EQ(
        layerIndexes(),
        "a1_ix1,a1_ix1$fid,f1_area_ix2,f1_len_ix3,f1_uk1,f1_uk1$fid,r4_zel_rowid_uk,s1_ix1,s1_ix2");
    EXPECT_EQ(one("SELECT tgenabled FROM pg_trigger WHERE tgname = 'spcol_del_cascade_1'"), "O");
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1"), rows);
    EXPECT_EQ(one("SELECT count(*) FROM (SELECT * FROM zel.s1 EXCEPT SELECT * FROM "
                  "zel.want_rows) d"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM (SELECT * FROM zel.want_rows EXCEPT SELECT * FROM "
                  "zel.s1) d"),
              "0");
    // The checks leave no constraint behind, and nothing broke them.
    EXPECT_EQ(one("SELECT count(*) FROM pg_constraint WHERE conrelid IN ('zel.f1'::regclass, "
                  "'zel.roads'::regclass)"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.zel_exceptions"), "0");
    // The cascade works again: a street deleted takes its feature and cells.
    ASSERT_EQ(run("DELETE FROM zel.roads WHERE shape = 17"), 0);
    EXPECT_EQ(one("SELECT count(*) FROM zel.f1 WHERE fid = 17"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1 WHERE sp_fid = 17"), "0");
    startWithout({"TABLE zel.want_rows"});
}

TEST(LayerNormalMode, FeaturesThatBreakTheChecksAreListedInExceptions) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.zel_exceptions"});
    _ZE_LayerRecord* layer = enabledStreets(c);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(DB_layer_set_load_only_mode(c.get(), layer, nullptr), 0);
    // Loaded without checks: feature 2 twice, a business row without its
    // feature 7.
    ASSERT_EQ(featuresOfLayer1(3), 0);
    ASSERT_EQ(run("INSERT INTO zel.f1 SELECT * FROM zel.f1 WHERE fid = 2"), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 7), ('e', "
                  "NULL)"),
              0);
    EXPECT_EQ(DB_layer_set_normal_io_mode(c.get(), layer, nullptr), ZE_DBMS_ERROR);
    EXPECT_EQ(exceptionsOf("f1", "fid"), "F1_PK:2,2");
    EXPECT_NE(dbtest::S(c->xerr.err_msg1).find(u"_PK)"), std::u16string::npos);
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE tablename = 'f1'"), "0");

    ASSERT_EQ(run("DELETE FROM zel.f1 WHERE ctid = (SELECT max(ctid) FROM zel.f1 WHERE fid = 2)"),
              0);
    EXPECT_EQ(DB_layer_set_normal_io_mode(c.get(), layer, nullptr), ZE_DBMS_ERROR);
    EXPECT_EQ(exceptionsOf("f1", "fid"), "");
    EXPECT_EQ(exceptionsOf("roads", "shape"), "A1_FK1:7");
    EXPECT_NE(dbtest::S(c->xerr.err_msg1).find(u"(A1_FK1)"), std::u16string::npos);

    ASSERT_EQ(run("UPDATE zel.roads SET shape = NULL WHERE shape = 7"), 0);
    EXPECT_EQ(DB_layer_set_normal_io_mode(c.get(), layer, nullptr), 0);
    EXPECT_EQ(one("SELECT count(*) FROM zel.zel_exceptions"), "0");
    EXPECT_EQ(layerIndexes(),
              "a1_ix1,a1_ix1$fid,f1_area_ix2,f1_len_ix3,f1_uk1,f1_uk1$fid,s1_ix1,s1_ix2");

    // A grid that cannot be built: everything else is, and -1012 says so.
    _ZE_LayerRecord rtree = *layer;
    rtree.grid[0] = -2;
    EXPECT_EQ(DB_layer_set_normal_io_mode(c.get(), &rtree, nullptr), DB_LAYER_NO_SPATIAL_INDEX);
    EXPECT_EQ(layerIndexes(), "a1_ix1,a1_ix1$fid,f1_area_ix2,f1_len_ix3,f1_uk1,f1_uk1$fid");
}

TEST(LayerChecks, TablesAndColumnsBeforeALayerIsDefined) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.checked", "TABLE alice.theirs"});
    layerTables(c);
    dbtuneTable(c, {{"OGC", "GEOMETRY_STORAGE", "OGCWKB"},
                    {"ODD", "GEOMETRY_STORAGE", "SOMETHING"},
                    {"SDO", "GEOMETRY_STORAGE", "SDO_GEOMETRY"}});
    ASSERT_EQ(as(c, "CREATE TABLE checked (name NVARCHAR2(20), shape INTEGER, fixed INTEGER NOT "
                    "NULL, ZE_ANNO_CAD_DATA BLOB)"),
              0);
    ASSERT_TRUE(raw("CREATE TABLE alice.theirs (shape numeric(38,0))"));
    struct Case {
        const char16_t* table;
        const char16_t* column;
        const char16_t* keyword;
        ULONG eflags;
        int rc;
        ULONG storage; // the storage bit afterwards
    } cases[] = {
        {u"CHECKED", u"shape", u"", 0, 0, 0x1000000},
        {u"ZEL.CHECKED", u"SHAPE", u"OGC", 0, 0, 0x2000000},
        {u"ZEL.CHECKED", u"SHAPE", u"ODD", 0, 0, 0x1000000},
        {u"ZEL.CHECKED", u"SHAPE", u"", 0x10000000, 0, 0x10000000},
        {u"ZEL.CHECKED", u"MISSING", u"", 0, 0, 0x1000000}, // made later
        {u"ZEL.CHECKED", u"MISSING", u"", 0x20000000, DB_ERR_COLUMN_NOT_FOUND, 0x1000000},
        {u"ZEL.CHECKED", u"FIXED", u"", 0, DB_LAYER_COLUMN_NOT_NULLABLE, 0x1000000},
        {u"ZEL.CHECKED", u"NAME", u"", 0, DB_LAYER_COLUMN_TYPE, 0x1000000},
        {u"ZEL.CHECKED", u"#SHAPE", u"", 0, DB_LAYER_COLUMN_NAME, 0x1000000},
        {u"ZEL.CHECKED", u"SHA-PE", u"", 0, DB_LAYER_COLUMN_NAME, 0x1000000},
        {u"ZEL.CHECKED", u"checked", u"", 0, DB_LAYER_COLUMN_NAME, 0x1000000},
        {u"ZEL.CHECKED", u"SHAPE) OR (1", u"", 0, DB_ERR_NOT_IDENTIFIER, 0x1000000},
        {u"ALICE.THEIRS", u"SHAPE", u"", 0, DB_LAYER_NOT_OWNER, 0},
        {u"ZEL.CHECKED", u"SHAPE", u"NO_SUCH", 0, DB_ERR_KEYWORD_UNKNOWN, 0},
        {u"ZEL.CHECKED", u"SHAPE", u"SDO", 0, 0, 0x8000000},
        {u"ZEL.CHECKED", u"FIXED", u"SDO", 0, 0, 0x8000000}, // its shapes may be required
        {u"ZEL.CHECKED", u"NAME", u"SDO", 0, DB_LAYER_COLUMN_TYPE, 0x8000000},
        {u"ZEL.CHECKED", u"SHAPE", u"", 0x4000000, 0, 0x4000000}, // ST_GEOMETRY
        {u"ZEL.CHECKED", u"NAME", u"", 0x4000000, DB_LAYER_COLUMN_TYPE, 0x4000000},
    };
    for (const Case& k : cases) {
        _ZE_LayerRecord layer;
        std::memset(&layer, 0, sizeof layer);
        ZES_wstrcpy(layer.table, k.table);
        ZES_wstrcpy(layer.spatial_column, k.column);
        ZES_wstrcpy(layer.config_keyword, k.keyword);
        layer.eflags = k.eflags;
        const std::u16string what = std::u16string(k.table) + u"." + k.column;
        EXPECT_EQ(DB_layer_verify_table(c.get(), &layer), k.rc)
            << std::string(what.begin(), what.end());
        EXPECT_EQ(layer.eflags & 0x1f800000, k.storage) << std::string(what.begin(), what.end());
        if (k.rc == 0) {
            EXPECT_EQ(dbtest::S(layer.table), u"CHECKED");
            EXPECT_EQ(dbtest::S(layer.spatial_column),
                      dbtest::S(k.column) == u"shape" ? u"SHAPE" : dbtest::S(k.column));
        }
    }
    // The CAD data column of an earlier kind of layer went on the first pass.
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.columns WHERE table_name = 'checked' "
                  "AND column_name = 'ze_anno_cad_data'"),
              "0");

    // The spatial-index parameters of a layer to be.
    struct Grid {
        double g1;
        ULONG eflags;
        int rc;
        double g1_after;
        ULONG flags_after;
    } grids[] = {
        {-2, 0, 0, -1, 0x1000000 | DB_LAYER_NO_GRID},
        {-1, 0x1000000, 0, -1, 0x1000000 | DB_LAYER_NO_GRID},
        {0, 0x1000000 | DB_LAYER_LOAD_ONLY, 0, 0,
         0x1000000 | DB_LAYER_LOAD_ONLY | DB_LAYER_NO_GRID},
        {0, 0x2000000, 0, 0, 0x2000000},
        {-3, 0x1000000, -318, -3, 0x1000000},
        {-7, 0x1000000, -318, -7, 0x1000000},
    };
    for (const Grid& g : grids) {
        _ZE_LayerRecord layer;
        std::memset(&layer, 0, sizeof layer);
        layer.grid[0] = g.g1;
        layer.eflags = g.eflags;
        EXPECT_EQ(DB_layer_verify(c.get(), &layer), g.rc) << g.g1;
        EXPECT_EQ(layer.grid[0], g.g1_after) << g.g1;
        EXPECT_EQ(layer.eflags, g.flags_after) << g.g1;
    }

    // An SDO_GEOMETRY layer takes the extent of its column's metadata row
    // (a reference of its own units), and is left as it is without one.
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'CHECKED'");
    ASSERT_EQ(as(c, "INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, SRID) "
                    "VALUES ('CHECKED', 'SHAPE', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', "
                    "-116, -104, 0.005), MDSYS.SDO_DIM_ELEMENT('Y', 44, 49, 0.005)), NULL)"),
              0);
    struct Sdo {
        const char16_t* column;
        double minx, maxy; // the envelope afterwards
    } sdos[] = {{u"shape", -116, 49}, {u"fixed", 1, 2}};
    for (const Sdo& k : sdos) {
        _ZE_LayerRecord layer;
        std::memset(&layer, 0, sizeof layer);
        ZES_wstrcpy(layer.owner, u"ZEL");
        ZES_wstrcpy(layer.table, u"checked");
        ZES_wstrcpy(layer.spatial_column, k.column);
        layer.eflags = 0x8000000;
        layer.envelope = ZE_ENVELOPE{1, 1, 2, 2};
        ASSERT_EQ(SgCoordRefCreate(&layer.coordref), 0);
        SgCoordRefSetXY(layer.coordref, -400, -400, 1000000);
        EXPECT_EQ(DB_layer_verify(c.get(), &layer), 0);
        EXPECT_EQ(layer.envelope.minx, k.minx);
        EXPECT_EQ(layer.envelope.maxy, k.maxy);
        EXPECT_EQ(dbtest::S(layer.table), u"CHECKED");
        SgCoordRefFree(layer.coordref);
    }
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'CHECKED'");
}

TEST(LayerViews, ALayerOnAViewReadsTheOtherLayersFeaturesWithItsGrants) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"VIEW zel.f2", "VIEW zel.s2", "VIEW zel.roads_v"});
    roadsLayer(c);
    ASSERT_EQ(featuresOfLayer1(3), 0);
    ASSERT_EQ(as(c, "CREATE VIEW roads_v AS SELECT * FROM roads"), 0);
    ASSERT_EQ(as(c, "GRANT SELECT ON roads TO alice"), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "ROADS_V", "SHAPE", 0x1000000 | 0x20000000, 0, 0, "NULL",
                        "NULL, NULL")),
              0);
    EXPECT_EQ(DB_layer_create_views(c.get(), 2, u"ZEL.ROADS", 0x1000000 | 0x20000000, 1), 0);
    EXPECT_EQ(one("SELECT string_agg(fid::text, ',' ORDER BY fid) FROM zel.f2"), "1,2,3");
    EXPECT_EQ(one("SELECT count(*) FROM zel.s2"), "3");
    EXPECT_EQ(one("SELECT has_table_privilege('alice', 'zel.f2', 'SELECT')::text"), "true");
    EXPECT_EQ(one("SELECT has_table_privilege('alice', 'zel.s2', 'SELECT')::text"), "true");
    // Again: the first view exists, nothing is left half made.
    EXPECT_EQ(DB_layer_create_views(c.get(), 2, u"ZEL.ROADS", 0x1000000, 1), ZE_DBMS_ERROR);
    EXPECT_EQ(one("SELECT count(*) FROM pg_views WHERE viewname IN ('f2', 's2')"), "2");
    // Spatial-type layers have no such views.
    EXPECT_EQ(DB_layer_create_views(c.get(), 3, u"ZEL.ROADS", 0x8000000, 1), 0);

    EXPECT_EQ(DB_layer_drop_views(c.get(), 2, nullptr, 0x1000000), 0);
    EXPECT_EQ(one("SELECT count(*) FROM pg_views WHERE viewname IN ('f2', 's2')"), "0");
    EXPECT_EQ(DB_layer_drop_views(c.get(), 2, nullptr, 0x1000000), 0); // none counts as dropped
    EXPECT_EQ(one("SELECT count(*) FROM zel.f1"), "3");
}

TEST(LayerModes, OrphanShapesOfTheIdsOfALogFileAreDeleted) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.zel_logfile_data", "TABLE zel.lf_one", "TABLE zel.a5"});
    roadsLayer(c);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    ASSERT_EQ(featuresOfLayer1(6), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('r2', 2), ('r4', 4)"), 0);
    ASSERT_EQ(as(c, "CREATE TABLE zel_logfile_data (logfile_data_id INTEGER, zel_row_id INTEGER)"),
              0);
    ASSERT_TRUE(raw("INSERT INTO zel.zel_logfile_data VALUES (9, 1), (9, 2), (9, 3), (10, 5)"));
    ASSERT_EQ(as(c, "CREATE TABLE lf_one (zel_row_id INTEGER)"), 0);
    ASSERT_TRUE(raw("INSERT INTO zel.lf_one VALUES (4), (6)"));
    ZES_wstrcpy(c->logfile_owner, u"ZEL");

    ASSERT_EQ(as(c, "CREATE TABLE a5 (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.a5 VALUES ('a3', 3)"), 0);

    // A multiversioned table: its adds rows keep their features too; the
    // two statements stay prepared for the registration (within the
    // connection's budget of cursors).
    c->cache.max_cursors = 100;
    _ZE_LogFile shared;
    std::memset(&shared, 0, sizeof shared);
    shared.logfile_data_id = 9;
    shared.logfile_pool_id = 1;
    EXPECT_EQ(db_layer_delete_orphan_shapes(c.get(), layer, 5, &shared, true), 0);
    EXPECT_EQ(featureIdsOfLayer1(), "F=2,3,4,5,6 S=2,3,4,5,6");
    shared.logfile_data_id = 10;
    EXPECT_EQ(db_layer_delete_orphan_shapes(c.get(), layer, 5, &shared, true), 0);
    EXPECT_EQ(featureIdsOfLayer1(), "F=2,3,4,6 S=2,3,4,6");
    DB_EditCacheNode* node = nullptr;
    ASSERT_EQ(db_cache_edit_get_by_id(c.get(), 5, &node), 0);
    ASSERT_NE(node->binary, nullptr);
    EXPECT_EQ(node->binary->feature_delete_by_log.hits, 2);
    EXPECT_EQ(node->binary->spix_delete_by_log.hits, 2);

    _ZE_LogFile own;
    std::memset(&own, 0, sizeof own);
    own.flags = 0x10; // stand-alone, outside any pool: its table whole
    ZES_wstrcpy(own.logfile_data_owner, u"ZEL");
    ZES_wstrcpy(own.logfile_data_table, u"LF_ONE");
    EXPECT_EQ(db_layer_delete_orphan_shapes(c.get(), layer, 0, &own, true), 0);
    EXPECT_EQ(featureIdsOfLayer1(), "F=2,3,4 S=2,3,4");

    own.logfile_pool_id = 2; // in a pool: its rows by data id
    own.logfile_data_id = 9;
    ZES_wstrcpy(own.logfile_data_table, u"ZEL_LOGFILE_DATA");
    EXPECT_EQ(db_layer_delete_orphan_shapes(c.get(), layer, 0, &own, true), 0);
    EXPECT_EQ(featureIdsOfLayer1(), "F=2,4 S=2,4");
    startWithout({"TABLE zel.zel_logfile_data", "TABLE zel.lf_one", "TABLE zel.a5"});
}

TEST(LayerGrants, AnotherUserEditsTheLayerThroughWhatWasGrantedAndLosesItAgain) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    roadsLayer(c);
    ASSERT_EQ(featuresOfLayer1(2), 0);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    insttest::Layer alice;
    ASSERT_TRUE(connectAs(alice, "alice"));
    // What alice's own session may do: 0 or the Oracle number.
    auto reads = [&](const char* table) {
        int32_t n = -1;
        const int rc = dbadm::queryInt(
            alice.get(), dbtest::W((std::string("SELECT COUNT(*) FROM ZEL.") + table).c_str()), &n);
        db_transaction_rollback(alice.get());
        return rc == 0 ? 0 : static_cast<int>(alice->xerr.ext_error);
    };
    auto edits = [&](const char* sql) {
        const int rc = dbadm::ddl(alice.get(), dbtest::W(sql), 0, 2);
        db_transaction_rollback(alice.get());
        return rc;
    };
    const char* kInsertSpix = "INSERT INTO ZEL.S1 VALUES (9, 0, 0, 0, 0, 1, 1)";
    const char* kUpdateRoads = "UPDATE ZEL.ROADS SET name = 'x'";
    EXPECT_EQ(reads("ROADS"), 1031);
    EXPECT_EQ(reads("F1"), 1031);

    // UPDATE: the business table's UPDATE and SELECT; the side tables' edits.
    ASSERT_EQ(DB_layer_grant_access(c.get(), layer, DB_GRANT_UPDATE, 0, u"alice"), 0);
    EXPECT_EQ(reads("ROADS"), 0);
    EXPECT_EQ(reads("F1"), 0);
    EXPECT_EQ(edits(kUpdateRoads), 0);
    EXPECT_EQ(edits(kInsertSpix), 0);
    EXPECT_EQ(edits("INSERT INTO ZEL.ROADS VALUES ('n', NULL)"), 1031);
    EXPECT_EQ(edits("DELETE FROM ZEL.F1 WHERE fid = 1"), 0);
    EXPECT_EQ(DB_layer_grant_access(c.get(), layer, DB_GRANT_SELECT, 0, u"nobody_x"), -9);

    // SELECT cannot go while UPDATE stays; UPDATE takes the side tables'
    // edits along, SELECT stays.
    EXPECT_EQ(DB_layer_revoke_access(c.get(), layer, DB_GRANT_SELECT, u"alice"),
              DB_ERR_REVOKE_KEEPS_SELECT);
    EXPECT_EQ(DB_layer_revoke_access(c.get(), layer, DB_GRANT_UPDATE, u"alice"), 0);
    EXPECT_EQ(edits(kUpdateRoads), 1031);
    EXPECT_EQ(edits(kInsertSpix), 1031);
    EXPECT_EQ(edits("DELETE FROM ZEL.F1 WHERE fid = 1"), 1031);
    EXPECT_EQ(reads("S1"), 0);

    // INSERT granted on the business table too: revoking UPDATE keeps the
    // side tables' INSERT; then SELECT and INSERT go together.
    ASSERT_EQ(DB_layer_grant_access(c.get(), layer, DB_GRANT_UPDATE | DB_GRANT_INSERT, 0, u"alice"),
              0);
    EXPECT_EQ(DB_layer_revoke_access(c.get(), layer, DB_GRANT_UPDATE, u"alice"), 0);
    EXPECT_EQ(edits(kInsertSpix), 0);
    EXPECT_EQ(edits("DELETE FROM ZEL.S1 WHERE sp_fid = 1"), 1031);
    EXPECT_EQ(DB_layer_revoke_access(c.get(), layer, DB_GRANT_SELECT | DB_GRANT_INSERT, u"alice"),
              0);
    EXPECT_EQ(reads("ROADS"), 1031);
    EXPECT_EQ(reads("F1"), 1031);
    EXPECT_EQ(reads("S1"), 1031);
}
