/*
 * Reads PARTITION and UIFONT elements from short XML texts and checks status, written form and
 * getters. A partition passes its ENVELOPE child on to an envelope object and returns that
 * object's status when it fails, while a font is a flat element that depends on its name alone.
 * Both run their tables through vxlReadWrite with a new object per row and one shared context.
 */
#include <gtest/gtest.h>

#include "CVxlPartition.h"
#include "CVxlUIFont.h"
#include "IVxlEnvelope.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The written text is null throughout, as the loop compares statuses only. An empty name counts as
// a missing one, and an incomplete envelope reports the coordinate it lacks.
const VxlCase kPartitions[] = {
    {"<PARTITION name='p1'><ENVELOPE minx='1' miny='2' maxx='3' maxy='4'/></PARTITION>",
     VXL_SUCCESS, nullptr},
    {"<partition name='p1'><envelope minx='1' miny='2' maxx='3' maxy='4'/></partition>",
     VXL_SUCCESS, nullptr},
    {"<PARTITION name='p1'/>", VXL_PARTITION_ENVELOPENOTFOUND, nullptr},
    {"<PARTITION name='p1'><ENVELOPE minx='1' miny='2' maxx='3'/></PARTITION>",
     VXL_ENVELOPE_MAXYNOTFOUND, nullptr},
    {"<PARTITION name='p1'><ENVELOPE miny='2' maxx='3' maxy='4'/></PARTITION>",
     VXL_ENVELOPE_MINXNOTFOUND, nullptr},
    {"<PARTITION><ENVELOPE minx='1' miny='2' maxx='3' maxy='4'/></PARTITION>",
     VXL_PARTITION_NAMENOTFOUND, nullptr},
    {"<PARTITION name=''><ENVELOPE minx='1' miny='2' maxx='3' maxy='4'/></PARTITION>",
     VXL_PARTITION_NAMENOTFOUND, nullptr},
};

TEST(CVxlPartition, Cases) {
    VxlTestContext c;
    for (const VxlCase& row : kPartitions) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlPartition>(c.ctx, row.xml, written), row.status) << row.xml;
    }
}

TEST(CVxlPartition, WritesNameAndEnvelope) {
    VxlTestContext c;
    const char* xml =
        "<partition name='a&amp;b'><X/><envelope minx='1' miny='2' maxx='3' maxy='4'/></partition>";
    // The envelope writes itself; the partition wraps its text.
    VxlTestDom dom(xml);
    // The input has lower case tags, an unknown child and an escaped ampersand. The output must
    // have upper case tags, no trace of X and the ampersand escaped again, while the getter
    // returns the plain a&b.
    TOruRef<CVxlPartition> p(new CVxlPartition(c.ctx));
    ASSERT_EQ(p->read(dom.root()), VXL_SUCCESS);
    TOruRef<IVxlEnvelope> env(p->getEnvelope());
    ASSERT_NE(env.get(), nullptr);
    COruUString envText;
    env->toString(envText, nullptr);
    EXPECT_EQ(env->getMaxY()->getDouble(), 4.0);
    // The partition keeps its own reference to the envelope, so it can still write it after the
    // test has let go.
    env.reset();
    COruUString out;
    p->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out),
              "<PARTITION name=\"a&amp;b\">\r\n" + vxlUtf8(envText) + "</PARTITION>\r\n");
    EXPECT_EQ(vxlUtf8(p->getName()->getString()), "a&b");
    for (long id : {24L, 9000L, 9081L}) {
        TOruRef<IOruObject> o(p->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(p->queryInterface(9017), nullptr);
}

// The envelope has no miny. Its status is passed up, yet the object remains, so a non-null
// envelope does not prove a complete one.
TEST(CVxlPartition, FailingEnvelopeStaysAttached) {
    VxlTestContext c;
    VxlTestDom dom("<PARTITION name='p'><ENVELOPE minx='1'/></PARTITION>");
    TOruRef<CVxlPartition> p(new CVxlPartition(c.ctx));
    EXPECT_EQ(p->read(dom.root()), VXL_ENVELOPE_MINYNOTFOUND);
    TOruRef<IVxlEnvelope> env(p->getEnvelope());
    EXPECT_NE(env.get(), nullptr);
}

// Attributes are written in the order name, color, size, style, whatever the input order. A size
// that is not a number is dropped without failing the read. The name is written even when missing,
// as an empty attribute.
const VxlCase kFonts[] = {
    {"<UIFONT name='Arial'/>", VXL_SUCCESS, "<UIFONT name=\"Arial\" />\r\n"},
    {"<uifont style='bold' size='12' color='1,2,3' name='Arial'/>", VXL_SUCCESS,
     "<UIFONT name=\"Arial\" color=\"1,2,3\" size=\"12\" style=\"bold\" />\r\n"},
    {"<UIFONT name='A&amp;B' size='big'/>", VXL_SUCCESS, "<UIFONT name=\"A&amp;B\" />\r\n"},
    {"<UIFONT name='x&quot; onload=&quot;y' style='&lt;b&gt;'/>", VXL_SUCCESS,
     "<UIFONT name=\"x&quot; onload=&quot;y\" style=\"&lt;b&gt;\" />\r\n"},
    {"<UIFONT size='12'/>", VXL_UIFONT_NAMENOTFOUND, "<UIFONT name=\"\" />\r\n"},
};

TEST(CVxlUIFont, Cases) {
    VxlTestContext c;
    for (const VxlCase& row : kFonts) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlUIFont>(c.ctx, row.xml, written), row.status) << row.xml;
        EXPECT_EQ(written, row.written) << row.xml;
    }
}

TEST(CVxlUIFont, GettersGiveValuesAsRead) {
    VxlTestContext c;
    VxlTestDom dom("<UIFONT name='A&amp;B' size='12.7' color='300,0,1'/>");
    TOruRef<CVxlUIFont> f(new CVxlUIFont(c.ctx));
    ASSERT_EQ(f->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(f->getName()->getString()), "A&B");
    // The fraction is cut off, not rounded: 12.7 gives 12.
    EXPECT_EQ(f->getSize()->getInt(), 12);
    unsigned char r, g, b;
    f->getColor()->getColor(r, g, b);
    // Wrapped to eight bits, 300 would come out as 44.
    EXPECT_EQ(r, 255); // held to 0..255, never wrapped
    EXPECT_FALSE(f->getStyle()->isSet());

    // Without a name nothing else is read.
    VxlTestDom dom2("<UIFONT size='12'/>");
    f.reset(new CVxlUIFont(c.ctx));
    EXPECT_EQ(f->read(dom2.root()), VXL_UIFONT_NAMENOTFOUND);
    EXPECT_FALSE(f->getSize()->isSet());
}

} // namespace
