// Searches of an engine raster dataset over rows in its cache: what is
// drawn for which area and output size, the pyramid level, pixel window and
// streams a search picks, against the cells worked out by hand.

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPt.h"
#include "COruRQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "IOruFeatureGeometry.h"
#include "IOruRaster.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"
#include "ZelRasterRowImpl.h"
#include "ZelRasterTestTables.h"

using kzrws::RasterTables;
using kzrws::uz;

namespace kzrsearch {

const double kX = 500000, kY = 5000000;

// A raster of 256 by 256 cells of one unit from (kX, kY), tiles of 64, one
// band, with the pyramid levels 1 and 2 (level 1 skipped when asked).
ZelRasterRowDesc pyramidRaster(long id, double dx = 0, bool skip = false) {
    ZelRasterRowDesc d;
    d.rasterId = id;
    d.tileWidth = d.tileHeight = 64;
    d.pixelType = 64;
    d.width = d.height = 256;
    d.bandCount = 1;
    d.minX = kX + dx + 0.5;
    d.minY = kY + 0.5;
    d.maxX = kX + dx + 255.5;
    d.maxY = kY + 255.5;
    d.tileOriginX = d.minX;
    d.tileOriginY = d.maxY;
    d.maxLevel = 2;
    d.skipLevel1 = skip;
    for (long level : rasterLevelNumbers(2, skip)) {
        const double f = double(1L << level);
        pyrInfo p;
        p.level = level;
        p.width = p.height = static_cast<long>(256 / f);
        p.bandCount = 1;
        p.minX = kX + dx + f / 2;
        p.minY = kY + f / 2;
        p.maxX = p.minX + (p.width - 1) * f;
        p.maxY = p.minY + (p.height - 1) * f;
        d.levels.push_back(p);
    }
    return d;
}

// A query of the rectangle, drawn at `width` by `height` pixels.
std::unique_ptr<COruRQueryImpl, void (*)(COruRQueryImpl*)> areaQuery(double minX, double minY,
                                                                     double maxX, double maxY,
                                                                     long width, long height,
                                                                     int relation = 1) {
    auto* q = new COruRQueryImpl(COruUString(), COruUString(), COruUString());
    TOruRef<COruEnvelopeImpl> box(new COruEnvelopeImpl(minX, minY, maxX, maxY));
    TOruRef<IOruFeatureGeometry> polygon(box->toGeometry());
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*polygon.get(), relation));
    q->addSpatialFilter(filter.get());
    q->setUseSpatialFilters(1);
    q->setSize(width, height);
    return {q, [](COruRQueryImpl* p) { p->release(); }};
}

std::unique_ptr<COruRQueryImpl, void (*)(COruRQueryImpl*)> pointQuery(double x, double y) {
    auto* q = new COruRQueryImpl(COruUString(), COruUString(), COruUString());
    COruPt pt(x, y);
    TOruRef<COruMultiPointImpl> point(new COruMultiPointImpl(&pt, 1, 0));
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*point.get(), 1));
    q->addSpatialFilter(filter.get());
    q->setUseSpatialFilters(1);
    q->setSize(1, 1);
    return {q, [](COruRQueryImpl* p) { p->release(); }};
}

class RasterSearch : public RasterTables {
  protected:
    void SetUp() override {
        RasterTables::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        IOruDataset* d = ws_->getDataset(uz("KZR_PHOTOS.IMAGE"));
        dataset_ = dynamic_cast<CZelRasterDatasetImpl*>(d);
        ASSERT_NE(dataset_, nullptr);
    }
    void TearDown() override {
        if (dataset_)
            dataset_->release();
        RasterTables::TearDown();
    }
    ZelRasterRowImpl* addRow(const ZelRasterRowDesc& d) {
        TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(dataset_->getName(), d));
        long index = -1;
        return dataset_->addRowToCache(row.get(), index);
    }
    CZelRasterDatasetImpl* dataset_ = nullptr;
};

// The window a row's read is cut to: x, y, width and height in cells of
// the level read.
std::array<long, 4> window(ZelRasterRowImpl* row) {
    std::array<long, 4> w{};
    row->getClipExtent(w[0], w[1], w[2], w[3]);
    return w;
}

} // namespace kzrsearch

using kzrsearch::RasterSearch;

