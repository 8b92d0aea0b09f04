/*
 * Converts lengths between numbered map units by way of metres, driven by one constant table whose
 * row index is the unit code. unitInfo answers an unknown code with null, and its callers then
 * leave their input alone. ConvertUnits chains S_ToMeters and S_FromMeters, and the scale and
 * degree arithmetic is built on these. No state is kept between calls.
 */
#include "VelMapUnits.h"

#include <cmath>

#include <unicode/uchar.h>

#include "COruUString.h"

namespace {

// How a unit's values become metres.
enum class ToMetres : unsigned char {
    Unchanged, // no length (none, metres, unknown)
    Multiply,  // value * factor
    Divide,    // value / factor
    Sphere,    // decimal degrees on the sphere
};

struct UnitInfo {
    const char* name;  // lower-case name, null when the code has none
    const char* alias; // a second accepted name, or null
    const char* abbr;
    ToMetres kind;
    // Metres per unit for Multiply, units per metre for Divide; the other kinds do not read it.
    double factor;
};

// The unit table, indexed by unit code. Names are accepted upper or lower case.
constexpr UnitInfo kUnits[] = {
    /* 0 */ {nullptr, nullptr, nullptr, ToMetres::Unchanged, 1.0},
    /* 1 */ {"decimal_degrees", "degrees", "dd", ToMetres::Sphere, 1.0},
    /* 2 */ {"inches", nullptr, "in", ToMetres::Multiply, 0.0254},
    /* 3 */ {"points", nullptr, "pt", ToMetres::Multiply, 0.0003527784833347445},
    /* 4 */ {"feet", nullptr, "ft", ToMetres::Multiply, 0.3048},
    /* 5 */ {"yards", nullptr, "yd", ToMetres::Multiply, 0.9144},
    /* 6 */ {"miles", nullptr, "mi", ToMetres::Multiply, 1609.344},
    /* 7 */ {"nautical_miles", nullptr, "nm", ToMetres::Multiply, 1852.0},
    /* 8 */ {"millimeters", nullptr, "mm", ToMetres::Divide, 1000.0},
    /* 9 */ {"centimeters", nullptr, "cm", ToMetres::Divide, 100.0},
    /* 10 */ {"decimeters", nullptr, "dm", ToMetres::Divide, 10.0},
    /* 11 */ {"meters", nullptr, "m", ToMetres::Unchanged, 1.0},
    /* 12 */ {"kilometers", nullptr, "km", ToMetres::Multiply, 1000.0},
    /* 13 */ {"us_survey_inches", nullptr, "us in", ToMetres::Multiply, 0.025400050800101603},
    /* 14 */ {nullptr, nullptr, nullptr, ToMetres::Unchanged, 1.0},
    /* 15 */ {"us_survey_feet", nullptr, "us ft", ToMetres::Multiply, 0.30480060960121924},
    /* 16 */ {"us_survey_yards", nullptr, "us yd", ToMetres::Multiply, 0.9144018288036577},
    /* 17 */ {"us_survey_miles", nullptr, "us mi", ToMetres::Multiply, 1609.3472186944375},
    /* 18 */ {"us_nautical_miles", nullptr, "us nm", ToMetres::Multiply, 1853.248},
    // 6080 feet, the product taken in double precision.
    /* 19 */ {"uk_nautical_miles", nullptr, "uk nm", ToMetres::Multiply, 6080.0 * 0.3048},
};
// No row stores its code, so the rows must stay in code order, and code 14 keeps an empty row for
// that reason.
constexpr int kUnitCount = static_cast<int>(sizeof(kUnits) / sizeof(kUnits[0]));

constexpr double kSphereDiameter = 12741994.0;    // twice the radius 6370997 m
constexpr double kMetresPerHalfTurn = 20015077.0; // metres per 180 degrees
constexpr double kDegreesPerMetre = 8.993220293e-6;
// One degree at the equator is about 111319.5 m on this radius, against 111194.9 m on the sphere
// above.
constexpr double kEarthRadius = 6378137.0; // latitude-dependent lengths
constexpr double kRadPerDegree = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

// Codes 0 and 14 do have a row, so a caller must still test name and abbr for null.
const UnitInfo* unitInfo(int unit) {
    return (unit >= 0 && unit < kUnitCount) ? &kUnits[unit] : nullptr;
}

// Whether `text` equals the ASCII lower-case `name` when case is folded
// (locale-independent, so a Turkish default locale does not break "INCHES").
bool matchesName(const icu::UnicodeString& text, const char* name) {
    if (!name)
        return false;
    int32_t i = 0;
    const int32_t n = text.length();
    for (; name[i]; ++i) {
        if (i >= n)
            return false;
        if (u_foldCase(text.charAt(i), U_FOLD_CASE_DEFAULT) != static_cast<UChar32>(name[i]))
            return false;
    }
    // The name is used up here; "feets" has n = 5 but i = 4 and fails.
    return i == n;
}

void assignAscii(COruUString& target, const char* text) {
    // The length -1 means zero-terminated, and US_INV converts without the default code page.
    static_cast<icu::UnicodeString&>(target) = icu::UnicodeString(text, -1, US_INV);
}

} // namespace

