// Point conversions: known projected coordinates, round trips, failed points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <proj.h>

#include "projeng.h"

namespace {

struct ConvertCsDel {
    void operator()(pe_object* p) const { pe_coordsys_del(p); }
};
using CsConvert = std::unique_ptr<pe_object, ConvertCsDel>;

CsConvert projcs(int code) {
    return CsConvert(pe_factory_projcs(code));
}

struct ProjCase {
    int code;
    double lon, lat; // in the system's geographic system
    double x, y;     // expected projected coordinates
    double tol;      // meters
    const char* what;
};

// Expected values come from the published formulas (spherical Mercator,
// Krueger's series for transverse Mercator, the two-parallel conformal
// conic) and from the national mapping agency's worked example.
const ProjCase kCases[] = {
    {3857, 10.0, 50.0, 1113194.9079327357, 6446275.841017158, 1e-6, "web mercator"},
    {3857, -120.5, -33.25, -13413998.640589466, -3928534.4904265897, 1e-6,
     "web mercator, south-west"},
    {102100, 10.0, 50.0, 1113194.9079327357, 6446275.841017158, 1e-6,
     "web mercator by its 10xxxx code"},
    {32633, 15.0, 0.0, 500000.0, 0.0, 1e-6, "UTM 33N on its meridian"},
    {32633, 12.5, 52.25, 329344.86554513604, 5791789.167920774, 1e-3, "UTM 33N"},
    {32733, 16.0, -10.0, 609600.7725144543, 8894421.4108076, 1e-3, "UTM 33S"},
    {27700, 1.7179215833, 52.6575703056, 651409.903, 313177.270, 2e-3,
     "national grid worked example"},
    {2154, 3.0, 46.5, 700000.0, 6600000.0, 1e-6, "Lambert-93 origin"},
    {2154, 2.3522, 48.8566, 652469.022709136, 6862035.259420077, 1e-3, "Lambert-93"},
};

class KnownProjection : public ::testing::TestWithParam<ProjCase> {};

TEST_P(KnownProjection, ForwardAndBack) {
    const ProjCase& c = GetParam();
    CsConvert cs = projcs(c.code);
    ASSERT_TRUE(cs) << c.what;
    double pt[1][2] = {{c.lon, c.lat}};
    ASSERT_EQ(pe_geog_to_proj(cs.get(), 1, pt), 1) << c.what;
    EXPECT_NEAR(pt[0][0], c.x, c.tol) << c.what;
    EXPECT_NEAR(pt[0][1], c.y, c.tol) << c.what;
    ASSERT_EQ(pe_proj_to_geog(cs.get(), 1, pt), 1) << c.what;
    EXPECT_NEAR(pt[0][0], c.lon, 1e-9) << c.what;
    EXPECT_NEAR(pt[0][1], c.lat, 1e-9) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, KnownProjection, ::testing::ValuesIn(kCases));

// Round trips over a grid of points inside each system's horizon.
struct RoundTrip {
    int code;
    double lon0, lon1, lat0, lat1;
};

TEST(Convert, RoundTripsOverGrids) {
    const RoundTrip trips[] = {
        {32633, 6, 24, -80, 84},     // UTM
        {3857, -179, 179, -85, 85},  // web mercator
        {3413, -180, 180, 30, 90},   // polar stereographic north
        {3031, -180, 180, -90, -30}, // polar stereographic south
        {3832, 110, 250, -60, 60},   // central meridian 150 (PDC Mercator)
        {2154, -5, 10, 40, 52},      // Lambert-93
        {3035, -20, 40, 30, 70},     // LAEA Europe
    };
    for (const RoundTrip& t : trips) {
        CsConvert cs = projcs(t.code);
        ASSERT_TRUE(cs) << t.code;
        std::vector<double> pts, orig;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                pts.push_back(t.lon0 + (t.lon1 - t.lon0) * i / 10.0);
                pts.push_back(t.lat0 + (t.lat1 - t.lat0) * j / 10.0);
            }
        orig = pts;
        int n = static_cast<int>(pts.size() / 2);
        auto* p = reinterpret_cast<double(*)[2]>(pts.data());
        ASSERT_EQ(pe_geog_to_proj(cs.get(), n, p), n) << t.code;
        ASSERT_EQ(pe_proj_to_geog(cs.get(), n, p), n) << t.code;
        for (int i = 0; i < n; ++i) {
            double lat = orig[2 * i + 1];
            EXPECT_NEAR(pts[2 * i + 1], lat, 1e-7) << t.code << " point " << i;
            if (std::fabs(lat) < 90 - 1e-9) {
                double d = std::remainder(pts[2 * i] - orig[2 * i], 360.0);
                EXPECT_NEAR(d, 0.0, 1e-7) << t.code << " point " << i;
            }
        }
    }
}

