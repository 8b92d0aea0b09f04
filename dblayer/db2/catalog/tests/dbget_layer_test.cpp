// Layer records on the test cluster: LAYERS rows and spatial references
// written with plain SQL, read into layer records by id and by table
// through the layers cache, every field checked against the row; the
// extent a stream collects merged into its layer's.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Db2TestEnv.h"
#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbvlb_io.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

using db2test::narrow;

namespace {

// The extender's reference systems as the layer reads select them, and two
// references: 9001 with its engine tolerances, 9002 without.
bool addReferences(regtest::RegDb& db) {
    // Can be run again on a database that already has the columns and the rows. The INSERT names
    // no columns, so its values rely on the table's order: id, x and y offset, xy scale, z offset
    // and scale, m offset and scale, definition. The auxiliary row of 9001 carries the tolerances
    // 0.5 for xy, 0.25 for z and a negative one for m.
    return db.exec(
        "ALTER TABLE db2gse.st_spatial_reference_systems ADD COLUMN IF NOT EXISTS x_offset "
        "float8, ADD COLUMN IF NOT EXISTS y_offset float8, ADD COLUMN IF NOT EXISTS x_scale "
        "float8, ADD COLUMN IF NOT EXISTS z_offset float8, ADD COLUMN IF NOT EXISTS z_scale "
        "float8, ADD COLUMN IF NOT EXISTS m_offset float8, ADD COLUMN IF NOT EXISTS m_scale "
        "float8, ADD COLUMN IF NOT EXISTS definition varchar(2048); "
        "DELETE FROM db2gse.st_spatial_reference_systems WHERE srs_id IN (9001, 9002); "
        "DELETE FROM zel.spatial_reference_aux WHERE srs_id IN (9001, 9002); "
        "INSERT INTO db2gse.st_spatial_reference_systems VALUES (9001, -100, -200, 1000, -5, 10, "
        "-7, 100, 'UNKNOWN'), (9002, 10, 20, 500, 1, 2, 3, 4, NULL); "
        "INSERT INTO zel.spatial_reference_aux VALUES (9001, 3, 0.5, 0.25, -1)");
}

// Layer 41 with every column set; 42 with the nullable columns NULL.
bool addLayers(regtest::RegDb& db) {
    // Layer 41 has eflags 589826, which is 0x90002 and includes the 0x10000 bit for z values.
    // Layer 42 has only 2, and it names 41 as its base layer, which makes it a view layer in the
    // listing test.
    return db.exec(
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, minz, minm, maxz, maxm, "
        "cdate, layer_config, optimal_array_size, stats_date, minimum_id, srid, base_layer_id, "
        "secondary_srid) VALUES (41, 'the roads', 'DB', 'ZEL', 'ROADS', 'SHAPE', 589826, 8, 1, "
        "2, 30, 40, -3, -4, 5, 6, 1234567, 'DEFAULTS', 500, 7654321, 17, 9001, 0, 9002), (42, "
        "NULL, 'DB', 'ZEL', 'RIVERS', 'GEOM', 2, 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL, 99, "
        "NULL, NULL, NULL, NULL, 9002, 41, NULL)");
}

// The values of a coordinate reference as plain numbers, so that tests can compare them field by
// field.
struct Ref {
    double fx, fy, xyu, fz, zu, fm, mu, xyt, zt, mt;
    int32_t srid;
};

// Reads through the handle with the public getters. The result starts zeroed, so a value that no
// getter wrote shows up as 0.
Ref refOf(ZE_COORDREF r) {
    Ref v{};
    SgCoordRefGetXY(r, &v.fx, &v.fy, &v.xyu);
    SgCoordRefGetZ(r, &v.fz, &v.zu);
    SgCoordRefGetM(r, &v.fm, &v.mu);
    SgCoordRefGetXYClusterTol(r, &v.xyt);
    SgCoordRefGetZClusterTol(r, &v.zt);
    SgCoordRefGetMClusterTol(r, &v.mt);
    SgCoordRefGetSrId(r, &v.srid);
    return v;
}

// Gives the masked bits and not a truth value, so callers compare with 0: equal to 0 means that
// the reference is set.
int32_t notSet(ZE_COORDREF r) {
    int32_t flags = 0;
    SgCoordRefGetFlags(r, &flags);
    return flags & DB_COORDREF_NOT_SET;
}

// The server's last-modified lookup of the tests: one time for every layer.
int32_t g_time = 1;
int32_t testTime(void*, LONG) {
    return g_time;
}

// The assertions return from the enclosing function when they fail, so this belongs directly in a
// test body. It declares db and open there, and the caller's semicolon ends the last statement.
#define LAYER_DB(db, open)                                                                         \
    REG_OPEN(db, open);                                                                            \
    ASSERT_TRUE(addReferences(db));                                                                \
    ASSERT_TRUE(addLayers(db))

TEST(Db2LayerRecords, LayersReadByIdCarryEveryColumnOfTheirRows) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 41, &l), 0) << open.text();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ZES_layer_info_ok(l), 0);
    EXPECT_EQ(l->layer_id, 41);
    EXPECT_EQ(narrow(l->description), "the roads");
    EXPECT_EQ(narrow(l->database), "DB");
    EXPECT_EQ(narrow(l->owner), "ZEL");
    EXPECT_EQ(narrow(l->table), "ROADS");
    EXPECT_EQ(narrow(l->spatial_column), "SHAPE");
    EXPECT_EQ(narrow(l->config_keyword), "DEFAULTS");
    // Equal to 0x90002. The extent tests below rely on its z bit.
    EXPECT_EQ(l->eflags, 589826u);
    EXPECT_EQ(l->layer_flags, 8u);
    EXPECT_EQ(l->creation_date, 1234567);
    EXPECT_EQ(l->optimal_array_size, 500);
    EXPECT_EQ(l->last_calculated_date, 7654321);
    EXPECT_EQ(l->minimum_id, 17u);
    EXPECT_EQ(l->base_layer_id, 0);
    EXPECT_EQ(l->envelope.minx, 1);
    EXPECT_EQ(l->envelope.miny, 2);
    EXPECT_EQ(l->envelope.maxx, 30);
    EXPECT_EQ(l->envelope.maxy, 40);
    EXPECT_EQ(l->zmextent.zmin, -3);
    EXPECT_EQ(l->zmextent.mmin, -4);
    EXPECT_EQ(l->zmextent.zmax, 5);
    EXPECT_EQ(l->zmextent.mmax, 6);
    EXPECT_EQ(l->grid[0], 0);
    ASSERT_NE(l->coordref, nullptr);
    const Ref p = refOf(l->coordref);
    EXPECT_EQ(p.fx, -100);
    EXPECT_EQ(p.fy, -200);
    EXPECT_EQ(p.xyu, 1000);
    EXPECT_EQ(p.fz, -5);
    EXPECT_EQ(p.zu, 10);
    EXPECT_EQ(p.fm, -7);
    EXPECT_EQ(p.mu, 100);
    EXPECT_EQ(p.srid, 9001);
    // The tolerances come from the auxiliary row of 9001, while the offsets and scales above come
    // from the reference system itself.
    EXPECT_EQ(p.xyt, 0.5);
    EXPECT_EQ(p.zt, 0.25);
    EXPECT_EQ(p.mt, 0); // a negative tolerance reads as 0
    EXPECT_EQ(notSet(l->coordref), 0);
    // The secondary: its own grid and id, the primary's tolerances.
    ASSERT_NE(l->secondary_coordref, nullptr);
    const Ref s = refOf(l->secondary_coordref);
    EXPECT_EQ(s.fx, 10);
    EXPECT_EQ(s.fy, 20);
    EXPECT_EQ(s.xyu, 500);
    EXPECT_EQ(s.srid, 9002);
    // Reference 9002 has no auxiliary row, so a tolerance of 0.5 can only have been taken over
    // from the primary, 9001.
    EXPECT_EQ(s.xyt, 0.5);
    EXPECT_EQ(notSet(l->secondary_coordref), 0);

    // The NULL rules; a reference without its engine row has tolerances 0.
    _ZE_LayerRecord* n = nullptr;
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 42, &n), 0) << open.text();
    EXPECT_EQ(narrow(n->description), "");
    EXPECT_EQ(narrow(n->config_keyword), "");
    EXPECT_EQ(n->optimal_array_size, 0);
    EXPECT_EQ(n->last_calculated_date, 0);
    // The exception among the NULL numbers: a missing minimum id reads as 1, while the array size
    // and the date read as 0.
    EXPECT_EQ(n->minimum_id, 1u);
    EXPECT_EQ(n->base_layer_id, 41);
    // Missing z and m limits become the markers of an empty range and not 0, because 0 would be a
    // real limit.
    EXPECT_EQ(n->zmextent.zmin, ZE_LAYER_EMPTY_MIN);
    EXPECT_EQ(n->zmextent.zmax, ZE_LAYER_EMPTY_MAX);
    EXPECT_EQ(n->zmextent.mmin, ZE_LAYER_EMPTY_MIN);
    EXPECT_EQ(n->zmextent.mmax, ZE_LAYER_EMPTY_MAX);
    const Ref q = refOf(n->coordref);
    EXPECT_EQ(q.srid, 9002);
    EXPECT_EQ(q.xyt, 0);
    EXPECT_EQ(q.zt, 0);
    // A NULL secondary reference leaves the handle null, so callers have to test it before use.
    EXPECT_EQ(n->secondary_coordref, nullptr);

    // A missing layer.
    _ZE_LayerRecord* none = nullptr;
    EXPECT_EQ(DB_layer_get_info(conn, nullptr, 43, &none), DB_LAYER_NOEXIST);
}

