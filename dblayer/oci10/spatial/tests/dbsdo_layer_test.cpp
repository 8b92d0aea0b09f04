// SDO_GEOMETRY layers: the spatial-type test of described columns, the
// extent of a layer's data through SDO_AGGR_MBR (with a WHERE clause) and
// through SDO_TUNE.EXTENT_OF of the older releases, equal to PostGIS's own
// extent of the stored values; the coordinate reference derived from the
// metadata's bounds and tolerances; the well-known text of CS_SRS.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "LayerTestEnv.h"
#include "dbarray.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_def.h"
#include "dblayer_io_user.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbsdo_layer.h"
#include "dbsdo_meta.h"
#include "dbsetup_tables.h"
#include "dbtable_io.h"
#include "shapegeom.h"
#include "zellayer.h"

using namespace insttest;

namespace {

DB_COLUMN_PARAMS sdoLayerTestColumn(const char16_t* owner, const char16_t* type) {
    DB_COLUMN_PARAMS c{};
    ZES_wstrcpy(c.schema_name, owner);
    ZES_wstrcpy(c.type_name, type);
    return c;
}

struct SdoLayerTest : ::testing::Test {
    CatalogLayer c;
    bool pools = false;
    _ZE_LayerRecord* layer = nullptr;
    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_TRUE(connectUser(c, "zel"));
        startWithout({"TABLE zel.geometry_columns"});
        ASSERT_NO_FATAL_FAILURE(layerTables(c));
        ASSERT_EQ(DB_instance_geocol_table_create(c.get(), nullptr), 0);
        ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
        pools = true;
        startWithout({"TABLE zel.sdo_x"});
        db_remove_cached_layer(c.get(), 4);
        ASSERT_EQ(as(c, "CREATE TABLE sdo_x (id INTEGER, shape MDSYS.SDO_GEOMETRY)"), 0);
        ASSERT_EQ((layerRow(4, "ZEL", "SDO_X", "SHAPE", long(0x8000000 | 0x4 | 0x8 | 0x10), 0, 0,
                            "NULL", "NULL, NULL")),
                  0);
        ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &layer), 0);
    }
    void TearDown() override {
        if (pools)
            db_buffer_pools_free(c.get(), nullptr);
        if (oratest::PgTestDb::get().ok)
            startWithout({"TABLE zel.sdo_x"});
    }
    // Rows i = 0 .. n - 1: a line from (i, -i) to (2i + 1, 3i) with z = i.
    void lines(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(raw("INSERT INTO zel.sdo_x VALUES (" + std::to_string(i) +
                            ", mdsys.sdo_geometry(2002, NULL, NULL, '{1,2,1}', '{" +
                            std::to_string(i) + "," + std::to_string(-i) + "," +
                            std::to_string(2 * i + 1) + "," + std::to_string(3 * i) + "}'))"));
    }
};

} // namespace

TEST(SdoLayerTypes, OnlyTheGeometryTypesOfTheirOwnersAreSpatialTypes) {
    const struct {
        const char16_t* owner;
        const char16_t* type;
        int spatial;
    } cases[] = {
        {u"MDSYS", u"SDO_GEOMETRY", 1},
        {u"mdsys", u"sdo_geometry", 1},
        {u"", u"SDO_GEOMETRY", 0},
        {u"", u"SDO_TOPO_GEOMETRY", 1},
        {u"", u"sdo_topo_geometry", 1},
        {u"MDSYS", u"SDO_TOPO_GEOMETRY", 0},
        {u"GIS", u"SDO_GEOMETRY", 0},
        {u"MDSYS", u"SDO_GEORASTER", 0},
        {u"", u"", 0},
    };
    int row = 0;
    for (const auto& k : cases)
        EXPECT_EQ(db_is_dbmstype_Spatial_type(sdoLayerTestColumn(k.owner, k.type)), k.spatial)
            << row++;
}

TEST(SdoLayerUnits, TheUnitsFitTheRangeAtTheTolerance) {
    // X 0 to 1000, tolerance 0.001: 2147483647 / 6000, rounded to tens.
    EXPECT_EQ(db_sqltype_units_of(1000, 0.001, 1000), 357910.0);
    // A tolerance finer than any share of the range can hold: the largest
    // units that hold a fifth of it (429.4), rounded down to tens.
    EXPECT_EQ(db_sqltype_units_of(1e6, 1e-5, 1e6), 420.0);
    // A range of no size is one unit, never a division by zero.
    EXPECT_EQ(db_sqltype_units_of(0, 0.001, 0), 1.0);
}

