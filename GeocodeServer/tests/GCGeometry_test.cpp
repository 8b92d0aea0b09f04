// The point of a candidate from its geometry: along a street line with
// squeeze and side offset (plane and geographic), the centre of a
// multipoint, and a point inside a polygon; the segment crossing and the
// ordering used for the crossings.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "GCGeometry.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "OruObjectImpl.h"
#include "Vector2D.h"

namespace {

using Part = std::vector<COruPt>;

// Lays all parts end to end in one point array and notes the index at which each part starts: two
// parts of two points each give the offsets 0 and 2.
TOruRef<COruPolylineImpl> gcLine(const std::vector<Part>& parts) {
    std::vector<COruPt> points;
    std::vector<unsigned long> offsets;
    for (const Part& part : parts) {
        offsets.push_back(static_cast<unsigned long>(points.size()));
        points.insert(points.end(), part.begin(), part.end());
    }
    return TOruRef<COruPolylineImpl>(
        new COruPolylineImpl(points.data(), static_cast<unsigned long>(points.size()),
                             static_cast<unsigned long>(parts.size()), offsets.data(), 0.0));
}

// Same layout as gcLine, with one offset per ring. The callers close their rings by repeating the
// first point, and give a hole as a further ring that runs the opposite way round.
TOruRef<COruPolygonImpl> gcPolygon(const std::vector<Part>& rings) {
    std::vector<COruPt> points;
    std::vector<unsigned long> offsets;
    for (const Part& ring : rings) {
        offsets.push_back(static_cast<unsigned long>(points.size()));
        points.insert(points.end(), ring.begin(), ring.end());
    }
    return TOruRef<COruPolygonImpl>(new COruPolygonImpl(
        points.data(), static_cast<unsigned long>(points.size()),
        static_cast<unsigned long>(rings.size()), offsets.data(), 0, nullptr, 0.0));
}

// position and squeeze are percentages of the line's length. sideOffset is in units of the
// coordinates, and side picks the direction, with a blank meaning no offset. x and y are the
// expected point.
struct LineCase {
    const char* what;
    std::vector<Part> line;
    double position;
    double sideOffset;
    char side;
    double squeeze;
    bool geographic;
    double x, y;
};

} // namespace

