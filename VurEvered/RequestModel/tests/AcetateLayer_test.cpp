// Acetate layers: objects in map units and in layout pixels, their symbols,
// alignment, scale ranges and coordinate systems, and what they hand the
// renderer object.

#include <cfloat>

#include "AcetateLayer.h"
#include "COruCoordSys.h"
#include "COruObjectList.h"
#include "CVxlLayer.h"
#include "Display.h"
#include "Extent.h"
#include "GIGraphic.h"
#include "GraphicObject.h"
#include "GraphicObjectCollection.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPointCollection.h"
#include "IVxlAcetateObject.h"
#include "IVxlAcetatePoint.h"
#include "IVxlGetImage.h"
#include "IVxlLayer.h"
#include "LayerCollection.h"
#include "LayoutManager.h"
#include "ModelTestKit.h"
#include "NorthArrowSymbol.h"
#include "OruTestText.h"
#include "Properties.h"
#include "ResourceDispenser.h"
#include "ScaleBarSymbol.h"
#include "TextMarkerSymbol.h"
#include "VxlIds.h"

using namespace modeltest;

namespace {

// Each code is a vertical part plus a horizontal part: 256 top, 512 bottom, 1024 centre; 1 left, 2
// right, 4 centre. So 258 is top and right. A 50 by 20 object at (10, 10) in a 400 by 300 layout
// then gets x = 400 - 50 - 10 = 340 and y = 300 - 20 - 10 = 270. Centring adds 200 and 150 and
// takes no account of the object's size.
TEST(LayoutManagerTest, ObjectsArePlacedFromTheEdgesTheirAlignmentNames) {
    struct Case {
        int alignment;
        double x, y;
    } cases[] = {
        {258, 340, 270},  // top_right: 10 pixels from the top and right edges
        {1028, 210, 160}, // center: half the layout added
        {513, 10, 10},    // bottom_left: as given
        {257, 10, 270},   // top_left
        {514, 340, 10},   // bottom_right
        {1025, 10, 160},  // center_left
        {516, 210, 10},   // bottom_center
    };
    for (const Case& c : cases) {
        CLayoutManager layout(c.alignment, 400, 300);
        // alignXY changes x and y in place, so each case needs fresh starting values.
        double x = 10, y = 10;
        layout.alignXY(50, 20, 0, 0, x, y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.alignment;
        EXPECT_DOUBLE_EQ(y, c.y) << c.alignment;
    }
    CLayoutManager shifted(513, 400, 300);
    double x = 10, y = 10;
    // The offsets are added with their sign after alignment: 10 - 3 = 7 and 10 + 4 = 14.
    shifted.alignXY(50, 20, -3, 4, x, y);
    EXPECT_DOUBLE_EQ(x, 7);
    EXPECT_DOUBLE_EQ(y, 14);
    EXPECT_EQ(shifted.alignFeature(1, 1, 0, 0, nullptr), nullptr);
}

// The first point of a drawn feature.
bool firstPoint(IOruFeature* feature, double& x, double& y) {
    // Each getter hands over a reference, which the TOruRef releases. A missing feature, an absent
    // point collection or an empty one gives false and leaves x and y unread, so callers assert
    // the result before they compare coordinates.
    TOruRef<IOruFeatureGeometry> g(feature ? feature->getGeometry() : nullptr);
    TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g.get(), ORU_IID_MULTIPOINT);
    TOruRef<IOruPointCollection> points(mp ? mp->getPoints() : nullptr);
    return points && points->getCount() > 0 && points->getXY(0, &x, &y);
}

// Gives each test its own resources, layer collection and properties on top of what ModelTest sets
// up. Tests draw through display and look at what arrived in drawn. A test that depends on
// positions or scales calls mapOf400x300 first, then builds its layer from an XML fragment with
// layer().
class AcetateTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        resources.reset(new ResourceDispenser(nullptr));
        layers.reset(new LayerCollection());
        props.reset(new Properties());
    }
    void TearDown() override {
        // The fixture lets go of its own objects first, while what the base class set up still
        // exists.
        resources.reset();
        layers.reset();
        props.reset();
        ModelTest::TearDown();
    }
    // The map: (0, 0)-(400, 300) map units on a 400 x 300 image, so that a
    // layout pixel is a map unit.
    void mapOf400x300() {
        props->setAllSizes(400, 300);
        props->setLayerImageSize(400, 300);
        TOruRef<Extent> e(new Extent(0, 0, 400, 300));
        props->setExtent(e.get());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(display->setBuffer(400, 300));
        drawn->setExtent(0, 0, 400, 300);
    }
    // An acetate layer read from the objects of a GET_IMAGE's LAYER.
    AcetateLayer* layer(const std::string& objects, const std::string& attributes = "") {
        // Wraps the fragment in a whole request, takes the first layer element out of it and
        // parses that into a new AcetateLayer. The caller owns the returned reference and should
        // put it in a TOruRef. The checks here are EXPECT because gtest's ASSERT cannot be used in
        // a function that returns a value, so after a failed check the layer is still returned.
        IVxlDocument* doc =
            parse(getImage("<PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />"
                           "</PROPERTIES><LAYER type=\"acetate\" name=\"notes\" id=\"n\" " +
                           attributes + ">" + objects + "</LAYER>"));
        TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(doc, VXL_IID_GETIMAGE);
        TOruRef<COruObjectList> list(image ? image->getLayers() : nullptr);
        COruPosition* pos = list ? list->getHeadPosition() : nullptr;
        TOruRef<IOruObject> first(pos ? list->getNext(pos) : nullptr);
        TOruRef<IVxlLayer> element = oruQuery<IVxlLayer>(first.get(), VXL_IID_LAYER);
        EXPECT_TRUE(element);
        AcetateLayer* acetate = new AcetateLayer();
        UErrorCode status = U_ZERO_ERROR;
        // The format is made for a fixed locale, so results do not hang on the default locale of
        // the machine.
        std::unique_ptr<icu::NumberFormat> format(
            icu::NumberFormat::createInstance(icu::Locale("en", "US"), status));
        acetate->setNumberFormat(format.get());
        EXPECT_EQ(acetate->parse(*display.get(), nullptr, *resources.get(), props.get(),
                                 *layers.get(), element.get()),
                  1);
        return acetate;
    }
    GraphicObject* object(AcetateLayer* acetate, int i) {
        TOruRef<GraphicObjectCollection> objects(acetate->getGObjCollection());
        TOruRef<IOruGraphicObject> o(objects->get(i));
        // take() gives the reference up to the caller, which has to hold it in a TOruRef of its
        // own.
        return static_cast<GraphicObject*>(o.take());
    }

    TOruRef<ResourceDispenser> resources;
    TOruRef<LayerCollection> layers;
    TOruRef<Properties> props;
};

