// The callout label: tail geometry, anchors, and features that get none.

#include <gtest/gtest.h>

#include "CalloutLabel.h"
#include "FakeErrorHandler.h"
#include "GIBrush.h"
#include "GIPen.h"
#include "LabelTestKit.h"
#include "OruTestText.h"

using namespace labeltest;

namespace labeltest {

class CalloutLabelTest : public LabelCanvas {
  protected:
    void SetUp() override {
        LabelCanvas::SetUp();
        label.reset(new CalloutLabel());
        label->init(g.get());
        label->setField(U("NAME"));
    }
    void TearDown() override {
        label.reset(); // before the canvas's graphic
        LabelCanvas::TearDown();
    }
    TOruRef<CalloutLabel> label;
};

int countKey(const FakeErrorHandler& h, const char* key) {
    int n = 0;
    for (const auto& m : h.messages)
        n += m.key == key;
    return n;
}

} // namespace labeltest

TEST(CalloutGeometry, TailEdgeByTheAnchorsSide) {
    // Box 0..40 x 0..20 (centre 20, 10).
    struct Case {
        double ax, ay;
        int index;
    } cases[] = {
        {-30, 10, 1}, // straight left at mid-height: flat, left edge near the top
        {10, 60, 2},  // above, left of centre: steep
        {30, 60, 3},  // above, right of centre
        {80, 12, 4},  // right, a little higher
        {80, 8, 5},   // right, a little lower
        {30, -60, 6}, // below, right of centre
        {10, -60, 7}, // below, left
        {-80, 8, 8},  // left, a little lower
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalloutLabel::areaIndex(0, 40, 20, 0, GPoint(c.ax, c.ay)), c.index)
            << c.ax << "," << c.ay;
    GPoint poly[7];
    CalloutLabel::calloutPolygon(1, 0, 40, 20, 0, GPoint(-30, 10), poly);
    EXPECT_EQ(poly[0], GPoint(-30, 10));
    EXPECT_EQ(poly[1], GPoint(0, 16));
    EXPECT_EQ(poly[2], GPoint(0, 20));
    EXPECT_EQ(poly[5], GPoint(0, 0));
    EXPECT_EQ(poly[6], GPoint(0, 12));
}

TEST_F(CalloutLabelTest, LinesGetNoCalloutAndTakeNoRoom) {
    ScopedFakeHandler log;
    TOruRef<IOruFeature> a(feature(line(0, 0, 50, 50), {{"NAME", text("A")}}));
    TOruRef<IOruFeature> b(feature(line(10, 0, 60, 50), {{"NAME", text("B")}}));
    double w = 0, h = 0;
    // No size: the label engine does not place a callout nobody will see.
    EXPECT_EQ(label->getSize(a.get(), &w, &h), 0);
    EXPECT_EQ(label->getSize(b.get(), &w, &h), 0);
    EXPECT_EQ(label->createLabelCallbackData(a.get(), 10, 10), nullptr);
    EXPECT_EQ(countKey(log.handler, "msgMS_E_CALLOUTLABELNOTSUPPORTED"), 1);
}

TEST_F(CalloutLabelTest, BoxWithATailToThePoint) {
    label->setBackColor(GColor(255, 255, 255, 0));
    label->setBoundaryColor(GColor(255, 0, 0, 255));
    TOruRef<IOruFeature> f(feature(point(20, 20), {{"NAME", text("Callout")}}));
    double w = 0, h = 0;
    ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
    TOruRef<IOruObject> data(label->createLabelCallbackData(f.get(), w, h));
    ASSERT_NE(data.get(), nullptr);
    COruUString t = U("Callout");
    COruPlace p = at(100, 60);
    label->setPlace(&p);
    label->draw(t, data.get());
    // The yellow box at the place, the tail down to the point.
    EXPECT_GT(colored(102, 62, 100 + int(w) - 2, 60 + int(h) - 2, 255, 255, 0), 30);
    EXPECT_GT(inked(18, 18, 30, 30), 0);
    EXPECT_EQ(inked(0, 90, 60, H), 0);
    // Without callback data nothing is drawn.
    erase();
    label->setPlace(&p);
    label->draw(t, nullptr);
    EXPECT_EQ(inked(0, 0, W, H), 0);
}

TEST_F(CalloutLabelTest, PolygonAnchorIsItsCentroid) {
    TOruRef<IOruFeature> f(feature(square(10, 10, 20), {{"NAME", text("Area")}}));
    double w = 0, h = 0;
    ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
    TOruRef<IOruObject> data(label->createLabelCallbackData(f.get(), w, h));
    ASSERT_NE(data.get(), nullptr);
    CalloutLabelCallbackData* cb = static_cast<CalloutLabelCallbackData*>(data.get());
    EXPECT_NEAR(cb->m_anchor.x, 20, 1e-6);
    EXPECT_NEAR(cb->m_anchor.y, 20, 1e-6);
}

TEST_F(CalloutLabelTest, TransparencyReachesPenBrushAndFont) {
    label->setTransparency(0.5);
    EXPECT_EQ(label->pen()->getColor().alpha, 127);
    EXPECT_EQ(label->brush()->getColor().alpha, 127);
    EXPECT_EQ(label->shadowBrush()->getColor().alpha, 96);
    label->setBackColor(GColor(255, 1, 2, 3));
    EXPECT_EQ(label->brush()->getColor().alpha, 127);
}
