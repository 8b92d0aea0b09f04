/*
 * Tests the GDAL dataset from opening a file to drawn pixels: its georeference and extent, the
 * cell window a search settles on, the renderer it picks, and how long rasters, streams and clones
 * stay usable. Each test fills a temporary directory with fixtures or generated GeoTIFFs and opens
 * them through dsOpen. The other helpers flatten an extent, window or renderer into a vector, so
 * that one comparison covers the whole result and tables of cases stay readable.
 */
#include <gtest/gtest.h>

#include <gdal_priv.h>

#include "COruMultiPointImpl.h"
#include "COruSpatialFilterImpl.h"
#include "GDALFactoryManager.h"
#include "GDALRasterDatasetImpl.h"
#include "GDALRasterImpl.h"
#include "IOruEnvelope.h"
#include "IOruRasterColorMap.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "KellGdalTestKit.h"
#include "OruGDALRasterRenderer.h"
#include "OruTestText.h"

namespace {

// A dataset of no workspace over `name` in `dir`.
TOruRef<GDALRasterDatasetImpl> dsOpen(const KellGdalTempDir& dir, const std::string& name) {
    GDALFactoryManager::getGDALFactoryManager();
    TOruRef<GDALRasterDatasetImpl> ds(new GDALRasterDatasetImpl(nullptr));
    // A failed open yields an empty reference, which the tests check with ASSERT_TRUE before using
    // the dataset.
    if (!ds->open(U(dir.path()), U(name)))
        ds.reset();
    return ds;
}

// A W by H single-band byte GeoTIFF, with the geotransform when given.
void dsMakeTiff(const std::string& path, int w, int h, const double* gt, int bands = 1) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), w, h, bands, GDT_Byte, nullptr);
    // The ASSERT macros need a function returning void, and they leave only this helper: after a
    // failure here the calling test still runs on.
    ASSERT_NE(ds, nullptr);
    // Without a geotransform none is written, which is how the tests get a file that counts in
    // pixels.
    if (gt)
        ds->SetGeoTransform(const_cast<double*>(gt));
    std::vector<unsigned char> values(std::size_t(w) * h);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<unsigned char>(i * 7);
    for (int b = 1; b <= bands; ++b)
        ASSERT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, w, h, values.data(), w, h,
                                                 GDT_Byte, 0, 0, nullptr),
                  CE_None);
    // Closing flushes the file; a dataset opened before that could find it incomplete.
    GDALClose(ds);
}

std::vector<double> dsGeo(GDALRasterDatasetImpl& ds) {
    // The order is x = g0 * column + g1 * row + g2 and y = g3 * column + g4 * row + g5, with g2
    // and g5 at the centre of the first cell. GDAL's geotransform has another order and starts at
    // the cell's corner.
    std::vector<double> g(6);
    ds.getGeoReference(g[0], g[1], g[2], g[3], g[4], g[5]);
    return g;
}

std::vector<double> dsExtent(GDALRasterDatasetImpl& ds) {
    TOruRef<IOruEnvelope> env(ds.getExtent());
    if (!env)
        return {};
    // The envelope gives a minimum and a size; the vector holds minimum x, minimum y, maximum x
    // and maximum y.
    return {env->getMinX(), env->getMinY(), env->getMinX() + env->getWidth(),
            env->getMinY() + env->getHeight()};
}

// The window a search made, or {-1} for no raster.
std::vector<double> dsWindow(GDALRasterDatasetImpl& ds, IOruRasterQuery* q, int* status = nullptr) {
    // Preset to a value no test expects, so a search that leaves the status untouched is noticed.
    int st = 99;
    TOruRef<IOruRaster> raster(ds.search(q, st));
    // Copied out before the raster is looked at, because the tests tell an empty result from an
    // error by the status alone.
    if (status)
        *status = st;
    if (!raster)
        return {-1};
    auto* impl = dynamic_cast<GDALRasterImpl*>(raster.get());
    std::vector<double> w(4);
    impl->getInputWindow(w[0], w[1], w[2], w[3]);
    return w;
}