TEST(Db2LayerRecords, LayersReadByTableAndColumnAreTheCachedEntries) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    _ZE_LayerRecord *byId = nullptr, *byTable = nullptr;
    // Puts layer 41 into the cache first, so that the lookup by table can be compared with the
    // same entry.
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 41, &byId), 0) << open.text();
    // The owner may stand in front of the table name or be passed on its own, and names match in
    // any case. A null or empty column accepts the table's layer, while a wrong column is refused
    // even though the table exists.
    struct Case {
        const WCHAR* table;
        const WCHAR* column;
        const WCHAR* owner;
        int rc;
        LONG id;
    } cases[] = {
        {u"ZEL.ROADS", u"SHAPE", nullptr, 0, 41},
        {u"roads", u"shape", u"ZEL", 0, 41},
        {u"ZEL.RIVERS", nullptr, nullptr, 0, 42},
        {u"RIVERS", u"", u"ZEL", 0, 42},
        {u"ZEL.ROADS", u"GEOM", nullptr, DB_LAYER_NOEXIST, 0},
        {u"OTHER.ROADS", u"SHAPE", nullptr, DB_LAYER_NOEXIST, 0},
        {u"ZEL.LAKES", nullptr, nullptr, DB_LAYER_NOEXIST, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.table));
        byTable = nullptr;
        const int rc =
            DB_layer_get_info_by_table_name(conn, nullptr, c.table, c.column, c.owner, &byTable);
        ASSERT_EQ(rc, c.rc) << open.text();
        // After a failure there is no record to look at.
        if (rc == 0) {
            EXPECT_EQ(byTable->layer_id, c.id);
        }
    }
    ASSERT_EQ(
        DB_layer_get_info_by_table_name(conn, nullptr, u"ZEL.ROADS", u"SHAPE", nullptr, &byTable),
        0);
    // Compares the pointers, not the contents. Two copies of one layer could drift apart after a
    // reread.
    EXPECT_EQ(byTable, byId); // one entry per layer
    EXPECT_EQ(db_is_table_cached(conn, nullptr, u"ZEL", u"ROADS", u"SHAPE"), 1);
    EXPECT_EQ(db_is_table_cached(conn, nullptr, u"ZEL", u"LAKES", u"SHAPE"), 0);
    // Taking the layer out by its id must also end its lookup by table name.
    EXPECT_EQ(db_remove_cached_layer(conn, 41), 0);
    EXPECT_EQ(db_is_table_cached(conn, nullptr, u"ZEL", u"ROADS", u"SHAPE"), 0);
}

