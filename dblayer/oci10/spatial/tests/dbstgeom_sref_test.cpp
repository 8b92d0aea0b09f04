// ST_GEOMETRY spatial references on the test cluster: a layer's engine
// spatial reference paired with the ST_GEOMETRY spatial reference made for
// it (its coordinate system found or made in the range of its type), the
// pairing read back without a second row, texts of no known kind refused,
// and the standard coordinate systems loaded from the engine home.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "StInstallTestEnv.h"
#include "dbget_layer.h"
#include "dbinstance_steps.h"
#include "dbsetup_tables.h"
#include "dbstgeom_index.h"
#include "dbstgeom_meta.h"
#include "dbstgeom_sref.h"
#include "dbstgeom_upgrade.h"
#include "projeng.h"
#include "shapegeom.h"
#include "zeldb_catalog.h"
#include "zelerror.h"
#include "zellayer.h"

using namespace insttest;

namespace stgeomsref_test {

// A layer record of ZEL.<table> with the extent (1, 2) - (30, 40) over a
// coordinate reference of the engine srid, freed with it.
struct StLayer {
    _ZE_LayerRecord rec;
    StLayer(_DB_ConnectionRecord* conn, const char16_t* table, int32_t srid, double fx, double fy,
            double units, const char16_t* text) {
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.tag, "LaY", 4);
        rec.layer_id = 9;
        ZES_wstrcpy(rec.owner, u"ZEL");
        ZES_wstrcpy(rec.table, table);
        ZES_wstrcpy(rec.spatial_column, u"SHAPE");
        rec.eflags = 0x4000000;
        rec.envelope = {1, 2, 30, 40};
        rec.zmextent = {0, 0, 0, 0};
        // As the layer cache makes a layer's reference: with its text.
        db_coordref_create(&rec.coordref);
        DB_CoordRefValues v{};
        v.falsex = fx;
        v.falsey = fy;
        v.xyunits = units;
        v.zunits = v.munits = 1;
        v.srid = srid;
        db_coordref_fill(conn, rec.coordref, v, text);
    }
    ~StLayer() { db_coordref_free(&rec.coordref); }
};

// The rows of a query as the cluster's superuser, each row's columns
// joined by '|', the rows by ';'.
std::string rows(const std::string& sql) {
    settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) == PGRES_COMMAND_OK)
        out = "ok";
    else if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out = std::string("<") + PQerrorMessage(c) + ">";
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        out += i ? ";" : "";
        for (int k = 0; k < PQnfields(r); ++k)
            out += (k ? "|" : "") + std::string(PQgetvalue(r, i, k));
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

std::string a(const WCHAR* w) {
    std::string s;
    for (; w && *w; ++w)
        s += static_cast<char>(*w);
    return s;
}

// The ST_GEOMETRY metadata back to the installation's own (none).
void clearStMetadata() {
    rows("DELETE FROM oracompat.st_geometry_index; DELETE FROM oracompat.st_geometry_columns; "
         "DELETE FROM oracompat.st_spatial_references; DELETE FROM "
         "oracompat.st_coordinate_systems");
}

const char kWgs84[] = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
                      "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                      "0.0174532925199433]]";

// The name the projection engine gives a geographic system's text.
std::string geogName(const char* text) {
    char buf[PE_NAME_LEN + 1] = {0};
    PE_COORDSYS cs = pe_coordsys_from_string(text);
    pe_geogcs_name(static_cast<PE_GEOGCS>(cs), buf);
    pe_coordsys_del(cs);
    return buf;
}

const std::u16string kWgs84W(kWgs84, kWgs84 + sizeof kWgs84 - 1);