// The bands of the renderer a search chose: {r, g, b}, {band} or {}.
std::vector<int> dsRendererBands(OruGDALRasterRenderer* renderer) {
    // The kind of renderer is coded into the numbers: three positive bands for RGB, -band for
    // GDAL's colour table and -100 - band for a colour-map file. Band 1 thus reads as {-1} or
    // {-101}.
    if (auto rgb = oruQuery<OruGDALRGBRenderer>(renderer, ORU_IID_GDALRGBRENDERER))
        return {rgb->getRedBand(), rgb->getGreenBand(), rgb->getBlueBand()};
    if (auto cm = oruQuery<OruGDALColormapRenderer>(renderer, ORU_IID_GDALCOLORMAPRENDERER))
        return {-cm->getBand()};
    if (auto old = oruQuery<OruGDALOldRasterRenderer>(renderer, ORU_IID_GDALOLDRASTERRENDERER))
        return {-100 - old->getBand()};
    return {};
}

} // namespace

TEST(GDALRasterDatasetImpl, GeoreferenceAndExtentFollowGDAL) {
    KellGdalTempDir dir;
    dir.copyFixtures(
        {"grey.tif", "grey.wld", "utmsmall_topleft_26711.tif", "grey_rot.tif", "grey_rot.wld"});
    for (const char* name : {"grey.tif", "utmsmall_topleft_26711.tif", "grey_rot.tif"}) {
        TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, name);
        ASSERT_TRUE(ds) << name;
        GDALDataset* gdal = kellgdalTestOpen(dir.file(name));
        double gt[6];
        ASSERT_EQ(gdal->GetGeoTransform(gt), CE_None);
        const double W = gdal->GetRasterXSize(), H = gdal->GetRasterYSize();
        // Centre of cell (i, j) by both.
        std::vector<double> g = dsGeo(*ds.get());
        for (double i : {0.0, 3.0, W - 1})
            for (double j : {0.0, 5.0, H - 1}) {
                // The half cell moves from GDAL's corner origin to the cell centre. The dataset's
                // own georeference is already based on centres, so i and j go into it unchanged
                // below.
                const double x = gt[0] + (i + 0.5) * gt[1] + (j + 0.5) * gt[2];
                const double y = gt[3] + (i + 0.5) * gt[4] + (j + 0.5) * gt[5];
                EXPECT_NEAR(g[0] * i + g[1] * j + g[2], x, 1e-6) << name;
                EXPECT_NEAR(g[3] * i + g[4] * j + g[5], y, 1e-6) << name;
            }
        EXPECT_EQ(ds->getWidth(), W);
        EXPECT_EQ(ds->getHeight(), H);
        EXPECT_EQ(ds->isGeoReferenced(), 1);
        EXPECT_EQ(S(ds->getName()), name);
        // The extent covers the four corners.
        std::vector<double> e = dsExtent(*ds.get());
        // These are cell edges, from 0 to W and H, not centres. In a rotated raster any corner may
        // be the outermost one, so all four are tested, with a small tolerance for rounding.
        for (double i : {0.0, W})
            for (double j : {0.0, H}) {
                const double x = gt[0] + i * gt[1] + j * gt[2];
                const double y = gt[3] + i * gt[4] + j * gt[5];
                EXPECT_TRUE(e[0] <= x + 1e-9 && x <= e[2] + 1e-9) << name;
                EXPECT_TRUE(e[1] <= y + 1e-9 && y <= e[3] + 1e-9) << name;
            }
        // Without rotation the extent must equal the outer edges and not merely contain them. Rows
        // run downwards (gt[5] is negative), so the minimum y belongs to the last row's lower
        // edge.
        if (gt[2] == 0 && gt[4] == 0) {
            EXPECT_DOUBLE_EQ(e[0], gt[0]);
            EXPECT_DOUBLE_EQ(e[2], gt[0] + W * gt[1]);
            EXPECT_DOUBLE_EQ(e[1], gt[3] + H * gt[5]);
            EXPECT_DOUBLE_EQ(e[3], gt[3]);
        }
        GDALClose(gdal);
    }
}