// A layer's scale limits, as map units (here inches) per pixel and as
// relative scales at the request's 96 dpi, whichever form the request gave.
TEST_F(AcetateTest, ScaleLimitsAsExtentPerPixelAndAsRelativeScale) {
    mapOf400x300();
    props->setMapUnits(2);
    props->setDPI(96);
    // At 96 dpi with inches as map units, 1:960 is 960 / 96 = 10 inches a pixel. A plain 5 is
    // already units per pixel and gives 5 * 96 = 480. A starred 2000 is the extent across the 400
    // pixel width: 2000 / 400 = 5, again 480. Without limits the range runs from 0 to DBL_MAX.
    const struct {
        const char* attributes;
        double minEPP, maxEPP, minRF, maxRF;
    } cases[] = {
        {"minscale=\"1:960\" maxscale=\"1:9600\"", 10, 100, 960, 9600},
        {"minscale=\"5\" maxscale=\"50\"", 5, 50, 480, 4800},
        {"minscale=\"*2000\" maxscale=\"*4000\"", 5, 10, 480, 960},
        {"", 0, DBL_MAX, 0, DBL_MAX},
    };
    const std::string point = "<OBJECT units=\"database\"><POINT coords=\"1 1\">"
                              "<SIMPLEMARKERSYMBOL /></POINT></OBJECT>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        TOruRef<AcetateLayer> a(layer(point, c.attributes));
        EXPECT_NEAR(a->getMinScaleEPP(), c.minEPP, 1e-9);
        EXPECT_NEAR(a->getMinScaleRF(), c.minRF, 1e-9);
        // DBL_MAX means no upper limit. Whether a limit exists is compared first, and only real
        // limits are then compared by value.
        EXPECT_EQ(a->getMaxScaleEPP() == DBL_MAX, c.maxEPP == DBL_MAX);
        EXPECT_EQ(a->getMaxScaleRF() == DBL_MAX, c.maxRF == DBL_MAX);
        if (c.maxEPP != DBL_MAX) {
            EXPECT_NEAR(a->getMaxScaleEPP(), c.maxEPP, 1e-9);
            EXPECT_NEAR(a->getMaxScaleRF(), c.maxRF, 1e-9);
        }
    }
}