TEST(Db2LayerRecords, TheCacheReadsALayerAgainAfterItsLastChange) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Gives the cache a way to ask when a layer last changed. The answer is the same for every
    // layer here, so raising g_time makes all of them look changed.
    conn->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&testTime);
    g_time = 1;
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 41, &l), 0) << open.text();
    // Changes the row without telling the cache, which can only learn of it from the reported
    // time.
    ASSERT_TRUE(db.exec("UPDATE zel.layers SET description = 'renamed', maxx = 99 WHERE "
                        "layer_id = 41"));
    // No change reported: the cached entry stands.
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 41, &l), 0);
    EXPECT_EQ(narrow(l->description), "the roads");
    // A later time than the one the entry was read with, so the next request has to go back to the
    // table.
    g_time = 2;
    _ZE_LayerRecord* again = nullptr;
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 41, &again), 0) << open.text();
    // The entry is refreshed in place. A pointer handed out earlier stays valid and shows the new
    // values, so holders must expect the contents to change under them.
    EXPECT_EQ(again, l);
    EXPECT_EQ(narrow(again->description), "renamed");
    EXPECT_EQ(again->envelope.maxx, 99);
    // A layer dropped since it was read leaves the cache.
    ASSERT_TRUE(db.exec("DELETE FROM zel.layers WHERE layer_id = 41"));
    g_time = 3;
    // The reread finds no row, so the stale entry must go and not be handed out again.
    EXPECT_EQ(DB_layer_get_info(conn, nullptr, 41, &again), DB_LAYER_NOEXIST);
    EXPECT_EQ(db_is_table_cached(conn, nullptr, u"ZEL", u"ROADS", u"SHAPE"), 0);
}