TEST(StGeometrySref, LayersArePairedWithTheSpatialReferenceMadeForThem) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    // The type's owner and release, as the instance open reads them.
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    ASSERT_EQ(a(c->stgeom_owner), "ORACOMPAT");
    layerTables(c);
    clearStMetadata();
    const std::string wgs84Row = std::string("INSERT INTO zel.spatial_references (srid, "
                                             "falsex, falsey, xyunits, falsez, zunits, falsem, "
                                             "munits, object_flags, srtext) VALUES (3, -180, "
                                             "-90, 1000000, 0, 1, 0, 1, 0, '") +
                                 kWgs84 + "')";
    ASSERT_EQ(run(wgs84Row.c_str()), 0);
    ASSERT_EQ(run("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, "
                  "zunits, falsem, munits, object_flags, srtext, auth_name, auth_srid) VALUES "
                  "(4, 0, 0, 10, 0, 1, 0, 1, 0, 'UNKNOWN', 'ST_GEOMETRY', 7)"),
              0);
    ASSERT_EQ(run("INSERT INTO oracompat.st_coordinate_systems (name, definition, organization, "
                  "id) VALUES ('Other', 'PROJCS[x]', 'EPSG', 202005)"),
              0);

    // A reference without text: an unspecified coordinate system from
    // 500000, a spatial reference of the reference's grid and the layer's
    // extent, the engine row paired with it.
    {
        StLayer l(c.get(), u"ROADS", 1, -400, -300, 1000, nullptr);
        LONG auth = 0;
        ASSERT_EQ(db_stgeom_get_auth_srid(c.get(), &l.rec, &auth), 0)
            << a(c->xerr.err_msg1) << " " << a(c->xerr.err_msg2);
        EXPECT_GT(auth, 0);
        EXPECT_EQ(rows("SELECT sr_name, x_offset, y_offset, xyunits, min_x, max_y, cs_id, "
                       "cs_name, cs_type, definition, description FROM "
                       "oracompat.st_spatial_references WHERE srid = " +
                       std::to_string(auth)),
                  "Unknown_CoordSys|-400|-300|1000|1|40|500000|Unknown_CoordSys|UNSPECIFIED|"
                  "UNKNOWN|VelZEL SpRef");
        EXPECT_EQ(rows("SELECT name, type, organization FROM oracompat.st_coordinate_systems "
                       "WHERE id = 500000"),
                  "Unknown_CoordSys|UNSPECIFIED|OVIN");
        EXPECT_EQ(rows("SELECT auth_name, auth_srid FROM zel.spatial_references WHERE srid = 1"),
                  "ST_GEOMETRY|" + std::to_string(auth));
        // Asked again: the pairing answers, nothing more is made.
        LONG again = 0;
        ASSERT_EQ(db_stgeom_get_auth_srid(c.get(), &l.rec, &again), 0);
        EXPECT_EQ(again, auth);
        EXPECT_EQ(rows("SELECT count(*) FROM oracompat.st_spatial_references"), "1");
    }
    // A geographic system: named by the projection engine, an id from 204000.
    {
        StLayer l(c.get(), u"PLACES", 3, -180, -90, 1000000, kWgs84W.c_str());
        LONG auth = 0;
        ASSERT_EQ(db_stgeom_get_auth_srid(c.get(), &l.rec, &auth), 0) << a(c->xerr.err_msg1);
        EXPECT_EQ(rows("SELECT cs_id, cs_name, cs_type FROM oracompat.st_spatial_references "
                       "WHERE srid = " +
                       std::to_string(auth)),
                  "204000|" + geogName(kWgs84) + "|GEOGRAPHIC");
        // The same system for another grid: the coordinate system is found,
        // a second spatial reference made.
        LONG srid = 0;
        SgCoordRefSetXY(l.rec.coordref, -200, -100, 100000);
        ASSERT_EQ(db_stgeom_get_spref(c.get(), l.rec.coordref, &srid, &l.rec), 0);
        EXPECT_NE(srid, auth);
        EXPECT_EQ(rows("SELECT count(*) FROM oracompat.st_coordinate_systems WHERE id >= 204000 "
                       "AND id < 500000"),
                  "1");
    }
    // A projected system not known: one above the range's largest id.
    {
        LONG id = 0;
        ASSERT_EQ(db_stgeom_get_cref_id(c.get(), u"Mine", u"PROJCS[y]", &id, "PROJECTED"), 0);
        EXPECT_EQ(id, 202006);
        LONG found = 0;
        ASSERT_EQ(db_stgeom_get_cref_id(c.get(), u"Mine", u"PROJCS[y]", &found, "PROJECTED"), 0);
        EXPECT_EQ(found, 202006);
    }
    // An engine row paired already answers its auth_srid alone.
    {
        StLayer l(c.get(), u"OLD", 4, 0, 0, 10, u"UNKNOWN");
        const std::string before = rows("SELECT count(*) FROM oracompat.st_spatial_references");
        LONG auth = 0;
        ASSERT_EQ(db_stgeom_get_auth_srid(c.get(), &l.rec, &auth), 0);
        EXPECT_EQ(auth, 7);
        EXPECT_EQ(rows("SELECT count(*) FROM oracompat.st_spatial_references"), before);
    }
    // A text of no known kind: -143, nothing written.
    {
        StLayer l(c.get(), u"ODD", 2, -1000, -2000, 5000, u"OTHER");
        LONG auth = 0;
        EXPECT_EQ(db_stgeom_get_auth_srid(c.get(), &l.rec, &auth), DB_STGEOM_UNKNOWN_CS_TEXT);
        EXPECT_EQ(rows("SELECT coalesce(auth_srid, 0) FROM zel.spatial_references WHERE srid = "
                       "2"),
                  "0");
    }
    clearStMetadata();
}

