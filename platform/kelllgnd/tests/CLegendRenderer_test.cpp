// The legend library loaded by its file name, drawing the legend of a
// request's layers into a display's legend buffer, read back as a PNG.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sstream>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "CVxlLegend.h"
#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "IDisplay.h"
#include "IInterfaceFactory.h"
#include "ILegendLayerSource.h"
#include "ILegendRenderer.h"
#include "IMapBuffer.h"
#include "IOruMapperSymbol.h"
#include "LabeledSymbol.h"
#include "LabeledSymbolCollection.h"
#include "LabeledSymbolCollectionCollection.h"
#include "OruImageWriters.h"
#include "OruTestText.h"
#include "RdDecode.h"
#include "hsGGlobalFontList.h"

XERCES_CPP_NAMESPACE_USE

namespace lgndtest {

// Forwards the pixel queries to a GIBuffer but keeps the transparent colour itself, where
// TestDisplay picks it up when writing the PNG.
class LegendMapBuffer : public IMapBuffer {
  public:
    // Takes over the caller's reference, whereas getInternalBuffer adds a new one for whoever
    // asks.
    explicit LegendMapBuffer(GIBuffer* b) : m_b(b) {}
    int getWidth() override { return m_b->getWidth(); }
    int getHeight() override { return m_b->getHeight(); }
    int getSize() override { return m_b->getSize(); }
    int getBytesPerRow() override { return m_b->getBytesPerRow(); }
    int getColorDepth() override { return m_b->getColorDepth(); }
    unsigned char* getPixels() override { return m_b->getPixels(); }
    GColorTable* getColorTable() override { return m_b->getColorTable(); }
    GIColorTable* getColorTable2() override { return m_b->getColorTable2(); }
    GImage* getImage(int a, int b, int c, int d) override { return m_b->getImage(a, b, c, d); }
    void setTransColor(GColor& c) override {
        trans = c;
        has = 1;
    }
    GColor getTransColor() override { return trans; }
    void clearTransparency() override { has = 0; }
    int hasTransparency() override { return has; }
    GIBuffer* getInternalBuffer() override { return oruWithRef(m_b.get()); }
    GColor trans;
    int has = 0;

  private:
    TOruRef<GIBuffer> m_b;
};

// A display whose legend buffer is written as a PNG into a string.
class TestDisplay : public TOruObject<IDisplay, ORU_IID_DISPLAY> {
  public:
    TestDisplay() : m_g(CreateGraphic()) {}
    // If no buffer can be created, the previous one stays in place and the renderer's draw returns
    // 0.
    int setLegendBuffer(int w, int h) override {
        GIBuffer* b = m_g->createBuffer(w, h, 32);
        if (!b)
            return 0;
        m_buffer.reset();
        m_buffer.reset(new LegendMapBuffer(b));
        // Points the shared graphic at the new buffer, so what the renderer draws through
        // getGraphic lands in the pixels that outputLegendBuffer writes.
        m_g->setBuffer(b);
        return 1;
    }
    IMapBuffer* getLegendBuffer() override { return oruWithRef<IMapBuffer>(m_buffer.get()); }
    int outputLegendBuffer() override {
        if (!m_buffer)
            return 0;
        // The writer takes the colour as one number with red highest: 255, 255, 255 becomes
        // 0xFFFFFF.
        const GColor t = m_buffer->getTransColor();
        PngRenderer w(m_buffer->getPixels(), m_buffer->getWidth(), m_buffer->getHeight(), 32,
                      m_buffer->hasTransparency(), t.red * 65536 + t.green * 256 + t.blue, nullptr,
                      24);
        std::ostringstream out;
        out << w;
        png = out.str();
        // Counts attempts, including one for which the writer then reports an error.
        ++writes;
        return w.hasError() ? 0 : 1;
    }
    GIGraphic* getGraphic() override { return oruWithRef(m_g.get()); }
    std::string png;
    int writes = 0;

