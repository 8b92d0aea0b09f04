/*
 * Checks reading and writing of multipoints, polylines and polygons. Coordinates come either as a
 * COORDS text, split at the separators of the context version, or as POINT elements, and are
 * written as POINT elements. The helpers build input and expected text from shared coordinate
 * lists, and runCases reads and writes each row. The later tests go below the text to the geometry
 * object, to see which ring a hole belongs to, and compare how the types use a formatter.
 */
#include <gtest/gtest.h>

#include "COruPolygonImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "IOruGeometry.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Builds one point exactly as it is written, so expected texts can be put together point by point.
std::string pt(const char* x, const char* y) {
    return std::string("<POINT x=\"") + x + "\" y=\"" + y + "\" />\r\n";
}

// The texts are std::string because many are joined at run time; plain pointers would be left
// pointing into temporaries that are gone.
struct GeometryCase {
    std::string xml;
    int status;
    std::string written;
};

// The version chooses the coordinate separators: a space and a semicolon for 1.1, a comma for both
// in 1.0. The written text is compared for failing rows too, so a failed read must leave a
// geometry that writes nothing.
template <class T> void runCases(const std::vector<GeometryCase>& cases, const char16_t* version) {
    VxlTestContext c(version);
    for (const GeometryCase& row : cases) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<T>(c.ctx, row.xml, written), row.status) << row.xml;
        EXPECT_EQ(written, row.written) << row.xml;
    }
}

// Pieces are taken in pairs as x and y. In '1;2 3;;4  7' the pieces are 1, 2, 3, 4 and 7, which
// gives two points and leaves 7 over. Each piece counts as far as it is a number, so '12abc' is 12
// and 'ab' is 0. A POINT inside an unknown element is still found, but one without y fails the
// whole multipoint, including the good points before it.
TEST(CVxlMultipoint, Cases) {
    std::vector<GeometryCase> cases = {
        {"<MULTIPOINT><COORDS>1 2;3 4;5 6</COORDS></MULTIPOINT>", VXL_SUCCESS,
         "<MULTIPOINT>\r\n" + pt("1", "2") + pt("3", "4") + pt("5", "6") + "</MULTIPOINT>\r\n"},
        // Either separator splits, runs count as one, an odd last piece is dropped.
        {"<MULTIPOINT><COORDS>1;2 3;;4  7</COORDS></MULTIPOINT>", VXL_SUCCESS,
         "<MULTIPOINT>\r\n" + pt("1", "2") + pt("3", "4") + "</MULTIPOINT>\r\n"},
        {"<multipoint><coords>12abc ab</coords></multipoint>", VXL_SUCCESS,
         "<MULTIPOINT>\r\n" + pt("12", "0") + "</MULTIPOINT>\r\n"},
        {"<MULTIPOINT><COORDS>1</COORDS></MULTIPOINT>", VXL_MULTIPOINT_INCORRECT, ""},
        {"<MULTIPOINT><COORDS/></MULTIPOINT>", VXL_MULTIPOINT_INCORRECT, ""},
        {"<MULTIPOINT/>", VXL_MULTIPOINT_INCORRECT, ""},
        {"<MULTIPOINT><A><POINT x='1.5' y='2'/></A><POINT x='3' y='4'/></MULTIPOINT>", VXL_SUCCESS,
         "<MULTIPOINT>\r\n" + pt("1.5", "2") + pt("3", "4") + "</MULTIPOINT>\r\n"},
        {"<MULTIPOINT><POINT x='1' y='2'/><POINT x='3'/></MULTIPOINT>", VXL_MULTIPOINT_INCORRECT,
         ""},
        // Another element name: read, nothing built, nothing written.
        {"<ENVELOPE minx='1'/>", VXL_SUCCESS, ""},
    };
    runCases<CVxlMultipoint>(cases, u"1.1");
}

// The comma separates both coordinates and points here, so '1,5,2,5' is four pieces and makes the
// points 1 5 and 2 5. It can't stand for the decimals 1.5 and 2.5.
TEST(CVxlMultipoint, CommaSeparatorsSplitDecimalCommas) {
    std::vector<GeometryCase> cases = {
        {"<MULTIPOINT><COORDS>1,5,2,5</COORDS></MULTIPOINT>", VXL_SUCCESS,
         "<MULTIPOINT>\r\n" + pt("1", "5") + pt("2", "5") + "</MULTIPOINT>\r\n"},
    };
    runCases<CVxlMultipoint>(cases, u"1.0");
}

