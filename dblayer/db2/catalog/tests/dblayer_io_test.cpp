// Layer definitions on the test cluster: LAYERS rows written through the
// engine's procedures and checked as PostgreSQL reads them, with the
// extender's registration of the spatial column, the spatial reference and
// the spatial-index row of METADATA; every field read back through the
// layers cache; deletes, extents, renames and refusals with their codes.
#include <gtest/gtest.h>
#include <proj.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbinsert.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_alter.h"
#include "dblayer_io_index.h"
#include "dblayer_io_stats.h"
#include "dblayer_io_verify.h"
#include "dblog.h"
#include "dbregistry_io_mv.h"
#include "dbregistry_sp.h"
#include "dbshared.h"
#include "dbsref_io.h"
#include "dbtable_io.h"
#include "shapegeom.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zeldb_instance.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

#include "GseTestDb.h"

using db2test::narrow;

namespace {

// A polygon layer on zel.<table>.SHAPE in the open database.
struct TestLayer {
    // Value initialisation zeroes the whole record first, so whatever the constructor doesn't set
    // starts at zero: the third grid size, the configuration keyword's first character and the
    // coordinate reference pointer, which the destructor tests before freeing.
    _ZE_LayerRecord rec{};
    // Builds a complete layer definition that differs between tests in its id and table name; a
    // test then changes the fields it is about before handing the record to the engine. Expected
    // rows throughout the tests depend on these defaults, so changing one here changes literals
    // such as the row checked for layer 41.
    TestLayer(LONG id, const char* table) {
        // Four bytes are copied so that the tag's terminating zero goes with its three letters.
        std::memcpy(rec.tag, "LaY", 4);
        rec.layer_id = id;
        // LAYERS keeps database names of DB2's eight characters.
        ZES_wstrcpy(rec.database, u"ZELDB");
        ZES_wstrcpy(rec.owner, u"ZEL");
        ZES_WCharsFromAChars(rec.table, table, -1);
        ZES_wstrcpy(rec.spatial_column, u"SHAPE");
        ZES_wstrcpy(rec.description, u"parcels");
        // Together these three bits are 0x8040010, which is the 134479888 that the stored row
        // shows. The area and multipart pair (0x40010) corresponds to the type ST_MultiPolygon, so
        // a column created for this layer is of that type unless a test changes the flags.
        rec.eflags = DB_LAYER_EF_AREA | DB_LAYER_EF_MULTIPART | DB_LAYER_EF_SPATIAL_TYPE;
        rec.layer_flags = 0x40;
        // The order is minx, miny, maxx, maxy.
        rec.envelope = {10, 20, 110, 220};
        // The order is zmin, mmin, zmax, mmax, so the two ranges are interleaved. A minimum above
        // its maximum stands for an absent range: z is 1 down to 0 and ends up as NULL in LAYERS,
        // while measures 5 to 9 are stored.
        rec.zmextent = {1, 5, 0, 9}; // no z range, measures 5..9
        // With the untouched third size this makes the grid list 250, 1000, 0 that the index and
        // METADATA checks expect. A first size of 0 means that no spatial index is made.
        rec.grid[0] = 250;
        rec.grid[1] = 1000;
        rec.minimum_id = 1;
        rec.base_layer_id = 0;
        SgCoordRefCreate(&rec.coordref);
        // Origin -400, -400 and 1000 units per plane unit: an x of 10.123 is held as (10.123 +
        // 400) * 1000 = 410123. Coordinates below -400 fall outside this grid, and the resolution
        // is 0.001.
        SgCoordRefSetXY(rec.coordref, -400, -400, 1000);
        SgCoordRefSetZ(rec.coordref, 0, 1);
        SgCoordRefSetM(rec.coordref, 0, 1);
    }
    // The layer owns its coordinate reference and frees it when the test's scope ends. A record
    // copied out of it shares the same pointer, so the copy must not be freed and must not outlive
    // this object.
    ~TestLayer() {
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
    }
};

std::string layerRow(gsetest::GseDb& db, int id) {
    // Reads a LAYERS row as one text with its columns joined by '|'. Nullable columns are cast to
    // text and replaced by '-', so that NULL can be told from a zero or an empty value. The
    // creation date varies from run to run and is therefore reduced to whether it is positive,
    // shown as 't'.
    return db.rows("SELECT description, owner, table_name, spatial_column, eflags, layer_mask, "
                   "minx, miny, maxx, maxy, coalesce(minz::text, '-'), coalesce(minm::text, '-'), "
                   "coalesce(maxz::text, '-'), coalesce(maxm::text, '-'), "
                   "coalesce(layer_config, '-'), coalesce(optimal_array_size::text, '-'), "
                   "coalesce(stats_date::text, '-'), minimum_id, base_layer_id, "
                   "coalesce(secondary_srid::text, '-'), cdate > 0 FROM zel.layers WHERE "
                   "layer_id = " +
                   std::to_string(id));
}

// Checks the three conversions between type names, type codes and entity flags without a database.
// The mapping is not reversible in general: code 2 (ST_Curve) gives flags 0x4, and flags 0x4 give
// code 3 (ST_LineString), since several types share one set of flags.
TEST(Db2LayerDefs, TypeNamesCodesAndEntityFlags) {
    struct Name {
        const char* name;
        int code;
        bool found;
    } names[] = {{"ST_GEOMETRY", 0, true},       {"ST_POINT", 1, true},
                 {"ST_CURVE", 2, true},          {"ST_LINESTRING", 3, true},
                 {"ST_SURFACE", 4, true},        {"ST_POLYGON", 5, true},
                 {"ST_GEOMCOLLECTION", 6, true}, {"ST_MULTIPOINT", 7, true},
                 {"ST_MULTICURVE", 8, true},     {"ST_MULTILINESTRING", 9, true},
                 {"ST_MULTISURFACE", 10, true},  {"DB2GSE.ST_MULTIPOLYGON", 11, true},
                 {"st_point", 0, false},         {"INTEGER", 0, false}};
    // The code starts at -1, a value no case expects, so the 0 expected for unknown names proves
    // that the function writes its output even when it returns false. The lower-case "st_point" is
    // among the unknown names, while a name qualified by DB2GSE is accepted.
    for (const Name& n : names) {
        int code = -1;
        EXPECT_EQ(db_get_geo_type_by_name(n.name, &code), n.found) << n.name;
        EXPECT_EQ(code, n.code) << n.name;
    }
    // One kind of entity gives its own type, and 0x40000 turns it into the multipart one: 0x10
    // gives 5, 0x40010 gives 11. The line bits 0x4 and 0x8 count as the same kind, so 0xC is still
    // 3. Mixed kinds such as 0x12 (point and area), or no kind at all, fall back to 0, the general
    // ST_Geometry.
    struct Flags {
        ULONG eflags;
        int code;
    } flags[] = {{0x2, 1},      {0x40002, 7}, {0x4, 3}, {0x8, 3}, {0x40008, 9}, {0x10, 5},
                 {0x40010, 11}, {0x12, 0},    {0x0, 0}, {0xC, 3}, {0x16, 0}};
    for (const Flags& f : flags) {
        int code = -1;
        db_eflags_to_geo_type(f.eflags, &code);
        EXPECT_EQ(code, f.code) << std::hex << f.eflags;
    }
    // The position in this list is the type code, 0 to 11, and the last entry is for code 12,
    // which is past the known types and must give 0. The loop starts its variable at 1, so a
    // conversion that left it untouched would fail there too.
    const ULONG want[] = {0x40016, 0x2,     0x4,     0x4,     0x10,    0x10, 0x40016,
                          0x40002, 0x40004, 0x40004, 0x40010, 0x40010, 0};
    for (int code = 0; code <= 12; ++code) {
        ULONG e = 1;
        db_geo_type_to_eflags(code, &e);
        EXPECT_EQ(e, want[code]) << code;
    }
}

// Follows one insert to each place it writes: the LAYERS row, the extender's column registration,
// the spatial reference and the METADATA row with the grid sizes, and then back through the cache.
// The test uses two sessions: open.conn runs the engine's calls, and db looks at the result from
// outside.
TEST(Db2LayerDefs, InsertedLayerReadsBackWithItsRegistrationAndIndexRow) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.ld_parcels; CREATE TABLE zel.ld_parcels (id "
                        "integer, shape db2gse.st_multipolygon)"));
    TestLayer l(41, "LD_PARCELS");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    // The rows are read through db, another session, which doesn't see the engine's uncommitted
    // writes; a commit has to come between them.
    EXPECT_EQ(db_commit_ddlsql(open.conn), 0);
    // The fields to compare are eflags 0x8040010 in decimal, the mask 0x40 as 64, the envelope,
    // and then minz, minm, maxz, maxm as '-', 5, '-', 9, because the default z range is empty. The
    // '1|0' near the end are the minimum id and the base layer id.
    EXPECT_EQ(layerRow(db, 41), "parcels|ZEL|LD_PARCELS|SHAPE|134479888|64|10|20|110|220|-|5|-|9|"
                                "-|-|-|1|0|-|t");
    // The spatial column is registered with the layer's reference, which
    // carries the coordinate reference's offsets and scale.
    const std::string srid = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 41");
    EXPECT_EQ(db.rows("SELECT g.srs_id, s.x_offset, s.y_offset, s.x_scale FROM "
                      "db2gse.st_geometry_columns g JOIN db2gse.gse_spatial_reference_systems s "
                      "ON s.srs_id = g.srs_id WHERE g.table_name = 'LD_PARCELS' AND "
                      "g.column_name = 'SHAPE'"),
              srid + "|-400|-400|1000");
    // The three grid sizes are kept as one text, each in exponent form with six decimals,
    // separated by commas. The whole string is compared, so a different number format would fail
    // here even with equal values.
    EXPECT_EQ(db.rows("SELECT object_type, class_name, prop_value FROM zel.metadata WHERE "
                      "object_name = 'LD_PARCELS' AND property = 'ZELSpatialIndex'"),
              "2|ZEL internal|2.500000e+02,1.000000e+03,0.000000e+00");

    // Every field through the layers cache.
    _ZE_LayerRecord* got = nullptr;
    // The record comes back through a pointer the test doesn't free. A null second argument is
    // accepted, and the layer is found by its id alone.
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 41, &got), 0) << open.text();
    EXPECT_EQ(narrow(got->description), "parcels");
    EXPECT_EQ(narrow(got->owner), "ZEL");
    EXPECT_EQ(narrow(got->table), "LD_PARCELS");
    EXPECT_EQ(narrow(got->spatial_column), "SHAPE");
    EXPECT_EQ(narrow(got->database), narrow(l.rec.database));
    // The view bit may be added when the layer is read, so it is masked out before the flags are
    // compared with those written.
    EXPECT_EQ(got->eflags & ~ULONG(DB_LAYER_EF_VIEW), l.rec.eflags);
    EXPECT_EQ(got->layer_flags, 0x40u);
    EXPECT_EQ(got->envelope.minx, 10);
    EXPECT_EQ(got->envelope.maxy, 220);
    // An absent z range is stored as NULL and must come back as an empty range again. The relation
    // is checked instead of particular numbers, since the original 1 and 0 were not stored.
    EXPECT_GT(got->zmextent.zmin, got->zmextent.zmax);
    EXPECT_EQ(got->zmextent.mmin, 5);
    EXPECT_EQ(got->zmextent.mmax, 9);
    EXPECT_EQ(got->minimum_id, 1u);
    EXPECT_EQ(got->base_layer_id, 0);
    EXPECT_GT(got->creation_date, 0);
    int32_t got_srid = 0;
    SgCoordRefGetSrId(got->coordref, &got_srid);
    EXPECT_EQ(std::to_string(got_srid), srid);
    double fx = 0, fy = 0, u = 0;
    SgCoordRefGetXY(got->coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, -400);
    EXPECT_EQ(u, 1000);

    // A second layer on an equal reference takes the same spatial reference.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.ld_other; CREATE TABLE zel.ld_other (shape "
                        "db2gse.st_point)"));
    TestLayer o(42, "LD_OTHER");
    // In the order zmin, mmin, zmax, mmax this is z 0 to 4 and measures 3 to 1, the opposite case
    // of the first layer: now the measures are the NULL columns. The 0 in minz also shows that a
    // zero minimum is kept as a value and not taken for a missing one.
    o.rec.zmextent = {0, 3, 4, 1}; // z given, no measures
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &o.rec), 0) << open.text();
    EXPECT_EQ(db_commit_ddlsql(open.conn), 0);
    // Two layers with one distinct srid: the second insert found the reference made by the first,
    // since its offsets and scales are equal. The query has no filter, so it depends on LAYERS
    // being empty when the test begins.
    EXPECT_EQ(db.rows("SELECT count(DISTINCT srid), count(*) FROM zel.layers"), "1|2");
    EXPECT_EQ(db.rows("SELECT minz, coalesce(minm::text, '-'), maxz, coalesce(maxm::text, '-') "
                      "FROM zel.layers WHERE layer_id = 42"),
              "0|-|4|-");
    db.exec("DROP TABLE zel.ld_parcels; DROP TABLE zel.ld_other");
}