TEST(Db2LayerRecords, TheSingleReaderFillsTheCallersRecord) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    _ZE_LayerRecord rec{};
    // This reader fills handles that the caller made, so both are created before the call and
    // given back by the caller afterwards.
    ASSERT_EQ(SgCoordRefCreate(&rec.coordref), 0);
    ASSERT_EQ(SgCoordRefCreate(&rec.secondary_coordref), 0);
    const ZE_COORDREF mine = rec.coordref;
    WCHAR layers[DB_NAME_OUT_UNITS], srs[DB_NAME_OUT_UNITS], aux[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_srid_table_name(conn, srs);
    db_make_spatial_reference_aux_table_name(conn, aux);
    WCHAR sql[2048];
    // The statement takes five names: the layers table, then the reference and auxiliary tables
    // once for the primary reference and once for the secondary.
    ZES_wsprintf(
        sql,
        (std::string(DB_LAYER_SELECT_LIST) + DB_LAYER_FROM_CLAUSE + " AND ly.table_name = ?")
            .c_str(),
        layers, srs, aux, srs, aux);
    // kinds lists what each parameter marker stands for, in the order of the markers in the
    // statement. Here the only marker is the table name.
    DB_LayerBindSet binds{};
    ZES_wstrcpy(binds.table, u"RIVERS");
    binds.kinds[0] = DB_LAYER_BIND_TABLE;
    binds.kind_count = 1;
    _ZE_LayerRecord* out = &rec;
    ASSERT_EQ(db_layer_get_info(conn, nullptr, sql, &out, &binds, 0, 0), 0) << open.text();
    EXPECT_EQ(rec.layer_id, 42);
    // The handle itself must be the one passed in; only its contents are replaced.
    EXPECT_EQ(rec.coordref, mine);
    EXPECT_EQ(refOf(rec.coordref).srid, 9002);
    // The layer has no secondary: the caller's is marked not set.
    ASSERT_NE(rec.secondary_coordref, nullptr);
    // The handle stays allocated although the layer has no secondary. Code that reuses a record
    // must look at the flag and not only at null.
    EXPECT_NE(notSet(rec.secondary_coordref), 0);
    db_free_layer_coordref(conn, &rec);
    db_free_layer_sec_coordref(conn, &rec);
    // Freeing also clears the handle in the record, so no dangling value is left there.
    EXPECT_EQ(rec.coordref, nullptr);
    ZES_wstrcpy(binds.table, u"LAKES");
    EXPECT_EQ(db_layer_get_info(conn, nullptr, sql, &out, &binds, 0, 0), DB_LAYER_NOEXIST);
    // A LAYERS table that is not there: the prepare's code comes back.
    ZES_wsprintf(
        sql,
        (std::string(DB_LAYER_SELECT_LIST) + DB_LAYER_FROM_CLAUSE + " AND ly.table_name = ?")
            .c_str(),
        u"ZEL.NO_LAYERS", srs, aux, srs, aux);
    // A missing table and a missing row are told apart: -37 here, DB_LAYER_NOEXIST above.
    EXPECT_EQ(db_layer_get_info(conn, nullptr, sql, &out, &binds, 0, 0), -37);
}