TEST(Convert, FailedPointsBecomeNanAndAreNotCounted) {
    CsConvert ortho(
        pe_coordsys_from_string("PROJCS[\"ortho\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_"
                                "1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                                "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]"
                                "],PROJECTION[\"Orthographic\"],"
                                "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_"
                                "Northing\",0.0],PARAMETER[\"Longitude_Of_Center\",0.0],"
                                "PARAMETER[\"Latitude_Of_Center\",0.0],UNIT[\"Meter\",1.0]]"));
    ASSERT_TRUE(ortho);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double pts[4][2] = {{10, 10}, {170, 0}, {nan, 5}, {-20, -30}};
    EXPECT_EQ(pe_geog_to_proj(ortho.get(), 4, pts), 2);
    EXPECT_TRUE(std::isfinite(pts[0][0]) && std::isfinite(pts[0][1]));
    EXPECT_TRUE(std::isnan(pts[1][0]) && std::isnan(pts[1][1])); // far side of the globe
    EXPECT_TRUE(std::isnan(pts[2][0]) && std::isnan(pts[2][1])); // NaN in
    EXPECT_TRUE(std::isfinite(pts[3][0]) && std::isfinite(pts[3][1]));

    // Outside the disk of the projected globe.
    double out[2][2] = {{1e8, 0}, {1e5, 1e5}};
    EXPECT_EQ(pe_proj_to_geog(ortho.get(), 2, out), 1);
    EXPECT_TRUE(std::isnan(out[0][0]) && std::isnan(out[0][1]));
    EXPECT_TRUE(std::isfinite(out[1][0]));
}

TEST(Convert, CountsAndBadArguments) {
    CsConvert utm = projcs(32633);
    double pt[1][2] = {{15, 45}};
    EXPECT_EQ(pe_geog_to_proj(utm.get(), 0, pt), 0);
    EXPECT_EQ(pe_geog_to_proj(utm.get(), -3, pt), 0);
    EXPECT_EQ(pt[0][0], 15); // untouched
    EXPECT_EQ(pe_geog_to_proj(utm.get(), 1, nullptr), -1);
    EXPECT_EQ(pe_geog_to_proj(nullptr, 1, pt), -1);
    CsConvert geo(pe_factory_geogcs(4326));
    EXPECT_EQ(pe_geog_to_proj(geo.get(), 1, pt), -1); // not a projected system
    EXPECT_EQ(pe_proj_to_geog(geo.get(), 1, pt), -1);
}

TEST(Convert, GeographicSystemInGradsAndParisMeridian) {
    // NTF (Paris) / Lambert zone II: its geographic system counts grads from
    // the Paris meridian.
    CsConvert cs = projcs(27572);
    ASSERT_TRUE(cs);
    double pt[1][2] = {{0.0, 52.0}}; // origin of the zone, in grads
    ASSERT_EQ(pe_geog_to_proj(cs.get(), 1, pt), 1);
    EXPECT_NEAR(pt[0][0], 600000.0, 1e-6);
    EXPECT_NEAR(pt[0][1], 2200000.0, 1e-6);
}

TEST(Convert, LargeArraysInPlace) {
    CsConvert cs = projcs(32633);
    std::vector<double> pts;
    for (int i = 0; i < 5000; ++i) {
        pts.push_back(10 + (i % 100) * 0.1);
        pts.push_back(40 + (i / 100) * 0.2);
    }
    std::vector<double> orig = pts;
    auto* p = reinterpret_cast<double(*)[2]>(pts.data());
    ASSERT_EQ(pe_geog_to_proj(cs.get(), 5000, p), 5000);
    for (int i = 0; i < 5000; ++i) {
        double one[1][2] = {{orig[2 * i], orig[2 * i + 1]}};
        pe_geog_to_proj(cs.get(), 1, one);
        ASSERT_DOUBLE_EQ(one[0][0], pts[2 * i]);
        ASSERT_DOUBLE_EQ(one[0][1], pts[2 * i + 1]);
    }
}

} // namespace

