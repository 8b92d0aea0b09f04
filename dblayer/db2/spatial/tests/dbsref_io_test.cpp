// Spatial references and the spatial extender's procedures on the test
// cluster: references made, found, read, listed, altered and deleted, each
// field checked against the extender's catalogue and SPATIAL_REFERENCE_AUX
// as PostgreSQL reads them; coordinate systems and spatial columns made
// and dropped through the procedures with their message codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbgse_sp.h"
#include "dbsref_io.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "GseTestDb.h"

using db2test::narrow;

namespace {

// The order of the fields matters, because kA, kB and the inline lists below are filled by
// position: false x, false y and xy units, offset and units for z, then for m, the xy, z and m
// cluster tolerances, and last the object flags.
struct Values {
    double fx, fy, xyu, fz, zu, fm, mu, xyt, zt, mt;
    int32_t flags;
};

// A coordinate reference of the values, in WGS 1984 when geographic is set.
SG_COORDREF makeRef(const Values& v, bool geographic) {
    SG_COORDREF r = nullptr;
    EXPECT_EQ(SgCoordRefCreate(&r), 0);
    // Without this step the reference has no definition text. The catalogue then holds "UNKNOWN"
    // for it, which is how the tests get a reference without a coordinate system.
    if (geographic) {
        EXPECT_EQ(SgCoordRefSetById(r, 4326), 0);
    }
    SgCoordRefSetXY(r, v.fx, v.fy, v.xyu);
    SgCoordRefSetZ(r, v.fz, v.zu);
    SgCoordRefSetM(r, v.fm, v.mu);
    SgCoordRefSetXYClusterTol(r, v.xyt);
    SgCoordRefSetZClusterTol(r, v.zt);
    SgCoordRefSetMClusterTol(r, v.mt);
    db_coordref_set_object_flags(r, v.flags);
    // The caller owns the reference. It is released either with SgCoordRefFree or, once put in a
    // ZE_SPATIALREFINFO, through DB_spatial_ref_info_free.
    return r;
}

std::string definitionOf(SG_COORDREF r) {
    // One unit more than the maximum leaves room for the terminator, and the zero fill makes the
    // result an empty string when no text is written.
    char text[SG_DESCRIPTION_MAX + 1] = {0};
    SgCoordRefGetDescription(r, text);
    return text;
}

std::string num(double d) {
    char b[64];
    // 17 significant digits bring any double back exactly, but the text must also equal
    // PostgreSQL's. Whole numbers and binary fractions such as 0.125 print alike on both sides;
    // 0.1 would become 0.10000000000000001 here, so test values should stay of the first kind.
    std::snprintf(b, sizeof b, "%.17g", d);
    return b;
}

// A record's fields as one text in the order of the catalogue query below.
std::string fieldsOf(const ZE_SPATIALREFINFO& s) {
    double fx, fy, xyu, fz, zu, fm, mu, t[3];
    SgCoordRefGetXY(s.coordref, &fx, &fy, &xyu);
    SgCoordRefGetZ(s.coordref, &fz, &zu);
    SgCoordRefGetM(s.coordref, &fm, &mu);
    SgCoordRefGetXYClusterTol(s.coordref, &t[0]);
    SgCoordRefGetZClusterTol(s.coordref, &t[1]);
    SgCoordRefGetMClusterTol(s.coordref, &t[2]);
    // The id inside the coordinate reference is read apart from the record's own srid. pgRow gives
    // srs_id both first and last, so a record whose two ids differ fails the comparison.
    int32_t srid = 0;
    SgCoordRefGetSrId(s.coordref, &srid);
    std::string def = definitionOf(s.coordref);
    // An empty definition is written as "UNKNOWN", the text the catalogue keeps for it; otherwise
    // such references could never equal their row.
    return std::to_string(s.srid) + "|" + narrow(s.description) + "|" + narrow(s.auth_name) + "|" +
           std::to_string(s.auth_srid) + "|" + num(fx) + "|" + num(fy) + "|" + num(xyu) + "|" +
           num(fz) + "|" + num(zu) + "|" + num(fm) + "|" + num(mu) + "|" +
           (def.empty() ? "UNKNOWN" : def) + "|" +
           std::to_string(db_coordref_get_object_flags(s.coordref)) + "|" + num(t[0]) + "|" +
           num(t[1]) + "|" + num(t[2]) + "|" + std::to_string(srid);
}

// What PostgreSQL holds for a reference, in the same order.
std::string pgRow(gsetest::GseDb& db, int32_t srid) {
    // In SQL a NULL operand makes the whole concatenation NULL, hence the coalesce around each
    // column that may be missing. The left join keeps references without an auxiliary row, which
    // then read as flags 0 and tolerances 0, and greatest turns a stored negative tolerance into
    // 0.
    return db.rows("SELECT s.srs_id || '|' || coalesce(s.description, '') || '|' || "
                   "coalesce(c.organization, '') || '|' || coalesce(c.organization_coordsys_id, "
                   "0) || '|' || s.x_offset::float8 || '|' || s.y_offset || '|' || s.x_scale || "
                   "'|' || s.z_offset || '|' || s.z_scale || '|' || s.m_offset || '|' || "
                   "s.m_scale || '|' || c.definition || '|' || coalesce(a.object_flags, 0) || "
                   "'|' || greatest(coalesce(a.xycluster_tol, 0), 0) || '|' || "
                   "greatest(coalesce(a.zcluster_tol, 0), 0) || '|' || "
                   "greatest(coalesce(a.mcluster_tol, 0), 0) || '|' || s.srs_id FROM "
                   "db2gse.gse_spatial_reference_systems s JOIN db2gse.gse_coordinate_systems c "
                   "USING (coordsys_name) LEFT JOIN zel.spatial_reference_aux a USING (srs_id) "
                   "WHERE s.srs_id = " +
                   std::to_string(srid));
}

// The pointer is stored, not copied, so the record takes over the reference. All other fields
// start at zero, and a srid seen after a create was therefore set by that call.
ZE_SPATIALREFINFO record(SG_COORDREF ref) {
    ZE_SPATIALREFINFO s{};
    s.coordref = ref;
    return s;
}

// The offsets and the units differ from one another, so two swapped fields show up in the
// comparison. The m tolerance is 0 on purpose: it is the one that the altering step later sets to
// 0.125.
const Values kA{-100, -200, 1000, -5, 10, -7, 100, 0.5, 0.25, 0, 3};
const Values kB{0, 0, 10, 0, 1, 0, 1, 0, 0, 0, 0};

} // namespace

