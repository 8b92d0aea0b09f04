// The renderer object over the real graphics library and label engine: a
// map drawn with symbols, its labels placed and drawn, images drawn into
// the map window.

#include <gtest/gtest.h>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPolygonImpl.h"
#include "COruPt.h"
#include "COruRowImpl.h"
#include "COruVariant.h"
#include "CRendererImpl.h"
#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "GImage.h"
#include "ILabelEngine.h"
#include "IOruFeatureSymbol.h"
#include "IOruRendererData.h"
#include "OruRendererLib.h"
#include "OruTestText.h"
#include "RdGeometryDraw.h"
#include "TextLabel.h"
#include "hsGGlobalFontList.h"

namespace rdtest {

// A map symbol that fills its features in one colour.
class FillSymbol : public TOruObject<IOruFeatureSymbol, ORU_IID_FEATURESYMBOL> {
  public:
    // Pen and brush are made once and serve all features drawn with this symbol. The graphic is
    // held as a bare pointer, so it has to outlive the symbol; in the tests the fixture owns it.
    FillSymbol(GIGraphic* g, GColor c) : m_g(g) {
        m_pen.reset(g->createPen());
        m_pen->setType(PT_SOLID, c, 1, false, 8);
        m_brush.reset(g->createBrush());
        m_brush->setSolid(c, false);
    }
    // The type is noted so that a test can see what the renderer passed on from setFeatureType.
    // The result is that of rdDrawGeometry.
    int drawFeature(IOruFeature* feature, int type) override {
        lastType = type;
        TOruRef<IOruFeatureGeometry> geom(feature->getGeometry());
        m_g->setPen(m_pen.get());
        m_g->setBrush(m_brush.get());
        return rdDrawGeometry(m_g, geom.get(), 3);
    }
    int lastType = -1;

  private:
    GIGraphic* m_g;
    TOruRef<GIPen> m_pen;
    TOruRef<GIBrush> m_brush;
};

// Builds a point feature from the inside out: one text field, one value at the same index 0, a row
// joining the two, then the feature from row and geometry. A label set to the field NAME finds its
// text this way.
TOruRef<IOruFeature> namedPoint(double x, double y, const char* name) {
    TOruRef<COruFieldCollectionImpl> fields(new COruFieldCollectionImpl());
    TOruRef<COruFieldImpl> f(new COruFieldImpl(COruUString("NAME"), 20L, 0, IOruField::TYPE_TEXT));
    fields->add(f.get());
    f.reset();
    TOruRef<COruVariantCollection> values(new COruVariantCollection(1));
    TOruRef<COruVariant> v(new COruVariant(name));
    values->set(0, v.get());
    v.reset();
    // The row is constructed through references to both collections, so they may be reset only
    // after this line.
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get()));
    fields.reset();
    values.reset();
    COruPt p{x, y};
    TOruRef<COruMultiPointImpl> geom(new COruMultiPointImpl(&p, 1, 0));
    return TOruRef<IOruFeature>(new COruFeatureImpl(row.get(), geom.get()));
}

class RendererTest : public ::testing::Test {
  protected:
    static constexpr int W = 200, H = 100;
    // The buffer has to be attached before the erase, which then gives the tests their blank
    // background. Fonts, graphic and label engine are ready before the renderer is handed the last
    // two.
    void SetUp() override {
        initFontFileLocations(COruUString("/usr/share/fonts/truetype/dejavu"));
        g.reset(CreateGraphic());
        buffer.reset(g->createBuffer(W, H, 32));
        g->setBuffer(buffer.get());
        GColor white(255, 255, 255, 255);
        g->Erase(white);
        engine.reset(CreateLabelEngine());
        renderer.reset(CreateRenderer());
        // The map window: 1000 .. 1400 x 2000 .. 2200 (2 map units a pixel).
        renderer->setGraphic(g.get());
        renderer->setLabelEngine(engine.get());
        renderer->setExtent(1000, 2000, 400, 200);
    }
    // Pixel (x, y) of the buffer, y up.
    const unsigned char* px(int x, int y) const {
        // The buffer starts with its top row, so y = 0 is row 99 of 100. Rows are stepped by the
        // buffer's own row length.
        return buffer->getPixels() + size_t(H - 1 - y) * buffer->getBytesPerRow() + x * 4;
    }
    // Counts pixels near a colour in x0 to x1 - 1 and y0 to y1 - 1. Each channel may be off by up
    // to 39 and alpha must exceed 200, so faint edge pixels are left out; red 220 accepts 181 to
    // 255.
    int count(int x0, int y0, int x1, int y1, int r, int gr, int b) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = px(x, y);
                if (p[3] > 200 && std::abs(p[0] - r) < 40 && std::abs(p[1] - gr) < 40 &&
                    std::abs(p[2] - b) < 40)
                    ++n;
            }
        return n;
    }
    // Counts pixels with any cover at all. It relies on the erased background having alpha 0,
    // although it is erased with an opaque white.
    int inked(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += px(x, y)[3] > 0;
        return n;
    }

    // Released in the reverse order: renderer, engine, buffer, graphic.
    TOruRef<GIGraphic> g;
    TOruRef<GIBuffer> buffer;
    TOruRef<ILabelEngine> engine;
    TOruRef<IOruRenderer> renderer;
};

} // namespace rdtest