TEST_F(RasterSearch, NothingIsDrawnOutsideTheRasterOrWithoutAnOutput) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1)));
    ASSERT_TRUE(row);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    struct Case {
        const char* what;
        double minX, minY, maxX, maxY;
        long width, height;
        int relation;
    } cases[] = {
        {"no output columns", x, y, x + 100, y + 100, 0, 100, 1},
        {"no output rows", x, y, x + 100, y + 100, 100, 0, 1},
        {"a filter of relation 0", x, y, x + 100, y + 100, 100, 100, 0},
        {"an area beside the raster", x + 300, y, x + 400, y + 100, 100, 100, 1},
        {"an area touching its right edge", x + 256, y, x + 300, y + 100, 100, 100, 1},
        {"an area touching its top edge", x, y + 256, x + 100, y + 300, 100, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto q =
            kzrsearch::areaQuery(c.minX, c.minY, c.maxX, c.maxY, c.width, c.height, c.relation);
        int status = 7;
        TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
        EXPECT_FALSE(raster);
        EXPECT_EQ(status, 0);
    }
    // The pixel window instead of the area: nothing from the engine source.
    auto q = kzrsearch::areaQuery(x, y, x + 100, y + 100, 100, 100);
    q->setUseSpatialFilters(0);
    int status = 7;
    TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
    EXPECT_FALSE(raster);
    EXPECT_EQ(status, 0);
}

TEST_F(RasterSearch, TheOutputScaleChoosesThePyramidLevelAndWindow) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1)));
    ASSERT_TRUE(row);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    // 64 by 64 map units from (64, 128).
    struct Case {
        long outWidth;
        long level; // record index
        long cell;  // map units per cell of that level
    } cases[] = {
        {128, 0, 1}, // 0.5 units a pixel: the finest level
        {64, 0, 1},  // 1 unit a pixel: level 1 cells (2) are not finer
        {16, 1, 2},  // 4 units a pixel: level 1, since level 2 cells (4) are not finer
        {8, 2, 4},   // 8 units a pixel: the coarsest level
        {1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outWidth);
        auto q = kzrsearch::areaQuery(x + 64, y + 128, x + 128, y + 192, c.outWidth, c.outWidth);
        int status = 7;
        TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
        ASSERT_TRUE(raster);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(row->getUseLevel(), c.level);
        // Rows count down from the top (y + 256).
        const long side = 64 / c.cell;
        EXPECT_EQ(kzrsearch::window(row.get()), (std::array<long, 4>{side, side, side, side}));
    }
}

TEST_F(RasterSearch, AWindowIsCutToTheLevelAndSkippedLevelsAreNumberedOn) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1, 0, true)));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->getLevelCount(), 2);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    // Half of it lies left of the raster; 8 units a pixel: level 2.
    auto q = kzrsearch::areaQuery(x - 100, y + 56, x + 100, y + 256, 25, 25);
    int status = 7;
    TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
    ASSERT_TRUE(raster);
    EXPECT_EQ(row->getUseLevel(), 1);
    EXPECT_EQ(row->getPyrInfoForLevel(1)->level, 2);
    // (100 / 4) cells wide, rounded up.
    EXPECT_EQ(kzrsearch::window(row.get()), (std::array<long, 4>{0, 0, 25, 50}));
}

// The image service asks for a raster narrower than the map at the output
// size of the raster's part (its share of the map's width): the level is
// the one of the map's resolution, not of the whole map over that part.
TEST_F(RasterSearch, ARasterNarrowerThanTheMapIsReadAtTheMapsResolution) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1)));
    ASSERT_TRUE(row);
    dataset_->updateExtent();
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    struct Case {
        long mapWidth; // pixels of the map, 768 units wide
        long level;
    } cases[] = {
        {768, 0}, // 1 unit a pixel
        {192, 1}, // 4 units a pixel: level 1, whose cells (2) are finer
        {96, 2},  // 8 units a pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapWidth);
        // The raster is a third of the map's width and height.
        auto q = kzrsearch::areaQuery(x - 256, y - 256, x + 512, y + 512, c.mapWidth / 3,
                                      c.mapWidth / 3);
        int status = 7;
        TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
        ASSERT_TRUE(raster);
        EXPECT_EQ(row->getUseLevel(), c.level);
        EXPECT_EQ(kzrsearch::window(row.get())[2], 256 >> c.level);
    }
}

// Of two rasters side by side, the one that only touches the area is left
// out and the other is read.
TEST_F(RasterSearch, ARowTouchingTheAreaLeavesTheOthersDrawn) {
    TOruRef<ZelRasterRowImpl> left(addRow(kzrsearch::pyramidRaster(1)));
    TOruRef<ZelRasterRowImpl> right(addRow(kzrsearch::pyramidRaster(2, 256)));
    ASSERT_TRUE(left && right);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    auto q = kzrsearch::areaQuery(x + 256, y, x + 320, y + 64, 64, 64);
    int status = 7;
    TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
    ASSERT_TRUE(raster);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(left->getUseLevel(), -1) << "the left raster is not read";
    EXPECT_EQ(right->getUseLevel(), 0);
    EXPECT_EQ(kzrsearch::window(right.get()), (std::array<long, 4>{0, 192, 64, 64}));
}

