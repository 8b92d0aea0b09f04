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

// Checks how longitudes are brought into range and how geometries are cut at the 180th meridian
// and at a coordinate system's horizon. The tests build small geometries, pass them to one
// operation and read back points with partsOf and extents with envelopeOf. The fixing and
// normalising calls edit the geometry in place and return 1 when they changed it and 0 when they
// did not. The clipping calls return a geometry instead, which may be the input object itself, a
// new one, or null when nothing is left, so pointer identity is part of what is tested. Both ends
// of a range matter throughout: wrapped values run from -180 inclusive to 180 exclusive, while
// rings and paths cut at the meridian may end on +180.
TEST(WrapLongitudeTest, HalfOpenRange) {
    const struct {
        double in, out;
    } cases[] = {
        {-180, -180}, {180, -180},        {540, -180}, {-540, -180}, {190, -170}, {-190, 170},
        {0, 0},       {179.999, 179.999}, {360, 0},    {-181, 179},  {719, -1},
    };
    // The cases include several turns in one call: 540 less two turns is -180, and 719 less two
    // turns is -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(wrapLongitude(c.in), c.out);
    }
    // NaN has to come back as NaN. It compares unequal to everything, itself included, so isnan is
    // needed here rather than an equality check.
    EXPECT_TRUE(std::isnan(wrapLongitude(std::numeric_limits<double>::quiet_NaN())));
}

// Only the second point is out of range: 190 becomes -170 and 170 stays. The envelope is then -170
// to 170, taken from the wrapped values, although the line itself spans just 20 degrees.
TEST(Wgs84FixTest, LineAcrossTheAntimeridian) {
    TOruRef<COruPolylineImpl> pl(makePolyline({{{170, 0}, {190, 10}}}));
    EXPECT_EQ(wgs84Fix(pl.get()), 1);
    Pts p = partsOf(pl.get())[0];
    EXPECT_DOUBLE_EQ(p[1].x, -170);
    Env e = envelopeOf(pl.get());
    EXPECT_DOUBLE_EQ(e.minX, -170);
    EXPECT_DOUBLE_EQ(e.maxX, 170);
    EXPECT_DOUBLE_EQ(e.minY, 0);
    EXPECT_DOUBLE_EQ(e.maxY, 10);
    // The path is asked for its envelope separately, since the part must reflect the moved point
    // as well as the whole polyline.
    TOruRef<IOruPath> path(pl->getPath(0));
    Env pe = envelopeOf(path.get());
    EXPECT_DOUBLE_EQ(pe.minX, -170);
    EXPECT_DOUBLE_EQ(pe.maxX, 170);
}

// The line spans 364 degrees, more than a full turn. Wrapping 185 gives -175, so an envelope taken
// from the points alone would be -179 to -175; the expected result is the full -180 to 180.
TEST(Wgs84FixTest, WideLineGetsTheWholeWorld) {
    TOruRef<COruPolylineImpl> pl(makePolyline({{{-179, 0}, {185, 10}}}));
    EXPECT_EQ(wgs84Fix(pl.get()), 1);
    Env e = envelopeOf(pl.get());
    EXPECT_DOUBLE_EQ(e.minX, -180);
    EXPECT_DOUBLE_EQ(e.maxX, 180);
}

TEST(Wgs84FixTest, EdgeValues) {
    // -180 is inside the range and stays; +180 and 540 become -180.
    TOruRef<COruMultiPointImpl> inside(makeMultiPoint({{-180, 0}, {10, 0}}));
    // A return of 0 shows that -180 counts as in range, so nothing is rewritten.
    EXPECT_EQ(wgs84Fix(inside.get()), 0);
    EXPECT_DOUBLE_EQ(partsOf(inside.get())[0][0].x, -180);
    inside.reset();

    TOruRef<COruMultiPointImpl> edge(makeMultiPoint({{180, 5}, {540, 6}, {-180, 7}}));
    EXPECT_EQ(wgs84Fix(edge.get()), 1);
    Pts p = partsOf(edge.get())[0];
    EXPECT_DOUBLE_EQ(p[0].x, -180);
    EXPECT_DOUBLE_EQ(p[1].x, -180);
    EXPECT_DOUBLE_EQ(p[2].x, -180);
    Env e = envelopeOf(edge.get());
    EXPECT_DOUBLE_EQ(e.minX, -180);
}

