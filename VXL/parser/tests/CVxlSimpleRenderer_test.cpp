/*
 * Checks the renderer that wraps a single symbol: which child element becomes the symbol, what is
 * written back, and which status a bad document gives. The table runs through the shared row
 * checker with the generic reader, and a separate test reads one document and looks at ids, tag
 * name, symbol and reference count.
 */
#include <gtest/gtest.h>

#include <string>

#include "CVxlSimpleRenderer.h"
#include "IVxlSymbol.h"
#include "VxlRendererTest.h"

namespace {

// Columns are the XML, prefix, status and written text, then the text without server paths and the
// text after removePrefix, null where no different text is expected. The first child element
// decides alone: with EXACT before a valid SIMPLELINESYMBOL the result is VXL_SYMBOL_UNKNOWN, not
// a search for the next symbol.
const RendererCase kSimpleRendererCases[] = {
    {"<SIMPLERENDERER><SIMPLELINESYMBOL width='2' color='1,2,3'/></SIMPLERENDERER>", u"",
     VXL_SUCCESS,
     "<SIMPLERENDERER>\r\n<SIMPLELINESYMBOL color=\"1,2,3\" width=\"2\" />\r\n"
     "</SIMPLERENDERER>\r\n",
     nullptr, nullptr},
    // Lower-case tags are written in upper case; text and comments before the
    // symbol are skipped; a second symbol is ignored.
    {"<simplerenderer>\n  <!-- c -->text<simplepolygonsymbol boundary='true'/>"
     "<SIMPLELINESYMBOL width='9'/></simplerenderer>",
     u"", VXL_SUCCESS,
     "<SIMPLERENDERER>\r\n<SIMPLEPOLYGONSYMBOL boundary=\"true\" />\r\n</SIMPLERENDERER>\r\n",
     nullptr, nullptr},
    // The server path of a raster symbol only with flag 1.
    {"<SIMPLERENDERER><RASTERMARKERSYMBOL url='http://h/m.png' image='/srv/m.png'/>"
     "</SIMPLERENDERER>",
     u"", VXL_SUCCESS,
     "<SIMPLERENDERER>\r\n<RASTERMARKERSYMBOL url=\"http://h/m.png\" image=\"/srv/m.png\" />\r\n"
     "</SIMPLERENDERER>\r\n",
     "<SIMPLERENDERER>\r\n<RASTERMARKERSYMBOL url=\"http://h/m.png\" />\r\n"
     "</SIMPLERENDERER>\r\n",
     nullptr},
    // The prefix reaches the symbol; removePrefix is passed on.
    {"<SIMPLERENDERER><TRUETYPEMARKERSYMBOL character='66' anglefield='ROT'/></SIMPLERENDERER>",
     u"WORLD.CITIES", VXL_SUCCESS,
     "<SIMPLERENDERER>\r\n<TRUETYPEMARKERSYMBOL character=\"66\" "
     "anglefield=\"WORLD.CITIES.ROT\" />\r\n</SIMPLERENDERER>\r\n",
     nullptr,
     "<SIMPLERENDERER>\r\n<TRUETYPEMARKERSYMBOL character=\"66\" anglefield=\"ROT\" />\r\n"
     "</SIMPLERENDERER>\r\n"},
    // Failures: no child element, a child that is no symbol, a failing symbol.
    {"<SIMPLERENDERER/>", u"", VXL_SIMPLERENDERER_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    {"<SIMPLERENDERER> text only <!-- x --></SIMPLERENDERER>", u"",
     VXL_SIMPLERENDERER_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    {"<SIMPLERENDERER><EXACT/><SIMPLELINESYMBOL/></SIMPLERENDERER>", u"", VXL_SYMBOL_UNKNOWN,
     nullptr, nullptr, nullptr},
    {"<SIMPLERENDERER><SHIELDSYMBOL/></SIMPLERENDERER>", u"", VXL_SHIELDSYMBOL_TYPENOTFOUND,
     nullptr, nullptr, nullptr},
};

TEST(CVxlSimpleRenderer, RoundTrips) {
    for (const RendererCase& k : kSimpleRendererCases)
        vxlCheckRendererCase(k, vxlReadAs<CVxlSimpleRenderer>);
}

TEST(CVxlSimpleRenderer, ContractAndTagName) {
    VxlTestContext c;
    VxlTestDom dom("<simplerenderer><SIMPLELINESYMBOL/></simplerenderer>");
    COruUString prefix;
    TOruRef<CVxlSimpleRenderer> r(new CVxlSimpleRenderer(prefix, c.ctx));
    ASSERT_EQ(r->read(dom.root()), VXL_SUCCESS);
    // The getter keeps the spelling that was read, although writing uses upper case.
    EXPECT_EQ(vxlUtf8(*r->getTagName()), "simplerenderer");
    EXPECT_EQ(r->getRendererType(), VXL_IID_SIMPLERENDERER);
    for (long id : {24L, 9000L, 9021L, 9022L}) {
        TOruRef<IOruObject> o(r->queryInterface(id));
        // Compares addresses, not just non-null: each id has to lead to the same IOruObject,
        // reached here by way of IVxlSimpleRenderer.
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(static_cast<IVxlSimpleRenderer*>(r.get())))
            << id;
    }
    for (long id : {9034L, 9037L, 9023L, 0L})
        EXPECT_EQ(r->queryInterface(id), nullptr) << id;
    // Cloning is expected to give null, so there is nothing to release.
    EXPECT_EQ(r->clone(), nullptr);
    TOruRef<IVxlSymbol> s(r->getSymbol());
    ASSERT_NE(s.get(), nullptr);
    EXPECT_EQ(s->getSymbolType(), VXL_IID_SIMPLELINESYMBOL);
    // The symbol goes back before the count is compared with 1.
    s.reset();
    EXPECT_EQ(r->getRefCount(), 1);
}

} // namespace
