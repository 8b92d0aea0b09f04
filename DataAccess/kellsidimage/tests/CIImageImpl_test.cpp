/*
 * Checks images through the manager, as a caller would get them, on small JPEG 2000 files written
 * into a temporary directory. Helpers open an image, collect its six georeference numbers and read
 * the magnification of its RGB stream. World files, clipping and scaling are each followed from
 * input to reported value. The south-up case builds the image directly on a stub stage, because it
 * needs a map position set by hand.
 */
#include <gtest/gtest.h>

#include <gdal_priv.h>

#include "CIIRGBStreamImpl.h"
#include "CIImageImpl.h"
#include "CIsInternalIManagerImpl.h"
#include "IInternalImage.h"
#include "IInternalRStream.h"
#include "IkImageStage.h"
#include "OruTestText.h"
#include "SidTestKit.h"

namespace {

// The one image of `name` in `dir`.
TOruRef<IInternalImage> sidImage(const SidTempDir& dir, const std::string& name) {
    TOruRef<IInternalImageManager> m(getManager());
    if (!m->connect(U(dir.path()), U(name)))
        return TOruRef<IInternalImage>();
    // The manager is released on return; the image lives on through the reference getImage added.
    return TOruRef<IInternalImage>(m->getImage(0));
}

std::vector<double> sidGeo(IInternalImage& image) {
    std::vector<double> g(6);
    image.getGeoReference(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
    return g;
}

double sidStreamMag(IInternalImage& image) {
    TOruRef<IInternalRStream> s(image.getRGBStream());
    // The stream interface does not tell the magnification, so the concrete class is needed; -1
    // marks a missing or different stream.
    auto* rgb = dynamic_cast<CIIRGBStreamImpl*>(s.get());
    return rgb ? rgb->getMagnification() : -1;
}

} // namespace

TEST(CIImageImpl, WhatTheImageTells) {
    SidTempDir dir;
    // Closing the dataset first makes GDAL finish writing the file before it is opened for
    // reading.
    GDALClose(sidMakeJp2(dir.file("a.jp2"), 64, 48, 3, GDT_UInt16));
    TOruRef<IInternalImage> image = sidImage(dir, "a.jp2");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getType(), 20);
    EXPECT_EQ(image->getWidth(), 64);
    EXPECT_EQ(image->getHeight(), 48);
    EXPECT_EQ(image->getBandCount(), 3);
    EXPECT_EQ(image->getPixelDepth(1), 5);
    // The band number is ignored, so one far outside the three bands gives the same code.
    EXPECT_EQ(image->getPixelDepth(99), 5);
    EXPECT_EQ(S(*image->getName()), "a.jp2");
    EXPECT_EQ(S(*image->getBandName(1)), "");
    EXPECT_EQ(S(*image->getProjectionParameters()), "");
    EXPECT_EQ(image->hasStatistic(), 0);
    EXPECT_EQ(image->getStatistic(1), nullptr);
    EXPECT_EQ(image->getColorMap(), nullptr);
    EXPECT_EQ(image->canBeScaled(), 1);
    EXPECT_EQ(image->clone(), nullptr);
    EXPECT_EQ(image->isGeoReferenced(), 1);
    // No world file, no georeference in the file: cells are units, rows
    // counted down from the image's height.
    EXPECT_EQ(sidGeo(*image.get()), (std::vector<double>{1, 0, 0, 0, -1, 48}));
}

TEST(CIImageImpl, WorldFilesBesideTheImage) {
    SidTempDir dir;
    const double gt[6] = {1000, 2, 0, 5000, 0, -2};
    GDALClose(sidMakeJp2(dir.file("x.jp2"), 20, 100, 1, GDT_Byte, gt));
    // Without a world file: the kit's map position (centre of the first cell).
    TOruRef<IInternalImage> image = sidImage(dir, "x.jp2");
    // The GDAL origin is the corner of the first cell, and half a cell of 2 leads to its centre:
    // 1000 + 1 = 1001 and 5000 - 1 = 4999.
    EXPECT_EQ(sidGeo(*image.get()), (std::vector<double>{2, 0, 1001, 0, -2, 4999}));
    dir.write("x.J2W", "2\n0\n0\n-2\n100.5\n200.5\n");
    // The world file is read only in the image's constructor, so a changed file needs a newly
    // opened image.
    image = sidImage(dir, "x.jp2");
    EXPECT_EQ(sidGeo(*image.get()), (std::vector<double>{2, 0, 100.5, 0, -2, 200.5}));
    // Both spellings may now exist, and the lower-case one is tried first. It also shows that
    // blanks separate numbers and a decimal comma is accepted. The file order a, d, b, e, c, f
    // puts 0.5 in d and 0.25 in b.
    dir.write("x.j2w", "3 0.5 0,25 -3 7 8\n");
    image = sidImage(dir, "x.jp2");
    EXPECT_EQ(sidGeo(*image.get()), (std::vector<double>{3, 0.25, 7, 0.5, -3, 8}));
    // A broken world file: the kit's position again.
    dir.write("x.j2w", "1 2 3\n");
    image = sidImage(dir, "x.jp2");
    // The values of x.J2W do not come back, since the broken lower-case file ends the search.
    EXPECT_EQ(sidGeo(*image.get()), (std::vector<double>{2, 0, 1001, 0, -2, 4999}));
}