// Goes through the ways an insert is refused, each with its own code, and checks what is left
// behind. The order matters: the two refusals on an empty catalogue come first so that plain
// counts can prove that nothing was written, and the clashes need the layer 45 that is inserted
// after them.
TEST(Db2LayerDefs, RefusedInsertsWriteNothing) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.ld_twice; CREATE TABLE zel.ld_twice (shape "
                        "db2gse.st_polygon)"));
    // A table name of blanks.
    TestLayer blank(43, "  \t ");
    // A name made of spaces and a tab counts as no name, and is refused with -86.
    EXPECT_EQ(DB_sp_layers_def_insert(open.conn, &blank.rec), -86);
    // A table that does not exist: the extender refuses the column.
    TestLayer missing(44, "LD_MISSING");
    EXPECT_EQ(DB_sp_layers_def_insert(open.conn, &missing.rec), -129) << open.text();
    // The failed insert may have left work in the transaction; it is rolled back before the
    // counts, and the later inserts start from a clean transaction.
    db_rollback_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.layers"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns"), "0");
    // A second layer of the same id: the procedure's -20019.
    TestLayer first(45, "LD_TWICE");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &first.rec), 0) << open.text();
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.ld_third; CREATE TABLE "
                        "zel.ld_third (shape db2gse.st_polygon)"));
    // Same id as the stored layer 45 but another table, so that the id alone causes the clash and
    // not the owner, table and column.
    TestLayer same_id(45, "LD_THIRD");
    EXPECT_EQ(DB_sp_layers_def_insert(open.conn, &same_id.rec), -19);
    EXPECT_EQ(open.conn->xerr.zel_error, -19);
    // The refusal came from the procedure's own message code, so the database error code stays 0.
    // The code is the message code plus 20000: -20019 becomes -19.
    EXPECT_EQ(open.conn->xerr.ext_error, 0);
    EXPECT_NE(narrow(open.conn->xerr.err_msg1).find("Error executing stored procedure"),
              std::string::npos);
    // A second layer on the same column: the table's unique key; -16 when
    // the layer was found in the extender's catalogue.
    TestLayer again(46, "LD_TWICE");
    EXPECT_EQ(DB_sp_layers_def_insert(open.conn, &again.rec), -19);
    // The same clash gives another answer once the layer is flagged as found in the extender's
    // catalogue: -16 instead of -19. A caller that registers discovered tables can thereby tell
    // "already a layer" from an ordinary failure.
    again.rec.eflags |= DB_LAYER_EF_AUTO_REGISTERED;
    EXPECT_EQ(DB_sp_layers_def_insert(open.conn, &again.rec), -16);
    EXPECT_EQ(open.conn->xerr.zel_error, -16);
    // An auto-registered layer is not registered again and keeps no 0x20.
    db_commit_ddlsql(open.conn);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.ld_auto; CREATE TABLE zel.ld_auto (shape "
                        "db2gse.st_polygon)"));
    TestLayer autoreg(47, "LD_AUTO");
    autoreg.rec.eflags |= DB_LAYER_EF_AUTO_REGISTERED;
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &autoreg.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // The bit 32 (0x20) tells the insert how to treat the column and is taken out before the row
    // is stored.
    EXPECT_EQ(db.rows("SELECT eflags & 32 FROM zel.layers WHERE layer_id = 47"), "0");
    // No registration exists because the flag says that the column has one already; the insert
    // relied on that and made none. An ordinary insert would have left one row here.
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns WHERE table_name = "
                      "'LD_AUTO'"),
              "0");
    db.exec("DROP TABLE zel.ld_twice; DROP TABLE zel.ld_auto; DROP TABLE zel.ld_third");
}

// Deletes a layer and checks the LAYERS row, the extender's registration and the cache, then
// deletes one whose registration has gone before it.
TEST(Db2LayerDefs, DeletedLayerLeavesNoRowNoRegistrationNoCacheEntry) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.ld_gone; CREATE TABLE zel.ld_gone (shape "
                        "db2gse.st_polygon)"));
    TestLayer l(48, "LD_GONE");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    _ZE_LayerRecord* got = nullptr;
    // Reading the layer first puts it into the cache. Without this step the -20 expected after the
    // delete could come from a layer that had never been cached, and would say nothing about the
    // delete clearing its entry.
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 48, &got), 0);
    ASSERT_EQ(DB_sp_layers_def_delete(open.conn, 48), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.layers"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns"), "0");
    EXPECT_EQ(DB_layer_get_info(open.conn, nullptr, 48, &got), -20);
    // Deleting twice is an error, not a silent success: the second call finds no row and answers
    // -20, the same code as the lookup.
    EXPECT_EQ(DB_sp_layers_def_delete(open.conn, 48), -20);
    // A layer whose column the extender no longer knows is deleted all the same.
    TestLayer k(49, "LD_GONE");
    // The same table and column can be defined again under a new id, which works because the first
    // delete removed both the row and the registration that would clash.
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &k.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // Removes the registration behind the engine's back, so the delete that follows meets an
    // extender that has nothing to unregister. It must still succeed and remove the LAYERS row.
    ASSERT_TRUE(db.exec("DELETE FROM db2gse.st_geometry_columns"));
    EXPECT_EQ(DB_sp_layers_def_delete(open.conn, 49), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.layers"), "0");
    db.exec("DROP TABLE zel.ld_gone");
}

// Covers the two writes that change single fields of a stored layer. They differ in when others
// see them: the new extent is visible to db at once, whereas the new table name waits for the
// commit.
TEST(Db2LayerDefs, ExtentAndTableNameWrites) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.ld_ext; CREATE TABLE zel.ld_ext (shape "
                        "db2gse.st_polygon)"));
    TestLayer l(50, "LD_EXT");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const LFLOAT e[4] = {-1, -2, 3, 4};
    // Interleaved as zmin, mmin, zmax, mmax: z is 7 to 8, and the measures 2 to 1 are an empty
    // range that must be written as NULL over the 5 to 9 stored by the insert.
    const LFLOAT zm[4] = {7, 2, 8, 1}; // z 7..8, no measures
    ASSERT_EQ(DB_sp_layers_def_update_extent(open.conn, 50, e, zm), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT minx, miny, maxx, maxy, minz, maxz, coalesce(minm::text, '-') FROM "
                      "zel.layers WHERE layer_id = 50"),
              "-1|-2|3|4|7|8|-");
    // A layer that does not exist: -20, and the ordinary connection is
    // current again (the rename below runs there, uncommitted).
    EXPECT_EQ(DB_sp_layers_def_update_extent(open.conn, 77, e, zm), -20);
    // The extent update works on another connection handle for a while. It must put the main one
    // back on failure as well, or the statements that follow would run and commit on the wrong
    // connection.
    EXPECT_EQ(open.conn->hdbc, open.conn->main_hdbc);
    ASSERT_EQ(DB_sp_layers_def_change_table_name(open.conn, 50, u"LD_EXT2"), 0) << open.text();
    // The old name is still expected here: the rename ran in the main connection's open
    // transaction, which db can't see into. This also confirms that the handle was really restored
    // by the failed call before it.
    EXPECT_EQ(db.rows("SELECT table_name FROM zel.layers WHERE layer_id = 50"), "LD_EXT");
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT table_name FROM zel.layers WHERE layer_id = 50"), "LD_EXT2");
    EXPECT_EQ(DB_sp_layers_def_change_table_name(open.conn, 78, u"X"), -20);
    db.exec("DROP TABLE zel.ld_ext");
}

// Saves the grid sizes twice for one layer and expects one METADATA row. Neither the layer nor its
// table exists in the database, since the save takes owner, table and sizes from the record alone.
TEST(Db2LayerDefs, SpatialIndexRowMadeOnceAndUpdated) {
    GSE_OPEN(db, open);
    // Without the sequence, the first save has to create it, and the existing row 17 shows where
    // it must start: above the largest record id in use, at 18. Starting at 1 would sooner or
    // later collide with rows already there.
    ASSERT_TRUE(db.exec("DROP SEQUENCE IF EXISTS zel.metadata_id_generator; INSERT INTO "
                        "zel.metadata (record_id, object_name, object_owner, object_type, "
                        "creation_date) VALUES (17, 'OTHER', 'ZEL', 1, localtimestamp)"));
    TestLayer l(51, "LD_IDX");
    ASSERT_EQ(db_save_spatial_index(open.conn, &l.rec), 0) << open.text();
    // The second save has new sizes, of which 0.5 becomes 5.000000e-01. The expected record id is
    // still 18, so the row was updated in place and no second id was drawn.
    l.rec.grid[0] = 0.5;
    l.rec.grid[1] = l.rec.grid[2] = 0;
    ASSERT_EQ(db_save_spatial_index(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT record_id, prop_value FROM zel.metadata WHERE property = "
                      "'ZELSpatialIndex'"),
              "18|5.000000e-01,0.000000e+00,0.000000e+00");
}

TEST(Db2LayerDefs, ViewTest) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("DROP VIEW IF EXISTS zel.ld_view; DROP TABLE IF EXISTS zel.ld_base; "
                        "CREATE TABLE zel.ld_base (shape db2gse.st_polygon); CREATE VIEW "
                        "zel.ld_view AS SELECT * FROM zel.ld_base"));
    // The lower-case "ld_view" is found, so the case of the name doesn't matter. A name with a
    // quote in it must be treated as an ordinary unknown name and answer -37 like LD_NONE, not
    // break the statement.
    struct Case {
        const char* table;
        int rc, view;
    } cases[] = {{"ld_view", 0, 1}, {"LD_BASE", 0, 0}, {"LD_NONE", -37, 0}, {"x'y", -37, 0}};
    for (const Case& c : cases) {
        TestLayer l(52, c.table);
        // Starts at -1 so that the 0 expected for missing tables shows that the output is set on
        // failure too.
        int view = -1;
        EXPECT_EQ(db_is_layer_a_view(open.conn, &l.rec, &view), c.rc) << c.table;
        EXPECT_EQ(view, c.view) << c.table;
    }
    db.exec("DROP VIEW zel.ld_view; DROP TABLE zel.ld_base");
}

// A shape row of the extender's type with the given envelope.
std::string shapeValue(int minx, int miny, int maxx, int maxy) {
    // The composite's first field is the spatial reference id, here 1, followed by the envelope;
    // the later 1 and 16 are the number of points and the entity code. The spatial index is built
    // on the envelope, so these values are enough for a box search though no real coordinates are
    // stored.
    return "ROW(1, " + std::to_string(minx) + ", " + std::to_string(miny) + ", " +
           std::to_string(maxx) + ", " + std::to_string(maxy) +
           ", false, 0, 0, false, 0, 0, 0, 0, 1, 16, ''::bytea, ''::bytea)::db2gse.st_geometry";
}

// The layer's spatial indexes as PostgreSQL and the catalogue views see them.
std::string indexState(gsetest::GseDb& db, const std::string& index) {
    // Gives "count/sizes", such as "1/{250,1000,0}" for an index that exists and "0/-" for none.
    // The sizes go through float8 so that different spellings of a number compare equal, and max()
    // turns an empty result into one NULL that becomes '-'. PostgreSQL keeps the name in lower
    // case and the catalogue view in upper case, hence the upper().
    return db.rows("SELECT count(*) FROM pg_indexes WHERE indexname = '" + index + "'") + "/" +
           db.rows("SELECT coalesce(max(string_to_array(iearguments, ',')::float8[]::text), '-') "
                   "FROM syscat.indexes WHERE indname = upper('" +
                   index + "')");
}

// Takes one layer's spatial index through its life: made, read back, dropped for loading, made
// again with other sizes, left out for a zero grid, refused for an unknown keyword, and finally
// removed. The grid sizes are kept in METADATA apart from the index, so they survive while no
// index exists. The steps build on each other and on the current values in l.rec.
TEST(Db2LayerIndexes, SpatialIndexFollowsTheLoadModes) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(
        db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.li_roads; CREATE TABLE zel.li_roads (id "
                "integer, shape db2gse.st_polygon); INSERT INTO zel.li_roads VALUES (1, " +
                shapeValue(0, 0, 5, 5) + "), (2, " + shapeValue(50, 50, 60, 70) + ")"));
    TestLayer l(61, "LI_ROADS");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // No index yet; dropping none is no failure.
    EXPECT_EQ(DB_layer_disable_attr_indices(open.conn, 61), 0) << open.text();
    // The index is named after the layer id, a61_ix1 for layer 61, and takes its three grid sizes
    // from the record passed in.
    ASSERT_EQ(DB_layer_enable_attr_indices(open.conn, &l.rec), 0) << open.text();
    EXPECT_EQ(indexState(db, "a61_ix1"), "1/{250,1000,0}");
    // The grid sizes read back as the layer read takes them.
    _ZE_LayerRecord back = l.rec;
    // A size of -7 is used nowhere else, so the 250 and 1000 read afterwards must come from the
    // catalogue and not from the copied record.
    back.grid[0] = back.grid[1] = back.grid[2] = -7;
    ASSERT_EQ(S_set_spidx_values(open.conn, &back), 0) << open.text();
    EXPECT_EQ(back.grid[0], 250);
    EXPECT_EQ(back.grid[1], 1000);
    // The index serves a box search on the envelopes.
    EXPECT_EQ(db.rows("SET enable_seqscan = off; SELECT id FROM zel.li_roads WHERE "
                      "box(point((shape).minx, (shape).miny), point((shape).maxx, (shape).maxy)) "
                      "&& box(point(40, 40), point(55, 55))"),
              "2");

    // Load-only mode drops it and keeps the grid sizes; normal mode makes it again.
    ASSERT_EQ(DB_layer_set_load_only_mode(open.conn, &l.rec, nullptr), 0);
    EXPECT_EQ(indexState(db, "a61_ix1"), "0/-");
    EXPECT_EQ(db.rows("SELECT prop_value FROM zel.metadata WHERE object_name = 'LI_ROADS'"),
              "2.500000e+02,1.000000e+03,0.000000e+00");
    // The changed first size must reach both places when normal mode is set: the new index's
    // parameters and the text in METADATA, where 40 is written as 4.000000e+01.
    l.rec.grid[0] = 40;
    ASSERT_EQ(DB_layer_set_normal_io_mode(open.conn, &l.rec, nullptr), 0) << open.text();
    EXPECT_EQ(indexState(db, "a61_ix1"), "1/{40,1000,0}");
    EXPECT_EQ(db.rows("SELECT prop_value FROM zel.metadata WHERE object_name = 'LI_ROADS'"),
              "4.000000e+01,1.000000e+03,0.000000e+00");
    // No grid: no index, the sizes still kept.
    l.rec.grid[0] = 0;
    // Called while an index exists, so a first size of 0 has to drop the old one and not merely
    // skip making a new one. It is still a success.
    ASSERT_EQ(DB_sqltype_create_index(open.conn, &l.rec), 0) << open.text();
    EXPECT_EQ(indexState(db, "a61_ix1"), "0/-");
    // A keyword that asks for statistics and one DBTUNE does not know.
    ASSERT_TRUE(db.exec("CREATE TABLE IF NOT EXISTS zel.dbtune (keyword varchar(32) NOT NULL, "
                        "parameter_name varchar(32) NOT NULL, config_string varchar(2048)); "
                        "GRANT SELECT ON zel.dbtune TO PUBLIC; DELETE FROM zel.dbtune WHERE "
                        "keyword IN ('DEFAULTS', 'LI_STATS'); INSERT INTO zel.dbtune VALUES "
                        "('DEFAULTS', 'B_RUNSTATS', 'NO'), ('LI_STATS', 'B_RUNSTATS', 'YES'), "
                        "('LI_STATS', 'B_INDEX_SHAPE', 'PCTFREE 10')"));
    // The size is set back from 0 first; otherwise no index would be made, and the keyword's
    // settings would not be exercised.
    l.rec.grid[0] = 40;
    ZES_wstrcpy(l.rec.config_keyword, u"LI_STATS");
    ASSERT_EQ(DB_layer_set_normal_io_mode(open.conn, &l.rec, nullptr), 0) << open.text();
    EXPECT_EQ(indexState(db, "a61_ix1"), "1/{40,1000,0}");
    // The keyword is looked up in DBTUNE, which holds DEFAULTS and LI_STATS here. An unknown one
    // is refused with -87 instead of quietly using the defaults, and the index of an adds table
    // follows the same rule.
    ZES_wstrcpy(l.rec.config_keyword, u"NO_SUCH_KEYWORD");
    EXPECT_EQ(DB_layer_set_normal_io_mode(open.conn, &l.rec, nullptr), -87);
    EXPECT_EQ(DB_layer_enable_adds_indices(open.conn, &l.rec, 9), -87);

    // Truncation empties every shape and keeps the rows.
    ASSERT_EQ(DB_layer_truncate(open.conn, 61, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*), count(shape) FROM zel.li_roads"), "2|0");
    // Removing the layer's objects leaves the table and its rows.
    l.rec.config_keyword[0] = 0;
    ASSERT_EQ(DB_sqltype_create_index(open.conn, &l.rec), 0) << open.text();
    EXPECT_EQ(DB_layer_drop_tables(open.conn, 61), 0) << open.text();
    EXPECT_EQ(indexState(db, "a61_ix1"), "0/-");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.li_roads"), "2");
    // A layer id that doesn't exist counts as having nothing to drop, and the answer is 0.
    EXPECT_EQ(DB_layer_drop_tables(open.conn, 99), 0);
    // The layer's metadata rows go, others stay.
    ASSERT_TRUE(db.exec("INSERT INTO zel.metadata (record_id, object_name, object_owner, "
                        "object_database, object_type, creation_date) VALUES (901, 'LI_ROADS', "
                        "'ZEL', 'ZELDB', 1, localtimestamp), (902, 'OTHER', 'ZEL', 'ZELDB', 1, "
                        "localtimestamp)"));
    // The rows are matched by the record's names, so row 902 of another object must stay. The
    // final query has no filter, and its single "OTHER" shows that the row added here and any
    // earlier ones for LI_ROADS are gone.
    ASSERT_EQ(DB_layer_delete_sqltype_metadata(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT string_agg(object_name, ',') FROM zel.metadata"), "OTHER");
    db.exec("DROP TABLE zel.li_roads");
}

// Deals with the index on the adds table, the table named a9 after the registration id 9. Layer 62
// is not inserted into LAYERS: the enabling call works from the record, the disabling one from the
// two ids. The second half fixes the return codes of the trigger and delete calls.
TEST(Db2LayerIndexes, AddsTableIndexAndTrigger) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.a9; CREATE TABLE zel.a9 (shape "
                        "db2gse.st_polygon, zel_state_id bigint)"));
    TestLayer l(62, "LI_BASE");
    // An empty database name means the connection's own database.
    l.rec.database[0] = 0;
    ASSERT_EQ(DB_layer_enable_adds_indices(open.conn, &l.rec, 9), 0) << open.text();
    // The adds table's index carries the layer id and the suffix _a (a62_ix1_a), which keeps it
    // apart from the a62_ix1 of the layer's own table.
    EXPECT_EQ(indexState(db, "a62_ix1_a"), "1/{250,1000,0}");
    EXPECT_EQ(DB_layer_disable_adds_indices(open.conn, 62, 9), 0) << open.text();
    EXPECT_EQ(indexState(db, "a62_ix1_a"), "0/-");
    // As for the main table, a first grid size of 0 gives success without an index.
    l.rec.grid[0] = 0;
    EXPECT_EQ(DB_layer_enable_adds_indices(open.conn, &l.rec, 9), 0);
    EXPECT_EQ(indexState(db, "a62_ix1_a"), "0/-");
    // The cascade trigger of older releases is only dropped: none is no failure.
    EXPECT_EQ(DB_layer_drop_user_trigger(open.conn, 62), 0) << open.text();
    EXPECT_EQ(db_disable_user_trigger(open.conn, nullptr, 62), 0);
    // Enabling needs a layer row to work on and answers -20 for the undefined layer 62, whereas
    // disabling what isn't there, in the call before, is a success.
    EXPECT_EQ(db_enable_user_trigger(open.conn, nullptr, 62), -20);
    EXPECT_EQ(DB_layer_delete_feat_by_entity(open.conn, 62, 2), -1008);
    db.exec("DROP TABLE zel.a9");
}