TEST_F(SdoLayerTest, TheAggregateExtentIsPostgisOwnExtent) {
    ASSERT_NO_FATAL_FAILURE(lines(40));
    double extent[4] = {0, 0, 0, 0}, zm[4] = {0, 0, 0, 0};
    ASSERT_EQ(db_sqltype_get_aggr_mbr(c.get(), layer, nullptr, extent, zm), 0);
    const std::string want = one("SELECT public.st_xmin(e) || ',' || public.st_ymin(e) || ',' || "
                                 "public.st_xmax(e) || ',' || public.st_ymax(e) FROM (SELECT "
                                 "public.st_extent(mdsys.sdo_geom(shape))::geometry e FROM "
                                 "zel.sdo_x) q");
    char got[128];
    std::snprintf(got, sizeof got, "%g,%g,%g,%g", extent[0], extent[1], extent[2], extent[3]);
    EXPECT_EQ(want, got);
    EXPECT_EQ(want, "0,-39,79,117");
    // With a WHERE clause (its leading keyword dropped): the rows it keeps.
    ASSERT_EQ(db_sqltype_get_aggr_mbr(c.get(), layer, u"  where id < 3", extent, zm), 0);
    EXPECT_EQ(extent[0], 0.0);
    EXPECT_EQ(extent[1], -2.0);
    EXPECT_EQ(extent[2], 5.0);
    EXPECT_EQ(extent[3], 6.0);
    // No rows: the empty extent of a stream.
    ASSERT_EQ(db_sqltype_get_aggr_mbr(c.get(), layer, u"id < 0", extent, zm), 0);
    EXPECT_GT(extent[0], extent[2]);
    // Release 13 and later take the aggregate.
    double minz = 1, maxz = 1;
    c->sdo_release = 14;
    ASSERT_EQ(db_sqltype_get_extent(c.get(), layer, nullptr, extent, &minz, &maxz), 0);
    EXPECT_EQ(extent[3], 117.0);
}

TEST_F(SdoLayerTest, TheOlderReleasesTakeTheColumnExtentAndKeepWhatTheyCannotTell) {
    c->sdo_release = 12;
    double extent[4] = {-5, -5, 5, 5};
    double minz = 7, maxz = 8;
    // No geometries: the caller's values stand.
    ASSERT_EQ(db_sqltype_get_extent(c.get(), layer, nullptr, extent, &minz, &maxz), 0);
    EXPECT_EQ(extent[0], -5.0);
    EXPECT_EQ(minz, 7.0);
    ASSERT_NO_FATAL_FAILURE(lines(10));
    ASSERT_EQ(db_sqltype_get_extent(c.get(), layer, nullptr, extent, &minz, &maxz), 0);
    EXPECT_EQ(extent[0], 0.0);
    EXPECT_EQ(extent[1], -9.0);
    EXPECT_EQ(extent[2], 19.0);
    EXPECT_EQ(extent[3], 27.0);
    EXPECT_EQ(minz, 0.0);
    EXPECT_EQ(maxz, 0.0);
}

TEST_F(SdoLayerTest, TheCoordinateReferenceHoldsTheMetadataRangeAtItsTolerance) {
    DB_SdoGeomMetadata md{};
    ZES_wstrcpy(md.owner, u"ZEL");
    ZES_wstrcpy(md.table_name, u"SDO_X");
    ZES_wstrcpy(md.column_name, u"SHAPE");
    md.element_count = 2;
    md.elements[0] = {{0}, 0, 1000, 0.001};
    md.elements[1] = {{0}, 0, 500, 0.001};
    ASSERT_EQ(db_sqltype_set_layer_coordref(c.get(), &md, layer), 0);
    double fx = 1, fy = 1, u = 0;
    SgCoordRefGetXY(layer->coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, 0.0);
    EXPECT_EQ(fy, 0.0);
    EXPECT_EQ(u, 357910.0);
    EXPECT_EQ(layer->envelope.maxx, 1000.0);
    EXPECT_EQ(layer->envelope.maxy, 500.0);
    // A tolerance too fine for the bounds: the data's extent decides.
    ASSERT_NO_FATAL_FAILURE(lines(10));
    md.elements[0] = {{0}, -1e9, 1e9, 1e-9};
    md.elements[1] = {{0}, -1e9, 1e9, 1e-9};
    ASSERT_EQ(db_sqltype_set_layer_coordref(c.get(), &md, layer), 0);
    SgCoordRefGetXY(layer->coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, 0.0);
    EXPECT_EQ(fy, -9.0);
    EXPECT_EQ(layer->envelope.maxx, 19.0);
    EXPECT_EQ(md.elements[1].upper, 27.0);
    // The range of 36 held within the 31-bit units.
    EXPECT_GE(u * 36, 2147483647.0 / 5 * 0.999);
    EXPECT_LE(u * 36, 2147483647.0);
}