// Whether a system's conversion has an inverse is found once per thread:
// the way back asked again and again, for a forward-only system (solved by
// iteration) and for systems with an inverse in turn, gives the same
// points each time.
TEST(Convert, TheWayBackIsTheSameWhenAskedAgain) {
    const char* wagner =
        "PROJCS[\"wagner7\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
        "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
        "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Wagner_VII\"],"
        "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
        "PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]";
    CsConvert systems[3] = {CsConvert(pe_coordsys_from_string(wagner)), projcs(3857), projcs(3832)};
    for (const CsConvert& cs : systems)
        ASSERT_NE(cs, nullptr);
    std::vector<double> first[3];
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 3; ++k) {
            std::vector<double> pts = {10, 20, -75.5, 41.25, 120, -33, 0, 0};
            auto* p = reinterpret_cast<double(*)[2]>(pts.data());
            ASSERT_EQ(pe_geog_to_proj(systems[k].get(), 4, p), 4);
            ASSERT_EQ(pe_proj_to_geog(systems[k].get(), 4, p), 4);
            if (round == 0) {
                first[k] = pts;
                EXPECT_NEAR(pts[2], -75.5, 1e-6) << k;
                EXPECT_NEAR(pts[3], 41.25, 1e-6) << k;
            } else {
                EXPECT_EQ(pts, first[k]) << "system " << k << ", round " << round;
            }
        }
}

TEST(Convert, ForwardOnlyProjectionInvertsByIteration) {
    // The engine computes Wagner VII only forward: the way back is solved on
    // the forward conversion, to well below a millimetre.
    for (double cm : {0.0, 100.0, -150.0}) {
        char wkt[1024];
        std::snprintf(wkt, sizeof wkt,
                      "PROJCS[\"wagner7\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                      "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                      "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Wagner_VII\"],"
                      "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
                      "PARAMETER[\"Central_Meridian\",%g],UNIT[\"Meter\",1.0]]",
                      cm);
        CsConvert cs(pe_coordsys_from_string(wkt));
        ASSERT_NE(cs, nullptr) << wkt;
        std::vector<double> lons, lats;
        for (double lat = -90; lat <= 90; lat += 7.5)
            for (double dl = -180; dl <= 180; dl += 11.25) {
                lons.push_back(cm + dl);
                lats.push_back(lat);
            }
        const int n = static_cast<int>(lons.size());
        std::vector<double> pts(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            pts[2 * i] = lons[i];
            pts[2 * i + 1] = lats[i];
        }
        auto* p = reinterpret_cast<double(*)[2]>(pts.data());
        ASSERT_EQ(pe_geog_to_proj(cs.get(), n, p), n);
        std::vector<double> projected = pts;
        ASSERT_EQ(pe_proj_to_geog(cs.get(), n, p), n) << cm;
        std::vector<double> again = pts;
        ASSERT_EQ(pe_geog_to_proj(cs.get(), n, reinterpret_cast<double(*)[2]>(again.data())), n);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "cm " << cm << " at " << lons[i] << ", " << lats[i]);
            EXPECT_NEAR(again[2 * i], projected[2 * i], 1e-4);
            EXPECT_NEAR(again[2 * i + 1], projected[2 * i + 1], 1e-4);
            EXPECT_LE(std::fabs(pts[2 * i] - cm), 180.0 + 1e-9);
            // On the pole lines the forward conversion flattens out: there
            // only the projected point is pinned down.
            if (std::fabs(lats[i]) < 90) {
                EXPECT_NEAR(pts[2 * i + 1], lats[i], 1e-9);
                if (std::fabs(lons[i] - cm) < 180) {
                    EXPECT_NEAR(pts[2 * i], lons[i], 1e-9);
                }
            }
        }
        // Points outside the projection's image, and not numbers, fail.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        double out[][2] = {{2.5e7, 1e7}, {0, 2e7}, {1e6, nan}, {1e6, 1e6}};
        EXPECT_EQ(pe_proj_to_geog(cs.get(), 4, out), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isnan(out[i][0])) << i;
            EXPECT_TRUE(std::isnan(out[i][1])) << i;
        }
        EXPECT_FALSE(std::isnan(out[3][0]));
    }
}

