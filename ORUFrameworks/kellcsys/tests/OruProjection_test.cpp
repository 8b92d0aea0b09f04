// Point conversions of COruCoordSys against figures computed with PROJ's
// cs2cs (the geographic point in degrees, the projected one in metres).

#include <gtest/gtest.h>

#include <cmath>

#include "COruCoordSys.h"
#include "CsysTestSupport.h"

using namespace csystest;

namespace {

// One reference point, used in both directions: forward against x and y, then back to lon and lat.
struct ProjectionCase {
    const char* name;
    int geographic; // source geographic system
    int projected;  // target projected system
    double lon, lat;
    double x, y;      // expected projected point
    double tolerance; // metres
};

// Each projected system is paired with the geographic system of its own datum, so no datum shift
// enters the figures. The rows include simple anchors, such as the UTM central meridian where x is
// the false easting 500000, and harder places: southern latitudes in a northern zone, points near
// the pole, and -179 in a zone centred on 171, which must land 10 degrees east of the meridian and
// not 350 degrees west.
const ProjectionCase kCases[] = {
    {"web mercator origin", 4326, 3857, 0, 0, 0, 0, 1e-6},
    {"web mercator 10E 45N", 4326, 3857, 10, 45, 1113194.9079, 5621521.4862, 1e-3},
    {"web mercator 120W 60S", 4326, 3857, -120, -60, -13358338.8952, -8399737.8898, 1e-3},
    {"web mercator near the antimeridian", 4326, 3857, 179.9, 85, 20026376.3937, 19971868.8804,
     1e-3},
    {"utm 33N central meridian", 4326, 32633, 15, 0, 500000, 0, 1e-6},
    {"utm 33N berlin", 4326, 32633, 13.4, 52, 390162.5698, 5762246.8601, 1e-3},
    {"utm 33N cape town (south)", 4326, 32633, 18.4, -33.9, 814420.3310, -3756275.1599, 1e-3},
    {"utm 33N far north", 4326, 32633, 25, 70, 880225.3215, 7797150.9899, 1e-3},
    {"lambert 93 paris", 4171, 2154, 2.3522, 48.8566, 652469.0227, 6862035.2594, 1e-3},
    {"lambert 93 toulouse", 4171, 2154, 1.44, 43.6, 574008.3645, 6279127.4077, 1e-3},
    {"lambert 93 off the coast", 4171, 2154, -1, 51, 418713.3544, 7107590.6752, 1e-3},
    {"antarctic polar stereographic", 4326, 3031, 0, -75, 0, 1638783.2384, 1e-3},
    {"antarctic 90E", 4326, 3031, 90, -80, 1089179.4556, 0, 1e-3},
    {"antarctic 135W", 4326, 3031, -135, -70, -1551741.7638, -1551741.7638, 1e-3},
    {"antarctic near the pole", 4326, 3031, 45, -89, 76830.7502, 76830.7502, 1e-3},
    {"utm 59N (cm 171) christchurch", 4326, 32659, 172.6, -43.5, 629351.8336, -4817584.7799, 1e-3},
    {"utm 59N across the antimeridian", 4326, 32659, -179, 60, 1056351.2596, 6693618.3505, 1e-3},
    {"nztm (cm 173) wellington", 4167, 2193, 174.78, -41.29, 1749045.8029, 5427521.3834, 1e-3},
};

} // namespace

TEST(OruProjectionTest, ForwardMatchesReferenceFigures) {
    for (const ProjectionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TOruRef<COruCoordSys> geo(makeCs(c.geographic));
        TOruRef<COruCoordSys> prj(makeCs(c.projected));
        // A system that could not be made stops the test here, before its figures are mistaken for
        // projection errors.
        ASSERT_FALSE(geo->isNull());
        ASSERT_FALSE(prj->isNull());
        COruPt p(c.lon, c.lat);
        // The point is overwritten in place, and the result is the number of points converted.
        EXPECT_EQ(geo->project(p, prj.get()), 1);
        EXPECT_NEAR(p.x, c.x, c.tolerance);
        EXPECT_NEAR(p.y, c.y, c.tolerance);
    }
}

TEST(OruProjectionTest, RoundTripsComeBack) {
    for (const ProjectionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TOruRef<COruCoordSys> geo(makeCs(c.geographic));
        TOruRef<COruCoordSys> prj(makeCs(c.projected));
        COruPt p(c.lon, c.lat);
        ASSERT_EQ(geo->project(p, prj.get()), 1);
        EXPECT_EQ(prj->project(p, geo.get()), 1);
        // Longitudes that differ by a full turn are the same place: 181 coming back for -179
        // differs by 360, whose remainder is 0.
        double dlon = std::remainder(p.x - c.lon, 360.0);
        // 1e-7 degrees is about a centimetre on the ground.
        EXPECT_NEAR(dlon, 0.0, 1e-7);
        EXPECT_NEAR(p.y, c.lat, 1e-7);
    }
}