TEST(Db2LayerExtent, AStreamsShapesGrowItsLayersExtentOnlyWhenTheyReachOutside) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Stands for a shape without measures when it is passed as both m limits.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double E = ZE_LAYER_EMPTY_MIN, e = ZE_LAYER_EMPTY_MAX;
    // Layer 41: envelope 1 2 30 40, z -3..5, m -4..6; layer 42 has no z or m.
    struct Shape {
        // In the order of the arguments of db_layer_update_extent: minx, miny, maxx, maxy, then
        // zmin, mmin, zmax, mmax.
        double v[8];
    };
    // A result of -1 means that the layer need not change, so env and zm are left empty there.
    // With z from -9 to 2 on a layer of -3 to 5, only the lower limit moves and -9 to 5 results.
    // With z from 0 to 90 nothing grows although 90 is beyond 5, since a z limit of 0 keeps the
    // range out of the merge.
    struct Case {
        const char* name;
        LONG layer;
        std::vector<Shape> shapes;
        int rc;
        double env[4];
        double zm[4]; // zmin, mmin, zmax, mmax
    } cases[] = {
        {"inside, no z or m", 41, {{{5, 5, 10, 10, 0, nan, 0, nan}}}, -1, {}, {}},
        {"all empty", 41, {{{E, E, e, e, E, E, e, e}}}, -1, {}, {}},
        {"outside in x", 41, {{{5, 5, 50, 10, 0, nan, 0, nan}}}, 0, {1, 2, 50, 40}, {-3, -4, 5, 6}},
        {"two shapes",
         41,
         {{{-5, 5, 6, 10, 0, nan, 0, nan}}, {{5, 5, 6, 45, 0, nan, 0, nan}}},
         0,
         {-5, 2, 30, 45},
         {-3, -4, 5, 6}},
        {"z beyond", 41, {{{5, 5, 10, 10, -9, nan, 2, nan}}}, 0, {1, 2, 30, 40}, {-9, -4, 5, 6}},
        {"z touching zero", 41, {{{5, 5, 10, 10, 0, nan, 90, nan}}}, -1, {}, {}},
        {"m beyond", 41, {{{5, 5, 10, 10, 0, -1, 0, 60}}}, 0, {1, 2, 30, 40}, {-3, -4, 5, 60}},
        {"z on a layer without z", 42, {{{1, 1, 2, 2, 3, nan, 4, nan}}}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own stream, because the stream gathers the extent of all its shapes
        // until it is merged.
        _DB_StreamRecord* stream = nullptr;
        ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "x", nullptr), 0);
        _ZE_LayerRecord* layer = nullptr;
        // Passing the stream ties the layer to it; the merge below finds the layer there.
        ASSERT_EQ(DB_layer_get_info(conn, stream, c.layer, &layer), 0) << open.text();
        for (const Shape& s : c.shapes)
            EXPECT_EQ(db_layer_update_extent(stream, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5],
                                             s.v[6], s.v[7]),
                      0);
        _ZE_LayerRecord grown{};
        // The result goes to grown and not into the cached layer. One case grows maxx to 50, and
        // the next one still starts from 30.
        EXPECT_EQ(DB_layer_update_extent(stream, &grown), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(grown.layer_id, c.layer);
            EXPECT_EQ(grown.envelope.minx, c.env[0]);
            EXPECT_EQ(grown.envelope.miny, c.env[1]);
            EXPECT_EQ(grown.envelope.maxx, c.env[2]);
            EXPECT_EQ(grown.envelope.maxy, c.env[3]);
            EXPECT_EQ(grown.zmextent.zmin, c.zm[0]);
            EXPECT_EQ(grown.zmextent.mmin, c.zm[1]);
            EXPECT_EQ(grown.zmextent.zmax, c.zm[2]);
            EXPECT_EQ(grown.zmextent.mmax, c.zm[3]);
        }
        // The stream is closed before its record is freed, as the close still needs the record.
        DB_stream_close(stream, 1, 1);
        DB_stream_free_record(stream);
    }
    // Without a layer or a record nothing is merged.
    _DB_StreamRecord* stream = nullptr;
    ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "x", nullptr), 0);
    // A shape is collected here, but the stream was never tied to a layer, so there is no extent
    // to merge it with.
    db_layer_update_extent(stream, 1, 1, 2, 2, 0, nan, 0, nan);
    _ZE_LayerRecord grown{};
    EXPECT_EQ(DB_layer_update_extent(stream, &grown), -1);
    EXPECT_EQ(DB_layer_update_extent(stream, nullptr), -1);
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

TEST(Db2LayerExtent, AFirstShapeOnAnEmptyLayerBecomesItsEnvelope) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // An envelope turned inside out, with minima of 1e36 and maxima of -1e36, so any real shape
    // passes all four limits. The row is changed before the layer is first read, so the cache
    // holds no older envelope.
    ASSERT_TRUE(db.exec("UPDATE zel.layers SET minx = 1e36, miny = 1e36, maxx = -1e36, maxy = "
                        "-1e36, minz = NULL, maxz = NULL WHERE layer_id = 41"));
    _DB_StreamRecord* stream = nullptr;
    ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "x", nullptr), 0);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(conn, stream, 41, &layer), 0) << open.text();
    // The z range is 2 to 3 and the m range -1 to 1. The latter lies within the layer's own -4 to
    // 6.
    db_layer_update_extent(stream, 7, 8, 9, 10, 2, -1, 3, 1);
    _ZE_LayerRecord grown{};
    ASSERT_EQ(DB_layer_update_extent(stream, &grown), 0);
    EXPECT_EQ(grown.envelope.minx, 7);
    EXPECT_EQ(grown.envelope.maxy, 10);
    // The layer has z values (eflags 0x10000): its empty z range takes the stream's.
    EXPECT_EQ(grown.zmextent.zmin, 2);
    EXPECT_EQ(grown.zmextent.zmax, 3);
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

// TABLE_i gets the count i * 3, so each value tells which row it came from. The old rows go first,
// and with 0 rows the series is empty and so is the table.
bool addCounters(regtest::RegDb& db, int rows) {
    return db.exec("CREATE TABLE IF NOT EXISTS zel.vlb_tables_last_modified (table_name "
                   "varchar(160) NOT NULL, last_modified_count integer NOT NULL); GRANT SELECT ON "
                   "zel.vlb_tables_last_modified TO PUBLIC; DELETE FROM "
                   "zel.vlb_tables_last_modified; INSERT INTO zel.vlb_tables_last_modified SELECT "
                   "'TABLE_' || i, i * 3 FROM generate_series(1, " +
                   std::to_string(rows) + ") i");
}

