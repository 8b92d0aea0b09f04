// The spatial search of layers through the query stream calls: the census
// streets of a county and the Natural Earth countries stored in a layer
// (F<n> rows written as compressed features or well-known binary, S<n>
// rebuilt by the grid index), searched by boxes that cover nothing, one
// cell, many cells, the whole layer and the antimeridian, with every search
// method; the features returned equal a brute-force test of every shape
// through the shape library, every one and no other. Also the statement's
// grid predicate per level count, the filter tests' decisions, cursors
// reused from the connection's cache, and the storage kinds refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DbEditTestEnv.h"
#include "SearchTestEnv.h"
#include "dbsrch_io.h"
#include "dbtrans_io.h"
#include "dbupdate.h"
#include "spatial_test.h"
#include "sql_string.h"
#include "zeldb_spatial.h"

using namespace insttest;

namespace {

using namespace srchtest;
using shptest::ShapeRecord;

// Every search method, related and (for some) not related.
struct MethodCase {
    int method;
    bool truth;
    const char* relation;
};
const MethodCase kMethods[] = {
    {SM_ENVP, true, nullptr},      {SM_ENVP_BY_GRID, true, nullptr},
    {SM_CP, true, nullptr},        {SM_LCROSS, true, nullptr},
    {SM_COMMON, true, nullptr},    {SM_CP_OR_LCROSS, true, nullptr},
    {SM_ET_OR_AI, true, nullptr},  {SM_AI, true, nullptr},
    {SM_AI_NO_ET, true, nullptr},  {SM_PC, true, nullptr},
    {SM_SC, true, nullptr},        {SM_PC_NO_ET, true, nullptr},
    {SM_SC_NO_ET, true, nullptr},  {SM_PIP, true, nullptr},
    {SM_IDENTICAL, true, nullptr}, {SM_CBM, true, "T********"},
    {SM_ENVP, false, nullptr},     {SM_AI, false, nullptr},
};

struct BoxCase {
    const char* what;
    SG_ENVELOPE box;
};

// The boxes searched over the county's streets: none of them, one cell, a
// few, many, and all.
const std::vector<BoxCase> kStreetBoxes = {
    {"nothing", {-100.0, 10.0, -99.0, 11.0}},
    {"one cell", {-110.881, 46.544, -110.879, 46.546}},
    {"a few cells", {-110.92, 46.52, -110.86, 46.56}},
    {"many cells", {-111.3, 46.3, -110.6, 46.9}},
    {"the whole county and more", {-180.0, -90.0, 180.0, 90.0}},
};

// The shapes of the given features each find their own feature by the
// method, and the rows a brute force finds.
void expectEachFindsItself(SearchLayer& l, SearchStream& st, int method,
                           std::initializer_list<size_t> features) {
    for (size_t i : features)
        EXPECT_EQ(searchedAsBruteForce(l, st, Filter(l.layer->coordref, l.shapes[i]), method)
                      .count(int32_t(i + 1)),
                  1u)
            << i + 1;
}

// Searches every box with every method and compares with brute force.
void searchEveryWay(SearchLayer& l, const std::vector<BoxCase>& boxes, bool with_shapes) {
    SearchStream st(l.c.get());
    std::vector<std::unique_ptr<Filter>> filters;
    for (const BoxCase& b : boxes)
        filters.push_back(std::make_unique<Filter>(l.layer->coordref, b.box));
    std::vector<std::string> names;
    for (const BoxCase& b : boxes)
        names.push_back(b.what);
    if (with_shapes)
        for (size_t i : {size_t(0), l.shapes.size() / 2}) {
            filters.push_back(std::make_unique<Filter>(l.layer->coordref, l.shapes[i]));
            names.push_back("the shape of feature " + std::to_string(i + 1));
        }
    const std::array<int64_t, 4> whole = wholeEnvelope(l);
    size_t nonEmpty = 0;
    for (size_t b = 0; b < filters.size(); ++b)
        for (const MethodCase& m : kMethods) {
            SCOPED_TRACE(names[b] + ", method " + std::to_string(m.method) +
                         (m.truth ? "" : " not"));
            int rc = 0;
            const auto got = st.search(*filters[b], m.method, m.truth, m.relation, &rc, nullptr,
                                       m.truth ? nullptr : whole.data());
            EXPECT_EQ(rc, -4);
            const auto want = bruteForce(l, *filters[b], m.method, m.truth, m.relation);
            EXPECT_EQ(idsText(got), idsText(want));
            nonEmpty += want.empty() ? 0 : 1;
        }
    EXPECT_GT(nonEmpty, filters.size()); // the cases do find features
}

} // namespace