// The window holds every cell the area meets: an area that starts inside a
// cell also reaches into the cell at its far side, which is read too.
TEST_F(RasterSearch, TheWindowHoldsEveryCellTheAreaMeets) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1)));
    ASSERT_TRUE(row);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    struct Case {
        double from, to; // map units from the raster's left and top edges
        long first, cells;
    } cases[] = {
        {10, 20, 10, 10},     // on cell edges
        {10.5, 20.5, 10, 11}, // half of cell 10 to half of cell 20
        {10.25, 20.75, 10, 11}, {10.75, 20.25, 10, 11}, {10, 20.5, 10, 11}, {10.5, 20, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // 0.5 units a pixel: the finest level.
        const long out = static_cast<long>(2 * (c.to - c.from));
        auto q =
            kzrsearch::areaQuery(x + c.from, y + 256 - c.to, x + c.to, y + 256 - c.from, out, out);
        int status = 7;
        TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
        ASSERT_TRUE(raster);
        ASSERT_EQ(row->getUseLevel(), 0);
        EXPECT_EQ(kzrsearch::window(row.get()),
                  (std::array<long, 4>{c.first, c.first, c.cells, c.cells}));
    }
}

TEST_F(RasterSearch, APointReadsOneCellOfTheFinestLevel) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1)));
    ASSERT_TRUE(row);
    auto q = kzrsearch::pointQuery(kzrsearch::kX + 10.5, kzrsearch::kY + 200.5);
    int status = 7;
    TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
    ASSERT_TRUE(raster);
    EXPECT_EQ(row->getUseLevel(), 0);
    EXPECT_EQ(kzrsearch::window(row.get()), (std::array<long, 4>{10, 55, 1, 1}));
}

TEST_F(RasterSearch, TheRasterHoldsOneStreamPerBandAndOutlivesItsDataset) {
    TOruRef<ZelRasterRowImpl> a(addRow(kzrsearch::pyramidRaster(2)));
    TOruRef<ZelRasterRowImpl> b(addRow(kzrsearch::pyramidRaster(1, 256)));
    ASSERT_TRUE(a && b);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    auto q = kzrsearch::areaQuery(x + 200, y, x + 300, y + 100, 100, 100);
    int status = 7;
    TOruRef<IOruRaster> raster(dataset_->search(q.get(), status));
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->queryInterface(103), nullptr);
    EXPECT_EQ(raster->queryInterface(24), nullptr);
    EXPECT_EQ(raster->clone(), nullptr);
    // Both rasters were picked: each has its window.
    const std::array<long, 4> first = kzrsearch::window(a.get());
    EXPECT_EQ(first[0], 200);
    EXPECT_EQ(first[2], 56);
    EXPECT_EQ(kzrsearch::window(b.get()), (std::array<long, 4>{0, 156, 44, 100}));

    // The dataset goes first; the raster and its streams stay usable.
    dataset_->release();
    dataset_ = nullptr;
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    ASSERT_TRUE(streams);
    EXPECT_EQ(streams->getCount(), 1);
    EXPECT_EQ(streams->getBandNumber(0), 1);
    EXPECT_EQ(streams->getBandNumber(-1), -1);
    EXPECT_EQ(streams->getBandNumber(1), -1);
    EXPECT_EQ(streams->get(-1), nullptr);
    EXPECT_EQ(streams->get(1), nullptr);
    TOruRef<IOruObject> asCollection(streams->queryInterface(105));
    EXPECT_TRUE(asCollection);
    TOruRef<IOruRasterInputStream> band(streams->get(0));
    TOruRef<IOruRasterInputStream> rgb(raster->getRGBStream());
    for (IOruRasterInputStream* s : {band.get(), rgb.get()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->hasMore(), 1);
        EXPECT_EQ(s->getFetchModes(), 1);
        EXPECT_EQ(s->setFetchMode(5), 0);
        EXPECT_EQ(s->hasMore(), 1);
        TOruRef<IOruObject> asStream(s->queryInterface(104));
        EXPECT_TRUE(asStream);
        EXPECT_EQ(s->clone(), nullptr);
    }
    raster.reset();
    EXPECT_EQ(band->hasMore(), 1);
}