TEST(Db2DataModelTimes, OneTablesCounterIsReadByItsUpperCaseName) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(addCounters(db, 3));
    // The name is matched whatever its case. A table without a row gives -37 and a count of 0.
    struct Case {
        const char* name;
        int rc;
        uint32_t count;
    } cases[] = {{"TABLE_2", 0, 6}, {"table_3", 0, 9}, {"Table_1", 0, 3}, {"TABLE_4", -37, 0}};
    for (int pass = 0; pass < 2; ++pass) // the second pass runs the kept statement
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The call writes the upper-case form back into the name, so it gets a fresh writable
            // buffer each time and not the literal.
            std::u16string name = db2test::w(c.name);
            // Starts with a value that no case expects, so the 0 for a missing table must have
            // been written by the call.
            uint32_t count = 0xffffffffu;
            ASSERT_EQ(DB_vlbtable_get_timestamp(conn, name.data(), &count), c.rc) << open.text();
            EXPECT_EQ(count, c.count);
            std::string upper = c.name;
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(narrow(name.c_str()), upper); // upper-cased in place
        }
}

TEST(Db2DataModelTimes, TheListOfEveryTableComesBackWhole) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // A long list, a shorter one and none at all, from the same connection, so nothing of a longer
    // result may show up in the next.
    for (int rows : {250, 100, 0}) {
        SCOPED_TRACE(rows);
        ASSERT_TRUE(addCounters(db, rows));
        DB_VlbTimestamp* list = nullptr;
        int32_t count = -1;
        ASSERT_EQ(DB_vlbtable_get_timestamp_list(conn, &list, &count), 0) << open.text();
        ASSERT_EQ(count, rows);
        // Compared as sets, since the order of the list is not part of the check. Together with
        // the count above this also rules out duplicates.
        std::set<std::pair<std::string, int32_t>> got, want;
        for (int32_t i = 0; i < count; ++i)
            got.insert({narrow(list[i].table_name), list[i].count});
        for (int i = 1; i <= rows; ++i)
            want.insert({"TABLE_" + std::to_string(i), i * 3});
        EXPECT_EQ(got, want);
        if (rows == 0) {
            // An empty list has no allocation, and the free below accepts a null pointer.
            EXPECT_EQ(list, nullptr);
        }
        // The list is one block that the caller releases with std::free.
        std::free(list);
    }
}

TEST(Db2LayerWalk, EveryLayerComesOutOnceInIdOrderThenTheEnd) {
    REG_OPEN(db, open);
    ASSERT_TRUE(addReferences(db));
    // 250 layers: three passes of the fetch; every fifth has a secondary.
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, cdate, srid, base_layer_id, "
        "secondary_srid) SELECT 1000 - i, 'layer ' || i, 'DB', 'ZEL', 'T' || i, 'SHAPE', 2, 0, "
        "i, 0, i + 1, 1, i, CASE WHEN i % 2 = 0 THEN 9001 ELSE 9002 END, 0, CASE WHEN i % 5 = "
        "0 THEN 9002 END FROM generate_series(1, 250) i"));
    _DB_ConnectionRecord* conn = open.conn;
    _ZE_LayerRecord rec{};
    // Half a walk, then a new one from the start.
    ASSERT_EQ(DB_layer_first(conn, &rec), 0) << open.text();
    EXPECT_EQ(db_layer_coordref_is_allocated(conn), 1);
    EXPECT_EQ(DB_layer_next(conn, &rec), 0);
    int rc = DB_layer_first(conn, &rec);
    std::vector<LONG> ids;
    int secondaries = 0;
    for (; rc == 0; rc = DB_layer_next(conn, &rec)) {
        ids.push_back(rec.layer_id);
        // Ids were given as 1000 - i, so this recovers the number from which the table name, the
        // envelope and the references of the row were made.
        const int i = 1000 - rec.layer_id;
        EXPECT_EQ(narrow(rec.table), "T" + std::to_string(i));
        EXPECT_EQ(rec.envelope.minx, i);
        EXPECT_EQ(refOf(rec.coordref).srid, i % 2 == 0 ? 9001 : 9002);
        if (i % 5 == 0) {
            ASSERT_NE(rec.secondary_coordref, nullptr);
            EXPECT_EQ(notSet(rec.secondary_coordref), 0);
            EXPECT_EQ(refOf(rec.secondary_coordref).srid, 9002);
            ++secondaries;
        } else if (rec.secondary_coordref != nullptr) {
            // The record is used again for each layer, so a secondary from an earlier one can
            // still be allocated. It must then be marked as not set, or its old values would pass
            // for this layer's.
            EXPECT_NE(notSet(rec.secondary_coordref), 0);
        }
    }
    // The walk ends with -4. Any other code here would mean that it broke off.
    EXPECT_EQ(rc, -4);
    ASSERT_EQ(ids.size(), 250u);
    // The rows were inserted with falling ids, from 999 down to 750, so the rising order must come
    // from the walk itself.
    for (size_t k = 0; k < ids.size(); ++k)
        EXPECT_EQ(ids[k], LONG(750 + k));
    // Every fifth of the 250 layers has one, which makes 50.
    EXPECT_EQ(secondaries, 50);
    // Asking again after the end gives the end again and does not start over.
    EXPECT_EQ(DB_layer_next(conn, &rec), -4);
    // The walk filled references kept in the caller's record, so the caller has to free them.
    db_free_layer_coordref(conn, &rec);
    db_free_layer_sec_coordref(conn, &rec);
    // A walk left unfinished is freed with the connection.
    _ZE_LayerRecord other{};
    ASSERT_EQ(DB_layer_first(conn, &other), 0);
    db_free_layer_coordref(conn, &other);
    db_free_layer_sec_coordref(conn, &other);
}