// The census streets: boxes of nothing, one cell, many cells and the whole
// county, on a three-level grid, each storage kind of F<n>.
TEST(SpatialSearch, StreetsFoundEqualABruteForceTestOfEveryShape) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    ASSERT_EQ(streets.size(), 666u);
    const std::vector<BoxCase>& boxes = kStreetBoxes;
    for (ULONG storage : {kBinary, kLob, kWkb}) {
        SCOPED_TRACE(storage);
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(
            makeLayer(l, storage, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
        ASSERT_EQ(l.shapes.size(), 666u);
        ASSERT_NO_FATAL_FAILURE(searchEveryWay(l, boxes, storage == kBinary));
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

// The countries, on a one-level grid and a two-level one: boxes that touch
// the antimeridian from either side, one that covers nothing, the world.
TEST(SpatialSearch, CountriesFoundEqualABruteForceTestAlsoAtTheAntimeridian) {
    ORA_NEED_PG();
    const auto countries =
        shptest::readShapes(shptest::fixture("countries/ne_110m_admin_0_countries.shp"));
    ASSERT_EQ(countries.size(), 177u);
    const std::vector<BoxCase> boxes = {
        {"open sea", {-140.0, -50.0, -130.0, -40.0}},
        {"east of the antimeridian", {170.0, -25.0, 180.0, -10.0}},
        {"west of the antimeridian", {-180.0, -25.0, -170.0, -10.0}},
        {"the antimeridian's arctic side", {175.0, 60.0, 180.0, 75.0}},
        {"a sliver along the line", {179.999, -90.0, 180.0, 90.0}},
        {"Europe", {-10.0, 35.0, 30.0, 60.0}},
        {"the world", {-180.0, -90.0, 180.0, 90.0}},
    };
    for (const char* grids : {"gsize1 = 20, gsize2 = 0, gsize3 = 0", "gsize1 = 4, gsize2 = 40"}) {
        SCOPED_TRACE(grids);
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, grids, countries));
        EXPECT_GT(l.shapes.size(), 170u);
        ASSERT_NO_FATAL_FAILURE(searchEveryWay(l, boxes, true));
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

// A layer of single points is searched in its grid table alone (the
// point is its row's maximum x and y): the first vertex of every street.
TEST(SpatialSearch, ALayerOfSinglePointsIsSearchedInItsGridTableAlone) {
    ORA_NEED_PG();
    auto points = censusStreets();
    for (ShapeRecord& r : points) {
        r.type = 1;
        r.points.resize(1);
        r.parts = {0};
    }
    const std::vector<BoxCase> boxes = {
        {"nothing", {-100.0, 10.0, -99.0, 11.0}},
        {"a few cells", {-110.92, 46.52, -110.86, 46.56}},
        {"many cells", {-111.3, 46.3, -110.6, 46.9}},
    };
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.01, gsize2 = 0.1", points, kPointsOnly));
    ASSERT_EQ(l.shapes.size(), 666u);
    ASSERT_NO_FATAL_FAILURE(searchEveryWay(l, boxes, false));
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// A search statement prepared once is kept in the connection's cache and
// run again for other boxes: the same rows as a new statement; a second
// stream searching while the first holds it runs its own; results in grid
// order come each feature once.
TEST(SpatialSearch, CachedCursorsServeLaterSearchesAndABusyOneIsNotShared) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
    l.c->cache.max_cursors = 100;
    l.c->max_spatial_cursors_per_layer = 10;
    Filter a(l.layer->coordref, SG_ENVELOPE{-110.92, 46.52, -110.86, 46.56});
    Filter b(l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const auto wantA = bruteForce(l, a, SM_AI, true, nullptr);
    const auto wantB = bruteForce(l, b, SM_AI, true, nullptr);
    SearchStream one(l.c.get()), two(l.c.get());
    int rc = 0;
    EXPECT_EQ(idsText(one.search(a, SM_AI, true, nullptr, &rc)), idsText(wantA));
    const int32_t created = l.c->cache.spatial_created;
    EXPECT_EQ(created, 1);
    EXPECT_EQ(idsText(one.search(b, SM_AI, true, nullptr, &rc)), idsText(wantB));
    EXPECT_EQ(idsText(two.search(a, SM_AI, true, nullptr, &rc)), idsText(wantA));
    EXPECT_EQ(l.c->cache.spatial_hits, 2);
    EXPECT_EQ(l.c->cache.spatial_created, created);

    // While one stream holds the cursor (its search not finished), another
    // runs its own statement; both hand out their whole results.
    ASSERT_EQ(DB_stream_set_layer(one.s, u"ROADS", l.c->session_user), 0);
    ASSERT_EQ(DB_stream_init_query_layer(one.s, &one.info, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(DB_stream_set_spatial_constraints(one.s, 1, b.handOver(SM_AI, true), b.envelope, 0),
              0);
    ASSERT_EQ(DB_stream_execute_query(one.s, 0, 0, nullptr, nullptr), 0);
    SHORT ind[1];
    LONG masks[1], row;
    ASSERT_EQ(DB_stream_fetch_row(one.s, 0, nullptr, ind, masks, &row), 0);
    std::set<int32_t> gotB = {int32_t(db_stream_search_feature(one.s)->fid)};
    EXPECT_EQ(idsText(two.search(a, SM_AI, true, nullptr, &rc)), idsText(wantA));
    while (DB_stream_fetch_row(one.s, 0, nullptr, ind, masks, &row) == 0)
        gotB.insert(int32_t(db_stream_search_feature(one.s)->fid));
    EXPECT_EQ(idsText(gotB), idsText(wantB));
    DB_stream_close(one.s, 1, 0);

    // One query searched again and again with new constraints, the stream
    // not closed between: each search its own rows.
    SearchStream again(l.c.get());
    again.keep_query = true;
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(idsText(again.search(a, SM_AI, true, nullptr, &rc)), idsText(wantA));
        EXPECT_EQ(idsText(again.search(b, SM_AI, true, nullptr, &rc)), idsText(wantB));
    }

    // Grid order: each feature once, the same set.
    std::vector<int32_t> order;
    EXPECT_EQ(idsText(two.search(b, SM_ENVP_BY_GRID, true, nullptr, &rc, &order)),
              idsText(bruteForce(l, b, SM_ENVP, true, nullptr)));
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// A connection without an error log prints a cached cursor's grid ranges
// (one line a level) at each search that runs it while the verbose setting
// was on when the cursor was cached; a cursor cached with it off prints
// none, the rows found the same either way.
TEST(SpatialSearch, ACachedCursorsRangesArePrintedByTheVerboseSettingItWasCachedWith) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
    ASSERT_EQ(l.c->error_log, nullptr);
    l.c->cache.max_cursors = 100;
    l.c->max_spatial_cursors_per_layer = 10;
    const char* was = std::getenv("ZELVERBOSE");
    const std::string before = was != nullptr ? was : "";
    Filter a(l.layer->coordref, SG_ENVELOPE{-110.92, 46.52, -110.86, 46.56});
    const auto want = bruteForce(l, a, SM_AI, true, nullptr);
    // Whether one search printed the ranges (the first and the last
    // column of the first level), its rows checked.
    auto printsRanges = [&](SearchStream& st) {
        int rc = 0;
        testing::internal::CaptureStderr();
        const auto got = st.search(a, SM_AI, true, nullptr, &rc);
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(idsText(got), idsText(want));
        return text.find("\t:1 ") != std::string::npos && text.find("\t:4 ") != std::string::npos;
    };
    struct Turn {
        bool verbose_when_cached, verbose_when_run, printed;
    };
    const Turn turns[] = {
        {true, true, true}, {false, true, false}, {false, false, false}, {true, true, true}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(std::string("cached ") + (t.verbose_when_cached ? "verbose" : "quiet") +
                     ", run " + (t.verbose_when_run ? "verbose" : "quiet"));
        db_cache_spatial_free_all(l.c.get());
        db_cache_spatial_initialize(l.c.get(), nullptr);
        if (t.verbose_when_cached)
            setenv("ZELVERBOSE", "1", 1);
        else
            unsetenv("ZELVERBOSE");
        SearchStream first(l.c.get());
        const int32_t created = l.c->cache.spatial_created;
        printsRanges(first); // caches the cursor
        EXPECT_EQ(l.c->cache.spatial_created, created + 1);
        if (t.verbose_when_run)
            setenv("ZELVERBOSE", "1", 1);
        else
            unsetenv("ZELVERBOSE");
        for (int again = 0; again < 2; ++again) {
            SearchStream st(l.c.get());
            const int32_t hits = l.c->cache.spatial_hits;
            EXPECT_EQ(printsRanges(st), t.printed);
            EXPECT_EQ(l.c->cache.spatial_hits, hits + 1);
        }
    }
    if (was != nullptr)
        setenv("ZELVERBOSE", before.c_str(), 1);
    else
        unsetenv("ZELVERBOSE");
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// The candidate sub-select's grid predicate: 8 placeholders for one level,
// 12 for two, 16 for three, the envelope test numbered after the ranges.
TEST(SpatialSearch, TheStatementHasTheGridPredicateOfItsLevels) {
    ORA_NEED_PG();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, "gsize1 = 1", {}));
    struct Case {
        double g2, g3;
        const char16_t* text;
    } cases[] = {
        {0, 0,
         u"SELECT /*+ INDEX(SHAPE F1_UK1) */ S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ,SHAPE.fid,"
         u"SHAPE.numofpts,SHAPE.entity,SHAPE.points,SHAPE.rowid  FROM (SELECT  /*+ INDEX(SP_ "
         u"S1_IX1) */ DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM ZEL.S1 SP_  WHERE SP_.gx "
         u">= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= :4 AND SP_.eminx <= :5 AND "
         u"SP_.eminy <= :6 AND SP_.emaxx >= :7 AND SP_.emaxy >= :8) S_, ZEL.F1 SHAPE  WHERE "
         u"S_.sp_fid = SHAPE.fid"},
        {10, 0,
         u"SELECT /*+ INDEX(SHAPE F1_UK1) */ S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ,SHAPE.fid,"
         u"SHAPE.numofpts,SHAPE.entity,SHAPE.points,SHAPE.rowid  FROM (SELECT  /*+ INDEX(SP_ "
         u"S1_IX1) */ DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM ZEL.S1 SP_  WHERE  ((SP_.gx "
         u">= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= :4  ) OR (SP_.gx >= :5 AND "
         u"SP_.gx <= :6 AND SP_.gy >= :7 AND SP_.gy <= :8)) AND SP_.eminx <= :9 AND SP_.eminy <= "
         u":10 AND SP_.emaxx >= :11 AND SP_.emaxy >= :12) S_, ZEL.F1 SHAPE  WHERE S_.sp_fid = "
         u"SHAPE.fid"},
        {10, 100,
         u"SELECT /*+ INDEX(SHAPE F1_UK1) */ S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ,SHAPE.fid,"
         u"SHAPE.numofpts,SHAPE.entity,SHAPE.points,SHAPE.rowid  FROM (SELECT  /*+ INDEX(SP_ "
         u"S1_IX1) */ DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM ZEL.S1 SP_  WHERE  ((SP_.gx "
         u">= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= :4  ) OR (SP_.gx >= :5 AND "
         u"SP_.gx <= :6 AND SP_.gy >= :7 AND SP_.gy <= :8 ) OR ( SP_.gx >= :9 AND SP_.gx <= :10 "
         u"AND SP_.gy >= :11 AND SP_.gy <= :12)) AND SP_.eminx <= :13 AND SP_.eminy <= :14 AND "
         u"SP_.emaxx >= :15 AND SP_.emaxy >= :16) S_, ZEL.F1 SHAPE  WHERE S_.sp_fid = SHAPE.fid"},
    };
    SearchStream st(l.c.get());
    for (const Case& k : cases) {
        l.layer->grid[1] = k.g2;
        l.layer->grid[2] = k.g3;
        st.s->layer = l.layer;
        DB_SearchState* search = db_stream_search(st.s);
        ASSERT_NE(search, nullptr);
        search->query_type = 3;
        search->storage = int32_t(kBinary);
        SQLStringBuilder* sql = nullptr;
        ASSERT_EQ(db_get_SQLstring(l.c.get(), &sql), 0);
        EXPECT_EQ(S_build_spatial_query(st.s, sql), 0);
        EXPECT_EQ(std::u16string(sql->text), std::u16string(k.text));
        db_release_SQLstring(l.c.get(), sql);
    }
    // With an attribute constraint the business columns come in the search
    // row, the query's table joined and its condition applied: ahead of the
    // candidate envelope and feature columns (4), or of the point (7).
    l.layer->grid[1] = l.layer->grid[2] = 0;
    const struct {
        int type;
        const char16_t* text;
    } joined[] = {
        {4, u"SELECT /*+ LEADING INDEX(S_ S1_IX1) INDEX(SHAPE F1_UK1) INDEX(ROADS A1_IX1) */ "
            u"NAME, SHAPE ,S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ,SHAPE.fid,SHAPE.numofpts,"
            u"SHAPE.entity,SHAPE.points,SHAPE.rowid  FROM (SELECT  /*+ INDEX(SP_ S1_IX1) */ "
            u"DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM ZEL.S1 SP_  WHERE SP_.gx >= :1 AND "
            u"SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= :4 AND SP_.eminx <= :5 AND SP_.eminy <= "
            u":6 AND SP_.emaxx >= :7 AND SP_.emaxy >= :8) S_ , ZEL.ROADS, ZEL.F1 SHAPE  WHERE "
            u"S_.sp_fid = SHAPE.fid AND ZEL.ROADS.SHAPE = S_.sp_fid AND (NAME = 'f1') ORDER BY "
            u"NAME"},
        {7, u"SELECT  /*+ INDEX(SP_ S1_IX1) */ NAME, SHAPE ,sp_fid, emaxx, emaxy FROM (SELECT  "
            u"/*+ INDEX(SP_ S1_IX1) */ DISTINCT sp_fid, emaxx, emaxy FROM ZEL.S1 SP_  WHERE SP_.gx "
            u">= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= :4 AND SP_.eminx <= :5 AND "
            u"SP_.eminy <= :6 AND SP_.emaxx >= :7 AND SP_.emaxy >= :8) S_ , ZEL.ROADS WHERE "
            u"S_.sp_fid = ZEL.ROADS.SHAPE AND (NAME = 'f1') ORDER BY NAME"},
    };
    std::u16string select = u"SELECT NAME, SHAPE ", from = u"FROM ZEL.ROADS ",
                   where = u" WHERE (NAME = 'f1')";
    WCHAR* saved[3] = {st.s->select_text, st.s->from_text, st.s->where_text};
    st.s->select_text = select.data();
    st.s->from_text = from.data();
    st.s->where_text = where.data();
    st.info.by_clause = ZES_wstrdup(u"ORDER BY NAME");
    _ZE_QueryInfo* savedInfo = st.s->queryinfo;
    st.s->queryinfo = &st.info;
    for (const auto& k : joined) {
        db_stream_search(st.s)->query_type = k.type;
        SQLStringBuilder* sql = nullptr;
        ASSERT_EQ(db_get_SQLstring(l.c.get(), &sql), 0);
        EXPECT_EQ(S_build_spatial_query(st.s, sql), 0);
        EXPECT_EQ(std::u16string(sql->text), std::u16string(k.text));
        db_release_SQLstring(l.c.get(), sql);
    }
    // Any other query type reaching the builder is refused.
    for (int type : {1, 2, 5, 8}) {
        db_stream_search(st.s)->query_type = type;
        SQLStringBuilder* sql = nullptr;
        ASSERT_EQ(db_get_SQLstring(l.c.get(), &sql), 0);
        EXPECT_EQ(S_build_spatial_query(st.s, sql), DB_SEARCH_INVALID_QUERY_TYPE) << type;
        db_release_SQLstring(l.c.get(), sql);
    }
    st.s->queryinfo = savedInfo;
    st.s->select_text = saved[0];
    st.s->from_text = saved[1];
    st.s->where_text = saved[2];
    st.s->layer = nullptr;
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// Layers of the spatial types are not searched on this road; a query whose
// parameters were given no values is not searched; a filter that is not a
// shape filter is refused when the constraints are set.
TEST(SpatialSearch, FormsNotServedAreRefusedWithTheirCodes) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, "gsize1 = 0.05", streets));
    Filter f(l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    {
        // Business columns of a query whose parameter has no value.
        SearchStream st(l.c.get(), u"NAME");
        st.info.construct->where = ZES_wstrdup(u"NAME = ?");
        st.info.num_parameters = 1;
        int rc = 0;
        EXPECT_TRUE(st.search(f, SM_AI, true, nullptr, &rc).empty());
        EXPECT_EQ(rc, -66);
    }
    {
        SearchStream st(l.c.get());
        ASSERT_EQ(DB_stream_set_layer(st.s, u"ROADS", l.c->session_user), 0);
        ZE_FILTER* bad = f.handOver(SM_AI, true);
        bad->filter_type = ZE_ID_FILTER;
        EXPECT_EQ(DB_stream_set_spatial_constraints(st.s, 1, bad, f.envelope, 0),
                  DB_INVALID_FILTER_TYPE);
        ZES_shape_free(bad->shape); // the stream frees the shapes of shape filters only
        bad->shape = nullptr;
        ZE_FILTER* odd = f.handOver(14, true);
        EXPECT_EQ(DB_stream_set_spatial_constraints(st.s, 1, odd, f.envelope, 0), -30);
        ZES_filter_array_free(odd, 1);
    }
    {
        SearchStream st(l.c.get());
        int rc = 0;
        ASSERT_EQ(run("UPDATE zel.layers SET eflags = eflags - 16777216 + 67108864"), 0);
        db_remove_cached_layer(l.c.get(), 1);
        EXPECT_TRUE(st.search(f, SM_AI, true, nullptr, &rc).empty());
        EXPECT_EQ(rc, -196);
        ASSERT_EQ(run("UPDATE zel.layers SET eflags = eflags + 16777216 - 67108864"), 0);
        db_remove_cached_layer(l.c.get(), 1);
    }
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// Sets a query up as the server does (layer, query set-up, description),
// then searches it with the filter.
void setUpAndSearch(SearchStream& st, const Filter& f, int method) {
    ASSERT_EQ(describedQuery(st.s, u"ROADS", &st.info), 0);
    ASSERT_EQ(DB_stream_set_spatial_constraints(st.s, 1, f.handOver(method, true), f.envelope, 0),
              0);
    ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0);
}

// The populated places of Natural Earth (points of the Wagner VII
// projection, scaled by 1e-5 into the layer's coordinate range).
std::vector<ShapeRecord> populatedPlaces() {
    std::ifstream in(shptest::sharedData("natural-earth-wagner7/110m_cultural/"
                                         "ne_110m_populated_places.shp"),
                     std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    std::vector<ShapeRecord> out;
    for (size_t at = 100; b.size() >= 100 && at + 8 <= b.size();) {
        const size_t len = size_t(shptest::be32(&b[at + 4])) * 2, rec = at + 8;
        if (rec + len > b.size() || len < 4)
            break;
        if (shptest::le32(&b[rec]) == 1 && len >= 20) {
            ShapeRecord r;
            r.type = 1;
            const SG_POINT p{shptest::le64f(&b[rec + 4]) * 1e-5,
                             shptest::le64f(&b[rec + 12]) * 1e-5};
            r.points = {p};
            r.parts = {0};
            r.env[0] = r.env[2] = p.x;
            r.env[1] = r.env[3] = p.y;
            out.push_back(r);
        }
        at = rec + len;
    }
    return out;
}

// Queries of business columns with the shape, through every plan of the
// search: without a where clause (JSF, and its points form from the grid
// table alone), with one (the business columns in the search row, JSFA and
// its points form), and with one whose texts name a column of the joined
// grid and feature rows (by id list, as JSF). The rows handed out (ids,
// names, addresses, NULL addresses and shapes) equal the brute-force test
// of every shape joined with the business rows, for where clauses that keep
// none, all and some rows, for boxes and for a feature's shape as filter,
// on the binary and the well-known-binary storage of lines and on layers
// of single points (the census streets' first points and the populated
// places); the stream's own statement serves a plain execution afterwards.
TEST(SpatialSearch, EveryPlanHandsOutTheRowsOfABruteForceTestJoinedWithTheirRows) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    const auto points = firstPoints(streets);
    const auto places = populatedPlaces();
    ASSERT_GT(places.size(), 200u);
    // addr: "no <7 × id>", NULL for every fifth id.
    auto addrOf = [](int32_t fid) {
        return fid % 5 == 0 ? std::string() : "no " + std::to_string(7 * fid);
    };
    struct Case {
        const char* what;
        int filter; // 0: a small box, 1: a large one, 2: a feature's shape
        int method;
        const char* where; // "" none
        bool (*keep)(int32_t fid);
        bool joined; // the search statement carries the rows (no where clause, or one that fits)
        int value;   // result words asked for
    };
    const Case cases[] = {
        {"envelope of a box", 0, SM_ENVP, "", [](int32_t) { return true; }, true, 0},
        {"box crossed", 1, SM_AI, "", [](int32_t) { return true; }, true, 1},
        {"box crossed, where keeps none", 1, SM_AI, "NAME = 'nobody'",
         [](int32_t) { return false; }, true, 0},
        {"box crossed, where keeps all", 1, SM_AI, "NAME LIKE 'f%'", [](int32_t) { return true; },
         true, 1},
        {"box crossed, where keeps some", 1, SM_AI, "ADDR LIKE '%1'",
         [](int32_t f) { return f % 5 != 0 && (7 * f) % 10 == 1; }, true, 0},
        {"box crossed, where keeps the NULL addresses", 1, SM_ENVP, "ADDR IS NULL",
         [](int32_t f) { return f % 5 == 0; }, true, 1},
        {"box crossed, where names a feature column", 1, SM_AI, "ADDR LIKE '%3' AND NAME <> 'area'",
         [](int32_t f) { return f % 5 != 0 && (7 * f) % 10 == 3; }, false, 0},
        {"shape crossed", 2, SM_AI, "", [](int32_t) { return true; }, true, 0},
        {"shape crossed, where keeps some", 2, SM_AI, "ADDR LIKE '%7'",
         [](int32_t f) { return f % 5 != 0 && (7 * f) % 10 == 7; }, true, 1},
    };
    const struct {
        const char* what;
        ULONG storage, kinds;
        const std::vector<ShapeRecord>* records;
        const char* grids;
    } layers[] = {
        {"streets, binary", kBinary, kLineAndArea, &streets, "gsize1 = 0.004, gsize2 = 0.05"},
        {"streets, well-known binary", kWkb, kLineAndArea, &streets,
         "gsize1 = 0.004, gsize2 = 0.05"},
        {"first points of the streets", kBinary, kPointsOnly, &points, "gsize1 = 0.01"},
        {"populated places", kBinary, kPointsOnly, &places, "gsize1 = 5, gsize2 = 50"}};
    size_t found_some = 0;
    for (const auto& kind : layers) {
        SCOPED_TRACE(kind.what);
        const bool pointsOnly = kind.kinds == kPointsOnly;
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(makeLayer(l, kind.storage, kind.grids, *kind.records, kind.kinds));
        l.c->cache.max_cursors = 100;
        l.c->max_spatial_cursors_per_layer = 20;
        BufferPools pools(l.c.get());
        ASSERT_EQ(run("ALTER TABLE zel.roads ADD COLUMN addr VARCHAR(40)"), 0);
        ASSERT_EQ(run("UPDATE zel.roads SET addr = CASE WHEN MOD(shape, 5) = 0 THEN NULL ELSE "
                      "'no ' || (shape * 7) END"),
                  0);
        // Boxes of the data: around feature 41, and the lower left of all.
        double ext[4] = {1e300, 1e300, -1e300, -1e300};
        for (const ShapeRecord& r : *kind.records)
            for (int i = 0; i < 4; ++i)
                ext[i] = i < 2 ? std::min(ext[i], r.env[i]) : std::max(ext[i], r.env[i]);
        const double w = ext[2] - ext[0], h = ext[3] - ext[1];
        const SG_POINT at = (*kind.records)[40].points[0];
        const SG_ENVELOPE boxes[] = {
            {at.x - w / 20, at.y - h / 20, at.x + w / 20, at.y + h / 20},
            {ext[0] + w / 10, ext[1] + h / 10, ext[0] + w * 0.6, ext[1] + h * 0.7}};
        SG_COORDREF ref = l.layer->coordref;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<Filter> f = c.filter == 2
                                            ? std::make_unique<Filter>(ref, l.shapes[40])
                                            : std::make_unique<Filter>(ref, boxes[c.filter]);
            std::set<int32_t> expected = bruteForce(l, *f, c.method, true, nullptr);
            for (auto it = expected.begin(); it != expected.end();)
                it = c.keep(*it) ? std::next(it) : expected.erase(it);
            // Each query runs a second time, after a plain execution of the
            // same stream, on the statements the first left: the search
            // statement in the connection's cache, the id-list statement in
            // the stream; then once more on a new stream, which takes both
            // from the cached cursor.
            auto own = std::make_unique<SearchStream>(l.c.get());
            for (int pass = 0; pass < 3; ++pass) {
                if (pass == 2)
                    own = std::make_unique<SearchStream>(l.c.get());
                SearchStream& st = *own;
                const auto attr_hits = l.c->cache.spatial_attr_hits;
                if (pass != 1) {
                    ZES_free(st.info.columns); // one block (see ZES_allocate_wstring_array)
                    st.info.columns = nullptr;
                    ASSERT_EQ(
                        ZES_allocate_wstring_array(&st.info.columns, 3, ZE_QUERYINFO_COLUMN_UNITS),
                        0);
                    st.info.num_columns = 3;
                    std::char_traits<char16_t>::copy(st.info.columns[0], u"NAME", 5);
                    std::char_traits<char16_t>::copy(st.info.columns[1], u"ADDR", 5);
                    std::char_traits<char16_t>::copy(st.info.columns[2], u"SHAPE", 6);
                    if (*c.where)
                        st.info.construct->where = ZES_wstrdup(
                            std::u16string(c.where, c.where + std::strlen(c.where)).c_str());
                    ASSERT_EQ(DB_stream_set_layer(st.s, u"ROADS", l.c->session_user), 0);
                    ASSERT_EQ(DB_stream_init_query_layer(st.s, &st.info, nullptr, nullptr, nullptr),
                              0);
                    SHORT count = 0;
                    ZE_COLUMN_DEFW* defs = nullptr;
                    ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
                    ASSERT_EQ(count, 3);
                    EXPECT_EQ(defs[2].zel_type, ZE_SHAPE_TYPE);
                    ZES_free(defs);
                }
                ASSERT_EQ(DB_stream_set_spatial_constraints(st.s, 1, f->handOver(c.method, true),
                                                            f->envelope, c.value),
                          0);
                const auto hits = l.c->cache.spatial_hits;
                ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0);
                if (pass != 0) {
                    EXPECT_GT(l.c->cache.spatial_hits, hits); // the kept statement
                }
                // The plan: the business columns in the search row without a
                // where clause or with one that fits it, by id list otherwise;
                // from the grid table alone for single points.
                EXPECT_EQ(st.s->query_plan, (c.joined ? 4 : 3) + (pointsOnly ? 3 : 0));
                ZE_SHAPE shape = nullptr;
                ASSERT_EQ(ZES_shape_create(ref, &shape), 0);
                SG_SHAPE back = nullptr;
                ASSERT_EQ(SgShapeCreate(ref, &back), 0);
                std::set<int32_t> found;
                int rc = 0;
                for (;;) {
                    WCHAR name[64] = {0}, addr[64] = {0};
                    void* values[3] = {name, addr, shape};
                    SHORT ind[3] = {0, 0, 0};
                    LONG masks[1] = {-7};
                    LONG row = 0;
                    rc = DB_stream_fetch_row(st.s, 0, values, ind, masks, &row);
                    if (rc != 0)
                        break;
                    const int32_t fid = int32_t(shape->fid);
                    ASSERT_TRUE(fid >= 1 && size_t(fid) <= l.shapes.size()) << fid;
                    EXPECT_TRUE(found.insert(fid).second) << "twice: " << fid;
                    EXPECT_EQ(ind[0], 2);
                    EXPECT_EQ(ind[1], fid % 5 == 0 ? 1 : 2) << fid;
                    EXPECT_EQ(ind[2], 2);
                    const std::string n = "f" + std::to_string(fid), a = addrOf(fid);
                    EXPECT_EQ(std::u16string(name), std::u16string(n.begin(), n.end()));
                    if (ind[1] == 2) {
                        EXPECT_EQ(std::u16string(addr), std::u16string(a.begin(), a.end()));
                    }
                    // The row's shape: the stored feature, uncompressed, is the
                    // shape the layer was loaded with.
                    ASSERT_EQ(ZES_feature_uncompress(1, shape, nullptr), 0) << fid;
                    ASSERT_EQ(ZES_shape_to_sg(shape, back), 0);
                    EXPECT_NE(SgShapeIsEqual(back, l.shapes[size_t(fid) - 1]), 0) << fid;
                    if (c.value) {
                        EXPECT_NE(masks[0], -7) << fid; // the row's result word given
                    }
                }
                EXPECT_EQ(rc, -4);
                found_some += expected.empty() ? 0 : 1;
                EXPECT_EQ(idsText(found), idsText(expected));
                // The new stream's attribute statement by id list is the one
                // the first left with the cursor.
                if (pass == 2 && !c.joined) {
                    EXPECT_EQ(l.c->cache.spatial_attr_hits, attr_hits + 1);
                }
                // The search switched off, the same query hands out every row
                // of its where clause through its own statement.
                if (c.filter == 1 && pass == 0) {
                    const int64_t off[4] = {1, 1, 0, 0};
                    ASSERT_EQ(DB_stream_set_spatial_constraints(st.s, 0, nullptr, off, 0), 0);
                    ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0);
                    int32_t rows = 0;
                    for (;;) {
                        WCHAR name[64], addr[64];
                        void* values[3] = {name, addr, shape};
                        SHORT ind[3];
                        rc = DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr);
                        if (rc != 0)
                            break;
                        ++rows;
                    }
                    EXPECT_EQ(rc, -4);
                    int32_t all = 0;
                    for (size_t i = 1; i <= l.shapes.size(); ++i)
                        all += c.keep(int32_t(i)) ? 1 : 0;
                    EXPECT_EQ(rows, all);
                }
                SgShapeFree(back);
                ZES_shape_free(shape);
            }
            DB_stream_close(own->s, 1, 0);
        }
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
    EXPECT_GT(found_some, 4 * std::size(cases) / 2); // the cases do find rows
}