TEST(GCGeometry, PointAlongALine) {
    const Part eastward{{0, 0}, {100, 0}};
    // Two segments of 10, so position 75 lies at 15 of 20: the first segment uses up 10 and the
    // remaining 5 lead up the second, to (10, 5).
    const Part bent{{0, 0}, {10, 0}, {10, 10}};
    // Squeeze narrows the usable stretch at both ends: with 10, the positions 0 to 100 map to 10
    // to 90, and with 50 only the middle is left. Parts are measured as one line without the gap
    // between them: lengths 10 and 30 sum to 40, so position 50 is 20 along, which is 10 into the
    // second part, at x 30. In the geographic east-west case the lengths are 0.25, 0.5 and 0.25,
    // so position 75 is reached at (1, 60).
    const std::vector<LineCase> cases = {
        {"start", {eastward}, 0, 0, ' ', 0, false, 0, 0},
        {"end", {eastward}, 100, 0, ' ', 0, false, 100, 0},
        {"below 0 acts as 0", {eastward}, -20, 0, ' ', 0, false, 0, 0},
        {"above 100 acts as 100", {eastward}, 250, 0, ' ', 0, false, 100, 0},
        {"quarter", {eastward}, 25, 0, ' ', 0, false, 25, 0},
        {"squeeze 10 at position 0", {eastward}, 0, 0, ' ', 10, false, 10, 0},
        {"squeeze 10 at position 100", {eastward}, 100, 0, ' ', 10, false, 90, 0},
        {"squeeze 50 puts all in the middle", {eastward}, 3, 0, ' ', 50, false, 50, 0},
        {"squeeze above 50 as 50", {eastward}, 97, 0, ' ', 80, false, 50, 0},
        {"right of an eastward line is south", {eastward}, 50, 5, 'R', 0, false, 50, -5},
        {"left of an eastward line is north", {eastward}, 50, 5, 'L', 0, false, 50, 5},
        {"any other side byte is left", {eastward}, 50, 5, 'x', 0, false, 50, 5},
        {"blank side stays on the line", {eastward}, 50, 5, ' ', 0, false, 50, 0},
        {"on the second segment", {bent}, 75, 0, ' ', 0, false, 10, 5},
        {"right of a northward segment is east", {bent}, 75, 2, 'R', 0, false, 12, 5},
        {"several parts: the summed length",
         {Part{{0, 0}, {10, 0}}, Part{{20, 0}, {50, 0}}},
         50,
         0,
         ' ',
         0,
         false,
         30,
         0},
        {"several parts: the first one",
         {Part{{0, 0}, {10, 0}}, Part{{20, 0}, {50, 0}}},
         10,
         0,
         ' ',
         0,
         false,
         4,
         0},
        {"length 0 yields the first point",
         {Part{{3, 4}, {3, 4}, {3, 4}}},
         70,
         1,
         'R',
         10,
         false,
         3,
         4},
        {"length 0 in geographic mode too", {Part{{3, 60}, {3, 60}}}, 70, 1, 'R', 10, true, 3, 60},
        // Around latitude 60 a degree of longitude counts one half.
        {"geographic east-west",
         {Part{{0, 59.75}, {0, 60}, {1, 60}, {1, 60.25}}},
         75,
         0,
         ' ',
         0,
         true,
         1,
         60},
        {"geographic side offset in degrees of latitude",
         {Part{{0, 60}, {2, 60}}},
         50,
         0.001,
         'L',
         0,
         true,
         1,
         60.001},
        // A repeated vertex exactly at the target: the vertex itself.
        {"repeated first vertex", {Part{{5, 5}, {5, 5}, {15, 5}}}, 0, 0, ' ', 0, false, 5, 5},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = gcLine(c.line);
        // Values that no case expects, so an output left unwritten is noticed. The return value is
        // 0 for lines of length 0 as well.
        double x = -999, y = -999;
        EXPECT_EQ(0, _Candidate_calc_point(line.get(), c.position, c.sideOffset, c.side, c.squeeze,
                                           c.geographic, x, y));
        EXPECT_NEAR(c.x, x, 1e-9);
        EXPECT_NEAR(c.y, y, 1e-9);
    }
}

TEST(GCGeometry, LengthOfAPart) {
    auto line = gcLine({Part{{0, 0}, {3, 4}, {3, 10}}});
    TOruRef<IOruPath> path(line->getPath(0));
    TOruRef<IOruPointCollection> points(path->getPoints());
    // The first segment is a 3-4-5 triangle and the second rises by 6, which makes 11. The second
    // argument scales the x differences only.
    EXPECT_DOUBLE_EQ(11.0, arc_get_length(points.get(), 1.0));
    // x differences count half.
    EXPECT_DOUBLE_EQ(std::sqrt(1.5 * 1.5 + 16.0) + 6.0, arc_get_length(points.get(), 0.5));
    auto single = gcLine({Part{{1, 1}}});
    TOruRef<IOruPath> one(single->getPath(0));
    // The path of a one-point line may be null, in which case null is passed on. The length is 0
    // either way.
    TOruRef<IOruPointCollection> onePoint(one ? one->getPoints() : nullptr);
    EXPECT_DOUBLE_EQ(0.0, arc_get_length(onePoint.get(), 1.0));
    EXPECT_DOUBLE_EQ(0.0, arc_get_length(nullptr, 1.0));
}

TEST(GCGeometry, CentreOfAMultipoint) {
    std::vector<COruPt> pts{{1, 1}, {5, 3}, {3, 9}};
    TOruRef<COruMultiPointImpl> many(new COruMultiPointImpl(pts.data(), 3, 0));
    double x = 0, y = 0;
    // The result is the middle of the bounding box and not the mean of the points: y runs from 1
    // to 9 and gives 5, whereas the mean would be 13/3. A single point is its own centre.
    gcCenterPoint(many.get(), x, y);
    EXPECT_DOUBLE_EQ(3.0, x);
    EXPECT_DOUBLE_EQ(5.0, y);

    std::vector<COruPt> single{{7, -2}};
    TOruRef<COruMultiPointImpl> one(new COruMultiPointImpl(single.data(), 1, 0));
    gcCenterPoint(one.get(), x, y);
    EXPECT_DOUBLE_EQ(7.0, x);
    EXPECT_DOUBLE_EQ(-2.0, y);

    TOruRef<COruMultiPointImpl> none(new COruMultiPointImpl());
    x = y = 42;
    // An empty multipoint overwrites the caller's values with 0. gcCentroid below differs: it
    // leaves them alone when there are no rings.
    gcCenterPoint(none.get(), x, y);
    EXPECT_DOUBLE_EQ(0.0, x);
    EXPECT_DOUBLE_EQ(0.0, y);
}

