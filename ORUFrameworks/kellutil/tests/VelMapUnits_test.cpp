/*
 * Checks the unit names, the conversions and the rounding of VelMapUnits against written-out
 * values. Units are integer codes from 1 to 19 with a gap at 14; 0 is the answer for an unknown
 * name. Lengths are converted by way of metres and degrees by way of a sphere, and a code without
 * a length returns the value unchanged instead of failing. The tables hold one case per row, and
 * the loops print the input so that a failing row can be found.
 */
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "VelMapUnits.h"

namespace {

struct NameCase {
    const char* name;
    int unit;
};

// The whole name has to match, apart from case: "FEE" and "FEETS" would slip through if only a
// common prefix were compared.
TEST(VelMapUnits, UnitFromName) {
    const NameCase cases[] = {
        {"feet", 4},
        {"Feet", 4},
        {"FEET", 4},
        {"DEGREES", 1},
        {"decimal_degrees", 1},
        {"DECIMAL_DEGREES", 1},
        {"INCHES", 2},
        {"POINTS", 3},
        {"YARDS", 5},
        {"MILES", 6},
        {"NAUTICAL_MILES", 7},
        {"MILLIMETERS", 8},
        {"CENTIMETERS", 9},
        {"DECIMETERS", 10},
        {"METERS", 11},
        {"KILOMETERS", 12},
        {"US_SURVEY_INCHES", 13},
        {"US_SURVEY_FEET", 15},
        {"US_SURVEY_YARDS", 16},
        {"US_SURVEY_MILES", 17},
        {"US_NAUTICAL_MILES", 18},
        {"UK_NAUTICAL_MILES", 19},
        // Not units: near misses, abbreviations, padding, empty.
        {"METRES", 0},
        {"FEE", 0},
        {"FEETS", 0},
        {"ft", 0},
        {" FEET", 0},
        {"", 0},
        {"none", 0},
    };
    for (const auto& c : cases) {
        COruUString name(c.name);
        EXPECT_EQ(c.unit, veloru_getUnitFromName(name)) << c.name;
    }
}

// In Turkish the dotted capital is the upper case of a plain i, so a comparison by locale rules
// could take the first name for INCHES.
TEST(VelMapUnits, NameIgnoresCaseWhateverTheLocaleRules) {
    // A dotted capital I is not an ASCII I: no match.
    COruUString dotted(u"\u0130NCHES");
    EXPECT_EQ(0, veloru_getUnitFromName(dotted));
    COruUString mixed(u"nAuTiCaL_mIlEs");
    EXPECT_EQ(7, veloru_getUnitFromName(mixed));
}

struct UnitNames {
    int unit;
    const char* name;
    const char* abbr;
};

TEST(VelMapUnits, NameAndAbbreviationFromUnitRoundTrip) {
    const UnitNames cases[] = {
        {1, "decimal_degrees", "dd"},
        {2, "inches", "in"},
        {3, "points", "pt"},
        {4, "feet", "ft"},
        {5, "yards", "yd"},
        {6, "miles", "mi"},
        {7, "nautical_miles", "nm"},
        {8, "millimeters", "mm"},
        {9, "centimeters", "cm"},
        {10, "decimeters", "dm"},
        {11, "meters", "m"},
        {12, "kilometers", "km"},
        {13, "us_survey_inches", "us in"},
        {15, "us_survey_feet", "us ft"},
        {16, "us_survey_yards", "us yd"},
        {17, "us_survey_miles", "us mi"},
        {18, "us_nautical_miles", "us nm"},
        {19, "uk_nautical_miles", "uk nm"},
    };
    for (const auto& c : cases) {
        // The old text shows that the calls replace the content instead of appending to it.
        COruUString name("old"), abbr("old");
        veloru_getNameFromUnit(c.unit, name);
        veloru_getAbbrFromUnit(c.unit, abbr);
        EXPECT_EQ(icu::UnicodeString(c.name), name) << c.unit;
        EXPECT_EQ(icu::UnicodeString(c.abbr), abbr) << c.unit;
        // Closes the circle: 4 gives "feet", and "feet" must give 4 again.
        EXPECT_EQ(c.unit, veloru_getUnitFromName(name)) << c.unit;
    }
}

TEST(VelMapUnits, CodesWithoutNameLeaveStringUnchanged) {
    // Covers zero, the gap at 14, the first code past the end, a negative and a large one. The
    // caller's text survives, so a caller that needs a default has to put it there beforehand.
    for (int unit : {0, 14, 20, 25, -1, 1000}) {
        COruUString name("keep"), abbr("keep");
        veloru_getNameFromUnit(unit, name);
        veloru_getAbbrFromUnit(unit, abbr);
        EXPECT_EQ(icu::UnicodeString("keep"), name) << unit;
        EXPECT_EQ(icu::UnicodeString("keep"), abbr) << unit;
    }
}

// A tolerance of 0 asks for exact equality, for factors where the result must be the very same
// double.
struct ConvCase {
    double value;
    int from;
    int to;
    double expected;
    double tolerance;
};

TEST(VelMapUnits, ConvertUnits) {
    const double degMetres = 3.141592653589793 / 180.0 * 6370997.0; // one degree on the sphere
    // 72 points come to about 1.000002 inches, not 1, which is why that row spells out the
    // product. In the rows with 14, 42 or -3 one side has no length, and the 3 comes back as it
    // went in.
    const ConvCase cases[] = {
        {1, 4, 2, 12.0, 1e-12}, // a foot in inches, through metres
        {5, 0, 4, 5.0, 0},      // unit 0: unchanged
        {5, 4, 0, 5.0, 0},
        {7, 4, 4, 7.0, 0},     // same unit
        {1, 11, 8, 1000.0, 0}, // metres to millimetres
        {2500, 8, 11, 2.5, 1e-15},
        {1, 12, 11, 1000.0, 0},
        {1, 6, 12, 1.609344, 1e-15},
        {1, 7, 11, 1852.0, 0},
        {72, 3, 2, 72 * 0.0003527784833347445 / 0.0254, 1e-12},
        {1, 15, 11, 0.30480060960121924, 0},
        {1, 19, 11, 1853.1840000000002, 0},
        {1, 18, 11, 1853.248, 0},
        {3, 14, 11, 3.0, 0}, // 14 and unknown codes have no length
        {3, 11, 14, 3.0, 0},
        {3, 42, 11, 3.0, 0},
        {3, 11, -3, 3.0, 0},
        {1, 1, 11, degMetres, 1e-6}, // about 111194.87 m
        {111194.87, 11, 1, 111194.87 * 8.993220293e-6, 1e-12},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.expected, ConvertUnits(c.value, c.from, c.to), c.tolerance)
            << c.value << " from " << c.from << " to " << c.to;
    }
    EXPECT_NEAR(111194.87, ConvertUnits(1, 1, 11), 0.01);
}

