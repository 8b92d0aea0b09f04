// The chart label: sizes, values, and bars and pies drawn into a buffer.

#include <gtest/gtest.h>

#include "ChartLabel.h"
#include "FakeErrorHandler.h"
#include "LabelTestKit.h"
#include "OruTestText.h"

using namespace labeltest;

namespace labeltest {

// Gives each test a fresh chart label, initialised on the canvas's graphic. The helpers build
// value definitions and hand them over; sizes and mode are left to the test.
class ChartLabelTest : public LabelCanvas {
  protected:
    void SetUp() override {
        LabelCanvas::SetUp();
        label.reset(new ChartLabel());
        label->init(g.get());
    }
    void TearDown() override {
        label.reset(); // before the canvas's graphic
        LabelCanvas::TearDown();
    }
    // The vector ends with this call, so tests that read values later rely on the label holding
    // its own copy.
    void values(std::vector<chartValue_t> defs) {
        label->setChartValues(defs.data(), int(defs.size()));
    }
    // A bound of -1 means that it is not set, so by default a field is read without a filter.
    static chartValue_t field(const char* name, GColor color, double lo = -1, double hi = -1) {
        chartValue_t v;
        v.field = U(name);
        v.color = color;
        v.lowerBound = lo;
        v.upperBound = hi;
        return v;
    }
    TOruRef<ChartLabel> label;
};

} // namespace labeltest

TEST_F(ChartLabelTest, SizeInterpolatedFromTheSum) {
    values({field("A", GColor(255, 0, 0)), field("B", GColor(0, 0, 255))});
    // Sizes 10 to 30 are spread over sums 0 to 100: a sum of 50 gives 10 + 20 * 0.5 = 20, and the
    // scale of 2 makes it 40. A sum of 500 stops at 30, which becomes 60.
    label->setMinSize(10);
    label->setMaxSize(30);
    label->setMinValue(0);
    label->setMaxValue(100);
    label->setScale(2.0, 0);
    struct Case {
        double a, b;
        int result;
        double size;
    } cases[] = {
        {20, 30, 1, 40},   // sum 50: 20 pixels, twice
        {200, 300, 1, 60}, // beyond the range: the largest
        {-3, -2, 0, 0},    // sum -5: nothing to draw, so no chart to place
        {-1, -1, 0, 0},    // both left out
    };
    for (const Case& c : cases) {
        TOruRef<IOruFeature> f(feature(point(5, 5), {{"A", number(c.a)}, {"B", number(c.b)}}));
        double w = 0, h = 0;
        EXPECT_EQ(label->getSize(f.get(), &w, &h), c.result) << c.a;
        // A result of 0 comes with no size worth checking.
        if (c.result) {
            EXPECT_DOUBLE_EQ(w, c.size);
            EXPECT_DOUBLE_EQ(h, c.size);
        }
    }
}

TEST_F(ChartLabelTest, FixedSizeWidthAndModes) {
    values({field("A", GColor(255, 0, 0))});
    TOruRef<IOruFeature> f(feature(point(5, 5), {{"A", number(4)}}));
    double w = 0, h = 0;
    // Sizes only, without a value range: the smallest size.
    label->setMinSize(12);
    label->setMaxSize(40);
    ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
    EXPECT_DOUBLE_EQ(w, 12);
    // A fixed size takes the place of the 12 to 40 range.
    label->setSize(16);
    label->setMode(CH_BAR);
    label->getSize(f.get(), &w, &h);
    EXPECT_DOUBLE_EQ(w, 16);
    EXPECT_DOUBLE_EQ(h, 16);
    // In bar mode the width changes alone and the height stays at 16; the pie below has to be
    // round, so its height follows the width to 8.
    label->setWidth(8);
    label->getSize(f.get(), &w, &h);
    EXPECT_DOUBLE_EQ(w, 8);
    EXPECT_DOUBLE_EQ(h, 16);
    label->setMode(CH_PIE);
    label->getSize(f.get(), &w, &h);
    EXPECT_DOUBLE_EQ(h, 8);
    label->setMode(EChMode(5));
    EXPECT_EQ(label->getSize(f.get(), &w, &h), 0); // a mode that draws nothing
}

