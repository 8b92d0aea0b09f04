// Projection of whole geometries and the point applicator.

#include <gtest/gtest.h>

#include <cmath>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "CsysTestSupport.h"
#include "OruProjectGeometry.h"

using namespace csystest;

namespace {

const char kOrtho[] =
    "PROJCS[\"World_Ortho\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Orthographic\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\","
    "0.0],PARAMETER[\"Longitude_Of_Center\",0.0],PARAMETER[\"Latitude_Of_Center\",0.0],UNIT["
    "\"Meter\",1.0]]";

class ProjectGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wgs = makeCs(4326);
        ortho = makeCsText(kOrtho); // the far side (|lon| > 90) fails
        merc = makeCs(3857);
    }
    void TearDown() override {
        wgs->release();
        ortho->release();
        merc->release();
    }
    COruCoordSys* wgs = nullptr;
    COruCoordSys* ortho = nullptr;
    COruCoordSys* merc = nullptr;
};

TEST_F(ProjectGeometryTest, ApplicatorHoldsBothSystems) {
    int before = wgs->getRefCount();
    COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*wgs, *merc);
    EXPECT_EQ(wgs->getRefCount(), before + 1);
    IOruCoordSys* s = a->getSourceCoordSys();
    IOruCoordSys* t = a->getTargetCoordSys();
    EXPECT_EQ(s, static_cast<IOruCoordSys*>(wgs));
    EXPECT_EQ(t, static_cast<IOruCoordSys*>(merc));
    s->release();
    t->release();
    IOruObject* o = a->queryInterface(ORU_IID_POINTAPPLICATOR);
    ASSERT_NE(o, nullptr);
    o->release();
    COruPt p(10, 45);
    EXPECT_EQ(a->apply(p), 1);
    EXPECT_NEAR(p.x, 1113194.9079, 1e-3);
    a->release();
    EXPECT_EQ(wgs->getRefCount(), before);
}

TEST_F(ProjectGeometryTest, EqualSystemsLeaveEveryPoint) {
    COruCoordSys* other = makeCs(4326);
    COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
    std::vector<Pts> before = partsOf(pg);
    EXPECT_NE(projectGeometry(*wgs, *pg, *other), 0);
    std::vector<Pts> after = partsOf(pg);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], before[0]);
    pg->release();
    other->release();
}

TEST_F(ProjectGeometryTest, ProjectsEveryKind) {
    COruMultiPointImpl* mp = makeMultiPoint({{10, 45}, {-120, -60}});
    COruPolylineImpl* pl = makePolyline({{{10, 45}, {0, 0}}, {{-120, -60}, {0, 0}}});
    COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}}});
    for (IOruGeometry* g : std::initializer_list<IOruGeometry*>{mp, pl, pg})
        EXPECT_NE(projectGeometry(*wgs, *g, *merc), 0);
    EXPECT_NEAR(partsOf(mp)[0][0].x, 1113194.9079, 1e-3);
    EXPECT_NEAR(partsOf(pl)[1][0].y, -8399737.8898, 1e-3);
    Env e = envelopeOf(pg);
    EXPECT_NEAR(e.maxX, 1113194.9079, 1e-3);
    EXPECT_NEAR(e.maxY, 5621521.4862, 1e-3);
    mp->release();
    pl->release();
    pg->release();
}

TEST_F(ProjectGeometryTest, EmptyMultipointSucceeds) {
    COruMultiPointImpl* mp = new COruMultiPointImpl;
    EXPECT_NE(projectGeometry(*wgs, *mp, *merc), 0);
    mp->release();
}

TEST_F(ProjectGeometryTest, DroppedPointsFailAndTheRestStays) {
    COruPolygonImpl* pg = makePolygon(
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{20, 0}, {20, 10}, {150, 10}, {30, 0}}});
    EXPECT_EQ(projectGeometry(*wgs, *pg, *ortho), 0);
    std::vector<Pts> rings = partsOf(pg);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].size(), 5u);
    ASSERT_EQ(rings[1].size(), 4u); // one point dropped, still closed
    EXPECT_EQ(rings[1].front(), rings[1].back());
    for (const Pts& r : rings)
        for (const COruPt& p : r)
            EXPECT_FALSE(std::isnan(p.x));
    Env e = envelopeOf(pg);
    ASSERT_TRUE(e.valid);
    EXPECT_FALSE(std::isnan(e.maxX));
    EXPECT_LT(e.maxX, 6378137.0);
    pg->release();
}

TEST_F(ProjectGeometryTest, RingLosingItsFirstPointIsClosedAgain) {
    COruPolygonImpl* pg = makePolygon({{{150, 0}, {20, 0}, {20, 10}, {30, 10}}});
    ASSERT_EQ(partsOf(pg)[0].size(), 5u);
    EXPECT_EQ(projectGeometry(*wgs, *pg, *ortho), 0);
    Pts ring = partsOf(pg)[0];
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back());
    pg->release();
}

