/*
 * Reads scale bar and north arrow elements from XML, writes them back and compares the text, then
 * looks at the values held in between. Two tables of version, source, status and expected text go
 * through vxlCheckRoundTrips, and a failing read has a null expected text. The remaining tests
 * build an element on a test context, read it from a parsed root and query its getters and
 * interfaces. Reading has to come first, since an element that has not been read has no point to
 * hand out.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "COruMultiPointImpl.h"
#include "COruPointCollectionImpl.h"
#include "CVxlAcetateNorthArrow.h"
#include "CVxlAcetateScaleBar.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The version in the first column decides how a coordinate pair is split: the 1.0 rows use a comma
// and the 1.1 row a blank, and each is written back with its own separator. The attribute may be
// read as coord or coords but is written as coords. A lone number such as '1' is no pair, so it
// ends in the same status as a missing attribute.
const VxlVersionedCase kScaleBars[] = {
    {u"1.0", "<SCALEBAR coords='10,20'/>", VXL_SUCCESS, "<SCALEBAR coords=\"10,20\" />\r\n"},
    {u"1.0", "<scalebar coord='10,20'/>", VXL_SUCCESS, "<SCALEBAR coords=\"10,20\" />\r\n"},
    {u"1.1", "<SCALEBAR coords='10 20'/>", VXL_SUCCESS, "<SCALEBAR coords=\"10 20\" />\r\n"},
    // Every attribute, written in table order whatever the reading order;
    // doubles printed again, other values as read.
    {u"1.0",
     "<SCALEBAR mode='cartesian' overlap='false' round='0.50' precision='2' screenlength='100' "
     "distance='5.0' scaleunits='kilometers' mapunits='degrees' fontstyle='bold' font='Arial' "
     "barcolor='1,2,3' fontcolor='4,5,6' outline='7,8,9' antialiasing='TRUE' "
     "texttransparency='0.25' bartransparency='1' fontsize='012' barwidth='5' coords='1,2'/>",
     VXL_SUCCESS,
     "<SCALEBAR coords=\"1,2\" barwidth=\"5\" fontsize=\"012\" bartransparency=\"1\" "
     "texttransparency=\"0.25\" antialiasing=\"TRUE\" outline=\"7,8,9\" fontcolor=\"4,5,6\" "
     "barcolor=\"1,2,3\" font=\"Arial\" fontstyle=\"bold\" mapunits=\"degrees\" "
     "scaleunits=\"kilometers\" distance=\"5\" screenlength=\"100\" precision=\"2\" "
     "round=\"0.5\" overlap=\"false\" mode=\"cartesian\" />\r\n"},
    // Values that do not read as their type stay unset and unwritten.
    {u"1.0", "<SCALEBAR coords='1,2' fontcolor='1,2' antialiasing='yes' barwidth='wide'/>",
     VXL_SUCCESS, "<SCALEBAR coords=\"1,2\" />\r\n"},
    {u"1.0", "<SCALEBAR coords='1'/>", VXL_ACETATE_SCALEBAR_COORDNOTFOUND, nullptr},
    {u"1.0", "<SCALEBAR barwidth='3'/>", VXL_ACETATE_SCALEBAR_COORDNOTFOUND, nullptr},
    {u"1.1", "<SCALEBAR coords='1;2'/>", VXL_ACETATE_SCALEBAR_COORDNOTFOUND, nullptr},
};

TEST(CVxlAcetateScaleBar, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetateScaleBar>(kScaleBars, std::size(kScaleBars));
}

// A type of 'north' does not read as an integer, so it counts as missing, just as the empty one
// does. The lone '5' in the last row is no coordinate pair and is reported as missing coordinates.
// In the long row angle 45.0 comes back as 45 and transparency 0.50 as 0.5, because doubles are
// printed again.
const VxlVersionedCase kNorthArrows[] = {
    // type always before coords.
    {u"1.0", "<NORTHARROW coords='3,4' type='2'/>", VXL_SUCCESS,
     "<NORTHARROW type=\"2\" coords=\"3,4\" />\r\n"},
    {u"1.0",
     "<northarrow overlap='true' outline='1,1,1' antialiasing='false' transparency='0.50' "
     "angle='45.0' size='30' shadow='9,9,9' coord='3,4' type='1'/>",
     VXL_SUCCESS,
     "<NORTHARROW type=\"1\" coords=\"3,4\" shadow=\"9,9,9\" size=\"30\" angle=\"45\" "
     "transparency=\"0.5\" antialiasing=\"false\" outline=\"1,1,1\" overlap=\"true\" />\r\n"},
    // type first: missing or empty gives 67 even without coordinates.
    {u"1.0", "<NORTHARROW/>", VXL_ACETATE_NORTHARROW_TYPENOTFOUND, nullptr},
    {u"1.0", "<NORTHARROW type='' coords='1,2'/>", VXL_ACETATE_NORTHARROW_TYPENOTFOUND, nullptr},
    {u"1.0", "<NORTHARROW type='north' coords='1,2'/>", VXL_ACETATE_NORTHARROW_TYPENOTFOUND,
     nullptr},
    {u"1.0", "<NORTHARROW type='1'/>", VXL_ACETATE_NORTHARROW_COORDNOTFOUND, nullptr},
    {u"1.0", "<NORTHARROW type='1' coords='5'/>", VXL_ACETATE_NORTHARROW_COORDNOTFOUND, nullptr},
};

TEST(CVxlAcetateNorthArrow, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetateNorthArrow>(kNorthArrows, std::size(kNorthArrows));
}

// Follows one scale bar from its unread state to its written text, so the order of the steps
// matters: the null point is checked before read, the values after it.
TEST(CVxlAcetateScaleBar, GettersAndInterfaceChain) {
    VxlTestContext c;
    VxlTestDom dom("<SCALEBAR coords='1.5,2.5' barwidth='7' font='A&amp;B' distance='2.5'/>");
    TOruRef<CVxlAcetateScaleBar> s(new CVxlAcetateScaleBar(c.ctx));
    EXPECT_EQ(s->getPoint(), nullptr);
    ASSERT_EQ(s->read(dom.root()), VXL_SUCCESS);
    TOruRef<IOruMultiPoint> p(s->getPoint());
    ASSERT_NE(p.get(), nullptr);
    // The reference points into the array behind the point object, so p may be released only after
    // both coordinates have been compared.
    const COruPt& pt =
        static_cast<COruMultiPointImpl*>(p.get())->getPointCollection()->getPointArray()[0];
    EXPECT_DOUBLE_EQ(pt.x, 1.5);
    EXPECT_DOUBLE_EQ(pt.y, 2.5);
    p.reset();
    EXPECT_EQ(s->getBarWidth()->getInt(), 7);
    EXPECT_DOUBLE_EQ(s->getDistance()->getDouble(), 2.5);
    // The parser has already resolved the entity, so the getter gives the plain ampersand;
    // escaping belongs to writing.
    EXPECT_EQ(vxlUtf8(s->getFont()->getString()), "A&B");
    EXPECT_FALSE(s->getMode()->isSet());
    // Written escaped, so that the font cannot become markup.
    COruUString out;
    s->toString(out, nullptr);
    EXPECT_NE(vxlUtf8(out).find("font=\"A&amp;B\""), std::string::npos);
    // Each of these ids must lead to the very same address, not to a helper object. The TOruRef
    // gives back the reference that each successful query hands out.
    for (long id : {24L, 9000L, 9062L}) {
        TOruRef<IOruObject> o(s->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(s.get())) << id;
    }
    // A refused interface is a null pointer, so there is no reference to give back and no TOruRef
    // is needed.
    EXPECT_EQ(s->queryInterface(VXL_IID_ACETATENORTHARROW), nullptr);
    // Cloning gives null for this element, so a caller has to check the result before using it.
    EXPECT_EQ(s->clone(), nullptr);
    EXPECT_EQ(*s->getTagName(), COruUString(u"SCALEBAR"));
}

// Uses values that lie between valid and invalid: a fractional size for an integer attribute and a
// word that is no boolean.
TEST(CVxlAcetateNorthArrow, GettersAndInterfaceChain) {
    VxlTestContext c;
    VxlTestDom dom("<NORTHARROW type='3' coords='1,2' size='12.9' antialiasing='yes'/>");
    TOruRef<CVxlAcetateNorthArrow> n(new CVxlAcetateNorthArrow(c.ctx));
    ASSERT_EQ(n->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(n->getType()->getInt(), 3);
    // The fraction of 12.9 is cut off, not rounded up to 13.
    EXPECT_EQ(n->getSize()->getInt(), 12);
    // Because 'yes' leaves the attribute unset, it is also absent from the text written below.
    EXPECT_FALSE(n->getAntialiasing()->isSet());
    // An integer is written as the text read, not as the number.
    COruUString out;
    n->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out), "<NORTHARROW type=\"3\" coords=\"1,2\" size=\"12.9\" />\r\n");
    for (long id : {24L, 9000L, 9063L}) {
        TOruRef<IOruObject> o(n->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(n.get())) << id;
    }
    EXPECT_EQ(n->queryInterface(VXL_IID_ACETATESCALEBAR), nullptr);
}

// Doubles follow the formatter passed to toString (a decimal comma here);
// the coordinates follow the element's own context.
TEST(CVxlAcetateScaleBar, DoublesFollowTheWritersFormatter) {
    // The source is read with the decimal point of the test context; only the writing below gets
    // the other formatter. With a decimal comma the pair 1.5,2 would turn into 1,5,2 and could no
    // longer be split into x and y, while the distance can change to 2,5 without harm.
    VxlTestContext c;
    VxlTestDom dom("<SCALEBAR coords='1.5,2' distance='2.5'/>");
    TOruRef<CVxlAcetateScaleBar> s(new CVxlAcetateScaleBar(c.ctx));
    ASSERT_EQ(s->read(dom.root()), VXL_SUCCESS);
    TOruRef<CFormatter> german(vxlTestFormatter("de", "DE"));
    COruUString out;
    s->toString(out, german.get());
    german.reset();
    EXPECT_EQ(vxlUtf8(out), "<SCALEBAR coords=\"1.5,2\" distance=\"2,5\" />\r\n");
}

} // namespace
