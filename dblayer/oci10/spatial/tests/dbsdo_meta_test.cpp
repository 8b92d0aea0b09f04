// SDO_GEOMETRY layers on the test cluster: their geometry metadata rows
// built, written, read back through the metadata views, altered and
// removed; the geodetic test of an srid; views and object columns of a
// layer's table; shapes of removed entity classes nulled; the spatial index
// made (a GiST index the planner uses), made again, rebuilt and dropped.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "dbs_registry.h"
#include "dbsdo_index.h"
#include "dbsdo_meta.h"
#include "dbsetup_tables.h"
#include "shapegeom.h"
#include "zellayer.h"

using namespace insttest;

namespace sdometa_test {

// A layer record of ZEL.<table> (spatial column SHAPE) with the extent
// (1, 2) - (30, 40), its coordinate reference freed with it.
struct SdoLayer {
    _ZE_LayerRecord rec;
    explicit SdoLayer(const char16_t* table, ULONG eflags = 0x8000000, LONG id = 7) {
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.tag, "LaY", 4);
        rec.layer_id = id;
        ZES_wstrcpy(rec.owner, u"ZEL");
        ZES_wstrcpy(rec.table, table);
        ZES_wstrcpy(rec.spatial_column, u"SHAPE");
        rec.eflags = eflags;
        rec.envelope.minx = 1;
        rec.envelope.miny = 2;
        rec.envelope.maxx = 30;
        rec.envelope.maxy = 40;
        rec.grid[0] = -2; // an R-tree
        SgCoordRefCreate(&rec.coordref);
        SgCoordRefSetXY(rec.coordref, -400, -300, 1000);
        SgCoordRefSetZ(rec.coordref, -10, 10);
        SgCoordRefSetM(rec.coordref, -5, 100);
    }
    ~SdoLayer() { SgCoordRefFree(rec.coordref); }
};

// Oracle Spatial parameters of a keyword that gives none.
_DB_SdoLayerConfig noParameters() {
    _DB_SdoLayerConfig c;
    std::memset(&c, 0, sizeof c);
    for (auto& d : c.dims)
        d.lower = d.upper = d.tolerance = -1;
    c.maxlevel = c.commit_interval = -1;
    return c;
}

std::string text(const WCHAR* w) {
    std::string s;
    for (; *w; ++w)
        s += char(*w);
    return s;
}

// The rows of a query as the cluster's superuser, each row's first column,
// the rows joined by ';'; statements run first in the same session.
std::string rowsOf(const std::string& sql, const std::vector<std::string>& before = {}) {
    settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    for (const std::string& b : before)
        PQclear(PQexec(c, b.c_str()));
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out = std::string("<") + PQerrorMessage(c) + ">";
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
        out += (i ? ";" : "") + std::string(PQgetvalue(r, i, 0));
    PQclear(r);
    PQfinish(c);
    return out;
}

void sdoTables(CatalogLayer& c) {
    startWithout({"TABLE zel.sdo_roads", "VIEW zel.sdo_roads_v", "TABLE zel.sdo_geom_metadata",
                  "TABLE zel.sdo_two", "TABLE zel.sdo_plain"});
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_owner = 'ZEL'");
    ASSERT_EQ(as(c, "CREATE TABLE sdo_roads (objectid INTEGER NOT NULL, name NVARCHAR2(20), "
                    "shape MDSYS.SDO_GEOMETRY)"),
              0);
}

std::string elementsOf(const DB_SdoGeomMetadata& m) {
    std::string out;
    char buf[200];
    for (int e = 0; e < m.element_count; ++e) {
        std::snprintf(buf, sizeof buf, "%s[%s %.10g %.10g %.3g]", e ? " " : "",
                      text(m.elements[e].name).c_str(), m.elements[e].lower, m.elements[e].upper,
                      m.elements[e].tolerance);
        out += buf;
    }
    return out;
}