// Paths are found at any depth, also inside an unknown element, and a nested path is written after
// its outer one as a path of its own. One path without points fails the whole polyline, even when
// another path is good.
TEST(CVxlPolyline, Cases) {
    std::vector<GeometryCase> cases = {
        {"<POLYLINE><PATH><coords>0 0;1 1</coords></PATH><X><PATH><POINT x='2' y='2'/>"
         "</PATH></X></POLYLINE>",
         VXL_SUCCESS,
         "<POLYLINE>\r\n<PATH>\r\n" + pt("0", "0") + pt("1", "1") + "</PATH>\r\n<PATH>\r\n" +
             pt("2", "2") + "</PATH>\r\n</POLYLINE>\r\n"},
        // The points of a path nested in a path belong to the inner one.
        {"<POLYLINE><PATH><POINT x='1' y='1'/><PATH><POINT x='2' y='2'/></PATH></PATH>"
         "</POLYLINE>",
         VXL_SUCCESS,
         "<POLYLINE>\r\n<PATH>\r\n" + pt("1", "1") + "</PATH>\r\n<PATH>\r\n" + pt("2", "2") +
             "</PATH>\r\n</POLYLINE>\r\n"},
        {"<POLYLINE/>", VXL_POLYLINE_INCORRECT, ""},
        {"<POLYLINE><path><COORDS>0 0</COORDS></path></POLYLINE>", VXL_POLYLINE_INCORRECT, ""},
        {"<POLYLINE><PATH><COORDS>0 0</COORDS></PATH><PATH/></POLYLINE>", VXL_POLYLINE_INCORRECT,
         ""},
    };
    runCases<CVxlPolyline>(cases, u"1.1");
}

// With y pointing up, the clockwise lists go up first and the counter-clockwise ones go right
// first. Both squares visit the same corners from the same start and repeat it at the end, so they
// are already closed.
const char* kSquareCW = "0 0;0 10;10 10;10 0;0 0";
const char* kSquareCCW = "0 0;10 0;10 10;0 10;0 0";
const char* kHoleCW = "2 2;2 4;4 4;4 2;2 2";
const char* kHoleCCW = "2 2;4 2;4 4;2 4;2 2";

// The inside text lands after the COORDS but still within the RING, which is how the tests nest
// holes and further rings.
std::string ring(const char* coords, const std::string& inside = "") {
    return std::string("<RING><COORDS>") + coords + "</COORDS>" + inside + "</RING>";
}
std::string hole(const char* coords) {
    return std::string("<HOLE><COORDS>") + coords + "</COORDS></HOLE>";
}

// The square is expected clockwise and the hole counter-clockwise. Reversing kSquareCCW keeps its
// first point and gives the points of kSquareCW, so one expected text serves for both directions
// of input. The same holds for the two holes.
const std::string kWrittenSquare =
    pt("0", "0") + pt("0", "10") + pt("10", "10") + pt("10", "0") + pt("0", "0");
const std::string kWrittenHole =
    pt("2", "2") + pt("4", "2") + pt("4", "4") + pt("2", "4") + pt("2", "2");

