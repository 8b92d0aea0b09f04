// Raster rows of the engine raster source built from what the engine tells
// of a raster, and the dataset's collection of them, against the values
// worked out by hand.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "CZelRasterRowCollection.h"
#include "IOruEnvelope.h"
#include "OruObjectImpl.h"
#include "ZelRasterRowImpl.h"

namespace {

// 100 by 50 cells of one map unit whose centres run from (1000.5, 2000.5)
// to (1099.5, 2049.5), tiles from the upper-left cell.
ZelRasterRowDesc rowDesc(long id = 7) {
    // One level without pyramids. Tests copy this description and alter single fields, so the
    // numbers they expect depend on these values.
    ZelRasterRowDesc d;
    d.rasterId = id;
    d.tileWidth = d.tileHeight = 32;
    d.pixelType = 64;
    d.width = 100;
    d.height = 50;
    d.bandCount = 1;
    d.minX = 1000.5;
    d.minY = 2000.5;
    d.maxX = 1099.5;
    d.maxY = 2049.5;
    // The tile origin is the centre of the upper-left cell, the same point as minX and maxY, so
    // the tiles add no margin to the image.
    d.tileOriginX = 1000.5;
    d.tileOriginY = 2049.5;
    return d;
}

struct RowBox {
    double minX, minY, maxX, maxY;
};

RowBox rowExtent(ZelRasterRowImpl& row) {
    // The envelope comes back with a reference the caller must release. It gives a corner and a
    // size, so the far corner is added up here.
    TOruRef<IOruEnvelope> e(row.getExtent());
    return {e->getMinX(), e->getMinY(), e->getMinX() + e->getWidth(),
            e->getMinY() + e->getHeight()};
}

} // namespace

