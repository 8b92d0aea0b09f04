#pragma once

// Candidate strips of one label and their interval search state.

#include <cstdint>

#include "Barriers.h"
#include "LE_Point.h"

// A rectangle along which a label may slide. The axis runs from corners[0]
// to corners[1]; corners[3] lies on the label's "up" side of corners[0] and
// corners[2] opposite corners[0].
struct StripRec {
    LE_Point corners[4];
    double cost;          // line strips: sort key, lower is better
    double offsetMeasure; // line strips: gap between label and line over the label height
    double lengthMeasure; // line strips: label length over chord length
    double labelLength;   // extent of the label along the axis
    double prefStart;     // preferred stretch along the axis
    double prefEnd;
    BarrierInterval* intervals;   // entry 0 is the strip itself
    BarrierInterval* intervalEnd; // one past the last entry in use
    int priority;                 // higher is better; 0 = not usable
    int mode;                     // 0 to 4: how a free stretch is judged
    int kind;                     // how the placed label's box is formed
    uint32_t weightMask;          // bit 0, plus bit w for each blocked weight w
    int capacity;                 // entries allocated in intervals
    bool horizontalAxis;          // the text runs along the axis
};

// One strip spec of a point theme.
struct StripSpecRec {
    int priority; // 0 ends a list
    int8_t side;  // 0 top, 1 right, 2 bottom, 3 left
    int8_t firstPos;
    int8_t endPos; // one past the last position
    int mode;      // 0, 1 or 4
};

// The best free stretch found so far.
struct BestInterval {
    double start;
    double end;
    double score;    // mode 2: distance from the preferred stretch
    StripRec* strip; // null while nothing was found
    int level;       // overlap level at which the search ended
};
