// Coordinate references: systems from real .prj texts and codes, system
// units, the envelope a grid holds, descriptions through both text forms,
// and shapes projected between references against PROJ's own conversion.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ChanlTestPair.h"
#include "CrTestSupport.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "projeng.h"
#include "zelcoordref.h"
#include "zelerror.h"
#include "zelshapewire.h"
#include "zelsref.h"

using namespace crtest;

namespace {

// Exercises coordinate references and spatial reference records on the client side, without a
// server. A test usually opens a CrOpenConnection first, because most of the public calls answer
// ZE_NOT_STARTED without one, then sets a reference up, reads it back and compares. CrRef makes
// and frees its reference through the library itself, so it works whether or not a connection is
// open. The projection tests take PROJ's own result as the expected value, the channel test sends
// a reference from one end of a pair to the other, and the trace tests parse the file that tracing
// wrote.
struct CrRef {
    ZE_COORDREF r = nullptr;
    CrRef() { SgCoordRefCreate(&r); }
    ~CrRef() { SgCoordRefFree(r); }
};

// Reads the description for comparison. A failing call is reported but does not stop the test, and
// the zeroed buffer then gives an empty string if nothing was written.
std::string crDescription(ZE_COORDREF r) {
    CHAR text[ZE_COORDREF_DESCRIPTION_LEN] = {};
    EXPECT_EQ(ZE_coordref_get_description(r, text), 0);
    return text;
}

} // namespace

// The public create fails here, so the reference under test has to come from the library through
// CrRef. Setting the description is the one public call in this test that succeeds.
TEST(CoordRef, WithoutAConnectionOnlyTheDescriptionIsSet) {
    ZE_COORDREF made = nullptr;
    EXPECT_EQ(ZE_coordref_create(&made), ZE_NOT_STARTED);
    // A refused create leaves the caller's handle as it was.
    EXPECT_EQ(made, nullptr);
    CrRef ref;
    EXPECT_EQ(ZE_coordref_set_by_description(
                  ref.r, crReadText(crSharedData("natural-earth-geopandas/110m/"
                                                 "ne_110m_admin_0_countries.prj"))
                             .c_str()),
              0);
    EXPECT_EQ(ZE_coordref_set_xy(ref.r, 0, 0, 10), ZE_NOT_STARTED);
    // Nothing freed: the reference still answers the library.
    EXPECT_EQ(ZE_coordref_free(ref.r), ZE_NOT_STARTED);
    // The library call does not ask for a connection. The code 4326 shows both that the reference
    // is still alive and that the description set above was taken and recognised.
    int32_t id = -1;
    EXPECT_EQ(SgCoordRefGetId(ref.r, &id), 0);
    EXPECT_EQ(id, 4326);
}

// The public entries made from the coordinate-reference, point-table and
// shape-table lists answer as their implementations do: "not started"
// without a connection, and their argument checks and results with one.
TEST(CoordRef, PublicEntriesPassToTheirImplementations) {
    CrRef ref;
    // A plain copy of the handle for the lambdas below. They capture by reference, so the
    // variables they name must outlive both tables of calls.
    ZE_COORDREF r = ref.r;
    ZE_COORDREF made = nullptr;
    pe_object* cs = nullptr;
    LONG l = 0;
    LFLOAT a = 0, b = 0, c = 0;
    ZE_ENVELOPE env{0, 0, 100, 100};
    WCHAR desc[ZE_COORDREF_DESCRIPTION_LEN] = {};
    struct Case {
        const char* entry;
        std::function<int()> call;
    };
    // The connection check has to come before any work on the arguments. The free stands second in
    // the list, so the same reference must survive it to serve the calls after it, and some
    // arguments, such as the null output of ptable_create, would not do for a real call.
    const Case closed[] = {
        {"create", [&] { return ZE_coordref_create(&made); }},
        {"free", [&] { return ZE_coordref_free(r); }},
        {"duplicate", [&] { return ZE_coordref_duplicate(r, r); }},
        {"get_coordsys", [&] { return ZE_coordref_get_coordsys(r, &cs); }},
        {"set_coordsys", [&] { return ZE_coordref_set_coordsys(r, nullptr); }},
        {"get_vertcs", [&] { return ZE_coordref_get_vertcs(r, &cs); }},
        {"set_vertcs", [&] { return ZE_coordref_set_vertcs(r, nullptr); }},
        {"get_id", [&] { return ZE_coordref_get_id(r, &l); }},
        {"set_by_id", [&] { return ZE_coordref_set_by_id(r, 4326); }},
        {"vertcs_get_id", [&] { return ZE_coordref_vertcs_get_id(r, &l); }},
        {"vertcs_set_by_id", [&] { return ZE_coordref_vertcs_set_by_id(r, 5703); }},
        {"get_precision", [&] { return ZE_coordref_get_precision(r, &l); }},
        {"set_precision", [&] { return ZE_coordref_set_precision(r, 64); }},
        {"get_srid", [&] { return ZE_coordref_get_srid(r, &l); }},
        {"get_xy", [&] { return ZE_coordref_get_xy(r, &a, &b, &c); }},
        {"set_xy", [&] { return ZE_coordref_set_xy(r, 0, 0, 10); }},
        {"get_xy_envelope", [&] { return ZE_coordref_get_xy_envelope(r, &env); }},
        {"set_xy_by_envelope", [&] { return ZE_coordref_set_xy_by_envelope(r, &env); }},
        {"get_xy_cluster_tol", [&] { return ZE_coordref_get_xy_cluster_tol(r, &a); }},
        {"set_xy_cluster_tol", [&] { return ZE_coordref_set_xy_cluster_tol(r, 1); }},
        {"get_z", [&] { return ZE_coordref_get_z(r, &a, &b); }},
        {"set_z", [&] { return ZE_coordref_set_z(r, 0, 10); }},
        {"get_z_range", [&] { return ZE_coordref_get_z_range(r, &a, &b); }},
        {"set_z_by_range", [&] { return ZE_coordref_set_z_by_range(r, 0, 100); }},
        {"get_z_cluster_tol", [&] { return ZE_coordref_get_z_cluster_tol(r, &a); }},
        {"set_z_cluster_tol", [&] { return ZE_coordref_set_z_cluster_tol(r, 1); }},
        {"get_m", [&] { return ZE_coordref_get_m(r, &a, &b); }},
        {"set_m", [&] { return ZE_coordref_set_m(r, 0, 10); }},
        {"get_m_range", [&] { return ZE_coordref_get_m_range(r, &a, &b); }},
        {"set_m_by_range", [&] { return ZE_coordref_set_m_by_range(r, 0, 100); }},
        {"get_m_cluster_tol", [&] { return ZE_coordref_get_m_cluster_tol(r, &a); }},
        {"set_m_cluster_tol", [&] { return ZE_coordref_set_m_cluster_tol(r, 1); }},
        {"get_descriptionW", [&] { return ZE_coordref_get_descriptionW(r, desc); }},
        {"ptable_create", [&] { return ZE_ptable_create(&env, r, nullptr); }},
    };
    // The entry's name is added to the message because a failure in this loop would otherwise not
    // tell which call gave it.
    for (const Case& k : closed)
        EXPECT_EQ(k.call(), ZE_NOT_STARTED) << k.entry;
    EXPECT_EQ(made, nullptr);

    // From here on the calls reach their implementations. Being declared after the reference, the
    // connection is gone again before CrRef frees its handle, which needs no connection.
    CrOpenConnection open;
    ZE_SNAPPED_POINT snapped{};
    ZE_POINT pt{1, 1};
    // The order matters at the start: the M range is set first, then read into a and b. No later
    // entry writes those two, so they still hold the range when it is checked after the loop.
    const struct {
        const char* entry;
        std::function<int()> call;
        int rc;
    } opened[] = {
        {"set_m_by_range", [&] { return ZE_coordref_set_m_by_range(r, -50, 950); }, 0},
        {"get_m_range", [&] { return ZE_coordref_get_m_range(r, &a, &b); }, 0},
        {"set_vertcs", [&] { return ZE_coordref_set_vertcs(r, nullptr); }, 0},
        {"set_coordsys", [&] { return ZE_coordref_set_coordsys(r, nullptr); }, 0},
        {"get_descriptionW", [&] { return ZE_coordref_get_descriptionW(r, nullptr); },
         ZE_INVALID_POINTER},
        {"set_xy", [&] { return ZE_coordref_set_xy(r, 0, 0, 0.5); }, ZE_INVALID_SYSTEM_UNITS},
        {"ptable_create", [&] { return ZE_ptable_create(nullptr, r, nullptr); },
         ZE_INVALID_POINTER},
        {"ptable_set_concurrency", [&] { return ZE_ptable_set_concurrency(nullptr, 0); },
         ZE_INVALID_POINTER},
        {"ptable_add_point", [&] { return ZE_ptable_add_point(nullptr, &pt, nullptr, 1, 1); },
         ZE_INVALID_POINTER},
        {"ptable_snap",
         [&] { return ZE_ptable_snap(nullptr, &pt, nullptr, 1, 1, &snapped, ZE_SNAP_2D); },
         ZE_INVALID_POINTER},
        {"stable_create", [&] { return ZE_stable_create(nullptr, r, nullptr); },
         ZE_INVALID_POINTER},
        {"stable_create",
         [&] {
             // The rectangle runs from x = 0 to x = 0 and from y = 0 to y = 10. It has height but
             // no width, which is enough to be refused.
             ZE_ENVELOPE flat{0, 0, 0, 10};
             ZE_STABLE s = nullptr;
             return ZE_stable_create(&flat, r, &s);
         },
         ZE_INVALID_ENVELOPE},
    };
    for (const auto& k : opened)
        EXPECT_EQ(k.call(), k.rc) << k.entry;
    // The grid holds the range asked for.
    EXPECT_LE(a, -50);
    // The grid may be wider than the range from -50 to 950 that was asked for, so the ends are
    // compared as bounds and not for equality.
    EXPECT_GE(b, 950);
}

