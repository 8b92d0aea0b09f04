// Datum transformations of COruCoordSys: the second step towards WGS 84,
// their errors and the conversions through them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "COruCoordSys.h"
#include "CsysTestSupport.h"
#include "GeogtranTbl.h"
#include "OruProjectGeometry.h"
#include "projeng.h"

using namespace csystest;

namespace {

std::string geogcsText(int code) {
    pe_object* g = pe_factory_geogcs(code);
    char buf[PE_TEXT_LEN] = "";
    if (g) {
        pe_coordsys_to_string(g, buf);
        pe_coordsys_del(g);
    }
    return buf;
}

// A parameter-based transformation between two geographic systems.
std::string translationText(int from, int to, double dx, double dy, double dz) {
    char buf[4096];
    std::snprintf(buf, sizeof buf,
                  "GEOGTRAN[\"test_shift\",%s,%s,METHOD[\"Geocentric_Translation\"],"
                  "PARAMETER[\"X_Axis_Translation\",%g],PARAMETER[\"Y_Axis_Translation\",%g],"
                  "PARAMETER[\"Z_Axis_Translation\",%g]]",
                  geogcsText(from).c_str(), geogcsText(to).c_str(), dx, dy, dz);
    return buf;
}

bool tableHasSource(int code) {
    for (int i = 0; i < GeogtranTblCount; ++i)
        if (GeogtranTbl[i].geogcs1 == code)
            return true;
    return false;
}

} // namespace

