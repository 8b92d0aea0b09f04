/*
 * Checks the coordinate reference calls of a C interface: defaults, grid fitting, refusals,
 * copying, comparison, snapping and unit rounding. A reference maps plane coordinates to grid
 * steps through an origin and a units value, where one step is 1 / units wide. Tests of stored
 * coordinates set up the reference first, build a Shape from it, push points in with makePoints
 * and compare what readBack returns. Each test makes its own references, so none depends on
 * another's state. ASSERT guards calls that later lines rely on, EXPECT the results under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sgshapeops.h"
#include "sgtesthelp.h"

using namespace sgtest;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

// Uses the raw handle instead of the CoordRef wrapper, so that the status of both create and free
// can be checked.
TEST(SgCoordRef, NewReferenceHasDocumentedDefaults) {
    SG_COORDREF r = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&r), SG_SUCCESS);
    // The starting values differ from the expected defaults, so an output the call failed to write
    // would show up.
    double fx = -1, fy = -1, u = -1;
    ASSERT_EQ(SgCoordRefGetXY(r, &fx, &fy, &u), SG_SUCCESS);
    EXPECT_EQ(fx, 0.0);
    EXPECT_EQ(fy, 0.0);
    EXPECT_EQ(u, 1e6);
    int32_t prec = 0, cs = -1;
    EXPECT_EQ(SgCoordRefGetPrecision(r, &prec), SG_SUCCESS);
    EXPECT_EQ(prec, 64);
    EXPECT_EQ(SgCoordRefGetCoordSys(r, &cs), SG_SUCCESS);
    EXPECT_EQ(cs, 0);
    EXPECT_EQ(SgCoordRefFree(r), SG_SUCCESS);
}

// A fitted reference holds every corner of its rectangle, and the
// coordinates come back within the resolution 1 / units.
TEST(SgCoordRef, EnvelopeFitHoldsTheRectangle) {
    const SG_ENVELOPE rects[] = {
        {0, 0, 1, 1},
        {-180, -90, 180, 90},
        {500000, 4000000, 800000, 4600000},
        {-1e-3, -1e-3, 1e-3, 1e-3},
        {12.5, 12.5, 12.5, 12.5}, // a single point
        {-2e7, -2e7, 2e7, 2e7},
    };
    // Precision is set before the fit because it bounds how many grid steps are available: a grid
    // filling 2^53 - 1 steps would not fit in 32 bits.
    for (int32_t precision : {64, 32}) {
        for (const SG_ENVELOPE& e : rects) {
            SCOPED_TRACE(::testing::Message() << precision << " " << e.minx << " " << e.maxx);
            CoordRef r;
            ASSERT_EQ(SgCoordRefSetPrecision(r, precision), SG_SUCCESS);
            ASSERT_EQ(SgCoordRefSetXYByEnvelope(r, &e), SG_SUCCESS);
            double fx, fy, u;
            ASSERT_EQ(SgCoordRefGetXY(r, &fx, &fy, &u), SG_SUCCESS);
            EXPECT_GT(u, 0);
            // Rounding the exponent and raising it back must give the same units. With 1000 the
            // exponent is 3 and the result 1000; with 2000 the exponent 3.3 rounds to 3, gives
            // 1000 and fails.
            EXPECT_DOUBLE_EQ(std::pow(10.0, std::round(std::log10(u))), u) << "power of ten";
            // The shape must come after the fit, since a shape takes a copy of the reference and
            // would not see a later grid.
            Shape s(r);
            Pts corners = {{e.minx, e.miny}, {e.maxx, e.maxy}, {e.minx, e.maxy}, {e.maxx, e.miny}};
            ASSERT_EQ(makePoints(s, corners), SG_SUCCESS);
            ReadBack rb = readBack(s);
            ASSERT_EQ(rb.pts.size(), corners.size());
            for (size_t i = 0; i < corners.size(); ++i) {
                // Snapping to the nearest step moves a coordinate by at most half a step, so a
                // whole step leaves room for floating-point error.
                EXPECT_NEAR(rb.pts[i].x, corners[i].x, 1 / u);
                EXPECT_NEAR(rb.pts[i].y, corners[i].y, 1 / u);
            }
            SG_ENVELOPE held;
            ASSERT_EQ(SgCoordRefGetXYEnvelope(r, &held), SG_SUCCESS);
            EXPECT_LE(held.minx, e.minx);
            EXPECT_GE(held.maxx, e.maxx);
        }
    }
}

TEST(SgCoordRef, FinerGridForSmallerRectangles) {
    CoordRef big(0, 0, 1000, 1000), small(0, 0, 1, 1);
    double fx, fy, ub, us;
    SgCoordRefGetXY(big, &fx, &fy, &ub);
    SgCoordRefGetXY(small, &fx, &fy, &us);
    // Units are powers of ten, so a side 1000 times shorter gains exactly three powers.
    EXPECT_DOUBLE_EQ(us / ub, 1000.0);
}

TEST(SgCoordRef, BadEnvelopesAreRefused) {
    // Inverted x, inverted y, then non-finite corners. The last rectangle has finite corners, but
    // its width of 3.4e308 exceeds the largest double, about 1.8e308, and overflows to infinity.
    const SG_ENVELOPE bad[] = {
        {1, 0, 0, 1},     {0, 1, 1, 0},    {kNaN, 0, 1, 1},           {0, 0, kInf, 1},
        {-kInf, 0, 1, 1}, {0, 0, 1, kNaN}, {-1.7e308, 0, 1.7e308, 1},
    };
    CoordRef r;
    double fx0, fy0, u0;
    // Units before any refused call, the baseline for both checks below.
    SgCoordRefGetXY(r, &fx0, &fy0, &u0);
    for (const SG_ENVELOPE& e : bad)
        EXPECT_EQ(SgCoordRefSetXYByEnvelope(r, &e), SG_INVALID_ENVELOPE);
    double fx, fy, u;
    SgCoordRefGetXY(r, &fx, &fy, &u);
    EXPECT_EQ(u, u0) << "a refused fit leaves the reference as it was";
    EXPECT_EQ(SgCoordRefSetXYByEnvelope(r, nullptr), SG_INVALID_POINTER);

    // A rectangle too small for any grid is refused, not looped on.
    const SG_ENVELOPE tiny{0, 0, 1e-300, 1e-300};
    // The corners are finite and in order, so the units are refused rather than the envelope.
    // Spreading 2^53 - 1 steps over 1e-300 would take about 9e315 units, more than a double can
    // hold.
    EXPECT_EQ(SgCoordRefSetXYByEnvelope(r, &tiny), SG_INVALID_SYSTEM_UNITS);
    SgCoordRefGetXY(r, &fx, &fy, &u);
    EXPECT_EQ(u, u0);
}

TEST(SgCoordRef, NullAndBadArguments) {
    double d;
    int32_t i;
    SG_ENVELOPE e{0, 0, 1, 1};
    EXPECT_EQ(SgCoordRefCreate(nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgCoordRefFree(nullptr), SG_INVALID_COORDREF_OBJECT);
    // The envelope is valid here, which leaves the null handle as the only reason to refuse.
    EXPECT_EQ(SgCoordRefSetXYByEnvelope(nullptr, &e), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefGetXY(nullptr, &d, &d, &d), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefSetCoordSys(nullptr, 4326), SG_INVALID_COORDREF_OBJECT);
    CoordRef r;
    EXPECT_EQ(SgCoordRefGetXY(r, &d, nullptr, &d), SG_INVALID_POINTER);
    EXPECT_EQ(SgCoordRefGetPrecision(r, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgCoordRefSetXY(r, 0, 0, 0), SG_INVALID_SYSTEM_UNITS);
    EXPECT_EQ(SgCoordRefSetXY(r, 0, 0, -5), SG_INVALID_SYSTEM_UNITS);
    // NaN compares false with everything, so a plain "units <= 0" test would let it through; it
    // needs its own case beside zero and negative.
    EXPECT_EQ(SgCoordRefSetXY(r, 0, 0, kNaN), SG_INVALID_SYSTEM_UNITS);
    // The units are valid, so the infinite origin is what gets refused, with a different code from
    // bad units.
    EXPECT_EQ(SgCoordRefSetXY(r, kInf, 0, 10), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetZ(r, 0, 0), SG_INVALID_SYSTEM_UNITS);
    EXPECT_EQ(SgCoordRefSetM(r, kNaN, 1), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetPrecision(r, 16), SG_INVALID_PRECISION);
    // The refused 16 must leave the default of 64 in place.
    EXPECT_EQ(SgCoordRefGetPrecision(r, &i), SG_SUCCESS);
    EXPECT_EQ(i, 64);
}

TEST(SgCoordRef, CodeDuplicateAndEquality) {
    CoordRef a(0, 0, 10, 10), b(0, 0, 100, 100);
    EXPECT_EQ(SgCoordRefSetCoordSys(a, 32633), SG_SUCCESS);
    EXPECT_EQ(SgCoordRefSetZ(a, -100, 1000), SG_SUCCESS);
    EXPECT_FALSE(SgCoordRefIsEqual(a, b));
    // The source comes first and the target second: b loses its own grid and takes the grid, code
    // and z settings of a.
    EXPECT_EQ(SgCoordRefDuplicate(a, b), SG_SUCCESS);
    EXPECT_TRUE(SgCoordRefIsEqual(a, b));
    int32_t cs = 0;
    SgCoordRefGetCoordSys(b, &cs);
    EXPECT_EQ(cs, 32633);
    double fz, zu;
    SgCoordRefGetZ(b, &fz, &zu);
    EXPECT_EQ(fz, -100);
    EXPECT_EQ(zu, 1000);
    // Comparing with null answers false rather than an error code.
    EXPECT_FALSE(SgCoordRefIsEqual(a, nullptr));
}

TEST(SgCoordRef, IdenticalReferencesHaveEverySettingTheSame) {
    CoordRef a(0, 0, 10, 10);
    ASSERT_EQ(SgCoordRefSetCoordSys(a, 4326), SG_SUCCESS);
    struct Change {
        const char* what;
        int (*apply)(SG_COORDREF);
    };
    // Each entry alters one setting to a value a does not have, otherwise the copy would stay
    // identical. For example, a carries code 4326, so the code entry sets 3857. The lambdas
    // capture nothing, which lets them convert to the plain function pointer in Change.
    const Change changes[] = {
        {"xy grid", [](SG_COORDREF r) { return SgCoordRefSetXY(r, 1, 0, 1e6); }},
        {"z", [](SG_COORDREF r) { return SgCoordRefSetZ(r, 5, 1e6); }},
        {"measures", [](SG_COORDREF r) { return SgCoordRefSetM(r, 0, 1e3); }},
        {"precision", [](SG_COORDREF r) { return SgCoordRefSetPrecision(r, 32); }},
        {"code", [](SG_COORDREF r) { return SgCoordRefSetCoordSys(r, 3857); }},
        {"srid", [](SG_COORDREF r) { return SgCoordRefSetSrId(r, 7); }},
        {"xy tolerance", [](SG_COORDREF r) { return SgCoordRefSetXYClusterTol(r, 1e-3); }},
        {"flags", [](SG_COORDREF r) { return SgCoordRefSetFlags(r, 0x10); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A fresh b in each round keeps changes from piling up, and its different rectangle means
        // that only the duplicate can make it identical to a.
        CoordRef b(0, 0, 1, 1);
        ASSERT_EQ(SgCoordRefDuplicate(a, b), SG_SUCCESS);
        EXPECT_EQ(SgCoordRefIsIdentical(a, b), 1);
        ASSERT_EQ(c.apply(b), SG_SUCCESS);
        EXPECT_EQ(SgCoordRefIsIdentical(a, b), 0);
        // A changed reference still matches itself, so the 0 above comes from the difference and
        // not from the new setting being rejected by the comparison.
        EXPECT_EQ(SgCoordRefIsIdentical(b, b), 1);
    }
    EXPECT_EQ(SgCoordRefIsIdentical(a, nullptr), 0);
}

TEST(SgCoordRef, ShapeCopiesItsReference) {
    CoordRef a(0, 0, 10, 10);
    SgCoordRefSetCoordSys(a, 4326);
    Shape s(a);
    // Later changes to the reference do not reach the shape.
    SgCoordRefSetCoordSys(a, 3857);
    CoordRef out;
    ASSERT_EQ(SgShapeGetCoordRef(s, out), SG_SUCCESS);
    int32_t cs = 0;
    SgCoordRefGetCoordSys(out, &cs);
    EXPECT_EQ(cs, 4326);
    double fx, fy, u1, u2;
    // The grid of a was never changed after the shape was made, so equal units show that the shape
    // copied the grid along with the code.
    SgCoordRefGetXY(a, &fx, &fy, &u1);
    SgCoordRefGetXY(out, &fx, &fy, &u2);
    EXPECT_EQ(u1, u2);
}

// Coordinates snap to the nearest grid point, halves away from zero, up to
// the largest value the grid stores; beyond it they are refused.
TEST(SgCoordRef, SnapsHalvesAwayFromZero) {
    const double limit = 9007199254740991.0; // 2^53 - 1
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and flooring would wrongly
    // give 1, because the sum rounds up to 1.0. The neighbours of 2.5 must likewise go to 3 and
    // -2. The large halves are still exact, as doubles below 2^52 are at most 0.5 apart.
    const double values[] = {0.5,
                             -0.5,
                             1.5,
                             -1.5,
                             2.5,
                             -2.5,
                             0.49999999999999994,
                             -0.49999999999999994,
                             0.0,
                             -0.0,
                             1e15 + 0.5,
                             -1e15 - 0.5,
                             2.5000000000000004,
                             -2.4999999999999996,
                             2251799813685247.5,  // below 2^51, where the
                             -2251799813685246.5, // two-lane rounding stops
                             4503599627370495.5,
                             limit,
                             -limit};
    CoordRef r;
    // With origin 0 and units 1 a coordinate equals its grid step, so rounding can be read
    // directly from the result.
    ASSERT_EQ(SgCoordRefSetXY(r, 0, 0, 1), SG_SUCCESS);
    for (double v : values) {
        SCOPED_TRACE(v);
        Shape s(r);
        // Passing -v as y tries both signs and both axes for every value. llround also takes
        // halves away from zero: 2.5 becomes 3 and -2.5 becomes -3, where rounding to even would
        // give 2 and -2.
        ASSERT_EQ(makePoints(s, {{v, -v}}), SG_SUCCESS);
        ReadBack rb = readBack(s);
        ASSERT_EQ(rb.pts.size(), 1u);
        EXPECT_EQ(rb.pts[0].x, static_cast<double>(std::llround(v)));
        EXPECT_EQ(rb.pts[0].y, static_cast<double>(std::llround(-v)));
    }
    Shape s(r);
    // limit + 2 is not representable and rounds to 2^53, one step past the limit. Finite values
    // out of range and non-finite values get different codes.
    EXPECT_EQ(makePoints(s, {{limit + 2, 0}}), SG_COORD_OUT_OF_BOUNDS);
    EXPECT_EQ(makePoints(s, {{0, -limit - 2}}), SG_COORD_OUT_OF_BOUNDS);
    EXPECT_EQ(makePoints(s, {{kInf, 0}}), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(makePoints(s, {{0, kNaN}}), SG_INVALID_PARAM_VALUE);
}

// A 64-bit reference stands in for a 32-bit one when every stored point of
// the basic grid is a stored point of the high one, in the same system.
TEST(SgCoordRef, HighReferencesStandInForBasicOnesOnTheirGrid) {
    struct Case {
        const char* what;
        double basic_fx, basic_units, high_fx, high_units;
        int32_t basic_precision, high_precision, high_system;
        int expected;
    };
    // A basic step k lies at basic_fx + k / basic_units and must fall on a whole, non-negative
    // high step. Origin -400 on the grid from -500 with 2000 units gives 200000 + 2k, which fits.
    // With 1500 units step 1 lands on 1.5, and origin -400.0005 lands on -0.5. Origin -500 gives
    // the whole number -100000, but it lies below the first stored step. Wrong precisions are
    // refused with a code of their own.
    const Case cases[] = {
        {"the same grid", -400, 1000, -400, 1000, 32, 64, 0, SG_SUCCESS},
        {"a finer grid by a whole factor", -400, 1000, -400, 1e9, 32, 64, 0, SG_SUCCESS},
        {"the basic origin on the high grid", -400, 1000, -500, 2000, 32, 64, 0, SG_SUCCESS},
        {"a factor that is not whole", -400, 1000, -400, 1500, 32, 64, 0,
         SG_INCOMPATIBLE_COORDREFS},
        {"a coarser high grid", -400, 1000, -400, 100, 32, 64, 0, SG_INCOMPATIBLE_COORDREFS},
        {"the basic origin off the high grid", -400.0005, 1000, -400, 1000, 32, 64, 0,
         SG_INCOMPATIBLE_COORDREFS},
        {"the basic origin below the high one", -500, 1000, -400, 1000, 32, 64, 0,
         SG_INCOMPATIBLE_COORDREFS},
        {"another system", -400, 1000, -400, 1000, 32, 64, 4326, SG_INCOMPATIBLE_COORDREFS},
        {"a basic reference of 64 bits", -400, 1000, -400, 1000, 64, 64, 0, SG_INVALID_PRECISION},
        {"a high reference of 32 bits", -400, 1000, -400, 1000, 32, 32, 0, SG_INVALID_PRECISION},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SG_COORDREF basic = nullptr, high = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&basic), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefCreate(&high), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetXY(basic, k.basic_fx, k.basic_fx, k.basic_units), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetXY(high, k.high_fx, k.high_fx, k.high_units), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetPrecision(basic, k.basic_precision), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetPrecision(high, k.high_precision), SG_SUCCESS);
        // Only the high reference is given a system, so 4326 here is compared with the basic
        // reference's default of 0.
        ASSERT_EQ(SgCoordRefSetCoordSys(high, k.high_system), SG_SUCCESS);
        EXPECT_EQ(SgCoordrefHighBasicCompatible(basic, high), k.expected);
        SgCoordRefFree(high);
        SgCoordRefFree(basic);
    }
    EXPECT_EQ(SgCoordrefHighBasicCompatible(nullptr, nullptr), SG_INVALID_COORDREF_OBJECT);
}

// The rounding value of xy units is the plane size of one stored unit, the
// half system unit half of it.
TEST(SgCoordRef, RoundingValuesOfUnits) {
    double rounding = 0, half = 0;
    ASSERT_EQ(SgsCalcCRound(1000, &rounding), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(rounding, 0.001);
    // Takes the rounding value from the call above, not the units: 0.001 gives 0.0005.
    ASSERT_EQ(SgsCalcHalfSU(rounding, &half), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(half, 0.0005);
    EXPECT_EQ(SgsCalcCRound(0, &rounding), SG_INVALID_SYSTEM_UNITS);
    EXPECT_EQ(SgsCalcCRound(kNaN, &rounding), SG_INVALID_SYSTEM_UNITS);
    EXPECT_EQ(SgsCalcHalfSU(-kInf, &half), SG_INVALID_SYSTEM_UNITS);
    EXPECT_EQ(SgsCalcCRound(1, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgsCalcHalfSU(1, nullptr), SG_INVALID_POINTER);
}