// Every .prj text of the shared Natural Earth layers gives a reference whose
// description comes back unchanged, in both text forms; the codes they
// stand for are found.
TEST(CoordRef, RealPrjTextsAndCodes) {
    CrOpenConnection open;
    struct Case {
        const char* prj;
        LONG code; // 0: a system the database has no code for
    } cases[] = {
        {"natural-earth-geopandas/110m/ne_110m_admin_0_countries.prj", 4326},
        {"natural-earth-geopandas/derived/naturalearth_lowres.prj", 4326},
        {"natural-earth-magics/50m/ne_50m_land.prj", 4326},
        {"natural-earth-wagner7/110m_physical/ne_110m_land.prj", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prj);
        const std::string text = crReadText(crSharedData(c.prj));
        // crReadText gives an empty string for a file it cannot open, so a missing data file stops
        // the test here and not as a puzzling description error.
        ASSERT_FALSE(text.empty());
        ZE_COORDREF r = nullptr;
        ASSERT_EQ(ZE_coordref_create(&r), 0);
        ASSERT_EQ(ZE_coordref_set_by_description(r, text.c_str()), 0);
        EXPECT_EQ(crDescription(r), text);
        WCHAR wide[ZE_COORDREF_DESCRIPTION_LEN] = {};
        ASSERT_EQ(ZE_coordref_get_descriptionW(r, wide), 0);
        // The expected text is made by widening each byte to one UTF-16 unit, which is the right
        // conversion for ASCII text.
        EXPECT_EQ(std::u16string(wide), std::u16string(text.begin(), text.end()));
        // Starts at -1 so that the expected 0 of a system without a code can only come from the
        // call.
        LONG code = -1;
        EXPECT_EQ(ZE_coordref_get_id(r, &code), 0);
        EXPECT_EQ(code, c.code);
        pe_object* cs = nullptr;
        ASSERT_EQ(ZE_coordref_get_coordsys(r, &cs), 0);
        ASSERT_NE(cs, nullptr);
        // In this list the entries with a code are geographic systems and the one without a code
        // is a projected system, so the code also tells which kind to expect.
        EXPECT_EQ(pe_projcs_p(cs), c.code == 0 ? 1 : 0);
        // The object handed out is deleted by the test itself, separately from the reference it
        // was read from.
        pe_coordsys_del(cs);
        EXPECT_EQ(ZE_coordref_free(r), 0);
    }
    // Codes of the database, and codes it does not hold.
    const LONG codes[] = {4326, 3857, 32633, 2154, 27700, 4269};
    for (LONG code : codes) {
        // A new reference for each code, so that a set which did nothing could not pass by showing
        // the code of the round before.
        CrRef r;
        ASSERT_EQ(ZE_coordref_set_by_id(r.r, code), 0) << code;
        LONG back = 0;
        EXPECT_EQ(ZE_coordref_get_id(r.r, &back), 0);
        EXPECT_EQ(back, code);
        // Holds for geographic and projected systems alike, because a PROJCS text contains the
        // GEOGCS it is based on.
        EXPECT_NE(crDescription(r.r).find("GEOGCS"), std::string::npos);
    }
    CrRef bad;
    EXPECT_EQ(ZE_coordref_set_by_id(bad.r, 0), -142);
    EXPECT_EQ(ZE_coordref_set_by_id(bad.r, 12345678), -142);
    EXPECT_EQ(ZE_coordref_set_by_description(bad.r, "PROJCS[\"x\",nothing]"), -143);
    // The reference that has just refused three horizontal systems still takes a vertical one, so
    // the failed calls leave it usable.
    EXPECT_EQ(ZE_coordref_vertcs_set_by_id(bad.r, 5703), 0);
    LONG vid = 0;
    EXPECT_EQ(ZE_coordref_vertcs_get_id(bad.r, &vid), 0);
    EXPECT_EQ(vid, 5703);
    // 4326 is in the database, but as a horizontal system. Existing as a code is not enough for
    // the vertical setter.
    EXPECT_EQ(ZE_coordref_vertcs_set_by_id(bad.r, 4326), -142);
}

