// The grid spatial index: cell ranges and the level each envelope is filed
// on, grid sizes that cannot make cells, the census streets of a county
// filed under exactly the cells they touch (against an exact integer walk
// over every cell of every level), the row limit, and emptying S<n>.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "GridTestData.h"
#include "LayerTestEnv.h"
#include "StreetsFixture.h"
#include "dblayer_io.h"
#include "dbspix_io.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zellayer.h"

using namespace insttest;

namespace {

const int64_t L2 = DB_GRID_LEVEL2_OFFSET, L3 = DB_GRID_LEVEL3_OFFSET;

std::vector<std::pair<int64_t, int64_t>> bruteCells(const std::vector<int64_t>& xy,
                                                    const int64_t env[4], const int64_t sizes[3]) {
    gridtest::Paths p;
    p.paths.push_back(xy);
    return gridtest::sparseCells(p, env, sizes);
}

} // namespace

TEST(GridIndex, CellRangesAndLevelsOfEnvelopes) {
    struct Case {
        int64_t sizes[3];
        int64_t env[4];
        int64_t want[4];
    } cases[] = {
        {{100, 1000, 10000}, {250, 250, 250, 250}, {2, 2, 2, 2}},       // a point
        {{100, 1000, 10000}, {0, 0, 199, 199}, {0, 0, 1, 1}},           // 2 x 2 stays
        {{100, 1000, 10000}, {0, 0, 499, 0}, {L2, L2, L2, L2}},         // 1 x 5 moves
        {{100, 1000, 10000}, {0, 0, 299, 199}, {L2, L2, L2, L2}},       // 3 x 2 moves
        {{100, 1000, 10000}, {200, 0, 200, 0}, {2, 0, 2, 0}},           // boundary: higher cell
        {{100, 1000, 10000}, {-50, -50, -50, -50}, {0, 0, 0, 0}},       // -s .. s is cell 0
        {{100, 1000, 10000}, {-150, -50, 50, 50}, {-1, 0, 0, 0}},       // 2 cells
        {{100, 0, 10000}, {0, 0, 9999, 9999}, {0, 0, 99, 99}},          // one level
        {{100, 1000, 0}, {0, 0, 9999, 9999}, {L2, L2, L2 + 9, L2 + 9}}, // stays on level 2
        {{100, 1000, 10000}, {0, 0, 9999, 9999}, {L3, L3, L3, L3}},     // level 3
        {{100, 1000, 10000}, {0, 0, 49999, 49999}, {L3, L3, L3 + 4, L3 + 4}}, // many on level 3
    };
    for (const Case& k : cases) {
        int64_t r[4] = {7, 7, 7, 7};
        ASSERT_EQ(S_compute_feat_grid_envp(k.sizes[0], k.sizes[1], k.sizes[2], k.env[0], k.env[1],
                                           k.env[2], k.env[3], r),
                  0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r[i], k.want[i]) << k.env[0] << "," << k.env[2] << " [" << i << "]";
    }

    // Every level's range with its offset; levels after a 0 size untouched.
    const int64_t sizes[3] = {100, 0, 5};
    const int64_t env[4] = {-250, 150, 1050, 420};
    int32_t offsets[3] = {-1, -1, -1};
    int64_t ranges[3][4] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    db_compute_grid_envps(sizes, env, offsets, ranges);
    EXPECT_EQ(offsets[1], L2);
    EXPECT_EQ(offsets[2], L3);
    const int64_t want0[4] = {-2, 1, 10, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ranges[0][i], want0[i]);
        EXPECT_EQ(ranges[1][i], 9);
    }
    const int64_t three[3] = {100, 1000, 10000};
    db_compute_grid_envps(three, env, offsets, ranges);
    EXPECT_EQ(ranges[1][0], L2 + 0);
    EXPECT_EQ(ranges[2][2], L3 + 0);

    // The bind slots: four numbers per level in use, each read back.
    uint8_t slots[12 * DB_GRID_VARNUM_SLOT];
    std::memset(slots, 0xee, sizeof slots);
    db_grid_envps_to_varnums(ranges, sizes, slots);
    for (int k = 0; k < 4; ++k) {
        int64_t v = 0;
        ASSERT_EQ(db_varnumber_to_int64(slots + k * DB_GRID_VARNUM_SLOT, &v), 1);
        EXPECT_EQ(v, ranges[0][k]);
    }
    EXPECT_EQ(slots[4 * DB_GRID_VARNUM_SLOT], 0xee); // level 2 not in use: not written
}

