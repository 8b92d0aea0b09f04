/*
 * Checks the geocoding elements: an address made of tags, a single geocoding field, and the layer
 * extension that wraps a style with its fields. The tables cover status and written text,
 * including which missing part is reported. The tests after them look at what the written text
 * hides, such as integer values, the type as read and the lists of children.
 */
#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlAddress.h"
#include "CVxlGCField.h"
#include "CVxlGCTag.h"
#include "CVxlLayerGCExtension.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// At least one GCTAG is needed, and unknown elements don't count as one. A missing value is
// accepted and written as an empty one, but a missing id fails the read. Even after a failure the
// address can be written: it holds the tags read before the bad one, or none.
const VxlCase kAddress[] = {
    {"<ADDRESS><GCTAG id='Street' value='1 Main St'/><GCTAG id='Zone' value='12345'/></ADDRESS>",
     VXL_SUCCESS,
     "<ADDRESS>\r\n<GCTAG id=\"Street\" value=\"1 Main St\"/>\r\n"
     "<GCTAG id=\"Zone\" value=\"12345\"/>\r\n</ADDRESS>\r\n"},
    {"<address><gctag id='Street'/><X/></address>", VXL_SUCCESS,
     "<ADDRESS>\r\n<GCTAG id=\"Street\" value=\"\"/>\r\n</ADDRESS>\r\n"},
    {"<ADDRESS/>", VXL_ADDRESS_GCTAGNOTFOUND, "<ADDRESS>\r\n</ADDRESS>\r\n"},
    {"<ADDRESS><X/></ADDRESS>", VXL_ADDRESS_GCTAGNOTFOUND, nullptr},
    {"<ADDRESS><GCTAG id='a' value='1'/><GCTAG value='2'/></ADDRESS>", VXL_GCTAG_IDNOTFOUND,
     "<ADDRESS>\r\n<GCTAG id=\"a\" value=\"1\"/>\r\n</ADDRESS>\r\n"},
    {"<ADDRESS><GCTAG id='a' value='&lt;/ADDRESS&gt;&amp;&quot;'/></ADDRESS>", VXL_SUCCESS,
     "<ADDRESS>\r\n<GCTAG id=\"a\" value=\"&lt;/ADDRESS&gt;&amp;&quot;\"/>\r\n</ADDRESS>\r\n"},
};

// Both attributes are required, and each has its own status. An apostrophe is escaped too,
// although the output uses double quotes.
const VxlCase kGCField[] = {
    {"<GCFIELD id='Street' name='ADDR'/>", VXL_SUCCESS,
     "<GCFIELD id=\"Street\" name=\"ADDR\" />\r\n"},
    {"<GCFIELD name='ADDR'/>", VXL_GCFIELD_IDNOTFOUND, nullptr},
    {"<GCFIELD id='Street'/>", VXL_GCFIELD_NAMENOTFOUND, nullptr},
    {"<GCFIELD id='a&apos;' name='&lt;n'/>", VXL_SUCCESS,
     "<GCFIELD id=\"a&apos;\" name=\"&lt;n\" />\r\n"},
};