// A description of 1023 characters travels through both forms unchanged;
// one more character has no room.
TEST(CoordRef, DescriptionOfTheLongestLength) {
    CrOpenConnection open;
    const std::string head = "GEOGCS[\"",
                      tail =
                          "\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                          "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    // The datum name is padded to reach the exact length. The head has 8 characters and the tail
    // 125, so 1023 - 8 - 125 = 890 letters go between them.
    const std::string text = head + std::string(1023 - head.size() - tail.size(), 'n') + tail;
    ASSERT_EQ(text.size(), 1023u);
    CrRef r;
    ASSERT_EQ(ZE_coordref_set_by_description(r.r, text.c_str()), 0);
    EXPECT_EQ(crDescription(r.r), text);
    const std::u16string wide(text.begin(), text.end());
    // A second reference takes the wide text, so what it reads back cannot be left over from the
    // narrow setter above.
    CrRef w;
    ASSERT_EQ(ZE_coordref_set_by_descriptionW(w.r, reinterpret_cast<const WCHAR*>(wide.c_str())),
              0);
    WCHAR back[ZE_COORDREF_DESCRIPTION_LEN] = {};
    ASSERT_EQ(ZE_coordref_get_descriptionW(w.r, back), 0);
    EXPECT_EQ(std::u16string(back), wide);
    // Puts one more letter into the name, which makes 1024 characters of otherwise well-formed
    // text. The length is then the only reason to refuse it.
    const std::string longer = head + "n" + text.substr(head.size());
    EXPECT_EQ(ZE_coordref_set_by_description(r.r, longer.c_str()), -143);
    EXPECT_EQ(crDescription(r.r), text); // kept
}

