// Spatial constraints, searches and grid sizes on the test cluster, over
// the Natural Earth countries and a layer of 16 points: the filters make
// their layer the stream's and the envelope its search envelope (a
// statement of the client's own text is searched too); an
// envelope search returns the rows a brute force over the shapes' boxes
// finds, and a search whose exact test has filters without shapes is
// refused rather than read unfiltered; filters of other layers and of no layer are
// refused; the grid sizes are the estimator's over the stored shapes'
// envelopes, or one square per point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Db2ShapeLayer.h"
#include "dbconn.h"
#include "dbget_layer.h"
#include "dbquery.h"
#include "dbspat_io_search.h"
#include "dbspix_io.h"
#include "dbstream.h"
#include "zel_stream.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zellayergrid.h"
#include "zelutil.h"

namespace {

using namespace db2test::shapelayer;

// The tests' stream, its start checked.
struct Stream : LayerStream {
    explicit Stream(_DB_ConnectionRecord* conn) : LayerStream(conn, "spat") { EXPECT_EQ(rc, 0); }
};

ZE_FILTER filterOn(const char16_t* table, const char16_t* column) {
    ZE_FILTER f;
    std::memset(&f, 0, sizeof f);
    ZES_wstrcpy(f.table, table);
    ZES_wstrcpy(f.column, column);
    f.filter_type = 1;
    f.method = 0;
    f.truth = 1;
    return f;
}

std::vector<int32_t> searched(_DB_StreamRecord* s, int* rc);

int notRegistered(void*, const WCHAR*, ZE_REGINFO*) {
    return -220;
}

TEST(Db2SpatialConstraints, FiltersSetTheLayerAndTheSearchIsNotPassedOver) {
    ENV_DB(db, open, c, layer);
    Stream st(open.conn);
    _DB_StreamRecord* s = st.s;
    const int64_t box[4] = {sys(-10), sys(40), sys(30), sys(60)};
    ZE_FILTER f = filterOn(u"ENV_COUNTRIES", u"SHAPE");
    ASSERT_EQ(DB_stream_prepare_sql(s, u"SELECT OBJECTID FROM ZEL.ENV_COUNTRIES", 0), 0)
        << open.text();
    ASSERT_EQ(db2test::setFilters(s, &f, 1, box, 0), 0) << open.text();
    ASSERT_NE(db_stream_get_layer(s), nullptr);
    EXPECT_EQ(db_stream_get_layer(s)->layer_id, 61);
    EXPECT_EQ(s->search_set, 1);
    EXPECT_EQ(std::memcmp(s->search_env, box, sizeof box), 0);
    // The statement of the client's own text is searched as it stands.
    {
        int rc = 0;
        std::vector<int32_t> got = searched(s, &rc);
        ASSERT_EQ(rc, 0) << open.text();
        std::vector<int32_t> want;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const Box& b = c.boxes[i];
            if (int32_t(i + 1) != kNullRow && b.minx <= 30 && b.maxx >= -10 && b.miny <= 60 &&
                b.maxy >= 40)
                want.push_back(int32_t(i + 1));
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        EXPECT_FALSE(want.empty());
        // Its order and its conditions stay; a statement that selects no
        // row id of the layer cannot be searched.
        ASSERT_EQ(DB_stream_prepare_sql(
                      s,
                      u"SELECT OBJECTID FROM ZEL.ENV_COUNTRIES WHERE RANK <> 2 ORDER BY "
                      u"OBJECTID DESC",
                      0),
                  0);
        ASSERT_EQ(db2test::setFilters(s, &f, 1, box, 0), 0);
        got = searched(s, &rc);
        ASSERT_EQ(rc, 0) << open.text();
        std::vector<int32_t> ranked;
        for (auto it = want.rbegin(); it != want.rend(); ++it)
            if (*it % 7 != 2)
                ranked.push_back(*it);
        EXPECT_EQ(got, ranked);
        ASSERT_EQ(DB_stream_prepare_sql(s, u"SELECT RANK FROM ZEL.ENV_COUNTRIES", 0), 0);
        ASSERT_EQ(db2test::setFilters(s, &f, 1, box, 0), 0);
        EXPECT_TRUE(searched(s, &rc).empty());
        EXPECT_EQ(rc, DB_SEARCH_NO_ROWID);
        ASSERT_EQ(DB_stream_prepare_sql(s, u"SELECT OBJECTID FROM ZEL.ENV_COUNTRIES", 0), 0);
        ASSERT_EQ(db2test::setFilters(s, &f, 1, box, 0), 0);
    }

    // An envelope with its maxima below its minima sets none; an equal
    // minimum and maximum is a valid one.
    const int64_t inverted[4] = {sys(30), sys(40), sys(-10), sys(60)};
    ASSERT_EQ(db2test::setFilters(s, &f, 1, inverted, 0), 0);
    EXPECT_EQ(s->search_set, 0);
    EXPECT_EQ(s->search_env[0], INT64_MAX);
    // The filter stays and needs its shape for the exact test.
    EXPECT_EQ(DB_stream_execute_query(s, 0, 0, nullptr, nullptr), DB_SEARCH_NOT_A_SHAPE_FILTER);
    const int64_t line[4] = {sys(5), sys(40), sys(5), sys(60)};
    ASSERT_EQ(DB_stream_set_spatial_constraints(s, 0, nullptr, line, 0), 0);
    EXPECT_EQ(s->search_set, 1);

    // Filters of another layer, of a table that is no layer.
    ZE_FILTER two[2] = {f, filterOn(u"ZEL.ENV_EMPTY", u"SHAPE")};
    EXPECT_EQ(db2test::setFilters(s, two, 2, box, 0), DB_SEARCH_LAYER_MISMATCH);
    ZE_FILTER plain = filterOn(u"ZEL.ENV_PICK", u"ID");
    EXPECT_EQ(db2test::setFilters(s, &plain, 1, box, 0), -20);
    // The layer's table must be registered with a row id.
    open.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(notRegistered);
    EXPECT_EQ(db2test::setFilters(s, &f, 1, box, 0), DB_SEARCH_NO_ROWID);
    EXPECT_EQ(s->xerr.zel_error, DB_SEARCH_NO_ROWID);

    // A close forgets the filters: the query runs as a plain one again.
    DB_stream_close(s, 0, 1);
    EXPECT_EQ(s->filter_count, 0);
    EXPECT_EQ(s->search_set, 0);
    // Filters that name no table, on a stream without a layer.
    ZE_FILTER unnamed = filterOn(u"", u"");
    EXPECT_EQ(db2test::setFilters(s, &unnamed, 1, box, 0), DB_SEARCH_NO_LAYER);
}

// A query of ZEL.ENV_COUNTRIES over OBJECTID with a where and a by clause.
int setUpQuery(_DB_StreamRecord* s, const char16_t* where, const char16_t* by) {
    return queryLayer(s, u"ZEL.ENV_COUNTRIES", {u"OBJECTID"}, where, by);
}

// The object ids the search hands out, in order; the first failure other
// than the end of the rows in *rc.
std::vector<int32_t> searched(_DB_StreamRecord* s, int* rc) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    std::vector<int32_t> ids;
    *rc = DB_stream_describe_sql(s, nullptr, &n, &defs, nullptr);
    std::free(defs);
    if (*rc != 0)
        return ids;
    if ((*rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr)) != 0)
        return ids;
    int32_t id = 0;
    void* values[1] = {&id};
    SHORT ind[2] = {0, 0};
    LONG row_id = 0;
    while ((*rc = DB_stream_fetch_row(s, 0, values, ind, nullptr, &row_id)) == 0)
        ids.push_back(id);
    if (*rc == -4)
        *rc = 0;
    return ids;
}

