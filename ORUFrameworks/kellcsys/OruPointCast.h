#pragma once

#include <type_traits>

#include "COruPt.h"

// The engine converts arrays of (x, y) doubles in place; a COruPt array has
// exactly that layout.
static_assert(sizeof(COruPt) == 2 * sizeof(double), "COruPt must be two doubles");
static_assert(std::is_standard_layout<COruPt>::value, "COruPt must be standard layout");

inline double (*oruPointPairs(COruPt* points))[2] {
    return reinterpret_cast<double(*)[2]>(points);
}
