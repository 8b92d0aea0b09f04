// An image stored through the engine client's calls and read back through
// the engine raster source: its dataset's extent and georeference, then its
// band and RGB streams pixel for pixel against the image written.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruRQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruVariant.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"
#include "ZelRasterTestTables.h"

using kzrws::RasterTables;
using kzrws::uz;

namespace kzrstreams {

// With tiles of 32, 100 by 60 pixels make four tile columns and two tile rows. Neither side is a
// multiple of 32, so the last column (4 pixels) and the last row (28 pixels) are only partly
// filled, and the read must cut them off.
const long kWidth = 100, kHeight = 60;

// A step of one column adds 3 and a step of one row adds 7, modulo 256, so an image read back
// shifted by one column or row differs at every pixel. Pixel (99, 59) gives 297 + 413 = 710,
// stored as 198.
unsigned char valueAt(long x, long y) {
    return static_cast<unsigned char>((x * 3 + y * 7) & 0xFF);
}

// The image in one delivery, then the end.
struct Image {
    std::vector<unsigned char> pixels;
    bool given = false;
};

// The first call hands over the whole pixel buffer, which stays owned by the Image; each later
// call gives a null pointer and a count of 0 as the end. There is no mask, and both cases return
// 0.
LONG deliver(void* data, void** pixels, LONG* count, void** mask, LONG* maskLength) {
    auto* image = static_cast<Image*>(data);
    *mask = nullptr;
    *maskLength = 0;
    if (image->given) {
        *pixels = nullptr;
        *count = 0;
        return 0;
    }
    image->given = true;
    *pixels = image->pixels.data();
    *count = static_cast<LONG>(image->pixels.size());
    return 0;
}

// KZR_IMAGES (ID and the raster column IMAGE) with one raster of kWidth by
// kHeight 8-bit pixels in tiles of 32, its cells one unit from (1000, 2000).
// The failed call, or empty.
std::string storeImage(ZE_CONNECTION c) {
    // Clears what an earlier run left behind, the raster column before its table. The results are
    // ignored because on a first run there is nothing to delete.
    ZE_rastercolumn_deleteW(c, u"KZR_IMAGES", u"IMAGE");
    ZE_table_deleteW(c, u"KZR_IMAGES");
    const ZE_COLUMN_DEFW defs[] = {kzrws::columnDef(u"ID", ZE_INT32_TYPE, 10)};
    // The raster attribute is given this local's address as callback data, so it has to stay alive
    // until the insert below is done.
    Image image;
    // Rows are the outer loop, so pixel (x, y) lands at index y * kWidth + x, the order in which
    // the band values are compared later.
    for (long y = 0; y < kHeight; ++y)
        for (long x = 0; x < kWidth; ++x)
            image.pixels.push_back(valueAt(x, y));
    ZE_COORDREF ref = nullptr;
    ZE_RASCOLINFO* column = nullptr;
    ZE_RASTERATTR* raster = nullptr;
    std::string failed;
    // Keeps the first failure only, as the step's name and its code: a 5 from "size" becomes "size
    // 5". The false it then returns stops the && chain, so no later call runs on a handle that was
    // not made.
    auto step = [&](const char* name, int rc) {
        if (failed.empty() && rc != 0)
            failed = std::string(name) + " " + std::to_string(rc);
        return failed.empty();
    };
    // The extent runs between the centres of the outer cells: x from 1000.5 to 1099.5 is 99 units
    // for 100 cells, and y from 2000.5 to 2059.5 is 59 units for 60.
    const ZE_ENVELOPE extent{1000.5, 2000.5, 1000.5 + kWidth - 1, 2000.5 + kHeight - 1};
    step("table", ZE_table_createW(c, u"KZR_IMAGES", 1, defs, nullptr)) &&
        step("coordref", ZE_coordref_create(&ref)) &&
        step("xy", ZE_coordref_set_xy(ref, 0, 0, 1000)) &&
        step("rascolinfo", ZE_rascolinfo_create(&column)) &&
        step("names", ZE_rascolinfo_set_raster_columnW(column, u"KZR_IMAGES", u"IMAGE")) &&
        step("column coordref", ZE_rascolinfo_set_coordref(column, ref)) &&
        step("column", ZE_rastercolumn_create(c, column)) &&
        step("rasterattr", ZE_rasterattr_create(&raster, 1)) &&
        step("size", ZE_rasterattr_set_image_size(raster, kWidth, kHeight, 1)) &&
        step("tiles", ZE_rasterattr_set_tile_size(raster, 32, 32)) &&
        step("type", ZE_rasterattr_set_pixel_type(raster, 64)) &&
        step("extent", ZE_rasterattr_set_extent(raster, &extent)) &&
        step("callback", ZE_rasterattr_set_callback(raster, deliver, &image));
    if (failed.empty())
        failed = kzrws::insertRaster(c, u"KZR_IMAGES", 1, raster);
    // Reached after success and failure alike; a handle whose create step never ran is still null
    // and is skipped.
    if (raster)
        ZE_rasterattr_free(raster);
    if (column)
        ZE_rascolinfo_free(column);
    if (ref)
        ZE_coordref_free(ref);
    return failed;
}

// The bytes of a block.
std::vector<unsigned char> bytesOf(IOruRasterDataBlock* block) {
    // The bytes are copied because `data` drops its reference on return. A block without data, or
    // whose value has no blob, gives an empty vector, which the callers' size checks then report.
    TOruRef<COruVariant> data(block->getData());
    long length = 0;
    const void* p = data ? data->getBlobValue(length) : nullptr;
    const auto* b = static_cast<const unsigned char*>(p);
    return b ? std::vector<unsigned char>(b, b + length) : std::vector<unsigned char>();
}

} // namespace kzrstreams