  private:
    TOruRef<GIGraphic> m_g;
    TOruRef<LegendMapBuffer> m_buffer;
};

class TestFactory : public TOruObject<IInterfaceFactory> {
  public:
    // The new object's first reference goes to the caller; draw puts it straight into a TOruRef.
    ILabeledSymbolCollectionCollection* createLabeledSymbolCollectionCollection() override {
        return new LabeledSymbolCollectionCollection();
    }
};

// A map symbol whose legend mark is a filled swatch of its colour.
class SwatchSymbol : public TOruObject<IOruMapperSymbol, 500, 9002> {
  public:
    // The graphic is held as a plain pointer, so it has to outlive the symbol; the tests keep it
    // alive through the display.
    explicit SwatchSymbol(GIGraphic* g, GColor c) : m_g(g), m_color(c) {}
    void init(GIGraphic*) override {}
    // y is the lower edge, so the rectangle's top is y + m_h. The buffer argument is not needed
    // because the graphic already draws into the legend buffer.
    void drawLegendMark(double x, double y, GIBuffer*) override {
        TOruRef<GIBrush> b(m_g->createBrush());
        b->setSolid(m_color, false);
        // Without a pen there is no outline, which keeps the coloured area at the swatch's own
        // size for the pixel counts.
        m_g->setPen(nullptr);
        m_g->setBrush(b.get());
        m_g->drawRect(x, y + m_h, x + m_w, y);
    }
    void setLegendMarkSize(double w, double h) override {
        m_w = w;
        m_h = h;
    }
    void getPreferedLegendMarkSize(double& w, double& h) override { w = h = -1; }
    void setScale(double, double) override {}

  private:
    GIGraphic* m_g;
    GColor m_color;
    double m_w = 10, m_h = 10;
};

// Two layers: "Rivers" with one blue entry, "Parks" with green and red.
class TestLayers : public TOruObject<ILegendLayerSource, ORU_IID_LEGENDLAYERSOURCE> {
  public:
    explicit TestLayers(GIGraphic* g) : m_g(g) {}
    // Counts one layer more than are shown, so that draw has to skip a layer for which
    // getLegendLayer returns 0.
    int getLegendLayerCount() override { return 3; }
    int getLegendLayer(int i, IOruObject*, COruUString& name,
                       ILabeledSymbolCollectionCollection* entries) override {
        if (i == 2)
            return 0; // a layer that shows nothing
        name = i == 0 ? U("Rivers") : U("Parks");
        TOruRef<LabeledSymbolCollection> c(new LabeledSymbolCollection());
        c->setType(i);
        auto add = [&](GColor color, const char* label) {
            TOruRef<SwatchSymbol> s(new SwatchSymbol(m_g, color));
            // The label is not empty, so draw shows it and does not fall back to the value "v".
            TOruRef<LabeledSymbol> ls(new LabeledSymbol(s.get(), U(label), U("v")));
            c->add(ls.get());
        };
        if (i == 0) {
            add(GColor(255, 0, 0, 230), "River");
        } else {
            add(GColor(255, 0, 200, 0), "Park");
            add(GColor(255, 230, 0, 0), "Reserve");
        }
        entries->add(c.get());
        return 1;
    }

  private:
    GIGraphic* m_g;
};

class LegendLibraryTest : public ::testing::Test {
  protected:
    // Xerces has to be initialized before legendOf builds a parser, and the font directory has to
    // be known before draw measures text.
    void SetUp() override {
        XMLPlatformUtils::Initialize();
        initFontFileLocations(COruUString("/usr/share/fonts/truetype/dejavu"));
        // RTLD_NOW resolves every function symbol at load time, so an unresolved one fails here
        // and not in the middle of a test.
        lib = dlopen(KELLLGND_PATH, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << dlerror();
        create =
            reinterpret_cast<CreateLegendRendererFn>(dlsym(lib, ORU_CREATE_LEGEND_RENDERER_ENTRY));
        ASSERT_NE(create, nullptr);
    }
    void TearDown() override {
        // The library stays loaded: objects of it may be cached by ICU.
    }
    // A LEGEND element read by the request parser's legend node.
    TOruRef<CVxlLegend> legendOf(const char* xml) {
        // The parser owns the document, and both end with this function, so the element is read
        // into the legend before returning.
        XercesDOMParser parser;
        MemBufInputSource src(reinterpret_cast<const XMLByte*>(xml), strlen(xml), "legend");
        parser.parse(src);
        TOruRef<CFormatter> f(new CFormatter());
        CContext root(f.get());
        f.reset();
        TOruRef<CVxlLegend> legend(new CVxlLegend(&root));
        EXPECT_EQ(legend->read(parser.getDocument()->getDocumentElement()), 1);
        return legend;
    }
    // Counts nearly opaque pixels whose channels each lie less than 30 from the given colour. For
    // blue 230 that accepts 201 to 255; pixels made transparent are left out by the alpha test.
    int count(const RdDecoded& d, int r, int g, int b) {
        int n = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                const uint8_t* p = d.at(x, y);
                n += std::abs(p[0] - r) < 30 && std::abs(p[1] - g) < 30 &&
                     std::abs(p[2] - b) < 30 && p[3] > 200;
            }
        return n;
    }

    void* lib = nullptr;
    CreateLegendRendererFn create = nullptr;
};

} // namespace lgndtest