TEST(OruProjectionTest, ArrayFormConvertsEveryPoint) {
    TOruRef<COruCoordSys> geo(makeCs(4326));
    TOruRef<COruCoordSys> prj(makeCs(32633));
    COruPt pts[3] = {{15, 0}, {13.4, 52}, {18.4, -33.9}};
    // The array is converted in place, so the inverse below starts from these projected points.
    EXPECT_EQ(geo->project(pts, 3, prj.get()), 3);
    EXPECT_NEAR(pts[1].x, 390162.5698, 1e-3);
    // inverse takes no other system: it goes back to the geographic system that prj is based on.
    EXPECT_EQ(prj->inverse(pts, 3), 3);
    EXPECT_NEAR(pts[2].x, 18.4, 1e-7);
    // A count of zero converts nothing and answers 0, which here is not a failure.
    EXPECT_EQ(prj->forward(pts, 0), 0);
}

TEST(OruProjectionTest, EqualSystemsLeavePointsAlone) {
    TOruRef<COruCoordSys> a(makeCs(32633));
    TOruRef<COruCoordSys> b(makeCs(32633));
    COruPt pts[2] = {{1, 2}, {3, 4}};
    // The two systems are separate objects from the same code. Points that need no conversion
    // still count as converted, hence 2.
    EXPECT_EQ(a->project(pts, 2, b.get()), 2);
    EXPECT_EQ(pts[0], COruPt(1, 2));
    EXPECT_EQ(pts[1], COruPt(3, 4));
    // A default-constructed system stands for no system at all. Projecting to it leaves the points
    // alone and also reports them all as done.
    TOruRef<COruCoordSys> nul(new COruCoordSys);
    EXPECT_EQ(a->project(pts, 2, nul.get()), 2);
    EXPECT_EQ(pts[1], COruPt(3, 4));
}

TEST(OruProjectionTest, GeographicSystemsConvertNothing) {
    TOruRef<COruCoordSys> geo(makeCs(4326));
    COruPt p(10, 20);
    // A geographic system has no projection to apply, so both directions succeed and the point
    // keeps its degrees.
    EXPECT_EQ(geo->geogToProj(p), 1);
    EXPECT_EQ(geo->projToGeog(p), 1);
    EXPECT_EQ(p, COruPt(10, 20));
}

TEST(OruProjectionTest, InverseKeepsLongitudesOnTheCentralMeridiansSide) {
    // Central meridian 171: a point at 175W comes back as 185, east of the
    // meridian where it was projected, not as -175.
    TOruRef<COruCoordSys> geo(makeCs(4326));
    TOruRef<COruCoordSys> prj(makeCs(32659));
    // UTM zone 59 is centred on 59 * 6 - 183 = 171.
    EXPECT_DOUBLE_EQ(prj->getCentralMeridian(), 171.0);
    COruPt p(-175, 10);
    ASSERT_EQ(prj->geogToProj(p), 1);
    EXPECT_EQ(prj->projToGeog(p), 1);
    // -175 + 360 = 185, which lies 14 degrees east of 171, while -175 is 346 degrees west of it.
    EXPECT_NEAR(p.x, 185.0, 1e-7);
    EXPECT_NEAR(p.y, 10.0, 1e-7);
    // inverse has no such correction.
    COruPt q(-175, 10);
    // Projected the same way as p, so the difference in the results comes from the way back alone.
    prj->geogToProj(q);
    prj->inverse(q);
    EXPECT_NEAR(q.x, -175.0, 1e-7);
}

TEST(OruProjectionTest, FailedPointsAreNotCounted) {
    // The far side of an orthographic view cannot be projected.
    const char* ortho =
        "PROJCS[\"World_Ortho\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Orthographic\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_"
        "Northing\","
        "0.0],PARAMETER[\"Longitude_Of_Center\",0.0],PARAMETER[\"Latitude_Of_Center\",0.0],UNIT["
        "\"Meter\",1.0]]";
    TOruRef<COruCoordSys> geo(makeCs(4326));
    TOruRef<COruCoordSys> prj(makeCsText(ortho));
    // Makes sure that the failure below comes from the point and not from a system that could not
    // be read.
    ASSERT_FALSE(prj->isNull());
    COruPt pts[3] = {{10, 10}, {150, 0}, {-20, 5}};
    // (150, 0) lies beyond the visible half, so two of three count. The points after a failure are
    // still converted.
    EXPECT_EQ(geo->project(pts, 3, prj.get()), 2);
    // The failed point keeps its slot and is marked with NaN, so the others stay at their indexes.
    // projectGeometry, by contrast, removes such points.
    EXPECT_TRUE(std::isnan(pts[1].x));
}