// The steps build on each other: kA becomes reference 1 and kB reference 2 beside the prepared
// HIGH row, and the later list, alter and delete checks count on exactly these three.
TEST(Db2SpatialRef, MadeFoundReadListedAlteredAndDeleted) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Ids from 1999999999 on never count for the next id.
    ASSERT_TRUE(db.exec("INSERT INTO db2gse.gse_coordinate_systems VALUES ('X', 'UNKNOWN', NULL, "
                        "NULL, NULL); INSERT INTO db2gse.gse_spatial_reference_systems VALUES "
                        "('HIGH', 1999999999, 0, 1, 0, 1, 0, 1, 0, 1, 'X', NULL)"));
    ZE_SPATIALREFINFO a = record(makeRef(kA, true));
    ASSERT_EQ(DB_spatial_ref_create(conn, &a), 0) << open.text();
    EXPECT_EQ(a.srid, 1);
    // Both names are numbers written as text. The reference is named after its id, 1; its
    // coordinate system is named "2" because one system, X, was there before it.
    EXPECT_EQ(db.rows("SELECT srs_name, coordsys_name FROM db2gse.gse_spatial_reference_systems "
                      "WHERE srs_id = 1"),
              "1|2");
    EXPECT_EQ(db.rows("SELECT definition FROM db2gse.gse_coordinate_systems WHERE coordsys_name "
                      "= '2'"),
              definitionOf(a.coordref));
    // The columns are the id, the object flags and the xy, z and m tolerances, so kA gives 3, 0.5,
    // 0.25 and 0.
    EXPECT_EQ(db.rows("SELECT * FROM zel.spatial_reference_aux WHERE srs_id = 1"),
              "1|3|0.5|0.25|0");

    // An equal reference is found (a missing tolerance counts as 0).
    ZE_SPATIALREFINFO again = record(makeRef(kA, true));
    // The refusal still hands back the id of the equal reference, so a caller can go on with that
    // one after -254.
    EXPECT_EQ(DB_spatial_ref_create(conn, &again), -254);
    EXPECT_EQ(again.srid, 1);
    DB_spatial_ref_info_free(&again);

    // Without a definition the coordinate system is "UNKNOWN": the one there.
    ZE_SPATIALREFINFO b = record(makeRef(kB, false));
    ASSERT_EQ(DB_spatial_ref_create(conn, &b), 0) << open.text();
    EXPECT_EQ(b.srid, 2);
    EXPECT_EQ(db.rows("SELECT coordsys_name FROM db2gse.gse_spatial_reference_systems WHERE "
                      "srs_id = 2"),
              "X");

    // Every field as the catalogue holds it.
    ZE_SPATIALREFINFO one{};
    ASSERT_EQ(DB_spatial_ref_get_info(conn, 1, &one), 0) << open.text();
    EXPECT_EQ(fieldsOf(one), pgRow(db, 1));
    EXPECT_EQ(DB_spatial_ref_get_info(conn, 77, &one), -255);
    ZE_SPATIALREFINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(DB_spatial_ref_get_info_list(conn, &list, &count), 0) << open.text();
    // Sets make the comparison independent of the order of the list. They would also hide a
    // duplicate, which is why the count is checked on its own: references 1, 2 and 1999999999.
    std::set<std::string> got, want;
    for (LONG i = 0; i < count; ++i) {
        got.insert(fieldsOf(list[i]));
        want.insert(pgRow(db, list[i].srid));
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(got, want);
    DB_spatial_ref_info_list_free(list, count);

    // Altered in place: new offsets, units and tolerances, the name kept.
    Values changed = kA;
    changed.fx = -150, changed.xyu = 2000, changed.mt = 0.125, changed.flags = 1;
    // The old reference must be freed before its pointer is overwritten, as the record holds the
    // only one to it.
    SgCoordRefFree(one.coordref);
    one.coordref = makeRef(changed, true);
    // makeRef knows nothing of the stored id, so it is set again to agree with the record's srid,
    // which is still 1 from the read.
    SgCoordRefSetSrId(one.coordref, 1);
    ASSERT_EQ(DB_spatial_ref_alter(conn, &one), 0) << open.text();
    ZE_SPATIALREFINFO read{};
    ASSERT_EQ(DB_spatial_ref_get_info(conn, 1, &read), 0);
    EXPECT_EQ(fieldsOf(read), pgRow(db, 1));
    // Equality with the row alone would also hold if the alter had written nothing. Finding the
    // new false x of -150 shows that the change was stored.
    EXPECT_NE(fieldsOf(read).find("|-150|"), std::string::npos) << fieldsOf(read);
    EXPECT_EQ(db.rows("SELECT srs_name FROM db2gse.gse_spatial_reference_systems WHERE srs_id = "
                      "1"),
              "1");
    LONG found = 0;
    EXPECT_EQ(db_get_srid(conn, nullptr, read.coordref, &found), 0);
    EXPECT_EQ(found, 1);

    // A reference that a spatial column uses stays; another one goes.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.roads; CREATE TABLE zel.roads (shape bytea)"));
    // Registering a column needs the owner, table and column names here; the rest of the layer
    // record stays zero.
    _ZE_LayerRecord layer{};
    ZES_wstrcpy(layer.owner, u"ZEL");
    ZES_wstrcpy(layer.table, u"ROADS");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    ASSERT_EQ(db_sp_gselayers_def_insert(conn, &layer, 1), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    // The column registered above refers to reference 1, so the delete answers -256, and the next
    // check shows that the row is unchanged.
    EXPECT_EQ(DB_spatial_ref_delete(conn, 1), -256);
    EXPECT_EQ(pgRow(db, 1), fieldsOf(read));
    EXPECT_EQ(DB_spatial_ref_delete(conn, 2), 0) << open.text();
    // The union checks that the reference and its auxiliary row are both gone. The helper puts a
    // space between rows and a bar between columns, so two counts of zero read "0 0".
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_spatial_reference_systems WHERE srs_id = 2 "
                      "UNION ALL SELECT count(*) FROM zel.spatial_reference_aux WHERE srs_id = 2"),
              "0 0");
    EXPECT_EQ(DB_spatial_ref_delete(conn, 2), -51);
    EXPECT_EQ(DB_spatial_ref_create(conn, nullptr), ZE_INVALID_POINTER);
    DB_spatial_ref_info_free(&one);
    DB_spatial_ref_info_free(&read);
    DB_spatial_ref_info_free(&a);
    DB_spatial_ref_info_free(&b);
    db.exec("DROP TABLE zel.roads");
}

