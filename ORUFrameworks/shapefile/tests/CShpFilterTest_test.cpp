/*
 * Holds the quick verdicts of CShpFilterTest against checkSpatialRelation, the full relation test
 * used as reference. A filter shape is prepared once with a relation, then many shapes are put to
 * it, as raw point and part arrays through test() or as built geometries through relate(). In the
 * runs over real layers and random shapes, test() may answer UNDECIDED, which counts against a
 * quota but is no disagreement, while relate() has to match wherever the full test gives an
 * answer. Random shapes and filters come from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpFilterTest.h"
#include "CShpShapeReader.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "kellgeomops.h"
#include "shptesthelp.h"

namespace {

// One hand-made shape. parts holds the index in points at which each ring or line starts, and
// stays empty for points. expected is compared with the verdict cast to int, so FAILS has to be 0
// and PASSES 1. Merely touching the box edge is expected to give 0.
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

// parts gives the index of each ring's first point: {0, 5} over ten points makes points 0 to 4 the
// first ring and 5 to 9 the second. Rings repeat their first point at the end. The filters written
// out here run outer rings clockwise and holes counterclockwise, as shapefiles do.
TOruRef<IOruFeatureGeometry> polygonOf(std::vector<COruPt> pts, std::vector<unsigned long> parts) {
    return TOruRef<IOruFeatureGeometry>(new COruPolygonImpl(
        pts.data(), static_cast<unsigned long>(pts.size()),
        static_cast<unsigned long>(parts.size()), parts.data(), 0, nullptr, 0.0));
}

} // namespace

// Every verdict the prepared test gives must be the full relation test's.
TEST(CShpFilterTest, BoxVerdictsMatchTheFullRelation) {
    // Looking at vertices alone would get several of these wrong: the line from (-5, 5) to (15, 5)
    // and the flat strip cross the box without a vertex in it, the large square holds the box
    // without an edge meeting it, and the area with two rings surrounds the box but leaves it
    // wholly in the hole from -1 to 11.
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
        // UNDECIDED is tolerated in the larger runs but not here: shapes this simple have to be
        // settled against a box without the full test.
        ASSERT_NE(v, CShpFilterTest::UNDECIDED);
        EXPECT_EQ(int(v), c.expected);
        // Points and lines rest on the expected column alone; areas are also put to the full
        // relation.
        if (c.kind == 3) {
            TOruRef<IOruFeatureGeometry> g = polygonOf(c.points, parts);
            int failure = 0;
            // failure is checked as well, so a 0 from a failed call cannot pass for a relation
            // that does not hold.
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
    // This line's envelope shares just the corner (10, 10) with the box. That is enough for the
    // envelope relation, while the area relation gives 0 for a mere touch.
    std::vector<COruPt> touching{{10, 10}, {20, 20}};
    EXPECT_EQ(test.test(2, touching.data(), 2, parts.data(), 1), CShpFilterTest::PASSES);
    std::vector<COruPt> apart{{11, 11}, {20, 20}};
    EXPECT_EQ(test.test(2, apart.data(), 2, parts.data(), 1), CShpFilterTest::FAILS);

    // After a refused prepare(), test() can still be called and answers UNDECIDED, so a caller can
    // turn to the full test instead of dropping the record.
    CShpFilterTest none;
    EXPECT_FALSE(none.prepare(ORU_RELATION_AREA_INTERSECTION, nullptr));
    EXPECT_EQ(none.test(2, touching.data(), 2, parts.data(), 1), CShpFilterTest::UNDECIDED);
    CShpFilterTest other;
    EXPECT_FALSE(other.prepare(7, filter.get()));
}

// Real polygons against a box, a polygon filter and a filter with a hole:
// whatever the prepared test decides agrees with the full test, and nine in
// ten records are decided without it.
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
            // decodeRecord leaves points and parts in the reader, and buildShape is given no
            // record number. The arrays and the geometry both come from the record decoded last,
            // so these calls have to keep their order.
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
        // Without this, a filter that no record meets would let a test() that fails everything
        // agree throughout.
        EXPECT_GT(passed, 0);
        // Nine in ten without rounding: for 67 records, 61 decided give 610 against 603 and pass,
        // 60 give 600 and do not.
        EXPECT_GE(decided * 10, reader.getShapeCount() * 9);
    }
}

TEST(CShpFilterTest, PlacesPointsAgainstRingsByEvenOdd) {
    // A square with a square hole.
    std::vector<COruPt> pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0},
                            {3, 3}, {7, 3},  {7, 7},   {3, 7},  {3, 3}};
    std::vector<unsigned long> parts{0, 5};
    // 1 means inside, 0 outside and 2 on a ring. (5, 5) lies within both squares, an even number
    // of rings, so it is outside; (8, 9) lies within the outer one alone and is inside. (3, 5)
    // shows that the hole's edge counts as boundary too, and (10, 10) that a vertex does.
    struct {
        double x, y;
        int expected;
    } probes[] = {{1, 1, 1}, {5, 5, 0}, {11, 5, 0}, {0, 5, 2}, {3, 5, 2}, {10, 10, 2}, {8, 9, 1}};
    for (auto& p : probes)
        EXPECT_EQ(shpPlacePoint(p.x, p.y, pts.data(), pts.size(), parts.data(), parts.size()),
                  p.expected)
            << p.x << "," << p.y;
}

// Shapes on a coarse grid against filters on the same grid: shared edges,
// shared vertices and collinear runs are frequent, and no verdict may differ
// from the full test.
TEST(CShpFilterTest, GridShapesTouchingTheFilterAgreeWithTheFullRelation) {
    std::vector<TOruRef<IOruFeatureGeometry>> filters;
    filters.push_back(boxGeometry(4, 4, 12, 12));
    filters.push_back(polygonOf({{4, 4}, {4, 14}, {10, 16}, {14, 10}, {10, 8}, {4, 4}}, {0}));
    filters.push_back(polygonOf(
        {{2, 2}, {2, 16}, {16, 16}, {16, 2}, {2, 2}, {6, 6}, {12, 6}, {12, 12}, {6, 12}, {6, 6}},
        {0, 5}));
    uint32_t seed = 42;
    // A linear congruential generator; the unsigned 32-bit product wraps by definition. The high
    // 16 bits are taken because the low bits of such a generator repeat after short periods.
    // next(19) gives 0 to 18, which reaches past every side of the three filters.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(range));
    };
    for (size_t fi = 0; fi < filters.size(); ++fi) {
        SCOPED_TRACE(fi);
        CShpFilterTest test;
        ASSERT_TRUE(test.prepare(ORU_RELATION_AREA_INTERSECTION, filters[fi].get()));
        int decided = 0, total = 0;
        for (int i = 0; i < 600; ++i) {
            // Even i makes a line of 2 to 4 points, odd i an area of 3 to 5 corners before
            // closing, so 300 of each.
            const int kind = 2 + i % 2;
            std::vector<COruPt> pts;
            const int corners = kind == 3 ? 3 + next(3) : 2 + next(3);
            for (int k = 0; k < corners; ++k)
                pts.emplace_back(next(19), next(19));
            if (kind == 3)
                pts.push_back(pts.front());
            std::vector<unsigned long> parts{0};
            TOruRef<IOruFeatureGeometry> g;
            if (kind == 3)
                g = polygonOf(pts, parts);
            else
                g.reset(new COruPolylineImpl(pts.data(), static_cast<unsigned long>(pts.size()), 1,
                                             parts.data(), 0.0));
            int failure = 0;
            const bool full = checkSpatialRelation(ORU_RELATION_AREA_INTERSECTION,
                                                   filters[fi].get(), g.get(), 0, &failure) != 0;
            if (failure)
                continue; // not a shape the library takes (a crossing ring)
            ++total;
            // relate() has no undecided answer to fall back on here, so it is compared before the
            // verdict of test() is looked at.
            EXPECT_EQ(test.relate(g.get()), full ? 1 : 0) << "case " << i;
            CShpFilterTest::Verdict v =
                test.test(kind, pts.data(), pts.size(), parts.data(), parts.size());
            if (v == CShpFilterTest::UNDECIDED)
                continue;
            ++decided;
            EXPECT_EQ(v == CShpFilterTest::PASSES, full) << "case " << i;
        }
        EXPECT_GT(decided * 2, total);
    }
}

// The filter's shape made ready once for a search (on a grid of the filter
// and the layer) answers as the full relation test does (on a grid of the
// filter and each record), for every record of real points, lines and areas
// against random boxes, triangles, stars and a filter with a hole.
TEST(CShpFilterTest, PreparedRelationAgreesWithTheFullRelation) {
    const char* files[] = {"fiona-tests/coutwildrnp.shp",
                           "natural-earth-magics/110m/ne_110m_rivers_lake_centerlines.shp",
                           "natural-earth-magics/110m/ne_110m_admin_1_states_provinces.shp",
                           "natural-earth-wagner7/110m_cultural/ne_110m_populated_places.shp"};
    uint32_t seed = 7;
    auto unit = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    };
    int files_read = 0;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::string base = shptest::sharedData(file);
        // A missing layer is passed over; the test is skipped as a whole only if no layer was
        // found.
        if (base.empty())
            continue;
        base.resize(base.size() - 4);
        CShpShapeReader reader;
        ASSERT_EQ(reader.open((base + ".shp").c_str(), (base + ".shx").c_str(), 0), 0);
        ++files_read;
        // The records' shapes and the layer's extent.
        std::vector<TOruRef<IOruFeatureGeometry>> shapes;
        // Starts inside out, minimum above maximum, so the first point read sets all four values.
        // The order is min x, min y, max x, max y.
        double extent[4] = {1e300, 1e300, -1e300, -1e300};
        for (int n = 1; n <= reader.getShapeCount(); ++n) {
            int kind = 0;
            if (reader.decodeRecord(n, kind) != CShpShapeReader::REC_SHAPE)
                continue;
            for (const COruPt& p : reader.points()) {
                extent[0] = std::min(extent[0], p.x);
                extent[1] = std::min(extent[1], p.y);
                extent[2] = std::max(extent[2], p.x);
                extent[3] = std::max(extent[3], p.y);
            }
            shapes.emplace_back(reader.buildShape(kind));
        }
        ASSERT_FALSE(shapes.empty());
        const double w = extent[2] - extent[0], h = extent[3] - extent[1];
        // Turns fractions of the layer's extent into its coordinates, so one filter recipe fits
        // every layer: at(0.5, 0.5) is the middle.
        auto at = [&](double fx, double fy) {
            return COruPt(extent[0] + fx * w, extent[1] + fy * h);
        };
        int passedAll = 0, checked = 0;
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(round);
            // The centre stays between 0.2 and 0.8 and the half size between 0.05 and 0.35, so a
            // filter can reach beyond the layer, down to -0.15 or up to 1.15.
            const double cx = 0.2 + 0.6 * unit(), cy = 0.2 + 0.6 * unit();
            const double r = 0.05 + 0.3 * unit();
            TOruRef<IOruFeatureGeometry> filter;
            switch (round % 4) {
            case 0: {
                const COruPt a = at(cx - r, cy - r), b = at(cx + r, cy + r);
                filter = boxGeometry(a.x, a.y, b.x, b.y);
                break;
            }
            case 1:
                filter = polygonOf({at(cx - r, cy - r), at(cx + r * unit(), cy + r),
                                    at(cx + r, cy - r * unit()), at(cx - r, cy - r)},
                                   {0});
                break;
            case 2: {
                std::vector<COruPt> star;
                // Fourteen corners alternate between the full radius and 0.4 of it, giving seven
                // spikes with inward corners between them. The minus sign on the angle makes the
                // ring run clockwise.
                for (int k = 0; k < 14; ++k) {
                    const double a = -2 * M_PI * k / 14, rr = r * (k % 2 ? 0.4 : 1.0);
                    star.push_back(at(cx + rr * std::cos(a), cy + rr * std::sin(a)));
                }
                star.push_back(star.front());
                filter = polygonOf(star, {0});
                break;
            }
            default:
                filter =
                    polygonOf({at(cx - r, cy - r), at(cx - r, cy + r), at(cx + r, cy + r),
                               at(cx + r, cy - r), at(cx - r, cy - r), at(cx - r / 3, cy - r / 3),
                               at(cx + r / 3, cy - r / 3), at(cx + r / 3, cy + r / 3),
                               at(cx - r / 3, cy + r / 3), at(cx - r / 3, cy - r / 3)},
                              {0, 5});
                break;
            }
            CShpFilterTest test;
            // The extent is handed over once, before any shape is related, so it has to cover all
            // of the layer's points by now.
            ASSERT_TRUE(test.prepare(ORU_RELATION_AREA_INTERSECTION, filter.get(), extent));
            for (size_t k = 0; k < shapes.size(); ++k) {
                int failure = 0;
                const bool full = checkSpatialRelation(ORU_RELATION_AREA_INTERSECTION, filter.get(),
                                                       shapes[k].get(), 0, &failure) != 0;
                if (failure)
                    continue;
                passedAll += full;
                ++checked;
                EXPECT_EQ(test.relate(shapes[k].get()), full ? 1 : 0) << "record " << k + 1;
            }
        }
        // Filters that take some records and leave others.
        EXPECT_GT(passedAll, 0);
        // The matches lie strictly between none and all, so a relate() with one constant answer
        // cannot get through.
        EXPECT_LT(passedAll, checked);
    }
    if (files_read == 0)
        GTEST_SKIP() << "no shared data";
}