// Grants and revokes table privileges by bit mask and asks PostgreSQL after each step what the
// role really holds. The expectations show the bits: 2 is select, 4 update, 8 insert, 16 delete.
// The engine's BOB is the role bob in PostgreSQL.
TEST(Db2LayerIndexes, PrivilegesGrantedAndRevoked) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; DROP TABLE IF EXISTS zel.li_grants; CREATE TABLE zel.li_grants (shape "
        "db2gse.st_polygon)"));
    TestLayer l(63, "LI_GRANTS");
    // Lists the privileges bob holds in alphabetical order, so that the text doesn't depend on the
    // order of granting. With none held, the aggregate is NULL and the result reads as an empty
    // string.
    auto held = [&]() {
        return db.rows("SELECT string_agg(p, ',' ORDER BY p) FROM unnest(ARRAY['SELECT', "
                       "'UPDATE', 'INSERT', 'DELETE']) p WHERE has_table_privilege('bob', "
                       "'zel.li_grants', p)");
    };
    // Insert alone was asked for, but select comes with it: a user who may write a layer must be
    // able to read it. Each later grant adds to what is held already.
    ASSERT_EQ(DB_layer_grant_access(open.conn, &l.rec, 8, 0, u"BOB"), 0) << open.text();
    EXPECT_EQ(held(), "INSERT,SELECT");
    ASSERT_EQ(DB_layer_grant_access(open.conn, &l.rec, 4 | 16, 1, u"BOB"), 0) << open.text();
    EXPECT_EQ(held(), "DELETE,INSERT,SELECT,UPDATE");
    // Select stays while writes stay.
    EXPECT_EQ(db_layer_revoke_access(open.conn, &l.rec, 2, u"BOB", 30), -441);
    EXPECT_EQ(db_layer_revoke_access(open.conn, &l.rec, 0, u"BOB", 30), 0);
    // Select is asked for together with insert and delete, but update stays, so select is kept
    // back and the call still succeeds. With 6 (select and update) held and both revoked in the
    // next call, no write privilege remains and select goes too.
    ASSERT_EQ(db_layer_revoke_access(open.conn, &l.rec, 2 | 8 | 16, u"BOB", 30), 0) << open.text();
    EXPECT_EQ(held(), "SELECT,UPDATE");
    ASSERT_EQ(db_layer_revoke_access(open.conn, &l.rec, 2 | 4, u"BOB", 6), 0) << open.text();
    EXPECT_EQ(held(), "");
    // A group that does not exist is refused, recognised in capitals too.
    EXPECT_NE(DB_layer_grant_access(open.conn, &l.rec, 2, 0, u"GROUP:li_nobody"), 0);
    EXPECT_EQ(DB_layer_grant_zel_privileges(open.conn, &l.rec, 1), 0) << open.text();
    EXPECT_EQ(DB_layer_grant_zel_privileges(open.conn, &l.rec, 0), 0) << open.text();
    db.exec("DROP TABLE zel.li_grants");
}

// Checks the grid parameters of a record by itself, with no database. Zero, positive sizes and
// negative ones down to -4 pass, fractions such as -2.5 included; -5 gives -318, with or without
// the spatial type flag.
TEST(Db2LayerIndexes, SpatialIndexParameters) {
    struct Case {
        double g0;
        ULONG eflags;
        int rc;
    } cases[] = {{0, DB_LAYER_EF_SPATIAL_TYPE, 0},
                 {-4, DB_LAYER_EF_SPATIAL_TYPE, 0},
                 {-2.5, DB_LAYER_EF_SPATIAL_TYPE, 0},
                 {-5, DB_LAYER_EF_SPATIAL_TYPE, -318},
                 {-5, 0, -318},
                 {100, 0, 0},
                 {100, DB_LAYER_EF_SPATIAL_TYPE, 0}};
    for (const Case& c : cases) {
        TestLayer l(64, "LI_P");
        l.rec.grid[0] = c.g0;
        l.rec.grid[1] = l.rec.grid[2] = 0;
        l.rec.eflags = c.eflags;
        EXPECT_EQ(DB_layer_verify_spatial_index_parameters(&l.rec), c.rc) << c.g0;
    }
}

// The column's type as PostgreSQL declares it, and whether it takes NULL.
std::string columnOf(gsetest::GseDb& db, const std::string& table, const std::string& column) {
    // Gives "type|YES" or "type|NO", where the second part says whether NULL is allowed. A
    // domain's name comes before its base type, and a composite type's name replaces the generic
    // USER-DEFINED. A column that doesn't exist gives no row and so an empty string, which the
    // tests use to prove that nothing was added.
    return db.rows("SELECT coalesce(domain_name, CASE data_type WHEN 'USER-DEFINED' THEN "
                   "udt_name::text ELSE data_type END), is_nullable FROM "
                   "information_schema.columns WHERE table_schema = 'zel' AND table_name = '" +
                   table + "' AND column_name = '" + column + "'");
}

// Verifies user tables before they become layers: first the ones that are refused or left alone,
// then the ones that are completed. The reg structure is both input and output, since it tells the
// call which row-id column is known and comes back with the one found or added; it is reset before
// each new table.
TEST(Db2LayerVerify, TablesCheckedCompletedAndGivenTheirSpatialColumn) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; DROP TABLE IF EXISTS zel.lv_nn, zel.lv_text, zel.lv_int, zel.lv_add, "
        "zel.lv_conv, zel.lv_full, zel.lv_rowid; CREATE TABLE zel.lv_nn (shape db2gse.st_polygon "
        "NOT NULL); CREATE TABLE zel.lv_text (shape varchar(20)); CREATE TABLE zel.lv_int (id "
        "integer, shape integer); CREATE TABLE zel.lv_add (id integer, name varchar(10)); CREATE "
        "TABLE zel.lv_conv (shape integer); CREATE TABLE zel.lv_full (shape integer); INSERT INTO "
        "zel.lv_full VALUES (4); CREATE TABLE zel.lv_rowid (fid integer NOT NULL, shape "
        "db2gse.st_point)"));
    // The cases pair a table with the column asked for: an owner in the name that isn't the
    // connection's, a column named like its table, a missing table, a spatial column that forbids
    // NULL, a text column, an INTEGER column beside others, and a lone INTEGER column in a table
    // that has a row. LV_INT passes and LV_FULL is refused, as replacing it would lose its row.
    struct Case {
        const char* table;
        const char* column;
        int rc;
    } cases[] = {{"BOB.LV_NN", "SHAPE", -96}, {"LV_NN", "lv_nn", -161},   {"LV_NONE", "SHAPE", -37},
                 {"LV_NN", "SHAPE", -26},     {"LV_TEXT", "SHAPE", -114}, {"LV_INT", "SHAPE", 0},
                 {"LV_FULL", "SHAPE", -114}};
    for (const Case& c : cases) {
        TestLayer l(81, c.table);
        ZES_WCharsFromAChars(l.rec.spatial_column, c.column, -1);
        ZE_REGINFO reg{};
        EXPECT_EQ(DB_layer_verify_table(open.conn, &l.rec, &reg), c.rc) << c.table;
    }
    // Neither the accepted table nor the refused one was changed: both columns are still INTEGER.
    EXPECT_EQ(columnOf(db, "lv_int", "shape"), "integer|YES");
    EXPECT_EQ(columnOf(db, "lv_full", "shape"), "integer|YES");

    // A point layer on a table without its column gets an ST_Point column
    // and OBJECTID, and its spatial index.
    TestLayer add(82, "lv_add");
    // Replacing the default area flags with the point flag makes the new column ST_Point instead
    // of ST_MultiPolygon.
    add.rec.eflags = DB_LAYER_EF_POINT;
    ZE_REGINFO reg{};
    ASSERT_EQ(DB_layer_verify_table(open.conn, &add.rec, &reg), 0) << open.text();
    // The name was given in lower case and without an owner. Verifying writes the full upper-case
    // name back into the record, and the calls that follow rely on it.
    EXPECT_EQ(narrow(add.rec.table), "LV_ADD");
    EXPECT_EQ(narrow(add.rec.owner), "ZEL");
    EXPECT_EQ(columnOf(db, "lv_add", "shape"), "st_point|YES");
    EXPECT_EQ(columnOf(db, "lv_add", "objectid"), "integer|NO");
    EXPECT_EQ(narrow(reg.rowid_column), "OBJECTID");
    // Here 3 is 1, a row-id column is known, plus 2, which appears when the engine added OBJECTID
    // itself. The table LV_ROWID below, which brings its own column, gets 1 alone.
    EXPECT_EQ(reg.flags, 3);
    EXPECT_EQ(indexState(db, "a82_ix1"), "1/{250,1000,0}");

    // A one-column INTEGER table is replaced by one of the spatial type:
    // points and areas make an ST_Geometry column.
    TestLayer conv(83, "LV_CONV");
    // A point and an area have no single type in common, so the flags 0x12 map to code 0,
    // ST_Geometry. The table was empty with a single INTEGER column, the one case in which it is
    // replaced and not refused.
    conv.rec.eflags = DB_LAYER_EF_POINT | DB_LAYER_EF_AREA;
    reg = ZE_REGINFO{};
    ASSERT_EQ(DB_layer_verify_table(open.conn, &conv.rec, &reg), 0) << open.text();
    EXPECT_EQ(columnOf(db, "lv_conv", "shape"), "st_geometry|YES");
    EXPECT_EQ(columnOf(db, "lv_conv", "objectid"), "integer|NO");

    // A NOT NULL INTEGER column becomes the row-id column; nothing is added.
    TestLayer rowid(84, "LV_ROWID");
    reg = ZE_REGINFO{};
    // Verifying finds the existing column FID, and altering then has nothing left to add. Running
    // both in turn shows that the second call respects the row-id column reported by the first and
    // adds no OBJECTID.
    ASSERT_EQ(DB_layer_verify_table(open.conn, &rowid.rec, &reg), 0) << open.text();
    ASSERT_EQ(DB_layer_alter_user_table(open.conn, &rowid.rec, &reg), 0) << open.text();
    EXPECT_EQ(narrow(reg.rowid_column), "FID");
    EXPECT_EQ(reg.flags, 1);
    EXPECT_EQ(columnOf(db, "lv_rowid", "objectid"), "");

    // A load-only layer gets its column but no index.
    ASSERT_TRUE(db.exec("SET ROLE zel; CREATE TABLE zel.lv_load (id integer)"));
    TestLayer load(85, "LV_LOAD");
    // Load-only means that the index is made later, when the layer goes back to normal mode. The
    // column is still added, here as ST_MultiPolygon after the default area and multipart flags.
    load.rec.eflags |= DB_LAYER_EF_LOAD_ONLY;
    reg = ZE_REGINFO{};
    ASSERT_EQ(DB_layer_alter_user_table(open.conn, &load.rec, &reg), 0) << open.text();
    EXPECT_EQ(columnOf(db, "lv_load", "shape"), "st_multipolygon|YES");
    EXPECT_EQ(indexState(db, "a85_ix1"), "0/-");
    // A multiversioned table's adds table takes the column with it.
    ASSERT_TRUE(db.exec("SET ROLE zel; CREATE TABLE zel.lv_mv (id integer NOT NULL); "
                        "CREATE TABLE zel.a977 (id integer NOT NULL, zel_state_id bigint NOT "
                        "NULL)"));
    TestLayer mv(86, "LV_MV");
    mv.rec.database[0] = 0; // (the adds table in the current database)
    reg = ZE_REGINFO{};
    // The adds table is found by the registration id: 977 leads to a977. Flag 8 marks the table as
    // multiversioned and flag 1 says that the row-id column is known, so ID is used and no
    // OBJECTID appears in the adds table.
    reg.id = 977;
    reg.flags = 8 | 1;
    ZES_wstrcpy(reg.rowid_column, u"ID");
    EXPECT_EQ(db_alter_table(open.conn, &mv.rec, &reg, 0), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(columnOf(db, "lv_mv", "shape"), "st_multipolygon|YES");
    EXPECT_EQ(columnOf(db, "a977", "shape"), "st_multipolygon|YES");
    EXPECT_EQ(columnOf(db, "a977", "objectid"), "");
    db.exec("DROP TABLE zel.lv_nn, zel.lv_text, zel.lv_int, zel.lv_add, zel.lv_conv, "
            "zel.lv_full, zel.lv_rowid, zel.lv_load, zel.lv_mv, zel.a977");
}