namespace {
// A kit stage that reports a south-up map position.
class SidSouthUpStage : public imagekit::IkImageStage {
  public:
    // Fills in only what the image's constructor asks for; no pixels are read in this test.
    SidSouthUpStage() {
        m_width = 20;
        m_height = 100;
        m_bands = 1;
        m_type = imagekit::IK_DATATYPE_UINT8;
        m_geoImplicit = false;
        m_geo.x = 10;
        m_geo.y = 0;
        m_geo.xRes = 1;
        m_geo.yRes = 1;
    }
    int initialize() override { return 0; }
    int read(const imagekit::IkScene&, void**) override { return 1; }
};
} // namespace

TEST(CIImageImpl, SouthUpPositionsTurnNorthUp) {
    SidSouthUpStage stage;
    TOruRef<CIImageImpl> image(new CIImageImpl(stage, U("/nowhere/s.jp2")));
    // No world file opens under this path, so the stage's position is used: 0 + 1 * (100 - 1) =
    // 99, with the row step turned to -1.
    EXPECT_EQ(sidGeo(*image.get()), (std::vector<double>{1, 0, 10, 0, -1, 99}));
    EXPECT_EQ(S(*image->getName()), "s.jp2");
}

TEST(CIImageImpl, ClipRectangleAndScale) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("big.jp2"), 600, 400, 1, GDT_Byte));
    TOruRef<IInternalImage> image = sidImage(dir, "big.jp2");
    ASSERT_TRUE(image);
    long r[4];
    image->getResultRect(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(std::vector<long>(r, r + 4), (std::vector<long>{0, 0, 600, 400}));
    const struct {
        // The request, then what getResultRect must give. For 590 and 20 in 600 cells, 600 - 590 =
        // 10 remain. In the LONG_MAX row the sum x + width would overflow, while 600 - LONG_MAX
        // does not.
        long x, y, w, h;
        std::vector<long> kept;
    } rows[] = {
        {-5, 10, 1000, 50, {0, 10, 600, 50}},
        {590, 390, 20, 20, {590, 390, 10, 10}},
        {700, 0, 10, 10, {700, 0, 0, 10}},
        {10, 10, -5, 5, {10, 10, 0, 5}},
        {LONG_MAX, LONG_MAX, LONG_MAX, LONG_MAX, {LONG_MAX, LONG_MAX, 0, 0}},
    };
    for (const auto& row : rows) {
        image->setClipRect(row.x, row.y, row.w, row.h);
        image->getResultRect(&r[0], &r[1], &r[2], &r[3]);
        EXPECT_EQ(std::vector<long>(r, r + 4), row.kept) << row.x << "," << row.y;
    }
    // Levels: 1, 1/2, ... down to 1/512 (600 cells become one or two).
    const struct {
        // Scale 0.5 asks for magnification 2 and stops at the finest level, 1. Scale 0 makes the
        // magnification infinite and ends there too, while 1e6 and -2 end at the coarsest, 512.
        double scale, result;
    } scales[] = {{1, 1}, {3, 2}, {4, 4}, {0.5, 1}, {1e6, 512}, {0, 1}, {-2, 512}};
    for (const auto& s : scales) {
        image->setScale(s.scale);
        EXPECT_EQ(image->getScale(), s.result) << s.scale;
    }
    // A kept stream keeps its magnification; a new clip makes a new one.
    image->setClipRect(0, 0, 600, 400);
    image->setScale(2);
    EXPECT_EQ(sidStreamMag(*image.get()), 0.5);
    image->setScale(4);
    // The image itself is at 0.25 by now, but the stream built at 0.5 is still the one handed out.
    EXPECT_EQ(sidStreamMag(*image.get()), 0.5);
    // The same rectangle is enough, as setClipRect drops the streams without comparing.
    image->setClipRect(0, 0, 600, 400);
    EXPECT_EQ(sidStreamMag(*image.get()), 0.25);
}
