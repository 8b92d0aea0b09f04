// The feature and filter applicators.

#include <gtest/gtest.h>

#include <cmath>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "CsysTestSupport.h"
#include "OruApplicators.h"
#include "kellgeomops.h"

using namespace csystest;

namespace {

using ApplicatorFn = IOruGeometry* (*)(IOruGeometry*, IOruPointApplicator&);

// The three applicators share one signature, so a test can run the same case through each of them;
// the name goes into the failure message.
struct Applicators {
    const char* name;
    ApplicatorFn fn;
} const kAll[] = {
    {"feature", FeatureGeometryApplicator},
    {"filter", FilterGeometryApplicator},
    {"envelope", FilterEnvelopeApplicator},
};

// Gives the tests a ready applicator between two systems named by their codes.
class ApplicatorTest : public ::testing::Test {
  protected:
    // The applicator from code `from` to code `to` (0: a null system).
    TOruRef<COruPointCoordSysApplicator> make(int from, int to) {
        // Both local references end with this function, so the tests rely on the applicator to
        // hold on to its systems.
        TOruRef<COruCoordSys> s = from ? makeCs(from) : TOruRef<COruCoordSys>(new COruCoordSys);
        TOruRef<COruCoordSys> t = to ? makeCs(to) : TOruRef<COruCoordSys>(new COruCoordSys);
        return TOruRef<COruPointCoordSysApplicator>(
            new COruPointCoordSysApplicator(*s.get(), *t.get()));
    }
};

TEST_F(ApplicatorTest, NoProjectionGivesTheSameObject) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        // The three cases without a projection: equal systems, a null target and a null source.
        for (auto codes : {std::pair<int, int>{3857, 3857}, {4326, 0}, {0, 3857}}) {
            TOruRef<COruPointCoordSysApplicator> a = make(codes.first, codes.second);
            TOruRef<COruPolygonImpl> pg = makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
            TOruRef<IOruGeometry> r(ap.fn(pg.get(), *a.get()));
            EXPECT_EQ(r.get(), static_cast<IOruGeometry*>(pg.get()));
            // The source comes back with a reference added, one for pg and one for r. The caller
            // can therefore release the result in the same way whether or not it is a new object.
            EXPECT_EQ(pg->getRefCount(), 2);
        }
        TOruRef<COruPointCoordSysApplicator> a = make(4326, 3857);
        EXPECT_EQ(ap.fn(nullptr, *a.get()), nullptr);
    }
}

TEST_F(ApplicatorTest, Wgs84IntoWebMercatorLeavesTheSourceAlone) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        TOruRef<COruPointCoordSysApplicator> a = make(4326, 3857);
        TOruRef<COruPolygonImpl> pg = makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}}});
        std::vector<Pts> before = partsOf(pg.get());
        TOruRef<IOruGeometry> r(ap.fn(pg.get(), *a.get()));
        ASSERT_NE(r.get(), nullptr);
        EXPECT_NE(r.get(), static_cast<IOruGeometry*>(pg.get()));
        // Compared point by point and without tolerance: the applicator has to work on a copy,
        // since projection changes points in place.
        EXPECT_EQ(partsOf(pg.get()), before);
        EXPECT_EQ(pg->getRefCount(), 1);
        Env e = envelopeOf(r.get());
        EXPECT_NEAR(e.minX, 0, 1e-3);
        EXPECT_NEAR(e.minY, 0, 1e-3);
        // On the sphere of radius 6378137, 10 degrees of longitude are 6378137 * 10 * pi / 180 =
        // 1113194.9079, and latitude 45 gives 6378137 * ln(tan(67.5 degrees)) = 5621521.4862.
        EXPECT_NEAR(e.maxX, 1113194.9079, 1e-3);
        EXPECT_NEAR(e.maxY, 5621521.4862, 1e-3);
    }
}

TEST_F(ApplicatorTest, WebMercatorIntoWgs84) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        TOruRef<COruPointCoordSysApplicator> a = make(3857, 4326);
        // The corners are the results of the test before, so the way back must give 10 and 45
        // degrees.
        TOruRef<COruPolygonImpl> pg(makePolygon(
            {{{0, 0}, {0, 5621521.4862}, {1113194.9079, 5621521.4862}, {1113194.9079, 0}}}));
        TOruRef<IOruGeometry> r(ap.fn(pg.get(), *a.get()));
        ASSERT_NE(r.get(), nullptr);
        Env e = envelopeOf(r.get());
        EXPECT_NEAR(e.minX, 0, 1e-6);
        EXPECT_NEAR(e.maxX, 10, 1e-6);
        EXPECT_NEAR(e.maxY, 45, 1e-6);
        EXPECT_NEAR(envelopeOf(pg.get()).maxX, 1113194.9079, 1e-4); // source unchanged
    }
}

