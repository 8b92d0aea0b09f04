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

// The halves of a ring split at the meridian end on it: the fix leaves a
// ring that lies within [-180, 180] alone instead of tearing its points on
// +180 across the world.
TEST(Wgs84FixTest, RingsEndingOnTheMeridianStayWhole) {
    COruPolygonImpl* pg = makePolygon({{{170, 0}, {170, 10}, {180, 10}, {180, 0}},
                                       {{-180, 0}, {-180, 10}, {-170, 10}, {-170, 0}},
                                       {{185, 20}, {185, 30}, {195, 30}, {195, 20}}});
    EXPECT_EQ(wgs84Fix(pg), 1); // the third ring moves
    std::vector<Pts> rings = partsOf(pg);
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_DOUBLE_EQ(rings[0][2].x, 180);
    EXPECT_DOUBLE_EQ(rings[0][3].x, 180);
    EXPECT_DOUBLE_EQ(rings[1][0].x, -180);
    EXPECT_DOUBLE_EQ(rings[2][0].x, -175);
    IOruRing* first = pg->getRing(0);
    Env e = envelopeOf(first);
    EXPECT_DOUBLE_EQ(e.minX, 170);
    EXPECT_DOUBLE_EQ(e.maxX, 180);
    first->release();
    pg->release();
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

namespace {

// Signed area and hole mark of ring i of a polygon.
struct RingFacts {
    double area = 0;
    int hole = 0;
    Env env;
};
RingFacts ringFacts(IOruPolygon* pg, long i) {
    RingFacts f;
    IOruRing* r = pg->getRing(i);
    if (!r)
        return f;
    double x = 0, y = 0;
    r->getCentroid(x, y, f.area);
    f.hole = r->isHole();
    f.env = envelopeOf(r);
    r->release();
    return f;
}

double polygonArea(IOruPolygon* pg) {
    double x = 0, y = 0, a = 0;
    pg->getCentroid(x, y, a);
    return a;
}

} // namespace

// A ring crossing the 180th meridian twice is split into one ring on each
// side, each closed along the meridian: never one ring running across the
// whole world.
TEST(GeoNormalizeTest, TwoJumpsSplitIntoOneRingPerSide) {
    COruCoordSys* wgs = makeCs(4326);
    // Clockwise: north along 170, east across the meridian, back west.
    COruPolygonImpl* pg = makePolygon(
        {{{170, 0}, {170, 10}, {179, 10}, {-179, 10}, {-170, 10}, {-170, 0}, {-179, 0}, {179, 0}}});
    EXPECT_EQ(GeoNormalize(pg, wgs), 1);
    ASSERT_EQ(pg->getCount(), 2);
    const RingFacts east = ringFacts(pg, 0), west = ringFacts(pg, 1);
    EXPECT_NEAR(east.area, 100, 1e-9);
    EXPECT_NEAR(west.area, 100, 1e-9);
    EXPECT_EQ(east.hole, 0);
    EXPECT_EQ(west.hole, 0);
    EXPECT_DOUBLE_EQ(east.env.minX, 170);
    EXPECT_DOUBLE_EQ(east.env.maxX, 180);
    EXPECT_DOUBLE_EQ(west.env.minX, -180);
    EXPECT_DOUBLE_EQ(west.env.maxX, -170);
    EXPECT_NEAR(polygonArea(pg), 200, 1e-9);
    Env e = envelopeOf(pg);
    EXPECT_DOUBLE_EQ(e.minX, -180);
    EXPECT_DOUBLE_EQ(e.maxX, 180);
    pg->release();
    wgs->release();
}

TEST(GeoNormalizeTest, InterpolatesLatitudeAtTheCrossing) {
    COruCoordSys* wgs = makeCs(4326);
    // From (178, 0) to (-176, 6): 2 degrees to the meridian, 4 beyond it.
    COruPolygonImpl* pg = makePolygon(
        {{{170, 0}, {170, 20}, {179, 20}, {-179, 20}, {-176, 20}, {-176, 6}, {178, 0}}});
    EXPECT_EQ(GeoNormalize(pg, wgs), 1);
    bool east = false, west = false;
    for (const Pts& ring : partsOf(pg)) {
        for (const COruPt& p : ring) {
            if (p.x == 180 && std::fabs(p.y - 2.0) < 1e-9)
                east = true;
            if (p.x == -180 && std::fabs(p.y - 2.0) < 1e-9)
                west = true;
        }
    }
    EXPECT_TRUE(east);
    EXPECT_TRUE(west);
    pg->release();
    wgs->release();
}

// A lake across the meridian stays a lake on both sides.
TEST(GeoNormalizeTest, HolesAreSplitIntoHoles) {
    COruCoordSys* wgs = makeCs(4326);
    COruPolygonImpl* pg =
        makePolygon({{{160, -20}, {160, 20}, {-160, 20}, {-160, -20}},
                     {{175, -5}, {-175, -5}, {-175, 5}, {175, 5}}}); // counter-clockwise
    EXPECT_EQ(GeoNormalize(pg, wgs), 1);
    ASSERT_EQ(pg->getCount(), 4);
    int holes = 0;
    double holeArea = 0;
    for (long i = 0; i < 4; ++i) {
        RingFacts f = ringFacts(pg, i);
        holes += f.hole;
        if (f.hole)
            holeArea += f.area;
    }
    EXPECT_EQ(holes, 2);
    EXPECT_NEAR(holeArea, -100, 1e-9);
    EXPECT_NEAR(polygonArea(pg), 1600 - 100, 1e-9);
    pg->release();
    wgs->release();
}

// A line crossing the meridian is cut there into one path per side, with the
// crossing point at both ends: jumping across it, or running on past it.
TEST(GeoNormalizeTest, LinesAreCutAtTheMeridian) {
    COruCoordSys* wgs = makeCs(4326);
    struct Case {
        const char* name;
        Pts line;
    } const cases[] = {
        {"jump", {{170, 0}, {179, 9}, {-179, 11}, {-170, 20}}},
        {"past 180", {{170, 0}, {179, 9}, {181, 11}, {190, 20}}},
        {"past -180", {{-190, 20}, {-181, 11}, {-179, 9}, {-170, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COruPolylineImpl* pl = makePolyline({c.line, {{0, 0}, {10, 10}}});
        EXPECT_EQ(GeoNormalize(pl, wgs), 1);
        std::vector<Pts> paths = partsOf(pl);
        ASSERT_EQ(paths.size(), 3u);
        double crossing = 0;
        int ends = 0;
        for (size_t i = 0; i < 2; ++i) {
            for (const COruPt& p : paths[i]) {
                EXPECT_GE(p.x, -180);
                EXPECT_LE(p.x, 180);
                if (std::fabs(p.x) == 180) {
                    crossing = p.y;
                    ++ends;
                }
            }
        }
        EXPECT_EQ(ends, 2);
        EXPECT_NEAR(crossing, 10, 1e-9);
        EXPECT_EQ(paths[2], (Pts{{0, 0}, {10, 10}})); // the other path stays
        Env e = envelopeOf(pl);
        EXPECT_DOUBLE_EQ(e.minX, -180);
        EXPECT_DOUBLE_EQ(e.maxX, 180);
        pl->release();
    }
    // A line that only touches the meridian stays whole.
    COruPolylineImpl* touch = makePolyline({{{170, 0}, {180, 5}, {170, 10}}});
    EXPECT_EQ(GeoNormalize(touch, wgs), 0);
    EXPECT_EQ(partsOf(touch).size(), 1u);
    touch->release();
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

// Jumps that wind round a pole more than once leave the ring alone.
TEST(GeoNormalizeTest, ManyJumpsLeaveTheRing) {
    COruCoordSys* wgs = makeCs(4326);
    CaptureHandler capture;
    setApplicatorTrace(COruUString("geonormalize"));
    COruPolygonImpl* pg =
        makePolygon({{{179, 0}, {-179, 1}, {179, 2}, {-179, 3}, {-90, 4}, {0, 5}, {90, 6}}});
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

// The quick clip keeps every point: also those of a geometry wholly outside
// the horizon, which it never empties.
TEST(HorizonClipTest, QuickClipKeepsEveryPoint) {
    COruCoordSys* utm = makeCs(32633);
    COruPolygonImpl* outside = makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}});
    quickClipToGCSHorizon(utm, outside);
    ASSERT_EQ(partsOf(outside).size(), 1u);
    EXPECT_GE(partsOf(outside)[0].size(), 5u);
    EXPECT_NEAR(envelopeOf(outside).minX, 100, 1e-9);
    COruPolylineImpl* line = makePolyline({{{100, 0}, {110, 10}}});
    quickClipToGCSHorizon(utm, line);
    EXPECT_EQ(partsOf(line)[0].size(), 2u);
    COruPolygonImpl* partly = makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}});
    quickClipToGCSHorizon(utm, partly);
    EXPECT_GE(partsOf(partly)[0].size(), 5u);
    EXPECT_NEAR(envelopeOf(partly).maxX, 60, 1e-9);
    outside->release();
    line->release();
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