TEST(Db2SpatialSearch, EnvelopeSearchesReturnTheRowsWhoseBoxesMeetTheBox) {
    ENV_DB(db, open, c, layer);
    Stream st(open.conn);
    _DB_StreamRecord* s = st.s;
    struct Case {
        const char* name;
        Box box;
        const char16_t* by;
    } cases[] = {
        {"nothing", {-170, -80, -160, -70}, nullptr},
        {"Europe", {-10, 35, 30, 60}, nullptr},
        {"a line", {5, -90, 5, 90}, u" ORDER BY OBJECTID DESC"},
        {"the world", {-180, -90, 180, 90}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(setUpQuery(s, u"RANK <> 2", k.by), 0) << open.text();
        ZE_FILTER f = filterOn(u"ZEL.ENV_COUNTRIES", u"SHAPE");
        const int64_t box[4] = {sys(k.box.minx), sys(k.box.miny), sys(k.box.maxx), sys(k.box.maxy)};
        ASSERT_EQ(db2test::setFilters(s, &f, 1, box, 0), 0) << open.text();
        int rc = 0;
        const std::vector<int32_t> got = searched(s, &rc);
        ASSERT_EQ(rc, 0) << open.text();
        // The brute force over the shapes' boxes.
        std::vector<int32_t> want;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const int32_t id = int32_t(i + 1);
            const Box& b = c.boxes[i];
            if (id != kNullRow && id % 7 != 2 && b.minx <= k.box.maxx && b.maxx >= k.box.minx &&
                b.miny <= k.box.maxy && b.maxy >= k.box.miny)
                want.push_back(id);
        }
        if (k.by != nullptr) {
            std::reverse(want.begin(), want.end());
            EXPECT_EQ(got, want);
        } else
            EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()),
                      std::set<int32_t>(want.begin(), want.end()));
        EXPECT_EQ(got.size(), want.size());
        DB_stream_close(s, 0, 1);
    }

    // Filters the envelope test cannot answer alone need their shapes for
    // the exact test: filters without one are refused.
    struct Refused {
        LONG method;
        BOOL truth;
        LONG results;
        bool inverted;
    } refused[] = {{2, 1, 0, false}, {0, 0, 0, false}, {0, 1, 1, false}, {0, 1, 0, true}};
    for (const Refused& r : refused) {
        ASSERT_EQ(setUpQuery(s, nullptr, nullptr), 0);
        ZE_FILTER f = filterOn(u"ZEL.ENV_COUNTRIES", u"SHAPE");
        f.method = r.method;
        f.truth = r.truth;
        const int64_t box[4] = {sys(r.inverted ? 10 : 0), sys(0), sys(r.inverted ? 0 : 10),
                                sys(10)};
        ASSERT_EQ(db2test::setFilters(s, &f, 1, box, r.results), 0);
        int rc = 0;
        EXPECT_TRUE(searched(s, &rc).empty());
        EXPECT_EQ(rc, DB_SEARCH_NOT_A_SHAPE_FILTER);
        DB_stream_close(s, 0, 1);
    }
}