TEST(Db2LayerWalk, TheViewLayersOfABaseLayerAreListed) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Twelve layers with the ids 101 to 112, all on base layer 41, in addition to layer 42, which
    // names the same base.
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) "
        "SELECT 100 + i, NULL, 'DB', 'ZEL', 'V' || i, 'SHAPE', 2, 0, 0, 0, 1, 1, 9001, 41 FROM "
        "generate_series(1, 12) i"));
    // Layer 41 has 13 view layers. Layer 42 exists but has none, and 7 does not exist; both give
    // an empty list and no error.
    for (LONG base : {41, 42, 7}) {
        SCOPED_TRACE(base);
        int32_t count = 0;
        LONG* ids = nullptr;
        ASSERT_EQ(DB_view_layer_get_ids(conn, base, &count, &ids), 0) << open.text();
        std::set<LONG> got(ids, ids + count), want;
        if (base == 41) {
            want.insert(42);
            for (LONG i = 1; i <= 12; ++i)
                want.insert(100 + i);
        }
        EXPECT_EQ(got, want);
        // The set would hide an id listed twice, so the count is checked as well.
        EXPECT_EQ(size_t(count), want.size());
        std::free(ids);
    }
}

// The fill of a query's layers: the select list with the query's
// conditions, owner and table bound from one bind set each.
int fill(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const char* where,
         std::vector<std::pair<const WCHAR*, const WCHAR*>> owner_table,
         std::vector<std::u16string> columns, std::vector<std::u16string> tables) {
    WCHAR layers[DB_NAME_OUT_UNITS], srs[DB_NAME_OUT_UNITS], aux[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_srid_table_name(conn, srs);
    db_make_spatial_reference_aux_table_name(conn, aux);
    WCHAR sql[3072];
    ZES_wsprintf(sql, (std::string(DB_LAYER_SELECT_LIST) + DB_LAYER_FROM_CLAUSE + where).c_str(),
                 layers, srs, aux, srs, aux);
    // One set for each owner and table pair, and the statement is run with each of them.
    std::vector<DB_LayerBindSet> binds;
    for (const auto& ot : owner_table) {
        DB_LayerBindSet b{};
        ZES_wstrcpy(b.owner, ot.first);
        b.kinds[b.kind_count++] = DB_LAYER_BIND_OWNER;
        // Without a table only the owner is bound, so the condition must have exactly one marker
        // then. The owner comes first because its marker stands first in the condition.
        if (ot.second != nullptr) {
            ZES_wstrcpy(b.table, ot.second);
            b.kinds[b.kind_count++] = DB_LAYER_BIND_TABLE;
        }
        binds.push_back(b);
    }
    // The call takes arrays of writable strings. They point into the parameters of this function,
    // which are copies and live until it returns.
    std::vector<WCHAR*> c, t;
    for (auto& s : columns)
        c.push_back(&s[0]);
    for (auto& s : tables)
        t.push_back(&s[0]);
    return _db_construct_layers_cache(conn, stream, binds.data(), int32_t(c.size()), c.data(),
                                      int32_t(t.size()), t.data(), sql, int32_t(binds.size()));
}

TEST(Db2LayerRecords, AQuerysLayersJoinTheCacheWhenItNamesTheirColumnOrTable) {
    LAYER_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // The first condition finds a single layer by its table. The second one finds both layers of
    // the owner, and the column list then has to choose between them.
    const char* byTable = " AND ly.owner = ? AND ly.table_name = ?";
    const char* byOwner = " AND ly.owner = ?";
    // Blanks around the dots of a qualified column do not matter. A column that fits no layer is
    // no error while the table still decides, as for RIVERS. With two layers of one owner, a star
    // or the names of both spatial columns leave no single choice and give DB_LAYER_TOO_MANY.
    struct Case {
        const char* name;
        const char* where;
        const WCHAR* table;
        std::vector<std::u16string> columns;
        int rc;
        LONG layer; // the stream's layer, 0 none
    } cases[] = {
        {"bare column", byTable, u"ROADS", {u"OBJECTID", u"shape"}, 0, 41},
        {"qualified column", byTable, u"ROADS", {u"ZEL . ROADS.SHAPE"}, 0, 41},
        {"table and column", byTable, u"ROADS", {u"ROADS.SHAPE"}, 0, 41},
        {"other owner", byTable, u"ROADS", {u"BOB.ROADS.SHAPE"}, 0, 41}, // by the table
        {"no spatial column", byTable, u"RIVERS", {u"NAME"}, 0, 42},
        {"every column", byOwner, nullptr, {u"*"}, DB_LAYER_TOO_MANY, 0},
        {"two columns", byOwner, nullptr, {u"SHAPE", u"GEOM"}, DB_LAYER_TOO_MANY, 0},
        {"no layer", byTable, u"LAKES", {u"SHAPE"}, -37, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _DB_StreamRecord* stream = nullptr;
        ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "q", nullptr), 0);
        // The cases without a table of their own still need one in the query, and ROADS stands in
        // for it.
        std::vector<std::u16string> tables = {std::u16string(u"ZEL.") +
                                              (c.table != nullptr ? c.table : u"ROADS")};
        EXPECT_EQ(fill(conn, stream, c.where, {{u"ZEL", c.table}}, c.columns, tables), c.rc)
            << open.text();
        if (c.layer != 0) {
            ASSERT_NE(stream->layer, nullptr);
            EXPECT_EQ(stream->layer->layer_id, c.layer);
            _ZE_LayerRecord* cached = nullptr;
            ASSERT_EQ(DB_layer_get_info(conn, nullptr, c.layer, &cached), 0);
            // The stream's layer must be the cache entry itself, so a later request by id shares
            // it.
            EXPECT_EQ(cached, stream->layer);
        }
        DB_stream_close(stream, 1, 1);
        DB_stream_free_record(stream);
    }
    // A versioned query learns where the layer's table stands among its
    // tables (the last that names it).
    _DB_StreamRecord* stream = nullptr;
    ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "q", nullptr), 0);
    _DB_StateSelect versioned{};
    // Starts outside the valid positions, so the 2 below can only have come from the call.
    versioned.layer_table_index = -1;
    stream->state_select = &versioned;
    EXPECT_EQ(fill(conn, stream, byOwner, {{u"ZEL", nullptr}}, {u"SHAPE"},
                   {u"ZEL.ROADS", u"RIVERS", u"roads", u"BOB.ROADS"}),
              0);
    // The positions count from 0. ZEL.ROADS at 0 and roads at 2 both name the layer's table, and
    // the later one counts. BOB.ROADS at 3 has another owner and does not.
    EXPECT_EQ(versioned.layer_table_index, 2);
    // The state record is a local variable, so it is taken off the stream before the stream is
    // closed and freed.
    stream->state_select = nullptr;
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);

    // The cached entry carries the row: the secondary with the primary's
    // tolerances.
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(conn, nullptr, 41, &l), 0);
    EXPECT_EQ(narrow(l->description), "the roads");
    EXPECT_EQ(l->zmextent.mmax, 6);
    EXPECT_EQ(refOf(l->coordref).xyt, 0.5);
    ASSERT_NE(l->secondary_coordref, nullptr);
    EXPECT_EQ(refOf(l->secondary_coordref).srid, 9002);
}