TEST_F(SdoLayerTest, CsSrsGivesTheTextOfAnSridOrSaysItHasNone) {
    char text[DB_SDO_CS_SRS_TEXT_BYTES];
    ASSERT_EQ(db_sqltype_select_cs_srs_text(c.get(), 8307, text, sizeof text), 0);
    EXPECT_EQ(std::string(text).rfind("GEOGCS [ \"Longitude / Latitude (WGS 84)\"", 0), 0u) << text;
    ASSERT_EQ(db_sqltype_select_cs_srs_text(c.get(), 4326, text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("WGS 84"), std::string::npos) << text;
    EXPECT_EQ(db_sqltype_select_cs_srs_text(c.get(), 99999999, text, sizeof text), -255);
    // A short room holds the text's start, terminated.
    char small[8];
    ASSERT_EQ(db_sqltype_select_cs_srs_text(c.get(), 8307, small, sizeof small), 0);
    EXPECT_EQ(std::string(small), "GEOGCS ");
}

TEST_F(SdoLayerTest, ALayerIsCreatedFilledMeasuredAlteredAndDeleted) {
    startWithout({"TABLE zel.sdo_c"});
    raw("DELETE FROM zel.layers WHERE layer_id = 5");
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'SDO_C'");
    db_remove_cached_layer(c.get(), 5);
    ASSERT_EQ(as(c, "CREATE TABLE sdo_c (id INTEGER)"), 0);
    ASSERT_NO_FATAL_FAILURE(dbtuneTable(c, {{{"DEFAULTS", "SDO_COMMIT_INTERVAL", "100"}}}));
    // The definition as a client gives it: an R-tree index, a reference of
    // a thousandth on the plane.
    _ZE_LayerRecord def{};
    std::memcpy(def.tag, "LaY", 4);
    def.layer_id = 5;
    ZES_wstrcpy(def.owner, u"ZEL");
    ZES_wstrcpy(def.table, u"SDO_C");
    ZES_wstrcpy(def.spatial_column, u"SHAPE");
    def.eflags = 0x8000000 | 0x4 | 0x8 | 0x10;
    def.grid[0] = -2;
    ASSERT_EQ(SgCoordRefCreate(&def.coordref), 0);
    ASSERT_EQ(SgCoordRefSetXY(def.coordref, -1000, -1000, 1000), 0);
    ASSERT_EQ(DB_sp_layers_def_insert(c.get(), &def), 0);
    SgCoordRefFree(def.coordref);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 5, u"ZEL.SDO_C", def.eflags, 0, 0, nullptr), 0);
    _ZE_LayerRecord* made = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 5, &made), 0);
    ASSERT_EQ(DB_layer_alter_user_table(c.get(), made, nullptr), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    // The column, its metadata row and its spatial index.
    EXPECT_EQ(one("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                  "'zel.sdo_c'::regclass AND attname = 'shape'"),
              "mdsys.sdo_geometry");
    EXPECT_EQ(one("SELECT count(*) FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = "
                  "'SDO_C' AND sdo_column_name = 'SHAPE'"),
              "1");
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                  "'sdo_c' AND indexdef LIKE '%sdo_geom%'"),
              "1");
    // Filled with points (their z NULL), its extent is the data's.
    ASSERT_TRUE(raw("INSERT INTO zel.sdo_c SELECT i, mdsys.sdo_geometry(2001, NULL, "
                    "mdsys.sdo_point_type(i, 2 * i, NULL), NULL, NULL) FROM generate_series(1, "
                    "30) i"));
    double extent[4] = {0, 0, 0, 0}, minz = 0, maxz = 0;
    ASSERT_EQ(db_sqltype_get_extent(c.get(), made, nullptr, extent, &minz, &maxz), 0);
    EXPECT_EQ(extent[0], 1.0);
    EXPECT_EQ(extent[1], 2.0);
    EXPECT_EQ(extent[2], 30.0);
    EXPECT_EQ(extent[3], 60.0);
    // Altered: the extent kept in its definition.
    const LFLOAT envelope[4] = {extent[0], extent[1], extent[2], extent[3]};
    const LFLOAT ranges[4] = {1, 1, 0, 0};
    ASSERT_EQ(DB_sp_layers_def_update_extent(c.get(), 5, envelope, ranges), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(one("SELECT minx || ',' || miny || ',' || maxx || ',' || maxy FROM zel.layers "
                  "WHERE layer_id = 5"),
              "1,2,30,60");
    // Deleted: the index and the metadata row go, then the definition and
    // the table.
    ASSERT_EQ(DB_layer_drop_tables(c.get(), 5), 0);
    ASSERT_EQ(DB_sp_layers_def_delete(c.get(), 5), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                  "'sdo_c' AND indexdef LIKE '%sdo_geom%'"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = "
                  "'SDO_C'"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE layer_id = 5"), "0");
    EXPECT_EQ(DB_table_drop(c.get(), u"ZEL.SDO_C"), 0);
    EXPECT_EQ(one("SELECT count(*) FROM pg_class WHERE relname = 'sdo_c'"), "0");
    startWithout({"TABLE zel.dbtune"});
}

// The row-id column of a layer's table: a one-column primary key, else the
// first usable one-column unique index; an added OBJECTID with its unique
// index; a registration that has one already is left alone.
TEST_F(SdoLayerTest, TheRowIdColumnIsFoundOrAdded) {
    startWithout({"TABLE zel.table_registry", "TABLE zel.sdo_r1", "TABLE zel.sdo_r2",
                  "TABLE zel.sdo_r3", "TABLE zel.sdo_r4"});
    {
        insttest::Storage st;
        ASSERT_EQ(DB_instance_registry_table_create(c.get(), st.p), 0);
        ASSERT_EQ(db_transaction_commit(c.get()), 0);
    }
    _ZE_LayerRecord on = *layer;
    struct Case {
        const char16_t* table;
        const char* ddl;
        const char16_t* want; // u"" none
    } cases[] = {
        {u"SDO_R1",
         "CREATE TABLE sdo_r1 (k INTEGER NOT NULL PRIMARY KEY, n NUMBER, shape "
         "MDSYS.SDO_GEOMETRY)",
         u"K"},
        // A nullable NUMBER does not serve, a NOT NULL one does.
        {u"SDO_R2",
         "CREATE TABLE sdo_r2 (n NUMBER UNIQUE, m NUMBER NOT NULL UNIQUE, shape "
         "MDSYS.SDO_GEOMETRY)",
         u"M"},
        {u"SDO_R3",
         "CREATE TABLE sdo_r3 (n NUMBER UNIQUE, t NVARCHAR2(10) UNIQUE, shape MDSYS.SDO_GEOMETRY)",
         u""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ddl);
        ASSERT_EQ(as(c, k.ddl), 0);
        ZES_wstrcpy(on.table, k.table);
        ZE_REGINFO reg{};
        reg.id = 9;
        ZES_wstrcpy(reg.owner, u"ZEL");
        ZES_wstrcpy(reg.table, k.table);
        ASSERT_EQ(db_sqltype_find_rowid_column(c.get(), &on, nullptr, &reg), 0);
        EXPECT_EQ(std::u16string(reg.rowid_column), std::u16string(k.want));
        EXPECT_EQ(reg.flags & 0x1, k.want[0] ? 0x1 : 0);
    }
    // Added: the column and its unique index; a second time nothing changes.
    ASSERT_EQ(as(c, "CREATE TABLE sdo_r4 (n NUMBER, shape MDSYS.SDO_GEOMETRY)"), 0);
    ZES_wstrcpy(on.table, u"SDO_R4");
    ZE_REGINFO reg{};
    reg.id = 9;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"SDO_R4");
    ASSERT_EQ(db_sqltype_add_objectid_column(c.get(), &on, u"ZEL.SDO_R4", nullptr, &reg), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(std::u16string(reg.rowid_column), u"OBJECTID");
    EXPECT_EQ(reg.flags & 0x3, 0x3);
    EXPECT_EQ(one("SELECT attnotnull FROM pg_attribute WHERE attrelid = 'zel.sdo_r4'::regclass AND "
                  "attname = 'objectid'"),
              "t");
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                  "'sdo_r4' AND indexdef LIKE 'CREATE UNIQUE INDEX%objectid%'"),
              "1");
    ASSERT_EQ(db_sqltype_add_objectid_column(c.get(), &on, u"ZEL.SDO_R4", nullptr, &reg), 0);
    // A table that has the column already: taken, no index made.
    ZE_REGINFO other{};
    other.id = 10;
    ZES_wstrcpy(other.owner, u"ZEL");
    ZES_wstrcpy(other.table, u"SDO_R4");
    ASSERT_EQ(as(c, "DROP INDEX zel.r9_zel_rowid_uk"), 0);
    ASSERT_EQ(db_sqltype_add_objectid_column(c.get(), &on, u"ZEL.SDO_R4", nullptr, &other), 0);
    EXPECT_EQ(std::u16string(other.rowid_column), u"OBJECTID");
    EXPECT_EQ(other.flags & 0x2, 0);
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                  "'sdo_r4' AND indexdef LIKE '%objectid%'"),
              "0");
    startWithout({"TABLE zel.sdo_r1", "TABLE zel.sdo_r2", "TABLE zel.sdo_r3", "TABLE zel.sdo_r4",
                  "TABLE zel.table_registry"});
}