// A layer's row, built from its record and keyword, as it is written and
// as the metadata views then answer, for each release form.
TEST(SdoMetadata, RowsBuiltFromTheLayerAreWhatTheViewsAnswer) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    struct Case {
        const char* what;
        int release;
        ULONG eflags;
        int srid;          // SDO_SRID of the keyword, 0 unset
        double tolerance1; // SDO_TOLERANCE_1, -1 unset
        int range_from_reference;
        const char* elements;  // as built and read back
        const char* view_srid; // the srid the view answers
        ULONG layer_mask;
    } cases[] = {
        {"3D with measures, no parameters", 13, 0x8000000 | ZE_LAYER_3D | ZE_LAYER_MEASURED, 0, -1,
         0,
         "[ 1 30 5e-07] [ 2 40 5e-07] [DEFAULT_3D -10 214748354.7 5e-07] [M -5 21474831.47 "
         "5e-07]",
         "NULL", 0},
        {"geographic srid, release 10.1", 13, 0x8000000, 8307, -1, 0,
         "[ -180 180 0.001] [ -90 90 0.001]", "8307", 0x2},
        {"geographic srid, release 8.1.7", 8, 0x8000000, 8307, -1, 0,
         "[ -180 180 5e-07] [ -90 90 5e-07]", "8307", 0x2},
        {"projected srid, first tolerance given", 13, 0x8000000, 32633, 0.05, 0,
         "[ 1 30 0.05] [ 2 40 0.001]", "32633", 0},
        {"range of the coordinate reference", 13, 0x8000000, 0, -1, 1,
         "[ -400 2147083.647 5e-07] [ -300 2147183.647 5e-07]", "NULL", 0},
        {"release 8.1.6 writes no srid", 7, 0x8000000, 32633, -1, 0, "[ 1 30 0.001] [ 2 40 0.001]",
         "NULL", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c->dbms_release = k.release;
        SdoLayer layer(u"SDO_ROADS", k.eflags);
        _DB_SdoLayerConfig sdo = noParameters();
        sdo.srid = k.srid;
        sdo.dims[0].tolerance = k.tolerance1;
        DB_SdoGeomMetadata built;
        ASSERT_EQ(
            db_sqltype_get_sdo_metadata(c.get(), &layer.rec, &sdo, k.range_from_reference, &built),
            0);
        EXPECT_EQ(elementsOf(built), k.elements);
        EXPECT_EQ(layer.rec.layer_flags, k.layer_mask);
        ASSERT_EQ(db_sqltype_update_sdo_geom_metadata(c.get(), &built, k.release), 0)
            << text(c->xerr.err_msg1) << " " << text(c->xerr.err_msg2);
        db_transaction_commit(c.get());
        EXPECT_EQ(one("SELECT count(*) FROM all_sdo_geom_metadata WHERE owner = 'ZEL'"), "1");
        EXPECT_EQ(one("SELECT coalesce(srid::text, 'NULL') FROM all_sdo_geom_metadata WHERE "
                      "owner = 'ZEL' AND table_name = 'SDO_ROADS' AND column_name = 'SHAPE'"),
                  k.view_srid);
        DB_SdoGeomMetadata read;
        ASSERT_EQ(db_sqltype_select_sdo_geom_metadata(c.get(), u"ZEL", u"SDO_ROADS", u"SHAPE",
                                                      k.release, &read),
                  0);
        EXPECT_EQ(elementsOf(read), k.elements);
        EXPECT_EQ(text(read.table_name), "SDO_ROADS");
        EXPECT_EQ(read.srid, std::string(k.view_srid) == "NULL" ? 0 : std::stoi(k.view_srid));
        // Another owner's form of the read (ALL_SDO_GEOM_METADATA) answers the same.
        ASSERT_EQ(db_sqltype_select_sdo_geom_metadata(c.get(), u"\"ZEL\"", u"SDO_ROADS", u"SHAPE",
                                                      k.release, &read),
                  0);
        EXPECT_EQ(elementsOf(read), k.elements);
    }
    DB_SdoGeomMetadata gone;
    ASSERT_EQ(db_sqltype_delete_sdo_geom_metadata(c.get(), nullptr, u"SDO_ROADS", u"SHAPE", 13), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT count(*) FROM all_sdo_geom_metadata WHERE owner = 'ZEL'"), "0");
    EXPECT_EQ(
        db_sqltype_select_sdo_geom_metadata(c.get(), u"ZEL", u"SDO_ROADS", u"SHAPE", 13, &gone),
        DB_SDO_NO_METADATA);
    EXPECT_EQ(gone.srid, 0);
    // Deleting a row that is not there is no failure.
    EXPECT_EQ(db_sqltype_delete_sdo_geom_metadata(c.get(), nullptr, u"SDO_ROADS", u"SHAPE", 13), 0);
}

// The old releases keep the rows in a local table of the user.
TEST(SdoMetadata, OldReleasesUseTheLocalTable) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    ASSERT_EQ(db_sqltype_create_sdo_geom_metadata(c.get()), 0);
    ASSERT_EQ(db_sqltype_create_sdo_geom_metadata(c.get()), 0); // exists already
    c->dbms_release = 6;
    SdoLayer layer(u"SDO_ROADS", 0x8000000 | ZE_LAYER_3D);
    _DB_SdoLayerConfig sdo = noParameters();
    ZES_wstrcpy(sdo.dims[0].name, u"X");
    ZES_wstrcpy(sdo.dims[1].name, u"Y");
    sdo.dims[1].lower = -5;
    DB_SdoGeomMetadata built, read;
    ASSERT_EQ(db_sqltype_get_sdo_metadata(c.get(), &layer.rec, &sdo, 0, &built), 0);
    ASSERT_EQ(db_sqltype_insert_sdo_geom_metadata(c.get(), &built, 6), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT count(*) FROM zel.sdo_geom_metadata"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM all_sdo_geom_metadata WHERE owner = 'ZEL'"), "0");
    ASSERT_EQ(
        db_sqltype_select_sdo_geom_metadata(c.get(), u"ZEL", u"SDO_ROADS", u"SHAPE", 6, &read), 0);
    EXPECT_EQ(elementsOf(read),
              "[X 1 30 5e-07] [Y -5 40 5e-07] [DEFAULT_3D -10 214748354.7 5e-07]");
    EXPECT_EQ(read.srid, 0);
    ASSERT_EQ(db_sqltype_delete_sdo_geom_metadata(c.get(), nullptr, u"SDO_ROADS", u"SHAPE", 6), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT count(*) FROM zel.sdo_geom_metadata"), "0");
}

