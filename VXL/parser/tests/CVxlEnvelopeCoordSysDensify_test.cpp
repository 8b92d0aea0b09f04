/*
 * Reads envelopes, coordinate systems and densify settings and compares status and written text
 * for each through its own table. Further tests open up the objects: the envelope shared between
 * calls, its state after a failed read, number formatting on writing, and the unescaped coordinate
 * system string. Together they separate what is stored from what is written, since escaping and
 * the chosen locale only affect the output.
 */
#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlDensify.h"
#include "CVxlEnvelopeImpl.h"
#include "IOruGeometry.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The corners are required and checked in the order minx, miny, maxx, maxy; a value that is no
// number counts as missing. Their relation is not checked: minx 10 with maxx 5 is accepted and
// written back without swapping.
const VxlCase kEnvelope[] = {
    {"<ENVELOPE minx='1.50' miny='2' maxx='3' maxy='4' name='Initial_Extent' reaspect='TRUE'/>",
     VXL_SUCCESS,
     "<ENVELOPE minx=\"1.5\" miny=\"2\" maxx=\"3\" maxy=\"4\" name=\"Initial_Extent\" "
     "reaspect=\"TRUE\" />\r\n"},
    {"<envelope minx='10' miny='0' maxx='5' maxy='1'/>", VXL_SUCCESS,
     "<ENVELOPE minx=\"10\" miny=\"0\" maxx=\"5\" maxy=\"1\" />\r\n"},
    {"<ENVELOPE minx='a' miny='0' maxx='5' maxy='1'/>", VXL_ENVELOPE_MINXNOTFOUND, nullptr},
    {"<ENVELOPE minx='0' maxx='5' maxy='1'/>", VXL_ENVELOPE_MINYNOTFOUND, nullptr},
    {"<ENVELOPE minx='0' miny='0' maxy='1'/>", VXL_ENVELOPE_MAXXNOTFOUND, nullptr},
    {"<ENVELOPE minx='0' miny='0' maxx='1'/>", VXL_ENVELOPE_MAXYNOTFOUND, nullptr},
    {"<ENVELOPE minx='0' miny='0' maxx='1' maxy='1' name='a&quot;&lt;b'/>", VXL_SUCCESS,
     "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" name=\"a&quot;&lt;b\" />\r\n"},
};

// A string takes precedence over the matching id, for the coordinate system and for the datum
// transformation alike, and the id is then not written. One usable attribute is enough, even a
// datum transformation id alone, but an id of 'abc' is none. The element is written under the name
// it was read with.
const VxlCase kCoordSys[] = {
    {"<COORDSYS id='4326'/>", VXL_SUCCESS, "<COORDSYS id=\"4326\" />\r\n"},
    {"<FILTERCOORDSYS id='4326' string='GEOGCS[&quot;x&quot;]'/>", VXL_SUCCESS,
     "<FILTERCOORDSYS string=\"GEOGCS[&quot;x&quot;]\" />\r\n"},
    {"<FEATURECOORDSYS datumtransformid='1188'/>", VXL_SUCCESS,
     "<FEATURECOORDSYS datumtransformid=\"1188\" />\r\n"},
    {"<COORDSYS id='1' datumtransformid='2' datumtransformstring='D&lt;'/>", VXL_SUCCESS,
     "<COORDSYS id=\"1\" datumtransformstring=\"D&lt;\" />\r\n"},
    {"<COORDSYS/>", VXL_COORDSYS_INCORRECT, nullptr},
    {"<COORDSYS id='abc'/>", VXL_COORDSYS_INCORRECT, nullptr},
};

// Both element names share one class, and the name read is the name written. The tolerance is the
// one required value and has to be a number.
const VxlCase kDensify[] = {
    {"<DENSIFY tolerance='0.50'/>", VXL_SUCCESS, "<DENSIFY tolerance=\"0.5\" />\r\n"},
    {"<FILTERDENSIFY tolerance='2'/>", VXL_SUCCESS, "<FILTERDENSIFY tolerance=\"2\" />\r\n"},
    {"<DENSIFY/>", VXL_DENSIFY_TOLERANCENOTFOUND, nullptr},
    {"<DENSIFY tolerance='near'/>", VXL_DENSIFY_TOLERANCENOTFOUND, nullptr},
};