TEST(StGeometrySref, TheStandardCoordinateSystemsLoadFromTheEngineHome) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    clearStMetadata();
    // No file: -79.
    {
        TempHome empty;
        EXPECT_EQ(db_stgeom_coordinate_ref_load(c.get()), DB_STGEOM_NO_CREF_FILE);
    }
    TempHome home;
    home.write("gcspcs.cref", "4326,?GCS_WGS_1984?,?EPSG?,?World?,?GEOGCS[\"GCS_WGS_1984\"]?\n"
                              "3857,?WGS_1984_Web_Mercator?,?EPSG?,  ?Web map?,?PROJCS[\"W\"]?\n"
                              "27700,?British_National_Grid?,?EPSG?,??,?PROJCS[\"B\"]?\n");
    EXPECT_EQ(db_stgeom_coordinate_ref_load(c.get()), 0) << a(c->xerr.err_msg1);
    EXPECT_EQ(rows("SELECT id, name, organization, description, type, definition FROM "
                   "oracompat.st_coordinate_systems ORDER BY id"),
              "3857|WGS_1984_Web_Mercator|EPSG|Web map|PROJECTED|PROJCS[\"W\"];"
              "4326|GCS_WGS_1984|EPSG|World|GEOGRAPHIC|GEOGCS[\"GCS_WGS_1984\"];"
              "27700|British_National_Grid|EPSG||PROJECTED|PROJCS[\"B\"]");
    // Loaded again (the coordinate systems are every installation's: the
    // next installation's load finds them there): nothing changes.
    EXPECT_EQ(db_stgeom_coordinate_ref_load(c.get()), 0) << a(c->xerr.err_msg1);
    EXPECT_EQ(rows("SELECT count(*) FROM oracompat.st_coordinate_systems"), "3");
    // A file that gives a loaded id another definition: that record's insert
    // fails in the package and stops the load with the database's code.
    home.write("gcspcs.cref", "4326,?GCS_WGS_1984?,?EPSG?,?World?,?GEOGCS[\"Other\"]?\n");
    EXPECT_EQ(db_stgeom_coordinate_ref_load(c.get()), -51);
    EXPECT_NE(a(c->xerr.err_msg1).find("st_cref_util.insert_cref"), std::string::npos)
        << a(c->xerr.err_msg1);
    EXPECT_EQ(rows("SELECT definition FROM oracompat.st_coordinate_systems WHERE id = 4326"),
              "GEOGCS[\"GCS_WGS_1984\"]");
    clearStMetadata();
}

// The layer's domain index: made from the layer's grid and ST_GEOMETRY
// srid through the PL/SQL block, made again over an existing one, not made
// for a layer without a spatial index; a copy of a given name; a failing
// statement reported with the block's error text.
// An unknown coordinate system and the spatial reference 77 over it, the
// srid of the metadata rows the tests write.
const std::string kSpatialReference77 =
    "INSERT INTO oracompat.st_coordinate_systems (name, definition, id) VALUES "
    "('Unknown_CoordSys', 'UNKNOWN', 500000); INSERT INTO oracompat.st_spatial_references "
    "(sr_name, srid, x_offset, y_offset, xyunits, z_offset, z_scale, m_offset, m_scale, min_x, "
    "max_x, min_y, max_y, cs_name, cs_type, definition) VALUES ('u', 77, 0, 0, 1, 0, 1, 0, 1, 0, "
    "1, 0, 1, 'u', 'UNSPECIFIED', 'UNKNOWN'); ";

TEST(StGeometryIndex, TheLayersDomainIndexIsMadeFromItsGridAndSrid) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    layerTables(c);
    clearStMetadata();
    startWithout({"TABLE zel.st_idx"});
    ASSERT_EQ(as(c, "CREATE TABLE ZEL.ST_IDX (ID INTEGER, SHAPE ORACOMPAT.ST_GEOMETRY)"), 0);
    StLayer l(c.get(), u"ST_IDX", 1, -400, -300, 1000, nullptr);
    l.rec.grid[0] = 1.5;
    EXPECT_EQ(a(db_stgeom_index_parameters(&l.rec, 3).c_str()),
              "ST_GRIDS=1.500000000000,0.000000000000,0.000000000000 ST_SRID=3 "
              "ST_COMMIT_ROWS=10000");
    const std::string indexes = "SELECT indexname || ':' || (indexdef LIKE '%USING gist%') FROM "
                                "pg_indexes WHERE schemaname = 'zel' AND tablename = 'st_idx' "
                                "ORDER BY 1";
    ASSERT_EQ(db_stgeom_create_index(c.get(), &l.rec, nullptr, nullptr), 0)
        << a(c->xerr.err_msg1) << " " << a(c->xerr.err_msg2);
    EXPECT_EQ(rows(indexes), "a9_ix1:true");
    // The srid of the parameters is the layer's ST_GEOMETRY srid.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.spatial_references WHERE srid = 1 AND auth_name = "
                   "'ST_GEOMETRY'"),
              "1");
    // Again: the old index is dropped first.
    ASSERT_EQ(DB_stgeom_create_index(c.get(), &l.rec), 0) << a(c->xerr.err_msg2);
    EXPECT_EQ(rows(indexes), "a9_ix1:true");
    // A copy of a given name, whatever the grid; a second one of the type
    // on the same column is refused (ORA-29879).
    l.rec.grid[0] = 0;
    EXPECT_NE(db_stgeom_create_index_by_schema(c.get(), u"ZEL.ST_IDX", u"ZEL.ST_IDX_COPY", nullptr,
                                               &l.rec),
              0);
    EXPECT_EQ(rows(indexes), "a9_ix1:true");
    ASSERT_EQ(as(c, "DROP INDEX ZEL.A9_IX1"), 0);
    ASSERT_EQ(db_stgeom_create_index_by_schema(c.get(), u"ZEL.ST_IDX", u"ZEL.ST_IDX_COPY", nullptr,
                                               &l.rec),
              0);
    EXPECT_EQ(rows(indexes), "st_idx_copy:true");
    // The layer's own index beside it: the copy serves (the database's
    // refusal of a second one is no failure).
    l.rec.grid[0] = 1.5;
    EXPECT_EQ(db_stgeom_create_index(c.get(), &l.rec, nullptr, nullptr), 0);
    EXPECT_EQ(rows(indexes), "st_idx_copy:true");
    // No spatial index: nothing is touched.
    l.rec.grid[0] = 0;
    EXPECT_EQ(db_stgeom_create_index(c.get(), &l.rec, nullptr, nullptr), 0);
    l.rec.grid[0] = -1;
    EXPECT_EQ(db_stgeom_create_index(c.get(), &l.rec, nullptr, nullptr), 0);
    EXPECT_EQ(rows(indexes), "st_idx_copy:true");
    // The attribute indexes: area and len of a layer without points, none
    // for a layer whose shapes may be points.
    l.rec.eflags |= 0x2;
    EXPECT_EQ(db_stgeom_create_type_indexes(c.get(), &l.rec), 0);
    EXPECT_EQ(rows(indexes), "st_idx_copy:true");
    l.rec.eflags &= ~ULONG(0x2);
    EXPECT_EQ(db_stgeom_create_type_indexes(c.get(), &l.rec), 0);
    EXPECT_EQ(rows(indexes), "st_area_idx9$:false;st_idx_copy:true;st_len_idx9$:false");
    // A table that is not there: the block's error, its text kept.
    StLayer gone(c.get(), u"NO_SUCH_TABLE", 1, -400, -300, 1000, nullptr);
    gone.rec.grid[0] = 2;
    EXPECT_EQ(db_stgeom_create_index(c.get(), &gone.rec, nullptr, nullptr), -51);
    EXPECT_EQ(a(c->xerr.err_msg1), "Error executing PL/SQL Block db_stgeom_create_index");
    EXPECT_NE(c->xerr.ext_error, 0);
    EXPECT_NE(a(c->xerr.err_msg2), "");
    as(c, "DROP TABLE ZEL.ST_IDX");
    clearStMetadata();
}