// A hole needs a ring before it or around it; alone it fails the polygon. A hole with an
// incomplete point fails the polygon as well, even though its ring is good. The outer polygon tag
// may be in lower case, but the row with a lower-case ring fails.
TEST(CVxlPolygon, Cases) {
    std::vector<GeometryCase> cases = {
        // Rings run clockwise and holes counter-clockwise, whatever was given;
        // a reversed ring is a ring, not a hole.
        {"<POLYGON>" + ring(kSquareCCW) + "</POLYGON>", VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + kWrittenSquare + "</RING>\r\n</POLYGON>\r\n"},
        {"<POLYGON>" + ring(kSquareCW, hole(kHoleCW)) + "</POLYGON>", VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + kWrittenSquare + "<HOLE>\r\n" + kWrittenHole +
             "</HOLE>\r\n</RING>\r\n</POLYGON>\r\n"},
        {"<polygon>" + ring(kSquareCCW, hole(kHoleCCW)) + "</polygon>", VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + kWrittenSquare + "<HOLE>\r\n" + kWrittenHole +
             "</HOLE>\r\n</RING>\r\n</POLYGON>\r\n"},
        // The form older writers produced: holes following their ring.
        {"<POLYGON>" + ring(kSquareCW) + hole(kHoleCCW) + "</POLYGON>", VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + kWrittenSquare + "<HOLE>\r\n" + kWrittenHole +
             "</HOLE>\r\n</RING>\r\n</POLYGON>\r\n"},
        // Three points are closed.
        {"<POLYGON><RING><POINT x='0' y='0'/><POINT x='0' y='1'/><POINT x='1' y='1'/></RING>"
         "</POLYGON>",
         VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + pt("0", "0") + pt("0", "1") + pt("1", "1") + pt("0", "0") +
             "</RING>\r\n</POLYGON>\r\n"},
        // A ring takes its own points, not those of its hole.
        {"<POLYGON><RING><POINT x='0' y='0'/><POINT x='0' y='10'/><POINT x='10' y='10'/>"
         "<POINT x='10' y='0'/>" +
             hole(kHoleCCW) + "</RING></POLYGON>",
         VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + kWrittenSquare + "<HOLE>\r\n" + kWrittenHole +
             "</HOLE>\r\n</RING>\r\n</POLYGON>\r\n"},
        // A ring nested in a ring keeps its own points.
        {"<POLYGON><RING><POINT x='0' y='0'/><POINT x='0' y='10'/><POINT x='10' y='10'/>"
         "<POINT x='10' y='0'/>" +
             ring(kHoleCW) + "</RING></POLYGON>",
         VXL_SUCCESS,
         "<POLYGON>\r\n<RING>\r\n" + kWrittenSquare + "</RING>\r\n<RING>\r\n" + pt("2", "2") +
             pt("2", "4") + pt("4", "4") + pt("4", "2") + pt("2", "2") +
             "</RING>\r\n</POLYGON>\r\n"},
        {"<POLYGON>" + hole(kHoleCCW) + "</POLYGON>", VXL_POLYGON_INCORRECT, ""},
        {"<POLYGON/>", VXL_POLYGON_INCORRECT, ""},
        {"<POLYGON><ring><COORDS>0 0;1 1;1 0</COORDS></ring></POLYGON>", VXL_POLYGON_INCORRECT, ""},
        {"<POLYGON>" + ring(kSquareCW, "<HOLE><POINT x='1'/></HOLE>") + "</POLYGON>",
         VXL_POLYGON_INCORRECT, ""},
        {"<POLYGON>" + ring("5") + "</POLYGON>", VXL_POLYGON_INCORRECT, ""},
    };
    runCases<CVxlPolygon>(cases, u"1.1");
}

// The first text has its hole inside the ring and its coordinates as POINT elements. Reading that
// text again must give the same text, and the object must still know which ring is the hole, which
// the text comparison by itself would not prove.
TEST(CVxlPolygon, RoundTripKeepsHoles) {
    VxlTestContext c(u"1.1");
    std::string first, second;
    ASSERT_EQ(vxlReadWrite<CVxlPolygon>(
                  c.ctx, "<POLYGON>" + ring(kSquareCW, hole(kHoleCW)) + "</POLYGON>", first),
              VXL_SUCCESS);
    TOruRef<CVxlPolygon> again;
    ASSERT_EQ(vxlReadWrite<CVxlPolygon>(c.ctx, first, second, &again), VXL_SUCCESS);
    EXPECT_EQ(first, second);
    TOruRef<IOruGeometry> g(again->getGeometry());
    // The collection comes back as a plain pointer, so g stays in scope for as long as rings is
    // used.
    COruRingCollectionImpl* rings = dynamic_cast<COruPolygonImpl*>(g.get())->getRingCollection();
    ASSERT_EQ(rings->count(), 2);
    EXPECT_FALSE(rings->at(0)->isHole());
    EXPECT_TRUE(rings->at(1)->isHole());
    TOruRef<IOruRing> exterior(rings->at(1)->getExteriorRing());
    // The cast brings both sides to the same interface type, so the comparison is about the
    // identity of the ring, not about equal coordinates.
    EXPECT_EQ(exterior.get(), static_cast<IOruRing*>(rings->at(0)));
}