TEST(Db2SpatialRef, LookupsAndReadsOfReferencesMadeOutsideTheEngine) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // 150 systems without auxiliary rows, one in the reserved range.
    ASSERT_TRUE(db.exec(
        "INSERT INTO db2gse.gse_coordinate_systems VALUES ('X', 'UNKNOWN', 'EPSG', 7, 'none'); "
        "INSERT INTO db2gse.gse_spatial_reference_systems SELECT 'S' || i, i, -i, 1000, -2 * i, "
        "1000, 0, 1, 0, 1, 'X', 'sys ' || i FROM generate_series(1, 149) i; INSERT INTO "
        "db2gse.gse_spatial_reference_systems VALUES ('R', 2000000500, 0, 5, 0, 5, 0, 1, 0, 1, "
        "'X', NULL)"));
    ZE_SPATIALREFINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(DB_spatial_ref_get_info_list(conn, &list, &count), 0) << open.text();
    ASSERT_EQ(count, 150);
    int checked = 0;
    for (LONG i = 0; i < count; ++i) {
        EXPECT_EQ(fieldsOf(list[i]), pgRow(db, list[i].srid));
        EXPECT_EQ(definitionOf(list[i].coordref), ""); // "UNKNOWN" gives no text
        // Adds 1 only for the row made with i = 7. This holds the text fields against fixed
        // values, where the comparison above relies on the query alone.
        checked += list[i].srid == 7 && narrow(list[i].description) == "sys 7" &&
                   narrow(list[i].auth_name) == "EPSG" && list[i].auth_srid == 7;
    }
    EXPECT_EQ(checked, 1);

    // The reserved range is never found; a reference without its row is.
    ZE_SPATIALREFINFO* r = nullptr;
    for (LONG i = 0; i < count; ++i)
        if (list[i].srid == 2000000500 || list[i].srid == 7)
            r = &list[i];
    LONG found = 0;
    // These values equal those of row 2000000500, so the 100 (no match) comes from its id and not
    // from a difference in the fields.
    SG_COORDREF reserved = makeRef({0, 0, 5, 0, 1, 0, 1, 0, 0, 0, 0}, false);
    EXPECT_EQ(db_get_srid(conn, nullptr, reserved, &found), 100);
    // The row with i = 7 has x offset -7, y offset -14 and scale 1000. The flags of 5 differ from
    // the 0 that a missing auxiliary row stands for, yet the lookup matches: flags take no part in
    // it.
    SG_COORDREF seven = makeRef({-7, -14, 1000, 0, 1, 0, 1, 0, 0, 0, 5}, false);
    EXPECT_EQ(db_get_srid(conn, nullptr, seven, &found), 0) << open.text();
    EXPECT_EQ(found, 7);
    // A tolerance the reference has and the row has not: no match.
    SgCoordRefSetZClusterTol(seven, 0.5);
    EXPECT_EQ(db_get_srid(conn, nullptr, seven, &found), 100);
    // Back to the matching value, because the memo checks below need a reference that is found.
    SgCoordRefSetZClusterTol(seven, 0);
    ASSERT_NE(r, nullptr);

    // A stream answers an equal reference from its memo, without a query.
    _DB_StreamRecord* stream = nullptr;
    ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "sref", nullptr), 0);
    found = 0;
    // This first lookup through the stream fills its memo; it has to come before the update, while
    // the row still matches.
    EXPECT_EQ(db_get_srid(conn, stream, seven, &found), 0);
    ASSERT_TRUE(db.exec("UPDATE db2gse.gse_spatial_reference_systems SET x_offset = 99 WHERE "
                        "srs_id = 7"));
    // Reset so that the 7 checked below must come from the call and not from an earlier lookup.
    found = 0;
    EXPECT_EQ(db_get_srid(conn, stream, seven, &found), 0);
    EXPECT_EQ(found, 7);
    // Without a stream the catalogue itself is read, where the x offset is now 99 and no longer
    // -7, so nothing matches. The memo answered 7 for the same reference.
    EXPECT_EQ(db_get_srid(conn, nullptr, seven, &found), 100);
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
    SgCoordRefFree(reserved);
    SgCoordRefFree(seven);
    DB_spatial_ref_info_list_free(list, count);
}