// Abbreviations are not searched, so "ft" gives 0, while "Degrees" gives 1 through the alias.
int veloru_getUnitFromName(COruUString& name) {
    const icu::UnicodeString& text = name;
    for (int unit = 1; unit < kUnitCount; ++unit) {
        if (matchesName(text, kUnits[unit].name) || matchesName(text, kUnits[unit].alias))
            return unit;
    }
    return ORU_UNIT_NONE;
}

void veloru_getNameFromUnit(int unit, COruUString& name) {
    const UnitInfo* info = unitInfo(unit);
    if (info && info->name)
        assignAscii(name, info->name);
}

void veloru_getAbbrFromUnit(int unit, COruUString& abbreviation) {
    const UnitInfo* info = unitInfo(unit);
    if (info && info->abbr)
        assignAscii(abbreviation, info->abbr);
}

// 270 degrees is one half turn and a rest of 90: r is 0.7854, t is 1, the arc is 10007538.7 m, and
// with 20015077 m added the result is 30022615.7 m.
double S_DegreesToMeters(double degrees) {
    // Whole half turns are counted apart so that the arc below stays under 180 degrees.
    const double halfTurns = std::trunc(degrees / 180.0);
    // Half the angle, because the arc is later multiplied by the diameter; below 90 degrees the
    // cosine does not reach zero.
    const double r = (degrees - 180.0 * halfTurns) * kRadPerDegree * 0.5;
    const double s = std::sin(r);
    const double c = std::cos(r);
    const double t = std::sqrt((s * s) / (c * c));
    return std::atan2(t, 1.0) * kSphereDiameter + kMetresPerHalfTurn * halfTurns;
}

double S_MetersToDegrees(double metres) {
    return metres * kDegreesPerMetre;
}

double S_ToMeters(double value, int unit) {
    const UnitInfo* info = unitInfo(unit);
    if (!info)
        return value;
    switch (info->kind) {
    case ToMetres::Multiply:
        return value * info->factor;
    // 1000, 100 and 10 are exact in binary but 0.001, 0.01 and 0.1 are not, so dividing avoids a
    // second rounding.
    case ToMetres::Divide:
        return value / info->factor;
    case ToMetres::Sphere:
        return S_DegreesToMeters(value);
    case ToMetres::Unchanged:
        break;
    }
    return value;
}

// The cases mirror those of S_ToMeters, so a new kind needs a case in both.
double S_FromMeters(double value, int unit) {
    const UnitInfo* info = unitInfo(unit);
    if (!info)
        return value;
    switch (info->kind) {
    case ToMetres::Multiply:
        return value / info->factor;
    case ToMetres::Divide:
        return value * info->factor;
    case ToMetres::Sphere:
        return S_MetersToDegrees(value);
    case ToMetres::Unchanged:
        break;
    }
    return value;
}

double ConvertUnits(double value, int fromUnit, int toUnit) {
    // Equal codes skip the rounding of a trip through metres. Without the test for 0, a value of 1
    // without a unit would be taken as a metre and become 3.28 feet.
    if (fromUnit == toUnit || fromUnit == ORU_UNIT_NONE || toUnit == ORU_UNIT_NONE)
        return value;
    return S_FromMeters(S_ToMeters(value, fromUnit), toUnit);
}

// 1000 metres on 800 pixels at 96 per inch: 39370.08 inches over 8.333 inches gives a scale of
// about 4724.
double CalculateScale(double extent, int units, double size, double resolution) {
    if (extent == 0.0 || units == 0 || size == 0.0 || resolution == 0.0)
        return 0.0;
    return ConvertUnits(extent, units, ORU_UNIT_INCHES) / (size / resolution);
}

// One degree at latitude 60 is 111319.5 * 0.5, about 55660 m. The sign is dropped, so -1 degree
// gives the same length.
double ConvertFromDDegree(double degrees, double latitude, int units) {
    if (units == ORU_UNIT_DECIMAL_DEGREES)
        return degrees;
    return std::fabs(degrees * kRadPerDegree * std::cos(latitude * kRadPerDegree) *
                     ConvertUnits(kEarthRadius, ORU_UNIT_METERS, units));
}

double ConvertToDDegree(double value, double latitude, int units) {
    if (units == ORU_UNIT_DECIMAL_DEGREES)
        return value;
    return S_ToMeters(value, units) /
           (std::cos(latitude * kRadPerDegree) * kEarthRadius * kPi / 180.0);
}

bool isAnan(double value) {
    return std::isnan(value);
}

double round(const double& value, const double& step) {
    if (std::fabs(step) < 1e-15)
        return value;
    const double magnitude = std::fabs(value);
    const double r = std::fmod(magnitude, std::fabs(step));
    // 7.3 with step 0.5 leaves r = 0.3, above 0.25, so 0.2 is added for 7.5; 7.25 leaves 0.25 and
    // goes down to 7. The sign is put back last, so negative values mirror positive ones.
    const double rounded = (r <= step * 0.5) ? magnitude - r : magnitude + (step - r);
    return value < 0 ? -rounded : rounded;
}
