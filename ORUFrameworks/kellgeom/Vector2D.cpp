/*
 * Gives a plane vector's length and its direction as an angle.
 */
#include "Vector2D.h"

#include <cmath>

double Vector2D::magnitude() const {
    return std::sqrt(x * x + y * y);
}

double Vector2D::angle() const {
    if (x == 0.0 && y == 0.0)
        return 0.0;
    // atan2 answers from -pi to pi: (0, -1) gives -pi/2, returned as 3 pi/2.
    double a = std::atan2(y, x);
    if (a < 0.0)
        a += 2.0 * M_PI;
    return a;
}