// The adds table of a registered layer table repeats the base table's row
// under its own name and the adds table's dimension names.
TEST(SdoMetadata, AddsTableRowRepeatsTheBaseRow) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    layerTables(c);
    ASSERT_EQ(layerRow(7, "ZEL", "SDO_ROADS", "SHAPE", 0x8000000, 0, 0, "NULL", "NULL, NULL"), 0);
    c->dbms_release = 13;
    SdoLayer layer(u"SDO_ROADS");
    _DB_SdoLayerConfig sdo = noParameters();
    sdo.srid = 32633;
    DB_SdoGeomMetadata built, read;
    ASSERT_EQ(db_sqltype_get_sdo_metadata(c.get(), &layer.rec, &sdo, 0, &built), 0);
    ASSERT_EQ(db_sqltype_insert_sdo_geom_metadata(c.get(), &built, 13), 0);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = 3;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"SDO_ROADS");
    ASSERT_EQ(db_sqltype_insert_adds_metadata(c.get(), &reg, u"A3", 0, 13), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(db_sqltype_select_sdo_geom_metadata(c.get(), u"ZEL", u"A3", u"SHAPE", 13, &read), 0);
    EXPECT_EQ(elementsOf(read),
              "[_VelZEL Delta Table_ 1 30 0.001] [_VelZEL Delta Table_ 2 40 0.001]");
    EXPECT_EQ(read.srid, 32633);
    EXPECT_FALSE(db_layer_is_sdo_diminfo_null(&read));
    // So does the multiversion view, under its name and a view's dimension names.
    ZES_wstrcpy(reg.view_name, u"SDO_ROADS_MV");
    ASSERT_EQ(db_sqltype_insert_imv_metadata(c.get(), &reg, 13), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(
        db_sqltype_select_sdo_geom_metadata(c.get(), u"ZEL", u"SDO_ROADS_MV", u"SHAPE", 13, &read),
        0);
    EXPECT_EQ(elementsOf(read), "[_VelZEL IMV Table_ 1 30 0.001] [_VelZEL IMV Table_ 2 40 0.001]");
    EXPECT_EQ(read.srid, 32633);
    // A layer whose row names a geographic srid is marked geodetic, in its
    // record and in LAYERS; a projected one is not.
    EXPECT_EQ(db_flag_autoreg_geodetic(c.get(), &layer.rec), 0);
    EXPECT_EQ(layer.rec.layer_flags & 0x2, 0u);
    built.srid = 8307;
    ASSERT_EQ(db_sqltype_update_sdo_geom_metadata(c.get(), &built, 13), 0);
    layer.rec.layer_flags = 0x100;
    EXPECT_EQ(db_flag_autoreg_geodetic(c.get(), &layer.rec), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(layer.rec.layer_flags, 0x102u);
    EXPECT_EQ(one("SELECT layer_mask FROM zel.layers WHERE layer_id = 7"), "258");
    DB_SdoGeomMetadata empty;
    std::memset(&empty, 0, sizeof empty);
    EXPECT_TRUE(db_layer_is_sdo_diminfo_null(&empty));
}

// A layer's metadata row goes with the layer only when the engine made its
// spatial column (registration flag 0x20000); a table without registration
// keeps its row and the lookup's code is the answer.
TEST(SdoMetadata, ALayersRowGoesOnlyWhenTheEngineMadeItsColumn) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    layerTables(c);
    startWithout({"TABLE zel.table_registry"});
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    SdoLayer layer(u"SDO_ROADS");
    _DB_SdoLayerConfig sdo = noParameters();
    DB_SdoGeomMetadata built;
    ASSERT_EQ(db_sqltype_get_sdo_metadata(c.get(), &layer.rec, &sdo, 0, &built), 0);
    const std::string count =
        "SELECT count(*) FROM mdsys.sdo_geom_metadata_table WHERE sdo_owner = 'ZEL' AND "
        "sdo_table_name = 'SDO_ROADS'";
    const struct {
        const char* registration; // the table's TABLE_REGISTRY row, or none
        int rc;
        const char* rows_after;
    } cases[] = {
        {nullptr, -220, "1"},
        {"INSERT INTO zel.table_registry (registration_id, table_name, owner, object_flags, "
         "registration_date) VALUES (5, 'SDO_ROADS', 'ZEL', 4, 0)",
         0, "1"},
        {"INSERT INTO zel.table_registry (registration_id, table_name, owner, object_flags, "
         "registration_date) VALUES (5, 'SDO_ROADS', 'ZEL', 131076, 0)",
         0, "0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.registration ? k.registration : "no registration");
        ASSERT_EQ(db_sqltype_update_sdo_geom_metadata(c.get(), &built, 0), 0);
        db_transaction_commit(c.get());
        ASSERT_TRUE(raw("DELETE FROM zel.table_registry"));
        if (k.registration != nullptr) {
            ASSERT_TRUE(raw(k.registration));
        }
        EXPECT_EQ(DB_layer_delete_sqltype_metadata(c.get(), &layer.rec), k.rc);
        db_transaction_commit(c.get());
        EXPECT_EQ(rowsOf(count), k.rows_after);
    }
    startWithout({"TABLE zel.table_registry"});
}

TEST(SdoMetadata, GeodeticSridsAreThoseOfGeographicSystems) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    EXPECT_EQ(db_is_srid_geodetic(c.get(), 8307), 1);
    EXPECT_EQ(db_is_srid_geodetic(c.get(), 4326), 1);
    EXPECT_EQ(db_is_srid_geodetic(c.get(), 32633), 0);
    EXPECT_EQ(db_is_srid_geodetic(c.get(), 999999), 0);
}

TEST(SdoMetadata, ViewsAndObjectColumnsOfTheLayerTable) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    ASSERT_EQ(as(c, "CREATE VIEW sdo_roads_v AS SELECT objectid, shape FROM sdo_roads"), 0);
    ASSERT_EQ(as(c, "CREATE TABLE sdo_two (shape MDSYS.SDO_GEOMETRY, other MDSYS.SDO_GEOMETRY)"),
              0);
    SdoLayer table(u"SDO_ROADS"), view(u"SDO_ROADS_V"), two(u"SDO_TWO");
    EXPECT_EQ(S_is_spatialtype_view(c.get(), &table.rec), 0);
    EXPECT_EQ(table.rec.eflags & DB_SDO_LAYER_IS_VIEW, 0u);
    EXPECT_EQ(S_is_spatialtype_view(c.get(), &view.rec), 0);
    EXPECT_EQ(view.rec.eflags & DB_SDO_LAYER_IS_VIEW, ULONG(DB_SDO_LAYER_IS_VIEW));
    EXPECT_EQ(db_check_for_ADT_columns(c.get(), &table.rec), 0);
    EXPECT_EQ(db_check_for_ADT_columns(c.get(), &two.rec), DB_SDO_ADT_COLUMNS);
}

