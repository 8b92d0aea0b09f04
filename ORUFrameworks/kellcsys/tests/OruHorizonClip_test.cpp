// Longitude normalisation, rings across the 180th meridian and clipping to
// horizons.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "COruCoordSys.h"
#include "CsysTestSupport.h"
#include "OruApplicators.h"
#include "OruHorizonClip.h"

using namespace csystest;

TEST(WrapLongitudeTest, HalfOpenRange) {
    const struct {
        double in, out;
    } cases[] = {
        {-180, -180}, {180, -180},        {540, -180}, {-540, -180}, {190, -170}, {-190, 170},
        {0, 0},       {179.999, 179.999}, {360, 0},    {-181, 179},  {719, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(wrapLongitude(c.in), c.out);
    }
    EXPECT_TRUE(std::isnan(wrapLongitude(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Wgs84FixTest, LineAcrossTheAntimeridian) {
    COruPolylineImpl* pl = makePolyline({{{170, 0}, {190, 10}}});
    EXPECT_EQ(wgs84Fix(pl), 1);
    Pts p = partsOf(pl)[0];
    EXPECT_DOUBLE_EQ(p[1].x, -170);
    Env e = envelopeOf(pl);
    EXPECT_DOUBLE_EQ(e.minX, -170);
    EXPECT_DOUBLE_EQ(e.maxX, 170);
    EXPECT_DOUBLE_EQ(e.minY, 0);
    EXPECT_DOUBLE_EQ(e.maxY, 10);
    IOruPath* path = pl->getPath(0);
    Env pe = envelopeOf(path);
    EXPECT_DOUBLE_EQ(pe.minX, -170);
    EXPECT_DOUBLE_EQ(pe.maxX, 170);
    path->release();
    pl->release();
}

TEST(Wgs84FixTest, WideLineGetsTheWholeWorld) {
    COruPolylineImpl* pl = makePolyline({{{-179, 0}, {185, 10}}});
    EXPECT_EQ(wgs84Fix(pl), 1);
    Env e = envelopeOf(pl);
    EXPECT_DOUBLE_EQ(e.minX, -180);
    EXPECT_DOUBLE_EQ(e.maxX, 180);
    pl->release();
}

TEST(Wgs84FixTest, EdgeValues) {
    // -180 is inside the range and stays; +180 and 540 become -180.
    COruMultiPointImpl* inside = makeMultiPoint({{-180, 0}, {10, 0}});
    EXPECT_EQ(wgs84Fix(inside), 0);
    EXPECT_DOUBLE_EQ(partsOf(inside)[0][0].x, -180);
    inside->release();

    COruMultiPointImpl* edge = makeMultiPoint({{180, 5}, {540, 6}, {-180, 7}});
    EXPECT_EQ(wgs84Fix(edge), 1);
    Pts p = partsOf(edge)[0];
    EXPECT_DOUBLE_EQ(p[0].x, -180);
    EXPECT_DOUBLE_EQ(p[1].x, -180);
    EXPECT_DOUBLE_EQ(p[2].x, -180);
    Env e = envelopeOf(edge);
    EXPECT_DOUBLE_EQ(e.minX, -180);
    edge->release();
}

TEST(Wgs84FixTest, PolygonRingsAfterAMovedOneAreFixedToo) {
    COruPolygonImpl* pg = makePolygon(
        {{{185, 0}, {185, 10}, {195, 10}, {195, 0}}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
    EXPECT_EQ(wgs84Fix(pg), 1);
    std::vector<Pts> rings = partsOf(pg);
    EXPECT_DOUBLE_EQ(rings[0][0].x, -175);
    EXPECT_DOUBLE_EQ(rings[1][0].x, 0);
    Env e = envelopeOf(pg);
    EXPECT_DOUBLE_EQ(e.minX, -175);
    EXPECT_DOUBLE_EQ(e.maxX, 10);
    pg->release();
}

TEST(GeoNormalizeTest, TwoJumpsGetCrossingPoints) {
    COruCoordSys* wgs = makeCs(4326);
    COruPolygonImpl* pg = makePolygon(
        {{{170, 0}, {179, 0}, {-179, 0}, {-170, 0}, {-170, 10}, {-179, 10}, {179, 10}, {170, 10}}});
    EXPECT_EQ(GeoNormalize(pg, wgs), 1);
    Pts r = partsOf(pg)[0];
    const Pts expected = {{170, 0},  {179, 0},   {180, 0},   {-180, 0},  {-179, 0},
                          {-170, 0}, {-170, 10}, {-179, 10}, {-180, 10}, {180, 10},
                          {179, 10}, {170, 10},  {170, 0}};
    ASSERT_EQ(r.size(), expected.size());
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r[i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(r[i].y, expected[i].y, 1e-12);
    }
    pg->release();
    wgs->release();
}

TEST(GeoNormalizeTest, InterpolatesLatitudeAtTheCrossing) {
    COruCoordSys* wgs = makeCs(4326);
    // From (178, 0) to (-176, 6): 2 degrees to the meridian, 4 beyond it.
    COruPolygonImpl* pg = makePolygon(
        {{{170, 0}, {178, 0}, {-176, 6}, {-176, 20}, {-179, 20}, {179, 20}, {170, 20}}});
    EXPECT_EQ(GeoNormalize(pg, wgs), 1);
    Pts r = partsOf(pg)[0];
    ASSERT_GE(r.size(), 4u);
    EXPECT_DOUBLE_EQ(r[2].x, 180);
    EXPECT_NEAR(r[2].y, 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(r[3].x, -180);
    EXPECT_NEAR(r[3].y, 2.0, 1e-12);
    pg->release();
    wgs->release();
}

TEST(GeoNormalizeTest, SingleJumpClosesOverThePole) {
    COruCoordSys* wgs = makeCs(4326);
    COruPolygonImpl* pg = makePolygon({{{0, 80}, {90, 80}, {179, 80}, {-179, 80}, {-90, 80}}});
    EXPECT_EQ(GeoNormalize(pg, wgs), 1);
    Pts r = partsOf(pg)[0];
    const Pts added = {{180, 80}, {180, -90}, {-180, -90}, {-180, 80}};
    ASSERT_GE(r.size(), 7u);
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_DOUBLE_EQ(r[3 + i].x, added[i].x);
        EXPECT_DOUBLE_EQ(r[3 + i].y, added[i].y);
    }
    pg->release();
    wgs->release();
}

TEST(GeoNormalizeTest, ManyJumpsLeaveTheRing) {
    COruCoordSys* wgs = makeCs(4326);
    CaptureHandler capture;
    setApplicatorTrace(COruUString("geonormalize"));
    COruPolygonImpl* pg =
        makePolygon({{{179, 0}, {-179, 1}, {179, 2}, {-179, 3}, {179, 4}, {-179, 5}, {179, 6}}});
    Pts before = partsOf(pg)[0];
    EXPECT_EQ(GeoNormalize(pg, wgs), 0);
    EXPECT_EQ(partsOf(pg)[0], before);
    EXPECT_TRUE(capture.contains("GeoNormalize: too many jump points"));
    pg->release();
    wgs->release();
}

TEST(HorizonClipTest, ContainedGeometryIsReturnedItself) {
    COruCoordSys* utm = makeCs(32633);
    COruPolygonImpl* pg = makePolygon({{{10, 40}, {10, 50}, {20, 50}, {20, 40}}});
    IOruFeatureGeometry* h = utm->getGCSHorizon();
    IOruFeatureGeometry* r = clipToHorizonRings(h, pg);
    EXPECT_EQ(r, static_cast<IOruFeatureGeometry*>(pg));
    r->release();
    h->release();
    pg->release();
    utm->release();
}

TEST(HorizonClipTest, UtmHorizonCutsAtItsEdge) {
    COruCoordSys* utm = makeCs(32633); // horizon 35 degrees either side of 15E
    COruPolygonImpl* pg = makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}});
    IOruFeatureGeometry* r = clipToGCSHorizon(utm, pg);
    ASSERT_NE(r, nullptr);
    Env e = envelopeOf(r);
    EXPECT_NEAR(e.minX, 40, 1e-9);
    EXPECT_NEAR(e.maxX, 50, 1e-3);
    EXPECT_LT(e.maxX, 50);
    r->release();

    COruPolylineImpl* pl = makePolyline({{{0, 0}, {100, 0}}});
    r = clipToGCSHorizon(utm, pl);
    ASSERT_NE(r, nullptr);
    e = envelopeOf(r);
    EXPECT_NEAR(e.minX, 0, 1e-9);
    EXPECT_NEAR(e.maxX, 50, 1e-3);
    r->release();

    COruMultiPointImpl* mp = makeMultiPoint({{0, 0}, {100, 0}, {20, 5}});
    r = clipToGCSHorizon(utm, mp);
    ASSERT_EQ(r, static_cast<IOruFeatureGeometry*>(mp));
    EXPECT_EQ(partsOf(mp)[0], (Pts{{0, 0}, {20, 5}}));
    r->release();

    COruPolygonImpl* far = makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}});
    EXPECT_EQ(clipToGCSHorizon(utm, far), nullptr);
    for (IOruObject* o : std::initializer_list<IOruObject*>{pg, pl, mp, far})
        o->release();
    utm->release();
}

