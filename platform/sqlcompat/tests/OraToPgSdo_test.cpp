// The rules of the geometry layers' texts: the spatial index, the geometry
// packages named through their owner, attributes read through a column.

#include <gtest/gtest.h>

#include "OraToPg.h"

using namespace sqlcompat;

// Checks how translateOracle turns statements on geometry columns into PostgreSQL text: index
// creation, calls into geometry packages and reads of a geometry's attributes. A table of pairs is
// walked first and compared exactly, then two index statements that no rule accepts must be
// refused. The index type named after INDEXTYPE IS decides the form: MDSYS.SPATIAL_INDEX gives a
// plain gist index, while ST_SPATIAL_INDEX gives a DO block that builds the index and notes its
// parameters.
TEST(OraToPgSdo, TranslatesByRule) {
    struct Case {
        const char* oracle;
        const char* pg;
    } cases[] = {
        {"CREATE INDEX ALICE.A7_IX1 ON ALICE.ROADS(SHAPE) INDEXTYPE IS MDSYS.SPATIAL_INDEX  "
         "PARAMETERS('SDO_MAXLEVEL = 30,SDO_COMMIT_INTERVAL = 100, T')",
         "CREATE INDEX A7_IX1 ON ALICE.ROADS USING gist (mdsys.sdo_geom(SHAPE))"},
        {"CREATE INDEX A7_IX1 ON ROADS(SHAPE) INDEXTYPE IS MDSYS.SPATIAL_INDEX ",
         "CREATE INDEX A7_IX1 ON ROADS USING gist (mdsys.sdo_geom(SHAPE))"},
        {"CREATE INDEX A7_SX ON ALICE.ROADS(SHAPE) INDEXTYPE IS ZEL.ST_SPATIAL_INDEX "
         "PARAMETERS('ST_GRIDS=1000.000000000000,0.000000000000,0.000000000000 ST_SRID=3 "
         "ST_COMMIT_ROWS=10000')",
         "DO $orastidx$BEGIN EXECUTE 'CREATE INDEX A7_SX ON ALICE.ROADS USING gist "
         "(oracompat.st_envbox(SHAPE))'; PERFORM "
         "oracompat.st_note_domain_index('ALICE.ROADS'::regclass, "
         "'A7_SX', 'SHAPE', 'ST_GRIDS=1000.000000000000,0.000000000000,0.000000000000 ST_SRID=3 "
         "ST_COMMIT_ROWS=10000', 'ZEL'); END$orastidx$"},
        {"CREATE INDEX A7_SX ON ROADS(SHAPE) INDEXTYPE IS ST_SPATIAL_INDEX",
         "DO $orastidx$BEGIN EXECUTE 'CREATE INDEX A7_SX ON ROADS USING gist "
         "(oracompat.st_envbox(SHAPE))'; PERFORM oracompat.st_note_domain_index('ROADS'::regclass, "
         "'A7_SX', 'SHAPE', NULL, NULL); END$orastidx$"},
        {"CREATE INDEX st_area_idx7$ ON ALICE.ROADS(SHAPE.area)",
         "CREATE INDEX st_area_idx7$ ON ALICE.ROADS (((SHAPE).area))"},
        {"CREATE INDEX st_len_idx7$ ON ROADS(SHAPE.len)",
         "CREATE INDEX st_len_idx7$ ON ROADS (((SHAPE).len))"},
        {"SELECT MDSYS.SDO_TUNE.extent_of(:tname, :cname) FROM DUAL",
         "SELECT SDO_TUNE.extent_of($1, $2) FROM DUAL"},
        {"SELECT a.SHAPE FROM ALICE.ROADS a WHERE mdsys.sdo_filter(a.SHAPE, "
         "MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY(:gtype2,:srid2,NULL,:elem_info2,"
         ":ordinates2),:srid4), 'querytype=window') = 'TRUE'",
         "SELECT a.SHAPE FROM ALICE.ROADS a WHERE mdsys.sdo_filter(a.SHAPE, "
         "SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY($1,$2,NULL,$3,$4),$5), "
         "'querytype=window') = 'TRUE'"},
        {"UPDATE ALICE.ROADS x SET x.SHAPE = NULL  WHERE x.SHAPE.SDO_GTYPE IN (:0,:1) OR "
         "x.SHAPE.SDO_GTYPE is NULL",
         "UPDATE ALICE.ROADS x SET SHAPE = NULL WHERE (x.SHAPE).SDO_GTYPE IN ($1,$2) OR "
         "(x.SHAPE).SDO_GTYPE is NULL"},
        {"SELECT r.SHAPE.SDO_POINT.X, ROADS.SHAPE.SDO_SRID FROM ROADS, ALICE.ROADS r",
         "SELECT (r.SHAPE).SDO_POINT.X, (ROADS.SHAPE).SDO_SRID FROM ROADS, ALICE.ROADS r"},
        // A schema's table's column, and a package's function, stay as they are.
        {"SELECT ALICE.ROADS.SHAPE, ALICE.pkg.f(1) FROM ALICE.ROADS",
         "SELECT ALICE.ROADS.SHAPE, ALICE.pkg.f(1) FROM ALICE.ROADS"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // The DO block's note keeps what the index text has no room for. With PARAMETERS and the
        // owner ZEL, both arrive as quoted literals; the short form without either ends in "NULL,
        // NULL". Attribute access is parenthesized once, at the column: r.SHAPE.SDO_POINT.X gives
        // (r.SHAPE).SDO_POINT.X.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
    // Another index type of the database's is no spatial index.
    Translation t;
    std::string err;
    // The owner is the same MDSYS that the accepted rows use, so it is the index type's own name
    // that must decide.
    EXPECT_FALSE(translateOracle(
        "CREATE INDEX A7_IX1 ON ROADS(SHAPE) INDEXTYPE IS MDSYS.OTHER_INDEX", t, err));
    // A known index type followed by a stray word is refused as a whole: the rule has to reach the
    // end of the statement, or the leftover would be dropped without a message.
    EXPECT_FALSE(translateOracle(
        "CREATE INDEX A7_IX1 ON ROADS(SHAPE) INDEXTYPE IS ZEL.ST_SPATIAL_INDEX junk", t, err));
}