// Removing an entity class nulls the shapes of its twelve type codes and
// no others; removing nil shapes also takes the NULL types.
TEST(SdoMetadata, RemovedEntityClassesLoseTheirShapes) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    const char* rows[] = {
        "(1, 'pt', MDSYS.SDO_GEOMETRY(2001, NULL, MDSYS.SDO_POINT_TYPE(1, 2, NULL), NULL, NULL))",
        "(2, 'ln', MDSYS.SDO_GEOMETRY(2002, NULL, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1, 2, 1), "
        "MDSYS.SDO_ORDINATE_ARRAY(0, 0, 1, 1)))",
        "(3, 'mln', MDSYS.SDO_GEOMETRY(3006, NULL, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1, 2, 1), "
        "MDSYS.SDO_ORDINATE_ARRAY(0, 0, 0, 1, 1, 1)))",
        "(4, 'ar', MDSYS.SDO_GEOMETRY(2003, NULL, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1, 1003, 3), "
        "MDSYS.SDO_ORDINATE_ARRAY(0, 0, 1, 1)))",
        "(5, 'nil', MDSYS.SDO_GEOMETRY(NULL, NULL, NULL, NULL, NULL))",
    };
    for (const char* r : rows)
        ASSERT_EQ(as(c, (std::string("INSERT INTO sdo_roads VALUES ") + r).c_str()), 0);
    SdoLayer layer(u"SDO_ROADS");
    layerTables(c);
    ASSERT_EQ(layerRow(7, "ZEL", "SDO_ROADS", "SHAPE", 0x8000000, 0, 0, "NULL", "NULL, NULL"), 0);
    // (A composite value with every attribute NULL IS NULL.)
    const char* kept = "SELECT string_agg(name, ',' ORDER BY objectid) FROM zel.sdo_roads WHERE "
                       "(shape).sdo_gtype IS NOT NULL";
    // Through the layer's entry (by the layer's id).
    ASSERT_EQ(DB_layer_delete_feat_by_entity(c.get(), 7, 0x4), 0);
    EXPECT_EQ(one(kept), "pt,ar");
    EXPECT_EQ(one("SELECT count(*) FROM zel.sdo_roads WHERE (shape).sdo_gtype IS NULL"), "3");
    ASSERT_EQ(S_sqltype_delete_feat_by_entity(c.get(), &layer.rec, 0x1 | 0x2), 0);
    EXPECT_EQ(one(kept), "ar");
    EXPECT_EQ(one("SELECT count(*) FROM zel.sdo_roads WHERE (shape).sdo_gtype IS NULL"), "4");
    // The old spatial-type index of the layer's table goes.
    ASSERT_TRUE(raw("CREATE INDEX sdo_roads_sql_ix1 ON zel.sdo_roads (objectid)"));
    EXPECT_EQ(DB_layer_disable_sqltype_index(c.get(), 7), 0);
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE indexname = 'sdo_roads_sql_ix1'"), "0");
}