TEST(GridIndex, GridSizesThatCannotMakeCellsAreRefused) {
    _ZE_LayerRecord layer{};
    ASSERT_EQ(SgCoordRefCreate(&layer.coordref), 0);
    ASSERT_EQ(SgCoordRefSetXY(layer.coordref, -180, -90, 1000), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double grid[3];
        int rc;
        int64_t sizes[3];
    } cases[] = {
        {{1, 0, 5}, 0, {1000, 0, 0}}, // a zero second size ends the list
        {{0.5, 2, 10}, 0, {500, 2000, 10000}},
        {{0, 1, 2}, -33, {}}, // no first level: would divide by zero
        {{nan, 0, 0}, -33, {}},
        {{inf, 0, 0}, -33, {}},
        {{1, -2, 0}, -33, {}},
        {{0.0001, 0, 0}, -33, {}}, // below one stored unit
        {{1, nan, 0}, -33, {}},
        {{1e300, 0, 0}, -33, {}}, // beyond the grid
    };
    for (const Case& k : cases) {
        std::memcpy(layer.grid, k.grid, sizeof k.grid);
        int64_t sizes[3] = {-9, -9, -9};
        EXPECT_EQ(db_layer_grid_sizes(&layer, sizes), k.rc) << k.grid[0] << " " << k.grid[1];
        if (k.rc == 0) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(sizes[i], k.sizes[i]) << i;
        }
    }
    // Two layers of other units and grids asked in turn, and a layer whose
    // grid changed in place: each gets the sizes of its own.
    _ZE_LayerRecord other{};
    ASSERT_EQ(SgCoordRefCreate(&other.coordref), 0);
    ASSERT_EQ(SgCoordRefSetXY(other.coordref, -180, -90, 10), 0);
    const double grids[][3] = {{0.5, 2, 10}, {0.5, 2, 10}, {1, 0, 0}, {0.01, 0, 0}};
    for (int turn = 0; turn < 8; ++turn) {
        const double* g = grids[turn % 4];
        _ZE_LayerRecord& l = turn % 2 == 0 ? layer : other;
        const double units = turn % 2 == 0 ? 1000 : 10;
        std::memcpy(l.grid, g, sizeof l.grid);
        int64_t sizes[3] = {-9, -9, -9};
        const bool tooSmall = g[0] * units < 1;
        EXPECT_EQ(db_layer_grid_sizes(&l, sizes), tooSmall ? -33 : 0) << turn;
        if (!tooSmall) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(sizes[i], int64_t(std::llround(g[i] * units))) << turn << " " << i;
        }
    }
    SgCoordRefFree(other.coordref);
    SgCoordRefFree(layer.coordref);
    int64_t r[4];
    EXPECT_EQ(S_compute_feat_grid_envp(0, 10, 100, 0, 0, 5, 5, r), -33);
    EXPECT_EQ(S_compute_feat_grid_envp(-5, 10, 100, 0, 0, 5, 5, r), -33);
}