// The halves of a ring split at the meridian end on it: the fix leaves a
// ring that lies within [-180, 180] alone instead of tearing its points on
// +180 across the world.
TEST(Wgs84FixTest, RingsEndingOnTheMeridianStayWhole) {
    TOruRef<COruPolygonImpl> pg(makePolygon({{{170, 0}, {170, 10}, {180, 10}, {180, 0}},
                                             {{-180, 0}, {-180, 10}, {-170, 10}, {-170, 0}},
                                             {{185, 20}, {185, 30}, {195, 30}, {195, 20}}}));
    // One moved ring is enough for a return of 1, even though the first two rings keep their
    // coordinates.
    EXPECT_EQ(wgs84Fix(pg.get()), 1); // the third ring moves
    std::vector<Pts> rings = partsOf(pg.get());
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_DOUBLE_EQ(rings[0][2].x, 180);
    EXPECT_DOUBLE_EQ(rings[0][3].x, 180);
    EXPECT_DOUBLE_EQ(rings[1][0].x, -180);
    // The third ring lies wholly past 180, so it shifts by a full turn: 185 becomes -175.
    EXPECT_DOUBLE_EQ(rings[2][0].x, -175);
    // The first ring's own envelope must stay 170 to 180. Had its +180 points been wrapped to
    // -180, it would stretch across the world.
    TOruRef<IOruRing> first(pg->getRing(0));
    Env e = envelopeOf(first.get());
    EXPECT_DOUBLE_EQ(e.minX, 170);
    EXPECT_DOUBLE_EQ(e.maxX, 180);
}

// The ring that needs moving comes first and an in-range ring follows. The second must keep its
// coordinates, and the polygon's envelope must cover both: -175 from the moved ring and 10 from
// the untouched one.
TEST(Wgs84FixTest, PolygonRingsAfterAMovedOneAreFixedToo) {
    TOruRef<COruPolygonImpl> pg(makePolygon(
        {{{185, 0}, {185, 10}, {195, 10}, {195, 0}}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}}));
    EXPECT_EQ(wgs84Fix(pg.get()), 1);
    std::vector<Pts> rings = partsOf(pg.get());
    EXPECT_DOUBLE_EQ(rings[0][0].x, -175);
    EXPECT_DOUBLE_EQ(rings[1][0].x, 0);
    Env e = envelopeOf(pg.get());
    EXPECT_DOUBLE_EQ(e.minX, -175);
    EXPECT_DOUBLE_EQ(e.maxX, 10);
}