TEST(Db2LayerRecords, NineLayersOfAQueryAreReadInTwoBatches) {
    REG_OPEN(db, open);
    ASSERT_TRUE(addReferences(db));
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) "
        "SELECT 200 + i, 'nine ' || i, 'DB', 'ZEL', 'N' || i, CASE WHEN i = 9 THEN 'GEOM9' ELSE "
        "'SHAPE' END, 2, 0, i, i, i + 1, i + 1, 9001, 0 FROM generate_series(1, 9) i"));
    _DB_ConnectionRecord* conn = open.conn;
    _DB_StreamRecord* stream = nullptr;
    ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "q", nullptr), 0);
    // Sorting by id puts the only layer with GEOM9 last, as number 209, so it is found only if the
    // reading goes on after the first batch.
    EXPECT_EQ(fill(conn, stream, " AND ly.owner = ? ORDER BY layer_id", {{u"ZEL", nullptr}},
                   {u"GEOM9"}, {u"N9"}),
              0)
        << open.text();
    ASSERT_NE(stream->layer, nullptr);
    EXPECT_EQ(stream->layer->layer_id, 209);
    // The text and the envelope are checked too, since values left from the first batch could
    // otherwise sit beside the right id.
    EXPECT_EQ(narrow(stream->layer->table), "N9");
    EXPECT_EQ(narrow(stream->layer->description), "nine 9");
    EXPECT_EQ(stream->layer->envelope.minx, 9);
    EXPECT_EQ(stream->layer->envelope.maxy, 10);
    // The layers passed over on the way to the match are not added to the cache.
    EXPECT_EQ(db_is_table_cached(conn, nullptr, u"ZEL", u"N1", u"SHAPE"), 0);
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

} // namespace
