#pragma once

// Records of the label engine's conflict index. All coordinates are
// relative to the lower-left corner of the map window.

#include <cstdint>

#include "LE_Point.h"

struct LabelInfoRec;

enum BarrierTypeEnum : int32_t {
    BarrierPoint = 0,   // 1 point
    BarrierLine = 1,    // 1 segment, 2 points
    BarrierBox = 2,     // axis-aligned, 2 opposite corners
    BarrierPolygon = 3, // 4 corners in any orientation
};

// A barrier of the box index. The first corner is the lowest (the earliest
// of the lowest ones); a polygon keeps its cyclic order from there.
struct xBox {
    LE_Point corners[4];
    LabelInfoRec* owner; // the label whose symbol or text made it, or null
    uint8_t type;        // BarrierTypeEnum
    uint8_t weight;      // 1 to 3
};

// A segment of the line index, the lower point first.
struct xLine {
    LE_Point p[2];
    uint8_t weight;
};

// A blocked stretch of a strip along its axis. A weight of -1 marks the
// strip's own entry (entry 0) and cleared entries.
struct BarrierInterval {
    double start;
    double end;
    int32_t weight;
};

// The key by which the conflict indexes order their barriers: the lowest y.
inline double barrierKey(const xBox& b) {
    return b.corners[0].y;
}
inline double barrierKey(const xLine& l) {
    return l.p[0].y;
}
inline void setBarrierKey(xBox& b, double y) {
    b.corners[0].y = y;
}
inline void setBarrierKey(xLine& l, double y) {
    l.p[0].y = y;
}
