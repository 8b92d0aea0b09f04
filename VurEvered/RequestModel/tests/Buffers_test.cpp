// Buffers of feature-class layers in process: the polygon made around the
// rows of a cursor, its limits, and drawing it.

#include "COruObjectList.h"
#include "CVxlBuffer.h"
#include "Display.h"
#include "FeatureClassLayer.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruPolygon.h"
#include "IOruSymbolRenderer.h"
#include "IVxlBuffer.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlProperties.h"
#include "IVxlQuery.h"
#include "LayerCollection.h"
#include "ModelTestKit.h"
#include "Properties.h"
#include "RendererParser.h"
#include "VxlIds.h"

using namespace modeltest;

namespace {

// Calls the layer's buffer methods directly, without a host. Rows come from a MemCursor that
// counts its reads, and drawing lands in a recorder, so the tests can check what was read, drawn
// and logged.
class BuffersTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        props.reset(new Properties());
        props->setMapUnits(1);
        layer.reset(new FeatureClassLayer());
    }
    void TearDown() override {
        // Both objects are let go before the base class tears down, the reverse of the order in
        // SetUp.
        props.reset();
        layer.reset();
        ModelTest::TearDown();
    }
    // The buffer node of a LAYERDEF's SPATIALQUERY with `attrs`.
    CVxlBuffer* buffer(const std::string& attrs) {
        // The element is reached through a complete properties document, since a BUFFER occurs
        // inside a layer definition's query. Each step down passes a null on, so a parse that
        // fails at any level ends at the one EXPECT below.
        TOruRef<IVxlProperties> p(
            properties("<LAYERLIST><LAYERDEF id=\"x\"><SPATIALQUERY><BUFFER " + attrs +
                       " /></SPATIALQUERY></LAYERDEF></LAYERLIST>"));
        TOruRef<IVxlLayerList> list(p ? p->getLayerList() : nullptr);
        TOruRef<COruObjectList> defs(list ? list->getLayerDefs() : nullptr);
        COruPosition* pos = defs ? defs->getHeadPosition() : nullptr;
        TOruRef<IOruObject> first(pos ? defs->getNext(pos) : nullptr);
        TOruRef<IVxlLayerDef> def = oruQuery<IVxlLayerDef>(first.get(), VXL_IID_LAYERDEF);
        TOruRef<IVxlQuery> query(def ? def->getQuery() : nullptr);
        TOruRef<IVxlBuffer> element(query ? query->getBuffer() : nullptr);
        EXPECT_TRUE(element) << attrs;
        // The caller takes over the returned node; the tests hold it in a TOruRef.
        CVxlBuffer* node = new CVxlBuffer(1);
        node->read(element.get());
        return node;
    }
    // Makes n point features on the x axis, 10 units apart from 0, so the expected extents can be
    // worked out by hand. nullTail is handed to the cursor to make it return null rows after the
    // real ones.
    MemCursor* points(int n, int nullTail = 0) {
        std::vector<IOruRow*> rows;
        for (int i = 0; i < n; ++i) {
            TOruRef<IOruFeatureGeometry> g(makePoint(10.0 * i, 0));
            rows.push_back(makeFeature({{"name", "p"}}, g.get()));
        }
        return new MemCursor(rows, nullTail);
    }

    TOruRef<Properties> props;
    TOruRef<FeatureClassLayer> layer;
};

TEST_F(BuffersTest, ABufferSurroundsTheRowsRead) {
    TOruRef<CVxlBuffer> b(buffer("distance=\"2\""));
    TOruRef<MemCursor> cursor(points(3));
    TOruRef<IOruPolygon> polygon(layer->buildBuffer(props.get(), 1, cursor.get(), 0, b.get()));
    ASSERT_TRUE(polygon);
    TOruRef<IOruEnvelope> env(polygon->getEnvelope());
    EXPECT_NEAR(env->getMinX(), -2, 1e-6);
    // The points lie at 0, 10 and 20, so a distance of 2 reaches from -2 to 22 and is 4 high. The
    // envelope must span all three circles, which do not touch each other.
    EXPECT_NEAR(env->getMinX() + env->getWidth(), 22, 1e-6);
    EXPECT_NEAR(env->getHeight(), 4, 1e-6);
    // A successful run logs something too, so the check that follows looks for the limit message
    // by name instead of expecting an empty log.
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(countLogged("msgMS_E_IMAGEFEATURELIMIT_HIT"), 0);
}

// The limit is reached with the row that would be the third, so a limit of n buffers n - 1 rows
// and logs the message once.
TEST_F(BuffersTest, AFeatureLimitOfThreeBuffersTwoFeatures) {
    TOruRef<CVxlBuffer> b(buffer("distance=\"2\""));
    TOruRef<MemCursor> cursor(points(5));
    TOruRef<IOruPolygon> polygon(layer->buildBuffer(props.get(), 1, cursor.get(), 3, b.get()));
    ASSERT_TRUE(polygon);
    TOruRef<IOruEnvelope> env(polygon->getEnvelope());
    EXPECT_NEAR(env->getMinX() + env->getWidth(), 12, 1e-6); // points 0 and 10 only
    EXPECT_EQ(countLogged("msgMS_E_IMAGEFEATURELIMIT_HIT"), 1);
    // The third row is not even fetched: reading stops after two calls.
    EXPECT_EQ(cursor->nextCalls, 2);
    // Zero and negative limits mean no limit, so all five rows are read.
    for (int limit : {0, -1}) {
        TOruRef<MemCursor> all(points(5));
        TOruRef<IOruPolygon> p(layer->buildBuffer(props.get(), 1, all.get(), limit, b.get()));
        EXPECT_EQ(all->nextCalls, 5) << limit;
    }
}