TEST(HorizonClipTest, ReplicatedHorizonNearTheAntimeridian) {
    // Lambert 93's horizon is replicated to the left: a polygon just west of
    // the antimeridian is cut at the seam between the two copies.
    COruCoordSys* lambert = makeCs(2154);
    IOruFeatureGeometry* h = lambert->getGCSHorizon();
    ASSERT_NE(h, nullptr);
    Env he = envelopeOf(h);
    EXPECT_LT(he.minX, -360);
    EXPECT_GT(he.maxX, 180);

    COruPolygonImpl* across = makePolygon({{{-179, 0}, {-179, 10}, {-175, 10}, {-175, 0}}});
    IOruFeatureGeometry* r = clipToGCSHorizon(lambert, across);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(partsOf(r).size(), 2u);
    Env e = envelopeOf(r);
    EXPECT_NEAR(e.minX, -179, 1e-9);
    EXPECT_NEAR(e.maxX, -175, 1e-9);
    r->release();

    COruPolygonImpl* east = makePolygon({{{175, 0}, {175, 10}, {182, 10}, {182, 0}}});
    r = clipToGCSHorizon(lambert, east);
    EXPECT_EQ(r, static_cast<IOruFeatureGeometry*>(east));
    r->release();
    across->release();
    east->release();
    h->release();
    lambert->release();
}