// An image stored through the engine's insert stream reads back through
// the dataset's search pixel for pixel.
TEST_F(RasterTables, AStoredImageIsReadBackPixelForPixel) {
    const std::string stored = kzrstreams::storeImage(c_);
    if (!stored.empty())
        GTEST_SKIP() << "the engine does not store the image yet: " << stored;
    IOruDataset* found = ws_->getDataset(uz("KZR_IMAGES.IMAGE"));
    TOruRef<CZelRasterDatasetImpl> images(dynamic_cast<CZelRasterDatasetImpl*>(found));
    ASSERT_TRUE(images);
    EXPECT_EQ(images->getCachedRowCount(), 1u);
    // The stored extent comes back widened by half a cell on each side: 1000.5 - 0.5 = 1000, and
    // 99 + 1 = 100 wide.
    TOruRef<IOruEnvelope> e(images->getExtent());
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->getMinX(), 1000, 1e-6);
    EXPECT_NEAR(e->getMinY(), 2000, 1e-6);
    EXPECT_NEAR(e->getWidth(), kzrstreams::kWidth, 1e-6);
    EXPECT_NEAR(e->getHeight(), kzrstreams::kHeight, 1e-6);
    // Terms 0 and 4 are the cell steps, the latter negative because rows run downwards; terms 2
    // and 5 are the left edge and the top edge, 2000 + 60 = 2060.
    double g[6];
    images->getGeoReference(g[0], g[1], g[2], g[3], g[4], g[5]);
    EXPECT_NEAR(g[0], 1, 1e-9);
    EXPECT_NEAR(g[4], -1, 1e-9);
    EXPECT_NEAR(g[2], 1000, 1e-6);
    EXPECT_NEAR(g[5], 2000 + kzrstreams::kHeight, 1e-6);

    auto* q = new COruRQueryImpl(COruUString(), COruUString(), COruUString());
    TOruRef<COruRQueryImpl> query(q);
    // The area is the whole raster and the output size equals its cell counts, so one output pixel
    // falls on one cell and values can be compared without resampling.
    TOruRef<COruEnvelopeImpl> box(
        new COruEnvelopeImpl(1000, 2000, 1000 + kzrstreams::kWidth, 2000 + kzrstreams::kHeight));
    TOruRef<IOruFeatureGeometry> polygon(box->toGeometry());
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*polygon.get(), 1));
    q->addSpatialFilter(filter.get());
    q->setUseSpatialFilters(1);
    q->setSize(kzrstreams::kWidth, kzrstreams::kHeight);
    int status = 7;
    TOruRef<IOruRaster> raster(images->search(q, status));
    ASSERT_TRUE(raster) << status;

    // The RGB stream: one block per tile row, grey pixels of the image.
    TOruRef<IOruRasterInputStream> rgb(raster->getRGBStream());
    ASSERT_TRUE(rgb);
    // `rows` counts the image rows already read, so it is both the Y expected of the next block
    // and the offset that turns a block's row j into image row rows + j.
    long rows = 0, blocks = 0;
    while (rgb->hasMore()) {
        TOruRef<IOruRasterDataBlock> block(rgb->getData());
        ASSERT_TRUE(block);
        ++blocks;
        EXPECT_EQ(block->getPixelType(), 7);
        EXPECT_EQ(block->getX(), 0);
        EXPECT_EQ(block->getY(), rows);
        ASSERT_EQ(block->getWidth(), kzrstreams::kWidth);
        const std::vector<unsigned char> px = kzrstreams::bytesOf(block.get());
        // Four bytes a pixel; the pointer arithmetic below relies on this size, so a mismatch ends
        // the test here.
        ASSERT_EQ(long(px.size()), block->getWidth() * block->getHeight() * 4);
        for (long j = 0; j < block->getHeight(); ++j)
            for (long i = 0; i < block->getWidth(); ++i) {
                const unsigned char v = kzrstreams::valueAt(i, rows + j);
                const unsigned char* p = px.data() + (j * block->getWidth() + i) * 4;
                ASSERT_EQ((std::vector<unsigned char>{p[0], p[1], p[2], p[3]}),
                          (std::vector<unsigned char>{v, v, v, 255}))
                    << i << "," << rows + j;
            }
        rows += block->getHeight();
    }
    EXPECT_EQ(rows, kzrstreams::kHeight);
    // 60 rows in tiles of 32 give a block of 32 rows and one of 28.
    EXPECT_EQ(blocks, 2);

    // The band stream: one block of the band's values.
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    ASSERT_TRUE(streams);
    ASSERT_EQ(streams->getCount(), 1);
    TOruRef<IOruRasterInputStream> band(streams->get(0));
    ASSERT_TRUE(band);
    TOruRef<IOruRasterDataBlock> block(band->getData());
    ASSERT_TRUE(block);
    // A single getData has to use up the band stream, since its one block covers all 100 by 60
    // pixels.
    EXPECT_EQ(band->hasMore(), 0);
    EXPECT_EQ(block->getPixelType(), 3);
    EXPECT_EQ(block->getRasterID().isEmpty(), false);
    const std::vector<unsigned char> values = kzrstreams::bytesOf(block.get());
    // One byte a pixel, 6000 in all, without padding at row ends, which the index y * kWidth + x
    // below depends on.
    ASSERT_EQ(long(values.size()), kzrstreams::kWidth * kzrstreams::kHeight);
    for (long y = 0; y < kzrstreams::kHeight; ++y)
        for (long x = 0; x < kzrstreams::kWidth; ++x)
            ASSERT_EQ(values[size_t(y * kzrstreams::kWidth + x)], kzrstreams::valueAt(x, y))
                << x << "," << y;
}
