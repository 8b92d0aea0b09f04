// Rebuilding the grid index of a layer on the cluster: the census streets
// and the Natural Earth countries filed densely and sparsely under exactly
// the cells an exact integer walk gives, a rebuild whose read finds its
// snapshot too old at its first, a middle and its last batch ending with the
// same index, and the grid sizes proposed for a layer's features.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FaultOraDriver.h"
#include "GridTestData.h"
#include "LayerTestEnv.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbspix_io.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zelshape.h"

using namespace insttest;
using gridtest::Cells;

namespace {

// The layer's reference after roadsLayer and the update below: one million
// system units a degree from (-400, -300), no cluster tolerance.
constexpr double kUnits = 1000000, kFx = -400, kFy = -300;
constexpr unsigned long kLinesAndAreas = 0x4 | 0x8 | 0x10 | 0x40000;
constexpr unsigned long kStoreBinary = 0x1000000, kStoreWkb = 0x2000000;

// One feature as F1 holds it and as the rebuild reads it back.
struct StoredFeature {
    int32_t fid;
    int32_t points, entity;
    int64_t env[4]; // system units
    gridtest::Paths paths;
    double size; // the larger side of its envelope, in degrees
};

// The records' shapes into F1, compressed or as well-known binary (a record
// the library refuses as a shape is left out); each feature as its stored
// points decode.
std::vector<StoredFeature> loadFeatures(const std::vector<gridtest::Record>& records,
                                        unsigned long storage) {
    std::vector<StoredFeature> out;
    SG_COORDREF ref = nullptr;
    EXPECT_EQ(SgCoordRefCreate(&ref), 0);
    EXPECT_EQ(SgCoordRefSetXY(ref, kFx, kFy, kUnits), 0);
    std::string values;
    for (size_t i = 0; i < records.size(); ++i) {
        SG_SHAPE sg = nullptr, back = nullptr;
        ZE_SHAPE z = nullptr, decoded = nullptr;
        if (gridtest::shapeOf(records[i], ref, &sg) == 0 && ZES_shape_create(ref, &z) == 0 &&
            ZES_shape_from_sg(sg, z) == 0 && ZES_feature_compress(z, kLinesAndAreas) == 0) {
            const LONG n = ZES_get_compressed_buffer_size(z);
            std::vector<unsigned char> bytes(z->comp, z->comp + n);
            // What the rebuild will see: the bytes decoded again.
            EXPECT_EQ(SgShapeCreate(ref, &back), 0);
            if (storage == kStoreWkb) {
                int32_t size = 0;
                EXPECT_EQ(SgShapeGetWkbSize(sg, &size), 0);
                bytes.assign(static_cast<size_t>(size), 0);
                EXPECT_EQ(SgShapeToWkb(sg, size, &size, bytes.data()), 0);
                EXPECT_EQ(SgShapeFromWkb(bytes.data(), size, back), 0) << i;
            } else {
                EXPECT_EQ(ZES_shape_create(ref, &decoded), 0);
                decoded->numofpts = z->numofpts;
                decoded->entity = z->entity;
                EXPECT_EQ(ZES_comp_feature_alloc_by_size(decoded, kLinesAndAreas, n), 0);
                std::memcpy(decoded->comp, z->comp, static_cast<size_t>(n));
                EXPECT_EQ(ZES_feature_uncompress(1, decoded, nullptr), 0);
                EXPECT_EQ(ZES_shape_to_sg(decoded, back), 0) << i;
            }
            StoredFeature f{
                static_cast<int32_t>(out.size() + 1), z->numofpts, z->entity, {}, {}, 0};
            EXPECT_EQ(SgsNvelop(back, f.env), 0);
            f.paths = gridtest::pathsOf(back);
            const double e[4] = {kFx + f.env[0] / kUnits, kFy + f.env[1] / kUnits,
                                 kFx + f.env[2] / kUnits, kFy + f.env[3] / kUnits};
            f.size = std::max(e[2] - e[0], e[3] - e[1]);
            char row[400];
            std::snprintf(row, sizeof row, "%s(%d, %d, %d, %.17g, %.17g, %.17g, %.17g, 0, 1, '\\x",
                          values.empty() ? "" : ",", f.fid, f.points, f.entity, e[0], e[1], e[2],
                          e[3]);
            values += row + hex(bytes.data(), bytes.size()) + "')";
            out.push_back(std::move(f));
        }
        for (ZE_SHAPE s : {z, decoded})
            if (s)
                ZES_shape_free(s);
        for (SG_SHAPE s : {sg, back})
            if (s)
                SgShapeFree(s);
    }
    SgCoordRefFree(ref);
    // And one row without a usable envelope: it gets no index rows.
    values += ",(99999, 2, 4, 5, 5, 4, 4, 0, 1, NULL)";
    EXPECT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, area, "
                    "len, points) VALUES " +
                    values));
    return out;
}