TEST(HorizonClipTest, QuickClipEmptiesOnlyWhatLiesOutside) {
    COruCoordSys* utm = makeCs(32633);
    COruPolygonImpl* outside = makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}});
    quickClipToGCSHorizon(utm, outside);
    EXPECT_EQ(partsOf(outside)[0].size(), 0u);
    COruPolygonImpl* partly = makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}});
    quickClipToGCSHorizon(utm, partly);
    EXPECT_GE(partsOf(partly)[0].size(), 5u);
    EXPECT_NEAR(envelopeOf(partly).maxX, 60, 1e-9);
    outside->release();
    partly->release();
    utm->release();
}

TEST(HorizonClipTest, PolesAreCutWhereTheyAreLines) {
    COruCoordSys* plate = makeCs(4087); // poles are lines
    COruCoordSys* merc = makeCs(3857);  // poles out of reach: no cut
    COruPolygonImpl* cap = makePolygon({{{0, 80}, {0, 90}, {10, 90}, {10, 80}}});
    IOruFeatureGeometry* r = clipPoles(cap, plate);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, static_cast<IOruFeatureGeometry*>(cap));
    EXPECT_NEAR(envelopeOf(r).maxY, 89.9, 1e-6);
    r->release();
    r = clipPoles(cap, merc);
    EXPECT_EQ(r, static_cast<IOruFeatureGeometry*>(cap));
    r->release();
    cap->release();
    plate->release();
    merc->release();
}

TEST(HorizonClipTest, PcsHorizonRingsAlwaysGiveAGeometry) {
    COruCoordSys* merc = makeCs(3857);
    COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 1e6}, {1e6, 1e6}, {1e6, 0}}});
    IOruFeatureGeometry* r = clipToPCSHorizonRings(merc, pg);
    EXPECT_EQ(r, static_cast<IOruFeatureGeometry*>(pg));
    r->release();
    COruCoordSys* nul = new COruCoordSys;
    r = clipToPCSHorizonRings(nul, pg);
    EXPECT_EQ(r, static_cast<IOruFeatureGeometry*>(pg));
    r->release();
    pg->release();
    merc->release();
    nul->release();
}

TEST(HorizonClipTest, PolarSystemKeepsItsHemisphere) {
    COruCoordSys* south = makeCs(3031); // horizon: the southern hemisphere
    COruPolygonImpl* pg = makePolygon({{{-10, -30}, {-10, 20}, {10, 20}, {10, -30}}});
    IOruFeatureGeometry* r = clipToGCSHorizon(south, pg);
    ASSERT_NE(r, nullptr);
    Env e = envelopeOf(r);
    EXPECT_NEAR(e.minY, -30, 1e-9);
    EXPECT_LT(e.maxY, 0);
    EXPECT_GT(e.maxY, -0.001);
    r->release();
    COruPolygonImpl* north = makePolygon({{{-10, 10}, {-10, 20}, {10, 20}, {10, 10}}});
    EXPECT_EQ(clipToGCSHorizon(south, north), nullptr);
    pg->release();
    north->release();
    south->release();
}

TEST(HorizonClipTest, ProjectingWithHorizons) {
    COruCoordSys* wgs = makeCs(4326);
    COruCoordSys* utm = makeCs(32633);
    COruCoordSys* merc = makeCs(3857);

    // Into UTM: the part beyond the horizon is cut before projecting.
    COruPolygonImpl* pg = makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}});
    IOruFeatureGeometry* r = projectFromWgs84WithHorizon(utm, wgs, pg);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, static_cast<IOruFeatureGeometry*>(pg));
    Env e = envelopeOf(r);
    EXPECT_GT(e.minX, 3e6);
    EXPECT_LT(e.maxX, 5e6);
    r->release();
    pg->release();

    // Out of Web Mercator: intersected with its horizon, densified, projected.
    COruPolygonImpl* m =
        makePolygon({{{0, 0}, {0, 5621521.4862}, {1113194.9079, 5621521.4862}, {1113194.9079, 0}}});
    r = projectToWgs84WithHorizon(merc, wgs, m);
    ASSERT_NE(r, nullptr);
    e = envelopeOf(r);
    EXPECT_NEAR(e.maxX, 10, 1e-6);
    EXPECT_NEAR(e.maxY, 45, 1e-6);
    EXPECT_GT(partsOf(r)[0].size(), 5u); // densified
    r->release();
    m->release();
    for (COruCoordSys* cs : {wgs, utm, merc})
        cs->release();
}