TEST(GridIndex, StreetsAreFiledUnderTheCellsTheyTouch) {
    const std::vector<Street> streets = readStreets(fixture("streets/tl_2024_30059_addrfeat.shp"));
    ASSERT_EQ(streets.size(), 666u);
    // Grids in system units: three levels, two, and one.
    const int64_t grids[][3] = {{20000, 200000, 2000000}, {5000, 60000, 0}, {100000, 0, 0}};
    DB_GridRecord* records = nullptr;
    int32_t capacity = 0;
    size_t rows = 0, upper = 0, sparser = 0, below = 0;
    // The streets above the false origin, and around it: in cells on both
    // sides of zero and in cell 0 (numbers are values over the size rounded
    // towards zero).
    for (const SG_POINT origin : {SG_POINT{-400, -400}, SG_POINT{-110.88, 46.54}}) {
        SG_COORDREF ref = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&ref), 0);
        ASSERT_EQ(SgCoordRefSetXY(ref, origin.x, origin.y, 1e7), 0);
        for (const auto& sizes : grids) {
            for (size_t f = 0; f < streets.size(); ++f) {
                const Street& st = streets[f];
                SG_SHAPE shape = nullptr;
                ASSERT_EQ(SgShapeCreate(ref, &shape), 0);
                ASSERT_EQ(SgShapeGenerateLine(static_cast<int32_t>(st.points.size()),
                                              static_cast<int32_t>(st.parts.size()),
                                              st.parts.data(), st.points.data(), nullptr, nullptr,
                                              shape),
                          0)
                    << f;
                SG_SYSTEM_VIEW v{};
                ASSERT_EQ(SgsShapeGetSystem(shape, &v), 0);
                int64_t env[4];
                ASSERT_EQ(SgsNvelop(shape, env), 0);

                int32_t count = 0;
                ASSERT_EQ(S_create_feature_spix_records(shape, static_cast<int32_t>(f + 1), sizes,
                                                        8000, &capacity, &count, &records),
                          0)
                    << f;
                // Every part's points against every cell, brute force.
                std::vector<std::pair<int64_t, int64_t>> want;
                {
                    std::vector<std::pair<int64_t, int64_t>> all;
                    // One part at a time: a cell met by any part is met.
                    std::vector<std::vector<int64_t>> paths;
                    for (int32_t p = 0; p < v.numParts; ++p) {
                        const int32_t first = v.subparts[v.parts[p]];
                        const int32_t end =
                            p + 1 < v.numParts ? v.subparts[v.parts[p + 1]] : v.numPoints;
                        paths.emplace_back(v.xy + 2 * first, v.xy + 2 * end);
                    }
                    ASSERT_EQ(paths.size(), 1u) << "census segments are single paths";
                    want = bruteCells(paths[0], env, sizes);
                }
                std::vector<std::pair<int64_t, int64_t>> got;
                for (int32_t i = 0; i < count; ++i) {
                    got.push_back({records[i].gx, records[i].gy});
                    EXPECT_EQ(records[i].fid, static_cast<int32_t>(f + 1));
                    EXPECT_EQ(records[i].eminx, env[0]);
                    EXPECT_EQ(records[i].emaxy, env[3]);
                }
                EXPECT_EQ(got, want) << "street " << f << " grid " << sizes[0];
                rows += got.size();
                if (!got.empty() && got[0].first >= L2)
                    ++upper;
                if (env[0] < 0 || env[1] < 0)
                    ++below;
                // The dense filing of the same envelope: never fewer cells.
                int64_t dense[4];
                ASSERT_EQ(S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], env[0], env[1],
                                                   env[2], env[3], dense),
                          0);
                const int64_t cells = (dense[2] - dense[0] + 1) * (dense[3] - dense[1] + 1);
                if (!got.empty() && (got[0].first >= L2) == (dense[0] >= L2) &&
                    static_cast<int64_t>(got.size()) < cells)
                    ++sparser;
                SgShapeFree(shape);
            }
        }
        SgCoordRefFree(ref);
    }
    std::free(records);
    // The walk covered filings on upper levels, cells the sparse filing
    // left out and streets below zero.
    EXPECT_GT(rows, streets.size());
    EXPECT_GT(upper, 0u);
    EXPECT_GT(sparser, 0u);
    EXPECT_GT(below, streets.size());
}

TEST(GridIndex, SparseFilingStopsAtTheRowLimit) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, 0, 0, 1), 0);
    SG_SHAPE line = nullptr;
    ASSERT_EQ(SgShapeCreate(ref, &line), 0);
    const SG_POINT pts[2] = {{1, 1}, {95, 95}}; // a diagonal over ten cells of 10
    const int32_t part = 0;
    ASSERT_EQ(SgShapeGenerateLine(2, 1, &part, pts, nullptr, nullptr, line), 0);
    const int64_t one[3] = {10, 0, 0};
    DB_GridRecord* records = nullptr;
    int32_t capacity = 0, count = 0;
    EXPECT_EQ(S_create_feature_spix_records(line, 1, one, 3, &capacity, &count, &records), -60);
    EXPECT_EQ(S_create_feature_spix_records(line, 1, one, 100, &capacity, &count, &records), 0);
    // The diagonal meets the ten cells on it and their corner neighbours.
    EXPECT_EQ(count, 28);
    EXPECT_GE(capacity, count);
    const int64_t none[3] = {0, 0, 0};
    EXPECT_EQ(S_create_feature_spix_records(line, 1, none, 100, &capacity, &count, &records), -33);
    std::free(records);
    SgShapeFree(line);
    SgCoordRefFree(ref);
}

TEST(GridIndex, EmptyingTheIndexOfALayer) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
    ASSERT_EQ(as(c, "INSERT INTO s1 VALUES (1, 16777216, 16777217, 0, 0, 5, 5)"), 0);
    c->xerr.zel_error = -7;
    EXPECT_EQ(S_delete_all_spix_recs(c.get(), 1), 0);
    EXPECT_EQ(c->xerr.zel_error, -7);
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1"), "0");
    EXPECT_EQ(S_delete_all_spix_recs(c.get(), 9), -20);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