// ---- The spatial index ---------------------------------------------------------------------

const char* const kIndexOfRoads =
    "SELECT coalesce(string_agg(c.relname || ':' || am.amname, ','), '-') FROM pg_index x JOIN "
    "pg_class c ON c.oid = x.indexrelid JOIN pg_am am ON am.oid = c.relam WHERE x.indrelid = "
    "'zel.sdo_roads'::regclass";

TEST(SdoIndex, ParametersFollowTheKindAndTheKeyword) {
    struct Case {
        double grid;
        int maxlevel, commit;
        const char16_t* shape;
        int rc;
        const char* statement;
    } cases[] = {
        {-2, 30, 100, u"T", 0,
         "CREATE X  PARAMETERS('SDO_MAXLEVEL = 30,SDO_COMMIT_INTERVAL = 100, T')"},
        {0, -1, 100, u"", 0, "CREATE X  PARAMETERS('SDO_COMMIT_INTERVAL = 100')"},
        {-2, -1, -1, u"", 0, "CREATE X "},
        {-1, 30, 100, u"T", 0, "CREATE X "},
        {100, 30, 100, u"T", DB_SDO_INDEX_KIND, "CREATE X "},
        {-3, 30, 100, u"T", DB_SDO_INDEX_KIND, "CREATE X "},
    };
    for (const Case& k : cases) {
        SdoLayer layer(u"SDO_ROADS");
        layer.rec.grid[0] = k.grid;
        _DB_SdoLayerConfig sdo = noParameters();
        sdo.maxlevel = k.maxlevel;
        sdo.commit_interval = k.commit;
        ZES_wstrcpy(sdo.index_shape, k.shape);
        WCHAR statement[256];
        ZES_wstrcpy(statement, u"CREATE X ");
        EXPECT_EQ(db_sqltype_gen_index_parameters(statement, 256, &layer.rec, &sdo), k.rc);
        EXPECT_EQ(text(statement), k.statement) << k.grid;
    }
}

