/*
 * Checks what a legend read accepts, what its typed getters return and how the legend is written.
 * The written text follows the received element rather than the typed values, so attributes the
 * getters reject or do not know still come out. A legend layer, by contrast, writes a fixed tag of
 * its own. After the table of cases, direct tests cover attribute conversion, the layer list after
 * good and failed reads, and the use of a legend once its source document is gone.
 */
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include "COruObjectList.h"
#include "CVxlLegend.h"
#include "CVxlLegendLayer.h"
#include "VxlDom.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The text starts with one space and ends with a line break, and the tag keeps its letter case.
// Attributes come out in name order: title, width, extra become extra, title, width.
const VxlCase kLegends[] = {
    {"<LEGEND/>", VXL_SUCCESS, " <LEGEND/>\r\n"},
    // Written as received: unread attributes, rejected values and children too.
    {"<legend title='T' width='wide' extra='x'><LAYERS><LAYER id='1'/></LAYERS></legend>",
     VXL_SUCCESS,
     " <legend extra=\"x\" title=\"T\" width=\"wide\"><LAYERS><LAYER id=\"1\"/></LAYERS>"
     "</legend>\r\n"},
    {"<LEGEND><LAYERS><LAYER id='1'/><LAYER/></LAYERS></LEGEND>", VXL_LEGENDLAYER_IDNOTFOUND,
     nullptr},
    // Markup in values and text stays inside the element.
    {"<LEGEND title='&lt;/LEGEND&gt;&quot;'>&lt;x&gt;</LEGEND>", VXL_SUCCESS,
     " <LEGEND title=\"&lt;/LEGEND&gt;&quot;\">&lt;x&gt;</LEGEND>\r\n"},
};

TEST(CVxlLegend, Cases) {
    VxlTestContext c;
    for (const VxlCase& row : kLegends) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlLegend>(c.ctx, row.xml, written), row.status) << row.xml;
        if (row.written) {
            EXPECT_EQ(written, row.written) << row.xml;
        }
    }
}

TEST(CVxlLegend, EmptyLegendHasNothingSet) {
    VxlTestContext c;
    VxlTestDom dom("<LEGEND/>");
    TOruRef<CVxlLegend> l(new CVxlLegend(c.ctx));
    ASSERT_EQ(l->read(dom.root()), VXL_SUCCESS);
    // The braced list compiles because these getters all return the same pointer type, so
    // attributes of different kinds can be asked the same question in one loop.
    for (CVxlAttrImpl* a : {l->getTitle(), l->getFont(), l->getWidth(), l->getAntialiasing(),
                            l->getValueFontStyle(), l->getBackgroundColor()})
        EXPECT_FALSE(a->isSet());
    // Without a LAYERS child there is no list at all, and callers get null. An empty LAYERS
    // element gives a list with a count of 0 instead, as the LayerList test shows.
    EXPECT_EQ(l->getLegendLayers(), nullptr);
}

// One element covers the conversions by example. The width 200.7 is cut to 200 and the height -5
// is kept negative. The word yes is no boolean, so display stays unset. A doubled comma adds no
// part of its own: 255,,0,128 reads as 255, 0, 128. A colour with two parts, such as 1,2, is
// rejected.
TEST(CVxlLegend, AttributeTypes) {
    VxlTestContext c;
    VxlTestDom dom("<LEGEND title='Map' font='Arial' width='200.7' height='-5' autoextend='TRUE' "
                   "display='yes' backgroundcolor='255,,0,128' transcolor='1,2' cellspacing='3' "
                   "reverseorder='false' cansplit='true' splittext='..' columns='0' "
                   "swatchwidth='10' swatchheight='11' titlefontsize='12' layerfontsize='13' "
                   "valuefontsize='14' titlefontcolor='300,-1,0' layerfontcolor='0,0,0' "
                   "valuefontcolor='9,9,9' titlefontstyle='bold' layerfontstyle='italic' "
                   "valuefontstyle='regular' antialiasing='False'/>");
    TOruRef<CVxlLegend> l(new CVxlLegend(c.ctx));
    ASSERT_EQ(l->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(l->getTitle()->getString()), "Map");
    EXPECT_EQ(l->getWidth()->getInt(), 200);
    EXPECT_EQ(l->getHeight()->getInt(), -5);
    EXPECT_EQ(l->getAutoExtend()->getBool(), 1);
    EXPECT_FALSE(l->getDisplay()->isSet());
    unsigned char r, g, b;
    l->getBackgroundColor()->getColor(r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 128);
    EXPECT_FALSE(l->getTransColor()->isSet());
    l->getTitleFontColor()->getColor(r, g, b);
    EXPECT_EQ(r, 255); // held to 0..255, never wrapped
    EXPECT_EQ(g, 0);
    EXPECT_EQ(l->getColumns()->getInt(), 0);
    // Zero and unset are different states: columns='0' and antialiasing='False' both give 0 and
    // still count as set.
    EXPECT_TRUE(l->getColumns()->isSet());
    EXPECT_EQ(l->getValueFontSize()->getInt(), 14);
    EXPECT_EQ(vxlUtf8(l->getLayerFontStyle()->getString()), "italic");
    EXPECT_EQ(l->getAntialiasing()->getBool(), 0);
    EXPECT_TRUE(l->getAntialiasing()->isSet());
}