using namespace lgndtest;

TEST_F(LegendLibraryTest, DrawsTheLegendOfTheLayers) {
    TOruRef<TestFactory> factory(new TestFactory());
    TOruRef<ILegendRenderer> legend(create(factory.get()));
    // Dropping the test's reference right after creation means that draw works only if the
    // renderer holds one of its own.
    factory.reset();
    ASSERT_NE(legend.get(), nullptr);
    EXPECT_EQ(legend->hasLegend(), 0);
    TOruRef<TestDisplay> display(new TestDisplay());
    // No autoextend attribute is given, so the default of true applies and the requested height of
    // 40 gives way to what the six rows need: the title, two layer names and three entries.
    TOruRef<CVxlLegend> element = legendOf("<LEGEND title=\"Map key\" width=\"150\" height=\"40\" "
                                           "backgroundcolor=\"250,250,200\" swatchwidth=\"20\" "
                                           "swatchheight=\"10\" />");
    ASSERT_EQ(legend->parse(display.get(), element.get()), 1);
    EXPECT_EQ(legend->hasLegend(), 1);
    TOruRef<GIGraphic> g(display->getGraphic());
    TOruRef<TestLayers> layers(new TestLayers(g.get()));
    ASSERT_EQ(legend->draw(nullptr, layers.get()), 1);
    EXPECT_EQ(display->writes, 1);
    RdDecoded d = rdDecodePng(display->png);
    ASSERT_TRUE(d.ok);
    // Autoextend: at least the asked width, as high as the rows need.
    EXPECT_GE(d.width, 150);
    EXPECT_GT(d.height, 60);
    // Background, three swatches of 20 x 10 and black text.
    EXPECT_GT(count(d, 250, 250, 200), d.width * d.height / 2);
    // Each swatch should cover 20 * 10 = 200 pixels; the margin of 40 allows for differences along
    // the edges.
    EXPECT_NEAR(count(d, 0, 0, 230), 200, 40);
    EXPECT_NEAR(count(d, 0, 200, 0), 200, 40);
    EXPECT_NEAR(count(d, 230, 0, 0), 200, 40);
    EXPECT_GT(count(d, 0, 0, 0), 50);
    // The blue (first layer's) swatch lies above the green one.
    int blueY = -1, greenY = -1;
    // Finds the topmost row holding each colour. Swatches start at the margin of 6 and are 20
    // wide, so they end well inside the first 40 columns.
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t* p = d.at(x, y);
            if (blueY < 0 && p[2] > 200 && p[0] < 30)
                blueY = y;
            if (greenY < 0 && p[1] > 170 && p[0] < 30 && p[2] < 30)
                greenY = y;
        }
    EXPECT_GE(blueY, 0);
    EXPECT_GT(greenY, blueY);
}

// One renderer parses the element and passes its look to another that has only been given the
// display. This also covers drawing without a factory or layers.
TEST_F(LegendLibraryTest, SettingsPassToAnotherLegendAndTransparency) {
    TOruRef<ILegendRenderer> service(create(nullptr));
    TOruRef<ILegendRenderer> request(create(nullptr));
    TOruRef<TestDisplay> display(new TestDisplay());
    TOruRef<CVxlLegend> element = legendOf("<LEGEND title=\"T\" width=\"80\" height=\"50\" "
                                           "autoextend=\"false\" transcolor=\"255,255,255\" />");
    service->parse(display.get(), element.get());
    // A null legend attaches the display and leaves the defaults, which the next call then
    // replaces; the display stays, since setSettings does not touch it.
    request->parse(display.get(), nullptr);
    request->setSettings(service.get());
    // No layer source: the title alone, at the fixed size.
    ASSERT_EQ(request->draw(nullptr, nullptr), 1);
    RdDecoded d = rdDecodePng(display->png);
    ASSERT_TRUE(d.ok);
    // autoextend="false" came over with the settings, so the size is exactly the requested one and
    // not fitted to the title.
    EXPECT_EQ(d.width, 80);
    EXPECT_EQ(d.height, 50);
    // The top right corner lies in the margin, clear of the title, so it shows the plain
    // background.
    EXPECT_EQ(d.at(79, 0)[3], 0); // white background is the transparent colour
    // The black title has to survive while the white around it turns transparent.
    EXPECT_GT(count(d, 0, 0, 0), 5);
    // Without a display there is nothing to draw.
    TOruRef<ILegendRenderer> bare(create(nullptr));
    // parse was not called on this renderer, so draw returns 0 before it touches a graphic.
    EXPECT_EQ(bare->draw(nullptr, nullptr), 0);
}
