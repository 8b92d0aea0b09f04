/*
 * Reads drawing settings and data frames, two elements that build objects from their child
 * elements, and checks the text they write. Case tables cover statuses and output, where the
 * status of a failing child becomes that of the whole read. Separate tests then look at the
 * objects after such a failure, because children read up to that point remain available through
 * the getters.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlDataframe.h"
#include "CVxlDraw.h"
#include "CVxlDrawSeparateLayer.h"
#include "IVxlEnvelope.h"
#include "IVxlLayerList.h"
#include "IVxlScale.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

TEST(CVxlDrawSeparateLayer, Cases) {
    // The id is free text and is escaped on writing, whereas width and height must be numbers. A
    // width of 'wide' is therefore reported exactly like a missing one.
    vxlCheckCases<CVxlDrawSeparateLayer>({
        {"<SEPARATELAYER id='3' width='200' height='100.50'/>", VXL_SUCCESS,
         "<SEPARATELAYER id=\"3\" width=\"200\" height=\"100.5\" />\r\n"},
        {"<separatelayer height='1' width='2' id='a&amp;b'/>", VXL_SUCCESS,
         "<SEPARATELAYER id=\"a&amp;b\" width=\"2\" height=\"1\" />\r\n"},
        // The first missing attribute decides: id, width, height.
        {"<SEPARATELAYER/>", VXL_SEPARATELAYER_IDNOTFOUND, nullptr},
        {"<SEPARATELAYER width='1' height='1'/>", VXL_SEPARATELAYER_IDNOTFOUND, nullptr},
        {"<SEPARATELAYER id='1' width='wide' height='1'/>", VXL_SEPARATELAYER_WIDTHNOTFOUND,
         nullptr},
        {"<SEPARATELAYER id='1' width='1'/>", VXL_SEPARATELAYER_HEIGHTNOTFOUND, nullptr},
    });
}

// The map attribute is checked before any child. Unknown children such as X are skipped and not
// written, so that element closes itself; with separate layers it gets an end tag, and the blank
// before the closing bracket of the start tag is part of the expected text.
TEST(CVxlDraw, Cases) {
    vxlCheckCases<CVxlDraw>({
        {"<DRAW map='true'/>", VXL_SUCCESS, "<DRAW map=\"true\" />\r\n"},
        {"<draw map='FALSE'><X/></draw>", VXL_SUCCESS, "<DRAW map=\"FALSE\" />\r\n"},
        {"<DRAW/>", VXL_DRAW_MAPNOTFOUND, nullptr},
        // Children are not looked at without a map.
        {"<DRAW map='yes'><SEPARATELAYER/></DRAW>", VXL_DRAW_MAPNOTFOUND, nullptr},
        {"<DRAW map='true'><SEPARATELAYER id='1' width='10' height='20'/>"
         "<separatelayer id='2' width='1' height='2'/></DRAW>",
         VXL_SUCCESS,
         "<DRAW map=\"true\" >\r\n<SEPARATELAYER id=\"1\" width=\"10\" height=\"20\" />\r\n"
         "<SEPARATELAYER id=\"2\" width=\"1\" height=\"2\" />\r\n</DRAW>\r\n"},
        {"<DRAW map='true'><SEPARATELAYER id='1' width='1'/></DRAW>",
         VXL_SEPARATELAYER_HEIGHTNOTFOUND, nullptr},
    });
}

// Checks the list behind the written text in two states: no separate layer at all, and a second
// one that fails.
TEST(CVxlDraw, ListOnlyWithSeparateLayers) {
    VxlTestContext c;
    {
        VxlTestDom dom("<DRAW map='true'/>");
        TOruRef<CVxlDraw> d(new CVxlDraw(c.ctx));
        ASSERT_EQ(d->read(dom.root()), VXL_SUCCESS);
        // Without separate layers there is no list, not an empty one, so callers must test for
        // null before asking for a count.
        EXPECT_EQ(d->getSeparateLayers(), nullptr);
        EXPECT_TRUE(d->getMap()->getBool());
    }
    {
        VxlTestDom dom("<DRAW map='false'><SEPARATELAYER id='1' width='1' height='1'/>"
                       "<SEPARATELAYER id='2' width='1'/></DRAW>");
        TOruRef<CVxlDraw> d(new CVxlDraw(c.ctx));
        // The second layer lacks its height and decides the status. It is not added, so the list
        // below holds just the first.
        EXPECT_EQ(d->read(dom.root()), VXL_SEPARATELAYER_HEIGHTNOTFOUND);
        TOruRef<COruObjectList> list(d->getSeparateLayers());
        ASSERT_NE(list.get(), nullptr);
        EXPECT_EQ(list->getCount(), 1);
        TOruRef<IOruObject> first(list->getAt(0));
        // The list stores plain objects, so the interface is asked for and checked before the cast
        // to the layer type.
        TOruRef<IOruObject> asLayer(first->queryInterface(VXL_IID_DRAWSEPARATELAYER));
        ASSERT_NE(asLayer.get(), nullptr);
        auto* separate = static_cast<IVxlDrawSeparateLayer*>(asLayer.get());
        EXPECT_EQ(vxlUtf8(separate->getId()->getString()), "1");
        EXPECT_EQ(separate->getWidth()->getDouble(), 1.0);
        EXPECT_EQ(vxlUtf8(*separate->getTagName()), "SEPARATELAYER");
        asLayer.reset();
        first.reset();
        list.reset();
        TOruRef<IOruObject> o(d->queryInterface(VXL_IID_DRAW));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(d.get()));
    }
}

// Only minx varies, so the number in the output shows which of several envelopes was kept. The
// pieces are joined as adjacent string literals, so the argument has to be a literal too.
#define ENV(n) "<ENVELOPE minx='" n "' miny='0' maxx='9' maxy='9'/>"
#define ENV_OUT(n) "<ENVELOPE minx=\"" n "\" miny=\"0\" maxx=\"9\" maxy=\"9\" />\r\n"

// In the second row the children arrive in another order than they are written, and of the two
// envelopes the one with minx 2 replaces the one with minx 1. An empty data frame still gets a
// start and an end tag. A scale is checked for rf, then x, then y, so the first one missing gives
// the status.
TEST(CVxlDataframe, Cases) {
    vxlCheckCases<CVxlDataframe>({
        {"<DATAFRAME/>", VXL_SUCCESS, "<DATAFRAME>\r\n</DATAFRAME>\r\n"},
        // Written envelope, coordinate systems, scale, layer list; the last of a name wins.
        {"<dataframe id='main'><LAYERLIST><LAYERDEF id='1'/></LAYERLIST><FILTERCOORDSYS id='2'/>"
         "<FEATURECOORDSYS id='1'/>" ENV("1") ENV("2") "<X/></dataframe>",
         VXL_SUCCESS,
         "<DATAFRAME id=\"main\">\r\n" ENV_OUT(
             "2") "<FEATURECOORDSYS id=\"1\" />\r\n<FILTERCOORDSYS id=\"2\" />\r\n"
                  "<LAYERLIST>\r\n<LAYERDEF id=\"1\"/>\r\n</LAYERLIST>\r\n</DATAFRAME>\r\n"},
        {"<DATAFRAME><SCALE/></DATAFRAME>", VXL_SCALE_RFNOTFOUND, nullptr},
        {"<DATAFRAME><SCALE rf='1'/></DATAFRAME>", VXL_SCALE_XNOTFOUND, nullptr},
        {"<DATAFRAME><SCALE rf='1' x='2'/></DATAFRAME>", VXL_SCALE_YNOTFOUND, nullptr},
        {"<DATAFRAME><ENVELOPE minx='1'/></DATAFRAME>", VXL_ENVELOPE_MINYNOTFOUND, nullptr},
        {"<DATAFRAME><LAYERLIST><LAYERDEF/></LAYERLIST></DATAFRAME>", VXL_LAYERDEF_NAMEIDNOTFOUND,
         nullptr},
        {"<DATAFRAME><FEATURECOORDSYS/></DATAFRAME>", VXL_COORDSYS_INCORRECT, nullptr},
    });
}

// The layer list fails on a layer without name or id, after the envelope and the scale have been
// read.
TEST(CVxlDataframe, GettersAndFailedChildStays) {
    VxlTestContext c;
    VxlTestDom dom("<DATAFRAME id='d'>" ENV("1") "<SCALE rf='1000' x='1' y='2'/>"
                                                 "<LAYERLIST><LAYERDEF/></LAYERLIST></DATAFRAME>");
    TOruRef<CVxlDataframe> d(new CVxlDataframe(c.ctx));
    EXPECT_EQ(d->read(dom.root()), VXL_LAYERDEF_NAMEIDNOTFOUND);
    TOruRef<IVxlLayerList> list(d->getLayerList());
    // Even the failing child is kept, so a non-null list does not prove that the read succeeded;
    // only the status does.
    EXPECT_NE(list.get(), nullptr);
    list.reset();
    TOruRef<IVxlEnvelope> e(d->getEnvelope());
    ASSERT_NE(e.get(), nullptr);
    e.reset();
    TOruRef<IVxlScale> s(d->getScale());
    EXPECT_NE(s.get(), nullptr);
    s.reset();
    // Children that did not occur stay null and are not replaced by empty objects.
    EXPECT_EQ(d->getFeatureCoordSys(), nullptr);
    EXPECT_EQ(d->getFilterCoordSys(), nullptr);
    for (long id : {24L, 9000L, 9106L}) {
        TOruRef<IOruObject> o(d->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(d.get()));
    }
}

} // namespace

// The texts above belong to this file alone (test files are compiled in batches).
#undef ENV
#undef ENV_OUT