// The count is what the list holds after the read, whatever its status. In the last row a is
// stored, the empty id fails and c is not reached, which leaves 1. Tags match in any letter case.
TEST(CVxlLegend, LayerList) {
    VxlTestContext c;
    struct {
        const char* xml;
        int status;
        int count;
    } rows[] = {
        {"<LEGEND><LAYERS/></LEGEND>", VXL_SUCCESS, 0},
        {"<LEGEND><layers><layer id='a'/><X/><Layer id='b'/></layers></LEGEND>", VXL_SUCCESS, 2},
        {"<LEGEND><LAYERS><LAYER id='a'/><LAYER id=''/><LAYER id='c'/></LAYERS></LEGEND>",
         VXL_LEGENDLAYER_IDNOTFOUND, 1},
    };
    for (const auto& row : rows) {
        VxlTestDom dom(row.xml);
        TOruRef<CVxlLegend> l(new CVxlLegend(c.ctx));
        EXPECT_EQ(l->read(dom.root()), row.status) << row.xml;
        TOruRef<COruObjectList> layers(l->getLegendLayers());
        // The failing row must have a list as well; ASSERT stops the test before a null one is
        // dereferenced.
        ASSERT_NE(layers.get(), nullptr) << row.xml;
        EXPECT_EQ(layers->getCount(), row.count) << row.xml;
    }
}

// The tag is written in upper case whatever was read. The id holds a bare less-than sign once
// parsed, so it has to be escaped again or the output would not be well-formed.
TEST(CVxlLegendLayer, WritesLayerTag) {
    VxlTestContext c;
    std::string written;
    EXPECT_EQ(vxlReadWrite<CVxlLegendLayer>(c.ctx, "<layer id='a&lt;b'/>", written), VXL_SUCCESS);
    EXPECT_EQ(written, "<LAYER id=\"a&lt;b\"/>\r\n");
    EXPECT_EQ(vxlReadWrite<CVxlLegendLayer>(c.ctx, "<LAYER/>", written),
              VXL_LEGENDLAYER_IDNOTFOUND);
}

TEST(CVxlLegend, NodeAndTextOutliveRequestDocument) {
    // Xerces counts its Initialize calls, so this outer one keeps the library up until the
    // matching Terminate. The block between them closes first, which destroys the legend and the
    // node it holds while the library is still running.
    xercesc::XMLPlatformUtils::Initialize();
    {
        VxlTestContext c;
        TOruRef<CVxlLegend> l(new CVxlLegend(c.ctx));
        {
            // This document is destroyed at the end of the inner block, so the checks below can
            // pass only if the legend does not depend on it.
            VxlTestDom dom("<LEGEND title='T'><LAYERS><LAYER id='7'/></LAYERS></LEGEND>");
            ASSERT_EQ(l->read(dom.root()), VXL_SUCCESS);
        }
        // Parsing another document gives the memory of the first one a chance to be reused, which
        // would make a dangling node or text easier to notice.
        VxlTestDom next("<OTHER title='x'/>");
        icu::UnicodeString text;
        toString(text, l->getNode());
        EXPECT_EQ(vxlUtf8(text), "<LEGEND title=\"T\"><LAYERS><LAYER id=\"7\"/></LAYERS></LEGEND>");
        // The stored text has the leading space but not the line break that the written form ends
        // with; the node's own text has neither.
        EXPECT_EQ(vxlUtf8(l->getNodeString()->getString()),
                  " <LEGEND title=\"T\"><LAYERS><LAYER id=\"7\"/></LAYERS></LEGEND>");
        EXPECT_EQ(vxlUtf8(l->getTitle()->getString()), "T");
        for (long id : {24L, 9000L, 9070L}) {
            TOruRef<IOruObject> o(l->queryInterface(id));
            ASSERT_NE(o.get(), nullptr);
        }
        EXPECT_EQ(l->queryInterface(9069), nullptr);
    }
    xercesc::XMLPlatformUtils::Terminate();
}

} // namespace
