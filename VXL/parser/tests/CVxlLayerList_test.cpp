/*
 * Checks how layer definitions and layer lists are parsed and written back. Two tables pair an XML
 * input with the status the read must give and, where the output matters, the exact text written.
 * One loop per table sends its rows through vxlReadWrite over a context they share. Two further
 * tests call read directly, because getters, queryInterface and the state left behind by a failed
 * read do not show in written text.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlLayerDef.h"
#include "CVxlLayerList.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Both forms are spliced into rows by literal concatenation. The input has single quotes; the
// output has double quotes and a line break after each tag, as the writer gives them.
#define SIMPLE "<SIMPLERENDERER><SIMPLELINESYMBOL width='2'/></SIMPLERENDERER>"
#define SIMPLE_OUT "<SIMPLERENDERER>\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</SIMPLERENDERER>\r\n"

// A null third field means that only the status is compared. Attributes are written in a fixed
// order whatever the input order: visible, id, type, name in the second row come out as name,
// type, id, visible. An empty name and id count as missing, as the fourth row shows.
const VxlCase kLayerDefs[] = {
    {"<LAYERDEF id='1' visible='true'/>", VXL_SUCCESS, "<LAYERDEF id=\"1\" visible=\"true\"/>\r\n"},
    {"<layerdef visible='false' id='1' type='featureclass' name='Roads'/>", VXL_SUCCESS,
     "<LAYERDEF name=\"Roads\" type=\"featureclass\" id=\"1\" visible=\"false\"/>\r\n"},
    {"<LAYERDEF visible='true'/>", VXL_LAYERDEF_NAMEIDNOTFOUND, nullptr},
    {"<LAYERDEF name='' id=''/>", VXL_LAYERDEF_NAMEIDNOTFOUND, nullptr},
    // The query before the renderer, whatever the document order.
    {"<LAYERDEF id='1'>" SIMPLE "<SPATIALQUERY where='A=1'/></LAYERDEF>", VXL_SUCCESS,
     "<LAYERDEF id=\"1\">\r\n<SPATIALQUERY subfields=\"\" where=\"A=1\" "
     ">\r\n</SPATIALQUERY>\r\n" SIMPLE_OUT "</LAYERDEF>\r\n"},
    // The first renderer counts; a raster renderer is not one of the layer's.
    {"<LAYERDEF id='1'><RASTER_RENDERER/>" SIMPLE
     "<VALUEMAPRENDERER/><QUERY where='A=1'/><QUERY where='B=2'/></LAYERDEF>",
     VXL_SUCCESS,
     "<LAYERDEF id=\"1\">\r\n<QUERY subfields=\"\" where=\"A=1\" >\r\n</QUERY>\r\n" SIMPLE_OUT
     "</LAYERDEF>\r\n"},
    {"<LAYERDEF id='1'><RASTER_RENDERER/></LAYERDEF>", VXL_SUCCESS, "<LAYERDEF id=\"1\"/>\r\n"},
    // Failing children.
    {"<LAYERDEF id='1'><SIMPLERENDERER/></LAYERDEF>", VXL_SIMPLERENDERER_SYMBOLNOTFOUND, nullptr},
    {"<LAYERDEF id='1'><QUERY><DENSIFY/></QUERY></LAYERDEF>", VXL_DENSIFY_TOLERANCENOTFOUND,
     nullptr},
    // The name is kept as received; written escaped so no markup gets through.
    {"<LAYERDEF name='A &amp; B\"/&gt;&lt;x'/>", VXL_SUCCESS,
     "<LAYERDEF name=\"A &amp; B&quot;/&gt;&lt;x\"/>\r\n"},
};

TEST(CVxlLayerDef, Cases) {
    VxlTestContext c;
    for (const VxlCase& k : kLayerDefs) {
        std::string written;
        // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the streamed XML
        // tells which row it was.
        EXPECT_EQ(vxlReadWrite<CVxlLayerDef>(c.ctx, k.xml, written), k.status) << k.xml;
        if (k.written) {
            EXPECT_EQ(written, k.written) << k.xml;
        }
    }
}

TEST(CVxlLayerDef, KeepsTheNameAsReceived) {
    VxlTestContext c;
    VxlTestDom dom("<LAYERDEF name='A &amp; B'>" SIMPLE "<QUERY/></LAYERDEF>");
    TOruRef<CVxlLayerDef> def(new CVxlLayerDef(c.ctx));
    ASSERT_EQ(def->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(def->getName()->getString()), "A & B");
    EXPECT_FALSE(def->getID()->isSet());
    TOruRef<IVxlQuery> q(def->getQuery());
    ASSERT_NE(q.get(), nullptr);
    q.reset();
    TOruRef<IVxlRenderer> r(def->getRenderer());
    ASSERT_NE(r.get(), nullptr);
    r.reset();
    TOruRef<IOruObject> o(def->queryInterface(VXL_IID_LAYERDEF));
    // The cast makes both sides IOruObject pointers; conversion to a base class can change an
    // address, so the identity check compares like with like.
    EXPECT_EQ(o.get(), static_cast<IOruObject*>(def.get()));
    o.reset();
    // An interface the definition does not have gives null, so there is no reference to release
    // here.
    EXPECT_EQ(def->queryInterface(VXL_IID_LAYER), nullptr);
}

// A value that is not accepted, such as order='1', is dropped without failing the read, while an
// accepted one keeps its spelling, so FALSE stays FALSE. Each attribute is written with a space on
// both sides, hence the two spaces between neighbours. The unknown child X is skipped, but a
// failing definition, or a failing renderer inside one, gives its own status to the whole list.
const VxlCase kLayerLists[] = {
    {"<LAYERLIST/>", VXL_SUCCESS, "<LAYERLIST>\r\n</LAYERLIST>\r\n"},
    {"<layerlist nodefault='true'/>", VXL_SUCCESS,
     "<LAYERLIST nodefault=\"true\" >\r\n</LAYERLIST>\r\n"},
    {"<LAYERLIST dynamicfirst='FALSE' nodefault='true' order='true'/>", VXL_SUCCESS,
     "<LAYERLIST order=\"true\"  nodefault=\"true\"  dynamicfirst=\"FALSE\" >\r\n"
     "</LAYERLIST>\r\n"},
    {"<LAYERLIST order='1'/>", VXL_SUCCESS, "<LAYERLIST>\r\n</LAYERLIST>\r\n"},
    {"<LAYERLIST><LAYERDEF id='1'/><X/><layerdef name='b' visible='false'/></LAYERLIST>",
     VXL_SUCCESS,
     "<LAYERLIST>\r\n<LAYERDEF id=\"1\"/>\r\n<LAYERDEF name=\"b\" visible=\"false\"/>\r\n"
     "</LAYERLIST>\r\n"},
    {"<LAYERLIST><LAYERDEF id='1'/><LAYERDEF/></LAYERLIST>", VXL_LAYERDEF_NAMEIDNOTFOUND, nullptr},
    {"<LAYERLIST><LAYERDEF id='1'><VALUEMAPRENDERER/></LAYERDEF></LAYERLIST>",
     VXL_VALUEMAPRENDERER_LOOKUPFIELDNOTFOUND, nullptr},
};

TEST(CVxlLayerList, Cases) {
    VxlTestContext c;
    for (const VxlCase& k : kLayerLists) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlLayerList>(c.ctx, k.xml, written), k.status) << k.xml;
        if (k.written) {
            EXPECT_EQ(written, k.written) << k.xml;
        }
    }
}

// Reading stops at the first definition that fails. Ids 1 and 2 are stored, the third has neither
// name nor id, and id 4 is not reached, so the count is 2 and not 3.
TEST(CVxlLayerList, FailedDefinitionLeavesTheEarlierOnes) {
    VxlTestContext c;
    VxlTestDom dom("<LAYERLIST order='true'><LAYERDEF id='1'/><LAYERDEF id='2'/>"
                   "<LAYERDEF type='x'/><LAYERDEF id='4'/></LAYERLIST>");
    TOruRef<CVxlLayerList> list(new CVxlLayerList(c.ctx));
    EXPECT_EQ(list->read(dom.root()), VXL_LAYERDEF_NAMEIDNOTFOUND);
    TOruRef<COruObjectList> defs(list->getLayerDefs());
    EXPECT_EQ(defs->getCount(), 2);
    defs.reset();
    // The list's own attributes survive the failure too: order was given and is kept, nodefault
    // was absent and stays unset.
    EXPECT_TRUE(list->getOrder()->getBool());
    EXPECT_FALSE(list->getNoDefault()->isSet());
    TOruRef<IOruObject> o(list->queryInterface(VXL_IID_LAYERLIST));
    EXPECT_EQ(o.get(), static_cast<IOruObject*>(list.get()));
}

} // namespace