// The names the test layers give the rows of these feature ids ("f<id>").
std::set<std::u16string> namesOf(const std::set<int32_t>& ids) {
    std::set<std::u16string> names;
    for (int32_t id : ids) {
        const std::string n = "f" + std::to_string(id);
        names.insert(std::u16string(n.begin(), n.end()));
    }
    return names;
}

// A query of business columns without the shape column: the names of the
// rows a brute-force test finds, by id list (JSF, an ordered query) and in
// the search row (JSFA) alike.
TEST(SpatialSearch, RowsWithoutTheirShapeColumnComeFromEveryPlan) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05", streets, kLineAndArea));
    BufferPools pools(l.c.get());
    const Filter f(l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const struct {
        const char16_t* where;
        const char16_t* by;
        int plan;
    } cases[] = {{nullptr, u"ORDER BY NAME", 3}, {u"NAME LIKE 'f1%'", nullptr, 4}};
    // Each row's result word, by name, per plan: the rows of the id list
    // find their candidates without a shape column too.
    std::map<std::u16string, LONG> words[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        std::set<std::u16string> expected = namesOf(bruteForce(l, f, SM_AI, true, nullptr));
        for (auto it = expected.begin(); it != expected.end();)
            it = c.where && (*it)[1] != u'1' ? expected.erase(it) : std::next(it);
        SearchStream st(l.c.get(), u"NAME");
        if (c.where)
            st.info.construct->where = ZES_wstrdup(c.where);
        if (c.by)
            st.info.by_clause = ZES_wstrdup(c.by);
        ASSERT_NO_FATAL_FAILURE(setUpAndSearch(st, f, SM_AI));
        EXPECT_EQ(st.s->query_plan, c.plan);
        std::set<std::u16string> found;
        int rc = 0;
        for (;;) {
            WCHAR name[64] = {0};
            void* values[1] = {name};
            SHORT ind[1] = {0};
            LONG masks[1] = {-7};
            rc = DB_stream_fetch_row(st.s, 0, values, ind, masks, nullptr);
            if (rc != 0)
                break;
            EXPECT_EQ(ind[0], 2);
            EXPECT_TRUE(found.insert(name).second);
            words[c.where ? 1 : 0][name] = masks[0];
        }
        EXPECT_EQ(rc, -4);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(found == expected) << found.size() << " of " << expected.size();
        DB_stream_close(st.s, 1, 0);
    }
    // The rows handed out from the search row carry their words: the same
    // rows from the id list carry the same, and some of them are set.
    bool set = false;
    for (const auto& [name, word] : words[1]) {
        set = set || word != 0;
        const auto it = words[0].find(name);
        ASSERT_NE(it, words[0].end());
        EXPECT_EQ(it->second, word) << std::string(name.begin(), name.end());
    }
    EXPECT_TRUE(set);
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// The id-list statements the connection's session holds on the server
// (their text ends in the id table's column list): how many, and how often
// the server planned them afresh and how often it ran its one generic plan.
struct IdListPlans {
    int32_t statements = -1, generic = -1, custom = -1;
};

IdListPlans idListPlans(_DB_ConnectionRecord* conn) {
    IdListPlans p;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 3;
    // The pattern is joined in the statement, so that its own text does not
    // match it.
    EXPECT_EQ(db_sda_prepare_stmt(&sda, u"SELECT count(*), COALESCE(sum(generic_plans), 0), "
                                        u"COALESCE(sum(custom_plans), 0) FROM "
                                        u"pg_prepared_statements WHERE statement LIKE '%SID' || "
                                        u"'_(column_value))%'"),
              0);
    int32_t* out[] = {&p.statements, &p.generic, &p.custom};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(db_sda_define_by_pos(&sda, i + 1, out[i], 4, oradrv::ext::INT, nullptr, nullptr,
                                       nullptr),
                  0);
    EXPECT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
    db_sda_free(&sda);
    return p;
}

// Rows by id list for boxes of every size, from none to more survivors
// than one batch holds: each box's rows are the brute-force answer, and
// all of them come from one statement on the server, whose text does not
// change with the ids, planned once for all. (The query is ordered: a
// plain one reads its business columns in the search statement, below.)
TEST(SpatialSearch, TheIdListStatementIsOneAndPlannedOnce) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05", streets, kLineAndArea));
    BufferPools pools(l.c.get());
    const SG_ENVELOPE boxes[] = {
        {-111.3, 46.3, -110.6, 46.9},   {-111.0, 46.5, -110.95, 46.55},
        {-120.0, 40.0, -119.9, 40.1},   {-112.0, 46.0, -110.0, 47.5},
        {-110.95, 46.45, -110.9, 46.5}, {-111.2, 46.6, -111.1, 46.7},
        {-110.8, 46.35, -110.7, 46.45}, {-111.05, 46.55, -111.04, 46.56},
        {-110.9, 46.7, -110.7, 46.85},  {-111.25, 46.4, -111.15, 46.5},
    };
    size_t most = 0;
    for (int round = 0; round < 2; ++round)
        for (const SG_ENVELOPE& box : boxes) {
            SCOPED_TRACE(box.minx);
            const Filter f(l.layer->coordref, box);
            const std::set<std::u16string> expected =
                namesOf(bruteForce(l, f, SM_AI, true, nullptr));
            most = std::max(most, expected.size());
            SearchStream st(l.c.get(), u"NAME");
            st.info.by_clause = ZES_wstrdup(u"ORDER BY NAME");
            ASSERT_NO_FATAL_FAILURE(setUpAndSearch(st, f, SM_AI));
            EXPECT_EQ(st.s->query_plan, 3);
            std::set<std::u16string> found;
            int rc = 0;
            for (;;) {
                WCHAR name[64] = {0};
                void* values[1] = {name};
                SHORT ind[1] = {0};
                if ((rc = DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr)) != 0)
                    break;
                EXPECT_TRUE(found.insert(name).second);
            }
            EXPECT_EQ(rc, -4);
            EXPECT_TRUE(found == expected) << found.size() << " of " << expected.size();
            DB_stream_close(st.s, 1, 0);
        }
    EXPECT_GT(most, 300u); // more survivors than one batch holds
    const IdListPlans p = idListPlans(l.c.get());
    EXPECT_EQ(p.statements, 1);
    EXPECT_GT(p.generic, 0);
    EXPECT_LE(p.custom, 5); // the server's trial plans before it keeps its generic one
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// A plain query of business columns (no where clause, no order) reads them
// in the search statement: boxes of every size, from none to more
// survivors than one batch holds, give the brute-force rows, each once,
// through that one statement; no id-list statement is made. A query of the
// shape column besides hands out each row's own feature.
TEST(SpatialSearch, APlainQueryReadsItsBusinessColumnsInTheSearchStatement) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05", streets, kLineAndArea));
    BufferPools pools(l.c.get());
    const SG_ENVELOPE boxes[] = {
        {-111.3, 46.3, -110.6, 46.9},
        {-120.0, 40.0, -119.9, 40.1},
        {-112.0, 46.0, -110.0, 47.5},
        {-111.05, 46.55, -111.04, 46.56},
    };
    size_t most = 0;
    for (const bool withShape : {false, true})
        for (const SG_ENVELOPE& box : boxes) {
            SCOPED_TRACE(box.minx);
            SCOPED_TRACE(withShape);
            const Filter f(l.layer->coordref, box);
            const std::set<int32_t> ids = bruteForce(l, f, SM_AI, true, nullptr);
            const std::set<std::u16string> expected = namesOf(ids);
            most = std::max(most, expected.size());
            SearchStream st(l.c.get(), u"NAME");
            if (withShape) {
                ZES_queryinfo_clear(&st.info);
                queryOf(&st.info, u"ROADS", {u"NAME", u"SHAPE"});
            }
            ASSERT_NO_FATAL_FAILURE(setUpAndSearch(st, f, SM_AI));
            EXPECT_EQ(st.s->query_plan, 4);
            std::set<std::u16string> found;
            int rc = 0;
            for (;;) {
                WCHAR name[64] = {0};
                _ZE_ShapeRecord* shape = nullptr;
                if (withShape) {
                    ASSERT_EQ(ZES_shape_create(l.layer->coordref, &shape), 0);
                }
                void* values[2] = {name, shape};
                SHORT ind[2] = {0, 0};
                rc = DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr);
                if (rc == 0) {
                    EXPECT_TRUE(found.insert(name).second);
                    // The row of feature i is named "f<i>": its shape is its own.
                    if (withShape) {
                        EXPECT_EQ(ind[1], 2);
                        const std::string n = "f" + std::to_string(shape->fid);
                        EXPECT_EQ(std::u16string(n.begin(), n.end()), std::u16string(name));
                    }
                }
                if (shape)
                    ZES_shape_free(shape);
                if (rc != 0)
                    break;
            }
            EXPECT_EQ(rc, -4);
            EXPECT_TRUE(found == expected) << found.size() << " of " << expected.size();
            DB_stream_close(st.s, 1, 0);
        }
    EXPECT_GT(most, 300u); // more survivors than one batch holds
    EXPECT_EQ(idListPlans(l.c.get()).statements, 0);
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// A query of the shape column alone still answers to its where clause:
// the features found are those of the business rows the clause keeps, as
// a brute-force test joined with the rows finds them.
TEST(SpatialSearch, AShapeOnlyQueryKeepsToItsWhereClause) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05", streets, kLineAndArea));
    BufferPools pools(l.c.get());
    SG_COORDREF ref = l.layer->coordref;
    const Filter f(ref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    struct Case {
        const char* where; // "" for none
        int digit;         // ids whose 7-fold ends in it; -1 every id
    } cases[] = {{"", -1}, {"MOD(SHAPE * 7, 10) = 3", 3}, {"SHAPE < 0", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::set<int32_t> expected = bruteForce(l, f, SM_AI, true, nullptr);
        for (auto it = expected.begin(); it != expected.end();)
            it = c.digit >= 0 && (7 * *it) % 10 != c.digit ? expected.erase(it) : std::next(it);
        SearchStream st(l.c.get());
        if (*c.where)
            st.info.construct->where =
                ZES_wstrdup(std::u16string(c.where, c.where + std::strlen(c.where)).c_str());
        ASSERT_NO_FATAL_FAILURE(setUpAndSearch(st, f, SM_AI));
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZES_shape_create(ref, &shape), 0);
        std::set<int32_t> found;
        int rc = 0;
        for (;;) {
            void* values[1] = {shape};
            SHORT ind[1] = {0};
            LONG row = 0;
            rc = DB_stream_fetch_row(st.s, 0, values, ind, nullptr, &row);
            if (rc != 0)
                break;
            EXPECT_EQ(ind[0], 2);
            // Rows of business rows carry their shape in the value; the
            // shape column alone is the search's feature.
            const ZE_SHAPE got = *c.where ? shape : db_stream_search_feature(st.s);
            EXPECT_TRUE(found.insert(int32_t(got->fid)).second) << "twice: " << got->fid;
        }
        ZES_shape_free(shape);
        DB_stream_close(st.s, 1, 0);
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(idsText(found), idsText(expected));
    }
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// The filter tests on their own: what the envelope decides, a relation the
// envelope proved not compared again, result words asked for, two filters,
// a filter that is not a shape filter.
namespace {

// Feature ids handed out as the server's shared state does.
int g_next_search_fid = 0;
int nextSearchFid(void*, LONG, LONG count) {
    return count == 1 ? ++g_next_search_fid : -83;
}

} // namespace

// Business rows without a shape get one through the update of a row by its
// row id (the one-row feature insert): their feature rows and grid rows are
// found by every search as the loaded features are, the business row
// naming the id its feature was written under.
TEST(SpatialSearch, FeaturesGivenToRowsThatHadNoneAreFoundAsTheLoadedOnes) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    ASSERT_EQ(streets.size(), 666u);
    const std::vector<ShapeRecord> first(streets.begin(), streets.begin() + 600);
    const std::vector<BoxCase>& boxes = kStreetBoxes;
    for (ULONG storage : {kBinary, kLob, kWkb}) {
        SCOPED_TRACE(storage);
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(
            makeLayer(l, storage, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", first));
        const size_t loaded = l.shapes.size();
        ASSERT_EQ(loaded, 600u);
        // The last streets as rows without a shape, named by ID.
        ASSERT_TRUE(raw("ALTER TABLE zel.roads ADD id INTEGER"));
        ASSERT_TRUE(raw("UPDATE zel.roads SET id = shape"));
        std::vector<SG_SHAPE> added;
        std::string rows;
        for (size_t i = first.size(); i < streets.size(); ++i) {
            SG_SHAPE g = libraryShape(streets[i], l.layer->coordref);
            ASSERT_NE(g, nullptr);
            added.push_back(g);
            const std::string id = std::to_string(loaded + added.size());
            rows += (rows.empty() ? "('n" : ", ('n") + id + "', NULL, " + id + ")";
        }
        ASSERT_TRUE(raw("INSERT INTO zel.roads (name, shape, id) VALUES " + rows));
        g_next_search_fid = int(loaded);
        l.c->server_link.layer_get_fid_range = reinterpret_cast<DB_ServerCallback>(&nextSearchFid);

        ZE_REGINFO reg{};
        reg.id = 7;
        reg.flags = 0x4 | 0x1; // a layer; rows named by the row-id column ID
        const std::u16string owner = u"ZEL", table = u"ROADS", rid = u"ID";
        std::copy(owner.begin(), owner.end(), reg.owner);
        std::copy(table.begin(), table.end(), reg.table);
        std::copy(rid.begin(), rid.end(), reg.rowid_column);
        {
            DB_STREAM_LABEL label{};
            DB_STREAM_SPEC spec{};
            spec.max_array_size = 100;
            _DB_StreamRecord* s = nullptr;
            ASSERT_EQ(DB_stream_init(&s, l.c.get(), l.c->session_user, label, spec), 0);
            std::u16string n1 = u"NAME", n2 = u"SHAPE", n3 = u"ID";
            WCHAR* names[3] = {n1.data(), n2.data(), n3.data()};
            const ZE_COLUMN_DEFW defs[3] = {edittest::columnDef("NAME", ZE_NSTRING_TYPE, 20),
                                            edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0),
                                            edittest::columnDef("ID", ZE_INT32_TYPE, 0)};
            EXPECT_EQ(DB_stream_init_set_row(s, &reg, -1, 3, names), 0);
            EXPECT_EQ(DB_stream_init_update_buffer(s, 3, defs), 0);
            for (size_t k = 0; k < added.size(); ++k) {
                ZE_SHAPE z = engineShape(added[k], l.layer->coordref, storage);
                int32_t id = int32_t(loaded + k + 1);
                std::u16string name = u"m" + dbtest::W(std::to_string(id).c_str());
                int16_t ind[3] = {2, 2, 2};
                void* values[3] = {name.data(), z, &id};
                EXPECT_EQ(DB_stream_execute_update_row(s, ind, values, 1, u"ID", 0), 0) << id;
                EXPECT_EQ(DB_trans_auto_commit_control(l.c.get()), 0);
                l.shapes.push_back(added[k]);
                l.envelopes.push_back(
                    {z->envelope[0], z->envelope[1], z->envelope[2], z->envelope[3]});
                ZES_shape_free(z);
            }
            added.clear(); // the layer's list owns them now
            DB_stream_free(s);
            std::free(s);
        }
        db_transaction_commit(l.c.get());
        EXPECT_EQ(g_next_search_fid, 666);
        EXPECT_EQ(one("SELECT count(*) FROM zel.roads WHERE shape IS DISTINCT FROM id"), "0");
        EXPECT_EQ(one("SELECT count(*) FROM zel.roads WHERE name LIKE 'm%'"), "66");
        EXPECT_EQ(one("SELECT count(*) FROM zel.f1"), "666");
        EXPECT_EQ(one("SELECT count(DISTINCT sp_fid) FROM zel.s1 WHERE sp_fid > 600"), "66");
        ASSERT_NO_FATAL_FAILURE(searchEveryWay(l, boxes, true));
        // A new feature's own shape finds it as the brute force does.
        SearchStream st(l.c.get());
        expectEachFindsItself(l, st, SM_IDENTICAL, {600, 633, 665});
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

// The shapes of a freed filter set are kept for the thread's next filters
// (four at most, none read-only or of more than 1,024 points), emptied;
// a filter built into a kept one (another kind, size and coordinate
// reference) is the shape a new build gives, and so are the specs the
// layer builds into them.
TEST(SpatialFilterTest, FreedFilterShapesAreKeptEmptyAndBuiltAgainAsNew) {
    while (SG_SHAPE left = db_filter_shape_take())
        SgShapeFree(left);
    SG_COORDREF ref = nullptr, other = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000), 0);
    ASSERT_EQ(SgCoordRefCreate(&other), 0);
    ASSERT_EQ(SgCoordRefSetXY(other, -200, -100, 100), 0);
    std::unique_ptr<SgCoordRefRec, int (*)(SG_COORDREF)> owned(ref, SgCoordRefFree);
    std::unique_ptr<SgCoordRefRec, int (*)(SG_COORDREF)> owned2(other, SgCoordRefFree);
    // A polygon of n corners around (50, 50).
    auto ring = [&](int n) {
        ShapeRecord r{5, {}, {0}};
        for (int i = 0; i < n; ++i) {
            const double a = -2 * M_PI * i / n;
            r.points.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
        }
        r.points.push_back(r.points.front());
        return libraryShape(r, ref);
    };
    SG_SHAPE large = ring(2000), readOnly = ring(8);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(readOnly, nullptr);
    ASSERT_EQ(SgShapeSetReadOnly(readOnly, 1), 0);
    db_filter_shape_give(large);
    db_filter_shape_give(readOnly);
    db_filter_shape_give(nullptr);
    EXPECT_EQ(db_filter_shapes_kept(), 0);
    for (int i = 0; i < 6; ++i) {
        SG_SHAPE g = ring(i == 0 ? 1024 : 5 + i);
        ASSERT_NE(g, nullptr);
        db_filter_shape_give(g);
    }
    EXPECT_EQ(db_filter_shapes_kept(), 4);
    // Each kept shape is nil and writable; built again from records of
    // another kind and reference it equals a new build.
    const ShapeRecord line{3, {{1, 1}, {30, 40}, {60, 5}}, {0}};
    const ShapeRecord area{5, {{0, 0}, {0, 9}, {9, 9}, {9, 0}, {0, 0}}, {0}};
    for (int i = 0; i < 4; ++i) {
        SG_SHAPE kept = db_filter_shape_take();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(SgShapeIsNil(kept), 1);
        EXPECT_EQ(SgShapeIsReadOnly(kept), 0);
        SG_COORDREF r = i < 2 ? other : ref;
        SG_SHAPE g = libraryShape(i % 2 == 0 ? line : area, r);
        ASSERT_NE(g, nullptr);
        ZE_SHAPE record = nullptr;
        ASSERT_EQ(ZES_shape_create(r, &record), 0);
        ASSERT_EQ(ZES_shape_from_sg(g, record), 0);
        SgShapeFree(g);
        SG_SHAPE want = nullptr;
        ASSERT_EQ(SgShapeCreate(r, &want), 0);
        ASSERT_EQ(ZES_shape_to_sg(record, want), 0);
        EXPECT_EQ(ZES_shape_to_sg(record, kept), 0);
        EXPECT_EQ(SgShapeIsEqual(kept, want), 1) << i;
        SG_COORDREF its = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&its), 0);
        EXPECT_EQ(SgShapeGetCoordRef(kept, its), 0);
        EXPECT_EQ(SgCoordRefIsEqual(its, r), 1) << i;
        SgCoordRefFree(its);
        int64_t a[4] = {}, b[4] = {};
        EXPECT_EQ(SgsNvelop(kept, a), 0);
        EXPECT_EQ(SgsNvelop(want, b), 0);
        EXPECT_EQ(std::vector<int64_t>(a, a + 4), std::vector<int64_t>(b, b + 4)) << i;
        SgShapeFree(kept);
        SgShapeFree(want);
        ZES_shape_free(record);
    }
    EXPECT_EQ(db_filter_shape_take(), nullptr);
    // A filter set freed gives its shapes back; the next set's filters are
    // built into them and decide as new ones do.
    const Filter box(ref, SG_ENVELOPE{0, 0, 10, 10});
    SG_SHAPE lineShape = libraryShape(line, ref);
    ASSERT_NE(lineShape, nullptr);
    const Filter street(ref, lineShape);
    SgShapeFree(lineShape);
    for (const Filter* one : {&box, &street, &box}) {
        ZE_FILTER f{};
        f.filter_type = ZE_SHAPE_FILTER;
        f.shape = one->shape;
        f.method = SM_ENVP;
        f.truth = 1;
        DB_FilterSet set{};
        set.count = 1;
        set.filters = &f;
        const int before = db_filter_shapes_kept();
        ASSERT_EQ(ZES_generate_feature_specs(1, &f, &set.specs), 0);
        EXPECT_EQ(db_filter_shapes_kept(), before > 0 ? before - 1 : 0);
        EXPECT_EQ(SgShapeIsEqual(set.specs[0].geometry, one->geometry), 1);
        EXPECT_EQ(std::vector<int64_t>(set.specs[0].envelope, set.specs[0].envelope + 4),
                  std::vector<int64_t>(one->envelope, one->envelope + 4));
        db_filter_set_free(&set);
        EXPECT_EQ(db_filter_shapes_kept(), 1);
    }
    // Sets of more and fewer filters in turn (the records' array of the one
    // before kept for the next that fits): each record is its own filter's,
    // with nothing left of the record before it.
    std::vector<std::unique_ptr<Filter>> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(std::make_unique<Filter>(ref, SG_ENVELOPE{double(i), 0, double(i) + 5, 5}));
    for (short count : {short(5), short(1), short(3), short(2), short(6), short(4)}) {
        std::vector<ZE_FILTER> fs(static_cast<size_t>(count));
        for (short i = 0; i < count; ++i) {
            fs[size_t(i)].filter_type = ZE_SHAPE_FILTER;
            fs[size_t(i)].shape = boxes[size_t((i + count) % 6)]->shape;
            fs[size_t(i)].method = i % 2 == 0 ? SM_AI : SM_SC;
            fs[size_t(i)].truth = 1;
        }
        DB_FilterSet set{};
        set.count = count;
        set.filters = fs.data();
        ASSERT_EQ(ZES_generate_feature_specs(count, fs.data(), &set.specs), 0);
        for (short i = 0; i < count; ++i) {
            const DB_FeatureSpec& spec = set.specs[i];
            const Filter& want = *boxes[size_t((i + count) % 6)];
            EXPECT_EQ(spec.shape, want.shape) << count << " " << i;
            EXPECT_EQ(SgShapeIsEqual(spec.geometry, want.geometry), 1) << count << " " << i;
            EXPECT_EQ(std::vector<int64_t>(spec.envelope, spec.envelope + 4),
                      std::vector<int64_t>(want.envelope, want.envelope + 4));
            EXPECT_EQ(spec.search, nullptr);
            EXPECT_EQ(spec.masks, nullptr);
            EXPECT_EQ(spec.relation, nullptr);
            EXPECT_EQ(spec.packed, nullptr);
            EXPECT_EQ(spec.packed_state, 0);
            EXPECT_EQ(spec.waiting, 0);
            EXPECT_EQ(spec.proven, 0);
        }
        // A search made for the records, as a test of candidates makes one.
        std::vector<int32_t> words(static_cast<size_t>(count), 0);
        int32_t* row = words.data();
        ZE_SHAPE inside = nullptr;
        ASSERT_EQ(ZES_shape_create(ref, &inside), 0);
        ASSERT_EQ(ZES_shape_copy(set.specs[0].shape, inside), 0);
        int ok = 0;
        int32_t id = 0;
        inside->fid = 1;
        EXPECT_EQ(ZES_test_features(1, &inside, nullptr, 0, nullptr, &set, &row, &ok, &id), 0);
        ZES_shape_free(inside);
        db_filter_set_free(&set);
    }
}

