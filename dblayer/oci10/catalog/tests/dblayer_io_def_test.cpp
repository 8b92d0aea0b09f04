// Layer definitions by plain SQL and spatial references against the test
// cluster: both rows written and read back, a srid found or allocated (with
// every NOT NULL column of its row), the srid kept in step by updates,
// renames and deletes.

#include <gtest/gtest.h>

#include "LayerTestEnv.h"
#include "dbget_layer.h"
#include "dblayer_io_def.h"
#include "dbsref_io.h"
#include "shapegeom.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"

using namespace insttest;

namespace {

// LAYERS, SPATIAL_REFERENCES (srids 1 and 2) and GEOMETRY_COLUMNS.
void definitionTables(CatalogLayer& c) {
    startWithout({"TABLE zel.geometry_columns"});
    layerTables(c);
    ASSERT_EQ(DB_instance_geocol_table_create(c.get(), nullptr), 0);
}

// A layer record on ZEL.<table>.<column> with its own coordinate reference
// (x/y units as given, z and m 1, no text): free with
// db_layer_record_free_coordrefs.
_ZE_LayerRecord layerOf(LONG id, const char16_t* table, double xyunits) {
    _ZE_LayerRecord l{};
    std::memcpy(l.tag, "LaY", 4);
    l.layer_id = id;
    ZES_wstrcpy(l.description, u"streets");
    ZES_wstrcpy(l.owner, u"ZEL");
    ZES_wstrcpy(l.table, table);
    ZES_wstrcpy(l.spatial_column, u"SHAPE");
    l.eflags = 0x1000000 | 0x4;
    l.grid[0] = 100;
    l.envelope = ZE_ENVELOPE{1, 2, 30, 40};
    l.minimum_id = 1;
    SgCoordRefCreate(&l.coordref);
    SgCoordRefSetXY(l.coordref, -400, -300, xyunits);
    return l;
}

std::string q(const std::string& sql) {
    return one(sql.c_str());
}

} // namespace