namespace {

// Signed area and hole mark of ring i of a polygon.
struct RingFacts {
    // Positive for clockwise rings and negative for counter-clockwise ones, as the tests below
    // rely on.
    double area = 0;
    int hole = 0;
    Env env;
};
// Gathers the facts of one ring through the ring's own methods. A null ring yields the defaults,
// area 0 and hole 0, so a bad index shows up as a failed expectation rather than a null
// dereference.
RingFacts ringFacts(IOruPolygon* pg, long i) {
    RingFacts f;
    TOruRef<IOruRing> r(pg->getRing(i));
    if (!r)
        return f;
    double x = 0, y = 0;
    r->getCentroid(x, y, f.area);
    f.hole = r->isHole();
    f.env = envelopeOf(r.get());
    return f;
}

// Returns the signed area that getCentroid writes to its third argument; the centroid itself is
// discarded. Holes count as negative, so the result is the net area.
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
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    // Clockwise: north along 170, east across the meridian, back west.
    TOruRef<COruPolygonImpl> pg(makePolygon({{{170, 0},
                                              {170, 10},
                                              {179, 10},
                                              {-179, 10},
                                              {-170, 10},
                                              {-170, 0},
                                              {-179, 0},
                                              {179, 0}}}));
    EXPECT_EQ(GeoNormalize(pg.get(), wgs.get()), 1);
    // The ring count is asserted before the rings are read by index. The eastern half is expected
    // first.
    ASSERT_EQ(pg->getCount(), 2);
    const RingFacts east = ringFacts(pg.get(), 0), west = ringFacts(pg.get(), 1);
    // Each half is 10 degrees wide and 10 high, hence 100. The positive sign also shows that both
    // halves kept the clockwise direction of the input.
    EXPECT_NEAR(east.area, 100, 1e-9);
    EXPECT_NEAR(west.area, 100, 1e-9);
    EXPECT_EQ(east.hole, 0);
    EXPECT_EQ(west.hole, 0);
    EXPECT_DOUBLE_EQ(east.env.minX, 170);
    EXPECT_DOUBLE_EQ(east.env.maxX, 180);
    EXPECT_DOUBLE_EQ(west.env.minX, -180);
    EXPECT_DOUBLE_EQ(west.env.maxX, -170);
    EXPECT_NEAR(polygonArea(pg.get()), 200, 1e-9);
    Env e = envelopeOf(pg.get());
    EXPECT_DOUBLE_EQ(e.minX, -180);
    EXPECT_DOUBLE_EQ(e.maxX, 180);
}

// The closing side of the cut runs from (-176, 6) to (178, 0), 6 degrees of longitude once the
// jump is undone. The meridian is 2 of those 6 degrees from the end at latitude 0, so the crossing
// is at 6 * 2 / 6 = 2.
TEST(GeoNormalizeTest, InterpolatesLatitudeAtTheCrossing) {
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    // From (178, 0) to (-176, 6): 2 degrees to the meridian, 4 beyond it.
    TOruRef<COruPolygonImpl> pg(makePolygon(
        {{{170, 0}, {170, 20}, {179, 20}, {-179, 20}, {-176, 20}, {-176, 6}, {178, 0}}}));
    EXPECT_EQ(GeoNormalize(pg.get(), wgs.get()), 1);
    bool east = false, west = false;
    for (const Pts& ring : partsOf(pg.get())) {
        for (const COruPt& p : ring) {
            // The longitude is compared exactly because a crossing point must sit on the meridian
            // itself, while the interpolated latitude is allowed rounding error. The same latitude
            // is required on both sides so that the halves meet.
            if (p.x == 180 && std::fabs(p.y - 2.0) < 1e-9)
                east = true;
            if (p.x == -180 && std::fabs(p.y - 2.0) < 1e-9)
                west = true;
        }
    }
    EXPECT_TRUE(east);
    EXPECT_TRUE(west);
}

// A lake across the meridian stays a lake on both sides.
TEST(GeoNormalizeTest, HolesAreSplitIntoHoles) {
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    TOruRef<COruPolygonImpl> pg(
        makePolygon({{{160, -20}, {160, 20}, {-160, 20}, {-160, -20}},
                     {{175, -5}, {-175, -5}, {-175, 5}, {175, 5}}})); // counter-clockwise
    EXPECT_EQ(GeoNormalize(pg.get(), wgs.get()), 1);
    // Two rings, each crossing the meridian, become two halves each.
    ASSERT_EQ(pg->getCount(), 4);
    int holes = 0;
    double holeArea = 0;
    for (long i = 0; i < 4; ++i) {
        RingFacts f = ringFacts(pg.get(), i);
        holes += f.hole;
        if (f.hole)
            holeArea += f.area;
    }
    EXPECT_EQ(holes, 2);
    // The lake is 10 by 10 degrees, so its halves are -50 each. The outer ring is 40 by 40, which
    // leaves a net area of 1600 - 100.
    EXPECT_NEAR(holeArea, -100, 1e-9);
    EXPECT_NEAR(polygonArea(pg.get()), 1600 - 100, 1e-9);
}

