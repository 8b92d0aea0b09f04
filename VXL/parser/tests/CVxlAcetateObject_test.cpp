/*
 * Reads whole OBJECT elements with CVxlAcetateObject, which takes the attributes, an optional
 * COORDSYS and one drawable child, and checks the status, the child's type and the text written
 * back. A table covers the kinds of child and the failures, and each successful row is read and
 * written a second time to show that the text has settled. The remaining tests look at the
 * coordinate system, the getters before and after read, escaping, and the passing of separators
 * from the object's context to its child.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "CVxlAcetateObject.h"
#include "IVxlCoordSys.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// One row of the table: the XML is read in a context of the given version. Failing rows fill the
// last two fields with 0 and null, which the test does not look at.
struct AcetateObjectCase {
    const char16_t* version;
    const char* xml;
    int status;
    int objectType;      // checked on success
    const char* written; // null: not compared
};

// A complete child for tests that are about the OBJECT around it. Its comma form also reads in a
// context made without a version, as those tests do.
const char kPoint[] = "<POINT coords='1,2'><SIMPLEMARKERSYMBOL type='circle'/></POINT>";

// The rows also fix the order of the checks. Units come before the child, so an OBJECT without
// units reports that even though its POINT is faulty too. COORDSYS does not count as a drawable
// child, so alone it leaves the tag unknown, yet a bad one after a good POINT still fails the
// whole read. A POLYGON is taken as the other form only when coords is absent: with "1,2,3" the
// odd count is reported, although a RING is present.
const AcetateObjectCase kAcetateObjectCases[] = {
    {u"1.0",
     "<OBJECT units='database'><POINT coords='1,2'><SIMPLEMARKERSYMBOL type='circle'/>"
     "</POINT></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATEPOINT,
     "<OBJECT units=\"database\">\r\n<POINT coords=\"1,2\">\r\n<SIMPLEMARKERSYMBOL "
     "type=\"circle\" />\r\n</POINT>\r\n</OBJECT>\r\n"},
    // Attributes written units, lower, upper, alignment; any units text.
    {u"1.0",
     "<object alignment='center' upper='1:500' lower='1:10' units='pixel'>"
     "<Point coords='1,2'><SIMPLEMARKERSYMBOL type='circle'/></Point></object>",
     VXL_SUCCESS, VXL_IID_ACETATEPOINT,
     "<OBJECT units=\"pixel\" lower=\"1:10\" upper=\"1:500\" alignment=\"center\">\r\n"
     "<POINT coords=\"1,2\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"
     "</OBJECT>\r\n"},
    {u"1.0", "<OBJECT units='lightyears' lower='1:10'><SCALEBAR coords='5,5'/></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATESCALEBAR,
     "<OBJECT units=\"lightyears\" lower=\"1:10\">\r\n<SCALEBAR coords=\"5,5\" />\r\n"
     "</OBJECT>\r\n"},
    // Every drawable kind and its object type.
    {u"1.1", "<OBJECT units='pixel'><LINE coords='1 2;3 4'><SIMPLELINESYMBOL/></LINE></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATELINE,
     "<OBJECT units=\"pixel\">\r\n<LINE coords=\"1 2;3 4\" >\r\n<SIMPLELINESYMBOL />\r\n"
     "</LINE>\r\n</OBJECT>\r\n"},
    {u"1.1",
     "<OBJECT units='pixel'><POLYGON coords='0 0;0 1;1 1'><SIMPLEPOLYGONSYMBOL/>"
     "</POLYGON></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATEPOLYGON,
     "<OBJECT units=\"pixel\">\r\n<POLYGON coords=\"0 0;0 1;1 1;0 0\" >\r\n"
     "<SIMPLEPOLYGONSYMBOL />\r\n</POLYGON>\r\n</OBJECT>\r\n"},
    {u"1.0",
     "<OBJECT units='pixel'><TEXT label='Hi' coords='1,2'><TEXTMARKERSYMBOL/></TEXT>"
     "</OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATETEXT,
     "<OBJECT units=\"pixel\">\r\n<TEXT coords=\"1,2\" label=\"Hi\">\r\n<TEXTMARKERSYMBOL />"
     "\r\n</TEXT>\r\n</OBJECT>\r\n"},
    {u"1.0", "<OBJECT units='pixel'><NORTHARROW type='1' coords='1,2'/></OBJECT>", VXL_SUCCESS,
     VXL_IID_ACETATENORTHARROW,
     "<OBJECT units=\"pixel\">\r\n<NORTHARROW type=\"1\" coords=\"1,2\" />\r\n</OBJECT>\r\n"},
    {u"1.0",
     "<OBJECT units='database'><MULTIPOINT><POINT x='1' y='2'/></MULTIPOINT>"
     "<SIMPLEMARKERSYMBOL type='circle'/></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATEPOINT,
     "<OBJECT units=\"database\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n<MULTIPOINT>"
     "\r\n<POINT x=\"1\" y=\"2\" />\r\n</MULTIPOINT>\r\n</OBJECT>\r\n"},
    {u"1.0",
     "<OBJECT units='database'><SIMPLELINESYMBOL/><POLYLINE><PATH><POINT x='1' y='2'/>"
     "</PATH></POLYLINE></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATELINE, nullptr},
    {u"1.0",
     "<OBJECT units='database'><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>"
     "<SIMPLEPOLYGONSYMBOL/></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATEPOLYGON, nullptr},
    // A POLYGON without coords is the geometry element of the other form.
    {u"1.0",
     "<OBJECT units='database'><POLYGON><RING><POINT x='0' y='0'/><POINT x='0' y='1'/>"
     "<POINT x='1' y='1'/></RING></POLYGON><SIMPLEPOLYGONSYMBOL/></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATEPOLYGON, nullptr},
    // ... with its symbol inside the POLYGON rather than beside it: 66.
    {u"1.0",
     "<OBJECT units='database'><POLYGON><RING><POINT x='0' y='0'/><POINT x='0' y='1'/>"
     "<POINT x='1' y='1'/></RING><SIMPLEPOLYGONSYMBOL/></POLYGON></OBJECT>",
     VXL_ACETATE_POLYGON_SYMBOLNOTFOUND, 0, nullptr},
    // Odd coords: no fall-back.
    {u"1.0", "<OBJECT units='pixel'><POLYGON coords='1,2,3'><RING/></POLYGON></OBJECT>",
     VXL_ACETATE_POLYGON_NOTALLXYFOUND, 0, nullptr},
    // Only the first drawable child is read; a later malformed one is not looked at.
    {u"1.0",
     "<OBJECT units='pixel'><POINT coords='1,2'><SIMPLEMARKERSYMBOL type='circle'/>"
     "</POINT><LINE coords='1'/><TEXT/></OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATEPOINT, nullptr},
    // Other children are passed over.
    {u"1.0",
     "<OBJECT units='pixel'><!-- c --><FOO/>text<NORTHARROW type='1' coords='1,2'/>"
     "</OBJECT>",
     VXL_SUCCESS, VXL_IID_ACETATENORTHARROW, nullptr},
    // Failures.
    {u"1.0", "<OBJECT units='pixel'/>", VXL_ACETATE_OBJECT_TAGUNKNOWN, 0, nullptr},
    {u"1.0", "<OBJECT units='pixel'><FOO/></OBJECT>", VXL_ACETATE_OBJECT_TAGUNKNOWN, 0, nullptr},
    {u"1.0", "<OBJECT units='pixel'><COORDSYS id='4326'/></OBJECT>", VXL_ACETATE_OBJECT_TAGUNKNOWN,
     0, nullptr},
    {u"1.0", "<OBJECT><POINT/></OBJECT>", VXL_ACETATE_OBJECT_UNITSNOTFOUND, 0, nullptr},
    {u"1.0", "<OBJECT units=''><SCALEBAR coords='1,2'/></OBJECT>", VXL_ACETATE_OBJECT_UNITSNOTFOUND,
     0, nullptr},
    {u"1.0",
     "<OBJECT units='pixel'><POINT coords='1,2'><SIMPLEMARKERSYMBOL/></POINT>"
     "<COORDSYS/></OBJECT>",
     VXL_COORDSYS_INCORRECT, 0, nullptr},
    // Each drawable child's status is passed on unchanged.
    {u"1.0", "<OBJECT units='p'><POINT/></OBJECT>", VXL_ACETATE_POINT_COORDNOTFOUND, 0, nullptr},
    {u"1.0", "<OBJECT units='p'><POINT coords='1'/></OBJECT>", VXL_ACETATE_POINT_COORDINCORRECT, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><POINT coords='1,2'/></OBJECT>", VXL_ACETATE_POINT_SYMBOLNOTFOUND,
     0, nullptr},
    {u"1.0", "<OBJECT units='p'><LINE/></OBJECT>", VXL_ACETATE_LINE_COORDSNOTFOUND, 0, nullptr},
    {u"1.1", "<OBJECT units='p'><LINE coords='1;2'/></OBJECT>", VXL_ACETATE_LINE_COORDINCORRECT, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><LINE coords=','/></OBJECT>", VXL_ACETATE_LINE_XYNOTFOUND, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><LINE coords='1,2,3'/></OBJECT>", VXL_ACETATE_LINE_NOTALLXYFOUND, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><LINE coords='1,2'/></OBJECT>", VXL_ACETATE_LINE_SYMBOLNOTFOUND, 0,
     nullptr},
    {u"1.1", "<OBJECT units='p'><POLYGON coords='1;2'/></OBJECT>",
     VXL_ACETATE_POLYGON_COORDINCORRECT, 0, nullptr},
    {u"1.0", "<OBJECT units='p'><POLYGON coords=','/></OBJECT>", VXL_ACETATE_POLYGON_XYNOTFOUND, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><POLYGON coords='1,2'/></OBJECT>",
     VXL_ACETATE_POLYGON_SYMBOLNOTFOUND, 0, nullptr},
    {u"1.0", "<OBJECT units='p'><NORTHARROW/></OBJECT>", VXL_ACETATE_NORTHARROW_TYPENOTFOUND, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><NORTHARROW type='1'/></OBJECT>",
     VXL_ACETATE_NORTHARROW_COORDNOTFOUND, 0, nullptr},
    {u"1.0", "<OBJECT units='p'><TEXT/></OBJECT>", VXL_ACETATE_TEXT_LABELNOTFOUND, 0, nullptr},
    {u"1.0", "<OBJECT units='p'><TEXT label='a'/></OBJECT>", VXL_ACETATE_TEXT_COORDNOTFOUND, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><TEXT label='a' coords='1,2'/></OBJECT>",
     VXL_ACETATE_TEXT_TEXTMARKERSYMBOLNOTFOUND, 0, nullptr},
    {u"1.0", "<OBJECT units='p'><SCALEBAR/></OBJECT>", VXL_ACETATE_SCALEBAR_COORDNOTFOUND, 0,
     nullptr},
    {u"1.0", "<OBJECT units='p'><POINT coords='1,2'><NOSUCHSYMBOL/></POINT></OBJECT>",
     VXL_SYMBOL_UNKNOWN, 0, nullptr},
};

TEST(CVxlAcetateObject, RoundTripsAndStatuses) {
    for (const AcetateObjectCase& k : kAcetateObjectCases) {
        SCOPED_TRACE(k.xml);
        // A new context for each row, so the separators of a 1.1 row cannot carry over into a 1.0
        // row.
        VxlTestContext c(k.version);
        std::string text;
        TOruRef<CVxlAcetateObject> o;
        // The call gives back the status, puts the written text into text and hands the object out
        // through its last argument, so one read serves the checks below.
        EXPECT_EQ(vxlReadWrite<CVxlAcetateObject>(c.ctx, k.xml, text, &o), k.status);
        if (k.status == VXL_SUCCESS) {
            EXPECT_EQ(o->getObjectType(), k.objectType);
            // The child answers the object type as its interface id.
            TOruRef<IVxlObject> child(o->getObject());
            // Fatal, because the next line calls through the pointer.
            ASSERT_NE(child.get(), nullptr);
            TOruRef<IOruObject> same(child->queryInterface(k.objectType));
            EXPECT_EQ(same.get(), static_cast<IOruObject*>(child.get()));
            same.reset();
            child.reset();
            if (k.written) {
                EXPECT_EQ(text, k.written);
            }
            std::string again;
            // The second pass starts from the written text, not from the row's XML, since quotes,
            // letter case and attribute order may have changed. For the POLYGON with "0 0;0 1;1 1"
            // the first pass adds the closing "0 0", and the second finds the ring closed and must
            // add nothing. This also checks the rows that give no expected text.
            EXPECT_EQ(vxlReadWrite<CVxlAcetateObject>(c.ctx, text, again), VXL_SUCCESS);
            EXPECT_EQ(again, text);
        }
    }
}

TEST(CVxlAcetateObject, CoordSysIsReadBeforeOrAfterTheChild) {
    VxlTestContext c;
    for (const char* xml :
         {"<OBJECT units='pixel'><COORDSYS id='4326'/><SCALEBAR coords='1,2'/></OBJECT>",
          "<OBJECT units='pixel'><SCALEBAR coords='1,2'/><COORDSYS id='4326'/></OBJECT>"}) {
        SCOPED_TRACE(xml);
        VxlTestDom dom(xml);
        TOruRef<CVxlAcetateObject> o(new CVxlAcetateObject(c.ctx));
        // In the first input the COORDSYS stands where the drawable child might be expected, and
        // the read has to go past it to the SCALEBAR.
        ASSERT_EQ(o->read(dom.root()), VXL_SUCCESS);
        TOruRef<IVxlCoordSys> cs(o->getCoordSys());
        ASSERT_NE(cs.get(), nullptr);
        EXPECT_EQ(cs->getID()->getInt(), 4326);
        cs.reset();
        COruUString out;
        o->toString(out, nullptr);
        // The coordinate system is written before the child.
        const std::string text = vxlUtf8(out);
        EXPECT_LT(text.find("COORDSYS"), text.find("SCALEBAR"));
    }
}

TEST(CVxlAcetateObject, InterfaceChainAndGetters) {
    VxlTestContext c;
    TOruRef<CVxlAcetateObject> o(new CVxlAcetateObject(c.ctx));
    // Before read the type is -1, which differs from the 0 that fills the failing rows of the
    // table.
    EXPECT_EQ(o->getObjectType(), -1);
    EXPECT_EQ(o->getObject(), nullptr);
    EXPECT_EQ(o->getCoordSys(), nullptr);
    for (long id : {24L, 9000L, 9056L}) {
        TOruRef<IOruObject> a(o->queryInterface(id));
        EXPECT_EQ(a.get(), static_cast<IOruObject*>(o.get())) << id;
    }
    // The object does not answer to the ids of its possible children. To reach the point or line
    // interface a caller takes getObject first and asks that.
    for (long id = VXL_IID_ACETATEPOINT; id <= VXL_IID_ACETATENORTHARROW; ++id)
        EXPECT_EQ(o->queryInterface(id), nullptr) << id;
    EXPECT_EQ(o->clone(), nullptr);
    VxlTestDom dom(std::string("<object units='pixel' lower='1:5'>") + kPoint + "</object>");
    ASSERT_EQ(o->read(dom.root()), VXL_SUCCESS);
    // The tag name keeps the letter case of the request, while toString writes OBJECT in upper
    // case.
    EXPECT_EQ(*o->getTagName(), COruUString(u"object"));
    EXPECT_EQ(o->getUnits()->getString(), COruUString(u"pixel"));
    EXPECT_EQ(o->getLower()->getString(), COruUString(u"1:5"));
    // An attribute that was not given still has an object behind its getter, so absence is tested
    // with isSet and not by comparing with null.
    EXPECT_FALSE(o->getUpper()->isSet());
    EXPECT_FALSE(o->getAlignment()->isSet());
    // The child outlives the object when the caller holds it.
    TOruRef<IVxlObject> child(o->getObject());
    o.reset();
    COruUString out;
    child->toString(out, nullptr);
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with the POINT tag.
    EXPECT_EQ(vxlUtf8(out).rfind("<POINT", 0), 0u);
}

// Request text is escaped when written, so that it cannot add markup to a
// stored configuration.
TEST(CVxlAcetateObject, MarkupInAttributesIsEscaped) {
    VxlTestContext c;
    VxlTestDom dom(std::string("<OBJECT units='a&quot;&gt;&lt;X' alignment='&amp;'>") + kPoint +
                   "</OBJECT>");
    TOruRef<CVxlAcetateObject> o(new CVxlAcetateObject(c.ctx));
    ASSERT_EQ(o->read(dom.root()), VXL_SUCCESS);
    COruUString out;
    o->toString(out, nullptr);
    const std::string text = vxlUtf8(out);
    // The alignment "&amp;" is decoded to a single ampersand on reading and escaped once on
    // writing. Escaping the undecoded text would give "&amp;amp;" and grow with each pass.
    EXPECT_EQ(text.rfind("<OBJECT units=\"a&quot;&gt;&lt;X\" alignment=\"&amp;\">\r\n", 0), 0u);
    std::string again;
    EXPECT_EQ(vxlReadWrite<CVxlAcetateObject>(c.ctx, text, again), VXL_SUCCESS);
    EXPECT_EQ(again, text);
}

// The separators of the object's context reach its child.
TEST(CVxlAcetateObject, ChildUsesTheObjectsSeparators) {
    // Version 1.1 brings a blank and a semicolon, which the next line replaces. The change has to
    // come before read, which splits the child's coordinates.
    VxlTestContext c(u"1.1");
    c.ctx->setSeparators(u'/', u'|');
    VxlTestDom dom("<OBJECT units='p'><LINE coords='1/2|3/4'><SIMPLELINESYMBOL/></LINE></OBJECT>");
    TOruRef<CVxlAcetateObject> o(new CVxlAcetateObject(c.ctx));
    // Success already shows that the child used the new separators: with those of 1.1, "1/2|3/4"
    // has no blank between x and y and would be refused as incorrect.
    ASSERT_EQ(o->read(dom.root()), VXL_SUCCESS);
    COruUString out;
    o->toString(out, nullptr);
    // The writer must use the same pair, or the text could not be read back in this context.
    EXPECT_NE(vxlUtf8(out).find("coords=\"1/2|3/4\""), std::string::npos);
}

} // namespace
