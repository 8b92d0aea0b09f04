// The extract's map properties as a request gives them: defaults, the
// envelope and its polygons, coordinate systems, the layer list, the image
// size, clipping; and what a request gives that cannot be used.

#include <gtest/gtest.h>

#include "COruCoordSys.h"
#include "CVxlQuery.h"
#include "CVxlSpatialQuery.h"
#include "ExtentES.h"
#include "ExtractTestKit.h"
#include "HostTestKit.h"
#include "IOruEnvelope.h"
#include "IOruPolygon.h"
#include "IVxlDocument.h"
#include "IVxlGetExtract.h"
#include "IVxlProperties.h"
#include "LayerDefPropertiesCollectionES.h"
#include "LayerDefPropertiesES.h"
#include "OruTestText.h"
#include "PropertiesES.h"
#include "VxlIds.h"

// The fixture stays outside the anonymous namespace: tests derive from it.
class PropertiesESTest : public ::testing::Test {
  protected:
    // The properties of a GET_EXTRACT with this PROPERTIES content.
    TOruRef<PropertiesES> parsed(const std::string& inner) {
        // The reference takes over the one that parseDocument hands out, so the document is
        // released when the helper returns, and the properties must stand without it from then on.
        TOruRef<IVxlDocument> doc(
            extest::parseDocument(hosttest::velxml("<REQUEST><GET_EXTRACT><PROPERTIES>" + inner +
                                                   "</PROPERTIES></GET_EXTRACT></REQUEST>")));
        EXPECT_TRUE(doc) << inner;
        TOruRef<PropertiesES> p(new PropertiesES());
        // A text that does not parse has already failed the expectation above. The fresh, unparsed
        // object goes back instead of null, so callers can use the result without a check of their
        // own.
        if (!doc)
            return p;
        TOruRef<IVxlGetExtract> e = oruQuery<IVxlGetExtract>(doc.get(), VXL_IID_GETEXTRACT);
        TOruRef<IVxlProperties> element(e ? e->getProperties() : nullptr);
        // parse gives 1 even for content that cannot be used, as the cases of
        // WhatCannotBeUsedIsNoted show. What went wrong is told by getErrorKey alone, so a caller
        // has to ask for it.
        EXPECT_EQ(p->parse(element.get()), 1);
        return p;
    }
    // A member, so Xerces is up before a test body starts and ends only after the body's local
    // references are gone.
    extest::XercesScope xerces;
};

TEST_F(PropertiesESTest, DefaultsEnvelopeAndPixelSize) {
    TOruRef<PropertiesES> p(parsed("<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"400\" maxy=\"300\" />"));
    EXPECT_EQ(p->getScreenWidth(), 400);
    EXPECT_EQ(p->getScreenHeight(), 300);
    EXPECT_EQ(p->getDPI(), 96.0);
    // The envelope is as wide as the image, so a pixel covers 400 / 400 = 1 map unit.
    EXPECT_EQ(p->getPixelSize(), 1.0);
    EXPECT_EQ(p->getErrorKey(), nullptr);
    TOruRef<ExtentES> e(p->getExtent());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->maxx, 400.0);
    // The polygon is the rectangle; no projected one without systems.
    TOruRef<IOruPolygon> poly(p->getEnvelopePolygon());
    ASSERT_TRUE(poly);
    TOruRef<IOruEnvelope> env(poly->getEnvelope());
    EXPECT_EQ(env->getWidth(), 400.0);
    EXPECT_FALSE(TOruRef<IOruPolygon>(p->getProjectedEnvelopePolygon()));
    EXPECT_FALSE(p->hasCoordSys());
    // The start value is neither 0 nor 1, so a value written by getClip can be told from one left
    // alone. The return value says whether clipping was set at all, the argument receives the
    // setting.
    int clip = 7;
    EXPECT_EQ(p->getClip(clip), 0);
    p->setClip(0);
    EXPECT_EQ(p->getClip(clip), 1);
    EXPECT_EQ(clip, 0);
    // Any nonzero setting reads back as 1: 5 goes in, 1 comes out.
    p->setClip(5);
    EXPECT_EQ(p->getClip(clip), 1);
    EXPECT_EQ(clip, 1);
}

TEST_F(PropertiesESTest, ImageSizeAndCoordinateSystems) {
    TOruRef<PropertiesES> p(
        parsed("<ENVELOPE minx=\"-20\" miny=\"-36\" maxx=\"52\" maxy=\"38\" />"
               "<IMAGESIZE width=\"800\" height=\"600\" dpi=\"120\" />"
               "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />"));
    EXPECT_EQ(p->getScreenWidth(), 800);
    EXPECT_EQ(p->getScreenHeight(), 600);
    EXPECT_EQ(p->getDPI(), 120.0);
    ASSERT_TRUE(p->hasCoordSys());
    // The envelope is in the filter system (4326) and is projected into the feature system (3857).
    // Its 72 degrees of longitude become about 8,015,003 metres, so a pixel of the 800 is about
    // 10,019 metres wide, not 72 / 800 = 0.09 degrees.
    TOruRef<ExtentES> projected(p->getProjectedExtent());
    ASSERT_TRUE(projected);
    // The lower left corner, converted in place by GDAL as a second opinion on the projection.
    double x = -20, y = -36;
    ASSERT_TRUE(extest::ogrToWebMercator(x, y));
    EXPECT_NEAR(projected->minx, x, 1e-3);
    EXPECT_NEAR(projected->miny, y, 1e-3);
    // The pixel size is measured on the projected extent.
    EXPECT_NEAR(p->getPixelSize(), (projected->maxx - projected->minx) / 800, 1e-9);
    EXPECT_TRUE(TOruRef<IOruPolygon>(p->getProjectedEnvelopePolygon()));
    // A null system changes nothing.
    TOruRef<IOruCoordSys> before(p->getFeatureCoordSys());
    p->setFeatureCoordSys(nullptr);
    TOruRef<IOruCoordSys> after(p->getFeatureCoordSys());
    EXPECT_EQ(before.get(), after.get());
    // A copy shares what it holds.
    TOruRef<PropertiesES> copy(static_cast<PropertiesES*>(p->clone()));
    TOruRef<ExtentES> shared(copy->getProjectedExtent());
    // The same object, not an equal one: a change made to the extent through the copy would show
    // in the original too.
    EXPECT_EQ(shared.get(), projected.get());
}