// A HOLE inside a ring that also directly follows a ring nested in that
// ring belongs to the enclosing ring only: attached to both, the polygon
// would get a hole outside its exterior.
TEST(CVxlPolygon, AHoleBelongsToOneRing) {
    VxlTestContext c(u"1.1");
    // The nested ring spans 20 to 30 and lies outside the outer square of 0 to 10. The hole spans
    // 2 to 4, so it fits only in the outer ring, though it comes right after the nested one.
    VxlTestDom dom("<POLYGON><RING><COORDS>" + std::string(kSquareCW) + "</COORDS>" +
                   ring("20 20;20 30;30 30;30 20;20 20") + hole(kHoleCCW) + "</RING></POLYGON>");
    TOruRef<CVxlPolygon> polygon(new CVxlPolygon(c.ctx));
    ASSERT_EQ(polygon->read(dom.root()), VXL_SUCCESS);
    TOruRef<IOruGeometry> g(polygon->getGeometry());
    COruRingCollectionImpl* rings = dynamic_cast<COruPolygonImpl*>(g.get())->getRingCollection();
    // Two rings and one hole. A fourth entry would mean that the hole was attached twice.
    ASSERT_EQ(rings->count(), 3);
    int holes = 0;
    // The hole is found by its flag, because the test doesn't fix its place in the collection.
    // Only the outer ring is expected at a fixed index, 0.
    for (long i = 0; i < rings->count(); ++i) {
        if (!rings->at(i)->isHole())
            continue;
        ++holes;
        TOruRef<IOruRing> exterior(rings->at(i)->getExteriorRing());
        EXPECT_EQ(exterior.get(), static_cast<IOruRing*>(rings->at(0)));
    }
    EXPECT_EQ(holes, 1);
}

// The two types treat the formatter differently. A polyline given the German formatter still
// writes 0.5 with a point, while a polygon uses the formatter and writes 1,5 with a comma.
TEST(CVxlGeometry, FormatterUse) {
    VxlTestContext c(u"1.1");
    TOruRef<CFormatter> de(vxlTestFormatter("de", "DE"));
    {
        VxlTestDom dom("<POLYLINE><PATH><COORDS>0.5 1;2 3</COORDS></PATH></POLYLINE>");
        TOruRef<CVxlPolyline> line(new CVxlPolyline(c.ctx));
        ASSERT_EQ(line->read(dom.root()), VXL_SUCCESS);
        COruUString out;
        line->toString(out, de.get());
        EXPECT_NE(vxlUtf8(out).find("x=\"0.5\""), std::string::npos);
    }
    {
        VxlTestDom dom("<POLYGON><RING><COORDS>0 0;0 1.5;1 1;1 0</COORDS></RING></POLYGON>");
        TOruRef<CVxlPolygon> polygon(new CVxlPolygon(c.ctx));
        ASSERT_EQ(polygon->read(dom.root()), VXL_SUCCESS);
        COruUString out;
        polygon->toString(out, de.get());
        EXPECT_NE(vxlUtf8(out).find("y=\"1,5\""), std::string::npos);
    }
}

TEST(CVxlGeometry, Interfaces) {
    VxlTestContext c;
    // rows is declared after the context and so is destroyed before it, which releases the
    // geometries while the context still exists.
    struct {
        TOruRef<IVxlGeometry> object;
        long own;
    } rows[] = {{TOruRef<IVxlGeometry>(new CVxlPolygon(c.ctx)), 9103},
                {TOruRef<IVxlGeometry>(new CVxlPolyline(c.ctx)), 9102},
                {TOruRef<IVxlGeometry>(new CVxlMultipoint(c.ctx)), 9104},
                {TOruRef<IVxlGeometry>(new CVxlEnvelopeImpl(c.ctx)), 9071}};
    for (auto& row : rows) {
        // The ids 24, 9000 and 9101 are common to the four types; the last one is the type's own.
        for (long id : {24L, 9000L, 9101L, row.own}) {
            TOruRef<IOruObject> o(row.object->queryInterface(id));
            ASSERT_NE(o.get(), nullptr) << row.own << " " << id;
        }
        TOruRef<IOruGeometry> g(row.object->getGeometry());
        // Only the envelope has a geometry before reading (its empty rectangle).
        EXPECT_EQ(g.get() != nullptr, row.own == 9071);
    }
}

} // namespace