// Offsets, units and precision come back as set, values convert onto the
// grid and back within its resolution, and the envelope is what the grid
// holds; units outside whole system units are refused.
TEST(CoordRef, SystemUnitsRoundTrip) {
    CrOpenConnection open;
    // Each case gives an offset and units for the x and y, Z and M grids. The cases mix fine and
    // coarse units, large projected offsets and both precisions.
    struct Case {
        double fx, fy, xyu, fz, zu, fm, mu;
        LONG precision;
    } cases[] = {
        {-180, -90, 1e7, -1000, 1000, 0, 1000, 64},
        {-400, -400, 1e9, -100000, 10000, -1e6, 100, 64},
        {-20037700, -30241100, 1000, 0, 1, 0, 1, 64},
        {-180, -90, 1e6, 0, 1, 0, 1, 32},
        {500000, 4000000, 100, -50, 1000, 0, 1, 32},
    };
    for (const Case& c : cases) {
        CrRef r;
        ASSERT_EQ(ZE_coordref_set_precision(r.r, c.precision), 0);
        ASSERT_EQ(ZE_coordref_set_xy(r.r, c.fx, c.fy, c.xyu), 0);
        ASSERT_EQ(ZE_coordref_set_z(r.r, c.fz, c.zu), 0);
        ASSERT_EQ(ZE_coordref_set_m(r.r, c.fm, c.mu), 0);
        LFLOAT a = 0, b = 0, u = 0;
        ASSERT_EQ(ZE_coordref_get_xy(r.r, &a, &b, &u), 0);
        // Compared for exact equality: offsets and units must be kept as they were given, without
        // a trip through the grid.
        EXPECT_EQ(a, c.fx);
        EXPECT_EQ(b, c.fy);
        EXPECT_EQ(u, c.xyu);
        ASSERT_EQ(ZE_coordref_get_z(r.r, &a, &u), 0);
        EXPECT_EQ(a, c.fz);
        EXPECT_EQ(u, c.zu);
        ASSERT_EQ(ZE_coordref_get_m(r.r, &a, &u), 0);
        EXPECT_EQ(a, c.fm);
        EXPECT_EQ(u, c.mu);
        LONG p = 0;
        EXPECT_EQ(ZE_coordref_get_precision(r.r, &p), 0);
        EXPECT_EQ(p, c.precision);
        // The largest system value on either side of the offset: 2^31 - 1 for 32-bit precision,
        // and 2^53 - 1 for 64-bit, up to which a double holds each whole number exactly.
        const double limit = c.precision == 32 ? 2147483647.0 : 9007199254740991.0;
        ZE_ENVELOPE e;
        ASSERT_EQ(ZE_coordref_get_xy_envelope(r.r, &e), 0);
        // The envelope reaches equally far to both sides of the offset. With 32-bit precision,
        // offset -180 and 1e6 units the reach is 2147.483647, so minx is -2327.483647.
        EXPECT_DOUBLE_EQ(e.minx, c.fx - limit / c.xyu);
        EXPECT_DOUBLE_EQ(e.maxy, c.fy + limit / c.xyu);
        LFLOAT lo = 0, hi = 0;
        ASSERT_EQ(ZE_coordref_get_z_range(r.r, &lo, &hi), 0);
        EXPECT_DOUBLE_EQ(lo, c.fz - limit / c.zu);
        ASSERT_EQ(ZE_coordref_get_m_range(r.r, &lo, &hi), 0);
        EXPECT_DOUBLE_EQ(hi, c.fm + limit / c.mu);
        // Points inside the envelope convert and come back within 1 / units.
        const ZE_POINT pts[] = {
            {e.minx + (e.maxx - e.minx) * 0.3, e.miny + (e.maxy - e.miny) * 0.7},
            {c.fx + 1.234567, c.fy + 7.654321}};
        // Both values stay close to the Z offset. The second equals it and must therefore land on
        // system value 0.
        const LFLOAT z[] = {c.fz + 12.3456, c.fz};
        // System coordinates come back interleaved as x0, y0, x1, y1, while Z has an array of its
        // own with one value for each point.
        ZE_INT64 sys[4], zs[2];
        ASSERT_EQ(ZES_coordref_points_to_system(r.r, 2, pts, z, sys, zs), 0);
        for (int i = 0; i < 2; ++i) {
            // Allows half a grid step for rounding, plus a relative part for the error of doubles
            // at large coordinates. With 100 units to the metre the half step is 0.005.
            EXPECT_NEAR(c.fx + double(sys[2 * i]) / c.xyu, pts[i].x,
                        0.5 / c.xyu + 1e-9 * std::fabs(pts[i].x));
            EXPECT_NEAR(c.fy + double(sys[2 * i + 1]) / c.xyu, pts[i].y,
                        0.5 / c.xyu + 1e-9 * std::fabs(pts[i].y));
            // Half a step means that values are rounded and not cut off. With offset -1000 and
            // 1000 units, 12.3456 above the offset is 12345.6 steps; rounding to 12346 misses by
            // 0.0004, cutting to 12345 would miss by 0.0006 and fail.
            EXPECT_NEAR(c.fz + double(zs[i]) / c.zu, z[i], 0.5 / c.zu + 1e-9);
        }
        // Two whole widths beyond the right edge, so no rounding at the border can bring the point
        // back in. Z is left out here, so x alone decides the result.
        const ZE_POINT outside[] = {{e.maxx + 2 * (e.maxx - e.minx), 0}};
        EXPECT_EQ(ZES_coordref_points_to_system(r.r, 1, outside, nullptr, sys, nullptr),
                  SG_COORD_OUT_OF_BOUNDS);
    }
    // A grid fitted to a rectangle holds it.
    CrRef fit;
    const ZE_ENVELOPE world = {-180, -90, 180, 90};
    // No offset or units are prescribed by the caller, so the test asks just that the resulting
    // envelope covers the rectangle.
    ASSERT_EQ(ZE_coordref_set_xy_by_envelope(fit.r, &world), 0);
    ZE_ENVELOPE held;
    ASSERT_EQ(ZE_coordref_get_xy_envelope(fit.r, &held), 0);
    EXPECT_LE(held.minx, -180);
    EXPECT_GE(held.maxy, 90);
    // The left edge at 10 lies to the right of the right edge at -10, while y runs the proper way
    // from 0 to 5.
    const ZE_ENVELOPE inside_out = {10, 0, -10, 5};
    EXPECT_EQ(ZE_coordref_set_xy_by_envelope(fit.r, &inside_out), -58);
    EXPECT_EQ(ZE_coordref_set_xy_by_envelope(fit.r, nullptr), -65);
    EXPECT_EQ(ZE_coordref_set_z_by_range(fit.r, 100, -100), -66);
    // Units outside 1 .. 2^31 - 1, and a precision the library has not.
    const double badUnits[] = {0,
                               0.5,
                               -10,
                               3e9,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    // The same values go to all three grids. NaN is among them because it compares false with
    // every number, so a range check written the wrong way round would let it through.
    for (double u : badUnits) {
        EXPECT_EQ(ZE_coordref_set_xy(fit.r, 0, 0, u), -123) << u;
        EXPECT_EQ(ZE_coordref_set_z(fit.r, 0, u), -123) << u;
        EXPECT_EQ(ZE_coordref_set_m(fit.r, 0, u), -123) << u;
    }
    EXPECT_EQ(ZE_coordref_set_precision(fit.r, 16), -375);
    // With everything null the bad reference is reported, not the missing outputs. The next call
    // has a good reference and so gets the pointer error.
    EXPECT_EQ(ZE_coordref_get_xy(nullptr, nullptr, nullptr, nullptr), -141);
    EXPECT_EQ(ZE_coordref_get_xy(fit.r, nullptr, nullptr, nullptr), -65);
}

TEST(CoordRef, ClusterTolerancesAndCopies) {
    CrOpenConnection open;
    CrRef r;
    // Starts at -1 to show that the call writes a tolerance of 0 even when it answers with the
    // warning.
    LFLOAT t = -1;
    EXPECT_EQ(ZE_coordref_get_xy_cluster_tol(r.r, &t), ZE_NO_CLUSTER_TOLERANCE_WARNING);
    EXPECT_EQ(t, 0);
    // The refused value must not count as set, and the valid one after it is what the copy is
    // checked against.
    EXPECT_EQ(ZE_coordref_set_xy_cluster_tol(r.r, -0.001), -66);
    EXPECT_EQ(ZE_coordref_set_xy_cluster_tol(r.r, 0.001), 0);
    EXPECT_EQ(ZE_coordref_set_m_cluster_tol(r.r, 0.5), 0);
    // The system is set after the tolerances on purpose: the copy still shows 0.001 and 0.5 below,
    // so choosing a system does not clear them.
    ASSERT_EQ(ZE_coordref_set_by_id(r.r, 3857), 0);
    CrRef copy;
    ASSERT_EQ(ZE_coordref_duplicate(r.r, copy.r), 0);
    EXPECT_EQ(ZE_coordref_get_xy_cluster_tol(copy.r, &t), 0);
    EXPECT_EQ(t, 0.001);
    // Z was not set. Next to tolerances that were, the call answers 0 with a tolerance of 0, not
    // the warning that the new reference gave for x and y.
    EXPECT_EQ(ZE_coordref_get_z_cluster_tol(copy.r, &t), 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(ZE_coordref_get_m_cluster_tol(copy.r, &t), 0);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(crDescription(copy.r), crDescription(r.r));
    LONG srid = -1;
    EXPECT_EQ(ZE_coordref_get_srid(copy.r, &srid), 0);
    EXPECT_EQ(srid, 0);
    EXPECT_TRUE(SgCoordRefIsEqual(copy.r, r.r));
    // The library's code for a bad handle, and one outside the table.
    EXPECT_EQ(ZE_coordref_duplicate(r.r, nullptr), -141);
    // Codes without an entry become the general failure -1, whether negative or positive. The last
    // of the three has an entry and keeps its own meaning.
    EXPECT_EQ(ZES_map_shape_error_to_client(-2500), -1);
    EXPECT_EQ(ZES_map_shape_error_to_client(7), -1);
    EXPECT_EQ(ZES_map_shape_error_to_client(-2018), -13);
}

// Country polygons and river lines of Natural Earth projected from their
// own reference into others: every vertex lands where PROJ puts the source
// vertex, on the target grid.
TEST(CoordRef, ProjectedShapesMatchProj) {
    CrOpenConnection open;
    struct Target {
        const char* name;
        LONG code;           // or 0: text below
        const char* projDef; // what PROJ is asked for
        const char* prj;     // a .prj text for code 0
        double units;
    } targets[] = {
        {"web mercator", 3857, "EPSG:3857", nullptr, 1000},
        {"UTM 33N", 32633, "EPSG:32633", nullptr, 1000},
        {"Lambert 93", 2154, "EPSG:2154", nullptr, 1000},
        // Longitudes counted from 10 degrees east, in metres.
        {"Wagner VII", 0, "+proj=wag7 +pm=10 +datum=WGS84 +units=m +type=crs",
         "natural-earth-wagner7/110m_physical/ne_110m_land.prj", 1000},
    };
    struct Layer {
        const char* shp;
        double lonMin, latMin, lonMax, latMax; // the part of the world each target holds
    };
    const std::vector<CrShpRecord> countries =
        crReadShp(crSharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    const std::vector<CrShpRecord> rivers =
        crReadShp(crSharedData("natural-earth-magics/50m/ne_50m_rivers_lake_centerlines.shp"));
    // Guards the data itself: crReadShp returns an empty list for a file it cannot read, and the
    // loops below would then have nothing to check.
    ASSERT_GT(countries.size(), 100u);
    ASSERT_GT(rivers.size(), 100u);
    PJ_CONTEXT* ctx = proj_context_create();
    CrRef geo;
    ASSERT_EQ(ZE_coordref_set_by_id(geo.r, 4326), 0);
    // Source vertices are snapped to steps of 1e-7 degree. The shape therefore holds slightly
    // different points from the file, which is why the expected values are worked out from the
    // shape.
    ASSERT_EQ(ZE_coordref_set_xy(geo.r, -400, -400, 1e7), 0);
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        CrRef dst;
        std::string prjText;
        if (t.code != 0) {
            ASSERT_EQ(ZE_coordref_set_by_id(dst.r, t.code), 0);
        } else {
            prjText = crReadText(crSharedData(t.prj));
            ASSERT_EQ(ZE_coordref_set_by_description(dst.r, prjText.c_str()), 0);
        }
        // Metres with a millimetre grid. An x of 0 becomes (0 + 1e8) * 1000 = 1e11 system units,
        // and the same formula makes the whole numbers compared further down.
        ASSERT_EQ(ZE_coordref_set_xy(dst.r, -1e8, -1e8, t.units), 0);
        PJ* pj = proj_create_crs_to_crs(ctx, "EPSG:4326", t.projDef, nullptr);
        ASSERT_NE(pj, nullptr);
        // EPSG:4326 has latitude first by its definition. The normalised object takes longitude
        // first, as the points here are stored, and it is a new object, so the first one can be
        // destroyed at once.
        PJ* norm = proj_normalize_for_visualization(ctx, pj);
        proj_destroy(pj);
        ASSERT_NE(norm, nullptr);
        size_t checked = 0, shapes = 0;
        for (const auto* layer : {&countries, &rivers}) {
            for (const CrShpRecord& rec : *layer) {
                // Areas of interest: UTM and Lambert 93 hold Europe only.
                bool near = true;
                // One vertex outside the area is enough to leave out the whole shape. For UTM a
                // vertex at longitude 26 does it, even if all the others lie inside. Web Mercator
                // meets neither condition and keeps each record.
                for (const auto& part : rec.parts)
                    for (size_t i = 0; i < part.size(); i += 2)
                        if (t.code == 32633 || t.code == 2154)
                            near = near && part[i] > -10 && part[i] < 25 && part[i + 1] > 35 &&
                                   part[i + 1] < 60;
                        else if (t.code == 0) // away from the edge at 170 degrees west
                            near = near && part[i] > -165 && part[i] < 165;
                if (!near)
                    continue;
                std::vector<SG_POINT> pts;
                std::vector<int32_t> offsets;
                for (const auto& part : rec.parts) {
                    // An offset is the index of the part's first point, counted in points and not
                    // in numbers. Parts of 5 and 4 points give offsets 0 and 5.
                    offsets.push_back(int32_t(pts.size()));
                    for (size_t i = 0; i < part.size(); i += 2)
                        pts.push_back({part[i], part[i + 1]});
                }
                SG_SHAPE src = nullptr, out = nullptr;
                ASSERT_EQ(SgShapeCreate(geo.r, &src), 0);
                ASSERT_EQ(SgShapeCreate(dst.r, &out), 0);
                // crReadShp returns records of type 3 and 5 and no others, so what is not a
                // polygon here is a line.
                const int built =
                    rec.type == 5
                        ? SgShapeGeneratePolygon(int32_t(pts.size()), int32_t(offsets.size()),
                                                 offsets.data(), pts.data(), nullptr, nullptr, src)
                        : SgShapeGenerateLine(int32_t(pts.size()), int32_t(offsets.size()),
                                              offsets.data(), pts.data(), nullptr, nullptr, src);
                if (built != 0) { // a ring the library refuses: not this test's matter
                    // The continue skips the frees at the end of the loop body, so both shapes
                    // have to be released here.
                    SgShapeFree(src);
                    SgShapeFree(out);
                    continue;
                }
                // PROJ's conversion of the vertices the source holds.
                int32_t n = 0;
                // The count is asked from the shape because it need not equal the number of points
                // handed in.
                SgShapeGetNumPoints(src, 0, 0, &n);
                std::vector<SG_POINT> held(static_cast<size_t>(n));
                SgShapeGetAllPoints(src, 0, nullptr, nullptr, held.data(), nullptr, nullptr);
                // Whole system units as keys make the lookup exact. A set also ignores the order
                // of the vertices, so the library may start a ring elsewhere or turn it round.
                std::set<std::pair<long long, long long>> expected;
                for (const SG_POINT& p : held) {
                    // Longitude goes in first, as the normalised conversion expects.
                    PJ_COORD c = proj_trans(norm, PJ_FWD, proj_coord(p.x, p.y, 0, 0));
                    expected.insert({std::llround((c.xy.x + 1e8) * t.units),
                                     std::llround((c.xy.y + 1e8) * t.units)});
                }
                ASSERT_EQ(SgShapeChangeCoordRef(src, dst.r, nullptr, out), 0);
                // Counted anew for the projected shape, whose buffer must fit its own number of
                // points.
                int32_t m = 0;
                SgShapeGetNumPoints(out, 0, 0, &m);
                std::vector<SG_POINT> got(static_cast<size_t>(m));
                SgShapeGetAllPoints(out, 0, nullptr, nullptr, got.data(), nullptr, nullptr);
                for (const SG_POINT& p : got) {
                    // Brings the vertex back to the target's whole units with the formula used for
                    // the expected keys.
                    const long long x = std::llround((p.x + 1e8) * t.units);
                    const long long y = std::llround((p.y + 1e8) * t.units);
                    bool hit = false;
                    // Looks at the 3 by 3 neighbouring cells. A value close to the middle between
                    // two steps can round either way in the two computations, so one unit, a
                    // millimetre here, is allowed in each direction.
                    for (long long dx = -1; dx <= 1 && !hit; ++dx)
                        for (long long dy = -1; dy <= 1 && !hit; ++dy)
                            hit = expected.count({x + dx, y + dy}) != 0;
                    EXPECT_TRUE(hit) << p.x << " " << p.y;
                    ++checked;
                }
                ++shapes;
                SgShapeFree(src);
                SgShapeFree(out);
            }
        }
        // Without these minimums the test would also pass when the area filter or the refused
        // shapes left nothing to compare.
        EXPECT_GT(shapes, 5u);
        EXPECT_GT(checked, 500u);
        proj_destroy(norm);
    }
    proj_context_destroy(ctx);
}

// A reference crosses the channel with its coordinate system and cluster
// tolerances; an image too short for tolerances carries the system only.
TEST(CoordRef, TravelsWithItsSystemAndTolerances) {
    CrOpenConnection open;
    CrRef sent;
    const std::string prj =
        crReadText(crSharedData("natural-earth-wagner7/110m_physical/ne_110m_land.prj"));
    ASSERT_EQ(ZE_coordref_set_by_description(sent.r, prj.c_str()), 0);
    ASSERT_EQ(ZE_coordref_set_xy(sent.r, -2e7, -2e7, 100), 0);
    ASSERT_EQ(ZE_coordref_set_xy_cluster_tol(sent.r, 0.02), 0);
    // M stays unset. X and y get a different tolerance from Z, so values that changed places on
    // the way would show.
    ASSERT_EQ(ZE_coordref_set_z_cluster_tol(sent.r, 0.5), 0);
    // The first length has room for the tolerances and the second has not. The test draws the line
    // at 152 bytes.
    for (int length : {156, 120}) {
        SCOPED_TRACE(length);
        // A new pair for each length, so bytes left over from one image cannot be read as part of
        // the next.
        ChanlTestPair pair;
        ASSERT_EQ(CH_write_coordref_length(pair.client, sent.r, length), 0);
        ASSERT_EQ(CH_flush(pair.client), 0);
        CrRef got;
        ASSERT_EQ(CH_read_coordref_length(pair.server, got.r, length), 0);
        EXPECT_EQ(crDescription(got.r), prj);
        // Expected for the short image as well, although that one arrives without tolerances, so
        // equality does not depend on them.
        EXPECT_TRUE(SgCoordRefIsEqual(got.r, sent.r));
        pe_object* cs = nullptr;
        ASSERT_EQ(ZE_coordref_get_coordsys(got.r, &cs), 0);
        EXPECT_EQ(pe_projcs_p(cs), 1);
        pe_coordsys_del(cs);
        LFLOAT t = -1;
        if (length >= 152) {
            EXPECT_EQ(ZE_coordref_get_xy_cluster_tol(got.r, &t), 0);
            EXPECT_EQ(t, 0.02);
            EXPECT_EQ(ZE_coordref_get_z_cluster_tol(got.r, &t), 0);
            EXPECT_EQ(t, 0.5);
        } else {
            EXPECT_EQ(ZE_coordref_get_xy_cluster_tol(got.r, &t), ZE_NO_CLUSTER_TOLERANCE_WARNING);
        }
    }
    // A text this side cannot read: the grid and code arrive, no system.
    ChanlTestPair pair;
    CrRef plain;
    ASSERT_EQ(ZE_coordref_set_by_id(plain.r, 4326), 0);
    // Builds by hand what the channel would carry: the packed image at full length, then the
    // length of the text, then the text.
    std::vector<unsigned char> bytes(ZES_COORDREF_IMAGE_MAX);
    ZES_pack_coordref(bytes.data(), plain.r);
    const std::string junk = "PROJCS[\"nowhere\",UNKNOWN[1]]";
    // The count includes the closing zero byte. The text has 28 characters, so the length sent is
    // 29.
    const uint32_t n = uint32_t(junk.size() + 1);
    // Least significant byte first, so 29 is sent as 29, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(n >> (8 * i)));
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    // The terminator already counted in the length; without it the reader would wait for one byte
    // more.
    bytes.push_back(0);
    pair.rawToClient(bytes);
    CrRef got;
    // The read itself succeeds. A text that cannot be parsed costs the system but does not break
    // the channel call.
    ASSERT_EQ(CH_read_coordref_length(pair.client, got.r, ZES_COORDREF_IMAGE_MAX), 0);
    LONG code = 0;
    // The code is part of the packed image and not of the text, so it arrives although the text
    // names no known system.
    EXPECT_EQ(ZE_coordref_get_id(got.r, &code), 0);
    EXPECT_EQ(code, 4326);
    EXPECT_EQ(crDescription(got.r), "");
    // The two units start at different values, so they cannot turn out equal when neither call
    // writes anything.
    double fx = 0, fy = 0, u = 0, gx = 1, gy = 1, gu = 1;
    SgCoordRefGetXY(plain.r, &fx, &fy, &u);
    SgCoordRefGetXY(got.r, &gx, &gy, &gu);
    EXPECT_EQ(gu, u);
}

// A line across North America moved from NAD27 to WGS 84 and back with the
// transformation EPSG:1173 lands where PROJ's own operation puts each vertex.
TEST(CoordRef, ProjectedWithADatumTransformationMatchesProj) {
    CrOpenConnection open;
    CrRef nad27, wgs84;
    ASSERT_EQ(ZE_coordref_set_by_id(nad27.r, 4267), 0);
    ASSERT_EQ(ZE_coordref_set_by_id(wgs84.r, 4326), 0);
    for (ZE_COORDREF r : {nad27.r, wgs84.r})
        ASSERT_EQ(ZE_coordref_set_xy(r, -400, -400, 1e8), 0);
    // The transformation belongs to the test, is used for both directions, and is deleted at the
    // end.
    pe_object* gt = pe_factory_geogtran(1173);
    ASSERT_NE(gt, nullptr);
    std::vector<SG_POINT> pts;
    // 21 vertices from (-124, 30) to (-66, 48): the last one is -124 + 2.9 * 20 and 30 + 0.9 * 20.
    for (int i = 0; i <= 20; ++i)
        pts.push_back({-124.0 + 2.9 * i, 30.0 + 0.9 * i});
    PJ_CONTEXT* ctx = proj_context_create();
    // Fetches this one operation by its code. Asking PROJ for a conversion between the two systems
    // could let it choose another operation with slightly different results.
    PJ* op = proj_create_from_database(ctx, "EPSG", "1173", PJ_CATEGORY_COORDINATE_OPERATION, 0,
                                       nullptr);
    ASSERT_NE(op, nullptr);
    PJ* norm = proj_normalize_for_visualization(ctx, op);
    ASSERT_NE(norm, nullptr);
    struct Way {
        ZE_COORDREF from, to;
        PJ_DIRECTION dir;
    } ways[] = {{nad27.r, wgs84.r, PJ_FWD}, {wgs84.r, nad27.r, PJ_INV}};
    // Both directions start from the same vertices. The second does not use the results of the
    // first, so an error in one cannot be cancelled by the other.
    for (const Way& w : ways) {
        SG_SHAPE src = nullptr, out = nullptr;
        ASSERT_EQ(SgShapeCreate(w.from, &src), 0);
        ASSERT_EQ(SgShapeCreate(w.to, &out), 0);
        ASSERT_EQ(
            SgShapeGenerateLine(int32_t(pts.size()), 1, nullptr, pts.data(), nullptr, nullptr, src),
            0);
        // The same object is passed both ways, although it is defined from NAD27 to WGS 84. For
        // the second way the library has to apply it backwards, which is compared with PROJ_INV on
        // the other side.
        ASSERT_EQ(SgShapeChangeCoordRef(src, w.to, gt, out), 0);
        std::vector<SG_POINT> got(pts.size());
        int32_t n = 0;
        ASSERT_EQ(SgShapeGetNumPoints(out, 0, 0, &n), 0);
        // Must hold before the points are read, since the buffer has room for exactly as many as
        // were put in.
        ASSERT_EQ(size_t(n), pts.size());
        SgShapeGetAllPoints(out, 0, nullptr, nullptr, got.data(), nullptr, nullptr);
        double moved = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            PJ_COORD c = proj_trans(norm, w.dir, proj_coord(pts[i].x, pts[i].y, 0, 0));
            // Two steps of the 1e-8 degree grid, which leaves room for rounding of the source and
            // of the result.
            EXPECT_NEAR(got[i].x, c.xy.x, 2e-8) << i;
            EXPECT_NEAR(got[i].y, c.xy.y, 2e-8) << i;
            // Keeps the largest shift in longitude, so the test can tell a real datum change from
            // a conversion that left the points alone.
            moved = std::max(moved, std::fabs(got[i].x - pts[i].x));
        }
        EXPECT_GT(moved, 1e-5); // the datums differ by metres
        // Without the transformation the coordinates stay as they are.
        ASSERT_EQ(SgShapeChangeCoordRef(src, w.to, nullptr, out), 0);
        SgShapeGetAllPoints(out, 0, nullptr, nullptr, got.data(), nullptr, nullptr);
        // One vertex, (-115.3, 32.7), stands for the rest. It may differ by a single grid step,
        // far less than the shift required above.
        EXPECT_NEAR(got[3].x, pts[3].x, 1e-8);
        SgShapeFree(src);
        SgShapeFree(out);
    }
    // A transformation between other systems is refused.
    CrRef merc;
    ASSERT_EQ(ZE_coordref_set_by_id(merc.r, 3395), 0); // on WGS 84 too
    pe_object* other = pe_factory_geogtran(1188);      // NAD83 to WGS 84
    ASSERT_NE(other, nullptr);
    SG_SHAPE src = nullptr, out = nullptr;
    ASSERT_EQ(SgShapeCreate(nad27.r, &src), 0);
    ASSERT_EQ(SgShapeCreate(wgs84.r, &out), 0);
    ASSERT_EQ(SgShapeGeneratePoint(1, pts.data(), nullptr, nullptr, src), 0);
    // The target fits the transformation but the source does not: it starts from NAD83 and the
    // shape is in NAD27. One wrong end is enough for a refusal.
    EXPECT_EQ(SgShapeChangeCoordRef(src, wgs84.r, other, out), SG_PROJECTION_ERROR);
    SgShapeFree(src);
    SgShapeFree(out);
    pe_geogtran_del(other);
    pe_geogtran_del(gt);
    // The PROJ objects go before the context they were made in.
    proj_destroy(norm);
    proj_destroy(op);
    proj_context_destroy(ctx);
}

// Coordinate-reference calls traced: each under its own name (the W form's
// without its W), a new reference printed after its create, a duplicate's
// source twice and its target by address before and after, a free without a
// Return line, a setter that changes the record printing it after the call.
TEST(CoordRef, CallsAreTracedUnderTheirNames) {
    CrOpenConnection open;
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/coordref").c_str(), "CV"), 0);
    ZE_COORDREF a = nullptr, b = nullptr;
    ASSERT_EQ(ZE_coordref_create(&a), 0);
    // A deliberate failure, so that the trace also holds a call with a null argument and an error
    // code.
    EXPECT_EQ(ZE_coordref_create(nullptr), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_coordref_create(&b), 0);
    ASSERT_EQ(ZE_coordref_vertcs_set_by_id(a, 5703), 0);
    ASSERT_EQ(ZE_coordref_duplicate(a, b), 0);
    WCHAR desc[ZE_COORDREF_DESCRIPTION_LEN] = {};
    ASSERT_EQ(ZE_coordref_get_descriptionW(a, desc), 0);
    EXPECT_EQ(ZE_coordref_free(a), 0);
    // Tracing stops before the second reference is freed, so that free is not among the calls
    // compared below.
    ZE_trace_off();
    ZE_coordref_free(b);

    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/coordref.001"));
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_coordref_create", "ZE_coordref_create",
                                               "ZE_coordref_create", "ZE_coordref_vertcs_set_by_id",
                                               "ZE_coordref_duplicate",
                                               "ZE_coordref_get_description", "ZE_coordref_free"}));
    // The name comparison above reports a difference but goes on. This one stops the test, because
    // the checks below index the list up to entry 6.
    ASSERT_EQ(calls.size(), 7u);
    // A position of 0 means that the entry starts with these lines. What follows the printed
    // reference is left open.
    EXPECT_EQ(calls[0].lines.find(ztLine("Input Address:", "ZE_COORDREF coordref ADDR") +
                                  ztLine("Output Address:", "ZE_COORDREF *coordref ADDR") +
                                  ztLine("Output Value:", "ZE_COORDREF *coordref")),
              0u)
        << calls[0].lines;
    // Compared as a whole: a failed create shows the null address and the return code, and no
    // output lines in between.
    EXPECT_EQ(calls[1].lines, ztLine("Input Address:", "ZE_COORDREF coordref NULL") +
                                  "Return:                 -65 \n");
    EXPECT_NE(calls[3].lines.find(ztLine("Input Value:", "LONG vertcs_id 5703")),
              std::string::npos);
    EXPECT_NE(calls[3].lines.find(ztLine("Output Value:", "ZE_COORDREF coordref")),
              std::string::npos)
        << calls[3].lines;
    const std::string& dup = calls[4].lines;
    // Address and value of the source must open the entry, ahead of anything about the target.
    EXPECT_EQ(dup.find(ztLine("Input Address:", "ZE_COORDREF src_ref ADDR") +
                       ztLine("Input Value:", "ZE_COORDREF src_ref")),
              0u)
        << dup;
    // The pattern runs up to the word Return, so it also shows that nothing is printed between the
    // target's second address and the result.
    EXPECT_NE(dup.find(ztLine("Input Address:", "ZE_COORDREF tgt_ref ADDR") +
                       ztLine("Output Address:", "ZE_COORDREF tgt_ref ADDR") + "Return:"),
              std::string::npos)
        << dup;
    EXPECT_EQ(calls[6].lines, ztLine("Input Address:", "ZE_COORDREF coordref ADDR"));
}