using namespace rdtest;

TEST_F(RendererTest, MapOfSymbolsAndPlacedLabels) {
    engine->setThemes(1);
    const int theme = engine->createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr);
    ASSERT_EQ(theme, 0);
    TOruRef<TextLabel> label(new TextLabel());
    label->init(g.get());
    label->setField(U("NAME"));
    label->setTheme(theme);
    // With four arguments alpha comes first: this is opaque red 220, the colour counted below.
    TOruRef<FillSymbol> red(new FillSymbol(g.get(), GColor(255, 220, 0, 0)));
    TOruRef<COruObjectList> symbols(new COruObjectList());
    symbols->add(red.get());

    ASSERT_EQ(renderer->beginDraw(), 1);
    renderer->setFeatureType(1);
    struct P {
        double x, y;
        const char* name;
    } points[] = {{1060, 2050, "Alpha"}, {1300, 2150, "Beta"}};
    // Feature and renderer data are released at the end of each pass, before endDraw, so whatever
    // the labels still need by then must be held elsewhere.
    for (const P& p : points) {
        TOruRef<IOruFeature> f = namedPoint(p.x, p.y, p.name);
        TOruRef<IOruRendererData> d(CreateRendererData(f.get(), symbols.get(), label.get()));
        EXPECT_EQ(renderer->drawFeature(d.get()), 1);
    }
    renderer->flushFeatures();
    EXPECT_EQ(red->lastType, 1);
    // The symbols are drawn at once, at their map places (pixel = map / 2).
    EXPECT_GT(count(28, 23, 33, 28, 220, 0, 0), 5);
    EXPECT_GT(count(148, 73, 153, 78, 220, 0, 0), 5);
    // The count is asked of the implementation class, so the cast holds only while CreateRenderer
    // returns a CRendererImpl. Both labelled features are counted until endDraw sets the count
    // back to 0.
    EXPECT_EQ(static_cast<CRendererImpl*>(renderer.get())->getLabelledCount(), 2);
    ASSERT_EQ(renderer->endDraw(), 1);
    EXPECT_EQ(static_cast<CRendererImpl*>(renderer.get())->getLabelledCount(), 0);
    // Each label drawn near its point, in black.
    EXPECT_GT(count(0, 5, 100, 50, 0, 0, 0), 15);
    // Alpha's point is at pixel (30, 25) and Beta's at (150, 75). The two areas do not overlap, so
    // one label cannot satisfy both checks.
    EXPECT_GT(count(100, 55, W, H, 0, 0, 0), 15);

    // A feature without symbols and label draws nothing and is not counted.
    TOruRef<IOruFeature> bare = namedPoint(1100, 2100, "Gamma");
    TOruRef<IOruRendererData> d(CreateRendererData(bare.get(), nullptr, nullptr));
    EXPECT_EQ(renderer->drawFeature(d.get()), 0);
    d->setCodePage(U("UTF-8"));
}

TEST_F(RendererTest, ImagesFillTheirMapRectangle) {
    TOruRef<GImage> img(new GImage(2, 2));
    for (int i = 0; i < 4; ++i) {
        unsigned char* p = img->getImage() + i * 4;
        p[0] = 0;
        p[1] = 0;
        p[2] = 200;
        p[3] = 255;
    }
    // Map 1200 .. 1300 x 2100 .. 2200: pixels 100 .. 150 x 50 .. 100.
    EXPECT_EQ(renderer->drawImage(img.get(), 1200, 2100, 100, 100, 1, false), 1);
    // The window leaves out two pixels on each side for soft edges and holds 46 x 46 = 2116
    // pixels, so more than 2000 means it is almost wholly filled.
    EXPECT_GT(count(102, 52, 148, 98, 0, 0, 200), 2000);
    EXPECT_EQ(inked(0, 0, 98, H), 0);
    EXPECT_EQ(inked(100, 0, W, 48), 0);
    EXPECT_EQ(renderer->drawImage(nullptr, 0, 0, 1, 1, 1, false), 0);
    img.reset();
    TOruRef<GIGraphic> got(renderer->getGraphic());
    EXPECT_EQ(got.get(), g.get());
}

TEST_F(RendererTest, WithoutAGraphicNothingIsDrawn) {
    // A fresh renderer is used, because the fixture's already has its graphic. Its calls have to
    // report 0 instead of failing on the absent graphic.
    TOruRef<IOruRenderer> r(CreateRenderer());
    EXPECT_EQ(r->beginDraw(), 0);
    TOruRef<IOruFeature> f = namedPoint(1, 1, "x");
    TOruRef<IOruRendererData> d(CreateRendererData(f.get(), nullptr, nullptr));
    EXPECT_EQ(r->drawFeature(d.get()), 0);
    EXPECT_EQ(r->endDraw(), 0);
    EXPECT_EQ(r->getGraphic(), nullptr);
}
