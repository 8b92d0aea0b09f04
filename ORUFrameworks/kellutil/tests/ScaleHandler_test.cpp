/*
 * Checks how ScaleHandler reads a pair of limit texts and applies them. "1:1000" is a relative
 * scale, "*1000" a map extent that is divided by the width in pixels, and a plain number an EPP,
 * that is map units per pixel. setScales stores the limits with width, units and dpi; getAsEPP,
 * getAsRelative and isInScale then answer from them, converting where the caller names other units
 * or another resolution. A limit that was never set reads as 0 for the minimum and DBL_MAX for the
 * maximum. Units are the codes of VelMapUnits, such as 1 for decimal degrees, 2 for inches, 4 for
 * feet and 11 for metres.
 */
#include <cfloat>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "ScaleHandler.h"
#include "VelMapUnits.h"

namespace {

void setScales(ScaleHandler& h, const char* min, const char* max, int width, int units,
               double dpi) {
    COruUString lo(min), hi(max);
    h.setScales(lo, hi, width, units, dpi);
}

TEST(ScaleHandler, NewHandlerHasNoLimits) {
    ScaleHandler h;
    // A value that no limit has, so an output left unwritten would be noticed.
    double lo = -7, hi = -7;
    h.getAsEPP(lo, hi);
    EXPECT_EQ(0.0, lo);
    EXPECT_EQ(DBL_MAX, hi);
    h.getAsRelative(lo, hi, 96.0);
    EXPECT_EQ(0.0, lo);
    EXPECT_EQ(DBL_MAX, hi);
    for (double epp : {0.0, 1e-9, 1.0, 1e12})
        EXPECT_TRUE(h.isInScale(epp, 400, 4, 96.0)) << epp;
}

TEST(ScaleHandler, ObjectModel) {
    TOruRef<ScaleHandler> h(new ScaleHandler());
    ASSERT_NE(nullptr, h.get());
    EXPECT_EQ(1, h->getRefCount());
    TOruRef<IOruObject> same(h->queryInterface(ORU_IID_OBJECT));
    EXPECT_EQ(static_cast<IOruObject*>(h.get()), same.get());
    EXPECT_EQ(2, h->getRefCount());
    EXPECT_EQ(nullptr, h->queryInterface(9000));
    EXPECT_EQ(nullptr, h->clone());
    // Gives back the reference taken by the query; the copy below starts at 1 on its own account.
    same.reset();
    ScaleHandler copy(*h.get());
    EXPECT_EQ(1, copy.getRefCount());
}

// 1:1000 to 1:50000 in feet at 96 dpi, as a layer would set it.
class RelativeLimits : public ::testing::Test {
  protected:
    void SetUp() override { setScales(h, "1:1000", "1:50000", 400, 4, 96.0); }
    ScaleHandler h;
    // A pixel is 1/96 inch wide, so at 1:1000 it covers 1000 / 96 = 10.42 inches of ground, or
    // 0.868 feet. The maximum works out at about 43.4 feet in the same way.
    const double minEPP = 1000.0 / 96.0 / 12.0; // inches per pixel in feet
    const double maxEPP = 50000.0 / 96.0 / 12.0;
};

TEST_F(RelativeLimits, AsEPPAndRelative) {
    double lo, hi;
    h.getAsEPP(lo, hi);
    EXPECT_NEAR(minEPP, lo, 1e-12);
    EXPECT_NEAR(0.868, lo, 0.001);
    EXPECT_NEAR(maxEPP, hi, 1e-10);

    h.getAsRelative(lo, hi, 96.0);
    EXPECT_NEAR(1000.0, lo, 1e-9);
    EXPECT_NEAR(50000.0, hi, 1e-7);
    // A relative scale holds at any resolution.
    h.getAsRelative(lo, hi, 300.0);
    EXPECT_NEAR(1000.0, lo, 1e-9);
    EXPECT_NEAR(50000.0, hi, 1e-7);

    double lo192, hi192;
    // The type of the third argument picks the overload: a double such as 192.0 is a resolution,
    // an int such as 11 a unit. Writing 192 here would ask for a unit. Twice the dpi halves the
    // EPP, from 0.868 to 0.434.
    h.getAsEPP(lo192, hi192, 192.0);
    EXPECT_NEAR(minEPP / 2, lo192, 1e-12);
    EXPECT_NEAR(maxEPP / 2, hi192, 1e-10);

    // Other units: the same limits in metres.
    h.getAsEPP(lo, hi, 11);
    EXPECT_NEAR(minEPP * 0.3048, lo, 1e-12);
    h.getAsEPP(lo, hi, 0, 96.0); // 0: the stored units
    EXPECT_NEAR(minEPP, lo, 1e-12);
}

TEST_F(RelativeLimits, IsInScaleBoundsAreInclusive) {
    // The factors 0.9999 and 1.0001 step just outside a limit, while the limits themselves must
    // pass.
    struct {
        double epp;
        int units;
        double dpi;
        bool in;
    } cases[] = {
        {1000.0 / 96.0 / 12.0, 4, 96.0, true}, // exactly the minimum
        {1000.0 / 96.0 / 12.0 * 0.9999, 4, 96.0, false},
        {50000.0 / 96.0 / 12.0, 4, 96.0, true}, // exactly the maximum
        {50000.0 / 96.0 / 12.0 * 1.0001, 4, 96.0, false},
        {10.0, 4, 96.0, true},
        {10.0, 0, 96.0, true},           // 0: the stored units
        {10.0 * 0.3048, 11, 96.0, true}, // metres, converted to feet
        {0.5, 11, 96.0, true},           // 0.5 m is 1.64 ft: within
        // At 192 dpi the minimum EPP halves: 0.5 ft is then in scale.
        {0.5, 4, 192.0, true},
        {0.5, 4, 96.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.in, h.isInScale(c.epp, 400, c.units, c.dpi))
            << c.epp << " units " << c.units << " dpi " << c.dpi;
    // The short forms fall back on the units, and here also the dpi, given to setScales.
    EXPECT_TRUE(h.isInScale(1000.0 / 96.0 / 12.0, 400));
    EXPECT_FALSE(h.isInScale(0.5, 400, 96.0));
    EXPECT_TRUE(h.isInScale(0.5, 400, 192.0));
}

TEST_F(RelativeLimits, CopyAnswersLikeItsSourceAtAnyDpi) {
    ScaleHandler copy(h);
    ScaleHandler assigned;
    assigned = h;
    // Compared for exact equality: the same stored state leads to the same arithmetic, so even a
    // rounding difference would mean that something was not copied.
    for (ScaleHandler* other : {&copy, &assigned}) {
        for (double dpi : {72.0, 96.0, 150.0, 600.0}) {
            double a, b, c, d;
            h.getAsEPP(a, b, dpi);
            other->getAsEPP(c, d, dpi);
            EXPECT_EQ(a, c);
            EXPECT_EQ(b, d);
            h.getAsRelative(a, b, dpi);
            other->getAsRelative(c, d, dpi);
            EXPECT_EQ(a, c);
            EXPECT_EQ(b, d);
            for (double epp : {0.1, 0.868, 1.0, 400.0, 1000.0})
                EXPECT_EQ(h.isInScale(epp, 400, 4, dpi), other->isInScale(epp, 400, 4, dpi));
        }
    }
    EXPECT_EQ(1, assigned.getRefCount());
}

TEST_F(RelativeLimits, EmptyTextKeepsItsLimit) {
    // The fixture has already set 1:1000 to 1:50000. The empty minimum leaves 1000 in place, and
    // only the maximum drops to 20000.
    setScales(h, "", "1:20000", 400, 4, 96.0);
    double lo, hi;
    h.getAsRelative(lo, hi, 96.0);
    EXPECT_NEAR(1000.0, lo, 1e-9);
    EXPECT_NEAR(20000.0, hi, 1e-7);
}

TEST(ScaleHandler, ExtentForm) {
    ScaleHandler h;
    // An extent of 1000 feet over 400 pixels is 2.5 feet per pixel. As a relative scale at 96 dpi
    // that is 2.5 * 12 * 96, or 1:2880.
    setScales(h, "*1000", "", 400, 4, 96.0);
    double lo, hi;
    h.getAsEPP(lo, hi);
    EXPECT_DOUBLE_EQ(2.5, lo);
    EXPECT_EQ(DBL_MAX, hi);
    h.getAsEPP(lo, hi, 192.0); // the extent does not depend on the resolution
    EXPECT_DOUBLE_EQ(2.5, lo);
    h.getAsRelative(lo, hi, 96.0);
    EXPECT_NEAR(2.5 * 96.0 * 12.0, lo, 1e-9);
    EXPECT_EQ(DBL_MAX, hi);

    EXPECT_FALSE(h.isInScale(2.0, 400)); // extent 800
    EXPECT_TRUE(h.isInScale(3.0, 400));  // extent 1200
    EXPECT_TRUE(h.isInScale(2.5, 400));  // exactly the minimum
    // 2.0 * 500 is 1000, exactly the minimum, though the same EPP failed at 400 pixels: the extent
    // is worked out with the width passed in, not the stored one.
    EXPECT_TRUE(h.isInScale(2.0, 500));  // the map's own width counts

    // The minimum of 1000 stays, and the new maximum is 4000 / 400 = 10. An EPP of 10.01 makes an
    // extent of 4004 and falls outside.
    setScales(h, "", "*4000", 400, 4, 96.0);
    h.getAsEPP(lo, hi);
    EXPECT_DOUBLE_EQ(2.5, lo);
    EXPECT_DOUBLE_EQ(10.0, hi);
    EXPECT_TRUE(h.isInScale(10.0, 400));
    EXPECT_FALSE(h.isInScale(10.01, 400));
}

TEST(ScaleHandler, PlainNumberInDecimalDegrees) {
    ScaleHandler h;
    setScales(h, "10", "", 400, 1, 96.0);
    double lo, hi;
    h.getAsEPP(lo, hi);
    EXPECT_DOUBLE_EQ(10.0, lo);
    EXPECT_EQ(DBL_MAX, hi);
    // The stored denominator is 10 degrees per pixel in inches times the dpi;
    // at another resolution the EPP follows from it.
    const double scale = ConvertUnits(10.0, 1, 2) * 96.0;
    // Twice the resolution gives about 5 degrees per pixel: a plain number holds as an EPP only at
    // the dpi it was set with.
    h.getAsEPP(lo, hi, 192.0);
    EXPECT_DOUBLE_EQ(ConvertUnits(scale / 192.0, 2, 1), lo);
    EXPECT_TRUE(h.isInScale(10.0, 400));
    EXPECT_FALSE(h.isInScale(9.99, 400));
}

TEST(ScaleHandler, UnitsZeroMeansDecimalDegrees) {
    ScaleHandler h;
    setScales(h, "1:1000", "", 400, 0, 96.0);
    double lo, hi;
    // The int 2 asks for inches, which avoids degrees and shows the plain 1000 / 96 = 10.42. The
    // read without a unit then has to come back in degrees.
    h.getAsEPP(lo, hi, 2); // in inches
    EXPECT_NEAR(1000.0 / 96.0, lo, 1e-6);
    h.getAsEPP(lo, hi);
    EXPECT_NEAR(ConvertUnits(1000.0 / 96.0, 2, 1), lo, 1e-15);
}

TEST(ScaleHandler, MixedFormsFollowTheMaximum) {
    ScaleHandler h;
    // The form of the maximum decides how both limits are treated. "*4000" selects extent mode, so
    // the minimum reads as 0, and an EPP of 0.001 passes although 1:1000 alone would demand 0.868.
    setScales(h, "1:1000", "*4000", 400, 4, 96.0);
    double lo, hi;
    h.getAsEPP(lo, hi);
    EXPECT_EQ(0.0, lo); // the relative minimum is not consulted in extent mode
    EXPECT_DOUBLE_EQ(10.0, hi);
    EXPECT_TRUE(h.isInScale(0.001, 400));
}

// Only the return of each call is checked, not its answer, so the results for such texts are left
// open here.
TEST(ScaleHandler, OddTextsDoNotCrash) {
    const char* texts[] = {":", "1:", ":1000", "0:1000", "abc", "*", "*abc", "1:0", "-5", "1:2:3"};
    for (const char* t : texts) {
        ScaleHandler h;
        setScales(h, t, t, 400, 4, 96.0);
        double lo, hi;
        h.getAsEPP(lo, hi);
        h.getAsRelative(lo, hi, 150.0);
        h.isInScale(1.0, 400);
        h.isInScale(1.0, 400, 11, 300.0);
    }
    ScaleHandler zeroDpi;
    // Width and dpi are both 0 when the limits are stored. The relative form needs neither at that
    // point, so a later read at 96 dpi still gives 0.868.
    setScales(zeroDpi, "1:1000", "1:5000", 0, 4, 0.0);
    double lo, hi;
    zeroDpi.getAsEPP(lo, hi, 96.0);
    EXPECT_NEAR(1000.0 / 96.0 / 12.0, lo, 1e-12);
}

TEST(ScaleHandler, StaticConversionsForward) {
    EXPECT_NEAR(12.0, ScaleHandler::convert(1, 4, 2), 1e-12);
    EXPECT_EQ(5.0, ScaleHandler::convert(5, 0, 4));
    EXPECT_NEAR(55659.75, ScaleHandler::convertFromDDegree(1, 60, 11), 0.01);
    // Exact equality, as the static method should do no arithmetic of its own.
    EXPECT_EQ(ConvertToDDegree(1000, 30, 4), ScaleHandler::convertToDDegree(1000, 30, 4));
}

} // namespace
