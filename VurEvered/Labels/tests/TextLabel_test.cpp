// The text label: settings, sizes, and drawing into a real buffer, alone and
// placed by the real label engine.

#include <gtest/gtest.h>

#include "CalloutLabel.h"
#include "ChartLabel.h"
#include "GIBrush.h"
#include "GIFont.h"
#include "ILabelEngine.h"
#include "IOruRendererData.h"
#include "LabelTestKit.h"
#include "OruAllocHook.h"
#include "OruTestText.h"
#include "ShieldLabel.h"
#include "TextLabel.h"

using namespace labeltest;

namespace labeltest {

class TextLabelTest : public LabelCanvas {
  protected:
    // The graphic has to exist before init(), so the base runs first. The field is the attribute
    // whose value becomes the label's text.
    void SetUp() override {
        LabelCanvas::SetUp();
        label.reset(new TextLabel());
        label->init(g.get());
        label->setField(U("NAME"));
    }
    void TearDown() override {
        label.reset(); // before the canvas's graphic
        LabelCanvas::TearDown();
    }
    TOruRef<TextLabel> label;
};

// Renderer data of one feature, as the renderer library hands it to the
// label engine.
class TestRendererData : public TOruObject<IOruRendererData> {
  public:
    // Both arguments are only borrowed from the caller, so the object takes a reference to each
    // and keeps them alive after the caller lets go of its own.
    TestRendererData(IOruFeature* f, IOruMapLabel* l) : m_f(oruWithRef(f)), m_l(oruWithRef(l)) {}
    // Each call adds a reference that the receiver has to release; the object's own one stays in
    // place.
    IOruFeature* getFeature() override { return oruWithRef(m_f.get()); }
    IOruMapLabel* getLabel() override { return oruWithRef(m_l.get()); }

  private:
    TOruRef<IOruFeature> m_f;
    TOruRef<IOruMapLabel> m_l;
};

} // namespace labeltest

TEST_F(TextLabelTest, IdentityAndDefaults) {
    for (long id : {24L, 500L, 9002L, 9004L}) {
        TOruRef<IOruObject> o(label->queryInterface(id));
        // Every supported id has to lead to the same object address, not merely to something
        // non-null.
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(label.get())) << id;
    }
    EXPECT_EQ(label->queryInterface(8), nullptr);
    // A text label cannot be cloned: the answer is null, and callers have to expect it.
    EXPECT_EQ(label->clone(), nullptr);
    EXPECT_EQ(label->isShieldLabel(), 0);
    double w = 0, h = 0;
    label->getPreferedLegendMarkSize(w, h);
    // A width of -1 stands for no preferred size.
    EXPECT_EQ(w, -1.0);
    double a, b, c, d;
    // The qualified name calls the base interface's own four-argument getSize(), without virtual
    // dispatch; it reports 0 for no size.
    EXPECT_EQ(label->IOruMapperSymbol::getSize(a, b, c, d), 0);
    EXPECT_EQ(label->createLabelCallbackData(nullptr, 1, 1), nullptr);
}

TEST_F(TextLabelTest, TransparencyTakesPlainColoursOnly) {
    // Values outside 0 to 1 are ignored, not clamped: after 1.5 and -0.1 an opaque colour still
    // has alpha 255.
    label->setTransparency(1.5);
    label->setTransparency(-0.1);
    label->setFontColor(GColor(255, 10, 20, 30));
    EXPECT_EQ(label->getFontColor().alpha, 255);
    // The value works as opacity: 0.5 turns 255 into 127, and 0.0 makes a colour vanish. Colours
    // already set are changed at once, together with the brush made from them.
    label->setTransparency(0.5);
    EXPECT_EQ(label->getFontColor().alpha, 127);
    EXPECT_EQ(label->getBackColor().alpha, 127);
    EXPECT_EQ(label->brush()->getColor().alpha, 127);
    label->setFontColor(GColor(255, 10, 20, 30));
    EXPECT_EQ(label->getFontColor().alpha, 127);
    // Only a fully opaque colour takes on the label's transparency. An alpha of 200 was chosen on
    // purpose and stays as it is, even while the setting is 0.5.
    label->setGlowColor(GColor(200, 1, 2, 3));
    EXPECT_EQ(label->getGlowColor().alpha, 200);
    label->setTransparency(0.0);
    label->setBackColor(GColor(255, 1, 1, 1));
    EXPECT_EQ(label->getBackColor().alpha, 0);
}