// A multiversioned table: the spatial column goes into its adds table too
// and the multiversion view is built again over the new columns; a
// one-column INTEGER table is replaced together with its adds table, both
// get OBJECTID and the registration its row-id column; shapes in the adds
// table alone keep a table from being replaced.
TEST(Db2LayerVerify, AVersionedTableAndItsAddsTableTakeTheColumns) {
    // Two tables with their adds tables are prepared: LV_MV has rows and lacks just its spatial
    // column, and LV_MVC is an empty one-column INTEGER table. The first must be altered in place
    // with its rows kept, the second replaced as a pair.
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; DROP TABLE IF EXISTS zel.lv_mv, zel.a86, zel.d86, zel.lv_mvc, zel.a87 "
        "CASCADE; "
        "CREATE TABLE zel.lv_mv (id integer NOT NULL, name varchar(10)); INSERT INTO zel.lv_mv "
        "VALUES (1, 'a'); CREATE TABLE zel.a86 (id integer NOT NULL, name varchar(10), "
        "zel_state_id bigint NOT NULL); CREATE TABLE zel.d86 (zel_state_id bigint, "
        "zel_deletes_row_id integer, deleted_at bigint); "
        "INSERT INTO zel.a86 VALUES (2, 'b', 1); CREATE TABLE zel.lv_mvc (shape integer); CREATE "
        "TABLE zel.a87 (shape integer, zel_state_id bigint NOT NULL)"));
    ASSERT_TRUE(db.exec("DELETE FROM zel.table_registry WHERE registration_id IN (86, 87); "
                        "INSERT INTO zel.table_registry (registration_id, database_name, owner, "
                        "table_name, object_flags, registration_date) VALUES (86, "
                        "upper(current_database()), 'ZEL', 'LV_MV', 8, 0), (87, "
                        "upper(current_database()), 'ZEL', 'LV_MVC', 8, 0)"));
    // Makes the registration of a multiversioned table (flag 8) with no row-id column yet.
    // Altering fills in the row-id column and its flags, so a fresh one is needed for each call
    // that should start without them.
    auto registration = [](LONG id, const char16_t* table) {
        ZE_REGINFO reg{};
        reg.id = id;
        reg.flags = 8;
        ZES_wstrcpy(reg.owner, u"ZEL");
        ZES_wstrcpy(reg.table, table);
        return reg;
    };
    // Lists the view's columns alphabetically, so a rebuilt view is compared by what it contains
    // and not by the order in which the columns were added.
    auto viewColumns = [&db]() {
        return db.rows("SELECT string_agg(column_name, ',' ORDER BY column_name) FROM "
                       "information_schema.columns WHERE table_schema = 'zel' AND table_name = "
                       "'lv_mv_v'");
    };

    // Row ids in ID: the view's rows are told apart by it; the spatial column
    // goes into both tables and the view is built again with it.
    TestLayer mv(86, "LV_MV");
    ZE_REGINFO reg = registration(86, u"LV_MV");
    reg.flags |= 1;
    ZES_wstrcpy(reg.rowid_column, u"ID");
    // Altering has to know the view in order to build it again; the name is passed in the
    // registration.
    ZES_wstrcpy(reg.view_name, u"LV_MV_V");
    // The view names the connection's application id: its function as the
    // instance set-up registers it.
    if (db.rows("SELECT to_regproc('zel.getappid') IS NULL") == "t") {
        ASSERT_EQ(db_execute_ddlsql(open.conn,
                                    u"CREATE FUNCTION GetAppId() RETURNS VARCHAR(32) NOT FENCED "
                                    u"DBINFO EXTERNAL NAME 'zelsrvfn!GetAppId' NOT VARIANT NO SQL "
                                    u"PARAMETER STYLE DB2SQL PARAMETER CCSID UNICODE LANGUAGE C NO "
                                    u"EXTERNAL ACTION",
                                    1, 1),
                  0)
            << open.text();
    }
    ASSERT_EQ(DB_registered_table_create_imv_view(open.conn, &reg), 0) << open.text();
    // This is the state before the column is added. Without it, the later list with "shape" could
    // not show that the view was rebuilt, because a view keeps the columns it was created with
    // when its table gains one.
    EXPECT_EQ(viewColumns(), "id,name,zel_state_id");
    ASSERT_EQ(db_alter_table(open.conn, &mv.rec, &reg, 0), 0) << open.text();
    for (const char* table : {"lv_mv", "a86"}) {
        EXPECT_EQ(columnOf(db, table, "shape"), "st_multipolygon|YES") << table;
        EXPECT_EQ(columnOf(db, table, "objectid"), "") << table;
    }
    EXPECT_EQ(narrow(reg.rowid_column), "ID");
    // Still 8 plus 1: the row ids stay in ID, so the bit 2 of an added OBJECTID is not set.
    EXPECT_EQ(reg.flags, 9);
    EXPECT_EQ(viewColumns(), "id,name,shape,zel_state_id");
    // One row in each table, as inserted, shows that the tables were altered in place and not made
    // anew.
    EXPECT_EQ(db.rows("SELECT (SELECT count(*) FROM zel.lv_mv) || '/' || (SELECT count(*) FROM "
                      "zel.a86)"),
              "1/1");

    TestLayer conv(87, "LV_MVC");
    conv.rec.eflags = DB_LAYER_EF_POINT | DB_LAYER_EF_AREA;
    ZE_REGINFO creg = registration(87, u"LV_MVC");
    // The last argument is 1 for the one-column INTEGER table and 0 for tables that merely lack
    // the column. The table and its adds table are both replaced, and each gets OBJECTID.
    ASSERT_EQ(db_alter_table(open.conn, &conv.rec, &creg, 1), 0) << open.text();
    for (const char* table : {"lv_mvc", "a87"}) {
        EXPECT_EQ(columnOf(db, table, "shape"), "st_geometry|YES") << table;
        EXPECT_EQ(columnOf(db, table, "objectid"), "integer|NO") << table;
    }
    // The replaced adds table must keep its state column and the NOT NULL on it, while the table
    // itself must not gain one.
    EXPECT_EQ(columnOf(db, "a87", "zel_state_id"), "bigint|NO");
    EXPECT_EQ(columnOf(db, "lv_mvc", "zel_state_id"), "");
    // The stored registration is updated too: 11 is 8 (multiversioned) plus 1 and 2 (a row-id
    // column, added as OBJECTID).
    EXPECT_EQ(db.rows("SELECT rowid_column, object_flags FROM zel.table_registry WHERE "
                      "registration_id = 87"),
              "OBJECTID|11");
    ASSERT_TRUE(db.exec("SET ROLE zel; INSERT INTO zel.a87 (shape, zel_state_id, objectid) "
                        "VALUES (ROW(9201, 0, 0, 1, 1, false, 0, 0, false, 0, 0, 0, 0, 0, 1, "
                        "'', '')::db2gse.st_geometry, 1, 5)"));
    // The registration was changed by the first call, so it is built again. The shape just
    // inserted is in a87 alone, and the empty LV_MVC would otherwise qualify for replacement; the
    // adds table has to be looked at as well, or its edit would be lost.
    creg = registration(87, u"LV_MVC");
    EXPECT_EQ(db_alter_table(open.conn, &conv.rec, &creg, 1), -114);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.a87"), "1");
    db_commit_ddlsql(open.conn);
    db.exec("SET ROLE zel; DROP VIEW IF EXISTS zel.lv_mv_v CASCADE; DROP TABLE zel.lv_mv, "
            "zel.a86, zel.lv_mvc, zel.a87 CASCADE");
    db.exec("DELETE FROM zel.table_registry WHERE registration_id IN (86, 87)");
}

// The verified layer takes its envelope and coordinate reference from the stored shapes, since the
// stored coordinates are meaningless on any other grid. The client's values survive where the
// table has no shapes to tell otherwise.
TEST(Db2LayerVerify, LayerTakesItsExtentAndReferenceFromTheShapes) {
    GSE_OPEN(db, open);
    TestLayer l(86, "LV_DATA");
    LONG srid = 0;
    // Obtains a stored reference for the layer's offsets and scale, so that the shapes inserted
    // below can carry an id that really exists. It is committed so that db's session can see it
    // too.
    ASSERT_EQ(db_find_srid(open.conn, l.rec.coordref, &srid), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const std::string sr = std::to_string(srid);
    // Like shapeValue, but with the reference id found above as the first field, because verifying
    // follows that id to the coordinate reference.
    auto shape = [&](int x1, int y1, int x2, int y2) {
        return "ROW(" + sr + ", " + std::to_string(x1) + ", " + std::to_string(y1) + ", " +
               std::to_string(x2) + ", " + std::to_string(y2) +
               ", false, 0, 0, false, 0, 0, 0, 0, 1, 16, ''::bytea, ''::bytea)::db2gse.st_geometry";
    };
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.lv_data; CREATE TABLE "
                        "zel.lv_data (shape db2gse.st_multipolygon); INSERT INTO zel.lv_data "
                        "VALUES (" +
                        shape(5, 6, 7, 8) + "), (" + shape(-3, 2, 4, 30) + "), (NULL)"));
    // The client's values, replaced by the data's.
    TestLayer fresh(86, "LV_DATA");
    // Deliberately wrong offsets, scale and envelope, which must all be overwritten. The expected
    // envelope joins (5, 6, 7, 8) and (-3, 2, 4, 30) into (-3, 2, 7, 30), and the row with a NULL
    // shape adds nothing to it.
    SgCoordRefSetXY(fresh.rec.coordref, 1, 2, 3);
    fresh.rec.envelope = {0, 0, 1, 1};
    ASSERT_EQ(DB_layer_verify(open.conn, &fresh.rec), 0) << open.text();
    EXPECT_NE(fresh.rec.eflags & DB_LAYER_EF_SPATIAL_TYPE, 0u);
    EXPECT_EQ(fresh.rec.envelope.minx, -3);
    EXPECT_EQ(fresh.rec.envelope.miny, 2);
    EXPECT_EQ(fresh.rec.envelope.maxx, 7);
    EXPECT_EQ(fresh.rec.envelope.maxy, 30);
    double fx = 0, fy = 0, u = 0;
    SgCoordRefGetXY(fresh.rec.coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, -400);
    EXPECT_EQ(u, 1000);
    // Entity flags against the column's type; grid kinds.
    struct Case {
        ULONG eflags;
        double g0;
        int rc;
        double g0_after;
    } cases[] = {{DB_LAYER_EF_POINT, 250, -29, 250},
                 {DB_LAYER_EF_AREA, 250, -29, 250},
                 {DB_LAYER_EF_AREA | DB_LAYER_EF_MULTIPART, -3, 0, -1},
                 {DB_LAYER_EF_AREA | DB_LAYER_EF_MULTIPART, -5, -318, -5}};
    for (const Case& c : cases) {
        TestLayer k(86, "LV_DATA");
        k.rec.eflags = c.eflags;
        k.rec.grid[0] = c.g0;
        EXPECT_EQ(DB_layer_verify(open.conn, &k.rec), c.rc) << c.eflags;
        EXPECT_EQ(k.rec.grid[0], c.g0_after);
    }
    // Without shapes the client's envelope stays.
    db_commit_ddlsql(open.conn);
    ASSERT_TRUE(db.exec("DELETE FROM zel.lv_data"));
    TestLayer empty(86, "LV_DATA");
    // With no shapes to measure, the default envelope from the constructor is kept, not emptied or
    // zeroed.
    ASSERT_EQ(DB_layer_verify(open.conn, &empty.rec), 0);
    EXPECT_EQ(empty.rec.envelope.maxy, 220);
    db_commit_ddlsql(open.conn);
    db.exec("DROP TABLE zel.lv_data");
}