namespace kzrsearch {

// A raster catalogue: ID, NAME, the footprint layer FOOTPRINT and the
// raster column IMAGE; no raster stored yet. The name of the call that
// failed, or empty.
std::string makeCatalogue(ZE_CONNECTION c) {
    ZE_rastercolumn_deleteW(c, u"KZR_CATALOG", u"IMAGE");
    ZE_layer_deleteW(c, u"KZR_CATALOG", u"FOOTPRINT");
    ZE_table_deleteW(c, u"KZR_CATALOG");
    const ZE_COLUMN_DEFW defs[] = {kzrws::columnDef(u"ID", ZE_INT32_TYPE, 10),
                                   kzrws::columnDef(u"NAME", ZE_STRING_TYPE, 64)};
    ZE_COORDREF ref = nullptr;
    ZE_LAYERINFO layer = nullptr;
    ZE_RASCOLINFO* column = nullptr;
    const ZE_ENVELOPE all{kX, kY, kX + 1000, kY + 1000};
    std::string failed;
    auto step = [&](const char* name, int rc) {
        if (failed.empty() && rc != 0)
            failed = std::string(name) + " " + std::to_string(rc);
        return failed.empty();
    };
    step("table", ZE_table_createW(c, u"KZR_CATALOG", 2, defs, nullptr)) &&
        step("coordref", ZE_coordref_create(&ref)) &&
        step("xy", ZE_coordref_set_xy(ref, 0, 0, 1000)) &&
        step("layerinfo", ZE_layerinfo_create(ref, &layer)) &&
        step("column", ZE_layerinfo_set_spatial_columnW(layer, u"KZR_CATALOG", u"FOOTPRINT")) &&
        step("types", ZE_layerinfo_set_shape_types(layer, 0x8 | 0x40000)) &&
        step("storage", ZE_layerinfo_set_storage_type(layer, 0x1000000)) &&
        step("grid", ZE_layerinfo_set_grid_sizes(layer, 100, 0, 0)) &&
        step("envelope", ZE_layerinfo_set_envelope(layer, &all)) &&
        step("layer", ZE_layer_create(c, layer, 0, 0)) &&
        step("rascolinfo", ZE_rascolinfo_create(&column)) &&
        step("raster column", ZE_rascolinfo_set_raster_columnW(column, u"KZR_CATALOG", u"IMAGE")) &&
        step("raster coordref", ZE_rascolinfo_set_coordref(column, ref)) &&
        step("raster create", ZE_rastercolumn_create(c, column));
    if (column)
        ZE_rascolinfo_free(column);
    if (layer)
        ZE_layerinfo_free(layer);
    if (ref)
        ZE_coordref_free(ref);
    return failed;
}

} // namespace kzrsearch

TEST_F(RasterSearch, AnEmptyCatalogueIsSearchedByItsFootprints) {
    ASSERT_EQ(kzrsearch::makeCatalogue(c_), "");
    TOruRef<IOruDataset> found(ws_->getDataset(uz("KZR_CATALOG.IMAGE")));
    auto* catalogue = dynamic_cast<CZelRasterDatasetImpl*>(found.get());
    ASSERT_NE(catalogue, nullptr);
    EXPECT_TRUE(catalogue->isCatalogue());
    EXPECT_EQ(catalogue->getFootprintColumn().isEqualTo(uz("FOOTPRINT")), 1);
    EXPECT_TRUE(catalogue->usesFootprintSearch());
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    auto q = kzrsearch::areaQuery(x + 100, y + 100, x + 200, y + 200, 50, 50);
    int status = 7;
    TOruRef<IOruRaster> raster(catalogue->search(q.get(), status));
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(raster);
    // No raster lies in the area: the streams give no block.
    TOruRef<IOruRasterInputStream> rgb(raster->getRGBStream());
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->hasMore(), 0);
    EXPECT_EQ(rgb->getData(), nullptr);
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    ASSERT_TRUE(streams);
    EXPECT_EQ(streams->getCount(), 0);
    EXPECT_FALSE(catalogue->isBroken());
}

// A connection lost under the dataset fails the search that meets it
// (status -2); the next search tests the connection first, finds it made
// anew and draws again.
TEST_F(RasterSearch, ALostConnectionFailsOneSearchAndTheNextTestsItFirst) {
    TOruRef<ZelRasterRowImpl> row(addRow(kzrsearch::pyramidRaster(1)));
    ASSERT_TRUE(row);
    const double x = kzrsearch::kX, y = kzrsearch::kY;
    // An attribute condition sends the search to the engine.
    auto q = kzrsearch::areaQuery(x, y, x + 100, y + 100, 100, 100);
    q->setWhereClause(uz("ID > 0"));
    int status = 7;
    TOruRef<IOruRaster> first(dataset_->search(q.get(), status));
    EXPECT_TRUE(first);
    EXPECT_EQ(status, 0);
    ASSERT_GT(zeltest::Instance::get().killServers(), 0);
    TOruRef<IOruRaster> lost(dataset_->search(q.get(), status));
    EXPECT_FALSE(lost);
    EXPECT_EQ(status, -2);
    EXPECT_TRUE(dataset_->isBroken());
    TOruRef<IOruRaster> again(dataset_->search(q.get(), status));
    EXPECT_TRUE(again);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(dataset_->isBroken());
}