TEST_F(TextLabelTest, SizeAndDistanceInMapUnits) {
    TOruRef<IOruFeature> f(feature(point(10, 10), {{"NAME", text("Hello")}}));
    double w1 = 0, h1 = 0;
    ASSERT_EQ(label->getSize(f.get(), &w1, &h1), 1);
    EXPECT_GT(w1, 10);
    EXPECT_GT(h1, 5);
    // Twice the map units per pixel: twice the size.
    g->setExtent(0, 0, 2 * W, 2 * H);
    double w2 = 0, h2 = 0;
    ASSERT_EQ(label->getSize(f.get(), &w2, &h2), 1);
    EXPECT_NEAR(w2, 2 * w1, 1e-9);
    EXPECT_NEAR(h2, 2 * h1, 1e-9);
    // Blockout adds 14 and 12 pixels.
    label->setBlockout(true);
    double w3 = 0, h3 = 0;
    label->getSize(f.get(), &w3, &h3);
    EXPECT_NEAR(w3 - w2, 28, 1e-9);
    EXPECT_NEAR(h3 - h2, 24, 1e-9);
    label->setInterval(5);
    label->setScale(2.0, 0);
    // Interval 5 times scale 2.0 times 2 map units per pixel gives 20.
    EXPECT_NEAR(label->getDistance(), 20, 1e-9);
    TOruRef<IOruFeature> none(feature(point(1, 1), {{"OTHER", text("x")}}));
    // A feature without the label's field has no size, so the result is 0.
    EXPECT_EQ(label->getSize(none.get(), &w3, &h3), 0);
}

TEST_F(TextLabelTest, DrawsAtItsPlaceOncePerPlace) {
    COruUString t = U("Hello");
    COruPlace p = at(30, 60);
    label->setPlace(&p);
    label->draw(t, nullptr);
    // The rectangle leaves a few pixels around the place, since glyph edges need not start exactly
    // on it.
    const int ink = inked(28, 55, 90, 80);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(inked(150, 0, W, H), 0);
    EXPECT_EQ(inked(0, 0, W, 50), 0);
    erase();
    // draw() uses up the place set before it. A caller has to call setPlace() before each draw,
    // otherwise the same label could appear twice at an old spot.
    label->draw(t, nullptr); // no new place: nothing
    EXPECT_EQ(inked(0, 0, W, H), 0);
}

TEST_F(TextLabelTest, BlockoutBoxAndShadow) {
    label->setBlockout(true);
    label->setBlockoutColor(GColor(255, 255, 0, 0));
    label->set3D(true);
    // colored() counts only pixels with alpha above 200, so the shadow has to keep the full alpha
    // of its colour here.
    label->set3DColor(GColor(255, 0, 0, 255), false);
    COruUString t = U("Box");
    COruPlace p = at(50, 40);
    label->setPlace(&p);
    label->draw(t, nullptr);
    // The red box starts at the place; the blue shadow shows 4 pixels right
    // and below it.
    EXPECT_GT(colored(51, 41, 56, 46, 255, 0, 0), 10);
    // With the place at (50, 40) this strip lies just below the box, where only the shadow, moved
    // down by 4 pixels, can show.
    EXPECT_GT(colored(56, 36, 62, 40, 0, 0, 255), 5);
    // The box must not reach left of or below its place.
    EXPECT_EQ(colored(40, 30, 49, 39, 255, 0, 0), 0);
}

TEST_F(TextLabelTest, HaloAroundTheText) {
    label->setBackground(true);
    label->setBackColor(GColor(255, 0, 200, 0));
    label->setFontColor(GColor(255, 0, 0, 0));
    COruUString t = U("Halo");
    COruPlace p = at(40, 50);
    label->setPlace(&p);
    label->draw(t, nullptr);
    // Both colours have to be found, so the halo must extend past the glyphs and the text must be
    // painted over it. The tolerance of 60 instead of 40 also admits slightly blended edge pixels.
    EXPECT_GT(colored(35, 45, 110, 75, 0, 200, 0, 60), 5);
    EXPECT_GT(colored(35, 45, 110, 75, 0, 0, 0, 60), 5);
}