TEST(SpatialReference, EqualRowsAreFoundAndLayersCounted) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    // Layers on both stored references: their references read back equal.
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ(run("UPDATE zel.layers SET srid = 2 WHERE layer_id = 1"), 0);
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l), 0);
    LONG srid = 0;
    EXPECT_EQ(db_get_srid(c.get(), l->coordref, &srid, 0), 0); // NULL tolerances match 0
    EXPECT_EQ(srid, 2);
    EXPECT_EQ(db_get_srid(c.get(), l->coordref, &srid, 77), -1); // no authority number 77
    LONG count = -1;
    EXPECT_EQ(db_sref_count_active_layers(c.get(), 2, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(db_sref_count_active_layers(c.get(), 1, &count), 0);
    EXPECT_EQ(count, 0);

    _ZE_LayerRecord other = layerOf(9, u"X", 1000);
    EXPECT_EQ(db_get_srid(c.get(), other.coordref, &srid, 0), -1);
    db_layer_record_free_coordrefs(&other);
}

TEST(LayerDefinition, RowsWrittenReadBackRenamedUpdatedAndDeleted) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    _ZE_LayerRecord a = layerOf(5, u" RO ADS ", 1000);
    _ZE_LayerRecord b = layerOf(6, u"PARCELS", 1000);
    _ZE_LayerRecord blank = layerOf(7, u"   ", 1000);

    EXPECT_EQ(DB_layers_def_insert(c.get(), &blank), DB_TABLE_NAME_EMPTY);
    ASSERT_EQ(DB_layers_def_insert(c.get(), &a), 0);
    ASSERT_EQ(DB_layers_def_insert(c.get(), &b), 0); // an equal reference: the same srid
    EXPECT_EQ(DB_layers_def_insert(c.get(), &a), DB_LAYER_EXISTS);
    settle();
    // A new srid (3) with every column of its row; blanks gone from the name.
    EXPECT_EQ(
        q("SELECT string_agg(srid || ':' || xyunits || ':' || object_flags || ':' || srtext "
          "|| ':' || coalesce(xycluster_tol, -9), ',' ORDER BY srid) FROM zel.spatial_references"),
        "1:1000:2:UNKNOWN:0.002,2:5000:4:OTHER:-9,3:1000:0:UNKNOWN:0");
    EXPECT_EQ(q("SELECT string_agg(layer_id || ':' || table_name || ':' || srid || ':' || "
                "coalesce(layer_config, '-') || ':' || coalesce(database_name, '-'), ',' ORDER BY "
                "layer_id) FROM zel.layers"),
              "5:ROADS:3:-:-,6:PARCELS:3:-:-");
    EXPECT_EQ(q("SELECT string_agg(f_table_name || ':' || g_table_schema || '.' || g_table_name "
                "|| ':' || srid, ',' ORDER BY g_table_name) FROM zel.geometry_columns"),
              "ROADS:ZEL.F5:3,PARCELS:ZEL.F6:3");

    // The layer reads back through the cache.
    _ZE_LayerRecord* got = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 5, &got), 0);
    EXPECT_EQ(dbtest::S(got->table), u"ROADS");
    EXPECT_EQ(dbtest::S(got->description), u"streets");
    EXPECT_EQ(got->eflags, a.eflags);
    EXPECT_DOUBLE_EQ(got->envelope.maxy, 40);

    EXPECT_EQ(DB_layers_def_change_table_name(c.get(), 5, u"STREETS"), 0);
    EXPECT_EQ(DB_layers_def_change_table_name(c.get(), 6, u"STREETS"), DB_TABLE_EXISTS);
    settle();
    EXPECT_EQ(q("SELECT table_name FROM zel.layers WHERE layer_id = 5"), "STREETS");
    EXPECT_EQ(q("SELECT count(*) FROM zel.geometry_columns WHERE f_table_name = 'STREETS'"), "1");

    // Layer 6 shares srid 3: a changed reference gives it a srid of its own.
    SgCoordRefSetXY(b.coordref, -400, -300, 2000);
    b.grid[1] = 1000;
    EXPECT_EQ(DB_layers_def_update(c.get(), &b), 0);
    // Layer 5 alone on srid 3: its row is rewritten in place.
    EXPECT_EQ(DB_layers_def_update(c.get(), &a), 0);
    settle();
    EXPECT_EQ(
        q("SELECT layer_id || ':' || srid || ':' || gsize2 FROM zel.layers WHERE layer_id = 6"),
        "6:4:1000");
    EXPECT_EQ(q("SELECT srid FROM zel.layers WHERE layer_id = 5"), "3");
    EXPECT_EQ(q("SELECT xyunits FROM zel.spatial_references WHERE srid = 4"), "2000");

    // Deleting removes both rows; a missing GEOMETRY_COLUMNS row is no failure.
    ASSERT_EQ(run("DELETE FROM zel.geometry_columns WHERE f_table_name = 'PARCELS'"), 0);
    EXPECT_EQ(DB_layers_def_delete(c.get(), 6), 0);
    EXPECT_EQ(DB_layers_def_delete(c.get(), 5), 0);
    settle();
    EXPECT_EQ(q("SELECT count(*) FROM zel.layers"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM zel.geometry_columns"), "0");
    for (_ZE_LayerRecord* r : {&a, &b, &blank})
        db_layer_record_free_coordrefs(r);
}

TEST(SpatialReference, RowsAreCreatedOnceAlteredAndKeptWhileLayersUseThem) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    _ZE_LayerRecord l = layerOf(9, u"X", 500);
    ZE_SPATIALREFINFO s{};
    s.coordref = l.coordref;
    ZES_wstrcpy(s.description, u"town grid");

    EXPECT_EQ(DB_spatial_ref_create(c.get(), nullptr), ZE_INVALID_POINTER);
    ASSERT_EQ(DB_spatial_ref_create(c.get(), &s), 0);
    EXPECT_EQ(s.srid, 3); // after the two rows the tables start with
    s.srid = 0;
    EXPECT_EQ(DB_spatial_ref_create(c.get(), &s), DB_SREF_EXISTS);
    EXPECT_EQ(s.srid, 3);
    s.auth_srid = 4269; // with an authority number a new row is added
    ASSERT_EQ(DB_spatial_ref_create(c.get(), &s), 0);
    EXPECT_EQ(s.srid, 4);
    settle();
    EXPECT_EQ(q("SELECT string_agg(srid || ':' || description || ':' || coalesce(auth_srid, 0) "
                "|| ':' || xyunits || ':' || auth_name || '|', ',' ORDER BY srid) FROM "
                "zel.spatial_references WHERE srid > 2"),
              "3:town grid:0:500: |,4:town grid:4269:500: |");

    SgCoordRefSetXY(l.coordref, -400, -300, 800);
    EXPECT_EQ(DB_spatial_ref_alter(c.get(), &s), 0);
    s.srid = 77;
    EXPECT_EQ(DB_spatial_ref_alter(c.get(), &s), DB_SREF_NOEXIST);
    settle();
    EXPECT_EQ(q("SELECT xyunits FROM zel.spatial_references WHERE srid = 4"), "800");

    // Another session holds the table: the write is refused at once.
    {
        auto other = dbtest::openPgSession(false);
        ASSERT_TRUE(other);
        ASSERT_EQ(dbtest::runSql(*other, "LOCK TABLE zel.spatial_references IN SHARE MODE"), 0);
        EXPECT_EQ(DB_spatial_ref_delete(c.get(), 4), -49);
        other->rollback();
    }
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    EXPECT_EQ(DB_spatial_ref_delete(c.get(), 1), DB_SREF_IN_USE);
    EXPECT_EQ(DB_spatial_ref_delete(c.get(), 77), DB_SREF_NOEXIST);
    EXPECT_EQ(DB_spatial_ref_delete(c.get(), 4), 0);
    settle();
    EXPECT_EQ(q("SELECT string_agg(srid::text, ',' ORDER BY srid) FROM zel.spatial_references"),
              "1,2,3");
    db_layer_record_free_coordrefs(&l);
}