TEST_F(ApplicatorTest, ProjectedToProjectedGoesThroughWgs84) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        TOruRef<COruPointCoordSysApplicator> a = make(32633, 3857);
        // Around Berlin (13.4E 52N) in UTM 33N.
        TOruRef<COruPolygonImpl> pg(makePolygon(
            {{{380000, 5750000}, {380000, 5770000}, {400000, 5770000}, {400000, 5750000}}}));
        TOruRef<IOruGeometry> r(ap.fn(pg.get(), *a.get()));
        ASSERT_NE(r.get(), nullptr);
        Env e = envelopeOf(r.get());
        // The bounds are wide on purpose, as they only need to show the right place: 13.4 degrees
        // east is about 1.49 million metres in Web Mercator.
        EXPECT_GT(e.minX, 1.45e6);
        EXPECT_LT(e.maxX, 1.52e6);
        EXPECT_GT(e.minY, 6.7e6);
        EXPECT_LT(e.maxY, 6.85e6);
        EXPECT_EQ(envelopeOf(pg.get()).minX, 380000);
    }
}

TEST_F(ApplicatorTest, FeaturesOutsideTheTargetGiveNullAndStayUnchanged) {
    TOruRef<COruPointCoordSysApplicator> a = make(4326, 32633);
    TOruRef<COruPolygonImpl> pg = makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}});
    std::vector<Pts> before = partsOf(pg.get());
    // The square starts at 100E, 85 degrees from the central meridian of zone 33 and beyond its
    // horizon at 50E. Nothing is left after the cut, and the answer is null, not an empty
    // geometry.
    EXPECT_EQ(FeatureGeometryApplicator(pg.get(), *a.get()), nullptr);
    EXPECT_EQ(partsOf(pg.get()), before);
    EXPECT_EQ(pg->getRefCount(), 1);
}