// The index of a layer: a GiST index over the column's planar form that
// the window filter uses; made twice, rebuilt, dropped; a layer without
// spatial index loses it; a layer whose index the engine does not manage
// is left alone.
TEST(SdoIndex, MadeUsedRebuiltAndDropped) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sdoTables(c);
    dbtuneTable(c, {{"DEFAULTS", "SDO_INDEX_SHAPE", ""}});
    ASSERT_EQ(as(c, "INSERT INTO sdo_roads SELECT i, 'r', MDSYS.SDO_GEOMETRY(2003, NULL, NULL, "
                    "MDSYS.SDO_ELEM_INFO_ARRAY(1, 1003, 3), MDSYS.SDO_ORDINATE_ARRAY(i, i, i + 1, "
                    "i + 1)) FROM generate_series(1, 200) i"),
              0);
    SdoLayer layer(u"SDO_ROADS");
    ASSERT_EQ(DB_sqltype_create_index(c.get(), &layer.rec), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one(kIndexOfRoads), "a7_ix1:gist");
    const std::string plan =
        rowsOf("EXPLAIN SELECT objectid FROM zel.sdo_roads WHERE mdsys.sdo_filter(shape, "
               "mdsys.sdo_geometry(2003, NULL, NULL, '{1,1003,3}', '{10,10,12,12}'), "
               "'querytype=window')",
               {"SET enable_seqscan = off"});
    EXPECT_NE(plan.find("a7_ix1"), std::string::npos) << plan;
    // Made again: the database's "exists already" counts as made.
    EXPECT_EQ(DB_sqltype_create_index(c.get(), &layer.rec), 0);
    EXPECT_EQ(db_sqltype_alter_index_rebuild(c.get(), &layer.rec), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one(kIndexOfRoads), "a7_ix1:gist");
    // Left alone while the engine does not manage it.
    layer.rec.layer_flags |= DB_SDO_INDEX_UNMANAGED;
    EXPECT_EQ(db_sqltype_drop_index(c.get(), &layer.rec), 0);
    EXPECT_EQ(one(kIndexOfRoads), "a7_ix1:gist");
    layer.rec.layer_flags = 0;
    EXPECT_EQ(db_sqltype_drop_index(c.get(), &layer.rec), 0);
    EXPECT_EQ(one(kIndexOfRoads), "-");
    EXPECT_EQ(db_sqltype_drop_index(c.get(), &layer.rec), 0); // none to drop
    layer.rec.layer_flags |= DB_SDO_INDEX_UNMANAGED;
    EXPECT_EQ(DB_sqltype_create_index(c.get(), &layer.rec), 0);
    EXPECT_EQ(one(kIndexOfRoads), "-");
    layer.rec.layer_flags = 0;
    // A layer without spatial index has its index dropped by a create.
    ASSERT_EQ(DB_sqltype_create_index(c.get(), &layer.rec), 0);
    EXPECT_EQ(one(kIndexOfRoads), "a7_ix1:gist");
    layer.rec.grid[0] = -1;
    EXPECT_EQ(DB_sqltype_create_index(c.get(), &layer.rec), 0);
    EXPECT_EQ(one(kIndexOfRoads), "-");
    // A copied table's index, of no parameters.
    EXPECT_EQ(db_sqltype_create_index_by_param(c.get(), u"ZEL.SDO_ROADS", u"SDO_ROADS_IX", u"SHAPE",
                                               nullptr, u"DEFAULTS"),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one(kIndexOfRoads), "sdo_roads_ix:gist");
    // A column that holds no objects takes no spatial index.
    ASSERT_EQ(as(c, "CREATE TABLE sdo_plain (shape INTEGER)"), 0);
    SdoLayer plain(u"SDO_PLAIN", 0x8000000, 8);
    EXPECT_EQ(DB_sqltype_create_index(c.get(), &plain.rec), DB_SDO_INDEX_NOT_OBJECT);
}

