#pragma once

// Checks of part and ring offsets handed to the geometry constructors, which
// come from stored shapes: every offset is read only after it is checked.

#include <type_traits>

class COruPt;

// Upper bound of parts, paths or rings of one geometry.
enum : long { ORU_MAX_PARTS = 0x7fffffffL };

// True when there are partCount offsets, none negative or decreasing, and
// all within pointCount (a null offset array is allowed for one part).
template <class Off>
bool partsValid(const COruPt* points, long pointCount, long partCount, const Off* offsets) {
    if (pointCount < 0 || partCount <= 0 || partCount > ORU_MAX_PARTS)
        return false;
    if (pointCount > 0 && !points)
        return false;
    if (!offsets)
        return partCount == 1;
    long previous = 0;
    for (long i = 0; i < partCount; ++i) {
        if (std::is_signed<Off>::value && offsets[i] < static_cast<Off>(0))
            return false;
        const unsigned long u = static_cast<unsigned long>(offsets[i]);
        if (u > static_cast<unsigned long>(pointCount))
            return false;
        const long v = static_cast<long>(u);
        if (v < previous)
            return false;
        previous = v;
    }
    return true;
}

// Offset i of an array that may be null (one part starting at 0).
template <class Off> long partOffset(const Off* offsets, long i) {
    return offsets ? static_cast<long>(offsets[i]) : 0;
}
