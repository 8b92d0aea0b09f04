#pragma once

// Comparisons of doubles with a relative tolerance: T = tol * ((|a| + |b|) / 2
// + 1). The two-argument forms use tol = 1e-6.

#include <cmath>

inline double dblTolerance(double a, double b, double tol) {
    return tol * ((std::fabs(a) + std::fabs(b)) * 0.5 + 1.0);
}
inline bool dbl_eq(double a, double b, double tol = 1e-6) {
    return std::fabs(a - b) <= dblTolerance(a, b, tol);
}
inline bool dbl_ne(double a, double b, double tol = 1e-6) {
    return std::fabs(a - b) > dblTolerance(a, b, tol);
}
inline bool dbl_lt(double a, double b, double tol = 1e-6) {
    return b - a > dblTolerance(a, b, tol);
}
inline bool dbl_le(double a, double b, double tol = 1e-6) {
    return a - b <= dblTolerance(a, b, tol);
}
inline bool dbl_gt(double a, double b, double tol = 1e-6) {
    return a - b > dblTolerance(a, b, tol);
}
inline bool dbl_ge(double a, double b, double tol = 1e-6) {
    return b - a <= dblTolerance(a, b, tol);
}