TEST_F(PropertiesESTest, WhatCannotBeUsedIsNoted) {
    struct Case {
        const char* inner;
        const char* key;
    } cases[] = {
        {"<FEATURECOORDSYS id=\"999999\" />", "msgINVALIDCOORDSYS"},
        {"<FILTERCOORDSYS string=\"not a system\" />", "msgINVALIDCOORDSYS"},
        // A projection that fails is not hidden by a datum that works.
        {"<FEATURECOORDSYS id=\"999999\" datumtransformid=\"1241\" />", "msgINVALIDCOORDSYS"},
        {"<IMAGESIZE width=\"0\" height=\"300\" />", "msgBADIMAGESIZE"},
        {"<IMAGESIZE width=\"400\" height=\"300\" dpi=\"-1\" />", "msgBADIMAGESIZE"},
        {"<ENVELOPE minx=\"10\" miny=\"0\" maxx=\"0\" maxy=\"10\" />", "msgBADENVELOPE"},
    };
    for (const Case& c : cases) {
        TOruRef<PropertiesES> p(parsed(c.inner));
        // An assertion here ends the whole test, so the cases after the first one without a key
        // are not run.
        ASSERT_NE(p->getErrorKey(), nullptr) << c.inner;
        EXPECT_STREQ(p->getErrorKey(), c.key) << c.inner;
        EXPECT_FALSE(p->hasCoordSys()) << c.inner;
    }
}

TEST_F(PropertiesESTest, LayerList) {
    // nodefault without a definition is no list at all.
    TOruRef<PropertiesES> none(parsed("<LAYERLIST nodefault=\"true\" />"));
    EXPECT_FALSE(TOruRef<LayerDefPropertiesCollectionES>(none->getLayerList()));

    // Roads has only an id, Rivers only a name and Lakes both, so each way of finding a layer is
    // tried on its own.
    TOruRef<PropertiesES> p(parsed(
        "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"Roads\" visible=\"false\" />"
        "<LAYERDEF name=\"Rivers\"><SPATIALQUERY where=\"a = 1\" featurelimit=\"10\" />"
        "</LAYERDEF><LAYERDEF name=\"Lakes\" id=\"water\"><QUERY where=\"b = 2\" /></LAYERDEF>"
        "</LAYERLIST>"));
    TOruRef<LayerDefPropertiesCollectionES> list(p->getLayerList());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getCount(), 3);
    EXPECT_EQ(list->getNoDefault(), 1);
    // By id or by name, letter case ignored.
    TOruRef<LayerDefPropertiesES> roads(list->FindLayer(U("x"), U("roads")));
    ASSERT_TRUE(roads);
    EXPECT_EQ(roads->getVisible(), 0);
    TOruRef<LayerDefPropertiesES> rivers(list->FindLayer(U("RIVERS"), U("")));
    ASSERT_TRUE(rivers);
    // Without a visible attribute a layer counts as visible.
    EXPECT_EQ(rivers->getVisible(), 1);
    TOruRef<CVxlQuery> q(rivers->getQuery());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->getFeatureLimit(), 10);
    // The SPATIALQUERY is held as a plain query, and the cast gives its spatial side back.
    EXPECT_TRUE(TOruRef<CVxlSpatialQuery>(q->castToSpatialQuery()));
    TOruRef<LayerDefPropertiesES> lakes(list->FindLayer(U("nothing"), U("WATER")));
    ASSERT_TRUE(lakes);
    EXPECT_EQ(utf8(lakes->getName()), "Lakes");
    EXPECT_TRUE(TOruRef<LayerDefPropertiesES>(list->FindName(U("lakes"))));
    EXPECT_TRUE(TOruRef<LayerDefPropertiesES>(list->FindId(U("water"))));
    // An empty name or id matches nothing.
    EXPECT_FALSE(TOruRef<LayerDefPropertiesES>(list->FindId(U(""))));
    // Roads has no name and Rivers no id, so a missing attribute must not count as equal to an
    // empty argument.
    EXPECT_FALSE(TOruRef<LayerDefPropertiesES>(list->FindLayer(U(""), U(""))));
    TOruRef<LayerDefPropertiesCollectionES> copy(
        static_cast<LayerDefPropertiesCollectionES*>(list->clone()));
    EXPECT_EQ(copy->getCount(), 3);
    EXPECT_EQ(copy->getNoDefault(), 1);
}
