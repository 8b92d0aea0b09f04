#pragma once

// A read-only view of one shape as the engine takes it in: parts of points
// in map units. A part ends where the next one starts; the last part ends
// at the point count.

#include <cstdint>

#include "LE_Point.h"

struct LE_Shape {
    int32_t pointCount;
    int32_t partCount;
    const int32_t* parts;   // start index of each part (partCount entries)
    const LE_Point* points; // pointCount points
};