TEST(Db2GseProcedures, CoordinateSystemsAndSpatialColumns) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // One system, and the name after the count taken: the next one is used.
    ASSERT_TRUE(db.exec("INSERT INTO db2gse.gse_coordinate_systems VALUES ('A', 'UNKNOWN', NULL, "
                        "NULL, NULL), ('2', 'other', NULL, NULL, NULL)"));
    SG_COORDREF geo = makeRef(kA, true);
    WCHAR name[DB_GSE_NAME_UNITS] = {0};
    EXPECT_EQ(S_db_odbc_get_coordsys(conn, nullptr, geo, name), 100);
    ASSERT_EQ(S_db_odbc_insert_coordsys(conn, geo, name), 0) << open.text();
    EXPECT_EQ(narrow(name), "3");
    EXPECT_EQ(S_db_odbc_get_coordsys(conn, nullptr, geo, name), 0);
    EXPECT_EQ(narrow(name), "3");

    // A spatial reference system on it; the coordinate system altered
    // through its id: the same definition changes nothing.
    LONG srid = 0;
    ASSERT_EQ(db_sp_gsespatialref_def_insert(conn, geo, &srid), 0) << open.text();
    EXPECT_EQ(srid, 1);
    // The alter below finds its coordinate system through the id carried in the reference: 1 leads
    // to the spatial reference, and that one to system "3".
    SgCoordRefSetSrId(geo, static_cast<int32_t>(srid));
    ASSERT_TRUE(db.exec("UPDATE db2gse.gse_coordinate_systems SET description = 'kept' WHERE "
                        "coordsys_name = '3'"));
    EXPECT_EQ(db_sp_gsecoordsys_def_alter(conn, geo), 0);
    // It carries the same id as geo but another definition, so this alter rewrites system "3" in
    // place. The description set to 'kept' has to survive that.
    SG_COORDREF mercator = makeRef(kA, false);
    SgCoordRefSetById(mercator, 3857);
    SgCoordRefSetSrId(mercator, static_cast<int32_t>(srid));
    EXPECT_EQ(db_sp_gsecoordsys_def_alter(conn, mercator), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT definition = '" + definitionOf(mercator) +
                      "', description FROM db2gse.gse_coordinate_systems WHERE coordsys_name = "
                      "'3'"),
              "t|kept");
    // No spatial reference has the id 555, so there is no way to a coordinate system and the
    // answer is -255.
    SgCoordRefSetSrId(mercator, 555);
    EXPECT_EQ(db_sp_gsecoordsys_def_alter(conn, mercator), -255);
    // A reference without a definition makes an "UNKNOWN" system.
    SG_COORDREF plain = makeRef(kB, false);
    ASSERT_EQ(S_db_odbc_insert_coordsys(conn, plain, name), 0) << open.text();
    EXPECT_EQ(narrow(name), "4");
    EXPECT_EQ(db.rows("SELECT definition FROM db2gse.gse_coordinate_systems WHERE coordsys_name "
                      "= '4'"),
              "UNKNOWN");
    SgCoordRefFree(plain);

    // Spatial columns: the extender's answers as engine codes.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.parcels; CREATE TABLE zel.parcels (shape bytea, "
                        "other bytea); GRANT ALL ON zel.parcels TO zel"));
    _ZE_LayerRecord layer{};
    ZES_wstrcpy(layer.owner, u"ZEL");
    ZES_wstrcpy(layer.table, u"PARCELS");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    // Reference 42 does not exist, and the code is the same 100 that the lookups give when they
    // find nothing.
    EXPECT_EQ(db_sp_gselayers_def_insert(conn, &layer, 42), 100);
    ASSERT_EQ(db_sp_gselayers_def_insert(conn, &layer, srid), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT table_schema, table_name, column_name, type_schema, type_name, "
                      "srs_name, srs_id FROM db2gse.st_geometry_columns"),
              "ZEL|PARCELS|SHAPE|SYSIBM|BYTEA|1|1");
    EXPECT_EQ(db_sp_gselayers_def_insert(conn, &layer, srid), 0); // -6: registered already
    ZES_wstrcpy(layer.spatial_column, u"NOPE");
    // The table has no such column. This is told apart from an unknown reference, which gave 100.
    EXPECT_EQ(db_sp_gselayers_def_insert(conn, &layer, srid), -129);
    ZE_SPATIALREFINFO second = record(makeRef(kB, false));
    ASSERT_EQ(db_sp_gsespatialref_def_insert(conn, second.coordref, &second.srid), 0);
    EXPECT_EQ(second.srid, 2);
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    // SHAPE is registered with reference 1 already. Registering it again with the same reference
    // counts as success, with another one it is refused as -19.
    EXPECT_EQ(db_sp_gselayers_def_insert(conn, &layer, second.srid), -19);
    EXPECT_EQ(db_sp_gsespatialref_def_delete(conn, srid), -256);
    EXPECT_EQ(db_sp_gselayers_def_delete(conn, u"ZEL", u"PARCELS", u"SHAPE"), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns"), "0");
    EXPECT_EQ(db_sp_gselayers_def_delete(conn, u"ZEL", u"PARCELS", u"SHAPE"), -20);
    EXPECT_EQ(db_sp_gselayers_def_raster_delete(conn, u"ZEL", u"PARCELS", u"NONE"), -20);
    // A raster column registers and unregisters the same way.
    ZE_RASCOLINFO rascol{};
    // Raster columns come in a record type of their own but end up in the same geometry column
    // catalogue, so the same query checks them.
    ZES_wstrcpy(rascol.owner, u"ZEL");
    ZES_wstrcpy(rascol.table, u"PARCELS");
    ZES_wstrcpy(rascol.column, u"OTHER");
    ASSERT_EQ(db_sp_gselayers_def_raster_insert(conn, &rascol, srid), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT column_name FROM db2gse.st_geometry_columns"), "OTHER");
    EXPECT_EQ(db_sp_gselayers_def_raster_delete(conn, u"ZEL", u"PARCELS", u"OTHER"), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.st_geometry_columns"), "0");

    // Altering a system keeps its name and description; dropping it goes.
    ASSERT_TRUE(db.exec("UPDATE db2gse.gse_spatial_reference_systems SET description = 'd' "
                        "WHERE srs_id = 2"));
    Values moved = kB;
    moved.fx = 12;
    SgCoordRefFree(second.coordref);
    // The new reference carries no id of its own, so the row to alter is chosen by the record's
    // srid, 2. The record's description is empty, yet the stored 'd' must remain.
    second.coordref = makeRef(moved, false);
    ASSERT_EQ(db_sp_gsespatialref_def_alter(conn, &second), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT srs_name, x_offset, description FROM "
                      "db2gse.gse_spatial_reference_systems WHERE srs_id = 2"),
              "2|12|d");
    // Both columns registered earlier are unregistered by now, and they used reference 1, so
    // nothing holds reference 2 back.
    EXPECT_EQ(db_sp_gsespatialref_def_delete(conn, 2), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.gse_spatial_reference_systems WHERE srs_id = "
                      "2"),
              "0");
    EXPECT_EQ(db_sp_gsespatialref_def_delete(conn, 2), -51);
    EXPECT_EQ(db_sp_gsespatialref_def_alter(conn, &second), -51);
    DB_spatial_ref_info_free(&second);
    SgCoordRefFree(geo);
    SgCoordRefFree(mercator);
    db.exec("DROP TABLE zel.parcels");
}

TEST(Db2SpatialRef, AFailedAuxiliaryRowLeavesTheSystemAndReportsTheProcedure) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // A row of the id the next reference gets is in the way.
    ASSERT_TRUE(db.exec("INSERT INTO zel.spatial_reference_aux VALUES (1, 9, 1, 1, 1)"));
    ZE_SPATIALREFINFO a = record(makeRef(kB, false));
    // The spatial reference is made first and its auxiliary row second. Only the second step fails
    // here, so the call reports an error although the reference exists, and its id is still
    // returned in the record.
    EXPECT_EQ(DB_spatial_ref_create(conn, &a), -51);
    EXPECT_EQ(a.srid, 1);
    // -803 is Db2's code for a duplicate key: the row with id 1 inserted above already holds the
    // key.
    EXPECT_EQ(conn->xerr.ext_error, -803) << open.text();
    EXPECT_EQ(db.rows("SELECT srs_name FROM db2gse.st_spatial_reference_systems"), "1");
    // The row in the way is left as it was: the flags are still 9, not the 0 of kB.
    EXPECT_EQ(db.rows("SELECT object_flags FROM zel.spatial_reference_aux"), "9");
    DB_spatial_ref_info_free(&a);
}