// The type is matched in any case and written in lower case. A missing style, a missing style name
// and a style without fields each have their own status, and a bad field passes its status up
// through the extension. The optional settings are written with a blank before the equals sign;
// the comparison is exact, so that blank is part of the expected format.
const VxlCase kExtension[] = {
    {"<EXTENSION type='GEOCODE'><GCSTYLE name='US_Streets'>"
     "<GCFIELD id='Street' name='ADDR'/><gcfield id='Zone' name='ZIP'/></GCSTYLE></EXTENSION>",
     VXL_SUCCESS,
     "<EXTENSION type=\"geocode\">\r\n<GCSTYLE name=\"US_Streets\">\r\n"
     "<GCFIELD id=\"Street\" name=\"ADDR\" />\r\n<GCFIELD id=\"Zone\" name=\"ZIP\" />\r\n"
     "</GCSTYLE>\r\n</EXTENSION>\r\n"},
    // Settings in a fixed order; doubles through the formatter, the rest as read.
    {"<EXTENSION type='geocode'><gcstyle endoffset='2.50' sideoffsetunits='feet' sideoffset='10' "
     "spellingsensitivity='80.6' name='S'><GCFIELD id='a' name='b'/></gcstyle></EXTENSION>",
     VXL_SUCCESS,
     "<EXTENSION type=\"geocode\">\r\n<GCSTYLE name=\"S\" spellingsensitivity =\"80.6\" "
     "sideoffset =\"10\" sideoffsetunits =\"feet\" endoffset =\"2.5\">\r\n"
     "<GCFIELD id=\"a\" name=\"b\" />\r\n</GCSTYLE>\r\n</EXTENSION>\r\n"},
    {"<EXTENSION type='geocode'/>", VXL_GCSTYLE_TAGNOTFOUND, nullptr},
    {"<EXTENSION type='geocode'><GCSTYLE><GCFIELD id='a' name='b'/></GCSTYLE></EXTENSION>",
     VXL_GCSTYLE_NAMENOTFOUND, nullptr},
    {"<EXTENSION type='geocode'><GCSTYLE name='S'/></EXTENSION>", VXL_GCSTYLE_GCFIELDNOTFOUND,
     nullptr},
    {"<EXTENSION type='geocode'><GCSTYLE name='S'><GCFIELD id='a'/></GCSTYLE></EXTENSION>",
     VXL_GCFIELD_NAMENOTFOUND, nullptr},
    {"<EXTENSION type='geocode'><GCSTYLE name='S&quot;&gt;' sideoffsetunits='&lt;'>"
     "<GCFIELD id='a' name='b'/></GCSTYLE></EXTENSION>",
     VXL_SUCCESS,
     "<EXTENSION type=\"geocode\">\r\n<GCSTYLE name=\"S&quot;&gt;\" sideoffsetunits =\"&lt;\">"
     "\r\n<GCFIELD id=\"a\" name=\"b\" />\r\n</GCSTYLE>\r\n</EXTENSION>\r\n"},
};

TEST(CVxlAddress, Cases) {
    vxlCheckCases<CVxlAddress>(kAddress, std::size(kAddress));
}
TEST(CVxlGCField, Cases) {
    vxlCheckCases<CVxlGCField>(kGCField, std::size(kGCField));
}
TEST(CVxlLayerGCExtension, Cases) {
    vxlCheckCases<CVxlLayerGCExtension>(kExtension, std::size(kExtension));
}

TEST(CVxlLayerGCExtension, Values) {
    VxlTestContext c;
    VxlTestDom dom("<EXTENSION type='GeoCode'><GCSTYLE name='S' spellingsensitivity='80.6'>"
                   "<GCFIELD id='a' name='b'/></GCSTYLE></EXTENSION>");
    TOruRef<CVxlLayerGCExtension> e(new CVxlLayerGCExtension(c.ctx));
    ASSERT_EQ(e->read(dom.root()), VXL_SUCCESS);
    // The integer is cut, not rounded: 80.6 gives 80, while the table above expects the text 80.6
    // in the output.
    EXPECT_EQ(e->getSpellingSensitivity()->getInt(), 80);
    // The getter keeps the spelling of the document, unlike the written form, which is always
    // geocode.
    EXPECT_EQ(vxlUtf8(e->getType()->getString()), "GeoCode");
    EXPECT_FALSE(e->getSideOffset()->isSet());
    TOruRef<COruObjectList> fields(e->getGCFields());
    EXPECT_EQ(fields->getCount(), 1);
    fields.reset();
    // The extension answers to two ids of its own, 9088 and 9090, besides the common 24 and 9000.
    for (long id : {24L, 9000L, 9088L, 9090L}) {
        TOruRef<IOruObject> o(e->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(e->queryInterface(9093), nullptr);
}

// The second tag has no id, so read stops there with that tag's status. The list must hold just
// the first tag; the failed one is not added.
TEST(CVxlAddress, FailingTagKeepsThoseBefore) {
    VxlTestContext c;
    VxlTestDom dom("<ADDRESS><GCTAG id='a'/><GCTAG/></ADDRESS>");
    TOruRef<CVxlAddress> a(new CVxlAddress(c.ctx));
    EXPECT_EQ(a->read(dom.root()), VXL_GCTAG_IDNOTFOUND);
    TOruRef<COruObjectList> tags(a->getGCTags());
    EXPECT_EQ(tags->getCount(), 1);
}

} // namespace