TEST(OruDatumTest, SecondStepComesFromTheTable) {
    // NAD27 to NAD83 by EPSG code needs grid files (refused where they are
    // missing, see below): a parameter-based NAD27 to NAD83 stands in.
    const std::string nad27ToNad83 = translationText(4267, 4269, -8, 160, 176);
    struct Case {
        const char* name;
        int geogcs;
        int geogtran;     // by code, or
        const char* text; // by text
        int secondStep;
    } const cases[] = {
        {"NAD27 to NAD83 gets NAD83 to WGS 84", 4267, 0, nad27ToNad83.c_str(), 1188},
        {"NAD27 to WGS 84 needs no second step", 4267, 1173, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOruRef<COruCoordSys> cs(makeCs(c.geogcs));
        const int set =
            c.text ? cs->setDatumString(COruString(c.text)) : cs->setDatumID(c.geogtran);
        ASSERT_EQ(set, 1);
        int id = 0;
        cs->getDatumID(id);
        EXPECT_EQ(id, c.text ? 0 : c.geogtran); // a text without a code of its own
        EXPECT_EQ(cs->getSecondDatumID(), c.secondStep);
        COruString text, name;
        cs->getDatumString(text);
        cs->getDatumName(name);
        EXPECT_GT(text.length(), 0);
        EXPECT_GT(name.length(), 0);
    }
}

TEST(OruDatumTest, TargetThatCountsAsWgs84NeedsNoSecondStep) {
    // 4269 (NAD83) is a WGS 84 equivalent, but the table has 4269 -> 4326,
    // which is preferred; 4258 (ETRS89) shows the same rule.
    ASSERT_TRUE(oruIsWgs84Equivalent(4269));
    ASSERT_TRUE(oruIsWgs84Equivalent(104258));
    EXPECT_FALSE(oruIsWgs84Equivalent(4267));
    TOruRef<COruCoordSys> cs(makeCs(4267));
    ASSERT_EQ(cs->setDatumString(COruString(translationText(4267, 4269, -8, 160, 176).c_str())), 1);
    EXPECT_EQ(cs->getSecondDatumID(), 1188);
}

TEST(OruDatumTest, DatumClearsTheWgs84Flag) {
    TOruRef<COruCoordSys> cs(makeCs(4326));
    ASSERT_TRUE(cs->isWgs84());
    ASSERT_EQ(cs->setDatumID(1173), 1);
    EXPECT_FALSE(cs->isWgs84());
}

TEST(OruDatumTest, DatumErrors) {
    TOruRef<COruCoordSys> cs(makeCs(4267));
    EXPECT_EQ(cs->setDatumID(-1), 0);
    EXPECT_EQ(cs->getDatumError(), 1);
    EXPECT_EQ(cs->setDatumID(999999), 0);
    EXPECT_EQ(cs->getDatumError(), 2);
    EXPECT_EQ(cs->setDatumString(COruString("GEOGTRAN[broken")), 0);
    EXPECT_EQ(cs->getDatumError(), 4);

    // A target from which no transformation leads to WGS 84.
    int lonely = 0;
    for (int code : {4001, 4004, 4019})
        if (!tableHasSource(code) && !oruIsWgs84Equivalent(code) && !geogcsText(code).empty()) {
            lonely = code;
            break;
        }
    ASSERT_NE(lonely, 0);
    std::string text = translationText(4267, lonely, 1, 2, 3);
    EXPECT_EQ(cs->setDatumString(COruString(text.c_str())), 0);
    EXPECT_EQ(cs->getDatumError(), 5);
    int id = -1;
    cs->getDatumID(id);
    EXPECT_EQ(id, 0);

    // Empty text and id 0 clear.
    ASSERT_EQ(cs->setDatumID(1173), 1);
    EXPECT_EQ(cs->setDatumString(COruString("")), 1);
    cs->getDatumID(id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(cs->getPEGeogtran(), nullptr);
    ASSERT_EQ(cs->setDatumID(1173), 1);
    EXPECT_EQ(cs->setDatumID(0), 1);
    EXPECT_EQ(cs->getPEGeogtran(), nullptr);
}

TEST(OruDatumTest, ParameterShiftMatchesReference) {
    // cs2cs +proj=longlat +ellps=clrk66 +towgs84=-8,160,176 +to +proj=longlat +datum=WGS84
    TOruRef<COruCoordSys> cs(makeCs(4267));
    ASSERT_EQ(cs->setDatumID(1173), 1);
    COruPt p(-100, 40);
    EXPECT_EQ(cs->toWgs84(p), 1);
    EXPECT_NEAR(p.x, -100.00041762, 1e-8);
    EXPECT_NEAR(p.y, 40.00000948, 1e-8);
    EXPECT_EQ(cs->fromWgs84(p), 1);
    EXPECT_NEAR(p.x, -100.0, 1e-8); // the inverse shift is iterated
    EXPECT_NEAR(p.y, 40.0, 1e-8);

    // Through the datum into Web Mercator: the same as projecting the
    // shifted point from WGS 84.
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    COruPt a(-100, 40), b(-100.00041762, 40.00000948);
    EXPECT_EQ(cs->project(a, merc.get()), 1);
    EXPECT_EQ(wgs->project(b, merc.get()), 1);
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}

// A transformation whose grid files are not installed would turn every point
// into NaN and every projected geometry into nothing: setting it is refused
// and reported, and the system goes on without a datum step.
TEST(OruDatumTest, TransformationWithoutItsGridIsRefusedAndReported) {
    const std::string missingGrid =
        "COORDINATEOPERATION[\"grid shift\",SOURCECRS[GEOGCRS[\"NAD27\",DATUM[\"North American "
        "Datum 1927\",ELLIPSOID[\"Clarke 1866\",6378206.4,294.978698213898]],CS[ellipsoidal,2],"
        "AXIS[\"longitude\",east,ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"latitude\","
        "north,ANGLEUNIT[\"degree\",0.0174532925199433]]]],TARGETCRS[GEOGCRS[\"WGS 84\",DATUM["
        "\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],CS["
        "ellipsoidal,2],AXIS[\"latitude\",north,ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS["
        "\"longitude\",east,ANGLEUNIT[\"degree\",0.0174532925199433]]]],METHOD[\"NTv2\",ID["
        "\"EPSG\",9615]],PARAMETERFILE[\"Latitude and longitude difference file\","
        "\"oru_no_such_grid.gsb\"]]";
    CaptureHandler capture;
    TOruRef<COruCoordSys> cs(makeCs(4267));
    EXPECT_EQ(cs->setDatumString(COruString(missingGrid.c_str())), 0);
    EXPECT_EQ(cs->getDatumError(), ORU_CSYS_ERR_NO_GRID);
    EXPECT_TRUE(capture.contains("needs grid files that are not installed"));
    EXPECT_EQ(cs->getPEGeogtran(), nullptr);
    int id = -5;
    cs->getDatumID(id);
    EXPECT_EQ(id, 0);

    // The system still projects: without a datum step, not into NaN.
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<COruPolylineImpl> pl(makePolyline({{{-100, 40}, {-90, 35}}}));
    EXPECT_NE(projectFromTo(cs.get(), merc.get(), pl.get()), 0);
    std::vector<Pts> paths = partsOf(pl.get());
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 2u);
    EXPECT_FALSE(std::isnan(paths[0][0].x));
}

// NAD27 to NAD83 (1241) needs the NADCON grids: where they are installed the
// transformation converts every point; where they are not it is refused. It
// is never accepted only to leave nothing of the points.
TEST(OruDatumTest, GridTransformationByCodeConvertsOrIsRefused) {
    pe_object* h = pe_factory_geogtran(1241);
    ASSERT_NE(h, nullptr);
    const bool installed = pe_geogtran_usable(h) != 0;
    pe_geogtran_del(h);
    TOruRef<COruCoordSys> cs(makeCs(4267));
    if (!installed) {
        EXPECT_EQ(cs->setDatumID(1241), 0);
        EXPECT_EQ(cs->getDatumError(), ORU_CSYS_ERR_NO_GRID);
    } else {
        ASSERT_EQ(cs->setDatumID(1241), 1);
        COruPt pts[2] = {{-100, 40}, {-90, 35}};
        EXPECT_EQ(cs->toWgs84(pts, 2), 2);
        for (const COruPt& p : pts)
            EXPECT_FALSE(std::isnan(p.x));
    }
}

TEST(OruDatumTest, TraceShowsEveryPoint) {
    CaptureHandler capture;
    setCoordSysTrace(COruUString("pegeogtranpts"));
    TOruRef<COruCoordSys> cs(makeCs(4267));
    ASSERT_EQ(cs->setDatumID(1173), 1);
    COruPt p(-100, 40);
    cs->toWgs84(p);
    EXPECT_TRUE(capture.contains("--datum to wgs84 (1 points) (rc = 1)--"));
    EXPECT_TRUE(capture.contains("-100.000000,    40.000000) -> ( -100.000418,    40.000009)"));
}