// Registers four spatial columns with the extender alone, lets the engine discover those that can
// become layers, and then registers the one found several times to see what is created, kept or
// updated.
TEST(Db2LayerVerify, UnregisteredSpatialColumnsFoundAndRegistered) {
    GSE_OPEN(db, open);
    TestLayer ref(0, "X");
    LONG srid = 0;
    ASSERT_EQ(db_find_srid(open.conn, ref.rec.coordref, &srid), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const std::string srs = db.rows("SELECT srs_name FROM db2gse.gse_spatial_reference_systems "
                                    "WHERE srs_id = " +
                                    std::to_string(srid));
    // Builds the extender's own registration call for a column; all of them refer to the reference
    // by its name. The calls run after RESET ROLE, while the tables are made as zel.
    auto reg = [&](const char* t, const char* c) {
        return "CALL db2gse.st_register_spatial_column('ZEL', '" + std::string(t) + "', '" + c +
               "', '" + srs + "', 0, ''); ";
    };
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; DROP TABLE IF EXISTS zel.lv_disc, zel.a12, zel.lv_two; CREATE TABLE "
        "zel.lv_disc (id integer, shape db2gse.st_polygon); CREATE TABLE zel.a12 (shape "
        "db2gse.st_polygon); CREATE TABLE zel.lv_two (s1 db2gse.st_point, s2 db2gse.st_point); "
        "RESET ROLE; " +
        reg("LV_DISC", "SHAPE") + reg("A12", "SHAPE") + reg("LV_TWO", "S1") + reg("LV_TWO", "S2")));
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns"), "4");
    // There is room for three results although one is expected, so a column that should have been
    // passed over would show in the count.
    _ZE_LayerRecord found[3]{};
    int32_t count = -1;
    ASSERT_EQ(DB_layer_discover_spatial_tables(open.conn, found, 3, &count), 0);
    // Of the four registered columns just LV_DISC.SHAPE is reported. A12, which is named like an
    // adds table, and LV_TWO, which has two spatial columns, are passed over.
    ASSERT_EQ(count, 1) << open.text();
    _ZE_LayerRecord& f = found[0];
    EXPECT_EQ(narrow(f.owner) + "." + narrow(f.table) + "." + narrow(f.spatial_column),
              "ZEL.LV_DISC.SHAPE");
    // 0x10 is the area flag of ST_Polygon, and 0x20 marks the layer as already registered with the
    // extender. That second bit makes the later insert skip the registration, and it is not
    // stored.
    EXPECT_EQ(f.eflags, ULONG(0x10 | 0x90000 | 0x20));
    EXPECT_EQ(f.grid[0], -1);
    EXPECT_EQ(narrow(f.description), "DB2 Spatial Extender 2D with Elevation and Measure");
    EXPECT_EQ(narrow(f.config_keyword), "DEFAULTS");
    int32_t got_srid = 0;
    SgCoordRefGetSrId(f.coordref, &got_srid);
    EXPECT_EQ(got_srid, srid);
    // There are no shapes to measure, so the envelope comes from the reference, whose grid begins
    // at -400.
    EXPECT_EQ(f.envelope.minx, -400);
    // No room: nothing written.
    int32_t none = -1;
    ASSERT_EQ(DB_layer_discover_spatial_tables(open.conn, nullptr, 0, &none), 0);
    EXPECT_EQ(none, 0);
    // Switched off: the count is left as it is.
    ServerConfigRecord config{};
    config.disableautoreg = 1;
    // The connection borrows a pointer to a local structure. It is reset to null below, before the
    // registration calls, so the setting applies to the one discovery call.
    open.conn->server_config = &config;
    none = -1;
    EXPECT_EQ(DB_layer_discover_spatial_tables(open.conn, nullptr, 0, &none), 0);
    EXPECT_EQ(none, -1);
    open.conn->server_config = nullptr;

    // Registered as a layer: the registration and the definition, the
    // column not registered again.
    f.layer_id = 87;
    ZES_wstrcpy(f.database, u"ZELDB");
    ZE_REGINFO r{};
    std::memcpy(r.tag, "ReG", 4);
    r.id = 301;
    ZES_wstrcpy(r.database, u"ZELDB");
    ASSERT_EQ(DB_layer_register_spatial_table(open.conn, &f, r), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // Bit 4 in the registration's flags says that the table has a layer.
    EXPECT_EQ(db.rows("SELECT registration_id, object_flags & 4 FROM zel.table_registry WHERE "
                      "table_name = 'LV_DISC'"),
              "301|4");
    EXPECT_EQ(db.rows("SELECT layer_id, eflags & 32, srid FROM zel.layers"),
              "87|0|" + std::to_string(srid));
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns"), "4");
    // Again (under the next free layer id) while the layer is defined: nothing more.
    f.layer_id = 88;
    ASSERT_EQ(DB_layer_register_spatial_table(open.conn, &f, r), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.layers"), "1");
    // Again after the layer row went: the registration is updated.
    ASSERT_TRUE(db.exec("DELETE FROM zel.layers"));
    // Though 302 is offered, the registration keeps its old id 301. The id names the adds and id
    // tables, so a table that is registered already must not get a new one; just the layer row is
    // made again.
    r.id = 302;
    ASSERT_EQ(DB_layer_register_spatial_table(open.conn, &f, r), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT string_agg(registration_id::text, ',') FROM zel.table_registry "
                      "WHERE table_name = 'LV_DISC'"),
              "301");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.layers"), "1");
    // The records in found are plain structures without TestLayer's destructor, so the coordinate
    // reference that discovery allocated is freed by hand.
    SgCoordRefFree(f.coordref);
    db.exec("DELETE FROM zel.table_registry; DROP TABLE zel.lv_disc, zel.a12, zel.lv_two");
}

// The server's registration lookup: tables named *_NOROWID have no row-id
// column, every other one OBJECTID.
int statsRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    *reg = ZE_REGINFO{};
    // The same id is returned for any table; what depends on the name is whether a row-id column
    // is reported. The structure was reset just before, so for the *_NOROWID tables the flags and
    // the column name are left empty.
    reg->id = 5;
    if (narrow(table).find("NOROWID") == std::string::npos) {
        reg->flags = 1;
        ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    }
    return 0;
}

// A shape with its entity code, points, area, length and envelope.
std::string statShape(int entity, int points, double area, double length, int x1, int y1, int x2,
                      int y2) {
    // Unlike shapeValue, this fills the area, length, number of points and entity code, which are
    // the fields the statistics are computed from. The order of the arguments differs from that of
    // the composite: the envelope comes first there, then area, length, points and entity.
    char b[256];
    std::snprintf(b, sizeof b,
                  "ROW(1, %d, %d, %d, %d, false, 0, 0, false, 0, 0, %g, %g, %d, %d, ''::bytea, "
                  "''::bytea)::db2gse.st_geometry",
                  x1, y1, x2, y2, area, length, points, entity);
    return b;
}

// Each of the five rows has a purpose: an area, a point and a multipart line with real measures, a
// row with a NULL row id whose extreme values would spoil any result that included it, and one
// with an entity code that belongs to no counted kind.
TEST(Db2LayerStats, CountsEnvelopeAndAveragesOfTheRows) {
    GSE_OPEN(db, open);
    // The callback is kept under one general function type, so it needs the cast. Its real
    // signature must match what the engine passes for a lookup by name: a context, the table name
    // and the registration to fill.
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(statsRegistration);
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; DROP TABLE IF EXISTS zel.ls_mix, zel.ls_norowid; CREATE TABLE zel.ls_mix "
        "(objectid integer, kind integer, shape db2gse.st_geometry); CREATE TABLE zel.ls_norowid "
        "(shape db2gse.st_geometry); INSERT INTO zel.ls_mix VALUES (3, 1, " +
        statShape(8, 5, 10, 12, 0, 0, 4, 3) + "), (9, 1, " + statShape(1, 1, 0, 0, -2, 7, -2, 7) +
        "), (4, 2, " + statShape(258, 6, 0, 20, 1, 1, 9, 2) + "), (NULL, 2, " +
        statShape(8, 99, 99, 99, -50, -50, 50, 50) + "), (12, 3, " +
        statShape(77, 40, 5, 5, 100, 100, 101, 101) + ")"));
    TestLayer l(91, "LS_MIX");
    ZES_wstrcpy(l.rec.spatial_column, u"SHAPE");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    TestLayer n(92, "LS_NOROWID");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &n.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);

    ZE_LAYER_STATS st{};
    ASSERT_EQ(DB_layer_get_stats(open.conn, 91, &st), 0) << open.text();
    // The row without a row id is left out; entity 77 counts in the total
    // and the id range only.
    EXPECT_EQ(st.counts[0], 91);
    EXPECT_EQ(st.counts[2], 1);  // points
    EXPECT_EQ(st.counts[5], 1);  // multilines
    EXPECT_EQ(st.counts[8], 1);  // areas
    // Four of the five rows count. The one with entity 77 is in this total but in none of the
    // kinds, and the one without a row id is missing from both.
    EXPECT_EQ(st.counts[10], 4); // total
    // The envelope joins (0, 0, 4, 3), (-2, 7, -2, 7) and (1, 1, 9, 2). Neither the entity 77 row
    // at 100 nor the row without an id, from -50 to 50, has widened it.
    EXPECT_EQ(st.envelope.minx, -2);
    EXPECT_EQ(st.envelope.miny, 0);
    EXPECT_EQ(st.envelope.maxx, 9);
    EXPECT_EQ(st.envelope.maxy, 7);
    // The first pair is the range of row ids and includes the 12 of the entity 77 row. The second
    // pair is the range of points per shape, 1 to 6, and excludes that row's 40.
    EXPECT_EQ(st.extremes[0], 3);
    EXPECT_EQ(st.extremes[1], 12);
    EXPECT_EQ(st.extremes[2], 1);
    EXPECT_EQ(st.extremes[3], 6);
    // The smallest area is 10 and not 0, so shapes without an area, the point and the line, don't
    // take part in the range. The same holds for the point's zero length.
    EXPECT_EQ(st.measures[0], 10); // smallest and largest area
    EXPECT_EQ(st.measures[1], 10);
    EXPECT_EQ(st.measures[2], 12); // smallest and largest length
    EXPECT_EQ(st.measures[3], 20);
    // The sums come from the three known kinds, while the divisor is the total of four: points 5 +
    // 1 + 6 = 12, area 10, length 12 + 20 = 32. The averages are therefore 3, 2.5 and 8.
    EXPECT_EQ(st.measures[4], 12.0 / 4); // averages over the total
    EXPECT_EQ(st.measures[5], 10.0 / 4);
    EXPECT_EQ(st.measures[6], 32.0 / 4);

    // Narrowed by a where clause: points only keep the extremes of area and length.
    WCHAR where[] = u"kind = 1 AND objectid = 9";
    ZE_SQL_CONSTRUCTW only{0, nullptr, where};
    ASSERT_EQ(S_layer_get_stats_by_logfile(open.conn, 91, &only, nullptr, nullptr, &st), 0)
        << open.text();
    EXPECT_EQ(st.counts[10], 1);
    // No row had an area, so the smallest one still has its starting value, DBL_MAX, and the
    // largest its 0. A caller must be ready for this pair when a selection holds nothing but
    // points.
    EXPECT_EQ(st.measures[0], DBL_MAX);
    EXPECT_EQ(st.measures[1], 0);
    EXPECT_EQ(st.measures[5], 0);
    // Nothing selected: all zero.
    WCHAR none[] = u"kind = 7";
    // An empty selection is different from a selection of points: here the smallest area is 0 as
    // well, because the whole result is zeroed and the starting values don't show through.
    ZE_SQL_CONSTRUCTW empty{0, nullptr, none};
    ASSERT_EQ(S_layer_get_stats_by_logfile(open.conn, 91, &empty, nullptr, nullptr, &st), 0);
    EXPECT_EQ(st.counts[10], 0);
    EXPECT_EQ(st.extremes[0], 0);
    EXPECT_EQ(st.envelope.maxx, 0);
    EXPECT_EQ(st.measures[0], 0);
    // A where clause that is more than one fragment is refused.
    WCHAR bad[] = u"1 = 1; DROP TABLE zel.ls_mix";
    ZE_SQL_CONSTRUCTW evil{0, nullptr, bad};
    EXPECT_EQ(S_layer_get_stats_by_logfile(open.conn, 91, &evil, nullptr, nullptr, &st), -42);
    // A log file whose target names no row-id column joins no ids.
    _ZE_LogFile log{};
    // To restrict the rows, the log file's ids have to be joined to the table's row-id column. An
    // empty registration names none, which gives -186, the same code as for a table without row
    // ids.
    EXPECT_EQ(S_layer_get_stats_by_logfile(open.conn, 91, nullptr, nullptr, &log, &st), -186);
    // Narrowed by a log file: the rows whose ids it holds, from a table of
    // its own (read whole) or from the owner's shared data table (by its
    // data id), with and without a where clause.
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.ls_log; CREATE TABLE zel.ls_log "
                        "(zel_row_id integer); INSERT INTO zel.ls_log VALUES (3), (4), (4); "
                        "CREATE TABLE IF NOT EXISTS zel.zel_logfile_data (logfile_data_id "
                        "integer, zel_row_id integer); INSERT INTO zel.zel_logfile_data VALUES "
                        "(77, 9), (77, 12), (78, 3)"));
    // The standalone log file has a table of its own, in which each id belongs to it. The ids
    // stored are 3, 4 and 4 again.
    _ZE_LogFile own{};
    ZES_wstrcpy(own.logfile_name, u"ZEL.LSLOG");
    ZES_wstrcpy(own.table_name, u"ZEL.LS_MIX");
    own.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_STANDALONE;
    ZES_wstrcpy(own.logfile_data_table, u"ZEL.LS_LOG");
    ZES_wstrcpy(own.registration.rowid_column, u"OBJECTID");
    // The shared variant lacks the standalone flag and names no data table, so the rows are picked
    // from the owner's common table by data id 77. The id 3 stored under 78 belongs to another log
    // file and must not appear.
    _ZE_LogFile shared{};
    ZES_wstrcpy(shared.logfile_name, u"ZEL.LSLOG2");
    ZES_wstrcpy(shared.table_name, u"ZEL.LS_MIX");
    shared.flags = DB_LOG_FLAG_TABLE;
    shared.logfile_data_id = 77;
    ZES_wstrcpy(shared.registration.rowid_column, u"OBJECTID");
    WCHAR first[] = u"kind = 1";
    ZE_SQL_CONSTRUCTW kind1{0, nullptr, first};
    // The duplicate 4 counts once, so the own table gives 2 rows with ids 3 to 4. The shared table
    // gives 9 and 12. With the where clause kind = 1 added, both conditions apply and one row
    // remains in each: 3 and 9.
    const struct {
        const char* what;
        _ZE_LogFile* log;
        const ZE_SQL_CONSTRUCTW* construct;
        LONG total, smallest, largest;
    } narrowed[] = {{"own table", &own, nullptr, 2, 3, 4},
                    {"own table, kind 1", &own, &kind1, 1, 3, 3},
                    {"shared table", &shared, nullptr, 2, 9, 12},
                    {"shared table, kind 1", &shared, &kind1, 1, 9, 9}};
    for (const auto& k : narrowed) {
        ASSERT_EQ(S_layer_get_stats_by_logfile(open.conn, 91, k.construct, nullptr, k.log, &st), 0)
            << k.what << open.text();
        EXPECT_EQ(st.counts[10], k.total) << k.what;
        EXPECT_EQ(st.extremes[0], k.smallest) << k.what;
        EXPECT_EQ(st.extremes[1], k.largest) << k.what;
    }
    db_commit_ddlsql(open.conn);
    db.exec("DROP TABLE zel.ls_log; DELETE FROM zel.zel_logfile_data WHERE logfile_data_id IN "
            "(77, 78)");

    // The largest row id includes the entity 77 row, as in the statistics. A table without a
    // row-id column gives -186, and an empty table is a success with 0, not an error.
    LONG fid = -1;
    ASSERT_EQ(DB_layer_get_max_fid(open.conn, 91, &fid), 0) << open.text();
    EXPECT_EQ(fid, 12);
    EXPECT_EQ(DB_layer_get_max_fid(open.conn, 92, &fid), -186);
    ASSERT_TRUE(db.exec("DELETE FROM zel.ls_mix"));
    ASSERT_EQ(DB_layer_get_max_fid(open.conn, 91, &fid), 0);
    EXPECT_EQ(fid, 0);
    db_commit_ddlsql(open.conn);
    db.exec("DROP TABLE zel.ls_mix, zel.ls_norowid");
}