// The narrow texts of a spatial reference record: set and read back through
// the UTF-16 forms and the other way; the longest text taken, one more
// character refused before anything is set; a missing text or buffer -65;
// the setters need no open connection. Each call is traced once, under the
// name without W.
TEST(SpatialRefInfo, NarrowTextsReadBackWhatWasSet) {
    // Lives outside the inner block because it is made while a connection is open and used again
    // after that connection is gone.
    ZE_SPATIALREF s = nullptr;
    ZelTestDir dir;
    const struct Text {
        const char* name;
        // Size of the buffer in characters, the terminator included, so the longest text is one
        // shorter.
        int units;
        int (*set)(ZE_SPATIALREF, const CHAR*);
        int (*get)(ZE_SPATIALREF, CHAR*);
        int (*setW)(ZE_SPATIALREF, const WCHAR*);
        int (*getW)(ZE_SPATIALREF, WCHAR*);
    } texts[] = {
        {"description", ZE_SPATIALREF_DESCRIPTION_LEN, ZE_spatialrefinfo_set_description,
         ZE_spatialrefinfo_get_description, ZE_spatialrefinfo_set_descriptionW,
         ZE_spatialrefinfo_get_descriptionW},
        {"auth_name", ZE_SPATIALREF_AUTH_NAME_LEN, ZE_spatialrefinfo_set_auth_name,
         ZE_spatialrefinfo_get_auth_name, ZE_spatialrefinfo_set_auth_nameW,
         ZE_spatialrefinfo_get_auth_nameW},
    };
    {
        // The connection ends with this block. The second loop depends on that to show the calls
        // working without one.
        CrOpenConnection open;
        ASSERT_EQ(ZE_spatialrefinfo_create(&s), 0);
        // Switched on after the create, which therefore does not appear among the traced names.
        ASSERT_EQ(ZE_trace_on((dir.path() + "/sref").c_str(), "CV"), 0);
        for (const Text& t : texts) {
            SCOPED_TRACE(t.name);
            ASSERT_EQ(t.set(s, "EPSG grid"), 0);
            // What the narrow setter stored is read through the wide getter, and the other way
            // round below, so both forms must share one stored text.
            std::vector<WCHAR> wide(size_t(t.units), 0);
            ASSERT_EQ(t.getW(s, wide.data()), 0);
            EXPECT_EQ(std::u16string(wide.data()), u"EPSG grid");
            ASSERT_EQ(t.setW(s, u"back"), 0);
            // Filled with a letter and not with zeros, so the comparison succeeds only if the
            // getter writes the terminator itself.
            std::vector<CHAR> text(size_t(t.units), 'x');
            ASSERT_EQ(t.get(s, text.data()), 0);
            EXPECT_STREQ(text.data(), "back");
        }
        ZE_trace_off();
    }
    std::vector<std::string> names;
    for (const ZtCall& c : ztCalls(ztFile(dir.path() + "/sref.001")))
        names.push_back(c.name);
    // Four calls for each of the two texts make eight names. A wide form that also traced the
    // narrow call inside it would show up as an extra entry.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "ZE_spatialrefinfo_set_description",
                         "ZE_spatialrefinfo_get_description",
                         "ZE_spatialrefinfo_set_description",
                         "ZE_spatialrefinfo_get_description",
                         "ZE_spatialrefinfo_set_auth_name",
                         "ZE_spatialrefinfo_get_auth_name",
                         "ZE_spatialrefinfo_set_auth_name",
                         "ZE_spatialrefinfo_get_auth_name",
                     }));
    // No connection is open now.
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        const std::string longest(size_t(t.units) - 1, 'n');
        std::vector<CHAR> text(size_t(t.units), 0);
        ASSERT_EQ(t.set(s, longest.c_str()), 0);
        // The refused text and the two null calls after it must leave the stored text alone, which
        // the read below confirms by finding the longest one again.
        EXPECT_EQ(t.set(s, (longest + "n").c_str()), ZE_INVALID_PARAM_VALUE);
        EXPECT_EQ(t.set(s, nullptr), ZE_INVALID_POINTER);
        EXPECT_EQ(t.get(s, nullptr), ZE_INVALID_POINTER);
        ASSERT_EQ(t.get(s, text.data()), 0);
        EXPECT_EQ(std::string(text.data()), longest);
        ASSERT_EQ(t.set(s, ""), 0);
        ASSERT_EQ(t.get(s, text.data()), 0);
        EXPECT_STREQ(text.data(), "");
        // The text and the buffer are valid in these two calls, so the missing record alone causes
        // the error.
        EXPECT_EQ(t.set(nullptr, "x"), ZE_SPATIALREFINFO_NOT_INIT);
        EXPECT_EQ(t.get(nullptr, text.data()), ZE_SPATIALREFINFO_NOT_INIT);
    }
    // The record is released after its connection has gone.
    ZE_spatialrefinfo_free(s);
}