TEST(Convert, ForwardOnlyProjectionInvertsUnderOffsetsAndUnits) {
    // The way back from Wagner VII starts from its closed inverse, fitted to
    // the system's radius, unit and false origin: every point of a fine grid
    // (within a tenth of a degree of the poles, the rim included) comes back to where it
    // was within a nanodegree, whatever the system around the projection.
    struct Def {
        double cm, fe, fn;
        const char* unit;
        const char* angular; // of the geographic system (and the centre's)
    };
    const char* degree = "UNIT[\"Degree\",0.0174532925199433]";
    const Def defs[] = {{0, 0, 0, "UNIT[\"Meter\",1.0]", degree},
                        {-73.5, 500000, -2000000, "UNIT[\"Meter\",1.0]", degree},
                        {20, 1e6, 3e5, "UNIT[\"Foot_US\",0.3048006096012192]", degree},
                        {179, -4e6, 0, "UNIT[\"Kilometer\",1000.0]", degree},
                        {50, 0, 1e5, "UNIT[\"Meter\",1.0]", "UNIT[\"Grad\",0.01570796326794897]"}};
    for (const Def& d : defs) {
        char wkt[1024];
        std::snprintf(wkt, sizeof wkt,
                      "PROJCS[\"wagner7\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                      "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                      "%s],PROJECTION[\"Wagner_VII\"],"
                      "PARAMETER[\"False_Easting\",%.17g],PARAMETER[\"False_Northing\",%.17g],"
                      "PARAMETER[\"Central_Meridian\",%.17g],%s]",
                      d.angular, d.fe, d.fn, d.cm, d.unit);
        CsConvert cs(pe_coordsys_from_string(wkt));
        ASSERT_NE(cs, nullptr) << wkt;
        std::vector<double> pts;
        for (double lat = -89.9; lat <= 89.95; lat += 1.37)
            for (double dl = -179.99; dl <= 179.995; dl += 2.11) {
                pts.push_back(d.cm + dl);
                pts.push_back(lat);
            }
        const std::vector<double> orig = pts;
        const int n = static_cast<int>(pts.size() / 2);
        auto* p = reinterpret_cast<double(*)[2]>(pts.data());
        ASSERT_EQ(pe_geog_to_proj(cs.get(), n, p), n);
        ASSERT_EQ(pe_proj_to_geog(cs.get(), n, p), n) << wkt;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << d.cm << " " << d.unit << " at " << orig[2 * i]
                                            << ", " << orig[2 * i + 1]);
            EXPECT_NEAR(pts[2 * i], orig[2 * i], 1e-9);
            EXPECT_NEAR(pts[2 * i + 1], orig[2 * i + 1], 1e-9);
        }
    }
}

namespace {

// PROJ's own answer for a point into web Mercator: (NaN, NaN) where it
// rejects the point, as the engine's calls report it.
void projWebMercator(PJ* op, double lon, double lat, double& x, double& y) {
    PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
    x = c.xy.x;
    y = c.xy.y;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) == HUGE_VAL) {
        x = std::numeric_limits<double>::quiet_NaN();
        y = x;
    }
    proj_errno_reset(op);
}

bool sameBits(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof a);
    std::memcpy(&ub, &b, sizeof b);
    return ua == ub;
}

} // namespace