// A set of filters whose build runs out of memory at any of its library
// shapes (the seam of SgShapeCreate at each call in turn): the set is not
// handed out and nothing of what its filters had built is left (the leak
// check of the test run sees the rest); once every shape is made, each
// record is its own filter's.
TEST(SpatialFilterTest, FilterSetsThatRunOutOfMemoryLeaveNothingBuilt) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000), 0);
    std::unique_ptr<SgCoordRefRec, int (*)(SG_COORDREF)> owned(ref, SgCoordRefFree);
    std::vector<std::unique_ptr<Filter>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(
            std::make_unique<Filter>(ref, SG_ENVELOPE{70.25 + i, 80.5, 75.75 + 2 * i, 90.125 + i}));
    std::vector<ZE_FILTER> fs(made.size());
    for (size_t i = 0; i < fs.size(); ++i) {
        fs[i].filter_type = ZE_SHAPE_FILTER;
        fs[i].shape = made[i]->shape;
        fs[i].method = i == 1 ? SM_SC : SM_AI;
        fs[i].truth = 1;
    }
    const short count = static_cast<short>(fs.size());
    int failed = 0;
    for (long n = 1; n < 100; ++n) {
        SCOPED_TRACE(n);
        // The thread's kept shapes go, so that every filter makes its own.
        while (SG_SHAPE left = db_filter_shape_take())
            SgShapeFree(left);
        DB_FilterSet set{};
        set.count = count;
        set.filters = fs.data();
        SgSetShapeCreateFailure(n);
        const int rc = ZES_generate_feature_specs(count, fs.data(), &set.specs);
        const bool fired = SgShapeCreateFailures() > 0;
        SgSetShapeCreateFailure(0);
        if (fired) {
            ++failed;
            EXPECT_EQ(rc, ZE_OUT_OF_SVMEM);
            EXPECT_EQ(set.specs, nullptr);
            db_filter_set_free(&set);
            continue;
        }
        ASSERT_EQ(rc, 0);
        for (short i = 0; i < count; ++i)
            EXPECT_EQ(SgShapeIsEqual(set.specs[i].geometry, made[size_t(i)]->geometry), 1) << i;
        db_filter_set_free(&set);
        break;
    }
    // Each filter's shape was made at least once.
    EXPECT_GE(failed, count);
}