TEST(GDALRasterDatasetImpl, FileWithoutGeoreferenceIsInPixels) {
    KellGdalTempDir dir;
    dsMakeTiff(dir.file("plain.tif"), 7, 5, nullptr);
    // Has to exist before the open, since the warning is raised while the file is being opened.
    KellGdalMessages messages;
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "plain.tif");
    ASSERT_TRUE(ds);
    EXPECT_TRUE(messages.has("kellgdal_W_NOGEOREFFOUND"));
    // Here x is the column and y the negated row, counted at cell centres. The extent therefore
    // reaches half a cell further: 7 columns span -0.5 to 6.5, and 5 rows span -4.5 to 0.5.
    EXPECT_EQ(dsGeo(*ds.get()), (std::vector<double>{1, 0, 0, 0, -1, 0}));
    EXPECT_EQ(dsExtent(*ds.get()), (std::vector<double>{-0.5, 0.5 - 5, 7 - 0.5, 0.5}));
}

TEST(GDALRasterDatasetImpl, SpatialSearchNarrowsTheWindow) {
    KellGdalTempDir dir;
    const double gt[6] = {1000, 10, 0, 2000, 0, -10};
    dsMakeTiff(dir.file("g.tif"), 20, 20, gt);
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "g.tif");
    ASSERT_TRUE(ds);
    // The first centre lies half a cell in from the corner (1000, 2000): 1000 + 5 and 2000 - 5.
    // Twenty cells of 10 units make the extent 200 wide and high.
    EXPECT_EQ(dsGeo(*ds.get()), (std::vector<double>{10, 0, 1005, 0, -10, 1995}));
    EXPECT_EQ(dsExtent(*ds.get()), (std::vector<double>{1000, 1800, 1200, 2000}));

    const struct {
        double area[4];
        std::vector<double> window;
    } rows[] = {
        {{1010, 1900, 1100, 1990}, {0, 0, 10, 10}}, {{1000, 1800, 1200, 2000}, {0, 0, 20, 20}},
        {{0, 0, 5000, 5000}, {0, 0, 20, 20}},       {{1050, 1850, 1080, 1880}, {4, 11, 4, 4}},
        {{1190, 1810, 1500, 1900}, {18, 9, 2, 10}}, {{3000, 3000, 4000, 4000}, {-1}},
        {{1100, 1900, 1100, 1950}, {9, 4, 1, 6}}, // a line still touches cells
    };
    // The windows fit rounding both ends down in centre-based cells and keeping both. For x from
    // 1050 to 1080, (1050 - 1005) / 10 = 4.5 and (1080 - 1005) / 10 = 7.5 give columns 4 to 7, so
    // start 4 and width 4. An area that begins exactly on a cell edge thus takes in the cell
    // before it, and ends beyond the raster are clipped.
    for (const auto& row : rows) {
        TOruRef<COruRQueryImpl> q = kellgdalTestQuery(100, 100, row.area);
        int status = 99;
        EXPECT_EQ(dsWindow(*ds.get(), q.get(), &status), row.window)
            << row.area[0] << "," << row.area[1] << "," << row.area[2] << "," << row.area[3];
        // An area outside the raster gives no raster, yet it is not an error: the status is 0 for
        // that row too.
        EXPECT_EQ(status, 0);
    }
}