// An empty cursor gives a null polygon, and both methods that take the polygon have to accept it.
TEST_F(BuffersTest, NoRowsNoPolygonAndNothingDrawn) {
    TOruRef<CVxlBuffer> b(buffer("distance=\"2\""));
    TOruRef<MemCursor> none(points(0));
    TOruRef<IOruPolygon> polygon(layer->buildBuffer(props.get(), 1, none.get(), 0, b.get()));
    EXPECT_FALSE(polygon);
    // A null polygon handed on draws nothing and does not fail.
    RendererParser parser;
    TOruRef<IVxlRenderer> element(
        renderer("<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL /></SIMPLERENDERER>"));
    TOruRef<IOruSymbolRenderer> r(parser.parse(props.get(), *display.get(), element.get(), 3));
    ASSERT_TRUE(r);
    layer->drawBuffer(*display.get(), props.get(), nullptr, r.get());
    EXPECT_TRUE(drawn->features.empty());
    TOruRef<LayerCollection> layers(new LayerCollection());
    layer->searchWithBuffer(props.get(), b.get(), nullptr, r.get(), *layers.get(),
                            COruUString(u"t"));
    EXPECT_TRUE(drawn->features.empty());
}

// One real row is followed by null rows. Reading must end on its own, and the row read before them
// still gives a polygon.
TEST_F(BuffersTest, ACursorOfNullRowsEnds) {
    TOruRef<CVxlBuffer> b(buffer("distance=\"2\""));
    TOruRef<MemCursor> broken(points(1, -1));
    TOruRef<IOruPolygon> polygon(layer->buildBuffer(props.get(), 1, broken.get(), 0, b.get()));
    EXPECT_TRUE(polygon);
    // One call for the real row and 64 for nulls, after which the loop gives up. Changing that
    // bound in buildBuffer changes this number.
    EXPECT_EQ(broken->nextCalls, 1 + 64);
}

TEST_F(BuffersTest, TheBufferIsDrawnWithTheRenderersSymbolsForIt) {
    TOruRef<CVxlBuffer> b(buffer("distance=\"1\""));
    TOruRef<MemCursor> cursor(points(1));
    TOruRef<IOruPolygon> polygon(layer->buildBuffer(props.get(), 1, cursor.get(), 0, b.get()));
    ASSERT_TRUE(polygon);
    RendererParser parser;
    TOruRef<IVxlRenderer> element(
        renderer("<GROUPRENDERER><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL /></SIMPLERENDERER>"
                 "<SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL "
                 "/></SIMPLELABELRENDERER></GROUPRENDERER>"));
    TOruRef<IOruSymbolRenderer> r(parser.parse(props.get(), *display.get(), element.get(), 1));
    ASSERT_TRUE(r);
    layer->drawBuffer(*display.get(), props.get(), polygon.get(), r.get());
    // The group's two renderers add to a single drawn feature, which carries both the polygon
    // symbol and the label, instead of drawing the buffer twice.
    ASSERT_EQ(drawn->features.size(), 1u);
    // The renderer was parsed with 1, yet the buffer is drawn as type 3, so the type used for
    // drawing is not the one given to parse.
    EXPECT_EQ(drawn->featureTypes, std::vector<int>{3});
    EXPECT_EQ(drawn->features[0].symbols.size(), 1u);
    EXPECT_TRUE(drawn->features[0].label);
    EXPECT_EQ(drawn->flushes, 1);
    EXPECT_EQ(r->getLastFeatureCount(), -1); // the buffer is no counted feature
}

TEST_F(BuffersTest, AnUnknownTargetLayerIsReported) {
    TOruRef<CVxlBuffer> b(buffer("distance=\"1\""));
    TOruRef<MemCursor> cursor(points(1));
    TOruRef<IOruPolygon> polygon(layer->buildBuffer(props.get(), 1, cursor.get(), 0, b.get()));
    RendererParser parser;
    TOruRef<IVxlRenderer> element(
        renderer("<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL /></SIMPLERENDERER>"));
    TOruRef<IOruSymbolRenderer> r(parser.parse(props.get(), *display.get(), element.get(), 3));
    TOruRef<LayerCollection> layers(new LayerCollection());
    // The polygon is a real one here, so only the target's absence from the empty collection can
    // stop the drawing. The buffer must not be drawn in its place.
    layer->searchWithBuffer(props.get(), b.get(), polygon.get(), r.get(), *layers.get(),
                            COruUString(u"nowhere"));
    EXPECT_EQ(countLogged("msgMS_E_BUFTARGETNOTFOUND"), 1);
    EXPECT_TRUE(drawn->features.empty());
}

} // namespace