TEST_F(ProjectGeometryTest, PathsAndMultipointsDropFailedPoints) {
    COruPolylineImpl* pl = makePolyline({{{0, 0}, {120, 0}, {10, 10}}});
    EXPECT_EQ(projectGeometry(*wgs, *pl, *ortho), 0);
    EXPECT_EQ(partsOf(pl)[0].size(), 2u);
    COruMultiPointImpl* mp = makeMultiPoint({{170, 0}, {-170, 0}});
    EXPECT_EQ(projectGeometry(*wgs, *mp, *ortho), 0);
    EXPECT_EQ(partsOf(mp)[0].size(), 0u);
    pl->release();
    mp->release();
}

TEST_F(ProjectGeometryTest, ProjectFromToAndBack) {
    COruPolylineImpl* pl = makePolyline({{{10, 45}, {11, 46}}});
    EXPECT_NE(projectFromTo(wgs, merc, pl), 0);
    EXPECT_NE(projectToFrom(wgs, merc, pl), 0);
    Pts p = partsOf(pl)[0];
    EXPECT_NEAR(p[1].x, 11.0, 1e-9);
    EXPECT_NEAR(p[1].y, 46.0, 1e-9);
    pl->release();
}

// A path or ring that projection emptied (or left too short to be one) goes:
// it would otherwise stay in the geometry and pull its envelope to the origin.
TEST_F(ProjectGeometryTest, EmptiedPathsAndRingsLeaveTheGeometry) {
    COruPolylineImpl* pl = makePolyline({{{150, 10}, {160, 20}}, {{10, 40}, {20, 50}}});
    EXPECT_EQ(projectGeometry(*wgs, *pl, *ortho), 0);
    std::vector<Pts> paths = partsOf(pl);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 2u);
    Env e = envelopeOf(pl);
    ASSERT_TRUE(e.valid);
    EXPECT_GT(e.minX, 800000.0); // not pulled to 0
    EXPECT_GT(e.minY, 4000000.0);

    COruPolygonImpl* pg = makePolygon(
        {{{10, 10}, {10, 20}, {20, 20}, {20, 10}},
         {{150, 10}, {150, 20}, {160, 20}, {160, 10}},
         {{30, 30}, {30, 40}, {150, 40}, {160, 30}}}); // the last keeps two of its corners
    EXPECT_EQ(projectGeometry(*wgs, *pg, *ortho), 0);
    std::vector<Pts> rings = partsOf(pg);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 5u);
    Env pe = envelopeOf(pg);
    ASSERT_TRUE(pe.valid);
    EXPECT_GT(pe.minX, 1000000.0);
    double cx = 0, cy = 0, area = 0;
    ASSERT_EQ(pg->getCentroid(cx, cy, area), 0);
    EXPECT_GT(cx, 1000000.0);
    pl->release();
    pg->release();
}

// A geometry none of whose points projects is left without parts and without
// an envelope, never with one at the origin.
TEST_F(ProjectGeometryTest, NothingProjectedLeavesNoEnvelope) {
    COruPolylineImpl* pl = makePolyline({{{150, 10}, {160, 20}}});
    COruPolygonImpl* pg = makePolygon({{{150, 10}, {150, 20}, {160, 20}, {160, 10}}});
    for (IOruFeatureGeometry* g : std::initializer_list<IOruFeatureGeometry*>{pl, pg}) {
        EXPECT_EQ(projectGeometry(*wgs, *g, *ortho), 0);
        EXPECT_EQ(g->getCount(), 0);
        IOruEnvelope* e = g->getEnvelope();
        EXPECT_EQ(e, nullptr);
        if (e)
            e->release();
    }
    pl->release();
    pg->release();
}

// Projection moves the points in place: a centroid and area computed before
// are not answered afterwards.
TEST_F(ProjectGeometryTest, CentroidIsComputedAgainAfterProjection) {
    COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
    double x = 0, y = 0, area = 0;
    ASSERT_EQ(pg->getCentroid(x, y, area), 0);
    EXPECT_NEAR(area, 100.0, 1e-9);
    EXPECT_NE(projectGeometry(*wgs, *pg, *merc), 0);
    ASSERT_EQ(pg->getCentroid(x, y, area), 0);
    EXPECT_NEAR(x, 556597.45, 1.0);
    EXPECT_GT(area, 1e12);
    IOruRing* ring = pg->getRing(0);
    ASSERT_EQ(ring->getCentroid(x, y, area), 0);
    EXPECT_GT(area, 1e12);
    ring->release();
    pg->release();
}

} // namespace