// A clone of a request's layers holds the same layers and service-model
// nodes, in lists of its own: what is added to or dropped from the first
// later leaves the clone as it was.
TEST_F(AcetateTest, CloneOfTheLayersKeepsItsOwnLists) {
    mapOf400x300();
    const std::string point = "<OBJECT units=\"database\"><POINT coords=\"1 1\">"
                              "<SIMPLEMARKERSYMBOL /></POINT></OBJECT>";
    TOruRef<AcetateLayer> first(layer(point));
    TOruRef<AcetateLayer> second(layer(point));
    layers->add(*first.get());
    TOruRef<CVxlLayer> node(new CVxlLayer(nullptr, nullptr, nullptr, 96));
    layers->addVxlLayer(node.get());

    // The clone is made between the two adds, so it should know the first layer and the node but
    // not the second layer.
    TOruRef<IOruObject> made(layers->clone());
    TOruRef<LayerCollection> copy = oruQuery<LayerCollection>(made.get(), ORU_IID_LAYERCOLLECTION);
    ASSERT_TRUE(copy);
    layers->add(*second.get());
    layers->deleteVxlLayerList();
    EXPECT_EQ(layers->getVxlLayerList()->getCount(), 0);

    // One more than the test added, with the added layer at index 1: an entry already stands at
    // index 0 before the first add. The same entry explains the 3 at the end, after two adds.
    ASSERT_EQ(copy->getCount(), 2);
    TOruRef<IMapLayer> held(copy->get(1));
    EXPECT_EQ(held.get(), static_cast<IMapLayer*>(first.get()));
    ASSERT_EQ(copy->getVxlLayerList()->getCount(), 1);
    // The node is compared by address: the lists are separate but their elements are shared, and
    // emptying the original's list must not drop the clone's reference.
    EXPECT_EQ(copy->getVxlLayerList()->get(0), node.get());
    EXPECT_EQ(layers->getCount(), 3);
}

TEST_F(AcetateTest, ObjectsInMapUnitsAreDrawnWhereTheyStand) {
    mapOf400x300();
    TOruRef<AcetateLayer> a(
        layer("<OBJECT units=\"database\"><POINT coords=\"100 50\"><SIMPLEMARKERSYMBOL "
              "color=\"255,0,0\" /></POINT></OBJECT>"
              "<OBJECT units=\"database\"><LINE coords=\"0 0;10 10\"><SIMPLELINESYMBOL />"
              "</LINE></OBJECT>"
              "<OBJECT units=\"database\"><POLYGON coords=\"0 0;0 5;5 5\"><SIMPLEPOLYGONSYMBOL "
              "/></POLYGON></OBJECT>"));
    TOruRef<GraphicObjectCollection> objects(a->getGObjCollection());
    ASSERT_EQ(objects->getCount(), 3);
    // Starts at a value no check expects, so the status compared below must have been written by
    // Draw.
    int status = -1;
    EXPECT_EQ(a->Draw(*display.get(), props.get(), *layers.get(), nullptr, status), 1);
    EXPECT_EQ(status, MAPLAYER_DRAWN);
    // The three objects have three kinds of geometry, yet the renderer object is told a feature
    // type once and flushed once: both belong to the layer, not to each object.
    EXPECT_EQ(drawn->featureTypes, std::vector<int>{0});
    EXPECT_EQ(drawn->flushes, 1);
    ASSERT_EQ(drawn->features.size(), 3u);
    double x = 0, y = 0;
    ASSERT_TRUE(firstPoint(drawn->features[0].feature.get(), x, y));
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 50);
    for (const DrawnFeature& d : drawn->features) {
        EXPECT_EQ(d.symbols.size(), 1u);
        EXPECT_FALSE(d.label);
    }
}