// Points into web Mercator are bit for bit PROJ's own conversion: over the
// whole globe, at random and at the edges (the antimeridian, the poles and
// past them, signed zeros, NaN and infinities).
TEST(Convert, WebMercatorIsBitForBitProjs) {
    PJ_CONTEXT* ctx = proj_context_create();
    ASSERT_NE(ctx, nullptr);
    proj_log_level(ctx, PJ_LOG_NONE);
    PJ* op = proj_create(ctx, "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                              "+step +proj=webmerc +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84");
    ASSERT_NE(op, nullptr);
    std::vector<std::array<double, 2>> pts;
    for (double lon = -180; lon <= 180; lon += 0.731)
        for (double lat = -89.9; lat <= 89.9; lat += 0.277)
            pts.push_back({lon, lat});
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> ulon(-180, 180), ulat(-90, 90);
    for (int i = 0; i < 20000; ++i)
        pts.push_back({ulon(rng), ulat(rng)});
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = {0.0,  -0.0,   1e-300, -1e-300, 89.5, -89.5, 89.5000001,  89.99999999,
                            90.0, -90.0,  90.5,   -91.0,   180,  -180,  180.0000001, -180.0000001,
                            181,  -359.5, 540,    inf,     -inf, nan};
    for (double a : edges)
        for (double b : edges)
            pts.push_back({a, b});
    for (const char* code : {"3857", "102100"}) {
        CsConvert cs = projcs(std::atoi(code));
        ASSERT_TRUE(cs) << code;
        std::vector<double> ours(2 * pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            ours[2 * i] = pts[i][0];
            ours[2 * i + 1] = pts[i][1];
        }
        const int n = int(pts.size());
        int expected = 0;
        for (const auto& p : pts) {
            double x, y;
            projWebMercator(op, p[0], p[1], x, y);
            expected += std::isnan(x) ? 0 : 1;
        }
        EXPECT_EQ(pe_geog_to_proj(cs.get(), n, reinterpret_cast<double(*)[2]>(ours.data())),
                  expected)
            << code;
        int differ = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            double x, y;
            projWebMercator(op, pts[i][0], pts[i][1], x, y);
            if (!sameBits(ours[2 * i], x) || !sameBits(ours[2 * i + 1], y)) {
                if (++differ <= 5)
                    ADD_FAILURE() << code << ": (" << pts[i][0] << ", " << pts[i][1] << ") gives ("
                                  << ours[2 * i] << ", " << ours[2 * i + 1] << "), PROJ (" << x
                                  << ", " << y << ")";
            }
        }
        EXPECT_EQ(differ, 0) << code;
    }
    proj_destroy(op);
    proj_context_destroy(ctx);
}

// The way back from Wagner VII lands where the forward conversion itself
// takes it back onto the point to 1e-13 of its coordinates (where Newton's
// method stops), over the whole image and under several central meridians
// and false origins; asked alternately of two systems, each gives what it
// gives alone.
TEST(Convert, WagnerWayBackLandsOnThePointWhateverSystemCameBefore) {
    auto wagner = [](double cm, double fe) {
        char wkt[1024];
        std::snprintf(wkt, sizeof wkt,
                      "PROJCS[\"wagner7\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                      "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                      "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Wagner_VII\"],"
                      "PARAMETER[\"False_Easting\",%g],PARAMETER[\"False_Northing\",%g],"
                      "PARAMETER[\"Central_Meridian\",%g],UNIT[\"Meter\",1.0]]",
                      fe, -fe / 2, cm);
        return CsConvert(pe_coordsys_from_string(wkt));
    };
    CsConvert systems[3] = {wagner(0, 0), wagner(10, 0), wagner(-150, 500000)};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> ulon(-180, 180), ulat(-89.99, 89.99);
    std::vector<double> geo;
    for (int i = 0; i < 3000; ++i) {
        geo.push_back(ulon(rng));
        geo.push_back(ulat(rng));
    }
    const int n = int(geo.size() / 2);
    auto as2 = [](std::vector<double>& v) { return reinterpret_cast<double(*)[2]>(v.data()); };
    std::vector<double> projected[3], back[3];
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(systems[k], nullptr) << k;
        projected[k] = geo;
        for (int i = 0; i < n; ++i)
            projected[k][2 * i] += k == 1 ? 10 : k == 2 ? -150 : 0;
        ASSERT_EQ(pe_geog_to_proj(systems[k].get(), n, as2(projected[k])), n) << k;
        back[k] = projected[k];
        ASSERT_EQ(pe_proj_to_geog(systems[k].get(), n, as2(back[k])), n) << k;
        std::vector<double> again = back[k];
        ASSERT_EQ(pe_geog_to_proj(systems[k].get(), n, as2(again)), n) << k;
        for (int i = 0; i < n; ++i) {
            const double tx = projected[k][2 * i], ty = projected[k][2 * i + 1];
            const double close = 1e-13 * std::max(1.0, std::max(std::fabs(tx), std::fabs(ty)));
            ASSERT_LE(std::hypot(again[2 * i] - tx, again[2 * i + 1] - ty), close)
                << "system " << k << " point " << i;
        }
    }
    // Alternately, a few points at a time.
    for (int round = 0; round < 20; ++round)
        for (int k = 0; k < 3; ++k) {
            std::vector<double> few(projected[k].begin() + 10 * round,
                                    projected[k].begin() + 10 * round + 10);
            ASSERT_EQ(pe_proj_to_geog(systems[k].get(), 5, as2(few)), 5);
            for (int j = 0; j < 10; ++j)
                ASSERT_TRUE(sameBits(few[j], back[k][10 * round + j])) << k << " " << round;
        }
}