// An SDO SRID of a storage keyword: one CS_SRS lacks leaves the layer's
// system; one of another system gives the layer's reference its text, in
// place while no other layer uses it, else as a new reference.
TEST_F(SdoLayerTest, TheSdoSridGivesTheLayersReferenceItsText) {
    int32_t out = -1;
    ASSERT_EQ(db_sqltype_validate_spatial_ref_text(c.get(), layer, 99999999, &out), 0);
    EXPECT_EQ(out, 0);
    ASSERT_EQ(db_sqltype_validate_spatial_ref_text(c.get(), layer, 8307, &out), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(out, 8307);
    EXPECT_EQ(one("SELECT auth_srid || ' ' || left(srtext, 6) FROM zel.spatial_references WHERE "
                  "srid = 1"),
              "8307 GEOGCS");
    EXPECT_EQ(one("SELECT srid FROM zel.layers WHERE layer_id = 4"), "1");
    // Shared with another layer whose metadata describes its dimensions
    // otherwise: the layer moves to a reference of its own.
    ASSERT_EQ(
        (layerRow(6, "ZEL", "OTHER", "SHAPE", long(0x8000000 | 0x4), 0, 0, "NULL", "NULL, NULL")),
        0);
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name IN ('SDO_X', 'OTHER', "
        "'THIRD')");
    const auto metadata = [&](const std::string& table, const std::string& tolerance) {
        const std::string dim = "', 'SHAPE', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', -180, "
                                "180, " +
                                tolerance + "), MDSYS.SDO_DIM_ELEMENT('Y', -90, 90, " + tolerance +
                                ")), NULL)";
        const std::string sql = "INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, "
                                "DIMINFO, SRID) VALUES ('" +
                                table + dim;
        return as(c, sql.c_str());
    };
    ASSERT_EQ(metadata("SDO_X", "0.005"), 0);
    ASSERT_EQ(metadata("OTHER", "0.5"), 0);
    const std::string before = one("SELECT count(*) FROM zel.spatial_references");
    ASSERT_EQ(db_sqltype_validate_spatial_ref_text(c.get(), layer, 4326, &out), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(out, 4326);
    EXPECT_EQ(one("SELECT count(*) FROM zel.spatial_references"),
              std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(one("SELECT r.auth_srid FROM zel.layers l, zel.spatial_references r WHERE "
                  "l.layer_id = 4 AND r.srid = l.srid"),
              "4326");
    EXPECT_EQ(one("SELECT srid FROM zel.layers WHERE layer_id = 6"), "1");

    // Layers that describe their dimensions alike share the change: the
    // reference they use takes the text in place.
    ASSERT_EQ(
        (layerRow(7, "ZEL", "THIRD", "SHAPE", long(0x8000000 | 0x4), 0, 0, "NULL", "NULL, NULL")),
        0);
    ASSERT_EQ(metadata("THIRD", "0.5"), 0);
    _ZE_LayerRecord* other = nullptr;
    db_remove_cached_layer(c.get(), 6);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 6, &other), 0);
    const std::string references = one("SELECT count(*) FROM zel.spatial_references");
    ASSERT_EQ(db_sqltype_validate_spatial_ref_text(c.get(), other, 8307, &out), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(out, 8307);
    EXPECT_EQ(one("SELECT count(*) FROM zel.spatial_references"), references);
    EXPECT_EQ(one("SELECT string_agg(l.srid || ':' || r.auth_srid, ',' ORDER BY l.layer_id) FROM "
                  "zel.layers l, zel.spatial_references r WHERE l.layer_id IN (6, 7) AND r.srid = "
                  "l.srid"),
              "1:8307,1:8307");
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name IN ('SDO_X', 'OTHER', "
        "'THIRD')");
}