TEST(SpatialFilterTest, EnvelopeAndExactDecisionsAndTheirResultWords) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000), 0);
    std::unique_ptr<SgCoordRefRec, int (*)(SG_COORDREF)> owned(ref, SgCoordRefFree);
    const Filter box(ref, SG_ENVELOPE{0, 0, 10, 10});
    const Filter right(ref, SG_ENVELOPE{5, 0, 20, 10});
    // Candidates: inside the box, across its edge, far away.
    ShapeRecord inside{3, {{2, 2}, {3, 3}}, {0}}, across{3, {{8, 5}, {12, 5}}, {0}},
        away{3, {{50, 50}, {60, 60}}, {0}};
    struct Shape {
        SG_SHAPE g;
        ZE_SHAPE z;
    };
    std::vector<Shape> shapes;
    for (const ShapeRecord* r : {&inside, &across, &away}) {
        SG_SHAPE g = libraryShape(*r, ref);
        ASSERT_NE(g, nullptr);
        shapes.push_back({g, engineShape(g, ref, kBinary)});
        shapes.back().z->fid = ULONG(shapes.size());
    }
    auto candidate = [&](size_t i) {
        DB_Candidate c{};
        c.id = int32_t(i + 1);
        std::memcpy(c.envelope, shapes[i].z->envelope, sizeof c.envelope);
        return c;
    };
    struct Case {
        const char* what;
        struct One {
            const Filter* shape;
            int method;
            bool truth;
        };
        std::vector<One> filters;
        int calc_masks;
        std::vector<int32_t> by_envelope; // ids past the envelope test
        std::vector<int32_t> exact;       // ids past both
        int32_t first_mask;               // the first passing feature's first word (-1 any)
    } cases[] = {
        {"envelopes meet", {{&box, SM_ENVP, true}}, 0, {1, 2}, {1, 2}, 0},
        {"envelopes must not meet", {{&box, SM_ENVP, false}}, 0, {3}, {3}, 0},
        {"the envelope proves the inside",
         {{&box, SM_AI, true}},
         0,
         {1, 2},
         {1, 2},
         DB_MASK_BY_ENVELOPE},
        {"within the box", {{&box, SM_SC, true}}, 0, {1}, {1}, DB_MASK_BY_ENVELOPE},
        {"not within the box", {{&box, SM_SC, false}}, 0, {2, 3}, {2, 3}, 0},
        {"result words asked for", {{&box, SM_ENVP, true}}, 1, {1, 2}, {1, 2}, -1},
        {"two filters", {{&box, SM_AI, true}, {&right, SM_AI, true}}, 0, {2}, {2}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<ZE_FILTER> filters(k.filters.size());
        for (size_t f = 0; f < k.filters.size(); ++f) {
            filters[f].filter_type = ZE_SHAPE_FILTER;
            filters[f].shape = k.filters[f].shape->shape;
            filters[f].method = k.filters[f].method;
            filters[f].truth = k.filters[f].truth ? 1 : 0;
        }
        DB_FilterSet set{};
        set.count = int16_t(filters.size());
        set.filters = filters.data();
        set.calc_masks = k.calc_masks;
        ASSERT_EQ(ZES_generate_feature_specs(set.count, filters.data(), &set.specs), 0);
        std::vector<int32_t> words(3 * filters.size(), 0);
        std::vector<int32_t*> rows = {&words[0], &words[filters.size()],
                                      &words[2 * filters.size()]};
        DB_Candidate cands[3] = {candidate(0), candidate(1), candidate(2)};
        int passed = 0;
        int32_t ids[3] = {};
        ASSERT_EQ(ZES_test_envelopes(3, cands, &set, rows.data(), &passed, ids), 0);
        EXPECT_EQ(std::vector<int32_t>(ids, ids + passed), k.by_envelope);
        // The exact test of the survivors, each with the words its
        // envelope test wrote.
        std::vector<int32_t> exact;
        for (int i = 0; i < passed; ++i) {
            ZE_SHAPE z = shapes[size_t(ids[i] - 1)].z;
            int ok = 0;
            int32_t id = 0;
            ASSERT_EQ(
                ZES_test_features(1, &z, nullptr, 1, nullptr, &set, &rows[size_t(i)], &ok, &id), 0);
            if (ok) {
                exact.push_back(id);
                if (exact.size() == 1 && k.first_mask >= 0) {
                    EXPECT_EQ(rows[size_t(i)][0], k.first_mask);
                }
                if (exact.size() == 1 && k.first_mask < 0) {
                    EXPECT_NE(rows[size_t(i)][0], 0); // a word from the comparison
                }
            }
        }
        EXPECT_EQ(exact, k.exact);
        db_filter_set_free(&set);
    }
    // A word the envelope proved is not compared again: the far shape
    // passes an inside test when its word says so.
    {
        ZE_FILTER f{};
        f.filter_type = ZE_SHAPE_FILTER;
        f.shape = box.shape;
        f.method = SM_AI;
        f.truth = 1;
        DB_FilterSet set{};
        set.count = 1;
        set.filters = &f;
        ASSERT_EQ(ZES_generate_feature_specs(1, &f, &set.specs), 0);
        int32_t word = DB_MASK_BY_ENVELOPE, *row = &word;
        ZE_SHAPE z = shapes[2].z;
        int ok = 0;
        int32_t id = 0;
        EXPECT_EQ(ZES_test_features(1, &z, nullptr, 1, nullptr, &set, &row, &ok, &id), 0);
        EXPECT_EQ(ok, 1);
        db_filter_set_free(&set);
        // A filter that is not a shape filter.
        f.filter_type = ZE_ID_FILTER;
        DB_FeatureSpec* specs = nullptr;
        EXPECT_EQ(ZES_generate_feature_specs(1, &f, &specs), DB_INVALID_FILTER_TYPE);
        ZES_free_feature_specs(1, &f, specs);
    }
    for (Shape& s : shapes) {
        SgShapeFree(s.g);
        ZES_shape_free(s.z);
    }
}

