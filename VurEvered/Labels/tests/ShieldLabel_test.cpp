// The drawn road shields.

#include <gtest/gtest.h>

#include "GIBrush.h"
#include "GIPen.h"
#include "LabelTestKit.h"
#include "OruTestText.h"
#include "ShieldLabel.h"

using namespace labeltest;

namespace labeltest {

class ShieldLabelTest : public LabelCanvas {
  protected:
    void SetUp() override {
        LabelCanvas::SetUp();
        label.reset(new ShieldLabel());
        label->init(g.get());
        label->setField(U("ROUTE"));
    }
    // The label is released while the graphic it was initialised with still exists; the base's
    // TearDown() then drops buffer and graphic.
    void TearDown() override {
        label.reset(); // before the canvas's graphic
        LabelCanvas::TearDown();
    }
    TOruRef<ShieldLabel> label;
};

} // namespace labeltest

// Mode 1 takes the first run of digits only: "12-34" gives "12", where the raster shield would
// join the digits to "1234". Without digits it reports 0 and leaves the text empty, so "Main" gets
// no shield. Mode 2 passes the value through.
TEST_F(ShieldLabelTest, RouteNumbersByLabelMode) {
    struct Case {
        const char* value;
        int mode;
        int result;
        const char* text;
    } cases[] = {
        {"I-95 Express", 1, 1, "95"},
        {"I-95 Express", 2, 1, "I-95 Express"},
        {"Main", 1, 0, ""},
        {"12-34", 1, 1, "12"},
    };
    for (const Case& c : cases) {
        TOruRef<IOruFeature> f(feature(line(0, 0, 10, 10), {{"ROUTE", text(c.value)}}));
        label->setLabelMode(c.mode);
        COruUString t;
        EXPECT_EQ(label->getFeatureName(f.get(), t), c.result) << c.value;
        EXPECT_EQ(utf8(t), c.text);
    }
    EXPECT_EQ(label->isShieldLabel(), 1);
    EXPECT_EQ(label->getDistance(), 0.0);
}

TEST_F(ShieldLabelTest, TextOffsetsAndMinimumSize) {
    EXPECT_DOUBLE_EQ(ShieldLabel::offsetFactor(U("1")), 0.65);
    EXPECT_DOUBLE_EQ(ShieldLabel::offsetFactor(U("12")), 0.6);
    EXPECT_DOUBLE_EQ(ShieldLabel::offsetFactor(U("123")), 0.55);
    // "95" and "12" have the same length but factors of 0.5 and 0.6, so the factor depends on the
    // characters as well as on their number.
    EXPECT_DOUBLE_EQ(ShieldLabel::offsetFactor(U("95")), 0.5);
    // The minimum is held in the range 1 to 10: 0 is raised to 1 and 25 is lowered to 10.
    label->setMinSize(0);
    EXPECT_EQ(label->getMinSize(), 1);
    label->setMinSize(25);
    EXPECT_EQ(label->getMinSize(), 10);
    // With a minimum of 3 characters a one-digit route is sized as three.
    TOruRef<IOruFeature> one(feature(line(0, 0, 10, 10), {{"ROUTE", text("7")}}));
    TOruRef<IOruFeature> three(feature(line(0, 0, 10, 10), {{"ROUTE", text("777")}}));
    label->setMinSize(3);
    double w1 = 0, h1 = 0, w3 = 0, h3 = 0;
    ASSERT_EQ(label->getSize(one.get(), &w1, &h1), 1);
    ASSERT_EQ(label->getSize(three.get(), &w3, &h3), 1);
    // "7" is sized as if it had three characters, so both sizes have to match exactly.
    EXPECT_DOUBLE_EQ(w1, w3);
    EXPECT_DOUBLE_EQ(h1, h3);
}

TEST_F(ShieldLabelTest, TransparencyHalvesTheShadowToo) {
    label->setTransparency(0.5);
    // The shadow starts from a lower alpha than the other parts: 96 * 0.5 = 48. For the opaque
    // ones 255 * 0.5 = 127.5 is cut to 127.
    EXPECT_EQ(label->shadowBrush()->getColor().alpha, 48);
    EXPECT_EQ(label->borderPen()->getColor().alpha, 127);
    EXPECT_EQ(label->topBrush()->getColor().alpha, 127);
    EXPECT_EQ(label->bottomBrush()->getColor().alpha, 127);
}

TEST_F(ShieldLabelTest, EveryShieldTypeDrawsAroundItsPlace) {
    // The loop relies on the shield types being consecutive values. A type added after SH_MEXICAN
    // is tested only if the upper bound moves with it.
    for (int type = SH_INTERSTATE; type <= SH_MEXICAN; ++type) {
        // Without this the ink of the previous type would satisfy the count for the next one.
        erase();
        label->setType(EShType(type));
        label->set3D(true);
        TOruRef<IOruFeature> f(feature(line(0, 0, 10, 10), {{"ROUTE", text("I-95")}}));
        double w = 0, h = 0;
        ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
        COruUString t = U("95");
        COruPlace p = at(80, 40);
        label->setPlace(&p);
        label->draw(t, nullptr);
        // The expected area is the label's own size from the place (80, 40), with a margin of 10
        // pixels on each side for outline and shadow.
        EXPECT_GT(inked(70, 30, 80 + int(w) + 10, 40 + int(h) + 10), 50) << type;
        EXPECT_EQ(inked(0, 0, 60, H), 0) << type;
        EXPECT_EQ(inked(0, 100, W, H), 0) << type;
    }
    // The interstate: blue at the bottom, red band at the top.
    erase();
    label->setType(SH_INTERSTATE);
    // The shadow is switched off so that only the shield's own colours are counted.
    label->set3D(false);
    COruUString t = U("5");
    COruPlace p = at(100, 40);
    label->setPlace(&p);
    label->draw(t, nullptr);
    EXPECT_GT(colored(100, 40, 140, 80, 0, 0, 250), 5);
    EXPECT_GT(colored(100, 40, 140, 80, 250, 0, 0), 5);
}

TEST_F(ShieldLabelTest, LegendMarkIntoAnotherBuffer) {
    TOruRef<GIBuffer> legend(g->createBuffer(60, 40, 32));
    ASSERT_NE(legend.get(), nullptr);
    label->setType(SH_USROAD);
    // erase() left the graphic in map mode; here the mark's position (5, 5) is meant in pixels of
    // the legend buffer.
    g->setMappingMode(MM_BUFFER);
    label->drawLegendMark(5, 5, legend.get());
    int ink = 0;
    // Only the alpha byte of each pixel is looked at. The buffer is read as one run, with rows of
    // 60 * 4 = 240 bytes directly after each other.
    for (int i = 0; i < 60 * 40; ++i)
        ink += legend->getPixels()[i * 4 + 3] > 0;
    EXPECT_GT(ink, 50);
    EXPECT_EQ(inked(0, 0, W, H), 0); // the map buffer is untouched
    // drawLegendMark() switches to the legend buffer for a while and has to put the graphic's
    // former buffer back, or later map drawing would land in the legend.
    TOruRef<GIBuffer> current(g->getBuffer());
    EXPECT_EQ(current.get(), buffer.get());
}