// A duplicate takes the source's values into the target, which keeps its own
// coordinate reference handle, given the source's contents; the authority
// id reads back as set; records that are not live are refused.
TEST(SpatialRefInfo, ADuplicateKeepsItsOwnCoordinateReference) {
    CrOpenConnection open;
    ZE_SPATIALREF src = nullptr, tgt = nullptr;
    ASSERT_EQ(ZE_spatialrefinfo_create(&src), 0);
    ASSERT_EQ(ZE_spatialrefinfo_create(&tgt), 0);
    ZE_COORDREF ref = nullptr, own = nullptr, back = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_create(&own), 0);
    ASSERT_EQ(ZE_coordref_create(&back), 0);
    ASSERT_EQ(ZE_coordref_set_by_id(ref, 4326), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1e9), 0);
    ASSERT_EQ(ZE_spatialrefinfo_set_coordref(src, ref), 0);
    ASSERT_EQ(ZE_spatialrefinfo_set_auth_srid(src, 4326), 0);
    ASSERT_EQ(ZE_spatialrefinfo_set_description(src, "world"), 0);
    ASSERT_EQ(ZE_spatialrefinfo_set_auth_name(src, "EPSG"), 0);
    // The target gets a reference of its own before the copy. Without it there would be no handle
    // to compare before and after.
    ASSERT_EQ(ZE_spatialrefinfo_set_coordref(tgt, own), 0);
    // The handle itself is remembered, not what it holds, because the copy may change the contents
    // but must not replace the handle.
    const auto before = tgt->coordref;

    ASSERT_EQ(ZE_spatialrefinfo_duplicate(src, tgt), 0);
    EXPECT_EQ(tgt->coordref, before);
    // A shared handle would let a later change, or the release of one record, reach into the
    // other.
    EXPECT_NE(tgt->coordref, src->coordref);
    LONG auth = 0;
    ASSERT_EQ(ZE_spatialrefinfo_get_auth_srid(tgt, &auth), 0);
    EXPECT_EQ(auth, 4326);
    CHAR text[ZE_SPATIALREF_AUTH_NAME_LEN] = {};
    ASSERT_EQ(ZE_spatialrefinfo_get_description(tgt, text), 0);
    EXPECT_STREQ(text, "world");
    ASSERT_EQ(ZE_spatialrefinfo_get_auth_name(tgt, text), 0);
    EXPECT_STREQ(text, "EPSG");
    // Fills the reference passed in, so the target's contents can be checked through the ordinary
    // calls.
    ASSERT_EQ(ZE_spatialrefinfo_get_coordref(tgt, back), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_coordref_get_id(back, &id), 0);
    EXPECT_EQ(id, 4326);
    LFLOAT fx = 0, fy = 0, units = 0;
    ASSERT_EQ(ZE_coordref_get_xy(back, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 1e9);
    // The source's reference changed afterwards leaves the copy as it was.
    ASSERT_EQ(ZE_coordref_set_xy(ref, 0, 0, 10), 0);
    // The changed grid has to be stored in the source again, so that source and copy really differ
    // when the target is read a second time.
    ASSERT_EQ(ZE_spatialrefinfo_set_coordref(src, ref), 0);
    ASSERT_EQ(ZE_spatialrefinfo_get_coordref(tgt, back), 0);
    ASSERT_EQ(ZE_coordref_get_xy(back, &fx, &fy, &units), 0);
    // Still 1e9 although the source now has 10 units, so the duplicate holds values and no link to
    // the source.
    EXPECT_EQ(units, 1e9);

    EXPECT_EQ(ZE_spatialrefinfo_get_auth_srid(tgt, nullptr), ZE_INVALID_POINTER);
    // A null on either side of the copy gives the same error, so the code does not tell which of
    // the two records was missing.
    EXPECT_EQ(ZE_spatialrefinfo_duplicate(src, nullptr), ZE_SPATIALREFINFO_NOT_INIT);
    EXPECT_EQ(ZE_spatialrefinfo_duplicate(nullptr, tgt), ZE_SPATIALREFINFO_NOT_INIT);
    EXPECT_EQ(ZE_spatialrefinfo_get_auth_srid(nullptr, &auth), ZE_SPATIALREFINFO_NOT_INIT);
    ZE_coordref_free(ref);
    ZE_coordref_free(own);
    ZE_coordref_free(back);
    ZE_spatialrefinfo_free(src);
    ZE_spatialrefinfo_free(tgt);
}