// Updating a layer's definition has to decide what happens to its spatial reference. If no other
// layer uses it, it can be altered in place; if it is shared, the changed layer must move to
// another one so that its neighbour's coordinates keep their meaning.
TEST(Db2LayerDefs, UpdatedDefinitionAndItsSpatialReference) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.lu_a, zel.lu_b; CREATE TABLE "
                        "zel.lu_a (shape db2gse.st_multipolygon); CREATE TABLE zel.lu_b (shape "
                        "db2gse.st_multipolygon)"));
    TestLayer a(95, "LU_A");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const std::string own = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 95");
    // Alone on its reference: the row rewritten, the reference altered in place.
    SgCoordRefSetSrId(a.rec.coordref, std::stoi(own));
    ZES_wstrcpy(a.rec.description, u"renamed");
    // z 4 down to 2 is empty and measures are 1 to 3, in the interleaved order. This replaces the
    // measures 5 to 9 that the insert stored.
    a.rec.zmextent = {4, 1, 2, 3}; // no z range, measures 1..3
    a.rec.layer_flags = 0x40 | 8;  // bit 8 is never stored
    SgCoordRefSetXYClusterTol(a.rec.coordref, 0.5);
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT description, layer_mask, coalesce(minz::text, '-'), minm, maxm, "
                      "srid FROM zel.layers WHERE layer_id = 95"),
              "renamed|64|-|1|3|" + own);
    // The cluster tolerance has no column in the extender's reference table and is kept in an
    // auxiliary table under the same id.
    EXPECT_EQ(db.rows("SELECT xycluster_tol FROM zel.spatial_reference_aux WHERE srs_id = " + own),
              "0.5");
    // A second layer shares the reference; the first, updated with other
    // offsets, moves to a reference of its own, the second stays.
    TestLayer b(96, "LU_B");
    // The first layer's reference now has this tolerance, so the second layer needs the same value
    // to match it. With the default one it would get a reference of its own, and the sharing that
    // this part is about would not arise.
    SgCoordRefSetXYClusterTol(b.rec.coordref, 0.5);
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &b.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT count(DISTINCT srid) FROM zel.layers"), "1");
    // The first layer still carries the shared id with its new offsets. The update must not write
    // them into that reference, or the layer LU_B would silently be placed elsewhere.
    SgCoordRefSetXY(a.rec.coordref, -800, -800, 100);
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const std::string moved = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 95");
    EXPECT_NE(moved, own);
    EXPECT_EQ(db.rows("SELECT srid FROM zel.layers WHERE layer_id = 96"), own);
    EXPECT_EQ(db.rows("SELECT x_offset, x_scale FROM db2gse.gse_spatial_reference_systems WHERE "
                      "srs_id = " +
                      moved),
              "-800|100");
    // A layer that does not exist.
    TestLayer ghost(97, "LU_NONE");
    // The update answers -20 for an unknown id; the rollback discards whatever it did with the
    // reference before finding that out.
    EXPECT_EQ(DB_sp_layers_def_update(open.conn, &ghost.rec), -20);
    db_rollback_ddlsql(open.conn);
    db.exec("DROP TABLE zel.lu_a, zel.lu_b");
}

namespace {

// The registration of the move tests' tables: row-id column ID.
int moveRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    // The structure is cleared even when the table is refused, so a caller that ignores the code
    // sees no stale registration. The name is compared without regard to case and must include the
    // owner; tables other than ZEL.MV_A answer -220.
    std::memset(reg, 0, sizeof *reg);
    if (ZES_wstrcasecmp(table, u"ZEL.MV_A") != 0)
        return -220;
    reg->id = 41;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"MV_A");
    ZES_wstrcpy(reg->rowid_column, u"ID");
    reg->flags = 8; // multiversioned: its adds table is ZEL.A41
    return 0;
}

using Ring = std::vector<SG_POINT>;

// A square polygon stored in the layer's table as the insert streams store it.
// (decorate, when given, adds to the record before it is compressed: an
// annotation, CAD.)
void storeSquare(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t id, const Ring& ring,
                 const char16_t* table = u"ZEL.MV_A", int64_t state = -1,
                 const std::function<void(ZE_SHAPE)>& decorate = nullptr) {
    using namespace db2cli;
    SG_SHAPE sg = nullptr;
    ZE_SHAPE ze = nullptr;
    // Turns the ring into a library shape, then into the engine's shape on the layer's grid,
    // compresses that and sends it through an INSERT. The ASSERT macros leave just this function
    // and not the calling test, so a failure here is reported but the test goes on.
    ASSERT_EQ(SgShapeCreate(layer->coordref, &sg), 0);
    // One part, which begins at point 0; the null arguments leave out z and measures.
    int32_t offsets[1] = {0};
    ASSERT_EQ(
        SgShapeGeneratePolygon(int32_t(ring.size()), 1, offsets, ring.data(), nullptr, nullptr, sg),
        0);
    ASSERT_EQ(ZES_shape_create(layer->coordref, &ze), 0);
    ASSERT_EQ(ZES_shape_from_sg(sg, ze), 0);
    // This has to come before compressing: the compressed record is built from the shape as it is
    // then, and an annotation or CAD part attached later would not be in it.
    if (decorate)
        decorate(ze);
    ASSERT_EQ(ZES_feature_compress(ze, LONG(layer->eflags)), 0);
    // The stream is cleared and given nothing but the layer. The two calls below fill it: the
    // first writes the SQL expression for the shape value into the writer, the second leaves the
    // compressed shape in shape_blob and the annotation's text in anno_text.
    DB_InsertStream ins;
    std::memset(&ins, 0, sizeof ins);
    ins.layer = layer;
    SQLStringBuilder writer{};
    db_SQLstring_reset(&writer);
    ASSERT_EQ(db_insert_shape_writer(nullptr, &ins, &writer), 0);
    ASSERT_EQ(db_insert_shape_blob(nullptr, &ins, ze), 0);
    std::u16string sql = u"INSERT INTO ";
    sql += table;
    // A negative state means the layer's own table. Otherwise the row goes into an adds table,
    // which needs the state as well.
    sql += state < 0 ? u" (ID, SHAPE) VALUES (?, " : u" (ID, ZEL_STATE_ID, SHAPE) VALUES (?, ";
    if (state >= 0)
        sql += std::u16string(1, char16_t(u'0' + state)) + u", ";
    sql += writer.text;
    sql += u")";
    db_SQLstring_free(&writer);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The blob's indicator is its length in bytes, while the text is marked as ending with a zero.
    // These variables are bound by address and must stay alive until the statement has run.
    SQLLEN id_ind = 0, blob_ind = SQLLEN(ins.shape_blob_used), anno_ind = SQL_NTS;
    EXPECT_EQ(db_cli_prepare_stmt(&def, sql.c_str()), 0);
    // The order of the calls is the order of the parameter markers: the id first, then the blob
    // and the annotation text that belong to the expression from the writer. Binding them in
    // another order would send the values to the wrong markers.
    db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    db_cli_bind_by_pos(&def, SQL_C_BINARY, SQL_BLOB, ins.shape_blob_used, ins.shape_blob, blob_ind,
                       &blob_ind);
    db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, ZE_ANNO_TEXT_LEN, ins.anno_text,
                       sizeof ins.anno_text, &anno_ind);
    EXPECT_EQ(db_cli_execute_stmt(&def, 1), 0);
    db_cli_free(&def);
    // The stream's buffers are read when the statement executes, so they are released after it.
    // The shape blob is freed on its own, in addition to what the stream's clean-up does.
    db_insert_free_layer(&ins);
    std::free(ins.shape_blob);
    ZES_shape_free(ze);
    SgShapeFree(sg);
}

// The points of row id read back on ref, in plane units.
Ring readBack(_DB_ConnectionRecord* conn, int32_t id, SG_COORDREF ref, LONG eflags,
              const char* from = "ZEL.MV_A WHERE ID = %d") {
    using namespace db2cli;
    // Reads a shape in the engine's record form, uncompresses it and converts its grid integers
    // back to plane units. The caller passes the reference on which the row is stored; on another
    // one the numbers would come out shifted or scaled. As it returns a value, it can use the
    // EXPECT macros but not the ASSERT ones.
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The text in from is a printf format with one %d for the id, so a caller can add a condition,
    // such as the state in an adds table.
    const std::string format = std::string("SELECT DB2GSE.AsZel(SHAPE) FROM ") + from;
    char text[160];
    std::snprintf(text, sizeof text, format.c_str(), int(id));
    WCHAR sql[160];
    ZES_WCharsFromAChars(sql, text, -1);
    std::vector<unsigned char> b(1 << 16);
    SQLLEN ind = 0;
    EXPECT_EQ(db_cli_prepare_stmt(&def, sql), 0);
    db_cli_define_by_pos(&def, SQL_C_BINARY, b.data(), SQLLEN(b.size()), &ind);
    EXPECT_EQ(db_cli_execute_fetch(&def), 0);
    db_cli_free(&def);
    Ring out;
    // Too short to hold a shape. A NULL shape ends here as well, as its indicator is negative, and
    // an empty ring makes the size comparison in expectSameRing fail clearly.
    if (ind <= 16)
        return out;
    LONG points = 0, entity = 0;
    // The inner call reads the number of points and returns the position after it, where the outer
    // one reads the entity code. Both lie in the first 8 bytes; the compressed record follows from
    // byte 8, which is why 8 is subtracted from the size below.
    ZES_decode_varLONG(ZES_decode_varLONG(b.data(), &points), &entity);
    ZE_SHAPE ze = nullptr;
    ZES_shape_create(ref, &ze);
    EXPECT_EQ(ZES_comp_feature_alloc_by_size(ze, eflags, LONG(ind - 8)), 0);
    std::memcpy(ze->comp, b.data() + 8, size_t(ind - 8));
    // The number of points and the entity code are not taken from the compressed bytes but set by
    // hand, and this must happen before uncompressing.
    ze->numofpts = points;
    ze->entity = SHORT(entity);
    EXPECT_EQ(ZES_feature_uncompress(1, ze, nullptr), 0);
    double fx = 0, fy = 0, units = 1;
    SgCoordRefGetXY(ref, &fx, &fy, &units);
    // Points are stored as x, y pairs of integers. The way back is x / units + origin: 410123 /
    // 1000 - 400 = 10.123.
    for (LONG i = 0; i < ze->numofpts; ++i)
        out.push_back(
            {double(ze->pts[2 * i]) / units + fx, double(ze->pts[2 * i + 1]) / units + fy});
    ZES_shape_free(ze);
    return out;
}

// The ring's points are those of want, each within tolerance, in any starting
// vertex and direction the library gave the ring.
void expectSameRing(const Ring& got, const Ring& want, double tolerance, const char* what) {
    // The sizes must agree first, since the loop below looks for the wanted points among those
    // read and would not notice extra ones. Order isn't checked; the closing point repeats the
    // first and finds the same partner.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (const SG_POINT& p : want) {
        bool found = false;
        for (const SG_POINT& q : got)
            found =
                found || (std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance);
        EXPECT_TRUE(found) << what << ": " << p.x << ", " << p.y;
    }
}

Ring square(double x, double y, double side) {
    // Five points, counterclockwise from the lower left corner, with the first one repeated to
    // close the ring.
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

} // namespace