// The engine sizes a feature's label and then asks for its name: each name
// is that feature's text in the label's settings as they stand, whichever
// feature was sized before.
TEST_F(TextLabelTest, NamesFollowTheFeatureAndTheSettingsAfterASize) {
    TOruRef<IOruFeature> a(feature(point(1, 1), {{"NAME", text("Alpha")}, {"CODE", text("a1")}}));
    TOruRef<IOruFeature> b(feature(point(2, 2), {{"NAME", text("Beta")}, {"CODE", text("b2")}}));
    // A step sizes one feature under the plain settings, then changes field and print mode and
    // asks for a name, perhaps of another feature.
    struct Step {
        IOruFeature* sized; // null: no size asked for
        int field;          // 0 NAME, 1 CODE
        int printMode;
        IOruFeature* named;
        const char* name;
    } steps[] = {
        {a.get(), 0, 0, a.get(), "Alpha"}, {a.get(), 0, 0, b.get(), "Beta"},
        {nullptr, 0, 0, a.get(), "Alpha"}, {b.get(), 1, 0, b.get(), "b2"},
        {a.get(), 0, 1, a.get(), "ALPHA"}, {b.get(), 0, 0, b.get(), "Beta"},
    };
    for (const Step& st : steps) {
        // Settings left by the previous step are undone first, so each sizing runs with NAME and
        // print mode 0. In the fourth step b is therefore sized as "Beta", and after the switch to
        // CODE its name has to be "b2", not the text found while sizing.
        label->setField(U("NAME"));
        label->setPrintMode(0);
        double w = 0, h = 0;
        if (st.sized) {
            ASSERT_EQ(label->getSize(st.sized, &w, &h), 1);
        }
        label->setField(U(st.field ? "CODE" : "NAME"));
        label->setPrintMode(st.printMode);
        COruUString name;
        ASSERT_EQ(label->getFeatureName(st.named, name), 1);
        EXPECT_EQ(name, U(st.name));
        // The second request must not depend on anything that the first one used up or left
        // behind.
        ASSERT_EQ(label->getFeatureName(st.named, name), 1);
        EXPECT_EQ(name, U(st.name)) << "asked again";
    }
}

TEST_F(TextLabelTest, PlacedByTheLabelEngine) {
    TOruRef<ILabelEngine> engine(CreateLabelEngine());
    ASSERT_NE(engine.get(), nullptr);
    engine->Init(0, 0, W, H);
    // The number of themes is announced before the first is created; that one gets index 0, which
    // the label then carries so that the engine can match the two.
    engine->setThemes(1);
    const int theme = engine->createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr);
    ASSERT_EQ(theme, 0);
    label->setTheme(theme);
    struct P {
        double x, y;
        const char* name;
    } points[] = {{40, 30, "West"}, {180, 90, "East"}};
    for (const P& p : points) {
        // The feature's local reference ends with each pass, well before Process(), so the
        // renderer data has to keep the feature alive.
        TOruRef<IOruFeature> f(feature(point(p.x, p.y), {{"NAME", text(p.name)}}));
        TOruRef<TestRendererData> d(new TestRendererData(f.get(), label.get()));
        engine->addData(d.get());
    }
    // Placing and drawing both happen in this call; no label is drawn by the test itself.
    engine->Process();
    // Each label lies near its point, and nowhere far from both.
    EXPECT_GT(inked(0, 5, 110, 60), 20);
    // The areas are wide because the engine chooses the side of the point on which a label goes.
    // The last one, at the upper left, belongs to neither point and has to stay empty.
    EXPECT_GT(inked(130, 65, W, H), 20);
    EXPECT_EQ(inked(0, 80, 90, H), 0);
}

TEST_F(TextLabelTest, EverySymbolSurvivesExhaustedMemory) {
    // Symbols made while the heap is exhausted lose their font, pens or
    // brushes; they must then draw nothing rather than fail.
    TOruRef<IOruFeature> f(feature(point(50, 50), {{"NAME", text("Name")}, {"R", text("7")}}));
    // Raising n from 1 to 11 moves the failure through the constructors, so different parts are
    // lacking in each pass. The feature is made before the loop and is always complete.
    for (long n = 1; n < 12; ++n) {
        // Declared first and so destroyed last: the symbols are used and released while allocation
        // is still failing.
        COruAllocFailure fail(n, true);
        TOruRef<TextLabel> t(new TextLabel());
        TOruRef<CalloutLabel> c(new CalloutLabel());
        TOruRef<ShieldLabel> s(new ShieldLabel());
        TOruRef<ChartLabel> ch(new ChartLabel());
        IOruMapLabel* all[] = {t.get(), c.get(), s.get(), ch.get()};
        for (IOruMapLabel* l : all) {
            // The label object itself may be what could not be allocated.
            if (!l)
                continue;
            l->init(g.get());
            l->setScale(1.5, 0);
            double w = 0, h = 0;
            // The result is not checked, since a label without its font may have no size. The test
            // passes by getting through all calls.
            l->getSize(f.get(), &w, &h);
            TOruRef<IOruObject> data(l->createLabelCallbackData(f.get(), 10, 10));
            COruPlace p = at(60, 60);
            l->setPlace(&p);
            COruUString txt = U("7");
            l->draw(txt, data.get());
        }
        if (t) {
            // These setters change drawing objects that may never have been created.
            t->setTransparency(0.5);
            t->setBlockoutColor(GColor(255, 1, 2, 3));
            t->setAntialiasing(true);
        }
        if (s) {
            s->setType(SH_USROAD);
            s->setTransparency(0.3);
            // A null legend buffer has to be survived as well.
            s->drawLegendMark(5, 5, nullptr);
        }
    }
}