TEST(GDALRasterDatasetImpl, PixelWindowsAndEmptySearches) {
    KellGdalTempDir dir;
    dsMakeTiff(dir.file("h.tif"), 100, 100, nullptr);
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "h.tif");
    ASSERT_TRUE(ds);
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(50, 50);
    // With the spatial filters off, the pixel window alone decides what is read.
    q->setUseSpatialFilters(0);
    // Columns -10 to 19 are asked for; clipping drops the ten before the raster, so the width
    // shrinks to 20 as the start moves to 0.
    q->setPixelWindow(-10, 0, 30, 30);
    EXPECT_EQ(dsWindow(*ds.get(), q.get()), (std::vector<double>{0, 0, 20, 30}));
    // Column 100 is the first one past the raster, whose last is 99, so nothing is left after
    // clipping.
    q->setPixelWindow(100, 0, 30, 30);
    int status = 99;
    EXPECT_EQ(dsWindow(*ds.get(), q.get(), &status), (std::vector<double>{-1}));
    EXPECT_EQ(status, 0);
    // The start plus INT32_MAX does not fit 32 bits. The end must be clipped without wrapping,
    // which leaves 100 - 90 = 10 columns and 100 - 95 = 5 rows.
    q->setPixelWindow(90, 95, INT32_MAX, INT32_MAX);
    EXPECT_EQ(dsWindow(*ds.get(), q.get()), (std::vector<double>{90, 95, 10, 5}));
    q->setPixelWindow(0, 0, 0, 10);
    EXPECT_EQ(dsWindow(*ds.get(), q.get(), &status), (std::vector<double>{-1}));
    // A good window is put back first, so that the output size is the only reason for the empty
    // results in the loop.
    q->setPixelWindow(0, 0, 10, 10);
    for (auto size : {std::pair<long, long>{0, 10}, {10, 0}, {-5, -5}}) {
        q->setSize(size.first, size.second);
        EXPECT_EQ(dsWindow(*ds.get(), q.get(), &status), (std::vector<double>{-1}));
        EXPECT_EQ(status, 0);
    }
    // A null query and a dataset that was never opened are errors, with status -1, unlike the
    // empty searches above with status 0.
    EXPECT_EQ(dsWindow(*ds.get(), nullptr, &status), (std::vector<double>{-1}));
    EXPECT_EQ(status, -1);
    TOruRef<GDALRasterDatasetImpl> closed(new GDALRasterDatasetImpl(nullptr));
    q->setSize(10, 10);
    EXPECT_EQ(dsWindow(*closed.get(), q.get(), &status), (std::vector<double>{-1}));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(closed->getWidth(), 0);
}

TEST(GDALRasterDatasetImpl, PointFilterSearchesOneCell) {
    KellGdalTempDir dir;
    const double gt[6] = {1000, 10, 0, 2000, 0, -10};
    dsMakeTiff(dir.file("p.tif"), 20, 20, gt);
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "p.tif");
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(1, 1);
    TOruRef<COruMultiPointImpl> point(new COruMultiPointImpl());
    // (1047 - 1000) / 10 = 4.7 and (2000 - 1913) / 10 = 8.7, which places the point in column 4
    // and row 8.
    point->addPoint(COruPt(1047, 1913));
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*point.get(), 1));
    q->addSpatialFilter(filter.get());
    // Column 4, row 8 holds the point; the search keeps the cells the
    // half-cell margins touch.
    q->setPixelWindow(4, 8, 1, 1);
    // The window and the filter name the same cell, so getting it back shows that neither one
    // emptied the other.
    EXPECT_EQ(dsWindow(*ds.get(), q.get()), (std::vector<double>{4, 8, 1, 1}));
}

TEST(GDALRasterDatasetImpl, DisplayBandsAsData) {
    KellGdalTempDir dir;
    dir.copyFixtures({"rgb.tif", "grey.tif"});
    const struct {
        const char* file;
        const char* bands;
        std::vector<int> expected;
        bool message;
    } rows[] = {
        {"rgb.tif", "3,2,1", {3, 2, 1}, false},
        {"rgb.tif", "4", {1, 1, 1}, true},
        {"rgb.tif", "2", {2, 2, 2}, false},
        {"rgb.tif", "1,2", {1, 2, 3}, true},
        {"grey.tif", "1,2", {1, 1, 1}, true},
        {"rgb.tif", "1,x,3", {1, 2, 3}, true},
        {"rgb.tif", " 3, 1 ,2", {3, 1, 2}, false},
        {"rgb.tif", "0", {1, 1, 1}, true},
        {"rgb.tif", ",,2,,", {2, 2, 2}, false},
        {"rgb.tif", "", {1, 2, 3}, false},
        {"grey.tif", "", {-1}, false},
        {"rgb.tif", "1,2,3,1", {1, 2, 3}, true},
        {"rgb.tif", "99999999999", {1, 1, 1}, true},
    };
    // Three good bands are used in the order given, and a single one is repeated for all three
    // colours. Blanks and empty items do not count. A single band out of range becomes band 1;
    // other unusable lists end in 1, 2, 3, or in 1, 1, 1 for grey.tif. Each such change is
    // reported, while an empty list is no fault and stays silent.
    for (const auto& row : rows) {
        TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, row.file);
        ASSERT_TRUE(ds);
        // Created anew for each row and after the open, so only messages from choosing the
        // renderer of this row are seen.
        KellGdalMessages messages;
        TOruRef<COruRQueryImpl> q = kellgdalTestQuery(10, 10, nullptr, row.bands);
        TOruRef<OruGDALRasterRenderer> renderer(ds->initRenderer(q.get()));
        EXPECT_EQ(dsRendererBands(renderer.get()), row.expected) << row.file << " " << row.bands;
        EXPECT_EQ(messages.has("kellgdal_W_DISPLAYBANDSRESET"), row.message) << row.bands;
        // Without a band list the dataset hands out its default renderer itself, not an equal
        // copy. initRenderer's result is owned and released by the reference above; the default is
        // only compared as a plain pointer.
        if (!*row.bands) {
            EXPECT_EQ(renderer.get(), ds->getDefaultRenderer());
        }
    }
}

