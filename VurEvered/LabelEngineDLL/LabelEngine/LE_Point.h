#pragma once

// A point of the label engine. Inside the engine coordinates are relative to
// the lower-left corner of the map window. A NaN x (TheNaN) means "no point".
struct LE_Point {
    double x;
    double y;
};

// The engine's marks for "no point" and for an unbounded value; both are set
// when the library is loaded.
extern const double TheNaN;      // quiet NaN, bits 0x7FF8000000000001
extern const double TheInfinity; // positive infinity