// A table's column metadata: renamed with the table (its index row with
// it), removed with the column; another owner's refused by the package.
TEST(StGeometryMetadata, ColumnRowsAreRenamedAndRemovedThroughThePackage) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    clearStMetadata();
    ASSERT_EQ(rows(kSpatialReference77 +
                   "INSERT INTO oracompat.st_geometry_columns (owner, "
                   "table_name, column_name, geometry_type, srid) VALUES ('zel', 'roads', "
                   "'shape', 'st_geometry', 77), ('BOB', 'ROADS', 'SHAPE', 'ST_GEOMETRY', 77); "
                   "INSERT INTO oracompat.st_geometry_index (owner, table_name, column_name, "
                   "index_id, srid) SELECT owner, table_name, column_name, geom_id, srid FROM "
                   "oracompat.st_geometry_columns WHERE owner = 'ZEL'"),
              "ok");
    StLayer l(c.get(), u"ROADS", 1, 0, 0, 1, nullptr);
    ASSERT_EQ(db_stgeom_rename_metadata(c.get(), &l.rec, u"streets"), 0)
        << a(c->xerr.err_msg1) << " " << a(c->xerr.err_msg2);
    db_transaction_commit(c.get());
    const std::string both = "SELECT c.owner, c.table_name, c.column_name, c.geometry_type, "
                             "coalesce(i.table_name, '-') FROM oracompat.st_geometry_columns c "
                             "LEFT JOIN oracompat.st_geometry_index i ON i.index_id = c.geom_id "
                             "ORDER BY 1";
    EXPECT_EQ(rows(both), "BOB|ROADS|SHAPE|ST_GEOMETRY|-;ZEL|STREETS|SHAPE|ST_GEOMETRY|STREETS");
    // Another owner's rows: the package's application error, as an engine code.
    EXPECT_EQ(db_stgeom_remove_geom_col_metadata(c.get(), u"BOB", u"ROADS", u"SHAPE"), -31);
    EXPECT_EQ(a(c->xerr.err_msg1),
              "Error executing stored procedure zel.st_geom_cols_util.delete_st_geom_metadata");
    EXPECT_EQ(db_stgeom_remove_geom_col_metadata(c.get(), u"ZEL", u"STREETS", u"SHAPE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rows(both), "BOB|ROADS|SHAPE|ST_GEOMETRY|-");
    clearStMetadata();
}

// What the metadata says of a column: the name of its index table from
// its geom_id (none without a row), its geometry type; a column of a
// subtype is not registered as a layer.
TEST(StGeometryMetadata, AColumnsIndexTableAndTypeAreReadFromItsRow) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    clearStMetadata();
    ASSERT_EQ(rows(kSpatialReference77 +
                   "INSERT INTO oracompat.st_geometry_columns (owner, "
                   "table_name, column_name, geometry_type, srid) VALUES ('ZEL', 'ROADS', "
                   "'SHAPE', 'ST_GEOMETRY', 77), ('ZEL', 'PARCELS', 'SHAPE', 'ST_POLYGON', 77)"),
              "ok");
    const std::string id =
        rows("SELECT geom_id FROM oracompat.st_geometry_columns WHERE table_name = 'ROADS'");
    StLayer roads(c.get(), u"ROADS", 1, 0, 0, 1, nullptr);
    WCHAR name[64] = {0};
    ASSERT_EQ(db_stgeom_get_spix_table_name(c.get(), &roads.rec, name, 64), 0);
    EXPECT_EQ(a(name), "ZEL.S" + id + "_IDX$");
    EXPECT_EQ(db_stgeom_get_spix_table_name(c.get(), &roads.rec, name, 8), ZE_INVALID_PARAM_VALUE);
    StLayer none(c.get(), u"STREETS", 1, 0, 0, 1, nullptr);
    EXPECT_EQ(db_stgeom_get_spix_table_name(c.get(), &none.rec, name, 64), ZE_TABLE_NOEXIST);
    WCHAR type[33] = {0};
    EXPECT_EQ(db_stgeom_column_geometry_type(c.get(), u"ZEL", u"ROADS", u"SHAPE", type), 0);
    EXPECT_EQ(a(type), "ST_GEOMETRY");
    EXPECT_EQ(db_stgeom_column_geometry_type(c.get(), u"ZEL", u"PARCELS", u"SHAPE", type), 0);
    EXPECT_EQ(a(type), "ST_POLYGON");
    EXPECT_EQ(db_stgeom_column_geometry_type(c.get(), u"ZEL", u"ROADS", u"GEOM", type), 1);
    // A layer on the subtype's column, asked as either database type.
    for (ULONG kind : {ULONG(0x4000000), ULONG(0x8000000)}) {
        StLayer parcels(c.get(), u"PARCELS", 1, 0, 0, 1, nullptr);
        parcels.rec.eflags = kind;
        EXPECT_EQ(DB_layer_verify_table(c.get(), &parcels.rec), DB_STGEOM_SUBTYPE_NOT_SUPPORTED)
            << kind;
    }
    clearStMetadata();
}

