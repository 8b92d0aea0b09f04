// Projection of whole geometries and the point applicator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "CsysTestSupport.h"
#include "IOruCurve.h"
#include "OruProjectGeometry.h"

using namespace csystest;

namespace {

// An orthographic view centred on longitude 0, latitude 0. It shows one half of the globe, which
// lets a test choose exactly which points fail: (20, 10) projects, (150, 10) does not.
const char kOrtho[] =
    "PROJCS[\"World_Ortho\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Orthographic\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\","
    "0.0],PARAMETER[\"Longitude_Of_Center\",0.0],PARAMETER[\"Latitude_Of_Center\",0.0],UNIT["
    "\"Meter\",1.0]]";

// Googletest builds a new fixture for each test, so the systems and their reference counts start
// afresh every time.
class ProjectGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wgs = makeCs(4326);
        ortho = makeCsText(kOrtho); // the far side (|lon| > 90) fails
        merc = makeCs(3857);
    }
    TOruRef<COruCoordSys> wgs;
    TOruRef<COruCoordSys> ortho;
    TOruRef<COruCoordSys> merc;
};

TEST_F(ProjectGeometryTest, ApplicatorHoldsBothSystems) {
    // Reference counts are compared with this figure instead of a fixed number, so the test
    // doesn't depend on who else holds the system.
    int before = wgs->getRefCount();
    TOruRef<COruPointCoordSysApplicator> a(
        new COruPointCoordSysApplicator(*wgs.get(), *merc.get()));
    EXPECT_EQ(wgs->getRefCount(), before + 1);
    TOruRef<IOruCoordSys> s(a->getSourceCoordSys());
    TOruRef<IOruCoordSys> t(a->getTargetCoordSys());
    // The getters hand back the very objects given to the constructor, not equal copies.
    EXPECT_EQ(s.get(), wgs.get());
    EXPECT_EQ(t.get(), merc.get());
    // The references from the getters have to go before the last check, which would otherwise
    // count them along with the applicator's own.
    s.reset();
    t.reset();
    TOruRef<IOruObject> o(a->queryInterface(ORU_IID_POINTAPPLICATOR));
    ASSERT_NE(o.get(), nullptr);
    // This reference keeps the applicator itself alive. If it stayed, a.reset() would not destroy
    // the applicator and its hold on wgs would remain.
    o.reset();
    COruPt p(10, 45);
    EXPECT_EQ(a->apply(p), 1);
    // Web Mercator x is the radius times the longitude in radians: 6378137 * 10 * pi / 180 =
    // 1113194.9079.
    EXPECT_NEAR(p.x, 1113194.9079, 1e-3);
    a.reset();
    EXPECT_EQ(wgs->getRefCount(), before);
}

TEST_F(ProjectGeometryTest, EqualSystemsLeaveEveryPoint) {
    // A second object made from the same code, so the systems must be recognised as equal by
    // content, not by address.
    TOruRef<COruCoordSys> other(makeCs(4326));
    TOruRef<COruPolygonImpl> pg(makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}));
    std::vector<Pts> before = partsOf(pg.get());
    EXPECT_NE(projectGeometry(*wgs.get(), *pg.get(), *other.get()), 0);
    std::vector<Pts> after = partsOf(pg.get());
    ASSERT_EQ(after.size(), 1u);
    // Compared without a tolerance: a pass through the projection and back could change the last
    // digits, so the points must not have been converted at all.
    EXPECT_EQ(after[0], before[0]);
}

TEST_F(ProjectGeometryTest, ProjectsEveryKind) {
    TOruRef<COruMultiPointImpl> mp(makeMultiPoint({{10, 45}, {-120, -60}}));
    TOruRef<COruPolylineImpl> pl(makePolyline({{{10, 45}, {0, 0}}, {{-120, -60}, {0, 0}}}));
    TOruRef<COruPolygonImpl> pg(makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}}}));
    // The three kinds go through the same base interface, and a nonzero result means that no point
    // failed.
    for (IOruGeometry* g : std::initializer_list<IOruGeometry*>{mp.get(), pl.get(), pg.get()})
        EXPECT_NE(projectGeometry(*wgs.get(), *g, *merc.get()), 0);
    EXPECT_NEAR(partsOf(mp.get())[0][0].x, 1113194.9079, 1e-3);
    // Reads the first point of the second path, which shows that conversion goes on past the first
    // part.
    EXPECT_NEAR(partsOf(pl.get())[1][0].y, -8399737.8898, 1e-3);
    Env e = envelopeOf(pg.get());
    EXPECT_NEAR(e.maxX, 1113194.9079, 1e-3);
    EXPECT_NEAR(e.maxY, 5621521.4862, 1e-3);
}