// Layer 1 on ZEL.ROADS for lines and areas in one-million units a degree
// with the grid sizes and storage given, holding the shapes of the file.
struct LoadedLayer {
    CatalogLayer c;
    std::vector<StoredFeature> features;
    _ZE_LayerRecord* layer = nullptr;
};
void loadLayer(LoadedLayer& l, const std::string& file, const double grid[3],
               unsigned long storage = kStoreBinary) {
    ASSERT_TRUE(connectUser(l.c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(l.c));
    std::vector<gridtest::Record> records = gridtest::readShapefile(file);
    ASSERT_FALSE(records.empty()) << file;
    if (records[0].type == 3) {
        // And a zigzag of 40,000 points over three cells beside the first
        // street: its stored points take several pieces of a read.
        gridtest::Record zigzag;
        zigzag.type = 3;
        zigzag.parts = {0};
        const SG_POINT at = records[0].points[0];
        for (int i = 0; i < 40000; ++i)
            zigzag.points.push_back(SG_POINT{at.x + 0.01 * i / 40000, at.y + 0.003 * (i % 2)});
        records.push_back(zigzag);
    }
    settle();
    // No cluster tolerance: the cells a shape meets are the exact ones.
    ASSERT_EQ(run("UPDATE zel.spatial_references SET falsex = -400, falsey = -300, xyunits = "
                  "1000000, xycluster_tol = NULL WHERE srid = 1"),
              0);
    char sql[200];
    std::snprintf(sql, sizeof sql,
                  "UPDATE zel.layers SET eflags = %lu, gsize1 = %.17g, gsize2 = %.17g, gsize3 = "
                  "%.17g",
                  storage | kLinesAndAreas, grid[0], grid[1], grid[2]);
    ASSERT_EQ(run(sql), 0);
    if (storage != kStoreBinary) { // the feature table of the storage kind
        ASSERT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
        db_remove_cached_layer(l.c.get(), 1);
        ASSERT_EQ(DB_layer_create_tables(l.c.get(), 1, u"ZEL.ROADS", 0, 0, 0, nullptr), 0);
    }
    l.features = loadFeatures(records, storage);
    if (records[0].type == 3) { // the zigzag is read in more than two pieces of 60,000 bytes
        EXPECT_GT(std::stol(one("SELECT max(octet_length(points)) FROM zel.f1")), 120000);
    }
    // Nearly every shape is taken (the library refuses a few invalid ones).
    ASSERT_GE(l.features.size() * 100, records.size() * 95);
    db_remove_cached_layer(l.c.get(), 1);
    ASSERT_EQ(DB_layer_get_info(l.c.get(), nullptr, 1, &l.layer), 0);
}

// The layer read again with the sparse-grid bit of its mask set or cleared
// (the cache may read the row again at any call: the row holds the bit).
_ZE_LayerRecord* withSparseGrid(CatalogLayer& c, bool sparse) {
    EXPECT_EQ(run(sparse ? "UPDATE zel.layers SET layer_mask = 32"
                         : "UPDATE zel.layers SET layer_mask = 0"),
              0);
    db_remove_cached_layer(c.get(), 1);
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    EXPECT_EQ((layer->layer_flags & ZE_LAYER_SPARSE_GRID) != 0, sparse);
    return layer;
}

int64_t systemSize(double g) {
    return static_cast<int64_t>(g * kUnits + 0.5);
}

// The rows each feature needs: its envelope's cells on its dense level, or
// the cells its shape meets by the exact walk.
std::vector<std::pair<int32_t, Cells>> wantedRows(const std::vector<StoredFeature>& features,
                                                  const double grid[3], bool sparse) {
    const int64_t sizes[3] = {systemSize(grid[0]), systemSize(grid[1]), systemSize(grid[2])};
    std::vector<std::pair<int32_t, Cells>> out;
    for (const StoredFeature& f : features) {
        Cells cells;
        if (sparse) {
            cells = gridtest::sparseCells(f.paths, f.env, sizes);
        } else {
            int64_t r[4];
            EXPECT_EQ(S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], f.env[0], f.env[1],
                                               f.env[2], f.env[3], r),
                      0);
            for (int64_t gx = r[0]; gx <= r[2]; ++gx)
                for (int64_t gy = r[1]; gy <= r[3]; ++gy)
                    cells.push_back({gx, gy});
        }
        out.push_back({f.fid, cells});
    }
    return out;
}

