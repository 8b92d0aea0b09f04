#pragma once

#include <cmath>

// The 0..255 bin coordinates of the spatial index files: a box's extent is
// scaled so that the file's whole extent spans 255 bins.

// The bin a low edge falls in (NaN and negatives give 0).
inline int shpBinLow(double v) {
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<int>(v);
}

// The bin just past a high edge (NaN and negatives give 1).
inline int shpBinHigh(double v) {
    if (!(v > 0.0))
        return 1;
    if (v >= 254.0)
        return 255;
    return static_cast<int>(v) + 1;
}

// Bins per coordinate unit over [low, high]; 255 for an empty or non-finite span.
inline double shpBinScale(double low, double high) {
    double w = high - low;
    return (w > 0.0 && std::isfinite(w)) ? 255.0 / w : 255.0;
}
