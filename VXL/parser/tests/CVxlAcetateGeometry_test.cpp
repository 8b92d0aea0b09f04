/*
 * Reads small XML fragments into the acetate point, line, polygon and text classes and checks the
 * status, the text written back and the getters. The plain classes are given their own element,
 * with the coordinates in an attribute and the symbol as a child. The classes ending in 2 are
 * given the surrounding OBJECT and look for geometry and symbol among its children. Tables of
 * cases go to vxlCheckRoundTrips, while the later tests use readOne to keep the object and
 * question it directly. An object splits coordinate text by the separators of its context, so
 * version and setSeparators must be settled before read.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "COruMultiPointImpl.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "CVxlAcetateLine.h"
#include "CVxlAcetateLine2.h"
#include "CVxlAcetatePoint.h"
#include "CVxlAcetatePoint2.h"
#include "CVxlAcetatePolygon.h"
#include "CVxlAcetatePolygon2.h"
#include "CVxlAcetateText.h"
#include "IOruPointCollection.h"
#include "IVxlAcetateTextMarkerSymbol.h"
#include "IVxlSymbol.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The version decides the separators: under 1.0 a comma stands both between x and y and between
// points, under 1.1 a blank parts x from y and a semicolon parts the points. The same two points
// are thus "1,2,3,4" in one and "1 2;3 4" in the other.
const char16_t* const V10 = u"1.0";
const char16_t* const V11 = u"1.1";

const char kMarker[] = "<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n";
const char kLineSym[] = "<SIMPLELINESYMBOL width=\"2\" />\r\n";

// Each row holds the version, the input, the expected status and the expected text, which is null
// where the read fails. The coordinates are judged before the symbol: the row with empty coords
// and coord has no symbol either, yet reports the missing coordinate. Text that leaves fewer than
// two numbers is incorrect rather than missing, so "7" with one number and ",,," with none give
// the same status.
const VxlVersionedCase kPoints[] = {
    {V10, "<POINT coords='1.5,2'><SIMPLEMARKERSYMBOL type='circle'/></POINT>", VXL_SUCCESS,
     "<POINT coords=\"1.5,2\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"},
    // coord when coords is absent or empty; lower-case tag, written upper case.
    {V10, "<point coord='3,4'><SIMPLEMARKERSYMBOL type='circle'/></point>", VXL_SUCCESS,
     "<POINT coords=\"3,4\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"},
    {V10, "<POINT coords='' coord='3,4'><SIMPLEMARKERSYMBOL type='circle'/></POINT>", VXL_SUCCESS,
     "<POINT coords=\"3,4\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"},
    // A third number is ignored; empty pieces are dropped; a piece that is no
    // number reads as 0.
    {V10, "<POINT coords='1,,2,3'><SIMPLEMARKERSYMBOL type='circle'/></POINT>", VXL_SUCCESS,
     "<POINT coords=\"1,2\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"},
    {V10, "<POINT coords='x,2'><SIMPLEMARKERSYMBOL type='circle'/></POINT>", VXL_SUCCESS,
     "<POINT coords=\"0,2\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"},
    // Version 1.1: a blank between x and y.
    {V11, "<POINT coords='5 6'><SIMPLEMARKERSYMBOL type='circle'/></POINT>", VXL_SUCCESS,
     "<POINT coords=\"5 6\">\r\n<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n</POINT>\r\n"},
    {V11, "<POINT coords='5,6'><SIMPLEMARKERSYMBOL/></POINT>", VXL_ACETATE_POINT_COORDINCORRECT,
     nullptr},
    // Any symbol is taken as the first child; an unknown tag is not.
    {V10, "<POINT coords='1,2'><SIMPLELINESYMBOL width='2'/><X/></POINT>", VXL_SUCCESS,
     "<POINT coords=\"1,2\">\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</POINT>\r\n"},
    {V10, "<POINT coords='1,2'><BANANA/></POINT>", VXL_SYMBOL_UNKNOWN, nullptr},
    {V10, "<POINT coords='1,2'> text </POINT>", VXL_ACETATE_POINT_SYMBOLNOTFOUND, nullptr},
    {V10, "<POINT><SIMPLEMARKERSYMBOL/></POINT>", VXL_ACETATE_POINT_COORDNOTFOUND, nullptr},
    {V10, "<POINT coords='' coord=''/>", VXL_ACETATE_POINT_COORDNOTFOUND, nullptr},
    {V10, "<POINT coords='7'><SIMPLEMARKERSYMBOL/></POINT>", VXL_ACETATE_POINT_COORDINCORRECT,
     nullptr},
    {V10, "<POINT coords=',,,'><SIMPLEMARKERSYMBOL/></POINT>", VXL_ACETATE_POINT_COORDINCORRECT,
     nullptr},
};

// The class under test is named as the template argument, since the rows carry nothing but text
// and status. std::size takes the count from the array itself, so a new row is picked up without
// another edit.
TEST(CVxlAcetatePoint, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetatePoint>(kPoints, std::size(kPoints));
}

// Three coordinate failures are told apart. Text without the coordinate separator is incorrect, as
// "1 2" is under 1.0, where a comma is wanted. Text that has the separator but no number, such as
// three blanks under 1.1 or ",," under 1.0, reports that no x and y were found. An odd count, such
// as the three numbers of "1 2;3", reports that not every pair is complete. A single point is
// enough for a line, as the "1,2" row shows.
const VxlVersionedCase kLines[] = {
    {V11, "<LINE coords='1 2;3 4'><SIMPLELINESYMBOL width='2'/></LINE>", VXL_SUCCESS,
     "<LINE coords=\"1 2;3 4\" >\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</LINE>\r\n"},
    // Split at either separator; empty pieces dropped.
    {V11, "<LINE coords='1 2 ; 3 4'><SIMPLELINESYMBOL width='2'/></LINE>", VXL_SUCCESS,
     "<LINE coords=\"1 2;3 4\" >\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</LINE>\r\n"},
    {V11, "<LINE coords='1 2 3 4'><SIMPLELINESYMBOL width='2'/></LINE>", VXL_SUCCESS,
     "<LINE coords=\"1 2;3 4\" >\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</LINE>\r\n"},
    {V11, "<LINE coords='1 2;3'><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_NOTALLXYFOUND,
     nullptr},
    // Two numbers, but no coordinate separator.
    {V11, "<LINE coords='1;2'><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_COORDINCORRECT,
     nullptr},
    {V11, "<LINE coords='   '><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_XYNOTFOUND, nullptr},
    // Version 1.0: both separators ','.
    {V10, "<LINE coords='1,2,3.25,4'><SIMPLELINESYMBOL width='2'/></LINE>", VXL_SUCCESS,
     "<LINE coords=\"1,2,3.25,4\" >\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</LINE>\r\n"},
    {V10, "<Line coords='1,2'><SIMPLELINESYMBOL width='2'/></Line>", VXL_SUCCESS,
     "<LINE coords=\"1,2\" >\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</LINE>\r\n"},
    {V10, "<LINE coords='1,2,3'><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_NOTALLXYFOUND,
     nullptr},
    {V10, "<LINE coords=',,'><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_XYNOTFOUND, nullptr},
    {V10, "<LINE coords='1 2'><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_COORDINCORRECT,
     nullptr},
    // coord is not read for lines.
    {V10, "<LINE coord='1,2'><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_COORDSNOTFOUND, nullptr},
    {V10, "<LINE coords=''><SIMPLELINESYMBOL/></LINE>", VXL_ACETATE_LINE_COORDSNOTFOUND, nullptr},
    {V10, "<LINE coords='1,2,3,4'/>", VXL_ACETATE_LINE_SYMBOLNOTFOUND, nullptr},
    {V10, "<LINE coords='1,2,3,4'><POINT/></LINE>", VXL_SYMBOL_UNKNOWN, nullptr},
};

TEST(CVxlAcetateLine, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetateLine>(kLines, std::size(kLines));
}

// A ring is closed when it is read, and the closing point shows in the written text. "0 0;1 0;1 1"
// comes back with a fourth point "0 0", while the 1.0 row that already ends in its first point
// stays at four points. The single point "2,3" is not doubled. Both directions of turning keep
// their order, so nothing here may rely on rings being turned one way.
const VxlVersionedCase kPolygons[] = {
    // Counter-clockwise points keep their order.
    {V11, "<POLYGON coords='0 0;1 0;1 1'><SIMPLEPOLYGONSYMBOL/></POLYGON>", VXL_SUCCESS,
     "<POLYGON coords=\"0 0;1 0;1 1;0 0\" >\r\n<SIMPLEPOLYGONSYMBOL />\r\n</POLYGON>\r\n"},
    // Three points are closed with the first repeated.
    {V11, "<POLYGON coords='0 0;0 1;1 1'><SIMPLEPOLYGONSYMBOL boundary='true'/></POLYGON>",
     VXL_SUCCESS,
     "<POLYGON coords=\"0 0;0 1;1 1;0 0\" >\r\n<SIMPLEPOLYGONSYMBOL boundary=\"true\" "
     "/>\r\n</POLYGON>\r\n"},
    {V10, "<POLYGON coords='0,0,0,1,1,1,0,0'><SIMPLEPOLYGONSYMBOL boundary='true'/></POLYGON>",
     VXL_SUCCESS,
     "<POLYGON coords=\"0,0,0,1,1,1,0,0\" >\r\n<SIMPLEPOLYGONSYMBOL boundary=\"true\" "
     "/>\r\n</POLYGON>\r\n"},
    // A single point is accepted.
    {V10, "<POLYGON coords='2,3'><SIMPLEPOLYGONSYMBOL boundary='true'/></POLYGON>", VXL_SUCCESS,
     "<POLYGON coords=\"2,3\" >\r\n<SIMPLEPOLYGONSYMBOL boundary=\"true\" />\r\n</POLYGON>\r\n"},
    {V10, "<POLYGON><SIMPLEPOLYGONSYMBOL/></POLYGON>", VXL_ACETATE_POLYGON_COORDSNOTFOUND, nullptr},
    {V11, "<POLYGON coords='1;2;3;4'><SIMPLEPOLYGONSYMBOL/></POLYGON>",
     VXL_ACETATE_POLYGON_COORDINCORRECT, nullptr},
    {V10, "<POLYGON coords=','><SIMPLEPOLYGONSYMBOL/></POLYGON>", VXL_ACETATE_POLYGON_XYNOTFOUND,
     nullptr},
    {V10, "<POLYGON coords='1,2,3'><SIMPLEPOLYGONSYMBOL/></POLYGON>",
     VXL_ACETATE_POLYGON_NOTALLXYFOUND, nullptr},
    {V10, "<POLYGON coords='1,2,3,4'/>", VXL_ACETATE_POLYGON_SYMBOLNOTFOUND, nullptr},
};

TEST(CVxlAcetatePolygon, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetatePolygon>(kPolygons, std::size(kPolygons));
}

// Text differs from a point in two ways. Its symbol is searched for among the children, so the
// SIMPLEMARKERSYMBOL ahead of the textmarkersymbol is passed over and not written back, and a
// TEXTSYMBOL counts as not found instead of unknown. A lone number in coords reports the
// coordinate as not found, where a point calls it incorrect.
const VxlVersionedCase kTexts[] = {
    {V10, "<TEXT coords='1,2' label='Hello'><TEXTMARKERSYMBOL fontsize='10'/></TEXT>", VXL_SUCCESS,
     "<TEXT coords=\"1,2\" label=\"Hello\">\r\n<TEXTMARKERSYMBOL fontsize=\"10\" "
     "/>\r\n</TEXT>\r\n"},
    {V11, "<text coord='1 2' label='x'><SIMPLEMARKERSYMBOL/><textmarkersymbol/></text>",
     VXL_SUCCESS, "<TEXT coords=\"1 2\" label=\"x\">\r\n<TEXTMARKERSYMBOL />\r\n</TEXT>\r\n"},
    // Label checked before the coordinates.
    {V10, "<TEXT><TEXTMARKERSYMBOL/></TEXT>", VXL_ACETATE_TEXT_LABELNOTFOUND, nullptr},
    {V10, "<TEXT label='' coords='1,2'><TEXTMARKERSYMBOL/></TEXT>", VXL_ACETATE_TEXT_LABELNOTFOUND,
     nullptr},
    {V10, "<TEXT label='a'><TEXTMARKERSYMBOL/></TEXT>", VXL_ACETATE_TEXT_COORDNOTFOUND, nullptr},
    {V10, "<TEXT label='a' coords='1'><TEXTMARKERSYMBOL/></TEXT>", VXL_ACETATE_TEXT_COORDNOTFOUND,
     nullptr},
    {V10, "<TEXT label='a' coords='1,2'><TEXTSYMBOL/></TEXT>",
     VXL_ACETATE_TEXT_TEXTMARKERSYMBOLNOTFOUND, nullptr},
};

TEST(CVxlAcetateText, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetateText>(kTexts, std::size(kTexts));
}

// The virtual forms are given the OBJECT element and write the symbol and
// the geometry element side by side.
const VxlVersionedCase kVirtualPoints[] = {
    {V11,
     "<OBJECT units='pixel'><MULTIPOINT><COORDS>1 2;3 4</COORDS></MULTIPOINT>"
     "<SIMPLEMARKERSYMBOL type='circle'/></OBJECT>",
     VXL_SUCCESS,
     "<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n<MULTIPOINT>\r\n<POINT x=\"1\" y=\"2\" />\r\n"
     "<POINT x=\"3\" y=\"4\" />\r\n</MULTIPOINT>\r\n"},
    // Symbol before the geometry; a second MULTIPOINT is not read.
    {V10,
     "<OBJECT><simplemarkersymbol type='circle'/><MULTIPOINT><POINT x='5' y='6'/></MULTIPOINT>"
     "<MULTIPOINT/></OBJECT>",
     VXL_SUCCESS,
     "<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n<MULTIPOINT>\r\n<POINT x=\"5\" y=\"6\" />\r\n"
     "</MULTIPOINT>\r\n"},
    {V10, "<OBJECT><MULTIPOINT><POINT x='5' y='6'/></MULTIPOINT><SIMPLELINESYMBOL/></OBJECT>",
     VXL_ACETATE_POINT_SYMBOLNOTFOUND, nullptr},
    {V10, "<OBJECT><MULTIPOINT/><SIMPLEMARKERSYMBOL/></OBJECT>", VXL_MULTIPOINT_INCORRECT, nullptr},
};

// The output need not resemble the input: the COORDS text "1 2;3 4" returns as two POINT elements
// with x and y, and the symbol is written first even where it was read last. The empty second
// MULTIPOINT in one row proves that reading stops at the first, because an empty one on its own
// gives VXL_MULTIPOINT_INCORRECT.
TEST(CVxlAcetatePoint2, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetatePoint2>(kVirtualPoints, std::size(kVirtualPoints));
}

// The symbol must suit the geometry: HASHLINESYMBOL is taken for a line, while SIMPLEFILLSYMBOL is
// treated as if no symbol were there. The path in the failing row has just one point, and the
// status still concerns the symbol, so that path was accepted.
const VxlVersionedCase kVirtualLines[] = {
    {V11,
     "<OBJECT><POLYLINE><PATH><COORDS>1 2;3 4</COORDS></PATH></POLYLINE>"
     "<HASHLINESYMBOL/></OBJECT>",
     VXL_SUCCESS, nullptr},
    {V10,
     "<OBJECT><POLYLINE><PATH><POINT x='1' y='2'/></PATH></POLYLINE><SIMPLEFILLSYMBOL/></OBJECT>",
     VXL_ACETATE_LINE_SYMBOLNOTFOUND, nullptr},
};

TEST(CVxlAcetateLine2, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetateLine2>(kVirtualLines, std::size(kVirtualLines));
}

// Two geometry elements lead to a polygon here, POLYGON and ENVELOPE, and the symbol may stand on
// either side of them. SIMPLEPOLYGONSYMBOL and GRADIENTFILLSYMBOL are accepted, but
// SIMPLEFILLSYMBOL and SHIELDSYMBOL end in "symbol not found". When the geometry itself is bad its
// status comes through unchanged, as with the ENVELOPE that lacks minx.
const VxlVersionedCase kVirtualPolygons[] = {
    {V10,
     "<OBJECT><POLYGON><RING><POINT x='0' y='0'/><POINT x='0' y='1'/><POINT x='1' y='1'/>"
     "</RING></POLYGON><SIMPLEPOLYGONSYMBOL boundary='true'/></OBJECT>",
     VXL_SUCCESS, nullptr},
    {V10, "<OBJECT><GRADIENTFILLSYMBOL/><ENVELOPE minx='0' miny='0' maxx='2' maxy='1'/></OBJECT>",
     VXL_SUCCESS, nullptr},
    {V10, "<OBJECT><ENVELOPE minx='0' miny='0' maxx='2' maxy='1'/><SIMPLEFILLSYMBOL/></OBJECT>",
     VXL_ACETATE_POLYGON_SYMBOLNOTFOUND, nullptr},
    // The geometry element's own status, and the symbol's.
    {V10, "<OBJECT><ENVELOPE miny='0' maxx='2' maxy='1'/><SIMPLEPOLYGONSYMBOL/></OBJECT>",
     VXL_ENVELOPE_MINXNOTFOUND, nullptr},
    {V10, "<OBJECT><POLYGON/><SIMPLEPOLYGONSYMBOL/></OBJECT>", VXL_POLYGON_INCORRECT, nullptr},
    {V10,
     "<OBJECT><POLYGON><RING><COORDS>0,0,1,1,0,1</COORDS></RING></POLYGON>"
     "<SHIELDSYMBOL/></OBJECT>",
     VXL_ACETATE_POLYGON_SYMBOLNOTFOUND, nullptr},
};

TEST(CVxlAcetatePolygon2, RoundTrips) {
    vxlCheckRoundTrips<CVxlAcetatePolygon2>(kVirtualPolygons, std::size(kVirtualPolygons));
}

// ---- getters and interface chains ----

template <class T>
TOruRef<T> readOne(CContext* ctx, const std::string& xml, int expected = VXL_SUCCESS) {
    // The document lives only as long as this call, while the object is handed back and used
    // afterwards, so the getters have to work from what read has kept.
    VxlTestDom dom(xml);
    TOruRef<T> object(new T(ctx));
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. After a wrong status the object is still returned, so callers
    // check pointers themselves.
    EXPECT_EQ(object->read(dom.root()), expected);
    return object;
}

// Checks which interface ids an object answers to. It must return itself for 24, 9000 and its own
// id, and null for the other acetate ids, for a symbol and for a geometry. The pointer o is
// borrowed, so the caller keeps the object alive during the call.
void expectChain(IVxlObject* o, long own) {
    for (long id : {24L, 9000L, own}) {
        TOruRef<IOruObject> answer(o->queryInterface(id));
        // Both sides are compared as IOruObject pointers, because with several base classes the
        // same object can have different addresses under different types.
        EXPECT_EQ(answer.get(), static_cast<IOruObject*>(o)) << id;
    }
    // The loop relies on the acetate ids being consecutive numbers from VXL_IID_ACETATEOBJECT to
    // VXL_IID_ACETATENORTHARROW. An id added outside that range would not be tried here.
    for (long id = VXL_IID_ACETATEOBJECT; id <= VXL_IID_ACETATENORTHARROW; ++id)
        if (id != own) {
            // Null is the expected answer, so the result is compared directly and not put into a
            // TOruRef.
            EXPECT_EQ(o->queryInterface(id), nullptr) << id;
        }
    EXPECT_EQ(o->queryInterface(VXL_IID_SYMBOL), nullptr);
    EXPECT_EQ(o->queryInterface(VXL_IID_GEOMETRY), nullptr);
    EXPECT_EQ(o->clone(), nullptr);
}

// The plain and the virtual form of a geometry share one interface id, so a caller who asks by id
// cannot tell which of the two it holds. The tag name does tell them apart, but only after read,
// since it is empty on a new object.
TEST(CVxlAcetateGeometry, InterfaceChainsAndTagNames) {
    // Declared first in the test, so that it is destroyed last and the context outlasts the
    // objects built on it.
    VxlTestContext c(V10);
    const struct {
        TOruRef<IVxlObject> object;
        long id;
        const char16_t* tag;
    } rows[] = {
        {TOruRef<IVxlObject>(new CVxlAcetatePoint(c.ctx)), VXL_IID_ACETATEPOINT, u""},
        {TOruRef<IVxlObject>(new CVxlAcetatePoint2(c.ctx)), VXL_IID_ACETATEPOINT, u""},
        {TOruRef<IVxlObject>(new CVxlAcetateLine(c.ctx)), VXL_IID_ACETATELINE, u""},
        {TOruRef<IVxlObject>(new CVxlAcetateLine2(c.ctx)), VXL_IID_ACETATELINE, u""},
        {TOruRef<IVxlObject>(new CVxlAcetatePolygon(c.ctx)), VXL_IID_ACETATEPOLYGON, u""},
        {TOruRef<IVxlObject>(new CVxlAcetatePolygon2(c.ctx)), VXL_IID_ACETATEPOLYGON, u""},
        {TOruRef<IVxlObject>(new CVxlAcetateText(c.ctx)), VXL_IID_ACETATETEXT, u""},
    };
    for (const auto& r : rows) {
        expectChain(r.object.get(), r.id);
        EXPECT_EQ(*r.object->getTagName(), COruUString(r.tag));
    }
    // The virtual forms name themselves; the plain forms keep the tag as written.
    VxlTestDom dom("<OBJECT><point coords='1,2'><SIMPLEMARKERSYMBOL/></point></OBJECT>");
    TOruRef<CVxlAcetatePoint2> p2(new CVxlAcetatePoint2(c.ctx));
    // The status is deliberately left out of the check: this OBJECT holds a lower-case point but
    // neither a MULTIPOINT nor a symbol of its own. The fixed name is expected whatever the read
    // found.
    p2->read(dom.root());
    EXPECT_EQ(*p2->getTagName(), COruUString(u"virtualAcetatePoint"));
    p2.reset();
    TOruRef<CVxlAcetateLine2> l2(new CVxlAcetateLine2(c.ctx));
    l2->read(dom.root());
    EXPECT_EQ(*l2->getTagName(), COruUString(u"virtualAcetateLine"));
    l2.reset();
    TOruRef<CVxlAcetatePolygon2> g2(new CVxlAcetatePolygon2(c.ctx));
    g2->read(dom.root());
    EXPECT_EQ(*g2->getTagName(), COruUString(u"virtualAcetatePolygon"));
    g2.reset();
    TOruRef<CVxlAcetatePoint> p(new CVxlAcetatePoint(c.ctx));
    // The cast is unchecked and holds because the XML has no blank between the OBJECT tag and the
    // point tag. With a space or line break there the first child would be a text node, not an
    // element.
    p->read(static_cast<xercesc::DOMElement*>(dom.root()->getFirstChild()));
    EXPECT_EQ(*p->getTagName(), COruUString(u"point"));
}

// Follows the objects that the getters hand out, and lets the element go while the multipoint is
// still held.
TEST(CVxlAcetateGeometry, GettersGiveTheGeometryWithAReference) {
    VxlTestContext c(V11);
    TOruRef<CVxlAcetatePoint> p(
        readOne<CVxlAcetatePoint>(c.ctx, "<POINT coords='1.5 -2'><SIMPLEMARKERSYMBOL/></POINT>"));
    TOruRef<IOruMultiPoint> mp(p->getPoint());
    ASSERT_NE(mp.get(), nullptr);
    // getPoint gives the interface type, and the collection is reached through the implementation
    // class, so the cast depends on that class being the one behind it. The collection pointer is
    // not held by a TOruRef and is used only while mp still is.
    COruPointCollectionImpl* pc = static_cast<COruMultiPointImpl*>(mp.get())->getPointCollection();
    // A fatal check, because the next lines index the array and element 0 must exist.
    ASSERT_EQ(pc->count(), 1);
    EXPECT_DOUBLE_EQ(pc->getPointArray()[0].x, 1.5);
    // The blank is the separator under 1.1 and the minus sign stays with its number, so "1.5 -2"
    // gives x 1.5 and y -2.
    EXPECT_DOUBLE_EQ(pc->getPointArray()[0].y, -2.0);
    TOruRef<IVxlSymbol> s(p->getSymbol());
    ASSERT_NE(s.get(), nullptr);
    EXPECT_EQ(s->getSymbolType(), VXL_IID_SIMPLEMARKERSYMBOL);
    s.reset();
    p.reset();
    mp.reset(); // outlives its element

    TOruRef<CVxlAcetateLine> l(
        readOne<CVxlAcetateLine>(c.ctx, "<LINE coords='1 2;3 4;5 6'><SIMPLELINESYMBOL/></LINE>"));
    TOruRef<IOruPolyline> line(l->getLine());
    ASSERT_NE(line.get(), nullptr);
    // Three points in one coords attribute form a single path, so the count of paths is 1 and not
    // 3.
    EXPECT_EQ(static_cast<COruPolylineImpl*>(line.get())->getPathCollection()->count(), 1);
    line.reset();
    l.reset();

    TOruRef<CVxlAcetateText> t(
        readOne<CVxlAcetateText>(c.ctx, "<TEXT label='A' coords='1 2'><TEXTMARKERSYMBOL/></TEXT>"));
    TOruRef<IVxlAcetateTextMarkerSymbol> ts(t->getSymbol());
    ASSERT_NE(ts.get(), nullptr);
    EXPECT_EQ(ts->getSymbolType(), VXL_IID_ACETATETEXTMARKERSYMBOL);
    ts.reset();
    EXPECT_EQ(t->getLabel()->getString(), COruUString(u"A"));
    t.reset();

    // Nothing read: null getters.
    TOruRef<CVxlAcetatePolygon> empty(new CVxlAcetatePolygon(c.ctx));
    EXPECT_EQ(empty->getPolygon(), nullptr);
    EXPECT_EQ(empty->getSymbol(), nullptr);
}

TEST(CVxlAcetateGeometry, VirtualGettersAskTheGeometryElement) {
    VxlTestContext c(V10);
    // The polygon is asked for although the geometry element is an ENVELOPE, so a caller of
    // getPolygon need not know which of the two elements the request used.
    TOruRef<CVxlAcetatePolygon2> env(readOne<CVxlAcetatePolygon2>(
        c.ctx,
        "<OBJECT><ENVELOPE minx='0' miny='0' maxx='2' maxy='1'/><SIMPLEPOLYGONSYMBOL/></OBJECT>"));
    TOruRef<IOruPolygon> poly(env->getPolygon());
    ASSERT_NE(poly.get(), nullptr);
    poly.reset();
    env.reset();

    TOruRef<CVxlAcetatePoint2> mp(readOne<CVxlAcetatePoint2>(
        c.ctx,
        "<OBJECT><MULTIPOINT><POINT x='1' y='2'/></MULTIPOINT><SIMPLEMARKERSYMBOL/></OBJECT>"));
    TOruRef<IOruMultiPoint> points(mp->getPoint());
    ASSERT_NE(points.get(), nullptr);
    EXPECT_EQ(points->getCount(), 1);
    points.reset();
    mp.reset();

    // readOne expects VXL_SUCCESS by default, so an OBJECT with a fitting symbol but no geometry
    // element reads successfully. A caller of getLine must therefore test for null even after a
    // good status.
    TOruRef<CVxlAcetateLine2> noGeometry(
        readOne<CVxlAcetateLine2>(c.ctx, "<OBJECT><SIMPLELINESYMBOL/></OBJECT>"));
    EXPECT_EQ(noGeometry->getLine(), nullptr);
}

// Request text written back is escaped, so a label cannot inject markup,
// and it reads back to the same label.
TEST(CVxlAcetateGeometry, MarkupInTheLabelIsEscaped) {
    VxlTestContext c(V10);
    TOruRef<CVxlAcetateText> t(readOne<CVxlAcetateText>(
        c.ctx,
        "<TEXT label='a&amp;b\"&lt;/TEXT&gt;&lt;X/&gt;' coords='1,2'><TEXTMARKERSYMBOL/></TEXT>"));
    // The XML parser has already turned the entities into characters, so the label holds real
    // angle brackets and a real ampersand. The bare double quote in the input is legal there
    // because that attribute is enclosed in single quotes.
    EXPECT_EQ(vxlUtf8(t->getLabel()->getString()), "a&b\"</TEXT><X/>");
    COruUString out;
    t->toString(out, nullptr);
    // The written attribute is enclosed in double quotes, so the quote inside the label has to
    // become an entity as well, or the value would end after "a&amp;b".
    EXPECT_EQ(vxlUtf8(out), "<TEXT coords=\"1,2\" label=\"a&amp;b&quot;&lt;/TEXT&gt;&lt;X/&gt;\">"
                            "\r\n<TEXTMARKERSYMBOL />\r\n</TEXT>\r\n");
    TOruRef<CVxlAcetateText> again(readOne<CVxlAcetateText>(c.ctx, vxlUtf8(out)));
    EXPECT_EQ(again->getLabel()->getString(), t->getLabel()->getString());
}

// Separators that a request chose cannot break the written attribute.
TEST(CVxlAcetateGeometry, OddSeparatorsAreEscapedWhenWritten) {
    VxlTestContext c(V10);
    // Replaces the separators that came with version 1.0. The first argument parts x from y and
    // the second parts the points, so once its entities are decoded the text 1"2<3"4 means the
    // points (1,2) and (3,4).
    c.ctx->setSeparators(u'"', u'<');
    TOruRef<CVxlAcetateLine> l(readOne<CVxlAcetateLine>(
        c.ctx, "<LINE coords='1&quot;2&lt;3&quot;4'><SIMPLELINESYMBOL/></LINE>"));
    COruUString out;
    l->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out), "<LINE coords=\"1&quot;2&lt;3&quot;4\" >\r\n<SIMPLELINESYMBOL />\r\n"
                            "</LINE>\r\n");
}

// A long coordinate list is read whole: the points are sized from the text.
TEST(CVxlAcetateGeometry, LongCoordinateListsAreReadWhole) {
    VxlTestContext c(V11);
    std::string coords;
    const int n = 20000;
    // Each turn adds one pair, "0 0;" and then "1 -1;" and so on, which makes 40000 numbers for
    // 20000 points. The semicolon after the last pair leaves an empty piece, which is dropped and
    // adds no point.
    for (int i = 0; i < n; ++i)
        coords += std::to_string(i) + " " + std::to_string(-i) + ";";
    TOruRef<CVxlAcetateLine> l(readOne<CVxlAcetateLine>(c.ctx, "<LINE coords='" + coords +
                                                                   "'><SIMPLELINESYMBOL/></LINE>"));
    TOruRef<IOruPolyline> line(l->getLine());
    ASSERT_NE(line.get(), nullptr);
    // The path pointer is not held by a TOruRef, so it is used only while line keeps the polyline
    // alive.
    COruPathImpl* path = static_cast<COruPolylineImpl*>(line.get())->getPathCollection()->at(0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->getPointCount(), n);
}

} // namespace