TEST(GridIndex, RebuiltIndexHoldsTheCellsOfEveryStreetAndItsStatistics) {
    ORA_NEED_PG();
    const std::vector<Street> streets = readStreets(fixture("streets/tl_2024_30059_addrfeat.shp"));
    ASSERT_EQ(streets.size(), 666u);
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
    settle();
    ASSERT_EQ(run("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"), 0);
    ASSERT_EQ(run("UPDATE zel.layers SET gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5"), 0);
    db_remove_cached_layer(c.get(), 1); // read again with its new grid
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);

    // The streets' envelopes in F1; one more row without a usable envelope.
    std::string values;
    std::vector<std::array<double, 4>> envs;
    for (size_t f = 0; f < streets.size(); ++f) {
        std::array<double, 4> e = {1e9, 1e9, -1e9, -1e9};
        for (const SG_POINT& p : streets[f].points) {
            e[0] = std::min(e[0], p.x);
            e[1] = std::min(e[1], p.y);
            e[2] = std::max(e[2], p.x);
            e[3] = std::max(e[3], p.y);
        }
        envs.push_back(e);
        char row[256];
        std::snprintf(row, sizeof row, "%s(%zu, 2, 2, %.17g, %.17g, %.17g, %.17g, 0, 1)",
                      values.empty() ? "" : ",", f + 1, e[0], e[1], e[2], e[3]);
        values += row;
    }
    values += ",(9999, 2, 2, 5, 5, 4, 4, 0, 1)";
    ASSERT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, area, "
                    "len) VALUES " +
                    values));

    // The rows each street needs, from its envelope in system units.
    const double units = 1000000, fx = -400, fy = -300;
    const int64_t sizes[3] = {4000, 50000, 500000};
    std::string want;
    size_t rows = 0;
    std::map<std::pair<int64_t, int64_t>, int> cells;
    int features[3] = {0, 0, 0};
    for (size_t f = 0; f < envs.size(); ++f) {
        const int64_t env[4] = {static_cast<int64_t>(0.5 + (envs[f][0] - fx) * units),
                                static_cast<int64_t>(0.5 + (envs[f][1] - fy) * units),
                                static_cast<int64_t>(0.5 + (envs[f][2] - fx) * units),
                                static_cast<int64_t>(0.5 + (envs[f][3] - fy) * units)};
        int64_t r[4];
        ASSERT_EQ(S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], env[0], env[1], env[2],
                                           env[3], r),
                  0);
        ++features[r[0] >= L3 ? 2 : r[0] >= L2 ? 1 : 0];
        for (int64_t gx = r[0]; gx <= r[2]; ++gx)
            for (int64_t gy = r[1]; gy <= r[3]; ++gy) {
                want += (want.empty() ? "(" : ",(") + std::to_string(f + 1) + "," +
                        std::to_string(gx) + "," + std::to_string(gy) + ")";
                ++rows;
                ++cells[{gx, gy}];
            }
    }
    ASSERT_EQ(DB_layer_generate_spix(c.get(), layer, 1), 0);
    settle();
    gridtest::expectIndexRows(want, rows);
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1 WHERE sp_fid = 9999"), "0");

    DB_SpixStats stats{};
    ASSERT_EQ(DB_layer_sp_stats(c.get(), layer, &stats), 0);
    EXPECT_EQ(stats.levels, 3);
    EXPECT_EQ(dbtest::S(stats.table), u"ZEL.ROADS");
    int32_t grids = 0, distinct = 0, maxPer = 0;
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(stats.level[l].features, features[l]) << l;
        grids += stats.level[l].grids;
        distinct += stats.level[l].cells;
        maxPer = std::max(maxPer, stats.level[l].max_per_cell);
        EXPECT_EQ(stats.level[l].groups[0] + stats.level[l].groups[1], features[l]) << l;
    }
    int wantMax = 0;
    for (const auto& kv : cells)
        wantMax = std::max(wantMax, kv.second);
    EXPECT_EQ(grids, static_cast<int32_t>(rows));
    EXPECT_EQ(distinct, static_cast<int32_t>(cells.size()));
    EXPECT_EQ(maxPer, wantMax);
    EXPECT_GT(features[1], 0); // the walk filed streets above level 1

    // A limit of 2 rows per feature: refused, the index left empty.
    c->max_grids_per_feature = 2;
    EXPECT_EQ(DB_layer_generate_spix(c.get(), layer, 1), -60);
    settle();
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1"), "0");
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}
