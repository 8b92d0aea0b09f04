/*
 * Checks the two renderers that contain other renderers: groups and scale-dependent ones.
 * Documents go through createRenderer, which builds the tree by element name, or straight into a
 * scale-dependent renderer by way of readScaled. The tests follow what a container hands down to
 * its children, namely the field prefix, the resolution and the flag that controls image paths,
 * and how scale bounds are converted on output. The last test makes sure that very deep nesting is
 * refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "CMapUnits.h"
#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlGroupRenderer.h"
#include "CVxlScaleDependentRenderer.h"
#include "VxlRendererFactory.h"
#include "VxlRendererTest.h"

namespace {

// The macros are string literals, so the compiler joins them with the text around them and they
// fit into constant tables. The _OUT forms are what the matching input is written as, with double
// quotes and line ends.
#define SYM "<SIMPLEMARKERSYMBOL type='circle'/>"
#define SYM_OUT "<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n"
#define SIMPLE "<SIMPLERENDERER>" SYM "</SIMPLERENDERER>"
#define SIMPLE_OUT "<SIMPLERENDERER>\r\n" SYM_OUT "</SIMPLERENDERER>\r\n"

// After the status come three expected texts: as read, with the flag that drops the image path,
// and with the prefix removed again. An unknown element before the child is skipped by a group but
// fails a scale-dependent renderer, even if a good renderer follows it. A failing child passes its
// own status up through either container.
const RendererCase kGroups[] = {
    {"<GROUPRENDERER/>", u"", VXL_GROUPRENDERER_RENDERERNOTFOUND, nullptr, nullptr, nullptr},
    // Elements that name no renderer are skipped and do not count.
    {"<GROUPRENDERER><FOO/></GROUPRENDERER>", u"", VXL_GROUPRENDERER_RENDERERNOTFOUND, nullptr,
     nullptr, nullptr},
    {"<grouprenderer><FOO/>text" SIMPLE "</grouprenderer>", u"", VXL_SUCCESS,
     "<GROUPRENDERER>\r\n" SIMPLE_OUT "</GROUPRENDERER>\r\n", nullptr, nullptr},
    // A failing child ends the read with its code (the first child goes with the group).
    {"<GROUPRENDERER>" SIMPLE "<SIMPLERENDERER/></GROUPRENDERER>", u"",
     VXL_SIMPLERENDERER_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    // Nested groups, the prefix handed down and removed again.
    {"<GROUPRENDERER>" SIMPLE "<GROUPRENDERER><VALUEMAPRENDERER lookupfield='K'/>"
     "<SIMPLELABELRENDERER field='N'><TEXTSYMBOL/></SIMPLELABELRENDERER></GROUPRENDERER>"
     "</GROUPRENDERER>",
     u"T", VXL_SUCCESS,
     "<GROUPRENDERER>\r\n" SIMPLE_OUT "<GROUPRENDERER>\r\n"
     "<VALUEMAPRENDERER lookupfield=\"T.K\">\r\n</VALUEMAPRENDERER>\r\n"
     "<SIMPLELABELRENDERER field=\"T.N\">\r\n<TEXTSYMBOL />\r\n</SIMPLELABELRENDERER>\r\n"
     "</GROUPRENDERER>\r\n</GROUPRENDERER>\r\n",
     nullptr,
     "<GROUPRENDERER>\r\n" SIMPLE_OUT "<GROUPRENDERER>\r\n"
     "<VALUEMAPRENDERER lookupfield=\"K\">\r\n</VALUEMAPRENDERER>\r\n"
     "<SIMPLELABELRENDERER field=\"N\">\r\n<TEXTSYMBOL />\r\n</SIMPLELABELRENDERER>\r\n"
     "</GROUPRENDERER>\r\n</GROUPRENDERER>\r\n"},
    // The flag reaches the symbols of the children.
    {"<GROUPRENDERER><SIMPLERENDERER><RASTERMARKERSYMBOL url='u' image='/p'/></SIMPLERENDERER>"
     "</GROUPRENDERER>",
     u"", VXL_SUCCESS,
     "<GROUPRENDERER>\r\n<SIMPLERENDERER>\r\n<RASTERMARKERSYMBOL url=\"u\" image=\"/p\" />\r\n"
     "</SIMPLERENDERER>\r\n</GROUPRENDERER>\r\n",
     "<GROUPRENDERER>\r\n<SIMPLERENDERER>\r\n<RASTERMARKERSYMBOL url=\"u\" />\r\n"
     "</SIMPLERENDERER>\r\n</GROUPRENDERER>\r\n",
     nullptr},
    // Scale-dependent renderers without a usable child.
    {"<SCALEDEPENDENTRENDERER lower='1:100'/>", u"", VXL_SCALEDEPENDENTRENDERER_RENDERERNOTFOUND,
     nullptr, nullptr, nullptr},
    {"<SCALEDEPENDENTRENDERER><FOO/>" SIMPLE "</SCALEDEPENDENTRENDERER>", u"",
     VXL_SCALEDEPENDENTRENDERER_RENDERERNOTFOUND, nullptr, nullptr, nullptr},
    {"<SCALEDEPENDENTRENDERER><SIMPLERENDERER/></SCALEDEPENDENTRENDERER>", u"",
     VXL_SIMPLERENDERER_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    // Without bounds; the child gets the prefix.
    {"<scaledependentrenderer><VALUEMAPRENDERER lookupfield='K'/></scaledependentrenderer>", u"T",
     VXL_SUCCESS,
     "<SCALEDEPENDENTRENDERER>\r\n<VALUEMAPRENDERER lookupfield=\"T.K\">\r\n"
     "</VALUEMAPRENDERER>\r\n</SCALEDEPENDENTRENDERER>\r\n",
     nullptr,
     "<SCALEDEPENDENTRENDERER>\r\n<VALUEMAPRENDERER lookupfield=\"K\">\r\n"
     "</VALUEMAPRENDERER>\r\n</SCALEDEPENDENTRENDERER>\r\n"},
};

// Puts the arguments in the order that vxlCheckRendererCase calls with, so the rows test the
// choice of the class by element name along with the reading.
int viaFactory(xercesc::DOMElement* e, COruUString& prefix, CContext* ctx, IVxlRenderer*& out) {
    return createRenderer(e, out, prefix, ctx);
}

TEST(CVxlGroupRenderers, RoundTrips) {
    for (const RendererCase& k : kGroups)
        vxlCheckRendererCase(k, viaFactory);
}

// Reads a scale-dependent renderer with the map units METERS at 96 dpi.
TOruRef<CVxlScaleDependentRenderer> readScaled(VxlTestContext& c, const char* xml) {
    COruUString meters("METERS");
    // The units belong to the context, not to the renderer, so they have to be set there for a
    // ratio such as 1:24000 to come out in metres per pixel.
    TOruRef<CMapUnits> units(c.ctx->getMapUnits());
    units->setMapUnits(meters);
    units.reset();
    // The document is local and is gone when the function returns, while the renderer lives on.
    // What the tests read from the renderer later can't depend on the document any more.
    VxlTestDom dom(xml);
    COruUString prefix;
    TOruRef<CVxlScaleDependentRenderer> r(new CVxlScaleDependentRenderer(prefix, c.ctx));
    EXPECT_EQ(r->read(dom.root()), VXL_SUCCESS) << xml;
    return r;
}

TEST(CVxlGroupRenderers, ScaleBoundsInEveryForm) {
    VxlTestContext c;
    TOruRef<CVxlScaleDependentRenderer> r(readScaled(
        c, "<SCALEDEPENDENTRENDERER lower='1:24000'>" SIMPLE "</SCALEDEPENDENTRENDERER>"));
    // 24000 / 96 inches = 6.35 metres per pixel.
    EXPECT_EQ(vxlRendererText(r.get()), "<SCALEDEPENDENTRENDERER lower=\"6.35\">\r\n" SIMPLE_OUT
                                        "</SCALEDEPENDENTRENDERER>\r\n");
    // Twice the resolution halves the size of a pixel: 24000 / 192 inches are 3.175 metres.
    EXPECT_EQ(vxlRendererText2(r.get(), 192.0, 1),
              "<SCALEDEPENDENTRENDERER lower=\"3.175\">\r\n" SIMPLE_OUT
              "</SCALEDEPENDENTRENDERER>\r\n");
    // With this switch on, the text with a resolution keeps the ratio form. It has no effect on
    // the plain text, which is checked again below.
    r->useRFinOutput(true);
    EXPECT_EQ(vxlRendererText2(r.get(), 96.0, 1),
              "<SCALEDEPENDENTRENDERER lower=\"1:24000\">\r\n" SIMPLE_OUT
              "</SCALEDEPENDENTRENDERER>\r\n");
    // toString keeps the pixel size, getLower the text as read.
    EXPECT_EQ(vxlRendererText(r.get()), "<SCALEDEPENDENTRENDERER lower=\"6.35\">\r\n" SIMPLE_OUT
                                        "</SCALEDEPENDENTRENDERER>\r\n");
    EXPECT_EQ(vxlUtf8(r->getLower()->getString()), "1:24000");
    EXPECT_FALSE(r->getUpper()->isSet());

    // Only upper: no lower attribute in either form.
    r = readScaled(c, "<SCALEDEPENDENTRENDERER upper='2.5'>" SIMPLE "</SCALEDEPENDENTRENDERER>");
    // A bound given as a plain number is already a pixel size and is written unchanged.
    EXPECT_EQ(vxlRendererText(r.get()), "<SCALEDEPENDENTRENDERER upper=\"2.5\">\r\n" SIMPLE_OUT
                                        "</SCALEDEPENDENTRENDERER>\r\n");
    // At 96 dpi both ways of writing agree, which is also the resolution behind the plain text.
    EXPECT_EQ(vxlRendererText2(r.get(), 96.0, 1), vxlRendererText(r.get()));

    // A "*" lower with a relative upper: the upper's form decides, lower reads 0.
    r = readScaled(c, "<SCALEDEPENDENTRENDERER lower='*8000' upper='1:50000'>" SIMPLE
                      "</SCALEDEPENDENTRENDERER>");
    std::string text = vxlRendererText(r.get());
    // 50000 / 96 inches are 13.229166... metres. Searching backwards from position 0 only tests
    // how the text begins, so the last digits, which depend on rounding, are left out of the
    // comparison.
    EXPECT_EQ(text.rfind("<SCALEDEPENDENTRENDERER lower=\"0\" upper=\"13.22916666666", 0), 0u)
        << text;

    // Markup-free output even for a bound that is no number (it reads as 0).
    r = readScaled(c,
                   "<SCALEDEPENDENTRENDERER lower='&lt;x&gt;'>" SIMPLE "</SCALEDEPENDENTRENDERER>");
    // The search starts behind the opening bracket of the tag. The next bracket must be that of
    // the child element; an earlier one would come from the bound's text.
    EXPECT_EQ(vxlRendererText(r.get()).find('<', 1),
              vxlRendererText(r.get()).find("<SIMPLERENDERER"));
}

// Both arguments have to pass through two containers: the resolution turns the bound into 3.175,
// and the flag 0 removes the image path from the symbol at the innermost level.
TEST(CVxlGroupRenderers, GroupHandsResolutionAndFlagToNestedScaleDependent) {
    VxlTestContext c;
    COruUString meters("METERS");
    TOruRef<CMapUnits> units(c.ctx->getMapUnits());
    units->setMapUnits(meters);
    units.reset();
    VxlTestDom dom("<GROUPRENDERER><SCALEDEPENDENTRENDERER lower='1:24000'>"
                   "<SIMPLERENDERER><RASTERMARKERSYMBOL url='u' image='/p'/></SIMPLERENDERER>"
                   "</SCALEDEPENDENTRENDERER></GROUPRENDERER>");
    COruUString prefix;
    TOruRef<IVxlRenderer> r;
    ASSERT_EQ(createRenderer(dom.root(), vxlOut(r), prefix, c.ctx), VXL_SUCCESS);
    EXPECT_EQ(vxlRendererText2(r.get(), 192.0, 0),
              "<GROUPRENDERER>\r\n<SCALEDEPENDENTRENDERER lower=\"3.175\">\r\n"
              "<SIMPLERENDERER>\r\n<RASTERMARKERSYMBOL url=\"u\" />\r\n</SIMPLERENDERER>\r\n"
              "</SCALEDEPENDENTRENDERER>\r\n</GROUPRENDERER>\r\n");
    // The plain text afterwards shows 6.35 and the image path again, so writing with other
    // settings changes nothing in the tree.
    EXPECT_EQ(vxlRendererText(r.get()),
              "<GROUPRENDERER>\r\n<SCALEDEPENDENTRENDERER lower=\"6.35\">\r\n"
              "<SIMPLERENDERER>\r\n<RASTERMARKERSYMBOL url=\"u\" image=\"/p\" />\r\n"
              "</SIMPLERENDERER>\r\n</SCALEDEPENDENTRENDERER>\r\n</GROUPRENDERER>\r\n");

    TOruRef<IVxlGroupRenderer> g = oruQuery<IVxlGroupRenderer>(r.get(), 9023);
    ASSERT_NE(g.get(), nullptr);
    TOruRef<COruObjectList> children(g->getRenderers());
    ASSERT_EQ(children->getCount(), 1);
    // The list returns its entries as general objects. The static_cast is not checked at run time
    // and relies on the entries being IVxlRenderer objects; the query after it then asks for the
    // exact kind.
    TOruRef<IOruObject> o(children->getAt(0));
    TOruRef<IVxlScaleDependentRenderer> sd = oruQuery<IVxlScaleDependentRenderer>(
        static_cast<IVxlRenderer*>(o.get()), VXL_IID_SCALEDEPENDENTRENDERER);
    ASSERT_NE(sd.get(), nullptr);
    EXPECT_EQ(sd->getRendererType(), VXL_IID_SCALEDEPENDENTRENDERER);
    // The same walk goes one level further, to show that the scale-dependent renderer hands out
    // its own child and not itself.
    TOruRef<IVxlRenderer> inner(sd->getRenderer());
    ASSERT_NE(inner.get(), nullptr);
    EXPECT_EQ(inner->getRendererType(), VXL_IID_SIMPLERENDERER);
}

// Both containers answer to the common ids 24, 9000 and 9021 and to the one that getRendererType
// returns. The three ids below must give null for both of them.
TEST(CVxlGroupRenderers, QueryInterfaceChains) {
    VxlTestContext c;
    struct {
        const char* xml;
        long own;
    } rows[] = {
        {"<GROUPRENDERER>" SIMPLE "</GROUPRENDERER>", VXL_IID_GROUPRENDERER},
        {"<SCALEDEPENDENTRENDERER>" SIMPLE "</SCALEDEPENDENTRENDERER>",
         VXL_IID_SCALEDEPENDENTRENDERER},
    };
    for (const auto& row : rows) {
        VxlTestDom dom(row.xml);
        COruUString prefix;
        TOruRef<IVxlRenderer> r;
        ASSERT_EQ(createRenderer(dom.root(), vxlOut(r), prefix, c.ctx), VXL_SUCCESS);
        EXPECT_EQ(r->getRendererType(), row.own);
        for (long id : {24L, 9000L, 9021L, row.own}) {
            TOruRef<IOruObject> o(r->queryInterface(id));
            EXPECT_NE(o.get(), nullptr) << id;
        }
        for (long id : {9034L, 9022L, 9037L})
            EXPECT_EQ(r->queryInterface(id), nullptr) << id;
    }
}

// Nesting far deeper than any real request answers with a status instead of
// exhausting the stack, for groups, scale-dependent renderers and a mix.
TEST(CVxlGroupRenderers, DeepNestingIsRefusedWithAStatus) {
    // Depth counts repetitions of the opening text. The mixed row opens two elements each time, so
    // it nests 10000 elements, as many as the last row.
    const struct {
        const char* open;
        const char* close;
        int depth;
    } rows[] = {
        {"<GROUPRENDERER>", "</GROUPRENDERER>", 5000},
        {"<SCALEDEPENDENTRENDERER>", "</SCALEDEPENDENTRENDERER>", 5000},
        {"<GROUPRENDERER><SCALEDEPENDENTRENDERER>", "</SCALEDEPENDENTRENDERER></GROUPRENDERER>",
         5000},
        {"<GROUPRENDERER>", "</GROUPRENDERER>", 10000},
    };
    for (const auto& row : rows) {
        std::string xml;
        for (int i = 0; i < row.depth; ++i)
            xml += row.open;
        // A valid renderer sits in the middle. Without it the read could fail because a container
        // is empty, and the test would say nothing about depth.
        xml += SIMPLE;
        for (int i = 0; i < row.depth; ++i)
            xml += row.close;
        VxlTestContext c;
        VxlTestDom dom(xml);
        // The document itself must parse, so that the status checked below comes from
        // createRenderer and not from the parser.
        ASSERT_NE(dom.root(), nullptr);
        COruUString prefix;
        // A plain pointer is used here because nothing may come back. After a refusal it must be
        // null, which leaves the caller nothing to release.
        IVxlRenderer* r = nullptr;
        EXPECT_EQ(createRenderer(dom.root(), r, prefix, c.ctx), VXL_FAILURE) << row.open;
        EXPECT_EQ(r, nullptr);
    }
    // A nesting as deep as real configurations go still reads.
    std::string xml;
    // The other side of the limit: 20 groups around one simple renderer must still be accepted, so
    // the limit can't be set below that.
    for (int i = 0; i < 20; ++i)
        xml += "<GROUPRENDERER>";
    xml += SIMPLE;
    for (int i = 0; i < 20; ++i)
        xml += "</GROUPRENDERER>";
    VxlTestContext c;
    VxlTestDom dom(xml);
    COruUString prefix;
    TOruRef<IVxlRenderer> r;
    ASSERT_EQ(createRenderer(dom.root(), vxlOut(r), prefix, c.ctx), VXL_SUCCESS);
}

} // namespace