TEST_F(AcetateTest, PixelTextsArePlacedInTheLayoutAndCarriedIntoTheMap) {
    mapOf400x300();
    // The map extent differs from the layout: pixel (x, y) is map
    // (1000 + x * 2, 500 + y * 2).
    TOruRef<Extent> e(new Extent(1000, 500, 1800, 1100));
    props->setExtent(e.get());
    // Takes an origin and a size, where Extent takes two corners: 1800 - 1000 = 800 and 1100 - 500
    // = 600.
    drawn->setExtent(1000, 500, 800, 600);
    TOruRef<AcetateLayer> a(layer("<OBJECT units=\"pixel\" alignment=\"top_right\">"
                                  "<TEXT coords=\"10 10\" label=\"Hello\"><TEXTMARKERSYMBOL "
                                  "fontsize=\"12\" /></TEXT></OBJECT>"));
    TOruRef<GraphicObject> text(object(a.get(), 0));
    ASSERT_TRUE(text);
    TOruRef<IOruMapperSymbol> symbol(text->getSymbol());
    auto* marker = dynamic_cast<TextMarkerSymbol*>(symbol.get());
    ASSERT_TRUE(marker);
    EXPECT_EQ(utf8(marker->getText()), "Hello");
    double w = 0, h = 0, dx = 0, dy = 0;
    // The text's size depends on the font in use, so the expected positions below are worked out
    // from the measured size instead of fixed numbers.
    marker->getSize(w, h, dx, dy);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // In pixels the feature is the text's box: its point and the far corner.
    TOruRef<IOruFeature> box(text->getFeature());
    TOruRef<IOruFeatureGeometry> g(box->getGeometry());
    TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g.get(), ORU_IID_MULTIPOINT);
    ASSERT_TRUE(mp);
    TOruRef<IOruPointCollection> pts(mp->getPoints());
    ASSERT_EQ(pts->getCount(), 2);
    double x1 = 0, y1 = 0;
    pts->getXY(1, &x1, &y1);
    // The box still starts at the given (10, 10): alignment is not applied by parsing but when the
    // layer is drawn.
    EXPECT_DOUBLE_EQ(x1, 10 + w);
    EXPECT_DOUBLE_EQ(y1, 10 + h);

    int status = -1;
    a->Draw(*display.get(), props.get(), *layers.get(), nullptr, status);
    ASSERT_EQ(drawn->features.size(), 1u);
    double x = 0, y = 0;
    ASSERT_TRUE(firstPoint(drawn->features[0].feature.get(), x, y));
    // 10 pixels from the top and right edges, then into map units.
    EXPECT_NEAR(x, 1000 + (400 - w - 10 + dx) * 2, 1e-9);
    // With h = 20 and dy = 0, for instance, the layout y is 300 - 20 - 10 = 270, and the map y is
    // 500 + 270 * 2 = 1040.
    EXPECT_NEAR(y, 500 + (300 - h - 10 + dy) * 2, 1e-9);
}

