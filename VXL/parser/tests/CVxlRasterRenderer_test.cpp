/*
 * Feeds small XML documents to the raster renderer and compares the status and the exact text
 * written back. The table rows go through readRaster, which gives the shared row checker either a
 * filled renderer or a failure status. The other two tests build their own context, document and
 * renderer, read once, and then look at the output under several resolutions and flags, at the
 * entries behind the getters and at the interface ids answered. References handed out by the
 * getters have to be released before the last check compares the renderer's count with 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlRasterExact.h"
#include "CVxlRasterOther.h"
#include "CVxlRasterRange.h"
#include "CVxlRasterRenderer.h"
#include "VxlRendererTest.h"

namespace {

// Has the shape vxlCheckRendererCase takes as its reader. The prefix parameter is unnamed because
// the renderer is built from a context alone, so the first row can pass "T" without it showing up
// in the result. out is written on success only; after a failure the caller's pointer is as it
// was.
int readRaster(xercesc::DOMElement* e, COruUString&, CContext* ctx, IVxlRenderer*& out) {
    TOruRef<CVxlRasterRenderer> r(new CVxlRasterRenderer(ctx));
    int status = r->read(e);
    // take() passes the reference on to the caller. On a failure r still holds it and releases the
    // renderer at return.
    if (status == VXL_SUCCESS)
        out = r.take();
    return status;
}

// The prefix is ignored throughout; toString2 and removePrefix change nothing.
const RendererCase kRasterRendererCases[] = {
    {"<RASTER_RENDERER/>", u"T", VXL_SUCCESS, "<RASTER_RENDERER>\r\n</RASTER_RENDERER>\r\n",
     nullptr, nullptr},
    // Written EXACT, RANGE, OTHER whatever the order read; lower-case names
    // read; a second RASTER_OTHER (even a malformed one) and other elements ignored.
    {"<raster_renderer><RASTER_OTHER color='1,1,1'/><RASTER_RANGE lower='10' upper='20'/>"
     "<FOO/><raster_exact value='3'/><RASTER_OTHER transparency='x'><junk/></RASTER_OTHER>"
     "</raster_renderer>",
     u"", VXL_SUCCESS,
     "<RASTER_RENDERER>\r\n<RASTER_EXACT value=\"3\"/>\r\n"
     "<RASTER_RANGE lower=\"10\" upper=\"20\"/>\r\n<RASTER_OTHER color=\"1,1,1\" />\r\n"
     "</RASTER_RENDERER>\r\n",
     nullptr, nullptr},
    // Every attribute; doubles through the formatter, colours and texts as read.
    {"<RASTER_RENDERER><RASTER_EXACT label='one' transparency='0.50' color='255,0,000' "
     "value='1.0'/><RASTER_RANGE equality='upper' label='band' transparency='.25' color='1,2,3' "
     "upper='9' lower='2'/><RASTER_OTHER label='rest' transparency='1' color='9,9,9'/>"
     "</RASTER_RENDERER>",
     u"", VXL_SUCCESS,
     "<RASTER_RENDERER>\r\n"
     "<RASTER_EXACT value=\"1\" color=\"255,0,000\" transparency=\"0.5\" label=\"one\"/>\r\n"
     "<RASTER_RANGE lower=\"2\" upper=\"9\" color=\"1,2,3\" transparency=\"0.25\" "
     "label=\"band\" equality=\"upper\"/>\r\n"
     "<RASTER_OTHER color=\"9,9,9\" transparency=\"1\" label=\"rest\" />\r\n"
     "</RASTER_RENDERER>\r\n",
     nullptr, nullptr},
    // A colour that is not three numbers stays unset; the entry still reads.
    {"<RASTER_RENDERER><RASTER_EXACT value='1' color='255,0'/></RASTER_RENDERER>", u"", VXL_SUCCESS,
     "<RASTER_RENDERER>\r\n<RASTER_EXACT value=\"1\"/>\r\n</RASTER_RENDERER>\r\n", nullptr,
     nullptr},
    // Markup in texts comes back escaped.
    {"<RASTER_RENDERER><RASTER_RANGE lower='&lt;1' upper='2&quot;' equality='a&amp;b' "
     "label='&lt;b&gt;'/></RASTER_RENDERER>",
     u"", VXL_SUCCESS,
     "<RASTER_RENDERER>\r\n<RASTER_RANGE lower=\"&lt;1\" upper=\"2&quot;\" "
     "label=\"&lt;b&gt;\" equality=\"a&amp;b\"/>\r\n</RASTER_RENDERER>\r\n",
     nullptr, nullptr},
    // Required attributes.
    {"<RASTER_RENDERER><RASTER_EXACT/></RASTER_RENDERER>", u"", VXL_RASTEREXACT_VALUENOTFOUND,
     nullptr, nullptr, nullptr},
    {"<RASTER_RENDERER><RASTER_EXACT value='abc'/></RASTER_RENDERER>", u"",
     VXL_RASTEREXACT_VALUENOTFOUND, nullptr, nullptr, nullptr},
    {"<RASTER_RENDERER><RASTER_RANGE/></RASTER_RENDERER>", u"", VXL_RASTERRANGE_LOWERNOTFOUND,
     nullptr, nullptr, nullptr},
    {"<RASTER_RENDERER><RASTER_RANGE lower='a'/></RASTER_RENDERER>", u"",
     VXL_RASTERRANGE_UPPERNOTFOUND, nullptr, nullptr, nullptr},
    {"<RASTER_RENDERER><RASTER_EXACT value='1'/><RASTER_RANGE upper='2'/></RASTER_RENDERER>", u"",
     VXL_RASTERRANGE_LOWERNOTFOUND, nullptr, nullptr, nullptr},
};

// The error rows also fix how values are judged: RASTER_EXACT value='abc' counts as not found
// because the value has to be a number, while RASTER_RANGE lower='a' is accepted as text and the
// status names the missing upper instead.
TEST(CVxlRasterRenderer, RoundTrips) {
    for (const RendererCase& k : kRasterRendererCases)
        vxlCheckRendererCase(k, readRaster);
}

TEST(CVxlRasterRenderer, SameTextForEveryResolutionAndFlag) {
    // Declared first and therefore destroyed last, so the context outlives the renderer built on
    // it.
    VxlTestContext c;
    VxlTestDom dom("<RASTER_RENDERER><RASTER_EXACT value='2.5' transparency='0.3'/>"
                   "<RASTER_OTHER/></RASTER_RENDERER>");
    TOruRef<CVxlRasterRenderer> r(new CVxlRasterRenderer(c.ctx));
    ASSERT_EQ(r->read(dom.root()), VXL_SUCCESS);
    std::string text = vxlRendererText(r.get());
    // Compared byte for byte, so spacing counts: RASTER_OTHER has a blank before its slash even
    // without attributes, RASTER_EXACT has none.
    EXPECT_EQ(text, "<RASTER_RENDERER>\r\n<RASTER_EXACT value=\"2.5\" transparency=\"0.3\"/>\r\n"
                    "<RASTER_OTHER />\r\n</RASTER_RENDERER>\r\n");
    // Three resolutions times two flags make six calls, all expected to equal the plain text
    // above.
    for (double dpi : {0.0, 96.0, 300.0})
        for (int flag : {0, 1})
            EXPECT_EQ(vxlRendererText2(r.get(), dpi, flag), text) << dpi << " " << flag;
}

TEST(CVxlRasterRenderer, GettersAndQueryInterface) {
    VxlTestContext c;
    VxlTestDom dom("<RASTER_RENDERER><RASTER_EXACT value='7' label='a&lt;b'/>"
                   "<RASTER_RANGE lower='1' upper='5' color='1,2,3'/><RASTER_OTHER/>"
                   "</RASTER_RENDERER>");
    TOruRef<CVxlRasterRenderer> r(new CVxlRasterRenderer(c.ctx));
    ASSERT_EQ(r->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(r->getRendererType(), VXL_IID_RASTERRENDERER);
    for (long id : {24L, 9000L, 9021L, 9033L}) {
        // A non-null answer is a reference, so o takes it and releases it each round. The refused
        // ids below give null and need no holder.
        TOruRef<IOruObject> o(r->queryInterface(id));
        EXPECT_NE(o.get(), nullptr) << id;
    }
    for (long id : {9034L, 9029L, 9030L})
        EXPECT_EQ(r->queryInterface(id), nullptr) << id;

    TOruRef<COruObjectList> exacts(r->getExacts());
    ASSERT_EQ(exacts->getCount(), 1);
    TOruRef<IOruObject> o(exacts->getAt(0));
    TOruRef<IVxlRasterExact> exact = oruQuery<IVxlRasterExact>(o.get(), VXL_IID_RASTEREXACT);
    ASSERT_NE(exact.get(), nullptr);
    EXPECT_DOUBLE_EQ(exact->getValue()->getDouble(), 7.0);
    // The parser has already resolved the entity, so the getter returns the plain character.
    EXPECT_EQ(vxlUtf8(exact->getLabel()->getString()), "a<b");
    EXPECT_EQ(exact->queryInterface(VXL_IID_VALUEMAPOBJECT), nullptr);
    EXPECT_EQ(exact->queryInterface(VXL_IID_RENDERER), nullptr);
    TOruRef<IOruObject> base(exact->queryInterface(9000));
    EXPECT_NE(base.get(), nullptr);
    base.reset();
    exact.reset();
    exacts.reset();

    TOruRef<COruObjectList> ranges(r->getRanges());
    ASSERT_EQ(ranges->getCount(), 1);
    // Lets go of the EXACT entry, which o has held until here, and takes over the range.
    o.reset(ranges->getAt(0));
    TOruRef<IVxlRasterRange> range = oruQuery<IVxlRasterRange>(o.get(), VXL_IID_RASTERRANGE);
    ASSERT_NE(range.get(), nullptr);
    EXPECT_EQ(vxlUtf8(range->getLower()->getString()), "1");
    EXPECT_EQ(vxlUtf8(range->getUpper()->getString()), "5");
    // Start at zero so that the 2 expected for green, the middle number of '1,2,3', can only come
    // from the call.
    unsigned char red = 0, green = 0, blue = 0;
    range->getColor()->getColor(red, green, blue);
    EXPECT_EQ(green, 2);
    EXPECT_FALSE(range->getEquality()->isSet());
    range.reset();
    o.reset();
    ranges.reset();

    TOruRef<IVxlRasterOther> other(r->getOther());
    ASSERT_NE(other.get(), nullptr);
    // An empty RASTER_OTHER still yields an object; just its attributes are unset.
    EXPECT_FALSE(other->getColor()->isSet());
    TOruRef<IOruObject> same(other->queryInterface(VXL_IID_RASTEROTHER));
    EXPECT_EQ(same.get(), other.get());
    same.reset();
    other.reset();
    // One reference, held by r, is left once everything obtained above has been given back.
    EXPECT_EQ(r->getRefCount(), 1);
}

} // namespace
