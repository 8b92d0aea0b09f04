#pragma once

#include <cmath>

// Relative comparison of doubles: a and b are equal when
// |a - b| <= eps * ((|a| + |b|) / 2 + 1).
class DoubleCompare {
  public:
    static constexpr double DefaultEpsilon = 1e-12;

    static bool equal(double a, double b, double eps = DefaultEpsilon) {
        return std::fabs(a - b) <= eps * ((std::fabs(a) + std::fabs(b)) / 2.0 + 1.0);
    }
};