TEST(ZelRasterRowImpl, ARasterWithoutPyramidsHasOneLevelOfCellEdges) {
    TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.IMAGE"), rowDesc()));
    EXPECT_EQ(COruUString("T.IMAGE.7").isEqualTo(row->getName()), 1);
    EXPECT_EQ(row->getRasterID(), 7);
    // The description holds cell centres but the row reports outer edges. The cell is (1099.5 -
    // 1000.5) / 99 = 1 wide, and half a cell on either side turns 1000.5 and 1099.5 into 1000 and
    // 1100.
    const RowBox b = rowExtent(*row.get());
    EXPECT_NEAR(b.minX, 1000, 1e-9);
    EXPECT_NEAR(b.minY, 2000, 1e-9);
    EXPECT_NEAR(b.maxX, 1100, 1e-9);
    EXPECT_NEAR(b.maxY, 2050, 1e-9);
    double g[6];
    row->getGeoReference(g[0], g[1], g[2], g[3], g[4], g[5]);
    // Cell width, a zero rotation and the left edge, then a zero rotation, the negative cell
    // height and the top edge: rows run downward from 2050 while map y grows upward.
    const double want[6] = {1, 0, 1000, 0, -1, 2050};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(g[i], want[i], 1e-9) << i;
    long bands, type, highest, records;
    int skip;
    row->getInfo(bands, type, highest, records, skip);
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(type, 64);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(skip, 0);
    pyrInfo level;
    // Starts at a value that can't be the answer, so the -1 below proves that the call wrote it.
    long inUse = 5;
    row->getPyrInfo(&level, inUse);
    EXPECT_EQ(inUse, -1);
    EXPECT_EQ(level.width, 100);
    EXPECT_EQ(level.height, 50);
    // The one level has index 0. An index past the end or below zero gives null, not a
    // neighbouring level.
    EXPECT_EQ(row->getPyrInfoForLevel(1), nullptr);
    EXPECT_EQ(row->getPyrInfoForLevel(-1), nullptr);
    long x, y, w, h;
    row->getClipExtent(x, y, w, h);
    EXPECT_EQ(x + y + w + h, 0);
    row->getTileExtent(w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
}

TEST(ZelRasterRowImpl, ATileOriginBeforeTheImageWidensTheLevel) {
    ZelRasterRowDesc d = rowDesc();
    d.tileOriginX = 990.5;  // ten cells to the left
    d.tileOriginY = 2054.5; // five cells above
    TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.IMAGE"), d));
    const pyrInfo* level = row->getPyrInfoForLevel(0);
    ASSERT_NE(level, nullptr);
    // The level starts at the tile origin, not at the image: 10 + 100 columns and 5 + 50 rows.
    // Only the left and top edges move; the right edge 1100 and the bottom edge 2000 stay with the
    // image.
    EXPECT_EQ(level->width, 110);
    EXPECT_EQ(level->height, 55);
    EXPECT_NEAR(level->minX, 990, 1e-9);
    EXPECT_NEAR(level->maxY, 2055, 1e-9);
    EXPECT_NEAR(level->maxX, 1100, 1e-9);
    EXPECT_NEAR(level->minY, 2000, 1e-9);
}

TEST(ZelRasterRowImpl, SkippedLevelOneLeavesLevelsZeroTwoAndThree) {
    EXPECT_EQ(rasterLevelNumbers(3, true), (std::vector<long>{0, 2, 3}));
    EXPECT_EQ(rasterLevelNumbers(3, false), (std::vector<long>{0, 1, 2, 3}));
    // No level numbers are listed when the highest level is 0. As the first test shows, the row
    // then still has its one level, worked out from the description itself.
    EXPECT_TRUE(rasterLevelNumbers(0, true).empty());

    ZelRasterRowDesc d = rowDesc();
    d.maxLevel = 3;
    d.skipLevel1 = true;
    for (long n : rasterLevelNumbers(3, true)) {
        pyrInfo p;
        p.level = n;
        // A cell of level n spans 2^n cells of level 0. For level 3 that is 8, which leaves 100 /
        // 8 = 12 columns after cutting, with centres from 1004 to 1004 + 11 * 8 = 1092.
        const long f = 1L << n;
        p.width = 100 / f;
        p.height = 50 / f;
        p.bandCount = 1;
        // Cell centres of the level.
        p.minX = 1000 + f / 2.0;
        p.minY = 2000 + f / 2.0;
        p.maxX = p.minX + (p.width - 1) * f;
        p.maxY = p.minY + (p.height - 1) * f;
        d.levels.push_back(p);
    }
    TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.IMAGE"), d));
    EXPECT_EQ(row->getLevelCount(), 3);
    // The argument is a position in the list of stored levels, not a level number. With level 1
    // skipped, position 2 holds level 3.
    const pyrInfo* l3 = row->getPyrInfoForLevel(2);
    ASSERT_NE(l3, nullptr);
    EXPECT_EQ(l3->level, 3);
    EXPECT_EQ(l3->width, 12);
    EXPECT_NEAR(l3->cellWidth, 8, 1e-9);
    EXPECT_NEAR(l3->minX, 1000, 1e-9);
    EXPECT_NEAR(l3->maxX, 1000 + 12 * 8, 1e-9);
    // The row's extent must come from level 0. Level 3 keeps only 6 rows, so its top edge is 2000
    // + 6 * 8 = 2048 and not 2050.
    const RowBox b = rowExtent(*row.get());
    EXPECT_NEAR(b.minX, 1000, 1e-9);
    EXPECT_NEAR(b.maxY, 2050, 1e-9);
}

TEST(ZelRasterRowImpl, ARasterWithoutMapCoordinatesIsLaidOutInPixels) {
    ZelRasterRowDesc d = rowDesc();
    // A minimum above the maximum marks the extent as absent. Only x is reversed here, yet the y
    // values are dropped too and both axes are laid out in pixels.
    d.minX = 5;
    d.maxX = -5; // no extent
    d.tileOriginX = d.tileOriginY = 0;
    TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.IMAGE"), d));
    const pyrInfo* level = row->getPyrInfoForLevel(0);
    ASSERT_NE(level, nullptr);
    // The pixel extent 0 to 100 is taken as running between the first and last cell centres, so it
    // is divided by 99 steps. Adding half a cell, 50 / 99, at both ends gives the edges below and
    // brings the width back to 100 cells.
    EXPECT_NEAR(level->cellWidth, 100.0 / 99, 1e-9);
    EXPECT_NEAR(level->cellHeight, 50.0 / 49, 1e-9);
    EXPECT_EQ(level->width, 100);
    EXPECT_EQ(level->height, 50);
    const RowBox b = rowExtent(*row.get());
    EXPECT_NEAR(b.minX, -50.0 / 99, 1e-9);
    EXPECT_NEAR(b.maxX, 100 + 50.0 / 99, 1e-9);
    EXPECT_NEAR(b.minY, -25.0 / 49, 1e-9);
    EXPECT_NEAR(b.maxY, 50 + 25.0 / 49, 1e-9);
}

TEST(ZelRasterRowImpl, StatisticsCountFromEightBitsOn) {
    struct Case {
        // The description carries statistics in every case; types 8 and 32, whose pixels are
        // smaller than a byte, must still report none.
        long type;
        bool stats;
    } cases[] = {{8, false}, {32, false}, {64, true}, {128, true}, {512, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ZelRasterRowDesc d = rowDesc();
        d.pixelType = c.type;
        d.bandCount = 2;
        d.bandStats = true;
        d.minimum = {1, 2};
        d.maximum = {10, 20};
        TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.IMAGE"), d));
        EXPECT_EQ(row->hasStats(), c.stats);
        // Filled with -1 to show that getMinMax leaves the caller's arrays alone when the row has
        // no statistics.
        double mn[2] = {-1, -1}, mx[2] = {-1, -1};
        row->getMinMax(mn, mx);
        if (c.stats) {
            EXPECT_EQ(mn[1], 2);
            EXPECT_EQ(mx[1], 20);
        } else {
            EXPECT_EQ(mn[0], -1);
        }
    }
}

TEST(ZelRasterRowImpl, TheColourMapIsHandedOutAsACopy) {
    ZelRasterRowDesc d = rowDesc();
    TOruRef<ZelRasterRowImpl> none(new ZelRasterRowImpl(COruUString("T.IMAGE"), d));
    EXPECT_FALSE(none->useColorMap());
    // Filled beforehand so that the call on a row without a colour map is seen to clear the data
    // and set dataType to 1.
    ZelColorMapCopy out;
    out.dataType = 0;
    out.data = {1};
    none->getColorMap(&out);
    EXPECT_EQ(out.dataType, 1);
    EXPECT_TRUE(out.data.empty());

    d.hasColorMap = true;
    d.colorMap.count = 2;
    d.colorMap.type = 2;
    d.colorMap.dataType = 0;
    d.colorMap.data = {1, 2, 3, 4, 5, 6, 7, 8};
    TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.IMAGE"), d));
    EXPECT_TRUE(row->useColorMap());
    row->getColorMap(&out);
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.type, 2);
    EXPECT_EQ(out.dataType, 0);
    EXPECT_EQ(out.data, d.colorMap.data);
    // A null target must be accepted; the test passes by coming back from the call.
    row->getColorMap(nullptr);
}

TEST(CZelRasterRowCollection, RowsComeInRasterIdOrder) {
    CZelRasterRowCollection rows;
    EXPECT_EQ(rows.getCount(), 0u);
    long index = 0;
    EXPECT_EQ(rows.findByID(3, index), nullptr);
    EXPECT_EQ(index, -1);
    // More rows than the first capacity, added out of order.
    std::vector<long> ids;
    // 17 and 40 share no factor, so the ids 100 to 139 come up once apiece in mixed order: 100,
    // 117, 134, 111 and so on.
    for (long i = 0; i < 40; ++i)
        ids.push_back((i * 17) % 40 + 100);
    for (long id : ids) {
        TOruRef<ZelRasterRowImpl> row(new ZelRasterRowImpl(COruUString("T.R"), rowDesc(id)));
        // The collection takes its own reference: the local one ends with this pass, and the row
        // is still there when it is fetched below.
        rows.add(row.get());
    }
    // A null row is ignored and must not be counted, hence still 40.
    rows.add(nullptr);
    ASSERT_EQ(rows.getCount(), 40u);
    for (unsigned i = 0; i < 40; ++i) {
        TOruRef<ZelRasterRowImpl> row(rows.get(i));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->getRasterID(), long(100 + i));
    }
    EXPECT_EQ(rows.get(40), nullptr);
    TOruRef<ZelRasterRowImpl> found(rows.findByID(125, index));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getRasterID(), 125);
    // The index is the position in id order, 125 - 100 = 25. A miss sets it back to -1, tried with
    // 99 below the lowest id and 140 above the highest.
    EXPECT_EQ(index, 25);
    EXPECT_EQ(rows.findByID(99, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(rows.findByID(140, index), nullptr);
}
