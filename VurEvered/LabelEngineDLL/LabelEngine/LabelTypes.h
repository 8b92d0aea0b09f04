#pragma once

// Themes and label candidates of the label engine.

#include <cstdint>
#include <unicode/umachine.h>

#include "LE_Point.h"

// Weight of a barrier or a label. A label may be placed over barriers lighter
// than its own weight, never over equal or heavier ones; 0 means no barrier
// (and, as a label weight, no labels).
enum WeightEnum : int32_t {
    WeightNone = 0,
    WeightLow = 1,
    WeightMedium = 2,
    WeightHigh = 3,
};

// How many labels a line or area theme makes.
enum HowManyLabelsEnum : int32_t {
    LabelsNone = 0,
    LabelsPerName = 1,
    LabelsPerShape = 2,
    LabelsPerPart = 3,
};

// Position flags of a line theme (point themes use PlaceOnTop alone).
enum LabelPositionEnum : int32_t {
    PlaceNone = 0,
    PlaceAbove = 0x01,
    PlaceBelow = 0x02,
    PlaceAboveBelow = 0x03,
    PlaceOnTop = 0x04,
    PlaceLeft = 0x08,
    PlaceRight = 0x10,
    PlaceLeftRight = 0x18,
    PlaceAlong = 0x20,
    PlaceAtStart = 0x40,
    PlaceAtEnd = 0x80,
    PlaceAtEitherEnd = 0xC0,
    PlaceParallel = 0x100,
    PlaceCrosswise = 0x200,
    PlaceHorizontal = 0x400,
    PlaceAtStartAbove = 65,
    PlaceAtStartBelow = 66,
    PlaceAtStartOnTop = 68,
    PlaceAtEndAbove = 129,
    PlaceAtEndBelow = 130,
    PlaceAtEndOnTop = 132,
    PlaceAtEitherEndAbove = 193,
    PlaceAtEitherEndBelow = 194,
    PlaceAtEitherEndOnTop = 196,
    PlaceOnTopHorizontal = 0x404,
};

// Shape kind of a theme.
enum ThemeShapeEnum : int32_t {
    ThemePoint = 1,
    ThemeLine = 3,
    ThemeArea = 5,
};

struct StripSpecRec;

// One label theme. All fields are zero until the theme is created.
struct ThemeRec {
    double bufferRatio;    // buffer of placed labels in the conflict index
    int32_t type;          // ThemeShapeEnum
    int32_t featureWeight; // WeightEnum: weight of its features as barriers
    int32_t labelWeight;   // WeightEnum: weight of its placed labels; 0 = no labels
    int32_t shapeCount;    // shapes that produced at least one candidate
    int32_t labelCount;    // candidates of line and area themes
    int32_t howMany;       // HowManyLabelsEnum
    int32_t position;      // LabelPositionEnum
    StripSpecRec* strips;  // point and end-of-line strip specs, or null
    double* angles;        // rotation angles (radians, ended by 99.0), or null
    bool keepUnplaced;     // labels are forced and unplaced ones recorded
    bool curved;           // line labels may follow the line
};

// One label candidate: an element of the label list.
struct LabelInfoRec {
    double key;        // ordering measure, larger first
    const UChar* text; // in the name pool: equal texts share one pointer
    void* user;        // the caller's pointer given with the shape
    ThemeRec* theme;
    int32_t recordId;       // shape record id, -1 when merged into another candidate
    int32_t pointCount;     // points of a line piece; 1 for points and areas
    int32_t sequence;       // ordinal of the shape, from 1 over all themes
    int32_t textLength = 0; // UTF-16 units of text, set as the candidate enters the list
};

// A candidate path for a curved line label: an x-monotone run of a line part.
struct CurvedPathRec {
    double middleOffset; // half the line length minus the distance to first along the line
    double chordLength;  // straight distance from first to last
    LE_Point* first;     // the path's first vertex in the line's point array
    LE_Point* last;      // the path's last vertex
    int32_t firstIndex;  // index of first in the line
    int32_t pointsAfter; // line vertices after last
    bool reversed;       // the run goes towards decreasing x: text reads against it
};