TEST(GDALRasterDatasetImpl, DefaultRenderersAndColourMaps) {
    KellGdalTempDir dir;
    dir.copyFixtures({"rgb.tif", "rgba.tif", "grey.tif", "pct22.tif", "float.tif"});
    // One map has the lower-case suffix and the other the upper-case one, so both spellings are
    // covered by the table.
    dir.write("float.tif.clr", "1 255 0 0 one\n2 0 255 0 two\n");
    dir.write("pct22.tif.CLR", "1 255 0 0 one\n");
    const struct {
        const char* file;
        std::vector<int> bands;
        bool colourMap;
    } rows[] = {
        {"rgb.tif", {1, 2, 3}, false}, {"rgba.tif", {1, 2, 3}, false}, {"grey.tif", {-1}, false},
        {"pct22.tif", {-101}, true},   {"float.tif", {-101}, true},
    };
    for (const auto& row : rows) {
        TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, row.file);
        ASSERT_TRUE(ds);
        // A map file beside the image decides the default renderer, hence -101 for the two files
        // that have one. The others follow from the image alone.
        EXPECT_EQ(dsRendererBands(ds->getDefaultRenderer()), row.bands) << row.file;
        TOruRef<IOruRasterColorMap> map(ds->getColorMap());
        // Only a map file gives the dataset a colour map to hand out; grey.tif is drawn through
        // GDAL's table and still returns null here.
        EXPECT_EQ(bool(map), row.colourMap) << row.file;
        if (map && std::string(row.file) == "float.tif") {
            EXPECT_EQ(map->getLookupCount(), 2);
        }
    }
}

TEST(GDALRasterDatasetImpl, RasterOutlivesItsDataset) {
    KellGdalTempDir dir;
    dir.copyFixtures({"grey.tif"});
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "grey.tif");
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(40, 30);
    int status = 0;
    TOruRef<IOruRaster> raster(ds->search(q.get(), status));
    ASSERT_TRUE(raster);
    // The references are dropped from the outside in: first the dataset, then the raster once it
    // has given its stream. The stream alone must keep alive whatever getData needs to read the
    // file.
    ds.reset();
    TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
    raster.reset();
    ASSERT_TRUE(stream);
    TOruRef<IOruRasterDataBlock> block(stream->getData());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->getWidth(), 40);
}