// A failing index statement: the DDL rolled back, the extended error naming
// the index type; a failing read of the index metadata is a DBMS error.
TEST(SdoIndex, FailuresReportTheIndexType) {
    ORA_NEED_PG();
    using oradrv::FaultKind;
    struct Case {
        const char* what;
        oradrv::FaultPlan fault;
        int create, drop; // results of the create and of the drop
        int32_t zel, ext; // the extended error after the create
        bool type_named;
    } cases[] = {
        {"create refused",
         {FaultKind::Execute, 1, 1031, "CREATE INDEX"},
         ZE_DBMS_ERROR,
         0,
         -51,
         1031,
         true},
        {"drop refused", {FaultKind::Execute, 1, 1031, "DROP INDEX"}, 0, 1031, 0, 0, false},
        {"index metadata missing",
         {FaultKind::Execute, 1, 1403, "USER_SDO_INDEX_METADATA"},
         ZE_DBMS_ERROR,
         0,
         -51,
         1403,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        {
            CatalogLayer setup;
            ASSERT_TRUE(connectUser(setup, "zel"));
            sdoTables(setup);
            dbtuneTable(setup, {{"DEFAULTS", "SDO_INDEX_SHAPE", ""}});
        }
        CatalogLayer c;
        ASSERT_TRUE(connectUser(c, "zel", {k.fault}));
        SdoLayer layer(u"SDO_ROADS");
        EXPECT_EQ(DB_sqltype_create_index(c.get(), &layer.rec), k.create);
        if (k.create != 0) {
            EXPECT_EQ(c->xerr.zel_error, k.zel);
            EXPECT_EQ(c->xerr.ext_error, k.ext);
            EXPECT_EQ(text(c->xerr.err_msg1).find("(MDSYS.SPATIAL_INDEX)") != std::string::npos,
                      k.type_named)
                << text(c->xerr.err_msg1);
        }
        EXPECT_EQ(db_sqltype_drop_index(c.get(), &layer.rec), k.drop);
        if (k.drop != 0) {
            EXPECT_EQ(c->xerr.zel_error, k.drop);
        }
    }
    // A metadata read that fails is a missing row.
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel", {{oradrv::FaultKind::Execute, 1, 600, "SDO_GEOM_METADATA"}}));
    DB_SdoGeomMetadata read;
    EXPECT_EQ(
        db_sqltype_select_sdo_geom_metadata(c.get(), u"ZEL", u"SDO_ROADS", u"SHAPE", 13, &read),
        DB_SDO_NO_METADATA);
}

} // namespace sdometa_test