TEST(Db2LayerDefs, MovedShapesFollowTheNewGrid) {
    // Changes the grid of a multiversioned layer with stored shapes, once unsuccessfully and once
    // successfully. After the failure everything must be as before; after the success the shapes
    // in the table and in its adds table are on the new grid, with their places unchanged within
    // its resolution.
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.mv_a, zel.a41; CREATE TABLE "
                        "zel.mv_a (id integer, shape db2gse.st_multipolygon); CREATE TABLE "
                        "zel.a41 (id integer, shape db2gse.st_multipolygon, zel_state_id bigint)"));
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(moveRegistration);
    TestLayer a(98, "MV_A");
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const std::string before = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 98");
    int32_t old_srid = 0;
    SgCoordRefGetSrId(a.rec.coordref, &old_srid);
    // The coordinates are chosen for the grids below. The first square has three decimals, so it
    // is rounded on the coarser grid, and the second has negative coordinates, so it falls outside
    // a grid that begins at 0.
    const Ring first = square(10.123, 20.457, 5.5), second = square(-150.25, -90.5, 2);
    storeSquare(open.conn, &a.rec, 1, first);
    storeSquare(open.conn, &a.rec, 2, second);
    // Row 1 edited in two states of the multiversioned table.
    const Ring edit3 = square(30.25, 40.75, 1), edit5 = square(50.5, 60.125, 2.5);
    // The same row id in two states: both edits must be moved, and each must keep its own
    // geometry. The state's digit goes into the statement.
    storeSquare(open.conn, &a.rec, 1, edit3, u"ZEL.A41", 3);
    storeSquare(open.conn, &a.rec, 1, edit5, u"ZEL.A41", 5);
    db_commit_ddlsql(open.conn);
    const char* state3 = "ZEL.A41 WHERE ID = %d AND ZEL_STATE_ID = 3";
    const char* state5 = "ZEL.A41 WHERE ID = %d AND ZEL_STATE_ID = 5";
    // The business table's check, copied to the adds table as registering
    // copies it, and the spatial indexes of both tables: set aside while the
    // shapes move, there again after, whether the move succeeds or not.
    ASSERT_TRUE(db.exec("SET ROLE zel; ALTER TABLE zel.mv_a ADD CHECK (id > 0)"));
    ASSERT_EQ(db_table_duplicate_check_constraints(open.conn, u"ZEL.MV_A", u"ZEL.A41"), 0)
        << open.text();
    ASSERT_EQ(DB_layer_enable_attr_indices(open.conn, &a.rec), 0) << open.text();
    ASSERT_EQ(DB_layer_enable_adds_indices(open.conn, &a.rec, 41), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // Joins the adds table's check constraint and the state of both indexes into one text, taken
    // before the move and compared after the failure and after the success.
    const auto setAside = [&db] {
        return db.rows("SELECT string_agg(text, ';') FROM syscat.checks WHERE tabname = 'A41'") +
               "/" + indexState(db, "a98_ix1") + "/" + indexState(db, "a98_ix1_a");
    };
    const std::string aside = setAside();
    EXPECT_EQ(aside, "(id > 0)/1/{250,1000,0}/1/{250,1000,0}");

    // A grid whose origin leaves the second square outside: nothing moves.
    SgCoordRefSetSrId(a.rec.coordref, 0);
    // From origin 0, 0 there is no place for the second square at -150.25, -90.5. One shape that
    // doesn't fit must stop the whole move, although the first would fit.
    SgCoordRefSetXY(a.rec.coordref, 0, 0, 100);
    a.rec.layer_flags = 0x40 | 8;
    // Just the failure is required here, not a particular code.
    EXPECT_NE(DB_sp_layers_def_update(open.conn, &a.rec), 0);
    db_rollback_ddlsql(open.conn);
    EXPECT_EQ(db.rows("SELECT srid FROM zel.layers WHERE layer_id = 98"), before);
    EXPECT_EQ(db.rows("SELECT srs_id FROM db2gse.st_geometry_columns WHERE table_name = 'MV_A'"),
              before);
    _ZE_LayerRecord* cached = nullptr;
    // The test's own record now holds the rejected grid, so the shapes are decoded with the
    // reference from the cache, which must still be the old one. The tolerance of 0.001 is one
    // unit of that grid.
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 98, &cached), 0);
    expectSameRing(readBack(open.conn, 1, cached->coordref, LONG(a.rec.eflags)), first, 1e-3,
                   "kept first");
    expectSameRing(readBack(open.conn, 2, cached->coordref, LONG(a.rec.eflags)), second, 1e-3,
                   "kept second");
    EXPECT_EQ(setAside(), aside);

    // Another origin and scale of the same system: every shape on the new
    // grid, its points within the new resolution.
    SgCoordRefSetSrId(a.rec.coordref, 0);
    // This grid begins far enough down for both squares but is ten times coarser, with a
    // resolution of 0.01. The x of 10.123 becomes 101012 units, which reads back as 10.12.
    SgCoordRefSetXY(a.rec.coordref, -1000, -1000, 100);
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const std::string after = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 98");
    EXPECT_NE(after, before);
    // The record's flags were 0x48, and 64 is stored: bit 8 is dropped by the update here as well.
    EXPECT_EQ(db.rows("SELECT layer_mask FROM zel.layers WHERE layer_id = 98"), "64");
    // The reference id inside each stored shape has to change along with its coordinates; a shape
    // left with the old id would be read on the wrong grid. The next line asks the same of the
    // adds table.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.mv_a WHERE (shape).srid = " + after), "2");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.a41 WHERE (shape).srid = " + after), "2");
    EXPECT_EQ(db.rows("SELECT srs_id FROM db2gse.st_geometry_columns WHERE table_name = 'MV_A'"),
              after);
    EXPECT_EQ(db.rows("SELECT x_offset, x_scale FROM db2gse.gse_spatial_reference_systems WHERE "
                      "srs_id = " +
                      after),
              "-1000|100");
    // Rounding to the nearest grid point moves a coordinate by at most half a unit, 0.005. The
    // extra 1e-9 allows for floating-point error at exactly half.
    expectSameRing(readBack(open.conn, 1, a.rec.coordref, LONG(a.rec.eflags)), first, 0.005 + 1e-9,
                   "moved first");
    expectSameRing(readBack(open.conn, 2, a.rec.coordref, LONG(a.rec.eflags)), second, 0.005 + 1e-9,
                   "moved second");
    expectSameRing(readBack(open.conn, 1, a.rec.coordref, LONG(a.rec.eflags), state3), edit3,
                   0.005 + 1e-9, "moved state 3");
    expectSameRing(readBack(open.conn, 1, a.rec.coordref, LONG(a.rec.eflags), state5), edit5,
                   0.005 + 1e-9, "moved state 5");
    // The envelope kept beside the geometry must be rewritten too, as the index is built on it:
    // minx 10.123 becomes 10.12 and maxy 20.457 + 5.5 = 25.957 becomes 25.96.
    EXPECT_EQ(db.rows("SELECT round(minx::numeric, 2), round(maxy::numeric, 2) FROM (SELECT "
                      "(shape).minx, (shape).maxy FROM zel.mv_a WHERE id = 1) s"),
              "10.12|25.96");
    EXPECT_EQ(setAside(), aside);
    // The rebuilt index serves a box search on the moved shapes.
    EXPECT_EQ(db.rows("SET enable_seqscan = off; SELECT id FROM zel.mv_a WHERE "
                      "box(point((shape).minx, (shape).miny), point((shape).maxx, (shape).maxy)) "
                      "&& box(point(-149, -89), point(-147, -88))"),
              "2");
    // Ends the transaction in which the shapes were read; a lock it still held on the tables would
    // make the DROP from the other session wait.
    db_rollback_ddlsql(open.conn);
    db.exec("DROP TABLE zel.mv_a, zel.a41");
    (void)old_srid;
}

TEST(Db2LayerDefs, MovedShapesProjectedIntoAnotherSystem) {
    // Here the coordinate system changes and not just the grid, so the points themselves must be
    // recalculated. The expected places are computed in the test with PROJ directly, from the
    // coordinates originally stored.
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.mv_a, zel.a41; CREATE TABLE "
                        "zel.mv_a (id integer, shape db2gse.st_multipolygon); CREATE TABLE "
                        "zel.a41 (id integer, shape db2gse.st_multipolygon, zel_state_id bigint)"));
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(moveRegistration);
    TestLayer a(99, "MV_A");
    // Degrees with a million units each, so the corners, multiples of 0.25, are stored without
    // rounding and any difference afterwards comes from the projection and the new grid.
    ASSERT_EQ(SgCoordRefSetById(a.rec.coordref, 4326), 0);
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -400, -400, 1000000), 0);
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const Ring first = square(10.5, 45.25, 1), second = square(-73.75, 40.5, 0.25);
    storeSquare(open.conn, &a.rec, 1, first);
    storeSquare(open.conn, &a.rec, 2, second);
    db_commit_ddlsql(open.conn);

    // Into web mercator on a centimetre grid: each point where PROJ puts it.
    SgCoordRefSetSrId(a.rec.coordref, 0);
    ASSERT_EQ(SgCoordRefSetById(a.rec.coordref, 3857), 0);
    // Web mercator reaches about 20037508 metres to either side of 0, so an origin of -21000000
    // keeps both squares on the grid. A scale of 100 gives centimetres.
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -21000000, -21000000, 100), 0);
    a.rec.layer_flags = 0x40 | 8;
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:3857", nullptr);
    ASSERT_NE(raw, nullptr);
    // EPSG:4326 is defined with latitude first. The normalised transformation takes x as longitude
    // and y as latitude, as the rings have them. It is a new object, so the raw one can be
    // destroyed at once.
    PJ* pj = proj_normalize_for_visualization(ctx, raw);
    proj_destroy(raw);
    ASSERT_NE(pj, nullptr);
    for (const auto& [id, ring] : {std::pair<int32_t, Ring>{1, first}, {2, second}}) {
        Ring want;
        for (const SG_POINT& p : ring) {
            const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(p.x, p.y, 0, 0));
            want.push_back({c.xy.x, c.xy.y});
        }
        // The tolerance is one unit of the new grid, 0.01 metres.
        expectSameRing(readBack(open.conn, id, a.rec.coordref, LONG(a.rec.eflags)), want, 0.01,
                       id == 1 ? "projected first" : "projected second");
    }
    // The transformation belongs to the context and has to go first.
    proj_destroy(pj);
    proj_context_destroy(ctx);
    const std::string srid = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 99");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.mv_a WHERE (shape).srid = " + srid), "2");
    EXPECT_EQ(db.rows("SELECT srs_id FROM db2gse.st_geometry_columns WHERE table_name = 'MV_A'"),
              srid);
    db_rollback_ddlsql(open.conn);
    db.exec("DROP TABLE zel.mv_a, zel.a41");
}

// A layer first moved onto another grid of its coordinate system, then
// projected into another system: the second move starts from the reference
// the first one stored, and every point lands where PROJ puts it.
TEST(Db2LayerDefs, ShapesMovedToAnotherGridAndThenProjected) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.mv_a, zel.a41; CREATE TABLE "
                        "zel.mv_a (id integer, shape db2gse.st_multipolygon); CREATE TABLE "
                        "zel.a41 (id integer, shape db2gse.st_multipolygon, zel_state_id bigint)"));
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(moveRegistration);
    // The same geographic start as for a direct projection, but the shapes go through an
    // intermediate grid, so an error in the reference stored by the first move would show up in
    // the second.
    TestLayer a(97, "MV_A");
    ASSERT_EQ(SgCoordRefSetById(a.rec.coordref, 4326), 0);
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -400, -400, 1000000), 0);
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    const Ring first = square(10.5, 45.25, 1), second = square(-73.75, 40.5, 0.25);
    storeSquare(open.conn, &a.rec, 1, first);
    storeSquare(open.conn, &a.rec, 2, second);
    db_commit_ddlsql(open.conn);

    // Another grid of the same system.
    SgCoordRefSetSrId(a.rec.coordref, 0);
    // A resolution of 0.00001 degrees. The corners are multiples of 0.25 and still fall exactly on
    // it: (10.5 + 200) * 100000 = 21050000. A coordinate rounded here by half a unit would end up
    // about half a metre away in web mercator, far beyond the tolerance below.
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -200, -200, 100000), 0);
    a.rec.layer_flags = 0x40 | 8;
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    expectSameRing(readBack(open.conn, 1, a.rec.coordref, LONG(a.rec.eflags)), first, 1e-5 + 1e-9,
                   "regridded first");

    // Then into web mercator on a centimetre grid.
    SgCoordRefSetSrId(a.rec.coordref, 0);
    // The id was cleared again just before: the first update's reference must be the starting
    // point of this move, not its target.
    ASSERT_EQ(SgCoordRefSetById(a.rec.coordref, 3857), 0);
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -21000000, -21000000, 100), 0);
    a.rec.layer_flags = 0x40 | 8;
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:3857", nullptr);
    ASSERT_NE(raw, nullptr);
    PJ* pj = proj_normalize_for_visualization(ctx, raw);
    proj_destroy(raw);
    ASSERT_NE(pj, nullptr);
    for (const auto& [id, ring] : {std::pair<int32_t, Ring>{1, first}, {2, second}}) {
        Ring want;
        for (const SG_POINT& p : ring) {
            const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(p.x, p.y, 0, 0));
            want.push_back({c.xy.x, c.xy.y});
        }
        // Two units of the centimetre grid are allowed here.
        expectSameRing(readBack(open.conn, id, a.rec.coordref, LONG(a.rec.eflags)), want, 0.02,
                       id == 1 ? "projected first" : "projected second");
    }
    proj_destroy(pj);
    proj_context_destroy(ctx);
    const std::string srid = db.rows("SELECT srid FROM zel.layers WHERE layer_id = 97");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.mv_a WHERE (shape).srid = " + srid), "2");
    db_rollback_ddlsql(open.conn);
    db.exec("DROP TABLE zel.mv_a, zel.a41");
}