// A clone draws the same cells through a colour map of its own, and reads
// on after the dataset it was made from is released.
TEST(GDALRasterDatasetImpl, CloneHasAColourMapOfItsOwn) {
    KellGdalTempDir dir;
    dir.copyFixtures({"grey.tif"});
    // One entry is enough to colour the whole image, since values not listed take the colour of
    // the lowest entry.
    dir.write("grey.tif.clr", "0 10 10 10\n");
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "grey.tif");
    ASSERT_TRUE(ds);
    TOruRef<IOruObject> made(ds->clone());
    // The clone comes back as a plain object; id 100 asks it for the raster dataset interface,
    // which holds a reference of its own beside `made`.
    TOruRef<IOruRasterDataset> copy = oruQuery<IOruRasterDataset>(made.get(), 100);
    ASSERT_TRUE(copy);
    EXPECT_EQ(S(copy->getName()), "grey.tif");
    EXPECT_EQ(copy->getWidth(), 40);
    TOruRef<IOruRasterColorMap> mine(copy->getColorMap());
    ASSERT_TRUE(mine);
    COruUString label("all");
    mine->clear();
    // The range runs up to 256, so the byte value 255 is covered whether or not the upper end
    // belongs to it.
    mine->addRange(0, 256, 1, 2, 3, 255, 2, label);
    TOruRef<IOruRasterColorMap> theirs(ds->getColorMap());
    // One entry with red 10 is what the file gave, so clearing and refilling the copy's map did
    // not reach the original's.
    ASSERT_EQ(theirs->getLookupCount(), 1);
    double low = 0, high = 0;
    unsigned char r, g, b, a;
    int kind = 0;
    COruUString text;
    ASSERT_TRUE(theirs->getLookup(0, low, high, r, g, b, a, kind, text));
    EXPECT_EQ(r, 10);
    // The original and its map go before the search, so the copy has to read the file and find its
    // colours without them.
    ds.reset();
    theirs.reset();
    // Every cell in the copy's one colour.
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(40, 30);
    int status = 0;
    TOruRef<IOruRaster> raster(copy->search(q.get(), status));
    ASSERT_TRUE(raster);
    TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
    TOruRef<IOruRasterDataBlock> block(stream->getData());
    ASSERT_TRUE(block);
    std::vector<unsigned char> bytes = kellgdalTestBytes(block.get());
    // 40 by 30 pixels of four bytes each. The loop steps from pixel to pixel and checks red, green
    // and blue, leaving out alpha.
    ASSERT_EQ(bytes.size(), 40u * 30u * 4u);
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        ASSERT_TRUE(bytes[i] == 1 && bytes[i + 1] == 2 && bytes[i + 2] == 3) << i;
}

TEST(GDALRasterDatasetImpl, InterfacesAndNames) {
    KellGdalTempDir dir;
    dir.copyFixtures({"grey.tif"});
    TOruRef<GDALRasterDatasetImpl> ds = dsOpen(dir, "grey.tif");
    for (long id : {4L, 24L, 100L}) {
        // A successful query returns a reference that must be released, which the holder does at
        // the end of each pass.
        TOruRef<IOruObject> o(ds->queryInterface(id));
        EXPECT_TRUE(o) << id;
    }
    // Unanswered ids give null, so there is nothing to release and the result can be compared
    // directly.
    for (long id : {43L, 101L, 102L, 103L})
        EXPECT_EQ(ds->queryInterface(id), nullptr) << id;
    EXPECT_EQ(ds->getCoordSys(), nullptr);
    EXPECT_EQ(ds->getFootPrint(), nullptr);
    EXPECT_EQ(ds->getRasterBands(), nullptr);
    // A dataset opened from its path alone is named by it.
    TOruRef<GDALRasterDatasetImpl> byPath(new GDALRasterDatasetImpl(nullptr));
    // The full path stands in the directory argument and the name is empty, so the path serves as
    // the name as well.
    ASSERT_TRUE(byPath->open(U(dir.file("grey.tif")), U("")));
    EXPECT_EQ(S(byPath->getName()), dir.file("grey.tif"));
    KellGdalMessages messages;
    TOruRef<GDALRasterDatasetImpl> missing(new GDALRasterDatasetImpl(nullptr));
    EXPECT_FALSE(missing->open(U(dir.path()), U("none.tif")));
    EXPECT_TRUE(messages.has("kellgdal_E_OPENERROR"));
    // A name that climbs out of the directory is refused with a message of its own, distinct from
    // the one for a file that does not exist. The same object can be asked to open again after a
    // failure.
    EXPECT_FALSE(missing->open(U(dir.path()), U("../grey.tif")));
    EXPECT_TRUE(messages.has("kellgdal_E_NAMEOUTSIDEWORKSPACE"));
}
