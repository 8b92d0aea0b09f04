#pragma once

// Map units: the unit codes 0-19 with their names and lengths, conversions
// through metres, map scale arithmetic, and two numeric helpers.

class COruUString;

// Unit codes shared by every map-server deliverable.
enum {
    ORU_UNIT_NONE = 0,
    ORU_UNIT_DECIMAL_DEGREES = 1,
    ORU_UNIT_INCHES = 2,
    ORU_UNIT_POINTS = 3,
    ORU_UNIT_FEET = 4,
    ORU_UNIT_YARDS = 5,
    ORU_UNIT_MILES = 6,
    ORU_UNIT_NAUTICAL_MILES = 7,
    ORU_UNIT_MILLIMETERS = 8,
    ORU_UNIT_CENTIMETERS = 9,
    ORU_UNIT_DECIMETERS = 10,
    ORU_UNIT_METERS = 11,
    ORU_UNIT_KILOMETERS = 12,
    ORU_UNIT_US_SURVEY_INCHES = 13,
    ORU_UNIT_US_SURVEY_FEET = 15,
    ORU_UNIT_US_SURVEY_YARDS = 16,
    ORU_UNIT_US_SURVEY_MILES = 17,
    ORU_UNIT_US_NAUTICAL_MILES = 18,
    ORU_UNIT_UK_NAUTICAL_MILES = 19,
};

// The unit code of a unit name ("FEET", "DEGREES" ...), compared without
// regard to case; 0 for a name that is not a unit.
int veloru_getUnitFromName(COruUString& name);
// The lower-case name ("feet") and the abbreviation ("ft") of a unit code;
// for 0, 14 and codes outside 0-19 the string is left unchanged.
void veloru_getNameFromUnit(int unit, COruUString& name);
void veloru_getAbbrFromUnit(int unit, COruUString& abbreviation);

// A length in `unit` as metres and back. Codes without a length (0, 11, 14,
// anything outside 0-19) leave the value unchanged.
double S_ToMeters(double value, int unit);
double S_FromMeters(double value, int unit);
// Decimal degrees along a great circle of the sphere (radius 6370997 m).
double S_DegreesToMeters(double degrees);
double S_MetersToDegrees(double metres);

// `value` converted from one unit code into another; unchanged when the codes
// are equal or either is 0.
double ConvertUnits(double value, int fromUnit, int toUnit);
// The scale denominator of a map `extent` (in `units`) drawn `size` pixels
// wide at `resolution` pixels per inch; 0 when any argument is 0.
double CalculateScale(double extent, int units, double size, double resolution);
// Degrees of longitude at `latitude` as a length in `units`, and back.
double ConvertFromDDegree(double degrees, double latitude, int units);
double ConvertToDDegree(double value, double latitude, int units);

// True when `value` is not a number.
bool isAnan(double value);
// `value` rounded to the nearest multiple of `step` (a remainder of exactly
// half a step rounds toward zero); `value` itself when |step| < 1e-15.
double round(const double& value, const double& step);