// A line crossing the meridian is cut there into one path per side, with the
// crossing point at both ends: jumping across it, or running on past it.
TEST(GeoNormalizeTest, LinesAreCutAtTheMeridian) {
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    // The three lines describe the same kind of crossing in different notations: a jump from 179
    // to -179, longitudes running past 180, and longitudes starting below -180. In each, the
    // crossing is midway between latitudes 9 and 11, so at 10.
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
        // A second path that stays clear of the meridian is added to show that it is carried over
        // unchanged behind the two pieces.
        TOruRef<COruPolylineImpl> pl(makePolyline({c.line, {{0, 0}, {10, 10}}}));
        EXPECT_EQ(GeoNormalize(pl.get(), wgs.get()), 1);
        std::vector<Pts> paths = partsOf(pl.get());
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
        // One end on the meridian per piece. A piece with a stray extra point there, or one that
        // stops short of it, would change the count.
        EXPECT_EQ(ends, 2);
        EXPECT_NEAR(crossing, 10, 1e-9);
        EXPECT_EQ(paths[2], (Pts{{0, 0}, {10, 10}})); // the other path stays
        // The pieces end on +180 and on -180, so the joint envelope spans the full range.
        Env e = envelopeOf(pl.get());
        EXPECT_DOUBLE_EQ(e.minX, -180);
        EXPECT_DOUBLE_EQ(e.maxX, 180);
    }
    // A line that only touches the meridian stays whole.
    TOruRef<COruPolylineImpl> touch(makePolyline({{{170, 0}, {180, 5}, {170, 10}}}));
    // The middle point lies on 180 but both neighbours are on the same side, so there is no
    // crossing and the call reports no change.
    EXPECT_EQ(GeoNormalize(touch.get(), wgs.get()), 0);
    EXPECT_EQ(partsOf(touch.get()).size(), 1u);
}

// The ring circles the pole and so jumps the meridian just once, which leaves no second crossing
// to pair it with. It is closed by going along the meridian to a pole and back on the other side;
// here that is the south pole, though the ring lies at latitude 80.
TEST(GeoNormalizeTest, SingleJumpClosesOverThePole) {
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    TOruRef<COruPolygonImpl> pg(
        makePolygon({{{0, 80}, {90, 80}, {179, 80}, {-179, 80}, {-90, 80}}}));
    EXPECT_EQ(GeoNormalize(pg.get(), wgs.get()), 1);
    Pts r = partsOf(pg.get())[0];
    const Pts added = {{180, 80}, {180, -90}, {-180, -90}, {-180, 80}};
    // The loop reads up to index 6, so at least 7 points are needed before indexing.
    ASSERT_GE(r.size(), 7u);
    for (size_t i = 0; i < added.size(); ++i) {
        // The four added points follow the three input points before the jump, hence the offset of
        // 3. Both sides of the jump are at latitude 80, so the crossing is too.
        EXPECT_DOUBLE_EQ(r[3 + i].x, added[i].x);
        EXPECT_DOUBLE_EQ(r[3 + i].y, added[i].y);
    }
}

// Jumps that wind round a pole more than once leave the ring alone.
TEST(GeoNormalizeTest, ManyJumpsLeaveTheRing) {
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    CaptureHandler capture;
    // The message expected at the end is a trace message, so tracing is switched on for this
    // applicator by name before the call.
    setApplicatorTrace(COruUString("geonormalize"));
    TOruRef<COruPolygonImpl> pg(
        makePolygon({{{179, 0}, {-179, 1}, {179, 2}, {-179, 3}, {-90, 4}, {0, 5}, {90, 6}}}));
    // A copy taken before the call, so the ring can be compared point by point afterwards. The
    // ring jumps three times between 179 and -179, a number that neither the two-ring split nor
    // the pole closure handles.
    Pts before = partsOf(pg.get())[0];
    EXPECT_EQ(GeoNormalize(pg.get(), wgs.get()), 0);
    EXPECT_EQ(partsOf(pg.get())[0], before);
    EXPECT_TRUE(capture.contains("GeoNormalize: too many jump points"));
}