TEST(CVxlEnvelopeImpl, Cases) {
    vxlCheckCases<CVxlEnvelopeImpl>(kEnvelope, std::size(kEnvelope));
}
TEST(CVxlCoordSysImpl, Cases) {
    vxlCheckCases<CVxlCoordSysImpl>(kCoordSys, std::size(kCoordSys));
}
TEST(CVxlDensify, Cases) {
    vxlCheckCases<CVxlDensify>(kDensify, std::size(kDensify));
}

// The corners are reversed on purpose, to show that the envelope object also takes them as given.
TEST(CVxlEnvelopeImpl, EnvelopeAndGeometry) {
    VxlTestContext c;
    VxlTestDom dom("<ENVELOPE minx='10' miny='1' maxx='5' maxy='2'/>");
    TOruRef<CVxlEnvelopeImpl> e(new CVxlEnvelopeImpl(c.ctx));
    ASSERT_EQ(e->read(dom.root()), VXL_SUCCESS);
    TOruRef<COruEnvelopeImpl> a(e->getOruEnvelope());
    TOruRef<COruEnvelopeImpl> b(e->getOruEnvelope());
    // Both calls return the same object, so a change made through one reference would be seen
    // through the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->getMinX(), 10);
    EXPECT_EQ(a->getMaxX(), 5);
    a.reset();
    b.reset();
    TOruRef<IOruGeometry> g(e->getGeometry());
    ASSERT_NE(g.get(), nullptr);
    g.reset();
    // Only an answer is required here, not the same address as in the interface tests of other
    // elements.
    for (long id : {24L, 9000L, 9101L, 9071L}) {
        TOruRef<IOruObject> o(e->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
}

// Three of the four corners are valid, yet minx stays at the empty marker instead of 0. The
// corners reach the envelope only once all four are present, so a failed read leaves no
// half-filled extent.
TEST(CVxlEnvelopeImpl, FailedReadLeavesEnvelopeEmpty) {
    VxlTestContext c;
    VxlTestDom dom("<ENVELOPE minx='0' miny='0' maxx='1'/>");
    TOruRef<CVxlEnvelopeImpl> e(new CVxlEnvelopeImpl(c.ctx));
    EXPECT_EQ(e->read(dom.root()), VXL_ENVELOPE_MAXYNOTFOUND);
    TOruRef<COruEnvelopeImpl> env(e->getOruEnvelope());
    EXPECT_EQ(env->getMinX(), COruEnvelopeImpl::EMPTY_MIN);
}

// The decimal point of the source is read with the context's formatter and the comma comes from
// the formatter given to toString. Whole numbers look the same in both, so only 1.5 changes, to
// 1,5.
TEST(CVxlEnvelopeImpl, WritesWithTheGivenLocale) {
    VxlTestContext c;
    VxlTestDom dom("<ENVELOPE minx='1.5' miny='0' maxx='2' maxy='3' name='n'/>");
    TOruRef<CVxlEnvelopeImpl> e(new CVxlEnvelopeImpl(c.ctx));
    ASSERT_EQ(e->read(dom.root()), VXL_SUCCESS);
    TOruRef<CFormatter> de(vxlTestFormatter("de", "DE"));
    COruUString out;
    e->toString(out, de.get());
    EXPECT_EQ(vxlUtf8(out),
              "<ENVELOPE minx=\"1,5\" miny=\"0\" maxx=\"2\" maxy=\"3\" name=\"n\" />\r\n");
}

// The getter returns real quotes, while the table above expects them escaped in the output.
TEST(CVxlCoordSysImpl, StringIsKeptUnescaped) {
    VxlTestContext c;
    VxlTestDom dom("<COORDSYS id='4326' string='P[&quot;a&quot;]'/>");
    TOruRef<CVxlCoordSysImpl> cs(new CVxlCoordSysImpl(c.ctx));
    ASSERT_EQ(cs->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(cs->getString()->getString()), "P[\"a\"]");
    // The id gives way to the string during reading already, so it is unset in the object and not
    // merely left out of the text.
    EXPECT_FALSE(cs->getID()->isSet());
}

} // namespace