TEST(Db2GridSizes, SizesComeFromTheStoredShapes) {
    ENV_DB(db, open, c, layer);
    // Lines or areas: the estimator over every stored envelope.
    double g[3] = {-1, -1, -1};
    ASSERT_EQ(DB_layer_calculate_grid_sizes(open.conn, layer, &g[0], &g[1], &g[2]), 0)
        << open.text();
    ZE_LAYERGRID grid = nullptr;
    ASSERT_EQ(ZES_LayerGrid_create(&grid, kUnits), 0);
    for (size_t i = 0; i < c.boxes.size(); ++i) {
        if (int(i + 1) == kNullRow)
            continue;
        const ZE_ENVELOPE e{c.boxes[i].minx, c.boxes[i].miny, c.boxes[i].maxx, c.boxes[i].maxy};
        ASSERT_EQ(ZES_LayerGrid_apply_envelope(grid, &e), 0);
    }
    double want[3] = {0, 0, 0};
    ASSERT_EQ(ZES_LayerGrid_get_grid_sizes(grid, &want[0], &want[1], &want[2]), 0);
    ZES_LayerGrid_free(grid);
    EXPECT_GT(g[0], 0);
    EXPECT_EQ(g[0], want[0]);
    EXPECT_EQ(g[1], want[1]);
    EXPECT_EQ(g[2], want[2]);

    // Points: one square per point over the extent (the layer's, or the
    // stored shapes' when the layer's is inverted).
    std::string points = "DROP TABLE IF EXISTS zel.gs_points; CREATE TABLE zel.gs_points "
                         "(objectid integer, shape db2gse.st_point); GRANT ALL ON zel.gs_points "
                         "TO PUBLIC; INSERT INTO zel.gs_points VALUES ";
    for (int i = 0; i < 16; ++i) {
        const std::string x = num(i % 4 * 1000.0 / 3), y = num(i / 4 * 1000.0 / 3);
        points += (i ? ", (" : "(") + std::to_string(i + 1) + ", ROW(9101, " + x + ", " + y + ", " +
                  x + ", " + y +
                  ", false, 0, 0, false, 0, 0, 0, 0, 1, 2, '', '')::db2gse.st_geometry)";
    }
    points += "; DROP TABLE IF EXISTS zel.gs_points2, zel.gs_points3; CREATE TABLE "
              "zel.gs_points2 AS SELECT * FROM zel.gs_points; CREATE TABLE zel.gs_points3 AS "
              "SELECT * FROM zel.gs_points; GRANT ALL ON zel.gs_points2, zel.gs_points3 TO PUBLIC";
    points += "; INSERT INTO zel.layers (layer_id, database_name, owner, table_name, "
              "spatial_column, eflags, "
              "layer_mask, minx, miny, maxx, maxy, cdate, srid, base_layer_id) VALUES (63, 'DB', "
              "'ZEL', 'GS_POINTS', 'SHAPE', 2, 0, 0, 0, 1000, 1000, 1, 9101, 0), (64, 'DB', 'ZEL', "
              "'GS_POINTS2', 'SHAPE', 2, 0, 1, 1, 0, 0, 1, 9101, 0)";
    ASSERT_TRUE(db.exec(points));
    for (LONG id : {63, 64}) {
        SCOPED_TRACE(id);
        _ZE_LayerRecord* p = nullptr;
        ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, id, &p), 0) << open.text();
        double s[3] = {-1, -1, -1};
        ASSERT_EQ(DB_layer_calculate_grid_sizes(open.conn, p, &s[0], &s[1], &s[2]), 0)
            << open.text();
        EXPECT_DOUBLE_EQ(s[0], 250);
        EXPECT_EQ(s[1], 0);
        EXPECT_EQ(s[2], 0);
    }
    // A grid below 256 system units; a layer without shapes.
    ASSERT_TRUE(db2test::addReference(db, 9102, 0, 0, 1));
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.layers (layer_id, database_name, owner, table_name, spatial_column, "
        "eflags, layer_mask, minx, miny, maxx, maxy, cdate, srid, base_layer_id) "
        "VALUES (65, 'DB', 'ZEL', 'GS_POINTS3', 'SHAPE', 2, 0, 0, 0, 1000, 1000, 1, "
        "9102, 0)"));
    _ZE_LayerRecord* coarse = nullptr;
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 65, &coarse), 0);
    double s[3] = {-1, -1, -1};
    EXPECT_EQ(DB_layer_calculate_grid_sizes(open.conn, coarse, &s[0], &s[1], &s[2]),
              DB_SPIX_NO_GRID);
    EXPECT_EQ(s[0], 0);
    _ZE_LayerRecord* empty = nullptr;
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 62, &empty), 0);
    EXPECT_EQ(DB_layer_calculate_grid_sizes(open.conn, empty, &s[0], &s[1], &s[2]),
              DB_SPIX_NO_GRID);
    EXPECT_EQ(DB_layer_sp_stats(open.conn, layer, nullptr), DB_SPIX_NOT_OFFERED);
}

} // namespace