// A polygon inside the horizon comes back as the same object, not as an equal copy. Callers can
// therefore compare pointers to learn whether anything was cut.
TEST(HorizonClipTest, ContainedGeometryIsReturnedItself) {
    TOruRef<COruCoordSys> utm(makeCs(32633));
    TOruRef<COruPolygonImpl> pg(makePolygon({{{10, 40}, {10, 50}, {20, 50}, {20, 40}}}));
    TOruRef<IOruFeatureGeometry> h(utm->getGCSHorizon());
    TOruRef<IOruFeatureGeometry> r(clipToHorizonRings(h.get(), pg.get()));
    EXPECT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(pg.get()));
    // Its points and so its envelope as they were.
    EXPECT_EQ(partsOf(pg.get())[0], (Pts{{10, 40}, {10, 50}, {20, 50}, {20, 40}, {10, 40}}));
    const Env e = envelopeOf(pg.get());
    EXPECT_EQ(e.minX, 10);
    EXPECT_EQ(e.minY, 40);
    EXPECT_EQ(e.maxX, 20);
    EXPECT_EQ(e.maxY, 50);
}

// The horizon reaches from -20 to 50 degrees, so each shape here is cut at 50 or lies beyond it.
// Polygons and lines are cut, multipoints lose the points outside, and a polygon wholly outside
// gives null.
TEST(HorizonClipTest, UtmHorizonCutsAtItsEdge) {
    TOruRef<COruCoordSys> utm(makeCs(32633)); // horizon 35 degrees either side of 15E
    TOruRef<COruPolygonImpl> pg(makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}}));
    TOruRef<IOruFeatureGeometry> r(clipToGCSHorizon(utm.get(), pg.get()));
    ASSERT_NE(r.get(), nullptr);
    Env e = envelopeOf(r.get());
    EXPECT_NEAR(e.minX, 40, 1e-9);
    EXPECT_NEAR(e.maxX, 50, 1e-3);
    // The cut edge falls slightly short of 50, within the 1e-3 allowed above, so the bound is
    // strict.
    EXPECT_LT(e.maxX, 50);
    r.reset();

    TOruRef<COruPolylineImpl> pl(makePolyline({{{0, 0}, {100, 0}}}));
    r.reset(clipToGCSHorizon(utm.get(), pl.get()));
    ASSERT_NE(r.get(), nullptr);
    e = envelopeOf(r.get());
    EXPECT_NEAR(e.minX, 0, 1e-9);
    EXPECT_NEAR(e.maxX, 50, 1e-3);
    r.reset();

    TOruRef<COruMultiPointImpl> mp(makeMultiPoint({{0, 0}, {100, 0}, {20, 5}}));
    r.reset(clipToGCSHorizon(utm.get(), mp.get()));
    // Unlike the cut polygon, a multipoint is filtered in place: the returned pointer is the
    // input, with (100, 0) removed and the order of the others kept.
    ASSERT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(mp.get()));
    EXPECT_EQ(partsOf(mp.get())[0], (Pts{{0, 0}, {20, 5}}));
    // Points dropped in place: the envelope follows the points kept.
    e = envelopeOf(mp.get());
    EXPECT_EQ(e.maxX, 20);
    EXPECT_EQ(e.maxY, 5);
    r.reset();

    TOruRef<COruPolygonImpl> far(makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}}));
    EXPECT_EQ(clipToGCSHorizon(utm.get(), far.get()), nullptr);
}