TEST_F(ApplicatorTest, FeatureCutToTheTargetsHorizon) {
    TOruRef<COruPointCoordSysApplicator> a = make(4326, 32633);
    TOruRef<COruPolylineImpl> pl = makePolyline({{{0, 10}, {100, 10}}});
    TOruRef<IOruGeometry> r(FeatureGeometryApplicator(pl.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    // The part east of the horizon (50E) is gone; x stays finite.
    std::vector<Pts> paths = partsOf(r.get());
    // Without this check an empty result would pass, because the loops below would have nothing to
    // test.
    ASSERT_FALSE(paths.empty());
    for (const Pts& p : paths)
        for (const COruPt& q : p) {
            EXPECT_FALSE(std::isnan(q.x));
            EXPECT_LT(q.x, 5e6);
        }
    // The cut was made on a copy: the source line still has its two points.
    EXPECT_EQ(partsOf(pl.get())[0].size(), 2u);
}

TEST_F(ApplicatorTest, EnvelopeOfTwoRingsGivesTwoRectangles) {
    TOruRef<COruPointCoordSysApplicator> a = make(4326, 3857);
    // The second ring is no rectangle, its third corner being (30, 5), yet its envelope from (20,
    // 0) to (30, 10) must come out as one.
    TOruRef<COruPolygonImpl> pg(
        makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{20, 0}, {20, 10}, {30, 5}, {30, 0}}}));
    TOruRef<IOruGeometry> r(FilterEnvelopeApplicator(pg.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    std::vector<Pts> rings = partsOf(r.get());
    ASSERT_EQ(rings.size(), 2u);
    for (const Pts& ring : rings) {
        // Four corners and the closing point. The checks follow the order up the left side, along
        // the top, down the right side and back to the start.
        ASSERT_EQ(ring.size(), 5u);
        EXPECT_EQ(ring[0].x, ring[1].x);
        EXPECT_EQ(ring[1].y, ring[2].y);
        EXPECT_EQ(ring[2].x, ring[3].x);
        EXPECT_EQ(ring[0], ring[4]);
    }
    // The left edge of the second ring, 20 degrees, is twice the 1113194.9079 of 10 degrees.
    EXPECT_NEAR(rings[1][0].x, 2226389.8158, 1e-3);
    r.reset();
    pg.reset();

    // Not a polygon: nothing.
    TOruRef<COruPolylineImpl> pl = makePolyline({{{0, 0}, {1, 1}}});
    EXPECT_EQ(FilterEnvelopeApplicator(pl.get(), *a.get()), nullptr);
}

TEST_F(ApplicatorTest, FilterSpanningTheWorldStaysValid) {
    TOruRef<COruPointCoordSysApplicator> a = make(3857, 4326);
    // Half the width of the Web Mercator world, pi * 6378137, rounded to centimetres, so the ring
    // reaches from one side of the 180th meridian to the other.
    const double m = 20037508.34;
    TOruRef<COruPolygonImpl> pg = makePolygon({{{-m, -1e7}, {-m, 1e7}, {m, 1e7}, {m, -1e7}}});
    TOruRef<IOruGeometry> r(FilterGeometryApplicator(pg.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    Env e = envelopeOf(r.get());
    EXPECT_GE(e.minX, -180);
    EXPECT_LE(e.maxX, 180);
    // The two edges are the same meridian on the globe. If both were given the same sign, the
    // filter would shrink to a sliver; the width shows that it did not.
    EXPECT_GT(e.maxX - e.minX, 359);
}

TEST_F(ApplicatorTest, FeatureTraceReportsLostPoints) {
    TOruRef<COruPointCoordSysApplicator> a = make(4326, 32633);
    // The part east of 50E goes: six points become five.
    TOruRef<COruPolygonImpl> pg = makePolygon({{{40, 0}, {40, 10}, {55, 10}, {60, 5}, {55, 0}}});
    {
        // The untraced call comes first, because setApplicatorTrace below switches the trace on
        // for the calls that follow it.
        CaptureHandler quiet;
        TOruRef<IOruGeometry> r(FeatureGeometryApplicator(pg.get(), *a.get()));
        ASSERT_NE(r.get(), nullptr);
        r.reset();
        EXPECT_FALSE(quiet.contains("feature:"));
    }
    CaptureHandler capture;
    setApplicatorTrace(COruUString("feature"));
    TOruRef<IOruGeometry> r(FeatureGeometryApplicator(pg.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    r.reset();
    EXPECT_TRUE(capture.contains("polygon feature: 4326 to 32633"));
    EXPECT_TRUE(capture.contains(" *"));
}

TEST_F(ApplicatorTest, ProjectionTraceShowsTheSteps) {
    CaptureHandler capture;
    // Several traces are switched on by one list separated by commas; the checks below look for
    // output of the projection and horizon steps.
    setApplicatorTrace(COruUString("projection,horizon,coordsysinfo"));
    TOruRef<COruPointCoordSysApplicator> a = make(4326, 3857);
    TOruRef<COruPolygonImpl> pg = makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}}});
    TOruRef<IOruGeometry> r(FilterGeometryApplicator(pg.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    EXPECT_TRUE(capture.contains("FilterGeometryApplicator:"));
    EXPECT_TRUE(capture.contains("--wgs84 source--"));
    EXPECT_TRUE(capture.contains("--projected to 3857--"));
    EXPECT_TRUE(capture.contains("--polygon from parts--"));
    // The code is padded to six characters in this line, hence the two spaces before 4326.
    EXPECT_TRUE(capture.contains("horizon type (  4326) = rectangle:inclusive"));
}

// A square of 20 by 20 degrees across the 180th meridian (lon 170 to -170,
// lat 0 to 20), written in the Pacific-centred Mercator.
TOruRef<COruPolygonImpl> pacificSquare(COruCoordSys* wgs, COruCoordSys* pacific) {
    // The target is centred on 150E, so 170 and -170 lie 20 and 40 degrees east of its centre, and
    // the square stays in one piece there. In a system centred on Greenwich the same corners would
    // fall at opposite ends of the map.
    Pts ring = {{170, 0}, {170, 20}, {-170, 20}, {-170, 0}};
    for (COruPt& p : ring)
        wgs->project(p, pacific);
    return makePolygon({ring});
}

// The area comes as the third result of getCentroid, in squared units of the coordinates, which
// are square degrees for WGS 84. Anything but a polygon gives 0.
double areaOfGeometry(IOruGeometry* g) {
    TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON);
    if (!pg)
        return 0;
    double x = 0, y = 0, a = 0;
    pg->getCentroid(x, y, a);
    return a;
}

// A feature crossing the meridian keeps both sides in WGS 84: its two halves
// make the whole area, not one half.
TEST_F(ApplicatorTest, FeatureAcrossTheMeridianKeepsBothSides) {
    TOruRef<COruCoordSys> wgs = makeCs(4326);
    TOruRef<COruCoordSys> pacific = makeCs(3832);
    TOruRef<COruPolygonImpl> pg = pacificSquare(wgs.get(), pacific.get());
    TOruRef<COruPointCoordSysApplicator> a(
        new COruPointCoordSysApplicator(*pacific.get(), *wgs.get()));
    TOruRef<IOruGeometry> r(FeatureGeometryApplicator(pg.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    // 20 by 20 degrees make 400. Each half is 10 by 20, so losing one would leave 200, far outside
    // the tolerance.
    EXPECT_NEAR(areaOfGeometry(r.get()), 400, 0.5);
    Env e = envelopeOf(r.get()); // the target's horizon lies 0.0001 inside the meridian
    // The halves lie at -180 to -170 and 170 to 180, so the envelope covers the whole width of the
    // world although the shape is narrow.
    EXPECT_NEAR(e.minX, -180, 1e-3);
    EXPECT_NEAR(e.maxX, 180, 1e-3);
}

// A line across the meridian keeps both sides too.
TEST_F(ApplicatorTest, LineAcrossTheMeridianKeepsBothSides) {
    TOruRef<COruCoordSys> wgs = makeCs(4326);
    TOruRef<COruCoordSys> pacific = makeCs(3832);
    Pts line = {{170, 0}, {-170, 20}};
    for (COruPt& p : line)
        wgs->project(p, pacific.get());
    TOruRef<COruPolylineImpl> pl = makePolyline({line});
    TOruRef<COruPointCoordSysApplicator> a(
        new COruPointCoordSysApplicator(*pacific.get(), *wgs.get()));
    TOruRef<IOruGeometry> r(FeatureGeometryApplicator(pl.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    std::vector<Pts> paths = partsOf(r.get());
    // One path for each side of the meridian; a single path would run back across the whole map
    // from 180 to -180.
    ASSERT_EQ(paths.size(), 2u);
    Env e = envelopeOf(r.get());
    EXPECT_NEAR(e.minX, -180, 1e-3);
    EXPECT_NEAR(e.maxX, 180, 1e-3);
    EXPECT_NEAR(e.minY, 0, 1e-6);
    EXPECT_NEAR(e.maxY, 20, 1e-6);
}

// A filter from the Pacific-centred system is a valid area in WGS 84 that
// finds the features on both sides of the meridian, and only those.
TEST_F(ApplicatorTest, FilterAcrossTheMeridianFindsBothSides) {
    TOruRef<COruCoordSys> wgs = makeCs(4326);
    TOruRef<COruCoordSys> pacific = makeCs(3832);
    TOruRef<COruPolygonImpl> pg = pacificSquare(wgs.get(), pacific.get());
    TOruRef<COruPointCoordSysApplicator> a(
        new COruPointCoordSysApplicator(*pacific.get(), *wgs.get()));
    TOruRef<IOruGeometry> r(FilterGeometryApplicator(pg.get(), *a.get()));
    ASSERT_NE(r.get(), nullptr);
    TOruRef<IOruFeatureGeometry> filter =
        oruQuery<IOruFeatureGeometry>(r.get(), ORU_IID_FEATUREGEOMETRY);
    ASSERT_NE(filter.get(), nullptr);
    EXPECT_NEAR(areaOfGeometry(filter.get()), 400, 0.5);
    // A small feature and whether the filter should meet it. The two that should be found lie in
    // different halves of the filter.
    struct Case {
        const char* name;
        Pts ring;
        bool found;
    } const cases[] = {
        {"east side", {{175, 5}, {175, 10}, {178, 10}, {178, 5}}, true},
        {"west side", {{-178, 5}, {-178, 10}, {-175, 10}, {-175, 5}}, true},
        {"far away", {{0, 5}, {0, 10}, {3, 10}, {3, 5}}, false},
        {"north of it", {{175, 30}, {175, 35}, {178, 35}, {178, 30}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOruRef<COruPolygonImpl> feature = makePolygon({c.ring});
        long error = 0;
        // "far away" lies inside the filter's envelope, which spans all longitudes at latitudes 0
        // to 20, so only a test against the actual rings can turn it down.
        EXPECT_EQ(checkSpatialRelation(1, filter.get(), feature.get(), 0, &error) != 0, c.found);
        // Checked separately, because a failed relation test could otherwise pass for "not found".
        EXPECT_EQ(error, 0);
    }
}

} // namespace