// Shapes with an annotation and CAD projected into another system: each
// keeps its annotation's text and height, its placement and leader are
// projected as the shape is, its CAD bytes stay as they were; a shape
// without either is written back without. (The move onto another grid of
// the same system: ClZlxBind.ARaisedLayerExportsItsAnnotatedAndCadShapes.)
TEST(Db2LayerDefs, MovedShapesKeepTheirAnnotationAndCad) {
    GSE_OPEN(db, open);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.mv_a, zel.a41; CREATE TABLE "
                        "zel.mv_a (id integer, shape db2gse.st_multipolygon); CREATE TABLE "
                        "zel.a41 (id integer, shape db2gse.st_multipolygon, zel_state_id bigint)"));
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(moveRegistration);
    TestLayer a(97, "MV_A");
    // The layer must permit annotation and CAD parts, and the same flags are used when the records
    // are compressed and read back.
    a.rec.eflags |= ZE_EFLAG_ANNOTATION | ZE_EFLAG_CAD;
    ASSERT_EQ(SgCoordRefSetById(a.rec.coordref, 4326), 0);
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -400, -400, 1000000), 0);
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // The placement at (10.75, 45.5) and a leader from (10.5, 45.25) to it,
    // in the layer's system units.
    auto onGrid = [](ZE_SHAPE part, const std::vector<SG_POINT>& points, SG_COORDREF ref) {
        double fx = 0, fy = 0, units = 1;
        SgCoordRefGetXY(ref, &fx, &fy, &units);
        ASSERT_EQ(ZES_shape_allocate(part, LONG(points.size()), 0, 0), 0);
        part->numofpts = LONG(points.size());
        part->entity = SHORT(points.size() == 1 ? ZE_POINT_SHAPE : ZE_SIMPLE_LINE_SHAPE);
        for (size_t i = 0; i < points.size(); ++i) {
            part->pts[2 * i] = ZE_INT64(std::llround((points[i].x - fx) * units));
            part->pts[2 * i + 1] = ZE_INT64(std::llround((points[i].y - fy) * units));
        }
    };
    const std::string cad = "cad bytes of row 1";
    storeSquare(open.conn, &a.rec, 1, square(10.5, 45.25, 1), u"ZEL.MV_A", -1, [&](ZE_SHAPE ze) {
        // Runs inside storeSquare, after the polygon is converted and before it is compressed. The
        // annotation's shapes are created without a reference of their own; their numbers are on
        // the layer's grid already. They are not freed here, as they belong to the polygon's shape
        // from now on.
        ASSERT_EQ(ZES_anno_create(&ze->anno), 0);
        ZES_wstrcpy(ze->anno->text, u"label one");
        ze->anno->height = 2.5;
        ASSERT_EQ(ZES_shape_create(nullptr, &ze->anno->placement), 0);
        onGrid(ze->anno->placement, {{10.75, 45.5}}, a.rec.coordref);
        ASSERT_EQ(ZES_shape_create(nullptr, &ze->anno->leader_line), 0);
        onGrid(ze->anno->leader_line, {{10.5, 45.25}, {10.75, 45.5}}, a.rec.coordref);
        ASSERT_EQ(ZES_cad_create(&ze->cad), 0);
        ASSERT_EQ(ZES_cad_allocate_buffer(ze->cad, LONG(cad.size())), 0);
        std::memcpy(ze->cad->data, cad.data(), cad.size());
        // The allocation sets aside room, and the length says how much of it is used.
        ze->cad->length = LONG(cad.size());
    });
    storeSquare(open.conn, &a.rec, 2, square(-73.75, 40.5, 0.25));
    db_commit_ddlsql(open.conn);

    // Row id's record as stored, with its annotation and CAD, in plane units
    // of ref: "text|height|placement|leader|cad" ("-" for a part it lacks).
    auto stored = [&](int32_t id, SG_COORDREF ref, LONG eflags) {
        using namespace db2cli;
        // Reads both the annotation text, through its own SQL function, and the whole record, and
        // writes them as one comparable line. The text comes from the column value and the other
        // parts from the uncompressed record, so the two ways of storing an annotation are checked
        // together.
        DB_CLI_DEF def;
        db_cli_init(open.conn, &def);
        char text[160];
        std::snprintf(text, sizeof text,
                      "SELECT DB2GSE.ZelAnnotation(SHAPE), DB2GSE.AsZel(SHAPE) FROM ZEL.MV_A "
                      "WHERE ID = %d",
                      int(id));
        WCHAR sql[160];
        ZES_WCharsFromAChars(sql, text, -1);
        WCHAR label[ZE_ANNO_TEXT_LEN + 1] = {0};
        std::vector<unsigned char> b(1 << 16);
        SQLLEN label_ind = 0, ind = 0;
        EXPECT_EQ(db_cli_prepare_stmt(&def, sql), 0);
        db_cli_define_by_pos(&def, SQL_C_WCHAR, label, sizeof label, &label_ind);
        db_cli_define_by_pos(&def, SQL_C_BINARY, b.data(), SQLLEN(b.size()), &ind);
        EXPECT_EQ(db_cli_execute_fetch(&def), 0);
        db_cli_free(&def);
        // NULL is shown as '-', which sets a row without an annotation apart from one with an
        // empty text. Copying character by character is enough for the plain ASCII label used
        // here.
        std::string out =
            label_ind == SQL_NULL_DATA ? "-" : std::string(label, label + ZES_wstrlen(label));
        if (ind <= 16)
            return out + "|<no shape>";
        LONG points = 0, entity = 0;
        ZES_decode_varLONG(ZES_decode_varLONG(b.data(), &points), &entity);
        ZE_SHAPE ze = nullptr;
        ZES_shape_create(ref, &ze);
        // The annotation and CAD holders are created before uncompressing, so that there is
        // somewhere to put those parts. readBack leaves them out, as it wants the polygon's points
        // alone.
        ZES_anno_create(&ze->anno);
        ZES_cad_create(&ze->cad);
        EXPECT_EQ(ZES_comp_feature_alloc_by_size(ze, eflags, LONG(ind - 8)), 0);
        std::memcpy(ze->comp, b.data() + 8, size_t(ind - 8));
        ze->numofpts = points;
        ze->entity = SHORT(entity);
        EXPECT_EQ(ZES_feature_uncompress(0, ze, nullptr), 0);
        double fx = 0, fy = 0, units = 1;
        SgCoordRefGetXY(ref, &fx, &fy, &units);
        // Formats a part's points with two decimals, "x y" joined by ';'. A missing or empty part
        // gives '-'.
        auto part = [&](ZE_SHAPE p) {
            if (p == nullptr || p->numofpts <= 0)
                return std::string("-");
            std::string t;
            char one[64];
            for (LONG i = 0; i < p->numofpts; ++i) {
                std::snprintf(one, sizeof one, "%s%.2f %.2f", i ? ";" : "",
                              double(p->pts[2 * i]) / units + fx,
                              double(p->pts[2 * i + 1]) / units + fy);
                t += one;
            }
            return t;
        };
        // The holder exists for any row at this point, so its pointer says nothing. The bit in the
        // record tells whether an annotation was really stored.
        const bool anno = (ze->comp[5] & 4) != 0;
        char height[32];
        std::snprintf(height, sizeof height, "%g", anno ? ze->anno->height : 0.0);
        out += "|" + std::string(anno ? height : "-") + "|" +
               (anno ? part(ze->anno->placement) : "-") + "|" +
               (anno ? part(ze->anno->leader_line) : "-") + "|" +
               (ze->cad->length > 0 ? std::string(reinterpret_cast<const char*>(ze->cad->data),
                                                  size_t(ze->cad->length))
                                    : "-");
        ZES_shape_free(ze);
        return out;
    };
    // Checked before the move, so that a difference afterwards can't be blamed on how the record
    // was stored or read. Row 2 must have '-' in each of its five places.
    EXPECT_EQ(stored(1, a.rec.coordref, LONG(a.rec.eflags)),
              "label one|2.5|10.75 45.50|10.50 45.25;10.75 45.50|" + cad);
    EXPECT_EQ(stored(2, a.rec.coordref, LONG(a.rec.eflags)), "-|-|-|-|-");

    // Into web mercator: the placement and leader where PROJ puts them.
    SgCoordRefSetSrId(a.rec.coordref, 0);
    ASSERT_EQ(SgCoordRefSetById(a.rec.coordref, 3857), 0);
    ASSERT_EQ(SgCoordRefSetXY(a.rec.coordref, -21000000, -21000000, 100), 0);
    a.rec.layer_flags = 0x40 | 8;
    ASSERT_EQ(DB_sp_layers_def_update(open.conn, &a.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "EPSG:3857", nullptr);
    ASSERT_NE(raw, nullptr);
    PJ* pj = proj_normalize_for_visualization(ctx, raw);
    proj_destroy(raw);
    ASSERT_NE(pj, nullptr);
    // Formats a point exactly as stored does, with two decimals, which is also the resolution of
    // the centimetre grid, so the texts can be compared directly.
    auto projected = [&](double x, double y) {
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(x, y, 0, 0));
        char one[64];
        std::snprintf(one, sizeof one, "%.2f %.2f", c.xy.x, c.xy.y);
        return std::string(one);
    };
    // The text, the height of 2.5 and the CAD bytes must be the same as before, although the units
    // have changed from degrees to metres; just the placement and the leader have new coordinates.
    EXPECT_EQ(stored(1, a.rec.coordref, LONG(a.rec.eflags)),
              "label one|2.5|" + projected(10.75, 45.5) + "|" + projected(10.5, 45.25) + ";" +
                  projected(10.75, 45.5) + "|" + cad);
    EXPECT_EQ(stored(2, a.rec.coordref, LONG(a.rec.eflags)), "-|-|-|-|-");
    proj_destroy(pj);
    proj_context_destroy(ctx);
    db_rollback_ddlsql(open.conn);
    db.exec("DROP TABLE zel.mv_a, zel.a41");
}

// Replaces the rename procedure by one that returns a chosen message code, which allows each code
// to be tried without causing the real condition. For other ids it still renames the layer and
// answers -20020 when there is none.
TEST(Db2LayerDefs, ProcedureMessageCodesMapToEngineCodes) {
    GSE_OPEN(db, open);
    // The rename answers a layer id of -20000 or less with that message code.
    ASSERT_TRUE(db.exec(
        "CREATE OR REPLACE PROCEDURE zel.zel_rename_layer(in_table varchar, in_id integer, "
        "INOUT msgcode integer, INOUT reserved varchar) LANGUAGE plpgsql AS $$ BEGIN msgcode := "
        "0; reserved := NULL; IF in_id <= -20000 THEN msgcode := in_id; reserved := 'refused'; "
        "RETURN; END IF; UPDATE zel.layers SET table_name = in_table WHERE layer_id = in_id; IF "
        "NOT FOUND THEN msgcode := -20020; END IF; END $$"));
    // From -20998 to -20001 a message code is the engine's own, and 20000 is added: -20998 gives
    // -998, -20001 gives -1. The values just outside, -20999 and -20000, are treated as database
    // errors: the engine's code is -51, and the original number is kept as the database code.
    struct Case {
        LONG code;
        int rc, database_code;
    } cases[] = {{-20998, -998, 0}, {-20001, -1, 0}, {-20999, -51, -20999}, {-20000, -51, -20000}};
    for (const Case& c : cases) {
        EXPECT_EQ(DB_sp_layers_def_change_table_name(open.conn, c.code, u"X"), c.rc) << c.code;
        EXPECT_EQ(open.conn->xerr.zel_error, c.rc);
        EXPECT_EQ(open.conn->xerr.ext_error, c.database_code);
        EXPECT_EQ(narrow(open.conn->xerr.err_msg1),
                  "Error executing stored procedure ZEL.zel_rename_layer");
    }
    db_rollback_ddlsql(open.conn);
}

} // namespace

namespace {

// The registration of LF_PTS in the connection's database (upper case).
int fidRegistrationById(void* ctx, LONG id, ZE_REGINFO* reg) {
    // Id 5 is the one that the lookup by name hands out, so the two callbacks together lead from
    // the table's name to this full registration. Other ids answer -220.
    if (id != 5)
        return -220;
    *reg = ZE_REGINFO{};
    reg->id = 5;
    // The context is the connection, because the tests store it as server_ctx. The database name
    // is taken from it and put into upper case below, so the registration agrees with the database
    // in use whatever the cluster calls it.
    ZES_wstrcpy(reg->database, static_cast<_DB_ConnectionRecord*>(ctx)->current_database);
    for (WCHAR* c = reg->database; *c != 0; ++c)
        *c = static_cast<WCHAR>(std::toupper(*c));
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"LF_PTS");
    // A row-id column that the engine maintains (1 and 2) and a layer on the table (4).
    reg->flags = 0x1 | 0x2 | 0x4;
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    reg->minimum_id = 1;
    return 0;
}

// A layer's feature ids: its table's generator is made above the largest
// id in use (the minimum id when that is larger) on the first request, and
// the ids come one by one from the server's cached block; a set-up on a
// layer whose generator exists changes nothing.
TEST(Db2LayerIds, FeatureIdsComeFromTheTablesGeneratorAboveTheIdsInUse) {
    // The ids in use are 3 and 17, so the generator must begin at 18. The rows have no shapes; the
    // row ids alone matter.
    GSE_OPEN(db, open);
    // The two callbacks work as a pair: the layer's table name gives registration 5, and that id
    // gives its details.
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(statsRegistration);
    open.conn->server_link.CB_registration_get_by_id =
        reinterpret_cast<DB_ServerCallback>(fidRegistrationById);
    open.conn->server_link.server_ctx = open.conn;
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.lf_pts, zel.i5; CREATE TABLE "
                        "zel.lf_pts (objectid integer, shape db2gse.st_geometry); INSERT INTO "
                        "zel.lf_pts VALUES (3, NULL), (17, NULL)"));
    ZE_REGINFO reg{};
    ASSERT_EQ(fidRegistrationById(open.conn, 5, &reg), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(open.conn, &reg), 0) << open.text();
    TestLayer l(94, "LF_PTS");
    l.rec.database[0] = 0; // the connection's database
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    SharedStateHandle h{};
    h.connection = open.conn;
    // The largest id in use is 17 and the registration's minimum id is 1, so 18 comes first. This
    // first request also creates the generator, the table i5 named after the registration id.
    EXPECT_EQ(SM_layer_get_fid_range(&h, 94, 1), 18) << open.text();
    EXPECT_EQ(SM_layer_get_fid_range(&h, 94, 1), 19);
    // One id is given per request; a request for two is refused with -83.
    EXPECT_EQ(SM_layer_get_fid_range(&h, 94, 2), -83);
    // The generator's row holds the next id to reserve. It stands at 418 although just 18 and 19
    // were given out, because the first request reserved a block of 400 ids, 18 to 417, and the
    // second was answered from that block without touching the table.
    EXPECT_EQ(db.rows("SELECT base_id FROM zel.i5 WHERE id_type = 2 AND num_ids = -1"), "418");
    // The generator exists: the start's callback is not asked.
    EXPECT_EQ(SM_layer_set_fid_start(
                  &h, 94, [](void*, int32_t) { return -999; }, nullptr),
              0);
    EXPECT_EQ(SM_layer_clear_fids(&h, 94), 0) << open.text();
    // The registrations that the handle took while serving ids are handed back before the test
    // removes their rows.
    SM_registrations_give_back(&h);
    db_commit_ddlsql(open.conn);
    db.exec("DELETE FROM zel.table_registry; DELETE FROM zel.layers; DROP TABLE zel.lf_pts, "
            "zel.i5");
}

// A server without the shared state draws each feature id straight from
// the table's generator: made above the ids in use on the first id, and
// shared with the servers that draw blocks from it, so that no id goes out
// twice; a missing generator of another user's layer is not made.
TEST(Db2LayerIds, FeatureIdsWithoutTheSharedStateComeFromTheSameGenerator) {
    // Draws ids directly from the generator table and then through a shared block, to show that
    // both ways continue the same series.
    GSE_OPEN(db, open);
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(statsRegistration);
    open.conn->server_link.CB_registration_get_by_id =
        reinterpret_cast<DB_ServerCallback>(fidRegistrationById);
    open.conn->server_link.server_ctx = open.conn;
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE IF EXISTS zel.lf_pts, zel.i5; CREATE TABLE "
                        "zel.lf_pts (objectid integer, shape db2gse.st_geometry); INSERT INTO "
                        "zel.lf_pts VALUES (3, NULL), (17, NULL)"));
    ZE_REGINFO reg{};
    ASSERT_EQ(fidRegistrationById(open.conn, 5, &reg), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(open.conn, &reg), 0) << open.text();
    // A second registration for the same table name under another owner, which makes the other
    // user's layer a known one. Its refusal then comes from the ownership and not from a missing
    // registration.
    ZE_REGINFO theirs = reg;
    theirs.id = 6;
    ZES_wstrcpy(theirs.owner, u"SOMEONE");
    ASSERT_EQ(DB_sp_registry_def_insert(open.conn, &theirs), 0) << open.text();
    TestLayer l(94, "LF_PTS");
    l.rec.database[0] = 0; // the connection's database
    ASSERT_EQ(DB_sp_layers_def_insert(open.conn, &l.rec), 0) << open.text();
    db_commit_ddlsql(open.conn);
    // Another user's layer: its generator is not made here.
    TestLayer other(95, "LF_PTS");
    other.rec.database[0] = 0;
    ZES_wstrcpy(other.rec.owner, u"SOMEONE");
    uint32_t id = 0;
    EXPECT_EQ(DBS_layer_draw_feature_id(open.conn, &other.rec, &id), -51);
    // The query looks for both names, i5 and i6, so it would also notice a generator made under
    // the wrong registration. It has to run before the first successful draw creates i5.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_tables WHERE tablename IN ('i5', 'i6')"), "0");
    EXPECT_EQ(DBS_layer_draw_feature_id(open.conn, &l.rec, &id), 0) << open.text();
    // The generator was made on this first draw, above the 17 in use. Each draw takes a single id,
    // so the table moves on by one each time.
    EXPECT_EQ(id, 18u);
    EXPECT_EQ(DBS_layer_draw_feature_id(open.conn, &l.rec, &id), 0);
    EXPECT_EQ(id, 19u);
    // A server with the shared state takes its block after them, and the
    // next single id comes after that block.
    SharedStateHandle h{};
    h.connection = open.conn;
    // The block begins after the two single ids and covers 400 of them, 20 to 419. The next single
    // id is therefore 420, though most of the block has not been given out.
    EXPECT_EQ(SM_layer_get_fid_range(&h, 94, 1), 20) << open.text();
    EXPECT_EQ(DBS_layer_draw_feature_id(open.conn, &l.rec, &id), 0);
    EXPECT_EQ(id, 420u);
    // A missing connection is reported by its own code.
    EXPECT_EQ(DBS_layer_draw_feature_id(nullptr, &l.rec, &id), ZE_INVALID_POINTER);
    SM_registrations_give_back(&h);
    db_commit_ddlsql(open.conn);
    db.exec("DELETE FROM zel.table_registry; DELETE FROM zel.layers; DROP TABLE zel.lf_pts, "
            "zel.i5");
}

} // namespace