// Repeating the horizon lets longitudes beyond the usual range be clipped without wrapping them
// first. The price is a seam where two copies meet, and a shape over it is divided there.
TEST(HorizonClipTest, ReplicatedHorizonNearTheAntimeridian) {
    // Lambert 93's horizon is replicated to the left: a polygon just west of
    // the antimeridian is cut at the seam between the two copies.
    TOruRef<COruCoordSys> lambert(makeCs(2154));
    TOruRef<IOruFeatureGeometry> h(lambert->getGCSHorizon());
    ASSERT_NE(h.get(), nullptr);
    Env he = envelopeOf(h.get());
    EXPECT_LT(he.minX, -360);
    EXPECT_GT(he.maxX, 180);

    TOruRef<COruPolygonImpl> across(makePolygon({{{-179, 0}, {-179, 10}, {-175, 10}, {-175, 0}}}));
    TOruRef<IOruFeatureGeometry> r(clipToGCSHorizon(lambert.get(), across.get()));
    ASSERT_NE(r.get(), nullptr);
    // Two parts, yet the envelope checked below is still -179 to -175: the seam divides the
    // polygon without shortening it.
    EXPECT_EQ(partsOf(r.get()).size(), 2u);
    Env e = envelopeOf(r.get());
    EXPECT_NEAR(e.minX, -179, 1e-9);
    EXPECT_NEAR(e.maxX, -175, 1e-9);
    r.reset();

    // This polygon runs past 180 to 182 but stays within one copy of the horizon, so it is
    // returned as it is.
    TOruRef<COruPolygonImpl> east(makePolygon({{{175, 0}, {175, 10}, {182, 10}, {182, 0}}}));
    r.reset(clipToGCSHorizon(lambert.get(), east.get()));
    EXPECT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(east.get()));
}

// The quick clip keeps every point: also those of a geometry wholly outside
// the horizon, which it never empties.
TEST(HorizonClipTest, QuickClipKeepsEveryPoint) {
    TOruRef<COruCoordSys> utm(makeCs(32633));
    TOruRef<COruPolygonImpl> outside(makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}}));
    quickClipToGCSHorizon(utm.get(), outside.get());
    ASSERT_EQ(partsOf(outside.get()).size(), 1u);
    // Four corners and the closing point make 5. The lower bound leaves room for added points but
    // not for lost ones.
    EXPECT_GE(partsOf(outside.get())[0].size(), 5u);
    EXPECT_NEAR(envelopeOf(outside.get()).minX, 100, 1e-9);
    TOruRef<COruPolylineImpl> line(makePolyline({{{100, 0}, {110, 10}}}));
    quickClipToGCSHorizon(utm.get(), line.get());
    EXPECT_EQ(partsOf(line.get())[0].size(), 2u);
    TOruRef<COruPolygonImpl> partly(makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}}));
    quickClipToGCSHorizon(utm.get(), partly.get());
    EXPECT_GE(partsOf(partly.get())[0].size(), 5u);
    // The full clip cuts this same polygon at 50; the quick one leaves its extent at 60, so its
    // result may still reach beyond the horizon.
    EXPECT_NEAR(envelopeOf(partly.get()).maxX, 60, 1e-9);
}

// The same cap, reaching latitude 90, is tried with two systems. Where the pole is a line, a new
// geometry ending at 89.9 is returned; otherwise the input object comes back.
TEST(HorizonClipTest, PolesAreCutWhereTheyAreLines) {
    TOruRef<COruCoordSys> plate(makeCs(4087)); // poles are lines
    TOruRef<COruCoordSys> merc(makeCs(3857));  // poles out of reach: no cut
    TOruRef<COruPolygonImpl> cap(makePolygon({{{0, 80}, {0, 90}, {10, 90}, {10, 80}}}));
    TOruRef<IOruFeatureGeometry> r(clipPoles(cap.get(), plate.get()));
    ASSERT_NE(r.get(), nullptr);
    EXPECT_NE(r.get(), static_cast<IOruFeatureGeometry*>(cap.get()));
    EXPECT_NEAR(envelopeOf(r.get()).maxY, 89.9, 1e-6);
    r.reset();
    r.reset(clipPoles(cap.get(), merc.get()));
    EXPECT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(cap.get()));
}