// After projection every ring and path holds the envelope of its projected
// points, and the whole geometry the envelope of its parts' (polygons of
// two rings and polylines of two paths; a part that lost points too).
TEST_F(ProjectGeometryTest, EveryPartsEnvelopeFollowsItsProjectedPoints) {
    TOruRef<COruPolygonImpl> pg(makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}},
                                             {{-120, -60}, {-120, -30}, {-90, -30}, {-90, -60}}}));
    TOruRef<COruPolylineImpl> pl(
        makePolyline({{{10, 45}, {0, 0}, {5, -20}}, {{-120, -60}, {30, 10}}}));
    // The first path loses (150, 10) in the orthographic view and keeps two points, so it stays a
    // path while its envelope has to be made from the remaining ones.
    TOruRef<COruPolylineImpl> far(
        makePolyline({{{10, 45}, {150, 10}, {20, 5}}, {{-20, 5}, {30, 10}}}));
    struct Case {
        IOruGeometry* g;
        COruCoordSys* to;
    } cases[] = {{pg.get(), merc.get()}, {pl.get(), merc.get()}, {far.get(), ortho.get()}};
    for (const Case& c : cases) {
        for (const Pts& part : partsOf(c.g))
            ASSERT_FALSE(part.empty());
        // Envelopes made before the projection, to be brought up to date.
        Env stale = envelopeOf(c.g);
        ASSERT_TRUE(stale.valid);
        // The result is not checked, since it is 0 for the polyline that loses a point and nonzero
        // for the other two cases.
        projectGeometry(*wgs.get(), *c.g, *c.to);
        std::vector<TOruRef<IOruGeometry>> parts;
        // Polygons and polylines offer their parts through different collections. Both are
        // gathered into one list so that the checks below serve either kind.
        if (TOruRef<IOruPolygon> g = oruQuery<IOruPolygon>(c.g, ORU_IID_POLYGON)) {
            TOruRef<IOruRingCollection> rings(g->getRings());
            for (long i = 0; i < rings->getCount(); ++i)
                parts.emplace_back(rings->getRing(i));
        } else if (TOruRef<IOruPolyline> g = oruQuery<IOruPolyline>(c.g, ORU_IID_POLYLINE)) {
            TOruRef<IOruPathCollection> paths(g->getPaths());
            for (long i = 0; i < paths->getCount(); ++i)
                parts.emplace_back(paths->getPath(i));
        }
        ASSERT_FALSE(parts.empty());
        // An inside-out box: the first point compared is below 1e300 and above -1e300, so it
        // replaces all four sides.
        Env all{1e300, 1e300, -1e300, -1e300, true};
        for (const auto& part : parts) {
            TOruRef<IOruPointCollection> pc(
                oruQuery<IOruCurve>(part.get(), ORU_IID_CURVE)->getPoints());
            // Built from the points themselves, independently of the envelope code under test.
            Env want{1e300, 1e300, -1e300, -1e300, true};
            for (const auto& p : pointsOf(pc.get())) {
                want.minX = std::min(want.minX, p.x);
                want.minY = std::min(want.minY, p.y);
                want.maxX = std::max(want.maxX, p.x);
                want.maxY = std::max(want.maxY, p.y);
            }
            const Env got = envelopeOf(part.get());
            ASSERT_TRUE(got.valid);
            EXPECT_NEAR(got.minX, want.minX, 1e-6);
            EXPECT_NEAR(got.minY, want.minY, 1e-6);
            EXPECT_NEAR(got.maxX, want.maxX, 1e-6);
            EXPECT_NEAR(got.maxY, want.maxY, 1e-6);
            // Grows from the point-based boxes, not from the envelopes the parts reported, so an
            // error in a part can't hide one in the whole.
            all.minX = std::min(all.minX, want.minX);
            all.minY = std::min(all.minY, want.minY);
            all.maxX = std::max(all.maxX, want.maxX);
            all.maxY = std::max(all.maxY, want.maxY);
        }
        const Env whole = envelopeOf(c.g);
        EXPECT_NEAR(whole.minX, all.minX, 1e-6);
        EXPECT_NEAR(whole.minY, all.minY, 1e-6);
        EXPECT_NEAR(whole.maxX, all.maxX, 1e-6);
        EXPECT_NEAR(whole.maxY, all.maxY, 1e-6);
    }
}