// The rows read back as records: numbers, tolerances (NULL and negative as
// 0), texts, the authority number, and "UNKNOWN" as no text.
TEST(SpatialReference, RowsReadBackAsRecordsOneAndAll) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    ASSERT_EQ(run("UPDATE zel.spatial_references SET description = 'state plane', auth_name = "
                  "'EPSG', auth_srid = 2256 WHERE srid = 2"),
              0);
    struct Want {
        LONG srid;
        double xy[3], z[2], m[2], tol[3];
        int32_t flags;
        const char16_t* description;
        const char16_t* auth_name;
        LONG auth_srid;
        const char* text;
    } want[] = {
        {1, {-400, -300, 1000}, {-10, 10}, {-5, 100}, {0.002, 0, 0}, 2, u"", u"", 0, ""},
        {2,
         {-1000, -2000, 5000},
         {0, 1},
         {0, 1},
         {0, 0, 0},
         4,
         u"state plane",
         u"EPSG",
         2256,
         "OTHER"},
    };
    auto check = [](const ZE_SPATIALREFINFO& s, const Want& w) {
        SCOPED_TRACE(w.srid);
        EXPECT_EQ(std::memcmp(s.tag, "SrF", 4), 0);
        EXPECT_EQ(s.srid, w.srid);
        EXPECT_EQ(dbtest::S(s.description), w.description);
        EXPECT_EQ(dbtest::S(s.auth_name), w.auth_name);
        EXPECT_EQ(s.auth_srid, w.auth_srid);
        ASSERT_NE(s.coordref, nullptr);
        double v[7] = {};
        ASSERT_EQ(SgCoordRefGetXY(s.coordref, &v[0], &v[1], &v[2]), 0);
        ASSERT_EQ(SgCoordRefGetZ(s.coordref, &v[3], &v[4]), 0);
        ASSERT_EQ(SgCoordRefGetM(s.coordref, &v[5], &v[6]), 0);
        const double all[7] = {w.xy[0], w.xy[1], w.xy[2], w.z[0], w.z[1], w.m[0], w.m[1]};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(v[i], all[i]) << i;
        double t[3] = {-1, -1, -1};
        SgCoordRefGetXYClusterTol(s.coordref, &t[0]);
        SgCoordRefGetZClusterTol(s.coordref, &t[1]);
        SgCoordRefGetMClusterTol(s.coordref, &t[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(t[i], w.tol[i]) << i;
        int32_t srid = 0;
        SgCoordRefGetSrId(s.coordref, &srid);
        EXPECT_EQ(srid, w.srid);
        EXPECT_EQ(*db_coordref_object_flags(s.coordref), w.flags);
        EXPECT_STREQ(db_coordref_text(s.coordref), w.text);
    };
    ZE_SPATIALREFINFO one{};
    for (const Want& w : want) {
        ASSERT_EQ(DB_spatial_ref_get_info(c.get(), w.srid, &one), 0);
        check(one, w); // the earlier reference was freed by the read
    }
    EXPECT_EQ(DB_spatial_ref_get_info(c.get(), 77, &one), DB_SREF_NOEXIST);
    EXPECT_EQ(one.srid, 2); // a failed read leaves the record
    EXPECT_EQ(DB_spatial_ref_get_info(c.get(), 1, nullptr), ZE_INVALID_POINTER);
    DB_spatial_ref_info_free(&one);

    ZE_SPATIALREFINFO* list = nullptr;
    LONG count = -1;
    ASSERT_EQ(DB_spatial_ref_get_info_list(c.get(), &list, &count), 0);
    ASSERT_EQ(count, 2);
    for (LONG i = 0; i < count; ++i)
        check(list[i], want[list[i].srid == 1 ? 0 : 1]);
    EXPECT_NE(list[0].srid, list[1].srid);
    DB_spatial_ref_info_list_free(list, count);
    EXPECT_EQ(DB_spatial_ref_get_info_list(c.get(), nullptr, &count), ZE_INVALID_POINTER);
    ASSERT_EQ(run("DELETE FROM zel.spatial_references"), 0);
    ASSERT_EQ(DB_spatial_ref_get_info_list(c.get(), &list, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

// The block declares its variables by their LAYERS columns' types; an
// empty range is stored as NULL.
TEST(LayerDefinition, TheExtentUpdateWritesTheExtentAndTheRanges) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "PARCELS", "SHAPE", 0x800000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(3, "ZEL", "SITES", "SHAPE", 0x8000000, 0, 0, "NULL", "NULL, NULL")), 0);
    struct Case {
        LFLOAT envelope[4], ranges[4]; // ranges: minz, minm, maxz, maxm
        const char* row;
    } cases[] = {
        {{-1.5, 2, 30.25, 40}, {5, 6, 7, 8}, "-1.5 2 30.25 40 5 6 7 8"},
        {{0, 0, 1, 1}, {10, 6, 9, 8}, "0 0 1 1 - 6 - 8"}, // no Z
        {{0, 0, 1, 1}, {5, 9, 7, 8}, "0 0 1 1 5 - 7 -"},  // no measures
        {{0, 0, 1, 1}, {1e35, 1e35, -1e35, -1e35}, "0 0 1 1 - - - -"},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(DB_sp_layers_def_update_extent(c.get(), 1, k.envelope, k.ranges), 0) << k.row;
        settle();
        EXPECT_EQ(q("SELECT concat_ws(' ', minx, miny, maxx, maxy, coalesce(minz::text, '-'), "
                    "coalesce(minm::text, '-'), coalesce(maxz::text, '-'), coalesce(maxm::text, "
                    "'-')) FROM zel.layers WHERE layer_id = 1"),
                  k.row);
    }
    const LFLOAT env[4] = {0, 0, 1, 1}, ranges[4] = {0, 0, 1, 1};
    EXPECT_EQ(DB_sp_layers_def_update_extent(c.get(), 77, env, ranges), -20);
    EXPECT_EQ(DB_sp_layers_def_update_extent(c.get(), 2, env, ranges), -196);
    // An SDO_GEOMETRY layer keeps its extent in its definition too.
    EXPECT_EQ(DB_sp_layers_def_update_extent(c.get(), 3, env, ranges), 0);
    EXPECT_EQ(DB_sp_layers_def_update_extent(c.get(), 1, nullptr, ranges), ZE_INVALID_POINTER);
    settle();
    EXPECT_EQ(q("SELECT maxx FROM zel.layers WHERE layer_id = 2"), "30");
    EXPECT_EQ(q("SELECT maxx FROM zel.layers WHERE layer_id = 3"), "1");
}

TEST(LayerDefinition, GeometryTypesOfTheShapeFlags) {
    struct Case {
        ULONG flags;
        int32_t type;
    } cases[] = {
        {0x1, 0},
        {0x2, 1},
        {0x2 | 0x40000, 7},
        {0x4, 3},
        {0x8 | 0x40000, 9},
        {0x10, 5},
        {0x10 | 0x40000, 11},
        {0x2 | 0x10, 5},
        {0x2 | 0x10 | 0x8000000, 6},
        {0x1 | 0x4, 3},
    };
    for (const Case& k : cases)
        EXPECT_EQ(db_layer_geometry_type(k.flags), k.type) << std::hex << k.flags;
}

TEST(LayerDefinition, WritesThroughThePackageKeepBothRowsAndTheReferenceInStep) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    _ZE_LayerRecord a = layerOf(5, u"\t ROADS \n", 1000);
    _ZE_LayerRecord b = layerOf(6, u"PARCELS", 1000);
    a.zmextent = ZE_ZMEXTENT{1, 9e35, 5, -9e35}; // Z range set, no measures
    a.eflags |= 0x10000 | 0x40000;
    b.zmextent = ZE_ZMEXTENT{9e35, 9e35, -9e35, -9e35};
    _ZE_LayerRecord sdo = layerOf(7, u"SDO", 1000);
    sdo.eflags = 0x800000 | 0x10; // a topology layer: not served

    EXPECT_EQ(DB_sp_layers_def_insert(c.get(), &sdo), -196);
    ASSERT_EQ(DB_sp_layers_def_insert(c.get(), &a), 0);
    ASSERT_EQ(DB_sp_layers_def_insert(c.get(), &b), 0);
    EXPECT_EQ(DB_sp_layers_def_insert(c.get(), &a), -51); // the row exists
    EXPECT_NE(c->xerr.err_msg1[0], 0);
    settle();
    EXPECT_EQ(q("SELECT string_agg(layer_id || ':' || table_name || ':' || srid || ':' || "
                "coalesce(minz::text, '-') || '-' || coalesce(maxz::text, '-') || ':' || "
                "coalesce(minm::text, '-'), ',' ORDER BY layer_id) FROM zel.layers"),
              "5:ROADS:3:1-5:-,6:PARCELS:3:---:-");
    EXPECT_EQ(q("SELECT string_agg(f_table_name || ':' || g_table_name || ':' || storage_type || "
                "':' || geometry_type || ':' || coord_dimension || ':' || srid, ',' ORDER BY "
                "g_table_name) FROM zel.geometry_columns"),
              "ROADS:F5:2:9:3:3,PARCELS:F6:2:3:2:3");
    EXPECT_EQ(q("SELECT object_flags || ':' || srtext FROM zel.spatial_references WHERE srid = 3"),
              "0:UNKNOWN");

    // Shared srid 3: the changed reference of layer 6 gets a row of its own.
    SgCoordRefSetXY(b.coordref, -400, -300, 3000);
    ZES_wstrcpy(b.description, u"lots");
    ASSERT_EQ(DB_sp_layers_def_update(c.get(), &b), 0);
    ASSERT_EQ(DB_sp_layers_def_update(c.get(), &a), 0); // alone on srid 3: rewritten in place
    ASSERT_EQ(DB_sp_layers_def_change_table_name(c.get(), 5, u"STREETS"), 0);
    settle();
    EXPECT_EQ(q("SELECT string_agg(layer_id || ':' || table_name || ':' || srid || ':' || "
                "description, ',' ORDER BY layer_id) FROM zel.layers"),
              "5:STREETS:3:streets,6:PARCELS:4:lots");
    EXPECT_EQ(q("SELECT string_agg(f_table_name || ':' || srid, ',' ORDER BY g_table_name) FROM "
                "zel.geometry_columns"),
              "STREETS:3,PARCELS:4");
    EXPECT_EQ(q("SELECT xyunits FROM zel.spatial_references WHERE srid = 4"), "3000");

    LONG srid = 0;
    ASSERT_EQ(db_sp_get_srid(c.get(), b.coordref, &srid, 0, nullptr), 0);
    EXPECT_EQ(srid, 4); // found, not added again
    EXPECT_EQ(db_update_layer_srid(c.get(), 99, 4), -20);
    EXPECT_EQ(DB_layer_alter_spix_table(c.get(), 5), 0);

    EXPECT_EQ(DB_sp_layers_def_delete(c.get(), 6), 0);
    EXPECT_EQ(DB_sp_layers_def_delete(c.get(), 6), -20);
    settle();
    EXPECT_EQ(q("SELECT count(*) FROM zel.geometry_columns"), "1");
    EXPECT_EQ(q("SELECT string_agg(layer_id::text, ',') FROM zel.layers"), "5");
    for (_ZE_LayerRecord* r : {&a, &b, &sdo})
        db_layer_record_free_coordrefs(r);
}