TEST_F(AcetateTest, ObjectsWithoutASymbolDrawWhatTheyCan) {
    mapOf400x300();
    TOruRef<AcetateLayer> a(
        layer("<OBJECT units=\"database\"><NORTHARROW type=\"2\" size=\"40\" angle=\"15\" "
              "outline=\"1,2,3\" coords=\"3 4\" /></OBJECT>"
              // Pictures no service directory holds: no symbol comes of them.
              "<OBJECT units=\"pixel\"><POINT coords=\"5 5\"><RASTERMARKERSYMBOL "
              "image=\"/nowhere/pin.png\" /></POINT></OBJECT>"
              "<OBJECT units=\"database\"><POINT coords=\"7 8\"><RASTERMARKERSYMBOL "
              "image=\"/nowhere/pin.png\" /></POINT></OBJECT>"));
    TOruRef<GraphicObjectCollection> objects(a->getGObjCollection());
    // Objects whose symbol could not be made are still kept. They part ways only at drawing, where
    // a pixel object needs its symbol's size and a map object does not.
    ASSERT_EQ(objects->getCount(), 3);
    TOruRef<GraphicObject> arrow(object(a.get(), 0));
    TOruRef<IOruMapperSymbol> arrowSymbol(arrow->getSymbol());
    // The request names no symbol inside NORTHARROW; the element itself becomes one.
    EXPECT_TRUE(dynamic_cast<NorthArrowSymbol*>(arrowSymbol.get()));
    int status = -1;
    EXPECT_EQ(a->Draw(*display.get(), props.get(), *layers.get(), nullptr, status), 1);
    EXPECT_EQ(status, MAPLAYER_DRAWN);
    // The pixel point has no symbol to size it: it is left out; the map
    // point goes with an empty symbol list.
    ASSERT_EQ(drawn->features.size(), 2u);
    // The features arrive in the order of the objects, so index 0 is the arrow and index 1 the map
    // point.
    EXPECT_EQ(drawn->features[0].symbols.size(), 1u);
    EXPECT_TRUE(drawn->features[1].symbols.empty());
}

// An acetate point that lost its geometry: everything else comes from a
// parsed one.
class NoPlacePoint : public TOruObject<IVxlAcetatePoint, VXL_IID_ACETATEPOINT>,
                     public COruAllocated {
  public:
    explicit NoPlacePoint(IVxlAcetatePoint* real) : m_real(oruWithRef(real)) {}
    const COruUString* getTagName() override { return m_real->getTagName(); }
    void println() override {}
    void toString(COruUString& out, CFormatter* f) override { m_real->toString(out, f); }
    IOruMultiPoint* getPoint() override { return nullptr; }
    IVxlSymbol* getSymbol() override { return m_real->getSymbol(); }

  private:
    TOruRef<IVxlAcetatePoint> m_real;
};

// Passes everything on to a parsed object except the child, which it wraps so that the point has
// no geometry. The real object is held by reference for as long as the wrapper lives.
class NoPlaceObject : public TOruObject<IVxlAcetateObject, VXL_IID_ACETATEOBJECT>,
                      public COruAllocated {
  public:
    explicit NoPlaceObject(IVxlAcetateObject* real) : m_real(oruWithRef(real)) {}
    const COruUString* getTagName() override { return m_real->getTagName(); }
    void println() override {}
    void toString(COruUString& out, CFormatter* f) override { m_real->toString(out, f); }
    IVxlObject* getObject() override {
        TOruRef<IVxlObject> child(m_real->getObject());
        TOruRef<IVxlAcetatePoint> point =
            oruQuery<IVxlAcetatePoint>(child.get(), VXL_IID_ACETATEPOINT);
        // The new wrapper goes out with its first reference, which the caller releases as it would
        // for a real child. A child that is not a point gives null.
        return point ? new NoPlacePoint(point.get()) : nullptr;
    }
    // Still reports the type of the real object, so only the geometry is missing and the object
    // otherwise looks like an ordinary point.
    int getObjectType() override { return m_real->getObjectType(); }
    IVxlCoordSys* getCoordSys() override { return m_real->getCoordSys(); }
    CVxlAttrImpl* getUnits() override { return m_real->getUnits(); }
    CVxlAttrImpl* getLower() override { return m_real->getLower(); }
    CVxlAttrImpl* getUpper() override { return m_real->getUpper(); }
    CVxlAttrImpl* getAlignment() override { return m_real->getAlignment(); }

  private:
    TOruRef<IVxlAcetateObject> m_real;
};