TEST_F(ProjectGeometryTest, EmptyMultipointSucceeds) {
    TOruRef<COruMultiPointImpl> mp(new COruMultiPointImpl);
    // The result tells success, not a number of points: with nothing to convert nothing fails, and
    // the answer is still nonzero.
    EXPECT_NE(projectGeometry(*wgs.get(), *mp.get(), *merc.get()), 0);
}

TEST_F(ProjectGeometryTest, DroppedPointsFailAndTheRestStays) {
    TOruRef<COruPolygonImpl> pg(makePolygon(
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{20, 0}, {20, 10}, {150, 10}, {30, 0}}}));
    // Zero reports that a point was lost, yet the geometry has been changed and the checks below
    // read what is left.
    EXPECT_EQ(projectGeometry(*wgs.get(), *pg.get(), *ortho.get()), 0);
    std::vector<Pts> rings = partsOf(pg.get());
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].size(), 5u);
    // makePolygon closes the four corners to five points. Losing (150, 10) leaves four, with first
    // and last still equal.
    ASSERT_EQ(rings[1].size(), 4u); // one point dropped, still closed
    EXPECT_EQ(rings[1].front(), rings[1].back());
    for (const Pts& r : rings)
        for (const COruPt& p : r)
            EXPECT_FALSE(std::isnan(p.x));
    Env e = envelopeOf(pg.get());
    ASSERT_TRUE(e.valid);
    EXPECT_FALSE(std::isnan(e.maxX));
    // Orthographic x can't exceed the radius. The largest here comes from (30, 0): 6378137 * sin
    // 30 = 3189068.5.
    EXPECT_LT(e.maxX, 6378137.0);
}

TEST_F(ProjectGeometryTest, RingLosingItsFirstPointIsClosedAgain) {
    TOruRef<COruPolygonImpl> pg(makePolygon({{{150, 0}, {20, 0}, {20, 10}, {30, 10}}}));
    // The closing point repeats (150, 0), so both ends of the ring will fail to project.
    ASSERT_EQ(partsOf(pg.get())[0].size(), 5u);
    EXPECT_EQ(projectGeometry(*wgs.get(), *pg.get(), *ortho.get()), 0);
    Pts ring = partsOf(pg.get())[0];
    // Five points less the two failing ends leave three corners, and repeating the first of them
    // closes the ring with four.
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back());
}

TEST_F(ProjectGeometryTest, PathsAndMultipointsDropFailedPoints) {
    TOruRef<COruPolylineImpl> pl(makePolyline({{{0, 0}, {120, 0}, {10, 10}}}));
    EXPECT_EQ(projectGeometry(*wgs.get(), *pl.get(), *ortho.get()), 0);
    // One of three points fails. The two left still make a path, so it is kept.
    EXPECT_EQ(partsOf(pl.get())[0].size(), 2u);
    TOruRef<COruMultiPointImpl> mp(makeMultiPoint({{170, 0}, {-170, 0}}));
    EXPECT_EQ(projectGeometry(*wgs.get(), *mp.get(), *ortho.get()), 0);
    // Both points lie on the far side, and the multipoint itself stays as an empty list.
    EXPECT_EQ(partsOf(mp.get())[0].size(), 0u);
}

TEST_F(ProjectGeometryTest, ProjectFromToAndBack) {
    TOruRef<COruPolylineImpl> pl(makePolyline({{{10, 45}, {11, 46}}}));
    EXPECT_NE(projectFromTo(wgs.get(), merc.get(), pl.get()), 0);
    // Takes the systems in the same order as projectFromTo but runs from the second to the first,
    // so the pair undoes itself.
    EXPECT_NE(projectToFrom(wgs.get(), merc.get(), pl.get()), 0);
    Pts p = partsOf(pl.get())[0];
    EXPECT_NEAR(p[1].x, 11.0, 1e-9);
    EXPECT_NEAR(p[1].y, 46.0, 1e-9);
}