// Rows of a release-3.0 layers table move into LAYERS and GEOMETRY_COLUMNS:
// the first grid size from gsize, the storage kind made explicit (engine
// binary by default, none added where the old flags said so, the old
// spatial-type bit moved), the extent of the layer's features where they
// give one and the row's own elsewhere, each spatial reference found among
// the stored ones or added.
TEST(LayerDefinition, ReleaseThreeRowsMigrateIntoTheLayersTable) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    definitionTables(c);
    startWithout({"TABLE zel.layers_30", "TABLE zel.f11", "TABLE zel.f13"});
    ASSERT_TRUE(raw("CREATE TABLE zel.layers_30 (layer_id integer, description varchar(64), "
                    "gsize float8, gsize2 float8, gsize3 float8, minx float8, miny float8, maxx "
                    "float8, maxy float8, minz float8, minm float8, maxz float8, maxm float8, "
                    "eflags bigint, table_name varchar(160), owner varchar(32), spatial_column "
                    "varchar(32), cdate integer, layer_config varchar(32), optimal_array_size "
                    "integer, stats_date integer, minimum_id integer, falsex float8, falsey "
                    "float8, xyunits float8, falsez float8, zunits float8, falsem float8, munits "
                    "float8, coord_ref_system varchar(1024))"));
    // 11: engine binary by default, its features' extent. 12: the old
    // spatial-type kind, its row's extent, the reference of 11 (one new
    // srid for both). 13: a kind given, no feature table (the row's
    // extent), the reference stored as srid 5.
    ASSERT_TRUE(
        raw("INSERT INTO zel.layers_30 VALUES "
            "(11, NULL, 100, 0, 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL, 4, 'ROADS', 'ZEL', 'SHAPE', "
            "99, NULL, NULL, NULL, 7, -1000, -2000, 5000, 0, 1, 0, 1, 'OTHER'), "
            "(12, 'parcels', 5, 50, 0, 5, 6, 50, 60, NULL, NULL, NULL, NULL, 41943056, 'PARCELS', "
            "'ZEL', 'GEOM', 99, 'DEFAULTS', 250, 17, 1, -1000, -2000, 5000, 0, 1, 0, 1, 'OTHER'), "
            "(13, 'wells', 2, 0, 0, -7, -8, 70, 80, 1, 2, 3, 4, 8388626, 'WELLS', 'ZEL', 'SHAPE', "
            "99, NULL, 0, NULL, 1, -10, -20, 250, 0, 1, 0, 1, NULL)"));
    ASSERT_TRUE(raw("CREATE TABLE zel.f11 (fid integer, numofpts integer, entity integer, eminx "
                    "float8, eminy float8, emaxx float8, emaxy float8, eminz float8, emaxz "
                    "float8, min_measure float8, max_measure float8, area float8, len float8, "
                    "points bytea)"));
    ASSERT_TRUE(raw("INSERT INTO zel.f11 VALUES (1, 2, 4, 10, 20, 15, 25, NULL, NULL, NULL, NULL, "
                    "0, 1, NULL), (2, 2, 4, -3, 22, 12, 40, NULL, NULL, NULL, NULL, 0, 1, NULL)"));

    ASSERT_TRUE(raw("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, "
                    "zunits, falsem, munits, object_flags, srtext) VALUES (5, -10, -20, 250, 0, "
                    "1, 0, 1, 0, 'UNKNOWN')"));
    ASSERT_TRUE(raw("ALTER TABLE zel.layers_30 OWNER TO zel"));
    ASSERT_TRUE(raw("ALTER TABLE zel.f11 OWNER TO zel"));
    EXPECT_EQ(DB_layers_table_migrate(c.get(), u"ZEL.LAYERS_30"), 0);
    settle();
    EXPECT_EQ(q("SELECT string_agg(concat_ws(':', layer_id, coalesce(description, '-'), gsize1, "
                "gsize2, eflags, layer_mask, minx, miny, maxx, maxy, table_name, spatial_column, "
                "coalesce(layer_config, '-'), coalesce(optimal_array_size::text, '-'), "
                "minimum_id, base_layer_id, srid), ',' ORDER BY layer_id) FROM zel.layers"),
              "11:-:100:0:16777220:0:-3:20:15:40:ROADS:SHAPE:-:-:1:0:6,"
              "12:parcels:5:50:134217744:0:5:6:50:60:PARCELS:GEOM:DEFAULTS:250:1:0:6,"
              "13:wells:2:0:18:0:-7:-8:70:80:WELLS:SHAPE:-:-:1:0:5");
    EXPECT_EQ(q("SELECT string_agg(f_table_name || ':' || g_table_name || ':' || srid, ',' ORDER "
                "BY f_table_name) FROM zel.geometry_columns"),
              "PARCELS:PARCELS:6,ROADS:F11:6,WELLS:F13:5");
    EXPECT_EQ(q("SELECT string_agg(concat_ws(':', srid, falsex, falsey, xyunits, srtext), ',' "
                "ORDER BY srid) FROM zel.spatial_references WHERE srid > 2"),
              "5:-10:-20:250:UNKNOWN,6:-1000:-2000:5000:OTHER");

    // A name that is not one, and a table that does not exist.
    EXPECT_EQ(DB_layers_table_migrate(c.get(), u"LAYERS_30 x"), -322);
    EXPECT_EQ(DB_layers_table_migrate(c.get(), u"ZEL.LAYERS_30.X"), -322);
    EXPECT_EQ(DB_layers_table_migrate(c.get(), u"LAYERS_29"), -51);
    // Migrated again, the first row's id exists: the migration stops.
    EXPECT_EQ(DB_layers_table_migrate(c.get(), u"LAYERS_30"), -51);
    EXPECT_EQ(q("SELECT count(*) FROM zel.layers"), "3");
    startWithout({"TABLE zel.layers_30", "TABLE zel.f11"});
}