// The expected points all lie at half the height of the polygon, in the middle of the widest
// stretch inside it at that height. That keeps the point within the shape even with holes or bays.
TEST(GCGeometry, PointInsideAPolygon) {
    // A square.
    {
        auto square = gcPolygon({Part{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}});
        double x = -1, y = -1;
        gcCentroid(square.get(), x, y);
        EXPECT_DOUBLE_EQ(5.0, x);
        EXPECT_DOUBLE_EQ(5.0, y);
    }
    // A hole left of the middle: the wider stretch right of it wins.
    {
        // At height 5 the inside stretches are 0 to 2 and 8 to 20. The second is wider, and its
        // middle is 14.
        auto holed = gcPolygon({Part{{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}},
                                Part{{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}});
        double x = -1, y = -1;
        gcCentroid(holed.get(), x, y);
        EXPECT_DOUBLE_EQ(14.0, x);
        EXPECT_DOUBLE_EQ(5.0, y);
    }
    // A U shape whose middle height crosses both arms: the wider arm.
    {
        // At height 5 the arms cover 0 to 2 and 5 to 10, so the wider one gives x 7.5. The bay
        // between them is never chosen.
        auto u = gcPolygon(
            {Part{{0, 0}, {0, 10}, {2, 10}, {2, 2}, {5, 2}, {5, 10}, {10, 10}, {10, 0}, {0, 0}}});
        double x = -1, y = -1;
        gcCentroid(u.get(), x, y);
        EXPECT_DOUBLE_EQ(7.5, x);
        EXPECT_DOUBLE_EQ(5.0, y);
    }
    // No rings: the caller's values stay.
    {
        TOruRef<COruPolygonImpl> empty(new COruPolygonImpl());
        double x = 17, y = 19;
        gcCentroid(empty.get(), x, y);
        EXPECT_DOUBLE_EQ(17.0, x);
        EXPECT_DOUBLE_EQ(19.0, y);
    }
}

TEST(GCGeometry, SegmentCrossing) {
    // A segment is a start point and a vector to its end, not two points: a with u, and b with v.
    struct Case {
        const char* what;
        COruPt a;
        Vector2D u;
        COruPt b;
        Vector2D v;
        int meets;
        double x, y;
    };
    // Ends count as part of a segment, so a touch at (10, 0) meets. In the case apart the lines
    // would cross at x 11, beyond the first segment's end at 10. Parallel segments do not meet
    // even when one lies on the other.
    const std::vector<Case> cases = {
        {"cross", {0, 0}, {10, 0}, {5, -5}, {0, 10}, 1, 5, 0},
        {"touching at an end", {0, 0}, {10, 0}, {10, -5}, {0, 5}, 1, 10, 0},
        {"apart", {0, 0}, {10, 0}, {11, -5}, {0, 10}, 0, 0, 0},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 0}, 0, 0, 0},
        {"on the line (parallel)", {0, 0}, {10, 0}, {2, 0}, {3, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a crossing the output must stay as it was, which the value -7 reveals.
        COruPt out(-7, -7);
        EXPECT_EQ(c.meets, SegXSeg(c.a, c.u, c.b, c.v, out));
        if (c.meets) {
            EXPECT_DOUBLE_EQ(c.x, out.x);
            EXPECT_DOUBLE_EQ(c.y, out.y);
        } else {
            EXPECT_DOUBLE_EQ(-7, out.x);
        }
    }
    // Takes pointers to the values and returns -1, 0 or 1, the form of comparison function that
    // qsort expects.
    const double one = 1, two = 2;
    EXPECT_EQ(-1, compare_double(&one, &two));
    EXPECT_EQ(1, compare_double(&two, &one));
    EXPECT_EQ(0, compare_double(&one, &one));
}