// A path or ring that projection emptied (or left too short to be one) goes:
// it would otherwise stay in the geometry and pull its envelope to the origin.
TEST_F(ProjectGeometryTest, EmptiedPathsAndRingsLeaveTheGeometry) {
    // Both points of the first path lie beyond longitude 90, so the whole path goes and the second
    // becomes the first.
    TOruRef<COruPolylineImpl> pl(makePolyline({{{150, 10}, {160, 20}}, {{10, 40}, {20, 50}}}));
    EXPECT_EQ(projectGeometry(*wgs.get(), *pl.get(), *ortho.get()), 0);
    std::vector<Pts> paths = partsOf(pl.get());
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 2u);
    Env e = envelopeOf(pl.get());
    ASSERT_TRUE(e.valid);
    // The smallest x belongs to (10, 40), at radius * cos 40 * sin 10, roughly 850,000. An empty
    // path counted as a point at the origin would make it 0.
    EXPECT_GT(e.minX, 800000.0); // not pulled to 0
    EXPECT_GT(e.minY, 4000000.0);

    TOruRef<COruPolygonImpl> pg(makePolygon(
        {{{10, 10}, {10, 20}, {20, 20}, {20, 10}},
         {{150, 10}, {150, 20}, {160, 20}, {160, 10}},
         {{30, 30}, {30, 40}, {150, 40}, {160, 30}}})); // the last keeps two of its corners
    EXPECT_EQ(projectGeometry(*wgs.get(), *pg.get(), *ortho.get()), 0);
    std::vector<Pts> rings = partsOf(pg.get());
    // The first ring projects whole, the second loses all its points, and the third keeps (30, 30)
    // and (30, 40), too few to enclose an area.
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 5u);
    Env pe = envelopeOf(pg.get());
    ASSERT_TRUE(pe.valid);
    // The smallest x comes from (10, 20): radius * cos 20 * sin 10, about 1,041,000.
    EXPECT_GT(pe.minX, 1000000.0);
    double cx = 0, cy = 0, area = 0;
    // getCentroid answers 0 for success, the reverse of projectGeometry, where 0 means that points
    // failed.
    ASSERT_EQ(pg->getCentroid(cx, cy, area), 0);
    EXPECT_GT(cx, 1000000.0);
}

// A geometry none of whose points projects is left without parts and without
// an envelope, never with one at the origin.
TEST_F(ProjectGeometryTest, NothingProjectedLeavesNoEnvelope) {
    TOruRef<COruPolylineImpl> pl(makePolyline({{{150, 10}, {160, 20}}}));
    TOruRef<COruPolygonImpl> pg(makePolygon({{{150, 10}, {150, 20}, {160, 20}, {160, 10}}}));
    for (IOruFeatureGeometry* g : std::initializer_list<IOruFeatureGeometry*>{pl.get(), pg.get()}) {
        EXPECT_EQ(projectGeometry(*wgs.get(), *g, *ortho.get()), 0);
        // Counts the parts: the emptied path or ring is taken out, not kept with no points.
        EXPECT_EQ(g->getCount(), 0);
        TOruRef<IOruEnvelope> e(g->getEnvelope());
        EXPECT_EQ(e.get(), nullptr);
    }
}

// Projection moves the points in place: a centroid and area computed before
// are not answered afterwards.
TEST_F(ProjectGeometryTest, CentroidIsComputedAgainAfterProjection) {
    TOruRef<COruPolygonImpl> pg(makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}));
    double x = 0, y = 0, area = 0;
    // Asked before the projection on purpose, so that a remembered centroid and area would show up
    // as wrong figures later.
    ASSERT_EQ(pg->getCentroid(x, y, area), 0);
    EXPECT_NEAR(area, 100.0, 1e-9);
    EXPECT_NE(projectGeometry(*wgs.get(), *pg.get(), *merc.get()), 0);
    ASSERT_EQ(pg->getCentroid(x, y, area), 0);
    // The middle of 0..10 degrees is 5, and 6378137 * 5 * pi / 180 = 556597.45.
    EXPECT_NEAR(x, 556597.45, 1.0);
    // The square is now about 1,113,195 by 1,118,890 metres, some 1.25e12, where the old answer
    // was 100 square degrees.
    EXPECT_GT(area, 1e12);
    // The ring answers for its own area, so it is checked apart from the polygon.
    TOruRef<IOruRing> ring(pg->getRing(0));
    ASSERT_EQ(ring->getCentroid(x, y, area), 0);
    EXPECT_GT(area, 1e12);
}

} // namespace