// S1 holds exactly these rows, each once: the number of rows.
size_t expectIndexRows(const std::vector<std::pair<int32_t, Cells>>& want) {
    std::string values;
    size_t rows = 0;
    for (const auto& fc : want)
        for (const auto& cell : fc.second) {
            values += (values.empty() ? "(" : ",(") + std::to_string(fc.first) + "," +
                      std::to_string(cell.first) + "," + std::to_string(cell.second) + ")";
            ++rows;
        }
    gridtest::expectIndexRows(values, rows);
    return rows;
}

struct DataSet {
    const char* name;
    std::string file;
    double grid[3];
    unsigned long storage;
};
std::vector<DataSet> dataSets() {
    const std::string streets = gridtest::fixture("streets/tl_2024_30059_addrfeat.shp");
    return {{"census streets", streets, {0.004, 0.05, 0.5}, kStoreBinary},
            {"Natural Earth countries",
             gridtest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"),
             {2, 20, 200},
             kStoreBinary},
            {"census streets as well-known binary", streets, {0.004, 0.05, 0.5}, kStoreWkb}};
}

} // namespace

TEST(GridRebuild, DenseAndSparseRowsAreTheCellsTheShapesMeet) {
    ORA_NEED_PG();
    for (const DataSet& d : dataSets()) {
        SCOPED_TRACE(d.name);
        LoadedLayer l;
        ASSERT_NO_FATAL_FAILURE(loadLayer(l, d.file, d.grid, d.storage));
        ASSERT_EQ(DB_layer_generate_spix(l.c.get(), l.layer, 1), 0);
        const size_t dense = expectIndexRows(wantedRows(l.features, d.grid, false));
        ASSERT_EQ(DB_layer_generate_spix(l.c.get(), withSparseGrid(l.c, true), 1), 0);
        const size_t sparse = expectIndexRows(wantedRows(l.features, d.grid, true));
        EXPECT_NE(sparse, dense);
        EXPECT_EQ(one("SELECT count(*) FROM zel.s1 WHERE sp_fid = 99999"), "0");
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

TEST(GridRebuild, ASnapshotTooOldIsReadAgainAfterTheLastFiledFeature) {
    ORA_NEED_PG();
    const DataSet d = dataSets()[0];
    LoadedLayer l;
    ASSERT_NO_FATAL_FAILURE(loadLayer(l, d.file, d.grid));
    ASSERT_EQ(l.features.size(), 667u); // with the row 99999: 7 batches of up to 100
    // The first batch comes with the execution, the others with fetches 1 to 6.
    struct Case {
        bool sparse;
        oradrv::FaultKind kind;
        unsigned nth;
        const char* logged;
    } cases[] = {
        {false, oradrv::FaultKind::Execute, 1, "reading again from the start"},
        {false, oradrv::FaultKind::Fetch, 3, "reading again after feature 300"},
        {false, oradrv::FaultKind::Fetch, 6, "reading again after feature 600"},
        {true, oradrv::FaultKind::Execute, 1, "reading again from the start"},
        {true, oradrv::FaultKind::Fetch, 3, "reading again after feature 300"},
        {true, oradrv::FaultKind::Fetch, 6, "reading again after feature 600"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.sparse ? "sparse " : "dense ") + k.logged);
        CatalogLayer faulty;
        // The feature read's statements only (its first text and the resumption's).
        ASSERT_TRUE(connectUser(faulty, "zel",
                                {{k.kind, k.nth, 1555, k.sparse ? "ROWID FROM" : "emaxy from"}}));
        _ZE_LayerRecord* layer = withSparseGrid(faulty, k.sparse);
        testing::internal::CaptureStderr();
        const int rc = DB_layer_generate_spix(faulty.get(), layer, 1);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(rc, 0) << log;
        EXPECT_NE(log.find(k.logged), std::string::npos) << log;
        expectIndexRows(wantedRows(l.features, d.grid, k.sparse));
    }
    EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
}

// The proposal keeps the estimator's rules, checked on the sizes it gives:
// every size at least 256 system units, each level at least three times the
// one before (and the third only with a second); the first size rounded up
// to two significant digits; the features smaller than it hold at least 80%
// of the summed sizes, and those smaller than a tenth less than it do not
// (sizes are binned by hundredths of their logarithm: 1% of slack).
TEST(GridRebuild, ProposedGridSizesKeepTheEstimatorsRules) {
    ORA_NEED_PG();
    for (const DataSet& d : dataSets()) {
        if (d.storage != kStoreBinary)
            continue; // the same envelopes
        SCOPED_TRACE(d.name);
        LoadedLayer l;
        ASSERT_NO_FATAL_FAILURE(loadLayer(l, d.file, d.grid));
        double g[3] = {-1, -1, -1};
        ASSERT_EQ(DB_layer_calculate_grid_sizes(l.c.get(), l.layer, &g[0], &g[1], &g[2]), 0);
        ASSERT_GT(g[0], 0);
        const int64_t s[3] = {systemSize(g[0]), systemSize(g[1]), systemSize(g[2])};
        EXPECT_GE(s[0], 256);
        if (g[1] > 0) {
            EXPECT_GE(s[1], 3 * s[0]);
        }
        if (g[2] > 0) {
            EXPECT_GT(g[1], 0);
            EXPECT_GE(s[2], 3 * s[1]);
        }
        if (s[0] > 256) {
            const double digits = g[0] / std::pow(10, std::floor(std::log10(g[0])) - 1);
            EXPECT_NEAR(digits, std::round(digits), 1e-6) << g[0];
        }
        double total = 0, below = 0, wellBelow = 0;
        for (const StoredFeature& f : l.features) {
            total += f.size;
            if (f.size <= g[0] * 1.01)
                below += f.size;
            if (f.size < g[0] / 1.1 / 1.01)
                wellBelow += f.size;
        }
        EXPECT_GE(below, 0.8 * total * 0.99) << g[0];
        EXPECT_LT(wellBelow, 0.8 * total * 1.01) << g[0];
        std::printf("[ %s ] proposed grid %g %g %g\n", d.name, g[0], g[1], g[2]);
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
}

TEST(GridRebuild, PointLayersGetOneLevelOfAPointACellAndSpatialTypesNone) {
    ORA_NEED_PG();
    struct Case {
        double units;
        int features;
        int rc;
        double gsize1;
    } cases[] = {
        {1000, 100, 0, 100}, // 100 units a cell: 100,000 system units
        {1, 100, -47, 0},    // 100 system units: too small a cell
        {1000, 0, -47, 0},   // no features
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.units);
        CatalogLayer c;
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
        char sql[200];
        std::snprintf(sql, sizeof sql,
                      "UPDATE zel.spatial_references SET xyunits = %g, falsex = 0, falsey = 0",
                      k.units);
        ASSERT_EQ(run(sql), 0);
        ASSERT_EQ(run("UPDATE zel.layers SET eflags = 16777218, minx = 0, miny = 0, maxx = 1000, "
                      "maxy = 1000"),
                  0);
        if (k.features > 0) {
            ASSERT_EQ(featuresOfLayer1(k.features), 0);
        }
        db_remove_cached_layer(c.get(), 1);
        _ZE_LayerRecord* layer = nullptr;
        ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
        double g[3] = {-1, -1, -1};
        EXPECT_EQ(DB_layer_calculate_grid_sizes(c.get(), layer, &g[0], &g[1], &g[2]), k.rc);
        EXPECT_DOUBLE_EQ(g[0], k.gsize1);
        EXPECT_EQ(g[1], 0);
        EXPECT_EQ(g[2], 0);
        EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
    }
    // A line layer without features has nothing to measure.
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    double g[3];
    EXPECT_EQ(DB_layer_calculate_grid_sizes(c.get(), layer, &g[0], &g[1], &g[2]), -47);
    // SDO_GEOMETRY layers keep no grid index here (an ST_GEOMETRY layer's
    // proposal is read from its values: dbstgeom_feat_test).
    for (unsigned long kind : {0x8000000ul}) {
        _ZE_LayerRecord other = *layer;
        other.eflags = kind | 0x4;
        EXPECT_EQ(DB_layer_calculate_grid_sizes(c.get(), &other, &g[0], &g[1], &g[2]), -196);
        EXPECT_EQ(DB_layer_generate_spix(c.get(), &other, 1), -196);
    }
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}