// Two ways to get the input back: a square of 1e6 metres that fits inside the Web Mercator
// horizon, and a default-constructed coordinate system. Neither yields null.
TEST(HorizonClipTest, PcsHorizonRingsAlwaysGiveAGeometry) {
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<COruPolygonImpl> pg(makePolygon({{{0, 0}, {0, 1e6}, {1e6, 1e6}, {1e6, 0}}}));
    TOruRef<IOruFeatureGeometry> r(clipToPCSHorizonRings(merc.get(), pg.get()));
    EXPECT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(pg.get()));
    r.reset();
    TOruRef<COruCoordSys> nul(new COruCoordSys);
    r.reset(clipToPCSHorizonRings(nul.get(), pg.get()));
    EXPECT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(pg.get()));
}

// The polygon straddles the equator from -30 to 20 and keeps its southern part. One that lies
// entirely in the north has nothing left and gives null.
TEST(HorizonClipTest, PolarSystemKeepsItsHemisphere) {
    TOruRef<COruCoordSys> south(makeCs(3031)); // horizon: the southern hemisphere
    TOruRef<COruPolygonImpl> pg(makePolygon({{{-10, -30}, {-10, 20}, {10, 20}, {10, -30}}}));
    TOruRef<IOruFeatureGeometry> r(clipToGCSHorizon(south.get(), pg.get()));
    ASSERT_NE(r.get(), nullptr);
    Env e = envelopeOf(r.get());
    EXPECT_NEAR(e.minY, -30, 1e-9);
    // The horizon's edge sits just south of the equator, so the cut latitude is below 0 but by
    // less than 0.001.
    EXPECT_LT(e.maxY, 0);
    EXPECT_GT(e.maxY, -0.001);
    r.reset();
    TOruRef<COruPolygonImpl> north(makePolygon({{{-10, 10}, {-10, 20}, {10, 20}, {10, 10}}}));
    EXPECT_EQ(clipToGCSHorizon(south.get(), north.get()), nullptr);
}

// Runs clipping and projection together in both directions, with the horizon taken from the
// projected system each time.
TEST(HorizonClipTest, ProjectingWithHorizons) {
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    TOruRef<COruCoordSys> utm(makeCs(32633));
    TOruRef<COruCoordSys> merc(makeCs(3857));

    // Into UTM: the part beyond the horizon is cut before projecting.
    TOruRef<COruPolygonImpl> pg(makePolygon({{{40, 0}, {40, 10}, {60, 10}, {60, 0}}}));
    TOruRef<IOruFeatureGeometry> r(projectFromWgs84WithHorizon(utm.get(), wgs.get(), pg.get()));
    ASSERT_NE(r.get(), nullptr);
    EXPECT_NE(r.get(), static_cast<IOruFeatureGeometry*>(pg.get()));
    Env e = envelopeOf(r.get());
    // The bounds prove the cut as well as the projection. Eastings start at 500000 on 15E, so 40E
    // lands above 3e6 and the cut edge at 50E below 5e6, whereas an uncut corner at 60E on the
    // equator would lie beyond 5e6.
    EXPECT_GT(e.minX, 3e6);
    EXPECT_LT(e.maxX, 5e6);
    r.reset();
    pg.reset();

    // Out of Web Mercator: intersected with its horizon, densified, projected.
    TOruRef<COruPolygonImpl> m(makePolygon(
        {{{0, 0}, {0, 5621521.4862}, {1113194.9079, 5621521.4862}, {1113194.9079, 0}}}));
    r.reset(projectToWgs84WithHorizon(merc.get(), wgs.get(), m.get()));
    ASSERT_NE(r.get(), nullptr);
    e = envelopeOf(r.get());
    EXPECT_NEAR(e.maxX, 10, 1e-6);
    EXPECT_NEAR(e.maxY, 45, 1e-6);
    // The closed rectangle has 5 points, so more than 5 shows that points were inserted along its
    // sides.
    EXPECT_GT(partsOf(r.get())[0].size(), 5u); // densified
}