TEST_F(AcetateTest, AnObjectWithoutGeometryIsKeptButDrawsNothing) {
    mapOf400x300();
    // The request is taken apart by hand here because layer() parses straight into an
    // AcetateLayer, which leaves no place to slip the wrapper in.
    IVxlDocument* doc =
        parse(getImage("<PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />"
                       "</PROPERTIES><LAYER type=\"acetate\" id=\"n\"><OBJECT units=\"database\">"
                       "<POINT coords=\"7 8\"><SIMPLEMARKERSYMBOL /></POINT></OBJECT></LAYER>"));
    TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(doc, VXL_IID_GETIMAGE);
    TOruRef<COruObjectList> list(image ? image->getLayers() : nullptr);
    ASSERT_TRUE(list);
    COruPosition* pos = list->getHeadPosition();
    TOruRef<IOruObject> first(list->getNext(pos));
    TOruRef<IVxlLayer> element = oruQuery<IVxlLayer>(first.get(), VXL_IID_LAYER);
    TOruRef<COruObjectList> objects(element->getObjects());
    COruPosition* at = objects->getHeadPosition();
    TOruRef<IOruObject> entry(objects->getNext(at));
    TOruRef<IVxlAcetateObject> real =
        oruQuery<IVxlAcetateObject>(entry.get(), VXL_IID_ACETATEOBJECT);
    ASSERT_TRUE(real);
    TOruRef<NoPlaceObject> broken(new NoPlaceObject(real.get()));

    TOruRef<GraphicObject> object(new GraphicObject());
    // Missing geometry is a warning, not a failure: parse gives 1, the symbol is kept and only the
    // feature stays null. draw must then cope with an object that has no feature.
    EXPECT_EQ(object->parse(*display.get(), props.get(), broken.get()), 1);
    EXPECT_EQ(countLogged("msgMS_W_ACETATEOBJECTNOGEOMETRY"), 1);
    TOruRef<IOruFeature> none(object->getFeature());
    EXPECT_FALSE(none);
    TOruRef<IOruMapperSymbol> symbol(object->getSymbol());
    EXPECT_TRUE(symbol);
    object->draw(*display.get(), props.get());
    EXPECT_TRUE(drawn->features.empty());

    // No object at all: refused with the same message.
    TOruRef<GraphicObject> nothing(new GraphicObject());
    EXPECT_EQ(nothing->parse(*display.get(), props.get(), nullptr), 0);
    // The count runs on from the first object, so 2 means one new message.
    EXPECT_EQ(countLogged("msgMS_W_ACETATEOBJECTNOGEOMETRY"), 2);
    nothing->draw(*display.get(), props.get());
    EXPECT_TRUE(drawn->features.empty());
}

TEST_F(AcetateTest, WithoutARendererObjectTheLayerStillCountsAsDrawn) {
    mapOf400x300();
    display->setRenderer(nullptr);
    TOruRef<AcetateLayer> a(
        layer("<OBJECT units=\"database\"><POINT coords=\"1 1\"><SIMPLEMARKERSYMBOL />"
              "</POINT></OBJECT>"));
    int status = -1;
    // The return value is 1 for both layers in this test, so only the status tells them apart.
    EXPECT_EQ(a->Draw(*display.get(), props.get(), *layers.get(), nullptr, status), 1);
    EXPECT_EQ(status, MAPLAYER_DRAWN);
    // A layer whose only object is of no kind the image service draws
    // holds nothing: without a renderer object its status says so.
    TOruRef<AcetateLayer> empty(new AcetateLayer());
    status = -1;
    EXPECT_EQ(empty->Draw(*display.get(), props.get(), *layers.get(), nullptr, status), 1);
    EXPECT_EQ(status, MAPLAYER_NOTHING_TO_DRAW_WITH);
}

TEST_F(AcetateTest, ScaleBarsFallBackOnUnknownUnits) {
    TOruRef<AcetateLayer> a(layer("<OBJECT units=\"pixel\"><SCALEBAR coords=\"10 10\" "
                                  "mapunits=\"furlongs\" scaleunits=\"leagues\" "
                                  "screenlength=\"120\" /></OBJECT>"
                                  "<OBJECT units=\"pixel\"><SCALEBAR coords=\"10 10\" "
                                  "mapunits=\"meters\" scaleunits=\"KILOMETERS\" "
                                  "distance=\"5\" /></OBJECT>"));
    // The second bar names units that are known, one of them in capitals, so a count of 1 for each
    // message shows that only the first bar was complained about.
    EXPECT_EQ(countLogged("msgMS_W_SCALEBARUNKNOWNMAPUNITS"), 1);
    EXPECT_EQ(countLogged("msgMS_W_SCALEBARUNKNOWNSCALEUNITS"), 1);
    TOruRef<GraphicObject> unknown(object(a.get(), 0));
    TOruRef<IOruMapperSymbol> s0(unknown->getSymbol());
    auto* bar = dynamic_cast<ScaleBarSymbol*>(s0.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getMapUnits(), 1);   // decimal degrees
    EXPECT_EQ(bar->getScaleUnits(), 6); // miles
    TOruRef<GraphicObject> known(object(a.get(), 1));
    TOruRef<IOruMapperSymbol> s1(known->getSymbol());
    auto* metric = dynamic_cast<ScaleBarSymbol*>(s1.get());
    ASSERT_TRUE(metric);
    // Checks only that the known units did not end up at the fallback values; their own codes are
    // not pinned down.
    EXPECT_NE(metric->getMapUnits(), 1);
    EXPECT_NE(metric->getScaleUnits(), 6);
}