TEST_F(ChartLabelTest, ValuesFixedFilteredOrRead) {
    // Index 0 has a value of its own and no field; 1 and 2 read A with two bounds and with one; 3
    // names a text field.
    chartValue_t fixed;
    fixed.value = 7;
    values({fixed, field("A", GColor(), 10, 20), field("A", GColor(), 10, -1),
            field("NAME", GColor())});
    ScopedFakeHandler log;
    TOruRef<IOruFeature> f25(feature(point(1, 1), {{"A", number(25)}, {"NAME", text("x")}}));
    TOruRef<IOruFeature> f5(feature(point(1, 1), {{"A", number(5)}, {"NAME", text("x")}}));
    EXPECT_EQ(label->getChartValue(f25.get(), 0), 7);
    EXPECT_EQ(label->getChartValue(f25.get(), 1), -1); // outside 10 .. 20
    EXPECT_EQ(label->getChartValue(f25.get(), 2), 25); // one bound: no filter
    EXPECT_EQ(label->getChartValue(f5.get(), 2), 5);
    EXPECT_EQ(label->getChartValue(f5.get(), 3), -1); // text field
    EXPECT_EQ(label->getChartValue(f5.get(), 3), -1);
    int reports = 0;
    for (const auto& m : log.handler.messages)
        reports += m.text == "Type not support for Chart Symbol";
    // Both reads of the text field are reported, without merging repeats. The count is taken
    // before getSumAndMax, which goes through the values again.
    EXPECT_EQ(reports, 2);
    double sum = 0, max = 0;
    label->getSumAndMax(f25.get(), sum, max);
    // 7 + 25: the filtered value and the text field both answer -1 and must be left out, or the
    // sum would be 30.
    EXPECT_EQ(sum, 32);
    EXPECT_EQ(max, 25);
    COruUString a, b;
    // The two features differ in A alone, and that must be enough to give different names.
    label->getFeatureName(f25.get(), a);
    label->getFeatureName(f5.get(), b);
    EXPECT_NE(utf8(a), utf8(b));
}

TEST_F(ChartLabelTest, BarsCloseUpToTheLeft) {
    // Three definitions share the width of 60, 20 for each, although the middle field is absent
    // from the feature. Its bar leaves no gap, so B moves to 120 to 140 and the last 20 pixels
    // stay empty.
    values({field("A", GColor(255, 255, 0, 0)), field("MISSING", GColor(255, 0, 255, 0)),
            field("B", GColor(255, 0, 0, 255))});
    label->setMode(CH_BAR);
    label->setSize(60);
    TOruRef<IOruFeature> f(feature(point(1, 1), {{"A", number(10)}, {"B", number(5)}}));
    double w = 0, h = 0;
    ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
    TOruRef<IOruObject> data(label->createLabelCallbackData(f.get(), w, h));
    COruUString t;
    COruPlace p = at(100, 20);
    label->setPlace(&p);
    label->draw(t, data.get());
    // Bars 20 wide: red full height, blue half height next to it, then empty.
    EXPECT_GT(colored(102, 22, 118, 78, 255, 0, 0), 500);
    // B is half of the largest value, so its bar is 30 of 60 high and ends at y 50. The probes
    // stay 2 pixels inside the edges to avoid outlines and smoothing.
    EXPECT_GT(colored(122, 22, 138, 48, 0, 0, 255), 300);
    EXPECT_EQ(inked(122, 52, 138, 78), 0);
    EXPECT_EQ(inked(142, 20, 160, 80), 0);
}

TEST_F(ChartLabelTest, PieOfTwoSlices) {
    values({field("A", GColor(255, 255, 0, 0)), field("B", GColor(255, 0, 0, 255))});
    label->setSize(40);
    TOruRef<IOruFeature> f(feature(point(1, 1), {{"A", number(1)}, {"B", number(1)}}));
    double w = 0, h = 0;
    ASSERT_EQ(label->getSize(f.get(), &w, &h), 1);
    TOruRef<IOruObject> data(label->createLabelCallbackData(f.get(), w, h));
    COruUString t;
    COruPlace p = at(60, 30);
    label->setPlace(&p);
    label->draw(t, data.get());
    const int red = colored(60, 30, 100, 70, 255, 0, 0);
    const int blue = colored(60, 30, 100, 70, 0, 0, 255);
    // A circle 40 wide covers about 1257 pixels, so each half has about 628; 400 leaves room for
    // the edges.
    EXPECT_GT(red, 400);
    EXPECT_GT(blue, 400);
    EXPECT_NEAR(double(red) / blue, 1.0, 0.2);
    EXPECT_EQ(inked(0, 0, 55, H), 0);
    // Placed again without new data: nothing more.
    erase();
    label->setPlace(&p);
    label->draw(t, nullptr);
    EXPECT_EQ(inked(0, 0, W, H), 0);
}