TEST(VelMapUnits, UkNauticalMileIsTheDoubleProduct) {
    // In decimal the product is 1853.184, but in doubles it lands just above, on
    // 1853.1840000000002. Replacing the product by the rounded literal would change results in the
    // last digit.
    EXPECT_EQ(6080.0 * 0.3048, S_ToMeters(1.0, 19));
    EXPECT_NE(1853.184, S_ToMeters(1.0, 19));
}

TEST(VelMapUnits, DegreesToMetresOnTheSphere) {
    const double oneDegree = S_DegreesToMeters(1.0);
    EXPECT_NEAR(111194.87, oneDegree, 0.01);
    // Half a circle counts as the fixed length 20015077.0, where pi * 6370997 would be about
    // 20015077.37. 190 degrees are therefore that length plus the metres of the remaining 10
    // degrees.
    EXPECT_NEAR(20015077.0 + S_DegreesToMeters(10.0), S_DegreesToMeters(190.0), 1e-6);
    // The result is a distance: the sign is dropped, so -10 and 10 degrees give the same length.
    EXPECT_GT(S_DegreesToMeters(-10.0), 0.0);
    EXPECT_NEAR(S_DegreesToMeters(10.0), S_DegreesToMeters(-10.0), 1e-9);
    EXPECT_EQ(0.0, S_DegreesToMeters(0.0));
    EXPECT_NEAR(20015077.0, S_DegreesToMeters(180.0), 1e-6);
    EXPECT_TRUE(std::isnan(S_DegreesToMeters(NAN)));
    EXPECT_DOUBLE_EQ(2.0 * 8.993220293e-6, S_MetersToDegrees(2.0));
}