TEST_F(AcetateTest, ObjectsKeepToTheirScaleRange) {
    mapOf400x300();
    props->setMapUnits(1);
    // One degree a pixel: far smaller than 1:1000.
    TOruRef<AcetateLayer> a(
        layer("<OBJECT units=\"database\" lower=\"1:10\" upper=\"1:1000\"><POINT "
              "coords=\"1 1\"><SIMPLEMARKERSYMBOL /></POINT></OBJECT>"));
    TOruRef<GraphicObject> o(object(a.get(), 0));
    EXPECT_EQ(o->isInScale(props.get()), 0);
    int status = -1;
    a->Draw(*display.get(), props.get(), *layers.get(), nullptr, status);
    // The range is tested when the layer is drawn: parsing kept the object, and it can still be
    // fetched above.
    EXPECT_TRUE(drawn->features.empty());
    EXPECT_EQ(status, MAPLAYER_DRAWN); // the layer holds an object
}

TEST_F(AcetateTest, AnObjectCoordinateSystemIsCarriedIntoTheMap) {
    mapOf400x300();
    // The map is in Web Mercator metres (3857), while the object states its own system in degrees
    // (4326), so its point has to be projected before it is drawn.
    TOruRef<COruCoordSys> merc(new COruCoordSys());
    merc->setCoordSysID(3857);
    props->setFeatureCoordSys(merc.get());
    TOruRef<AcetateLayer> a(
        layer("<OBJECT units=\"database\"><COORDSYS id=\"4326\" /><POINT coords=\"10 0\">"
              "<SIMPLEMARKERSYMBOL /></POINT></OBJECT>"));
    int status = -1;
    a->Draw(*display.get(), props.get(), *layers.get(), nullptr, status);
    ASSERT_EQ(drawn->features.size(), 1u);
    double x = 0, y = 0;
    ASSERT_TRUE(firstPoint(drawn->features[0].feature.get(), x, y));
    // One degree along the equator is about 111319.49 m in this projection, so 10 degrees give
    // 1113194.9, and the equator itself is y = 0. The result lies far outside the 400 unit wide
    // map, and the feature is handed over all the same.
    EXPECT_NEAR(x, 1113194.9, 1.0);
    EXPECT_NEAR(y, 0, 1e-6);
}

TEST_F(AcetateTest, TheLayerWritesItsObjectsBack) {
    TOruRef<AcetateLayer> a(layer("<OBJECT units=\"pixel\"><TEXT coords=\"1.5 2\" label=\"Hi\">"
                                  "<TEXTMARKERSYMBOL /></TEXT></OBJECT>"));
    COruUString info;
    a->getAcetateInfo(info, nullptr);
    // Only the start tag of the text is looked for, so what the layer writes around it may change.
    // Numbers must come back as they were given: 1.5 keeps its fraction and 2 gains none.
    EXPECT_NE(utf8(info).find("<TEXT coords=\"1.5 2\" label=\"Hi\">"), std::string::npos)
        << utf8(info);
    EXPECT_EQ(a->getType(), 3);
    // An acetate layer has no renderer of its own; the symbols come with its objects.
    EXPECT_EQ(a->getRenderer(), nullptr);
    TOruRef<IOruObject> asAcetate(a->queryInterface(ORU_IID_ACETATELAYER));
    EXPECT_TRUE(asAcetate);
}

} // namespace