// Features below the coordinate system's false origin (negative system
// units): the grid built from the stored envelopes rounds them to the
// nearest unit as the features' own envelopes are, so that a feature's own
// shape finds it as equal and within by the grid and the envelope tests.
TEST(SpatialFilterTest, AFeatureHoldingTheFiltersOwnPointsIsAnsweredFromItsBuffer) {
    // A search that hands no shape out answers a candidate whose buffer
    // holds the filter's own points without uncompressing it, as the test
    // of its uncompressed points answers; any other candidate is
    // uncompressed and tested as before.
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000), 0);
    std::unique_ptr<SgCoordRefRec, int (*)(SG_COORDREF)> owned(ref, SgCoordRefFree);
    // A shell with a hole and an island; the same with one vertex of the
    // island a unit aside; the same rings with the island first (another
    // stored order of the same point set).
    const ShapeRecord country{5,
                              {{0, 0},
                               {0, 100},
                               {100, 100},
                               {100, 0},
                               {0, 0},
                               {20, 20},
                               {40, 20},
                               {40, 40},
                               {20, 40},
                               {20, 20},
                               {120, 0},
                               {120, 30},
                               {150, 30},
                               {150, 0},
                               {120, 0}},
                              {0, 5, 10}};
    ShapeRecord moved = country;
    moved.points[12] = {150.001, 30};
    ShapeRecord reordered = country;
    std::rotate(reordered.points.begin(), reordered.points.begin() + 10, reordered.points.end());
    struct Owned {
        SG_SHAPE g = nullptr;
        ~Owned() { SgShapeFree(g); }
    } countryShape{libraryShape(country, ref)}, movedShape{libraryShape(moved, ref)},
        reorderedShape{libraryShape(reordered, ref)};
    ASSERT_NE(countryShape.g, nullptr);
    ASSERT_NE(movedShape.g, nullptr);
    ASSERT_NE(reorderedShape.g, nullptr);
    const Filter byCountry(ref, countryShape.g);
    const Filter byBox(ref, SG_ENVELOPE{0, 0, 100, 100});
    struct Case {
        const char* what;
        const Filter* filter;
        SG_SHAPE candidate;
        bool own; // the candidate's buffer holds the filter's own points
    } cases[] = {
        {"the country itself", &byCountry, countryShape.g, true},
        {"a vertex aside", &byCountry, movedShape.g, false},
        {"the rings in another order", &byCountry, reorderedShape.g, false},
        {"the rectangle itself", &byBox, byBox.geometry, true},
        {"the country by the rectangle", &byBox, countryShape.g, false},
    };
    const int selfRelated[] = {SM_CP, SM_CP_OR_LCROSS, SM_ET_OR_AI, SM_AI,
                               SM_PC, SM_SC,           SM_PIP,      SM_IDENTICAL};
    for (const Case& k : cases) {
        for (int method :
             {SM_CP, SM_LCROSS, SM_COMMON, SM_CP_OR_LCROSS, SM_ET_OR_AI, SM_AI, SM_AI_NO_ET, SM_PC,
              SM_SC, SM_PC_NO_ET, SM_SC_NO_ET, SM_PIP, SM_IDENTICAL}) {
            for (int truth : {1, 0}) {
                SCOPED_TRACE(std::string(k.what) + ", method " + std::to_string(method) +
                             (truth ? "" : ", negated"));
                int answers[2] = {-1, -1};
                for (int unread : {0, 1}) {
                    ZE_SHAPE z = engineShape(k.candidate, ref, kBinary);
                    z->fid = 7;
                    ZE_FILTER f{};
                    f.filter_type = ZE_SHAPE_FILTER;
                    f.shape = k.filter->shape;
                    f.method = method;
                    f.truth = truth;
                    DB_FilterSet set{};
                    set.count = 1;
                    set.filters = &f;
                    set.shape_unread = unread;
                    ASSERT_EQ(ZES_generate_feature_specs(1, &f, &set.specs), 0);
                    int32_t word = 0, *row = &word;
                    // The point arrays as the buffer's writing left them
                    // (differences), marked: an uncompressing rewrites them.
                    z->pts[0] = -123456789;
                    int ok = 0;
                    int32_t id = 0;
                    ASSERT_EQ(ZES_test_features(1, &z, nullptr, 1, nullptr, &set, &row, &ok, &id),
                              0);
                    answers[unread] = ok;
                    const bool fromBuffer =
                        unread && k.own &&
                        std::find(std::begin(selfRelated), std::end(selfRelated), method) !=
                            std::end(selfRelated);
                    EXPECT_EQ(z->pts[0] == -123456789, fromBuffer);
                    db_filter_set_free(&set);
                    ZES_shape_free(z);
                }
                EXPECT_EQ(answers[1], answers[0]);
                if (k.own && method == SM_IDENTICAL) {
                    EXPECT_EQ(answers[1], truth);
                }
            }
        }
    }
}