// An installation of an earlier release whose geometry columns have no
// geom_id (its index rows numbered by a sequence of their own): the check
// adds the column, each indexed column takes its index's id, the other 247
// rows (three fetches) are numbered after the highest, the column becomes
// required, and the new triggers number new rows and give an index row its
// column's id; a second check changes nothing.
TEST(StGeometryMetadata, AnOldInstallationsColumnsGetTheirGeomIds) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_EQ(
        rows("DROP SCHEMA IF EXISTS oldst CASCADE; CREATE SCHEMA oldst AUTHORIZATION zel; SET "
             "ROLE zel; CREATE TABLE oldst.st_geometry_columns (owner varchar(32), table_name "
             "varchar(32), column_name varchar(32), geometry_type varchar(32), properties "
             "integer, srid integer, PRIMARY KEY (owner, table_name, column_name)); CREATE TABLE "
             "oldst.st_geometry_index (owner varchar(32), table_name varchar(32), column_name "
             "varchar(32), index_id integer NOT NULL UNIQUE, srid integer, status varchar(10)); "
             "CREATE SEQUENCE "
             "oldst.st_geom_index_seq; CREATE FUNCTION oldst.old_name() RETURNS trigger LANGUAGE "
             "plpgsql AS $$BEGIN RETURN NEW; END$$; CREATE TRIGGER tg_gcol_name BEFORE INSERT ON "
             "oldst.st_geometry_columns FOR EACH ROW EXECUTE FUNCTION oldst.old_name(); CREATE "
             "TRIGGER tg_st_geomindex_name BEFORE INSERT ON oldst.st_geometry_index FOR EACH ROW "
             "EXECUTE FUNCTION oldst.old_name(); INSERT INTO oldst.st_geometry_columns SELECT "
             "'ZEL', 'T' || n, 'SHAPE', 'ST_GEOMETRY', NULL, 1 FROM generate_series(1, 250) n; "
             "INSERT INTO oldst.st_geometry_index SELECT 'ZEL', 'T' || n, 'SHAPE', 1000 + n, 1 "
             "FROM generate_series(1, 3) n"),
        "ok");
    ZES_wstrcpy(c->stgeom_owner, u"OLDST");
    ASSERT_EQ(DB_stgeom_check_metadata(c.get()), 0)
        << a(c->xerr.err_msg1) << " " << a(c->xerr.err_msg2);
    const std::string ids = "SELECT count(*), count(DISTINCT geom_id), min(geom_id), "
                            "max(geom_id) FROM oldst.st_geometry_columns";
    EXPECT_EQ(rows(ids), "250|250|1001|1250");
    EXPECT_EQ(rows("SELECT table_name, geom_id FROM oldst.st_geometry_columns WHERE table_name "
                   "IN ('T1', 'T3') ORDER BY 1"),
              "T1|1001;T3|1003");
    EXPECT_EQ(rows("SELECT is_nullable FROM information_schema.columns WHERE table_schema = "
                   "'oldst' AND table_name = 'st_geometry_columns' AND column_name = 'geom_id'"),
              "NO");
    EXPECT_EQ(rows("SELECT count(*) FROM pg_class WHERE relnamespace = 'oldst'::regnamespace AND "
                   "relname = 'st_geom_index_seq'"),
              "0");
    EXPECT_EQ(rows("INSERT INTO oldst.st_geometry_columns (owner, table_name, column_name, "
                   "geometry_type, srid) VALUES ('zel', 'new', 'shape', 'st_geometry', 1) "
                   "RETURNING owner, table_name, geom_id"),
              "ZEL|NEW|1251");
    EXPECT_EQ(rows("INSERT INTO oldst.st_geometry_index (owner, table_name, column_name, "
                   "index_id, srid) VALUES ('zel', 'new', 'shape', 0, 1) RETURNING index_id"),
              "1251");
    EXPECT_EQ(DB_stgeom_check_metadata(c.get()), 0);
    EXPECT_EQ(rows(ids), "251|251|1001|1251");
    // No metadata table at all: the query's failure.
    ZES_wstrcpy(c->stgeom_owner, u"NO_SUCH_SCHEMA");
    EXPECT_EQ(DB_stgeom_check_metadata(c.get()), -51);
    EXPECT_NE(c->xerr.ext_error, 0);
    rows("DROP SCHEMA oldst CASCADE");
}

