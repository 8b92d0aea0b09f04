/*
 * Checks the pixel blocks that raster searches hand out by comparing them with what GDAL reads
 * directly from the same files. A fixture holds two views of one file: the dataset under test and
 * a plain GDAL handle. A search on the dataset gives a raster, the raster gives an RGB stream or a
 * collection of band streams, and a stream gives one block until it is reset. Expected bytes come
 * from reading the same window through the GDAL handle at the block's own size, so both sides
 * resample the same cells. The remaining cases cover georeferencing, colour tables, colour-map
 * files and how long the objects live.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <gdal_priv.h>

#include "COruVariant.h"
#include "GDALFactoryManager.h"
#include "GDALOldRasterRenderer.h"
#include "GDALRasterDatasetImpl.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"
#include "KellGdalTestKit.h"
#include "OruTestText.h"

namespace {

struct StreamFixture {
    // Declared first so that it is destroyed last: the destructor body closes the GDAL handle,
    // then ds lets its dataset go, and only then does the directory object end.
    KellGdalTempDir dir;
    TOruRef<GDALRasterDatasetImpl> ds;
    GDALDataset* gdal = nullptr;
    explicit StreamFixture(const std::vector<std::string>& files, const std::string& name) {
        dir.copyFixtures(files);
        open(name);
    }
    // Points both views at a file of the directory, and can be called again to switch files within
    // one test. When the dataset does not open, ds is left empty, which is what the tests assert
    // on.
    void open(const std::string& name) {
        // The returned manager is not used; the call is made for its effect, before the dataset
        // and the plain GDAL handle are opened.
        GDALFactoryManager::getGDALFactoryManager();
        ds.reset(new GDALRasterDatasetImpl(nullptr));
        if (!ds->open(U(dir.path()), U(name)))
            ds.reset();
        gdal = kellgdalTestOpen(dir.file(name));
    }
    ~StreamFixture() {
        if (gdal)
            GDALClose(gdal);
    }
    // Searches for a block of about w by h cells. The area is min x, min y, max x, max y in map
    // units, and null asks for the whole raster. The status is dropped, so a caller sees a failed
    // search only as an empty reference.
    TOruRef<IOruRaster> search(long w, long h, const char* bands = "",
                               const double* area = nullptr) {
        TOruRef<COruRQueryImpl> q = kellgdalTestQuery(w, h, area, bands);
        int status = 0;
        return TOruRef<IOruRaster>(ds->search(q.get(), status));
    }
    // Runs the whole path from search to pixels. An empty result means that either the search gave
    // no raster or the stream gave no block; the raster and stream references end here, so the
    // block has to stand on its own.
    TOruRef<IOruRasterDataBlock> rgbBlock(long w, long h, const char* bands = "",
                                          const double* area = nullptr) {
        TOruRef<IOruRaster> raster = search(w, h, bands, area);
        if (!raster)
            return TOruRef<IOruRasterDataBlock>();
        TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
        return TOruRef<IOruRasterDataBlock>(stream->getData());
    }
};

// The RGBA pixels GDAL itself gives for bands r, g, b of a window: alpha
// from the file's alpha mask when it has one, else opaque.
std::vector<unsigned char> streamExpectedRGB(GDALDataset* gdal, const int bands[3], int x, int y,
                                             int w, int h, int bw, int bh) {
    // Filling with 255 first makes every cell opaque, so the alpha bytes need no further work when
    // the file has no alpha mask.
    std::vector<unsigned char> out(std::size_t(bw) * bh * 4, 255);
    for (int c = 0; c < 3; ++c) {
        std::vector<unsigned char> v =
            kellgdalTestRead(gdal, bands[c], x, y, w, h, bw, bh, GDT_Byte);
        // Interleaves one band into the RGBA cells: value i of channel c lands at i * 4 + c, so
        // the green of the third cell (i = 2, c = 1) is byte 9.
        for (std::size_t i = 0; i < v.size(); ++i)
            out[i * 4 + c] = v[i];
    }
    GDALRasterBand* first = gdal->GetRasterBand(1);
    // GDAL reports this flag when the mask of a band comes from an alpha band. The mask band is
    // then read with the same window and block size as the colours, so that both are resampled
    // alike.
    if (first->GetMaskFlags() & GMF_ALPHA) {
        std::vector<unsigned char> a(std::size_t(bw) * bh);
        EXPECT_EQ(first->GetMaskBand()->RasterIO(GF_Read, x, y, w, h, a.data(), bw, bh, GDT_Byte, 0,
                                                 0, nullptr),
                  CE_None);
        for (std::size_t i = 0; i < a.size(); ++i)
            out[i * 4 + 3] = a[i];
    }
    return out;
}

// Collects the six georeference values in the order getGeoReference fills them. As the tests use
// them, g[0] and g[4] are the cell sizes in x and y, with g[4] negative for north-up files, and
// g[2] and g[5] are the centre of cell (0, 0), not its corner.
std::vector<double> streamBlockGeo(IOruRasterDataBlock* block) {
    std::vector<double> g(6);
    block->getGeoReference(g[0], g[1], g[2], g[3], g[4], g[5]);
    return g;
}

} // namespace

TEST(GDALRasterRGBStreamImpl, ThreeBandsAgreeWithGDALAtEveryScale) {
    StreamFixture f({"rgb.tif", "rgb.wld", "rgba.tif", "rgba.wld", "rgb16.tif", "rgb16.wld"},
                    "rgb.tif");
    ASSERT_TRUE(f.ds);
    // Each row gives a requested size (ow, oh) and the block size expected for it (bw, bh). The
    // shape of the raster is kept and the smaller reduction wins: 400 x 300 asked at 100 x 100
    // could shrink by 4 or 3, so 3 is used and the block is 133 x 100, wider than asked. A request
    // larger than the raster gets the raster's own size, as 1000 x 1000 gives 400 x 300.
    const struct {
        const char* file;
        long ow, oh;
        int bw, bh;
    } rows[] = {
        {"rgb.tif", 400, 300, 400, 300},   {"rgb.tif", 100, 100, 133, 100},
        {"rgb.tif", 1000, 1000, 400, 300}, {"rgb.tif", 37, 28, 37, 28},
        {"rgba.tif", 200, 150, 200, 150},  {"rgb16.tif", 40, 30, 40, 30},
        {"rgb16.tif", 17, 13, 17, 13},
    };
    const int bands[3] = {1, 2, 3};
    for (const auto& row : rows) {
        f.open(row.file);
        TOruRef<IOruRasterDataBlock> block = f.rgbBlock(row.ow, row.oh);
        ASSERT_TRUE(block) << row.file;
        EXPECT_EQ(block->getWidth(), row.bw) << row.file << " " << row.ow;
        EXPECT_EQ(block->getHeight(), row.bh);
        EXPECT_EQ(block->getX(), 0);
        EXPECT_EQ(block->getY(), 0);
        EXPECT_EQ(block->getPixelType(), 7);
        const int W = f.gdal->GetRasterXSize(), H = f.gdal->GetRasterYSize();
        // The expected read takes the whole raster (W by H) squeezed into the block's size, so the
        // comparison also fixes which source cells feed each block cell.
        EXPECT_EQ(kellgdalTestBytes(block.get()),
                  streamExpectedRGB(f.gdal, bands, 0, 0, W, H, row.bw, row.bh))
            << row.file << " " << row.ow;
        // The block covers exactly the raster: its outer corners are GDAL's.
        double gt[6];
        f.gdal->GetGeoTransform(gt);
        std::vector<double> g = streamBlockGeo(block.get());
        // Half a cell back from the first centre is the left edge, and bw cells further on is the
        // right edge. For the 133-cell row over 400 units the cell must therefore be 400 / 133,
        // about 3.0075, and not the reduction factor 3; otherwise the right edge would fall at
        // 399.
        EXPECT_NEAR(g[2] - g[0] / 2, gt[0], 1e-9);
        EXPECT_NEAR(g[2] - g[0] / 2 + row.bw * g[0], gt[0] + W * gt[1], 1e-9);
        EXPECT_NEAR(g[5] - g[4] / 2, gt[3], 1e-9);
        EXPECT_NEAR(g[5] - g[4] / 2 + row.bh * g[4], gt[3] + H * gt[5], 1e-9);
    }
}

// A file with an alpha band: the block carries each cell's alpha as GDAL
// reads it, partly transparent cells included, at the file's size and
// resampled, and whichever bands show the colours.
TEST(GDALRasterRGBStreamImpl, AlphaBandGivesTheAlpha) {
    StreamFixture f({"east.tif"}, "east.tif");
    ASSERT_TRUE(f.ds);
    // Without this flag the helper would expect opaque cells everywhere and the test would no
    // longer be about the file's alpha.
    ASSERT_TRUE(f.gdal->GetRasterBand(1)->GetMaskFlags() & GMF_ALPHA);
    const struct {
        long ow, oh;
        int bw, bh;
        const char* bands;
        int r, g, b;
    } rows[] = {{256, 256, 256, 256, "", 1, 2, 3},
                {100, 100, 100, 100, "", 1, 2, 3},
                {256, 256, 256, 256, "3,2,1", 3, 2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.ow) + " " + row.bands);
        TOruRef<IOruRasterDataBlock> block = f.rgbBlock(row.ow, row.oh, row.bands);
        ASSERT_TRUE(block);
        ASSERT_EQ(block->getWidth(), row.bw);
        ASSERT_EQ(block->getHeight(), row.bh);
        const int bands[3] = {row.r, row.g, row.b};
        std::vector<unsigned char> expected =
            streamExpectedRGB(f.gdal, bands, 0, 0, 256, 256, row.bw, row.bh);
        std::vector<unsigned char> got = kellgdalTestBytes(block.get());
        ASSERT_EQ(got.size(), expected.size());
        // Mismatches are counted over the whole block and checked once, so a failure reports one
        // number per kind instead of one message per cell.
        int partly = 0, clear = 0, opaque = 0, alphaDiffers = 0, colourDiffers = 0;
        for (std::size_t i = 0; i < got.size(); i += 4) {
            const unsigned char a = expected[i + 3];
            partly += a > 0 && a < 255;
            clear += a == 0;
            opaque += a == 255;
            alphaDiffers += got[i + 3] != a;
            // Colours are compared in fully transparent cells too, so the block may not blank them
            // where alpha is 0.
            colourDiffers += std::memcmp(&got[i], &expected[i], 3) != 0;
        }
        EXPECT_EQ(alphaDiffers, 0);
        EXPECT_EQ(colourDiffers, 0);
        // The file's alpha runs from 0 to 255: at its own size the block
        // has clear, partly clear and opaque cells.
        EXPECT_GT(partly, row.bw * row.bh / 2);
        // Resampling can blend the extremes away, so clear and fully opaque cells are required
        // only at the file's own size.
        if (row.bw == 256) {
            EXPECT_GT(clear, 0);
            EXPECT_GT(opaque, 0);
        }
    }
}

TEST(GDALRasterRGBStreamImpl, WindowOfASpatialSearch) {
    StreamFixture f({"rgb.tif", "rgb.wld"}, "rgb.tif");
    // rgb.tif: 1-unit cells from (0, 300). The area (100, 50)-(200, 120)
    // keeps columns 99 .. 199 and rows 179 .. 249 after the half-cell margins.
    const double area[4] = {100, 50, 200, 120};
    TOruRef<IOruRasterDataBlock> block = f.rgbBlock(51, 36, "", area);
    ASSERT_TRUE(block);
    const int bands[3] = {1, 2, 3};
    const int bw = int(block->getWidth()), bh = int(block->getHeight());
    // The window is 199 - 99 + 1 = 101 columns by 249 - 179 + 1 = 71 rows. The output size is
    // taken from the block, so this checks the window and the pixels but does not fix the block's
    // size.
    EXPECT_EQ(kellgdalTestBytes(block.get()),
              streamExpectedRGB(f.gdal, bands, 99, 179, 101, 71, bw, bh));
    std::vector<double> g = streamBlockGeo(block.get());
    EXPECT_NEAR(g[2] - g[0] / 2, 99, 1e-9);
    // Rows count down from the top edge at y = 300, so the upper edge of row 179 lies at 121, one
    // unit above the searched maximum of 120.
    EXPECT_NEAR(g[5] - g[4] / 2, 300 - 179, 1e-9);
}

// The display band list sets which file band feeds red, green and blue, in that order. The alpha
// byte does not follow the list: it is still expected from the file's mask, or opaque without one.
TEST(GDALRasterRGBStreamImpl, DisplayBandsPickTheChannels) {
    StreamFixture f({"rgba.tif", "grey.tif"}, "rgba.tif");
    TOruRef<IOruRasterDataBlock> block = f.rgbBlock(400, 300, "4,3,2");
    ASSERT_TRUE(block);
    const int bands[3] = {4, 3, 2};
    EXPECT_EQ(kellgdalTestBytes(block.get()),
              streamExpectedRGB(f.gdal, bands, 0, 0, 400, 300, 400, 300));
    f.open("grey.tif");
    block = f.rgbBlock(40, 30, "1");
    ASSERT_TRUE(block);
    // A list with a single band feeds all three channels, hence band 1 three times in the expected
    // read.
    const int grey[3] = {1, 1, 1};
    EXPECT_EQ(kellgdalTestBytes(block.get()),
              streamExpectedRGB(f.gdal, grey, 0, 0, 40, 30, 40, 30));
}

TEST(GDALRasterRGBStreamImpl, PaletteBandThroughItsColourTable) {
    StreamFixture f({"pct22.tif"}, "pct22.tif");
    TOruRef<IOruRasterDataBlock> block = f.rgbBlock(40, 30);
    ASSERT_TRUE(block);
    std::vector<unsigned char> values = kellgdalTestRead(f.gdal, 1, 0, 0, 40, 30, 40, 30, GDT_Byte);
    const GDALColorTable* table = f.gdal->GetRasterBand(1)->GetColorTable();
    ASSERT_NE(table, nullptr);
    // Starts as transparent black, so a value for which the table has no entry is expected to give
    // four zero bytes.
    std::vector<unsigned char> expected(40 * 30 * 4, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const GDALColorEntry* e = table->GetColorEntry(values[i])) {
            expected[i * 4] = static_cast<unsigned char>(e->c1);
            expected[i * 4 + 1] = static_cast<unsigned char>(e->c2);
            expected[i * 4 + 2] = static_cast<unsigned char>(e->c3);
            // The fourth component of a table entry is its alpha, so here the transparency comes
            // from the table and not from a mask.
            expected[i * 4 + 3] = static_cast<unsigned char>(e->c4);
        }
    EXPECT_EQ(kellgdalTestBytes(block.get()), expected);
}

TEST(GDALRasterRGBStreamImpl, GreyBandWithoutTableIsAGreyRamp) {
    StreamFixture f({"grey.tif"}, "grey.tif");
    TOruRef<IOruRasterDataBlock> block = f.rgbBlock(40, 30);
    ASSERT_TRUE(block);
    double mn = 0, mx = 0;
    // FALSE refuses approximate statistics and TRUE has them computed if none are stored, so the
    // limits describe the band itself and not a sample of it.
    f.gdal->GetRasterBand(1)->GetStatistics(FALSE, TRUE, &mn, &mx, nullptr, nullptr);
    std::vector<unsigned char> values = kellgdalTestRead(f.gdal, 1, 0, 0, 40, 30, 40, 30, GDT_Byte);
    std::vector<unsigned char> bytes = kellgdalTestBytes(block.get());
    ASSERT_EQ(bytes.size(), values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Values from the band's minimum to its maximum are drawn as themselves and opaque. A
        // value outside these limits is expected as black with alpha 0.
        const bool inside = values[i] >= int(mn) && values[i] <= int(mx);
        const unsigned char v = inside ? values[i] : 0;
        EXPECT_EQ(bytes[i * 4], v);
        EXPECT_EQ(bytes[i * 4 + 3], inside ? 255 : 0);
    }
}

// Stretches the band's range of 1000 to 5000 over 0 to 255 and drops the fraction: 2000 gives 1000
// * 255 / 4000 = 63.75, so 63, and 3000 gives 127.5, so 127. The ends map to 0 and 255 exactly.
TEST(GDALRasterRGBStreamImpl, SixteenBitGreyIsSpreadOverTheGreys) {
    KellGdalTempDir dir;
    // The GTiff driver has to be registered before it can be looked up by name, and this test
    // creates its file before the factory manager is touched.
    GDALAllRegister();
    GDALDataset* make = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        dir.file("u16.tif").c_str(), 4, 1, 1, GDT_UInt16, nullptr);
    const uint16_t values[4] = {1000, 2000, 3000, 5000};
    ASSERT_EQ(make->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 1, const_cast<uint16_t*>(values),
                                               4, 1, GDT_UInt16, 0, 0, nullptr),
              CE_None);
    // Closing writes the pixels and the header out, so it has to come before the dataset opens the
    // same file.
    GDALClose(make);
    GDALFactoryManager::getGDALFactoryManager();
    TOruRef<GDALRasterDatasetImpl> ds(new GDALRasterDatasetImpl(nullptr));
    ASSERT_TRUE(ds->open(U(dir.path()), U("u16.tif")));
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(4, 1);
    int status = 0;
    TOruRef<IOruRaster> raster(ds->search(q.get(), status));
    TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
    TOruRef<IOruRasterDataBlock> block(stream->getData());
    ASSERT_TRUE(block);
    std::vector<unsigned char> bytes = kellgdalTestBytes(block.get());
    // Only the red byte of each cell is checked, which is why the index moves in steps of four.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4], 63);
    EXPECT_EQ(bytes[8], 127);
    EXPECT_EQ(bytes[12], 255);
}

TEST(GDALRasterRGBStreamImpl, FloatBandThroughAColourMapFile) {
    StreamFixture f({"float.tif", "float.wld"}, "float.tif");
    std::vector<unsigned char> raw = kellgdalTestRead(f.gdal, 1, 0, 0, 40, 30, 40, 30, GDT_Float32);
    std::vector<float> values(40 * 30);
    // The test read returns raw bytes, here 40 * 30 * 4 = 4800 of them; they are copied into
    // floats so that each value can be looked up in the colour map.
    std::memcpy(values.data(), raw.data(), raw.size());
    // Without a colour-map file a float band cannot be drawn.
    {
        KellGdalMessages messages;
        TOruRef<IOruRaster> raster = f.search(40, 30);
        TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
        EXPECT_FALSE(TOruRef<IOruRasterDataBlock>(stream->getData()));
        // A failed read uses up the stream just as a good one does, so a caller that loops on
        // hasMore ends instead of trying again for ever.
        EXPECT_EQ(stream->hasMore(), 0);
        EXPECT_TRUE(messages.has("kellGDAL_E_ONLY8BITAND16BITUNSIGNEDCOLORMAPALLOWED(1)"));
    }
    // A colour-map file of the whole values met in the band.
    std::string clr = "# values of the band\n";
    // Writes a line for every third value from 0 to 255, 86 in all; the one for 3 reads "3 3 252 7
    // class 3". The values in between have no line, so the band also meets values the map does not
    // list.
    for (int v = 0; v < 256; v += 3)
        clr += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(255 - v) +
               " 7 class " + std::to_string(v) + "\n";
    f.dir.write("float.tif.clr", clr);
    // The colour-map file was written after the first open, so the raster is opened again to get a
    // dataset that starts with the file in place.
    f.open("float.tif");
    TOruRef<IOruRasterDataBlock> block = f.rgbBlock(40, 30);
    ASSERT_TRUE(block);
    // Parses the same text with the renderer directly and uses it as the reference. The test thus
    // shows that the stream finds and applies the file, and leaves the parsing rules to the
    // renderer.
    TOruRef<GDALOldRasterRenderer> expectedMap(new GDALOldRasterRenderer());
    ASSERT_TRUE(expectedMap->initFromStandardColormapText(clr.data(), clr.size(), 1));
    std::vector<unsigned char> bytes = kellgdalTestBytes(block.get());
    for (std::size_t i = 0; i < values.size(); ++i) {
        unsigned char rgba[4];
        expectedMap->getColor(values[i], rgba[0], rgba[1], rgba[2], rgba[3]);
        ASSERT_EQ(std::memcmp(&bytes[i * 4], rgba, 4), 0) << i << " value " << values[i];
    }
}

// A stream hands out a single block, then reports no more and returns null until reset. After the
// reset the same pixels come again, and the block handed out earlier is still readable.
TEST(GDALRasterRGBStreamImpl, OneBlockUntilReset) {
    StreamFixture f({"grey.tif"}, "grey.tif");
    TOruRef<IOruRaster> raster = f.search(40, 30);
    TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
    EXPECT_EQ(stream->getFetchModes(), 1);
    // Mode 1 is the only one reported, and a request for another mode is answered with 0.
    EXPECT_EQ(stream->setFetchMode(7), 0);
    EXPECT_EQ(stream->hasMore(), 1);
    TOruRef<IOruRasterDataBlock> first(stream->getData());
    ASSERT_TRUE(first);
    EXPECT_EQ(stream->hasMore(), 0);
    EXPECT_FALSE(TOruRef<IOruRasterDataBlock>(stream->getData()));
    stream->reset();
    TOruRef<IOruRasterDataBlock> again(stream->getData());
    ASSERT_TRUE(again);
    EXPECT_EQ(kellgdalTestBytes(first.get()), kellgdalTestBytes(again.get()));
    for (long id : {24L, 104L}) {
        TOruRef<IOruObject> o(stream->queryInterface(id));
        EXPECT_TRUE(o);
    }
    EXPECT_EQ(stream->queryInterface(105), nullptr);
    TOruRef<IOruObject> asRaster(raster->queryInterface(103));
    EXPECT_TRUE(asRaster);
}

TEST(GDALRasterBandStreamImpl, BandValuesAgreeWithGDAL) {
    StreamFixture f({"rgb16.tif", "rgb16.wld", "float.tif", "float.wld", "rgb.tif", "rgb.wld"},
                    "rgb16.tif");
    // Here type is the GDAL type used for the expected read, and code is the pixel type the block
    // must report for the same band.
    const struct {
        const char* file;
        long ow, oh;
        int type, code;
    } rows[] = {
        {"rgb16.tif", 40, 30, GDT_UInt16, 5},
        {"rgb16.tif", 20, 15, GDT_UInt16, 5},
        {"float.tif", 40, 30, GDT_Float32, 9},
        {"rgb.tif", 100, 75, GDT_Byte, 3},
    };
    for (const auto& row : rows) {
        f.open(row.file);
        TOruRef<IOruRaster> raster = f.search(row.ow, row.oh);
        ASSERT_TRUE(raster);
        TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
        ASSERT_TRUE(streams);
        const int bands = f.gdal->GetRasterCount();
        ASSERT_EQ(streams->getCount(), bands);
        // Streams are indexed from 0 while band numbers start at 1. An index outside 0 to count -
        // 1 gives the band number -1 and a null stream.
        EXPECT_EQ(streams->getBandNumber(0), 1);
        EXPECT_EQ(streams->getBandNumber(bands), -1);
        EXPECT_EQ(streams->getBandNumber(-1), -1);
        EXPECT_FALSE(TOruRef<IOruRasterInputStream>(streams->get(bands)));
        EXPECT_FALSE(TOruRef<IOruRasterInputStream>(streams->get(-1)));
        const int W = f.gdal->GetRasterXSize(), H = f.gdal->GetRasterYSize();
        for (int b = 0; b < bands; ++b) {
            TOruRef<IOruRasterInputStream> stream(streams->get(b));
            ASSERT_TRUE(stream);
            TOruRef<IOruRasterDataBlock> block(stream->getData());
            ASSERT_TRUE(block) << row.file << " band " << b + 1;
            EXPECT_EQ(block->getPixelType(), row.code);
            EXPECT_EQ(S(block->getRasterID()), row.file);
            const int bw = int(block->getWidth()), bh = int(block->getHeight());
            // Both sides are raw bytes in the band's own type, so a 16-bit or float band has to
            // come through without being scaled to 8 bits.
            EXPECT_EQ(kellgdalTestBytes(block.get()),
                      kellgdalTestRead(f.gdal, b + 1, 0, 0, W, H, bw, bh, row.type))
                << row.file << " band " << b + 1;
            EXPECT_FALSE(TOruRef<IOruRasterDataBlock>(stream->getData()));
        }
    }
}

// Asks for one cell by its column and row instead of by a map area. The block reports that
// position as its offsets.
TEST(GDALRasterBandStreamImpl, OnePixelOfARasterInformationRequest) {
    StreamFixture f({"rgb.tif", "rgb.wld"}, "rgb.tif");
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(1, 1);
    q->setPixelWindow(123, 45, 1, 1);
    int status = 0;
    TOruRef<IOruRaster> raster(f.ds->search(q.get(), status));
    ASSERT_TRUE(raster);
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    for (int b = 0; b < 3; ++b) {
        TOruRef<IOruRasterInputStream> stream(streams->get(b));
        TOruRef<IOruRasterDataBlock> block(stream->getData());
        ASSERT_TRUE(block);
        EXPECT_EQ(block->getX(), 123);
        EXPECT_EQ(block->getY(), 45);
        EXPECT_EQ(kellgdalTestBytes(block.get()),
                  kellgdalTestRead(f.gdal, b + 1, 123, 45, 1, 1, 1, 1, GDT_Byte));
        std::vector<double> g = streamBlockGeo(block.get());
        // The block's cell at its offsets is the searched cell.
        EXPECT_NEAR(g[0] * 123 + g[2], 123.5, 1e-9);
        EXPECT_NEAR(g[4] * 45 + g[5], 300 - 45.5, 1e-9);
    }
}

// Drops the references from the outside in, dataset and raster first, and still reads pixels. Each
// stream has to hold on to what it reads from.
TEST(GDALRasterImpl, StreamsKeepTheRasterAlive) {
    StreamFixture f({"rgb.tif"}, "rgb.tif");
    TOruRef<IOruRaster> raster = f.search(40, 30);
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    TOruRef<IOruRasterInputStream> rgb(raster->getRGBStream());
    raster.reset();
    f.ds.reset();
    // This stream is created only after the test has dropped its raster and dataset references, so
    // the collection itself must keep the raster alive. The collection then goes before the stream
    // is read.
    TOruRef<IOruRasterInputStream> band(streams->get(2));
    streams.reset();
    TOruRef<IOruRasterDataBlock> a(band->getData());
    TOruRef<IOruRasterDataBlock> b(rgb->getData());
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    rgb.reset();
    band.reset(); // the last holder: checked by the address sanitizer
}