namespace {

// The census streets moved by (dx, dy) degrees.
std::vector<ShapeRecord> movedStreets(double dx, double dy) {
    auto streets = censusStreets();
    for (ShapeRecord& r : streets) {
        for (SG_POINT& p : r.points) {
            p.x += dx;
            p.y += dy;
        }
        r.env[0] += dx;
        r.env[2] += dx;
        r.env[1] += dy;
        r.env[3] += dy;
    }
    return streets;
}

// The layer switched to filing each shape under the cells it meets, its
// grid rebuilt so.
void fileSparsely(SearchLayer& l) {
    ASSERT_EQ(run("UPDATE zel.layers SET layer_mask = 32"), 0);
    db_remove_cached_layer(l.c.get(), 1);
    ASSERT_EQ(DB_layer_get_info(l.c.get(), nullptr, 1, &l.layer), 0);
    ASSERT_NE(l.layer->layer_flags & ZE_LAYER_SPARSE_GRID, 0u);
    ASSERT_EQ(DB_layer_generate_spix(l.c.get(), l.layer, 1), 0);
}

} // namespace

TEST(SpatialSearch, FeaturesBelowTheFalseOriginFindThemselves) {
    ORA_NEED_PG();
    const auto streets = movedStreets(-400, -300);
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
    ASSERT_GT(l.shapes.size(), 600u);
    EXPECT_LT(l.envelopes[0][2], 0) << "the features lie below the false origin";
    SearchStream st(l.c.get());
    for (int method : {SM_IDENTICAL, SM_SC, SM_PC}) {
        SCOPED_TRACE(method);
        expectEachFindsItself(l, st, method, {0, 100, 333, 665});
    }
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// An equal search looks in its filter's first vertex's cells alone: every
// feature's own shape finds it and its equals as the brute force does, on
// a layer filed under the envelopes' cells above and below the false
// origin and on one filed under the cells the shapes meet.
TEST(SpatialSearch, EqualSearchesFindEveryFeatureByItsFirstVertex) {
    ORA_NEED_PG();
    const struct {
        const char* what;
        double dx, dy;
        bool sparse;
    } cases[] = {{"dense", 0, 0, false},
                 {"dense, below the false origin", -400, -300, false},
                 {"sparse", 0, 0, true},
                 {"sparse, below the false origin", -400, -300, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto streets = movedStreets(k.dx, k.dy);
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(
            makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
        if (k.sparse) {
            ASSERT_NO_FATAL_FAILURE(fileSparsely(l));
        }
        SearchStream st(l.c.get());
        for (size_t i = 0; i < l.shapes.size(); i += 5)
            expectEachFindsItself(l, st, SM_IDENTICAL, {i});
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

// Rows a sparse layer filed below zero before it measured each cell's span
// as the search numbers it may lie under other cells of their envelope than
// their first vertex's: features of several cells each left under its last
// cell alone are still found by their own equal searches.
TEST(SpatialSearch, EqualSearchesBelowZeroFindRowsUnderAnyCellOfTheirEnvelope) {
    ORA_NEED_PG();
    const auto streets = movedStreets(-400, -300);
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
    ASSERT_NO_FATAL_FAILURE(fileSparsely(l));
    std::vector<size_t> left;
    for (size_t i = 0; i < l.shapes.size() && left.size() < 40; ++i) {
        const std::string of = " FROM zel.s1 WHERE sp_fid = " + std::to_string(i + 1);
        if (std::atoi(one(("SELECT count(*)" + of).c_str()).c_str()) < 2)
            continue;
        const std::string gx = one(("SELECT max(gx)" + of).c_str());
        const std::string gy = one(("SELECT max(gy)" + of + " AND gx = " + gx).c_str());
        ASSERT_EQ(run(("DELETE" + of + " AND NOT (gx = " + gx + " AND gy = " + gy + ")").c_str()),
                  0);
        left.push_back(i);
    }
    ASSERT_EQ(left.size(), 40u);
    SearchStream st(l.c.get());
    for (size_t i : left)
        expectEachFindsItself(l, st, SM_IDENTICAL, {i});
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

namespace {

// A ring or a path in cells of ten units: each point times ten.
ShapeRecord inCells(int type, std::vector<SG_POINT> points) {
    for (SG_POINT& p : points) {
        p.x *= 10;
        p.y *= 10;
    }
    return ShapeRecord{type, std::move(points), {0}};
}

// The coordinates a search numbers n on an axis of cells of size s system
// units, inside by one unit: a number is a value over the size rounded
// towards zero, so cell 0 spans (-s, s).
std::pair<double, double> cellInside(int64_t n, int64_t s, double units) {
    const int64_t lo = (n > 0 ? n : n - 1) * s + 1, hi = (n < 0 ? n : n + 1) * s - 1;
    return {double(lo) / units, double(hi) / units};
}

} // namespace

// Lines and polygons wholly or partly below zero in system units, across
// cell 0 and across cells below zero, on dense and sparse layers of one
// and two levels: a box over each cell of a feature's envelope, as the
// search numbers cells, and a box of a unit around each vertex find the features
// a brute force finds there, and each feature's own shape finds it.
TEST(SpatialSearch, FeaturesBelowZeroAreFoundInEveryCellTheyMeet) {
    ORA_NEED_PG();
    const std::vector<ShapeRecord> features = {
        inCells(3, {{-3.5, -2.5}, {-1.2, -2.7}}),                             // cells below zero
        inCells(3, {{-0.5, -0.5}, {2.5, 0.3}}),                               // across cell 0
        inCells(3, {{-0.5, -3.5}, {-0.5, -1.2}}),                             // in column 0
        inCells(3, {{-2.5, 1.5}, {-2.4, -1.5}, {-1.1, -3.4}}),                // bent, x below zero
        inCells(5, {{-4.5, -4.5}, {-4.5, -1.5}, {-1.5, -4.5}, {-4.5, -4.5}}), // cells below zero
        inCells(5, {{-2.6, -0.4}, {-2.4, -0.1}, {1.6, 0.7}, {1.4, 0.4}, {-2.6, -0.4}}), // across 0
        inCells(5, {{0.3, -2.6}, {0.5, 1.5}, {2.7, -2.2}, {0.3, -2.6}}), // y below zero
        inCells(3, {{1.2, 1.5}, {4.5, 1.7}}),                            // above zero
    };
    const struct {
        const char* grids;
        bool sparse;
    } layers[] = {{"gsize1 = 10, gsize2 = 0, gsize3 = 0", false},
                  {"gsize1 = 10, gsize2 = 0, gsize3 = 0", true},
                  {"gsize1 = 10, gsize2 = 40, gsize3 = 0", false},
                  {"gsize1 = 10, gsize2 = 40, gsize3 = 0", true}};
    for (const auto& k : layers) {
        SCOPED_TRACE(std::string(k.grids) + (k.sparse ? ", sparse" : ", dense"));
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, k.grids, features, kLineAndArea,
                                          "falsex = 0, falsey = 0, xyunits = 1000"));
        ASSERT_EQ(l.shapes.size(), features.size());
        if (k.sparse) {
            ASSERT_NO_FATAL_FAILURE(fileSparsely(l));
        }
        const int64_t s = 10000; // ten units in system units
        const double units = 1000;
        std::set<std::pair<int64_t, int64_t>> cells;
        std::vector<SG_ENVELOPE> boxes;
        for (const auto& e : l.envelopes)
            for (int64_t gx = e[0] / s; gx <= e[2] / s; ++gx)
                for (int64_t gy = e[1] / s; gy <= e[3] / s; ++gy)
                    if (cells.insert({gx, gy}).second) {
                        const auto x = cellInside(gx, s, units), y = cellInside(gy, s, units);
                        boxes.push_back({x.first, y.first, x.second, y.second});
                    }
        for (const ShapeRecord& r : features)
            for (const SG_POINT& p : r.points)
                boxes.push_back({p.x - 0.001, p.y - 0.001, p.x + 0.001, p.y + 0.001});
        SearchStream st(l.c.get());
        size_t found = 0;
        // (A sparse layer files a shape only under the cells it meets: an
        // envelope search there finds what its cells hold.)
        std::vector<int> methods = {SM_AI};
        if (!k.sparse)
            methods.push_back(SM_ENVP);
        for (const SG_ENVELOPE& b : boxes)
            for (int method : methods) {
                SCOPED_TRACE(std::to_string(b.minx) + " " + std::to_string(b.miny) + " " +
                             std::to_string(b.maxx) + " " + std::to_string(b.maxy) + ", method " +
                             std::to_string(method));
                found += searchedAsBruteForce(l, st, Filter(l.layer->coordref, b), method).size();
            }
        EXPECT_GT(found, boxes.size()); // each vertex's box finds its feature, cells more
        for (size_t i = 0; i < l.shapes.size(); ++i)
            expectEachFindsItself(l, st, SM_IDENTICAL, {i});
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

// Features whose compressed points do not fit their fetch slot are read by
// their row id: the rows a box or a country's own shape finds (each tested
// on its points first) equal the brute force's, and each comes out with
// all of its points, on a stream of a slot of 16 bytes a row.
TEST(SpatialSearch, FeaturesPastTheirPointsSlotAreTestedAndHandedOutWhole) {
    ORA_NEED_PG();
    const auto countries =
        shptest::readShapes(shptest::fixture("countries/ne_110m_admin_0_countries.shp"));
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, "gsize1 = 4, gsize2 = 40", countries));
    SearchStream st(l.c.get());
    const int32_t rows = st.s->spec.max_array_size > 0 ? st.s->spec.max_array_size : 1;
    st.s->spec.shape_point_bytes = 16 * rows;
    const Filter europe(l.layer->coordref, SG_ENVELOPE{-10.0, 35.0, 30.0, 60.0});
    const Filter own(l.layer->coordref, l.shapes[l.shapes.size() / 2]);
    const struct {
        const Filter* filter;
        int method;
    } cases[] = {{&europe, SM_AI}, {&europe, SM_CP}, {&own, SM_IDENTICAL}, {&own, SM_CP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        int rc = st.start(*c.filter, c.method, true);
        ASSERT_EQ(rc, 0);
        std::set<int32_t> ids;
        while (rc == 0) {
            SHORT ind[1] = {0};
            LONG masks[1] = {0};
            LONG row = 0;
            rc = DB_stream_fetch_row(st.s, 0, nullptr, ind, masks, &row);
            if (rc != 0)
                break;
            const ZE_SHAPE feature = db_stream_search_feature(st.s);
            ASSERT_EQ(ind[0], 2);
            ASSERT_GE(feature->fid, 1u);
            ASSERT_LE(feature->fid, l.shapes.size());
            ids.insert(int32_t(feature->fid));
            const Filter stored(l.layer->coordref, l.shapes[feature->fid - 1]);
            ASSERT_EQ(ZES_feature_uncompress_points(feature), 0);
            ASSERT_EQ(feature->numofpts, stored.shape->numofpts) << feature->fid;
            EXPECT_EQ(std::memcmp(feature->pts, stored.shape->pts,
                                  size_t(feature->numofpts) * 2 * sizeof(ZE_INT64)),
                      0)
                << feature->fid;
        }
        EXPECT_EQ(rc, -4);
        DB_stream_close(st.s, 1, 0);
        const auto want = bruteForce(l, *c.filter, c.method, true, nullptr);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(idsText(ids), idsText(want));
    }
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// A polygon filter searched again is taken as it was built the first time
// (the same rows), while a filter of other points, even one system unit
// off, is built again: the countries of the most vertices by each exact
// relation, twice, then one of them moved by a unit.
TEST(SpatialSearch, AFilterSearchedAgainFindsWhatItFirstFoundAndAMovedOneIsBuiltAgain) {
    ORA_NEED_PG();
    const auto countries =
        shptest::readShapes(shptest::fixture("countries/ne_110m_admin_0_countries.shp"));
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, "gsize1 = 4, gsize2 = 40", countries));
    std::vector<size_t> order(l.shapes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto points = [&](size_t i) {
        int32_t n = 0;
        SgShapeGetNumPoints(l.shapes[i], 0, 0, &n);
        return n;
    };
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return points(a) > points(b); });
    order.resize(3);
    ASSERT_GE(points(order.back()), 64);
    SearchStream st(l.c.get());
    for (int method : {SM_IDENTICAL, SM_AI, SM_SC, SM_PC, SM_CP})
        for (int round = 0; round < 2; ++round)
            for (size_t i : order) {
                SCOPED_TRACE("method " + std::to_string(method) + ", round " +
                             std::to_string(round) + ", feature " + std::to_string(i + 1));
                Filter f(l.layer->coordref, l.shapes[i]);
                int rc = 0;
                const auto got = st.search(f, method, true, nullptr, &rc);
                EXPECT_EQ(rc, -4);
                EXPECT_EQ(idsText(got), idsText(bruteForce(l, f, method, true, nullptr)));
                EXPECT_EQ(got.count(int32_t(i + 1)), 1u);
            }
    // The first of them moved east by one system unit: not equal to its
    // feature any more.
    const size_t first = order.front();
    Filter same(l.layer->coordref, l.shapes[first]);
    ZE_SHAPE moved = nullptr;
    ASSERT_EQ(ZES_shape_create(l.layer->coordref, &moved), 0);
    ASSERT_EQ(ZES_shape_copy(same.shape, moved), 0);
    for (LONG k = 0; k < moved->numofpts; ++k)
        if (moved->pts[2 * k] != ZES_PART_SEPARATOR)
            moved->pts[2 * k] += 1;
    SG_SHAPE g = nullptr;
    ASSERT_EQ(SgShapeCreate(l.layer->coordref, &g), 0);
    ASSERT_EQ(ZES_shape_to_sg(moved, g), 0);
    ZES_shape_free(moved);
    Filter shifted(l.layer->coordref, g);
    SgShapeFree(g);
    for (int method : {SM_IDENTICAL, SM_AI}) {
        int rc = 0;
        const auto got = st.search(shifted, method, true, nullptr, &rc);
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(idsText(got), idsText(bruteForce(l, shifted, method, true, nullptr)));
        EXPECT_EQ(got.count(int32_t(first + 1)), method == SM_IDENTICAL ? 0u : 1u) << method;
    }
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// Whether a query's business columns can ride in the search statement: not
// when its select, where or by text names a column of the grid or feature
// rows as a word, in any case; a longer or shorter word, one that only
// starts or ends like a name, or a name inside another word leaves it free.
TEST(SpatialSearch, AQueryNamingAJoinedRowsColumnKeepsItsColumnsOutOfTheSearchStatement) {
    struct Case {
        const char16_t* select;
        const char16_t* where;
        const char16_t* by;
        bool inStatement;
    };
    const Case cases[] = {
        {u"ID", nullptr, nullptr, true},
        {u"ID, NAME, VAL", u"VAL > 15", u"ORDER BY ID", true},
        {u"FID", nullptr, nullptr, false},
        {u"ID, fid", nullptr, nullptr, false},
        {u"T.Fid", nullptr, nullptr, false},
        {u"NUMOFPTS", nullptr, nullptr, false},
        {u"ENTITY", nullptr, nullptr, false},
        {u"EMINX+EMINY", nullptr, nullptr, false},
        {u"ID", u"EMAXX > 0", nullptr, false},
        {u"ID", u"emaxy<1", nullptr, false},
        {u"EMINZ", nullptr, nullptr, false},
        {u"emaxz", nullptr, nullptr, false},
        {u"ID", u"AREA > 10", nullptr, false},
        {u"ID", nullptr, u"ORDER BY LEN", false},
        {u"POINTS", nullptr, nullptr, false},
        {u"MIN_MEASURE", nullptr, nullptr, false},
        {u"Max_Measure", nullptr, nullptr, false},
        {u"SP_FID", nullptr, nullptr, false},
        {u"GX, ID", nullptr, nullptr, false},
        {u"ID, gy", nullptr, nullptr, false},
        {u"RN", nullptr, nullptr, false},
        {u"ROWID", nullptr, nullptr, false},
        {u"ANNO_TEXT", nullptr, nullptr, false},
        {u"S_", nullptr, nullptr, false},
        {u"sp_", nullptr, nullptr, false},
        {u"AREAS, LEN2, XLEN, FIDS, GXY, RNA", nullptr, nullptr, true},
        {u"MAX_MEASURES, MIN_MEASUR, ANNO_TEXTS", nullptr, nullptr, true},
        {u"S_X, SP_F, S, SP, G, R", nullptr, nullptr, true},
        {u"_FID, #FID, $LEN, 1GX, FID_, F1D, A#REA", nullptr, nullptr, true},
        {u"\"FID\"", nullptr, nullptr, false},
        {u"ID", u"(LEN)>0", nullptr, false},
        {u"ID", u"NAME='x'||ROWID", nullptr, false},
        {u"ID", u"NAME = 'X' AND VAL > 2", u"ORDER BY NAME DESC", true},
        {u"\u00c9MINX, FID\u00e9", nullptr, nullptr, true},
        {u"", u"", u"", true},
        {nullptr, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select ? "select text" : "no select text") + " " +
                     std::to_string(&c - cases));
        _ZE_QueryInfo q{};
        std::u16string by = c.by ? c.by : u"";
        q.by_clause = c.by ? by.data() : nullptr;
        std::u16string select = c.select ? c.select : u"";
        std::u16string where = c.where ? c.where : u"";
        _DB_StreamRecord s{};
        s.select_text = c.select ? select.data() : nullptr;
        s.where_text = c.where ? where.data() : nullptr;
        s.queryinfo = &q;
        EXPECT_EQ(db_search_attr_in_statement(&s), c.inStatement);
        s.queryinfo = nullptr;
        if (c.by == nullptr) {
            EXPECT_EQ(db_search_attr_in_statement(&s), c.inStatement);
        }
    }
}
