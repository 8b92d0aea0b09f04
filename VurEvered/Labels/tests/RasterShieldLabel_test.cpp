// The raster shield: its picture, its shadow and its text.

#include <gtest/gtest.h>

#include <cstring>

#include "GImage.h"
#include "LabelTestKit.h"
#include "OruTestText.h"
#include "RasterShieldLabel.h"

using namespace labeltest;

namespace labeltest {

class RasterShieldLabelTest : public LabelCanvas {
  protected:
    // The canvas goes first because init() needs the graphic it creates.
    void SetUp() override {
        LabelCanvas::SetUp();
        label.reset(new RasterShieldLabel());
        label->init(g.get());
        label->setField(U("ROUTE"));
        // 20 x 10 green picture whose left column is transparent.
        image.reset(new GImage(20, 10));
        // Bytes run red, green, blue, alpha. The transparent column lets the tests tell a shadow
        // that follows the picture's shape from a plain rectangle.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                // Rows are stepped by getBytesPerRow(), so the fill does not depend on rows being
                // exactly 20 * 4 bytes long.
                unsigned char* p = image->getImage() + y * image->getBytesPerRow() + x * 4;
                p[0] = 0;
                p[1] = 180;
                p[2] = 0;
                p[3] = x == 0 ? 0 : 255;
            }
    }
    void TearDown() override {
        label.reset(); // before the canvas's graphic
        image.reset();
        LabelCanvas::TearDown();
    }
    TOruRef<RasterShieldLabel> label;
    TOruRef<GImage> image;
};

} // namespace labeltest

TEST_F(RasterShieldLabelTest, ShadowTakesThePicturesShapeInItsColour) {
    label->setImage(image.get());
    // With true as second argument the shadow gets alpha 96 in place of the colour's own 255; with
    // false, further down, the colour's alpha of 200 is kept.
    label->set3DColor(GColor(255, 10, 20, 30), true);
    GImage* shadow = label->shadowImage();
    ASSERT_NE(shadow, nullptr);
    const unsigned char* hole = shadow->getImage();
    // Pixel 5 of the first row lies in the opaque part, pixel 0 in the transparent column.
    const unsigned char* body = shadow->getImage() + 5 * 4;
    EXPECT_EQ(hole[3], 0); // transparent stays transparent
    EXPECT_EQ(body[0], 10);
    EXPECT_EQ(body[1], 20);
    EXPECT_EQ(body[2], 30);
    EXPECT_EQ(body[3], 96);
    // The picture itself is not touched.
    EXPECT_EQ(image->getImage()[5 * 4 + 1], 180);
    // A new colour recolours the shadow again.
    label->set3DColor(GColor(200, 1, 2, 3), false);
    // body still points into the shadow fetched earlier, so this expects the recolouring to write
    // into the same pixels.
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(body[3], 200);
}

// Mode 1 gathers the digits of the whole value, so "12-A-3" becomes "123", and falls back to the
// full value when there are none, as for "Ring". Mode 2 takes the value as it is. Print mode 1
// puts the result in upper case.
TEST_F(RasterShieldLabelTest, DigitsOrTheWholeValue) {
    struct Case {
        const char* value;
        int mode;
        int print;
        const char* text;
    } cases[] = {
        {"SR 12A", 1, 0, "12"},     {"12-A-3", 1, 0, "123"}, {"Ring", 1, 0, "Ring"},
        {"SR 12A", 2, 0, "SR 12A"}, {"ring", 1, 1, "RING"},
    };
    for (const Case& c : cases) {
        TOruRef<IOruFeature> f(feature(line(0, 0, 5, 5), {{"ROUTE", text(c.value)}}));
        label->setLabelMode(c.mode);
        label->setPrintMode(c.print);
        COruUString t;
        EXPECT_EQ(label->getFeatureName(f.get(), t), 1);
        EXPECT_EQ(utf8(t), c.text);
    }
    TOruRef<IOruFeature> none(feature(line(0, 0, 5, 5), {{"OTHER", text("1")}}));
    COruUString t;
    // A feature without the label's field gives 0, not an empty name with success.
    EXPECT_EQ(label->getFeatureName(none.get(), t), 0);
}

TEST_F(RasterShieldLabelTest, PictureAtThePlaceWithItsShadow) {
    double w = 0, h = 0;
    TOruRef<IOruFeature> f(feature(line(0, 0, 5, 5), {{"ROUTE", text("7")}}));
    EXPECT_EQ(label->getSize(f.get(), &w, &h), 0); // no picture yet
    label->setImage(image.get());
    label->set3D(true);
    ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
    EXPECT_DOUBLE_EQ(w, 20);
    EXPECT_DOUBLE_EQ(h, 10);
    COruUString t = U("7");
    // One map unit is one pixel, so the 20 x 10 picture covers x 50 to 70 and y 50 to 60.
    COruPlace p = at(50, 50);
    label->setPlace(&p);
    label->draw(t, nullptr);
    // The rectangle is 17 x 8 = 136 pixels inside the picture. Only 50 have to be green, since the
    // text is drawn over some of them.
    EXPECT_GT(colored(52, 51, 69, 59, 0, 180, 0), 50);
    // The shadow shows three pixels right and below.
    EXPECT_GT(inked(70, 48, 73, 58), 5);
    // Nothing may be drawn to the left of the place beyond a margin of 5 pixels.
    EXPECT_EQ(inked(0, 0, 45, H), 0);
    f.reset();
    double pw = 0, ph = 0;
    // The legend size comes from the picture alone; no feature is passed.
    label->getPreferedLegendMarkSize(pw, ph);
    EXPECT_EQ(pw, 20);
    EXPECT_EQ(ph, 10);
}