TEST(VelMapUnits, CalculateScale) {
    // 1000 feet are 12000 inches; over 800 pixels that is 15 inches per pixel, and times 96 dpi it
    // gives 1440.
    EXPECT_NEAR(1440.0, CalculateScale(1000, 4, 800, 96), 1e-9);
    // A zero in any of the four arguments gives 0 instead of a division by zero.
    EXPECT_EQ(0.0, CalculateScale(0, 4, 800, 96));
    EXPECT_EQ(0.0, CalculateScale(1000, 0, 800, 96));
    EXPECT_EQ(0.0, CalculateScale(1000, 4, 0, 96));
    EXPECT_EQ(0.0, CalculateScale(1000, 4, 800, 0));
}

TEST(VelMapUnits, LongitudeDegreesAtLatitude) {
    // At latitude 60 a degree of longitude is half as long as at the equator, which makes 111319.5
    // m there. S_DegreesToMeters gives 111194.87 m, so results of the two conversions should not
    // be mixed.
    EXPECT_NEAR(55659.75, ConvertFromDDegree(1, 60, 11), 0.01);
    EXPECT_NEAR(0.0, ConvertFromDDegree(1, 90, 11), 1e-10);
    // The cosine of 90 degrees is about 6e-17 in doubles, not 0. The length stays barely positive,
    // and the inverse below is huge but finite.
    EXPECT_GT(ConvertFromDDegree(1, 90, 11), 0.0);
    EXPECT_GT(ConvertFromDDegree(-1, 60, 11), 0.0); // absolute value
    // With decimal degrees as the unit the value passes through, and the latitude plays no part.
    EXPECT_EQ(3.5, ConvertFromDDegree(3.5, 60, 1));
    EXPECT_NEAR(1.467e11, ConvertToDDegree(1, 90, 11), 0.001e11);
    EXPECT_EQ(3.5, ConvertToDDegree(3.5, 60, 1));
    // Only this direction keeps the sign, so a negative value does not survive a round trip
    // through both functions.
    EXPECT_LT(ConvertToDDegree(-1000, 60, 11), 0.0); // keeps its sign
    EXPECT_NEAR(1.0, ConvertToDDegree(ConvertFromDDegree(1, 45, 4), 45, 4), 1e-12);
}

TEST(VelMapUnits, IsAnan) {
    EXPECT_TRUE(isAnan(NAN));
    EXPECT_TRUE(isAnan(std::nan("")));
    EXPECT_FALSE(isAnan(0.0));
    EXPECT_FALSE(isAnan(INFINITY));
    EXPECT_FALSE(isAnan(DBL_MAX));
}

struct RoundCase {
    double value;
    double step;
    double expected;
};

// The value becomes the nearest multiple of step: 13 / 5 is 2.6, which rounds to 3 and gives 15,
// while 12 / 5 is 2.4 and gives 10. Steps of zero or nearly zero, of either sign, return the value
// as it is.
TEST(VelMapUnits, RoundToStep) {
    const RoundCase cases[] = {
        {2.5, 1.0, 2.0}, // a tie rounds toward zero
        {2.6, 1.0, 3.0},   {-2.6, 1.0, -3.0},   {-2.5, 1.0, -2.0},    {2.4, 1.0, 2.0},
        {1.23, 0.0, 1.23}, {1.23, 1e-16, 1.23}, {1.23, -1e-16, 1.23}, {0.0, 5.0, 0.0},
        {12.0, 5.0, 10.0}, {13.0, 5.0, 15.0},   {15.0, 5.0, 15.0},    {-13.0, 5.0, -15.0},
        {0.3, 0.25, 0.25}, {0.4, 0.25, 0.5},
    };
    for (const auto& c : cases) {
        const double v = c.value, s = c.step;
        EXPECT_DOUBLE_EQ(c.expected, round(v, s)) << c.value << " step " << c.step;
    }
    const double nan = NAN, one = 1.0;
    EXPECT_TRUE(std::isnan(round(nan, one)));
}

} // namespace
