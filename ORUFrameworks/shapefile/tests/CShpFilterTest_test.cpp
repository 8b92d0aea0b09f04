#include <gtest/gtest.h>

#include <vector>

#include "COruPolygonImpl.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpFilterTest.h"
#include "CShpShapeReader.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "kellgeomops.h"
#include "shptesthelp.h"

namespace {

struct FilterCase {
    const char* what;
    int kind; // 1 points, 2 lines, 3 polygons
    std::vector<unsigned long> parts;
    std::vector<COruPt> points;
    int expected; // verdict of the area relation against the box (0, 0)-(10, 10)
};

TOruRef<IOruFeatureGeometry> boxGeometry(double x0, double y0, double x1, double y1) {
    CShpBoundingBoxImpl box(x0, y0, x1, y1);
    return TOruRef<IOruFeatureGeometry>(box.toGeometry());
}

TOruRef<IOruFeatureGeometry> polygonOf(std::vector<COruPt> pts, std::vector<unsigned long> parts) {
    return TOruRef<IOruFeatureGeometry>(new COruPolygonImpl(
        pts.data(), static_cast<unsigned long>(pts.size()),
        static_cast<unsigned long>(parts.size()), parts.data(), 0, nullptr, 0.0));
}

} // namespace

// Every verdict the prepared test gives must be the full relation test's.
TEST(CShpFilterTest, BoxVerdictsMatchTheFullRelation) {
    const std::vector<FilterCase> cases = {
        {"point inside", 1, {}, {{5, 5}}, 1},
        {"point on the edge", 1, {}, {{10, 5}}, 0},
        {"point outside", 1, {}, {{11, 5}}, 0},
        {"line crossing without a vertex inside", 2, {0}, {{-5, 5}, {15, 5}}, 1},
        {"line along the edge", 2, {0}, {{0, -5}, {0, 15}}, 0},
        {"line through a corner only", 2, {0}, {{-1, 11}, {1, 9 + 2}}, 0},
        {"line outside beside the box", 2, {0}, {{-5, -1}, {15, -1}}, 0},
        {"area holding the box", 3, {0}, {{-5, -5}, {-5, 15}, {15, 15}, {15, -5}, {-5, -5}}, 1},
        {"area touching an edge", 3, {0}, {{10, 0}, {10, 10}, {20, 10}, {20, 0}, {10, 0}}, 0},
        {"area overlapping a corner", 3, {0}, {{8, 8}, {8, 20}, {20, 20}, {20, 8}, {8, 8}}, 1},
        {"box in the hole of an area",
         3,
         {0, 5},
         {{-9, -9},
          {-9, 19},
          {19, 19},
          {19, -9},
          {-9, -9},
          {-1, -1},
          {11, -1},
          {11, 11},
          {-1, 11},
          {-1, -1}},
         0},
        {"edges crossing the box, no vertex inside",
         3,
         {0},
         {{-5, 4}, {-5, 6}, {15, 6}, {15, 4}, {-5, 4}},
         1},
    };
    TOruRef<IOruFeatureGeometry> filter = boxGeometry(0, 0, 10, 10);
    CShpFilterTest test;
    ASSERT_TRUE(test.prepare(ORU_RELATION_AREA_INTERSECTION, filter.get()));
    EXPECT_TRUE(test.isBox());
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned long> parts = c.parts;
        CShpFilterTest::Verdict v =
            test.test(c.kind, c.points.data(), c.points.size(), parts.data(), parts.size());
        ASSERT_NE(v, CShpFilterTest::UNDECIDED);
        EXPECT_EQ(int(v), c.expected);
        if (c.kind == 3) {
            TOruRef<IOruFeatureGeometry> g = polygonOf(c.points, parts);
            int failure = 0;
            EXPECT_EQ(checkSpatialRelation(ORU_RELATION_AREA_INTERSECTION, filter.get(), g.get(), 0,
                                           &failure) != 0,
                      c.expected == 1);
            EXPECT_EQ(failure, 0);
        }
    }
}