// Before a type too old to upgrade is removed: its layers (registered
// tables of the ST_GEOMETRY kind) are reported, their shape indexes
// dropped and their layer masks marked; another kind's layer is left as it
// is, and no engine spatial reference points at an ST_GEOMETRY one.
TEST(StGeometryMetadata, LayersOfAnOldTypeAreReportedAndDetached) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    startWithout({"TABLE zel.table_registry", "TABLE zel.parks", "TABLE zel.lakes"});
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(as(c, "CREATE TABLE parks (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ(as(c, "CREATE TABLE lakes (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ(as(c, "CREATE INDEX A7_IX1 ON parks (shape)"), 0);
    ASSERT_EQ((layerRow(7, "ZEL", "PARKS", "SHAPE", 0x4000000 | 0x8, 1, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ((layerRow(8, "ZEL", "LAKES", "SHAPE", 0x1000000 | 0x8, 1, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ(run("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                  "object_flags, registration_date) VALUES (3, 'PARKS', 'ZEL', 1, 0), (4, "
                  "'LAKES', 'ZEL', 1, 0)"),
              0);
    ASSERT_EQ(run("UPDATE zel.spatial_references SET auth_name = 'ST_GEOMETRY', auth_srid = 300 "
                  "WHERE srid = 1"),
              0);
    ASSERT_EQ(run("UPDATE zel.spatial_references SET auth_srid = 5 WHERE srid = 2"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(db_stgeom_list_old_tables(c.get()), 0)
        << a(c->xerr.err_msg1) << " " << a(c->xerr.err_msg2);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("tables contain the ST_GEOMETRY type and must be removed."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("  ZEL.PARKS\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("LAKES"), std::string::npos) << said;
    EXPECT_EQ(rows("SELECT layer_id, layer_mask FROM zel.layers ORDER BY 1"), "7|65;8|1");
    EXPECT_EQ(rows("SELECT count(*) FROM pg_indexes WHERE indexname = 'a7_ix1'"), "0");
    EXPECT_EQ(rows("SELECT srid, coalesce(auth_name, '-'), coalesce(auth_srid, 0) FROM "
                   "zel.spatial_references WHERE srid IN (1, 2) ORDER BY 1"),
              "1|-|0;2|-|0");
    // Without such a layer nothing is said.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("DELETE FROM zel.layers WHERE layer_id = 7"), 0);
    EXPECT_EQ(db_stgeom_list_old_tables(c.get()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // No registry: the query's failure.
    startWithout({"TABLE zel.table_registry"});
    EXPECT_EQ(db_stgeom_list_old_tables(c.get()), -51);
}

// The upgrade scripts test the dictionary first: an installation of the
// current methods runs no type script; one that lacks them (the index
// table without its statistics columns) gets the columns the script adds,
// with set-up bit 0x04 only. The remaining statements and the operators
// answer 0 whatever the database says to them.
TEST(StGeometryMetadata, UpgradeScriptsRunOnlyForTheOldState) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.st_geometry_index"});
    ASSERT_EQ(as(c, "CREATE TABLE st_geometry_index (owner NVARCHAR2(32), table_name "
                    "NVARCHAR2(32), column_name NVARCHAR2(32), index_id INTEGER NOT NULL)"),
              0);
    const std::string columns = "SELECT count(*) FROM information_schema.columns WHERE "
                                "table_schema = 'zel' AND table_name = 'st_geometry_index'";
    c->install_flags |= 0x04;
    EXPECT_EQ(db_stgeom_upgrade_type_specs(c.get()), 0);
    EXPECT_EQ(rows(columns), "4");
    // The old state: the methods missing from the dictionary.
    ASSERT_EQ(rows("CREATE TABLE oracompat.st_type_methods_kept AS SELECT * FROM "
                   "oracompat.st_type_methods; DELETE FROM oracompat.st_type_methods WHERE "
                   "method_name IN ('ODCIINDEXTRUNCATE', 'ODCISTATSSELECTIVITY')"),
              "ok");
    c->install_flags &= ~0x04;
    EXPECT_EQ(db_stgeom_upgrade_type_specs(c.get()), 0);
    EXPECT_EQ(rows(columns), "4");
    c->install_flags |= 0x04;
    EXPECT_EQ(S_check_st_domain_stats1(c.get()), 0);
    EXPECT_EQ(S_check_st_domain_stats2(c.get()), 0);
    EXPECT_EQ(rows("SELECT string_agg(column_name::text, ',' ORDER BY ordinal_position) FROM "
                   "information_schema.columns WHERE table_schema = 'zel' AND table_name = "
                   "'st_geometry_index'"),
              "owner,table_name,column_name,index_id,index_name,uniqueness,distinct_keys,blevel,"
              "leaf_blocks,clustering_factor,density,num_rows,num_nulls,sample_size,last_"
              "analyzed,user_stats");
    rows("DELETE FROM oracompat.st_type_methods; INSERT INTO oracompat.st_type_methods SELECT * "
         "FROM oracompat.st_type_methods_kept; DROP TABLE oracompat.st_type_methods_kept");
    EXPECT_EQ(db_stgeom_upgrade_misc(c.get()), 0);
    EXPECT_EQ(S_upgrade_operators(c.get()), 0);
    as(c, "DROP TABLE ZEL.ST_GEOMETRY_INDEX");
}

// What a type's release reads from in zel's own installation: the line of
// its source that the dictionary shows.
std::string zelTypeRelease(const char* type, int release) {
    return "UPDATE oracompat.st_install_objects SET version_text = '  -- C_Type_Release " +
           std::to_string(release) + "' WHERE owner = 'ZEL' AND kind = 'TYPE' AND name = '" + type +
           "'";
}

// The index table of an older installation, the administrative schema's
// own table in place of the metadata's; its column count.
const char kIndexColumns[] = "SELECT count(*) FROM information_schema.columns WHERE "
                             "table_schema = 'zel' AND table_name = 'st_geometry_index'";
void olderIndexTable(CatalogLayer& c) {
    rows("DROP VIEW IF EXISTS zel.st_geometry_index");
    startWithout({"TABLE zel.st_geometry_index"});
    ASSERT_EQ(as(c, "CREATE TABLE st_geometry_index (owner NVARCHAR2(32), table_name "
                    "NVARCHAR2(32), column_name NVARCHAR2(32), index_id INTEGER NOT NULL)"),
              0);
    EXPECT_EQ(rows(kIndexColumns), "4");
}

// The set-up's check of the administrative schema's own installation (made
// from the source files): a current one sets no flag and its upgrade never
// runs; one whose type release was made older is marked for the upgrade,
// which the creation runs once (the type's source file loaded again, the
// missing methods' script adding the index table's columns) and then
// clears; a type of release 1006 is marked to be made again.
TEST(StGeometryMetadata, TheCheckMarksAnOlderInstallationAndTheUpgradeRunsOnce) {
    ORA_NEED_PG();
    sttest::ZelInstallation z;
    ASSERT_TRUE(z.made);
    CatalogLayer& c = z.c;
    const int st = DB_INSTALL_STGEOM_UPGRADE | DB_INSTALL_STGEOM_CREATE | DB_INSTALL_STGEOM_OLD;
    c->install_flags = 0;
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    ASSERT_EQ(a(c->stgeom_owner), "ZEL");
    EXPECT_EQ(c->stgeom_type_release, 1007);
    EXPECT_EQ(S_stgeom_compare_releases(c.get()), 0);
    EXPECT_EQ(c->install_flags & st, 0);
    EXPECT_EQ(S_stgeom_check(c.get()), 0);
    EXPECT_EQ(c->install_flags & st, 0);
    EXPECT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0);

    ASSERT_NO_FATAL_FAILURE(olderIndexTable(c));
    ASSERT_EQ(rows("CREATE TABLE oracompat.st_type_methods_kept2 AS SELECT * FROM "
                   "oracompat.st_type_methods; DELETE FROM oracompat.st_type_methods WHERE "
                   "method_name IN ('ODCIINDEXTRUNCATE', 'ODCISTATSSELECTIVITY')"),
              "ok");
    // The current installation's creation runs no upgrade script.
    EXPECT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0);
    EXPECT_EQ(rows(kIndexColumns), "4");

    ASSERT_EQ(rows(zelTypeRelease("ST_POINT", 1000)), "ok");
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    EXPECT_EQ(S_stgeom_compare_releases(c.get()), 0);
    EXPECT_EQ(c->install_flags & st, DB_INSTALL_STGEOM_UPGRADE);
    EXPECT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0) << a(c->xerr.err_msg1);
    EXPECT_EQ(c->install_flags & st, 0);
    EXPECT_EQ(rows(kIndexColumns), "16");
    uint16_t found = 0;
    EXPECT_EQ(S_stgeom_entry_release(c.get(), "st_point", &found), 0);
    EXPECT_EQ(found, 1001);
    // Once: the flag is gone, a second creation runs nothing.
    ASSERT_NO_FATAL_FAILURE(olderIndexTable(c));
    EXPECT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0);
    EXPECT_EQ(rows(kIndexColumns), "4");
    rows("DELETE FROM oracompat.st_type_methods; INSERT INTO oracompat.st_type_methods SELECT * "
         "FROM oracompat.st_type_methods_kept2; DROP TABLE oracompat.st_type_methods_kept2");

    // A type of release 1006 is too old to upgrade: it is made again.
    ASSERT_EQ(rows(zelTypeRelease("ST_GEOMETRY", 1006)), "ok");
    c->install_flags = 0;
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    EXPECT_EQ(c->stgeom_type_release, 1006);
    EXPECT_EQ(c->install_flags & st, DB_INSTALL_STGEOM_OLD);
    EXPECT_EQ(S_stgeom_compare_releases(c.get()), 0);
    EXPECT_EQ(c->install_flags & st, st);
    c->install_flags = 0;
    as(c, "DROP TABLE ZEL.ST_GEOMETRY_INDEX");
    ASSERT_EQ(rows(zelTypeRelease("ST_GEOMETRY", 1007)), "ok");

    // No type in the dictionary: none is installed, one is to be made.
    ASSERT_EQ(rows("UPDATE oracompat.st_install_objects SET version_text = NULL WHERE owner = "
                   "'ZEL' AND kind = 'TYPE' AND name = 'ST_GEOMETRY'"),
              "ok");
    EXPECT_EQ(S_stgeom_check(c.get()), 0);
    EXPECT_EQ(a(c->stgeom_owner), "");
    EXPECT_EQ(c->install_flags & st, DB_INSTALL_STGEOM_CREATE);
    ASSERT_EQ(rows(zelTypeRelease("ST_GEOMETRY", 1007)), "ok");
    c->install_flags = 0;
    ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
    EXPECT_EQ(a(c->stgeom_owner), "ZEL");
}

// An installation that the administrative schema owns is this layer's to
// upgrade: the set-up's check of the stored procedures reads its owner and
// compares its package and type releases, finds a current installation
// current, marks one whose type is older for the upgrade, and the creation
// upgrades it once (the missing methods' script adds the index table's
// columns) and clears the mark; an upgrade that fails changes nothing.
TEST(StGeometryMetadata, TheSetUpUpgradesAnInstallationOfTheAdministrativeSchema) {
    ORA_NEED_PG();
    sttest::ZelInstallation z;
    ASSERT_TRUE(z.made);
    CatalogLayer& c = z.c;
    const int st = DB_INSTALL_STGEOM_UPGRADE | DB_INSTALL_STGEOM_CREATE | DB_INSTALL_STGEOM_OLD;
    c->install_flags = 0;
    ASSERT_GE(DB_instance_stored_procedures_exists(c.get(), 1), 0);
    EXPECT_EQ(a(c->stgeom_owner), "ZEL");
    EXPECT_EQ(c->stgeom_type_release, 1007);
    EXPECT_EQ(c->install_flags & st, 0);

    ASSERT_NO_FATAL_FAILURE(olderIndexTable(c));
    ASSERT_EQ(rows("CREATE TABLE oracompat.st_type_methods_kept3 AS SELECT * FROM "
                   "oracompat.st_type_methods; DELETE FROM oracompat.st_type_methods WHERE "
                   "method_name IN ('ODCIINDEXTRUNCATE', 'ODCISTATSSELECTIVITY')"),
              "ok");
    ASSERT_EQ(rows(zelTypeRelease("ST_POINT", 1000)), "ok");
    c->install_flags = 0;
    EXPECT_EQ(DB_instance_stored_procedures_exists(c.get(), 1), 1);
    EXPECT_EQ(a(c->stgeom_owner), "ZEL");
    EXPECT_EQ(c->install_flags & st, DB_INSTALL_STGEOM_UPGRADE);
    // Each statistics check whose dictionary test cannot be prepared: its
    // failure is the creation's answer, nothing is loaded or altered, the
    // mark stays.
    for (const char* test : {"ODCIINDEXTRUNCATE", "ODCISTATSSELECTIVITY"}) {
        SCOPED_TRACE(test);
        CatalogLayer f;
        ASSERT_TRUE(connectAs(f, "zel", {{oradrv::FaultKind::Prepare, 1, 3001, test}}));
        f->install_flags = 0;
        ASSERT_EQ(DB_instance_stored_procedures_exists(f.get(), 1), 1);
        EXPECT_EQ(f->install_flags & st, DB_INSTALL_STGEOM_UPGRADE);
        EXPECT_LT(DB_instance_stored_procedures_create(f.get(), nullptr), 0);
        EXPECT_EQ(f->install_flags & st, DB_INSTALL_STGEOM_UPGRADE);
        EXPECT_EQ(rows(kIndexColumns), "4");
        uint16_t found = 0;
        EXPECT_EQ(S_stgeom_entry_release(c.get(), "st_point", &found), 0);
        EXPECT_EQ(found, 1000);
        EXPECT_EQ(db_instance_read_stgeom_release(c.get()), 0);
        EXPECT_EQ(a(c->stgeom_owner), "ZEL");
    }
    // Readable again: the same creation upgrades it.
    EXPECT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0) << a(c->xerr.err_msg1);
    EXPECT_EQ(c->install_flags & st, 0);
    EXPECT_EQ(rows(kIndexColumns), "16");
    uint16_t found = 0;
    EXPECT_EQ(S_stgeom_entry_release(c.get(), "st_point", &found), 0);
    EXPECT_EQ(found, 1001);
    rows("DELETE FROM oracompat.st_type_methods; INSERT INTO oracompat.st_type_methods SELECT * "
         "FROM oracompat.st_type_methods_kept3; DROP TABLE oracompat.st_type_methods_kept3");
    as(c, "DROP TABLE ZEL.ST_GEOMETRY_INDEX");
}

} // namespace stgeomsref_test