TEST(CShpFilterTest, EnvelopeRelationAndUnpreparedFilters) {
    TOruRef<IOruFeatureGeometry> filter = boxGeometry(0, 0, 10, 10);
    CShpFilterTest test;
    ASSERT_TRUE(test.prepare(ORU_RELATION_ENVELOPE_INTERSECTION, filter.get()));
    std::vector<unsigned long> parts{0};
    std::vector<COruPt> touching{{10, 10}, {20, 20}};
    EXPECT_EQ(test.test(2, touching.data(), 2, parts.data(), 1), CShpFilterTest::PASSES);
    std::vector<COruPt> apart{{11, 11}, {20, 20}};
    EXPECT_EQ(test.test(2, apart.data(), 2, parts.data(), 1), CShpFilterTest::FAILS);

    CShpFilterTest none;
    EXPECT_FALSE(none.prepare(ORU_RELATION_AREA_INTERSECTION, nullptr));
    EXPECT_EQ(none.test(2, touching.data(), 2, parts.data(), 1), CShpFilterTest::UNDECIDED);
    CShpFilterTest other;
    EXPECT_FALSE(other.prepare(7, filter.get()));
}

// Real polygons against a box, a polygon filter and a filter with a hole:
// whatever the prepared test decides agrees with the full test, and at least
// half the records are decided without it.
TEST(CShpFilterTest, RealRecordsAgreeWithTheFullRelation) {
    std::string base = shptest::sharedData("fiona-tests/coutwildrnp.shp");
    if (base.empty())
        GTEST_SKIP() << "no shared data";
    base.resize(base.size() - 4);
    CShpShapeReader reader;
    ASSERT_EQ(reader.open((base + ".shp").c_str(), (base + ".shx").c_str(), 0), 0);

    std::vector<TOruRef<IOruFeatureGeometry>> filters;
    filters.push_back(boxGeometry(-110.5, 37.0, -107.0, 39.5));
    filters.push_back(polygonOf({{-112, 36}, {-106, 41}, {-104, 36.5}, {-112, 36}}, {0}));
    filters.push_back(polygonOf({{-114, 35},
                                 {-114, 42},
                                 {-103, 42},
                                 {-103, 35},
                                 {-114, 35},
                                 {-110, 37},
                                 {-106, 37},
                                 {-106, 40},
                                 {-110, 40},
                                 {-110, 37}},
                                {0, 5}));
    for (size_t fi = 0; fi < filters.size(); ++fi) {
        SCOPED_TRACE(fi);
        CShpFilterTest test;
        ASSERT_TRUE(test.prepare(ORU_RELATION_AREA_INTERSECTION, filters[fi].get()));
        int decided = 0, passed = 0;
        for (int n = 1; n <= reader.getShapeCount(); ++n) {
            int kind = 0;
            ASSERT_EQ(reader.decodeRecord(n, kind), CShpShapeReader::REC_SHAPE);
            CShpFilterTest::Verdict v =
                test.test(kind, reader.points().data(), reader.points().size(),
                          reader.parts().data(), reader.parts().size());
            TOruRef<IOruFeatureGeometry> g(reader.buildShape(kind));
            int failure = 0;
            const bool full = checkSpatialRelation(ORU_RELATION_AREA_INTERSECTION,
                                                   filters[fi].get(), g.get(), 0, &failure) != 0;
            ASSERT_EQ(failure, 0) << n;
            if (v != CShpFilterTest::UNDECIDED) {
                ++decided;
                EXPECT_EQ(v == CShpFilterTest::PASSES, full) << "record " << n;
            }
            passed += full;
        }
        EXPECT_GT(passed, 0);
        EXPECT_GE(decided * 2, reader.getShapeCount());
    }
}

TEST(CShpFilterTest, PlacesPointsAgainstRingsByEvenOdd) {
    // A square with a square hole.
    std::vector<COruPt> pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0},
                            {3, 3}, {7, 3},  {7, 7},   {3, 7},  {3, 3}};
    std::vector<unsigned long> parts{0, 5};
    struct {
        double x, y;
        int expected;
    } probes[] = {{1, 1, 1}, {5, 5, 0}, {11, 5, 0}, {0, 5, 2}, {3, 5, 2}, {10, 10, 2}, {8, 9, 1}};
    for (auto& p : probes)
        EXPECT_EQ(shpPlacePoint(p.x, p.y, pts.data(), pts.size(), parts.data(), parts.size()),
                  p.expected)
            << p.x << "," << p.y;
}
